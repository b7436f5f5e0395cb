// The scan dialogs' base classes on live windows: notices to the main window, placement,
// collapsing by the caption icon, closing, and a docked sub-dialog.
#include "KelMessages.h"
#include "dialogs/BaseParameterDlg.h"
#include "dialogs/BaseScheduleDlg.h"
#include "foundation/AppUiState.h"
#include "settings/AppSettings.h"

#include "testkit/ScriptedPrompts.h"
#include "testkit/UiTest.h"
#include "win32/uidriver.h"
#include "win32/userdialog.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// Template and control ids of the test dialogs, found in the resource module that SetUp makes
// current.
constexpr UINT IDD_TEST_PARAM = 9001;
constexpr UINT IDD_TEST_SCHEDULE = 9002;
constexpr int IDC_TEST_VALUE = 9101;

// Notices the main window receives, in arrival order; SetUp clears the list for each test.
std::vector<UINT> g_notices;

LRESULT CALLBACK MainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Only messages in the kel notice range are recorded, and returning 0 marks them handled.
    if (msg >= WM_KEL_STARTREPEATTIMER && msg <= WM_KEL_CHANNELSCHANGED)
    {
        g_notices.push_back(msg);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// A parameter dialog following the derived dialogs' protocol, with one value in 1..10.
class CTestParamDlg : public CBaseParameterDlg
{
public:
    CTestParamDlg() : CBaseParameterDlg(IDD_TEST_PARAM) {}

    // The default of 5 lies within 1..10, so OK on an untouched dialog passes the exchange.
    int m_value = 5;
    // One entry per hub message, holding its first four words.
    std::vector<std::vector<int32_t>> m_received;

    void OnParamMessage(CParamMessage* pMessage) override
    {
        // Copies the first four words, or records an empty entry for null data, so a message
        // without data still counts.
        const int32_t* w = pMessage->GetData();
        m_received.push_back(w ? std::vector<int32_t>(w, w + 4) : std::vector<int32_t>{});
    }

protected:
    void DoDataExchange(CDataExchange* pDX) override
    {
        DDX_Text(pDX, IDC_TEST_VALUE, m_value);
        DDV_MinMaxInt(pDX, m_value, 1, 10);
    }
    void OnOK() override
    {
        // A failed exchange shows the range message and returns, so no parameters are set and no
        // notice is posted.
        if (!UpdateData(TRUE))
            return;
        // A docked lower dialog receives these as its first two words, read below as {7, 1, 0, 0}.
        m_params[0] = m_value;
        m_params[1] = 1;
        // The hub delivers to docked dialogs before the main window is told the parameters
        // changed.
        CParamMessageHub::Instance()->Notify(this);
        NotifyParametersChanged();
    }
    void OnClose()
    {
        // On WM_CLOSE the placement is saved and the closed notice posted before the base class
        // ends the dialog.
        SavePlacement();
        NotifyClosed();
        EnableControls(TRUE);
        CBaseParameterDlg::OnClose();
    }
    DECLARE_MESSAGE_MAP()
};

// Routes WM_CLOSE to the OnClose above.
BEGIN_MESSAGE_MAP(CTestParamDlg, CBaseParameterDlg)
ON_WM_CLOSE()
END_MESSAGE_MAP()

class CTestScheduleDlg : public CBaseScheduleDlg
{
public:
    CTestScheduleDlg() : CBaseScheduleDlg(IDD_TEST_SCHEDULE) {}
    void OnOK() override
    {
        // The schedule notice goes out only after a valid exchange.
        if (UpdateData(TRUE))
            NotifyScheduleChanged();
    }
};

class BaseDlgTest : public kel::testkit::UiTest
{
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        g_notices.clear();
        // A full screen of 1000 × 700 for the placement checks; with the main window at (100, 80)
        // the saved records are offsets from that corner.
        kel::ui::SetSystemMetricForTests(SM_CXFULLSCREEN, 1000);
        kel::ui::SetSystemMetricForTests(SM_CYFULLSCREEN, 700);
        m_oldResources = AfxGetResourceHandle();
        // The dialogs load their templates from the test module; TearDown restores the previous
        // handle.
        AfxSetResourceHandle(GetModuleHandle("kelmontestdlg"));
        WNDCLASS wc{};
        wc.lpfnWndProc = MainProc;
        wc.lpszClassName = "KelTestMain";
        RegisterClass(&wc);
        m_main = CreateWindowEx(0, "KelTestMain", "Main", WS_OVERLAPPEDWINDOW, 100, 80, 600, 400, nullptr,
                                nullptr, nullptr, nullptr);
        ASSERT_NE(m_main, nullptr);
        // Notices from the dialogs are posted to this window from now on.
        kel::basedlg::SetMainWindow(m_main);
        // The placement records are static, so they are cleared to keep one test's saves out of
        // the next.
        CBaseParameterDlg::s_placement = {};
        CBaseScheduleDlg::s_placement = {};
    }
    void TearDown() override
    {
        // The main window is cleared in the base classes before its window is destroyed.
        kel::basedlg::SetMainWindow(nullptr);
        DestroyWindow(m_main);
        AfxSetResourceHandle(m_oldResources);
        // The hub and UI state singletons go with each test, so the next test starts without sinks
        // or flags.
        CParamMessageHub::Destroy();
        CAppUiState::DestroyInstance();
        kel::ui::ResetSystemMetricsForTests();
        UiTest::TearDown();
    }

    static CRect WindowRect(const CWnd& wnd)
    {
        CRect rc;
        wnd.GetWindowRect(&rc);
        return rc;
    }
    // A modeless dialog with its window, parented to the main window as the owners create them.
    template <class Dlg> void Open(Dlg& dlg)
    {
        // The template id comes from the dialog's own member, and the window is created without a
        // parent.
        ASSERT_TRUE(dlg.Create(dlg.m_nTemplateId, nullptr));
        dlg.ShowWindow(SW_SHOW);
    }
    // A click at the middle of the caption's left or right half, as the caption reports it.
    static LPARAM CaptionPoint(const CWnd& wnd, bool left)
    {
        // The point lies 4 pixels in from the chosen edge and 2 below the top, in screen
        // coordinates, packed the way WM_SYSCOMMAND's lParam carries it.
        const CRect rc = WindowRect(wnd);
        const int x = left ? rc.left + 4 : rc.right - 4;
        return MAKELPARAM(x, rc.top + 2);
    }

    HWND m_main = nullptr;
    HINSTANCE m_oldResources = nullptr;
};

