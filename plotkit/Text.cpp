// Text objects and fonts: the list of installed faces, the default text font, text objects (free
// texts, graph and axis titles) with their layout and drawing, the font and string accessors and
// the text measuring calls.
#include "PlotkitInternal.h"
#include "win32/textfield.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace plotkit
{
namespace
{

struct Face
{
    // The name must stay shorter than 32 characters because FontEnumFunc turns away longer names;
    // it is later copied into a LOGFONT face field by CopyFace.
    std::string name; // at most 31 characters
    BYTE family;      // lfPitchAndFamily
    BYTE charSet;
};

// Never destroyed: the library frees the list when it is unloaded, which may come after the
// process has begun destroying its statics.
std::vector<Face>& FaceList()
{
    // Built on the first call and never deleted. FontEnumFunc fills it, SortFaceList orders it and
    // FreeFaceList empties it. A FontDesc::faceIndex is a position in this vector, so it holds
    // only for the list as it stood when the index was taken.
    static auto* faces = new std::vector<Face>;
    return *faces;
}

// By name; name, family and character set move together.
void SortFaceList(std::vector<Face>& faces)
{
    // _stricmp ignores case, so the order is the one FaceName shows. FindFaceByName searches
    // linearly, so lookups do not depend on this order.
    std::sort(faces.begin(), faces.end(),
              [](const Face& a, const Face& b) { return _stricmp(a.name.c_str(), b.name.c_str()) < 0; });
}

// Face names come from the drawing layer's face list, which lists only names that fit a LOGFONT.
void CopyFace(char (&to)[LF_FACESIZE], const std::string& name)
{
    kel::CopyToField(to, name);
}

bool IsTextType(int type)
{
    // The IsTextType test is shared by the type filters of WGGetString and WGChangeString.
    return type == PK_TYPE_TEXT;
}

// Types whose text colour the colour accessors reach.
bool HasTextColor(int type)
{
    // Every type here is also in HasFontBlock, so FontBlock never returns null for an object this
    // filter lets through. WGGetTextColor and WGChangeTextColor rely on that when they dereference
    // it without a check.
    return type == PK_TYPE_LEGEND || type == PK_TYPE_LABELS || type == PK_TYPE_TEXT ||
           type == PK_TYPE_PIECHART || type == 105 || type == 110;
}

// The object an accessor of text-bearing objects works on: null after message 56 for no object or
// message 29 for a type outside `accepts`.
ObjDesc* TextObjectFor(GrDesc* graph, int number, bool (*accepts)(int))
{
    // A null graph gives null without reaching FindObject.
    if (graph == nullptr)
        return nullptr;
    ObjDesc* object = FindObject(graph, number);
    if (object == nullptr)
        return nullptr;
    // `accepts` is a plain function pointer; the captureless lambdas in WGGetString and
    // WGChangeString convert to it.
    if (!accepts(object->type))
    {
        ReportIllFunc(object);
        return nullptr;
    }
    return object;
}

TextDesc* AsText(ObjDesc* object)
{
    // Returns null both for null and for any other type, so callers use it as both the test and
    // the cast.
    return object && object->type == PK_TYPE_TEXT ? reinterpret_cast<TextDesc*>(object) : nullptr;
}

// A text object holds 120 characters: a longer text is cut there, as the library documents.
void StoreText(TextDesc* t, const char* text)
{
    kel::CopyToField(t->text, kel::FieldText(text), kel::Overlong::Cut);
}

void SetAngle(TextDesc* t, int angle)
{
    // The angle is in tenths of a degree, as in LOGFONT. TextDesc::angle drives LayoutText, while
    // escapement and orientation drive the GDI drawing, so all three are set together.
    t->angle = static_cast<SHORT>(angle);
    t->font.logFont.lfEscapement = angle;
    t->font.logFont.lfOrientation = angle;
}

const AxisDesc* AxisObject(GrDesc* graph, int number)
{
    // Null when the slot is empty or holds anything other than an axis.
    ObjDesc* o = ObjectAt(graph, number);
    return o && o->type == PK_TYPE_AXIS ? reinterpret_cast<const AxisDesc*>(o) : nullptr;
}

// The labels object of an axis, when it has one.
const LabelsDesc* LabelsOf(GrDesc* graph, int axis)
{
    // Every slot from 1 to capacity is scanned. The first labels object whose xAxis equals the
    // axis number wins, so a second labels object on the same axis is never found.
    for (int n = 1; n <= graph->capacity; ++n)
        if (ObjDesc* o = ObjectAt(graph, n); o && o->type == PK_TYPE_LABELS && o->xAxis == axis)
            return reinterpret_cast<const LabelsDesc*>(o);
    return nullptr;
}

// Places an axis title beside its axis (and the axis's labels): anchor, angle, alignment and world
// anchor.
void PlaceAxisTitle(GrDesc* graph, TextDesc* t)
{
    // If the titled axis is gone, the title keeps the anchor and angle it last had.
    const AxisDesc* axis = AxisObject(graph, t->titleAxis);
    if (axis == nullptr)
        return;
    const LabelsDesc* labels = LabelsOf(graph, t->titleAxis);
    const RECT plot = graph->plot;
    const RECT ax = Ordered(axis->head.extent);
    const RECT lab = labels ? Ordered(labels->head.extent) : RECT{};
    // For a direction-1 axis the title is upright and centred between the plot's left edge and the
    // axis's right edge. Position 4 puts it at the smallest y, any other position at the largest.
    if (axis->direction == 1)
    {
        SetAngle(t, 0);
        t->anchorX = (plot.left + ax.right) / 2;
        // For example, labels lfHeight -20 gives half = -10, so anchorY becomes the smallest y
        // minus 10 or the largest y plus 10.
        const int half = labels ? labels->font.logFont.lfHeight / 2 : 0; // negative: minus half a height
        if (t->titlePosition == 4)
        {
            LONG y = std::min(plot.top, ax.top);
            if (labels)
                y = std::min(y, lab.top);
            t->anchorY = y + half;
            // Alignment 14 has bits 8, 4 and 2: LayoutText centres it and hangs it from its bottom
            // edge. Alignment 6 centres it and hangs it from its top, so the text extends away
            // from the plot in both cases.
            t->alignment = 14;
        }
        else
        {
            LONG y = std::max(plot.bottom, ax.bottom);
            if (labels)
                y = std::max(y, lab.bottom);
            t->anchorY = y - half;
            t->alignment = 6;
        }
        // Only the world x changes here; the world y is left as it was.
        t->worldX = (axis->xMin + axis->xMax) / 2;
        return;
    }
    // For any other direction the title is turned to run along the axis, centred along its run.
    t->alignment = 6;
    const int height = std::abs(t->font.logFont.lfHeight);
    const PgDesc* page = graph->page;
    // The gap from the axis is two font heights, measured in y units and converted below to x
    // units.
    double d = 2 * height;
    // If either normalised size moved by more than 0.01 since creation, the gap follows that
    // growth; otherwise it follows the page's scale ratio. For example, height 10 gives d = 20; if
    // the graph doubled in width from 0.5 to 1.0 at the same height, d = 20 × 1 × 0.5 = 10.
    if (std::fabs(graph->normWidth - graph->createdNormWidth) > 0.01 ||
        std::fabs(graph->normHeight - graph->createdNormHeight) > 0.01)
    {
        if (graph->createdNormHeight > 0 && graph->normWidth > 0)
            d = d * (graph->normHeight / graph->createdNormHeight) *
                (graph->createdNormWidth / graph->normWidth);
    }
    else if (page && page->scaleX > 0)
        d = d * page->scaleY / page->scaleX;
    // Position 2 puts the title right of the axis at 270 (reading downwards); any other position
    // puts it left at 900 (reading upwards).
    if (t->titlePosition == 2)
    {
        SetAngle(t, 2700);
        LONG x = std::max(plot.right, ax.right);
        if (labels)
            x = std::max(x, lab.right);
        t->anchorX = x + static_cast<int>(d);
    }
    else
    {
        SetAngle(t, 900);
        LONG x = std::min(plot.left, ax.left);
        if (labels)
            x = std::min(x, lab.left);
        t->anchorX = x - static_cast<int>(d);
    }
    // The title is centred on the axis's vertical extent and on the middle of its y range.
    t->anchorY = (ax.top + ax.bottom) / 2;
    t->worldY = (axis->yMin + axis->yMax) / 2;
}

// The box a text at an angle puts its glyphs in: its upright box (the advance across, the line's
// height down from one ascent above the baseline) turned counter-clockwise on the screen about its
// origin, as the device turns it, and a pixel round for the glyphs' edges; in logical units.
RECT TurnedTextBox(HDC dc, const TextDesc* t, SIZE size, int ascent)
{
    // The size vector is mapped from {0,0} to {cx,cy} so its device length does not depend on the
    // mapping's scale or origin. abs drops the sign a flipped axis gives.
    POINT p[3] = {{t->originX, t->originY}, {0, 0}, {size.cx, size.cy}};
    LPtoDP(dc, p, 3);
    POINT a[2] = {{0, 0}, {0, ascent}};
    LPtoDP(dc, a, 2);
    const double w = std::abs(p[2].x - p[1].x), h = std::abs(p[2].y - p[1].y), up = std::abs(a[1].y - a[0].y);
    // Tenths of a degree to radians: 900 gives about 1.5708.
    const double r = t->angle * 0.0017453292, c = std::cos(r), s = std::sin(r);
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool first = true;
    // The four corners of the upright box: u runs along the baseline from 0 to w, and v runs from
    // -up (the top) to h - up (the bottom), with device y growing down.
    for (double u : {0.0, w})
        for (double v : {-up, h - up})
        {
            // For 900 with w = 100, up = 12 and h = 16, this gives x from -12 to 4 and y from -100
            // to 0 around the origin, before the one-pixel pad.
            const double x = u * c + v * s, y = v * c - u * s;
            minX = first ? x : std::min(minX, x);
            maxX = first ? x : std::max(maxX, x);
            minY = first ? y : std::min(minY, y);
            maxY = first ? y : std::max(maxY, y);
            first = false;
        }
    // floor and ceil keep partly covered pixels inside the box, and the extra 1 pads each side.
    POINT box[2] = {
        {p[0].x + static_cast<int>(std::floor(minX)) - 1, p[0].y + static_cast<int>(std::floor(minY)) - 1},
        {p[0].x + static_cast<int>(std::ceil(maxX)) + 1, p[0].y + static_cast<int>(std::ceil(maxY)) + 1}};
    // The box goes back to logical units. Ordered puts its edges back in order wherever a flipped
    // mapping swapped them.
    DPtoLP(dc, box, 2);
    return Ordered(RECT{box[0].x, box[0].y, box[1].x, box[1].y});
}

// The extent rectangle and the baseline origin of a text at its anchor, alignment and angle.
void LayoutText(GrDesc* graph, HDC dc, TextDesc* t)
{
    // On a metafile DC nothing is measured; the extent and origin from the last screen layout
    // stay.
    if (graph->metafileDc)
        return;
    const PgDesc* page = graph->page;
    // p is the page's x-to-y scale ratio, used to convert runs between the axes; it is 1 without a
    // page.
    const double p = page && page->scaleY > 0 ? page->scaleX / page->scaleY : 1.0;
    // Measured upright: the extent of a rotated text is worked out from its upright size.
    LOGFONT upright = t->font.logFont;
    upright.lfEscapement = upright.lfOrientation = 0;
    // The font stays selected until the function returns, including during the TurnedTextBox call.
    TextFont font(dc, upright, 0);
    SIZE size{};
    GetTextExtentPoint32(dc, t->text, static_cast<int>(std::strlen(t->text)), &size);
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    int w = size.cx;
    const int hgt = size.cy;
    const int L = tm.tmHeight;
    const int A = tm.tmAscent;
    const int flags = t->alignment;
    // Centring needs both bits 2 and 4, and bit 2 alone means right alignment. For example, 6
    // centres, 2 right-aligns, and 0 or 4 left-align.
    const bool centred = (flags & 6) == 6;
    const bool right = !centred && (flags & 2);
    RECT& e = t->head.extent;
    if (t->angle == 0)
    {
        const int left = centred ? t->anchorX - w / 2 : right ? t->anchorX - w : t->anchorX;
        int top = t->anchorY;
        // Bits 8 and 16 together put the anchor on the baseline, bit 8 alone on the bottom, and
        // otherwise on the top. With anchorY 100, ascent 15 and height 20, the top is 85, 80 or
        // 100 in those cases.
        if ((flags & 24) == 24)
            top = t->anchorY - A;
        else if (flags & 8)
            top = t->anchorY - hgt;
        t->originX = left;
        // The origin is the left end of the baseline, matching the TA_BASELINE | TA_LEFT that
        // DrawTextObject draws with.
        t->originY = top + A;
        e = RECT{left, top, left + w, top + hgt};
        return;
    }
    const double r = t->angle * 0.0017453292;
    // A font without the TrueType bit is laid out at least as long as it is high.
    if (!(tm.tmPitchAndFamily & TMPF_TRUETYPE) && w < hgt)
        w = hgt;
    double sin = std::sin(r), cos = std::cos(r);
    // Quarter turns use exact values, because the truncated constant gives a sine just under 1,
    // and w × sin would then truncate one unit short.
    if (t->angle == 900)
        sin = 1, cos = 0;
    else if (t->angle == 2700)
        sin = -1, cos = 0;
    // dy and dx are the baseline's run in y and in x, each corrected by p. At 900 with w = 100 and
    // p = 1, dy = 100 and dx = 0.
    const int dy = static_cast<int>(w * sin * p);
    const int dx = static_cast<int>(w * cos / p);
    int left = t->anchorX, top = t->anchorY;
    // A centred text starts half the run back from its anchor, and a right-aligned text starts the
    // whole run back.
    if (centred)
    {
        left = t->anchorX - dx / 2;
        top = dy / 2 + t->anchorY;
    }
    else if (right)
    {
        left = t->anchorX - dx;
        top = t->anchorY + dy;
    }
    // Bit 8 moves the start a line height across the run, as bit 8 does in the upright case.
    if (flags & 8)
    {
        left -= static_cast<int>(L * sin);
        top -= static_cast<int>(L * cos);
    }
    // The origin lies one ascent in from that corner, across the run.
    t->originX = left + static_cast<int>(A * sin);
    t->originY = top + static_cast<int>(A * cos);
    int rightEdge = 0;
    // On a quarter turn the box is one line height wide, converted to x units. At 2700 it lies
    // left of the start: with L = 20, p = 1 and left = 500, the box spans 480 to 500.
    if (t->angle == 900)
        rightEdge = left + static_cast<int>(L / p);
    else if (t->angle == 2700)
    {
        rightEdge = left;
        left = rightEdge - static_cast<int>(L / p);
    }
    else
    {
        // At other angles this first box is the run plus half a line, raised by a quarter line. It
        // is widened below by the turned glyph box.
        rightEdge = left + dx + static_cast<int>((L / 2) / p);
        top -= static_cast<int>(L * p / 4);
    }
    int bottom = top - dy;
    // The box grows by L × cos at whichever of its top or bottom is larger; at 900 and 2700, cos
    // is 0 and nothing is added.
    const int grow = static_cast<int>(L * cos);
    if (top > bottom)
        top += grow;
    else
        bottom += grow;
    e = RECT{left, top, rightEdge, bottom};
    // A text standing on its end fills that rectangle; at other angles it falls short of the glyphs'
    // ends, and it must hold them all: the object is redrawn and picked by it.
    if (t->angle != 900 && t->angle != 2700)
        e = Joined(Ordered(e), TurnedTextBox(dc, t, size, A));
}

void InvalidateExtent(GrDesc* graph, HDC dc, const RECT& extent)
{
    // Converting to device units uses the DC's current mapping, so the DC must already be mapped
    // for the graph. FALSE leaves the background unerased.
    RECT r = Ordered(extent);
    POINT p[2] = {{r.left, r.top}, {r.right, r.bottom}};
    LPtoDP(dc, p, 2);
    RECT device = Ordered(RECT{p[0].x, p[0].y, p[1].x, p[1].y});
    InvalidateRect(graph->window, &device, FALSE);
}

// The anchor of a text from its world or normalised position.
void Reposition(GrDesc* graph, TextDesc* t)
{
    // The world position is used only while both axes of the text exist. Otherwise the normalised
    // position is used, but only if one was set, since CreateText stores -1 meaning none. With
    // neither, the anchor stays.
    if (AxisObject(graph, t->head.xAxis) && AxisObject(graph, t->head.yAxis))
        WorldToLog(graph, t->head.xAxis, t->head.yAxis, t->worldX, t->worldY, &t->anchorX, &t->anchorY);
    else if (t->normX > -1)
    {
        // For example, normX 0.5 with logWidth 10000 gives anchorX 5000.
        t->anchorX = static_cast<int>(t->normX * graph->logWidth);
        t->anchorY = static_cast<int>(t->normY * graph->logHeight);
    }
}

// Draw procedure of text objects.
void DrawTextObject(GrDesc* graph, HDC dc)
{
    // The registered draw procedure receives its object through graph->currentObject.
    auto* t = reinterpret_cast<TextDesc*>(graph->currentObject);
    if (t == nullptr)
        return;
    // Axis titles are placed and measured on every draw, since their axis and labels may have
    // moved.
    if (t->head.subKind == 2)
    {
        PlaceAxisTitle(graph, t);
        LayoutText(graph, dc, t);
    }
    else if (t->reposition || graph->printCopy)
    {
        // Other texts are laid out again only when flagged by a rescale, a recompute or an edit,
        // or on a print copy, whose DC measures differently.
        Reposition(graph, t);
        LayoutText(graph, dc, t);
        // On the screen, the new extent is marked for the next paint.
        if (!graph->printCopy && !graph->metafileDc)
            InvalidateExtent(graph, dc, t->head.extent);
        t->reposition = 0;
    }
    COLORREF color = WGGetRGBColor(t->font.colorIndex);
    // A flashing text takes the colour of the pixel under its origin, so it blends into what is
    // behind it. CLR_INVALID keeps the text's own colour.
    if (t->head.flash)
    {
        const COLORREF under = GetPixel(dc, t->originX, t->originY);
        if (under != CLR_INVALID)
            color = under;
    }
    TextFont font(dc, t->font.logFont, color);
    // The previous alignment is put back after drawing, so the caller's DC is left as it was
    // found.
    const UINT align = SetTextAlign(dc, TA_BASELINE | TA_LEFT);
    TextOut(dc, t->originX, t->originY, t->text, static_cast<int>(std::strlen(t->text)));
    SetTextAlign(dc, align);
}

// Re-scaling after a size change: the size follows the graph unless the page keeps text sizes.
void RescaleFontObject(GrDesc* graph, HDC dc, ObjDesc* object, float factor)
{
    // Only text objects get the reposition flag, so the next draw or LayOutOnScreen moves and
    // measures them again at the new size.
    RescaleObjectFont(graph, dc, object, factor);
    if (TextDesc* t = AsText(object))
        t->reposition = 1;
}

void RepositionText(GrDesc*, ObjDesc* object)
{
    // The recompute procedure only marks the text; the layout work waits for the next draw.
    if (TextDesc* t = AsText(object))
        t->reposition = 1;
}

// The lambda runs once during static initialisation and registers the draw, rescale and recompute
// procedures. sizeof(TextDesc) is the record size the generic object code allocates.
const bool kTextRegistered = []
{
    PlotObjectType type{};
    type.type = PK_TYPE_TEXT;
    type.size = sizeof(TextDesc);
    type.draw = DrawTextObject;
    type.rescale = RescaleFontObject;
    type.recompute = RepositionText;
    type.hitPass = 2;
    RegisterOwnObjectType(type);
    return true;
}();

// A text object of a graph being built, at a logical anchor; `place` fills the anchors.
int CreateText(GrDesc* graph, HDC dc, int subKind, const char* text, int alignment, int angle,
               const std::function<void(TextDesc*)>& place)
{
    // Returns 0, with nothing committed by this function, when no record could be started or there
    // is no library state.
    TopDesc* top = Lib().top;
    auto* t = reinterpret_cast<TextDesc*>(NewObjDesc(graph, PK_TYPE_TEXT, subKind));
    if (t == nullptr || top == nullptr)
        return 0;
    // The text starts from the library default font. The dialog-buffer fields are cleared so the
    // copy never points at another object's text.
    t->font = top->defaultFont;
    t->font.text = nullptr;
    t->font.textCapacity = 0;
    SetAngle(t, angle);
    StoreText(t, text);
    t->alignment = alignment;
    // The value -1 marks no normalised position; `place` may set one, and Reposition tests for it.
    t->normX = t->normY = -1;
    // `place` runs after the angle, text and alignment are set, and before PlaceAxisTitle, which
    // needs the titleAxis set by WGTitleAxis's `place`.
    place(t);
    // When the caller gives no DC, a mapped one is fetched and released at the end.
    HDC use = dc ? dc : GetMappedDC(graph);
    MapGraph(graph, use);
    // The height is negative, so it sets the character height rather than the cell height, in the
    // graph's logical units for the current point size.
    t->font.logFont.lfHeight = -PointsToLogSize(graph, use, t->font.currentSize);
    if (t->head.subKind == 2)
        PlaceAxisTitle(graph, t);
    LayoutText(graph, use, t);
    if (!dc)
        ReleaseDC(graph->window, use);
    // The result is CommitObjDesc's.
    return CommitObjDesc(graph);
}

void Measure(GrDesc* graph, HDC dc, const FontDesc& block, BOOL horizontal, const char* text, int length,
             float* width, float* height)
{
    // On a bad graph or a null DC the outputs are left untouched.
    if (!CheckGraph(graph) || dc == nullptr)
        return;
    MapGraph(graph, dc);
    LOGFONT lf = block.logFont;
    lf.lfHeight = -PointsToLogSize(graph, dc, block.currentSize);
    lf.lfEscapement = lf.lfOrientation = 0;
    std::string measured;
    // With no text, `length` zeros are measured, with the count clamped to 0 to 4096; for example,
    // length 5 measures "00000". With text, a length below 1 takes the whole string, and otherwise
    // up to `length` characters or the first NUL.
    if (text == nullptr)
        measured.assign(static_cast<size_t>(std::clamp(length, 0, 4096)), '0');
    else if (length < 1)
        measured = text;
    else
        measured.assign(text, strnlen(text, static_cast<size_t>(length)));
    SIZE size{};
    {
        TextFont font(dc, lf, 0);
        GetTextExtentPoint32(dc, measured.c_str(), static_cast<int>(measured.size()), &size);
    }
    // The height comes from the font size, not from the measured size.cy.
    const float fontHeight = static_cast<float>(std::abs(lf.lfHeight));
    // A horizontal text's width is a fraction of the logical width and its height a fraction of
    // the logical height; a vertical one swaps them. For example, cx 500 over logWidth 10000 gives
    // 0.05.
    const float across = static_cast<float>(horizontal ? graph->logWidth : graph->logHeight);
    const float along = static_cast<float>(horizontal ? graph->logHeight : graph->logWidth);
    if (width)
        *width = across > 0 ? size.cx / across : 0;
    if (height)
        *height = along > 0 ? fontHeight / along : 0;
}

} // namespace

// A failed CreateFontIndirect leaves the DC's font as it is. The background mode and colour are
// set in every case and are not restored by the destructor.
TextFont::TextFont(HDC dc, const LOGFONT& font, COLORREF color)
    : dc_(dc), font_(CreateFontIndirect(&font)), old_(nullptr)
{
    if (font_)
        old_ = SelectObject(dc_, font_);
    SetBkMode(dc_, TRANSPARENT);
    SetTextColor(dc_, color);
}

TextFont::~TextFont()
{
    if (font_ == nullptr)
        return;
    // The earlier font is put back, or the system font if none was reported, so the created font
    // is no longer selected when it is deleted.
    SelectObject(dc_, old_ ? old_ : GetStockObject(SYSTEM_FONT));
    DeleteObject(font_);
}

void BuildFaceList()
{
    std::vector<Face>& faces = FaceList();
    // The list is rebuilt from scratch, so indices taken earlier can point at other faces
    // afterwards.
    faces.clear();
    HDC screen = GetDC(nullptr);
    // EnumFonts with a null face name calls FontEnumFunc once per face family, passing the vector
    // as its data.
    EnumFonts(screen, nullptr, FontEnumFunc, reinterpret_cast<LPARAM>(&faces));
    // The screen DC is released only if it was obtained.
    if (screen)
        ReleaseDC(nullptr, screen);
    SortFaceList(faces);
}

void FreeFaceList()
{
    FaceList().clear();
    // shrink_to_fit releases the storage while the vector itself lives on.
    FaceList().shrink_to_fit();
}

int FindFaceByName(const char* name)
{
    // Null and unknown names both give -1. Otherwise this is the position of the first
    // case-insensitive match in the sorted list.
    if (name == nullptr)
        return -1;
    const std::vector<Face>& faces = FaceList();
    for (size_t i = 0; i < faces.size(); ++i)
        if (_stricmp(faces[i].name.c_str(), name) == 0)
            return static_cast<int>(i);
    return -1;
}

int FaceCount()
{
    return static_cast<int>(FaceList().size());
}

const char* FaceName(int index)
{
    // An index out of range gives an empty string, not null.
    return index >= 0 && index < FaceCount() ? FaceList()[index].name.c_str() : "";
}

void TakeFace(FontDesc& font, int index)
{
    // An index out of range leaves the font unchanged. Size, weight, italic and underline are
    // never touched here.
    if (index < 0 || index >= FaceCount())
        return;
    const Face& chosen = FaceList()[index];
    CopyFace(font.logFont.lfFaceName, chosen.name);
    font.logFont.lfCharSet = chosen.charSet;
    font.logFont.lfPitchAndFamily = chosen.family;
    font.faceIndex = static_cast<SHORT>(index);
    font.logFont.lfOutPrecision = 4;
    // CLIP_LH_ANGLES makes the turning direction follow the handedness of the coordinate system,
    // so turned text matches the graph's mapping.
    font.logFont.lfClipPrecision |= CLIP_LH_ANGLES;
}

void PickDefaultFace(FontDesc& font)
{
    // The family sits in the top four bits of lfPitchAndFamily; each family maps to a preferred
    // face, with Arial for the rest.
    const BYTE family = font.logFont.lfPitchAndFamily & 0xF0;
    const char* wanted = "Arial";
    switch (family)
    {
    case 0x10:
        wanted = "Times New Roman";
        break;
    case 0x30:
        wanted = "Courier New";
        break;
    case 0x40:
        wanted = "Script";
        break;
    case 0x50:
        wanted = "Wingdings";
        break;
    }
    const std::vector<Face>& faces = FaceList();
    // The search takes the preferred face first, then the first face in sorted order with the same
    // family, then the first face in the list. For example, family 0x30 with no Courier New
    // installed takes the first face of family 0x30.
    int index = FindFaceByName(wanted);
    for (size_t i = 0; index < 0 && i < faces.size(); ++i)
        if ((faces[i].family & 0xF0) == family)
            index = static_cast<int>(i);
    if (index < 0 && !faces.empty())
        index = 0;
    if (index >= 0)
    {
        CopyFace(font.logFont.lfFaceName, faces[index].name);
        font.logFont.lfCharSet = faces[index].charSet;
    }
    else
        CopyFace(font.logFont.lfFaceName, wanted); // no list: the drawing layer finds a stand-in
    // faceIndex is -1 when the list is empty. lfCharSet is then left as it was.
    font.faceIndex = static_cast<SHORT>(index);
    font.logFont.lfOutPrecision = 4;
    font.logFont.lfClipPrecision |= CLIP_LH_ANGLES;
}

int EditTextObject(GrDesc* graph, ObjDesc* object, HWND owner)
{
    TextDesc* t = AsText(object);
    // Non-text objects return 2 without opening the dialog.
    if (t == nullptr)
        return 2;
    // The dialog edits the font block and, through these two fields, the object's own text buffer.
    // They are cleared afterwards so the block never keeps pointing into the object.
    t->font.text = t->text;
    t->font.textCapacity = PK_TEXT_MAX;
    const int result = static_cast<int>(
        DialogBoxParam(Module(), "TEXTPAR", owner, TextDlgProc, reinterpret_cast<LPARAM>(&t->font)));
    t->font.text = nullptr;
    t->font.textCapacity = 0;
    // Only result 3 applies the new size and marks the text for layout.
    if (result == 3)
    {
        const float scale = graph->page && graph->page->scaleX > 0 ? graph->page->scaleX : 1.0f;
        // The base size is the chosen size divided by the page's x scale, so RescaleObjectFont can
        // rebuild it later. For example, 12 points at scale 1.5 gives base 8.
        t->font.baseSize = static_cast<SHORT>(t->font.currentSize / scale);
        HDC dc = GetMappedDC(graph);
        t->font.logFont.lfHeight = -PointsToLogSize(graph, dc, t->font.currentSize);
        ReleaseDC(graph->window, dc);
        t->reposition = 1;
    }
    return result;
}

bool HasFontBlock(int type)
{
    // This list decides whether FontBlock returns a block, and it is wider than HasTextColor's.
    switch (type)
    {
    case PK_TYPE_LEGEND:
    case PK_TYPE_LABELS:
    case PK_TYPE_TEXT:
    case PK_TYPE_PIECHART:
    case 105:
    case 107:
    case 108:
    case 110:
    case 111:
        return true;
    }
    return false;
}

FontDesc* FontBlock(ObjDesc* object)
{
    if (object == nullptr || !HasFontBlock(object->type))
        return nullptr;
    // Another library's record may hold more of its own head before the font block.
    if (object->type >= 100)
        if (const PlotObjectType* kind = FindObjectType(object->type); kind && kind->fontOffset != 0)
            return reinterpret_cast<FontDesc*>(reinterpret_cast<BYTE*>(object) + kind->fontOffset);
    return &reinterpret_cast<FontObjDesc*>(object)->font;
}

void RescaleObjectFont(GrDesc* graph, HDC dc, ObjDesc* object, float factor)
{
    FontDesc* font = FontBlock(object);
    if (font == nullptr)
        return;
    if (!graph->page || !graph->page->keepTextSize)
        font->currentSize = static_cast<SHORT>(std::max(1, static_cast<int>(font->baseSize * factor + 0.5f)));
    // The logical height is recomputed even when the page keeps text sizes, since the graph's
    // units per point change with its size.
    font->logFont.lfHeight = -PointsToLogSize(graph, dc, font->currentSize);
}

namespace
{

// A text's extent and origin as the screen shows them: a title placed by its axis, a text moved to
// its anchor when asked for, then measured on the screen's mapping.
void LayOutOnScreen(GrDesc* graph, HDC dc, TextDesc* t)
{
    if (t->head.subKind == 2)
        PlaceAxisTitle(graph, t);
    else if (t->reposition)
    {
        Reposition(graph, t);
        // The flag is cleared here, so the next draw does not lay the text out again.
        t->reposition = 0;
    }
    LayoutText(graph, dc, t);
}

} // namespace

void LayOutTextObject(GrDesc* graph, ObjDesc* object)
{
    if (TextDesc* t = AsText(object))
    {
        // The DC is mapped for the graph so the extent comes out in the graph's logical units;
        // non-text objects are ignored.
        HDC dc = GetMappedDC(graph);
        LayOutOnScreen(graph, dc, t);
        ReleaseDC(graph->window, dc);
    }
}

void RedrawTextObject(GrDesc* graph, ObjDesc* object)
{
    TextDesc* t = AsText(object);
    if (t == nullptr)
        return;
    // The extent from before the new layout is kept, so the area the text leaves is repainted too.
    const RECT before = Ordered(t->head.extent);
    HDC dc = GetMappedDC(graph);
    LayOutOnScreen(graph, dc, t);
    // A text that grew or moved is painted whole; what it left behind is painted over.
    const RECT after = Ordered(t->head.extent);
    RECT both{std::min(before.left, after.left), std::min(before.top, after.top),
              std::max(before.right, after.right), std::max(before.bottom, after.bottom)};
    // One device pixel of logical units is added on each side to cover glyph edges.
    both.left -= graph->unitsPerPixelX;
    both.right += graph->unitsPerPixelX;
    both.top -= graph->unitsPerPixelY;
    both.bottom += graph->unitsPerPixelY;
    InvalidateExtent(graph, dc, both);
    ReleaseDC(graph->window, dc);
}

float TextScale(const GrDesc* graph)
{
    const PgDesc* page = graph ? graph->page : nullptr;
    if (page == nullptr)
        return 1.0f;
    // Each axis's factor is the page scale times the graph's growth in normalised size since
    // creation; a zero created size gives 1. For example, scaleX 1 with width going from 0.4 to
    // 0.8 gives fx = 2, and an unchanged height gives fy = 1, so the result is 1.
    const float fx =
        graph->createdNormWidth ? page->scaleX * graph->normWidth / graph->createdNormWidth : 1.0f;
    const float fy =
        graph->createdNormHeight ? page->scaleY * graph->normHeight / graph->createdNormHeight : 1.0f;
    const float f = std::min(fx, fy);
    // The smaller factor wins; a result of zero or less becomes 1.
    return f > 0 ? f : 1.0f;
}

} // namespace plotkit

