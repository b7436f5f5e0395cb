// The document's scan control through a real view in a stand-in main frame: Start runs the analog
// scan on the port monitor and every point reaches the display on the user-interface thread in
// order; Stop Now, Stop At End; the repeat timer paces triggered scans on the fake clock; the
// filament command and its update state; the connector list binds the document to SOFT0; and the
// same run over the virtual serial line ends cleanly when the head drops DSR.
#include "ScanFakes.h"

#include "doc/KelDoc.h"
#include "tests/doc/OpenDoc.h"
#include "doc/KelDocCommands.h"
#include "EmulatedLine.h"
#include "CheckWhenAsked.h"
#include "HeldReply.h"
#include "UnstickAfterMinutes.h"
#include "comm/Comm.h"
#include "dialogs/HeadLineWait.h"
#include "head/Head.h"
#include "head/HeadBoxPolicy.h"
#include "KelMessages.h"
#include "model/AnalogData.h"
#include "ports/ConnectorBinding.h"
#include "ports/InstrumentDesc.h"
#include "ports/PortBindingRegistry.h"
#include "ports/PortList.h"
#include "ports/PortMonitor.h"
#include "res/resource.h"
#include "scans/AnalogScan.h"
#include "scanui/ScanScheduleDlg.h"
#include "testkit/FakeClock.h"
#include "testkit/NoRealPorts.h"
#include "testkit/ScriptedPrompts.h"
#include "testkit/TempDir.h"
#include "testkit/ThreadNotingPrompts.h"
#include "testkit/UiTest.h"
#include "tests/ConnectorListSteps.h"
#include "tests/SinkDisplay.h"
#include "tests/TestCmdUI.h"
#include "model/Units.h"
#include "view/KelView.h"
#include "win32/clock.h"
#include "OpenScan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

using kel::testkit::Field;
using kel::testkit::OpenScan;

using kel::testkit::DialogDriver;
using kel::testkit::ScriptedPrompts;
using kel::testkit::UiTest;
using scantest::CRecordingDisplay;

namespace
{

constexpr int kPoints = 91; // masses 1..10 at ten points per amu

// The recording display, noting the thread of every point.
class CThreadDisplay : public CRecordingDisplay
{
public:
    explicit CThreadDisplay(CAnalogData* settings) : CRecordingDisplay(settings) {}
    void UpdateData(void* record, int arg) override
    {
        {
            std::lock_guard<std::mutex> guard(m_threadLock);
            m_threads.insert(::GetCurrentThreadId());
        }
        CRecordingDisplay::UpdateData(record, arg);
    }
    // The stored sweep shown again (null values).
    BOOL ShowScanData(const float* values) override
    {
        if (values == nullptr)
        {
            ++m_storedShows;
            return 1;
        }
        return CRecordingDisplay::ShowScanData(values);
    }
    std::atomic<int> m_storedShows{0};

    std::set<DWORD> Threads() const
    {
        std::lock_guard<std::mutex> guard(m_threadLock);
        return m_threads;
    }

private:
    mutable std::mutex m_threadLock;
    std::set<DWORD> m_threads;
};

class KelViewTest : public UiTest
{
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        m_uiThread = ::GetCurrentThreadId();
        m_frame = new CFrameWnd;
        ASSERT_TRUE(m_frame->Create(nullptr, "Main", WS_OVERLAPPEDWINDOW, CRect(0, 0, 700, 500)));
        m_app.m_pMainWnd = m_frame;
        m_doc = new CKelDoc;
        ASSERT_TRUE(m_doc->OnNewDocument());
        for (CScanLogSettings& log : m_doc->GetAllLogSettings())
            log.m_enabled = 0;
        m_view = new CKelView;
        ASSERT_TRUE(m_view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 640, 400), m_frame,
                                   AFX_IDW_PANE_FIRST, nullptr));
        m_doc->AddView(m_view);
        m_frame->SetActiveView(m_view);
    }

    void TearDown() override
    {
        if (m_view == nullptr) // the test closed the window itself
        {
            CPortMonitor::Destroy();
            m_display.reset();
            m_frame->DestroyWindow();
            m_app.m_pMainWnd = nullptr;
            CPortList::Destroy();
            UiTest::TearDown();
            return;
        }
        if (m_doc->GetCurrentScan() && m_doc->GetCurrentScan()->IsRunning())
        {
            m_doc->OnCmdMsg(ID_SCAN_STOPNOW, CN_COMMAND, nullptr, nullptr);
            RunEnded();
        }
        UiTest::PumpUntil([] { return CPortMonitor::Instance().IsIdle(); });
        CPortMonitor::Destroy();
        m_doc->SetCurrentScan(nullptr);
        m_doc->SetCurrentDisplay(nullptr);
        m_display.reset();
        // The last view going closes its document.
        m_view->DestroyWindow();
        m_frame->DestroyWindow();
        m_app.m_pMainWnd = nullptr;
        CPortList::Destroy();
        UiTest::TearDown();
    }

    // Starts the port monitor on the program's port list.
    void StartMonitor() { ASSERT_TRUE(CPortMonitor::Instance().Start()); }

    // The document bound to SOFT0 through the connector list, with its filament on.
    void BindToSoft0()
    {
        StartMonitor();
        m_prompts.Expect(IDD_CONNECTOR_LIST)
            .Drive(
                [](DialogDriver& d)
                {
                    kel::kelmontest::ClickConnectWhenReady(d);
                    d.Click(IDOK);
                });
        m_doc->OnCmdMsg(ID_HEAD_CONNECTOR_LIST, CN_COMMAND, nullptr, nullptr);
        ASSERT_NE(m_doc->GetHead(), nullptr);
        ASSERT_TRUE(m_doc->GetHead()->IsOnline());
        m_doc->GetHead()->FilamentOn();
    }

    // The analog scan of masses 1..10 on the document's head, shown by a recording display.
    void MakeAnalogScan(int mode, float triggerSeconds = 2.0f)
    {
        CAnalogData* settings = m_doc->GetAnalogSettings(0);
        settings->m_startMass = 1;
        settings->m_stopMass = 10;
        settings->m_pointsPerAmu = 10;
        settings->m_noiseFloor = 7; // points without delay on the simulated head
        settings->UpdateDerived();
        settings->m_scanMode = mode;
        settings->m_triggerPeriod = triggerSeconds;
        ASSERT_EQ(settings->m_pointCount, kPoints);
        m_display = std::make_unique<CSinkDisplay<CThreadDisplay>>(settings);
        auto* scan = new CAnalogScan(settings, m_doc->GetHead(), m_display.get());
        m_doc->SetCurrentScan(scan);
        m_doc->SetCurrentDisplay(m_display.get());
        ASSERT_TRUE(scan->AttachDocument(m_doc));
    }

    CScan* Scan() const { return m_doc->GetCurrentScan(); }
    // Pumps until n whole sweeps were shown and the series has ended.
    bool SweepsDone(int n)
    {
        return UiTest::PumpUntil(
            [&]
            {
                return Points() == n * kPoints && !Scan()->IsRunning() &&
                       !m_doc->GetScanControl().IsStepping() && CPortMonitor::Instance().IsIdle();
            });
    }
    int Points() const { return static_cast<int>(m_display->m_sink.Points().size()); }

    // Pumps the user-interface thread until the run has ended and no task is left.
    bool RunEnded(int ms = 20000)
    {
        return UiTest::PumpUntil(
            [&]
            {
                return !Scan()->IsRunning() && !m_doc->GetScanControl().IsStepping() &&
                       !m_doc->GetScanControl().HasTasks() && CPortMonitor::Instance().IsIdle() &&
                       CPortMonitor::Instance().GetQueueLength() == 0;
            },
            ms);
    }

    void Command(UINT id) { m_frame->SendMessage(WM_COMMAND, id, 0); }
    CTestCmdUI Update(UINT id) { return CTestCmdUI::Of(m_frame, id); }

    CWinApp m_app{"kelmon"};
    ScriptedPrompts m_prompts;
    DWORD m_uiThread = 0;
    CFrameWnd* m_frame = nullptr;
    CKelDoc* m_doc = nullptr;
    CKelView* m_view = nullptr;
    std::unique_ptr<CSinkDisplay<CThreadDisplay>> m_display;
};

