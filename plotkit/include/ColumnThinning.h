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
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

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
        inverse_ = scale_ != 0 ? 1 / scale_ : 0;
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

    // The logical values that fall on device coordinate c, v among them, as [low, high]: all of them
    // that LONG holds, or fewer where the sums' rounding leaves a value in doubt (never one more).
    std::pair<LONG, LONG> Within(int64_t c, LONG v) const
    {
        if (text_)
            return {v, v};
        if (scale_ == 0)
            return {INT32_MIN, INT32_MAX};
        // Where the sum crosses c and c + 1 (near enough: each end is checked, and moved in by one
        // where the rounding puts it on a neighbour). The mapping never falls as the value rises, or
        // never rises, so what lies between two values on c is on c too.
        const double a = (double(c) - 0.5 - viewportOrg_) * inverse_ + windowOrg_,
                     b = (double(c) + 0.5 - viewportOrg_) * inverse_ + windowOrg_;
        auto clamped = [](double e) { return LONG(std::clamp(e, double(INT32_MIN), double(INT32_MAX))); };
        LONG low = std::min(v, clamped(std::ceil(std::min(a, b))));
        LONG high = std::max(v, clamped(std::floor(std::max(a, b))));
        if (low < v && (*this)(low) != c && (*this)(++low) != c)
            low = v;
        if (high > v && (*this)(high) != c && (*this)(--high) != c)
            high = v;
        return {low, high};
    }

    // Device units per logical unit (1 in MM_TEXT), negative where the axis runs the other way.
    double Scale() const { return text_ ? 1.0 : scale_; }

private:
    bool text_ = true;
    LONG windowOrg_ = 0, viewportOrg_ = 0;
    double scale_ = 1, inverse_ = 1;
};

// The device column of a logical x.
class DeviceColumns : public DeviceAxis
{
public:
    explicit DeviceColumns(HDC dc) : DeviceAxis(dc, false) {}
};

// Points are handed over in blocks of at most this many.
inline constexpr int kThinBlock = 512;

namespace thinning
{

// The extent of a pixel column's run so far: its points' lowest and highest y, and their leftmost
// and rightmost x.
struct Fold
{
    LONG lowY, highY, left, right;
};

// From points[k] on, the points whose x lies in [xLow, xHigh]: taken into `fold`. Returns the index
// of the first point outside (count when there is none).
inline int FoldColumn(const POINT* points, int k, int count, LONG xLow, LONG xHigh, Fold& fold)
{
    for (; k < count && points[k].x >= xLow && points[k].x <= xHigh; ++k)
    {
        fold.lowY = std::min(fold.lowY, points[k].y);
        fold.highY = std::max(fold.highY, points[k].y);
        fold.left = std::min(fold.left, points[k].x);
        fold.right = std::max(fold.right, points[k].x);
    }
    return k;
}

#if defined(__x86_64__)
static_assert(sizeof(POINT) == 8, "a point is two 32-bit coordinates");

// Whether the processor has the eight-wide integer and four-wide double operations (AVX2) and the
// system keeps their registers; asked once, at first use. (The compiler's own test would run its
// processor survey when the library loads, in every library that asks.)
inline bool HasAvx2()
{
    static const bool has = []
    {
        unsigned a = 0, b = 0, c = 0, d = 0;
        if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & bit_OSXSAVE) || !(c & bit_AVX))
            return false;
        unsigned low = 0, high = 0;
        __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
        if ((low & 6) != 6) // the vector registers' upper halves are saved on a switch
            return false;
        return __get_cpuid_count(7, 0, &a, &b, &c, &d) && (b & bit_AVX2);
    }();
    return has;
}

