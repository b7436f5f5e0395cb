/*
 * Builds the leak display's two charts from the leak settings record. LeakLayout turns the
 * record's raw layout words into typed values and keeps the trace settings within ranges, and both
 * painters read the record through it when BuildObjects is handed a graph and device context.
 * CLeakGraphPainter sets the plot area and scale, then makes axes, labels, titles, grids, the
 * run's data set and trace, the alarm text, lines and marks, the value message and the caption. It
 * keeps each object number in m_objects for the display to read once the page is open.
 * CLeakBarPainter does the same for the narrow graph with one data set and one bar, and
 * CLeakPageBuilder makes that bar graph before the main graph, then raises its window above the
 * main one.
 */
#include "displays/LeakGraphPainters.h"

#include "displays/ChartHost.h"
#include "model/LeakData.h"
#include "model/Units.h"
#include "win32/textfield.h"

#include <plotkit.h>
#include <trendkit.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>

namespace
{
// Fractions of the graph window in the order left, top, right, bottom; BuildObjects also stores
// them in m_plotArea, but there in the order left, right, bottom, top.
constexpr float kPlotLeft = 0.09f, kPlotTop = 0.2f, kPlotRight = 0.86f, kPlotBottom = 0.9f;
// Bottom used on a log axis when the saved bottom is zero or negative, since such a value has no
// place on a log scale.
constexpr float kLogFloor = 1e-12f;

// The value range a graph is scaled to: never empty, never below the log floor on a log axis.
void ValueRange(const CLeakData& s, float* bottom, float* top)
{
    *bottom = s.m_fScaleBottom;
    *top = s.m_fScaleTop;
    // For example, a log axis with m_fScaleBottom 0 is scaled from 1e-12 instead.
    if (LeakLayout::LogScale(s) && *bottom <= 0.0f)
        *bottom = kLogFloor;
    // Also true when top equals bottom, lies below it, or is NaN. For example, bottom 2 and top 2
    // gives top 20, and bottom -3 with top -5 gives top -2.
    if (!(*top > *bottom))
        *top = *bottom > 0.0f ? *bottom * 10.0f : *bottom + 1.0f;
}

// The settings' tick is kept only when it is positive and gives at most 50 ticks over the range;
// otherwise a tenth of the range is used. For example, 0 to 1000 with tick 10 would be 100 ticks,
// so 100 is used.
float ValueTick(const CLeakData& s, float bottom, float top)
{
    const float tick = s.GetValueTick();
    return tick > 0.0f && (top - bottom) / tick <= 50.0f ? tick : (top - bottom) * 0.1f;
}

// The decimals the user chose for the value labels of both graphs.
std::function<int()> ChosenPrecision(const CLeakData& s)
{
    // The lambda captures a pointer, not the record, so it reads the precision afresh on every
    // call and follows later edits. The record must outlive whatever keeps the function.
    return [settings = &s] { return static_cast<int>(settings->m_font[LeakLayout::kFontYLabels].extra); };
}

// Sets the pen before making the grid so the grid takes that style, width and colour; which is 0
// for a major grid and 1 for a minor one at the call sites. The new grid's number goes into the
// caller's slot of m_grids.
void Grid(GrDesc* graph, HDC dc, int axis, int which, int colour, int style, int width, uint16_t& grid)
{
    WGSetLineStyle(graph, dc, style, width, static_cast<COLORREF>(colour));
    grid = WRDynGrid(graph, axis, which, 0);
}
} // namespace

// ---- Settings words

float LeakLayout::Float(const CLeakData& s, int word)
{
    // memcpy reads the word's bits as a float without breaking aliasing rules. A NaN or infinite
    // value reads as 0, so callers never see a non-finite number.
    float value = 0.0f;
    std::memcpy(&value, &s.m_layout[word], sizeof value);
    return std::isfinite(value) ? value : 0.0f;
}

void LeakLayout::SetFloat(CLeakData& s, int word, float value)
{
    // Stores the float's bits as given, non-finite values included; Float turns those into 0 when
    // they are read back.
    std::memcpy(&s.m_layout[word], &value, sizeof value);
}

