// The document's scan, logging, analysis and output commands through a real view in a stand-in main
// frame, on a document bound to the simulated head: each command's update state for the displays
// and modes it serves, and what its dialog's OK and Cancel leave behind.
#include "ScanFakes.h"

#include "analysis/Library.h"
#include "scanui/AudibleAlarmDlg.h"
#include "sound/AlarmSound.h"
#include "dialogs/BackgroundSetupDlg.h"
#include "scanui/IoBoardSetupDlg.h"
#include "dialogs/LibrarySearchDlg.h"
#include "dialogs/PressureReductionDlg.h"
#include "doc/KelDoc.h"
#include "tests/doc/OpenDoc.h"
#include "head/Head.h"
#include "io/CbBoard.h"
#include "model/AnalogData.h"
#include "model/LeakData.h"
#include "model/Table.h"
#include "ports/PortList.h"
#include "ports/PortMonitor.h"
#include "res/resource.h"
#include "scans/AnalogScan.h"
#include "scanui/ChannelParameterDlg.h"
#include "scans/LeakScans.h"
#include "scanui/ScanParameterDlg.h"
#include "testkit/NoRealPorts.h"
#include "testkit/ScriptedPrompts.h"
#include "testkit/UiTest.h"
#include "tests/ConnectorListSteps.h"
#include "tests/SinkDisplay.h"
#include "tests/TestCmdUI.h"
#include "model/Units.h"
#include "view/KelView.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <memory>
#include <vector>

using kel::testkit::DialogDriver;
using kel::testkit::ScriptedPrompts;
using kel::testkit::UiTest;
using scantest::CRecordingDisplay;

