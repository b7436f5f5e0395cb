// Graphs: creation in a page slot, lookup by handle, killing, placement, backgrounds, the border and
// the finishing step that ends a graph's building state.
#include "PlotkitInternal.h"

#include <cmath>

using namespace plotkit;

namespace
{

// Rounds half up by flooring v + 0.5, so 2.5 gives 3 and -2.5 gives -2.
int Round(double v)
{
    return static_cast<int>(std::floor(v + 0.5));
}

// Rounds to three decimals, for example 0.33349 gives 0.333; it is applied to the normalised width
// and height at creation.
float Round3(float v)
{
    return static_cast<float>(std::floor(v * 1000.0 + 0.5) / 1000.0);
}

// Logical position and size of the graph in its page from its normalised placement, and the
// device rectangle from them.
void PlaceFromNormalised(GrDesc* graph)
{
    // The page extents are the page's logical size, so 0.25 of an extentX of 1000 places the graph
    // at logX 250.
    PgDesc* page = graph->page;
    graph->logX = Round(graph->normX * page->extentX);
    graph->logY = Round(graph->normY * page->extentY);
    graph->logWidth = Round(graph->normWidth * page->extentX);
    graph->logHeight = Round(graph->normHeight * page->extentY);
    // The device rectangle is found by applying the page mapping to a page DC and converting both
    // logical corners, so it always agrees with what the page mapping shows.
    HDC dc = GetDC(page->window);
    ApplyPageMapping(dc, page->mapMode, page->clientWidth, page->clientHeight, page->extentX, page->extentY);
    POINT p[2] = {{graph->logX, graph->logY},
                  {graph->logX + graph->logWidth, graph->logY + graph->logHeight}};
    LPtoDP(dc, p, 2);
    ReleaseDC(page->window, dc);
    graph->devX = p[0].x;
    graph->devY = p[0].y;
    // Width and height are corner differences in device units and can be negative if the mapping
    // flips an axis.
    graph->devWidth = p[1].x - p[0].x;
    graph->devHeight = p[1].y - p[0].y;
}

// The plot rectangle is kept in the graph's own logical space (origin at the graph's corner); the
// casts truncate, so a logWidth of 801 with plotNorm 0.1 gives 80.
void SetPlotRect(GrDesc* graph)
{
    graph->plot.left = static_cast<LONG>(graph->logWidth * graph->plotNorm[0]);
    graph->plot.top = static_cast<LONG>(graph->logHeight * graph->plotNorm[1]);
    graph->plot.right = static_cast<LONG>(graph->logWidth * graph->plotNorm[2]);
    graph->plot.bottom = static_cast<LONG>(graph->logHeight * graph->plotNorm[3]);
}

// Object types whose extent rectangle is scaled with the graph when WGChangeGraphPos changes its
// logical size.
bool IsPositional(int type)
{
    return type == 3 || type == 4 || type == 5 || (type >= 21 && type <= 25) || type == 27 || type == 107 ||
           type == 108 || type == 110;
}

} // namespace

