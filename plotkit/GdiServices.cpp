// Colours, GDI services and utilities: the 20-colour palette and its shades, 3-D boxes, pen and brush
// selection under the library's ownership rule, log-scale rounding, memory, timing and string helpers.
#include "PlotkitInternal.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace
{

// Entry 16 follows the display (SetDisplayPalette).
COLORREF kPalette[20] = {
    RGB(0, 0, 0),       RGB(0, 0, 128),     RGB(0, 128, 0),     RGB(0, 128, 128),   RGB(128, 0, 0),
    RGB(128, 0, 128),   RGB(128, 128, 0),   RGB(192, 192, 192), RGB(128, 128, 128), RGB(0, 0, 255),
    RGB(0, 255, 0),     RGB(0, 255, 255),   RGB(255, 0, 0),     RGB(255, 0, 255),   RGB(255, 255, 0),
    RGB(255, 255, 255), RGB(166, 202, 240), RGB(192, 220, 192), RGB(160, 160, 164), RGB(255, 251, 240),
};

enum
{
    kBlack = 0,
    kBlue,
    kGreen,
    kCyan,
    kRed,
    kMagenta,
    kBrown,
    kLightGray,
    kGray,
    kLightBlue,
    kLightGreen,
    kLightCyan,
    kLightRed,
    kLightMagenta,
    kYellow,
    kWhite,
};

// True only for a graph that is recording into a metafile. SelectOwned and RestoreObjects use this
// to decide whether a replaced object is deleted.
bool RecordingMetafile(const GrDesc* graph)
{
    return graph && graph->metafileDc;
}

// Selects a new object; on the screen the one it replaces is deleted.
void SelectOwned(const GrDesc* graph, HDC dc, HGDIOBJ object)
{
    // A null result means the selection failed, and then nothing is deleted. While a metafile is
    // being recorded, the replaced object is left alone.
    HGDIOBJ old = SelectObject(dc, object);
    if (old && !RecordingMetafile(graph))
        DeleteObject(old);
}

// The logical width of one output pixel in x and y.
POINT PixelStep(GrDesc* graph)
{
    // Starts at 1,1 and is overwritten by GetAbsPix. The clamp keeps both steps at 1 or more, so
    // insets and loops that step by them always move.
    POINT s{1, 1};
    GetAbsPix(graph, reinterpret_cast<int*>(&s.x), reinterpret_cast<int*>(&s.y));
    s.x = std::max<LONG>(1, s.x);
    s.y = std::max<LONG>(1, s.y);
    return s;
}

void Line(HDC dc, int x1, int y1, int x2, int y2)
{
    MoveToEx(dc, x1, y1, nullptr);
    LineTo(dc, x2, y2);
}

// Runs `draw` with a one-pixel solid pen of the colour selected, then puts the old pen back.
template <typename F> void WithPen(HDC dc, COLORREF color, F draw, int width = 0)
{
    // Width 0 gives GDI's one-device-pixel pen. Rect3DBorder passes a wider width when printing.
    HPEN pen = CreatePen(PS_SOLID, width, color);
    HGDIOBJ old = SelectObject(dc, pen);
    draw();
    SelectObject(dc, old);
    DeleteObject(pen);
}

} // namespace

namespace plotkit
{

// entry16 is captured from the table's first value on the first call. Later calls therefore match
// the original colour rather than an already adjusted one, and repeated calls do not drift.
void SetDisplayPalette(HDC dc, int colors)
{
    // Displays of more than 16 colours (-1: more than a palette holds) show entry 16 as they can.
    static const COLORREF entry16 = kPalette[16];
    if (colors > 16 || colors == -1)
        if (const COLORREF nearest = GetNearestColor(dc, entry16); nearest != CLR_INVALID)
            kPalette[16] = nearest;
}

} // namespace plotkit

COLORREF WINAPI WGGetRGBColor(int index)
{
    // An index outside 0–19 returns the value 1 instead of a palette entry.
    return index >= 0 && index < 20 ? kPalette[index] : 1;
}

