// Rectangles, brushes and fills, raster operations, and chart markers.
#include "WinRef.h"

namespace
{

using winref::Bands;
using winref::Line;
using winref::Selected;

} // namespace

// ---- Rectangles

// A rectangle's right and bottom edges are outside it; tiny, one-pixel-wide and reversed ones.
WINREF_DRAW(RectEdges, 48, 32)
{
    Selected brush(dc, CreateSolidBrush(RGB(0, 200, 255)));
    Rectangle(dc, 2, 2, 12, 9);
    Rectangle(dc, 16, 2, 18, 4);
    Rectangle(dc, 22, 2, 23, 3);
    Rectangle(dc, 26, 2, 27, 12);
    Rectangle(dc, 30, 2, 44, 3);
    Rectangle(dc, 12, 24, 2, 14);
    Rectangle(dc, 16, 14, 19, 17);
    Rectangle(dc, 30, 14, 30, 20);
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, 34, 14, 46, 30);
    Rectangle(dc, 36, 16, 44, 28);
}

// Rectangles with pens 2 to 8 wide, filled and hollow.
WINREF_DRAW(RectWidePens, 96, 48)
{
    SelectObject(dc, GetStockObject(LTGRAY_BRUSH));
    for (int w = 2; w <= 8; ++w)
    {
        Selected pen(dc, CreatePen(PS_SOLID, w, RGB(0, 0, 0)));
        const int x = 4 + (w - 2) * 13;
        if (w % 2)
            SelectObject(dc, GetStockObject(NULL_BRUSH));
        Rectangle(dc, x, 6, x + 10 + w / 2, 18 + w);
        Rectangle(dc, x + 1, 34, x + 8, 41);
        SelectObject(dc, GetStockObject(LTGRAY_BRUSH));
    }
}

// Inside-frame pens keep the whole outline within the rectangle; at one pixel they are plain.
WINREF_DRAW(RectInsideFrame, 80, 40)
{
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    int x = 3;
    for (int w : {1, 2, 3, 4, 5, 7})
    {
        Selected pen(dc, CreatePen(PS_INSIDEFRAME, w, RGB(0, 0, 180)));
        Rectangle(dc, x, 3, x + 11, 19);
        Rectangle(dc, x + 1, 24, x + 8 + w % 2, 37);
        x += 13;
    }
}

// A wide pen with square corners from a geometric pen's mitred joins, and with flat ends.
WINREF_DRAW(RectGeometricPen, 64, 32)
{
    LOGBRUSH lb{BS_SOLID, RGB(0, 0, 0), 0};
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    {
        Selected pen(dc, ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_JOIN_MITER, 4, &lb, 0, nullptr));
        Rectangle(dc, 4, 4, 28, 28);
    }
    Selected pen(dc,
                 ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_JOIN_BEVEL | PS_ENDCAP_FLAT, 5, &lb, 0, nullptr));
    Rectangle(dc, 36, 4, 60, 28);
}

// Styled pens round rectangles: the pattern goes on round the corners.
WINREF_DRAW(RectStyledPens, 72, 36)
{
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, RGB(200, 255, 200));
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    int x = 2;
    for (int style : {PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT})
    {
        Selected pen(dc, CreatePen(style, 1, RGB(0, 0, 0)));
        Rectangle(dc, x, 2, x + 15, 33);
        x += 17;
    }
}

// ---- Brushes and fills

// FillRect with solid and hatched brushes, FrameRect round it, empty and reversed rectangles.
WINREF_DRAW(FillRectFrames, 64, 40)
{
    HBRUSH solid = CreateSolidBrush(RGB(90, 0, 160));
    HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, RGB(0, 0, 0));
    const RECT a{2, 2, 20, 16}, b{24, 2, 40, 16}, empty{44, 2, 44, 16}, back{62, 16, 46, 2};
    FillRect(dc, &a, solid);
    FillRect(dc, &b, hatch);
    FillRect(dc, &empty, solid);
    FillRect(dc, &back, solid);
    const RECT f1{2, 20, 20, 38}, f2{24, 20, 40, 38}, f3{44, 20, 46, 22}, f4{50, 20, 51, 38};
    FrameRect(dc, &f1, solid);
    FrameRect(dc, &f2, hatch);
    FrameRect(dc, &f3, solid);
    FrameRect(dc, &f4, solid);
    DeleteObject(solid);
    DeleteObject(hatch);
}

