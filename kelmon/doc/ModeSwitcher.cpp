#include "doc/ModeSwitcher.h"

#include "analysis/Library.h"
#include "dialogs/BaseParameterDlg.h"
#include "displays/PvsTDisplay.h"
#include "displays/SplitDisplay.h"
#include "displays/TableGraphPainter.h"
#include "doc/ActiveView.h"
#include "doc/DocRecords.h"
#include "doc/DocRoles.h"
#include "doc/DocShown.h"
#include "doc/KindsShown.h"
#include "doc/ModeTable.h"
#include "doc/PeakTuning.h"
#include "doc/ScanRun.h"
#include "doc/SplitLayouts.h"
#include "model/AnalogData.h"
#include "model/LeakData.h"
#include "head/Head.h"
#include "res/resource.h"
#include "scans/ScanDialog.h"
#include "scans/SplitScan.h"
#include "model/Table.h"

#include <algorithm>
#include <new>

namespace
{

// The display kind code each mode shows (0: none).
int DisplayKindOf(int mode)
{
    const DisplayMode* row = ModeTable::ByMode(mode);
    return row != nullptr ? row->kind : 0;
}

// A display whose page could not be made in the document's view is of no use.
CDisplay* KeepIfBuilt(CDisplay* display)
{
    if (display != nullptr && display->GetPage() == nullptr)
    {
        delete display;
        return nullptr;
    }
    return display;
}

// The triggered scan mode the fully coupled spectrum settings take.
constexpr int32_t kTriggeredScan = 2;

// The mode whose display is shown (-1 for none and for the split display).
int ModeOfDisplay(const CDisplay* display)
{
    const DisplayMode* row = display != nullptr ? ModeTable::ByKind(display->GetKind()) : nullptr;
    return row != nullptr ? row->mode : -1;
}

} // namespace

CModeSwitcher::CModeSwitcher(IDocRecords& records, IDocShown& shown, IDocRoles& roles)
    : m_records(records), m_shown(shown), m_roles(roles)
{
}

CModeSwitcher::~CModeSwitcher() = default;

// ---- Modes

void CModeSwitcher::SetModes(int32_t mode, int32_t secondMode)
{
    ModeWords words = m_shown.GetModeWords();
    words.mode = mode;
    words.secondMode = secondMode;
    m_shown.SetModeWords(words);
}

CObject* CModeSwitcher::GetModeSettings(const DisplayMode& row) const
{
    switch (row.settings)
    {
    case DisplayMode::kAnalogRecord:
        return m_records.GetAnalogSettings(row.analogIndex);
    case DisplayMode::kTableRecord:
        return m_records.GetTable();
    case DisplayMode::kLeakRecord:
        return m_records.GetLeakData();
    default:
        return nullptr;
    }
}

CDisplay* CModeSwitcher::MakeModeDisplay(int mode)
{
    const DisplayMode* row = ModeTable::ByMode(mode);
    if (row == nullptr || row->makeDisplay == nullptr)
        return nullptr;
    return KeepIfBuilt(row->makeDisplay(GetModeSettings(*row), 0, &m_shown.GetDisplayDocument()));
}

CScan* CModeSwitcher::MakeModeScan(int mode, CDisplay* display)
{
    const DisplayMode* row = ModeTable::ByMode(mode);
    if (row == nullptr || row->makeScan == nullptr)
        return nullptr;
    return row->makeScan(GetModeSettings(*row), m_records.GetHead(), display);
}

CDisplay* CModeSwitcher::MakeSplitPane(int32_t code, CObject* settings, int position)
{
    const DisplayMode* row = ModeTable::ByMode(code);
    if (row == nullptr || !row->splitPane || row->makeDisplay == nullptr)
        return nullptr;
    return row->makeDisplay(settings, position, &m_shown.GetDisplayDocument());
}

void CModeSwitcher::DropLibraryDialog()
{
    CLibrary* library = m_records.GetLibrary();
    if (m_bLibraryDlgOpen && library != nullptr)
        library->DestroyParameterDlg();
}

