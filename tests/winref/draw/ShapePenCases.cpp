// Every pen style on every shape, and raster operations on filled shapes: markers, pie charts and
// meter faces drawn with dashed outlines, and shapes flashed by inverting them.
#include "WinRef.h"

namespace
{

using winref::Selected;

const int kStyles[] = {PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT, PS_NULL, PS_INSIDEFRAME};

// The shapes in a row, each in a box w by h at x, y: rectangle, ellipse, round rectangle, arc, pie,
// chord, polygon, polyline.
void Shapes(HDC dc, int x, int y, int w, int h, int step)
{
    Rectangle(dc, x, y, x + w, y + h);
    x += step;
    Ellipse(dc, x, y, x + w, y + h);
    x += step;
    RoundRect(dc, x, y, x + w, y + h, w / 2, h / 2);
    x += step;
    Arc(dc, x, y, x + w, y + h, x + w, y + h / 4, x + w / 4, y + h);
    x += step;
    Pie(dc, x, y, x + w, y + h, x + w, y + h / 4, x + w / 4, y + h);
    x += step;
    Chord(dc, x, y, x + w, y + h, x + w, y + h / 4, x + w / 4, y + h);
    x += step;
    const POINT star[] = {
        {x + w / 2, y}, {x + w - 2, y + h - 1}, {x, y + h / 3}, {x + w, y + h / 3}, {x + 2, y + h - 1}};
    Polygon(dc, star, 5);
    x += step;
    const POINT zigzag[] = {{x, y + h - 1}, {x + w / 3, y}, {x + 2 * w / 3, y + h - 1}, {x + w, y + 1}};
    Polyline(dc, zigzag, 4);
}

// A row of shapes per pen style, `width` pixels wide, in `colour`, over a grey brush.
void EveryStyle(HDC dc, int width, COLORREF colour)
{
    Selected brush(dc, CreateSolidBrush(RGB(200, 200, 200)));
    for (int i = 0; i < 7; ++i)
    {
        Selected pen(dc, CreatePen(kStyles[i], width, colour));
        Shapes(dc, 2, 2 + i * 34, 38, 30, 42);
    }
}

// Four coloured bands to draw over, so raster operations show what they do with each colour.
void Bands(HDC dc, int width, int height)
{
    const COLORREF colours[] = {RGB(255, 255, 255), RGB(0, 0, 0), RGB(255, 0, 0), RGB(40, 160, 90)};
    for (int i = 0; i < 4; ++i)
    {
        const RECT r{0, height * i / 4, width, height * (i + 1) / 4};
        HBRUSH b = CreateSolidBrush(colours[i]);
        FillRect(dc, &r, b);
        DeleteObject(b);
    }
}

// Filled shapes by one raster op, a column per op, a row per shape kind given.
using ShapeFunction = void (*)(HDC, int, int, int, int);

void EveryRop(HDC dc, const ShapeFunction* shapes, int count, int penStyle, int penWidth)
{
    Bands(dc, 200, 24 * count + 4);
    Selected brush(dc, CreateSolidBrush(RGB(0, 200, 255)));
    Selected pen(dc, CreatePen(penStyle, penWidth, RGB(255, 255, 0)));
    const int rops[] = {R2_NOT,     R2_XORPEN,     R2_NOTXORPEN,   R2_MERGEPEN,
                        R2_MASKPEN, R2_NOTCOPYPEN, R2_MERGEPENNOT, R2_COPYPEN};
    for (int s = 0; s < count; ++s)
        for (int r = 0; r < 8; ++r)
        {
            SetROP2(dc, rops[r]);
            shapes[s](dc, 2 + r * 25, 2 + s * 24, 22, 21);
        }
    SetROP2(dc, R2_COPYPEN);
}

void RectangleShape(HDC dc, int x, int y, int w, int h)
{
    Rectangle(dc, x, y, x + w, y + h);
}

void PolygonShape(HDC dc, int x, int y, int w, int h)
{
    const POINT star[] = {
        {x + w / 2, y}, {x + w - 2, y + h - 1}, {x, y + h / 3}, {x + w, y + h / 3}, {x + 2, y + h - 1}};
    Polygon(dc, star, 5);
}

void EllipseShape(HDC dc, int x, int y, int w, int h)
{
    Ellipse(dc, x, y, x + w, y + h);
}

void RoundRectShape(HDC dc, int x, int y, int w, int h)
{
    RoundRect(dc, x, y, x + w, y + h, 10, 8);
}

void PieShape(HDC dc, int x, int y, int w, int h)
{
    Pie(dc, x, y, x + w, y + h, x + w, y, x, y + h / 2);
}

void ChordShape(HDC dc, int x, int y, int w, int h)
{
    Chord(dc, x, y, x + w, y + h, x + w, y, x, y + h / 2);
}

const ShapeFunction kStraight[] = {RectangleShape, PolygonShape};
const ShapeFunction kCurved[] = {EllipseShape, RoundRectShape, PieShape, ChordShape};

} // namespace

