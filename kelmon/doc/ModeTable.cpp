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

// A kind's classes.
struct KindClasses
{
    KindCode kind;
    const CRuntimeClass* displayClass;
    CDisplay* (*makeDisplay)(CObject* settings, int position, IDisplayDocument* document);
    CScan* (*makeScan)(CObject* settings, CHead* head, CDisplay* display);
};

// clang-format off
const KindClasses kClasses[] = {
    {kAnalogKind,  RUNTIME_CLASS(CAnalogDisplay), PaneOf<CAnalogDisplay, CAnalogData>, ScanOf<CAnalogScan, CAnalogData>},
    {kBarKind,     RUNTIME_CLASS(CBarDisplay),    PaneOf<CBarDisplay, CAnalogData>,    ScanOf<CHistogramScan, CAnalogData>},
    {kTableKind,   RUNTIME_CLASS(CTableDisplay),  PaneOf<CTableDisplay, CTable>,       ScanOf<CTableScans, CTable>},
    {kPvsTKind,    RUNTIME_CLASS(CPvsTDisplay),   PaneOf<CPvsTDisplay, CTable>,        ScanOf<CPvsTScans, CTable>},
    {kLeakKind,    RUNTIME_CLASS(CLeakDisplay),   PageOf<CLeakDisplay, CLeakData>,     ScanOf<CLeakScans, CLeakData>},
    {kPanelKind,   RUNTIME_CLASS(CPanelDisplay),  PageOf<CPanelDisplay, CTable>,       ScanOf<CPanelScans, CTable>},
    {kLibraryKind, RUNTIME_CLASS(CLibDisplay),    PaneOf<CLibDisplay, CAnalogData>,    nullptr},
    // The document builds the split display from a split layout, its panes from their rows.
    {kSplitKind,   RUNTIME_CLASS(CSplitDisplay),  nullptr,                             nullptr},
};
// clang-format on

// The rows of the table of kinds that have their classes, in the table's order.
struct Modes
{
    DisplayMode rows[std::size(kClasses)];
    int count = 0;

    Modes()
    {
        int kinds = 0;
        const KindRow* table = KindTable::Rows(&kinds);
        for (int i = 0; i < kinds; ++i)
            for (const KindClasses& classes : kClasses)
                if (classes.kind == table[i].kind && count < static_cast<int>(std::size(rows)))
                    rows[count++] = {table[i], classes.displayClass, classes.makeDisplay, classes.makeScan};
    }
};

const Modes& TheModes()
{
    static const Modes modes;
    return modes;
}

} // namespace

const DisplayMode* ModeTable::ByMode(int32_t mode)
{
    if (mode < 0)
        return nullptr;
    const Modes& modes = TheModes();
    for (int i = 0; i < modes.count; ++i)
        if (modes.rows[i].mode == mode)
            return &modes.rows[i];
    return nullptr;
}

const DisplayMode* ModeTable::ByKind(int kind)
{
    const Modes& modes = TheModes();
    for (int i = 0; i < modes.count; ++i)
        if (modes.rows[i].kind == kind)
            return &modes.rows[i];
    return nullptr;
}

const DisplayMode* ModeTable::Rows(int* count)
{
    const Modes& modes = TheModes();
    if (count != nullptr)
        *count = modes.count;
    return modes.rows;
}