TEST_F(KelViewTest, TheConnectorListBindsTheDocumentToSoft0)
{
    StartMonitor();
    EXPECT_EQ(Update(ID_HEAD_CONNECTOR_LIST).checked, 0);
    m_prompts.Expect(IDD_CONNECTOR_LIST)
        .Drive(
            [](DialogDriver& d)
            {
                kel::kelmontest::ClickConnectWhenReady(d);
                d.Click(IDOK);
            });
    // The view's own Connect command posts the document's command.
    m_view->SendMessage(WM_COMMAND, ID_VIEW_CONNECT, 0);
    ASSERT_TRUE(UiTest::PumpUntil([&] { return m_prompts.Prompts().size() == 1; }));

    CPortEntry* soft0 = CPortList::Instance().FindByName("SOFT0");
    ASSERT_NE(soft0, nullptr);
    ASSERT_TRUE(soft0->GetDescriptor());
    EXPECT_EQ(m_doc->GetHead(), soft0->GetDescriptor()->GetHead());
    EXPECT_EQ(m_doc->GetUnits()->m_pHead, m_doc->GetHead()) << "the head reaches the document's models";
    EXPECT_EQ(m_doc->GetHeadBinding().GetPortMutex(), soft0->GetPortLock());
    EXPECT_FALSE(m_doc->GetHeadBinding().IsConnectorListOpen());
    EXPECT_EQ(Update(ID_HEAD_CONNECTOR_LIST).checked, 1);
    CTestCmdUI viewConnect;
    viewConnect.m_nID = ID_VIEW_CONNECT;
    viewConnect.DoUpdate(m_view, FALSE);
    EXPECT_EQ(viewConnect.checked, 1);
    EXPECT_EQ(CPortBindingRegistry::GetInstance().Lookup(soft0), m_doc->GetHeadBinding().GetPortDocument());
}

// The paints the view's window gets, counted by a subclass of it.
std::atomic<int> g_viewPaints{0};
WNDPROC g_viewProc = nullptr;
LRESULT CALLBACK CountingViewProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT)
        ++g_viewPaints;
    return CallWindowProc(g_viewProc, hWnd, message, wParam, lParam);
}

TEST_F(KelViewTest, ConnectingAndDisconnectingInTheConnectorListRepaintTheActiveView)
{
    StartMonitor();
    const HWND view = m_view->GetSafeHwnd();
    g_viewProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtr(view, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CountingViewProc)));
    int afterConnect = 0, afterDisconnect = 0;
    m_prompts.Expect(IDD_CONNECTOR_LIST)
        .Drive(
            [&](DialogDriver& d)
            {
                ASSERT_TRUE(kel::testkit::UiTest::PumpUntil(
                    [&] { return IsWindowEnabled(d.Item(IDC_CONNECTOR_CONNECT)) != 0; }, 240000));
                d.Pump();
                g_viewPaints = 0;
                d.Click(IDC_CONNECTOR_CONNECT);
                d.Pump();
                afterConnect = g_viewPaints.exchange(0);
                d.Click(IDC_CONNECTOR_CONNECT); // now Disconnect
                d.Pump();
                afterDisconnect = g_viewPaints.exchange(0);
                d.Click(IDOK);
            });
    m_doc->OnCmdMsg(ID_HEAD_CONNECTOR_LIST, CN_COMMAND, nullptr, nullptr);
    SetWindowLongPtr(view, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_viewProc));
    EXPECT_GE(afterConnect, 1);
    EXPECT_GE(afterDisconnect, 1);
}

