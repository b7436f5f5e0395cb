// The application offscreen: start-up with the settings in the test's folder, the maximised main
// frame with its bars and a new instrument window, shut-down in order; the head-lock password's
// stored form; the second start's block and its hand-over; the main frame's relays.
#include "analysis/Analyse.h"
#include "dialogs/AnalysisDlg.h"
#include "analysis/Library.h"
#include "app/AboutDlg.h"
#include "app/IdleWatcher.h"
#include "app/KelApp.h"
#include "app/KelCMDIChildWnd.h"
#include "app/MainFrm.h"
#include "app/WindowActivationManager.h"
#include "dialogs/HeadLockDlg.h"
#include "dialogs/HeadLockPassword.h"
#include "displays/BarDisplay.h"
#include "displays/ChartHost.h"
#include "dialogs/HeadPortLock.h"
#include "HeadSettings.h"
#include "head/Head.h"
#include "head/KELDummyHead.h"
#include "doc/KelDoc.h"
#include "tests/doc/OpenDoc.h"
#include "dialogs/ParamMessage.h"
#include "foundation/AppUiState.h"
#include "ports/PortList.h"
#include "ports/PortMonitor.h"
#include "res/resource.h"
#include "settings/AppSettings.h"
#include "view/KelView.h"

#include "KelMessages.h"
#include "tests/KelmonProgram.h"
#include "testkit/DialogDriver.h"
#include "testkit/Image.h"
#include "win32/instance.h"
#include "testkit/NoRealPorts.h"
#include "testkit/ScopedEnv.h"
#include "testkit/ScopedSettings.h"
#include "testkit/ScriptedPrompts.h"
#include "testkit/TempDir.h"
#include "testkit/UiTest.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <cstring>
#include <optional>
#include <string>

extern char** environ;

namespace
{

using kel::testkit::ScopedEnv;
using kel::testkit::ScopedSettings;
using kel::testkit::ScriptedPrompts;
using kel::testkit::TempDir;
using kel::testkit::UiTest;

// The application with the documents it was asked to open recorded instead of opened.
class CRecordingApp : public CKelApp
{
public:
    CDocument* OpenDocumentFile(LPCTSTR lpszFileName) override
    {
        opened.push_back(lpszFileName ? lpszFileName : "");
        return nullptr;
    }
    std::vector<std::string> opened;
};

// A program start in the test's own settings and socket folders.
class KelAppTest : public UiTest
{
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        runtime.emplace("XDG_RUNTIME_DIR", runtimeDir.path().string());
        kel::ui::StopServingWindowClasses(); // served from this test's folder from now on
        prompts.emplace();
        prompts->Expect(IDD_SPLASH).Reply(1).AnyTimes(); // the start-up picture closes itself
        CPortList::Destroy();
    }
    void TearDown() override
    {
        if (started)
            Shutdown();
        prompts.reset();
        kel::ui::StopServingWindowClasses();
        runtime.reset();
        UiTest::TearDown();
    }

    BOOL Start(std::vector<std::string> args = {})
    {
        argv.assign({"kelmon"});
        argv.insert(argv.end(), args.begin(), args.end());
        ptrs.clear();
        for (std::string& a : argv)
            ptrs.push_back(a.data());
        app.SetCommandLine(static_cast<int>(ptrs.size()), ptrs.data());
        started = true;
        const BOOL ok = app.InitInstance();
        UiTest::Pump(50);
        return ok;
    }
    // The user closes the main window; then the application ends as the message loop would.
    int Shutdown()
    {
        started = false;
        if (CWnd* main = app.m_pMainWnd; main && ::IsWindow(main->GetSafeHwnd()))
            main->SendMessage(WM_CLOSE);
        UiTest::Pump(20);
        return app.ExitInstance();
    }
    CMainFrame* Frame() { return dynamic_cast<CMainFrame*>(app.m_pMainWnd); }

    ScopedSettings settings;
    TempDir runtimeDir{"kelmon-rt-"};
    std::optional<ScopedEnv> runtime; // XDG_RUNTIME_DIR: the single-instance socket
    std::optional<ScriptedPrompts> prompts;
    CRecordingApp app;
    bool started = false;
    std::vector<std::string> argv;
    std::vector<char*> ptrs;
};

