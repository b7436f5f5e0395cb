// Dynamic legend: a plotkit legend bound to a real-time object whose entries take their sample and
// text colours from that object each time they are drawn, so the legend follows the live object.
#include "Bargraphs.h"
#include "ScrollGraph.h"

#include "PlotkitExtension.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace trendkit
{
namespace
{

// Builds legends bound to a real-time object and paints them with samples coloured from that
// object. MakeDynLegend collects one text row per entry, from a handle's block, a string or the
// object's data-set labels, creates the legend through InitLeg, binds it with PlotBindLegend and
// replaces its draw routine with DynLegendPaint. When no real-time object is named, an ordinary
// WGLegendGroup legend is made instead. Each paint re-measures the text when the font height has
// changed and writes the measures back to plotkit, so TextItemCoords, which places slots for both
// legends and dynamic text, works from the same item width.
constexpr int kRow = PK_LEGEND_TEXT; // 42 characters a row (41 and a zero)
// Caps the horizontal row layout, so shown items past the fiftieth are not drawn in that
// orientation.
constexpr int kMaxRowItems = 50;

// The layout of a legend; false when the object is no legend.
bool LayoutOf(const ObjDesc* o, PlotLegendLayout* layout)
{
    // A null object gives false without a call into plotkit.
    return o && PlotGetLegendLayout(o, layout);
}

// The font height along x: the same length on the screen as h along y.
int WidthOfHeight(const GrDesc* graph, int h)
{
    // A zero or negative device width or logical height would make the ratio meaningless, so h is
    // returned unchanged. Example: h 100, logical width 1000, device height 600, device width 800,
    // logical height 1000 gives 100 * 1000 * 600 / (800 * 1000) = 75; 64-bit products keep this
    // from overflowing.
    if (graph->devWidth <= 0 || graph->logHeight <= 0)
        return h;
    return static_cast<int>(static_cast<long long>(h) * graph->logWidth * graph->devHeight /
                            (static_cast<long long>(graph->devWidth) * graph->logHeight));
}

int ShownCount(const ObjDesc* legend, const PlotLegendLayout& l)
{
    // Hidden items take no slot, so slot positions are computed from this count.
    int n = 0;
    for (int i = 0; i < l.itemCount; ++i)
        if (PlotIsLegendItemShown(legend, i))
            ++n;
    return n;
}

// The entries of an RT object: channels of a scroll graph, half the values of an XY graph's set,
// else the set's values.
int EntriesOf(RtObjDesc* object, const DynDataSetDesc* set)
{
    switch (object->head.type)
    {
    case RT_TYPE_SCROLL:
        return reinterpret_cast<ScrollDesc*>(object)->channels;
    case RT_TYPE_XY:
        // An XY set stores an x and a y value per entry; with an odd count the last value has no
        // entry.
        return set->valueCount / 2;
    default:
        return set->valueCount;
    }
}

// Row layout: items flow from the left edge; an item that would start past the right edge, or
// whose text would pass it by more than half its extent, begins a new row.
int RowLayout(HDC dc, const ObjDesc* legend, const PlotLegendLayout& l, int sample, POINT* at, int max)
{
    // Example: left 0, right 1000, fx 10, sample 20, text 200 gives width 245, so items start at
    // 0, 245, 490 and 735 (735 + 235 = 970). The next one would start at 980 and end at 1215,
    // which is past 1000 + 100, so it wraps.
    const RECT r = legend->extent;
    std::vector<int> row;
    int n = 0, x = r.left, rows = 1;
    for (int i = 0; i < l.itemCount && n < max; ++i)
    {
        if (!PlotIsLegendItemShown(legend, i))
            continue;
        SIZE size{};
        const char* text = PlotGetLegendItemText(legend, i);
        GetTextExtentPoint32A(dc, text, static_cast<int>(strnlen(text, kRow)), &size);
        const int width = sample + 3 * l.fx / 2 + size.cx + l.fx;
        if (n > 0 && x != r.left && (x > r.right || x + width - l.fx > r.right + size.cx / 2))
        {
            x = r.left;
            ++rows;
        }
        at[n] = POINT{x, 0};
        row.push_back(rows - 1);
        x += width;
        ++n;
    }
    // Rows are counted before any y is set because the extent's height is split evenly among all
    // rows; each item sits at the middle of its row.
    const int height = (r.bottom - r.top) / rows;
    for (int k = 0; k < n; ++k)
        at[k].y = r.top + height / 2 + row[k] * height;
    return n;
}

// The colour of entry i (from 1) of the bound object; false when it has none.
bool EntryColour(ObjDesc* bound, int i, COLORREF* colour, LOGPEN* pen)
{
    // Entries are numbered from 1; the array and callback lookups below use i - 1.
    if (bound == nullptr || i < 1)
        return false;
    auto* rt = reinterpret_cast<RtObjDesc*>(bound);
    switch (bound->type)
    {
    case RT_TYPE_SCROLL:
    case RT_TYPE_XY:
    {
        auto* s = reinterpret_cast<ScrollDesc*>(rt);
        if (i > s->channels)
            return false;
        *pen = PenOfLine(s->pens[i - 1]);
        *colour = pen->lopnColor;
        return true;
    }
    case RT_TYPE_DYN_TEXT:
    {
        auto* t = reinterpret_cast<DynTextDesc*>(rt);
        if (i > RT_MAX_VALUES)
            return false;
        // Entries 1 to 8 take their colour from colors; later entries take it from valueColors at
        // the same index.
        const int index = i - 1 < 8 ? t->colors[i - 1] : t->valueColors[i - 1];
        *colour = WGGetRGBColor(index);
        return true;
    }
    default:
    {
        // Other types answer through their registered valueColour callback; a type with no
        // registration or no callback has no colours.
        const RtObjectType* kind = FindRtType(bound->type);
        return kind && kind->valueColour && kind->valueColour(rt, i - 1, colour);
    }
    }
}

void DynLegendPaint(GrDesc* graph, HDC dc)
{
    ObjDesc* legend = graph->currentObject;
    PlotLegendLayout l{};
    // A legend whose first item has no text is not drawn.
    if (!LayoutOf(legend, &l) || PlotGetLegendItemText(legend, 0) == nullptr)
        return;
    FontDesc* legendFont = PlotGetLegendFont(legend);
    const bool copy = IsCopying(graph);
    const bool meta = graph->metafileDc != nullptr;
    const RECT r = legend->extent;
    // On screen, a legend outside the clip box is skipped. Its font height is set again from its
    // point size (10 when none is set); a negative lfHeight asks GDI for that character height.
    // Copies keep the font height as it stands.
    if (!copy)
    {
        RECT clip{};
        GetClipBox(dc, &clip);
        if (!RectsMeet(r, clip))
            return;
        legendFont->logFont.lfHeight =
            -PointsToLogSize(graph, dc, legendFont->currentSize > 0 ? legendFont->currentSize : 10);
    }
    HFONT font = ConfigureText(graph, dc, legendFont, RGB(0, 0, 0));
    const int h = std::abs(static_cast<int>(legendFont->logFont.lfHeight));
    const int fx = std::max(1, WidthOfHeight(graph, h));
    const bool textOnly = l.shortSamples != 0;
    // Measures are skipped for metafiles. Storing them back lets TextItemCoords widen slots by the
    // same amount: the longest text plus fx when only text is shown, or plus 5 fx when samples are
    // shown.
    if (h != l.fontHeight && !meta)
    {
        int longest = 0;
        for (int i = 0; i < l.itemCount; ++i)
        {
            SIZE size{};
            const char* text = PlotGetLegendItemText(legend, i);
            GetTextExtentPoint32A(dc, text, static_cast<int>(strnlen(text, kRow)), &size);
            longest = std::max<int>(longest, size.cx);
        }
        l.longestWidth = longest;
        l.fontHeight = h;
        l.fx = fx;
        l.itemWidth = longest + (textOnly ? fx : 5 * fx);
        PlotSetLegendMeasures(legend, l.fontHeight, l.fx, l.longestWidth, l.itemWidth);
    }
    SetROP2(dc, R2_COPYPEN);

    // The box.
    if (l.areaColor >= 0 || l.border)
    {
        HBRUSH brush = nullptr;
        if (l.areaColor >= 0)
            brush = graph->printCopy && !(Lib().top && Lib().top->printPlotBackground)
                        ? static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))
                        : CreateSolidBrush(WGGetRGBColor(l.areaColor));
        HPEN pen = nullptr;
        if (l.border)
        {
            SetBkMode(dc, OPAQUE);
            const LOGPEN border = PenOfLine(legend->line);
            pen = CreateSelectPen(dc, &border);
        }
        else
            SelectObject(dc, GetStockObject(NULL_PEN));
        HGDIOBJ oldBrush = SelectObject(dc, brush ? static_cast<HGDIOBJ>(brush) : GetStockObject(NULL_BRUSH));
        Rectangle(dc, r.left, r.top, r.right, r.bottom);
        SelectObject(dc, oldBrush);
        // A pen that is still selected must not be deleted, so the stock black pen replaces it
        // first.
        SelectObject(dc, GetStockObject(BLACK_PEN));
        if (pen)
            DeleteObject(pen);
        if (brush && brush != GetStockObject(WHITE_BRUSH))
            DeleteObject(brush);
    }
    SetBkMode(dc, TRANSPARENT);

    // With no bound source, entries have no colour and are drawn as text only, in the font's
    // colour or black.
    ObjDesc* bound = l.source ? GetObjDesc(graph, l.source, nullptr) : nullptr;
    const int type = bound ? bound->type : 0;
    const bool lines = type == RT_TYPE_SCROLL || type == RT_TYPE_XY;
    const bool bars = type == RT_TYPE_DYN_BARS;
    int s = 2 * fx;
    if (textOnly)
        s = l.orientation == 0 ? -3 * fx / 2 : (l.itemWidth - l.longestWidth) / 2 - 2 * fx;

    POINT rowAt[kMaxRowItems];
    int rowItems = 0;
    if (l.orientation == 1)
        rowItems = RowLayout(dc, legend, l, textOnly ? 0 : s, rowAt, kMaxRowItems);

    SetTextAlign(dc, TA_BASELINE | TA_LEFT);
    // k counts only shown items, so positions come from the slot index and not the item index; the
    // colour lookup passes the item index i as the entry number.
    int k = 0;
    for (int i = 0; i < l.itemCount; ++i)
    {
        if (!PlotIsLegendItemShown(legend, i))
            continue;
        int x = 0, y = 0;
        if (l.orientation == 1)
        {
            if (k >= rowItems)
                break;
            x = rowAt[k].x;
            y = rowAt[k].y;
        }
        else
            TextItemCoords(graph, legend, k, 0, &x, &y);
        ++k;
        COLORREF colour = RGB(0, 0, 0);
        LOGPEN pen{PS_SOLID, {0, 0}, colour};
        const bool has = EntryColour(bound, i, &colour, &pen);
        // A sample is drawn only when samples are on and the entry has a colour; bound objects
        // that are neither line nor bar types get none.
        if (!textOnly && has)
        {
            if (lines)
            {
                HPEN made = CreateSelectPen(dc, &pen);
                MoveToEx(dc, x, y, nullptr);
                LineTo(dc, x + s, y);
                SelectObject(dc, GetStockObject(BLACK_PEN));
                DeleteObject(made);
            }
            else if (bars)
            {
                // As the bar is drawn: its border pen (else a pen of its colour) and its hatch.
                const BarsDesc* b = AsBars(bound);
                const int bar = i - 1;
                const bool bordered = b && b->borders && b->borders[bar].paletteIndex >= 0;
                const LOGPEN border =
                    bordered ? PenOfLine(b->borders[bar]) : LOGPEN{PS_SOLID, {0, 0}, colour};
                HPEN outline = CreatePenIndirect(&border);
                HBRUSH brush = CreateBarBrush(dc, b ? b->hatches[bar] : -1, colour);
                HGDIOBJ oldPen =
                    SelectObject(dc, outline ? static_cast<HGDIOBJ>(outline) : GetStockObject(BLACK_PEN));
                HGDIOBJ oldBrush =
                    SelectObject(dc, brush ? static_cast<HGDIOBJ>(brush) : GetStockObject(NULL_BRUSH));
                // The swatch is one font height tall, with its bottom 8/15 of a height below the
                // row's y.
                Rectangle(dc, x, y + 8 * h / 15 - h, x + s, y + 8 * h / 15);
                SelectObject(dc, oldBrush);
                SelectObject(dc, oldPen);
                if (brush)
                    DeleteObject(brush);
                if (outline)
                    DeleteObject(outline);
                // The background mode is set back to transparent for the text that follows.
                SetBkMode(dc, TRANSPARENT);
            }
        }
        // A legend font colour takes precedence over the entry colour.
        if (legendFont->colorIndex >= 0)
            colour = WGGetRGBColor(legendFont->colorIndex);
        else if (!has)
            colour = RGB(0, 0, 0);
        SetTextColor(dc, colour);
        // Text is drawn only if its start lies left of the legend's right edge; GetSmartString
        // fits the text into a buffer of at most one row and returns its length.
        if (x + s + 4 * fx / 3 < r.right)
        {
            char fitted[kRow + 1] = "";
            const int n = GetSmartString(graph, dc, legend, fitted, PlotGetLegendItemText(legend, i), i,
                                         x + s + 4 * fx / 3, l.orientation);
            TextOutA(dc, x + s + 3 * fx / 2, y + 5 * h / 13, fitted, n);
        }
    }
    // The font is deleted only for a metafile, after the system font has taken its place in the
    // DC.
    if (meta && font)
    {
        SelectObject(dc, GetStockObject(SYSTEM_FONT));
        DeleteObject(font);
    }
}

