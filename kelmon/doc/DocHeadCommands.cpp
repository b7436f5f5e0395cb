/*
 * Carries out the document's head menu commands and sets their enabled and checked states. Each
 * handler reaches the bound head through IDocRecords, the current scan and display through
 * IDocShown, and the scan runner, head port and layout through IDocRoles. Most commands offer to
 * stop a busy scan, or are disabled while it runs unless the scan's kind offers them. CPeakSite is
 * the Peak Tuning dialog's view of this object. OnTune makes the site once and opens a modeless
 * dialog through it, and m_bPeakTuning stays set until the site hears the dialog closed. The
 * site's destructor detaches and destroys a dialog still open.
 */
#include "doc/DocHeadCommands.h"

#include "dialogs/HeadLockDlg.h"
#include "dialogs/HeadLockPassword.h"
#include "dialogs/LeakSensitivityDlg.h"
#include "dialogs/PeakTuningDlg.h"
#include "dialogs/PeakTuningGasDlg.h"
#include "dialogs/SensitivityTuningDlg.h"
#include "displays/Display.h"
#include "doc/DocPageWords.h"
#include "doc/DocRecords.h"
#include "doc/DocRoles.h"
#include "doc/DocShown.h"
#include "doc/HeadPort.h"
#include "doc/KindsShown.h"
#include "doc/LayoutServices.h"
#include "doc/ScanRun.h"
#include "model/AnalogData.h"
#include "foundation/AppUiState.h"
#include "head/Head.h"
#include "res/resource.h"
#include "scans/Scan.h"
#include "model/Table.h"
#include "settings/AppSettings.h"
#include "model/Units.h"

#include <bit>
#include <initializer_list>

namespace
{

// The scan's kind offers a command while the scan runs.
bool ScanOffers(CScan* scan, Offer what)
{
    // Looks up the scan's kind in the kind table; callers must pass a non-null scan.
    return KindTable::KindOffers(scan->GetScanKind(), what);
}

} // namespace

// What the Peak Tuning dialog sees of the document that opened it. The dialog ends on its own
// document even when another window is active by then.
class CDocHeadCommands::CPeakSite : public IPeakTuningSite
{
public:
    explicit CPeakSite(CDocHeadCommands& commands) : m_commands(commands) {}
    // The document goes first: its dialog goes with it, without calling back.
    ~CPeakSite() override
    {
        // The member is cleared before DestroyWindow, which can delete the dialog, so no pointer
        // to it stays behind; dlg is not used after that call.
        CPeakTuningDlg* dlg = m_commands.m_pPeakTuningDlg;
        m_commands.m_pPeakTuningDlg = nullptr;
        if (dlg != nullptr)
        {
            dlg->m_pSite = nullptr;
            // A dialog whose window was never created is only detached.
            if (dlg->GetSafeHwnd())
                dlg->DestroyWindow();
        }
    }

    BOOL IsScanRunning() override
    {
        CScan* scan = m_commands.m_shown.GetCurrentScan();
        return scan != nullptr && scan->IsRunning();
    }
    void StartScan() override { m_commands.m_shown.RunCommand(ID_SCAN_START); }
    // A nonzero high picks the second analog record (index 1), otherwise the first; with no
    // record, name and mass keep the caller's values.
    void GetPeak(int high, CString& name, int& mass) override
    {
        if (CAnalogData* record = m_commands.m_records.GetAnalogSettings(high ? 1 : 0))
        {
            name = record->m_title;
            mass = record->m_tuneMass;
        }
    }
    // Only the two analog records the tuning layout shows (indexes 0 and 1) are saved;
    // RestorePeakDisplays walks the same two.
    void SavePeakDisplays() override
    {
        for (int i = 0; i < 2; ++i)
            if (CAnalogData* record = m_commands.m_records.GetAnalogSettings(i))
                record->SaveState();
    }
    void RestorePeakDisplays() override
    {
        for (int i = 0; i < 2; ++i)
            if (CAnalogData* record = m_commands.m_records.GetAnalogSettings(i))
                record->RestoreState();
    }
    void RebuildDisplay() override
    {
        if (CDisplay* display = m_commands.m_shown.GetCurrentDisplay())
            display->Rebuild();
    }
    CWnd* GetViewWindow() override { return m_commands.m_shown.GetDisplayView(); }
    // Any closing dialog ends the procedure: m_bPeakTuning is cleared even when dlg is not the
    // tracked one.
    void TuningDialogClosed(CPeakTuningDlg* dlg) override
    {
        if (m_commands.m_pPeakTuningDlg == dlg)
            m_commands.m_pPeakTuningDlg = nullptr;
        m_commands.m_bPeakTuning = 0;
    }

private:
    CDocHeadCommands& m_commands;
};