using namespace plotkit;

int CALLBACK FontEnumFunc(const LOGFONT* font, const TEXTMETRIC*, DWORD, LPARAM data)
{
    // `data` is the vector BuildFaceList passed. Every path returns 1, so enumeration always
    // continues.
    auto* faces = reinterpret_cast<std::vector<Face>*>(data);
    if (font == nullptr || faces == nullptr)
        return 1;
    // strnlen stops at LF_FACESIZE, so a face field without a NUL is still read within bounds.
    const std::string name(font->lfFaceName, strnlen(font->lfFaceName, LF_FACESIZE));
    // Names of 32 characters or more are turned away, including any name filling a whole
    // LF_FACESIZE field.
    if (name.empty() || name.size() >= 32)
        return 1;
    // For a duplicate name, ignoring case, the first entry's family and character set are the ones
    // kept.
    for (const Face& face : *faces)
        if (_stricmp(face.name.c_str(), name.c_str()) == 0)
            return 1;
    faces->push_back(Face{name, font->lfPitchAndFamily, font->lfCharSet});
    return 1;
}

void WINAPI WGSetTextParams(int colorIndex, int family, int points, int flags)
{
    TopDesc* top = Lib().top;
    // Without library state nothing changes.
    if (top == nullptr)
        return;
    FontDesc& font = top->defaultFont;
    font.colorIndex = static_cast<SHORT>(colorIndex);
    // Family 0 becomes 48, whose top four bits are 0x30, which PickDefaultFace maps to Courier
    // New.
    font.logFont.lfPitchAndFamily = static_cast<BYTE>(family ? family : 48);
    // Only the point sizes are stored. Each new text sets its own lfHeight from currentSize in
    // CreateText.
    font.baseSize = font.currentSize = static_cast<SHORT>(points);
    font.sizeIndex = -1;
    // Flag bit 1 selects bold, bit 2 italic and bit 4 underline; other weights cannot be given
    // here.
    font.logFont.lfWeight = (flags & 1) ? FW_BOLD : FW_NORMAL;
    font.logFont.lfItalic = (flags & 2) ? 1 : 0;
    font.logFont.lfUnderline = (flags & 4) ? 1 : 0;
    PickDefaultFace(font);
}

