/*
 * Hosts the chart library's page and graph windows for the displays. It starts one shared TopDesc
 * block on the first ChartHostInit, registering the page and graph window procedures, then creates
 * pages and graphs on it and routes their messages. On its first paint, a page runs the
 * CGraphBuilder read from its userValue, and each graph runs the CGraphPainter read from its
 * userValue before the library draws it. Mouse, key and object-edit input go to the active
 * document's current display, falling back to the library's default editors. Labels registered to
 * follow their axis ticks are refitted around each draw. When the abort flag is set, the program
 * is closed through its main window.
 */
#include "displays/ChartHost.h"

#include "displays/Display.h"
#include "displays/DisplayAlarmLines.h"
#include "displays/DisplayChartInput.h"
#include "displays/DisplayDocument.h"
#include "displays/DisplayEditors.h"
#include "displays/GraphBuilder.h"
#include "displays/LabelPrecision.h"

#include <trendkit.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace
{
// The single chart block every page and graph hangs from; its initialised and abortFlag fields
// steer start-up, cleanup and painting here.
TopDesc g_top;               // zero at load; InitTop marks it started
// Null until ChartHostInit starts the block or StoreMouse first needs it.
DevDesc* g_device = nullptr; // plotkit's device block, taken at the first start
// Set on a left press and cleared on release, so mouse moves drag the data cursor only between the
// two.
bool g_leftButtonDown = false;

// The graph class: redrawn whole on size changes, double clicks, a DC of its own.
constexpr UINT kGraphClassStyle = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_OWNDC | CS_BYTEALIGNWINDOW;
// The graph selector buttons of a page.
constexpr int kFirstSelector = 900;
// Selector ids 900 to 916 map to graph handles in the page's WM_COMMAND branch.
constexpr int kLastSelector = 916;
// A call sent to the page window's thread (lParam: the std::function to run).
constexpr UINT kRunOnPageThread = WM_APP + 0x100;

// Number labels that follow their axis's ticks, with the window of their graph (a graph's
// descriptor may be reused once its window is gone).
struct FollowedLabels
{
    GrDesc* graph;
    // The window is kept so that an entry matches only while its descriptor still belongs to that
    // same window.
    HWND window;
    int labels;
    int axis;
    // Optional precision chooser; when it is empty, 0 is passed to FitLabelPrecision.
    std::function<int()> chosen;
};
// Entries are added by ChartHostFollowTicks, dropped when their graph window is destroyed, and all
// cleared by ChartHostCleanup.
std::vector<FollowedLabels> g_followed;

// Runs before each draw, so the labels' precision matches the ticks about to be drawn.
void FitFollowedLabels(GrDesc* graph)
{
    for (const FollowedLabels& f : g_followed)
        if (f.graph == graph && f.window == graph->window)
            FitLabelPrecision(graph, f.labels, f.axis, f.chosen ? f.chosen() : 0);
}

// Once drawn, labels that reach past the graph's edge move the plot over (and paint it again).
void RoomForFollowedLabels(GrDesc* graph)
{
    for (const FollowedLabels& f : g_followed)
        if (f.graph == graph && f.window == graph->window)
            MakeLabelRoom(graph, f.labels);
}

// The user stopped the charts after an error (their abort flag stays set for good): the program
// ends through its main window's close, which offers every changed document for saving, instead of
// at once with those changes lost. The close is asked for once; without a main window the program
// ends at once.
bool g_closeAsked = false;

void EndAfterChartsStopped()
{
    CWnd* main = AfxGetMainWnd();
    if (main == nullptr || !::IsWindow(main->GetSafeHwnd()))
        ExitApplication();
    else if (!g_closeAsked)
    {
        g_closeAsked = true;
        main->PostMessage(WM_CLOSE);
    }
}

// Null when there is no active display document or it has no current display; each caller checks
// for this.
CDisplay* ActiveDisplay()
{
    IDisplayDocument* doc = GetActiveDisplayDocument();
    return doc != nullptr ? doc->GetCurrentDisplay() : nullptr;
}

// Writes the position into the library's device block, fetching the block on first use when no
// chart host has started yet.
void StoreMouse(int x, int y)
{
    if (g_device == nullptr)
        g_device = GetDevDesc();
    g_device->mouseX = x;
    g_device->mouseY = y;
}

// The page's first paint marks it built before running its builder, so the graphs are created only
// once. Later paints redraw the selector buttons in mode 2 once they have been made. The
// background is filled here because WM_ERASEBKGND is answered without erasing.
LRESULT PaintPage(HWND window, PgDesc* page)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    if (!page->built)
    {
        page->built = 1;
        if (auto* builder = reinterpret_cast<CGraphBuilder*>(page->userValue))
            builder->CreateGraphs(page);
        // If creating the graphs set the abort flag, the paint ends without selectors or
        // background.
        if (g_top.abortFlag)
        {
            EndPaint(window, &ps);
            return 0;
        }
        if (page->selectorsShown)
        {
            ShowGraphSelectors(page, dc, 1);
            page->selectorsMade = 1;
        }
    }
    else if (page->selectorsShown)
    {
        ShowGraphSelectors(page, dc, page->selectorsMade ? 2 : 1);
        page->selectorsMade = 1;
    }
    RECT clip{};
    GetClipBox(dc, &clip);
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, page->background);
    // ExtTextOut with ETO_OPAQUE and no text fills the clip box with the page background.
    ExtTextOut(dc, 0, 0, ETO_OPAQUE, &clip, nullptr, 0, nullptr);
    if (page->highlightOn)
        HighlightGraph(page, page->selectedGraph);
    EndPaint(window, &ps);
    return 0;
}

