/*
 * Builds the chart objects of the analog and P-vs-T graphs on the graph's first paint, along with
 * the pieces they share: the common spectrum plot, the hidden total-pressure read-out, the state
 * lamps and text objects. Most plotkit calls use the font or line style set by the last
 * WGSetTextByName or WGSetLineStyle call. Each object is therefore made right after its style, and
 * reordering these pairs changes the look. Each returned object number is kept in the painter's
 * objects struct for the display to read once the page is open. Grids that are not made keep 0
 * there, and the grid refresh loops skip those zeros.
 */
#include "displays/ChartHost.h"
#include "displays/GraphBuilder.h"
#include "displays/PvsTWords.h"
#include "model/AnalogData.h"
#include "model/Table.h"
#include "model/Units.h"
#include "win32/textfield.h"

#include <plotkit.h>
#include <trendkit.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{
// The spectrum graphs' plot area (normalised, from the graph's top left).
constexpr float kPlotLeft = 0.09f, kPlotTop = 0.13f, kPlotRight = 0.94f, kPlotBottom = 0.9f;

// Sets the current text font (colour, face, size, style word) that the next text object takes.
void UseFont(const CAnalogData::TextStyle& style)
{
    WGSetTextByName(style.colour, style.face, style.size, style.style);
}

// Makes the major grid of axis with lines[0]'s look and switches it on or off by majorOn. A minor
// grid with lines[1]'s look is made only when lines[0].on is set; otherwise grids[1] keeps its old
// value.
void GridsOf(GrDesc* graph, HDC dc, int axis, const CAnalogData::GridLine (&lines)[2], int majorOn,
             uint16_t (&grids)[2])
{
    WGSetLineStyle(graph, dc, lines[0].style, lines[0].width, lines[0].colour);
    grids[0] = WRDynGrid(graph, axis, 0, 1);
    WGToggleGrid(graph, axis, 0, majorOn);
    if (lines[0].on)
    {
        WGSetLineStyle(graph, dc, lines[1].style, lines[1].width, lines[1].colour);
        grids[1] = WRDynGrid(graph, axis, 1, 1);
    }
}
} // namespace

