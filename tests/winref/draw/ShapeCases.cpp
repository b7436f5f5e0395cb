// Ellipses, arcs, pies, chords and rounded rectangles: markers, meter faces and needles, pie charts.
#include "WinRef.h"

#include <cmath>

namespace
{

// Selects a pen and a brush for the lifetime of the object, then puts the DC's own back.
class Tools
{
public:
    Tools(HDC dc, int penStyle, int penWidth, COLORREF penColour, HBRUSH brush)
        : dc_(dc), pen_(penStyle == PS_NULL ? nullptr : CreatePen(penStyle, penWidth, penColour))
    {
        oldPen_ = SelectObject(dc, pen_ ? static_cast<HGDIOBJ>(pen_) : GetStockObject(NULL_PEN));
        oldBrush_ = SelectObject(dc, brush ? static_cast<HGDIOBJ>(brush) : GetStockObject(NULL_BRUSH));
    }
    ~Tools()
    {
        SelectObject(dc_, oldPen_);
        SelectObject(dc_, oldBrush_);
        if (pen_)
            DeleteObject(pen_);
    }
    Tools(const Tools&) = delete;
    Tools& operator=(const Tools&) = delete;

private:
    HDC dc_;
    HPEN pen_;
    HGDIOBJ oldPen_;
    HGDIOBJ oldBrush_;
};

HBRUSH Grey()
{
    return static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
}

// Ellipses 1..12 pixels wide in a row, square (top) and one pixel taller than wide (bottom).
void SmallEllipses(HDC dc)
{
    int x = 1;
    for (int size = 1; size <= 12; ++size)
    {
        Ellipse(dc, x, 1, x + size, 1 + size);
        Ellipse(dc, x, 15, x + size, 15 + size + 1);
        x += size + 2;
    }
}

// Four shapes, one per quadrant of its own box: from 3 to 12 o'clock, 12 to 9, 9 to 6, 6 to 3
// (counter-clockwise), each radial pair given on the box's axes.
using ArcFunction = BOOL (*)(HDC, int, int, int, int, int, int, int, int);

void Quadrants(HDC dc, ArcFunction shape, int size)
{
    const int step = size + 4;
    for (int q = 0; q < 4; ++q)
    {
        const int left = 2 + (q % 2) * step, top = 2 + (q / 2) * step;
        const int cx = left + size / 2, cy = top + size / 2;
        const POINT axis[4] = {{left + size + 5, cy}, {cx, top - 5}, {left - 5, cy}, {cx, top + size + 5}};
        const POINT from = axis[q], to = axis[(q + 1) % 4];
        shape(dc, left, top, left + size, top + size, from.x, from.y, to.x, to.y);
    }
}

} // namespace

WINREF_DRAW(EllipseSmallSizes, 104, 30)
{
    Tools tools(dc, PS_SOLID, 1, RGB(0, 0, 0), Grey());
    SmallEllipses(dc);
}

// Narrow ellipses, flat and tall.
WINREF_DRAW(EllipseNarrowSizes, 72, 32)
{
    Tools tools(dc, PS_SOLID, 1, RGB(0, 0, 0), Grey());
    const int lengths[] = {8, 15, 22};
    int x = 1;
    for (int across = 1; across <= 5; ++across)
        for (int length = 5; length <= 6; ++length)
        {
            Ellipse(dc, x, 1, x + across, 1 + length);
            x += across + 2;
        }
    int y = 10;
    for (int high = 1; high <= 5; ++high)
    {
        x = 1;
        for (int length : lengths)
        {
            Ellipse(dc, x, y, x + length, y + high);
            x += length + 2;
        }
        y += high + 1;
    }
}

WINREF_DRAW(EllipseSmallHollow, 104, 30)
{
    Tools tools(dc, PS_SOLID, 1, RGB(0, 0, 160), nullptr);
    SmallEllipses(dc);
}

