// The meter's record, creators and accessors, its geometry and the mapping of values to angles.
// Angles are whole degrees counted counter-clockwise from 3 o'clock; the scale's maximum lies at the
// start angle and its minimum at the end angle, which is always above the start angle.
#include "Meters.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace trendkit
{
namespace
{

// Palette indices that WRSetMeter copies into zoneColours when zones are on and the caller passes
// no zone colours.
constexpr SHORT kDefaultZones[3] = {10, 12, 11}; // light green, light red, light cyan

// Logical units per horizontal pixel, never below 1, so the "one pixel" margins added by callers
// are never zero or negative.
int Pixel(GrDesc* graph)
{
    return std::max(graph->unitsPerPixelX, 1);
}

// True only for a real build DC that is neither the metafile DC nor used while a print copy
// exists; only then does SetMeterGeometry snap the radius and centre to exact pixels.
bool Snaps(GrDesc* graph, HDC dc)
{
    return dc != nullptr && dc != graph->metafileDc && graph->printCopy == nullptr;
}

// Degrees per unit of the range (0 for an empty range, which maps everything to the start).
void SetMeterScale(MeterDesc* m)
{
    // The span is taken in double before dividing. Since endAngle is above startAngle,
    // degreesPerUnit is positive for a rising scale and negative for a reversed one. Example:
    // angles 0..270, range 0..100 gives 2.7 degrees per unit.
    const double span = static_cast<double>(m->maximum) - m->minimum;
    m->degreesPerUnit = span == 0 ? 0.0f : static_cast<float>((m->endAngle - m->startAngle) / span);
    m->direction = m->maximum > m->minimum ? 1 : -1;
}

void SetMeterAngles(MeterDesc* m, int start, int end)
{
    // Angles beyond a few turns are folded back so the shorts hold them.
    start %= 360;
    // C++ % keeps the sign, so both angles now lie strictly between -360 and 360. Example: start
    // 100, end -300 stays -300 here, then the next step lifts it to 60.
    end %= 360;
    if (end < start - 360)
        end += 360;
    m->startAngle = static_cast<SHORT>(start);
    // Equal angles, or angles one turn apart, mean a full dial. Example: 90 and 90 become 90..450.
    // Otherwise a lower end is lifted by a turn, so 300..30 becomes 300..390.
    if (end == start || end == start + 360)
    {
        m->fullCircle = 1;
        end = start + 360;
    }
    else
    {
        if (end < start)
            end += 360;
        m->fullCircle = 0;
    }
    m->endAngle = static_cast<SHORT>(end);
    // The scale must be recomputed whenever the angles change, because degreesPerUnit depends on
    // the angular span.
    SetMeterScale(m);
}

void SetEndPoints(GrDesc* graph, MeterDesc* m)
{
    const double lw = graph->logWidth, lh = graph->logHeight;
    // The float end points stay in the same fractional units as cx, cy, rx and ry. The sine is
    // subtracted from cy so that angles run counter-clockwise when y grows downward.
    m->floatStart[0] = static_cast<float>(m->cx + CosDeg(m->startAngle) * m->rx);
    m->floatStart[1] = static_cast<float>(m->cy - SinDeg(m->startAngle) * m->ry);
    m->floatEnd[0] = static_cast<float>(m->cx + CosDeg(m->endAngle) * m->rx);
    m->floatEnd[1] = static_cast<float>(m->cy - SinDeg(m->endAngle) * m->ry);
    // The logical-unit points are the float points scaled by the graph's logical size and
    // truncated toward zero.
    m->startPoint = {static_cast<LONG>(std::trunc(lw * m->floatStart[0])),
                     static_cast<LONG>(std::trunc(lh * m->floatStart[1]))};
    m->endPoint = {static_cast<LONG>(std::trunc(lw * m->floatEnd[0])),
                   static_cast<LONG>(std::trunc(lh * m->floatEnd[1]))};
}

// Puts the high and low alarm limits on the dial using MeterAngle's formula. The alarm arrays are
// indexed by the alarm constant minus one.
void SetZoneAngles(MeterDesc* m)
{
    const DynDataSetDesc* set = m->rt.dataSet;
    if (set == nullptr)
        return;
    // Adding 0.5 before truncating rounds to the nearest degree when the product is not negative.
    // Example: angles 0..270, range 0..100, high limit 80 gives (100-80)*2.7 = 54, so highAngle is
    // 54. A low limit of 20 gives 216.
    const double high = m->startAngle + std::trunc((m->maximum - set->alarms[RT_ALARM_HIGH - 1].limit) *
                                                       static_cast<double>(m->degreesPerUnit) +
                                                   0.5);
    const double low = m->startAngle + std::trunc((m->maximum - set->alarms[RT_ALARM_LOW - 1].limit) *
                                                      static_cast<double>(m->degreesPerUnit) +
                                                  0.5);
    // Limits outside the scale are pinned to the nearer end of the dial, so a zone never extends
    // past it.
    m->highAngle = static_cast<SHORT>(std::clamp<double>(high, m->startAngle, m->endAngle));
    m->lowAngle = static_cast<SHORT>(std::clamp<double>(low, m->startAngle, m->endAngle));
}

// The reference value may sit up to 4 degrees beyond either end of the dial. Its whole-degree
// angle, sine and cosine go to needles[1].
void SetReferenceNeedle(MeterDesc* m)
{
    const double a = std::clamp(MeterAngle(m, m->reference), m->startAngle - 4.0, m->endAngle + 4.0);
    const int i = static_cast<int>(std::trunc(a));
    m->needles[1].angle = static_cast<SHORT>(i);
    m->needles[1].sine = static_cast<float>(SinDeg(i));
    m->needles[1].cosine = static_cast<float>(CosDeg(i));
    // Needle 0 starts at the reference with its previous position equal to its current one, so no
    // movement is recorded yet.
    MeterNeedle& n = m->needles[0];
    n.angle = n.previousAngle = m->needles[1].angle;
    n.sine = n.previousSine = m->needles[1].sine;
    n.cosine = n.previousCosine = m->needles[1].cosine;
}

void SetInnerRadius(MeterDesc* m)
{
    // Example with no zones: radius 100, tickLength 10, bandWidth 6 gives 100 - 12 - 6 = 82, where
    // 5*10/4 truncates to 12. A zone wider than a tick takes the zone's width instead. The result
    // is never negative.
    if (m->tickPosition == 4)
        m->innerRadius = static_cast<int>(std::trunc(m->radius * 0.9)) - m->bandWidth;
    else if (!m->zones || m->zoneWidth <= m->tickLength)
        m->innerRadius = m->radius - (5 * m->tickLength) / 4 - m->bandWidth;
    else
        m->innerRadius = m->radius - m->zoneWidth - m->tickLength - m->bandWidth;
    m->innerRadius = std::max(m->innerRadius, 0);
}

// Lengths follow the meter's value range, one needle per value. Each later needle is half a tick
// shorter than the one before.
void SetNeedleLengths(GrDesc* graph, MeterDesc* m)
{
    int first = 0, last = -1;
    MeterValueRange(m, &first, &last);
    for (int v = first; v <= last; ++v)
    {
        const int k = v - first;
        MeterNeedle& n = m->needles[k];
        // Example: radius 100, tickLength 10, one unit per pixel gives 94 for the first needle and
        // 89 for the second.
        n.length = std::max(m->radius - ((k + 1) * m->tickLength / 2 + Pixel(graph)), 0);
        // Only needle styles 4 and 5 get a tail, half the needle's length.
        n.tail = m->needleStyle >= 4 ? n.length / 2 : 0;
    }
}

// Where the meter may draw: the ticks and labels may reach past the dial, by a tick and the labels'
// room.
RECT MeterInk(GrDesc* graph, const MeterDesc* m)
{
    RECT r = m->rt.head.extent;
    // Example: tickLength 10, capHeight 8, one unit per pixel grows each side by 35 horizontally,
    // and by 26 plus one vertical pixel unit vertically.
    GrowRect(&r, m->tickLength + 3 * m->capHeight + Pixel(graph),
             m->tickLength + 2 * m->capHeight + graph->unitsPerPixelY);
    return r;
}

// Invalidates where the meter draws on the window (without erasing) and asks the next paint to lay
// the meter out again.
void InvalidateMeter(GrDesc* graph, MeterDesc* m)
{
    // The flag is set before the early return, so the next layout happens even when there is no
    // window to invalidate.
    m->regeometry = 1;
    if (graph->buildDc == nullptr || graph->window == nullptr)
        return;
    RECT r = MeterInk(graph, m);
    // The RECT is converted as two POINTs. The mapping mode may flip an axis, so the corners are
    // reordered before invalidating.
    LPtoDP(graph->buildDc, reinterpret_cast<POINT*>(&r), 2);
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.top > r.bottom)
        std::swap(r.top, r.bottom);
    InvalidateRect(graph->window, &r, FALSE);
}

void UpdateMeter(GrDesc* graph, RtObjDesc* object)
{
    auto* m = reinterpret_cast<MeterDesc*>(object);
    DynDataSetDesc* set = m->rt.dataSet;
    // Nothing is drawn until the meter has a background bitmap, a data set and a build DC, or
    // while a print copy exists.
    if (m->background == nullptr || set == nullptr || graph->buildDc == nullptr || graph->printCopy)
        return;
    SetGraphClip(graph, graph->buildDc);
    int first = 0, last = -1;
    MeterValueRange(m, &first, &last);
    bool redraw = false;
    for (int v = first; v <= last; ++v)
    {
        // An unchanged value is skipped unless a readout is shown, since the readout text is
        // redrawn on every update.
        if (set->current[v] == set->previous[v] && !m->readout)
            continue;
        // A needle meter has one needle per value. Arc and pie meters move only needle 0, because
        // needle 1 holds the reference.
        MeterNeedle& n = m->needles[m->rt.head.subKind == METER_NEEDLE ? v - first : 0];
        double a = MeterAngle(m, set->current[v]);
        // A non-finite value parks the needle 4 degrees past the end of the dial.
        if (!std::isfinite(a))
            a = m->endAngle + 4.0;
        // The angle is bounded to ±32000 before conversion, so the whole-degree value fits the
        // needle's SHORT.
        int i = static_cast<int>(std::trunc(std::clamp(a, -32000.0, 32000.0)));
        // A fractional angle still moves the needle even when its whole degree is unchanged,
        // because MoveNeedle interpolates the sine and cosine from the fraction.
        if (i == n.angle && !m->readout && a == i)
            continue;
        bool clamped = false;
        if (i < m->startAngle - 4 || i > m->endAngle + 4)
        {
            i = std::clamp(i, m->startAngle - 4, m->endAngle + 4);
            a = i;
            clamped = true;
        }
        const bool moved = i != n.angle || a != i;
        MoveNeedle(&n, a, i);
        // A needle pinned past an end repaints only when its whole angle actually changed. A value
        // that stays out of range therefore does not repaint on every update.
        if ((!clamped && moved) || m->readout || (clamped && n.previousAngle != n.angle))
            redraw = true;
    }
    // All changed needles are redrawn together, once per update.
    if (redraw)
        DrawMeterMoving(graph, graph->buildDc, m);
}

void ReleaseMeter(GrDesc*, RtObjDesc* object)
{
    auto* m = reinterpret_cast<MeterDesc*>(object);
    // Each handle is set to null after deletion, so a second release deletes nothing.
    for (HBITMAP* bitmap : {&m->background, &m->scratch})
    {
        if (*bitmap)
            DeleteObject(*bitmap);
        *bitmap = nullptr;
    }
}

BOOL CopyMeter(GrDesc*, const RtObjDesc*, RtObjDesc* copy)
{
    // The copy draws its own background when it is painted.
    auto* m = reinterpret_cast<MeterDesc*>(copy);
    // With both handles null, ReleaseMeter on the copy deletes nothing until the copy has made its
    // own bitmaps.
    m->background = m->scratch = nullptr;
    m->movedCount = -1;
    return TRUE;
}

DynDataSetDesc* BoundMeter(RtObjDesc* object)
{
    return object->dataSet;
}

bool HitMeter(GrDesc*, RtObjDesc* object, POINT p, RECT*)
{
    // Hits are tested against the extent rectangle alone, not the round dial.
    return PointInRect(object->head.extent, p);
}

// index is a value index of the data set. The colour comes from the needle chosen the same way as
// in UpdateMeter. Values outside the meter's range give false and leave colour untouched.
bool MeterColour(RtObjDesc* object, int index, COLORREF* colour)
{
    auto* m = reinterpret_cast<MeterDesc*>(object);
    int first = 0, last = -1;
    MeterValueRange(m, &first, &last);
    if (index < first || index > last)
        return false;
    *colour = m->needles[m->rt.head.subKind == METER_NEEDLE ? index - first : 0].colour;
    return true;
}

// The meter `number` of a graph; null after message 56 (no object, when `report`) or 29.
MeterDesc* MeterObject(GrDesc* graph, WORD number, bool report)
{
    // A graph that fails LiveGraph gives null without a message. A non-meter object is always
    // reported, whatever report is.
    if (!LiveGraph(graph))
        return nullptr;
    ObjDesc* head = GetObjDesc(graph, number, nullptr);
    if (head == nullptr)
    {
        if (report)
            ErrHdlr(PK_MSG_BAD_OBJECT, 0, nullptr);
        return nullptr;
    }
    if (head->type != RT_TYPE_METER)
    {
        ReportIllFunc(head);
        return nullptr;
    }
    // This cast is valid only because of the type check above.
    return reinterpret_cast<MeterDesc*>(head);
}

void SetCapHeight(GrDesc* graph, MeterDesc* m)
{
    HDC dc = graph->buildDc;
    if (dc == nullptr)
        return;
    // The font height is set negative from the current point size, so GDI matches the character
    // height rather than the cell height.
    m->font.logFont.lfHeight = -PointsToLogSize(graph, dc, m->font.currentSize);
    HFONT old = static_cast<HFONT>(GetCurrentObject(dc, OBJ_FONT));
    ConfigureText(graph, dc, &m->font, WGGetRGBColor(m->font.colorIndex));
    TEXTMETRIC tm{};
    // Cap height is the ascent minus the internal leading. If there is no DC or the metrics call
    // fails, the previous capHeight is kept.
    if (GetTextMetricsA(dc, &tm))
        m->capHeight = tm.tmAscent - tm.tmInternalLeading;
    // Reselecting the original font returns whatever ConfigureText left selected. That font is
    // deleted only if it differs from the original.
    HGDIOBJ made = SelectObject(dc, old);
    if (made && made != old)
        DeleteObject(made);
}

} // namespace