CDocHeadCommands::CDocHeadCommands(IDocRecords& records, IDocShown& shown, IDocPageWords& words,
                                   IDocRoles& roles)
    : m_records(records), m_shown(shown), m_words(words), m_roles(roles)
{
}

CDocHeadCommands::~CDocHeadCommands() = default;

CHead* CDocHeadCommands::Head() const
{
    return m_records.GetHead();
}

IScanRun& CDocHeadCommands::Run()
{
    return m_roles.ScanRun();
}

bool CDocHeadCommands::IsHeadIdle()
{
    CHead* head = Head();
    return head != nullptr && head->IsOnline() && m_shown.GetCurrentScan() != nullptr && !Run().IsScanBusy();
}

// The whole tail words are read, changed and written back, so the other tail fields keep their
// values.
void CDocHeadCommands::SetTuningMass(int32_t mass)
{
    TailWords tail = m_words.GetTailWords();
    tail.tuningMass = mass;
    m_words.SetTailWords(tail);
}

// For the document's other commands: true after telling the user to leave peak tuning first, false
// when no tuning runs.
bool CDocHeadCommands::RefuseWhilePeakTuning()
{
    if (!m_bPeakTuning)
        return false;
    AfxMessageBox(IDS_EXIT_PEAK_TUNING, MB_ICONINFORMATION);
    return true;
}

void CDocHeadCommands::GiveHead(CHead* head)
{
    if (m_pPeakTuningDlg)
        m_pPeakTuningDlg->m_pHead = head;
}

// When RunConnectorList returns false nothing else happens. Otherwise the units recompute
// sensitivity, and a scan that is not busy is attached to the document's scan site again.
void CDocHeadCommands::OnConnectorListSetup()
{
    if (!m_roles.HeadPort().RunConnectorList())
        return;
    if (m_records.GetUnits())
        m_records.GetUnits()->UpdateSensitivity();
    if (m_shown.GetCurrentScan() && !Run().IsScanBusy())
        m_shown.GetCurrentScan()->AttachDocument(&m_shown.GetScanSite());
}

void CDocHeadCommands::OnUpdateConnectorListSetup(CCmdUI* pCmdUI)
{
    // Enable is never called, so the item keeps its default enabled state; only the check follows
    // an online head.
    pCmdUI->SetCheck(Head() != nullptr && Head()->IsOnline() ? 1 : 0);
}

void CDocHeadCommands::OnFilamentOn()
{
    // A busy scan gets an offer to stop instead of the switch; the filament is not switched in
    // this call.
    if (Run().IsScanBusy())
    {
        Run().OfferStopScan();
        return;
    }
    if (Head() == nullptr || !Head()->IsOnline())
        return;
    int on = 0;
    // A failed read of the filament state switches nothing.
    if (!Head()->IsFilamentOn(on))
        return;
    // Toggles the filament: on = 1 sends 0 (off), on = 0 sends 1.
    Head()->SwitchFilamentWithProgress(on ? 0 : 1);
    // Turning the filament off also turns the high voltage off when a CEM is fitted; the head's
    // integer reply is read and ignored.
    if (on && Head()->IsCemPresent())
    {
        Head()->HighVoltageOff();
        int reply = 0;
        Head()->ReadIntReply(reply);
    }
}

void CDocHeadCommands::OnUpdateFilamentOn(CCmdUI* pCmdUI)
{
    // Without a head the item is disabled but its check is left as it was.
    if (Head() == nullptr)
    {
        pCmdUI->Enable(FALSE);
        return;
    }
    if (Head()->IsOnline() && m_shown.GetCurrentScan())
    {
        if (!Run().IsScanBusy())
        {
            pCmdUI->Enable(TRUE);
        }
        else
        {
            // While a scan is busy, the item depends on the kind's kOfferHeadWhileRunning; in this
            // branch the check follows the filament state either way.
            pCmdUI->Enable(ScanOffers(m_shown.GetCurrentScan(), kOfferHeadWhileRunning));
        }
        pCmdUI->SetCheck(Head()->GetFilamentState() ? 1 : 0);
        return;
    }
    pCmdUI->Enable(FALSE);
    pCmdUI->SetCheck(0);
}

