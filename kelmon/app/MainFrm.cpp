/*
 * Runs the program's MDI main window. It sizes itself from the stored rectangle, builds the
 * toolbars, status bar and scan bar, and on close or destroy writes its rectangle and the modeless
 * dialogs' places back into the settings. The scan-dialog commands flip the shared flags in
 * CAppUiState, and the dialogs' posted notices either clear those flags or are passed on to the
 * active view. A status thread's lost-line notice reaches the frame through g_lineLostTarget,
 * which is set as the last step of OnCreate and cleared as the first step of OnDestroy.
 * OnHeadLineLost and OnTimer then retry every 200 ms while any document still holds a lost head.
 */
#include "app/MainFrm.h"

#include "KelMessages.h"
#include "app/IdleWatcher.h"
#include "app/KelApp.h"
#include "app/MaintenanceScheduleDlg.h"
#include "app/WindowActivationManager.h"
#include "dialogs/BaseParameterDlg.h"
#include "dialogs/CollapsibleDlg.h"
#include "displays/ChartHost.h"
#include "doc/KelDoc.h"
#include "foundation/AppUiState.h"
#include "res/resource.h"
#include "settings/AppSettings.h"
#include "view/KelView.h"

#include <htmlhelp.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>

namespace
{
// One separator pane, so the status bar has a single pane; OnCreate passes the count 1 with it.
const UINT kIndicators[] = {ID_SEPARATOR};

// Where a status thread's notice of a line gone is posted: the main window while it exists.
std::atomic<HWND> g_lineLostTarget{NULL};

// Looks again for the heads whose line went that a wait on them held back.
constexpr UINT_PTR kLineLostRetryTimer = 0x4C4C;
// The retry period: OnTimer kills the timer and calls OnHeadLineLost again, which sets the timer
// anew only while some head still cannot be released.
constexpr UINT kLineLostRetryMs = 200;

// An offset of a modeless dialog from the main window: 0 when it lies off the screen.
int OnScreen(int value, int metric)
{
    // The bounds are inclusive: with a metric of 1080, a value of 300 stays 300 and 1080 stays
    // 1080, while -30 or 2000 becomes 0.
    return value < 0 || value > ::GetSystemMetrics(metric) ? 0 : value;
}
} // namespace

// Builds the compiled-help topic form "file::/html/NewFeatures.htm" and opens it owned by the
// desktop rather than by the frame; true when HtmlHelp returns a window handle.
bool OpenHelpFile()
{
    const std::string topic = std::string(static_cast<LPCTSTR>(HelpFilePath())) + "::/html/NewFeatures.htm";
    return ::HtmlHelp(::GetDesktopWindow(), topic.c_str(), HH_DISPLAY_TOPIC, 0) != nullptr;
}

IMPLEMENT_DYNCREATE(CMainFrame, CMDIFrameWnd)

BEGIN_MESSAGE_MAP(CMainFrame, CMDIFrameWnd)
ON_WM_CREATE()
ON_COMMAND(ID_VIEW_TIME_AXIS_BAR, OnToggleTimeAxisBar)
ON_UPDATE_COMMAND_UI(ID_VIEW_TIME_AXIS_BAR, OnUpdateToggleTimeAxisBar)
ON_WM_CLOSE()
ON_COMMAND(ID_HELP_INDEX, OnHelpIndex)
ON_COMMAND(ID_DEFAULT_HELP, OnHelpIndex)
ON_COMMAND(ID_HELP, OnHelpIndex)
ON_COMMAND(ID_HELP_USING, CFrameWnd::OnHelpUsing)
ON_COMMAND(ID_CONTEXT_HELP, CFrameWnd::OnContextHelp)
ON_COMMAND(ID_VIEW_CONTROL_BAR, OnViewControlBar)
ON_UPDATE_COMMAND_UI(ID_VIEW_CONTROL_BAR, OnUpdateViewControlBar)
ON_COMMAND(ID_SCAN_PARAMETERS, OnScanParameters)
ON_UPDATE_COMMAND_UI(ID_SCAN_PARAMETERS, OnUpdateScanParameters)
ON_COMMAND(ID_SCAN_SCHEDULE, OnSchedule)
ON_UPDATE_COMMAND_UI(ID_SCAN_SCHEDULE, OnUpdateSchedule)
ON_COMMAND(ID_MAINTENANCE_SCHEDULE, OnMaintenanceSchedule)
ON_UPDATE_COMMAND_UI(ID_MAINTENANCE_SCHEDULE, OnUpdateMaintenanceSchedule)
ON_MESSAGE(WM_KEL_PARAMDLGCLOSED, OnParamDlgClosed)
ON_MESSAGE(WM_KEL_PARAMSCHANGED, OnParamsChanged)
ON_MESSAGE(WM_KEL_SCHEDDLGCLOSED, OnSchedDlgClosed)
ON_MESSAGE(WM_KEL_SCHEDULECHANGED, OnScheduleChanged)
ON_MESSAGE(WM_KEL_PARAMSAPPLIED, OnParamsApplied)
ON_MESSAGE(WM_KEL_HEADLINELOST, OnHeadLineLost)
ON_WM_TIMER()
ON_WM_COPYDATA()
ON_MESSAGE(WM_NCACTIVATE, OnNcActivate)
ON_WM_ACTIVATEAPP()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CMainFrame::CMainFrame() = default;

