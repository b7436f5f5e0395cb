// Axis labels: one label at each major tick of an axis object, as a number, a string of a list, a
// month name or a weekday name. The labels take their ticks from the axis at every paint and keep
// their extent (the widest label) for the titles beside them.
#include "PlotkitInternal.h"
#include "win32/textfield.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace plotkit
{
namespace
{

constexpr int kMonthNames = 96;   // string ids of "January" .. "December"
constexpr int kWeekdayNames = 80; // string ids of "Sunday" .. "Saturday"

// Fixed-point text with n decimals.
std::string FixedText(double v, int n)
{
    // Rounds v to float before formatting, so labels carry at most a float's precision.
    return ftoa(static_cast<float>(v), n, 0);
}

// Mantissa with n decimals, "x10" and the power of ten, as two parts: "1.5x10" and "-3".
void PowerText(double v, int n, std::string* mantissa, std::string* exponent)
{
    // The mantissa keeps the "x10" marker and the exponent gets the rest. A text without the
    // marker is all mantissa, with an empty exponent.
    const std::string text = ftoa(static_cast<float>(v), n, 1);
    const size_t at = text.find("x10");
    *mantissa = text.substr(0, at == std::string::npos ? text.size() : at + 3);
    *exponent = at == std::string::npos ? std::string() : text.substr(at + 3);
}

// Follows the object number kept in head.xAxis. Null when that number holds no object or holds
// something other than an axis, and every caller then returns without laying anything out.
const AxisDesc* LabelledAxis(GrDesc* graph, const LabelsDesc* l)
{
    ObjDesc* o = ObjectAt(graph, l->head.xAxis);
    return o && o->type == PK_TYPE_AXIS ? reinterpret_cast<const AxisDesc*>(o) : nullptr;
}

// Abbreviating keeps the first three characters of the name, so a month name cut to 9 characters
// and then abbreviated still gives three.
std::string NameText(UINT id, bool abbreviate)
{
    std::string name = LoadText(id).substr(0, 9); // read into a 10-byte buffer
    if (abbreviate && name.size() > 3)
        name.resize(3);
    return name;
}

// Builds one numeric label from the format. 1 is a power of ten, 2 is a value scaled to a metric
// prefix, 5 is clock time from seconds, and any other format is fixed-point. Only format 1 fills
// the exponent part.
LabelItem NumberText(LabelsDesc* l, double v, bool automatic)
{
    int format = l->format;
    // The prefix form handles neither zero nor very large or very small values, so zero falls back
    // to fixed-point and the rest to a power of ten.
    if (format == 2 && (v == 0 || std::fabs(v) > 1e12 || std::fabs(v) < 1e-18))
        format = v == 0 ? 0 : 1;
    // A value this close to zero reads as a plain "0" rather than a power-of-ten form.
    if (format == 1 && std::fabs(v) <= 1e-40)
        return {0, 0, "0", {}};
    if (format == 1)
    {
        LabelItem t;
        PowerText(v, l->precision, &t.main, &t.exponent);
        // A "+" sign is dropped and a "-0" exponent becomes "0", so only negative powers show a
        // sign.
        if (!t.exponent.empty() && t.exponent[0] == '+')
            t.exponent.erase(0, 1);
        if (t.exponent == "-0")
            t.exponent = "0";
        return t;
    }
    if (format == 2)
    {
        static const char* const large[] = {"", "K", "M", "G", "T"};
        static const char* const small[] = {"", "m", "u", "n", "p", "f", "a"};
        double scaled = v;
        const char* prefix = "";
        // Values above 1 are divided by 1000 up to four times, and values at or below 1 are
        // multiplied by 1000 up to six times. For example, 1500 gives 1.5 with "K", 0.002 gives 2
        // with "m", and exactly 1 keeps no prefix.
        const bool big = std::fabs(v) > 1;
        if (big)
        {
            int k = 0;
            while (std::fabs(scaled) >= 1000 && k < 4)
                scaled /= 1000, ++k;
            prefix = large[k];
        }
        else
        {
            int k = 0;
            while (std::fabs(scaled) < 1 && k < 6)
                scaled *= 1000, ++k;
            prefix = small[k];
        }
        // With automatic precision, a scaled large value gets one decimal if it has a fraction of
        // at least 0.001, otherwise none; small values get none. For example, 1500 gives 1.5,
        // precision 1, and "1.5K". The choice is written back to the object, so it carries over to
        // the next label.
        if (automatic)
        {
            const double whole = std::trunc(scaled);
            l->precision = static_cast<signed char>(big && std::fabs(scaled - whole) >= 0.001 ? 1 : 0);
        }
        return {0, 0, FixedText(scaled, l->precision) + prefix, {}};
    }
    if (format == 5)
    {
        // Clamping before the conversion keeps huge values inside a long long. For example, 3725
        // seconds gives "01:02:05" and -65 gives "-00:01:05".
        long long s = static_cast<long long>(std::clamp(v, -1e15, 1e15));
        const bool negative = s < 0;
        s = negative ? -s : s;
        char text[64];
        std::snprintf(text, sizeof text, "%s%02lld:%02lld:%02lld", negative ? "-" : "", s / 3600, s / 60 % 60,
                      s % 60);
        // Cut to 9 characters, so a negative time with three-digit hours loses its last digit.
        return {0, 0, std::string(text).substr(0, 9), {}};
    }
    return {0, 0, FixedText(v, l->precision), {}};
}

// Width in the units of the DC's current font and mapping, so it must be measured after the font
// the text is drawn in is selected.
int TextWidth(HDC dc, const std::string& text)
{
    SIZE size{};
    GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &size);
    return size.cx;
}

// Where the labels of an axis stand across it, and how they are aligned.
struct Across
{
    bool isX = true;
    UINT align = TA_BASELINE;
    int at = 0; // y of an X axis's labels, x of a Y axis's
};

} // namespace