// Entry rows for an RT object, each 41 characters and a zero: a handle's block (`raw`, rows 42
// apart, read no further than its size), a caller's string (read to its terminator and cut into
// 42-character fields), or the set's value labels.
std::vector<char> EntryRows(const char* texts, size_t size, bool raw, const DynDataSetDesc* set, int entries)
{
    // There is always at least one row, even for zero entries, so InitLeg gets a valid buffer.
    std::vector<char> rows(static_cast<size_t>(std::max(entries, 1)) * kRow, '\0');
    if (texts && size > 0 && texts[0])
    {
        if (raw)
            std::memcpy(rows.data(), texts, std::min(size, rows.size()));
        else
        {
            // The last byte is kept free so the copied string stays terminated before it is split.
            std::memcpy(rows.data(), texts, std::min(strnlen(texts, size), rows.size() - 1));
            SplitString(rows.data(), kRow);
        }
    }
    else
    {
        // Each label is copied up to RT_LABEL_MAX characters; entries beyond the set's value count
        // stay empty.
        for (int i = 0; i < entries && i < set->valueCount; ++i)
            std::memcpy(rows.data() + static_cast<size_t>(i) * kRow, set->labels[i],
                        strnlen(set->labels[i], RT_LABEL_MAX));
    }
    // Every row's last byte is forced to zero, whatever the source held. Example: 3 entries give
    // 126 bytes, with zeros at 41, 83 and 125.
    for (size_t end = kRow - 1; end < rows.size(); end += kRow)
        rows[end] = '\0';
    return rows;
}