WINREF_DRAW(ShapePenStyles, 340, 242)
{
    SetBkMode(dc, TRANSPARENT);
    EveryStyle(dc, 1, RGB(0, 0, 160));
}

// Opaque: the gaps of styled pens take the background colour.
WINREF_DRAW(ShapePenStylesOpaque, 340, 242)
{
    SetBkColor(dc, RGB(255, 220, 0));
    EveryStyle(dc, 1, RGB(0, 0, 160));
}

// Clockwise, the styles' patterns run round arcs, pies and chords the other way.
WINREF_DRAW(ShapePenStylesClockwise, 340, 242)
{
    SetBkMode(dc, TRANSPARENT);
    SetArcDirection(dc, AD_CLOCKWISE);
    EveryStyle(dc, 1, RGB(0, 0, 160));
}

// Styles of pens wider than a pixel.
WINREF_DRAW(ShapePenStylesWide, 340, 242)
{
    SetBkMode(dc, TRANSPARENT);
    EveryStyle(dc, 3, RGB(0, 0, 160));
}

// Small shapes, where a style's dash is longer than a side.
WINREF_DRAW(ShapePenStylesSmall, 160, 100)
{
    SetBkColor(dc, RGB(255, 220, 0));
    Selected brush(dc, CreateSolidBrush(RGB(200, 200, 200)));
    for (int i = 0; i < 5; ++i)
    {
        Selected pen(dc, CreatePen(kStyles[i], 1, RGB(0, 0, 160)));
        Shapes(dc, 2, 2 + i * 19, 13, 9, 19);
        Ellipse(dc, 2 + 8 * 19, 2 + i * 19, 2 + 8 * 19 + 6, 2 + i * 19 + 17);
    }
}

WINREF_DRAW(RopFilledStraightShapes, 200, 52)
{
    EveryRop(dc, kStraight, 2, PS_SOLID, 1);
}

WINREF_DRAW(RopFilledStraightShapesWidePen, 200, 52)
{
    EveryRop(dc, kStraight, 2, PS_SOLID, 3);
}

WINREF_DRAW(RopFilledStraightShapesStyledPen, 200, 52)
{
    SetBkColor(dc, RGB(255, 0, 255));
    EveryRop(dc, kStraight, 2, PS_DASHDOT, 1);
}

WINREF_DRAW(RopFilledCurvedShapes, 200, 100)
{
    EveryRop(dc, kCurved, 4, PS_SOLID, 1);
}

WINREF_DRAW(RopFilledCurvedShapesWidePen, 200, 100)
{
    EveryRop(dc, kCurved, 4, PS_SOLID, 3);
}

WINREF_DRAW(RopFilledCurvedShapesStyledPen, 200, 100)
{
    SetBkColor(dc, RGB(255, 0, 255));
    EveryRop(dc, kCurved, 4, PS_DASHDOT, 1);
}

WINREF_DRAW(RopFilledCurvedShapesNullPen, 200, 100)
{
    EveryRop(dc, kCurved, 4, PS_NULL, 1);
}
