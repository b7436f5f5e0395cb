// The annunciator panel (type 109): a graph filled with one cell per value of a data set, each a
// rectangle holding the value's tag, its live value, the units and its alarm text. The cells are
// ordinary objects; the annunciator itself draws nothing and only recolours a cell when its value
// enters or leaves an alarm.
#include "AutoGraph.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace trendkit
{
namespace
{

// The annunciator's record, with the common real-time record first so that an RtObjDesc pointer of
// this type can be cast to it. Each per-value array is indexed by the value's position in the set,
// and the SHORT fields hold object numbers in the graph, where 0 is skipped as no object.
struct AnnunciatorDesc
{
    RtObjDesc rt; // rt.dataSet: the shown set
    // Colour every cell takes while its value is in alarm, whatever its normal colour.
    COLORREF alarmColour;
    // Each cell's own colour outside alarm. It is set from normalColours when the annunciator is
    // built and changed through AnnunciatorProperty.
    COLORREF normal[RT_MAX_VALUES];
    // Object number of the set's title text, handed out by WRGetAnnTitle.
    SHORT title;
    // Object numbers of each value's cell rectangle. The four arrays below hold its tag, value,
    // units and alarm texts; Recolour and PaintNow pass over an entry of 0.
    SHORT cells[RT_MAX_VALUES];
    SHORT tags[RT_MAX_VALUES];
    SHORT values[RT_MAX_VALUES];
    SHORT units[RT_MAX_VALUES];
    SHORT alarms[RT_MAX_VALUES];
    // Set once building ends, so that the next update also recolours every value already in alarm,
    // even one whose state has not changed. UpdateAnnunciator clears it after one pass.
    INT recolourAll;
};

// Callback registered with this type that reports the data set the object shows.
DynDataSetDesc* BoundSet(RtObjDesc* object)
{
    return object->dataSet;
}

// Draws object `number` at once through its own paint callback.
void PaintNow(GrDesc* graph, HDC dc, int number)
{
    // Object number 0 names no object, so it is never looked up.
    ObjDesc* o = number ? GetObjDesc(graph, number, nullptr) : nullptr;
    if (o == nullptr || o->draw == nullptr)
        return;
    // The object is made the graph's current one only for the length of its paint call. The
    // previous current object is put back afterwards, so the caller's state is left as it was.
    ObjDesc* saved = graph->currentObject;
    graph->currentObject = o;
    o->draw(graph, dc);
    graph->currentObject = saved;
}

// Sets the background palette index of a dynamic text; -1 means no filled box. Number 0 and
// objects of any other type are left alone. With redrawAll the text's drawAll flag is also set.
void SetTextBackground(GrDesc* graph, int number, int index, bool redrawAll)
{
    ObjDesc* o = number ? GetObjDesc(graph, number, nullptr) : nullptr;
    if (o == nullptr || o->type != RT_TYPE_DYN_TEXT)
        return;
    auto* t = reinterpret_cast<DynTextDesc*>(o);
    // A box that is no longer filled may reach past the cell: the window repaints what it covered.
    if (t->background >= 0 && index < 0)
        WGRedrawObject(graph, number, FALSE);
    t->background = static_cast<SHORT>(index);
    if (redrawAll)
        t->drawAll = 1;
}

// The background of the texts in a cell of `colour`: the palette colour when the cell's is one,
// else none, so that the texts show the cell through them rather than a box of another shade.
int TextBackground(COLORREF colour)
{
    // Only the low 24 bits are compared, so the top byte of either COLORREF does not matter. A
    // colour that is exactly a palette entry maps back to the same RGB and gives that index; any
    // other colour gives -1.
    const int nearest = WGGetPureColor(colour);
    return (WGGetRGBColor(nearest) & 0xFFFFFF) == (colour & 0xFFFFFF) ? nearest : -1;
}

// The colour value `i`'s cell shows: the alarm colour while the value is in alarm.
COLORREF CellColour(const AnnunciatorDesc* a, int i)
{
    // A value counts as in alarm only when the set is present and valid, the index is below its
    // value count and currentAlarm is non-zero; otherwise the normal colour is used.
    const DynDataSetDesc* set = a->rt.dataSet;
    const bool alarm = set && IsDynDataSetValid(set) && i < set->valueCount && set->currentAlarm[i] != 0;
    return alarm ? a->alarmColour : a->normal[i];
}

// Turns value `i`'s cell and the backgrounds of its texts to `colour`. With a DC the cell and
// everything in it are drawn again at once, so that no text is left under the new fill; the
// texts' own updates that follow draw over them alike.
void Recolour(GrDesc* graph, AnnunciatorDesc* a, int i, COLORREF colour, HDC dc)
{
    // A value without a cell rectangle only has its texts' backgrounds changed.
    if (a->cells[i])
        WGChangeAreaColor(graph, a->cells[i], colour, 0);
    const int background = TextBackground(colour);
    // Both the value and the alarm text take the cell's background, but only the value text also
    // gets drawAll set.
    SetTextBackground(graph, a->values[i], background, true);
    SetTextBackground(graph, a->alarms[i], background, false);
    if (dc)
    {
        // The cell is painted first and its texts after it, so the texts end up on top of the new
        // fill.
        for (const SHORT number : {a->cells[i], a->tags[i], a->values[i], a->units[i], a->alarms[i]})
            PaintNow(graph, dc, number);
        // A cell drawn without a fill (the 3-D border) does not wipe the texts drawn again over
        // themselves: the next paint draws the cell afresh.
        if (a->cells[i])
            WGRedrawObject(graph, a->cells[i], FALSE);
    }
}

// Periodic update callback. It recolours each value whose alarm state differs from the previous
// update. The loop stops at the smaller of the set's value count and RT_MAX_VALUES, which is the
// length of every per-value array.
void UpdateAnnunciator(GrDesc* graph, RtObjDesc* object)
{
    auto* a = reinterpret_cast<AnnunciatorDesc*>(object);
    DynDataSetDesc* set = a->rt.dataSet;
    if (set == nullptr || !IsDynDataSetValid(set))
        return;
    // When a drawing DC is available, Recolour also paints the cell and texts at once; without one
    // it only changes their colours.
    HDC dc = DrawingDC(graph);
    for (int i = 0; i < set->valueCount && i < RT_MAX_VALUES; ++i)
    {
        const BYTE now = set->currentAlarm[i];
        // With recolourAll set, a value already in alarm at build time (current and previous both
        // non-zero) is still recoloured once. A value that is normal and unchanged is skipped
        // either way.
        if (now == set->previousAlarm[i] && !(a->recolourAll && now != 0))
            continue;
        graph->layoutChanged = 0;
        Recolour(graph, a, i, CellColour(a, i), dc);
    }
    // Cleared after the first pass, so later updates react only to changes.
    a->recolourAll = 0;
}

// Finds the annunciator for the getters. A null graph or a missing entry gives null, and an object
// of another type is reported through ReportIllFunc and also gives null.
AnnunciatorDesc* AnnunciatorAt(GrDesc* graph, int number)
{
    if (graph == nullptr)
        return nullptr;
    ObjDesc* o = EntryObject(graph, number, nullptr);
    if (o == nullptr)
        return nullptr;
    if (o->type != RT_TYPE_ANNUNCIATOR)
    {
        ReportIllFunc(o);
        return nullptr;
    }
    return reinterpret_cast<AnnunciatorDesc*>(o);
}

// Reads one per-value object number, giving 0 for an index outside 0..RT_MAX_VALUES-1 instead of
// reading past the array.
SHORT Entry(const SHORT* table, int value)
{
    return value >= 0 && value < RT_MAX_VALUES ? table[value] : 0;
}

} // namespace

// Property hook for the area colour of one cell, where member is the value index. It returns 0 for
// any other property, -1 for an index outside the arrays, and 1 once the colour has been read or
// changed.
int AnnunciatorProperty(GrDesc* graph, RtObjDesc* object, int property, int member, bool change,
                        PlotPropertyValue* value)
{
    if (property != PK_PROP_AREA_COLOR)
        return 0;
    auto* a = reinterpret_cast<AnnunciatorDesc*>(object);
    if (member < 0 || member >= RT_MAX_VALUES)
        return -1;
    if (!change)
    {
        value->color = a->normal[member];
        return 1;
    }
    // A new normal colour shows at once unless the value is in alarm, whose colour the cell keeps.
    a->normal[member] = value->color;
    // Recolour without a DC only changes colours. The redraw requests below let the window repaint
    // the cell and the two texts whose backgrounds follow it.
    Recolour(graph, a, member, CellColour(a, member), nullptr);
    for (const SHORT number : {a->cells[member], a->values[member], a->alarms[member]})
        if (number)
            WGRedrawObject(graph, number, FALSE);
    return 1;
}

// Called from AttachLibrary together with the other type registrations.
void RegisterAnnunciatorType()
{
    RtObjectType kind;
    kind.type = RT_TYPE_ANNUNCIATOR;
    kind.size = sizeof(AnnunciatorDesc);
    kind.boundSet = BoundSet;
    RegisterRtType(kind);
}

} // namespace trendkit

