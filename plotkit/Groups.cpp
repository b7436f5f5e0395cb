// Group plots (object type 2): a group data set, with several Y values (members) per X, drawn as
// grouped, deep, stacked or floating bars, stacked lines or areas, high-low-close or error bars.
// Positions are computed once into two arrays and reused at every paint until recomputation.
#include "PlotkitInternal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace plotkit
{
namespace
{

// The member arrays hold as many members as a group accepts; a data set with more is refused.
constexpr int kMaxMembers = 16;
// The largest data set a group accepts, checked by CheckDataSetSize in NewGroup.
constexpr long kMaxGroupValues = 65536;

// Value 4 has no arrangement: kPropPlotType refuses it, and the bar creators accept only 0 to 2.
enum Arrangement
{
    kGroupBars = 0,
    kDeepBars = 1,
    kStackedBars = 2,
    kFloatingBars = 3,
    kStackedLines = 5,
    kHighLowClose = 6,
    kErrorBars = 7,
};

struct GroupDesc
{
    // The object header comes first so an ObjDesc pointer can be cast to the group and back.
    ObjDesc head;
    // The world window copied from the graph when the group is made; Scales maps data through it.
    float xMin, xMax, yMin, yMax;
    float barWidth; // fraction of the plot along the category direction
    // Size in points: the first for the ticks, the second for the close markers.
    SHORT markerSize[2];
    INT tickWidth; // logical, 0 = compute again
    SHORT markerColor, markerType;
    INT markerStyle;
    INT borderMode;
    SHORT dataFormat[2];
    DataSetLink link;
    // Moveable blocks of INT: one category position per point, and one value position per point
    // and member, indexed i * members + m.
    HGLOBAL xPositions, yPositions;
    // Logical position of the X axis line, or of the plot's bottom edge, set by ComputePositions.
    INT baseline;
    BYTE barPosition;
    BYTE arrangement;
    // Logical position of the value 0 (or of the value scale's start on a log scale); stacks are
    // built from it.
    INT stackedBase;
    LineDesc memberLines[kMaxMembers];
    COLORREF memberColors[kMaxMembers];
    // A hatch index from 0 to 5, or 255 for none.
    BYTE memberHatch[kMaxMembers];
    SHORT selectedMember; // the series last picked: its dialog edits it
    INT hitPoint;         // the point of the last pick
};

// Sub-kinds 7 and 9 lay bars horizontally and 8 and 9 draw them in 3-D, so 6 is flat vertical.
bool Horizontal(const GroupDesc* g)
{
    return g->head.subKind == 7 || g->head.subKind == 9;
}

bool ThreeD(const GroupDesc* g)
{
    return g->head.subKind == 8 || g->head.subKind == 9;
}

int Members(const GroupDesc* g)
{
    // A group without a data set has no members; more than 16 values per X are cut to 16.
    return g->link.set ? std::min<int>(g->link.set->yPerX, kMaxMembers) : 0;
}

void DropPositions(GroupDesc* g)
{
    GlobalFree(g->xPositions);
    GlobalFree(g->yPositions);
    // Null handles are the signal that positions must be computed again at the next draw.
    g->xPositions = g->yPositions = nullptr;
}

// The name is only the text of an error about too few values per X.
const char* ArrangementName(int arrangement)
{
    switch (arrangement)
    {
    case kFloatingBars:
        return "Floating Bars";
    case kHighLowClose:
        return "HighLowClose";
    case kErrorBars:
        return "ErrorBar";
    default:
        return "plotting function";
    }
}

// The axis an object is linked to, when it is one.
AxisDesc* LinkedAxis(GrDesc* graph, int number)
{
    ObjDesc* o = ObjectAt(graph, number);
    return o && o->type == PK_TYPE_AXIS ? reinterpret_cast<AxisDesc*>(o) : nullptr;
}

// A darker colour for a blinking group: each component lowered by 0x40, none below 0.
COLORREF Dimmed(COLORREF c)
{
    // For example 0x80 becomes 0x40 and 0x30 becomes 0.
    auto down = [](int v) { return v > 0x40 ? v - 0x40 : 0; };
    return RGB(down(GetRValue(c)), down(GetGValue(c)), down(GetBValue(c)));
}

// One direction of the mapping: world range, logical span and scale.
struct Scale
{
    double from, to;  // world
    // The value span is negative because logical y falls upward.
    LONG start, span; // logical: start of the span and its signed length
    bool log;
    double logMin, logMax;

    // Linear: with from 0, to 10, start 100 and span 500, the value 4 maps to 300. Log: with
    // logMin 1 and logMax 100, the value 10 maps to start + span / 2.
    LONG At(double v) const
    {
        double p = 0;
        if (log)
            p = start + span * std::log10(v / logMin) / std::log10(logMax / logMin);
        else
            p = to == from ? start : start + (v - from) * span / (to - from);
        // Clamped to the range -20000..32000, so far-off values still give drawable coordinates.
        return static_cast<LONG>(std::clamp(p, -20000.0, 32000.0));
    }
};

// Category and value scales: vertical kinds place X across and values up, horizontal kinds the
// other way round.
void Scales(GrDesc* graph, GroupDesc* g, Scale& category, Scale& value)
{
    const RECT& p = graph->plot;
    AxisDesc* xAxis = LinkedAxis(graph, g->head.xAxis);
    AxisDesc* yAxis = LinkedAxis(graph, g->head.yAxis);
    // An axis with scale 1 is logarithmic; without a linked axis the scale is linear with dummy
    // bounds 1 and 10.
    Scale across{g->xMin,
                 g->xMax,
                 p.left,
                 p.right - p.left,
                 xAxis && xAxis->scale == 1,
                 xAxis ? xAxis->logMin : 1,
                 xAxis ? xAxis->logMax : 10};
    Scale up{g->yMin,
             g->yMax,
             p.bottom,
             -(p.bottom - p.top),
             yAxis && yAxis->scale == 1,
             yAxis ? yAxis->logMin : 1,
             yAxis ? yAxis->logMax : 10};
    // A log scale with a non-positive or empty bound range falls back to linear.
    for (Scale* s : {&across, &up})
        if (s->log && (s->logMin <= 0 || s->logMax <= 0 || s->logMin == s->logMax))
            s->log = false;
    category = Horizontal(g) ? up : across;
    value = Horizontal(g) ? across : up;
}

// Makes a logarithmic axis linear after a value it cannot show; false when the user stops.
bool MakeLinear(GrDesc* graph, GroupDesc* g, bool valueAxis, const char* what, int index)
{
    // The message names the point, for example "X #12" for the 13th value.
    char text[32];
    std::snprintf(text, sizeof(text), "%s%d", what, index);
    // A reply of 1 means the user stops, and the axis stays as it was.
    if (ErrHdlr(8, 2, text) == 1)
        return false;
    // For vertical groups the category runs along X, so the value axis is Y; horizontal groups
    // swap this.
    const bool xSide = Horizontal(g) ? valueAxis : !valueAxis;
    AxisDesc* axis = LinkedAxis(graph, xSide ? g->head.xAxis : g->head.yAxis);
    if (axis)
    {
        // The axis style is updated through an edited copy, and the live axis is also set linear
        // so the next attempt in ComputePositions sees it.
        AxisDesc edited = *axis;
        edited.scale = 0;
        UpdateAxisStyle(graph, graph->objects[(xSide ? g->head.xAxis : g->head.yAxis) - 1], &edited);
        axis->scale = 0;
    }
    InvalidateRect(graph->window, nullptr, FALSE);
    return true;
}

// Positions of every point and value; false when nothing can be drawn.
bool ComputePositions(GrDesc* graph, GroupDesc* g)
{
    // The points are read from the data set the link number names now.
    const DataSetDesc* set = DataSetAt(g->link.number);
    if (set == nullptr || set->x == nullptr || set->y == nullptr)
        return false;
    const int n = set->count, per = set->yPerX, members = Members(g);
    DropPositions(g);
    // At least one element is allocated so an empty data set still gets valid blocks.
    g->xPositions = GlobalAlloc(GHND, static_cast<SIZE_T>(std::max(n, 1)) * sizeof(INT));
    g->yPositions = GlobalAlloc(GHND, static_cast<SIZE_T>(std::max(n * members, 1)) * sizeof(INT));
    if (g->xPositions == nullptr || g->yPositions == nullptr)
    {
        DropPositions(g);
        ErrHdlr(53, 0, nullptr);
        return false;
    }
    auto* xs = static_cast<INT*>(GlobalLock(g->xPositions));
    auto* ys = static_cast<INT*>(GlobalLock(g->yPositions));
    // Stacked arrangements add values up, which a logarithmic value scale cannot show.
    const bool stacked = g->arrangement == kStackedBars || g->arrangement == kStackedLines;
    // Each attempt can make one axis linear and start again; three attempts allow for the stack
    // check and both axes, and when all of them restart nothing is drawn.
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        Scale category{}, value{};
        Scales(graph, g, category, value);
        if (stacked && value.log)
        {
            // A reply of 1 abandons the positions; otherwise the value axis is made linear for
            // this and later computations.
            if (ErrHdlr(3, 0, nullptr) == 1)
                return false;
            if (AxisDesc* axis = LinkedAxis(graph, Horizontal(g) ? g->head.xAxis : g->head.yAxis))
                axis->scale = 0;
            value.log = false;
        }
        bool restart = false;
        const LONG base = value.log ? value.start : value.At(0);
        g->stackedBase = base;
        RECT box{32000, 32000, -20000, -20000};
        // The box starts inverted at the clamp limits so the first point sets every side.
        for (int i = 0; i < n && !restart; ++i)
        {
            // A value a log scale cannot show sends MakeLinear to ask the user, then restarts with
            // the axis linear.
            if (category.log && set->x[i] <= 0)
            {
                if (!MakeLinear(graph, g, false, Horizontal(g) ? "Y #" : "X #", i))
                    return false;
                restart = true;
                break;
            }
            xs[i] = category.At(set->x[i]);
            LONG cumulative = base;
            for (int m = 0; m < members; ++m)
            {
                const float v = set->y[i * per + m];
                if (value.log && v <= 0)
                {
                    if (!MakeLinear(graph, g, true, Horizontal(g) ? "X #" : "Y #", i))
                        return false;
                    restart = true;
                    break;
                }
                ys[i * members + m] = value.At(v);
                // Stacked members add their distance from the base to the running top: base 400
                // with members at 350 and 300 gives tops 350 and 250, and the box covers the stack
                // tops.
                const LONG at = stacked ? (cumulative += ys[i * members + m] - base) : ys[i * members + m];
                const LONG cx = Horizontal(g) ? at : xs[i];
                const LONG cy = Horizontal(g) ? xs[i] : at;
                box.left = std::min(box.left, cx);
                box.right = std::max(box.right, cx);
                box.top = std::min(box.top, cy);
                box.bottom = std::max(box.bottom, cy);
            }
        }
        if (restart)
            continue;
        // With no points the old extent is kept.
        if (n > 0)
            g->head.extent = box;
        // The baseline: the X axis line, or the plot's bottom.
        const AxisDesc* xAxis = LinkedAxis(graph, g->head.xAxis);
        const RECT& p = graph->plot;
        // A linked X axis with a zero intercept puts the baseline at the plot's bottom; otherwise
        // it is interpolated: bottom 1000, top 0, yMin 0, yMax 10 and intercept 2.5 give 750.
        if (value.log)
            g->baseline = value.start;
        else if (xAxis == nullptr || xAxis->yIntercept == 0 || g->yMax == g->yMin)
            g->baseline = p.bottom;
        else
            g->baseline = static_cast<INT>(p.bottom - (p.bottom - p.top) * (xAxis->yIntercept - g->yMin) /
                                                          (g->yMax - g->yMin));
        return true;
    }
    return false;
}

// The logical size of one device pixel along the category direction.
int Pixel(GrDesc* graph, HDC dc, bool horizontal)
{
    // A metafile DC has no useful device mapping, so the sizes stored at graph creation are used.
    if (graph->metafileDc)
        return horizontal ? graph->unitsPerPixelY : graph->unitsPerPixelX;
    // At least 1, so bar offsets derived from it never vanish.
    return std::max(1, horizontal ? LogicalY(dc, 1) : LogicalX(dc, 1));
}

// Bar width along the category and the bar baseline: the value 0 clamped into the plot, or the
// plot's edge on a logarithmic value axis.
void BarGeometry(GrDesc* graph, GroupDesc* g, LONG& width, LONG& baseline)
{
    Scale category{}, value{};
    Scales(graph, g, category, value);
    const RECT& p = graph->plot;
    // barWidth is a fraction of the plot along the category: a span of 800 with 0.05 gives 40
    // logical units.
    width = static_cast<LONG>(std::fabs(static_cast<double>(category.span)) * g->barWidth);
    if (value.log)
        baseline = value.start;
    else
    {
        // The value 0 is clamped into the plot, so bars of data wholly above or below 0 start at
        // the plot's edge.
        const LONG zero = value.At(0);
        baseline =
            Horizontal(g) ? std::clamp<LONG>(zero, p.left, p.right) : std::clamp<LONG>(zero, p.top, p.bottom);
    }
}

// A bar given along the category (c1..c2) and the value (v1..v2), in the group's orientation.
RECT BarRect(const GroupDesc* g, LONG c1, LONG c2, LONG v1, LONG v2)
{
    // Each span is put in order, so the rectangle is valid whichever end is larger.
    RECT r = Horizontal(g) ? RECT{std::min(v1, v2), std::min(c1, c2), std::max(v1, v2), std::max(c1, c2)}
                           : RECT{std::min(c1, c2), std::min(v1, v2), std::max(c1, c2), std::max(v1, v2)};
    return r;
}

struct MemberPaint
{
    // GDI objects for one member's bars, created together and deleted by the destructor, so every
    // early return frees them.
    HBRUSH brush = nullptr;
    HBRUSH shade = nullptr;
    HPEN pen = nullptr;
    bool ok = false;

    MemberPaint(GrDesc* graph, HDC dc, GroupDesc* g, int member, bool outline)
    {
        COLORREF color = g->memberColors[member];
        if (g->head.flash)
            color = Dimmed(color);
        const int hatch = g->memberHatch[member];
        // A hatch of 255 is passed on as -1.
        brush = CreateBarBrush(dc, hatch == 255 ? -1 : hatch, color);
        const LineDesc& line = g->memberLines[member];
        // Palette index -1 means the member has no line of its own; then an outline in the fill
        // colour is used only for solid bars when outlines are wanted, and otherwise the null pen.
        if (line.paletteIndex >= 0 || line.paletteIndex == -2)
        {
            LOGPEN lp{static_cast<UINT>(line.style), POINT{line.widthX, line.widthY}, line.color};
            pen = CreatePenIndirect(&lp);
        }
        else if (outline && hatch == 255)
            pen = CreatePen(PS_SOLID, 0, color);
        else
            pen = static_cast<HPEN>(GetStockObject(NULL_PEN));
        // A failed pen leaves ok false, so DrawBars stops drawing.
        if (pen == nullptr)
        {
            ErrHdlr(18, 0, nullptr);
            return;
        }
        if (ThreeD(g))
            shade = CreateSolidBrush(WGCreateShadeColor(color));
        (void)graph;
        // Without a brush the member is not drawn; the pen and shade are still freed by the
        // destructor.
        ok = brush != nullptr;
    }
    ~MemberPaint()
    {
        if (brush)
            DeleteObject(brush);
        if (shade)
            DeleteObject(shade);
        if (pen)
            DeleteObject(pen);
    }
    MemberPaint(const MemberPaint&) = delete;
    MemberPaint& operator=(const MemberPaint&) = delete;
};

// A bar with the current pen and brush; 3-D kinds add the side face of depth d in the shade.
void DrawBar(GrDesc* graph, HDC dc, GroupDesc* g, const RECT& r, const MemberPaint& paint)
{
    // The caller's pen and brush are selected back at the end, as MemberPaint deletes its own
    // objects when it goes.
    HGDIOBJ oldPen = SelectObject(dc, paint.pen);
    HGDIOBJ oldBrush = SelectObject(dc, paint.brush);
    Rectangle(dc, r.left, r.top, r.right, r.bottom);
    if (ThreeD(g) && paint.shade)
    {
        const LONG width = Horizontal(g) ? r.bottom - r.top : r.right - r.left;
        // The depth is a quarter of the bar width, 10 for a bar of 40.
        const LONG d = width / 4;
        // Rectangle leaves out its right and bottom edge, so one pixel is taken off to join the
        // face to the bar's outline.
        const LONG p = Pixel(graph, dc, false);
        const LONG q = Pixel(graph, dc, true);
        const POINT face[6] = {{r.left, r.top},
                               {r.left + d, r.top - d},
                               {r.right - p + d, r.top - d},
                               {r.right - p + d, r.bottom - q - d},
                               {r.right - p, r.bottom - q},
                               {r.right - p, r.top}};
        // The face is drawn with the member's pen but filled with the shade brush; the line from
        // the top-right corner to the back corner is drawn after it so the polygon does not cover
        // it.
        SelectObject(dc, paint.shade);
        Polygon(dc, face, 6);
        MoveToEx(dc, r.right - p, r.top, nullptr);
        LineTo(dc, r.right - p + d, r.top - d);
    }
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
}

// The bars of one member, in drawing order: visit(point, rectangle). `pixel` is the logical size of
// one device pixel along the category. Drawing and picking lay the bars out here alike.
template <typename Visit>
void LayMemberBars(GrDesc* graph, GroupDesc* g, const INT* xs, const INT* ys, int n, int members, LONG pixel,
                   int member, Visit visit)
{
    LONG w = 0, base = 0;
    BarGeometry(graph, g, w, base);
    // barPosition picks how bars sit against the point's category position: 0 and 1 end there, 2
    // and 4 start there, and any other value centres them.
    switch (g->arrangement)
    {
    case kGroupBars:
    {
        // Every member's bar has the full width: a group spans members x w.
        LONG offset = 0;
        // Centred with 3 members and w 40: the offset is -60 + 40 = -20, so at category 500 the
        // bars run 440..480, 480..520 and 520..560, shifted by half a pixel.
        if (g->barPosition == 0 || g->barPosition == 1)
            offset = -w * (members - 1);
        else if (g->barPosition == 2 || g->barPosition == 4)
            offset = w;
        else
            offset = -w * members / 2 + w;
        offset += pixel / 2;
        for (int j = 0; j < n; ++j)
        {
            const LONG end = xs[j] + offset + member * w;
            visit(j, BarRect(g, end - w, end, base, ys[j * members + member]));
        }
        break;
    }
    case kDeepBars:
    {
        // Away from the baseline: up for vertical bars (logical y falls), right for horizontal ones.
        const LONG d = w / 4;
        // Member k moves k * d along the category and k * d away from the baseline, 20 of each for
        // member 2 with a width of 40.
        const LONG lift = Horizontal(g) ? member * d : -member * d;
        for (int j = 0; j < n; ++j)
        {
            LONG edge = xs[j] + member * d;
            if (g->barPosition == 2 || g->barPosition == 4)
                edge += w;
            else if (g->barPosition != 0 && g->barPosition != 1)
                edge += w - w / 2;
            visit(j, BarRect(g, edge - w, edge, base + lift, ys[j * members + member] + lift));
        }
        break;
    }
    case kStackedBars:
    {
        // The pile stands on the value 0, wherever it lies: each member adds its own value, also
        // when 0 is below the plot and the clip shows only the pile's upper part.
        base = g->stackedBase;
        for (int j = 0; j < n; ++j)
        {
            LONG c1 = xs[j] - w / 2;
            if (g->barPosition == 0 || g->barPosition == 1)
                c1 = xs[j] + pixel - w;
            else if (g->barPosition == 2 || g->barPosition == 4)
                c1 = xs[j] + pixel / 2;
            // Members below this one lie under it.
            LONG from = base;
            // For base 800 with members at 700 and 650, member 1 runs from 700 to 550.
            for (int k = 0; k < member; ++k)
                from += ys[j * members + k] - g->stackedBase;
            const LONG height = ys[j * members + member] - g->stackedBase;
            visit(j, BarRect(g, c1, c1 + w, from, from + height));
        }
        break;
    }
    case kFloatingBars:
        // Floating bars have one bar per point, spanning the first two values; only member 0 lays
        // them out.
        for (int j = 0; member == 0 && j < n; ++j)
        {
            LONG c1 = xs[j] - w;
            if (g->barPosition == 2 || g->barPosition == 4)
                c1 = xs[j];
            else if (g->barPosition == 3)
                c1 = xs[j] - w / 2;
            visit(j, BarRect(g, c1, c1 + w, ys[j * members], ys[j * members + 1]));
        }
        break;
    default:
        break;
    }
}

// Members in the order their bars are drawn: deep bars from the last to the first, floating bars
// only the first.
std::vector<int> BarMembers(const GroupDesc* g, int members)
{
    std::vector<int> order;
    const int count = g->arrangement == kFloatingBars ? std::min(members, 1) : members;
    for (int i = 0; i < count; ++i)
        order.push_back(g->arrangement == kDeepBars ? count - 1 - i : i);
    return order;
}

// Grouped, deep, stacked and floating bars.
void DrawBars(GrDesc* graph, HDC dc, GroupDesc* g, const INT* xs, const INT* ys, int n, int members)
{
    const LONG pixel = Pixel(graph, dc, Horizontal(g));
    bool outline = true;
    if (g->arrangement == kFloatingBars)
    {
        LONG w = 0, base = 0;
        BarGeometry(graph, g, w, base);
        // Floating bars get an outline unless border mode 2 is set, and only while a pixel is at
        // least a quarter of the bar width.
        outline = g->borderMode != 2 && pixel >= w / 4;
    }
    for (int member : BarMembers(g, members))
    {
        MemberPaint paint(graph, dc, g, member, outline);
        // A failed member stops the remaining members as well.
        if (!paint.ok)
            return;
        LayMemberBars(graph, g, xs, ys, n, members, pixel, member,
                      [&](int, const RECT& r) { DrawBar(graph, dc, g, r, paint); });
    }
}

POINT At(const GroupDesc* g, LONG category, LONG value)
{
    return Horizontal(g) ? POINT{value, category} : POINT{category, value};
}

void DrawStacked(GrDesc* graph, HDC dc, GroupDesc* g, const INT* xs, const INT* ys, int n, int members)
{
    (void)graph;
    const LONG base = g->stackedBase;
    // below holds each point's top of the members drawn so far, starting at the base; level adds
    // the current member.
    std::vector<LONG> below(static_cast<size_t>(n), base), level(static_cast<size_t>(n));
    const bool areas = g->head.subKind == 11;
    for (int k = 0; k < members; ++k)
    {
        for (int j = 0; j < n; ++j)
            level[static_cast<size_t>(j)] = below[static_cast<size_t>(j)] + ys[j * members + k] - base;
        const LineDesc& line = g->memberLines[k];
        const COLORREF color = g->head.flash ? Dimmed(line.color) : line.color;
        // Lines are drawn with the member's pen; areas of 1400 points or more are drawn as one
        // vertical line per point from the lower top to the new top instead of a polygon.
        if (!areas || n >= 1400)
        {
            LOGPEN lp{static_cast<UINT>(line.style), POINT{line.widthX, line.widthY}, color};
            HPEN pen = CreatePenIndirect(&lp);
            if (pen == nullptr)
            {
                ErrHdlr(18, 0, nullptr);
                return;
            }
            HGDIOBJ old = SelectObject(dc, pen);
            if (!areas)
            {
                std::vector<POINT> points;
                for (int j = 0; j < n; ++j)
                    points.push_back(At(g, xs[j], level[static_cast<size_t>(j)]));
                if (!points.empty())
                    Polyline(dc, points.data(), static_cast<int>(points.size()));
            }
            else
                for (int j = 0; j < n; ++j)
                {
                    const POINT a = At(g, xs[j], below[static_cast<size_t>(j)]);
                    const POINT b = At(g, xs[j], level[static_cast<size_t>(j)]);
                    MoveToEx(dc, a.x, a.y, nullptr);
                    LineTo(dc, b.x, b.y);
                }
            SelectObject(dc, old);
            DeleteObject(pen);
        }
        else if (n > 0)
        {
            // The band runs along the new tops and back along the lower tops, so each polygon
            // fills only this member's share, without an outline.
            std::vector<POINT> polygon;
            for (int j = 0; j < n; ++j)
                polygon.push_back(At(g, xs[j], level[static_cast<size_t>(j)]));
            for (int j = n - 1; j >= 0; --j)
                polygon.push_back(At(g, xs[j], below[static_cast<size_t>(j)]));
            HBRUSH brush = CreateSolidBrush(color);
            HGDIOBJ oldBrush = SelectObject(dc, brush);
            HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
            Polygon(dc, polygon.data(), static_cast<int>(polygon.size()));
            SelectObject(dc, oldPen);
            SelectObject(dc, oldBrush);
            DeleteObject(brush);
        }
        // The tops just drawn become the lower edge for the next member.
        below = level;
    }
}

// A close-value marker: the common shapes, centred on p with half size h.
void DrawMarker(HDC dc, int type, POINT p, LONG h)
{
    // Type 1 is a diagonal cross, 4 a square, 8 a circle, 9 one pixel in the text colour, 0 and 10
    // nothing and any other a plus; the extra 1 on the end point covers the pixel GDI leaves out.
    switch (type)
    {
    case 1:
        MoveToEx(dc, p.x - h, p.y - h, nullptr);
        LineTo(dc, p.x + h + 1, p.y + h + 1);
        MoveToEx(dc, p.x - h, p.y + h, nullptr);
        LineTo(dc, p.x + h + 1, p.y - h - 1);
        break;
    case 4:
        Rectangle(dc, p.x - h, p.y - h, p.x + h + 1, p.y + h + 1);
        break;
    case 8:
        Ellipse(dc, p.x - h, p.y - h, p.x + h + 1, p.y + h + 1);
        break;
    case 9:
        SetPixel(dc, p.x, p.y, GetTextColor(dc));
        break;
    case 0:
    case 10:
        break;
    default:
        MoveToEx(dc, p.x - h, p.y, nullptr);
        LineTo(dc, p.x + h + 1, p.y);
        MoveToEx(dc, p.x, p.y - h, nullptr);
        LineTo(dc, p.x, p.y + h + 1);
        break;
    }
}

void DrawTicks(GrDesc* graph, HDC dc, GroupDesc* g, const INT* xs, const INT* ys, int n, int members)
{
    const DataSetDesc* set = DataSetAt(g->link.number);
    // A tick width of 0 means compute again from the first marker size in points, here at the
    // first draw after a reset.
    if (g->tickWidth == 0)
        g->tickWidth = PointsToLogSize(graph, dc, g->markerSize[0]);
    int length = g->tickWidth, half = 0;
    if (!graph->metafileDc)
        OddPixel(dc, &length, &half, Horizontal(g) ? 0 : 1);
    else
        half = length / 2;
    const LineDesc& line = g->head.line;
    LOGPEN lp{static_cast<UINT>(line.style), POINT{line.widthX, line.widthY},
              g->head.flash ? Dimmed(line.color) : line.color};
    HPEN pen = CreatePenIndirect(&lp);
    if (pen == nullptr)
    {
        ErrHdlr(18, 0, nullptr);
        return;
    }
    HGDIOBJ oldPen = SelectObject(dc, pen);
    auto tick = [&](LONG category, LONG value)
    {
        // A tick crosses the category position at one value, from half before to half after it.
        const POINT a = At(g, category - half, value);
        const POINT b = At(g, category + half + 1, value);
        MoveToEx(dc, a.x, a.y, nullptr);
        LineTo(dc, b.x, b.y);
    };
    for (int j = 0; j < n; ++j)
    {
        // The bad map holds one bit per point: point 37 is bit 5 of word 1.
        if (set && set->badMap && (set->badMap[j / 32] & (1u << (j % 32))))
            continue; // marked bad in the data set
        // The first value of a point is the low end and the second the high end; with a half of 0
        // no ticks are drawn.
        const LONG low = ys[j * members], high = ys[j * members + 1];
        if (half > 0)
        {
            tick(xs[j], high);
            tick(xs[j], low);
        }
        // High-low-close joins the low and high end with a line; error bars show only the ticks.
        if (g->arrangement == kHighLowClose)
        {
            const POINT a = At(g, xs[j], low), b = At(g, xs[j], high);
            MoveToEx(dc, a.x, a.y, nullptr);
            LineTo(dc, b.x, b.y);
        }
    }
    SelectObject(dc, oldPen);
    DeleteObject(pen);
    if (g->arrangement != kHighLowClose)
        return;

    // The closing values as markers.
    const COLORREF color = WGGetRGBColor(g->markerColor);
    HPEN markerPen = CreatePen(PS_SOLID, 0, color);
    // Marker style 0 fills the markers in their colour; any other style fills them with the plot
    // background.
    HBRUSH markerBrush =
        g->markerStyle == 0 ? CreateSolidBrush(color) : CreateSolidBrush(graph->plotBackground);
    HGDIOBJ p0 = SelectObject(dc, markerPen);
    HGDIOBJ b0 = SelectObject(dc, markerBrush);
    const COLORREF oldText = SetTextColor(dc, color);
    // The marker half size is at least 1 logical unit; the markers stand at each point's third
    // value.
    const LONG h = std::max(1, PointsToLogSize(graph, dc, g->markerSize[1]) / 2);
    for (int j = 0; j < n; ++j)
        if (!(set && set->badMap && (set->badMap[j / 32] & (1u << (j % 32)))))
            DrawMarker(dc, g->markerType, At(g, xs[j], ys[j * members + 2]), h);
    SetTextColor(dc, oldText);
    SelectObject(dc, b0);
    SelectObject(dc, p0);
    DeleteObject(markerBrush);
    DeleteObject(markerPen);
}

void DrawGroupData(GrDesc* graph, HDC dc, GroupDesc* g)
{
    // A link whose data set has been replaced or removed is reported and the group is released
    // from it.
    if (DataSetAt(g->link.number) == nullptr || DataSetAt(g->link.number) != g->link.set)
    {
        ErrHdlr(55, 0, nullptr);
        ReleaseDataSet(graph, &g->head);
        return;
    }
    const int members = Members(g);
    // High-low-close needs 3 values per X, floating bars and error bars 2 and the others 1.
    const int needed = g->arrangement == kHighLowClose                                     ? 3
                       : (g->arrangement == kFloatingBars || g->arrangement == kErrorBars) ? 2
                                                                                           : 1;
    if (members < needed)
    {
        ErrHdlr(27, 2, ArrangementName(g->arrangement));
        return;
    }
    // Positions are computed only when missing, so later paints reuse them until something drops
    // them.
    if (g->xPositions == nullptr && !ComputePositions(graph, g))
        return;
    const auto* xs = static_cast<const INT*>(GlobalLock(g->xPositions));
    const auto* ys = static_cast<const INT*>(GlobalLock(g->yPositions));
    const int n = g->link.set->count;

    // SaveDC and RestoreDC undo the background mode, drawing mode and clipping set for the plot.
    const int saved = SaveDC(dc);
    SetBkMode(dc, TRANSPARENT);
    // A flashing group is drawn with an inverted pen.
    SetROP2(dc, g->head.flash ? R2_NOTCOPYPEN : R2_COPYPEN);
    ClipToPlot(graph, dc);
    switch (g->arrangement)
    {
    case kGroupBars:
    case kDeepBars:
    case kStackedBars:
    case kFloatingBars:
        DrawBars(graph, dc, g, xs, ys, n, members);
        break;
    case kStackedLines:
        DrawStacked(graph, dc, g, xs, ys, n, members);
        break;
    default:
        DrawTicks(graph, dc, g, xs, ys, n, members);
        break;
    }
    ClipToGraph(graph, dc);
    RestoreDC(dc, saved);
}

void DrawGroup(GrDesc* graph, HDC dc)
{
    auto* g = reinterpret_cast<GroupDesc*>(graph->currentObject);
    // The group to draw is the graph's current object; nothing is drawn while the graph is still
    // building.
    if (g == nullptr || graph->building)
        return;
    DrawGroupData(graph, dc, g);
    if (DrawsAxesOver(graph, &g->head))
        DrawAxesOver(graph, dc);
}

// ---- Picking ----

// Bars: the top-most bar under P. Stacked lines: the line within t of P (stacked areas: the band
// under P). High-low-close and error bars: the span of a point's ticks and line, grown by t.
BOOL HitGroup(GrDesc* graph, ObjDesc* o, POINT p)
{
    auto* g = reinterpret_cast<GroupDesc*>(o);
    if (g->xPositions == nullptr || g->link.set == nullptr || DataSetAt(g->link.number) != g->link.set)
        return FALSE; // not drawn yet
    const auto* xs = static_cast<const INT*>(GlobalLock(g->xPositions));
    const auto* ys = static_cast<const INT*>(GlobalLock(g->yPositions));
    const int n = g->link.set->count, members = Members(g);
    // Tolerances are measured in logical units per device pixel, at least 1.
    const LONG unit = std::max(1, graph->unitsPerPixelX);
    // Along the category and across it, in the group's orientation.
    const LONG pa = Horizontal(g) ? p.y : p.x, pv = Horizontal(g) ? p.x : p.y;
    int member = -1, point = -1;
    if (g->arrangement <= kFloatingBars)
    {
        // The bars' rectangles as they are drawn on the screen (a 3-D bar's depth faces are drawn
        // beside its rectangle, not as part of it).
        HDC dc = GetMappedDC(graph);
        const LONG pixel = Pixel(graph, dc, Horizontal(g));
        // Bars are laid out exactly as drawn, and each later bar under P replaces the earlier one,
        // so the last one drawn, the top-most, is picked.
        for (int m : BarMembers(g, members))
            LayMemberBars(graph, g, xs, ys, n, members, pixel, m,
                          [&](int j, const RECT& r)
                          {
                              if (PixelInRect(dc, r, p))
                                  member = m, point = j;
                          });
        ReleaseDC(graph->window, dc);
    }
    else if (g->arrangement == kStackedLines)
    {
        const bool areas = g->head.subKind == 11;
        std::vector<LONG> below(static_cast<size_t>(n), g->stackedBase), level(static_cast<size_t>(n));
        for (int k = 0; k < members; ++k)
        {
            for (int j = 0; j < n; ++j)
                level[j] = below[j] + ys[j * members + k] - g->stackedBase;
            // The tolerance is one pixel plus the larger of two pixels and the line width: 5 units
            // per pixel and width 3 give 5 + 10 = 15.
            const LONG t = unit + std::max<LONG>(2 * unit, g->memberLines[k].widthX);
            for (int j = 0; j < n; ++j)
            {
                LONG at = level[j], under = below[j];
                // Between two points the top and lower edge are interpolated at P; at f 0.5 the
                // midpoint of the two tops is used.
                if (j + 1 < n && std::min(xs[j], xs[j + 1]) <= pa && pa <= std::max(xs[j], xs[j + 1]) &&
                    xs[j] != xs[j + 1])
                {
                    const double f = static_cast<double>(pa - xs[j]) / (xs[j + 1] - xs[j]);
                    at = static_cast<LONG>(level[j] + f * (level[j + 1] - level[j]));
                    under = static_cast<LONG>(below[j] + f * (below[j + 1] - below[j]));
                }
                else if (std::abs(pa - xs[j]) > t)
                    continue;
                const bool hit = areas ? pv >= std::min(at, under) - t && pv <= std::max(at, under) + t
                                       : std::abs(pv - at) <= t;
                if (hit)
                {
                    member = k, point = j;
                    // Only this member's search stops; a hit on a later member replaces it, so the
                    // member on top of the stack wins.
                    break;
                }
            }
            below = level;
        }
    }
    else
    {
        // Ticks are hit within half their width plus a pixel; the first point whose span matches
        // is taken.
        const LONG t = g->tickWidth / 2 + unit;
        const DataSetDesc* set = g->link.set;
        for (int j = 0; j < n && member < 0; ++j)
        {
            if (set->badMap && (set->badMap[j / 32] & (1u << (j % 32))))
                continue;
            LONG low = ys[j * members], high = ys[j * members + 1];
            if (g->arrangement == kHighLowClose)
            {
                // For high-low-close the span also covers the close value, wherever it lies.
                low = std::min({low, high, static_cast<LONG>(ys[j * members + 2])});
                high = std::max(
                    {static_cast<LONG>(ys[j * members]), high, static_cast<LONG>(ys[j * members + 2])});
            }
            if (std::abs(pa - xs[j]) <= t && pv >= std::min(low, high) - t && pv <= std::max(low, high) + t)
                member = 0, point = j;
        }
    }
    if (member < 0)
        return FALSE;
    // The hit member and point stay for the member dialog; the bar search can pick any member, the
    // others report member 0.
    g->selectedMember = static_cast<SHORT>(member);
    g->hitPoint = point;
    return TRUE;
}

SHORT* GroupSelected(ObjDesc* o)
{
    return &reinterpret_cast<GroupDesc*>(o)->selectedMember;
}

// ---- Type hooks ----

DataSetLink* GroupLink(ObjDesc* o)
{
    return &reinterpret_cast<GroupDesc*>(o)->link;
}

void GroupDropComputed(ObjDesc* o)
{
    // Dropping the positions alone makes the next draw compute them again.
    DropPositions(reinterpret_cast<GroupDesc*>(o));
}

void GroupRelease(GrDesc* graph, ObjDesc* o)
{
    ReleaseDataSet(graph, o);
    DropPositions(reinterpret_cast<GroupDesc*>(o));
}

void GroupRecompute(GrDesc*, ObjDesc* o)
{
    auto* g = reinterpret_cast<GroupDesc*>(o);
    DropPositions(g);
    // Clearing the tick width makes the next draw derive it from the marker size again.
    g->tickWidth = 0;
}

BOOL GroupCopy(GrDesc*, const ObjDesc*, ObjDesc* copy)
{
    // The copy computes its own positions; it shares the data set like another plot of it.
    auto* g = reinterpret_cast<GroupDesc*>(copy);
    // With null handles the copy computes its positions at its first draw.
    g->xPositions = g->yPositions = nullptr;
    // The data set's plot count goes up only when the copied link still names the same set.
    if (DataSetDesc* set = DataSetAt(g->link.number); set && set == g->link.set)
        ++set->curves;
    return TRUE;
}

LineDesc* GroupMemberLine(ObjDesc* o, int member)
{
    auto* g = reinterpret_cast<GroupDesc*>(o);
    // Single-series arrangements share the head line, whatever member is asked for.
    if (g->arrangement == kFloatingBars || g->arrangement == kHighLowClose || g->arrangement == kErrorBars)
        return &g->head.line;
    return member >= 0 && member < kMaxMembers ? &g->memberLines[member] : nullptr;
}

// Returns 1 when the property was read or set, -1 when the member or value is refused and 0 for a
// property groups do not have.
int GroupProperty(GrDesc* graph, ObjDesc* o, int property, int member, bool change, PropertyValue& v)
{
    auto* g = reinterpret_cast<GroupDesc*>(o);
    const bool memberOk = member >= 0 && member < kMaxMembers;
    switch (property)
    {
    case kPropAreaColor:
        if (!memberOk)
            return -1;
        if (!change)
        {
            v.color = g->memberColors[member];
            return 1;
        }
        g->memberColors[member] = v.color;
        // For stacked lines the line colour is the member colour, so both change together.
        if (g->arrangement == kStackedLines)
        {
            g->memberLines[member].color = v.color;
            g->memberLines[member].paletteIndex = static_cast<SHORT>(WGGetPureColor(v.color));
        }
        return 1;
    case kPropBarWidth:
    {
        if (g->head.subKind < 6 || g->head.subKind > 9)
            return 1; // nothing to say about bars that are not there
        // The width is kept as a fraction of the world span: 0.5 over an X span of 10 is stored as
        // 0.05; a zero span keeps the old fraction.
        const float span = Horizontal(g) ? g->yMax - g->yMin : g->xMax - g->xMin;
        if (!change)
            v.number = g->barWidth * span;
        else if (span != 0)
        {
            g->barWidth = v.number / span;
            // Positions are dropped when the bar width changes.
            DropPositions(g);
        }
        return 1;
    }
    case kPropHatch:
        if (!memberOk)
            return -1;
        if (change)
            g->memberHatch[member] = static_cast<BYTE>(v.value < 0 || v.value > 5 ? 255 : v.value);
        else
            v.value = g->memberHatch[member];
        return 1;
    case kPropBarJust:
        if (change)
            g->barPosition = static_cast<BYTE>(std::clamp(v.value, 0, 4));
        else
            v.value = g->barPosition;
        return 1;
    case kPropFill:
        if (change)
        {
            // Filling means sub-kind 11, and applies only to stacked lines.
            if (g->arrangement == kStackedLines)
                g->head.subKind = static_cast<SHORT>(v.value ? 11 : 0);
        }
        else
            v.value = g->arrangement == kStackedLines && g->head.subKind == 11 ? 1 : 0;
        return 1;
    case kPropMarkerColor:
        if (change)
        {
            if (v.value < 0 || v.value > 19)
                return -1;
            g->markerColor = static_cast<SHORT>(v.value);
        }
        else
            v.value = g->markerColor;
        return 1;
    case kPropMarkerType:
        if (change)
        {
            g->markerType = static_cast<SHORT>(v.value);
            g->markerStyle = v.fill;
            // A changed size resets both marker sizes and the tick width, which the next draw
            // computes again.
            if (v.size != g->markerSize[0])
            {
                g->markerSize[0] = g->markerSize[1] = static_cast<SHORT>(v.size);
                g->tickWidth = 0;
            }
        }
        else
        {
            v.value = g->markerType;
            v.fill = g->markerStyle;
            v.size = g->markerSize[0];
        }
        return 1;
    case kPropPlotType:
        if (!change)
        {
            v.value = g->arrangement;
            return 1;
        }
        // Value 4 and values above 7 are refused, as is any change from an arrangement above 7.
        if (g->arrangement > kErrorBars || v.value < 0 || v.value > kErrorBars || v.value == 4)
            return -1;
        g->arrangement = static_cast<BYTE>(v.value);
        // Deep bars move the flat kinds 6 and 7 to their 3-D kinds 8 and 9; changing away from
        // deep bars keeps the 3-D kind.
        if (g->arrangement == kDeepBars && g->head.subKind >= 6 && g->head.subKind <= 7)
            g->head.subKind = static_cast<SHORT>(g->head.subKind + 2);
        GroupRecompute(graph, o);
        return 1;
    case kPropDataFormat:
        if (change)
        {
            g->dataFormat[0] = static_cast<SHORT>(std::clamp(v.value, 1, 99));
            g->dataFormat[1] = static_cast<SHORT>(std::clamp(v.size, 0, 99));
        }
        else
        {
            v.value = g->dataFormat[0];
            v.size = g->dataFormat[1];
        }
        return 1;
    default:
        return 0;
    }
}

// The lambda runs during static initialisation, registering the group type before any group is
// created.
const bool groupTypeRegistered = []
{
    PlotObjectType t{};
    t.type = PK_TYPE_GROUP;
    t.size = sizeof(GroupDesc);
    t.draw = DrawGroup;
    t.hitPass = 3; // bars; lines and ticks go with the first pass (the picker asks the arrangement)
    t.hitTest = HitGroup;
    t.selectedMember = GroupSelected;
    t.release = GroupRelease;
    t.recompute = GroupRecompute;
    t.copy = GroupCopy;
    RegisterOwnObjectType(t);
    RegisterPlotDataOps(PK_TYPE_GROUP, PlotDataOps{GroupLink, GroupDropComputed, nullptr});
    RegisterPropertyOps(PK_TYPE_GROUP, PlotPropertyOps{GroupProperty, GroupMemberLine});
    return true;
}();

// The building pass shared by the group creators: a new group over the graph's world window,
// bound to its axes and its data set. Null (with nothing counted) on failure.
GroupDesc* NewGroup(GrDesc* graph, int dataSet, int subKind, int arrangement)
{
    if (!CheckGraph(graph))
        return nullptr;
    const DataSetDesc* set = DataSetAt(dataSet);
    if (set == nullptr)
    {
        ErrHdlr(55, 0, nullptr);
        return nullptr;
    }
    // The needed counts match those DrawGroupData checks at each draw.
    const int needed = arrangement == kHighLowClose                                  ? 3
                       : (arrangement == kFloatingBars || arrangement == kErrorBars) ? 2
                                                                                     : 1;
    // More than 16 values per X are refused here, so Members never cuts a group down.
    if (set->yPerX > kMaxMembers || set->yPerX < needed)
    {
        ErrHdlr(27, 2, ArrangementName(arrangement));
        return nullptr;
    }
    if (!CheckDataSetSize(dataSet, kMaxGroupValues))
        return nullptr;
    auto* g = reinterpret_cast<GroupDesc*>(NewObjDesc(graph, PK_TYPE_GROUP, subKind));
    if (g == nullptr)
        return nullptr;
    // The group maps data through the graph's world window as it is now.
    g->xMin = graph->worldXFrom;
    g->xMax = graph->worldXTo;
    g->yMin = graph->worldYFrom;
    g->yMax = graph->worldYTo;
    g->arrangement = static_cast<BYTE>(arrangement);
    g->dataFormat[0] = 9;
    g->dataFormat[1] = 6;
    // Bars are centred by default.
    g->barPosition = 3;
    for (int m = 0; m < kMaxMembers; ++m)
    {
        g->memberHatch[m] = 255;
        // Each member starts from the head line with palette index -1, so MemberPaint uses no line
        // of its own until one is set.
        g->memberLines[m] = g->head.line;
        g->memberLines[m].paletteIndex = -1;
    }
    // The group is bound to its axes before the data set is attached.
    ConnectAxLine(graph, &g->head);
    AttachDataSet(graph, &g->head, dataSet);
    return g;
}

float BarFraction(const GroupDesc* g, float width)
{
    const float span = Horizontal(g) ? g->yMax - g->yMin : g->xMax - g->xMin;
    // A zero world span gives a fraction of 0.
    return span != 0 ? width / span : 0;
}

int ValidBarKind(int subKind)
{
    // Any sub-kind other than 6 to 9 becomes flat vertical bars.
    return subKind >= 6 && subKind <= 9 ? subKind : 6;
}

} // namespace
} // namespace plotkit

