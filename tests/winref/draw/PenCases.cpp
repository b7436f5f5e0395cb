// Lines and pens: one-pixel lines, styled pens, wide pens with their caps and joins, polylines and
// polygons.
#include "WinRef.h"

namespace
{

using winref::Line;
using winref::Selected;

HPEN Geometric(DWORD style, DWORD width, COLORREF color)
{
    LOGBRUSH brush{BS_SOLID, color, 0};
    return ExtCreatePen(PS_GEOMETRIC | style, width, &brush, 0, nullptr);
}

const int kStyles[] = {PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT};

} // namespace

// ---- One-pixel lines

// From the centre to points all round: both directions of every octant, the axes and diagonals.
WINREF_DRAW(LineOctants, 48, 48)
{
    Selected pen(dc, CreatePen(PS_SOLID, 1, RGB(0, 0, 0)));
    const POINT ends[] = {{44, 24}, {44, 31}, {44, 44}, {31, 44}, {24, 44}, {17, 44}, {4, 44},
                          {4, 31},  {4, 24},  {4, 17},  {4, 4},   {17, 4},  {24, 4},  {31, 4},
                          {44, 4},  {44, 17}, {43, 30}, {9, 43},  {5, 11},  {37, 5}};
    for (const POINT& e : ends)
        Line(dc, 24, 24, e.x, e.y);
}

// The same lines drawn from their outer ends in: which pixels a line takes does not depend only on
// its ends' order where the minor step falls half way.
WINREF_DRAW(LineOctantsInward, 48, 48)
{
    Selected pen(dc, CreatePen(PS_SOLID, 0, RGB(0, 0, 160)));
    const POINT ends[] = {{44, 26}, {44, 33}, {38, 44}, {27, 44}, {20, 44}, {4, 29},
                          {4, 20},  {4, 15},  {13, 4},  {30, 4},  {44, 15}, {44, 21}};
    for (const POINT& e : ends)
        Line(dc, e.x, e.y, 24, 24);
}

// Short lines: a line leaves its last pixel out, so one of length one is a single pixel and one of
// length nought draws nothing.
WINREF_DRAW(LineShortEnds, 32, 16)
{
    Selected pen(dc, CreatePen(PS_SOLID, 1, RGB(0, 0, 0)));
    Line(dc, 2, 2, 3, 2);
    Line(dc, 6, 2, 6, 3);
    Line(dc, 9, 2, 10, 3);
    Line(dc, 13, 3, 12, 2);
    Line(dc, 16, 2, 16, 2);
    Line(dc, 19, 2, 21, 3);
    Line(dc, 24, 3, 22, 2);
    Line(dc, 2, 8, 5, 8);
    LineTo(dc, 5, 12);
    LineTo(dc, 2, 12);
    LineTo(dc, 2, 8);
    Line(dc, 9, 13, 13, 7);
    LineTo(dc, 17, 13);
    LineTo(dc, 30, 8);
}

// Lines whose minor step falls exactly half way between pixels, in every direction.
WINREF_DRAW(LineHalfSteps, 40, 40)
{
    Selected pen(dc, CreatePen(PS_SOLID, 1, RGB(120, 0, 0)));
    const POINT d[] = {{4, 1}, {4, -1}, {-4, 1}, {-4, -1}, {1, 4}, {-1, 4}, {1, -4}, {-1, -4},
                       {6, 3}, {-6, 3}, {6, -3}, {-6, -3}, {3, 6}, {3, -6}, {-3, 6}, {-3, -6}};
    int i = 0;
    for (const POINT& v : d)
    {
        const int x = 8 + (i % 4) * 8, y = 8 + (i / 4) * 8;
        Line(dc, x, y, x + v.x, y + v.y);
        ++i;
    }
}

// Lines that run off the bitmap on every side.
WINREF_DRAW(LineOffBitmap, 40, 30)
{
    Selected pen(dc, CreatePen(PS_SOLID, 1, RGB(0, 100, 0)));
    Line(dc, -10, -7, 50, 33);
    Line(dc, -5, 25, 45, 3);
    Line(dc, 20, -100, 23, 130);
    Line(dc, -300, 12, 300, 14);
    Line(dc, 39, 29, 60, 29);
    Line(dc, 0, 0, -20, 0);
}

// ---- Styled pens

