/*
 * Lists the instrument ports of CPortList in a list view and connects or disconnects the selected
 * one. Each list row i is backed by m_rows[i], a shared CPortEntry that stays alive while the list
 * refreshes. A serial head is opened through the terminal engine; any other connectable entry
 * opens itself, and a simulated head is also attached to the engine as its simulated line. Refresh
 * progress arrives as posted WM_KEL_PORTLISTCHANGED messages, and a lost line arrives as
 * WM_KEL_LINELOST because this window is the engine's line watcher. m_bAskingHead blocks Connect,
 * Properties and Update while ShowInfo runs.
 */
#include "shell/LeftPaneDlg.h"

#include "engine/TerminalEngine.h"
#include "engine/TerminalMessages.h"
#include "head/KELDummyHead.h"
#include "ports/PortList.h"

#include <iterator>

namespace
{
constexpr COLORREF kPaneColor = RGB(183, 245, 221);
// Image indices follow the order in which InitList adds the icons: IDI_CONNECTED first, so it is
// 0.
constexpr int kImageConnected = 0;
constexpr int kImageNotConnected = 1;
// Instrument state of a head on a serial line: the engine takes the port. Any other nonzero state
// connects through the entry itself, and state 0 leaves nothing to connect.
constexpr int kSerialHead = 1;
const char kConnectTip[] = "Connect to the selected instrument in the list";
const char kDisconnectTip[] = "Disconnect from the selected instrument in the list";
// The columns' headings and the widths they start at.
const struct
{
    const char* heading;
    int width;
} kColumns[] = {{"Connector", 80}, {"Instrument", 80}, {"ID", 160}};
} // namespace

// The list stretches with the pane; the buttons keep their size and their distance from the
// pane's centre line and top.
const CControlAnchor::Rule CLeftPaneDlg::s_rules[3] = {
    {IDC_INSTRUMENT_LIST, {1, 0, 1}, {1, 0, 2}, {1, 0, 3}, {1, 0, 4}},
    {IDC_CONNECT, {1, 0, 5}, {1, 0, 2}, {3, 0, 1}, {4, 0, 4}},
    {IDC_UPDATE_LIST, {1, 0, 5}, {1, 0, 2}, {3, 0, 1}, {4, 0, 4}},
};

// Both activation and item change go to OnListSelection, so the button follows the selection. The
// button and the menu command share OnConnect.
BEGIN_MESSAGE_MAP(CLeftPaneDlg, CDialog)
ON_WM_CTLCOLOR()
ON_WM_SIZE()
ON_BN_CLICKED(IDC_CONNECT, OnConnect)
ON_COMMAND(ID_LIST_CONNECT, OnConnect)
ON_COMMAND(ID_LIST_PROPERTIES, OnProperties)
ON_BN_CLICKED(IDC_UPDATE_LIST, OnUpdateList)
ON_NOTIFY(NM_DBLCLK, IDC_INSTRUMENT_LIST, OnListDoubleClick)
ON_NOTIFY(LVN_ITEMACTIVATE, IDC_INSTRUMENT_LIST, OnListSelection)
ON_NOTIFY(LVN_ITEMCHANGED, IDC_INSTRUMENT_LIST, OnListSelection)
ON_NOTIFY(NM_RCLICK, IDC_INSTRUMENT_LIST, OnListRightClick)
ON_MESSAGE(WM_KEL_PORTLISTCHANGED, OnPortListChanged)
ON_MESSAGE(WM_KEL_LINELOST, OnLineLost)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CLeftPaneDlg::CLeftPaneDlg() : CDialog(IDD)
{
    // Created once so the handle returned from OnCtlColor stays valid for as long as the dialog
    // lives.
    m_brush.CreateSolidBrush(kPaneColor);
}

CLeftPaneDlg::~CLeftPaneDlg() = default;

