// The bar displays: the bar layout, what a full repaint shows (probed pixel by pixel), that an update
// repaints only the strips of the bars that changed and ends up equal to a full repaint, the scroll
// bargraph through its jumps, and the creators' refusals.
#include "Bargraphs.h"
#include "TrendkitFixture.h"
#include "testkit/Image.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace trendkit::test
{
namespace
{

using kel::testkit::Image;

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(0xFF, 0x00, 0x00);
constexpr COLORREF kGreen = RGB(0x00, 0xC0, 0x00);
// MarkPlot and the over-draw in the sweep test paint with kMarker. Any plot pixel that no longer
// holds it was drawn by the library afterwards.
constexpr COLORREF kMarker = RGB(0x12, 0x34, 0x56);

// A bounding box of matching pixels, with their count. The INT_MAX/INT_MIN start lets the first
// match set all four sides, and Width/Height give 0 rather than a negative span when nothing
// matched. For example, a single match at (5,7) gives a width and height of 1.
struct Extent
{
    int left = INT_MAX, right = INT_MIN, top = INT_MAX, bottom = INT_MIN, count = 0;
    int Width() const { return count ? right - left + 1 : 0; }
    int Height() const { return count ? bottom - top + 1 : 0; }
};

// All rows are scanned, but only the columns in [left, right), clipped to the image, so a caller
// can confine the search to one bar. Because right is exclusive, callers pass last + 1.
Extent ExtentOf(const Image& image, COLORREF colour, int left = 0, int right = INT_MAX)
{
    Extent e;
    for (int y = 0; y < image.height; ++y)
        for (int x = std::max(left, 0); x < std::min(right, image.width); ++x)
            if (image.Pixel(x, y) == colour)
            {
                e.left = std::min(e.left, x);
                e.right = std::max(e.right, x);
                e.top = std::min(e.top, y);
                e.bottom = std::max(e.bottom, y);
                ++e.count;
            }
    return e;
}

// Column runs of a colour along one row: [first, last] of each run.
std::vector<std::pair<int, int>> RunsOnRow(const Image& image, COLORREF colour, int y)
{
    // A match directly after a run's last column extends that run; otherwise a new run starts. For
    // example, red at columns 3, 4, 5 and 9 gives [3,5] and [9,9].
    std::vector<std::pair<int, int>> runs;
    for (int x = 0; x < image.width; ++x)
        if (image.Pixel(x, y) == colour)
        {
            if (!runs.empty() && runs.back().second == x - 1)
                runs.back().second = x;
            else
                runs.push_back({x, x});
        }
    return runs;
}

// Tests build each graph through BarGraph and read its pixels through Image. PlotPixels converts
// the plot into the same device coordinates.
class BargraphsTest : public TrendkitTest
{
protected:
    // A graph whose world runs xFrom..xTo and yFrom..yTo over a white plot from 10% to 90% of it.
    GrDesc* BarGraph(float xFrom, float xTo, float yFrom, float yTo, std::function<void(GrDesc*)> build,
                     int width = 640, int height = 480, int kind = 0)
    {
        // The static counter gives every page made by these tests a distinct name: bars1, bars2
        // and so on.
        static int pages = 0;
        const std::string name = "bars" + std::to_string(++pages);
        PgDesc* page = MakePage(name.c_str(), kind, width, height);
        // The graph covers the whole page. The plot position and world range are set before build
        // runs, so the bargraphs it creates are laid out against them.
        GrDesc* graph = MakeGraph(page, 0, 0, 1, 1,
                                  [=](GrDesc* g, HWND)
                                  {
                                      WGChangePlotPos(g, 0.1f, 0.1f, 0.9f, 0.9f);
                                      g->worldXFrom = xFrom;
                                      g->worldXTo = xTo;
                                      g->worldYFrom = yFrom;
                                      g->worldYTo = yTo;
                                      AddAxis(g, 1);
                                      AddAxis(g, 0);
                                      build(g);
                                  });
        // The repaint leaves the returned graph already showing its white plot and initial
        // objects.
        WGChangePlotBackgnd(graph, kWhite);
        Repainted(graph);
        return graph;
    }

    // The plot area in device pixels of the graph window.
    static RECT PlotPixels(GrDesc* graph)
    {
        // graph->plot is in the logical units of buildDc. LPtoDP turns its two corners into the
        // device pixels that Image coordinates use.
        RECT r = graph->plot;
        LPtoDP(graph->buildDc, reinterpret_cast<POINT*>(&r), 2);
        return r;
    }

    // Paints the plot with a marker colour straight onto the window, so that what a later repaint
    // leaves of it shows which pixels the repaint touched.
    static void MarkPlot(GrDesc* graph)
    {
        // With the null pen, Rectangle leaves out the right and bottom edges. Adding one pixel's
        // worth of logical units makes the fill reach the plot's last column and row.
        HBRUSH brush = CreateSolidBrush(kMarker);
        const RECT r = graph->plot;
        HGDIOBJ old = SelectObject(graph->buildDc, brush);
        HGDIOBJ oldPen = SelectObject(graph->buildDc, GetStockObject(NULL_PEN));
        Rectangle(graph->buildDc, r.left, r.top, r.right + graph->unitsPerPixelX,
                  r.bottom + graph->unitsPerPixelY);
        SelectObject(graph->buildDc, oldPen);
        SelectObject(graph->buildDc, old);
        DeleteObject(brush);
    }
};

const COLORREF kFills[4] = {kRed, kRed, kRed, kRed};

// Automatic width (0) depends on the positions. Four bars at 1..4 on a world of 0..5 get 0.96/5 of
// the plot, and a single bar gets 0.9. A given width of 0.5 world units over a span of 5 gives
// 0.1.
TEST_F(BargraphsTest, AutomaticWidthFollowsThePositionsOrTheWholePlot)
{
    const int four = DefineSet(4), one = DefineSet(1), other = DefineSet(4);
    WORD bars = 0, single = 0, given = 0;
    GrDesc* graph = BarGraph(0, 5, 0, 100,
                             [&](GrDesc* g)
                             {
                                 bars = WRSetBargraph(g, four, 0, 0, 1, 4, 0, kFills, nullptr, nullptr);
                                 single =
                                     WRSetBargraph(g, one, 0, 0, 2.5f, 2.5f, 0, nullptr, nullptr, nullptr);
                                 given = WRSetBargraph(g, other, 0, 0, 1, 4, 0.5f, nullptr, nullptr, nullptr);
                             });
    ASSERT_NE(bars, 0);
    ASSERT_NE(single, 0);
    ASSERT_NE(given, 0);
    BarsDesc* b = AsBars(GetObjDesc(graph, bars, nullptr));
    EXPECT_FLOAT_EQ(b->g.widthFraction, 0.96f / 5);
    EXPECT_FLOAT_EQ(AsBars(GetObjDesc(graph, single, nullptr))->g.widthFraction, 0.9f);
    EXPECT_FLOAT_EQ(AsBars(GetObjDesc(graph, given, nullptr))->g.widthFraction, 0.1f);
    EXPECT_EQ(b->count, 4);
    // Only the first bargraph uses `four`, so its use count is 1.
    EXPECT_EQ(GetDynDataSet(four)->useCount, 1);

    // Drawn: four red bars, each 0.96/5 of the plot wide, centred on 1, 2, 3 and 4.
    const float v[4] = {20, 40, 60, 80};
    WRUpdateData(four, v, graph);
    // The window after the update is checked against a full repaint, and the image shown is
    // returned for the pixel probes below.
    const Image image = ExpectLikeRepaint(graph, "bars_four");
    const RECT plot = PlotPixels(graph);
    const double w = plot.right - plot.left;
    // A row 10 pixels above the plot's bottom crosses all four bars, because even the lowest
    // reaches 20% of the height.
    const auto runs = RunsOnRow(image, kRed, plot.bottom - 10);
    ASSERT_EQ(runs.size(), 4u);
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        // On the default 640 × 480 page the plot is 512 pixels wide, so each bar is about 0.192 ×
        // 512 ≈ 98 pixels wide. Bar 0 is centred 102.4 pixels from the plot's left.
        EXPECT_NEAR(runs[i].second - runs[i].first + 1, 0.96 / 5 * w, 2);
        EXPECT_NEAR((runs[i].first + runs[i].second) / 2.0, plot.left + (i + 1) / 5.0 * w, 2);
        // Bar i reaches (i + 1) x 20% of the plot's height.
        const Extent e = ExtentOf(image, kRed, runs[i].first, runs[i].second + 1);
        // The plot is 384 pixels high. Bar 2, at value 60, must top out about 0.6 × 384 ≈ 230
        // pixels above the plot's bottom.
        EXPECT_NEAR(e.top, plot.bottom - (i + 1) * 0.2 * (plot.bottom - plot.top), 2);
        EXPECT_NEAR(e.bottom, plot.bottom, 2);
    }
}

TEST_F(BargraphsTest, UpdatesRepaintOnlyTheChangedStripAndMatchAFullRepaint)
{
    const int slot = DefineSet(4);
    const int borders[4] = {1, 1, 1, 1};
    WORD number = 0;
    GrDesc* graph = BarGraph(0, 5, -50, 50,
                             [&](GrDesc* g)
                             { number = WRSetBargraph(g, slot, 0, 0, 1, 4, 0, kFills, nullptr, borders); });
    ASSERT_NE(number, 0);
    // The world runs from -50 to 50, so the base 0 lies at the plot's vertical middle, and new
    // bars start there.
    BarsDesc* b = AsBars(GetObjDesc(graph, number, nullptr));
    // Bars start empty, at the base (0: the middle of the plot).
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(b->values[i], b->g.base, graph->unitsPerPixelY);

    // Sweeps that move bars up, down, across the base and not at all.
    const float sweeps[][4] = {{10, 20, -30, 40}, {10, 45, -30, -40}, {-5, 45, 30, 0}, {0, 0, 0, 0}};
    // Each sweep is checked against a full repaint under its own file name.
    int stage = 0;
    for (const auto& sweep : sweeps)
    {
        WRUpdateData(slot, sweep, graph);
        ExpectLikeRepaint(graph, "bars_sweep" + std::to_string(stage++));
    }

    // Only bar 2 changes: the repaint stays within its column and the strip between its levels.
    const float before[4] = {0, 0, 0, 0};
    // All bars go back to the base and are shown. The plot is then marked, so that whatever the
    // next update draws loses the marker colour.
    WRUpdateData(slot, before, graph);
    Shown(graph);
    MarkPlot(graph);
    const float after[4] = {0, 0, 35, 0};
    WRUpdateData(slot, after, graph);
    const Image image = Shown(graph);
    Keep(image, "bars_strip");
    const RECT plot = PlotPixels(graph);
    Extent touched;
    // The scan stays one pixel inside the plot on every side, so the plot's edges are not counted
    // as touched.
    for (int y = plot.top + 1; y < plot.bottom - 1; ++y)
        for (int x = plot.left + 1; x < plot.right - 1; ++x)
            if (image.Pixel(x, y) != kMarker)
            {
                touched.left = std::min(touched.left, x);
                touched.right = std::max(touched.right, x);
                touched.top = std::min(touched.top, y);
                touched.bottom = std::max(touched.bottom, y);
            }
    const double w = plot.right - plot.left, h = plot.bottom - plot.top;
    // Bar 2 stands at position 3 of 0..5, so it is centred at 3/5 of the width, half a bar width
    // is 0.96/10 of it, and the tolerance is 4 pixels. Its value of 35 on -50..50 lies 85% up the
    // plot and the base 50% up, so the touched rows must lie between those two levels.
    const double centre = plot.left + 3 / 5.0 * w, half = 0.96 / 10 * w;
    EXPECT_GE(touched.left, centre - half - 4);
    EXPECT_LE(touched.right, centre + half + 4);
    EXPECT_GE(touched.top, plot.bottom - 0.85 * h - 4);
    EXPECT_LE(touched.bottom, plot.top + 0.5 * h + 4);
    // The marked area did not swallow the bar: red is still drawn after the update.
    EXPECT_GT(ExtentOf(image, kRed).count, 0);
}

// A bar standing on the plot's left edge: its updates leave the value axis's column to the axis, as a
// full repaint does.
TEST_F(BargraphsTest, ABarAtThePlotsLeftEdgeLeavesTheAxisColumnAlone)
{
    const int slot = DefineSet(2);
    GrDesc* graph =
        BarGraph(0, 100, 0, 100,
                 [&](GrDesc* g) { WRSetBargraph(g, slot, 0, 0, 0, 100, 0, kFills, nullptr, nullptr); });
    // (i × 13) % 97 scatters bar 0 over 0..96, giving 13, 26, … and 7 at i = 8. Bar 0 sits at
    // position 0, the plot's left edge, while bar 1 stays at 50. Every 30th update is checked
    // against a repaint.
    for (int i = 1; i <= 120; ++i)
    {
        const float v[2] = {static_cast<float>((i * 13) % 97), 50};
        WRUpdateData(slot, v, graph);
        if (i % 30 == 0)
            ExpectLikeRepaint(graph, "bars_left_edge_" + std::to_string(i));
    }
}

// A filled bar without a border covers nothing beyond its width: its change repaints none of the
// bars standing right beside it, up and down, in either orientation.
TEST_F(BargraphsTest, AChangedBarLeavesTheBarsBesideItAlone)
{
    for (const int orientation : {0, 1})
    {
        SCOPED_TRACE(orientation == 0 ? "bars along X" : "bars along Y");
        const int slot = DefineSet(10);
        // Alternating colours let the probe tell bar 4's pixels from its neighbours' by colour
        // alone.
        const COLORREF fills[10] = {kRed, kGreen, kRed, kGreen, kRed, kGreen, kRed, kGreen, kRed, kGreen};
        WORD number = 0;
        // Ten bars at positions 1..10, each 1 world unit wide on a 0..11 axis, so neighbouring
        // bars meet with no world gap between them.
        GrDesc* graph = BarGraph(0, 11, 0, 11,
                                 [&](GrDesc* g)
                                 { number = WRSetBargraph(g, slot, 0, orientation, 1, 10, 1, fills, nullptr, nullptr); });
        ASSERT_NE(number, 0);
        float levels[10];
        std::fill(std::begin(levels), std::end(levels), 5.0f);
        WRUpdateData(slot, levels, graph);
        const Image before = Shown(graph);
        // Across the bars, halfway up them: bar 4's pixels and where its neighbours begin, a pixel or
        // two away.
        const RECT plot = PlotPixels(graph);
        // Level 2 of 11 on the value axis lies below every bar's level of 5, so this line crosses
        // every bar.
        const int across = orientation == 0 ? plot.bottom - (plot.bottom - plot.top) * 2 / 11
                                            : plot.left + (plot.right - plot.left) * 2 / 11;
        const int length = orientation == 0 ? before.width : before.height;
        auto at = [&](int t) { return orientation == 0 ? before.Pixel(t, across) : before.Pixel(across, t); };
        // Position 5 of 11 is bar index 4, the red bar whose update is probed.
        const int centre = orientation == 0 ? plot.left + (plot.right - plot.left) * 5 / 11
                                            : plot.bottom - (plot.bottom - plot.top) * 5 / 11;
        ASSERT_EQ(at(centre), kRed);
        int first = centre, last = centre;
        while (first > 0 && at(first - 1) == kRed)
            --first;
        while (last + 1 < length && at(last + 1) == kRed)
            ++last;
        // The neighbours' green must begin within three pixels past each end of bar 4's red run.
        // Previous and next are the nearest green pixels on either side.
        int previous = first - 1, next = last + 1;
        while (previous > first - 3 && at(previous) != kGreen)
            --previous;
        while (next < last + 3 && at(next) != kGreen)
            ++next;
        ASSERT_EQ(at(previous), kGreen);
        ASSERT_EQ(at(next), kGreen);
        // Raising bar 4 to 9 and then lowering it to 2 must draw only strictly between the
        // neighbours' first green pixels, along the category axis.
        for (const float level : {9.0f, 2.0f})
        {
            MarkPlot(graph);
            levels[4] = level;
            WRUpdateData(slot, levels, graph);
            const Image image = Shown(graph);
            for (int y = plot.top + 1; y < plot.bottom - 1; ++y)
                for (int x = plot.left + 1; x < plot.right - 1; ++x)
                    if (image.Pixel(x, y) != kMarker)
                    {
                        const int t = orientation == 0 ? x : y;
                        ASSERT_GT(t, previous) << x << ", " << y;
                        ASSERT_LT(t, next) << x << ", " << y;
                    }
        }
        // And what the changes draw is what a repaint draws.
        Repainted(graph);
        for (const float level : {7.0f, 3.0f})
        {
            levels[4] = level;
            levels[5] = 10 - level;
            WRUpdateData(slot, levels, graph);
            ExpectLikeRepaint(graph, "bars_beside_" + std::to_string(orientation));
        }
    }
}

// Sweeps over a page of bargraphs that change every tenth bar (the bars between pass over in runs)
// draw what a repaint draws, for filled, bordered and hatched, thin and horizontal bars, also when
// the window has more to repaint than the changed bars.
TEST_F(BargraphsTest, SweepsOverManyBarsDrawWhatARepaintDraws)
{
    constexpr int kGraphs = 4, kBars = 30;
    struct Case
    {
        const char* name;
        int orientation;
        bool borders;
        float width; // 0: automatic
    };
    const Case cases[] = {
        {"filled", 0, false, 0},
        {"bordered and hatched", 0, true, 0},
        {"thin", 0, false, 0.02f},
        {"along Y", 1, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        COLORREF fills[kBars];
        int hatches[kBars], borders[kBars];
        for (int i = 0; i < kBars; ++i)
        {
            fills[i] = i % 2 ? kGreen : kRed;
            // Every third bar is hatched when borders are on, and -1 gives no hatch. Border values
            // alternate between 1 and 2.
            hatches[i] = c.borders && i % 3 == 0 ? HS_DIAGCROSS : -1;
            borders[i] = 1 + i % 2;
        }
        int slots[kGraphs];
        const bool alongX = c.orientation == 0;
        auto build = [&](GrDesc* g)
        {
            for (int k = 0; k < kGraphs; ++k)
            {
                slots[k] = DefineSet(kBars);
                // Bargraph k spans k × 10 + 0.2 to (k + 1) × 10 - 0.2, so the four fill 0..40 with
                // gaps of 0.4 between them.
                ASSERT_NE(WRSetBargraph(g, slots[k], 0, c.orientation, k * 10 + 0.2f, (k + 1) * 10 - 0.2f,
                                        c.width, fills, c.borders ? hatches : nullptr,
                                        c.borders ? borders : nullptr),
                          0);
            }
        };
        // The category axis runs 0..40 and the values 0..100. For bars along Y the two ranges swap
        // axes.
        GrDesc* graph = alongX ? BarGraph(0, 40, 0, 100, build) : BarGraph(0, 100, 0, 40, build);
        float levels[kGraphs][kBars];
        for (auto& row : levels)
            std::fill(std::begin(row), std::end(row), 50.0f);
        for (int k = 0; k < kGraphs; ++k)
            WRUpdateData(slots[k], levels[k], graph);
        // Every bar is set to 50 and repainted first, so the sweeps start from a known picture.
        Repainted(graph);
        for (int sweep = 0; sweep < 12; ++sweep)
        {
            for (int k = 0; k < kGraphs; ++k)
            {
                // Sweep s changes bars s % 10, s % 10 + 10 and s % 10 + 20, so sweeps 10 and 11
                // revisit bars 0 and 1. The new values 50 + 45 sin(…) stay within 5..95.
                for (int i = sweep % 10; i < kBars; i += 10)
                    levels[k][i] =
                        50 + 45 * static_cast<float>(std::sin(0.37 * (k * kBars + i + 1) * (sweep + 1)));
                WRUpdateData(slots[k], levels[k], graph);
            }
            // At sweeps 3, 7 and 11, world 12..18 on the category axis is over-drawn. That lies
            // inside the second bargraph's span of 10.2..19.8.
            if (sweep % 4 == 3)
            {
                // Something else drew over the middle bars of the second bargraph and asked for a
                // repaint there.
                const RECT plot = PlotPixels(graph);
                const int w = plot.right - plot.left, h = plot.bottom - plot.top;
                const RECT over =
                    alongX
                        ? RECT{plot.left + w * 12 / 40, plot.top, plot.left + w * 18 / 40, plot.bottom}
                        : RECT{plot.left, plot.bottom - h * 18 / 40, plot.right, plot.bottom - h * 12 / 40};
                HDC dc = GetDC(graph->window);
                HBRUSH marker = CreateSolidBrush(kMarker);
                FillRect(dc, &over, marker);
                DeleteObject(marker);
                ReleaseDC(graph->window, dc);
                // The strip is invalidated without erasing, so the next check must also repaint
                // the marker left there.
                InvalidateRect(graph->window, &over, FALSE);
            }
            // &c - cases is the case's index, which keeps the file names of the four cases apart.
            ExpectLikeRepaint(graph,
                              "bars_sweeps_" + std::to_string(&c - cases) + "_" + std::to_string(sweep));
        }
    }
}

TEST_F(BargraphsTest, BarsFollowAResizedPageAndTheHistoryView)
{
    const int slot = DefineSet(4, 500);
    WORD bars = 0;
    GrDesc* graph = BarGraph(
        0, 5, 0, 100,
        [&](GrDesc* g) { bars = WRSetBargraph(g, slot, 0, 0, 1, 4, 0, kFills, nullptr, nullptr); }, 640, 480,
        8);
    ASSERT_NE(bars, 0);
    const float v[4] = {20, 40, 60, 80};
    WRUpdateData(slot, v, graph);
    ExpectLikeRepaint(graph, "bars_before_resize");
    // A smaller page: the bars are laid out again, and updates after it still match a repaint.
    SetWindowPos(graph->page->window, nullptr, 0, 0, 320, 240, SWP_NOMOVE | SWP_NOZORDER);
    ResizePage(graph->page->window, 320, 240);
    const float w[4] = {80, 60, 40, 20};
    WRUpdateData(slot, w, graph);
    const Image image = ExpectLikeRepaint(graph, "bars_resized");
    EXPECT_EQ(image.width, 320);
    const RECT plot = PlotPixels(graph);
    const auto runs = RunsOnRow(image, kRed, plot.bottom - 5);
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_NEAR(runs[0].second - runs[0].first + 1, 0.96 / 5 * (plot.right - plot.left), 2);
    WRUpdateData(slot, v, graph);
    ExpectLikeRepaint(graph, "bars_resized_update");
}

TEST_F(BargraphsTest, ScrollBargraphHistoryViewAndResume)
{
    const int slot = DefineSet(1, 500);
    WORD number = 0;
    GrDesc* graph =
        BarGraph(0, 100, 0, 100,
                 [&](GrDesc* g) { number = WRSetScrollBargraph(g, slot, 0, 5, 0.5f, 1, 3, kGreen, 1); });
    ASSERT_NE(number, 0);
    for (int i = 0; i < 120; ++i)
    {
        const float v = static_cast<float>(10 + (i * 13) % 80);
        WRUpdateData(slot, &v, graph);
    }
    const Image live = ExpectLikeRepaint(graph, "scrollbars_live");
    float used = 0;
    // WRShowHist returning 1 switches to the history view. The image it shows must differ from the
    // live view.
    ASSERT_EQ(WRShowHist(graph, number, 30, 0, &used), 1);
    const Image history = ExpectLikeRepaint(graph, "scrollbars_history");
    EXPECT_GT(kel::testkit::CountDifferences(live, history, 0), 0) << "older bars shown";
    float moved = 0;
    WRMoveHistScroll(graph, number, 5, &moved);
    ExpectLikeRepaint(graph, "scrollbars_history_moved");
    // WRResumeScroll returning 1 leaves the history view, so the next update draws live again.
    ASSERT_EQ(WRResumeScroll(graph, number), 1);
    const float v = 50;
    WRUpdateData(slot, &v, graph);
    ExpectLikeRepaint(graph, "scrollbars_resumed");
    // Bordered bars: the border in blue around the green.
    EXPECT_GT(ExtentOf(Shown(graph), WGGetRGBColor(1)).count, 0);
}

// Bars made without a border table and with a table of -1 are the same object: no border drawn,
// and a border colour given later through the line accessors draws round the bar.
TEST_F(BargraphsTest, NoBorderTableIsATableOfMinusOne)
{
    const int none[4] = {-1, -1, -1, -1};
    std::vector<kel::testkit::Image> drawn[2];
    for (int k = 0; k < 2; ++k)
    {
        SCOPED_TRACE(k == 0 ? "null table" : "table of -1");
        const int slot = DefineSet(4);
        WORD bars = 0;
        GrDesc* graph = BarGraph(0, 5, 0, 100,
                                 [&](GrDesc* g)
                                 { bars = WRSetBargraph(g, slot, 0, 0, 1, 4, 0, kFills, nullptr, k ? none : nullptr); });
        ASSERT_NE(bars, 0);
        const float v[4] = {20, 40, 60, 80};
        WRUpdateData(slot, v, graph);
        // Each case keeps its two images, and the final loop compares them pixel for pixel between
        // the null table and the table of -1.
        drawn[k].push_back(ExpectLikeRepaint(graph, "no_border"));
        EXPECT_EQ(ExtentOf(drawn[k].back(), WGGetRGBColor(1)).count, 0) << "no border drawn";
        // Colour index 1 is given to bar index 2, the third bar. Index 4 lies past the four bars,
        // so that call returns 0.
        EXPECT_EQ(WGChangeLineColor(graph, bars, 1, 2), 1);
        EXPECT_EQ(WGGetLineColor(graph, bars, 2), 1);
        EXPECT_EQ(WGChangeLineColor(graph, bars, 1, 4), 0) << "only four bars";
        WGRedrawObject(graph, bars, TRUE);
        drawn[k].push_back(ExpectLikeRepaint(graph, "border_given"));
        EXPECT_GT(ExtentOf(drawn[k].back(), WGGetRGBColor(1)).count, 0) << "bar 3 has its border";
    }
    for (size_t i = 0; i < drawn[0].size(); ++i)
        EXPECT_EQ(kel::testkit::CountDifferences(drawn[0][i], drawn[1][i], 0), 0) << i;
}

TEST_F(BargraphsTest, BordersHatchesThinAndEmptyBars)
{
    const int slot = DefineSet(3), many = DefineSet(2);
    const COLORREF fills[3] = {kWhite, kRed, kRed};
    const int hatches[3] = {-1, -1, HS_CROSS};
    const int borders[3] = {1, -1, -1};
    WORD number = 0, thin = 0;
    GrDesc* graph =
        BarGraph(0, 4, 0, 100,
                 [&](GrDesc* g)
                 {
                     // This bargraph's base is 10. Bar 0 has a white fill and a border, bar 1
                     // plain red, and bar 2 red with cross-hatching.
                     number = WRSetBargraph(g, slot, 10, 0, 1, 3, 0, fills, hatches, borders);
                     // A width of 0.001 world units on 0..4 is about 0.13 pixels of the 512-pixel
                     // plot, yet the bars are expected one pixel wide.
                     thin = WRSetBargraph(g, many, 0, 0, 0.2f, 3.8f, 0.001f, kFills, nullptr, nullptr);
                 });
    ASSERT_NE(number, 0);
    ASSERT_NE(thin, 0);
    const float v[3] = {50, 10, 50};
    WRUpdateData(slot, v, graph);
    const float t[2] = {70, 70};
    WRUpdateData(many, t, graph);
    const Image image = ExpectLikeRepaint(graph, "bars_kinds");
    const RECT plot = PlotPixels(graph);
    const double w = plot.right - plot.left, h = plot.bottom - plot.top;
    const COLORREF blue = WGGetRGBColor(1);
    // Bar 0: a hollow outline in blue (white fill on a white plot).
    const int x0 = static_cast<int>(plot.left + 0.25 * w);
    // The ±40-pixel window lies inside bar 0's automatic width (0.96/4 × 512 ≈ 123 pixels), so
    // only its outline's top edge is found.
    const Extent outline = ExtentOf(image, blue, x0 - 40, x0 + 40);
    EXPECT_NEAR(outline.top, plot.bottom - 0.5 * h, 2);
    // A quarter of the height is inside bar 0, yet that pixel is the white plot, not a fill
    // colour.
    EXPECT_EQ(image.Pixel(x0, static_cast<int>(plot.bottom - 0.25 * h)), kWhite) << "hollow";
    // Bar 1 equals its base (10): still a red rectangle two pixels high at least.
    const int x1 = static_cast<int>(plot.left + 0.5 * w);
    // Bar 1's value of 10 equals its base, yet it still draws a 2–4 pixel strip at 10% of the
    // height.
    const Extent flat = ExtentOf(image, kRed, x1 - 20, x1 + 20);
    EXPECT_GE(flat.Height(), 2);
    EXPECT_LE(flat.Height(), 4);
    EXPECT_NEAR(flat.top, plot.bottom - 0.1 * h, 2);
    // Bar 2 is hatched: black lines on red.
    const int x2 = static_cast<int>(plot.left + 0.75 * w);
    // Hatching leaves red on between half and 90% of bar 2's box, and black covers more than a
    // tenth of it.
    const Extent hatched = ExtentOf(image, kRed, x2 - 30, x2 + 30);
    const int area = hatched.Width() * hatched.Height();
    EXPECT_GT(hatched.count, 0);
    EXPECT_LT(hatched.count, area * 9 / 10);
    EXPECT_GT(hatched.count, area / 2);
    EXPECT_GT(ExtentOf(image, RGB(0, 0, 0), hatched.left, hatched.right + 1).count, area / 10);
    // The thin bars are one-pixel lines at 0.2 and 3.8 of 4.
    for (const double at : {0.05, 0.95})
    {
        // Positions 0.2 and 3.8 on 0..4 lie at 5% and 95% of the plot's width.
        const int x = static_cast<int>(plot.left + at * w);
        const Extent line = ExtentOf(image, kRed, x - 3, x + 4);
        EXPECT_EQ(line.Width(), 1) << at;
        EXPECT_NEAR(line.top, plot.bottom - 0.7 * h, 2) << at;
        EXPECT_NEAR(line.bottom, plot.bottom, 2) << at;
    }
}

TEST_F(BargraphsTest, HorizontalBarsGrowAlongX)
{
    const int slot = DefineSet(2);
    WORD number = 0;
    GrDesc* graph = BarGraph(0, 100, 0, 3,
                             [&](GrDesc* g)
                             { number = WRSetBargraph(g, slot, 0, 1, 1, 2, 0, kFills, nullptr, nullptr); });
    ASSERT_NE(number, 0);
    // Bars made along Y report direction 0.
    EXPECT_EQ(AsBars(GetObjDesc(graph, number, nullptr))->r.direction, 0);
    const float v[2] = {25, 75};
    WRUpdateData(slot, v, graph);
    const Image image = ExpectLikeRepaint(graph, "bars_horizontal");
    const RECT plot = PlotPixels(graph);
    const double w = plot.right - plot.left, h = plot.bottom - plot.top;
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        const int y = static_cast<int>(plot.bottom - (i + 1) / 3.0 * h);
        const auto runs = RunsOnRow(image, kRed, y);
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_NEAR(runs[0].first, plot.left, 2);
        EXPECT_NEAR(runs[0].second, plot.left + v[i] / 100 * w, 2);
        // The bar is centred on its position: 0.96/3 of the plot's height.
        int top = y, bottom = y;
        // Starting three pixels in from the bar's left end, the walk up and down from row y
        // measures the bar's thickness.
        while (image.Pixel(runs[0].first + 3, top - 1) == kRed)
            --top;
        while (image.Pixel(runs[0].first + 3, bottom + 1) == kRed)
            ++bottom;
        // There are three units on the position axis, so automatic thickness is 0.96/3 of the
        // plot's height, about 123 of 384 pixels.
        EXPECT_NEAR(bottom - top + 1, 0.96 / 3 * h, 2);
        EXPECT_NEAR((top + bottom) / 2.0, y, 2);
    }
}

TEST_F(BargraphsTest, ScrollBargraphGrowsFromZeroOrTheBottomAndJumpsLikeARepaint)
{
    struct Case
    {
        float low, high;
        const char* name;
    };
    for (const Case c : {Case{10, 20, "scrollbars_bottom"}, Case{-5, 5, "scrollbars_zero"}})
    {
        SCOPED_TRACE(c.name);
        const int slot = DefineSet(2);
        WORD number = 0;
        // 21 positions over 0..100 at an interval of 5; half of them kept at a jump.
        GrDesc* graph =
            BarGraph(0, 100, c.low, c.high,
                     [&](GrDesc* g) { number = WRSetScrollBargraph(g, slot, 1, 5, 0.5f, 1, 3, kGreen, -1); });
        ASSERT_NE(number, 0);
        auto* s = AsScroll(GetObjDesc(graph, number, nullptr));
        // An interval of 5 over 0..100 gives 100/5 + 1 = 21 positions.
        EXPECT_EQ(s->points, 21);
        EXPECT_EQ(s->barValue, 1);
        const RECT plot = PlotPixels(graph);
        const double h = plot.bottom - plot.top;
        // Bars rest on the value 0 when the range holds it, so at mid-plot for -5..5, and on the
        // plot's bottom for 10..20.
        const double zero = c.low < 0 ? plot.bottom - h / 2 : plot.bottom;
        auto feed = [&](int from, int to)
        {
            for (int i = from; i < to; ++i)
            {
                // Only value 1 is shown (barValue 1), so the -1000 in value 0 never appears. Value
                // 1 runs from 20% to 74% of the range as (i × 7) % 10 cycles.
                const float v[2] = {-1000, c.low + (c.high - c.low) * (0.2f + 0.6f * ((i * 7) % 10) / 10)};
                WRUpdateData(slot, v, graph);
            }
        };
        feed(0, 10);
        Image image = ExpectLikeRepaint(graph, std::string(c.name) + "_partial");
        // Ten bars resting on the base: the value 0 when the range holds it, else the plot's bottom.
        int runs = 0;
        bool inBar = false;
        // Each run of green in a five-pixel band around the base counts as one bar.
        for (int x = 0; x < image.width; ++x)
        {
            bool green = false;
            for (int y = static_cast<int>(zero) - 2; y <= static_cast<int>(zero) + 2; ++y)
                green = green || image.Pixel(x, y) == kGreen;
            runs += green && !inBar ? 1 : 0;
            inBar = green;
        }
        EXPECT_EQ(runs, 10);
        const Extent e = ExtentOf(image, kGreen);
        // For -5..5 the values run from -3 to 2.4, about 115 pixels below zero and 92 above it.
        // Both exceed the 20-pixel margin.
        if (c.low > 0)
        {
            EXPECT_NEAR(e.bottom, zero, 2);
        }
        else
        {
            EXPECT_LT(e.top, zero - 20);
            EXPECT_GT(e.bottom, zero + 20);
        }
        feed(10, 21);
        ExpectLikeRepaint(graph, std::string(c.name) + "_full");
        // The 22nd value no longer fits the 21 positions, so the graph jumps once (scrolled is 1)
        // and position stands two past kept.
        feed(21, 22);
        EXPECT_EQ(s->scrolled, 1);
        EXPECT_EQ(s->position, s->kept + 2);
        ExpectLikeRepaint(graph, std::string(c.name) + "_jump");
        feed(22, 60);
        ExpectLikeRepaint(graph, std::string(c.name) + "_jumps");
    }
}

TEST_F(BargraphsTest, AScrollBargraphReboundToASetWithFewerValuesShowsItsLastValue)
{
    const int three = DefineSet(3), two = DefineSet(2);
    WORD number = 0;
    GrDesc* graph =
        BarGraph(0, 100, 0, 100,
                 [&](GrDesc* g) { number = WRSetScrollBargraph(g, three, 2, 5, 0.5f, 1, 3, kGreen, -1); });
    ASSERT_NE(number, 0);
    // Value index 2 does not exist in a set of two values, so the rebound graph shows the last
    // one, index 1.
    WRReconnectDynDataSet(graph, number, two);
    EXPECT_EQ(AsScroll(GetObjDesc(graph, number, nullptr))->barValue, 1);
    for (int i = 0; i < 5; ++i)
    {
        const float v[2] = {10, 80};
        WRUpdateData(two, v, graph);
    }
    // Five bars up to 80, not resting at 0.
    const Extent e = ExtentOf(ExpectLikeRepaint(graph, "scrollbars_rebound"), kGreen);
    const RECT plot = PlotPixels(graph);
    // Value 80 on 0..100 puts the bars' tops 0.8 of the height above the bottom, so they show
    // value 1, not value 0's 10.
    EXPECT_NEAR(e.top, plot.bottom - 0.8 * (plot.bottom - plot.top), 2);
}

TEST_F(BargraphsTest, CreatorsRefuseBadArgumentsAndLeaveNothingHalfMade)
{
    const int slot = DefineSet(2);
    BarGraph(0, 100, 0, 100,
             [&](GrDesc* g)
             {
                 // Each refused creator must leave the cursor and the slot's use count as they
                 // were.
                 const int before = g->cursor;
                 EXPECT_EQ(WRSetBargraph(g, 77, 0, 0, 1, 2, 0, nullptr, nullptr, nullptr), 0);
                 // Slot 77 was never defined, so both creators refuse it with error 55.
                 EXPECT_EQ(WGGetLastError(), 55);
                 EXPECT_EQ(WRSetScrollBargraph(g, 77, 0, 1, 0.5f, 1, 1, kRed, -1), 0);
                 EXPECT_EQ(WGGetLastError(), 55);
                 EXPECT_EQ(WRSetScrollBargraph(g, slot, 2, 1, 0.5f, 1, 1, kRed, -1), 0) << "no third value";
                 // Index 2 asks for a third value in a two-value set, so the creator fails with
                 // error 30.
                 EXPECT_EQ(WGGetLastError(), 30);
                 EXPECT_EQ(WRSetScrollBargraph(g, slot, 0, 0, 0.5f, 1, 1, kRed, -1), 0) << "interval 0";
                 // An interval of 0.001 over 0..100 would mean 100001 positions, and the creator
                 // refuses it.
                 EXPECT_EQ(WRSetScrollBargraph(g, slot, 0, 0.001f, 0.5f, 1, 1, kRed, -1), 0) << "too many";
                 EXPECT_EQ(g->cursor, before);
                 EXPECT_EQ(GetDynDataSet(slot)->useCount, 0);
                 // A negative value index shows value 0.
                 const WORD number = WRSetScrollBargraph(g, slot, -3, 1, 0.5f, 1, 1, kRed, -1);
                 ASSERT_NE(number, 0);
                 EXPECT_EQ(AsScroll(GetObjDesc(g, number, nullptr))->barValue, 0);
             });
    // A category axis of no extent: the bars are laid out without dividing by it.
    GrDesc* flat =
        BarGraph(0, 100, 0, 100,
                 [&](GrDesc* g)
                 {
                     // Setting the X range to zero span inside build means the bargraph is created
                     // and laid out against that empty axis.
                     g->worldXTo = g->worldXFrom;
                     EXPECT_NE(WRSetBargraph(g, slot, 0, 0, 1, 2, 0, nullptr, nullptr, nullptr), 0);
                 });
    // The repaint must complete on the graph with the zero-span category axis.
    Repainted(flat);
}

} // namespace
} // namespace trendkit::test