int WINAPI WGGetPureColor(COLORREF color)
{
    // The colour is first mapped to what the screen can show. If GetDC fails, it is used
    // unchanged.
    HDC screen = GetDC(nullptr);
    const COLORREF c = screen ? GetNearestColor(screen, color) : color;
    ReleaseDC(nullptr, screen);
    int best = 0;
    // 1000 is above the largest possible sum of 765, so entry 0 always becomes the first best.
    // Ties keep the lower index. For example, RGB(250,250,250) is 15 from white and 16 from entry
    // 19, so it gives 15.
    int distance = 1000;
    for (int i = 0; i < 20; ++i)
    {
        const COLORREF p = kPalette[i];
        const int d = std::abs(GetRValue(p) - GetRValue(c)) + std::abs(GetGValue(p) - GetGValue(c)) +
                      std::abs(GetBValue(p) - GetBValue(c));
        if (d == 0)
            return i;
        if (d < distance)
        {
            distance = d;
            best = i;
        }
    }
    return best;
}

// Black, light grey and grey have fixed shades, since halving black would leave it black. Any
// other colour has each channel halved: RGB(255,0,0) gives RGB(127,0,0).
COLORREF WINAPI WGCreateShadeColor(COLORREF c)
{
    if (c == kPalette[kBlack])
        return RGB(66, 66, 66);
    if (c == kPalette[kLightGray])
        return kPalette[kGray];
    if (c == kPalette[kGray])
        return RGB(63, 63, 63);
    return RGB(GetRValue(c) / 2, GetGValue(c) / 2, GetBValue(c) / 2);
}

COLORREF WINAPI CreateLighterColor(COLORREF c)
{
    // The table is built from kPalette on the first call and holds only entries 0–15. Entry 16's
    // display adjustment therefore never affects it.
    static const struct
    {
        COLORREF from, to;
    } table[] = {
        {kPalette[kBlack], kPalette[kGray]},           {kPalette[kBlue], kPalette[kLightBlue]},
        {kPalette[kGreen], kPalette[kLightGreen]},     {kPalette[kCyan], kPalette[kLightCyan]},
        {kPalette[kRed], kPalette[kLightRed]},         {kPalette[kMagenta], kPalette[kLightMagenta]},
        {kPalette[kBrown], kPalette[kYellow]},         {kPalette[kGray], kPalette[kLightGray]},
        {kPalette[kLightBlue], RGB(128, 128, 255)},    {kPalette[kLightGreen], RGB(128, 255, 128)},
        {kPalette[kLightCyan], RGB(192, 255, 255)},    {kPalette[kLightRed], RGB(255, 128, 128)},
        {kPalette[kLightMagenta], RGB(255, 128, 255)}, {kPalette[kYellow], RGB(255, 255, 192)},
        {kPalette[kWhite], kPalette[kLightGray]},
    };
    for (const auto& entry : table)
        if (entry.from == c)
            return entry.to;
    // Colours not in the table get each channel times 1.5, with anything from 170 upward giving
    // 255. RGB(100,200,40) becomes RGB(150,255,60).
    auto up = [](int v) { return std::min(255, v * 3 / 2 > 254 ? 255 : v * 3 / 2); };
    return RGB(up(GetRValue(c)), up(GetGValue(c)), up(GetBValue(c)));
}

void WINAPI RaisedRect(GrDesc* graph, HDC dc, const RECT* rect, COLORREF color, int mode)
{
    if (graph == nullptr || rect == nullptr)
        return;
    const RECT r = *rect;
    // The bevel is 1% of the logical size: a logWidth of 1000 gives bx = 10.
    const int bx = graph->logWidth / 100, by = graph->logHeight / 100;
    const RECT in{r.left + bx, r.top + by, r.right - bx, r.bottom - by};
    const POINT px = PixelStep(graph);

    // With the null pen, the face is filled with whatever brush the DC already holds.
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    Rectangle(dc, in.left, in.top, in.right + 2 * px.x, in.bottom + 2 * px.y);
    // These two six-point polygons trace the top-left and bottom-right bevels between the outer
    // and inner rectangles. Mode 1 lights the top-left; any other mode lights the bottom-right.
    const POINT topLeft[] = {{r.left, r.bottom}, {r.left, r.top},   {r.right - px.x, r.top},
                             {in.right, in.top}, {in.left, in.top}, {in.left, in.bottom}};
    const POINT bottomRight[] = {{r.left, r.bottom}, {r.right, r.bottom},   {r.right, r.top},
                                 {in.right, in.top}, {in.right, in.bottom}, {in.left, in.bottom}};
    const COLORREF light = CreateLighterColor(color), shade = WGCreateShadeColor(color);
    HGDIOBJ oldBrush = GetCurrentObject(dc, OBJ_BRUSH);
    HBRUSH b1 = CreateSolidBrush(mode == 1 ? light : shade);
    SelectObject(dc, b1);
    Polygon(dc, topLeft, 6);
    HBRUSH b2 = CreateSolidBrush(mode == 1 ? shade : light);
    SelectObject(dc, b2);
    Polygon(dc, bottomRight, 6);
    // The earlier brush goes back before b1 and b2 are deleted, so neither is still selected when
    // it is freed.
    SelectObject(dc, oldBrush);
    DeleteObject(b1);
    DeleteObject(b2);
    SelectObject(dc, oldPen);
    // A line in the base colour marks the seam at the top-left corner where the two bevels meet.
    WithPen(dc, color, [&] { Line(dc, in.left, in.top, r.left, r.top); });
}

