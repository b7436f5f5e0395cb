// The histogram and gas library displays on the offscreen backend: built in a document's view, fed
// bar by bar as the histogram scan feeds them and gas by gas as the library does, zoomed, scaled and
// stored in the document file.
#include "DisplayFixture.h"

#include "analysis/Library.h"
#include "displays/BarDisplay.h"
#include "displays/ChartHost.h"
#include "displays/ChartTextLayout.h"
#include "displays/LibDisplay.h"
#include "doc/KelDoc.h"
#include "foundation/AppUiState.h"
#include "model/AnalogData.h"
#include "model/Units.h"
#include "res/resource.h"
#include "testkit/DialogDriver.h"
#include "testkit/Image.h"
#include "testkit/ScriptedPrompts.h"
#include "testkit/TempDir.h"
#include "testkit/UiTest.h"

#include <afxwin.h>
#include <plotkit.h>
#include <trendkit.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{

// A residual-gas histogram: water, nitrogen, oxygen and argon over a floor.
float Height(int mass)
{
    // Only these masses carry peaks. Every other mass reads the floor of 2e-10, and the scale
    // tests expect that floor as the linear bottom and round it down to 1e-10 on a log axis.
    switch (mass)
    {
    case 2:
        return 3e-8f;
    case 17:
        return 8e-8f;
    case 18:
        return 4e-7f;
    case 28:
        return 2e-7f;
    case 32:
        return 5e-8f;
    case 40:
        return 6e-9f;
    case 44:
        return 1e-8f;
    default:
        return 2e-10f;
    }
}

// Histogram builds the bar settings, NewBar makes a display on them, Feed plays a scan into it,
// and XRange, YRange and Shot read back what the chart then holds. The settings are the document's
// own, so a change made through them reaches the display built on them.
class BarDisplayTest : public DisplayTest
{
protected:
    // The histogram settings over first..last, linear unless told.
    CAnalogData& Histogram(int first, int last, bool log = false)
    {
        // Slot 2 of the analog settings is the histogram's. The library tests in this fixture use
        // slot 4.
        CAnalogData& s = *m_doc->GetAnalogSettings(2);
        s.m_startMass = first;
        s.m_stopMass = last;
        s.m_logScale = log ? 1 : 0;
        // Each histogram starts on a linear range of 0..5e-7 in this colour. The recolour test
        // expects no pixel of RGB(40, 90, 200) to be left once a new colour is chosen.
        s.m_pressureBottom = 0.0f;
        s.m_pressureTop = 5e-7f;
        s.m_barColour = static_cast<int32_t>(RGB(40, 90, 200));
        // UpdateDerived works out the point count from the masses. The tests expect 50 for 1..50
        // and 301 for 0..300, since both ends count.
        s.UpdateDerived();
        return s;
    }
    // Position 0 is the page's upper pane. The total-pressure test builds one at position 2 as the
    // lower pane of a split page.
    CBarDisplay* NewBar(CAnalogData& s, int position = 0) { return NewDisplay<CBarDisplay>(&s, position); }
    // Each call writes the height of the mass under the display's next bar: the start mass plus
    // CurrentBar. After a sweep wraps, feeding starts again at the start mass. For example, with a
    // start of 20 and CurrentBar 8, the value is Height(28), which is 2e-7.
    static void Feed(CBarDisplay* display, const CAnalogData& s, int bars)
    {
        for (int i = 0; i < bars; ++i)
        {
            float value = Height(s.m_startMass + display->CurrentBar());
            display->UpdateData(&value, 0);
        }
    }
    static std::pair<float, float> XRange(CBarChartDisplay* display)
    {
        // The intercept is read only because the call fills it in; these helpers return just the
        // two ends of the axis.
        float lo = 0, hi = 0, intercept = 0;
        WGGetAxisRange(display->GetGraph(), display->Objects().m_xAxis, &lo, &hi, &intercept);
        return {lo, hi};
    }
    static std::pair<float, float> YRange(CBarChartDisplay* display)
    {
        float lo = 0, hi = 0, intercept = 0;
        WGGetAxisRange(display->GetGraph(), display->Objects().m_yAxis, &lo, &hi, &intercept);
        return {lo, hi};
    }
    static kel::testkit::Image Shot(CDisplay* display, const char* name)
    {
        // Invalidating and then calling UpdateWindow paints the chart at once, so the capture
        // shows the state just set and not a stale frame.
        HWND window = display->GetGraph()->window;
        InvalidateRect(window, nullptr, TRUE);
        UpdateWindow(window);
        kel::testkit::Image image = kel::testkit::CaptureWindow(window);
        Keep(image, name);
        return image;
    }
};

TEST(BarRows, TenMassesARowTheLastRowHoldingTheRest)
{
    const struct
    {
        int count, first, last;
        int rows, lastSize;
        float lastRowFirst;
    } cases[] = {
        {5, 3, 7, 1, 5, 3},     {10, 1, 10, 1, 10, 1},     {11, 1, 11, 2, 1, 11}, {300, 1, 300, 30, 0, 291},
        {25, 20, 44, 3, 5, 40}, {400, 1, 400, 30, 0, 291}, // more than the display holds: the first 300
                                                           // masses
    };
    for (const auto& c : cases)
    {
        BarRowList rows;
        // count is the number of masses in the scan; first and last give its ends.
        LayOutRows(rows, c.count, c.first, c.last);
        SCOPED_TRACE(c.count);
        EXPECT_EQ(rows.rowCount, c.rows);
        EXPECT_EQ(rows.lastRowSize, c.lastSize);
        EXPECT_EQ(rows.first[0], static_cast<float>(c.first));
        EXPECT_EQ(rows.first[rows.rowCount - 1], c.lastRowFirst);
        // A lastRowSize of 0 marks a full last row, so ValuesInRow reports 10 for it. With 300
        // masses the count is 30 rows of ten.
        EXPECT_EQ(ValuesInRow(rows, rows.rowCount - 1), c.lastSize != 0 ? c.lastSize : 10);
        // The rows are contiguous: each one starts one mass after the row before it ends.
        for (int i = 1; i < rows.rowCount; ++i)
            EXPECT_EQ(rows.first[i], rows.last[i - 1] + 1.0f);
        // The last row ends at the last mass that has a bar.
        EXPECT_EQ(rows.last[rows.rowCount - 1], static_cast<float>(std::min(c.last, c.first + 299)));
    }
}

