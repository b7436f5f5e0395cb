/*
 * Runs the spectrum plot's axis, label and title dialogs on one chart and one CAnalogData record.
 * Local helpers translate between the record's grid lines and text styles and the dialogs'
 * LineAttributes and ChartFont. Each edit loads a dialog from the settings and returns on Cancel.
 * On OK it marks the document modified, changes the chart, has the site arrange the labels and
 * redraw, and writes the choices back. A method returns 1 whenever it opened its dialog, even if
 * the user cancelled. It returns 0 only when the object is not one of this editor's.
 */
#include "displays/SpectrumPlotEditor.h"

#include "dialogs/AxisLabelsDlg.h"
#include "dialogs/TextParametersDlg.h"
#include "dialogs/XAxisDlg.h"
#include "dialogs/YAxisDlg.h"
#include "displays/Display.h"
#include "displays/DisplaySupport.h"
#include "model/AnalogData.h"
#include "win32/textfield.h"

#include <afxwin.h>
#include <plotkit.h>

#include <algorithm>
#include <string>
#include <tuple>

namespace
{
LineAttributes LineOf(int colour, int style, int width)
{
    return LineAttributes{colour, style, width};
}

void StoreGrid(CAnalogData::GridLine& grid, const LineAttributes& line)
{
    grid.colour = line.nColour;
    grid.style = line.nStyle;
    grid.width = line.nWidth;
}

// The RGB colour is looked up from the palette index, so both colour fields of the dialog font
// agree.
ChartFont FontOf(const CAnalogData::TextStyle& style)
{
    ChartFont font;
    font.nSize = style.size;
    font.strFaceName = style.face;
    font.SetStyleWord(style.style);
    font.nColourIndex = style.colour;
    font.crColour = WGGetRGBColor(style.colour);
    return font;
}

// The axis line and both grids of one axis in the settings, to the X or Y axis dialog and back.
template <class Dialog>
void LoadAxisLines(Dialog& dialog, int32_t majorGrid, const CAnalogData::GridLine (&grids)[2], int32_t colour,
                   int32_t style)
{
    // The major grid's switch is a separate word, while the minor grid's switch lives in
    // grids[0].on. Apart from that field, grids[0] holds the major grid's line and grids[1] the
    // minor grid's line.
    dialog.m_bMajorGrid = majorGrid;
    dialog.m_bMinorGrid = grids[0].on;
    // The axis line always opens with width 1; StoreAxisLines keeps only its colour and style.
    dialog.m_axisLine = LineOf(colour, style, 1);
    dialog.m_majorGridLine = LineOf(grids[0].colour, grids[0].style, grids[0].width);
    dialog.m_minorGridLine = LineOf(grids[1].colour, grids[1].style, grids[1].width);
}

template <class Dialog>
void StoreAxisLines(const Dialog& dialog, int32_t& majorGrid, CAnalogData::GridLine (&grids)[2],
                    int32_t& colour, int32_t& style)
{
    majorGrid = dialog.m_bMajorGrid;
    grids[0].on = dialog.m_bMinorGrid;
    colour = dialog.m_axisLine.nColour;
    style = dialog.m_axisLine.nStyle;
    StoreGrid(grids[0], dialog.m_majorGridLine);
    StoreGrid(grids[1], dialog.m_minorGridLine);
}

void StoreFont(CAnalogData::TextStyle& style, const ChartFont& font)
{
    kel::CopyToField(style.face, kel::FieldText(font.strFaceName)); // the font dialog refuses longer faces
    // Only the palette index is stored; FontOf rebuilds the RGB colour from it next time.
    style.size = font.nSize;
    style.style = font.StyleWord();
    style.colour = font.nColourIndex;
}
} // namespace

int CSpectrumPlotEditor::EditAxis(int axis)
{
    // An id of 0 is refused before matching, so an Objects field left at 0 can never select an
    // axis.
    if (m_pGraph == nullptr || m_pSettings == nullptr || axis == 0)
        return 0;
    if (axis == m_objects.yAxis)
        return EditPressureAxis();
    if (axis == m_objects.xAxis)
        return EditMassAxis();
    return 0;
}