using namespace trendkit;

// Builds the annunciator for the set in slot. It commits the object, measures the widest item,
// scales the text until a cell's items fit, then gives each of the first rows*columns values a
// rectangle holding its tag, value, units and alarm text. When items is given, its four entries
// switch those texts on or off in that order; null shows all four.
void WINAPI WRSetAnnun(GrDesc* graph, int slot, int digits, int decimals, const int* textColours,
                       const COLORREF* normalColours, COLORREF alarmColour, int rows, int columns, const int* items,
                       int frameStyle)
{
    static const char kName[] = " - WRSetAnnun";
    DynDataSetDesc* set = EntrySet(slot, kName);
    if (set == nullptr)
        return;
    const bool tag = !items || items[0], value = !items || items[1], units = !items || items[2],
               alarm = !items || items[3];
    // At least one item must be shown, because the count of shown items later divides the cell's
    // height.
    if (!tag && !value && !units && !alarm)
    {
        ErrHdlr(PK_MSG_ILLEGAL_PARAMETER, 2, kName);
        return;
    }
    // Zero or negative sizes and counts are refused, because logWidth, logHeight, rows and columns
    // all divide the normalised layout below.
    if (!LiveGraph(graph) || graph->logWidth <= 0 || graph->logHeight <= 0 || rows <= 0 || columns <= 0)
    {
        ErrHdlr(PK_MSG_ILLEGAL_PARAMETER, 2, kName);
        return;
    }
    auto* a = reinterpret_cast<AnnunciatorDesc*>(AllocRTObject(graph, RT_TYPE_ANNUNCIATOR, 1));
    if (a == nullptr)
        return;
    a->rt.update = UpdateAnnunciator;
    a->alarmColour = alarmColour;
    a->rt.dataSet = set;
    // CommitRTObject gives the object's number; 0 means it was not added, and nothing more is
    // built.
    const WORD self = CommitRTObject(graph);
    if (self == 0)
        return;
    // The graph, its page and the set each record this object as a user.
    ++graph->realTimeCount;
    if (graph->page)
        graph->page->hasRealTimeObjects = 1;
    ++set->useCount;
    // Only as many cells as the set has values, capped at the length of the per-value arrays.
    const int n = std::min<int>(set->valueCount, RT_MAX_VALUES);

    HDC dc = graph->buildDc;
    const AutoStyle style = AutoGraphStyle(graph, dc, false);
    const int B = style.background, T = style.text, C = style.title;
    int p = style.points;
    float cw = style.widthUnit, ch = style.heightUnit;
    // The fill index always differs from the background index: 0 when the background is 15, else
    // 15.
    const int cellFill = B == 15 ? 0 : 15;

    WGSetTextByName(T, style.face, p, style.flags);
    FontDesc font{};
    if (Lib().top)
        font = Lib().top->defaultFont;
    font.text = nullptr;
    font.textCapacity = 0;
    font.logFont.lfHeight = -PointsToLogSize(graph, dc, p);
    HFONT made = ConfigureText(graph, dc, &font, RGB(0, 0, 0));

    // The widest item shown, in logical units.
    auto width = [&](const char* text)
    {
        SIZE size{};
        GetTextExtentPoint32A(dc, text, static_cast<int>(std::strlen(text)), &size);
        return static_cast<int>(size.cx);
    };
    int w = 0, alarmWidth = 0;
    if (alarm)
    {
        // Alarm messages are measured only when not drawing to a metafile. The normal message, or
        // "OK" when it is empty, is always measured.
        if (!graph->metafileDc)
            for (const AlarmDesc& kind : set->alarms)
                alarmWidth = std::max(alarmWidth, width(kind.message));
        alarmWidth = std::max(alarmWidth, width(set->normalMessage[0] ? set->normalMessage : "OK"));
        w = std::max(w, alarmWidth);
    }
    if (tag)
        for (int i = 0; i < n; ++i)
            w = std::max(w, width(set->labels[i]));
    if (units)
        w = std::max(w, width(set->units));
    int valueWidth = 0;
    if (value)
    {
        std::string digitsText;
        // The value width is that of `digits` digits, clamped to 1..80. For example, digits 5
        // measures "01234".
        for (int i = 0; i < std::clamp(digits, 1, 80); ++i)
            digitsText += static_cast<char>('0' + i % 10);
        valueWidth = width(digitsText.c_str());
    }
    // With a metafile DC the measuring font is deselected and deleted here.
    if (made && graph->metafileDc)
    {
        SelectObject(dc, GetStockObject(SYSTEM_FONT));
        DeleteObject(made);
    }

    const DevDesc* dev = GetDevDesc();
    // A raised graph gives up 2% of the screen-to-graph ratio on each axis. For example, a graph
    // half the screen wide gets fx = 1 - 0.02*2 = 0.96.
    const bool raised = graph->raise != 0 && dev && graph->devWidth > 0 && graph->devHeight > 0;
    float fx = 1, fy = 1;
    if (raised)
    {
        fx = 1 - 0.02f * dev->screenWidth / graph->devWidth;
        fy = 1 - 0.02f * dev->screenHeight / graph->devHeight;
    }
    const float lw = static_cast<float>(graph->logWidth), lh = static_cast<float>(graph->logHeight);
    // The widest item as a fraction of the logical width, widened by 1/fx because the cells share
    // only fx of it; the value width is kept as is.
    float wn = (w / lw) / fx;
    float valueNorm = valueWidth / lw, alarmNorm = alarmWidth / lw;
    if (value)
        wn = std::max(wn, valueNorm);

    // An unnamed set keeps a token title height, so the rows get almost the whole height.
    float th = 0.001f;
    if (set->name[0])
    {
        WGSetTextByName(C, style.face, p + 3, style.flags);
        a->title = static_cast<SHORT>(WGTitleGraph(graph, dc, set->name));
        th = (PointsToLogSize(graph, dc, p + 3) / lh) / fy;
    }
    const int upx = std::max(graph->unitsPerPixelX, 1), upy = std::max(graph->unitsPerPixelY, 1);
    float mx = 0.01f, my = 0.01f;
    // Frame styles 0, 3 and 4 get a 2-pixel margin and style 5 a 3-pixel margin, in normalised
    // units; any other style keeps 0.01 of the graph.
    if (frameStyle == 0 || frameStyle == 3 || frameStyle == 4)
        mx = 2.0f * upx / lw, my = 2.0f * upy / lh;
    else if (frameStyle == 5)
        mx = 3.0f * upx / lw, my = 3.0f * upy / lh;
    const float cwid = fx / columns;
    // The rows share the height that remains after 1.55 title heights are taken off.
    const float chgt = (fy - 1.55f * th) / rows;

    // Fit the items into a cell.
    const int shown = (tag ? 1 : 0) + (value ? 1 : 0) + (units ? 1 : 0) + (alarm ? 1 : 0);
    const float alarmOffset = 0.5f * ch + 1.1f * ch * (shown - 1);
    const float roomY = (chgt - 2 * (my + 0.01f)) * (raised ? 0.98f : 1.0f);
    const float roomX = (cwid - 2 * (mx + 0.01f) - cw) * (raised ? 0.98f : 1.0f);
    // When no room is left the ratio is 1, so that direction does not change the size.
    const float sh = roomY > 0 ? (1.65f * ch + alarmOffset) / roomY : 1.0f;
    const float sw = roomX > 0 ? wn / roomX : 1.0f;
    // The larger of the height and width ratios wins, with 5% spare. For example, height 0.12
    // needed in 0.10 of room gives sh 1.2, and with sw 0.8 this gives s = 1.26, so 10-point text
    // becomes 7. A factor under 1 enlarges the text.
    const float s = std::max(sh, sw) * 1.05f;
    if (s > 0)
    {
        p = std::max(static_cast<int>(p / s), 1);
        cw /= s;
        ch /= s;
        alarmNorm /= s;
        valueNorm /= s;
    }
    // The cell's inner height is split evenly among the shown items. Each item's offset is the sum
    // of the slots above it, starting half a slot down less 0.6 text heights.
    const float fa = (chgt - 2 * (my + 0.01f)) / shown * (raised ? 0.98f : 1.0f);
    const float ot = std::max(0.0f, fa / 2 - 0.6f * ch);
    float next = ot;
    float ov = 0, ou = 0, oa = 0;
    if (tag)
        next += fa;
    if (value)
    {
        ov = next;
        next += fa;
    }
    if (units)
    {
        ou = next;
        next += fa;
    }
    if (alarm)
        oa = next;
    ov -= 0.11f * ch;
    oa -= 0.11f * ch;

    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
        {
            // Values fill the grid row by row; for example, with 3 columns, r 1 and c 2 gives
            // value 5. The break ends only the current row, and later rows start past n and break
            // at once.
            const int i = r * columns + c;
            if (i >= n)
                break;
            // Cells are inset 0.01 on each side, so they are 0.02 smaller than their slot, and
            // they start below 1.5 title heights.
            float x1 = c * cwid + 0.01f, y1 = r * chgt + 1.5f * th + 0.01f;
            if (raised)
            {
                x1 += 0.01f * dev->screenWidth / graph->devWidth;
                y1 += 0.01f * dev->screenHeight / graph->devHeight;
            }
            float x2 = x1 + cwid - 0.02f;
            const float y2 = y1 + chgt - 0.02f;
            const COLORREF cell = normalColours ? normalColours[i] : RGB(192, 192, 192);
            // Stored as the cell's normal colour, which CellColour returns whenever the value is
            // not in alarm.
            a->normal[i] = cell;
            const int nearest = WGGetPureColor(cell);
            // Style 5 fills the cell with its nearest palette index; the other styles use the fill
            // index chosen against the background.
            a->cells[i] = static_cast<SHORT>(frameStyle == 5
                                                 ? WGRectangleNormEx(graph, dc, x1, y1, x2, y2, nearest, 2, 1, cell, 5)
                                                 : WGRectangleNormEx(graph, dc, x1, y1, x2, y2, cellFill, 1, 1, cell,
                                                                     frameStyle));
            const int colour = textColours ? textColours[i] : T;
            WGSetTextByName(colour, style.face, p, style.flags);
            x1 += mx;
            x2 -= mx;
            const float top = y1 + my;
            if (tag)
                a->tags[i] = static_cast<SHORT>(WGTextNorm(graph, dc, set->labels[i], (x1 + x2) / 2, top + ot, 6, 0));
            // The texts take the cell's palette index as their background only when the cell
            // colour is exactly a palette colour.
            const int background = TextBackground(cell);
            if (value)
            {
                const int colours[8] = {colour, colour, colour, colour, colour, colour, colour, colour};
                // The value box is centred in the cell and is valueNorm wide.
                a->values[i] = static_cast<SHORT>(WRSetDynText(graph, slot, i, (x1 + x2 - valueNorm) / 2, top + ov,
                                                               (x1 + x2 + valueNorm) / 2, 0, -1, 0, colours,
                                                               background, 1, digits, decimals, 0, 0));
            }
            if (units)
                a->units[i] = static_cast<SHORT>(WGTextNorm(graph, dc, set->units, (x1 + x2) / 2, top + ou, 6, 0));
            if (alarm)
            {
                // Its box is fitted to one row of text, which the cell's fit leaves room for.
                const int colours[8] = {colour, colour, colour, colour, colour, colour, colour, colour};
                a->alarms[i] = static_cast<SHORT>(WRSetAlarmText(
                    graph, slot, i, (x1 + x2 - alarmNorm - cw / 2) / 2, top + oa,
                    (x1 + x2 + alarmNorm + cw / 2) / 2, 0, -1, 1, background, nullptr, colours, 6, 0));
            }
        }
    // Restores the caller's text colour at the unscaled point size.
    WGSetTextByName(T, style.face, style.points, style.flags);
    a = reinterpret_cast<AnnunciatorDesc*>(GetObjDesc(graph, self, nullptr));
    if (a)
        a->recolourAll = 1;
}

