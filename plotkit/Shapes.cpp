// Graphic primitives: lines, arrows, rectangles, ellipses, arcs, pie sectors, polygons and bitmaps,
// each an object of a graph placed in normalised coordinates (fixed to the graph) or in the world
// coordinates of a pair of axes (moving with them).
#include "PictureFiles.h"
#include "PlotkitInternal.h"
#include "Shapes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace plotkit
{
namespace
{

// ---- Records (after the common head, the recompute flag first: the axis-change propagation sets
// it through PosObjDesc) ------------------------------------------------------------------------

struct LineObj
{
    // The positioned head: the world values x1..y2 and the recompute flag live here, and the drawn
    // ends below are derived from them whenever the flag is set.
    PosObjDesc pos;
    INT x1, y1, x2, y2; // the drawn end points (logical)
};

struct ArrowObj
{
    PosObjDesc pos;
    // Drawn end points in logical units, laid out like a line's so RecomputeEnds, HitSegment and
    // MoveLineEnds can reach all four through the address of x1.
    INT x1, y1, x2, y2;
    // Head size as the caller gave it, in points; the getters return these, and ArrowGeometry
    // converts them into headLength and headWidth for the DC at hand.
    SHORT headLengthPoints, headWidthPoints;
    INT headLength, headWidth; // logical units
    // Every writer in this file stores 0 or 1; a nonzero value fills the heads with the line
    // colour.
    INT fill;
    // Which ends carry a head; WGChangeArrowPos and WGGetArrowPos code the pair as 1 for the
    // start, 2 for the end and 3 for both.
    INT atStart, atEnd;
};

struct BoxObj // RECT and ELLIPSE (the ellipse has no frame style)
{
    PosObjDesc pos;
    // Used only when filled is nonzero; ShapeProperty reads and writes it as the area colour.
    COLORREF fill;
    BYTE filled;
    // Picks the outline in DrawRect: 0 plain, 1 and 2 raised, 3 and 4 low, 5 a border of the pen's
    // width; above 5 the rectangle is not drawn.
    BYTE frameStyle;
};

struct ArcObj
{
    ObjDesc head;
    INT recompute;
    POINT points[4]; // bounding-box corners, start radial point, end radial point
    // The caller's eight values as x,y pairs matching points: the two box corners, then the start
    // and end radial points; RecomputeArc maps them back onto the axes.
    float world[8];
};

struct PieObj
{
    // The arc comes first, so RecomputeArc and the shared head work on a pie exactly as on an arc.
    ArcObj arc;
    COLORREF fill;
    INT filled;
};

struct PolygonObj
{
    ObjDesc head;
    INT recompute;
    // Number of entries in each of points, xs and ys; the three arrays belong to the record and
    // are copied by CopyPolygon and freed by ReleasePolygon or Abandon.
    INT count;
    POINT* points;
    // The caller's values, world or fractions, kept so the points can be derived again after an
    // axis change.
    float* xs;
    float* ys;
    COLORREF fill;
    BYTE filled;
};

struct BitmapObj
{
    PosObjDesc pos;
    // Nonzero draws the bitmap into the whole rectangle; zero lets a screen draw resize the
    // rectangle to the bitmap's natural size.
    INT stretch;
    // The file name, with the .BMP extension added when it has no dot; the file is read again on
    // every draw.
    char path[MAX_PATH];
    INT zero;
};

// Returns the object being drawn or built, reinterpreted as the caller's record type, so each draw
// procedure must be registered for the record layout it reads.
template <typename T> T* Current(GrDesc* graph)
{
    return reinterpret_cast<T*>(graph->currentObject);
}

// While a metafile is recorded, the screen-only adjustments are left out: the arrow's pixel
// snapping and the bitmap's natural size.
bool Recording(const GrDesc* graph)
{
    return graph->metafileDc != nullptr;
}

// Rounds halves upward: 2.5 gives 3 and -2.5 gives -2, where a plain cast would move negative
// values toward zero.
LONG Round(double v)
{
    return static_cast<LONG>(std::floor(v + 0.5));
}

// Fractions of the graph to logical units: with logWidth 1000 and logHeight 800, (0.25, 0.5)
// becomes (250, 400).
POINT Norm(const GrDesc* graph, float x, float y)
{
    return POINT{Round(static_cast<double>(x) * graph->logWidth),
                 Round(static_cast<double>(y) * graph->logHeight)};
}

// The checking creators on a finished graph: nothing is made, but the number is counted, so a host
// that runs its building code again gets the same numbers. True when the caller is done.
bool SkipOnFinished(GrDesc* graph, int* result)
{
    // An invalid graph ends the call with the number 0.
    if (!CheckGraph(graph))
    {
        *result = 0;
        return true;
    }
    // While the graph is still being built, the caller goes on to create the object.
    if (graph->building)
        return false;
    *result = ++graph->cursor;
    return true;
}

bool AxesDefined(GrDesc* graph, int xAxis, int yAxis)
{
    // Axis numbers from 0 up to capacity, inclusive, pass; any other value is reported and the
    // creator abandons its record.
    if (xAxis > graph->capacity || yAxis > graph->capacity || xAxis < 0 || yAxis < 0)
    {
        ErrHdlr(54, 0, nullptr);
        return false;
    }
    return true;
}

// The logical point of a world value pair on the given axes, as WorldToLog computes it.
POINT World(GrDesc* graph, int xAxis, int yAxis, float x, float y)
{
    int lx = 0, ly = 0;
    WorldToLog(graph, xAxis, yAxis, x, y, &lx, &ly);
    return POINT{lx, ly};
}

// Lines grow by half their pen, arrows also by half their head.
void SetLineExtent(GrDesc* graph, ObjDesc* o, int x1, int y1, int x2, int y2, int headWidth)
{
    RECT r = Ordered(RECT{x1, y1, x2, y2});
    if (o->line.pixelWidth > 0 || headWidth > 0)
    {
        // The pen's pixel width in logical units plus the head width, halved: a 3-pixel pen at 4
        // units per pixel with an 8-unit head grows each side by (12 + 8) / 2 = 10. A negative
        // pixel width counts as 0.
        const int grow = (std::max<int>(0, o->line.pixelWidth) * graph->unitsPerPixelX + headWidth) / 2;
        r.left -= grow;
        r.right += grow;
        r.top -= grow;
        r.bottom += grow;
    }
    o->extent = r;
}

// Converts the arrow's head from points and re-derives its extent.
void ArrowGeometry(GrDesc* graph, HDC dc, ArrowObj* a)
{
    // The conversion depends on the DC, so DrawArrow repeats it with its own DC whenever the
    // recompute flag is set.
    a->headLength = PointsToLogSize(graph, dc, a->headLengthPoints);
    a->headWidth = PointsToLogSize(graph, dc, a->headWidthPoints);
    SetLineExtent(graph, &a->pos.head, a->x1, a->y1, a->x2, a->y2, a->headWidth);
}

// Whether an object was placed on axes (world values); a "Norm" object keeps its logical place.
bool OnAxes(const ObjDesc& h)
{
    return h.xAxis != 0 || h.yAxis != 0;
}

// Derives the drawn end points of a line or an arrow from its world values.
void RecomputeEnds(GrDesc* graph, PosObjDesc* p, INT* ends)
{
    const ObjDesc& h = p->head;
    // Norm objects keep the ends they were given; only objects on axes are derived again.
    if (!OnAxes(h))
        return;
    const POINT a = World(graph, h.xAxis, h.yAxis, p->x1, p->y1);
    const POINT b = World(graph, h.xAxis, h.yAxis, p->x2, p->y2);
    // ends points at x1, so these four writes fill x1, y1, x2 and y2 of the record.
    ends[0] = a.x;
    ends[1] = a.y;
    ends[2] = b.x;
    ends[3] = b.y;
}

// GDI objects a draw procedure makes and selects. Whatever the device (screen, printer or a
// metafile being recorded), the pen and brush that were selected before are put back and what the
// procedure made is deleted once it has drawn: nothing is left behind in the DC, and nothing the
// caller selected is deleted.
class ShapeGdi
{
public:
    explicit ShapeGdi(HDC dc) : m_dc(dc) {}
    // The caller's objects are selected back in first, so none of the made objects is still in the
    // DC when it is deleted.
    ~ShapeGdi()
    {
        if (m_oldPen)
            SelectObject(m_dc, m_oldPen);
        if (m_oldBrush)
            SelectObject(m_dc, m_oldBrush);
        for (HGDIOBJ made : m_made)
            if (made)
                DeleteObject(made);
    }
    ShapeGdi(const ShapeGdi&) = delete;
    ShapeGdi& operator=(const ShapeGdi&) = delete;

    // The object's pen (none: the null pen); false when it cannot be made.
    bool Pen(const LineDesc& line, bool none)
    {
        if (none)
        {
            // Stock objects are selected but not listed as made, so the destructor never deletes
            // them.
            Select(GetStockObject(NULL_PEN), false, m_oldPen);
            return true;
        }
        // The pen takes the line's style, its width in logical units from widthX, and its colour.
        LOGPEN lp{static_cast<UINT>(line.style), POINT{line.widthX, 0}, line.color};
        HPEN pen = CreatePenIndirect(&lp);
        if (pen == nullptr)
        {
            ErrHdlr(18, 0, nullptr);
            return false;
        }
        Select(pen, true, m_oldPen);
        return true;
    }
    // A solid brush of the colour, or the null brush.
    void Brush(bool filled, COLORREF color)
    {
        // A brush that cannot be made is reported, and the null brush takes its place, so the
        // outline is still drawn.
        HBRUSH brush = filled ? CreateSolidBrush(color) : nullptr;
        if (filled && brush == nullptr)
            ErrHdlr(17, 0, nullptr);
        if (brush)
            Select(brush, true, m_oldBrush);
        else
            Select(GetStockObject(NULL_BRUSH), false, m_oldBrush);
    }

private:
    // Only the first object replaced of each kind is kept: after several selections, one brush per
    // arrow head for example, the destructor restores what the caller had, not an intermediate
    // object.
    void Select(HGDIOBJ object, bool made, HGDIOBJ& first)
    {
        HGDIOBJ old = SelectObject(m_dc, object);
        if (first == nullptr)
            first = old;
        if (made)
            m_made.push_back(object);
    }

    HDC m_dc;
    HGDIOBJ m_oldPen = nullptr, m_oldBrush = nullptr;
    std::vector<HGDIOBJ> m_made;
};

// Flashing objects draw with the inverse of the pen colour, the others with the colour itself;
// transparent background mode is asked for only by the open shapes (lines, arrows, arcs), so gaps
// in styled pens stay unpainted.
void Modes(const ObjDesc* o, HDC dc, bool transparent)
{
    SetROP2(dc, o->flash ? R2_NOTCOPYPEN : R2_COPYPEN);
    if (transparent)
        SetBkMode(dc, TRANSPARENT);
}

// ---- Draw procedures ----------------------------------------------------------------------------

void DrawLine(GrDesc* graph, HDC dc)
{
    auto* l = Current<LineObj>(graph);
    // After an axis change the ends and the extent are redone here, with the drawing DC, and the
    // flag is cleared so later draws reuse them.
    if (l->pos.recompute)
    {
        RecomputeEnds(graph, &l->pos, &l->x1);
        SetLineExtent(graph, &l->pos.head, l->x1, l->y1, l->x2, l->y2, 0);
        l->pos.recompute = 0;
    }
    Modes(&l->pos.head, dc, true);
    ShapeGdi gdi(dc);
    // Without a pen nothing is drawn; the ShapeGdi destructor still restores the DC.
    if (!gdi.Pen(l->pos.head.line, false))
        return;
    MoveToEx(dc, l->x1, l->y1, nullptr);
    LineTo(dc, l->x2, l->y2);
}

// The tip sits at (px, py), (ux, uy) points from the tip into the shaft and (nx, ny) is
// perpendicular to it. With tip (0,0), u = (1,0), length 10 and width 6, the base corners are
// (10,-3) and (10,3).
void DrawHead(ShapeGdi& gdi, HDC dc, const ArrowObj* a, double px, double py, double ux, double uy)
{
    const double nx = -uy, ny = ux;
    const double bx = px + a->headLength * ux, by = py + a->headLength * uy;
    POINT tri[3] = {{Round(px), Round(py)},
                    {Round(bx - a->headWidth / 2.0 * nx), Round(by - a->headWidth / 2.0 * ny)},
                    {Round(bx + a->headWidth / 2.0 * nx), Round(by + a->headWidth / 2.0 * ny)}};
    // Heads are filled with the line colour, not with a separate fill; unfilled, the null brush
    // leaves an outline.
    gdi.Brush(a->fill != 0, a->pos.head.line.color);
    Polygon(dc, tri, 3);
}

void DrawArrow(GrDesc* graph, HDC dc)
{
    auto* a = Current<ArrowObj>(graph);
    if (a->pos.recompute)
    {
        RecomputeEnds(graph, &a->pos, &a->x1);
        ArrowGeometry(graph, dc, a);
        a->pos.recompute = 0;
    }
    Modes(&a->pos.head, dc, true);
    ShapeGdi gdi(dc);
    if (!gdi.Pen(a->pos.head.line, false))
        return;
    double sx = a->x1, sy = a->y1, ex = a->x2, ey = a->y2;
    // A zero-length arrow has no direction: no heads are drawn, only the degenerate line.
    const double dx = ex - sx, dy = ey - sy, length = std::hypot(dx, dy);
    if (length > 0)
    {
        const double ux = dx / length, uy = dy / length;
        if (a->atStart)
        {
            DrawHead(gdi, dc, a, a->x1, a->y1, ux, uy);
            // The shaft stops at the head's base, so the pen does not draw over the tip.
            sx += a->headLength * ux;
            sy += a->headLength * uy;
        }
        if (a->atEnd)
        {
            DrawHead(gdi, dc, a, a->x2, a->y2, -ux, -uy);
            ex -= a->headLength * ux;
            ey -= a->headLength * uy;
        }
    }
    int x1 = Round(sx), y1 = Round(sy), x2 = Round(ex), y2 = Round(ey);
    // The shaft's ends go through WGExactPixel except while a metafile is recorded, where the
    // exact logical values are kept.
    if (!Recording(graph))
    {
        WGExactPixel(dc, &x1, &y1);
        WGExactPixel(dc, &x2, &y2);
    }
    MoveToEx(dc, x1, y1, nullptr);
    LineTo(dc, x2, y2);
}

// The flag is cleared for Norm objects too, whose extent is final; objects on axes get their
// extent again from the stored world corners.
void RecomputeBox(GrDesc* graph, PosObjDesc* p)
{
    if (!p->recompute)
        return;
    p->recompute = 0;
    if (!OnAxes(p->head))
        return;
    const POINT a = World(graph, p->head.xAxis, p->head.yAxis, p->x1, p->y1);
    const POINT b = World(graph, p->head.xAxis, p->head.yAxis, p->x2, p->y2);
    p->head.extent = Ordered(RECT{a.x, a.y, b.x, b.y});
}

void DrawRect(GrDesc* graph, HDC dc)
{
    auto* r = Current<BoxObj>(graph);
    RecomputeBox(graph, &r->pos);
    const ObjDesc& h = r->pos.head;
    // Styles above 5 draw nothing, not even the fill.
    if (r->frameStyle > 5)
        return;
    Modes(&h, dc, false);
    ShapeGdi gdi(dc);
    gdi.Brush(r->filled != 0, r->fill);
    // The null pen is chosen when the palette index is negative or for styles 4 and 5.
    if (!gdi.Pen(h.line, h.line.paletteIndex < 0 || r->frameStyle > 3))
        return;
    const RECT& e = h.extent;
    // Styles 1 and 2 go to RaisedRect and 3 and 4 to LowRect, each passed the style to tell its
    // two cases apart; 5 draws a border from the pen's pixel width and palette index.
    switch (r->frameStyle)
    {
    case 0:
        Rectangle(dc, e.left, e.top, e.right, e.bottom);
        break;
    case 1:
    case 2:
        RaisedRect(graph, dc, &e, r->fill, r->frameStyle);
        break;
    case 3:
    case 4:
        LowRect(graph, dc, &e, r->fill, r->frameStyle);
        break;
    case 5:
        Rect3DBorder(graph, dc, &e, h.line.pixelWidth, h.line.paletteIndex);
        break;
    }
}

// Drawn like a plain rectangle: there is no frame-style choice, only the fill and a pen unless the
// palette index is negative.
void DrawEllipse(GrDesc* graph, HDC dc)
{
    auto* r = Current<BoxObj>(graph);
    RecomputeBox(graph, &r->pos);
    const ObjDesc& h = r->pos.head;
    Modes(&h, dc, false);
    ShapeGdi gdi(dc);
    gdi.Brush(r->filled != 0, r->fill);
    if (!gdi.Pen(h.line, h.line.paletteIndex < 0))
        return;
    Ellipse(dc, h.extent.left, h.extent.top, h.extent.right, h.extent.bottom);
}

// Only points[0] and points[1] make the extent; the radial points only set where the curve starts
// and stops.
void RecomputeArc(GrDesc* graph, ArcObj* a)
{
    if (!a->recompute)
        return;
    a->recompute = 0;
    if (!OnAxes(a->head))
        return;
    for (int i = 0; i < 4; ++i)
        a->points[i] = World(graph, a->head.xAxis, a->head.yAxis, a->world[2 * i], a->world[2 * i + 1]);
    a->head.extent = Ordered(RECT{a->points[0].x, a->points[0].y, a->points[1].x, a->points[1].y});
}

void DrawArc(GrDesc* graph, HDC dc)
{
    auto* a = Current<ArcObj>(graph);
    RecomputeArc(graph, a);
    Modes(&a->head, dc, true);
    ShapeGdi gdi(dc);
    if (!gdi.Pen(a->head.line, false))
        return;
    const POINT* p = a->points;
    // GDI draws from the start radial point to the end radial point in the DC's arc direction,
    // within the box of the first two points.
    Arc(dc, p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y, p[3].x, p[3].y);
}

void DrawPie(GrDesc* graph, HDC dc)
{
    auto* pie = Current<PieObj>(graph);
    ArcObj* a = &pie->arc;
    RecomputeArc(graph, a);
    // Unlike the arc, the pie is closed and can be filled, so the background mode is left as it
    // is.
    Modes(&a->head, dc, false);
    ShapeGdi gdi(dc);
    gdi.Brush(pie->filled != 0, pie->fill);
    if (!gdi.Pen(a->head.line, a->head.line.paletteIndex < 0))
        return;
    const POINT* p = a->points;
    Pie(dc, p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y, p[3].x, p[3].y);
}

// Needs at least one vertex and starts from the first, so a single vertex gives a box of zero
// size.
void PolygonExtent(PolygonObj* p)
{
    RECT r{p->points[0].x, p->points[0].y, p->points[0].x, p->points[0].y};
    for (int i = 1; i < p->count; ++i)
    {
        r.left = std::min(r.left, p->points[i].x);
        r.right = std::max(r.right, p->points[i].x);
        r.top = std::min(r.top, p->points[i].y);
        r.bottom = std::max(r.bottom, p->points[i].y);
    }
    p->head.extent = r;
}

void DrawPolygon(GrDesc* graph, HDC dc)
{
    auto* p = Current<PolygonObj>(graph);
    if (p->points == nullptr || p->count <= 0)
        return;
    // Norm polygons are never recomputed; the flag is cleared below the block in both cases.
    if (p->recompute && (p->head.xAxis || p->head.yAxis))
    {
        for (int i = 0; i < p->count; ++i)
            p->points[i] = World(graph, p->head.xAxis, p->head.yAxis, p->xs[i], p->ys[i]);
        PolygonExtent(p);
    }
    p->recompute = 0;
    Modes(&p->head, dc, false);
    ShapeGdi gdi(dc);
    gdi.Brush(p->filled != 0, p->fill);
    if (!gdi.Pen(p->head.line, p->head.line.paletteIndex < 0))
        return;
    // GDI closes the outline itself, joining the last vertex to the first.
    Polygon(dc, p->points, p->count);
}

void DrawBitmap(GrDesc* graph, HDC dc)
{
    auto* b = Current<BitmapObj>(graph);
    RecomputeBox(graph, &b->pos);
    // With no file name nothing is drawn.
    if (b->path[0] == '\0')
        return;
    // The file is read and parsed on every draw; ReadBitmapFile reports a missing or bad file and
    // the object is skipped.
    BitmapImage image;
    if (!ReadBitmapFile(b->path, image))
        return;
    RECT& r = b->pos.head.extent;
    // Only on screen and without stretch; printing and recording keep the rectangle as it was
    // placed.
    if (!graph->printCopy && !Recording(graph) && !b->stretch)
    {
        // Natural size: the bitmap's pixels in logical units, in the rectangle's direction.
        POINT p[2] = {{0, 0}, {image.width, std::abs(image.height)}};
        // DPtoLP turns the pixel span into logical units: at 2 units per pixel, a 100 by 50 bitmap
        // spans 200 by 100. The extent is rewritten in place, so from then on it keeps the natural
        // size.
        DPtoLP(dc, p, 2);
        const LONG w = std::abs(p[1].x - p[0].x), h = std::abs(p[1].y - p[0].y);
        // The direction is kept: when right lies left of left, the width is laid off to the left.
        r.right = r.left + (r.right < r.left ? -w : w);
        r.bottom = r.top + (r.bottom < r.top ? -h : h);
    }
    SetROP2(dc, R2_COPYPEN);
    // The source height is taken as an absolute value, since a negative DIB height marks a
    // top-down bitmap.
    StretchDIBits(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, 0, 0, image.width,
                  std::abs(image.height), image.bits.data(), image.Info(), DIB_RGB_COLORS, SRCCOPY);
}

// ---- Ownership of the polygon's arrays -----------------------------------------------------------

BOOL CopyPolygon(GrDesc*, const ObjDesc* source, ObjDesc* copy)
{
    // The copy's pointers are cleared before anything can fail, so it never shares the source's
    // arrays on any exit.
    auto* s = reinterpret_cast<const PolygonObj*>(source);
    auto* c = reinterpret_cast<PolygonObj*>(copy);
    c->points = nullptr;
    c->xs = c->ys = nullptr;
    // A polygon with no vertices is copied as one without arrays.
    if (s->count <= 0)
        return TRUE;
    const size_t n = static_cast<size_t>(s->count);
    c->points = static_cast<POINT*>(std::calloc(n, sizeof(POINT)));
    c->xs = static_cast<float*>(std::malloc(n * sizeof(float)));
    c->ys = static_cast<float*>(std::malloc(n * sizeof(float)));
    // Freeing a null pointer does nothing, so all three can be freed after a partial allocation,
    // leaving the copy empty.
    if (!c->points || !c->xs || !c->ys)
    {
        std::free(c->points);
        std::free(c->xs);
        std::free(c->ys);
        c->points = nullptr;
        c->xs = c->ys = nullptr;
        ErrHdlr(53, 0, nullptr);
        return FALSE;
    }
    std::memcpy(c->points, s->points, n * sizeof(POINT));
    std::memcpy(c->xs, s->xs, n * sizeof(float));
    std::memcpy(c->ys, s->ys, n * sizeof(float));
    return TRUE;
}

void ReleasePolygon(GrDesc*, ObjDesc* object)
{
    auto* p = reinterpret_cast<PolygonObj*>(object);
    std::free(p->points);
    std::free(p->xs);
    std::free(p->ys);
    p->points = nullptr;
    p->xs = p->ys = nullptr;
    p->count = 0;
}

// Only marks the object; the draw procedure does the work the next time it runs, with the DC it
// draws on.
void RecomputeFlag(GrDesc*, ObjDesc* object)
{
    reinterpret_cast<PosObjDesc*>(object)->recompute = 1;
}

// Within t of the head drawn with its tip at (px, py), its base along (ux, uy).
bool InHead(const ArrowObj* a, double px, double py, double ux, double uy, POINT p, int t)
{
    // along is the distance from the tip toward the base, across the distance from the shaft's
    // axis; the allowed half-width grows from 0 at the tip to headWidth / 2 at the base. With
    // length 10 and width 6, a point 5 along may lie up to 1.5 + t across.
    const double along = (p.x - px) * ux + (p.y - py) * uy;
    const double across = std::fabs((p.y - py) * ux - (p.x - px) * uy);
    // Taking at least 1 as the length keeps a zero-length head from dividing by zero.
    const double half = std::max(0.0, along) / std::max(1, a->headLength) * a->headWidth / 2.0;
    return along >= -t && along <= a->headLength + t && across <= half + t;
}

// Picking. Lines and arrows: on their drawn segment, within half the pen and a pixel; arrows also
// on their heads.
BOOL HitSegment(GrDesc* graph, ObjDesc* object, POINT p)
{
    const INT* ends = object->type == PK_TYPE_ARROW ? &reinterpret_cast<ArrowObj*>(object)->x1
                                                    : &reinterpret_cast<LineObj*>(object)->x1;
    // Half the pen and a pixel and a half, in the larger of the graph's units (the pen reaches as
    // many pixels up as across): the ends are drawn snapped to whole pixels, and the clicked pixel's
    // centre lies half a pixel beyond the corner that is tested.
    const int across = std::max(1, graph->unitsPerPixelX), u = std::max(across, graph->unitsPerPixelY);
    // With 2 units per pixel across and 3 up, u is 3; a widthX of 4 adds 4 * 3 / 2 / 2 = 3, so t =
    // 3 + 1 + 3 = 7.
    const int t = u + u / 2 + object->line.widthX * u / across / 2;
    if (PointNearSegment(POINT{ends[0], ends[1]}, POINT{ends[2], ends[3]}, p, t))
        return TRUE;
    if (object->type != PK_TYPE_ARROW)
        return FALSE;
    const auto* a = reinterpret_cast<const ArrowObj*>(object);
    const double dx = a->x2 - a->x1, dy = a->y2 - a->y1, length = std::hypot(dx, dy);
    // A zero-length arrow can only be hit by the point test above.
    if (length == 0)
        return FALSE;
    const double ux = dx / length, uy = dy / length;
    return (a->atStart && InHead(a, a->x1, a->y1, ux, uy, p, t)) ||
           (a->atEnd && InHead(a, a->x2, a->y2, -ux, -uy, p, t));
}

// Polygons: inside their outline, by the winding rule they are filled with, or on the outline's pen.
BOOL HitPolygon(GrDesc* graph, ObjDesc* object, POINT p)
{
    auto* poly = reinterpret_cast<PolygonObj*>(object);
    // The outline is hit within a pixel plus half the pen width, measured in horizontal units.
    const int t = std::max(1, graph->unitsPerPixelX) + object->line.widthX / 2;
    for (int i = 0; poly->points && i < poly->count; ++i)
        if (PointNearSegment(poly->points[i], poly->points[(i + 1) % poly->count], p, t))
            return TRUE;
    // Half-open crossings, a.y <= p.y < b.y, count a vertex at the point's height once; side is
    // the cross product in 64 bits, so large logical coordinates cannot overflow it.
    int winding = 0;
    for (int i = 0; poly->points && i < poly->count; ++i)
    {
        const POINT a = poly->points[i], b = poly->points[(i + 1) % poly->count];
        const long long side =
            static_cast<long long>(b.x - a.x) * (p.y - a.y) - static_cast<long long>(p.x - a.x) * (b.y - a.y);
        // Edges running to larger y with the point on their positive side add one, edges running
        // back with it on the negative side take one away; nonzero means inside.
        if (a.y <= p.y && b.y > p.y && side > 0)
            ++winding;
        else if (a.y > p.y && b.y <= p.y && side < 0)
            --winding;
    }
    return winding != 0;
}

// Every type gets RecomputeFlag; lines and arrows get segment picking, and only polygons get copy,
// release and polygon picking. Everything not set stays null from the value-initialised record.
void Register(SHORT type, UINT size, ObjDrawProc draw, INT hitPass)
{
    PlotObjectType t{};
    t.type = type;
    t.size = size;
    t.draw = draw;
    t.hitPass = hitPass;
    t.recompute = RecomputeFlag;
    if (type == PK_TYPE_LINE || type == PK_TYPE_ARROW)
        t.hitTest = HitSegment;
    if (type == PK_TYPE_POLYGON)
    {
        t.copy = CopyPolygon;
        t.release = ReleasePolygon;
        t.hitTest = HitPolygon;
    }
    RegisterOwnObjectType(t);
}

// The area colour of the filled shapes is their fill colour.
int ShapeProperty(GrDesc*, ObjDesc* object, int property, int, bool change, PropertyValue& value)
{
    // The pie shape's plot type is its sub-kind: 10 or 11.
    if (property == kPropPlotType && object->type == PK_TYPE_PIE)
    {
        // Reading returns the sub-kind; a change is taken only for 10 or 11, and any other value
        // is refused with -1.
        if (!change)
            value.value = object->subKind;
        else if (value.value == 10 || value.value == 11)
            object->subKind = static_cast<SHORT>(value.value);
        else
            return -1;
        return 1;
    }
    // 0 means the property is not handled here, 1 that it was read or changed.
    if (property != kPropAreaColor)
        return 0;
    COLORREF* fill = nullptr;
    switch (object->type)
    {
    case PK_TYPE_RECT:
    case PK_TYPE_ELLIPSE:
        fill = &reinterpret_cast<BoxObj*>(object)->fill;
        break;
    case PK_TYPE_POLYGON:
        fill = &reinterpret_cast<PolygonObj*>(object)->fill;
        break;
    case PK_TYPE_PIE:
        fill = &reinterpret_cast<PieObj*>(object)->fill;
        break;
    // Other types have no fill colour, so the property is left to other handling.
    default:
        return 0;
    }
    if (change)
        *fill = value.color;
    else
        value.color = *fill;
    return 1;
}

// Runs during static initialisation, so the property operations and the eight types are registered
// before any graph uses them.
const bool registered = []
{
    for (int type : {PK_TYPE_RECT, PK_TYPE_ELLIPSE, PK_TYPE_POLYGON, PK_TYPE_PIE})
        RegisterPropertyOps(type, PlotPropertyOps{ShapeProperty, nullptr});
    Register(PK_TYPE_LINE, sizeof(LineObj), DrawLine, 1);
    Register(PK_TYPE_ARROW, sizeof(ArrowObj), DrawArrow, 1);
    Register(PK_TYPE_RECT, sizeof(BoxObj), DrawRect, 3);
    Register(PK_TYPE_ELLIPSE, sizeof(BoxObj), DrawEllipse, 3);
    Register(PK_TYPE_ARC, sizeof(ArcObj), DrawArc, 2); // types 10-19 are picked as frames
    Register(PK_TYPE_PIE, sizeof(PieObj), DrawPie, 3);
    Register(PK_TYPE_POLYGON, sizeof(PolygonObj), DrawPolygon, 3);
    Register(PK_TYPE_BITMAP, sizeof(BitmapObj), DrawBitmap, 3);
    return true;
}();

// ---- Creation ------------------------------------------------------------------------------------

template <typename T> T* Make(GrDesc* graph, int type, int subKind)
{
    // Null when NewObjDesc gives no record; the creators then return 0.
    return reinterpret_cast<T*>(NewObjDesc(graph, type, subKind));
}

// A creator that fails after NewObjDesc leaves no record behind: the table entry would be drawn.
int Abandon(GrDesc* graph)
{
    // The record being built sits in the cursor's slot; a polygon's arrays are freed before the
    // block itself. Returns 0 so a creator can return its result directly.
    HGLOBAL& entry = graph->objects[graph->cursor];
    if (entry)
    {
        auto* o = static_cast<ObjDesc*>(GlobalLock(entry));
        if (o->type == PK_TYPE_POLYGON)
            ReleasePolygon(graph, o);
        GlobalFree(entry);
        entry = nullptr;
    }
    graph->currentObject = nullptr;
    return 0;
}

int Commit(GrDesc* graph)
{
    return CommitObjDesc(graph);
}

// A line or an arrow: the record with its two end points, in world values on the axes or in
// fractions of the graph; null (and no record) when the axes do not take the values.
template <typename T>
T* MakeSegment(GrDesc* graph, int type, int xAxis, int yAxis, float x1, float y1, float x2, float y2, bool world)
{
    // Null leaves no record behind: Abandon has already removed it.
    auto* o = Make<T>(graph, type, 3);
    if (o == nullptr)
        return nullptr;
    POINT a{}, b{};
    if (world)
    {
        // SetObjCoords also stores the world values and the axes in the head, which RecomputeEnds
        // needs later.
        if (!SetObjCoords(graph, &o->pos.head, xAxis, yAxis, x1, y1, x2, y2))
        {
            Abandon(graph);
            return nullptr;
        }
        a = World(graph, xAxis, yAxis, x1, y1);
        b = World(graph, xAxis, yAxis, x2, y2);
    }
    else
    {
        a = Norm(graph, x1, y1);
        b = Norm(graph, x2, y2);
    }
    o->x1 = a.x;
    o->y1 = a.y;
    o->x2 = b.x;
    o->y2 = b.y;
    return o;
}

int MakeLine(GrDesc* graph, int xAxis, int yAxis, float x1, float y1, float x2, float y2, bool world)
{
    auto* l = MakeSegment<LineObj>(graph, PK_TYPE_LINE, xAxis, yAxis, x1, y1, x2, y2, world);
    if (l == nullptr)
        return 0;
    // A line's extent grows by its pen only, with no head.
    SetLineExtent(graph, &l->pos.head, l->x1, l->y1, l->x2, l->y2, 0);
    return Commit(graph);
}

int MakeArrow(GrDesc* graph, HDC dc, int xAxis, int yAxis, float x1, float y1, float x2, float y2,
              int headWidth, int headLength, int atStart, int atEnd, int fill, bool world)
{
    auto* a = MakeSegment<ArrowObj>(graph, PK_TYPE_ARROW, xAxis, yAxis, x1, y1, x2, y2, world);
    if (a == nullptr)
        return 0;
    // Stored in points; ArrowGeometry then converts them with this DC and sets an extent that also
    // takes in the head width.
    a->headWidthPoints = static_cast<SHORT>(headWidth);
    a->headLengthPoints = static_cast<SHORT>(headLength);
    a->atStart = atStart != 0;
    a->atEnd = atEnd != 0;
    a->fill = fill != 0;
    ArrowGeometry(graph, dc, a);
    return Commit(graph);
}

template <typename T>
T* MakeBox(GrDesc* graph, HDC dc, int type, int subKind, int xAxis, int yAxis, float x1, float y1, float x2,
           float y2, int frameIndex, int frameWidth, bool world)
{
    auto* o = Make<T>(graph, type, subKind);
    if (o == nullptr)
        return nullptr;
    ObjDesc* h = reinterpret_cast<ObjDesc*>(o);
    // A black outline of the given frame index and width is set before the coordinates, so a
    // failure afterwards is still cleaned up by Abandon.
    SetLine(graph, dc, &h->line, 0, frameIndex, RGB(0, 0, 0), frameWidth);
    if (world)
    {
        if (SetObjCoords(graph, h, xAxis, yAxis, x1, y1, x2, y2))
            return o;
        Abandon(graph);
        return nullptr;
    }
    // Norm placement: the extent comes straight from the fractions.
    const POINT a = Norm(graph, x1, y1), b = Norm(graph, x2, y2);
    h->extent = Ordered(RECT{a.x, a.y, b.x, b.y});
    return o;
}

int MakeRect(GrDesc* graph, HDC dc, int xAxis, int yAxis, float x1, float y1, float x2, float y2,
             int frameIndex, int frameWidth, int filled, COLORREF fill, bool world)
{
    auto* r = MakeBox<BoxObj>(graph, dc, PK_TYPE_RECT, 6, xAxis, yAxis, x1, y1, x2, y2, frameIndex,
                              frameWidth, world);
    if (r == nullptr)
        return 0;
    r->filled = filled != 0;
    r->fill = fill;
    return Commit(graph);
}

int MakeEllipse(GrDesc* graph, HDC dc, int xAxis, int yAxis, float x1, float y1, float x2, float y2,
                int frameIndex, int frameWidth, int filled, COLORREF fill, bool world)
{
    auto* e = MakeBox<BoxObj>(graph, dc, PK_TYPE_ELLIPSE, 0, xAxis, yAxis, x1, y1, x2, y2, frameIndex,
                              frameWidth, world);
    if (e == nullptr)
        return 0;
    e->filled = filled != 0;
    e->fill = fill;
    return Commit(graph);
}

// The four points of an arc or a pie.
bool ArcPoints(GrDesc* graph, ArcObj* a, int xAxis, int yAxis, const float v[8], bool world)
{
    // Axes are checked and stored only for world placement.
    if (world)
    {
        if (!AxesDefined(graph, xAxis, yAxis))
            return false;
        a->head.xAxis = static_cast<SHORT>(xAxis);
        a->head.yAxis = static_cast<SHORT>(yAxis);
    }
    for (int i = 0; i < 4; ++i)
    {
        // The values are kept either way, but RecomputeArc uses them only for arcs placed on axes.
        a->world[2 * i] = v[2 * i];
        a->world[2 * i + 1] = v[2 * i + 1];
        a->points[i] =
            world ? World(graph, xAxis, yAxis, v[2 * i], v[2 * i + 1]) : Norm(graph, v[2 * i], v[2 * i + 1]);
    }
    a->head.extent = Ordered(RECT{a->points[0].x, a->points[0].y, a->points[1].x, a->points[1].y});
    return true;
}

int MakeArc(GrDesc* graph, int xAxis, int yAxis, const float v[8], bool world)
{
    auto* a = Make<ArcObj>(graph, PK_TYPE_ARC, 3);
    if (a == nullptr)
        return 0;
    if (!ArcPoints(graph, a, xAxis, yAxis, v, world))
        return Abandon(graph);
    return Commit(graph);
}

int MakePie(GrDesc* graph, HDC dc, int xAxis, int yAxis, const float v[8], int frameIndex, int frameWidth,
            int filled, COLORREF fill, bool world)
{
    auto* p = Make<PieObj>(graph, PK_TYPE_PIE, 0);
    if (p == nullptr)
        return 0;
    SetLine(graph, dc, &p->arc.head.line, 0, frameIndex, RGB(0, 0, 0), frameWidth);
    if (!ArcPoints(graph, &p->arc, xAxis, yAxis, v, world))
        return Abandon(graph);
    p->filled = filled != 0;
    p->fill = fill;
    return Commit(graph);
}

int MakePolygon(GrDesc* graph, HDC dc, int xAxis, int yAxis, const float* xs, const float* ys, int count,
                int frameIndex, int frameWidth, int filled, COLORREF fill, bool world)
{
    // Missing arrays or a count of zero or less are reported only while the graph is being built.
    if (CheckGraph(graph) && graph->building && (xs == nullptr || ys == nullptr || count <= 0))
    {
        ErrHdlr(30, 2, world ? "WGPolygon" : "WGPolygonNorm");
        return 0;
    }
    auto* p = Make<PolygonObj>(graph, PK_TYPE_POLYGON, 6);
    if (p == nullptr)
        return 0;
    if (world && !AxesDefined(graph, xAxis, yAxis))
        return Abandon(graph);
    SetLine(graph, dc, &p->head.line, 0, frameIndex, RGB(0, 0, 0), frameWidth);
    const size_t n = static_cast<size_t>(count);
    p->xs = static_cast<float*>(std::malloc(n * sizeof(float)));
    p->ys = static_cast<float*>(std::malloc(n * sizeof(float)));
    p->points = static_cast<POINT*>(std::calloc(n, sizeof(POINT)));
    if (!p->xs || !p->ys || !p->points)
    {
        ErrHdlr(53, 0, nullptr);
        return Abandon(graph);
    }
    // The caller's arrays are copied; the record never keeps the caller's pointers.
    std::memcpy(p->xs, xs, n * sizeof(float));
    std::memcpy(p->ys, ys, n * sizeof(float));
    // count is set only after all three arrays exist; Abandon's ReleasePolygon frees the pointers
    // whatever their number.
    p->count = count;
    if (world)
    {
        p->head.xAxis = static_cast<SHORT>(xAxis);
        p->head.yAxis = static_cast<SHORT>(yAxis);
    }
    for (int i = 0; i < count; ++i)
        p->points[i] = world ? World(graph, xAxis, yAxis, xs[i], ys[i]) : Norm(graph, xs[i], ys[i]);
    PolygonExtent(p);
    p->filled = filled != 0;
    p->fill = fill;
    return Commit(graph);
}

int MakeBitmap(GrDesc* graph, int xAxis, int yAxis, float x1, float y1, float x2, float y2, int stretch,
               const char* path, bool world)
{
    // A null path becomes an empty name, which gets no extension.
    std::string name = path ? path : "";
    if (!name.empty() && !NameHasDot(name))
        name += ".BMP";
    // The name and its terminator must fit the MAX_PATH field: 259 characters fit, 260 are refused
    // before any record is made.
    if (name.size() >= MAX_PATH)
    {
        ErrHdlr(25, 2, name.c_str());
        return 0;
    }
    auto* b = Make<BitmapObj>(graph, PK_TYPE_BITMAP, 0);
    if (b == nullptr)
        return 0;
    if (world)
    {
        if (!SetObjCoords(graph, &b->pos.head, xAxis, yAxis, x1, y1, x2, y2))
            return Abandon(graph);
    }
    else
    {
        const POINT a = Norm(graph, x1, y1), c = Norm(graph, x2, y2);
        b->pos.head.extent = Ordered(RECT{a.x, a.y, c.x, c.y});
    }
    b->stretch = stretch;
    // The terminator is copied as well; the size check above keeps it inside the field.
    std::memcpy(b->path, name.c_str(), name.size() + 1);
    return Commit(graph);
}

// Null for a null graph or an unknown number; an object of another type is reported through
// ReportIllFunc before null is returned.
ArrowObj* ArrowOf(GrDesc* graph, int number)
{
    if (graph == nullptr)
        return nullptr;
    ObjDesc* o = FindObject(graph, number);
    if (o == nullptr)
        return nullptr;
    if (o->type != PK_TYPE_ARROW)
    {
        ReportIllFunc(o);
        return nullptr;
    }
    return reinterpret_cast<ArrowObj*>(o);
}

} // namespace

// Stores the world corners and the axes and computes the extent from them; recompute is cleared
// because everything is current.
bool SetObjCoords(GrDesc* graph, ObjDesc* object, int xAxis, int yAxis, float x1, float y1, float x2,
                  float y2)
{
    if (!AxesDefined(graph, xAxis, yAxis))
        return false;
    auto* p = reinterpret_cast<PosObjDesc*>(object);
    p->x1 = x1;
    p->y1 = y1;
    p->x2 = x2;
    p->y2 = y2;
    object->xAxis = static_cast<SHORT>(xAxis);
    object->yAxis = static_cast<SHORT>(yAxis);
    const POINT a = World(graph, xAxis, yAxis, x1, y1), b = World(graph, xAxis, yAxis, x2, y2);
    object->extent = Ordered(RECT{a.x, a.y, b.x, b.y});
    p->recompute = 0;
    return true;
}

// corners carries the new ends as given, left and top for the start, right and bottom for the end,
// in logical units, and not reordered.
void MoveLineEnds(GrDesc* graph, ObjDesc* object, RECT corners)
{
    INT* ends = object->type == PK_TYPE_ARROW ? &reinterpret_cast<ArrowObj*>(object)->x1
                                              : &reinterpret_cast<LineObj*>(object)->x1;
    ends[0] = corners.left;
    ends[1] = corners.top;
    ends[2] = corners.right;
    ends[3] = corners.bottom;
    if (object->type == PK_TYPE_ARROW)
    {
        SetLineExtent(graph, object, ends[0], ends[1], ends[2], ends[3],
                      reinterpret_cast<ArrowObj*>(object)->headWidth);
        return;
    }
    // A line grows by its whole pen per side, scaled on each axis: a 2-pixel pen at 3 by 4 units
    // per pixel adds 6 across and 8 up and down.
    RECT grown = Ordered(corners);
    const int pen = std::max<int>(0, object->line.pixelWidth);
    grown.left -= pen * graph->unitsPerPixelX;
    grown.right += pen * graph->unitsPerPixelX;
    grown.top -= pen * graph->unitsPerPixelY;
    grown.bottom += pen * graph->unitsPerPixelY;
    object->extent = grown;
}

// Reads the whole file into bytes; on failure bytes is empty and error holds the code for the
// caller to report.
bool ReadPictureFile(const char* path, std::vector<uint8_t>& bytes, int& error)
{
    error = 0;
    bytes.clear();
    HANDLE file = CreateFile(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
    {
        error = 7;
        return false;
    }
    DWORD high = 0;
    const DWORD low = GetFileSize(file, &high);
    const uint64_t size = (static_cast<uint64_t>(high) << 32) | low;
    // A real size whose low part equals INVALID_FILE_SIZE is possible, so only a set last error
    // marks a failure.
    bool ok = low != INVALID_FILE_SIZE || GetLastError() == NO_ERROR;
    if (ok && size > kMaxPictureFile)
    {
        error = 26;
        ok = false;
    }
    if (ok)
    {
        try
        {
            // resize throws bad_alloc when memory runs out; it is reported with the same code as a
            // file that is too large.
            bytes.resize(static_cast<size_t>(size));
        }
        catch (const std::bad_alloc&)
        {
            error = 26;
            ok = false;
        }
    }
    DWORD read = 0;
    // An empty file skips ReadFile and succeeds with no bytes; a short read counts as a failure.
    if (ok && !bytes.empty() &&
        (!ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) ||
         read != bytes.size()))
    {
        error = 23;
        ok = false;
    }
    // The handle is closed on every path that opened it.
    CloseHandle(file);
    if (!ok)
        bytes.clear();
    return ok;
}

bool ReadBitmapFile(const char* path, BitmapImage& image)
{
    std::vector<uint8_t> bytes;
    int error = 0;
    if (!ReadPictureFile(path, bytes, error))
    {
        // A file that cannot be opened is reported with a different code from the one
        // ReadPictureFile gives.
        ErrHdlr(error == 7 ? 16 : error, 2, path);
        return false;
    }
    const int result = ParseBitmapFile(bytes.data(), bytes.size(), image);
    // Positive results are reported; only zero is success, so a negative result fails without a
    // report.
    if (result > 0)
        ErrHdlr(result, 2, path);
    return result == 0;
}

} // namespace plotkit

