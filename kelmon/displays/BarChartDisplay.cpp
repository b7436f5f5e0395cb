/*
 * Implements what the histogram and gas library pages share. A kind's BuildPage calls BeginPage,
 * lets its painter make the graph, hands the painter's object numbers to TakePlot and then calls
 * RegisterPlotTexts. The bar heights live in m_values, 300 floats. UpdateRows sends them ten to a
 * row, one data set per row. ReadData and ShowScanData first move themselves onto the page thread.
 * The mass-axis steps round to whole masses and space their ticks by the width of the label font
 * over the plot width. ArrangeLabels refits that font and the plot rectangle, and ApplyMassRange
 * then uses them.
 */
#include "displays/BarChartDisplay.h"

#include "displays/ChartTextLayout.h"

#include "displays/AnalogDisplay.h"
#include "displays/DisplayRecord.h"
#include "displays/LayoutFile.h"
#include "model/AnalogData.h"
#include "model/Units.h"
#include "win32/textfield.h"

#include <afxdlgs.h>
#include <afxwin.h>
#include <plotkit.h>
#include <trendkit.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{
// A log axis cannot start at or below 0, so ApplyLogScale puts its bottom here instead. It is also
// the bottom it falls back to when the range is inverted.
constexpr float kLogFloor = 1e-12f;
// A positive log bottom below this is raised to it.
constexpr float kTinyRange = 1e-20f;
} // namespace

CBarChartDisplay::CBarChartDisplay(int kind) : CSpectrumDisplay(kind) {}

CBarChartDisplay::CBarChartDisplay(int kind, CAnalogData* settings, int position, IDisplayDocument* document)
    : CSpectrumDisplay(kind, settings, document, position)
{
    // The page position is kept in the settings as well; BeginPage reads it back into m_nPosition.
    if (settings != nullptr)
        settings->m_position = position;
}

CAnalogData* CBarChartDisplay::BeginPage(const char* pageSuffix, const char* rowSuffix)
{
    CAnalogData* s = Settings();
    if (s == nullptr)
        return nullptr;
    // A rebuild starts with fresh layout items, so no text of the old page stays registered.
    delete m_pLayoutItems;
    m_pLayoutItems = new CLayoutFile(this);
    m_nPosition = s->m_position;
    // AutoScale does nothing until a scan or point arrives.
    m_bHasData = 0;
    MakePageName();
    kel::AppendToField(m_szPageName, kel::FieldText(pageSuffix)); // the page name is made to hold its kind's word
    s->ComputeMassTicks();
    LayoutRows(rowSuffix);
    return s;
}

// The cursor read-out is shown only while the cursor is on. The scan counter starts hidden until
// ShowScanCounter shows it.
void CBarChartDisplay::RegisterPlotTexts(uint16_t scanCounter)
{
    WGEnableObjActivation(m_pGraph, m_cursorReadout, TRUE);
    WGShowObject(m_pGraph, m_cursorReadout, m_bCursorShown ? TRUE : FALSE);
    m_pLayoutItems->AddText(m_cursorReadout);
    if (scanCounter != 0)
    {
        WGEnableObjActivation(m_pGraph, scanCounter, TRUE);
        WGShowObject(m_pGraph, scanCounter, FALSE);
        m_pLayoutItems->AddText(scanCounter);
    }
    for (uint16_t object : {m_xTitle, m_unitsLabel, m_graphTitle})
    {
        WGEnableObjActivation(m_pGraph, object, TRUE);
        m_pLayoutItems->AddText(object);
    }
}

// Clamping keeps every index into m_values below kMaxBars. For example, settings with 450 points
// give 300, and -5 gives 0.
int CBarChartDisplay::PointCount() const
{
    const CAnalogData* s = Settings();
    return s != nullptr ? std::clamp(s->m_pointCount, 0, kMaxBars) : 0;
}

