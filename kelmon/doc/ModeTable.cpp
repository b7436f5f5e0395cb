#include "doc/ModeTable.h"

#include "displays/AnalogDisplay.h"
#include "displays/BarDisplay.h"
#include "displays/LeakDisplay.h"
#include "displays/LibDisplay.h"
#include "displays/PanelDisplay.h"
#include "displays/PvsTDisplay.h"
#include "displays/SplitDisplay.h"
#include "displays/TableDisplay.h"
#include "model/AnalogData.h"
#include "model/LeakData.h"
#include "model/Table.h"
#include "scans/AnalogScan.h"
#include "scans/HistogramScan.h"
#include "scans/LeakScans.h"
#include "scans/PanelScan.h"
#include "scans/PvsTScan.h"
#include "scans/TableScan.h"

#include <iterator>
#include <new>

namespace
{

// A display that may be a pane: built at its position.
template <class Display, class Record> CDisplay* PaneOf(CObject* settings, int position, IDisplayDocument* document)
{
    auto* record = dynamic_cast<Record*>(settings);
    return record != nullptr ? new (std::nothrow) Display(record, position, document) : nullptr;
}

// A display that always takes the whole view.
template <class Display, class Record>
CDisplay* PageOf(CObject* settings, int /*position*/, IDisplayDocument* document)
{
    auto* record = dynamic_cast<Record*>(settings);
    return record != nullptr ? new (std::nothrow) Display(record, document) : nullptr;
}

template <class Scan, class Record> CScan* ScanOf(CObject* settings, CHead* head, CDisplay* display)
{
    auto* record = dynamic_cast<Record*>(settings);
    return record != nullptr ? new (std::nothrow) Scan(record, head, display) : nullptr;
}

using M = DisplayMode;

// clang-format off
const DisplayMode kModes[] = {
//   mode kind settings          record log schedule             word pane   library coupling clears
//   the display's class, how the display and the scan are made
    {0,   1,   M::kAnalogRecord, 0,     0,  M::kScanSchedule,    0,   true,  true,   false,   false,
     RUNTIME_CLASS(CAnalogDisplay), PaneOf<CAnalogDisplay, CAnalogData>, ScanOf<CAnalogScan, CAnalogData>},
    {1,   5,   M::kAnalogRecord, 2,     5,  M::kScanSchedule,    1,   true,  false,  false,   false,
     RUNTIME_CLASS(CBarDisplay), PaneOf<CBarDisplay, CAnalogData>, ScanOf<CHistogramScan, CAnalogData>},
    {2,   3,   M::kTableRecord,  0,     3,  M::kScanSchedule,    0,   true,  true,   true,    false,
     RUNTIME_CLASS(CTableDisplay), PaneOf<CTableDisplay, CTable>, ScanOf<CTableScans, CTable>},
    {3,   4,   M::kTableRecord,  0,     2,  M::kPeriodSchedule,  0,   true,  false,  true,    true,
     RUNTIME_CLASS(CPvsTDisplay), PaneOf<CPvsTDisplay, CTable>, ScanOf<CPvsTScans, CTable>},
    {4,   2,   M::kLeakRecord,   0,     1,  M::kLeakSchedule,    0,   false, false,  false,   true,
     RUNTIME_CLASS(CLeakDisplay), PageOf<CLeakDisplay, CLeakData>, ScanOf<CLeakScans, CLeakData>},
    {5,   6,   M::kTableRecord,  0,     4,  M::kScanSchedule,    5,   false, false,  true,    false,
     RUNTIME_CLASS(CPanelDisplay), PageOf<CPanelDisplay, CTable>, ScanOf<CPanelScans, CTable>},
    // The gas library's view: its display shows the library's current gas and no scan runs.
    {7,   8,   M::kAnalogRecord, 4,    -1,  M::kNoSchedule,      0,   true,  false,  false,   false,
     RUNTIME_CLASS(CLibDisplay), PaneOf<CLibDisplay, CAnalogData>, nullptr},
    // The split display: the document builds it from a split layout, its panes from their rows.
    {-1,  7,   M::kNoSettings,   0,     6,  M::kScanSchedule,    6,   false, false,  false,   false,
     RUNTIME_CLASS(CSplitDisplay), nullptr, nullptr},
};
// clang-format on

} // namespace

const DisplayMode* ModeTable::ByMode(int32_t mode)
{
    if (mode < 0)
        return nullptr;
    for (const DisplayMode& row : kModes)
        if (row.mode == mode)
            return &row;
    return nullptr;
}

const DisplayMode* ModeTable::ByKind(int kind)
{
    for (const DisplayMode& row : kModes)
        if (row.kind == kind)
            return &row;
    return nullptr;
}

const DisplayMode* ModeTable::Rows(int* count)
{
    if (count != nullptr)
        *count = static_cast<int>(std::size(kModes));
    return kModes;
}
