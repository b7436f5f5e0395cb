// The classes of each kind of display and scan, bound to the kind's row of the table of kinds
// (model/KindTable.h): the display's class, and the functions that make the display and the scan.
// The document, its split layouts and the file checks read a kind's row from here; a new kind is
// its row in the table of kinds, its classes here, and its menu command (docs/recipes.md).
#pragma once

#include "model/KindTable.h"

#include <cstdint>

struct CRuntimeClass;
class CDisplay;
class CHead;
class IDisplayDocument;
class CObject;
class CScan;

// A row of the table of kinds with the classes that make the kind.
struct DisplayMode : KindRow
{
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
    // The row of a mode code, or of a display kind code; null for a code no row has (or whose kind
    // has no classes).
    static const DisplayMode* ByMode(int32_t mode);
    static const DisplayMode* ByKind(int kind);
    // Every row, count receives their number. Documents name their displays by class: a program
    // that reads them calls this, so that every kind of display is in it.
    static const DisplayMode* Rows(int* count);
};
