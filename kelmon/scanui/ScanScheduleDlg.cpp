/*
 * Runs the general scan schedule dialog. LoadFromScan copies the scan's mode, count and trigger
 * period into the members, ShowValues puts them into the radios and edits, and UpdateModeStates
 * enables the period and count fields from whichever mode radio is checked. The unit radios only
 * move the period's lower bound, which DoDataExchange enforces. Apply reads the radios and edits
 * back, then writes the units, the period in seconds, the mode and the count to the scan and calls
 * FinishApply. While EnableControls has greyed the dialog, m_bGreyed keeps UpdateModeStates from
 * enabling fields again.
 */
#include "scanui/ScanScheduleDlg.h"

#include "scanui/PeriodMinutes.h"
#include "scans/Scan.h"

#include <cmath>

IMPLEMENT_DYNAMIC(CScanScheduleDlg, CBaseScheduleDlg)

BEGIN_MESSAGE_MAP(CScanScheduleDlg, CBaseScheduleDlg)
ON_BN_CLICKED(IDC_SCHEDULE_SINGLE, OnModeClicked)
ON_BN_CLICKED(IDC_SCHEDULE_CONTINUOUS, OnModeClicked)
ON_BN_CLICKED(IDC_SCHEDULE_TRIGGERED, OnModeClicked)
ON_BN_CLICKED(IDC_SCHEDULE_NSCANS, OnModeClicked)
ON_BN_CLICKED(IDC_SCHEDULE_SECONDS, OnSeconds)
ON_BN_CLICKED(IDC_SCHEDULE_MINUTES, OnMinutes)
ON_BN_CLICKED(ID_HELP, OnHelp)
END_MESSAGE_MAP()

CScanScheduleDlg::CScanScheduleDlg(CWnd* pParent) : CScanScheduleDlgBase(IDD, pParent) {}

void CScanScheduleDlg::DoDataExchange(CDataExchange* pDX)
{
    CBaseScheduleDlg::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_SCHEDULE_COUNT, m_nScans);
    // The count is checked on every Apply, whichever mode is chosen.
    DDV_MinMaxUInt(pDX, m_nScans, 2, 1000);
    DDX_Text(pDX, IDC_SCHEDULE_PERIOD, m_nTriggerPeriod);
    // The lower bound follows the unit radio, through OnSeconds and OnMinutes; nothing here
    // changes the upper bound.
    DDV_MinMaxInt(pDX, m_nTriggerPeriod, m_nPeriodLower, m_nPeriodUpper);
}

void CScanScheduleDlg::LoadFromScan()
{
    if (!m_pScan)
        return;
    int seconds = 0;
    m_pScan->EstimateSweepTime(seconds);
    m_nMinSeconds = seconds;
    m_nMinMinutes = kel::period::MinutesCovering(m_nMinSeconds);
    // The scan keeps its period as a float in seconds; the cast drops any fraction.
    m_nTriggerPeriod = static_cast<int>(m_pScan->GetTriggerPeriod());
    // The sweep estimate in whole seconds is the shortest period allowed. For example, a 5 s sweep
    // and a stored period of 3 s show a period of 5.
    if (m_nTriggerPeriod < m_nMinSeconds)
        m_nTriggerPeriod = m_nMinSeconds;
    // Taken after the clamp but before any conversion to minutes, so Apply can compare against the
    // seconds actually shown.
    m_nLoadedSeconds = m_nTriggerPeriod;
    // Any units value other than 1 is treated as seconds.
    m_nPeriodUnits = m_pScan->GetPeriodUnits() == 1 ? 1 : 0;
    if (m_nPeriodUnits == 0)
        m_nPeriodLower = m_nMinSeconds;
    else
    {
        m_nPeriodLower = m_nMinMinutes;
        // In minutes the field shows MinutesUp of the seconds, and never less than the minutes one
        // sweep needs.
        m_nTriggerPeriod = kel::period::MinutesUp(m_nTriggerPeriod);
        if (m_nTriggerPeriod < m_nMinMinutes)
            m_nTriggerPeriod = m_nMinMinutes;
    }
    int mode = m_pScan->GetScanMode();
    // When the kind removes the n-scans choice, a scan left in that mode is switched to single
    // mode on the scan itself, before any Apply.
    if (m_nKindValue == kKindWithoutNScans && mode == SCAN_MODE_NSCANS)
    {
        m_pScan->SetScanMode(SCAN_MODE_SINGLE);
        mode = SCAN_MODE_SINGLE;
    }
    m_bSingle = mode == SCAN_MODE_SINGLE;
    m_bContinuous = mode == SCAN_MODE_CONTINUOUS;
    m_bTriggered = mode == SCAN_MODE_TRIGGERED;
    m_bNScans = mode == SCAN_MODE_NSCANS;
    const int scans = m_pScan->GetNumberOfScans();
    // A count of zero or less shows 2, the smallest value the exchange accepts.
    m_nScans = scans > 0 ? static_cast<UINT>(scans) : 2;
}