// Each style left to right and right to left, then top down and bottom up, gaps left alone.
WINREF_DRAW(PenStylesStraight, 64, 64)
{
    SetBkMode(dc, TRANSPARENT);
    int i = 0;
    for (int style : kStyles)
    {
        Selected pen(dc, CreatePen(style, 1, RGB(0, 0, 0)));
        Line(dc, 1, 2 + 4 * i, 62, 2 + 4 * i);
        Line(dc, 62, 4 + 4 * i, 1, 4 + 4 * i);
        Line(dc, 34 + 4 * i, 18, 34 + 4 * i, 63);
        Line(dc, 36 + 4 * i, 63, 36 + 4 * i, 18);
        ++i;
    }
}

// Each style on slanted lines, steep and shallow, either way.
WINREF_DRAW(PenStylesSlanted, 64, 64)
{
    SetBkMode(dc, TRANSPARENT);
    int i = 0;
    for (int style : kStyles)
    {
        Selected pen(dc, CreatePen(style, 0, RGB(0, 0, 200)));
        Line(dc, 1, 1 + 6 * i, 62, 12 + 6 * i);
        Line(dc, 62, 40 + 5 * i, 3, 60 - 3 * i);
        Line(dc, 40 + 6 * i, 1, 50 + 3 * i, 34);
        Line(dc, 8 + 5 * i, 62, 2 + 7 * i, 32);
        ++i;
    }
}

// Opaque background: the gaps take the background colour.
WINREF_DRAW(PenStylesOpaque, 64, 24)
{
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, RGB(255, 255, 0));
    int i = 0;
    for (int style : kStyles)
    {
        Selected pen(dc, CreatePen(style, 1, RGB(200, 0, 0)));
        Line(dc, 2, 2 + 3 * i, 61, 2 + 3 * i);
        Line(dc, 3 + 2 * i, 14, 60 - 9 * i, 23);
        ++i;
    }
}

// A styled polyline: the pattern runs on from one segment to the next.
WINREF_DRAW(PolyStyledContinues, 64, 48)
{
    SetBkMode(dc, TRANSPARENT);
    const POINT zigzag[] = {{2, 4}, {9, 4}, {9, 9}, {20, 9}, {21, 4}, {34, 10}, {61, 10}};
    int i = 0;
    for (int style : kStyles)
    {
        Selected pen(dc, CreatePen(style, 1, RGB(0, 0, 0)));
        POINT points[7];
        for (int k = 0; k < 7; ++k)
            points[k] = POINT{zigzag[k].x, zigzag[k].y + 10 * i};
        Polyline(dc, points, 7);
        ++i;
    }
}

// Styled lines drawn by successive LineTo calls, and by MoveToEx with LineTo each time.
WINREF_DRAW(PenStyledLineTo, 64, 32)
{
    SetBkMode(dc, TRANSPARENT);
    {
        Selected pen(dc, CreatePen(PS_DASHDOT, 1, RGB(0, 0, 0)));
        MoveToEx(dc, 1, 3, nullptr);
        for (int x = 8; x < 64; x += 7)
            LineTo(dc, x, 3);
        for (int x = 1; x + 7 < 64; x += 7)
            Line(dc, x, 8, x + 7, 8);
    }
    {
        Selected pen(dc, CreatePen(PS_DOT, 1, RGB(0, 0, 255)));
        MoveToEx(dc, 1, 14, nullptr);
        for (int x = 6; x < 64; x += 5)
            LineTo(dc, x, 14 + (x / 5) % 2 * 3);
        for (int x = 1; x + 5 < 64; x += 5)
            Line(dc, x, 24, x + 5, 24);
        Rectangle(dc, 2, 26, 61, 31);
    }
}

// A dotted grid as charts draw it: PolyPolyline pairs across a framed plot area.
WINREF_DRAW(GridDotted, 64, 48)
{
    SetBkMode(dc, TRANSPARENT);
    POINT lines[2 * 12];
    DWORD counts[12];
    int n = 0;
    for (int x = 12; x < 60; x += 8, ++n)
    {
        lines[2 * n] = POINT{x, 4};
        lines[2 * n + 1] = POINT{x, 40};
        counts[n] = 2;
    }
    for (int y = 9; y < 40; y += 6, ++n)
    {
        lines[2 * n] = POINT{4, y};
        lines[2 * n + 1] = POINT{60, y};
        counts[n] = 2;
    }
    {
        Selected pen(dc, CreatePen(PS_DOT, 0, RGB(128, 128, 128)));
        PolyPolyline(dc, lines, counts, static_cast<DWORD>(n));
    }
    Selected frame(dc, CreatePen(PS_SOLID, 1, RGB(0, 0, 0)));
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, 4, 4, 61, 41);
}

