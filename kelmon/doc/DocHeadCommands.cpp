#include "doc/DocHeadCommands.h"

#include "dialogs/HeadLockDlg.h"
#include "dialogs/HeadLockPassword.h"
#include "dialogs/LeakSensitivityDlg.h"
#include "dialogs/PeakTuningDlg.h"
#include "dialogs/PeakTuningGasDlg.h"
#include "dialogs/SensitivityTuningDlg.h"
#include "displays/Display.h"
#include "model/AnalogData.h"
#include "doc/KindsShown.h"
#include "doc/KelDoc.h"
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

// What the Peak Tuning dialog sees of the document that opened it. The dialog ends on its own
// document even when another window is active by then.
class CDocPeakTuningSite : public IPeakTuningSite
{
public:
    explicit CDocPeakTuningSite(CKelDoc& doc) : m_doc(doc) {}
    // The document goes first: its dialog goes with it, without calling back.
    ~CDocPeakTuningSite() override
    {
        CPeakTuningDlg* dlg = m_doc.m_pPeakTuningDlg;
        m_doc.m_pPeakTuningDlg = nullptr;
        if (dlg != nullptr)
        {
            dlg->m_pSite = nullptr;
            if (dlg->GetSafeHwnd())
                dlg->DestroyWindow();
        }
    }

    BOOL IsScanRunning() override
    {
        CScan* scan = m_doc.GetCurrentScan();
        return scan != nullptr && scan->IsRunning();
    }
    void StartScan() override { m_doc.OnCmdMsg(ID_SCAN_START, CN_COMMAND, nullptr, nullptr); }
    void GetPeak(int high, CString& name, int& mass) override
    {
        if (CAnalogData* record = m_doc.GetAnalogSettings(high ? 1 : 0))
        {
            name = record->m_title;
            mass = record->m_tuneMass;
        }
    }
    void SavePeakDisplays() override
    {
        for (int i = 0; i < 2; ++i)
            if (CAnalogData* record = m_doc.GetAnalogSettings(i))
                record->SaveState();
    }
    void RestorePeakDisplays() override
    {
        for (int i = 0; i < 2; ++i)
            if (CAnalogData* record = m_doc.GetAnalogSettings(i))
                record->RestoreState();
    }
    void RebuildDisplay() override
    {
        if (CDisplay* display = m_doc.GetCurrentDisplay())
            display->Rebuild();
    }
    CWnd* GetViewWindow() override
    {
        POSITION pos = m_doc.GetFirstViewPosition();
        return pos ? m_doc.GetNextView(pos) : nullptr;
    }
    void TuningDialogClosed(CPeakTuningDlg* dlg) override
    {
        if (m_doc.m_pPeakTuningDlg == dlg)
            m_doc.m_pPeakTuningDlg = nullptr;
        m_doc.m_bPeakTuning = 0;
    }

private:
    CKelDoc& m_doc;
};

// The scan's kind offers a command while the scan runs.
bool ScanOffers(CScan* scan, Offer what)
{
    return KindTable::KindOffers(scan->GetScanKind(), what);
}

} // namespace

void CDocHeadCommands::OnConnectorListSetup()
{
    if (m_doc.m_bReleaseLock)
        return;
    m_doc.m_bReleaseLock = 1;
    m_doc.RunConnectorDialog();
    if (m_doc.GetUnits())
        m_doc.GetUnits()->UpdateSensitivity();
    if (m_doc.GetCurrentScan() && !m_doc.IsScanBusy())
        m_doc.GetCurrentScan()->AttachDocument(&m_doc);
    m_doc.m_bReleaseLock = 0;
}

void CDocHeadCommands::OnUpdateConnectorListSetup(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(m_doc.m_pHead != nullptr && m_doc.m_pHead->IsOnline() ? 1 : 0);
}

void CDocHeadCommands::OnFilamentOn()
{
    if (m_doc.IsScanBusy())
    {
        m_doc.OfferStopScan();
        return;
    }
    if (m_doc.m_pHead == nullptr || !m_doc.m_pHead->IsOnline())
        return;
    int on = 0;
    if (!m_doc.m_pHead->IsFilamentOn(on))
        return;
    m_doc.m_pHead->SwitchFilamentWithProgress(on ? 0 : 1);
    if (on && m_doc.m_pHead->IsCemPresent())
    {
        m_doc.m_pHead->HighVoltageOff();
        int reply = 0;
        m_doc.m_pHead->ReadIntReply(reply);
    }
}

