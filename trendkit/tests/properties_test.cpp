// plotkit's property accessors on every object type that has the property, plotkit's own and the
// real-time ones: a table of property x type -> result, read back through the get call; types
// without the property fail with message 29 (or quietly where that is the rule).
#include "Bargraphs.h"
#include "Printing.h"
#include "Meters.h"
#include "TrendkitFixture.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace trendkit::test
{
namespace
{

using kel::testkit::ScriptedPrompts;

// Fixture that builds one graph holding an object of every kind the property accessors are tried
// on. Each WORD field keeps the number its creating call returned, and 0 means "not made". SetUp
// asserts that none is 0, so each test can pass any of them straight to an accessor.
class PropertiesTest : public TrendkitTest
{
protected:
    // The four x positions are shared by both pointer-defined sets; y holds the four values of the
    // plain "points" set.
    std::vector<float> x{10, 30, 50, 70};
    std::vector<float> y{10, 20, 10, 20};
    // Twelve values for the group set: 4 points times 3 series, matching the 4 and 3 given to
    // WGDefineGroupDataSetPtr.
    std::vector<float> triples{10, 20, 15, 20, 30, 25, 10, 25, 20, 5, 10, 8};
    // Global block of three floats handed to WGPieChart. SetUp allocates it and TearDown frees it
    // once the base fixture has torn down.
    HGLOBAL pieValues = nullptr;
    WORD lineCurve = 0, barCurve = 0, group = 0, legend = 0, pieChart = 0, rect = 0, pieShape = 0, line = 0;
    WORD alarmLines = 0, scroll = 0, scrollBars = 0, bars = 0, dynText = 0, message = 0, meter = 0;
    WORD annunciator = 0;
    WORD arrow = 0, gridAxis = 0, labels = 0, timeLabels = 0; // plotkit's shapes and axes, time labels
    WORD text = 0, polygon = 0; // a text to turn, a polygon framed 9 pixels wide
    // The graph RangedGraph returns in SetUp; every test passes it to the accessors under test.
    GrDesc* graph = nullptr;
    // slot is bound by the scroll graph, the dynamic bars, the dynamic text and the scroll graph's
    // copy test. one is bound by the alarm lines, scroll bargraph, message, meter and annunciator.
    int slot = 0, one = 0; // the data sets: four values, one value

    // The sets are defined before RangedGraph because the build callback binds objects to them by
    // number.
    void SetUp() override
    {
        TrendkitTest::SetUp();
        const int set = WGDefineDataSetPtr("points", x.data(), y.data(), 4);
        const int groupSet = WGDefineGroupDataSetPtr("triples", x.data(), triples.data(), 4, 3);
        // GHND gives zero-filled movable memory. It is locked only to write three 1s, so the pie's
        // three slices come out equal.
        pieValues = GlobalAlloc(GHND, 3 * sizeof(float));
        auto* v = static_cast<float*>(GlobalLock(pieValues));
        v[0] = v[1] = v[2] = 1;
        GlobalUnlock(pieValues);
        slot = DefineSet(4);
        one = DefineSet(1);
        // Four identical blue entries, read by the pie chart per slice and by the dynamic bars per
        // bar. Tests can then check that changing one member leaves the others at RGB(0, 0, 200).
        const COLORREF fills[4] = {RGB(0, 0, 200), RGB(0, 0, 200), RGB(0, 0, 200), RGB(0, 0, 200)};
        const int borders[4] = {0, 0, 0, 0};
        // One 42-character text row holding "Message", the row width the message call reads.
        const char texts[42] = "Message";
        // RangedGraph runs the callback on the graph under construction, so every object is made
        // through g->buildDc. The WG creators return int and are narrowed to WORD here; the WR
        // creators already return WORD.
        graph = RangedGraph(
            [&, this](GrDesc* g)
            {
                HDC dc = g->buildDc;
                lineCurve = static_cast<WORD>(WGLinePlot(g, dc, set, FALSE, FALSE));
                barCurve = static_cast<WORD>(WGBargraph(g, dc, set, 4, 3, 6, RGB(0, 0, 200), 255, -1));
                group = static_cast<WORD>(
                    WGGroupBargraph(g, dc, groupSet, 4, 3, 6, 0, nullptr, nullptr, nullptr));
                legend =
                    static_cast<WORD>(WGLegendPtr(g, dc, 0.7f, 0.1f, 0.2f, 0.1f, 0, 1, 0, 15, 0, "Curve"));
                pieChart = static_cast<WORD>(WGPieChart(g, dc, pieValues, 3, 0, 1, 0, 0.3f, 0.5f, 0.5f, fills,
                                                        nullptr, nullptr, nullptr));
                rect = static_cast<WORD>(WGRectangleNorm(g, dc, 0.1f, 0.1f, 0.2f, 0.2f, 0, 1, TRUE, 0));
                pieShape = static_cast<WORD>(
                    WGPieNorm(g, dc, 0.3f, 0.1f, 0.4f, 0.2f, 0.4f, 0.15f, 0.35f, 0.1f, 0, 1, TRUE, 0));
                line = static_cast<WORD>(WGLineNorm(g, dc, 0.1f, 0.3f, 0.2f, 0.3f));
                // The alarm lines are bound to the one-value set. The line-colour test treats
                // member 2 as present and member 5 as absent.
                alarmLines = WRSetAlarmLines(g, one, 0, 1, nullptr, nullptr, nullptr, nullptr);
                scroll = WRSetScrollGraph(g, slot, 1, 0.5f, 1, 0, nullptr, nullptr, nullptr);
                scrollBars = WRSetScrollBargraph(g, one, 0, 5, 0.5f, 1, 3, RGB(0, 0, 200), 1);
                // Four bars drawn from the four-value set, with fills and borders giving each bar
                // its own entry.
                bars = WRSetBargraph(g, slot, 0, 0, 10, 40, 0, fills, nullptr, borders);
                dynText = WRSetDynText(g, slot, 0, 0.1f, 0.8f, 0.3f, 0.9f, 0, 1, nullptr, 15, 0, 4, 1, 0, 0);
                message = WRSetMessage(g, one, 0, 0.5f, 0.8f, 0, 1, 15, 1, texts, nullptr);
                const int colours[2] = {0, 0};
                meter = WRSetMeter(g, one, -1, 0, 100, 0.8f, 0.6f, 0.2f, 0, 180, 2, colours, 0.06f, 20, 1, 0,
                                   4, 0, 1, 1, 1, 0, 0, 0, nullptr);
                arrow = static_cast<WORD>(WGArrowNorm(g, dc, 0.55f, 0.25f, 0.75f, 0.25f, 5, 5, 1, 1, 1));
                // The grid is drawn on this X axis and the labels are hung from it. The redraw
                // test later turns the grid off and changes the labels' precision.
                gridAxis = static_cast<WORD>(WGDrawXAxis(g, dc, 20, 1, 0));
                WGDrawGrid(g, gridAxis, 2);
                labels = static_cast<WORD>(WGLabelAxis(g, dc, gridAxis, 7, 0, 3, 0, nullptr));
                // The string has descenders ("gy"). The redraw test turns it by 45 degrees, where
                // those descenders reach the corners of its box.
                text = static_cast<WORD>(WGTextNorm(g, dc, "gas pressure gy", 0.35f, 0.6f, 6, 0));
                const float px[4] = {0.55f, 0.7f, 0.68f, 0.5f}, py[4] = {0.35f, 0.4f, 0.6f, 0.55f};
                polygon = static_cast<WORD>(WGPolygonNorm(g, dc, px, py, 4, 12, 9, FALSE, 0));
                // The time axis's number is only needed to hang the time labels on it.
                const int time = WRDrawTimeAxis(g, 20, 1, 0, 1, 0);
                timeLabels = WRLabelTimeAxis(g, time, 0, 0, 0, 10, 0, 0, 0, 0, nullptr);
                // WRSetAnnun's return value is not used. The object is looked for in the slot
                // after the cursor as it stood before the call. It is accepted only if its record
                // has the annunciator type; otherwise annunciator stays 0 and the check below
                // stops SetUp.
                const WORD before = static_cast<WORD>(g->cursor);
                WRSetAnnun(g, one, 4, 1, nullptr, nullptr, RGB(255, 255, 0), 1, 1, nullptr, 0);
                if (ObjDesc* o = GetObjDesc(g, before + 1, nullptr); o && o->type == RT_TYPE_ANNUNCIATOR)
                    annunciator = static_cast<WORD>(before + 1);
            });
        // An ASSERT in SetUp ends SetUp at the first 0. A missing object therefore fails here, not
        // deep inside a test.
        for (WORD n : {lineCurve,  barCurve, group,      legend,     pieChart, rect,    pieShape, line,
                       alarmLines, scroll,   scrollBars, bars,       dynText,  message, meter,    annunciator,
                       arrow,      gridAxis, labels,     timeLabels, text,     polygon})
            ASSERT_NE(n, 0);
    }
    // The pie block is freed only after the base TearDown has run, so it stays allocated through
    // that teardown.
    void TearDown() override
    {
        TrendkitTest::TearDown();
        GlobalFree(pieValues);
    }

    // One table row: change() runs the setter and must return changed; get() then runs the getter
    // and must return read; message tells whether the error prompt must appear.
    struct Row
    {
        std::string what;
        std::function<long()> change; // the change call's result
        long changed;
        std::function<long()> get; // what the get call reads back
        long read;
        bool message = false; // message 29 "Illegal editing function for"
    };
    // Each row gets its own ScriptedPrompts, so a prompt raised by one row cannot count for
    // another. change() is run before get(), so the getter reads what the setter left. The last
    // check compares "any prompt recorded" with message: a row without message must raise none,
    // and a row with it at least one.
    void Run(const std::vector<Row>& rows)
    {
        for (const Row& r : rows)
        {
            SCOPED_TRACE(r.what);
            ScriptedPrompts prompts;
            if (r.message)
                prompts.Expect("Illegal editing function for").Reply(IDOK).AnyTimes();
            EXPECT_EQ(r.change(), r.changed);
            EXPECT_EQ(r.get(), r.read);
            EXPECT_EQ(!prompts.Prompts().empty(), r.message);
        }
    }
};

const COLORREF kRed = RGB(255, 0, 0); // palette entry 12: the palette types read it back exactly

// The setter results use long{...}, where brace initialisation rejects any narrowing at compile
// time. The getter's COLORREF uses long(...) because it is unsigned, and braces would not compile
// there.
TEST_F(PropertiesTest, AreaColourOnEveryType)
{
    // set and get return thunks rather than calling at once, so Run decides when each call happens
    // and inside which prompt scope; n and member are captured by value.
    auto set = [this](WORD n, int member)
    { return [=, this] { return long{WGChangeAreaColor(graph, n, kRed, member)}; }; };
    auto get = [this](WORD n, int member)
    { return [=, this] { return long(WGGetAreaColor(graph, n, member)); }; };
    // Types with an area return 1 and read kRed back. The line shape and the bar-less scroll graph
    // return 0, read back 0, and raise the message.
    Run({
        {"bar curve", set(barCurve, 0), 1, get(barCurve, 0), long(kRed)},
        {"group series 2", set(group, 1), 1, get(group, 1), long(kRed)},
        {"legend", set(legend, 0), 1, get(legend, 0), long(kRed)},
        {"pie chart slice 2", set(pieChart, 1), 1, get(pieChart, 1), long(kRed)},
        {"rectangle", set(rect, 0), 1, get(rect, 0), long(kRed)},
        {"pie shape", set(pieShape, 0), 1, get(pieShape, 0), long(kRed)},
        {"scroll bargraph", set(scrollBars, 0), 1, get(scrollBars, 0), long(kRed)},
        {"dynamic bars, bar 3", set(bars, 2), 1, get(bars, 2), long(kRed)},
        {"dynamic text", set(dynText, 0), 1, get(dynText, 0), long(kRed)},
        {"message", set(message, 0), 1, get(message, 0), long(kRed)},
        {"meter", set(meter, 0), 1, get(meter, 0), long(kRed)},
        {"annunciator value 1", set(annunciator, 0), 1, get(annunciator, 0), long(kRed)},
        {"line shape", set(line, 0), 0, get(line, 0), 0, true},
        {"scroll graph without bars", set(scroll, 0), 0, get(scroll, 0), 0, true},
    });
    // The rows changed only pie member 1 and bar member 2. Member 0 of each must still hold the
    // blue from fills.
    EXPECT_EQ(WGGetAreaColor(graph, pieChart, 0), RGB(0, 0, 200)) << "the other slices keep theirs";
    EXPECT_EQ(WGGetAreaColor(graph, bars, 0), RGB(0, 0, 200));
}

TEST_F(PropertiesTest, BarWidthOnEveryType)
{
    // The world runs 0..100 across: a width of 5 is 5 % of the category span.
    auto set = [this](WORD n) { return [=, this] { return long{WGChangeBarWidth(graph, n, 5)}; }; };
    // The getter scales by 100 and rounds, so float error in the stored width cannot break an
    // exact comparison. -100 marks a read that failed.
    auto get = [this](WORD n)
    {
        return [=, this]
        {
            float width = -1;
            return WGGetBarWidth(graph, n, &width) ? std::lround(width * 100) : -100;
        };
    };
    // Three ways to fail are kept apart. The line curve accepts the change (1) but has no width to
    // read. The bar-less scroll graph returns 0 without a prompt. The rectangle returns 0 and
    // raises the message.
    Run({
        {"bar curve", set(barCurve), 1, get(barCurve), 500},
        {"group", set(group), 1, get(group), 500},
        {"dynamic bars", set(bars), 1, get(bars), 500},
        {"scroll bargraph", set(scrollBars), 1, get(scrollBars), 500},
        {"line curve: nothing to write, no failure", set(lineCurve), 1, get(lineCurve), -100},
        {"scroll graph without bars: quietly none", set(scroll), 0, get(scroll), -100},
        {"rectangle", set(rect), 0, get(rect), -100, true},
    });
    // AsBars views the bars' record; its dirty flag must be set by the width change.
    EXPECT_EQ(AsBars(GetObjDesc(graph, bars, nullptr))->g.dirty, 1) << "the bars lay themselves out again";
}

// Hatch style 3 is set on one member per type. The rectangle's failed read gives -1, along with
// the message.
TEST_F(PropertiesTest, HatchOnEveryType)
{
    auto set = [this](WORD n, int member)
    { return [=, this] { return long{WGChangeHatchStyle(graph, n, 3, member)}; }; };
    auto get = [this](WORD n, int member)
    { return [=, this] { return long{WGGetHatchStyle(graph, n, member)}; }; };
    Run({
        {"bar curve", set(barCurve, 0), 1, get(barCurve, 0), 3},
        {"group series 3", set(group, 2), 1, get(group, 2), 3},
        {"pie chart slice 3", set(pieChart, 2), 1, get(pieChart, 2), 3},
        {"dynamic bars, bar 2", set(bars, 1), 1, get(bars, 1), 3},
        {"rectangle", set(rect, 0), 0, get(rect, 0), -1, true},
    });
    // Members the table did not touch (group series 1, pie slice 1) read 255.
    EXPECT_EQ(WGGetHatchStyle(graph, group, 0), 255);
    EXPECT_EQ(WGGetHatchStyle(graph, pieChart, 0), 255);
}

// The colour is given as palette index 12, and WGGetLineColor reads the index back.
TEST_F(PropertiesTest, LineColourReachesEachMembersLine)
{
    auto set = [this](WORD n, int member)
    { return [=, this] { return long{WGChangeLineColor(graph, n, 12, member)}; }; };
    auto get = [this](WORD n, int member)
    { return [=, this] { return long{WGGetLineColor(graph, n, member)}; }; };
    // Alarm-line member 5 returns 0 and reads 0 without a prompt, unlike the rows that set
    // message.
    Run({
        {"pie chart slice 2", set(pieChart, 1), 1, get(pieChart, 1), 12},
        {"group series 2", set(group, 1), 1, get(group, 1), 12},
        {"alarm line 3", set(alarmLines, 2), 1, get(alarmLines, 2), 12},
        {"scroll trace", set(scroll, 0), 1, get(scroll, 0), 12},
        {"dynamic bar 2's border", set(bars, 1), 1, get(bars, 1), 12},
        {"meter needle", set(meter, 0), 1, get(meter, 0), 12},
        {"rectangle's frame", set(rect, 0), 1, get(rect, 0), 12},
        {"alarm line 6: none", set(alarmLines, 5), 0, get(alarmLines, 5), 0},
    });
    // Only member 1 of the pie and of the group was changed, so member 0 must not read 12.
    EXPECT_NE(WGGetLineColor(graph, pieChart, 0), 12) << "slice 1's line is its own";
    EXPECT_NE(WGGetLineColor(graph, group, 0), 12);
    // The RGB getter turns index 12 into kRed, as kRed's comment says for palette entry 12.
    EXPECT_EQ(WGGetLineColorRGB(graph, pieChart, 1), kRed);
    // The meter keeps its needle colour as an RGB value, so index 12 is stored there as kRed.
    EXPECT_EQ(reinterpret_cast<MeterDesc*>(GetObjDesc(graph, meter, nullptr))->needles[0].colour, kRed);
}

// Every change an accessor makes, redrawn with WGRedrawObject, shows as a full repaint would: the
// object invalidates all that it draws (the bars anywhere in the plot, whatever their rectangle).
TEST_F(PropertiesTest, AChangeRedrawnWithTheObjectLooksLikeAFullRepaint)
{
    // Eight updates with changing values give the bound objects varying values to draw. For
    // example, i = 0 sends {20, 40, 60, 80} and 30, and i = 7 sends {27, 40, 60, 59} and 65.
    for (int i = 0; i < 8; ++i)
    {
        const float four[4] = {20.0f + i, 40, 60, 80 - 3.0f * i}, single = 30.0f + 5 * i;
        WRUpdateData(slot, four, graph);
        WRUpdateData(one, &single, graph);
    }
    // Green differs from the blue fills, so an area change shows up wherever the object draws it.
    const COLORREF kGreen = RGB(0, 160, 0);
    // These factories return void thunks and ignore the accessors' results; this test judges only
    // by pixels.
    auto area = [this, kGreen](WORD n, int member) { return [=, this] { WGChangeAreaColor(graph, n, kGreen, member); }; };
    auto width = [this](WORD n) { return [=, this] { WGChangeBarWidth(graph, n, 2); }; };
    auto hatch = [this](WORD n, int member) { return [=, this] { WGChangeHatchStyle(graph, n, 3, member); }; };
    // A pen change sets both colour index 12 and width 3, so the wider line must also be fully
    // redrawn.
    auto pen = [this](WORD n, int member)
    {
        return [=, this]
        {
            WGChangeLineColor(graph, n, 12, member);
            WGChangeLineWidth(graph, n, 3, member);
        };
    };
    // Each case names the object passed to WGRedrawObject after its change. That object alone must
    // repaint everything the change affected.
    const struct
    {
        const char* what;
        WORD number;
        std::function<void()> change;
    } cases[] = {
        {"bar curve colour", barCurve, area(barCurve, 0)},
        {"group series 2 colour", group, area(group, 1)},
        {"legend colour", legend, area(legend, 0)},
        {"pie chart slice 2 colour", pieChart, area(pieChart, 1)},
        {"rectangle colour", rect, area(rect, 0)},
        {"pie shape colour", pieShape, area(pieShape, 0)},
        {"scroll bargraph colour", scrollBars, area(scrollBars, 0)},
        {"dynamic bars colours", bars,
         [&]
         {
             // All four bars are recoloured, so each bar's own rectangle must be repainted.
             for (int b = 0; b < 4; ++b)
                 area(bars, b)();
         }},
        {"dynamic text colour", dynText, area(dynText, 0)},
        {"message colour", message, area(message, 0)},
        {"meter colour", meter, area(meter, 0)},
        {"bar curve width", barCurve, width(barCurve)},
        {"group width", group, width(group)},
        {"dynamic bars width", bars, width(bars)},
        {"scroll bargraph width", scrollBars, width(scrollBars)},
        {"bar curve hatch", barCurve, hatch(barCurve, 0)},
        {"group hatch", group, hatch(group, 2)},
        {"pie chart hatch", pieChart, hatch(pieChart, 2)},
        {"dynamic bars hatch", bars, hatch(bars, 1)},
        {"pie chart line", pieChart, pen(pieChart, 1)},
        {"group line", group, pen(group, 1)},
        {"alarm line", alarmLines, pen(alarmLines, 0)},
        {"scroll trace", scroll, pen(scroll, 0)},
        {"dynamic bar border", bars, pen(bars, 1)},
        {"meter needle", meter, pen(meter, 0)},
        {"rectangle frame", rect, pen(rect, 0)},
        {"line shape", line, pen(line, 0)},
        {"line curve", lineCurve, pen(lineCurve, 0)},
        // What plotkit's own objects draw beyond their rectangle, and where they drew before a change.
        {"arrow heads 5 x 5 to 30 x 20", arrow, [&] { WGChangeArrow(graph, arrow, 30, 20); }},
        {"grid off", gridAxis, [&] { WGToggleGrid(graph, gridAxis, 2, FALSE); }},
        {"label precision 3 to 0", labels, [&] { WGChangeLabelsPrec(graph, labels, 0); }},
        {"pie slice exploded", pieChart, [&] { WGChangePieExpl(graph, pieChart, 0.4f, 0); }},
        {"pie slice taken back", pieChart, [&] { WGChangePieExpl(graph, pieChart, 0, 0); }},
        {"pie texts outside", pieChart, [&] { WGChangePieTextPos(graph, pieChart, 1); }},
        {"rectangle moved in fractions", rect,
         [&] { WGChangeObjectCoordNorm(graph, rect, 0.3f, 0.6f, 0.45f, 0.7f); }},
        {"rectangle moved on the axes, not redrawn", rect,
         [&] { WGChangeObjectCoord(graph, rect, 60, 20, 70, 30, FALSE); }},
        {"time labels to hh:mm:ss", timeLabels, [&] { WRChangeTimeLabelsFormat(graph, timeLabels, 1); }},
        {"meter moved, not redrawn", meter,
         [&] { WRChangeMeterCenter(graph, meter, 0.3f, 0.4f, 0.25f, FALSE); }},
        // A turned text is redrawn where its glyphs lie, before and after (centred: a change moves
        // both ends; descenders at both ends reach the corners of its turned box).
        {"text turned to 45 degrees and grown to 24 points", text,
         [&] { WGChangeFont(graph, text, nullptr, 24, 450, 400, 0, 0); }},
        {"45-degree text shortened", text, [&] { WGChangeString(graph, text, "gy", 0); }},
        // A frame drawn on the outline leaves half its pen outside the points.
        {"polygon frame 9 pixels to 1", polygon, [&] { WGChangeLineWidth(graph, polygon, 1, 0); }},
    };
    // The annunciator's panel (it and the objects after it) covers the whole graph: what lies under
    // it is seen without it.
    for (int n = annunciator; n <= graph->capacity; ++n)
        if (plotkit::ObjectAt(graph, n))
            WGShowObject(graph, n, FALSE);
    // The graph is repainted once, after the panel is hidden and before any case changes it.
    Repainted(graph);
    // The cases build on each other, each starting from what the previous ones left; for example,
    // the pie slice is exploded and then taken back.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        c.change();
        // Only this object is redrawn. ExpectLikeRepaint then compares the window with a full
        // repaint of the graph.
        WGRedrawObject(graph, c.number, TRUE);
        ExpectLikeRepaint(graph, c.what);
    }
}

// Row order matters. Each refused change is checked against the type the row before it set (11,
// then 9), showing that a refusal leaves the type unchanged.
TEST_F(PropertiesTest, PlotTypeOfCurvesAndThePieShape)
{
    auto set = [this](WORD n, int kind)
    { return [=, this] { return long{WGChangePlotType(graph, n, kind)}; }; };
    auto get = [this](WORD n) { return [=, this] { return long{WGGetPlotType(graph, n)}; }; };
    Run({
        {"pie shape to 11", set(pieShape, 11), 1, get(pieShape), 11},
        {"pie shape to 3: refused", set(pieShape, 3), 0, get(pieShape), 11},
        {"curve to 9", set(lineCurve, 9), 1, get(lineCurve), 9},
        {"curve to 2: refused", set(lineCurve, 2), 0, get(lineCurve), 9},
    });
}

TEST_F(PropertiesTest, AMeterLaysItsDialOutAgainWhenItsGraphMoves)
{
    // regeometry is read straight from the meter's record: 0 after a repaint, and 1 once the graph
    // has moved.
    auto* m = reinterpret_cast<MeterDesc*>(GetObjDesc(graph, meter, nullptr));
    Repainted(graph);
    ASSERT_EQ(m->regeometry, 0);
    float x = 0, y = 0, x2 = 0, y2 = 0;
    WGGetGraphPos(graph, &x, &y, &x2, &y2);
    // The graph keeps its top-left corner and shrinks to 80 % in each direction. For example, x =
    // 0.1 and x2 = 0.9 give a new right edge of 0.1 + 0.8 × 0.8 = 0.74.
    WGChangeGraphPos(graph, x, y, x + (x2 - x) * 0.8f, y + (y2 - y) * 0.8f);
    EXPECT_EQ(m->regeometry, 1);
}

TEST_F(PropertiesTest, APrintCopyDrawsFromCopiesOfTheLiveSets)
{
    // live is the four-value set (through the dynamic text) and liveOne the one-value set (through
    // the meter).
    DynDataSetDesc* live = reinterpret_cast<RtObjDesc*>(GetObjDesc(graph, dynText, nullptr))->dataSet;
    DynDataSetDesc* liveOne = reinterpret_cast<RtObjDesc*>(GetObjDesc(graph, meter, nullptr))->dataSet;
    const float before[4] = {1, 2, 3, 4};
    // Written before copying, so the copy is made while value 0 is 1.
    WRUpdateData(slot, before, graph);
    HGLOBAL pairs = nullptr;
    // HXCopyGraph returns the copy as a global block, and through pairs a list pairing each live
    // set with its copy.
    HGLOBAL temp = HXCopyGraph(graph, &pairs);
    ASSERT_NE(temp, nullptr);
    auto* copy = static_cast<GrDesc*>(GlobalLock(temp));
    auto setOf = [](GrDesc* g, WORD n)
    { return reinterpret_cast<RtObjDesc*>(GetObjDesc(g, n, nullptr))->dataSet; };
    // One copy per live set, shared by the copied objects bound to it.
    const auto* list = static_cast<const plotkit::DataSetPairList*>(GlobalLock(pairs));
    // Two pairs, one for each of the two live sets the graph's objects are bound to.
    ASSERT_EQ(list->count, 2);
    DynDataSetDesc* copied = setOf(copy, dynText);
    EXPECT_NE(copied, live);
    EXPECT_EQ(setOf(copy, bars), copied);
    EXPECT_EQ(setOf(copy, scroll), copied);
    EXPECT_NE(setOf(copy, meter), liveOne);
    EXPECT_EQ(setOf(copy, message), setOf(copy, meter));
    EXPECT_TRUE(IsDynDataSetValid(copied));
    // New data reach the live objects only: the copy shows the values it was made with.
    const float after[4] = {9, 9, 9, 9};
    // Only the live graph is passed to the update, so the copy's set must still hold 1 while the
    // live one holds 9.
    WRUpdateData(slot, after, graph);
    EXPECT_EQ(copied->current[0], 1.0f);
    EXPECT_EQ(live->current[0], 9.0f);
    // Destroying the temporary graph through its pair list must invalidate the copied set, while
    // the live objects keep their original set pointers.
    HXDestroyTempGraph(temp, pairs);
    EXPECT_FALSE(IsDynDataSetValid(copied));
    EXPECT_EQ(setOf(graph, dynText), live) << "the live objects keep their sets";
    EXPECT_EQ(setOf(graph, meter), liveOne);
}

} // namespace
} // namespace trendkit::test