TEST_F(KelViewTest, StartRunsTheAnalogScanAndEveryPointReachesTheDisplayOnTheUiThreadInOrder)
{
    BindToSoft0();
    MakeAnalogScan(SCAN_MODE_SINGLE);
    EXPECT_EQ(Update(ID_SCAN_START).enabled, 1);
    EXPECT_EQ(Update(ID_SCAN_STOPNOW).enabled, 0);

    Command(ID_SCAN_START);
    ASSERT_TRUE(RunEnded());
    EXPECT_EQ(m_doc->GetScanControl().GetViewWindow(), m_view->GetSafeHwnd());

    const std::vector<AnalogPointRecord> points = m_display->m_sink.Points();
    ASSERT_EQ(points.size(), size_t(kPoints));
    for (int i = 0; i < kPoints; ++i)
        EXPECT_FLOAT_EQ(points[i].mass, 1.0f + i / 10.0f) << i;
    EXPECT_EQ(m_display->m_sink.Threads(), std::set<DWORD>{m_uiThread});
    EXPECT_TRUE(Scan()->EndedNormally());
    EXPECT_TRUE(m_doc->IsModified());
    EXPECT_EQ(Update(ID_SCAN_START).enabled, 1) << "Start again once the run ended";
}

TEST_F(KelViewTest, StopNowEndsAContinuousRunAndNothingRunsAfterIt)
{
    BindToSoft0();
    MakeAnalogScan(SCAN_MODE_CONTINUOUS);
    Command(ID_SCAN_START);
    ASSERT_TRUE(UiTest::PumpUntil([&] { return Points() >= kPoints + 20; }));
    EXPECT_EQ(Update(ID_SCAN_STOPNOW).enabled, 1);
    EXPECT_EQ(Update(ID_SCAN_START).enabled, 0);

    Command(ID_SCAN_STOPNOW);
    ASSERT_TRUE(RunEnded());
    EXPECT_EQ(m_doc->GetScanControl().IsStopRequested(), 1);
    const int points = Points();
    UiTest::Pump(100);
    EXPECT_EQ(Points(), points) << "no step ran after the stop";
    EXPECT_EQ(Update(ID_SCAN_STOPNOW).enabled, 0);
    EXPECT_EQ(m_display->m_sink.Threads(), std::set<DWORD>{m_uiThread});
}

TEST_F(KelViewTest, ClosingTheWindowWhileTheScanRunsLetsItsTasksEndFirst)
{
    BindToSoft0();
    MakeAnalogScan(SCAN_MODE_CONTINUOUS);
    Command(ID_SCAN_START);
    ASSERT_TRUE(UiTest::PumpUntil([&] { return Points() >= kPoints + 5; }));
    ASSERT_TRUE(m_doc->GetScanControl().HasTasks());

    // The last view going closes the document; no task may run on it afterwards.
    m_view->DestroyWindow();
    m_view = nullptr;
    m_doc = nullptr;
    EXPECT_TRUE(CPortMonitor::Instance().IsIdle());
    const int points = Points();
    UiTest::Pump(50);
    EXPECT_EQ(Points(), points);
}

TEST_F(KelViewTest, StopAtEndFinishesTheSweepUnderWay)
{
    BindToSoft0();
    MakeAnalogScan(SCAN_MODE_CONTINUOUS);
    Command(ID_SCAN_START);
    ASSERT_TRUE(UiTest::PumpUntil([&] { return Points() >= kPoints + 10; }));
    EXPECT_EQ(Update(ID_SCAN_STOPATEND).enabled, 1);
    Command(ID_SCAN_STOPATEND);
    ASSERT_TRUE(RunEnded());
    EXPECT_EQ(Points() % kPoints, 0) << "whole sweeps only";
    EXPECT_GE(Points(), 2 * kPoints);
    EXPECT_EQ(Update(ID_SCAN_STOPATEND).enabled, 0);
}

TEST_F(KelViewTest, TheRepeatTimerPacesTriggeredSweepsAndStopAtEndKillsIt)
{
    struct Case
    {
        float seconds;
        UINT interval;
    };
    // Half a second stays half a second: it never becomes a 0 ms timer.
    BindToSoft0();
    for (const Case& c : {Case{2.0f, 2000}, Case{0.5f, 500}})
    {
        SCOPED_TRACE(c.seconds);
        kel::testkit::FakeClock clock(1000000);
        MakeAnalogScan(SCAN_MODE_TRIGGERED, c.seconds);
        Command(ID_SCAN_START);
        ASSERT_TRUE(SweepsDone(1));
        EXPECT_EQ(m_doc->GetScanControl().IsRepeating(), 1);
        EXPECT_NE(m_view->m_nTimerId, 0u);
        EXPECT_EQ(m_view->m_nTimerInterval, c.interval);
        EXPECT_EQ(Update(ID_SCAN_START).enabled, 0) << "the repeat timer runs";
        EXPECT_EQ(Update(ID_SCAN_STOPATEND).enabled, 1);

        clock.Advance(c.interval - 1);
        UiTest::Pump(50);
        EXPECT_EQ(Points(), kPoints) << "no sweep before the period is up";
        clock.Advance(1);
        ASSERT_TRUE(SweepsDone(2));
        clock.Advance(c.interval);
        ASSERT_TRUE(SweepsDone(3)) << Points() << " overruns " << m_doc->GetScanControl().GetOverrunCount()
                                   << " running " << Scan()->IsRunning() << " timer "
                                   << m_doc->GetScanControl().IsRepeating() << " " << m_view->m_nTimerId
                                   << " counter " << m_view->m_nCyclesCounter << " now " << clock.Now();
        EXPECT_EQ(m_doc->GetScanControl().GetOverrunCount(), 0);

        Command(ID_SCAN_STOPATEND);
        EXPECT_EQ(m_doc->GetScanControl().IsRepeating(), 0);
        EXPECT_EQ(m_view->m_nTimerId, 0u);
        clock.Advance(3 * c.interval);
        UiTest::Pump(50);
        EXPECT_EQ(Points(), 3 * kPoints) << "no sweep once the timer is gone";
        EXPECT_EQ(m_display->m_sink.Threads(), std::set<DWORD>{m_uiThread});
        ASSERT_TRUE(RunEnded());
    }
}