void WINAPI LowRect(GrDesc* graph, HDC dc, const RECT* rect, COLORREF color, int mode)
{
    if (graph == nullptr || rect == nullptr)
        return;
    const RECT r = *rect;
    const POINT px = PixelStep(graph);
    // This fills and outlines with the DC's current pen and brush, reaching one pixel step past
    // the right and bottom edges. Mode 3 then lights the top and left edges; other modes shade
    // them.
    Rectangle(dc, r.left, r.top, r.right + px.x, r.bottom + px.y);
    const COLORREF light = CreateLighterColor(color), shade = WGCreateShadeColor(color);
    const COLORREF first = mode == 3 ? light : shade, second = mode == 3 ? shade : light;
    WithPen(dc, first,
            [&]
            {
                Line(dc, r.left, r.bottom, r.left, r.top);
                Line(dc, r.left, r.top, r.right, r.top);
            });
    WithPen(dc, second,
            [&]
            {
                Line(dc, r.right, r.top, r.right, r.bottom);
                Line(dc, r.right, r.bottom, r.left, r.bottom);
            });
}

void WINAPI Rect3DBorder(GrDesc* graph, HDC dc, const RECT* rect, int lines, int index)
{
    if (graph == nullptr || rect == nullptr)
        return;
    RECT r = *rect;
    // Fewer than one line is treated as one.
    if (lines < 1)
        lines = 1;
    // On screen the corners are snapped with WGExactPixel. On a print copy they are used as given.
    if (!graph->printCopy)
    {
        int l = r.left, t = r.top, rr = r.right, b = r.bottom;
        WGExactPixel(dc, &l, &t);
        WGExactPixel(dc, &rr, &b);
        r = RECT{l, t, rr, b};
    }
    const POINT s = PixelStep(graph);
    // On paper the lines are as wide as a pixel of the screen.
    const int pen = graph->printCopy ? graph->unitsPerPixelX : 0;
    const COLORREF color = WGGetRGBColor(index);
    // The null brush makes the nested rectangles outlines only, so the face is not filled over.
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    WithPen(
        dc, color,
        [&]
        {
            // Each rectangle is inset one more pixel step. With lines = 2 and a step of 1, the
            // insets are 1 and 2, and `in` below is inset by 3.
            for (int i = 1; i <= lines; ++i)
                Rectangle(dc, r.left + i * s.x, r.top + i * s.y, r.right - i * s.x, r.bottom - i * s.y);
        },
        pen);
    SelectObject(dc, oldBrush);
    const RECT in{r.left + (lines + 1) * s.x, r.top + (lines + 1) * s.y, r.right - (lines + 1) * s.x,
                  r.bottom - (lines + 1) * s.y};
    const COLORREF light = CreateLighterColor(color), shade = WGCreateShadeColor(color);
    // Light goes on the outer top-left and the inner bottom-right, shade on the opposite sides.
    // This pairing draws a groove around the line band.
    WithPen(
        dc, light,
        [&]
        {
            Line(dc, r.left, r.bottom, r.left, r.top);
            Line(dc, r.left, r.top, r.right, r.top);
            Line(dc, in.right, in.top, in.right, in.bottom);
            Line(dc, in.right, in.bottom, in.left, in.bottom);
        },
        pen);
    WithPen(
        dc, shade,
        [&]
        {
            Line(dc, r.right, r.top, r.right, r.bottom);
            Line(dc, r.right, r.bottom, r.left, r.bottom);
            Line(dc, in.left, in.bottom, in.left, in.top);
            Line(dc, in.left, in.top, in.right, in.top);
        },
        pen);
}