void CModeSwitcher::ClearTableCoupling()
{
    if (CTable* table = m_records.GetTable())
    {
        table->m_bAnalogCoupled = 0;
        // Alone, a trend samples at its trigger period: the sweep time a coupled spectrum gave it
        // goes with the coupling, or its logs, exports and file would state a period it was not
        // sampled at.
        table->m_currentPeriod = table->m_triggerPeriod;
    }
}

bool CModeSwitcher::LeaveCurrentDisplay(int kind, bool clearCoupling)
{
    if (m_shown.GetCurrentDisplay() == nullptr)
        return true;
    if (m_shown.GetCurrentDisplay()->GetKind() == kind)
        return false;
    // A start, step or stop still queued for the port counts as a scan running: the display and
    // scan those tasks use must outlive them.
    CScan* scan = m_shown.GetCurrentScan();
    if ((scan != nullptr && scan->IsRunning()) || m_roles.ScanRun().IsRepeating() ||
        m_roles.ScanRun().HasTasks())
    {
        // The stop is only asked for: the user gives the command again once the scan stopped.
        m_roles.ScanRun().OfferStopScan();
        return false;
    }
    if (clearCoupling)
        ClearTableCoupling();
    m_shown.SetCurrentScan(nullptr);
    m_shown.GetCurrentDisplay()->SavePlacement();
    LeaveSplitLayout();
    return true;
}

CDisplay* CModeSwitcher::ShowModeDisplay(int mode)
{
    const int kind = DisplayKindOf(mode);
    CDisplay* target = m_shown.GetDisplayOfKind(kind);
    if (target == nullptr)
    {
        target = MakeModeDisplay(mode);
        if (target == nullptr)
        {
            AfxMessageBox(IDS_NOT_ENOUGH_MEMORY, MB_ICONSTOP);
            return nullptr;
        }
        m_shown.SetDisplayOfKind(target);
    }
    if (m_shown.GetCurrentDisplay() != nullptr && m_shown.GetCurrentDisplay() != target)
        m_shown.GetCurrentDisplay()->Show(0);
    m_shown.SetCurrentDisplay(target);
    target->RestorePlacement();
    target->Show(1);
    return target;
}

void CModeSwitcher::SwitchMode(int mode)
{
    const DisplayMode* row = ModeTable::ByMode(mode);
    if (m_bModeSwitchLock || row == nullptr)
        return;
    const bool dropFirst = row->dropsLibraryDialogFirst;
    if (dropFirst)
        DropLibraryDialog();
    if (m_roles.PeakTuning().RefuseWhilePeakTuning())
        return;
    if (!dropFirst)
        DropLibraryDialog();
    // Building the pair touches the settings; the switch itself is no change of the document.
    const BOOL modified = m_shown.IsModified();
    if (!LeaveCurrentDisplay(row->kind, row->clearsCouplingFirst))
        return;
    CDisplay* target = ShowModeDisplay(mode);
    if (target == nullptr)
    {
        m_shown.SetModifiedFlag(modified);
        return;
    }
    CScan* scan = MakeModeScan(mode, target);
    if (scan == nullptr)
    {
        m_shown.SetModifiedFlag(modified);
        AfxMessageBox(IDS_NOT_ENOUGH_MEMORY, MB_ICONSTOP);
        return;
    }
    m_shown.SetCurrentScan(scan);
    SetModes(mode, kNoSplit);
    if (!row->clearsCouplingFirst)
        ClearTableCoupling();
    scan->AttachDocument(&m_shown.GetScanSite());
    scan->SetIoBoardSignal(m_records.GetIoBoard());
    scan->ShowParameterDialog();
    scan->ShowScheduleDialog(nullptr);
    m_shown.SetModifiedFlag(modified);
    m_bLibraryDlgOpen = 0;
    FocusView();
}

