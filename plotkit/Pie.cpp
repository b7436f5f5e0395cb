// Pie charts (object type 20): the values of an array as slices of a circle in the plot area, flat
// or as a 3-D disc, each slice with its colour, hatch, border, explosion, label and value text.
#include "Pie.h"
#include "win32/textfield.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

namespace plotkit
{
namespace
{

// Hands back the object as a pie only when its type tag says pie chart; a null object or any other
// type gives null, so callers need only test the result.
PieDesc* AsPie(ObjDesc* o)
{
    return o && o->type == PK_TYPE_PIECHART ? reinterpret_cast<PieDesc*>(o) : nullptr;
}

// The pie an accessor works on: null after message 56 (no object) or 29 (another type).
PieDesc* AccessPie(GrDesc* graph, int number)
{
    ObjDesc* o = FindObject(graph, number);
    if (o == nullptr)
        return nullptr;
    if (o->type != PK_TYPE_PIECHART)
    {
        ReportIllFunc(o);
        return nullptr;
    }
    return AsPie(o);
}

// Sums in double so many float values lose little precision. Negative values lower the total and
// an empty pie gives 0, which is why every caller checks for a total above 0 rather than non-zero.
double Total(const PieDesc* pie)
{
    double total = 0;
    for (int i = 0; i < pie->count; ++i)
        total += pie->slices[i].value;
    return total;
}

// Decimals a value needs: how often (0 to 5) it is multiplied by 10 before it is whole.
int Decimals(float value)
{
    double v = std::fabs(static_cast<double>(value));
    int n = 0;
    // The tolerance is relative, and floor is taken of v nudged up by a millionth, so floats that
    // sit just below a whole number still count as whole. For example, 0.7f is 0.69999998…; times
    // 10 it is 6.9999998, the nudge lifts it past 7, the gap is about 1e-7, under 7e-6, and the
    // loop stops at 1. A zero value needs no decimals.
    while (n < 5 && v != 0 && std::fabs(std::floor(v * 1.000001) - v) >= v * 0.000001)
    {
        v *= 10;
        ++n;
    }
    return n;
}

std::string ValueText(int mode, float value, double total)
{
    // Room for the longest text: a value of up to 46 characters ("%.5f" of -FLT_MAX) and a share of
    // up to 89 (slices that cancel out leave a total as small as the least float).
    char buffer[140] = {};
    // With a zero total the share is 0 rather than a division by zero. Example: value 25 of total
    // 200 gives 12.5.
    const double percent = total != 0 ? value * 100.0 / total : 0;
    // Mode 1 is the share alone, 2 the value alone and 3 both. With value 25 and total 200, mode 3
    // writes "25 (12.5%)", since Decimals(25) is 0. Any other mode leaves the buffer empty, which
    // DrawSliceText takes as "no value text".
    switch (mode)
    {
    case 1:
        std::snprintf(buffer, sizeof buffer, "%.1f%%", percent);
        break;
    case 2:
        std::snprintf(buffer, sizeof buffer, "%.*f", Decimals(value), static_cast<double>(value));
        break;
    case 3:
        std::snprintf(buffer, sizeof buffer, "%.*f (%.1f%%)", Decimals(value), static_cast<double>(value),
                      percent);
        break;
    default:
        break;
    }
    return buffer;
}

struct Geometry
{
    // Centre and radii in logical units. rx equals ry for a flat pie and is twice ry for a 3-D
    // one.
    int cx, cy, rx, ry;
};

// Angle 0 is the top of the ellipse and angles grow counter-clockwise on screen: pi/2 is the
// leftmost point, pi the bottom, 3pi/2 the rightmost.
POINT OnEllipse(const Geometry& g, double angle)
{
    return POINT{g.cx - static_cast<LONG>(g.rx * std::sin(angle)),
                 g.cy - static_cast<LONG>(g.ry * std::cos(angle))};
}

// Region of a mid point round the centre: 2 above / 5 below near the middle, 3 / 4 to the left,
// 1 / 6 to the right.
int Region(const Geometry& g, POINT mid)
{
    const bool above = mid.y < g.cy;
    // The middle band is measured with ry even horizontally, so in 3-D, where rx is 2*ry, it
    // covers only a quarter of rx on each side. Example: ry 100 puts any mid point within 50 units
    // of cx in region 2 or 5.
    if (std::abs(mid.x - g.cx) <= g.ry / 2)
        return above ? 2 : 5;
    if (mid.x < g.cx)
        return above ? 3 : 4;
    return above ? 1 : 6;
}

struct SliceGeometry
{
    double a0, a1; // start and end angle
    POINT start, end, mid;
    POINT shift; // explosion
    // Layout sets this to the bottom of the ellipse (cy+ry) for a slice whose ends lie on both
    // sides of cx, and otherwise to its mid point's y.
    int key;     // depth: smaller keys are further back
};

// The 3-D side wall of a slice: the lower arc between its visible ends and the same arc lower by
// the wall's depth.
void DrawWall(GrDesc* graph, HDC dc, const Geometry& g, const SliceGeometry& s, int depth,
              const SliceDesc& slice)
{
    const double pi = std::numbers::pi;
    // Only the lower half of the ellipse, from the leftmost point (pi/2) through the bottom to the
    // rightmost (3pi/2), has a visible wall, so the slice's angles are clipped to it. A slice
    // wholly in the upper half returns here.
    const double b0 = std::max(s.a0, pi / 2), b1 = std::min(s.a1, 3 * pi / 2);
    if (b1 <= b0)
        return;
    const int unit = std::max(1, graph->unitsPerPixelX);
    // One step per horizontal unit of the clipped arc, divided by unitsPerPixelX (at least 1), and
    // kept between 2 and 2000. Example: the whole lower half with rx 200 spans
    // sin(pi/2)-sin(3pi/2) = 2, so 400 units and 400 steps.
    const int steps = std::clamp(static_cast<int>(g.rx * (std::sin(b0) - std::sin(b1)) / unit), 2, 2000);
    std::vector<POINT> points;
    points.reserve(2 * (steps + 1));
    for (int i = 0; i <= steps; ++i)
    {
        POINT p = OnEllipse(g, b0 + (b1 - b0) * i / steps);
        points.push_back(POINT{p.x + s.shift.x, p.y + s.shift.y});
    }
    // Walks the top arc back in reverse, each point moved down by depth, so that both arcs close
    // into a single polygon outline. Indexes below steps+1 are the already shifted top points.
    for (int i = steps; i >= 0; --i)
        points.push_back(POINT{points[i].x, points[i].y + depth});
    HBRUSH brush = CreateSolidBrush(WGCreateShadeColor(slice.fill));
    HGDIOBJ old = SelectObject(dc, brush);
    Polygon(dc, points.data(), static_cast<int>(points.size()));
    SelectObject(dc, old);
    DeleteObject(brush);
}

// The two cut faces of a 3-D slice: from the centre to each end of its arc, the depth of the wall
// deep, in the shade of its fill. The slice's own wall and top cover the faces turned away.
void DrawCutFaces(HDC dc, const Geometry& g, const SliceGeometry& s, int depth, const SliceDesc& slice)
{
    HBRUSH brush = CreateSolidBrush(WGCreateShadeColor(slice.fill));
    HGDIOBJ old = SelectObject(dc, brush);
    const POINT centre{g.cx + s.shift.x, g.cy + s.shift.y};
    // Each cut runs from the shifted centre to one shifted end of the arc and is extruded down by
    // depth as a quadrilateral. The currently selected pen draws its outline.
    for (const POINT& end : {s.start, s.end})
    {
        const POINT edge{end.x + s.shift.x, end.y + s.shift.y};
        const POINT face[4] = {centre, edge, {edge.x, edge.y + depth}, {centre.x, centre.y + depth}};
        Polygon(dc, face, 4);
    }
    SelectObject(dc, old);
    DeleteObject(brush);
}

// Writes a text as TextOut does under `align` and adds the box it covers to `ink`.
void TextInk(HDC dc, int x, int y, const char* text, int length, UINT align, RECT& ink)
{
    TextOut(dc, x, y, text, length);
    SIZE size{};
    GetTextExtentPoint32(dc, text, length, &size);
    int left = x, top = y;
    // TA_RIGHT's bit is part of TA_CENTER, so masking with TA_CENTER yields left, right or centre.
    // TextOut's x is then moved back by the full or half width to find the box's left edge.
    if ((align & TA_CENTER) == TA_CENTER)
        left -= size.cx / 2;
    else if ((align & TA_CENTER) == TA_RIGHT)
        left -= size.cx;
    if ((align & TA_BOTTOM) == TA_BOTTOM)
        top -= size.cy;
    ink = Joined(ink, RECT{left, top, left + size.cx, top + size.cy});
}

void DrawSliceText(HDC dc, const PieDesc* pie, const Geometry& g, const SliceGeometry& s,
                   const SliceDesc& slice, double total, int fontHeight, int wallDepth, RECT& ink)
{
    const std::string value = ValueText(pie->valueText, slice.value, total);
    if (value.empty() && slice.label[0] == '\0')
        return;
    const int region = Region(g, s.mid);
    POINT at{};
    UINT align = TA_LEFT | TA_TOP;
    // Outside texts sit a sixth of the mid point's offset beyond the arc. Alignment is chosen per
    // region so the text grows away from the pie. Example: a mid point straight above the centre
    // (region 2) 100 units up gives a text anchor 116 units up, centred on its bottom edge.
    if (pie->textPos == 1)
    {
        at = POINT{s.mid.x + (s.mid.x - g.cx) / 6 + s.shift.x, s.mid.y + (s.mid.y - g.cy) / 6 + s.shift.y};
        switch (region)
        {
        case 1:
            align = TA_LEFT | TA_BOTTOM;
            at.y += fontHeight;
            break;
        case 2:
            align = TA_CENTER | TA_BOTTOM;
            break;
        case 3:
            align = TA_RIGHT | TA_BOTTOM;
            break;
        case 4:
            align = TA_RIGHT | TA_BOTTOM;
            at.y += fontHeight / 2;
            break;
        case 5:
            align = TA_CENTER | TA_TOP;
            break;
        default:
            align = TA_LEFT | TA_TOP;
            at.y -= fontHeight / 2;
            break;
        }
        // Texts of slices below the centre line are moved down by the wall's depth so that they
        // clear the 3-D side wall. For a flat pie the depth is 0.
        if (region >= 4)
            at.y += wallDepth;
    }
    else
    {
        // Inside texts are pulled toward the centre by a sixth of the horizontal offset and a
        // third of the vertical one. They are aligned so they grow inward from the arc.
        at = POINT{s.mid.x + s.shift.x - (s.mid.x - g.cx) / 6, s.mid.y + s.shift.y - (s.mid.y - g.cy) / 3};
        align = region == 1   ? TA_RIGHT | TA_BOTTOM
                : region == 2 ? TA_CENTER | TA_BOTTOM
                : region == 5 ? TA_CENTER | TA_TOP
                : region == 6 ? TA_RIGHT | TA_TOP
                              : TA_LEFT | TA_TOP;
    }
    SetTextAlign(dc, align);
    int y = at.y;
    if (slice.label[0])
    {
        // When both a label and a value are shown in an upper region, the label goes up one line
        // so the pair stays above the anchor. The value always follows 1.25 lines below the label.
        if (!value.empty() && region <= 3)
            y -= fontHeight;
        TextInk(dc, at.x, y, slice.label, static_cast<int>(std::strlen(slice.label)), align, ink);
        y += fontHeight * 5 / 4;
    }
    if (!value.empty())
        TextInk(dc, at.x, y, value.c_str(), static_cast<int>(value.size()), align, ink);
}

// Centre, radii and the slices' angles, ends and explosion shifts. With a DC (not recording a
// metafile) the centre, radius and shifts fall on whole pixels. False when there is nothing to draw.
bool Layout(GrDesc* graph, PieDesc* pie, HDC dc, Geometry& g, std::vector<SliceGeometry>& geometry)
{
    if (pie->count <= 0 || pie->slices == nullptr)
        return false;
    const double total = Total(pie);
    // A negative, zero, NaN or infinite total gives no angles, so nothing is laid out.
    if (!(total > 0) || !std::isfinite(total))
        return false; // nothing to share out (reported when it was set)
    const double pi = std::numbers::pi;
    // Snapping is skipped both while hit testing, where there is no DC, and while recording a
    // metafile.
    const bool snap = dc != nullptr && graph->metafileDc == nullptr;
    const int W = graph->plot.right - graph->plot.left;
    const int H = graph->plot.bottom - graph->plot.top;
    // The diameter is a fraction of the smaller side of the plot area and the centre a fraction of
    // each side. Example: an 800×600 plot with diameter 0.8 gives r 240.
    int r = static_cast<int>(pie->diameter / 2 * std::min(W, H));
    g = Geometry{graph->plot.left + static_cast<int>(W * pie->centreX),
                 graph->plot.top + static_cast<int>(H * pie->centreY), 0, 0};
    if (snap)
    {
        WGExactPixel(dc, &g.cx, &g.cy);
        WGExactPixel(dc, &r, nullptr);
    }
    if (r <= 0)
        return false;
    g.ry = r;
    // The doubled horizontal radius makes the 3-D disc look tilted. With r 240 the ellipse is 960
    // wide and 480 high.
    g.rx = pie->head.subKind == kSubKind3D ? 2 * r : r;
    geometry.assign(pie->count, SliceGeometry{});
    double sum = 0;
    for (int i = 0; i < pie->count; ++i)
    {
        const SliceDesc& slice = pie->slices[i];
        SliceGeometry& s = geometry[i];
        // Angles come from the running sum of the values. Example: values 1, 1, 2 (total 4) give 0
        // to pi/2, pi/2 to pi, and pi to 2pi.
        s.a0 = sum * 2 * pi / total;
        sum += slice.value;
        // The last slice is forced to end exactly at 2pi and at the top point, so rounding cannot
        // leave a gap or overlap before the first slice.
        s.a1 = i == pie->count - 1 ? 2 * pi : sum * 2 * pi / total;
        s.start = OnEllipse(g, s.a0);
        s.end = i == pie->count - 1 ? POINT{g.cx, g.cy - g.ry} : OnEllipse(g, s.a1);
        s.mid = OnEllipse(g, (s.a0 + s.a1) / 2);
        if (slice.exploded)
        {
            // The shift is the mid point's offset from the centre scaled by the explosion (0 to
            // 1). Example: a mid point at the bottom with ry 240 and explosion 0.25 moves the
            // slice 60 units down.
            int dx = static_cast<int>((s.mid.x - g.cx) * slice.explosion);
            int dy = static_cast<int>((s.mid.y - g.cy) * slice.explosion);
            if (snap)
                WGExactPixel(dc, &dx, &dy);
            s.shift = POINT{dx, dy};
        }
        const int left = std::min(s.start.x, s.end.x), right = std::max(s.start.x, s.end.x);
        s.key = (g.cx >= left && g.cx <= right) ? g.cy + g.ry : s.mid.y;
    }
    return true;
}

void DrawPie(GrDesc* graph, HDC dc)
{
    PieDesc* pie = AsPie(graph->currentObject);
    Geometry g{};
    std::vector<SliceGeometry> geometry;
    if (pie == nullptr || !Layout(graph, pie, dc, g, geometry))
        return;
    const double total = Total(pie);
    const bool metafile = graph->metafileDc != nullptr;
    const int px = LogicalX(dc, 1), py = LogicalY(dc, 1);
    // The wall is three quarters of ry deep, less one pixel. It is zero for a flat pie, which
    // turns off the wall, the cut faces and the text offset.
    const int depth = pie->head.subKind == kSubKind3D ? g.ry * 3 / 4 - py : 0;
    std::vector<int> order(pie->count);
    for (int i = 0; i < pie->count; ++i)
        order[i] = i;
    // Back to front.
    for (size_t i = 0; i + 1 < order.size(); ++i)
    {
        // A selection sort on key, smallest first, so slices further back are painted first and
        // nearer ones cover them.
        size_t least = i;
        for (size_t j = i + 1; j < order.size(); ++j)
            if (geometry[order[j]].key < geometry[order[least]].key)
                least = j;
        std::swap(order[i], order[least]);
    }

    // The pie's rectangle holds all it draws (exploded slices, the wall, the texts): a redraw
    // covers it and a click on any of it picks the pie.
    RECT ink{};
    for (int i : order)
    {
        const SliceDesc& slice = pie->slices[i];
        const SliceGeometry& s = geometry[i];
        // The slice's whole shifted disc plus its wall, padded by a pixel or two, joins the ink
        // rectangle that becomes the pie's extent.
        const RECT disc{g.cx - g.rx + s.shift.x - px, g.cy - g.ry + s.shift.y - py,
                        g.cx + g.rx + s.shift.x + 2 * px, g.cy + g.ry + s.shift.y + depth + 2 * py};
        ink = Joined(ink, disc);
        // A pen width of 0 gives GDI's one-pixel pen, in the slice's border style and colour.
        LOGPEN lp{static_cast<UINT>(slice.border.style), POINT{0, 0}, slice.border.color};
        HPEN pen = CreatePenIndirect(&lp);
        HGDIOBJ oldPen = SelectObject(dc, pen);
        if (depth > 0)
        {
            // A slice moved out of the disc, or one beside a gap, shows the faces of its cuts.
            const int n = pie->count;
            // Neighbours wrap around, so the first and last slices count as adjacent. A single
            // slice never shows cut faces.
            if (n > 1 && (slice.exploded || pie->slices[(i + n - 1) % n].exploded ||
                          pie->slices[(i + 1) % n].exploded))
                DrawCutFaces(dc, g, s, depth, slice);
            // The wall shows where the slice's arc runs below the centre line.
            DrawWall(graph, dc, g, s, depth, slice);
        }
        // Hatches 0 to 5 pass through; any other stored value is passed as -1.
        HBRUSH brush = CreateBarBrush(dc, slice.hatch <= 5 ? slice.hatch : -1, slice.fill);
        HGDIOBJ oldBrush = SelectObject(dc, brush);
        const double share = slice.value / total;
        // GDI's Pie draws a full ellipse when its start and end points coincide. A slice thin
        // enough for its ends to round to the same point is drawn as a single radius instead. A
        // whole-pie slice (share 1) still goes to Pie and fills the full disc.
        if (s.start.x == s.end.x && s.start.y == s.end.y && share < 0.1)
        {
            MoveToEx(dc, g.cx + s.shift.x, g.cy + s.shift.y, nullptr);
            LineTo(dc, s.start.x + s.shift.x, s.start.y + s.shift.y);
        }
        else
            Pie(dc, g.cx - g.rx + s.shift.x, g.cy - g.ry + s.shift.y, g.cx + g.rx + px + s.shift.x,
                g.cy + g.ry + py + s.shift.y, s.start.x + s.shift.x, s.start.y + s.shift.y,
                s.end.x + s.shift.x, s.end.y + s.shift.y);
        SelectObject(dc, oldBrush);
        DeleteObject(brush);
        SelectObject(dc, oldPen);
        DeleteObject(pen);
    }

    // Texts over all slices.
    LOGFONT lf = pie->font.logFont;
    // A font without a current size falls back to 10 points.
    const int points = pie->font.currentSize > 0 ? pie->font.currentSize : 10;
    // On screen the height is always recomputed from the point size. For a metafile or a print
    // copy the stored height is kept unless it is 0.
    if (!metafile && !graph->printCopy)
        lf.lfHeight = -PointsToLogSize(graph, dc, points);
    else if (lf.lfHeight == 0)
        lf.lfHeight = -PointsToLogSize(graph, dc, points);
    if (lf.lfFaceName[0] == '\0')
        kel::CopyToField(lf.lfFaceName, "Arial");
    HFONT font = CreateFontIndirect(&lf);
    HGDIOBJ oldFont = SelectObject(dc, font);
    SetTextColor(dc, WGGetRGBColor(pie->font.colorIndex));
    SetBkMode(dc, TRANSPARENT);
    const int fontHeight = std::abs(lf.lfHeight);
    for (int i = 0; i < pie->count; ++i)
        DrawSliceText(dc, pie, g, geometry[i], pie->slices[i], total, fontHeight, depth, ink);
    SelectObject(dc, oldFont);
    DeleteObject(font);
    // Resets the alignment that DrawSliceText changed, so later drawing on this DC starts from
    // left/top.
    SetTextAlign(dc, TA_LEFT | TA_TOP);
    // The extent becomes everything actually drawn, replacing the rough square set by
    // PlaceRectangle.
    pie->head.extent = ink;
}

BOOL CopyPie(GrDesc*, const ObjDesc* source, ObjDesc* copy)
{
    auto* s = reinterpret_cast<const PieDesc*>(source);
    auto* c = reinterpret_cast<PieDesc*>(copy);
    // At least one element is allocated, so a pie with no slices still owns a non-null block. The
    // copy gets its own array instead of sharing the source's, and a failed allocation fails the
    // copy.
    c->slices = static_cast<SliceDesc*>(std::calloc(std::max<int>(1, s->count), sizeof(SliceDesc)));
    if (c->slices == nullptr)
        return FALSE;
    std::memcpy(c->slices, s->slices, sizeof(SliceDesc) * std::max<int>(0, s->count));
    return TRUE;
}

void ReleasePie(GrDesc*, ObjDesc* object)
{
    auto* pie = reinterpret_cast<PieDesc*>(object);
    std::free(pie->slices);
    // Clearing the pointer makes a second release free null, which does nothing.
    pie->slices = nullptr;
}

int MakePie(GrDesc* graph, HDC dc, HGLOBAL values, const float* pointer, int count, int subKind,
            int valueText, int textPos, float diameter, float cx, float cy, const COLORREF* fills,
            const int* borders, const int* hatches, const float* explosions, const char* caller)
{
    if (!CheckGraph(graph))
        return 0;
    // Error 30 covers both a missing count and a missing colour array.
    if (count <= 0 || fills == nullptr)
    {
        ErrHdlr(30, 2, caller);
        return 0;
    }
    // A handle is locked only when no direct pointer was given; a direct pointer is read as it is.
    const bool locked = pointer == nullptr && values != nullptr;
    const float* v = locked ? static_cast<const float*>(GlobalLock(values)) : pointer;
    if (v == nullptr)
    {
        ErrHdlr(55, 2, (std::string(" - ") + caller).c_str());
        return 0;
    }
    // Only what the block holds from the first value on is read.
    if (HGLOBAL block = locked ? values : GlobalHandle(pointer))
    {
        const auto* base = static_cast<const char*>(GlobalLock(block));
        const SIZE_T size = GlobalSize(block);
        const auto offset = static_cast<SIZE_T>(reinterpret_cast<const char*>(v) - base);
        GlobalUnlock(block);
        count =
            static_cast<int>(std::min<SIZE_T>(count, offset <= size ? (size - offset) / sizeof(float) : 0));
    }
    auto* slices = count > 0 ? static_cast<SliceDesc*>(std::calloc(count, sizeof(SliceDesc))) : nullptr;
    ObjDesc* o = slices ? NewObjDesc(graph, PK_TYPE_PIECHART, subKind) : nullptr;
    if (o == nullptr)
    {
        if (slices == nullptr)
            ErrHdlr(count > 0 ? 53 : 27, count > 0 ? 0 : 2, count > 0 ? nullptr : caller);
        std::free(slices);
        if (locked)
            GlobalUnlock(values);
        return 0;
    }
    auto* pie = reinterpret_cast<PieDesc*>(o);
    pie->slices = slices;
    if (TopDesc* top = graph->page->top)
        pie->font = top->defaultFont;
    // The copied default font must not keep the default's text buffer; the pie starts with none.
    pie->font.text = nullptr;
    pie->font.textCapacity = 0;
    pie->centreX = cx;
    pie->centreY = cy;
    pie->diameter = diameter;
    pie->values = values ? values : GlobalHandle(pointer);
    // The count is capped to fit a SHORT. Only that many slices are filled and used, although more
    // may have been allocated.
    pie->count = static_cast<SHORT>(std::min(count, 32767));
    pie->valueText = static_cast<SHORT>(valueText);
    pie->textPos = static_cast<SHORT>(textPos);
    PlaceRectangle(graph, pie);
    for (int i = 0; i < pie->count; ++i)
    {
        SliceDesc& s = slices[i];
        s.value = v[i];
        s.fill = fills[i];
        const int hatch = hatches ? hatches[i] : 255;
        // Hatch values outside 0 to 5, and missing hatches, are stored as 255.
        s.hatch = static_cast<BYTE>(hatch >= 0 && hatch <= 5 ? hatch : 255);
        SetExplosion(s, explosions ? explosions[i] : 0);
        const int border = borders ? borders[i] : -1;
        s.ownBorder = border >= 0 ? 1 : 0;
        // A non-negative border value is the slice's border colour. Otherwise the border takes
        // WGGetPureColor of the fill, and ownBorder records which of the two applies.
        SetLine(graph, dc, &s.border, 0, border >= 0 ? border : WGGetPureColor(s.fill), 0, 0);
        s.border.window = graph->window;
    }
    if (locked)
        GlobalUnlock(values);
    // The pie is still created and committed; only the error is reported.
    if (!(Total(pie) > 0))
        ErrHdlr(30, 2, caller); // nothing to share out: the pie stays empty
    return CommitObjDesc(graph);
}

// Picking: the pie is picked over its whole rectangle; a click on a slice (moved out with its
// explosion) also makes it the selected slice.
BOOL HitPie(GrDesc* graph, ObjDesc* o, POINT p)
{
    PieDesc* pie = AsPie(o);
    Geometry g{};
    std::vector<SliceGeometry> geometry;
    // Even with nothing laid out the pie counts as hit, in keeping with picking by rectangle.
    if (pie == nullptr || !Layout(graph, pie, nullptr, g, geometry))
        return TRUE;
    for (int i = 0; i < pie->count; ++i)
    {
        const SliceGeometry& s = geometry[i];
        // Dividing by the radii maps the ellipse, moved by the slice's explosion, onto a unit
        // circle.
        const double dx = static_cast<double>(p.x - g.cx - s.shift.x) / g.rx;
        const double dy = static_cast<double>(p.y - g.cy - s.shift.y) / g.ry;
        if (dx * dx + dy * dy > 1)
            continue;
        // Angles run counter-clockwise from the top: a point at a lies at (-sin a, -cos a).
        double a = std::atan2(-dx, -dy);
        if (a < 0)
            a += 2 * std::numbers::pi;
        // The range is half-open and the last slice ends at 2pi, so every angle in [0, 2pi) falls
        // in exactly one slice. If no slice contains the point, the selection stays as it was.
        if (a >= s.a0 && a < s.a1)
        {
            pie->selected = static_cast<SHORT>(i);
            break;
        }
    }
    return TRUE;
}

SHORT* PieSelected(ObjDesc* o)
{
    return &reinterpret_cast<PieDesc*>(o)->selected;
}

// The accessors reach a slice: its fill colour, hatch and border line.
int PieProperty(GrDesc*, ObjDesc* o, int property, int member, bool change, PropertyValue& v)
{
    PieDesc* pie = AsPie(o);
    // Returns 0 for properties a pie does not handle, -1 for a slice number out of range, and 1
    // once read or written.
    if (property != kPropAreaColor && property != kPropHatch)
        return 0;
    if (member < 0 || member >= pie->count)
        return -1;
    SliceDesc& slice = pie->slices[member];
    if (property == kPropAreaColor)
    {
        if (change)
            slice.fill = v.color;
        else
            v.color = slice.fill;
        return 1;
    }
    if (change)
        slice.hatch = static_cast<BYTE>(v.value >= 0 && v.value <= 5 ? v.value : 255);
    else
        v.value = slice.hatch;
    return 1;
}

LineDesc* SliceLine(ObjDesc* o, int member)
{
    PieDesc* pie = AsPie(o);
    return pie && member >= 0 && member < pie->count ? &pie->slices[member].border : nullptr;
}

void RegisterPieType()
{
    PlotObjectType t{};
    t.type = PK_TYPE_PIECHART;
    t.size = sizeof(PieDesc);
    t.draw = DrawPie;
    t.hitPass = 3;
    t.hitTest = HitPie;
    t.selectedMember = PieSelected;
    t.copy = CopyPie;
    t.release = ReleasePie;
    RegisterOwnObjectType(t);
    RegisterPropertyOps(PK_TYPE_PIECHART, PlotPropertyOps{PieProperty, SliceLine});
}

// Registration runs during the static initialisation of this file, so the pie type is known before
// any pie is created.
const bool registered = []
{
    RegisterPieType();
    return true;
}();

} // namespace

void SetExplosion(SliceDesc& s, float explosion)
{
    // A NaN explosion fails this test and, like zero or a negative value, turns the explosion off.
    // Values above 1 are clamped to 1.
    if (explosion > 0)
    {
        s.exploded = 1;
        s.explosion = std::min(explosion, 1.0f);
    }
    else
    {
        s.exploded = 0;
        s.explosion = 0;
    }
}

void PlaceRectangle(GrDesc* graph, PieDesc* pie)
{
    const float cx = pie->centreX, cy = pie->centreY, d = pie->diameter;
    // A first extent from the centre and diameter as fractions of the logical size. Example:
    // centre 0.5, diameter 0.6 and logWidth 1000 give left 200 and right 800. DrawPie later
    // replaces it with the drawn rectangle.
    pie->head.extent = RECT{static_cast<LONG>((cx - d / 2) * graph->logWidth),
                            static_cast<LONG>((cy - d / 2) * graph->logHeight),
                            static_cast<LONG>((cx + d / 2) * graph->logWidth),
                            static_cast<LONG>((cy + d / 2) * graph->logHeight)};
}

int PieSliceCount(ObjDesc* o)
{
    PieDesc* pie = AsPie(o);
    return pie ? pie->count : 0;
}

bool PieSliceSample(ObjDesc* o, int slice, MemberSample& sample)
{
    PieDesc* pie = AsPie(o);
    if (pie == nullptr || slice < 0 || slice >= pie->count)
        return false;
    sample = MemberSample{};
    // The sample reuses the slice's fill, hatch and border line.
    sample.kind = 1;
    sample.color = pie->slices[slice].fill;
    sample.hatch = pie->slices[slice].hatch;
    sample.line = pie->slices[slice].border;
    return true;
}

char* PieLabelText(ObjDesc* o, int slice, int* capacity)
{
    PieDesc* pie = AsPie(o);
    if (pie == nullptr || slice < 0 || slice >= pie->count)
        return nullptr;
    if (capacity)
        *capacity = kLabelSize;
    return pie->slices[slice].label;
}

} // namespace plotkit