using namespace plotkit;

// Goes straight to MakeLine, without the finished-graph skip that WGLine uses.
int WINAPI WGLineNorm(GrDesc* graph, HDC, float x1, float y1, float x2, float y2)
{
    return MakeLine(graph, 0, 0, x1, y1, x2, y2, false);
}

int WINAPI WGLine(GrDesc* graph, HDC, int xAxis, int yAxis, float x1, float y1, float x2, float y2)
{
    int result = 0;
    // On a finished graph this returns the next number without creating anything.
    if (SkipOnFinished(graph, &result))
        return result;
    return MakeLine(graph, xAxis, yAxis, x1, y1, x2, y2, true);
}

int WINAPI WGArrowNorm(GrDesc* graph, HDC dc, float x1, float y1, float x2, float y2, int headWidth,
                       int headLength, int atStart, int atEnd, int fill)
{
    return MakeArrow(graph, dc, 0, 0, x1, y1, x2, y2, headWidth, headLength, atStart, atEnd, fill, false);
}

int WINAPI WGArrow(GrDesc* graph, HDC dc, int xAxis, int yAxis, float x1, float y1, float x2, float y2,
                   int headWidth, int headLength, int atStart, int atEnd, int fill)
{
    int result = 0;
    if (SkipOnFinished(graph, &result))
        return result;
    return MakeArrow(graph, dc, xAxis, yAxis, x1, y1, x2, y2, headWidth, headLength, atStart, atEnd, fill,
                     true);
}

