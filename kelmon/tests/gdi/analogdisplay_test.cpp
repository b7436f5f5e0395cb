// The chart host and the analog display on the offscreen backend: pages built through the host with
// their painters on the first paint, a live sweep fed as the analog scan feeds it, the cursor, zoom
// and scales, calls from a worker thread, and the display through the document file.
#include "DisplayFixture.h"

#include "displays/AnalogDisplay.h"
#include "displays/ChartHost.h"
#include "displays/GraphBuilder.h"
#include "doc/KelDoc.h"
#include "model/AnalogData.h"
#include "model/Units.h"
#include "res/resource.h"
#include "scans/AnalogScan.h"
#include "testkit/FakeClock.h"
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
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace
{

struct CountingPainter : CGraphPainter
{
    int calls = 0;
    int text = 0;
    void BuildObjects(GrDesc* graph, HDC dc) override
    {
        ++calls;
        WGSetPlotArea(graph, dc, 0.1f, 0.1f, 0.9f, 0.9f, 15);
        text = WGTextNorm(graph, dc, "hello", 0.5f, 0.5f, 0, 0);
    }
};

struct CountingBuilder : CSingleGraphBuilder
{
    using CSingleGraphBuilder::CSingleGraphBuilder;
    int calls = 0;
    void CreateGraphs(PgDesc* page) override
    {
        ++calls;
        CSingleGraphBuilder::CreateGraphs(page);
    }
};

// Each test opens its document, if it needs one.
class ChartTest : public DisplayTest
{
protected:
    ChartTest() : DisplayTest(false) {}

    // The display of the document's first analog record, built in the test view.
    CAnalogDisplay* NewDisplay()
    {
        CKelDoc* doc = m_doc != nullptr ? m_doc : OpenDocument();
        return ShowDisplay(new CAnalogDisplay(doc->GetAnalogSettings(0), 0, doc));
    }

    // A sweep as the analog scan sends it, point by point: a few gas peaks over a noise floor.
    static void FeedSweep(CDisplay* display, const CAnalogData& s, int points = -1)
    {
        const int count = points < 0 ? s.m_pointCount : points;
        for (int i = 0; i < count; ++i)
        {
            AnalogPointRecord record{
                s.m_startMass + static_cast<float>(i % s.m_pointCount) / s.m_pointsPerAmu,
                Spectrum(s.m_startMass + static_cast<float>(i % s.m_pointCount) / s.m_pointsPerAmu)};
            display->UpdateData(&record, 0);
        }
    }
    static float Spectrum(float mass)
    {
        float value = 2e-10f;
        const struct
        {
            float mass, height;
        } peaks[] = {{2, 3e-8f},  {18, 4e-7f}, {28, 2e-7f}, {32, 5e-8f},
                     {44, 1e-8f}, {17, 8e-8f}, {40, 6e-9f}};
        for (auto p : peaks)
            value += p.height * std::exp(-(mass - p.mass) * (mass - p.mass) / 0.03f);
        return value;
    }
    // The topmost trace pixel near a mass lies where the value puts it on the axes as they are now.
    static void ExpectTraceAt(const kel::testkit::Image& image, CAnalogDisplay* display, float mass,
                              float value)
    {
        GrDesc* graph = display->GetGraph();
        float left = 0, top = 0, right = 0, bottom = 0, from = 0, to = 0, low = 0, high = 0, unused = 0;
        WGGetPlotPos(graph, &left, &top, &right, &bottom);
        WGGetAxisRange(graph, display->Objects().m_xAxis, &from, &to, &unused);
        WGGetAxisRange(graph, display->Objects().m_yAxis, &low, &high, &unused);
        left *= image.width, right *= image.width, top *= image.height, bottom *= image.height;
        const int x = static_cast<int>(left + (mass - from) / (to - from) * (right - left));
        const int y =
            static_cast<int>(bottom - std::log10(value / low) / std::log10(high / low) * (bottom - top));
        const DWORD colour = RGB(255, 0, 0); // the first trace's colour in new settings
        int found = -1;
        for (int row = 0; row < image.height && found < 0; ++row)
            for (int column = x - 2; column <= x + 2; ++column)
                if (image.Pixel(column, row) == colour)
                {
                    found = row;
                    break;
                }
        EXPECT_NEAR(found, y, 4) << "mass " << mass << " at column " << x;
    }
};

TEST_F(ChartTest, APageBuiltThroughTheHostRunsItsBuilderAndPainterOnceBeforeItReturns)
{
    CountingPainter painter;
    CountingBuilder builder(&painter, RGB(200, 200, 200), 4);
    PgDesc* page = ChartHostInit("HostPage", m_view->GetSafeHwnd(), AfxGetInstanceHandle(), "HostPage",
                                 reinterpret_cast<LPARAM>(&builder), nullptr, 1, 8,
                                 WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 0, 0, 0);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(builder.calls, 1);
    EXPECT_EQ(painter.calls, 1);
    ASSERT_NE(builder.Graph(), nullptr);
    EXPECT_EQ(WGGetObjectType(builder.Graph(), painter.text), PK_TYPE_TEXT);
    EXPECT_EQ(WGGetGraphBackgnd(builder.Graph()), RGB(200, 200, 200));

    // The window the first page was made for owns the library's dialogs (through its frame, as a
    // dialog is owned by a top-level window).
    {
        HWND owner = NULL;
        kel::testkit::ScriptedPrompts prompts;
        prompts.Expect("", kel::PromptKind::Dialog)
            .Drive(
                [&](kel::testkit::DialogDriver& d)
                {
                    owner = GetWindow(d.Dialog(), GW_OWNER);
                    d.Click(IDCANCEL);
                });
        EXPECT_EQ(WGPrintOptionsDlg(), 0);
        ASSERT_NE(owner, HWND(NULL));
        EXPECT_EQ(owner, GetAncestor(m_view->GetSafeHwnd(), GA_ROOT));
    }

    // Later paints only draw.
    InvalidateRect(page->window, nullptr, TRUE);
    UpdateWindow(page->window);
    InvalidateRect(builder.Graph()->window, nullptr, TRUE);
    UpdateWindow(builder.Graph()->window);
    EXPECT_EQ(builder.calls, 1);
    EXPECT_EQ(painter.calls, 1);

    // The page's sweep back: a second page is built the same way and each page paints its own.
    CountingPainter second;
    CountingBuilder secondBuilder(&second, RGB(0, 0, 0), 4);
    ASSERT_NE(ChartHostInit("Second", m_view->GetSafeHwnd(), AfxGetInstanceHandle(), "Second",
                            reinterpret_cast<LPARAM>(&secondBuilder), nullptr, 1, 8, WS_CHILD | WS_VISIBLE, 0,
                            0, 0, 0, 0),
              nullptr);
    EXPECT_EQ(second.calls, 1);
    EXPECT_EQ(painter.calls, 1);

    // Shutting down twice (the frame's close and destroy) is harmless.
    WGClosePage(page);
    ChartHostCleanup(TRUE);
    ChartHostCleanup(TRUE);
}

// In a relative unit mode the total pressure is the reference pressure, in the absolute unit.
TEST_F(ChartTest, TheTotalPressureIsTheRefPressureInARelativeUnitMode)
{
    CUnits& units = *OpenDocument()->GetAnalogSettings(0)->m_pUnits;
    units.m_nMode = CUnits::kPpmOfTotal;
    units.Recompute();
    CAnalogDisplay* display = NewDisplay();
    ASSERT_NE(display->GetGraph(), nullptr);
    const auto caption = [display]
    { return std::string(WGGetString(display->GetGraph(), display->Objects().m_pressureText, 0)); };
    EXPECT_EQ(caption(), "Ref Pressure");
    units.m_nMode = CUnits::kSameAsTotal;
    units.Recompute();
    ASSERT_TRUE(display->Rebuild());
    EXPECT_EQ(caption(), "Total Pressure");
}

TEST_F(ChartTest, AWorkerCallReachesTheChartsOnThePageThread)
{
    CAnalogDisplay* display = NewDisplay();
    ASSERT_NE(display->GetGraph(), nullptr);
    const DWORD ui = GetCurrentThreadId();
    DWORD ranOn = 0;
    bool done = false;
    std::thread worker(
        [&]
        {
            ChartHostCallOnPageThread(display->GetPage(), [&] { ranOn = GetCurrentThreadId(); });
            float pressure = 2.5e-7f;
            display->ShowAlarmMessage(&pressure);
            display->ShowLogStatus(1, 3, 10);
            display->ClearData();
            done = true;
        });
    EXPECT_TRUE(PumpUntil([&] { return done; }, 5000));
    worker.join();
    EXPECT_EQ(ranOn, ui);
    char* text = nullptr;
    ASSERT_EQ(WRGetMessageParams(display->GetGraph(), display->Objects().m_alarmMessage, &text, nullptr, 1),
              1);
    EXPECT_STREQ(text, "2.5E-7  ");
    EXPECT_STREQ(WGGetString(display->GetGraph(), display->Objects().m_averagingText, 0), "<LIN> 3/10");
}

TEST_F(ChartTest, TheLiveSpectrumFillsASweepPointByPointAndWrapsToTheNext)
{
    CAnalogDisplay* display = NewDisplay();
    const CAnalogData& s = *m_doc->GetAnalogSettings(0);
    ASSERT_EQ(s.m_pointCount, 641); // masses 1..65 at 10 points per mass
    ASSERT_NE(display->GetGraph(), nullptr);
    ASSERT_NE(display->Objects().m_trace, 0);
    EXPECT_EQ(WGGetObjectType(display->GetGraph(), display->Objects().m_trace), 104) << WGGetLastError();
    const std::string name = display->GetPageName();
    EXPECT_EQ(name.rfind("FulPge", 0), 0u) << name;
    EXPECT_EQ(name.substr(name.size() - 6), "Analog");

    FeedSweep(display, s, 640);
    EXPECT_EQ(display->GetPointsReceived(), 640);
    EXPECT_EQ(display->GetWriteIndex(), 640);
    FeedSweep(display, s, 1);
    // The 641st point ends the sweep; the next one starts a new sweep.
    EXPECT_EQ(display->GetWriteIndex(), 0);
    EXPECT_EQ(display->GetPointsReceived(), 641);
    FeedSweep(display, s, 1);
    EXPECT_EQ(display->GetWriteIndex(), 1);
    EXPECT_EQ(display->GetPointsReceived(), 1);
    display->ClearData();
    FeedSweep(display, s);
    EXPECT_EQ(display->GetPointsReceived(), 641);
    EXPECT_EQ(display->GetWriteIndex(), 0);
    EXPECT_FLOAT_EQ(display->Values()[170], Spectrum(18.0f));

    // The sweep went into the real-time set the trace draws.
    float last[4] = {};
    EXPECT_EQ(WRGetHistData(display->Objects().m_nDataSet, 1, last, 4, 4), 4);
    EXPECT_FLOAT_EQ(last[3], Spectrum(65.0f));
    std::vector<float> back(641);
    EXPECT_EQ(display->ReadData(back.data(), 641), 641);
    EXPECT_EQ(back, display->Values());

    EXPECT_EQ(display->AutoScale(), 1);
    float bottom = 0, top = 0, intercept = 0;
    WGGetAxisRange(display->GetGraph(), display->Objects().m_yAxis, &bottom, &top, &intercept);
    EXPECT_FLOAT_EQ(bottom, 1e-10f);
    EXPECT_FLOAT_EQ(top, 1e-6f);

    display->ShowLogStatus(2, 4, 0);
    display->ShowLogProgress(1, 2, 20, 1);
    float total = 6.3e-7f;
    display->ShowAlarmMessage(&total);
    display->ToggleCursor();
    display->ToggleCursor();
    for (int i = 0; i < 170; ++i)
        display->OnChartKeyDown(VK_RIGHT, 0, 0);
    EXPECT_FLOAT_EQ(display->GetCursorX(), 18.0f);
    EXPECT_STREQ(WGGetString(display->GetGraph(), display->Objects().m_cursorText, 0),
                 "X = 18.0 Y = 4.00e-07");

    UpdateWindow(display->GetGraph()->window);
    const kel::testkit::Image shown = kel::testkit::CaptureWindow(display->GetGraph()->window);
    InvalidateRect(display->GetGraph()->window, nullptr, TRUE);
    UpdateWindow(display->GetGraph()->window);
    const kel::testkit::Image full = kel::testkit::CaptureWindow(display->GetGraph()->window);
    Keep(full, "analog_live_full");
    ASSERT_FALSE(shown.Empty());
    Keep(shown, "analog_live");
    // The trace is drawn where the values put it, on the scale the auto-scale chose; the peaks
    // stand out of the noise floor (the one at 18 lies under the cursor).
    for (const kel::testkit::Image* image : {&shown, &full})
    {
        ExpectTraceAt(*image, display, 44.0f, Spectrum(44.0f));
        ExpectTraceAt(*image, display, 28.0f, Spectrum(28.0f));
        ExpectTraceAt(*image, display, 2.0f, Spectrum(2.0f));
    }
}

// The sweep cursor stands where the next point goes: a dashed line in the settings' colour.
TEST_F(ChartTest, TheSweepCursorIsADashedLineWhereTheNextPointGoes)
{
    CAnalogDisplay* display = NewDisplay();
    const CAnalogData& s = *m_doc->GetAnalogSettings(0);
    FeedSweep(display, s, 300);
    display->MoveCursor(); // at once: live points move it at most every 20 ms
    ASSERT_EQ(display->GetWriteIndex(), 300);
    HWND window = display->GetGraph()->window;
    InvalidateRect(window, nullptr, TRUE);
    UpdateWindow(window);
    const kel::testkit::Image image = kel::testkit::CaptureWindow(window);
    Keep(image, "analog_sweep_cursor");
    const float mass =
        s.m_startMass + 300.0f * static_cast<float>(s.m_stopMass - s.m_startMass) / (s.m_pointCount - 1);
    const COLORREF colour = WGGetRGBColor(s.m_sweepCursorColour);
    const int run = LongestRunAt(image, display, display->Objects().m_xAxis, mass, colour);
    EXPECT_GT(run, 3) << "dotted";
    EXPECT_LE(run, 18) << "not dashed";
}

// With the cursor on the first mass every live point refreshes the read-out: it follows the first
// point of each new sweep and reads the same for the points after it.
TEST_F(ChartTest, ReadOutOnTheFirstMassFollowsEachSweep)
{
    CAnalogDisplay* display = NewDisplay();
    const CAnalogData& s = *m_doc->GetAnalogSettings(0);
    display->ToggleCursor();
    display->ToggleCursor();
    ASSERT_TRUE(display->IsCursorShown());
    auto feed = [&](int index, float value)
    {
        AnalogPointRecord record{s.m_startMass + static_cast<float>(index) / s.m_pointsPerAmu, value};
        display->UpdateData(&record, 0);
    };
    auto readOut = [&]
    { return std::string(WGGetString(display->GetGraph(), display->Objects().m_cursorText, 0)); };
    for (int i = 0; i < s.m_pointCount; ++i)
        feed(i, i == 0 ? 2e-9f : 5e-8f);
    EXPECT_FLOAT_EQ(display->GetCursorX(), static_cast<float>(s.m_startMass));
    EXPECT_EQ(readOut(), "X = 1.0 Y = 2.00e-09");
    feed(0, 3e-9f);
    EXPECT_EQ(readOut(), "X = 1.0 Y = 3.00e-09");
    feed(1, 7e-8f);
    EXPECT_EQ(readOut(), "X = 1.0 Y = 3.00e-09");
    EXPECT_FLOAT_EQ(display->GetCursorY(), 3e-9f);
}

// Points that come together reach the display as one batch (a fast head's): they leave the picture
// and the values the same points leave one by one, with the read-out cursor on the first mass (it
// follows every point) and on a mass of its own, as the second sweep draws over the first.
TEST_F(ChartTest, ABatchOfPointsDrawsWhatThePointsOneByOneDraw)
{
    kel::testkit::FakeClock clock(5000); // the sweep cursor moves by the clock: it stands still here
    OpenDocument();
    const CAnalogData& s = *m_doc->GetAnalogSettings(0);
    std::vector<AnalogPointRecord> points;
    for (int i = 0; i < s.m_pointCount * 3 / 2; ++i)
    {
        const float mass = s.m_startMass + static_cast<float>(i % s.m_pointCount) / s.m_pointsPerAmu;
        points.push_back({mass, Spectrum(mass) * (i < s.m_pointCount ? 1.0f : 0.3f)});
    }
    for (const int cursorSteps : {0, 170})
    {
        SCOPED_TRACE(cursorSteps);
        std::vector<kel::testkit::Image> pictures;
        std::vector<std::vector<float>> values;
        for (const bool batched : {false, true})
        {
            m_doc->DeleteDisplays(); // each run on a page of its own
            CAnalogDisplay* display = NewDisplay();
            ASSERT_NE(display->GetGraph(), nullptr);
            display->ToggleCursor();
            display->ToggleCursor();
            ASSERT_TRUE(display->IsCursorShown());
            for (int i = 0; i < cursorSteps; ++i)
                display->OnChartKeyDown(VK_RIGHT, 0, 0);
            UpdateWindow(display->GetGraph()->window);
            if (batched)
                for (size_t i = 0, n = 0; i < points.size(); i += n)
                {
                    n = std::min<size_t>(points.size() - i, 1 + (i * 13) % 64);
                    display->UpdateBatch(&points[i], static_cast<int>(n), sizeof(AnalogPointRecord));
                }
            else
                for (AnalogPointRecord& point : points)
                    display->UpdateData(&point, 0);
            UpdateWindow(display->GetGraph()->window);
            pictures.push_back(kel::testkit::CaptureWindow(display->GetGraph()->window));
            values.push_back(display->Values());
        }
        Keep(pictures[1], cursorSteps == 0 ? "analog_batched_first_mass" : "analog_batched");
        ASSERT_FALSE(pictures[0].Empty());
        EXPECT_EQ(kel::testkit::CountDifferences(pictures[0], pictures[1], 0), 0);
        EXPECT_EQ(values[0], values[1]);
    }
}

TEST_F(ChartTest, WholeSweepsCursorZoomAndScales)
{
    CAnalogDisplay* display = NewDisplay();
    CAnalogData& s = *m_doc->GetAnalogSettings(0);
    std::vector<float> sweep(s.m_pointCount);
    for (int i = 0; i < s.m_pointCount; ++i)
        sweep[i] = 3e-9f + (4e-7f - 3e-9f) * i / (s.m_pointCount - 1);
    EXPECT_EQ(display->ShowScanData(sweep.data()), 1);
    EXPECT_EQ(display->GetPointsReceived(), s.m_pointCount);
    EXPECT_EQ(display->AutoScale(), 1);
    EXPECT_FLOAT_EQ(s.m_pressureBottom, 1e-9f);
    EXPECT_FLOAT_EQ(s.m_pressureTop, 1e-6f);

    // The cursor stepped past the last point stays on it.
    display->ToggleCursor();
    display->ToggleCursor();
    display->TrackMouseCursor(display->GetGraph(), 0, 0);
    for (int i = 0; i < 700; ++i)
        display->OnChartKeyDown(VK_RIGHT, 0, 0);
    EXPECT_FLOAT_EQ(display->GetCursorX(), 65.0f);
    EXPECT_FLOAT_EQ(display->GetCursorY(), 4e-7f);
    display->OnChartKeyDown(VK_LEFT, 0, 0);
    EXPECT_FLOAT_EQ(display->GetCursorX(), 64.9f);

    float from = 0, to = 0, intercept = 0;
    auto range = [&]
    {
        WGGetAxisRange(display->GetGraph(), display->Objects().m_xAxis, &from, &to, &intercept);
        return std::pair{from, to};
    };
    EXPECT_EQ(display->Zoom(0.5f), 1);
    EXPECT_EQ(range(), (std::pair{17.0f, 49.0f}));
    EXPECT_EQ(display->PanLeft(1.0f), 1);
    EXPECT_EQ(range(), (std::pair{1.0f, 33.0f}));
    EXPECT_EQ(display->Zoom(2.0f), 1);
    EXPECT_EQ(range(), (std::pair{1.0f, 49.0f}));
    EXPECT_EQ(display->FullScale(), 1);
    EXPECT_EQ(range(), (std::pair{1.0f, 65.0f}));
    EXPECT_EQ(display->SetMassRange(10.4f, 10.2f), 0);

    EXPECT_EQ(display->SetLogScale(0), 1);
    EXPECT_EQ(display->IsLogScale(), 0);
    EXPECT_EQ(WGGetAxisScale(display->GetGraph(), display->Objects().m_yAxis), 0);
    EXPECT_EQ(display->SetLogScale(1), 1);
    EXPECT_EQ(WGGetAxisScale(display->GetGraph(), display->Objects().m_yAxis), 1);

    display->ClearData();
    EXPECT_EQ(display->HasData(), 0);
    EXPECT_EQ(display->AutoScale(), 0);
    EXPECT_EQ(display->ShowScanData(nullptr), 1); // nothing stored: still no data
    EXPECT_EQ(display->HasData(), 0);

    float spacing = 0;
    int minor = 0;
    EXPECT_TRUE(CAnalogDisplay::ComputePressureRange(0.0f, 1e-6f, &spacing, &minor));
    EXPECT_FLOAT_EQ(spacing, 2e-7f);
    EXPECT_EQ(minor, 3);
    EXPECT_FALSE(CAnalogDisplay::ComputePressureRange(1.0f, 1.0f, &spacing, &minor));
}

TEST_F(ChartTest, TheMassTitleTakesTheColourOfTheMassLabels)
{
    CAnalogDisplay* display = NewDisplay();
    CAnalogData& s = *m_doc->GetAnalogSettings(0);
    PickMassLabelsFont(9, [&] { display->EditXAxisLabels(); });
    EXPECT_EQ(s.m_textStyle[0].colour, 9);
    EXPECT_EQ(s.m_textStyle[2].colour, 9) << "kept for the next page";
    EXPECT_EQ(WGGetTextColor(display->GetGraph(), display->Objects().m_titleText), 9);
}

TEST_F(ChartTest, TheValuesFollowAPointCountChangedUnderTheDisplay)
{
    CAnalogDisplay* display = NewDisplay();
    CAnalogData& s = *m_doc->GetAnalogSettings(0);
    FeedSweep(display, s, 300);
    s.m_stopMass = 200;
    s.m_pointsPerAmu = 20;
    s.UpdateDerived();
    FeedSweep(display, s); // more points than the display was built for
    EXPECT_EQ(display->Values().size(), static_cast<size_t>(s.m_pointCount));
    EXPECT_EQ(display->GetPointsReceived(), 300); // the sweep went on from point 300 and wrapped
    s.m_stopMass = 10;
    s.UpdateDerived();
    std::vector<float> back(s.m_pointCount);
    EXPECT_LE(display->ReadData(back.data(), s.m_pointCount), s.m_pointCount);
    EXPECT_EQ(display->Values().size(), static_cast<size_t>(s.m_pointCount));
}

TEST_F(ChartTest, TheDisplayGoesThroughTheDocumentFileAndComesBackTheSame)
{
    CKelDoc* doc = OpenDocument();
    CAnalogDisplay* display = NewDisplay();
    FeedSweep(display, *doc->GetAnalogSettings(0), 200);
    kel::testkit::TempDir dir{"analog-"};
    const auto first = dir / "first.kel";
    ASSERT_TRUE(doc->OnSaveDocument(first.c_str()));

    CKelDoc* loaded = OpenCopy(first);
    ASSERT_NE(loaded, nullptr);
    auto* back = dynamic_cast<CAnalogDisplay*>(loaded->GetCurrentDisplay());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetKind(), 1);
    EXPECT_EQ(back->GetSettings(), loaded->GetAnalogSettings(0));
    EXPECT_EQ(back->GetPointsReceived(), 200);
    EXPECT_FLOAT_EQ(back->Values()[170], Spectrum(18.0f));
    const auto second = dir / "second.kel";
    ASSERT_TRUE(loaded->OnSaveDocument(second.c_str()));
    // The stored sweep is shown again after the load.
    EXPECT_EQ(back->ShowScanData(nullptr), 1);
    EXPECT_EQ(back->HasData(), 1);
    CloseDocument(loaded);

    const auto a = ReadBytes(first), b = ReadBytes(second);
    ASSERT_GT(a.size(), 641u * 4);
    EXPECT_EQ(a, b);

    // A stored count beyond the settings' point count is refused.
    auto damaged = a;
    CAnalogDisplay probe;
    EXPECT_EQ(probe.GetKind(), 1);
    const char name[] = "CAnalogDisplay";
    auto at = std::search(damaged.begin(), damaged.end(), name, name + sizeof name - 1);
    ASSERT_NE(at, damaged.end());
    // After the class name: the settings reference (a 2-byte index), then the count.
    auto count = at + (sizeof name - 1) + 2;
    int32_t stored = 0;
    std::memcpy(&stored, &*count, 4);
    ASSERT_EQ(stored, 200);
    const int32_t tooMany = 5000;
    std::memcpy(&*count, &tooMany, 4);
    const auto bad = dir / "bad.kel";
    WriteBytes(bad, damaged);
    ExpectRefused(bad);
}

} // namespace