CMainFrame::~CMainFrame() = default;

// The class name is set before the base call so the frame is created under kMainFrameClass. The
// stored rectangle replaces the base defaults only when it passes the checks below; otherwise the
// defaults stand.
BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs)
{
    cs.lpszClass = kMainFrameClass;
    if (!CMDIFrameWnd::PreCreateWindow(cs))
        return FALSE;
    const CAppSettings* settings = CAppSettings::GetInstance();
    // 64 bits: the stored values are anything a hand-edited settings file holds.
    const int64_t x = settings->m_windowX, y = settings->m_windowY;
    const int64_t cx = settings->m_windowCx, cy = settings->m_windowCy;
    const int screenX = ::GetSystemMetrics(SM_CXSCREEN);
    const int screenY = ::GetSystemMetrics(SM_CYSCREEN);
    // Example for a 1920x1080 screen: refused when x is over 1915, when the window lies wholly
    // left of or above the screen (x -900 with cx 800), or when cx is at most 160 or cy at most
    // 90. An x of -50 with cx 800 passes.
    const bool refused = (x < 0 && x + cx < 0) || x > screenX - 5 || (y < 0 && y + cy < 0) ||
                         y > screenY - 5 || cx <= screenX / 12 || cy <= screenY / 12;
    if (!refused)
    {
        // No larger than the screens (a size beyond them only costs memory and time to draw), and
        // moved onto them so that the whole window shows.
        const int64_t screensX = std::max(screenX, ::GetSystemMetrics(SM_CXVIRTUALSCREEN));
        const int64_t screensY = std::max(screenY, ::GetSystemMetrics(SM_CYVIRTUALSCREEN));
        cs.cx = static_cast<int>(std::min(cx, screensX));
        cs.cy = static_cast<int>(std::min(cy, screensY));
        // Because cs.cx is never more than screensX, the upper bound is at least 0. With x 1500,
        // cx 800 and screens 1920 wide, x becomes 1120 and the right edge sits at 1920; x -50
        // becomes 0.
        cs.x = static_cast<int>(std::clamp<int64_t>(x, 0, screensX - cs.cx));
        cs.y = static_cast<int>(std::clamp<int64_t>(y, 0, screensY - cs.cy));
    }
    return TRUE;
}