void PaintCommonPlot(GrDesc* graph, HDC dc, const CAnalogData& s, CommonPlotObjects& o, float plotArea[4],
                     bool barIntercept)
{
    // The area is made with the pure colour of the background index, and the index itself is then
    // set as the plot background.
    WGSetPlotArea(graph, dc, kPlotLeft, kPlotTop, kPlotRight, kPlotBottom,
                  WGGetPureColor(s.m_plotBackground));
    WGChangePlotBackgnd(graph, s.m_plotBackground);
    // plotArea is filled as left, right, bottom, top, not in the left, top, right, bottom order
    // that WGSetPlotArea takes.
    plotArea[0] = kPlotLeft;
    plotArea[1] = kPlotRight;
    plotArea[2] = kPlotBottom;
    plotArea[3] = kPlotTop;

    const float xMin = static_cast<float>(s.m_startMass), xMax = static_cast<float>(s.m_stopMass);
    WGScalePlotArea(graph, xMin, s.m_pressureBottom, xMax, s.m_pressureTop);
    float yIntercept = s.m_pressureBottom;
    // With barIntercept, the X axis crosses at the pressure bottom when the bottom is above 0, at
    // the top when the whole range is below 0, and at 0 otherwise. For example, bottom -5 and top
    // 5 give 0. Without barIntercept it always crosses at the bottom.
    if (barIntercept)
        yIntercept = s.m_pressureBottom > 0.0f ? s.m_pressureBottom
                     : s.m_pressureTop < 0.0f  ? s.m_pressureTop
                                               : 0.0f;
    WGSetXYIntercepts(graph, xMin, yIntercept);
    WGSetAxesScale(graph, 0, static_cast<SHORT>(s.m_logScale ? 1 : 0));

    // The mass labels never overlap: the labelled step grows by whole multiples of the settings'
    // step (the same tick marks stay) until the widest label, with a gap, fits its share of the plot.
    float massTick = s.m_massTick;
    int massMinor = s.m_massMinorTicks;
    UseFont(s.m_textStyle[0]);
    char widest[16];
    // The widest label is estimated as the stop mass with two more digits (100 gives "10000"),
    // which gives the gap. A stop mass of 0 or less is taken as 1.
    std::snprintf(widest, sizeof widest, "%d00", s.m_stopMass > 0 ? s.m_stopMass : 1);
    float labelWidth = 0.0f, labelHeight = 0.0f;
    WGGetTextSizeNorm(graph, dc, TRUE, widest, 0, &labelWidth, &labelHeight);
    // All labels together may take 85% of the plot's width.
    const float room = (kPlotRight - kPlotLeft) * 0.85f;
    // No widening is done when the tick, the measured width or the mass span is zero or negative.
    if (massTick > 0.0f && labelWidth > 0.0f && xMax > xMin)
    {
        int multiple = 1;
        // Takes the first multiple at which label count times label width fits, and keeps 500 if
        // none fits. For example, span 99, tick 1, width 0.05 and room 0.7225 need 4.95 at k=1,
        // 0.99 at k=5 and 0.495 at k=10, so the multiple is 10.
        for (int k : {1, 2, 5, 10, 20, 50, 100, 200, 500})
        {
            multiple = k;
            if ((xMax - xMin) / (massTick * k) * labelWidth <= room)
                break;
        }
        // Minor ticks are rescaled so the old marks remain. With multiple 10, 0 minor ticks become
        // 9, keeping 1-unit marks under the 10-unit labelled step.
        massMinor = (massMinor + 1) * multiple - 1;
        massTick *= static_cast<float>(multiple);
    }
    WGSetLineStyle(graph, dc, s.m_xAxisStyle, 1, s.m_xAxisColour);
    // Each axis is drawn in the line style set just before it. The grids and labels below need its
    // object number.
    o.xAxis = static_cast<uint16_t>(WGDrawXAxis(graph, dc, massTick, massMinor, s.m_xTickStyle));
    WGSetLineStyle(graph, dc, s.m_yAxisStyle, 1, s.m_yAxisColour);
    o.yAxis = static_cast<uint16_t>(WGDrawYAxis(graph, dc, s.m_linearTick, s.m_yMinorTicks, s.m_yTickStyle));

    GridsOf(graph, dc, o.yAxis, s.m_yGrid, s.m_yMajorGrid, o.yGrids);
    GridsOf(graph, dc, o.xAxis, s.m_xGrid, s.m_xMajorGrid, o.xGrids);

    UseFont(s.m_textStyle[0]);
    o.xLabels = static_cast<uint16_t>(WGLabelAxis(graph, dc, o.xAxis, 0, 0, 0, 0, nullptr));
    UseFont(s.m_textStyle[1]);
    o.yLabels = static_cast<uint16_t>(
        WGLabelAxis(graph, dc, o.yAxis, 1, s.m_labelFormat, s.m_labelPrecision, 0, nullptr));
    // The label objects follow their axis's ticks. The Y lambda reads m_labelPrecision through a
    // pointer at each call, so later precision changes take effect, and the settings record must
    // outlive the graph.
    ChartHostFollowTicks(graph, o.xLabels, o.xAxis, [] { return 0; });
    ChartHostFollowTicks(graph, o.yLabels, o.yAxis, [settings = &s] { return settings->m_labelPrecision; });

    UseFont(s.m_textStyle[2]);
    // The X caption is centred under the plot, halfway between the plot bottom and the graph's
    // edge. The Y caption (the unit label, empty without units) sits at the top left.
    o.xCaption = GraphText(graph, dc, s.m_xAxisTitle, kPlotRight / 2.0f, (kPlotBottom + 1.0f) / 2.0f);
    UseFont(s.m_textStyle[3]);
    o.yCaption = GraphText(graph, dc, UnitLabel(s), 0.03f, 0.035f);
    UseFont(s.m_textStyle[4]);
    o.title = static_cast<uint16_t>(WGTitleGraph(graph, dc, s.m_graphTitle));
}

