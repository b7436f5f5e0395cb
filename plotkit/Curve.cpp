// Curve drawing: the curve object (type 1) shows one data set as a line, a line with markers,
// markers alone or bars. Its points are computed once in logical units through the curve's axes and
// reused until an axis or the data change. A plain line on the screen is drawn straight from its
// data instead, mapped and thinned per pixel column in one pass (ColumnThinning.h); its points are
// computed only when a pick or an erase asks for them.
#include "ColumnThinning.h"
#include "PlotkitInternal.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace plotkit
{
namespace
{

constexpr int kMinLog = -20000, kMaxLog = 32000;
constexpr int kPolylineRun = 1025;     // points per Polyline call
constexpr int kMaxPolygonFill = 14999; // a filled line of more points is drawn as bars
constexpr int kWaitCursorPoints = 5001;

// ---- The data set seen by a curve ---------------------------------------------------------------

// The curve's data set while it is still the one the curve was bound to.
const DataSetDesc* DataOf(const CurveDesc* c)
{
    const DataSetDesc* set = c->data.number ? DataSetAt(c->data.number) : nullptr;
    return set && set == c->data.set && set->x && set->y ? set : nullptr;
}

bool HasMarks(const DataSetDesc* set)
{
    return set && set->badMap && set->yPerX < 2;
}

// ---- Computed points ----------------------------------------------------------------------------

POINT* Points(CurveDesc* c)
{
    return c->points ? static_cast<POINT*>(GlobalLock(c->points)) : nullptr;
}

void DropPoints(CurveDesc* c)
{
    GlobalFree(c->points);
    GlobalFree(c->splinePoints);
    c->points = c->splinePoints = nullptr;
    c->pointsValid = 0;
    c->splineCount = 0;
}

int ClampLog(double v)
{
    v = v > kMinLog ? v : kMinLog; // also NaN
    v = v < kMaxLog ? v : kMaxLog;
    return static_cast<int>(v);
}

// Whole logical units of a computed length or position, bounded so that no value overflows.
int ToInt(double v)
{
    return v == v ? static_cast<int>(std::clamp(v, -1e9, 1e9)) : 0;
}

AxisDesc* AxisAt(GrDesc* graph, int number)
{
    ObjDesc* o = ObjectAt(graph, number);
    return o && o->type == PK_TYPE_AXIS ? reinterpret_cast<AxisDesc*>(o) : nullptr;
}

// One direction of the mapping from world values to logical units.
struct Scale
{
    bool log = false;
    double from = 0, to = 1; // world range (linear)
    double logFrom = 1, logTo = 10;
    double origin = 0, length = 0; // logical position of `from` and signed extent
    double factor = 0;             // linear: logical units per world unit
    double logFactor = 0;          // logarithmic: logical units per decade

    void Prepare()
    {
        factor = to != from ? length / (to - from) : 0;
        logFactor = logFrom > 0 && logTo > 0 && logTo != logFrom ? length / std::log10(logTo / logFrom) : 0;
    }
    double Map(double v) const
    {
        if (log)
            return origin + logFactor * std::log10(v / logFrom);
        return origin + (v - from) * factor;
    }
};

Scale MakeScale(GrDesc* graph, const CurveDesc* c, bool x)
{
    Scale s;
    const AxisDesc* axis = AxisAt(graph, x ? c->head.xAxis : c->head.yAxis);
    s.from = x ? c->xMin : c->yMin;
    s.to = x ? c->xMax : c->yMax;
    s.log = axis ? axis->scale == 1 : (x ? graph->scaleX : graph->scaleY) == 1;
    s.logFrom = axis ? axis->logMin : (x ? graph->lastXFrom : graph->lastYFrom);
    s.logTo = axis ? axis->logMax : (x ? graph->lastXTo : graph->lastYTo);
    const RECT& p = graph->plot;
    s.origin = x ? p.left : p.bottom;
    s.length = x ? p.right - p.left : -(p.bottom - p.top);
    s.Prepare();
    return s;
}

// A zero or negative value on a logarithmic axis: the user may stop, else the axis turns linear.
// True when the computation is to stop.
bool RefuseLogValue(GrDesc* graph, CurveDesc* c, bool x, int index)
{
    const std::string where = std::string(x ? "X #" : "Y #") + std::to_string(index);
    if (ErrHdlr(8, 2, where.c_str()) == 1)
        return true;
    if (AxisDesc* axis = AxisAt(graph, x ? c->head.xAxis : c->head.yAxis))
    {
        axis->scale = 0;
        UpdateAxisStyle(graph, GlobalHandle(axis), axis);
    }
    else
        (x ? graph->scaleX : graph->scaleY) = 0;
    InvalidateRect(graph->window, nullptr, TRUE);
    return false;
}

// A data point in logical units; false for a zero or negative value on a logarithmic axis.
struct PointMapper
{
    Scale sx, sy;
    const DataSetDesc* data;
    size_t step;

    PointMapper(GrDesc* graph, const CurveDesc* c, const DataSetDesc* set)
        : sx(MakeScale(graph, c, true)), sy(MakeScale(graph, c, false)), data(set),
          step(static_cast<size_t>(std::max(1, static_cast<int>(set->yPerX))))
    {
    }
    bool Map(int i, POINT& p) const
    {
        const double x = data->x[i], y = data->y[static_cast<size_t>(i) * step];
        if ((sx.log && !(x > 0)) || (sy.log && !(y > 0)))
            return false;
        p = POINT{ClampLog(sx.Map(x)), ClampLog(sy.Map(y))};
        return true;
    }
    // Points from .. from + count - 1 into `out`; false when one is refused.
    bool MapBlock(int from, int count, POINT* out) const
    {
        if (sx.log || sy.log || step != 1)
        {
            for (int k = 0; k < count; ++k)
                if (!Map(from + k, out[k]))
                    return false;
            return true;
        }
        MapLinear(data->x + from, data->y + from, count, sx, sy, out);
        return true;
    }

    // Linear both ways: the same sums as Map, four points at a time where the processor can.
    static void MapLinear(const float* xs, const float* ys, int count, const Scale& sx, const Scale& sy,
                          POINT* out)
    {
        const double xOrigin = sx.origin, xFrom = sx.from, xFactor = sx.factor;
        const double yOrigin = sy.origin, yFrom = sy.from, yFactor = sy.factor;
        int k = 0;
#if defined(__x86_64__)
        if (thinning::HasAvx2())
            k = MapLinearFour(xs, ys, count, sx, sy, out);
#endif
        for (; k < count; ++k)
            out[k] = POINT{ClampLog(xOrigin + (double(xs[k]) - xFrom) * xFactor),
                           ClampLog(yOrigin + (double(ys[k]) - yFrom) * yFactor)};
    }

#if defined(__x86_64__)
    // The leading multiple of four of the points, mapped as MapLinear does; returns how many. The
    // same operations in the same order, each rounded as the single one is; max and min against the
    // bounds clamp as ClampLog does, NaN included (both give their second operand then).
    __attribute__((target("avx2"))) static int MapLinearFour(const float* xs, const float* ys, int count,
                                                             const Scale& sx, const Scale& sy, POINT* out)
    {
        const __m256d xOrigin = _mm256_set1_pd(sx.origin), xFrom = _mm256_set1_pd(sx.from),
                      xFactor = _mm256_set1_pd(sx.factor);
        const __m256d yOrigin = _mm256_set1_pd(sy.origin), yFrom = _mm256_set1_pd(sy.from),
                      yFactor = _mm256_set1_pd(sy.factor);
        const int four = count & ~3;
        for (int k = 0; k < four; k += 4)
        {
            const __m128i x = MapFour(xs + k, xOrigin, xFrom, xFactor),
                          y = MapFour(ys + k, yOrigin, yFrom, yFactor);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), _mm_unpacklo_epi32(x, y));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k + 2), _mm_unpackhi_epi32(x, y));
        }
        return four;
    }

    __attribute__((target("avx2"))) static __m128i MapFour(const float* v, __m256d origin, __m256d from,
                                                           __m256d factor)
    {
        const __m256d d = _mm256_cvtps_pd(_mm_loadu_ps(v));
        const __m256d m = _mm256_add_pd(origin, _mm256_mul_pd(_mm256_sub_pd(d, from), factor));
        return _mm256_cvttpd_epi32(
            _mm256_min_pd(_mm256_max_pd(m, _mm256_set1_pd(kMinLog)), _mm256_set1_pd(kMaxLog)));
    }