namespace
{

// The analog scan with its analysis window and background as the test sets them.
class CProbeScan : public CAnalogScan
{
public:
    using CAnalogScan::CAnalogScan;
    // Each query answers from a field the test sets, so the view's update handlers see exactly the
    // analysis window and background state a test arranges, with no real window behind them.
    BOOL HasAnalysis() override { return m_analysis; }
    BOOL IsAnalysisVisible() override { return m_analysisVisible; }
    // Clears the analysis and counts the call; the Analyze test reads m_closed to tell whether an
    // update pass closed a hidden analysis window.
    BOOL CloseAnalysis() override
    {
        m_analysis = 0;
        ++m_closed;
        return 1;
    }
    BOOL HasBackground() override { return m_background; }
    // Records its name in m_calls as well as counting, so the two-pane test can compare its order
    // against StopLogging's.
    void DropBackground() override
    {
        m_background = 0;
        ++m_dropped;
        m_calls.push_back("DropBackground");
    }
    // The base class stops logging first, so the real scan's logging state still changes; the
    // count and the recorded name come after.
    void StopLogging() override
    {
        CAnalogScan::StopLogging();
        ++m_stopped;
        m_calls.push_back("StopLogging");
    }
    // Acquiring and removing only set the flag and report success, so the background dialog's OK
    // flips m_background without a real acquisition.
    BOOL AcquireBackground() override
    {
        m_background = 1;
        return 1;
    }
    BOOL RemoveBackground() override
    {
        m_background = 0;
        return 1;
    }
    void SetBackgroundMode(int mode) override { m_backgroundMode = mode; }
    // m_running forces a running answer even when the base scan is idle; the pressure reduction
    // and output card tests use it to bring up the "scan must be stopped" prompt.
    BOOL IsRunning() override { return m_running || CAnalogScan::IsRunning(); }
    int m_analysis = 0;
    int m_analysisVisible = 0;
    int m_background = 0;
    int m_running = 0;
    int m_closed = 0;
    int m_dropped = 0;
    int m_stopped = 0;
    // Starts at -1 so a test can tell whether SetBackgroundMode was called at all, not just which
    // mode it got.
    int m_backgroundMode = -1;
    std::vector<std::string> m_calls; // DropBackground and StopLogging, in order
};

// A recording display of any kind.
using CKindDisplay = CSinkDisplay<CRecordingDisplay>;

// Builds a main frame, a document and its view, connects the document to the simulated head
// through the connector list, and makes a CProbeScan the document's current scan, so commands sent
// to the frame reach the view and document as in the running program.
class ScanCommandsTest : public UiTest
{
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        ::unsetenv("CBDIREC");
        m_frame = new CFrameWnd;
        ASSERT_TRUE(m_frame->Create(nullptr, "Main", WS_OVERLAPPEDWINDOW, CRect(0, 0, 700, 500)));
        // Commands and update queries go through this frame, so it is made the application's main
        // window before the view exists.
        m_app.m_pMainWnd = m_frame;
        m_doc = new CKelDoc;
        ASSERT_TRUE(m_doc->OnNewDocument());
        m_view = new CKelView;
        ASSERT_TRUE(m_view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 640, 400), m_frame,
                                   AFX_IDW_PANE_FIRST, nullptr));
        // Adding the view to the document and making it active lets the frame route WM_COMMAND and
        // update queries through the view to the document.
        m_doc->AddView(m_view);
        m_frame->SetActiveView(m_view);

        // The port monitor runs before the connector list is scripted; the script waits until
        // Connect can be clicked, connects, and confirms with OK.
        ASSERT_TRUE(CPortMonitor::Instance().Start());
        m_prompts.Expect(IDD_CONNECTOR_LIST)
            .Drive(
                [](DialogDriver& d)
                {
                    kel::kelmontest::ClickConnectWhenReady(d);
                    d.Click(IDOK);
                });
        // Sent straight to the document; afterwards a head must be bound, since the scan and every
        // head-dependent command below use it.
        m_doc->OnCmdMsg(ID_HEAD_CONNECTOR_LIST, CN_COMMAND, nullptr, nullptr);
        ASSERT_NE(m_doc->GetHead(), nullptr);

        // Record 0 spans masses 1 to 10 at 10 points per mass; UpdateDerived recomputes what
        // follows from these, such as the point count, (10 - 1) * 10 + 1 = 91 by the formula the
        // library test checks.
        CAnalogData* settings = m_doc->GetAnalogSettings(0);
        settings->m_startMass = 1;
        settings->m_stopMass = 10;
        settings->m_pointsPerAmu = 10;
        settings->UpdateDerived();
        // The same record feeds the single display and the split one (kind 7); the library half
        // (kind 8) reads record 4 and is attached only in the library test.
        m_display = std::make_unique<CKindDisplay>(settings);
        m_split = std::make_unique<CKindDisplay>(settings);
        m_split->SetKind(7);
        m_libraryHalf = std::make_unique<CKindDisplay>(m_doc->GetAnalogSettings(4));
        m_libraryHalf->SetKind(8);
        // The scan reads record 0, drives the bound head and draws on the single display.
        m_scan = new CProbeScan(settings, m_doc->GetHead(), m_display.get());
        m_doc->SetCurrentScan(m_scan);
        Show(1);
        // Attaching must succeed for the document's scan commands to act on this scan.
        ASSERT_TRUE(m_scan->AttachDocument(m_doc));
        // Setup itself marks the document modified, so the flag is cleared here; every IsModified
        // check in a test then reflects only that test's commands.
        m_doc->SetModifiedFlag(FALSE);
    }

    void TearDown() override
    {
        ::unsetenv("CBDIREC");
        CCbBoard::SetBoardLocked(FALSE);
        // The port monitor is destroyed only once it is idle, after the events still queued have
        // been pumped.
        UiTest::PumpUntil([] { return CPortMonitor::Instance().IsIdle(); });
        CPortMonitor::Destroy();
        // The document lets go of the scan and display before the fixture frees the displays it
        // owns.
        m_doc->SetCurrentScan(nullptr);
        m_doc->SetCurrentDisplay(nullptr);
        m_display.reset();
        m_split.reset();
        m_libraryHalf.reset();
        m_view->DestroyWindow();
        m_frame->DestroyWindow();
        m_app.m_pMainWnd = nullptr;
        // The port list is process-wide and is destroyed last, once the monitor and windows are
        // gone.
        CPortList::Destroy();
        UiTest::TearDown();
    }

    // The current display as a display of kind, in a layout of mode and second mode.
    void Show(int kind, int mode = 0, int second = kNoSplit)
    {
        // Kind 7 always uses the split display and any other kind uses the single one, retyped by
        // SetKind; the mode words are read, changed and written back, so words this helper does
        // not set keep their values.
        CKindDisplay* display = kind == 7 ? m_split.get() : m_display.get();
        display->SetKind(kind);
        m_doc->SetCurrentDisplay(display);
        ModeWords words = m_doc->GetModeWords();
        words.mode = mode;
        words.secondMode = second;
        m_doc->SetModeWords(words);
    }

    // SendMessage delivers the command synchronously, so its dialog has run and its effects are
    // visible when Command returns.
    void Command(UINT id) { m_frame->SendMessage(WM_COMMAND, id, 0); }
    // Asks the frame for the command's update state and returns what the handler set: enabled and
    // checked, each -1 when the handler left it untouched.
    CTestCmdUI Update(UINT id) { return CTestCmdUI::Of(m_frame, id); }

    CWinApp m_app{"kelmon"};
    ScriptedPrompts m_prompts;
    CFrameWnd* m_frame = nullptr;
    CKelDoc* m_doc = nullptr;
    CKelView* m_view = nullptr;
    CProbeScan* m_scan = nullptr; // the document's
    std::unique_ptr<CKindDisplay> m_display;
    std::unique_ptr<CKindDisplay> m_split;
    std::unique_ptr<CKindDisplay> m_libraryHalf;
};

// ---- Update states

struct UpdateCase
{
    UINT id;
    // The display kind and the layout's first and second modes, passed as they stand to Show.
    int kind, mode, second;
    // Written into the document's repeat timer before the update query, standing for a timer that
    // is running.
    int busy;
    int enabled; // -1: left untouched
};