TEST_F(KelViewTest, ATickWhileTheSeriesRunsIsCountedAsAnOverrun)
{
    BindToSoft0();
    MakeAnalogScan(SCAN_MODE_TRIGGERED);
    kel::testkit::RepeatTimer(*m_doc) = 1;
    Field(*Scan(), &OpenScan::m_bRunning) = 1;
    EXPECT_EQ(m_doc->GetScanControl().OnRepeatTimer(), 1);
    EXPECT_TRUE(m_doc->GetScanControl().TakeOverrun());
    EXPECT_EQ(m_doc->GetScanControl().GetOverrunCount(), 1);
    EXPECT_TRUE(CPortMonitor::Instance().IsIdle()) << "nothing started";
    Field(*Scan(), &OpenScan::m_bRunning) = 0;
    kel::testkit::RepeatTimer(*m_doc) = 0;
    EXPECT_EQ(m_doc->GetScanControl().OnRepeatTimer(), 1) << "timer off: nothing";
    m_doc->SetCurrentDisplay(nullptr);
    EXPECT_EQ(m_doc->GetScanControl().OnRepeatTimer(), 0) << "no display";
}

TEST_F(KelViewTest, TheViewsMessagesReachTheDocumentAndTheDisplay)
{
    BindToSoft0();
    MakeAnalogScan(SCAN_MODE_SINGLE);
    m_display->m_sink.ClearCalls();

    // An opened document shows the display it was stored with.
    kel::testkit::OpenedFromFile(*m_doc) = 1;
    m_view->SendMessage(WM_KEL_VIEW_INITIALDISPLAY, 0, 0);
    EXPECT_EQ(m_display->m_sink.m_storedShows, 1);
    EXPECT_EQ(m_display->OwnDocument(), m_doc);

    m_view->SendMessage(WM_KEL_NEWSWEEP, 0, 0);
    EXPECT_EQ(m_display->m_sink.CallsStartingWith("Redraw").size(), 1u);

    // A display asks for an averaging reset by posting to the view.
    Field(*Scan(), &OpenScan::m_bResetRequest) = 0;
    m_view->PostMessage(WM_KEL_VIEW_RESETAVERAGING, 0, 0);
    ASSERT_TRUE(UiTest::PumpUntil([&] { return Field(*Scan(), &OpenScan::m_bResetRequest) == 1; }));

    // A point record goes to the display the message names.
    AnalogPointRecord point{4.5f, 1e-9f};
    CThreadDisplay other(m_doc->GetAnalogSettings(0));
    m_view->SendMessage(WM_KEL_SCANDATA, reinterpret_cast<WPARAM>(&point), reinterpret_cast<LPARAM>(&other));
    ASSERT_EQ(other.Points().size(), 1u);
    EXPECT_FLOAT_EQ(other.Points()[0].mass, 4.5f);
    EXPECT_TRUE(m_display->m_sink.Points().empty());

    // Nine or more open documents leave the display unbuilt.
    std::vector<std::unique_ptr<CKelDoc>> more;
    m_prompts.Expect("Maximum number of KEL windows reached").Reply(IDOK);
    while (CKelDoc::GetOpenDocumentCount() <= CKelDoc::kMaxDocuments)
    {
        more.push_back(std::make_unique<CKelDoc>());
        more.back()->OnNewDocument();
    }
    m_view->SendMessage(WM_KEL_VIEW_INITIALDISPLAY, 0, 0);
    EXPECT_EQ(m_display->m_sink.m_storedShows, 1);
}

TEST_F(KelViewTest, StartAndStopAtEndFollowTheHeadAndTheDisplay)
{
    BindToSoft0();
    MakeAnalogScan(SCAN_MODE_CONTINUOUS);
    m_doc->GetHead()->Disconnect();
    EXPECT_EQ(Update(ID_SCAN_START).enabled, 0) << "head offline";
    EXPECT_EQ(Update(ID_SCAN_STOPNOW).enabled, 0);
    EXPECT_EQ(Update(ID_SCAN_STOPATEND).enabled, 0);
    ASSERT_TRUE(m_doc->GetHead()->Connect(0));

    // Stop At End is never offered on a leak or P-vs-T display, even while a scan repeats.
    kel::testkit::RepeatTimer(*m_doc) = 1;
    for (int kind : {1, 2, 4, 5})
    {
        CSinkDisplay<CThreadDisplay> display(m_doc->GetAnalogSettings(0));
        display.SetKind(kind);
        m_doc->SetCurrentDisplay(&display);
        EXPECT_EQ(Update(ID_SCAN_STOPATEND).enabled, kind == 2 || kind == 4 ? 0 : 1) << kind;
    }
    m_doc->SetCurrentDisplay(m_display.get());
    kel::testkit::RepeatTimer(*m_doc) = 0;
}

