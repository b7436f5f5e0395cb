/*
 * Implements the window procedures of the reference host. The page procedure fills the page's
 * background and runs the FirstPagePaint hook on a page's first paint only; on later paints it
 * redraws the highlight when one is on. The graph procedure keeps a DC as buildDc when the window
 * is created. On the first paint it runs the HostGraph build from the user value and connects the
 * axes; then, when no build is still running, it interprets the objects. Both procedures record
 * mouse positions for the library, and EndHost tears all of this down.
 */
#include "ReferenceHost.h"

namespace plotkit::test
{
namespace
{

// Both window procedures keep the device position of every mouse message for the library.
void StoreMouse(UINT message, LPARAM lParam)
{
    // The message range runs from WM_MOUSEMOVE to WM_MBUTTONDBLCLK and so covers the moves and the
    // left, right and middle button messages.
    if (message >= WM_MOUSEMOVE && message <= WM_MBUTTONDBLCLK)
    {
        GetDevDesc()->mouseX = LOWORD(lParam);
        GetDevDesc()->mouseY = HIWORD(lParam);
    }
}

} // namespace

std::function<void(PgDesc*)>& FirstPagePaint()
{
    // One function-local hook serves every page; SetUp clears it to nullptr for each test.
    static std::function<void(PgDesc*)> hook;
    return hook;
}

LRESULT CALLBACK ChartPageWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    PgDesc* page = WGGetPageDesc(window);
    switch (message)
    {
    case WM_SIZE:
        ResizePage(window, LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_PAINT:
    {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        if (page)
        {
            HBRUSH brush = CreateSolidBrush(page->background);
            RECT client{};
            GetClientRect(window, &client);
            FillRect(dc, &client, brush);
            DeleteObject(brush);
            if (!page->built)
            {
                // Marking the page built before calling the hook keeps a paint raised from inside
                // the hook from running it again.
                page->built = 1; // the graphs build themselves on their first paint
                if (FirstPagePaint())
                    FirstPagePaint()(page);
            }
            else if (page->highlightOn)
                HighlightGraph(page, page->selectedGraph);
        }
        EndPaint(window, &ps);
        return 0;
    }
    }
    StoreMouse(message, lParam);
    return DefWindowProc(window, message, wParam, lParam);
}

LRESULT CALLBACK ChartGraphWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_CREATE:
    {
        auto* graph = static_cast<GrDesc*>(reinterpret_cast<CREATESTRUCT*>(lParam)->lpCreateParams);
        graph->buildDc = GetDC(window);
        return 0;
    }
    case WM_ERASEBKGND:
        if (GrDesc* graph = WGGetGraphDesc(window))
            graph->layoutChanged = 1;
        return 1;
    case WM_PAINT:
    {
        GrDesc* graph = WGGetGraphDesc(window);
        // With no descriptor, break sends the paint on to DefWindowProc.
        if (graph == nullptr)
            break;
        // The build DC gets the same mapping as the paint DC, so build calls that draw through
        // buildDc use the graph's current scale.
        MapGraph(graph, graph->buildDc);
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        MapGraph(graph, dc);
        if (!graph->finished)
        {
            graph->finished = 1;
            // The cursor is reset before the build and again after it, so interpretation always
            // starts at the first object.
            graph->cursor = 0;
            if (auto* host = reinterpret_cast<HostGraph*>(graph->userValue); host && host->build)
                host->build(graph, window);
            graph->cursor = 0;
            graph->building = 0;
            ConnectAxes(graph);
        }
        if (!graph->building)
            ObjectInterpreter(graph, dc);
        graph->layoutChanged = 1;
        graph->outsidePlotRepaint = 0;
        EndPaint(window, &ps);
        return 0;
    }
    }
    StoreMouse(message, lParam);
    return DefWindowProc(window, message, wParam, lParam);
}

void EndHost(TopDesc* top)
{
    for (int n = 1; n < PK_MAX_PAGES; ++n)
        if (PgDesc* page = GetPgDescPtr(n))
        {
            // The window handle is read first because the page is killed before its window is
            // destroyed.
            HWND window = page->window;
            KillGraphPage(n);
            DestroyWindow(window);
        }
    // Cleanup runs only after every page has gone, and the window classes are unregistered last.
    Cleanup(top, TRUE);
    UnregisterClass("PgWin", top->hostInstance);
    UnregisterClass("GrWin", top->hostInstance);
}

} // namespace plotkit::test