WORD WINAPI WRGetAnnTitle(GrDesc* graph, WORD number)
{
    AnnunciatorDesc* a = AnnunciatorAt(graph, number);
    return a ? static_cast<WORD>(a->title) : 0;
}

// Each per-value getter gives 0 for an unknown annunciator or an out-of-range index, else the
// object number of that item.
WORD WINAPI WRGetAnnTag(GrDesc* graph, WORD number, int value)
{
    AnnunciatorDesc* a = AnnunciatorAt(graph, number);
    return a ? static_cast<WORD>(Entry(a->tags, value)) : 0;
}

WORD WINAPI WRGetAnnVal(GrDesc* graph, WORD number, int value)
{
    AnnunciatorDesc* a = AnnunciatorAt(graph, number);
    return a ? static_cast<WORD>(Entry(a->values, value)) : 0;
}

WORD WINAPI WRGetAnnUnits(GrDesc* graph, WORD number, int value)
{
    AnnunciatorDesc* a = AnnunciatorAt(graph, number);
    return a ? static_cast<WORD>(Entry(a->units, value)) : 0;
}

WORD WINAPI WRGetAnnAlm(GrDesc* graph, WORD number, int value)
{
    AnnunciatorDesc* a = AnnunciatorAt(graph, number);
    return a ? static_cast<WORD>(Entry(a->alarms, value)) : 0;
}
