// The instrument list: every serial port with the instrument found on it. One row at a time is
// connected: a serial head through the terminal engine (the raw terminal then talks to it), the
// simulated instrument through the head layer (the raw terminal then talks to the simulated head).
// The list shows the ports at once; the port list's refresh runs on its own threads and the rows
// follow it as the ports answer.
#pragma once

#include <afxcmn.h>

#include "controls/GenListCtrl.h"
#include "controls/IconButton.h"
#include "res/resource.h"
#include "shell/ControlAnchor.h"

#include <memory>
#include <string>
#include <vector>

class CPortEntry;

// Posted to the pane by the port list's refresh: wParam a CPortList::RefreshEvent.
#define WM_KEL_PORTLISTCHANGED (WM_USER + 21)

class CLeftPaneDlg : public CDialog
{
public:
    enum
    {
        IDD = IDD_LEFT_PANE
    };
    static const CControlAnchor::Rule s_rules[3];

    CLeftPaneDlg();
    ~CLeftPaneDlg() override;

    BOOL OnInitDialog() override;
    // A pane is not ended by Enter or Escape.
    void OnOK() override {}
    void OnCancel() override {}

    void InitList();
    // Shows the ports as they stand and starts the list's refresh.
    void FillList();
    void UpdateRow(int i);
    // Rewrites every row and fits the columns to what they show.
    void UpdateAllRows();
    void FitColumns();
    void UpdateConnectButton(int i);
    // Connects or disconnects the selected row.
    void OnConnect();
    void ShowContextMenu(int i, int x, int y);
    // The row menu's items for row i: "Connect" or "Disconnect", greyed without an instrument;
    // Properties greyed unless the row is connected.
    void SetUpContextMenu(CMenu& popup, int i);
    // The head information of the selected, connected row.
    void OnProperties();
    void OnUpdateList();
    // The head layer asks the head for Properties now, and the user-interface thread dispatches
    // its messages while it waits: the rows and the window stay as they are until it is done.
    bool IsAskingHead() const { return m_bAskingHead; }

    // The selected row, -1 when none.
    int GetSelectedRow() const;
    // The entry row i shows (held: a refresh cannot take it away), null for no such row.
    std::shared_ptr<CPortEntry> GetRowEntry(int i) const;
    CGenListCtrl& GetList() { return m_list; }
    CIconButton& GetConnectButton() { return m_connect; }
    CControlAnchor& GetAnchor() { return m_anchor; }

protected:
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    void OnSize(UINT nType, int cx, int cy);
    void OnListSelection(NMHDR* pNMHDR, LRESULT* pResult);
    void OnListDoubleClick(NMHDR* pNMHDR, LRESULT* pResult);
    void OnListRightClick(NMHDR* pNMHDR, LRESULT* pResult);
    // A refresh changed an entry (the rows are rewritten) or ended (the rows follow the list).
    LRESULT OnPortListChanged(WPARAM wParam, LPARAM lParam);
    // The line of the open port went: the port is let go, its row shown disconnected, the user told.
    LRESULT OnLineLost(WPARAM wParam, LPARAM lParam);
    void OnDestroy();
    // One row per entry of the list as it stands.
    void ShowRows();
    // Selects the row of entry (the first row when it has none) and sets the button for it.
    void SelectEntry(const std::shared_ptr<CPortEntry>& entry);
    // After a refresh: a head that went away takes the terminal's port with it.
    void ReleaseLostPort();
    // Connects entry: a serial head through the terminal engine, the simulated one through the
    // head layer with the terminal talking to it.
    void ConnectEntry(CPortEntry& entry);

    // Ends the terminal's or the head layer's connection of entry.
    void DisconnectEntry(CPortEntry& entry);

    CBrush m_brush;
    CIconButton m_connect;
    CGenListCtrl m_list;
    CImageList m_images;
    CControlAnchor m_anchor;
    void* m_pReserved = nullptr;
    std::vector<std::shared_ptr<CPortEntry>> m_rows;
    bool m_bAskingHead = false;

    DECLARE_MESSAGE_MAP()
};