// Whether the update region (window pixels) misses the graph's plot area: a paint of texts above
// and below the plot, however far apart, leaves the plot's contents alone.
bool MissesPlotArea(HWND window, GrDesc* graph, HRGN update)
{
    // Worked example: a 400 by 300 client area and plotNorm {0.1, 0.2, 0.9, 0.8} give the plot
    // rectangle 40, 60 to 360, 240; taking min and max allows the corners to come in either order.
    RECT client{};
    GetClientRect(window, &client);
    const float w = static_cast<float>(client.right), h = static_cast<float>(client.bottom);
    const float* p = graph->plotNorm;
    const LONG left = static_cast<LONG>(std::min(p[0], p[2]) * w),
               right = static_cast<LONG>(std::max(p[0], p[2]) * w);
    const LONG top = static_cast<LONG>(std::min(p[1], p[3]) * h),
               bottom = static_cast<LONG>(std::max(p[1], p[3]) * h);
    // An empty plot rectangle counts as hit, so the plot is never marked as left alone in that
    // case.
    if (right <= left || bottom <= top)
        return false;
    const RECT plot{left, top, right, bottom};
    return !RectInRegion(update, &plot);
}

LRESULT PaintGraph(HWND window, GrDesc* graph)
{
    HDC own = graph->buildDc;
    MapGraph(graph, own);
    RECT update{};
    // A built graph with nothing to update returns before BeginPaint.
    if (graph->finished && !GetUpdateRect(window, &update, FALSE))
        return 0;
    HRGN updateRegion = CreateRectRgn(0, 0, 0, 0);
    GetUpdateRgn(window, updateRegion, FALSE);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    // The class keeps a DC of its own; a paint DC that is not that one takes the same mapping.
    if (dc != own)
        MapGraph(graph, dc);
    // Marks a paint that touches only texts outside the plot; the flag is cleared again after the
    // draw unless the charts were stopped.
    if (graph->finished && MissesPlotArea(window, graph, updateRegion))
        graph->outsidePlotRepaint = 1;
    DeleteObject(updateRegion);
    PgDesc* page = graph->page;
    // While a graph is blown up on the page, every other graph of that page skips building and
    // drawing.
    const bool hidden = page != nullptr && page->blownUp && page->selectedGraph != graph->handle;
    if (!hidden)
    {
        graph->cursor = 0;
        if (!graph->finished)
        {
            // Finished is set before the painter runs, so BuildObjects is called once per graph.
            graph->finished = 1;
            if (auto* painter = reinterpret_cast<CGraphPainter*>(graph->userValue))
                painter->BuildObjects(graph, dc);
            // If the window lost its page during the build, error 65 is reported and the graph is
            // left undrawn.
            if (GetWindowLongPtr(window, PK_GRAPH_WORD_PAGE) == 0)
            {
                EndPaint(window, &ps);
                ErrHdlr(65, 0, nullptr);
                return 0;
            }
            graph->cursor = 0;
            graph->building = 0;
            ConnectAxes(graph);
        }
        // Drawing waits until building is cleared; followed labels are fitted before the library's
        // interpreter draws the objects, and given room afterwards.
        if (!graph->building)
        {
            FitFollowedLabels(graph);
            ObjectInterpreter(graph, dc);
            RoomForFollowedLabels(graph);
        }
        // Each drawn paint either starts the close after a stop or rearms the close request.
        if (g_top.abortFlag)
            EndAfterChartsStopped();
        else
            g_closeAsked = false;
    }
    if (!g_top.abortFlag)
    {
        graph->layoutChanged = 1;
        graph->outsidePlotRepaint = 0;
    }
    // The charts give the DC back with what it had selected; cleaned all the same, a paint DC that
    // goes with EndPaint takes nothing selected with it.
    if (dc != own)
        CleanGDI(dc);
    EndPaint(window, &ps);
    return 0;
}
} // namespace

