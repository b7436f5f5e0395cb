// The meter's drawing, in two layers. The static layer (face, border, zones, scale, units, scale arc
// and the background band or sector) is drawn once per paint; on the screen it is kept as a bitmap of
// the meter's rectangle, drawn over a copy of what the graph shows there, so that the corners around
// a round or rounded face keep the graph's own pixels whatever colour the face has. The moving layer
// (needles, value sector or band, read-out) is drawn over a copy of that bitmap kept beside it and
// put on the screen from there, without flicker. A needle meter's update touches only where its
// needles and read-out were and are: the face comes back there in the copy, the layer is drawn anew
// and those parts go to the screen. Printing and metafiles get both layers straight, in the same
// order.
#include "Meters.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <iterator>
#include <cstring>
#include <new>
#include <vector>

namespace trendkit
{
namespace
{

int PixelX(GrDesc* graph)
{
    return std::max(graph->unitsPerPixelX, 1);
}

int PixelY(GrDesc* graph)
{
    return std::max(graph->unitsPerPixelY, 1);
}

bool OnScreen(GrDesc* graph, HDC dc)
{
    // An enhanced metafile records the graph without marking it: its DC says what it is.
    const DWORD kind = GetObjectType(dc);
    return graph->printCopy == nullptr && dc != graph->metafileDc && !IsCopying(graph) && kind != OBJ_METADC &&
           kind != OBJ_ENHMETADC;
}

POINT At(POINT c, int r, double s, double co)
{
    return {c.x + static_cast<LONG>(std::trunc(r * co)), c.y - static_cast<LONG>(std::trunc(r * s))};
}

POINT AtDegrees(POINT c, int r, int a)
{
    return At(c, r, SinDeg(a), CosDeg(a));
}

void SelectStock(HDC dc, int id)
{
    if (HGDIOBJ old = SelectObject(dc, GetStockObject(id)))
        DeleteObject(old);
}

void SolidPen(GrDesc* graph, HDC dc, COLORREF colour, int width)
{
    const LOGPEN pen{PS_SOLID, {width, 0}, colour};
    SelectPenIndirect(graph, dc, &pen);
}

void LinePen(GrDesc* graph, HDC dc, const LineDesc& line)
{
    LOGPEN pen{};
    pen.lopnStyle = static_cast<UINT>(line.style);
    pen.lopnWidth.x = line.widthX;
    pen.lopnColor = line.color;
    SelectPenIndirect(graph, dc, &pen);
}

// The object rectangle on the device and its exact logical origin and size there.
struct Place
{
    POINT origin; // logical
    SIZE logical;
    SIZE device;
};

bool PlaceOf(HDC dc, const RECT& extent, Place* place)
{
    POINT p[2] = {{extent.left, extent.top}, {extent.right, extent.bottom}};
    LPtoDP(dc, p, 2);
    const LONG left = std::min(p[0].x, p[1].x), right = std::max(p[0].x, p[1].x);
    const LONG top = std::min(p[0].y, p[1].y), bottom = std::max(p[0].y, p[1].y);
    place->device = {right - left, bottom - top};
    if (place->device.cx <= 0 || place->device.cy <= 0 || place->device.cx > 8192 || place->device.cy > 8192)
        return false;
    POINT q[2] = {{left, top}, {right, bottom}};
    DPtoLP(dc, q, 2);
    place->origin = q[0];
    place->logical = {q[1].x - q[0].x, q[1].y - q[0].y};
    return true;
}

// A memory DC holding `bitmap`, mapped at the graph's scale with `origin` on its pixel (0, 0).
HDC MeterDC(GrDesc* graph, HDC dc, HBITMAP bitmap, POINT origin)
{
    HDC memory = CreateCompatibleDC(dc);
    if (memory == nullptr)
        return nullptr;
    SelectObject(memory, bitmap);
    MapMeter(graph, memory, origin);
    return memory;
}

void FreeMeterDC(HDC memory)
{
    if (memory == nullptr)
        return;
    CleanGDI(memory);
    DeleteDC(memory);
}

// A band between radius r and r + width from a1 to a2 degrees counter-clockwise.
void FillArcBand(HDC dc, int width, POINT c, int r, int a1, int a2)
{
    if (a1 == a2)
        return;
    if (a2 < a1)
        a2 += 360;
    const int n = std::min(a2 - a1, 720);
    std::vector<POINT> points;
    try
    {
        points.resize(2 * static_cast<size_t>(n) + 2);
    }
    catch (const std::bad_alloc&)
    {
        ErrHdlr(PK_MSG_NO_MEMORY, 0, nullptr);
        return;
    }
    for (int k = 0; k <= n; ++k)
    {
        points[k] = AtDegrees(c, r + width, a1 + k);
        points[2 * n + 1 - k] = AtDegrees(c, r, a1 + k);
    }
    Polygon(dc, points.data(), static_cast<int>(points.size()));
}

double MiddleAngle(const MeterDesc* m)
{
    return (m->startAngle + m->endAngle) / 2.0;
}

bool UpperHalf(const MeterDesc* m)
{
    double mid = std::fmod(MiddleAngle(m), 360.0);
    if (mid < 0)
        mid += 360;
    return mid >= 0 && mid <= 180;
}

// The meter's outline in the pen and brush selected: the dial's circle without a border, else the
// rectangle, ellipse or rounded rectangle (corners a tenth of the width) of the object.
void DrawMeterBorder(HDC dc, const MeterDesc* m)
{
    const RECT& e = m->rt.head.extent;
    const int corner = (e.right - e.left) / 10;
    switch (m->borderKind)
    {
    case 0: Ellipse(dc, m->dial.left, m->dial.top, m->dial.right, m->dial.bottom); break;
    case 1: Rectangle(dc, e.left, e.top, e.right, e.bottom); break;
    case 2: Ellipse(dc, e.left, e.top, e.right, e.bottom); break;
    default: RoundRect(dc, e.left, e.top, e.right, e.bottom, corner, corner); break;
    }
}

void DrawMeterFace(GrDesc* graph, HDC dc, MeterDesc* m, bool screen)
{
    TopDesc* top = graph->page ? graph->page->top : nullptr;
    const bool plain = !screen && graph->printCopy && top && !top->printGraphBackground;
    const RECT& e = m->rt.head.extent;
    if (m->borderKind == 0)
    {
        SelectStock(dc, NULL_PEN);
        if (plain)
            SelectStock(dc, NULL_BRUSH);
        else
            SelectSolidBrush(graph, dc, graph->background);
        Rectangle(dc, e.left, e.top, e.right + PixelX(graph), e.bottom + PixelY(graph));
    }
    if (m->borderKind == 0 && plain)
        SelectStock(dc, NULL_BRUSH);
    else
        SelectSolidBrush(graph, dc, m->face);
    if (m->borderKind == 0 || m->borderLine.paletteIndex < 0)
        SelectStock(dc, NULL_PEN);
    else
        LinePen(graph, dc, m->borderLine);
    DrawMeterBorder(dc, m);
}

void DrawMeterZones(GrDesc* graph, HDC dc, MeterDesc* m)
{
    int inner = 0;
    switch (m->tickPosition)
    {
    case 0: inner = m->radius - m->zoneWidth; break;
    case 3: inner = m->radius - m->zoneWidth / 2 + 1; break;
    case 4: inner = m->radius; break;
    default: return;
    }
    const DynDataSetDesc* set = m->rt.dataSet;
    const BYTE enabled = set ? set->alarmEnable : 0;
    auto band = [&](int colourIndex, int from, int to)
    {
        const COLORREF colour = WGGetRGBColor(colourIndex);
        SolidPen(graph, dc, colour, 0);
        SelectSolidBrush(graph, dc, colour);
        FillArcBand(dc, m->zoneWidth, m->centre, inner, from, to);
    };
    const bool up = m->direction == 1;
    if ((enabled & 1) && m->zoneColours[1] >= 0 && m->highAngle != m->startAngle)
        band(m->zoneColours[1], up ? m->startAngle : m->highAngle, up ? m->highAngle : m->endAngle);
    if ((enabled & 2) && m->zoneColours[2] >= 0 && m->lowAngle != m->endAngle)
        band(m->zoneColours[2], up ? m->lowAngle : m->startAngle, up ? m->endAngle : m->lowAngle);
    if (m->zoneColours[0] >= 0)
        band(m->zoneColours[0], up ? m->highAngle : m->lowAngle, up ? m->lowAngle : m->highAngle);
}

// One tick of length `length`; writes its inner and outer end points.
void DrawMeterTick(HDC dc, MeterDesc* m, int length, double s, double c, POINT* inner, POINT* outer)
{
    const int r = m->radius;
    int from = r - length, to = r;
    if (m->tickPosition == 3)
        to = r + length;
    else if (m->tickPosition == 4)
    {
        from = r;
        to = r + length;
    }
    *inner = At(m->centre, from, s, c);
    *outer = At(m->centre, to, s, c);
    const POINT a = m->tickPosition == 4 ? *inner : *outer, b = m->tickPosition == 4 ? *outer : *inner;
    MoveToEx(dc, a.x, a.y, nullptr);
    LineTo(dc, b.x, b.y);
}

void DrawMeterLabel(GrDesc* graph, HDC dc, MeterDesc* m, float value, double s, double c, POINT inner,
                    POINT outer)
{
    const char* text = ftoa(value, m->labelDecimals, 0);
    if (text == nullptr)
        return;
    const int length = static_cast<int>(std::strlen(text));
    SIZE size{};
    GetTextExtentPoint32A(graph->buildDc ? graph->buildDc : dc, text, length, &size);
    const int w = size.cx, h = m->capHeight;
    int x = 0, y = 0;
    if (m->labelPosition == 0)
    {
        x = inner.x - static_cast<int>(std::trunc(((w + h) / 2.0) * c));
        y = inner.y + static_cast<int>(std::trunc(h * s));
    }
    else
    {
        x = outer.x + static_cast<int>(std::trunc(((w + h) / 2.0) * c));
        y = outer.y - static_cast<int>(std::trunc(h * s));
    }
    y += h / 2;
    TextOutA(dc, x, y, text, length);
}

// The font of scale and read-out texts on `dc`, in the font's colour.
void MeterFont(GrDesc* graph, HDC dc, MeterDesc* m, bool screen)
{
    if (screen)
        m->font.logFont.lfHeight = -PointsToLogSize(graph, graph->buildDc ? graph->buildDc : dc, m->font.currentSize);
    ConfigureText(graph, dc, &m->font, WGGetRGBColor(m->font.colorIndex));
}

int MeasureCapHeight(GrDesc* graph, HDC dc, MeterDesc* m)
{
    MeterFont(graph, dc, m, true);
    TEXTMETRIC tm{};
    if (!GetTextMetricsA(dc, &tm))
        return m->capHeight;
    return tm.tmAscent - tm.tmInternalLeading;
}

void DrawMeterScale(GrDesc* graph, HDC dc, MeterDesc* m, bool screen)
{
    LinePen(graph, dc, m->rt.head.line);
    const double range = std::fabs(static_cast<double>(m->maximum) - m->minimum);
    const double step = m->majorStep > 0 ? m->majorStep : range;
    if (!(range > 0) || !(step > 0))
        return;
    // However small the step, a scale has at most one major tick per degree of a full turn.
    const double n = std::min(range / step, 360.0);
    const double dM = (m->endAngle - m->startAngle) / n;
    double dm = dM / (m->minorTicks + 1);
    if (m->minorTicks == 0)
        dm /= 2;
    SetTextAlign(dc, TA_CENTER | TA_BASELINE);
    SetBkMode(dc, TRANSPARENT);
    MeterFont(graph, dc, m, screen);
    const int minorLength = (m->tickLength * 3) / 5;
    const double stop = m->endAngle + dm / 4;
    const int majors = m->fullCircle ? static_cast<int>(std::trunc(n)) : static_cast<int>(std::trunc(n)) + 2;
    for (int k = 0; k < majors; ++k)
    {
        const double a = m->startAngle + k * dM;
        if (a > stop)
            break;
        MeterNeedle tick{};
        MoveNeedle(&tick, a, static_cast<int>(std::trunc(a)));
        POINT inner{}, outer{};
        DrawMeterTick(dc, m, m->tickLength, tick.sine, tick.cosine, &inner, &outer);
        const float value = static_cast<float>(m->maximum - m->direction * k * step);
        DrawMeterLabel(graph, dc, m, value, tick.sine, tick.cosine, inner, outer);
        for (int j = 1; j <= m->minorTicks; ++j)
        {
            const double b = a + j * dm;
            if (b > stop)
                break;
            MoveNeedle(&tick, b, static_cast<int>(std::trunc(b)));
            DrawMeterTick(dc, m, minorLength, tick.sine, tick.cosine, &inner, &outer);
        }
    }
}

void DrawMeterUnits(GrDesc* graph, HDC dc, MeterDesc* m)
{
    const DynDataSetDesc* set = m->rt.dataSet;
    if (set == nullptr || set->units[0] == '\0')
        return;
    const int h = m->capHeight;
    const bool arc = m->rt.head.subKind == METER_ARC;
    int y = 0;
    if (UpperHalf(m))
        y = m->centre.y + (m->readout ? 4 * h : 2 * h) - (arc ? 2 * h : 0);
    else
        y = m->centre.y - h + (arc ? 2 * h : 0);
    SetTextAlign(dc, TA_CENTER | TA_BASELINE);
    SetBkMode(dc, TRANSPARENT);
    (void)graph;
    TextOutA(dc, m->centre.x, y, set->units, static_cast<int>(strnlen(set->units, RT_UNITS_MAX)));
}

void PieSector(HDC dc, MeterDesc* m, int px, POINT from, POINT to)
{
    const int r = m->innerRadius;
    Pie(dc, m->centre.x - r, m->centre.y - r, m->centre.x + r + px, m->centre.y + r + px, from.x, from.y, to.x,
        to.y);
}

void DrawMeterStatic(GrDesc* graph, HDC dc, MeterDesc* m, bool screen)
{
    if (m->zones)
        DrawMeterZones(graph, dc, m);
    DrawMeterScale(graph, dc, m, screen);
    if (m->units)
        DrawMeterUnits(graph, dc, m);
    if (m->scaleArc)
    {
        LinePen(graph, dc, m->rt.head.line);
        Arc(dc, m->dial.left, m->dial.top, m->dial.right, m->dial.bottom, m->startPoint.x, m->startPoint.y,
            m->endPoint.x, m->endPoint.y);
    }
    const MeterNeedle& background = m->needles[1];
    if (m->rt.head.subKind == METER_ARC && background.colourIndex >= 0)
    {
        SelectStock(dc, NULL_PEN);
        SelectSolidBrush(graph, dc, background.colour);
        FillArcBand(dc, m->bandWidth, m->centre, m->innerRadius, m->startAngle, m->endAngle);
    }
    if (m->rt.head.subKind == METER_PIE && background.colourIndex >= 0 && background.colour != 1)
    {
        SelectStock(dc, NULL_PEN);
        SelectSolidBrush(graph, dc, background.colour);
        if (m->fullCircle)
        {
            const int r = m->innerRadius;
            Ellipse(dc, m->centre.x - r, m->centre.y - r, m->centre.x + r + PixelX(graph),
                    m->centre.y + r + PixelX(graph));
        }
        else
            PieSector(dc, m, PixelX(graph), AtDegrees(m->centre, m->innerRadius, m->startAngle),
                      AtDegrees(m->centre, m->innerRadius, m->endAngle));
    }
}

// The read-out's text (null: none) and the baseline it is centred on.
const char* ReadoutText(const MeterDesc* m, int* y)
{
    const DynDataSetDesc* set = m->rt.dataSet;
    if (set == nullptr)
        return nullptr;
    const int index = std::max<int>(m->valueIndex, 0);
    const int h = m->capHeight;
    const bool arc = m->rt.head.subKind == METER_ARC;
    if (UpperHalf(m))
        *y = arc ? m->centre.y : m->centre.y + 2 * h;
    else
        *y = m->centre.y - (m->units ? 3 * h : h) + (arc ? 2 * h : 0);
    return ftoa(set->current[index], m->readoutDecimals, 0);
}

void DrawMeterReadout(GrDesc* graph, HDC dc, MeterDesc* m)
{
    int y = 0;
    const char* text = ReadoutText(m, &y);
    if (text == nullptr)
        return;
    MeterFont(graph, dc, m, false);
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, m->face);
    SetTextAlign(dc, TA_CENTER | TA_BASELINE);
    TextOutA(dc, m->centre.x, y, text, static_cast<int>(std::strlen(text)));
}

// The needles' centre as DrawNeedles takes it.
POINT NeedleCentre(HDC dc, const MeterDesc* m, bool screen)
{
    POINT c = m->centre;
    if (screen)
        WGExactPixel(dc, reinterpret_cast<int*>(&c.x), reinterpret_cast<int*>(&c.y));
    return c;
}

void DrawNeedles(GrDesc* graph, HDC dc, MeterDesc* m, bool screen)
{
    int first = 0, last = -1;
    MeterValueRange(m, &first, &last);
    const POINT c = NeedleCentre(dc, m, screen);
    const int px = PixelX(graph);
    const int style = m->needleStyle;
    for (int v = last; v >= first; --v)
    {
        const MeterNeedle& n = m->needles[v - first];
        const POINT tip = At(c, n.length, n.sine, n.cosine);
        SolidPen(graph, dc, n.colour, m->bandWidth);
        switch (style)
        {
        case 0:
            MoveToEx(dc, c.x, c.y, nullptr);
            LineTo(dc, tip.x, tip.y);
            break;
        case 1:
        {
            const int h = static_cast<int>(std::trunc(m->radius * 0.05));
            const POINT from = At(c, h, n.sine, n.cosine);
            MoveToEx(dc, from.x, from.y, nullptr);
            LineTo(dc, tip.x, tip.y);
            Ellipse(dc, c.x - h, c.y - h, c.x + h + px, c.y + h + px);
            break;
        }
        case 2:
        case 3:
        {
            const int dx = static_cast<int>(std::trunc(m->hubSize * n.sine / 2));
            const int dy = static_cast<int>(std::trunc(m->hubSize * n.cosine / 2));
            const POINT shape[3] = {{c.x + dx, c.y + dy}, tip, {c.x - dx, c.y - dy}};
            if (style == 2)
                SelectSolidBrush(graph, dc, n.colour);
            else
                SelectStock(dc, NULL_BRUSH);
            Polygon(dc, shape, 3);
            break;
        }
        default:
        {
            const int dx = static_cast<int>(std::trunc((m->hubSize + px) * n.sine / 2));
            const int dy = static_cast<int>(std::trunc((m->hubSize + px) * n.cosine / 2));
            const POINT t{c.x - static_cast<LONG>(std::trunc(n.tail * n.cosine)) - dx,
                          c.y + static_cast<LONG>(std::trunc(n.tail * n.sine)) - dy};
            const POINT shape[3] = {t, tip, {t.x + 2 * dx, t.y + 2 * dy}};
            if (style == 4)
                SelectSolidBrush(graph, dc, n.colour);
            else
                SelectStock(dc, NULL_BRUSH);
            Polygon(dc, shape, 3);
            break;
        }
        }
    }
    if (last < first)
        return;
    const COLORREF firstColour = m->needles[0].colour;
    if (style == 2 || style == 3)
    {
        const int d = m->hubSize;
        if (style == 2)
            SelectSolidBrush(graph, dc, firstColour);
        else
            SelectSolidBrush(graph, dc, m->face);
        Ellipse(dc, c.x - d / 2, c.y - d / 2, c.x - d / 2 + d + px, c.y - d / 2 + d + px);
        SelectSolidBrush(graph, dc, m->face);
        Ellipse(dc, c.x - d / 4, c.y - d / 4, c.x - d / 4 + d / 2 + px, c.y - d / 4 + d / 2 + px);
    }
    else if (style >= 4)
    {
        const int r = (2 * m->hubSize) / 3;
        SelectSolidBrush(graph, dc, m->face);
        Ellipse(dc, c.x - r, c.y - r, c.x + r + px, c.y + r + px);
    }
}

void ValueAngles(const MeterDesc* m, int* low, int* high)
{
    *low = std::min(m->needles[0].angle, m->needles[1].angle);
    *high = std::max(m->needles[0].angle, m->needles[1].angle);
}

void DrawArcValue(GrDesc* graph, HDC dc, MeterDesc* m)
{
    const COLORREF colour = m->needles[0].colour;
    SolidPen(graph, dc, colour, 0);
    SelectSolidBrush(graph, dc, colour);
    int low = 0, high = 0;
    ValueAngles(m, &low, &high);
    if (low == high)
    {
        const POINT a = AtDegrees(m->centre, m->innerRadius, low);
        const POINT b = AtDegrees(m->centre, m->innerRadius + m->bandWidth, low);
        MoveToEx(dc, a.x, a.y, nullptr);
        LineTo(dc, b.x, b.y);
        return;
    }
    FillArcBand(dc, m->bandWidth, m->centre, m->innerRadius, low, high);
}

void DrawPieValue(GrDesc* graph, HDC dc, MeterDesc* m)
{
    const COLORREF colour = m->needles[0].colour;
    SolidPen(graph, dc, colour, 0);
    SelectSolidBrush(graph, dc, colour);
    int low = 0, high = 0;
    ValueAngles(m, &low, &high);
    if (low == high)
    {
        const POINT b = AtDegrees(m->centre, m->innerRadius, low);
        MoveToEx(dc, m->centre.x, m->centre.y, nullptr);
        LineTo(dc, b.x, b.y);
        return;
    }
    PieSector(dc, m, PixelX(graph), AtDegrees(m->centre, m->innerRadius, low),
              AtDegrees(m->centre, m->innerRadius, high));
}

void DrawMovingInto(GrDesc* graph, HDC dc, MeterDesc* m, bool screen)
{
    SetBkMode(dc, OPAQUE);
    if (m->readout)
        DrawMeterReadout(graph, dc, m);
    SetBkMode(dc, OPAQUE);
    switch (m->rt.head.subKind)
    {
    case METER_NEEDLE: DrawNeedles(graph, dc, m, screen); break;
    case METER_PIE: DrawPieValue(graph, dc, m); break;
    default: DrawArcValue(graph, dc, m); break;
    }
}

// Device pixels of a copy of size `size`: the box from a to b grown by `margin` pixels each way.
RECT PixelBox(POINT a, POINT b, int margin, SIZE size)
{
    return RECT{std::max<LONG>(std::min(a.x, b.x) - margin, 0), std::max<LONG>(std::min(a.y, b.y) - margin, 0),
                std::min<LONG>(std::max(a.x, b.x) + margin + 1, size.cx),
                std::min<LONG>(std::max(a.y, b.y) + margin + 1, size.cy)};
}

// What copying a rectangle of pixels costs, roughly, in pixels: each copy costs about what two
// thousand pixels of a row do, and each row about forty.
long CopyCost(const RECT& r)
{
    const long w = r.right - r.left, h = r.bottom - r.top;
    return 2000 + 40 * h + w * h;
}

// Drops empty rectangles and puts two together as their bounding box where one copy of the box costs
// less than the two copies (rectangles that overlap much, or one within the other); returns the count.
int Coalesce(RECT* rects, int count)
{
    int n = 0;
    for (int i = 0; i < count; ++i)
        if (rects[i].right > rects[i].left && rects[i].bottom > rects[i].top)
            rects[n++] = rects[i];
    for (bool merged = true; merged;)
    {
        merged = false;
        for (int i = 0; i < n; ++i)
            for (int j = i + 1; j < n;)
            {
                const RECT& a = rects[i];
                const RECT& b = rects[j];
                const RECT box{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                               std::max(a.bottom, b.bottom)};
                if (CopyCost(box) > CopyCost(a) + CopyCost(b))
                {
                    ++j;
                    continue;
                }
                rects[i] = box;
                rects[j] = rects[--n];
                merged = true;
            }
    }
    return n;
}

// The rectangles (device pixels of `dc`, a copy of size `size`) that hold the moving layer of a
// needle meter, generously: a row of them along each needle from its wide end to its tip, as wide
// as the needle is there, one around its hub and one around the read-out, put together where one copy
// costs less than two; -1 for the other kinds.
int MovingRects(GrDesc* graph, HDC dc, MeterDesc* m, SIZE size, RECT* out)
{
    if (m->rt.head.subKind != METER_NEEDLE)
        return -1;
    int count = 0;
    int first = 0, last = -1;
    MeterValueRange(m, &first, &last);
    const POINT c = NeedleCentre(dc, m, true);
    const int px = PixelX(graph);
    // Device pixels per logical unit, rounded up.
    POINT unit[2] = {{0, 0}, {1024, 1024}};
    LPtoDP(dc, unit, 2);
    const double scale = std::max(std::abs(unit[1].x - unit[0].x), std::abs(unit[1].y - unit[0].y)) / 1024.0;
    auto pixels = [&](double logical) { return static_cast<int>(std::ceil(logical * scale)) + 2; };
    const int style = m->needleStyle;
    // The half widths of the needle at its wide end and of its hub (logical units), the pen's within.
    const double pen = m->bandWidth / 2.0 + px;
    const double base = style >= 2 ? (m->hubSize + px) / 2.0 : 0.0;
    const double hub = style == 1 ? m->radius * 0.05 : (style >= 4 ? 2.0 * m->hubSize / 3 : m->hubSize / 2.0);
    for (int v = first; v <= last; ++v)
    {
        const MeterNeedle& n = m->needles[v - first];
        const bool tailed = style >= 4;
        POINT ends[3] = {{tailed ? c.x - static_cast<LONG>(std::trunc(n.tail * n.cosine)) : c.x,
                          tailed ? c.y + static_cast<LONG>(std::trunc(n.tail * n.sine)) : c.y},
                         At(c, n.length, n.sine, n.cosine),
                         c};
        LPtoDP(dc, ends, 3);
        POINT from = ends[0];
        for (int k = 1; k <= METER_NEEDLE_PIECES; ++k)
        {
            const POINT to{ends[0].x + (ends[1].x - ends[0].x) * k / METER_NEEDLE_PIECES,
                           ends[0].y + (ends[1].y - ends[0].y) * k / METER_NEEDLE_PIECES};
            const double wide = base * (int{METER_NEEDLE_PIECES} - k + 1) / int{METER_NEEDLE_PIECES};
            out[count++] = PixelBox(from, to, pixels(wide + pen), size);
            from = to;
        }
        if (v == first)
            out[count++] = PixelBox(ends[2], ends[2], pixels(hub + pen), size);
    }
    int y = 0;
    const char* text = m->readout ? ReadoutText(m, &y) : nullptr;
    if (text != nullptr)
    {
        MeterFont(graph, dc, m, false);
        SIZE extent{};
        GetTextExtentPoint32A(dc, text, static_cast<int>(std::strlen(text)), &extent);
        // The text stands on its baseline, a text height above and below it holds it.
        POINT box[2] = {{m->centre.x - extent.cx / 2 - extent.cy, y - extent.cy},
                        {m->centre.x + extent.cx / 2 + extent.cy, y + extent.cy}};
        LPtoDP(dc, box, 2);
        out[count++] = PixelBox(box[0], box[1], 2, size);
    }
    return Coalesce(out, count);
}

// Where the pixels of a copy of the meter (`copy`, mapped by MeterDC) land on `dc` when the copy's
// rectangle is put there: false when they do not land one to one.
bool OneToOne(HDC dc, HDC copy, const Place& place, POINT* offset)
{
    auto pixels = [&](HDC on)
    {
        POINT p[2] = {place.origin, {place.origin.x + place.logical.cx, place.origin.y + place.logical.cy}};
        LPtoDP(on, p, 2);
        return RECT{std::min(p[0].x, p[1].x + 1), std::min(p[0].y, p[1].y + 1), std::max(p[1].x, p[0].x + 1),
                    std::max(p[1].y, p[0].y + 1)};
    };
    const RECT to = pixels(dc), from = pixels(copy);
    if (to.right - to.left != from.right - from.left || to.bottom - to.top != from.bottom - from.top)
        return false;
    *offset = POINT{to.left - from.left, to.top - from.top};
    return true;
}

// Copies device rectangles of `from` onto `to`, moved by offset (the clip of `to` applies). `from`
// is left mapped to its pixels.
void CopyRects(HDC to, POINT offset, HDC from, const RECT* rects, int count)
{
    const int savedTo = SaveDC(to);
    for (HDC dc : {to, from})
    {
        SetMapMode(dc, MM_TEXT);
        SetWindowOrgEx(dc, 0, 0, nullptr);
        SetViewportOrgEx(dc, 0, 0, nullptr);
    }
    for (int i = 0; i < count; ++i)
    {
        const RECT& r = rects[i];
        if (r.right > r.left && r.bottom > r.top)
            BitBlt(to, r.left + offset.x, r.top + offset.y, r.right - r.left, r.bottom - r.top, from, r.left, r.top,
                   SRCCOPY);
    }
    RestoreDC(to, savedTo);
}

} // namespace

