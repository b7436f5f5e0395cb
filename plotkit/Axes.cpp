// Axes and grids: the axis object (type 10) with its ticks and two grids, the nice-range rounding,
// the one-call default axes of a data set and the accessors of axis and grid settings.
#include "PlotkitInternal.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace plotkit
{
namespace
{

// A walk along an axis never visits more tick positions than this per direction; beyond it every
// pixel is covered many times over and only whole major intervals are walked.
constexpr double kMaxTickPositions = 20000;

// Rounded to whole logical units; positions far off the graph stay far off without overflowing.
int Round(double v)
{
    // v == v is false only for NaN, which maps to 0.
    if (!(v == v))
        return 0;
    // Clamping to ±1e9 keeps the int cast in range. floor(v + 0.5) rounds halves upward, so -2.5
    // gives -2 and 2.5 gives 3.
    return static_cast<int>(std::floor(std::clamp(v, -1e9, 1e9) + 0.5));
}

AxisDesc* AsAxis(ObjDesc* o)
{
    // Unlike AccessAxis, this check reports nothing, so it suits loops over all objects.
    return o && o->type == PK_TYPE_AXIS ? reinterpret_cast<AxisDesc*>(o) : nullptr;
}

// The axis an accessor works on: message 56 for no object, 29 for another type.
AxisDesc* AccessAxis(GrDesc* graph, int number)
{
    ObjDesc* o = FindObject(graph, number);
    if (o == nullptr)
        return nullptr;
    if (o->type != PK_TYPE_AXIS)
    {
        ReportIllFunc(o);
        return nullptr;
    }
    return reinterpret_cast<AxisDesc*>(o);
}

// Range of the axis's own direction.
float& OwnMin(AxisDesc* a)
{
    // Direction 1 is an X axis; any other value uses the Y fields. References are returned so
    // callers can assign through them.
    return a->direction == 1 ? a->xMin : a->yMin;
}
float& OwnMax(AxisDesc* a)
{
    return a->direction == 1 ? a->xMax : a->yMax;
}

LOGPEN PenOf(const LineDesc& line)
{
    // Only lopnWidth.x is set, from widthX; a zero-initialised LOGPEN leaves the y part zero.
    LOGPEN pen{};
    pen.lopnStyle = static_cast<UINT>(line.style);
    pen.lopnWidth.x = line.widthX;
    pen.lopnColor = line.color;
    return pen;
}

// Geometry of one axis along its own direction: the plot edges, the world-to-logical mapping and
// the line across it.
struct Geometry
{
    bool x = true;   // an X axis
    int low = 0;     // plot edge of the axis's start (left, or bottom on a Y axis)
    int high = 0;    // the other edge
    double from = 0; // world value at `low`
    double to = 0;   // world value at `high`
    bool log = false;
    double logFrom = 1; // the log range (its smaller end at `low`)
    double logTo = 10;
    int line = 0;     // logical position of the axis line across
    int px = 1;       // one device pixel along the axis
    int pxAcross = 1; // one device pixel across it

    // Linear case: with low 100, high 500, from 0 and to 10, v = 2.5 maps to 100 + 2.5 * 400 / 10
    // = 200. Log case: with 1..100, the value 10 lands halfway. Degenerate or non-positive input
    // maps to low.
    double Pos(double v) const
    {
        if (log)
        {
            if (v <= 0 || logFrom <= 0 || logTo <= 0 || logFrom == logTo)
                return low;
            return low + (high - low) * std::log10(v / logFrom) / std::log10(logTo / logFrom);
        }
        return to != from ? low + (v - from) * (high - low) / (to - from) : low;
    }
    // One device pixel of slack on each side, and the test works whichever of low and high is
    // larger.
    bool Inside(int p) const
    {
        const int lo = std::min(low, high), hi = std::max(low, high);
        return p >= lo - px && p <= hi + px;
    }
};

// The edge of the plot (low or high) nearer, on a logarithmic scale from..to, to `value`; a value of
// zero or below counts as the lower end of the range.
int NearerLogEdge(double value, double from, double to, int low, int high)
{
    // Distances are in decades, and ties go to low. With from 1, to 1000 and value 20, dFrom is
    // 1.3 and dTo is 1.7, so low is chosen. An intercept on a log scale therefore snaps to a plot
    // edge instead of being interpolated.
    const double lower = std::min(from, to);
    if (value <= 0 || lower <= 0)
        value = lower;
    const double dFrom = from > 0 && value > 0 ? std::fabs(std::log10(value / from)) : 0;
    const double dTo = to > 0 && value > 0 ? std::fabs(std::log10(value / to)) : 0;
    return dFrom <= dTo ? low : high;
}

Geometry MakeGeometry(GrDesc* graph, const AxisDesc* a)
{
    Geometry g;
    const RECT& pr = graph->plot;
    int pxX = 1, pxY = 1;
    GetAbsPix(graph, &pxX, &pxY);
    g.x = a->direction == 1;
    // The one-pixel sizes are at least 1, so tick lengthening and Inside never use a zero step.
    g.px = std::max(1, g.x ? pxX : pxY);
    g.pxAcross = std::max(1, g.x ? pxY : pxX);
    // A Y axis runs from plot.bottom to plot.top, so its low is the bottom edge.
    g.low = g.x ? pr.left : pr.bottom;
    g.high = g.x ? pr.right : pr.top;
    g.from = g.x ? a->xMin : a->yMin;
    g.to = g.x ? a->xMax : a->yMax;
    g.log = a->scale == 1;
    g.logFrom = a->logMin;
    g.logTo = a->logMax;
    // The line across: where the other direction's world value equals the intercept.
    const int acrossLow = g.x ? pr.bottom : pr.left;
    const int acrossHigh = g.x ? pr.top : pr.right;
    const double oFrom = g.x ? a->yMin : a->xMin, oTo = g.x ? a->yMax : a->xMax;
    const double intercept = g.x ? a->yIntercept : a->xIntercept;
    // Linear example: with yMin 0, yMax 10, intercept 2.5, bottom 800 and top 200, the line is at
    // 800 + 0.25 * (200 - 800) = 650. A degenerate other range puts the line on acrossLow.
    if (a->otherScale == 1)
        g.line = NearerLogEdge(intercept, oFrom, oTo, acrossLow, acrossHigh);
    else
        g.line = oTo != oFrom
                     ? Round(acrossLow + (intercept - oFrom) / (oTo - oFrom) * (acrossHigh - acrossLow))
                     : acrossLow;
    return g;
}

// Where the other axis crosses this one (its intercept along this axis).
int Crossing(const Geometry& g, const AxisDesc* a)
{
    // This is the intercept measured along this axis: an X axis uses xIntercept, the value where
    // the Y axis stands.
    const double intercept = g.x ? a->xIntercept : a->yIntercept;
    if (g.log)
        return NearerLogEdge(intercept, g.logFrom, g.logTo, g.low, g.high);
    return Round(g.Pos(intercept));
}

struct Ticks
{
    int majorFrom = 0, majorTo = 0; // extent of a major tick across the axis
    int minorFrom = 0, minorTo = 0;
};

Ticks TickSpans(GrDesc* graph, const AxisDesc* a, const Geometry& g)
{
    const PgDesc* page = graph->page;
    // Logical units per device pixel across the axis, as an integer quotient.
    const int perPixel = g.x ? (graph->devHeight ? graph->logHeight / graph->devHeight : 1)
                             : (graph->devWidth ? graph->logWidth / graph->devWidth : 1);
    int major = perPixel * page->majorTick, minor = perPixel * page->minorTick;
    // A hairline axis gets one extra pixel on each tick, on every X axis and on Y axes with styles
    // 1 or 3.
    if (a->head.line.pixelWidth <= 1 && (g.x || a->tickStyle == 1 || a->tickStyle == 3))
    {
        major += g.pxAcross;
        minor += g.pxAcross;
    }
    // Across an X axis "down" is +y; across a Y axis "left" is -x: the default style goes that way.
    const int out = g.x ? 1 : -1;
    auto span = [&](int length, int& from, int& to)
    {
        // Example on an X axis with the line at 650 and length 30: style 3 spans 620..680, styles
        // 2 and 4 span 620..650, and any other style spans 650..680.
        switch (a->tickStyle)
        {
        case 3:
            from = g.line - out * length;
            to = g.line + out * length;
            break;
        case 2:
        case 4:
            from = g.line - out * length;
            to = g.line;
            break;
        default:
            from = g.line;
            to = g.line + out * length;
            break;
        }
    };
    Ticks t;
    span(major, t.majorFrom, t.majorTo);
    span(minor, t.minorFrom, t.minorTo);
    return t;
}

struct Painter
{
    HDC dc;
    const Geometry& g;
    const RECT& plot;
    HPEN axisPen = nullptr;
    HPEN majorPen = nullptr;
    HPEN minorPen = nullptr;
    // On the screen the ticks and grid lines are gathered and drawn at the end, one call a pen:
    // the grid lines first, then the ticks, which keeps each tick over its own grid line, the only
    // ones that meet (printers and metafiles get a line at a time).
    bool gather = false;
    // The vectors are mutable so the const drawing methods can gather into them.
    mutable std::vector<POINT> ticks = {}, majorGrid = {}, minorGrid = {};

    // Gathered points always come in start/end pairs, which Flush relies on when it counts two
    // points per polyline.
    void Line(std::vector<POINT>* into, POINT a, POINT b) const
    {
        if (gather)
        {
            into->push_back(a);
            into->push_back(b);
            return;
        }
        MoveToEx(dc, a.x, a.y, nullptr);
        LineTo(dc, b.x, b.y);
    }
    void Segment(int along, int from, int to) const { Segment(&ticks, along, from, to); }
    void Segment(std::vector<POINT>* into, int along, int from, int to) const
    {
        if (g.x)
            Line(into, POINT{along, from}, POINT{along, to});
        else
            Line(into, POINT{from, along}, POINT{to, along});
    }
    // A null pen means that grid is off. On a direct draw the transparent background keeps the
    // gaps of styled pens unpainted, and the axis pen is put back so the ticks that follow use it.
    void Grid(int along, bool major) const
    {
        HPEN pen = major ? majorPen : minorPen;
        if (pen == nullptr)
            return;
        std::vector<POINT>* into = major ? &majorGrid : &minorGrid;
        if (gather)
        {
            Segment(into, along, g.x ? plot.top : plot.left, g.x ? plot.bottom : plot.right);
            return;
        }
        SelectObject(dc, pen);
        const int mode = SetBkMode(dc, TRANSPARENT);
        Segment(into, along, g.x ? plot.top : plot.left, g.x ? plot.bottom : plot.right);
        SetBkMode(dc, mode);
        SelectObject(dc, axisPen);
    }
    // What was gathered, drawn.
    void Flush() const
    {
        auto draw = [&](const std::vector<POINT>& lines)
        {
            if (lines.empty())
                return;
            // One count of 2 for every pair, so PolyPolyline draws every segment in a single call.
            const std::vector<DWORD> twos(lines.size() / 2, 2);
            PolyPolyline(dc, lines.data(), twos.data(), static_cast<DWORD>(twos.size()));
        };
        const int mode = SetBkMode(dc, TRANSPARENT);
        for (const auto& [pen, lines] : {std::pair{majorPen, &majorGrid}, std::pair{minorPen, &minorGrid}})
            if (pen && !lines->empty())
            {
                SelectObject(dc, pen);
                draw(*lines);
            }
        SetBkMode(dc, mode);
        SelectObject(dc, axisPen);
        draw(ticks);
    }
};

// Linear ticks: anchored on the intercept, walked backward and forward in minor steps.
void ComputeLinear(AxisDesc* a, const Geometry& g, double& step)
{
    // This writes back to the axis: tickStep becomes its absolute value, or range/5 when unset,
    // and firstTick and tickCount are recomputed. For example, range 0..10 with step 0 gives a
    // step of 2.
    const double range = g.to - g.from;
    // A negative step counts as its size: ticks and labels then walk the same way.
    if (a->tickStep < 0)
        a->tickStep = -a->tickStep;
    step = a->tickStep;
    if (!(step > 0) || !std::isfinite(step))
    {
        step = std::fabs(range) / 5;
        if (step > 0 && std::isfinite(step))
            a->tickStep = static_cast<float>(step);
    }
    // With no usable step or an empty range, tickCount is 0 and the caller draws no linear ticks.
    if (!(step > 0) || !std::isfinite(step) || range == 0)
    {
        a->tickCount = 0;
        return;
    }
    const double length = std::abs(g.high - g.low);
    const double c = length / std::fabs(range);
    // This is the logical distance between major ticks, truncated. Length 400, range 10 and step 2
    // give c = 40 and spacing 80. A zero spacing is replaced so the division below never uses 0.
    int spacing = static_cast<int>(c * step);
    if (spacing == 0)
        spacing = (g.x ? 2 : 1) * g.px;
    const double lo = std::min(g.from, g.to);
    const double intercept = g.x ? a->xIntercept : a->yIntercept;
    // The first tick is the intercept minus the nearest whole number of steps back to lo, moved up
    // if it falls more than 1% of a step below lo. Intercept 5, lo 0, step 2: round(2.5) = 3 gives
    // -1, which is then raised by floor(0.5 + 0.999) = 1 step to 1.
    double first = intercept - std::round((intercept - lo) / step) * step;
    if (first < lo - 0.01 * step)
        first += std::floor((lo - first) / step + 0.999) * step;
    a->firstTick = static_cast<float>(first);
    const double count = std::fabs(g.high - g.Pos(first)) / spacing;
    // This counts the spacings from the first tick to the high edge, capped to fit a SHORT.
    a->tickCount = static_cast<SHORT>(count >= 0 ? std::min(count, 32767.0) : 0);
}

void DrawLinear(AxisDesc* a, const Geometry& g, const Painter& p, const Ticks& t, double step, int crossing)
{
    // per is the number of minor intervals in a major one; 4 minor ticks give per = 5.
    const int minorTicks = std::clamp<int>(a->minorTicks, 0, 1000);
    const int per = minorTicks + 1;
    const double minorStep = step / per;
    const bool atCrossing = g.Inside(crossing);
    // When the crossing lies on the axis the walk starts at the intercept, so index 0, a major
    // tick, sits where the other axis crosses.
    const double start = atCrossing ? (g.x ? a->xIntercept : a->yIntercept) : a->firstTick;
    // One device pixel in world units widens the walk's bounds, so end ticks lost to rounding are
    // still visited.
    const double pxWorld = std::fabs((g.to - g.from) / std::max(1, std::abs(g.high - g.low))) * g.px;
    const double lo = std::min(g.from, g.to) - pxWorld, hi = std::max(g.from, g.to) + pxWorld;
    auto positions = [&](double distance)
    {
        // Non-finite counts become 0, which stops that direction of the walk.
        const double n = std::floor(distance / minorStep) + 1;
        return std::isfinite(n) ? std::clamp(n, 0.0, 1e15) : 0.0;
    };
    const double back = positions(start - lo), forward = positions(hi - start);
    // Too many positions to walk: whole major intervals only.
    long stride = 1;
    if (std::max(back, forward) > kMaxTickPositions)
        stride = per * static_cast<long>(std::ceil(std::max(back, forward) / kMaxTickPositions / per));
    auto tick = [&](long i, bool backward)
    {
        const int at = Round(g.Pos(start + static_cast<double>(i) * minorStep));
        // Returning false ends the loop at the first position off the axis.
        if (!g.Inside(at))
            return false;
        const bool major = i % per == 0;
        // Index 0 is visited only on the backward pass. There, at the crossing, no grid line is
        // drawn over the other axis.
        if (!(backward && i == 0 && atCrossing && major))
            p.Grid(at, major);
        p.Segment(at, major ? t.majorFrom : t.minorFrom, major ? t.majorTo : t.minorTo);
        return true;
    };
    for (long i = 0; - i <= static_cast<long>(back) && tick(i, true); i -= stride)
    {
    }
    for (long i = stride; i <= static_cast<long>(forward) && tick(i, false); i += stride)
    {
    }
}

void DrawLog(const AxisDesc* a, const Geometry& g, const Painter& p, const Ticks& t, int crossing)
{
    if (!(a->logMin > 0) || !(a->logMax > 0))
        return;
    // 1 to 1000 gives n = 3 decades. Zero decades or more than 400 draw nothing.
    const int n = Round(std::fabs(std::log10(static_cast<double>(a->logMax) / a->logMin)));
    if (n <= 0 || n > 400)
        return;
    // The decades run from the smaller end of the log range.
    const bool up = a->logMax >= a->logMin;
    const int f = up ? g.low : g.high;
    // The spacing is negative when the decades run from high toward low.
    const double spacing = static_cast<double>((up ? g.high : g.low) - f) / n;
    for (int i = 0; i <= n; ++i)
    {
        const int at = f + Round(i * spacing);
        // The major grid line is skipped where the other axis crosses; the tick is still drawn.
        if (at != crossing)
            p.Grid(at, true);
        p.Segment(at, t.majorFrom, t.majorTo);
        if (i == n)
            break;
        for (int j = 2; j <= 9; ++j)
        {
            // Minor positions lie at log10(j) of each decade; j = 2 falls 0.301 of the way in. The
            // cast truncates toward zero.
            const int m = f + Round(i * spacing) + static_cast<int>(std::log10(j) * spacing);
            p.Grid(m, false);
            p.Segment(m, t.minorFrom, t.minorTo);
        }
    }
}

void DrawAxis(GrDesc* graph, HDC dc)
{
    // The axis is read from graph->currentObject, so callers set it before calling. The extent and
    // the linear tick fields are updated even when building or when drawNow is 0, and only then
    // does drawing stop.
    AxisDesc* a = AsAxis(graph->currentObject);
    if (a == nullptr)
        return;
    const Geometry g = MakeGeometry(graph, a);
    const Ticks t = TickSpans(graph, a, g);
    // The axis rectangle: the plot's extent along the axis, the major-tick span across it.
    const RECT& pr = graph->plot;
    const int spanFrom = std::min(t.majorFrom, t.majorTo), spanTo = std::max(t.majorFrom, t.majorTo);
    a->head.extent = g.x ? RECT{pr.left, spanFrom, pr.right, spanTo}
                         : RECT{spanFrom, pr.top, spanTo + g.pxAcross, pr.bottom};
    double step = 0;
    if (!g.log)
        ComputeLinear(a, g, step);
    if (graph->building || !a->drawNow)
        return;

    SetBkMode(dc, a->head.line.style == PS_SOLID ? OPAQUE : TRANSPARENT);
    const LOGPEN axisPen = PenOf(a->head.line);
    Painter p{dc, g, pr};
    // Only a raster screen gathers; other DCs get each line at once.
    p.gather = RasterScreen(graph, dc);
    p.axisPen = SelectPenIndirect(graph, dc, &axisPen);
    if (p.axisPen == nullptr)
        return;
    // A flashing axis is drawn with the pen's inverse.
    SetROP2(dc, a->head.flash ? R2_NOTCOPYPEN : R2_COPYPEN);
    bool ok = true;
    // Grid pens are made only when grids are not suppressed. If either pen fails, message 18 is
    // raised and nothing is drawn, but any pen already made is still deleted below.
    if (!a->gridSuppressed)
    {
        if (a->majorGrid)
        {
            const LOGPEN pen = PenOf(a->majorGridLine);
            p.majorPen = CreatePenIndirect(&pen);
            ok = p.majorPen != nullptr;
        }
        if (ok && a->minorGrid)
        {
            const LOGPEN pen = PenOf(a->minorGridLine);
            p.minorPen = CreatePenIndirect(&pen);
            ok = p.minorPen != nullptr;
        }
        if (!ok)
            ErrHdlr(18, 0, nullptr);
    }
    if (ok)
    {
        if (g.x)
        {
            MoveToEx(dc, g.low, g.line, nullptr);
            LineTo(dc, g.high, g.line);
        }
        else
        {
            MoveToEx(dc, g.line, g.low, nullptr);
            LineTo(dc, g.line, g.high);
        }
        const int crossing = Crossing(g, a);
        if (g.log)
            DrawLog(a, g, p, t, crossing);
        else if (step > 0)
            DrawLinear(a, g, p, t, step, crossing);
        p.Flush();
    }
    SetROP2(dc, R2_COPYPEN);
    for (HPEN pen : {p.majorPen, p.minorPen})
        if (pen)
            DeleteObject(pen);
    // Only when recording a metafile is the axis pen deleted here. The stock black pen is selected
    // first so the pen is no longer held by the DC.
    if (RecordsMetafile(graph))
    {
        SelectObject(dc, GetStockObject(BLACK_PEN));
        DeleteObject(p.axisPen);
    }
}

// Defined before registration below, so it is initialised first within this file.
const PlotObjectType kAxisType = []
{
    PlotObjectType t{};
    t.type = PK_TYPE_AXIS;
    t.size = sizeof(AxisDesc);
    t.draw = DrawAxis;
    t.hitPass = 2;
    return t;
}();

struct Registration
{
    // The file-scope instance registers the axis type during this file's static initialisation.
    Registration() { RegisterOwnObjectType(kAxisType); }
} registration;

int NewAxis(GrDesc* graph, HDC dc, float step, int minorTicks, int tickStyle, int direction)
{
    if (!CheckGraph(graph))
        return 0;
    // A zero-width plot is refused with message 67, even for a Y axis.
    if (graph->plot.right == graph->plot.left)
    {
        ErrHdlr(67, 0, nullptr);
        return 0;
    }
    auto* a = reinterpret_cast<AxisDesc*>(NewObjDesc(graph, PK_TYPE_AXIS, 0));
    if (a == nullptr)
        return 0;
    const bool x = direction == 1;
    a->direction = static_cast<SHORT>(direction);
    // The log range comes from the graph's last scaled range, and the linear ranges and intercepts
    // from its world values.
    a->logMin = x ? graph->lastXFrom : graph->lastYFrom;
    a->logMax = x ? graph->lastXTo : graph->lastYTo;
    a->scale = x ? graph->scaleX : graph->scaleY;
    a->otherScale = x ? graph->scaleY : graph->scaleX;
    a->xMin = graph->worldXFrom;
    a->xMax = graph->worldXTo;
    a->yMin = graph->worldYFrom;
    a->yMax = graph->worldYTo;
    a->xIntercept = graph->xIntercept;
    a->yIntercept = graph->yIntercept;
    const float range = std::fabs(x ? a->xMax - a->xMin : a->yMax - a->yMin);
    // The step is capped at the range: step 50 on a range of 10 gives 10. A negative step is kept
    // and ComputeLinear takes its size.
    a->tickStep = std::min(step, range);
    a->minorTicks = static_cast<SHORT>(std::max(0, minorTicks));
    a->tickStyle = static_cast<SHORT>(tickStyle);
    a->drawNow = 1;
    a->majorGridLine.window = a->minorGridLine.window = graph->window;
    // A number of 0 means the commit failed. The axis is then not drawn and does not become a
    // default axis.
    const int number = CommitObjDesc(graph);
    if (number == 0)
        return 0;
    graph->currentObject = &a->head;
    DrawAxis(graph, dc);
    if (x)
        graph->defaultXAxis = static_cast<SHORT>(number);
    else
        graph->defaultYAxis = static_cast<SHORT>(number);
    return number;
}

// After a change of an axis: its ring and crossing axes follow, the objects on it recompute.
void Propagate(GrDesc* graph, AxisDesc* a, int number, BOOL redraw)
{
    // An edit copy skips the style update and the line refresh; ForceLinesUpdate receives the
    // zero-based index.
    if (number != PK_EDIT_COPY)
    {
        UpdateAxisStyle(graph, GlobalHandle(a), a);
        ForceLinesUpdate(graph, number - 1);
    }
    if (redraw)
        InvalidateRect(graph->window, nullptr, TRUE);
}

// which 0 is the major grid, 1 the minor, 2 both; any other value changes nothing. A null line
// keeps the pens, and a negative on keeps the flags.
void SetGrids(AxisDesc* a, int which, const LineDesc* line, int on)
{
    if (which == 0 || which == 2)
    {
        if (line)
            a->majorGridLine = *line;
        if (on >= 0)
            a->majorGrid = on;
    }
    if (which == 1 || which == 2)
    {
        if (line)
            a->minorGridLine = *line;
        if (on >= 0)
            a->minorGrid = on;
    }
}

} // namespace

bool DrawsAxesOver(GrDesc* graph, ObjDesc* object)
{
    const TopDesc* top = graph->page ? graph->page->top : nullptr;
    // A nonzero grid order on the page's top record turns this off for all objects.
    if (object == nullptr || top == nullptr || top->gridOrder != 0)
        return false;
    if (object->type == PK_TYPE_CURVE)
        return object->subKind != 5; // markers alone leave the axes under them
    return GroupDrawsAxesOver(object);
}

void SettleAxes(GrDesc* graph)
{
    bool over = false;
    // The scan stops at the first visible object that draws axes over. Every axis then has drawNow
    // cleared, leaving them to DrawAxesOver.
    for (int n = 1; n <= graph->capacity && !over; ++n)
    {
        ObjDesc* o = ObjectAt(graph, n);
        over = o != nullptr && o->visible && DrawsAxesOver(graph, o);
    }
    for (int n = 1; n <= graph->capacity; ++n)
        if (AxisDesc* a = AsAxis(ObjectAt(graph, n)))
            a->drawNow = over ? 0 : 1;
}

void DrawAxesOver(GrDesc* graph, HDC dc)
{
    ObjDesc* current = graph->currentObject;
    for (int n = 1; n <= graph->capacity; ++n)
    {
        AxisDesc* a = AsAxis(ObjectAt(graph, n));
        if (a == nullptr || !a->head.visible)
            continue;
        // drawNow is forced on for this one draw and restored. currentObject is restored after the
        // loop because DrawAxis reads it.
        const INT held = a->drawNow;
        a->drawNow = 1;
        graph->currentObject = &a->head;
        DrawAxis(graph, dc);
        a->drawNow = held;
    }
    graph->currentObject = current;
}

} // namespace plotkit

