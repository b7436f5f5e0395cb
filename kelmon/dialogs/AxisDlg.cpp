#include "dialogs/AxisDlg.h"

IMPLEMENT_DYNAMIC(CAxisDlg, CDialog)

CAxisDlg::CAxisDlg(UINT nIDTemplate, const Controls& controls, CWnd* pParent)
    : CDialog(nIDTemplate, pParent), m_controls(controls)
{
}

void CAxisDlg::InitLines(bool stepFixed)
{
    m_workAxisLine = m_axisLine;
    m_workMajorGridLine = m_majorGridLine;
    m_workMinorGridLine = m_minorGridLine;
    CheckDlgButton(m_controls.minorGrid, m_bMinorGrid ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(m_controls.majorGrid, m_bMajorGrid ? BST_CHECKED : BST_UNCHECKED);
    GetDlgItem(m_controls.minorStyles)->EnableWindow(m_bMinorGrid ? TRUE : FALSE);
    GetDlgItem(m_controls.majorStyles)->EnableWindow(m_bMajorGrid ? TRUE : FALSE);
    CheckDlgButton(m_controls.automatic, m_bAutomatic ? BST_CHECKED : BST_UNCHECKED);
    GetDlgItem(m_controls.step)->EnableWindow(m_bAutomatic || stepFixed ? FALSE : TRUE);
}

void CAxisDlg::TakeLines()
{
    m_axisLine = m_workAxisLine;
    m_majorGridLine = m_workMajorGridLine;
    m_minorGridLine = m_workMinorGridLine;
    m_bMajorGrid = IsDlgButtonChecked(m_controls.majorGrid) == BST_CHECKED;
    m_bMinorGrid = IsDlgButtonChecked(m_controls.minorGrid) == BST_CHECKED;
    m_bAutomatic = IsDlgButtonChecked(m_controls.automatic) == BST_CHECKED;
}

void CAxisDlg::OnMajorGrid()
{
    GetDlgItem(m_controls.majorStyles)->EnableWindow(IsDlgButtonChecked(m_controls.majorGrid) == BST_CHECKED);
}

void CAxisDlg::OnMinorGrid()
{
    GetDlgItem(m_controls.minorStyles)->EnableWindow(IsDlgButtonChecked(m_controls.minorGrid) == BST_CHECKED);
}

void CAxisDlg::OnAutomatic()
{
    GetDlgItem(m_controls.step)->EnableWindow(IsDlgButtonChecked(m_controls.automatic) != BST_CHECKED);
}

void CAxisDlg::OnLineAttributes()
{
    CLineParametersDlg::Edit(m_workAxisLine, this);
}

void CAxisDlg::OnMajorStyles()
{
    CLineParametersDlg::Edit(m_workMajorGridLine, this);
}

void CAxisDlg::OnMinorStyles()
{
    CLineParametersDlg::Edit(m_workMinorGridLine, this);
}