MeterDesc* AsMeter(ObjDesc* object)
{
    // A checked cast that accepts null and reports nothing, unlike MeterObject.
    return object && object->type == RT_TYPE_METER ? reinterpret_cast<MeterDesc*>(object) : nullptr;
}

void MeterValueRange(const MeterDesc* m, int* first, int* last)
{
    // With no data set the count is 0, which leaves last at -1 and every loop over the range
    // empty.
    const int count = m->rt.dataSet ? m->rt.dataSet->valueCount : 0;
    // A negative valueIndex covers all values up to METER_MAX_NEEDLES. Example: 5 values with 4
    // needles gives 0..3. Index 2 gives 2..2. Index 7 with 5 values gives 7..6, an empty range.
    if (m->valueIndex < 0)
    {
        *first = 0;
        *last = std::min(count, static_cast<int>(METER_MAX_NEEDLES)) - 1;
    }
    else
    {
        *first = m->valueIndex;
        *last = m->valueIndex < count ? m->valueIndex : m->valueIndex - 1;
    }
}

double MeterAngle(const MeterDesc* m, double value)
{
    // The result is neither rounded nor clamped, and it is not finite for a non-finite value, so
    // callers must bound it. Example: angles 0..270, range 0..100, value 50 gives 135. With
    // degreesPerUnit 0 every value lands on startAngle.
    return m->startAngle + (m->maximum - value) * static_cast<double>(m->degreesPerUnit);
}