BOOL CLeftPaneDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_connect.SubclassDlgItem(IDC_CONNECT, this);
    m_connect.SetColor(CIconButton::kColorBkIn, GetSysColor(COLOR_BTNFACE) + 0x0F0F0F);
    m_connect.SetFlat(FALSE);
    m_connect.SetTooltipText(kConnectTip);
    m_connect.SetWindowText("Connect");
    InitList();
    m_anchor.Init(this, nullptr, s_rules, 3);
    // Makes WM_KEL_LINELOST come to this window. OnDestroy clears it again.
    CTerminalEngine::GetInstance()->SetLineWatcher(m_hWnd);
    // FALSE keeps the focus InitList gave the list. TRUE would let the dialog move it to its first
    // control.
    return FALSE; // the focus is on the list
}

void CLeftPaneDlg::InitList()
{
    m_list.SubclassDlgItem(IDC_INSTRUMENT_LIST, this);
    m_images.Create(32, 32, ILC_COLOR16 | ILC_MASK, 2, 0);
    for (UINT id : {IDI_CONNECTED, IDI_NOT_CONNECTED})
        m_images.Add(::LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(id)));
    m_list.SetImageList(&m_images, LVSIL_SMALL);
    m_list.SetExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_ONECLICKACTIVATE);
    for (int c = 0; c < static_cast<int>(std::size(kColumns)); ++c)
        m_list.InsertColumn(c, kColumns[c].heading, LVCFMT_LEFT, kColumns[c].width);
    BeginWaitCursor();
    FillList();
    EndWaitCursor();
    m_list.SetFocus();
    // Row 0 starts selected so the button has a target from the first paint.
    m_list.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    m_list.SetSelectionMark(0);
}

void CLeftPaneDlg::FillList()
{
    // Shows what the list already holds at once, before the slow refresh starts.
    ShowRows();
    // Ports with nothing on them take their identification's time-outs: the list is refreshed on
    // its own threads and the rows follow it.
    const HWND wnd = GetSafeHwnd();
    // The callback captures the window handle, not this, and posts rather than sends. Each event
    // is then handled on this window's thread, whichever thread raised it.
    CPortList::Instance().BeginRefresh(
        this, [wnd](CPortList::RefreshEvent event)
        { ::PostMessage(wnd, WM_KEL_PORTLISTCHANGED, static_cast<WPARAM>(event), 0); });
}

void CLeftPaneDlg::ShowRows()
{
    CPortList& ports = CPortList::Instance();
    // Row numbers come from m_rows' size, not from i, so skipped null entries leave no gap. For
    // example, with entry 0 null and entry 1 valid, row 0 holds entry 1.
    m_list.DeleteAllItems();
    m_rows.clear();
    const int count = ports.GetCount();
    for (int i = 0; i < count; ++i)
    {
        std::shared_ptr<CPortEntry> entry = ports.HoldAt(i);
        if (!entry)
            continue;
        m_rows.push_back(entry);
        const int row = static_cast<int>(m_rows.size()) - 1;
        m_list.InsertItem(row, "", kImageNotConnected);
        UpdateRow(row);
    }
    FitColumns();
}

void CLeftPaneDlg::FitColumns()
{
    // The connector's name beside its icon and the whole identification: a column is as wide as
    // what it shows, never narrower than it started.
    for (int c = 0; c < static_cast<int>(std::size(kColumns)); ++c)
    {
        // Fits the wider of heading and contents, then raises it to the starting width. For
        // example, an ID column fitted to 120 goes back to 160.
        m_list.SetColumnWidth(c, LVSCW_AUTOSIZE_USEHEADER);
        if (m_list.GetColumnWidth(c) < kColumns[c].width)
            m_list.SetColumnWidth(c, kColumns[c].width);
    }
}

LRESULT CLeftPaneDlg::OnPortListChanged(WPARAM wParam, LPARAM)
{
    // Progress events keep the rows and the selection and only redraw the texts. Only the end of a
    // refresh rebuilds the rows.
    if (wParam != CPortList::kRefreshEnded)
    {
        UpdateAllRows();
        if (const int i = GetSelectedRow(); i >= 0)
            UpdateConnectButton(i);
        return 0;
    }
    // Taken before ShowRows clears the selection. The lost port is let go first, so the rebuilt
    // rows see it closed.
    const std::shared_ptr<CPortEntry> selected = GetRowEntry(GetSelectedRow());
    ReleaseLostPort();
    ShowRows();
    SelectEntry(selected);
    return 0;
}

