// The leak test end to end through the application and its menus, offscreen: Mode > Leak Test on the
// simulated head, the leak scan's readings on the leak display, the leak tone switched on and its
// pitch following the reading (and falling when the reading is nulled), Stop, the document saved,
// closed and opened again in the leak test mode.
#include "app/ScanBar.h"
#include "displays/LeakDisplay.h"
#include "KelMessages.h"
#include "KelmonE2eTest.h"
#include "TrendSamples.h"
#include "model/LeakData.h"
#include "scans/LeakScans.h"
#include "settings/AppSettings.h"
#include "sound/Audio.h"

#include "testkit/FakeClock.h"
#include "testkit/RecordingWaveSink.h"

#include <plotkit.h>
#include <trendkit.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>
#include <vector>

namespace
{

using kel::testkit::RecordingWaveSink;
using kel::testkit::UiTest;

// The middle pitch of the buffers recorded from `from` on (each buffer measured on its own).
double MedianPitch(const RecordingWaveSink& sink, size_t from)
{
    std::vector<double> pitches;
    const auto buffers = sink.Buffers();
    for (size_t i = from; i < buffers.size(); ++i)
        if (const double f = kel::testkit::MeasureFrequency(buffers[i].samples, CAudio::kSampleRate); f > 0.0)
            pitches.push_back(f);
    if (pitches.empty())
        return 0.0;
    std::nth_element(pitches.begin(), pitches.begin() + static_cast<long>(pitches.size() / 2), pitches.end());
    return pitches[pitches.size() / 2];
}

// Holds the simulated head still from the moment the display has taken a given reading until the
// next At or Release: a task queued on the port monitor while the display takes that reading holds
// the document's port, and the scan's next step waits behind it (tasks leave the queue in order).
// Under the fake clock the head reads as fast as the display takes its readings, and one look at
// the message queue may serve many of them: a wait for a count alone may find far more.
class HeadHold
{
public:
    HeadHold(CKelDoc* doc, CLeakDisplay* display)
        : m_lock(doc->GetHeadBinding().GetPortMutex()), m_display(display),
          m_view(doc->GetDisplayView()->GetSafeHwnd())
    {
        s_hold = this;
        s_viewProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtr(m_view, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ViewProc)));
    }
    ~HeadHold()
    {
        Release();
        SetWindowLongPtr(m_view, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(s_viewProc));
        s_hold = nullptr;
    }
    HeadHold(const HeadHold&) = delete;
    HeadHold& operator=(const HeadHold&) = delete;

    // Holds the head at the count-th reading (letting go of a hold at an earlier one).
    void At(int count)
    {
        Release();
        m_target = count;
    }
    void Release()
    {
        m_target = 0;
        if (m_gate)
            ::SetEvent(m_gate->event);
        m_gate.reset();
    }

private:
    struct Gate
    {
        HANDLE event = ::CreateEvent(nullptr, TRUE, FALSE, nullptr);
        ~Gate() { ::CloseHandle(event); }
    };
    class HoldTask : public CDocTask
    {
    public:
        HoldTask(HANDLE lock, std::shared_ptr<Gate> gate)
            : CDocTask("hold"), m_lock(lock), m_gate(std::move(gate))
        {
        }
        int Run() override
        {
            ::WaitForSingleObject(m_gate->event, INFINITE);
            return 0;
        }
        HANDLE GetLock() override { return m_lock; }
        CDocTask* Clone() override { return new HoldTask(*this); }

    private:
        HANDLE m_lock;
        std::shared_ptr<Gate> m_gate;
    };

    // The view's own handling first: the reading is the display's when the hold is queued.
    static LRESULT CALLBACK ViewProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        const LRESULT result = CallWindowProc(s_viewProc, hwnd, message, wParam, lParam);
        HeadHold* hold = s_hold;
        if (message == WM_KEL_SCANDATA && hold != nullptr && hold->m_target > 0 && !hold->m_gate &&
            hold->m_display->GetValueCount() >= hold->m_target)
        {
            hold->m_gate = std::make_shared<Gate>();
            CPortMonitor::Instance().Enqueue(new HoldTask(hold->m_lock, hold->m_gate));
        }
        return result;
    }

    static inline HeadHold* s_hold = nullptr;
    static inline WNDPROC s_viewProc = nullptr;
    HANDLE m_lock;
    CLeakDisplay* m_display;
    HWND m_view;
    int m_target = 0;
    std::shared_ptr<Gate> m_gate;
};

