// Regions as banded rectangle lists: the set operations sweep both regions band by band, and
// ellipses and polygons are scan-converted a row at a time.
#include "win32/gdiregion.h"

#include "gdi_scan.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>

namespace kel::gdi
{

namespace
{

constexpr int64_t kLimit = int64_t(1) << 30;

int Clamped(int64_t v)
{
    return static_cast<int>(std::clamp(v, -kLimit, kLimit));
}

// The spans (x pairs) of the band of `rects` that covers row y, moving `at` past bands above it.
void SpansAt(const std::vector<RECT>& rects, size_t& at, int y, std::vector<int>& spans)
{
    spans.clear();
    while (at < rects.size() && rects[at].bottom <= y)
        ++at;
    if (at == rects.size() || rects[at].top > y)
        return;
    for (size_t i = at; i < rects.size() && rects[i].top == rects[at].top; ++i)
    {
        spans.push_back(rects[i].left);
        spans.push_back(rects[i].right);
    }
}

// Sorted x pairs that may overlap or touch, made disjoint and apart.
void Normalize(std::vector<int>& spans)
{
    std::vector<std::pair<int, int>> pairs;
    for (size_t i = 0; i + 1 < spans.size(); i += 2)
        if (spans[i] < spans[i + 1])
            pairs.emplace_back(spans[i], spans[i + 1]);
    std::sort(pairs.begin(), pairs.end());
    spans.clear();
    for (const auto& [l, r] : pairs)
    {
        if (!spans.empty() && l <= spans.back())
            spans.back() = std::max(spans.back(), r);
        else
        {
            spans.push_back(l);
            spans.push_back(r);
        }
    }
}

// Where each band of a region's rectangles starts, then the list's end.
std::vector<size_t> BandStarts(const std::vector<RECT>& rects)
{
    std::vector<size_t> starts;
    for (size_t i = 0; i < rects.size(); ++i)
        if (i == 0 || rects[i].top != rects[i - 1].top)
            starts.push_back(i);
    starts.push_back(rects.size());
    return starts;
}

// The spans (x pairs) of bands [first, last) together, each band taken in with one pass over it
// (`merged` is room to work in).
void UnionOfBands(const std::vector<RECT>& rects, const std::vector<size_t>& starts, size_t first,
                  size_t last, std::vector<int>& spans, std::vector<int>& merged)
{
    spans.clear();
    for (size_t b = first; b < last; ++b)
    {
        const RECT* r = rects.data() + starts[b];
        const RECT* const end = rects.data() + starts[b + 1];
        merged.resize(spans.size() + 2 * static_cast<size_t>(end - r));
        int* const out = merged.data();
        int* o = out;
        auto add = [&](int left, int right)
        {
            if (o != out && left <= o[-1])
                o[-1] = std::max(o[-1], right);
            else
            {
                *o++ = left;
                *o++ = right;
            }
        };
        size_t i = 0;
        while (i < spans.size() || r != end)
            if (r == end || (i < spans.size() && spans[i] <= r->left))
            {
                add(spans[i], spans[i + 1]);
                i += 2;
            }
            else
            {
                add(r->left, r->right);
                ++r;
            }
        merged.resize(static_cast<size_t>(o - out));
        spans.swap(merged);
    }
}

// The rows where the bands of a region start and end, in order (each once).
void BandEdges(const std::vector<RECT>& rects, std::vector<int>& out)
{
    out.clear();
    for (size_t i = 0; i < rects.size(); ++i)
        if (i == 0 || rects[i].top != rects[i - 1].top)
        {
            if (out.empty() || out.back() != rects[i].top)
                out.push_back(rects[i].top);
            out.push_back(rects[i].bottom);
        }
}

} // namespace

Region::Region(const RECT& rect)
{
    if (rect.left < rect.right && rect.top < rect.bottom)
    {
        rects_.push_back(rect);
        bounds_ = rect;
    }
}

Region Region::OfRects(std::vector<RECT> rects)
{
    std::erase_if(rects, [](const RECT& r) { return r.left >= r.right || r.top >= r.bottom; });
    if (rects.size() <= 1)
        return rects.empty() ? Region() : Region(rects.front());
    std::vector<int> ys;
    for (const RECT& r : rects)
    {
        ys.push_back(r.top);
        ys.push_back(r.bottom);
    }
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    std::sort(rects.begin(), rects.end(), [](const RECT& a, const RECT& b) { return a.top < b.top; });
    // A sweep down the rows: the rectangles that cover each stretch give its spans. The active ones
    // are kept in order of their left edges, so a stretch's spans merge in one pass.
    Region out;
    std::vector<const RECT*> active;
    std::vector<int> spans;
    size_t next = 0;
    for (size_t k = 0; k + 1 < ys.size(); ++k)
    {
        const int y = ys[k];
        std::erase_if(active, [y](const RECT* r) { return r->bottom <= y; });
        for (; next < rects.size() && rects[next].top <= y; ++next)
        {
            const RECT* r = &rects[next];
            active.insert(std::upper_bound(active.begin(), active.end(), r,
                                           [](const RECT* a, const RECT* b) { return a->left < b->left; }),
                          r);
        }
        if (active.empty())
            continue;
        spans.clear();
        for (const RECT* r : active)
        {
            if (!spans.empty() && r->left <= spans.back())
                spans.back() = std::max<int>(spans.back(), r->right);
            else
            {
                spans.push_back(r->left);
                spans.push_back(r->right);
            }
        }
        out.AddBand(y, ys[k + 1], spans);
    }
    return out;
}

Region Region::Coarsened(size_t maxBands) const
{
    const std::vector<size_t> starts = BandStarts(rects_);
    const size_t bands = starts.size() - 1;
    if (maxBands == 0 || bands <= maxBands)
        return *this;
    const size_t per = (bands + maxBands - 1) / maxBands;
    Region out;
    std::vector<int> spans, merged;
    for (size_t first = 0; first < bands; first += per)
    {
        const size_t last = std::min(first + per, bands); // bands [first, last) become one
        UnionOfBands(rects_, starts, first, last, spans, merged);
        out.AddBand(rects_[starts[first]].top, rects_[starts[last] - 1].bottom, spans);
    }
    return out;
}

std::vector<int> Region::Columns() const
{
    const std::vector<size_t> starts = BandStarts(rects_);
    std::vector<int> spans, merged;
    UnionOfBands(rects_, starts, 0, starts.size() - 1, spans, merged);
    return spans;
}

Region Region::Ellipse(const RECT& box)
{
    return RoundRect(box, box.right - box.left, box.bottom - box.top);
}

Region Region::RoundRect(const RECT& box, int cornerW, int cornerH)
{
    Region out;
    scan::RoundedBox shape = scan::RoundedBox::Of(box, cornerW, cornerH);
    shape.narrowFilled = false; // a region's ellipse two pixels across is traced like a wider one
    std::vector<int> spans(2);
    // Rows between the corners are all alike: one band.
    const int64_t straight = shape.height - shape.cornerH;
    const int64_t middleTop = (shape.cy2 - straight + 1) >> 1, middleBottom = ((shape.cy2 + straight) >> 1) + 1;
    for (int64_t y = shape.Top(); y < shape.Bottom();)
    {
        const int64_t next = y >= middleTop && y < middleBottom ? middleBottom : y + 1;
        const auto [x0, x1] = shape.Row(y);
        spans[0] = Clamped(x0);
        spans[1] = Clamped(x1);
        if (spans[0] < spans[1])
            out.AddBand(Clamped(y), Clamped(next), spans);
        y = next;
    }
    return out;
}

Region Region::Polygons(const POINT* points, const int* counts, int polygons, bool winding)
{
    // The rasterizer's scan conversion, a band per row.
    struct Bands : scan::SpanSink
    {
        Region& out;
        int row = 0;
        std::vector<int> spans;
        explicit Bands(Region& r) : out(r) {}
        void Span(int y, int x0, int x1) override
        {
            if (y != row)
                Flush();
            row = y;
            spans.push_back(x0);
            spans.push_back(x1);
        }
        void Flush()
        {
            Normalize(spans);
            if (!spans.empty())
                out.AddBand(row, row + 1, spans);
            spans.clear();
        }
    };
    size_t total = 0;
    for (int i = 0; i < polygons; ++i)
        total += static_cast<size_t>(counts[i]);
    std::vector<scan::FixedPoint> fixed(total);
    for (size_t i = 0; i < total; ++i)
        fixed[i] = scan::FixedPoint{int64_t(points[i].x) * scan::kFixed, int64_t(points[i].y) * scan::kFixed};
    Region out;
    Bands bands(out);
    scan::ScanPolygons(fixed.data(), counts, static_cast<size_t>(polygons), winding, static_cast<int>(-kLimit),
                       static_cast<int>(kLimit), bands);
    bands.Flush();
    return out;
}

RECT Region::Bounds() const
{
    return bounds_;
}

bool Region::Contains(int x, int y) const
{
    // Bottoms never decrease along the list: the first rectangle ending below y starts its band.
    auto it = std::upper_bound(rects_.begin(), rects_.end(), y,
                               [](int row, const RECT& r) { return row < r.bottom; });
    for (; it != rects_.end() && it->top <= y; ++it)
        if (x >= it->left && x < it->right)
            return true;
    return false;
}

bool Region::Intersects(const RECT& rect) const
{
    if (rect.left >= rect.right || rect.top >= rect.bottom)
        return false;
    // Bands above the rectangle, and in each band the pieces left of it, are passed over by halving:
    // bottoms grow band by band, and a band's pieces lie left to right.
    auto band = std::partition_point(rects_.begin(), rects_.end(), [&](const RECT& r) { return r.bottom <= rect.top; });
    while (band != rects_.end() && band->top < rect.bottom)
    {
        const auto end = std::partition_point(band, rects_.end(), [&](const RECT& r) { return r.top == band->top; });
        const auto piece = std::partition_point(band, end, [&](const RECT& r) { return r.right <= rect.left; });
        if (piece != end && piece->left < rect.right)
            return true;
        band = end;
    }
    return false;
}

void Region::Offset(int dx, int dy)
{
    for (RECT& r : rects_)
        r = RECT{Clamped(int64_t(r.left) + dx), Clamped(int64_t(r.top) + dy), Clamped(int64_t(r.right) + dx),
                 Clamped(int64_t(r.bottom) + dy)};
    // Saturation can squash rectangles flat and bands together: keep the form.
    if (std::any_of(rects_.begin(), rects_.end(),
                    [](const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }))
        *this = OfRects(std::move(rects_));
    else if (!rects_.empty())
        bounds_ = RECT{Clamped(int64_t(bounds_.left) + dx), Clamped(int64_t(bounds_.top) + dy),
                       Clamped(int64_t(bounds_.right) + dx), Clamped(int64_t(bounds_.bottom) + dy)};
}

Region Region::Offsetted(int dx, int dy) const
{
    Region out = *this;
    out.Offset(dx, dy);
    return out;
}

Region Region::operator|(const Region& other) const
{
    return Combine(*this, other, Op::Union);
}

Region Region::operator&(const Region& other) const
{
    return Combine(*this, other, Op::Intersect);
}

Region Region::operator-(const Region& other) const
{
    return Combine(*this, other, Op::Subtract);
}

Region Region::operator^(const Region& other) const
{
    return Combine(*this, other, Op::Xor);
}

bool Region::operator==(const Region& other) const
{
    return rects_.size() == other.rects_.size() &&
           std::equal(rects_.begin(), rects_.end(), other.rects_.begin(),
                      [](const RECT& a, const RECT& b) {
                          return a.left == b.left && a.top == b.top && a.right == b.right &&
                                 a.bottom == b.bottom;
                      });
}

namespace
{
bool Covers(const RECT& outer, const RECT& inner)
{
    return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
           outer.bottom >= inner.bottom;
}

bool Apart(const RECT& a, const RECT& b)
{
    return a.right <= b.left || b.right <= a.left || a.bottom <= b.top || b.bottom <= a.top;
}
} // namespace

Region Region::Combine(const Region& a, const Region& b, Op op)
{
    // Where one side is empty or a rectangle that covers or misses the other, the answer is at hand:
    // clips, update regions and the parts of backing images are mostly single rectangles.
    if (a.rects_.empty() || b.rects_.empty())
        return op == Op::Intersect ? Region() : op == Op::Subtract ? a : (a.rects_.empty() ? b : a);
    const RECT boxA = a.Bounds(), boxB = b.Bounds();
    if (Apart(boxA, boxB) && (op == Op::Intersect || op == Op::Subtract))
        return op == Op::Intersect ? Region() : a;
    const bool rectA = a.rects_.size() == 1, rectB = b.rects_.size() == 1;
    switch (op)
    {
    case Op::Intersect:
        if (rectA && Covers(boxA, boxB))
            return b;
        if (rectB && Covers(boxB, boxA))
            return a;
        if (rectA && rectB)
            return Region(RECT{std::max(boxA.left, boxB.left), std::max(boxA.top, boxB.top),
                               std::min(boxA.right, boxB.right), std::min(boxA.bottom, boxB.bottom)});
        break;
    case Op::Union:
        if (rectA && Covers(boxA, boxB))
            return a;
        if (rectB && Covers(boxB, boxA))
            return b;
        break;
    case Op::Subtract:
        if (rectB && Covers(boxB, boxA))
            return Region();
        break;
    case Op::Xor:
        break;
    }
    // Every row where either region changes starts a stretch over which both are constant.
    std::vector<int> edgesA, edgesB, ys;
    BandEdges(a.rects_, edgesA);
    BandEdges(b.rects_, edgesB);
    std::merge(edgesA.begin(), edgesA.end(), edgesB.begin(), edgesB.end(), std::back_inserter(ys));
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    Region out;
    // A union holds about the pieces of both (a few more where bands split), the other operations fewer.
    out.rects_.reserve(a.rects_.size() + b.rects_.size());
    std::vector<int> sa, sb, spans;
    size_t ia = 0, ib = 0;
    for (size_t k = 0; k + 1 < ys.size(); ++k)
    {
        // A band's spans are sorted, disjoint and apart already.
        SpansAt(a.rects_, ia, ys[k], sa);
        SpansAt(b.rects_, ib, ys[k], sb);
        // Sweep the x boundaries of both, keeping where the operation holds.
        spans.clear();
        bool inA = false, inB = false, in = false;
        size_t i = 0, j = 0;
        while (i < sa.size() || j < sb.size())
        {
            const int x = std::min(i < sa.size() ? sa[i] : INT32_MAX, j < sb.size() ? sb[j] : INT32_MAX);
            for (; i < sa.size() && sa[i] == x; ++i)
                inA = !inA;
            for (; j < sb.size() && sb[j] == x; ++j)
                inB = !inB;
            const bool now = op == Op::Union       ? inA || inB
                             : op == Op::Intersect ? inA && inB
                             : op == Op::Subtract  ? inA && !inB
                                                   : inA != inB;
            if (now != in)
                spans.push_back(x);
            in = now;
        }
        if (!spans.empty())
            out.AddBand(ys[k], ys[k + 1], spans);
    }
    return out;
}

void Region::AddBand(int top, int bottom, const std::vector<int>& spans)
{
    if (!rects_.empty() && rects_.back().bottom == top)
    {
        size_t first = rects_.size();
        while (first > 0 && rects_[first - 1].top == rects_.back().top)
            --first;
        bool same = (rects_.size() - first) * 2 == spans.size();
        for (size_t i = 0; same && i < spans.size() / 2; ++i)
            same = rects_[first + i].left == spans[2 * i] && rects_[first + i].right == spans[2 * i + 1];
        if (same)
        {
            for (size_t i = first; i < rects_.size(); ++i)
                rects_[i].bottom = bottom;
            bounds_.bottom = bottom;
            return;
        }
    }
    if (spans.size() < 2)
        return;
    // Bands come top to bottom, their spans left to right.
    if (rects_.empty())
        bounds_ = RECT{spans.front(), top, spans[spans.size() - 1], bottom};
    else
        bounds_ = RECT{std::min<int>(bounds_.left, spans.front()), bounds_.top,
                       std::max<int>(bounds_.right, spans[spans.size() - 1]), bottom};
    for (size_t i = 0; i + 1 < spans.size(); i += 2)
        rects_.push_back(RECT{spans[i], top, spans[i + 1], bottom});
}

} // namespace kel::gdi