void CScanScheduleDlg::ShowValues()
{
    if (!m_hWnd)
        return;
    // The radios are set by hand because DoDataExchange exchanges only the count and the period.
    CheckDlgButton(IDC_SCHEDULE_SINGLE, m_bSingle ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_SCHEDULE_CONTINUOUS, m_bContinuous ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_SCHEDULE_TRIGGERED, m_bTriggered ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_SCHEDULE_NSCANS, m_bNScans ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_SCHEDULE_SECONDS, m_nPeriodUnits == 0 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_SCHEDULE_MINUTES, m_nPeriodUnits == 1 ? BST_CHECKED : BST_UNCHECKED);
    UpdateData(FALSE);
    // Must come after the radios are set, since it reads their checked state rather than the
    // members.
    UpdateModeStates();
}

void CScanScheduleDlg::UpdateModeStates()
{
    if (!m_hWnd || m_bGreyed)
        return;
    // Live radio states are read, so a mode click not yet applied already changes which fields are
    // enabled.
    const bool triggered = IsDlgButtonChecked(IDC_SCHEDULE_TRIGGERED) == BST_CHECKED;
    const bool nScans = IsDlgButtonChecked(IDC_SCHEDULE_NSCANS) == BST_CHECKED;
    const bool countAllowed = m_nKindValue != kKindWithoutNScans;
    // The unit radios and period edit are live only in triggered mode. The count is live only in
    // n-scans mode, and only when the kind allows it.
    GetDlgItem(IDC_SCHEDULE_SECONDS)->EnableWindow(triggered);
    GetDlgItem(IDC_SCHEDULE_MINUTES)->EnableWindow(triggered);
    GetDlgItem(IDC_SCHEDULE_PERIOD)->EnableWindow(triggered);
    GetDlgItem(IDC_SCHEDULE_COUNT)->EnableWindow(nScans && countAllowed);
    GetDlgItem(IDC_SCHEDULE_NSCANS)->EnableWindow(countAllowed);
}

BOOL CScanScheduleDlg::OnInitDialog()
{
    // The members are loaded before the base initialisation, so any data exchange it runs shows
    // the scan's values.
    LoadFromScan();
    CBaseScheduleDlg::OnInitDialog();
    ShowValues();
    return TRUE;
}

void CScanScheduleDlg::ReloadSchedule()
{
    LoadFromScan();
    ShowValues();
}

void CScanScheduleDlg::EnableControls(BOOL bEnable)
{
    CBaseScheduleDlg::EnableControls(bEnable);
    // Clearing the flag before UpdateModeStates runs lets it grey again whatever the checked mode
    // doesn't allow.
    m_bGreyed = !bEnable;
    if (!m_hWnd)
        return;
    for (CWnd* child = GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT))
        if (child->GetDlgCtrlID() != ID_HELP)
            child->EnableWindow(bEnable);
    if (bEnable)
        UpdateModeStates();
}

