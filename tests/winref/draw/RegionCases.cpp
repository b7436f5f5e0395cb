// Regions filled, framed and inverted; clipping by regions and rectangles; focus rectangles.
#include "WinRef.h"

#include <string>

namespace
{

// Rectangle, ellipse and round-rectangle regions, and their union, difference and exclusive or.
HRGN Combined(int mode)
{
    HRGN a = CreateRectRgn(2, 2, 20, 16);
    HRGN b = CreateEllipticRgn(10, 6, 30, 24);
    HRGN out = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(out, a, b, mode);
    DeleteObject(a);
    DeleteObject(b);
    return out;
}

void Background(HDC dc, int width, int height)
{
    HBRUSH brush = CreateSolidBrush(RGB(0, 128, 255));
    for (int y = 0; y < height; y += 6)
    {
        RECT r{0, y, width, y + 3};
        FillRect(dc, &r, brush);
    }
    DeleteObject(brush);
}

// Regions of every shape the drawing code makes, each offset into a column of its own.
template <typename Paint>
void EachShape(Paint paint)
{
    HRGN shapes[] = {CreateRectRgn(2, 2, 14, 12), CreateEllipticRgn(2, 14, 14, 27), CreateEllipticRgn(3, 29, 8, 33),
                     CreateRoundRectRgn(16, 2, 32, 14, 6, 6), Combined(RGN_OR), Combined(RGN_DIFF),
                     Combined(RGN_XOR), Combined(RGN_AND)};
    const POINT offsets[] = {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {14, 14}, {32, -1}, {32, 20}, {48, 0}};
    for (int i = 0; i < 8; ++i)
    {
        OffsetRgn(shapes[i], offsets[i].x, offsets[i].y);
        paint(shapes[i]);
        DeleteObject(shapes[i]);
    }
}

// A cross, a frame and a hatched box drawn across the whole area, to show what a clip lets through.
void CrossAndBox(HDC dc, int width, int height)
{
    HBRUSH brush = CreateSolidBrush(RGB(200, 0, 0));
    RECT all{0, 0, width, height};
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    HGDIOBJ old = SelectObject(dc, GetStockObject(BLACK_PEN));
    MoveToEx(dc, 0, 0, nullptr);
    LineTo(dc, width, height);
    MoveToEx(dc, width, 0, nullptr);
    LineTo(dc, 0, height);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, 4, 4, width - 4, height - 4);
    HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, RGB(0, 0, 255));
    SelectObject(dc, hatch);
    PatBlt(dc, width / 2, 0, width / 2, height / 2, PATCOPY);
    SelectObject(dc, oldBrush);
    SelectObject(dc, old);
    DeleteObject(hatch);
}

const char* Complexity(int kind)
{
    switch (kind)
    {
    case NULLREGION: return "null";
    case SIMPLEREGION: return "simple";
    case COMPLEXREGION: return "complex";
    case ERROR: return "error";
    default: return "?";
    }
}

void LogClip(winref::Log& log, HDC dc, const char* what, int kind)
{
    RECT box{};
    const int boxKind = GetClipBox(dc, &box);
    log("%s: %s; clip box %s (%ld,%ld)-(%ld,%ld)", what, Complexity(kind), Complexity(boxKind),
        static_cast<long>(box.left), static_cast<long>(box.top), static_cast<long>(box.right),
        static_cast<long>(box.bottom));
}

} // namespace

WINREF_DRAW(RegionFill, 72, 40)
{
    HBRUSH brush = CreateSolidBrush(RGB(0, 128, 0));
    EachShape([&](HRGN rgn) { FillRgn(dc, rgn, brush); });
    DeleteObject(brush);
}

WINREF_DRAW(RegionFrameThin, 72, 40)
{
    HBRUSH brush = CreateSolidBrush(RGB(0, 0, 160));
    EachShape([&](HRGN rgn) { FrameRgn(dc, rgn, brush, 1, 1); });
    DeleteObject(brush);
}

WINREF_DRAW(RegionFrameWide, 72, 40)
{
    HBRUSH brush = CreateSolidBrush(RGB(0, 0, 160));
    EachShape([&](HRGN rgn) { FrameRgn(dc, rgn, brush, 2, 3); });
    DeleteObject(brush);
}

