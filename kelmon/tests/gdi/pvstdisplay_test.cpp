// The P-vs-T display offscreen: its page built in a document's view, samples fed as the P-vs-T scan
// feeds them, the time axis moving on, the history view, the data cursor, the total-pressure read-out
// and the display through the document file.
#include "PvsTFixture.h"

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

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace
{

// A display whose stored-sample buffers cannot be had.
class CNoMemoryPvsTDisplay : public CPvsTDisplay
{
public:
    using CPvsTDisplay::CPvsTDisplay;

protected:
    float* NewBuffer(size_t) override { return nullptr; }
};

} // namespace

TEST_F(PvsTTest, ThePageIsBuiltWithItsTracesLegendAndReadout)
{
    ThreeChannels();
    CPvsTDisplay* d = NewDisplay();
    ASSERT_NE(d->GetGraph(), nullptr);
    EXPECT_EQ(d->GetKind(), 4);
    EXPECT_NE(std::string(d->GetPageName()).find("PvsT"), std::string::npos);
    EXPECT_EQ(std::string(d->Objects().m_szGraphName), std::string(d->GetPageName()) + ".PvsT#1");
    EXPECT_NE(d->Objects().m_trace, 0);
    EXPECT_NE(d->Objects().m_legend, 0);
    EXPECT_NE(d->Objects().m_xAxis, 0);
    EXPECT_NE(d->Objects().m_yAxis, 0);
    EXPECT_NE(d->Objects().m_nDataSet, 0);
    EXPECT_STREQ(WGGetString(d->GetGraph(), d->Objects().m_pressureCaption, 0), "Total Pressure");
    EXPECT_EQ(d->IsLegendShown(), 1);
    // One legend line per channel under the title.
    EXPECT_STREQ(WGGetString(d->GetGraph(), d->Objects().m_legend, 2), "Oxygen");
    EXPECT_STREQ(WGGetString(d->GetGraph(), d->Objects().m_legend, 3), "Water");

    // Without channels the page still builds.
    CTable& t = *m_doc->GetTable();
    t.m_activeCount = 0;
    ASSERT_TRUE(d->Rebuild());
    EXPECT_NE(d->GetGraph(), nullptr);
    EXPECT_EQ(d->AutoScale(), 1);
    EXPECT_EQ(d->Objects().m_legend, 0);
}

TEST_F(PvsTTest, SamplesDrawTracesTheAxisMovesOnAndTheScaleFollows)
{
    CTable& t = ThreeChannels();
    CPvsTDisplay* d = NewDisplay();
    float lo = 0.0f, hi = 0.0f;
    XRange(d, &lo, &hi);
    EXPECT_FLOAT_EQ(hi, 301.0f);

    Feed(d, t, 0, 250);
    EXPECT_EQ(d->GetHistoryCount(), 250);
    ASSERT_EQ(d->ChannelValues().size(), 3u);
    EXPECT_EQ(d->XValues().size(), 250u);
    EXPECT_FLOAT_EQ(d->ChannelValues()[1][100], Pressure(1, 100));
    // The scale takes in every value seen, with a margin.
    EXPECT_GE(t.m_axisTop, 3e-7f);
    EXPECT_LT(t.m_axisTop, 3.5e-7f);
    EXPECT_LE(t.m_axisBottom, 2.5e-8f);
    KeepGraph(d, "pvst_live");

    // At the end of the axis the window moves on by half of it.
    Feed(d, t, 250, 60);
    XRange(d, &lo, &hi);
    EXPECT_FLOAT_EQ(lo, 150.0f);
    EXPECT_FLOAT_EQ(hi, 451.0f);
    EXPECT_FLOAT_EQ(t.m_timeSpan, 451.0f);

    // The sample count stops at the history's capacity while the lists go on.
    t.m_displayWords[CTable::kWordHistory] = 320;
    Feed(d, t, 310, 20);
    EXPECT_EQ(d->GetHistoryCount(), 320);
    EXPECT_EQ(d->XValues().size(), 330u);

    // A new run starts fresh lists.
    Feed(d, t, 0, 3);
    EXPECT_EQ(d->XValues().size(), 3u);

    // What the scan reads back: the newest values of each channel, channel after channel.
    float latest[4 * CTable::kChannels] = {};
    d->GetLastData(latest);
    EXPECT_FLOAT_EQ(latest[3 + 2], Pressure(2, 2));
}