void CModeSwitcher::ShowLibraryMode(int mode)
{
    if (m_bModeSwitchLock)
        return;
    CLibrary* library = m_records.EnsureGasLibrary();
    if (library == nullptr)
        return;
    library->SetRangeSettings(m_records.GetAnalogSettings(4));
    if (m_roles.PeakTuning().RefuseWhilePeakTuning())
        return;
    const BOOL modified = m_shown.IsModified();
    if (!LeaveCurrentDisplay(DisplayKindOf(mode), false))
        return;
    CDisplay* display = ShowModeDisplay(mode);
    if (display == nullptr)
    {
        m_shown.SetModifiedFlag(modified);
        return;
    }
    library->SetDisplay(display);
    SetModes(mode, kNoSplit);
    ClearTableCoupling();
    library->OpenParameterDlg();
    m_shown.SetModifiedFlag(modified);
    m_bLibraryDlgOpen = 1;
    FocusView();
}

// ---- The split display and its settings copies

CObject* CModeSwitcher::SplitSourceSettings(int source)
{
    if (source == SplitLayout::kTableSettings)
        return m_records.GetTable();
    return m_records.GetAnalogSettings(source);
}

void CModeSwitcher::MakeSplitSettings(const SplitLayout& layout)
{
    CObject* sources[2] = {SplitSourceSettings(layout.settings[0]), SplitSourceSettings(layout.settings[1])};
    for (int i = 0; i < 2; ++i)
    {
        if (i == 1 && sources[1] == sources[0])
        {
            m_pSplitSettings[1] = m_pSplitSettings[0];
            break;
        }
        if (auto* record = dynamic_cast<CAnalogData*>(sources[i]))
            m_pSplitSettings[i] = record->Clone();
        else if (auto* table = dynamic_cast<CTable*>(sources[i]))
            m_pSplitSettings[i] = table->Clone();
    }
}

void CModeSwitcher::FreeSplitSettings(const int modes[2])
{
    for (int i = 0; i < 2; ++i)
    {
        const DisplayMode* row = modes != nullptr ? ModeTable::ByMode(modes[i]) : nullptr;
        const bool owned = modes == nullptr || (row != nullptr && row->splitPane);
        if (!owned || m_pSplitSettings[i] == nullptr)
            continue;
        if (i == 1 && m_pSplitSettings[1] == m_pSplitSettings[0])
        {
            m_pSplitSettings[1] = nullptr;
            continue;
        }
        if (i == 0 && m_pSplitSettings[1] == m_pSplitSettings[0])
            m_pSplitSettings[1] = nullptr;
        delete m_pSplitSettings[i];
        m_pSplitSettings[i] = nullptr;
    }
}

void CModeSwitcher::TakeSplitCopies(const CDisplay* split, const std::vector<CObject*>& copies)
{
    for (int i = 0; i < 2; ++i)
    {
        CDisplay* pane = split == nullptr ? nullptr : split->GetPane(i);
        const bool copy =
            pane != nullptr && std::find(copies.begin(), copies.end(), pane->GetSettings()) != copies.end();
        m_pSplitSettings[i] = copy ? pane->GetSettings() : nullptr;
    }
    for (CObject* copy : copies)
    {
        if (copy == m_pSplitSettings[0] || copy == m_pSplitSettings[1])
            continue;
        if (m_pSplitSettings[0] == nullptr)
            m_pSplitSettings[0] = copy;
        else
            m_pSplitSettings[1] = copy;
    }
}

void CModeSwitcher::GiveHead(CHead* head)
{
    // A head let go may be deleted with its descriptor: the copies must not keep it.
    for (CObject* copy : m_pSplitSettings)
    {
        if (auto* analog = dynamic_cast<CAnalogData*>(copy))
            analog->m_pHead = head;
        else if (auto* table = dynamic_cast<CTable*>(copy))
            table->m_pHead = head;
    }
}

