// "Y-Axis Parameters": range, ticks, grids, position and line attributes of a value axis, linear
// or logarithmic. Modal; the display's axis editor presets the fields and reads them back on OK.
#pragma once

#include "dialogs/AxisDlg.h"
#include "res/resource.h"

#include <afxwin.h>

class CYAxisDlg : public CAxisDlg
{
    DECLARE_DYNAMIC(CYAxisDlg)
public:
    enum
    {
        IDD = IDD_Y_AXIS
    };
    static constexpr UINT kHelpContext = 0x10000 + 32836;

    explicit CYAxisDlg(CWnd* pParent = nullptr);

    float m_fFrom = 0.0f;     // -1e12..1e12
    float m_fTo = 1.0f;       // -1e12..1e12
    int m_nMinorTicks = 0;    // 0..10
    float m_fStep = 1.0f;     // major step 1e-20..1e11
    float m_fHighest = 1e12f; // highest allowed value
    float m_fLowest = 0.0f;   // lowest allowed value
    int m_nPosition = 1; // 1 left, 3 middle, 2 right
    int m_bLogarithmic = 0;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    void OnHelp();

    DECLARE_MESSAGE_MAP()
};