void CLeftPaneDlg::SelectEntry(const std::shared_ptr<CPortEntry>& entry)
{
    // The row the user had (or the first) stays selected, so the button acts on it.
    int row = 0;
    // Without a match, including a null entry, row 0 is selected.
    for (int i = 0; i < static_cast<int>(m_rows.size()); ++i)
        if (entry && m_rows[static_cast<size_t>(i)] == entry)
            row = i;
    // On an empty list nothing is selected and the button keeps its state.
    if (row < m_list.GetItemCount())
    {
        m_list.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        m_list.SetSelectionMark(row);
        UpdateConnectButton(row);
    }
}

void CLeftPaneDlg::ReleaseLostPort()
{
    CTerminalEngine* engine = CTerminalEngine::PeekInstance();
    if (!engine || !engine->IsConnected())
        return;
    // The engine's port is looked up by name: missing from the list, or listed as not connected,
    // means the line is gone.
    std::shared_ptr<CPortEntry> owner = CPortList::Instance().HoldByName(engine->GetPortName());
    if (!owner || !owner->GetConnected())
    {
        // The line went (the refresh found it gone): closing it is not another fault to report.
        engine->DisconnectLostLine();
        if (owner)
            owner->SetDsrTest(0, nullptr);
    }
}

LRESULT CLeftPaneDlg::OnLineLost(WPARAM connection, LPARAM)
{
    CTerminalEngine* engine = CTerminalEngine::PeekInstance();
    // The connection number guards against a stale notice. A notice carrying 3 that arrives after
    // a reconnect made it 4 is ignored.
    if (!engine || !engine->IsConnected() || engine->GetConnection() != connection)
        return 0;
    // Copied so the name stays usable after the engine lets the port go.
    const std::string port = engine->GetPortName();
    engine->DisconnectLostLine();
    if (std::shared_ptr<CPortEntry> entry = CPortList::Instance().HoldByName(port))
        entry->SetDsrTest(0, nullptr);
    CPortList::Instance().MarkDisconnected(port);
    UpdateAllRows();
    if (const int i = GetSelectedRow(); i >= 0)
        UpdateConnectButton(i);
    // As the monitor program says it, once the row already shows the port gone.
    AfxMessageBox("Line is disconnected!", MB_OK);
    return 0;
}

void CLeftPaneDlg::OnDestroy()
{
    if (CTerminalEngine* engine = CTerminalEngine::PeekInstance())
        engine->SetLineWatcher(nullptr);
    // Stops further refresh callbacks naming this window.
    CPortList::Instance().ForgetRefreshListener(this);
    CDialog::OnDestroy();
}

std::shared_ptr<CPortEntry> CLeftPaneDlg::GetRowEntry(int i) const
{
    if (i < 0 || i >= static_cast<int>(m_rows.size()))
        return nullptr;
    return m_rows[static_cast<size_t>(i)];
}

void CLeftPaneDlg::UpdateRow(int i)
{
    std::shared_ptr<CPortEntry> entry = GetRowEntry(i);
    // The list may hold fewer items than m_rows, so both bounds are checked.
    if (!entry || i >= m_list.GetItemCount())
        return;
    LVITEM item{};
    item.mask = LVIF_TEXT | LVIF_IMAGE;
    item.iItem = i;
    const std::string connector = entry->GetConnector();
    // The list control only reads the text here. connector lives until SetItem returns.
    item.pszText = const_cast<char*>(connector.c_str());
    item.iImage = entry->GetConnected() ? kImageConnected : kImageNotConnected;
    m_list.SetItem(&item);
    m_list.SetItemText(i, 1, entry->GetName().c_str());
    m_list.SetItemText(i, 2, entry->GetInstrument().c_str());
}

void CLeftPaneDlg::UpdateAllRows()
{
    for (int i = 0; i < m_list.GetItemCount(); ++i)
        UpdateRow(i);
    FitColumns();
}