#endif
};

// The bounding box of n > 0 points.
RECT BoundingBox(const POINT* pts, int n)
{
    RECT box{pts[0].x, pts[0].y, pts[0].x, pts[0].y};
    for (int i = 1; i < n; ++i)
    {
        box.left = std::min(box.left, pts[i].x);
        box.right = std::max(box.right, pts[i].x);
        box.top = std::min(box.top, pts[i].y);
        box.bottom = std::max(box.bottom, pts[i].y);
    }
    return box;
}

// What the computed points give the curve: its extent (their bounding box) and the baseline.
void SetExtentAndBaseline(GrDesc* graph, CurveDesc* c, const RECT& box)
{
    c->head.extent = box;
    // Baseline: the X axis line.
    const RECT& p = graph->plot;
    const AxisDesc* xAxis = AxisAt(graph, c->head.xAxis);
    const AxisDesc* yAxis = AxisAt(graph, c->head.yAxis);
    if (yAxis && yAxis->scale == 1)
        c->baseline = xAxis && xAxis->yIntercept > yAxis->logMin ? p.top : p.bottom;
    else if (xAxis && c->yMax != c->yMin)
        c->baseline =
            ClampLog(p.bottom - (p.bottom - p.top) * (static_cast<double>(xAxis->yIntercept) - c->yMin) /
                                    (static_cast<double>(c->yMax) - c->yMin));
    else
        c->baseline = p.bottom;
}

bool ComputePoints(GrDesc* graph, HDC dc, CurveDesc* c)
{
    const DataSetDesc* data = DataOf(c);
    if (data == nullptr)
        return false;
    const int n = data->count;
    DropPoints(c);
    if (n <= 0)
        return true;
    HCURSOR previous = nullptr;
    if (n >= kWaitCursorPoints)
        previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    HGLOBAL block = GlobalAlloc(GPTR, static_cast<SIZE_T>(n) * sizeof(POINT));
    if (block == nullptr)
    {
        if (n >= kWaitCursorPoints)
            SetCursor(previous);
        ErrHdlr(53, 0, nullptr);
        return false;
    }
    auto* pts = static_cast<POINT*>(GlobalLock(block));
    const bool marks = HasMarks(data);
    bool done = false, stopped = false;
    // At most one restart per direction: a refused logarithmic axis turns linear.
    for (int pass = 0; pass < 3 && !done && !stopped; ++pass)
    {
        const PointMapper mapper(graph, c, data);
        done = true;
        for (int i = 0; i < n; ++i)
        {
            if (mapper.Map(i, pts[i]))
                continue;
            if (marks && !IsGoodPoint(data, i))
            {
                pts[i] = POINT{kMinLog, kMinLog};
                continue;
            }
            const bool onX = mapper.sx.log && !(data->x[i] > 0);
            stopped = RefuseLogValue(graph, c, onX, i);
            done = false;
            break;
        }
    }
    if (n >= kWaitCursorPoints)
        SetCursor(previous);
    if (!done)
    {
        GlobalFree(block);
        return false;
    }
    SetExtentAndBaseline(graph, c, BoundingBox(pts, n));
    c->points = block;
    c->pointsValid = n;
    if (c->spline && c->head.subKind == 3 && dc)
        c->splinePoints = SplinePoints(graph, dc, pts, n, &c->splineCount);
    return true;
}