TEST_F(BaseDlgTest, ApplyPostsParametersChangedThenRefreshSchedule)
{
    CTestParamDlg dlg;
    Open(dlg);
    dlg.SendMessage(WM_COMMAND, IDOK);
    // Pumps until two notices arrive, then once more, so a third notice would fail the comparison.
    ASSERT_TRUE(PumpUntil([] { return g_notices.size() >= 2; }));
    Pump();
    // The parameters notice comes first and the schedule refresh second.
    EXPECT_EQ(g_notices, (std::vector<UINT>{WM_APP + 16, WM_APP + 20}));

    CTestScheduleDlg sched;
    Open(sched);
    g_notices.clear();
    // The schedule dialog's OK posts a single notice.
    sched.SendMessage(WM_COMMAND, IDOK);
    ASSERT_TRUE(PumpUntil([] { return !g_notices.empty(); }));
    EXPECT_EQ(g_notices, (std::vector<UINT>{WM_APP + 18}));
}

TEST_F(BaseDlgTest, NoMainWindowPostsNothing)
{
    CTestParamDlg dlg;
    Open(dlg);
    // Cleared after Open, so the dialog has its window but no target for notices.
    kel::basedlg::SetMainWindow(nullptr);
    dlg.SendMessage(WM_COMMAND, IDOK);
    dlg.NotifyClosed();
    // The pump gives any posted message time to arrive before the list is checked.
    Pump(50);
    EXPECT_TRUE(g_notices.empty());
}

TEST_F(BaseDlgTest, RestorePlacementFallsBackToTheParentEdgePerAxis)
{
    // Main window at (100, 80); full screen 1000 x 700.
    struct Case
    {
        int32_t x, y;
        int left, top;
    } cases[] = {
        {30, 40, 130, 120},   // on screen
        {-150, 40, 100, 120}, // left below 0
        {950, 40, 100, 120},  // left beyond the full-screen width
        {30, -100, 130, 80},  // top below 0
        {30, 650, 130, 80},   // top beyond the full-screen height
        {-150, 650, 100, 80}, // both
    };
    CTestParamDlg dlg;
    Open(dlg);
    // Worked: 30 + 100 = 130 and 40 + 80 = 120; -150 + 100 = -50 is below 0 and 950 + 100 = 1050
    // is past 1000, so left falls back to 100; -100 + 80 = -20 and 650 + 80 = 730 are off the 700
    // height, so top falls back to 80; each axis is checked on its own.
    for (const Case& c : cases)
    {
        CBaseParameterDlg::s_placement = {c.x, c.y, 1};
        dlg.RestorePlacement();
        const CRect rc = WindowRect(dlg);
        EXPECT_EQ(rc.left, c.left) << c.x << "," << c.y;
        EXPECT_EQ(rc.top, c.top) << c.x << "," << c.y;
    }
}