TEST_F(KelAppTest, StartShowsTheMaximisedFrameWithItsBarsAndANewInstrumentWindow)
{
    ASSERT_TRUE(Start());
    CMainFrame* frame = Frame();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->IsWindowVisible());
    EXPECT_TRUE(frame->IsZoomed());
    char cls[64] = "";
    ::GetClassName(frame->GetSafeHwnd(), cls, sizeof cls);
    EXPECT_STREQ(cls, "ZolKel3_0Class");
    EXPECT_EQ(g_frameClassRegistered, 1);

    // Both toolbars with their buttons, docked on one row, and the status bar.
    EXPECT_EQ(frame->GetMainToolBar().GetCount(), 36);
    EXPECT_EQ(frame->GetMainToolBar().GetItemID(35), static_cast<UINT>(ID_HELP));
    EXPECT_EQ(frame->GetChartToolBar().GetCount(), 6);
    EXPECT_EQ(frame->GetChartToolBar().GetItemID(0), static_cast<UINT>(ID_GRAPH_AUTOSCALE));
    EXPECT_TRUE(frame->GetChartToolBar().IsWindowVisible());
    CRect mainBar, chartBar;
    frame->GetMainToolBar().GetWindowRect(&mainBar);
    frame->GetChartToolBar().GetWindowRect(&chartBar);
    EXPECT_EQ(mainBar.top, chartBar.top);
    EXPECT_GE(chartBar.left, mainBar.right);
    EXPECT_TRUE(frame->GetStatusBar().IsWindowVisible());

    // The new document's window: our child frame with the view.
    BOOL maximized = FALSE;
    CMDIChildWnd* child = frame->MDIGetActive(&maximized);
    ASSERT_NE(child, nullptr);
    EXPECT_TRUE(child->IsKindOf(RUNTIME_CLASS(CKelCMDIChildWnd)));
    ASSERT_NE(child->GetActiveView(), nullptr);
    EXPECT_TRUE(child->GetActiveView()->IsKindOf(RUNTIME_CLASS(CKelView)));
    EXPECT_EQ(GetActiveMDIView(), child->GetActiveView());
    EXPECT_NE(GetActiveKelDoc(), nullptr);
    EXPECT_EQ(CWindowActivationManager::Instance()->GetFlag(child->GetSafeHwnd()), 1);

    // What the head layer waits for is installed; the document hosts its own gas library (library
    // mode) and hands on the program's analysis window, whose notices go to the active view.
    EXPECT_NE(CHead::GetDialogs(), nullptr);
    ASSERT_NE(GetActiveKelDoc()->GetLibrary(), nullptr);
    CLibraryHost* host = GetActiveKelDoc()->GetLibrary()->GetHost();
    ASSERT_NE(host, nullptr);
    EXPECT_FALSE(host->IsLibraryMode()); // a new document starts in analog mode
    EXPECT_FALSE(host->IsLibraryDisplayCurrent());
    const std::unique_ptr<CAnalysisView> analysisView(host->NewAnalysisView());
    EXPECT_NE(dynamic_cast<CAnalysisDlg*>(analysisView.get()), nullptr);
    auto* notices = dynamic_cast<CAnalysisNoticeTarget*>(AfxGetApp());
    ASSERT_NE(notices, nullptr);
    EXPECT_EQ(notices->GetNoticeWindow(), child->GetActiveView()->GetSafeHwnd());
    const HeadPortLockFinder finder = CHeadPortLock::SetFinder(nullptr);
    EXPECT_EQ(finder, &CHeadPortLock::FindInProgramPortList);
    CHeadPortLock::SetFinder(finder);

    // The cursors every display uses.
    EXPECT_NE(CAppUiState::GetInstance()->m_hCursor, nullptr);
    EXPECT_NE(CAppUiState::GetInstance()->m_hChartCursor, nullptr);

    // The background services run: the port monitor and the simulated instrument in the list.
    EXPECT_NE(CPortList::Instance().FindByName("SOFT0"), nullptr);
    EXPECT_NE(CPortList::Instance().GetPortLock("SOFT0"), nullptr);

    if (const char* keep = std::getenv("KEL_KEEP_SCREENSHOTS"))
    {
        frame->SetWindowPos(nullptr, 0, 0, 1000, 640, SWP_NOZORDER);
        app.OnIdle(0); // the bars' buttons take their command state as at idle time
        UiTest::Pump(100);
        kel::testkit::SavePng(kel::testkit::CaptureWindow(frame->GetSafeHwnd()),
                              std::string(keep) + "/kelmon_main.png");
    }

    EXPECT_EQ(Shutdown(), 0);
    EXPECT_EQ(g_frameClassRegistered, 0);
    EXPECT_EQ(CHeadPortLock::SetFinder(nullptr), nullptr);
    EXPECT_EQ(CIdleWatcher::GetInstance()->GetTracker(), nullptr);
    CIdleWatcher::DestroyInstance();
}

TEST_F(KelAppTest, ExitStoresTheSettingsAndBadMaintenanceIndicesBecomeNever)
{
    CAppSettings* stored = CAppSettings::GetInstance();
    stored->m_filamentMaintenance = 9;
    stored->m_cemMaintenance = -1;
    stored->m_windowX = 12345;
    stored->Save();
    CAppSettings::DestroyInstance();

    ASSERT_TRUE(Start());
    EXPECT_EQ(CAppSettings::GetInstance()->m_filamentMaintenance, 0);
    EXPECT_EQ(CAppSettings::GetInstance()->m_cemMaintenance, 0);
    EXPECT_EQ(CIdleWatcher::GetInstance()->GetTracker(), nullptr); // both rules "Never"
    CParamMessageHub::Instance(); // as a docked pair of parameter dialogs makes it
    EXPECT_EQ(Shutdown(), 0);
    // The run's shared state ends with it.
    EXPECT_EQ(CParamMessageHub::Peek(), nullptr);

    // The frame's rectangle went to the settings at exit.
    CAppSettings* reloaded = CAppSettings::GetInstance();
    reloaded->Load();
    EXPECT_NE(reloaded->m_windowX, 12345);
    EXPECT_GT(reloaded->m_windowCx, 0);
    CAppSettings::DestroyInstance();
    CIdleWatcher::DestroyInstance();
}