void CLeftPaneDlg::UpdateConnectButton(int i)
{
    std::shared_ptr<CPortEntry> entry = GetRowEntry(i);
    if (!entry)
        return;
    const bool connected = entry->GetConnected() != 0;
    m_connect.SetWindowText(connected ? "Disconnect" : "Connect");
    m_connect.SetTooltipText(connected ? kDisconnectTip : kConnectTip);
    // A port being probed is busy until its probe ends.
    m_connect.EnableWindow(entry->GetInstrumentState() != 0 && !entry->IsProbing());
}

int CLeftPaneDlg::GetSelectedRow() const
{
    // The first selected row, or -1 when none is.
    return m_list.GetNextItem(-1, LVNI_SELECTED);
}

void CLeftPaneDlg::DisconnectEntry(CPortEntry& entry)
{
    // A serial head is closed by the engine and its DSR test stopped. Otherwise the simulated line
    // is detached before the entry closes itself.
    if (entry.GetInstrumentState() == kSerialHead)
    {
        CTerminalEngine::GetInstance()->Disconnect();
        entry.SetDsrTest(0, nullptr);
        CPortList::Instance().MarkDisconnected(entry.GetConnector());
    }
    else
    {
        CTerminalEngine::GetInstance()->DetachSimulatedLine();
        entry.Disconnect();
    }
}

void CLeftPaneDlg::ConnectEntry(CPortEntry& entry)
{
    const std::string connector = entry.GetConnector();
    CPortList& ports = CPortList::Instance();
    CTerminalEngine* engine = CTerminalEngine::GetInstance();
    if (entry.GetInstrumentState() == kSerialHead)
    {
        // A port that did not open leaves the row as it was; the engine has said why.
        if (engine->Connect(connector))
        {
            ports.MarkConnected(CreateInstrumentDesc(kSerialHead), connector);
            // Hands the entry the engine's port handle for its DSR test. Every disconnect path
            // turns it off with 0 and null.
            entry.SetDsrTest(1, engine->GetPortHandle());
        }
        return;
    }
    if (!entry.Connect(connector))
        return;
    // The terminal talks to the simulated head as it would to a head on a line.
    std::shared_ptr<CInstrumentDesc> desc = entry.GetDescriptor();
    // The lambda holds desc, keeping the descriptor alive while the engine keeps the answer. It
    // casts the head again on every call and gives an empty answer when it is not a dummy head.
    if (desc && dynamic_cast<CKELDummyHead*>(desc->GetHead()))
        engine->AttachSimulatedLine(
            [desc](const std::string& command)
            {
                auto* head = dynamic_cast<CKELDummyHead*>(desc->GetHead());
                return head ? head->AnswerCommand(command) : std::string();
            });
}

void CLeftPaneDlg::OnConnect()
{
    // ShowInfo can pump messages, so a click arriving meanwhile is ignored.
    if (m_bAskingHead)
        return;
    const int i = GetSelectedRow();
    std::shared_ptr<CPortEntry> entry = GetRowEntry(i);
    if (!entry)
        return;
    if (entry->GetConnected())
        DisconnectEntry(*entry);
    else if (entry->GetInstrumentState() != 0 && !entry->IsProbing())
    {
        // One row at a time.
        for (const std::shared_ptr<CPortEntry>& other : m_rows)
            if (other != entry && other->GetConnected())
                DisconnectEntry(*other);
        ConnectEntry(*entry);
    }
    UpdateAllRows();
    // The rows were not rebuilt, so i still names the same entry.
    UpdateConnectButton(i);
}

void CLeftPaneDlg::SetUpContextMenu(CMenu& popup, int i)
{
    std::shared_ptr<CPortEntry> entry = GetRowEntry(i);
    if (!entry)
        return;
    const bool connected = entry->GetConnected() != 0;
    popup.ModifyMenu(ID_LIST_CONNECT, MF_BYCOMMAND | MF_STRING, ID_LIST_CONNECT,
                     connected ? "Disconnect" : "Connect");
    // Connect is greyed when there is no instrument, or when a probe runs on an unconnected port.
    // Properties needs a connection.
    if (entry->GetInstrumentState() == 0 || (!connected && entry->IsProbing()))
        popup.EnableMenuItem(ID_LIST_CONNECT, MF_BYCOMMAND | MF_GRAYED);
    if (!connected)
        popup.EnableMenuItem(ID_LIST_PROPERTIES, MF_BYCOMMAND | MF_GRAYED);
}