void PaintMeter(GrDesc* graph, HDC dc)
{
    MeterDesc* m = AsMeter(graph->currentObject);
    if (m == nullptr || dc == nullptr)
        return;
    if (m->regeometry)
    {
        const float previous = m->rx;
        SetMeterGeometry(graph, m, m->cx, m->cy, 2 * m->rx);
        RelayoutNeedles(graph, m, previous);
        m->regeometry = 0;
    }
    if (m->borderKind == 0)
        m->face = graph->background;
    const bool screen = OnScreen(graph, dc);
    if (screen)
    {
        // The labels' room follows the font as this window shows it.
        const int cap = MeasureCapHeight(graph, dc, m);
        if (cap != m->capHeight)
        {
            m->capHeight = cap;
            SetMeterGeometry(graph, m, m->cx, m->cy, 2 * m->rx);
        }
    }
    if (!screen)
    {
        DrawMeterFace(graph, dc, m, false);
        DrawMeterStatic(graph, dc, m, false);
        DrawMovingInto(graph, dc, m, false);
        return;
    }
    if (m->background && !RectVisible(dc, &m->rt.head.extent))
        return;
    Place place{};
    if (!PlaceOf(dc, m->rt.head.extent, &place))
        return;
    if (m->background)
        DeleteObject(m->background);
    m->background = nullptr;
    HBITMAP bitmap = CreateCompatibleBitmap(dc, place.device.cx, place.device.cy);
    if (bitmap == nullptr)
        return;
    HDC memory = MeterDC(graph, dc, bitmap, place.origin);
    if (memory == nullptr)
    {
        DeleteObject(bitmap);
        return;
    }
    // What the graph shows under the meter, then the face over it: outside the face's shape the
    // graph stays as it is.
    BitBlt(memory, place.origin.x, place.origin.y, place.logical.cx, place.logical.cy, dc, place.origin.x,
           place.origin.y, SRCCOPY);
    DrawMeterFace(graph, memory, m, true);
    DrawMeterStatic(graph, memory, m, true);
    FreeMeterDC(memory);
    m->background = bitmap;
    m->movedCount = -1;
    DrawMeterMoving(graph, dc, m);
}

