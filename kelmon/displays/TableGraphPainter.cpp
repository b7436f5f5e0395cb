/*
 * Builds the table display's graph: the constructor clamps the row count, copies each active
 * channel's data-set name and derives the total-pressure set's name, then BuildObjects draws the
 * frame, title, headings, one row per channel and the pressure read-out, recording every object
 * and data-set number in m_objects for the display to read once the page is open. The TableWords
 * helpers read and write the display's own settings in the table's display words and guard their
 * ranges.
 */
#include "displays/TableGraphPainter.h"

#include "displays/PvsTWords.h"
#include "model/Table.h"
#include "model/Units.h"
#include "win32/textfield.h"

#include <plotkit.h>
#include <trendkit.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{
// The page background used until a colour has been chosen (kWindowColourSet still zero).
constexpr COLORREF kDefaultWindowColour = RGB(0xD4, 0xD0, 0xC8);
constexpr float kRowStep = TableWords::kRowStep;
constexpr float kHeadingY = TableWords::kHeadingY;
constexpr float kCellTop = TableWords::kCellTop;
constexpr float kTextTop = TableWords::kTextTop;
constexpr const float* kX = TableWords::kRowTextX;
constexpr char kValueTemplate[] = " 0.0E-00 ";

// Makes a font block current for the next texts: words[2] is the colour, words[0] the size and
// words[1] the style.
void UseTableFont(const CTable& t, int block)
{
    const CTable::FontBlock& f = t.m_fonts[block];
    WGSetTextByName(f.words[2], f.face, f.words[0], f.words[1]);
}

// A table with a units object takes its unit name from there; otherwise it uses its own.
const char* UnitName(const CTable& t)
{
    return t.m_pUnits != nullptr ? t.m_pUnits->m_szUnitName : t.m_szUnitName;
}
} // namespace

COLORREF TableWords::WindowColour(const CTable& t)
{
    return t.m_displayWords[kWindowColourSet] != 0 ? static_cast<COLORREF>(t.m_displayWords[kWindowColour])
                                                   : kDefaultWindowColour;
}

void TableWords::SetWindowColour(CTable& t, COLORREF colour)
{
    t.m_displayWords[kWindowColour] = static_cast<uint32_t>(colour);
    t.m_displayWords[kWindowColourSet] = 1;
}

// A stored position above 2 falls back to 0: a stored 7, for example, shows the whole view.
int TableWords::PanePosition(const CTable& t)
{
    const uint32_t position = t.m_displayWords[kPanePosition];
    return position <= 2 ? static_cast<int>(position) : 0;
}

// An index outside the table's channels gives colour 0 rather than reading past the array.
int TableWords::TraceColour(const CTable& t, int index)
{
    return index >= 0 && index < CTable::kChannels ? t.m_channelColors[index] : 0;
}

// Rows are clamped to 0..kRows, so rows = -3 builds no rows and an empty name table.
CTableGraphPainter::CTableGraphPainter(CTable* table, const char (*names)[48], int rows)
    : m_pTable(table), m_nRows(std::clamp(rows, 0, static_cast<int>(TableWords::kRows)))
{
    // A null names pointer leaves every name empty.
    for (int i = 0; i < m_nRows && names != nullptr; ++i)
        kel::CopyToField(m_szNames[i], names[i]); // the display's names of the same size
    // "%.38s" caps the first name so that 38 characters, ".Total" and the terminator (45 bytes)
    // always fit in 48.
    if (m_nRows > 0)
        std::snprintf(m_szPressureName, sizeof m_szPressureName, "%.38s.Total", m_szNames[0]);
    else
        std::snprintf(m_szPressureName, sizeof m_szPressureName, "Table.Total");
}