using namespace plotkit;

int WINAPI WGPieChart(GrDesc* graph, HDC dc, HGLOBAL values, int count, int subKind, int valueText,
                      int textPos, float diameter, float centreX, float centreY, const COLORREF* fills,
                      const int* borders, const int* hatches, const float* explosions)
{
    // The values are always passed as a handle here, and the handle is locked while they are read.
    return MakePie(graph, dc, values, nullptr, count, subKind, valueText, textPos, diameter, centreX, centreY,
                   fills, borders, hatches, explosions, "WGPieChart");
}

int WINAPI InitPieChart(GrDesc* graph, HDC dc, const void* valuesOrHandle, int count, int subKind,
                        int valueText, int textPos, float diameter, float centreX, float centreY,
                        const COLORREF* fills, const int* borders, const int* hatches,
                        const float* explosions)
{
    // A pointer into a global block is found by its handle; anything else is taken as the handle.
    HGLOBAL block = GlobalHandle(valuesOrHandle);
    // The two cases are exclusive: exactly one of pointer and handle is non-null.
    const float* pointer = block ? static_cast<const float*>(valuesOrHandle) : nullptr;
    HGLOBAL handle = block ? nullptr : static_cast<HGLOBAL>(const_cast<void*>(valuesOrHandle));
    return MakePie(graph, dc, handle, pointer, count, subKind, valueText, textPos, diameter, centreX, centreY,
                   fills, borders, hatches, explosions, "InitPieChart");
}

