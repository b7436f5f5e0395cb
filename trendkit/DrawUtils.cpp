// Drawing utilities shared by the real-time types: values to pixels, clipping to the plot area and
// back, invalidation, pens, the fixed colour tests and the bargraph builder's label codes.
#include "TrendkitInternal.h"

#include <algorithm>
#include <cmath>

namespace trendkit
{
namespace
{

// Converts data values to plot pixels and supplies the clipping, invalidation, rectangle, pen,
// colour and code helpers used while drawing. PixelScale reads a ranged object's world bounds
// (filled by CopyGraphRanges) and its axis's linear or log setting once, then maps each value;
// MapValuesToPixels applies it to an array. Every drawing call picks its DC through DrawingDC,
// which prefers a metafile, then a print copy, then the build DC, and IsCopying tests for the
// first two. SetPlotClip narrows clipping before drawing inside the plot, and SetGraphClip widens
// it again afterwards.
constexpr double kPixelLow = -20000.0;
constexpr double kPixelHigh = 32000.0;

// Keeps GDI coordinates valid for wild values (and NaN) before the conversion to int.
int Clamped(double pixel)
{
    if (!(pixel >= kPixelLow))
        return static_cast<int>(kPixelLow);
    if (pixel > kPixelHigh)
        return static_cast<int>(kPixelHigh);
    return static_cast<int>(pixel);
}

const AxisDesc* Axis(GrDesc* graph, int number)
{
    // Object number 0 means no axis and is never looked up; a non-axis object also gives null,
    // which makes PixelScale linear.
    ObjDesc* o = number ? GetObjDesc(graph, number, nullptr) : nullptr;
    return o && o->type == PK_TYPE_AXIS ? reinterpret_cast<const AxisDesc*>(o) : nullptr;
}

// A log axis keeps its range as changed since in its log bounds; the axis's own bounds serve an
// axis that never had them.
struct LogRange
{
    float low, high;
};
LogRange LogRangeOf(const AxisDesc* axis, float low, float high)
{
    // Bounds at or below zero cannot be logged, so both stored log bounds must be positive to be
    // used.
    if (axis != nullptr && axis->logMin > 0 && axis->logMax > 0)
        return {axis->logMin, axis->logMax};
    return {low, high};
}

} // namespace

bool IsCopying(GrDesc* graph)
{
    return graph->metafileDc != nullptr || graph->printCopy != nullptr;
}

HDC DrawingDC(GrDesc* graph)
{
    // Metafile output wins over a print copy, and either one wins over the screen's build DC.
    if (graph->metafileDc)
        return graph->metafileDc;
    if (graph->printCopy)
        return graph->printCopy;
    return graph->buildDc;
}

// Direction 1 selects the vertical case (Y axis, measured up from the plot's bottom); any other
// direction maps along X from the left edge.
PixelScale::PixelScale(GrDesc* graph, const RtRangedDesc& object, int direction) : across_(direction != 1)
{
    const RECT& plot = graph->plot;
    const AxisDesc* axis = Axis(graph, across_ ? object.rt.head.xAxis : object.rt.head.yAxis);
    const LogRange range = across_ ? LogRangeOf(axis, axis ? axis->xMin : 0, axis ? axis->xMax : 0)
                                   : LogRangeOf(axis, axis ? axis->yMin : 0, axis ? axis->yMax : 0);
    // Log mapping needs a log-scaled axis with both bounds positive; otherwise the linear span is
    // used.
    log_ = axis && axis->scale == 1 && range.low > 0 && range.high > 0;
    decades_ = log_ ? std::log10(static_cast<double>(range.high) / range.low) : 0.0;
    logLow_ = range.low;
    low_ = across_ ? object.xLow : object.yLow;
    span_ = across_ ? object.xSpan : object.ySpan;
    origin_ = across_ ? plot.left : plot.bottom;
    length_ = across_ ? plot.right - plot.left : plot.bottom - plot.top;
    // A value at or below zero on a log axis lies two pixels outside the plot.
    outside_ = across_ ? plot.left - 2.0 * graph->unitsPerPixelX : plot.bottom + 2.0 * graph->unitsPerPixelY;
}

int PixelScale::operator()(float value) const
{
    const double v = value;
    double p = origin_;
    if (log_)
    {
        // A zero decade count (equal log bounds) leaves every value at the origin.
        if (v <= 0)
            p = outside_;
        else if (decades_ != 0)
            p = across_ ? std::trunc(std::log10(v / logLow_) / decades_ * length_ + origin_)
                        : std::trunc(origin_ - std::log10(v / logLow_) / decades_ * length_);
    }
    else if (span_ != 0)
        p = across_ ? std::trunc((v - low_) * (length_ / span_)) + origin_
                    : origin_ - std::trunc((v - low_) * (length_ / span_));
    return Clamped(p);
}

void MapValuesToPixels(GrDesc* graph, RtRangedDesc* object, const float* values, int* pixels, int n)
{
    // The scale is built once and reused for all n values; pixels must hold at least n entries.
    const PixelScale scale(graph, *object, object->direction);
    for (int i = 0; i < n; ++i)
        pixels[i] = scale(values[i]);
}

void SetPlotClip(GrDesc* graph, HDC dc)
{
    RECT plot = graph->plot;
    // On screen, a clip box already inside the plot is left as it is, and otherwise the left edge
    // moves right by one pixel's worth of logical units; copies skip both steps.
    if (!IsCopying(graph))
    {
        RECT box{};
        GetClipBox(dc, &box);
        if (box.left >= plot.left && box.top >= plot.top && box.right <= plot.right &&
            box.bottom <= plot.bottom)
            return;
        plot.left += graph->unitsPerPixelX;
    }
    TopDesc* top = Lib().top;
    // SelectClipRgn selects a copy of the region, so the library keeps ownership of the top-level
    // clip region; the plot rectangle is then intersected with it.
    if (top && top->clipRegion)
        SelectClipRgn(dc, top->clipRegion);
    IntersectClipRect(dc, plot.left, plot.top, plot.right, plot.bottom);
}

void SetGraphClip(GrDesc* graph, HDC dc)
{
    if (!IsCopying(graph))
    {
        RECT box{};
        GetClipBox(dc, &box);
        // On screen, a clip narrower than the graph's logical width is removed altogether, and a
        // clip that is wide enough is kept.
        if (box.right - box.left < graph->logWidth)
            SelectClipRgn(dc, nullptr);
        return;
    }
    TopDesc* top = Lib().top;
    if (top && top->clipRegion)
        SelectClipRgn(dc, top->clipRegion);
    IntersectClipRect(dc, 0, 0, graph->logWidth, graph->logHeight);
}

void SnapToPixels(HDC dc, int direction, int* values, int n)
{
    // In blocks, each with the origin in front.
    constexpr int kBlock = 512;
    // One slot is kept for the origin, which comes first in each block, so each block holds 513
    // points.
    POINT points[kBlock + 1];
    for (int from = 0; from < n; from += kBlock)
    {
        const int count = std::min(kBlock, n - from);
        points[0] = POINT{0, 0};
        for (int i = 0; i < count; ++i)
            points[i + 1] = direction == 1 ? POINT{values[from + i], 0} : POINT{0, values[from + i]};
        // Converting to device units and back rounds each value to whole device pixels;
        // subtracting the origin's converted value then gives an offset rather than a position.
        LPtoDP(dc, points, count + 1);
        DPtoLP(dc, points, count + 1);
        for (int i = 0; i < count; ++i)
            values[from + i] = direction == 1 ? points[i + 1].x - points[0].x : points[i + 1].y - points[0].y;
    }
}

void InvalidateGraphRect(GrDesc* graph, const RECT* rect)
{
    // The layout flag is cleared before the repaint is queued; FALSE asks Windows not to erase the
    // background.
    graph->layoutChanged = 0;
    InvalidateRect(graph->window, rect, FALSE);
}

void GrowRect(RECT* r, int dx, int dy)
{
    r->left -= dx;
    r->right += dx;
    r->top -= dy;
    r->bottom += dy;
}

bool PointInRect(const RECT& r, POINT p)
{
    // Edges are normalised first, so a rectangle given right-to-left or bottom-to-top still works;
    // the right and bottom edges are excluded.
    const RECT o = {std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
                    std::max(r.top, r.bottom)};
    return p.x >= o.left && p.x < o.right && p.y >= o.top && p.y < o.bottom;
}

bool RectsMeet(const RECT& a, const RECT& b)
{
    // The comparison is strict, so rectangles that only share an edge do not meet; both rectangles
    // are taken as normalised.
    return std::max(a.left, b.left) < std::min(a.right, b.right) &&
           std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

RECT UnitedRect(const RECT& a, const RECT& b)
{
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

void CopyGraphRanges(GrDesc* graph, RtRangedDesc* object)
{
    object->xLow = graph->worldXFrom;
    object->xHigh = graph->worldXTo;
    object->yLow = graph->worldYFrom;
    object->yHigh = graph->worldYTo;
    // The spans are derived here; PixelScale divides by them only when they are not zero.
    object->xSpan = object->xHigh - object->xLow;
    object->ySpan = object->yHigh - object->yLow;
}

HPEN CreateSelectPen(HDC dc, const LOGPEN* pen)
{
    HPEN created = pen ? CreatePenIndirect(pen) : nullptr;
    // A null LOGPEN and a failed creation are both reported as PK_MSG_NO_PEN, and the DC is left
    // untouched.
    if (created == nullptr)
    {
        RTErrHdlr(PK_MSG_NO_PEN, 0, nullptr);
        return nullptr;
    }
    // The pen that is displaced is deleted, so it must not be needed elsewhere. The new pen stays
    // selected and belongs to the caller.
    if (HGDIOBJ old = SelectObject(dc, created))
        DeleteObject(old);
    return created;
}

bool IsStockColour(COLORREF colour)
{
    return colour == RGB(0xC0, 0xC0, 0xC0) || colour == RGB(0x80, 0x80, 0x80) ||
           colour == RGB(0xFF, 0xFF, 0xFF);
}

// Codes 1 and 2 share one result, as do 10 and 11; every unlisted code, including 6 to 8, 12 and
// above, and negatives, maps to 0.
int BarLabelCode(int code)
{
    switch (code)
    {
    case 0:
        return 15;
    case 1:
    case 2:
        return 14;
    case 3:
        return 4;
    case 4:
        return 7;
    case 5:
        return 1;
    case 9:
        return 6;
    case 10:
    case 11:
        return 5;
    default:
        return 0;
    }
}

} // namespace trendkit