TEST_F(BaseDlgTest, RestorePlacementKeepsTheWholeDialogOnTheScreens)
{
    // Screens of 1024 x 768: an offset within the full screen may still take the dialog past an edge.
    for (const int metric : {SM_CXSCREEN, SM_CXVIRTUALSCREEN})
        kel::ui::SetSystemMetricForTests(metric, 1024);
    for (const int metric : {SM_CYSCREEN, SM_CYVIRTUALSCREEN})
        kel::ui::SetSystemMetricForTests(metric, 768);
    CTestParamDlg dlg;
    Open(dlg);
    // 880 + 100 = 980 and 580 + 80 = 660 pass the full-screen check, yet the dialog would cross
    // the 1024 × 768 screens, so it is moved until its right edge is at 1024 and its bottom at
    // 768.
    CBaseParameterDlg::s_placement = {880, 580, 1};
    dlg.RestorePlacement();
    const CRect rc = WindowRect(dlg);
    EXPECT_EQ(rc.left, 1024 - rc.Width());
    EXPECT_EQ(rc.bottom, 768);
}

TEST_F(BaseDlgTest, SavePlacementRecordsOffsetAndStatePerKind)
{
    CTestParamDlg dlg;
    Open(dlg);
    // Moved to (160, 110), which is 60 and 30 from the main window's corner at (100, 80).
    dlg.MoveWindow(160, 110, WindowRect(dlg).Width(), WindowRect(dlg).Height());
    dlg.m_bExpanded = FALSE;
    dlg.SavePlacement();
    EXPECT_EQ(CBaseParameterDlg::s_placement.x, 60);
    EXPECT_EQ(CBaseParameterDlg::s_placement.y, 30);
    EXPECT_EQ(CBaseParameterDlg::s_placement.expanded, 0);
    EXPECT_EQ(CBaseScheduleDlg::s_placement.x, 0) << "the schedule record is separate";

    // The next dialog of the kind opens where the last one was saved, collapsed.
    CTestParamDlg next;
    Open(next);
    // Restores to 100 + 60 and 80 + 30, at the collapsed height because the saved state was
    // collapsed.
    next.RestorePlacement();
    EXPECT_EQ(WindowRect(next).TopLeft(), CPoint(160, 110));
    EXPECT_FALSE(next.m_bExpanded);
    EXPECT_EQ(WindowRect(next).Height(), next.m_nCollapsedHeight);
}

TEST_F(BaseDlgTest, CaptionIconTogglesCollapsedAndExpanded)
{
    CTestParamDlg dlg;
    Open(dlg);
    // The full height is measured when the window is created and is used again on expanding.
    ASSERT_GT(dlg.m_nFullHeight, 0);
    const int width = WindowRect(dlg).Width();

    // A left-half caption point with SC_MOUSEMENU collapses the dialog to its caption height,
    // keeps its width and swaps the big icon.
    dlg.SendMessage(WM_SYSCOMMAND, SC_MOUSEMENU, CaptionPoint(dlg, true));
    EXPECT_FALSE(dlg.m_bExpanded);
    EXPECT_EQ(WindowRect(dlg).Height(), dlg.m_nCollapsedHeight);
    EXPECT_EQ(WindowRect(dlg).Width(), width);
    EXPECT_EQ(reinterpret_cast<HICON>(dlg.SendMessage(WM_GETICON, ICON_BIG)), dlg.m_hIconCollapsed);
    EXPECT_TRUE(dlg.IsWindowVisible()) << "a click on the icon never closes";

    // Windows uses the four low bits of a WM_SYSCOMMAND wParam internally, so SC_MOUSEMENU | 2
    // must act as SC_MOUSEMENU; this second click expands again.
    dlg.SendMessage(WM_SYSCOMMAND, SC_MOUSEMENU | 2, CaptionPoint(dlg, true)); // low bits are ignored
    EXPECT_TRUE(dlg.m_bExpanded);
    EXPECT_EQ(WindowRect(dlg).Height(), dlg.m_nFullHeight);
    EXPECT_EQ(reinterpret_cast<HICON>(dlg.SendMessage(WM_GETICON, ICON_BIG)), dlg.m_hIconExpanded);

    CTestScheduleDlg sched;
    Open(sched);
    // The schedule base class collapses on SC_DEFAULT with a left-half point as well.
    sched.SendMessage(WM_SYSCOMMAND, SC_DEFAULT, CaptionPoint(sched, true));
    EXPECT_FALSE(sched.m_bExpanded);
    EXPECT_EQ(WindowRect(sched).Height(), sched.m_nCollapsedHeight);
}

