// The scan bar: a dialog bar with the zoom, resume-scrolling and history buttons and a scroll bar
// that moves the current display back through its history.
#pragma once

#include <afxext.h>
#include <afxwin.h>

class IDisplayHistory;

class CScanBar : public CDialogBar
{
    DECLARE_DYNAMIC(CScanBar)
public:
    static constexpr int kScrollMin = 0;
    static constexpr int kScrollMax = 1000;

    CScanBar();
    ~CScanBar() override;

    // The bar from its template with its four picture buttons; the scroll bar at its right end.
    BOOL Create(CWnd* pParentWnd, UINT nIDTemplate, UINT nStyle, UINT nID);

    // Once the display shows its history, frozen at its newest samples: the thumb at the right end,
    // where the newest screenful is; the left end stands for the oldest screenful held. An arrow
    // moves by one sample, a page by one screen, whatever the length of the history; the thumb
    // stands where the screenful shown lies in it. Taken from the display as it is now: samples it
    // takes later are not in the frozen history.
    void SetupHistoryScroll();
    // The display the scroll bar moves: the active document's current one, or null.
    virtual IDisplayHistory* GetHistoryDisplay();

    void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    LRESULT OnSetupHistoryScroll(WPARAM, LPARAM);

    int GetCurrentPos() const { return m_nCurrent; }
    // The samples a page moves by: one screen.
    int GetPageStep() const { return m_nPage; }
    // Where the screenful shown stands: its newest sample's count of samples back of the newest.
    int GetPointsBack() const { return m_nBack; }
    // How many samples before the newest held the newest sample of the screenful at a position is.
    int PointsBackAt(int pos) const;
    // The position that stands for the screenful whose newest sample is `back` samples back.
    int PositionOf(int back) const;

    CBitmapButton m_zoomIn;
    CBitmapButton m_zoomOut;
    CBitmapButton m_scroll;
    CBitmapButton m_history;
    int m_nMin = kScrollMin;
    int m_nMax = kScrollMax;
    int m_nCurrent = kScrollMax;
    int m_nPage = 1;

protected:
    // Puts the scroll bar's thumb where the current position is.
    void ShowThumb(HWND bar) const;

    // The history the positions span: the newest sample of the oldest screenful, in samples back.
    int m_nSpan = 0;
    // Where the display's history view stands, in samples back of its newest sample.
    int m_nBack = 0;
    // The display the scroll bar was set up for; another one is not moved by these positions.
    IDisplayHistory* m_pDisplay = nullptr;

    DECLARE_MESSAGE_MAP()
};