TEST_F(BarDisplayTest, ASweepLongerThanTheBarsKeepsTheFirstBarsAndEndsWithTheSweep)
{
    // 0..300 is 301 masses: one more than the display holds.
    CAnalogData& s = Histogram(0, 300);
    // The range 0..300 is inclusive at both ends, which makes 301 points: one more than the 300
    // bars the display holds.
    ASSERT_EQ(s.m_pointCount, 301);
    CBarDisplay* display = NewBar(s);
    ASSERT_NE(display->GetGraph(), nullptr);
    // The 300 bars make 30 rows of ten. Mass 300 has no bar.
    EXPECT_EQ(display->RowCount(), 30);
    std::vector<float> sweep(301);
    // Each value is distinct (1e-9 times its index plus one), so a value written to the wrong bar
    // shows up in the comparisons below.
    for (int i = 0; i < 301; ++i)
        sweep[i] = 1e-9f * static_cast<float>(i + 1);
    for (int i = 0; i < 300; ++i)
        display->UpdateData(&sweep[i], 0);
    EXPECT_EQ(display->CurrentBar(), 300) << "the sweep is not over yet";
    // The marker is placed at the start mass plus the index of the bar just written: 0 + 299.
    EXPECT_FLOAT_EQ(display->ProgressX(), 299.0f) << "the marker stays on the last bar";
    // The 301st value ends the sweep. CurrentBar wraps to 0, and the mass read-out shows 300, the
    // sweep's last mass, even though that value has no bar.
    display->UpdateData(&sweep[300], 0);
    EXPECT_EQ(display->CurrentBar(), 0);
    float mass = 0, previous = 0;
    WRGetLastData(display->BarObjects().m_nMassIndexSet, &mass, &previous);
    EXPECT_FLOAT_EQ(mass, 300.0f);
    // No value ran past the bars onto the first ones.
    EXPECT_EQ(std::vector<float>(display->Values(), display->Values() + 300),
              std::vector<float>(sweep.begin(), sweep.begin() + 300));
    float row[10] = {}, before[10] = {};
    // Row set 29 holds bars 290..299, so its tenth entry is the value of bar 299.
    WRGetLastData(display->Objects().m_rowSets[29], row, before);
    EXPECT_FLOAT_EQ(row[9], sweep[299]);
    // The next sweep starts again at the first bar.
    display->UpdateData(&sweep[0], 0);
    // The first value of the next sweep moves CurrentBar from 0 to 1.
    EXPECT_EQ(display->CurrentBar(), 1);
}

TEST_F(BarDisplayTest, AHistogramSweepFillsTheBarsOneByOneAndStartsAgain)
{
    CAnalogData& s = Histogram(1, 50);
    ASSERT_EQ(s.m_pointCount, 50);
    CBarDisplay* display = NewBar(s);
    ASSERT_NE(display->GetGraph(), nullptr);
    // Kind 5 is the histogram, as the file round-trip test pairs it. The library is kind 8.
    EXPECT_EQ(display->GetKind(), 5);
    // A sweep of 50 masses gives five rows of ten.
    EXPECT_EQ(display->RowCount(), 5);
    const std::string page = display->GetPageName();
    EXPECT_EQ(page.substr(page.size() - 3), "Bar");
    // Every row's bar object has the same type as the first row's.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(WGGetObjectType(display->GetGraph(), display->Objects().m_barObjects[i]),
                  WGGetObjectType(display->GetGraph(), display->Objects().m_barObjects[0]));
    // Before the first mass is measured the read-out shows 0, not a mass.
    float mass = -1, previous = 0;
    WRGetLastData(display->BarObjects().m_nMassIndexSet, &mass, &previous);
    EXPECT_FLOAT_EQ(mass, 0.0f);

    // Eighteen bars from mass 1 reach mass 18. Its height, 4e-7, lands at index 17.
    Feed(display, s, 18);
    EXPECT_EQ(display->CurrentBar(), 18);
    EXPECT_FLOAT_EQ(display->Values()[17], 4e-7f);
    // The read-out shows the mass just written, the marker stands on its bar.
    WRGetLastData(display->BarObjects().m_nMassIndexSet, &mass, &previous);
    EXPECT_FLOAT_EQ(mass, 18.0f);
    EXPECT_FLOAT_EQ(display->ProgressX(), 18.0f);
    // The second row's set holds bars 11..20 as they arrive.
    float row[10] = {}, before[10] = {};
    WRGetLastData(display->Objects().m_rowSets[1], row, before);
    // Row set 1 covers masses 11..20. Index 6 is mass 17, whose height is 8e-8; index 9 is mass
    // 20, which has not been fed yet and reads 0.
    EXPECT_FLOAT_EQ(row[6], 8e-8f);
    EXPECT_FLOAT_EQ(row[9], 0.0f);

    // 18 + 32 = 50 values complete the sweep. CurrentBar and the marker both return to 0.
    Feed(display, s, 32); // the sweep's end
    EXPECT_EQ(display->CurrentBar(), 0);
    EXPECT_FLOAT_EQ(display->ProgressX(), 0.0f);
    std::vector<float> back(50);
    // ReadData copies the 50 stored heights back. A return of 0 is what the test takes as success;
    // index 27 is mass 28.
    EXPECT_EQ(display->ReadData(back.data(), 50), 0);
    EXPECT_FLOAT_EQ(back[27], 2e-7f);

    // These calls write the status texts checked below. ShowLogStatus(1, 3, 10) reads "<LIN>
    // 3/10", ShowScanCounter(1, 2, 9) reads "Scan 3/9", and later ShowLogStatus(2, 7, 0) reads
    // "<EXP> 7".
    display->ShowLogStatus(1, 3, 10);
    display->ShowLogProgress(2, 4, 20, 1);
    display->ShowScanCounter(1, 2, 9);
    EXPECT_STREQ(WGGetString(display->GetGraph(), display->BarObjects().m_logStatusText, 0), "<LIN> 3/10");
    EXPECT_STREQ(WGGetString(display->GetGraph(), display->BarObjects().m_logProgressText, 0),
                 "Log every 2 scan 4/20");
    EXPECT_STREQ(WGGetString(display->GetGraph(), display->BarObjects().m_scanCounterText, 0), "Scan 3/9");
    display->ShowScanCounter(0, 0, 0);
    // AutoScale writes the new range into the settings. The bottom is the floor 2e-10, and the top
    // is 4.2e-7: 5% above the tallest bar of 4e-7. The library's 100 becomes 105 the same way.
    EXPECT_EQ(display->AutoScale(), 1);
    EXPECT_FLOAT_EQ(s.m_pressureBottom, 2e-10f);
    EXPECT_FLOAT_EQ(s.m_pressureTop, 4.2e-7f);
    // After the wrap, these 20 bars start again at mass 1, so the captured image shows bars and
    // not an empty sweep.
    Feed(display, s, 20);
    EXPECT_FALSE(Shot(display, "bar_histogram").Empty());

    // A scan starting above mass 1: the marker stays on the mass of the bar just written.
    CAnalogData& high = Histogram(20, 44);
    // Rebuild lays the page out again on the 20..44 settings that Histogram just set on the same
    // slot.
    display->Rebuild();
    WRGetLastData(display->BarObjects().m_nMassIndexSet, &mass, &previous);
    EXPECT_FLOAT_EQ(mass, 0.0f) << "a page built again has measured no mass yet";
    display->ClearData();
    // Nine bars from mass 20 end on mass 28, where the marker must stand. This shows the marker
    // follows the start mass and not the bar index.
    Feed(display, high, 9);
    EXPECT_FLOAT_EQ(display->ProgressX(), 28.0f);
}

// The progress marker stands on the bar just written: a dashed line in colour 14.
TEST_F(BarDisplayTest, TheProgressMarkerIsADashedLineOnTheBarJustWritten)
{
    CAnalogData& s = Histogram(1, 50);
    CBarDisplay* display = NewBar(s);
    Feed(display, s, 18);
    ASSERT_FLOAT_EQ(display->ProgressX(), 18.0f);
    const kel::testkit::Image image = Shot(display, "bar_progress_marker");
    // The run is measured on the column where mass 18 falls, looking for colour 14.
    const int run = LongestRunAt(image, display, display->Objects().m_xAxis, 18.0f, WGGetRGBColor(14));
    // A run of more than 3 but at most 18 pixels is neither a dotted line (too short) nor a solid
    // one (too long).
    EXPECT_GT(run, 3) << "dotted";
    EXPECT_LE(run, 18) << "not dashed";
}