void MoveNeedle(MeterNeedle* n, double a, int i)
{
    // The old angle, sine and cosine are kept so the drawing code has the needle's previous
    // position.
    n->previousAngle = n->angle;
    n->previousSine = n->sine;
    n->previousCosine = n->cosine;
    n->angle = static_cast<SHORT>(i);
    // floor is used rather than trunc, so negative angles interpolate between the right pair of
    // degrees. Example: -2.5 gives base -3 and fraction 0.5. For 30.25, the sine lies a quarter of
    // the way from sin 30° to sin 31°.
    const double base = std::floor(a);
    const double f = a - base;
    const int b = static_cast<int>(base);
    n->sine = static_cast<float>(SinDeg(b) + f * (SinDeg(b + 1) - SinDeg(b)));
    n->cosine = static_cast<float>(CosDeg(b) + f * (CosDeg(b + 1) - CosDeg(b)));
}

void SetMeterGeometry(GrDesc* graph, MeterDesc* m, float cx, float cy, float diameter)
{
    HDC dc = graph->buildDc;
    const bool snaps = Snaps(graph, dc);
    m->rx = diameter / 2;
    // ry is rx rescaled by the device aspect ratio, so the dial keeps the same pixel radius in
    // both directions. Example: devWidth 800, devHeight 400 and rx 0.1 give ry 0.2.
    m->ry = graph->devHeight > 0 ? m->rx * graph->devWidth / graph->devHeight : m->rx;
    m->cx = cx;
    m->cy = cy;
    const double lw = graph->logWidth, lh = graph->logHeight;
    int r = static_cast<int>(std::trunc(lw * m->rx));
    if (snaps)
        WGExactPixel(dc, &r, nullptr);
    m->radius = std::max(r, 0);
    // tickLength is the diameter in logical units times tickFraction. Example: radius 100 with
    // fraction 0.05 gives 10.
    m->tickLength = static_cast<int>(std::trunc(2.0 * m->radius * m->tickFraction));
    m->floatRect[0] = cx - m->rx;
    m->floatRect[1] = cy - m->ry;
    m->floatRect[2] = cx + m->rx;
    m->floatRect[3] = cy + m->ry;
    int x = static_cast<int>(std::trunc(lw * cx)), y = static_cast<int>(std::trunc(lh * cy));
    if (snaps)
        WGExactPixel(dc, &x, &y);
    m->centre = {x, y};
    // The end points depend on cx, cy, rx and ry, so they are refreshed after those are set.
    SetEndPoints(graph, m);
    const int px = Pixel(graph), py = std::max(graph->unitsPerPixelY, 1);
    // The right and bottom edges extend one pixel past the radius.
    m->dial = {x - m->radius, y - m->radius, x + m->radius + px, y + m->radius + py};
    // A meter with a border keeps the extent WRSetMeterBorder gave it. Otherwise the extent covers
    // the dial, the ticks when shown, and outside labels (position 4), kept between one pixel from
    // the left and two pixels from the right of the graph.
    if (m->borderKind == 0)
    {
        RECT e = m->dial;
        if (m->tickPosition != 0)
            GrowRect(&e, m->tickLength, m->tickLength);
        if (m->labelPosition == 4)
            GrowRect(&e, 3 * m->capHeight, 2 * m->capHeight);
        e.left = std::max<LONG>(e.left, px);
        e.right = std::min<LONG>(e.right, graph->logWidth - 2 * px);
        m->rt.head.extent = e;
    }
}

