// The scroll graph (type 103, subtype 1) and what the scroll family shares: the record's buffers, the
// time coordinates of the positions, the conversion of samples to pixels, the incremental segment, the
// full repaint, the redraw at a jump, rescaling to a new time range and the scroll accessors.
//
// Drawing is incremental: each sample draws one segment per channel; only a jump (the screen is
// full) erases and redraws the trace, and only a paint draws it whole. On the screen those draw a
// trace of a solid pen thinned per pixel column (ColumnThinning.h), the same pixels as every point.
#include "Bargraphs.h"
#include "ColumnThinning.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace trendkit
{
namespace
{

// Keeps band coordinates valid for wild values before the conversion to int.
int ClampPixel(double p)
{
    // The negated test also catches NaN, which fails every comparison, so a NaN sample lands on
    // -20000 instead of reaching an int conversion that C++ leaves undefined for it.
    if (!(p >= -20000.0))
        return -20000;
    // Values above 32000 are cut to 32000; the rest truncate toward zero, so 12.9 becomes 12 and
    // -3.7 becomes -3.
    return p > 32000.0 ? 32000 : static_cast<int>(p);
}

// The floats one value-ring sample takes.
int SampleFloats(const ScrollDesc* s, const DynDataSetDesc* set)
{
    // A logic graph keeps the set's bit word in a single float slot (StoreSample copies the UINT's
    // bytes into it); every other kind keeps all of the set's values per sample.
    return IsLogic(s) ? 1 : set->valueCount;
}

// The frozen copy is freed first, because FreeFrozenCopy may point dataSet back at the live set.
// Each buffer pointer is then nulled, so a second release frees nothing and a later Duplicate sees
// a null block.
void Release(GrDesc*, RtObjDesc* object)
{
    auto* s = reinterpret_cast<ScrollDesc*>(object);
    FreeFrozenCopy(s);
    std::free(s->coords);
    std::free(s->values);
    std::free(s->pixels);
    std::free(s->xPixels);
    std::free(s->xyBounds);
    s->coords = nullptr;
    s->values = nullptr;
    s->pixels = nullptr;
    s->xPixels = nullptr;
    s->xyBounds = nullptr;
}

// A null block stays null and counts as success. On a failed allocation the pointer is nulled
// rather than left on the block it was copied from, so the record never goes on sharing that
// block.
template <typename T> bool Duplicate(T*& block, size_t n)
{
    if (block == nullptr)
        return true;
    T* copy = ZeroBlock<T>(n);
    if (copy == nullptr)
    {
        block = nullptr;
        return false;
    }
    std::memcpy(copy, block, n * sizeof(T));
    block = copy;
    return true;
}

// Each buffer pointer of the object is swapped for a fresh copy of the block it points at, leaving
// the object with buffers of its own. Failures are gathered in ok instead of returning early, so
// every later pointer is still detached.
BOOL Copy(GrDesc*, const RtObjDesc* source, RtObjDesc* object)
{
    auto* s = reinterpret_cast<ScrollDesc*>(object);
    const size_t points = static_cast<size_t>(s->points);
    bool ok = Duplicate(s->coords, points);
    ok = Duplicate(s->values, points * s->valueFloats) && ok;
    // These sizes are the ones InitScrollObj allocates, including the two spare rows of pixels per
    // channel.
    ok = Duplicate(s->pixels, (points + 2) * s->channels) && ok;
    ok = Duplicate(s->xPixels, points * s->channels) && ok;
    ok = Duplicate(s->xyBounds, XYBoundsInts(s)) && ok;
    if (s->frozenCopy)
    {
        // A frozen record shows its own copy of the set; the duplicate gets a copy of that copy.
        const DynDataSetDesc* frozen = reinterpret_cast<const ScrollDesc*>(source)->frozenCopy;
        // The frozen set is copied by value and its ring is then deep-copied. ringHandle is
        // cleared so the copy holds no handle taken from the source's set.
        auto* set = static_cast<DynDataSetDesc*>(std::malloc(sizeof(DynDataSetDesc)));
        if (set)
        {
            *set = *frozen;
            set->ringHandle = nullptr;
            if (frozen->ring)
            {
                // capacity + 1 samples of valueCount floats are copied; for example, capacity 100
                // with 3 values gives 303 floats.
                const size_t floats = (static_cast<size_t>(frozen->capacity) + 1) * frozen->valueCount;
                set->ring = static_cast<float*>(std::malloc(floats * sizeof(float)));
                if (set->ring)
                    std::memcpy(set->ring, frozen->ring, floats * sizeof(float));
                else
                    ok = false;
            }
        }
        else
            ok = false;
        // The pointer is replaced even when the allocation failed and set is null, so the
        // duplicate never frees the source's frozen set.
        s->frozenCopy = set;
        // Only a record that was drawing from the frozen copy is moved onto its own copy; any
        // other set binding is left as it was.
        if (s->r.rt.dataSet == frozen)
            s->r.rt.dataSet = set;
    }
    return ok ? TRUE : FALSE;
}

// While history is shown, the record is bound to liveSet and draws a frozen copy; otherwise the
// set it draws is the one it is bound to.
DynDataSetDesc* BoundSet(RtObjDesc* object)
{
    auto* s = reinterpret_cast<ScrollDesc*>(object);
    return s->liveSet ? s->liveSet : s->r.rt.dataSet;
}

// Gives a new object a default extent inside the plot. With time along x (direction 1) it takes
// the full width less two pixels each side and the middle half of the height; otherwise the
// reverse. A 0..400 by 0..200 plot at 1 unit per pixel gives 2..398 by 50..150.
void Rect(GrDesc* graph, ScrollDesc* s)
{
    const RECT& plot = graph->plot;
    const int w = plot.right - plot.left, h = plot.bottom - plot.top;
    const int px = graph->unitsPerPixelX, py = graph->unitsPerPixelY;
    RECT& r = s->r.rt.head.extent;
    if (s->r.direction == 1)
        r = RECT{plot.left + 2 * px, plot.top + h / 4, plot.right - 2 * px, plot.bottom - h / 4};
    else
        r = RECT{plot.left + w / 4, plot.top + 2 * py, plot.right - w / 4, plot.bottom - 2 * py};
}

// Runs after the graph's size or scale changes. XY graphs skip the time positions because both of
// their coordinates come from values. Without a dc, the graph's build DC is used for pixel
// snapping.
void Recalc(GrDesc* graph, HDC dc, RtObjDesc* object, float)
{
    auto* s = reinterpret_cast<ScrollDesc*>(object);
    // The variable scroll graph's samples stand at their own times, not evenly spaced.
    if (s->r.rt.head.subKind == SCROLL_VARIABLE && !IsXY(s))
        RecomputeVarScroll(graph, s);
    else
    {
        if (!IsXY(s))
            ComputeTimePositions(graph, s, dc ? dc : graph->buildDc);
        PointsToPixels(graph, s);
    }
}

// XY and variable graphs accept any range. Other graphs need a positive interval and 1 <= |range|
// / interval < kMaxPoints; interval 0.5 over range 10 gives 20 and passes. A NaN interval fails
// the negated test.
bool CheckRange(RtObjDesc* object, float range)
{
    auto* s = reinterpret_cast<ScrollDesc*>(object);
    if (IsXY(s) || s->r.rt.head.subKind == SCROLL_VARIABLE)
        return true;
    if (!(s->interval > 0))
        return false;
    const double points = std::fabs(range) / s->interval;
    return points >= 1 && points < kMaxPoints;
}

// A new point count for the time range: builds the new value ring and brings the record in line.
void RescaleScrollObj(GrDesc* graph, ScrollDesc* s, float span)
{
    // Counts both ends and rounds: span 10 with interval 0.5 gives 10 / 0.5 + 1.5 = 21.5, which
    // truncates to 21 positions.
    const int newPoints = static_cast<int>(span / s->interval + 1.5);
    if (newPoints < 2)
        return;
    // At an unchanged count no new ring is needed. If a time-label object on the time axis reports
    // through followHistoryStart that it handled the change, nothing more is done. Otherwise kase
    // 0 recomputes kept, jumpSpan and the pixels over the stored samples.
    if (newPoints == s->points)
    {
        const TimeLabelHooks& hooks = TimeLabels();
        const WORD labels =
            hooks.find ? hooks.find(graph, s->r.direction == 1 ? s->r.rt.head.xAxis : s->r.rt.head.yAxis) : 0;
        if (!labels || !hooks.followHistoryStart || !hooks.followHistoryStart(graph, labels, s))
            ApplyScrollRescale(graph, s, newPoints, span, 0);
        return;
    }
    DynDataSetDesc* set = s->r.rt.dataSet;
    // The new ring is allocated before anything in the record changes, so running out of memory
    // leaves the record as it was.
    float* fresh = ZeroBlock<float>(static_cast<size_t>(newPoints) * s->valueFloats);
    if (fresh == nullptr)
    {
        RTErrHdlr(PK_MSG_NO_MEMORY, 0, nullptr);
        return;
    }
    if (newPoints > s->points)
        s->scrolled = 0;
    // History can refill the screen only for a non-logic record whose set has a ring; capacity 0
    // tells ClassifyRescale there is none.
    const UINT capacity = set && set->ring && !IsLogic(s) ? set->capacity : 0;
    const int kase = ClassifyRescale(s->points, newPoints, s->position, capacity, s->ringFull);
    // A frozen screen's oldest shown sample moves by the growth; going from 100 to 150 points adds
    // 50.
    if (s->frozen)
        s->oldestShown += newPoints - s->points;
    // The old ring must outlive RefillScrollValues, which copies from it, and is freed only
    // afterwards.
    float* old = s->values;
    s->values = fresh;
    RefillScrollValues(s, old, s->points, newPoints, kase);
    std::free(old);
    ApplyScrollRescale(graph, s, newPoints, span, kase);
    InvalidatePlot(graph, graph->buildDc);
}

// timeAxis is set when the changed axis is the one time runs along: axis direction 1 for a record
// with direction 1, and 0 for any other record. Changes to a value axis only remap the stored
// samples to pixels. Every path ends with a repaint.
void Rescale(GrDesc* graph, RtObjDesc* object, int axisDirection, float oldSpan, float oldHigh)
{
    auto* s = reinterpret_cast<ScrollDesc*>(object);
    const bool timeAxis = axisDirection == (s->r.direction == 1 ? 1 : 0);
    if (IsXY(s) && timeAxis)
        FitXYToAxis(graph, s);
    else if (IsXY(s))
        PointsToPixels(graph, s);
    else if (s->r.rt.head.subKind == SCROLL_VARIABLE && timeAxis)
        RescaleVarScroll(graph, s, oldSpan, oldHigh);
    else if (timeAxis)
        RescaleScrollObj(graph, s, TimeRange(s));
    else
        PointsToPixels(graph, s);
    InvalidatePlot(graph, graph->buildDc);
}

void Reconnect(GrDesc* graph, RtObjDesc* object)
{
    auto* s = reinterpret_cast<ScrollDesc*>(object);
    DynDataSetDesc* set = s->r.rt.dataSet;
    if (s->frozen)
    {
        // A graph that shows history goes back to live drawing on the new set.
        FreeFrozenCopy(s);
        s->r.rt.dataSet = set;
        FreezeAttachedLabels(graph, s, false);
    }
    // A scroll bargraph whose value the new set lacks shows the set's last value.
    if (!IsXY(s) && s->r.rt.head.subKind == SCROLL_BARGRAPH && s->barValue >= set->valueCount)
        s->barValue = std::max(set->valueCount - 1, 0);
    // Variable and logic graphs, and a set whose sample width differs from the record's, do not
    // reuse stored samples. The screen empties, and ringIndex and previous go to -1 so the next
    // update draws no segment.
    if (s->r.rt.head.subKind == SCROLL_VARIABLE || IsLogic(s) || SampleFloats(s, set) != s->valueFloats)
    {
        // Another sample layout: the screen starts empty.
        s->position = s->start = 0;
        s->ringCount = 0;
        s->ringIndex = s->previous = -1;
        s->scrolled = 0;
        InvalidatePlot(graph, graph->buildDc);
        return;
    }
    // With no ring, or fewer than two samples written and no wrap, there is nothing to pre-fill;
    // the screen keeps its state and is only marked not full.
    if (set->ring == nullptr || (!set->wrapped && set->writeIndex < 2))
    {
        s->ringFull = 0;
        return;
    }
    // Copies up to a screen of the newest history, oldest first, and kase 4 puts position at the
    // count copied. With 50 points and 30 samples written, position becomes 30 and ringFull stays
    // 0.
    const int n = CopyHistToGraph(s, 0, s->points - 1);
    s->ringCount = static_cast<UINT>(n);
    ApplyScrollRescale(graph, s, s->points, (s->points - 1) * s->interval, 4);
    s->ringFull = n >= s->points ? 1 : 0;
    InvalidatePlot(graph, graph->buildDc);
}

// Order matters here: the ring advances (previous takes the slot last drawn), the sample is
// stored, a full screen jumps, and then the new sample is converted and joined to its predecessor.
void ScrollGraphUpdate(GrDesc* graph, RtObjDesc* object)
{
    auto* s = reinterpret_cast<ScrollDesc*>(object);
    HDC dc = DrawingDC(graph);
    if (s->frozen || dc == nullptr || s->coords == nullptr)
        return;
    SetPlotClip(graph, dc);
    AdvanceRing(s);
    StoreSample(s, s->ringIndex);
    if (s->position >= s->points)
    {
        // The screen is full: keep the newest part, move it back to the start and go on from there.
        s->scrolled = 1;
        const int oldStart = s->start;
        // For example, with 100 points, kept 20 and start 0, the new sample sits in slot 0.
        // newStart is 79, so slots 79..99 redraw at positions 0..20 and the new sample draws at
        // position 21.
        const int newStart = (s->points - s->kept - 1 + s->start) % s->points;
        s->position = s->kept + 1;
        RedrawScrollTrace(graph, s, dc, oldStart, s->points, newStart, s->position);
        s->start = newStart;
        // After the jump the time labels move on by jumpSpan, the time the screen gave up.
        AdvanceTimeLabels(graph, s, s->jumpSpan);
    }
    SampleToPixels(graph, s, s->ringIndex);
    // The very first sample has no predecessor, so it draws nothing until the next one.
    if (s->previous >= 0)
        DrawScrollSegment(graph, s, dc);
    ++s->position;
    SetGraphClip(graph, dc);
}

// A full repaint of the current object, skipped when repainting outside the plot. Time positions
// are recomputed for this dc, which may snap to pixels differently than the build DC.
void ScrollGraphPaint(GrDesc* graph, HDC dc)
{
    auto* s = reinterpret_cast<ScrollDesc*>(graph->currentObject);
    if (s == nullptr || graph->outsidePlotRepaint == 1 || s->coords == nullptr)
        return;
    SetPlotClip(graph, dc);
    ComputeTimePositions(graph, s, dc);
    DrawScrollTrace(graph, s, dc, s->start, s->position);
    SetGraphClip(graph, dc);
}

// The band of trace c of a stacked or logic graph, across the object's rectangle.
RECT BandOf(GrDesc* graph, const ScrollDesc* s, int c)
{
    // Bands are bandSize wide. With time along x they stack up from the plot's bottom with trace 0
    // highest; otherwise they run from the left edge. With 3 channels, bandSize 40 and bottom 300,
    // trace 0 spans 180..220.
    RECT r = s->r.rt.head.extent;
    if (s->r.direction == 1)
    {
        r.bottom = graph->plot.bottom - (s->channels - 1 - c) * s->bandSize;
        r.top = r.bottom - s->bandSize;
    }
    else
    {
        r.left = graph->plot.left + c * s->bandSize;
        r.right = r.left + s->bandSize;
    }
    return r;
}

// Picking: a drawn point of any trace near the mouse (p and tolerance in graph logical units); the
// trace hit becomes the one the edit dialog opens on. Of a stacked or logic graph the band of that
// trace is the part picked, so that the picker flashes the band alone. A scroll bargraph is hit by
// its bars, the bar hit being the part picked.
bool HitTrace(GrDesc* graph, RtObjDesc* object, POINT p, int tolerance, RECT* picked)
{
    auto* s = reinterpret_cast<ScrollDesc*>(object);
    if (s->pixels == nullptr || s->points <= 0)
        return false;
    const bool xy = IsXY(s);
    if (!xy && s->r.rt.head.subKind == SCROLL_BARGRAPH)
        return HitScrollBars(graph, s, p, picked);
    const bool sweep = !xy && s->r.rt.head.subKind == SCROLL_SWEEP;
    const int extent = s->r.direction == 1 || xy ? graph->plot.right - graph->plot.left
                                                 : graph->plot.bottom - graph->plot.top;
    // The reach is at least half the spacing of positions: an extent of 400 over 100 points gives
    // (4 + 1) / 2 = 2.
    const int reach = std::max(tolerance, (extent / s->points + 1) / 2);
    // A sweep that has wrapped shows every slot in place; other graphs show position samples
    // starting at slot start.
    const int shown = sweep && s->scrolled ? s->points : std::min(s->position, s->points);
    for (int i = 0; i < shown; ++i)
    {
        const int slot = sweep ? i : (s->start + i) % s->points;
        for (int c = 0; c < s->channels; ++c)
        {
            const size_t at = static_cast<size_t>(slot) * s->channels + c;
            // XY points take x from xPixels; the others place the slot's pixel value at the time
            // of its screen position.
            const POINT q = xy ? POINT{s->xPixels[at], s->pixels[at]} : At(s, TimeOf(s, i), s->pixels[at]);
            if (std::abs(q.x - p.x) <= reach && std::abs(q.y - p.y) <= reach)
            {
                // barValue records the trace hit; the scroll dialogs preselect that trace in their
                // trace list.
                s->barValue = c;
                if (IsBanded(s))
                    *picked = BandOf(graph, s, c);
                return true;
            }
        }
    }
    return false;
}

bool HitScrollTrace(GrDesc* graph, RtObjDesc* object, POINT p, int tolerance, RECT* picked)
{
    return HitTrace(graph, object, p, tolerance, picked);
}

bool HitXYTrace(GrDesc* graph, RtObjDesc* object, POINT p, int tolerance, RECT* picked)
{
    return HitTrace(graph, object, p, tolerance, picked);
}

} // namespace

// Each use of the hooks in this file checks the member for null before calling it.
TimeLabelHooks& TimeLabels()
{
    static TimeLabelHooks hooks;
    return hooks;
}

// Scroll and XY objects share the ScrollDesc layout; any other type gives null, so callers can
// test the result.
ScrollDesc* AsScroll(ObjDesc* object)
{
    if (object == nullptr || (object->type != RT_TYPE_SCROLL && object->type != RT_TYPE_XY))
        return nullptr;
    return reinterpret_cast<ScrollDesc*>(object);
}

// Traces outside both channels and RT_MAX_VALUES give null rather than a pen.
LineDesc* TracePen(ObjDesc* object, int member)
{
    ScrollDesc* s = AsScroll(object);
    if (s == nullptr || member < 0 || member >= s->channels || member >= RT_MAX_VALUES)
        return nullptr;
    return &s->pens[member];
}

bool IsLogic(const ScrollDesc* s)
{
    return s->r.rt.head.type == RT_TYPE_SCROLL && s->r.rt.head.subKind == SCROLL_LOGIC;
}

bool IsBanded(const ScrollDesc* s)
{
    return s->r.rt.head.type == RT_TYPE_SCROLL &&
           (s->r.rt.head.subKind == SCROLL_STACKED || s->r.rt.head.subKind == SCROLL_LOGIC);
}

bool IsXY(const ScrollDesc* s)
{
    return s->r.rt.head.type == RT_TYPE_XY;
}

float TimeRange(const ScrollDesc* s)
{
    float low = 0, high = 0;
    GetTimeRange(&s->r, low, high);
    return high - low;
}

// Only the horizontal width is carried; lopnWidth.y stays 0.
LOGPEN PenOfLine(const LineDesc& line)
{
    LOGPEN pen{};
    pen.lopnStyle = static_cast<UINT>(line.style);
    pen.lopnWidth.x = line.widthX;
    pen.lopnColor = line.color;
    return pen;
}

namespace
{

// Each trace's pen from the arrays (0 for a missing one), drawn in the graph's window.
void SetTraceLines(GrDesc* graph, ScrollDesc* s, const int* colours, const int* widths, const int* styles)
{
    // Missing arrays give 0 for that attribute, and only the low 16 bits of each colour entry
    // reach SetLine.
    for (int i = 0; i < s->channels; ++i)
    {
        SetLine(graph, graph->buildDc, &s->pens[i], styles ? styles[i] : 0,
                colours ? (colours[i] & 0xFFFF) : 0, 0, widths ? widths[i] : 0);
        s->pens[i].window = graph->window;
    }
}

} // namespace

// The caller sets points, interval, direction and type before the call, since extent, kept and the
// buffer sizes are derived from them. On failure every buffer is released and 0 is returned.
WORD InitScrollObj(GrDesc* graph, ScrollDesc* s, float keptFraction, int valueCount, const int* styles,
                   const int* widths, const int* colours, DynDataSetDesc* set)
{
    CopyGraphRanges(graph, &s->r);
    LinkAxes(graph, &s->r);
    Rect(graph, s);
    const bool xy = IsXY(s);
    // XY values come in x,y halves, so 6 values make 3 traces; a variable graph spends one value
    // per sample on time. The result is clamped to 1..RT_MAX_VALUES.
    int channels = valueCount;
    if (xy)
        channels = valueCount / 2;
    else if (s->r.rt.head.subKind == SCROLL_VARIABLE)
        channels = valueCount - 1;
    channels = std::clamp(channels, 1, static_cast<int>(RT_MAX_VALUES));
    s->channels = static_cast<SHORT>(channels);
    s->keptFraction = keptFraction;
    // keptFraction 0.2 over a range of 60 shifts the time labels by 48 at each jump.
    s->jumpSpan = (1 - keptFraction) * TimeRange(s);
    s->position = 0;
    // With 101 points and keptFraction 0.2, kept is trunc(100 * 0.2 + 0.5) = 20.
    s->kept = static_cast<int>((s->points - 1) * keptFraction + 0.5f);
    // Keeping at most points - 2 positions means a jump always frees room for the new sample.
    if (s->kept >= s->points - 1)
        s->kept = std::max(s->points - 2, 0);
    s->valueFloats = SampleFloats(s, set);
    const size_t points = static_cast<size_t>(s->points);
    s->coords = ZeroBlock<POINT>(points);
    s->pixels = ZeroBlock<INT>((points + 2) * channels);
    s->values = ZeroBlock<float>(points * s->valueFloats);
    s->xPixels = xy ? ZeroBlock<INT>(points * channels) : nullptr;
    s->xyBounds = xy ? ZeroBlock<INT>(XYBoundsInts(s)) : nullptr;
    // All or nothing: Release frees whichever buffers were allocated and nulls them.
    if (!s->coords || !s->pixels || !s->values || (xy && (!s->xPixels || !s->xyBounds)))
    {
        Release(graph, &s->r.rt);
        RTErrHdlr(PK_MSG_NO_MEMORY, 0, nullptr);
        return 0;
    }
    s->scrolled = 0;
    s->start = 0;
    s->ringCount = 0;
    s->ringIndex = -1;
    s->previous = -1;
    HDC dc = graph->buildDc;
    SetTraceLines(graph, s, colours, widths, styles);
    s->r.rt.dataSet = set;
    // The set's use count and the graph's real-time count rise only once the object is committed,
    // so a failed commit leaves both unchanged.
    const WORD number = CommitRTObject(graph);
    if (number == 0)
    {
        Release(graph, &s->r.rt);
        return 0;
    }
    ++set->useCount;
    ++graph->realTimeCount;
    if (graph->page)
        graph->page->hasRealTimeObjects = 1;
    // A set that already holds history fills the screen with its newest samples. The variable scroll
    // keeps each sample's place on the screen where the history holds the time since the one before.
    if (!IsLogic(s) && s->r.rt.head.subKind != SCROLL_VARIABLE && set->ring &&
        (set->wrapped || set->writeIndex > 1))
    {
        // Pixels and positions must exist before ApplyScrollRescale recomputes pixels from the
        // copied history.
        if (!xy)
            ComputeTimePositions(graph, s, dc);
        const int n = CopyHistToGraph(s, 0, s->points - 1);
        s->ringCount = static_cast<UINT>(n);
        ApplyScrollRescale(graph, s, s->points, TimeRange(s), 4);
        s->ringFull = n >= s->points ? 1 : 0;
        InvalidatePlot(graph, dc);
    }
    return number;
}

// With time along x, a plot of 0..400, 1 unit per pixel, span 60 and interval 0.5 give a step of
// 399 * 0.5 / 60 = 3.325. Ascending positions are then 1, 4, 7, 10, and so on.
void ComputeTimePositions(GrDesc* graph, ScrollDesc* s, HDC dc)
{
    const RECT& plot = graph->plot;
    if (s->coords == nullptr || s->points <= 0)
        return;
    // The positions along the time axis, all but the first snapped to the DC's pixels.
    std::vector<int> times(static_cast<size_t>(s->points));
    if (s->r.direction == 1)
    {
        const int px = graph->unitsPerPixelX;
        const double span = std::fabs(s->r.xSpan);
        const double step =
            span > 0 ? (plot.right - plot.left - px) * static_cast<double>(s->interval) / span : 0;
        const bool ascending = s->r.xHigh > s->r.xLow;
        const int first = ascending ? plot.left + px : plot.right - px;
        times[0] = first;
        for (int i = 1; i < s->points; ++i)
            times[i] =
                ascending ? first + static_cast<int>(i * step) : plot.right - static_cast<int>(i * step);
    }
    else
    {
        const int py = graph->unitsPerPixelY;
        const double span = std::fabs(s->r.ySpan);
        const double step =
            span > 0 ? (plot.bottom - plot.top - py) * static_cast<double>(s->interval) / span : 0;
        const bool ascending = s->r.yHigh > s->r.yLow;
        for (int i = 0; i < s->points; ++i)
            times[i] = ascending ? plot.bottom - static_cast<int>(i * step)
                                 : plot.top + py + static_cast<int>(i * step);
    }
    // The first position is left as computed; only the rest are snapped to the DC's pixels.
    if (dc)
        SnapToPixels(dc, s->r.direction, times.data() + 1, s->points - 1);
    for (int i = 0; i < s->points; ++i)
        (s->r.direction == 1 ? s->coords[i].x : s->coords[i].y) = times[i];
}

XYScales::XYScales(GrDesc* graph, const ScrollDesc* s) : x(graph, s->r, 0), y(graph, s->r, 1)
{
}

// A sample holds n x values followed by n y values, one pair per trace.
void XYSampleToPixels(const XYScales& scales, ScrollDesc* s, int slot)
{
    const int n = s->channels;
    const float* v = s->values + static_cast<size_t>(slot) * s->valueFloats;
    INT* x = s->xPixels + static_cast<size_t>(slot) * n;
    INT* y = s->pixels + static_cast<size_t>(slot) * n;
    for (int i = 0; i < n; ++i)
    {
        x[i] = scales.x(v[i]);
        y[i] = scales.y(v[n + i]);
    }
    ForgetXYBounds(s, slot);
}

void SampleToPixels(GrDesc* graph, ScrollDesc* s, int slot)
{
    if (slot < 0 || slot >= s->points)
        return;
    const float* v = s->values + static_cast<size_t>(slot) * s->valueFloats;
    INT* out = s->pixels + static_cast<size_t>(slot) * s->channels;
    const int n = s->channels;
    const RECT& plot = graph->plot;
    const int subtype = s->r.rt.head.subKind;
    if (IsXY(s))
    {
        XYSampleToPixels(XYScales(graph, s), s, slot);
        return;
    }
    // A band of 50 gives a lift range a of 40 and a margin of 5. A set logic bit lifts its trace
    // by 40, and a stacked value of 0.5 lifts it by 20. With 2 channels and bottom 300, trace 0 at
    // 0.5 lands at y = 300 - 50 - 5 - 20 = 225.
    if (IsBanded(s))
    {
        const int band = s->bandSize;
        const int a = static_cast<int>(band * 0.8);
        const int margin = band / 10;
        UINT bits = 0;
        // The bit word is read through memcpy from the float slot where StoreSample put it.
        if (subtype == SCROLL_LOGIC)
            std::memcpy(&bits, v, sizeof bits);
        for (int i = 0; i < n; ++i)
        {
            double lift = subtype == SCROLL_LOGIC ? ((bits >> i) & 1u ? a : 0)
                                                  : std::trunc(a * static_cast<double>(v[i]));
            if (s->r.direction == 1)
            {
                const double y = plot.bottom - static_cast<double>(n - 1 - i) * band - margin - lift;
                // Logic lifts are bounded by the band and need no clamping; stacked values can be
                // anything, so they go through ClampPixel.
                out[i] = subtype == SCROLL_LOGIC ? static_cast<int>(y) : ClampPixel(y);
            }
            else
            {
                const double x = plot.left + static_cast<double>(i) * band + margin + lift;
                out[i] = subtype == SCROLL_LOGIC ? static_cast<int>(x) : ClampPixel(x);
            }
        }
        return;
    }
    // The scroll bargraph shows one chosen value of each sample.
    if (s->r.rt.head.type == RT_TYPE_SCROLL && subtype == SCROLL_BARGRAPH)
    {
        // barValue is clamped into the sample, so a stale trace index never reads past it; one
        // pixel is written per sample.
        MapValuesToPixels(graph, &s->r, v + std::clamp(s->barValue, 0, s->valueFloats - 1), out, 1);
        return;
    }
    MapValuesToPixels(graph, &s->r, v, out, n);
}

void PointsToPixels(GrDesc* graph, ScrollDesc* s)
{
    if (s->values == nullptr)
        return;
    if (IsXY(s))
    {
        const XYScales scales(graph, s);
        for (int slot = 0; slot < s->points; ++slot)
            XYSampleToPixels(scales, s, slot);
        return;
    }
    for (int slot = 0; slot < s->points; ++slot)
        SampleToPixels(graph, s, slot);
}

// from and to count back from the newest sample, which is 0. Results are written oldest first from
// values[0], and the count copied is returned.
int CopyHistToGraph(ScrollDesc* s, int from, int to, int limit)
{
    const DynDataSetDesc* set = s->r.rt.dataSet;
    if (set == nullptr || set->ring == nullptr || set->capacity == 0 || s->values == nullptr || IsLogic(s))
        return 0;
    const int valid = static_cast<int>(set->wrapped ? set->capacity : set->writeIndex);
    from = std::max(from, 0);
    // to is cut to the samples written and to limit samples, or to a screen when limit is 0 or
    // less.
    to = std::min({to, valid - 1, from + (limit > 0 ? limit : s->points) - 1});
    if (to < from)
        return 0;
    const int n = to - from + 1;
    // Copying the narrower of the two sample widths keeps both the record and the ring in bounds.
    const int floats = std::min(s->valueFloats, static_cast<int>(set->valueCount));
    for (int k = 0; k < n; ++k)
    {
        const int back = to - k;
        // For example, with capacity 100 and writeIndex 30 unwrapped, back 29 maps to ring slot 0
        // (the oldest) and back 0 maps to slot 29.
        const size_t at = (static_cast<size_t>(set->writeIndex) + set->capacity - 1 - back) % set->capacity;
        std::memcpy(s->values + static_cast<size_t>(k) * s->valueFloats, set->ring + at * set->valueCount,
                    floats * sizeof(float));
    }
    return n;
}

// Stops at the first empty entry, whereas ShiftAttachedLabels skips empty entries and falls back
// to the axis's labels.
void AdvanceTimeLabels(GrDesc* graph, ScrollDesc* s, float delta)
{
    for (WORD labels : s->timeLabels)
    {
        if (labels == 0)
            break;
        if (TimeLabels().shift)
            TimeLabels().shift(graph, labels, delta);
    }
}

void ShiftAttachedLabels(GrDesc* graph, ScrollDesc* s, float delta)
{
    if (TimeLabels().shift == nullptr)
        return;
    bool any = false;
    for (WORD labels : s->timeLabels)
        if (labels)
        {
            TimeLabels().shift(graph, labels, delta);
            any = true;
        }
    if (!any && TimeLabels().find)
        if (WORD labels =
                TimeLabels().find(graph, s->r.direction == 1 ? s->r.rt.head.xAxis : s->r.rt.head.yAxis))
            TimeLabels().shift(graph, labels, delta);
}

void FreezeAttachedLabels(GrDesc* graph, ScrollDesc* s, bool frozen)
{
    if (TimeLabels().freeze == nullptr)
        return;
    bool any = false;
    for (WORD labels : s->timeLabels)
        if (labels)
        {
            TimeLabels().freeze(graph, labels, frozen);
            any = true;
        }
    if (!any && TimeLabels().find)
        if (WORD labels =
                TimeLabels().find(graph, s->r.direction == 1 ? s->r.rt.head.xAxis : s->r.rt.head.yAxis))
            TimeLabels().freeze(graph, labels, frozen);
}

// Thinning applies only on raster displays outside a copy operation.
bool ThinsOnScreen(GrDesc* graph, HDC dc)
{
    return !IsCopying(graph) && GetDeviceCaps(dc, TECHNOLOGY) == DT_RASDISPLAY;
}

// ringCount counts samples since the last wrap: with 100 points, the 100th sample resets it to 0
// and sets ringFull.
void AdvanceRing(ScrollDesc* s)
{
    s->previous = s->ringIndex;
    if (++s->ringIndex >= s->points)
        s->ringIndex = 0;
    if (++s->ringCount >= static_cast<UINT>(s->points))
    {
        s->ringCount = 0;
        s->ringFull = 1;
    }
}

void StoreSample(ScrollDesc* s, int slot)
{
    const DynDataSetDesc* set = s->r.rt.dataSet;
    float* to = s->values + static_cast<size_t>(slot) * s->valueFloats;
    if (IsLogic(s))
        std::memcpy(to, &set->bits, sizeof(UINT));
    else
        std::memcpy(to, set->current,
                    std::min(s->valueFloats, static_cast<int>(set->valueCount)) * sizeof(float));
}

// Joins the previous slot's pixels at position - 1 to the current slot's at position, one pen per
// trace. Pens are deleted here only on the metafile DC.
void DrawScrollSegment(GrDesc* graph, ScrollDesc* s, HDC dc)
{
    const int t0 = TimeOf(s, s->position - 1), t1 = TimeOf(s, s->position);
    const INT* before = s->pixels + static_cast<size_t>(s->previous) * s->channels;
    const INT* now = s->pixels + static_cast<size_t>(s->ringIndex) * s->channels;
    for (int c = 0; c < s->channels; ++c)
    {
        const LineDesc& line = s->pens[c];
        SetBkMode(dc, line.style == 0 ? OPAQUE : TRANSPARENT);
        const LOGPEN pen = PenOfLine(line);
        HPEN made = CreateSelectPen(dc, &pen);
        DrawSegmentSteps(s, dc, t0, t1, before[c], now[c]);
        if (made && dc == graph->metafileDc)
        {
            SelectObject(dc, GetStockObject(BLACK_PEN));
            DeleteObject(made);
        }
    }
}

// lineMode 1 steps at the start of an interval, and 2 steps at its end. Values 10 then 20 give
// (t0,10),(t0,20),(t1,20) in mode 1 and (t0,10),(t1,10),(t1,20) in mode 2, at most 2 * count - 1
// points.
size_t TraceLine(const ScrollDesc* s, int c, int firstSlot, int count, POINT* line)
{
    size_t n = 0;
    int lastValue = 0;
    for (int i = 0; i < count; ++i)
    {
        const int slot = (firstSlot + i) % s->points;
        const int value = s->pixels[static_cast<size_t>(slot) * s->channels + c];
        const int time = TimeOf(s, i);
        if (i > 0 && s->lineMode == 1)
            line[n++] = At(s, TimeOf(s, i - 1), value);
        else if (i > 0 && s->lineMode == 2)
            line[n++] = At(s, time, lastValue);
        line[n++] = At(s, time, value);
        lastValue = value;
    }
    return n;
}

void DrawScrollTraces(GrDesc* graph, ScrollDesc* s, HDC dc, int firstSlot, int count, bool erase)
{
    count = std::min(count, s->points);
    if (count <= 0 || s->points <= 0)
        return;
    const size_t most = 2 * static_cast<size_t>(count);
    POINT* line = ZeroBlock<POINT>(most);
    if (line == nullptr)
        return;
    // Drawing several traces without erasing goes through DrawChannelTraces.
    if (!erase && s->channels > 1)
    {
        DrawChannelTraces(graph, s, dc, firstSlot, count, line);
        std::free(line);
        return;
    }
    int lastWidth = -1;
    HPEN erasePen = nullptr;
    for (int c = 0; c < s->channels; ++c)
    {
        const LineDesc& desc = s->pens[c];
        HPEN pen = nullptr;
        if (erase)
        {
            // The old trace is painted over in the plot's background colour.
            const int width = desc.style == 0 ? desc.widthX : 2 * graph->unitsPerPixelX;
            if (width != lastWidth)
            {
                LOGPEN background{PS_SOLID, {width, 0}, graph->plotBackground};
                erasePen = CreateSelectPen(dc, &background);
                lastWidth = width;
            }
            SetBkMode(dc, OPAQUE);
            SetBkColor(dc, desc.color);
        }
        else
        {
            const LOGPEN logPen = PenOfLine(desc);
            pen = SelectPenIndirect(graph, dc, &logPen);
            SetBkMode(dc, desc.style == 0 ? OPAQUE : TRANSPARENT);
        }
        const size_t n = TraceLine(s, c, firstSlot, count, line);
        // Thinning needs more than 4 points and a solid pen, as the erase pen always is.
        if (n > 4 && (erase || desc.style == PS_SOLID) && ThinsOnScreen(graph, dc))
        {
            const std::vector<POINT> thinned = plotkit::ThinnedPolyline(dc, line, static_cast<int>(n));
            Polyline(dc, thinned.data(), static_cast<int>(thinned.size()));
        }
        else if (n >= 2)
            Polyline(dc, line, static_cast<int>(n));
        if (pen && dc == graph->metafileDc)
        {
            SelectObject(dc, GetStockObject(BLACK_PEN));
            DeleteObject(pen);
        }
    }
    if (erasePen && dc == graph->metafileDc)
    {
        SelectObject(dc, GetStockObject(BLACK_PEN));
        DeleteObject(erasePen);
    }
    std::free(line);
}

// The old trace is erased before the new one is drawn, so the kept part is not wiped out after it
// is redrawn.
void RedrawScrollTrace(GrDesc* graph, ScrollDesc* s, HDC dc, int oldStart, int oldCount, int newStart,
                       int newCount)
{
    DrawTraceTail(graph, s, dc, oldStart, oldCount);
    DrawScrollTrace(graph, s, dc, newStart, newCount);
}

void DrawScrollTrace(GrDesc* graph, ScrollDesc* s, HDC dc, int firstSlot, int count)
{
    DrawScrollTraces(graph, s, dc, firstSlot, count, false);
}

void DrawTraceTail(GrDesc* graph, ScrollDesc* s, HDC dc, int firstSlot, int count)
{
    DrawScrollTraces(graph, s, dc, firstSlot, count, true);
}

// Growing: 1 if the screen never filled, 2 with no history, 3 if the history is shorter than the
// new screen, else 4. Shrinking: 1 when the drawn part fits, 5 when an unfilled screen is past the
// new end, 6 when full. For example, 100→150 full with capacity 120 gives 3.
int ClassifyRescale(int oldPoints, int newPoints, int position, UINT historyCapacity, int ringFull)
{
    if (oldPoints < newPoints)
    {
        if (!ringFull)
            return 1;
        if (historyCapacity == 0)
            return 2;
        return historyCapacity < static_cast<UINT>(newPoints) ? 3 : 4;
    }
    if (!ringFull)
        return position < newPoints ? 1 : 5;
    return 6;
}

void RefillScrollValues(ScrollDesc* s, const float* old, int oldPoints, int newPoints, int kase)
{
    const size_t m = static_cast<size_t>(s->valueFloats);
    const int k = static_cast<int>(s->ringCount);
    // to and from are sample indexes, scaled by the floats per sample.
    auto copy = [&](int to, int from, int n)
    {
        if (n > 0)
            std::memcpy(s->values + to * m, old + from * m, static_cast<size_t>(n) * m * sizeof(float));
    };
    switch (kase)
    {
    case 1:
        copy(0, 0, std::min(k, newPoints));
        break;
    // Unrolls a full ring oldest first: with 100 points and k 30, slots 30..99 go to 0..69 and
    // slots 0..29 to 70..99.
    case 2:
        copy(0, k, oldPoints - k);
        copy(oldPoints - k, 0, k);
        s->ringFull = 0;
        break;
    case 3:
    case 4:
    {
        int from = 0, to = newPoints - 1;
        // A frozen screen keeps its oldest shown sample as its oldest: with oldestShown 200 and
        // 150 new points, back 51..200 is copied.
        if (s->frozen && s->oldestShown >= newPoints)
        {
            from = s->oldestShown - newPoints + 1;
            to = s->oldestShown;
        }
        s->ringCount = static_cast<UINT>(CopyHistToGraph(s, from, to, newPoints));
        s->ringFull = kase == 4 ? 1 : 0;
        break;
    }
    // Keeps the newest stored samples that fit: with k 80 and 60 new points, old slots 20..79 are
    // kept.
    case 5:
        copy(0, std::max(k - newPoints, 0), std::min(newPoints, k));
        s->ringFull = 1;
        break;
    case 6:
    {
        // A frozen screen keeps its oldest samples, starting at slot k; a live one keeps the
        // newest. With 100 old points, 60 new and k 30, slots 70..99 and then 0..29 are kept.
        int first = s->frozen ? k : k + oldPoints - newPoints;
        if (first >= oldPoints)
            first -= oldPoints;
        const int head = std::min(newPoints, oldPoints - first);
        copy(0, first, head);
        copy(head, 0, newPoints - head);
        s->ringFull = 1;
        break;
    }
    default:
        break;
    }
}

// Returns false when a buffer cannot grow; points then keeps its old value.
bool ApplyScrollRescale(GrDesc* graph, ScrollDesc* s, int newPoints, float range, int kase)
{
    if (s->r.rt.head.subKind != SCROLL_SWEEP || IsXY(s))
    {
        s->kept = static_cast<int>((newPoints - 1) * s->keptFraction + 0.5f);
        if (!IsXY(s))
            s->jumpSpan = (1 - s->keptFraction) * range;
        if (s->kept >= newPoints - 1)
            s->kept = newPoints - 2 > 0 ? newPoints - 2 : 0;
    }
    if (kase != 0)
        s->start = 0;
    float shift = 0;
    switch (kase)
    {
    case 2:
        // The shift is the time by which the screen's end moved back; position 80 shrinking to 60
        // at interval 0.5 gives 10.
        shift = (s->position - s->points) * s->interval;
        s->ringCount = static_cast<UINT>(s->points);
        s->position = s->points;
        s->ringIndex = s->position - 1;
        break;
    case 3:
    case 4:
        shift = (s->position - static_cast<int>(s->ringCount)) * s->interval;
        s->position = static_cast<int>(s->ringCount);
        s->ringIndex = s->position - 1;
        break;
    case 5:
    case 6:
        shift = (s->position - newPoints) * s->interval;
        s->position = newPoints;
        s->ringCount = 0;
        s->ringIndex = newPoints - 1;
        break;
    case 7:
    {
        // The copied window may hold less than a screen when the ring is shorter than the screen.
        const int copied = std::min(static_cast<int>(s->ringCount), newPoints);
        shift = (s->position - copied) * s->interval;
        s->position = copied;
        s->ringIndex = copied - 1;
        s->ringCount = copied >= newPoints ? 0 : static_cast<UINT>(copied);
        break;
    }
    default:
        break;
    }
    // A screen pre-filled at its own point count (creation, a new set) keeps its labels.
    if (shift != 0 && kase != 7 && newPoints != s->points)
        ShiftAttachedLabels(graph, s, shift);
    // Keeps previous one slot behind the newest, so the next update joins the new sample to it.
    s->previous = s->ringIndex - 1;
    if (s->ringCount >= static_cast<UINT>(newPoints))
        s->ringCount = 0;
    if (newPoints != s->points)
    {
        const size_t oldN = static_cast<size_t>(s->points), newN = static_cast<size_t>(newPoints);
        // points is updated only after every buffer has its new size.
        if (!Regrow(s->coords, oldN, newN) ||
            !Regrow(s->pixels, (oldN + 2) * s->channels, (newN + 2) * s->channels) ||
            (s->xPixels && !Regrow(s->xPixels, oldN * s->channels, newN * s->channels)))
        {
            RTErrHdlr(PK_MSG_NO_MEMORY, 0, nullptr);
            return false;
        }
        s->points = newPoints;
        if (IsXY(s))
        {
            // Blocks of the new length, all to be measured.
            std::free(s->xyBounds);
            s->xyBounds = ZeroBlock<INT>(XYBoundsInts(s));
            if (s->xyBounds == nullptr)
            {
                RTErrHdlr(PK_MSG_NO_MEMORY, 0, nullptr);
                return false;
            }
        }
        else
            ComputeTimePositions(graph, s, graph->buildDc);
    }
    // Every slot is remapped because positions, band sizes or the sample layout may have changed.
    PointsToPixels(graph, s);
    if (IsXY(s))
        s->runOnScreen = CountRunOnScreen(s);
    return true;
}

// The frozen pointer is compared before it is nulled, so a record bound to another set meanwhile
// keeps that set.
void FreeFrozenCopy(ScrollDesc* s)
{
    if (DynDataSetDesc* copy = s->frozenCopy)
    {
        std::free(copy->ring);
        std::free(copy);
    }
    // The record shows the live set again (unless it was bound to another set meanwhile).
    if (s->liveSet && (s->r.rt.dataSet == s->frozenCopy || s->r.rt.dataSet == nullptr))
        s->r.rt.dataSet = s->liveSet;
    s->frozenCopy = nullptr;
    s->liveSet = nullptr;
    s->frozen = 0;
}

// Scroll and XY objects share every handler except the hit test.
void RegisterScrollTypes()
{
    for (int type : {static_cast<int>(RT_TYPE_SCROLL), static_cast<int>(RT_TYPE_XY)})
    {
        RtObjectType kind;
        kind.type = type;
        kind.size = sizeof(ScrollDesc);
        kind.release = Release;
        kind.copy = Copy;
        kind.recalc = Recalc;
        kind.rescale = Rescale;
        kind.checkRange = CheckRange;
        kind.reconnect = Reconnect;
        kind.boundSet = BoundSet;
        kind.hitLine = type == RT_TYPE_XY ? HitXYTrace : HitScrollTrace;
        kind.edit = EditScrollGraph;
        RegisterRtType(kind);
    }
}

// The plain scroll graph's callbacks, shared by stacked and logic graphs.
void InstallScrollCallbacks(ScrollDesc* s)
{
    s->r.rt.head.draw = ScrollGraphPaint;
    s->r.rt.update = ScrollGraphUpdate;
}

} // namespace trendkit

