#include "doc/ScanCommands.h"

#include "doc/DocRecords.h"
#include "doc/DocRoles.h"
#include "doc/DocShown.h"
#include "doc/KindsShown.h"
#include "doc/LayoutServices.h"
#include "doc/PeakTuning.h"
#include "doc/ScanRun.h"

#include "analysis/Library.h"
#include "dialogs/LibScanParameterDlg.h"
#include "scanui/AudibleAlarmDlg.h"
#include "dialogs/BackgroundSetupDlg.h"
#include "scanui/ChannelOutputDlg.h"
#include "scanui/IoBoardSetupDlg.h"
#include "scanui/LeakTestSetupDlg.h"
#include "dialogs/LibrarySearchDlg.h"
#include "scanui/ManualOutputDlg.h"
#include "dialogs/PressureReductionDlg.h"
#include "displays/Display.h"
#include "displays/DisplayTotalPressure.h"
#include "head/Head.h"
#include "io/CbBoard.h"
#include "model/AnalogData.h"
#include "model/LeakData.h"
#include "model/Table.h"
#include "res/resource.h"
#include "scanui/AverageSetupDlg.h"
#include "scanui/ChannelParameterDlg.h"
#include "scanui/DualScanParameterDlg.h"
#include "scans/Scan.h"
#include "scanui/ScanParameterDlg.h"
#include "model/Units.h"

#include <new>

void ApplyAudibleAlarm(const CAudibleAlarmDlg& dlg, CTable* table, CLeakData* leak);

namespace
{

// The parameter editors are modeless windows whose OK applies and stays open; run from a command
// they are modal, so an accepted OK also ends the dialog.
template <class Base> class CModalEditor : public Base
{
public:
    using Base::Base;

protected:
    void OnOK() override
    {
        if (!this->UpdateData(TRUE))
            return; // the dialog's own checks told the user
        const bool accepted = Accepts();
        Base::OnOK();
        if (accepted)
            this->EndDialog(IDOK);
    }
    virtual bool Accepts() { return true; }
};

class CModalScanParameterDlg : public CModalEditor<CScanParameterDlg>
{
protected:
    // The dialog refuses a stop mass that is not above the start mass.
    bool Accepts() override { return m_nStopMass > m_nStartMass; }
};

// The library's range editor run from the command: the command stores the range and builds the
// library display again itself, so OK does not announce applied parameters, which would apply the
// scan's own dialogs and mark the document modified.
class CModalLibScanParameterDlg : public CLibScanParameterDlg
{
protected:
    void OnOK() override
    {
        if (UpdateData(TRUE))
            EndDialog(IDOK);
    }
};

void EnableAndCheck(CCmdUI* pCmdUI, BOOL enable, int check)
{
    pCmdUI->Enable(enable);
    pCmdUI->SetCheck(check);
}

// The output dialogs need a board in use and locked ("Enable && Lock") that was also located
// (configured).
bool BoardLocated(const CCbBoard* board)
{
    return board != nullptr && board->GetEnableAndLock() && board->GetConfigured();
}

// The spectrum settings the user edits for a pane: in a split layout the record the pane shows (the
// layout's copy, which its half of the split scan sweeps by); otherwise the document's own record.
CAnalogData* PaneSettings(CDisplay* display, int pane, CAnalogData* own)
{
    if (!HasPanes(display))
        return own;
    CDisplay* half = display->GetPane(pane);
    auto* shown = half != nullptr ? dynamic_cast<CAnalogData*>(half->GetSettings()) : nullptr;
    return shown != nullptr ? shown : own;
}

// The scan parameters of one pane's settings in mode, within the bound head's limits (none without
// a head); false when cancelled.
bool EditScanParameters(CHead* head, CScan* scan, CAnalogData* settings, int mode, bool triggered)
{
    CModalScanParameterDlg dlg;
    if (head)
        dlg.SetHeadLimits(*head);
    dlg.SetScan(scan, settings, mode);
    dlg.m_bTriggered = triggered;
    return dlg.DoModal() == IDOK;
}

// The same for both panes of a split layout that shows mode twice.
bool EditDualScanParameters(CHead* head, CAnalogData* top, CAnalogData* bottom, int mode)
{
    CDualScanParameterDlg dlg;
    dlg.SetRecords(top, bottom, mode);
    if (head)
        dlg.m_nMaxMass = head->GetMassRange();
    return dlg.DoModal() == IDOK;
}

// The pane of what the document shows whose row says yes to test.
template <class Test> bool PaneIs(const IDocShown& doc, int pane, Test test)
{
    const KindRow* row = KindTable::PaneRow(KindsShown(doc), pane);
    return row != nullptr && test(*row);
}
bool PaneEdits(const IDocShown& doc, int pane, KindRow::Parameters editor)
{
    return PaneIs(doc, pane, [editor](const KindRow& row) { return row.parameters == editor; });
}
bool PaneOffers(const IDocShown& doc, int pane, Offer what)
{
    return PaneIs(doc, pane, [what](const KindRow& row) { return row.Offers(what); });
}
// A sampled trend below a spectrum triggers its sweeps.
bool TrendBelow(const IDocShown& doc)
{
    return PaneIs(doc, 1, [](const KindRow& row) { return row.schedule == KindRow::kPeriodSchedule; });
}

} // namespace

