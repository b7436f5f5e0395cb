// The chart attributes a settings record hands to the charts, checked as the record is loaded: a
// value no editor of the program writes is told, naming the record and the attribute, and the file
// is refused (CStoredValueException). Handed to the charts, such a value would have them ask the
// user whether to go on, and a No would end the program with every other document's changes.
#pragma once

#include <afx.h>

#include <cstdint>

class CStoredChartCheck
{
public:
    // settings: the record's name in the message ("Analog", "Table", "Leak"); ar: the loading
    // archive, whose file the message names.
    CStoredChartCheck(const CString& settings, CArchive& ar);

    // A line style as the charts take it, 0 to 6.
    void LineStyle(int32_t style, const char* line) const;
    // A line width in pixels as the line dialogs offer it, 0 to 4.
    void LineWidth(int32_t width, const char* line) const;
    // A palette colour index, 0 to 19.
    void PaletteColour(int32_t index, const char* what) const;
    // An RGB colour, 0 to 0xFFFFFF.
    void RgbColour(int32_t rgb, const char* what) const;
    // A font's size in points (1 to 1000) and style bits (1 bold, 2 italic, 4 underline).
    void Font(int32_t points, int32_t styleBits, const char* text) const;
    // Any other value with its bounds.
    void Within(int32_t value, int32_t low, int32_t high, const char* what) const;
    // A float that must be a number.
    void Finite(float value, const char* what) const;
    // An axis range: two numbers that differ.
    void AxisRange(float bottom, float top, const char* axis) const;

private:
    [[noreturn]] void Refuse(const CString& what) const;

    CString m_strSettings;
    CArchive& m_ar;
};