void CModeSwitcher::DropSplitDisplay()
{
    CDisplay* split = m_shown.GetDisplayOfKind(kSplitKind);
    if (split == nullptr)
        return;
    const int modes[2] = {CSplitDisplay::PaneCodeOf(split, 0), CSplitDisplay::PaneCodeOf(split, 1)};
    // Nothing may keep pointing at the panes or at the copies they show.
    if (CLibrary* library = m_records.GetLibrary())
    {
        if (library->GetDisplay() == split->GetPane(0) || library->GetDisplay() == split->GetPane(1))
            library->SetDisplay(nullptr);
        const CAnalogData* range = library->GetRangeSettings();
        if (range != nullptr && (range == m_pSplitSettings[0] || range == m_pSplitSettings[1]))
            library->SetRangeSettings(m_records.GetAnalogSettings(4));
    }
    if (m_shown.GetCurrentDisplay() == split)
        m_shown.SetCurrentDisplay(nullptr);
    // The panes go before the settings copies they show.
    m_shown.DeleteDisplayOfKind(kSplitKind);
    FreeSplitSettings(modes);
    // Panes of Split P vs T stood on the document's own table, which keeps the pane a trend or a
    // table page stands in: the document's own pages, built again, fill the whole view.
    if (CTable* table = m_records.GetTable())
    {
        table->m_displayWords[PvsTWords::kPanePosition] = 0;
        table->m_displayWords[TableWords::kPanePosition] = 0;
    }
}

void CModeSwitcher::LeaveSplitLayout()
{
    if (HasPanes(m_shown.GetCurrentDisplay()))
        DropSplitDisplay();
}

void CModeSwitcher::ApplyTableCoupling(const SplitLayout& layout)
{
    CTable* table = m_records.GetTable();
    if (layout.coupling == SplitLayout::kNoCoupling || table == nullptr)
        return;
    CAnalogData* spectrum = m_records.GetAnalogSettings(layout.settings[0]);
    if (spectrum == nullptr)
        return;
    if (layout.coupling == SplitLayout::kFullCoupling)
    {
        spectrum->UpdateScanTime();
        spectrum->m_scanMode = kTriggeredScan;
        // A sweep never timed (no head to ask) leaves the table's period as it is: a period of 0
        // would stall the pressure-versus-time scan.
        if (spectrum->m_sweepTime > 0.0f)
        {
            table->m_currentPeriod = spectrum->m_sweepTime;
            table->SetDisplayFloat(PvsTWords::kPointTime, spectrum->m_sweepTime);
            // The split runs on the spectrum's trigger: a sweep, and the trend's sample after it,
            // every sweep time, the period the trend's logs, exports and file state.
            spectrum->m_triggerPeriod = spectrum->m_sweepTime;
            spectrum->m_periodUnits = 0;
        }
    }
    table->m_bAnalogCoupled = 1;
    CopySpeedAndCemToTable(*spectrum, *table);
}

void CModeSwitcher::CopySpeedAndCemToTable(const CAnalogData& spectrum, CTable& table)
{
    table.m_nCommonSpeed = spectrum.m_noiseFloor;
    table.m_bCommonCem = m_records.GetHead() != nullptr && m_records.GetHead()->GetHighVoltageState() ? 1 : 0;
}

CTable* CModeSwitcher::PaneTable()
{
    const CDisplay* current = m_shown.GetCurrentDisplay();
    if (HasPanes(current))
        for (CDisplay* pane : {current->GetPane(0), current->GetPane(1)})
            if (auto* table = pane != nullptr ? dynamic_cast<CTable*>(pane->GetSettings()) : nullptr)
                return table;
    return m_records.GetTable();
}

void CModeSwitcher::RefreshTableEditor(const CTable* table)
{
    auto* split = dynamic_cast<CSplitScan*>(m_shown.GetCurrentScan());
    CScan* scans[2] = {split != nullptr ? split->GetChild(0) : m_shown.GetCurrentScan(),
                       split != nullptr ? split->GetChild(1) : nullptr};
    for (CScan* scan : scans)
    {
        if (scan == nullptr || table == nullptr || scan->GetSettings() != table)
            continue;
        if (IScanDialog* dlg = scan->GetParameterDialog(); dlg != nullptr && dlg->IsOpen())
            dlg->Refresh();
    }
}

// ---- The commands

BOOL CModeSwitcher::CanStartSplit()
{
    if (m_bModeSwitchLock)
        return FALSE;
    if (m_roles.PeakTuning().RefuseWhilePeakTuning())
        return FALSE;
    // Tasks still queued for the port use the scan and display a split would replace.
    if (m_roles.ScanRun().IsScanBusy() || m_roles.ScanRun().HasTasks())
    {
        // The stop is only asked for: the user gives the command again once the scan stopped.
        m_roles.ScanRun().OfferStopScan();
        return FALSE;
    }
    return TRUE;
}

