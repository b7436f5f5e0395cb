// XY graphs (type 104): the newest N samples of a data set drawn as traces of (x, y) pairs, value i
// and value channels + i of each sample. Each sample adds one segment per trace; once N samples are
// on screen the oldest ones drop off. The ascending kind breaks a trace where its x falls back.
#include "ColumnThinning.h"
#include "ScrollGraph.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace trendkit
{
namespace
{

constexpr int kMaxXYPoints = 1 << 20;

struct TracePoint
{
    int x, y;
};

TracePoint PointOf(const ScrollDesc* s, int slot, int trace)
{
    const size_t at = static_cast<size_t>(slot) * s->channels + trace;
    return {s->xPixels[at], s->pixels[at]};
}

// Whether the segment from `a` to `b` is drawn (the ascending kind leaves out steps back in x).
bool Joined(const ScrollDesc* s, TracePoint a, TracePoint b)
{
    return !s->ascending || a.x <= b.x;
}

void SelectTracePen(GrDesc* graph, ScrollDesc* s, HDC dc, int trace, HPEN* made)
{
    const LineDesc& line = s->pens[trace];
    SetBkMode(dc, line.style == 0 ? OPAQUE : TRANSPARENT);
    const LOGPEN pen = PenOfLine(line);
    *made = SelectPenIndirect(graph, dc, &pen);
}

void DropPen(GrDesc* graph, HDC dc, HPEN pen)
{
    if (pen && dc == graph->metafileDc)
    {
        SelectObject(dc, GetStockObject(BLACK_PEN));
        DeleteObject(pen);
    }
}

// Draws positions [from, to) of a trace from ring slot `start`, one Polyline per joined run; on the
// screen a solid pen's runs are thinned per pixel column.
void DrawTraceRuns(GrDesc* graph, ScrollDesc* s, HDC dc, int trace, int from, int to, POINT* line)
{
    const bool thin = s->pens[trace].style == PS_SOLID && ThinsOnScreen(graph, dc);
    auto draw = [&](int n)
    {
        if (thin && n > 4)
        {
            const std::vector<POINT> thinned = plotkit::ThinnedPolyline(dc, line, n);
            Polyline(dc, thinned.data(), static_cast<int>(thinned.size()));
        }
        else if (n >= 2)
            Polyline(dc, line, n);
    };
    int n = 0;
    TracePoint last{};
    for (int i = from; i < to; ++i)
    {
        const TracePoint p = PointOf(s, (s->start + i) % s->points, trace);
        if (n > 0 && !Joined(s, last, p))
        {
            draw(n);
            n = 0;
        }
        line[n++] = POINT{p.x, p.y};
        last = p;
    }
    draw(n);
}

bool Meets(const RECT& box, TracePoint a, TracePoint b)
{
    return std::max(a.x, b.x) >= box.left && std::min(a.x, b.x) <= box.right &&
           std::max(a.y, b.y) >= box.top && std::min(a.y, b.y) <= box.bottom;
}

bool Meets(const RECT& a, const RECT& b)
{
    return a.right >= b.left && a.left <= b.right && a.bottom >= b.top && a.top <= b.bottom;
}

// Connected segments as few polylines: a run goes on while each segment starts where the one before
// it ended.
class Runs
{
public:
    void Add(TracePoint a, TracePoint b)
    {
        if (m_points.empty() || m_points.back().x != a.x || m_points.back().y != a.y)
        {
            m_starts.push_back(m_points.size());
            m_points.push_back(POINT{a.x, a.y});
        }
        m_points.push_back(POINT{b.x, b.y});
    }
    bool Empty() const { return m_points.empty(); }
    void Draw(HDC dc) const
    {
        for (size_t r = 0; r < m_starts.size(); ++r)
        {
            const size_t from = m_starts[r], to = r + 1 < m_starts.size() ? m_starts[r + 1] : m_points.size();
            Polyline(dc, m_points.data() + from, static_cast<int>(to - from));
        }
    }
    POINT Last() const { return m_points.back(); }

private:
    std::vector<POINT> m_points;
    std::vector<size_t> m_starts;
};

// The bounds buffer: a measured flag per block, then a box per block and trace.
int Blocks(const ScrollDesc* s)
{
    return (s->points + kXYBlockSlots - 1) / kXYBlockSlots;
}

// The box round trace t's points in block b: slots b x kXYBlockSlots up to the first slot of the
// next block (slot 0 after the last block), measured now when one of them changed.
RECT BlockBox(ScrollDesc* s, int b, int t)
{
    INT* measured = s->xyBounds;
    INT* boxes =
        s->xyBounds + Blocks(s) + static_cast<size_t>(b) * s->channels * 4; // left, top, right, bottom
    if (!measured[b])
    {
        const int first = b * kXYBlockSlots, last = std::min(first + kXYBlockSlots, s->points);
        for (int c = 0; c < s->channels; ++c)
        {
            INT* box = boxes + c * 4;
            const TracePoint p = PointOf(s, first, c);
            box[0] = box[2] = p.x;
            box[1] = box[3] = p.y;
            for (int k = first + 1; k <= last; ++k)
            {
                const TracePoint q = PointOf(s, k == s->points ? 0 : k, c);
                box[0] = std::min(box[0], q.x);
                box[1] = std::min(box[1], q.y);
                box[2] = std::max(box[2], q.x);
                box[3] = std::max(box[3], q.y);
            }
        }
        measured[b] = 1;
    }
    const INT* box = boxes + t * 4;
    return RECT{box[0], box[1], box[2], box[3]};
}

// The positions p (ascending) of trace t's segments on screen, from position p to p + 1 of the
// `shown` positions from ring slot `start`, that meet `box`: only the blocks whose points come near
// it are looked at (all of them when the bounds could not be had).
std::vector<int> SegmentsMeeting(ScrollDesc* s, int t, const RECT& box, int start, int shown)
{
    std::vector<int> found;
    for (int b = 0, blocks = Blocks(s); b < blocks; ++b)
    {
        if (s->xyBounds && !Meets(BlockBox(s, b, t), box))
            continue;
        const int first = b * kXYBlockSlots, end = std::min(first + kXYBlockSlots, s->points);
        int p = first >= start ? first - start : first - start + s->points; // the position of slot k
        for (int k = first; k < end; ++k, ++p)
        {
            if (p == s->points)
                p = 0;
            if (p + 1 >= shown)
                continue;
            const TracePoint a = PointOf(s, k, t), z = PointOf(s, k + 1 == s->points ? 0 : k + 1, t);
            if (Joined(s, a, z) && Meets(box, a, z))
                found.push_back(p);
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

// Draws trace t's segments from the positions `at` (from ring slot `start`) with its pen: a solid
// pen's as polylines through joined runs, a styled pen's one by one (each segment starts its pattern
// afresh, as it did when it came).
void DrawSegmentsAt(GrDesc* graph, ScrollDesc* s, HDC dc, int t, int start, const std::vector<int>& at)
{
    if (at.empty())
        return;
    HPEN pen = nullptr;
    SelectTracePen(graph, s, dc, t, &pen);
    Runs runs;
    for (int p : at)
    {
        const int slot = (start + p) % s->points;
        const TracePoint a = PointOf(s, slot, t), z = PointOf(s, slot + 1 == s->points ? 0 : slot + 1, t);
        if (s->pens[t].style == PS_SOLID)
            runs.Add(a, z);
        else
        {
            MoveToEx(dc, a.x, a.y, nullptr);
            LineTo(dc, z.x, z.y);
        }
    }
    runs.Draw(dc);
    DropPen(graph, dc, pen);
}

// The oldest samples drop off: their segments are painted over in the plot background, and the
// segments left on screen that the erased area touched are drawn again, so the cost stays with the
// samples that leave, not with the length of the screen.
void DropOldest(GrDesc* graph, ScrollDesc* s, HDC dc, int oldStart, int dropped)
{
    const int px = std::max(graph->unitsPerPixelX, 1), py = std::max(graph->unitsPerPixelY, 1);
    const int start = (oldStart + dropped) % s->points, shown = s->position - dropped;
    for (int c = 0; c < s->channels; ++c)
    {
        const LineDesc& line = s->pens[c];
        const int width = line.style == 0 ? line.widthX : 2 * line.widthX;
        RECT box{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
        Runs erased;
        for (int i = 0; i < dropped; ++i)
        {
            const TracePoint a = PointOf(s, (oldStart + i) % s->points, c);
            const TracePoint b = PointOf(s, (oldStart + i + 1) % s->points, c);
            if (!Joined(s, a, b))
                continue;
            erased.Add(a, b);
            box = RECT{std::min({box.left, a.x, b.x}), std::min({box.top, a.y, b.y}),
                       std::max({box.right, a.x, b.x}), std::max({box.bottom, a.y, b.y})};
        }
        if (erased.Empty())
            continue;
        LOGPEN background{PS_SOLID, {width, 0}, graph->plotBackground};
        HPEN erase = CreateSelectPen(dc, &background);
        SetBkMode(dc, OPAQUE);
        erased.Draw(dc);
        DropPen(graph, dc, erase);
        const int grow = std::max(width, 1) + 1;
        GrowRect(&box, grow * px, grow * py);
        // Every trace may cross the erased area.
        for (int t = 0; t < s->channels; ++t)
            DrawSegmentsAt(graph, s, dc, t, start, SegmentsMeeting(s, t, box, start, shown));
    }
}

float SlotX(const ScrollDesc* s, int slot)
{
    return s->values[static_cast<size_t>(slot) * s->valueFloats];
}

// The x of the sample `back` samples before the newest of a data set's ring.
float HistX(const DynDataSetDesc* set, int back)
{
    const size_t at = (static_cast<size_t>(set->writeIndex) + set->capacity - 1 - back) % set->capacity;
    return set->ring[at * set->valueCount];
}

// An ascending screen full of one run whose oldest sample still lies on the X axis takes the new
// sample without letting that one go: the screen doubles, its samples in order from slot 0.
bool GrowXYScreen(GrDesc* graph, ScrollDesc* s)
{
    const int newPoints = std::min(2 * s->points, kMaxXYPoints);
    if (newPoints <= s->points)
        return false;
    const size_t m = static_cast<size_t>(s->valueFloats), oldN = static_cast<size_t>(s->points),
                 newN = static_cast<size_t>(newPoints);
    float* fresh = ZeroBlock<float>(newN * m);
    // The blocks' bounds of the new length, all to be measured.
    s->points = newPoints;
    INT* bounds = ZeroBlock<INT>(XYBoundsInts(s));
    s->points = static_cast<int>(oldN);
    if (fresh == nullptr || bounds == nullptr || !Regrow(s->coords, oldN, newN) ||
        !Regrow(s->pixels, (oldN + 2) * s->channels, (newN + 2) * s->channels) ||
        !Regrow(s->xPixels, oldN * s->channels, newN * s->channels))
    {
        std::free(fresh);
        std::free(bounds);
        RTErrHdlr(PK_MSG_NO_MEMORY, 0, nullptr);
        return false;
    }
    for (int i = 0; i < s->position; ++i)
        std::memcpy(fresh + i * m, s->values + static_cast<size_t>((s->start + i) % s->points) * m,
                    m * sizeof(float));
    std::free(s->values);
    s->values = fresh;
    std::free(s->xyBounds);
    s->xyBounds = bounds;
    s->points = newPoints;
    s->start = 0;
    s->ringIndex = s->position - 1;
    s->previous = s->ringIndex - 1;
    s->ringCount = static_cast<UINT>(s->position);
    s->kept = static_cast<int>((newPoints - 1) * s->keptFraction + 0.5f);
    if (s->kept >= newPoints - 1)
        s->kept = newPoints - 2;
    PointsToPixels(graph, s);
    return true;
}

// Whether the sample the set now holds would push a sample that still lies on the X axis off an
// ascending screen: the screen is full, one run, and the new sample goes on with it.
bool KeepsOldestOnAxis(const ScrollDesc* s)
{
    if (!s->ascending || s->position < s->points || s->ringIndex < 0 || s->runOnScreen < s->position)
        return false;
    const DynDataSetDesc* set = s->r.rt.dataSet;
    return set->current[0] >= SlotX(s, s->ringIndex) && SlotX(s, s->start) >= std::min(s->r.xLow, s->r.xHigh);
}

// After the sample in ring slot ringIndex was stored: the run it goes on or starts.
void NoteRun(ScrollDesc* s)
{
    const bool goesOn =
        s->previous >= 0 && s->position > 0 && SlotX(s, s->ringIndex) >= SlotX(s, s->previous);
    s->runOnScreen = goesOn ? s->runOnScreen + 1 : 1;
}

// Fills a screen of `points` positions anew from the set's ring, back indexes `from` (newest) to
// `to` (oldest).
void RefillXYScreen(GrDesc* graph, ScrollDesc* s, int points, int from, int to)
{
    float* fresh = ZeroBlock<float>(static_cast<size_t>(points) * s->valueFloats);
    if (fresh == nullptr)
    {
        RTErrHdlr(PK_MSG_NO_MEMORY, 0, nullptr);
        return;
    }
    std::free(s->values);
    s->values = fresh;
    const int copied = CopyHistToGraph(s, from, to, points);
    s->ringCount = static_cast<UINT>(copied);
    ApplyScrollRescale(graph, s, points, TimeRange(s), 7);
    if (copied >= s->basePoints)
        s->ringFull = 1;
    if (s->frozen)
        s->oldestShown = from + copied - 1;
    InvalidatePlot(graph, graph->buildDc);
}

const AxisDesc* AxisOf(GrDesc* graph, int number)
{
    ObjDesc* o = number > 0 ? GetObjDesc(graph, static_cast<WORD>(number), nullptr) : nullptr;
    return o && o->type == PK_TYPE_AXIS ? reinterpret_cast<const AxisDesc*>(o) : nullptr;
}

// Zooms and rescales change the axes, not the graph's world: the samples are mapped with the
// ranges of the axes the trace is drawn against, as they are now.
void FollowAxes(GrDesc* graph, ScrollDesc* s)
{
    if (const AxisDesc* x = AxisOf(graph, s->r.rt.head.xAxis); x && x->xMax != x->xMin)
    {
        s->r.xLow = x->xMin;
        s->r.xHigh = x->xMax;
        s->r.xSpan = x->xMax - x->xMin;
    }
    if (const AxisDesc* y = AxisOf(graph, s->r.rt.head.yAxis); y && y->yMax != y->yMin)
    {
        s->r.yLow = y->yMin;
        s->r.yHigh = y->yMax;
        s->r.ySpan = y->yMax - y->yMin;
    }
}

void XYGraphUpdate(GrDesc* graph, RtObjDesc* object)
{
    auto* s = reinterpret_cast<ScrollDesc*>(object);
    HDC dc = DrawingDC(graph);
    if (s->frozen || dc == nullptr || s->xPixels == nullptr)
        return;
    SetPlotClip(graph, dc);
    FollowAxes(graph, s);
    if (KeepsOldestOnAxis(s))
        GrowXYScreen(graph, s);
    AdvanceRing(s);
    StoreSample(s, s->ringIndex);
    NoteRun(s);
    if (s->position >= s->points)
    {
        s->scrolled = 1;
        const int oldStart = s->start;
        const int dropped = s->points - s->kept - 1;
        DropOldest(graph, s, dc, oldStart, dropped);
        s->start = (oldStart + dropped) % s->points;
        s->position = s->kept + 1;
        s->runOnScreen = std::min(s->runOnScreen, s->position);
    }
    SampleToPixels(graph, s, s->ringIndex);
    if (s->previous >= 0 && s->position > 0)
    {
        for (int c = 0; c < s->channels; ++c)
        {
            const TracePoint a = PointOf(s, s->previous, c), b = PointOf(s, s->ringIndex, c);
            if (!Joined(s, a, b))
                continue;
            const LineDesc& line = s->pens[c];
            SetBkMode(dc, line.style == 0 ? OPAQUE : TRANSPARENT);
            const LOGPEN pen = PenOfLine(line);
            HPEN made = CreateSelectPen(dc, &pen);
            MoveToEx(dc, a.x, a.y, nullptr);
            LineTo(dc, b.x, b.y);
            DropPen(graph, dc, made);
        }
    }
    ++s->position;
    SetGraphClip(graph, dc);
}

} // namespace

// A block of samples at once. It moves the ring exactly as XYGraphUpdate does sample by sample,
// but draws once: the segments that dropped off erased, then the segments left on screen that
// one of those erasures touched drawn again, then the new segments. With one trace in a solid pen
// copied onto the screen that is the picture the samples one by one leave, since each pixel ends
// as the last of those steps that touched it: the trace where a segment on screen covers it, else
// the background where an erasure did. Anything else goes sample by sample.
bool XYGraphUpdateBlock(GrDesc* graph, RtObjDesc* object, const float* samples, int n, int stride, int floats)
{
    auto* s = reinterpret_cast<ScrollDesc*>(object);
    HDC dc = DrawingDC(graph);
    if (object->update != XYGraphUpdate || !object->head.visible || s->frozen || dc == nullptr ||
        s->xPixels == nullptr || IsCopying(graph) || n < 2 || n > s->kept || s->channels != 1 ||
        s->pens[0].style != PS_SOLID || GetROP2(dc) != R2_COPYPEN)
        return false;
    // A block that may fill an ascending screen of one run goes sample by sample: the screen may
    // have to grow on the way.
    if (s->ascending && s->position + n >= s->points && s->runOnScreen + n > s->points)
        return false;
    DynDataSetDesc* set = object->dataSet;
    const LineDesc& line = s->pens[0];
    const int px = std::max(graph->unitsPerPixelX, 1), py = std::max(graph->unitsPerPixelY, 1);
    const int grow = std::max(line.widthX, 1) + 1;

    FollowAxes(graph, s);
    const XYScales scales(graph, s);
    Runs erased, added;
    std::vector<RECT> boxes;
    for (int i = 0; i < n; ++i)
    {
        std::memcpy(set->current, samples + static_cast<size_t>(i) * stride, floats * sizeof(float));
        AdvanceRing(s);
        StoreSample(s, s->ringIndex);
        NoteRun(s);
        if (s->position >= s->points)
        {
            s->scrolled = 1;
            const int oldStart = s->start;
            const int dropped = s->points - s->kept - 1;
            RECT box{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
            for (int d = 0; d < dropped; ++d)
            {
                const TracePoint a = PointOf(s, (oldStart + d) % s->points, 0);
                const TracePoint b = PointOf(s, (oldStart + d + 1) % s->points, 0);
                if (!Joined(s, a, b))
                    continue;
                erased.Add(a, b);
                box = RECT{std::min({box.left, a.x, b.x}), std::min({box.top, a.y, b.y}),
                           std::max({box.right, a.x, b.x}), std::max({box.bottom, a.y, b.y})};
            }
            if (box.left <= box.right)
            {
                GrowRect(&box, grow * px, grow * py);
                boxes.push_back(box);
            }
            s->start = (oldStart + dropped) % s->points;
            s->position = s->kept + 1;
            s->runOnScreen = std::min(s->runOnScreen, s->position);
        }
        XYSampleToPixels(scales, s, s->ringIndex);
        if (s->previous >= 0 && s->position > 0)
        {
            const TracePoint a = PointOf(s, s->previous, 0), b = PointOf(s, s->ringIndex, 0);
            if (Joined(s, a, b))
                added.Add(a, b);
        }
        ++s->position;
    }

    SetPlotClip(graph, dc);
    if (!erased.Empty())
    {
        LOGPEN background{PS_SOLID, {line.widthX, 0}, graph->plotBackground};
        CreateSelectPen(dc, &background);
        SetBkMode(dc, OPAQUE);
        erased.Draw(dc);
    }
    // The segments on screen before this block that an erasure touched (the new ones are drawn next).
    RECT all{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    for (const RECT& box : boxes)
        all = UnitedRect(all, box);
    std::vector<int> touched;
    if (!boxes.empty())
        for (int p : SegmentsMeeting(s, 0, all, s->start, s->position - n))
        {
            const int slot = (s->start + p) % s->points;
            const TracePoint a = PointOf(s, slot, 0), b = PointOf(s, (slot + 1) % s->points, 0);
            if (std::any_of(boxes.begin(), boxes.end(), [&](const RECT& box) { return Meets(box, a, b); }))
                touched.push_back(p);
        }
    DrawSegmentsAt(graph, s, dc, 0, s->start, touched);
    if (!added.Empty())
    {
        SetBkMode(dc, OPAQUE);
        const LOGPEN pen = PenOfLine(line);
        CreateSelectPen(dc, &pen);
        added.Draw(dc);
        MoveToEx(dc, added.Last().x, added.Last().y, nullptr);
    }
    SetGraphClip(graph, dc);
    return true;
}

namespace
{

void XYGraphPaint(GrDesc* graph, HDC dc)
{
    auto* s = reinterpret_cast<ScrollDesc*>(graph->currentObject);
    if (s == nullptr || graph->outsidePlotRepaint == 1 || s->xPixels == nullptr || s->position <= 0)
        return;
    POINT* line = static_cast<POINT*>(std::calloc(static_cast<size_t>(s->position), sizeof(POINT)));
    if (line == nullptr)
        return;
    // The axes may have changed since the samples were mapped.
    FollowAxes(graph, s);
    PointsToPixels(graph, s);
    SetPlotClip(graph, dc);
    for (int c = 0; c < s->channels; ++c)
    {
        HPEN pen = nullptr;
        SelectTracePen(graph, s, dc, c, &pen);
        DrawTraceRuns(graph, s, dc, c, 0, s->position, line);
        DropPen(graph, dc, pen);
    }
    SetGraphClip(graph, dc);
    std::free(line);
}

WORD MakeXYGraph(GrDesc* graph, UINT slot, int count, const int* styles, const int* widths,
                 const int* colours, bool ascending, const char* name)
{
    DynDataSetDesc* set = EntrySet(static_cast<int>(slot), name, WhileAborting::Quiet);
    if (set == nullptr || !LiveGraph(graph))
        return 0;
    // A trace needs a pair of values, and a screen at least two points.
    if (set->valueCount < 2 || count < 2 || count > kMaxXYPoints)
    {
        ErrHdlr(PK_MSG_ILLEGAL_PARAMETER, 2, name);
        return 0;
    }
    auto* s = reinterpret_cast<ScrollDesc*>(AllocRTObject(graph, RT_TYPE_XY, XY_SUBTYPE));
    if (s == nullptr)
        return 0;
    set->xyPairs = 1;
    s->r.direction = 1;
    s->r.rt.head.draw = XYGraphPaint;
    s->r.rt.update = XYGraphUpdate;
    s->ascending = ascending ? 1 : 0;
    s->interval = 1;
    s->points = count;
    s->basePoints = count;
    const WORD number = InitScrollObj(graph, s, 0.999f, set->valueCount, styles, widths, colours, set);
    if (number == 0)
        AbandonRTObject(graph);
    return number;
}

} // namespace

size_t XYBoundsInts(const ScrollDesc* s)
{
    if (s->points <= 0)
        return 0;
    return static_cast<size_t>(Blocks(s)) * (1 + 4 * static_cast<size_t>(s->channels));
}

void ForgetXYBounds(ScrollDesc* s, int slot)
{
    if (s->xyBounds == nullptr || slot < 0 || slot >= s->points)
        return;
    const int b = slot / kXYBlockSlots;
    s->xyBounds[b] = 0;
    // The block before ends at this slot.
    if (slot % kXYBlockSlots == 0)
        s->xyBounds[b == 0 ? Blocks(s) - 1 : b - 1] = 0;
}

int CountRunOnScreen(const ScrollDesc* s)
{
    if (s->values == nullptr || s->position <= 0)
        return 0;
    int run = 1;
    for (int i = s->position - 1; i > 0; --i, ++run)
        if (SlotX(s, (s->start + i - 1) % s->points) > SlotX(s, (s->start + i) % s->points))
            break;
    return run;
}

void FitXYToAxis(GrDesc* graph, ScrollDesc* s)
{
    const DynDataSetDesc* set = s->r.rt.dataSet;
    const int held = set != nullptr && set->ring != nullptr && set->capacity > 0 ? HeldSamples(set) : 0;
    if (!s->ascending || s->values == nullptr || held == 0)
    {
        PointsToPixels(graph, s);
        return;
    }
    const float lo = std::min(s->r.xLow, s->r.xHigh), hi = std::max(s->r.xLow, s->r.xHigh);
    // The run on the axis, back indexes newest..oldest: a live screen ends at the newest sample; a
    // frozen one at the newest that the axis reaches.
    int newest = 0;
    if (s->frozen)
        while (newest < held && HistX(set, newest) > hi)
            ++newest;
    int oldest = newest - 1;
    for (int back = newest; back < held; ++back)
    {
        const float x = HistX(set, back);
        if (x < lo || (back > newest && x > HistX(set, back - 1)))
            break;
        oldest = back;
    }
    const int count = oldest - newest + 1;
    const int base = std::max(s->basePoints, 2);
    const int points = std::min(std::max(base, count), kMaxXYPoints);
    if (s->frozen)
    {
        const int shownNewest = s->oldestShown - s->position + 1;
        if (count <= 0 || (points == s->points && shownNewest <= newest && oldest <= s->oldestShown))
        {
            PointsToPixels(graph, s);
            return;
        }
        // At least a screen the host laid out, from the newest sample on the axis back.
        int to = newest + points - 1;
        if (to >= held)
        {
            to = held - 1;
            newest = std::max(0, to - points + 1);
        }
        RefillXYScreen(graph, s, points, newest, to);
        return;
    }
    if (points == s->points && count <= s->position)
    {
        PointsToPixels(graph, s);
        return;
    }
    RefillXYScreen(graph, s, points, 0, points - 1);
}

} // namespace trendkit

using namespace trendkit;

WORD WINAPI WRSetXYGraph(GrDesc* graph, UINT slot, int count, const int* styles, const int* widths,
                         const int* colours)
{
    return MakeXYGraph(graph, slot, count, styles, widths, colours, false, " - WRSetXYGraph");
}

WORD WINAPI WRSetAscendXYGraph(GrDesc* graph, UINT slot, int count, const int* styles, const int* widths,
                               const int* colours)
{
    return MakeXYGraph(graph, slot, count, styles, widths, colours, true, " - WRSetAscendXYGraph");
}