using namespace plotkit;

int WINAPI WGGroupBargraph(GrDesc* graph, HDC dc, int dataSet, float barWidth, int barPosition, int subKind,
                           int arrangement, const COLORREF* colors, const INT* hatches, const INT* lineColors)
{
    (void)dc;
    // Only grouped, deep and stacked bars are made here; anything else becomes grouped bars.
    if (arrangement < kGroupBars || arrangement > kStackedBars)
        arrangement = kGroupBars;
    GroupDesc* g = NewGroup(graph, dataSet, ValidBarKind(subKind), arrangement);
    if (g == nullptr)
        return 0;
    // Deep bars are always drawn in 3-D, so 6 becomes 8 and 7 becomes 9.
    if (arrangement == kDeepBars && g->head.subKind <= 7)
        g->head.subKind = static_cast<SHORT>(g->head.subKind + 2);
    g->barWidth = BarFraction(g, barWidth);
    g->barPosition = static_cast<BYTE>(barPosition);
    const int members = Members(g);
    for (int m = 0; m < members; ++m)
    {
        // colors, hatches and lineColors, when given, need one entry per member; missing colours
        // come from the first 16 palette colours.
        g->memberColors[m] = colors ? colors[m] : WGGetRGBColor(m % 16);
        // One hatch every 4 bytes: its low byte.
        const int hatch = hatches ? static_cast<BYTE>(hatches[m] & 0xFF) : 255;
        g->memberHatch[m] = static_cast<BYTE>(hatch > 5 ? 255 : hatch);
        LineDesc& line = g->memberLines[m];
        line.style = 0;
        line.widthX = line.widthY = 0;
        line.pixelWidth = 0;
        line.window = graph->window;
        // Only palette indexes 0 to 19 give the member its own outline pen.
        if (lineColors && lineColors[m] >= 0 && lineColors[m] <= 19)
        {
            line.paletteIndex = static_cast<SHORT>(lineColors[m]);
            line.color = WGGetRGBColor(lineColors[m]);
        }
        else
            line.paletteIndex = -1;
    }
    return CommitObjDesc(graph);
}

