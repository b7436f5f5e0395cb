// The one-call builders: text size and colours from the graph window, the default alarm limits and
// colours, the auto bargraph in both orientations and the auto scroll graph of each kind, built,
// rendered and probed; and what they refuse.
#include "AutoGraph.h"
#include "Bargraphs.h"
#include "TrendkitFixture.h"

#include "PlotkitExtension.h"
#include "testkit/Image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace trendkit::test
{
namespace
{

using kel::testkit::Image;

// Fixture helpers used by every test here. They build a graph on a fresh page, repaint and capture
// it, define labelled data sets, and look up object types and pixel counts. Builders that fill
// `out` arrays are checked through ObjectType, which maps a missing or zero number to 0.
class BuildersTest : public TrendkitTest
{
protected:
    // A graph filling a page of the given size; `build` runs while it is built, on `background`.
    GrDesc* Built(std::function<void(GrDesc*)> build, int width = 640, int height = 480,
                  COLORREF background = RGB(255, 255, 255))
    {
        // A function-local static, so the count carries across every test in the process and is
        // never reset: the pages are named auto1, auto2, and so on.
        static int pages = 0;
        const std::string name = "auto" + std::to_string(++pages);
        PgDesc* page = MakePage(name.c_str(), 0, width, height);
        // The lambda captures `build` and `background` by value, but `build` itself usually
        // captures the test's locals by reference. That only works because MakeGraph runs it
        // before Built returns.
        GrDesc* graph = MakeGraph(page, 0, 0, 1, 1,
                                  [=](GrDesc* g, HWND)
                                  {
                                      // The background is set before `build` runs, so builders
                                      // that choose colours from it see the final value. The
                                      // black-background case in the style test depends on this
                                      // order.
                                      g->background = background;
                                      build(g);
                                  });
        // The graph is painted once before it is returned, so its layout is settled; this first
        // capture is discarded.
        Shown(graph);
        return graph;
    }

    // Forces a synchronous repaint: InvalidateRect with erase TRUE queues the whole client area,
    // and UpdateWindow sends the paint at once. The capture therefore shows data pushed just
    // before, such as by WRUpdateData.
    Image Shown(GrDesc* graph, const std::string& name = {})
    {
        InvalidateRect(graph->window, nullptr, TRUE);
        UpdateWindow(graph->window);
        Image image = kel::testkit::CaptureWindow(graph->window);
        // A PNG is saved only when the variable is set and a name is given. The variable is used
        // as a directory prefix, so with it set to "shots" and the name "autobars_vertical" the
        // file is shots/trendkit_autobars_vertical.png.
        if (const char* keep = std::getenv("KEL_KEEP_SCREENSHOTS"); keep && !name.empty())
            kel::testkit::SavePng(image, std::string(keep) + "/trendkit_" + name + ".png");
        return image;
    }

    // Defines a set of `count` channels labelled "Gas 1", "Gas 2", and so on, packed into one
    // string of count × 16 characters. It returns the slot, or 0 if the definition failed.
    static int Labelled(int count, const char* name, const char* units)
    {
        // Blank-padded fields of 16 characters.
        std::string labels;
        for (int i = 0; i < count; ++i)
        {
            std::string label = "Gas " + std::to_string(i + 1);
            // Pads with blanks, or truncates if longer: "Gas 1" is 5 characters, so 11 blanks
            // follow it.
            label.resize(16, ' ');
            labels += label;
        }
        const int slot = WRDefineDynDataSet(name, count, units, labels.c_str(), 100);
        // The slot is checked first, so a failed definition never reaches GetDynDataSet.
        if (name == nullptr && slot)
            GetDynDataSet(slot)->name[0] = '\0'; // a set without a name (the library gives one)
        return slot;
    }

    // Returns 0 both for number 0 (the builder made no such part) and for a number the graph does
    // not hold, so tests can expect 0 for an omitted part.
    static int ObjectType(GrDesc* graph, WORD number)
    {
        ObjDesc* o = number ? GetObjDesc(graph, number, nullptr) : nullptr;
        return o ? o->type : 0;
    }

    // Counts only exact matches of the colour over the whole capture, so antialiased or blended
    // pixels do not count.
    static int Count(const Image& image, COLORREF colour)
    {
        return image.CountColor(colour, 0, 0, image.width, image.height);
    }
};

TEST_F(BuildersTest, StyleFollowsTheWindowAndTheBackground)
{
    // The vertical DPI is pinned to 96 so the point sizes below do not depend on the machine. It
    // is restored right after building, before any expectation can fail.
    DevDesc* dev = GetDevDesc();
    const int dpi = dev->screenDpiY;
    dev->screenDpiY = 96;
    AutoStyle white, black, small;
    Built([&](GrDesc* g) { white = AutoGraphStyle(g, g->buildDc, true); }, 600, 400);
    GrDesc* dark =
        Built([&](GrDesc* g) { black = AutoGraphStyle(g, g->buildDc, true); }, 600, 400, RGB(0, 0, 0));
    Built([&](GrDesc* g) { small = AutoGraphStyle(g, g->buildDc, false); }, 200, 100);
    dev->screenDpiY = dpi;
    // 600 x 400: min(20, 24) = 20 pixels, 15 points, at most 13; 200 x 100: 5 pixels, 3 points, at least 4.
    EXPECT_EQ(white.points, 13);
    EXPECT_EQ(small.points, 4);
    EXPECT_GT(white.widthUnit, 0);
    // A width unit and a height unit have the same pixel size. As fractions of a 600 × 400 window
    // their ratio is therefore 400 / 600 ≈ 0.667; the tolerance covers rounding.
    EXPECT_NEAR(white.widthUnit / white.heightUnit, 400.0 / 600.0, 0.02);
    EXPECT_EQ(white.background, 15);
    EXPECT_EQ(white.text, 0);
    EXPECT_EQ(white.title, 1);
    EXPECT_EQ(white.line, 0);
    // A black background: white texts, light green titles, light gray lines.
    EXPECT_EQ(black.background, 0);
    EXPECT_EQ(black.text, 15);
    EXPECT_EQ(black.title, 10);
    EXPECT_EQ(black.line, 7);
    // The builder applies the line colour to the graph's current line as well as returning it in
    // the style.
    EXPECT_EQ(dark->currentLine.color, WGGetRGBColor(7));
}

TEST_F(BuildersTest, AlarmDefaultsKeepWhatTheSetHas)
{
    struct Case
    {
        int background, high, low, normal;
    };
    // Each case gives a background index and the high, low and normal colours expected for it. In
    // the table, high moves from 4 to 14 for backgrounds 4 and 12, low moves for backgrounds 0 and
    // 1, and normal moves to 1 for backgrounds 2 and 10.
    for (const Case c : {Case{15, 4, 1, 2}, Case{4, 14, 1, 2}, Case{12, 14, 1, 2}, Case{0, 4, 9, 2},
                         Case{1, 4, 11, 2}, Case{2, 4, 1, 1}, Case{10, 4, 1, 1}})
    {
        SCOPED_TRACE(c.background);
        const int slot = DefineSet(1);
        // Prefilled with 9 so the zero sum below proves the builder overwrote the five unused
        // entries.
        int alarms[7] = {9, 9, 9, 9, 9, 9, 9}, marks[3] = {};
        AutoAlarmLimits(slot, GetDynDataSet(slot), c.background, 80, 20, 50, "Hot", "Cold", alarms, marks);
        EXPECT_EQ(alarms[0], c.high);
        EXPECT_EQ(alarms[1], c.low);
        EXPECT_EQ(alarms[2] + alarms[3] + alarms[4] + alarms[5] + alarms[6], 0);
        EXPECT_EQ(marks[0], c.normal);
        EXPECT_EQ(marks[1], c.high);
        EXPECT_EQ(marks[2], c.low);
        // Each case frees its set, so every iteration starts from a freshly defined one.
        WRFreeDynDataSet(slot);
    }
    // A set with its own limits, hysteresis and setpoint keeps them.
    const int slot = DefineSet(1);
    // Only the high limit is preset here. The low limit is left unset, so it takes the given 20
    // and "Cold" while the high keeps 90 and "Mine".
    WRSetAlarm(slot, RT_ALARM_HIGH, 90, "Mine");
    WRSetAlarmHyst(slot, 2, 0);
    WRSetSetpoint(slot, 33);
    int alarms[7], marks[3];
    AutoAlarmLimits(slot, GetDynDataSet(slot), 15, 80, 20, 50, "Hot", "Cold", alarms, marks);
    const DynDataSetDesc* set = GetDynDataSet(slot);
    EXPECT_FLOAT_EQ(set->alarms[0].limit, 90);
    EXPECT_STREQ(set->alarms[0].message, "Mine");
    EXPECT_FLOAT_EQ(set->alarms[1].limit, 20);
    EXPECT_STREQ(set->alarms[1].message, "Cold");
    EXPECT_FLOAT_EQ(set->hysteresis, 2);
    EXPECT_FLOAT_EQ(set->setpoint, 33);
    // A fresh set: hysteresis 1% of the band, the setpoint given.
    const int fresh = DefineSet(1);
    AutoAlarmLimits(fresh, GetDynDataSet(fresh), 15, 80, 20, 50, "Hot", "Cold", alarms, marks);
    // The band is 80 − 20 = 60, and 1% of it is 0.6.
    EXPECT_FLOAT_EQ(GetDynDataSet(fresh)->hysteresis, 0.6f);
    EXPECT_FLOAT_EQ(GetDynDataSet(fresh)->setpoint, 50);
}

TEST_F(BuildersTest, LabelDigitsCountSignAndDecimals)
{
    // The expectations use std::log, the natural logarithm: ln 50 ≈ 3.91 truncates to 3, giving 3
    // + 2 plus the precision plus one for the decimal point. For 0..1000 with no decimals, ln 1000
    // ≈ 6.91 gives 6 + 2 = 8.
    EXPECT_EQ(LabelDigits(-50, 50, GetPrec(20)), static_cast<int>(std::log(50.0)) + 2 + GetPrec(20) + 1);
    EXPECT_EQ(LabelDigits(0, 1000, 0), 6 + 2);
    EXPECT_EQ(LabelDigits(0, 0.001f, 3), 5) << "small values keep their leading digit";
    EXPECT_EQ(LabelDigits(0, 0, 0), 2);
}

TEST_F(BuildersTest, AutoBargraphBuildsVerticalBarsWithAlarms)
{
    const int slot = Labelled(4, "Partial pressures", "mbar");
    const COLORREF fills[4] = {RGB(255, 0, 0), RGB(0, 160, 0), RGB(0, 0, 255), RGB(255, 128, 0)};
    WORD out[11];
    // 0xFFFF marks every slot, so a slot the builder leaves untouched would show up. The check
    // that slot 6 holds 0 therefore proves it was written.
    std::fill(out, out + 11, 0xFFFF);
    WORD number = 0;
    GrDesc* graph = Built(
        [&](GrDesc* g)
        {
            // The range is 0..100, 80 and 20 are the high and low limits, and each bar takes its
            // colour from `fills`.
            number = WRSetAutoBargraph(g, slot, 0, 100, 0, 0, 0, 50, 80, 20, "High", "Low", fills, out);
            // The plot's right edge ends a pixel after the last bar at most.
            BarsDesc* b = AsBars(GetObjDesc(g, number, nullptr));
            // A fatal assertion inside the lambda only returns from the lambda. The test goes on,
            // which is why `number` is checked again after Built.
            ASSERT_NE(b, nullptr);
            // BarRect and the plot share logical units, so one pixel is unitsPerPixelX. The plot
            // may overshoot the fourth bar's right edge by at most that much.
            EXPECT_LE(g->plot.right, BarRect(g, b, 3, g->buildDc).right + g->unitsPerPixelX);
        });
    ASSERT_NE(number, 0);
    EXPECT_EQ(out[4], number);
    EXPECT_EQ(ObjectType(graph, out[0]), PK_TYPE_TEXT);
    EXPECT_EQ(ObjectType(graph, out[1]), PK_TYPE_AXIS);
    EXPECT_EQ(ObjectType(graph, out[2]), PK_TYPE_LABELS);
    EXPECT_EQ(ObjectType(graph, out[3]), PK_TYPE_TEXT);
    EXPECT_EQ(ObjectType(graph, out[5]), PK_TYPE_AXIS);
    EXPECT_EQ(ObjectType(graph, out[9]), RT_TYPE_ALARM_MARKS);
    EXPECT_EQ(ObjectType(graph, out[10]), RT_TYPE_DYN_TEXT);
    EXPECT_EQ(ObjectType(graph, out[8]), RT_TYPE_DYN_TEXT) << "the values under the bars";
    EXPECT_EQ(ObjectType(graph, out[7]), PK_TYPE_LEGEND) << "the value labels";
    EXPECT_EQ(out[6], 0);
    BarsDesc* bars = AsBars(GetObjDesc(graph, number, nullptr));
    ASSERT_NE(bars, nullptr);
    EXPECT_EQ(bars->r.direction, 1);
    EXPECT_EQ(bars->count, 4);
    EXPECT_STREQ(GetDynDataSet(slot)->alarms[0].message, "High");

    // Strictly rising values, so with bars of equal width each colour must cover more pixels than
    // the one before. Starting `previous` at 0 requires even the first bar to show.
    const float v[4] = {10, 40, 70, 95};
    WRUpdateData(slot, v, graph);
    const Image image = Shown(graph, "autobars_vertical");
    // Each bar shows in its colour, the taller the more pixels.
    int previous = 0;
    for (int i = 0; i < 4; ++i)
    {
        const int count = Count(image, fills[i]);
        EXPECT_GT(count, previous) << i;
        previous = count;
    }
    // The bars fill the plot's width side by side.
    RECT plot = graph->plot;
    // The capture is in device pixels, so the plot rectangle is converted first. The RECT is
    // passed as its two corner POINTs.
    LPtoDP(graph->buildDc, reinterpret_cast<POINT*>(&plot), 2);
    // Five pixels above the plot bottom, every bar is present: the lowest value, 10 of 100, still
    // spans a tenth of the plot. Three pixels in from each side, the first and last bars must
    // touch the plot's edges.
    const int y = plot.bottom - 5;
    EXPECT_EQ(image.Pixel(plot.left + 3, y), fills[0]);
    EXPECT_EQ(image.Pixel(plot.right - 3, y), fills[3]);
}

TEST_F(BuildersTest, AutoBargraphWithoutLabelsKeepsRoomForItsValuesBelowThePlot)
{
    // No labels are passed, so the builder has nothing to put in a legend.
    const int slot = WRDefineDynDataSet("Unlabelled", 3, "mbar", nullptr, 10);
    WORD out[11];
    GrDesc* graph =
        Built([&](GrDesc* g)
              { WRSetAutoBargraph(g, slot, 0, 10, 0, 0, 1, 0, 0, 0, nullptr, nullptr, nullptr, out); });
    EXPECT_EQ(out[7], 0) << "no labels, no legend";
    ObjDesc* values = GetObjDesc(graph, out[8], nullptr);
    ASSERT_NE(values, nullptr);
    // A row of text under the plot, its numbers on the graph.
    const RECT& box = values->extent;
    // Logical y grows downward here, so a larger top means the text row lies below the plot. Its
    // centre must still fall within the graph's height.
    EXPECT_GT(box.top, graph->plot.bottom);
    EXPECT_LE((box.top + box.bottom) / 2, graph->logHeight);
}

TEST_F(BuildersTest, AutoBargraphHorizontalAndWithoutAlarms)
{
    // A set whose name was cleared, so the builder makes no title.
    const int slot = Labelled(3, nullptr, "A");
    const COLORREF fills[3] = {RGB(255, 0, 0), RGB(0, 160, 0), RGB(0, 0, 255)};
    WORD out[11];
    WORD number = 0;
    float top = 0;
    GrDesc* graph = Built(
        [&](GrDesc* g)
        {
            // The range is −10..10, and the high and low limits are both 5, so no alarm marks are
            // made.
            number = WRSetAutoBargraph(g, slot, -10, 10, 0, 1, 1, 0, 5, 5, nullptr, nullptr, fills, out);
            // The plot's top edge comes down to two pixels above the top bar.
            BarsDesc* b = AsBars(GetObjDesc(g, number, nullptr));
            ASSERT_NE(b, nullptr);
            // Stored as a fraction of the graph height, so it can be compared with what
            // WGGetPlotPos reports after layout.
            EXPECT_EQ(g->plot.top, BarRect(g, b, 0, g->buildDc).top - 2 * g->unitsPerPixelY);
            top = static_cast<float>(g->plot.top) / g->logHeight;
        });
    ASSERT_NE(number, 0);
    float kept = 0;
    WGGetPlotPos(graph, nullptr, &kept, nullptr, nullptr);
    EXPECT_FLOAT_EQ(kept, top) << "and stays there when the graph is laid out again";
    EXPECT_EQ(out[0], 0) << "no name, no title";
    EXPECT_EQ(out[9], 0) << "alarm high equal to low: no marks";
    EXPECT_EQ(out[10], 0);
    EXPECT_EQ(ObjectType(graph, out[1]), PK_TYPE_AXIS);
    EXPECT_EQ(ObjectType(graph, out[8]), RT_TYPE_DYN_TEXT);
    EXPECT_EQ(ObjectType(graph, out[7]), PK_TYPE_LEGEND);
    // The legend right of the plot holds each label whole behind its sample and gaps.
    ObjDesc* legend = GetObjDesc(graph, out[7], nullptr);
    PlotLegendLayout layout{};
    ASSERT_TRUE(PlotGetLegendLayout(legend, &layout));
    ASSERT_GT(layout.longestWidth, 0);
    // Uses integer arithmetic: fx * 9 / 2 is four and a half fx, truncated, before the longest
    // label width is added.
    EXPECT_GE(legend->extent.right - legend->extent.left, layout.fx * 9 / 2 + layout.longestWidth);
    EXPECT_LE(legend->extent.right, graph->logWidth);
    BarsDesc* bars = AsBars(GetObjDesc(graph, number, nullptr));
    ASSERT_NE(bars, nullptr);
    EXPECT_EQ(bars->r.direction, 0);
    const float v[3] = {-8, 4, 9};
    WRUpdateData(slot, v, graph);
    const Image image = Shown(graph, "autobars_horizontal");
    RECT plot = graph->plot;
    LPtoDP(graph->buildDc, reinterpret_cast<POINT*>(&plot), 2);
    // The range −10..10 is symmetric, so value 0 sits at the plot's horizontal midpoint.
    const int zero = (plot.left + plot.right) / 2;
    // Bar 0 (the top one) reaches left of 0, the others right of it.
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        // The plot is split into three equal rows, one per bar, and each is probed at its middle.
        // Bar 0 is probed at top + 1/6 of the height.
        const int y = static_cast<int>(plot.top + (i + 0.5) * (plot.bottom - plot.top) / 3.0);
        // The full range of 20 spans the plot width, so a bar's length is v / 20 of it, and 0.9
        // probes just inside the bar's end. For v = −8: −0.4 × 0.9 = 0.36 of the width left of
        // zero.
        const int x = static_cast<int>(zero + v[i] / 20 * (plot.right - plot.left) * 0.9);
        EXPECT_EQ(image.Pixel(x, y), fills[i]);
    }
}

TEST_F(BuildersTest, LegendTextsAreSetAndReadWithinTheirItems)
{
    int legend = 0;
    GrDesc* graph = Built(
        [&](GrDesc* g)
        {
            // Added first, so the axis holds object number 1, which the refusals below rely on.
            const int n = AddAxis(g, 1);
            EXPECT_NE(n, 0);
            // On success the graph's cursor is taken as the new legend's object number.
            legend = InitLeg(g, g->buildDc, 0, 0.1f, 0.1f, 0.5f, 0.5f, 2, 0, 1, 0, -1, 0, nullptr, FALSE)
                         ? g->cursor
                         : 0;
        });
    ASSERT_NE(legend, 0);
    ASSERT_EQ(GetObjDesc(graph, legend, nullptr)->type, PK_TYPE_LEGEND);
    const WORD number = static_cast<WORD>(legend);
    const std::string longText(60, 'x');
    EXPECT_EQ(WRSetLegendText(graph, number, 1, "Nitrogen"), 1);
    EXPECT_EQ(WRSetLegendText(graph, number, 2, longText.c_str()), 1);
    char buffer[64];
    // Filled with '#' so the bytes after the terminator show exactly where writing stopped.
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(WRGetLegendText(graph, number, 1, buffer), 1);
    EXPECT_STREQ(buffer, "Nitrogen");
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(WRGetLegendText(graph, number, 2, buffer), 1);
    // The 60-character text comes back cut to 42 characters, with the terminator at index 42.
    EXPECT_EQ(std::string(buffer), std::string(42, 'x')) << "at most 42 characters, terminated";
    EXPECT_EQ(buffer[43], '#') << "nothing written past the terminator";
    // Refused: null text or buffer, an item past the count, a negative item, no legend there.
    EXPECT_EQ(WRSetLegendText(graph, number, 1, nullptr), 0);
    EXPECT_EQ(WRGetLegendText(graph, number, 1, nullptr), 0);
    // Items 1 and 2 are accepted, so 3 is past the count.
    EXPECT_EQ(WRSetLegendText(graph, number, 3, "Argon"), 0);
    EXPECT_EQ(WRGetLegendText(graph, number, -1, buffer), 0);
    EXPECT_EQ(WRSetLegendText(graph, 1, 0, "Argon"), 0) << "object 1 is an axis";
    EXPECT_EQ(WRGetLegendText(graph, 99, 0, buffer), 0);
}

TEST_F(BuildersTest, AutoBargraphRefusals)
{
    const int slot = DefineSet(2);
    Built(
        [&](GrDesc* g)
        {
            WORD out[11];
            // Prefilled with 7 so zeroing of the output array is visible even when the call fails.
            std::fill(out, out + 11, 7);
            // Slot 99 holds no set.
            EXPECT_EQ(WRSetAutoBargraph(g, 99, 0, 1, 0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, out), 0);
            EXPECT_EQ(out[4], 0) << "zeroed first";
            EXPECT_EQ(WRSetAutoBargraph(g, slot, 5, 5, 0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, out), 0)
                << "a range of 0";
            // A cursor of 0 means neither refused call left any object on the graph.
            EXPECT_EQ(g->cursor, 0) << "nothing made";
        });
}

TEST_F(BuildersTest, AutoScrollGraphOfEachKind)
{
    const int slot = Labelled(1, "Total pressure", "mbar");
    struct Case
    {
        int kind;
        int subtype;
        const char* name;
    };
    // One colour index for the single channel.
    const int colours[1] = {12};
    for (const Case c :
         {Case{1, 1, "autoscroll_line"}, Case{2, 2, "autoscroll_bars"}, Case{3, 3, "autoscroll_sweep"}})
    {
        SCOPED_TRACE(c.name);
        WORD out[11];
        WORD number = 0;
        GrDesc* graph = Built(
            [&](GrDesc* g)
            {
                // Range −50..50 with high and low lines at 40 and −40. The kind picks line, bars
                // or sweep. The legend flag is on only for the line kind, which is why the legend
                // and value text are expected only there.
                number = WRSetAutoScrollGraph(g, slot, 1, 0.5f, -50, 50, 60, c.kind, 1, 0, 40, -40,
                                              "Time (s)", 15, colours, c.kind == 1 ? 1 : 0, out);
            });
        ASSERT_NE(number, 0);
        EXPECT_EQ(out[7], number);
        EXPECT_EQ(ObjectType(graph, out[0]), PK_TYPE_TEXT);
        EXPECT_EQ(ObjectType(graph, out[1]), PK_TYPE_AXIS);
        EXPECT_EQ(ObjectType(graph, out[2]), PK_TYPE_LABELS);
        EXPECT_EQ(ObjectType(graph, out[3]), PK_TYPE_TEXT);
        EXPECT_EQ(ObjectType(graph, out[4]), PK_TYPE_AXIS);
        EXPECT_EQ(ObjectType(graph, out[5]), PK_TYPE_LABELS);
        EXPECT_EQ(ObjectType(graph, out[6]), PK_TYPE_TEXT);
        EXPECT_EQ(ObjectType(graph, out[10]), RT_TYPE_ALARM_LINES);
        // With the legend flag: the value text right of the plot.
        EXPECT_EQ(ObjectType(graph, out[9]), c.kind == 1 ? RT_TYPE_DYN_TEXT : 0);
        EXPECT_EQ(ObjectType(graph, out[8]), c.kind == 1 ? PK_TYPE_LEGEND : 0);
        // With the value text on the right, the plot must end further left.
        EXPECT_LT(graph->plotNorm[2], c.kind == 1 ? 0.9f : 0.93f);
        ObjDesc* chart = GetObjDesc(graph, number, nullptr);
        EXPECT_EQ(chart->type, RT_TYPE_SCROLL);
        EXPECT_EQ(chart->subKind, c.subtype);
        // The plot's left edge leaves room for labels of -50 .. 50 (one decimal).
        const AutoStyle style = AutoGraphStyle(graph, graph->buildDc, false);
        const int digits = static_cast<int>(std::log(50.0)) + 2 + GetPrec(20) + 1;
        // The plot's left edge is 0.7 width units per label digit, plus two units, plus a 0.01
        // margin. A tolerance of 0.002 allows for rounding.
        EXPECT_NEAR(graph->plotNorm[0], (digits * 0.7f + 2) * style.widthUnit + 0.01f, 0.002);
        // Ninety samples of a sine with amplitude 45 stay inside −50..50 but cross both alarm
        // lines.
        for (int i = 0; i < 90; ++i)
        {
            const float v = 45 * static_cast<float>(std::sin(i * 0.2));
            WRUpdateData(slot, &v, graph);
        }
        const Image image = Shown(graph, c.name);
        // More than 50 pixels in the channel's colour show that the trace was drawn.
        EXPECT_GT(Count(image, WGGetRGBColor(12)), 50);
        EXPECT_GT(Count(image, WGGetRGBColor(4)), 20) << "the High line in red";
    }
}

TEST_F(BuildersTest, AutoScrollGraphRefusesWhatCannotFit)
{
    const int slot = Labelled(1, nullptr, "mbar");
    WORD out[11];
    Built(
        [&](GrDesc* g)
        {
            // A range of ±1e6 on a 160 × 120 graph cannot fit its labels. The call returns 0 and
            // leaves error 136, and the cursor shows nothing was made.
            EXPECT_EQ(WRSetAutoScrollGraph(g, slot, 1, 0.5f, -1e6f, 1e6f, 60, 1, 6, 0, 0, 0, nullptr, 15,
                                           nullptr, 1, out),
                      0);
            EXPECT_EQ(WGGetLastError(), 136);
            EXPECT_EQ(g->cursor, 0) << "refused before anything is drawn";
            // A zero range.
            EXPECT_EQ(
                WRSetAutoScrollGraph(g, slot, 1, 0.5f, 0, 0, 60, 1, 0, 0, 0, 0, nullptr, 15, nullptr, 0, out),
                0);
            // Kind 4 is outside the three kinds tested above.
            EXPECT_EQ(
                WRSetAutoScrollGraph(g, slot, 1, 0.5f, 0, 1, 60, 4, 0, 0, 0, 0, nullptr, 15, nullptr, 0, out),
                0);
            // Slot 150 holds no set.
            EXPECT_EQ(
                WRSetAutoScrollGraph(g, 150, 1, 0.5f, 0, 1, 60, 1, 0, 0, 0, 0, nullptr, 15, nullptr, 0, out),
                0);
            EXPECT_EQ(g->cursor, 0);
            // No title text: neither axis gets a title.
            const WORD number = WRSetAutoScrollGraph(g, slot, 1, 0.5f, 0, 10, 60, 1, 0, 0, 0, 0, nullptr, 15,
                                                     nullptr, 0, out);
            EXPECT_NE(number, 0);
            EXPECT_EQ(out[0], 0) << "no name";
            EXPECT_EQ(out[3], 0);
            EXPECT_EQ(out[6], 0);
            // The high and low limits are both 0, so there is no band.
            EXPECT_EQ(out[10], 0) << "no alarm band";
        },
        160, 120);
}

} // namespace
} // namespace trendkit::test