// Works out one item per labelled tick, with its text and anchor point, without drawing. As side
// effects it sets the labels' extent band beside the axis and may rewrite l->precision when
// precision is automatic. Items come out in tick order, and skipped ticks leave no gap entry.
std::vector<LabelItem> PlaceLabels(GrDesc* graph, HDC dc, LabelsDesc* l)
{
    std::vector<LabelItem> items;
    const AxisDesc* axis = LabelledAxis(graph, l);
    if (axis == nullptr)
        return items;
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    const int h = tm.tmHeight;
    int px = 1, py = 1;
    GetAbsPix(graph, &px, &py);

    const bool isX = axis->direction == 1;
    const bool log = axis->scale == 1;
    const float from = isX ? axis->xMin : axis->yMin;
    const float to = isX ? axis->xMax : axis->yMax;
    // A log axis is reversed when its log bounds run downward; a linear one when its max is below
    // its min. This only decides which end a replaced last label is pinned to.
    const bool reversed = log ? axis->logMax < axis->logMin : to < from;
    const RECT plot = graph->plot;
    const RECT ax = Ordered(axis->head.extent);
    const double length = isX ? plot.right - plot.left : plot.bottom - plot.top;

    int n = 0;
    const double step = axis->tickStep;
    const double low = std::min(axis->logMin, axis->logMax);
    // A log axis has one tick per decade. For example, logMin 1 and logMax 1000 give n = 3, so
    // ticks 0 to 3 sit at 1, 10, 100 and 1000. Non-positive bounds give n = 0, a single tick.
    if (log)
        n = (axis->logMin > 0 && axis->logMax > 0)
                ? static_cast<int>(std::lround(std::fabs(std::log10(double(axis->logMax) / axis->logMin))))
                : 0;
    else
        n = axis->tickCount;
    // Flag 1 drops the last tick's label.
    if (l->lastLabel == 1)
        --n;

    // Position along the axis (logical x for an X axis, y for a Y axis) of a value.
    auto along = [&](double v) -> double
    {
        double t = 0;
        if (log)
            t = (v > 0 && axis->logMin > 0 && axis->logMax > 0 && axis->logMax != axis->logMin)
                    ? std::log10(v / axis->logMin) / std::log10(double(axis->logMax) / axis->logMin)
                    : 0;
        else
            t = to != from ? (v - from) / (double(to) - from) : 0;
        // t is the fraction of the range: 0 at from, 1 at to. For example, a 0 to 10 X axis over a
        // plot from 100 to 500 puts 2.5 at 200. Y positions count up from plot.bottom.
        return isX ? plot.left + t * length : plot.bottom - t * length;
    };
    // A linear tick's value is its index times the step from the first tick; what the sum leaves
    // of a tick at zero (a float's last bits) is zero, so no label reads "-0.0".
    auto valueOf = [&](int i) -> double
    {
        if (log)
            return low * std::pow(10.0, i);
        const double v = i * step + axis->firstTick;
        return std::fabs(v) < std::fabs(step) * 1e-5 ? 0.0 : v;
    };

    // Writes the labels' own extent through this reference. LayoutLabels later widens it to the
    // label texts.
    RECT& rect = l->head.extent;
    int across = 0;
    if (isX)
    {
        // The X band reaches one text height past both plot ends so the centred end labels fall
        // inside it.
        rect.left = plot.left - h;
        rect.right = plot.right + h;
        switch (l->position)
        {
        // Positions 4 and 7 put the baseline just above the axis or the plot top. Position 6 and
        // the default put it 7/8 of a text height below the plot bottom or the axis.
        case 4:
            across = ax.top - 2 * py;
            break;
        case 6:
            across = plot.bottom + 7 * h / 8;
            break;
        case 7:
            across = plot.top - 2 * py;
            break;
        default:
            across = ax.bottom + 7 * h / 8;
            break;
        }
        // The band runs one text height up from a tenth of a height below the baseline.
        rect.bottom = across + h / 10;
        rect.top = rect.bottom - h;
    }
    else
    {
        // Only the side of a Y band facing the axis is set here. LayoutLabels sets the far side
        // from the widest label.
        rect.top = plot.top - h / 2;
        rect.bottom = plot.bottom + h / 2;
        switch (l->position)
        {
        case 2:
            across = ax.right + 2 * px;
            rect.left = ax.right;
            break;
        case 8:
            across = plot.left - 4 * px;
            rect.right = across;
            break;
        case 9:
            across = plot.right + 4 * px;
            rect.left = plot.right + 2 * px;
            break;
        default:
            across = ax.left - 2 * px;
            rect.right = across;
            break;
        }
    }

    // The label at the crossing of the other axis is left out, unless the labels stand outside the
    // plot area or that axis lies at the plot's edge on the labels' side.
    bool skipCrossing = !(isX ? l->position > 5 : l->position > 7);
    if (skipCrossing)
    {
        const float oMin = isX ? axis->yMin : axis->xMin, oMax = isX ? axis->yMax : axis->xMax;
        const float at = isX ? axis->yIntercept : axis->xIntercept;
        const bool otherReversed = oMax < oMin;
        // atLow and atHigh tell whether the other axis's intercept sits at or beyond its low or
        // high bound, taking a reversed range into account. In that case this axis lies on the
        // plot's edge.
        const bool atLow = otherReversed ? at >= oMin : at <= oMin;
        const bool atHigh = otherReversed ? at <= oMax : at >= oMax;
        const bool lowSide = isX ? l->position == 0 : l->position == 1;
        const bool highSide = isX ? l->position == 4 : l->position == 2;
        if ((lowSide && atLow) || (highSide && atHigh))
            skipCrossing = false;
    }
    // The value on this axis where the other axis crosses it, which is the label compared against
    // for skipping.
    const double crossing = isX ? axis->xIntercept : axis->yIntercept;

    // Automatic precision.
    const bool automatic = l->kind == 0 && !l->precisionFixed;
    // Format 2 is left out here because NumberText picks its precision per label.
    if (automatic && l->format != 2)
    {
        // On a log scale the fixed-point decimals cover the lowest decade. For example, low 0.01
        // gives floor(log10) = -2, so 2 decimals, while low 100 gives 0.
        if (l->format == 1)
            l->precision = log ? 0 : 1;
        else if (log)
            l->precision = static_cast<signed char>(
                low > 0 ? std::max(0, -static_cast<int>(std::floor(std::log10(low)))) : 0);
        else
            l->precision = static_cast<signed char>(GetPrec(static_cast<float>(step)));
    }

    // Only numeric labels start at tick 0. String and name labels start at firstIndex, leaving the
    // ticks before it unlabelled, and they count their text from there.
    const int first = l->kind == 0 ? 0 : l->firstIndex;
    for (int i = first; i <= n; ++i)
    {
        double pos = along(valueOf(i));
        LabelItem item;
        if (l->kind == 0)
        {
            const double v = valueOf(i);
            // Flag 2 replaces the last tick's number with lastText, pinned to the plot's high end:
            // right or top, or the opposite end when the axis is reversed.
            if (i == n && l->lastLabel == 2)
            {
                item.main = l->lastText;
                pos = isX ? (reversed ? plot.left : plot.right) : (reversed ? plot.bottom : plot.top);
            }
            else
            {
                // The tolerance is relative: to the value on a log axis, to the step on a linear
                // one. This lets float residue still match the crossing.
                const double tolerance = log ? std::fabs(v) * 1e-5 : std::fabs(step) * 1e-4;
                if (skipCrossing && std::fabs(v - crossing) <= tolerance)
                    continue;
                item = NumberText(l, v, automatic);
            }
        }
        else if (l->kind == 1)
        {
            // String labels stop at the first tick whose fixed-size slot would run past the block.
            // The block size is checked only when stringsSize is known.
            if (l->strings == nullptr)
                break;
            const size_t offset = static_cast<size_t>(i - first) * PK_LABEL_STRING;
            if (l->stringsSize && offset + PK_LABEL_STRING > l->stringsSize)
                break;
            // Reads up to one byte short of a slot, so an unterminated slot still yields a bounded
            // string.
            item.main.assign(l->strings + offset, strnlen(l->strings + offset, PK_LABEL_STRING - 1));
        }
        else if (l->kind == 2)
            item.main = NameText(kMonthNames + (l->precision + i - first) % 12, l->precisionFixed);
        else
            item.main = NameText(kWeekdayNames + (l->precision + i - first) % 7, l->precisionFixed);
        if (isX)
        {
            item.x = static_cast<int>(pos);
            item.y = across;
        }
        else
        {
            item.x = across;
            // Y labels lower their baseline by a fraction of the text height from the tick so the
            // text sits around it. The fraction is 3/8 for numbers and 1/4 for names.
            item.y = static_cast<int>(pos) + (l->kind == 0 ? 3 * h / 8 : h / 4);
        }
        items.push_back(std::move(item));
    }
    return items;
}