BOOL WINAPI WGSetTextByName(int colorIndex, const char* face, int points, int flags)
{
    TopDesc* top = Lib().top;
    if (top == nullptr)
        return FALSE;
    FontDesc& font = top->defaultFont;
    font.colorIndex = static_cast<SHORT>(colorIndex);
    font.baseSize = font.currentSize = static_cast<SHORT>(points);
    font.sizeIndex = -1;
    font.logFont.lfWeight = (flags & 1) ? FW_BOLD : FW_NORMAL;
    font.logFont.lfItalic = (flags & 2) ? 1 : 0;
    font.logFont.lfUnderline = (flags & 4) ? 1 : 0;
    // A null or unknown face falls back to family 48 and returns FALSE. The colour, size and style
    // set above are kept.
    const int index = FindFaceByName(face);
    if (index < 0)
    {
        font.logFont.lfPitchAndFamily = 48;
        PickDefaultFace(font);
        return FALSE;
    }
    // The face's family and character set come from the enumerated list.
    TakeFace(font, index);
    return TRUE;
}

int WINAPI WGTextNorm(GrDesc* graph, HDC dc, const char* text, float x, float y, int alignment, int angle)
{
    return CreateText(graph, dc, 1, text, alignment, angle,
                      [&](TextDesc* t)
                      {
                          // Keeping the normalised position lets Reposition restore the anchor
                          // after the graph changes size.
                          t->normX = x;
                          t->normY = y;
                          t->anchorX = static_cast<int>(x * graph->logWidth);
                          t->anchorY = static_cast<int>(y * graph->logHeight);
                      });
}

