/*
 * A fixed table of rows, one per kind, with static lookups that scan it front to back and return
 * the first match. Offers and Edits also answer for the split display. They use PaneRow to find
 * the row of each pane from the shown modes, and ReachOf to decide whether an offer belongs to the
 * split row itself, to the mode in force, to either pane, or to the pane whose scan runs. Row
 * order matters: a duplicate match goes to the earlier row.
 */
#include "model/KindTable.h"

#include "settings/AppSettings.h"

#include <algorithm>
#include <iterator>

namespace
{

using K = KindRow;

// What every chart with axes of its own offers.
constexpr uint32_t kChart = kOfferZoom | kOfferLogScale | kOfferAxisEditors | kOfferTitle |
                            kOfferWindowBackground | kOfferGraphBackground | kOfferCursor | kOfferUnits;
// What a spectrum (a sweep over masses) offers.
constexpr uint32_t kSpectrum = kChart | kOfferAutoScale | kOfferTimeStamp | kOfferScanLogs | kOfferBackground |
                               kOfferAveraging | kOfferAnalysis | kOfferTotalPressure | kOfferStopAtEnd |
                               kOfferHeadWhileRunning | kOfferCemWhileRunning | kOfferSpectrum;

// clang-format off
const KindRow kKinds[] = {
//   kind          mode              settings          record second log schedule            word parameters
//   pane   library coupling clears   offers
//   spectrum: per amu, points per amu, JOV's, stop mass, alarm, title, bar colour, cursor, option 4, name
//   log folder                     peak   clears board  background first
    {kAnalogKind,  kModeAnalog,      K::kAnalogRecord, 0,      1,    0,  K::kScanSchedule,   0,   K::kAnalogParameters,
     true,  true,   false,   false,   kSpectrum,
     {true,  10, 350, 0,   0.0f,   "Analog Scan",   0,        14, 0, "Analog"},
     CAppSettings::LOGDIR_ANALOG,   true,  false, false, false},
    {kBarKind,     kModeHistogram,   K::kAnalogRecord, 2,      3,    5,  K::kScanSchedule,   1,   K::kHistogramParameters,
     true,  false,  false,   false,   kSpectrum,
     {false, 1,  1,   0,   0.0f,   "Bargraph Scan", 0xFF0000, 0,  9, "Histogram"},
     CAppSettings::LOGDIR_HISTOGRAM, false, true,  true,  true },
    {kTableKind,   kModeTable,       K::kTableRecord,  0,     -1,    3,  K::kScanSchedule,   0,   K::kChannelParameters,
     true,  true,   true,    false,   kOfferTitle | kOfferWindowBackground | kOfferTimeStamp | kOfferScanLogs |
                                      kOfferBackground | kOfferTotalPressure | kOfferStopAtEnd | kOfferChannels |
                                      kOfferDetectorState,
     {},
     CAppSettings::LOGDIR_TABLE,    false, false, false, false},
    {kPvsTKind,    kModePvsT,        K::kTableRecord,  0,     -1,    2,  K::kPeriodSchedule, 0,   K::kChannelParameters,
     true,  false,  true,    true,    kChart | kOfferAutoScale | kOfferLegend | kOfferTimeStamp | kOfferHistory |
                                      kOfferBackground | kOfferTotalPressure | kOfferHeadWhileRunning |
                                      kOfferChannels,
     {},
     CAppSettings::LOGDIR_PVST,     false, false, false, false},
    {kLeakKind,    kModeLeakTest,    K::kLeakRecord,   0,     -1,    1,  K::kLeakSchedule,   0,   K::kLeakParameters,
     false, false,  false,   true,    kChart | kOfferAutoScale | kOfferAlarmLines | kOfferHistory | kOfferLeakAudio |
                                      kOfferHeadWhileRunning,
     {},
     CAppSettings::LOGDIR_LEAK,     false, false, false, false},
    {kPanelKind,   kModeAnnunciator, K::kTableRecord,  0,     -1,    4,  K::kScanSchedule,   5,   K::kChannelParameters,
     false, false,  true,    false,   kOfferUnits | kOfferStopAtEnd | kOfferChannels,
     {},
     CAppSettings::LOGDIR_PANEL,    false, false, false, false},
    // The gas library's view: its display shows the library's current gas and no scan runs.
    {kLibraryKind, kModeLibrary,     K::kAnalogRecord, 4,     -1,   -1,  K::kNoSchedule,     0,   K::kLibraryParameters,
     true,  false,  false,   false,   kChart | kOfferLibraryItems,
     {false, 1,  1,   150, 9e-6f,  "Library",       0x0000FF, 0,  0, "Library"},
     -1,                            false, false, false, false},
    // The split display: the document builds it from a split layout, its panes from their rows.
    {kSplitKind,   -1,               K::kNoSettings,   0,     -1,    6,  K::kScanSchedule,   6,   K::kNoParameters,
     false, false,  false,   false,   kOfferZoom | kOfferAutoScale | kOfferLogScale | kOfferWindowBackground |
                                      kOfferGraphBackground | kOfferTimeStamp | kOfferScanLogs | kOfferBackground |
                                      kOfferTotalPressure | kOfferStopAtEnd | kOfferPanes,
     {},
     CAppSettings::LOGDIR_SPLIT,    false, false, false, false},
};
// clang-format on

// How a split display answers for an offer.
enum class Reach
{
    kOwn,         // its own row
    kModeInForce, // the row of the mode in force (the upper pane)
    kEitherPane,  // its own row or either pane's
    kRunningScan  // the row of the scan that runs: the upper pane's when the lower runs none
};

// Offers not listed here fall to Reach::kOwn, so the split row's own offers bits decide them.
Reach ReachOf(Offer what)
{
    switch (what)
    {
    case kOfferCursor:
    case kOfferAnalysis:
        return Reach::kModeInForce;
    case kOfferHistory:
    case kOfferLibraryItems:
        return Reach::kEitherPane;
    case kOfferScanLogs:
        return Reach::kRunningScan;
    default:
        return Reach::kOwn;
    }
}

} // namespace

