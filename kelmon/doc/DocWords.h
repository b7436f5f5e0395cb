// The document's words, as its file holds them in three sections: the mode words (after the
// settings records), the page words (the printing options) and the tail words (after the scan: the
// tuning mass, the data cursor's line and words kept as the file has them). Each record writes and
// reads its own section.
#pragma once

#include "displays/GraphBuilder.h"

#include <afx.h>

#include <cstdint>

// What the document shows and searches for: the modes of its panes, the item the View commands
// move through and the gases its analyses look for.
struct ModeWords
{
    static constexpr int kAnalysisGases = 12;

    // Next and previous item go through the gas library (set while a library view is shown).
    int32_t itemNavigation = 0;
    // The mode in force, and the lower pane's mode in a split layout (kNoSplit outside one).
    int32_t mode = 0;
    int32_t secondMode = 28;
    // The gases an analysis looks for (1: looked for).
    int32_t analysisGas[kAnalysisGases] = {};

    void Store(CArchive& ar) const;
    void Read(CArchive& ar);
};

// The page's printing options.
struct PageWords
{
    static constexpr int kReserved = 3;
    static constexpr int kPrintFlags = 3;

    // Three words the file holds before the printing options; nothing reads them, they are kept as
    // the file has them (a new document's are 50, 3 and 1).
    int32_t reserved[kReserved] = {50, 3, 1};
    // 0 fits the page, 1 keeps the aspect ratio, 2 prints at the fonts' sizes.
    int32_t printingStyle = 0;
    // The page's place on the paper, as fractions of the paper's size.
    float printTop = 0.0f;
    float printLeft = 0.0f;
    // Print the window background, the graph background, the borders.
    int32_t printFlags[kPrintFlags] = {};

    void Store(CArchive& ar) const;
    void Read(CArchive& ar);
};

struct TailWords
{
    static constexpr int kReservedWords = 7;
    static constexpr int kReservedStrings = 5;

    // The mass the sensitivity and leak-rate tuning dialogs start on (kept when in their range).
    int32_t tuningMass = 0;
    // The data cursor's line.
    CursorStyle cursor;
    // Words and strings the file holds after the cursor words; nothing reads them, they are kept
    // as the file has them.
    int32_t reservedWords[kReservedWords] = {};
    CString reservedStrings[kReservedStrings];

    void Store(CArchive& ar) const;
    // As the file has them; the cursor words out of their range become 0.
    void Read(CArchive& ar);
};
