/*
 * Edits the leak tone setup. The two levels go through DoDataExchange, while the enable and pitch
 * mode are set on the controls by hand in OnInitDialog and read back by hand in OnOK. Toggling the
 * enable greys or restores the pitch and level controls.
 */
#include "scanui/LeakAudioSetupDlg.h"

IMPLEMENT_DYNAMIC(CLeakAudioSetupDlg, CDialog)

BEGIN_MESSAGE_MAP(CLeakAudioSetupDlg, CDialog)
ON_BN_CLICKED(IDC_AUDIO_ENABLE, OnEnableClicked)
ON_BN_CLICKED(ID_HELP, OnHelp)
END_MESSAGE_MAP()

CLeakAudioSetupDlg::CLeakAudioSetupDlg(CWnd* pParent) : CDialog(IDD, pParent) {}

void CLeakAudioSetupDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_AUDIO_MAX, m_fMaximum);
    // Each level has its own lower bound. Their order is checked in OnOK.
    DDV_MinMaxFloat(pDX, m_fMaximum, 1e-12f, m_fUpperLimit);
    DDX_Text(pDX, IDC_AUDIO_MIN, m_fMinimum);
    DDV_MinMaxFloat(pDX, m_fMinimum, 1e-13f, m_fUpperLimit);
}

BOOL CLeakAudioSetupDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CheckDlgButton(IDC_AUDIO_ENABLE, m_bEnabled ? BST_CHECKED : BST_UNCHECKED);
    // A pitch mode outside 0..2 is shown as medium.
    const int mode = m_nPitchMode < 0 || m_nPitchMode > 2 ? 1 : m_nPitchMode;
    // This relies on the low, medium and high button ids being consecutive.
    CheckDlgButton(IDC_AUDIO_LOW + mode, BST_CHECKED);
    EnableRange(m_bEnabled ? TRUE : FALSE);
    return TRUE;
}

void CLeakAudioSetupDlg::EnableRange(BOOL bEnable)
{
    for (int id : {IDC_AUDIO_LOW, IDC_AUDIO_MEDIUM, IDC_AUDIO_HIGH, IDC_AUDIO_MIN, IDC_AUDIO_MAX})
        if (CWnd* item = GetDlgItem(id))
            item->EnableWindow(bEnable);
}

void CLeakAudioSetupDlg::OnEnableClicked()
{
    EnableRange(IsDlgButtonChecked(IDC_AUDIO_ENABLE) == BST_CHECKED);
}

void CLeakAudioSetupDlg::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    // Equal levels are refused as well. For example, a minimum and maximum both of 1e-5 put the
    // focus on the maximum.
    if (!(m_fMinimum < m_fMaximum))
    {
        AfxMessageBox(IDS_AUDIO_MAX_BELOW_MIN, MB_ICONEXCLAMATION);
        if (CWnd* max = GetDlgItem(IDC_AUDIO_MAX))
            GotoDlgCtrl(max);
        return;
    }
    m_bEnabled = IsDlgButtonChecked(IDC_AUDIO_ENABLE) == BST_CHECKED;
    // When neither low nor high is checked, the mode is read as medium.
    m_nPitchMode = IsDlgButtonChecked(IDC_AUDIO_LOW) == BST_CHECKED    ? 0
                   : IsDlgButtonChecked(IDC_AUDIO_HIGH) == BST_CHECKED ? 2
                                                                       : 1;
    EndDialog(IDOK);
}

void CLeakAudioSetupDlg::OnHelp()
{
    if (CWinApp* app = AfxGetApp())
        app->WinHelp(kHelpContext);
}
