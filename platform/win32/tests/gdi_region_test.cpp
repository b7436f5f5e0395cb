// Regions as banded rectangle lists: set operations against a pixel-by-pixel oracle, the canonical
// form that makes equal sets equal lists, and the scan conversion of ellipses and polygons.
#include "win32/gdi.h"
#include "win32/gdiregion.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace
{

using kel::gdi::Region;
using Pixels = std::set<std::pair<int, int>>;

// Expands each rectangle into the pixels it covers, with right and bottom edges excluded, so
// RECT{2,3,4,5} gives (2,3), (3,3), (2,4) and (3,4). Because the result is a set, overlapping
// rectangles do not count twice, and the oracle does not need the rectangles to be disjoint.
Pixels PixelsOf(const Region& r)
{
    Pixels out;
    for (const RECT& rect : r.Rects())
        for (int y = rect.top; y < rect.bottom; ++y)
            for (int x = rect.left; x < rect.right; ++x)
                out.insert({x, y});
    return out;
}

// The form every region keeps: bands top to bottom, spans left to right and apart, no two
// touching bands with the same spans.
void ExpectBanded(const Region& r)
{
    // Only neighbouring rectangles are compared. The list's order carries each rule along from one
    // pair to the next.
    const std::vector<RECT>& rects = r.Rects();
    for (size_t i = 0; i < rects.size(); ++i)
    {
        const RECT& a = rects[i];
        ASSERT_LT(a.left, a.right);
        ASSERT_LT(a.top, a.bottom);
        if (i == 0)
            continue;
        const RECT& p = rects[i - 1];
        // An equal top means the same band. The band must share its bottom and leave a gap of at
        // least one pixel, so touching spans such as [0,5) and [5,9) would fail here unless merged
        // into one.
        if (p.top == a.top)
        {
            ASSERT_EQ(p.bottom, a.bottom) << "a band shares top and bottom";
            ASSERT_LT(p.right, a.left) << "spans of a band are apart";
        }
        else
            ASSERT_LE(p.bottom, a.top) << "bands do not overlap";
    }
}

TEST(GdiRegion, SetOperationsMatchThePixelsTheyStandFor)
{
    // A fixed seed makes every run draw the same 200 rounds, so the round number in the trace is
    // enough to replay a failure.
    std::mt19937 random(7);
    // Pixels land in -6..26, because the largest corner is 18 + 9 = 27 and that edge is exclusive.
    // The scan below covers -8..29 as a margin. A count of 0 yields an empty region.
    std::uniform_int_distribution<int> coordinate(-6, 18), side(1, 9), count(0, 4);
    auto randomRegion = [&]
    {
        Region r;
        for (int i = 0, n = count(random); i < n; ++i)
        {
            const int x = coordinate(random), y = coordinate(random);
            // Inputs are built by repeated union, so the "or" path is also exercised while the
            // operands are made.
            r |= Region(RECT{x, y, x + side(random), y + side(random)});
        }
        return r;
    };
    struct Op
    {
        const char* name;
        std::function<Region(const Region&, const Region&)> regions;
        std::function<bool(bool, bool)> pixel;
    };
    // Each entry pairs a region operator with the per-pixel boolean it must agree with at every
    // point.
    const Op ops[] = {
        {"or", [](const Region& a, const Region& b) { return a | b; }, [](bool a, bool b) { return a || b; }},
        {"and", [](const Region& a, const Region& b) { return a & b; },
         [](bool a, bool b) { return a && b; }},
        {"diff", [](const Region& a, const Region& b) { return a - b; },
         [](bool a, bool b) { return a && !b; }},
        {"xor", [](const Region& a, const Region& b) { return a ^ b; },
         [](bool a, bool b) { return a != b; }},
    };
    for (int round = 0; round < 200; ++round)
    {
        const Region a = randomRegion(), b = randomRegion();
        const Pixels pa = PixelsOf(a), pb = PixelsOf(b);
        for (const Op& op : ops)
        {
            SCOPED_TRACE(std::string(op.name) + " round " + std::to_string(round));
            const Region result = op.regions(a, b);
            // The result must be in canonical banded form as well as hold the right pixels.
            ExpectBanded(result);
            for (int y = -8; y < 30; ++y)
                for (int x = -8; x < 30; ++x)
                {
                    // The expectation comes from the operands' pixel sets, not from their
                    // Contains, so a fault in Contains cannot agree with itself.
                    const bool expected = op.pixel(pa.count({x, y}) > 0, pb.count({x, y}) > 0);
                    ASSERT_EQ(result.Contains(x, y), expected) << x << "," << y;
                }
        }
    }
}

TEST(GdiRegion, ManyRectanglesInOneSweepMakeTheUnionOfThem)
{
    std::mt19937 random(11);
    // A side of 0 gives rectangles with no pixels. These must vanish from both constructions.
    std::uniform_int_distribution<int> coordinate(-6, 40), side(0, 12), count(0, 30);
    for (int round = 0; round < 200; ++round)
    {
        SCOPED_TRACE("round " + std::to_string(round));
        std::vector<RECT> rects;
        Region one;
        for (int i = 0, n = count(random); i < n; ++i)
        {
            const int x = coordinate(random), y = coordinate(random);
            rects.push_back(RECT{x, y, x + side(random), y + side(random)}); // some have no pixels
            one |= Region(rects.back());
        }
        // EXPECT_EQ compares lists. That is a fair test of set equality only because the canonical
        // form makes equal sets equal lists.
        const Region swept = Region::OfRects(rects);
        ExpectBanded(swept);
        EXPECT_EQ(swept, one);
    }
}

TEST(GdiRegion, ACoarsenedRegionHoldsTheRegionInFewBands)
{
    std::mt19937 random(5);
    std::uniform_int_distribution<int> coordinate(-6, 60), side(1, 12), count(0, 40);
    for (int round = 0; round < 200; ++round)
    {
        SCOPED_TRACE("round " + std::to_string(round));
        std::vector<RECT> rects;
        for (int i = 0, n = count(random); i < n; ++i)
        {
            const int x = coordinate(random), y = coordinate(random);
            rects.push_back(RECT{x, y, x + side(random), y + side(random)});
        }
        const Region exact = Region::OfRects(rects);
        // Up to 40 rectangles give at most 80 distinct horizontal edges, so at most 79 bands.
        // Coarsened(1000) should therefore leave the region as it is, and Coarsened(4) must merge
        // bands while still covering every pixel.
        const Region coarse = exact.Coarsened(4);
        ExpectBanded(coarse);
        EXPECT_TRUE((exact - coarse).IsEmpty()) << "every pixel is held";
        // Every rectangle of a band shares its top, so the number of distinct tops is the number
        // of bands.
        std::set<LONG> tops;
        for (const RECT& r : coarse.Rects())
            tops.insert(r.top);
        EXPECT_LE(tops.size(), 4u);
        const RECT a = exact.Bounds(), b = coarse.Bounds();
        EXPECT_TRUE(a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom)
            << "no pixel outside the bounds";
        if (exact.Coarsened(1000) != exact)
            ADD_FAILURE() << "a region of few bands stays as it is";
    }
}

TEST(GdiRegion, EqualSetsHaveEqualListsWhateverTheyWereBuiltFrom)
{
    // An L shape three ways: rectangles in either order, and a square less a corner.
    const Region a = Region(RECT{0, 0, 10, 5}) | Region(RECT{0, 5, 5, 10});
    // This version splits the top bar at x=5. The union must join [0,5) and [5,10) back into one
    // span to match a.
    const Region b = Region(RECT{0, 5, 5, 10}) | Region(RECT{0, 0, 5, 5}) | Region(RECT{5, 0, 10, 5});
    const Region c = Region(RECT{0, 0, 10, 10}) - Region(RECT{5, 5, 10, 10});
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, c);
    // The bands are y 0..5 with span 0..10 and y 5..10 with span 0..5, giving two rectangles.
    EXPECT_EQ(a.RectCount(), 2u) << "one band per distinct run of spans";
    // Touching rectangles merge; rows with the same spans merge into one band.
    EXPECT_EQ((Region(RECT{0, 0, 5, 1}) | Region(RECT{5, 0, 9, 1}) | Region(RECT{0, 1, 9, 4})).RectCount(),
              1u);
    // The full square holds the corner that a lacks, so the sets differ.
    EXPECT_NE(a, Region(RECT{0, 0, 10, 10}));
    EXPECT_TRUE(Region(RECT{3, 3, 3, 9}).IsEmpty()) << "no width, no pixels";
    EXPECT_TRUE((a - a).IsEmpty());
}