int CSpectrumPlotEditor::EditPressureAxis()
{
    CAnalogData& s = *m_pSettings;
    CYAxisDlg dialog;
    dialog.m_bLogarithmic = s.m_logScale;
    dialog.m_fHighest = s.m_limitHigh;
    dialog.m_fLowest = s.m_limitLow;
    dialog.m_fFrom = s.m_pressureBottom;
    dialog.m_fTo = s.m_pressureTop;
    // A stored tick of 0 or less opens the dialog with a step of 1.
    dialog.m_fStep = s.m_linearTick > 0.0f ? s.m_linearTick : 1.0f;
    dialog.m_nMinorTicks = s.m_yMinorTicks;
    dialog.m_bAutomatic = s.m_autoLinearTick;
    LoadAxisLines(dialog, s.m_yMajorGrid, s.m_yGrid, s.m_yAxisColour, s.m_yAxisStyle);
    // Cancel still returns 1: the axis was this editor's, and nothing was changed.
    if (dialog.DoModal() != IDOK)
        return 1;
    m_site.MarkModified();
    const int yAxis = m_objects.yAxis;
    // The chart is changed from the dialog before the settings are written. The X axis's crossing
    // comes from the site, computed from the new bottom and top.
    ApplyAxisLines(m_pGraph, yAxis, dialog);
    WGChangeAxisRange(m_pGraph, yAxis, dialog.m_fFrom, dialog.m_fTo, FALSE);
    // The tick style comes from the settings, because the dialog does not edit it.
    WGChangeAxisTicks(m_pGraph, yAxis, dialog.m_fStep, dialog.m_nMinorTicks, s.m_yTickStyle);
    WGChangeAxisIntercept(m_pGraph, m_objects.xAxis, m_site.CrossingAfterYEdit(dialog.m_fFrom, dialog.m_fTo),
                          TRUE);
    m_site.ArrangeLabels();
    m_site.Redraw();
    // Only the range, step, minor ticks, automatic switch and lines are written back. The log
    // switch and the highest and lowest values are loaded into the dialog but not stored here.
    s.m_pressureBottom = dialog.m_fFrom;
    s.m_pressureTop = dialog.m_fTo;
    s.m_linearTick = dialog.m_fStep;
    s.m_yMinorTicks = dialog.m_nMinorTicks;
    s.m_autoLinearTick = dialog.m_bAutomatic;
    StoreAxisLines(dialog, s.m_yMajorGrid, s.m_yGrid, s.m_yAxisColour, s.m_yAxisStyle);
    return 1;
}

int CSpectrumPlotEditor::EditMassAxis()
{
    CAnalogData& s = *m_pSettings;
    CXAxisDlg dialog;
    dialog.m_fLowest = static_cast<float>(s.m_startMass);
    dialog.m_fHighest = static_cast<float>(s.m_stopMass);
    float lo = static_cast<float>(s.m_startMass), hi = static_cast<float>(s.m_stopMass), intercept = 0.0f;
    // Unless the site asks for the scan's range, the dialog starts from the range now shown on the
    // axis.
    if (!m_site.XDialogShowsScanRange())
        WGGetAxisRange(m_pGraph, m_objects.xAxis, &lo, &hi, &intercept);
    // Ranges are rounded to whole masses: a shown range of 12.4..47.6 opens as 12..48.
    dialog.m_nFrom = static_cast<int>(lo + 0.5f);
    dialog.m_nTo = static_cast<int>(hi + 0.5f);
    // A fractional tick is truncated and then raised to at least 1, so 0.5 opens as 1 and 3.7 as
    // 3.
    dialog.m_nStep = std::max(1, static_cast<int>(s.m_massTick));
    dialog.m_nMinorTicks = s.m_massMinorTicks;
    LoadAxisLines(dialog, s.m_xMajorGrid, s.m_xGrid, s.m_xAxisColour, s.m_xAxisStyle);
    if (dialog.DoModal() != IDOK)
        return 1;
    m_site.MarkModified();
    ApplyAxisLines(m_pGraph, m_objects.xAxis, dialog);
    s.m_massTick = static_cast<float>(dialog.m_nStep);
    s.m_massMinorTicks = dialog.m_nMinorTicks;
    StoreAxisLines(dialog, s.m_xMajorGrid, s.m_xGrid, s.m_xAxisColour, s.m_xAxisStyle);
    // The range goes through the site rather than straight to the axis, after the new tick and
    // lines are stored.
    m_site.SetMassRange(static_cast<float>(dialog.m_nFrom), static_cast<float>(dialog.m_nTo));
    m_site.ArrangeLabels();
    m_site.Redraw();
    return 1;
}

