// The rasterizer's shapes bounded by a box: rectangles, ellipses, round rectangles, arcs, pies and
// chords.
//
// A one-pixel outline of a curved shape is the set of the shape's pixels (see scan::RoundedBox)
// that have a neighbour above, below, left or right outside it: a thin, gap-free ring on the box's
// outermost pixels, symmetric about both axes. The interior is the rest. A wider pen strokes that
// outline: a line with the pen's joins through its pixels in turn (an arc's, up to and including
// its end pixel, with the pen's ends).
#include "win32/gdiraster.h"

#include "gdi_internal.h"
#include "gdi_raster_internal.h"

#include <algorithm>
#include <cmath>

namespace kel::gdi
{

using namespace raster;

namespace
{

using Row = std::pair<int64_t, int64_t>;

bool Empty(const Row& r)
{
    return r.first >= r.second;
}

// A shape's pixels a row at a time, split into the pen's and the brush's.
struct RowParts
{
    Row pen[2];
    Row fill;
};

// The one-pixel outline and the interior of a rounded box in row y.
RowParts OutlineRow(const scan::RoundedBox& box, int64_t y)
{
    RowParts parts{};
    const Row row = box.Row(y);
    if (Empty(row))
        return parts;
    const Row up = box.Row(y - 1), down = box.Row(y + 1);
    Row inner{row.first + 1, row.second - 1};
    if (Empty(up) || Empty(down))
        inner = Row{0, 0};
    else
        inner = Row{std::max({inner.first, up.first, down.first}),
                    std::min({inner.second, up.second, down.second})};
    if (Empty(inner))
    {
        parts.pen[0] = row;
        return parts;
    }
    parts.pen[0] = Row{row.first, inner.first};
    parts.pen[1] = Row{inner.second, row.second};
    parts.fill = inner;
    return parts;
}

// Which pixels an arc, pie or chord keeps, in coordinates doubled about the centre with y up: those
// counter-clockwise from the one at `first` to the one at `last`, each end kept or not.
class Sweep
{
public:
    Sweep(int64_t cx2, int64_t cy2, POINT first, POINT last, bool keepFirst, bool keepLast)
        : cx2_(cx2), cy2_(cy2), keepFirst_(keepFirst), keepLast_(keepLast)
    {
        s_ = Doubled(first.x, first.y);
        e_ = Doubled(last.x, last.y);
        if (s_.x == 0 && s_.y == 0)
            s_ = V{1, 0};
        if (e_.x == 0 && e_.y == 0)
            e_ = V{1, 0};
        const Wide c = Cross(s_, e_), d = Wide(s_.x) * e_.x + Wide(s_.y) * e_.y;
        whole_ = c == 0 && d > 0;
        reflex_ = c < 0;
    }
    bool Keeps(int64_t x, int64_t y) const
    {
        if (whole_)
            return true;
        const V p = Doubled(x, y);
        const Wide from = Cross(s_, p), to = Cross(p, e_);
        // A pixel on a radial itself is an end (radials opposite each other lie on one line, so
        // the side of the other one says nothing there).
        if (from == 0 && Dot(s_, p) > 0)
            return keepFirst_;
        if (to == 0 && Dot(p, e_) > 0)
            return keepLast_;
        const bool afterFirst = keepFirst_ ? from >= 0 : from > 0, beforeLast = keepLast_ ? to >= 0 : to > 0;
        return reflex_ ? (afterFirst || beforeLast) : (afterFirst && beforeLast);
    }
    bool Whole() const { return whole_; }
    // More than half the way round.
    bool Reflex() const { return reflex_; }

private:
    using Wide = __int128;
    struct V
    {
        int64_t x, y;
    };
    V Doubled(int64_t x, int64_t y) const { return V{2 * x - cx2_, cy2_ - 2 * y}; }
    static Wide Cross(const V& a, const V& b) { return Wide(a.x) * b.y - Wide(a.y) * b.x; }
    static Wide Dot(const V& a, const V& b) { return Wide(a.x) * b.x + Wide(a.y) * b.y; }