void CScanScheduleDlg::OnModeClicked()
{
    UpdateModeStates();
}

void CScanScheduleDlg::OnMinutes()
{
    // Only the bound changes; the number in the field stays as typed and is checked against the
    // minutes minimum on Apply.
    m_nPeriodLower = m_nMinMinutes;
}

void CScanScheduleDlg::OnSeconds()
{
    // The field as it stands; a value the old bounds refuse is taken up to the new minimum.
    m_nTriggerPeriod = static_cast<int>(GetDlgItemInt(IDC_SCHEDULE_PERIOD, nullptr, TRUE));
    // Example: with a 5 s sweep, a field showing 2 becomes 5. A field that isn't a number reads as
    // 0 and also becomes 5.
    m_nPeriodLower = m_nMinSeconds;
    if (m_nTriggerPeriod < m_nPeriodLower)
        m_nTriggerPeriod = m_nPeriodLower;
    SetDlgItemInt(IDC_SCHEDULE_PERIOD, static_cast<UINT>(m_nTriggerPeriod), TRUE);
}

void CScanScheduleDlg::OnOK()
{
    // A failed exchange leaves the scan untouched and the dialog open.
    if (!UpdateData(TRUE))
        return;
    if (!m_pScan)
        return;
    // With neither unit radio checked, seconds are assumed.
    m_nPeriodUnits = IsDlgButtonChecked(IDC_SCHEDULE_SECONDS) == BST_CHECKED ? 0
                     : IsDlgButtonChecked(IDC_SCHEDULE_MINUTES) == BST_CHECKED ? 1
                                                                               : 0;
    m_pScan->SetPeriodUnits(m_nPeriodUnits);
    // In minutes, the conversion gets the entered minutes together with the loaded seconds and
    // their MinutesUp value, so it can hand back the loaded seconds when the minutes were not
    // changed.
    const int seconds =
        m_nPeriodUnits == 1
            ? kel::period::MinutesToSeconds(m_nTriggerPeriod, kel::period::MinutesUp(m_nLoadedSeconds),
                                            m_nLoadedSeconds)
            : m_nTriggerPeriod;
    m_pScan->SetTriggerPeriod(static_cast<float>(seconds));
    // The applied seconds become the reference for the next Apply.
    m_nLoadedSeconds = seconds;
    m_bSingle = IsDlgButtonChecked(IDC_SCHEDULE_SINGLE) == BST_CHECKED;
    m_bContinuous = IsDlgButtonChecked(IDC_SCHEDULE_CONTINUOUS) == BST_CHECKED;
    m_bTriggered = IsDlgButtonChecked(IDC_SCHEDULE_TRIGGERED) == BST_CHECKED;
    m_bNScans = IsDlgButtonChecked(IDC_SCHEDULE_NSCANS) == BST_CHECKED;
    // The first checked radio wins; with none checked, the scan keeps its mode.
    if (m_bSingle)
        m_pScan->SetScanMode(SCAN_MODE_SINGLE);
    else if (m_bContinuous)
        m_pScan->SetScanMode(SCAN_MODE_CONTINUOUS);
    else if (m_bTriggered)
        m_pScan->SetScanMode(SCAN_MODE_TRIGGERED);
    else if (m_bNScans)
        m_pScan->SetScanMode(m_nKindValue == kKindWithoutNScans ? SCAN_MODE_CONTINUOUS : SCAN_MODE_NSCANS);
    // The count is written in every mode, not just n-scans.
    m_pScan->SetNumberOfScans(static_cast<int>(m_nScans));
    FinishApply();
}

void CScanScheduleDlg::OnCancel()
{
    SavePlacement();
    NotifyClosed();
    EnableControls(TRUE);
    DestroyWindow();
}

void CScanScheduleDlg::OnHelp()
{
    if (CWinApp* app = AfxGetApp())
        app->WinHelp(0x20000 + IDD_SCAN_SCHEDULE);
}
