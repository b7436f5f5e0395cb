// Scan conversion shared by the rasterizer (gdi_raster*.cpp) and regions (gdi_region.cpp): shapes
// and polygons as rows of pixel spans, in exact integer arithmetic.
#pragma once

#include "win32/types.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace kel::gdi::scan
{

// Where spans go: [x0, x1) of row y.
class SpanSink
{
public:
    virtual ~SpanSink() = default;
    virtual void Span(int y, int x0, int x1) = 0;
    // Pixel x of rows [y0, y1): a steep line's run down one column.
    virtual void Column(int x, int y0, int y1)
    {
        for (int y = y0; y < y1; ++y)
            Span(y, x, x + 1);
    }
};

// Spans collected, then merged so each pixel appears once (a union of shapes drawn by a raster op
// that must touch each pixel once).
class SpanSet : public SpanSink
{
public:
    void Span(int y, int x0, int x1) override
    {
        if (x0 >= x1)
            return;
        // Many shapes overlapping few pixels (the joins of a very wide pen along an outline) are
        // merged as they come, so the set keeps in proportion to the pixels covered rather than to
        // the spans handed in: a span meeting the last one of its row widens it.
        if (spans_.size() >= kMergeFrom)
        {
            if (lastOfRow_.empty())
                lastOfRow_.assign(kRowSlots, 0);
            uint32_t& slot = lastOfRow_[static_cast<uint32_t>(y) % kRowSlots]; // index + 1, or 0
            if (slot != 0 && spans_[slot - 1].y == y)
            {
                Item& last = spans_[slot - 1];
                if (x0 <= last.x1 && x1 >= last.x0)
                {
                    last.x0 = std::min(last.x0, x0);
                    last.x1 = std::max(last.x1, x1);
                    return;
                }
            }
            slot = static_cast<uint32_t>(spans_.size() + 1);
        }
        spans_.push_back(Item{y, x0, x1});
        if (spans_.size() >= compactAt_)
        {
            SortAndMerge();
            compactAt_ = std::max<size_t>(kCompactFrom, 2 * spans_.size());
        }
    }
    bool IsEmpty() const { return spans_.empty(); }
    // Hands the union to `out`, sorted by row then x, and empties the set.
    void Flush(SpanSink& out);

private:
    struct Item
    {
        int y, x0, x1;
    };
    static constexpr size_t kMergeFrom = 256;
    static constexpr size_t kCompactFrom = 4096;
    static constexpr uint32_t kRowSlots = 1024;
    // Replaces the spans by their union, sorted by row then x.
    void SortAndMerge();
    std::vector<Item> spans_;
    std::vector<uint32_t> lastOfRow_; // once merging: a row's latest span (index + 1), by row modulo
    size_t compactAt_ = kCompactFrom;
};

// Spans kept in the order they come, as SpanSet::Flush hands them over (sorted, disjoint).
class SpanList : public SpanSink
{
public:
    void Span(int y, int x0, int x1) override { spans_.push_back(Item{y, x0, x1}); }
    void Flush(SpanSink& out) const;
    // Hands [x0, x1) of row y less the listed spans to `out`.
    void Subtract(int y, int x0, int x1, SpanSink& out) const;

private:
    struct Item
    {
        int y, x0, x1;
    };
    std::vector<Item> spans_;
};

// Passes spans on to `out` less the pixels of a list (a fill painted around an outline).
class Outside : public SpanSink
{
public:
    Outside(const SpanList& list, SpanSink& out) : list_(list), out_(out) {}
    void Span(int y, int x0, int x1) override { list_.Subtract(y, x0, x1, out_); }

private:
    const SpanList& list_;
    SpanSink& out_;
};

// A box with rounded corners, centred on pixel coordinates given doubled (pixel x lies at 2x, so a
// centre between two pixels is odd): pixel (x, y) is inside when, with
//   u = max(0, |2x - cx2| - (width - cornerW)),  v = max(0, |2y - cy2| - (height - cornerH)),
//   u^2 cornerH^2 + v^2 cornerW^2 <= cornerW^2 cornerH^2.
// width and height are the box's extents through the centre in pixels; the corners are quarters of
// an ellipse cornerW by cornerH (the whole extent: an ellipse; 0: a rectangle). The box
// [l, r) x [t, b) is cx2 = l + r - 1, width = r - l, and so on.
//
// A traced box whose corners make the whole box (an ellipse) takes its rows instead from the
// ellipse through the centres of its outermost pixels traced point by point (see Row); a traced
// box with smaller corners takes its corners' rows from the quarters of such an ellipse. A traced
// box one pixel wide or high is filled; so is one two pixels wide or high when narrowFilled (as
// ellipses are drawn; elliptic regions trace those).
struct RoundedBox
{
    int64_t cx2 = 0, cy2 = 0;
    int64_t width = 0, height = 0;
    int64_t cornerW = 0, cornerH = 0;
    bool traced = false;
    bool narrowFilled = true;

    // The box of pixels [box.left, box.right) x [box.top, box.bottom) with corners cw by ch, traced
    // when they make an ellipse.
    static RoundedBox Of(const RECT& box, int64_t cw, int64_t ch);
    bool IsEmpty() const { return width <= 0 || height <= 0; }
    // Rows that may hold pixels: [Top(), Bottom()).
    int64_t Top() const;
    int64_t Bottom() const;
    // The pixels of row y inside, [first, second); empty (first >= second) when none.
    std::pair<int64_t, int64_t> Row(int64_t y) const;

private:
    // The traced ellipse's half extents, doubled, by doubled distance from the centre row; empty
    // when the box is not traced.
    const std::vector<int64_t>& Trace() const;
    mutable std::shared_ptr<const std::vector<int64_t>> trace_;
    mutable int64_t traceW_ = 0, traceH_ = 0;
};

// A point in 1/kFixed pixels.
inline constexpr int64_t kFixed = 256;
struct FixedPoint
{
    int64_t x = 0, y = 0;
};

// Fills polygons (counts[i] points each, closed) by sampling each pixel's top-left corner: a
// sample on a left or top edge is inside, on a right or bottom edge outside. Rows outside
// [top, bottom) are skipped.
void ScanPolygons(const FixedPoint* points, const int* counts, size_t polygons, bool winding, int top,
                  int bottom, SpanSink& out);

} // namespace kel::gdi::scan
