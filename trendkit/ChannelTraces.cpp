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

// A segment that may light pixels where traces meet, of one channel: the device box its pixels lie in
// (time lines t0..t1 as keys that grow with the steps, values v0..v1), and the turn in which it is
// drawn again (-1: not drawn again).
struct Segment
{
    int channel, turn;
    int64_t t0, t1, v0, v1;

    bool Meets(const Segment& o) const { return t0 <= o.t1 && o.t0 <= t1 && v0 <= o.v1 && o.v0 <= v1; }
};

// The segments drawn again, in turns: turn t draws segments of channel t % channels as one call,
// consecutive steps as one line. Segments are added in the order of their steps.
class Turns
{
public:
    Turns(const ScrollDesc* s, int firstSlot) : s_(s), firstSlot_(firstSlot) {}

    // The first turn of channel c after turn `after`.
    int After(int after, int c) const
    {
        const int t = after + 1, channels = s_->channels;
        return t + ((c - t) % channels + channels) % channels;
    }

    // Step i (positions i - 1 to i) of channel c in turn t.
    void Add(int t, int i, int c)
    {
        if (turns_.size() <= static_cast<size_t>(t))
            turns_.resize(static_cast<size_t>(t) + 1);
        Turn& turn = turns_[static_cast<size_t>(t)];
        if (i != turn.lastStep + 1)
        {
            turn.counts.push_back(1);
            turn.points.push_back(At(s_, TimeOf(s_, i - 1), ValuesAt(s_, firstSlot_, i - 1)[c]));
        }
        const size_t start = turn.points.size();
        AppendStep(s_, firstSlot_, i, c, turn.points);
        turn.counts.back() += static_cast<DWORD>(turn.points.size() - start);
        turn.lastStep = i;
    }

    void Draw(HDC dc) const
    {
        ChannelPen pen(s_, dc);
        for (size_t t = 0; t < turns_.size(); ++t)
            if (!turns_[t].counts.empty())
            {
                pen.Use(static_cast<int>(t % static_cast<size_t>(s_->channels)));
                PolyPolyline(dc, turns_[t].points.data(), turns_[t].counts.data(),
                             static_cast<DWORD>(turns_[t].counts.size()));
            }
    }

private:
    struct Turn
    {
        std::vector<POINT> points;
        std::vector<DWORD> counts;
        int lastStep = -2;
    };
    const ScrollDesc* s_;
    int firstSlot_;
    std::vector<Turn> turns_;
};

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

    // Draws again, where needed, the segments that may light pixels of a place, so that there too each
    // pixel ends as the updates left it. Outside the places a pixel belongs to one trace alone, so what
    // these segments light there is drawn again in its own colour.
    //
    // Segments that may share a pixel share a place. The steps are gone through in their order, each
    // with the places it reaches, and each segment of a place is settled against the segments of
    // other channels met there before it: it is drawn again after those drawn again, and it must be
    // drawn again when one of them is, or when one of them has a later channel (and so lies over it
    // from the drawing channel by channel). The others are left as that drawing left them.
    void DrawAgain(const std::vector<RECT>& places)
    {
        // The places as ranges of keys of time lines, by their first.
        struct Place
        {
            int64_t from, to;
            LONG top, bottom;
        };
        std::vector<Place> sorted;
        for (const RECT& place : places)
        {
            const int64_t from = rising_ ? place.left - reach_ : -(place.right - 1 + reach_);
            const int64_t to = rising_ ? place.right - 1 + reach_ : -(place.left - reach_);
            sorted.push_back(Place{from, to, place.top, place.bottom});
        }
        std::sort(sorted.begin(), sorted.end(),
                  [](const Place& a, const Place& b) { return a.from < b.from; });
        // The places the steps reach now, with their segments so far (a place's own once it ends,
        // kept for the next).
        struct Open
        {
            const Place* place;
            std::vector<Segment> members;
        };
        std::vector<Open> open;
        size_t opened = 0, next = 0;
        Turns turns(s_, firstSlot_);
        std::vector<int64_t> before(static_cast<size_t>(s_->channels)), now(before);
        int i = 1, valuesOf = -1;
        while (i < count_ && (next < sorted.size() || opened > 0))
        {
            if (opened == 0)
                i = std::max(i, FirstStep(sorted[next].from));
            if (i >= count_)
                break;
            const int64_t start = Key(i - 1), end = Key(i);
            // Places end before this step's start, and begin by its end.
            for (Open& o : open)
                if (o.place && o.place->to < start)
                {
                    o.place = nullptr;
                    o.members.clear();
                    --opened;
                }
            for (; next < sorted.size() && sorted[next].from <= end; ++next)
            {
                auto free = std::find_if(open.begin(), open.end(), [](const Open& o) { return !o.place; });
                if (free == open.end())
                    free = open.insert(free, Open{});
                free->place = &sorted[next];
                ++opened;
            }
            if (opened == 0)
                continue;
            for (int c = 0; c < s_->channels; ++c)
            {
                before[static_cast<size_t>(c)] = valuesOf == i - 1
                                                     ? now[static_cast<size_t>(c)]
                                                     : Value(ValuesAt(s_, firstSlot_, i - 1)[c]);
                now[static_cast<size_t>(c)] = Value(ValuesAt(s_, firstSlot_, i)[c]);
            }
            valuesOf = i;
            for (int c = 0; c < s_->channels; ++c)
            {
                const int64_t v0 = before[static_cast<size_t>(c)], v1 = now[static_cast<size_t>(c)];
                Segment h{c,
                          -1,
                          start - reach_,
                          end + reach_,
                          std::min(v0, v1) - reach_,
                          std::max(v0, v1) + reach_};
                auto reaches = [&](const Open& o)
                { return o.place && h.v1 >= o.place->top && h.v0 < o.place->bottom; };
                bool again = false, member = false;
                int after = -1;
                for (const Open& o : open)
                {
                    if (!reaches(o))
                        continue;
                    member = true;
                    // A place's segments come in the order of their steps: those before the first
                    // whose time lines end before this one's begin meet it nowhere.
                    for (auto g = o.members.rbegin(); g != o.members.rend() && g->t1 >= h.t0; ++g)
                        if (g->channel != c && g->Meets(h))
                        {
                            again = again || g->turn >= 0 || g->channel > c;
                            after = std::max(after, g->turn);
                        }
                }
                if (!member)
                    continue;
                if (again)
                {
                    h.turn = turns.After(after, c);
                    turns.Add(h.turn, i, c);
                }
                for (Open& o : open)
                    if (reaches(o))
                        o.members.push_back(h);
            }
            ++i;
        }
        turns.Draw(dc_);
    }

private:
    int64_t Time(LONG t) const { return Near(timeOf_(t)); }
    int64_t Value(LONG v) const { return Near(valueOf_(v)); }
    int64_t TimeLine(int position) const { return Time(TimeOf(s_, position)); }
    // Time lines growing with the positions.
    int64_t Key(int position) const { return rising_ ? TimeLine(position) : -TimeLine(position); }

    // The first step (positions i - 1 to i, from 1) whose end lies at key `from` or after it, or count_.
    int FirstStep(int64_t from) const
    {
        int low = 1, high = count_;
        while (low < high)
        {
            const int middle = (low + high) / 2;
            if (Key(middle) < from)
                low = middle + 1;
            else
                high = middle;
        }
        return low;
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