// The head layer keeps its settings (the last port used, the presets) in the program's profile and
// captions its plain boxes with the program's name.
TEST_F(KelAppTest, TheHeadLayerReadsAndWritesTheProgramsProfile)
{
    ASSERT_TRUE(Start());
    ASSERT_TRUE(app.WriteProfileInt("Last Port Used", "Com Port", 7));
    CKELDummyHead head;
    EXPECT_EQ(head.GetPort(), 7);
    IHeadSettings::Current().WriteInt("Last Port Used", "Com Port", 9);
    EXPECT_EQ(app.GetProfileInt("Last Port Used", "Com Port", -1), 9u);
    EXPECT_STREQ(IHeadSettings::Current().GetAppName(), "KEL");
}

TEST_F(KelAppTest, AMaintenanceRuleArmsTheIdleWatcherAtStartAndTheScheduleDialogRearmsIt)
{
    CAppSettings::GetInstance()->m_cemMaintenance = 3; // 10 minutes
    CAppSettings::GetInstance()->Save();
    CAppSettings::DestroyInstance();
    ASSERT_TRUE(Start());
    CUserIdleTracker* tracker = CIdleWatcher::GetInstance()->GetTracker();
    ASSERT_NE(tracker, nullptr);
    EXPECT_EQ(tracker->GetThreshold(), 600000u);
    EXPECT_EQ(tracker->GetIdleCallback(), &CIdleWatcher::CemOff);

    // Cancel keeps the settings and re-arms with them.
    prompts->Expect(IDD_MAINTENANCE_SCHEDULE).Reply(IDCANCEL);
    Frame()->SendMessage(WM_COMMAND, ID_MAINTENANCE_SCHEDULE);
    EXPECT_EQ(CIdleWatcher::GetInstance()->GetTracker(), tracker);
    EXPECT_EQ(tracker->GetThreshold(), 600000u);

    // Choosing a filament rule puts the multiplier's back to "Never"; OK stores both.
    prompts->Expect(IDD_MAINTENANCE_SCHEDULE)
        .Drive(
            [](kel::testkit::DialogDriver& d)
            {
                EXPECT_EQ(d.GetText(IDC_MAINT_CEM), "After 10 min");
                d.Select(IDC_MAINT_FILAMENT, "After 1 hour");
                EXPECT_EQ(d.GetText(IDC_MAINT_CEM), "Never");
                d.Click(IDOK);
            });
    Frame()->SendMessage(WM_COMMAND, ID_MAINTENANCE_SCHEDULE);
    EXPECT_EQ(CAppSettings::GetInstance()->m_filamentMaintenance, 7);
    EXPECT_EQ(CAppSettings::GetInstance()->m_cemMaintenance, 0);
    EXPECT_EQ(CIdleWatcher::GetInstance()->GetTracker(), tracker); // changed in place
    EXPECT_EQ(tracker->GetThreshold(), 3600000u);
    EXPECT_EQ(tracker->GetIdleCallback(), &CIdleWatcher::FilamentAndCemOff);

    // Both back to "Never" disarms.
    prompts->Expect(IDD_MAINTENANCE_SCHEDULE)
        .Drive(
            [](kel::testkit::DialogDriver& d)
            {
                d.Select(IDC_MAINT_FILAMENT, 0);
                d.Click(IDOK);
            });
    Frame()->SendMessage(WM_COMMAND, ID_MAINTENANCE_SCHEDULE);
    EXPECT_EQ(CIdleWatcher::GetInstance()->GetTracker(), nullptr);
    EXPECT_EQ(Shutdown(), 0);
    CIdleWatcher::DestroyInstance();
}