TopDesc* ChartHostTop()
{
    return &g_top;
}

DevDesc* ChartHostDevice()
{
    return g_device;
}

void ChartHostInitRT()
{
    InitRTDll(&g_top);
}

// Starts the block on the first call. GetVersion's low word gives major and minor, so 3.10 passes
// and 3.0 fails with error 66. A page without a parent is owned by the active window, and a failed
// InitTop ends the program and returns null. Every call then makes a page with builder, while
// PaintPage reads the page's userValue as a CGraphBuilder.
PgDesc* ChartHostInit(const char* name, HWND parent, HINSTANCE instance, const char* caption, LPARAM builder,
                      const char* menu, int background, int kind, DWORD style, int placement, int x, int y,
                      int width, int height)
{
    InitRTDll(&g_top);
    if (!g_top.initialised)
    {
        const DWORD version = GetVersion();
        const int major = LOBYTE(LOWORD(version)), minor = HIBYTE(LOWORD(version));
        if (major < 3 || (major == 3 && minor < 10))
        {
            ErrHdlr(66, 0, nullptr);
            return nullptr;
        }
        g_device = GetDevDesc();
        g_top.pageOwner = parent != NULL ? parent : GetActiveWindow();
        g_top.hostInstance = instance;
        g_top.realType = PK_REAL_TYPE;
        if (InitTop(&g_top, ChartPageWndProc, ChartGraphWndProc, kGraphClassStyle) == 0)
        {
            ExitApplication();
            return nullptr;
        }
        // Trendkit binds itself to a started block.
        InitRTDll(&g_top);
    }
    return InitPage(name, parent, caption, menu, background, kind, style, placement, x, y, width, height,
                    builder);
}

// PaintGraph reads the graph's userValue as a CGraphPainter on the first paint, so painter is
// expected to be one.
GrDesc* ChartInitGraph(PgDesc* page, LPARAM painter, float left, float top, float right, float bottom,
                       int background, int borderIndex, int borderWidth)
{
    return InitGraph(&g_top, page, left, top, right, bottom, background, borderIndex, borderWidth, painter);
}

// A null graph or a zero label or axis number is ignored. A second call for the same graph, window
// and labels replaces the axis and chooser instead of adding a duplicate entry.
void ChartHostFollowTicks(GrDesc* graph, int labels, int axis, std::function<int()> chosen)
{
    if (graph == nullptr || labels == 0 || axis == 0)
        return;
    for (FollowedLabels& f : g_followed)
        if (f.graph == graph && f.window == graph->window && f.labels == labels)
        {
            f.axis = axis;
            f.chosen = std::move(chosen);
            return;
        }
    g_followed.push_back({graph, graph->window, labels, axis, std::move(chosen)});
}

// Refits every followed label set of the page whose window still maps to its recorded descriptor,
// skipping entries whose window no longer does.
void ChartHostFitLabels(PgDesc* page)
{
    if (page == nullptr)
        return;
    for (const FollowedLabels& f : g_followed)
        if (WGGetGraphDesc(f.window) == f.graph && f.graph->page == page)
            FitLabelPrecision(f.graph, f.labels, f.axis, f.chosen ? f.chosen() : 0);
}

// The graph and its page are disabled while the editor runs, so no input reaches them, and are
// enabled again afterwards.
void ChartHostEditObject(HWND graphWindow)
{
    GrDesc* graph = WGGetGraphDesc(graphWindow);
    if (graph == nullptr)
        return;
    HighlightObj(graph);
    HWND pageWindow = GetParent(graphWindow);
    EnableWindow(graphWindow, FALSE);
    if (pageWindow != NULL)
        EnableWindow(pageWindow, FALSE);
    InitRTDll(&g_top);
    ChartObjectEditDispatch(graph);
    EnableWindow(graphWindow, TRUE);
    if (pageWindow != NULL)
        EnableWindow(pageWindow, TRUE);
}