namespace plotkit
{

// The caller owns the returned DC and must release it with ReleaseDC on graph->window.
HDC GetMappedDC(GrDesc* graph)
{
    HDC dc = GetDC(graph->window);
    MapGraph(graph, dc);
    return dc;
}

// Converts a pixel count to a logical length by mapping two device points back; the absolute value
// keeps it positive when the mapping runs right to left. Under 10 units per pixel, 3 pixels give
// 30.
int LogicalX(HDC dc, int pixels)
{
    POINT p[2] = {{0, 0}, {pixels, 0}};
    DPtoLP(dc, p, 2);
    return std::abs(p[1].x - p[0].x);
}

int LogicalY(HDC dc, int pixels)
{
    POINT p[2] = {{0, 0}, {0, pixels}};
    DPtoLP(dc, p, 2);
    return std::abs(p[1].y - p[0].y);
}

void DrawGraphBorder(GrDesc* graph, HDC dc)
{
    // Drawing nothing when the border is off lets callers call this unconditionally after
    // painting.
    if (!graph->borderOn)
        return;
    const LineDesc& line = graph->border;
    // PS_INSIDEFRAME keeps the pen inside the rectangle, and the null brush leaves the interior as
    // painted.
    HPEN pen = CreatePen(line.style, line.widthX, line.color);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    // Drawn in the graph's logical space from its own origin, so the DC must already be mapped to
    // the graph.
    Rectangle(dc, 0, 0, graph->logWidth, graph->logHeight);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    // The old pen and brush are selected back first, so the created pen is never deleted while
    // still selected.
    DeleteObject(pen);
}

void FinishGraph(GrDesc* graph, HDC dc)
{
    // The finished flag makes repeated calls harmless; only the first one runs the steps below.
    if (graph->finished)
        return;
    graph->finished = 1;
    graph->cursor = 0;
    graph->building = 0;
    // The axes are connected while the building DC is still held, and the DC is released after its
    // leftover GDI objects are cleaned.
    ConnectAxes(graph);
    CleanGDI(dc);
    if (graph->buildDc)
    {
        ReleaseDC(graph->window, graph->buildDc);
        graph->buildDc = nullptr;
    }
    // Invalidated without erasing; the graph's paint is left to cover the background.
    InvalidateRect(graph->window, nullptr, FALSE);
}

} // namespace plotkit