void RelayoutNeedles(GrDesc* graph, MeterDesc* m, float previousRx)
{
    // The zone width scales with the radius. Example: zoneWidth 12 with rx going from 0.1 to 0.15
    // gives 18. Passing the current rx keeps it unchanged.
    if (m->zones && previousRx > 0)
        m->zoneWidth = static_cast<int>(std::trunc(m->zoneWidth * m->rx / previousRx + 0.5));
    // Only needle styles 2 and above have a hub that grows with the radius. Styles 0 and 1 keep
    // their pixel-based hubs.
    if (m->needleStyle >= 2)
        m->hubSize = static_cast<int>(std::trunc(m->radius * 0.05 * 2));
    // Arc and pie meters have no needle lengths to recompute, only the inner radius of their band.
    if (m->rt.head.subKind != METER_NEEDLE)
    {
        SetInnerRadius(m);
        return;
    }
    SetNeedleLengths(graph, m);
    int first = 0, last = -1;
    MeterValueRange(m, &first, &last);
    const DynDataSetDesc* set = m->rt.dataSet;
    for (int v = first; v <= last && set; ++v)
    {
        // NaN passes through std::clamp unchanged, which is why the finiteness check follows the
        // clamp.
        double a = std::clamp(MeterAngle(m, set->current[v]), m->startAngle - 4.0, m->endAngle + 4.0);
        if (!std::isfinite(a))
            a = m->endAngle + 4.0;
        MoveNeedle(&m->needles[v - first], a, static_cast<int>(std::trunc(a)));
    }
}