WINREF_DRAW(RegionInvert, 72, 40)
{
    Background(dc, 72, 40);
    EachShape([&](HRGN rgn) { InvertRgn(dc, rgn); });
}

WINREF_DRAW(RegionPaintHatched, 72, 40)
{
    HBRUSH brush = CreateHatchBrush(HS_CROSS, RGB(160, 0, 0));
    HGDIOBJ old = SelectObject(dc, brush);
    EachShape([&](HRGN rgn) { PaintRgn(dc, rgn); });
    SelectObject(dc, old);
    DeleteObject(brush);
}

// Region shapes by their boxes and the points inside: what hit-testing sees.
WINREF_CASE(RegionShapes)
{
    for (int size = 1; size <= 12; ++size)
    {
        HRGN e = CreateEllipticRgn(0, 0, size, size + (size % 3));
        RECT box{};
        const int kind = GetRgnBox(e, &box);
        std::string rows;
        for (int y = box.top; y < box.bottom; ++y)
        {
            int inside = 0;
            for (int x = box.left; x < box.right; ++x)
                inside += PtInRegion(e, x, y) ? 1 : 0;
            rows += ' ' + std::to_string(inside);
        }
        log("ellipse %d x %d: %s box (%ld,%ld)-(%ld,%ld) rows%s", size, size + (size % 3), Complexity(kind),
            static_cast<long>(box.left), static_cast<long>(box.top), static_cast<long>(box.right),
            static_cast<long>(box.bottom), rows.c_str());
        DeleteObject(e);
    }
    const int modes[] = {RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF};
    for (int mode : modes)
    {
        HRGN a = CreateRectRgn(0, 0, 10, 10), b = CreateRectRgn(5, 0, 15, 10), out = CreateRectRgn(0, 0, 0, 0);
        const int kind = CombineRgn(out, a, b, mode);
        RECT box{};
        GetRgnBox(out, &box);
        log("rectangles combined %d: %s (%ld,%ld)-(%ld,%ld)", mode, Complexity(kind), static_cast<long>(box.left),
            static_cast<long>(box.top), static_cast<long>(box.right), static_cast<long>(box.bottom));
        DeleteObject(a), DeleteObject(b), DeleteObject(out);
    }
    HRGN empty = CreateRectRgn(5, 5, 5, 9);
    RECT box{};
    log("empty rectangle region: %s", Complexity(GetRgnBox(empty, &box)));
    HRGN flipped = CreateRectRgn(9, 8, 3, 2);
    log("flipped corners: %s", Complexity(GetRgnBox(flipped, &box)));
    log("  (%ld,%ld)-(%ld,%ld)", static_cast<long>(box.left), static_cast<long>(box.top), static_cast<long>(box.right),
        static_cast<long>(box.bottom));
    DeleteObject(empty), DeleteObject(flipped);
}

WINREF_DRAW(FocusRectSizes, 64, 32)
{
    Background(dc, 64, 32);
    const RECT boxes[] = {{2, 2, 12, 12}, {14, 2, 25, 13}, {27, 3, 30, 6}, {32, 2, 33, 20}, {35, 2, 62, 3}, {2, 16, 30, 29},
                          {36, 8, 61, 30}};
    for (const RECT& r : boxes)
        DrawFocusRect(dc, &r);
}

// Drawn twice in the same place a focus rectangle leaves nothing behind.
WINREF_DRAW(FocusRectTwice, 40, 24)
{
    Background(dc, 40, 24);
    const RECT a{3, 3, 30, 17}, b{8, 6, 37, 21};
    DrawFocusRect(dc, &a);
    DrawFocusRect(dc, &b);
    DrawFocusRect(dc, &a);
}

WINREF_DRAW(ClipSelectRgnEllipse, 40, 32)
{
    HRGN clip = CreateEllipticRgn(3, 3, 37, 29);
    SelectClipRgn(dc, clip);
    DeleteObject(clip);
    CrossAndBox(dc, 40, 32);
}

WINREF_DRAW(ClipSelectRgnCombined, 48, 32)
{
    HRGN clip = Combined(RGN_XOR);
    OffsetRgn(clip, 6, 3);
    SelectClipRgn(dc, clip);
    DeleteObject(clip);
    CrossAndBox(dc, 48, 32);
}

