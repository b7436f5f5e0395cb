#include "app/ScanBar.h"

#include "displays/Display.h"
#include "displays/DisplayHistory.h"
#include "doc/KelDoc.h"
#include "KelMessages.h"
#include "res/resource.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CScanBar, CDialogBar)

BEGIN_MESSAGE_MAP(CScanBar, CDialogBar)
ON_WM_HSCROLL()
ON_MESSAGE(WM_KEL_SETUPHISTORYSCROLL, OnSetupHistoryScroll)
END_MESSAGE_MAP()

CScanBar::CScanBar() = default;

CScanBar::~CScanBar() = default;

BOOL CScanBar::Create(CWnd* pParentWnd, UINT nIDTemplate, UINT nStyle, UINT nID)
{
    if (!CDialogBar::Create(pParentWnd, nIDTemplate, nStyle, nID))
        return FALSE;
    if (!m_zoomIn.AutoLoad(IDC_SCANBAR_ZOOM_IN, this) || !m_zoomOut.AutoLoad(IDC_SCANBAR_ZOOM_OUT, this) ||
        !m_scroll.AutoLoad(IDC_SCANBAR_RESUME, this) || !m_history.AutoLoad(IDC_SCANBAR_HISTORY, this))
        return FALSE;
    m_nCurrent = m_nMax;
    if (HWND bar = ::GetDlgItem(m_hWnd, IDC_SCANBAR_SCROLL))
    {
        ::SetScrollRange(bar, SB_CTL, m_nMin, m_nMax, FALSE);
        ::SetScrollPos(bar, SB_CTL, m_nCurrent, TRUE);
    }
    return TRUE;
}

IDisplayHistory* CScanBar::GetHistoryDisplay()
{
    CKelDoc* doc = GetActiveKelDoc();
    return doc ? doc->GetCurrentDisplay() : nullptr;
}

int CScanBar::PointsBackAt(int pos) const
{
    const long long range = std::max(1, m_nMax - m_nMin);
    const long long fromRight = std::clamp(m_nMax - pos, 0, m_nMax - m_nMin);
    return static_cast<int>((fromRight * m_nSpan + range / 2) / range);
}

int CScanBar::PositionOf(int back) const
{
    if (m_nSpan <= 0)
        return m_nMax;
    const long long range = m_nMax - m_nMin;
    const long long fromRight =
        (static_cast<long long>(std::clamp(back, 0, m_nSpan)) * range + m_nSpan / 2) / m_nSpan;
    return m_nMax - static_cast<int>(fromRight);
}

void CScanBar::ShowThumb(HWND bar) const
{
    if (bar)
        ::SetScrollPos(bar, SB_CTL, m_nCurrent, TRUE);
}

void CScanBar::SetupHistoryScroll()
{
    m_nCurrent = m_nMax;
    m_nPage = 1;
    m_nSpan = 0;
    m_nBack = 0;
    m_pDisplay = GetHistoryDisplay();
    if (m_pDisplay)
    {
        // A direction that is neither shorter nor longer only reports the screen's length.
        int length = 0;
        m_pDisplay->CanChangeHistoryLength(2, &length);
        m_nPage = std::max(length, 1);
        m_nSpan = std::max(0, m_pDisplay->GetHistoryCount() - m_nPage);
    }
    if (HWND bar = ::GetDlgItem(m_hWnd, IDC_SCANBAR_SCROLL))
    {
        ::SetScrollRange(bar, SB_CTL, m_nMin, m_nMax, FALSE);
        ShowThumb(bar);
    }
}

LRESULT CScanBar::OnSetupHistoryScroll(WPARAM, LPARAM)
{
    SetupHistoryScroll();
    return 0;
}

void CScanBar::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar)
{
    HWND bar = pScrollBar ? pScrollBar->GetSafeHwnd() : ::GetDlgItem(m_hWnd, IDC_SCANBAR_SCROLL);
    // Where the step leads, in samples back of the newest held; a drag names a position.
    int back = m_nBack;
    int pos = -1;
    switch (nSBCode)
    {
    case SB_LINELEFT:
        back += 1;
        break;
    case SB_LINERIGHT:
        back -= 1;
        break;
    case SB_PAGELEFT:
        back += m_nPage;
        break;
    case SB_PAGERIGHT:
        back -= m_nPage;
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
        pos = std::clamp(static_cast<int>(nPos), m_nMin, m_nMax);
        back = PointsBackAt(pos);
        break;
    case SB_LEFT:
        back = m_nSpan;
        break;
    case SB_RIGHT:
        back = 0;
        break;
    default: // SB_ENDSCROLL
        return;
    }
    back = std::clamp(back, 0, m_nSpan);
    IDisplayHistory* display = GetHistoryDisplay();
    // Only the display whose history the bar was set up for, while it shows that history, is moved;
    // the thumb stays put otherwise.
    if (!display || display != m_pDisplay || !display->IsHistoryShown())
    {
        ShowThumb(bar);
        return;
    }
    // The display moves by the difference, toward older samples (negative) or newer ones. The bar
    // then stands where the display went, which may be further (a step too small to be seen) or
    // not as far (the oldest or newest screenful) as asked.
    if (back != m_nBack)
        display->ShowHistory(m_nBack - back, 0);
    const int taken = display->GetHistoryPointsBack();
    const int wanted = back;
    m_nBack = taken >= 0 ? std::clamp(taken, 0, m_nSpan) : back;
    m_nCurrent = pos >= 0 && m_nBack == wanted ? pos : PositionOf(m_nBack);
    ShowThumb(bar);
}
