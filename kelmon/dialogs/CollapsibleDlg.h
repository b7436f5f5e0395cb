// Base class of the modeless dialogs that float over the main window: a click on the caption
// icon collapses the dialog to its caption bar and expands it again, the caption stays active
// while the user works in the main window, the placement is remembered relative to the main
// window in one record per kind of dialog, and notices go to the main window.
#pragma once

#include <afxwin.h>

#include <cstdint>

// Where the last dialog of a kind stood: offsets from the main window's top-left corner and
// whether it was expanded.
struct CDlgPlacement
{
    int32_t x = 0;
    int32_t y = 0;
    int32_t expanded = 1;
};

namespace kel::basedlg
{
// Icon resources of the caption: collapsed and expanded state.
constexpr UINT kIconCollapsed = 130;
constexpr UINT kIconExpanded = 131;
// Where the window system draws a dialog's caption outside the window, a collapsed dialog would
// keep no height and no caption icon to click: a strip at the top of the dialog carries the
// button that collapses and expands it and the caption's text.
constexpr int kExpandButtonId = 1990;
constexpr int kExpandCaptionId = 1991;

// The application's main window, which gets the notices and anchors the placements; NULL when
// there is none. The main frame names itself here when it is created and NULL when it goes.
void SetMainWindow(HWND hMain);
HWND MainWindow();
// Posts message (0, 0) to the main window; nothing when there is none.
void PostToMainWindow(UINT message);
} // namespace kel::basedlg

class CCollapsibleDlg : public CDialog
{
    DECLARE_DYNAMIC(CCollapsibleDlg)
public:
    // `placement` is the record of the dialog's kind; NotifyClosed posts `closedMessage`.
    CCollapsibleDlg(UINT nIDTemplate, CWnd* pParent, CDlgPlacement& placement, UINT closedMessage,
                    BOOL bEnabled);

    // Stores the enabled flag; derived dialogs also grey or enable their controls.
    virtual void EnableControls(BOOL bEnable);
    // Refreshes the controls from the members.
    virtual void RefreshControls();

    // Shows the caption icon of the current state (on the expand button too).
    void UpdateStateIcon();
    // Flips the state as a click on the caption icon does: icon and height follow.
    void ToggleExpanded();
    // A dialog that lost its caption (docked below another) gives up its expand strip.
    void RemoveExpandStrip();
    // Sets the height for the current state (caption bar alone when collapsed), keeping position,
    // width and Z order.
    virtual void ApplyExpandState();
    // Records the offset from the main window and the state.
    virtual void SavePlacement();
    // Moves to the recorded offset from the parent (the main window when there is none; each axis
    // falls back to its edge when the result is off the full screen) and takes the recorded state.
    virtual void RestorePlacement();
    // A parameter dialog and a schedule dialog start at the same corner for a new user: shown, or
    // placed while shown, a dialog stands clear of the shown dialogs of the other kind, to the
    // right of the one it would cover while that stays on the screen, else below it. Nothing for a
    // dialog docked with another (CanMoveAside).
    void MoveAside();
    virtual bool CanMoveAside() const { return true; }
    // A bar shown above the instrument windows' area took the strip from `oldTop` down to `newTop`
    // (screen rows): the shown dialogs that stand in it move down by its height, so that none
    // covers the bar.
    static void MoveOffNewBar(int oldTop, int newTop);
    // Whether the dialog keeps its place in placement (both are dialogs of one kind).
    bool SharesPlacement(const CDlgPlacement& placement) const { return &m_placement == &placement; }
    // Posts the closed notice to the main window; nothing when the dialog runs modally.
    void NotifyClosed();

    BOOL OnInitDialog() override;

    UINT m_nTemplateId;
    BOOL m_bEnabled;
    BOOL m_bExpanded = TRUE;
    HICON m_hIconCollapsed = nullptr;
    HICON m_hIconExpanded = nullptr;
    int m_nFullHeight = 0;
    int m_nWidth = 0;
    int m_nCollapsedHeight = 0;
    // The strip at the top that holds the expand button; 0 where the caption lies in the window.
    int m_nExpandStrip = 0;

protected:
    // RestorePlacement without the resize: position, state and icon.
    void RestorePosition();

    LRESULT OnNcActivate(WPARAM wParam, LPARAM lParam);
    void OnSysCommand(UINT nID, LPARAM lParam);
    void OnExpandButton();
    LRESULT OnSetText(WPARAM wParam, LPARAM lParam);
    void OnShowWindow(BOOL bShow, UINT nStatus);

    DECLARE_MESSAGE_MAP()

private:
    // Moves the controls down by `height` (up when negative) and grows the window with them.
    void ShiftControls(int height);

    CButton m_expandButton;
    CStatic m_expandCaption;
    CDlgPlacement& m_placement;
    const UINT m_closedMessage;
};