using namespace plotkit;

void WINAPI RoundAxis(int mode, int length, float* min, float* max, float* step, int xAxis)
{
    if (min == nullptr || max == nullptr)
        return;
    // An empty, reversed or non-finite range leaves min and max as they are and sets the step to
    // 0.
    const float inMin = *min, inMax = *max;
    const float range = inMax - inMin;
    if (!(range > 0) || !std::isfinite(range))
    {
        if (step)
            *step = 0;
        return;
    }
    const float lg = std::log10(range);
    // A positive log rounds up and any other rounds to nearest. A range of 73 gives p = 2, h = 100
    // and u = 1.
    const int p = lg > 0 ? static_cast<int>(lg + 0.99999f) : static_cast<int>(lg + 0.5f);
    const float h = std::pow(10.0f, static_cast<float>(p));
    float lo = inMin, hi = inMax;
    int sign = 0;
    // A range crossing zero is shifted up by h so both ends are positive. An all-negative range is
    // mirrored. Both are undone after rounding.
    if (lo < 0 && hi >= 0)
    {
        sign = 1;
        lo += h;
        hi += h;
    }
    else if (lo < 0)
    {
        sign = 2;
        std::swap(lo, hi);
        lo = -lo;
        hi = -hi;
    }
    const float u = std::pow(10.0f, static_cast<float>(p - 2));
    // Beyond what whole units can count the range stays as it is.
    if (!(u > 0) || std::fabs(hi / u) > 1e9f || std::fabs(lo / u) > 1e9f)
    {
        if (step)
            *step = range / 5;
        return;
    }
    int top = static_cast<int>(hi / u) + 1;
    int bottom = static_cast<int>(lo / u);
    if (mode == 2)
    {
        // Mode 2 adds a margin of about a twenty-fifth of the range plus one unit at each end. The
        // bottom margin uses the already widened top.
        top = top + (top - bottom) / 25 + 1;
        bottom = bottom - 1 - (top - bottom) / 25;
    }
    // More than 30 units gives a step of 10 units, more than 15 gives 5, otherwise 2.
    int s = top - bottom > 30 ? 10 : (top - bottom > 15 ? 5 : 2);
    auto align = [&]
    {
        top = s * ((top - 1) / s + 1);
        bottom = s * (bottom / s);
    };
    align();
    const float span = static_cast<float>(top) * u - static_cast<float>(bottom) * u;
    const int k =
        span > 0 ? static_cast<int>(static_cast<float>(s) * u * static_cast<float>(length) / span) : 0;
    const int keep = xAxis ? 36 : 20, crowded = xAxis ? 16 : 10;
    // On 100 pixels, k = 12 is below both 36 and 16, so s becomes 50. Top then aligns to 100,
    // giving 0..100 with step 50.
    if (k < keep)
    {
        const bool very = k < crowded;
        if (s == 2)
            s = very ? 10 : 5;
        else if (s == 5)
            s = very ? 20 : 10;
        else
            s = very ? 50 : 20;
        align();
    }
    float newMin = static_cast<float>(bottom) * u, newMax = static_cast<float>(top) * u;
    if (sign == 1)
    {
        newMin -= h;
        newMax -= h;
    }
    else if (sign == 2)
    {
        std::swap(newMin, newMax);
        newMin = -newMin;
        newMax = -newMax;
    }
    if (step)
        *step = static_cast<float>(s) * u;
    if (mode == 1)
    {
        // Mode 1 keeps zero from being crossed: a range that did not go below zero is not allowed
        // to start below it, and one that did not go above zero does not end above it.
        if (inMin >= 0 && newMin < 0)
            newMin = 0;
        if (inMax <= 0 && newMax > 0)
            newMax = 0;
    }
    *min = newMin;
    *max = newMax;
}