// Every hatch style, opaque on a coloured background, then transparent over stripes.
WINREF_DRAW(FillHatchStyles, 80, 48)
{
    for (int y = 26; y < 48; y += 4)
    {
        const RECT stripe{0, y, 80, y + 2};
        FillRect(dc, &stripe, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
    }
    SetBkColor(dc, RGB(255, 240, 160));
    for (int mode : {OPAQUE, TRANSPARENT})
    {
        SetBkMode(dc, mode);
        for (int hs = HS_HORIZONTAL; hs <= HS_DIAGCROSS; ++hs)
        {
            HBRUSH brush = CreateHatchBrush(hs, RGB(0, 0, 160));
            const int x = 1 + hs * 13, y = mode == OPAQUE ? 1 : 25;
            const RECT r{x, y, x + 12, y + 21};
            FillRect(dc, &r, brush);
            DeleteObject(brush);
        }
    }
}

// Hatched shapes with a pen: a rectangle with the hatch's background opaque, a polygon with it
// transparent (a brush of its own: the mode is set before the brush is first drawn with).
WINREF_DRAW(FillHatchShapes, 64, 40)
{
    SetBkColor(dc, RGB(255, 200, 200));
    {
        Selected brush(dc, CreateHatchBrush(HS_BDIAGONAL, RGB(0, 0, 0)));
        Rectangle(dc, 3, 3, 30, 36);
    }
    SetBkMode(dc, TRANSPARENT);
    Selected brush(dc, CreateHatchBrush(HS_BDIAGONAL, RGB(0, 0, 0)));
    const POINT triangle[] = {{34, 36}, {48, 3}, {62, 36}};
    Polygon(dc, triangle, 3);
}

// The brush origin shifts a hatch's pattern; the pattern is tied to the bitmap, not the shape.
WINREF_DRAW(FillBrushOrigin, 64, 32)
{
    HBRUSH brush = CreateHatchBrush(HS_CROSS, RGB(0, 0, 0));
    const int origins[][2] = {{0, 0}, {3, 0}, {0, 5}, {6, 2}};
    int x = 1;
    for (const auto& o : origins)
    {
        SetBrushOrgEx(dc, o[0], o[1], nullptr);
        const RECT r{x, 1, x + 14, 15};
        FillRect(dc, &r, brush);
        const RECT s{x + 2, 18, x + 13, 31};
        FillRect(dc, &s, brush);
        x += 16;
    }
    SetBrushOrgEx(dc, 0, 0, nullptr);
    DeleteObject(brush);
}

// PatBlt's operations with a solid and a hatched brush over bands of colour.
WINREF_DRAW(FillPatBlt, 64, 32)
{
    Bands(dc, 64, 32);
    Selected brush(dc, CreateSolidBrush(RGB(0, 0, 255)));
    PatBlt(dc, 2, 0, 8, 32, PATCOPY);
    PatBlt(dc, 12, 0, 8, 32, PATINVERT);
    PatBlt(dc, 22, 0, 8, 32, DSTINVERT);
    PatBlt(dc, 32, 0, 6, 32, BLACKNESS);
    PatBlt(dc, 40, 0, 6, 32, WHITENESS);
    HBRUSH hatch = CreateHatchBrush(HS_FDIAGONAL, RGB(255, 255, 0));
    SelectObject(dc, hatch);
    PatBlt(dc, 48, 0, 7, 32, PATCOPY);
    PatBlt(dc, 63, 32, -7, -32, PATINVERT);
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(hatch);
}

// ---- Raster operations

// Every binary raster op drawing a red line over the bands.
WINREF_DRAW(RopAllModes, 64, 32)
{
    Bands(dc, 64, 32);
    Selected pen(dc, CreatePen(PS_SOLID, 2, RGB(200, 40, 120)));
    for (int rop = R2_BLACK; rop <= R2_WHITE; ++rop)
    {
        SetROP2(dc, rop);
        const int x = 1 + (rop - 1) * 4;
        Line(dc, x, 1, x, 31);
    }
    SetROP2(dc, R2_COPYPEN);
}

// XOR drawing twice leaves the bitmap as it was; where lines cross, each pixel is flipped once per
// line.
WINREF_DRAW(RopXorTwice, 48, 32)
{
    Bands(dc, 48, 32);
    SetROP2(dc, R2_XORPEN);
    Selected pen(dc, CreatePen(PS_SOLID, 1, RGB(255, 255, 255)));
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, 4, 4, 20, 28);
    Rectangle(dc, 4, 4, 20, 28);
    Rectangle(dc, 24, 4, 44, 28);
    Line(dc, 22, 2, 46, 30);
    const POINT path[] = {{6, 30}, {14, 2}, {18, 30}, {6, 2}};
    Polyline(dc, path, 4);
    SetROP2(dc, R2_COPYPEN);
}