TEST_F(BaseDlgTest, CloseFromKeyboardOrCloseBoxClosesInsteadOfCollapsing)
{
    // lParam 0 (keyboard, system menu, the layer's close box) and a point in the right half.
    for (bool keyboard : {true, false})
    {
        CTestParamDlg dlg;
        Open(dlg);
        ASSERT_TRUE(dlg.IsWindowVisible());
        g_notices.clear();
        // Neither lParam 0 nor a right-half point may count as a click on the icon.
        dlg.SendMessage(WM_SYSCOMMAND, SC_CLOSE, keyboard ? 0 : CaptionPoint(dlg, false));
        EXPECT_TRUE(dlg.m_bExpanded) << keyboard;
        ASSERT_TRUE(PumpUntil([] { return !g_notices.empty(); }));
        // The first notice posted is the closed one.
        EXPECT_EQ(g_notices.front(), static_cast<UINT>(WM_KEL_PARAMDLGCLOSED));
        // Ended like a modeless dialog ends: hidden, its window kept for the owner to destroy.
        EXPECT_TRUE(PumpUntil([&] { return !dlg.IsWindowVisible(); })) << keyboard;
        EXPECT_TRUE(::IsWindow(dlg.GetSafeHwnd())) << keyboard;
    }
}

TEST_F(BaseDlgTest, CloseWithAnInvalidEntryStaysOpen)
{
    kel::testkit::ScriptedPrompts prompts;
    // The handle counts how many message boxes matched the text.
    auto& box = prompts.Expect("between").Reply(IDOK);
    CTestParamDlg dlg;
    Open(dlg);
    // 42 lies outside 1..10.
    dlg.SetDlgItemText(IDC_TEST_VALUE, "42");
    // Closing runs the exchange first; its refusal shows the message once and keeps the dialog
    // open, expanded and silent.
    dlg.SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(box.Calls(), 1);
    EXPECT_TRUE(dlg.IsWindowVisible());
    EXPECT_TRUE(dlg.m_bExpanded);
    Pump();
    EXPECT_TRUE(g_notices.empty());
}

TEST_F(BaseDlgTest, CaptionSuffixIsAppendedInParentheses)
{
    CTestParamDlg dlg;
    dlg.m_strCaptionSuffix = "Analog";
    Open(dlg);
    CString caption;
    dlg.GetWindowText(caption);
    // The suffix follows the template's caption directly, with no space before the parentheses.
    EXPECT_STREQ(caption, "Test Parameters(Analog)");
}