void CDocHeadCommands::OnIonizerSettings()
{
    if (Head() == nullptr)
        return;
    CAppUiState::GetInstance();
    Head()->RunIonizerDialog();
    if (m_records.GetUnits())
        m_records.GetUnits()->UpdateSensitivity();
}

void CDocHeadCommands::OnUpdateIonizerSettings(CCmdUI* pCmdUI)
{
    // Without a head the command UI is left untouched; several update handlers below do the same.
    if (Head() == nullptr)
        return;
    pCmdUI->Enable(IsHeadIdle() && !CHeadLockDlg::IsLocked());
}

void CDocHeadCommands::OnCemOn()
{
    if (Run().IsScanBusy())
    {
        Run().OfferStopScan();
        return;
    }
    if (Head() == nullptr)
        return;
    int filament = 0;
    if (!Head()->IsFilamentOn(filament))
        return;
    int highVoltage = 0;
    Head()->IsHighVoltageOn(highVoltage);
    if (!highVoltage)
    {
        // With the filament off the user is only informed: the high voltage is still switched on.
        if (!filament)
            AfxMessageBox(IDS_FILAMENT_OFF_CEM, MB_OK | MB_ICONINFORMATION);
        Head()->HighVoltageOnWithProgress();
    }
    else
    {
        Head()->HighVoltageOffWithProgress();
    }
    // The scan is told the high-voltage state the head reports after the switch.
    if (m_shown.GetCurrentScan())
        m_shown.GetCurrentScan()->OnCemSwitched(Head()->GetHighVoltageState());
}

void CDocHeadCommands::OnUpdateCemOn(CCmdUI* pCmdUI)
{
    if (Head() != nullptr && Head()->IsOnline() && m_shown.GetCurrentScan() && Head()->IsCemPresent())
    {
        // Unlike the filament item, a busy scan here depends on kOfferCemWhileRunning.
        pCmdUI->Enable(!Run().IsScanBusy() || ScanOffers(m_shown.GetCurrentScan(), kOfferCemWhileRunning));
        pCmdUI->SetCheck(Head()->GetHighVoltageState() ? 1 : 0);
        return;
    }
    pCmdUI->Enable(FALSE);
    pCmdUI->SetCheck(0);
}

void CDocHeadCommands::OnCemSettings()
{
    if (Run().IsScanBusy())
    {
        Run().OfferStopScan();
        return;
    }
    if (Head() == nullptr)
        return;
    Head()->RunCemDialog();
    // The pane table, when there is one, takes the CEM state as its common-CEM flag (1 or 0); it
    // may be null here and is still passed on below.
    CTable* table = m_roles.Layout().PaneTable();
    if (table != nullptr)
        table->m_bCommonCem = Head()->GetHighVoltageState() ? 1 : 0;
    // A table below an analog or histogram pane shows the CEM state in its channels: that pane is
    // built again, the spectrum above keeps what it shows.
    const ShownKinds shown = KindsShown(m_shown);
    const KindRow* upper = KindTable::PaneRow(shown, 0);
    const KindRow* lower = KindTable::PaneRow(shown, 1);
    // Only a layout whose lower row offers kOfferDetectorState and whose upper row offers
    // kOfferSpectrum rebuilds pane 1. Any other pair rebuilds nothing.
    if (lower != nullptr && lower->Offers(kOfferDetectorState) && upper != nullptr &&
        upper->Offers(kOfferSpectrum))
        if (CDisplay* bottom = m_shown.GetCurrentDisplay()->GetPane(1))
            bottom->Rebuild();
    m_roles.Layout().RefreshTableEditor(table);
}

void CDocHeadCommands::OnUpdateCemSettings(CCmdUI* pCmdUI)
{
    if (Head() == nullptr)
        return;
    if (Head()->IsOnline() && m_shown.GetCurrentScan())
    {
        pCmdUI->Enable(!Run().IsScanBusy() || ScanOffers(m_shown.GetCurrentScan(), kOfferHeadWhileRunning));
        return;
    }
    pCmdUI->Enable(FALSE);
}

