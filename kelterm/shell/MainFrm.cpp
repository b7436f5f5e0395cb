/*
 * Main window: it creates the client window, the two pane dialogs, the toolbar and the status bar,
 * then lays the panes side by side between the bars on every resize and offers each command to the
 * client window before the frame. The terminal engine is created at the end of a successful
 * creation. Closing is refused while the left pane asks the head and otherwise needs the engine's
 * consent. Destruction closes the port, and the destructor then deletes the engine and the port
 * list and unloads the resource library.
 */
#include "shell/MainFrm.h"

#include "ResourceDll.h"
#include "engine/TerminalEngine.h"
#include "ports/PortList.h"
#include "shell/InfoDialog.h"

namespace
{
constexpr UINT kClientId = 10;
// Fraction of the client width that goes to the left pane: a 1000-pixel client gives it 380
// pixels, and the right pane gets the rest.
constexpr double kLeftShare = 0.38;
// A single separator indicator, so the status bar has one message area.
const UINT kIndicators[] = {ID_SEPARATOR};
} // namespace

BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
ON_WM_CREATE()
ON_WM_SETFOCUS()
ON_WM_CLOSE()
ON_WM_DESTROY()
ON_WM_SIZE()
ON_COMMAND(ID_CLEAR_TERMINAL, OnClearTerminal)
ON_COMMAND(ID_INFO, OnInfo)
END_MESSAGE_MAP()

CMainFrame::CMainFrame() = default;

CMainFrame::~CMainFrame()
{
    // The handle is restored first and the resource library is unloaded last, after the engine and
    // port list are gone.
    CResourceDll::Instance()->RestoreHandle();
    CTerminalEngine::DestroyInstance();
    CPortList::Destroy();
    CResourceDll::Unload();
}

BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs)
{
    if (!CFrameWnd::PreCreateWindow(cs))
        return FALSE;
    cs.dwExStyle &= ~WS_EX_CLIENTEDGE;
    cs.lpszClass = AfxRegisterWndClass(0);
    return TRUE;
}

int CMainFrame::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CFrameWnd::OnCreate(lpCreateStruct) == -1)
        return -1;
    if (!m_wndClient.Create(this, kClientId))
        return -1;
    // Both panes are modeless dialogs; if either fails, the frame's creation fails.
    if (!m_wndLeftPane.Create(IDD_LEFT_PANE, this) || !m_wndRightPane.Create(IDD_RIGHT_PANE, this))
        return -1;
    CRect pane;
    m_wndLeftPane.GetClientRect(&pane);
    m_leftPaneSize = pane.Size();
    m_nBaseUnitHeight = HIWORD(GetDialogBaseUnits());
    m_cyMenu = GetSystemMetrics(SM_CYMENU);
    m_cyCaption = GetSystemMetrics(SM_CYCAPTION);
    m_cyFrame = GetSystemMetrics(SM_CYFRAME);
    if (!m_wndToolBar.CreateEx(this, TBSTYLE_FLAT,
                               WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_GRIPPER | CBRS_TOOLTIPS | CBRS_FLYBY |
                                   CBRS_SIZE_DYNAMIC) ||
        !m_wndToolBar.LoadToolBar(IDR_MAINFRAME))
        return -1;
    if (!m_wndStatusBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, AFX_IDW_STATUS_BAR) ||
        !m_wndStatusBar.SetIndicators(kIndicators, 1))
        return -1;
    // The engine singleton is created only after every child window exists; a failure above leaves
    // it uncreated.
    CTerminalEngine::GetInstance();
    return 0;
}

BOOL CMainFrame::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    // The client window gets the first chance at each command; the frame's own map handles what it
    // does not.
    if (m_wndClient.GetSafeHwnd() && m_wndClient.OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return CFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CMainFrame::OnSize(UINT nType, int cx, int cy)
{
    CFrameWnd::OnSize(nType, cx, cy);
    // Resizes that arrive during creation, before both panes exist, are ignored.
    if (!m_wndLeftPane.GetSafeHwnd() || !m_wndRightPane.GetSafeHwnd())
        return;
    // The bars as the frame's layout has just placed them (the frame itself may not be shown yet).
    CRect rect;
    m_nToolBarHeight = 0;
    m_nStatusBarHeight = 0;
    if (m_wndToolBar.GetSafeHwnd() && (m_wndToolBar.GetStyle() & WS_VISIBLE))
    {
        m_wndToolBar.GetWindowRect(&rect);
        m_nToolBarHeight = rect.Height();
    }
    if (m_wndStatusBar.GetSafeHwnd() && (m_wndStatusBar.GetStyle() & WS_VISIBLE))
    {
        m_wndStatusBar.GetWindowRect(&rect);
        m_nStatusBarHeight = rect.Height();
    }
    CRect client;
    GetClientRect(&client);
    // With cx 1000, cy 600, a 28-pixel toolbar and a 20-pixel status bar: the left pane is 380x552
    // at (0,28) and the right pane 620x552 at (380,28).
    const int width = static_cast<int>(client.Width() * kLeftShare);
    const int height = cy - (m_nToolBarHeight + m_nStatusBarHeight);
    m_wndLeftPane.MoveWindow(0, m_nToolBarHeight, width, height, TRUE);
    m_wndRightPane.MoveWindow(width, m_nToolBarHeight, cx - width, height, TRUE);
}

void CMainFrame::OnClose()
{
    // The pane's Properties wait on the head below this message: the window stays until they end.
    if (m_wndLeftPane.GetSafeHwnd() != NULL && m_wndLeftPane.IsAskingHead())
        return;
    // A No keeps both the window and the connection; with no port open, nothing is asked and the
    // frame closes.
    if (CTerminalEngine::GetInstance()->CloseWithConfirmation())
        CFrameWnd::OnClose();
}

void CMainFrame::OnDestroy()
{
    // The window is going whatever anyone answers now: the port is closed (threads ended) before
    // the engine is deleted with the frame.
    if (CTerminalEngine* engine = CTerminalEngine::PeekInstance())
        engine->ClosePort();
    CFrameWnd::OnDestroy();
}

void CMainFrame::OnSetFocus(CWnd*)
{
    // Focus given to the frame always moves on to the client window once it exists.
    if (m_wndClient.GetSafeHwnd())
        m_wndClient.SetFocus();
}

void CMainFrame::OnClearTerminal()
{
    m_wndRightPane.OnClear();
}

void CMainFrame::OnInfo()
{
    CInfoDialog dialog(this);
    // Modal: returns only after the information dialog is dismissed.
    dialog.DoModal();
}