TEST_F(BaseDlgTest, DockedSubDialogMovesCollapsesAndReceivesAppliesOnce)
{
    // With the flag set, docking shows both windows; without it the upper one stays hidden.
    CAppUiState::GetInstance()->m_bParamDlgShown = 1;
    CBaseParameterDlg::s_placement = {20, 30, 1};
    CTestParamDlg upper;
    auto lower = std::make_unique<CTestParamDlg>();
    // Docking creates both windows, which the assertion below checks.
    CBaseParameterDlg::DockSubDialog(&upper, lower.get());
    CBaseParameterDlg::DockSubDialog(&upper, lower.get()); // docking again registers nothing new
    ASSERT_TRUE(upper.GetSafeHwnd() && lower->GetSafeHwnd());

    EXPECT_EQ(lower->GetOwningDialog(), &upper);
    // The lower dialog loses its caption and system menu.
    EXPECT_EQ(lower->GetStyle() & (WS_CAPTION | WS_SYSMENU), 0u);
    // 100 + 20 and 80 + 30 from the saved record.
    EXPECT_EQ(WindowRect(upper).TopLeft(), CPoint(120, 110));
    // The lower dialog sits directly beneath the upper one's full height.
    EXPECT_EQ(WindowRect(*lower).TopLeft(), CPoint(120, 110 + upper.m_nFullHeight));
    EXPECT_TRUE(lower->IsWindowVisible());
    // One sink for the pair, although docking ran twice.
    EXPECT_EQ(CParamMessageHub::Instance()->GetSinkCount(&upper), 1);

    // Applying the upper dialog reaches the lower one, once.
    upper.SetDlgItemText(IDC_TEST_VALUE, "7");
    // The size is checked right after SendMessage with no pump, so the hub delivers to the lower
    // dialog synchronously.
    upper.SendMessage(WM_COMMAND, IDOK);
    ASSERT_EQ(lower->m_received.size(), 1u);
    EXPECT_EQ(lower->m_received[0], (std::vector<int32_t>{7, 1, 0, 0}));

    // Moving the upper dialog drags the lower one; collapsing hides it.
    upper.MoveWindow(200, 150, WindowRect(upper).Width(), WindowRect(upper).Height());
    EXPECT_EQ(WindowRect(*lower).TopLeft(), CPoint(200, 150 + upper.m_nFullHeight));
    // Collapsing the upper dialog hides the lower one and marks it collapsed.
    upper.SendMessage(WM_SYSCOMMAND, SC_MOUSEMENU, CaptionPoint(upper, true));
    EXPECT_FALSE(lower->IsWindowVisible());
    EXPECT_FALSE(lower->m_bExpanded);

    // The docked dialog never writes the placement record.
    const CDlgPlacement before = CBaseParameterDlg::s_placement;
    lower->SavePlacement();
    EXPECT_EQ(CBaseParameterDlg::s_placement.x, before.x);
    EXPECT_EQ(CBaseParameterDlg::s_placement.y, before.y);

    // A lower dialog that goes leaves no sink behind and no pointer in the upper one.
    lower.reset();
    EXPECT_EQ(CParamMessageHub::Instance()->GetSinkCount(&upper), 0);
    EXPECT_EQ(upper.GetSubDialog(), nullptr);
    // OK on the upper dialog now has no sink to deliver to.
    upper.SendMessage(WM_COMMAND, IDOK);
}

TEST_F(BaseDlgTest, DestroyingTheUpperWindowDropsItsPairs)
{
    // With the flag off, docking leaves the upper window hidden.
    CAppUiState::GetInstance()->m_bParamDlgShown = 0;
    CTestParamDlg upper, lower;
    CBaseParameterDlg::DockSubDialog(&upper, &lower);
    EXPECT_FALSE(upper.IsWindowVisible());
    EXPECT_EQ(CParamMessageHub::Instance()->GetSinkCount(&upper), 1);
    // Only the window is destroyed here, not the object; that alone removes the pair's sink.
    upper.DestroyWindow();
    EXPECT_EQ(CParamMessageHub::Instance()->GetSinkCount(&upper), 0);
}

TEST_F(BaseDlgTest, SettingsPlacementsAreBroughtOnScreen)
{
    CAppSettings& s = *CAppSettings::GetInstance();
    s.m_paramDlgLeft = -5;
    s.m_paramDlgTop = 300;
    s.m_paramDlgState = 0;
    s.m_scheduleDlgLeft = 400;
    s.m_scheduleDlgTop = 701;
    s.m_scheduleDlgState = 1;
    // Worked: left -5 is brought to 0 and top 300 lies within 700, so it stays; the schedule's top
    // 701 is past 700 and becomes 0 while its left 400 stays.
    LoadDialogPlacements(s);
    EXPECT_EQ(CBaseParameterDlg::s_placement.x, 0);
    EXPECT_EQ(CBaseParameterDlg::s_placement.y, 300);
    EXPECT_EQ(CBaseParameterDlg::s_placement.expanded, 0);
    EXPECT_EQ(CBaseScheduleDlg::s_placement.x, 400);
    EXPECT_EQ(CBaseScheduleDlg::s_placement.y, 0);

    CBaseScheduleDlg::s_placement = {11, 22, 0};
    // Writes both records back to the settings; the parameter left of 0 is the value Load had
    // brought on screen.
    StoreDialogPlacements(s);
    EXPECT_EQ(s.m_scheduleDlgLeft, 11);
    EXPECT_EQ(s.m_scheduleDlgTop, 22);
    EXPECT_EQ(s.m_scheduleDlgState, 0);
    EXPECT_EQ(s.m_paramDlgLeft, 0);
    // The settings singleton is destroyed so these values do not reach later tests.
    CAppSettings::DestroyInstance();
}

} // namespace