const KindRow* KindTable::ByKind(int kind)
{
    for (const KindRow& row : kKinds)
        if (row.kind == kind)
            return &row;
    return nullptr;
}

const KindRow* KindTable::ByMode(int32_t mode)
{
    // The split row's mode is -1, so a negative mode is turned away rather than matched to the
    // split row.
    if (mode < 0)
        return nullptr;
    for (const KindRow& row : kKinds)
        if (row.mode == mode)
            return &row;
    return nullptr;
}

// Several rows share kChannelParameters. The table row comes before the P-vs-T and panel rows, so
// it is the one returned for that editor.
const KindRow* KindTable::ByParameters(KindRow::Parameters editor)
{
    if (editor == KindRow::kNoParameters)
        return nullptr;
    for (const KindRow& row : kKinds)
        if (row.parameters == editor)
            return &row;
    return nullptr;
}

int KindTable::IndexOf(int kind)
{
    const KindRow* row = ByKind(kind);
    // The index comes from pointer arithmetic on the row ByKind found inside kKinds.
    return row != nullptr ? static_cast<int>(row - kKinds) : -1;
}

// With the current rows the log records are 0, 5, 3, 2, 1, 4, -1 and 6, so this returns 7. A row
// with -1 adds 0 and never raises the count.
int KindTable::LogRecords()
{
    int records = 0;
    for (const KindRow& row : kKinds)
        records = std::max(records, row.logRecord + 1);
    return records;
}

const KindRow* KindTable::Rows(int* count)
{
    if (count != nullptr)
        *count = static_cast<int>(std::size(kKinds));
    return kKinds;
}

bool KindTable::HasPanes(int kind)
{
    const KindRow* row = ByKind(kind);
    return row != nullptr && row->Offers(kOfferPanes);
}