WINREF_DRAW(EllipseSmallNullPen, 104, 30)
{
    Tools tools(dc, PS_NULL, 0, 0, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    SmallEllipses(dc);
}

WINREF_DRAW(EllipseSmallWidePen, 104, 30)
{
    Tools tools(dc, PS_SOLID, 3, RGB(160, 0, 0), Grey());
    SmallEllipses(dc);
}

WINREF_DRAW(EllipseLarge, 64, 48)
{
    Tools tools(dc, PS_SOLID, 1, RGB(0, 0, 0), Grey());
    Ellipse(dc, 3, 4, 60, 44);
    Ellipse(dc, 20, 12, 44, 36);
}

WINREF_DRAW(EllipseWidePens, 72, 40)
{
    {
        Tools tools(dc, PS_SOLID, 4, RGB(0, 128, 0), Grey());
        Ellipse(dc, 3, 3, 33, 37);
    }
    Tools tools(dc, PS_SOLID, 5, RGB(0, 0, 200), nullptr);
    Ellipse(dc, 38, 4, 69, 35);
}

WINREF_DRAW(EllipseInsideFrame, 72, 40)
{
    {
        Tools tools(dc, PS_INSIDEFRAME, 4, RGB(0, 128, 0), Grey());
        Ellipse(dc, 3, 3, 33, 37);
    }
    Tools tools(dc, PS_INSIDEFRAME, 5, RGB(0, 0, 200), nullptr);
    Ellipse(dc, 38, 4, 69, 35);
}

// Corners given in any order describe the same box.
WINREF_DRAW(EllipseReversedCorners, 48, 24)
{
    Tools tools(dc, PS_SOLID, 1, RGB(0, 0, 0), Grey());
    Ellipse(dc, 20, 20, 2, 2);
    Ellipse(dc, 45, 3, 25, 21);
}

WINREF_DRAW(ArcQuadrants, 56, 56)
{
    Tools tools(dc, PS_SOLID, 1, RGB(0, 0, 0), nullptr);
    Quadrants(dc, Arc, 23);
}

WINREF_DRAW(ArcQuadrantsClockwise, 56, 56)
{
    Tools tools(dc, PS_SOLID, 1, RGB(0, 0, 0), nullptr);
    SetArcDirection(dc, AD_CLOCKWISE);
    Quadrants(dc, Arc, 23);
}

WINREF_DRAW(ArcWidePen, 56, 56)
{
    Tools tools(dc, PS_SOLID, 3, RGB(0, 0, 200), nullptr);
    Quadrants(dc, Arc, 22);
}

// A meter's scale: a wide arc over the top of the dial, ends off the axes.
WINREF_DRAW(ArcMeterScale, 64, 40)
{
    Tools tools(dc, PS_SOLID, 2, RGB(0, 0, 0), nullptr);
    Arc(dc, 6, 6, 58, 58, 8, 40, 56, 40);
    Arc(dc, 20, 20, 44, 44, 44, 20, 20, 20);
}

WINREF_DRAW(PieQuadrants, 56, 56)
{
    Tools tools(dc, PS_SOLID, 1, RGB(0, 0, 0), Grey());
    Quadrants(dc, Pie, 23);
}

WINREF_DRAW(PieQuadrantsClockwise, 56, 56)
{
    Tools tools(dc, PS_SOLID, 1, RGB(0, 0, 0), Grey());
    SetArcDirection(dc, AD_CLOCKWISE);
    Quadrants(dc, Pie, 23);
}

WINREF_DRAW(PieSmallNullPen, 40, 40)
{
    Tools tools(dc, PS_NULL, 0, 0, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    Quadrants(dc, Pie, 8);
}

// Without a pen: chords (a quarter, a half) and whole pies, on even and odd boxes.
WINREF_DRAW(ChordAndWholePieNullPen, 180, 60)
{
    Tools tools(dc, PS_NULL, 0, 0, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    int x = 2;
    for (int size : {8, 9, 16, 17})
    {
        Chord(dc, x, 2, x + size, 2 + size, x + size + 5, 2 + size / 2, x + size / 2, -3);
        Chord(dc, x, 22, x + size, 22 + size, x + size + 5, 22 + size / 2, x - 5, 22 + size / 2);
        Pie(dc, x, 40, x + size, 40 + size, x + size + 5, 40 + size / 2, x + size + 5, 40 + size / 2);
        Pie(dc, x + 20, 40, x + 20 + size, 40 + size, x + 20 + size + 2, 40 + size + 2, x + 20, 40);
        x += 40;
    }
}

// A pie chart: slices of one circle, each its own colour, meeting at the centre.
WINREF_DRAW(PieChartSlices, 48, 48)
{
    const POINT ends[] = {{46, 24}, {24, 1}, {3, 12}, {6, 44}, {40, 45}, {46, 24}};
    const COLORREF colours[] = {RGB(200, 0, 0), RGB(0, 160, 0), RGB(0, 0, 200), RGB(200, 200, 0),
                                RGB(0, 200, 200)};
    for (int i = 0; i < 5; ++i)
    {
        HBRUSH brush = CreateSolidBrush(colours[i]);
        {
            Tools tools(dc, PS_SOLID, 1, RGB(0, 0, 0), brush);
            Pie(dc, 4, 4, 45, 45, ends[i].x, ends[i].y, ends[i + 1].x, ends[i + 1].y);
        }
        DeleteObject(brush);
    }
}

// Start and end on the same radial: the whole ellipse.
WINREF_DRAW(PieFullCircle, 32, 32)
{
    Tools tools(dc, PS_SOLID, 1, RGB(0, 0, 0), Grey());
    Pie(dc, 3, 3, 29, 29, 30, 16, 30, 16);
}

WINREF_DRAW(ChordQuadrants, 56, 56)
{
    Tools tools(dc, PS_SOLID, 1, RGB(0, 0, 0), Grey());
    Quadrants(dc, Chord, 23);
}

WINREF_DRAW(ChordQuadrantsClockwise, 56, 56)
{
    Tools tools(dc, PS_SOLID, 1, RGB(0, 0, 0), Grey());
    SetArcDirection(dc, AD_CLOCKWISE);
    Quadrants(dc, Chord, 23);
}

WINREF_DRAW(RoundRectCorners, 96, 32)
{
    Tools tools(dc, PS_SOLID, 1, RGB(0, 0, 0), Grey());
    RoundRect(dc, 2, 2, 22, 30, 4, 4);
    RoundRect(dc, 25, 2, 46, 29, 9, 6);
    RoundRect(dc, 49, 3, 70, 30, 12, 12);
    RoundRect(dc, 73, 2, 94, 30, 30, 40);
}

// Circular corners of the sizes where a quarter of a traced circle and the exact curve part.
WINREF_DRAW(RoundRectCircularCorners, 96, 32)
{
    Tools tools(dc, PS_SOLID, 1, RGB(0, 0, 0), Grey());
    RoundRect(dc, 2, 2, 22, 30, 6, 6);
    RoundRect(dc, 25, 2, 46, 29, 10, 10);
    RoundRect(dc, 49, 3, 70, 30, 13, 13);
    RoundRect(dc, 73, 2, 94, 30, 16, 16);
}

WINREF_DRAW(RoundRectWidePen, 64, 32)
{
    Tools tools(dc, PS_SOLID, 3, RGB(0, 0, 200), Grey());
    RoundRect(dc, 3, 3, 29, 29, 10, 10);
    Tools hollow(dc, PS_SOLID, 4, RGB(200, 0, 0), nullptr);
    RoundRect(dc, 34, 4, 61, 28, 8, 12);
}

// A flat ellipse: the radials to the top corners meet it away from the corners' own directions.
WINREF_DRAW(ArcFlatEllipse, 64, 48)
{
    Tools tools(dc, PS_SOLID, 1, RGB(0, 0, 0), Grey());
    Arc(dc, 0, 0, 61, 21, 60, 0, 0, 0);
    Pie(dc, 0, 24, 61, 45, 60, 24, 0, 24);
}

namespace
{

// Every ellipse from 1 by 1 to 16 by 16 pixels, a column per width and a row per height, outlined.
// (Filled, the reference implementation paints stray brush pixels beside some narrow ones,
// differently from run to run.)
void EverySize(HDC dc)
{
    int y = 1;
    for (int h = 1; h <= 16; ++h)
    {
        int x = 1;
        for (int w = 1; w <= 16; ++w)
        {
            Ellipse(dc, x, y, x + w, y + h);
            x += w + 2;
        }
        y += h + 2;
    }
}

} // namespace

WINREF_DRAW(EllipseEverySizeHollow, 170, 170)
{
    Tools tools(dc, PS_SOLID, 1, RGB(0, 0, 160), nullptr);
    EverySize(dc);
}

namespace
{

// Arcs, chords and pies on a flat ellipse 61 by 21 whose radials, given at or far outside the box
// (relative to its top-left corner), meet it away from where they point: a row per pair.
struct Radials
{
    int x3, y3, x4, y4;
};

void FlatRadials(HDC dc, const Radials* radials, int count)
{
    Tools tools(dc, PS_SOLID, 1, RGB(0, 0, 0), Grey());
    for (int i = 0, y = 2; i < count; ++i, y += 26)
    {
        const Radials& r = radials[i];
        Arc(dc, 2, y, 63, y + 21, 2 + r.x3, y + r.y3, 2 + r.x4, y + r.y4);
        Chord(dc, 66, y, 127, y + 21, 66 + r.x3, y + r.y3, 66 + r.x4, y + r.y4);
        Pie(dc, 130, y, 191, y + 21, 130 + r.x3, y + r.y3, 130 + r.x4, y + r.y4);
    }
}

} // namespace

WINREF_DRAW(ArcFlatEllipseRadials, 194, 130)
{
    const Radials radials[] = {
        {60, 0, 0, 0}, {0, 20, 60, 20}, {90, -30, -30, -30}, {-30, 50, 90, 50}, {60, 20, 60, 0}};
    FlatRadials(dc, radials, 5);
}

WINREF_DRAW(ArcFlatEllipseRadialsMore, 194, 130)
{
    const Radials radials[] = {
        {0, 0, 0, 20}, {120, 5, -60, 5}, {30, -40, 30, 60}, {45, -10, 5, 30}, {70, 15, -10, 5}};
    FlatRadials(dc, radials, 5);
}

// Narrower flat ellipses and tall ones, radials through the box's corners.
WINREF_DRAW(ArcNarrowEllipseCorners, 200, 120)
{
    Tools tools(dc, PS_SOLID, 1, RGB(0, 0, 0), Grey());
    const SIZE sizes[] = {{41, 11}, {31, 7}, {25, 5}, {11, 41}, {7, 31}};
    int x = 2;
    for (const SIZE& s : sizes)
    {
        const int w = s.cx, h = s.cy;
        Arc(dc, x, 2, x + w, 2 + h, x + w - 1, 2, x, 2);
        Chord(dc, x, 50, x + w, 50 + h, x + w - 1, 50, x, 50 + h - 1);
        x += w + 3;
    }
}

// Arcs and chords on flat and tall ellipses, even and odd, with radials spread around and beyond
// their boxes (a fixed list made by a small generator, the same in both builds).
WINREF_DRAW(ArcRadialsAroundFlatEllipses, 256, 200)
{
    Tools tools(dc, PS_SOLID, 1, RGB(0, 0, 0), Grey());
    unsigned seed = 12345;
    auto next = [&](int range)
    {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 16) % static_cast<unsigned>(range));
    };
    auto shape = [&](int i, int x, int y, int w, int h)
    {
        const int x3 = x - 40 + next(w + 80), y3 = y - 30 + next(h + 60);
        const int x4 = x - 40 + next(w + 80), y4 = y - 30 + next(h + 60);
        if (i % 2)
            Chord(dc, x, y, x + w, y + h, x3, y3, x4, y4);
        else
            Arc(dc, x, y, x + w, y + h, x3, y3, x4, y4);
    };
    // Flat ones, three to a row (61 or 60 by 21 or 20, 45 or 44 by 9 or 10).
    const SIZE flat[] = {{61, 21}, {60, 20}, {45, 9}, {44, 10}};
    for (int i = 0; i < 24; ++i)
    {
        const SIZE s = flat[i % 4];
        shape(i, 2 + (i % 3) * 64, 2 + (i / 3) * 24, s.cx, s.cy);
    }
    // Tall ones in a column of their own.
    const SIZE tall[] = {{21, 61}, {20, 60}, {9, 45}};
    for (int i = 0; i < 3; ++i)
        shape(i, 200 + (i % 2) * 26, 2 + i * 64, tall[i].cx, tall[i].cy);
}

namespace
{

// Arcs (or pies, chords) a radian long on one ellipse size, their start radials five degrees
// apart all the way round (offset by `base` degrees, so none lies on an axis), far outside the box.

void AllRound(HDC dc, ArcFunction shape, int w, int h, int base)
{
    Tools tools(dc, PS_SOLID, 1, RGB(0, 0, 0), Grey());
    for (int k = 0; k < 72; ++k)
    {
        const int l = 2 + (k % 9) * (w + 4), t = 2 + (k / 9) * (h + 4);
        const double a = (k * 5 + base) * 3.14159265358979 / 180, b = a + 1.0;
        const double cx = l + w / 2.0, cy = t + h / 2.0;
        auto at = [](double v) { return static_cast<int>(std::lround(v)); };
        shape(dc, l, t, l + w, t + h, at(cx + 300 * std::cos(a)), at(cy - 300 * std::sin(a)),
              at(cx + 300 * std::cos(b)), at(cy - 300 * std::sin(b)));
    }
}

// Each shape all round one ellipse size.
struct AllRoundCase
{
    const char* name;
    ArcFunction shape;
    int w, h, base;
    bool clockwise;
    int width, height;
};

const AllRoundCase kAllRound[] = {
    {"ArcAllRoundEven", Arc, 38, 30, 1, false, 400, 300},
    {"ArcAllRoundFlatEven", Arc, 60, 20, 2, false, 600, 200},
    {"ArcAllRoundOdd", Arc, 41, 21, 3, false, 420, 220},
    {"ArcAllRoundTallOdd", Arc, 29, 61, 4, false, 300, 600},
    {"ChordAllRoundEven", Chord, 38, 30, 3, false, 400, 300},
    {"ChordAllRoundFlatOdd", Chord, 61, 19, 1, false, 600, 200},
    {"PieAllRoundFlatEven", Pie, 60, 20, 4, false, 600, 200},
    {"PieAllRoundTallOdd", Pie, 29, 61, 2, false, 300, 600},
    {"ChordAllRoundClockwise", Chord, 38, 30, 2, true, 400, 300},
    {"PieAllRoundClockwise", Pie, 41, 21, 1, true, 420, 220},
};

void DrawAllRound(HDC dc, const AllRoundCase& c)
{
    if (c.clockwise)
        SetArcDirection(dc, AD_CLOCKWISE);
    AllRound(dc, c.shape, c.w, c.h, c.base);
}

} // namespace

WINREF_TABLE(kAllRound, DrawAllRound);