CScanCommands::CScanCommands(IDocRecords& records, IDocShown& shown, IDocRoles& roles)
    : m_records(records), m_shown(shown), m_roles(roles)
{
}

CDisplay* CScanCommands::Display() const
{
    return m_shown.GetCurrentDisplay();
}

CScan* CScanCommands::Scan() const
{
    return m_shown.GetCurrentScan();
}

void CScanCommands::LibrarySearchDeleter::operator()(CLibrarySearchDlg* dlg) const
{
    if (dlg == nullptr)
        return;
    if (::IsWindow(dlg->GetSafeHwnd()))
        dlg->DestroyWindow();
    delete dlg;
}

void CScanCommands::AttachLibraryToSplit(BOOL rebuild)
{
    CDisplay* split = Display();
    if (!HasPanes(split) || m_shown.GetModeWords().itemNavigation != 1 || !m_records.GetLibrary())
        return;
    CDisplay* halves[2] = {PaneOffers(m_shown, 0, kOfferLibraryItems) ? split->GetPane(0) : nullptr,
                           PaneOffers(m_shown, 1, kOfferLibraryItems) ? split->GetPane(1) : nullptr};
    for (CDisplay* half : halves)
    {
        if (half == nullptr)
            continue;
        if (rebuild)
            half->Rebuild();
        m_records.GetLibrary()->SetDisplay(half);
    }
}

void CScanCommands::ResyncScan()
{
    Scan()->AttachDocument(&m_shown.GetScanSite());
    Display()->Rebuild();
    Scan()->DropBackground();
    Scan()->StopLogging();
    AttachLibraryToSplit(FALSE);
    m_shown.SetModifiedFlag(TRUE);
}

// ---- Scan parameters of each mode

void CScanCommands::FollowSpectrumInTable(const CAnalogData& spectrum)
{
    if (!PaneOffers(m_shown, 1, kOfferChannels))
        return;
    CTable* table = m_roles.Layout().PaneTable();
    if (table == nullptr)
        return;
    m_roles.Layout().CopySpeedAndCemToTable(spectrum, *table);
    m_roles.Layout().RefreshTableEditor(table);
}

void CScanCommands::OnAnalogParameters()
{
    EditSpectrumParameters(KindRow::kAnalogParameters);
}

void CScanCommands::OnUpdateAnalogParameters(CCmdUI* pCmdUI)
{
    UpdateSpectrumParameters(pCmdUI, KindRow::kAnalogParameters);
}

void CScanCommands::OnHistogramParameters()
{
    EditSpectrumParameters(KindRow::kHistogramParameters);
}

void CScanCommands::OnUpdateHistogramParameters(CCmdUI* pCmdUI)
{
    UpdateSpectrumParameters(pCmdUI, KindRow::kHistogramParameters);
}