CSplitDisplay* CModeSwitcher::ShowSplitDisplay(const SplitLayout& layout, CObject* settings[2])
{
    const int32_t codes[2] = {layout.mode, layout.secondMode};
    auto* split = new (std::nothrow) CSplitDisplay(settings, codes, &m_shown.GetDisplayDocument());
    if (split == nullptr)
    {
        AfxMessageBox(IDS_NOT_ENOUGH_MEMORY, MB_ICONSTOP);
        return nullptr;
    }
    m_shown.SetDisplayOfKind(split);
    m_shown.SetCurrentDisplay(split);
    split->RestorePlacement();
    split->Show(1);
    split->Redraw();
    // A pane of a kind that made none, or one that could not be made, leaves the layout without a
    // scan: the split shows what it has and the user chooses another layout.
    if (split->GetPane(0) == nullptr || split->GetPane(1) == nullptr)
    {
        AfxMessageBox(IDS_NOT_ENOUGH_MEMORY, MB_ICONSTOP);
        return nullptr;
    }
    return split;
}

void CModeSwitcher::LeaveForSplit(const SplitLayout& layout)
{
    if (m_shown.GetCurrentDisplay() != nullptr)
    {
        m_shown.GetCurrentDisplay()->SavePlacement();
        m_shown.GetCurrentDisplay()->Show(0);
    }
    DropSplitDisplay();
    if (m_pSplitSettings[0] == nullptr && m_pSplitSettings[1] == nullptr)
        MakeSplitSettings(layout);
}

void CModeSwitcher::SplitLayoutCommand(unsigned command)
{
    if (!CanStartSplit())
        return;
    SplitLayout layout;
    if (!FindSplitLayout(command, ModeOfDisplay(m_shown.GetCurrentDisplay()), layout))
        return;
    SetModes(layout.mode, layout.secondMode);
    ApplyTableCoupling(layout);

    m_shown.SetCurrentScan(nullptr);
    LeaveForSplit(layout);
    // Split P vs T works on the document's own records (the copies are made all the same).
    CObject* settings[2] = {m_pSplitSettings[0], m_pSplitSettings[1]};
    if (command == ID_SPLIT_PVST)
        for (int i = 0; i < 2; ++i)
            settings[i] = SplitSourceSettings(layout.settings[i]);

    CSplitDisplay* split = ShowSplitDisplay(layout, settings);
    if (split == nullptr)
        return;
    CDisplay* panes[2] = {split->GetPane(0), split->GetPane(1)};
    const int32_t kinds[2] = {layout.mode, layout.secondMode};
    CScan* children[2] = {};
    for (int i = 0; i < 2; ++i)
    {
        const DisplayMode* row = ModeTable::ByMode(kinds[i]);
        children[i] = row != nullptr && row->makeScan != nullptr
                          ? row->makeScan(settings[i], m_records.GetHead(), panes[i])
                          : nullptr;
        // A child that cannot be made is left out.
        if (children[i] == nullptr)
            AfxMessageBox(IDS_NOT_ENOUGH_MEMORY, MB_ICONSTOP);
    }
    auto* scan = new (std::nothrow) CSplitScan(m_records.GetHead(), children, kinds, layout.pairing);
    if (scan == nullptr)
    {
        delete children[0];
        delete children[1];
        AfxMessageBox(IDS_NOT_ENOUGH_MEMORY, MB_ICONSTOP);
        return;
    }
    scan->SetDisplay(split);
    m_shown.SetCurrentScan(scan);
    scan->AttachDocument(&m_shown.GetScanSite());
    scan->SetIoBoardSignal(m_records.GetIoBoard());
    scan->ShowParameterDialog();
    scan->ShowScheduleDialog(nullptr);
    m_bLibraryDlgOpen = 0;
    m_shown.SetModifiedFlag(TRUE);
    FocusView();
}

