// What reaches the screen, for tests of painting: the flushes of windows' backing images the
// window-system backend makes at its display frames, and the pixels a window last gave the screen.
// CaptureWindow (Image.h) renders a window from its backing images; ScreenImage shows only what
// was flushed. The backend's side comes from the ui test start-up.
#pragma once

#include "testkit/Image.h"

#include "win32/gdiregion.h"

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace kel::testkit
{

// One window's part of a display frame.
struct Flush
{
    unsigned frame = 0;                       // windows flushed together share it
    HWND hwnd = nullptr;                      // the window whose pixels went
    std::vector<RECT> rects;                  // the region flushed, client coordinates (banded, disjoint)
    std::chrono::steady_clock::time_point at; // when it was flushed
};

// Notes every flush while it lives (one recorder at a time; user-interface thread).
class FlushRecorder
{
public:
    FlushRecorder();
    ~FlushRecorder();
    FlushRecorder(const FlushRecorder&) = delete;
    FlushRecorder& operator=(const FlushRecorder&) = delete;

    std::vector<Flush> Flushes() const { return *flushes_; }
    // The flushes of one window.
    std::vector<Flush> Of(HWND hwnd) const;
    void Clear() { flushes_->clear(); }

private:
    std::shared_ptr<std::vector<Flush>> flushes_;
};

// The client area of a window as the screen has it now; empty when the window is not shown.
Image ScreenImage(HWND hwnd);

// What the backend provides.
struct ScreenBackend
{
    // Installs the observer of flushes (an empty function removes it).
    std::function<void(std::function<void(unsigned, HWND, const kel::gdi::Region&)>)> observe;
    std::function<Image(HWND)> capture;
};
void SetScreenBackend(ScreenBackend backend);

} // namespace kel::testkit
