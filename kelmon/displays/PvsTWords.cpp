/*
 * Reads the P-vs-T display settings kept in a table's display words, giving a fallback wherever a
 * word is unset or out of range, and writes back the packed Y-label format. ToggleTotalPressure
 * flips the stored total-pressure visibility after a yes/no prompt and shows or hides the graph
 * objects to match.
 */
#include "displays/PvsTWords.h"

#include "res/resource.h"
#include "scans/PvsTScan.h"

#include <afxwin.h>
#include <plotkit.h>

#include <algorithm>

float PvsTWords::TimeTick(const CTable& t)
{
    const float tick = t.GetDisplayFloat(CTable::kWordTimeTick);
    // With no tick stored, a 60 s span gives 6 and a 5 s span gives 1.
    return tick > 0.0f ? tick : std::max(1.0f, t.m_timeSpan / 10.0f);
}

float PvsTWords::DefaultTop(const CTable& t)
{
    const float top = t.GetDisplayFloat(kDefaultTop);
    return top > 0.0f ? top : 1e-5f;
}

COLORREF PvsTWords::PlotColour(const CTable& t)
{
    // Values 0 to 19 are palette indexes; any other value is used as the colour itself.
    return t.m_colorB2 >= 0 && t.m_colorB2 < 20 ? WGGetRGBColor(t.m_colorB2)
                                                : static_cast<COLORREF>(t.m_colorB2);
}

unsigned PvsTWords::HistoryCapacity(const CTable& t)
{
    const uint32_t words = t.m_displayWords[CTable::kWordHistory];
    return std::clamp<uint32_t>(words, 2u, static_cast<uint32_t>(CPvsTScans::kBufferLength));
}

int PvsTWords::YLabelPrecision(const CTable& t)
{
    const uint32_t word = t.m_displayWords[kYLabelFormat];
    // Without bit 0x10000 the word counts as unset and yields 1; 0x10203 gives precision 3.
    return word & 0x10000u ? static_cast<int>(word & 0xFFu) : 1;
}

int PvsTWords::YLabelFormat(const CTable& t)
{
    const uint32_t word = t.m_displayWords[kYLabelFormat];
    return word & 0x10000u ? static_cast<int>((word >> 8) & 0xFFu) : 1;
}

void PvsTWords::SetYLabelFormat(CTable& t, int precision, int format)
{
    // The format goes in bits 8 to 15 and the precision in the low byte; the flag bit makes the
    // readers above use them.
    t.m_displayWords[kYLabelFormat] = 0x10000u | (static_cast<uint32_t>(std::clamp(format, 0, 2)) << 8) |
                                      static_cast<uint32_t>(std::clamp(precision, 0, 10));
}

void ToggleTotalPressure(CTable* table, GrDesc* graph, int caption, int value)
{
    if (table == nullptr ||
        AfxMessageBox(IDS_TOGGLE_TOTAL_PRESSURE, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
        return;
    uint32_t& shown = table->m_displayWords[PvsTWords::kTotalShown];
    // The stored word flips even when graph is null; the caption and value objects change only
    // when a graph is given.
    shown = shown ? 0 : 1;
    if (graph != nullptr)
    {
        WGShowObject(graph, caption, shown ? TRUE : FALSE);
        WGShowObject(graph, value, shown ? TRUE : FALSE);
        WGRedrawGraph(graph, FALSE);
    }
}