int LeakLayout::Word(const CLeakData& s, int word)
{
    // Returns the word as an integer, with no reinterpretation of its bits, unlike Float.
    return static_cast<int>(s.m_layout[word]);
}

void LeakLayout::SetXRange(CLeakData& s, float minimum, float maximum)
{
    // Both values are stored as given; an empty or inverted range is widened only when
    // BuildObjects scales the graph.
    SetFloat(s, kXMinimum, minimum);
    SetFloat(s, kXMaximum, maximum);
}

float LeakLayout::SavedTop(const CLeakData& s)
{
    const float top = Float(s, kSavedTop);
    // A zero, negative or non-finite saved top (Float turns the last into 0) reads as 1e-5.
    return top > 0.0f ? top : 1e-5f;
}

float LeakLayout::TimePerReading(const CLeakData& s)
{
    // A period of 0 or below counts as 0.1 s.
    return s.m_fSamplePeriod > 0.0f ? s.m_fSamplePeriod : 0.1f;
}

float LeakLayout::ScreenSpan(const CLeakData& s)
{
    // At least one point is counted. For example, 600 points at 0.5 s gives 300 s, and 0 points at
    // the default period gives 0.1 s.
    return static_cast<float>(std::max(1, s.m_nTimeAxisPoints)) * TimePerReading(s);
}

int LeakLayout::TracePoints(const CLeakData& s)
{
    // First the run's capacity, m_nMaxPoints kept within 2 to kMaximumPoints, then points per
    // screen kept within 2 and that capacity. For example, a capacity of 500 and 1000 points per
    // screen gives 500.
    const int limit =
        std::clamp(static_cast<int>(s.m_nMaxPoints), 2, static_cast<int>(CLeakData::kMaximumPoints));
    return std::clamp(static_cast<int>(s.m_nTimeAxisPoints), 2, limit);
}

// The second layout record holds the trace colour at index 0 and its width at index 1; the colour
// is kept within palette indices 0 to 19.
int LeakLayout::TraceColour(const CLeakData& s)
{
    return std::clamp(static_cast<int>(s.m_layout2[0]), 0, 19);
}

int LeakLayout::TraceWidth(const CLeakData& s)
{
    return std::clamp(static_cast<int>(s.m_layout2[1]), 0, 4);
}

int LeakLayout::TraceStyle(const CLeakData& s)
{
    // The style comes from a layout word of the first record, kept within 0 to 4.
    return std::clamp(Word(s, kTraceStyle), 0, 4);
}

bool LeakLayout::RawPressure(const CLeakData& s)
{
    // Only units code 1 counts as raw pressure.
    return s.m_nLastValueUnits == 1;
}

// The window background is read from the record's m_lineColour field and the plot background from
// m_paletteColour.
COLORREF LeakLayout::WindowBackground(const CLeakData& s)
{
    return s.m_lineColour;
}

COLORREF LeakLayout::GraphBackground(const CLeakData& s)
{
    return s.m_paletteColour;
}

// An int rather than a bool because BuildObjects passes it to WGSetAxesScale as the axis-scale
// flag.
int LeakLayout::LogScale(const CLeakData& s)
{
    return s.m_bLogScale ? 1 : 0;
}

// A weight of 700 or more gives bold alone; any other value keeps its low three bits. For example,
// 400 gives 0 and 3 gives bold and italic.
int LeakLayout::StyleBits(const LeakFontRecord& font)
{
    // Old records keep a weight; the display stores the style bits.
    return font.weight >= 700 ? 1 : font.weight & 7;
}

void LeakLayout::UseFont(const LeakFontRecord& font, int colour)
{
    // An empty face falls back to Arial and a size of 0 or below to 8.
    WGSetTextByName(colour, font.face[0] != '\0' ? font.face : "Arial", font.size > 0 ? font.size : 8,
                    StyleBits(font));
}

// ---- The main graph

