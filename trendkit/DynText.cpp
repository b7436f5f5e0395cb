// Dynamic text (type 107, subtype 1): a framed box that shows one value, or all values, of a data
// set as numbers, redrawn whenever the set is updated. Each value has its own colour, which may be
// borrowed from another object (a trace, bar or needle) so that the number matches it.
#include "ScrollGraph.h"
#include "TrendkitInternal.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace trendkit
{

// Converts a height in y logical units to x logical units by going through device pixels: height ×
// devHeight / logHeight gives pixels, then × logWidth / devWidth. The arithmetic is done in 64
// bits. Example: logHeight 1000, devHeight 500, logWidth 2000, devWidth 500, height 30 gives
// 30·500·2000/(1000·500) = 60. If either logical height or device width is zero, the height is
// returned unchanged.
int TextHeightInX(GrDesc* graph, int height)
{
    // A height in y units is so many pixels, which are so many x units.
    const long long den = static_cast<long long>(graph->logHeight) * graph->devWidth;
    if (den == 0)
        return height;
    return static_cast<int>(static_cast<long long>(height) * graph->devHeight * graph->logWidth / den);
}

namespace
{

enum
{
    // Subtype passed to AllocRTObject when WRSetDynText creates the object.
    DYN_TEXT_SUBTYPE = 1,
    ALIGN_RIGHT_BASELINE = TA_RIGHT | TA_BASELINE,
    ALIGN_CENTRE_BASELINE = TA_CENTER | TA_BASELINE,
};

// Turns n device pixels into x logical units. A zero or negative unitsPerPixelX counts as one unit
// per pixel, so the result is never below n for positive n.
int PixelsX(GrDesc* graph, int n)
{
    return n * std::max(graph->unitsPerPixelX, 1);
}

int PixelsY(GrDesc* graph, int n)
{
    return n * std::max(graph->unitsPerPixelY, 1);
}

// True only when drawing into the print copy's DC. A null printCopy never matches, even if dc is
// null.
bool Printing(GrDesc* graph, HDC dc)
{
    return graph->printCopy != nullptr && dc == graph->printCopy;
}

// Width of the widest number: a minus sign, a point and (digits - 1) zeros.
int MeasureDigits(GrDesc* graph, DynTextDesc* object)
{
    // With a metafile or no build DC there is nothing to measure on, so the last measured width is
    // kept.
    if (graph->metafileDc || graph->buildDc == nullptr)
        return object->widest;
    std::string sample = "-.";
    // The sample is "-." plus digits-1 zeros, capped at 64. For example, 4 digits measures
    // "-.000".
    sample.append(static_cast<size_t>(std::clamp(object->digits - 1, 0, 64)), '0');
    HDC dc = graph->buildDc;
    HFONT font = ConfigureText(graph, dc, &object->font, WGGetRGBColor(object->font.colorIndex));
    SIZE size{};
    GetTextExtentPoint32A(dc, sample.c_str(), static_cast<int>(sample.size()), &size);
    // ConfigureText selected a new font, so the system font is put back and the created font
    // deleted before returning.
    if (font)
        DeleteObject(SelectObject(dc, GetStockObject(SYSTEM_FONT)));
    return size.cx;
}

// One row is a third taller than the text. A text height of 30 gives rows 40 units tall.
int RowHeight(const DynTextDesc* object)
{
    return 4 * object->textHeight / 3;
}

// Fitted right edge (and, for a row layout, bottom edge).
void DynTextAutoWidth(GrDesc* graph, DynTextDesc* object)
{
    RECT& r = object->rt.head.extent;
    const int rh = RowHeight(object);
    // Width is remeasured only when a digit count is set; otherwise the stored widest stays.
    if (object->digits > 0)
        object->widest = MeasureDigits(graph, object);
    const int hx = TextHeightInX(graph, object->textHeight);
    // A cell is the widest number plus one text height in x units, which gives the gap between
    // numbers.
    object->cellWidth = object->widest + hx;
    const int cell = std::max(object->cellWidth, 1);
    int rows = 1;
    // A row layout showing all values first tries one row. Example: 5 values, cell 100, marginX
    // 10, hx 20 need 540. With room 300 that becomes 3 per row, (5-1)/3+1 = 2 rows, and a width of
    // 300+20.
    if (object->layout == 1 && object->shown < 0)
    {
        const int count = object->valueCount;
        const int room = graph->logWidth - r.left;
        const int need = count * cell + 2 * object->marginX + hx;
        if (need > room)
        {
            const int perRow = std::max(room / cell, 1);
            rows = (count - 1) / perRow + 1;
            r.right = r.left + perRow * cell + 2 * object->marginX;
        }
        else
            r.right = r.left + need;
    }
    else
        r.right = r.left + cell + 2 * object->marginX;
    // Only the row layout sets its own bottom here. With rh 40 and 2 rows it is 80 + 13 +
    // 2·marginY below the top.
    if (object->layout == 1)
        r.bottom = r.top + rh * rows + rh / 3 + 2 * object->marginY;
}

} // namespace

// Height for a box given no explicit bottom. One shown value takes one row. A column of all values
// takes (valueCount+1) rows less a quarter row; with 3 values and rh 40 that is 150 + margins. A
// row layout gets 4/3 of a row only while its bottom is still zero, so a bottom already set by
// DynTextAutoWidth is kept.
void DynTextAutoHeight(DynTextDesc* object)
{
    RECT& r = object->rt.head.extent;
    const int rh = RowHeight(object);
    if (object->shown >= 0)
        r.bottom = r.top + rh + 2 * object->marginY;
    else if (object->layout == 0)
        r.bottom = r.top + (object->valueCount + 1) * rh - rh / 4 + 2 * object->marginY;
    else if (r.bottom == 0)
        r.bottom = r.top + (4 * rh) / 3 + 2 * object->marginY;
}

namespace
{

// Palette index of value i. WRSetDynText writes the first eight to both arrays, so either array
// gives the same index there.
int ValuePalette(const DynTextDesc* object, int i)
{
    // The first eight entries are the colour table the host reaches through the accessors.
    return i < 8 ? object->colors[i] : object->valueColors[i];
}

// Colour source first. For a scroll or XY graph, value i takes the pen colour of channel i, but
// only if that channel exists. For any other object, the type's valueColour callback is used if it
// has one and it succeeds. In every other case, including a missing source, the value's own
// palette index is used.
COLORREF ValueColour(GrDesc* graph, DynTextDesc* object, int i)
{
    if (object->colorSource != 0)
    {
        ObjDesc* source = GetObjDesc(graph, object->colorSource, nullptr);
        if (source && (source->type == RT_TYPE_SCROLL || source->type == RT_TYPE_XY))
        {
            ScrollDesc* s = AsScroll(source);
            if (s && i < s->channels)
                return s->pens[i].color;
        }
        else if (source)
        {
            const RtObjectType* kind = FindRtType(source->type);
            COLORREF colour = 0;
            if (kind && kind->valueColour &&
                kind->valueColour(reinterpret_cast<RtObjDesc*>(source), i, &colour))
                return colour;
        }
    }
    return WGGetRGBColor(ValuePalette(object, i));
}

// Position of a cell of a row or grid layout: cells run left to right, then down.
POINT RowCellPoint(GrDesc* graph, DynTextDesc* object, int i)
{
    // Columns per row come from the inside width less hx, divided by the cell width, with at least
    // one. The ±hx/2 terms cancel, so x is the right edge of the cell for right-aligned text.
    // Example: left 0, marginX 10, cell 100, column 1 gives x = 210.
    const RECT& r = object->rt.head.extent;
    const int hx = TextHeightInX(graph, object->textHeight);
    const int cell = std::max(object->cellWidth, 1);
    const int perRow = std::max((r.right - r.left - 2 * object->marginX - hx) / cell, 1);
    const int rh = RowHeight(object);
    const int row = i / perRow, column = i % perRow;
    POINT p;
    p.x = r.left + object->marginX + hx / 2 + (column + 1) * cell - hx / 2;
    p.y =
        r.top + object->marginY + row * rh + rh / 2 + (5 * object->textHeight) / 13 + object->textHeight / 3;
    return p;
}

// A number wider than its box is drawn whole, past the box; the box alone is erased for the next
// number, so what went past it is kept to be repainted then.
void NoteSpill(DynTextDesc* object, HDC dc, int x, int y, UINT align, const char* text, int length,
               const RECT& inner)
{
    SIZE size{};
    if (!GetTextExtentPoint32A(dc, text, length, &size))
        return;
    RECT drawn;
    // The left edge depends on the alignment: half the width left of x when centred, the full
    // width left of x when right-aligned, otherwise x itself.
    drawn.left = (align & TA_CENTER) == TA_CENTER ? x - size.cx / 2 : (align & TA_RIGHT) ? x - size.cx : x;
    drawn.right = drawn.left + size.cx;
    // The vertical extent is estimated around the baseline: one text height above it and half a
    // height below.
    drawn.top = y - size.cy;
    drawn.bottom = y + size.cy / 2;
    // A number that fits inside the frame leaves nothing to repaint.
    if (drawn.left >= inner.left && drawn.right <= inner.right && drawn.top >= inner.top &&
        drawn.bottom <= inner.bottom)
        return;
    RECT& spill = object->spill;
    // Spill grows as a union across draws until UpdateDynText invalidates it and empties it.
    spill = spill.right > spill.left ? UnitedRect(spill, drawn) : drawn;
}

// Draws the numbers. With drawAll clear, it draws only values whose current differs from previous.
// When the background is opaque, each cell is erased before its number is written.
void DrawDynValues(GrDesc* graph, HDC dc, DynTextDesc* object)
{
    DynDataSetDesc* set = object->rt.dataSet;
    if (!IsDynDataSetValid(set) || dc == nullptr)
        return;
    const bool printing = Printing(graph, dc);
    HFONT font = ConfigureText(graph, dc, &object->font, WGGetRGBColor(object->font.colorIndex));
    const RECT& r = object->rt.head.extent;
    const int th = object->textHeight;
    const int hx = TextHeightInX(graph, th);
    // Limited to the smaller of the object's and the set's counts, so a set with fewer values is
    // never read past its end. pitch is each value's share of the inside height in column layout.
    const int count = std::min<int>(object->valueCount, set->valueCount);
    const int pitch = count > 0 ? (r.bottom - r.top - 2 * object->marginY) / count : 0;
    const COLORREF background = object->background >= 0 ? WGGetRGBColor(object->background) : 0;
    // A negative background, or printing, draws numbers without filling behind them.
    if (object->background < 0 || printing)
        SetBkMode(dc, TRANSPARENT);
    else
    {
        SetBkColor(dc, background);
        SetBkMode(dc, OPAQUE);
    }
    // The inside of the frame, which no cell fill may leave.
    RECT inner = r;
    // Shrinks the box by the margins plus the frame width in pixels.
    GrowRect(&inner, -(object->marginX + PixelsX(graph, object->frameWidth)),
             -(object->marginY + PixelsY(graph, object->frameWidth)));
    // One shown value loops over just that index; otherwise over 0..count-1. The loop also stops
    // at the set's value count.
    const int first = object->shown >= 0 ? object->shown : 0;
    const int last = object->shown >= 0 ? object->shown : count - 1;
    for (int i = first; i <= last && i < set->valueCount; ++i)
    {
        // Unchanged values are skipped unless PaintDynText asked for a full redraw. The flag is
        // cleared after the loop, so later updates draw only changes.
        if (!object->drawAll && set->current[i] == set->previous[i])
            continue;
        COLORREF colour = ValueColour(graph, object, i);
        // While flashing, the number is drawn in the background colour, or the graph's background
        // when transparent, so it disappears.
        if (object->rt.head.flash)
            colour = object->background >= 0 ? background : graph->background;
        UINT align = ALIGN_RIGHT_BASELINE;
        int x = r.right - hx / 2 - object->marginX;
        int y;
        bool fullWidth = false;
        // Three placements. A column of all values uses stacked rows of pitch height: with inside
        // height 150 (170 minus marginY 10 on each side) and 3 values, pitch is 50 and value 1's
        // baseline is top+10+25+50+5th/13. A row of all values uses RowCellPoint. A single value
        // is centred vertically.
        if (object->shown < 0 && object->layout == 0)
        {
            y = r.top + object->marginY + pitch / 2 + i * pitch + (5 * th) / 13;
            fullWidth = true;
        }
        else if (object->shown < 0)
        {
            const POINT p = RowCellPoint(graph, object, i);
            x = p.x;
            y = p.y;
        }
        else
        {
            y = (r.top + r.bottom) / 2 + (5 * th) / 13;
            fullWidth = true;
            if (object->layout == 1)
            {
                x = (r.left + r.right) / 2;
                align = ALIGN_CENTRE_BASELINE;
                // Storing the centred alignment makes LayoutDynamicText keep the box centred when
                // it refits.
                object->align = align;
            }
        }
        SetTextAlign(dc, align);
        SetTextColor(dc, colour);
        const char* text = ftoa(set->current[i], object->decimals, 0);
        bool clipped = false;
        // Opaque erase. Column and single-value layouts clear the full inside width of the row.
        // Row cells clear the widest number plus one pixel each side.
        if (object->background >= 0 && !printing)
        {
            RECT cell;
            cell.top = y - th;
            cell.bottom = y + th / 4;
            if (fullWidth)
            {
                cell.left = inner.left;
                cell.right = inner.right;
            }
            else
            {
                const int w = object->widest;
                cell.left = (align & TA_CENTER) == TA_CENTER ? x - w / 2 : x - w;
                cell.right = cell.left + w;
                GrowRect(&cell, PixelsX(graph, 1), 0);
            }
            RECT kept = cell;
            kept.left = std::max(kept.left, inner.left);
            kept.right = std::min(kept.right, inner.right);
            kept.top = std::max(kept.top, inner.top);
            kept.bottom = std::min(kept.bottom, inner.bottom);
            // If the cell reaches outside the frame, clipping to the kept part stays in force for
            // the number too, until RestoreDC below.
            if (kept.left != cell.left || kept.right != cell.right || kept.top != cell.top ||
                kept.bottom != cell.bottom)
            {
                clipped = true;
                SaveDC(dc);
                IntersectClipRect(dc, kept.left, kept.top, kept.right, kept.bottom);
            }
            if (kept.right > kept.left && kept.bottom > kept.top)
                ExtTextOutA(dc, x, y, ETO_OPAQUE, &kept, "", 0, nullptr);
        }
        // If ftoa returns null, nothing is written, but the cell has already been erased.
        if (text)
        {
            const int length = static_cast<int>(std::strlen(text));
            TextOutA(dc, x, y, text, length);
            // Spill is tracked only in opaque mode; transparent boxes are invalidated whole by
            // UpdateDynText.
            if (object->background >= 0 && !printing)
                NoteSpill(object, dc, x, y, align, text, length, inner);
        }
        if (clipped)
            RestoreDC(dc, -1);
    }
    object->drawAll = 0;
    if (font)
        DeleteObject(SelectObject(dc, GetStockObject(SYSTEM_FONT)));
}

// Full repaint. It fills and frames the box, then draws every value by setting drawAll.
void PaintDynText(GrDesc* graph, HDC dc)
{
    auto* object = reinterpret_cast<DynTextDesc*>(graph->currentObject);
    if (object == nullptr || object->rt.head.type != RT_TYPE_DYN_TEXT)
        return;
    // The font stores a negative lfHeight, meaning character height, so its negation is the text
    // height.
    object->textHeight = -object->font.logFont.lfHeight;
    const RECT& r = object->rt.head.extent;
    // Off-screen boxes are skipped, except while copying.
    if (!IsCopying(graph) && !RectVisible(dc, &r))
        return;
    if (object->background >= 0 || object->frame || object->frameStyle != 0)
    {
        const bool printing = Printing(graph, dc);
        HBRUSH brush = nullptr;
        // Printing a plain frame (style 0) leaves out the background unless the top-level setting
        // to print plot backgrounds is on.
        if (object->background >= 0 &&
            !(printing && object->frameStyle == 0 && !(Lib().top && Lib().top->printPlotBackground)))
            brush = CreateSolidBrush(WGGetRGBColor(object->background));
        HGDIOBJ oldBrush = SelectObject(dc, brush ? static_cast<HGDIOBJ>(brush) : GetStockObject(NULL_BRUSH));
        HPEN pen = nullptr;
        // A line pen is made only when there is a frame and the style is 0–2. Otherwise the null
        // pen is selected.
        if (object->frame && object->frameStyle <= 2)
        {
            const LOGPEN lp = PenOfLine(object->rt.head.line);
            pen = CreatePenIndirect(&lp);
        }
        HGDIOBJ oldPen = SelectObject(dc, pen ? static_cast<HGDIOBJ>(pen) : GetStockObject(NULL_PEN));
        const COLORREF back = object->background >= 0 ? WGGetRGBColor(object->background) : graph->background;
        // Styles 1–2 and 3–4 go to the raised and lowered helpers with the fill colour. Style 5
        // draws a border of frameWidth. Anything else is a plain Rectangle with the selected pen
        // and brush.
        switch (object->frameStyle)
        {
        case 1:
        case 2:
            RaisedRect(graph, dc, &r, back, object->frameStyle);
            break;
        case 3:
        case 4:
            LowRect(graph, dc, &r, back, object->frameStyle);
            break;
        case 5:
            Rect3DBorder(graph, dc, &r, object->frameWidth, object->rt.head.line.paletteIndex);
            break;
        default:
            Rectangle(dc, r.left, r.top, r.right, r.bottom);
            break;
        }
        // The old objects are reselected before the created pen and brush are deleted, so neither
        // is deleted while selected.
        SelectObject(dc, oldPen);
        SelectObject(dc, oldBrush);
        if (pen)
            DeleteObject(pen);
        if (brush)
            DeleteObject(brush);
    }
    object->drawAll = 1;
    DrawDynValues(graph, dc, object);
}

// Data-update hook. It draws only what changed, on the build DC.
void UpdateDynText(GrDesc* graph, RtObjDesc* rt)
{
    auto* object = reinterpret_cast<DynTextDesc*>(rt);
    DynDataSetDesc* set = object->rt.dataSet;
    HDC dc = graph->buildDc;
    if (!IsDynDataSetValid(set) || dc == nullptr)
        return;
    SetGraphClip(graph, dc);
    // A transparent box cannot erase old digits. If any shown value changed, the inside of the box
    // is invalidated so the next paint runs PaintDynText. While copying, nothing is done.
    if (object->background < 0)
    {
        if (IsCopying(graph))
            return;
        // Transparent numbers cannot be erased: the window repaints the inside of the box.
        bool changed = false;
        for (int i = 0; i < set->valueCount; ++i)
            if ((object->shown < 0 || object->shown == i) && set->current[i] != set->previous[i])
                changed = true;
        if (!changed)
            return;
        RECT box = object->rt.head.extent;
        // Shrinking by the frame width plus 2 pixels in x and 1 in y keeps the frame out of the
        // repaint. LPtoDP converts the rectangle's two corner points to device units.
        GrowRect(&box, -PixelsX(graph, object->frameWidth + 2), -PixelsY(graph, object->frameWidth + 1));
        LPtoDP(dc, reinterpret_cast<POINT*>(&box), 2);
        InvalidateGraphRect(graph, &box);
        return;
    }
    // Number overflow from earlier draws is invalidated and reset to empty before the changed
    // values are drawn again.
    if (object->spill.right > object->spill.left && !IsCopying(graph))
    {
        RECT spill = object->spill;
        object->spill = RECT{};
        LPtoDP(dc, reinterpret_cast<POINT*>(&spill), 2);
        InvalidateGraphRect(graph, &spill);
    }
    DrawDynValues(graph, dc, object);
}

} // namespace

// Refits the box width after text or layout changes and re-anchors it by alignment. Centred keeps
// the centre, right-aligned keeps the right edge, and anything else keeps the left edge. Example:
// old 100..300, new width 150, centred gives 125..275. Subkind 6 is fitted by FitAlarmText
// instead.
void LayoutDynamicText(GrDesc* graph, RtObjDesc* rt)
{
    auto* object = reinterpret_cast<DynTextDesc*>(rt);
    RECT& r = rt->head.extent;
    const RECT old = r;
    object->textHeight = -object->font.logFont.lfHeight;
    if (rt->head.subKind == 6)
        FitAlarmText(graph, object);
    else
        DynTextAutoWidth(graph, object);
    const int width = r.right - r.left;
    if ((object->align & TA_CENTER) == TA_CENTER)
        r.left = (old.left + old.right - width) / 2;
    else if (object->align & TA_RIGHT)
        r.left = old.right - width;
    else
        r.left = old.left;
    r.right = r.left + width;
}

} // namespace trendkit