int WINAPI WGAutoAxes(GrDesc* graph, HDC dc, int dataSet, int roundMode, int interceptMode, SHORT* xAxis,
                      SHORT* yAxis, SHORT* xLabels, SHORT* yLabels)
{
    if (!CheckGraph(graph) || dc == nullptr)
        return 0;
    // A plot of zero height first gets a default plot area.
    if (graph->plot.top == graph->plot.bottom)
        WGSetPlotArea(graph, dc, 0.15f, 0.2f, 0.98f, 0.98f, 8);
    float x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    if (!WGGetMinMaxX(dataSet, &x0, &x1) || !WGGetMinMaxY(dataSet, &y0, &y1))
        return 0;
    // No good point at all: an empty range to start from.
    if (x0 > x1)
        x0 = x1 = 0;
    if (y0 > y1)
        y0 = y1 = 0;
    if (x0 == x1)
    {
        // A single x value spans zero to twice the value: 3 gives 0..6, -3 gives -6..0, and 0
        // gives 0..10. A single y value gets ±1, and 0 gives 0..10.
        const float x = x0;
        x0 = x == 0 ? 0 : std::min(0.0f, 2 * x);
        x1 = x == 0 ? 10 : std::max(0.0f, 2 * x);
    }
    if (y0 == y1)
    {
        const float y = y0;
        y0 = y == 0 ? 0 : y - 1;
        y1 = y == 0 ? 10 : y + 1;
    }
    POINT corners[2] = {{graph->plot.left, graph->plot.top}, {graph->plot.right, graph->plot.bottom}};
    // The rounding works in device pixels, so the plot corners are converted first.
    LPtoDP(dc, corners, 2);
    const int width = std::abs(corners[1].x - corners[0].x), height = std::abs(corners[1].y - corners[0].y);
    const bool logX = graph->scaleX == 1, logY = graph->scaleY == 1;
    float xStep = 0, yStep = 0;
    int xMinor = 4, yMinor = 4;
    if (!logX)
        RoundAxis(roundMode, width, &x0, &x1, &xStep, 1);
    if (!logY)
        RoundAxis(roundMode, height, &y0, &y1, &yStep, 0);
    if (!WGScalePlotArea(graph, x0, y0, x1, y1))
        return 0;
    if (logX)
    {
        // Log axes skip rounding and read back the range that WGScalePlotArea settled on.
        x0 = graph->lastXFrom;
        x1 = graph->lastXTo;
        xStep = x1 / 5;
        xMinor = 1;
    }
    if (logY)
    {
        y0 = graph->lastYFrom;
        y1 = graph->lastYTo;
        yStep = y1 / 5;
        yMinor = 1;
    }
    float xAt = x0, yAt = y0; // where the Y axis and the X axis stand
    int xStyle = 0, yStyle = 1;
    switch (interceptMode)
    {
    case 0:
        // In mode 0 an axis stands at zero when zero lies in the range, else at the minimum. Ticks
        // go to both sides when the other range does not start at zero. Mode 2 puts both axes at
        // the maxima, mode 3 puts the X axis at the top, mode 4 puts the Y axis at the right, and
        // any other mode uses the minima.
        xAt = x0 <= 0 && 0 < x1 ? 0 : x0;
        yAt = y0 <= 0 && 0 < y1 ? 0 : y0;
        xStyle = y0 != 0 ? 3 : 0;
        yStyle = x0 != 0 ? 3 : 1;
        break;
    case 2:
        xAt = x1;
        yAt = y1;
        xStyle = 4;
        yStyle = 2;
        break;
    case 3:
        yAt = y1;
        xStyle = 4;
        break;
    case 4:
        xAt = x1;
        yStyle = 2;
        break;
    default:
        break;
    }
    WGSetXYIntercepts(graph, xAt, yAt);
    auto format = [](bool log, float step) { return log || step < 0.0001f || step > 10000 ? 1 : 0; };
    // Any failure returns 0, leaving the objects already made. The out numbers are written only
    // after all four succeed.
    const int xa = WGDrawXAxis(graph, dc, xStep, xMinor, xStyle);
    if (xa == 0)
        return 0;
    const int xl = WGLabelAxis(graph, dc, xa, xStyle, format(logX, xStep), -1, 0, nullptr);
    if (xl == 0)
        return 0;
    const int ya = WGDrawYAxis(graph, dc, yStep, yMinor, yStyle);
    if (ya == 0)
        return 0;
    const int yl = WGLabelAxis(graph, dc, ya, yStyle, format(logY, yStep), -1, 0, nullptr);
    if (yl == 0)
        return 0;
    const std::pair<SHORT*, int> outs[] = {{xAxis, xa}, {yAxis, ya}, {xLabels, xl}, {yLabels, yl}};
    for (const auto& [out, number] : outs)
        if (out)
            *out = static_cast<SHORT>(number);
    return 1;
}