int WINAPI WGLabelPie(GrDesc* graph, int number, HGLOBAL labels)
{
    // Object number 0 is rejected with error 56 before any lookup.
    if (number == 0)
    {
        ErrHdlr(56, 2, " - WGLabelPie");
        return 0;
    }
    PieDesc* pie = AccessPie(graph, number);
    if (pie == nullptr)
        return 0;
    const auto* text = labels ? static_cast<const char*>(GlobalLock(labels)) : nullptr;
    // A null or unlockable block fails without an error message.
    if (text == nullptr)
        return 0;
    // Labels are 42 bytes apart; only what the block holds is read.
    const SIZE_T size = GlobalSize(labels);
    for (int i = 0; i < pie->count; ++i)
    {
        char* label = pie->slices[i].label;
        // Each label is cleared first, so slices beyond the end of the block end up with empty
        // labels.
        std::memset(label, 0, kLabelSize + 1);
        const SIZE_T offset = static_cast<SIZE_T>(i) * kLabelSize;
        if (offset >= size)
            continue;
        // An entry fills its 42 bytes or ends early in a zero.
        const SIZE_T room = std::min<SIZE_T>(kLabelSize, size - offset);
        kel::CopyToField(label, kLabelSize + 1,
                         std::string_view(text + offset, strnlen(text + offset, room)));
    }
    GlobalUnlock(labels);
    return pie->count;
}