HBRUSH WINAPI CreateBarBrush(HDC dc, int hatch, COLORREF color)
{
    HBRUSH brush = nullptr;
    if (hatch < 0)
        brush = CreateSolidBrush(color);
    else
    {
        // The hatch gaps show `color` as an opaque background. If any channel is above 130 the
        // hatch lines are black, otherwise white: RGB(0,0,128) gets white lines.
        SetBkMode(dc, OPAQUE);
        SetBkColor(dc, color);
        const bool light = GetRValue(color) > 130 || GetGValue(color) > 130 || GetBValue(color) > 130;
        brush = CreateHatchBrush(hatch, light ? RGB(0, 0, 0) : RGB(255, 255, 255));
    }
    // A failed brush is reported as code 17 in mode 0, and null is returned.
    if (brush == nullptr)
        ErrHdlr(17, 0, nullptr);
    return brush;
}

HBRUSH WINAPI SelectSolidBrush(GrDesc* graph, HDC dc, COLORREF color)
{
    HBRUSH brush = CreateSolidBrush(color);
    if (brush == nullptr)
    {
        ErrHdlr(17, 0, nullptr);
        return nullptr;
    }
    // The new brush stays selected and is returned. The brush it replaced is deleted on screen, so
    // the caller must not keep using it.
    SelectOwned(graph, dc, brush);
    return brush;
}

HPEN WINAPI SelectPenIndirect(GrDesc* graph, HDC dc, const LOGPEN* pen)
{
    // A null LOGPEN is reported as code 18, the same as a pen that could not be created.
    HPEN created = pen ? CreatePenIndirect(pen) : nullptr;
    if (created == nullptr)
    {
        ErrHdlr(18, 0, nullptr);
        return nullptr;
    }
    SelectOwned(graph, dc, created);
    return created;
}

namespace plotkit
{

// The DC's original pen, brush and font are kept in the result for RestoreObjects. Each
// HoldObjects call needs a matching RestoreObjects call.
HeldObjects HoldObjects(HDC dc)
{
    // Stock objects stand in for the DC's own while the library draws, so that no selection of the
    // library's deletes one of them.
    return {dc, SelectObject(dc, GetStockObject(BLACK_PEN)), SelectObject(dc, GetStockObject(WHITE_BRUSH)),
            SelectObject(dc, GetStockObject(SYSTEM_FONT))};
}

void RestoreObjects(const GrDesc* graph, const HeldObjects& held)
{
    for (HGDIOBJ original : {held.pen, held.brush, held.font})
    {
        if (original == nullptr)
            continue;
        // Whatever is selected at this point is the library's last object or a stock one. It is
        // deleted unless a metafile is being recorded. Originals that failed to select (null) are
        // skipped.
        HGDIOBJ left = SelectObject(held.dc, original);
        if (left && left != original && !RecordingMetafile(graph))
            DeleteObject(left); // a stock object ignores the delete
    }
}

} // namespace plotkit

void WINAPI CleanGDI(HDC dc)
{
    // Any non-stock object that was selected before is deleted. It must not be used after this
    // call.
    for (int stock : {WHITE_BRUSH, BLACK_PEN, SYSTEM_FONT})
        if (HGDIOBJ old = SelectObject(dc, GetStockObject(stock)))
            DeleteObject(old); // a stock object ignores the delete
}

void WINAPI InvalidatePlot(GrDesc* graph, HDC dc)
{
    if (graph == nullptr)
        return;
    // The plot rectangle is in logical units and is converted to device units for InvalidateRect.
    // FALSE keeps the background from being erased before the repaint.
    POINT p[2] = {{graph->plot.left, graph->plot.top}, {graph->plot.right, graph->plot.bottom}};
    LPtoDP(dc, p, 2);
    RECT r{p[0].x, p[0].y, p[1].x, p[1].y};
    InvalidateRect(graph->window, &r, FALSE);
}

void WINAPI ScaleLog(float* a, float* b)
{
    if (a == nullptr || b == nullptr)
        return;
    // The larger value stays in its own variable, and both are widened to whole decades. For
    // example, 3 and 450 become 1 and 1000. A non-positive upper value sets both to 0.
    const bool aLarger = *a > *b;
    double lo = aLarger ? *b : *a;
    double hi = aLarger ? *a : *b;
    if (hi <= 0)
        lo = hi = 0;
    else
    {
        // A non-positive lower value becomes hi/999.9. With hi = 50 this gives 0.050005, which
        // then rounds down to 0.01.
        if (lo <= 0)
            lo = hi / 999.9;
        double l = std::log10(lo);
        // These factors pull a negative logarithm a hair toward its own decade. A value such as
        // 0.01f, whose log may come out just past −2, then still floors or ceils to −2 instead of
        // slipping a whole decade.
        if (l < 0)
            l *= 0.9999999;
        lo = std::pow(10.0, std::floor(l));
        double h = std::log10(hi);
        if (h < 0)
            h *= 1.0000001;
        hi = std::pow(10.0, std::ceil(h));
    }
    *(aLarger ? a : b) = static_cast<float>(hi);
    *(aLarger ? b : a) = static_cast<float>(lo);
}