void CScanCommands::EditSpectrumParameters(KindRow::Parameters editor)
{
    const KindRow* kind = KindTable::ByParameters(editor);
    if (kind == nullptr)
        return;
    if (kind->editWaitsForPeakTuning && m_roles.PeakTuning().RefuseWhilePeakTuning())
        return;
    if (!Scan() || !Display())
        return;
    // The display rebuilt on the new parameters; false when that failed and the kind stops there.
    const auto rebuilt = [this, kind]
    {
        const bool built = Display()->Rebuild() != 0;
        if (!kind->editClearsDisplay)
            return built;
        Display()->ClearData();
        return true;
    };
    CAnalogData* top = PaneSettings(Display(), PaneEdits(m_shown, 0, editor) ? 0 : 1,
                                    m_records.GetAnalogSettings(kind->analogIndex));
    if (KindTable::BothPanesEdit(KindsShown(m_shown), editor))
    {
        if (!EditDualScanParameters(
                m_records.GetHead(), top,
                PaneSettings(Display(), 1, m_records.GetAnalogSettings(kind->secondAnalogIndex)), kind->mode))
            return;
        Scan()->AttachDocument(&m_shown.GetScanSite());
        Scan()->SetIoBoardSignal(m_records.GetIoBoard());
        if (!rebuilt())
            return;
        if (kind->editDropsBackgroundFirst)
        {
            Scan()->DropBackground();
            Scan()->StopLogging();
        }
        else
        {
            Scan()->StopLogging();
            Scan()->DropBackground();
        }
        m_shown.SetModifiedFlag(TRUE);
        return;
    }
    if (!PaneEdits(m_shown, 0, editor) && !PaneEdits(m_shown, 1, editor))
        return;

    if (!EditScanParameters(m_records.GetHead(), Scan(), top, kind->mode, TrendBelow(m_shown)))
        return;
    Scan()->AttachDocument(&m_shown.GetScanSite());
    if (kind->editRebindsBoard)
        Scan()->SetIoBoardSignal(m_records.GetIoBoard());
    FollowSpectrumInTable(*top);
    // A library half below takes the spectrum's mass range; the library is shown on it again
    // whatever the rebuild answered.
    const bool libraryBelow = Edits(m_shown, KindRow::kLibraryParameters);
    if (libraryBelow)
    {
        PaneSettings(Display(), 1, LibrarySettings())->SetMassRange(top->m_startMass, top->m_stopMass);
        if (m_records.GetLibrary())
            m_records.GetLibrary()->RefreshParameterDlg();
    }
    if (!rebuilt() && !libraryBelow)
        return;
    AttachLibraryToSplit(FALSE);
    Scan()->StopLogging();
    Scan()->DropBackground();
    m_shown.SetModifiedFlag(TRUE);
}

void CScanCommands::UpdateSpectrumParameters(CCmdUI* pCmdUI, KindRow::Parameters editor)
{
    pCmdUI->Enable(Scan() && Display() && !m_roles.ScanRun().IsScanBusy() && Edits(m_shown, editor));
}

CAnalogData* CScanCommands::LibrarySettings() const
{
    const KindRow* library = KindTable::ByParameters(KindRow::kLibraryParameters);
    return library != nullptr ? m_records.GetAnalogSettings(library->analogIndex) : nullptr;
}

void CScanCommands::OnTableParameters()
{
    if (!Scan() || !Display() || !m_records.GetTable())
        return;
    CModalEditor<CChannelParameterDlg> dlg;
    if (m_records.GetLibrary())
        dlg.AddLibraryGases(*m_records.GetLibrary());
    dlg.m_bAutoComplete = m_bChannelAutoComplete;
    if (m_records.GetHead())
        dlg.m_nHighestMass = m_records.GetHead()->GetMassRange();
    // In a split layout the channels of the table pane, which its half of the split scan runs.
    CTable* table = m_roles.Layout().PaneTable();
    dlg.SetTable(table, m_roles.ScanRun().GetViewWindow());
    // Below a spectrum pane the table is coupled to it: its speed and the CEM state.
    const KindRow* upper = KindTable::PaneRow(KindsShown(m_shown), 0);
    if (HasPanes(Display()) && upper != nullptr && upper->Offers(kOfferSpectrum) &&
        PaneOffers(m_shown, 1, kOfferChannels))
    {
        table->m_bAnalogCoupled = 1;
        m_roles.Layout().CopySpeedAndCemToTable(
            *PaneSettings(Display(), 0, m_records.GetAnalogSettings(upper->analogIndex)), *table);
    }
    if (dlg.DoModal() != IDOK)
        return;
    m_bChannelAutoComplete = dlg.m_bAutoComplete;
    table->CollectEnabledChannels();
    ResyncScan();
    m_roles.Layout().RefreshTableEditor(table);
}

