// Every pen style on every shape, and raster operations on filled shapes: markers, pie charts and
// meter faces drawn with dashed outlines, and shapes flashed by inverting them.
#include "WinRef.h"

namespace
{

using winref::Bands;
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

// Filled shapes by one raster op, a column per op; a row per shape and pen given.
using ShapeFunction = void (*)(HDC, int, int, int, int);

struct RopRow
{
    ShapeFunction shape;
    int penStyle, penWidth;
};

void EveryRop(HDC dc, const RopRow* rows, int count)
{
    Bands(dc, 200, 24 * count + 4);
    SetBkColor(dc, RGB(255, 0, 255));
    Selected brush(dc, CreateSolidBrush(RGB(0, 200, 255)));
    const int rops[] = {R2_NOT,     R2_XORPEN,     R2_NOTXORPEN,   R2_MERGEPEN,
                        R2_MASKPEN, R2_NOTCOPYPEN, R2_MERGEPENNOT, R2_COPYPEN};
    for (int s = 0; s < count; ++s)
    {
        Selected pen(dc, CreatePen(rows[s].penStyle, rows[s].penWidth, RGB(255, 255, 0)));
        for (int r = 0; r < 8; ++r)
        {
            SetROP2(dc, rops[r]);
            rows[s].shape(dc, 2 + r * 25, 2 + s * 24, 22, 21);
        }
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

// Clockwise, the styles' patterns run round the shapes the other way.
WINREF_DRAW(ShapePenStylesClockwise, 340, 242)
{
    SetBkColor(dc, RGB(255, 220, 0));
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

// A filled shape's fill and outline meet without overlapping: each pixel takes the raster op once.
WINREF_DRAW(RopFilledRectangles, 200, 76)
{
    const RopRow rows[] = {
        {RectangleShape, PS_SOLID, 1}, {RectangleShape, PS_DASHDOT, 1}, {RectangleShape, PS_NULL, 1}};
    EveryRop(dc, rows, 3);
}

WINREF_DRAW(RopFilledPolygons, 200, 52)
{
    const RopRow rows[] = {{PolygonShape, PS_SOLID, 1}, {PolygonShape, PS_DASHDOT, 1}};
    EveryRop(dc, rows, 2);
}

WINREF_DRAW(RopFilledCurvedShapes, 200, 196)
{
    const RopRow rows[] = {{EllipseShape, PS_SOLID, 1},   {RoundRectShape, PS_SOLID, 1},
                           {PieShape, PS_SOLID, 1},       {ChordShape, PS_SOLID, 1},
                           {EllipseShape, PS_DASHDOT, 1}, {RoundRectShape, PS_DASHDOT, 1},
                           {PieShape, PS_DASHDOT, 1},     {ChordShape, PS_DASHDOT, 1}};
    EveryRop(dc, rows, 8);
}

// Wide pens and no pen at all, on every filled shape.
WINREF_DRAW(RopFilledShapesWidePen, 200, 148)
{
    const RopRow rows[] = {{RectangleShape, PS_SOLID, 3}, {PolygonShape, PS_SOLID, 3},
                           {EllipseShape, PS_SOLID, 3},   {RoundRectShape, PS_SOLID, 3},
                           {PieShape, PS_SOLID, 3},       {ChordShape, PS_SOLID, 3}};
    EveryRop(dc, rows, 6);
}

WINREF_DRAW(RopFilledShapesNullPen, 200, 124)
{
    const RopRow rows[] = {{PolygonShape, PS_NULL, 1},
                           {EllipseShape, PS_NULL, 1},
                           {RoundRectShape, PS_NULL, 1},
                           {PieShape, PS_NULL, 1},
                           {ChordShape, PS_NULL, 1}};
    EveryRop(dc, rows, 5);
}