void ChartHostCleanup(BOOL freeArrays)
{
    // The real-time block goes first; a second call finds nothing left to end.
    RTCleanup(&g_top);
    if (!g_top.initialised)
        return;
    Cleanup(&g_top, freeArrays);
    // Clearing initialised makes the next ChartHostInit run the full start again.
    g_top.initialised = 0;
    g_followed.clear();
    // The page and graph classes go with the block: a later start in this process registers them anew.
    UnregisterClass("PgWin", g_top.hostInstance);
    UnregisterClass("GrWin", g_top.hostInstance);
}

// SendMessage waits until the page thread has run the call, so the address of call stays valid
// throughout. With no page, no window, or the current thread owning the window, the call runs at
// once.
void ChartHostCallOnPageThread(PgDesc* page, const std::function<void()>& call)
{
    // The page's window is all another thread reads here: the page table and the descriptors
    // change on the page's thread, and the call checks what it touches once it runs there.
    HWND window = page != nullptr ? page->window : NULL;
    const DWORD thread = window != NULL ? GetWindowThreadProcessId(window, nullptr) : 0;
    if (thread == 0 || thread == GetCurrentThreadId())
    {
        call();
        return;
    }
    SendMessage(window, kRunOnPageThread, 0, reinterpret_cast<LPARAM>(&call));
}

// InitRTDll runs on every message, so trendkit is bound to the block before any handler uses it;
// whatever is not handled here goes to ChartPageCommand.
LRESULT CALLBACK ChartPageWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    InitRTDll(&g_top);
    switch (message)
    {
    case WM_CREATE:
        // The page descriptor arrives as the creation parameter and learns its window here.
        if (auto* page = static_cast<PgDesc*>(reinterpret_cast<CREATESTRUCT*>(lParam)->lpCreateParams))
            page->window = window;
        return ChartPageCommand(window, message, wParam, lParam);
    case WM_DESTROY:
        // The page's real-time data is ended only while its descriptor is still valid.
        if (PgDesc* page = WGGetPageDesc(window); page != nullptr && WGIsPageDescValid(page))
            KillRTPage(page->number);
        return ChartPageCommand(window, message, wParam, lParam);
    case WM_SIZE:
        ResizePage(window, LOWORD(lParam), HIWORD(lParam));
        return ChartPageCommand(window, message, wParam, lParam);
    case WM_PAINT:
    {
        PgDesc* page = WGGetPageDesc(window);
        if (page == nullptr || !WGIsPageDescValid(page))
            return 0;
        return PaintPage(window, page);
    }
    // Erasing is skipped because PaintPage fills the background itself.
    case WM_ERASEBKGND:
        return 1;
    case kRunOnPageThread:
        (*reinterpret_cast<const std::function<void()>*>(lParam))();
        return 0;
    case WM_COMMAND:
    {
        const int id = LOWORD(wParam);
        // Only button-click notifications (code 0) from ids 900 to 916 select graphs.
        if (id >= kFirstSelector && id <= kLastSelector && HIWORD(wParam) == 0)
        {
            PgDesc* page = WGGetPageDesc(window);
            if (page == nullptr)
                return 0;
            const SHORT before = page->selectedGraph;
            // Worked example: on page 2, button 903 gives handle 60 + 32 + 3 = 95.
            const int handle = 60 + 16 * page->number + (id - kFirstSelector);
            if (GrDesc* graph = GetGrDescPtr(handle))
                WGSelectGraph(graph);
            // When the selection did not change, such as a click on the selector of the graph
            // already selected, the graph dialog opens instead.
            if (page->selectedGraph == before)
                WGEditGraphDlg(page);
            return 0;
        }
        return ChartPageCommand(window, message, wParam, lParam);
    }
    default:
        return ChartPageCommand(window, message, wParam, lParam);
    }
}