using namespace trendkit;

WORD WINAPI WRSetScrollGraph(GrDesc* graph, UINT slot, float interval, float keptFraction, int direction,
                             WORD lineMode, const int* styles, const int* widths, const int* colours)
{
    static const char kName[] = " - WRSetScrollGraph";
    DynDataSetDesc* set = EntrySet(static_cast<int>(slot), kName, WhileAborting::Quiet);
    if (set == nullptr || !LiveGraph(graph))
        return 0;
    // The range of the axis time will run along, which sets the number of positions.
    const double range = TimeAxisRange(graph, direction);
    // An interval or range of 0 (or one that gives more positions than a screen can take) is refused.
    if (!(interval > 0) || !(range > 0) || range / interval >= kMaxPoints)
    {
        ErrHdlr(PK_MSG_ILLEGAL_PARAMETER, 2, kName);
        return 0;
    }
    auto* s = reinterpret_cast<ScrollDesc*>(AllocRTObject(graph, RT_TYPE_SCROLL, SCROLL_PLAIN));
    if (s == nullptr)
        return 0;
    s->r.direction = direction == 1 ? 1 : 0;
    InstallScrollCallbacks(s);
    s->lineMode = static_cast<SHORT>(lineMode <= 2 ? lineMode : 0);
    s->interval = interval;
    // The kept fraction is capped so a jump frees at least one interval: interval 1 over range 10
    // caps it at 0.9. A NaN fraction fails the test and takes the cap.
    const float cap = static_cast<float>(1 - interval / range);
    if (!(keptFraction <= cap))
        keptFraction = cap;
    keptFraction = std::max(keptFraction, 0.0f);
    // Range 10 at interval 0.5 gives 21 positions, with 2 at the least.
    s->points = std::max(static_cast<int>(range / interval + 1.5), 2);
    const WORD number = InitScrollObj(graph, s, keptFraction, set->valueCount, styles, widths, colours, set);
    if (number == 0)
    {
        AbandonRTObject(graph);
        return 0;
    }
    // Position 0 means no history pre-filled the screen, so the time positions were not yet
    // computed.
    if (s->position == 0)
        ComputeTimePositions(graph, s, graph->buildDc);
    return number;
}