// Steady readings of several channels (every later sample inside the first one's span) are scaled
// from the first sample on: scaled only at a later new extreme, they would stay above the axis.
TEST_F(PvsTTest, SteadyReadingsAreScaledFromTheirFirstSample)
{
    CTable& t = ThreeChannels();
    CPvsTDisplay* d = NewDisplay();
    d->ClearData();
    ASSERT_LT(t.m_axisTop, 1e-4f);
    const float steady[] = {2e-4f, 5e-5f, 8e-5f};
    for (int i = 0; i < 5; ++i)
    {
        d->m_nSampleCounter = i;
        float record[6] = {};
        for (int k = 0; k < 3; ++k)
        {
            record[k] = static_cast<float>(i);
            record[3 + k] = steady[k];
        }
        d->UpdateData(record, 0);
        SCOPED_TRACE(i);
        float lo = 0.0f, hi = 0.0f, intercept = 0.0f;
        WGGetAxisRange(d->GetGraph(), d->Objects().m_yAxis, &lo, &hi, &intercept);
        EXPECT_GE(hi, 2e-4f);
        EXPECT_LE(lo, 5e-5f);
    }
}

TEST_F(PvsTTest, ASampleIntervalBelowASecondScalesWithoutDividingByZero)
{
    CTable& t = ThreeChannels();
    t.m_currentPeriod = 0.25f;
    CPvsTDisplay* d = NewDisplay();
    Feed(d, t, 0, 200, 0.25f);
    EXPECT_EQ(d->AutoScale(), 1);
    EXPECT_TRUE(std::isfinite(t.m_axisTop));
    EXPECT_GE(t.m_axisTop, 2.9e-7f);
    // After a clear the step follows the new window.
    d->ClearData();
    d->UpdateXStep();
    EXPECT_FLOAT_EQ(d->GetXStep(), 301.0f / 300.0f);
    t.m_timePoints = 1;
    d->UpdateXStep();
    EXPECT_TRUE(std::isfinite(d->GetXStep()));
}

TEST_F(PvsTTest, TheHistoryViewMovesAndResumes)
{
    CTable& t = ThreeChannels();
    CPvsTDisplay* d = NewDisplay();
    Feed(d, t, 0, 800);
    ASSERT_EQ(d->IsHistoryShown(), 0);
    const int used = d->ShowHistory(-200, 0); // 200 samples back
    EXPECT_NE(d->IsHistoryShown(), 0);
    EXPECT_GT(used, 0);
    // The screenful whose newest sample is 200 before the newest one, 799.
    float from = 0, to = 0;
    XRange(d, &from, &to);
    EXPECT_FLOAT_EQ(to, 599.0f);
    EXPECT_FLOAT_EQ(from, 599.0f - static_cast<float>(t.m_timePoints - 1));
    KeepGraph(d, "pvst_history");
    // Moved toward newer samples, then on past the newest: clamped, nothing lost.
    EXPECT_GT(d->ShowHistory(50, 0), 0);
    d->ShowHistory(100000, 0);
    EXPECT_NE(d->IsHistoryShown(), 0);
    // Samples taken meanwhile are there after resuming.
    Feed(d, t, 800, 10);
    EXPECT_EQ(d->ResumeScrolling(), 1);
    EXPECT_EQ(d->IsHistoryShown(), 0);
    float latest[4 * CTable::kChannels] = {};
    d->GetLastData(latest);
    EXPECT_FLOAT_EQ(latest[3], Pressure(0, 809));
    KeepGraph(d, "pvst_resumed");
}

TEST_F(PvsTTest, TheCursorReadsTheSampleUnderItInTheLegend)
{
    CTable& t = ThreeChannels();
    CPvsTDisplay* d = NewDisplay();
    Feed(d, t, 0, 100);
    ASSERT_EQ(d->IsCursorShown(), 1);
    struct Case
    {
        float at;
        int result;
        float cursor;
        float value;
        const char* title;
    } cases[] = {
        {42.2f, 1, 42.0f, Pressure(0, 42), "Time:00:00:42"},
        {250.0f, 1, 250.0f, 0.0f, "Time:00:04:10"}, // inside the axis, past the samples: reads 0
        {302.0f, 0, 0.0f, 0.0f, nullptr},           // more than half a second past the axis
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.at);
        d->SetCursorX(c.at);
        EXPECT_EQ(d->TrackMouseCursor(d->GetGraph(), 0, 0), c.result);
        EXPECT_EQ(d->TrackMouseCursor(nullptr, 0, 0), 0);
        if (c.result == 0)
            continue;
        char expected[64];
        std::snprintf(expected, sizeof expected, "%1.2e %s", static_cast<double>(c.value), "Nitrogen");
        EXPECT_STREQ(WGGetString(d->GetGraph(), d->Objects().m_legend, 1), expected); // 0 is the title
        EXPECT_STREQ(WGGetString(d->GetGraph(), d->Objects().m_legend, 0), c.title);
        EXPECT_FLOAT_EQ(d->GetCursorX(), c.cursor);
    }
    KeepGraph(d, "pvst_cursor");
    // Hiding the cursor gives the legend its channel names back.
    d->ToggleCursor();
    EXPECT_EQ(d->IsCursorShown(), 0);
    EXPECT_STREQ(WGGetString(d->GetGraph(), d->Objects().m_legend, 2), "Oxygen");
}