namespace
{

// Lays the labels out along their axis and, unless the graph is building, draws them; keeps the
// widest label in the object's extent.
void LayoutLabels(GrDesc* graph, HDC dc, LabelsDesc* l)
{
    const AxisDesc* axis = LabelledAxis(graph, l);
    if (axis == nullptr)
        return;
    // While the graph is building, only the geometry (items, widths, extent) is worked out and
    // nothing is drawn.
    const bool draw = !graph->building;
    // When the labels flash, they are drawn in the graph's background colour.
    const COLORREF color = l->head.flash ? graph->background : WGGetRGBColor(l->font.colorIndex);
    TextFont font(dc, l->font.logFont, color);
    // Widths start again from zero at each layout, except when drawing into a metafile, where the
    // widths already found are kept and only grown.
    if (!graph->metafileDc)
        l->widest = l->widestExponent = 0;
    const std::vector<LabelItem> items = PlaceLabels(graph, dc, l);

    const bool isX = axis->direction == 1;
    UINT align = TA_BASELINE | TA_CENTER;
    if (!isX)
        align = TA_BASELINE | ((l->position == 2 || l->position == 9) ? TA_LEFT : TA_RIGHT);
    // Masking with TA_CENTER isolates both horizontal alignment bits, so each test matches exactly
    // one of left, right or centre.
    const bool rightAligned = (align & TA_CENTER) == TA_RIGHT;
    const bool centred = (align & TA_CENTER) == TA_CENTER;
    LOGFONT small = l->font.logFont;
    // The exponent font is two thirds of the label height and raised by three fifths of that. For
    // example, lfHeight -24 gives -16 and a raise of 9.
    small.lfHeight = l->font.logFont.lfHeight * 2 / 3;
    const int raise = std::abs(small.lfHeight) * 3 / 5;
    const UINT oldAlign = SetTextAlign(dc, align);
    for (const LabelItem& item : items)
    {
        const int mainWidth = TextWidth(dc, item.main);
        int exponentWidth = 0;
        if (!item.exponent.empty())
        {
            // The power of ten is raised, in a font two thirds of the label's.
            TextFont exponentFont(dc, small, color);
            exponentWidth = TextWidth(dc, item.exponent);
            if (draw)
            {
                // The exponent starts where the main text ends: half its width right of a centred
                // anchor or a full width right of a left one. When right-aligned, it ends at the
                // anchor instead and the main text shifts left by the exponent's width.
                int ex = item.x;
                if (centred)
                    ex = item.x + mainWidth / 2;
                else if (!rightAligned)
                    ex = item.x + mainWidth;
                SetTextAlign(dc, TA_BASELINE | (rightAligned ? TA_RIGHT : TA_LEFT));
                TextOut(dc, ex, item.y - raise, item.exponent.c_str(),
                        static_cast<int>(item.exponent.size()));
                // The alignment is restored before the main text is drawn, since the exponent
                // changed it.
                SetTextAlign(dc, align);
            }
            l->widestExponent = std::max(l->widestExponent, exponentWidth);
        }
        if (draw)
        {
            const int mx = rightAligned ? item.x - exponentWidth : item.x;
            TextOut(dc, mx, item.y, item.main.c_str(), static_cast<int>(item.main.size()));
        }
        // widest counts the exponent too, so the titles beside the labels clear the whole label.
        l->widest = std::max(l->widest, mainWidth + exponentWidth);
        if (isX)
        {
            // The end labels, centred on the plot's corners, reach past it by half their width and
            // their power of ten beyond that, raised above the text.
            RECT& rect = l->head.extent;
            const int half = mainWidth / 2 + 1;
            rect.left = std::min<LONG>(rect.left, item.x - half);
            rect.right = std::max<LONG>(rect.right, item.x + half + exponentWidth);
            if (exponentWidth > 0)
                rect.top = std::min<LONG>(rect.top, item.y - raise - std::abs(small.lfHeight));
        }
    }
    SetTextAlign(dc, oldAlign);
    // Y extents grow away from the axis: a right-aligned column keeps its right edge at the anchor
    // and reaches left by the widest label.
    if (!isX)
    {
        RECT& rect = l->head.extent;
        if (rightAligned)
            rect.left = rect.right - l->widest;
        else
            rect.right = rect.left + l->widest;
    }
}

// Draw callback of the type; it lays out the graph's current object.
void DrawLabels(GrDesc* graph, HDC dc)
{
    if (auto* l = reinterpret_cast<LabelsDesc*>(graph->currentObject))
        LayoutLabels(graph, dc, l);
}

// The edit copy gets a strings block of its own when the labels own theirs.
BOOL CopyLabels(GrDesc*, const ObjDesc* source, ObjDesc* copy)
{
    auto* c = reinterpret_cast<LabelsDesc*>(copy);
    // Only a copy that owns its strings block needs a block of its own; borrowed strings stay
    // shared.
    if (!c->ownsStrings || c->stringsHandle == nullptr)
        return TRUE;
    HGLOBAL block = WGCopyMem(reinterpret_cast<const LabelsDesc*>(source)->stringsHandle);
    // On failure the copy drops the block handle it carries, so releasing the copy frees no block
    // that the source still uses.
    if (block == nullptr)
    {
        c->stringsHandle = nullptr;
        c->strings = nullptr;
        c->ownsStrings = 0;
        return FALSE;
    }
    c->stringsHandle = block;
    c->strings = static_cast<char*>(GlobalLock(block));
    return TRUE;
}

void ReleaseLabels(GrDesc*, ObjDesc* object)
{
    auto* l = reinterpret_cast<LabelsDesc*>(object);
    // Only an owned block is freed; a caller's block is left to the caller. Clearing the fields
    // makes a second release free nothing.
    if (l->ownsStrings && l->stringsHandle)
        GlobalFree(l->stringsHandle);
    l->stringsHandle = nullptr;
    l->strings = nullptr;
    l->ownsStrings = 0;
}

// Registers the labels type at static initialisation. Hit pass 2 makes the picker try labels with
// the frames, after lines and symbols.
const bool kLabelsRegistered = []
{
    PlotObjectType type{};
    type.type = PK_TYPE_LABELS;
    type.size = sizeof(LabelsDesc);
    type.draw = DrawLabels;
    type.rescale = RescaleObjectFont;
    type.hitPass = 2;
    type.copy = CopyLabels;
    type.release = ReleaseLabels;
    RegisterOwnObjectType(type);
    return true;
}();

// A labels object of the given kind on an axis of a graph being built; null after message 54 when
// the number is not an axis of the graph.
LabelsDesc* NewLabels(GrDesc* graph, HDC dc, int axis, int position, int kind)
{
    if (!CheckGraph(graph))
        return nullptr;
    ObjDesc* target = axis >= 1 && axis <= graph->capacity ? ObjectAt(graph, axis) : nullptr;
    if (target == nullptr || target->type != PK_TYPE_AXIS)
    {
        ErrHdlr(54, 0, nullptr);
        return nullptr;
    }
    const auto* a = reinterpret_cast<const AxisDesc*>(target);
    // The direction is read before NewObjDesc, while target still points at the axis.
    const SHORT direction = a->direction;
    TopDesc* top = Lib().top;
    auto* l = reinterpret_cast<LabelsDesc*>(NewObjDesc(graph, PK_TYPE_LABELS, 1));
    if (l == nullptr || top == nullptr)
        return nullptr;
    l->font = top->defaultFont;
    // The labels get their own font text slot rather than the default font's.
    l->font.text = nullptr;
    l->font.textCapacity = 0;
    // Zero escapement and orientation keep the labels horizontal.
    l->font.logFont.lfEscapement = l->font.logFont.lfOrientation = 0;
    l->head.xAxis = static_cast<SHORT>(axis);
    l->direction = direction;
    // Position 3 means the default side: 0 for an X axis, 1 for a Y axis.
    l->position = static_cast<SHORT>(position == 3 ? (direction == 1 ? 0 : 1) : position);
    l->kind = static_cast<SHORT>(kind);
    HDC use = dc ? dc : GetMappedDC(graph);
    MapGraph(graph, use);
    // A negative lfHeight asks the font mapper for a character height of that size.
    l->font.logFont.lfHeight = -PointsToLogSize(graph, use, l->font.currentSize);
    if (!dc)
        ReleaseDC(graph->window, use);
    return l;
}

// Counts a new labels object and lays it out once (geometry only). Returns its number.
int FinishLabels(GrDesc* graph, HDC dc, LabelsDesc* l)
{
    // The object counts only once committed; a failed commit returns 0 with nothing laid out.
    const int number = CommitObjDesc(graph);
    if (number == 0)
        return 0;
    HDC use = dc ? dc : GetMappedDC(graph);
    MapGraph(graph, use);
    LayoutLabels(graph, use, l);
    if (!dc)
        ReleaseDC(graph->window, use);
    return number;
}

void SetLastText(LabelsDesc* l, const char* text)
{
    // At most 12 characters, as documented: a longer text is cut there.
    kel::CopyToField(l->lastText, kel::FieldText(text), kel::Overlong::Cut);
}

bool IsLabelsType(int type)
{
    return type == PK_TYPE_LABELS || type == 105;
}

// The labels object an accessor works on: null for a null graph, after message 56 for no object and
// message 29 for another type.
LabelsDesc* LabelsFor(GrDesc* graph, int number)
{
    if (graph == nullptr)
        return nullptr;
    ObjDesc* o = FindObject(graph, number);
    if (o == nullptr)
        return nullptr;
    if (!IsLabelsType(o->type))
    {
        ReportIllFunc(o);
        return nullptr;
    }
    return reinterpret_cast<LabelsDesc*>(o);
}

int NameLabels(GrDesc* graph, HDC dc, int axis, int position, int firstIndex, int first, int count,
               BOOL abbreviate, int kind)
{
    LabelsDesc* l = NewLabels(graph, dc, axis, position, kind);
    if (l == nullptr)
        return 0;
    l->firstIndex = static_cast<BYTE>(std::max(0, firstIndex));
    // For name labels, precision holds the starting name and precisionFixed holds the abbreviate
    // flag. A first of 0 or less counts as 1. For example, first day 9 with count 7 gives (9-1) %
    // 7 = 1, the second weekday.
    l->precision = static_cast<signed char>(((first <= 0 ? 1 : first) - 1) % count);
    l->precisionFixed = abbreviate ? 1 : 0;
    return FinishLabels(graph, dc, l);
}

} // namespace
} // namespace plotkit