TEST_F(BarDisplayTest, ZoomPanAndTheCursorKeepToWholeMasses)
{
    CAnalogData& s = Histogram(1, 10);
    CBarDisplay* display = NewBar(s);
    ASSERT_NE(display->GetGraph(), nullptr);
    Feed(display, s, 10);
    using R = std::pair<float, float>;
    // At full scale the axis spans the whole 1..10 sweep.
    EXPECT_EQ(XRange(display), (R{1, 10}));
    // Each Zoom(0.5) narrows the window toward its middle on whole masses: 1..10, then 3..8, 4..7
    // and 5..6. At one mass wide it stops, so a fourth zoom leaves 5..6.
    const R zooms[] = {{3, 8}, {4, 7}, {5, 6}, {5, 6}};
    for (const R& expected : zooms)
    {
        display->Zoom(0.5f);
        EXPECT_EQ(XRange(display), expected);
    }
    display->FullScale();
    display->Zoom(0.5f);
    // Pans stop at the data's ends but keep the five-mass width. Panning 3..8 left lands on 1..6,
    // and panning right then lands on 5..10.
    EXPECT_EQ(display->PanLeft(1.0f), 1);
    EXPECT_EQ(XRange(display), (R{1, 6}));
    EXPECT_EQ(display->PanRight(5.0f), 1);
    EXPECT_EQ(XRange(display), (R{5, 10}));
    // The range 4.4..4.2, given backwards and inside one mass, is refused: the call returns 0.
    EXPECT_EQ(display->SetMassRange(4.4f, 4.2f), 0);

    // The cursor snaps to a bar and stays inside the visible range.
    display->ToggleCursor();
    display->ToggleCursor();
    // The cursor starts at mass 5, the left edge of the visible 5..10.
    display->TrackMouseCursor(display->GetGraph(), 0, 0);
    EXPECT_FLOAT_EQ(display->CursorX(), 5.0f);
    // Eight steps right from 5 would pass 13, but the cursor stops at 10, the end of the visible
    // range.
    for (int i = 0; i < 8; ++i)
        display->OnChartKeyDown(VK_RIGHT, 0, 0);
    EXPECT_FLOAT_EQ(display->CursorX(), 10.0f);
    // The cursor's Y is the height of the bar under it. Mass 10 has no peak, so it reads the
    // floor.
    EXPECT_FLOAT_EQ(display->CursorY(), 2e-10f);
    EXPECT_STREQ(WGGetString(display->GetGraph(), display->Objects().m_cursorReadout, 0),
                 "X = 10.0 Y = 2.00e-10");
    // A null graph is refused with 0.
    EXPECT_EQ(display->TrackMouseCursor(nullptr, 0, 0), 0);
    // The read-out stays inside the page, right of the title: no ink in the page's last columns
    // on its row, nor between the title and the read-out.
    const kel::testkit::Image shown = Shot(display, "bar_cursor");
    ASSERT_FALSE(shown.Empty());
    // The colour of the page is sampled at its right edge, halfway down, where nothing is drawn.
    const COLORREF page = shown.Pixel(shown.width - 1, shown.height / 2);
    // The read-out's row is taken 6.5% down the page. Six pixels above and below it are checked
    // across the last twelve columns.
    const int row = static_cast<int>(0.065f * static_cast<float>(shown.height));
    for (int y = row - 6; y <= row + 6; ++y)
        for (int x = shown.width - 12; x < shown.width; ++x)
            ASSERT_EQ(shown.Pixel(x, y), page) << "read-out ink at " << x << "," << y;
}

TEST_F(BarDisplayTest, ScalesLeaveZeroAndFlatDataAloneAndALogAxisNeverStartsAtZero)
{
    CAnalogData& s = Histogram(1, 20);
    CBarDisplay* display = NewBar(s);
    ASSERT_NE(display->GetGraph(), nullptr);
    // For data that are all zero or all one value, AutoScale still returns 1 but leaves the Y
    // range as it was.
    const auto before = YRange(display);
    display->ShowScanData(std::vector<float>(20, 0.0f).data());
    EXPECT_EQ(display->AutoScale(), 1);
    EXPECT_EQ(YRange(display), before);
    display->ShowScanData(std::vector<float>(20, 3e-9f).data());
    EXPECT_EQ(display->AutoScale(), 1);
    EXPECT_EQ(YRange(display), before);

    // Log switch from 0 .. 1e-6.
    s.m_pressureBottom = 0.0f;
    s.m_pressureTop = 1e-6f;
    // Switching to log with a bottom of 0 moves the bottom to 1e-12, so the axis never starts at
    // zero. The top of 1e-6 stays.
    EXPECT_EQ(display->SetLogScale(1), 1);
    EXPECT_FLOAT_EQ(s.m_pressureBottom, 1e-12f);
    EXPECT_FLOAT_EQ(s.m_pressureTop, 1e-6f);
    EXPECT_EQ(WGGetAxisScale(display->GetGraph(), display->Objects().m_yAxis), 1);

    // With a floor of 2e-10 and a peak of 4e-7, log AutoScale goes out to whole decades: down to
    // 1e-10 and up to 1e-6.
    std::vector<float> values(20, 2e-10f);
    values[17] = 4e-7f;
    display->ShowScanData(values.data());
    EXPECT_EQ(display->AutoScale(), 1);
    EXPECT_GT(s.m_pressureBottom, 0.0f);
    EXPECT_FLOAT_EQ(s.m_pressureBottom, 1e-10f);
    EXPECT_FLOAT_EQ(s.m_pressureTop, 1e-6f);
    // ClearData zeroes the stored heights as well as clearing the data flag.
    display->ClearData();
    EXPECT_EQ(display->HasData(), 0);
    EXPECT_FLOAT_EQ(display->Values()[17], 0.0f);
}

// The bars come in the unit shown (the scan converts them): on a log axis, Auto Scale rounds them to
// whole decades of that unit, in mbar as in Torr; concentrations are rounded on the decades of the
// partial pressures they stand for (ppm of a total of 2e-6: 200 .. 400000 ppm on 50 .. 520000).
TEST_F(BarDisplayTest, LogAutoScaleRoundsTheBarsInTheUnitShown)
{
    CAnalogData& s = Histogram(1, 20);
    ASSERT_NE(s.m_pUnits, nullptr);
    CBarDisplay* display = NewBar(s);
    ASSERT_NE(display->GetGraph(), nullptr);
    ASSERT_EQ(display->SetLogScale(1), 1);
    const struct
    {
        int mode;
        float unitFactor, reference;
        float low, high, bottom, top;
    } cases[] = {
        {CUnits::kSameAsTotal, 1.0f, 0.0f, 2e-10f, 4e-7f, 1e-10f, 1e-6f},
        {CUnits::kSameAsTotal, 1.3332f, 0.0f, 2e-10f, 4e-7f, 1e-10f, 1e-6f},
        {CUnits::kPpmOfTotal, 1.0f, 2e-6f, 200.0f, 4e5f, 50.0f, 5.2e5f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.unitFactor);
        // The units object belongs to the settings, so each case changes the unit that the next
        // AutoScale reads without a new display.
        s.m_pUnits->m_nMode = c.mode;
        s.m_pUnits->m_fUnitFactor = c.unitFactor;
        s.m_pUnits->m_fReference = c.reference;
        std::vector<float> values(20, c.low);
        values[17] = c.high;
        display->ShowScanData(values.data());
        ASSERT_EQ(display->AutoScale(), 1);
        EXPECT_FLOAT_EQ(s.m_pressureBottom, c.bottom);
        EXPECT_FLOAT_EQ(s.m_pressureTop, c.top);
    }
}

