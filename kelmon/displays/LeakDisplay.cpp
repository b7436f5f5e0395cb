/*
 * Implements the leak-rate trend display: a scrolling trend graph of timed readings, with a level
 * bar graph beside it on the same value scale, built as one page from the layout settings in
 * CLeakData. Readings arrive through UpdateData and TakeReading and are kept in the parallel lists
 * m_times and m_values, which are then fed to the trace's data set and the bar's set. Those lists
 * are the record of the run: Replay after a rebuild, autoscaling, the data cursor, ReadData while
 * holding, and Serialize all read them. Axis ranges are kept in the settings and pushed to the
 * value, right, time and bar axes by SetValueAxes and SetTimeRange, after which ArrangeLabels
 * resizes fonts and places texts around the plot. Rebuild, Redraw, ReadData, ClearData and
 * ShowScanData re-run themselves on the page thread, and BuildPage needs settings and a view with
 * a window before it makes anything.
 */
#include "displays/LeakDisplay.h"

#include "displays/ChartTextLayout.h"

#include "scanui/AlarmLinesDlg.h"
#include "dialogs/AxisLabelsDlg.h"
#include "dialogs/ChartDlgSupport.h"
#include "scanui/LeakAlarmAttributesDlg.h"
#include "dialogs/LineParametersDlg.h"
#include "dialogs/TextParametersDlg.h"
#include "dialogs/TraceColorDlg.h"
#include "dialogs/TraceLinePropertiesDlg.h"
#include "dialogs/XAxisDlg.h"
#include "dialogs/YAxisDlg.h"
#include "displays/ChartHost.h"
#include "displays/DisplayDocument.h"
#include "displays/DisplayRecord.h"
#include "displays/DisplaySupport.h"
#include "displays/LayoutFile.h"
#include "displays/LeakGraphPainters.h"
#include "model/LeakData.h"
#include "scans/LeakScans.h"
#include "settings/AppSettings.h"
#include "model/Units.h"
#include "win32/textfield.h"

#include <afxdlgs.h>
#include <afxwin.h>
#include <plotkit.h>
#include <trendkit.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

IMPLEMENT_SERIAL(CLeakDisplay, CTrendDisplay, 1)

namespace
{
using L = LeakLayout;

// The smallest value span ComputeValueTicks accepts; anything smaller, or NaN, makes it return
// FALSE so no tick step is derived from a span that is almost zero.
constexpr float kSpanMinimum = 1e-20f;

// Truncates toward zero, not down: 2.9 gives 2 and -2.9 gives -2. The tick loops below rely on
// this to count whole intervals in a span.
int WholePart(float v)
{
    return static_cast<int>(v);
}

// The alarm kinds of the data set and the settings' fields of each.
struct AlarmField
{
    // The alarm kind number that WRChangeAlarm takes for this entry; the other three fields index
    // the settings' level, message and flag arrays.
    int kind;
    int level;
    int message;
    int enable; // -1: always enabled (the normal state)
};
// In the order the display sets them after a change: Low-low, Low, High, High-high, normal.
constexpr AlarmField kAlarms[5] = {
    {4, CLeakData::kLowLow, CLeakData::kMessageLowLow, CLeakData::kLowLowEnabled},
    {2, CLeakData::kLow, CLeakData::kMessageLow, CLeakData::kLowEnabled},
    {1, CLeakData::kHigh, CLeakData::kMessageHigh, CLeakData::kHighEnabled},
    {3, CLeakData::kHighHigh, CLeakData::kMessageHighHigh, CLeakData::kHighHighEnabled},
    {0, CLeakData::kReference, CLeakData::kMessageNormal, -1}};

// Builds a dialog font from a stored font record, with both the palette index and its RGB colour,
// so the dialog shows the colour that is in force.
ChartFont FontOf(const LeakFontRecord& record, int colour)
{
    ChartFont font;
    font.nSize = record.size;
    font.strFaceName = record.face;
    font.SetStyleWord(L::StyleBits(record));
    font.nColourIndex = colour;
    font.crColour = WGGetRGBColor(colour);
    return font;
}

// The reverse of FontOf: only face, size, style word and palette index go back into the record,
// and the record's flags and extra fields are left alone.
void StoreFont(LeakFontRecord& record, const ChartFont& font)
{
    kel::CopyToField(record.face, kel::FieldText(font.strFaceName)); // the font dialog refuses longer faces
    record.size = font.nSize;
    record.weight = font.StyleWord();
    record.colour = font.nColourIndex;
}

// Applies the font at its own size, so the chart takes the size the dialog returned as it is.
void ApplyFont(GrDesc* graph, int object, const ChartFont& font)
{
    ApplyChartFont(graph, object, font, font.nSize);
}

// The layout words of an axis's lines: the switches of its grids, its line, its major grid lines
// (the minor grid lines are the same words for both axes).
struct AxisLineWords
{
    // Indexes into m_layout, one set per axis, so PresetAxisLines and KeepAxisLines can serve both
    // axis dialogs.
    int majorGrid, minorGrid, axisColour, axisStyle, gridColour, gridStyle, gridWidth;
};
constexpr AxisLineWords kTimeAxisLines{L::kXMajorGrid,  L::kXMinorGrid, L::kXAxisColour, L::kXAxisStyle,
                                       L::kXGridColour, L::kXGridStyle, L::kXGridWidth};
constexpr AxisLineWords kValueAxisLines{L::kYMajorGrid,  L::kYMinorGrid, L::kYAxisColour, L::kYAxisStyle,
                                        L::kYGridColour, L::kYGridStyle, L::kYGridWidth};

// Fills an axis dialog from the layout words. The axis line always starts with width 1, since no
// layout word holds a width for it, and the minor grid words are shared by both axes.
void PresetAxisLines(CAxisLines& dialog, const CLeakData& s, const AxisLineWords& words)
{
    dialog.m_bMajorGrid = L::Word(s, words.majorGrid);
    dialog.m_bMinorGrid = L::Word(s, words.minorGrid);
    dialog.m_axisLine = LineAttributes{L::Word(s, words.axisColour), L::Word(s, words.axisStyle), 1};
    dialog.m_majorGridLine = LineAttributes{L::Word(s, words.gridColour), L::Word(s, words.gridStyle),
                                            L::Word(s, words.gridWidth)};
    dialog.m_minorGridLine = LineAttributes{L::Word(s, L::kMinorGridColour), L::Word(s, L::kMinorGridStyle),
                                            L::Word(s, L::kMinorGridWidth)};
}

// The dialog's lines and grids kept with the settings.
void KeepAxisLines(CLeakData& s, const AxisLineWords& words, const CAxisLines& dialog)
{
    // Writes back every word that PresetAxisLines read. The axis line's width is not kept, and the
    // minor grid words are written by whichever axis was edited last.
    s.m_layout[words.majorGrid] = dialog.m_bMajorGrid;
    s.m_layout[words.minorGrid] = dialog.m_bMinorGrid;
    s.m_layout[words.axisColour] = dialog.m_axisLine.nColour;
    s.m_layout[words.axisStyle] = dialog.m_axisLine.nStyle;
    s.m_layout[words.gridColour] = dialog.m_majorGridLine.nColour;
    s.m_layout[words.gridStyle] = dialog.m_majorGridLine.nStyle;
    s.m_layout[words.gridWidth] = dialog.m_majorGridLine.nWidth;
    s.m_layout[L::kMinorGridColour] = dialog.m_minorGridLine.nColour;
    s.m_layout[L::kMinorGridStyle] = dialog.m_minorGridLine.nStyle;
    s.m_layout[L::kMinorGridWidth] = dialog.m_minorGridLine.nWidth;
}

} // namespace

// =============================================================================================
// Construction

CLeakDisplay::CLeakDisplay() : CTrendDisplay(kLeakKind) {}

// Builds the page at once, so a display made with settings and a document is ready to take
// readings. The default constructor leaves the page for a later BuildPage.
CLeakDisplay::CLeakDisplay(CLeakData* settings, IDisplayDocument* document)
    : CTrendDisplay(kLeakKind, settings, document)
{
    BuildPage();
}

CLeakDisplay::~CLeakDisplay()
{
    // Closes the page and frees the data sets when the display is destroyed.
    ClosePage();
}

CLeakData* CLeakDisplay::Settings() const
{
    // The settings object is always a CLeakData for this display kind, so the downcast is
    // unchecked. A null m_pSettings gives null, and most methods test for that.
    return static_cast<CLeakData*>(m_pSettings);
}

int CLeakDisplay::ClosePage()
{
    // The set handles are copied before the base ClosePage runs. They are freed only when the page
    // really closed, and a failed close returns 0 with the handles kept.
    const int sets[2] = {m_nDataSet, m_nBarSet};
    if (!CPageDisplay::ClosePage())
        return 0;
    // The bar graph belongs to the closed page, so the pointer is cleared to stop Redraw and the
    // axis code from touching it.
    m_pBarGraph = nullptr;
    for (int slot : sets)
        if (slot != 0)
            WRFreeDynDataSet(slot);
    m_nDataSet = m_nBarSet = 0;
    // The history view and the holding state belonged to the old page, so a later BuildPage starts
    // live.
    m_nHistoryShown = 0;
    m_bHolding = false;
    return 1;
}

// =============================================================================================
// The page