using namespace plotkit;

int WINAPI WGLabelAxis(GrDesc* graph, HDC dc, int axis, int position, int format, int precision,
                       int lastLabel, const char* lastText)
{
    LabelsDesc* l = NewLabels(graph, dc, axis, position, 0);
    if (l == nullptr)
        return 0;
    l->format = static_cast<SHORT>(format);
    l->precisionFixed = precision >= 0 ? 1 : 0;
    // A negative precision means automatic. Others are capped at 127 to fit a signed char.
    l->precision = static_cast<signed char>(precision >= 0 ? std::min(precision, 127) : 0);
    l->lastLabel = static_cast<SHORT>(lastLabel);
    // lastText is set only for flag 2, the only flag under which it is shown.
    if (lastLabel == 2)
        SetLastText(l, lastText);
    return FinishLabels(graph, dc, l);
}

// Commits without a layout and hands back the object, for the caller to fill in strings before the
// first paint.
LabelsDesc* WINAPI StartLabs(GrDesc* graph, HDC dc, int axis, int position, int firstIndex, int* number)
{
    LabelsDesc* l = NewLabels(graph, dc, axis, position, 1);
    if (l == nullptr)
    {
        if (number)
            *number = 0;
        return nullptr;
    }
    l->firstIndex = static_cast<BYTE>(std::max(0, firstIndex));
    const int n = CommitObjDesc(graph);
    if (number)
        *number = n;
    return n ? l : nullptr;
}

