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

void CScanBar::ShowThumb(HWND bar) const
{
    if (bar)
        ::SetScrollPos(bar, SB_CTL, m_nCurrent, TRUE);
}

void CScanBar::SetupHistoryScroll()
{
    m_nCurrent = m_nMax;
    m_nPage = 10;
    m_nSpan = 0;
    m_nBack = 0;
    m_pDisplay = GetHistoryDisplay();
    if (m_pDisplay)
    {
        // A direction that is neither shorter nor longer only reports the screen's length.
        int length = 0;
        m_pDisplay->CanChangeHistoryLength(2, &length);
        const int count = m_pDisplay->GetHistoryCount();
        m_nSpan = std::max(0, count - std::max(length, 1));
        if (length > 0)
            m_nPage =
                m_nSpan > 0
                    ? std::clamp(static_cast<int>(static_cast<long long>(m_nMax - m_nMin) * length / m_nSpan),
                                 1, m_nMax - m_nMin)
                    : m_nMax - m_nMin;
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
    int pos = m_nCurrent;
    switch (nSBCode)
    {
    case SB_LINELEFT:
        pos -= 1;
        break;
    case SB_LINERIGHT:
        pos += 1;
        break;
    case SB_PAGELEFT:
        pos -= m_nPage;
        break;
    case SB_PAGERIGHT:
        pos += m_nPage;
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
        pos = static_cast<int>(nPos);
        break;
    case SB_LEFT:
        pos = m_nMin;
        break;
    case SB_RIGHT:
        pos = m_nMax;
        break;
    default: // SB_ENDSCROLL
        return;
    }
    pos = std::clamp(pos, m_nMin, m_nMax);
    IDisplayHistory* display = GetHistoryDisplay();
    // Only the display whose history the bar was set up for, while it shows that history, is moved;
    // the thumb stays put otherwise.
    if (!display || display != m_pDisplay || !display->IsHistoryShown() || pos == m_nCurrent)
    {
        ShowThumb(bar);
        return;
    }
    // The position names the screenful to show; the display moves by the difference, toward older
    // samples (negative) or newer ones.
    const int back = PointsBackAt(pos);
    if (back != m_nBack)
        display->ShowHistory(m_nBack - back, 0);
    m_nBack = back;
    m_nCurrent = pos;
    ShowThumb(bar);
}