int WINAPI WGGetPieExpl(GrDesc* graph, int number, int slice, float* explosion)
{
    PieDesc* pie = AccessPie(graph, number);
    if (pie == nullptr || slice < 0 || slice >= pie->count)
        return 0;
    if (explosion)
        *explosion = pie->slices[slice].explosion;
    return 1;
}

int WINAPI WGChangePieExpl(GrDesc* graph, int number, float explosion, int slice)
{
    PieDesc* pie = AccessPie(graph, number);
    if (pie == nullptr || slice < 0 || slice >= pie->count)
        return 0;
    SetExplosion(pie->slices[slice], explosion);
    return 1;
}

int WINAPI WGGetPieTextPos(GrDesc* graph, int number)
{
    PieDesc* pie = AccessPie(graph, number);
    return pie ? pie->textPos : 0;
}

int WINAPI WGChangePieTextPos(GrDesc* graph, int number, int position)
{
    PieDesc* pie = AccessPie(graph, number);
    if (pie == nullptr)
        return 0;
    // Any non-zero position is stored as 1 (outside); 0 means inside.
    pie->textPos = static_cast<SHORT>(position ? 1 : 0);
    return 1;
}

int WINAPI WGGetPieValue(GrDesc* graph, int number, float* value, int slice)
{
    PieDesc* pie = AccessPie(graph, number);
    if (pie == nullptr || slice < 0 || slice >= pie->count)
        return 0;
    if (value)
        *value = pie->slices[slice].value;
    return 1;
}

int WINAPI WGChangePieValue(GrDesc* graph, int number, float value, int slice)
{
    PieDesc* pie = AccessPie(graph, number);
    if (pie == nullptr || slice < 0 || slice >= pie->count)
        return 0;
    // The new value is kept even when it leaves nothing to share out. The error only warns that
    // the pie will draw nothing until the total is positive again.
    pie->slices[slice].value = value;
    if (!(Total(pie) > 0))
        ErrHdlr(30, 2, "WGChangePieValue"); // nothing to share out: the pie draws nothing
    return 1;
}