using namespace trendkit;

// Creates a dynamic text object for the set in slot, showing value index, or all values when index
// is -1. Position and size are fractions of the graph's logical size; a zero right or bottom means
// fit automatically. Returns the committed object number, or 0 after any error.
WORD WINAPI WRSetDynText(GrDesc* graph, int slot, int index, float x, float y, float right, float bottom,
                         int frameColour, int frameWidth, const int* colours, int background, int layout,
                         int digits, int decimals, int colourSource, int frameStyle)
{
    static const char kName[] = " - WRSetDynText";
    DynDataSetDesc* set = EntrySet(slot, kName);
    if (set == nullptr)
        return 0;
    // -1 (all values) or one of the set's values; a one-value set then shows its value either way.
    if (index >= set->valueCount || index < -1)
    {
        ErrHdlr(PK_MSG_ILLEGAL_PARAMETER, 2, kName);
        return 0;
    }
    if (!LiveGraph(graph))
        return 0;
    auto* object = reinterpret_cast<DynTextDesc*>(AllocRTObject(graph, RT_TYPE_DYN_TEXT, DYN_TEXT_SUBTYPE));
    if (object == nullptr)
        return 0;
    HDC dc = graph->buildDc;
    // A one-value set always shows value 0, even when index is -1.
    object->shown = static_cast<SHORT>(set->valueCount == 1 ? 0 : index);
    object->align = ALIGN_RIGHT_BASELINE;
    // The colour source is used only when no explicit colours are given (null, or a first entry of
    // -1). It must name an existing object; otherwise the allocated object is abandoned.
    if (colourSource != 0 && (colours == nullptr || colours[0] == -1))
    {
        if (GetObjDesc(graph, colourSource, nullptr) == nullptr)
        {
            ErrHdlr(PK_MSG_BAD_OBJECT, 2, kName);
            AbandonRTObject(graph);
            return 0;
        }
        object->colorSource = static_cast<WORD>(colourSource);
    }
    object->valueCount = set->valueCount;
    if (Lib().top)
        object->font = Lib().top->defaultFont;
    // The struct copy would otherwise leave the object's font pointing at the default font's text
    // buffer.
    object->font.text = nullptr;
    object->font.textCapacity = 0;
    object->layout = layout == 1 ? 1 : 0;
    // A negative frame colour means no frame line. SetLine still receives the colour and width.
    object->frame = frameColour >= 0 ? 1 : 0;
    object->frameWidth = std::max(frameWidth, 0);
    SetLine(graph, dc, &object->rt.head.line, 0, frameColour, 0, object->frameWidth);
    // Value colours: one per value for all values, else the shown value's from the first entry.
    for (int i = 0; i < set->valueCount; ++i)
    {
        int colour = 0;
        if (colours && colours[0] != -1)
            colour = object->shown < 0 || set->valueCount == 1 ? colours[i] & 0xFF
                                                               : (i == object->shown ? colours[0] & 0xFF : 0);
        if (i < 8)
            object->colors[i] = colour;
        object->valueColors[i] = colour;
    }
    object->background = static_cast<SHORT>(background < 0 ? -1 : background);
    // Uses the default font's point size, or 10 points, converted to a logical height and stored
    // as a negative lfHeight.
    const int points = object->font.currentSize ? object->font.currentSize : 10;
    object->textHeight = PointsToLogSize(graph, dc, points);
    object->font.logFont.lfHeight = -object->textHeight;
    object->digits = std::clamp(digits, 0, 64);
    object->decimals = std::clamp(decimals, 0, 20);
    RECT& r = object->rt.head.extent;
    // Fractions become logical units; for example x 0.25 with logWidth 4000 gives 1000.
    r.left = static_cast<int>(graph->logWidth * x);
    r.top = static_cast<int>(graph->logHeight * y);
    r.right = r.bottom = 0;
    object->frameStyle = std::clamp(frameStyle, 0, 5);
    // Margins depend on frame style. Style 0 uses the line width. Styles 1–2 use 1% of the logical
    // size, plus a pixel in y. Styles 3–4 use two pixels. Style 5 uses frameWidth+2 device lines
    // in logical units, so logWidth 4000, devWidth 800 and frameWidth 2 give marginX 20.
    switch (object->frameStyle)
    {
    case 0:
        object->marginX = object->rt.head.line.widthX;
        object->marginY = object->rt.head.line.widthY;
        break;
    case 1:
    case 2:
        object->marginX = static_cast<int>(graph->logWidth * 0.01);
        object->marginY = static_cast<int>(graph->logHeight * 0.01) + PixelsY(graph, 1);
        break;
    case 3:
    case 4:
        object->marginX = PixelsX(graph, 2);
        object->marginY = PixelsY(graph, 2);
        break;
    default:
    {
        const int lines = std::max(object->frameWidth, 1) + 2;
        object->marginX = graph->devWidth ? lines * graph->logWidth / graph->devWidth : lines;
        object->marginY = graph->devHeight ? lines * graph->logHeight / graph->devHeight : lines;
        break;
    }
    }
    object->widest = MeasureDigits(graph, object);
    const int hx = TextHeightInX(graph, object->textHeight);
    // With an explicit right edge, row layout splits the width less hx evenly among the values.
    // Column and single layouts use widest plus hx.
    if (right != 0)
    {
        r.right = static_cast<int>(graph->logWidth * right);
        object->cellWidth = object->layout == 1
                                ? (r.right - r.left - hx) / std::max<int>(object->valueCount, 1)
                                : object->widest + hx;
    }
    else
        DynTextAutoWidth(graph, object);
    if (bottom != 0)
        r.bottom = static_cast<int>(graph->logHeight * bottom);
    else
        DynTextAutoHeight(object);
    // Paint and update hooks, then the set that both read.
    object->rt.head.draw = PaintDynText;
    object->rt.update = UpdateDynText;
    object->rt.dataSet = set;
    // A zero from the commit means failure. The counters and the set's use count change only after
    // success.
    const WORD number = CommitRTObject(graph);
    if (number == 0)
        return 0;
    ++graph->realTimeCount;
    if (graph->page)
        graph->page->hasRealTimeObjects = 1;
    ++set->useCount;
    return number;
}