int WINAPI WGLabelAxisStrings(GrDesc* graph, HDC dc, int axis, int position, int firstIndex, HGLOBAL strings)
{
    LabelsDesc* l = NewLabels(graph, dc, axis, position, 1);
    if (l == nullptr)
        return 0;
    l->firstIndex = static_cast<BYTE>(std::max(0, firstIndex));
    // The caller's block is locked and its size bounds the slot reads. ownsStrings is not set, so
    // ReleaseLabels and CopyLabels leave the block to the caller.
    l->stringsHandle = strings;
    l->strings = strings ? static_cast<char*>(GlobalLock(strings)) : nullptr;
    l->stringsSize = strings ? static_cast<UINT>(GlobalSize(strings)) : 0;
    return FinishLabels(graph, dc, l);
}

int WINAPI WGLabelAxisStringsPtr(GrDesc* graph, HDC dc, int axis, int position, int firstIndex, char* strings)
{
    LabelsDesc* l = NewLabels(graph, dc, axis, position, 1);
    if (l == nullptr)
        return 0;
    l->firstIndex = static_cast<BYTE>(std::max(0, firstIndex));
    // The caller's pointer is used at every paint, so its text must outlive the labels.
    l->strings = strings;
    return FinishLabels(graph, dc, l);
}

int WINAPI WGLabelAxisStringsNew(GrDesc* graph, HDC dc, int axis, int position, int firstIndex,
                                 const char* text)
{
    if (text == nullptr)
        return 0;
    // The text is cut into 42-byte strings in a block of the labels' own; the caller's text is
    // left as it is.
    const size_t length = std::strlen(text);
    // The zeroed block is always at least one byte longer than the text, so the copy, made without
    // its terminator, still ends in a zero.
    const size_t size =
        (length > PK_LABEL_STRING ? length / PK_LABEL_STRING * PK_LABEL_STRING + 43 : 1260) + 1;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    if (block == nullptr)
    {
        ErrHdlr(53, 0, nullptr);
        return 0;
    }
    auto* copy = static_cast<char*>(GlobalLock(block));
    std::memcpy(copy, text, length);
    SplitString(copy, PK_LABEL_STRING);
    LabelsDesc* l = NewLabels(graph, dc, axis, position, 1);
    if (l == nullptr)
    {
        // The block is freed here because the labels never took it.
        GlobalFree(block);
        return 0;
    }
    l->firstIndex = static_cast<BYTE>(std::max(0, firstIndex));
    l->stringsHandle = block;
    l->strings = copy;
    l->stringsSize = static_cast<UINT>(size);
    // Marked owned, so ReleaseLabels frees the block and CopyLabels duplicates it.
    l->ownsStrings = 1;
    return FinishLabels(graph, dc, l);
}

