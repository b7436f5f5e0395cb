/*
 * Builds the graphs of the two bar displays when their page is first painted. LayOutRows splits a
 * run of masses into rows of at most ten bars, and PaintBarRows gives each row a dynamic data set
 * and a bargraph over that row's mass range. Each painter keeps its own copy of the row list and a
 * pointer to settings it does not own, which must stay alive until BuildObjects runs. BuildObjects
 * draws the common plot, the rows and that kind's own texts and cursors, then stores every object
 * and data set number in its objects struct for the display to read once the page is open.
 */
#include "displays/BarGraphPainters.h"

#include "model/AnalogData.h"
#include "model/Units.h"
#include "win32/textfield.h"

#include <plotkit.h>
#include <trendkit.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{
// The slots given to each row's data set: the settings' trace count, or one when that count is
// zero or negative.
UINT Capacity(const CAnalogData& s)
{
    return static_cast<UINT>(s.m_traceCount > 0 ? s.m_traceCount : 1);
}
} // namespace

// Worked example: 25 masses from 1 to 25 give three rows, 1 to 10, 11 to 20 and 21 to 25, with
// lastRowSize 5; 20 masses give two full rows with lastRowSize 0; 400 masses are cut to 300 and
// lastMass to firstMass + 299.
void LayOutRows(BarRowList& rows, int count, int firstMass, int lastMass)
{
    constexpr int kMaxRows = BarRowList::kMaxRows, kBarsPerRow = BarRowList::kBarsPerRow;
    // More masses than the rows hold: the rows show the first of them.
    if (count > kMaxRows * kBarsPerRow)
    {
        count = kMaxRows * kBarsPerRow;
        lastMass = std::min(lastMass, firstMass + count - 1);
    }
    // A negative count is treated as zero and still yields one row, whose lastRowSize of 0 makes
    // ValuesInRow report ten values.
    count = std::max(count, 0);
    // Up to ten masses fit in one row whose size is the count itself, so exactly ten masses give
    // lastRowSize 10 rather than 0.
    if (count <= kBarsPerRow)
    {
        rows.rowCount = 1;
        rows.lastRowSize = count;
        rows.first[0] = static_cast<float>(firstMass);
        rows.last[0] = static_cast<float>(lastMass);
        return;
    }
    // Rounded-up division: 25 masses give 25 / 10 + 1 = 3 rows, and a lastRowSize of 0 tells
    // ValuesInRow that the last row is full.
    rows.rowCount = count / kBarsPerRow + (count % kBarsPerRow != 0 ? 1 : 0);
    rows.lastRowSize = count % kBarsPerRow;
    float start = static_cast<float>(firstMass);
    for (int i = 0; i < rows.rowCount; ++i)
    {
        rows.first[i] = start;
        // Every row but the last spans ten masses; the last always ends at lastMass, so its span
        // follows the caller's range.
        rows.last[i] = i == rows.rowCount - 1 ? static_cast<float>(lastMass) : start + kBarsPerRow - 1;
        start = rows.last[i] + 1.0f;
    }
}

void PaintBarRows(GrDesc* graph, const CAnalogData& s, const BarRowList& rows, int sets[30],
                  uint16_t bars[30])
{
    // The settings' bar width is used only when it lies in (0, 1]; any other value is passed as 0.
    const float width = s.m_barWidth > 0.0f && s.m_barWidth <= 1.0f ? s.m_barWidth : 0.0f;
    for (int i = 0; i < rows.rowCount; ++i)
    {
        // Row i gets a data set named rows.names[i], sized by ValuesInRow, and a bargraph drawn
        // from rows.first[i] to rows.last[i]; sets and bars are indexed by row, so each needs
        // rowCount entries, at most 30.
        sets[i] = WRDefineDynDataSet(rows.names[i], ValuesInRow(rows, i), UnitLabel(s), nullptr, Capacity(s));
        bars[i] = WRSetBargraph(graph, sets[i], 0.0f, 0, rows.first[i], rows.last[i], width, rows.colours,
                                nullptr, nullptr);
    }
}

CBarGraphPainter::CBarGraphPainter(CAnalogData* settings, const BarRowList& rows, const char* massIndexName)
    : m_pSettings(settings), m_rows(rows)
{
    kel::CopyToField(m_szMassIndexName,
                     kel::FieldText(massIndexName)); // the display's field of the same size
}