void RegisterMeterType()
{
    RtObjectType kind;
    kind.type = RT_TYPE_METER;
    kind.size = sizeof(MeterDesc);
    kind.release = ReleaseMeter;
    kind.copy = CopyMeter;
    kind.boundSet = BoundMeter;
    kind.hitBox = HitMeter;
    kind.valueColour = MeterColour;
    kind.edit = EditMeter;
    // Adapts MeterInk to the ink-area callback signature.
    kind.inkArea = [](GrDesc* graph, RtObjDesc* object, RECT* area)
    { *area = MeterInk(graph, reinterpret_cast<MeterDesc*>(object)); };
    RegisterRtType(kind);
}

} // namespace trendkit

using namespace trendkit;

namespace
{

// A positive major step; a step of 0 or less (or none) becomes the whole range, so the scale always
// ends.
float SoundStep(float step, float minimum, float maximum)
{
    // Example: step -2 over 0..50 gives 50. Step NaN over 5..5 gives 1.
    const float range = std::fabs(maximum - minimum);
    if (std::isfinite(step) && step > 0)
        return step;
    return range > 0 ? range : 1.0f;
}

} // namespace

WORD WINAPI WRSetMeter(GrDesc* graph, int slot, int valueIndex, float minimum, float maximum, float cx, float cy,
                       float diameter, int startAngle, int endAngle, int needleStyle, const int* colours,
                       float tickFraction, float majorStep, int minorTicks, int tickPosition, int labelPosition,
                       int labelDecimals, int readout, int readoutDecimals, int scaleArc, int units, int zones,
                       float zoneWidth, const int* zoneColours)
{
    static const char kName[] = " - WRSetMeter";
    DynDataSetDesc* set = GetDynDataSet(slot);
    if (set == nullptr || !LiveGraph(graph))
        return 0;
    // Any negative index becomes -1, meaning every value of the set.
    valueIndex = std::max(valueIndex, -1);
    // A value the set does not have, a needle past the last one, or a scale without a range is
    // refused.
    if (valueIndex >= set->valueCount || valueIndex >= RT_MAX_VALUES || !std::isfinite(minimum) ||
        !std::isfinite(maximum) || minimum == maximum || !(diameter > 0) || needleStyle < 0 || needleStyle > 5)
    {
        ErrHdlr(PK_MSG_ILLEGAL_PARAMETER, 2, kName);
        return 0;
    }
    // Every meter is created as a needle meter. ValueMeter changes the sub-kind afterwards.
    auto* m = reinterpret_cast<MeterDesc*>(AllocRTObject(graph, RT_TYPE_METER, METER_NEEDLE));
    if (m == nullptr)
        return 0;
    m->face = graph->background;
    m->minimum = minimum;
    m->maximum = maximum;
    // The major step is always positive after SoundStep, so tick loops over the scale end.
    m->majorStep = SoundStep(majorStep, minimum, maximum);
    m->minorTicks = static_cast<SHORT>(std::clamp(minorTicks, 0, 100));
    m->tickPosition = static_cast<SHORT>(tickPosition);
    m->labelPosition = static_cast<SHORT>(labelPosition);
    m->valueIndex = static_cast<signed char>(valueIndex);
    m->rt.dataSet = set;
    if (Lib().top)
        m->font = Lib().top->defaultFont;
    // Clearing the text fields stops the meter's font from pointing at the default font's text
    // buffer.
    m->font.text = nullptr;
    m->font.textCapacity = 0;
    m->labelDecimals = static_cast<signed char>(std::clamp(labelDecimals, 0, 9));
    m->readout = readout ? 1 : 0;
    m->readoutDecimals = static_cast<signed char>(std::clamp(readoutDecimals, 0, 9));
    m->scaleArc = scaleArc ? 1 : 0;
    m->units = units ? 1 : 0;
    m->zones = zones ? 1 : 0;
    m->rt.head.draw = PaintMeter;
    m->rt.update = UpdateMeter;
    m->borderKind = 0;
    // The cap height must be known before SetMeterGeometry, which uses it to size the extent for
    // outside labels.
    SetCapHeight(graph, m);
    // The tick fraction and angles are set before the geometry, because tickLength and the end
    // points are derived from them there.
    m->tickFraction = std::isfinite(tickFraction) ? std::clamp(tickFraction, 0.0f, 0.5f) : 0.0f;
    SetMeterAngles(m, startAngle, endAngle);
    SetMeterGeometry(graph, m, cx, cy, diameter);
    if (m->zones)
    {
        for (int i = 0; i < 3; ++i)
            m->zoneColours[i] = zoneColours ? static_cast<SHORT>(zoneColours[i]) : kDefaultZones[i];
        // A zone width given as a fraction of the diameter, or else three fifths of a tick.
        // Example: tickLength 10 gives 6.
        m->zoneWidth = zoneWidth > 0 ? static_cast<int>(std::trunc(2.0 * m->radius * zoneWidth))
                                     : (m->tickLength * 3) / 5;
    }
    else
        m->zoneColours[0] = m->zoneColours[1] = m->zoneColours[2] = -1;
    const int px = Pixel(graph);
    m->needleStyle = static_cast<BYTE>(needleStyle);
    m->bandWidth = needleStyle == 1 ? 2 * px + 1 : px;
    const int hub = static_cast<int>(std::trunc(m->radius * 0.05));
    switch (needleStyle)
    {
    case 0: m->hubSize = 3 * px; break;
    case 1: m->hubSize = 5 * px; break;
    case 2:
    case 3: m->hubSize = static_cast<int>(std::trunc(m->radius * 0.05 * 2)); break;
    // Example: radius 50 gives hubs of 5 for styles 2 and 3, and 2*2 = 4 for styles 4 and 5.
    default: m->hubSize = 2 * hub; break;
    }
    m->borderLine.paletteIndex = -1;
    m->borderLine.window = graph->window;
    SetNeedleLengths(graph, m);
    int first = 0, last = -1;
    MeterValueRange(m, &first, &last);
    for (int v = first; v <= last; ++v)
    {
        MeterNeedle& n = m->needles[v - first];
        // Needles start resting at endAngle, the scale's minimum, with no movement recorded.
        n.angle = n.previousAngle = m->endAngle;
        n.sine = n.previousSine = static_cast<float>(SinDeg(m->endAngle));
        n.cosine = n.previousCosine = static_cast<float>(CosDeg(m->endAngle));
        // A single-value meter takes colours[0]. Otherwise colours is indexed by the value index.
        // With no colours, index 0 is used.
        const int index = colours ? (first == last ? colours[0] : colours[v]) : 0;
        n.colourIndex = static_cast<SHORT>(index);
        n.colour = WGGetRGBColor(index);
    }
    // Zone angles need degreesPerUnit, which SetMeterAngles has already set.
    if (m->zones)
        SetZoneAngles(m);
    const WORD number = CommitRTObject(graph);
    // If committing fails, the allocation is abandoned. The graph and set counters change only
    // after a successful commit.
    if (number == 0)
    {
        AbandonRTObject(graph);
        return 0;
    }
    ++graph->realTimeCount;
    if (graph->page)
        graph->page->hasRealTimeObjects = 1;
    ++set->useCount;
    return number;
}