int WINAPI WRGetScrollGraphParams(GrDesc* graph, WORD number, float* interval, float* keptFraction,
                                  int* lineMode)
{
    ScrollDesc* s = LiveGraph(graph) ? AsScroll(GetObjDesc(graph, number, nullptr)) : nullptr;
    if (s == nullptr)
    {
        ErrHdlr(PK_MSG_BAD_OBJECT, 2, " - WRGetScrollGraph");
        return 0;
    }
    // A variable scroll has no fixed interval, so the caller's value is left untouched.
    if (interval && s->r.rt.head.subKind != SCROLL_VARIABLE)
        *interval = s->interval;
    if (keptFraction)
        *keptFraction = s->keptFraction;
    if (lineMode)
        *lineMode = s->lineMode;
    return 1;
}

int WINAPI WRChangeScrollGraph(GrDesc* graph, WORD number, float interval, float keptFraction, int lineMode)
{
    static const char kName[] = " - WRChangeScrollGraph";
    ScrollDesc* s = LiveGraph(graph) ? AsScroll(GetObjDesc(graph, number, nullptr)) : nullptr;
    if (s == nullptr)
    {
        ErrHdlr(PK_MSG_BAD_OBJECT, 2, kName);
        return 0;
    }
    const bool timed = !IsXY(s) && s->r.rt.head.subKind != SCROLL_VARIABLE;
    const float span = TimeRange(s);
    // The interval is checked only when it changes; the value stays within the positions a screen
    // can take.
    if (timed && interval != s->interval && !(interval > 0 && span / interval < kMaxPoints))
    {
        ErrHdlr(PK_MSG_ILLEGAL_PARAMETER, 2, kName);
        return 0;
    }
    // A sweep's kept count is not changed here; the scroll dialog's reset field stays disabled for
    // sweeps.
    if (s->r.rt.head.subKind != SCROLL_SWEEP || IsXY(s))
    {
        keptFraction = std::clamp(keptFraction, 0.0f, 1.0f);
        s->keptFraction = keptFraction;
        if (!IsXY(s))
            s->jumpSpan = (1 - keptFraction) * span;
        s->kept = static_cast<int>((s->points - 1) * keptFraction + 0.5f);
        if (s->kept >= s->points - 1)
            s->kept = std::max(s->points - 2, 0);
    }
    s->lineMode = static_cast<SHORT>(lineMode >= 0 && lineMode <= 2 ? lineMode : 0);
    // Rescaling comes last, so it sees the kept fraction and line mode just stored.
    if (timed && interval != s->interval)
    {
        s->interval = interval;
        RescaleScrollObj(graph, s, span);
    }
    return 1;
}