void CScanCommands::OnUpdateTableParameters(CCmdUI* pCmdUI)
{
    if (!m_records.GetHead())
    {
        pCmdUI->Enable(FALSE);
        return;
    }
    pCmdUI->Enable(Scan() && Display() && !m_roles.ScanRun().IsScanBusy() &&
                   Edits(m_shown, KindRow::kChannelParameters));
}

void CScanCommands::OnEditLeakScanParams()
{
    if (!Scan() || !Display() || !m_records.GetLeakData())
        return;
    CModalEditor<CLeakTestSetupDlg> dlg;
    if (m_records.GetHead())
        dlg.m_nHighestMass = m_records.GetHead()->GetMassRange();
    dlg.m_pSettings = m_records.GetLeakData();
    dlg.m_pDisplay = Display();
    if (dlg.DoModal() != IDOK)
        return;
    ResyncScan();
}

void CScanCommands::OnUpdateLeakParameters(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(Scan() && Display() && Edits(m_shown, KindRow::kLeakParameters) &&
                   !m_roles.ScanRun().IsScanBusy());
}

void CScanCommands::OnLibraryParameters()
{
    // In a split layout the library half shows the layout's copy of the range, and the library's
    // bars follow that copy: the edit goes there, or it would change nothing on screen.
    CAnalogData* record =
        PaneSettings(Display(), PaneOffers(m_shown, 0, kOfferLibraryItems) ? 0 : 1, LibrarySettings());
    if (record == nullptr)
        return;
    CModalLibScanParameterDlg dlg;
    dlg.m_startMass = record->m_startMass;
    dlg.m_stopMass = record->m_stopMass;
    if (dlg.DoModal() != IDOK)
        return;
    record->SetMassRange(dlg.m_startMass, dlg.m_stopMass);
    if (m_records.GetLibrary())
        m_records.GetLibrary()->RefreshParameterDlg();
    if (!HasPanes(Display()) && Edits(m_shown, KindRow::kLibraryParameters))
    {
        Display()->Rebuild();
        if (m_records.GetLibrary())
            m_records.GetLibrary()->SetDisplay(Display());
    }
    else
        AttachLibraryToSplit(TRUE);
}

void CScanCommands::OnUpdateLibraryParameters(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(Edits(m_shown, KindRow::kLibraryParameters));
}

// ---- Scan logs

void CScanCommands::OnScanLogging()
{
    if (Scan())
        Scan()->EditLoggingSettings(AfxGetMainWnd());
}

void CScanCommands::OnUpdateScanLogging(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(Scan() && Scan()->IsLoggingOn() ? 1 : 0);
}

void CScanCommands::OnOpenScanLogs()
{
    if (Scan())
        Scan()->OpenLogForView();
}

void CScanCommands::OnUpdateOpenScanLogs(CCmdUI* pCmdUI)
{
    const bool noLogs = !Offers(m_shown, kOfferScanLogs);
    pCmdUI->Enable(Scan() && Display() && !noLogs && !m_roles.ScanRun().IsScanBusy());
}

void CScanCommands::OnSaveScanLogs()
{
    if (Scan())
        Scan()->SaveLogAsFiles();
}

void CScanCommands::OnUpdateSaveScanLogs(CCmdUI* pCmdUI)
{
    const bool noLogs = !Offers(m_shown, kOfferScanLogs);
    pCmdUI->Enable(Scan() && Display() && !noLogs && !m_roles.ScanRun().IsScanBusy() &&
                   Scan()->IsViewingLog());
}

// ---- Background and averaging

