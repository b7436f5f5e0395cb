// "Scan Logging" (IDD 227): whether a scan's sweeps are logged, every scan or every N (1..500)
// scans, and at most how many are kept (1..10000). The save choices are offered only while
// logging is enabled. It edits those four fields of a CScanLogSettings record through Edit.
#pragma once

#include "scans/ScanLogSettings.h"

#include <afxwin.h>

class CScanLoggingDialog : public CDialog
{
    DECLARE_DYNAMIC(CScanLoggingDialog)
public:
    explicit CScanLoggingDialog(CWnd* pParent = nullptr);

    // Runs the dialog on the record's enable flag, save mode, N and maximum; OK copies them back,
    // Cancel leaves the record as it was. IDOK or IDCANCEL.
    INT_PTR Edit(CScanLogSettings& settings);

    int m_bEnabled = 1;
    int m_nSaveMode = CScanLogSettings::kSaveEveryScan;
    int m_nEveryN = 2;
    int m_nMaxSaved = 50;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    // The save choices follow the enable box, the count follows "Save Every".
    void UpdateEnables();
    void OnChoice();

    DECLARE_MESSAGE_MAP()
};
