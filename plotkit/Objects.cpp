// Objects of a graph: lookup by number (32001 = the edit copy), the object interpreter, axis linking,
// editing on a copy, deletion, showing, redrawing, selection and activation flags.
#include "Legend.h"
#include "Pie.h"
#include "PlotkitInternal.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace plotkit
{
namespace
{

// Where each object of a graph on the screen last put its ink (graph logical units, by the object's
// block): a redraw covers that as well as where the object is now.
std::map<HGLOBAL, RECT>& DrawnInk()
{
    // Built on the first call and shared by every graph; each entry is keyed by the object's
    // memory block, so moving an object leaves its old rectangle on record until it is next drawn
    // or released.
    static std::map<HGLOBAL, RECT> ink;
    return ink;
}

// Any slot that is empty, out of range or holds a different type reads as null, so callers can
// walk the whole table and skip non-axes with a single test.
AxisDesc* AxisAt(const GrDesc* graph, int number)
{
    ObjDesc* o = ObjectAt(graph, number);
    return o && o->type == PK_TYPE_AXIS ? reinterpret_cast<AxisDesc*>(o) : nullptr;
}

// Exact float equality of all four bounds; ConnectAxes links axes only when every one of them
// matches.
bool SameRanges(const AxisDesc* a, const AxisDesc* b)
{
    return a->xMin == b->xMin && a->xMax == b->xMax && a->yMin == b->yMin && a->yMax == b->yMax;
}

// Takes the table slot by reference and clears it, so releasing the same slot twice does nothing
// the second time.
void ReleaseObject(GrDesc* graph, HGLOBAL& entry)
{
    if (entry == nullptr)
        return;
    // The type's release hook gets the record while its block still exists, so it can free
    // whatever buffers the record points to.
    auto* object = static_cast<ObjDesc*>(GlobalLock(entry));
    if (const PlotObjectType* kind = FindObjectType(object->type); kind && kind->release)
        kind->release(graph, object);
    // The graph's current object must not point into the block that is about to be freed.
    if (graph->currentObject == object)
        graph->currentObject = nullptr;
    // Removing the ink entry here means the map never holds a rectangle for a freed block.
    DrawnInk().erase(entry);
    GlobalFree(entry);
    entry = nullptr;
}

// Crossing update after axis `n` was edited into `edited`.
void UpdateCrossing(GrDesc* graph, int n, const AxisDesc* edited)
{
    // Every axis whose crossing link (head.yAxis) is n, and whose direction differs from the
    // edited one, takes the edited axis's scale, intercept and range along it. On a log scale
    // (scale 1) the log bounds are copied instead: with logMin 0 and logMax 3, the other axis gets
    // xMin 0 and xMax 3.
    for (int k = 1; k <= graph->capacity; ++k)
    {
        AxisDesc* other = AxisAt(graph, k);
        if (other == nullptr || other->head.yAxis != n || other->direction == edited->direction)
            continue;
        other->otherScale = edited->scale;
        if (edited->direction == 1)
        {
            other->yIntercept = edited->yIntercept;
            other->xMin = edited->scale == 1 ? edited->logMin : edited->xMin;
            other->xMax = edited->scale == 1 ? edited->logMax : edited->xMax;
        }
        else
        {
            other->xIntercept = edited->xIntercept;
            other->yMin = edited->scale == 1 ? edited->logMin : edited->yMin;
            other->yMax = edited->scale == 1 ? edited->logMax : edited->yMax;
        }
    }
    // The axis that n itself crosses is read from the table, but it is given both of the edited
    // record's intercepts.
    const AxisDesc* axis = AxisAt(graph, n);
    if (AxisDesc* crossing = axis ? AxisAt(graph, axis->head.yAxis) : nullptr)
    {
        crossing->xIntercept = edited->xIntercept;
        crossing->yIntercept = edited->yIntercept;
    }
}

} // namespace

// The edit-copy number is tested before the capacity bound, so it works whatever the size of the
// table. Zero, negative numbers and numbers above capacity give null.
ObjDesc* ObjectAt(const GrDesc* graph, int number)
{
    if (graph == nullptr || number <= 0)
        return nullptr;
    HGLOBAL h = nullptr;
    if (number == PK_EDIT_COPY)
        h = graph->editCopy;
    else if (number <= graph->capacity)
        h = graph->objects[number - 1];
    return h ? static_cast<ObjDesc*>(GlobalLock(h)) : nullptr;
}

// Same lookup as ObjectAt, but it also checks the graph and reports error 56 when the slot is
// empty.
ObjDesc* FindObject(GrDesc* graph, int number)
{
    if (!CheckGraph(graph))
        return nullptr;
    ObjDesc* object = ObjectAt(graph, number);
    if (object == nullptr)
        ErrHdlr(56, 0, nullptr);
    return object;
}

namespace
{
// Objects drawn anywhere in the plot area, whatever their extent: curves, groups, and the real-time
// library's scroll graphs of every kind (103; their rectangle is the middle of the plot), XY graphs
// (104) and dynamic bars (106).
bool CoversPlot(const ObjDesc* object)
{
    switch (object->type)
    {
    case PK_TYPE_CURVE:
    case PK_TYPE_GROUP:
    case 103:
    case 104:
    case 106:
        return true;
    default:
        return false;
    }
}

// The logical rectangle an object may put ink in: the plot for what draws anywhere in it, an axis
// its ticks and, with a grid, the plot; others their extent. Empty when the extent is empty (but for
// lines and data cursors, which may be thin).
bool InkArea(GrDesc* graph, const ObjDesc* object, RECT& r)
{
    if (CoversPlot(object))
    {
        // The whole plot, its first column too, and the pixel right and below it that plots clip to.
        r = graph->plot;
        // One logical pixel is added on the right and at the bottom because the plot rectangle's
        // far edges are exclusive for drawing.
        r.right += graph->unitsPerPixelX;
        r.bottom += graph->unitsPerPixelY;
        return true;
    }
    r = Ordered(object->extent);
    // A zero-size extent means the object has not laid itself out, so there is no area to repaint;
    // the caller then falls back to the old ink or to the whole window.
    if (r.left == r.right && r.top == r.bottom && object->type != PK_TYPE_LINE &&
        object->type != PK_TYPE_DATACURSOR)
        return false;
    // A type may report ink outside its extent (labels or ticks that stick out); the hook works on
    // a copy, which is joined with the extent.
    if (const PlotObjectType* kind = FindObjectType(object->type); kind && kind->inkArea)
    {
        RECT area = r;
        kind->inkArea(graph, const_cast<ObjDesc*>(object), &area);
        r = Joined(r, area);
    }
    if (object->type == PK_TYPE_AXIS)
    {
        const auto* axis = reinterpret_cast<const AxisDesc*>(object);
        if (axis->majorGrid || axis->minorGrid)
            r = Joined(r, graph->plot);
    }
    // Four pixels round, or more for a pen whose half reaches farther out of the extent (a frame
    // drawn on its outline).
    const int ux = std::max(1, graph->unitsPerPixelX), uy = std::max(1, graph->unitsPerPixelY);
    // A pixel is at least one logical unit, which keeps the divisions defined. Example: a pen
    // widthX of 100 with ux 10 is 10 pixels, (10+1)/2+1 = 6, so the margin is 6 pixels, that is 60
    // units on each side. A 40-unit pen gives 3 pixels, which rises to the minimum of 4.
    const int margin = std::max(4, (std::max(0, object->line.widthX) / ux + 1) / 2 + 1);
    r.left -= margin * ux;
    r.right += margin * ux;
    r.top -= margin * uy;
    r.bottom += margin * uy;
    return true;
}

// Runs an object's draw procedure on a one-pixel memory surface mapped like the graph: the object
// lays itself out again (its extent then holds what it is going to draw) and nothing shows.
void LayOutAgain(GrDesc* graph, ObjDesc* object)
{
    // A compatible DC needs the graph's window; without a window the object keeps its old layout.
    if (object->draw == nullptr || graph->window == nullptr)
        return;
    HDC screen = GetDC(graph->window);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP surface = CreateCompatibleBitmap(screen, 1, 1);
    // The screen DC is only a template for the memory DC and its bitmap, so it is given back at
    // once.
    ReleaseDC(graph->window, screen);
    if (dc == nullptr || surface == nullptr)
    {
        if (dc)
            DeleteDC(dc);
        if (surface)
            DeleteObject(surface);
        return;
    }
    HGDIOBJ old = SelectObject(dc, surface);
    // Mapping the memory DC like the graph makes the extents the object computes use the same
    // logical units as screen drawing.
    MapGraph(graph, dc);
    // Draw procedures read currentObject and may move cursor; both are saved and restored so a
    // caller in the middle of its own walk sees no change.
    ObjDesc* const drawn = graph->currentObject;
    const SHORT cursor = graph->cursor;
    graph->currentObject = object;
    object->draw(graph, dc);
    graph->currentObject = drawn;
    graph->cursor = cursor;
    // GDI objects are cleaned up and the bitmap is deselected before it is deleted, since a bitmap
    // still selected into a DC cannot be deleted.
    CleanGDI(dc);
    SelectObject(dc, old);
    DeleteObject(surface);
    DeleteDC(dc);
}

// plotkit's own shapes, legends, labels and charts lay themselves out as they draw (texts measure
// themselves when redrawn); curves and groups cover the plot, data cursors draw by inverting and
// are moved by their own calls.
bool LaysOutWhileDrawing(const ObjDesc* object)
{
    if (object->type >= 100)
    {
        const PlotObjectType* kind = FindObjectType(object->type);
        return kind && kind->laysOutWhileDrawing;
    }
    return !CoversPlot(object) && object->type != PK_TYPE_DATACURSOR && object->type != PK_TYPE_TEXT;
}
} // namespace

// Hidden objects are skipped. Texts measure themselves through LayOutTextObject; other types are
// drawn off-screen only when drawing is how they lay out.
void LayOutForScreen(GrDesc* graph)
{
    for (int n = 1; n <= graph->capacity; ++n)
    {
        ObjDesc* object = ObjectAt(graph, n);
        if (object == nullptr || !object->visible)
            continue;
        if (object->type == PK_TYPE_TEXT)
            LayOutTextObject(graph, object);
        else if (LaysOutWhileDrawing(object))
            LayOutAgain(graph, object);
    }
}

void InvalidateObject(GrDesc* graph, ObjDesc* object)
{
    RECT r{};
    // The rectangle where the object draws now is joined with the one recorded at its last draw,
    // so both the old and the new picture get repainted.
    const bool now = InkArea(graph, object, r);
    const auto was = DrawnInk().find(GlobalHandle(object));
    if (was != DrawnInk().end())
    {
        if (now)
            r = Joined(r, was->second);
        else
            r = was->second;
    }
    else if (!now)
    {
        // With neither a current area nor recorded ink there is nothing to bound the change, so
        // the whole window is repainted.
        InvalidateRect(graph->window, nullptr, FALSE);
        return;
    }
    // The rectangle is logical; the graph's mapped DC converts it to device pixels for
    // InvalidateRect.
    HDC dc = GetMappedDC(graph);
    POINT p[2] = {{r.left, r.top}, {r.right, r.bottom}};
    LPtoDP(dc, p, 2);
    ReleaseDC(graph->window, dc);
    // The mapping can turn corners round (a y axis that grows upward gives top below bottom), so
    // the device rectangle is ordered before use.
    const RECT device = Ordered(RECT{p[0].x, p[0].y, p[1].x, p[1].y});
    InvalidateRect(graph->window, &device, FALSE);
}

// Records ink only for screen drawing of a live graph; print copies and metafile recording draw
// elsewhere, so their rectangles would not match the window.
void RememberInk(GrDesc* graph, ObjDesc* object)
{
    if (graph->printCopy || RecordsMetafile(graph) || !IsLiveGraph(graph))
        return;
    RECT r{};
    // An object with no area loses its entry, so a later invalidation of it repaints the whole
    // window instead of a stale rectangle.
    if (InkArea(graph, object, r))
        DrawnInk()[GlobalHandle(object)] = r;
    else
        DrawnInk().erase(GlobalHandle(object));
}

namespace
{
// The real-time library's objects whose fonts follow the graph like plotkit's own texts: time
// labels, dynamic texts, messages, meters and controls.
bool IsRealTimeTextType(int type)
{
    return type == 105 || type == 107 || type == 108 || type == 110 || type == 111;
}
} // namespace

// Does nothing unless the library's remote recalc hook has been set.
void RemoteRecalc(GrDesc* graph, HDC dc, ObjDesc* object, float textFactor)
{
    if (Lib().remoteRecalc)
        Lib().remoteRecalc(graph, dc, object, textFactor);
}

void RescaleObjects(GrDesc* graph, HDC dc)
{
    PgDesc* page = graph->page;
    // Logical units per device pixel, rounded to nearest: logWidth 10000 over devWidth 640 is
    // 15.625, which becomes 16.
    if (graph->devWidth > 0)
        graph->unitsPerPixelX =
            static_cast<int>(static_cast<double>(graph->logWidth) / graph->devWidth + 0.5);
    if (graph->devHeight > 0)
        graph->unitsPerPixelY =
            static_cast<int>(static_cast<double>(graph->logHeight) / graph->devHeight + 0.5);
    // The page scale times the graph's present normalised size over its size when it was created.
    // A factor of 1 is used when the created size is zero.
    const float fx =
        graph->createdNormWidth ? page->scaleX * graph->normWidth / graph->createdNormWidth : 1.0f;
    const float fy =
        graph->createdNormHeight ? page->scaleY * graph->normHeight / graph->createdNormHeight : 1.0f;
    // Texts scale by the smaller factor so they fit both ways: fx 1.5 and fy 0.8 give 0.8.
    const float textFactor = fx < fy ? fx : fy;
    for (int n = 1; n <= graph->capacity; ++n)
    {
        ObjDesc* o = ObjectAt(graph, n);
        if (o == nullptr)
            continue;
        // Every pen keeps its logical width and gets a new pixel width: widthX 48 at 16 units per
        // pixel is 3 pixels.
        if (graph->unitsPerPixelX > 0)
            o->line.pixelWidth = static_cast<SHORT>(o->line.widthX / graph->unitsPerPixelX);
        // Dispatch order: a type's own rescale hook first, then font rescaling for the real-time
        // text types, then the remote hook for any other type above 50. Lower types without a hook
        // only get the pen update.
        if (const PlotObjectType* kind = FindObjectType(o->type); kind && kind->rescale)
            kind->rescale(graph, dc, o, textFactor);
        else if (IsRealTimeTextType(o->type))
            RescaleObjectFont(graph, dc, o, textFactor);
        else if (o->type > 50)
            RemoteRecalc(graph, dc, o, textFactor);
    }
}

// Each slot is cleared by ReleaseObject, so the table holds no dangling handles afterwards.
void FreeObjectTable(GrDesc* graph)
{
    for (int n = 1; n <= graph->capacity; ++n)
        ReleaseObject(graph, graph->objects[n - 1]);
    ReleaseObject(graph, graph->editCopy);
}

} // namespace plotkit