// ---- Drawing ------------------------------------------------------------------------------------

// A plain line: one solid pen, no marks, no fill, no spline.
bool PlainLine(const GrDesc* graph, const CurveDesc* c, const DataSetDesc* data, HDC dc)
{
    return c->head.subKind == 3 && !c->fillArea && !c->spline && !HasMarks(data) &&
           c->head.line.style == PS_SOLID && RasterScreen(graph, dc);
}

// The points of a plain line on a raster screen straight from the data: each mapped and thinned
// per pixel column in the same pass, with no array of all the points, or, for a line of a few
// points a column, only mapped; the curve's extent and baseline as computing its points gives them. False, with nothing changed, when a point needs the
// full computation (a zero or negative value on a logarithmic axis).
bool ThinFromData(GrDesc* graph, HDC dc, CurveDesc* c, const DataSetDesc* data, std::vector<POINT>& thinned)
{
    const int n = data->count;
    // The wait cursor while the points are due (not at each repaint that maps them again).
    const bool wait = n >= kWaitCursorPoints && c->recompute;
    HCURSOR previous = nullptr;
    if (wait)
        previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    const PointMapper mapper(graph, c, data);
    const DeviceColumns columns(dc);
    // Thinning pays where the plot's pixel columns hold several points each; fewer than three a
    // column are taken as they come, only mapped.
    const RECT& plot = graph->plot;
    const double across = std::fabs(double(columns(plot.right)) - double(columns(plot.left))) + 1;
    RECT box{};
    bool mapped = true;
    if (n < 3 * across)
    {
        thinned.resize(static_cast<size_t>(n));
        for (int from = 0; from < n && mapped; from += kThinBlock)
            mapped = mapper.MapBlock(from, std::min(kThinBlock, n - from), thinned.data() + from);
        if (mapped)
            box = BoundingBox(thinned.data(), n);
    }
    else
    {
        POINT block[kThinBlock];
        auto source = [&](int from, int count)
        { return mapper.MapBlock(from, count, block) ? block : nullptr; };
        thinned.reserve(static_cast<size_t>(std::min(n, 8192)));
        mapped = ThinByColumn(columns, n, source, thinned, &box);
    }
    if (wait)
        SetCursor(previous);
    if (!mapped)
        return false;
    SetExtentAndBaseline(graph, c, box);
    return true;
}

// One polyline through the points (a lone point: its pixel).
void DrawLine(HDC dc, const POINT* pts, int n, COLORREF color)
{
    if (n == 1)
    {
        SetPixel(dc, pts[0].x, pts[0].y, color);
        return;
    }
    for (int start = 0; start < n - 1; start += kPolylineRun - 1)
        Polyline(dc, pts + start, std::min(kPolylineRun, n - start));
}

void DrawPolyline(GrDesc* graph, CurveDesc* c, HDC dc, const POINT* pts, int n, const DataSetDesc* skipBad)
{
    if (n <= 0)
        return;
    if (skipBad)
    {
        n = std::min(n, skipBad->count);
        int i = 0;
        while (i < n && !IsGoodPoint(skipBad, i))
            ++i;
        if (i == n)
            return;
        MoveToEx(dc, pts[i].x, pts[i].y, nullptr);
        bool previousGood = true;
        for (++i; i < n; ++i)
        {
            const bool good = IsGoodPoint(skipBad, i);
            if (good && !previousGood)
            {
                MoveToEx(dc, pts[i].x, pts[i].y, nullptr);
                SetPixel(dc, pts[i].x, pts[i].y, c->head.line.color);
            }
            else if (good)
                LineTo(dc, pts[i].x, pts[i].y);
            previousGood = good;
        }
        return;
    }
    SetBkMode(dc, TRANSPARENT);
    std::vector<POINT> thinned;
    if (n > 4 && c->head.line.style == PS_SOLID && RasterScreen(graph, dc))
    {
        thinned = ThinnedPolyline(dc, pts, n);
        pts = thinned.data();
        n = static_cast<int>(thinned.size());
    }
    DrawLine(dc, pts, n, c->head.line.color);
}

HPEN CurvePen(GrDesc* graph, HDC dc, const LineDesc& line)
{
    LOGPEN pen{};
    pen.lopnStyle = static_cast<UINT>(line.style);
    pen.lopnWidth.x = line.widthX;
    pen.lopnColor = line.color;
    return SelectPenIndirect(graph, dc, &pen);
}

// The colour a flashing 3-D bar shades with: each channel 0x40 darker, none below 0.
COLORREF FlashShade(COLORREF color)
{
    auto down = [](int v) { return v > 0x40 ? v - 0x40 : 0; };
    return RGB(down(GetRValue(color)), down(GetGValue(color)), down(GetBValue(color)));
}

bool Vertical(const CurveDesc* c)
{
    return c->head.subKind == 6 || c->head.subKind == 8;
}

} // namespace

bool RasterScreen(const GrDesc* graph, HDC dc)
{
    return !graph->printCopy && !RecordsMetafile(graph) && GetDeviceCaps(dc, TECHNOLOGY) == DT_RASDISPLAY;
}

