// The object picker: which object of a graph lies under the mouse. Lines and symbols are tried
// first, then frames, then areas; each type tests its own shape.
#include "PlotkitInternal.h"

#include <algorithm>
#include <cmath>

using namespace plotkit;

namespace
{

// P lies where the object can have ink: its extent and the half of its pen drawn outside it, and a
// pixel for the rounding to whole pixels (an extent of zero width or height is widened by a pixel on
// both sides).
bool InExtent(GrDesc* graph, const ObjDesc* object, POINT p)
{
    RECT r = Ordered(object->extent);
    const int growX = std::max(0, object->line.widthX) / 2 + graph->unitsPerPixelX;
    const int growY = std::max(0, object->line.widthX) / 2 + graph->unitsPerPixelY;
    r.left -= growX;
    r.right += growX;
    r.top -= growY;
    r.bottom += growY;
    return IsInsideRect(&r, p.x, p.y, graph) != 0;
}

// Types whose shape test holds all their ink and decides alone: the extent of a curve or a group
// holds its points, not its markers or bars, and a line's or arrow's not its pen or heads.
bool ShapeDecides(const ObjDesc* object)
{
    switch (object->type)
    {
    case PK_TYPE_CURVE:
    case PK_TYPE_GROUP:
    case PK_TYPE_LINE:
    case PK_TYPE_ARROW:
    case PK_TYPE_POLYGON:
        return true;
    default:
        return false;
    }
}

// The pass an object takes part in: 1 lines and symbols, 2 frames, 3 areas, 0 never. Curves and
// groups go by their kind: lines and markers first, bars with the areas.
int PickPass(ObjDesc* object, const PlotObjectType* kind)
{
    switch (object->type)
    {
    case PK_TYPE_CURVE:
        return object->subKind > 5 ? 3 : 1;
    case PK_TYPE_GROUP:
        return GroupArrangement(object) > 4 ? 1 : 3;
    default:
        return kind->hitPass;
    }
}

void FlashExtent(GrDesc* graph, const ObjDesc* object)
{
    HDC dc = GetMappedDC(graph);
    for (int i = 0; i < 2; ++i)
    {
        const RECT r = Ordered(object->extent);
        DrawRectFrame(dc, &r);
        if (i == 0)
            Delay(400, FALSE);
    }
    ReleaseDC(graph->window, dc);
}

// What a click at P on object n picks: n itself, another object (a legend entry stands for its
// curve or series), or 0 for a miss.
int Pick(GrDesc* graph, int n, ObjDesc* o, const PlotObjectType* kind, POINT p)
{
    if (!ShapeDecides(o) && !InExtent(graph, o, p))
        return 0;
    if (o->type == PK_TYPE_LEGEND)
    {
        const int entry = LegendEntryAt(graph, o, p);
        return entry ? entry : n;
    }
    if (kind->hitTest && !kind->hitTest(graph, o, p))
        return 0;
    return n;
}

} // namespace

namespace plotkit
{

bool PointNearSegment(POINT a, POINT b, POINT p, int tolerance)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double length = std::hypot(dx, dy);
    if (length == 0)
        return std::abs(p.x - a.x) <= tolerance && std::abs(p.y - a.y) <= tolerance;
    // No farther than t across the segment, or from its nearer end beyond it: as far as a pen with
    // round ends lays its ink, not into the corners of a box around the segment.
    const double along = ((p.x - a.x) * dx + (p.y - a.y) * dy) / length;
    const double across = std::fabs((p.x - a.x) * dy - (p.y - a.y) * dx) / length;
    const double beyond = along < 0 ? -along : along > length ? along - length : 0.0;
    return std::hypot(beyond, across) <= tolerance;
}

bool PixelInRect(HDC dc, const RECT& rect, POINT p)
{
    POINT q[3] = {{rect.left, rect.top}, {rect.right, rect.bottom}, p};
    LPtoDP(dc, q, 3);
    return q[2].x >= std::min(q[0].x, q[1].x) && q[2].x <= std::max(q[0].x, q[1].x) &&
           q[2].y >= std::min(q[0].y, q[1].y) && q[2].y <= std::max(q[0].y, q[1].y);
}

} // namespace plotkit

int WINAPI ObjFind(HWND graphWindow)
{
    GrDesc* graph = WGGetGraphDesc(graphWindow);
    if (graph == nullptr)
    {
        ErrHdlr(65, 0, nullptr);
        return 0;
    }
    WGSelectGraph(graph);
    HDC dc = graph->buildDc;
    const bool own = dc == nullptr;
    if (own)
        dc = GetDC(graph->window);
    MapGraph(graph, dc);
    POINT p{Lib().dev.mouseX, Lib().dev.mouseY};
    DPtoLP(dc, &p, 1);
    if (own)
        ReleaseDC(graph->window, dc);

    int found = 0;
    int remembered = 0;
    // A passive rectangle is what other objects stand on (a panel's cells, a table's frame): it is
    // picked only where nothing standing on it is.
    int beneath = 0;
    for (int pass = 1; pass <= 3 && found == 0; ++pass)
    {
        for (int n = 1; n <= graph->capacity && found == 0; ++n)
        {
            ObjDesc* o = ObjectAt(graph, n);
            const PlotObjectType* kind = o ? FindObjectType(o->type) : nullptr;
            if (kind == nullptr || !o->visible || PickPass(o, kind) != pass)
                continue;
            const int picked = Pick(graph, n, o, kind, p);
            if (picked == 0)
                continue;
            if (ObjectAt(graph, picked)->activation)
                found = picked;
            else if (ObjectAt(graph, picked)->type == PK_TYPE_RECT)
                beneath = picked;
            else
                remembered = picked;
        }
    }
    if (remembered == 0)
        remembered = beneath;
    if (found == 0 && remembered != 0)
    {
        found = remembered;
        FlashExtent(graph, ObjectAt(graph, found));
    }
    graph->selectedObject = static_cast<SHORT>(found);
    return found;
}