namespace
{

WORD ValueMeter(GrDesc* graph, int subtype, int slot, int valueIndex, float minimum, float maximum,
                float reference, float cx, float cy, float diameter, int startAngle, int endAngle, int valueColour,
                int backgroundColour, float bandFraction, float tickFraction, float majorStep, int minorTicks,
                int tickPosition, int labelDecimals, int readout, int readoutDecimals, int scaleArc, int units,
                int zones, float zoneWidth, const int* zoneColours)
{
    // Arc and pie meters always show a single value, so a negative index becomes value 0.
    valueIndex = std::max(valueIndex, 0);
    const int colours[2] = {valueColour, backgroundColour};
    // Needle style 0 with labels outside. Since the range holds a single value, only colours[0] is
    // applied to a needle here.
    const WORD number = WRSetMeter(graph, slot, valueIndex, minimum, maximum, cx, cy, diameter, startAngle,
                                   endAngle, 0, colours, tickFraction, majorStep, minorTicks, tickPosition, 4,
                                   labelDecimals, readout, readoutDecimals, scaleArc, units, zones, zoneWidth,
                                   zoneColours);
    // The new object is looked up by its number so its sub-kind can be changed from the needle
    // kind WRSetMeter gave it.
    MeterDesc* m = number ? AsMeter(GetObjDesc(graph, number, nullptr)) : nullptr;
    if (m == nullptr)
        return 0;
    m->rt.head.subKind = static_cast<SHORT>(subtype);
    if (subtype == METER_ARC)
        m->bandWidth = bandFraction > 0 ? static_cast<int>(std::trunc(2.0 * m->radius * bandFraction))
                                        : (m->tickLength * 3) / 5;
    // The sub-kind is no longer METER_NEEDLE, so the band's inner radius is computed here, after
    // any band width change.
    SetInnerRadius(m);
    m->reference = reference;
    SetReferenceNeedle(m);
    m->needles[0].colourIndex = static_cast<SHORT>(valueColour);
    m->needles[0].colour = WGGetRGBColor(valueColour);
    m->needles[1].colourIndex = static_cast<SHORT>(backgroundColour);
    // A negative background colour index stores colour 0.
    m->needles[1].colour = backgroundColour >= 0 ? WGGetRGBColor(backgroundColour) : 0;
    return number;
}

} // namespace