// Each row sets a display, layout and busy state and expects one enabled state: the analog editor,
// for example, is on over display 1 in mode 0 when idle (row 1) and off once the timer is set (row
// 2).
TEST_F(ScanCommandsTest, EachCommandIsEnabledForTheDisplaysAndModesItServes)
{
    // The second mode that means the layout has no second pane.
    constexpr int N = kNoSplit;
    const UpdateCase cases[] = {
        {ID_SCAN_ANALOG_PARAMS, 1, 0, N, 0, 1},
        {ID_SCAN_ANALOG_PARAMS, 1, 0, N, 1, 0},
        {ID_SCAN_ANALOG_PARAMS, 7, 0, 7, 0, 1},
        {ID_SCAN_ANALOG_PARAMS, 7, 1, 0, 0, 0},
        {ID_SCAN_ANALOG_PARAMS, 5, 1, N, 0, 0},
        {ID_SCAN_HIST_PARAMS, 5, 1, N, 0, 1},
        {ID_SCAN_HIST_PARAMS, 7, 1, 7, 0, 1},
        {ID_SCAN_HIST_PARAMS, 1, 0, N, 0, 0},
        {ID_SCAN_TABLE_PARAMS, 3, 2, N, 0, 1},
        {ID_SCAN_TABLE_PARAMS, 6, 5, N, 0, 1},
        {ID_SCAN_TABLE_PARAMS, 7, 0, 3, 0, 1},
        {ID_SCAN_TABLE_PARAMS, 1, 0, N, 0, 0},
        {ID_SCAN_TABLE_PARAMS, 3, 2, N, 1, 0},
        {ID_SCAN_LEAK_PARAMS, 2, 4, N, 0, 1},
        {ID_SCAN_LEAK_PARAMS, 2, 4, N, 1, 0},
        {ID_SCAN_LEAK_PARAMS, 1, 0, N, 0, 0},
        {ID_SCAN_LIB_PARAMS, 8, 7, N, 1, 1},
        {ID_SCAN_LIB_PARAMS, 7, 3, 7, 0, 1},
        {ID_SCAN_LIB_PARAMS, 1, 0, N, 0, 0},
        {ID_FILE_OPEN_SCAN_LOGS, 1, 0, N, 0, 1},
        {ID_FILE_OPEN_SCAN_LOGS, 7, 0, 7, 0, 1},
        {ID_FILE_OPEN_SCAN_LOGS, 7, 3, 7, 0, 0},
        {ID_FILE_OPEN_SCAN_LOGS, 4, 3, N, 0, 0},
        {ID_FILE_OPEN_SCAN_LOGS, 2, 4, N, 0, 0},
        {ID_FILE_OPEN_SCAN_LOGS, 1, 0, N, 1, 0},
        {ID_FILE_SAVE_SCAN_LOGS, 1, 0, N, 0, 0}, // not viewing a log
        {ID_UTIL_TOGGLE_AVERAGING, 1, 0, N, 0, 1},
        {ID_UTIL_TOGGLE_AVERAGING, 5, 1, N, 0, 1},
        {ID_UTIL_TOGGLE_AVERAGING, 3, 2, N, 0, 0},
        {ID_UTIL_TOGGLE_AVERAGING, 1, 0, N, 1, 0},
        {ID_UTIL_AVERAGE_SETUP, 1, 0, N, 0, 1},
        {ID_UTIL_AVERAGE_SETUP, 1, 0, N, 1, 0},
        {ID_UTIL_NULL, 1, 0, N, 0, 0}, // only the leak test takes a zero
        {ID_UTIL_REMOVE_NULL, 1, 0, N, 0, 0},
        {ID_UTIL_ANALYZE, 1, 0, N, 0, 1},
        {ID_UTIL_ANALYZE, 7, 1, 3, 0, 1},
        {ID_UTIL_ANALYZE, 3, 2, N, 0, 0},
        {ID_UTIL_ANALYZE_SETTINGS, 5, 1, N, 0, 1},
        {ID_UTIL_LEAK_AUDIO, 2, 4, N, 0, 1},
        {ID_UTIL_LEAK_AUDIO, 2, 4, N, 1, 0},
        {ID_UTIL_LEAK_AUDIO, 1, 0, N, 0, 0},
        {ID_UTIL_TOTAL_PRESSURE, 1, 0, N, 1, 1},
        {ID_UTIL_TOTAL_PRESSURE, 6, 5, N, 0, 0},
        {ID_UTIL_TOTAL_PRESSURE, 8, 7, N, 0, 0},
        {ID_UTIL_BACKGROUND, 1, 0, N, 0, 1},
        {ID_UTIL_BACKGROUND, 1, 0, N, 1, 0},
        {ID_UTIL_BACKGROUND, 2, 4, N, 0, 0},
        {ID_UTIL_BACKGROUND, 6, 5, N, 0, 0},
        {ID_FILE_SCAN_LOGGING, 1, 0, N, 1, -1},
        {ID_UTIL_AUDIBLE_ALARM, 2, 4, N, 1, -1},
        {ID_UTIL_OUTPUT_CHANNELS, 1, 0, N, 0, 0}, // no board yet
        {ID_UTIL_MANUAL_OUTPUT, 1, 0, N, 0, 0},
        {ID_SCAN_PRESENT, 1, 0, N, 1, 1},
        {ID_SCAN_GOTO, 1, 0, N, 0, -1},
    };
    // The streamed text names the failing row's command, kind, modes and busy value, since the
    // rows share one loop.
    for (const UpdateCase& c : cases)
    {
        Show(c.kind, c.mode, c.second);
        kel::testkit::RepeatTimer(*m_doc) = c.busy;
        EXPECT_EQ(Update(c.id).enabled, c.enabled) << "command " << c.id << " kind " << c.kind << " modes "
                                                   << c.mode << "/" << c.second << " busy " << c.busy;
    }
    // The timer is cleared so the checks below see an idle document.
    kel::testkit::RepeatTimer(*m_doc) = 0;

    // The leak test takes a zero: Null and Remove Null come on.
    Show(2, 4);
    // A leak scan replaces the probe scan; m_scan is cleared because it no longer names the
    // document's current scan.
    m_doc->SetCurrentScan(new CLeakScans(m_doc->GetLeakData(), m_doc->GetHead(), m_display.get()));
    m_scan = nullptr;
    EXPECT_EQ(Update(ID_UTIL_NULL).enabled, 1);
    EXPECT_EQ(Update(ID_UTIL_REMOVE_NULL).enabled, 1);

    // Without a head the table editor is off; without a scan the scan's commands are.
    Show(3, 2);
    CHead* head = m_doc->GetHead();
    // The head is unbound only for the table editor's query and rebound at once, since TearDown
    // and the port monitor still expect it.
    kel::testkit::BoundHead(*m_doc) = nullptr;
    EXPECT_EQ(Update(ID_SCAN_TABLE_PARAMS).enabled, 0);
    kel::testkit::BoundHead(*m_doc) = head;
    Show(1);
    m_doc->SetCurrentScan(nullptr);
    for (UINT id : {ID_SCAN_ANALOG_PARAMS, ID_UTIL_AVERAGE_SETUP, ID_UTIL_AVERAGE_RESET,
                    ID_UTIL_TOGGLE_AVERAGING, ID_UTIL_ANALYZE, ID_UTIL_BACKGROUND, ID_SCAN_PRESENT})
        EXPECT_EQ(Update(id).enabled, 0) << id;
    // With no scan, Null is left untouched (-1) rather than turned off, and Scan Logging shows no
    // check.
    EXPECT_EQ(Update(ID_UTIL_NULL).enabled, -1);
    EXPECT_EQ(Update(ID_FILE_SCAN_LOGGING).checked, 0);
}