int WINAPI WGLabelAxisMonth(GrDesc* graph, HDC dc, int axis, int position, int firstIndex, int firstMonth,
                            BOOL abbreviate)
{
    return NameLabels(graph, dc, axis, position, firstIndex, firstMonth, 12, abbreviate, 2);
}

int WINAPI WGLabelAxisDayWk(GrDesc* graph, HDC dc, int axis, int position, int firstIndex, int firstDay,
                            BOOL abbreviate)
{
    return NameLabels(graph, dc, axis, position, firstIndex, firstDay, 7, abbreviate, 3);
}

int WINAPI WGGetLastLabelFlag(GrDesc* graph, int number)
{
    LabelsDesc* l = LabelsFor(graph, number);
    return l ? l->lastLabel : 0;
}

const char* WINAPI WGGetLastLabelText(GrDesc* graph, int number)
{
    LabelsDesc* l = LabelsFor(graph, number);
    // The text is returned only for flag 2. It points into the object and lasts as long as the
    // object does.
    return l && l->lastLabel == 2 ? l->lastText : nullptr;
}

BOOL WINAPI WGChangeLastLabel(GrDesc* graph, int number, int flag, const char* text)
{
    LabelsDesc* l = LabelsFor(graph, number);
    if (l == nullptr)
        return FALSE;
    l->lastLabel = static_cast<SHORT>(flag);
    // A null text keeps the current last text.
    if (text)
        SetLastText(l, text);
    return TRUE;
}