int CLeakDisplay::BuildPage()
{
    CLeakData* s = Settings();
    if (s == nullptr)
        return 0;
    // Each build replaces the text layout list, because the texts it records are objects of the
    // new page.
    delete m_pLayoutItems;
    m_pLayoutItems = new CLayoutFile(this);
    m_bHasData = 0;
    m_nHistoryShown = 0;
    m_bHolding = false;

    CView* view = FindDisplayView(m_pDocument);
    // Nothing can be made without a view window. The layout list and flags are already reset at
    // this point, so a failed build leaves an empty display, not the old one.
    if (view == nullptr || view->GetSafeHwnd() == NULL)
        return 0;

    MakePageName();
    kel::AppendToField(m_szPageName, "Leak"); // the page name is made to hold its kind's word
    // With no loaded run waiting for ShowScanData, the time axis is taken from the settings. A
    // loaded run keeps the range it was saved with.
    if (m_nLoadedCount == 0)
    {
        s->UpdateTimeAxis();
        // Without a run held, the time axis spans one screen of the time per reading in force.
        if (m_values.empty() && s->m_bAutoTimeAxis)
            L::SetXRange(*s, 0.0f, std::max(1.0f, L::ScreenSpan(*s)));
    }
    // A range that is empty, reversed or NaN is replaced by one screen starting at 0, with at
    // least 1 second, because the tick and zoom code needs end greater than start.
    if (!(L::XMaximum(*s) > L::XMinimum(*s)))
        L::SetXRange(*s, 0.0f, std::max(1.0f, L::ScreenSpan(*s)));
    // The graph name is the page name with a fixed suffix, for example page "P1Leak" gives
    // "P1Leak.Leak#1". Both painters take the same name.
    std::snprintf(m_szGraphName, sizeof m_szGraphName, "%s.Leak#1", m_szPageName);

    CLeakGraphPainter painter(s, m_szGraphName);
    painter.SetCursorStyle(DocumentCursorStyle());
    CLeakBarPainter barPainter(s, m_szGraphName);
    CLeakPageBuilder builder(&painter, &barPainter, L::WindowBackground(*s));

    // m_fSecondsPerPoint and the kept shown range are set before the page opens, because the
    // painters and the page are made from the range in force.
    UpdateXStep();
    KeepShownRange(L::XMinimum(*s), L::XMaximum(*s));
    if (!OpenGraphPage(view, builder, WS_CLIPSIBLINGS))
        return 0;
    m_pBarGraph = builder.BarGraph();

    // The painters created the page's objects. Their ids are copied into members, because every
    // later edit, axis change and read-out addresses objects by these ids.
    const auto& o = painter.Objects();
    m_graphTitle = o.m_title;
    m_trace = o.m_trace;
    m_xLabels = o.m_xLabels;
    m_yLabels = o.m_yLabels;
    m_xTitle = o.m_xTitle;
    m_yTitle = o.m_yTitle;
    m_xAxis = o.m_xAxis;
    m_yAxis = o.m_yAxis;
    m_rightAxis = o.m_rightAxis;
    std::copy(std::begin(o.m_grids), std::end(o.m_grids), m_grids);
    m_alarmLines = o.m_alarmLines;
    m_alarmMarks = o.m_alarmMarks;
    m_alarmText = o.m_alarmText;
    m_nDataSet = o.m_nDataSet;
    m_message = o.m_message;
    m_caption = o.m_caption;
    m_dataCursor = o.m_dataCursor;
    m_readout = o.m_readout;
    std::memcpy(m_plotArea, o.m_plotArea, sizeof m_plotArea);
    m_nBarSet = barPainter.Objects().m_nDataSet;
    m_bars = barPainter.Objects().m_bars;
    m_barXAxis = barPainter.Objects().m_xAxis;
    m_barYAxis = barPainter.Objects().m_yAxis;
    m_barLabels = barPainter.Objects().m_labels;

    // The cursor's read-out can be clicked, and it is shown only while the cursor is shown.
    WGEnableObjActivation(m_pGraph, m_readout, TRUE);
    WGShowObject(m_pGraph, m_readout, m_bCursorShown ? TRUE : FALSE);
    m_readoutRooms.clear();
    // Reserves room for the longest read-out text, so ArrangeLabels leaves space for it on the
    // right above the plot.
    KeepRoom(m_readout, "Time:00:00:00 Y = -0.00e-00");
    m_pLayoutItems->AddText(m_readout);
    for (uint16_t object : {m_xTitle, m_yTitle, m_graphTitle})
    {
        WGEnableObjActivation(m_pGraph, object, TRUE);
        m_pLayoutItems->AddText(object);
    }
    // Labels are arranged before SetTimeRange, because ComputeTimeTicks reads m_plotArea, which
    // ArrangeLabels sets.
    ArrangeLabels();
    SetTimeRange(L::XMinimum(*s), L::XMaximum(*s));
    RefreshReadout();
    // Starts the trace's data set in bit state 0, the same state ShowValue's blink starts from.
    WRSetBitExclusive(m_nDataSet, 0, m_pGraph);
    return 1;
}

BOOL CLeakDisplay::Rebuild()
{
    // Called off the page thread, the call is handed to that thread and its result is returned.
    if (!OnPageThread())
        return OnPageThreadOf(m_pPage, [this] { return Rebuild(); });
    // The new page's data sets start empty: the run held is drawn back into them.
    if (!CDisplay::Rebuild())
        return FALSE;
    // Replay needs the new page's empty sets, so it runs only after the base rebuild succeeded.
    Replay();
    return TRUE;
}

BOOL CLeakDisplay::Redraw()
{
    if (!OnPageThread())
        return OnPageThreadOf(m_pPage, [this] { return Redraw(); });
    // A page descriptor that is no longer valid makes the call return 0 before any drawing. The
    // bar graph is drawn only after the main page has drawn.
    if (m_pPage == nullptr || !WGIsDescValid(m_pPage) || !CPageDisplay::Redraw())
        return 0;
    if (m_pBarGraph != nullptr)
        WGRedrawGraph(m_pBarGraph, FALSE);
    return 1;
}

// Reads the time axis as the graph holds it and puts the value axes back at its two ends, for use
// after a change of value range.
void CLeakDisplay::RestoreValueAxes()
{
    float start = 0.0f, end = 0.0f, intercept = 0.0f;
    if (m_pGraph != nullptr && WGGetAxisRange(m_pGraph, m_xAxis, &start, &end, &intercept))
        PlaceValueAxes(start, end, FALSE);
}

void CLeakDisplay::PlaceValueAxes(float start, float end, BOOL redraw)
{
    // Axes that cross share their crossing: the right axis is placed first, and the value axis
    // then takes the time axis's crossing back to the start.
    WGChangeAxisIntercept(m_pGraph, m_rightAxis, end, FALSE);
    // Only this second call may redraw; the caller decides whether the graph is drawn now.
    WGChangeAxisIntercept(m_pGraph, m_yAxis, start, redraw);
}

// Returns FALSE if any axis refused its range, but the rest are still set. The main value axis
// takes the caller's tick style, the right axis style 1 and the bar axis style 2, all with the
// same step and minor ticks.
BOOL CLeakDisplay::SetValueAxes(float bottom, float top, float step, int minor, int style)
{
    BOOL ranged = TRUE;
    for (uint16_t axis : {m_yAxis, m_rightAxis})
    {
        // The axis call goes first, so a FALSE from an earlier axis cannot cut short the change of
        // a later one.
        ranged = WGChangeAxisRange(m_pGraph, axis, bottom, top, FALSE) && ranged;
        WGChangeAxisTicks(m_pGraph, axis, step, minor, axis == m_yAxis ? style : 1);
    }
    // The time axis crosses at the new bottom, so it stays at the foot of the plot whatever the
    // range.
    WGChangeAxisIntercept(m_pGraph, m_xAxis, bottom, FALSE);
    // The level bar beside the trend reads on the same scale, its ticks on its own side.
    if (m_pBarGraph != nullptr)
    {
        ranged = WGChangeAxisRange(m_pBarGraph, m_barYAxis, bottom, top, FALSE) && ranged;
        WGChangeAxisTicks(m_pBarGraph, m_barYAxis, step, minor, 2);
        WGChangeAxisIntercept(m_pBarGraph, m_barXAxis, bottom, FALSE);
    }
    // Changing the time axis crossing can move the value axes, so they are put back at the ends of
    // the time range.
    RestoreValueAxes();
    // New values on the axes write their labels with the digits the new step needs, and the texts
    // find their places around the plot from those labels: the plot's edge follows the labels
    // whichever way they changed, not only when a drawn label ran past it.
    ChartHostFitLabels(m_pPage);
    ArrangeLabels();
    return ranged;
}

void CLeakDisplay::UpdateXStep()
{
    const CLeakData* s = Settings();
    if (s == nullptr)
        return;
    // At least one point, so a zero count in the settings cannot divide by zero. For example, a
    // range of 0 to 600 with 300 points gives 2 seconds per point.
    const int points = std::max(1, static_cast<int>(s->m_nTimeAxisPoints));
    m_fSecondsPerPoint = (L::XMaximum(*s) - L::XMinimum(*s)) / static_cast<float>(points);
    // A zero, negative or NaN result, as from an empty range, falls back to the settings' time per
    // reading.
    if (!(m_fSecondsPerPoint > 0.0f))
        m_fSecondsPerPoint = L::TimePerReading(*s);
}

// =============================================================================================
// Readings