int WINAPI WGDrawXAxis(GrDesc* graph, HDC dc, float step, int minorTicks, int tickStyle)
{
    return NewAxis(graph, dc, step, minorTicks, tickStyle, 1);
}

int WINAPI WGDrawYAxis(GrDesc* graph, HDC dc, float step, int minorTicks, int tickStyle)
{
    return NewAxis(graph, dc, step, minorTicks, tickStyle, 0);
}

void WINAPI WGDrawGrid(GrDesc* graph, int number, int which)
{
    // Grids are added only while the graph is building.
    if (!CheckGraph(graph) || !graph->building)
        return;
    ObjDesc* o = ObjectAt(graph, number);
    if (number < 1 || number > graph->capacity || o == nullptr)
    {
        ErrHdlr(54, 0, nullptr);
        return;
    }
    if (o->type != PK_TYPE_AXIS)
    {
        ReportIllFunc(o);
        return;
    }
    // The grid pen is the graph's current line, and this call always turns the chosen grids on.
    LineDesc line = graph->currentLine;
    line.window = graph->window;
    SetGrids(reinterpret_cast<AxisDesc*>(o), which, &line, 1);
}

int WINAPI WGChangeAxisRange(GrDesc* graph, int number, float min, float max, BOOL redraw)
{
    AxisDesc* a = AccessAxis(graph, number);
    if (a == nullptr)
        return 0;
    // An edit copy may take an empty range.
    if (min == max && number != PK_EDIT_COPY)
    {
        ErrHdlr(30, 2, "WGChangeAxisRange");
        return 0;
    }
    if (a->scale == 1)
    {
        // On a log scale the new range goes to the log fields and ScaleLog adjusts it. The linear
        // range is changed only when the direction flips: an old range of 1..100 and a new one of
        // 100..1 set the linear range to 100..1.
        const bool reversed = (max < min) != (a->logMax < a->logMin);
        a->logMin = min;
        a->logMax = max;
        ScaleLog(&a->logMin, &a->logMax);
        if (reversed)
        {
            OwnMin(a) = min;
            OwnMax(a) = max;
        }
    }
    else
    {
        OwnMin(a) = min;
        OwnMax(a) = max;
    }
    Propagate(graph, a, number, redraw);
    return 1;
}