int WINAPI WGFloatingBars(GrDesc* graph, HDC dc, int dataSet, float barWidth, int barPosition, int subKind,
                          COLORREF color, int hatch, int border)
{
    GroupDesc* g = NewGroup(graph, dataSet, ValidBarKind(subKind), kFloatingBars);
    if (g == nullptr)
        return 0;
    g->barWidth = BarFraction(g, barWidth);
    g->barPosition = static_cast<BYTE>(barPosition);
    g->memberColors[0] = color;
    g->memberHatch[0] = static_cast<BYTE>(hatch < 0 || hatch > 5 ? 255 : hatch);
    // A negative border leaves the bar without a pen of its own, and the head line, used for the
    // member dialog, takes the fill's palette colour.
    if (border < 0)
    {
        g->borderMode = 0;
        g->memberLines[0].paletteIndex = -1;
        g->head.line.paletteIndex = static_cast<SHORT>(WGGetPureColor(color));
    }
    else
    {
        // Border mode 2 turns off the fill-coloured outline in DrawBars, and the border index sets
        // the member's own line.
        g->borderMode = 2;
        SetLine(graph, dc, &g->memberLines[0], 0, border, 0, 0);
    }
    return CommitObjDesc(graph);
}

int WINAPI WGStackedLines(GrDesc* graph, HDC dc, int dataSet, BOOL filled, const INT* styles,
                          const INT* widths, const INT* colorIndexes)
{
    GroupDesc* g = NewGroup(graph, dataSet, filled ? 11 : 0, kStackedLines);
    if (g == nullptr)
        return 0;
    for (int m = 0; m < Members(g); ++m)
    {
        const int index = colorIndexes ? colorIndexes[m] : 0;
        // Styles are clamped to 0..6 and colour indexes outside 0..19 become 0.
        SetLine(graph, dc, &g->memberLines[m], styles ? std::clamp(styles[m], 0, 6) : 0,
                index >= 0 && index <= 19 ? index : 0, 0, widths ? widths[m] : 0);
        // The member colour is taken from the line so dialogs and samples show the line's colour.
        g->memberColors[m] = g->memberLines[m].color;
    }
    return CommitObjDesc(graph);
}