class LeakJobTest : public kel::e2e::KelmonE2eTest
{
protected:
    CLeakDisplay* Display(CKelDoc* doc) { return dynamic_cast<CLeakDisplay*>(doc->GetCurrentDisplay()); }
    // The program started, the simulated head connected with its filament on, Mode > Leak Test.
    void StartLeakTest(CKelDoc*& doc)
    {
        Start();
        doc = GetActiveKelDoc();
        ASSERT_NE(doc, nullptr);
        ConnectSoft0(doc);
        FilamentOn(doc);
        Click(ID_MODE_LEAKTEST, 200);
    }
    // Scan > Start, then readings until the display holds count of them.
    void RunUntil(CLeakDisplay* display, int count)
    {
        Click(ID_SCAN_START);
        ASSERT_TRUE(UiTest::PumpUntil([&] { return display->GetValueCount() >= count; }, kel::e2e::kHangMs));
    }
    static kel::e2e::TraceObjects Trace(CLeakDisplay* display)
    {
        return {display->GetGraph(), display->Objects().m_xAxis, display->Objects().m_yAxis,
                display->Objects().m_trace};
    }
    // The trace passes through readings oldest to newest, on the axes as they are now.
    static void ExpectReadingsDrawn(CLeakDisplay* display, const std::vector<float>& times,
                                    const std::vector<float>& values, int oldest, int newest)
    {
        kel::e2e::ExpectSamplesDrawn(Trace(display), times, values, oldest, newest);
    }
    // Every reading the time axis spans now is on the trace.
    static void ExpectEveryReadingOnTheAxisDrawn(CLeakDisplay* display)
    {
        kel::e2e::ExpectEverySampleOnTheAxisDrawn(Trace(display), display->Times(), display->Values());
    }
    // The mean of the readings held from index from on.
    static float Mean(CLeakDisplay* display, size_t from = 0)
    {
        const auto& v = display->Values();
        if (v.size() <= from)
            return 0.0f;
        return std::accumulate(v.begin() + static_cast<long>(from), v.end(), 0.0f) /
               static_cast<float>(v.size() - from);
    }
};