void CDocHeadCommands::OnUpdateFilamentOn(CCmdUI* pCmdUI)
{
    if (m_doc.m_pHead == nullptr)
    {
        pCmdUI->Enable(FALSE);
        return;
    }
    if (m_doc.m_pHead->IsOnline() && m_doc.GetCurrentScan())
    {
        if (!m_doc.IsScanBusy())
        {
            pCmdUI->Enable(TRUE);
        }
        else
        {
            pCmdUI->Enable(ScanOffers(m_doc.GetCurrentScan(), kOfferHeadWhileRunning));
        }
        pCmdUI->SetCheck(m_doc.m_pHead->GetFilamentState() ? 1 : 0);
        return;
    }
    pCmdUI->Enable(FALSE);
    pCmdUI->SetCheck(0);
}

void CDocHeadCommands::OnIonizerSettings()
{
    if (m_doc.m_pHead == nullptr)
        return;
    CAppUiState::GetInstance();
    m_doc.m_pHead->RunIonizerDialog();
    if (m_doc.GetUnits())
        m_doc.GetUnits()->UpdateSensitivity();
}

void CDocHeadCommands::OnUpdateIonizerSettings(CCmdUI* pCmdUI)
{
    if (m_doc.m_pHead == nullptr)
        return;
    pCmdUI->Enable(m_doc.IsHeadIdle() && !CHeadLockDlg::IsLocked());
}

void CDocHeadCommands::OnCemOn()
{
    if (m_doc.IsScanBusy())
    {
        m_doc.OfferStopScan();
        return;
    }
    if (m_doc.m_pHead == nullptr)
        return;
    int filament = 0;
    if (!m_doc.m_pHead->IsFilamentOn(filament))
        return;
    int highVoltage = 0;
    m_doc.m_pHead->IsHighVoltageOn(highVoltage);
    if (!highVoltage)
    {
        if (!filament)
            AfxMessageBox(IDS_FILAMENT_OFF_CEM, MB_OK | MB_ICONINFORMATION);
        m_doc.m_pHead->HighVoltageOnWithProgress();
    }
    else
    {
        m_doc.m_pHead->HighVoltageOffWithProgress();
    }
    if (m_doc.GetCurrentScan())
        m_doc.GetCurrentScan()->OnCemSwitched(m_doc.m_pHead->GetHighVoltageState());
}

void CDocHeadCommands::OnUpdateCemOn(CCmdUI* pCmdUI)
{
    if (m_doc.m_pHead != nullptr && m_doc.m_pHead->IsOnline() && m_doc.GetCurrentScan() &&
        m_doc.m_pHead->IsCemPresent())
    {
        pCmdUI->Enable(!m_doc.IsScanBusy() ||
                       ScanOffers(m_doc.GetCurrentScan(), kOfferCemWhileRunning));
        pCmdUI->SetCheck(m_doc.m_pHead->GetHighVoltageState() ? 1 : 0);
        return;
    }
    pCmdUI->Enable(FALSE);
    pCmdUI->SetCheck(0);
}

void CDocHeadCommands::OnCemSettings()
{
    if (m_doc.IsScanBusy())
    {
        m_doc.OfferStopScan();
        return;
    }
    if (m_doc.m_pHead == nullptr)
        return;
    m_doc.m_pHead->RunCemDialog();
    CTable* table = m_doc.PaneTable();
    if (table != nullptr)
        table->m_bCommonCem = m_doc.m_pHead->GetHighVoltageState() ? 1 : 0;
    // A table below an analog or histogram pane shows the CEM state in its channels.
    const ShownKinds shown = KindsShown(m_doc);
    const KindRow* upper = KindTable::PaneRow(shown, 0);
    const KindRow* lower = KindTable::PaneRow(shown, 1);
    if (lower != nullptr && lower->Offers(kOfferDetectorState) && upper != nullptr && upper->Offers(kOfferSpectrum))
        m_doc.m_pCurrentDisplay->Rebuild();
    m_doc.RefreshTableEditor(table);
}

void CDocHeadCommands::OnUpdateCemSettings(CCmdUI* pCmdUI)
{
    if (m_doc.m_pHead == nullptr)
        return;
    if (m_doc.m_pHead->IsOnline() && m_doc.GetCurrentScan())
    {
        pCmdUI->Enable(!m_doc.IsScanBusy() ||
                       ScanOffers(m_doc.GetCurrentScan(), kOfferHeadWhileRunning));
        return;
    }
    pCmdUI->Enable(FALSE);
}