void CModeSwitcher::SplitLibrary()
{
    if (!CanStartSplit())
        return;
    SplitLayout layout;
    if (!FindSplitLayout(ID_SPLIT_LIBRARY, ModeOfDisplay(m_shown.GetCurrentDisplay()), layout) ||
        !m_shown.GetCurrentScan() || m_records.EnsureGasLibrary() == nullptr)
        return;
    SetModes(layout.mode, layout.secondMode);
    // The library's bars cover the mass range of the spectrum shown above them.
    CAnalogData* library = m_records.GetAnalogSettings(SplitLayout::kLibrarySettings);
    const DisplayMode* upper = ModeTable::ByMode(layout.mode);
    if (upper != nullptr && upper->Offers(kOfferSpectrum))
    {
        const CAnalogData* spectrum = m_records.GetAnalogSettings(upper->analogIndex);
        library->SetMassRange(spectrum->m_startMass, spectrum->m_stopMass);
    }

    // The scan in force stays and moves to the upper pane.
    LeaveForSplit(layout);
    CObject* settings[2] = {m_pSplitSettings[0], m_pSplitSettings[1]};
    CSplitDisplay* split = ShowSplitDisplay(layout, settings);
    if (split == nullptr)
        return;
    CScan* scan = m_shown.GetCurrentScan();
    scan->SetDisplay(split->GetPane(0));
    scan->SetSettings(settings[0]);
    m_records.GetLibrary()->SetDisplay(split->GetPane(1));
    m_records.GetLibrary()->SetRangeSettings(static_cast<CAnalogData*>(settings[1]));
    scan->AttachDocument(&m_shown.GetScanSite());
    scan->SetIoBoardSignal(m_records.GetIoBoard());
    m_bLibraryDlgOpen = 1;
    PlaceLibraryDialog();
    scan->ShowScheduleDialog(nullptr);
    m_shown.SetModifiedFlag(TRUE);
    FocusView();
}