void CScanCommands::OnBackgroundSetup()
{
    if (!Scan())
        return;
    CBackgroundSetupDlg dlg;
    dlg.m_nDirection = m_records.GetAnalogSettings(0)->m_backgroundSign ? 1 : 0;
    dlg.m_bEnabled = Scan()->HasBackground() ? 1 : 0;
    if (dlg.DoModal() != IDOK)
        return;
    Scan()->SetBackgroundMode(dlg.m_nDirection);
    if (dlg.m_bEnabled)
        Scan()->AcquireBackground();
    else
        Scan()->RemoveBackground();
    m_shown.SetModifiedFlag(TRUE);
}

void CScanCommands::OnUpdateBackgroundSetup(CCmdUI* pCmdUI)
{
    if (!Scan() || !Display())
        return EnableAndCheck(pCmdUI, FALSE, 0);
    if (!Offers(m_shown, kOfferBackground))
        return EnableAndCheck(pCmdUI, FALSE, 0);
    pCmdUI->SetCheck(Scan()->HasBackground() ? 1 : 0);
    pCmdUI->Enable(!Scan()->HasAnalysis() && !m_roles.ScanRun().IsScanBusy());
}

void CScanCommands::OnAverageSetup()
{
    if (Scan())
        CAverageSetupDlg::EditScan(*Scan());
}

void CScanCommands::OnUpdateAverageSetup(CCmdUI* pCmdUI)
{
    if (!Scan())
        return EnableAndCheck(pCmdUI, FALSE, 0);
    pCmdUI->SetCheck(Scan()->IsAveragingOn() ? 1 : 0);
    pCmdUI->Enable(Scan()->CanAverage() && !m_roles.ScanRun().IsScanBusy());
}

void CScanCommands::OnAverageReset()
{
    if (Scan())
        Scan()->RequestAveragingReset();
}

void CScanCommands::OnUpdateAverageReset(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(Scan() && Scan()->IsAveraging());
}

void CScanCommands::OnToggleAveraging()
{
    if (Scan())
        Scan()->SetAveraging(Scan()->IsAveragingOn() ? 0 : 1);
}

void CScanCommands::OnUpdateToggleAveraging(CCmdUI* pCmdUI)
{
    if (Scan() && !m_roles.ScanRun().IsScanBusy() && Offers(m_shown, kOfferAveraging))
        return EnableAndCheck(pCmdUI, TRUE, Scan()->IsAveragingOn() ? 1 : 0);
    pCmdUI->Enable(FALSE);
    if (!m_roles.ScanRun().IsScanBusy())
        pCmdUI->SetCheck(0);
}

// ---- Null offset of the leak test

void CScanCommands::OnNull()
{
    if (Scan())
        Scan()->RequestNull();
}

void CScanCommands::OnUpdateNull(CCmdUI* pCmdUI)
{
    if (Scan())
        pCmdUI->Enable(Scan()->CanNull());
}

void CScanCommands::OnRemoveNull()
{
    if (Scan())
        Scan()->RequestRemoveNull();
}

void CScanCommands::OnUpdateRemoveNull(CCmdUI* pCmdUI)
{
    OnUpdateNull(pCmdUI);
}

// ---- Spectrum analysis and the library search

void CScanCommands::OnAnalyze()
{
    if (!Scan())
        return;
    if (CLibrary* library = m_records.EnsureGasLibrary())
        Scan()->OpenAnalysis(library, m_shown.GetModeWords().analysisGas);
}

void CScanCommands::OnUpdateAnalyze(CCmdUI* pCmdUI)
{
    if (!Scan() || !Display())
        return pCmdUI->Enable(FALSE);
    if (Scan()->HasAnalysis())
    {
        if (Scan()->IsAnalysisVisible())
            return pCmdUI->Enable(FALSE);
        // A hidden analysis window is finished with.
        Scan()->CloseAnalysis();
    }
    pCmdUI->Enable(Offers(m_shown, kOfferAnalysis));
}

void CScanCommands::OnAnalyzeSettings()
{
    if (!Scan())
        return;
    if (m_records.EnsureGasLibrary())
        Scan()->SelectAnalysisGases(AfxGetMainWnd());
}

void CScanCommands::OnUpdateAnalyzeSettings(CCmdUI* pCmdUI)
{
    OnUpdateAnalyze(pCmdUI);
}