TEST_F(PvsTTest, TheTotalPressureReadoutAlternatesAndAsksBeforeItIsHidden)
{
    CTable& t = ThreeChannels();
    CPvsTDisplay* d = NewDisplay();
    ExpectTotalPressureReadout(d, d->Objects().m_alarmMessage);
    CPvsTDisplay lower(&t, 2, m_doc);
    ExpectNoPressureInLowerPane(lower, lower.Objects().m_alarmMessage);
}

TEST_F(PvsTTest, TheDisplayGoesThroughTheDocumentFileAndComesBackTheSame)
{
    CTable& t = ThreeChannels();
    CPvsTDisplay* d = NewDisplay();
    Feed(d, t, 0, 120);
    kel::testkit::TempDir dir{"pvst-"};
    const auto a = RoundTrip<CPvsTDisplay>(
        dir.path(),
        [](CKelDoc* loaded, CPvsTDisplay* back)
        {
            EXPECT_EQ(back->GetTable(), loaded->GetTable());
            EXPECT_EQ(back->GetHistoryCount(), 120);
            ASSERT_EQ(back->ChannelValues().size(), 3u);
            EXPECT_FLOAT_EQ(back->ChannelValues()[2][77], Pressure(2, 77));
            EXPECT_FLOAT_EQ(back->XValues()[77], 77.0f);
        },
        // Shown, the stored samples are replayed into the trace (and stored the same again).
        [](CPvsTDisplay* back)
        {
            EXPECT_EQ(back->GetHistoryCount(), 120);
            float latest[4 * CTable::kChannels] = {};
            back->GetLastData(latest);
            EXPECT_FLOAT_EQ(latest[3 + 1], Pressure(1, 119));
            KeepGraph(back, "pvst_loaded");
        });
    ASSERT_GT(a.size(), 120u * 4 * 4);

    // Stored times out of order, not a number or beyond what a run's tick count measures are damaged:
    // the samples come back at the sample interval.
    const size_t times = RecordOf(a, "CPvsTDisplay") + 2 + 4 + 3 * 120 * 4;
    ASSERT_LE(times + 120 * 4, a.size());
    const struct
    {
        size_t index;
        float time;
    } wrongTimes[] = {{50, 10.0f}, {50, std::nanf("")}, {119, 1e30f}, {0, -5.0f}};
    for (const auto& c : wrongTimes)
    {
        SCOPED_TRACE(c.time);
        auto damaged = a;
        std::memcpy(&damaged[times + 4 * c.index], &c.time, 4);
        const auto file = dir / "times.kel";
        WriteBytes(file, damaged);
        CKelDoc* copy = OpenCopy(file);
        ASSERT_NE(copy, nullptr);
        auto* back = dynamic_cast<CPvsTDisplay*>(copy->GetCurrentDisplay());
        ASSERT_NE(back, nullptr);
        ASSERT_EQ(back->XValues().size(), 120u);
        for (size_t i = 0; i < 120; ++i)
            EXPECT_FLOAT_EQ(back->XValues()[i], static_cast<float>(i) * t.m_currentPeriod) << i;
        CloseDocument(copy);
    }

    // A stored count beyond the history is refused.
    auto damaged = a;
    const size_t count = RecordOf(damaged, "CPvsTDisplay") + 2;
    ASSERT_LE(count + 4, damaged.size());
    int32_t stored = 0;
    std::memcpy(&stored, &damaged[count], 4);
    ASSERT_EQ(stored, 120);
    const int32_t tooMany = 300000;
    std::memcpy(&damaged[count], &tooMany, 4);
    const auto bad = dir / "bad.kel";
    WriteBytes(bad, damaged);
    ExpectRefused(bad);
}