void CDocHeadCommands::OnCalibrateDetector()
{
    if (Head() != nullptr)
        Head()->CalibrateWithProgress();
}

void CDocHeadCommands::OnUpdateCalibrateDetector(CCmdUI* pCmdUI)
{
    if (Head() == nullptr)
        return;
    pCmdUI->Enable(IsHeadIdle());
}

void CDocHeadCommands::OnDegas()
{
    if (Head() != nullptr)
        Head()->DegasWithProgress();
}

void CDocHeadCommands::OnUpdateDegas(CCmdUI* pCmdUI)
{
    if (Head() == nullptr)
        return;
    // Degas is never offered for heads of the DUX family.
    pCmdUI->Enable(IsHeadIdle() && !CHeadLockDlg::IsLocked() && Head()->GetHeadFamily() != HEAD_FAMILY_DUX);
}

void CDocHeadCommands::OnHeadReset()
{
    if (Head() == nullptr)
        return;
    Head()->InitializeWithProgress();
    // A reset marks the document modified.
    m_shown.SetModifiedFlag(TRUE);
}

void CDocHeadCommands::OnUpdateHeadReset(CCmdUI* pCmdUI)
{
    if (Head() == nullptr)
        return;
    pCmdUI->Enable(IsHeadIdle());
}

void CDocHeadCommands::OnGasSelection()
{
    CAnalogData* low = m_records.GetAnalogSettings(0);
    CAnalogData* high = m_records.GetAnalogSettings(1);
    // The dialog edits these copies of the two analog peaks; the records change only when it
    // returns IDOK.
    PeakReference lowPeak, highPeak;
    if (low)
        lowPeak = {low->m_title, low->m_tuneMass};
    if (high)
        highPeak = {high->m_title, high->m_tuneMass};
    CPeakTuningGasDlg dlg;
    dlg.m_pLow = &lowPeak;
    dlg.m_pHigh = &highPeak;
    // A mass range under 100 leaves the dialog's own maximum mass.
    if (Head() != nullptr && Head()->GetMassRange() >= 100)
        dlg.m_nMaxMass = Head()->GetMassRange();
    if (dlg.DoModal() != IDOK)
        return;
    if (low)
    {
        low->m_title = lowPeak.name;
        low->m_tuneMass = lowPeak.mass;
    }
    if (high)
    {
        high->m_title = highPeak.name;
        high->m_tuneMass = highPeak.mass;
    }
    m_shown.SetModifiedFlag(TRUE);
    m_shown.UpdateViews();
    // A tune asked for in the dialog starts peak tuning once the new peaks are stored and the
    // views updated.
    if (dlg.m_bTuneRequested)
        OnTune();
}

void CDocHeadCommands::OnUpdateGasSelection(CCmdUI* pCmdUI)
{
    // Also the state of Tune. Disabled during peak tuning, with no scan or display, with an
    // offline head, while head parameters are locked, or while a scan is busy.
    pCmdUI->Enable(m_shown.GetCurrentScan() && m_shown.GetCurrentDisplay() != nullptr && Head() != nullptr &&
                   !m_bPeakTuning && Head()->IsOnline() && !CHeadLockDlg::IsLocked() && !Run().IsScanBusy());
}

void CDocHeadCommands::OnTune()
{
    // One Peak Tuning dialog per document: Tune does nothing while one is open.
    if (Head() == nullptr || m_pPeakTuningDlg != nullptr)
        return;
    // The site is made once and kept for the rest of this object's life; later dialogs reuse it.
    if (!m_pPeakTuningSite)
        m_pPeakTuningSite = std::make_shared<CPeakSite>(*this);
    // Stops the head's scan, reads RS, RI, DS and DI and creates the window; null (and nothing
    // left open) when any of it fails.
    m_pPeakTuningDlg = CPeakTuningDlg::Open(m_pPeakTuningSite.get(), Head(), nullptr);
    if (m_pPeakTuningDlg == nullptr)
        return;
    // The two reference peaks side by side: analog mode in the analog split layout. Routed as
    // commands, so the layout switch is the one the menu runs.
    m_shown.RunCommand(ID_MODE_ANALOG);
    m_shown.RunCommand(ID_SPLIT_ANALOG);
    // Cleared again through the site's TuningDialogClosed.
    m_bPeakTuning = 1;
}