int WINAPI WGText(GrDesc* graph, HDC dc, int xAxis, int yAxis, const char* text, float x, float y,
                  int alignment, int angle)
{
    if (!CheckGraph(graph))
        return 0;
    return CreateText(graph, dc, 1, text, alignment, angle,
                      [&](TextDesc* t)
                      {
                          // An axis number of 0 takes the graph's default axis.
                          t->head.xAxis = static_cast<SHORT>(xAxis ? xAxis : graph->defaultXAxis);
                          t->head.yAxis = static_cast<SHORT>(yAxis ? yAxis : graph->defaultYAxis);
                          t->worldX = x;
                          t->worldY = y;
                          // normX stays -1, so Reposition follows the world position only, and
                          // only while both axes exist.
                          WorldToLog(graph, t->head.xAxis, t->head.yAxis, x, y, &t->anchorX, &t->anchorY);
                      });
}

int WINAPI WGTitleGraph(GrDesc* graph, HDC dc, const char* text)
{
    if (!CheckGraph(graph))
        return 0;
    return CreateText(graph, dc, 1, text, 6, 0,
                      [&](TextDesc* t)
                      {
                          // The title sits 4 pixels down, in logical units. With `raise` set, 1%
                          // of the logical height scaled by screen height over device height is
                          // added: logHeight 10000, screen 1080 and device 540 add 200.
                          int y = 4 * graph->unitsPerPixelY;
                          if (graph->raise && graph->devHeight > 0)
                              y += static_cast<int>(graph->logHeight * 0.01 * Lib().dev.screenHeight /
                                                    graph->devHeight);
                          t->anchorX = graph->logWidth / 2;
                          t->anchorY = y;
                          t->normX = 0.5f;
                          // normY is kept as a fraction, so Reposition keeps the title at the same
                          // relative height. A zero logical height gives 0.
                          t->normY = graph->logHeight ? static_cast<float>(y) / graph->logHeight : 0;
                      });
}