void CModeSwitcher::PlaceLibraryDialog()
{
    CScan* scan = m_shown.GetCurrentScan();
    CLibrary* library = m_records.GetLibrary();
    if (scan != nullptr)
        scan->EditParameters();
    if (library != nullptr)
        library->CreateParameterDlg();
    auto* scanDlg = scan != nullptr ? dynamic_cast<CBaseParameterDlg*>(scan->GetParameterDialog()) : nullptr;
    auto* libraryDlg =
        library != nullptr ? dynamic_cast<CBaseParameterDlg*>(library->GetParameterDlg()) : nullptr;
    // The library dialog hangs below the scan's, without a caption of its own, and both show as
    // the parameter dialogs are shown in the program.
    CBaseParameterDlg::DockSubDialog(scanDlg, libraryDlg);
    if (scanDlg == nullptr || libraryDlg == nullptr || libraryDlg->GetSafeHwnd() == NULL)
        return;
    // The two read as one panel: a dialog frame in place of the caption, and the scan dialog's
    // width (the library's own height).
    libraryDlg->ModifyStyle(0, WS_DLGFRAME, SWP_FRAMECHANGED);
    CRect upper, lower;
    scanDlg->GetWindowRect(&upper);
    libraryDlg->GetWindowRect(&lower);
    libraryDlg->SetWindowPos(nullptr, 0, 0, upper.Width(), lower.Height(),
                             SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---- Menu items

namespace
{

// The mode a Mode command switches to.
int32_t ModeOfCommand(UINT command)
{
    static const struct
    {
        UINT command;
        int32_t mode;
    } kCommands[] = {
        {ID_MODE_ANALOG, kModeAnalog},     {ID_MODE_HISTOGRAM, kModeHistogram},
        {ID_MODE_TABLE, kModeTable},       {ID_MODE_PVST, kModePvsT},
        {ID_MODE_LEAKTEST, kModeLeakTest}, {ID_MODE_ANNUNCIATOR, kModeAnnunciator},
        {ID_MODE_LIBRARY, kModeLibrary},
    };
    for (const auto& c : kCommands)
        if (c.command == command)
            return c.mode;
    return -1;
}

} // namespace

void CModeSwitcher::OnModeCommand(UINT command)
{
    const int32_t mode = ModeOfCommand(command);
    if (KindTable::ShowsLibrary(KindTable::ByMode(mode)))
        ShowLibraryMode(mode);
    else
        SwitchMode(mode);
}

void CModeSwitcher::OnUpdateModeCommand(CCmdUI* pCmdUI)
{
    CheckModeItem(pCmdUI, ModeOfCommand(pCmdUI->m_nID));
}

void CModeSwitcher::OnSplitCommand(UINT command)
{
    if (command == ID_SPLIT_LIBRARY)
        SplitLibrary();
    else
        SplitLayoutCommand(command);
}

void CModeSwitcher::OnUpdateSplitCommand(CCmdUI* pCmdUI)
{
    EnableSplit(pCmdUI, pCmdUI->m_nID);
}

void CModeSwitcher::CheckModeItem(CCmdUI* pCmdUI, int mode) const
{
    const int kind = DisplayKindOf(mode);
    const CDisplay* current = m_shown.GetCurrentDisplay();
    pCmdUI->SetCheck(current != nullptr && kind != 0 && current->GetKind() == kind ? 1 : 0);
}

void CModeSwitcher::EnableSplit(CCmdUI* pCmdUI, unsigned command) const
{
    SplitLayout layout;
    pCmdUI->Enable(FindSplitLayout(command, ModeOfDisplay(m_shown.GetCurrentDisplay()), layout) ? TRUE
                                                                                                : FALSE);
}

void CModeSwitcher::FocusView()
{
    if (HWND view = ActiveKelViewWindow())
        ::SetFocus(view);
}

// The commands it takes, with their menu states; the document routes them here.
BEGIN_MESSAGE_MAP(CModeSwitcher, CCmdTarget)
ON_COMMAND(ID_MODE_ANALOG, OnModeAnalog)
ON_UPDATE_COMMAND_UI(ID_MODE_ANALOG, OnUpdateModeAnalog)
ON_COMMAND(ID_MODE_HISTOGRAM, OnModeHistogram)
ON_UPDATE_COMMAND_UI(ID_MODE_HISTOGRAM, OnUpdateModeHistogram)
ON_COMMAND(ID_MODE_TABLE, OnModeTable)
ON_UPDATE_COMMAND_UI(ID_MODE_TABLE, OnUpdateModeTable)
ON_COMMAND(ID_MODE_PVST, OnModePvsT)
ON_UPDATE_COMMAND_UI(ID_MODE_PVST, OnUpdateModePvsT)
ON_COMMAND(ID_MODE_LEAKTEST, OnModeLeakTest)
ON_UPDATE_COMMAND_UI(ID_MODE_LEAKTEST, OnUpdateModeLeakTest)
ON_COMMAND(ID_MODE_ANNUNCIATOR, OnModeAnnunciator)
ON_UPDATE_COMMAND_UI(ID_MODE_ANNUNCIATOR, OnUpdateModeAnnunciator)
ON_COMMAND(ID_MODE_LIBRARY, OnModeLibrary)
ON_UPDATE_COMMAND_UI(ID_MODE_LIBRARY, OnUpdateModeLibrary)
ON_COMMAND(ID_SPLIT_ANALOG, OnSplitAnalog)
ON_UPDATE_COMMAND_UI(ID_SPLIT_ANALOG, OnUpdateSplitAnalog)
ON_COMMAND(ID_SPLIT_HISTOGRAM, OnSplitHistogram)
ON_UPDATE_COMMAND_UI(ID_SPLIT_HISTOGRAM, OnUpdateSplitHistogram)
ON_COMMAND(ID_SPLIT_TABLE, OnSplitTable)
ON_UPDATE_COMMAND_UI(ID_SPLIT_TABLE, OnUpdateSplitTable)
ON_COMMAND(ID_SPLIT_PVST, OnSplitPvsT)
ON_UPDATE_COMMAND_UI(ID_SPLIT_PVST, OnUpdateSplitPvsT)
ON_COMMAND(ID_SPLIT_LIBRARY, OnSplitLibrary)
ON_UPDATE_COMMAND_UI(ID_SPLIT_LIBRARY, OnUpdateSplitLibrary)
END_MESSAGE_MAP()