int WINAPI WGRectangleNorm(GrDesc* graph, HDC dc, float x1, float y1, float x2, float y2, int frameIndex,
                           int frameWidth, int filled, COLORREF fill)
{
    int result = 0;
    if (SkipOnFinished(graph, &result))
        return result;
    return MakeRect(graph, dc, 0, 0, x1, y1, x2, y2, frameIndex, frameWidth, filled, fill, false);
}

int WINAPI WGRectangleNormEx(GrDesc* graph, HDC dc, float x1, float y1, float x2, float y2, int frameIndex,
                             int frameWidth, int filled, COLORREF fill, int frameStyle)
{
    // Read before the call, because on a finished graph WGRectangleNorm also returns a number; the
    // style is applied only to a rectangle this call created.
    const bool building = CheckGraph(graph) && graph->building;
    const int number = WGRectangleNorm(graph, dc, x1, y1, x2, y2, frameIndex, frameWidth, filled, fill);
    if (number == 0 || !building)
        return number;
    auto* r = reinterpret_cast<BoxObj*>(ObjectAt(graph, number));
    // Clamped to a byte; values above 5 make DrawRect skip the rectangle.
    r->frameStyle = static_cast<BYTE>(std::clamp(frameStyle, 0, 255));
    // Styles 1 to 4 always fill; style 5 and style 0 keep the caller's choice.
    if (frameStyle > 0 && frameStyle != 5)
        r->filled = 1;
    // The low styles draw without a palette pen, so DrawRect selects the null pen.
    if (frameStyle == 3 || frameStyle == 4)
        r->pos.head.line.paletteIndex = -1;
    return number;
}