LRESULT ChartPageCommand(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_CREATE:
        // Only top-level pages with a menu turn on their graph selectors and check item 60 in the
        // fourth submenu when they are created.
        if ((GetWindowLong(window, GWL_STYLE) & WS_CHILD) == 0 && GetMenu(window) != NULL)
        {
            if (PgDesc* page = WGGetPageDesc(window))
                WGToggleSelectors(page, TRUE);
            if (HMENU sub = GetSubMenu(GetMenu(window), 3))
                CheckMenuItem(sub, 60, MF_BYCOMMAND | MF_CHECKED);
        }
        return 0;
    case WM_SIZE:
        return 0;
    case WM_COMMAND:
    {
        PgDesc* page = WGGetPageDesc(window);
        if (page == nullptr)
            return 0;
        // Commands that act on one graph do nothing when no graph is selected.
        GrDesc* selected = WGGetSelectedGraph(page);
        switch (LOWORD(wParam))
        {
        case 15:
            WGSavePageMeta(page, 1, nullptr);
            break;
        case 24:
            if (selected != nullptr)
            {
                // The selectors are hidden while the graph is deleted and shown again afterwards.
                WGToggleSelectors(page, FALSE);
                WRDeleteRTGraph(selected);
                WGToggleSelectors(page, TRUE);
            }
            break;
        case 50:
            if (selected != nullptr)
                WGCopyGraph(selected);
            break;
        case 51:
            WGCopyPage(page);
            break;
        case 60:
            WGToggleSelectors(page, WGMenuCheck(page, static_cast<UINT>(wParam), 3));
            break;
        case 61:
            WGToggleHigh(page, WGMenuCheck(page, static_cast<UINT>(wParam), 3));
            break;
        case 70:
            WGEditGraphDlg(page);
            break;
        case 71:
            if (selected != nullptr)
                WGBlowupGraph(selected, WGMenuCheck(page, static_cast<UINT>(wParam), 2));
            break;
        case 400:
            WGPrintPage(page);
            break;
        case 401:
            if (selected != nullptr)
                WGPrintGraph(selected);
            break;
        case 402:
            WGPrinterSetup(window);
            break;
        case 403:
            WGPrintOptionsDlg();
            break;
        default:
            break;
        }
        return 0;
    }
    default:
        return DefWindowProc(window, message, wParam, lParam);
    }
}

LRESULT CALLBACK ChartGraphWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_CREATE:
        // The class has CS_OWNDC, so the DC fetched at creation stays the graph's for its
        // lifetime, and PaintGraph uses it as buildDc.
        if (auto* graph = static_cast<GrDesc*>(reinterpret_cast<CREATESTRUCT*>(lParam)->lpCreateParams))
            graph->buildDc = GetDC(window);
        return DefWindowProc(window, message, wParam, lParam);
    case WM_DESTROY:
        // Drops this window's followed labels so that a reused descriptor is not refitted.
        std::erase_if(g_followed, [window](const FollowedLabels& f) { return f.window == window; });
        return DefWindowProc(window, message, wParam, lParam);
    case WM_PAINT:
    {
        GrDesc* graph = WGGetGraphDesc(window);
        if (graph == nullptr)
            return 0;
        return PaintGraph(window, graph);
    }
    case WM_ERASEBKGND:
        if (GrDesc* graph = WGGetGraphDesc(window))
            graph->layoutChanged = 1;
        return 1;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK:
    {
        // The position is stored in the device block before the callback runs, as for every mouse
        // message.
        const int x = LOWORD(lParam), y = HIWORD(lParam);
        StoreMouse(x, y);
        ChartMouseCallback(window, message, x, y);
        return 0;
    }
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
        ChartKeyCallback(window, message, LOWORD(wParam), lParam);
        return 0;
    case WM_COMMAND:
    case WM_DRAWITEM:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
        // Messages from child controls go to the library's handler.
        return HXChildControlProc(window, message, wParam, lParam);
    default:
        return DefWindowProc(window, message, wParam, lParam);
    }
}

// ---- Chart input