void CLeakDisplay::ShowValue(float reading, bool toggle)
{
    // Unless the settings show raw pressure, the reading is scaled by the application's leak
    // factor. Only the text changes; the trace keeps the raw value.
    float displayed = reading;
    if (Settings() != nullptr && !L::RawPressure(*Settings()))
        displayed *= CAppSettings::GetInstance()->m_leakFactor;
    char text[32];
    FormatShortValue(text, sizeof text, displayed);
    // With toggle set, each reading flips m_nBlink between 0 and 1. The message and the data set's
    // bit both take the new state, so the read-out alternates with each new reading.
    if (toggle)
        m_nBlink ^= 1;
    WRChangeMessage(m_pGraph, m_message, text, Settings() != nullptr ? L::TraceColour(*Settings()) : 0,
                    m_nBlink);
    WRSetBitExclusive(m_nDataSet, m_nBlink, m_pGraph);
}

void CLeakDisplay::FeedHistory(float time, float value)
{
    // The trace's set takes a time and value pair, while the bar's set takes the value alone. A
    // set that was never made, with handle 0, is skipped.
    const float pair[2] = {time, value};
    if (m_nDataSet != 0)
        WRUpdateData(m_nDataSet, pair, nullptr);
    if (m_nBarSet != 0)
        WRUpdateData(m_nBarSet, &value, nullptr);
}

void CLeakDisplay::UpdateData(void* record, int /*arg*/)
{
    if (record == nullptr)
        return;
    // The record must be a LeakPointRecord; only its seconds and value are used.
    const auto* r = static_cast<const LeakPointRecord*>(record);
    TakeReading(r->seconds, r->value);
}

void CLeakDisplay::TakeReading(float time, float value)
{
    CLeakData* s = Settings();
    // Readings that arrive with no live page are dropped, and they are not held either.
    if (s == nullptr || m_pGraph == nullptr || m_pPage == nullptr || !WGIsDescValid(m_pPage))
        return;
    // A new run: its readings alone are held and counted.
    if (m_nSampleCounter.load() < 1)
    {
        m_values.clear();
        m_times.clear();
        m_nStoredCount = 0;
    }
    m_times.push_back(time);
    m_values.push_back(value);
    // While new samples are held, the reading goes only into the lists. FeedHeldSamples feeds them
    // from an index later, so the data sets never take a reading twice.
    if (!HoldsNewSamples(m_times.size()))
        FeedHistory(time, value);
    // Counts readings up to m_nMaxPoints, the most the history and a save can give back, while the
    // lists keep growing.
    if (m_nStoredCount < s->m_nMaxPoints)
        ++m_nStoredCount;

    ShowValue(value, true);

    // The live window follows the index of the newest reading.
    MoveLiveWindow(m_times.size() - 1);

    m_bHasData = 1;
    // Autoscaling runs only when a reading sets a new extreme, not on every reading. m_fDataMin
    // and m_fDataMax are reset to FLT_MAX and -FLT_MAX by ClearData, so the first reading always
    // counts as one.
    bool extreme = false;
    if (value > m_fDataMax)
    {
        m_fDataMax = value;
        extreme = true;
    }
    if (value < m_fDataMin)
    {
        m_fDataMin = value;
        extreme = true;
    }
    if (extreme && s->m_bAutoscale)
        AutoScale();
}

int CLeakDisplay::ReadData(float* values, int capacity)
{
    // Marshalled to the page thread. The lambda captures by reference, which holds because the
    // call blocks until it returns.
    if (!OnPageThread())
        return OnPageThreadOf(m_pPage, [&] { return ReadData(values, capacity); });
    const CLeakData* s = Settings();
    if (values == nullptr || capacity <= 0 || s == nullptr || m_nDataSet == 0)
        return 0;
    // Returns at most capacity readings, and never more than m_nMaxPoints.
    const int count = std::min(capacity, static_cast<int>(s->m_nMaxPoints));
    if (m_bHolding)
    {
        // The newest readings have not reached the trace's set: the lists hold them all.
        const int have = std::min(count, static_cast<int>(m_values.size()));
        // Copies the newest readings: with 10 held and count 4, the values at indexes 6 to 9 are
        // returned, oldest first.
        std::copy(m_values.end() - have, m_values.end(), values);
        return have;
    }
    // Not holding, the values are read from channel 1 of the trace set's history; HistoryTimes
    // reads the times from channel 0.
    return WRGetHistData(m_nDataSet, 1, values, static_cast<UINT>(count), count);
}

int CLeakDisplay::GetValueCount()
{
    // Counts the readings in the held lists, not in the data set's history, so the count can
    // exceed m_nMaxPoints.
    return static_cast<int>(m_values.size());
}

float CLeakDisplay::GetValueAt(int index)
{
    // An index out of range gives 0 rather than failing.
    return index >= 0 && index < static_cast<int>(m_values.size()) ? m_values[static_cast<size_t>(index)]
                                                                   : 0.0f;
}

int CLeakDisplay::GetValueBuffer(float** buffer)
{
    // Hands out the held times, not the values, and returns FALSE when none are held. The pointer
    // is only good until the next reading grows the list.
    if (buffer == nullptr)
        return FALSE;
    *buffer = m_times.empty() ? nullptr : m_times.data();
    return m_times.empty() ? FALSE : TRUE;
}

float CLeakDisplay::GetSecondValueAt(int index)
{
    // Like GetValueAt, but for the time at an index.
    return index >= 0 && index < static_cast<int>(m_times.size()) ? m_times[static_cast<size_t>(index)]
                                                                  : 0.0f;
}

int CLeakDisplay::RefreshReadout()
{
    const CLeakData* s = Settings();
    if (s == nullptr || m_pGraph == nullptr)
        return 0;
    char caption[96];
    // Raw pressure shows the caption alone. Otherwise the unit name and "*L/s" are added, so a
    // caption "He" with unit "u" reads "He (u*L/s)", and a missing unit leaves an empty name
    // inside the brackets.
    if (L::RawPressure(*s))
        std::snprintf(caption, sizeof caption, "%s", s->m_szCaption);
    else
        std::snprintf(caption, sizeof caption, "%s (%s*L/s)", s->m_szCaption,
                      s->m_pUnits != nullptr ? s->m_pUnits->m_szUnitName : "");
    WGChangeString(m_pGraph, m_caption, caption, 0);
    WGRedrawObject(m_pGraph, m_caption, FALSE);
    if (!m_values.empty())
    {
        // Re-shows the newest reading without flipping the blink state, so a caption or unit
        // refresh does not look like a new reading.
        ShowValue(m_values.back(), false);
        WGRedrawObject(m_pGraph, m_message, FALSE);
    }
    return 1;
}

BOOL CLeakDisplay::ClearData()
{
    if (!OnPageThread())
        return OnPageThreadOf(m_pPage, [this] { return ClearData(); });
    CLeakData* s = Settings();
    if (s == nullptr)
        return 0;
    // A cleared run is shown live, so the history view is left first.
    LeaveHistoryView();
    // The read-out shows a zero reading; the trace and the history start empty.
    TakeReading(0.0f, 0.0f);
    if (m_pGraph != nullptr && m_trace != 0)
        WRResetScroll(m_pGraph, m_trace);
    if (m_nDataSet != 0)
        WRResetHistBuffer(m_nDataSet);
    m_nHistoryShown = 0;
    // The time axis restarts at 0 and spans 600 readings' worth of the time per reading. An
    // automatic axis shows that range; a fixed one keeps the window the user chose.
    L::SetXRange(*s, 0.0f, L::TimePerReading(*s) * 600.0f);
    m_values.clear();
    m_times.clear();
    if (s->m_bAutoTimeAxis)
        SetTimeRange(L::XMinimum(*s), L::XMaximum(*s));
    else
        SetTimeRange(static_cast<float>(m_nShownStart), static_cast<float>(m_nShownEnd));
    m_nStoredCount = 0;
    m_bHasData = 0;
    m_fDataMin = FLT_MAX;
    m_fDataMax = -FLT_MAX;
    return 1;
}

BOOL CLeakDisplay::ShowScanData(const float* values)
{
    // Any non-null array is accepted and ignored. Only the null call draws a loaded run into the
    // page.
    if (values != nullptr)
        return 1;
    if (!OnPageThread())
        return OnPageThreadOf(m_pPage, [this] { return ShowScanData(nullptr); });
    // The run read from the document is held in the display's arrays.
    const int count =
        std::min({m_nLoadedCount, static_cast<int>(m_values.size()), static_cast<int>(m_times.size())});
    if (count > 0 && m_pGraph != nullptr)
    {
        for (int i = 0; i < count; ++i)
            FeedHistory(m_times[static_cast<size_t>(i)], m_values[static_cast<size_t>(i)]);
        // The last reading read out as the run showed it.
        ShowValue(m_values[static_cast<size_t>(count - 1)], true);
        m_bHasData = 1;
        m_nStoredCount = count;
    }
    else
    {
        m_bHasData = 0;
        m_nStoredCount = 0;
    }
    // The loaded run has been used up, so a later BuildPage takes its time axis from the settings
    // again.
    m_nLoadedCount = 0;
    return 1;
}

void CLeakDisplay::ResetHistory()
{
    CLeakData* s = Settings();
    if (s == nullptr || m_pGraph == nullptr)
        return;
    // The history is rebuilt from the lists, so the history view of the old history is left first.
    LeaveHistoryView();
    WRResetScroll(m_pGraph, m_trace);
    if (m_nDataSet != 0)
        WRResetHistBuffer(m_nDataSet);
    // The run is drawn again at the times its readings were taken (a head's pace, a trigger period),
    // which the time axis, the cursor and the export read: not at a count of the time per reading.
    const size_t count = std::min(m_values.size(), m_times.size());
    for (size_t i = 0; i < count; ++i)
    {
        // Each held reading goes through the units' Convert before it is fed, so the new history
        // is drawn in the unit now in force.
        if (s->m_pUnits != nullptr)
            s->m_pUnits->Convert(m_values[i]);
        FeedHistory(m_times[i], m_values[i]);
    }
}