using namespace plotkit;

// The block handle is looked up from the locked pointer, and only when the caller asks for it.
ObjDesc* WINAPI GetObjDesc(GrDesc* graph, int number, HGLOBAL* handle)
{
    ObjDesc* object = ObjectAt(graph, number);
    if (object && handle)
        *handle = GlobalHandle(object);
    return object;
}

void WINAPI ObjectInterpreter(GrDesc* graph, HDC dc)
{
    if (!CheckGraph(graph))
        return;
    TopDesc* top = graph->page->top;
    // The abort flag is read before anything is drawn and again before each object, so a long
    // redraw can be stopped between objects.
    if (top && top->abortFlag)
        return;
    // A host's paint DC goes with EndPaint: what the objects leave selected in it would be lost.
    const HeldObjects held = HoldObjects(dc);
    // The backgrounds go first; SettleAxes then runs before any object, so everything drawn after
    // it sees the axes in their settled state.
    WGSetPlotArea(graph, dc, 0, 0, 0, 0, 0); // the backgrounds
    SettleAxes(graph);
    const SHORT cursor = graph->cursor;
    for (int n = 1; n <= graph->capacity; ++n)
    {
        if (top && top->abortFlag)
        {
            RestoreObjects(graph, held);
            return;
        }
        ObjDesc* object = ObjectAt(graph, n);
        if (object == nullptr)
            continue;
        if (object->visible)
        {
            // Draw procedures see the zero-based slot of the object being drawn; the caller's
            // cursor is put back at the end.
            graph->cursor = static_cast<SHORT>(n - 1);
            graph->currentObject = object;
            if (object->draw)
                object->draw(graph, dc);
            // The activation frame is drawn over the object, at its freshly laid-out extent.
            if (object->activation && object->active)
                DrawActivationFrame(dc, object->extent);
            // Ink is recorded after drawing, because drawing may have changed the extent.
            RememberInk(graph, object);
        }
        else if (const PlotObjectType* kind = FindObjectType(object->type); kind && kind->hidden)
        {
            // Hidden objects are not drawn, but their type may still need to react, for example to
            // drop what it showed before.
            kind->hidden(graph, object);
        }
    }
    DrawGraphBorder(graph, dc);
    RestoreObjects(graph, held);
    graph->cursor = cursor;
}