// Expects settings to be present; BeginPage checks them before calling. Row names are the page
// name, the suffix and the row index. For example, row 2 with ".Bar#" ends in ".Bar#2".
void CBarChartDisplay::LayoutRows(const char* suffix)
{
    const CAnalogData* s = Settings();
    m_rows = BarRowList{};
    LayOutRows(m_rows, PointCount(), s->m_startMass, s->m_stopMass);
    for (int i = 0; i < m_rows.rowCount; ++i)
        // A row set's name holds at most 19 characters; only a page of a document numbered in the
        // thousands comes to more, and keeps what fits.
        kel::CopyToField(m_rows.names[i], std::string(m_szPageName) + suffix + std::to_string(i), kel::Overlong::Cut);
    for (COLORREF& colour : m_rows.colours)
        colour = static_cast<COLORREF>(s->m_barColour);
}

// The copies take the members' own sizes, so the painter's arrays must hold at least that many
// entries. The grids go in the order y major, y minor, x major, x minor.
void CBarChartDisplay::TakePlot(const CommonPlotObjects& plot, const float plotArea[4], const int sets[30],
                                const uint16_t bars[30])
{
    m_graphTitle = plot.title;
    m_xLabels = plot.xLabels;
    m_yLabels = plot.yLabels;
    m_xTitle = plot.xCaption;
    m_unitsLabel = plot.yCaption;
    m_xAxis = plot.xAxis;
    m_yAxis = plot.yAxis;
    m_grids[0] = plot.yGrids[0];
    m_grids[1] = plot.yGrids[1];
    m_grids[2] = plot.xGrids[0];
    m_grids[3] = plot.xGrids[1];
    std::memcpy(m_plot, plotArea, sizeof m_plot);
    std::memcpy(m_rowSets, sets, sizeof m_rowSets);
    std::memcpy(m_barObjects, bars, sizeof m_barObjects);
}

// Row i reads ten values from m_values[i * 10]. A row without a data set is skipped.
void CBarChartDisplay::UpdateRows(GrDesc* graph)
{
    for (int i = 0; i < m_rows.rowCount; ++i)
        if (m_rowSets[i] != 0)
            WRUpdateData(m_rowSets[i], &m_values[i * kBarsPerRow], graph);
}

// The set numbers and the row count are copied before the base close. The sets are freed only when
// the page really closed. Zeroing the set numbers and the graph makes later updates skip the
// chart: UpdateRows checks each set, and the data calls check m_pGraph.
int CBarChartDisplay::ClosePage()
{
    int sets[kMaxRows];
    std::memcpy(sets, m_rowSets, sizeof sets);
    const int rows = m_rows.rowCount;
    const int closed = CPageDisplay::ClosePage();
    if (closed)
    {
        for (int i = 0; i < rows; ++i)
            if (sets[i] != 0)
                WRFreeDynDataSet(sets[i]);
        std::memset(m_rowSets, 0, sizeof m_rowSets);
        m_pGraph = nullptr;
    }
    return closed;
}

// ---- Data

int CBarChartDisplay::ReadData(float* values, int capacity)
{
    // Called from the worker thread, it reruns itself on the page's thread while the caller waits.
    // This is why the lambda can take its arguments by reference.
    if (!OnPageThread())
        return OnPageThreadOf(m_pPage, [&] { return ReadData(values, capacity); });
    if (values != nullptr)
    {
        // At most PointCount() values are copied, whatever the capacity. The return value is the
        // index of the next bar a point will fill.
        const int n = std::min(capacity, PointCount());
        if (n > 0)
            std::memcpy(values, m_values, sizeof(float) * n);
    }
    return m_nCurrentBar;
}

BOOL CBarChartDisplay::ShowScanData(const float* values)
{
    if (!OnPageThread())
        return OnPageThreadOf(m_pPage, [&] { return ShowScanData(values); });
    // values must hold PointCount() floats. Resetting the bar and row makes the next point start a
    // new sweep.
    if (values != nullptr)
        std::memcpy(m_values, values, sizeof(float) * PointCount());
    if (m_pGraph != nullptr)
        UpdateRows(nullptr);
    m_nCurrentBar = m_nCurrentRow = 0;
    m_bHasData = 1;
    return 1;
}

int CBarChartDisplay::IsLogScale()
{
    const CAnalogData* s = Settings();
    // Without settings the scale counts as log.
    return s != nullptr ? s->m_logScale : 1;
}

// ---- Mass axis

float CBarChartDisplay::XCrossing(float bottom, float top)
{
    // For example, 2..10 gives 2, -5..-1 gives -1, and -1..3 gives 0.
    return bottom > 0.0f ? bottom : top < 0.0f ? top : 0.0f;
}

