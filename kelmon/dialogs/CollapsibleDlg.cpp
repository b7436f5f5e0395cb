#include "dialogs/CollapsibleDlg.h"

#include <algorithm>
#include <vector>

namespace kel::basedlg
{

namespace
{
HWND g_hMainWnd = nullptr;
}

void SetMainWindow(HWND hMain)
{
    g_hMainWnd = hMain;
}

HWND MainWindow()
{
    return ::IsWindow(g_hMainWnd) ? g_hMainWnd : nullptr;
}

void PostToMainWindow(UINT message)
{
    if (HWND hMain = MainWindow())
        ::PostMessage(hMain, message, 0, 0);
}

} // namespace kel::basedlg

using namespace kel::basedlg;

namespace
{

HICON LoadStateIcon(UINT id)
{
    return ::LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(id));
}

// What a WM_SYSCOMMAND means to a collapsible dialog.
enum class SysCommandAction
{
    Toggle,           // a click on the caption icon: collapse or expand
    ValidateAndClose, // a close: validate first, then default processing
    Default
};

SysCommandAction ClassifySysCommand(HWND hDlg, UINT nID, LPARAM lParam)
{
    const UINT command = nID & 0xFFF0;
    const UINT x = LOWORD(lParam);
    RECT rc;
    ::GetWindowRect(hDlg, &rc);
    const int mid = (rc.left + rc.right) / 2;
    const bool leftHalf = x <= static_cast<UINT>(mid);

    switch (command)
    {
    case SC_MOUSEMENU:
    case SC_DEFAULT:
        // Only a mouse click on the caption icon sends these.
        return leftHalf ? SysCommandAction::Toggle : SysCommandAction::Default;
    case SC_CLOSE:
    {
        // A close from the keyboard, the system menu or the close box carries no point on the
        // caption: it closes. Only a click on the caption bar's left half toggles.
        POINT client{0, 0};
        ::ClientToScreen(hDlg, &client);
        const int y = GET_Y_LPARAM(lParam);
        const bool onCaption =
            lParam != 0 && lParam != -1 && y >= rc.top && y < client.y && GET_X_LPARAM(lParam) >= rc.left;
        return (onCaption && leftHalf) ? SysCommandAction::Toggle : SysCommandAction::ValidateAndClose;
    }
    default:
        return SysCommandAction::Default;
    }
}

// Where a dialog at rect stands clear of the shown floating dialogs of the other kind (a
// parameter dialog and a schedule dialog start at the same corner for a new user): to the right
// of the one it would cover while that stays on the screen, else below it.
POINT ClearOfOthers(const CCollapsibleDlg* self, const CDlgPlacement& own, CRect rect)
{
    struct Search
    {
        const CCollapsibleDlg* self;
        const CDlgPlacement* own;
        CRect rect;
        bool moved;
    } search{self, &own, rect, true};
    while (search.moved)
    {
        search.moved = false;
        ::EnumWindows(
            [](HWND window, LPARAM data)
            {
                auto* s = reinterpret_cast<Search*>(data);
                const auto* other = dynamic_cast<const CCollapsibleDlg*>(CWnd::FromHandlePermanent(window));
                CRect at, overlap;
                if (other == nullptr || other == s->self || other->SharesPlacement(*s->own) ||
                    !::IsWindowVisible(window) || !::GetWindowRect(window, &at) ||
                    !overlap.IntersectRect(&at, &s->rect))
                    return TRUE;
                if (at.right + s->rect.Width() <= GetSystemMetrics(SM_CXFULLSCREEN))
                    s->rect.MoveToX(at.right);
                else
                    s->rect.MoveToY(at.bottom);
                s->moved = true;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&search));
    }
    return {search.rect.left, search.rect.top};
}

} // namespace

IMPLEMENT_DYNAMIC(CCollapsibleDlg, CDialog)

BEGIN_MESSAGE_MAP(CCollapsibleDlg, CDialog)
ON_MESSAGE(WM_NCACTIVATE, OnNcActivate)
ON_WM_SYSCOMMAND()
ON_BN_CLICKED(kExpandButtonId, OnExpandButton)
ON_MESSAGE(WM_SETTEXT, OnSetText)
ON_WM_SHOWWINDOW()
END_MESSAGE_MAP()

CCollapsibleDlg::CCollapsibleDlg(UINT nIDTemplate, CWnd* pParent, CDlgPlacement& placement,
                                 UINT closedMessage, BOOL bEnabled)
    : CDialog(nIDTemplate, pParent), m_nTemplateId(nIDTemplate), m_bEnabled(bEnabled),
      m_hIconCollapsed(LoadStateIcon(kIconCollapsed)), m_hIconExpanded(LoadStateIcon(kIconExpanded)),
      m_placement(placement), m_closedMessage(closedMessage)
{
}