CLeakGraphPainter::CLeakGraphPainter(CLeakData* settings, const char* name) : m_pSettings(settings)
{
    // This name later names the run's data set and the bar graph's data set.
    kel::CopyToField(m_szName, kel::FieldText(name)); // the display's 40-byte graph name
}

// The order matters: the plot is scaled before any axis is drawn, and each label, title and
// message takes the default font set just before it. The intercept moves to xMax only while the
// right axis is drawn.
void CLeakGraphPainter::BuildObjects(GrDesc* graph, HDC dc)
{
    LeakGraphObjects& o = m_objects;
    CLeakData& s = *m_pSettings;
    using L = LeakLayout;
    // The plot area is filled with the graph background's pure colour and its background changed
    // to the same colour.
    const COLORREF plotColour = L::GraphBackground(s);
    WGSetPlotArea(graph, dc, kPlotLeft, kPlotTop, kPlotRight, kPlotBottom, WGGetPureColor(plotColour));
    WGChangePlotBackgnd(graph, plotColour);
    o.m_plotArea[0] = kPlotLeft;
    o.m_plotArea[1] = kPlotRight;
    o.m_plotArea[2] = kPlotBottom;
    o.m_plotArea[3] = kPlotTop;

    const float xMin = L::XMinimum(s);
    float xMax = L::XMaximum(s);
    // An empty or inverted time range is widened by a screen's span, by at least 1. For example,
    // xMin 0, xMax 0 and a span of 0.1 s gives xMax 1.
    if (!(xMax > xMin))
        xMax = xMin + std::max(1.0f, L::ScreenSpan(s));
    float bottom = 0.0f, top = 0.0f;
    ValueRange(s, &bottom, &top);
    WGScalePlotArea(graph, xMin, bottom, xMax, top);
    WGSetXYIntercepts(graph, xMin, bottom);
    WGSetAxesScale(graph, 0, static_cast<SHORT>(L::LogScale(s)));

    // Same 50-tick rule as the value axis, but the fallback is a whole tenth of the range, at
    // least 1. For example, 0 to 300 s with tick 1 gives 30, and 0 to 5 s gives 1.
    const float timeTick = s.GetTimeTick() > 0.0f && (xMax - xMin) / s.GetTimeTick() <= 50.0f
                               ? s.GetTimeTick()
                               : std::max(1.0f, std::floor((xMax - xMin) / 10.0f));
    WGSetLineStyle(graph, dc, L::Word(s, L::kXAxisStyle), 1,
                   static_cast<COLORREF>(L::Word(s, L::kXAxisColour)));
    o.m_xAxis = static_cast<uint16_t>(WGDrawXAxis(graph, dc, timeTick, 4, L::Word(s, L::kXTickStyle)));
    const LeakFontRecord& xLabels = s.m_font[L::kFontXLabels];
    L::UseFont(xLabels, xLabels.colour);
    o.m_xLabels = static_cast<uint16_t>(WGLabelAxis(graph, dc, o.m_xAxis, 0, 5, -1, 0, nullptr));
    const LeakFontRecord& xTitle = s.m_font[L::kFontXTitle];
    L::UseFont(xTitle, xTitle.colour);
    o.m_xTitle = GraphText(graph, dc, s.m_szTimeCaption, 0.45f, 0.93f);

    const float valueTick = ValueTick(s, bottom, top);
    const int yMinor = L::Word(s, L::kYMinorTicks), yTicks = L::Word(s, L::kYTickStyle);
    WGSetLineStyle(graph, dc, L::Word(s, L::kYAxisStyle), 1,
                   static_cast<COLORREF>(L::Word(s, L::kYAxisColour)));
    o.m_yAxis = static_cast<uint16_t>(WGDrawYAxis(graph, dc, valueTick, yMinor, yTicks));
    const LeakFontRecord& yLabels = s.m_font[L::kFontYLabels];
    L::UseFont(yLabels, yLabels.colour);
    // The value labels take their flags and their precision word (extra) from the Y label font
    // record.
    o.m_yLabels =
        static_cast<uint16_t>(WGLabelAxis(graph, dc, o.m_yAxis, 1, yLabels.flags, yLabels.extra, 0, nullptr));
    // The labels' decimals follow the settings through ChosenPrecision whenever the ticks change.
    ChartHostFollowTicks(graph, o.m_yLabels, o.m_yAxis, ChosenPrecision(s));
    const LeakFontRecord& yTitle = s.m_font[L::kFontYTitle];
    L::UseFont(yTitle, yTitle.colour);
    o.m_yTitle = GraphText(graph, dc, UnitLabel(s), 0.03f, 0.11f);
    // The second value axis along the right edge of the plot, with its ticks pointing in.
    WGSetXYIntercepts(graph, xMax, bottom);
    o.m_rightAxis = static_cast<uint16_t>(WGDrawYAxis(graph, dc, valueTick, yMinor, 1));
    // Restores the left intercept set before the axes were drawn.
    WGSetXYIntercepts(graph, xMin, bottom);
    const LeakFontRecord& title = s.m_font[L::kFontTitle];
    L::UseFont(title, title.colour);
    o.m_title = static_cast<uint16_t>(WGTitleGraph(graph, dc, s.m_szTitle));

    // Grids: major then minor, Y first.
    Grid(graph, dc, o.m_yAxis, 0, L::Word(s, L::kYGridColour), L::Word(s, L::kYGridStyle),
         L::Word(s, L::kYGridWidth), o.m_grids[0]);
    // Major grids are always made and then shown or hidden by the setting; minor grids are made
    // only when enabled, so a disabled one leaves its slot 0.
    WGToggleGrid(graph, o.m_yAxis, 0, L::Word(s, L::kYMajorGrid) ? TRUE : FALSE);
    if (L::Word(s, L::kYMinorGrid))
        Grid(graph, dc, o.m_yAxis, 1, L::Word(s, L::kMinorGridColour), L::Word(s, L::kMinorGridStyle),
             L::Word(s, L::kMinorGridWidth), o.m_grids[1]);
    Grid(graph, dc, o.m_xAxis, 0, L::Word(s, L::kXGridColour), L::Word(s, L::kXGridStyle),
         L::Word(s, L::kXGridWidth), o.m_grids[2]);
    WGToggleGrid(graph, o.m_xAxis, 0, L::Word(s, L::kXMajorGrid) ? TRUE : FALSE);
    if (L::Word(s, L::kXMinorGrid))
        Grid(graph, dc, o.m_xAxis, 1, L::Word(s, L::kMinorGridColour), L::Word(s, L::kMinorGridStyle),
             L::Word(s, L::kMinorGridWidth), o.m_grids[3]);

    // The run: (seconds, value) pairs, every reading of it held in the history.
    const int limit =
        std::clamp(static_cast<int>(s.m_nMaxPoints), 2, static_cast<int>(CLeakData::kMaximumPoints));
    // Two values per point with room for the run's capacity; TracePoints uses the same clamp, so
    // the trace never asks for more readings than the set can hold.
    o.m_nDataSet = WRDefineDynDataSet(m_szName, 2, UnitLabel(s), nullptr, static_cast<UINT>(limit));
    // One-element arrays, since the graph has a single trace.
    const int colours[1] = {L::TraceColour(s)}, styles[1] = {L::TraceStyle(s)},
              widths[1] = {L::TraceWidth(s)};
    // The trace holds a screen of readings: the history view takes a reading's time from it.
    o.m_trace = WRSetAscendXYGraph(graph, static_cast<UINT>(o.m_nDataSet), L::TracePoints(s), styles, widths,
                                   colours);

    L::UseFont(s.m_font[L::kFontAlarm], s.m_alarmColour[0]);
    // The alarm text starts with the normal message and takes the record's alarm colours.
    o.m_alarmText = WRSetAlarmText(graph, o.m_nDataSet, 1, 0.36f, 0.1125f, 0.66f, 0.1725f, 0, 2, 7,
                                   s.m_alarmMessage[CLeakData::kMessageNormal], s.m_alarmColour, 6, 0);

    o.m_dataCursor = MakeDataCursor(graph, dc, o.m_xAxis, o.m_yAxis);
    // Resets the default font to Arial 8 bold after the alarm font, for the read-out made next.
    WGSetTextByName(0, "Arial", 8, 1);
    // The cursor's read-out ends at the graph's right edge, whatever its length.
    o.m_readout = GraphText(graph, dc, " ", 0.99f, 0.02f, 2);
    // The read-out is made hidden.
    WGShowObject(graph, o.m_readout, FALSE);

    // The alarm levels: setpoint (the reference), Low-low, Low, High, High-high; their lines and
    // marks in the order reference, High, Low, High-high, Low-low.
    WRSetSetpoint(o.m_nDataSet, s.m_alarmLevel[CLeakData::kReference]);
    // Alarm kinds passed per level: 4 Low-low, 2 Low, 1 High, 3 High-high; the disabling loop
    // below pairs the same kinds with the same levels.
    WRSetAlarm(o.m_nDataSet, 4, s.m_alarmLevel[CLeakData::kLowLow],
               s.m_alarmMessage[CLeakData::kMessageLowLow]);
    WRSetAlarm(o.m_nDataSet, 2, s.m_alarmLevel[CLeakData::kLow], s.m_alarmMessage[CLeakData::kMessageLow]);
    WRSetAlarm(o.m_nDataSet, 1, s.m_alarmLevel[CLeakData::kHigh], s.m_alarmMessage[CLeakData::kMessageHigh]);
    WRSetAlarm(o.m_nDataSet, 3, s.m_alarmLevel[CLeakData::kHighHigh],
               s.m_alarmMessage[CLeakData::kMessageHighHigh]);
    o.m_alarmLines = WRSetAlarmLines(graph, o.m_nDataSet, 1, 1, s.m_alarmLineShown, s.m_alarmLineStyle,
                                     s.m_alarmLineWidth, s.m_alarmLineColour);
    WGSetTextByName(0, "Arial", 6, 1);
    // Five fields of 12 characters, blank-padded.
    static const char marks[] = "RF          H           L           HH          LL          ";
    o.m_alarmMarks = WRSetAlarmMarks(graph, o.m_nDataSet, o.m_rightAxis, 2, 3, s.m_alarmLineShown, 0,
                                     s.m_alarmLineColour, marks);
    // Each level checked only as far as the settings enable it.
    const int kinds[4] = {1, 2, 3, 4};
    const int enables[4] = {CLeakData::kHighEnabled, CLeakData::kLowEnabled, CLeakData::kHighHighEnabled,
                            CLeakData::kLowLowEnabled};
    // kinds and enables pair by index; a level whose flag is off gets level 0 and no message.
    for (int k = 0; k < 4; ++k)
        if (!s.m_alarmFlag[enables[k]])
            WRChangeAlarm(o.m_nDataSet, kinds[k], 0.0f, 0, nullptr);

    const LeakFontRecord& value = s.m_font[L::kFontValue];
    L::UseFont(value, L::TraceColour(s));
    // Two message texts of 42 bytes each, contiguous in memory so that &texts[0][0] passes both.
    char texts[2][42] = {" 0.0E-00 ", " 0.0E-00 "};
    const int messageColours[2] = {L::TraceColour(s), L::TraceColour(s)};
    o.m_message =
        WRSetMessage(graph, o.m_nDataSet, 0, kPlotLeft, 0.1125f, 15, 2, 7, 2, &texts[0][0], messageColours);

    // The caption takes the title's colour in Arial 7 bold.
    WGSetTextByName(title.colour, "Arial", 7, 1);
    o.m_caption = GraphText(graph, dc, s.m_szGasCaption, kPlotLeft, 0.06f);

    // Refreshes the time title and each grid that was made; slots left at 0 are skipped.
    WRUpdateObj(graph, o.m_xTitle);
    for (uint16_t grid : o.m_grids)
        if (grid != 0)
            WRUpdateObj(graph, grid);
}