WORD MakeDynLegend(GrDesc* graph, float left, float top, float right, float bottom, int frameColour, int frameWidth,
                   int textColour, int areaColour, int orientation, const char* texts, size_t size, bool handle,
                   WORD number, int textOnly)
{
    if (!LiveGraph(graph))
        return 0;
    HDC dc = graph->buildDc;
    ObjDesc* object = number ? GetObjDesc(graph, number, nullptr) : nullptr;
    // A number that names no object is refused rather than treated as absent.
    if (number && object == nullptr)
        return 0;
    if (object && object->type >= RT_TYPE_FIRST)
    {
        auto* rt = reinterpret_cast<RtObjDesc*>(object);
        DynDataSetDesc* set = GetObjDataSet(rt);
        if (set == nullptr)
            return 0;
        const int entries = std::max(EntriesOf(rt, set), 0);
        const std::vector<char> rows = EntryRows(texts, size, handle, set, entries);
        // The last argument asks for samples unless the legend is text only.
        ObjDesc* o = InitLeg(graph, dc, number, left, top, right, bottom, entries, frameColour, frameWidth, textColour,
                             areaColour, orientation, rows.data(), textOnly ? FALSE : TRUE);
        PlotLegendLayout l{};
        if (!LayoutOf(o, &l))
            return 0;
        PlotBindLegend(o, number, textOnly ? TRUE : FALSE);
        // A one-entry legend with no bottom given is made 4/3 of a font height tall, plus the
        // frame on both sides; for example, font height 30, frame 2 and 3 units per pixel give 40
        // + 12 = 52.
        if (bottom == 0 && entries == 1)
            o->extent.bottom =
                o->extent.top + 4 * l.fontHeight / 3 + 2 * frameWidth * std::max(graph->unitsPerPixelY, 1);
        o->draw = DynLegendPaint;
        // The graph's cursor is returned as the result.
        return static_cast<WORD>(graph->cursor);
    }
    // No RT object: an ordinary legend of the graph's curves or of the plotkit group object.
    const float w = right > 0 ? right - left : 0, h = bottom > top ? bottom - top : 0;
    if (handle)
        return 0; // handled by the caller, which holds the handle
    if (texts == nullptr || texts[0] == '\0')
        return 0;
    return static_cast<WORD>(WGLegendGroupPtr(graph, dc, left, top, w, h, frameColour, frameWidth, textColour,
                                              areaColour, orientation, texts, number));
}

} // namespace