// Any failed creation step returns -1, which fails the frame's creation. The window handle is
// published last, so no dialog notice or lost-line post reaches a half-built frame.
int CMainFrame::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CMDIFrameWnd::OnCreate(lpCreateStruct) == -1)
        return -1;
    if (!m_wndToolBar.CreateEx(this, TBSTYLE_FLAT,
                               WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_GRIPPER | CBRS_TOOLTIPS | CBRS_FLYBY |
                                   CBRS_SIZE_DYNAMIC,
                               CRect(0, 0, 0, 0), AFX_IDW_TOOLBAR) ||
        !m_wndToolBar.LoadToolBar(IDR_MAINFRAME))
        return -1;
    if (!m_wndStatusBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, AFX_IDW_STATUS_BAR) ||
        !m_wndStatusBar.SetIndicators(kIndicators, 1))
        return -1;
    if (!m_wndChartBar.CreateEx(this, TBSTYLE_FLAT | TBSTYLE_TOOLTIPS, WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP,
                                CRect(0, 0, 0, 0), AFX_IDW_TOOLBAR) ||
        !m_wndChartBar.LoadToolBar(IDR_CHARTBAR))
        return -1;
    // Gripper, tooltips and dynamic sizing are added after creation because the CreateEx style
    // above does not carry them.
    m_wndChartBar.SetBarStyle(m_wndChartBar.GetBarStyle() | CBRS_GRIPPER | CBRS_TOOLTIPS | CBRS_FLYBY |
                              CBRS_SIZE_DYNAMIC);
    // Starts the charting layer; ChartHostCleanup in OnDestroy ends it.
    ChartHostInitRT();
    WGEnableErrorMessages(1);
    m_wndToolBar.EnableDocking(CBRS_ALIGN_ANY);
    m_wndChartBar.EnableDocking(CBRS_ALIGN_ANY);
    // The frame's own EnableDocking creates the dock bars, and MFC needs those before any
    // DockControlBar call.
    EnableDocking(CBRS_ALIGN_ANY);
    DockControlBar(&m_wndToolBar);
    // Must follow the toolbar's docking, because it reads that bar's docked rectangle and
    // alignment style.
    DockControlBarLeftOf(&m_wndChartBar, &m_wndToolBar);
    // The scan bar lies below the toolbars, hidden until View > Time Axis Bar shows it.
    if (!m_wndScanBar.Create(this, IDD_SCAN_BAR, CBRS_TOP, IDW_SCAN_BAR))
        return -1;
    // Reads the stored dialog places before the dialogs are given this window to stand against.
    RestoreDialogPlacement();
    // The modeless scan dialogs post their notices here and stand relative to this window.
    kel::basedlg::SetMainWindow(m_hWnd);
    g_lineLostTarget = m_hWnd;
    return 0;
}

// RecalcLayout runs first so leftBar's rectangle is current. The rectangle is then shifted right
// by the frame's width at the same height, which places bar on leftBar's row to its right. If
// leftBar's style has none of the four alignment bits, dockBar stays 0.
void CMainFrame::DockControlBarLeftOf(CControlBar* bar, CControlBar* leftBar)
{
    CRect frame;
    GetWindowRect(&frame);
    RecalcLayout(TRUE);
    CRect rect;
    leftBar->GetWindowRect(&rect);
    rect.OffsetRect(frame.Width(), 0);
    rect.bottom += 1;
    const DWORD style = leftBar->GetBarStyle();
    UINT dockBar = 0;
    if (style & CBRS_ALIGN_TOP)
        dockBar = AFX_IDW_DOCKBAR_TOP;
    else if (style & CBRS_ALIGN_BOTTOM)
        dockBar = AFX_IDW_DOCKBAR_BOTTOM;
    else if (style & CBRS_ALIGN_LEFT)
        dockBar = AFX_IDW_DOCKBAR_LEFT;
    else if (style & CBRS_ALIGN_RIGHT)
        dockBar = AFX_IDW_DOCKBAR_RIGHT;
    DockControlBar(bar, dockBar, &rect);
}

// Each stored offset goes through OnScreen against the full-screen client size; a stored top of
// 5000 on a 1000-pixel-high area becomes 0.
void CMainFrame::RestoreDialogPlacement()
{
    const CAppSettings* settings = CAppSettings::GetInstance();
    LoadDialogPlacements(*settings);
    m_nParamDlgTop = OnScreen(settings->m_paramDlgTop, SM_CYFULLSCREEN);
    m_nScheduleDlgLeft = OnScreen(settings->m_scheduleDlgLeft, SM_CXFULLSCREEN);
    m_nScheduleDlgTop = OnScreen(settings->m_scheduleDlgTop, SM_CYFULLSCREEN);
}

void CMainFrame::SaveDialogPlacement()
{
    StoreDialogPlacements(*CAppSettings::GetInstance());
}

// While the frame is minimised, GetWindowRect would give the iconic position, so the restored
// rectangle from the placement is stored instead.
void CMainFrame::SaveWindowRect()
{
    CRect rect;
    if (IsIconic())
    {
        WINDOWPLACEMENT placement{};
        placement.length = sizeof placement;
        GetWindowPlacement(&placement);
        rect = placement.rcNormalPosition;
    }
    else
        GetWindowRect(&rect);
    CAppSettings* settings = CAppSettings::GetInstance();
    settings->m_windowX = rect.left;
    settings->m_windowY = rect.top;
    settings->m_windowCx = rect.Width();
    settings->m_windowCy = rect.Height();
}