// A dashed grid with an opaque background, the minor lines dotted between them.
WINREF_DRAW(GridDashedOpaque, 64, 40)
{
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, RGB(230, 230, 255));
    {
        Selected pen(dc, CreatePen(PS_DOT, 1, RGB(160, 160, 160)));
        for (int x = 7; x < 60; x += 10)
            Line(dc, x, 2, x, 38);
    }
    Selected pen(dc, CreatePen(PS_DASH, 1, RGB(0, 0, 0)));
    for (int x = 2; x < 60; x += 10)
        Line(dc, x, 2, x, 38);
    for (int y = 2; y < 40; y += 9)
        Line(dc, 2, y, 62, y);
}

// ---- Wide pens

// Widths 2 to 8 across (either way) and down.
WINREF_DRAW(PenWideStraight, 80, 64)
{
    int at = 4;
    for (int w = 2; w <= 8; ++w)
    {
        Selected pen(dc, CreatePen(PS_SOLID, w, RGB(0, 0, 0)));
        if (w % 2)
            Line(dc, 30, at, 6, at);
        else
            Line(dc, 6, at, 30, at);
        Line(dc, 30 + at, 6 + w, 30 + at, 56 - w);
        at += w + 4;
    }
}

// Widths 2 to 8 on slanted lines, shallow, diagonal and steep.
WINREF_DRAW(PenWideSlanted, 88, 64)
{
    for (int w = 2; w <= 8; ++w)
    {
        Selected pen(dc, CreatePen(PS_SOLID, w, RGB(0, 0, 150)));
        const int x = 6 + (w - 2) * 11;
        Line(dc, x, 6, x + 7, 20);
        Line(dc, x, 26, x + 7, 33);
        Line(dc, x, 40, x + 8, 58);
    }
}

// Wide polylines with the pen's default joins, sharp and gentle corners.
WINREF_DRAW(PolyWideJoins, 64, 56)
{
    {
        Selected pen(dc, CreatePen(PS_SOLID, 3, RGB(0, 0, 0)));
        const POINT points[] = {{4, 22}, {12, 4}, {20, 22}, {30, 12}, {44, 12}, {44, 22}, {60, 4}};
        Polyline(dc, points, 7);
    }
    Selected pen(dc, CreatePen(PS_SOLID, 6, RGB(0, 128, 0)));
    const POINT points[] = {{5, 50}, {14, 30}, {24, 50}, {38, 36}, {58, 42}};
    Polyline(dc, points, 5);
}

// Geometric pens with each end cap, on lines across, down and slanted.
WINREF_DRAW(PenGeometricCaps, 72, 48)
{
    const DWORD caps[] = {PS_ENDCAP_ROUND, PS_ENDCAP_SQUARE, PS_ENDCAP_FLAT};
    int i = 0;
    for (DWORD cap : caps)
    {
        for (int w : {4, 7})
        {
            Selected pen(dc, Geometric(PS_SOLID | cap, w, RGB(0, 0, 0)));
            const int x = 6 + 24 * i + (w == 7 ? 10 : 0);
            Line(dc, x, 6, x, 20);
            Line(dc, x - 2, 28 + (w == 7 ? 10 : 0), x + 8, 28 + (w == 7 ? 10 : 0));
        }
        Selected pen(dc, Geometric(PS_SOLID | cap, 5, RGB(0, 0, 200)));
        Line(dc, 24 * i + 2, 44, 24 * i + 18, 34);
        ++i;
    }
}

// Geometric pens with each join on a polyline with sharp and square corners.
WINREF_DRAW(PenGeometricJoins, 72, 48)
{
    const DWORD joins[] = {PS_JOIN_ROUND, PS_JOIN_BEVEL, PS_JOIN_MITER};
    int i = 0;
    for (DWORD join : joins)
    {
        Selected pen(dc, Geometric(PS_SOLID | PS_ENDCAP_FLAT | join, 5, RGB(0, 0, 0)));
        const int x = 6 + 23 * i;
        const POINT points[] = {{x, 20}, {x + 6, 5}, {x + 12, 20}, {x + 12, 40}, {x + 3, 40}, {x + 16, 30}};
        Polyline(dc, points, 6);
        ++i;
    }
}