TEST_F(LeakJobTest, TheLeakTestRunsWithItsToneAndComesBackFromItsFile)
{
    RecordingWaveSink wave; // the tone's device records instead of sounding
    CKelDoc* doc = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartLeakTest(doc));

    // Mode > Leak Test: the leak display and the leak scan.
    CLeakDisplay* display = Display(doc);
    ASSERT_NE(display, nullptr);
    ASSERT_NE(doc->GetCurrentScan(), nullptr);
    EXPECT_EQ(doc->GetCurrentScan()->GetScanKind(), kLeakKind);
    EXPECT_EQ(doc->GetModeWords().mode, kModeLeakTest);
    ASSERT_TRUE(display->GetPage() != nullptr);

    // Quick readings of a tracer the simulated head shows far above its noise (at mass 4 its
    // signal is below the noise, and the reading the null takes as zero would be a random one);
    // the run's file in the test's folder.
    CLeakData* leak = doc->GetLeakData();
    leak->m_nSpeed = 5;
    leak->m_nMass = 28;
    doc->GetLogSettings(kLeakKind).m_folder = files.path().string().c_str();

    // A first run shows where the tracer's reading lies.
    RunUntil(display, 20);
    Click(ID_SCAN_STOPNOW);
    ASSERT_TRUE(Stopped(doc));
    const float level = Mean(display);
    ASSERT_GT(level, 0.0f);
    EXPECT_EQ(display->GetValueCount(), static_cast<int>(display->Times().size()));
    EXPECT_GE(display->GetHistoryCount(), 20);
    for (size_t i = 1; i < display->Times().size(); ++i)
        ASSERT_GT(display->Times()[i], display->Times()[i - 1]) << "reading " << i;

    // Utilities > Leak Audio: the tone on, its pitches over 0..twice the reading.
    doc->SetModifiedFlag(FALSE);
    SwitchLeakToneOn(level / 100.0f, 2.0f * level);
    ASSERT_EQ(leak->m_bAudioEnabled, 1);
    EXPECT_TRUE(doc->IsModified()) << "the tone's settings are the document's to save";
    auto* scan = dynamic_cast<CLeakScans*>(doc->GetCurrentScan());
    ASSERT_NE(scan, nullptr);
    ASSERT_NE(scan->GetTone(), nullptr);

    // The run with the tone: its pitch is the reading's.
    wave.Clear();
    RunUntil(display, 40);
    const int expected = scan->GetTone()->FrequencyOf(Mean(display));
    EXPECT_GT(expected, scan->GetTone()->GetLowFrequency() + 200);
    ASSERT_TRUE(UiTest::PumpUntil([&] { return wave.BufferCount() >= 20; }, kel::e2e::kHangMs));
    const double live = MedianPitch(wave, 4);
    EXPECT_NEAR(live, expected, 120.0) << "the tone sounds the reading";

    // Null: the readings fall to about zero and the pitch with them.
    const size_t before = wave.BufferCount();
    const int held = display->GetValueCount();
    Click(ID_UTIL_NULL);
    ASSERT_TRUE(UiTest::PumpUntil([&] { return display->GetValueCount() >= held + 30; }, kel::e2e::kHangMs));
    ASSERT_TRUE(UiTest::PumpUntil([&] { return wave.BufferCount() >= before + 20; }, kel::e2e::kHangMs));
    EXPECT_LT(std::fabs(Mean(display, static_cast<size_t>(held + 5))), level / 5.0f);
    const double nulled = MedianPitch(wave, before + 6);
    EXPECT_LT(nulled, live - 250.0) << "the pitch follows the reading down";

    Click(ID_SCAN_STOPNOW);
    ASSERT_TRUE(Stopped(doc));
    ASSERT_TRUE(display->IsAutoScale());
    UpdateWindow(WGGetPageWindow(display->GetPage()));
    Screenshot("kelmon_leak.png");

    // Save, close, open: the leak test mode with its run and settings.
    const int count = display->GetValueCount();
    const std::vector<float> taken = display->Times();
    const auto path = files / "leak.kel";
    SaveAs(doc, path);
    CKelDoc* opened = CloseAndOpen(path);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->GetModeWords().mode, kModeLeakTest);
    CLeakDisplay* back = Display(opened);
    ASSERT_NE(back, nullptr);
    EXPECT_NE(back->GetPage(), nullptr);
    EXPECT_EQ(back->GetValueCount(), count);
    EXPECT_EQ(back->GetHistoryCount(), count);
    EXPECT_EQ(opened->GetLeakData()->m_nSpeed, 5);
    EXPECT_EQ(opened->GetLeakData()->m_bAudioEnabled, 1);
    ASSERT_NE(opened->GetCurrentScan(), nullptr);
    EXPECT_EQ(opened->GetCurrentScan()->GetScanKind(), kLeakKind);
    // Continuous readings come back at the times they were taken, at the head's own pace.
    ASSERT_EQ(back->Times().size(), taken.size());
    for (size_t i = 0; i < taken.size(); ++i)
        EXPECT_FLOAT_EQ(back->GetSecondValueAt(static_cast<int>(i)), taken[i]) << i;
}

TEST_F(LeakJobTest, LeakRatesReadTheReadingsBeforeAnyTuningEvenWhenAZeroFactorWasStored)
{
    // What a start used to store before any Leak Rate Tuning: a factor of 0.
    CAppSettings::GetInstance()->m_leakFactor = 0.0f;
    CAppSettings::GetInstance()->SaveSettingsKey();
    CAppSettings::DestroyInstance();
    CKelDoc* doc = nullptr;
    ASSERT_NO_FATAL_FAILURE(StartLeakTest(doc));
    CLeakDisplay* display = Display(doc);
    ASSERT_NE(display, nullptr);
    doc->GetLeakData()->m_nSpeed = 5;
    doc->GetLeakData()->m_nMass = 28;
    doc->GetLeakData()->m_nLastValueUnits = 0; // the read-out shows leak rates
    display->RefreshReadout();
    RunUntil(display, 5);
    Click(ID_SCAN_STOPNOW);
    ASSERT_TRUE(Stopped(doc));

    const float reading = display->Values().back();
    ASSERT_GT(reading, 0.0f);
    char expected[32];
    FormatShortValue(expected, sizeof expected, reading); // times the untuned factor 1
    char* shown = nullptr;
    WRGetMessageParams(display->GetGraph(), display->Objects().m_message, &shown, nullptr,
                       display->GetBlinkState());
    ASSERT_NE(shown, nullptr);
    EXPECT_STREQ(shown, expected);
    EXPECT_NE(std::string(WGGetString(display->GetGraph(), display->Objects().m_caption, 0)).find("*L/s)"),
              std::string::npos);
    EXPECT_EQ(CAppSettings::GetInstance()->m_leakFactor, 1.0f);
}

