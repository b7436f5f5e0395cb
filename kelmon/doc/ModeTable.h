// The display modes of the document, one row per display kind: the mode code the document file
// stores, the settings record the mode shows, the display and the scan it builds, the logging record
// its scan keeps, its schedule dialog and the part it can take in a split layout. The document, its
// split layouts and the file checks read what they need from the row; a new kind also needs its
// display and scan classes, its menu command, and a look at the commands that ask for a kind
// (docs/recipes.md lists them).
#pragma once

#include <cstdint>

struct CRuntimeClass;
class CDisplay;
class CHead;
class IDisplayDocument;
class CObject;
class CScan;

struct DisplayMode
{
    // The settings record a mode shows.
    enum Settings : int
    {
        kNoSettings,   // the split display: its panes show theirs
        kAnalogRecord, // one of the document's analog settings records (analogIndex)
        kTableRecord,  // the table
        kLeakRecord    // the leak-test settings
    };
    // The dialog Data Acquisition Frequency runs for the mode.
    enum Schedule : int
    {
        kNoSchedule,     // the mode runs no scan
        kPeriodSchedule, // the P-vs-T sample period
        kLeakSchedule,   // the leak test's schedule
        kScanSchedule    // the scan schedule, with scheduleWord as its kind word
    };

    int32_t mode; // the document's mode code; -1 for the split display, which keeps the mode in force
    int kind;     // the display kind code (1..8), which is also the kind code of the mode's scan
    Settings settings;
    int analogIndex; // the analog settings record of kAnalogRecord
    int logRecord;   // the document's logging record of the mode's scan (-1: none)
    Schedule schedule;
    int scheduleWord;
    bool splitPane;               // the mode may show as a pane of a split display
    bool dropsLibraryDialogFirst; // the switch closes the library's dialog before it looks at Peak Tuning
    bool clearsCouplingFirst;     // the switch ends the table's coupling before the old scan goes
    bool clearsDisplayAtStart;    // each start of the scan clears the display (and a pane of the mode)
    // The display's class: a document file names its display by it.
    const CRuntimeClass* displayClass;
    // The mode's display on settings at position (0 the whole view, 1 the upper pane, 2 the lower
    // pane) in document's view; null when settings are not of the row's record or it cannot be made.
    CDisplay* (*makeDisplay)(CObject* settings, int position, IDisplayDocument* document);
    // The mode's scan on settings, the head and display; null when settings are not of the row's
    // record or it cannot be made. Null for a mode that runs no scan of its own.
    CScan* (*makeScan)(CObject* settings, CHead* head, CDisplay* display);
};

class ModeTable
{
public:
    // The row of a mode code, or of a display kind code; null for a code no row has.
    static const DisplayMode* ByMode(int32_t mode);
    static const DisplayMode* ByKind(int kind);
    // Every row, count receives their number. Documents name their displays by class: a program
    // that reads them calls this, so that every kind of display is in it.
    static const DisplayMode* Rows(int* count);
};
