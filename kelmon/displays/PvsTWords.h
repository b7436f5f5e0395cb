// The P-vs-T and table displays' settings in the table they both show.
#pragma once

#include "model/Table.h"

#include <cstdint>

struct GrDesc;

// What the P-vs-T display keeps in the table's display words (past the words the table itself
// writes and those of the table display), and the total-pressure read-out's switch among them, which
// the table display shares.
struct PvsTWords
{
    enum : int
    {
        kLogScale = 20,
        kMinorTicks = 21,
        kTickAuto = 22,
        kTickStyle = 23,
        kTotalShown = 24,
        kPanePosition = 25,
        kPointTime = 26, // float
        kHistoryStart = 27,
        kHistoryEnd = 28,
        kDefaultTop = 29, // float; 0 reads 1e-5
        // The pressure labels' number format: precision in the low byte, format in the next,
        // bit 16 set once the user chose them (else the painter's 1 and 1).
        kYLabelFormat = 30,
        // The line and grids the user chose for each axis in its dialog (none yet: the painter's).
        // A line is a half word: bit 15 set once chosen, bit 14 the grid shown, the palette colour
        // in bits 8-12, the style in bits 4-7, the width in bits 0-3. The axis's own line is the low
        // half of its first word; its major and minor grids are the halves of the next one.
        kTimeAxisLines = 31,     // and 32
        kPressureAxisLines = 33, // and 34
        // Bit 0: the time labels' font is the one the user chose, kept in kFontTimeLabelsChosen.
        kChosenFonts = 35,
    };
    // Font blocks of the table the display draws with.
    enum : int
    {
        kFontTimeLabels = 8, // until the user chooses one
        kFontTimeLabelsChosen = 4,
        kFontYLabels = 8,
        kFontTimeCaption = 2,
        kFontUnits = 3,
        kFontTitle = 7
    };
    static bool LogScale(const CTable& t) { return t.m_displayWords[kLogScale] != 0; }
    static int MinorTicks(const CTable& t) { return static_cast<int>(t.m_displayWords[kMinorTicks]); }
    static int TickStyle(const CTable& t) { return static_cast<int>(t.m_displayWords[kTickStyle]); }
    static bool TotalShown(const CTable& t) { return t.m_displayWords[kTotalShown] != 0; }
    // 1 when there is a table and its read-out is shown, else 0.
    static int TotalShownIn(const CTable* t) { return t != nullptr && TotalShown(*t) ? 1 : 0; }
    static float TimeTick(const CTable& t);
    // The font block the time labels are drawn with, and whether the user chose it.
    static bool TimeLabelFontChosen(const CTable& t) { return (t.m_displayWords[kChosenFonts] & 1u) != 0; }
    static int TimeLabelFont(const CTable& t)
    {
        return TimeLabelFontChosen(t) ? kFontTimeLabelsChosen : kFontTimeLabels;
    }
    // The pressure labels' precision and format (0 decimal, 1 scientific, 2 engineering).
    static int YLabelPrecision(const CTable& t);
    static int YLabelFormat(const CTable& t);
    static void SetYLabelFormat(CTable& t, int precision, int format);
    static float DefaultTop(const CTable& t);
    // The plot background: a palette index 0..19 or an RGB value.
    static COLORREF PlotColour(const CTable& t);
    // Samples of history kept (at least 2, at most the scan's buffer).
    static unsigned HistoryCapacity(const CTable& t);
};

// Asks whether to switch the total-pressure read-out and, on Yes, flips the table's flag and shows
// or hides its caption and value objects.
void ToggleTotalPressure(CTable* table, GrDesc* graph, int caption, int value);