int WINAPI WGGetLabelsPos(GrDesc* graph, int number)
{
    LabelsDesc* l = LabelsFor(graph, number);
    return l ? l->position : 0;
}

BOOL WINAPI WGChangeLabelsPos(GrDesc* graph, int number, int position)
{
    LabelsDesc* l = LabelsFor(graph, number);
    if (l == nullptr)
        return FALSE;
    l->position = static_cast<SHORT>(position);
    return TRUE;
}

int WINAPI WGGetLabelsFormat(GrDesc* graph, int number)
{
    LabelsDesc* l = LabelsFor(graph, number);
    return l ? l->format : 0;
}

BOOL WINAPI WGChangeLabelsFormat(GrDesc* graph, int number, int format)
{
    LabelsDesc* l = LabelsFor(graph, number);
    if (l == nullptr)
        return FALSE;
    // Clock time (5) is given at creation only; the message names the call as the library's
    // string table always has.
    if (format < 0 || format > 4)
    {
        ErrHdlr(30, 2, "HXChangeLabelsFormat");
        return FALSE;
    }
    l->format = static_cast<SHORT>(format);
    return TRUE;
}

int WINAPI WGGetLabelsPrec(GrDesc* graph, int number)
{
    LabelsDesc* l = LabelsFor(graph, number);
    return l ? l->precision : 0;
}

BOOL WINAPI WGChangeLabelsPrec(GrDesc* graph, int number, int precision)
{
    LabelsDesc* l = LabelsFor(graph, number);
    if (l == nullptr)
        return FALSE;
    // Setting a precision also fixes it, which turns off automatic precision for numeric labels.
    l->precision = static_cast<signed char>(std::clamp(precision, 0, 127));
    l->precisionFixed = 1;
    return TRUE;
}