int WINAPI WGRectangle(GrDesc* graph, HDC dc, int xAxis, int yAxis, float x1, float y1, float x2, float y2,
                       int frameIndex, int frameWidth, int filled, COLORREF fill)
{
    int result = 0;
    if (SkipOnFinished(graph, &result))
        return result;
    return MakeRect(graph, dc, xAxis, yAxis, x1, y1, x2, y2, frameIndex, frameWidth, filled, fill, true);
}

int WINAPI WGEllipseNorm(GrDesc* graph, HDC dc, float x1, float y1, float x2, float y2, int frameIndex,
                         int frameWidth, int filled, COLORREF fill)
{
    int result = 0;
    if (SkipOnFinished(graph, &result))
        return result;
    return MakeEllipse(graph, dc, 0, 0, x1, y1, x2, y2, frameIndex, frameWidth, filled, fill, false);
}

int WINAPI WGEllipse(GrDesc* graph, HDC dc, int xAxis, int yAxis, float x1, float y1, float x2, float y2,
                     int frameIndex, int frameWidth, int filled, COLORREF fill)
{
    int result = 0;
    if (SkipOnFinished(graph, &result))
        return result;
    return MakeEllipse(graph, dc, xAxis, yAxis, x1, y1, x2, y2, frameIndex, frameWidth, filled, fill, true);
}