// A run longer than its history: the file holds the newest samples with their own times, and the
// reopened display's Full Scale reaches the newest of them.
TEST_F(PvsTTest, ARunLongerThanItsHistoryComesBackWithTheTimesOfTheSamplesKept)
{
    CTable& t = ThreeChannels();
    t.m_displayWords[CTable::kWordHistory] = 320;
    CPvsTDisplay* d = NewDisplay();
    Feed(d, t, 0, 330);
    ASSERT_EQ(d->GetHistoryCount(), 320);
    kel::testkit::TempDir dir{"pvst-"};
    const auto path = dir / "long.kel";
    ASSERT_TRUE(m_doc->OnSaveDocument(path.c_str()));
    CKelDoc* copy = OpenCopy(path);
    ASSERT_NE(copy, nullptr);
    auto* back = dynamic_cast<CPvsTDisplay*>(copy->GetCurrentDisplay());
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->XValues().size(), 320u);
    ASSERT_EQ(back->ChannelValues().size(), 3u);
    for (size_t i : {size_t{0}, size_t{150}, size_t{319}})
    {
        SCOPED_TRACE(i);
        const int sample = static_cast<int>(i) + 10; // samples 10..329 were held
        EXPECT_FLOAT_EQ(back->XValues()[i], static_cast<float>(sample));
        EXPECT_FLOAT_EQ(back->ChannelValues()[1][i], Pressure(1, sample));
    }
    // The window widens to the stored samples.
    EXPECT_EQ(back->GetTable()->m_timePoints, 320);
    MoveView(m_doc, copy);
    ASSERT_EQ(back->BuildPage(), 1);
    EXPECT_EQ(back->ShowScanData(nullptr), 1);
    EXPECT_EQ(back->FullScale(), 1);
    float lo = 0.0f, hi = 0.0f;
    XRange(back, &lo, &hi);
    EXPECT_FLOAT_EQ(lo, 0.0f);
    EXPECT_GE(hi, 329.0f);
    float latest[2 * CTable::kChannels] = {};
    back->GetLastData(latest);
    EXPECT_FLOAT_EQ(latest[0], 329.0f);
    MoveView(copy, m_doc);
    CloseDocument(copy);
}

TEST_F(PvsTTest, ASaveThatCannotStoreTheSamplesIsReportedAsFailed)
{
    CTable& t = ThreeChannels();
    auto* d = new CNoMemoryPvsTDisplay(&t, 0, m_doc);
    m_doc->SetDisplayOfKind(d);
    m_doc->SetCurrentDisplay(d);
    Feed(d, t, 0, 20);
    kel::testkit::TempDir dir{"pvst-"};
    const auto path = dir / "half.kel";
    kel::testkit::ScriptedPrompts prompts;
    prompts.Expect("Problem allocating PvsT buffers").Reply(IDOK);
    prompts.Expect("").Reply(IDOK).AnyTimes();
    EXPECT_FALSE(m_doc->OnSaveDocument(path.c_str()));
}

TEST_F(PvsTTest, TheWindowColourIsChosenAndKeptInTheTable)
{
    CTable& t = ThreeChannels();
    t.m_colorB1 = static_cast<int32_t>(RGB(90, 140, 100));
    CPvsTDisplay* d = NewDisplay();
    // The page's two lamps are made in the window colour.
    const auto lampFaces = [&]
    {
        std::vector<COLORREF> faces;
        for (int object = 1; object < 200; ++object)
            if (WGGetObjectType(d->GetGraph(), object) == 111)
                faces.push_back(WRGetButtonColor(d->GetGraph(), static_cast<WORD>(object), 0));
        return faces;
    };
    EXPECT_EQ(lampFaces(), std::vector<COLORREF>(2, RGB(90, 140, 100)));
    {
        kel::testkit::ScriptedPrompts prompts;
        prompts.Expect("").ReplyColor(RGB(10, 20, 30));
        d->EditWindowBackground();
    }
    EXPECT_EQ(static_cast<COLORREF>(t.m_colorB1), RGB(10, 20, 30));
    EXPECT_EQ(WGGetGraphBackgnd(d->GetGraph()), RGB(10, 20, 30));
    {
        kel::testkit::ScriptedPrompts prompts;
        prompts.Expect("").Reply(IDCANCEL);
        d->EditWindowBackground();
    }
    EXPECT_EQ(static_cast<COLORREF>(t.m_colorB1), RGB(10, 20, 30));
}