TEST_F(ScanCommandsTest, BackgroundIsOffWhileAnAnalysisWindowExistsButStillShowsItsCheck)
{
    // An analysis window exists but is hidden, and a background is held: Background is off, but
    // its check still shows the held background.
    m_scan->m_analysis = 1;
    m_scan->m_analysisVisible = 0;
    m_scan->m_background = 1;
    CTestCmdUI ui = Update(ID_UTIL_BACKGROUND);
    EXPECT_EQ(ui.enabled, 0);
    EXPECT_EQ(ui.checked, 1);

    // A visible analysis window keeps Analyze off; a hidden one is closed and Analyze comes back.
    m_scan->m_analysisVisible = 1;
    EXPECT_EQ(Update(ID_UTIL_ANALYZE).enabled, 0);
    EXPECT_EQ(m_scan->m_closed, 0);
    m_scan->m_analysisVisible = 0;
    EXPECT_EQ(Update(ID_UTIL_ANALYZE).enabled, 1);
    EXPECT_EQ(m_scan->m_closed, 1);
    EXPECT_EQ(Update(ID_UTIL_BACKGROUND).enabled, 1);
}

TEST_F(ScanCommandsTest, BackgroundSetupTakesOrDropsTheBackgroundOnOk)
{
    // Cancel leaves the background and the modified flag as they were.
    m_prompts.Expect(IDD_BACKGROUND_SETUP).Reply(IDCANCEL);
    Command(ID_UTIL_BACKGROUND);
    EXPECT_FALSE(m_doc->IsModified());

    // Each OK with the box clicked again turns the background the other way.
    const auto toggleThenOk = [](DialogDriver& d)
    {
        d.Click(IDC_BKG_ENABLE);
        d.Click(IDOK);
    };
    m_prompts.Expect(IDD_BACKGROUND_SETUP).Drive(toggleThenOk);
    Command(ID_UTIL_BACKGROUND);
    EXPECT_EQ(m_scan->m_background, 1);
    EXPECT_EQ(m_scan->m_backgroundMode, 1);
    EXPECT_TRUE(m_doc->IsModified());
    EXPECT_EQ(Update(ID_UTIL_BACKGROUND).checked, 1);

    m_prompts.Expect(IDD_BACKGROUND_SETUP).Drive(toggleThenOk);
    Command(ID_UTIL_BACKGROUND);
    EXPECT_EQ(m_scan->m_background, 0);
}

TEST_F(ScanCommandsTest, AnalogParametersWaitForPeakTuningAndResyncOnOk)
{
    // During Peak Tuning the editor only shows the warning; an unexpected parameter dialog would
    // fail the prompt script.
    kel::testkit::PeakTuning(*m_doc) = 1;
    m_prompts.Expect("You must exit the Peak Tuning").Reply(IDOK);
    Command(ID_SCAN_ANALOG_PARAMS); // no parameter dialog: the script would fail on it
    kel::testkit::PeakTuning(*m_doc) = 0;

    // Cancel neither rebuilds the display nor marks the document.
    m_prompts.Expect(IDD_SCAN_PARAMETERS).Reply(IDCANCEL);
    Command(ID_SCAN_ANALOG_PARAMS);
    EXPECT_TRUE(m_display->m_sink.CallsStartingWith("Rebuild").empty());
    EXPECT_FALSE(m_doc->IsModified());

    // With a background held, OK with stop mass 20 stores it, rebuilds once, drops the background,
    // stops logging and marks the document.
    m_scan->m_background = 1;
    m_prompts.Expect(IDD_SCAN_PARAMETERS)
        .Drive(
            [](DialogDriver& d)
            {
                d.SetText(IDC_SCANPARAM_STOP, "20");
                d.Click(IDOK);
            });
    Command(ID_SCAN_ANALOG_PARAMS);
    EXPECT_EQ(m_doc->GetAnalogSettings(0)->m_stopMass, 20);
    EXPECT_EQ(m_display->m_sink.CallsStartingWith("Rebuild").size(), 1u);
    EXPECT_EQ(m_scan->m_background, 0);
    EXPECT_GE(m_scan->m_stopped, 1);
    EXPECT_TRUE(m_doc->IsModified());
}

