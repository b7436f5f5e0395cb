/*
 * Shows a modeless table of the selected gases' names with their analysis values. CreateView
 * records pointers to the caller's selection flags, changed flag, gas names and units mode, and
 * creates the window only once. A result comes in through ShowResult and is shown only when it was
 * computed for the current selection mask. Setup edits that same selection in a modal dialog,
 * raises the changed flag for the scan's thread, blanks the values and posts a notice. Done
 * destroys the window, which posts a closed notice unless the destructor did the destroying.
 */
#include "dialogs/AnalysisDlg.h"

#include "KelMessages.h"
#include "dialogs/AnalysisSetupDlg.h"

#include <atomic>
#include <bit>

namespace
{
// Controls by display row, not by gas index, because BuildNameRows packs the selected gases into
// the top rows.
const int kNameIds[CAnalysisDlg::kRows] = {IDC_ANALYSIS_NAME0, IDC_ANALYSIS_NAME1,  IDC_ANALYSIS_NAME2,
                                           IDC_ANALYSIS_NAME3, IDC_ANALYSIS_NAME4,  IDC_ANALYSIS_NAME5,
                                           IDC_ANALYSIS_NAME6, IDC_ANALYSIS_NAME7,  IDC_ANALYSIS_NAME8,
                                           IDC_ANALYSIS_NAME9, IDC_ANALYSIS_NAME10, IDC_ANALYSIS_NAME11};
const int kValueIds[CAnalysisDlg::kRows] = {IDC_ANALYSIS_VALUE0, IDC_ANALYSIS_VALUE1,  IDC_ANALYSIS_VALUE2,
                                            IDC_ANALYSIS_VALUE3, IDC_ANALYSIS_VALUE4,  IDC_ANALYSIS_VALUE5,
                                            IDC_ANALYSIS_VALUE6, IDC_ANALYSIS_VALUE7,  IDC_ANALYSIS_VALUE8,
                                            IDC_ANALYSIS_VALUE9, IDC_ANALYSIS_VALUE10, IDC_ANALYSIS_VALUE11};

void PostNotice(CAnalysisNoticeTarget* notices, UINT message)
{
    HWND view = notices ? notices->GetNoticeWindow() : nullptr;
    if (view)
        ::PostMessage(view, message, 0, 0);
}
} // namespace

IMPLEMENT_DYNAMIC(CAnalysisDlg, CDialog)

BEGIN_MESSAGE_MAP(CAnalysisDlg, CDialog)
ON_MESSAGE(WM_KEL_ANALYSISRESULT, OnAnalysisResult)
ON_MESSAGE(WM_COMMANDHELP, OnCommandHelp)
ON_BN_CLICKED(IDC_ANALYSIS_SETUP, OnSetup)
ON_BN_CLICKED(IDC_ANALYSIS_DONE, OnDone)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CAnalysisDlg::CAnalysisDlg(CAnalysisNoticeTarget* notices, CWnd* pParent)
    : CDialog(IDD, pParent), m_pNotices(notices)
{
}

// m_quiet stops OnDestroy from posting the closed notice when the owner is tearing the dialog down
// itself.
CAnalysisDlg::~CAnalysisDlg()
{
    if (HasWindow())
    {
        m_quiet = true;
        DestroyWindow();
    }
}

// The pointers are replaced even when the window already exists. They are not owned by the dialog
// and must stay valid while it lives.
BOOL CAnalysisDlg::CreateView(int32_t* selectionFlags, int32_t* changedFlag, const CStringArray* gasNames,
                              int32_t* unitsMode)
{
    m_pSelection = selectionFlags;
    m_pChanged = changedFlag;
    m_pGasNames = gasNames;
    m_pUnitsMode = unitsMode;
    if (HasWindow())
        return TRUE;
    return Create(IDD, nullptr);
}

// SendMessage waits until the dialog's thread has handled the result, so rows only has to stay
// valid for the length of this call.
void CAnalysisDlg::ShowResult(float* const* rows, uint32_t gases)
{
    ::SendMessage(m_hWnd, WM_KEL_ANALYSISRESULT, reinterpret_cast<WPARAM>(rows), static_cast<LPARAM>(gases));
}

BOOL CAnalysisDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    BuildNameRows();
    ShowTexts();
    return TRUE;
}

// Example: flags 0,1,0,1 with names A,B,C,D give rows "B" and "D", and the remaining rows are left
// empty.
void CAnalysisDlg::BuildNameRows()
{
    int row = 0;
    for (int i = 0; i < kRows; ++i)
        m_nameText[i].Empty();
    for (int i = 0; i < kRows; ++i)
        if (m_pSelection && m_pSelection[i] && m_pGasNames && i < m_pGasNames->GetSize())
            m_nameText[row++] = (*m_pGasNames)[i];
}

void CAnalysisDlg::ShowTexts()
{
    for (int k = 0; k < kRows; ++k)
    {
        SetDlgItemText(kNameIds[k], m_nameText[k]);
        SetDlgItemText(kValueIds[k], m_valueText[k]);
    }
}

// The k-th selected gas's value is rows[k][0]. With masks 0b1010 on both sides, n is 2 and the
// values come from rows[0][0] and rows[1][0].
LRESULT CAnalysisDlg::OnAnalysisResult(WPARAM wParam, LPARAM lParam)
{
    const auto* rows = reinterpret_cast<float* const*>(wParam);
    const uint32_t gases = SelectionMask(m_pSelection, kRows);
    const int n = std::popcount(gases);
    // A result computed before the choice of gases changed belongs to other rows: the next
    // sweep brings one for these.
    if (!rows || n < 1 || gases != static_cast<uint32_t>(lParam))
        return 0;
    float values[kRows];
    for (int k = 0; k < n; ++k)
        values[k] = rows[k][0];
    FormatAnalysisResults(values, n, m_pUnitsMode ? *m_pUnitsMode : 0, m_valueText);
    ShowTexts();
    return 0;
}

LRESULT CAnalysisDlg::OnCommandHelp(WPARAM wParam, LPARAM lParam)
{
    // A request without a context (lParam 0) is given the dialog's own help context.
    return CDialog::OnCommandHelp(wParam, lParam ? lParam : static_cast<LPARAM>(kHelpContext));
}

void CAnalysisDlg::OnSetup()
{
    CAnalysisSetupDlg dlg(this);
    dlg.m_pSelection = m_pSelection;
    dlg.m_pGasNames = m_pGasNames;
    dlg.m_pUnitsMode = m_pUnitsMode;
    // The setup dialog edits the selection and units in place through the shared pointers; on
    // cancel nothing else changes.
    if (dlg.DoModal() != IDOK)
        return;
    // Read by the analysis on the scan's thread: the release makes the new selection visible there.
    if (m_pChanged)
        std::atomic_ref<int32_t>(*m_pChanged).store(1, std::memory_order_release);
    // Old values belong to the old rows and are blanked until a result for the new mask arrives.
    for (CString& text : m_valueText)
        text.Empty();
    BuildNameRows();
    ShowTexts();
    PostNotice(m_pNotices, WM_KEL_ANALYSISSETUPCHANGED);
}

void CAnalysisDlg::OnDone()
{
    // The dialog is modeless, so it is closed with DestroyWindow rather than EndDialog.
    DestroyWindow();
}

void CAnalysisDlg::OnDestroy()
{
    CDialog::OnDestroy();
    if (!m_quiet)
        PostNotice(m_pNotices, WM_KEL_ANALYSISCLOSED);
}