void CCollapsibleDlg::EnableControls(BOOL bEnable)
{
    m_bEnabled = bEnable;
}

void CCollapsibleDlg::RefreshControls()
{
    UpdateData(FALSE);
}

BOOL CCollapsibleDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CRect window, client;
    GetWindowRect(&window);
    GetClientRect(&client);
    m_nCollapsedHeight = window.Height() - client.Height(); // caption and borders alone
    // A caption drawn outside the window would leave a collapsed dialog no height and no icon to
    // expand it with: a strip at the top holds the expand button and the caption's text.
    const int caption = GetSystemMetrics(SM_CYCAPTION);
    if ((GetStyle() & WS_CAPTION) == WS_CAPTION && m_nCollapsedHeight < caption)
    {
        m_nExpandStrip = caption;
        ShiftControls(m_nExpandStrip);
        const int side = m_nExpandStrip - 4;
        m_expandButton.Create("", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON | BS_ICON,
                              CRect(2, 2, 2 + side, 2 + side), this, kExpandButtonId);
        CString text;
        GetWindowText(text);
        m_expandCaption.Create(text, WS_CHILD | WS_VISIBLE | SS_LEFTNOWORDWRAP | SS_CENTERIMAGE | SS_NOPREFIX,
                               CRect(side + 8, 2, client.Width() - 2, 2 + side), this, kExpandCaptionId);
        m_expandCaption.SetFont(GetFont());
        m_nCollapsedHeight += m_nExpandStrip;
        UpdateStateIcon();
        GetWindowRect(&window);
    }
    m_nFullHeight = window.Height();
    m_nWidth = window.Width();
    return TRUE;
}