TEST_F(KelViewTest, TheAcquisitionFrequencyDialogRebuildsTheDisplayOnOk)
{
    BindToSoft0();
    MakeAnalogScan(SCAN_MODE_SINGLE);
    EXPECT_EQ(Update(ID_SCAN_FREQUENCY).enabled, 1);
    m_doc->SetModifiedFlag(FALSE);
    m_display->m_sink.ClearCalls();

    // The user picks a triggered run every 30 s in the real dialog, then leaves it by Escape or OK.
    const auto triggeredEvery30 = [](UINT key)
    {
        return [key](DialogDriver& d)
        {
            d.Click(IDC_SCHEDULE_TRIGGERED);
            d.SetText(IDC_SCHEDULE_PERIOD, "30");
            if (key == IDOK)
                d.Click(IDOK);
            else
                d.Press(VK_ESCAPE);
            EXPECT_FALSE(d.IsOpen());
        };
    };
    m_prompts.Expect(CScanScheduleDlg::IDD).Drive(triggeredEvery30(IDCANCEL));
    Command(ID_SCAN_FREQUENCY);
    EXPECT_TRUE(m_display->m_sink.CallsStartingWith("Rebuild").empty());
    EXPECT_FALSE(m_doc->IsModified());
    EXPECT_EQ(Scan()->GetScanMode(), SCAN_MODE_SINGLE);
    EXPECT_FLOAT_EQ(Scan()->GetTriggerPeriod(), 2.0f);

    m_prompts.Expect(CScanScheduleDlg::IDD).Drive(triggeredEvery30(IDOK));
    Command(ID_SCAN_FREQUENCY);
    EXPECT_EQ(m_display->m_sink.CallsStartingWith("Rebuild").size(), 1u);
    EXPECT_TRUE(m_doc->IsModified());
    EXPECT_EQ(Scan()->GetScanMode(), SCAN_MODE_TRIGGERED);
    EXPECT_FLOAT_EQ(Scan()->GetTriggerPeriod(), 30.0f);

    m_prompts.Expect("You must exit the Peak Tuning").Reply(IDOK);
    kel::testkit::PeakTuning(*m_doc) = 1;
    Command(ID_SCAN_FREQUENCY);
    kel::testkit::PeakTuning(*m_doc) = 0;

    kel::testkit::RepeatTimer(*m_doc) = 1;
    EXPECT_EQ(Update(ID_SCAN_FREQUENCY).enabled, 0);
    kel::testkit::RepeatTimer(*m_doc) = 0;
}

TEST(KelViewTimer, LongPeriodsRunAsEqualCyclesOfAtMostAMinute)
{
    struct Case
    {
        int period;
        int cycles;
        UINT interval;
    };
    const Case cases[] = {{30000, 0, 30000},  {59999, 0, 59999},  {60000, 1, 60000},
                          {90000, 2, 45000},  {120000, 2, 60000}, {120001, 2, 60000},
                          {180001, 3, 60000}, {500, 0, 500},      {0, 0, USER_TIMER_MINIMUM}};
    for (const Case& c : cases)
    {
        int cycles = -1;
        UINT interval = 0;
        CKelView::SplitPeriod(c.period, cycles, interval);
        EXPECT_EQ(cycles, c.cycles) << c.period;
        EXPECT_EQ(interval, c.interval) << c.period;
    }
    // Whole seconds of a trigger period; below a second its milliseconds, never 0.
    EXPECT_EQ(CScanControl::RepeatPeriodMs(2.7f), 2000u);
    EXPECT_EQ(CScanControl::RepeatPeriodMs(1.0f), 1000u);
    EXPECT_EQ(CScanControl::RepeatPeriodMs(0.5f), 500u);
    EXPECT_EQ(CScanControl::RepeatPeriodMs(0.0f), UINT(USER_TIMER_MINIMUM));
}

TEST_F(KelViewTest, EveryNthTickOfALongPeriodRepeatsTheScan)
{
    BindToSoft0();
    MakeAnalogScan(SCAN_MODE_TRIGGERED);
    kel::testkit::FakeClock clock(5000);
    kel::testkit::RunView(*m_doc) = m_view->GetSafeHwnd();
    ASSERT_TRUE(m_view->StartRepeatTimer(180001));
    EXPECT_EQ(m_view->m_nCyclesReload, 3);
    kel::testkit::RepeatTimer(*m_doc) = 1;
    for (int tick = 1; tick <= 2; ++tick)
    {
        clock.Advance(60000);
        UiTest::Pump(30);
        EXPECT_EQ(m_view->m_nCyclesCounter, 3 - tick);
        EXPECT_TRUE(CPortMonitor::Instance().IsIdle());
    }
    clock.Advance(60000);
    ASSERT_TRUE(SweepsDone(1));
    EXPECT_EQ(m_view->m_nCyclesCounter, 3);
    EXPECT_TRUE(m_view->StopRepeatTimer());
    kel::testkit::RepeatTimer(*m_doc) = 0;
    ASSERT_TRUE(RunEnded());
}

