/*
 * Copies a CUnits into the dialog's members, runs the dialog modally and, after OK, copies the
 * edited values back and has the units recompute; Cancel leaves the units untouched. The
 * concentration travels as text and is parsed back to a number only when the dialog saves.
 */
#include "dialogs/GlobalUnitsDlg.h"

#include "model/Units.h"

IMPLEMENT_DYNAMIC(CGlobalUnitsDlg, CDialog)

BEGIN_MESSAGE_MAP(CGlobalUnitsDlg, CDialog)
ON_MESSAGE(WM_COMMANDHELP, OnCommandHelp)
END_MESSAGE_MAP()

CGlobalUnitsDlg::CGlobalUnitsDlg(CWnd* pParent) : CDialog(IDD, pParent) {}

LRESULT CGlobalUnitsDlg::OnCommandHelp(WPARAM wParam, LPARAM lParam)
{
    // A zero lParam means the request carried no help context, and kHelpContext is passed in its
    // place.
    return CDialog::OnCommandHelp(wParam, lParam ? lParam : static_cast<LPARAM>(kHelpContext));
}

void CGlobalUnitsDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Radio(pDX, IDC_UNITS_TORR, m_nUnit);
    DDX_Text(pDX, IDC_UNITS_USER_LABEL, m_strUserLabel);
    DDV_MaxChars(pDX, m_strUserLabel, 7);
    DDX_Text(pDX, IDC_UNITS_USER_FACTOR, m_fUserFactor);
    DDX_Radio(pDX, IDC_UNITS_MODE_TOTAL, m_nMode);
    DDX_Text(pDX, IDC_UNITS_REF_TOTAL, m_fRefTotal);
    DDV_MinMaxFloat(pDX, m_fRefTotal, 0.0f, 1000.0f);
    DDX_Text(pDX, IDC_UNITS_REF_MASS, m_nRefMass);
    DDV_MinMaxInt(pDX, m_nRefMass, 1, 300);
    DDX_Text(pDX, IDC_UNITS_CONCENTRATION, m_strConcentration);
    DDV_MaxChars(pDX, m_strConcentration, 20);
    DDX_Check(pDX, IDC_UNITS_TRACKING, m_bTracking);
    // Only on save: m_fConcentration is derived from the validated text, while on load the text is
    // shown as it stands.
    if (pDX->m_bSaveAndValidate)
        m_fConcentration = CUnits::ParseConcentration(m_strConcentration);
}

int EditGlobalUnits(CUnits& units, CWnd* pParent)
{
    CGlobalUnitsDlg dlg(pParent);
    dlg.m_nUnit = units.m_nUnit;
    dlg.m_nMode = units.m_nMode;
    dlg.m_strUserLabel = units.m_strUserLabel;
    dlg.m_fUserFactor = units.m_fUserFactor;
    dlg.m_fRefTotal = units.m_fRefTotal;
    dlg.m_nRefMass = units.m_nRefMass;
    dlg.m_bTracking = units.m_bTracking;
    // Formatted with width 9 and one decimal. For example, 1000000 gives "1000000.0" and 250 gives
    // "    250.0", both within the 20 characters DDV_MaxChars allows.
    dlg.m_strConcentration.Format("%9.1f", units.m_fConcentration);
    if (dlg.DoModal() != IDOK)
        return 0;
    units.m_nUnit = dlg.m_nUnit;
    units.m_nMode = dlg.m_nMode;
    units.m_strUserLabel = dlg.m_strUserLabel;
    units.m_fUserFactor = dlg.m_fUserFactor;
    units.m_fRefTotal = dlg.m_fRefTotal;
    units.m_nRefMass = dlg.m_nRefMass;
    units.m_bTracking = dlg.m_bTracking;
    units.m_fConcentration = dlg.m_fConcentration;
    units.Recompute();
    return 1;
}