int CSpectrumPlotEditor::EditAxisLabels(int labels)
{
    if (m_pGraph == nullptr || m_pSettings == nullptr || labels == 0)
        return 0;
    const bool y = labels == m_objects.yLabels;
    if (!y && labels != m_objects.xLabels)
        return 0;
    CAnalogData& s = *m_pSettings;
    // Text styles are indexed as follows: 0 mass labels, 1 pressure labels, 2 mass title, 3 unit
    // name, 4 graph title.
    CAnalogData::TextStyle& style = s.m_textStyle[y ? 1 : 0];
    CAxisLabelsDlg dialog;
    dialog.m_font = FontOf(style);
    dialog.m_nStyle = style.style;
    if (y)
    {
        dialog.m_nDecimalPlaces = s.m_labelPrecision;
        dialog.m_nFormat = s.m_labelFormat;
    }
    else
        dialog.m_bFormatHidden = 1;
    if (dialog.DoModal() != IDOK)
        return 1;
    m_site.MarkModified();
    ChartFont font = dialog.m_font;
    // The dialog's separate style choice overrides the style word carried in its font.
    font.SetStyleWord(dialog.m_nStyle);
    if (y)
    {
        const int units = m_objects.unitsLabel;
        WGChangeLabelsPrec(m_pGraph, labels, dialog.m_nDecimalPlaces);
        WGChangeLabelsFormat(m_pGraph, labels, dialog.m_nFormat);
        s.m_labelPrecision = dialog.m_nDecimalPlaces;
        s.m_labelFormat = static_cast<uint16_t>(dialog.m_nFormat);
        // Each of these font calls passes an explicit size. For the pressure labels it is the
        // dialog's size.
        ApplyChartFont(m_pGraph, labels, font, font.nSize);
        // The unit's name beside the labels takes their face, style and colour, not their size.
        ApplyChartFont(m_pGraph, units, font, WGGetFontSize(m_pGraph, units));
        StoreFont(s.m_textStyle[3], font);
        // The unit name's stored size is read back from the chart, so it matches the size the
        // units label kept.
        s.m_textStyle[3].size = WGGetFontSize(m_pGraph, units);
    }
    else
    {
        ApplyChartFont(m_pGraph, labels, font, font.nSize);
        // The mass title takes the mass labels' colour.
        s.m_textStyle[2].colour = font.nColourIndex;
        // Recolouring the mass title on the chart is left to the site, and CSpectrumDisplay's
        // default does nothing.
        m_site.ShareTextColour(0, font.nColourIndex);
    }
    // The edited labels' own style is stored last, after the unit-name or mass-title side effects
    // above.
    StoreFont(style, font);
    m_site.ArrangeLabels();
    m_site.Redraw();
    return 1;
}

void CSpectrumPlotEditor::EditTitle(bool graphTitle)
{
    if (m_pGraph == nullptr || m_pSettings == nullptr)
        return;
    CAnalogData& s = *m_pSettings;
    char* text = graphTitle ? s.m_graphTitle : s.m_xAxisTitle;
    // These are the fixed buffers' sizes. The dialog limit leaves one byte for the terminator, and
    // the copy back is bounded by the same size.
    const size_t size = graphTitle ? sizeof s.m_graphTitle : sizeof s.m_xAxisTitle;
    const int object = graphTitle ? m_objects.graphTitle : m_objects.xTitle;
    CAnalogData::TextStyle& style = s.m_textStyle[graphTitle ? 4 : 2];
    CTextParametersDlg dialog;
    dialog.m_strText = text;
    dialog.m_nMaxText = static_cast<int>(size) - 1;
    dialog.m_font = FontOf(style);
    if (dialog.DoModal() != IDOK)
        return;
    m_site.MarkModified();
    kel::CopyToField(text, size, kel::FieldText(dialog.m_strText));
    WGChangeString(m_pGraph, object, text, 0);
    ApplyChartFont(m_pGraph, object, dialog.m_font, dialog.m_font.nSize);
    // Captures an object's face, size, weight, italic and underline as the chart now holds them,
    // so fonts can be compared as a whole.
    const auto font = [&](int of)
    {
        const char* face = WGGetFontName(m_pGraph, of);
        return std::make_tuple(std::string(face != nullptr ? face : ""), WGGetFontSize(m_pGraph, of),
                               WGGetFontWeight(m_pGraph, of), WGGetFontItal(m_pGraph, of),
                               WGGetFontUnder(m_pGraph, of));
    };
    // This is taken after the dialog's font is applied and before the labels are arranged, as the
    // font the loop below restores.
    const auto chosen = font(object);
    StoreFont(style, dialog.m_font);
    m_site.ShareTextColour(graphTitle ? 2 : 1, dialog.m_font.nColourIndex);
    m_site.ArrangeLabels();
    // A fitting that steps the mass labels' size gives the mass title their font: the font just
    // chosen goes back on until the labels have settled, so OK shows what the user picked.
    const auto relabelled = [&]
    { return !graphTitle && font(object) != chosen && font(object) == font(m_objects.xLabels); };
    // The loop re-applies the font at most eight times, so a fitting that keeps stepping cannot
    // loop forever. For the graph title relabelled is always false, and the loop never runs.
    for (int i = 0; i < 8 && relabelled(); ++i)
    {
        ApplyChartFont(m_pGraph, object, dialog.m_font, dialog.m_font.nSize);
        m_site.ArrangeLabels();
    }
    m_site.Redraw();
}