WORD WINAPI WRSetArcMeter(GrDesc* graph, int slot, int valueIndex, float minimum, float maximum, float reference,
                          float cx, float cy, float diameter, int startAngle, int endAngle, int valueColour,
                          int backgroundColour, float bandWidth, float tickFraction, float majorStep,
                          int minorTicks, int tickPosition, int labelDecimals, int readout, int readoutDecimals,
                          int scaleArc, int units, int zones, float zoneWidth, const int* zoneColours)
{
    return ValueMeter(graph, METER_ARC, slot, valueIndex, minimum, maximum, reference, cx, cy, diameter,
                      startAngle, endAngle, valueColour, backgroundColour, bandWidth, tickFraction, majorStep,
                      minorTicks, tickPosition, labelDecimals, readout, readoutDecimals, scaleArc, units, zones,
                      zoneWidth, zoneColours);
}

WORD WINAPI WRSetPieMeter(GrDesc* graph, int slot, int valueIndex, float minimum, float maximum, float reference,
                          float cx, float cy, float diameter, int startAngle, int endAngle, int valueColour,
                          int backgroundColour, float tickFraction, float majorStep, int minorTicks,
                          int tickPosition, int labelDecimals, int scaleArc, int zones, float zoneWidth,
                          const int* zoneColours)
{
    // Pie meters are passed no band fraction, no readout and no units.
    return ValueMeter(graph, METER_PIE, slot, valueIndex, minimum, maximum, reference, cx, cy, diameter,
                      startAngle, endAngle, valueColour, backgroundColour, 0, tickFraction, majorStep, minorTicks,
                      tickPosition, labelDecimals, 0, 0, scaleArc, 0, zones, zoneWidth, zoneColours);
}

void WINAPI WRSetMeterBorder(GrDesc* graph, WORD number, float cx, float cy, float width, float height,
                             COLORREF face, int kind, int colourIndex, int borderWidth)
{
    MeterDesc* m = MeterObject(graph, number, false);
    if (m == nullptr)
        return;
    // The face colour is stored even when the kind is 0. The early return then leaves the extent
    // as SetMeterGeometry made it.
    m->face = face;
    m->borderKind = static_cast<BYTE>(std::clamp(kind, 0, 3));
    if (m->borderKind == 0)
        return;
    SetLine(graph, graph->buildDc, &m->borderLine, 6, colourIndex,
            colourIndex >= 0 ? WGGetRGBColor(colourIndex) : 0, borderWidth);
    m->borderLine.paletteIndex = static_cast<SHORT>(colourIndex);
    m->borderLine.window = graph->window;
    const int x = static_cast<int>(std::trunc(graph->logWidth * static_cast<double>(cx)));
    const int y = static_cast<int>(std::trunc(graph->logHeight * static_cast<double>(cy)));
    const int wl = static_cast<int>(std::trunc(graph->logWidth * static_cast<double>(width)));
    const int hl = static_cast<int>(std::trunc(graph->logHeight * static_cast<double>(height)));
    RECT& e = m->rt.head.extent;
    e.left = x - wl / 2;
    e.right = x + wl / 2;
    // Kind 2 uses the width in logical units for the height too. Example: logWidth 1000 and width
    // 0.2 give 200 both ways. Halving an odd size drops one unit on each side.
    e.top = y - (m->borderKind == 2 ? wl : hl) / 2;
    e.bottom = y + (m->borderKind == 2 ? wl : hl) / 2;
}

int WINAPI WRChangeMeterRange(GrDesc* graph, WORD number, float minimum, float maximum, float reference,
                              int redraw)
{
    MeterDesc* m = MeterObject(graph, number, false);
    if (m == nullptr)
        return 0;
    // An empty range has no scale: refused, the old one stays.
    if (!std::isfinite(minimum) || !std::isfinite(maximum) || minimum == maximum)
    {
        ErrHdlr(PK_MSG_ILLEGAL_PARAMETER, 2, " - WRChangeMeterRange");
        return 0;
    }
    m->minimum = minimum;
    m->maximum = maximum;
    SetMeterScale(m);
    // A major step larger than the new range is cut to the range. Example: step 20 over 0..10
    // becomes 10.
    if (std::fabs(maximum - minimum) < m->majorStep)
        m->majorStep = std::fabs(maximum - minimum);
    if (m->zones)
        SetZoneAngles(m);
    // Only arc and pie meters have a reference needle.
    if (m->rt.head.subKind != METER_NEEDLE)
    {
        m->reference = reference;
        SetReferenceNeedle(m);
    }
    if (redraw)
        InvalidateMeter(graph, m);
    return 1;
}