TEST(GdiRegion, BoundsContainsIntersectsAndOffsetKeepEdgesExclusive)
{
    // The bounds are the union of the two rectangles: left and top from the first, right and
    // bottom from the second.
    const Region r = Region(RECT{2, 2, 6, 4}) | Region(RECT{10, 8, 12, 9});
    const RECT box = r.Bounds();
    EXPECT_EQ(box.left, 2);
    EXPECT_EQ(box.top, 2);
    EXPECT_EQ(box.right, 12);
    EXPECT_EQ(box.bottom, 9);
    EXPECT_TRUE(r.Contains(5, 3));
    // x=6 is the first rectangle's right edge, and y=4 on the next line is its bottom, so both are
    // outside.
    EXPECT_FALSE(r.Contains(6, 3));
    EXPECT_FALSE(r.Contains(5, 4));
    EXPECT_TRUE(r.Intersects(RECT{0, 0, 3, 3}));
    // The probe's left edge meets the first rectangle's right (6), and its bottom meets the second
    // rectangle's top (8). It shares no pixel with either.
    EXPECT_FALSE(r.Intersects(RECT{6, 2, 10, 8})) << "touching is not intersecting";
    const RECT none = Region().Bounds();
    EXPECT_EQ(none.right - none.left, 0);

    // Pixel (2,2) moves to (0,7), and (5,3) is no longer covered.
    const Region moved = r.Offsetted(-2, 5);
    EXPECT_TRUE(moved.Contains(0, 7));
    EXPECT_FALSE(moved.Contains(5, 3));
    // Offsets past the int range saturate instead of wrapping round to small coordinates.
    Region distant = r;
    // Two offsets of INT32_MAX add 2^32 - 2. Wrapping would shift every coordinate by -2 and leave
    // the shape near the origin, so the region is expected to empty out instead.
    distant.Offset(INT32_MAX, INT32_MAX);
    distant.Offset(INT32_MAX, INT32_MAX);
    EXPECT_FALSE(distant.Contains(5, 3));
    EXPECT_TRUE(distant.IsEmpty()) << "every pixel went past the limit";
}