// Opens the path only when ReadSecondInstanceData accepts the data. FALSE is returned either way.
BOOL CMainFrame::OnCopyData(CWnd* /*pWnd*/, COPYDATASTRUCT* pCopyDataStruct)
{
    CString path;
    if (ReadSecondInstanceData(pCopyDataStruct, path))
        AfxGetApp()->OpenDocumentFile(path);
    return FALSE;
}

// When wParam is FALSE the default painting is skipped, so the caption stays active; returning
// TRUE lets the deactivation proceed. OnActivateApp repaints the caption when the whole program
// loses or gains activation.
LRESULT CMainFrame::OnNcActivate(WPARAM wParam, LPARAM lParam)
{
    // Losing the activation to one of our own modeless dialogs leaves the caption active.
    if (wParam)
        CMDIFrameWnd::DefWindowProc(WM_NCACTIVATE, wParam, lParam);
    return TRUE;
}

void CMainFrame::OnActivateApp(BOOL bActive, DWORD /*dwThreadID*/)
{
    Default();
    // Calls DefWindowProc directly, bypassing OnNcActivate, so the caption is drawn inactive when
    // another program takes the focus.
    CMDIFrameWnd::DefWindowProc(WM_NCACTIVATE, bActive, 0);
    CWindowActivationManager::Instance()->OnActivateApp(bActive);
}

// Every document of every template is checked. The first CKelDoc whose binding reports a running
// scan and warns ends the close before anything is saved.
void CMainFrame::OnClose()
{
    CWinApp* app = AfxGetApp();
    for (POSITION tpos = app->GetFirstDocTemplatePosition(); tpos != nullptr;)
    {
        CDocTemplate* docTemplate = app->GetNextDocTemplate(tpos);
        for (POSITION dpos = docTemplate->GetFirstDocPosition(); dpos != nullptr;)
        {
            CDocument* doc = docTemplate->GetNextDoc(dpos);
            if (doc && doc->IsKindOf(RUNTIME_CLASS(CKelDoc)) &&
                static_cast<CKelDoc*>(doc)->GetHeadBinding().WarnIfScanRunning())
                return;
        }
    }
    SaveWindowRect();
    SaveDialogPlacement();
    // Destroys the frame unless the user cancels at a save prompt; the charts end in OnDestroy,
    // so a cancelled close leaves them running for the documents that stay.
    CMDIFrameWnd::OnClose();
}

// Posting queues the message for the frame's own thread, so the status thread never waits on the
// user interface. After OnDestroy has cleared the target, nothing is posted.
void CMainFrame::NoticeHeadLineLost()
{
    if (const HWND target = g_lineLostTarget.load())
        ::PostMessage(target, WM_KEL_HEADLINELOST, 0, 0);
}

// Each CKelDoc is asked to release its lost head; one that answers false sets the retry timer.
// SetTimer with an ID already running replaces that timer, so repeated notices do not pile up
// timers.
LRESULT CMainFrame::OnHeadLineLost(WPARAM /*wParam*/, LPARAM /*lParam*/)
{
    bool later = false;
    CWinApp* app = AfxGetApp();
    for (POSITION tpos = app->GetFirstDocTemplatePosition(); tpos != nullptr;)
    {
        CDocTemplate* docTemplate = app->GetNextDocTemplate(tpos);
        for (POSITION dpos = docTemplate->GetFirstDocPosition(); dpos != nullptr;)
        {
            CDocument* doc = docTemplate->GetNextDoc(dpos);
            if (doc && doc->IsKindOf(RUNTIME_CLASS(CKelDoc)) &&
                !static_cast<CKelDoc*>(doc)->GetHeadBinding().ReleaseLostHead())
                later = true;
        }
    }
    // A head the user-interface thread still waits on is let go once that wait has ended.
    if (later)
        SetTimer(kLineLostRetryTimer, kLineLostRetryMs, nullptr);
    return 0;
}

// Timers other than the retry timer go to the base class. Killing the timer first makes each retry
// one-shot, and OnHeadLineLost sets it again if needed.
void CMainFrame::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != kLineLostRetryTimer)
    {
        CMDIFrameWnd::OnTimer(nIDEvent);
        return;
    }
    KillTimer(kLineLostRetryTimer);
    OnHeadLineLost(0, 0);
}