// A closed wide polygon with mitred joins and one with round joins.
WINREF_DRAW(PolyGeometricClosed, 64, 40)
{
    SelectObject(dc, GetStockObject(LTGRAY_BRUSH));
    const POINT a[] = {{6, 6}, {28, 10}, {20, 34}, {4, 28}};
    {
        Selected pen(dc, Geometric(PS_SOLID | PS_JOIN_MITER, 4, RGB(150, 0, 0)));
        Polygon(dc, a, 4);
    }
    const POINT b[] = {{36, 6}, {60, 6}, {60, 34}, {36, 34}};
    Selected pen(dc, Geometric(PS_SOLID | PS_JOIN_ROUND, 6, RGB(0, 0, 150)));
    Polygon(dc, b, 4);
}

// A thick axis with thin ticks, as a chart frames its plot.
WINREF_DRAW(LineAxisTicks, 64, 48)
{
    {
        Selected pen(dc, CreatePen(PS_SOLID, 3, RGB(0, 0, 0)));
        Line(dc, 8, 4, 8, 40);
        LineTo(dc, 60, 40);
    }
    Selected pen(dc, CreatePen(PS_SOLID, 1, RGB(0, 0, 0)));
    for (int y = 4; y <= 40; y += 6)
        Line(dc, 4, y, 8, y);
    for (int x = 8; x <= 60; x += 8)
        Line(dc, x, 41, x, 45);
}

// ---- Polylines and polygons

// PolyPolyline with strokes of several points, and one of a single line.
WINREF_DRAW(PolyPolylineStrokes, 48, 32)
{
    Selected pen(dc, CreatePen(PS_SOLID, 1, RGB(0, 0, 0)));
    const POINT points[] = {{2, 2},   {20, 2},  {20, 12}, {4, 28},  {30, 4},
                            {46, 20}, {30, 28}, {24, 20}, {40, 10}, {44, 14}};
    const DWORD counts[] = {4, 4};
    PolyPolyline(dc, points, counts, 2);
    const DWORD pair[] = {2};
    PolyPolyline(dc, points + 8, pair, 1);
}

// A five-pointed star: ALTERNATE leaves its centre empty, WINDING fills it.
WINREF_DRAW(PolyFillModes, 72, 36)
{
    SelectObject(dc, GetStockObject(GRAY_BRUSH));
    Selected pen(dc, CreatePen(PS_SOLID, 1, RGB(0, 0, 0)));
    const POINT star[] = {{17, 2}, {27, 33}, {1, 14}, {33, 14}, {7, 33}};
    POINT moved[5];
    for (int mode : {ALTERNATE, WINDING})
    {
        const int dx = mode == ALTERNATE ? 0 : 36;
        for (int k = 0; k < 5; ++k)
            moved[k] = POINT{star[k].x + dx, star[k].y};
        SetPolyFillMode(dc, mode);
        Polygon(dc, moved, 5);
    }
}

// Two overlapping squares drawn the same way round and one inside another drawn the other way,
// filled by each mode, without a pen.
WINREF_DRAW(PolyPolygonModes, 64, 56)
{
    SelectObject(dc, GetStockObject(NULL_PEN));
    HBRUSH brush = CreateSolidBrush(RGB(0, 120, 200));
    HGDIOBJ old = SelectObject(dc, brush);
    const POINT shapes[] = {{2, 2},  {20, 2}, {20, 20}, {2, 20},  {10, 10}, {28, 10}, {28, 26}, {10, 26},
                            {36, 2}, {62, 2}, {62, 26}, {36, 26}, {42, 8},  {42, 20}, {56, 20}, {56, 8}};
    const INT counts[] = {4, 4, 4, 4};
    for (int mode : {ALTERNATE, WINDING})
    {
        POINT moved[16];
        for (int k = 0; k < 16; ++k)
            moved[k] = POINT{shapes[k].x, shapes[k].y + (mode == WINDING ? 28 : 0)};
        SetPolyFillMode(dc, mode);
        PolyPolygon(dc, moved, counts, 4);
    }
    SelectObject(dc, old);
    DeleteObject(brush);
}

// Polygons with a pen and a brush: which edge pixels the fill reaches and which the pen covers.
WINREF_DRAW(PolyEdges, 64, 40)
{
    HBRUSH brush = CreateSolidBrush(RGB(255, 160, 0));
    HGDIOBJ old = SelectObject(dc, brush);
    const POINT triangle[] = {{4, 34}, {16, 4}, {28, 34}};
    Polygon(dc, triangle, 3);
    const POINT diamond[] = {{46, 3}, {61, 18}, {46, 33}, {31, 18}};
    Polygon(dc, diamond, 4);
    SelectObject(dc, GetStockObject(NULL_PEN));
    const POINT bare[] = {{4, 36}, {60, 36}, {60, 39}, {4, 39}};
    Polygon(dc, bare, 4);
    SelectObject(dc, old);
    DeleteObject(brush);
}

