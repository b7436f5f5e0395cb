// The table of kinds: one row per kind of display and scan, saying what the kind is made of (its
// mode, its settings record, its logging record, its schedule) and what it offers the user (the
// Offer columns). The commands, their enabling, the mode switcher, the split scan and the document
// read it; the classes that make each kind are named beside it in doc/ModeTable.cpp. Outside these
// two only a kind's own classes look at its code.
#pragma once

#include "model/Kinds.h"

#include <cstdint>

// What a kind offers; a row's offers are a set of these.
enum Offer : uint32_t
{
    kOfferZoom = 1u << 0,            // View: zoom and pan move its axis
    kOfferAutoScale = 1u << 1,       // Graph: Autoscale
    kOfferLogScale = 1u << 2,        // Graph: Linear and Log
    kOfferAxisEditors = 1u << 3,     // Graph: the axis and axis-label editors, the title text
    kOfferTitle = 1u << 4,           // Graph: the title and the traces
    kOfferAlarmLines = 1u << 5,      // Graph: the alarm lines
    kOfferWindowBackground = 1u << 6,
    kOfferGraphBackground = 1u << 7,
    kOfferLegend = 1u << 8,          // View: Legends
    kOfferTimeStamp = 1u << 9,       // Graph: the scan's time stamp
    kOfferHistory = 1u << 10,        // History: resume and the scan bar's scroll (a trend's past)
    kOfferCursor = 1u << 11,         // Utilities: the data cursor and its properties
    kOfferScanLogs = 1u << 12,       // File: open and save the scan's logs
    kOfferBackground = 1u << 13,     // Utilities: the background subtraction
    kOfferAveraging = 1u << 14,      // the averaging toggle
    kOfferAnalysis = 1u << 15,       // Utilities: Analyze and its gases
    kOfferLeakAudio = 1u << 16,      // Utilities: the leak tone
    kOfferTotalPressure = 1u << 17,  // Utilities: Total Pressure
    kOfferLibraryItems = 1u << 18,   // View: next and previous gas of the library
    kOfferUnits = 1u << 19,          // the display takes a new pressure unit when it is shown again
    kOfferStopAtEnd = 1u << 20,      // Scan: Stop at End (a sweep has an end)
    kOfferHeadWhileRunning = 1u << 21, // Head: filament and detector settings while the scan runs
    kOfferCemWhileRunning = 1u << 22,  // Head: the detector switch while the scan runs
    kOfferSpectrum = 1u << 23,       // a sweep over masses: a table below it follows its speed and detector
    kOfferChannels = 1u << 24,       // shows the table's channels: coupled to a spectrum above it
    kOfferPanes = 1u << 25,          // made of two panes, each of which is a kind of its own
    kOfferDetectorState = 1u << 26,  // its channels show the detector's state (redrawn when it changes)
};

// What a spectrum settings record (CAnalogData) of a kind's mode starts with and how it sweeps;
// zero for a kind that shows no such record.
struct SpectrumDefaults
{
    bool sweepsPerAmu;       // a sweep takes points per amu (one value and one trace per point);
                             // otherwise one value per mass
    int32_t pointsPerAmu;    // the new record's resolution
    int32_t jovPointsPerAmu; // the same with a head of the JOV family
    int32_t stopMass;        // the new record's last mass; 0: the head family's
    float alarmLevel;
    const char* graphTitle;
    int32_t barColour;         // RGB
    int32_t sweepCursorColour; // palette index
    int32_t displayOption4;
    const char* modeName; // as the Mode menu names it
};

struct KindRow
{
    // The settings record a kind shows.
    enum Settings : int
    {
        kNoSettings,   // the split display: its panes show theirs
        kAnalogRecord, // one of the document's analog settings records (analogIndex)
        kTableRecord,  // the table
        kLeakRecord    // the leak-test settings
    };
    // The schedule dialog of the kind (Data Acquisition Frequency, and the scan's own).
    enum Schedule : int
    {
        kNoSchedule,     // the kind runs no scan
        kPeriodSchedule, // the P-vs-T sample period: the kind samples at its own pace
        kLeakSchedule,   // the leak test's schedule
        kScanSchedule    // the scan schedule, with scheduleWord as its kind word
    };
    // The parameter editor of the Scan menu the kind's settings take.
    enum Parameters : int
    {
        kNoParameters,        // the split display: its panes have theirs
        kAnalogParameters,    // the analog scan's mass range and speed
        kHistogramParameters, // the histogram's
        kChannelParameters,   // the table's channels
        kLeakParameters,      // the leak test's setup
        kLibraryParameters    // the library view's mass range
    };

