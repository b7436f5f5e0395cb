#include "displays/LabelPrecision.h"

#include <plotkit.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace
{
// A step a float's last bits short of a power of ten counts as that power.
constexpr double kSlack = 1e-4;

// The power of ten of v's leading digit (v > 0).
int Exponent(double v)
{
    return static_cast<int>(std::floor(std::log10(v) + kSlack));
}

// One more decimal when v's leading digits need it to be written exactly (2.5, 7.5, 1.5); a step
// worked out as a share of a range has no exact short form and gets none.
int HalfDigit(double v)
{
    const double leading = v / std::pow(10.0, Exponent(v));
    const double tenths = leading * 10.0;
    const bool whole = std::fabs(leading - std::round(leading)) < 1e-3 * leading;
    const bool tenth = std::fabs(tenths - std::round(tenths)) < 1e-3 * tenths;
    return !whole && tenth ? 1 : 0;
}

// The power of ten of the last whole digit a label of magnitude v is written with: 0 in fixed
// point, its own power in the power-of-ten form, its prefix's power in the engineering form.
int UnitExponent(double v, int format)
{
    // The engineering form writes values beyond its prefixes in the power-of-ten form.
    if (format == 2 && (v > 1e12 || v < 1e-18))
        format = 1;
    if (format == 1)
        return Exponent(v);
    if (format == 2)
        return 3 * static_cast<int>(std::floor(Exponent(v) / 3.0));
    return 0;
}
} // namespace

int TickLabelPrecision(float from, float to, float step, bool logarithmic, int format, int chosen)
{
    chosen = std::clamp(chosen, 0, 10);
    if (format < 0 || format > 2)
        return chosen;
    int needed = 0;
    if (logarithmic)
    {
        // Labels stand at the lower end times each power of ten: in the power-of-ten and
        // engineering forms they differ by their exponent or prefix; in fixed point the lowest
        // must keep its leading digit.
        const double low = std::min(from, to);
        if (!(low > 0.0) || !std::isfinite(low))
            return chosen;
        needed = HalfDigit(low) + (format == 0 ? std::max(0, -Exponent(low)) : 0);
    }
    else
    {
        const double tick = std::fabs(static_cast<double>(step)) > 0.0 ? std::fabs(static_cast<double>(step))
                                                                       : std::fabs(double(to) - from) / 5.0;
        const double top = std::max(std::fabs(double(from)), std::fabs(double(to)));
        if (!(tick > 0.0) || !std::isfinite(tick) || !(top > 0.0) || !std::isfinite(top))
            return chosen;
        // Neighbouring ticks differ by a step: where two of them are written with the same
        // exponent (or prefix) the labels must write the step's last digit (its leading one, or
        // the one after it for 2.5). The smaller of the highest such pair is a step below the
        // largest magnitude; lower pairs need fewer decimals. A whole step (21) needs none.
        const double pair = top - tick > 0.0 ? top - tick : top;
        needed = std::max(0, UnitExponent(pair, format) - Exponent(tick) + HalfDigit(tick));
    }
    return std::min(std::max(chosen, needed), kMaxLabelPrecision);
}

void FitLabelPrecision(GrDesc* graph, int labels, int axis, int chosen)
{
    if (graph == nullptr || WGGetObjectType(graph, labels) != PK_TYPE_LABELS ||
        WGGetObjectType(graph, axis) != PK_TYPE_AXIS)
        return;
    const int format = WGGetLabelsFormat(graph, labels);
    if (format < 0 || format > 2)
        return;
    float from = 0.0f, to = 0.0f, intercept = 0.0f, step = 0.0f;
    int minor = 0, style = 0;
    WGGetAxisRange(graph, axis, &from, &to, &intercept);
    WGGetAxisTicks(graph, axis, &step, &minor, &style);
    const int precision =
        TickLabelPrecision(from, to, step, WGGetAxisScale(graph, axis) == 1, format, chosen);
    if (precision != WGGetLabelsPrec(graph, labels))
        WGChangeLabelsPrec(graph, labels, precision);
}

BOOL MakeLabelRoom(GrDesc* graph, int labels)
{
    constexpr float kGap = 0.01f;      // between the widest label and the graph's edge
    constexpr float kLeastPlot = 0.1f; // of the graph's width
    constexpr int kLeastPoints = 4;
    const auto* l =
        graph != nullptr ? reinterpret_cast<const LabelsDesc*>(GetObjDesc(graph, labels, nullptr)) : nullptr;
    if (l == nullptr || l->head.type != PK_TYPE_LABELS || l->direction != 0 || l->widest <= 0)
        return FALSE;
    float x1 = 0.0f, y1 = 0.0f, x2 = 0.0f, y2 = 0.0f;
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
    if (!WGGetObjectCoordNorm(graph, labels, &x1, &y1, &x2, &y2) || !(x2 > x1))
        return FALSE;
    WGGetPlotPos(graph, &left, &top, &right, &bottom);
    // Positions 2 and 9 stand right of the axis or the plot, every other one left of it.
    const bool rightSide = l->position == 2 || l->position == 9;
    const float overflow = rightSide ? x2 - (1.0f - kGap) : kGap - x1;
    if (overflow <= 0.001f)
        return FALSE;
    const float shift = std::clamp(right - left - kLeastPlot, 0.0f, overflow);
    if (shift > 0.001f)
    {
        if (rightSide)
            WGChangePlotPos(graph, left, top, right - shift, bottom);
        else
            WGChangePlotPos(graph, left + shift, top, right, bottom);
    }
    // What the plot cannot give the labels find in a smaller font.
    const float rest = overflow - shift;
    const int size = WGGetFontSize(graph, labels);
    if (rest > 0.001f && size > kLeastPoints)
    {
        const float width = x2 - x1;
        const int smaller =
            std::max(kLeastPoints, static_cast<int>(static_cast<float>(size) * (width - rest) / width));
        const char* face = WGGetFontName(graph, labels);
        const std::string name = face != nullptr ? face : "";
        WGChangeFont(graph, labels, name.empty() ? nullptr : name.c_str(), std::min(smaller, size - 1), 0,
                     WGGetFontWeight(graph, labels), WGGetFontItal(graph, labels),
                     WGGetFontUnder(graph, labels));
        InvalidateRect(graph->window, nullptr, TRUE);
        return TRUE;
    }
    return shift > 0.001f ? TRUE : FALSE;
}