int WINAPI WGChangeAxisIntercept(GrDesc* graph, int number, float value, BOOL redraw)
{
    AxisDesc* a = AccessAxis(graph, number);
    if (a == nullptr)
        return 0;
    (a->direction == 1 ? a->yIntercept : a->xIntercept) = value;
    Propagate(graph, a, number, redraw);
    return 1;
}

int WINAPI WGChangeAxisScale(GrDesc* graph, int number, int scale, BOOL redraw)
{
    AxisDesc* a = AccessAxis(graph, number);
    if (a == nullptr)
        return 0;
    int result = 1;
    const SHORT wanted = scale ? 1 : 0;
    if (wanted != a->scale)
    {
        // The log range is rebuilt from the linear one. If ScaleLog leaves equal ends, the axis
        // goes back to linear, and the call fails only when log was asked for. Propagate runs even
        // when the scale is unchanged.
        a->scale = wanted;
        a->logMin = OwnMin(a);
        a->logMax = OwnMax(a);
        ScaleLog(&a->logMin, &a->logMax);
        if (a->logMin == a->logMax)
        {
            a->scale = 0;
            if (wanted == 1)
                result = 0;
        }
    }
    Propagate(graph, a, number, redraw);
    return result;
}

void WINAPI WGSetTickSize(PgDesc* page, SHORT major, SHORT minor)
{
    if (!IsLivePage(page))
    {
        ErrHdlr(65, 0, nullptr);
        return;
    }
    page->majorTick = major;
    page->minorTick = minor;
}

