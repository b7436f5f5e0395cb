#include "model/StoredChartCheck.h"

#include "model/StoredValueException.h"

#include <cmath>

CStoredChartCheck::CStoredChartCheck(const CString& settings, CArchive& ar)
    : m_strSettings(settings), m_ar(ar)
{
}

void CStoredChartCheck::LineStyle(int32_t style, const char* line) const
{
    Within(style, 0, 6, CString(line) + " line style");
}

void CStoredChartCheck::LineWidth(int32_t width, const char* line) const
{
    Within(width, 0, 4, CString(line) + " line width");
}

void CStoredChartCheck::PaletteColour(int32_t index, const char* what) const
{
    Within(index, 0, 19, CString(what) + " colour");
}

void CStoredChartCheck::RgbColour(int32_t rgb, const char* what) const
{
    Within(rgb, 0, 0xFFFFFF, CString(what) + " colour");
}

void CStoredChartCheck::Font(int32_t points, int32_t styleBits, const char* text) const
{
    Within(points, 1, 1000, CString(text) + " font size");
    Within(styleBits, 0, 7, CString(text) + " font style");
}

void CStoredChartCheck::Within(int32_t value, int32_t low, int32_t high, const char* what) const
{
    if (value >= low && value <= high)
        return;
    CString text;
    text.Format("The %s settings hold %d as the %s; it runs from %d to %d.", (LPCTSTR)m_strSettings, value,
                what, low, high);
    Refuse(text);
}

void CStoredChartCheck::Finite(float value, const char* what) const
{
    if (std::isfinite(value))
        return;
    CString text;
    text.Format("The %s settings hold %g as the %s; it must be a number.", (LPCTSTR)m_strSettings,
                static_cast<double>(value), what);
    Refuse(text);
}

void CStoredChartCheck::AxisRange(float bottom, float top, const char* axis) const
{
    Finite(bottom, (CString(axis) + " bottom").GetString());
    Finite(top, (CString(axis) + " top").GetString());
    if (bottom != top)
        return;
    CString text;
    text.Format("The %s settings hold the range %g to %g for the %s; its ends must differ.",
                (LPCTSTR)m_strSettings, static_cast<double>(bottom), static_cast<double>(top), axis);
    Refuse(text);
}

void CStoredChartCheck::Refuse(const CString& what) const
{
    CStoredValueException::Throw(what, m_ar.GetFileName());
}
