// Time axes with their labels on a fed scroll graph, the labels' clock texts and repaint rule, their
// attachment to scroll objects, the value-axis rescaling, and the dynamic grid moving with the scroll.
#include "ScrollGraph.h"
#include "TimeAxis.h"
#include "TrendkitFixture.h"
#include "testkit/Image.h"
#include "win32/clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

namespace trendkit::test
{
namespace
{

using kel::testkit::Image;

class TimeAxisTest : public TrendkitTest
{
protected:
    static TimeLabelsDesc* Labels(GrDesc* graph, WORD number)
    {
        return reinterpret_cast<TimeLabelsDesc*>(GetObjDesc(graph, number, nullptr));
    }

    // Reports whether the graph window has an invalid region waiting to be painted; passing FALSE
    // only reads the region and erases nothing, so calling it twice does not change the answer.
    static bool Pending(GrDesc* graph)
    {
        RECT r{};
        return GetUpdateRect(graph->window, &r, FALSE) != FALSE;
    }
};

// Each case is seconds with a format code. 3725 s is 1 h 2 min 5 s, so format 1 gives all three
// fields, 2 the hours and minutes, and 4 the minutes and seconds. 90000 s (25 h) wraps to 01:00:00
// and -1 wraps back to 23:59:59. Codes 3 and 0 yield an empty text.
TEST(ClockTime, FormatsCutTheSameClock)
{
    struct Case
    {
        long long t;
        int format;
        const char* text;
    };
    const Case cases[] = {
        {3725, 1, "01:02:05"}, {3725, 2, "01:02"}, {3725, 4, "02:05"}, {90000, 1, "01:00:00"},
        {0, 1, "00:00:00"},    {3725, 3, ""},      {3725, 0, ""},      {-1, 1, "23:59:59"},
    };
    for (const Case& c : cases)
    {
        // Tags any failure with the seconds of the case, since several cases share the same
        // format.
        SCOPED_TRACE(c.t);
        EXPECT_EQ(FormatClockTime(c.t, c.format), c.text);
    }
}

TEST_F(TimeAxisTest, LabelsMoveOnWithTheScrollGraphLikeARepaint)
{
    const int slot = DefineSet(1, 500);
    const int pens[] = {12};
    WORD axis = 0, labels = 0, scroll = 0, yAxis = 0, values = 0;
    GrDesc* graph = WhiteGraph(
        [&](GrDesc* g)
        {
            axis = static_cast<WORD>(WRDrawTimeAxis(g, 20, 1, 0, 1, 0));
            yAxis = static_cast<WORD>(WGDrawYAxis(g, g->buildDc, 25, 0, 1));
            // The hours 34 are reduced modulo 24 to 10, so the labels start at 10:59:30, that is
            // 10*3600 + 59*60 + 30 = 39570 seconds, as the checks below expect.
            labels = WRLabelTimeAxis(g, axis, 3, 1, -1, 34, 59, 30, 0, 2, "now");
            // The second labels object sits on the Y axis and is checked below to be placed left
            // of it.
            values = WRLabelTimeAxis(g, yAxis, 3, 0, 1, 0, 0, 0, 0.5f, 0, nullptr);
            scroll = WRSetScrollGraph(g, slot, 2, 0.5f, 1, 0, nullptr, nullptr, pens);
            // Ties the labels to the scroll graph so that the scroll's jumps move the labels'
            // start. A return of 1 means the attachment was made.
            EXPECT_EQ(WRStartTimeLabelsUpdate(g, labels, scroll), 1);
        });
    ASSERT_TRUE(axis && labels && scroll && values);
    TimeLabelsDesc* l = Labels(graph, labels);
    EXPECT_EQ(l->position, 0) << "automatic below an X axis";
    EXPECT_EQ(Labels(graph, values)->position, 1) << "automatic left of a Y axis";
    // 34 % 24 = 10.
    EXPECT_EQ(l->startHours, 10u) << "hours taken modulo 24";
    EXPECT_FLOAT_EQ(l->liveStart, 10 * 3600 + 59 * 60 + 30);
    EXPECT_GT(l->widest, 0) << "measured while the graph was built";
    INT start = 0;
    // Returns 1 and writes the labels' start in whole seconds when the axis carries time labels.
    EXPECT_EQ(WRGetStartSec(graph, axis, &start), 1);
    EXPECT_EQ(start, 39570);

    ScrollDesc* s = AsScroll(GetObjDesc(graph, scroll, nullptr));
    // The shift per jump is read from the scroll descriptor, so the checks hold whatever span the
    // scroll computed.
    const float jump = s->jumpSpan;
    ASSERT_GT(jump, 0);
    int fed = 0;
    // Feeds n samples of a sawtooth 0, 2, …, 78 that repeats every 40 samples. The fed counter
    // carries the phase on from one call to the next.
    auto feed = [&](int n)
    {
        for (int i = 0; i < n; ++i, ++fed)
        {
            const float v = static_cast<float>(fed % 40) * 2;
            WRUpdateData(slot, &v, graph);
        }
    };
    feed(30);
    ExpectLikeRepaint(graph, "timelabels_filling");
    feed(30);
    // After 60 samples in all, exactly one jump has happened, so the start has moved by one span.
    EXPECT_FLOAT_EQ(l->liveStart, 39570 + jump) << "one jump";
    ExpectLikeRepaint(graph, "timelabels_jumped");
    EXPECT_EQ(WRGetStartSec(graph, axis, &start), 1);
    // The cast drops any fraction of a second, in the same way as the integer start that
    // WRGetStartSec reports.
    EXPECT_EQ(start, static_cast<INT>(39570 + jump));

    // The history view shows, and shifts, its own start; resuming moves the live one on.
    float used = 0;
    // Steps 40 back into history. The labels freeze, and liveStart keeps its value while
    // historyStart shows an earlier time.
    ASSERT_EQ(WRShowHist(graph, scroll, -40, 0, &used), 1);
    EXPECT_EQ(l->frozen, 1);
    EXPECT_FLOAT_EQ(l->liveStart, 39570 + jump);
    EXPECT_LT(l->historyStart, l->liveStart);
    ExpectLikeRepaint(graph, "timelabels_history");
    // Samples still arrive while the view is frozen, so after resuming the live start has moved
    // past the single jump seen before.
    feed(40);
    ASSERT_EQ(WRResumeScroll(graph, scroll), 1);
    EXPECT_EQ(l->frozen, 0);
    EXPECT_GT(l->liveStart, 39570 + jump);
    ExpectLikeRepaint(graph, "timelabels_resumed");
}

TEST_F(TimeAxisTest, LabelsMoveOnlyWithTheJumpsOfTheObjectsAttachedToThem)
{
    // Sets that already hold ten samples: the new screens are filled from them.
    const int slot = DefineSet(1, 100), other = DefineSet(1, 100);
    // The samples go in with no graph, so only the sets fill up. The objects created below start
    // from these ten samples.
    for (int i = 0; i < 10; ++i)
    {
        const float v = static_cast<float>(i);
        WRUpdateData(slot, &v, nullptr);
        WRUpdateData(other, &v, nullptr);
    }
    WORD axis = 0, labels = 0, scroll = 0, bars = 0;
    GrDesc* graph = WhiteGraph(
        [&](GrDesc* g)
        {
            // Axis 1 is used as it stands, without being drawn here; the scroll objects are
            // checked below to bind to it.
            axis = 1; // the X axis the scroll objects are bound to
            // With zero hours, minutes and seconds, the labels start at 100 seconds, as the check
            // below confirms.
            labels = WRLabelTimeAxis(g, axis, 3, 0, 0, 0, 0, 0, 100, 0, nullptr);
            scroll = WRSetScrollGraph(g, slot, 2, 0.5f, 1, 0, nullptr, nullptr, nullptr);
            bars = WRSetScrollBargraph(g, slot, 0, 2, 0.5f, 1, 1, RGB(0, 0, 255), -1);
        });
    ASSERT_TRUE(axis && labels && scroll && bars);
    TimeLabelsDesc* l = Labels(graph, labels);
    ScrollDesc* s = AsScroll(GetObjDesc(graph, scroll, nullptr));
    ScrollDesc* b = AsScroll(GetObjDesc(graph, bars, nullptr));
    // The ten samples already held fill the new screen, so the position starts at 10.
    EXPECT_EQ(s->position, 10) << "filled from the set";
    EXPECT_EQ(b->position, 10);
    EXPECT_EQ(s->r.rt.head.xAxis, axis);
    EXPECT_FLOAT_EQ(l->liveStart, 100) << "a filled screen keeps the labels";

    // Jumps count, one span each, for the labels' own object only.
    auto feedToJumps = [&](ScrollDesc* watched, int jumps)
    {
        for (int fed = 0, seen = 0; seen < jumps && fed < 1000; ++fed)
        {
            const int before = watched->position;
            const float v = 5;
            WRUpdateData(slot, &v, graph);
            seen += watched->position < before ? 1 : 0;
        }
    };
    // The bars jump twice while nothing is attached, and the labels stay at 100.
    feedToJumps(b, 2);
    EXPECT_FLOAT_EQ(l->liveStart, 100) << "nothing attached";
    ASSERT_EQ(WRStartTimeLabelsUpdate(graph, labels, bars), 1);
    // A second attachment of the same pair still returns 1 but takes no second place: slot 1 stays
    // empty.
    EXPECT_EQ(WRStartTimeLabelsUpdate(graph, labels, bars), 1) << "attached once all the same";
    EXPECT_EQ(b->timeLabels[1], 0);
    feedToJumps(b, 2);
    // Two jumps of the bars after the attachment give 100 + 2 × jumpSpan.
    EXPECT_FLOAT_EQ(l->liveStart, 100 + 2 * b->jumpSpan);

    // A scroll graph moved to another set with samples refills its screen and keeps the labels.
    ASSERT_EQ(WRStartTimeLabelsUpdate(graph, labels, scroll), 1);
    const float before = l->liveStart;
    // The other set also holds ten samples, so the screen refills to position 10 and no jump moves
    // the labels.
    WRReconnectDynDataSet(graph, scroll, other);
    EXPECT_EQ(s->position, 10);
    EXPECT_FLOAT_EQ(l->liveStart, before);
}

TEST_F(TimeAxisTest, LabelsRepaintOnlyWhenTheirTextChanges)
{
    WORD axis = 0, labels = 0, seconds = 0;
    GrDesc* graph = WhiteGraph(
        [&](GrDesc* g)
        {
            axis = static_cast<WORD>(WRDrawTimeAxis(g, 20, 0, 0, 1, 0));
            labels = WRLabelTimeAxis(g, axis, 3, 2, -1, 8, 0, 0, 0, 0, nullptr);
            seconds = WRLabelTimeAxis(g, axis, 7, 1, -1, 8, 0, 0, 0, 1, nullptr);
        });
    ASSERT_TRUE(labels && seconds);
    // Validates the whole window, so Pending below sees only what the label updates invalidate.
    UpdateWindow(graph->window);
    // 08:00:00 plus 10 s is 08:00:10, and the labels still read 08:00.
    WRUpdateTimeLabels(graph, labels, 10);
    EXPECT_FALSE(Pending(graph)) << "08:00 still";
    WRUpdateTimeLabels(graph, labels, 45);
    // 10 + 45 = 55 seconds past 08:00, still 08:00 on the labels, so nothing is invalidated.
    EXPECT_FLOAT_EQ(Labels(graph, labels)->liveStart, 8 * 3600 + 55);
    EXPECT_FALSE(Pending(graph));
    // 55 + 10 = 65 s gives 08:01:05. The text changes, so the labels invalidate their area.
    WRUpdateTimeLabels(graph, labels, 10);
    EXPECT_TRUE(Pending(graph)) << "08:01";
    ExpectLikeRepaint(graph, "timelabels_minutes");

    // Unlike WRUpdateTimeLabels, which adds seconds, this sets the start outright.
    WRResetTimeLabels(graph, labels, 3600);
    EXPECT_FLOAT_EQ(Labels(graph, labels)->liveStart, 3600);
    INT start = -1;
    EXPECT_EQ(WRGetStartSec(graph, axis, &start), 1);
    EXPECT_EQ(start, 3600);
    EXPECT_EQ(WRChangeTimeLabelsFormat(graph, labels, 0), 1);
    EXPECT_EQ(Labels(graph, labels)->precision, 0);
    ExpectLikeRepaint(graph, "timelabels_formats");

    // An axis squeezed to no range and no step places no labels and divides by nothing.
    auto* a = reinterpret_cast<AxisDesc*>(GetObjDesc(graph, axis, nullptr));
    // Each Repainted must finish with a zero tick step and then with a zero range.
    a->tickStep = 0;
    Repainted(graph);
    a->xMax = a->xMin;
    Repainted(graph);

    // Each expected prompt text is answered with IDYES, and exits.empty() at the end checks that
    // no call ended the program.
    kel::testkit::ScriptedPrompts prompts;
    prompts.Expect("Illegal parameter for  - WRResetTimeLabels").Reply(IDYES);
    prompts.Expect("Illegal parameter for  - WRChangeTimeLAbelsFormat").Reply(IDYES);
    prompts.Expect("Illegal parameter for  - WRUpdateTimeLabels").Reply(IDYES);
    // An axis number is not a labels object, so the call prompts.
    WRResetTimeLabels(graph, axis, 0);
    EXPECT_EQ(WRChangeTimeLabelsFormat(graph, 99, 1), 0);
    WRUpdateTimeLabels(graph, 0, 1);
    // The start is written as 0 when the call fails.
    EXPECT_EQ(WRGetStartSec(graph, 1, &start), 0) << "an axis without time labels";
    EXPECT_EQ(start, 0);
    EXPECT_TRUE(exits.empty());
}

TEST_F(TimeAxisTest, LabelsAreCheckedAndTakeThreePlacesOfAScrollObject)
{
    const int slot = DefineSet(1);
    WORD axis = 0, scroll = 0;
    WORD labels[4]{};
    GrDesc* graph = RangedGraph(
        [&](GrDesc* g)
        {
            axis = static_cast<WORD>(WRDrawTimeAxis(g, 20, 0, 0, 1, 1));
            for (WORD& l : labels)
                l = WRLabelTimeAxis(g, axis, 6, 1, -1, 0, 0, 0, 0, 0, nullptr);
            scroll = WRSetScrollGraph(g, slot, 1, 0.5f, 1, 0, nullptr, nullptr, nullptr);
            kel::testkit::ScriptedPrompts prompts;
            prompts.Expect("Axes not defined").Reply(IDYES);
            prompts.Expect("Illegal parameter for  - WRLabelTimeAxis").Reply(IDYES).Times(2);
            // 999 names no axis and prompts "Axes not defined". The next two calls take the two
            // "Illegal parameter" prompts: labels[0] is not an axis, and the third asks for a
            // placement that an X axis does not allow.
            EXPECT_EQ(WRLabelTimeAxis(g, 999, 3, 1, -1, 0, 0, 0, 0, 0, nullptr), 0);
            EXPECT_EQ(WRLabelTimeAxis(g, labels[0], 3, 1, -1, 0, 0, 0, 0, 0, nullptr), 0);
            EXPECT_EQ(WRLabelTimeAxis(g, axis, 1, 1, -1, 0, 0, 0, 0, 0, nullptr), 0) << "left of an X axis";
        });
    ASSERT_TRUE(axis && scroll && labels[3]);
    ScrollDesc* s = AsScroll(GetObjDesc(graph, scroll, nullptr));
    // The three attachments fill all three timeLabels places of the scroll.
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(WRStartTimeLabelsUpdate(graph, labels[k], scroll), 1);
    EXPECT_EQ(WRStartTimeLabelsUpdate(graph, labels[3], scroll), 0) << "three places only";
    // Detaching the first labels shifts the remaining entries down and clears the last place.
    EXPECT_EQ(WRStopTimeLabelsUpdate(graph, labels[0], scroll), 1);
    EXPECT_EQ(s->timeLabels[0], labels[1]);
    EXPECT_EQ(s->timeLabels[1], labels[2]);
    EXPECT_EQ(s->timeLabels[2], 0);
    // labels[0] is no longer attached, so stopping it again fails.
    EXPECT_EQ(WRStopTimeLabelsUpdate(graph, labels[0], scroll), 0);

    // A minutes axis moves its clock by 60 seconds per axis unit.
    const float before = Labels(graph, labels[1])->liveStart;
    // 2 axis units × 60 s = 120 s.
    ShiftTimeLabels(graph, labels[1], 2);
    EXPECT_FLOAT_EQ(Labels(graph, labels[1])->liveStart, before + 120);

    kel::testkit::ScriptedPrompts prompts;
    prompts.Expect("Bad object handle").Reply(IDYES).Times(2);
    // 200 names no object, whether it is given as the scroll or as the labels, so both calls
    // prompt.
    EXPECT_EQ(WRStartTimeLabelsUpdate(graph, labels[3], 200), 0);
    EXPECT_EQ(WRStopTimeLabelsUpdate(graph, 200, scroll), 0);
    EXPECT_TRUE(exits.empty());
}

TEST_F(TimeAxisTest, AutoRescaleRoundsTheHeldRange)
{
    // Two channels are held in one set, and a second set is left empty for the "nothing held"
    // case.
    const int slot = DefineSet(2, 100);
    const int empty = DefineSet(1, 100);
    WORD timeAxis = 0, yAxis = 0;
    GrDesc* graph = RangedGraph(
        [&](GrDesc* g)
        {
            timeAxis = static_cast<WORD>(WRDrawTimeAxis(g, 20, 0, 0, 1, 0));
            yAxis = static_cast<WORD>(WGDrawYAxis(g, g->buildDc, 20, 0, 1));
        });
    // The 21 samples put 3..23 in channel 0 and 10..70 in channel 1.
    for (int i = 0; i <= 20; ++i)
    {
        const float v[2] = {3.0f + i, 10.0f + i * 3};
        WRUpdateData(slot, v, graph);
    }
    float min = 0, max = 0;
    EXPECT_EQ(WRAutoRescale(graph, timeAxis, slot, -1, &min, &max, 0), 0) << "a time axis keeps its range";
    EXPECT_EQ(WRAutoRescale(graph, yAxis, empty, -1, &min, &max, 0), 0) << "nothing held";
    // Channel 0 only, with the last argument 0 so the result is reported and not applied. The
    // rounded range must cover 3..23 without widening to 40 or more.
    ASSERT_EQ(WRAutoRescale(graph, yAxis, slot, 0, &min, &max, 0), 1);
    EXPECT_LE(min, 3.0f);
    EXPECT_GE(max, 23.0f);
    EXPECT_LT(max - min, 40.0f);
    auto* axis = reinterpret_cast<AxisDesc*>(GetObjDesc(graph, yAxis, nullptr));
    const float step = axis->tickStep;
    EXPECT_FLOAT_EQ(axis->yMax, 100) << "not applied";
    // 0..100 to about 0..80: within a third and three times, the tick step stays.
    ASSERT_EQ(WRAutoRescale(graph, yAxis, slot, -1, nullptr, &max, 1), 1);
    EXPECT_FLOAT_EQ(axis->yMax, max);
    EXPECT_FLOAT_EQ(axis->tickStep, step);
    // The intercept is kept inside the new range.
    EXPECT_GE(axis->yIntercept, axis->yMin);
}

// Counts the used entries of the library's update table that belong to this graph and object, that
// is, the timers registered for it.
int GridEntries(GrDesc* graph, WORD number)
{
    int n = 0;
    for (const UpdateEntry& e : Lib().updates)
        if (e.used && e.graph == graph->handle && e.object == number)
            ++n;
    return n;
}

// Counts pixels that match the colour exactly.
int CountColour(const Image& image, COLORREF colour)
{
    int n = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            n += image.Pixel(x, y) == colour;
    return n;
}

TEST_F(TimeAxisTest, DynamicGridStaysOverTheScrollingTrace)
{
    // With the fake clock, timer ticks only come when the test advances the clock, so each grid
    // redraw happens at a known point.
    kel::UseFakeClock();
    kel::SetFakeClock(500000);
    const int slot = DefineSet(1);
    const int pens[] = {12};
    WORD scroll = 0, xAxis = 0, yAxis = 0, xGrid = 0, yGrid = 0;
    GrDesc* graph = WhiteGraph(
        [&](GrDesc* g)
        {
            scroll = WRSetScrollGraph(g, slot, 1, 0.5f, 1, 0, nullptr, nullptr, pens);
            xAxis = static_cast<WORD>(WRDrawTimeAxis(g, 20, 3, 0, 1, 0));
            yAxis = static_cast<WORD>(WGDrawYAxis(g, g->buildDc, 25, 1, 1));
            WGSetLineStyle(g, g->buildDc, PS_SOLID, 1, RGB(0, 0, 255));
            // Kind 2 turns on both major and minor lines, as checked below. Both take the blue
            // line style set just before.
            xGrid = WRDynGrid(g, xAxis, 2, 1);
            WGSetLineStyle(g, g->buildDc, PS_SOLID, 1, RGB(0, 160, 0));
            yGrid = WRDynGrid(g, yAxis, 0, 1);
        });
    ASSERT_TRUE(scroll && xGrid && yGrid);
    auto* axis = reinterpret_cast<AxisDesc*>(GetObjDesc(graph, xAxis, nullptr));
    // The axis's own grid is turned off, and the dynamic object draws it instead.
    EXPECT_EQ(axis->gridSuppressed, 1);
    EXPECT_EQ(axis->majorGrid, 1);
    EXPECT_EQ(axis->minorGrid, 1);
    EXPECT_EQ(axis->majorGridLine.color, axis->minorGridLine.color) << "both from the current line";
    // One timer entry per grid object.
    EXPECT_EQ(GridEntries(graph, xGrid), 1);

    const Image empty = Repainted(graph);
    const int blue = CountColour(empty, RGB(0, 0, 255)), green = CountColour(empty, RGB(0, 160, 0));
    EXPECT_GT(blue, 0);
    EXPECT_GT(green, 0);
    for (int i = 0; i < 150; ++i)
    {
        // A sine wave around 50 with amplitude 45, so the values stay within 5..95 and the trace
        // crosses the grid lines.
        const float v = 50 + 45 * static_cast<float>(std::sin(i * 0.4));
        WRUpdateData(slot, &v, graph);
        if (i == 70 || i == 149)
        {
            // The trace and the jumps paint over the grid; the next tick puts it back on top.
            kel::AdvanceFakeClock(1000);
            // Advancing 1000 and pumping lets the grid's timer run before the comparison.
            Pump(5);
            ExpectLikeRepaint(graph, "dyngrid_" + std::to_string(i));
        }
    }
    kel::UseRealClock();
}

TEST_F(TimeAxisTest, DynamicGridIsDrawnAgainWhenSomethingMayHaveCoveredOrChangedIt)
{
    kel::UseFakeClock();
    kel::SetFakeClock(500000);
    WORD yAxis = 0, yGrid = 0;
    GrDesc* graph = WhiteGraph(
        [&](GrDesc* g)
        {
            yAxis = static_cast<WORD>(WGDrawYAxis(g, g->buildDc, 25, 1, 1));
            WGSetLineStyle(g, g->buildDc, PS_SOLID, 1, RGB(0, 160, 0));
            yGrid = WRDynGrid(g, yAxis, 0, 1);
        });
    ASSERT_TRUE(yGrid);
    auto* axis = reinterpret_cast<AxisDesc*>(GetObjDesc(graph, yAxis, nullptr));
    HDC dc = graph->buildDc;
    // One tick of the update timer; true when it drew the grid (its lines move the DC's current
    // position away from where it was put).
    auto tick = [&]
    {
        // Puts the current position at a point that drawing a grid line would leave behind, so a
        // moved position shows that the grid was drawn.
        MoveToEx(dc, -7, -7, nullptr);
        kel::AdvanceFakeClock(1000);
        Pump(5);
        POINT at{};
        GetCurrentPositionEx(dc, &at);
        return at.x != -7 || at.y != -7;
    };
    EXPECT_TRUE(tick()) << "the first tick";
    // The second tick comes with nothing changed, so the grid is not drawn.
    EXPECT_FALSE(tick()) << "nothing changed since: drawing it again would change no pixel";

    // A band down the middle of the plot, clear of the axis and its ticks.
    RECT band = graph->plot;
    // Converts the two corner points of the plot to device pixels, then keeps the middle half of
    // the width.
    LPtoDP(dc, reinterpret_cast<POINT*>(&band), 2);
    const LONG quarter = (band.right - band.left) / 4;
    band.left += quarter;
    band.right -= quarter;
    struct Case
    {
        const char* name;
        std::function<void()> change;
        bool coveredOnly; // the grid as it was: the tick puts back what a repaint shows
    };
    const Case cases[] = {
        {"another DC of the window painted over the grid",
         [&]
         {
             HDC other = GetDC(graph->window);
             FillRect(other, &band, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
             ReleaseDC(graph->window, other);
         },
         true},
        {"the grid's colour changed", [&] { axis->majorGridLine.color = RGB(200, 0, 0); }, false},
        {"the axis's range changed", [&] { axis->yMax = 80; }, false},
    };
    // For each case, the change must make the next tick draw. After the comparison or repaint, one
    // tick settles, and the tick after it must draw nothing.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.change();
        EXPECT_TRUE(tick());
        if (c.coveredOnly)
            ExpectLikeRepaint(graph, "dyngrid_uncovered");
        else
            Repainted(graph);
        // Its result is not checked, since the repaint itself may prompt a draw.
        tick(); // after the repaint
        EXPECT_FALSE(tick());
    }
    // The red grid colour from the second case is still on screen.
    EXPECT_GT(CountColour(Shown(graph), RGB(200, 0, 0)), 0);

    // Drawn over what is under it, the grid changes it at every tick.
    SetROP2(dc, R2_XORPEN);
    EXPECT_TRUE(tick());
    EXPECT_TRUE(tick());
    SetROP2(dc, R2_COPYPEN);
    EXPECT_TRUE(tick());
    EXPECT_FALSE(tick());

    // The DC's mapping or clip changed without a pixel drawn: the lines would land elsewhere or be
    // cut otherwise, so the next tick draws them; put back as it was, once more.
    POINT origin{};
    // Shifts the viewport origin by (3, 2) and keeps the old origin so that it can be restored.
    SetViewportOrgEx(dc, 3, 2, &origin);
    EXPECT_TRUE(tick()) << "the mapping moved";
    EXPECT_FALSE(tick());
    SetViewportOrgEx(dc, origin.x, origin.y, nullptr);
    EXPECT_TRUE(tick()) << "the mapping moved back";
    // The repaint and the tick after it bring the state back to stable before the clip test.
    Repainted(graph);
    tick();
    IntersectClipRect(dc, graph->plot.left, graph->plot.top, graph->plot.right, graph->plot.bottom);
    EXPECT_TRUE(tick()) << "the clip changed";
    EXPECT_FALSE(tick());
    kel::UseRealClock();
}

TEST_F(TimeAxisTest, DynamicGridSurvivesDegenerateSteps)
{
    WORD axis = 0, grid = 0, zero = 0;
    GrDesc* graph = WhiteGraph(
        [&](GrDesc* g)
        {
            // A tick step of 0.001 logical units, far finer than a device pixel.
            axis = static_cast<WORD>(WGDrawXAxis(g, g->buildDc, 0.001f, 0, 0));
            WGSetLineStyle(g, g->buildDc, PS_SOLID, 1, RGB(0, 0, 255));
            grid = WRDynGrid(g, axis, 0, 0);
            zero = static_cast<WORD>(WGDrawYAxis(g, g->buildDc, 10, 4, 1));
            // A period of -5 still creates the object but registers no timer.
            const WORD negative = WRDynGrid(g, zero, 1, -5);
            EXPECT_NE(negative, 0);
            EXPECT_EQ(GridEntries(g, negative), 0) << "no period, no timer";
            EXPECT_NE(WRDynGrid(g, zero, 7, 0), 0) << "an unknown kind switches nothing on";
            kel::testkit::ScriptedPrompts prompts;
            prompts.Expect("Axes not defined").Reply(IDYES).Times(2);
            // 9999 and 0 name no axis, and each call prompts once.
            EXPECT_EQ(WRDynGrid(g, 9999, 0, 0), 0);
            EXPECT_EQ(WRDynGrid(g, 0, 0, 0), 0);
        });
    ASSERT_TRUE(grid && zero);
    EXPECT_EQ(graph->realTimeCount, 0) << "grids are not among the objects that follow samples";
    // A step far below a logical unit: major lines two device pixels apart.
    const Image image = Repainted(graph);
    RECT plot = graph->plot;
    LPtoDP(graph->buildDc, reinterpret_cast<POINT*>(&plot), 2);
    // Counts blue pixels along the middle row, skipping the edge columns that the plot's border
    // may occupy.
    const int row = (plot.top + plot.bottom) / 2;
    int lines = 0;
    for (int x = plot.left + 1; x < plot.right - 1; ++x)
        lines += image.Pixel(x, row) == RGB(0, 0, 255);
    // One line every two pixels. For a plot 400 pixels wide that means about 200 lines, give or
    // take 10.
    EXPECT_NEAR(lines, (plot.right - plot.left) / 2, (plot.right - plot.left) / 40);
    // A zero tick step and a zero range draw nothing and end.
    auto* y = reinterpret_cast<AxisDesc*>(GetObjDesc(graph, zero, nullptr));
    // With the step at zero and then the range collapsed, each repaint must return without drawing
    // the grid.
    y->tickStep = 0;
    Repainted(graph);
    y->yMax = y->yMin;
    Repainted(graph);
    EXPECT_TRUE(exits.empty());
}

} // namespace
} // namespace trendkit::test