// Bar width in logical units; the baseline (value 0 line, clamped to the plot) and the half width.
int BarGeometry(HDC dc, CurveDesc* c, GrDesc* graph, int* baseline, int* half)
{
    const RECT& p = graph->plot;
    const bool vertical = Vertical(c);
    int width = ToInt(static_cast<double>(vertical ? p.right - p.left : p.bottom - p.top) * c->barWidth);
    const AxisDesc* axis = AxisAt(graph, vertical ? c->head.yAxis : c->head.xAxis);
    int base = 0;
    if (vertical)
    {
        if (axis && axis->scale == 1)
            base = axis->logMax >= axis->logMin ? p.bottom : p.top;
        else
        {
            const double range = static_cast<double>(c->yMax) - c->yMin;
            base = range != 0 ? ToInt(p.bottom + (p.bottom - p.top) * static_cast<double>(c->yMin) / range)
                              : p.bottom;
            base = std::clamp<int>(base, std::min(p.top, p.bottom), std::max(p.top, p.bottom));
        }
    }
    else
    {
        if (axis && axis->scale == 1)
            base = axis->logMax >= axis->logMin ? p.left : p.right;
        else
        {
            const double range = static_cast<double>(c->xMax) - c->xMin;
            base = range != 0 ? ToInt(p.left - (p.right - p.left) * static_cast<double>(c->xMin) / range)
                              : p.left;
            base = std::clamp<int>(base, std::min(p.left, p.right), std::max(p.left, p.right));
        }
    }
    if (baseline)
        *baseline = base;
    int h = width / 2;
    if (dc && !RecordsMetafile(graph) && width > 0)
        OddPixel(dc, &width, &h, vertical ? 1 : 2);
    if (half)
        *half = h;
    return width;
}