TEST_F(KelAppTest, TheFrameRelaysTheScanDialogsNoticesOnlyWithAnInstrumentWindow)
{
    ASSERT_TRUE(Start());
    CMainFrame* frame = Frame();
    CAppUiState* ui = CAppUiState::GetInstance();
    EXPECT_EQ(frame->SendMessage(WM_KEL_PARAMSCHANGED), 1);
    EXPECT_EQ(frame->SendMessage(WM_KEL_SCHEDULECHANGED), 1);
    EXPECT_EQ(frame->SendMessage(WM_KEL_PARAMSAPPLIED), 1);
    frame->SendMessage(WM_COMMAND, ID_SCAN_PARAMETERS);
    frame->SendMessage(WM_COMMAND, ID_SCAN_SCHEDULE);
    EXPECT_EQ(ui->m_bParamDlgShown, 1);
    EXPECT_EQ(ui->m_bScheduleDlgShown, 1);
    EXPECT_EQ(frame->SendMessage(WM_KEL_PARAMDLGCLOSED), 0);
    EXPECT_EQ(frame->SendMessage(WM_KEL_SCHEDDLGCLOSED), 0);
    EXPECT_EQ(ui->m_bParamDlgShown, 0);
    EXPECT_EQ(ui->m_bScheduleDlgShown, 0);

    // The zoom toolbar comes and goes with its command.
    frame->SendMessage(WM_COMMAND, ID_VIEW_CONTROL_BAR);
    EXPECT_FALSE(frame->GetChartToolBar().IsWindowVisible());
    frame->SendMessage(WM_COMMAND, ID_VIEW_CONTROL_BAR);
    EXPECT_TRUE(frame->GetChartToolBar().IsWindowVisible());
    // The scan bar, hidden at start, comes and goes with the time-axis bar command.
    EXPECT_FALSE(frame->GetScanBar().IsWindowVisible());
    frame->SendMessage(WM_COMMAND, ID_VIEW_TIME_AXIS_BAR);
    EXPECT_TRUE(frame->GetScanBar().IsWindowVisible());
    EXPECT_EQ(frame->IsTimeAxisBarShown(), 1);
    frame->SendMessage(WM_COMMAND, ID_VIEW_TIME_AXIS_BAR);
    EXPECT_FALSE(frame->GetScanBar().IsWindowVisible());
    EXPECT_EQ(frame->IsTimeAxisBarShown(), 0);

    // With no instrument window the notices go nowhere. The new window's analog scan took the
    // applied parameters: its document asks to be saved.
    prompts->Expect("Save changes").Reply(IDNO);
    frame->MDIGetActive()->SendMessage(WM_CLOSE);
    UiTest::Pump(20);
    ASSERT_EQ(frame->MDIGetActive(), nullptr);
    EXPECT_EQ(frame->SendMessage(WM_KEL_PARAMSCHANGED), 0);
    EXPECT_EQ(frame->SendMessage(WM_KEL_SCHEDULECHANGED), 0);
    EXPECT_EQ(frame->SendMessage(WM_KEL_PARAMSAPPLIED), 0);
    EXPECT_EQ(Shutdown(), 0);
    CIdleWatcher::DestroyInstance();
}

TEST_F(KelAppTest, ClosingWhileOneDocumentScansWarnsOnceAndKeepsEverythingOpen)
{
    ASSERT_TRUE(Start());
    app.OnFileNew();
    UiTest::Pump(20);
    ASSERT_EQ(CKelDoc::GetOpenDocumentCount(), 2);
    CKelDoc* scanning = GetActiveKelDoc();
    ASSERT_NE(scanning, nullptr);
    kel::testkit::RepeatTimer(*scanning) = 1; // the repeat timer runs: a scan is under way

    auto& warning = prompts->Expect("Stop the running scan first!").Reply(IDOK);
    Frame()->SendMessage(WM_CLOSE);
    EXPECT_EQ(warning.Calls(), 1);
    ASSERT_TRUE(::IsWindow(Frame()->GetSafeHwnd()));
    EXPECT_EQ(CKelDoc::GetOpenDocumentCount(), 2);

    // File > Exit closes the frame with both documents once no scan runs.
    kel::testkit::RepeatTimer(*scanning) = 0;
    const HWND main = Frame()->GetSafeHwnd();
    ::SendMessage(main, WM_COMMAND, ID_APP_EXIT, 0);
    UiTest::Pump(20);
    EXPECT_FALSE(::IsWindow(main));
    EXPECT_EQ(Shutdown(), 0);
    EXPECT_EQ(CKelDoc::GetOpenDocumentCount(), 0);
    CIdleWatcher::DestroyInstance();
}

