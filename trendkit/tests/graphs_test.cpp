// The scroll family and the XY graphs fed sample by sample: after each stage what was drawn
// incrementally must equal a full repaint of the same state, pixel for pixel, and pixel probes check
// where the traces are. Also the history view, the creators' refusals and the host's calls.
#include "ScrollGraph.h"
#include "TrendkitFixture.h"
#include "testkit/Image.h"
#include "testkit/RecordingDevice.h"
#include "testkit/ScriptedPrompts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace trendkit::test
{
namespace
{

using kel::testkit::Image;

constexpr COLORREF kRed = RGB(0xFF, 0x00, 0x00);

ScrollDesc* Record(GrDesc* graph, WORD number)
{
    return AsScroll(GetObjDesc(graph, number, nullptr));
}

// Extent of the pixels of one colour (device columns and rows); left > right when there are none.
struct Extent
{
    int left = INT_MAX, right = INT_MIN, top = INT_MAX, bottom = INT_MIN, count = 0;
};
Extent ExtentOf(const Image& image, COLORREF colour)
{
    Extent e;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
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

class GraphsTest : public TrendkitTest
{
protected:
    static void Feed(int slot, GrDesc* graph, int from, int to, float (*value)(int))
    {
        for (int i = from; i < to; ++i)
        {
            const float v = value(i);
            WRUpdateData(slot, &v, graph);
        }
    }
};

float Wave(int i)
{
    return 50 + 35 * static_cast<float>(std::sin(i * 0.31));
}

const int kRedIndex[] = {12, 9, 10}; // palette: Light Red, Light Blue, Light Green
const int kWidths[] = {0, 0, 0};
const int kStyles[] = {0, 0, 0};

TEST_F(GraphsTest, ScrollGraphDrawsSegmentsAndJumpsLikeARepaint)
{
    const int slot = DefineSet(1);
    WORD number = 0;
    // Range 100 over an interval of 100/60: 61 positions, half of them kept at a jump.
    GrDesc* graph = WhiteGraph(
        [&](GrDesc* g)
        { number = WRSetScrollGraph(g, slot, 100.0f / 60, 0.5f, 1, 0, kStyles, kWidths, kRedIndex); });
    ASSERT_NE(number, 0);
    ScrollDesc* s = Record(graph, number);
    EXPECT_EQ(s->points, 61);
    EXPECT_EQ(s->kept, 30);
    EXPECT_EQ(s->pens[0].color, kRed);

    Feed(slot, graph, 0, 1, Wave);
    EXPECT_EQ(ExtentOf(ExpectLikeRepaint(graph, "scroll_first"), kRed).count, 0)
        << "one sample draws nothing";
    Feed(slot, graph, 1, 20, Wave);
    const Extent partial = ExtentOf(ExpectLikeRepaint(graph, "scroll_partial"), kRed);
    Feed(slot, graph, 20, 61, Wave);
    const Extent full = ExtentOf(ExpectLikeRepaint(graph, "scroll_full"), kRed);
    EXPECT_GT(partial.count, 0);
    EXPECT_EQ(partial.left, full.left);
    EXPECT_GT(full.right, partial.right + 100);
    EXPECT_EQ(s->position, 61);

    // The 62nd sample jumps: samples 31-61 go to positions 0-30 and the new one to position 31.
    Feed(slot, graph, 61, 62, Wave);
    EXPECT_EQ(s->scrolled, 1);
    EXPECT_EQ(s->position, 32);
    EXPECT_EQ(s->start, 30);
    EXPECT_FLOAT_EQ(s->values[s->start], Wave(30));
    const Extent jumped = ExtentOf(ExpectLikeRepaint(graph, "scroll_jump"), kRed);
    EXPECT_EQ(jumped.left, full.left);
    EXPECT_NEAR(jumped.right - jumped.left, (full.right - full.left) * 31 / 60, 4);

    Feed(slot, graph, 62, 150, Wave);
    ExpectLikeRepaint(graph, "scroll_second_jumps");
}

TEST_F(GraphsTest, ScrollGraphStepModesAndTimeAlongY)
{
    const int slot = DefineSet(2);
    WORD step = 0, down = 0;
    GrDesc* across = WhiteGraph(
        [&](GrDesc* g) { step = WRSetScrollGraph(g, slot, 4, 0.3f, 1, 2, kStyles, kWidths, kRedIndex); });
    GrDesc* along = WhiteGraph(
        [&](GrDesc* g) { down = WRSetScrollGraph(g, slot, 4, 0.3f, 0, 1, nullptr, nullptr, nullptr); });
    ASSERT_NE(step, 0);
    ASSERT_NE(down, 0);
    for (int i = 0; i < 60; ++i)
    {
        const float v[2] = {Wave(i), 100 - Wave(i)};
        WRUpdateData(slot, v, nullptr);
        if (i == 10 || i == 26 || i == 59)
        {
            ExpectLikeRepaint(across, "scroll_steps_" + std::to_string(i));
            ExpectLikeRepaint(along, "scroll_down_" + std::to_string(i));
        }
    }
    EXPECT_EQ(Record(across, step)->scrolled, 1);
    EXPECT_EQ(Record(along, down)->scrolled, 1);
}

TEST_F(GraphsTest, TracesArePickedNearTheirPoints)
{
    const int slot = DefineSet(2);
    WORD scroll = 0, xy = 0;
    GrDesc* graph = WhiteGraph(
        [&](GrDesc* g)
        {
            scroll = WRSetScrollGraph(g, slot, 2, 0.5f, 1, 0, nullptr, nullptr, nullptr);
            xy = WRSetXYGraph(g, slot, 30, nullptr, nullptr, nullptr);
        });
    for (int i = 0; i < 10; ++i)
    {
        const float v[2] = {static_cast<float>(10 + 5 * i), 50};
        WRUpdateData(slot, v, graph);
    }
    const RtObjectType* kind = FindRtType(RT_TYPE_SCROLL);
    ASSERT_NE(kind->hitLine, nullptr);
    RECT picked{};
    ScrollDesc* s = Record(graph, scroll);
    const POINT onTrace{s->coords[3].x, s->pixels[3 * 2 + 1]};
    EXPECT_TRUE(kind->hitLine(graph, &s->r.rt, onTrace, 2, &picked));
    EXPECT_FALSE(kind->hitLine(graph, &s->r.rt, POINT{onTrace.x, graph->plot.top}, 2, &picked));
    ScrollDesc* x = Record(graph, xy);
    const POINT onPair{x->xPixels[4], x->pixels[4]};
    EXPECT_TRUE(FindRtType(RT_TYPE_XY)->hitLine(graph, &x->r.rt, onPair, 2, &picked));
    EXPECT_FALSE(FindRtType(RT_TYPE_XY)->hitLine(graph, &x->r.rt, POINT{onPair.x, graph->plot.bottom}, 2, &picked));
}

TEST_F(GraphsTest, KeptFractionIsCappedAndZeroKeepsNothing)
{
    const int slot = DefineSet(1);
    WORD capped = 0, none = 0;
    GrDesc* graph = RangedGraph(
        [&](GrDesc* g)
        {
            capped = WRSetScrollGraph(g, slot, 100.0f / 60, 1.0f, 1, 0, nullptr, nullptr, nullptr);
            none = WRSetScrollGraph(g, slot, 100.0f / 60, 0.0f, 1, 0, nullptr, nullptr, nullptr);
        });
    EXPECT_EQ(Record(graph, capped)->kept, 59) << "each jump moves by one sample";
    EXPECT_EQ(Record(graph, none)->kept, 0);
    Feed(slot, graph, 0, 62, Wave);
    // At the jump the capped graph keeps 59 positions and adds the new sample after them; the other
    // keeps only the newest sample before the new one.
    EXPECT_EQ(Record(graph, capped)->position, 61);
    EXPECT_EQ(Record(graph, capped)->start, 1);
    EXPECT_EQ(Record(graph, none)->position, 2);
}

TEST_F(GraphsTest, CreatorsRefuseWhatCannotMakeAScreen)
{
    const int one = DefineSet(1), pair = DefineSet(2);
    RangedGraph(
        [&](GrDesc* g)
        {
            const int before = g->cursor;
            EXPECT_EQ(WRSetScrollGraph(g, one, 0, 0.5f, 1, 0, nullptr, nullptr, nullptr), 0) << "interval 0";
            EXPECT_EQ(WRSetScrollGraph(g, one, -1, 0.5f, 1, 0, nullptr, nullptr, nullptr), 0);
            EXPECT_EQ(WRSetScrollGraph(g, one, 0.001f, 0.5f, 1, 0, nullptr, nullptr, nullptr), 0)
                << "too many points";
            EXPECT_EQ(WRSetSweepGraph(g, one, 0, 1, 0, 3, nullptr, nullptr, nullptr), 0);
            EXPECT_EQ(WRSetStackedGraph(g, one, 0, 0.5f, 1, 0, 1, nullptr, nullptr, nullptr), 0);
            EXPECT_EQ(WRSetXYGraph(g, one, 100, nullptr, nullptr, nullptr), 0) << "no pair in the set";
            EXPECT_EQ(WRSetXYGraph(g, pair, 1, nullptr, nullptr, nullptr), 0) << "one point";
            EXPECT_EQ(WRSetScrollGraph(g, 77, 1, 0.5f, 1, 0, nullptr, nullptr, nullptr), 0) << "free slot";
            EXPECT_EQ(g->cursor, before) << "nothing half-made stays";
            EXPECT_EQ(GetDynDataSet(one)->useCount, 0);
        });
}

TEST_F(GraphsTest, XYGraphDropsTheOldestLikeARepaint)
{
    const int slot = DefineSet(2, 1000);
    WORD number = 0;
    GrDesc* graph =
        WhiteGraph([&](GrDesc* g) { number = WRSetXYGraph(g, slot, 100, kStyles, kWidths, kRedIndex); });
    ASSERT_NE(number, 0);
    ScrollDesc* s = Record(graph, number);
    EXPECT_EQ(s->kept, 98);
    EXPECT_EQ(GetDynDataSet(slot)->xyPairs, 1u);
    auto sample = [&](int i)
    {
        const float v[2] = {static_cast<float>(5 + (i * 7) % 90), Wave(i)};
        WRUpdateData(slot, v, graph);
    };
    for (int i = 0; i < 250; ++i)
    {
        sample(i);
        if (i == 1 || i == 50 || i == 99 || i == 100 || i == 101 || i == 249)
            ExpectLikeRepaint(graph, "xy_" + std::to_string(i));
    }
    // Past 100 samples the screen shows 99 or 100 of them, the oldest dropping off.
    EXPECT_EQ(s->scrolled, 1);
    EXPECT_GE(s->position, 99);
    EXPECT_LE(s->position, 100);
}

// A host passes the trace tables as every trace maker takes them: styles, widths, colours.
TEST_F(GraphsTest, XYGraphsTakeStylesWidthsAndColoursInThatOrder)
{
    const int slot = DefineSet(2, 100);
    const int styles[] = {2}, widths[] = {3}, colours[] = {4};
    for (bool ascending : {false, true})
    {
        SCOPED_TRACE(ascending ? "ascending" : "plain");
        WORD number = 0;
        GrDesc* graph = WhiteGraph(
            [&](GrDesc* g)
            {
                number = ascending
                             ? WRSetAscendXYGraph(g, static_cast<UINT>(slot), 50, styles, widths, colours)
                             : WRSetXYGraph(g, static_cast<UINT>(slot), 50, styles, widths, colours);
            });
        ASSERT_NE(number, 0);
        const LineDesc& pen = Record(graph, number)->pens[0];
        EXPECT_EQ(pen.style, 2);
        EXPECT_EQ(pen.pixelWidth, 3);
        EXPECT_EQ(pen.color, RGB(128, 0, 0));
    }
}

// Samples handed over in blocks draw what the same samples one by one draw, pixel for pixel: sweeps
// across the plot with the oldest sweep dropping off under the new one and lines drawn over the
// traces meanwhile (a segment drawn again without need would show), thin and wide
// traces, plain and ascending graphs, and the kinds a block draws sample by sample (two traces,
// a dashed pen).
TEST_F(GraphsTest, XYGraphFedInBlocksDrawsWhatSampleBySampleDraws)
{
    struct Case
    {
        const char* name;
        bool ascending;
        int traces;
        int style;
        int width;
    };
    for (const Case c : {Case{"ascending", true, 1, 0, 0}, Case{"ascending_wide", true, 1, 0, 3},
                         Case{"plain", false, 1, 0, 0}, Case{"two_traces", true, 2, 0, 0},
                         Case{"dashed", true, 1, 1, 0}})
    {
        SCOPED_TRACE(c.name);
        const int styles[] = {c.style, c.style}, widths[] = {c.width, c.width};
        const int values = 2 * c.traces;
        WORD number = 0;
        auto make = [&](int slot)
        {
            return WhiteGraph(
                [&](GrDesc* g)
                {
                    number =
                        c.ascending
                            ? WRSetAscendXYGraph(g, static_cast<UINT>(slot), 60, styles, widths, kRedIndex)
                            : WRSetXYGraph(g, static_cast<UINT>(slot), 60, styles, widths, kRedIndex);
                });
        };
        const int oneSet = DefineSet(values), blockSet = DefineSet(values);
        GrDesc* oneByOne = make(oneSet);
        GrDesc* inBlocks = make(blockSet);
        ASSERT_NE(number, 0);

        // Sweeps of 45 points over x 5..93 (with one more sample after the last: a block reads the
        // pair after its last sample too).
        constexpr int kSamples = 230;
        std::vector<float> samples((kSamples + 1) * values);
        for (int i = 0; i < kSamples; ++i)
            for (int t = 0; t < c.traces; ++t)
            {
                samples[i * values + t] = static_cast<float>(5 + (i % 45) * 2);
                samples[i * values + c.traces + t] = Wave(i + 7 * (i / 45)) - 20.0f * t;
            }
        // Lines drawn over the traces between the sweeps stay where no erasure reaches them.
        auto overdraw = [](GrDesc* graph)
        {
            HDC dc = graph->buildDc;
            HPEN pen = CreatePen(PS_SOLID, 0, RGB(0, 0, 255));
            HGDIOBJ old = SelectObject(dc, pen);
            for (int y = graph->plot.top; y < graph->plot.bottom; y += (graph->plot.bottom - graph->plot.top) / 9)
            {
                MoveToEx(dc, graph->plot.left, y, nullptr);
                LineTo(dc, graph->plot.right, y);
            }
            SelectObject(dc, old);
            DeleteObject(pen);
        };
        for (int from : {0, 100})
        {
            const int to = from == 0 ? 100 : kSamples;
            for (int i = from; i < to; ++i)
                WRUpdateData(oneSet, &samples[i * values], oneByOne);
            for (int i = from, size = 0; i < to; i += size)
            {
                size = std::min(to - i, 1 + (i * 7) % 17);
                WRUpdateBlockData(blockSet, &samples[i * values], size, inBlocks);
            }
            if (from == 0)
            {
                overdraw(oneByOne);
                overdraw(inBlocks);
            }
        }

        const Image expected = Shown(oneByOne), drawn = Shown(inBlocks);
        Keep(expected, std::string("xy_blocks_") + c.name + "_expected");
        Keep(drawn, std::string("xy_blocks_") + c.name);
        EXPECT_GT(ExtentOf(drawn, kRed).count, 200);
        EXPECT_EQ(kel::testkit::CountDifferences(expected, drawn, 0), 0);
        EXPECT_EQ(Record(inBlocks, number)->position, Record(oneByOne, number)->position);
    }
}

TEST_F(GraphsTest, AscendingXYGraphLeavesNoLineBackAcrossThePlot)
{
    const int slot = DefineSet(2);
    WORD ascending = 0;
    GrDesc* graph = WhiteGraph([&](GrDesc* g)
                               { ascending = WRSetAscendXYGraph(g, slot, 60, kStyles, kWidths, kRedIndex); });
    ASSERT_NE(ascending, 0);
    // Two sweeps of x, the second one lower: a joined trace would run back from x 90 to x 10.
    for (int i = 0; i < 80; ++i)
    {
        const float v[2] = {static_cast<float>(10 + (i % 40) * 2), i < 40 ? 80.0f : 20.0f};
        WRUpdateData(slot, v, graph);
    }
    const Image image = ExpectLikeRepaint(graph, "xy_ascending");
    const Extent trace = ExtentOf(image, kRed);
    ASSERT_GT(trace.count, 0);
    // Only the two horizontal runs: no red between their rows.
    const int middle = (trace.top + trace.bottom) / 2;
    EXPECT_EQ(image.CountColor(kRed, trace.left, middle - 20, trace.right + 1, middle + 20), 0);
}

TEST_F(GraphsTest, AnXYGraphFollowsItsAxesWhenTheyAreRescaled)
{
    const int slot = DefineSet(2);
    WORD number = 0;
    GrDesc* graph =
        WhiteGraph([&](GrDesc* g) { number = WRSetAscendXYGraph(g, slot, 60, kStyles, kWidths, kRedIndex); });
    ASSERT_NE(number, 0);
    // A log pressure-like axis: its range lives in its log bounds.
    auto* y = reinterpret_cast<AxisDesc*>(GetObjDesc(graph, 2, nullptr));
    y->scale = 1;
    y->logMin = 1;
    y->logMax = 100;
    for (int i = 0; i < 41; ++i)
    {
        const float v[2] = {10.0f + 2.0f * i, 100.0f};
        WRUpdateData(slot, v, graph);
    }
    // Zoomed out along x, and the pressure range widened to four decades.
    ASSERT_EQ(WGChangeAxisRange(graph, 1, 0, 200, FALSE), 1);
    ASSERT_EQ(WGChangeAxisRange(graph, 2, 1, 10000, FALSE), 1);
    const Image image = Repainted(graph);
    const Extent trace = ExtentOf(image, kRed);
    ASSERT_GT(trace.count, 0);
    // The plot spans 0.1..0.9 of the graph: x 10..90 of 0..200 and 100 half-way up four decades.
    EXPECT_NEAR(trace.left, image.width * (0.1 + 0.8 * 0.05), 3);
    EXPECT_NEAR(trace.right, image.width * (0.1 + 0.8 * 0.45), 3);
    EXPECT_NEAR(trace.top, image.height * 0.5, 3);
}

// An ascending XY graph keeps every sample of its newest run that its X axis shows: a screen of 60
// takes the 90 samples of one run its axis spans, growing rather than letting the oldest go; an axis
// moved on past the first of them gives the screen its 60 positions back; an axis widened over the
// run again fills the screen from the set's history, live and in the history view (which shows the
// frozen copy's samples within its axis). A run that falls back (sweeps) still drops its oldest.
// A screen that grows several times over keeps the bounds of its blocks for its whole length: the
// samples of a run 500 long on a screen of 60 are drawn as a repaint draws them.
TEST_F(GraphsTest, AnAscendingXYScreenThatGrowsSeveralTimesDrawsLikeARepaint)
{
    const int slot = DefineSet(2, 1000);
    WORD number = 0;
    GrDesc* graph =
        WhiteGraph([&](GrDesc* g) { number = WRSetAscendXYGraph(g, slot, 60, kStyles, kWidths, kRedIndex); });
    ASSERT_NE(number, 0);
    ScrollDesc* s = Record(graph, number);
    for (int i = 0; i < 500; ++i)
    {
        const float v[2] = {0.2f * static_cast<float>(i), 50.0f + 20.0f * std::sin(0.05f * static_cast<float>(i))};
        WRUpdateData(slot, v, graph);
    }
    EXPECT_GE(s->points, 500);
    EXPECT_EQ(s->position, 500);
    ExpectLikeRepaint(graph, "xy_grown_again");
}

TEST_F(GraphsTest, AnAscendingXYGraphKeepsEverySampleOfItsRunThatItsAxisShows)
{
    const int slot = DefineSet(2, 1000);
    WORD number = 0;
    GrDesc* graph =
        WhiteGraph([&](GrDesc* g) { number = WRSetAscendXYGraph(g, slot, 60, kStyles, kWidths, kRedIndex); });
    ASSERT_NE(number, 0);
    ScrollDesc* s = Record(graph, number);
    const auto feed = [&](int from, int to, int run)
    {
        for (int i = from; i < to; ++i)
        {
            const float v[2] = {static_cast<float>(i % run),
                                50.0f + 20.0f * std::sin(0.2f * static_cast<float>(i))};
            WRUpdateData(slot, v, graph);
        }
    };
    // The first sample's x, the number on screen and the trace's extent across the plot.
    const auto expectScreen = [&](const char* what, float firstX, int count, float axisFrom, float axisTo)
    {
        SCOPED_TRACE(what);
        EXPECT_EQ(s->position, count);
        EXPECT_FLOAT_EQ(s->values[static_cast<size_t>(s->start) * 2], firstX);
        const Image image = ExpectLikeRepaint(graph, std::string("xy_run_") + what);
        const Extent trace = ExtentOf(image, kRed);
        const double left = 0.1 * image.width, span = 0.8 * image.width;
        const float shownFrom = std::max(firstX, axisFrom);
        EXPECT_NEAR(trace.left, left + span * (shownFrom - axisFrom) / (axisTo - axisFrom), 3);
    };
    feed(0, 90, 1000);
    EXPECT_GE(s->points, 90);
    expectScreen("grown", 0, 90, 0, 100);

    ASSERT_EQ(WGChangeAxisRange(graph, 1, 40, 140, TRUE), 1);
    EXPECT_EQ(s->points, 60);
    expectScreen("moved_on", 30, 60, 40, 140);

    ASSERT_EQ(WGChangeAxisRange(graph, 1, 0, 100, TRUE), 1);
    EXPECT_EQ(s->points, 90);
    expectScreen("widened", 0, 90, 0, 100);

    // The history view: its screenful is the 60 the host laid out, then widened over all it holds.
    float used = 0;
    ASSERT_EQ(WRShowHist(graph, number, 10, 60, &used), 1);
    ASSERT_EQ(WGChangeAxisRange(graph, 1, 20, 79, TRUE), 1);
    EXPECT_EQ(s->points, 60);
    expectScreen("history", 20, 60, 20, 79);
    feed(90, 100, 1000); // taken meanwhile: not drawn
    ASSERT_EQ(WGChangeAxisRange(graph, 1, 0, 120, TRUE), 1);
    EXPECT_EQ(s->points, 90);
    expectScreen("history_widened", 0, 90, 0, 120);
    ASSERT_EQ(WRResumeScroll(graph, number), 1);
    ASSERT_EQ(WGChangeAxisRange(graph, 1, 0, 120, TRUE), 1);
    expectScreen("resumed", 0, 100, 0, 120);

    // Sweeps of 40 fall back: the screen keeps its points and the oldest sweep drops off.
    const int sweeps = DefineSet(2, 1000);
    WORD swept = 0;
    GrDesc* other = WhiteGraph([&](GrDesc* g)
                               { swept = WRSetAscendXYGraph(g, sweeps, 60, kStyles, kWidths, kRedIndex); });
    for (int i = 0; i < 200; ++i)
    {
        const float v[2] = {static_cast<float>(i % 40), 50.0f};
        WRUpdateData(sweeps, v, other);
    }
    EXPECT_EQ(Record(other, swept)->points, 60);
    EXPECT_LE(Record(other, swept)->position, 60);
}

TEST_F(GraphsTest, StackedAndLogicGraphsDrawInTheirBands)
{
    const int values = DefineSet(3), bits = DefineSet(1);
    WORD stacked = 0, logic = 0;
    GrDesc* graph = WhiteGraph(
        [&](GrDesc* g)
        { stacked = WRSetStackedGraph(g, values, 2, 0.5f, 1, 0, 0.5f, kStyles, kWidths, kRedIndex); });
    GrDesc* lanes =
        WhiteGraph([&](GrDesc* g)
                   { logic = WRSetLogicGraph(g, bits, 2, 0.5f, 1, 2, 2.0f, kStyles, kWidths, kRedIndex); });
    ASSERT_NE(stacked, 0);
    ASSERT_NE(logic, 0);
    EXPECT_EQ(Record(graph, stacked)->bandFraction, 0.5f);
    EXPECT_EQ(Record(lanes, logic)->bandFraction, 1.0f) << "outside (0, 1] the bands share the whole plot";
    EXPECT_EQ(Record(lanes, logic)->lineMode, 2);
    for (int i = 0; i < 70; ++i)
    {
        const float v[3] = {0.5f, Wave(i) / 100, 1.0f};
        WRUpdateData(values, v, graph);
        WRUpdateBinaryData(bits, static_cast<WORD>((i / 3) & 3), lanes);
        if (i == 5 || i == 50 || i == 51 || i == 69)
        {
            ExpectLikeRepaint(graph, "stacked_" + std::to_string(i));
            ExpectLikeRepaint(lanes, "logic_" + std::to_string(i));
        }
    }
    // Channel 0 (red) lies in the top band of the stacked graph, channel 1 (blue) below it.
    ScrollDesc* s = Record(graph, stacked);
    const int band = s->bandSize;
    EXPECT_EQ(s->pixels[s->ringIndex * 3 + 0],
              graph->plot.bottom - 2 * band - band / 10 - static_cast<int>(band * 0.8) / 2);
    EXPECT_EQ(s->pixels[s->ringIndex * 3 + 2], graph->plot.bottom - band / 10 - static_cast<int>(band * 0.8));
    // Logic lanes: a set bit lifts its lane by 80% of the band.
    ScrollDesc* l = Record(lanes, logic);
    UINT word = 0;
    std::memcpy(&word, l->values + l->ringIndex, sizeof word);
    const int lane = l->bandSize;
    EXPECT_EQ(l->pixels[l->ringIndex * 2 + 1],
              lanes->plot.bottom - lane / 10 - ((word & 2) ? static_cast<int>(lane * 0.8) : 0));
}

TEST_F(GraphsTest, UpdatingBitsAdvancesOnlyTheLogicGraphsOfThatSet)
{
    const int a = DefineSet(1), b = DefineSet(1);
    WORD logicA = 0, logicB = 0, scrollA = 0;
    GrDesc* graph = WhiteGraph(
        [&](GrDesc* g)
        {
            logicA = WRSetLogicGraph(g, a, 2, 0.5f, 1, 4, 1, nullptr, nullptr, nullptr);
            logicB = WRSetLogicGraph(g, b, 2, 0.5f, 1, 4, 1, nullptr, nullptr, nullptr);
            scrollA = WRSetScrollGraph(g, a, 2, 0.5f, 1, 0, nullptr, nullptr, nullptr);
        });
    WRUpdateBinaryData(a, 5, graph);
    WRSetBit(a, 1, 1, graph);
    EXPECT_EQ(Record(graph, logicA)->position, 2);
    EXPECT_EQ(Record(graph, logicB)->position, 0);
    EXPECT_EQ(Record(graph, scrollA)->position, 0);
}

TEST_F(GraphsTest, SweepGraphRestartsAtTheEdgeLikeARepaint)
{
    const int slot = DefineSet(1);
    WORD hidden = 0, shown = 0;
    GrDesc* plain = WhiteGraph(
        [&](GrDesc* g)
        { hidden = WRSetSweepGraph(g, slot, 100.0f / 60, 1, 0, -1, kStyles, kWidths, kRedIndex); });
    GrDesc* lined = WhiteGraph(
        [&](GrDesc* g)
        { shown = WRSetSweepGraph(g, slot, 100.0f / 40, 1, 2, 0, kStyles, kWidths, kRedIndex + 1); });
    ASSERT_NE(hidden, 0);
    ASSERT_NE(shown, 0);
    ScrollDesc* s = Record(plain, hidden);
    EXPECT_EQ(s->points, 61);
    for (int i = 0; i < 150; ++i)
    {
        const float v = Wave(i);
        WRUpdateData(slot, &v, nullptr);
        if (i == 30 || i == 60 || i == 61 || i == 90 || i == 149)
        {
            ExpectLikeRepaint(plain, "sweep_" + std::to_string(i));
            ExpectLikeRepaint(lined, "sweep_line_" + std::to_string(i));
        }
    }
    // 150 samples over 61 positions: the third sweep has written 28.
    EXPECT_EQ(s->scrolled, 1);
    EXPECT_EQ(s->position, 150 - 122);
    EXPECT_FLOAT_EQ(s->values[27], Wave(149));
    // The sweep line (black) stands at the newest position of the second graph.
    const Image image = Shown(lined);
    EXPECT_GT(ExtentOf(image, RGB(0, 0, 0)).count, 100);
}

TEST_F(GraphsTest, ASweepGraphOnASetWithHistoryStartsWithItsNewestSamplesAVariableOneEmpty)
{
    const int slot = DefineSet(1, 100);
    for (int i = 0; i < 10; ++i)
    {
        const float v = Wave(i);
        WRUpdateData(slot, &v, nullptr);
    }
    WORD number = 0;
    GrDesc* graph =
        WhiteGraph([&](GrDesc* g)
                   { number = WRSetSweepGraph(g, slot, 100.0f / 40, 1, 0, 0, kStyles, kWidths, kRedIndex); });
    ASSERT_NE(number, 0);
    ScrollDesc* s = Record(graph, number);
    EXPECT_EQ(s->position, 10);
    EXPECT_FLOAT_EQ(s->values[0], Wave(0));
    EXPECT_FLOAT_EQ(s->values[9], Wave(9));
    ExpectLikeRepaint(graph, "sweep_history");
    for (int i = 10; i < 60; ++i)
    {
        const float v = Wave(i);
        WRUpdateData(slot, &v, graph);
        if (i == 20 || i == 45 || i == 59)
            ExpectLikeRepaint(graph, "sweep_history_" + std::to_string(i));
    }
    EXPECT_EQ(s->position, 60 - 41);
    EXPECT_FLOAT_EQ(s->values[18], Wave(59));

    // A variable scroll graph places each sample by its own time step: it starts empty.
    const int timed = DefineSet(2, 100);
    for (int i = 0; i < 10; ++i)
    {
        const float v[2] = {Wave(i), 1};
        WRUpdateData(timed, v, nullptr);
    }
    WORD variable = 0;
    GrDesc* other = WhiteGraph(
        [&](GrDesc* g) { variable = WRSetVarScroll(g, timed, 0.5f, 1, 0, kStyles, kWidths, kRedIndex); });
    ASSERT_NE(variable, 0);
    EXPECT_EQ(Record(other, variable)->position, 0);
}

// Several samples per pixel: 3001 positions over a plot some 500 pixels wide (or 380 high). Each
// update erases and draws within columns that older samples share, so what it leaves must still
// equal a repaint, before the first wrap, at it and after it, whatever the line mode, with the sweep
// line shown or hidden and with two traces crossing.
TEST_F(GraphsTest, DenseSweepGraphsDrawLikeARepaint)
{
    const int one = DefineSet(1), two = DefineSet(2);
    const float interval = 100.0f / 3000;
    const int styles[] = {0, 0}, widths[] = {0, 2}, colours[] = {12, 9};
    struct Case
    {
        const char* name;
        int slot, direction, lineMode, sweepColour;
    } cases[] = {
        {"dense_sweep_line", one, 1, 0, 0},  {"dense_sweep_hidden", one, 1, 0, -1},
        {"dense_sweep_down", one, 0, 0, 0},  {"dense_sweep_two", two, 1, 0, 0},
        {"dense_sweep_steps", two, 1, 1, 0}, {"dense_sweep_holds", two, 1, 2, 0},
    };
    std::vector<GrDesc*> graphs;
    for (const Case& c : cases)
    {
        WORD number = 0;
        graphs.push_back(WhiteGraph(
            [&](GrDesc* g)
            {
                number = WRSetSweepGraph(g, c.slot, interval, c.direction, c.lineMode, c.sweepColour, styles,
                                         widths, colours);
            }));
        ASSERT_NE(number, 0);
        ASSERT_EQ(Record(graphs.back(), number)->points, 3001);
    }
    int fed = 0;
    for (int stage : {1500, 3000, 3001, 3002, 3700})
    {
        for (; fed < stage; ++fed)
        {
            const float v[2] = {Wave(fed), 50 + 40 * static_cast<float>(std::sin(fed * 0.004))};
            WRUpdateData(one, v, nullptr);
            WRUpdateData(two, v, nullptr);
        }
        for (size_t k = 0; k < graphs.size(); ++k)
            ExpectLikeRepaint(graphs[k], std::string(cases[k].name) + "_" + std::to_string(stage));
    }
}

// A slow wave with noise that jumps up and down from sample to sample.
float NoisyWave(int i)
{
    uint32_t state = 12345u + static_cast<uint32_t>(i) * 2654435761u;
    state = state * 1664525u + 1013904223u;
    return 50 + 30 * static_cast<float>(std::sin(i * 0.002)) + 10 * (state / 4294967296.0f - 0.5f);
}

// Channel k of three noisy waves that cross one another.
float CrossingWave(int i, int k)
{
    return NoisyWave(i + 1000 * k) + 25 * static_cast<float>(std::sin(i * 0.003 + k * 2.1));
}

TEST_F(GraphsTest, DenseTracesRepaintAndJumpLikeTheirSegmentsWithFewPointsAColumn)
{
    // Thousands of samples across a few hundred pixels: a full repaint (and the jump's erase and
    // redraw) draws a trace thinned per pixel column, and lights exactly the pixels its segments lit
    // one by one; where the traces of several channels cross, the later sample (and of one sample the
    // later channel) still lies on top, dense or sparse.
    const int one = DefineSet(1), pairs = DefineSet(2), three = DefineSet(3), quads = DefineSet(4);
    struct Case
    {
        const char* name;
        bool xy;
        int channels;
        int points;
        int lineMode; // scroll graphs
        int width;
    } cases[] = {
        {"dense_scroll", false, 1, 6000, 0, 0},         {"dense_scroll_steps", false, 1, 6000, 1, 0},
        {"dense_scroll_wide", false, 1, 6000, 0, 2},    {"dense_xy", true, 1, 6000, 0, 0},
        {"dense_channels", false, 3, 6000, 0, 0},       {"dense_channels_steps", false, 3, 6000, 1, 0},
        {"dense_channels_wide", false, 3, 6000, 0, 2},  {"sparse_channels", false, 3, 150, 0, 0},
        {"sparse_channels_holds", false, 3, 150, 2, 0}, {"dense_xy_two_traces", true, 2, 6000, 0, 0},
    };
    std::vector<GrDesc*> graphs;
    for (const Case& c : cases)
    {
        const int widths[] = {c.width, c.width, c.width};
        WORD number = 0;
        graphs.push_back(WhiteGraph(
            [&](GrDesc* g)
            {
                number =
                    c.xy ? WRSetXYGraph(g, c.channels == 2 ? quads : pairs, c.points, kStyles, widths, kRedIndex)
                         : WRSetScrollGraph(g, c.channels == 3 ? three : one, 100.0f / (c.points - 1), 0.5f,
                                            1, static_cast<WORD>(c.lineMode), kStyles, widths, kRedIndex);
            }));
        ASSERT_NE(number, 0);
    }
    const int points = 6000;
    int fed = 0;
    for (int stage : {2500, points, points + 1, points + 1800})
    {
        for (; fed < stage; ++fed)
        {
            // XY: x sweeps the plot, back to the left every `points` samples.
            const float v[2] = {NoisyWave(fed), 100.0f * (fed % points) / points};
            const float xy[2] = {v[1], v[0]};
            const float crossing[3] = {CrossingWave(fed, 0), CrossingWave(fed, 1), CrossingWave(fed, 2)};
            WRUpdateData(one, v, nullptr);
            WRUpdateData(pairs, xy, nullptr);
            WRUpdateData(three, crossing, nullptr);
            // Two XY traces a band apart, x first: each drops its oldest sweep under its new one.
            const float two[4] = {v[1], v[1], 0.45f * v[0], 55 + 0.45f * NoisyWave(fed + 1000)};
            WRUpdateData(quads, two, nullptr);
        }
        for (size_t k = 0; k < graphs.size(); ++k)
            ExpectLikeRepaint(graphs[k], std::string(cases[k].name) + "_" + std::to_string(stage));
    }
    // What a repaint of a dense trace hands the device: at most four points a pixel column of the plot
    // (and the last column whole), not one per sample; with several channels of one-pixel pens, a few
    // more where their traces meet.
    for (size_t k = 0; k < graphs.size(); ++k)
    {
        if (cases[k].points < points || (cases[k].channels > 1 && (cases[k].width > 0 || cases[k].xy)))
            continue;
        SCOPED_TRACE(cases[k].name);
        kel::testkit::RecordingDevices recording;
        HDC dc = CreateCompatibleDC(nullptr);
        HBITMAP bitmap = CreateBitmap(640, 480, 1, 32, nullptr);
        HGDIOBJ old = SelectObject(dc, bitmap);
        MapGraph(graphs[k], dc);
        ObjectInterpreter(graphs[k], dc);
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
        size_t drawn = 0, all = 0;
        for (const std::string& line : recording.Lines())
            if (line.rfind("polyline pen solid", 0) == 0)
            {
                const std::string points = line.substr(0, line.find(" clip "));
                const size_t n = static_cast<size_t>(std::count(points.begin(), points.end(), ','));
                all += n;
                if (line.find("#ff0000") != std::string::npos)
                    drawn += n;
            }
        EXPECT_GT(drawn, 500u);
        EXPECT_LT(drawn, 4u * 640 + 100);
        EXPECT_LT(all, cases[k].channels * (4u * 640 + 100));
    }
}

TEST_F(GraphsTest, ATimeRangeTooLargeForTheScreenIsTakenBackAndTheGraphGoesOn)
{
    const int slot = DefineSet(1);
    WORD number = 0;
    GrDesc* graph =
        WhiteGraph([&](GrDesc* g)
                   { number = WRSetScrollGraph(g, slot, 0.01f, 0.5f, 1, 0, kStyles, kWidths, kRedIndex); });
    ASSERT_NE(number, 0);
    ScrollDesc* s = Record(graph, number);
    const int points = s->points;
    for (int i = 0; i < 50; ++i)
    {
        const float v = Wave(i);
        WRUpdateData(slot, &v, graph);
    }
    {
        kel::testkit::ScriptedPrompts prompts;
        prompts.Expect("Range is too large").Reply(IDYES);
        WGChangeAxisRange(graph, 1, 0, 400, TRUE);
    }
    float low = 0, high = 0;
    WGGetAxisRange(graph, 1, &low, &high, nullptr);
    EXPECT_FLOAT_EQ(low, 0);
    EXPECT_FLOAT_EQ(high, 100);
    EXPECT_EQ(s->points, points);
    EXPECT_FLOAT_EQ(s->r.xHigh, 100);
    for (int i = 50; i < 100; ++i)
    {
        const float v = Wave(i);
        WRUpdateData(slot, &v, graph);
    }
    EXPECT_EQ(s->position, 100);
    ExpectLikeRepaint(graph, "scroll_range_refused");
}

TEST_F(GraphsTest, VariableScrollGraphTakesItsTimeStepsFromTheData)
{
    const int slot = DefineSet(2);
    WORD number = 0;
    GrDesc* graph = WhiteGraph(
        [&](GrDesc* g) { number = WRSetVarScroll(g, slot, 1.0f, 1, 0, kStyles, kWidths, kRedIndex); });
    ASSERT_NE(number, 0);
    ScrollDesc* s = Record(graph, number);
    EXPECT_EQ(s->points, 31);
    EXPECT_GT(s->jumpSpan, 0) << "a kept fraction of 1 is capped";
    // 40 samples 1 unit apart fit the range of 100: the screen grows instead of jumping.
    for (int i = 0; i < 40; ++i)
    {
        const float v[2] = {Wave(i), 1};
        WRUpdateData(slot, v, graph);
    }
    EXPECT_EQ(s->points, 41);
    EXPECT_EQ(s->position, 40);
    EXPECT_EQ(s->scrolled, 0);
    ExpectLikeRepaint(graph, "variable_grown");
    // A step far past the end jumps by whole jump spans and keeps the newest sample on screen.
    const float late[2] = {80, 250};
    WRUpdateData(slot, late, graph);
    EXPECT_EQ(s->scrolled, 1);
    const float newest = s->values[s->ringIndex * 2 + 1];
    EXPECT_GE(newest, 0);
    EXPECT_LE(newest, 100);
    ExpectLikeRepaint(graph, "variable_jump");
    for (int i = 0; i < 120; ++i)
    {
        const float v[2] = {Wave(i), 0.5f + (i % 5)};
        WRUpdateData(slot, v, graph);
    }
    ExpectLikeRepaint(graph, "variable_more");
    float used = 0;
    EXPECT_EQ(WRShowHist(graph, number, -10, 0, &used), 0) << "no history view";
}

// What the scroll graphs asked of the time labels.
std::vector<std::string> labelCalls;

void RecordLabelShifts()
{
    labelCalls.clear();
    TimeLabels().shift = [](GrDesc*, WORD labels, float delta) {
        labelCalls.push_back("shift " + std::to_string(labels) + " " +
                             std::to_string(static_cast<int>(delta)));
    };
    TimeLabels().freeze = [](GrDesc*, WORD labels, bool frozen)
    { labelCalls.push_back("freeze " + std::to_string(labels) + " " + std::to_string(frozen)); };
}

// Panning the time axis moves the samples' times with it, so they stay where they are on screen; a
// narrower range moves the start on by whole jump spans until the newest sample fits.
TEST_F(GraphsTest, VariableScrollGraphKeepsItsNewestSamplesWhenItsRangeChanges)
{
    const TimeLabelHooks hooks = TimeLabels();
    RecordLabelShifts();
    const int slot = DefineSet(2);
    WORD number = 0;
    GrDesc* graph = WhiteGraph(
        [&](GrDesc* g) { number = WRSetVarScroll(g, slot, 0.5f, 1, 0, kStyles, kWidths, kRedIndex); }, 8);
    ASSERT_NE(number, 0);
    ScrollDesc* s = Record(graph, number);
    s->timeLabels[0] = 7;
    auto feed = [&](int n)
    {
        for (int i = 0; i < n; ++i)
        {
            const float v[2] = {Wave(i), 1};
            WRUpdateData(slot, v, graph);
        }
    };
    auto time = [&](int position) { return s->values[((s->start + position) % s->points) * 2 + 1]; };
    feed(40); // times 0..39 of 0..100
    const Extent before = ExtentOf(ExpectLikeRepaint(graph, "variable_before_pan"), kRed);
    std::vector<int> places;
    for (int i = 0; i < s->position; ++i)
        places.push_back(s->coords[i].x);

    ASSERT_EQ(WGChangeAxisRange(graph, 1, 60, 160, FALSE), 1);
    EXPECT_FLOAT_EQ(time(0), 60);
    EXPECT_FLOAT_EQ(time(39), 99);
    for (int i = 0; i < s->position; ++i)
        EXPECT_EQ(s->coords[i].x, places[static_cast<size_t>(i)]) << i;
    // An axis change repaints the plot (drawn by a repaint, so compared with none).
    const Extent panned = ExtentOf(Repainted(graph), kRed);
    EXPECT_EQ(panned.left, before.left);
    EXPECT_EQ(panned.right, before.right);
    feed(1); // at 100, a step on from the newest
    EXPECT_NEAR(s->coords[40].x - s->coords[39].x, s->coords[39].x - s->coords[38].x, graph->unitsPerPixelX);
    ExpectLikeRepaint(graph, "variable_panned_on");
    EXPECT_TRUE(labelCalls.empty());

    // 60..80 with half of it kept: the newest (100) fits after three jumps of 10.
    ASSERT_EQ(WGChangeAxisRange(graph, 1, 60, 80, FALSE), 1);
    EXPECT_FLOAT_EQ(s->jumpSpan, 10);
    EXPECT_EQ(s->position, 12) << "from the sample before 90 on";
    EXPECT_FLOAT_EQ(time(0), 60);
    EXPECT_FLOAT_EQ(time(11), 70);
    EXPECT_EQ(labelCalls, (std::vector<std::string>{"shift 7 30"}));
    const Extent narrowed = ExtentOf(Repainted(graph), kRed);
    const RECT plot = graph->plot;
    POINT middle{(plot.left + plot.right) / 2, 0};
    LPtoDP(graph->buildDc, &middle, 1);
    EXPECT_NEAR(narrowed.right, middle.x, 2);
    feed(15); // on to 85: one more jump
    EXPECT_EQ(labelCalls.size(), 2u);
    EXPECT_LE(time(s->position - 1), 80);
    ExpectLikeRepaint(graph, "variable_narrowed_more");

    // A smaller page lays the samples out at their own times again, not evenly spaced.
    SetWindowPos(graph->page->window, nullptr, 0, 0, 320, 240, SWP_NOMOVE | SWP_NOZORDER);
    ResizePage(graph->page->window, 320, 240);
    const Extent resized = ExtentOf(ExpectLikeRepaint(graph, "variable_resized"), kRed);
    RECT shown = graph->plot;
    LPtoDP(graph->buildDc, reinterpret_cast<POINT*>(&shown), 2);
    const double newest = (time(s->position - 1) - 60) / 20;
    EXPECT_NEAR(resized.right, shown.left + newest * (shown.right - shown.left), 2);
    TimeLabels() = hooks;
}

// ---- History view ---------------------------------------------------------------------------------

float Index(int i)
{
    return static_cast<float>(i);
}

float Quarter(int i)
{
    return i * 0.25f;
}

TEST_F(GraphsTest, HistoryViewShowsMovesAndResumes)
{
    const int slot = DefineSet(1, 500);
    WORD number = 0;
    // 51 positions, 2 s per sample; sample i has the value i % 100 so that windows can be told apart.
    GrDesc* graph = WhiteGraph(
        [&](GrDesc* g) { number = WRSetScrollGraph(g, slot, 2, 0.5f, 1, 0, kStyles, kWidths, kRedIndex); });
    ScrollDesc* s = Record(graph, number);
    float used = -1;
    EXPECT_EQ(WRShowHist(graph, number, -10, 0, &used), 0) << "the screen was never full";
    auto value = [](int i) { return static_cast<float>(i % 100); };
    for (int i = 0; i < 200; ++i)
    {
        const float v = value(i);
        WRUpdateData(slot, &v, graph);
    }
    const int live = s->position;

    // A time ahead of the newest sample shows the newest screenful.
    ASSERT_EQ(WRShowHist(graph, number, -30, 100, &used), 1);
    EXPECT_EQ(used, 0);
    EXPECT_FLOAT_EQ(s->values[50], value(199));
    // 30 s back = 15 samples: the newest shown is sample 199 - 15.
    ASSERT_EQ(WRShowHist(graph, number, 30, 100, &used), 1);
    EXPECT_FLOAT_EQ(used, 30);
    EXPECT_EQ(s->frozen, 1);
    EXPECT_EQ(s->position, 51);
    EXPECT_FLOAT_EQ(s->values[50], value(184));
    EXPECT_FLOAT_EQ(s->values[0], value(134));
    ExpectLikeRepaint(graph, "history_shown");

    // Live samples go on into the set but are not drawn.
    for (int i = 200; i < 210; ++i)
    {
        const float v = value(i);
        WRUpdateData(slot, &v, graph);
    }
    EXPECT_FLOAT_EQ(s->values[50], value(184));
    EXPECT_EQ(GetDynDataSet(slot)->writeIndex, 210u);

    float moved = -1;
    EXPECT_EQ(WRMoveHistScroll(graph, number, 0.9f, &moved), 0) << "less than half a sample";
    EXPECT_EQ(moved, 0);
    ASSERT_EQ(WRMoveHistScroll(graph, number, -2, &moved), 1) << "one sample older, in place";
    EXPECT_FLOAT_EQ(moved, -2);
    EXPECT_FLOAT_EQ(s->values[50], value(183));
    ExpectLikeRepaint(graph, "history_step");
    ASSERT_EQ(WRMoveHistScroll(graph, number, 20, &moved), 1);
    EXPECT_FLOAT_EQ(moved, 20);
    EXPECT_FLOAT_EQ(s->values[50], value(193));
    // Far toward newer: clamped to the newest window of the frozen copy.
    ASSERT_EQ(WRMoveHistScroll(graph, number, 60, &moved), 1);
    EXPECT_FLOAT_EQ(s->values[50], value(199));
    EXPECT_EQ(s->oldestShown, 50);
    // Far toward older: clamped to the oldest samples held.
    ASSERT_EQ(WRMoveHistScroll(graph, number, -10000, &moved), 1);
    EXPECT_FLOAT_EQ(s->values[0], value(0));
    ExpectLikeRepaint(graph, "history_oldest");

    ASSERT_EQ(WRResumeScroll(graph, number), 1);
    EXPECT_EQ(s->frozen, 0);
    EXPECT_EQ(s->r.rt.dataSet, GetDynDataSet(slot));
    EXPECT_FLOAT_EQ(s->values[s->ringIndex], value(209)) << "nothing lost while frozen";
    EXPECT_EQ(WRResumeScroll(graph, number), 0);
    ExpectLikeRepaint(graph, "history_resumed");
    const float v = 42;
    WRUpdateData(slot, &v, graph);
    EXPECT_FLOAT_EQ(s->values[s->ringIndex], 42);
    ExpectLikeRepaint(graph, "history_live_again");
    (void)live;
}

TEST_F(GraphsTest, TimeLabelsFollowJumpsAndTheHistoryView)
{
    RecordLabelShifts();
    const int slot = DefineSet(1, 300);
    WORD number = 0;
    GrDesc* graph = WhiteGraph(
        [&](GrDesc* g) { number = WRSetScrollGraph(g, slot, 2, 0.5f, 1, 0, nullptr, nullptr, nullptr); });
    ScrollDesc* s = Record(graph, number);
    s->timeLabels[0] = 7; // as the time axis attaches its labels
    Feed(slot, graph, 0, 60, Index);
    EXPECT_EQ(labelCalls, (std::vector<std::string>{"shift 7 50"})) << "one jump of 50 s";
    EXPECT_EQ(s->position, 35);
    labelCalls.clear();
    float used = 0;
    ASSERT_EQ(WRShowHist(graph, number, 10, 0, &used), 1);
    // Back by the blank part of the screen (16 positions) and the 10 s asked for.
    EXPECT_EQ(labelCalls, (std::vector<std::string>{"freeze 7 1", "shift 7 -42"}));
    labelCalls.clear();
    Feed(slot, graph, 60, 65, Index);
    ASSERT_EQ(WRResumeScroll(graph, number), 1);
    // 5 samples missed, less the 16 positions that were still blank at the freeze.
    EXPECT_EQ(labelCalls, (std::vector<std::string>{"freeze 7 0", "shift 7 -22"}));
    TimeLabels() = TimeLabelHooks{};
}

TEST_F(GraphsTest, HistoryOfARingShorterThanTheScreenNeverGoesNegative)
{
    const int slot = DefineSet(1, 20);
    WORD number = 0;
    GrDesc* graph = WhiteGraph(
        [&](GrDesc* g) { number = WRSetScrollGraph(g, slot, 2, 0.5f, 1, 0, nullptr, nullptr, nullptr); });
    ScrollDesc* s = Record(graph, number);
    Feed(slot, graph, 0, 60, Index);
    float used = -1;
    ASSERT_EQ(WRShowHist(graph, number, 1000, 0, &used), 1);
    EXPECT_EQ(used, 0);
    EXPECT_EQ(s->position, 20);
    EXPECT_FLOAT_EQ(s->values[0], 40);
    EXPECT_FLOAT_EQ(s->values[19], 59);
    float moved = -1;
    EXPECT_EQ(WRMoveHistScroll(graph, number, -10, &moved), 0);
    EXPECT_EQ(WRMoveHistScroll(graph, number, 10, &moved), 0);
    ExpectLikeRepaint(graph, "history_short_ring");
    EXPECT_EQ(WRResumeScroll(graph, number), 1);
}

TEST_F(GraphsTest, HistoryCallsReportBadObjectsAndSetsWithoutHistory)
{
    const int slot = DefineSet(1);
    WORD number = 0;
    GrDesc* graph = WhiteGraph(
        [&](GrDesc* g) { number = WRSetScrollGraph(g, slot, 2, 0.5f, 1, 0, nullptr, nullptr, nullptr); });
    Feed(slot, graph, 0, 60, Index);
    float used = 0;
    EXPECT_EQ(WRShowHist(graph, number, -10, 0, &used), 0) << "no history ring";
    EXPECT_EQ(WRShowHist(graph, 1, -10, 0, &used), 0) << "an axis";
    EXPECT_EQ(WRShowHist(graph, 99, -10, 0, &used), 0);
    EXPECT_EQ(WRResetScroll(graph, 1), 0);
    EXPECT_EQ(WRMoveHistScroll(graph, number, 1, nullptr), 0) << "not frozen";
    ASSERT_EQ(WRResetScroll(graph, number), 1);
    EXPECT_EQ(Record(graph, number)->position, 0);
    ExpectLikeRepaint(graph, "reset");
}

TEST_F(GraphsTest, DeletingAFrozenGraphReleasesTheLiveSet)
{
    const int slot = DefineSet(1, 300);
    WORD number = 0;
    GrDesc* graph = WhiteGraph(
        [&](GrDesc* g) { number = WRSetScrollGraph(g, slot, 2, 0.5f, 1, 0, nullptr, nullptr, nullptr); });
    Feed(slot, graph, 0, 120, Index);
    float used = 0;
    ASSERT_EQ(WRShowHist(graph, number, 20, 0, &used), 1);
    EXPECT_EQ(GetDynDataSet(slot)->useCount, 1);
    WRDeleteRTObject(graph, number);
    EXPECT_EQ(GetDynDataSet(slot)->useCount, 0);
    EXPECT_EQ(WRFreeDynDataSet(slot), 1);
}

TEST_F(GraphsTest, ReconnectingAFrozenGraphReturnsItToLiveDrawing)
{
    const TimeLabelHooks hooks = TimeLabels();
    const int first = DefineSet(1, 300), second = DefineSet(1, 300);
    WORD number = 0;
    GrDesc* graph = WhiteGraph(
        [&](GrDesc* g) { number = WRSetScrollGraph(g, first, 2, 0.5f, 1, 0, kStyles, kWidths, kRedIndex); });
    ScrollDesc* s = Record(graph, number);
    s->timeLabels[0] = 7; // as the time axis attaches its labels
    Feed(first, graph, 0, 120, Index);
    Feed(second, nullptr, 0, 80, Quarter);
    float used = 0;
    ASSERT_EQ(WRShowHist(graph, number, 20, 0, &used), 1);
    // Live samples missed while history was shown: the labels move on by them, as a resume has it.
    Feed(first, graph, 120, 130, Index);
    const int missed = 10 - (s->points - s->positionAtFreeze);
    RecordLabelShifts();
    WRReconnectDynDataSet(graph, number, second);
    EXPECT_EQ(labelCalls, (std::vector<std::string>{"freeze 7 0", "shift 7 " + std::to_string(missed * 2)}));
    TimeLabels() = hooks;
    EXPECT_EQ(s->frozen, 0);
    EXPECT_EQ(s->r.rt.dataSet, GetDynDataSet(second));
    EXPECT_EQ(GetDynDataSet(first)->useCount, 0);
    EXPECT_EQ(GetDynDataSet(second)->useCount, 1);
    EXPECT_FLOAT_EQ(s->values[s->ringIndex], Quarter(79)) << "redrawn from the new set's history";
    ExpectLikeRepaint(graph, "reconnected");
}

TEST_F(GraphsTest, ChangingTheIntervalResamplesTheScreen)
{
    const int slot = DefineSet(1, 400);
    WORD number = 0;
    GrDesc* graph = WhiteGraph(
        [&](GrDesc* g) { number = WRSetScrollGraph(g, slot, 2, 0.5f, 1, 0, kStyles, kWidths, kRedIndex); });
    ScrollDesc* s = Record(graph, number);
    Feed(slot, graph, 0, 200, Quarter);
    // Growing a full screen with enough history refills it from the history ring.
    ASSERT_EQ(WRChangeScrollGraph(graph, number, 1, 0.5f, 0), 1);
    EXPECT_EQ(s->points, 101);
    EXPECT_EQ(s->ringFull, 1);
    EXPECT_EQ(s->position, 101);
    EXPECT_FLOAT_EQ(s->values[100], Quarter(199));
    EXPECT_FLOAT_EQ(s->values[0], Quarter(99));
    ExpectLikeRepaint(graph, "resampled");
    // Shrinking keeps the newest samples in order.
    ASSERT_EQ(WRChangeScrollGraph(graph, number, 4, 0.5f, 0), 1);
    EXPECT_EQ(s->points, 26);
    EXPECT_FLOAT_EQ(s->values[25], Quarter(199));
    EXPECT_FLOAT_EQ(s->values[0], Quarter(174));
    ExpectLikeRepaint(graph, "resampled_shrunk");
    EXPECT_EQ(WRChangeScrollGraph(graph, number, 0, 0.5f, 0), 0) << "interval 0";
    float interval = 0, kept = 0;
    int mode = -1;
    ASSERT_EQ(WRGetScrollGraphParams(graph, number, &interval, &kept, &mode), 1);
    EXPECT_EQ(interval, 4);
    EXPECT_EQ(mode, 0);
    EXPECT_EQ(ClassifyRescale(10, 20, 5, 0, 0), 1);
    EXPECT_EQ(ClassifyRescale(10, 20, 10, 0, 1), 2);
    EXPECT_EQ(ClassifyRescale(10, 20, 10, 15, 1), 3);
    EXPECT_EQ(ClassifyRescale(10, 20, 10, 20, 1), 4);
    EXPECT_EQ(ClassifyRescale(20, 10, 15, 0, 0), 5);
    EXPECT_EQ(ClassifyRescale(20, 10, 5, 0, 1), 6);
}

// ---- The host's calls -----------------------------------------------------------------------------

// The leak display's trace: an ascending XY graph of (time, reading) pairs, its tables given as
// styles, widths and colours, scrolled back with the seconds back and the screen's length in seconds.
TEST_F(GraphsTest, HostTraceScrollsBackInHistory)
{
    const int pointsPerScreen = 600;
    const float secondsPerPoint = 0.5f;
    const int set = WRDefineDynDataSet("Leak", 2, "mbar l/s", nullptr, 5000);
    const int colours[] = {12}, styles[] = {0}, widths[] = {2};
    WORD trace = 0;
    GrDesc* graph = WhiteGraph(
        [&](GrDesc* g) { trace = WRSetAscendXYGraph(g, set, pointsPerScreen, styles, widths, colours); });
    ASSERT_NE(trace, 0);
    ScrollDesc* s = Record(graph, trace);
    EXPECT_EQ(s->pens[0].color, kRed);
    EXPECT_EQ(s->pens[0].style, 0);
    for (int i = 0; i < 1500; ++i)
    {
        const float reading[2] = {static_cast<float>(i % 100), i * 0.05f};
        WRUpdateData(set, reading, nullptr);
    }
    // ShowHistory(-100 points, back): the display passes minus its seconds (toward newer samples),
    // so seconds back, then the window in seconds.
    float used = 0;
    const float seconds = -100 * secondsPerPoint;
    ASSERT_EQ(WRShowHist(graph, trace, -seconds, pointsPerScreen * secondsPerPoint, &used), 1);
    EXPECT_EQ(static_cast<int>(-(used / secondsPerPoint)), -100);
    EXPECT_FLOAT_EQ(s->values[(s->position - 1) * 2 + 1], 1399 * 0.05f);
    ExpectLikeRepaint(graph, "host_history");
    ASSERT_EQ(WRMoveHistScroll(graph, trace, seconds, &used), 1);
    EXPECT_EQ(static_cast<int>(used / secondsPerPoint), -100);
    EXPECT_FLOAT_EQ(s->values[(s->position - 1) * 2 + 1], 1299 * 0.05f);
    ASSERT_EQ(WRResumeScroll(graph, trace), 1);
    EXPECT_FLOAT_EQ(s->values[(s->position - 1) * 2 + 1], 1499 * 0.05f);
    ExpectLikeRepaint(graph, "host_resumed");
    ASSERT_EQ(WRResetScroll(graph, trace), 1);
    EXPECT_EQ(WRResetHistBuffer(set), 1);
    EXPECT_EQ(s->position, 0);
}

} // namespace
} // namespace trendkit::test