TEST_F(PvsTTest, ZoomPanAndLogScaleKeepTheWindowInsideTheTrend)
{
    CTable& t = ThreeChannels();
    CPvsTDisplay* d = NewDisplay();
    Feed(d, t, 0, 100);
    struct Case
    {
        const char* step;
        int (*apply)(CPvsTDisplay*);
        int result;
        float lo, hi;
    } cases[] = {
        {"zoom in", [](CPvsTDisplay* x) { return x->Zoom(0.5f); }, 1, 75.0f, 226.0f},
        {"pan left", [](CPvsTDisplay* x) { return x->PanLeft(0.5f); }, 1, 37.0f, 188.0f},
        {"pan left to the start", [](CPvsTDisplay* x) { return x->PanLeft(4.0f); }, 1, 0.0f, 151.0f},
        {"pan right to the end", [](CPvsTDisplay* x) { return x->PanRight(4.0f); }, 1, 150.0f, 301.0f},
        {"zoom out, clamped", [](CPvsTDisplay* x) { return x->Zoom(2.0f); }, 1, 75.0f, 301.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.step);
        EXPECT_EQ(c.apply(d), c.result);
        float lo = 0.0f, hi = 0.0f;
        XRange(d, &lo, &hi);
        EXPECT_FLOAT_EQ(lo, c.lo);
        EXPECT_FLOAT_EQ(hi, c.hi);
    }
    // Zooming in narrows the window to a second, which a further zoom in applies again as it is.
    for (int step = 0; step < 20; ++step)
        EXPECT_EQ(d->Zoom(0.5f), 1) << step;
    float lo = 0.0f, hi = 0.0f;
    XRange(d, &lo, &hi);
    EXPECT_FLOAT_EQ(hi - lo, 1.0f);
    // The history length: zoom in refused below 6 points, zoom out while fewer samples are held.
    int points = 0;
    EXPECT_EQ(d->CanChangeHistoryLength(0, &points), 1);
    EXPECT_EQ(points, 301);
    EXPECT_EQ(d->CanChangeHistoryLength(1, &points), 0);

    // Log scale: a bottom at 0 becomes 1e-12; back to linear keeps the range.
    t.m_axisBottom = 0.0f;
    t.m_axisTop = 1e-6f;
    EXPECT_EQ(d->SetLogScale(1), 1);
    EXPECT_EQ(d->IsLogScale(), 1);
    EXPECT_FLOAT_EQ(t.m_axisBottom, 1e-12f);
    EXPECT_EQ(WGGetAxisScale(d->GetGraph(), d->Objects().m_yAxis), 1);
    t.m_axisTop = -1.0f;
    t.m_axisBottom = -2.0f;
    d->SetLogScale(1);
    EXPECT_FLOAT_EQ(t.m_axisTop, 1e-5f);
    EXPECT_FLOAT_EQ(t.m_axisBottom, 1e-12f);
    EXPECT_EQ(d->SetLogScale(0), 1);
    EXPECT_EQ(d->IsLogScale(), 0);
    EXPECT_EQ(WGGetAxisScale(d->GetGraph(), d->Objects().m_yAxis), 0);
}

// A time window the user sets past the run's end is the trend's end from then on: Pan Right and Zoom
// Out keep it, where ending at the old end would move it left, to negative times, or narrow it.
TEST_F(PvsTTest, ATimeWindowSetPastTheRunsEndStaysOnPanRightAndZoomOut)
{
    using kel::testkit::DialogDriver;
    CTable& t = ThreeChannels();
    CPvsTDisplay* d = NewDisplay();
    Feed(d, t, 0, 100);
    ASSERT_FLOAT_EQ(t.m_timeSpan, 301.0f);
    {
        kel::testkit::ScriptedPrompts prompts;
        prompts.Expect(IDD_X_AXIS)
            .Drive(
                [](DialogDriver& x)
                {
                    x.SetText(IDC_AXIS_FROM, "00:00:00");
                    x.SetText(IDC_AXIS_TO, "00:10:00");
                    x.Click(IDOK);
                });
        d->EditXAxis();
    }
    const struct
    {
        const char* step;
        std::function<int()> apply;
    } steps[] = {{"set", [] { return 1; }},
                 {"pan right", [&] { return d->PanRight(0.5f); }},
                 {"zoom out", [&] { return d->Zoom(2.0f); }}};
    for (const auto& s : steps)
    {
        SCOPED_TRACE(s.step);
        EXPECT_EQ(s.apply(), 1);
        float lo = 0.0f, hi = 0.0f;
        XRange(d, &lo, &hi);
        EXPECT_FLOAT_EQ(lo, 0.0f);
        EXPECT_FLOAT_EQ(hi, 600.0f);
    }
}