// =============================================================================================
// Units and scales

void CLeakDisplay::ApplyAlarms(bool fromSettings)
{
    const CLeakData* s = Settings();
    if (s == nullptr || m_nDataSet == 0)
        return;
    // Sets every alarm in the table order. With fromSettings the settings' flags decide which are
    // enabled; without it every alarm is enabled. The normal entry, with enable -1, is always
    // enabled.
    for (const AlarmField& alarm : kAlarms)
    {
        const int enable = alarm.enable < 0 || !fromSettings ? 1 : (s->m_alarmFlag[alarm.enable] ? 1 : 0);
        WRChangeAlarm(m_nDataSet, alarm.kind, s->m_alarmLevel[alarm.level], enable,
                      s->m_alarmMessage[alarm.message]);
    }
}

int CLeakDisplay::OnUnitsChanged(int /*flag*/)
{
    CLeakData* s = Settings();
    if (s == nullptr || m_pGraph == nullptr)
        return 0;
    // The value axis title becomes the unit's label. If the graph refuses the string, nothing else
    // is changed.
    if (!WGChangeString(m_pGraph, m_yTitle, s->m_pUnits != nullptr ? s->m_pUnits->m_szLabel : "", 0))
        return 0;
    WGRedrawObject(m_pGraph, m_yTitle, FALSE);
    // With no tick in the settings, a tenth of the scale is used, for example a range of 0 to 50
    // gives a tick of 5.
    const float tick =
        s->GetValueTick() > 0.0f ? s->GetValueTick() : (s->m_fScaleTop - s->m_fScaleBottom) * 0.1f;
    SetValueAxes(s->m_fScaleBottom, s->m_fScaleTop, tick, L::Word(*s, L::kYMinorTicks),
                 L::Word(*s, L::kYTickStyle));
    // A unit change keeps each alarm as the settings enable it.
    ApplyAlarms(true);
    // The history is drawn again in the new unit, and then the caption and the newest reading are
    // refreshed.
    ResetHistory();
    RefreshReadout();
    Redraw();
    return 1;
}

int CLeakDisplay::IsLogScale()
{
    return Settings() != nullptr ? L::LogScale(*Settings()) : 0;
}

int CLeakDisplay::SetLogScale(int log)
{
    CLeakData* s = Settings();
    if (s == nullptr)
        return 0;
    // The scale switch is stored first, so the later calls to L::LogScale read the new state.
    s->m_bLogScale = log ? 1 : 0;
    float top = s->m_fScaleTop, bottom = s->m_fScaleBottom;
    // Switching to log lets FitLogRange move the range to one a log axis can show, guided by the
    // saved top. Switching to linear keeps the range as it is.
    if (log)
        FitLogRange(bottom, top, L::SavedTop(*s));
    s->m_fScaleTop = top;
    s->m_fScaleBottom = bottom;
    // The tick comes from the new span. With the automatic-tick word set, ValueTickFor is asked to
    // derive one; otherwise the tick in force is offered.
    const float tick = ValueTickFor(top - bottom, s->GetValueTick(), L::Word(*s, L::kAutoTick) != 0);
    s->SetValueTick(tick);
    // Without a graph only the settings change; the page made later takes them.
    if (m_pGraph == nullptr)
        return 1;
    const std::pair<GrDesc*, uint16_t> axes[3] = {{m_pGraph, m_yAxis}, {m_pGraph, m_rightAxis},
                                                  {m_pBarGraph, m_barYAxis}};
    // Each axis that exists gets the range and then the scale type, before SetValueAxes sets ticks
    // and crossings on the same three axes.
    for (const auto& [graph, axis] : axes)
        if (graph != nullptr && axis != 0)
        {
            WGChangeAxisRange(graph, axis, bottom, top, FALSE);
            WGChangeAxisScale(graph, axis, log ? 1 : 0, FALSE);
        }
    SetValueAxes(bottom, top, tick, L::Word(*s, L::kYMinorTicks), L::Word(*s, L::kYTickStyle));
    Redraw();
    return 1;
}

BOOL CLeakDisplay::GetValueRange(float start, float end, float* minimum, float* maximum) const
{
    // Needs held readings and a range with end greater than start.
    if (m_times.empty() || !(end > start))
        return FALSE;
    size_t first = 0, last = 0;
    // SamplesWithin gives the index range of held readings in the window. last is clamped to the
    // values list and is taken as one past the end.
    SamplesWithin(start, end, &first, &last);
    last = std::min(last, m_values.size());
    if (first >= last)
        return FALSE;
    const auto [low, high] = std::minmax_element(m_values.begin() + static_cast<long>(first),
                                                 m_values.begin() + static_cast<long>(last));
    *minimum = *low;
    *maximum = *high;
    return TRUE;
}

// Returns 1 when it has nothing to do: no data, no window readings, or a flat or non-positive
// range. It returns 0 only when an axis change or a log top fails.
int CLeakDisplay::AutoScale()
{
    CLeakData* s = Settings();
    if (!m_bHasData || s == nullptr || m_pGraph == nullptr)
        return 1;
    float start = 0.0f, end = 0.0f, intercept = 0.0f;
    WGGetAxisRange(m_pGraph, m_xAxis, &start, &end, &intercept);
    float minimum = 0.0f, maximum = 0.0f;
    if (!GetValueRange(start, end, &minimum, &maximum))
        return 1;
    // The scale type is read from the graph's axis, not the settings, so autoscaling follows what
    // is drawn.
    const bool log = WGGetAxisScale(m_pGraph, m_yAxis) == 1;
    if (log)
    {
        // The values are in the unit in force: whole decades of it.
        float lower = minimum, upper = maximum;
        // Rounds the window's extremes out to whole decades, with L::LowestExponent as the lowest
        // allowed. If rounding fails, the raw extremes are kept.
        if (RoundAxisRange(minimum, maximum, &lower, &upper, L::LowestExponent(*s)))
        {
            minimum = lower;
            maximum = upper;
        }
    }
    // A zero maximum, a flat range, or a range wholly at or below zero gives no scale. The axes
    // are left as they are.
    if (maximum == 0.0f || maximum == minimum || (maximum <= 0.0f && minimum <= 0.0f))
        return 1;
    // A minimum below -1 is raised to 0, so large negative readings do not stretch the scale down.
    if (minimum < -1.0f)
        minimum = 0.0f;
    float top = 0.0f, bottom = 0.0f;
    const float span = maximum - minimum;
    if (!log)
    {
        // A linear scale adds 5% of the span above and 2% below. For example, readings from 2 to
        // 12 give 1.8 to 12.5 with a tick of 1.07.
        top = maximum + 0.05f * span;
        bottom = minimum - 0.02f * span;
    }
    else
    {
        // A log scale adds a decade each way, held at 0 or above. For example, a rounded 1 to 100
        // gives 0.098 to 1050.
        top = maximum * 1.05f * 10.0f;
        bottom = std::max(0.0f, minimum * 0.98f * 0.1f);
        if (top < 0.0f)
            return 0;
    }
    s->m_fScaleTop = top;
    s->m_fScaleBottom = bottom;
    const float tick = std::fabs(top - bottom) * 0.1f;
    s->SetValueTick(tick);
    // Autoscaling always uses 4 minor ticks and tick style 1, whatever the settings say.
    if (!SetValueAxes(bottom, top, tick, 4, 1))
        return 0;
    Redraw();
    MoveCursor();
    return 1;
}

// =============================================================================================
// Time axis

void CLeakDisplay::SelectTimeLabelFont()
{
    // Selects the time label font at size 0 for the font that is in force.
    if (Settings() != nullptr)
        L::UseFont(Settings()->m_font[L::kFontXLabels], 0);
}

float CLeakDisplay::ComputeTimeTicks(float span)
{
    // The leak display's rule: the step that divides the span best, its labels at 0.65 of the plot.
    const float digitsWidth = Settings() != nullptr ? TimeDigitsWidth() : 0.0f;
    const float plotWidth = m_plotArea[1] - m_plotArea[0];
    float step = span, best = -FLT_MAX;
    // Tries 1 to 51 intervals, scores each as k minus the span left over, and keeps the first
    // best. The loop stops after scoring the first k whose labels overrun 0.65 of the plot. For
    // example, a span of 100 with a digits width of 0.1 and a plot width of 0.8 stops at k=7, and
    // the best score is k=5, so the step is 20.
    for (int k = 1; k <= 51; ++k)
    {
        const float interval = static_cast<float>(WholePart(span / static_cast<float>(k)));
        // Spans shorter than k seconds give intervals below 1. Steps are whole seconds, so the
        // search stops there.
        if (interval < 1.0f)
            break;
        const float remainder = span - interval * static_cast<float>(k);
        const float score = static_cast<float>(k) - remainder;
        if (score > best)
        {
            best = score;
            step = interval;
        }
        // Eight characters a label, at a tenth of the ten digits' width each.
        if (static_cast<float>(8 * k) * digitsWidth * 0.1f > 0.65f * plotWidth)
            break;
    }
    // A span under one second still gets a 1-second step.
    return std::max(1.0f, step);
}