// Runs in two passes per axis: ring links in head.xAxis and crossing links in head.yAxis.
void WINAPI ConnectAxes(GrDesc* graph)
{
    if (!IsLiveGraph(graph))
        return;
    for (int a = 1; a <= graph->capacity; ++a)
    {
        AxisDesc* axis = AxisAt(graph, a);
        if (axis == nullptr)
            continue;
        // Ring: equal axes of one direction link in table order, the last back to the first.
        for (int b = a + 1; b <= graph->capacity; ++b)
        {
            AxisDesc* later = AxisAt(graph, b);
            if (later == nullptr || later->direction != axis->direction || !SameRanges(axis, later))
                continue;
            int first = a;
            for (int f = 1; f < a; ++f)
                if (AxisDesc* e = AxisAt(graph, f);
                    e && e->direction == axis->direction && SameRanges(e, axis))
                {
                    first = f;
                    break;
                }
            // Example: axes 2, 5 and 7 alike. At a=2: 2→5 and 5→2. At a=5: the first alike axis is
            // 2, so 5→7 and 7→2. The result is the ring 2→5→7→2. An axis with no later match keeps
            // whatever link it had.
            axis->head.xAxis = static_cast<SHORT>(b);
            later->head.xAxis = static_cast<SHORT>(first);
            break;
        }
        // Crossing: axes of the other direction without one take this axis when their ranges across
        // it match.
        for (int k = 1; k <= graph->capacity; ++k)
        {
            AxisDesc* other = AxisAt(graph, k);
            // Only axes still without a crossing are given one, so the first matching axis in
            // table order wins.
            if (other == nullptr || other->direction == axis->direction || other->head.yAxis != 0)
                continue;
            // An axis of direction 1 matches on the y range and any other direction on the x
            // range.
            const bool match = other->direction == 1
                                   ? (other->yMin == axis->yMin && other->yMax == axis->yMax)
                                   : (other->xMin == axis->xMin && other->xMax == axis->xMax);
            if (match)
                other->head.yAxis = static_cast<SHORT>(a);
        }
    }
}

