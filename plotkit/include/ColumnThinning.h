// Dense polylines on raster screens, thinned per device pixel column in one pass: of a run of
// consecutive points that fall in the same pixel column only the first, the lowest, the highest and
// the last change what the line draws. The lines between them are vertical, so any path from the
// first over both extremes to the last lights the same pixels, and the lines into and out of the
// column stay as they were. The last run is kept whole: a polyline leaves out its end point, so
// there the order of the points decides which pixels are lit.
//
// Header only, for plotkit's curves and trendkit's traces alike. Solid pens only (a styled pen's
// dashes count along the path, which thinning changes).
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace plotkit
{

// The device coordinate of a logical x (or y) under a DC's mapping, worked out from the DC's scale
// and offset taken once, with the same sums and rounding the drawing layer maps points with (LPtoDP).
class DeviceAxis
{
public:
    DeviceAxis(HDC dc, bool vertical)
    {
        POINT windowOrg{0, 0}, viewportOrg{0, 0};
        SIZE windowExt{1, 1}, viewportExt{1, 1};
        GetWindowOrgEx(dc, &windowOrg);
        GetViewportOrgEx(dc, &viewportOrg);
        GetWindowExtEx(dc, &windowExt);
        GetViewportExtEx(dc, &viewportExt);
        text_ = GetMapMode(dc) == MM_TEXT;
        windowOrg_ = vertical ? windowOrg.y : windowOrg.x;
        viewportOrg_ = vertical ? viewportOrg.y : viewportOrg.x;
        const LONG window = vertical ? windowExt.cy : windowExt.cx,
                   viewport = vertical ? viewportExt.cy : viewportExt.cx;
        scale_ = window ? double(viewport) / window : 1.0;
    }

    int64_t operator()(LONG v) const
    {
        if (text_)
            return int64_t(v) - windowOrg_ + viewportOrg_;
        // Far off the device the layer saturates; distinct coordinates there merely thin less.
        const double d = (double(v) - windowOrg_) * scale_ + viewportOrg_ + 0.5;
        if (!(d > -1e15 && d < 1e15))
            return d < 0 ? INT64_MIN : INT64_MAX;
        const int64_t t = static_cast<int64_t>(d);
        return t - (static_cast<double>(t) > d ? 1 : 0);
    }

    // Device units per logical unit (1 in MM_TEXT), negative where the axis runs the other way.
    double Scale() const { return text_ ? 1.0 : scale_; }

private:
    bool text_ = true;
    LONG windowOrg_ = 0, viewportOrg_ = 0;
    double scale_ = 1;
};

// The device column of a logical x.
class DeviceColumns : public DeviceAxis
{
public:
    explicit DeviceColumns(HDC dc) : DeviceAxis(dc, false) {}
};

// Points are handed over in blocks of at most this many.
inline constexpr int kThinBlock = 512;

// Appends to `out` the points of the polyline of n points that change its pixels on a raster device
// (see above). source(from, count) gives points from .. from + count - 1 in logical units (count at
// most kThinBlock), valid until its next call, or null when it refuses one of them: the thinning stops
// there and returns false. `box` (may be null) receives the bounding box of all the points.
template <typename Source>
bool ThinByColumn(const DeviceColumns& columnOf, int n, Source&& source, std::vector<POINT>& out,
                  RECT* box = nullptr)
{
    if (n <= 0)
        return true;
    const POINT* block = source(0, std::min(n, kThinBlock));
    if (block == nullptr)
        return false;
    // The run under way: its first index, its column, its first point, its lowest and highest y, and
    // the point before the one at hand. Any x of the column stands for the extremes' own: they all
    // fall on the same pixels.
    int start = 0;
    int64_t column = columnOf(block[0].x);
    POINT first = block[0], previous = first;
    LONG lowY = first.y, highY = first.y;
    LONG left = first.x, right = first.x, top = first.y, bottom = first.y;
    auto add = [&](POINT p)
    {
        if (out.empty() || out.back().x != p.x || out.back().y != p.y)
            out.push_back(p);
    };
    auto endRun = [&]
    {
        // The order that draws fewer pixels twice: from the first point to one extreme, across to the
        // other and back to the last point.
        const bool lowFirst = std::abs(first.y - lowY) + std::abs(highY - previous.y) <=
                              std::abs(first.y - highY) + std::abs(lowY - previous.y);
        out.push_back(first);
        add(POINT{first.x, lowFirst ? lowY : highY});
        add(POINT{first.x, lowFirst ? highY : lowY});
        add(previous);
        top = std::min(top, lowY);
        bottom = std::max(bottom, highY);
    };
    for (int from = 0; from < n; from += kThinBlock)
    {
        const int count = std::min(kThinBlock, n - from);
        if (from > 0 && (block = source(from, count)) == nullptr)
            return false;
        LONG lastX = from > 0 ? previous.x : first.x;
        for (int k = from > 0 ? 0 : 1; k < count; ++k)
        {
            const POINT p = block[k];
            if (p.x != lastX) [[unlikely]]
            {
                lastX = p.x;
                left = std::min(left, p.x);
                right = std::max(right, p.x);
                const int64_t here = columnOf(p.x);
                if (here != column)
                {
                    if (k > 0)
                        previous = block[k - 1];
                    endRun();
                    start = from + k;
                    column = here;
                    first = p;
                    lowY = highY = p.y;
                    continue;
                }
            }
            lowY = std::min(lowY, p.y);
            highY = std::max(highY, p.y);
        }
        previous = block[count - 1];
    }
    top = std::min(top, lowY);
    bottom = std::max(bottom, highY);
    if (box)
        *box = RECT{left, top, right, bottom};
    for (int from = start; from < n; from += kThinBlock)
    {
        const int count = std::min(kThinBlock, n - from);
        if ((block = source(from, count)) == nullptr)
            return false;
        out.insert(out.end(), block, block + count);
    }
    return true;
}

// The points of a polyline in an array, thinned for drawing with a solid pen on the raster screen
// `dc`.
inline std::vector<POINT> ThinnedPolyline(HDC dc, const POINT* points, int n)
{
    std::vector<POINT> thinned;
    thinned.reserve(static_cast<size_t>(std::min(n, 8192)));
    ThinByColumn(DeviceColumns(dc), n, [&](int from, int) { return points + from; }, thinned);
    return thinned;
}

} // namespace plotkit
