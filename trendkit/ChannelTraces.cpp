// A full drawing of a scroll graph's several channels. The updates drew them sample by sample, each
// channel's segment after the one before it, so where traces cross, a later sample lies over an
// earlier one and, of one sample, the later channel on top. On the screen with solid pens the traces
// are drawn thinned per pixel column (ColumnThinning.h), one channel after the other, and then, in
// the few places where two traces may light the same pixels (TraceOverlaps), the segments there are
// drawn again in an order that leaves every pixel as the updates left it.
#include "ColumnThinning.h"
#include "ScrollGraph.h"
#include "TraceOverlaps.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace trendkit
{
namespace
{

// The channels' pens (null where one could not be made), selecting one only when the channel
// changes; the DC's own pen is selected back at the end.
class ChannelPen
{
public:
    ChannelPen(const ScrollDesc* s, HDC dc) : s_(s), dc_(dc), original_(GetCurrentObject(dc, OBJ_PEN))
    {
        for (int c = 0; c < s->channels; ++c)
        {
            const LOGPEN pen = PenOfLine(s->pens[c]);
            pens_[c] = CreatePenIndirect(&pen);
            if (pens_[c] == nullptr)
                RTErrHdlr(PK_MSG_NO_PEN, 0, nullptr);
        }
    }
    ~ChannelPen()
    {
        if (original_)
            SelectObject(dc_, original_);
        for (HPEN pen : pens_)
            if (pen)
                DeleteObject(pen);
    }
    ChannelPen(const ChannelPen&) = delete;
    ChannelPen& operator=(const ChannelPen&) = delete;

    void Use(int c)
    {
        if (c == selected_)
            return;
        if (pens_[c])
            SelectObject(dc_, pens_[c]);
        SetBkMode(dc_, s_->pens[c].style == 0 ? OPAQUE : TRANSPARENT);
        selected_ = c;
    }

private:
    const ScrollDesc* s_;
    HDC dc_;
    HGDIOBJ original_;
    HPEN pens_[RT_MAX_VALUES] = {};
    int selected_ = -1;
};

const INT* ValuesAt(const ScrollDesc* s, int firstSlot, int position)
{
    return s->pixels + static_cast<size_t>((firstSlot + position) % s->points) * s->channels;
}

// Appends the points the segment of channel c from position i - 1 to i goes through after its start.
void AppendStep(const ScrollDesc* s, int firstSlot, int i, int c, std::vector<POINT>& points)
{
    const int before = ValuesAt(s, firstSlot, i - 1)[c], now = ValuesAt(s, firstSlot, i)[c];
    const int t0 = TimeOf(s, i - 1), t1 = TimeOf(s, i);
    if (s->lineMode == 1)
        points.push_back(At(s, t0, now));
    else if (s->lineMode == 2)
        points.push_back(At(s, t1, before));
    points.push_back(At(s, t1, now));
}

// The segments of every channel from position 0 to count - 1, sample by sample, as the updates drew
// them.
void DrawSampleBySample(const ScrollDesc* s, HDC dc, int firstSlot, int count)
{
    ChannelPen pen(s, dc);
    for (int i = 1; i < count; ++i)
    {
        const INT* before = ValuesAt(s, firstSlot, i - 1);
        const INT* now = ValuesAt(s, firstSlot, i);
        const int t0 = TimeOf(s, i - 1), t1 = TimeOf(s, i);
        for (int c = 0; c < s->channels; ++c)
        {
            pen.Use(c);
            DrawSegmentSteps(s, dc, t0, t1, before[c], now[c]);
        }
    }
}

// A segment that may light pixels where traces meet: step i (positions i - 1 to i) of channel c, and
// the device box its pixels lie in (time lines t0..t1, values v0..v1).
struct Segment
{
    int step, channel;
    int64_t t0, t1, v0, v1;

    bool Meets(const Segment& o) const { return t0 <= o.t1 && o.t0 <= t1 && v0 <= o.v1 && o.v0 <= v1; }
};

// For each segment k, the segments it must follow: before[from[k]..from[k + 1]).
struct Predecessors
{
    std::vector<int> before;
    std::vector<size_t> from;
};

// Draws the segments (in the order of their steps and channels) so that each pixel they light ends
// as drawing them sample by sample leaves it: a segment goes after every segment of another channel
// that came before it and may share pixels with it (`follows`). A channel's own segments may go in
// any order, so each turn of a channel draws all of its segments that may go then, consecutive steps
// as one line.
void DrawInOrder(const ScrollDesc* s, HDC dc, int firstSlot, const std::vector<Segment>& segments,
                 const Predecessors& follows)
{
    const size_t n = segments.size();
    std::vector<char> drawn(n, 0);
    auto free = [&](size_t k)
    {
        for (size_t b = follows.from[k]; b < follows.from[k + 1]; ++b)
            if (!drawn[static_cast<size_t>(follows.before[b])])
                return false;
        return true;
    };
    ChannelPen pen(s, dc);
    std::vector<POINT> points;
    std::vector<DWORD> counts;
    std::vector<size_t> done;
    size_t left = n, first = 0;
    while (left > 0)
    {
        // The channel of the first segment free to go takes its turn.
        while (drawn[first])
            ++first;
        size_t next = first;
        while (drawn[next] || !free(next))
            ++next;
        const int c = segments[next].channel;
        points.clear();
        counts.clear();
        done.clear();
        int lastStep = -2;
        for (size_t k = next; k < n; ++k)
        {
            const Segment& g = segments[k];
            if (g.channel != c || drawn[k] || !free(k))
                continue;
            if (g.step != lastStep + 1)
            {
                counts.push_back(1);
                points.push_back(At(s, TimeOf(s, g.step - 1), ValuesAt(s, firstSlot, g.step - 1)[c]));
            }
            const size_t start = points.size();
            AppendStep(s, firstSlot, g.step, c, points);
            counts.back() += static_cast<DWORD>(points.size() - start);
            lastStep = g.step;
            done.push_back(k);
        }
        // Marked only now: a segment of this turn never waits for another of it.
        for (size_t k : done)
            drawn[k] = 1;
        left -= done.size();
        pen.Use(c);
        PolyPolyline(dc, points.data(), counts.data(), static_cast<DWORD>(counts.size()));
    }
}

// Device coordinates far off the screen count as where the layer saturates them.
int64_t Near(int64_t v)
{
    constexpr int64_t kFar = int64_t(1) << 30;
    return std::clamp(v, -kFar, kFar);
}

// The traces of a record drawn whole on a raster DC: positions 0..count - 1 from ring slot firstSlot.
class ThinnedTraces
{
public:
    ThinnedTraces(GrDesc* graph, const ScrollDesc* s, HDC dc, int firstSlot, int count)
        : graph_(graph), s_(s), dc_(dc), firstSlot_(firstSlot), count_(count), alongX_(s->r.direction == 1),
          timeOf_(dc, !alongX_), valueOf_(dc, alongX_)
    {
        // How far the widest pen lights beyond its line, in device pixels.
        const plotkit::DeviceAxis xOf(dc, false);
        double widest = 0;
        for (int c = 0; c < s->channels; ++c)
            widest = std::max(widest, std::fabs(PenOfLine(s->pens[c]).lopnWidth.x * xOf.Scale()));
        reach_ = widest > 1 ? static_cast<int>(std::ceil(widest / 2)) + 1 : 0;
        rising_ = count > 0 && TimeLine(count - 1) >= TimeLine(0);
    }

    // Each channel's trace thinned per pixel column, one after the other; returns the places where
    // two traces may light the same pixels (TraceOverlaps), or false where they cannot be worked out
    // (then nothing is drawn).
    bool DrawEach(POINT* line, std::vector<RECT>* places)
    {
        // Places are found by halving the positions: their times must run one way.
        const bool ascending = TimeOf(s_, count_ - 1) >= TimeOf(s_, 0);
        for (int i = 1; i < count_; ++i)
            if (ascending ? TimeOf(s_, i) < TimeOf(s_, i - 1) : TimeOf(s_, i) > TimeOf(s_, i - 1))
                return false;
        RECT box{};
        if (GetClipBox(dc_, &box) == ERROR)
            return false;
        const int64_t a = Time(alongX_ ? box.left : box.top), b = Time(alongX_ ? box.right : box.bottom);
        const int64_t first = std::min(a, b) - reach_ - 1, last = std::max(a, b) + reach_ + 1;
        if (last - first > 1 << 16)
            return false;
        TraceOverlaps overlaps(s_->channels, static_cast<int>(first), static_cast<int>(last), reach_);
        for (int c = 0; c < s_->channels; ++c)
        {
            const LOGPEN logPen = PenOfLine(s_->pens[c]);
            SelectPenIndirect(graph_, dc_, &logPen);
            SetBkMode(dc_, OPAQUE);
            const size_t n = TraceLine(s_, c, firstSlot_, count_, line);
            const std::vector<POINT> thinned = plotkit::ThinnedPolyline(dc_, line, static_cast<int>(n));
            Polyline(dc_, thinned.data(), static_cast<int>(thinned.size()));
            for (size_t k = 1; k < thinned.size(); ++k)
            {
                const POINT p = thinned[k - 1], q = thinned[k];
                if (alongX_)
                    overlaps.Add(c, Time(p.x), Value(p.y), Time(q.x), Value(q.y));
                else
                    overlaps.Add(c, Time(p.y), Value(p.x), Time(q.y), Value(q.x));
            }
        }
        *places = overlaps.Overlaps();
        return true;
    }

    // Draws again every segment that may light pixels of a place, so that there too each pixel ends as
    // the updates left it. Outside the places a pixel belongs to one trace alone, so what these
    // segments light there is drawn again in its own colour.
    void DrawAgain(const std::vector<RECT>& places)
    {
        // The segments of each place, by their number step x channels + channel.
        std::vector<int> members;
        std::vector<size_t> placeFrom{0};
        for (const RECT& place : places)
        {
            MembersOf(place, members);
            placeFrom.push_back(members.size());
        }
        // Each of them once, in the order of steps and channels.
        std::vector<int> index(static_cast<size_t>(count_) * s_->channels, -1);
        for (const int number : members)
            index[static_cast<size_t>(number)] = 0;
        std::vector<Segment> segments;
        for (size_t number = 0; number < index.size(); ++number)
            if (index[number] >= 0)
            {
                index[number] = static_cast<int>(segments.size());
                segments.push_back(SegmentOf(static_cast<int>(number) / s_->channels,
                                             static_cast<int>(number) % s_->channels));
            }
        // Two segments that share a pixel share a place: their order is settled place by place (a pair
        // met in two places counts twice, to no harm).
        std::vector<std::pair<int, int>> edges; // (segment, one it must follow)
        for (size_t p = 0; p + 1 < placeFrom.size(); ++p)
            for (size_t b = placeFrom[p]; b < placeFrom[p + 1]; ++b)
                for (size_t a = placeFrom[p]; a < b; ++a)
                {
                    const int j = index[static_cast<size_t>(members[a])],
                              k = index[static_cast<size_t>(members[b])];
                    const Segment& g = segments[static_cast<size_t>(j)];
                    const Segment& h = segments[static_cast<size_t>(k)];
                    if (g.channel != h.channel && g.Meets(h))
                        edges.emplace_back(k, j);
                }
        Predecessors follows;
        follows.from.assign(segments.size() + 1, 0);
        for (const auto& edge : edges)
            ++follows.from[static_cast<size_t>(edge.first) + 1];
        for (size_t k = 0; k < segments.size(); ++k)
            follows.from[k + 1] += follows.from[k];
        follows.before.resize(edges.size());
        std::vector<size_t> at(follows.from.begin(), follows.from.end() - 1);
        for (const auto& [k, j] : edges)
            follows.before[at[static_cast<size_t>(k)]++] = j;
        DrawInOrder(s_, dc_, firstSlot_, segments, follows);
    }

private:
    int64_t Time(LONG t) const { return Near(timeOf_(t)); }
    int64_t Value(LONG v) const { return Near(valueOf_(v)); }
    int64_t TimeLine(int position) const { return Time(TimeOf(s_, position)); }
    // Time lines growing with the positions.
    int64_t Key(int position) const { return rising_ ? TimeLine(position) : -TimeLine(position); }

    // Appends the numbers of the segments whose steps' time lines (and the pens' reach) meet the
    // place's and whose values do.
    void MembersOf(const RECT& place, std::vector<int>& members) const
    {
        const int64_t from = rising_ ? place.left - reach_ : -(place.right - 1 + reach_);
        const int64_t to = rising_ ? place.right - 1 + reach_ : -(place.left - reach_);
        int low = 1, high = count_;
        while (low < high)
        {
            const int middle = (low + high) / 2;
            if (Key(middle) < from)
                low = middle + 1;
            else
                high = middle;
        }
        for (int i = low; i < count_ && Key(i - 1) <= to; ++i)
        {
            const INT* before = ValuesAt(s_, firstSlot_, i - 1);
            const INT* now = ValuesAt(s_, firstSlot_, i);
            for (int c = 0; c < s_->channels; ++c)
            {
                const int64_t v0 = Value(before[c]), v1 = Value(now[c]);
                if (std::max(v0, v1) + reach_ >= place.top && std::min(v0, v1) - reach_ < place.bottom)
                    members.push_back(i * s_->channels + c);
            }
        }
    }

    Segment SegmentOf(int i, int c) const
    {
        const int64_t t0 = TimeLine(i - 1), t1 = TimeLine(i);
        const int64_t v0 = Value(ValuesAt(s_, firstSlot_, i - 1)[c]),
                      v1 = Value(ValuesAt(s_, firstSlot_, i)[c]);
        return Segment{i,
                       c,
                       std::min(t0, t1) - reach_,
                       std::max(t0, t1) + reach_,
                       std::min(v0, v1) - reach_,
                       std::max(v0, v1) + reach_};
    }

    GrDesc* graph_;
    const ScrollDesc* s_;
    HDC dc_;
    int firstSlot_, count_;
    bool alongX_;
    plotkit::DeviceAxis timeOf_, valueOf_;
    int reach_ = 0;
    bool rising_ = true;
};

} // namespace

void DrawChannelTraces(GrDesc* graph, const ScrollDesc* s, HDC dc, int firstSlot, int count, POINT* line)
{
    bool solid = count > 2 && ThinsOnScreen(graph, dc);
    for (int c = 0; c < s->channels && solid; ++c)
        solid = s->pens[c].style == PS_SOLID;
    if (solid)
    {
        ThinnedTraces traces(graph, s, dc, firstSlot, count);
        std::vector<RECT> places;
        if (traces.DrawEach(line, &places))
        {
            if (!places.empty())
                traces.DrawAgain(places);
            return;
        }
    }
    DrawSampleBySample(s, dc, firstSlot, count);
}

} // namespace trendkit