int WINAPI WGHighLowClose(GrDesc* graph, HDC dc, int dataSet, int markerType, int markerColor, int tickWidth,
                          int markerStyle)
{
    GroupDesc* g = NewGroup(graph, dataSet, 0, kHighLowClose);
    if (g == nullptr)
        return 0;
    g->markerType = static_cast<SHORT>(markerType);
    g->markerColor = static_cast<SHORT>(markerColor >= 0 && markerColor <= 19 ? markerColor : 0);
    g->markerStyle = markerStyle;
    g->markerSize[0] = g->markerSize[1] = static_cast<SHORT>(tickWidth);
    // Without a DC the tick width stays 0 and is computed at the first draw.
    g->tickWidth = dc ? PointsToLogSize(graph, dc, tickWidth) : 0;
    return CommitObjDesc(graph);
}

int WINAPI WGErrorBars(GrDesc* graph, HDC dc, int dataSet, int tickWidth)
{
    GroupDesc* g = NewGroup(graph, dataSet, 0, kErrorBars);
    if (g == nullptr)
        return 0;
    g->markerSize[0] = g->markerSize[1] = static_cast<SHORT>(tickWidth);
    g->tickWidth = dc ? PointsToLogSize(graph, dc, tickWidth) : 0;
    return CommitObjDesc(graph);
}