HGLOBAL WINAPI WGCopyMem(HGLOBAL block)
{
    // A null block or a failed lock returns null. Otherwise a fixed block of the same size gets
    // the copied bytes, and null is returned if that allocation fails.
    const SIZE_T size = GlobalSize(block);
    const void* source = block ? GlobalLock(block) : nullptr;
    if (source == nullptr)
        return nullptr;
    HGLOBAL copy = GlobalAlloc(GPTR, size);
    if (copy)
        std::memcpy(GlobalLock(copy), source, size);
    return copy;
}

HGLOBAL WINAPI HXRealloc(HGLOBAL block, UINT oldSize, UINT newSize, void** pointer)
{
    // If the new block cannot be allocated, null is returned and the old block is left as it was.
    // Otherwise the copy takes the smallest of oldSize, newSize and the block's real size, the old
    // block is freed, and *pointer gets the new data.
    HGLOBAL grown = GlobalAlloc(GPTR, newSize);
    if (grown == nullptr)
        return nullptr;
    void* target = GlobalLock(grown);
    if (const void* source = block ? GlobalLock(block) : nullptr)
        std::memcpy(target, source, std::min<SIZE_T>({oldSize, newSize, GlobalSize(block)}));
    GlobalFree(block);
    if (pointer)
        *pointer = target;
    return grown;
}

void WINAPI Delay(DWORD ms, BOOL pump)
{
    TopDesc* top = plotkit::Lib().top;
    // The unsigned subtraction keeps the elapsed time right across a GetTickCount wraparound.
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < ms)
    {
        MSG msg;
        // With pump set, every queued message is dispatched before any sleep. Each sleep is at
        // most 10 ms and never runs past the deadline.
        if (pump && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
            continue;
        }
        // Waits block: a short sleep between looks at the queue.
        Sleep(std::min<DWORD>(10, ms - (GetTickCount() - start)));
    }
    // The library's top descriptor is restored, so a change made by a dispatched message does not
    // outlast the wait.
    plotkit::Lib().top = top;
}

BOOL WINAPI WGMenuCheck(void* descriptor, UINT item, int submenu)
{
    HWND window = nullptr;
    // The descriptor is tried as a page first, then as a graph, whose window is its page's window.
    if (plotkit::IsLivePage(static_cast<PgDesc*>(descriptor)))
        window = static_cast<PgDesc*>(descriptor)->window;
    else if (plotkit::IsLiveGraph(static_cast<GrDesc*>(descriptor)))
        window = static_cast<GrDesc*>(descriptor)->page->window;
    HMENU menu = window ? GetSubMenu(GetMenu(window), submenu) : nullptr;
    if (menu == nullptr)
        return FALSE;
    // This toggles the check mark. The result is TRUE when the item is now checked, and FALSE when
    // it is now unchecked or no menu was found.
    const bool checked = (GetMenuState(menu, item, MF_BYCOMMAND) & MF_CHECKED) != 0;
    CheckMenuItem(menu, item, MF_BYCOMMAND | (checked ? MF_UNCHECKED : MF_CHECKED));
    return checked ? FALSE : TRUE;
}

void WINAPI WGSetOKCursor(HWND dialog)
{
    if (HWND ok = GetDlgItem(dialog, IDOK))
        SetFocus(ok);
}

BOOL WINAPI SplitString(char* text, int length)
{
    if (text == nullptr || *text == '\0' || length <= 0)
        return FALSE;
    const int size = static_cast<int>(std::strlen(text));
    // Cuts are made from the last boundary backwards. Each one writes a NUL at length·k − 1 and
    // turns spaces just before it into NULs, never touching the first character. For "ab cdef gh"
    // with length 4, the pieces start at offsets 0, 4 and 8 and read "ab", "def" and "gh".
    for (int k = size / length; k >= 1; --k)
    {
        const int at = length * k - 1;
        // With length 1 the cut would land on the first character, so it is skipped.
        if (at == 0)
            continue;
        text[at] = '\0';
        for (int i = at - 1; i > at - length && i > 0 && (text[i] == ' ' || text[i] == '\0'); --i)
            text[i] = '\0';
    }
    return TRUE;
}
