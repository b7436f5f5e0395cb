/*
 * Fills a list control with one row per port entry, keeps the user's chosen connector selected
 * across refreshes, and connects or disconnects the selected entry. OnInitDialog uses the
 * process-wide port list and registry when none was set, styles the connect button and calls
 * BuildList. BuildList sets up the images and columns and calls FillList. FillList shows the rows
 * at once and starts the port list's refresh, whose events come back as WM_KEL_PORTLISTCHANGED so
 * that OnPortListChanged runs on the dialog's own thread. m_selecting marks selection changes made
 * by the dialog itself, so OnItemChanged does not take them for the user's choice.
 */
#include "dialogs/ConnectorDlg.h"

#include "KelMessages.h"

namespace
{
const char* const kConnectTip = "Connect to the selected instrument in the list";
const char* const kDisconnectTip = "Disconnect from the selected instrument in the list";

struct Column
{
    const char* title;
    int width;
};
// The order must match UpdateRow: column 0 is the connector, and columns 1 to 5 take instrument,
// ID, status, activity and bind-to in that order.
const Column kColumns[] = {{"Connector", 80}, {"Instrument", 100}, {"ID", 160},
                           {"Status", 120},   {"Activity", 100},   {"Bind to", 100}};
} // namespace

IMPLEMENT_DYNAMIC(CConnectorDlg, CDialog)

BEGIN_MESSAGE_MAP(CConnectorDlg, CDialog)
ON_BN_CLICKED(IDC_CONNECTOR_CONNECT, OnConnect)
ON_BN_CLICKED(IDC_CONNECTOR_UPDATE, OnUpdateList)
ON_NOTIFY(LVN_ITEMCHANGED, IDC_CONNECTOR_LIST, OnItemChanged)
ON_NOTIFY(LVN_ITEMACTIVATE, IDC_CONNECTOR_LIST, OnItemChanged)
ON_NOTIFY(NM_DBLCLK, IDC_CONNECTOR_LIST, OnDoubleClick)
ON_COMMAND(ID_CONNECTOR_TOGGLE, OnConnect)
ON_COMMAND(ID_CONNECTOR_PROPERTIES, OnProperties)
ON_WM_CONTEXTMENU()
ON_MESSAGE(WM_KEL_PORTLISTCHANGED, OnPortListChanged)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CConnectorDlg::CConnectorDlg(CWnd* pParent) : CDialog(IDD, pParent) {}

void CConnectorDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_CONNECTOR_LIST, m_list);
}

BOOL CConnectorDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (!m_pPorts)
        m_pPorts = &CPortList::Instance();
    if (!m_pRegistry)
        m_pRegistry = &CPortBindingRegistry::GetInstance();
    m_list.SubclassHeader();

    m_connectButton.SubclassDlgItem(IDC_CONNECTOR_CONNECT, this);
    const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
    // Brightens each colour channel of the button face by 15, capped at 255. A channel of 240
    // gives 255 and one of 200 gives 215; the result becomes the button's kColorBkIn colour.
    auto raise = [](int channel) { return channel + 15 > 255 ? 255 : channel + 15; };
    m_connectButton.SetColor(CIconButton::kColorBkIn,
                             RGB(raise(GetRValue(face)), raise(GetGValue(face)), raise(GetBValue(face))));
    m_connectButton.SetFlat(FALSE);
    m_connectButton.SetTooltipText(kConnectTip);
    m_connectButton.SetWindowText("Connect");

    if (m_pDocument)
    {
        CString caption;
        caption.Format("Connector list for %s", m_pDocument->GetTitle().c_str());
        SetWindowText(caption);
    }
    BuildList();
    // Returns FALSE because BuildList already put the focus on the list; returning TRUE would let
    // the dialog move the focus to its first control.
    return FALSE;
}

void CConnectorDlg::BuildList()
{
    // When both icons load, image 0 is IDI_CONNECTED and image 1 is IDI_NOT_CONNECTED. ShowRows
    // inserts rows with image 1 until UpdateRow sets the image that DescribeConnector picks.
    m_images.Create(32, 32, ILC_COLOR16 | ILC_MASK, 2, 1);
    for (UINT id : {IDI_CONNECTED, IDI_NOT_CONNECTED})
    {
        if (HICON icon = ::LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(id)))
            m_images.Add(icon);
    }
    m_list.SetImageList(&m_images, LVSIL_SMALL);
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_GRIDLINES | LVS_EX_ONECLICKACTIVATE);
    int index = 0;
    for (const Column& c : kColumns)
        m_list.InsertColumn(index++, c.title, LVCFMT_LEFT, c.width);

    BeginWaitCursor();
    FillList();
    EndWaitCursor();
    m_list.SetFocus();
    // The first row becomes the choice, so that a later refresh selects it again by connector even
    // if the rows change order.
    if (m_chosen.empty() && !m_rows.empty())
        m_chosen = m_rows.front()->GetConnector();
    SelectRow(m_rows.empty() ? -1 : 0);
    UpdateButton(SelectedRow());
}