// R2_NOT inverts what is there whatever the pen's colour, on outlines, fills and styled lines.
WINREF_DRAW(RopNotShapes, 48, 32)
{
    Bands(dc, 48, 32);
    SetROP2(dc, R2_NOT);
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    Rectangle(dc, 3, 3, 20, 29);
    SetBkMode(dc, TRANSPARENT);
    Selected pen(dc, CreatePen(PS_DOT, 1, RGB(0, 0, 0)));
    Line(dc, 24, 4, 46, 4);
    Line(dc, 24, 20, 46, 30);
    SetROP2(dc, R2_COPYPEN);
}

// Flashing as charts do it: R2_NOTCOPYPEN and R2_MASKPEN / R2_MERGEPEN on shapes with brushes.
WINREF_DRAW(RopShapesFilled, 64, 32)
{
    Bands(dc, 64, 32);
    Selected brush(dc, CreateSolidBrush(RGB(0, 255, 255)));
    Selected pen(dc, CreatePen(PS_SOLID, 1, RGB(255, 255, 0)));
    int x = 2;
    for (int rop : {R2_NOTCOPYPEN, R2_MASKPEN, R2_MERGEPEN, R2_NOTXORPEN})
    {
        SetROP2(dc, rop);
        Rectangle(dc, x, 2, x + 13, 30);
        x += 15;
    }
    SetROP2(dc, R2_COPYPEN);
}

// ---- Chart markers

// Filled squares from three to eight pixels, with a thin pen of another colour.
WINREF_DRAW(MarkerSquares, 64, 24)
{
    Selected brush(dc, CreateSolidBrush(RGB(255, 0, 0)));
    Selected pen(dc, CreatePen(PS_SOLID, 1, RGB(0, 0, 128)));
    int x = 3;
    for (int s = 3; s <= 8; ++s)
    {
        const int h = s / 2, k = s - h;
        Rectangle(dc, x + 4 - h, 6 - h, x + 4 + k, 6 + k);
        SelectObject(dc, GetStockObject(WHITE_BRUSH));
        Rectangle(dc, x + 4 - h, 17 - h, x + 4 + k, 17 + k);
        SelectObject(dc, GetStockObject(BLACK_BRUSH));
        x += 10;
    }
}

// Crosses of two diagonals, plus signs, and both together, of a few sizes and pen widths.
WINREF_DRAW(MarkerCrosses, 64, 40)
{
    int x = 5;
    for (int s : {2, 3, 4, 5})
    {
        Selected pen(dc, CreatePen(PS_SOLID, 1, RGB(0, 0, 0)));
        const int y = 6;
        Line(dc, x - s, y - s, x + s, y + s);
        Line(dc, x - s, y + s, x + s, y - s);
        Line(dc, x - s, y + 14, x + s, y + 14);
        Line(dc, x, y + 14 - s, x, y + 14 + s);
        x += 15;
    }
    x = 6;
    for (int w : {2, 3})
    {
        Selected pen(dc, CreatePen(PS_SOLID, w, RGB(0, 100, 0)));
        Line(dc, x - 4, 30, x + 4, 38);
        Line(dc, x - 4, 38, x + 4, 30);
        Line(dc, x + 20, 30, x + 20, 39);
        Line(dc, x + 15, 34, x + 25, 34);
        x += 32;
    }
}