int ChartObjectEditDispatch(GrDesc* graph)
{
    // A null display sends every edit to the library's default editor.
    IDisplayEditors* editors = ActiveDisplay();
    if (graph == nullptr)
        return 0;
    const int object = WGGetSelObject(graph, nullptr, nullptr);
    if (editors == nullptr)
        return rtDefEditObject(graph);
    auto editOrDefault = [&](int handled)
    {
        if (handled)
            return editors->EditObject(graph);
        return rtDefEditObject(graph);
    };
    // For legends, texts and messages, the display's editor result only chooses between EditObject
    // and the default. Axes, labels and time labels are left to the display alone. Bars and
    // dynamic texts fall back to the default when the display returns 0.
    switch (WGGetObjectType(graph, object))
    {
    case PK_TYPE_LEGEND:
        return editOrDefault(editors->EditLegend(graph, object));
    case PK_TYPE_AXIS:
        return editors->EditAxis(graph, object);
    case PK_TYPE_LABELS:
        return editors->EditAxisLabels(graph, object);
    case PK_TYPE_TEXT:
        return editOrDefault(editors->EditTextObject(graph, object));
    case 100:
    case 101:
        // Types 100 and 101 open the alarm lines editor only on displays that implement it, and
        // report 1 either way.
        if (auto* lines = dynamic_cast<IDisplayAlarmLines*>(editors))
            lines->EditAlarmLines();
        return 1;
    case 103:
        editors->EditScrollObject(graph, object);
        // After the scroll object is edited, the result comes from OnTraceEdited.
        return editors->OnTraceEdited(object);
    case 105:
        return editors->EditTimeLabels(graph, object);
    case 106:
        return editors->EditBarsObject(graph, object) ? 1 : rtDefEditObject(graph);
    case 107:
        return editors->EditDynamicText(graph, object) ? 1 : rtDefEditObject(graph);
    case 108:
        return editOrDefault(editors->EditMessageObject(graph, object));
    default:
        return rtDefEditObject(graph);
    }
}

void ChartMouseCallback(HWND window, UINT message, int x, int y)
{
    GrDesc* graph = WGGetGraphDesc(window);
    CDisplay* display = ActiveDisplay();
    switch (message)
    {
    case WM_MOUSEMOVE:
        // The cursor follows the mouse only while the left button is held and the display shows
        // its cursor.
        if (g_leftButtonDown && display != nullptr && display->IsCursorShown())
            display->TrackMouseCursor(graph, 1, 0);
        break;
    case WM_LBUTTONDOWN:
        g_leftButtonDown = true;
        if (display != nullptr && display->IsCursorShown())
            display->TrackMouseCursor(graph, 1, 0);
        ChartMouseDownActivate(window, 0, x, y);
        if (display != nullptr)
            display->OnChartLButtonDown(window, x, y);
        break;
    case WM_LBUTTONUP:
        g_leftButtonDown = false;
        if (display != nullptr)
            display->OnChartLButtonUp(window, x, y);
        break;
    case WM_LBUTTONDBLCLK:
    {
        if (graph == nullptr)
            break;
        // A double click highlights and edits the selected object while the page is disabled. An
        // active object's activation is stopped during the edit and restarted only if it is still
        // enabled afterwards.
        HighlightObj(graph);
        HWND pageWindow = GetParent(window);
        if (pageWindow != NULL)
            EnableWindow(pageWindow, FALSE);
        InitRTDll(&g_top);
        const int active = WGGetActiveObject(graph);
        const int selected = WGGetSelObject(graph, nullptr, nullptr);
        if (selected != 0)
        {
            const bool activation = active != 0 && WGIsObjActivationEnabled(graph, active);
            if (activation)
                WGStopActivateObject(window, active);
            ChartObjectEditDispatch(graph);
            if (activation && WGIsObjActivationEnabled(graph, active))
                WGStartActivateObject(window, active, FALSE);
        }
        if (pageWindow != NULL)
            EnableWindow(pageWindow, TRUE);
        break;
    }
    case WM_RBUTTONDOWN:
        // A right press starts a zoom box and the right release finishes it.
        if (display != nullptr)
            display->StartZoom(window, x, y);
        break;
    case WM_RBUTTONUP:
        if (display != nullptr)
            display->FinishZoom(window, x, y);
        break;
    default:
        break;
    }
}

void ChartKeyCallback(HWND /*window*/, UINT message, int key, LPARAM lParam)
{
    // Only key presses reach the display; key releases and characters are dropped. The display
    // gets lParam's high word (scan code and flags) and its low word (repeat count).
    if (message != WM_KEYDOWN)
        return;
    if (IDisplayChartInput* input = ActiveDisplay())
        input->OnChartKeyDown(key, HIWORD(lParam), LOWORD(lParam));
}

// Returns 1 when the library finds an object in the window, starting that object's activation if
// it is enabled, and 0 otherwise; the mouse position is stored first.
int ChartMouseDownActivate(HWND window, int /*unused*/, int x, int y)
{
    StoreMouse(x, y);
    InitRTDll(&g_top);
    const WORD object = rtObjFind(window);
    if (object == 0)
        return 0;
    GrDesc* graph = WGGetGraphDesc(window);
    if (graph != nullptr && WGIsObjActivationEnabled(graph, object))
        WGStartActivateObject(window, object, TRUE);
    return 1;
}