int WINAPI WGChangeAxisTicks(GrDesc* graph, int number, float step, int minorTicks, int tickStyle)
{
    AxisDesc* a = AccessAxis(graph, number);
    if (a == nullptr)
        return 0;
    // A step longer than the range is ignored without an error; the tick style is stored as given.
    a->minorTicks = static_cast<SHORT>(std::clamp(minorTicks, 0, 1000));
    a->tickStyle = static_cast<SHORT>(tickStyle);
    if (std::fabs(step) <= std::fabs(OwnMax(a) - OwnMin(a)))
        a->tickStep = step;
    return 1;
}

void WINAPI WGChangeGrid(GrDesc* graph, int number, int which, int style, int width, COLORREF color)
{
    AxisDesc* a = AccessAxis(graph, number);
    if (a == nullptr)
        return;
    LineDesc line{};
    HDC dc = GetMappedDC(graph);
    // Colours below 20 are taken as palette indices, others as RGB with index -2. The on/off flags
    // are left as they are.
    const bool ok = SetLine(graph, dc, &line, style, color < 20 ? static_cast<int>(color) : -2, color, width);
    ReleaseDC(graph->window, dc);
    if (ok)
        SetGrids(a, which, &line, -1);
}

int WINAPI WGGetAxisTicks(GrDesc* graph, int number, float* step, int* minorTicks, int* tickStyle)
{
    AxisDesc* a = AccessAxis(graph, number);
    if (a == nullptr)
        return 0;
    if (step)
        *step = a->tickStep;
    if (minorTicks)
        *minorTicks = a->minorTicks;
    if (tickStyle)
        *tickStyle = a->tickStyle;
    return 1;
}

