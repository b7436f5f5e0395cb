// What the "X-Axis Parameters" and "Y-Axis Parameters" dialogs share: the switches of the major
// and minor grids and of the automatic step, the axis line and the two grid lines, and the buttons
// that edit them. Each dialog names its own controls; the lines are edited on working copies that
// OK takes.
#pragma once

#include "dialogs/LineParametersDlg.h"

#include <afxwin.h>

// An axis's line and its two grids with their switches, as the axis dialogs edit them.
struct CAxisLines
{
    int m_bMajorGrid = 0;
    int m_bMinorGrid = 0;
    LineAttributes m_axisLine;
    LineAttributes m_majorGridLine;
    LineAttributes m_minorGridLine;
};

class CAxisDlg : public CDialog, public CAxisLines
{
    DECLARE_DYNAMIC(CAxisDlg)
public:
    int m_bAutomatic = 0;

protected:
    // The dialog's check boxes of the grids and the automatic step, the buttons of the grids' line
    // styles, and the step's field.
    struct Controls
    {
        int majorGrid, minorGrid, automatic, majorStyles, minorStyles, step;
    };
    CAxisDlg(UINT nIDTemplate, const Controls& controls, CWnd* pParent);

    // The working copies of the lines, and the grid and automatic check boxes from the fields: a
    // grid's styles button only while its grid is on, the step only while not automatic (never
    // with stepFixed).
    void InitLines(bool stepFixed);
    // OK: the working lines and the check boxes into the fields.
    void TakeLines();

    void OnMajorGrid();
    void OnMinorGrid();
    void OnAutomatic();
    void OnLineAttributes();
    void OnMajorStyles();
    void OnMinorStyles();

    LineAttributes m_workAxisLine;
    LineAttributes m_workMajorGridLine;
    LineAttributes m_workMinorGridLine;

private:
    Controls m_controls;
};