void CDocHeadCommands::OnCalibrateDetector()
{
    if (m_doc.m_pHead != nullptr)
        m_doc.m_pHead->CalibrateWithProgress();
}

void CDocHeadCommands::OnUpdateCalibrateDetector(CCmdUI* pCmdUI)
{
    if (m_doc.m_pHead == nullptr)
        return;
    pCmdUI->Enable(m_doc.IsHeadIdle());
}

void CDocHeadCommands::OnDegas()
{
    if (m_doc.m_pHead != nullptr)
        m_doc.m_pHead->DegasWithProgress();
}

void CDocHeadCommands::OnUpdateDegas(CCmdUI* pCmdUI)
{
    if (m_doc.m_pHead == nullptr)
        return;
    pCmdUI->Enable(m_doc.IsHeadIdle() && !CHeadLockDlg::IsLocked() &&
                   m_doc.m_pHead->GetHeadFamily() != HEAD_FAMILY_DUX);
}

void CDocHeadCommands::OnHeadReset()
{
    if (m_doc.m_pHead == nullptr)
        return;
    m_doc.m_pHead->InitializeWithProgress();
    m_doc.SetModifiedFlag(TRUE);
}

void CDocHeadCommands::OnUpdateHeadReset(CCmdUI* pCmdUI)
{
    if (m_doc.m_pHead == nullptr)
        return;
    pCmdUI->Enable(m_doc.IsHeadIdle());
}

void CDocHeadCommands::OnGasSelection()
{
    CAnalogData* low = m_doc.GetAnalogSettings(0);
    CAnalogData* high = m_doc.GetAnalogSettings(1);
    PeakReference lowPeak, highPeak;
    if (low)
        lowPeak = {low->m_title, low->m_tuneMass};
    if (high)
        highPeak = {high->m_title, high->m_tuneMass};
    CPeakTuningGasDlg dlg;
    dlg.m_pLow = &lowPeak;
    dlg.m_pHigh = &highPeak;
    if (m_doc.m_pHead != nullptr && m_doc.m_pHead->GetMassRange() >= 100)
        dlg.m_nMaxMass = m_doc.m_pHead->GetMassRange();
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
    m_doc.SetModifiedFlag(TRUE);
    m_doc.UpdateAllViews(nullptr);
    if (dlg.m_bTuneRequested)
        OnTune();
}

void CDocHeadCommands::OnUpdateGasSelection(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_doc.GetCurrentScan() && m_doc.m_pCurrentDisplay != nullptr && m_doc.m_pHead != nullptr &&
                   !m_doc.m_bPeakTuning && m_doc.m_pHead->IsOnline() && !CHeadLockDlg::IsLocked() &&
                   !m_doc.IsScanBusy());
}

void CDocHeadCommands::OnTune()
{
    if (m_doc.m_pHead == nullptr || m_doc.m_pPeakTuningDlg != nullptr)
        return;
    if (!m_doc.m_pPeakTuningSite)
        m_doc.m_pPeakTuningSite = std::make_shared<CDocPeakTuningSite>(m_doc);
    // Stops the head's scan, reads RS, RI, DS and DI and creates the window; null (and nothing
    // left open) when any of it fails.
    m_doc.m_pPeakTuningDlg = CPeakTuningDlg::Open(m_doc.m_pPeakTuningSite.get(), m_doc.m_pHead, nullptr);
    if (m_doc.m_pPeakTuningDlg == nullptr)
        return;
    // The two reference peaks side by side: analog mode in the analog split layout. Routed as
    // commands, so the layout switch is the one the menu runs.
    m_doc.OnCmdMsg(ID_MODE_ANALOG, CN_COMMAND, nullptr, nullptr);
    m_doc.OnCmdMsg(ID_SPLIT_ANALOG, CN_COMMAND, nullptr, nullptr);
    m_doc.m_bPeakTuning = 1;
}

void CDocHeadCommands::OnUpdateTune(CCmdUI* pCmdUI)
{
    OnUpdateGasSelection(pCmdUI);
}