// The run's history from the scan bar: View > Time Axis Bar, its History button, its scroll bar.
// Each position shows the screenful of readings it stands for, the oldest at the left end: the time
// axis spans that screenful's readings and the trace passes through each of them. Under the layer's
// fake clock the simulated head's readings come a point time apart, however busy the machine is.
TEST_F(LeakJobTest, TheScanBarShowsEachScreenfulOfTheRunItsPositionStandsFor)
{
    kel::testkit::FakeClock clock(7000000);
    CKelDoc* doc = nullptr;
    Start();
    doc = GetActiveKelDoc();
    ASSERT_NE(doc, nullptr);
    ConnectSoft0(doc);
    FilamentOn(doc);
    CLeakData* leak = doc->GetLeakData();
    leak->m_nSpeed = 1; // a reading every 675 ms
    leak->m_nMass = 28;
    leak->m_nTimeAxisPoints = 30;
    Click(ID_MODE_LEAKTEST, 200);
    CLeakDisplay* display = Display(doc);
    ASSERT_NE(display, nullptr);
    doc->GetLogSettings(kLeakKind).m_folder = files.path().string().c_str();
    RunUntil(display, 130);
    Click(ID_SCAN_STOPNOW);
    ASSERT_TRUE(Stopped(doc));
    const std::vector<float> times = display->Times(), values = display->Values();
    const int count = display->GetHistoryCount();
    ASSERT_EQ(count, static_cast<int>(times.size()));
    const int screen = 30, span = count - screen;

    Click(ID_VIEW_TIME_AXIS_BAR);
    CScanBar& bar = Frame()->GetScanBar();
    const auto idle = [&]
    {
        UiTest::Pump(0);
        app.OnIdle(0);
    };
    idle();
    ::SendMessage(::GetDlgItem(bar.GetSafeHwnd(), IDC_SCANBAR_HISTORY), BM_CLICK, 0, 0);
    ASSERT_NE(display->IsHistoryShown(), 0);
    HWND scroll = ::GetDlgItem(bar.GetSafeHwnd(), IDC_SCANBAR_SCROLL);
    const auto key = [&](UINT vk)
    {
        idle();
        ASSERT_TRUE(::IsWindowEnabled(scroll));
        ::SendMessage(scroll, WM_KEYDOWN, vk, 0);
        ::SendMessage(scroll, WM_KEYUP, vk, 0);
    };
    // An arrow moves one reading, a page one screen; each step names the readings back of the newest
    // that the screenful's newest reading is.
    const struct
    {
        const char* what;
        UINT vk; // 0: none
        int back;
    } steps[] = {
        {"History: the newest screenful", 0, 0},        {"a page left", VK_PRIOR, screen},
        {"Home: the oldest screenful", VK_HOME, span},  {"one step right", VK_RIGHT, span - 1},
        {"End: the newest screenful again", VK_END, 0},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.what);
        if (step.vk != 0)
            key(step.vk);
        ASSERT_EQ(::GetScrollPos(scroll, SB_CTL), bar.PositionOf(step.back));
        const int newest = count - 1 - step.back;
        const int oldest = newest - screen + 1;
        GrDesc* graph = display->GetGraph();
        float from = 0, to = 0, unused = 0;
        WGGetAxisRange(graph, display->Objects().m_xAxis, &from, &to, &unused);
        EXPECT_FLOAT_EQ(from, std::floor(times[static_cast<size_t>(oldest)]));
        EXPECT_FLOAT_EQ(to, std::ceil(times[static_cast<size_t>(newest)]));
        // The trace passes through each reading of the screenful.
        ExpectReadingsDrawn(display, times, values, oldest, newest);
    }
    Screenshot("kelmon_leak_history.png");

    ::SendMessage(::GetDlgItem(bar.GetSafeHwnd(), IDC_SCANBAR_RESUME), BM_CLICK, 0, 0);
    EXPECT_EQ(display->IsHistoryShown(), 0);
    EXPECT_EQ(::GetScrollPos(scroll, SB_CTL), CScanBar::kScrollMax);
    prompts->Expect("Save changes").Reply(IDNO).AnyTimes();
}