void CDocHeadCommands::OnUpdateTune(CCmdUI* pCmdUI)
{
    OnUpdateGasSelection(pCmdUI);
}

void CDocHeadCommands::OnSensitivityTuning()
{
    if (Head() == nullptr)
        return;
    CSensitivityTuningDlg dlg;
    // The head's scan is stopped before any of its state is read.
    Head()->StopScan();
    int filament = 0;
    if (!Head()->IsFilamentOn(filament))
        return;
    if (!filament)
    {
        // Declining either of the first two questions ends the command without the dialog; the
        // calibration question only decides whether to calibrate.
        if (AfxMessageBox(IDS_FILAMENT_ON_FIRST, MB_YESNO) != IDYES)
            return;
        Head()->FilamentOnAndWait();
    }
    int highVoltage = 0;
    if (Head()->IsCemPresent() && Head()->IsHighVoltageOn(highVoltage) && highVoltage)
    {
        if (AfxMessageBox(IDS_CEM_OFF_FIRST, MB_YESNO) != IDYES)
            return;
        Head()->HighVoltageOffWithProgress();
    }
    if (AfxMessageBox(IDS_CALIBRATE_FIRST, MB_YESNO) == IDYES)
        Head()->CalibrateWithProgress();
    dlg.m_pHead = Head();
    dlg.m_pUnits = m_records.GetUnits();
    // A failed ST or SP query ends the command; otherwise the dialog starts on the values read.
    if (!Head()->QueryST(dlg.m_fST) || !Head()->QuerySP(dlg.m_fSP))
        return;
    // A document that never tuned keeps the dialog's own mass.
    if (const int32_t mass = m_words.GetTailWords().tuningMass; mass >= 2 && mass <= 200)
        dlg.m_nMass = mass;
    // The DoModal result is not tested: the dialog's mass is stored and sensitivity updated
    // however it closes.
    dlg.DoModal();
    SetTuningMass(dlg.m_nMass);
    if (m_records.GetUnits())
        m_records.GetUnits()->UpdateSensitivity();
}

void CDocHeadCommands::OnUpdateSensitivityTuning(CCmdUI* pCmdUI)
{
    if (Head() == nullptr)
        return;
    pCmdUI->Enable(IsHeadIdle() && !CHeadLockDlg::IsLocked());
}

void CDocHeadCommands::OnLeakRateTuning()
{
    CLeakSensitivityDlg dlg;
    CAppSettings* settings = CAppSettings::GetInstance();
    // The leak factor shown is the one just loaded from the settings key; on IDOK the edited
    // factor is saved back to it.
    settings->LoadSettingsKey();
    // The calibrated leak's rate is kept in the document's word by its bits.
    dlg.m_fLeakRate = std::bit_cast<float>(m_nLeakRateTuning);
    dlg.m_fFactor = settings->m_leakFactor;
    // The stored mass is accepted from 2 to 300, wider than sensitivity tuning's 2 to 200: a
    // stored 250 is used here but not there.
    if (const int32_t mass = m_words.GetTailWords().tuningMass; mass >= 2 && mass <= 300)
        dlg.m_nMass = mass;
    dlg.m_pHead = Head();
    dlg.m_pUnits = m_records.GetUnits();
    if (dlg.DoModal() != IDOK)
        return;
    // The float's bits go back into the word unchanged; for example, 1.0f is kept as 0x3F800000.
    m_nLeakRateTuning = std::bit_cast<int32_t>(dlg.m_fLeakRate);
    SetTuningMass(dlg.m_nMass);
    settings->m_leakFactor = dlg.m_fFactor;
    settings->SaveSettingsKey();
}

void CDocHeadCommands::OnUpdateLeakRateTuning(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_shown.GetCurrentScan() && Head() != nullptr && Head()->IsOnline() &&
                   !CHeadLockDlg::IsLocked() && !Run().IsScanBusy());
}

void CDocHeadCommands::OnLockHeadParams()
{
    CHeadLockDlg dlg;
    dlg.DoModal();
    // The password is stored after the dialog, whatever the dialog returned.
    StoreHeadLockPassword();
}