GrDesc* WINAPI InitGraph(TopDesc* top, PgDesc* page, float x, float y, float x2, float y2, int background,
                         int borderIndex, int borderWidth, LPARAM userValue)
{
    Library& lib = Lib();
    // The top descriptor is recorded even when the page check below fails.
    lib.top = top;
    if (!IsLivePage(page))
    {
        ErrHdlr(65, 0, nullptr);
        return nullptr;
    }
    int slot = 0;
    // Takes the first free slot of the page, so slots freed by WGDeleteGraph are reused lowest
    // first.
    while (slot < PK_GRAPHS_PER_PAGE && page->graphs[slot])
        ++slot;
    if (slot == PK_GRAPHS_PER_PAGE)
    {
        ErrHdlr(52, 0, nullptr);
        return nullptr;
    }
    // The device size is checked before anything is allocated, so a refusal leaves the page
    // untouched.
    if (Round(page->clientWidth * (x2 - x)) > kMaxWindowSide ||
        Round(page->clientHeight * (y2 - y)) > kMaxWindowSide)
    {
        ErrHdlr(50, 2, "GrWin");
        return nullptr;
    }
    // GPTR memory is fixed and zero-filled, so every field not set below starts at zero, including
    // the normalised position when the page extents are not positive.
    HGLOBAL block = GlobalAlloc(GPTR, sizeof(GrDesc));
    HGLOBAL table = GlobalAlloc(GPTR, kTableGrowth * sizeof(HGLOBAL));
    if (block == nullptr || table == nullptr)
    {
        GlobalFree(block);
        GlobalFree(table);
        ErrHdlr(53, 0, nullptr);
        return nullptr;
    }
    page->graphs[slot] = block;
    ++page->graphCount;
    auto* graph = static_cast<GrDesc*>(GlobalLock(block));
    // The handle encodes page and slot: page 2 slot 3 gives 60 + 32 + 3 = 95, and GetGrDescPtr
    // decodes it as (95 - 60) / 16 = 2 and (95 - 60) % 16 = 3.
    graph->handle = static_cast<SHORT>(60 + 16 * page->number + slot);
    // The first graph created on a page with no selection becomes the selected graph.
    if (page->selectedGraph == 0)
        page->selectedGraph = graph->handle;
    graph->page = page;
    graph->background = WGGetRGBColor(background);
    graph->plotBackground = graph->background;
    // A new graph starts with the world window 0..1 in both directions.
    graph->worldXFrom = graph->worldYFrom = 0;
    graph->worldXTo = graph->worldYTo = 1;
    graph->lastXFrom = graph->lastYFrom = 1;
    graph->lastXTo = graph->lastYTo = 10;
    graph->layoutChanged = 1;
    graph->capacity = kTableGrowth;
    graph->check = kGraphCheck;
    graph->mapMode = page->mapMode;
    graph->userValue = userValue;
    graph->currentLine.paletteIndex = 0;
    graph->backgroundOn = 1;

    HDC dc = GetDC(page->window);
    lib.dev.displayColors = static_cast<SHORT>(GetDeviceCaps(dc, NUMCOLORS));
    SetDisplayPalette(dc, lib.dev.displayColors);
    ApplyPageMapping(dc, page->mapMode, page->clientWidth, page->clientHeight, page->extentX, page->extentY);
    // A negative border index leaves the border off; the zero-filled descriptor then has borderOn
    // 0.
    if (borderIndex >= 0)
    {
        graph->border.style = PS_INSIDEFRAME;
        graph->border.color = WGGetRGBColor(borderIndex);
        graph->border.paletteIndex = static_cast<SHORT>(borderIndex);
        graph->border.pixelWidth = static_cast<SHORT>(borderWidth);
        // The pixel width is kept and also converted to logical widths in both directions through
        // the page mapping, since these can differ.
        graph->border.widthX = LogicalX(dc, borderWidth);
        graph->border.widthY = LogicalY(dc, borderWidth);
        graph->borderOn = 1;
    }
    // The arguments are fractions of the page's client area: x 0.1 and x2 0.6 on a 1000 pixel wide
    // client give devX 100 and devWidth 500.
    graph->devX = Round(page->clientWidth * x);
    graph->devY = Round(page->clientHeight * y);
    graph->devWidth = Round(page->clientWidth * (x2 - x));
    graph->devHeight = Round(page->clientHeight * (y2 - y));
    POINT p[2] = {{graph->devX, graph->devY},
                  {graph->devX + graph->devWidth, graph->devY + graph->devHeight}};
    // The logical rectangle is derived from the device one through the same page mapping, the
    // reverse of PlaceFromNormalised.
    DPtoLP(dc, p, 2);
    ReleaseDC(page->window, dc);
    graph->logX = p[0].x;
    graph->logY = p[0].y;
    graph->logWidth = p[1].x - p[0].x;
    graph->logHeight = p[1].y - p[0].y;
    if (page->extentX > 0 && page->extentY > 0)
    {
        graph->normX = static_cast<float>(graph->logX) / page->extentX;
        graph->normY = static_cast<float>(graph->logY) / page->extentY;
        graph->normWidth = Round3(static_cast<float>(graph->logWidth) / page->extentX);
        graph->normHeight = Round3(static_cast<float>(graph->logHeight) / page->extentY);
    }
    // The size at creation is kept apart from normWidth and normHeight, which WGChangeGraphPos
    // overwrites.
    graph->createdNormWidth = graph->normWidth;
    graph->createdNormHeight = graph->normHeight;
    // Logical units per device pixel, rounded: logWidth 2000 over devWidth 400 gives 5; a zero
    // device size gives 1 so later divisions and tolerances stay valid.
    graph->unitsPerPixelX =
        graph->devWidth ? Round(static_cast<double>(graph->logWidth) / graph->devWidth) : 1;
    graph->unitsPerPixelY =
        graph->devHeight ? Round(static_cast<double>(graph->logHeight) / graph->devHeight) : 1;

    // The graph starts in its building state, which FinishGraph ends; DrawGroup draws nothing
    // until then.
    graph->building = 1;
    graph->finished = 0;
    graph->objectTable = table;
    graph->objects = static_cast<HGLOBAL*>(GlobalLock(table));

    // The graph window is a child of the page window whose control ID is the graph handle and
    // whose creation parameter is the descriptor.
    graph->window = CreateWindowEx(WS_EX_NOPARENTNOTIFY, "GrWin", nullptr,
                                   WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, graph->devX,
                                   graph->devY, graph->devWidth, graph->devHeight, page->window,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(graph->handle)),
                                   lib.top ? lib.top->hostInstance : nullptr, graph);
    if (graph->window == nullptr)
    {
        ErrHdlr(50, 2, "GrWin");
        return graph;
    }
    graph->border.window = graph->window;
    graph->currentLine.window = graph->window;
    // The descriptor is stored in the window words so WGGetGraphDesc can find it from the window.
    SetWindowLongPtr(graph->window, PK_GRAPH_WORD_DESC, reinterpret_cast<LONG_PTR>(graph));
    SetWindowLongPtr(graph->window, PK_GRAPH_WORD_TOP, reinterpret_cast<LONG_PTR>(lib.top));
    SetWindowLongPtr(graph->window, PK_GRAPH_WORD_PAGE, reinterpret_cast<LONG_PTR>(page));
    SetWindowLongPtr(graph->window, PK_GRAPH_WORD_TABLE, 0);
    ShowWindow(graph->window, SW_SHOW);
    // WM_PAINT is sent straight to the window procedure rather than waiting for the queue.
    SendMessage(graph->window, WM_PAINT, 0, 0);
    return graph;
}