BOOL CLeakDisplay::SetTimeRange(float start, float end)
{
    // The time axis shows whole seconds: 0.4 to 99.6 becomes 0 to 100. A range that rounds to
    // nothing is refused.
    const float from = std::round(start), to = std::round(end);
    if (!(to > from) || m_pGraph == nullptr)
        return FALSE;
    // The tick is derived from the plot width that ArrangeLabels last stored, with 4 minor ticks
    // and tick style 3.
    const float step = ComputeTimeTicks(to - from);
    WGChangeAxisRange(m_pGraph, m_xAxis, from, to, FALSE);
    WGChangeAxisTicks(m_pGraph, m_xAxis, step, 4, 3);
    PlaceValueAxes(from, to, FALSE);
    WGRedrawGraph(m_pGraph, FALSE);
    MoveCursor();
    // The shown range is kept after the graph changed, so the dialogs and ClearData read what is
    // actually shown.
    KeepShownRange(from, to);
    return TRUE;
}

BOOL CLeakDisplay::ComputeValueTicks(float span, float* step, int* minorTicks)
{
    if (!(span >= kSpanMinimum))
        return FALSE;
    // Steps are 1, 1.25, 1.5, 2, 2.5, 3, 4, 5 or 7.5 times a power of ten, each with a fixed count
    // of minor ticks.
    static const float kSeries[9] = {1.0f, 1.25f, 1.5f, 2.0f, 2.5f, 3.0f, 4.0f, 5.0f, 7.5f};
    static const int kMinor[9] = {5, 4, 4, 3, 4, 2, 3, 4, 2};
    const double fifth = static_cast<double>(span) / 5.0;
    // Aims at about five major steps. A span of 37 gives a fifth of 7.4, decade 1, and the largest
    // series value at or below it is 5, so the step is 5 with 4 minor ticks. A span of 0.9 gives
    // 0.18, decade 0.1, mantissa 1.8, so the step is 0.15.
    const double decade = std::pow(10.0, std::floor(std::log10(fifth)));
    const double mantissa = fifth / decade;
    int chosen = 0;
    for (int i = 0; i < 9; ++i)
        if (kSeries[i] <= mantissa * (1.0 + 1e-6))
            chosen = i;
    *step = static_cast<float>(kSeries[chosen] * decade);
    *minorTicks = kMinor[chosen];
    return TRUE;
}

BOOL CLeakDisplay::ApplyZoomRange(float start, float end, float bottom, float top)
{
    if (m_pGraph == nullptr || !(end > start) || !(top > bottom))
        return FALSE;
    // The times are rounded to whole seconds as in SetTimeRange. A box narrower than that is
    // refused before any axis is changed.
    const float from = std::round(start), to = std::round(end);
    if (!(to > from))
        return FALSE;
    WGChangeAxisRange(m_pGraph, m_xAxis, from, to, FALSE);
    WGChangeAxisTicks(m_pGraph, m_xAxis, ComputeTimeTicks(to - from), 4, 3);
    float step = 0.0f;
    int minor = 0;
    // If the value span is too small for ticks, the time axis has already changed but the value
    // axes are left as they were.
    if (!ComputeValueTicks(top - bottom, &step, &minor))
        return FALSE;
    SetValueAxes(bottom, top, step, minor, 3);
    KeepShownRange(from, to);
    MoveCursor();
    Redraw();
    return TRUE;
}

void CLeakDisplay::StartZoom(HWND graphWindow, int x, int y)
{
    // The press point is kept even for another window. FinishZoom compares the release point with
    // it to choose what the zoom changes.
    m_nZoomX = x;
    m_nZoomY = y;
    if (m_pGraph == nullptr || graphWindow != WGGetGraphWindow(m_pGraph))
        return;
    // Starts a rubber-band zoom over the main time and value axes. The saved cursor is put back by
    // FinishZoom.
    WGStartZoom(graphWindow, m_xAxis, m_yAxis, 0x204, FALSE);
    m_hSavedCursor = SetCursor(ZoomCursor());
}

void CLeakDisplay::FinishZoom(HWND /*graphWindow*/, int x, int y)
{
    if (m_hSavedCursor != NULL)
        SetCursor(m_hSavedCursor);
    float x1 = 0.0f, y1 = 0.0f, x2 = 0.0f, y2 = 0.0f;
    if (m_pGraph == nullptr || !WGGetZoom(&x1, &y1, &x2, &y2))
        return;
    float start = 0.0f, end = 0.0f, intercept = 0.0f;
    WGGetAxisRange(m_pGraph, m_xAxis, &start, &end, &intercept);
    // The box's times are clamped to the time axis shown, so a zoom never reaches outside the
    // current window.
    float from = std::clamp(std::min(x1, x2), start, end);
    float to = std::clamp(std::max(x1, x2), start, end);
    // Released above the press point: nothing; down and to the right: times and values; down and
    // to the left: times only.
    if (y <= m_nZoomY)
        return;
    if (x > m_nZoomX)
        ApplyZoomRange(from, to, std::min(y1, y2), std::max(y1, y2));
    else
        SetTimeRange(from, to);
}

// =============================================================================================
// The trend's hooks

float CLeakDisplay::RunStart() const
{
    return Settings() != nullptr ? L::XMinimum(*Settings()) : 0.0f;
}

float CLeakDisplay::RunEnd() const
{
    return Settings() != nullptr ? L::XMaximum(*Settings()) : 0.0f;
}

// Moves only the run's end in the settings. The axes change when the caller next sets the time
// range.
void CLeakDisplay::SetRunEnd(float end)
{
    if (CLeakData* s = Settings())
        L::SetFloat(*s, L::kXMaximum, end);
}

int CLeakDisplay::ScreenSamples() const
{
    return Settings() != nullptr ? L::TracePoints(*Settings()) : 0;
}

int CLeakDisplay::ScreenLength() const
{
    return Settings() != nullptr ? Settings()->m_nTimeAxisPoints : 0;
}

std::vector<float> CLeakDisplay::HistoryTimes()
{
    // Asks the history for as many times as the readings stored. It returns only those the set
    // actually gave back, which can be fewer.
    std::vector<float> times(static_cast<size_t>(std::max(m_nStoredCount, 0)), 0.0f);
    const int held = times.empty() || m_nDataSet == 0
                         ? 0
                         : WRGetHistData(m_nDataSet, 0, times.data(), static_cast<UINT>(times.size()),
                                         static_cast<int>(times.size()));
    times.resize(static_cast<size_t>(std::max(held, 0)));
    return times;
}

void CLeakDisplay::FeedHeldSamples(size_t from)
{
    // The bound is read on each pass, so readings added while feeding are fed as well. Each
    // reading also moves the live window to its index.
    for (size_t i = from; i < std::min(m_times.size(), m_values.size()); ++i)
    {
        FeedHistory(m_times[i], m_values[i]);
        MoveLiveWindow(i);
    }
}

// =============================================================================================
// Data cursor

BOOL CLeakDisplay::FindNearestPoint(float time, int step, float* foundTime, float* foundValue)
{
    const CLeakData* s = Settings();
    if (m_pGraph == nullptr || s == nullptr)
        return FALSE;
    float start = 0.0f, end = 0.0f, intercept = 0.0f;
    WGGetAxisRange(m_pGraph, m_xAxis, &start, &end, &intercept);
    // A time more than half a second outside the shown window finds nothing, and the cursor stays
    // where it was.
    if (time < start - 0.5f || time > end + 0.5f)
        return FALSE;
    const float perReading = L::TimePerReading(*s);
    // Outside the held run, or with no run, the cursor steps by whole readings' time from where it
    // is and shows value 0.
    if (m_times.empty() || time < m_times.front() || time > m_times.back())
    {
        *foundTime = time + static_cast<float>(step) * perReading;
        *foundValue = 0.0f;
        return TRUE;
    }
    // The two neighbours: the later one when the time is past the earlier one and at most a
    // second before the later one.
    const size_t later =
        static_cast<size_t>(std::lower_bound(m_times.begin(), m_times.end(), time) - m_times.begin());
    size_t index = later;
    if (later > 0)
    {
        const size_t earlier = later - 1;
        index = time > m_times[earlier] && m_times[later] - time <= 1.0f ? later : earlier;
    }
    // The step moves the cursor by that many readings from the one found. Stepping past either end
    // falls back to time plus step readings' time with value 0, as outside the run.
    const long moved = static_cast<long>(index) + step;
    if (moved < 0 || moved >= static_cast<long>(m_times.size()))
    {
        *foundTime = time + static_cast<float>(step) * perReading;
        *foundValue = 0.0f;
        return TRUE;
    }
    *foundTime = m_times[static_cast<size_t>(moved)];
    *foundValue = m_values[static_cast<size_t>(moved)];
    return TRUE;
}

int CLeakDisplay::TrackMouseCursor(GrDesc* graph, int fromMouse, int step)
{
    if (graph == nullptr || graph != m_pGraph)
        return 0;
    // A key step starts from the cursor's current time; a mouse move starts from the mouse
    // position with no step.
    float time = m_fCursorTime, value = 0.0f;
    int moveBy = step;
    if (fromMouse)
    {
        WGGetMousePos(m_pGraph, m_xAxis, m_yAxis, &time, &value);
        moveBy = 0;
    }
    float foundTime = 0.0f, foundValue = 0.0f;
    if (!FindNearestPoint(time, moveBy, &foundTime, &foundValue))
        return 0;
    m_fCursorTime = foundTime;
    m_fCursorValue = foundValue;
    WGMoveDataCursor(m_pGraph, m_dataCursor, m_fCursorTime, m_fCursorValue, TRUE);
    char clock[32], text[64];
    FormatCursorTime(clock, sizeof clock, m_fCursorTime);
    // The read-out shows the cursor's clock time and its value in two-decimal exponent form, for
    // example "Y = 1.23e-05". It is shown only while the cursor is shown.
    std::snprintf(text, sizeof text, "%s Y = %1.2e", clock, static_cast<double>(m_fCursorValue));
    SetReadout(m_readout, text, m_bCursorShown ? TRUE : FALSE);
    WGMoveDataCursor(m_pGraph, m_dataCursor, m_fCursorTime, m_fCursorValue, TRUE);
    return 1;
}