void CDocHeadCommands::OnUpdateLockHeadParams(CCmdUI* pCmdUI)
{
    const int locked = CHeadLockDlg::IsLocked();
    pCmdUI->SetCheck(locked ? 1 : 0);
    CWnd* main = AfxGetMainWnd();
    CMenu* menu = main ? main->GetMenu() : nullptr;
    // On each menu update the item's text is rewritten to name the action a click takes: Unlock
    // while locked, Lock otherwise.
    if (menu)
        menu->ModifyMenu(ID_HEAD_LOCK, MF_BYCOMMAND | MF_STRING, ID_HEAD_LOCK,
                         locked ? "Unlock Head Parameters" : "Lock Head Parameters");
}

void CDocHeadCommands::OnGetHeadInfo()
{
    if (Head() != nullptr)
        Head()->ShowInfoDialog();
}

void CDocHeadCommands::OnUpdateGetHeadInfo(CCmdUI* pCmdUI)
{
    if (Head() == nullptr)
        return;
    // Head information also needs a current display.
    pCmdUI->Enable(IsHeadIdle() && m_shown.GetCurrentDisplay() != nullptr);
}

// The commands it takes, with their menu states; the document routes them here.
BEGIN_MESSAGE_MAP(CDocHeadCommands, CCmdTarget)
ON_COMMAND(ID_HEAD_CONNECTOR_LIST, OnConnectorListSetup)
ON_UPDATE_COMMAND_UI(ID_HEAD_CONNECTOR_LIST, OnUpdateConnectorListSetup)
ON_COMMAND(ID_HEAD_FILAMENT, OnFilamentOn)
ON_UPDATE_COMMAND_UI(ID_HEAD_FILAMENT, OnUpdateFilamentOn)
ON_COMMAND(ID_HEAD_IONIZER, OnIonizerSettings)
ON_UPDATE_COMMAND_UI(ID_HEAD_IONIZER, OnUpdateIonizerSettings)
ON_COMMAND(ID_HEAD_CEM, OnCemOn)
ON_UPDATE_COMMAND_UI(ID_HEAD_CEM, OnUpdateCemOn)
ON_COMMAND(ID_HEAD_CEM_SETTINGS, OnCemSettings)
ON_UPDATE_COMMAND_UI(ID_HEAD_CEM_SETTINGS, OnUpdateCemSettings)
ON_COMMAND(ID_HEAD_CALIBRATE, OnCalibrateDetector)
ON_UPDATE_COMMAND_UI(ID_HEAD_CALIBRATE, OnUpdateCalibrateDetector)
ON_COMMAND(ID_HEAD_DEGAS, OnDegas)
ON_UPDATE_COMMAND_UI(ID_HEAD_DEGAS, OnUpdateDegas)
ON_COMMAND(ID_HEAD_RESET, OnHeadReset)
ON_UPDATE_COMMAND_UI(ID_HEAD_RESET, OnUpdateHeadReset)
ON_COMMAND(ID_HEAD_GAS_SELECTION, OnGasSelection)
ON_UPDATE_COMMAND_UI(ID_HEAD_GAS_SELECTION, OnUpdateGasSelection)
ON_COMMAND(ID_HEAD_TUNE, OnTune)
ON_UPDATE_COMMAND_UI(ID_HEAD_TUNE, OnUpdateTune)
ON_COMMAND(ID_HEAD_SENSITIVITY_TUNING, OnSensitivityTuning)
ON_UPDATE_COMMAND_UI(ID_HEAD_SENSITIVITY_TUNING, OnUpdateSensitivityTuning)
ON_COMMAND(ID_HEAD_LEAKRATE_TUNING, OnLeakRateTuning)
ON_UPDATE_COMMAND_UI(ID_HEAD_LEAKRATE_TUNING, OnUpdateLeakRateTuning)
ON_COMMAND(ID_HEAD_LOCK, OnLockHeadParams)
ON_UPDATE_COMMAND_UI(ID_HEAD_LOCK, OnUpdateLockHeadParams)
ON_COMMAND(ID_HEAD_INFO, OnGetHeadInfo)
ON_UPDATE_COMMAND_UI(ID_HEAD_INFO, OnUpdateGetHeadInfo)
END_MESSAGE_MAP()