namespace plotkit
{

int GroupArrangement(ObjDesc* group)
{
    // Returns -1 for anything that is not a group.
    return group && group->type == PK_TYPE_GROUP ? reinterpret_cast<GroupDesc*>(group)->arrangement : -1;
}

bool GroupDrawsAxesOver(ObjDesc* group)
{
    const int arrangement = GroupArrangement(group);
    // Bars and stacked lines draw the axes over themselves; high-low-close and error bars do not.
    return arrangement >= 0 && (arrangement <= kFloatingBars || arrangement == kStackedLines);
}

int GroupMemberCount(ObjDesc* group)
{
    if (group == nullptr || group->type != PK_TYPE_GROUP)
        return 0;
    auto* g = reinterpret_cast<GroupDesc*>(group);
    // Floating bars, high-low-close and error bars draw all their values as one series.
    if (g->arrangement == kFloatingBars || g->arrangement == kHighLowClose || g->arrangement == kErrorBars)
        return 1;
    // Grouped, deep and stacked bars and stacked lines list each member apart.
    return std::min(Members(g), kMaxMembers);
}

bool GroupMemberSample(ObjDesc* group, int member, MemberSample& sample)
{
    if (member < 0 || member >= GroupMemberCount(group))
        return false;
    auto* g = reinterpret_cast<GroupDesc*>(group);
    sample = MemberSample{};
    sample.color = g->memberColors[member];
    sample.hatch = g->memberHatch[member];
    sample.line = g->memberLines[member];
    // Kind 1 is a bar sample, 2 a filled area and 0 a line.
    if (g->arrangement <= kFloatingBars)
    {
        sample.kind = 1;
        sample.threeD = ThreeD(g);
    }
    else if (g->arrangement == kStackedLines)
        sample.kind = g->head.subKind == 11 ? 2 : 0;
    else
    {
        // High-low-close and error bars: a line in the series colour.
        sample.kind = 0;
        if (g->arrangement == kHighLowClose)
            sample.line.color = WGGetRGBColor(g->markerColor);
    }
    return true;
}

} // namespace plotkit
