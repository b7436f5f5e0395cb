// Message object (type 108, subtype 1): a framed box that shows one of up to eight fixed texts, each
// in its own colour, chosen by the lowest set bit of a window of the data set's bit word.
#include "TrendkitInternal.h"

#include <algorithm>
#include <cstring>

namespace trendkit
{
namespace
{

enum
{
    MESSAGE_SUBTYPE = 1,
    // Stride of the caller's text array: text k starts at texts + k * ROW.
    ROW = RT_MESSAGE_MAX + 1, // characters per row of the caller's text array
};

// Turns a count of pixels into logical units, with a units-per-pixel value below 1 taken as 1. For
// example, 3 pixels at 4 units per pixel give 12.
int PixelsX(GrDesc* graph, int n)
{
    return n * std::max(graph->unitsPerPixelX, 1);
}

int PixelsY(GrDesc* graph, int n)
{
    return n * std::max(graph->unitsPerPixelY, 1);
}

// Copies at most 41 characters of a row that may lack its terminator; the row itself stays as it is.
void CopyMessageText(MessageRec& rec, const char* row)
{
    // The scan stops at RT_MESSAGE_MAX even when the row has no terminator.
    const size_t n = strnlen(row, RT_MESSAGE_MAX);
    std::memcpy(rec.text, row, n);
    rec.text[n] = '\0';
}

// Measures every message in the object's font; returns the widest.
int MeasureTexts(GrDesc* graph, MessageDesc* object)
{
    HDC dc = graph->buildDc;
    // Without a build DC, or while a metafile is recorded, the stored widest width is returned and
    // each text's width stays as it was.
    if (dc == nullptr || graph->metafileDc)
        return object->widest;
    HFONT font = ConfigureText(graph, dc, &object->font, 0);
    int widest = 0;
    for (int k = 0; k < object->count; ++k)
    {
        MessageRec& rec = object->messages[k];
        SIZE size{};
        // An empty text measures 0 and so never widens the box.
        if (rec.text[0])
            GetTextExtentPoint32A(dc, rec.text, static_cast<int>(std::strlen(rec.text)), &size);
        rec.width = size.cx;
        widest = std::max(widest, rec.width);
    }
    // The font ConfigureText selected is swapped out for the stock font and deleted, which leaves
    // the DC with no font of this object.
    if (font)
        DeleteObject(SelectObject(dc, GetStockObject(SYSTEM_FONT)));
    return widest;
}

// The message the bit word chooses, -1 for none: the lowest set bit of the window wins.
int ChosenMessage(const MessageDesc* object)
{
    const DynDataSetDesc* set = object->rt.dataSet;
    for (int k = 0; k < object->count; ++k)
    {
        // Index k reads bit firstBit + k. For example, firstBit 3 with bits 4 and 5 set chooses k
        // 1. Bits outside 0 to 31 are skipped, not shifted.
        const int bit = object->firstBit + k;
        if (bit < 0 || bit > 31)
            continue;
        if (set->bits & (1u << bit))
            return k;
    }
    return -1;
}

// With drawAll clear (the update path) only a change of text is drawn. With it set (a paint) the
// chosen text, or else the last one, is drawn again.
void DrawMessage(GrDesc* graph, HDC dc, MessageDesc* object)
{
    if (dc == nullptr || !IsDynDataSetValid(object->rt.dataSet))
        return;
    int k = ChosenMessage(object);
    // With no bit set, an update draws nothing, and a paint redraws the last text, if any has been
    // shown.
    if (k < 0)
    {
        // Nothing chosen: the box keeps the last text, also when it is painted again.
        if (!object->drawAll || object->current < 0)
            return;
        k = object->current;
    }
    if (k == object->current && !object->drawAll)
        return;
    if (k != object->current)
    {
        // `previous` keeps the text being replaced; `current` is what later calls compare against.
        object->previous = object->current;
        object->current = static_cast<SHORT>(k);
    }
    const MessageRec& rec = object->messages[k];
    HFONT font = ConfigureText(graph, dc, &object->font, WGGetRGBColor(rec.color));
    const RECT& r = object->rt.head.extent;
    SetTextAlign(dc, TA_CENTER | TA_BASELINE);
    const int x = (r.left + r.right) / 2;
    // The baseline sits 5/13 of the text height below the centre, less one pixel. For example, a
    // text height of 26 puts it 10 units, less one pixel, below the centre.
    const int y = (r.top + r.bottom) / 2 + (5 * object->textHeight) / 13 - PixelsY(graph, 1);
    // An opaque ExtTextOut of an empty string fills the inside with the background, erasing the
    // old text. It is inset by frameWidth + 1 pixels so the frame is not painted over. This is
    // skipped while copying.
    if (object->background >= 0 && !IsCopying(graph))
    {
        RECT inside = r;
        GrowRect(&inside, -PixelsX(graph, object->frameWidth + 1), -PixelsY(graph, object->frameWidth + 1));
        SetBkColor(dc, WGGetRGBColor(object->background));
        ExtTextOutA(dc, x, y, ETO_OPAQUE, &inside, "", 0, nullptr);
    }
    SetBkMode(dc, TRANSPARENT);
    TextOutA(dc, x, y, rec.text, static_cast<int>(std::strlen(rec.text)));
    if (font)
        DeleteObject(SelectObject(dc, GetStockObject(SYSTEM_FONT)));
}

// The text height of the font's size in points on the graph.
void SetTextHeight(GrDesc* graph, HDC dc, MessageDesc* object)
{
    // A size of 0 is drawn as 10 points. lfHeight is stored negative, which asks GDI for that
    // character height.
    const int points = object->font.currentSize ? object->font.currentSize : 10;
    object->textHeight = PointsToLogSize(graph, dc, points);
    object->font.logFont.lfHeight = -object->textHeight;
}

void PaintMessage(GrDesc* graph, HDC dc)
{
    // Paint callbacks receive the object through the graph, so the type is checked before the
    // record is read as a message.
    auto* object = reinterpret_cast<MessageDesc*>(graph->currentObject);
    if (object == nullptr || object->rt.head.type != RT_TYPE_MESSAGE)
        return;
    const RECT& r = object->rt.head.extent;
    if (!IsCopying(graph))
    {
        // Boxes outside the clip are skipped, and the text height is recomputed for the current
        // scale, except while copying.
        if (!RectVisible(dc, &r))
            return;
        SetTextHeight(graph, graph->buildDc ? graph->buildDc : dc, object);
    }
    // A flashing box is drawn with the inverted pen.
    const int oldRop = SetROP2(dc, object->rt.head.flash ? R2_NOTCOPYPEN : R2_COPYPEN);
    if (object->background >= 0 || object->frame)
    {
        const bool printing = graph->printCopy != nullptr && dc == graph->printCopy;
        HBRUSH brush = nullptr;
        // On the print copy the background is filled only when the top description asks for plot
        // backgrounds to be printed.
        if (object->background >= 0 && !(printing && !(Lib().top && Lib().top->printPlotBackground)))
            brush = CreateSolidBrush(WGGetRGBColor(object->background));
        // The null brush and pen let Rectangle draw only the fill, only the frame, or both.
        HGDIOBJ oldBrush = SelectObject(dc, brush ? static_cast<HGDIOBJ>(brush) : GetStockObject(NULL_BRUSH));
        HPEN pen = nullptr;
        if (object->frame)
        {
            const LineDesc& line = object->rt.head.line;
            LOGPEN lp{};
            // Only the line's style, x width and colour go into the pen.
            lp.lopnStyle = static_cast<UINT>(line.style);
            lp.lopnWidth.x = line.widthX;
            lp.lopnColor = line.color;
            pen = CreatePenIndirect(&lp);
        }
        HGDIOBJ oldPen = SelectObject(dc, pen ? static_cast<HGDIOBJ>(pen) : GetStockObject(NULL_PEN));
        Rectangle(dc, r.left, r.top, r.right, r.bottom);
        SelectObject(dc, oldPen);
        SelectObject(dc, oldBrush);
        if (pen)
            DeleteObject(pen);
        if (brush)
            DeleteObject(brush);
    }
    SetROP2(dc, oldRop);
    // Set only around this call so a paint redraws the current text, while updates keep drawing
    // changes alone.
    object->drawAll = 1;
    DrawMessage(graph, dc, object);
    object->drawAll = 0;
}

void UpdateMessage(GrDesc* graph, RtObjDesc* rt)
{
    auto* object = reinterpret_cast<MessageDesc*>(rt);
    HDC dc = graph->buildDc;
    if (dc == nullptr || !IsDynDataSetValid(object->rt.dataSet))
        return;
    SetGraphClip(graph, dc);
    // A negative background means no fill, so the old text cannot be painted over.
    if (object->background < 0)
    {
        // A transparent text cannot be erased: the window repaints the inside of the box.
        if (IsCopying(graph))
            return;
        const int k = ChosenMessage(object);
        // The box is invalidated only when the chosen text differs from the one shown.
        if (k < 0 || k == object->current)
            return;
        RECT inside = object->rt.head.extent;
        GrowRect(&inside, -PixelsX(graph, object->frameWidth + 1), -PixelsY(graph, object->frameWidth + 1));
        // The two corners are converted to device units before the rectangle is invalidated.
        LPtoDP(dc, reinterpret_cast<POINT*>(&inside), 2);
        InvalidateGraphRect(graph, &inside);
        return;
    }
    // With a fill, DrawMessage erases and draws in place, and only when the choice changed.
    DrawMessage(graph, dc, object);
}

// After a text change: the box grows to the widest text, never shrinks.
void MeasureMessage(GrDesc* graph, MessageDesc* object)
{
    // The cell is the widest text plus the text height in x units. A frame adds frameWidth + 2
    // pixels across and frameWidth + 1 down.
    const int cell = object->widest + TextHeightInX(graph, object->textHeight);
    if (cell <= object->cellWidth)
        return;
    object->cellWidth = cell;
    RECT& r = object->rt.head.extent;
    r.right = r.left + cell;
    r.bottom = r.top + (4 * object->textHeight) / 3 + object->rt.head.line.widthY;
    if (object->frame)
    {
        r.right += PixelsX(graph, object->frameWidth + 2);
        r.bottom += PixelsY(graph, object->frameWidth + 1);
    }
}

} // namespace

void FitMessageBox(GrDesc* graph, MessageDesc* object)
{
    // The height is recomputed only with a build DC and not while copying; the box is then
    // measured and can only grow.
    if (graph->buildDc && !IsCopying(graph))
        SetTextHeight(graph, graph->buildDc, object);
    object->widest = MeasureTexts(graph, object);
    MeasureMessage(graph, object);
}

void LayoutMessage(GrDesc* graph, RtObjDesc* rt)
{
    auto* object = reinterpret_cast<MessageDesc*>(rt);
    // lfHeight is kept negative, so its negation is the text height.
    object->textHeight = -object->font.logFont.lfHeight;
    object->widest = MeasureTexts(graph, object);
    object->cellWidth = object->widest + TextHeightInX(graph, object->textHeight);
    RECT& r = rt->head.extent;
    r.right = r.left + object->cellWidth;
    // Here the height is 3/2 of the text height with no frame margin: a text height of 20 gives a
    // box 30 units tall.
    r.bottom = r.top + 3 * object->textHeight / 2;
}

namespace
{

bool HitMessage(GrDesc*, RtObjDesc* rt, POINT p, RECT*)
{
    return PointInRect(rt->head.extent, p);
}

// The message record `number` of `graph`, or null with the error reported.
MessageDesc* MessageObject(GrDesc* graph, WORD number, int message, const char* name)
{
    // A graph that is not live returns null without a report. The message index is checked before
    // the record's type.
    if (!LiveGraph(graph))
        return nullptr;
    ObjDesc* head = EntryObject(graph, number, name);
    if (head == nullptr)
        return nullptr;
    if (message < 0 || message >= RT_MESSAGES)
    {
        ErrHdlr(PK_MSG_ILLEGAL_PARAMETER, 2, name);
        return nullptr;
    }
    // Writing a message into a record of another type would overwrite it.
    if (head->type != RT_TYPE_MESSAGE)
    {
        ReportIllFunc(head);
        return nullptr;
    }
    return reinterpret_cast<MessageDesc*>(head);
}

} // namespace

void RegisterTextTypes()
{
    // Only size, hit test and edit are registered; the draw and update callbacks are set on each
    // object by WRSetMessage.
    RtObjectType message;
    message.type = RT_TYPE_MESSAGE;
    message.size = sizeof(MessageDesc);
    message.hitBox = HitMessage;
    message.edit = EditMessage;
    RegisterRtType(message);
}

} // namespace trendkit

