// The reference host a test stands for: the page and graph window procedures a host gives InitTop,
// written from plotkit's public header alone. A graph's user value is a HostGraph, whose build runs
// on the graph's first paint.
#pragma once

#include "plotkit.h"

#include <functional>

namespace plotkit::test
{

// The host object kept in a page's or a graph's user value: builds the graph's objects on its first
// paint.
struct HostGraph
{
    std::function<void(GrDesc*, HWND)> build;
};

// Run by the reference host on a page's first paint (where a host builds the page's graphs).
std::function<void(PgDesc*)>& FirstPagePaint();

// The reference host's window procedures (what a host passes to InitTop).
LRESULT CALLBACK ChartPageWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ChartGraphWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The host ends: its pages and their windows go, the library lets go of the top block, and the
// window classes go with the host (each test is a host of its own).
void EndHost(TopDesc* top);

} // namespace plotkit::test