void DrawMeterMoving(GrDesc* graph, HDC dc, MeterDesc* m)
{
    if (!OnScreen(graph, dc))
    {
        DrawMovingInto(graph, dc, m, false);
        return;
    }
    Place place{};
    if (m->background == nullptr || !PlaceOf(dc, m->rt.head.extent, &place))
        return;
    BITMAP kept{};
    if (m->scratch &&
        (!GetObject(m->scratch, sizeof kept, &kept) || kept.bmWidth != place.device.cx || kept.bmHeight != place.device.cy))
    {
        DeleteObject(m->scratch);
        m->scratch = nullptr;
    }
    if (m->scratch == nullptr)
    {
        m->scratch = CreateCompatibleBitmap(dc, place.device.cx, place.device.cy);
        m->movedCount = -1;
        if (m->scratch == nullptr)
            return;
    }
    HDC face = MeterDC(graph, dc, m->background, place.origin);
    HDC copy = face ? MeterDC(graph, dc, m->scratch, place.origin) : nullptr;
    if (copy)
    {
        RECT now[std::size(m->moved)];
        const int count = MovingRects(graph, copy, m, place.device, now);
        POINT offset{};
        if (count >= 0 && m->movedCount >= 0 && OneToOne(dc, copy, place, &offset))
        {
            CopyRects(copy, POINT{0, 0}, face, m->moved, m->movedCount);
            DrawMovingInto(graph, copy, m, true);
            // What was and what is go to the screen in one pass.
            RECT changed[2 * std::size(m->moved)];
            std::copy(now, now + count, std::copy(m->moved, m->moved + m->movedCount, changed));
            CopyRects(dc, offset, copy, changed, Coalesce(changed, m->movedCount + count));
        }
        else
        {
            BitBlt(copy, place.origin.x, place.origin.y, place.logical.cx, place.logical.cy, face, place.origin.x,
                   place.origin.y, SRCCOPY);
            DrawMovingInto(graph, copy, m, true);
            BitBlt(dc, place.origin.x, place.origin.y, place.logical.cx, place.logical.cy, copy, place.origin.x,
                   place.origin.y, SRCCOPY);
        }
        m->movedCount = count;
        std::copy(now, now + std::max(count, 0), m->moved);
    }
    FreeMeterDC(copy);
    FreeMeterDC(face);
}

} // namespace trendkit

void WINAPI MapMeter(GrDesc* graph, HDC dc, POINT origin)
{
    if (graph == nullptr || dc == nullptr)
        return;
    MapGraph(graph, dc);
    SetWindowOrgEx(dc, origin.x, origin.y, nullptr);
}