using namespace trendkit;

WORD WINAPI WRSetMessage(GrDesc* graph, int slot, int firstBit, float x, float y, int frameColour,
                         int frameWidth, int background, int count, const char* texts, const int* colours)
{
    static const char kName[] = " - WRSetMessage";
    // The data set is checked first and reported by EntrySet; a graph that is not live then fails
    // without a report.
    DynDataSetDesc* set = EntrySet(slot, kName);
    if (set == nullptr)
        return 0;
    if (!LiveGraph(graph))
        return 0;
    // The bit word arrives as 16 bits: a first bit beyond them could never choose a text.
    if (count < 1 || firstBit < 0 || firstBit > 15)
    {
        ErrHdlr(PK_MSG_ILLEGAL_PARAMETER, 2, kName);
        return 0;
    }
    auto* object = reinterpret_cast<MessageDesc*>(AllocRTObject(graph, RT_TYPE_MESSAGE, MESSAGE_SUBTYPE));
    if (object == nullptr)
        return 0;
    HDC dc = graph->buildDc;
    // More texts than RT_MESSAGES are quietly cut to RT_MESSAGES.
    object->count = static_cast<SHORT>(std::min(count, static_cast<int>(RT_MESSAGES)));
    if (Lib().top)
        object->font = Lib().top->defaultFont;
    object->font.text = nullptr;
    object->font.textCapacity = 0;
    // A negative frame colour means no frame; a negative background becomes -1, which is drawn
    // transparent.
    object->frame = frameColour >= 0 ? 1 : 0;
    object->frameWidth = std::max(frameWidth, 0);
    SetLine(graph, dc, &object->rt.head.line, 0, frameColour, 0, object->frameWidth);
    object->background = static_cast<SHORT>(background < 0 ? -1 : background);
    object->firstBit = static_cast<SHORT>(firstBit);
    const int points = object->font.currentSize ? object->font.currentSize : 10;
    object->textHeight = PointsToLogSize(graph, dc, points);
    object->font.logFont.lfHeight = -object->textHeight;
    RECT& r = object->rt.head.extent;
    // x and y are fractions of the graph's logical size: x 0.25 on a width of 1000 puts the left
    // edge at 250.
    r.left = static_cast<int>(graph->logWidth * x);
    r.top = static_cast<int>(graph->logHeight * y);
    for (int k = 0; k < object->count; ++k)
    {
        // With no text array the texts are not written, and with no colour array every colour is
        // 0.
        if (texts)
            CopyMessageText(object->messages[k], texts + static_cast<size_t>(k) * ROW);
        object->messages[k].color = static_cast<SHORT>(colours ? colours[k] : 0);
    }
    object->widest = MeasureTexts(graph, object);
    object->cellWidth = object->widest + TextHeightInX(graph, object->textHeight);
    r.right = r.left + object->cellWidth;
    r.bottom = r.top + (4 * object->textHeight) / 3 + object->rt.head.line.widthY;
    if (object->frame)
    {
        // The frame margin here is frameWidth pixels each way, less than the margin MeasureMessage
        // adds when the box grows later.
        r.right += PixelsX(graph, object->frameWidth);
        r.bottom += PixelsY(graph, object->frameWidth);
    }
    object->rt.head.draw = PaintMessage;
    object->rt.update = UpdateMessage;
    object->rt.dataSet = set;
    // -1 makes the first update draw whichever text the bit word chooses.
    object->current = object->previous = -1;
    const WORD number = CommitRTObject(graph);
    // If the commit fails, the graph's count and the set's use count stay unchanged.
    if (number == 0)
        return 0;
    ++graph->realTimeCount;
    if (graph->page)
        graph->page->hasRealTimeObjects = 1;
    ++set->useCount;
    return number;
}