// Both links are cleared first; the scan stops once both are found. It returns 0 when both are set
// and -1 otherwise, leaving any link found in place.
int WINAPI ConnectAxLine(GrDesc* graph, ObjDesc* curve)
{
    if (!IsLiveGraph(graph) || curve == nullptr)
        return -1;
    auto* ranged = reinterpret_cast<RangedObjDesc*>(curve);
    curve->xAxis = curve->yAxis = 0;
    for (int n = 1; n <= graph->capacity && !(curve->xAxis && curve->yAxis); ++n)
    {
        AxisDesc* axis = AxisAt(graph, n);
        if (axis == nullptr)
            continue;
        // A direction-1 axis with the curve's x range becomes the x axis. Once a y axis is found,
        // any axis with matching x bounds can become the x axis. A direction-0 axis with the
        // curve's y range becomes the y axis.
        if ((axis->direction == 1 || curve->yAxis) && !curve->xAxis && axis->xMin == ranged->xMin &&
            axis->xMax == ranged->xMax)
            curve->xAxis = static_cast<SHORT>(n);
        else if (axis->direction == 0 && !curve->yAxis && axis->yMin == ranged->yMin &&
                 axis->yMax == ranged->yMax)
            curve->yAxis = static_cast<SHORT>(n);
    }
    return curve->xAxis && curve->yAxis ? 0 : -1;
}