void CScanCommands::OnLibrarySearch()
{
    if (m_pLibrarySearchDlg)
        return;
    CLibrary* library = m_records.EnsureGasLibrary();
    if (library == nullptr)
        return;
    CLibrarySearchDlg* dlg = new (std::nothrow) CLibrarySearchDlg;
    if (dlg == nullptr)
    {
        AfxMessageBox(IDS_NOT_ENOUGH_MEMORY, MB_ICONSTOP);
        return;
    }
    m_pLibrarySearchDlg.reset(dlg);
    dlg->m_pLibrary = library;
    if (!dlg->Create(CLibrarySearchDlg::IDD, nullptr))
    {
        // A window that could not be made leaves nothing behind to block the next try.
        m_pLibrarySearchDlg.reset();
        return;
    }
    dlg->ShowWindow(SW_SHOW);
}

void CScanCommands::OnUpdateLibrarySearch(CCmdUI* pCmdUI)
{
    if (!m_pLibrarySearchDlg)
        return pCmdUI->Enable(TRUE);
    HWND hwnd = m_pLibrarySearchDlg->GetSafeHwnd();
    if (!::IsWindow(hwnd))
        return pCmdUI->Enable(FALSE);
    if (!::IsWindowVisible(hwnd))
    {
        // The user closed (hid) it: it is done with.
        m_pLibrarySearchDlg.reset();
        return pCmdUI->Enable(TRUE);
    }
    pCmdUI->Enable(FALSE);
}

// ---- Leak audio and audible alarms

void CScanCommands::OnLeakAudio()
{
    if (Scan())
        Scan()->EditAudio();
}

void CScanCommands::OnUpdateLeakAudio(CCmdUI* pCmdUI)
{
    if (!Scan() || !Display())
        return pCmdUI->Enable(FALSE);
    pCmdUI->Enable(!m_roles.ScanRun().IsScanBusy() && Offers(m_shown, kOfferLeakAudio));
    pCmdUI->SetCheck(m_records.GetLeakData() && m_records.GetLeakData()->m_bAudioEnabled ? 1 : 0);
}

void CScanCommands::OnAudibleAlarmSetup()
{
    CAudibleAlarmDlg dlg;
    if (m_records.GetTable())
    {
        dlg.m_bEnabled = m_records.GetTable()->m_bSoundOn;
        dlg.m_strWaveFile = m_records.GetTable()->m_strSoundFile;
    }
    if (dlg.DoModal() != IDOK)
        return;
    ApplyAudibleAlarm(dlg, m_records.GetTable(), m_records.GetLeakData());
}

void CScanCommands::OnUpdateAudibleAlarm(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(m_records.GetTable() && m_records.GetLeakData() && m_records.GetTable()->m_bSoundOn &&
                             m_records.GetLeakData()->m_bAudibleAlarm
                         ? 1
                         : 0);
}

// ---- Total pressure and pressure reduction

void CScanCommands::OnTotalPressure()
{
    if (Display())
        Display()->EditTotalPressure();
}

void CScanCommands::OnUpdateTotalPressure(CCmdUI* pCmdUI)
{
    if (Display() && Offers(m_shown, kOfferTotalPressure))
    {
        auto* readout = dynamic_cast<IDisplayTotalPressure*>(Display());
        return EnableAndCheck(pCmdUI, TRUE, readout != nullptr && readout->HasTotalPressure() ? 1 : 0);
    }
    EnableAndCheck(pCmdUI, FALSE, 0);
}

void CScanCommands::OnPressureReduction()
{
    if (m_roles.ScanRun().IsScanBusy())
        return m_roles.ScanRun().OfferStopScan();
    CPressureReductionDlg dlg;
    dlg.m_bEnabled = m_records.GetUnits()->m_bReductionEnabled;
    dlg.m_fFactor = m_records.GetUnits()->m_fReductionFactor;
    if (dlg.DoModal() != IDOK)
        return;
    if (Scan())
        Scan()->DropBackground();
    m_records.GetUnits()->m_bReductionEnabled = dlg.m_bEnabled;
    m_records.GetUnits()->m_fReductionFactor = dlg.m_fFactor;
    if (Display())
        Display()->ClearData();
    m_shown.SetModifiedFlag(TRUE);
}