PressureReadout MakePressureReadout(GrDesc* graph, HDC dc, const CTable& table, int dataSet, GraphPoint value,
                                    GraphPoint caption, int titleColour)
{
    // Both message texts get the same placeholder. The unit name is appended only in the user's
    // relative unit mode, and snprintf cuts the text to 41 characters.
    const bool relative = RelativeUnits(table);
    // The value uses Arial 8 in colour 0; the caption uses the same face and size in titleColour.
    WGSetTextByName(0, "Arial", 8, 1);
    char texts[2][42] = {};
    for (auto& text : texts)
    {
        if (relative)
            std::snprintf(text, sizeof text, "  ---  %s", table.m_pUnits->m_szUnitName);
        else
            std::snprintf(text, sizeof text, "  ---  ");
    }
    const int colours[2] = {0, 0};
    PressureReadout readout;
    readout.value = static_cast<uint16_t>(
        WRSetMessage(graph, dataSet, 0, value.x, value.y, 16, 1, 7, 2, &texts[0][0], colours));
    WGSetTextByName(titleColour, "Arial", 8, 1);
    readout.caption =
        GraphText(graph, dc, relative ? "Ref Pressure" : "Total Pressure", caption.x, caption.y);
    // Both start hidden; the caller shows them when total pressure is to be shown, as the P-vs-T
    // build does at its end.
    WGShowObject(graph, readout.value, FALSE);
    WGShowObject(graph, readout.caption, FALSE);
    return readout;
}

void MakeStateLamps(GrDesc* graph, uint16_t (&leds)[2], COLORREF face)
{
    // The two lamps sit side by side near the top-right corner. A lamp that comes back 0 was not
    // made and is not shown or hidden.
    leds[0] = WRSetLEDControl(graph, 0.98f, 0.97f, 0.015f, face, 10, 12);
    leds[1] = WRSetLEDControl(graph, 0.96f, 0.97f, 0.015f, face, 14, 8);
    for (uint16_t led : leds)
        if (led != 0)
            WGShowObject(graph, led, FALSE);
}

uint16_t GraphText(GrDesc* graph, HDC dc, const char* text, float x, float y, int placement)
{
    // Narrows WGTextNorm's result to the 16-bit object number kept in the objects structs.
    return static_cast<uint16_t>(WGTextNorm(graph, dc, text, x, y, placement, 0));
}

uint16_t CGraphPainter::MakeDataCursor(GrDesc* graph, HDC dc, int xAxis, int yAxis) const
{
    const CursorStyle& c = m_cursorStyle;
    // Uses the style from SetCursorStyle, or all zeros if none was given. The library takes
    // colour, style and width in that order, not in the struct's order.
    return static_cast<uint16_t>(WGSetDataCursor(graph, dc, 0, xAxis, yAxis, 0, c.colour, c.style, c.width));
}

void CSingleGraphBuilder::CreateGraphs(PgDesc* page)
{
    // The graph covers the whole normalised page and carries the painter as its user value,
    // through which the painter is reached on the graph's first paint. The palette background is
    // set only when the graph was made; on failure m_pGraph stays null.
    m_pGraph = ChartInitGraph(page, reinterpret_cast<LPARAM>(m_pPainter), 0.0f, 0.0f, 1.0f, 1.0f,
                              WGGetPureColor(m_background), -1, m_nBorderWidth);
    if (m_pGraph != nullptr)
        WGChangeGraphBackgnd(m_pGraph, m_background);
}

CAnalogGraphPainter::CAnalogGraphPainter(CAnalogData* settings, const char* name) : m_pSettings(settings)
{
    kel::CopyToField(m_szName, kel::FieldText(name)); // the display's 40-byte graph name
}