// The mass labels' size follows the row of labels the axis draws, whatever the range, the zoom and
// the settings' tick word: once a few resizes have fitted them a point at a time, a row that takes
// less than half the plot has labels as large as they go, one beyond 85% of it labels as small as
// they go. The row counts a label per drawn tick, each with the whole digits of the last mass. A
// new size gives the mass title the labels' font. The labels write whole masses.
TEST_F(BarDisplayTest, TheMassLabelsSizeFollowsTheTicksTheAxisDraws)
{
    const struct
    {
        const char* what;
        bool library;
        int first, last;
        int zoomIns;
        int width;
        float tickWord; // 0: as the settings work it out
    } cases[] = {
        {"full scale", false, 1, 65, 0, 800, 0.0f},
        {"zoomed in twice", false, 1, 65, 2, 800, 0.0f},
        {"a tick word at every mass", false, 1, 65, 0, 800, 1.0f},
        {"three-digit masses", false, 1, 300, 0, 800, 0.0f},
        {"a narrow window", false, 1, 200, 0, 260, 0.0f},
        {"the library", true, 1, 148, 0, 800, 0.0f},
        {"the library zoomed in", true, 1, 148, 1, 800, 0.0f},
    };
    // This counts the full-width cases whose fitted size moved from the size the labels were built
    // with. At least one must, or the title-font checks below never ran.
    int resized = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Slot 4 holds the library's settings, slot 2 the histogram's.
        CAnalogData& s = *m_doc->GetAnalogSettings(c.library ? 4 : 2);
        s.m_startMass = c.first;
        s.m_stopMass = c.last;
        s.UpdateDerived();
        CBarChartDisplay* display =
            c.library ? static_cast<CBarChartDisplay*>(NewDisplay<CLibDisplay>(&s, 0)) : NewBar(s);
        GrDesc* graph = display->GetGraph();
        ASSERT_NE(graph, nullptr);
        // The tick word goes into the settings after the display is built. The zoom and the
        // resizes that follow are what apply it.
        if (c.tickWord > 0.0f)
            s.m_massTick = c.tickWord;
        for (int i = 0; i < c.zoomIns; ++i)
            ASSERT_EQ(display->Zoom(0.5f), 1);
        const uint16_t labels = display->Objects().m_xLabels, title = display->Objects().m_xTitle;
        const int built = WGGetFontSize(graph, labels);
        // The title is first given a face the labels do not use, so a title that later matches the
        // labels' font shows it really took that font.
        WGChangeFont(graph, title, "Courier New", WGGetFontSize(graph, title), 0, FW_NORMAL, TRUE, FALSE);
        int size = -1;
        // Each resize moves the labels at most a point, so resizing repeats until the size stops
        // changing, up to 16 times. An unsettled size fails the next assertion.
        for (int i = 0; i < 16 && size != WGGetFontSize(graph, labels); ++i)
        {
            size = WGGetFontSize(graph, labels);
            display->ResizePage(c.width, 520);
        }
        ASSERT_EQ(WGGetFontSize(graph, labels), size) << "the labels settle";
        // (A page made smaller scales every font: only a fitting at the size it was made tells.)
        if (c.width == 800 && size != built)
        {
            ++resized;
            EXPECT_STREQ(WGGetFontName(graph, title), WGGetFontName(graph, labels));
            EXPECT_EQ(WGGetFontSize(graph, title), size);
            EXPECT_EQ(WGGetFontWeight(graph, title), WGGetFontWeight(graph, labels));
            EXPECT_EQ(WGGetFontItal(graph, title), WGGetFontItal(graph, labels));
        }

        // These values are read after fitting, so the row estimate is made from the ticks the axis
        // actually draws.
        float lo = 0, hi = 0, intercept = 0, step = 0;
        int minor = 0, style = 0;
        WGGetAxisRange(graph, display->Objects().m_xAxis, &lo, &hi, &intercept);
        ASSERT_TRUE(WGGetAxisTicks(graph, display->Objects().m_xAxis, &step, &minor, &style));
        int digits = 0;
        // This counts the whole digits of the last mass: 65 gives 2 and 300 gives 3.
        for (int v = static_cast<int>(hi); v > 0; v /= 10)
            ++digits;
        float left = 0, top = 0, right = 0, bottom = 0;
        WGGetPlotPos(graph, &left, &top, &right, &bottom);
        const CChartTextLayout layout(graph);
        // The row is the number of whole steps times the digits per label, times a tenth of the
        // width of "0123456789" (one average digit). For example, 1..65 with a step of 8 makes 8
        // steps × 2 digits = 16 digit widths.
        const float row =
            static_cast<int>((hi - lo) / step) * digits * layout.Measure(labels, "0123456789").width * 0.1f;
        const float plot = right - left;
        // Below half the plot, the labels must reach the scaled size 10. Beyond 85% of it, they
        // must be at most size 4. Between the two, no bound is checked.
        if (row < 0.5f * plot)
        {
            EXPECT_GE(size, layout.Scaled(10)) << row / plot << " of the plot";
        }
        if (row > 0.85f * plot)
        {
            EXPECT_LE(size, layout.Scaled(4)) << row / plot << " of the plot";
        }
        // Whole masses are written without decimals, whatever the step.
        InvalidateRect(graph->window, nullptr, TRUE);
        UpdateWindow(graph->window);
        EXPECT_EQ(WGGetLabelsPrec(graph, labels), 0) << "a step of " << step;
        // The display is removed so the next case builds its page anew.
        m_doc->DeleteDisplayOfKind(display->GetKind());
    }
    EXPECT_GT(resized, 0);
}