int CBarChartDisplay::ApplyMassRange(float low, float high)
{
    // Both ends are rounded to whole masses. For example, 0.6..4.4 gives 1..4, while 3.6..4.4
    // gives 4..4 and is refused.
    const int a = static_cast<int>(low + 0.5f), b = static_cast<int>(high + 0.5f);
    if (b <= a || m_pGraph == nullptr)
        return 0;
    // The labels' own font decides how many fit.
    const float width = CChartTextLayout(m_pGraph).Measure(m_xLabels, "0123456789").width;
    // The ten-digit width stands for one label's digits; m_plot[1] - m_plot[0] is the plot's
    // normalised width.
    const float step = MassTickStep(a, b, width, m_plot[1] - m_plot[0]);
    if (!WGChangeAxisRange(m_pGraph, m_xAxis, static_cast<float>(a), static_cast<float>(b), TRUE))
        return 0;
    WGChangeAxisTicks(m_pGraph, m_xAxis, step, 4, 3);
    // The Y axis stands at the lowest visible mass, the left edge of the plot.
    WGChangeAxisIntercept(m_pGraph, m_yAxis, static_cast<float>(a), TRUE);
    return 1;
}

bool CBarChartDisplay::ApplyLinearY(float y1, float y2)
{
    float step = 0.0f;
    int minor = 0;
    // Refused when the range is too small to divide into ticks; the axis is then left unchanged.
    if (!CAnalogDisplay::ComputePressureRange(y1, y2, &step, &minor))
        return false;
    if (!WGChangeAxisRange(m_pGraph, m_yAxis, y1, y2, FALSE))
        return false;
    WGChangeAxisTicks(m_pGraph, m_yAxis, step, minor, 3);
    // The X axis crosses at the new bottom.
    WGChangeAxisIntercept(m_pGraph, m_xAxis, y1, TRUE);
    return true;
}

int CBarChartDisplay::ApplyZoomBox(float x1, float x2, float y1, float y2)
{
    // The mass range goes first. When it is refused, the Y axis is not touched.
    if (!ApplyMassRange(x1, x2) || !ApplyLinearY(y1, y2))
        return 0;
    MoveCursor();
    Redraw();
    return 1;
}

void CBarChartDisplay::ClearBars()
{
    std::fill(std::begin(m_values), std::end(m_values), 0.0f);
    if (m_pGraph != nullptr)
        UpdateRows(nullptr);
    m_bHasData = 0;
}

bool CBarChartDisplay::ShowUnitsAndYRange()
{
    const CAnalogData* s = Settings();
    if (s == nullptr || m_pGraph == nullptr)
        return false;
    if (!WGChangeString(m_pGraph, m_unitsLabel, s->m_pUnits != nullptr ? s->m_pUnits->m_szLabel : "", 0))
        return false;
    WGRedrawObject(m_pGraph, m_unitsLabel, FALSE);
    return WGChangeAxisRange(m_pGraph, m_yAxis, s->m_pressureBottom, s->m_pressureTop, FALSE) &&
           WGChangeAxisTicks(m_pGraph, m_yAxis, s->m_linearTick, s->m_yMinorTicks, s->m_yTickStyle);
}

// Only a log scale has its range adjusted. For example, bottom 0 and top 5e-6 become 1e-12..5e-6.
// A bottom at or above the top becomes 1e-12..m_limitHigh.
CAnalogData* CBarChartDisplay::ApplyLogScale(int log)
{
    CAnalogData* s = Settings();
    if (s == nullptr)
        return nullptr;
    s->m_logScale = log ? 1 : 0;
    float& bottom = s->m_pressureBottom;
    float& top = s->m_pressureTop;
    if (log)
    {
        if (bottom <= 0.0f)
            bottom = kLogFloor;
        if (top < 0.0f)
            top = s->m_limitHigh;
        if (bottom > 0.0f && bottom < kTinyRange)
            bottom = kTinyRange;
        if (bottom >= top)
        {
            top = s->m_limitHigh;
            bottom = kLogFloor;
        }
    }
    // The linear tick is refitted to the span for both scales.
    s->FitLinearTick(top - bottom);
    if (m_pGraph == nullptr)
        return s;
    WGChangeAxisRange(m_pGraph, m_yAxis, bottom, top, FALSE);
    WGChangeAxisScale(m_pGraph, m_yAxis, s->m_logScale, FALSE);
    WGChangeAxisRange(m_pGraph, m_yAxis, bottom, top, FALSE);
    WGChangeAxisTicks(m_pGraph, m_yAxis, s->m_linearTick, s->m_yMinorTicks, s->m_yTickStyle);
    return s;
}

