/*
 * Holds the library scan dialog's fields and CLibrary's handling of that dialog. CLibrary owns the
 * dialog through m_pParameterDlg: CreateParameterDlg makes the object once and copies the range
 * into it, ActivateParameterDlg creates the window and restores its placement, HideParameterDlg
 * saves the placement before hiding, and DestroyParameterDlg unlinks the dialog from its owning
 * dialog before window and object go. OnOK only validates and notifies; ApplyScanParameters is
 * where the library takes the masses.
 */
#include "dialogs/LibScanParameterDlg.h"

#include "analysis/Library.h"
#include "foundation/AppUiState.h"
#include "model/AnalogData.h"

IMPLEMENT_DYNAMIC(CLibScanParameterDlg, CBaseParameterDlg)

CLibScanParameterDlg::CLibScanParameterDlg(CWnd* pParent) : CBaseParameterDlg(IDD, pParent) {}

void CLibScanParameterDlg::DoDataExchange(CDataExchange* pDX)
{
    CBaseParameterDlg::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_LIB_START_MASS, m_startMass);
    // Each mass is checked against 1..300 on its own; nothing here compares start with stop.
    DDV_MinMaxInt(pDX, m_startMass, kLowestMass, kHighestMass);
    DDX_Text(pDX, IDC_LIB_STOP_MASS, m_stopMass);
    DDV_MinMaxInt(pDX, m_stopMass, kLowestMass, kHighestMass);
}

void CLibScanParameterDlg::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    // The modeless dialog stays open. A failed validation returns before the notice is posted.
    NotifyParametersChanged();
}

void CLibScanParameterDlg::EnableControls(BOOL bEnable)
{
    CBaseParameterDlg::EnableControls(bEnable);
    if (!m_hWnd)
        return;
    // Walks the children directly so that the Help button stays enabled while every other control
    // is greyed.
    for (CWnd* child = GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT))
        if (child->GetDlgCtrlID() != ID_HELP)
            child->EnableWindow(bEnable);
}

// ---- The library's side ----------------------------------------------------------------------------

namespace
{
CLibScanParameterDlg* Dialog(const CLibrary& library)
{
    // The cast relies on the library's dialog being the CLibScanParameterDlg that
    // CreateParameterDlg makes.
    return static_cast<CLibScanParameterDlg*>(library.GetParameterDlg());
}
} // namespace

void CLibrary::CreateParameterDlg()
{
    if (!m_pParameterDlg)
        m_pParameterDlg = std::make_unique<CLibScanParameterDlg>();
    // Every call copies the library's range again, overwriting any edits in the members that were
    // not applied.
    if (m_pRange)
    {
        Dialog(*this)->m_startMass = m_pRange->m_startMass;
        Dialog(*this)->m_stopMass = m_pRange->m_stopMass;
    }
}

void CLibrary::OpenParameterDlg()
{
    // The dialog is created even when the saved UI state says hidden, so it exists for later show
    // calls.
    ActivateParameterDlg(CAppUiState::GetInstance()->m_bParamDlgShown ? SW_SHOW : SW_HIDE);
}

void CLibrary::ActivateParameterDlg(int showCommand)
{
    CreateParameterDlg();
    CLibScanParameterDlg* dlg = Dialog(*this);
    // Create runs only for an object without a window; when it fails, nothing is placed or shown.
    if (!dlg->m_hWnd && !dlg->Create(CLibScanParameterDlg::IDD, nullptr))
        return;
    dlg->RestorePlacement();
    dlg->ShowWindow(showCommand);
}

void CLibrary::ShowParameterDlg(int showCommand)
{
    if (CLibScanParameterDlg* dlg = Dialog(*this); dlg && dlg->m_hWnd)
        dlg->ShowWindow(showCommand);
}

void CLibrary::HideParameterDlg()
{
    CLibScanParameterDlg* dlg = Dialog(*this);
    if (!dlg || !dlg->m_hWnd || !dlg->IsWindowVisible())
        return;
    // Placement is saved only while the dialog is visible, so hiding an already hidden dialog
    // keeps the recorded placement.
    dlg->SavePlacement();
    dlg->ShowWindow(SW_HIDE);
}

void CLibrary::DestroyParameterDlg()
{
    CLibScanParameterDlg* dlg = Dialog(*this);
    if (!dlg)
        return;
    if (CBaseParameterDlg* owner = dlg->GetOwningDialog())
        owner->LinkSubDialog(nullptr);
    if (dlg->m_hWnd)
        dlg->DestroyWindow();
    m_pParameterDlg.reset();
}

void CLibrary::RefreshParameterDlg()
{
    CLibScanParameterDlg* dlg = Dialog(*this);
    if (dlg == nullptr)
        return;
    // Runs only once the dialog exists; it copies the range again and, when there is a window,
    // shows it in the fields.
    CreateParameterDlg();
    if (dlg->m_hWnd)
        dlg->UpdateData(FALSE);
}

BOOL CLibrary::ApplyScanParameters()
{
    CLibScanParameterDlg* dlg = Dialog(*this);
    // FALSE when no dialog exists; otherwise the masses last taken from the fields, which OnOK's
    // UpdateData sets.
    return dlg ? ApplyScanParameters(dlg->m_startMass, dlg->m_stopMass) : FALSE;
}