void CScanCommands::OnUpdatePressureReduction(CCmdUI* pCmdUI)
{
    if (Display())
        pCmdUI->SetCheck(m_records.GetUnits()->m_bReductionEnabled ? 1 : 0);
}

// ---- The I/O board

void CScanCommands::OnOutputCard()
{
    if (!CIoBoardSetupDlg::IsInstalled())
        return;
    if (m_roles.ScanRun().IsScanBusy())
        return m_roles.ScanRun().OfferStopScan();
    if (m_records.EnsureIoBoard() == nullptr)
        return;
    if (Scan())
        Scan()->SetIoBoardSignal(m_records.GetIoBoard());
    if (!CIoBoardSetupDlg::CanOpen(*m_records.GetIoBoard()))
        return;
    CIoBoardSetupDlg dlg;
    dlg.m_pBoard = m_records.GetIoBoard();
    dlg.DoModal();
}

void CScanCommands::OnUpdateOutputCard(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(m_records.GetIoBoard() && m_records.GetIoBoard()->IsEnabled() ? 1 : 0);
}

void CScanCommands::OnTableOutputChannels()
{
    if (!BoardLocated(m_records.GetIoBoard()))
        return;
    CChannelOutputDlg dlg;
    dlg.m_pBoard = m_records.GetIoBoard();
    dlg.m_pTable = m_records.GetTable();
    if (dlg.DoModal() == IDOK)
        m_shown.SetModifiedFlag(TRUE);
}

void CScanCommands::OnUpdateOutputChannels(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(BoardLocated(m_records.GetIoBoard()));
}

void CScanCommands::OnManualOutputChannels()
{
    if (!BoardLocated(m_records.GetIoBoard()))
        return;
    CManualOutputDlg dlg;
    dlg.m_pBoard = m_records.GetIoBoard();
    dlg.DoModal();
}

void CScanCommands::OnUpdateManualOutput(CCmdUI* pCmdUI)
{
    OnUpdateOutputChannels(pCmdUI);
}

// ---- Commands kept for their ids

void CScanCommands::OnUpdateScanPresent(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(Scan() != nullptr);
}

void CScanCommands::OnNoAction() {}

void CScanCommands::OnUpdateNoAction(CCmdUI* /*pCmdUI*/) {}