void WINAPI UpdateAxisStyle(GrDesc* graph, HGLOBAL axisHandle, const AxisDesc* edited)
{
    if (!IsLiveGraph(graph) || edited == nullptr)
        return;
    int start = 0;
    // The axis's slot is found by its block handle; a handle not in the table (the edit copy, for
    // instance) leaves everything untouched.
    for (int n = 1; n <= graph->capacity && !start; ++n)
        if (graph->objects[n - 1] == axisHandle)
            start = n;
    if (start == 0)
        return;
    UpdateCrossing(graph, start, edited);
    // The start axis is not written here; the caller has already put the edited record into it.
    // Only the rest of the ring is updated.
    int n = AxisAt(graph, start) ? AxisAt(graph, start)->head.xAxis : 0;
    // The walk ends on returning to the start, at a zero link, or after capacity steps, so a ring
    // that never closes still ends.
    for (int guard = 0; n != 0 && n != start && guard < graph->capacity; ++guard)
    {
        AxisDesc* member = AxisAt(graph, n);
        if (member == nullptr)
            break;
        member->xMin = edited->xMin;
        member->xMax = edited->xMax;
        member->yMin = edited->yMin;
        member->yMax = edited->yMax;
        member->logMin = edited->logMin;
        member->logMax = edited->logMax;
        member->scale = edited->scale;
        UpdateCrossing(graph, n, edited);
        n = member->head.xAxis;
    }
}

void WINAPI ForceLinesUpdate(GrDesc* graph, int axisIndex)
{
    if (!IsLiveGraph(graph))
        return;
    // axisIndex is zero-based; table slots start at 1.
    const int changed = axisIndex + 1;
    AxisDesc* start = AxisAt(graph, changed);
    TopDesc* top = graph->page->top;
    for (int n = 1; n <= graph->capacity; ++n)
    {
        ObjDesc* o = ObjectAt(graph, n);
        if (o == nullptr)
            continue;
        if ((o->type == PK_TYPE_CURVE || o->type == PK_TYPE_GROUP) && start)
        {
            // Follow the ring from the changed axis to the object's own axis.
            int a = changed;
            // The walk stops at the first ring member that is one of the object's axes. Only that
            // axis's range along its own dimension is copied before the type recomputes.
            for (int visited = 0; a != 0 && visited < graph->capacity; ++visited)
            {
                AxisDesc* axis = AxisAt(graph, a);
                if (axis == nullptr)
                    break;
                if (a == o->xAxis || a == o->yAxis)
                {
                    auto* ranged = reinterpret_cast<RangedObjDesc*>(o);
                    if (a == o->xAxis)
                    {
                        ranged->xMin = axis->xMin;
                        ranged->xMax = axis->xMax;
                    }
                    else
                    {
                        ranged->yMin = axis->yMin;
                        ranged->yMax = axis->yMax;
                    }
                    if (const PlotObjectType* kind = FindObjectType(o->type); kind && kind->recompute)
                        kind->recompute(graph, o);
                    break;
                }
                // Ends when the ring comes back round to the changed axis or reaches a zero link.
                a = axis->head.xAxis;
                if (a == changed)
                    break;
            }
        }
        else if (o->type == PK_TYPE_TEXT)
        {
            // Texts keep their font block after the head: their own type moves them.
            if (const PlotObjectType* kind = FindObjectType(o->type); kind && kind->recompute)
                kind->recompute(graph, o);
        }
        else if (((o->type == PK_TYPE_LINE || o->type == PK_TYPE_ARROW || (o->type >= 21 && o->type <= 25) ||
                   o->type == PK_TYPE_DATACURSOR) &&
                  (o->xAxis == changed || o->yAxis == changed)))
        {
            // Positioned objects tied to the changed axis only get a flag; their position is
            // recomputed later, not here.
            reinterpret_cast<PosObjDesc*>(o)->recompute = 1;
        }
        else if (o->type >= 100)
        {
            // Types from 100 up use their own hook; failing that, the listed types go to the
            // top-level hook with the zero-based axis index.
            if (const PlotObjectType* kind = FindObjectType(o->type); kind && kind->axisChanged)
                kind->axisChanged(graph, o, axisIndex);
            else if (top && top->axisChangeHook &&
                     (o->type == 100 || o->type == 101 || o->type == 103 || o->type == 104 || o->type == 106))
                top->axisChangeHook(graph, o, axisIndex);
        }
    }
}