GrDesc* WINAPI GetGrDescNum(PgDesc* page, int slot)
{
    // Returns null for a dead page, a slot out of range or an empty slot, without reporting an
    // error; GetGrDescPtr reports one.
    if (!IsLivePage(page) || slot < 0 || slot >= PK_GRAPHS_PER_PAGE || page->graphs[slot] == nullptr)
        return nullptr;
    return static_cast<GrDesc*>(GlobalLock(page->graphs[slot]));
}

GrDesc* WINAPI GetGrDescPtr(int handle)
{
    // The handle is cut to 16 bits first; anything below 60 cannot be a graph handle.
    const WORD h = static_cast<WORD>(handle);
    GrDesc* graph = h >= 60 ? GetGrDescNum(GetPgDescPtr((h - 60) / 16), (h - 60) % 16) : nullptr;
    if (graph == nullptr)
        ErrHdlr(65, 0, nullptr);
    return graph;
}

GrDesc* WINAPI WGGetGraphDesc(HWND window)
{
    if (window == nullptr)
        return nullptr;
    auto* graph = reinterpret_cast<GrDesc*>(GetWindowLongPtr(window, PK_GRAPH_WORD_DESC));
    // The stored pointer is accepted only if it is a live graph whose own window is this one.
    return IsLiveGraph(graph) && graph->window == window ? graph : nullptr;
}

HWND WINAPI WGGetGraphWindow(GrDesc* graph)
{
    return graph ? graph->window : nullptr;
}

BOOL WINAPI WGIsGraphDescValid(const GrDesc* graph)
{
    return IsLiveGraph(graph) && graph->page && graph->check == kGraphCheck;
}

void WINAPI WGDeleteGraph(GrDesc* graph)
{
    if (!IsLiveGraph(graph))
        return;
    PgDesc* page = graph->page;
    // An enlarged selected graph is shrunk back before it goes away.
    if (page->blownUp && page->selectedGraph == graph->handle)
        WGBlowupGraph(graph, FALSE);
    // Object numbers are 1-based while the table is 0-based, so object n lives at objects[n - 1].
    for (int n = 1; n <= graph->capacity; ++n)
        if (graph->objects[n - 1])
            WGDeleteObject(graph, n);
    WGDeleteObject(graph, PK_EDIT_COPY);
    // Deleting the selected graph leaves the page with no selection, and its highlight is taken
    // down first while the handle still matches.
    if (page->selectedGraph == graph->handle)
    {
        if (page->highlightOn)
            HighlightGraph(page, graph->handle);
        page->selectedGraph = 0;
    }
    // The building DC exists only while the graph is unfinished, as FinishGraph releases it.
    if (graph->buildDc)
    {
        CleanGDI(graph->buildDc); // the pen, brush and font the last drawing left selected
        ReleaseDC(graph->window, graph->buildDc);
    }
    if (graph->window)
        DestroyWindow(graph->window);
    --page->graphCount;
    // The slot is decoded from the handle in the same way as GetGrDescPtr, before the handle is
    // cleared.
    const int slot = (graph->handle - 60) % 16;
    HGLOBAL block = page->graphs[slot];
    page->graphs[slot] = nullptr;
    GlobalFree(graph->objectTable);
    graph->handle = 0;
    graph->page = nullptr;
    // After this the descriptor memory is freed and graph must not be touched again.
    GlobalFree(block);
    if (page->selectorsShown)
    {
        HDC dc = GetDC(page->window);
        ShowGraphSelectors(page, dc, 0);
        ShowGraphSelectors(page, dc, 1);
        ReleaseDC(page->window, dc);
    }
}