namespace
{

// The rectangle of the bar of point `pt`: from the baseline to the value, across the bar as its
// justification places it (pixel: the logical size of one output pixel across the bar).
RECT BarRectAt(const CurveDesc* c, POINT pt, int base, int width, int half, int pixel)
{
    const bool vertical = Vertical(c);
    const int along = vertical ? pt.x : pt.y;
    const int value = vertical ? pt.y : pt.x;
    int from = along - half, to = along + half + (width > 0 ? 0 : 1);
    if (c->barPosition == 0 || c->barPosition == 1)
        from = along - width, to = along;
    else if (c->barPosition == 2 || c->barPosition == 4)
        from = along, to = along + width;
    if (to == from)
        to = from + pixel;
    return vertical ? RECT{from, std::min(value, base), to, std::max(value, base)}
                    : RECT{std::min(value, base), from, std::max(value, base), to};
}

// The logical size of one output pixel across a curve's bars.
int BarPixel(GrDesc* graph, const CurveDesc* c)
{
    int pxX = 1, pxY = 1;
    GetAbsPix(graph, &pxX, &pxY);
    return std::max(1, Vertical(c) ? pxX : pxY);
}

void DrawBars(GrDesc* graph, HDC dc, const POINT* pts, CurveDesc* c)
{
    int base = 0, half = 0;
    const int width = BarGeometry(dc, c, graph, &base, &half);
    const bool threeD = c->head.subKind == 8 || c->head.subKind == 9;
    const int px = BarPixel(graph, c);
    HPEN madePen = nullptr;
    if (c->markerStyle == 2)
        madePen = CurvePen(graph, dc, c->head.line);
    else if (width > 4 * px)
    {
        LOGPEN none{PS_NULL, {0, 0}, 0};
        madePen = SelectPenIndirect(graph, dc, &none);
    }
    else
    {
        LOGPEN thin{PS_SOLID, {0, 0}, c->barColor};
        madePen = SelectPenIndirect(graph, dc, &thin);
    }
    HBRUSH brush = CreateBarBrush(dc, c->hatch == 255 ? -1 : c->hatch, c->barColor);
    HBRUSH shade =
        threeD ? CreateSolidBrush(c->head.flash ? FlashShade(c->barColor) : WGCreateShadeColor(c->barColor))
               : nullptr;
    HGDIOBJ oldBrush = SelectObject(dc, brush ? brush : GetStockObject(NULL_BRUSH));
    const int quarter = width / 4;
    const int n = c->pointsValid;
    const DataSetDesc* data = DataOf(c);
    const bool marks = HasMarks(data) && data->count >= c->pointsValid;
    for (int i = 0; i < n; ++i)
    {
        if (marks && !IsGoodPoint(data, i))
            continue;
        const RECT r = BarRectAt(c, pts[i], base, width, half, px);
        Rectangle(dc, r.left, r.top, r.right, r.bottom);
        if (threeD && shade)
        {
            const int d = quarter;
            const POINT side[6] = {{r.left, r.top},
                                   {r.left + d, r.top - d},
                                   {r.right - px + d, r.top - d},
                                   {r.right - px + d, r.bottom - px - d},
                                   {r.right - px, r.bottom - px},
                                   {r.right - px, r.top}};
            SelectObject(dc, shade);
            Polygon(dc, side, 6);
            SelectObject(dc, brush);
            MoveToEx(dc, r.right - px, r.top, nullptr);
            LineTo(dc, r.right - px + d, r.top - d);
        }
    }
    SelectObject(dc, oldBrush);
    if (brush)
        DeleteObject(brush);
    if (shade)
        DeleteObject(shade);
    if (RecordsMetafile(graph) && madePen)
    {
        SelectObject(dc, GetStockObject(BLACK_PEN));
        DeleteObject(madePen);
    }
}

void DrawMarkers(GrDesc* graph, HDC dc, const POINT* pts, CurveDesc* c)
{
    const COLORREF color = WGGetRGBColor(c->markerColor);
    const int penWidth = c->head.line.widthX;
    LOGPEN logPen{PS_SOLID, {penWidth, 0}, color};
    HPEN pen = CreatePenIndirect(&logPen);
    if (pen == nullptr)
    {
        ErrHdlr(18, 0, nullptr);
        return;
    }
    HGDIOBJ oldPen = SelectObject(dc, pen);
    int s = c->markerLogSize, h = 0;
    if (RecordsMetafile(graph))
        h = (s - penWidth) / 2;
    else if (s > 0)
        OddPixel(dc, &s, &h, 2);
    int k = s - h;
    if (s == 0)
        h = k = 0;
    const int type = c->markerType;
    if (type == 2 || type == 3)
        k = static_cast<int>(h * 0.73);
    if (type == 7 || type == 11)
        h = h * 7 / 5;
    TopDesc* top = graph->page->top;
    HBRUSH made = nullptr;
    HGDIOBJ brush = nullptr;
    if (c->markerStyle == 0)
        brush = made = CreateSolidBrush(color);
    else if (graph->printCopy && !(top && top->printPlotBackground))
        brush = GetStockObject(WHITE_BRUSH);
    else
        brush = made = CreateSolidBrush(graph->plotBackground);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    const DataSetDesc* data = DataOf(c);
    const bool marks = HasMarks(data) && data->count >= c->pointsValid;
    auto line = [dc](int x1, int y1, int x2, int y2)
    {
        MoveToEx(dc, x1, y1, nullptr);
        LineTo(dc, x2, y2);
    };
    for (int i = 0; i < c->pointsValid; ++i)
    {
        if (marks && !IsGoodPoint(data, i))
            continue;
        const int x = pts[i].x, y = pts[i].y;
        if (c->dropLine)
            line(x, y, x, c->baseline);
        switch (type)
        {
        case 1:
            line(x - k, y - k, x + k, y + k);
            line(x - k, y + k, x + k, y - k);
            break;
        case 2:
        {
            const POINT t[3] = {{x - h, y + k}, {x, y - h}, {x + h, y + k}};
            Polygon(dc, t, 3);
            break;
        }
        case 3:
        {
            const POINT t[3] = {{x, y + h}, {x - h, y - k}, {x + h, y - k}};
            Polygon(dc, t, 3);
            break;
        }
        case 4:
            Rectangle(dc, x - h, y - h, x + k, y + k);
            break;
        case 5:
            line(x - h, y, x + k, y);
            line(x, y - h, x, y + k);
            break;
        case 6:
            line(x - h, y, x + k, y);
            line(x, y - h, x, y + k);
            line(x - k, y - k, x + k, y + k);
            line(x - k, y + k, x + k, y - k);
            break;
        case 7:
        {
            const POINT d[4] = {{x, y - h}, {x + h, y}, {x, y + h}, {x - h, y}};
            Polygon(dc, d, 4);
            break;
        }
        case 8:
            Ellipse(dc, x - h, y - h, x + k, y + k);
            break;
        case 9:
            SetPixel(dc, x, y, color);
            break;
        case 11:
        {
            const POINT d[5] = {{x, y - h}, {x + h, y}, {x, y + h}, {x - h, y}, {x, y - h}};
            Polyline(dc, d, 5);
            break;
        }
        default:
            break;
        }
        if (c->markerStyle == 2)
            SetPixel(dc, x, y, color);
    }
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
    if (made)
        DeleteObject(made);
}

void DrawFilled(GrDesc* graph, HDC dc, CurveDesc* c, const POINT* pts, int n)
{
    std::vector<POINT> polygon(pts, pts + n);
    polygon.push_back(POINT{pts[n - 1].x, c->baseline});
    polygon.push_back(POINT{pts[0].x, c->baseline});
    HBRUSH brush = CreateSolidBrush(c->head.line.color);
    HGDIOBJ old = SelectObject(dc, brush);
    Polygon(dc, polygon.data(), static_cast<int>(polygon.size()));
    SelectObject(dc, old);
    DeleteObject(brush);
    (void)graph;
}

void DrawCurveData(GrDesc* graph, HDC dc, CurveDesc* c)
{
    const DataSetDesc* data = DataOf(c);
    if (data == nullptr)
    {
        // The data set went away under the curve: it lets go of it and draws nothing.
        if (c->data.number)
            ErrHdlr(55, 0, nullptr);
        c->data = DataSetLink{};
        DropPoints(c);
        return;
    }
    // A plain line whose points are due is drawn straight from the data; its points are computed
    // only when something asks for them (a pick, an erase).
    std::vector<POINT> thinned;
    const bool fromData = c->points == nullptr && !graph->building && data->count > 0 &&
                          PlainLine(graph, c, data, dc) && ThinFromData(graph, dc, c, data, thinned);
    if (fromData)
        c->recompute = 0;
    else if (c->points == nullptr || graph->building)
    {
        if (!ComputePoints(graph, dc, c))
            return;
        c->recompute = 0;
    }
    if (graph->building)
        return;
    POINT* pts = fromData ? thinned.data() : Points(c);
    const int n = fromData ? static_cast<int>(thinned.size()) : c->pointsValid;
    if (pts == nullptr || n == 0)
        return;
    SetROP2(dc, c->head.flash ? R2_NOTCOPYPEN : R2_COPYPEN);
    ClipToPlot(graph, dc);
    const int kind = c->head.subKind;
    if (kind == 3 || kind == 4)
    {
        HPEN pen = CurvePen(graph, dc, c->head.line);
        if (kind == 4)
        {
            SetBkMode(dc, OPAQUE);
            SetBkColor(dc, graph->plotBackground);
        }
        if (kind == 3 && c->fillArea && n > kMaxPolygonFill)
        {
            // Too many points for one polygon: this drawing shows the area as bars of the line's
            // colour one pixel wide; the curve itself stays a filled line.
            CurveDesc bars = *c;
            bars.head.subKind = 6;
            bars.barWidth = 0;
            bars.barColor = c->head.line.color;
            bars.hatch = 255;
            bars.markerStyle = 0;
            bars.barPosition = 3;
            DrawBars(graph, dc, pts, &bars);
        }
        else if (kind == 3 && c->fillArea)
            DrawFilled(graph, dc, c, pts, n);
        else if (c->spline && c->splinePoints)
            DrawPolyline(graph, c, dc, static_cast<POINT*>(GlobalLock(c->splinePoints)), c->splineCount,
                         nullptr);
        else if (fromData)
        {
            SetBkMode(dc, TRANSPARENT);
            DrawLine(dc, pts, n, c->head.line.color);
        }
        else
            DrawPolyline(graph, c, dc, pts, n, HasMarks(data) ? data : nullptr);
        if (kind == 4)
        {
            if (c->markerLogSize == 0 && !RecordsMetafile(graph))
                c->markerLogSize = PointsToLogSize(graph, dc, c->markerHeight);
            DrawMarkers(graph, dc, pts, c);
        }
        if (RecordsMetafile(graph) && pen)
        {
            SelectObject(dc, GetStockObject(BLACK_PEN));
            DeleteObject(pen);
        }
    }
    else if (kind == 5)
    {
        if (c->markerLogSize == 0 && !RecordsMetafile(graph))
            c->markerLogSize = PointsToLogSize(graph, dc, c->markerHeight);
        DrawMarkers(graph, dc, pts, c);
    }
    else if (kind >= 6 && kind <= 9)
        DrawBars(graph, dc, pts, c);
    SetROP2(dc, R2_COPYPEN);
    ClipToGraph(graph, dc);
}

void DrawCurve(GrDesc* graph, HDC dc)
{
    ObjDesc* o = graph->currentObject;
    if (o == nullptr || o->type != PK_TYPE_CURVE)
        return;
    DrawCurveData(graph, dc, reinterpret_cast<CurveDesc*>(o));
    if (!graph->building && DrawsAxesOver(graph, o))
        DrawAxesOver(graph, dc);
}

void RecomputeCurve(GrDesc*, ObjDesc* o)
{
    auto* c = reinterpret_cast<CurveDesc*>(o);
    DropPoints(c);
    c->recompute = 1;
    c->markerLogSize = 0;
}

void ReleaseCurve(GrDesc* graph, ObjDesc* o)
{
    ReleaseDataSet(graph, o);
    DropPoints(reinterpret_cast<CurveDesc*>(o));
}

BOOL CopyCurve(GrDesc*, const ObjDesc*, ObjDesc* copy)
{
    // The copy computes its own points when it is drawn.
    auto* c = reinterpret_cast<CurveDesc*>(copy);
    c->points = c->splinePoints = nullptr;
    c->pointsValid = c->splineCount = 0;
    return TRUE;
}

// The curve test of the picker: in point mode (and on dense curves) the first point within t in
// both directions; in line mode the first segment whose x span holds P decides alone.
int CurvePointAt(const POINT* pts, int n, POINT p, int t, bool lineMode, int extentWidth)
{
    if (pts == nullptr || n <= 0 || t < 0)
        return -1;
    const bool dense = t > 0 && 2.0 * extentWidth / t < n && extentWidth <= kMaxPolygonFill;
    if (!lineMode || dense || n == 1)
    {
        for (int i = 0; i < n; ++i)
            if (std::abs(pts[i].x - p.x) <= t && std::abs(pts[i].y - p.y) <= t)
                return i;
        return -1;
    }
    // Across each segment, as the pen lays its ink: a steep or shallow segment is as thick either way.
    for (int i = 0; i + 1 < n; ++i)
        if (PointNearSegment(pts[i], pts[i + 1], p, t))
            return i;
    return -1;
}

// Whether P lies on the ink of a marker at `at`, shaped as DrawMarkers draws it with half sizes h
// and k (logical units after OddPixel), within t of its outline (half its pen and a pixel).
bool OnMarker(int type, POINT at, int h, int k, POINT p, int t, int unit)
{
    const int x = at.x, y = at.y;
    auto onEdge = [&](POINT a, POINT b) { return PointNearSegment(a, b, p, t); };
    auto inside = [&](const POINT* v, int n)
    {
        bool in = false;
        for (int i = 0, j = n - 1; i < n; j = i++)
        {
            if ((v[i].y > p.y) != (v[j].y > p.y) &&
                p.x < v[j].x + static_cast<double>(v[i].x - v[j].x) * (p.y - v[j].y) / (v[i].y - v[j].y))
                in = !in;
            if (onEdge(v[j], v[i]))
                return true;
        }
        return in;
    };
    switch (type)
    {
    case 1:
        return onEdge({x - k, y - k}, {x + k, y + k}) || onEdge({x - k, y + k}, {x + k, y - k});
    case 2:
    {
        const int a = static_cast<int>(h * 0.73);
        const POINT v[3] = {{x - h, y + a}, {x, y - h}, {x + h, y + a}};
        return inside(v, 3);
    }
    case 3:
    {
        const int a = static_cast<int>(h * 0.73);
        const POINT v[3] = {{x, y + h}, {x - h, y - a}, {x + h, y - a}};
        return inside(v, 3);
    }
    case 5:
        return onEdge({x - h, y}, {x + k, y}) || onEdge({x, y - h}, {x, y + k});
    case 6:
        return onEdge({x - h, y}, {x + k, y}) || onEdge({x, y - h}, {x, y + k}) ||
               onEdge({x - k, y - k}, {x + k, y + k}) || onEdge({x - k, y + k}, {x + k, y - k});
    case 7:
    case 11:
    {
        const int d = h * 7 / 5;
        const POINT v[4] = {{x, y - d}, {x + d, y}, {x, y + d}, {x - d, y}};
        return type == 7
                   ? inside(v, 4)
                   : onEdge(v[0], v[1]) || onEdge(v[1], v[2]) || onEdge(v[2], v[3]) || onEdge(v[3], v[0]);
    }
    default:
        // Squares and circles: their box, whose right and bottom edges lie a pixel inside x + k, y + k.
        return p.x >= x - h - t && p.x <= x + k + t - unit && p.y >= y - h - t && p.y <= y + k + t - unit;
    }
}

// The first point whose marker holds P in its ink, -1 for none.
int MarkerAt(GrDesc* graph, const CurveDesc* c, const POINT* pts, int n, POINT p)
{
    int s = c->markerLogSize, h = s / 2;
    if (s > 0 && graph->window && !RecordsMetafile(graph))
    {
        HDC dc = GetMappedDC(graph);
        OddPixel(dc, &s, &h, 2);
        ReleaseDC(graph->window, dc);
    }
    const int k = s - h;
    const int unit = std::max(1, graph->unitsPerPixelX);
    const int t = std::max(0, c->head.line.widthX) / 2 + unit;
    for (int i = 0; i < n; ++i)
        if (OnMarker(c->markerType, pts[i], h, k, p, t, unit))
            return i;
    return -1;
}

// The computed points, computed now when the curve was drawn straight from its data.
POINT* EnsurePoints(GrDesc* graph, CurveDesc* c)
{
    if (c->points == nullptr && !graph->building && DataOf(c))
        ComputePoints(graph, nullptr, c);
    return Points(c);
}

BOOL HitCurve(GrDesc* graph, ObjDesc* o, POINT p)
{
    auto* c = reinterpret_cast<CurveDesc*>(o);
    const POINT* pts = EnsurePoints(graph, c);
    int n = c->pointsValid;
    if (pts == nullptr)
        return FALSE;
    const int unit = std::max(1, graph->unitsPerPixelX);
    const int pen = c->head.line.widthX;
    const int width = std::abs(c->head.extent.right - c->head.extent.left);
    const int kind = c->head.subKind;
    int hit = -1;
    if (kind >= 6 && kind <= 9)
    {
        // The bars' rectangles as they are drawn on the screen (a 3-D bar's depth faces are drawn
        // beside its rectangle, not as part of it).
        HDC dc = GetMappedDC(graph);
        int base = 0, half = 0;
        const int barWidth = BarGeometry(dc, c, graph, &base, &half);
        const int px = BarPixel(graph, c);
        for (int i = 0; i < n && hit < 0; ++i)
            if (PixelInRect(dc, BarRectAt(c, pts[i], base, barWidth, half, px), p))
                hit = i;
        ReleaseDC(graph->window, dc);
    }
    else if (kind == 3)
    {
        if (c->spline && c->splinePoints)
        {
            pts = static_cast<const POINT*>(GlobalLock(c->splinePoints));
            n = c->splineCount;
        }
        // Half the pen and a pixel (two at least): a click beside the ink does not reach the line.
        hit = CurvePointAt(pts, n, p, std::max(2 * unit, pen / 2 + unit), true, width);
    }
    else
    {
        if (c->markerType == 9)
            hit = CurvePointAt(pts, n, p, std::max(2 * unit, pen), false, width);
        else
        {
            hit = MarkerAt(graph, c, pts, n, p);
        }
        if (hit < 0 && kind == 4)
            hit = CurvePointAt(pts, n, p, pen / 2 + unit, true, width);
    }
    if (hit < 0)
        return FALSE;
    c->hitPoint = hit;
    return TRUE;
}

DataSetLink* CurveLink(ObjDesc* o)
{
    return &reinterpret_cast<CurveDesc*>(o)->data;
}

void DropComputed(ObjDesc* o)
{
    DropPoints(reinterpret_cast<CurveDesc*>(o));
}

// A line curve letting go of its data is drawn once in the plot's background, which wipes it.
void EraseCurve(GrDesc* graph, ObjDesc* o)
{
    auto* c = reinterpret_cast<CurveDesc*>(o);
    if (c->head.subKind != 3 || graph->window == nullptr)
        return;
    HDC dc = GetMappedDC(graph);
    // A plain line drawn straight from its data is wiped the way it was drawn, thinned.
    std::vector<POINT> thinned;
    const DataSetDesc* data = DataOf(c);
    const bool fromData = c->points == nullptr && data && data->count > 1 && PlainLine(graph, c, data, dc) &&
                          ThinFromData(graph, dc, c, data, thinned);
    const POINT* pts = fromData ? thinned.data() : EnsurePoints(graph, c);
    const int n = fromData ? static_cast<int>(thinned.size()) : c->pointsValid;
    if (pts && n >= 2)
    {
        ClipToPlot(graph, dc);
        LineDesc wipe = c->head.line;
        wipe.color = graph->plotBackground;
        HPEN pen = CurvePen(graph, dc, wipe);
        for (int start = 0; start < n - 1; start += kPolylineRun - 1)
            Polyline(dc, pts + start, std::min(kPolylineRun, n - start));
        SelectObject(dc, GetStockObject(BLACK_PEN));
        DeleteObject(pen);
    }
    ReleaseDC(graph->window, dc);
}

// The span across the bars in world units: X for vertical bars, Y for horizontal ones.
float BarSpan(const CurveDesc* c)
{
    return Vertical(c) ? c->xMax - c->xMin : c->yMax - c->yMin;
}

int CurveProperty(GrDesc* graph, ObjDesc* o, int property, int, bool change, PropertyValue& v)
{
    auto* c = reinterpret_cast<CurveDesc*>(o);
    const bool bars = c->head.subKind >= 6 && c->head.subKind <= 9;
    switch (property)
    {
    case kPropAreaColor:
        if (change)
            c->barColor = v.color;
        else
            v.color = c->barColor;
        return 1;
    case kPropBarWidth:
        if (!bars)
            return 1;
        if (!change)
            v.number = c->barWidth * std::fabs(BarSpan(c));
        else if (BarSpan(c) != 0)
            c->barWidth = std::fabs(v.number / BarSpan(c));
        return 1;
    case kPropHatch:
        if (change)
            c->hatch = v.value >= 0 && v.value <= 5 ? static_cast<BYTE>(v.value) : 255;
        else
            v.value = c->hatch;
        return 1;
    case kPropBarJust:
        if (change)
            c->barPosition = static_cast<BYTE>(std::clamp(v.value, 0, 4));
        else
            v.value = c->barPosition;
        return 1;
    case kPropSpline:
        if (!change)
            v.value = c->spline;
        else if ((v.value != 0) != (c->spline != 0))
        {
            c->spline = v.value ? 1 : 0;
            GlobalFree(c->splinePoints);
            c->splinePoints = nullptr;
            c->splineCount = 0;
            if (c->spline && c->points && graph->window)
            {
                HDC dc = GetMappedDC(graph);
                c->splinePoints = SplinePoints(graph, dc, Points(c), c->pointsValid, &c->splineCount);
                ReleaseDC(graph->window, dc);
            }
        }
        return 1;
    case kPropFill:
        if (change)
            c->fillArea = v.value ? 1 : 0;
        else
            v.value = c->fillArea;
        return 1;
    case kPropMarkerColor:
        if (change)
            c->markerColor = static_cast<SHORT>(std::clamp(v.value, 0, 19));
        else
            v.value = c->markerColor;
        return 1;
    case kPropMarkerType:
        if (change)
        {
            c->markerType = static_cast<SHORT>(std::clamp(v.value, 0, 11));
            c->markerStyle = v.fill;
            if (v.size != c->markerHeight)
            {
                c->markerWidth = c->markerHeight = static_cast<SHORT>(std::clamp(v.size, 0, 200));
                c->markerLogSize = 0;
            }
        }
        else
        {
            v.value = c->markerType;
            v.fill = c->markerStyle;
            v.size = c->markerHeight;
        }
        return 1;
    case kPropPlotType:
        if (!change)
        {
            v.value = c->head.subKind;
            return 1;
        }
        if (v.value < 3 || v.value > 9)
            return -1;
        c->head.subKind = static_cast<SHORT>(v.value);
        c->markerLogSize = 0;
        return 1;
    case kPropDataFormat:
        if (change)
        {
            c->dataWidth = static_cast<SHORT>(std::clamp(v.value, 1, 99));
            c->dataPrecision = static_cast<SHORT>(std::clamp(v.size, 0, 99));
        }
        else
        {
            v.value = c->dataWidth;
            v.size = c->dataPrecision;
        }
        return 1;
    default:
        return 0;
    }
}

const PlotObjectType kCurveType = []
{
    PlotObjectType t{};
    t.type = PK_TYPE_CURVE;
    t.size = sizeof(CurveDesc);
    t.draw = DrawCurve;
    t.hitPass = 1;
    t.hitTest = HitCurve;
    t.copy = CopyCurve;
    t.release = ReleaseCurve;
    t.recompute = RecomputeCurve;
    return t;
}();

struct Registration
{
    Registration()
    {
        RegisterOwnObjectType(kCurveType);
        RegisterPlotDataOps(PK_TYPE_CURVE, PlotDataOps{CurveLink, DropComputed, EraseCurve});
        RegisterPropertyOps(PK_TYPE_CURVE, PlotPropertyOps{CurveProperty, nullptr});
    }
} registration;

// The record of a creator that failed is not left in the table.
void DropNewObject(GrDesc* graph)
{
    if (graph->cursor < graph->capacity && graph->objects[graph->cursor])
    {
        ObjDesc* o = ObjectAt(graph, graph->cursor + 1);
        if (graph->currentObject == o)
            graph->currentObject = nullptr;
        GlobalFree(graph->objects[graph->cursor]);
        graph->objects[graph->cursor] = nullptr;
    }
}

} // namespace