TEST_F(BarDisplayTest, TheTotalPressureShowsOnTheUpperPaneAndTogglesOnAsk)
{
    CAnalogData& s = Histogram(1, 30);
    s.m_alarmMessageShown = 1;
    CBarDisplay* display = NewBar(s);
    ASSERT_NE(display->GetGraph(), nullptr);
    // The total pressure is passed twice, so the message slot makes a full turn back to 0.
    float total = 2.5e-7f;
    display->ShowAlarmMessage(&total);
    display->ShowAlarmMessage(&total);
    EXPECT_EQ(display->GetMessageSlot(), 0); // the slot alternates, so the same text still redraws
    char* text = nullptr;
    ASSERT_EQ(
        WRGetMessageParams(display->GetGraph(), display->BarObjects().m_pressureMessage, &text, nullptr, 0),
        1);
    // This is the text the upper pane shows for a total pressure of 2.5e-7.
    EXPECT_STREQ(text, "2.5E-7  ");
    EXPECT_TRUE(WGIsObjectVisible(display->GetGraph(), display->BarObjects().m_pressureMessage));
    {
        // Each edit shows the same question. The title's edit is answered Yes and hides the
        // message; the message's edit is answered No and keeps that state. Together they leave the
        // flag at 0.
        kel::testkit::ScriptedPrompts prompts;
        prompts.Expect("Toggle Total Pressure visibility?").Reply(IDYES);
        prompts.Expect("Toggle Total Pressure visibility?").Reply(IDNO);
        EXPECT_EQ(display->EditTextObject(display->GetGraph(), display->BarObjects().m_pressureTitle), 1);
        EXPECT_EQ(display->EditMessageObject(display->GetGraph(), display->BarObjects().m_pressureMessage),
                  1);
    }
    EXPECT_EQ(s.m_alarmMessageShown, 0);
    EXPECT_FALSE(WGIsObjectVisible(display->GetGraph(), display->BarObjects().m_pressureMessage));
    // A null graph is refused with 0 and asks nothing.
    EXPECT_EQ(display->EditTextObject(nullptr, display->BarObjects().m_pressureTitle), 0);
    {
        kel::testkit::ScriptedPrompts prompts;
        // Editing the mass index text only shows this message. The test answers it with OK and
        // expects the edit to return 1.
        prompts.Expect("The X-Axis mass index displays the mass").Reply(IDOK);
        EXPECT_EQ(display->EditDynamicText(display->GetGraph(), display->BarObjects().m_massIndexText), 1);
    }

    // The lower pane of a split page never shows it.
    s.m_alarmMessageShown = 1;
    // Position 2 builds the lower pane of a split page on the same settings, with the flag set
    // again.
    auto* lower = NewBar(s, 2);
    ASSERT_NE(lower->GetGraph(), nullptr);
    lower->ShowAlarmMessage(&total);
    EXPECT_FALSE(WGIsObjectVisible(lower->GetGraph(), lower->BarObjects().m_pressureMessage));
    EXPECT_FALSE(WGIsObjectVisible(lower->GetGraph(), lower->BarObjects().m_pressureTitle));
    // One call leaves the lower pane's slot at 0.
    EXPECT_EQ(lower->GetMessageSlot(), 0);
}