int WINAPI WRGetMeterRange(GrDesc* graph, WORD number, float* minimum, float* maximum, float* reference)
{
    MeterDesc* m = MeterObject(graph, number, false);
    if (m == nullptr)
        return 0;
    if (minimum)
        *minimum = m->minimum;
    if (maximum)
        *maximum = m->maximum;
    if (reference)
        *reference = m->reference;
    return 1;
}

int WINAPI WRChangeMeterTicks(GrDesc* graph, WORD number, float tickFraction, float majorStep, int minorTicks,
                              int tickPosition, int redraw)
{
    MeterDesc* m = MeterObject(graph, number, false);
    if (m == nullptr)
        return 0;
    if (std::isfinite(tickFraction))
        m->tickFraction = std::clamp(tickFraction, 0.0f, 0.5f);
    // tickLength is recomputed even when the fraction was not finite and stayed unchanged.
    m->tickLength = static_cast<int>(std::trunc(2.0 * m->radius * m->tickFraction));
    // A step larger than the range, or of 0 or less, is ignored: the old step stays.
    if (std::isfinite(majorStep) && majorStep > 0 && majorStep <= std::fabs(m->maximum - m->minimum))
        m->majorStep = majorStep;
    m->minorTicks = static_cast<SHORT>(std::clamp(minorTicks, 0, 100));
    bool forced = false;
    // A borderless meter whose tick position changes always repaints. Its extent is grown to
    // include ticks when they were hidden before, and is never shrunk here.
    if (m->borderKind == 0 && m->tickPosition != tickPosition)
    {
        if (m->tickPosition == 0)
        {
            RECT e = m->dial;
            GrowRect(&e, m->tickLength, m->tickLength);
            m->rt.head.extent = UnitedRect(m->rt.head.extent, e);
        }
        forced = true;
    }
    m->tickPosition = static_cast<SHORT>(tickPosition);
    if (redraw || forced)
        InvalidateMeter(graph, m);
    return 1;
}

int WINAPI WRGetMeterTicks(GrDesc* graph, WORD number, float* tickFraction, float* majorStep, int* minorTicks,
                           int* tickPosition)
{
    MeterDesc* m = MeterObject(graph, number, true);
    if (m == nullptr)
        return 0;
    if (tickFraction)
        *tickFraction = m->tickFraction;
    if (majorStep)
        *majorStep = m->majorStep;
    if (minorTicks)
        *minorTicks = m->minorTicks;
    if (tickPosition)
        *tickPosition = m->tickPosition;
    return 1;
}

int WINAPI WRGetMeterCenter(GrDesc* graph, WORD number, float* cx, float* cy, float* diameter)
{
    MeterDesc* m = MeterObject(graph, number, true);
    if (m == nullptr)
        return 0;
    if (cx)
        *cx = m->cx;
    if (cy)
        *cy = m->cy;
    if (diameter)
        *diameter = 2 * m->rx;
    return 1;
}

int WINAPI WRChangeMeterCenter(GrDesc* graph, WORD number, float cx, float cy, float diameter, int redraw)
{
    MeterDesc* m = MeterObject(graph, number, true);
    if (m == nullptr)
        return 0;
    // Bad geometry returns 0 without a message.
    if (!(diameter > 0) || !std::isfinite(cx) || !std::isfinite(cy))
        return 0;
    // Invalidating before and after the move repaints both the old area and the new one.
    if (redraw)
        InvalidateMeter(graph, m);
    // The old rx is kept so RelayoutNeedles can scale the zone width.
    const float previous = m->rx;
    SetMeterGeometry(graph, m, cx, cy, diameter);
    RelayoutNeedles(graph, m, previous);
    if (redraw)
        InvalidateMeter(graph, m);
    return 1;
}

int WINAPI WRGetMeterAngles(GrDesc* graph, WORD number, int* startAngle, int* endAngle)
{
    MeterDesc* m = MeterObject(graph, number, true);
    if (m == nullptr)
        return 0;
    if (startAngle)
        *startAngle = m->startAngle;
    if (endAngle)
        *endAngle = m->endAngle;
    return 1;
}

int WINAPI WRChangeMeterAngles(GrDesc* graph, WORD number, int startAngle, int endAngle, int redraw)
{
    MeterDesc* m = MeterObject(graph, number, true);
    if (m == nullptr)
        return 0;
    SetMeterAngles(m, startAngle, endAngle);
    // SetMeterAngles leaves the end points alone, so they are refreshed here.
    SetEndPoints(graph, m);
    if (m->zones)
        SetZoneAngles(m);
    if (m->rt.head.subKind != METER_NEEDLE)
        SetReferenceNeedle(m);
    else
        RelayoutNeedles(graph, m, m->rx);
    if (redraw)
        InvalidateMeter(graph, m);
    return 1;
}
