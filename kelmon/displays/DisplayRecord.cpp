/*
 * Writes or reads the record of a table-style display. On load, the settings reference, the values
 * and the base record are all read before the display takes any of them, so a throw anywhere
 * leaves the display unchanged.
 */
#include "displays/DisplayRecord.h"

#include "displays/Display.h"
#include "model/Table.h"

#include <algorithm>
#include <vector>

void SerializeTableDisplay(CArchive& ar, CDisplay& display, float* values, size_t count)
{
    if (ar.IsStoring())
    {
        ar.WriteObject(display.GetSettings());
        for (size_t i = 0; i < count; ++i)
            ar << values[i];
        display.CDisplay::Serialize(ar);
        return;
    }
    CTable* table = nullptr;
    CArchiveFieldReads fields(ar);
    ReadSettingsReference(ar, fields, table, RUNTIME_CLASS(CTable));
    std::vector<float> read(count);
    for (float& value : read)
        ar >> value;
    display.CDisplay::Serialize(ar);
    // Committing only after the base record has read lets fields restore the old reference on any
    // earlier throw.
    fields.Commit();
    display.SetSettings(table);
    std::copy(read.begin(), read.end(), values);
}