int WINAPI WGTitleAxis(GrDesc* graph, HDC dc, int axis, int position, const char* text)
{
    if (!CheckGraph(graph))
        return 0;
    // Message 54 covers an axis number out of range and a slot that holds no axis.
    if (axis < 1 || axis > graph->capacity || AxisObject(graph, axis) == nullptr)
    {
        ErrHdlr(54, 0, nullptr);
        return 0;
    }
    return CreateText(graph, dc, 2, text, 6, 0,
                      [&](TextDesc* t)
                      {
                          t->titleAxis = static_cast<SHORT>(axis);
                          // PlaceAxisTitle reads the position: 4 is above a direction-1 axis and 2
                          // is right of any other; every other value is below or left.
                          t->titlePosition = static_cast<SHORT>(position);
                      });
}

int WINAPI WGGetTextColor(GrDesc* graph, int number)
{
    ObjDesc* o = TextObjectFor(graph, number, HasTextColor);
    // A failed lookup returns 0, which cannot be told apart from colour index 0.
    return o ? FontBlock(o)->colorIndex : 0;
}

BOOL WINAPI WGChangeTextColor(GrDesc* graph, int number, int colorIndex)
{
    ObjDesc* o = TextObjectFor(graph, number, HasTextColor);
    if (o == nullptr)
        return FALSE;
    FontBlock(o)->colorIndex = static_cast<SHORT>(colorIndex);
    return TRUE;
}