void WINAPI WGChangeGraphPos(GrDesc* graph, float x, float y, float x2, float y2)
{
    if (!CheckGraph(graph))
        return;
    // A full copy of the descriptor keeps the old logical size for the scaling below.
    const GrDesc old = *graph;
    graph->normX = x;
    graph->normY = y;
    graph->normWidth = x2 - x;
    graph->normHeight = y2 - y;
    // Exact float comparison: only an unchanged position skips the work.
    if (graph->normX == old.normX && graph->normY == old.normY && graph->normWidth == old.normWidth &&
        graph->normHeight == old.normHeight)
        return;
    PlaceFromNormalised(graph);
    SetPlotRect(graph);
    // Axis lines depend on the plot rectangle, so every axis is marked for a line update (indexes
    // are 0-based).
    for (int n = 1; n <= graph->capacity; ++n)
        if (ObjDesc* o = ObjectAt(graph, n); o && o->type == PK_TYPE_AXIS)
            ForceLinesUpdate(graph, n - 1);
    // Positional objects scale only when the logical size changes; a pure move keeps their
    // extents, which are relative to the graph.
    if (graph->logWidth != old.logWidth || graph->logHeight != old.logHeight)
    {
        for (int n = 1; n <= graph->capacity; ++n)
        {
            ObjDesc* o = ObjectAt(graph, n);
            if (o == nullptr || !IsPositional(o->type) || old.logWidth == 0 || old.logHeight == 0)
                continue;
            // The factors are new over old size: a width going from 400 to 600 gives 1.5, moving
            // an extent left of 100 to 150; results are truncated.
            const double fx = static_cast<double>(graph->logWidth) / old.logWidth;
            const double fy = static_cast<double>(graph->logHeight) / old.logHeight;
            o->extent.left = static_cast<LONG>(o->extent.left * fx);
            o->extent.right = static_cast<LONG>(o->extent.right * fx);
            o->extent.top = static_cast<LONG>(o->extent.top * fy);
            o->extent.bottom = static_cast<LONG>(o->extent.bottom * fy);
            // A meter lays its dial out again in its new rectangle.
            if (const PlotObjectType* kind = FindObjectType(o->type);
                o->type == 110 && kind && kind->recompute)
                kind->recompute(graph, o);
        }
    }
    // The child window follows the new device rectangle, with a repaint.
    MoveWindow(graph->window, graph->devX, graph->devY, graph->devWidth, graph->devHeight, TRUE);
    if (graph->page->selectorsShown)
    {
        HDC dc = GetDC(graph->page->window);
        ShowGraphSelectors(graph->page, dc, 2);
        ReleaseDC(graph->page->window, dc);
    }
    // Only the anisotropic mapping needs the objects rescaled for the new aspect.
    if (graph->page->mapMode == MM_ANISOTROPIC)
    {
        HDC dc = GetMappedDC(graph);
        RescaleObjects(graph, dc);
        ReleaseDC(graph->window, dc);
    }
    InvalidateRect(graph->window, nullptr, TRUE);
}

void WINAPI WGGetGraphPos(GrDesc* graph, float* x, float* y, float* x2, float* y2)
{
    if (!CheckGraph(graph))
        return;
    // Any output pointer may be null and is then skipped; x2 and y2 are returned as position plus
    // size.
    if (x)
        *x = graph->normX;
    if (y)
        *y = graph->normY;
    if (x2)
        *x2 = graph->normX + graph->normWidth;
    if (y2)
        *y2 = graph->normY + graph->normHeight;
}