void CBarChartDisplay::StartZoom(HWND graphWindow, int x, int y)
{
    BeginZoomBox(graphWindow, x, y, m_xAxis, m_yAxis);
}

void CBarChartDisplay::FinishZoom(HWND /*graphWindow*/, int x, int y)
{
    float x1 = 0.0f, y1 = 0.0f, x2 = 0.0f, y2 = 0.0f;
    // EndZoomBox gives the box corners in axis values; without a box nothing changes.
    if (!EndZoomBox(&x1, &y1, &x2, &y2))
        return;
    float lo = 0.0f, hi = 0.0f, intercept = 0.0f;
    WGGetAxisRange(m_pGraph, m_xAxis, &lo, &hi, &intercept);
    // Box ends past the visible masses are pulled back to them.
    x1 = std::clamp(x1, lo, hi);
    x2 = std::clamp(x2, lo, hi);
    // A release at or above m_nZoomY does nothing. Right of m_nZoomX it zooms both axes; otherwise
    // only the mass range changes.
    if (y <= m_nZoomY)
        return;
    if (x > m_nZoomX)
        SetZoomBox(x1, x2, y1, y2);
    else
        SetMassRange(x1, x2);
}

// ---- Data cursor

bool CBarChartDisplay::NearestBar(float x, int step, float* mass, float* value)
{
    const CAnalogData* s = Settings();
    const int count = PointCount();
    if (s == nullptr || count <= 0 || x < s->m_startMass || x > s->m_stopMass)
        return false;
    // For example, with start mass 1, x 4.6 and step +1, the index is 5 - 1 + 1 = 5, which is mass
    // 6.
    int i = static_cast<int>(x + 0.5f) - s->m_startMass + step;
    i = std::clamp(i, 0, count - 1);
    float lo = 0.0f, hi = 0.0f, intercept = 0.0f;
    // A bar just outside the visible masses is pulled one bar back toward them.
    if (m_pGraph != nullptr && WGGetAxisRange(m_pGraph, m_xAxis, &lo, &hi, &intercept))
    {
        const float at = static_cast<float>(s->m_startMass + i);
        if (at > hi && i > 0)
            --i;
        else if (at < lo && i < count - 1)
            ++i;
    }
    float buffer[kMaxBars];
    // The values are read through ReadData, so they come from the page thread; count is at most
    // kMaxBars and fits the buffer.
    ReadData(buffer, count);
    *mass = static_cast<float>(s->m_startMass + i);
    *value = buffer[i];
    return true;
}

int CBarChartDisplay::TrackMouseCursor(GrDesc* graph, int fromMouse, int step)
{
    if (graph == nullptr || graph != m_pGraph)
        return 0;
    float x = m_fCursorX;
    // A mouse read puts the cursor at the pointer and drops the step. Otherwise it moves step bars
    // from where it stands.
    if (fromMouse)
    {
        float y = 0.0f;
        WGGetMousePos(graph, m_xAxis, m_yAxis, &x, &y);
        step = 0;
    }
    float mass = 0.0f, value = 0.0f;
    if (!NearestBar(x, step, &mass, &value))
        return 0;
    m_fCursorX = mass;
    m_fCursorY = value;
    char text[64];
    // Each kind gives its own format; it takes the mass and the value, in that order.
    std::snprintf(text, sizeof text, ReadoutFormat(), m_fCursorX, m_fCursorY);
    SetReadout(m_cursorReadout, text, m_bCursorShown ? TRUE : FALSE);
    WGMoveDataCursor(graph, m_cursorLine, m_fCursorX, m_fCursorY, TRUE);
    return 1;
}

// ---- Colours