TEST_F(BarDisplayTest, AxisAndTitleDialogsApplyOnOkOnly)
{
    using kel::testkit::DialogDriver;
    CAnalogData& s = Histogram(1, 50);
    CBarDisplay* display = NewBar(s);
    ASSERT_NE(display->GetGraph(), nullptr);
    const struct
    {
        const char* what;
        int dialog;
        std::function<void(CBarDisplay*)> open;
        std::function<void(DialogDriver&)> fill;
        std::function<void()> check;
    } cases[] = {
        {"x axis", IDD_X_AXIS, [](CBarDisplay* d) { d->EditXAxis(); },
         [](DialogDriver& d)
         {
             d.SetText(IDC_AXIS_FROM, "5");
             d.SetText(IDC_AXIS_TO, "20");
         },
         [&] {
             EXPECT_EQ(XRange(display), (std::pair<float, float>{5, 20}));
         }},
        {"y axis", IDD_Y_AXIS, [](CBarDisplay* d) { d->EditYAxis(); },
         [](DialogDriver& d)
         {
             d.SetText(IDC_AXIS_FROM, "0");
             d.SetText(IDC_AXIS_TO, "2e-6");
         },
         [&]
         {
             EXPECT_FLOAT_EQ(s.m_pressureTop, 2e-6f);
             EXPECT_FLOAT_EQ(YRange(display).second, 2e-6f);
         }},
        {"x title", IDD_TEXT_PARAMETERS, [](CBarDisplay* d) { d->EditTitleText(); },
         [](DialogDriver& d) { d.SetText(IDC_TEXT_STRING, "Mass (amu)"); },
         [&]
         {
             EXPECT_STREQ(s.m_xAxisTitle, "Mass (amu)");
             EXPECT_STREQ(WGGetString(display->GetGraph(), display->Objects().m_xTitle, 0), "Mass (amu)");
         }},
        {"graph title", IDD_TEXT_PARAMETERS, [](CBarDisplay* d) { d->EditGraphTitle(); },
         [](DialogDriver& d) { d.SetText(IDC_TEXT_STRING, "Chamber B"); },
         [&] { EXPECT_STREQ(s.m_graphTitle, "Chamber B"); }},
        {"y labels", IDD_AXIS_LABELS, [](CBarDisplay* d) { d->EditYAxisLabels(); },
         [](DialogDriver& d) { d.SetText(IDC_LABELS_PLACES, "3"); },
         [&] { EXPECT_EQ(s.m_labelPrecision, 3); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The top pressure is kept as raw bytes and compared with memcmp, so any change to the
        // stored float counts, including one that == would not see.
        const std::vector<char> before(reinterpret_cast<const char*>(&s.m_pressureTop),
                                       reinterpret_cast<const char*>(&s.m_pressureTop) + sizeof(float));
        const std::string title = s.m_xAxisTitle;
        {
            kel::testkit::ScriptedPrompts prompts;
            // Each dialog is first cancelled, and the settings are checked unchanged, before the
            // same dialog is filled and confirmed with OK.
            prompts.Expect(c.dialog).Drive([](DialogDriver& d) { d.Click(IDCANCEL); });
            c.open(display);
        }
        EXPECT_EQ(std::string(s.m_xAxisTitle), title); // Cancel changes nothing
        EXPECT_EQ(std::memcmp(before.data(), &s.m_pressureTop, sizeof(float)), 0);
        {
            kel::testkit::ScriptedPrompts prompts;
            prompts.Expect(c.dialog).Drive(
                [&](DialogDriver& d)
                {
                    c.fill(d);
                    d.Click(IDOK);
                });
            c.open(display);
        }
        // Each check reads both the settings and, where it has one, the chart object, so a value
        // kept in only one of them fails.
        c.check();
    }
}

// A mass-label colour edit is kept as the mass title's colour too; the histogram shows it on the
// title and its averaging label at once, the library on nothing else.
TEST_F(BarDisplayTest, TheMassTitleTakesTheColourOfTheMassLabels)
{
    CAnalogData& histogram = Histogram(1, 50);
    // The library uses settings slot 4 as the library display found them. Only UpdateDerived runs
    // on them.
    CAnalogData& library = *m_doc->GetAnalogSettings(4);
    library.UpdateDerived();
    CBarDisplay* bar = NewBar(histogram);
    const struct
    {
        const char* what;
        CBarChartDisplay* display;
        CAnalogData& s;
        int titleShown;
    } cases[] = {{"histogram", bar, histogram, 9}, {"library", nullptr, library, 11}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        CBarChartDisplay* display = c.display != nullptr ? c.display : NewDisplay<CLibDisplay>(&c.s, 0);
        ASSERT_NE(display->GetGraph(), nullptr);
        // The fixture helper picks colour 9 for the mass labels through the X labels dialog.
        PickMassLabelsFont(9, [&] { display->EditXAxisLabels(); });
        EXPECT_EQ(c.s.m_textStyle[0].colour, 9);
        // Text style 2 keeps the colour as well as style 0, so a page built later starts with it.
        EXPECT_EQ(c.s.m_textStyle[2].colour, 9) << "kept for the next page";
        EXPECT_EQ(WGGetTextColor(display->GetGraph(), display->Objects().m_xTitle), c.titleShown);
    }
    // On the histogram, the averaging label, drawn by the log status text, also takes colour 9.
    EXPECT_EQ(WGGetTextColor(bar->GetGraph(), bar->BarObjects().m_logStatusText), 9);
}

TEST_F(BarDisplayTest, ATitleLongerThanItsFieldIsRefusedOnTheDialogNotCut)
{
    using kel::testkit::DialogDriver;
    CAnalogData& s = Histogram(1, 50);
    CBarDisplay* display = NewBar(s);
    ASSERT_NE(display->GetGraph(), nullptr);
    // The X title keeps 49 characters: a 50th is refused with the field's limit, 49 go in whole.
    const std::string whole(sizeof s.m_xAxisTitle - 1, 't');
    kel::testkit::ScriptedPrompts prompts;
    // The refusal prompt must show exactly once, for the 50-character attempt.
    auto& refused = prompts.Expect("no more than 49").Reply(IDOK);
    prompts.Expect(IDD_TEXT_PARAMETERS)
        .Drive(
            [&](DialogDriver& d)
            {
                ::SetWindowText(d.Item(IDC_TEXT_STRING), (whole + "u").c_str());
                d.Click(IDOK);
                // A refused OK leaves the dialog open, so the same dialog can take the
                // 49-character text next.
                EXPECT_TRUE(d.IsOpen());
                ::SetWindowText(d.Item(IDC_TEXT_STRING), whole.c_str());
                d.Click(IDOK);
            });
    display->EditTitleText();
    EXPECT_EQ(refused.Calls(), 1);
    EXPECT_EQ(std::string(s.m_xAxisTitle), whole);
    EXPECT_EQ(std::string(WGGetString(display->GetGraph(), display->Objects().m_xTitle, 0)), whole);
}

TEST_F(BarDisplayTest, AScanWorkersCallsReachTheChartsOnThePageThreadAndBarColoursApplyToEveryRow)
{
    CAnalogData& s = Histogram(1, 25);
    CBarDisplay* display = NewBar(s);
    ASSERT_NE(display->GetGraph(), nullptr);
    bool done = false;
    std::thread worker(
        [&]
        {
            // These calls come from another thread. The page thread has to pump messages before
            // their effects can be read.
            display->ShowScanData(std::vector<float>(25, 1e-9f).data());
            display->ShowLogStatus(2, 7, 0);
            display->ShowInfoText(1, "12:00:00");
            done = true;
        });
    // The page thread's messages are pumped for up to 5000 ms until the worker has made all three
    // calls.
    EXPECT_TRUE(PumpUntil([&] { return done; }, 5000));
    worker.join();
    EXPECT_FLOAT_EQ(display->Values()[24], 1e-9f);
    EXPECT_STREQ(WGGetString(display->GetGraph(), display->BarObjects().m_logStatusText, 0), "<EXP> 7");
    EXPECT_STREQ(WGGetString(display->GetGraph(), display->BarObjects().m_infoText, 0), "12:00:00");

    // A bar colour chosen on one row goes to all bars of all rows.
    EXPECT_EQ(display->EditBarsObject(display->GetGraph(), display->Objects().m_xAxis), 0);
    {
        kel::testkit::ScriptedPrompts prompts;
        prompts.Expect("", kel::PromptKind::Color).ReplyColor(RGB(10, 200, 30));
        EXPECT_EQ(display->EditBarsObject(display->GetGraph(), display->Objects().m_barObjects[1]), 1);
    }
    EXPECT_EQ(static_cast<COLORREF>(s.m_barColour), RGB(10, 200, 30));
    // The colour was picked on row 1, and row 4 has it too.
    EXPECT_EQ(display->Rows().colours[4], RGB(10, 200, 30));

    EXPECT_EQ(display->HasData(), 1);
    float row[10] = {}, before[10] = {};
    WRGetLastData(display->Objects().m_rowSets[2], row, before);
    // Row set 2 covers masses 21..25 of the 1..25 sweep. Its fifth entry still holds the height
    // set by the worker.
    EXPECT_FLOAT_EQ(row[4], 1e-9f); // the bars keep their heights
}

TEST_F(BarDisplayTest, ANewBarColourKeepsTheZoomAndTheHeights)
{
    CAnalogData& s = Histogram(1, 25);
    CBarDisplay* display = NewBar(s);
    ASSERT_NE(display->GetGraph(), nullptr);
    Feed(display, s, 25);
    display->Zoom(0.5f);
    // A zoomed range is taken first, so the recolour check below can tell a kept zoom from a reset
    // one.
    const std::pair<float, float> zoomed = XRange(display);
    ASSERT_NE(zoomed, (std::pair<float, float>{1, 25}));
    GrDesc* graph = display->GetGraph();
    {
        kel::testkit::ScriptedPrompts prompts;
        prompts.Expect("", kel::PromptKind::Color).ReplyColor(RGB(10, 200, 30));
        EXPECT_EQ(display->EditBarsObject(graph, display->Objects().m_barObjects[1]), 1);
    }
    EXPECT_EQ(display->GetGraph(), graph) << "the same page and graph";
    EXPECT_EQ(XRange(display), zoomed);
    // Each bar of each row is checked, with ValuesInRow setting how many bars the last row holds.
    for (int row = 0; row < display->RowCount(); ++row)
        for (int bar = 0; bar < ValuesInRow(display->Rows(), row); ++bar)
            EXPECT_EQ(WGGetAreaColor(graph, display->Objects().m_barObjects[row], bar), RGB(10, 200, 30))
                << "row " << row << " bar " << bar;
    // The bars are drawn in the new colour, none in the old one.
    const kel::testkit::Image shown = Shot(display, "bar_recoloured");
    ASSERT_FALSE(shown.Empty());
    // More than 100 pixels must be in the new colour, and none in the colour Histogram set at the
    // start.
    EXPECT_GT(shown.CountColor(RGB(10, 200, 30), 0, 0, shown.width, shown.height), 100);
    EXPECT_EQ(shown.CountColor(RGB(40, 90, 200), 0, 0, shown.width, shown.height), 0);
}

// The library's mass axis stands at the foot of its value range, as on the spectrum; the
// histogram's crosses at 0 when its range spans it.
TEST_F(BarDisplayTest, TheLibrarysMassAxisStandsAtTheFootOfItsRangeTheHistogramsAtZero)
{
    CAnalogData& library = *m_doc->GetAnalogSettings(4);
    library.m_startMass = 1;
    library.m_stopMass = 20;
    library.m_logScale = 0;
    // The library's range runs from -20 to 100, so its mass axis should cross at -20, the foot of
    // that range.
    library.m_pressureBottom = -20.0f;
    library.m_pressureTop = 100.0f;
    library.UpdateDerived();
    CAnalogData& histogram = Histogram(1, 20);
    // The histogram's range now runs from -1e-7 to 5e-7, which spans 0, so its mass axis crosses
    // at 0.
    histogram.m_pressureBottom = -1e-7f;
    const struct
    {
        CBarChartDisplay* display;
        float crossing;
    } cases[] = {{NewDisplay<CLibDisplay>(&library, 0), -20.0f}, {NewBar(histogram), 0.0f}};
    for (const auto& c : cases)
    {
        ASSERT_NE(c.display->GetGraph(), nullptr);
        // The intercept starts at 1, so a read that never writes it cannot pass for the
        // histogram's 0.
        float lo = 0, hi = 0, intercept = 1;
        WGGetAxisRange(c.display->GetGraph(), c.display->Objects().m_xAxis, &lo, &hi, &intercept);
        EXPECT_FLOAT_EQ(intercept, c.crossing) << c.display->GetKind();
    }
}

TEST_F(BarDisplayTest, TheLibraryShowsAGasAndScalesToItsTallestBar)
{
    CAnalogData& s = *m_doc->GetAnalogSettings(4);
    s.m_startMass = 1;
    s.m_stopMass = 50;
    s.m_logScale = 0;
    s.m_pressureBottom = 0.0f;
    s.m_pressureTop = 100.0f;
    s.m_barColour = static_cast<int32_t>(RGB(200, 60, 40));
    s.UpdateDerived();
    auto* display = NewDisplay<CLibDisplay>(&s, 0);
    ASSERT_NE(display->GetGraph(), nullptr);
    EXPECT_EQ(display->GetKind(), 8);
    EXPECT_EQ(display->RowCount(), 5);

    // The record points at 300 heights, one per bar, starting at mass 1. Index 27 is mass 28 and
    // index 14 is mass 15.
    float bars[300] = {};
    bars[27] = 100.0f;
    bars[13] = 7.2f;
    bars[27 - 13] = 14.0f;
    LibraryBarRecord gas{};
    std::memset(gas.name, 'N', 31); // the longest name the record holds
    gas.bars = bars;
    display->UpdateData(&gas, 0);
    EXPECT_EQ(std::string(WGGetString(display->GetGraph(), display->LibObjects().m_gasNameText, 0)),
              std::string(31, 'N'));
    // The gas name goes into the settings' comment as well as into the name text.
    EXPECT_EQ(std::string(s.m_comment), std::string(31, 'N'));
    std::snprintf(gas.name, sizeof gas.name, "Nitrogen");
    display->UpdateData(&gas, 0);
    // The second record, with a shorter name, replaces the first. The heights are stored at their
    // indices.
    EXPECT_FLOAT_EQ(display->Values()[27], 100.0f);

    for (int log : {0, 1})
    {
        SCOPED_TRACE(log);
        display->SetLogScale(log);
        EXPECT_EQ(display->AutoScale(), 1);
        // Both scales put the top at 105, 5% above the tallest bar of 100. The log bottom stays
        // above zero, and the linear one sits at 0.
        EXPECT_FLOAT_EQ(s.m_pressureTop, 105.0f);
        if (log)
            EXPECT_GT(s.m_pressureBottom, 0.0f);
        else
        {
            EXPECT_FLOAT_EQ(YRange(display).first, 0.0f);
            EXPECT_FLOAT_EQ(YRange(display).second, 105.0f);
        }
    }
    display->SetLogScale(0);
    display->AutoScale();
    EXPECT_FALSE(Shot(display, "bar_library").Empty());

    // A gas outside the range: every bar 0, the Y axis as it was.
    const auto before = YRange(display);
    float none[300] = {};
    gas.bars = none;
    display->UpdateData(&gas, 0);
    // With every bar at 0, AutoScale still returns 1 but keeps the previous Y range.
    EXPECT_EQ(display->AutoScale(), 1);
    EXPECT_EQ(YRange(display), before);

    // Zoom boxes: wholly below the axis nothing; reaching below it cut at 0.
    EXPECT_EQ(display->SetMassRange(10.0f, 30.0f), 1);
    display->FullScale();
    EXPECT_EQ(XRange(display), (std::pair<float, float>{1, 50}));
    display->ToggleCursor();
    display->ToggleCursor();
    // Object 0 is refused with 0.
    EXPECT_EQ(display->EditTextObject(display->GetGraph(), 0), 0);
}

// A box dragged with the right button over the library's bars, as the user drags it: the chart's
// zoom cursor while it is drawn; a box wholly below the mass axis changes nothing, one reaching below
// it is cut at 0.
TEST_F(BarDisplayTest, TheLibrarysMouseZoomShowsTheZoomCursorAndCutsTheBoxAtTheMassAxis)
{
    CAnalogData& s = *m_doc->GetAnalogSettings(4);
    s.m_startMass = 1;
    s.m_stopMass = 50;
    s.m_logScale = 0;
    // The range from -50 to 100 leaves room below the mass axis for the boxes dragged there.
    s.m_pressureBottom = -50.0f;
    s.m_pressureTop = 100.0f;
    s.UpdateDerived();
    auto* display = NewDisplay<CLibDisplay>(&s, 0);
    ASSERT_NE(display->GetGraph(), nullptr);
    float bars[300] = {};
    bars[27] = 90.0f;
    LibraryBarRecord gas{};
    std::snprintf(gas.name, sizeof gas.name, "Nitrogen");
    gas.bars = bars;
    display->UpdateData(&gas, 0);
    // After the units change, the range must still be -50..100, so the pixel mapping below starts
    // from known ends.
    ASSERT_EQ(display->OnUnitsChanged(0), 1);
    ASSERT_EQ(YRange(display), (std::pair<float, float>{-50, 100}));

    // The mouse reaches the display of the active window's document.
    CWinApp app{"kelmon"};
    // The frame's active view is the fixture's view, and the app's main window is set to that
    // frame, so a mouse message finds this document's display.
    CFrameWnd main;
    main.SetActiveView(m_view, FALSE);
    app.m_pMainWnd = &main;
    HCURSOR zoomCursor = LoadCursor(NULL, IDC_SIZEALL), arrow = LoadCursor(NULL, IDC_ARROW);
    // The chart cursor is saved and swapped for the zoom cursor, then restored at the end so later
    // tests keep theirs.
    HCURSOR chartBefore = CAppUiState::GetInstance()->m_hChartCursor;
    CAppUiState::GetInstance()->m_hChartCursor = zoomCursor;

    GrDesc* graph = display->GetGraph();
    // This maps a mass and a value to a client pixel through the plot's normalized box, with Y
    // inverted. On -50..100, the value 100 maps to the plot's top and -50 to its bottom.
    const auto pixel = [&](float mass, float value)
    {
        float left = 0, top = 0, right = 0, bottom = 0;
        WGGetPlotPos(graph, &left, &top, &right, &bottom);
        RECT client{};
        GetClientRect(graph->window, &client);
        const auto [x0, x1] = XRange(display);
        const auto [y0, y1] = YRange(display);
        const float x = left + (mass - x0) / (x1 - x0) * (right - left);
        const float y = top + (y1 - value) / (y1 - y0) * (bottom - top);
        return MAKELPARAM(static_cast<int>(x * client.right + 0.5f),
                          static_cast<int>(y * client.bottom + 0.5f));
    };
    // The cursor is set to the arrow first, so seeing the zoom cursor while the button is held
    // proves the chart set it.
    const auto drag = [&](float x1, float y1, float x2, float y2)
    {
        const LPARAM from = pixel(x1, y1), to = pixel(x2, y2);
        SetCursor(arrow);
        SendMessage(graph->window, WM_RBUTTONDOWN, MK_RBUTTON, from);
        EXPECT_EQ(GetCursor(), zoomCursor) << "the chart's zoom cursor while the box is drawn";
        SendMessage(graph->window, WM_MOUSEMOVE, MK_RBUTTON, to);
        SendMessage(graph->window, WM_RBUTTONUP, 0, to);
        EXPECT_EQ(GetCursor(), arrow) << "the cursor back after the box";
    };

    // The box from -10 down to -40 lies wholly below the mass axis, so both ranges must stay as
    // they were.
    drag(10.0f, -10.0f, 20.0f, -40.0f);
    EXPECT_EQ(XRange(display), (std::pair<float, float>{1, 50})) << "a box below the mass axis";
    EXPECT_EQ(YRange(display), (std::pair<float, float>{-50, 100}));

    // The box from 60 down to -20 is cut at 0. Its top lands within 2 of 60, allowing for rounding
    // to whole pixels.
    drag(10.0f, 60.0f, 20.0f, -20.0f);
    EXPECT_EQ(XRange(display), (std::pair<float, float>{10, 20}));
    EXPECT_FLOAT_EQ(YRange(display).first, 0.0f) << "the box is cut at the mass axis";
    EXPECT_NEAR(YRange(display).second, 60.0f, 2.0f);

    CAppUiState::GetInstance()->m_hChartCursor = chartBefore;
    app.m_pMainWnd = nullptr;
}

TEST_F(BarDisplayTest, BothDisplaysGoThroughTheDocumentFileAndComeBackTheSame)
{
    kel::testkit::TempDir dir{"bars-"};
    const struct
    {
        int kind;
        const char* name;
    } kinds[] = {{5, "histogram"}, {8, "library"}};
    for (const auto& k : kinds)
    {
        SCOPED_TRACE(k.name);
        CDisplay* display = nullptr;
        if (k.kind == 5)
        {
            CAnalogData& s = Histogram(1, 40);
            auto* bar = NewBar(s);
            Feed(bar, s, 40);
            display = bar;
        }
        else
        {
            CAnalogData& s = *m_doc->GetAnalogSettings(4);
            auto* lib = NewDisplay<CLibDisplay>(&s, 0);
            float bars[300] = {};
            bars[13] = 100.0f;
            LibraryBarRecord gas{"Nitrogen", bars};
            lib->UpdateData(&gas, 0);
            display = lib;
        }
        const auto first = dir / (std::string(k.name) + "1.kel");
        ASSERT_TRUE(m_doc->OnSaveDocument(first.c_str()));
        // When KEL_KEEP_SEEDS names a folder, the saved file is also copied there under the
        // display's name.
        if (const char* keep = std::getenv("KEL_KEEP_SEEDS"))
            std::filesystem::copy_file(first, std::string(keep) + "/" + k.name + "_display.kel",
                                       std::filesystem::copy_options::overwrite_existing);

        CKelDoc* loaded = OpenCopy(first);
        ASSERT_NE(loaded, nullptr);
        auto* back = dynamic_cast<CBarChartDisplay*>(loaded->GetCurrentDisplay());
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->GetKind(), k.kind);
        const auto* original = static_cast<CBarChartDisplay*>(display);
        // All 300 heights must come back, not just the bars that were fed.
        EXPECT_EQ(std::vector<float>(back->Values(), back->Values() + 300),
                  std::vector<float>(original->Values(), original->Values() + 300));
        const auto second = dir / (std::string(k.name) + "2.kel");
        // Saving the loaded copy must give the same bytes as the first file: first the same size,
        // then no mismatch.
        ASSERT_TRUE(loaded->OnSaveDocument(second.c_str()));
        CloseDocument(loaded);
        const auto a = ReadBytes(first), b = ReadBytes(second);
        ASSERT_EQ(a.size(), b.size());
        const auto at = std::mismatch(a.begin(), a.end(), b.begin());
        EXPECT_EQ(at.first, a.end()) << "first difference at " << (at.first - a.begin());

        // A file cut inside the display's bar heights is refused and changes nothing.
        const std::string name = k.kind == 5 ? "CBarDisplay" : "CLibDisplay";
        // The file is cut 40 bytes past the first place the display's class name appears.
        const auto where = std::search(a.begin(), a.end(), name.begin(), name.end());
        ASSERT_NE(where, a.end());
        const auto cut = dir / (std::string(k.name) + "-cut.kel");
        {
            std::ofstream out(cut, std::ios::binary);
            out.write(a.data(), (where - a.begin()) + static_cast<std::streamsize>(name.size()) + 40);
        }
        ExpectRefused(cut);
        // The current display is cleared before the next kind is built on the same document.
        m_doc->SetCurrentDisplay(nullptr);
    }
}

} // namespace

