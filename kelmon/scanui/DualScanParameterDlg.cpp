/*
 * Edits the mass ranges, scales and speeds of two spectrum records, with one points-per-AMU value
 * shared by both. The caller calls SetRecords before the dialog opens, which copies the record
 * fields into the members. DoDataExchange checks each field on its own, and OnOK then checks that
 * each stop is above its start. Only after both checks pass does OnOK write each record through
 * WriteRecord. The mode decides whether the points-per-AMU field is enabled, checked and written.
 */
#include "scanui/DualScanParameterDlg.h"

#include "model/AnalogData.h"
#include "model/KindTable.h"
#include "scanui/ScanParameterDlg.h"

namespace
{
// A sweep of mode takes points per amu (the analog one); otherwise one point per mass.
bool SweepsPerAmu(int mode)
{
    return KindTable::SpectrumRow(mode).spectrum.sweepsPerAmu;
}

// Writes one part's fields into its record with the point count of its range swept in mode.
void WriteRecord(CAnalogData& record, float scale, int start, int stop, int pointsPerAmu, int speed, int mode)
{
    record.m_scaleFactor = scale;
    // DDX_CBIndex leaves -1 when no speed is selected, and a negative speed leaves the record's
    // stored value unchanged.
    if (speed >= 0)
        record.m_noiseFloor = speed;
    // In a one-point-per-mass mode the record keeps its own points-per-AMU, so the greyed field
    // never overwrites it.
    if (SweepsPerAmu(mode))
        record.m_pointsPerAmu = pointsPerAmu;
    // The points-per-AMU is stored before SetMassRange, which is also given the mode.
    record.SetMassRange(start, stop, mode);
}
} // namespace

IMPLEMENT_DYNAMIC(CDualScanParameterDlg, CDialog)

BEGIN_MESSAGE_MAP(CDualScanParameterDlg, CDialog)
ON_BN_CLICKED(IDC_SCANPARAM_DEFAULT, OnDefault)
ON_BN_CLICKED(ID_HELP, OnHelp)
END_MESSAGE_MAP()

CDualScanParameterDlg::CDualScanParameterDlg(CWnd* pParent) : CDialog(IDD, pParent) {}

void CDualScanParameterDlg::SetRecords(CAnalogData* pTop, CAnalogData* pBottom, int mode)
{
    // The pointers are kept for OnOK; either may be null, and then that part's fields keep their
    // defaults and nothing is written to it.
    m_pTop = pTop;
    m_pBottom = pBottom;
    m_nMode = mode;
    if (pTop)
    {
        m_fTopScale = pTop->m_scaleFactor;
        m_nTopStart = pTop->m_startMass;
        m_nTopStop = pTop->m_stopMass;
        // Points-per-AMU comes from the top record only, and OnOK writes that one value to both
        // records.
        m_nPointsPerAmu = pTop->m_pointsPerAmu;
        m_nTopSpeed = pTop->m_noiseFloor;
    }
    if (pBottom)
    {
        m_fBottomScale = pBottom->m_scaleFactor;
        m_nBottomStart = pBottom->m_startMass;
        m_nBottomStop = pBottom->m_stopMass;
        m_nBottomSpeed = pBottom->m_noiseFloor;
    }
}

void CDualScanParameterDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_SCANPARAM_START, m_nTopStart);
    // Each start is limited to 1..m_nMaxMass-1 and each stop to 2..m_nMaxMass, so with the default
    // 100 a range of 1..100 is the widest. The order of start and stop is checked in OnOK: start
    // 60 and stop 40 pass here.
    DDV_MinMaxInt(pDX, m_nTopStart, 1, m_nMaxMass - 1);
    DDX_Text(pDX, IDC_SCANPARAM_STOP, m_nTopStop);
    DDV_MinMaxInt(pDX, m_nTopStop, 2, m_nMaxMass);
    DDX_Text(pDX, IDC_SCANPARAM_SCALE, m_fTopScale);
    DDV_MinMaxFloat(pDX, m_fTopScale, CScanParameterDlg::kMinScale, CScanParameterDlg::kMaxScale);
    DDX_CBIndex(pDX, IDC_SCANPARAM_SPEED, m_nTopSpeed);
    DDX_Text(pDX, IDC_SCANPARAM_BOTTOM_START, m_nBottomStart);
    DDV_MinMaxInt(pDX, m_nBottomStart, 1, m_nMaxMass - 1);
    DDX_Text(pDX, IDC_SCANPARAM_BOTTOM_STOP, m_nBottomStop);
    DDV_MinMaxInt(pDX, m_nBottomStop, 2, m_nMaxMass);
    DDX_Text(pDX, IDC_SCANPARAM_BOTTOM_SCALE, m_fBottomScale);
    DDV_MinMaxFloat(pDX, m_fBottomScale, CScanParameterDlg::kMinScale, CScanParameterDlg::kMaxScale);
    DDX_CBIndex(pDX, IDC_SCANPARAM_BOTTOM_SPEED, m_nBottomSpeed);
    DDX_Text(pDX, IDC_SCANPARAM_PPA, m_nPointsPerAmu);
    // Histograms keep one point per mass: the greyed field is not checked against the analog range.
    if (SweepsPerAmu(m_nMode))
        DDV_MinMaxInt(pDX, m_nPointsPerAmu, kMinPointsPerAmu, kMaxPointsPerAmu);
}

BOOL CDualScanParameterDlg::OnInitDialog()
{
    // Both speed lists are filled before CDialog::OnInitDialog runs DoDataExchange, because
    // DDX_CBIndex can only select an index that already exists in the list.
    FillScanSpeedList(GetDlgItem(IDC_SCANPARAM_SPEED));
    FillScanSpeedList(GetDlgItem(IDC_SCANPARAM_BOTTOM_SPEED));
    CDialog::OnInitDialog();
    if (!SweepsPerAmu(m_nMode))
        GetDlgItem(IDC_SCANPARAM_PPA)->EnableWindow(FALSE);
    return TRUE;
}

void CDualScanParameterDlg::OnDefault()
{
    // These are the same values the header gives the members. UpdateData(FALSE) below only pushes
    // them to the controls, so nothing is validated or written to a record until OK.
    m_nTopStart = m_nBottomStart = 1;
    m_nTopStop = m_nBottomStop = 50;
    m_fTopScale = m_fBottomScale = 1.0f;
    if (SweepsPerAmu(m_nMode))
        m_nPointsPerAmu = 10;
    m_nTopSpeed = m_nBottomSpeed = kDefaultSpeed;
    UpdateData(FALSE);
}

void CDualScanParameterDlg::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    // With top 10..5 and bottom 1..50 the top part fails, so the focus goes to the top stop field.
    // When only the bottom part fails, the focus goes to the bottom stop field.
    const bool topOk = m_nTopStop > m_nTopStart;
    if (!topOk || m_nBottomStop <= m_nBottomStart)
    {
        AfxMessageBox(IDS_STOP_NOT_ABOVE_START, MB_ICONEXCLAMATION);
        GotoDlgCtrl(GetDlgItem(topOk ? IDC_SCANPARAM_BOTTOM_STOP : IDC_SCANPARAM_STOP));
        return;
    }
    if (m_pTop)
        WriteRecord(*m_pTop, m_fTopScale, m_nTopStart, m_nTopStop, m_nPointsPerAmu, m_nTopSpeed, m_nMode);
    if (m_pBottom)
        WriteRecord(*m_pBottom, m_fBottomScale, m_nBottomStart, m_nBottomStop, m_nPointsPerAmu,
                    m_nBottomSpeed, m_nMode);
    EndDialog(IDOK);
}

void CDualScanParameterDlg::OnHelp()
{
    if (CWinApp* app = AfxGetApp())
        app->WinHelp(0x20000 + IDD_DUAL_SCAN_PARAMETERS);
}