const char* WINAPI WGGetFontName(GrDesc* graph, int number)
{
    ObjDesc* o = TextObjectFor(graph, number, HasFontBlock);
    // The name points into the object's LOGFONT and lasts only as long as the object does.
    return o ? FontBlock(o)->logFont.lfFaceName : nullptr;
}

int WINAPI WGGetFontSize(GrDesc* graph, int number)
{
    ObjDesc* o = TextObjectFor(graph, number, HasFontBlock);
    // The size is the current point size, after rescaling, not the base size.
    return o ? FontBlock(o)->currentSize : 0;
}

int WINAPI WGGetFontWeight(GrDesc* graph, int number)
{
    ObjDesc* o = TextObjectFor(graph, number, HasFontBlock);
    return o ? FontBlock(o)->logFont.lfWeight : 0;
}

int WINAPI WGGetFontItal(GrDesc* graph, int number)
{
    ObjDesc* o = TextObjectFor(graph, number, HasFontBlock);
    return o ? FontBlock(o)->logFont.lfItalic : 0;
}

int WINAPI WGGetFontUnder(GrDesc* graph, int number)
{
    ObjDesc* o = TextObjectFor(graph, number, HasFontBlock);
    return o ? FontBlock(o)->logFont.lfUnderline : 0;
}

