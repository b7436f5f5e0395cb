/*
 * Edits one table channel's alarms. OnInitDialog copies the levels, enables and messages from the
 * record into members before the base shows them. It then fills each of the five colour lists with
 * the palette and selects the index handed in. DoDataExchange bounds each level to
 * 0..m_fValueBound and each message to the record's field length. OK validates, takes the colour
 * selections, writes the record and closes; the colours stay in m_colors for the caller.
 */
#include "scanui/TableAlarmDlg.h"

#include "model/TableData.h"

#include "plotkit.h"
#include "win32/textfield.h"

namespace
{
// The IDs follow the slot enum: normal, high, low, high-high, low-low. That order makes
// m_colorCombo[i] and m_colors[i] the same slot.
constexpr int kColorIds[CTableAlarmDlg::kColorSlots] = {IDC_TALARM_NORMAL_COLOR, IDC_TALARM_HIGH_COLOR,
                                                        IDC_TALARM_LOW_COLOR, IDC_TALARM_HIGHHIGH_COLOR,
                                                        IDC_TALARM_LOWLOW_COLOR};

// A message field takes no more than the record keeps; a longer text set from outside is refused,
// never cut.
void ExchangeMessage(CDataExchange* pDX, int id, CString& text)
{
    DDX_Text(pDX, id, text);
    DDV_MaxChars(pDX, text, CTableData::kMessageLength);
}
} // namespace

IMPLEMENT_DYNAMIC(CTableAlarmDlg, CDialog)

BEGIN_MESSAGE_MAP(CTableAlarmDlg, CDialog)
ON_BN_CLICKED(ID_HELP, OnHelp)
END_MESSAGE_MAP()

CTableAlarmDlg::CTableAlarmDlg(CWnd* pParent) : CDialog(IDD, pParent) {}

void CTableAlarmDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    for (int i = 0; i < kColorSlots; ++i)
        DDX_Control(pDX, kColorIds[i], m_colorCombo[i]);
    DDX_Check(pDX, IDC_TALARM_HIGHHIGH_ENABLE, m_bHighHighEnable);
    DDX_Text(pDX, IDC_TALARM_HIGHHIGH_VALUE, m_fHighHigh);
    // Each level is bounded from zero to the caller's bound, which defaults to 0.1 when the caller
    // gives none.
    DDV_MinMaxFloat(pDX, m_fHighHigh, 0.0f, m_fValueBound);
    ExchangeMessage(pDX, IDC_TALARM_HIGHHIGH_MESSAGE, m_strHighHighMessage);
    DDX_Check(pDX, IDC_TALARM_HIGH_ENABLE, m_bHighEnable);
    DDX_Text(pDX, IDC_TALARM_HIGH_VALUE, m_fHigh);
    DDV_MinMaxFloat(pDX, m_fHigh, 0.0f, m_fValueBound);
    ExchangeMessage(pDX, IDC_TALARM_HIGH_MESSAGE, m_strHighMessage);
    ExchangeMessage(pDX, IDC_TALARM_NORMAL_MESSAGE, m_strNormalMessage);
    DDX_Check(pDX, IDC_TALARM_LOW_ENABLE, m_bLowEnable);
    DDX_Text(pDX, IDC_TALARM_LOW_VALUE, m_fLow);
    DDV_MinMaxFloat(pDX, m_fLow, 0.0f, m_fValueBound);
    ExchangeMessage(pDX, IDC_TALARM_LOW_MESSAGE, m_strLowMessage);
    DDX_Check(pDX, IDC_TALARM_LOWLOW_ENABLE, m_bLowLowEnable);
    DDX_Text(pDX, IDC_TALARM_LOWLOW_VALUE, m_fLowLow);
    DDV_MinMaxFloat(pDX, m_fLowLow, 0.0f, m_fValueBound);
    ExchangeMessage(pDX, IDC_TALARM_LOWLOW_MESSAGE, m_strLowLowMessage);
    // The channel and units are only shown; m_strUnits is not filled from the record here.
    DDX_Text(pDX, IDC_TALARM_CHANNEL, m_strChannel);
    DDX_Text(pDX, IDC_TALARM_UNITS, m_strUnits);
}

BOOL CTableAlarmDlg::OnInitDialog()
{
    // Without a record, the members keep whatever the caller set.
    if (m_pRecord)
    {
        const CTableData& r = *m_pRecord;
        m_bHighEnable = r.m_highEnable ? 1 : 0;
        m_bLowEnable = r.m_lowEnable ? 1 : 0;
        m_bHighHighEnable = r.m_highHighEnable ? 1 : 0;
        m_bLowLowEnable = r.m_lowLowEnable ? 1 : 0;
        m_strLowMessage = r.m_szLowMessage;
        m_strLowLowMessage = r.m_szLowLowMessage;
        m_strHighMessage = r.m_szHighMessage;
        m_strHighHighMessage = r.m_szHighHighMessage;
        m_strNormalMessage = r.m_szNormalMessage;
        m_fLowLow = r.m_lowLowLevel;
        m_fLow = r.m_lowLevel;
        m_fHigh = r.m_highLevel;
        m_fHighHigh = r.m_highHighLevel;
        // The channel field shows the record's number as a whole number.
        m_strChannel.Format("%d", static_cast<int>(r.m_number));
    }
    CDialog::OnInitDialog(); // subclasses the colour lists and shows the members
    for (int i = 0; i < kColorSlots; ++i)
    {
        // The entries are added after the base initialisation, once the combos are attached.
        for (int c = 0; c < kPaletteColors; ++c)
            m_colorCombo[i].AddColor(WGGetRGBColor(c));
        // Example: an index of 25 or -1 falls outside 0..19 and selects entry 0.
        m_colorCombo[i].SetCurSel(m_colors[i] >= 0 && m_colors[i] < kPaletteColors ? m_colors[i] : 0);
    }
    return TRUE;
}

void CTableAlarmDlg::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    for (int i = 0; i < kColorSlots; ++i)
    {
        const int sel = m_colorCombo[i].GetCurSel();
        // A list with no selection keeps its handed-in index.
        if (sel != CB_ERR)
            m_colors[i] = sel;
    }
    // Without a record, OK only takes the colours.
    if (m_pRecord)
    {
        CTableData& r = *m_pRecord;
        r.m_highEnable = m_bHighEnable;
        r.m_lowEnable = m_bLowEnable;
        r.m_highHighEnable = m_bHighHighEnable;
        r.m_lowLowEnable = m_bLowLowEnable;
        // The exchange refused a message longer than the record keeps.
        kel::CopyToField(r.m_szLowMessage, kel::FieldText(m_strLowMessage));
        kel::CopyToField(r.m_szLowLowMessage, kel::FieldText(m_strLowLowMessage));
        kel::CopyToField(r.m_szHighMessage, kel::FieldText(m_strHighMessage));
        kel::CopyToField(r.m_szHighHighMessage, kel::FieldText(m_strHighHighMessage));
        kel::CopyToField(r.m_szNormalMessage, kel::FieldText(m_strNormalMessage));
        r.m_lowLowLevel = m_fLowLow;
        r.m_lowLevel = m_fLow;
        r.m_highLevel = m_fHigh;
        r.m_highHighLevel = m_fHighHigh;
    }
    // The dialog is ended directly because the exchange already ran above; the base OnOK would run
    // it again.
    EndDialog(IDOK);
}

void CTableAlarmDlg::OnHelp()
{
    if (CWinApp* app = AfxGetApp())
        app->WinHelp(0x20000 + IDD_TABLE_ALARM);
}