int BuildCurve(GrDesc* graph, HDC dc, int dataSet)
{
    auto* c = reinterpret_cast<CurveDesc*>(graph->currentObject);
    if (c == nullptr || c->head.type != PK_TYPE_CURVE)
        return 0;
    if (const DataSetDesc* set = DataSetAt(dataSet); set && set->yPerX > 1)
    {
        ErrHdlr(27, 2, "plotting function");
        DropNewObject(graph);
        return 0;
    }
    ConnectAxLine(graph, &c->head);
    c->recompute = 1;
    AttachDataSet(graph, &c->head, dataSet);
    if (c->data.number == 0)
    {
        DropNewObject(graph);
        return 0;
    }
    const int number = CommitObjDesc(graph);
    c->markerLogSize = 0;
    graph->currentObject = &c->head;
    DrawCurve(graph, dc);
    return number;
}

} // namespace plotkit

namespace plotkit
{

void DrawCurveMarker(GrDesc* graph, HDC dc, CurveDesc* curve, int x, int y, int limit)
{
    // One point of a copy that holds no data: no drop line, no bad-point marks.
    CurveDesc one = *curve;
    one.data = DataSetLink{};
    one.dropLine = 0;
    one.pointsValid = 1;
    int size =
        curve->markerLogSize > 0 ? curve->markerLogSize : PointsToLogSize(graph, dc, curve->markerHeight);
    one.markerLogSize = std::min(size, limit);
    const POINT at{x, y};
    DrawMarkers(graph, dc, &at, &one);
}

} // namespace plotkit
