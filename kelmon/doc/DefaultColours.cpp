/*
 * Copies the default plot and background colours between the program's settings and a document's
 * records. DefaultColours builds a list for whichever records the document has. Each entry pairs a
 * settings member pointer with a getter and a setter over the record's colour. TakeDefaultColours
 * writes settings into records and skips any setting equal to kNoColour. GiveDefaultColours writes
 * every listed record colour back into the settings. The entries capture raw pointers into the
 * records, so the list is rebuilt on each call and lives only for that call.
 */
#include "doc/DefaultColours.h"

#include "displays/TableGraphPainter.h"
#include "doc/DocRecords.h"
#include "model/AnalogData.h"
#include "model/LeakData.h"
#include "model/Table.h"
#include "settings/AppSettings.h"

#include <plotkit.h>

#include <functional>
#include <vector>

namespace
{

// One default colour of the settings and the record field of a document that it seeds. The table
// keeps its plot colours as palette indexes, the other records as RGB values.
struct DefaultColour
{
    // Applied with .* to whichever CAppSettings object the caller passes, so one list serves both
    // directions.
    COLORREF CAppSettings::*setting;
    std::function<COLORREF()> get;
    std::function<void(COLORREF)> set;
};

// For records that keep an RGB value in a signed 32-bit field; the casts keep the bits unchanged
// either way.
DefaultColour Rgb(COLORREF CAppSettings::*setting, int32_t* field)
{
    return {setting, [field] { return static_cast<COLORREF>(*field); },
            [field](COLORREF c) { *field = static_cast<int32_t>(c); }};
}

DefaultColour Rgb(COLORREF CAppSettings::*setting, COLORREF* field)
{
    return {setting, [field] { return *field; }, [field](COLORREF c) { *field = c; }};
}

// The field holds a palette index: reading maps it to RGB with WGGetRGBColor, and writing stores
// the index WGGetPureColor gives for the RGB value.
DefaultColour Palette(COLORREF CAppSettings::*setting, int32_t* index)
{
    return {setting, [index] { return WGGetRGBColor(*index); },
            [index](COLORREF c) { *index = WGGetPureColor(c); }};
}

// The colours of the analog, histogram and library records, the leak settings and the table.
std::vector<DefaultColour> DefaultColours(IDocRecords& records)
{
    // Indexes 0, 2 and 4 are the first analog, first histogram and library records; the second
    // copies at 1 and 3 get no entries.
    CAnalogData* analog = records.GetAnalogSettings(0);
    CAnalogData* histogram = records.GetAnalogSettings(2);
    CAnalogData* library = records.GetAnalogSettings(4);
    CLeakData* leak = records.GetLeakData();
    CTable* table = records.GetTable();
    std::vector<DefaultColour> colours;
    const struct
    {
        CAnalogData* record;
        COLORREF CAppSettings::*plot;
        COLORREF CAppSettings::*background;
    } kinds[] = {
        {analog, &CAppSettings::m_analogPlotColor, &CAppSettings::m_analogBkgndColor},
        {histogram, &CAppSettings::m_histPlotColor, &CAppSettings::m_histBkgndColor},
        {library, &CAppSettings::m_libPlotColor, &CAppSettings::m_libBkgndColor},
    };
    // A missing record adds no entries, so its settings are neither read nor written.
    for (const auto& kind : kinds)
        if (kind.record != nullptr)
        {
            colours.push_back(Rgb(kind.plot, &kind.record->m_plotBackground));
            colours.push_back(Rgb(kind.background, &kind.record->m_windowBackground));
        }
    if (leak != nullptr)
    {
        colours.push_back(Rgb(&CAppSettings::m_leakPlotColor, &leak->m_paletteColour));
        colours.push_back(Rgb(&CAppSettings::m_leakBkgndColor, &leak->m_lineColour));
    }
    if (table != nullptr)
    {
        colours.push_back(Palette(&CAppSettings::m_tablePlotColor, &table->m_colorB2));
        colours.push_back(Rgb(&CAppSettings::m_tableBkgndColor, &table->m_colorB1));
        // The table's window colour is reached through TableWords rather than a field, so its
        // getter and setter are written out here.
        colours.push_back({&CAppSettings::m_tableTableBkgndColor,
                           [table] { return TableWords::WindowColour(*table); },
                           [table](COLORREF c) { TableWords::SetWindowColour(*table, c); }});
    }
    return colours;
}

} // namespace

void TakeDefaultColours(IDocRecords& records, const CAppSettings& settings)
{
    for (const DefaultColour& c : DefaultColours(records))
        if (settings.*c.setting != CAppSettings::kNoColour)
            c.set(settings.*c.setting);
}

void GiveDefaultColours(IDocRecords& records, CAppSettings& settings)
{
    for (const DefaultColour& c : DefaultColours(records))
        settings.*c.setting = c.get();
}
