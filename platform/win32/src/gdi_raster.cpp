// The rasterizer's spans, lines, polygons and fills (shapes: gdi_raster_shapes.cpp).
#include "win32/gdiraster.h"

#include "gdi_internal.h"
#include "gdi_raster_internal.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

namespace kel::gdi
{

namespace raster
{

namespace
{

int Mod(int64_t a, int b)
{
    const int64_t m = a % b;
    return static_cast<int>(m < 0 ? m + b : m);
}

// A pixel combined with the one there by a binary raster op (R2_*): bit (pen << 1 | screen) of
// op - 1 is the result for those bits.
inline uint32_t Combine(int rop, uint32_t p, uint32_t d)
{
    switch (rop)
    {
    case R2_COPYPEN:
        return p | 0xFF000000u;
    case R2_XORPEN:
        return (p ^ d) | 0xFF000000u;
    case R2_NOT:
        return ~d | 0xFF000000u;
    default:
        break;
    }
    const unsigned code = static_cast<unsigned>(rop - 1) & 0xF;
    uint32_t out = 0;
    for (unsigned i = 0; i < 4; ++i)
        if (code >> i & 1)
            out |= ((i & 2) ? p : ~p) & ((i & 1) ? d : ~d);
    return out | 0xFF000000u;
}

// A premultiplied tile pixel over an opaque one.
inline uint32_t Over(uint32_t p, uint32_t d)
{
    const uint32_t a = p >> 24, keep = 255 - a;
    auto channel = [&](int shift)
    { return std::min<uint32_t>(255, (p >> shift & 0xFF) + ((d >> shift & 0xFF) * keep + 127) / 255); };
    return 0xFF000000u | channel(16) << 16 | channel(8) << 8 | channel(0);
}

} // namespace

Painter::Painter(const DrawContext& c)
    : target_(c.target), clip_(c.clip), rop_(c.rop2), origin_(c.brushOrigin)
{
    if (target_ && !target_->IsNull())
        bounds_ = clip_ ? Intersected(target_->Rect(), clip_->Bounds()) : target_->Rect();
}

void Painter::UseColor(COLORREF color)
{
    color_ = ArgbOf(color);
    tile_ = nullptr;
}

bool Painter::UseBrush(const DeviceBrush& brush)
{
    if (brush.kind == DeviceBrush::Kind::Solid)
    {
        UseColor(brush.color);
        return true;
    }
    if (brush.kind != DeviceBrush::Kind::Tile || !brush.tile || brush.tile->IsNull())
        return false;
    tile_ = brush.tile;
    return true;
}

void Painter::Span(int y, int x0, int x1)
{
    if (y < bounds_.top || y >= bounds_.bottom)
        return;
    x0 = std::max(x0, static_cast<int>(bounds_.left));
    x1 = std::min(x1, static_cast<int>(bounds_.right));
    if (x0 >= x1)
        return;
    if (!clip_ || clip_->RectCount() == 1)
        return Write(y, x0, x1);
    // The band of the clip holding row y (bands are sorted and share their top and bottom; spans
    // within a band are sorted and apart), and in it the first span reaching past x0.
    const std::vector<RECT>& rects = clip_->Rects();
    const auto band =
        std::partition_point(rects.begin(), rects.end(), [y](const RECT& r) { return r.bottom <= y; });
    const auto bandEnd = std::partition_point(band, rects.end(), [y](const RECT& r) { return r.top <= y; });
    auto it = std::partition_point(band, bandEnd, [x0](const RECT& r) { return r.right <= x0; });
    for (; it != bandEnd && it->left < x1; ++it)
        Write(y, std::max(x0, static_cast<int>(it->left)), std::min(x1, static_cast<int>(it->right)));
}

void Painter::Fill(const RECT& rect)
{
    const RECT r = Intersected(rect, bounds_);
    if (IsEmpty(r))
        return;
    if (!clip_ || clip_->RectCount() == 1)
    {
        // Whole rows of a plain colour lie end to end: one run over all of them.
        if (r.left == 0 && r.right == target_->Width() && !tile_ && rop_ == R2_COPYPEN && !watch_)
        {
            target_->FillRows(r.top, r.bottom, color_);
            return;
        }
        for (int y = r.top; y < r.bottom; ++y)
            Write(y, r.left, r.right);
        return;
    }
    // Band by band (the clip's rectangles are disjoint, so each pixel is written once), and in a
    // band only the spans that meet the rectangle's columns.
    const std::vector<RECT>& rects = clip_->Rects();
    auto band =
        std::partition_point(rects.begin(), rects.end(), [&](const RECT& c) { return c.bottom <= r.top; });
    while (band != rects.end() && band->top < r.bottom)
    {
        const LONG top = band->top;
        const auto bandEnd =
            std::partition_point(band, rects.end(), [top](const RECT& c) { return c.top <= top; });
        const int y0 = std::max(r.top, band->top), y1 = std::min(r.bottom, band->bottom);
        for (auto it = std::partition_point(band, bandEnd, [&](const RECT& c) { return c.right <= r.left; });
             it != bandEnd && it->left < r.right; ++it)
        {
            const int x0 = std::max(r.left, it->left), x1 = std::min(r.right, it->right);
            for (int y = y0; y < y1; ++y)
                Write(y, x0, x1);
        }
        band = bandEnd;
    }
}

void Painter::Column(int x, int y0, int y1)
{
    if (x < bounds_.left || x >= bounds_.right)
        return;
    y0 = std::max(y0, static_cast<int>(bounds_.top));
    y1 = std::min(y1, static_cast<int>(bounds_.bottom));
    if (y0 >= y1)
        return;
    if (clip_ && clip_->RectCount() != 1)
        return SpanSink::Column(x, y0, y1);
    if (tile_ || rop_ != R2_COPYPEN)
    {
        for (int y = y0; y < y1; ++y)
            Write(y, x, x + 1);
        return;
    }
    uint32_t* pixel = target_->ColumnToWrite(x, y0, y1);
    const size_t stride = static_cast<size_t>(target_->Stride());
    if (watch_ && !changed_)
        for (int y = y0; y < y1; ++y, pixel += stride)
        {
            changed_ |= *pixel != color_;
            *pixel = color_;
        }
    else
        FillColumn(pixel, stride, y1 - y0, color_);
}

void Painter::Write(int y, int x0, int x1)
{
    uint32_t* row = target_->RowToWrite(y, x0, x1);
    if (watch_ && !changed_)
        changed_ = tile_ || rop_ != R2_COPYPEN ||
                   std::any_of(row + x0, row + x1, [&](uint32_t p) { return p != color_; });
    if (!tile_)
    {
        if (rop_ == R2_COPYPEN)
            FillPixels(row + x0, static_cast<size_t>(x1 - x0), color_);
        else
            for (int x = x0; x < x1; ++x)
                row[x] = Combine(rop_, color_, row[x]);
        return;
    }
    const int tw = tile_->Width();
    const uint32_t* in = tile_->Row(Mod(int64_t(y) - origin_.y, tile_->Height()));
    int tx = Mod(int64_t(x0) - origin_.x, tw);
    for (int x = x0; x < x1; ++x)
    {
        const uint32_t p = in[tx];
        if (++tx == tw)
            tx = 0;
        const uint32_t alpha = p >> 24;
        if (alpha == 0)
            continue; // see-through (the gaps of a transparent hatch)
        row[x] = Combine(rop_, alpha == 255 ? p : Over(p, row[x]), row[x]);
    }
}

// ---- Lines

namespace
{

// Which pixels of a styled pen's period are dashes: bit k for pixel k.
struct Dashes
{
    uint32_t on = 0;
    int period = 0;
};

Dashes DashesOf(UINT style)
{
    static const int kLengths[4][6] = {{18, 6}, {3, 3}, {9, 6, 3, 6}, {9, 3, 3, 3, 3, 3}};
    Dashes d;
    if (style < PS_DASH || style > PS_DASHDOTDOT)
        return d;
    for (int i = 0, dash = 1; i < 6 && kLengths[style - PS_DASH][i]; ++i, dash ^= 1)
        for (int k = 0; k < kLengths[style - PS_DASH][i]; ++k, ++d.period)
            if (dash)
                d.on |= 1u << d.period;
    return d;
}

int64_t FloorDiv(int64_t a, int64_t b)
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// The steps a line one pixel across takes before its minor coordinate moves (r_i below first
// reaching 1): half its length, a tie going to the smaller coordinate.
inline int64_t StepsBeforeMove(int64_t length, int sMinor)
{
    return sMinor > 0 ? (length + 2) / 2 : (length + 1) / 2;
}

// One line p -> q: p drawn, q not. `position` is the style's pixel count at p and moves on by the
// line's length.
void CosmeticLine(POINT p, POINT q, const Dashes& dashes, int64_t& position, const RECT& bounds,
                  scan::SpanSink& on, scan::SpanSink* gaps)
{
    const int64_t dx = int64_t(q.x) - p.x, dy = int64_t(q.y) - p.y;
    if (dx == 0 && dy == 0)
        return;
    // Steps run along the major axis; the minor coordinate of step i is the line's, rounded, with
    // halves going to the smaller coordinate: r_i = floor((2 i m + bias) / 2D).
    const bool xMajor = std::llabs(dx) >= std::llabs(dy);
    const int64_t major = xMajor ? dx : dy, minor = xMajor ? dy : dx;
    const int64_t length = std::llabs(major), m = std::llabs(minor);
    const int sMajor = major < 0 ? -1 : 1, sMinor = minor < 0 ? -1 : 1;
    const int64_t a0 = xMajor ? p.x : p.y, c0 = xMajor ? p.y : p.x;
    const int64_t bias = sMinor > 0 ? length - 1 : length;
    const int64_t start = position;
    position += length;

    // Only the steps that land within the bounds (all of them when both ends lie inside).
    auto within = [&](POINT v)
    { return v.x >= bounds.left && v.x < bounds.right && v.y >= bounds.top && v.y < bounds.bottom; };
    const bool inside = within(p) && within(q);
    if (inside && dashes.period == 0 && m <= 1)
    {
        // At most one pixel across (level and upright lines, and most lines of a dense curve): one
        // run, or two with the move between them.
        const int64_t move = m == 0 ? length : StepsBeforeMove(length, sMinor);
        auto run = [&](int64_t from, int64_t to, int64_t across)
        {
            if (from >= to)
                return;
            const int64_t s = a0 + sMajor * from, e = a0 + sMajor * (to - 1);
            const int low = static_cast<int>(std::min(s, e)), high = static_cast<int>(std::max(s, e) + 1);
            xMajor ? on.Span(static_cast<int>(across), low, high) : on.Column(static_cast<int>(across), low, high);
        };
        run(0, move, c0);
        run(move, length, c0 + sMinor);
        return;
    }
    int64_t first = 0, last = length - 1, r = 0, err = bias;
    if (!inside)
    {
        const int64_t amin = xMajor ? bounds.left : bounds.top,
                      amax = (xMajor ? bounds.right : bounds.bottom) - 1;
        const int64_t cmin = xMajor ? bounds.top : bounds.left,
                      cmax = (xMajor ? bounds.bottom : bounds.right) - 1;
        if (amin > amax || cmin > cmax)
            return;
        first = std::max<int64_t>(sMajor > 0 ? amin - a0 : a0 - amax, 0);
        last = std::min(sMajor > 0 ? amax - a0 : a0 - amin, length - 1);
        const int64_t rlo = sMinor > 0 ? cmin - c0 : c0 - cmax, rhi = sMinor > 0 ? cmax - c0 : c0 - cmin;
        if (m == 0)
        {
            if (rlo > 0 || rhi < 0)
                return;
        }
        else
        {
            first = std::max(first, -FloorDiv(-(2 * length * rlo - bias), 2 * m));
            last = std::min(last, FloorDiv(2 * length * (rhi + 1) - bias - 1, 2 * m));
        }
        if (first > last)
            return;
        r = FloorDiv(2 * first * m + bias, 2 * length);
        err = 2 * first * m + bias - 2 * length * r;
    }
    auto pixel = [&](int64_t i, scan::SpanSink& sink)
    {
        const int a = static_cast<int>(a0 + sMajor * i), c = static_cast<int>(c0 + sMinor * r);
        xMajor ? sink.Span(c, a, a + 1) : sink.Span(a, c, c + 1);
    };
    if (dashes.period == 0)
    {
        // Solid lines as runs: along their rows for x-major lines, down their columns for y-major
        // ones. A run ends at the step after which the minor coordinate moves on; on lines near an
        // axis its end is worked out at once rather than step by step.
        const bool longRuns = length >= 4 * m;
        // Steps to the next move of the minor coordinate: the fewest that take err to 2 length. A
        // run that starts just after a move (err in [0, 2m)) takes q or q - 1, q being the steps
        // from err = 0; a line's first run starts from its bias, length - 1 or length. Both follow
        // from one division a line (32-bit when it fits); a clipped start divides on its own.
        int64_t half = 0, rest = 0, q = 0;
        if (longRuns && m > 0)
        {
            const int64_t den = 2 * m;
            half = (length | den) >> 31 ? length / den : int64_t(uint32_t(length) / uint32_t(den));
            rest = length - half * den;
            q = 2 * half + (rest == 0 ? 0 : rest <= m ? 1 : 2);
        }
        auto stepsFrom = [&](int64_t e) -> int64_t
        {
            if (e >= 0 && e < 2 * m)
                return e + 2 * m * (q - 1) >= 2 * length ? q - 1 : q;
            if (e == length - 1)
                return half + 1;
            if (e == length)
                return half + (rest > 0 ? 1 : 0);
            const int64_t num = 2 * length - e + 2 * m - 1, den = 2 * m;
            return (num | den) >> 31 ? num / den : int64_t(uint32_t(num) / uint32_t(den));
        };
        for (int64_t i = first; i <= last;)
        {
            int64_t end = last;
            if (longRuns && m > 0)
            {
                const int64_t steps = stepsFrom(err);
                end = std::min(last, i + steps - 1);
            }
            else if (!longRuns)
                for (end = i; end < last && err + 2 * m * (end - i + 1) < 2 * length; ++end)
                {
                }
            const int64_t from = a0 + sMajor * i, to = a0 + sMajor * end;
            const int across = static_cast<int>(c0 + sMinor * r);
            const int low = static_cast<int>(std::min(from, to)),
                      high = static_cast<int>(std::max(from, to) + 1);
            xMajor ? on.Span(across, low, high) : on.Column(across, low, high);
            err += 2 * m * (end - i + 1);
            if (err >= 2 * length)
                err -= 2 * length, ++r;
            i = end + 1;
        }
        return;
    }
    int phase = dashes.period ? Mod(start + first, dashes.period) : 0;
    for (int64_t i = first; i <= last; ++i)
    {
        if (dashes.period == 0 || (dashes.on >> phase & 1))
            pixel(i, on);
        else if (gaps)
            pixel(i, *gaps);
        if (dashes.period && ++phase == dashes.period)
            phase = 0;
        err += 2 * m;
        if (err >= 2 * length)
            err -= 2 * length, ++r;
    }
}

scan::FixedPoint Fixed(PointF p)
{
    return scan::FixedPoint{std::llround(p.x * scan::kFixed), std::llround(p.y * scan::kFixed)};
}

// A polygon of up to eight points.
void FillPolygon(const PointF* points, size_t n, const RECT& bounds, scan::SpanSink& out)
{
    scan::FixedPoint fixed[8];
    int count = 0;
    for (size_t i = 0; i < n && i < 8; ++i)
        fixed[count++] = Fixed(points[i]);
    scan::ScanPolygons(fixed, &count, 1, true, bounds.top, bounds.bottom, out);
}

void FillPolygon(std::initializer_list<PointF> points, const RECT& bounds, scan::SpanSink& out)
{
    FillPolygon(points.begin(), points.size(), bounds, out);
}

// v rounded away from nought (a hair's breadth short of a whole number counts as that number).
double Away(double v)
{
    return std::copysign(std::ceil(std::fabs(v) - 1e-9), v);
}

// A wide line's two sides as whole-pixel offsets from its centre line, for a line going the unit
// direction d: the side to the left (x < 0; across a level line, the upper one) lies half the width
// away, rounded; the other lies the whole width across from it, the width's parts along x and y
// each rounded away from nought. A slanted line thus comes out a little wider than its pen rather
// than narrower, the same along its whole length.
std::pair<PointF, PointF> SideOffsets(PointF d, int width)
{
    double hx = -d.y * width / 2.0, hy = d.x * width / 2.0;
    if (hx > 0 || (hx == 0 && hy > 0))
        hx = -hx, hy = -hy;
    const PointF first{std::floor(hx + 0.5), std::floor(hy + 0.5)};
    return {first, PointF{first.x - Away(2 * hx), first.y - Away(2 * hy)}};
}

// How far in whole pixels a square end reaches past the line's end, for g the half width along
// the line pointing out of it: g rounded when it points up (or, level, left); otherwise twice g
// rounded away from nought less g rounded.
PointF SquareEnd(PointF g)
{
    const PointF rounded{std::floor(g.x + 0.5), std::floor(g.y + 0.5)};
    if (g.y < 0 || (g.y == 0 && g.x < 0))
        return rounded;
    return PointF{Away(2 * g.x) - rounded.x, Away(2 * g.y) - rounded.y};
}

// Whether the disc about the point (as Disc draws it) holds every pixel of r: its four corners are
// enough, the disc's rows being centred on one column and narrowing away from its middle row.
bool DiscCovers(PointF c, const scan::RoundedBox& disc, const RECT& r)
{
    auto pixel = [](double v) { return static_cast<int64_t>(std::clamp(std::floor(v + 0.5), -1e9, 1e9)); };
    const int64_t cx = pixel(c.x), cy = pixel(c.y);
    auto holds = [&](int64_t x, int64_t y)
    {
        const auto [x0, x1] = disc.Row(y - cy);
        return x - cx >= x0 && x - cx < x1;
    };
    return holds(r.left, r.top) && holds(r.right - 1, r.top) && holds(r.left, r.bottom - 1) &&
           holds(r.right - 1, r.bottom - 1);
}

// The pen's round end: the pixels of the ellipse as wide as the pen about the point (nearest
// whole pixel), as Ellipse draws it; `disc` is that ellipse about pixel 0, traced once for every
// disc drawn.
void Disc(PointF c, const scan::RoundedBox& disc, const RECT& bounds, scan::SpanSink& out)
{
    auto pixel = [](double v) { return static_cast<int64_t>(std::clamp(std::floor(v + 0.5), -1e9, 1e9)); };
    scan::RoundedBox box = disc;
    box.cx2 += 2 * pixel(c.x);
    box.cy2 += 2 * pixel(c.y);
    FillRounded(box, bounds, out);
}

} // namespace

bool IsStyled(UINT style)
{
    return DashesOf(style).period != 0;
}

bool DashAt(UINT style, int64_t position)
{
    const Dashes dashes = DashesOf(style);
    return dashes.period == 0 || (dashes.on >> Mod(position, dashes.period) & 1);
}

int64_t CosmeticLines(const POINT* points, size_t count, UINT style, const RECT& bounds, scan::SpanSink& on,
                      scan::SpanSink* gaps, bool mergeColumns, int64_t position)
{
    const Dashes dashes = DashesOf(style);
    // Consecutive runs down one column (of upright lines, as a thinned dense curve is mostly made
    // of, and of steep lines one column across, as an unthinned dense curve is) make one run of
    // pixels, written once: each line starts where the one before ended, so together they cover an
    // unbroken run.
    mergeColumns = mergeColumns && dashes.period == 0;
    bool pending = false;
    LONG runX = 0;
    int64_t runTop = 0, runBottom = 0; // rows, bottom exclusive
    auto flush = [&]
    {
        if (pending && runX >= bounds.left && runX < bounds.right)
        {
            const int64_t top = std::max<int64_t>(runTop, bounds.top),
                          bottom = std::min<int64_t>(runBottom, bounds.bottom);
            if (top < bottom)
                on.Column(static_cast<int>(runX), static_cast<int>(top), static_cast<int>(bottom));
        }
        pending = false;
    };
    // Rows [top, bottom) of column x: onto the run gathered when they meet it, else a run anew.
    auto gather = [&](LONG x, int64_t top, int64_t bottom)
    {
        if (pending && runX == x && top <= runBottom && bottom >= runTop)
        {
            runTop = std::min(runTop, top);
            runBottom = std::max(runBottom, bottom);
            return;
        }
        flush();
        pending = true;
        runX = x;
        runTop = top;
        runBottom = bottom;
    };
    for (size_t i = 0; i + 1 < count; ++i)
    {
        const POINT p = points[i], q = points[i + 1];
        const int64_t dx = int64_t(q.x) - p.x, dy = int64_t(q.y) - p.y;
        if (mergeColumns && std::llabs(dx) <= 1 && std::llabs(dy) > std::llabs(dx))
        {
            // p drawn, q not: steps [from, to) down from p are these rows.
            auto rows = [&](int64_t from, int64_t to)
            { return dy > 0 ? std::pair{p.y + from, p.y + to} : std::pair{p.y - to + 1, p.y - from + 1}; };
            const int64_t length = std::llabs(dy);
            const int64_t move = dx == 0 ? length : StepsBeforeMove(length, dx > 0 ? 1 : -1);
            const auto [top, bottom] = rows(0, move);
            gather(p.x, top, bottom);
            if (move < length)
            {
                const auto [nextTop, nextBottom] = rows(move, length);
                gather(q.x, nextTop, nextBottom);
            }
            continue;
        }
        flush();
        CosmeticLine(p, q, dashes, position, bounds, on, gaps);
    }
    flush();
    return position;
}

void FillRounded(const scan::RoundedBox& box, const RECT& bounds, scan::SpanSink& out)
{
    const int64_t top = std::max<int64_t>(box.Top(), bounds.top);
    const int64_t bottom = std::min<int64_t>(box.Bottom(), bounds.bottom);
    for (int64_t y = top; y < bottom; ++y)
    {
        const auto [x0, x1] = box.Row(y);
        if (x0 < x1)
            out.Span(static_cast<int>(y), static_cast<int>(std::max<int64_t>(x0, bounds.left - 1)),
                     static_cast<int>(std::min<int64_t>(x1, bounds.right + 1)));
    }
}

void WideLines(const PointF* points, size_t count, bool closed, const DevicePen& pen, const RECT& bounds,
               scan::SpanSet& out)
{
    // Points that repeat add nothing.
    std::vector<PointF> path;
    for (size_t i = 0; i < count; ++i)
        if (path.empty() || points[i].x != path.back().x || points[i].y != path.back().y)
            path.push_back(points[i]);
    if (closed && path.size() > 1 && path.front().x == path.back().x && path.front().y == path.back().y)
        path.pop_back();
    const double half = pen.width / 2.0;
    // Only the rows of the bounds are worked out: a shape's cost stays with the pixels it can touch
    // however wide the pen. (Columns beyond them are cut where the spans are painted.)
    const RECT& area = bounds;
    // The pen's round shape, centred on pixel 0: an even width's pixels lie half a pixel up and
    // left of the point, as the body of the line does.
    const int w = pen.width;
    const scan::RoundedBox disc = scan::RoundedBox::Of(RECT{-(w / 2), -(w / 2), w - w / 2, w - w / 2}, w, w);
    (void)disc.Row(0); // traces it now, for every copy
    if (path.size() == 1)
    {
        // A point: a round pen leaves a dot, other caps nothing.
        if (pen.endCap == PS_ENDCAP_ROUND)
            Disc(path[0], disc, area, out);
        return;
    }
    const size_t n = path.size(), segments = closed ? n : n - 1;
    // A pen so wide that one of its round joins or ends covers the whole of the bounds leaves
    // nothing there to work out: all of it is the pen's.
    if (!IsEmpty(bounds))
        for (size_t i = 0; i < n; ++i)
        {
            const bool end = !closed && (i == 0 || i + 1 == n);
            if ((end ? pen.endCap : pen.join) != (end ? PS_ENDCAP_ROUND : PS_JOIN_ROUND) ||
                !DiscCovers(path[i], disc, bounds))
                continue;
            for (int y = bounds.top; y < bounds.bottom; ++y)
                out.Span(y, bounds.left, bounds.right);
            return;
        }
    auto direction = [&](size_t i)
    {
        const PointF& a = path[i];
        const PointF& b = path[(i + 1) % n];
        const double len = std::hypot(b.x - a.x, b.y - a.y);
        return PointF{(b.x - a.x) / len, (b.y - a.y) / len};
    };
    for (size_t i = 0; i < segments; ++i)
    {
        PointF a = path[i], b = path[(i + 1) % n];
        const PointF d = direction(i);
        if (!closed && pen.endCap == PS_ENDCAP_SQUARE)
        {
            if (i == 0)
            {
                const PointF reach = SquareEnd(PointF{-d.x * half, -d.y * half});
                a = PointF{a.x + reach.x, a.y + reach.y};
            }
            if (i + 1 == segments)
            {
                const PointF reach = SquareEnd(PointF{d.x * half, d.y * half});
                b = PointF{b.x + reach.x, b.y + reach.y};
            }
        }
        const auto [e, f] = SideOffsets(d, pen.width);
        FillPolygon(
            {{a.x + e.x, a.y + e.y}, {b.x + e.x, b.y + e.y}, {b.x + f.x, b.y + f.y}, {a.x + f.x, a.y + f.y}},
            area, out);
    }
    // Ends and joints.
    for (size_t i = 0; i < n; ++i)
    {
        const bool end = !closed && (i == 0 || i + 1 == n);
        if (end)
        {
            if (pen.endCap == PS_ENDCAP_ROUND)
                Disc(path[i], disc, area, out);
            continue;
        }
        if (pen.join == PS_JOIN_ROUND)
        {
            Disc(path[i], disc, area, out);
            continue;
        }
        const PointF d1 = direction((i + n - 1) % n), d2 = direction(i);
        const PointF v = path[i];
        const double turn = d1.x * d2.y - d1.y * d2.x;
        if (turn == 0 && d1.x * d2.x + d1.y * d2.y > 0)
            continue; // straight on
        // The joint's outer side is opposite the way the path turns.
        const double side = turn > 0 ? -1 : 1;
        const PointF n1{-d1.y * half * side, d1.x * half * side}, n2{-d2.y * half * side, d2.x * half * side};
        const double cosine = (n1.x * n2.x + n1.y * n2.y) / (half * half);
        // The joint covers both lines' end faces, their outer and inner corners as drawn, and
        // between the outer corners a straight edge (bevel) or the point where the outer sides meet
        // (miter, at the nearest whole pixel): a convex shape, its corners taken in turn about the
        // vertex.
        auto face = [&](PointF d, PointF normal)
        {
            const auto [e, f] = SideOffsets(d, pen.width);
            return e.x * normal.x + e.y * normal.y > 0 ? std::pair{e, f} : std::pair{f, e};
        };
        const auto [o1, i1] = face(d1, n1);
        const auto [o2, i2] = face(d2, n2);
        PointF corners[5] = {{v.x + o1.x, v.y + o1.y},
                             {v.x + o2.x, v.y + o2.y},
                             {v.x + i1.x, v.y + i1.y},
                             {v.x + i2.x, v.y + i2.y}};
        size_t used = 4;
        // Miters up to ten times the half width; longer ones are bevelled.
        const double t = turn == 0 ? 0 : ((o2.x - o1.x) * d2.y - (o2.y - o1.y) * d2.x) / turn;
        if (pen.join == PS_JOIN_MITER && 1 + cosine >= 0.02 && std::fabs(t) <= 10 * half)
        {
            const PointF tip{v.x + o1.x + d1.x * t, v.y + o1.y + d1.y * t};
            corners[used++] = PointF{std::floor(tip.x + 0.5), std::floor(tip.y + 0.5)};
        }
        else if (d1.x == 0 || d1.y == 0)
        {
            // A level or upright line comes into a bevel at its last pixel, one short of the
            // vertex (a slanted one at the vertex): so the way the path runs through the corner
            // decides the bevel's pixels.
            corners[0] = PointF{corners[0].x - d1.x, corners[0].y - d1.y};
        }
        std::sort(corners, corners + used,
                  [&](PointF a, PointF b)
                  { return std::atan2(a.y - v.y, a.x - v.x) < std::atan2(b.y - v.y, b.x - v.x); });
        FillPolygon(corners, used, area, out);
    }
}

} // namespace raster

using namespace raster;

namespace
{

// The pen's pixels of lines through the points (closed: back to the first point): dashes to `on`,
// the gaps of styled pens to `gaps` (null: left as they are).
void StrokeSpans(const DrawContext& c, const POINT* points, size_t count, bool closed, const RECT& bounds,
                 scan::SpanSink& on, scan::SpanSink* gaps)
{
    if (c.pen.width <= 1)
    {
        std::vector<POINT> loop;
        if (closed)
        {
            loop.assign(points, points + count);
            loop.push_back(points[0]);
            points = loop.data();
            count = loop.size();
        }
        if (gaps && IsStyled(c.pen.style))
        {
            // Where lines cross, a pixel takes the dash or gap of the line drawn last.
            std::map<std::pair<int, int>, bool> marks; // (row, column): a dash
            struct Mark : scan::SpanSink
            {
                Mark(std::map<std::pair<int, int>, bool>& marks, bool dash) : marks_(marks), dash_(dash) {}
                void Span(int y, int x0, int x1) override
                {
                    for (int x = x0; x < x1; ++x)
                        marks_[{y, x}] = dash_;
                }
                std::map<std::pair<int, int>, bool>& marks_;
                bool dash_;
            } dashes(marks, true), spaces(marks, false);
            int64_t position = 0;
            for (size_t i = 0; i + 1 < count; ++i)
                position =
                    CosmeticLines(points + i, 2, c.pen.style, bounds, dashes, &spaces, false, position);
            for (const auto& [at, dash] : marks)
                (dash ? on : *gaps).Span(at.first, at.second, at.second + 1);
            return;
        }
        // Pixels written twice come out the same with these ops: lines down one column merge.
        CosmeticLines(points, count, c.pen.style, bounds, on, gaps,
                      c.rop2 == R2_COPYPEN || c.rop2 == R2_NOTCOPYPEN);
        return;
    }
    std::vector<PointF> path(count);
    for (size_t i = 0; i < count; ++i)
        path[i] = PointF{double(points[i].x), double(points[i].y)};
    scan::SpanSet set;
    WideLines(path.data(), count, closed, c.pen, bounds, set);
    set.Flush(on);
}

} // namespace

void Rasterizer::Polyline(const DrawContext& c, const POINT* points, size_t count)
{
    if (c.pen.style == PS_NULL || count == 0)
        return;
    Painter on(c), gaps(c);
    on.UseColor(c.pen.color);
    gaps.UseColor(c.bkColor);
    if (c.findUnchanged)
    {
        on.Watch();
        gaps.Watch();
    }
    StrokeSpans(c, points, count, false, on.Bounds(), on, c.bkMode == OPAQUE ? &gaps : nullptr);
    c.unchanged = c.findUnchanged && !on.Changed() && !gaps.Changed();
}

void Rasterizer::Polygons(const DrawContext& c, const POINT* points, const int* counts, size_t polygons)
{
    Painter pen(c), gaps(c), fill(c);
    pen.UseColor(c.pen.color);
    gaps.UseColor(c.bkColor);
    size_t total = 0;
    for (size_t i = 0; i < polygons; ++i)
        total += static_cast<size_t>(counts[i]);
    auto scanFill = [&](scan::SpanSink& out)
    {
        std::vector<scan::FixedPoint> fixed(total);
        for (size_t i = 0; i < total; ++i)
            fixed[i] =
                scan::FixedPoint{int64_t(points[i].x) * scan::kFixed, int64_t(points[i].y) * scan::kFixed};
        scan::ScanPolygons(fixed.data(), counts, polygons, c.polyFillMode == WINDING, fill.Bounds().top,
                           fill.Bounds().bottom, out);
    };
    auto stroke = [&](scan::SpanSink& on, scan::SpanSink* gapsTo)
    {
        if (c.pen.style != PS_NULL)
            for (size_t i = 0, first = 0; i < polygons; first += static_cast<size_t>(counts[i++]))
                StrokeSpans(c, points + first, static_cast<size_t>(counts[i]), true, pen.Bounds(), on,
                            gapsTo);
    };
    // Where a pixel comes out the same whatever it held and however often it is written, and no gaps
    // of a styled pen are painted, the fill goes first and the outlines over it as they come.
    if ((c.rop2 == R2_COPYPEN || c.rop2 == R2_NOTCOPYPEN) && !(c.bkMode == OPAQUE && IsStyled(c.pen.style)))
    {
        if (fill.UseBrush(c.brush))
            scanFill(fill);
        stroke(pen, nullptr);
        return;
    }
    // Otherwise the outlines first, so the fill can be painted around them.
    scan::SpanSet penSet, gapSet;
    stroke(penSet, c.bkMode == OPAQUE ? &gapSet : nullptr);
    scan::SpanList penSpans, gapSpans;
    penSet.Flush(penSpans);
    gapSet.Flush(gapSpans);
    if (fill.UseBrush(c.brush))
    {
        scan::Outside aroundGaps(gapSpans, fill);
        scan::Outside aroundPen(penSpans, aroundGaps);
        scanFill(aroundPen);
    }
    penSpans.Flush(pen);
    // Where a dash of one line crosses a gap of another, the dash shows.
    scan::Outside gapsAroundPen(penSpans, gaps);
    gapSpans.Flush(gapsAroundPen);
}

void Rasterizer::FillRect(const DrawContext& c, const RECT& rect, const DeviceBrush& brush)
{
    Painter p(c);
    if (!p.UseBrush(brush))
        return;
    p.Fill(rect);
}

void Rasterizer::Points(const DrawContext& c, const POINT* points, size_t count, COLORREF color)
{
    Painter p(c);
    p.UseColor(color);
    for (size_t i = 0; i < count; ++i)
        p.Span(points[i].y, points[i].x, points[i].x + 1);
}

} // namespace kel::gdi