int CBarChartDisplay::EditBarsObject(GrDesc* graph, int object)
{
    CAnalogData* s = Settings();
    if (graph == nullptr || graph != m_pGraph || s == nullptr || object == 0)
        return 0;
    // Only an object that is one of the rows' bar objects opens the dialog.
    if (std::find(m_barObjects, m_barObjects + m_rows.rowCount, object) == m_barObjects + m_rows.rowCount)
        return 0;
    CColorDialog dialog(static_cast<COLORREF>(s->m_barColour));
    // A cancelled dialog still counts as handled, and the colour stays as it was.
    if (dialog.DoModal() != IDOK)
        return 1;
    MarkDocumentModified();
    s->m_barColour = static_cast<int32_t>(dialog.GetColor());
    // Every bar of every row takes the colour where it stands: the zoom and the heights stay.
    const COLORREF colour = dialog.GetColor();
    for (COLORREF& barColour : m_rows.colours)
        barColour = colour;
    for (int row = 0; row < m_rows.rowCount; ++row)
        for (int bar = 0; bar < ValuesInRow(m_rows, row); ++bar)
            WGChangeAreaColor(m_pGraph, m_barObjects[row], colour, bar);
    Redraw();
    return 1;
}

void CBarChartDisplay::EditWindowBackground()
{
    // The window background is FALSE; the plot background below is TRUE.
    if (CAnalogData* s = Settings())
        PickBackground(s->m_windowBackground, FALSE);
}

void CBarChartDisplay::EditGraphBackground()
{
    if (CAnalogData* s = Settings())
        PickBackground(s->m_plotBackground, TRUE);
}

void CBarChartDisplay::SetCursorProperties()
{
    ApplyCursorStyle(m_cursorLine, true);
}

void CBarChartDisplay::EditTraces()
{
    if (m_pGraph == nullptr || m_rows.rowCount == 0)
        return;
    // The chart host's object editor opens on the first row's bar object.
    WGSelObject(m_pGraph, m_barObjects[0]);
    ChartHostEditObject(WGGetGraphWindow(m_pGraph));
}

// ---- Axis, label and title dialogs

CSpectrumPlotEditor::Objects CBarChartDisplay::PlotObjects() const
{
    // The fields go in the order the plot editor's Objects expects: axes, labels, captions, title.
    return {m_xAxis, m_yAxis, m_xLabels, m_yLabels, m_xTitle, m_unitsLabel, m_graphTitle};
}

// ---- Label fitting