WORD DynLegendOfRows(GrDesc* graph, float left, float top, float right, float bottom, int frameColour,
                     int frameWidth, int textColour, int areaColour, int orientation, const char* rows, size_t size,
                     WORD number, int textOnly)
{
    // The rows are read as a raw block: rows 42 bytes apart, no further than size.
    return MakeDynLegend(graph, left, top, right, bottom, frameColour, frameWidth, textColour, areaColour,
                         orientation, rows, size, true, number, textOnly);
}

} // namespace trendkit

using namespace trendkit;

WORD WINAPI WRDynLegend(GrDesc* graph, float left, float top, float right, float bottom, int frameColour,
                        int frameWidth, int textColour, int areaColour, int orientation, HGLOBAL texts, WORD number,
                        int textOnly)
{
    if (graph == nullptr)
        return 0;
    ObjDesc* object = number ? GetObjDesc(graph, number, nullptr) : nullptr;
    if (number && object == nullptr)
        return 0;
    if (object == nullptr || object->type < RT_TYPE_FIRST)
    {
        if (texts == nullptr)
            return 0;
        const float w = right > 0 ? right - left : 0, h = bottom > top ? bottom - top : 0;
        return static_cast<WORD>(WGLegendGroup(graph, graph->buildDc, left, top, w, h, frameColour, frameWidth,
                                               textColour, areaColour, orientation, texts, number));
    }
    // The block stays locked only while the rows are copied into MakeDynLegend's own buffer, so it
    // is unlocked right after.
    const char* block = texts ? static_cast<const char*>(GlobalLock(texts)) : nullptr;
    const size_t size = block ? GlobalSize(texts) : 0;
    const WORD made = MakeDynLegend(graph, left, top, right, bottom, frameColour, frameWidth, textColour, areaColour,
                                    orientation, block, size, true, number, textOnly);
    if (block)
        GlobalUnlock(texts);
    return made;
}