void CLeakDisplay::ToggleCursor()
{
    if (m_pGraph == nullptr)
        return;
    // Turning the cursor on places it at the mouse at once. The state is copied into the static
    // s_bCursorShownGlobal, which BuildPage's read-out does not read here.
    m_bCursorShown = m_bCursorShown ? 0 : 1;
    WGMoveDataCursor(m_pGraph, m_dataCursor, m_fCursorTime, m_fCursorValue, m_bCursorShown ? TRUE : FALSE);
    SetReadout(m_readout, nullptr, m_bCursorShown ? TRUE : FALSE);
    if (m_bCursorShown)
        TrackMouseCursor(m_pGraph, 1, 0);
    s_bCursorShownGlobal = m_bCursorShown;
}

void CLeakDisplay::SetCursorProperties()
{
    // Applies the cursor style to this display's data cursor.
    ApplyCursorStyle(m_dataCursor, true);
}

// =============================================================================================
// Editing

void CLeakDisplay::ApplyTraceColor()
{
    const CLeakData* s = Settings();
    if (s == nullptr || m_pGraph == nullptr)
        return;
    // The trace, the reading and the bar take the new pen where they stand: the run and the view
    // stay as they are.
    const int colour = L::TraceColour(*s);
    WGChangeLineColor(m_pGraph, m_trace, colour, 0);
    WGChangeLineWidth(m_pGraph, m_trace, L::TraceWidth(*s), 0);
    WGChangeLineStyle(m_pGraph, m_trace, L::TraceStyle(*s), 0);
    // Both blink states of the reading message take the new colour, so the colour does not change
    // back on the next reading.
    for (int message = 0; message < 2; ++message)
        WRChangeMessage(m_pGraph, m_message, nullptr, colour, message);
    if (m_pBarGraph != nullptr && m_bars != 0)
        WGChangeAreaColor(m_pBarGraph, m_bars, WGGetRGBColor(colour), 0);
    Redraw();
}

BOOL CLeakDisplay::RebuildWithRun()
{
    // Rebuilds only when settings exist. Rebuild replays the held run into the new page.
    return Settings() != nullptr && Rebuild() ? TRUE : FALSE;
}

void CLeakDisplay::Replay()
{
    CLeakData* s = Settings();
    // Only readings present in both lists are fed.
    const size_t count = std::min(m_values.size(), m_times.size());
    if (s == nullptr || count == 0)
        return;
    for (size_t i = 0; i < count; ++i)
        FeedHistory(m_times[i], m_values[i]);
    ShowValue(m_values[count - 1], false);
    // The stored count is capped at m_nMaxPoints, with a negative setting taken as 0, the same cap
    // TakeReading keeps.
    m_nStoredCount =
        static_cast<int>(std::min(count, static_cast<size_t>(std::max<int32_t>(s->m_nMaxPoints, 0))));
    // A run that ran past the saved end stretches the settings' time axis to its last reading.
    if (m_times[count - 1] > L::XMaximum(*s))
        L::SetFloat(*s, L::kXMaximum, m_times[count - 1]);
    m_bHasData = 1;
    Redraw();
}

int CLeakDisplay::EditMessageObject(GrDesc* graph, int /*object*/)
{
    CLeakData* s = Settings();
    // Reached from either graph, because the bar is edited the same way as the reading.
    if (s == nullptr || graph == nullptr || (graph != m_pGraph && graph != m_pBarGraph))
        return 0;
    CTraceColorDlg dialog;
    dialog.m_colours[0] = L::TraceColour(*s);
    if (dialog.DoModal() != IDOK)
        return 1;
    MarkDocumentModified();
    // The trace colour lives in m_layout2[0]; ApplyTraceColor reads it back from there.
    s->m_layout2[0] = dialog.m_colours[0];
    ApplyTraceColor();
    return 1;
}

int CLeakDisplay::EditBarsObject(GrDesc* graph, int object)
{
    if (graph == nullptr || graph != m_pBarGraph)
        return 0;
    return EditMessageObject(graph, object);
}

int CLeakDisplay::EditScrollObject(GrDesc* graph, int object)
{
    CLeakData* s = Settings();
    // Only the trace object opens the dialog, and it opens for one channel.
    if (s == nullptr || graph == nullptr || object != m_trace || (graph != m_pGraph && graph != m_pBarGraph))
        return 0;
    CTraceLinePropertiesDlg dialog;
    dialog.m_nChannels = 1;
    dialog.m_nChannel = 0;
    dialog.m_colour[0] = L::TraceColour(*s);
    dialog.m_width[0] = L::TraceWidth(*s);
    dialog.m_style[0] = L::TraceStyle(*s);
    if (dialog.DoModal() != IDOK)
        return 1;
    MarkDocumentModified();
    // Colour and width go to m_layout2 and the style to m_layout, where L::TraceColour,
    // L::TraceWidth and L::TraceStyle read them.
    s->m_layout2[0] = dialog.m_colour[0];
    s->m_layout2[1] = dialog.m_width[0];
    s->m_layout[L::kTraceStyle] = dialog.m_style[0];
    // The scroll graph is set up again with the same seconds per point and layout values, then the
    // pen is applied.
    WRChangeScrollGraph(m_pGraph, m_trace, m_fSecondsPerPoint, s->m_fLayoutFloat, s->m_nLayoutWord3);
    // Colour, width and style come with the trace when it is made.
    ApplyTraceColor();
    return 1;
}

void CLeakDisplay::EditTraces()
{
    EditScrollObject(m_pGraph, m_trace);
}

int CLeakDisplay::EditTextObject(GrDesc* graph, int object)
{
    if (graph == nullptr || graph != m_pGraph)
        return 0;
    // The graph title and the time title open the text dialog; the value title opens the units
    // command. The caption is claimed with no dialog, and any other object is left to the caller.
    if (object == m_graphTitle)
        EditGraphTitle();
    else if (object == m_xTitle)
        EditTitleText();
    else if (object == m_yTitle)
        RunUnitsCommand();
    else if (object != m_caption)
        return 0;
    return 1;
}

void CLeakDisplay::EditTitle(bool graphTitle)
{
    CLeakData* s = Settings();
    if (s == nullptr || m_pGraph == nullptr)
        return;
    LeakFontRecord& record = s->m_font[graphTitle ? L::kFontTitle : L::kFontXTitle];
    char* text = graphTitle ? s->m_szTitle : s->m_szTimeCaption;
    // The field's size goes with it, so the dialog's limit and the copy back both fit the chosen
    // field.
    const size_t size = graphTitle ? sizeof s->m_szTitle : sizeof s->m_szTimeCaption;
    const int object = graphTitle ? m_graphTitle : m_xTitle;
    CTextParametersDlg dialog;
    dialog.m_strText = text;
    // The limit leaves one byte for the terminator.
    dialog.m_nMaxText = static_cast<int>(size) - 1;
    dialog.m_font = FontOf(record, record.colour);
    if (dialog.DoModal() != IDOK)
        return;
    MarkDocumentModified();
    kel::CopyToField(text, size, kel::FieldText(dialog.m_strText));
    StoreFont(record, dialog.m_font);
    WGChangeString(m_pGraph, object, text, 0);
    ApplyFont(m_pGraph, object, dialog.m_font);
    WGRedrawObject(m_pGraph, object, FALSE);
    // The caption takes the graph title's colour, keeping the caption and the title alike.
    if (graphTitle)
    {
        WGChangeTextColor(m_pGraph, m_caption, dialog.m_font.nColourIndex);
        WGRedrawObject(m_pGraph, m_caption, FALSE);
    }
    Redraw();
}

void CLeakDisplay::EditTitleText()
{
    EditTitle(false);
}

void CLeakDisplay::EditGraphTitle()
{
    EditTitle(true);
}

int CLeakDisplay::EditAxis(GrDesc* graph, int axis)
{
    if (graph == nullptr || Settings() == nullptr)
        return 0;
    if (graph == m_pGraph && axis == m_xAxis)
        return EditTimeAxis();
    // The value, right and bar value axes all open the one value axis dialog, since they share one
    // scale.
    if ((graph == m_pGraph && (axis == m_yAxis || axis == m_rightAxis)) ||
        (graph == m_pBarGraph && axis == m_barYAxis))
        return EditValueAxis();
    return 0;
}

int CLeakDisplay::EditTimeAxis()
{
    CLeakData* s = Settings();
    CXAxisDlg dialog;
    dialog.m_bTimeAxis = 1;
    dialog.m_fLowest = L::XMinimum(*s);
    dialog.m_fHighest = L::XMaximum(*s);
    dialog.m_nTimeFrom = m_nShownStart;
    dialog.m_nTimeTo = m_nShownEnd;
    dialog.m_nMinorTicks = L::Word(*s, L::kXMinorTicks);
    PresetAxisLines(dialog, *s, kTimeAxisLines);
    if (dialog.DoModal() != IDOK)
        return 1;
    MarkDocumentModified();
    // The dialog's lines go to the time axis at once and into the settings, and the time window is
    // then set from the dialog.
    ApplyAxisLines(m_pGraph, m_xAxis, dialog);
    KeepAxisLines(*s, kTimeAxisLines, dialog);
    SetTimeRange(static_cast<float>(dialog.m_nTimeFrom), static_cast<float>(dialog.m_nTimeTo));
    return 1;
}