int WINAPI WGGetFontEsc(GrDesc* graph, int number)
{
    ObjDesc* o = TextObjectFor(graph, number, HasFontBlock);
    return o ? FontBlock(o)->logFont.lfEscapement : 0;
}

int WINAPI WGGetFontOrient(GrDesc* graph, int number)
{
    ObjDesc* o = TextObjectFor(graph, number, HasFontBlock);
    return o ? FontBlock(o)->logFont.lfOrientation : 0;
}

BOOL WINAPI WGChangeFont(GrDesc* graph, int number, const char* face, int points, int escapement, int weight,
                         int italic, int underline)
{
    ObjDesc* o = TextObjectFor(graph, number, HasFontBlock);
    if (o == nullptr)
        return FALSE;
    FontDesc& font = *FontBlock(o);
    TextDesc* t = AsText(o);
    // The text's angle is set directly; the LOGFONT angles follow below.
    if (t)
        t->angle = static_cast<SHORT>(escapement);
    // The old extent is invalidated before anything changes, so the area the text leaves is
    // repainted.
    InvalidateObject(graph, o);
    // The base size changes only with a new point size. It is the size divided by TextScale,
    // truncated, so later rescales start from it; for example, 12 points at scale 1.5 gives 8.
    if (points != font.currentSize)
    {
        font.currentSize = static_cast<SHORT>(points);
        font.baseSize = static_cast<SHORT>(points / TextScale(graph));
    }
    font.sizeIndex = -1;
    font.logFont.lfWeight = weight;
    font.logFont.lfItalic = static_cast<BYTE>(italic);
    font.logFont.lfUnderline = static_cast<BYTE>(underline);
    font.logFont.lfEscapement = font.logFont.lfOrientation = escapement;
    // A face that is not installed is reported; the object keeps its face and takes the other
    // changes. The library's default font is not touched.
    BOOL found = TRUE;
    if (face != nullptr)
    {
        const int index = FindFaceByName(face);
        if (index < 0)
        {
            // Message 4 carries the unknown face name. The weight, style, size and angle above
            // stay applied.
            ErrHdlr(4, 2, face);
            found = FALSE;
        }
        else
            TakeFace(font, index);
    }
    HDC dc = GetMappedDC(graph);
    // The logical height is rebuilt for the new point size on a DC mapped for the graph.
    font.logFont.lfHeight = -PointsToLogSize(graph, dc, font.currentSize);
    if (t)
    {
        // A title is placed again, since its size changes its distance from a vertical axis.
        if (t->head.subKind == 2)
            PlaceAxisTitle(graph, t);
        LayoutText(graph, dc, t);
    }
    else if (o->type >= 100)
        if (const PlotObjectType* kind = FindObjectType(o->type); kind && kind->recompute)
            kind->recompute(graph, o); // the real-time library measures its own texts again
    ReleaseDC(graph->window, dc);
    InvalidateObject(graph, o); // the new extent too: a larger font reaches past the old one
    return found;
}