TEST_F(KelViewTest, TheFilamentCommandTogglesTheFilamentAndOffersToStopARunningScan)
{
    // Without a head the command is disabled.
    CHead* head = m_doc->GetHead();
    kel::testkit::BoundHead(*m_doc) = nullptr;
    EXPECT_EQ(Update(ID_HEAD_FILAMENT).enabled, 0);
    kel::testkit::BoundHead(*m_doc) = head;

    BindToSoft0();
    MakeAnalogScan(SCAN_MODE_TRIGGERED);
    int on = -1;
    {
        ScriptedPrompts progress; // the head's progress boxes
        progress.Expect("").Reply(IDOK).AnyTimes();
        CTestCmdUI ui = Update(ID_HEAD_FILAMENT);
        EXPECT_EQ(ui.enabled, 1);
        EXPECT_EQ(ui.checked, 1);

        Command(ID_HEAD_FILAMENT);
        ASSERT_TRUE(m_doc->GetHead()->IsFilamentOn(on));
        EXPECT_EQ(on, 0);
        EXPECT_EQ(Update(ID_HEAD_FILAMENT).checked, 0);
        Command(ID_HEAD_FILAMENT);
        ASSERT_TRUE(m_doc->GetHead()->IsFilamentOn(on));
        EXPECT_EQ(on, 1);
        EXPECT_EQ(Update(ID_HEAD_FILAMENT).checked, 1);
    }

    // While an analog scan repeats the command stays enabled and asks to stop the scan first.
    kel::testkit::RepeatTimer(*m_doc) = 1;
    EXPECT_EQ(Update(ID_HEAD_FILAMENT).enabled, 1);
    m_prompts.Expect("The scan must be stopped first").Reply(IDNO);
    Command(ID_HEAD_FILAMENT);
    EXPECT_EQ(m_doc->GetScanControl().IsStopRequested(), 0);
    ASSERT_TRUE(m_doc->GetHead()->IsFilamentOn(on));
    EXPECT_EQ(on, 1) << "No changes nothing";
    m_prompts.Expect("The scan must be stopped first").Reply(IDYES);
    Command(ID_HEAD_FILAMENT);
    EXPECT_EQ(m_doc->GetScanControl().IsStopRequested(), 1) << "Yes stops the scan";
    ASSERT_TRUE(UiTest::PumpUntil([] { return CPortMonitor::Instance().IsIdle(); }));
    EXPECT_EQ(m_doc->GetScanControl().IsRepeating(), 0);
    ASSERT_TRUE(m_doc->GetHead()->IsFilamentOn(on));
    EXPECT_EQ(on, 1) << "the filament itself waits for the user to repeat the command";
}

// ---- The same over the virtual serial line, against the head emulator

constexpr int kCom = 61;

class KelViewSerialTest : public KelViewTest
{
protected:
    void SetUp() override
    {
        KelViewTest::SetUp();
        CHeadBoxPolicy::Install(); // as the program: a head that does not answer asks the user
    }
    void TearDown() override
    {
        KelViewTest::TearDown();
        CHead::SetAskPolicy(nullptr);
        m_line.emulator.SetDsr(true);
    }

    // The document bound to the head on the line through the connector list's Connect.
    void ConnectLine()
    {
        StartMonitor();
        const std::string connector = m_line.Connector();
        CPortList::Instance().Refresh();
        std::shared_ptr<CPortEntry> entry = CPortList::Instance().HoldByName(connector);
        ASSERT_TRUE(entry) << "no entry " << connector;
        ASSERT_EQ(ToggleConnector(*entry, m_doc->GetHeadBinding().GetPortDocument(), CPortList::Instance(),
                                  CPortBindingRegistry::GetInstance()),
                  ToggleResult::Connected);
        ASSERT_TRUE(m_doc->GetHead()->IsOnline());
        EXPECT_EQ(m_doc->GetHeadBinding().GetPortMutex(), entry->GetPortLock());
    }

    // The commands the head received since the log held before of them.
    std::vector<std::string> CommandsSince(size_t before) const
    {
        const std::vector<std::string> all = m_line.emulator.Commands();
        return before < all.size()
                   ? std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end())
                   : std::vector<std::string>();
    }
    bool Asked(size_t before, const std::string& command) const
    {
        const std::vector<std::string> since = CommandsSince(before);
        return std::find(since.begin(), since.end(), command) != since.end();
    }
    // What was asked after the last command of all (the stop command, which asks nothing, left out).
    std::vector<std::string> AskedAfterLast(const std::string& command) const
    {
        const std::vector<std::string> all = m_line.emulator.Commands();
        const auto last = std::find(all.rbegin(), all.rend(), command);
        std::vector<std::string> after;
        for (auto it = last.base(); last != all.rend() && it != all.end(); ++it)
            if (*it != "MR0")
                after.push_back(*it);
        return after;
    }

    // Settings of distinct values asked of the head: a reply one question behind reads as another's.
    void ExpectRepliesMatchTheirQueries()
    {
        const struct
        {
            const char* letters;
            int value;
            BOOL (CHead::*query)(int&);
        } settings[] = {{"DI", 77, &CHead::QueryDI},
                        {"NF", 6, &CHead::QueryNoiseFloor},
                        {"SA", 9, &CHead::QueryStepsPerAmu}};
        for (const auto& q : settings)
            m_line.emulator.SetSetting(q.letters, std::to_string(q.value));
        for (const auto& q : settings)
        {
            int value = 0;
            EXPECT_TRUE((m_doc->GetHead()->*q.query)(value)) << q.letters;
            EXPECT_EQ(value, q.value) << q.letters << "?";
        }
    }

    kel::testkit::EmulatedLine m_line{kCom};
};