// The analog and histogram editors differ only where their kinds do: the analog editor waits for
// Peak Tuning and stops at a rebuild that fails; the histogram editor opens during Peak Tuning,
// clears its display and goes on whatever the rebuild answered.
TEST_F(ScanCommandsTest, EachSpectrumEditorWaitsAndClearsAsItsKindDoes)
{
    // Record 0 serves the analog editor and record 2 the histogram editor; each is reset to 1..10
    // so the stop mass shows whether OK stored 20.
    const struct
    {
        const char* name;
        UINT command;
        int kind, mode, record;
        bool waitsForPeakTuning;
        bool clearsAndGoesOn;
    } cases[] = {
        {"analog", ID_SCAN_ANALOG_PARAMS, 1, 0, 0, true, false},
        {"histogram", ID_SCAN_HIST_PARAMS, 5, 1, 2, false, true},
    };
    const auto stopAt20 = [](DialogDriver& d)
    {
        d.SetText(IDC_SCANPARAM_STOP, "20");
        d.Click(IDOK);
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Show(c.kind, c.mode);
        CAnalogData* record = m_doc->GetAnalogSettings(c.record);
        record->m_startMass = 1;
        record->m_stopMass = 10;
        // Every rebuild fails in both cases, which is what separates the kinds: the analog editor
        // keeps its background and leaves the document unmarked, while the histogram editor
        // clears, drops the background and marks.
        m_display->m_sink.m_bFailRebuild = TRUE;
        m_display->m_sink.ClearCalls();
        m_scan->m_background = 1;
        m_doc->SetModifiedFlag(FALSE);

        // Peak Tuning is on for both kinds; only the analog editor refuses, leaving stop mass 10,
        // and the histogram editor opens its dialog anyway.
        kel::testkit::PeakTuning(*m_doc) = 1;
        if (c.waitsForPeakTuning)
        {
            m_prompts.Expect("You must exit the Peak Tuning").Reply(IDOK);
            Command(c.command);
            EXPECT_EQ(record->m_stopMass, 10);
            kel::testkit::PeakTuning(*m_doc) = 0;
        }
        m_prompts.Expect(IDD_SCAN_PARAMETERS).Drive(stopAt20);
        Command(c.command);
        // Cleared again for the histogram case, which never passed through the waiting branch.
        kel::testkit::PeakTuning(*m_doc) = 0;

        EXPECT_EQ(record->m_stopMass, 20);
        EXPECT_EQ(m_display->m_sink.CallsStartingWith("Rebuild").size(), 1u);
        EXPECT_EQ(m_display->m_sink.CallsStartingWith("ClearData").size(), c.clearsAndGoesOn ? 1u : 0u);
        EXPECT_EQ(m_scan->m_background, c.clearsAndGoesOn ? 0 : 1);
        EXPECT_EQ(m_doc->IsModified() != FALSE, c.clearsAndGoesOn);
        m_display->m_sink.m_bFailRebuild = FALSE;
    }
}