    KindCode kind;
    int32_t mode; // the document's mode code; -1 for the split display, which keeps the mode in force
    Settings settings;
    int analogIndex; // the analog settings record of kAnalogRecord
    // The analog settings record of the lower pane of a split layout that shows the kind twice
    // (-1: no layout does).
    int secondAnalogIndex;
    int logRecord;   // the document's logging record of the kind's scan (-1: none)
    Schedule schedule;
    int scheduleWord;
    Parameters parameters;
    bool splitPane;               // the kind may show as a pane of a split display
    bool dropsLibraryDialogFirst; // the switch closes the library's dialog before it looks at Peak Tuning
    bool clearsCouplingFirst;     // the switch ends the table's coupling before the old scan goes
    bool clearsDisplayAtStart;    // each start of the scan clears the display (and a pane of the kind)
    uint32_t offers;              // Offer bits
    SpectrumDefaults spectrum;    // its spectrum settings record (kAnalogRecord)
    // The application settings' folder the logging record starts in (CAppSettings::LOGDIR_*; -1
    // without a logging record).
    int logFolder;
    // Its spectrum parameter editor (Scan menu) says the Peak Tuning procedure must end first and
    // opens nothing while it runs.
    bool editWaitsForPeakTuning;
    // Accepted spectrum parameters rebuild and clear its display and go on whatever the rebuild
    // answered; otherwise a rebuild that fails ends there (the display kept what it showed).
    bool editClearsDisplay;
    // The single-pane spectrum editor hands the scan the output board again (the two-pane one
    // always does).
    bool editRebindsBoard;
    // The two-pane spectrum editor drops the background before it stops logging (otherwise it
    // stops logging first).
    bool editDropsBackgroundFirst;

    bool Offers(Offer what) const { return (offers & what) != 0; }
    // The kind runs a scan of its own.
    bool HasScan() const { return schedule != kNoSchedule; }
};

// What the document shows: its display's kind and the modes of the panes (the mode in force and
// the second mode, kNoSplit outside a split layout).
struct ShownKinds
{
    int kind;
    int32_t mode;
    int32_t secondMode;
};

class KindTable
{
public:
    // The row of a kind or of a mode code; null for a code no row has.
    static const KindRow* ByKind(int kind);
    static const KindRow* ByMode(int32_t mode);
    // The first row whose settings the parameter editor edits; null for kNoParameters.
    static const KindRow* ByParameters(KindRow::Parameters editor);
    // The place of a kind's row in the table (0 up to the number of rows); -1 for a code no row has.
    static int IndexOf(int kind);
    // The number of the document's logging records the rows name (the highest logRecord + 1).
    static int LogRecords();
    // Every row, count receives their number.
    static const KindRow* Rows(int* count);

    // Whether what the document shows offers what. A split display answers for its panes where the
    // offer is a pane's: the one of the mode in force (the cursor, the analysis, the spectrum
    // editors), either pane (the history, the library, the table's editor), the pane whose scan
    // runs (the scan logs); its own row answers for the rest.
    static bool Offers(const ShownKinds& shown, Offer what);
    // Whether a Scan-menu parameter editor is offered: the spectrum editors for the mode in force,
    // the others for either pane.
    static bool Edits(const ShownKinds& shown, KindRow::Parameters editor);
    // Both panes of a split display take editor (a layout that shows one kind twice).
    static bool BothPanesEdit(const ShownKinds& shown, KindRow::Parameters editor);
    // The row of pane 0 (the mode in force) or pane 1 (the second mode) of a split display; of a
    // single display, its own row as pane 0 and null as pane 1.
    static const KindRow* PaneRow(const ShownKinds& shown, int pane);
    // The kind is made of panes (the split display).
    static bool HasPanes(int kind);
    // The application settings' folder the kind's logging record starts in (CAppSettings::LOGDIR_*);
    // -1 for a kind without a logging record.
    static int LogFolderOf(int kind);
    // The kind (of a display or a scan) offers what.
    static bool KindOffers(int kind, Offer what);
    // The mode of the kind whose display shows the document's analog settings record of index (as
    // its own or as a split layout's second pane); -1 for an index no row names.
    static int32_t ModeOfAnalogRecord(int index);
    // The row whose spectrum settings record a record of mode is: the library's for a mode that
    // shows none.
    static const KindRow& SpectrumRow(int32_t mode);
    // The kind shows the gas library (its display shows the library's current gas).
    static bool ShowsLibrary(const KindRow* row) { return row != nullptr && row->Offers(kOfferLibraryItems); }
};