    int64_t cx2_, cy2_;
    bool keepFirst_, keepLast_;
    V s_{}, e_{};
    bool whole_ = false;
    bool reflex_ = false;
};

// Where the ray from the outline's centre through p meets the outline ellipse.
PointF OnEllipse(const RectF& o, POINT p)
{
    const double cx = o.x + o.width / 2, cy = o.y + o.height / 2, rx = o.width / 2, ry = o.height / 2;
    const double vx = p.x - cx, vy = p.y - cy;
    const double q = (rx > 0 ? vx * vx / (rx * rx) : 0) + (ry > 0 ? vy * vy / (ry * ry) : 0);
    if (q <= 0)
        return PointF{cx + rx, cy};
    const double t = 1 / std::sqrt(q);
    return PointF{cx + vx * t, cy + vy * t};
}

POINT Rounded(PointF p)
{
    return POINT{static_cast<LONG>(std::floor(p.x + 0.5)), static_cast<LONG>(std::floor(p.y + 0.5))};
}

// Whether a pixel lying exactly on a radial counts, at (x, y) from the centre with y up.
using OnRay = bool (*)(double x, double y);

// The pixel of the one-pixel outline where the ray from the centre through p leaves the shape: the
// first one at or counter-clockwise after the ray (after), or the last one at or before it; a
// pixel exactly on the ray when onRay says so. Radials and pixels are measured as Windows measures
// them: from the box's middle pixel, or on an even side from the pixel right of (below) its
// middle, with the pixels of the two middle columns (rows) of an even side both on the middle; of
// two pixels that thus lie alike, the one met first going counter-clockwise is the first after
// the ray and the other the last before it. A ray along an axis through the middle of an even
// side starts at axisCentre instead, the pixels where they are.
POINT OutlinePixel(const scan::RoundedBox& box, const RectF& centres, PointF axisCentre, POINT p, bool after,
                   OnRay onRay)
{
    const PointF at = OnEllipse(centres, p);
    // A ray along an axis through the box's middle, which lies between two pixels on an even side,
    // starts at axisCentre and meets the pixels at their own places.
    const bool onAxis = 2 * int64_t(p.x) == box.cx2 + 1 || 2 * int64_t(p.y) == box.cy2 + 1;
    const bool evenW = !onAxis && (box.cx2 & 1) != 0, evenH = !onAxis && (box.cy2 & 1) != 0;
    const double cx2 = double(box.cx2 + (onAxis || evenW ? 1 : 0)),
                 cy2 = double(box.cy2 + (onAxis || evenH ? 1 : 0));
    const double rx = 2.0 * p.x - cx2, ry = cy2 - 2.0 * p.y; // the ray, y up
    // A pixel's place: doubled from the middle, the middle columns (rows) of an even side at 0.
    auto place = [&](int64_t d, bool even) { return double(even ? (d > 0 ? d - 1 : d + 1) : d); };
    const int64_t ox2 = onAxis ? std::llround(2 * axisCentre.x) : box.cx2;
    const int64_t oy2 = onAxis ? std::llround(2 * axisCentre.y) : box.cy2;
    POINT best = Rounded(at);
    double bestTurn = 0, bestTrue = 0;
    bool found = false;
    const int64_t y0 = std::llround(at.y) - 3, x0 = std::llround(at.x) - 3;
    for (int64_t y = y0; y <= y0 + 6; ++y)
    {
        const RowParts parts = OutlineRow(box, y);
        for (const Row& part : parts.pen)
            for (int64_t x = std::max(part.first, x0); x < std::min(part.second, x0 + 7); ++x)
            {
                const double px = place(2 * x - ox2, evenW), py = place(oy2 - 2 * y, evenH);
                // The turn from the ray to the pixel, counter-clockwise positive, as a sine; and the
                // pixel's own turn from the true centre, which orders pixels that lie alike.
                const double turn = (rx * py - ry * px) / std::hypot(px, py);
                const double tx = double(2 * x - box.cx2), ty = double(box.cy2 - 2 * y);
                const double trueTurn = (rx * ty - ry * tx) / std::hypot(tx, ty);
                if (px * rx + py * ry <= 0 || (after ? turn < 0 : turn > 0) || (turn == 0 && !onRay(px, py)))
                    continue;
                const bool better = !found || std::fabs(turn) < std::fabs(bestTurn) ||
                                    (turn == bestTurn && (after ? trueTurn < bestTrue : trueTurn > bestTrue));
                if (better)
                    best = POINT{static_cast<LONG>(x), static_cast<LONG>(y)}, bestTurn = turn,
                    bestTrue = trueTurn, found = true;
            }
    }
    return best;
}

// Hands the part of [x0, x1) of row y that `keep` keeps to `out`, run by run.
template <typename Keep> void Kept(int y, Row row, const RECT& bounds, Keep keep, scan::SpanSink& out)
{
    const int64_t x0 = std::max<int64_t>(row.first, bounds.left),
                  x1 = std::min<int64_t>(row.second, bounds.right);
    int64_t run = x0;
    for (int64_t x = x0; x <= x1; ++x)
        if (x == x1 || !keep(x))
        {
            if (run < x)
                out.Span(y, static_cast<int>(run), static_cast<int>(x));
            run = x + 1;
        }
}

void Clipped(int y, Row row, const RECT& bounds, scan::SpanSink& out)
{
    const int64_t x0 = std::max<int64_t>(row.first, bounds.left),
                  x1 = std::min<int64_t>(row.second, bounds.right);
    if (x0 < x1)
        out.Span(y, static_cast<int>(x0), static_cast<int>(x1));
}

void DrawRectangle(const DrawContext& c, const Shape& shape, Painter& pen, Painter& fill, bool filled)
{
    const RECT& b = shape.box;
    const RECT& bounds = pen.Bounds();
    auto fillRect = [&](Painter& p, const RECT& r) { p.Fill(Intersected(r, bounds)); };
    if (c.pen.style == PS_NULL)
    {
        if (filled)
            fillRect(fill, b);
        return;
    }
    const int w = c.pen.width;
    if (w <= 1)
    {
        const int width = b.right - b.left, height = b.bottom - b.top;
        if (width == 1 && height == 1)
            return; // an outline without an inside: nothing, as Windows draws it
        if (width == 1 || height == 1)
            return fillRect(pen, b);
        if (filled)
            fillRect(fill, Grown(b, -1));
        // Counter-clockwise from the top right corner, as a styled pen's pattern runs round it;
        // clockwise (AD_CLOCKWISE) from the bottom right one.
        const POINT ccw[] = {{b.right - 1, b.top},
                             {b.left, b.top},
                             {b.left, b.bottom - 1},
                             {b.right - 1, b.bottom - 1},
                             {b.right - 1, b.top}};
        const POINT cw[] = {{b.right - 1, b.bottom - 1},
                            {b.left, b.bottom - 1},
                            {b.left, b.top},
                            {b.right - 1, b.top},
                            {b.right - 1, b.bottom - 1}};
        const POINT* frame = shape.clockwise ? cw : ccw;
        Painter gaps(c);
        gaps.UseColor(c.bkColor);
        CosmeticLines(frame, 5, c.pen.style, bounds, pen, c.bkMode == OPAQUE ? &gaps : nullptr);
        return;
    }
    // The wide pen's pixels reach half its width either side of the outline.
    const RectF& o = shape.outline;
    const double half = w / 2.0;
    if (filled)
        fillRect(fill,
                 RECT{static_cast<LONG>(std::ceil(o.x + half)), static_cast<LONG>(std::ceil(o.y + half)),
                      static_cast<LONG>(std::ceil(o.x + o.width - half)),
                      static_cast<LONG>(std::ceil(o.y + o.height - half))});
    // Counter-clockwise as the thin frame, which decides the bevels' pixels.
    const PointF corners[] = {
        {o.x + o.width, o.y}, {o.x, o.y}, {o.x, o.y + o.height}, {o.x + o.width, o.y + o.height}};
    scan::SpanSet set;
    WideLines(corners, 4, true, c.pen, bounds, set);
    set.Flush(pen);
}

// The pixels in turn counter-clockwise about the centre (doubled coordinates cx2, cy2), from the
// ray in direction (dx, dy) (y up); pixels on one ray in rows from the top, then from the left.
void SortAround(std::vector<POINT>& pixels, int64_t cx2, int64_t cy2, int64_t dx, int64_t dy)
{
    struct V
    {
        int64_t x, y;
    };
    auto doubled = [&](POINT p) { return V{2 * int64_t(p.x) - cx2, cy2 - 2 * int64_t(p.y)}; };
    V s{dx, dy};
    if (s.x == 0 && s.y == 0)
        s = V{1, 0};
    // 0 for directions from the start's up to, not including, its opposite; 1 for the rest.
    auto half = [&](const V& v)
    {
        const int64_t cross = s.x * v.y - s.y * v.x, dot = s.x * v.x + s.y * v.y;
        return cross > 0 || (cross == 0 && dot >= 0) ? 0 : 1;
    };
    std::stable_sort(pixels.begin(), pixels.end(),
                     [&](POINT pa, POINT pb)
                     {
                         const V a = doubled(pa), b = doubled(pb);
                         const int ha = half(a), hb = half(b);
                         if (ha != hb)
                             return ha < hb;
                         const int64_t cross = a.x * b.y - a.y * b.x;
                         if (cross != 0)
                             return cross > 0;
                         return pa.y != pb.y ? pa.y < pb.y : pa.x < pb.x;
                     });
}

// The same from the ray through `start`.
void SortAround(std::vector<POINT>& pixels, int64_t cx2, int64_t cy2, POINT start)
{
    SortAround(pixels, cx2, cy2, 2 * int64_t(start.x) - cx2, cy2 - 2 * int64_t(start.y));
}

// A pie or chord drawn without a pen: the polygon through its arc's outline pixels in turn from
// `first` to `last` (a whole shape's start pixel ends it again), then for a pie the centre.
void FillArcShapeWithoutPen(const scan::RoundedBox& box, const Sweep& sweep, POINT first, POINT last,
                            bool pie, const RECT& bounds, scan::SpanSink& out)
{
    auto isEnd = [&](int64_t x, int64_t y)
    { return (x == first.x && y == first.y) || (x == last.x && y == last.y); };
    std::vector<POINT> arc;
    for (int64_t y = box.Top(); y < box.Bottom(); ++y)
        for (const Row& part : OutlineRow(box, y).pen)
            for (int64_t x = part.first; x < part.second; ++x)
                if (sweep.Keeps(x, y) && !isEnd(x, y))
                    arc.push_back(POINT{static_cast<LONG>(x), static_cast<LONG>(y)});
    SortAround(arc, box.cx2, box.cy2, first);
    arc.insert(arc.begin(), first);
    arc.push_back(last);
    if (pie)
        arc.push_back(Rounded(PointF{box.cx2 / 2.0, box.cy2 / 2.0}));
    std::vector<scan::FixedPoint> polygon;
    for (const POINT& p : arc)
        polygon.push_back(scan::FixedPoint{int64_t(p.x) * scan::kFixed, int64_t(p.y) * scan::kFixed});
    const int count = static_cast<int>(polygon.size());
    scan::ScanPolygons(polygon.data(), &count, 1, false, bounds.top, bounds.bottom, out);
}

} // namespace

void Rasterizer::DrawShape(const DrawContext& c, const Shape& shape)
{
    Painter pen(c);
    pen.UseColor(c.pen.color);
    Painter fill(c);
    const bool filled = fill.UseBrush(c.brush) && shape.kind != Shape::Kind::Arc;
    const RECT& bounds = pen.Bounds();
    if (IsEmpty(bounds) || IsEmpty(shape.box))
        return;
    if (shape.kind == Shape::Kind::Rectangle)
        return DrawRectangle(c, shape, pen, fill, filled);

    const bool hasPen = c.pen.style != PS_NULL;
    const int w = c.pen.width;
    const bool wide = hasPen && w > 1;
    const bool round = shape.kind == Shape::Kind::RoundRect;
    // A wide pen strokes the one-pixel outline of the box whose outermost pixels lie on the pen's
    // centre line: the shape's own, or for an inside-frame pen the box pulled in so that the pen
    // stays within the shape's (the corners keep their size).
    RECT frame = shape.box;
    if (wide)
    {
        const RectF& o = shape.outline;
        frame = RECT{static_cast<LONG>(std::lround(o.x)), static_cast<LONG>(std::lround(o.y)),
                     static_cast<LONG>(std::lround(o.x + o.width) + 1),
                     static_cast<LONG>(std::lround(o.y + o.height) + 1)};
    }
    const int64_t boxW = int64_t(frame.right) - frame.left, boxH = int64_t(frame.bottom) - frame.top;
    scan::RoundedBox box =
        scan::RoundedBox::Of(frame, round ? shape.cornerX : boxW, round ? shape.cornerY : boxH);
    box.traced = true; // rounded corners are quarters of a traced ellipse, as an ellipse is one whole
    const bool curved =
        shape.kind == Shape::Kind::Arc || shape.kind == Shape::Kind::Pie || shape.kind == Shape::Kind::Chord;
    // Arcs' radials start at the centre of the ellipse through the outline's pixels. An arc runs
    // from the outline's pixel at its first radial up to, not including, the one at its second:
    // counter-clockwise the first pixel at or after the start's radial and the last at or before
    // the end's; clockwise the last at or before the start's and the first at or after the end's.
    const RectF centres{double(frame.left), double(frame.top), double(boxW - 1), double(boxH - 1)};
    const int64_t cx2 = box.cx2, cy2 = box.cy2;
    const bool clockwise = shape.span < 0; // from and to are then swapped: the sweep still runs from `from`
    // A pixel exactly on a radial (x, y from the centre, y up) counts as at or after it, or at or
    // before it, by which half it lies in: counter-clockwise, the start's pixel may be on its radial
    // when y >= 0 and the end's when y < 0 or right of the centre; clockwise, the end's (where the
    // sweep begins) when y > 0 or right of the centre, and the start's when y <= 0.
    // On an even-sized box, whose centre lies between pixels, a radial along an axis starts at the
    // pixel centre right of the box's centre, and counter-clockwise the one above, clockwise the one
    // below; with an even height a pixel on the radial right of the centre is then at or after it
    // only.
    const bool evenHeight = (cy2 & 1) != 0;
    const OnRay startOnRay = !clockwise ? OnRay([](double, double y) { return y >= 0; })
                             : evenHeight
                                 ? OnRay([](double, double y) { return y > 0; })
                                 : OnRay([](double x, double y) { return y > 0 || (y == 0 && x > 0); });
    const OnRay endOnRay = clockwise ? OnRay([](double, double y) { return y <= 0; })
                           : evenHeight
                               ? OnRay([](double, double y) { return y < 0; })
                               : OnRay([](double x, double y) { return y < 0 || (y == 0 && x > 0); });
    const PointF rayCentre{std::ceil(cx2 / 2.0), clockwise ? std::ceil(cy2 / 2.0) : std::floor(cy2 / 2.0)};
    // A whole shape has no radials: its sweep is whole.
    const POINT first =
        curved ? OutlinePixel(box, centres, rayCentre, shape.from, true, startOnRay) : POINT{};
    const POINT last = curved ? OutlinePixel(box, centres, rayCentre, shape.to, false, endOnRay) : POINT{};
    const Sweep sweep(cx2, cy2, first, last, !clockwise, clockwise);
    // A pie's lines meet at its centre pixel; its inside lies between them as they run from there.
    const POINT hub = Rounded(PointF{cx2 / 2.0, cy2 / 2.0});
    const Sweep pieSweep(2 * int64_t(hub.x), 2 * int64_t(hub.y), first, last, !clockwise, clockwise);
    const PointF start{double(first.x), double(first.y)}, end{double(last.x), double(last.y)};
    // A chord keeps the side of the line from its end back to its start that the arc is on. The
    // line's own pixels are its pen's; those in line with it beyond its ends belong to the larger
    // part (outside a chord less than half the ellipse, inside one more than half).
    auto chordSide = [&](int64_t x, int64_t y)
    {
        const double side = (start.x - end.x) * (double(y) - end.y) - (start.y - end.y) * (double(x) - end.x);
        return side < 0 || (side == 0 && sweep.Reflex());
    };
    auto keepFill = [&](int64_t x, int64_t y)
    {
        if (shape.kind == Shape::Kind::Pie)
            return pieSweep.Keeps(x, y);
        if (shape.kind == Shape::Kind::Chord)
            return sweep.Whole() || chordSide(x, y);
        return true;
    };

    // A pie or chord without a pen is the polygon through the pixels its one-pixel outline would
    // have (a pie's through the centre too), filled as a polygon is: the pixels on its right and
    // lower sides stay out. (Boxes larger than any screen, where that pixel is of no account, are
    // filled up to their outline instead, the outline's pixels being too many to walk.)
    const int64_t kWalkable = int64_t(1) << 16;
    if (!hasPen && (shape.kind == Shape::Kind::Pie || shape.kind == Shape::Kind::Chord) &&
        boxW <= kWalkable && boxH <= kWalkable)
    {
        if (filled)
            FillArcShapeWithoutPen(box, sweep, first, last, shape.kind == Shape::Kind::Pie, bounds, fill);
        return;
    }
    // Pies and chords close the arc with lines that cross the interior: their fill is painted
    // around the pen's pixels, as it is around a wide pen's.
    const bool closed =
        hasPen && !sweep.Whole() && (shape.kind == Shape::Kind::Pie || shape.kind == Shape::Kind::Chord);
    // A styled one-pixel pen runs its pattern round the outline, pixel by pixel: round an ellipse
    // counter-clockwise from the ray to the right of its centre, round a round rectangle from its
    // right side, along an arc from its start and on along a pie's or chord's closing lines. The
    // gaps are the pen's too: the brush never fills them. (Boxes larger than any screen are
    // outlined solid: their outline's pixels are too many to walk.)
    const bool styled = hasPen && !wide && IsStyled(c.pen.style) && boxW <= kWalkable && boxH <= kWalkable;
    const bool opaque = c.bkMode == OPAQUE;
    scan::SpanSet penSet, fillSet, gapSet;
    scan::SpanSink& fillOut = closed || wide ? static_cast<scan::SpanSink&>(fillSet) : fill;
    int64_t position = 0;
    if (styled)
    {
        std::vector<POINT> outline;
        for (int64_t y = box.Top(); y < box.Bottom(); ++y)
            for (const Row& part : OutlineRow(box, y).pen)
                for (int64_t x = part.first; x < part.second; ++x)
                    if (!curved || sweep.Keeps(x, y))
                        outline.push_back(POINT{static_cast<LONG>(x), static_cast<LONG>(y)});
        // Clockwise (AD_CLOCKWISE) it runs the other way, from the mirror image of where it starts
        // counter-clockwise; along an arc from the arc's own start.
        const bool backwards = shape.clockwise || clockwise;
        const bool whole = !curved || sweep.Whole();
        if (round)
        {
            // From the right side level with the middle of the top-right corner's ellipse
            // (clockwise, the bottom-right one's).
            const int64_t in = (box.cornerH - 1) / 2;
            const int64_t y = backwards ? int64_t(frame.bottom) - 1 - in : int64_t(frame.top) + in;
            SortAround(outline, cx2, cy2, POINT{frame.right - 1, static_cast<LONG>(y)});
        }
        else if (whole)
            SortAround(outline, cx2, cy2, 1, 0);
        else
            SortAround(outline, cx2, cy2, first);
        if (backwards)
        {
            // The counter-clockwise order read backwards, a whole shape's pixel on the ray it
            // starts from staying first.
            const bool onRay = whole && !outline.empty() && (round || cy2 == 2 * int64_t(outline.front().y));
            std::reverse(outline.begin(), outline.end());
            if (onRay)
                std::rotate(outline.begin(), outline.end() - 1, outline.end());
        }
        for (const POINT& p : outline)
        {
            if (DashAt(c.pen.style, position++))
                penSet.Span(p.y, p.x, p.x + 1);
            else
                gapSet.Span(p.y, p.x, p.x + 1);
        }
    }
    // A wide pen's outline pixels, those far enough outside the bounds to leave them untouched left
    // out (skipped: some were).
    std::vector<POINT> ring;
    bool skipped = false;
    // (A round pen reaches half its width from its path; miters and square ends further.)
    const RECT reach =
        Grown(bounds, c.pen.join == PS_JOIN_ROUND && c.pen.endCap == PS_ENDCAP_ROUND ? w / 2 + 2 : w + 1);
    const RECT& rows = wide ? reach : bounds;
    const int64_t top = std::max<int64_t>(box.Top(), rows.top);
    const int64_t bottom = std::min<int64_t>(box.Bottom(), rows.bottom);
    skipped = wide && (top > box.Top() || bottom < box.Bottom());
    for (int64_t y = top; y < bottom; ++y)
    {
        const int row = static_cast<int>(y);
        RowParts parts{};
        if (!hasPen)
            parts.fill = box.Row(y);
        else
            parts = OutlineRow(box, y);
        for (const Row& part : parts.pen)
            if (!Empty(part))
            {
                if (wide)
                {
                    const int64_t x0 = std::max<int64_t>(part.first, reach.left),
                                  x1 = std::min<int64_t>(part.second, reach.right);
                    skipped = skipped || x0 > part.first || x1 < part.second;
                    for (int64_t x = x0; x < x1; ++x)
                        if (!curved || sweep.Keeps(x, y))
                            ring.push_back(POINT{static_cast<LONG>(x), row});
                }
                else if (styled)
                    continue;
                else if (curved)
                    Kept(
                        row, part, bounds, [&](int64_t x) { return sweep.Keeps(x, y); }, penSet);
                else
                    Clipped(row, part, bounds, penSet);
            }
        if (filled && !Empty(parts.fill) && y >= bounds.top && y < bounds.bottom)
        {
            if (curved && !sweep.Whole())
                Kept(
                    row, parts.fill, bounds, [&](int64_t x) { return keepFill(x, y); }, fillOut);
            else
                Clipped(row, parts.fill, bounds, fillOut);
        }
    }
    const PointF centre{std::floor(cx2 / 2.0 + 0.5), std::floor(cy2 / 2.0 + 0.5)};
    if (wide)
    {
        // An arc takes its end pixel too (whichever the sweep leaves out).
        const POINT endPixel = clockwise ? first : last;
        const bool arc = curved && !sweep.Whole();
        if (arc && !sweep.Keeps(endPixel.x, endPixel.y) && endPixel.x >= reach.left &&
            endPixel.x < reach.right && endPixel.y >= reach.top && endPixel.y < reach.bottom)
            ring.push_back(endPixel);
        // A box too small for a one-pixel outline of its own leaves the pen's dot.
        if (ring.empty() && !skipped && boxW == 1 && boxH == 1)
            ring.push_back(POINT{frame.left, frame.top});
        SortAround(ring, cx2, cy2, curved ? first : POINT{frame.right, static_cast<LONG>(cy2 / 2)});
        // Pies close through the centre, chords straight back, whole shapes on themselves, arcs
        // not at all. Where pixels were left out the outline is stroked in pieces.
        std::vector<PointF> path;
        auto stroke = [&](bool closedPath)
        {
            if (!path.empty())
                WideLines(path.data(), path.size(), closedPath, c.pen, bounds, penSet);
            path.clear();
        };
        const bool throughCentre = shape.kind == Shape::Kind::Pie;
        // With round joins, a pixel in the middle of a level or upright run adds nothing: the run's
        // line covers its join but where the join overhangs the run's ends, and there the end's
        // join covers it. Such pixels are left out of the path, so a very wide pen's cost goes with
        // the runs of its outline near the target rather than with its pixels.
        const bool roundJoins = c.pen.join == PS_JOIN_ROUND;
        auto sign = [](double v) { return v > 0 ? 1 : v < 0 ? -1 : 0; };
        auto inRun = [&](size_t i)
        {
            if (path.size() < 2)
                return false;
            const int dx = sign(ring[i].x - path.back().x), dy = sign(ring[i].y - path.back().y);
            const PointF& a = path[path.size() - 2];
            return (dx == 0) != (dy == 0) &&
                   std::abs(ring[i].x - path.back().x) + std::abs(ring[i].y - path.back().y) == 1 &&
                   dx == sign(path.back().x - a.x) && dy == sign(path.back().y - a.y);
        };
        for (size_t i = 0; i < ring.size(); ++i)
        {
            if (skipped && i > 0 &&
                (std::abs(ring[i].x - ring[i - 1].x) > 1 || std::abs(ring[i].y - ring[i - 1].y) > 1))
                stroke(false);
            if (roundJoins && i > 0 && inRun(i))
                path.back() = PointF{double(ring[i].x), double(ring[i].y)};
            else
                path.push_back(PointF{double(ring[i].x), double(ring[i].y)});
        }
        if (!skipped)
        {
            if (throughCentre)
                path.push_back(centre);
            stroke(!(curved && shape.kind == Shape::Kind::Arc && !sweep.Whole()));
        }
        else
        {
            stroke(false);
            if (closed)
            {
                path = {end};
                if (throughCentre)
                    path.push_back(centre);
                path.push_back(start);
                stroke(false);
            }
        }
    }
    else if (closed)
    {
        // Pies close the arc with lines through the centre, chords straight across.
        std::vector<POINT> points{last};
        if (shape.kind == Shape::Kind::Pie)
            points.push_back(Rounded(PointF{cx2 / 2.0, cy2 / 2.0}));
        points.push_back(first);
        // The lines run on from where the arc ended, so the pixel the arc left out at its start
        // (clockwise, `first`) ends no line.
        if (clockwise)
            std::reverse(points.begin(), points.end());
        CosmeticLines(points.data(), points.size(), styled ? c.pen.style : PS_SOLID, bounds, penSet,
                      styled ? &gapSet : nullptr, false, position);
    }
    Painter gaps(c);
    gaps.UseColor(c.bkColor);
    if (closed || wide)
    {
        scan::SpanList penSpans, gapSpans;
        penSet.Flush(penSpans);
        gapSet.Flush(gapSpans);
        scan::Outside aroundGaps(gapSpans, fill);
        scan::Outside around(penSpans, aroundGaps);
        fillSet.Flush(around);
        penSpans.Flush(pen);
        // The gaps are the pen's too: the fill never covers them; an opaque background paints
        // them (where a dash crosses a gap the dash shows).
        scan::Outside gapsAroundPen(penSpans, gaps);
        if (opaque)
            gapSpans.Flush(gapsAroundPen);
        return;
    }
    penSet.Flush(pen);
    if (opaque)
        gapSet.Flush(gaps);
}

} // namespace kel::gdi