void CConnectorDlg::FillList()
{
    ShowRows();
    // Ports with nothing on them take their identification's time-outs: the list is refreshed on
    // its own threads and the rows follow it.
    const HWND wnd = GetSafeHwnd();
    // The callback only posts the event, because it may run on the refresh threads. It captures
    // the raw HWND, so a post after the window is gone fails instead of touching the dialog
    // object.
    m_pPorts->BeginRefresh(this, [wnd](CPortList::RefreshEvent event)
                           { ::PostMessage(wnd, WM_KEL_PORTLISTCHANGED, static_cast<WPARAM>(event), 0); });
}

void CConnectorDlg::ShowRows()
{
    // m_selecting stays true while rows are deleted and inserted, so the LVN_ITEMCHANGED notices
    // these cause leave m_chosen alone.
    m_selecting = true;
    m_list.DeleteAllItems();
    m_rows.clear();
    int select = -1;
    for (int i = 0; i < m_pPorts->GetCount(); ++i)
    {
        std::shared_ptr<CPortEntry> entry = m_pPorts->HoldAt(i);
        // Null entries are skipped, so row indices can differ from port list indices; m_rows is
        // what maps a row to its entry.
        if (!entry)
            continue;
        if (entry->GetConnector() == m_chosen)
            select = static_cast<int>(m_rows.size());
        m_rows.push_back(entry);
        m_list.InsertItem(static_cast<int>(m_rows.size()) - 1, entry->GetConnector().c_str(), 1);
        UpdateRow(static_cast<int>(m_rows.size()) - 1);
    }
    m_selecting = false;
    // select stays -1 when the chosen connector is not in the list, and then no row is selected.
    // m_chosen itself is kept, so the row is selected again once it reappears.
    SelectRow(select);
}

void CConnectorDlg::SelectRow(int row)
{
    m_selecting = true;
    // The old row is cleared only when it differs from the new one, so selecting the current row
    // again does not deselect it first.
    const int current = SelectedRow();
    if (current >= 0 && current != row)
        m_list.SetItemState(current, 0, LVIS_SELECTED | LVIS_FOCUSED);
    if (row >= 0)
    {
        m_list.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        m_list.SetSelectionMark(row);
    }
    m_selecting = false;
}

LRESULT CConnectorDlg::OnPortListChanged(WPARAM wParam, LPARAM)
{
    // kRefreshEnded rebuilds every row because the set of entries may have changed; any other
    // event only rewrites the texts of the rows already held.
    if (wParam == CPortList::kRefreshEnded)
    {
        // Until the user chooses, the first row is the choice.
        if (m_chosen.empty() && m_pPorts->GetCount() > 0)
            if (std::shared_ptr<CPortEntry> first = m_pPorts->HoldAt(0))
                m_chosen = first->GetConnector();
        ShowRows();
        ReleaseUnboundDocument(m_pDocument, *m_pPorts, *m_pRegistry);
    }
    else
        UpdateAllRows();
    // The button is recomputed after either kind of event, because the selected entry's connection
    // and probing state may have changed.
    UpdateButton(SelectedRow());
    return 0;
}

void CConnectorDlg::OnDestroy()
{
    // m_pPorts is null when the window goes before OnInitDialog set it. Otherwise the dialog is
    // removed as refresh listener before the base class destroys the window.
    if (m_pPorts)
        m_pPorts->ForgetRefreshListener(this);
    CDialog::OnDestroy();
}

void CConnectorDlg::UpdateRow(int row)
{
    // Out-of-range rows are ignored, for example an index taken before the rows were rebuilt.
    if (row < 0 || row >= static_cast<int>(m_rows.size()))
        return;
    // DescribeConnector builds every text and the image index from the entry and the registry.
    // Column 0 gets text and image, the other columns get text only.
    const ConnectorRow texts = DescribeConnector(*m_rows[static_cast<size_t>(row)], *m_pRegistry);
    m_list.SetItem(row, 0, LVIF_TEXT | LVIF_IMAGE, texts.connector.c_str(), texts.image, 0, 0, 0);
    const std::string* columns[] = {&texts.instrument, &texts.id, &texts.status, &texts.activity,
                                    &texts.bindTo};
    // 5 is the number of pointers in columns, one for each column after the connector.
    for (int c = 0; c < 5; ++c)
        m_list.SetItemText(row, c + 1, columns[c]->c_str());
}

void CConnectorDlg::UpdateAllRows()
{
    for (int row = 0; row < static_cast<int>(m_rows.size()); ++row)
        UpdateRow(row);
}

void CConnectorDlg::UpdateButton(int row)
{
    if (row < 0 || row >= static_cast<int>(m_rows.size()))
    {
        m_connectButton.EnableWindow(FALSE);
        return;
    }
    CPortEntry& entry = *m_rows[static_cast<size_t>(row)];
    const bool connected = entry.GetConnected() != 0;
    m_connectButton.SetWindowText(connected ? "Disconnect" : "Connect");
    m_connectButton.SetTooltipText(connected ? kDisconnectTip : kConnectTip);
    // The button is enabled only when the entry has a nonzero instrument state and IsProbing is
    // false; during probing it stays grey even when the instrument state is set.
    m_connectButton.EnableWindow(entry.GetInstrumentState() != 0 && !entry.IsProbing());
}