int WINAPI WGArcNorm(GrDesc* graph, HDC, float left, float top, float right, float bottom, float startX,
                     float startY, float endX, float endY)
{
    int result = 0;
    if (SkipOnFinished(graph, &result))
        return result;
    const float v[8] = {left, top, right, bottom, startX, startY, endX, endY};
    return MakeArc(graph, 0, 0, v, false);
}

int WINAPI WGArc(GrDesc* graph, HDC, int xAxis, int yAxis, float left, float top, float right, float bottom,
                 float startX, float startY, float endX, float endY)
{
    int result = 0;
    if (SkipOnFinished(graph, &result))
        return result;
    const float v[8] = {left, top, right, bottom, startX, startY, endX, endY};
    return MakeArc(graph, xAxis, yAxis, v, true);
}

int WINAPI WGPieNorm(GrDesc* graph, HDC dc, float left, float top, float right, float bottom, float startX,
                     float startY, float endX, float endY, int frameIndex, int frameWidth, int filled,
                     COLORREF fill)
{
    int result = 0;
    if (SkipOnFinished(graph, &result))
        return result;
    const float v[8] = {left, top, right, bottom, startX, startY, endX, endY};
    return MakePie(graph, dc, 0, 0, v, frameIndex, frameWidth, filled, fill, false);
}

