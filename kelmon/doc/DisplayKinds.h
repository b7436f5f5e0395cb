// The display kind codes every display keeps (CDisplay::GetKind), as the document's commands test
// them to decide what they offer.
#pragma once

#include "displays/Display.h"

enum DisplayKind : int
{
    kAnalogKind = 1,
    kLeakKind = 2,
    kTableKind = 3,
    kPvsTKind = 4,
    kBarKind = 5,
    kPanelKind = 6,
    kSplitKind = 7,
    kLibraryKind = 8,
};

// The kind code of display; 0 without one.
inline int KindOf(const CDisplay* display)
{
    return display != nullptr ? display->GetKind() : 0;
}