void WINAPI WGChangePlotPos(GrDesc* graph, float xFrom, float yFrom, float xTo, float yTo)
{
    if (!CheckGraph(graph))
        return;
    // The four values are fractions of the graph's logical size in the order left, top, right,
    // bottom; they are stored without a range check.
    graph->plotNorm[0] = xFrom;
    graph->plotNorm[1] = yFrom;
    graph->plotNorm[2] = xTo;
    graph->plotNorm[3] = yTo;
    SetPlotRect(graph);
    for (int n = 1; n <= graph->capacity; ++n)
        if (ObjDesc* o = ObjectAt(graph, n); o && o->type == PK_TYPE_AXIS)
            ForceLinesUpdate(graph, n - 1);
    InvalidateRect(graph->window, nullptr, TRUE);
}

void WINAPI WGGetPlotPos(GrDesc* graph, float* xFrom, float* yFrom, float* xTo, float* yTo)
{
    if (!CheckGraph(graph))
        return;
    float* out[4] = {xFrom, yFrom, xTo, yTo};
    for (int i = 0; i < 4; ++i)
        if (out[i])
            *out[i] = graph->plotNorm[i];
}

void WINAPI WGChangeGraphBackgnd(GrDesc* graph, COLORREF color)
{
    if (!CheckGraph(graph))
        return;
    graph->background = color;
    // Erasing invalidation, as the whole graph background changes.
    InvalidateRect(graph->window, nullptr, TRUE);
}

COLORREF WINAPI WGGetGraphBackgnd(GrDesc* graph)
{
    return CheckGraph(graph) ? graph->background : 0;
}

void WINAPI WGChangePlotBackgnd(GrDesc* graph, COLORREF color)
{
    if (!CheckGraph(graph))
        return;
    graph->plotBackground = color;
    InvalidateRect(graph->window, nullptr, TRUE);
}

COLORREF WINAPI WGGetPlotBackgnd(GrDesc* graph)
{
    return CheckGraph(graph) ? graph->plotBackground : 0;
}

void WINAPI WGSetGraphBorder(GrDesc* graph, BOOL on, int index, int width)
{
    // Nothing happens when the border is already in the requested state, so changing colour or
    // width while it stays on has no effect.
    if (!CheckGraph(graph) || (graph->borderOn != 0) == (on != 0))
        return;
    graph->borderOn = on ? 1 : 0;
    // Switching off just repaints the graph without the border.
    if (!on)
    {
        InvalidateRect(graph->window, nullptr, TRUE);
        return;
    }
    // Switching on sets the border line through the graph's mapped DC and draws it at once,
    // without repainting the rest.
    HDC dc = GetMappedDC(graph);
    SetLine(graph, dc, &graph->border, PS_INSIDEFRAME, index, WGGetRGBColor(index), width);
    DrawGraphBorder(graph, dc);
    ReleaseDC(graph->window, dc);
}

int WINAPI WGRaiseGraph(GrDesc* graph, int value)
{
    if (!CheckGraph(graph))
        return 0;
    // Stored in a byte: 300 is kept as 44 while 300 is returned.
    graph->raise = static_cast<BYTE>(value);
    return value;
}

void WINAPI WGRedrawGraph(GrDesc* graph, BOOL recompute)
{
    if (!CheckGraph(graph))
        return;
    // Recomputation reaches only curves and groups, through their registered recompute hook; for a
    // group this drops its positions so the next paint computes them again.
    if (recompute)
        for (int n = 1; n <= graph->capacity; ++n)
            if (ObjDesc* o = ObjectAt(graph, n); o && (o->type == PK_TYPE_CURVE || o->type == PK_TYPE_GROUP))
                if (const PlotObjectType* t = FindObjectType(o->type); t && t->recompute)
                    t->recompute(graph, o);
    InvalidateRect(graph->window, nullptr, TRUE);
}

// A null graph is ignored here and gives 0 in GetpGCO; the value is not checked with CheckGraph.
void WINAPI SetpGCO(GrDesc* graph, LPARAM value)
{
    if (graph)
        graph->context = value;
}

LPARAM WINAPI GetpGCO(GrDesc* graph)
{
    return graph ? graph->context : 0;
}