int CLeakDisplay::EditValueAxis()
{
    CLeakData* s = Settings();
    CYAxisDlg dialog;
    dialog.m_bLogarithmic = L::LogScale(*s);
    dialog.m_fHighest = s->m_fValueUpperLimit;
    // The lowest value offered is the lower of the settings' limit and the scale bottom in force,
    // so the current bottom is always allowed.
    dialog.m_fLowest = std::min(s->m_fValueLowerLimit, s->m_fScaleBottom);
    dialog.m_fFrom = s->m_fScaleBottom;
    dialog.m_fTo = s->m_fScaleTop;
    dialog.m_fStep = s->GetValueTick() > 0.0f ? s->GetValueTick() : 1.0f;
    dialog.m_nMinorTicks = L::Word(*s, L::kYMinorTicks);
    dialog.m_bAutomatic = L::Word(*s, L::kAutoTick);
    PresetAxisLines(dialog, *s, kValueAxisLines);
    if (dialog.DoModal() != IDOK)
        return 1;
    MarkDocumentModified();
    ApplyAxisLines(m_pGraph, m_yAxis, dialog);
    // The right and bar value axes take only the axis line, since the grid lines belong to the
    // main value axis.
    ApplyLineAttributes(m_pGraph, m_rightAxis, dialog.m_axisLine);
    if (m_pBarGraph != nullptr)
        ApplyLineAttributes(m_pBarGraph, m_barYAxis, dialog.m_axisLine);
    KeepAxisLines(*s, kValueAxisLines, dialog);
    s->m_fScaleBottom = dialog.m_fFrom;
    s->m_fScaleTop = dialog.m_fTo;
    s->SetValueTick(dialog.m_fStep);
    s->m_layout[L::kYMinorTicks] = dialog.m_nMinorTicks;
    s->m_layout[L::kAutoTick] = dialog.m_bAutomatic;
    // The scale switch settles the range (a log axis keeps above zero) and applies it to all three
    // value axes.
    SetLogScale(dialog.m_bLogarithmic);
    return 1;
}

int CLeakDisplay::EditAxisLabels(GrDesc* graph, int labels)
{
    if (graph == nullptr || Settings() == nullptr)
        return 0;
    // The bar's labels open the time labels dialog, though that dialog applies its font only to
    // the main graph's time labels.
    if ((graph == m_pGraph && labels == m_xLabels) || (graph == m_pBarGraph && labels == m_barLabels))
        return EditTimeLabels(graph, labels);
    if (graph == m_pGraph && labels == m_yLabels)
        return EditValueLabels();
    return 0;
}

int CLeakDisplay::EditValueLabels()
{
    CLeakData* s = Settings();
    LeakFontRecord& record = s->m_font[L::kFontYLabels];
    CAxisLabelsDlg dialog;
    dialog.m_font = FontOf(record, record.colour);
    // The style bits are set apart from the font because the dialog keeps them in its own field.
    // They are put back into the font below, before it is stored.
    dialog.m_nStyle = L::StyleBits(record);
    dialog.m_nFormat = record.flags;
    dialog.m_nDecimalPlaces = record.extra;
    if (dialog.DoModal() != IDOK)
        return 1;
    MarkDocumentModified();
    ChartFont font = dialog.m_font;
    font.SetStyleWord(dialog.m_nStyle);
    StoreFont(record, font);
    record.flags = static_cast<uint16_t>(dialog.m_nFormat);
    record.extra = dialog.m_nDecimalPlaces;
    struct
    {
        GrDesc* graph;
        uint16_t labels;
    } targets[2] = {{m_pGraph, m_yLabels}, {m_pBarGraph, m_barLabels}};
    // The main graph's value labels and the bar graph's labels take the same precision, format and
    // font. A missing bar graph or labels object is skipped.
    for (const auto& t : targets)
    {
        if (t.graph == nullptr || t.labels == 0)
            continue;
        WGChangeLabelsPrec(t.graph, t.labels, dialog.m_nDecimalPlaces);
        WGChangeLabelsFormat(t.graph, t.labels, dialog.m_nFormat);
        ApplyFont(t.graph, t.labels, font);
    }
    Redraw();
    return 1;
}

int CLeakDisplay::EditTimeLabels(GrDesc* graph, int /*object*/)
{
    CLeakData* s = Settings();
    if (s == nullptr || graph == nullptr || (graph != m_pGraph && graph != m_pBarGraph))
        return 0;
    LeakFontRecord& record = s->m_font[L::kFontXLabels];
    CAxisLabelsDlg dialog;
    dialog.m_font = FontOf(record, record.colour);
    dialog.m_nStyle = L::StyleBits(record);
    // Time labels have no number format, so the dialog hides it and only font and style are kept.
    dialog.m_bFormatHidden = 1;
    if (dialog.DoModal() != IDOK)
        return 1;
    MarkDocumentModified();
    ChartFont font = dialog.m_font;
    font.SetStyleWord(dialog.m_nStyle);
    StoreFont(record, font);
    ApplyFont(m_pGraph, m_xLabels, font);
    // The tick spacing follows the new label width.
    float start = 0.0f, end = 0.0f, intercept = 0.0f;
    // Reapplying the range runs ComputeTimeTicks again with the new label font, so the tick
    // spacing follows the new label width.
    WGGetAxisRange(m_pGraph, m_xAxis, &start, &end, &intercept);
    SetTimeRange(start, end);
    Redraw();
    return 1;
}

void CLeakDisplay::EditXAxis()
{
    EditAxis(m_pGraph, m_xAxis);
}

void CLeakDisplay::EditYAxis()
{
    EditAxis(m_pGraph, m_yAxis);
}

void CLeakDisplay::EditXAxisLabels()
{
    EditTimeLabels(m_pGraph, m_xLabels);
}

void CLeakDisplay::EditYAxisLabels()
{
    EditAxisLabels(m_pGraph, m_yLabels);
}

int CLeakDisplay::EditDynamicText(GrDesc* graph, int object)
{
    CLeakData* s = Settings();
    // Only the alarm text object of the main graph opens the alarm dialog.
    if (s == nullptr || graph == nullptr || graph != m_pGraph || object != m_alarmText)
        return 0;
    CLeakAlarmAttributesDlg dialog;
    dialog.m_pSettings = s;
    for (int i = 0; i < CLeakAlarmAttributesDlg::kColours; ++i)
        dialog.m_colour[i] = s->m_alarmColour[i];
    if (dialog.DoModal() != IDOK)
        return 1;
    MarkDocumentModified();
    for (int i = 0; i < CLeakAlarmAttributesDlg::kColours; ++i)
        s->m_alarmColour[i] = dialog.m_colour[i];
    // The dialog edits the settings in place, so the alarms are applied from the settings before
    // the text colours.
    ApplyAlarms(true);
    // Each of the five alarm text states takes its stored colour by index.
    for (int state = 0; state < 5; ++state)
        WRChangeDynTextColor(m_pGraph, m_alarmText, s->m_alarmColour[state], state);
    Redraw();
    return 1;
}

void CLeakDisplay::EditAlarmLines()
{
    CLeakData* s = Settings();
    if (s == nullptr || m_pGraph == nullptr)
        return;
    CAlarmLinesDlg dialog;
    dialog.m_pSettings = s;
    if (dialog.DoModal() != IDOK)
        return;
    MarkDocumentModified();
    static const char* const kMarks[5] = {"RF", "H", "L", "HH", "LL"};
    // Each of the five lines and its mark are shown or hidden by the settings, and each mark takes
    // the label string at its index.
    for (int k = 0; k < 5; ++k)
    {
        WREnableAlarmLine(m_pGraph, m_alarmLines, k, s->m_alarmLineShown[k]);
        WREnableAlarmLine(m_pGraph, m_alarmMarks, k, s->m_alarmLineShown[k]);
        WRChangeAlarmMarks(m_pGraph, m_alarmMarks, kMarks[k], k, s->m_alarmLineShown[k]);
    }
    ApplyAlarms(true);
    // Each line's colour, style and width are taken when the lines are made: the page is made again,
    // showing the time window that was shown (a zoom or a pan stays; the history view ends with the
    // old page).
    float start = 0.0f, end = 0.0f, intercept = 0.0f;
    // The window is read before the rebuild, which discards it. It is put back only if the display
    // was not in history view.
    const bool live = !IsHistoryShown() && WGGetAxisRange(m_pGraph, m_xAxis, &start, &end, &intercept);
    if (RebuildWithRun() && live)
        SetTimeRange(start, end);
}

void CLeakDisplay::EditWindowBackground()
{
    EditBackground(FALSE);
}

void CLeakDisplay::EditGraphBackground()
{
    EditBackground(TRUE);
}

void CLeakDisplay::EditBackground(BOOL plotArea)
{
    CLeakData* s = Settings();
    if (s == nullptr)
        return;
    // The plot area colour is stored in m_paletteColour and the window colour in m_lineColour. A
    // cancelled pick changes neither.
    COLORREF& stored = plotArea ? s->m_paletteColour : s->m_lineColour;
    int32_t colour = static_cast<int32_t>(stored);
    if (!PickBackground(colour, plotArea))
        return;
    stored = static_cast<COLORREF>(colour);
    // Only the bar graph is recoloured here, to the colour just stored.
    if (m_pBarGraph != nullptr)
    {
        if (plotArea)
            WGChangePlotBackgnd(m_pBarGraph, stored);
        else
            WGChangeGraphBackgnd(m_pBarGraph, stored);
    }
    Redraw();
}

// =============================================================================================
// Label layout