int CConnectorDlg::SelectedRow() const
{
    // Searching from -1 finds the first selected row; the result is -1 when none is selected.
    return m_list.GetNextItem(-1, LVNI_SELECTED);
}

void CConnectorDlg::Toggle()
{
    const int row = SelectedRow();
    if (row < 0 || row >= static_cast<int>(m_rows.size()))
        return;
    ToggleConnector(*m_rows[static_cast<size_t>(row)], m_pDocument, *m_pPorts, *m_pRegistry);
    m_list.SetFocus();
    // Every row is rewritten, not only the toggled one, and then the button follows the same row's
    // new connection state.
    UpdateAllRows();
    UpdateButton(row);
    RepaintActiveView();
}

void CConnectorDlg::RepaintActiveView()
{
    // The active view's state lamps show the head's new state.
    CWnd* main = AfxGetMainWnd();
    // Without a frame as main window there is no active view to find.
    if (main == nullptr || !main->IsKindOf(RUNTIME_CLASS(CFrameWnd)))
        return;
    CFrameWnd* frame = static_cast<CFrameWnd*>(main)->GetActiveFrame();
    CView* view = frame != nullptr ? frame->GetActiveView() : nullptr;
    if (view != nullptr && view->GetSafeHwnd() != NULL)
        view->PostMessage(WM_PAINT, 0, 0);
}

void CConnectorDlg::OnConnect()
{
    Toggle();
}

void CConnectorDlg::OnUpdateList()
{
    FillList();
    UpdateButton(SelectedRow());
}

void CConnectorDlg::OnItemChanged(NMHDR*, LRESULT* pResult)
{
    const int row = SelectedRow();
    // Both LVN_ITEMCHANGED and LVN_ITEMACTIVATE land here. A change made while m_selecting is set
    // comes from ShowRows or SelectRow and is not taken as the user's choice, but the button still
    // follows the selection.
    if (!m_selecting && row >= 0 && row < static_cast<int>(m_rows.size()))
        m_chosen = m_rows[static_cast<size_t>(row)]->GetConnector();
    UpdateButton(row);
    *pResult = 0;
}

void CConnectorDlg::OnDoubleClick(NMHDR*, LRESULT* pResult)
{
    Toggle();
    *pResult = 0;
}

void CConnectorDlg::OnProperties()
{
    const int row = SelectedRow();
    if (row < 0 || row >= static_cast<int>(m_rows.size()))
        return;
    CPortEntry& entry = *m_rows[static_cast<size_t>(row)];
    // Properties work only for a connected entry. The registry maps the entry to its bound
    // document, and head information is shown only when a document is bound and WarnIfScanRunning
    // returns false.
    if (!entry.GetConnected())
        return;
    IPortDocument* bound = m_pRegistry->Lookup(&entry);
    if (bound && !bound->WarnIfScanRunning())
        bound->ShowHeadInfo();
}

void CConnectorDlg::OnContextMenu(CWnd* pWnd, CPoint pos)
{
    // Only the list itself gets the menu, and only when a row is selected.
    if (!pWnd || pWnd->GetSafeHwnd() != m_list.GetSafeHwnd())
        return;
    const int row = SelectedRow();
    if (row < 0 || row >= static_cast<int>(m_rows.size()))
        return;
    // (-1, -1) is the position sent when the menu is opened from the keyboard; the cursor position
    // is used then.
    if (pos.x == -1 && pos.y == -1)
        ::GetCursorPos(&pos);
    CMenu menu;
    if (!menu.LoadMenu(IDR_CONNECTOR_MENU))
        return;
    CMenu* popup = menu.GetSubMenu(0);
    if (!popup)
        return;
    CPortEntry& entry = *m_rows[static_cast<size_t>(row)];
    const bool connected = entry.GetConnected() != 0;
    // The toggle item is relabelled like the button. It is enabled on the instrument state alone,
    // and Properties only for a connected entry.
    popup->ModifyMenu(ID_CONNECTOR_TOGGLE, MF_BYCOMMAND | MF_STRING, ID_CONNECTOR_TOGGLE,
                      connected ? "Disconnect" : "Connect");
    popup->EnableMenuItem(ID_CONNECTOR_TOGGLE,
                          MF_BYCOMMAND | (entry.GetInstrumentState() ? MF_ENABLED : MF_GRAYED));
    popup->EnableMenuItem(ID_CONNECTOR_PROPERTIES, MF_BYCOMMAND | (connected ? MF_ENABLED : MF_GRAYED));
    // Menu choices come back to this dialog as ID_CONNECTOR_TOGGLE and ID_CONNECTOR_PROPERTIES,
    // which the message map routes to OnConnect and OnProperties.
    popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, pos.x, pos.y, this);
}