// Mass labels the user set small grow a point at each fitting, and a new size gives the mass title
// their font; the fitting the title's own OK runs does not take away the font just picked.
TEST_F(BarDisplayTest, TheMassTitleShowsTheFontPickedWhileTheLabelsAreStillBeingFitted)
{
    using kel::testkit::DialogDriver;
    CAnalogData& s = Histogram(1, 50);
    CBarDisplay* display = NewBar(s);
    GrDesc* graph = display->GetGraph();
    ASSERT_NE(graph, nullptr);
    // PromptFont keeps its size in tenths of a point, so 2 points are stored as 20.
    const auto pick = [](const char* face, int weight, int points)
    {
        kel::PromptFont font;
        font.face = face;
        font.weight = weight;
        font.pointSize10 = points * 10;
        return font;
    };
    // The dialog's fonts button is clicked, and then OK. The scripted font reply answers the font
    // prompt that the button opens.
    const auto edit =
        [&](UINT dialog, UINT fonts, const kel::PromptFont& font, void (CBarDisplay::*command)())
    {
        kel::testkit::ScriptedPrompts prompts;
        prompts.Expect(dialog).Drive(
            [&](DialogDriver& d)
            {
                d.Click(fonts);
                d.Click(IDOK);
            });
        prompts.Expect("", kel::PromptKind::Font).ReplyFont(font);
        (display->*command)();
    };
    const uint16_t labels = display->Objects().m_xLabels, title = display->Objects().m_xTitle;
    // The labels start at 2-point bold Arial, small enough that each fitting makes them grow.
    edit(IDD_AXIS_LABELS, IDC_LABELS_FONTS, pick("Arial", FW_BOLD, 2), &CBarDisplay::EditXAxisLabels);
    const int small = WGGetFontSize(graph, labels);
    edit(IDD_TEXT_PARAMETERS, IDC_TEXT_FONTS, pick("Courier New", FW_NORMAL, 20),
         &CBarDisplay::EditTitleText);
    // The title's OK ran a fitting step, which made the labels larger than the size just picked.
    ASSERT_GT(WGGetFontSize(graph, labels), small) << "the labels were still being fitted";
    EXPECT_STREQ(WGGetFontName(graph, title), "Courier New");
    EXPECT_EQ(WGGetFontWeight(graph, title), FW_NORMAL);
    // After that fitting, the title keeps the 20-point Courier New it was given, not the labels'
    // font.
    EXPECT_GT(WGGetFontSize(graph, title), WGGetFontSize(graph, labels));
}
