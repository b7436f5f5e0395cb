// Alarms: each kind coming on and going off with the alarm procedure's calls, the settings and
// their accessors, and the alarm lines, marks and text that show them.
#include "TrendkitFixture.h"

#include "testkit/Canvas.h"
#include "testkit/Image.h"

#include <algorithm>
#include <cstdlib>

namespace trendkit::test
{
namespace
{

using AlarmsTest = TrendkitTest;

// One alarm kind's scenario: the samples fed one by one to a one-value set, and the calls they
// must produce, in order.
struct Sequence
{
    const char* what;
    int kind;
    float limit;
    float hysteresis;
    float setpoint;
    std::vector<float> samples;
    std::vector<AlarmCall> calls; // slot 1, value 0
};

TEST_F(AlarmsTest, EachKindComesOnAndGoesOffWithItsDeadBand)
{
    // Each expected call is {slot, index, kind, value, state}; the kind field runs 1 to 6 in the
    // order the kinds are listed, and state 1 means on, 0 off. Trace for high, limit 10 and band
    // 1: 9 stays off, 10 comes on, 9.5 stays on inside the band, and 8.9 is below 10 - 1 and goes
    // off.
    const Sequence sequences[] = {
        {"high", RT_ALARM_HIGH, 10, 1, 0, {9, 10, 9.5f, 8.9f}, {{1, 0, 1, 10, 1}, {1, 0, 1, 8.9f, 0}}},
        {"low", RT_ALARM_LOW, 0, 0.5f, 0, {0, 0.4f, 0.6f}, {{1, 0, 2, 0, 1}, {1, 0, 2, 0.6f, 0}}},
        {"highhigh", RT_ALARM_HIGHHIGH, 20, 0, 0, {25, 19}, {{1, 0, 3, 25, 1}, {1, 0, 3, 19, 0}}},
        {"lowlow", RT_ALARM_LOWLOW, -5, 1, 0, {-6, -4.5f, -3.9f}, {{1, 0, 4, -6, 1}, {1, 0, 4, -3.9f, 0}}},
        // Rate: against the previous sample, no dead band.
        {"rate", RT_ALARM_RATE, 5, 3, 0, {0, 5, 6}, {{1, 0, 5, 5, 1}, {1, 0, 5, 6, 0}}},
        // Deviation from the setpoint with its own dead band (2 here).
        {"deviation", RT_ALARM_DEVIATION, 10, 0, 50, {61, 58, 57}, {{1, 0, 6, 61, 1}, {1, 0, 6, 57, 0}}},
    };
    WRSetAlarmProc(RecordAlarm);
    for (const Sequence& s : sequences)
    {
        SCOPED_TRACE(s.what);
        AlarmCalls().clear();
        const int slot = DefineSet(1);
        // Each set is freed at the end of its round, so the next DefineSet gets slot 1 again,
        // which the expected calls assume.
        ASSERT_EQ(slot, 1);
        // The third argument is the deviation band: 61 is 11 from setpoint 50 and past limit 10,
        // so it comes on; 58 is 8 away, inside 10 - 2, so it stays on; 57 is 7 away and goes off.
        WRSetAlarmHyst(slot, s.hysteresis, 2);
        WRSetSetpoint(slot, s.setpoint);
        EXPECT_EQ(WRSetAlarm(slot, s.kind, s.limit, "alarm"), 1);
        for (float v : s.samples)
            WRUpdateData(slot, &v, nullptr);
        EXPECT_EQ(AlarmCalls(), s.calls);
        WRFreeDynDataSet(slot);
    }
}

TEST_F(AlarmsTest, HighAndHighHighAreIndependentAndHighComesFirst)
{
    WRSetAlarmProc(RecordAlarm);
    const int slot = DefineSet(2);
    WRSetAlarm(slot, RT_ALARM_HIGHHIGH, 20, "HH");
    WRSetAlarm(slot, RT_ALARM_HIGH, 10, "H");
    const float v[] = {0, 25};
    WRUpdateData(slot, v, nullptr);
    // Index 1's value of 25 crosses both limits. The calls come in kind order, High (1) before
    // HighHigh (3), although HighHigh was set first; index 0 at 0 produces no call.
    EXPECT_EQ(AlarmCalls(), (std::vector<AlarmCall>{{slot, 1, 1, 25, 1}, {slot, 1, 3, 25, 1}}));
    // One bit per kind: kind 1 in bit 0 and kind 3 in bit 2 give 0x05.
    EXPECT_EQ(GetDynDataSet(slot)->currentAlarm[1], 0x05);
    EXPECT_EQ(GetDynDataSet(slot)->currentAlarm[0], 0);
}

TEST_F(AlarmsTest, SwitchingAKindOffEndsItsAlarmQuietly)
{
    WRSetAlarmProc(RecordAlarm);
    const int slot = DefineSet(1);
    WRSetAlarm(slot, RT_ALARM_HIGH, 10, "H");
    const float v = 12;
    WRUpdateData(slot, &v, nullptr);
    ASSERT_EQ(AlarmCalls().size(), 1u);
    // The fourth argument is the enabled flag; 0 clears the standing bit without calling the
    // procedure.
    EXPECT_EQ(WRChangeAlarm(slot, RT_ALARM_HIGH, 10, 0, "H"), 1);
    EXPECT_EQ(GetDynDataSet(slot)->currentAlarm[0], 0);
    WRUpdateData(slot, &v, nullptr);
    EXPECT_EQ(AlarmCalls().size(), 1u);
    float limit = 0;
    int enabled = -1;
    char* message = nullptr;
    // Disabling keeps the limit and the message; only the enabled flag reads 0.
    EXPECT_EQ(WRGetAlarm(slot, RT_ALARM_HIGH, &limit, &enabled, &message), 1);
    EXPECT_EQ(limit, 10);
    EXPECT_EQ(enabled, 0);
    EXPECT_STREQ(message, "H");

    // Switching the check off and on calls nothing; a standing alarm is reported again when due.
    WRChangeAlarm(slot, RT_ALARM_HIGH, 10, 1, nullptr);
    // Once re-enabled and still above 10, the alarm is reported on again as a new call.
    WRUpdateData(slot, &v, nullptr);
    ASSERT_EQ(AlarmCalls().size(), 2u);
    // Turning the whole check off clears the current bits but keeps previousAlarm, and reports
    // nothing.
    WREnableAlarmCheck(slot, 0);
    EXPECT_EQ(GetDynDataSet(slot)->currentAlarm[0], 0);
    EXPECT_EQ(GetDynDataSet(slot)->previousAlarm[0], 1);
    WREnableAlarmCheck(slot, 1);
    EXPECT_EQ(AlarmCalls().size(), 2u);
    // With the check back on, the standing 12 produces the third call.
    WRUpdateData(slot, &v, nullptr);
    EXPECT_EQ(AlarmCalls().size(), 3u);
}

TEST_F(AlarmsTest, SettingsAreCheckedAndTextsCut)
{
    const int slot = DefineSet(1);
    const std::string normal = "Everything fine, thanks.";
    // Kind 0 sets the normal message, which is cut to 11 characters; alarm messages are cut to 31,
    // as the 40-character text below shows.
    EXPECT_EQ(WRSetAlarm(slot, 0, 0, normal.c_str()), 1);
    EXPECT_EQ(std::string(GetDynDataSet(slot)->normalMessage), normal.substr(0, 11));
    EXPECT_EQ(GetDynDataSet(slot)->alarmCheckOn, 0u); // kind 0 does not switch the check on
    const std::string long32(40, 'm');
    EXPECT_EQ(WRSetAlarm(slot, RT_ALARM_LOW, 1, long32.c_str()), 1);
    EXPECT_EQ(std::string(GetDynDataSet(slot)->alarms[1].message), long32.substr(0, 31));
    EXPECT_EQ(GetDynDataSet(slot)->alarmCheckOn, 1u);
    // -1 and 8 lie just outside the valid kinds, on each side; set, change and get all reject them
    // alike.
    for (int kind : {-1, 8, -100})
    {
        EXPECT_EQ(WRSetAlarm(slot, kind, 1, "x"), 0) << kind;
        EXPECT_EQ(WRChangeAlarm(slot, kind, 1, 1, "x"), 0) << kind;
        EXPECT_EQ(WRGetAlarm(slot, kind, nullptr, nullptr, nullptr), 0) << kind;
    }
    // Slot 42 is not defined in this test, so both calls return 0.
    EXPECT_EQ(WRSetAlarm(42, 1, 1, "x"), 0);
    EXPECT_EQ(WRSetSetpoint(42, 1), 0);
    char* message = nullptr;
    EXPECT_EQ(WRGetAlarm(slot, 0, nullptr, nullptr, &message), 1);
    EXPECT_EQ(std::string(message), normal.substr(0, 11));
}

TEST_F(AlarmsTest, LinesWithoutArraysShowTheSetpointAndTheEnabledLimits)
{
    const int slot = DefineSet(1);
    WRSetSetpoint(slot, 50);
    WRSetAlarm(slot, RT_ALARM_HIGH, 75, "High");
    WORD number = 0;
    GrDesc* graph = RangedGraph(
        [&](GrDesc* g) { number = WRSetAlarmLines(g, slot, 0, 1, nullptr, nullptr, nullptr, nullptr); });
    // The lines object is number 3, after the two axes.
    ASSERT_EQ(number, 3);
    auto* lines = reinterpret_cast<AlarmLinesDesc*>(GetObjDesc(graph, number, nullptr));
    // Index 0 is the setpoint line and index 1 the High line; index 2 stays hidden because Low was
    // never set.
    EXPECT_EQ(lines->lines[0].shown, 1);
    EXPECT_EQ(lines->lines[1].shown, 1);
    EXPECT_EQ(lines->lines[2].shown, 0); // Low is not enabled
    EXPECT_EQ(lines->lines[3].shown, 0);
    EXPECT_EQ(lines->lines[1].line.color, WGGetRGBColor(4));
    EXPECT_EQ(lines->r.rt.head.xAxis, 1);
    EXPECT_EQ(lines->r.rt.head.yAxis, 2);
    const RECT& plot = graph->plot;
    const int height = plot.bottom - plot.top;
    // A value v sits v/100 of the plot height above plot.bottom, truncated to an int; with a
    // 400-unit plot, 50 lands 200 units up.
    EXPECT_EQ(lines->lines[0].position, plot.bottom - static_cast<int>(50 * (height / 100.0f)));
    EXPECT_EQ(lines->lines[1].position, plot.bottom - static_cast<int>(75 * (height / 100.0f)));
    // The rectangle spans the shown limit lines, one pixel more on each side.
    EXPECT_EQ(lines->r.rt.head.extent.top, lines->lines[1].position - graph->unitsPerPixelY);
    EXPECT_EQ(lines->r.rt.head.extent.bottom, lines->lines[1].position + graph->unitsPerPixelY);

    // New limits move the lines.
    WRSetAlarm(slot, RT_ALARM_HIGH, 25, "High");
    // WRSetAlarm updates the position in the existing object at once, without a rebuild.
    EXPECT_EQ(lines->lines[1].position, plot.bottom - static_cast<int>(25 * (height / 100.0f)));
}

TEST_F(AlarmsTest, ChangedLimitsReachLinesOnEveryPageInUse)
{
    const int slot = DefineSet(1);
    WRSetAlarm(slot, RT_ALARM_HIGH, 75, "High");
    auto add = [slot](GrDesc* g) { WRSetAlarmLines(g, slot, 0, 1, nullptr, nullptr, nullptr, nullptr); };
    RangedGraph(add);
    GrDesc* middle = RangedGraph(add);
    GrDesc* last = RangedGraph(add);
    ASSERT_EQ(last->page->number, 3);
    HWND window = middle->page->window;
    // Killing the middle page leaves pages 1 and 3 in use; the new limit must still reach page 3,
    // past the removed page.
    KillRTPage(middle->page->number);
    DestroyWindow(window);
    // Object 3 on the last page is that page's lines object.
    auto* lines = reinterpret_cast<AlarmLinesDesc*>(GetObjDesc(last, 3, nullptr));
    const int before = lines->lines[1].position;
    WRSetAlarm(slot, RT_ALARM_HIGH, 20, "High");
    EXPECT_NE(lines->lines[1].position, before);
}

TEST_F(AlarmsTest, MarksTakeTheirLabelsAndSitBesideTheirAxis)
{
    const int slot = DefineSet(1);
    WRSetAlarm(slot, RT_ALARM_LOW, 30, "Low");
    WORD number = 0;
    GrDesc* graph = RangedGraph(
        [&](GrDesc* g)
        {
            // Axis 2 is the Y axis. The label string is read in 12-character fields with trailing
            // blanks trimmed, and each label keeps 11 characters, so "Lower limit!" loses its "!".
            number = WRSetAlarmMarks(g, slot, 2, 2, 8, nullptr, 1, nullptr,
                                     "Set         High        Lower limit!");
            EXPECT_EQ(WRSetAlarmMarks(g, slot, 7, 2, 8, nullptr, 1, nullptr, nullptr), 0); // no such axis
        });
    ASSERT_NE(number, 0);
    auto* marks = reinterpret_cast<AlarmMarksDesc*>(GetObjDesc(graph, number, nullptr));
    EXPECT_EQ(marks->r.direction, 1);
    EXPECT_STREQ(marks->marks[0].label, "Set");
    EXPECT_STREQ(marks->marks[1].label, "High");
    EXPECT_STREQ(marks->marks[2].label, "Lower limit");
    EXPECT_STREQ(marks->marks[3].label, "");
    EXPECT_EQ(marks->marks[2].shown, 1);
    EXPECT_EQ(marks->enlargedSize, 14);
    EXPECT_EQ(marks->axis, 2);

    // plotkit's re-scale after a size change reaches the marks' label font through trendkit's hook.
    RTRemoteRecalc(graph, graph->buildDc, &marks->r.rt.head, 2.0f);
    EXPECT_EQ(marks->enlargedSize, 28);
    EXPECT_EQ(marks->pointSize, 16);
    EXPECT_EQ(marks->font.logFont.lfHeight, -PointsToLogSize(graph, graph->buildDc, 28));
    top.printStyle = 1;
    top.maintainAspect = 0;
    RestoreSize(graph); // as after a print fitted to the paper: the re-scaled size stays
    EXPECT_EQ(marks->font.logFont.lfHeight, -PointsToLogSize(graph, graph->buildDc, 28));
    // A very small factor clamps both sizes at 1, where truncating 0.14 and 0.08 would give 0.
    RTRemoteRecalc(graph, graph->buildDc, &marks->r.rt.head, 0.01f);
    EXPECT_EQ(marks->enlargedSize, 1);
    EXPECT_EQ(marks->pointSize, 1);
}

// A print copy fitted to the paper shrinks the marks' labels with its other texts, and the screen
// gets them back: proportionate style on 2000 x 2000 pixels at 200 dpi keeps 1498 of 2000 rows of a
// 4:3 page.
TEST_F(AlarmsTest, MarksLabelsShrinkOnAFittedPrintCopyAndComeBack)
{
    const int slot = DefineSet(1);
    WRSetAlarm(slot, RT_ALARM_HIGH, 50, "High");
    const char* label = "HHHHHHHHHHH";
    WORD number = 0;
    GrDesc* graph = RangedGraph(
        [&](GrDesc* g)
        { number = WRSetAlarmMarks(g, slot, 1, 0, 8, nullptr, 1, nullptr, "S           HHHHHHHHHHH"); },
        8); // stretched: the copy fills the paper
    ASSERT_NE(number, 0);
    auto* marks = reinterpret_cast<AlarmMarksDesc*>(GetObjDesc(graph, number, nullptr));
    ASSERT_STREQ(marks->marks[1].label, label);
    const kel::testkit::Image screen = Repainted(graph);
    const LONG screenHeight = marks->font.logFont.lfHeight;

    DevDesc* dev = GetDevDesc();
    dev->printerWidth = dev->printerHeight = 2000;
    dev->printerDpiX = dev->printerDpiY = 200;
    top.printStyle = 1;
    top.maintainAspect = 0;
    kel::testkit::Canvas paper(2000, 2000);
    graph->printCopy = paper.Dc();
    MapGraph(graph, paper.Dc());
    // Logical units per point: the screen dpi over 72, scaled by the ratio of the graph's logical
    // height to its device height. The expected print height is that value times the enlarged
    // size, times the 1498/2000 share of rows the page keeps.
    const double unitsPerPoint =
        static_cast<double>(dev->screenDpiY) / 72 * graph->logHeight / graph->devHeight;
    EXPECT_EQ(marks->font.logFont.lfHeight,
              -static_cast<LONG>(marks->enlargedSize * unitsPerPoint * (1498.0 / 2000)));

    // The High label (red) is printed in that font: as wide as the font makes it on the paper.
    HFONT font = CreateFontIndirect(&marks->font.logFont);
    HGDIOBJ old = SelectObject(paper.Dc(), font);
    SIZE extent{};
    GetTextExtentPoint32A(paper.Dc(), label, 11, &extent);
    SelectObject(paper.Dc(), old);
    DeleteObject(font);
    POINT ends[2] = {{0, 0}, {extent.cx, 0}};
    LPtoDP(paper.Dc(), ends, 2);
    const int labelWidth = ends[1].x - ends[0].x;
    ObjectInterpreter(graph, paper.Dc());
    graph->printCopy = nullptr;
    const kel::testkit::Image printed = paper.Pixels();
    Keep(printed, "marks_printed");
    // Pixels whose red exceeds both green and blue by more than 80 are taken as the High label,
    // and the extreme columns give its width.
    int left = printed.width, right = -1;
    for (int y = 0; y < printed.height; ++y)
        for (int x = 0; x < printed.width; ++x)
        {
            const DWORD c = printed.Pixel(x, y);
            if (GetRValue(c) - GetGValue(c) > 80 && GetRValue(c) - GetBValue(c) > 80)
            {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    // The printed width must lie within a tenth of the measured width.
    EXPECT_NEAR(right + 1 - left, labelWidth, labelWidth / 10);

    // After the print the label has its screen height again, in the record and on the screen.
    RestoreSize(graph);
    EXPECT_EQ(marks->font.logFont.lfHeight, screenHeight);
    // The repaint must be identical, pixel for pixel, to the screen captured before the print.
    EXPECT_EQ(kel::testkit::CountDifferences(screen, Repainted(graph), 0), 0);
}

TEST_F(AlarmsTest, AlarmTextIsCheckedAndNamesTheStandingAlarm)
{
    const int slot = DefineSet(2);
    WRSetAlarm(slot, RT_ALARM_HIGH, 10, "Too high");
    {
        kel::testkit::ScriptedPrompts prompts;
        // The prompts are expected in this order: one for slot 9, which does not exist, then two
        // for indexes 2 and -2 on a two-value set.
        prompts.Expect("Bad data set handle - WRSetAlarmText").Reply(IDYES);
        prompts.Expect("Illegal parameter for  - WRSetAlarmText").Reply(IDYES).Times(2);
        RangedGraph(
            [&](GrDesc* g)
            {
                EXPECT_EQ(WRSetAlarmText(g, 9, 0, 0, 0, 0, 0, -1, 0, -1, nullptr, nullptr, 0, 0), 0);
                EXPECT_EQ(WRSetAlarmText(g, slot, 2, 0, 0, 0, 0, -1, 0, -1, nullptr, nullptr, 0, 0), 0);
                EXPECT_EQ(WRSetAlarmText(g, slot, -2, 0, 0, 0, 0, -1, 0, -1, nullptr, nullptr, 0, 0), 0);
            });
    }
    WORD number = 0;
    GrDesc* graph = RangedGraph(
        [&](GrDesc* g) {
            // Index -1 covers all of the set's values; the normal message passed here replaces the
            // set's own, as checked below.
            number = WRSetAlarmText(g, slot, -1, 0.1f, 0.1f, 0.9f, 0.3f, 0, 1, 15, "All good", nullptr, 0, 1);
        });
    ASSERT_EQ(number, 3);
    auto* text = reinterpret_cast<DynTextDesc*>(GetObjDesc(graph, number, nullptr));
    EXPECT_STREQ(GetDynDataSet(slot)->normalMessage, "All good");
    EXPECT_EQ(text->shown, -1);
    EXPECT_EQ(text->colors[0], 0);
    EXPECT_EQ(text->colors[1], 12);
    EXPECT_GT(text->widest, 0);
    // The text adds one real-time user to its graph and one use to the set; the rejected calls
    // above added none.
    EXPECT_EQ(graph->realTimeCount, 1);
    EXPECT_EQ(GetDynDataSet(slot)->useCount, 1);
}

TEST_F(AlarmsTest, AlarmTextWithoutABottomIsAsHighAsItsRowsOfText)
{
    const int one = DefineSet(1), three = DefineSet(3);
    // Heights by the row height rh, 4/3 of the text height.
    const struct
    {
        const char* name;
        int slot, index, layout;
        int (*height)(int rh);
    } cases[] = {
        {"one value", one, 0, 0, [](int rh) { return rh; }},
        {"one value of three", three, 1, 0, [](int rh) { return rh; }},
        {"three in a column", three, -1, 0, [](int rh) { return 4 * rh - rh / 4; }},
        {"three in a row", three, -1, 1, [](int rh) { return 4 * rh / 3; }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        WORD number = 0;
        GrDesc* graph = RangedGraph(
            [&](GrDesc* g)
            {
                number = WRSetAlarmText(g, c.slot, c.index, 0.1f, 0.1f, 0.9f, 0, -1, 0, -1, nullptr, nullptr,
                                        0, c.layout);
            });
        ASSERT_NE(number, 0);
        auto* text = reinterpret_cast<DynTextDesc*>(GetObjDesc(graph, number, nullptr));
        const RECT& r = text->rt.head.extent;
        // A bottom of 0 leaves the height to the rows. With textHeight 12, rh is 16: one value
        // gives 16, a column gives 4*16 - 4 = 60, and a row gives 64/3 = 21.
        EXPECT_EQ(r.bottom - r.top, c.height(4 * text->textHeight / 3));
    }
}

TEST_F(AlarmsTest, AChartWithLinesMarksAndText)
{
    const int slot = DefineSet(2);
    WRSetSetpoint(slot, 50);
    WRSetAlarm(slot, RT_ALARM_HIGH, 80, "Too high");
    WRSetAlarm(slot, RT_ALARM_LOW, 20, "Too low");
    GrDesc* graph = RangedGraph(
        [&](GrDesc* g)
        {
            WRSetAlarmLines(g, slot, 0, 1, nullptr, nullptr, nullptr, nullptr);
            WRSetAlarmMarks(g, slot, 2, 0, 8, nullptr, 1, nullptr, nullptr);
            WRSetAlarmText(g, slot, -1, 0.3f, 0.05f, 0.9f, 0.15f, 0, 1, 15, nullptr, nullptr, 6, 1);
        });
    WGChangePlotBackgnd(graph, RGB(255, 255, 255));
    const float values[] = {90, 40};
    // Value 0 at 90 is above High (80); value 1 at 40 is normal.
    WRUpdateData(slot, values, nullptr);
    InvalidateRect(graph->window, nullptr, TRUE);
    UpdateWindow(graph->window);
    Pump(50);
    const kel::testkit::Image image = kel::testkit::CaptureWindow(graph->window);
    if (const char* keep = std::getenv("KEL_KEEP_SCREENSHOTS"))
        kel::testkit::SavePng(image, std::string(keep) + "/trendkit_alarms.png");
    ASSERT_FALSE(image.Empty());
    // The setpoint line (green) and the High line (red) cross the plot at their values.
    POINT p[3] = {{graph->plot.left + (graph->plot.right - graph->plot.left) / 2, 0}, {0, 0}, {0, 0}};
    auto* lines = reinterpret_cast<AlarmLinesDesc*>(GetObjDesc(graph, 3, nullptr));
    p[1] = {p[0].x, lines->lines[0].position};
    p[2] = {p[0].x, lines->lines[1].position};
    LPtoDP(graph->buildDc, p, 3);
    EXPECT_EQ(image.Pixel(p[1].x, p[1].y), WGGetRGBColor(2));
    EXPECT_EQ(image.Pixel(p[2].x, p[2].y), WGGetRGBColor(4));
    // The first value's cell names its High alarm in the High colour; the second cell is normal.
    auto* text = reinterpret_cast<DynTextDesc*>(GetObjDesc(graph, 5, nullptr));
    POINT cells[2] = {{text->rt.head.extent.left, text->rt.head.extent.top},
                      {text->rt.head.extent.right, text->rt.head.extent.bottom}};
    LPtoDP(graph->buildDc, cells, 2);
    // Layout 1 puts the two values side by side, so the left half is value 0's cell and the right
    // half is value 1's.
    const int middle = (cells[0].x + cells[1].x) / 2;
    EXPECT_GT(image.CountColor(WGGetRGBColor(12), cells[0].x, cells[0].y, middle, cells[1].y), 20);
    EXPECT_EQ(image.CountColor(WGGetRGBColor(12), middle, cells[0].y, cells[1].x, cells[1].y), 0);
    EXPECT_GT(image.CountColor(RGB(0, 0, 0), middle + 2, cells[0].y + 2, cells[1].x - 2, cells[1].y - 2), 20);
}

TEST_F(AlarmsTest, ASetFedByALinkKeepsItsValuesAndReportsTheLinksFailure)
{
    WRSetAlarmProc(RecordAlarm);
    const int slot = DefineSet(1);
    WRSetAlarm(slot, RT_ALARM_HIGH, 4, "H");
    DynDataSetDesc* set = GetDynDataSet(slot);
    alignas(8) static char link[8];
    // With a link set, WRUpdateData keeps the set's current values instead of taking the offered
    // sample.
    set->ddeLink = reinterpret_cast<DdeLink*>(link); // what a DDE conversation leaves in the set
    set->current[0] = 5;
    const float offered = 1;
    WRUpdateData(slot, &offered, nullptr);
    // The offered 1 is ignored, and the check runs on the kept 5, which is above limit 4.
    EXPECT_EQ(set->current[0], 5);
    EXPECT_EQ(AlarmCalls(), (std::vector<AlarmCall>{{slot, 0, RT_ALARM_HIGH, 5, 1}}));

    // The conversation ends: one Fail call, and that sample's limit checks are skipped.
    AlarmCalls().clear();
    set->current[0] = 0;
    set->currentAlarm[0] |= 0x40;
    // The value is now 0, so High would go off, but this update reports only Fail.
    WRUpdateData(slot, &offered, nullptr);
    EXPECT_EQ(AlarmCalls(), (std::vector<AlarmCall>{{slot, 0, RT_ALARM_FAIL, 0, 1}}));
    WRUpdateData(slot, &offered, nullptr);
    // On the next update the limit check runs again, and High goes off for the 0.
    EXPECT_EQ(AlarmCalls().back(), (AlarmCall{slot, 0, RT_ALARM_HIGH, 0, 0}));
    // A new conversation clears Fail; the next check reports it off.
    AlarmCalls().clear();
    // Clearing bit 0x40 is what a new conversation does; the check sees the change and reports
    // Fail off.
    set->currentAlarm[0] &= static_cast<BYTE>(~0x40);
    WRUpdateData(slot, &offered, nullptr);
    EXPECT_EQ(AlarmCalls(), (std::vector<AlarmCall>{{slot, 0, RT_ALARM_FAIL, 0, 0}}));
    // The link is detached before teardown, so cleanup does not treat the static buffer as the
    // set's link.
    set->ddeLink = nullptr;
}

} // namespace
} // namespace trendkit::test