int KindTable::LogFolderOf(int kind)
{
    const KindRow* row = ByKind(kind);
    return row != nullptr ? row->logFolder : -1;
}

const KindRow* KindTable::PaneRow(const ShownKinds& shown, int pane)
{
    // A single display has no lower pane. A kind with no row also gets null for pane 0.
    if (!HasPanes(shown.kind))
        return pane == 0 ? ByKind(shown.kind) : nullptr;
    return ByMode(pane == 0 ? shown.mode : shown.secondMode);
}

bool KindTable::Offers(const ShownKinds& shown, Offer what)
{
    const KindRow* own = ByKind(shown.kind);
    // An unknown kind offers nothing, even for offers a pane would answer.
    if (own == nullptr)
        return false;
    const KindRow* upper = PaneRow(shown, 0);
    const KindRow* lower = PaneRow(shown, 1);
    const auto offers = [what](const KindRow* row) { return row != nullptr && row->Offers(what); };
    // The own, upper and lower rows may each be null; the offers lambda treats null as not
    // offering.
    switch (ReachOf(what))
    {
    case Reach::kOwn:
        return offers(own);
    case Reach::kModeInForce:
        return offers(ByMode(shown.mode));
    case Reach::kEitherPane:
        // For a single display, ByMode(shown.mode) is normally the display's own row again, so
        // this reduces to its own bits.
        return offers(own) || offers(ByMode(shown.mode)) || offers(ByMode(shown.secondMode));
    case Reach::kRunningScan:
        // Take a split whose lower pane is the library view, which has kNoSchedule. The upper
        // pane's scan is the one running, so the upper row answers. Otherwise, including a single
        // display where lower is null, the own row answers.
        return offers(lower != nullptr && !lower->HasScan() ? upper : own);
    }
    // Reached only if ReachOf returned a value that no case handles.
    return false;
}

bool KindTable::Edits(const ShownKinds& shown, KindRow::Parameters editor)
{
    const auto edits = [editor](const KindRow* row) { return row != nullptr && row->parameters == editor; };
    // A spectrum editor edits only the mode in force (pane 0). Other editors count if either pane
    // takes them.
    if (editor == KindRow::kAnalogParameters || editor == KindRow::kHistogramParameters)
        return edits(PaneRow(shown, 0));
    return edits(PaneRow(shown, 0)) || edits(PaneRow(shown, 1));
}

bool KindTable::BothPanesEdit(const ShownKinds& shown, KindRow::Parameters editor)
{
    const KindRow* upper = PaneRow(shown, 0);
    const KindRow* lower = PaneRow(shown, 1);
    // True only for a split whose panes both have rows with this editor. A single display always
    // gives false because its pane 1 is null.
    return upper != nullptr && lower != nullptr && upper->parameters == editor && lower->parameters == editor;
}

bool KindTable::KindOffers(int kind, Offer what)
{
    const KindRow* row = ByKind(kind);
    return row != nullptr && row->Offers(what);
}

const KindRow& KindTable::SpectrumRow(int32_t mode)
{
    const KindRow* row = ByMode(mode);
    // A mode with no row, or whose row shows a table or leak record, falls back to the library
    // row. For example, kModeTable gives the library row. The fallback relies on a library row
    // being present in kKinds.
    if (row == nullptr || row->settings != KindRow::kAnalogRecord)
        row = ByMode(kModeLibrary);
    return *row;
}

// The settings check skips the table row, whose analogIndex is also 0. So index 0 gives
// kModeAnalog, 1 gives kModeAnalog through its second-pane record, 2 and 3 give kModeHistogram,
// and 4 gives kModeLibrary.
int32_t KindTable::ModeOfAnalogRecord(int index)
{
    for (const KindRow& row : kKinds)
        if (row.settings == KindRow::kAnalogRecord &&
            (row.analogIndex == index || row.secondAnalogIndex == index))
            return row.mode;
    return -1;
}