TEST_F(PvsTTest, TheChartEditorsApplyOnOkAndKeepTheirChoicesInTheTable)
{
    using kel::testkit::DialogDriver;
    CTable& t = ThreeChannels();
    CPvsTDisplay* d = NewDisplay();
    Feed(d, t, 0, 200);
    GrDesc* graph = d->GetGraph();
    const struct
    {
        const char* what;
        int dialog;
        std::function<void()> open;
        std::function<void(DialogDriver&)> fill;
        std::function<void(kel::testkit::ScriptedPrompts&)> inner; // a dialog the first one opens
        std::function<void()> check;
    } cases[] = {
        {"time axis", IDD_X_AXIS, [&] { d->EditXAxis(); },
         [](DialogDriver& x)
         {
             x.SetText(IDC_AXIS_FROM, "00:00:30");
             x.SetText(IDC_AXIS_TO, "00:02:00");
         },
         nullptr,
         [&]
         {
             float lo = 0.0f, hi = 0.0f;
             XRange(d, &lo, &hi);
             EXPECT_FLOAT_EQ(lo, 30.0f);
             EXPECT_FLOAT_EQ(hi, 120.0f);
         }},
        {"pressure axis", IDD_Y_AXIS, [&] { d->EditYAxis(); },
         [](DialogDriver& x)
         {
             x.SetText(IDC_AXIS_FROM, "0");
             x.SetText(IDC_AXIS_TO, "2e-6");
         },
         nullptr,
         [&]
         {
             EXPECT_FLOAT_EQ(t.m_axisTop, 2e-6f);
             float lo = 0.0f, hi = 0.0f, intercept = 0.0f;
             WGGetAxisRange(graph, d->Objects().m_yAxis, &lo, &hi, &intercept);
             EXPECT_FLOAT_EQ(hi, 2e-6f);
         }},
        {"time title", IDD_TEXT_PARAMETERS, [&] { d->EditTitleText(); },
         [](DialogDriver& x) { x.SetText(IDC_TEXT_STRING, "Elapsed"); }, nullptr,
         [&]
         {
             EXPECT_STREQ(t.m_szTimeTitle, "Elapsed");
             EXPECT_STREQ(WGGetString(graph, d->Objects().m_titleText, 0), "Elapsed");
         }},
        {"graph title", IDD_TEXT_PARAMETERS, [&] { d->EditTextObject(graph, d->Objects().m_graphTitle); },
         [](DialogDriver& x) { x.SetText(IDC_TEXT_STRING, "Chamber B"); }, nullptr,
         [&]
         {
             EXPECT_STREQ(t.m_szPvsTTitle, "Chamber B");
             EXPECT_STREQ(WGGetString(graph, d->Objects().m_graphTitle, 0), "Chamber B");
         }},
        {"pressure labels", IDD_AXIS_LABELS, [&] { d->EditYAxisLabels(); },
         [](DialogDriver& x) { x.SetText(IDC_LABELS_PLACES, "3"); }, nullptr,
         [&]
         {
             EXPECT_EQ(PvsTWords::YLabelPrecision(t), 3);
             EXPECT_EQ(WGGetLabelsPrec(graph, d->Objects().m_yLabels), 3);
         }},
        {"trace colours from the legend", IDD_TRACE_COLOR,
         [&] { d->EditLegend(graph, d->Objects().m_legend); },
         [](DialogDriver& x) { x.Select(IDC_TRACE_COLOR, 12); }, nullptr,
         [&]
         {
             EXPECT_EQ(t.m_channelColors[0], 12);
             d->EditObject(graph); // what the chart host does after the legend's editor
             EXPECT_EQ(WGGetLineColorRGB(graph, d->Objects().m_trace, 0), WGGetRGBColor(12));
         }},
        {"trace lines", IDD_TRACE_LINE_PROPERTIES, [&] { d->EditTraces(); },
         [](DialogDriver& x) { x.Click(IDC_TLP_ATTRIBUTES); },
         [](kel::testkit::ScriptedPrompts& prompts)
         {
             prompts.Expect(IDD_LINE_PARAMETERS)
                 .Drive(
                     [](DialogDriver& line)
                     {
                         line.Select(IDC_LINE_COLOR, 15);
                         line.Select(IDC_LINE_WIDTH, "4");
                         line.Click(IDOK);
                     });
         },
         [&]
         {
             EXPECT_EQ(t.m_channelColors[0], 15);
             EXPECT_EQ(t.m_channelWords1[0], 4);
             EXPECT_EQ(WGGetLineWidth(graph, d->Objects().m_trace, 0), 4);
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_doc->SetModifiedFlag(FALSE);
        const float top = t.m_axisTop;
        const std::string title = t.m_szPvsTTitle;
        const int colour = t.m_channelColors[0];
        {
            kel::testkit::ScriptedPrompts prompts;
            prompts.Expect(c.dialog).Drive([](DialogDriver& x) { x.Click(IDCANCEL); });
            c.open();
        }
        EXPECT_FLOAT_EQ(t.m_axisTop, top); // Cancel changes nothing
        EXPECT_EQ(std::string(t.m_szPvsTTitle), title);
        EXPECT_EQ(t.m_channelColors[0], colour);
        EXPECT_FALSE(m_doc->IsModified());
        {
            kel::testkit::ScriptedPrompts prompts;
            prompts.Expect(c.dialog).Drive(
                [&](DialogDriver& x)
                {
                    c.fill(x);
                    x.Click(IDOK);
                });
            if (c.inner)
                c.inner(prompts);
            c.open();
        }
        c.check();
        EXPECT_TRUE(m_doc->IsModified());
    }
    // The pressure labels' choices are the painter's on the next page.
    ASSERT_TRUE(d->Rebuild());
    EXPECT_EQ(WGGetLabelsPrec(d->GetGraph(), d->Objects().m_yLabels), 3);
    EXPECT_STREQ(WGGetString(d->GetGraph(), d->Objects().m_graphTitle, 0), "Chamber B");
}

namespace
{
// What the axis and labels dialogs set on the chart: both axes' lines and grids and the time labels'
// font.
struct AxisLook
{
    struct Line
    {
        COLORREF colour;
        int style, width;
        bool operator==(const Line&) const = default;
    };
    Line lines[2][3]; // time, pressure: the axis, its major grid, its minor grid
    int gridsOn[2][2];
    std::string face;
    int size, weight, colour;
    bool operator==(const AxisLook&) const = default;
};

AxisLook::Line LineOf(const LineDesc* line)
{
    return line != nullptr ? AxisLook::Line{line->color, line->style, line->pixelWidth}
                           : AxisLook::Line{0, -1, -1};
}

AxisLook LookOf(CPvsTDisplay* d)
{
    GrDesc* graph = d->GetGraph();
    AxisLook look{};
    const int axes[2] = {d->Objects().m_xAxis, d->Objects().m_yAxis};
    for (int a = 0; a < 2; ++a)
    {
        LineDesc* major = nullptr;
        LineDesc* minor = nullptr;
        WGGetGrid(graph, axes[a], &look.gridsOn[a][0], &look.gridsOn[a][1], &major, &minor);
        look.lines[a][0] = LineOf(GetLineDesc(graph, axes[a], 0));
        look.lines[a][1] = LineOf(major);
        look.lines[a][2] = LineOf(minor);
    }
    const char* face = WGGetFontName(graph, d->Objects().m_xLabels);
    look.face = face != nullptr ? face : "";
    look.size = WGGetFontSize(graph, d->Objects().m_xLabels);
    look.weight = WGGetFontWeight(graph, d->Objects().m_xLabels);
    look.colour = WGGetTextColor(graph, d->Objects().m_xLabels);
    return look;
}

// A line dialog opened from an axis dialog takes colour, style and width and closes with OK.
void ChooseLine(kel::testkit::ScriptedPrompts& prompts, int colour, int style, const char* width)
{
    prompts.Expect(IDD_LINE_PARAMETERS)
        .Drive(
            [=](kel::testkit::DialogDriver& line)
            {
                line.Select(IDC_LINE_COLOR, colour);
                line.Select(IDC_LINE_STYLE, style);
                line.Select(IDC_LINE_WIDTH, width);
                line.Click(IDOK);
            });
}
} // namespace

TEST_F(PvsTTest, AxisLinesGridsAndTheTimeLabelFontOutliveARebuildAndTheDocumentFile)
{
    using kel::testkit::DialogDriver;
    CTable& t = ThreeChannels();
    CPvsTDisplay* d = NewDisplay();
    Feed(d, t, 0, 30);
    const AxisLook painted = LookOf(d);
    kel::testkit::TempDir dir{"pvst-"};
    const auto before = dir / "before.kel";
    ASSERT_TRUE(m_doc->OnSaveDocument(before.c_str()));

    m_doc->SetModifiedFlag(FALSE);
    {
        kel::testkit::ScriptedPrompts prompts;
        prompts.Expect(IDD_X_AXIS)
            .Drive(
                [](DialogDriver& x)
                {
                    x.Click(IDC_XAXIS_LINE_ATTR);
                    x.Check(IDC_XAXIS_MAJOR_GRID, false);
                    x.Check(IDC_XAXIS_MINOR_GRID);
                    x.Click(IDC_XAXIS_MINOR_STYLES);
                    x.Click(IDOK);
                });
        ChooseLine(prompts, 4, 0, "3");
        ChooseLine(prompts, 12, 1, "1");
        prompts.Expect(IDD_Y_AXIS)
            .Drive(
                [](DialogDriver& x)
                {
                    x.Click(IDC_YAXIS_LINE_ATTR);
                    x.Click(IDC_YAXIS_MAJOR_STYLES);
                    x.Check(IDC_YAXIS_MINOR_GRID);
                    x.Click(IDC_YAXIS_MINOR_STYLES);
                    x.Click(IDOK);
                });
        ChooseLine(prompts, 2, 0, "2");
        ChooseLine(prompts, 9, 3, "0");
        ChooseLine(prompts, 13, 2, "0");
        kel::PromptFont courier;
        courier.face = "Courier New";
        courier.pointSize10 = 120;
        courier.height = -16;
        courier.weight = 700;
        prompts.Expect("", kel::PromptKind::Font).ReplyFont(courier).ReplyColor(WGGetRGBColor(9));
        prompts.Expect(IDD_AXIS_LABELS)
            .Drive(
                [](DialogDriver& x)
                {
                    x.Click(IDC_LABELS_FONTS);
                    x.Click(IDOK);
                });
        d->EditXAxis();
        d->EditYAxis();
        d->EditXAxisLabels();
    }
    EXPECT_TRUE(m_doc->IsModified());
    const AxisLook edited = LookOf(d);
    EXPECT_EQ(edited.lines[0][0], (AxisLook::Line{WGGetRGBColor(4), 0, 3}));
    EXPECT_EQ(edited.gridsOn[0][0], 0);
    EXPECT_EQ(edited.gridsOn[0][1], 1);
    EXPECT_EQ(edited.lines[0][2], (AxisLook::Line{WGGetRGBColor(12), 1, 1}));
    EXPECT_EQ(edited.lines[1][0], (AxisLook::Line{WGGetRGBColor(2), 0, 2}));
    EXPECT_EQ(edited.lines[1][1], (AxisLook::Line{WGGetRGBColor(9), 3, 0}));
    EXPECT_EQ(edited.gridsOn[1][1], 1);
    EXPECT_EQ(edited.lines[1][2], (AxisLook::Line{WGGetRGBColor(13), 2, 0}));
    EXPECT_EQ(edited.face, "Courier New");
    EXPECT_EQ(edited.size, 12);
    EXPECT_EQ(edited.weight, 700);
    EXPECT_EQ(edited.colour, 9);

    // A new page (new scan parameters rebuild it) draws them again.
    ASSERT_TRUE(d->Rebuild());
    EXPECT_EQ(LookOf(d), edited);

    // So does the document file, and a file written before any of them keeps the painter's.
    const auto after = dir / "after.kel";
    ASSERT_TRUE(m_doc->OnSaveDocument(after.c_str()));
    m_doc->RemoveView(m_view);
    for (const auto& [path, expected] : {std::pair{after, edited}, std::pair{before, painted}})
    {
        SCOPED_TRACE(path.filename().string());
        CKelDoc* loaded = OpenCopy(path);
        ASSERT_NE(loaded, nullptr);
        auto* back = dynamic_cast<CPvsTDisplay*>(loaded->GetCurrentDisplay());
        ASSERT_NE(back, nullptr);
        loaded->AddView(m_view);
        ASSERT_TRUE(back->BuildPage());
        EXPECT_EQ(LookOf(back), expected);
        loaded->RemoveView(m_view);
        CloseDocument(loaded);
    }
    m_doc->AddView(m_view);
}

TEST_F(PvsTTest, TheLegendStaysInsideThePlotAndHiddenChannelsDrawNoLine)
{
    CTable& t = ThreeChannels();
    CPvsTDisplay* d = NewDisplay();
    Feed(d, t, 0, 60);
    GrDesc* graph = d->GetGraph();
    float plotLeft = 0.0f, plotTop = 0.0f, plotRight = 0.0f, plotBottom = 0.0f;
    WGGetPlotPos(graph, &plotLeft, &plotTop, &plotRight, &plotBottom);
    const auto inside = [&]
    {
        float x1 = 0.0f, y1 = 0.0f, x2 = 0.0f, y2 = 0.0f;
        WGGetObjectCoordNorm(graph, d->Objects().m_legend, &x1, &y1, &x2, &y2);
        EXPECT_GE(x1, plotLeft);
        EXPECT_LE(x2, plotRight + 1e-4f);
        EXPECT_GE(y1, plotTop);
        EXPECT_LE(y2, plotBottom + 1e-4f);
        EXPECT_GT(x2 - x1, 0.02f);
    };
    ASSERT_TRUE(WGIsObjectVisible(graph, d->Objects().m_legend));
    inside();
    // The cursor's read-out widens the lines: the legend stays inside.
    d->SetCursorX(30.0f);
    ASSERT_EQ(d->TrackMouseCursor(graph, 0, 0), 1);
    inside();
    KeepGraph(d, "pvst_legend");

    // The legend toggled off and on.
    d->ToggleLegend(0);
    EXPECT_FALSE(WGIsObjectVisible(graph, d->Objects().m_legend));
    d->ToggleLegend(1);
    EXPECT_TRUE(WGIsObjectVisible(graph, d->Objects().m_legend));
    inside();

    // A channel whose trace is hidden keeps its legend line unmarked and draws with no line.
    t.m_flags[1] = 0;
    d->RefreshReadout();
    LineDesc* line = GetLineDesc(graph, d->Objects().m_trace, 1);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->style, 5);
    // The trace line dialog's OK keeps it so: the legend still marks it hidden.
    {
        kel::testkit::ScriptedPrompts prompts;
        prompts.Expect(IDD_TRACE_LINE_PROPERTIES).Drive([](kel::testkit::DialogDriver& x) { x.Click(IDOK); });
        d->EditTraces();
    }
    EXPECT_EQ(GetLineDesc(graph, d->Objects().m_trace, 1)->style, 5);
    EXPECT_NE(GetLineDesc(graph, d->Objects().m_trace, 0)->style, 5);
    t.m_flags[1] = 1;
    d->RefreshReadout();
    EXPECT_NE(GetLineDesc(graph, d->Objects().m_trace, 1)->style, 5);
}