TEST_F(KelViewSerialTest, WhileTheStartWaitsOnTheHeadTheWindowPaintsAndStopNowEndsTheStartAtOnce)
{
    ConnectLine();
    MakeAnalogScan(SCAN_MODE_SINGLE);
    std::optional<kel::testkit::FakeClock> clock(std::in_place);
    std::optional<kel::testkit::UnstickAfterMinutes> unstick(std::in_place);
    // The start's first question is answered only once the test lets it.
    m_line.emulator.Delay("FL?", 3600000);
    const auto paints = [&]
    {
        m_view->Invalidate();
        return UiTest::PumpUntil([&] { return !::GetUpdateRect(m_view->GetSafeHwnd(), nullptr, FALSE); });
    };

    // Start is posted as the menu posts it: the handler returns while the start waits on the head.
    size_t before = m_line.emulator.Commands().size();
    m_frame->PostMessage(WM_COMMAND, ID_SCAN_START);
    ASSERT_TRUE(UiTest::PumpUntil([&] { return Asked(before, "FL?"); }));
    EXPECT_EQ(Update(ID_SCAN_START).enabled, 0);
    EXPECT_EQ(Update(ID_SCAN_STOPNOW).enabled, 1) << "a start waiting on the head can be stopped";
    EXPECT_TRUE(paints()) << "the window paints while the start waits";
    // Stop Now ends it at once: layer time has not moved, so no wait ran out.
    m_frame->PostMessage(WM_COMMAND, ID_SCAN_STOPNOW);
    ASSERT_TRUE(RunEnded());
    EXPECT_TRUE(m_prompts.Prompts().empty()) << "no box";
    EXPECT_TRUE(AskedAfterLast("FL?").empty()) << "nothing more of that start was asked";
    EXPECT_EQ(Points(), 0);
    EXPECT_EQ(Update(ID_SCAN_START).enabled, 1);

    // A new start while that reply is still held first puts the line back in step, on the port's
    // worker: the window paints meanwhile, and the late reply is taken for nothing.
    before = m_line.emulator.Commands().size();
    m_frame->PostMessage(WM_COMMAND, ID_SCAN_START);
    ASSERT_TRUE(UiTest::PumpUntil([&] { return Asked(before, "ID?"); }));
    EXPECT_EQ(Update(ID_SCAN_STOPNOW).enabled, 1);
    EXPECT_TRUE(paints()) << "the window paints while the line is put back in step";
    unstick.reset();
    clock.reset();
    m_line.emulator.ClearFaults();
    ASSERT_TRUE(RunEnded());
    EXPECT_EQ(Points(), kPoints);
    EXPECT_TRUE(Scan()->EndedNormally());
    EXPECT_TRUE(m_prompts.Prompts().empty()) << "no box";
    ExpectRepliesMatchTheirQueries();
}

TEST_F(KelViewSerialTest, WhileACommandWaitsOnTheHeadTheWindowPaintsAndTakesNoSecondCommandForThatHead)
{
    ConnectLine();
    MakeAnalogScan(SCAN_MODE_SINGLE);
    // As the program: the head's waits on the user-interface thread dispatch its messages.
    CComm::SetLineWait(&CHeadLineWait::Instance());
    struct Restore
    {
        ~Restore() { CComm::SetLineWait(nullptr); }
    } restore;
    ASSERT_NE(m_doc->GetHead()->GetFilamentState(), 0);

    // The head on the line (the document's, or the one being connected).
    const auto lineHead = [&]
    {
        const std::shared_ptr<CPortEntry> entry = CPortList::Instance().HoldByName(m_line.Connector());
        const std::shared_ptr<CInstrumentDesc> desc = entry ? entry->GetDescriptor() : nullptr;
        return desc ? desc->GetHead() : nullptr;
    };
    // A dialog's button that asks the head, pressed again while it waits.
    HWND dialog = nullptr;
    int button = 0;
    const auto pressing = [&](DialogDriver& d, int id)
    {
        dialog = d.Dialog();
        button = id;
    };

    // Each path asks the head on the user-interface thread; its reply to `held` comes only once the
    // test has looked at the window meanwhile. `hold` is called before the head is asked it.
    const struct
    {
        const char* name;
        const char* held;
        std::function<void(const std::function<void()>& hold)> run;
        std::function<bool()> done;
    } paths[] = {
        {"a mode change's attach", "ER?",
         [&](const std::function<void()>& hold)
         {
             hold();
             m_frame->PostMessage(WM_COMMAND, ID_MODE_TABLE);
         },
         [&] { return Update(ID_MODE_TABLE).checked == 1; }},
        {"scan parameters applied", "ER?",
         [&](const std::function<void()>& hold)
         {
             // As the main window relays the parameter window's notice: the handler waits here.
             hold();
             m_view->OnParamsChanged();
         },
         [] { return true; }},
        {"a head dialog's button", "FL?",
         [&](const std::function<void()>& hold)
         {
             m_prompts.Expect(IDD_LEAK_SENSITIVITY)
                 .Drive(
                     [&, hold](DialogDriver& d)
                     {
                         hold();
                         pressing(d, IDC_LEAK_MEASURE);
                         d.Click(IDC_LEAK_MEASURE);
                         d.Click(IDCANCEL);
                     });
             m_frame->PostMessage(WM_COMMAND, ID_HEAD_LEAKRATE_TUNING);
         },
         [&] { return !AskedAfterLast("FL?").empty() && AskedAfterLast("FL?").front().rfind("MR", 0) == 0; }},
        {"connecting", "SP?",
         [&](const std::function<void()>& hold)
         {
             m_prompts.Expect(IDD_CONNECTOR_LIST)
                 .Drive(
                     [&, hold](DialogDriver& d)
                     {
                         // Disconnect the document's head, then connect it again on its row.
                         kel::kelmontest::SelectRow(
                             d, kel::kelmontest::RowIndex(d.Item(IDC_CONNECTOR_LIST), m_line.Connector()));
                         d.Click(IDC_CONNECTOR_CONNECT);
                         hold();
                         pressing(d, IDC_CONNECTOR_CONNECT);
                         kel::kelmontest::ClickConnectWhenReady(d);
                         d.Click(IDOK);
                     });
             m_frame->PostMessage(WM_COMMAND, ID_HEAD_CONNECTOR_LIST);
         },
         [&] { return m_doc->GetHead() != nullptr && m_doc->GetHead()->IsOnline(); }},
        {"a Head menu command", "FL?",
         [&](const std::function<void()>& hold)
         {
             hold();
             m_frame->PostMessage(WM_COMMAND, ID_HEAD_FILAMENT);
         },
         [&] { return m_doc->GetHead()->GetFilamentState() == 0; }},
    };

    for (const auto& path : paths)
    {
        SCOPED_TRACE(path.name);
        std::optional<kel::testkit::FakeClock> clock;
        std::optional<kel::testkit::UnstickAfterMinutes> unstick;
        std::optional<kel::testkit::HeldReply> held;
        std::optional<kel::testkit::CheckWhenAsked> check;
        const auto hold = [&]
        {
            // Layer time stands still while the reply is held: no wait can run out meanwhile.
            clock.emplace();
            unstick.emplace();
            held.emplace(m_line.emulator, path.held);
            check.emplace(
                m_line.emulator, path.held,
                [&]
                {
                    const size_t asked = m_line.emulator.Commands().size();
                    if (lineHead() == nullptr || !lineHead()->IsBusyOnUiThread())
                    {
                        ADD_FAILURE() << "the posted check ran only once the wait was over";
                        return;
                    }
                    m_view->Invalidate();
                    EXPECT_TRUE(UiTest::PumpUntil(
                        [&] { return !::GetUpdateRect(m_view->GetSafeHwnd(), nullptr, FALSE); }))
                        << "the window paints while the reply is awaited";
                    // The menus show what may not run now, and what is posted anyway does not.
                    for (UINT id : {ID_SCAN_START, ID_SCAN_STOPNOW, ID_HEAD_FILAMENT, ID_MODE_ANALOG})
                        EXPECT_NE(Update(id).enabled, 1) << id;
                    m_frame->PostMessage(WM_COMMAND, ID_SCAN_START);
                    m_frame->PostMessage(WM_COMMAND, ID_HEAD_FILAMENT);
                    if (dialog != nullptr)
                        ::PostMessage(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                                      reinterpret_cast<LPARAM>(::GetDlgItem(dialog, button)));
                    UiTest::Pump(50);
                    EXPECT_FALSE(m_doc->GetScanControl().HasTasks()) << "Start was refused";
                    EXPECT_EQ(m_line.emulator.Commands().size(), asked) << "no second exchange";
                    // The reply comes now, late, and is taken for its own question.
                    unstick.reset();
                    clock.reset();
                    held->Release();
                });
        };
        dialog = nullptr;
        path.run(hold);
        ASSERT_TRUE(UiTest::PumpUntil([&] { return check && check->Ran() && path.done(); }, 120000));
        EXPECT_FALSE(lineHead()->IsBusyOnUiThread());
        for (const kel::PromptRequest& prompt : m_prompts.Prompts())
            EXPECT_EQ(prompt.kind, kel::PromptKind::Dialog) << "no box: " << prompt.text;
        ExpectRepliesMatchTheirQueries();
    }
}