UINT WINAPI WGGetObjSize(GrDesc* graph, int number)
{
    ObjDesc* object = ObjectAt(graph, number);
    if (object == nullptr)
    {
        ErrHdlr(56, 0, nullptr);
        return 0;
    }
    // A legend's entries beyond the first two and a pie's slices beyond the first three count as the
    // object's own, as if its record held them.
    UINT extra = 0;
    // Example: a legend of 5 entries adds 3 × sizeof(LegendItem). Counts at or below the built-in
    // number add nothing, since max clamps at 0.
    if (object->type == PK_TYPE_LEGEND)
        extra = std::max(0, reinterpret_cast<LegendDesc*>(object)->itemCount - 2) * sizeof(LegendItem);
    else if (object->type == PK_TYPE_PIECHART)
        extra = std::max(0, reinterpret_cast<PieDesc*>(object)->count - 3) * sizeof(SliceDesc);
    return static_cast<UINT>(GlobalSize(GlobalHandle(object))) + extra;
}

int WINAPI DefEditObject(GrDesc* graph)
{
    if (!CheckGraph(graph))
        return 2;
    // With nothing selected, the question cursor shows for 400 ms as the only feedback, and 2 is
    // returned.
    if (graph->selectedObject == 0 || ObjectAt(graph, graph->selectedObject) == nullptr)
    {
        HCURSOR question = LoadCursor(Module(), "questcur");
        HCURSOR old = SetCursor(question ? question : LoadCursor(nullptr, IDC_HELP));
        Delay(400, TRUE);
        SetCursor(old);
        return 2;
    }
    ObjDesc* object = ObjectAt(graph, graph->selectedObject);
    // Dialogs are owned by the page's parent window when there is one, and by the graph's window
    // otherwise.
    HWND owner = graph->page && graph->page->parent ? graph->page->parent : graph->window;
    int result = 2;
    if (object->type == PK_TYPE_TEXT)
        result = EditTextObject(graph, object, owner);
    else if (object->type == PK_TYPE_LEGEND)
        result = EditLegendObject(graph, object, owner);
    else if (object->type == PK_TYPE_PIECHART)
        result = EditPieObject(graph, object, owner);
    else
        result = EditObjectDialog(graph, graph->selectedObject, owner);
    // Results 1 and 3 repaint and erase the whole window; layoutChanged is set whatever the
    // result.
    if (result == 1 || result == 3)
        InvalidateRect(graph->window, nullptr, TRUE);
    graph->layoutChanged = 1;
    SetFocus(graph->window);
    return result;
}

void WINAPI HighlightObj(GrDesc* graph)
{
    if (!CheckGraph(graph))
        return;
    ObjDesc* object = ObjectAt(graph, graph->selectedObject);
    if (object == nullptr || object->draw == nullptr)
        return;
    const int t = object->type;
    // These types are not flashed: curves, groups, pie charts and the plot-covering real-time
    // graphs would redraw over the plot, and type 110 is left out too.
    if (t == PK_TYPE_CURVE || t == PK_TYPE_GROUP || t == PK_TYPE_PIECHART || t == 103 || t == 104 || t == 110)
        return;
    HDC dc = GetMappedDC(graph);
    // An object's paint procedure draws the graph's current object: the selected one here. An axis
    // under data is drawn by the data's paint; it flashes by itself here.
    ObjDesc* const drawn = graph->currentObject;
    graph->currentObject = object;
    auto* axis = t == PK_TYPE_AXIS ? reinterpret_cast<AxisDesc*>(object) : nullptr;
    // The axis's own drawNow value is put back after the flash, so its normal drawing rule is
    // unchanged.
    const INT held = axis ? axis->drawNow : 0;
    if (axis)
        axis->drawNow = 1;
    // Two flashes: each draws with flash set, waits 200 ms and draws again without it. There is a
    // 200 ms pause between rounds, about 600 ms in all.
    for (int round = 0; round < 2; ++round)
    {
        object->flash = 1;
        object->draw(graph, dc);
        Delay(200, FALSE);
        object->flash = 0;
        object->draw(graph, dc);
        if (round == 0)
            Delay(200, FALSE);
    }
    if (axis)
        axis->drawNow = held;
    graph->currentObject = drawn;
    ReleaseDC(graph->window, dc);
}

