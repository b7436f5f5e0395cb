#include "scanui/ScanLoggingDialog.h"

#include "res/resource.h"

IMPLEMENT_DYNAMIC(CScanLoggingDialog, CDialog)

BEGIN_MESSAGE_MAP(CScanLoggingDialog, CDialog)
ON_BN_CLICKED(IDC_LOG_ENABLE, OnChoice)
ON_BN_CLICKED(IDC_LOG_SAVE_EVERY_SCAN, OnChoice)
ON_BN_CLICKED(IDC_LOG_SAVE_EVERY_N, OnChoice)
END_MESSAGE_MAP()

CScanLoggingDialog::CScanLoggingDialog(CWnd* pParent) : CDialog(IDD_SCAN_LOGGING, pParent) {}

INT_PTR CScanLoggingDialog::Edit(CScanLogSettings& settings)
{
    m_bEnabled = settings.m_enabled;
    m_nSaveMode = settings.m_saveMode;
    m_nEveryN = settings.m_everyN;
    m_nMaxSaved = settings.m_maxSaved;
    const INT_PTR result = DoModal();
    if (result == IDOK)
    {
        settings.m_enabled = m_bEnabled;
        settings.m_saveMode = m_nSaveMode;
        settings.m_everyN = m_nEveryN;
        settings.m_maxSaved = m_nMaxSaved;
    }
    return result;
}

void CScanLoggingDialog::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Check(pDX, IDC_LOG_ENABLE, m_bEnabled);
    DDX_Radio(pDX, IDC_LOG_SAVE_EVERY_SCAN, m_nSaveMode);
    DDX_Text(pDX, IDC_LOG_EVERY_N, m_nEveryN);
    // The count matters only when it is used; a greyed field never holds the dialog open.
    if (m_bEnabled && m_nSaveMode == CScanLogSettings::kSaveEveryN)
        DDV_MinMaxInt(pDX, m_nEveryN, 1, 500);
    DDX_Text(pDX, IDC_LOG_MAX_SAVED, m_nMaxSaved);
    DDV_MinMaxInt(pDX, m_nMaxSaved, 1, 10000);
}

BOOL CScanLoggingDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    UpdateEnables();
    return TRUE;
}

void CScanLoggingDialog::UpdateEnables()
{
    const bool enabled = IsDlgButtonChecked(IDC_LOG_ENABLE) == BST_CHECKED;
    for (int id : {IDC_LOG_SAVE_EVERY_SCAN, IDC_LOG_SAVE_EVERY_N})
        if (CWnd* choice = GetDlgItem(id))
            choice->EnableWindow(enabled);
    if (CWnd* every = GetDlgItem(IDC_LOG_EVERY_N))
        every->EnableWindow(enabled && IsDlgButtonChecked(IDC_LOG_SAVE_EVERY_N) == BST_CHECKED);
}

void CScanLoggingDialog::OnChoice()
{
    UpdateEnables();
}