WORD WINAPI WRDynLegendPtr(GrDesc* graph, float left, float top, float right, float bottom, int frameColour,
                           int frameWidth, int textColour, int areaColour, int orientation, const char* texts,
                           WORD number, int textOnly)
{
    // The size includes the terminator, and the text is split into rows rather than read as a raw
    // block.
    return MakeDynLegend(graph, left, top, right, bottom, frameColour, frameWidth, textColour, areaColour,
                         orientation, texts, texts ? std::strlen(texts) + 1 : 0, false, number, textOnly);
}

void WINAPI TextItemCoords(GrDesc* graph, ObjDesc* record, int k, int align, int* x, int* y)
{
    if (graph == nullptr || record == nullptr || x == nullptr || y == nullptr || k < 0)
        return;
    const RECT r = record->extent;
    PlotLegendLayout legend{};
    const bool l = LayoutOf(record, &legend);
    int fh = 0, count = 1, orientation = 0, frame = 0, itemWidth = 0;
    if (l)
    {
        fh = legend.fontHeight;
        count = std::max(ShownCount(record, legend), 1);
        orientation = legend.orientation;
    }
    else if (record->type == RT_TYPE_DYN_TEXT)
    {
        auto* t = reinterpret_cast<DynTextDesc*>(record);
        fh = t->textHeight;
        // Dynamic text that shows a single value takes one slot; otherwise each value takes a
        // slot.
        count = t->shown >= 0 ? 1 : std::max<int>(t->valueCount, 1);
        orientation = t->layout == 1 ? 1 : 0;
        frame = t->frameWidth * std::max(graph->unitsPerPixelX, 1);
    }
    else
        return;
    // A slot beyond the count leaves x and y unchanged.
    if (k >= count)
        return;
    const int fx = WidthOfHeight(graph, fh);
    const int left = r.left + frame, right = r.right - frame;
    // Bits 2 and 4 together centre the text; bit 2 alone aligns it right.
    const bool centred = (align & 2) && (align & 4), rightAligned = (align & 2) && !centred;
    if (orientation == 0)
    {
        int px = left + (l ? fx : fx / 2);
        if (rightAligned)
            px = right - fx / 2;
        else if (centred)
            px = (left + right) / 2;
        const int rowHeight = (r.bottom - r.top) / count;
        *x = px;
        *y = r.top + rowHeight / 2 + k * rowHeight;
        return;
    }
    itemWidth = (right - left) / count;
    if (l && !graph->metafileDc)
        itemWidth = std::max(itemWidth, legend.longestWidth + (legend.shortSamples ? fx : 5 * fx));
    const int perRow = itemWidth > 0 ? (right - left) / itemWidth : 0;
    int px = 0, py = 0;
    if (perRow > 0)
    {
        const int rows = (count - 1) / perRow + 1;
        const int rowHeight = (r.bottom - r.top) / rows;
        px = left + fx + (k % perRow) * itemWidth;
        py = r.top + rowHeight / 2 + (k / perRow) * rowHeight;
    }
    else
    {
        // A slot wider than the whole extent still steps one slot right and one row down for each
        // k.
        const int rowHeight = (r.bottom - r.top) / count;
        px = left + fx + k * itemWidth;
        py = r.top + rowHeight / 2 + k * rowHeight;
    }
    if (centred)
        px += itemWidth / 2 - fx;
    else if (rightAligned)
        px += itemWidth - fx;
    *x = px;
    *y = py;
}
