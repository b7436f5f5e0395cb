// The codes of kelmon's kinds of display and scan, and of the document's modes. Documents store
// both, so the numbers never change. What each kind offers is in the table of kinds
// (model/KindTable.h); only that table, the classes it binds to each kind (doc/ModeTable.h) and
// the kinds' own classes look at a code.
#pragma once

#include <cstdint>

// The kind of a display (CDisplay::GetKind) and of the scan that feeds it (CScan::GetScanKind).
enum KindCode : int32_t
{
    kNoKind = 0,
    kAnalogKind = 1,
    kLeakKind = 2,
    kTableKind = 3,
    kPvsTKind = 4,
    kBarKind = 5, // the histogram
    kPanelKind = 6,
    kSplitKind = 7,
    kLibraryKind = 8,
    kLastKind = kLibraryKind,
};

// The document's modes: what the Mode menu switches to, and what a spectrum settings record sets up.
enum ModeCode : int32_t
{
    kModeAnalog = 0,
    kModeHistogram = 1,
    kModeTable = 2,
    kModePvsT = 3,
    kModeLeakTest = 4,
    kModeAnnunciator = 5,
    kModeLibrary = 7,
    kNoSplit = 8, // as the second mode: no split layout
};