void CCollapsibleDlg::ShiftControls(int height)
{
    for (CWnd* child = GetWindow(GW_CHILD); child != nullptr; child = child->GetWindow(GW_HWNDNEXT))
    {
        CRect rc;
        child->GetWindowRect(&rc);
        ScreenToClient(&rc);
        child->SetWindowPos(nullptr, rc.left, rc.top + height, 0, 0,
                            SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    CRect window;
    GetWindowRect(&window);
    SetWindowPos(nullptr, 0, 0, window.Width(), window.Height() + height,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CCollapsibleDlg::RemoveExpandStrip()
{
    if (m_nExpandStrip == 0)
        return;
    m_expandButton.DestroyWindow();
    m_expandCaption.DestroyWindow();
    ShiftControls(-m_nExpandStrip);
    m_nFullHeight -= m_nExpandStrip;
    m_nCollapsedHeight -= m_nExpandStrip;
    m_nExpandStrip = 0;
}

void CCollapsibleDlg::UpdateStateIcon()
{
    HICON icon = m_bExpanded ? m_hIconExpanded : m_hIconCollapsed;
    SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    if (m_expandButton.GetSafeHwnd())
    {
        // The text names the button; the picture shows in its place.
        m_expandButton.SetWindowText(m_bExpanded ? "Collapse" : "Expand");
        m_expandButton.SetIcon(icon);
    }
}

LRESULT CCollapsibleDlg::OnSetText(WPARAM wParam, LPARAM lParam)
{
    const LRESULT result = DefWindowProc(WM_SETTEXT, wParam, lParam);
    if (m_expandCaption.GetSafeHwnd())
        m_expandCaption.SetWindowText(reinterpret_cast<LPCTSTR>(lParam));
    return result;
}

void CCollapsibleDlg::ToggleExpanded()
{
    m_bExpanded = !m_bExpanded;
    UpdateStateIcon();
    ApplyExpandState();
}

void CCollapsibleDlg::OnExpandButton()
{
    ToggleExpanded();
}

void CCollapsibleDlg::ApplyExpandState()
{
    CRect rc;
    GetWindowRect(&rc);
    SetWindowPos(nullptr, 0, 0, rc.Width(), m_bExpanded ? m_nFullHeight : m_nCollapsedHeight,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CCollapsibleDlg::SavePlacement()
{
    if (!m_hWnd)
        return;
    RECT dlg, main{0, 0, 0, 0};
    ::GetWindowRect(m_hWnd, &dlg);
    if (HWND hMain = MainWindow())
        ::GetWindowRect(hMain, &main);
    m_placement.x = dlg.left - main.left;
    m_placement.y = dlg.top - main.top;
    m_placement.expanded = m_bExpanded ? 1 : 0;
}

void CCollapsibleDlg::RestorePosition()
{
    CWnd* pParent = GetParent();
    const HWND hParent = pParent ? pParent->GetSafeHwnd() : MainWindow();
    RECT parent{0, 0, 0, 0};
    if (hParent)
        ::GetWindowRect(hParent, &parent);
    int left = parent.left + m_placement.x;
    int top = parent.top + m_placement.y;
    if (left < 0 || left > GetSystemMetrics(SM_CXFULLSCREEN))
        left = parent.left;
    if (top < 0 || top > GetSystemMetrics(SM_CYFULLSCREEN))
        top = parent.top;
    // Never over the main window's menu bar, where a window system draws no caption above the
    // main window's client area (a new user's offset is 0), nor over the toolbars and bars that
    // stand above the instrument windows' area.
    if (hParent != nullptr && hParent == MainWindow())
    {
        POINT client{0, 0};
        ::ClientToScreen(hParent, &client);
        if (HWND area = ::FindWindowEx(hParent, NULL, "MDICLIENT", nullptr);
            area != NULL && ::IsWindowVisible(area))
        {
            RECT below{};
            ::GetWindowRect(area, &below);
            client.y = std::max(client.y, below.top);
        }
        top = std::max(top, static_cast<int>(client.y));
    }
    CRect rc;
    GetWindowRect(&rc);
    // Wholly on the screens where it fits: the stored offset from the main window may take it past an edge.
    const int screensX = std::max(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CXVIRTUALSCREEN));
    const int screensY = std::max(GetSystemMetrics(SM_CYSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN));
    left = std::clamp(left, 0, std::max(0, screensX - rc.Width()));
    top = std::clamp(top, 0, std::max(0, screensY - rc.Height()));
    MoveWindow(left, top, rc.Width(), rc.Height(), TRUE);
    if (IsWindowVisible())
        MoveAside();
    m_bExpanded = m_placement.expanded ? TRUE : FALSE;
    UpdateStateIcon();
}

void CCollapsibleDlg::MoveAside()
{
    if (!CanMoveAside())
        return;
    CRect rc;
    GetWindowRect(&rc);
    const POINT clear = ClearOfOthers(this, m_placement, rc);
    if (clear.x != rc.left || clear.y != rc.top)
        MoveWindow(clear.x, clear.y, rc.Width(), rc.Height(), TRUE);
}

void CCollapsibleDlg::MoveOffNewBar(int oldTop, int newTop)
{
    if (newTop <= oldTop)
        return;
    std::vector<CCollapsibleDlg*> covering;
    ::EnumWindows(
        [](HWND window, LPARAM data)
        {
            auto* dialog = dynamic_cast<CCollapsibleDlg*>(CWnd::FromHandlePermanent(window));
            if (dialog != nullptr && ::IsWindowVisible(window))
                reinterpret_cast<std::vector<CCollapsibleDlg*>*>(data)->push_back(dialog);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&covering));
    for (CCollapsibleDlg* dialog : covering)
    {
        CRect rc;
        dialog->GetWindowRect(&rc);
        // A dialog docked below another (it has no caption) moves with that one.
        if (rc.top >= oldTop && rc.top < newTop && (dialog->GetStyle() & WS_CAPTION) == WS_CAPTION)
            dialog->MoveWindow(rc.left, rc.top + (newTop - oldTop), rc.Width(), rc.Height(), TRUE);
    }
}

void CCollapsibleDlg::OnShowWindow(BOOL bShow, UINT nStatus)
{
    CDialog::OnShowWindow(bShow, nStatus);
    if (bShow)
        MoveAside();
}

void CCollapsibleDlg::RestorePlacement()
{
    RestorePosition();
    ApplyExpandState();
}

void CCollapsibleDlg::NotifyClosed()
{
    // A modal run (a document command's) is not the floating window whose shown state the main
    // window keeps.
    if (!m_bModal)
        PostToMainWindow(m_closedMessage);
}

LRESULT CCollapsibleDlg::OnNcActivate(WPARAM wParam, LPARAM lParam)
{
    // A floating dialog keeps its caption active while the user works in the main window;
    // lParam -1 asks for the given state.
    return DefWindowProc(WM_NCACTIVATE, lParam == -1 ? wParam : TRUE, lParam);
}

void CCollapsibleDlg::OnSysCommand(UINT nID, LPARAM lParam)
{
    switch (ClassifySysCommand(m_hWnd, nID, lParam))
    {
    case SysCommandAction::Toggle:
        ToggleExpanded();
        return;
    case SysCommandAction::ValidateAndClose:
        if (!UpdateData(TRUE))
            return;
        break;
    case SysCommandAction::Default:
        break;
    }
    Default();
}