TEST_F(KelAppTest, AnExitCancelledAtTheSavePromptLeavesTheChartsWorkingAndTheRealExitEndsThem)
{
    ASSERT_TRUE(Start());
    CKelDoc* doc = GetActiveKelDoc();
    ASSERT_NE(doc, nullptr);
    Frame()->SendMessage(WM_COMMAND, ID_VIEW_ZOOM_IN);
    ASSERT_TRUE(doc->IsModified());

    auto& cancel = prompts->Expect("Save changes to").Reply(IDCANCEL);
    Frame()->SendMessage(WM_COMMAND, ID_APP_EXIT);
    EXPECT_EQ(cancel.Calls(), 1);
    ASSERT_TRUE(::IsWindow(Frame()->GetSafeHwnd()));
    EXPECT_EQ(GetActiveKelDoc(), doc);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_TRUE(ChartHostTop()->initialised) << "a cancelled close leaves the charts running";

    // Commands that build pages go on working: a mode switch and a new instrument window.
    Frame()->SendMessage(WM_COMMAND, ID_MODE_HISTOGRAM);
    auto* bars = dynamic_cast<CBarDisplay*>(doc->GetCurrentDisplay());
    ASSERT_NE(bars, nullptr);
    EXPECT_TRUE(bars->GetPage() != nullptr && WGIsPageDescValid(bars->GetPage()));
    Frame()->SendMessage(WM_COMMAND, ID_FILE_NEW);
    ASSERT_TRUE(UiTest::PumpUntil(
        [&]
        {
            CKelDoc* fresh = GetActiveKelDoc();
            return fresh != nullptr && fresh != doc && fresh->GetCurrentDisplay() != nullptr &&
                   fresh->GetCurrentDisplay()->GetPage() != nullptr;
        },
        10000));
    EXPECT_EQ(CKelDoc::GetOpenDocumentCount(), 2);

    // The real exit closes everything and ends the charting libraries.
    auto& discard = prompts->Expect("Save changes to").Reply(IDNO);
    const HWND main = Frame()->GetSafeHwnd();
    ::SendMessage(main, WM_COMMAND, ID_APP_EXIT, 0);
    EXPECT_EQ(discard.Calls(), 1);
    EXPECT_FALSE(::IsWindow(main));
    EXPECT_FALSE(ChartHostTop()->initialised);
    EXPECT_EQ(Shutdown(), 0);
    EXPECT_EQ(CKelDoc::GetOpenDocumentCount(), 0);
    CIdleWatcher::DestroyInstance();
}

// ---- The frame's stored rectangle ------------------------------------------------------------

TEST_F(KelAppTest, AStoredFrameRectangleIsTakenOnlyWhenItLiesOnTheScreenAndIsLargeEnough)
{
    const int sx = ::GetSystemMetrics(SM_CXSCREEN), sy = ::GetSystemMetrics(SM_CYSCREEN);
    // The screens' size: a rectangle taken is cut to it and moved so that the whole window shows.
    const int vx = std::max(sx, ::GetSystemMetrics(SM_CXVIRTUALSCREEN));
    const int vy = std::max(sy, ::GetSystemMetrics(SM_CYVIRTUALSCREEN));
    struct Case
    {
        int x, y, cx, cy;
        bool taken;
        int wantX = 0, wantY = 0, wantCx = 0, wantCy = 0;
    } cases[] = {
        {10, 20, 400, 300, true, 10, 20, 400, 300},
        {10, 20, sx / 12, 300, false}, // exactly a twelfth of the width: too small
        {10, 20, sx / 12 + 1, 300, true, 10, 20, sx / 12 + 1, 300}, // one pixel more
        {10, 20, 400, sy / 12, false},
        {-500, 20, 400, 300, false},                 // wholly left of the screen
        {-100, 20, 400, 300, true, 0, 20, 400, 300}, // partly on it: moved onto it
        {sx - 4, 20, 400, 300, false},
        {sx - 5, 20, 400, 300, true, vx - 400, 20, 400, 300}, // partly off the right edge
        {10, sy - 4, 400, 300, false},
        {10, sy - 100, 400, 300, true, 10, vy - 300, 400, 300}, // partly off the bottom
        {0x7ffffff0, 20, 400, 300, false},
        // A size beyond the screens, as a hand-edited settings file may hold, is cut to them.
        {10, 20, 100000, 100000, true, 0, 0, vx, vy},
        {10, 20, 0x7fffffff, 0x7fffffff, true, 0, 0, vx, vy},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y) + " " + std::to_string(c.cx) + "x" +
                     std::to_string(c.cy));
        CAppSettings* s = CAppSettings::GetInstance();
        s->m_windowX = c.x;
        s->m_windowY = c.y;
        s->m_windowCx = c.cx;
        s->m_windowCy = c.cy;
        CMainFrame frame;
        CREATESTRUCT cs{};
        cs.x = cs.y = cs.cx = cs.cy = CW_USEDEFAULT;
        ASSERT_TRUE(frame.PreCreateWindow(cs));
        EXPECT_STREQ(cs.lpszClass, "ZolKel3_0Class");
        if (c.taken)
            EXPECT_EQ((std::vector<int>{cs.x, cs.y, cs.cx, cs.cy}),
                      (std::vector<int>{c.wantX, c.wantY, c.wantCx, c.wantCy}));
        else
            EXPECT_EQ(cs.cx, static_cast<int>(CW_USEDEFAULT));
    }
    CAppSettings::DestroyInstance();
}

// ---- Head-lock password ------------------------------------------------------------------------

class HeadLockPasswordTest : public UiTest
{
protected:
    void TearDown() override
    {
        CHeadLockDlg::SetLockState(0, CString());
        CAppSettings::DestroyInstance();
        UiTest::TearDown();
    }
    std::string& Stored() { return CAppSettings::GetInstance()->m_headProtection; }
    ScopedSettings settings;
    ScriptedPrompts prompts;
};