int WINAPI WRGetMessageParams(GrDesc* graph, WORD number, char** text, int* colour, int message)
{
    MessageDesc* object = MessageObject(graph, number, message, " - WRGetMessage");
    if (object == nullptr)
        return 0;
    if (text)
        *text = object->messages[message].text;
    if (colour)
        *colour = object->messages[message].color;
    return 1;
}

int WINAPI WRChangeMessage(GrDesc* graph, WORD number, const char* text, int colour, int message)
{
    MessageDesc* object = MessageObject(graph, number, message, " - WRGetMessage");
    if (object == nullptr)
        return 0;
    if (text)
    {
        // A text longer than the field is shown cut; the caller's text is not touched.
        MessageRec& rec = object->messages[message];
        // The text is cut at RT_MESSAGE_MAX characters.
        const size_t n = strnlen(text, RT_MESSAGE_MAX);
        std::memcpy(rec.text, text, n);
        rec.text[n] = '\0';
        const int oldCell = object->cellWidth;
        FitMessageBox(graph, object);
        // The object is redrawn only when the box grew; a text that fits is shown at the next
        // paint or change of choice.
        if (object->cellWidth > oldCell)
            WGRedrawObject(graph, number, FALSE);
    }
    // The colour is stored even when no text is given, without a redraw.
    object->messages[message].color = static_cast<SHORT>(colour);
    return 1;
}