int WINAPI WGGetAxisRange(GrDesc* graph, int number, float* min, float* max, float* intercept)
{
    AxisDesc* a = AccessAxis(graph, number);
    if (a == nullptr)
        return 0;
    // A log axis reports its log range.
    if (min)
        *min = a->scale == 1 ? a->logMin : OwnMin(a);
    if (max)
        *max = a->scale == 1 ? a->logMax : OwnMax(a);
    if (intercept)
        *intercept = a->direction == 1 ? a->yIntercept : a->xIntercept;
    return 1;
}

int WINAPI WGGetAxisScale(GrDesc* graph, int number)
{
    ObjDesc* o = IsLiveGraph(graph) ? ObjectAt(graph, number) : nullptr;
    // Another type is reported, and it returns -1 just as a missing object does.
    if (o && o->type != PK_TYPE_AXIS)
        ReportIllFunc(o);
    AxisDesc* a = AsAxis(o);
    return a ? a->scale : -1;
}

int WINAPI WGGetAxisDir(GrDesc* graph, int number)
{
    ObjDesc* o = IsLiveGraph(graph) ? ObjectAt(graph, number) : nullptr;
    if (o && o->type != PK_TYPE_AXIS)
        ReportIllFunc(o);
    AxisDesc* a = AsAxis(o);
    return a ? a->direction : -1;
}

