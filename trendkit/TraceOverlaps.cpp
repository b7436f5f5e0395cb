#include "TraceOverlaps.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace trendkit
{
namespace
{

// Device coordinates far off the screen count as where the layer saturates them.
constexpr int64_t kFar = int64_t(1) << 28;

int64_t Near(int64_t v)
{
    return std::clamp(v, -kFar, kFar);
}

// A rectangle spans at most this many time lines, so that it stays close around the pixels it holds.
constexpr int kLongest = 8;

} // namespace

TraceOverlaps::TraceOverlaps(int traces, int first, int last, int reach)
    : traces_(traces), first_(first), last_(last), reach_(reach)
{
    const size_t cells =
        last >= first ? static_cast<size_t>(last - first + 1) * static_cast<size_t>(traces) : 0;
    low_.assign(cells, INT_MAX);
    high_.assign(cells, INT_MIN);
}

void TraceOverlaps::Add(int trace, int64_t t0, int64_t v0, int64_t t1, int64_t v1)
{
    t0 = Near(t0);
    t1 = Near(t1);
    v0 = Near(v0);
    v1 = Near(v1);
    if (t0 > t1)
    {
        std::swap(t0, t1);
        std::swap(v0, v1);
    }
    const int64_t from = std::max<int64_t>(t0 - reach_, first_), to = std::min<int64_t>(t1 + reach_, last_);
    if (t0 == t1 && reach_ == 0)
    {
        // Down one time line (most lines of a dense trace).
        if (from <= to)
        {
            const size_t at =
                static_cast<size_t>(t0 - first_) * static_cast<size_t>(traces_) + static_cast<size_t>(trace);
            low_[at] = std::min(low_[at], static_cast<int>(std::min(v0, v1)));
            high_[at] = std::max(high_[at], static_cast<int>(std::max(v0, v1)));
        }
        return;
    }
    const double slope = t1 > t0 ? double(v1 - v0) / double(t1 - t0) : 0.0;
    for (int64_t t = from; t <= to; ++t)
    {
        // The line's values over the stretch of time whose pixels the pen may bring onto this line (a
        // one-pixel line lights, on each line across its way, pixels within half a pixel of it).
        double a = double(v0), b = double(v1);
        if (t1 > t0)
        {
            a = double(v0) + slope * (std::max(double(t0), double(t) - reach_ - 0.5) - double(t0));
            b = double(v0) + slope * (std::min(double(t1), double(t) + reach_ + 0.5) - double(t0));
        }
        const size_t at =
            static_cast<size_t>(t - first_) * static_cast<size_t>(traces_) + static_cast<size_t>(trace);
        low_[at] = std::min(low_[at], static_cast<int>(std::floor(std::min(a, b))) - reach_);
        high_[at] = std::max(high_[at], static_cast<int>(std::ceil(std::max(a, b))) + reach_);
    }
}

std::vector<RECT> TraceOverlaps::Overlaps() const
{
    std::vector<RECT> out, open, still;
    std::vector<std::pair<int, int>> meets;
    for (int t = first_; t <= last_; ++t)
    {
        // Where the spans of two traces meet on this time line, joined where they touch.
        const int* low = low_.data() + static_cast<size_t>(t - first_) * static_cast<size_t>(traces_);
        const int* high = high_.data() + static_cast<size_t>(t - first_) * static_cast<size_t>(traces_);
        meets.clear();
        for (int a = 0; a < traces_; ++a)
            for (int b = a + 1; b < traces_; ++b)
                if (std::max(low[a], low[b]) <= std::min(high[a], high[b]))
                    meets.emplace_back(std::max(low[a], low[b]), std::min(high[a], high[b]));
        std::sort(meets.begin(), meets.end());
        size_t n = 0;
        for (const auto& m : meets)
            if (n > 0 && m.first <= meets[n - 1].second + 1)
                meets[n - 1].second = std::max(meets[n - 1].second, m.second);
            else
                meets[n++] = m;
        meets.resize(n);
        // Each goes on with a rectangle of the line before whose values it touches, or starts one.
        still.clear();
        for (const auto& meet : meets)
        {
            const auto top = meet.first, bottom = meet.second;
            auto run =
                std::find_if(open.begin(), open.end(),
                             [&](const RECT& r)
                             { return t - r.left < kLongest && top <= r.bottom && bottom + 1 >= r.top; });
            if (run == open.end())
            {
                still.push_back(RECT{t, top, t + 1, bottom + 1});
                continue;
            }
            RECT r = *run;
            open.erase(run);
            still.push_back(
                RECT{r.left, std::min<LONG>(r.top, top), t + 1, std::max<LONG>(r.bottom, bottom + 1)});
        }
        out.insert(out.end(), open.begin(), open.end());
        open.swap(still);
    }
    out.insert(out.end(), open.begin(), open.end());
    return out;
}

} // namespace trendkit