int WINAPI WGDuplicateObject(GrDesc* graph, int number)
{
    if (!CheckGraph(graph))
        return 0;
    ObjDesc* source = ObjectAt(graph, number);
    if (source == nullptr || number == PK_EDIT_COPY)
    {
        ErrHdlr(56, 0, nullptr);
        return 0;
    }
    // Only one edit copy exists at a time; any earlier copy is released before the new one is
    // made.
    ReleaseObject(graph, graph->editCopy);
    HGLOBAL copy = WGCopyMem(GlobalHandle(source));
    if (copy == nullptr)
        return 0;
    auto* record = static_cast<ObjDesc*>(GlobalLock(copy));
    // The raw block copy shares the source's buffers; the type's copy hook can give the copy its
    // own. If the hook fails, the new block is dropped and no edit copy remains.
    if (const PlotObjectType* kind = FindObjectType(source->type);
        kind && kind->copy && !kind->copy(graph, source, record))
    {
        GlobalFree(copy);
        return 0;
    }
    graph->editCopy = copy;
    return PK_EDIT_COPY;
}

void WINAPI WGObjUpdate(GrDesc* graph, int a, int b)
{
    if (!CheckGraph(graph))
        return;
    // Either argument may be the edit copy; the other one names the object that receives it.
    const int target = a == PK_EDIT_COPY ? b : a;
    ObjDesc* object = ObjectAt(graph, target);
    ObjDesc* copy = (a == PK_EDIT_COPY || b == PK_EDIT_COPY) ? ObjectAt(graph, PK_EDIT_COPY) : nullptr;
    if (object == nullptr || copy == nullptr || target == PK_EDIT_COPY)
    {
        ErrHdlr(56, 0, nullptr);
        return;
    }
    // The smaller of the two block sizes is copied, so the copy never reads or writes past either
    // block.
    const SIZE_T size = std::min(GlobalSize(GlobalHandle(object)), GlobalSize(graph->editCopy));
    // The copy's buffers replace the object's: release the object's own first.
    if (const PlotObjectType* kind = FindObjectType(object->type); kind && kind->release)
        kind->release(graph, object);
    std::memcpy(object, copy, size);
    // The edit copy's block is freed directly, not through ReleaseObject: the buffers it points to
    // now belong to the object and must not be released.
    GlobalFree(graph->editCopy);
    graph->editCopy = nullptr;
    if (object->type == PK_TYPE_AXIS)
    {
        UpdateAxisStyle(graph, GlobalHandle(object), reinterpret_cast<AxisDesc*>(object));
        // After the ring and crossings are updated, curves and positioned objects follow the
        // changed axis; target - 1 because ForceLinesUpdate takes a zero-based index.
        ForceLinesUpdate(graph, target - 1);
    }
}

void WINAPI WGDeleteObject(GrDesc* graph, int number)
{
    if (!IsLiveGraph(graph))
        return;
    if (number == PK_EDIT_COPY)
        ReleaseObject(graph, graph->editCopy);
    else if (number >= 1 && number <= graph->capacity)
    {
        // A selection that names the deleted slot is cleared. The slot stays empty and every other
        // object keeps its number.
        if (graph->selectedObject == number)
            graph->selectedObject = 0;
        ReleaseObject(graph, graph->objects[number - 1]);
    }
}

void WINAPI WGShowObject(GrDesc* graph, int number, BOOL visible)
{
    ObjDesc* object = FindObject(graph, number);
    if (object == nullptr)
        return;
    object->visible = visible ? 1 : 0;
    // Before the graph is finished, the first full paint shows the change, so nothing is
    // invalidated.
    if (graph->finished)
        InvalidateObject(graph, object);
}