void CTableGraphPainter::BuildObjects(GrDesc* graph, HDC dc)
{
    TableGraphObjects& o = m_objects;
    const CTable& t = *m_pTable;
    const CTable::FontBlock& titleFont = t.m_fonts[TableWords::kFontTitle];
    // The title's colour is read here, before other font blocks become current, so the info text
    // and the pressure read-out share it.
    const int titleColour = titleFont.words[2];

    // The value and alarm columns stand on a framed panel of their own, under the texts.
    o.m_frame =
        static_cast<uint16_t>(WGRectangleNormEx(graph, dc, 0.28f, TableWords::kFrameTop, 0.67f, 0.98f, 15, 3,
                                                1, WGGetRGBColor(TableWords::kFramePalette), 0));

    UseTableFont(t, TableWords::kFontTitle);
    o.m_title = GraphText(graph, dc, t.m_szTableTitle, 0.03f, 0.03f);
    // The info text always uses Arial 8, whatever the title font is.
    WGSetTextByName(titleColour, "Arial", 8, 0);
    o.m_infoText = GraphText(graph, dc, "Date", 0.84f, 0.03f, 6);

    UseTableFont(t, TableWords::kFontHeadings);
    // The fourth heading (kUnitsHeading) names the unit, so a change of unit needs only that
    // heading redrawn.
    const char* headings[TableWords::kHeadings] = {"Ch#",   "Name",  "Mass", UnitName(t),
                                                   "Alarm", "Speed", "Cal",  "CEM"};
    for (int k = 0; k < TableWords::kHeadings; ++k)
        o.m_headings[k] = GraphText(graph, dc, headings[k], TableWords::kHeadingX[k], kHeadingY);

    const char* unitLabel = t.m_pUnits != nullptr ? t.m_pUnits->m_szLabel : "";
    for (int i = 0; i < m_nRows; ++i)
    {
        const CTableData& c = t.m_active[i];
        const float cellY = kCellTop + static_cast<float>(i) * kRowStep;
        const float textY = kTextTop + static_cast<float>(i) * kRowStep;
        const int set = WRDefineDynDataSet(m_szNames[i], 1, unitLabel, nullptr, 0);
        o.m_dataSets[i] = set;
        // A failed set definition leaves this row's cells and texts at 0, which the display's row
        // lookups then never match.
        if (set == 0)
            continue;

        // The alarm levels; a level the channel does not watch is switched off again below. The
        // sixth kind only widens the cell to its longest text, and is then switched off.
        UseTableFont(t, TableWords::kFontCells);
        // Kinds 1 to 4 are high, low, high-high and low-low, the same order as the enables array
        // below.
        WRSetAlarm(set, 1, c.m_highLevel, c.m_szHighMessage);
        WRSetAlarm(set, 2, c.m_lowLevel, c.m_szLowMessage);
        WRSetAlarm(set, 3, c.m_highHighLevel, c.m_szHighHighMessage);
        WRSetAlarm(set, 4, c.m_lowLowLevel, c.m_szLowLowMessage);
        WRSetAlarm(set, 6, 0.1f, "ALL THIS TEXT");
        // The colour buffer holds eight entries; any the table's alarm colours do not fill stay
        // zero.
        int colours[8] = {};
        std::copy(std::begin(t.m_alarmColors), std::end(t.m_alarmColors), colours);
        o.m_alarmCells[i] = WRSetAlarmText(graph, set, 0, 0.48f, cellY, 0.66f, 0.0f, 0, 1,
                                           TableWords::kFramePalette, c.m_szNormalMessage, colours, 6, 0);
        const int enables[4] = {c.m_highEnable, c.m_lowEnable, c.m_highHighEnable, c.m_lowLowEnable};
        for (int kind = 1; kind <= 4; ++kind)
            if (!enables[kind - 1])
                WRChangeAlarm(set, kind, 0.0f, 0, nullptr);
        // Kind 0 is the normal state: it is switched on with the normal message after the watched
        // levels are set.
        WRChangeAlarm(set, 0, 0.0f, 1, c.m_szNormalMessage);
        WRChangeAlarm(set, 6, 0.0f, 0, nullptr);

        // The live value: two messages that take turns, so every new value redraws the cell.
        const int colour = TableWords::TraceColour(t, i);
        // Two 42-character texts laid out back to back, since WRSetMessage takes them as one flat
        // buffer through &texts[0][0].
        char texts[2][42] = {};
        for (auto& text : texts)
            std::snprintf(text, sizeof text, "%s", kValueTemplate);
        const int valueColours[2] = {colour, colour};
        UseTableFont(t, TableWords::kFontCells);
        // Transparent on the panel: a new value repaints the inside of its box.
        o.m_valueCells[i] =
            WRSetMessage(graph, set, 0, 0.36f, cellY, -1, 0, -1, 2, &texts[0][0], valueColours);

        // The row texts take the channel's trace colour but keep the cell font's face, size and
        // style.
        WGSetTextByName(colour, t.m_fonts[TableWords::kFontCells].face,
                        t.m_fonts[TableWords::kFontCells].words[0],
                        t.m_fonts[TableWords::kFontCells].words[1]);
        char text[48];
        std::snprintf(text, sizeof text, "%d", static_cast<int>(c.m_number));
        o.m_rowTexts[i][0] = GraphText(graph, dc, text, kX[0], textY);
        o.m_rowTexts[i][1] = GraphText(graph, dc, c.m_szGasName, kX[1], textY);
        std::snprintf(text, sizeof text, "%d", static_cast<int>(c.m_mass));
        o.m_rowTexts[i][2] = GraphText(graph, dc, text, kX[2], textY);
        std::snprintf(text, sizeof text, "%d", static_cast<int>(c.m_noiseFloor));
        o.m_rowTexts[i][3] = GraphText(graph, dc, text, kX[3], textY);
        std::snprintf(text, sizeof text, "%3.2f", static_cast<double>(c.m_calFactor));
        o.m_rowTexts[i][4] = GraphText(graph, dc, text, kX[4], textY);
        // Only the first six of the kRowTexts slots are filled; the other two stay 0.
        o.m_rowTexts[i][5] = GraphText(graph, dc, c.m_cem ? "ON" : "OFF", kX[5], textY);
    }

    // The total-pressure read-out (the value, with the absolute unit in a relative unit mode).
    o.m_nPressureSet = WRDefineDynDataSet(m_szPressureName, 1, unitLabel, nullptr, 0);
    const PressureReadout readout =
        MakePressureReadout(graph, dc, t, o.m_nPressureSet, {0.43f, 0.025f}, {0.3f, 0.033f}, titleColour);
    o.m_pressureValue = readout.value;
    o.m_pressureCaption = readout.caption;
    MakeStateLamps(graph, o.m_leds, TableWords::WindowColour(t));
    // The time stamp shows once a run or a viewed log gives one.
    WGShowObject(graph, o.m_infoText, FALSE);

    // The pressure caption and value start shown or hidden as the table's setting says; the
    // display's toggle changes them later.
    const bool shown = PvsTWords::TotalShown(t);
    WGShowObject(graph, o.m_pressureValue, shown ? TRUE : FALSE);
    WGShowObject(graph, o.m_pressureCaption, shown ? TRUE : FALSE);
    // The exclusive bit is set only when the pressure set exists: set 0 means it was not defined.
    if (o.m_nPressureSet != 0)
        WRSetBitExclusive(o.m_nPressureSet, 0, graph);
}