TEST_F(KelViewSerialTest, CancelOnTheFirstBoxEndsAStartOnAHeadThatStoppedAnsweringWithThatBoxAlone)
{
    ConnectLine();
    MakeAnalogScan(SCAN_MODE_SINGLE);
    // The head answers nothing from the start's first mass on.
    m_line.emulator.Silence("MI?");
    auto& box = m_prompts.Expect("timed out during a status query").Reply(IDCANCEL);
    const size_t before = m_line.emulator.Commands().size();
    {
        kel::testkit::TimeoutScale fast(0.01);
        Command(ID_SCAN_START);
        ASSERT_TRUE(RunEnded());
    }
    EXPECT_EQ(box.Calls(), 1);
    EXPECT_EQ(m_prompts.Prompts().size(), 1u) << "one box";
    EXPECT_TRUE(Asked(before, "MI?"));
    EXPECT_TRUE(AskedAfterLast("MI?").empty()) << "no question of that start after the one given up";
    EXPECT_EQ(Points(), 0);

    // The head answers again: the next start runs whole.
    m_line.emulator.ClearFaults();
    Command(ID_SCAN_START);
    ASSERT_TRUE(RunEnded());
    EXPECT_EQ(Points(), kPoints);
    EXPECT_EQ(m_prompts.Prompts().size(), 1u);
    ExpectRepliesMatchTheirQueries();
}

TEST_F(KelViewSerialTest, ALineDroppedMidSweepStopsTheRunAndKeepsTheLoggedSweeps)
{
    ConnectLine();
    // The head's replies to the connection are taken off the line before the scan asks its own.
    UiTest::Pump(100);
    MakeAnalogScan(SCAN_MODE_CONTINUOUS);
    m_doc->GetAnalogSettings(0)->m_noiseFloor = 7;

    kel::testkit::TempDir folder("kel-view-log-");
    CScanLogSettings& log = m_doc->GetLogSettings(kAnalogKind);
    log.m_enabled = 1;
    log.m_folder = folder.path().string().c_str();
    m_line.emulator.SetPointTiming(true);
    kel::testkit::ThreadNotingPrompts threads(m_prompts);
    // The line's message, unless the scan's own step found the head gone and let go of the line
    // first; and the data wait may give up before either.
    m_prompts.Expect("Line is disconnected!").Reply(IDOK).AnyTimes();
    m_prompts.Expect("").Reply(IDCANCEL).AnyTimes();

    Command(ID_SCAN_START);
    ASSERT_TRUE(UiTest::PumpUntil([&] { return Points() >= 2 * kPoints + 30; }, 20000));
    ASSERT_TRUE(m_line.emulator.SetDsr(false));
    ASSERT_TRUE(RunEnded());

    EXPECT_FALSE(Scan()->IsRunning());
    EXPECT_FALSE(Scan()->EndedNormally());
    UiTest::Pump(100);
    for (DWORD thread : threads.Threads())
        EXPECT_EQ(thread, m_uiThread) << "every message on the user-interface thread";
    EXPECT_EQ(m_display->m_sink.Threads(), std::set<DWORD>{m_uiThread});

    // Every complete sweep is in the log, whole, and nothing of the cut one.
    const int sweeps = Points() / kPoints;
    EXPECT_GE(sweeps, 2);
    std::ifstream in(std::string(Scan()->GetLogPath()), std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    const size_t record = 50 + 4 * kPoints;
    EXPECT_EQ(bytes.size(), 52 + sweeps * record);
}

} // namespace