namespace
{
// The room the page gives the value labels left of the plot when it is made.
constexpr float kLabelRoom = 0.09f;
} // namespace

void CLeakDisplay::ArrangeLabels()
{
    const CLeakData* s = Settings();
    if (m_pGraph == nullptr || s == nullptr)
        return;
    // The layout helper measures and resizes text objects of the main graph.
    const CChartTextLayout layout(m_pGraph);

    // Time labels: the font grows or shrinks a point at a time (4 to 10 points, as large as the
    // page makes them now) until a row of them fills half to 0.85 of the plot; the time title
    // follows.
    float start = 0.0f, end = 0.0f, intercept = 0.0f, step = 0.0f;
    int minor = 0, ticks = 0;
    WGGetAxisRange(m_pGraph, m_xAxis, &start, &end, &intercept);
    WGGetAxisTicks(m_pGraph, m_xAxis, &step, &minor, &ticks);
    // The number of whole tick intervals on the time axis. A zero or negative step gives 0, which
    // makes the row 0, so the labels only grow.
    const int intervals = step > 0.0f ? WholePart((end - start) / step) : 0;
    const float plotWidth = m_plotArea[1] - m_plotArea[0];
    int size = WGGetFontSize(m_pGraph, m_xLabels);
    const int least = layout.Scaled(4), most = layout.Scaled(10);
    // At most 8 one-point steps in a direction. A start outside the 4 to 10 point range, as scaled
    // by the layout, is left as it is.
    for (int round = 0; round < 8 && size >= least && size <= most; ++round)
    {
        // The row width is intervals times eight characters, each a tenth of the width of the ten
        // digits. With 10 intervals and a digits width of 0.08, the row is 0.64, and on a 0.8 plot
        // that lies between 0.4 and 0.68, so the size stays.
        const float row =
            static_cast<float>(intervals * 8) * layout.MeasureAt(m_xLabels, "0123456789", size).width * 0.1f;
        int next = size;
        if (row > 0.85f * plotWidth)
            next = size - 1;
        else if (row < 0.5f * plotWidth)
            next = size + 1;
        if (next == size || next < least || next > most)
            break;
        size = next;
        layout.SetSize(m_xLabels, size);
        layout.SetSize(m_xTitle, size);
    }
    // Value labels: as many characters as the format needs; the font shrinks until they fit left
    // of the plot as the page was made (and in the side graph beside its bar, below).
    const LeakFontRecord& labels = s->m_font[L::kFontYLabels];
    // Characters per value label: the decimal places, plus 5 for format 1 or 3 for format 2.
    int chars = labels.extra + (labels.flags == 1 ? 5 : labels.flags == 2 ? 3 : 0);
    // With label position 1 the integer digits of the scale top are added: a top of 250 adds 3,
    // and a top below 1 adds 2. The count stops at 40 digits.
    if (WGGetLabelsPos(m_pGraph, m_yLabels) == 1)
    {
        int digits = 0;
        for (float v = s->m_fScaleTop; v >= 1.0f && digits < 40; v *= 0.1f)
            ++digits;
        chars += digits == 0 ? 2 : digits;
    }
    int ySize = WGGetFontSize(m_pGraph, m_yLabels);
    // The font shrinks one point at a time, stopping at 3 points, until the widest label plus a
    // margin of 0.015 is narrower than kLabelRoom.
    while (ySize > 3 &&
           static_cast<float>(chars) * layout.MeasureAt(m_yLabels, "0123456789", ySize).width * 0.1f +
                   0.015f >=
               kLabelRoom)
        --ySize;
    layout.SetSize(m_yLabels, ySize);
    layout.SetSize(m_yTitle, ySize);
    // Above the plot: the gas caption, the title and the cursor's read-out, then the unit, the
    // latest reading and the alarm text; below it the time title. All left of the side graph.
    using T = CChartTextLayout;
    PlotTexts texts;
    texts.xLabels = m_xLabels;
    texts.yLabels = m_yLabels;
    texts.xAxis = m_xAxis;
    texts.yAxis = m_yAxis;
    texts.logY = L::LogScale(*s) != 0;
    texts.above = {{{m_caption}, T::kLeft},
                   {{m_graphTitle}, T::kCentre},
                   {{m_readout}, T::kRight, RoomOf(m_readout)},
                   {{m_yTitle, m_message, m_alarmText}, T::kLeft}};
    texts.below = {{{m_xTitle}, T::kCentre}};
    // The texts stop at the side graph's left edge, or at the page edge when there is no bar
    // graph.
    texts.right = SideGraphLeft();
    // (The main graph's layout may lengthen the page's ticks: it goes first.)
    const PlotRect plot = ArrangePlotTexts(layout, texts);
    if (m_pBarGraph != nullptr)
    {
        const CChartTextLayout side(m_pBarGraph);
        float yFrom = 0.0f, yTo = 0.0f, unused = 0.0f;
        WGGetAxisRange(m_pBarGraph, m_barYAxis, &yFrom, &yTo, &unused);
        // The side graph's labels stand right of its bar, inside the graph, at most as large as the
        // main graph's.
        int barSize = WGGetFontSize(m_pGraph, m_yLabels);
        side.SetSize(m_barLabels, barSize);
        float plotFrom = 0.0f, plotTop = 0.0f, plotTo = 0.0f, plotBottom = 0.0f;
        WGGetPlotPos(m_pBarGraph, &plotFrom, &plotTop, &plotTo, &plotBottom);
        const int tick = m_pPage != nullptr ? m_pPage->majorTick : 4;
        const bool log = L::LogScale(*s) != 0;
        const auto room = [&]
        { return side.YLabelWidth(m_barLabels, yFrom, yTo, log) + (tick + 8) * side.PixelX(); };
        // Shrinks the labels to no less than 4 points while they would pass the graph's right
        // edge.
        while (barSize > 4 && room() > 1.0f - plotTo)
            side.SetSize(m_barLabels, --barSize);
        // Labels that still want more room take it from the bar.
        if (room() > 1.0f - plotTo)
            WGChangePlotPos(m_pBarGraph, plotFrom, plotTop, std::max(plotFrom + 0.05f, 1.0f - room()),
                            plotBottom);
    }
    // The plot's edges are kept in the order left, right, bottom, top; ComputeTimeTicks reads the
    // first two.
    m_plotArea[0] = plot.left;
    m_plotArea[1] = plot.right;
    m_plotArea[2] = plot.bottom;
    m_plotArea[3] = plot.top;
    InvalidateRect(WGGetGraphWindow(m_pGraph), nullptr, FALSE);
}

float CLeakDisplay::SideGraphLeft() const
{
    // With no bar graph the default left edge is 1.0, the full page width.
    float left = 1.0f, top = 0.0f, right = 1.0f, bottom = 1.0f;
    if (m_pBarGraph != nullptr)
        WGGetGraphPos(m_pBarGraph, &left, &top, &right, &bottom);
    return left;
}

// =============================================================================================
// Document file

void CLeakDisplay::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        const CLeakData* s = Settings();
        // The settings are written ahead of the run, and the reading code reads them back first.
        ar.WriteObject(m_pSettings);
        // The run as the display holds it: the history ring wraps and is no record of the run.
        const size_t held = std::min(m_values.size(), m_times.size());
        const size_t limit = s != nullptr ? static_cast<size_t>(std::max<int32_t>(s->m_nMaxPoints, 0)) : 0;
        // At most m_nMaxPoints readings are written, the newest ones: with 1200 held and a limit
        // of 1000, readings 200 to 1199 are stored, all values first and then all times.
        const size_t count = std::min(held, limit);
        ar << static_cast<LONG>(count);
        const size_t first = held - count;
        for (size_t i = 0; i < count; ++i)
            ar << m_values[first + i];
        for (size_t i = 0; i < count; ++i)
            ar << m_times[first + i];
        // The base display's fields follow the run, in the same order the load reads them.
        CDisplay::Serialize(ar);
        return;
    }
    CLeakData* settings = nullptr;
    // The settings read here go into a field reader and are only committed after the whole object
    // has loaded, so a failed read leaves the display's settings untouched.
    CArchiveFieldReads fields(ar);
    ReadSettingsReference(ar, fields, settings, RUNTIME_CLASS(CLeakData));
    LONG count = 0;
    ar >> count;
    // No store writes more readings than the run may hold.
    if (count < 0 || count > static_cast<LONG>(CLeakData::kMaximumPoints) || count > settings->m_nMaxPoints)
        AfxThrowArchiveException(CArchiveException::badIndex, ar.GetFileName());
    std::vector<float> values, times;
    if (count > 0)
    {
        values.resize(static_cast<size_t>(count));
        for (float& v : values)
            ar >> v;
        times.resize(static_cast<size_t>(count));
        for (float& t : times)
            ar >> t;
        // Every run is stored with the times its readings were taken at, which a head's own pace
        // sets; only times no run takes (a damaged file) are counted by the time per reading.
        if (!TimesOfARun(times))
        {
            const float step = L::TimePerReading(*settings);
            for (size_t i = 0; i < times.size(); ++i)
                times[i] = static_cast<float>(i) * step;
        }
    }
    CDisplay::Serialize(ar);
    fields.Commit();
    // The display takes the loaded settings and run only after everything has been read. The run
    // waits in the lists until ShowScanData feeds it, and m_nLoadedCount tells BuildPage to keep
    // the loaded time axis.
    m_pSettings = settings;
    m_nLoadedCount = static_cast<int>(count);
    m_values = std::move(values);
    m_times = std::move(times);
    m_nStoredCount = 0;
}