// History from the first reading: before the trace fills its screen the History button holds it
// still (the readings taken meanwhile are kept, the time axis stays), and Resume draws every one of
// them.
TEST_F(LeakJobTest, HistoryHoldsTheTraceFromItsFirstReadingAndResumeDrawsTheReadingsTakenMeanwhile)
{
    kel::testkit::FakeClock clock(7000000);
    CKelDoc* doc = nullptr;
    Start();
    doc = GetActiveKelDoc();
    ASSERT_NE(doc, nullptr);
    ConnectSoft0(doc);
    FilamentOn(doc);
    CLeakData* leak = doc->GetLeakData();
    leak->m_nSpeed = 1; // a reading every 675 ms
    leak->m_nMass = 28;
    // A screen of 600 readings, as the time axis spans after each start.
    ASSERT_EQ(leak->m_nTimeAxisPoints, 600);
    Click(ID_MODE_LEAKTEST, 200);
    CLeakDisplay* display = Display(doc);
    ASSERT_NE(display, nullptr);
    doc->GetLogSettings(kLeakKind).m_folder = files.path().string().c_str();
    Click(ID_VIEW_TIME_AXIS_BAR);
    HeadHold hold(doc, display);
    CScanBar& bar = Frame()->GetScanBar();
    const auto click = [&](int id)
    {
        UiTest::Pump(0);
        app.OnIdle(0);
        HWND button = ::GetDlgItem(bar.GetSafeHwnd(), id);
        ASSERT_TRUE(::IsWindowEnabled(button)) << id;
        ::SendMessage(button, BM_CLICK, 0, 0);
    };
    const auto readings = [&] { return display->GetValueCount(); };
    const auto waitFor = [&](int count)
    { ASSERT_TRUE(UiTest::PumpUntil([&] { return readings() >= count; }, kel::e2e::kHangMs)); };

    // Two readings, History: held; ten more meanwhile, not drawn, the axis where it was. The head is
    // held at each count looked at.
    hold.At(2);
    RunUntil(display, 2);
    ASSERT_EQ(readings(), 2) << "the head is held at its second reading";
    float from = 0, to = 0, unused = 0;
    click(IDC_SCANBAR_HISTORY);
    ASSERT_NE(display->IsHistoryShown(), 0) << "History holds the trace from its first readings";
    WGGetAxisRange(display->GetGraph(), display->Objects().m_xAxis, &from, &to, &unused);
    const int held = readings();
    hold.At(held + 10);
    waitFor(held + 10);
    EXPECT_NE(display->IsHistoryShown(), 0);
    float heldFrom = 0, heldTo = 0;
    WGGetAxisRange(display->GetGraph(), display->Objects().m_xAxis, &heldFrom, &heldTo, &unused);
    EXPECT_FLOAT_EQ(heldFrom, from);
    EXPECT_FLOAT_EQ(heldTo, to);
    click(IDC_SCANBAR_RESUME);
    EXPECT_EQ(display->IsHistoryShown(), 0);
    ExpectEveryReadingOnTheAxisDrawn(display);

    // The head reads faster than the axis was laid out for: more readings than the trace's 600
    // points before the axis moves on. The live trace still covers its axis from its start; then
    // History, readings taken meanwhile, Resume: it does so still, and as readings come.
    hold.At(700);
    waitFor(700);
    ASSERT_EQ(readings(), 700) << "the head is held at its 700th reading";
    ASSERT_LT(display->Times().back(), 600.0f * leak->m_fSamplePeriod)
        << "the head reads as fast as laid out";
    ExpectEveryReadingOnTheAxisDrawn(display);
    click(IDC_SCANBAR_HISTORY);
    hold.At(712);
    waitFor(712);
    ASSERT_EQ(readings(), 712);
    EXPECT_NE(display->IsHistoryShown(), 0);
    click(IDC_SCANBAR_RESUME);
    EXPECT_EQ(display->IsHistoryShown(), 0);
    ExpectEveryReadingOnTheAxisDrawn(display);
    hold.At(724);
    waitFor(724);
    // Stop Now while held: the step behind the hold ends the run without another reading.
    Click(ID_SCAN_STOPNOW);
    hold.Release();
    ASSERT_TRUE(Stopped(doc));
    EXPECT_EQ(readings(), 724);
    ExpectEveryReadingOnTheAxisDrawn(display);

    Screenshot("kelmon_leak_resumed.png");
    prompts->Expect("Save changes").Reply(IDNO).AnyTimes();
}

} // namespace