WINREF_DRAW(ClipIntersectExclude, 48, 32)
{
    IntersectClipRect(dc, 4, 3, 44, 29);
    ExcludeClipRect(dc, 10, 8, 20, 14);
    ExcludeClipRect(dc, 30, 0, 34, 32);
    IntersectClipRect(dc, 2, 5, 40, 40);
    CrossAndBox(dc, 48, 32);
}

// Clip rectangles are logical: they move and scale with the mapping in force when they are set.
WINREF_DRAW(ClipWithMapping, 48, 32)
{
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExtEx(dc, 100, 100, nullptr);
    SetViewportExtEx(dc, 37, 29, nullptr);
    SetViewportOrgEx(dc, 4, 2, nullptr);
    IntersectClipRect(dc, 5, 5, 95, 95);
    ExcludeClipRect(dc, 50, 50, 70, 70);
    SetMapMode(dc, MM_TEXT);
    SetViewportOrgEx(dc, 0, 0, nullptr);
    CrossAndBox(dc, 48, 32);
}

// Clip regions are in device units, whatever the mapping.
WINREF_DRAW(ClipRgnIgnoresMapping, 48, 32)
{
    SetViewportOrgEx(dc, 10, 6, nullptr);
    HRGN clip = CreateRectRgn(2, 2, 30, 20);
    SelectClipRgn(dc, clip);
    DeleteObject(clip);
    SetViewportOrgEx(dc, 0, 0, nullptr);
    CrossAndBox(dc, 48, 32);
}

WINREF_DRAW(ClipSaveRestore, 48, 32)
{
    IntersectClipRect(dc, 2, 2, 40, 28);
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, 10, 10, 30, 20);
    HBRUSH brush = CreateSolidBrush(RGB(0, 160, 0));
    RECT all{0, 0, 48, 32};
    FillRect(dc, &all, brush);
    RestoreDC(dc, saved);
    HGDIOBJ old = SelectObject(dc, GetStockObject(BLACK_PEN));
    MoveToEx(dc, 0, 16, nullptr);
    LineTo(dc, 48, 16);
    MoveToEx(dc, 24, 0, nullptr);
    LineTo(dc, 24, 32);
    SelectObject(dc, old);
    DeleteObject(brush);
}

// What each clipping call returns and the box it leaves.
WINREF_CASE(ClipResults)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 40;
    info.bmiHeader.biHeight = -30;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC dc = CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bitmap);
    LogClip(log, dc, "no clip", SIMPLEREGION);
    LogClip(log, dc, "IntersectClipRect 5,4,30,25", IntersectClipRect(dc, 5, 4, 30, 25));
    LogClip(log, dc, "ExcludeClipRect 10,0,15,30", ExcludeClipRect(dc, 10, 0, 15, 30));
    LogClip(log, dc, "ExcludeClipRect 0,0,10,30", ExcludeClipRect(dc, 0, 0, 10, 30));
    LogClip(log, dc, "IntersectClipRect 50,50,60,60", IntersectClipRect(dc, 50, 50, 60, 60));
    LogClip(log, dc, "SelectClipRgn null", SelectClipRgn(dc, nullptr));
    HRGN e = CreateEllipticRgn(0, 0, 20, 10);
    LogClip(log, dc, "SelectClipRgn ellipse", SelectClipRgn(dc, e));
    log("PtVisible 10,5 %d; 0,0 %d", PtVisible(dc, 10, 5) ? 1 : 0, PtVisible(dc, 0, 0) ? 1 : 0);
    RECT inside{8, 3, 12, 6}, outside{25, 20, 30, 25};
    log("RectVisible inside %d outside %d", RectVisible(dc, &inside) ? 1 : 0, RectVisible(dc, &outside) ? 1 : 0);
    LogClip(log, dc, "OffsetClipRgn 5,5", OffsetClipRgn(dc, 5, 5));
    LogClip(log, dc, "ExtSelectClipRgn OR rect", (SetRectRgn(e, 30, 0, 35, 5), ExtSelectClipRgn(dc, e, RGN_OR)));
    LogClip(log, dc, "ExtSelectClipRgn DIFF rect", (SetRectRgn(e, 0, 0, 40, 8), ExtSelectClipRgn(dc, e, RGN_DIFF)));
    SetViewportOrgEx(dc, 3, 2, nullptr);
    LogClip(log, dc, "viewport origin 3,2", SIMPLEREGION);
    DeleteObject(e);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}