// Over two panes of its kind each spectrum editor ends in its kind's order: the analog's stops
// logging, then drops the background; the histogram's drops the background first.
TEST_F(ScanCommandsTest, TheTwoPaneEditorsDropTheBackgroundAndStopLoggingInTheirKindsOrder)
{
    const struct
    {
        const char* name;
        UINT command;
        int mode;
        std::vector<std::string> calls;
    } cases[] = {
        {"analog", ID_SCAN_ANALOG_PARAMS, 0, {"StopLogging", "DropBackground"}},
        {"histogram", ID_SCAN_HIST_PARAMS, 1, {"DropBackground", "StopLogging"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Both panes show the same mode, so the dual parameter dialog opens instead of the single
        // one.
        Show(7, c.mode, c.mode);
        m_doc->SetModifiedFlag(FALSE);
        m_scan->m_calls.clear();
        m_prompts.Expect(IDD_DUAL_SCAN_PARAMETERS).Drive([](DialogDriver& d) { d.Click(IDOK); });
        Command(c.command);
        EXPECT_EQ(m_scan->m_calls, c.calls);
        EXPECT_TRUE(m_doc->IsModified());
    }
}

TEST_F(ScanCommandsTest, BelowASpectrumPaneTheTableTakesItsSpeedAndTheCemState)
{
    // The analog and histogram editors are accepted with speed 4; the channel editor is cancelled
    // (the table is coupled as it opens). Untouched words keep 77.
    constexpr int N = kNoSplit;
    // A sentinel written to all three table words before each row, so a row can show which words a
    // command left untouched.
    constexpr int U = 77;
    struct Case
    {
        UINT command;
        int kind, mode, second, cem;
        int coupled, speed; // the table's words afterwards; its CEM word is cem or U
    } cases[] = {
        {ID_SCAN_ANALOG_PARAMS, 7, 0, 2, 1, U, 4},
        {ID_SCAN_ANALOG_PARAMS, 7, 0, 3, 0, U, 4},
        {ID_SCAN_ANALOG_PARAMS, 1, 0, N, 1, U, U}, // no table below
        {ID_SCAN_HIST_PARAMS, 7, 1, 3, 1, U, 4},
        {ID_SCAN_TABLE_PARAMS, 7, 0, 2, 1, 1, 5}, // record 0's speed
        {ID_SCAN_TABLE_PARAMS, 7, 1, 3, 0, 1, 6}, // record 2's speed
        {ID_SCAN_TABLE_PARAMS, 3, 2, N, 1, U, U}, // no split
        {ID_SCAN_TABLE_PARAMS, 7, 3, 2, 1, U, U}, // no spectrum above
    };
    CTable& table = *m_doc->GetTable();
    for (const Case& c : cases)
    {
        SCOPED_TRACE("command " + std::to_string(c.command) + " kind " + std::to_string(c.kind) + " modes " +
                     std::to_string(c.mode) + "/" + std::to_string(c.second));
        Show(c.kind, c.mode, c.second);
        // Records 0 and 2 get different m_noiseFloor values, 5 and 6, so the channel editor's rows
        // show which record the table's speed came from: 5 for mode 0, 6 for mode 1.
        m_doc->GetAnalogSettings(0)->m_noiseFloor = 5;
        m_doc->GetAnalogSettings(2)->m_noiseFloor = 6;
        table.m_bAnalogCoupled = table.m_nCommonSpeed = table.m_bCommonCem = U;
        // The head's high voltage is the CEM state the table is expected to copy.
        if (c.cem)
            m_doc->GetHead()->SetHighVoltage(1);
        else
            m_doc->GetHead()->HighVoltageOff();
        if (c.command == ID_SCAN_TABLE_PARAMS)
            m_prompts.Expect(IDD_CHANNEL_PARAMETERS).Reply(IDCANCEL);
        else
            m_prompts.Expect(IDD_SCAN_PARAMETERS)
                .Drive(
                    [](DialogDriver& d)
                    {
                        d.Select(IDC_SCANPARAM_SPEED, 4);
                        d.Click(IDOK);
                    });
        Command(c.command);
        EXPECT_EQ(table.m_bAnalogCoupled, c.coupled);
        EXPECT_EQ(table.m_nCommonSpeed, c.speed);
        // The CEM word is expected to change only in rows where the speed word changed too.
        EXPECT_EQ(table.m_bCommonCem, c.speed == U ? U : c.cem);
    }
}

TEST_F(ScanCommandsTest, TheLibraryHalfTakesTheRangeItsEditorSetsWithOnePointPerMass)
{
    // Over a library half the analog editor counts its own points, hands the library its range and
    // marks the document; the library's own editor stores the range without marking it.
    struct Case
    {
        const char* what;
        int mode; // of the split's upper pane
        UINT command;
        int dialog, startBox, stopBox;
        const char *start, *stop;
        int first, last, points; // the library's record afterwards
        bool splitRebuilt;       // the split display is rebuilt, else the library half
        bool modified;
        bool analogCounted; // the analog record counts its points at its resolution
    } cases[] = {
        {"analog editor", 0, ID_SCAN_ANALOG_PARAMS, IDD_SCAN_PARAMETERS, IDC_SCANPARAM_START,
         IDC_SCANPARAM_STOP, "2", "30", 2, 30, 29, true, true, true},
        {"library editor", 3, ID_SCAN_LIB_PARAMS, IDD_LIB_SCAN_PARAMETERS, IDC_LIB_START_MASS,
         IDC_LIB_STOP_MASS, "5", "44", 5, 44, 40, false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The split's lower pane is the library half on record 4, with item navigation on and a
        // gas library created, so both editors can reach the library record.
        Show(7, c.mode, 7);
        m_split->SetPane(1, m_libraryHalf.get());
        ModeWords words = m_doc->GetModeWords();
        words.itemNavigation = 1;
        m_doc->SetModeWords(words);
        ASSERT_TRUE(m_doc->CreateGasLibrary());
        m_doc->SetModifiedFlag(FALSE);
        CKindDisplay& rebuilt = c.splitRebuilt ? *m_split : *m_libraryHalf;
        // The sinks keep their calls across rows, so only rebuilds added by this command are
        // counted.
        const size_t rebuildsBefore = rebuilt.m_sink.CallsStartingWith("Rebuild").size();
        m_prompts.Expect(c.dialog).Drive(
            [&](DialogDriver& d)
            {
                d.SetText(c.startBox, c.start);
                d.SetText(c.stopBox, c.stop);
                d.Click(IDOK);
            });
        Command(c.command);
        const CAnalogData* analog = m_doc->GetAnalogSettings(0);
        const CAnalogData* library = m_doc->GetAnalogSettings(4);
        if (c.analogCounted)
        {
            // With record 0 at 10 points per mass, the analog editor's range 2..30 gives (30 - 2)
            // * 10 + 1 = 281 points, while the library gets one point per mass: 30 - 2 + 1 = 29;
            // the library editor's 5..44 gives 40.
            EXPECT_EQ(analog->m_pointCount, (c.last - c.first) * analog->m_pointsPerAmu + 1);
        }
        EXPECT_EQ(library->m_startMass, c.first);
        EXPECT_EQ(library->m_stopMass, c.last);
        EXPECT_EQ(library->m_pointCount, c.points);
        EXPECT_EQ(rebuilt.m_sink.CallsStartingWith("Rebuild").size() - rebuildsBefore, 1u);
        EXPECT_EQ(m_doc->IsModified() != FALSE, c.modified);
        // The library half is detached so the next row and TearDown start from a split with no
        // lower pane.
        m_split->SetPane(1, nullptr);
    }
}

TEST_F(ScanCommandsTest, AveragingToggleAndSetupFollowTheScan)
{
    // The first toggle turns averaging on, the second off; Average Setup shows the same check, and
    // Reset stays off while nothing has been averaged.
    Command(ID_UTIL_TOGGLE_AVERAGING);
    EXPECT_EQ(m_scan->IsAveragingOn(), 1);
    EXPECT_EQ(Update(ID_UTIL_TOGGLE_AVERAGING).checked, 1);
    EXPECT_EQ(Update(ID_UTIL_AVERAGE_SETUP).checked, 1);
    EXPECT_EQ(Update(ID_UTIL_AVERAGE_RESET).enabled, 0) << "nothing averaged yet";
    Command(ID_UTIL_TOGGLE_AVERAGING);
    EXPECT_EQ(m_scan->IsAveragingOn(), 0);

    // Cancelling the setup dialog leaves averaging as it was.
    m_prompts.Expect(IDD_AVERAGE_SETUP).Reply(IDCANCEL);
    Command(ID_UTIL_AVERAGE_SETUP);
    EXPECT_EQ(m_scan->IsAveragingOn(), 0);
}

TEST_F(ScanCommandsTest, PressureReductionOffersToStopARunningScanElseStoresTheFactor)
{
    m_scan->m_running = 1;
    // Answering No leaves the running scan alone: no stop is requested and no reduction dialog
    // opens.
    m_prompts.Expect("The scan must be stopped first").Reply(IDNO);
    Command(ID_UTIL_PRESSURE_REDUCTION);
    EXPECT_EQ(m_doc->GetScanControl().IsStopRequested(), 0);
    m_scan->m_running = 0;

    // With the scan idle, OK enables a 2.5 reduction, drops the held background, clears the
    // display once and marks the document.
    m_scan->m_background = 1;
    m_prompts.Expect(IDD_PRESSURE_REDUCTION)
        .Drive(
            [](DialogDriver& d)
            {
                d.Click(IDC_REDUCTION_ENABLE);
                d.SetText(IDC_REDUCTION_FACTOR, "2.5");
                d.Click(IDOK);
            });
    Command(ID_UTIL_PRESSURE_REDUCTION);
    EXPECT_EQ(m_doc->GetUnits()->m_bReductionEnabled, 1);
    EXPECT_FLOAT_EQ(m_doc->GetUnits()->m_fReductionFactor, 2.5f);
    EXPECT_EQ(m_scan->m_background, 0);
    EXPECT_EQ(m_display->m_sink.CallsStartingWith("ClearData").size(), 1u);
    EXPECT_TRUE(m_doc->IsModified());
    EXPECT_EQ(Update(ID_UTIL_PRESSURE_REDUCTION).checked, 1);
}

TEST_F(ScanCommandsTest, AudibleAlarmGoesToTheTableAndTheLeakTest)
{
    EXPECT_EQ(Update(ID_UTIL_AUDIBLE_ALARM).checked, 0);
    // The sound file is set on the table beforehand; OK copies both the enable and this file to
    // the leak data.
    m_doc->GetTable()->m_strSoundFile = "/tmp/alarm.wav";
    m_prompts.Expect(IDD_AUDIBLE_ALARM)
        .Drive(
            [](DialogDriver& d)
            {
                d.Click(IDC_AUDIBLE_ENABLE);
                d.Click(IDOK);
            });
    Command(ID_UTIL_AUDIBLE_ALARM);
    EXPECT_EQ(m_doc->GetTable()->m_bSoundOn, 1);
    EXPECT_EQ(m_doc->GetTable()->m_strSoundFile, "/tmp/alarm.wav");
    EXPECT_EQ(m_doc->GetLeakData()->m_bAudibleAlarm, 1);
    EXPECT_EQ(m_doc->GetLeakData()->m_strAlarmWave, "/tmp/alarm.wav");
    EXPECT_EQ(Update(ID_UTIL_AUDIBLE_ALARM).checked, 1);
}

TEST_F(ScanCommandsTest, AudibleAlarmSwitchedOffSilencesThisDocumentAndNotAnother)
{
    CTable& table = *m_doc->GetTable();
    CLeakData& leak = *m_doc->GetLeakData();
    table.m_bSoundOn = 1;
    leak.m_bAudibleAlarm = 1;
    // Both this document's table channel and its leak test report a crossed alarm at 1.0 before
    // the dialog runs.
    ASSERT_EQ(table.CheckAlarms(0, 1.0f), 1);
    ASSERT_EQ(leak.CheckAlarm(1.0f), 1);
    // Another document's channel stays crossed; its sound starts only when a channel first crosses.
    CTable other(m_doc->GetUnits(), nullptr);
    other.SetDefaults();
    other.m_bSoundOn = 1;
    ASSERT_EQ(other.CheckAlarms(0, 1.0f), 1);

    m_prompts.Expect(IDD_AUDIBLE_ALARM)
        .Drive(
            [](DialogDriver& d)
            {
                // The dialog opens checked because the alarm is on; one click turns it off.
                EXPECT_TRUE(d.IsChecked(IDC_AUDIBLE_ENABLE));
                d.Click(IDC_AUDIBLE_ENABLE);
                d.Click(IDOK);
            });
    Command(ID_UTIL_AUDIBLE_ALARM);
    EXPECT_FALSE(CAlarmSound::Instance().IsSounding(&table));
    EXPECT_FALSE(CAlarmSound::Instance().IsSounding(&leak));
    EXPECT_TRUE(CAlarmSound::Instance().IsSounding(&other)) << "another document's alarm keeps sounding";
    // The other table's channel stays crossed and its sound is still on after a further check.
    EXPECT_EQ(other.CheckAlarms(0, 1.0f), 1);
    EXPECT_TRUE(CAlarmSound::Instance().IsSounding(&other));
}

TEST_F(ScanCommandsTest, OutputCardNeedsTheInstallationEvenWhileAScanRuns)
{
    m_scan->m_running = 1;
    // With CBDIREC unset, the installation message comes first even though a scan runs, and no
    // board is made.
    m_prompts.Expect("You need to run the I/O board installation software first").Reply(IDOK);
    Command(ID_UTIL_OUTPUT_CARD);
    EXPECT_EQ(m_doc->GetIoBoard(), nullptr);

    ::setenv("CBDIREC", "/opt/cb", 1);
    // With the installation present, the running scan is offered a stop; No leaves it running and
    // still no board.
    m_prompts.Expect("The scan must be stopped first").Reply(IDNO);
    Command(ID_UTIL_OUTPUT_CARD);
    EXPECT_EQ(m_doc->GetIoBoard(), nullptr);
    m_scan->m_running = 0;

    // Another window holds the board: the board is made and handed over, but not set up here.
    CCbBoard::SetBoardLocked(TRUE);
    m_prompts.Expect("I/O board is locked").Reply(IDOK);
    Command(ID_UTIL_OUTPUT_CARD);
    ASSERT_NE(m_doc->GetIoBoard(), nullptr);
    CCbBoard::SetBoardLocked(FALSE);

    // The two refusals are messages 249 and 245: their help topics follow the ids.
    auto seen = m_prompts.Prompts();
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen[seen.size() - 3].helpId, 249u);
    EXPECT_EQ(seen.back().helpId, 245u);

    // Cancelling the set-up leaves the board not in use, so Output Card shows no check.
    m_prompts.Expect(IDD_IO_BOARD_SETUP).Reply(IDCANCEL);
    Command(ID_UTIL_OUTPUT_CARD);
    EXPECT_EQ(Update(ID_UTIL_OUTPUT_CARD).checked, 0);

    // A located board in use and locked opens the output dialogs.
    m_doc->GetIoBoard()->m_configured = 1;
    m_doc->GetIoBoard()->SetEnableAndLock(1);
    EXPECT_EQ(Update(ID_UTIL_OUTPUT_CARD).checked, 1);
    EXPECT_EQ(Update(ID_UTIL_OUTPUT_CHANNELS).enabled, 1);
    EXPECT_EQ(Update(ID_UTIL_MANUAL_OUTPUT).enabled, 1);
    m_prompts.Expect(IDD_CHANNEL_OUTPUT).Reply(IDOK);
    Command(ID_UTIL_OUTPUT_CHANNELS);
    EXPECT_TRUE(m_doc->IsModified());
    m_prompts.Expect(IDD_MANUAL_OUTPUT).Reply(IDCANCEL);
    Command(ID_UTIL_MANUAL_OUTPUT);
}

TEST_F(ScanCommandsTest, TheOutputDialogsWaitForABoardThatWasLocated)
{
    // The set-up dialog's scan for boards enables and locks the board; without a driver nothing
    // locates (configures) it, so the output dialogs stay off and their commands open nothing.
    ::setenv("CBDIREC", "/opt/cb", 1);
    m_prompts.Expect(IDD_IO_BOARD_SETUP)
        .Drive(
            [](DialogDriver& d)
            {
                // The scan for boards asks for confirmation; Yes enables and locks the board, but
                // nothing marks it located.
                d.Click(IDC_IO_SCAN);
                d.Click(IDOK);
            });
    m_prompts.Expect("Scanning for an I/O board").Reply(IDYES);
    Command(ID_UTIL_OUTPUT_CARD);
    CCbBoard* board = m_doc->GetIoBoard();
    ASSERT_NE(board, nullptr);
    ASSERT_EQ(board->GetEnableAndLock(), 1);
    for (UINT id : {ID_UTIL_OUTPUT_CHANNELS, ID_UTIL_MANUAL_OUTPUT})
    {
        EXPECT_EQ(Update(id).enabled, 0) << id;
        // Each command is sent while its update state is off; a dialog opening would be an
        // unscripted prompt.
        Command(id); // a dialog would be an unexpected prompt
    }

    // Located but not in use: still off. Located and in use: on.
    board->m_configured = 1;
    // Once located, the output commands follow the in-use state: off for 0, on for 1.
    for (int inUse : {0, 1})
    {
        board->SetEnableAndLock(inUse);
        for (UINT id : {ID_UTIL_OUTPUT_CHANNELS, ID_UTIL_MANUAL_OUTPUT})
            EXPECT_EQ(Update(id).enabled, inUse) << id;
    }
}

TEST_F(ScanCommandsTest, LibrarySearchOpensOnceAndIsForgottenWhenHidden)
{
    // The search window is modeless: once open and visible its command turns off, and a second
    // command keeps the same window.
    EXPECT_EQ(Update(ID_UTIL_LIBRARY_SEARCH).enabled, 1);
    Command(ID_UTIL_LIBRARY_SEARCH);
    ASSERT_NE(m_doc->GetScanCommands().GetLibrarySearchDlg(), nullptr);
    CLibrarySearchDlg* first = m_doc->GetScanCommands().GetLibrarySearchDlg();
    EXPECT_TRUE(::IsWindowVisible(first->GetSafeHwnd()));
    EXPECT_EQ(Update(ID_UTIL_LIBRARY_SEARCH).enabled, 0);
    Command(ID_UTIL_LIBRARY_SEARCH);
    EXPECT_EQ(m_doc->GetScanCommands().GetLibrarySearchDlg(), first)
        << "a second command opens no second window";

    // Hiding the window is enough for the next update query to forget it and enable the command
    // again.
    first->ShowWindow(SW_HIDE);
    EXPECT_EQ(Update(ID_UTIL_LIBRARY_SEARCH).enabled, 1);
    EXPECT_EQ(m_doc->GetScanCommands().GetLibrarySearchDlg(), nullptr);

    // A window left open closes with the document, before its library goes.
    Command(ID_UTIL_LIBRARY_SEARCH);
    ASSERT_NE(m_doc->GetScanCommands().GetLibrarySearchDlg(), nullptr);
}

} // namespace