// The target is cleared first so status threads stop posting to a window that is going away.
// Placements and rectangle are saved again here, and the charts are cleaned up last, after the
// base handler.
void CMainFrame::OnDestroy()
{
    g_lineLostTarget = NULL;
    SaveDialogPlacement();
    SaveWindowRect();
    kel::basedlg::SetMainWindow(NULL);
    CMDIFrameWnd::OnDestroy();
    ChartHostCleanup(1);
}

// Compares the client area before and after the base layout. A top edge that moved on screen (a
// bar shown or hidden) is reported to CCollapsibleDlg. Children are adjusted only when the client
// size actually changed and is not empty.
void CMainFrame::RecalcLayout(BOOL bNotify)
{
    HWND client = m_hWndMDIClient;
    RECT before{}, beforeOnScreen{};
    if (client != NULL)
    {
        ::GetClientRect(client, &before);
        ::GetWindowRect(client, &beforeOnScreen);
    }
    CMDIFrameWnd::RecalcLayout(bNotify);
    RECT afterOnScreen{};
    if (client != NULL && ::IsWindowVisible(client) && ::GetWindowRect(client, &afterOnScreen))
        CCollapsibleDlg::MoveOffNewBar(beforeOnScreen.top, afterOnScreen.top);
    RECT area{};
    if (client == NULL || !::GetClientRect(client, &area) || area.right <= 0 || area.bottom <= 0 ||
        std::memcmp(&before, &area, sizeof area) == 0)
        return;
    for (HWND child = ::GetWindow(client, GW_CHILD); child != NULL; child = ::GetWindow(child, GW_HWNDNEXT))
    {
        if (::IsIconic(child) || ::IsZoomed(child))
            continue; // the client lays these out itself
        RECT r{};
        ::GetWindowRect(child, &r);
        ::MapWindowPoints(NULL, client, reinterpret_cast<POINT*>(&r), 2);
        RECT placed = r;
        // A child that exactly covered the old client area is stretched to cover the new one.
        if (r.left == before.left && r.top == before.top && r.right == before.right &&
            r.bottom == before.bottom)
            placed = area;
        else
        {
            // Kept inside the client area, where all of it can be seen.
            const LONG width = std::min(r.right - r.left, area.right);
            // Example in an 800x600 area: a child at left 700 and 300 wide keeps its width and
            // moves to left 500; a child 1000 wide shrinks to 800 and goes to left 0.
            const LONG height = std::min(r.bottom - r.top, area.bottom);
            placed.left = std::clamp<LONG>(r.left, 0, area.right - width);
            placed.top = std::clamp<LONG>(r.top, 0, area.bottom - height);
            placed.right = placed.left + width;
            placed.bottom = placed.top + height;
        }
        // Calls SetWindowPos only when the position or size actually changes.
        if (std::memcmp(&placed, &r, sizeof r) != 0)
            ::SetWindowPos(child, NULL, placed.left, placed.top, placed.right - placed.left,
                           placed.bottom - placed.top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

// The scan bar is found as a child by its ID and shown or hidden directly; RecalcLayout then makes
// room for it or takes the room back.
void CMainFrame::OnToggleTimeAxisBar()
{
    CWnd* bar = GetDlgItem(IDW_SCAN_BAR);
    if (!bar)
        return;
    bar->ShowWindow(bar->IsWindowVisible() ? SW_HIDE : SW_SHOW);
    m_bTimeAxisBar = !m_bTimeAxisBar;
    RecalcLayout();
}

void CMainFrame::OnUpdateToggleTimeAxisBar(CCmdUI* pCmdUI)
{
    // The check follows the bar's real visibility, not m_bTimeAxisBar.
    if (CWnd* bar = GetDlgItem(IDW_SCAN_BAR))
        pCmdUI->SetCheck(bar->IsWindowVisible() ? 1 : 0);
}

void CMainFrame::OnHelpIndex()
{
    OpenHelpFile();
}

void CMainFrame::OnViewControlBar()
{
    // FALSE for the delay flag makes the layout change happen at once.
    ShowControlBar(&m_wndChartBar, !m_wndChartBar.IsWindowVisible(), FALSE);
}

void CMainFrame::OnUpdateViewControlBar(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(m_wndChartBar.IsWindowVisible() ? 1 : 0);
}

CKelView* CMainFrame::GetActiveKelViewOfChild()
{
    CMDIChildWnd* child = MDIGetActive();
    if (!child)
        return nullptr;
    // The notices go to the active view whatever its class, as they always did.
    return static_cast<CKelView*>(child->GetActiveView());
}

// The flag is flipped even when no view is active, so the choice carries to the next view;
// OnParamDlgClosed clears it when the dialog is closed.
void CMainFrame::OnScanParameters()
{
    CAppUiState* state = CAppUiState::GetInstance();
    state->m_bParamDlgShown = !state->m_bParamDlgShown;
    if (CKelView* view = GetActiveKelViewOfChild())
        view->ShowParameterDialog(state->m_bParamDlgShown);
}

void CMainFrame::OnUpdateScanParameters(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(CAppUiState::GetInstance()->m_bParamDlgShown ? 1 : 0);
}

void CMainFrame::OnSchedule()
{
    CAppUiState* state = CAppUiState::GetInstance();
    state->m_bScheduleDlgShown = !state->m_bScheduleDlgShown;
    if (CKelView* view = GetActiveKelViewOfChild())
        view->ShowScheduleDialog(state->m_bScheduleDlgShown);
}

void CMainFrame::OnUpdateSchedule(CCmdUI* pCmdUI)
{
    // Offered everywhere, as Scan Parameters is: the flag is the user's choice for every window,
    // so one set in the library view shows the schedule of the next scan.
    pCmdUI->SetCheck(CAppUiState::GetInstance()->m_bScheduleDlgShown ? 1 : 0);
}

// The dialog is seeded from the settings, and only OK writes its indices back. The idle watcher's
// delays are recomputed from the settings and the watcher is armed again in both cases.
void CMainFrame::OnMaintenanceSchedule()
{
    CAppSettings* settings = CAppSettings::GetInstance();
    CMaintenanceScheduleDlg dialog(this);
    dialog.m_nFilamentIndex = settings->m_filamentMaintenance;
    dialog.m_nCemIndex = settings->m_cemMaintenance;
    if (dialog.DoModal() == IDOK)
    {
        settings->m_filamentMaintenance = dialog.m_nFilamentIndex;
        settings->m_cemMaintenance = dialog.m_nCemIndex;
    }
    CIdleWatcher* watcher = CIdleWatcher::GetInstance();
    watcher->m_nCemDelay = MaintenanceDelayMinutes(settings->m_cemMaintenance);
    watcher->m_nFilamentDelay = MaintenanceDelayMinutes(settings->m_filamentMaintenance);
    watcher->Arm();
}

void CMainFrame::OnUpdateMaintenanceSchedule(CCmdUI* pCmdUI)
{
    const CAppSettings* settings = CAppSettings::GetInstance();
    pCmdUI->Enable(TRUE);
    // Checked when either maintenance index is non-zero.
    pCmdUI->SetCheck(settings->m_filamentMaintenance != 0 || settings->m_cemMaintenance != 0 ? 1 : 0);
}

LRESULT CMainFrame::OnParamDlgClosed(WPARAM, LPARAM)
{
    CAppUiState::GetInstance()->m_bParamDlgShown = 0;
    return 0;
}

// Returns 1 when an active view took the notice and 0 when there was none; the same holds for the
// schedule and applied notices below.
LRESULT CMainFrame::OnParamsChanged(WPARAM, LPARAM)
{
    CKelView* view = GetActiveKelViewOfChild();
    if (!view)
        return 0;
    view->OnParamsChanged();
    return 1;
}

LRESULT CMainFrame::OnSchedDlgClosed(WPARAM, LPARAM)
{
    CAppUiState::GetInstance()->m_bScheduleDlgShown = 0;
    return 0;
}

LRESULT CMainFrame::OnScheduleChanged(WPARAM, LPARAM)
{
    CKelView* view = GetActiveKelViewOfChild();
    if (!view)
        return 0;
    view->OnScheduleChanged();
    return 1;
}

LRESULT CMainFrame::OnParamsApplied(WPARAM, LPARAM)
{
    CKelView* view = GetActiveKelViewOfChild();
    if (!view)
        return 0;
    view->OnParamsApplied();
    return 1;
}