TEST_F(HeadLockPasswordTest, APasswordGoesOutScrambledAndComesBack)
{
    for (const char* password : {"abc", "Secret12", "a b!c?d#e$f%"})
    {
        SCOPED_TRACE(password);
        CHeadLockDlg::SetLockState(1, password);
        StoreHeadLockPassword();
        EXPECT_EQ(Stored().size(), 2 * std::strlen(password));
        EXPECT_EQ(Stored().find(password), std::string::npos); // not in the clear
        for (char c : Stored())
            EXPECT_TRUE(c >= 32 && c <= 126) << int(c);
        CHeadLockDlg::SetLockState(0, CString());
        LoadHeadLockPassword();
        EXPECT_EQ(CHeadLockDlg::IsLocked(), 1);
        EXPECT_EQ(std::string(CHeadLockDlg::GetPassword()), password);
    }
    // '~' would come back as a space, and characters beyond ASCII as others, by the plain rule.
    for (const char* password : {"~~~~~~~~~~~~", "a ~b", "caf\xe9\xff"})
    {
        SCOPED_TRACE(password);
        CHeadLockDlg::SetLockState(1, password);
        StoreHeadLockPassword();
        CHeadLockDlg::SetLockState(0, CString());
        LoadHeadLockPassword();
        EXPECT_EQ(CHeadLockDlg::IsLocked(), 1);
        EXPECT_EQ(std::string(CHeadLockDlg::GetPassword()), password);
    }
    // Unlocked: nothing is stored.
    CHeadLockDlg::SetLockState(0, CString());
    StoreHeadLockPassword();
    EXPECT_EQ(Stored(), "");
    LoadHeadLockPassword();
    EXPECT_EQ(CHeadLockDlg::IsLocked(), 0);
}

TEST_F(HeadLockPasswordTest, LengthLimitsAndAnAlteredMaskLeaveTheHeadUnlocked)
{
    // 25 characters of password make 50 stored ones: still read.
    CHeadLockDlg::SetLockState(1, "abcdefghijklmnopqrstuvwxy");
    StoreHeadLockPassword();
    ASSERT_EQ(Stored().size(), 50u);
    const std::string fifty = Stored();
    CHeadLockDlg::SetLockState(0, CString());
    LoadHeadLockPassword();
    EXPECT_EQ(CHeadLockDlg::IsLocked(), 1);

    // 51 characters are passed over without a word.
    CHeadLockDlg::SetLockState(0, CString());
    Stored() = fifty + "x";
    LoadHeadLockPassword();
    EXPECT_EQ(CHeadLockDlg::IsLocked(), 0);

    // One mask character altered: message 224 and the head stays unlocked.
    Stored() = fifty;
    Stored()[2] = Stored()[2] == 'A' ? 'B' : 'A';
    auto& corrupted = prompts.Expect("The password has been corrupted").Reply(IDOK);
    LoadHeadLockPassword();
    EXPECT_EQ(corrupted.Calls(), 1);
    EXPECT_EQ(CHeadLockDlg::IsLocked(), 0);

    // One stored character holds no password: not a lock with an empty one (which would be
    // stored again as no lock at all).
    Stored() = std::string(1, '\0');
    auto& empty = prompts.Expect("The password has been corrupted").Reply(IDOK);
    LoadHeadLockPassword();
    EXPECT_EQ(empty.Calls(), 1);
    EXPECT_EQ(CHeadLockDlg::IsLocked(), 0);
}

// ---- The second start's block ------------------------------------------------------------------

TEST(SecondInstanceBlock, PathsOfUpTo260CharactersGoWholeLongerOnesAreRefusedAndTheTagIsChecked)
{
    struct Case
    {
        size_t length;   // of the path handed to the block
        bool whole;      // false: refused, never cut to another file's name
        bool terminated; // a zero byte ends the path inside the field
    };
    for (const Case& c : {Case{6, true, true}, Case{259, true, true}, Case{260, true, false},
                          Case{261, false, false}, Case{300, false, false}})
    {
        SCOPED_TRACE(c.length);
        const std::string path = "/" + std::string(c.length - 1, 'p');
        SecondInstanceData data;
        ASSERT_EQ(MakeSecondInstanceData(path.c_str(), data), c.whole ? TRUE : FALSE);
        if (!c.whole)
            continue;
        EXPECT_EQ(data.path[259] == 0, c.terminated);
        EXPECT_EQ(std::memcmp(data.tag, "SecondInstance", 15), 0);
        for (char r : data.reserved)
            EXPECT_EQ(r, 0);
        COPYDATASTRUCT cds{0, sizeof data, &data};
        CString received;
        ASSERT_TRUE(ReadSecondInstanceData(&cds, received));
        EXPECT_EQ(std::string(received), path);
    }

    SecondInstanceData data;
    ASSERT_TRUE(MakeSecondInstanceData("/a.kel", data));
    COPYDATASTRUCT cds{0, sizeof data, &data};
    CString path;
    // Another tag, or a block too short to hold one, is ignored.
    data.tag[3] = 'X';
    EXPECT_FALSE(ReadSecondInstanceData(&cds, path));
    ASSERT_TRUE(MakeSecondInstanceData("/a.kel", data));
    COPYDATASTRUCT shortBlock{0, 270, &data};
    EXPECT_FALSE(ReadSecondInstanceData(&shortBlock, path));
    EXPECT_FALSE(ReadSecondInstanceData(nullptr, path));
}