// The two data sets are defined before the pressure message and the trace, which both take
// m_nDataSet. The grids are refreshed and the data cursor added only after everything else is
// made.
void CAnalogGraphPainter::BuildObjects(GrDesc* graph, HDC dc)
{
    const CAnalogData& s = *m_pSettings;
    AnalogGraphObjects& o = m_objects;
    PaintCommonPlot(graph, dc, s, o.m_plot, o.m_plotArea);
    const int titleColour = s.m_textStyle[4].colour;
    const int captionColour = s.m_textStyle[2].colour;

    WGSetTextByName(titleColour, "Arial", 8, 0);
    o.m_infoText = GraphText(graph, dc, "Date", 0.84f, 0.03f, 6);
    WGShowObject(graph, o.m_infoText, FALSE);

    const int values = 2 * s.m_tempSetHalfCount;
    // Each set holds 2 × m_tempSetHalfCount values per point. The capacity is m_traceCount, or 1
    // when that is 0 or less.
    const UINT capacity = static_cast<UINT>(s.m_traceCount > 0 ? s.m_traceCount : 1);
    o.m_nDataSet = WRDefineDynDataSet(m_szName, values, UnitLabel(s), nullptr, capacity);
    // The second set has the same name, shape and unit label as the first.
    o.m_nSecondSet = WRDefineDynDataSet(m_szName, values, UnitLabel(s), nullptr, capacity);

    // The total-pressure read-out: the value (with the absolute unit in a relative unit mode).
    WGSetTextByName(0, "Arial", 8, 1);
    // Built the same way and at the same positions as MakePressureReadout builds its read-out, but
    // from the analog settings.
    char texts[2][42] = {};
    for (auto& text : texts)
    {
        if (RelativeUnits(s))
            std::snprintf(text, sizeof text, "  ---  %s", s.m_pUnits->m_szUnitName);
        else
            std::snprintf(text, sizeof text, "  ---  ");
    }
    const int colours[2] = {0, 0};
    o.m_alarmMessage =
        WRSetMessage(graph, o.m_nDataSet, 0, 0.23f, 0.035f, 16, 1, 7, 2, &texts[0][0], colours);
    WGSetTextByName(titleColour, "Arial", 8, 1);
    o.m_pressureCaption =
        GraphText(graph, dc, RelativeUnits(s) ? "Ref Pressure" : "Total Pressure", 0.11f, 0.04f);
    // Hidden here and shown or hidden by m_alarmMessageShown once the rest is made.
    WGShowObject(graph, o.m_alarmMessage, FALSE);
    WGShowObject(graph, o.m_pressureCaption, FALSE);

    WGSetTextByName(captionColour, "Arial", 6, 1);
    // The averaging text starts as blanks and stays visible. The log-progress and scan-counter
    // texts start hidden, with the counter centred on the plot's top edge.
    o.m_averagingText = GraphText(graph, dc, "        ", 0.1f, 0.95f);
    o.m_logProgressText = GraphText(graph, dc, " ", 0.7f, 0.95f);
    WGShowObject(graph, o.m_logProgressText, FALSE);
    o.m_scanCounterText = GraphText(graph, dc, " ", (kPlotLeft + kPlotRight) / 2.0f, kPlotTop);
    WGShowObject(graph, o.m_scanCounterText, FALSE);

    // One trace over m_nDataSet, with m_traceCount lines, each taking its style, width and colour
    // from the settings arrays.
    o.m_trace = WRSetAscendXYGraph(graph, o.m_nDataSet, s.m_traceCount, s.m_traceStyles, s.m_traceWidths,
                                   s.m_traceColours);
    // The sweep cursor: dashed (style 1), width 2 (the library takes colour, style, width).
    o.m_sweepCursor = static_cast<uint16_t>(
        WGSetDataCursor(graph, dc, 0, o.m_plot.xAxis, o.m_plot.yAxis, 0, s.m_sweepCursorColour, 1, 2));

    // A grid number of 0 means that grid was not made, so it is skipped.
    for (uint16_t grid : {o.m_plot.yGrids[0], o.m_plot.yGrids[1], o.m_plot.xGrids[0], o.m_plot.xGrids[1]})
        if (grid != 0)
            WRUpdateObj(graph, grid);
    WGShowObject(graph, o.m_alarmMessage, s.m_alarmMessageShown ? TRUE : FALSE);
    WGShowObject(graph, o.m_pressureCaption, s.m_alarmMessageShown ? TRUE : FALSE);
    WRSetBitExclusive(o.m_nDataSet, 0, graph);

    o.m_dataCursor = MakeDataCursor(graph, dc, o.m_plot.xAxis, o.m_plot.yAxis);
    WGSetTextByName(0, "Arial", 8, 1);
    // The cursor read-out starts as a blank, hidden, above the plot's top right.
    o.m_cursorText = GraphText(graph, dc, " ", 0.75f, kPlotTop / 2.0f);
    WGShowObject(graph, o.m_cursorText, FALSE);
}

CPvsTGraphPainter::CPvsTGraphPainter(CTable* table, const char* name) : m_pTable(table)
{
    kel::CopyToField(m_szName, kel::FieldText(name)); // the display's 40-byte graph name
}