void CBarChartDisplay::ArrangeLabels()
{
    const CAnalogData* s = Settings();
    if (m_pGraph == nullptr || s == nullptr)
        return;
    const CChartTextLayout layout(m_pGraph);

    // The mass labels' font: a point smaller while the row of labels the axis draws would crowd
    // the plot, a point larger while they take less than half of it (4 to 10 points, as large as
    // the page makes them now); the mass title takes their font.
    float lo = 0.0f, hi = 0.0f, intercept = 0.0f;
    WGGetAxisRange(m_pGraph, m_xAxis, &lo, &hi, &intercept);
    float step = 0.0f;
    int minor = 0, style = 0;
    if (!WGGetAxisTicks(m_pGraph, m_xAxis, &step, &minor, &style) || !(step > 0.0f))
        step = 1.0f;
    // The number of labels the axis draws over the visible range at its current tick step.
    const int count = static_cast<int>((hi - lo) / step);
    // A label: the step's decimals (and the point), then the whole digits of the last mass.
    const int decimals = GetPrec(step);
    // For example, step 0.5 gives one decimal and its point, 2 characters. With hi 300, the loop
    // adds 3 more for 300, 30 and 3, making 5.
    int chars = decimals > 0 ? decimals + 1 : 0;
    for (float v = hi; v >= 1.0f; v *= 0.1f)
        ++chars;
    // A range below 1 with whole steps would count no characters, so two are assumed.
    if (chars == 0)
        chars = 2;
    const int size = WGGetFontSize(m_pGraph, m_xLabels);
    // A tenth of the ten-digit width is one digit's width. For example, 14 labels of 3 characters
    // at width 0.1 need 14 * 3 * 0.01 = 0.42 of the plot.
    const float need = count * chars * layout.Measure(m_xLabels, "0123456789").width * 0.1f;
    const float plotWidth = m_plot[1] - m_plot[0];
    // Larger labels leave the tick rule room for fewer of them, and a short row grows its labels:
    // left alone the two would end a wide range (1..300) on a large window with a label at either
    // end and none between. So labels do not grow into that, and give up a point to leave it.
    const int first = static_cast<int>(lo + 0.5f), last = static_cast<int>(hi + 0.5f);
    const auto endsOnly = [&](int points)
    {
        const float width = layout.MeasureAt(m_xLabels, "0123456789", points).width;
        return MassTickStep(first, last, width, plotWidth) >= static_cast<float>(last - first);
    };
    const bool ends = endsOnly(size);
    int fitted = size;
    // The font shrinks by a point when the labels crowd past 85% of the width, or when one point
    // less would break an ends-only row. It grows by a point only under half the width, and only
    // when that does not bring on an ends-only row.
    if (size > layout.Scaled(4) && (need > 0.85f * plotWidth || (ends && !endsOnly(size - 1))))
        fitted = size - 1;
    else if (need < 0.5f * plotWidth && size < layout.Scaled(10) && (ends || !endsOnly(size + 1)))
        fitted = size + 1;
    if (fitted != size)
    {
        layout.SetSize(m_xLabels, fitted);
        const char* face = WGGetFontName(m_pGraph, m_xLabels);
        // Without a face name the title falls back to Arial.
        const std::string name = face != nullptr && *face != 0 ? face : "Arial";
        WGChangeFont(m_pGraph, m_xTitle, name.c_str(), fitted, WGGetFontEsc(m_pGraph, m_xLabels),
                     WGGetFontWeight(m_pGraph, m_xLabels), WGGetFontItal(m_pGraph, m_xLabels),
                     WGGetFontUnder(m_pGraph, m_xLabels));
    }

    PlotTexts texts;
    texts.xLabels = m_xLabels;
    texts.yLabels = m_yLabels;
    texts.xAxis = m_xAxis;
    texts.yAxis = m_yAxis;
    texts.logY = s->m_logScale == 1;
    ChooseTexts(layout, texts);
    // The plot rectangle the bands leave is kept, so that ApplyMassRange and later fits use it.
    const PlotRect plot = ArrangePlotTexts(layout, texts);
    m_plot[0] = plot.left;
    m_plot[1] = plot.right;
    m_plot[2] = plot.bottom;
    m_plot[3] = plot.top;
    // The mass ticks as far apart as their labels need on the plot as it is now.
    ApplyMassRange(lo, hi);
    // The whole graph window is repainted, since the texts and the plot moved.
    InvalidateRect(WGGetGraphWindow(m_pGraph), nullptr, FALSE);
}

// ---- Document file

void CBarChartDisplay::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        // Stored values come through ReadData, on the page thread. A point count above 300 is
        // written out in full, with zeros past the held bars.
        ar.WriteObject(m_pSettings);
        const CAnalogData* s = Settings();
        const int count = s != nullptr ? std::max(s->m_pointCount, 0) : 0;
        float values[kMaxBars];
        ReadData(values, kMaxBars);
        for (int i = 0; i < count; ++i)
            ar << (i < kMaxBars ? values[i] : 0.0f);
        CDisplay::Serialize(ar);
        return;
    }
    CAnalogData* settings = nullptr;
    CArchiveFieldReads fields(ar);
    ReadSettingsReference(ar, fields, settings, RUNTIME_CLASS(CAnalogData));
    // A negative count cannot be read back and aborts the load.
    if (settings->m_pointCount < 0)
        AfxThrowArchiveException(CArchiveException::badIndex, ar.GetFileName());
    // The display holds the first 300 masses; values beyond them were stored as zeros.
    float values[kMaxBars] = {};
    for (int i = 0; i < settings->m_pointCount; ++i)
    {
        float value = 0.0f;
        ar >> value;
        if (i < kMaxBars)
            values[i] = value;
    }
    CDisplay::Serialize(ar);
    // The settings and values take effect only after the base display is read, so a load that
    // throws leaves the display as it was.
    fields.Commit();
    m_pSettings = settings;
    std::memcpy(m_values, values, sizeof m_values);
    m_nCurrentBar = m_nCurrentRow = 0;
}