TEST_F(KelAppTest, TheFrameOpensThePathOfATaggedBlockOnly)
{
    ASSERT_TRUE(Start());
    SecondInstanceData data;
    ASSERT_TRUE(MakeSecondInstanceData("/data/run7.kel", data));
    COPYDATASTRUCT cds{0, sizeof data, &data};
    EXPECT_EQ(Frame()->SendMessage(WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)), 0);
    data.tag[0] = 's';
    EXPECT_EQ(Frame()->SendMessage(WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)), 0);
    EXPECT_EQ(app.opened, std::vector<std::string>{"/data/run7.kel"});
    EXPECT_EQ(Shutdown(), 0);
    CIdleWatcher::DestroyInstance();
}

TEST_F(KelAppTest, TwoInstrumentWindowsTakeTurnsAsTheActiveGroup)
{
    ASSERT_TRUE(Start());
    CMainFrame* frame = Frame();
    CMDIChildWnd* first = frame->MDIGetActive();
    app.OnFileNew();
    UiTest::Pump(20);
    CMDIChildWnd* second = frame->MDIGetActive();
    ASSERT_NE(second, first);
    CWindowActivationManager* manager = CWindowActivationManager::Instance();
    EXPECT_EQ(manager->GetFlag(second->GetSafeHwnd()), 1);
    EXPECT_EQ(manager->GetFlag(first->GetSafeHwnd()), 0);
    frame->MDIActivate(first);
    UiTest::Pump(20);
    EXPECT_EQ(manager->GetFlag(first->GetSafeHwnd()), 1);
    EXPECT_EQ(manager->GetFlag(second->GetSafeHwnd()), 0);
    // A closed window leaves the groups.
    const HWND gone = second->GetSafeHwnd();
    second->SendMessage(WM_CLOSE);
    UiTest::Pump(20);
    EXPECT_EQ(manager->GetFlag(gone), -1);
    EXPECT_EQ(Shutdown(), 0);
    CIdleWatcher::DestroyInstance();
}

// ---- The program itself ------------------------------------------------------------------------

using kel::kelmontest::ProgramRun;
using kel::kelmontest::RunKelmon;
using kel::kelmontest::RunScripted;

TEST_F(KelAppTest, ASecondStartHandsItsDocumentToTheRunningOneAndEnds)
{
    ASSERT_TRUE(Start());
    TempDir secondSettings("kelmon-second-");
    const std::vector<std::string> env{"XDG_CONFIG_HOME=" + secondSettings.path().string(),
                                       "XDG_RUNTIME_DIR=" + runtimeDir.path().string()};
    const std::string exactPath = "/data/" + std::string(250, 'k') + ".kel"; // 260 characters
    const std::string overlongPath = "/data/" + std::string(251, 'k') + ".kel";

    ProgramRun run = RunKelmon({"/data/run7.kel"}, env, secondSettings / "first.txt");
    EXPECT_EQ(run.status, 0) << run.log;
    run = RunKelmon({exactPath}, env, secondSettings / "second.txt");
    EXPECT_EQ(run.status, 0) << run.log;
    run = RunKelmon({}, env, secondSettings / "third.txt"); // no document: only brought to the front
    EXPECT_EQ(run.status, 0) << run.log;

    // A path one character too long for the block is refused with a message, not handed over cut.
    const std::filesystem::path script = secondSettings / "answer.txt";
    std::ofstream(script) << "answer 1 The path is too long\nclose\n"; // the start ends before the close
    std::vector<std::string> scripted = env;
    scripted.push_back("KEL_UI_SCRIPT=" + script.string());
    run = RunKelmon({overlongPath}, scripted, secondSettings / "fourth.txt");
    EXPECT_EQ(run.status, 0) << run.log;
    EXPECT_NE(
        run.log.find("prompt \"The path is too long (at most 260 characters) to hand to the running KEL:\n" +
                     overlongPath + "\" answered 1"),
        std::string::npos)
        << run.log;

    UiTest::Pump(50);
    EXPECT_EQ(app.opened, (std::vector<std::string>{"/data/run7.kel", exactPath}));
    // A start that ended at the hand-over never writes the settings.
    EXPECT_FALSE(std::filesystem::exists(secondSettings / "kel" / "registry.reg"));
    EXPECT_EQ(Shutdown(), 0);
    CIdleWatcher::DestroyInstance();
}

TEST(KelmonProgram, StartsOffscreenWithANewDocumentAndEndsOnAScriptedClose)
{
    TempDir dir("kelmon-run-");
    RunScripted(dir, "# the start-up picture, the new instrument window, then close\n"
                     "answer 1 KEL start-up\n"
                     "window kel1\n"
                     "close\n");
    // The settings were stored at exit.
    std::ifstream store(dir / "config" / "kel" / "registry.reg");
    std::stringstream text;
    text << store.rdbuf();
    EXPECT_NE(text.str().find("Software\\ZOL\\KEL3_0\\Window"), std::string::npos);
}