// Small circles, filled and hollow, and a dot in the middle.
WINREF_DRAW(MarkerCircles, 64, 24)
{
    Selected brush(dc, CreateSolidBrush(RGB(0, 0, 255)));
    Selected pen(dc, CreatePen(PS_SOLID, 1, RGB(0, 0, 0)));
    int x = 4;
    for (int s = 3; s <= 8; ++s)
    {
        const int h = s / 2, k = s - h;
        Ellipse(dc, x - h, 6 - h, x + k, 6 + k);
        SelectObject(dc, GetStockObject(NULL_BRUSH));
        Ellipse(dc, x - h, 17 - h, x + k, 17 + k);
        SetPixel(dc, x, 17, RGB(255, 0, 0));
        x += 10;
    }
}

// Triangles up and down and diamonds, filled with a thin and a wide pen; an open diamond outline.
WINREF_DRAW(MarkerPolygons, 64, 32)
{
    Selected brush(dc, CreateSolidBrush(RGB(255, 128, 0)));
    int x = 5;
    for (int h : {3, 4, 6})
    {
        Selected pen(dc, CreatePen(PS_SOLID, h == 6 ? 2 : 1, RGB(0, 0, 0)));
        const int k = h * 73 / 100;
        const POINT up[] = {{x - h, 8 + k}, {x, 8 - h}, {x + h, 8 + k}};
        Polygon(dc, up, 3);
        const POINT down[] = {{x, 22 + h}, {x - h, 22 - k}, {x + h, 22 - k}};
        Polygon(dc, down, 3);
        const int d = h * 7 / 5;
        const POINT diamond[] = {{x + 30, 8 - d}, {x + 30 + d, 8}, {x + 30, 8 + d}, {x + 30 - d, 8}};
        Polygon(dc, diamond, 4);
        const POINT open[] = {
            {x + 30, 23 - d}, {x + 30 + d, 23}, {x + 30, 23 + d}, {x + 30 - d, 23}, {x + 30, 23 - d}};
        Polyline(dc, open, 5);
        x += 10;
    }
}

// A curve with markers at its points and drop lines to the base, as a chart draws a series.
WINREF_DRAW(MarkerSeries, 64, 40)
{
    const POINT points[] = {{4, 30}, {14, 12}, {24, 20}, {34, 6}, {44, 26}, {54, 16}, {60, 18}};
    {
        Selected pen(dc, CreatePen(PS_SOLID, 2, RGB(0, 0, 200)));
        Polyline(dc, points, 7);
    }
    Selected pen(dc, CreatePen(PS_SOLID, 1, RGB(200, 0, 0)));
    Selected brush(dc, CreateSolidBrush(RGB(200, 0, 0)));
    for (const POINT& p : points)
    {
        Line(dc, p.x, p.y, p.x, 38);
        Rectangle(dc, p.x - 2, p.y - 2, p.x + 3, p.y + 3);
    }
}

// Rubber bands and selection frames as charts draw them: a dotted pen inverting what is under it,
// its gaps drawn with the background colour by the same operation (opaque) or left alone.
WINREF_DRAW(RopDottedFrames, 64, 40)
{
    Bands(dc, 64, 40);
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    Selected pen(dc, CreatePen(PS_DOT, 0, RGB(255, 255, 255)));
    SetROP2(dc, R2_NOT);
    Rectangle(dc, 2, 2, 20, 38);
    SetROP2(dc, R2_XORPEN);
    Rectangle(dc, 23, 2, 41, 38);
    SetBkMode(dc, TRANSPARENT);
    Rectangle(dc, 44, 2, 62, 38);
    Rectangle(dc, 46, 4, 60, 36);
    Rectangle(dc, 46, 4, 60, 36);
    SetROP2(dc, R2_COPYPEN);
}

// InvertRect over the bands, twice where two rectangles overlap; empty and reversed ones do nothing.
WINREF_DRAW(FillInvertRect, 48, 32)
{
    Bands(dc, 48, 32);
    const RECT a{2, 2, 20, 30}, b{12, 6, 30, 26}, empty{34, 2, 34, 30}, back{46, 30, 36, 2};
    InvertRect(dc, &a);
    InvertRect(dc, &b);
    InvertRect(dc, &empty);
    InvertRect(dc, &back);
}