// The commands it takes, with their menu states; the document routes them here.
BEGIN_MESSAGE_MAP(CScanCommands, CCmdTarget)
ON_COMMAND(ID_SCAN_ANALOG_PARAMS, OnAnalogParameters)
ON_UPDATE_COMMAND_UI(ID_SCAN_ANALOG_PARAMS, OnUpdateAnalogParameters)
ON_COMMAND(ID_SCAN_HIST_PARAMS, OnHistogramParameters)
ON_UPDATE_COMMAND_UI(ID_SCAN_HIST_PARAMS, OnUpdateHistogramParameters)
ON_COMMAND(ID_SCAN_TABLE_PARAMS, OnTableParameters)
ON_UPDATE_COMMAND_UI(ID_SCAN_TABLE_PARAMS, OnUpdateTableParameters)
ON_COMMAND(ID_SCAN_LEAK_PARAMS, OnEditLeakScanParams)
ON_UPDATE_COMMAND_UI(ID_SCAN_LEAK_PARAMS, OnUpdateLeakParameters)
ON_COMMAND(ID_SCAN_LIB_PARAMS, OnLibraryParameters)
ON_UPDATE_COMMAND_UI(ID_SCAN_LIB_PARAMS, OnUpdateLibraryParameters)
ON_COMMAND(ID_FILE_SCAN_LOGGING, OnScanLogging)
ON_UPDATE_COMMAND_UI(ID_FILE_SCAN_LOGGING, OnUpdateScanLogging)
ON_COMMAND(ID_FILE_OPEN_SCAN_LOGS, OnOpenScanLogs)
ON_UPDATE_COMMAND_UI(ID_FILE_OPEN_SCAN_LOGS, OnUpdateOpenScanLogs)
ON_COMMAND(ID_FILE_SAVE_SCAN_LOGS, OnSaveScanLogs)
ON_UPDATE_COMMAND_UI(ID_FILE_SAVE_SCAN_LOGS, OnUpdateSaveScanLogs)
ON_COMMAND(ID_UTIL_BACKGROUND, OnBackgroundSetup)
ON_UPDATE_COMMAND_UI(ID_UTIL_BACKGROUND, OnUpdateBackgroundSetup)
ON_COMMAND(ID_UTIL_AVERAGE_SETUP, OnAverageSetup)
ON_UPDATE_COMMAND_UI(ID_UTIL_AVERAGE_SETUP, OnUpdateAverageSetup)
ON_COMMAND(ID_UTIL_AVERAGE_RESET, OnAverageReset)
ON_UPDATE_COMMAND_UI(ID_UTIL_AVERAGE_RESET, OnUpdateAverageReset)
ON_COMMAND(ID_UTIL_TOGGLE_AVERAGING, OnToggleAveraging)
ON_UPDATE_COMMAND_UI(ID_UTIL_TOGGLE_AVERAGING, OnUpdateToggleAveraging)
ON_COMMAND(ID_UTIL_NULL, OnNull)
ON_UPDATE_COMMAND_UI(ID_UTIL_NULL, OnUpdateNull)
ON_COMMAND(ID_UTIL_REMOVE_NULL, OnRemoveNull)
ON_UPDATE_COMMAND_UI(ID_UTIL_REMOVE_NULL, OnUpdateRemoveNull)
ON_COMMAND(ID_UTIL_ANALYZE, OnAnalyze)
ON_UPDATE_COMMAND_UI(ID_UTIL_ANALYZE, OnUpdateAnalyze)
ON_COMMAND(ID_UTIL_ANALYZE_SETTINGS, OnAnalyzeSettings)
ON_UPDATE_COMMAND_UI(ID_UTIL_ANALYZE_SETTINGS, OnUpdateAnalyzeSettings)
ON_COMMAND(ID_UTIL_LIBRARY_SEARCH, OnLibrarySearch)
ON_UPDATE_COMMAND_UI(ID_UTIL_LIBRARY_SEARCH, OnUpdateLibrarySearch)
ON_COMMAND(ID_UTIL_LEAK_AUDIO, OnLeakAudio)
ON_UPDATE_COMMAND_UI(ID_UTIL_LEAK_AUDIO, OnUpdateLeakAudio)
ON_COMMAND(ID_UTIL_AUDIBLE_ALARM, OnAudibleAlarmSetup)
ON_UPDATE_COMMAND_UI(ID_UTIL_AUDIBLE_ALARM, OnUpdateAudibleAlarm)
ON_COMMAND(ID_UTIL_TOTAL_PRESSURE, OnTotalPressure)
ON_UPDATE_COMMAND_UI(ID_UTIL_TOTAL_PRESSURE, OnUpdateTotalPressure)
ON_COMMAND(ID_UTIL_PRESSURE_REDUCTION, OnPressureReduction)
ON_UPDATE_COMMAND_UI(ID_UTIL_PRESSURE_REDUCTION, OnUpdatePressureReduction)
ON_COMMAND(ID_UTIL_OUTPUT_CARD, OnOutputCard)
ON_UPDATE_COMMAND_UI(ID_UTIL_OUTPUT_CARD, OnUpdateOutputCard)
ON_COMMAND(ID_UTIL_OUTPUT_CHANNELS, OnTableOutputChannels)
ON_UPDATE_COMMAND_UI(ID_UTIL_OUTPUT_CHANNELS, OnUpdateOutputChannels)
ON_COMMAND(ID_UTIL_MANUAL_OUTPUT, OnManualOutputChannels)
ON_UPDATE_COMMAND_UI(ID_UTIL_MANUAL_OUTPUT, OnUpdateManualOutput)
ON_COMMAND(ID_SCAN_PRESENT, OnNoAction)
ON_UPDATE_COMMAND_UI(ID_SCAN_PRESENT, OnUpdateScanPresent)
ON_COMMAND(ID_SCAN_GOTO, OnNoAction)
ON_UPDATE_COMMAND_UI(ID_SCAN_GOTO, OnUpdateNoAction)
ON_COMMAND(ID_UTIL_NO_ACTION, OnNoAction)
END_MESSAGE_MAP()