TEST(KelmonProgram, GoesOnAfterAnExitCancelledAtTheSavePromptAndEndsCleanlyOnTheNextExit)
{
    TempDir dir("kelmon-cancel-");
    using kel::kelmontest::Step;
    const std::string script = "answer 1 KEL start-up\n"
                               "answer 2 Save changes to kel1?\n"
                               "# zoomed, the document is modified: File > Exit, Cancel\n" +
                               Step("command", ID_VIEW_ZOOM_IN) + Step("command", ID_APP_EXIT) +
                               "# pages are built again: Mode > Histogram, File > New\n" +
                               Step("command", ID_MODE_HISTOGRAM) + Step("command", ID_FILE_NEW) +
                               Step("expect", AFX_IDM_FIRST_MDICHILD + 1, "kel2") +
                               "# the real exit, the changes discarded\n"
                               "answer 7 Save changes to kel1?\n"
                               "close\n";
    const ProgramRun run = RunScripted(dir, script);
    const std::string cancelled = "prompt \"Save changes to kel1?\" answered 2";
    const std::string discarded = "prompt \"Save changes to kel1?\" answered 7";
    ASSERT_NE(run.log.find(cancelled), std::string::npos) << run.log;
    EXPECT_NE(run.log.find(discarded, run.log.find(cancelled)), std::string::npos) << run.log;
}

TEST(KelmonProgram, AScriptActsInAModalDialogAndItsCommandsReachTheMainWindowPastAModelessOne)
{
    TempDir dir("kelmon-dialogs-");
    using kel::kelmontest::Step;
    const std::string script =
        "answer 1 KEL start-up\n"
        "# Scan > Scan Parameters opens its window beside the main one; the next command is still the\n"
        "# main window's, and so is the close at the end\n" +
        Step("command", ID_SCAN_PARAMETERS) + "window Mass Spec Scan Parameters(kel1)\n" +
        Step("command", ID_MODE_HISTOGRAM) + Step("menu", ID_MODE_HISTOGRAM, "checked") +
        "# File > Scan Logging runs for real: logging switched off in it, OK; the menu shows it\n" +
        Step("show", IDD_LOGGING_SETTINGS) + Step("menu", ID_FILE_SCAN_LOGGING, "checked") +
        Step("command", ID_FILE_SCAN_LOGGING) + Step("set", IDC_LOG_ENABLE, "0") + Step("click", IDOK) +
        Step("menu", ID_FILE_SCAN_LOGGING, "unchecked") +
        "answer 7 Save changes to kel1?\n"
        "close\n";
    const ProgramRun run = RunScripted(dir, script);
    EXPECT_NE(run.log.find("dialog " + std::to_string(IDD_LOGGING_SETTINGS) + " \""), std::string::npos)
        << "the dialog was run for real\n"
        << run.log;
}
} // namespace

namespace
{
// Pastes `top` onto `bottom` with its top-left corner at (x, y).
kel::testkit::Image Overlay(kel::testkit::Image bottom, const kel::testkit::Image& top, int x, int y)
{
    for (int row = 0; row < top.height; ++row)
        for (int col = 0; col < top.width; ++col)
            if (x + col >= 0 && x + col < bottom.width && y + row >= 0 && y + row < bottom.height)
                bottom.pixels[(y + row) * bottom.width + x + col] = top.pixels[row * top.width + col];
    return bottom;
}
} // namespace

TEST_F(KelAppTest, AboutOpensOverTheMainWindow)
{
    ASSERT_TRUE(Start());
    CMainFrame* frame = Frame();
    ASSERT_NE(frame, nullptr);
    frame->SetWindowPos(nullptr, 0, 0, 1000, 640, SWP_NOZORDER);
    UiTest::Pump(50);
    bool shown = false;
    prompts->Expect(IDD_ABOUTBOX)
        .Drive(
            [&](kel::testkit::DialogDriver& d)
            {
                shown = true;
                EXPECT_TRUE(::IsWindowVisible(d.Dialog()));
                EXPECT_NE(d.Item(IDC_ABOUT_LINK), nullptr);
                if (const char* keep = std::getenv("KEL_KEEP_SCREENSHOTS"))
                {
                    UiTest::Pump(50);
                    CRect box;
                    ::GetWindowRect(d.Dialog(), &box);
                    CPoint corner = box.TopLeft();
                    ::ScreenToClient(frame->GetSafeHwnd(), &corner);
                    const auto picture = Overlay(kel::testkit::CaptureWindow(frame->GetSafeHwnd()),
                                                 kel::testkit::CaptureWindow(d.Dialog()), corner.x, corner.y);
                    kel::testkit::SavePng(picture, std::string(keep) + "/kelmon_about.png");
                }
                d.Click(IDOK);
            });
    // The menu command reaches the application's handler.
    frame->SendMessage(WM_COMMAND, ID_APP_ABOUT);
    EXPECT_TRUE(shown);
}