void CDocHeadCommands::OnSensitivityTuning()
{
    if (m_doc.m_pHead == nullptr)
        return;
    CSensitivityTuningDlg dlg;
    m_doc.m_pHead->StopScan();
    int filament = 0;
    if (!m_doc.m_pHead->IsFilamentOn(filament))
        return;
    if (!filament)
    {
        if (AfxMessageBox(IDS_FILAMENT_ON_FIRST, MB_YESNO) != IDYES)
            return;
        m_doc.m_pHead->FilamentOnAndWait();
    }
    int highVoltage = 0;
    if (m_doc.m_pHead->IsCemPresent() && m_doc.m_pHead->IsHighVoltageOn(highVoltage) && highVoltage)
    {
        if (AfxMessageBox(IDS_CEM_OFF_FIRST, MB_YESNO) != IDYES)
            return;
        m_doc.m_pHead->HighVoltageOffWithProgress();
    }
    if (AfxMessageBox(IDS_CALIBRATE_FIRST, MB_YESNO) == IDYES)
        m_doc.m_pHead->CalibrateWithProgress();
    dlg.m_pHead = m_doc.m_pHead;
    dlg.m_pUnits = m_doc.GetUnits();
    if (!m_doc.m_pHead->QueryST(dlg.m_fST) || !m_doc.m_pHead->QuerySP(dlg.m_fSP))
        return;
    // A document that never tuned keeps the dialog's own mass.
    if (m_doc.m_nTuningMass >= 2 && m_doc.m_nTuningMass <= 200)
        dlg.m_nMass = m_doc.m_nTuningMass;
    dlg.DoModal();
    m_doc.m_nTuningMass = dlg.m_nMass;
    if (m_doc.GetUnits())
        m_doc.GetUnits()->UpdateSensitivity();
}

void CDocHeadCommands::OnUpdateSensitivityTuning(CCmdUI* pCmdUI)
{
    if (m_doc.m_pHead == nullptr)
        return;
    pCmdUI->Enable(m_doc.IsHeadIdle() && !CHeadLockDlg::IsLocked());
}

void CDocHeadCommands::OnLeakRateTuning()
{
    CLeakSensitivityDlg dlg;
    CAppSettings* settings = CAppSettings::GetInstance();
    settings->LoadSettingsKey();
    // The calibrated leak's rate is kept in the document's word by its bits.
    dlg.m_fLeakRate = std::bit_cast<float>(m_doc.m_nLeakRateTuning);
    dlg.m_fFactor = settings->m_leakFactor;
    if (m_doc.m_nTuningMass >= 2 && m_doc.m_nTuningMass <= 300)
        dlg.m_nMass = m_doc.m_nTuningMass;
    dlg.m_pHead = m_doc.m_pHead;
    dlg.m_pUnits = m_doc.GetUnits();
    if (dlg.DoModal() != IDOK)
        return;
    m_doc.m_nLeakRateTuning = std::bit_cast<int32_t>(dlg.m_fLeakRate);
    m_doc.m_nTuningMass = dlg.m_nMass;
    settings->m_leakFactor = dlg.m_fFactor;
    settings->SaveSettingsKey();
}

void CDocHeadCommands::OnUpdateLeakRateTuning(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_doc.GetCurrentScan() && m_doc.m_pHead != nullptr && m_doc.m_pHead->IsOnline() &&
                   !CHeadLockDlg::IsLocked() && !m_doc.IsScanBusy());
}

void CDocHeadCommands::OnLockHeadParams()
{
    CHeadLockDlg dlg;
    dlg.DoModal();
    StoreHeadLockPassword();
}

void CDocHeadCommands::OnUpdateLockHeadParams(CCmdUI* pCmdUI)
{
    const int locked = CHeadLockDlg::IsLocked();
    pCmdUI->SetCheck(locked ? 1 : 0);
    CWnd* main = AfxGetMainWnd();
    CMenu* menu = main ? main->GetMenu() : nullptr;
    if (menu)
        menu->ModifyMenu(ID_HEAD_LOCK, MF_BYCOMMAND | MF_STRING, ID_HEAD_LOCK,
                         locked ? "Unlock Head Parameters" : "Lock Head Parameters");
}

void CDocHeadCommands::OnGetHeadInfo()
{
    if (m_doc.m_pHead != nullptr)
        m_doc.m_pHead->ShowInfoDialog();
}

void CDocHeadCommands::OnUpdateGetHeadInfo(CCmdUI* pCmdUI)
{
    if (m_doc.m_pHead == nullptr)
        return;
    pCmdUI->Enable(m_doc.IsHeadIdle() && m_doc.m_pCurrentDisplay != nullptr);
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