void WINAPI WGRedrawObject(GrDesc* graph, int number, BOOL recompute)
{
    if (graph == nullptr || !CheckGraph(graph) || graph->building)
        return;
    ObjDesc* object = ObjectAt(graph, number);
    if (object == nullptr)
    {
        ErrHdlr(56, 0, nullptr);
        return;
    }
    // The type recomputes from its data before any redraw, so the layout that follows uses the new
    // values.
    if (recompute)
        if (const PlotObjectType* kind = FindObjectType(object->type); kind && kind->recompute)
            kind->recompute(graph, object);
    if (object->type == PK_TYPE_TEXT)
    {
        RedrawTextObject(graph, object);
        return;
    }
    // An axis is drawn at once onto the window's DC; it is still invalidated afterwards, which
    // also clears what it drew before.
    if (object->type == PK_TYPE_AXIS && object->draw)
    {
        HDC dc = GetMappedDC(graph);
        ObjDesc* const drawn = graph->currentObject;
        graph->currentObject = object;
        object->draw(graph, dc);
        graph->currentObject = drawn;
        CleanGDI(dc);
        ReleaseDC(graph->window, dc);
    }
    else if (object->visible && LaysOutWhileDrawing(object))
        LayOutAgain(graph, object);
    // What the object drew before and what it draws now are painted again: a changed picture
    // leaves nothing of the old one behind (a grid turned off, a moved shape, shorter labels).
    InvalidateObject(graph, object);
}

int WINAPI WGGetObjectType(GrDesc* graph, int number)
{
    ObjDesc* object = ObjectAt(graph, number);
    return object ? object->type : 0;
}

int WINAPI WGGetSelObject(GrDesc* graph, int* dataSet, int* member)
{
    if (!IsLiveGraph(graph))
        return 0;
    ObjDesc* object = ObjectAt(graph, graph->selectedObject);
    // When the selected slot is empty, its number is returned and the out-values are left as they
    // were.
    if (object == nullptr)
        return graph->selectedObject;
    // A curve or group gives its data set, a pie chart its selected slice; a group its series.
    if (const PlotDataOps* ops = FindPlotDataOps(object->type); ops && ops->link && dataSet)
        *dataSet = ops->link(object)->number;
    // For a pie chart, dataSet receives the selected slice instead of a data-set number.
    if (object->type == PK_TYPE_PIECHART && dataSet)
        *dataSet = SelectedMember(object);
    if (object->type == PK_TYPE_GROUP && member)
        *member = SelectedMember(object);
    return graph->selectedObject;
}

// Any number is stored as given; the lookups that read the selection treat an empty slot as
// nothing selected.
void WINAPI WGSelObject(GrDesc* graph, int number)
{
    if (IsLiveGraph(graph))
        graph->selectedObject = static_cast<SHORT>(number);
}

void WINAPI WGEnableObjActivation(GrDesc* graph, int number, BOOL on)
{
    if (ObjDesc* object = IsLiveGraph(graph) ? ObjectAt(graph, number) : nullptr)
    {
        object->activation = on ? 1 : 0;
        // Turning activation on or off also clears the moved flag, so any earlier move is no
        // longer reported.
        object->moved = 0;
    }
}

BOOL WINAPI WGIsObjActivationEnabled(GrDesc* graph, int number)
{
    ObjDesc* object = IsLiveGraph(graph) ? ObjectAt(graph, number) : nullptr;
    return object ? object->activation : 0;
}

int WINAPI WGGetActiveObject(GrDesc* graph)
{
    return IsLiveGraph(graph) ? graph->activeObject : 0;
}

BOOL WINAPI WGIsActiveObjPosChanged(GrDesc* graph, int number)
{
    ObjDesc* object = IsLiveGraph(graph) ? ObjectAt(graph, number) : nullptr;
    return object ? object->moved : 0;
}

void WINAPI WGResetActiveObjPosStatus(GrDesc* graph, int number)
{
    if (ObjDesc* object = IsLiveGraph(graph) ? ObjectAt(graph, number) : nullptr)
        object->moved = 0;
}

BOOL WINAPI SetLine(GrDesc* graph, HDC dc, LineDesc* line, int style, int colorIndex, COLORREF color,
                    int width)
{
    if (line == nullptr)
        return FALSE;
    // Styles 0 to 6 are accepted; anything else reports error 30 and leaves the line unchanged.
    if (style < 0 || style > 6)
    {
        ErrHdlr(30, 2, "WGSetLineStyle");
        return FALSE;
    }
    line->style = style;
    line->paletteIndex = static_cast<SHORT>(colorIndex);
    // A palette index of 0 or more wins over the explicit colour, which is used only when the
    // index is negative.
    line->color = colorIndex >= 0 ? WGGetRGBColor(colorIndex) : color;
    line->pixelWidth = static_cast<SHORT>(width);
    // Logical widths are kept only for nonzero solid or inside-frame pens and only when a DC can
    // convert them. Other pens get 0 logical width but keep the given pixel width.
    const bool wide = width != 0 && (style == PS_SOLID || style == PS_INSIDEFRAME);
    line->widthX = wide && dc ? LogicalX(dc, width) : 0;
    line->widthY = wide && dc ? LogicalY(dc, width) : 0;
    if (graph)
        line->window = graph->window;
    return TRUE;
}