const char* WINAPI WGGetString(GrDesc* graph, int number, int item)
{
    ObjDesc* o = TextObjectFor(
        graph, number,
        [](int type) { return type == PK_TYPE_LEGEND || IsTextType(type) || type == PK_TYPE_PIECHART; });
    // A text object ignores `item`.
    if (TextDesc* t = AsText(o))
        return t->text;
    // Legend items (0 the title) and pie slice labels.
    if (o && o->type == PK_TYPE_LEGEND)
        return LegendItemText(o, item, nullptr);
    if (o && o->type == PK_TYPE_PIECHART)
        return PieLabelText(o, item, nullptr);
    // Null covers a failed lookup and any object with no string to give.
    return nullptr;
}

BOOL WINAPI WGChangeString(GrDesc* graph, int number, const char* text, int item)
{
    ObjDesc* o = TextObjectFor(graph, number,
                               [](int type) {
                                   return type == PK_TYPE_LEGEND || type == PK_TYPE_LABELS ||
                                          IsTextType(type) || type == PK_TYPE_PIECHART;
                               });
    // A null text changes nothing and returns FALSE.
    if (o == nullptr || text == nullptr)
        return FALSE;
    if (TextDesc* t = AsText(o))
    {
        // Only the characters are stored; the extent is not measured again here.
        StoreText(t, text);
        return TRUE;
    }
    if (o->type == PK_TYPE_LEGEND || o->type == PK_TYPE_PIECHART)
    {
        int capacity = 0;
        char* entry =
            // A legend's lines are counted from 0 under its title (item 0 of the legend).
            o->type == PK_TYPE_LEGEND ? LegendItemText(o, item + 1, &capacity) : PieLabelText(o, item, &capacity);
        // An item with no entry leaves everything unchanged.
        if (entry == nullptr)
            return FALSE;
        // A legend entry or slice label keeps the first characters that fit, as documented.
        kel::CopyToField(entry, static_cast<size_t>(capacity) + 1, text, kel::Overlong::Cut);
        return TRUE;
    }
    if (o->type == PK_TYPE_LABELS)
    {
        auto* labels = reinterpret_cast<LabelsDesc*>(o);
        // Only labels of kind 1 that have a string block take strings, and only for items 0 and
        // up.
        if (labels->kind != 1 || labels->strings == nullptr || item < 0)
            return FALSE;
        // A block of known size is never written past its end.
        if (labels->stringsSize && static_cast<UINT>(item + 1) * PK_LABEL_STRING > labels->stringsSize)
            return FALSE;
        // Label strings sit in fixed slots of PK_LABEL_STRING bytes each.
        char* entry = labels->strings + static_cast<size_t>(item) * PK_LABEL_STRING;
        kel::CopyToField(entry, PK_LABEL_STRING, text, kel::Overlong::Cut); // 41 characters, as documented
        return TRUE;
    }
    return FALSE;
}

void WINAPI WGGetTextSizeNorm(GrDesc* graph, HDC dc, BOOL horizontal, const char* text, int length,
                              float* width, float* height)
{
    // The library default font is measured. Without library state the outputs are left untouched.
    if (TopDesc* top = Lib().top)
        Measure(graph, dc, top->defaultFont, horizontal, text, length, width, height);
}

void WINAPI WGGetLegendTextSizeNorm(GrDesc* graph, HDC dc, ObjDesc* legend, BOOL horizontal, const char* text,
                                    int length, float* width, float* height)
{
    // The legend's own font block is measured. A null object, or one without a font block, leaves
    // the outputs untouched.
    if (FontDesc* font = FontBlock(legend))
        Measure(graph, dc, *font, horizontal, text, length, width, height);
}

HFONT WINAPI ConfigureText(GrDesc* graph, HDC dc, FontDesc* font, COLORREF color)
{
    if (dc == nullptr || font == nullptr)
        return nullptr;
    // The block is used exactly as stored, so its lfHeight must already be in the DC's units.
    HFONT made = CreateFontIndirect(&font->logFont);
    if (made == nullptr)
        return nullptr;
    // Whatever was selected before is deleted, except while the graph draws to a metafile. The new
    // font stays selected and is returned to the caller.
    HGDIOBJ old = SelectObject(dc, made);
    if (old && !(graph && graph->metafileDc))
        DeleteObject(old);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, color);
    return made;
}