// ---- The side graph

CLeakBarPainter::CLeakBarPainter(CLeakData* settings, const char* name) : m_pSettings(settings)
{
    kel::CopyToField(m_szName, kel::FieldText(name)); // the display's 40-byte graph name
}

// The plot fills the left fifth of the side graph's window and is scaled 0 to 1 across for the one
// bar. The intercept at x 1 puts the value axis on the plot's right edge, and the time axis is
// drawn only to be hidden at the end.
void CLeakBarPainter::BuildObjects(GrDesc* graph, HDC dc)
{
    LeakBarObjects& o = m_objects;
    CLeakData& s = *m_pSettings;
    using L = LeakLayout;
    const COLORREF plotColour = L::GraphBackground(s);
    WGSetPlotArea(graph, dc, 0.0f, 0.063f, 0.2f, 0.937f, WGGetPureColor(plotColour));
    WGChangePlotBackgnd(graph, plotColour);
    float bottom = 0.0f, top = 0.0f;
    ValueRange(s, &bottom, &top);
    WGScalePlotArea(graph, 0.0f, bottom, 1.0f, top);
    // A border rectangle slightly taller than the plot area.
    WGRectangleNormEx(graph, dc, 0.0f, 0.062f, 0.2f, 0.938f, 0, 1, 0, 0, 0);
    WGSetLineStyle(graph, dc, L::Word(s, L::kYAxisStyle), 1,
                   static_cast<COLORREF>(L::Word(s, L::kYAxisColour)));
    WGSetXYIntercepts(graph, 1.0f, bottom);
    WGSetAxesScale(graph, 0, static_cast<SHORT>(L::LogScale(s)));
    o.m_xAxis = static_cast<uint16_t>(WGDrawXAxis(graph, dc, 1.0f, 0, 2));
    o.m_yAxis = static_cast<uint16_t>(
        WGDrawYAxis(graph, dc, ValueTick(s, bottom, top), L::Word(s, L::kYMinorTicks), 2));
    const LeakFontRecord& labels = s.m_font[L::kFontYLabels];
    L::UseFont(labels, labels.colour);
    o.m_labels =
        static_cast<uint16_t>(WGLabelAxis(graph, dc, o.m_yAxis, 2, labels.flags, labels.extra, 0, nullptr));
    ChartHostFollowTicks(graph, o.m_labels, o.m_yAxis, ChosenPrecision(s));
    // One value per point and a capacity of 0.
    o.m_nDataSet = WRDefineDynDataSet(m_szName, 1, UnitLabel(s), nullptr, 0);
    // The trace's palette index is turned into RGB so the bar matches the main trace's colour.
    const COLORREF barColour = WGGetRGBColor(L::TraceColour(s));
    o.m_bars = WRSetBargraph(graph, o.m_nDataSet, -0.1f, 0, 0.5f, 0.0f, 1.0f, &barColour, nullptr, nullptr);
    WGShowObject(graph, o.m_xAxis, FALSE);
}

// ---- The page

void CLeakPageBuilder::CreateGraphs(PgDesc* page)
{
    // The side graph takes 0.89 to 0.99 across and 0.15 to 0.95 down the page. If it cannot be
    // made the pointer stays null and the main graph is still built.
    m_pBarGraph = ChartInitGraph(page, reinterpret_cast<LPARAM>(m_pBarPainter), 0.89f, 0.15f, 0.99f, 0.95f,
                                 WGGetPureColor(Background()), -1, 2);
    if (m_pBarGraph != nullptr)
        WGChangeGraphBackgnd(m_pBarGraph, Background());
    // The base builder then makes the main graph.
    CSingleGraphBuilder::CreateGraphs(page);
    // The main graph spans the page: the side graph stays in front of it.
    if (m_pBarGraph != nullptr)
        SetWindowPos(WGGetGraphWindow(m_pBarGraph), HWND_TOP, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}