TEST(GdiRegion, EllipsesTakeThePixelsWhoseCentresAreInside)
{
    // The box is 20 pixels square, centred at (15,15) with radius 10.
    const Region circle = Region::Ellipse(RECT{5, 5, 25, 25});
    ExpectBanded(circle);
    const RECT box = circle.Bounds();
    EXPECT_EQ(box.left, 5);
    EXPECT_EQ(box.top, 5);
    EXPECT_EQ(box.right, 25);
    EXPECT_EQ(box.bottom, 25);
    EXPECT_TRUE(circle.Contains(15, 15));
    // The centre of pixel (5,5) is (5.5,5.5), about 13.4 from (15,15), which is beyond the radius
    // of 10.
    EXPECT_FALSE(circle.Contains(5, 5)) << "corners are outside";
    EXPECT_FALSE(circle.Contains(24, 5));
    // Symmetric about both axes.
    for (int y = 5; y < 25; ++y)
        for (int x = 5; x < 25; ++x)
        {
            // Pixel x spans [x,x+1), and its mirror about x=15 spans [29-x,30-x). So 5 pairs with
            // 24, and the same holds for y.
            ASSERT_EQ(circle.Contains(x, y), circle.Contains(29 - x, y)) << x << "," << y;
            ASSERT_EQ(circle.Contains(x, y), circle.Contains(x, 29 - y)) << x << "," << y;
        }
    EXPECT_TRUE(Region::Ellipse(RECT{0, 0, 0, 10}).IsEmpty());
    // Pixel centres at 0.5 and 1.5 sit half a unit from the centre (1,1) on each axis: 0.25 + 0.25
    // < 1. All four pixels are inside.
    EXPECT_EQ(Region::Ellipse(RECT{0, 0, 2, 2}), Region(RECT{0, 0, 2, 2})) << "a tiny ellipse is its box";
}