void CLeftPaneDlg::ShowContextMenu(int i, int x, int y)
{
    if (!GetRowEntry(i))
        return;
    CMenu menu;
    if (!menu.LoadMenu(IDR_LIST_MENU))
        return;
    if (CMenu* popup = menu.GetSubMenu(0))
    {
        SetUpContextMenu(*popup, i);
        CPoint point(x, y);
        m_list.ClientToScreen(&point);
        // The menu's commands go to this dialog, where the message map sends them to OnConnect and
        // OnProperties.
        popup->TrackPopupMenu(TPM_RIGHTBUTTON, point.x, point.y, this);
    }
    menu.DestroyMenu();
}

void CLeftPaneDlg::OnProperties()
{
    if (m_bAskingHead)
        return;
    const int i = GetSelectedRow();
    std::shared_ptr<CPortEntry> entry = GetRowEntry(i);
    if (!entry || !entry->GetConnected())
        return;
    m_bAskingHead = true;
    const std::string connector = entry->GetConnector();
    CTerminalEngine* engine = CTerminalEngine::GetInstance();
    // A serial head owned by the terminal is handed to the entry for the head's questions, then
    // reopened by the engine. If reopening fails, the row stays disconnected.
    const bool terminalOwned = entry->GetInstrumentState() == kSerialHead && engine->IsConnected();
    if (terminalOwned)
    {
        // The head layer needs the port for the head's own questions.
        engine->Disconnect();
        entry->SetDsrTest(0, nullptr);
        CPortList::Instance().MarkDisconnected(connector);
        entry->Connect(connector);
    }
    entry->ShowInfo();
    if (terminalOwned)
    {
        entry->Disconnect();
        // Reopening counts a new connection, so a line-lost notice from before it is ignored.
        if (engine->Connect(connector))
        {
            CPortList::Instance().MarkConnected(CreateInstrumentDesc(kSerialHead), connector);
            entry->SetDsrTest(1, engine->GetPortHandle());
        }
    }
    m_bAskingHead = false;
    UpdateAllRows();
    UpdateConnectButton(i);
}

void CLeftPaneDlg::OnUpdateList()
{
    if (m_bAskingHead)
        return;
    // Taken before the rows are made again, which drops the selection.
    const std::shared_ptr<CPortEntry> selected = GetRowEntry(GetSelectedRow());
    // FillList rebuilds the rows through ShowRows, which drops the selection.
    FillList();
    SelectEntry(selected);
}

HBRUSH CLeftPaneDlg::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    if (pWnd && pWnd->GetDlgCtrlID() == IDC_INSTRUMENT_LIST)
    {
        // The text is drawn transparent so the pane colour shows behind it.
        pDC->SetBkMode(TRANSPARENT);
        return static_cast<HBRUSH>(m_brush.GetSafeHandle());
    }
    return CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
}

void CLeftPaneDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    m_anchor.Resize();
}

void CLeftPaneDlg::OnListSelection(NMHDR*, LRESULT* pResult)
{
    const int i = GetSelectedRow();
    if (i >= 0)
        UpdateConnectButton(i);
    *pResult = 0;
}

void CLeftPaneDlg::OnListDoubleClick(NMHDR*, LRESULT* pResult)
{
    OnConnect();
    *pResult = 0;
}

void CLeftPaneDlg::OnListRightClick(NMHDR* pNMHDR, LRESULT* pResult)
{
    const auto* activate = reinterpret_cast<const NMITEMACTIVATE*>(pNMHDR);
    // ptAction is in list coordinates; ShowContextMenu converts it. The menu acts on the selected
    // row, which is not always the row clicked.
    ShowContextMenu(GetSelectedRow(), activate->ptAction.x, activate->ptAction.y);
    *pResult = 0;
}