void CBarGraphPainter::BuildObjects(GrDesc* graph, HDC dc)
{
    BarGraphObjects& o = m_objects;
    const CAnalogData& s = *m_pSettings;
    // Grids behind the bars.
    WGToggleGridsOrder(1);
    PaintCommonPlot(graph, dc, s, o.m_plot, o.m_plotArea, true);
    const int titleColour = s.m_textStyle[4].colour;
    const int captionColour = s.m_textStyle[2].colour;

    WGSetTextByName(titleColour, "Arial", 8, 0);
    o.m_infoText = GraphText(graph, dc, " ", 0.84f, 0.03f, 6);

    PaintBarRows(graph, s, m_rows, o.m_rowSets, o.m_bars);

    // The mass being measured, under the left end of the mass axis.
    o.m_nMassIndexSet = WRDefineDynDataSet(m_szMassIndexName, 1, "", nullptr, 1);
    const CAnalogData::TextStyle& xFont = s.m_textStyle[0];
    WGSetTextByName(xFont.colour, xFont.face, xFont.size, xFont.style);
    const int massColours[1] = {1};
    o.m_massIndexText = WRSetDynText(graph, o.m_nMassIndexSet, 0, 0.025f, 0.92f, 0.0f, 0.0f, 7, 1,
                                     massColours, -1, 0, 11, 3, 0, 0);

    WGSetTextByName(0, "Arial", 8, 1);
    // Both message texts start as a placeholder, followed by the unit name when the units are
    // relative; the message holds two texts, and the display writes the pressure into one slot at
    // a time.
    char texts[2][42] = {};
    for (auto& text : texts)
    {
        if (RelativeUnits(s))
            std::snprintf(text, sizeof text, "  ---  %s", s.m_pUnits->m_szUnitName);
        else
            std::snprintf(text, sizeof text, "  ---  ");
    }
    const int colours[2] = {0, 0};
    // The message is tied to the first row's data set; with no rows it gets set 0, and the
    // exclusive-bit call below is skipped.
    const int firstSet = m_rows.rowCount > 0 ? o.m_rowSets[0] : 0;
    o.m_pressureMessage = WRSetMessage(graph, firstSet, 0, 0.23f, 0.035f, 16, 1, 7, 2, &texts[0][0], colours);
    WGSetTextByName(titleColour, "Arial", 8, 1);
    o.m_pressureTitle =
        GraphText(graph, dc, RelativeUnits(s) ? "Ref Pressure" : "Total Pressure", 0.11f, 0.04f);
    WGShowObject(graph, o.m_pressureMessage, FALSE);
    WGShowObject(graph, o.m_pressureTitle, FALSE);
    for (uint16_t grid : {o.m_plot.yGrids[0], o.m_plot.yGrids[1], o.m_plot.xGrids[0], o.m_plot.xGrids[1]})
        if (grid != 0)
            WRUpdateObj(graph, grid);
    WGShowObject(graph, o.m_infoText, FALSE);
    // The pressure message and its title end up visible only when the settings' alarm message flag
    // is set; the info text stays hidden.
    WGShowObject(graph, o.m_pressureMessage, s.m_alarmMessageShown ? TRUE : FALSE);
    WGShowObject(graph, o.m_pressureTitle, s.m_alarmMessageShown ? TRUE : FALSE);
    if (firstSet != 0)
        WRSetBitExclusive(firstSet, 0, graph);

    o.m_cursorLine = MakeDataCursor(graph, dc, o.m_plot.xAxis, o.m_plot.yAxis);
    WGSetTextByName(0, "Arial", 8, 1);
    // The read-out ends at the plot's right edge, clear of the title and inside the page.
    o.m_cursorReadout = GraphText(graph, dc, " ", o.m_plotArea[1], o.m_plotArea[3] / 2.0f, 2);
    WGShowObject(graph, o.m_cursorReadout, FALSE);
    // The progress marker: colour 14, dashed (style 1), width 2 (colour, style, width).
    o.m_progressMarker =
        static_cast<uint16_t>(WGSetDataCursor(graph, dc, 0, o.m_plot.xAxis, o.m_plot.yAxis, 0, 14, 1, 2));
    WGSetTextByName(captionColour, "Arial", 6, 1);
    o.m_logStatusText = GraphText(graph, dc, "        ", 0.1f, 0.95f);
    o.m_logProgressText = GraphText(graph, dc, "        ", 0.7f, 0.95f);
    // The scan counter is centred between plotArea[0] and plotArea[1].
    o.m_scanCounterText =
        GraphText(graph, dc, " ", (o.m_plotArea[0] + o.m_plotArea[1]) / 2.0f, o.m_plotArea[3]);
}

CLibGraphPainter::CLibGraphPainter(CAnalogData* settings, const BarRowList& rows, const char* name)
    : m_pSettings(settings), m_rows(rows)
{
    kel::CopyToField(m_szName, kel::FieldText(name)); // a page name and ".Lib": well under 40
}

// The gas library's graph: the common plot, the name as a title, the bar rows and a data cursor
// with a hidden read-out. It has no pressure, progress or logging objects.
void CLibGraphPainter::BuildObjects(GrDesc* graph, HDC dc)
{
    const CAnalogData& s = *m_pSettings;
    LibGraphObjects& o = m_objects;
    // The mass axis at the foot of the value range, as on the spectrum.
    PaintCommonPlot(graph, dc, s, o.m_plot, o.m_plotArea);
    WGSetTextByName(1, "Arial", 10, 5);
    o.m_gasNameText = GraphText(graph, dc, m_szName, 0.1f, 0.05f);
    PaintBarRows(graph, s, m_rows, o.m_rowSets, o.m_bars);
    o.m_cursorLine = MakeDataCursor(graph, dc, o.m_plot.xAxis, o.m_plot.yAxis);
    WGSetTextByName(0, "Arial", 8, 1);
    // The read-out ends at the plot's right edge, clear of the title and inside the page.
    o.m_cursorReadout = GraphText(graph, dc, " ", o.m_plotArea[1], o.m_plotArea[3] / 2.0f, 2);
    WGShowObject(graph, o.m_cursorReadout, FALSE);
}