int WINAPI WGPie(GrDesc* graph, HDC dc, int xAxis, int yAxis, float left, float top, float right,
                 float bottom, float startX, float startY, float endX, float endY, int frameIndex,
                 int frameWidth, int filled, COLORREF fill)
{
    int result = 0;
    if (SkipOnFinished(graph, &result))
        return result;
    const float v[8] = {left, top, right, bottom, startX, startY, endX, endY};
    return MakePie(graph, dc, xAxis, yAxis, v, frameIndex, frameWidth, filled, fill, true);
}

int WINAPI WGPolygonNorm(GrDesc* graph, HDC dc, const float* xs, const float* ys, int count, int frameIndex,
                         int frameWidth, int filled, COLORREF fill)
{
    return MakePolygon(graph, dc, 0, 0, xs, ys, count, frameIndex, frameWidth, filled, fill, false);
}

int WINAPI WGPolygon(GrDesc* graph, HDC dc, int xAxis, int yAxis, const float* xs, const float* ys, int count,
                     int frameIndex, int frameWidth, int filled, COLORREF fill)
{
    return MakePolygon(graph, dc, xAxis, yAxis, xs, ys, count, frameIndex, frameWidth, filled, fill, true);
}

int WINAPI WGBitmapNorm(GrDesc* graph, HDC, float x1, float y1, float x2, float y2, int stretch,
                        const char* path)
{
    int result = 0;
    if (SkipOnFinished(graph, &result))
        return result;
    return MakeBitmap(graph, 0, 0, x1, y1, x2, y2, stretch, path, false);
}