// The same, four points at a time with the processor's eight-wide integer operations: a point is
// the lanes x, y.
__attribute__((target("avx2"))) inline int FoldColumnFour(const POINT* points, int k, int count, LONG xLow,
                                                          LONG xHigh, Fold& fold)
{
    const __m256i xLows = _mm256_set1_epi32(xLow), xHighs = _mm256_set1_epi32(xHigh);
    __m256i lows = _mm256_setr_epi32(fold.left, fold.lowY, fold.left, fold.lowY, fold.left, fold.lowY,
                                     fold.left, fold.lowY);
    __m256i highs = _mm256_setr_epi32(fold.right, fold.highY, fold.right, fold.highY, fold.right, fold.highY,
                                      fold.right, fold.highY);
    for (; k + 4 <= count; k += 4)
    {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(points + k));
        const __m256i outside = _mm256_or_si256(_mm256_cmpgt_epi32(xLows, v), _mm256_cmpgt_epi32(v, xHighs));
        if (_mm256_movemask_ps(_mm256_castsi256_ps(outside)) & 0x55)
            break;
        lows = _mm256_min_epi32(lows, v);
        highs = _mm256_max_epi32(highs, v);
    }
    alignas(32) int32_t l[8], h[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(l), lows);
    _mm256_store_si256(reinterpret_cast<__m256i*>(h), highs);
    for (int i = 0; i < 8; i += 2)
    {
        fold.left = std::min<LONG>(fold.left, l[i]);
        fold.lowY = std::min<LONG>(fold.lowY, l[i + 1]);
        fold.right = std::max<LONG>(fold.right, h[i]);
        fold.highY = std::max<LONG>(fold.highY, h[i + 1]);
    }
    return FoldColumn(points, k, count, xLow, xHigh, fold);
}
#endif

// FoldColumn, four at a time where the processor can and the run is long enough to pay for it.
inline int FoldColumnFast(const POINT* points, int k, int count, LONG xLow, LONG xHigh, Fold& fold)
{
#if defined(__x86_64__)
    if (HasAvx2() && k + 8 <= count && points[k + 7].x >= xLow && points[k + 7].x <= xHigh)
        return FoldColumnFour(points, k, count, xLow, xHigh, fold);
#endif
    return FoldColumn(points, k, count, xLow, xHigh, fold);
}

} // namespace thinning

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
    // The run under way: its first index, its column and the logical x's that fall in it, its first
    // point, its lowest and highest y, and the point before the one at hand. Any x of the column
    // stands for the extremes' own: they all fall on the same pixels.
    int start = 0;
    int64_t column = columnOf(block[0].x);
    LONG xLow = block[0].x, xHigh = block[0].x;
    POINT first = block[0], previous = first;
    thinning::Fold fold{first.y, first.y, first.x, first.x};
    LONG top = first.y, bottom = first.y;
    auto add = [&](POINT p)
    {
        if (out.empty() || out.back().x != p.x || out.back().y != p.y)
            out.push_back(p);
    };
    auto endRun = [&]
    {
        // The order that draws fewer pixels twice: from the first point to one extreme, across to the
        // other and back to the last point.
        const LONG lowY = fold.lowY, highY = fold.highY;
        const bool lowFirst = std::abs(first.y - lowY) + std::abs(highY - previous.y) <=
                              std::abs(first.y - highY) + std::abs(lowY - previous.y);
        out.push_back(first);
        add(POINT{first.x, lowFirst ? lowY : highY});
        // The second extreme on the last point's row is the last point's own pixel: left out, the
        // line runs there straight (two points of a column, or a column climbing or falling all
        // the way, keep their own points and no more).
        if (const LONG second = lowFirst ? highY : lowY; second != previous.y)
            add(POINT{first.x, second});
        add(previous);
        top = std::min(top, lowY);
        bottom = std::max(bottom, highY);
    };
    for (int from = 0; from < n; from += kThinBlock)
    {
        const int count = std::min(kThinBlock, n - from);
        if (from > 0 && (block = source(from, count)) == nullptr)
            return false;
        // Each step takes the points up to the first outside the run's column at once; that one
        // starts the next run, or widens the column's x's when it falls in the same column.
        for (int k = from > 0 ? 0 : 1;
             (k = thinning::FoldColumnFast(block, k, count, xLow, xHigh, fold)) < count;)
        {
            const POINT p = block[k];
            const int64_t here = columnOf(p.x);
            if (here == column)
            {
                // A column of more than one x: from now on every x of it at once.
                const auto [low, high] = columnOf.Within(here, p.x);
                xLow = std::min(xLow, low);
                xHigh = std::max(xHigh, high);
                continue;
            }
            if (k > 0)
                previous = block[k - 1];
            endRun();
            start = from + k;
            column = here;
            xLow = xHigh = p.x;
            first = p;
            fold.lowY = fold.highY = p.y;
        }
        previous = block[count - 1];
    }
    top = std::min(top, fold.lowY);
    bottom = std::max(bottom, fold.highY);
    if (box)
        *box = RECT{fold.left, top, fold.right, bottom};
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