void WINAPI WGToggleGrid(GrDesc* graph, int number, int which, BOOL on)
{
    if (AxisDesc* a = AccessAxis(graph, number))
        SetGrids(a, which, nullptr, on ? 1 : 0);
}

void WINAPI WGGetGrid(GrDesc* graph, int number, int* majorOn, int* minorOn, LineDesc** major,
                      LineDesc** minor)
{
    AxisDesc* a = AccessAxis(graph, number);
    if (a == nullptr)
        return;
    if (majorOn)
        *majorOn = a->majorGrid;
    if (minorOn)
        *minorOn = a->minorGrid;
    // The pointers point into the axis record, so writing through them changes the grid pens
    // directly.
    if (major)
        *major = &a->majorGridLine;
    if (minor)
        *minor = &a->minorGridLine;
}

void WINAPI WGToggleGridsOrder(int order)
{
    // This is library-wide; a nonzero order stops DrawsAxesOver for every graph.
    if (TopDesc* top = Lib().top)
        top->gridOrder = order;
}

int WINAPI WGRoundAxis(GrDesc* graph, int number, float* min, float* max, float* step, BOOL apply)
{
    AxisDesc* a = AccessAxis(graph, number);
    if (a == nullptr)
        return 0;
    if (min == nullptr || max == nullptr || *min == *max || !std::isfinite(*min) || !std::isfinite(*max))
    {
        ErrHdlr(30, 2, "WGRoundAxis");
        return 0;
    }
    const float previous = step ? *step : 0;
    float newStep = 0;
    if (a->scale == 1)
    {
        ScaleLog(min, max);
        newStep = *max / 5;
    }
    else
    {
        const bool x = a->direction == 1;
        // This is the plot's extent along the axis in device pixels, or 0 when the logical size is
        // 0.
        const int pixels =
            x ? (graph->logWidth ? (graph->plot.right - graph->plot.left) * graph->devWidth / graph->logWidth
                                 : 0)
              : (graph->logHeight
                     ? (graph->plot.bottom - graph->plot.top) * graph->devHeight / graph->logHeight
                     : 0);
        const bool reversed = *min > *max;
        float lo = reversed ? *max : *min, hi = reversed ? *min : *max;
        // Rounding always runs with lo below hi and in mode 1; a reversed range is put back
        // afterwards.
        RoundAxis(1, std::abs(pixels), &lo, &hi, &newStep, x ? 1 : 0);
        *min = reversed ? hi : lo;
        *max = reversed ? lo : hi;
    }
    if (apply)
    {
        if (!WGChangeAxisRange(graph, number, *min, *max, TRUE))
            return 0;
        // The ticks change only when the new step differs from the step the caller passed in. The
        // step is written out even without apply.
        if (newStep != previous)
            WGChangeAxisTicks(graph, number, newStep, a->minorTicks, a->tickStyle);
    }
    if (step)
        *step = newStep;
    return 1;
}