int WINAPI WGBitmap(GrDesc* graph, HDC, int xAxis, int yAxis, float x1, float y1, float x2, float y2,
                    int stretch, const char* path)
{
    return MakeBitmap(graph, xAxis, yAxis, x1, y1, x2, y2, stretch, path, true);
}

int WINAPI WGChangeArrow(GrDesc* graph, int number, int length, int width)
{
    ArrowObj* a = ArrowOf(graph, number);
    if (a == nullptr)
        return 0;
    a->headLengthPoints = static_cast<SHORT>(length);
    a->headWidthPoints = static_cast<SHORT>(width);
    // The head is converted again with the next draw's DC.
    a->pos.recompute = 1;
    return 1;
}

int WINAPI WGChangeArrowFill(GrDesc* graph, int number, int fill)
{
    ArrowObj* a = ArrowOf(graph, number);
    if (a == nullptr)
        return 0;
    a->fill = fill != 0;
    return 1;
}

int WINAPI WGChangeArrowPos(GrDesc* graph, int number, int position)
{
    ArrowObj* a = ArrowOf(graph, number);
    if (a == nullptr)
        return 0;
    // Position 0, or any value other than 1, 2 or 3, clears both heads.
    a->atStart = position == 1 || position == 3;
    a->atEnd = position == 2 || position == 3;
    return 1;
}

int WINAPI WGGetArrowLength(GrDesc* graph, int number)
{
    ArrowObj* a = ArrowOf(graph, number);
    return a ? a->headLengthPoints : 0;
}

int WINAPI WGGetArrowWidth(GrDesc* graph, int number)
{
    ArrowObj* a = ArrowOf(graph, number);
    return a ? a->headWidthPoints : 0;
}

int WINAPI WGGetArrowFill(GrDesc* graph, int number)
{
    ArrowObj* a = ArrowOf(graph, number);
    return a ? a->fill : 0;
}

int WINAPI WGGetArrowPos(GrDesc* graph, int number)
{
    ArrowObj* a = ArrowOf(graph, number);
    if (a == nullptr)
        return 0;
    // The same coding as WGChangeArrowPos: start alone gives 1, end alone 2, both 3, none 0.
    return a->atStart && a->atEnd ? 3 : a->atStart ? 1 : a->atEnd ? 2 : 0;
}