// A null pen draws no lines and no outline; a shape keeps only its fill.
WINREF_DRAW(PenNull, 48, 24)
{
    Selected pen(dc, CreatePen(PS_NULL, 3, RGB(255, 0, 0)));
    Line(dc, 2, 2, 45, 20);
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    Rectangle(dc, 4, 4, 14, 12);
    const POINT triangle[] = {{20, 4}, {30, 20}, {40, 4}};
    Polygon(dc, triangle, 3);
}

// A wide pen dashed, as a chart's styled axis pen of some width is.
WINREF_DRAW(PenWideStyled, 64, 32)
{
    SetBkMode(dc, TRANSPARENT);
    int i = 0;
    for (int style : kStyles)
    {
        Selected pen(dc, CreatePen(style, 2, RGB(0, 0, 0)));
        Line(dc, 2, 3 + 7 * i, 61, 3 + 7 * i);
        ++i;
    }
}

// Styled lines cut by a clip rectangle: the pattern is counted from where each line starts, not
// from where it enters the clip.
WINREF_DRAW(PenStyledClipped, 64, 40)
{
    SetBkMode(dc, TRANSPARENT);
    IntersectClipRect(dc, 10, 6, 54, 34);
    int i = 0;
    for (int style : kStyles)
    {
        Selected pen(dc, CreatePen(style, 1, RGB(0, 0, 0)));
        Line(dc, 1 + i, 8 + 3 * i, 63, 8 + 3 * i);
        Line(dc, 63, 22 + 3 * i, 3 * i, 22 + 3 * i);
        Line(dc, 14 + 5 * i, 0, 30 + 7 * i, 40);
        ++i;
    }
}

// A wide styled pen round a rectangle, as a chart frames its area with the frame's own style.
WINREF_DRAW(RectWideStyledPen, 64, 40)
{
    SetBkMode(dc, TRANSPARENT);
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    {
        Selected pen(dc, CreatePen(PS_DASH, 2, RGB(0, 0, 160)));
        Rectangle(dc, 3, 3, 30, 37);
    }
    Selected pen(dc, CreatePen(PS_DOT, 3, RGB(160, 0, 0)));
    Rectangle(dc, 35, 3, 61, 37);
}

// A dense curve as a chart draws a long series: a point per column, runs up and down the same
// column, drawn over once with copy and once inverting (where every line's pixels count, so a pixel
// two lines share is inverted twice).
WINREF_DRAW(PolyDenseCurve, 64, 48)
{
    POINT points[124];
    int n = 0;
    for (int x = 2; x < 62; ++x)
    {
        const int y = 12 + (x * 7) % 11 - (x % 5 == 0 ? 8 : 0);
        points[n++] = POINT{x, y};
        if (x % 9 == 0)
            points[n++] = POINT{x, y + 9};
    }
    {
        Selected pen(dc, CreatePen(PS_SOLID, 1, RGB(0, 0, 0)));
        Polyline(dc, points, n);
    }
    for (int i = 0; i < n; ++i)
        points[i].y += 22;
    SetROP2(dc, R2_XORPEN);
    Selected pen(dc, CreatePen(PS_SOLID, 1, RGB(0, 200, 255)));
    Polyline(dc, points, n);
    SetROP2(dc, R2_COPYPEN);
}

// Wide lines inverting what is under them: where the pieces of one line overlap (joins, a line
// crossing itself) the pixels are inverted once.
WINREF_DRAW(RopWidePolyline, 64, 40)
{
    const COLORREF colours[] = {RGB(255, 255, 255), RGB(0, 0, 0)};
    for (int i = 0; i < 2; ++i)
    {
        const RECT r{32 * i, 0, 32 * (i + 1), 40};
        HBRUSH b = CreateSolidBrush(colours[i]);
        FillRect(dc, &r, b);
        DeleteObject(b);
    }
    SetROP2(dc, R2_XORPEN);
    Selected pen(dc, CreatePen(PS_SOLID, 5, RGB(255, 255, 255)));
    const POINT path[] = {{6, 6}, {56, 34}, {56, 6}, {6, 34}, {30, 20}};
    Polyline(dc, path, 5);
    SetROP2(dc, R2_COPYPEN);
}