TEST(GdiRegion, PolygonsFollowTheFillRule)
{
    // A pentagram: its centre is inside when winding, outside when alternating.
    const POINT star[] = {{50, 0}, {79, 90}, {2, 35}, {97, 35}, {21, 90}};
    // The counts array gives each polygon's number of points. The last argument of Polygons
    // selects winding (true) or alternate (false).
    const int five[] = {5};
    const Region winding = Region::Polygons(star, five, 1, true);
    const Region alternate = Region::Polygons(star, five, 1, false);
    ExpectBanded(winding);
    ExpectBanded(alternate);
    // The inner pentagon is wound twice: nonzero under winding, but an even crossing count under
    // alternate. The tip at (50,10) is wound once, so it is in both.
    EXPECT_TRUE(winding.Contains(50, 50));
    EXPECT_FALSE(alternate.Contains(50, 50));
    EXPECT_TRUE(alternate.Contains(50, 10));
    EXPECT_FALSE(winding.Contains(5, 80));

    // A square's pixels exactly: edges on pixel boundaries, right and bottom exclusive.
    const POINT square[] = {{2, 3}, {8, 3}, {8, 7}, {2, 7}};
    const int four[] = {4};
    // Vertices on pixel boundaries give exactly the pixels of the matching rectangle, with no
    // half-covered edge pixels.
    EXPECT_EQ(Region::Polygons(square, four, 1, false), Region(RECT{2, 3, 8, 7}));
    // Two squares, one inside the other: a hole when alternating, filled when both wind alike.
    const POINT nested[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {3, 3}, {7, 3}, {7, 7}, {3, 7}};
    const int counts[] = {4, 4};
    // Both squares run in the same direction. The inner area has winding 2, which fills it, while
    // alternate counts two crossings, which leaves a hole.
    EXPECT_FALSE(Region::Polygons(nested, counts, 2, false).Contains(5, 5));
    EXPECT_TRUE(Region::Polygons(nested, counts, 2, true).Contains(5, 5));
}

TEST(GdiRegion, HandlesCombineByModeAndHitTheRightPoints)
{
    // A pentagram: its centre is inside when winding, outside when alternating.
    const POINT star[] = {{50, 0}, {79, 90}, {2, 35}, {97, 35}, {21, 90}};
    HRGN winding = CreatePolygonRgn(star, 5, WINDING);
    HRGN alternate = CreatePolygonRgn(star, 5, ALTERNATE);
    EXPECT_TRUE(PtInRegion(winding, 50, 50));
    EXPECT_FALSE(PtInRegion(alternate, 50, 50));
    EXPECT_TRUE(PtInRegion(alternate, 50, 10));
    EXPECT_FALSE(PtInRegion(winding, 5, 80));
    // Two points enclose no area, and the handle call returns null.
    EXPECT_EQ(CreatePolygonRgn(star, 2, WINDING), nullptr);

    HRGN a = CreateRectRgn(0, 0, 10, 10);
    HRGN b = CreateRectRgn(5, 5, 15, 15);
    // An empty destination. Each CombineRgn below replaces its contents.
    HRGN out = CreateRectRgn(0, 0, 0, 0);
    struct Case
    {
        int mode;
        int result;
        POINT in, out;
    };
    // a covers 0..10 and b covers 5..15. AND gives the single square 5..10, hence SIMPLEREGION.
    // XOR drops the shared (7,7). DIFF removes b's corner, leaving an L. COPY gives a, whose right
    // edge (10,9) is outside.
    const Case cases[] = {
        {RGN_AND, SIMPLEREGION, {5, 5}, {10, 10}}, {RGN_OR, COMPLEXREGION, {14, 14}, {15, 15}},
        {RGN_XOR, COMPLEXREGION, {2, 2}, {7, 7}},  {RGN_DIFF, COMPLEXREGION, {9, 2}, {5, 5}},
        {RGN_COPY, SIMPLEREGION, {9, 9}, {10, 9}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(CombineRgn(out, a, b, c.mode), c.result);
        EXPECT_TRUE(PtInRegion(out, c.in.x, c.in.y));
        EXPECT_FALSE(PtInRegion(out, c.out.x, c.out.y));
    }
    RECT box{};
    // The loop ended on RGN_COPY, so AND is recomputed before reading the box.
    CombineRgn(out, a, b, RGN_AND);
    EXPECT_EQ(GetRgnBox(out, &box), SIMPLEREGION);
    EXPECT_EQ(box.left, 5);
    EXPECT_EQ(box.right, 10);
    const RECT touching{10, 0, 20, 10};
    EXPECT_FALSE(RectInRegion(a, &touching)) << "right edges are exclusive";
    // A null source fails the call with ERROR rather than treating it as empty.
    EXPECT_EQ(CombineRgn(out, a, nullptr, RGN_AND), ERROR);
    for (HRGN r : {winding, alternate, a, b, out})
        DeleteObject(r);
}

} // namespace