namespace
{
void UseTableFont(const CTable& t, int block)
{
    // A table font block keeps size, style word and colour in words 0, 1 and 2.
    const CTable::FontBlock& f = t.m_fonts[block];
    WGSetTextByName(f.words[2], f.face, f.words[0], f.words[1]);
}
} // namespace

// Follows the analog build's pattern, but every look comes from the table, and the X axis crosses
// at time 0 on the axis bottom.
void CPvsTGraphPainter::BuildObjects(GrDesc* graph, HDC dc)
{
    const CTable& t = *m_pTable;
    PvsTGraphObjects& o = m_objects;
    using W = PvsTWords;
    const COLORREF plotColour = W::PlotColour(t);
    WGSetPlotArea(graph, dc, kPlotLeft, kPlotTop, kPlotRight, kPlotBottom, WGGetPureColor(plotColour));
    WGChangePlotBackgnd(graph, plotColour);
    o.m_plotArea[0] = kPlotLeft;
    o.m_plotArea[1] = kPlotRight;
    o.m_plotArea[2] = kPlotBottom;
    o.m_plotArea[3] = kPlotTop;

    // m_timeSpan is used as the X end value itself, not added to m_timeStart.
    const float xMin = static_cast<float>(t.m_timeStart), xMax = t.m_timeSpan;
    WGScalePlotArea(graph, xMin, t.m_axisBottom, xMax, t.m_axisTop);
    WGSetXYIntercepts(graph, 0.0f, t.m_axisBottom);
    WGSetAxesScale(graph, 0, static_cast<SHORT>(W::LogScale(t) ? 1 : 0));

    const CTable::FontBlock& title = t.m_fonts[W::kFontTitle];
    const int titleColour = title.words[2];
    // Both axes are drawn in line style 0, width 1, colour 0, whatever the table holds.
    WGSetLineStyle(graph, dc, 0, 1, 0);
    o.m_plot.xAxis = static_cast<uint16_t>(WGDrawXAxis(graph, dc, W::TimeTick(t), 0, 3));
    UseTableFont(t, W::TimeLabelFont(t));
    o.m_plot.xLabels = static_cast<uint16_t>(WGLabelAxis(graph, dc, o.m_plot.xAxis, 0, 5, -1, 0, nullptr));
    UseTableFont(t, W::kFontTimeCaption);
    o.m_plot.xCaption = GraphText(graph, dc, t.m_szTimeTitle, kPlotRight / 2.0f, (kPlotBottom + 1.0f) / 2.0f);
    WGSetLineStyle(graph, dc, 0, 1, 0);
    o.m_plot.yAxis = static_cast<uint16_t>(WGDrawYAxis(
        graph, dc, t.GetDisplayFloat(CTable::kWordPressureTick), W::MinorTicks(t), W::TickStyle(t)));

    // Grids: major then minor, Y first; drawn at every refresh of the live data.
    for (uint16_t axis : {o.m_plot.yAxis, o.m_plot.xAxis})
    {
        // Picks the grid pair of the current axis. Only the major grid is made, in style 2, width
        // 1, colour 8, and switched on, so the minor entries stay 0.
        uint16_t(&grids)[2] = axis == o.m_plot.yAxis ? o.m_plot.yGrids : o.m_plot.xGrids;
        WGSetLineStyle(graph, dc, 2, 1, 8);
        grids[0] = WRDynGrid(graph, axis, 0, 0);
        WGToggleGrid(graph, axis, 0, 1);
    }

    UseTableFont(t, W::kFontYLabels);
    o.m_plot.yLabels = static_cast<uint16_t>(
        WGLabelAxis(graph, dc, o.m_plot.yAxis, 1, W::YLabelFormat(t), W::YLabelPrecision(t), 0, nullptr));
    // The lambda reads the precision through a pointer to the table at each call, so the table
    // must outlive the graph.
    ChartHostFollowTicks(graph, o.m_plot.yLabels, o.m_plot.yAxis,
                         [table = &t] { return W::YLabelPrecision(*table); });
    UseTableFont(t, W::kFontUnits);
    o.m_plot.yCaption =
        GraphText(graph, dc, t.m_pUnits != nullptr ? t.m_pUnits->m_szLabel : "", 0.03f, 0.035f);
    UseTableFont(t, W::kFontTitle);
    o.m_plot.title = static_cast<uint16_t>(WGTitleGraph(graph, dc, t.m_szPvsTTitle));

    WGSetTextByName(titleColour, "Arial", 8, 0);
    o.m_infoText = GraphText(graph, dc, "start time", 0.94f, 0.035f, 2);

    // A count above kChannels gives kChannels, and a negative count gives 0.
    const int n = std::max(0, std::min(t.m_activeCount, CTable::kChannels));
    const char* unitLabel = t.m_pUnits != nullptr ? t.m_pUnits->m_szLabel : "";
    // Two values per channel, with at least 2 even when no channel is active. The capacity comes
    // from the table's history setting.
    o.m_nDataSet =
        WRDefineDynDataSet(m_szName, std::max(2, 2 * n), unitLabel, nullptr, W::HistoryCapacity(t));

    const PressureReadout readout =
        MakePressureReadout(graph, dc, t, o.m_nDataSet, {0.23f, 0.035f}, {0.11f, 0.04f}, titleColour);
    o.m_alarmMessage = readout.value;
    o.m_pressureCaption = readout.caption;
    // The lamps sit on the window background, as a new window colour leaves them.
    MakeStateLamps(graph, o.m_leds, static_cast<COLORREF>(t.m_colorB1));

    // One trace per active channel: pair k is (value k, value n + k).
    int colourTable[CTable::kChannels] = {}, styleTable[CTable::kChannels] = {},
        widthTable[CTable::kChannels] = {};
    for (int k = 0; k < n; ++k)
    {
        // Channel numbers start at 1. Clamping means 0 or less uses the first slot and a number
        // past kChannels uses the last.
        const int slot = std::clamp(t.m_active[k].m_number - 1, 0, CTable::kChannels - 1);
        colourTable[k] = t.m_channelColors[slot];
        // A channel whose flag is off draws in style 5; otherwise it uses its own style word.
        styleTable[k] = t.m_flags[slot] ? t.m_channelWords2[slot] : 5;
        widthTable[k] = t.m_channelWords1[slot];
    }
    // The count passed is m_timePoints, at least 2. Table entries past n stay 0.
    o.m_trace = WRSetAscendXYGraph(graph, o.m_nDataSet, std::max(2, t.m_timePoints), styleTable, widthTable,
                                   colourTable);

    // The channel names, one 42-character row each in one block, as the legend of the traces.
    if (n > 0)
    {
        // The names go into a zeroed movable block of n rows of 42 bytes. The block is unlocked
        // before the legend is made and freed after it, or straight away when locking fails; then
        // no legend is made and m_legend stays 0.
        if (HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<SIZE_T>(n) * 42))
        {
            if (auto* names = static_cast<char*>(GlobalLock(block)))
            {
                for (int k = 0; k < n; ++k)
                    kel::CopyToField(names + static_cast<size_t>(k) * 42, 42, t.m_active[k].m_szGasName);
                GlobalUnlock(block);
                // The legend's font is Arial at kLegendPoints.
                WGSetTextByName(0, "Arial", kLegendPoints, 1);
                o.m_legend =
                    WRDynLegend(graph, 0.85f, 0.2f, 0.0f, 0.0f, 15, 2, -1, 7, 0, block, o.m_trace, 1);
            }
            GlobalFree(block);
        }
    }

    o.m_dataCursor = MakeDataCursor(graph, dc, o.m_plot.xAxis, o.m_plot.yAxis);
    for (uint16_t grid : {o.m_plot.yGrids[0], o.m_plot.yGrids[1], o.m_plot.xGrids[0], o.m_plot.xGrids[1]})
        if (grid != 0)
            WRUpdateObj(graph, grid);
    WGSetTextByName(0, "Arial", 8, 1);
    o.m_hiddenText = GraphText(graph, dc, " ", 0.75f, kPlotTop / 2.0f);
    WGShowObject(graph, o.m_hiddenText, FALSE);
    // The read-out is shown only when the table has total pressure on.
    const bool shown = W::TotalShown(t);
    WGShowObject(graph, o.m_alarmMessage, shown ? TRUE : FALSE);
    WGShowObject(graph, o.m_pressureCaption, shown ? TRUE : FALSE);
    WRSetBitExclusive(o.m_nDataSet, 0, graph);
}
