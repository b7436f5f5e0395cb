// Windows' raster rules on image devices, pixel for pixel: which pixels lines, shapes, polygons,
// regions, fills and blits cover, written down from the rules rather than read off a renderer.
#include <gtest/gtest.h>

#include "testkit/Canvas.h"
#include "win32/gdi.h"
#include "win32/user.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace
{

using kel::testkit::Canvas;
using Rows = std::vector<std::string>;

constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);

RECT Box(int l, int t, int r, int b)
{
    return RECT{l, t, r, b};
}

bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string Text(const RECT& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

// Whether the ink is symmetric about the middle of `box` left to right (and top to bottom).
bool Symmetric(const Canvas& canvas, const RECT& box, bool vertically = true)
{
    for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x)
        {
            const COLORREF c = canvas.At(x, y);
            if (c != canvas.At(box.left + box.right - 1 - x, y) ||
                (vertically && c != canvas.At(x, box.top + box.bottom - 1 - y)))
                return false;
        }
    return true;
}

// Ink pixels with fewer than two inked neighbours (of eight): the stray spikes of a bad outline.
int LoosePixels(const Canvas& canvas)
{
    int loose = 0;
    for (int y = 0; y < canvas.Height(); ++y)
        for (int x = 0; x < canvas.Width(); ++x)
        {
            if (canvas.At(x, y) != kBlack)
                continue;
            int neighbours = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    neighbours += (dx || dy) && canvas.At(x + dx, y + dy) == kBlack;
            loose += neighbours < 2;
        }
    return loose;
}

// ---- Lines

struct LineCase
{
    const char* name;
    std::vector<POINT> points;
    Rows rows; // over (0, 0) .. (w, h)
};

TEST(RasterLines, DrawTheStartPointAndLeaveOutTheEndInEveryDirection)
{
    const LineCase cases[] = {
        {"rightwards", {{1, 1}, {5, 1}}, {"......", ".####.", "......"}},
        {"leftwards", {{5, 1}, {1, 1}}, {"......", "..####", "......"}},
        {"one pixel leftwards", {{5, 1}, {4, 1}}, {"......", ".....#", "......"}},
        {"upwards", {{1, 4}, {1, 0}}, {"..", ".#", ".#", ".#", ".#"}},
        {"downwards", {{1, 0}, {1, 4}}, {".#", ".#", ".#", ".#", ".."}},
        {"diagonal up-left", {{3, 3}, {0, 0}}, {"....", ".#..", "..#.", "...#"}},
        // Exactly between two pixels, x-major lines take the upper one, y-major the left one,
        // whichever way they run.
        {"x-major tie forwards", {{0, 0}, {4, 1}}, {"###..", "...#."}},
        {"x-major tie backwards", {{4, 1}, {0, 0}}, {".##..", "...##"}},
        {"y-major tie forwards", {{0, 0}, {1, 4}}, {"#.", "#.", "#.", ".#", ".."}},
        {"y-major tie backwards", {{1, 4}, {0, 0}}, {"..", "#.", "#.", ".#", ".#"}},
        {"shallow slope", {{0, 0}, {7, 2}}, {"##......", "..####..", "......#."}},
        {"polyline joints once", {{0, 0}, {3, 0}, {3, 2}, {0, 2}}, {"####", "...#", ".###"}},
        {"up and down one column",
         {{1, 1}, {1, 5}, {1, 2}, {1, 6}, {3, 6}},
         {"....", ".#..", ".#..", ".#..", ".#..", ".#..", ".##.", "...."}},
    };
    for (const LineCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Canvas canvas(16, 8);
        Polyline(canvas.Dc(), c.points.data(), static_cast<int>(c.points.size()));
        EXPECT_EQ(canvas.Rows(0, 0, static_cast<int>(c.rows[0].size()), static_cast<int>(c.rows.size())),
                  c.rows);
    }
}

// The pixels the rule gives a one-pixel line from a to b: one per step along the longer axis (x when
// both are as long), the pixel nearest the line, a half going to the smaller coordinate; a is drawn,
// b is not.
std::vector<POINT> RulePixels(POINT a, POINT b)
{
    const int64_t dx = b.x - a.x, dy = b.y - a.y;
    const bool xMajor = std::llabs(dx) >= std::llabs(dy);
    const int64_t length = xMajor ? std::llabs(dx) : std::llabs(dy);
    const int64_t along = xMajor ? (dx < 0 ? -1 : 1) : (dy < 0 ? -1 : 1);
    const int64_t from = xMajor ? a.y : a.x, drift = xMajor ? dy : dx;
    auto ceilDiv = [](int64_t p, int64_t q) { return p >= 0 ? (p + q - 1) / q : -((-p) / q); };
    std::vector<POINT> pixels;
    for (int64_t i = 0; i < length; ++i)
    {
        // The minor coordinate from + drift * i / length, rounded half down: ceil(v - 1/2).
        const int64_t minor = ceilDiv(2 * (from * length + drift * i) - length, 2 * length);
        const int64_t major = (xMajor ? a.x : a.y) + along * i;
        pixels.push_back(xMajor ? POINT{static_cast<LONG>(major), static_cast<LONG>(minor)}
                                : POINT{static_cast<LONG>(minor), static_cast<LONG>(major)});
    }
    return pixels;
}

TEST(RasterLines, SolidLinesLightTheNearestPixelOfEachStepAlsoWhenClipped)
{
    // From the middle of a 48 x 48 canvas to every point of a larger square, long and short, steep
    // and shallow, partly off the canvas, and to every point at most one pixel off its row or
    // column (a dense curve's lines); and again within a clip rectangle.
    const POINT a{24, 21};
    std::vector<POINT> ends;
    for (int ey = -60; ey <= 108; ey += 3)
        for (int ex = -60; ex <= 108; ex += 5)
            ends.push_back(POINT{ex, ey});
    for (int along = -30; along <= 30; ++along)
        for (int across = -1; across <= 1; ++across)
        {
            ends.push_back(POINT{a.x + along, a.y + across});
            ends.push_back(POINT{a.x + across, a.y + along});
        }
    for (const bool clipped : {false, true})
    {
        SCOPED_TRACE(clipped ? "clipped to 10,6 - 37,41" : "on the whole canvas");
        const RECT clip = clipped ? Box(10, 6, 37, 41) : Box(0, 0, 48, 48);
        int lines = 0, wrong = 0;
        for (const POINT& b : ends)
        {
            if (wrong > 0)
                break;
            Canvas canvas(48, 48);
            if (clipped)
                IntersectClipRect(canvas.Dc(), clip.left, clip.top, clip.right, clip.bottom);
            MoveToEx(canvas.Dc(), a.x, a.y, nullptr);
            LineTo(canvas.Dc(), b.x, b.y);
            Canvas expected(48, 48);
            for (const POINT& p : RulePixels(a, b))
                if (p.x >= clip.left && p.x < clip.right && p.y >= clip.top && p.y < clip.bottom)
                    SetPixel(expected.Dc(), p.x, p.y, kBlack);
            ++lines;
            if (canvas.Rows(0, 0, 48, 48) != expected.Rows(0, 0, 48, 48))
            {
                ++wrong;
                ADD_FAILURE() << "line to " << b.x << "," << b.y;
            }
        }
        EXPECT_GT(lines, 1000);
    }
}

TEST(RasterLines, ADenseCurveLightsThePixelsOfEachOfItsLines)
{
    // A curve of a point or none a column, zig-zagging up and down (runs down one column joined
    // from line to line), running off the canvas and back: the pixels of its lines one by one.
    std::vector<POINT> curve;
    uint32_t s = 7;
    POINT at{-3, 20};
    for (int i = 0; i < 400; ++i)
    {
        curve.push_back(at);
        s = s * 1664525u + 1013904223u;
        at.x += (s >> 30) == 0 ? 1 : 0; // a column on, one time in four
        if (i == 200)
            at.x = -2; // and back over the same columns
        at.y = std::clamp<LONG>(at.y + static_cast<LONG>((s >> 8) % 25) - 12, -8, 56);
    }
    Canvas canvas(48, 48);
    Polyline(canvas.Dc(), curve.data(), static_cast<int>(curve.size()));
    Canvas expected(48, 48);
    for (size_t i = 0; i + 1 < curve.size(); ++i)
        for (const POINT& p : RulePixels(curve[i], curve[i + 1]))
            if (p.x >= 0 && p.x < 48 && p.y >= 0 && p.y < 48)
                SetPixel(expected.Dc(), p.x, p.y, kBlack);
    EXPECT_EQ(canvas.Rows(0, 0, 48, 48), expected.Rows(0, 0, 48, 48));
}

TEST(RasterLines, XorLinesBackAndForthAndAcrossCancelExactly)
{
    Canvas canvas(24, 12);
    HDC dc = canvas.Dc();
    SetROP2(dc, R2_XORPEN);
    SelectObject(dc, GetStockObject(WHITE_PEN));
    // There and back: the start of each leg is drawn, its end is not, so only the two turning
    // points are inverted once.
    const POINT there[] = {{2, 2}, {9, 2}, {2, 2}};
    Polyline(dc, there, 3);
    EXPECT_EQ(canvas.Rows(0, 2, 12, 1), Rows{"..#......#.."});
    // The same down a column and back.
    const POINT down[] = {{0, 2}, {0, 9}, {0, 2}};
    Polyline(dc, down, 3);
    EXPECT_EQ(canvas.Rows(0, 1, 1, 10), (Rows{".", "#", ".", ".", ".", ".", ".", ".", "#", "."}));
    // Crossing lines drawn each way invert their crossing twice.
    for (const auto& [a, b] : {std::pair{POINT{20, 5}, POINT{12, 5}}, std::pair{POINT{16, 9}, POINT{16, 1}}})
    {
        MoveToEx(dc, a.x, a.y, nullptr);
        LineTo(dc, b.x, b.y);
    }
    EXPECT_EQ(canvas.At(16, 5), kWhite);
    EXPECT_EQ(canvas.At(20, 5), kBlack);
    EXPECT_EQ(canvas.At(12, 5), kWhite);
    EXPECT_EQ(canvas.At(16, 9), kBlack);
    EXPECT_EQ(canvas.At(16, 1), kWhite);
}

TEST(RasterLines, DashesRunFromTheStartPointAndOnAcrossJoints)
{
    Canvas canvas(24, 8);
    HDC dc = canvas.Dc();
    SetBkMode(dc, TRANSPARENT);
    HPEN dot = CreatePen(PS_DOT, 1, kBlack);
    SelectObject(dc, dot);
    // Three on, three off, counted from (20, 1) leftwards.
    MoveToEx(dc, 20, 1, nullptr);
    LineTo(dc, 0, 1);
    EXPECT_EQ(canvas.Rows(0, 1, 21, 1), Rows{".##...###...###...###"});
    // A polyline carries the pattern round its corner.
    const POINT corner[] = {{0, 4}, {4, 4}, {4, 8}};
    Polyline(dc, corner, 3);
    EXPECT_EQ(canvas.Rows(0, 4, 5, 4), (Rows{"###..", ".....", "....#", "....#"}));
    // OPAQUE fills the gaps with the background colour.
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, RGB(0, 0, 255));
    MoveToEx(dc, 0, 6, nullptr);
    LineTo(dc, 3, 6);
    EXPECT_EQ(canvas.At(2, 6), kBlack);
    EXPECT_EQ(canvas.At(3, 6), kWhite) << "the end point stays out";
    MoveToEx(dc, 0, 7, nullptr);
    LineTo(dc, 4, 7);
    EXPECT_EQ(canvas.At(3, 7), RGB(0, 0, 255));
    SelectObject(dc, GetStockObject(BLACK_PEN));
    DeleteObject(dot);
}

TEST(RasterLines, WidePensCoverTheirWidthWithTheirCaps)
{
    struct Case
    {
        const char* name;
        DWORD style;
        int width;
        Rows rows; // columns 0..11, rows 2..8, of a line (3, 5) -> (9, 5)
    };
    const Case cases[] = {
        {"flat, odd width",
         PS_ENDCAP_FLAT,
         3,
         {"............", "............", "...######...", "...######...", "...######...", "............",
          "............"}},
        {"flat, even width: half a pixel up",
         PS_ENDCAP_FLAT,
         2,
         {"............", "............", "...######...", "...######...", "............", "............",
          "............"}},
        {"square: a whole pixel past either end",
         PS_ENDCAP_SQUARE,
         3,
         {"............", "............", "..########..", "..########..", "..########..", "............",
          "............"}},
        {"round",
         PS_ENDCAP_ROUND,
         5,
         {"............", "..#########.", ".###########", ".###########", ".###########", "..#########.",
          "............"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Canvas canvas(12, 12);
        const LOGBRUSH brush{BS_SOLID, kBlack, 0};
        HPEN pen =
            ExtCreatePen(PS_GEOMETRIC | PS_SOLID | c.style, static_cast<DWORD>(c.width), &brush, 0, nullptr);
        SelectObject(canvas.Dc(), pen);
        MoveToEx(canvas.Dc(), 3, 5, nullptr);
        LineTo(canvas.Dc(), 9, 5);
        EXPECT_EQ(canvas.Rows(0, 2, 12, 7), c.rows);
        SelectObject(canvas.Dc(), GetStockObject(BLACK_PEN));
        DeleteObject(pen);
    }
}

// ---- Polygons

TEST(RasterPolygons, FillThePixelsWhoseTopLeftCornersAreInsideByTheFillMode)
{
    Canvas canvas(16, 16);
    HDC dc = canvas.Dc();
    SelectObject(dc, GetStockObject(NULL_PEN));
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    const POINT triangle[] = {{0, 0}, {6, 0}, {0, 6}};
    Polygon(dc, triangle, 3);
    EXPECT_EQ(canvas.Rows(0, 0, 7, 7),
              (Rows{"######.", "#####..", "####...", "###....", "##.....", "#......", "......."}));
    // A square wound twice: a hole when alternating, filled when winding.
    const POINT nested[] = {{8, 8}, {14, 8}, {14, 14}, {8, 14}, {10, 10}, {12, 10}, {12, 12}, {10, 12}};
    const INT counts[] = {4, 4};
    PolyPolygon(dc, nested, counts, 2);
    EXPECT_EQ(canvas.At(11, 11), kWhite);
    EXPECT_EQ(canvas.At(9, 9), kBlack);
    SetPolyFillMode(dc, WINDING);
    PolyPolygon(dc, nested, counts, 2);
    EXPECT_EQ(canvas.At(11, 11), kBlack);
    EXPECT_TRUE(SameRect(canvas.InkBounds(), Box(0, 0, 14, 14))) << Text(canvas.InkBounds());
}

// ---- Ellipses, round rectangles, arcs

TEST(RasterShapes, EllipsesCoverTheirBoxAsWindowsDrawsThem)
{
    struct Case
    {
        const char* name;
        RECT box;
        int style; // PS_NULL: a null pen and a black brush
        int width;
        RECT ink; // what is drawn
    };
    const Case cases[] = {
        {"one-pixel pen: the whole box", Box(2, 2, 62, 42), PS_SOLID, 1, Box(2, 2, 62, 42)},
        {"odd box", Box(3, 5, 40, 30), PS_SOLID, 1, Box(3, 5, 40, 30)},
        {"null pen: the pixels a one-pixel pen's covers", Box(2, 2, 62, 42), PS_NULL, 0, Box(2, 2, 62, 42)},
        {"small circle", Box(10, 10, 17, 17), PS_SOLID, 1, Box(10, 10, 17, 17)},
        {"wide pen: centred on the outline", Box(4, 4, 44, 34), PS_SOLID, 5, Box(2, 2, 46, 36)},
        {"inside-frame pen: within the box", Box(4, 4, 44, 34), PS_INSIDEFRAME, 5, Box(4, 4, 44, 34)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Canvas canvas(64, 48);
        HDC dc = canvas.Dc();
        HPEN pen = CreatePen(c.style, c.width, kBlack);
        SelectObject(dc, pen);
        SelectObject(dc, GetStockObject(c.style != PS_NULL ? NULL_BRUSH : BLACK_BRUSH));
        Ellipse(dc, c.box.left, c.box.top, c.box.right, c.box.bottom);
        EXPECT_TRUE(SameRect(canvas.InkBounds(), c.ink)) << Text(canvas.InkBounds());
        // A wide pen is a wide line through the outline's pixels in turn: not quite symmetric.
        if (c.width <= 1)
        {
            EXPECT_TRUE(Symmetric(canvas, c.ink));
        }
        EXPECT_EQ(LoosePixels(canvas), 0) << "no spikes";
        SelectObject(dc, GetStockObject(BLACK_PEN));
        DeleteObject(pen);
    }
    // Small circles exactly.
    Canvas canvas(16, 8);
    HDC dc = canvas.Dc();
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    Ellipse(dc, 0, 0, 5, 5);
    Ellipse(dc, 6, 0, 13, 7);
    EXPECT_EQ(canvas.Rows(0, 0, 13, 7),
              (Rows{".###....###..", "#...#..#...#.", "#...#.#.....#", "#...#.#.....#", ".###..#.....#",
                    ".......#...#.", "........###.."}));
}

TEST(RasterShapes, NarrowTallEllipsesEndWhereTheirTraceLeavesTheMiddleColumn)
{
    // Up to seven pixels long the middle column reaches the box; longer ones leave its ends empty.
    struct Case
    {
        int width, height;
        Rows rows;
    };
    const Case cases[] = {
        {3, 5, {".#.", "#.#", "#.#", "#.#", ".#."}},
        {3, 7, {".#.", "#.#", "#.#", "#.#", "#.#", "#.#", ".#."}},
        {3, 8, {"...", ".#.", "#.#", "#.#", "#.#", "#.#", ".#.", "..."}},
        {4, 6, {".##.", "#..#", "#..#", "#..#", "#..#", ".##."}},
        {4, 7, {"....", ".##.", "#..#", "#..#", "#..#", ".##.", "...."}},
        {3,
         15,
         {"...", "...", ".#.", "#.#", "#.#", "#.#", "#.#", "#.#", "#.#", "#.#", "#.#", "#.#", ".#.", "...",
          "..."}},
        {4,
         13,
         {"....", ".##.", ".##.", "#..#", "#..#", "#..#", "#..#", "#..#", "#..#", "#..#", ".##.", ".##.",
          "...."}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        Canvas canvas(8, 20);
        SelectObject(canvas.Dc(), GetStockObject(NULL_BRUSH));
        Ellipse(canvas.Dc(), 1, 1, 1 + c.width, 1 + c.height);
        EXPECT_EQ(canvas.Rows(1, 1, c.width, c.height), c.rows);
    }
}

TEST(RasterShapes, InteriorsMeetTheOutlineWithoutOverlap)
{
    // Inverting pen and brush leave a pixel inverted once unless the fill overlaps the outline.
    struct Case
    {
        const char* name;
        void (*draw)(HDC);
    };
    const Case shapes[] = {
        {"ellipse", [](HDC dc) { Ellipse(dc, 2, 2, 40, 30); }},
        {"round rectangle", [](HDC dc) { RoundRect(dc, 30, 20, 62, 46, 12, 10); }},
        {"rectangle", [](HDC dc) { Rectangle(dc, 5, 33, 20, 45); }},
        {"pie", [](HDC dc) { Pie(dc, 22, 2, 62, 38, 62, 2, 22, 2); }},
        {"chord", [](HDC dc) { Chord(dc, 2, 16, 48, 47, 48, 16, 2, 47); }},
        {"polygon",
         [](HDC dc)
         {
             const POINT star[] = {{30, 2}, {48, 45}, {3, 17}, {58, 17}, {12, 45}};
             Polygon(dc, star, 5);
         }},
    };
    for (int width : {1, 4})
        for (const Case& shape : shapes)
        {
            SCOPED_TRACE(std::string(shape.name) + ", width " + std::to_string(width));
            Canvas inverted(64, 48), copied(64, 48);
            SetROP2(inverted.Dc(), R2_XORPEN);
            HPEN white = CreatePen(PS_SOLID, width, kWhite), black = CreatePen(PS_SOLID, width, kBlack);
            SelectObject(inverted.Dc(), white);
            SelectObject(inverted.Dc(), GetStockObject(WHITE_BRUSH));
            SelectObject(copied.Dc(), black);
            SelectObject(copied.Dc(), GetStockObject(BLACK_BRUSH));
            shape.draw(inverted.Dc());
            shape.draw(copied.Dc());
            EXPECT_EQ(inverted.Count(kBlack), copied.Count(kBlack));
            EXPECT_EQ(inverted.Pixels().pixels, copied.Pixels().pixels);
            SelectObject(inverted.Dc(), GetStockObject(BLACK_PEN));
            SelectObject(copied.Dc(), GetStockObject(BLACK_PEN));
            DeleteObject(white);
            DeleteObject(black);
        }
}

TEST(RasterShapes, AFilledEllipseTakesARasterOpOncePerPixel)
{
    // The brush fills inside the outline, not under it: R2_NOT inverts the outline once, like the
    // inside, rather than twice (which would leave a white ring).
    Canvas canvas(9, 7);
    HDC dc = canvas.Dc();
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    SetROP2(dc, R2_NOT);
    Ellipse(dc, 1, 1, 8, 6);
    EXPECT_EQ(canvas.Rows(0, 0, 9, 7), (Rows{".........", "...###...", ".#######.", ".#######.", ".#######.",
                                             "...###...", "........."}));
}

TEST(RasterShapes, RoundRectCornersAreQuartersOfTheirEllipse)
{
    Canvas canvas(16, 12);
    HDC dc = canvas.Dc();
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    RoundRect(dc, 0, 0, 12, 9, 5, 5);
    EXPECT_EQ(canvas.Rows(0, 0, 12, 9),
              (Rows{".##########.", "#..........#", "#..........#", "#..........#", "#..........#",
                    "#..........#", "#..........#", "#..........#", ".##########."}));
}

TEST(RasterShapes, ArcsStartAndEndWhereTheRadialsMeetAFlatEllipse)
{
    Canvas canvas(64, 24);
    HDC dc = canvas.Dc();
    // Centre (30, 10), radii 30 and 10: the rays to the top corners meet the outline near
    // (30 +- 21.2, 10 - 7.1).
    // The arc starts on the outline's pixel at its first radial and stops short of the one at its
    // last: it is not symmetric.
    Arc(dc, 0, 0, 61, 21, 60, 0, 0, 0);
    EXPECT_TRUE(SameRect(canvas.InkBounds(), Box(11, 0, 52, 4))) << Text(canvas.InkBounds());
    // Pies close the arc through the centre, chords straight across.
    Canvas pie(64, 24);
    SelectObject(pie.Dc(), GetStockObject(NULL_BRUSH));
    Pie(pie.Dc(), 0, 0, 61, 21, 60, 0, 0, 0);
    EXPECT_EQ(pie.At(30, 10), kBlack);
    EXPECT_TRUE(SameRect(pie.InkBounds(), Box(10, 0, 52, 11))) << Text(pie.InkBounds());
    Canvas chord(64, 24);
    SelectObject(chord.Dc(), GetStockObject(BLACK_BRUSH));
    Chord(chord.Dc(), 0, 0, 61, 21, 60, 0, 0, 0);
    EXPECT_EQ(chord.At(30, 10), kWhite);
    EXPECT_EQ(chord.At(30, 2), kBlack);
    // Clockwise, the same radials take the rest of the ellipse.
    Canvas rest(64, 24);
    SetArcDirection(rest.Dc(), AD_CLOCKWISE);
    Arc(rest.Dc(), 0, 0, 61, 21, 60, 0, 0, 0);
    EXPECT_TRUE(SameRect(rest.InkBounds(), Box(0, 3, 61, 21))) << Text(rest.InkBounds());
}

TEST(RasterShapes, AOneByOneRectangleDrawsNothing)
{
    Canvas canvas(8, 8);
    Rectangle(canvas.Dc(), 3, 3, 4, 4);
    EXPECT_EQ(canvas.Count(kWhite), 64);
    Rectangle(canvas.Dc(), 3, 3, 4, 6);
    EXPECT_EQ(canvas.Rows(3, 2, 1, 5), (Rows{".", "#", "#", "#", "."}));
}

// ---- Regions

// A penless round rectangle is a pixel smaller each way, a penless ellipse is not: an elliptic
// region holds the pixels of a penless ellipse in a box a pixel smaller.
TEST(RasterRegions, EllipticAndRoundRegionsHoldThePixelsAPenlessShapeFills)
{
    struct Case
    {
        RECT box;
        int cw, ch; // 0: an ellipse
    };
    const Case cases[] = {{Box(2, 2, 30, 20), 0, 0}, {Box(5, 3, 12, 10), 0, 0}, {Box(1, 1, 40, 30), 10, 8}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Text(c.box));
        HRGN region = c.cw ? CreateRoundRectRgn(c.box.left, c.box.top, c.box.right, c.box.bottom, c.cw, c.ch)
                           : CreateEllipticRgn(c.box.left, c.box.top, c.box.right, c.box.bottom);
        RECT bounds{};
        GetRgnBox(region, &bounds);
        EXPECT_TRUE(SameRect(bounds, Box(c.box.left, c.box.top, c.box.right - 1, c.box.bottom - 1)))
            << Text(bounds);
        Canvas filled(48, 32), drawn(48, 32);
        FillRgn(filled.Dc(), region, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        SelectObject(drawn.Dc(), GetStockObject(NULL_PEN));
        SelectObject(drawn.Dc(), GetStockObject(BLACK_BRUSH));
        // Without a pen, round rectangles and ellipses keep their boxes (only rectangles lose a pixel).
        c.cw ? RoundRect(drawn.Dc(), c.box.left, c.box.top, c.box.right - 1, c.box.bottom - 1, c.cw, c.ch)
             : Ellipse(drawn.Dc(), c.box.left, c.box.top, c.box.right - 1, c.box.bottom - 1);
        EXPECT_EQ(filled.Pixels().pixels, drawn.Pixels().pixels);
        // Clipping to the region shows the same pixels.
        Canvas clipped(48, 32);
        SelectClipRgn(clipped.Dc(), region);
        PatBlt(clipped.Dc(), 0, 0, 48, 32, BLACKNESS);
        EXPECT_EQ(clipped.Pixels().pixels, filled.Pixels().pixels);
        DeleteObject(region);
    }
}

TEST(RasterRegions, PolygonRegionsHoldThePixelsAPolygonFills)
{
    const POINT star[] = {{20, 1}, {33, 30}, {2, 11}, {38, 11}, {7, 30}};
    for (int mode : {ALTERNATE, WINDING})
    {
        SCOPED_TRACE(mode);
        HRGN region = CreatePolygonRgn(star, 5, mode);
        Canvas filled(40, 32), drawn(40, 32);
        FillRgn(filled.Dc(), region, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        SelectObject(drawn.Dc(), GetStockObject(NULL_PEN));
        SelectObject(drawn.Dc(), GetStockObject(BLACK_BRUSH));
        SetPolyFillMode(drawn.Dc(), mode);
        Polygon(drawn.Dc(), star, 5);
        EXPECT_EQ(filled.Pixels().pixels, drawn.Pixels().pixels);
        EXPECT_EQ(filled.At(20, 16), mode == WINDING ? kBlack : kWhite);
        DeleteObject(region);
    }
}

// ---- Fills and blits with extents that run backwards

TEST(RasterExtents, NegativeAndMirroredExtentsCoverThePixelsMappedPointByPoint)
{
    Canvas pat(64, 64);
    PatBlt(pat.Dc(), 60, 60, -20, -16, BLACKNESS);
    EXPECT_TRUE(SameRect(pat.InkBounds(), Box(41, 45, 61, 61))) << Text(pat.InkBounds());
    EXPECT_EQ(pat.Count(kBlack), 20 * 16);

    // A y-flipped mapping: logical rows 2..5 are device rows 61..58.
    Canvas flipped(64, 64);
    HDC dc = flipped.Dc();
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExtEx(dc, 1, 1, nullptr);
    SetViewportExtEx(dc, 1, -1, nullptr);
    SetViewportOrgEx(dc, 0, 63, nullptr);
    const RECT r{2, 2, 10, 6};
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_TRUE(SameRect(flipped.InkBounds(), Box(2, 58, 10, 62))) << Text(flipped.InkBounds());

    // A mirrored StretchBlt: the source's first pixel lands on the start corner.
    Canvas source(20, 16);
    SetPixel(source.Dc(), 0, 0, kBlack);
    SetPixel(source.Dc(), 19, 15, RGB(255, 0, 0));
    Canvas mirrored(64, 64, RGB(0, 255, 0));
    StretchBlt(mirrored.Dc(), 60, 60, -20, -16, source.Dc(), 0, 0, 20, 16, SRCCOPY);
    EXPECT_TRUE(SameRect(mirrored.InkBounds(RGB(0, 255, 0)), Box(41, 45, 61, 61)))
        << Text(mirrored.InkBounds(RGB(0, 255, 0)));
    EXPECT_EQ(mirrored.At(60, 60), kBlack);
    EXPECT_EQ(mirrored.At(41, 45), RGB(255, 0, 0));
}

// COLORONCOLOR keeps the last column and the first row of each group of source pixels.
TEST(RasterBlits, ShrinkingMergesByTheStretchModeOrKeepsOnePixelOfEachGroup)
{
    struct Case
    {
        int mode; // 0: the default
        Rows rows;
    };
    const Case cases[] = {
        {0, {"#.", ".#"}},
        {BLACKONWHITE, {"#.", ".#"}},
        {WHITEONBLACK, {"..", ".."}},
        {COLORONCOLOR, {"#.", ".."}},
    };
    Canvas source(4, 4);
    SetPixel(source.Dc(), 1, 0, kBlack);
    SetPixel(source.Dc(), 3, 3, kBlack);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        Canvas canvas(4, 4);
        if (c.mode)
            SetStretchBltMode(canvas.Dc(), c.mode);
        StretchBlt(canvas.Dc(), 0, 0, 2, 2, source.Dc(), 0, 0, 4, 4, SRCCOPY);
        EXPECT_EQ(canvas.Rows(0, 0, 2, 2), c.rows);
    }
}

// ---- Edges

TEST(RasterEdges, SoftDiagonalAndPartialEdges)
{
    Canvas canvas(40, 40);
    HDC dc = canvas.Dc();
    // A top-left edge alone runs into its corners.
    RECT tl{0, 0, 10, 10};
    DrawEdge(dc, &tl, BDR_RAISEDOUTER, BF_TOPLEFT);
    EXPECT_EQ(canvas.At(9, 0), GetSysColor(COLOR_3DLIGHT));
    EXPECT_EQ(canvas.At(0, 9), GetSysColor(COLOR_3DLIGHT));
    // Soft edges put the brighter top-left colour outside.
    RECT soft{12, 0, 22, 10};
    DrawEdge(dc, &soft, EDGE_RAISED, BF_RECT | BF_SOFT);
    EXPECT_EQ(canvas.At(12, 0), GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(canvas.At(13, 1), GetSysColor(COLOR_3DLIGHT));
    EXPECT_EQ(canvas.At(21, 9), GetSysColor(COLOR_3DDKSHADOW)) << "bottom-right colours stay";
    // A diagonal from the bottom-left corner to the top-right one, both drawn.
    RECT diagonal{0, 20, 10, 30};
    DrawEdge(dc, &diagonal, BDR_SUNKENOUTER, BF_DIAGONAL_ENDTOPRIGHT);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(canvas.At(i, 29 - i), GetSysColor(COLOR_BTNSHADOW)) << i;
    EXPECT_EQ(canvas.At(0, 20), kWhite);
}

// ---- Fills over what was drawn

// A page-sized image filled with one colour is filled with it again after each kind of drawing
// (twice: a text's first drawing and its copy from the kept stamp take different paths), with every
// pixel back to the colour: the fill writes only what the image noted as written since, so a write
// it did not note would show here. A DIB section's pixels are written through its pointer.
TEST(RasterFills, AFillAfterEachKindOfDrawingCoversEveryPixel)
{
    constexpr int kW = 1000, kH = 700;
    struct Case
    {
        const char* name;
        std::function<void(HDC)> draw;
    };
    // Whole rows [top, bottom) in grey.
    auto grey = [](HDC dc, int top, int bottom)
    {
        HBRUSH brush = CreateSolidBrush(RGB(128, 128, 128));
        const RECT rows{0, top, kW, bottom};
        FillRect(dc, &rows, brush);
        DeleteObject(brush);
    };
    HDC other = CreateCompatibleDC(nullptr);
    HBITMAP black = CreateBitmap(64, 48, 1, 32, nullptr);
    SelectObject(other, black);
    RECT all{0, 0, 64, 48};
    FillRect(other, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    const Case cases[] = {
        {"upright line", [](HDC dc) { MoveToEx(dc, 500, 3, nullptr), LineTo(dc, 500, 690); }},
        {"flat line", [](HDC dc) { MoveToEx(dc, 3, 350, nullptr), LineTo(dc, 990, 350); }},
        {"dense curve",
         [](HDC dc)
         {
             std::vector<POINT> curve;
             for (int i = 0; i < 3000; ++i)
                 curve.push_back(POINT{10 + i * 980 / 3000, 350 + static_cast<LONG>(300 * std::sin(i * 0.01))});
             Polyline(dc, curve.data(), static_cast<int>(curve.size()));
         }},
        {"wide dashed pen",
         [](HDC dc)
         {
             HPEN pen = CreatePen(PS_DASH, 1, RGB(0, 0, 255));
             HGDIOBJ old = SelectObject(dc, pen);
             MoveToEx(dc, 0, 0, nullptr), LineTo(dc, 999, 699);
             SelectObject(dc, old);
             DeleteObject(pen);
             HPEN wide = CreatePen(PS_SOLID, 7, RGB(0, 128, 0));
             old = SelectObject(dc, wide);
             MoveToEx(dc, 999, 0, nullptr), LineTo(dc, 0, 699);
             SelectObject(dc, old);
             DeleteObject(wide);
         }},
        {"inverting line",
         [](HDC dc)
         {
             SetROP2(dc, R2_NOT);
             MoveToEx(dc, 20, 20, nullptr), LineTo(dc, 20, 600);
             SetROP2(dc, R2_COPYPEN);
         }},
        {"shapes",
         [](HDC dc)
         {
             Rectangle(dc, 100, 100, 300, 200);
             Ellipse(dc, 400, 400, 600, 520);
             const POINT triangle[] = {{700, 100}, {900, 300}, {650, 320}};
             Polygon(dc, triangle, 3);
         }},
        {"hatched fill",
         [](HDC dc)
         {
             HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, RGB(160, 0, 0));
             RECT r{50, 50, 450, 250};
             FillRect(dc, &r, hatch);
             DeleteObject(hatch);
         }},
        {"rows of another colour", [&](HDC dc) { grey(dc, 200, 260); }},
        {"most of it in another colour", [&](HDC dc) { grey(dc, 0, 600); }},
        {"pixels", [](HDC dc) { SetPixel(dc, 0, 0, kBlack), SetPixel(dc, kW - 1, kH - 1, kBlack); }},
        {"text on its box", [](HDC dc) { TextOut(dc, 900, 10, "Torr", 4); }},
        {"text",
         [](HDC dc)
         {
             SetBkMode(dc, TRANSPARENT);
             TextOut(dc, 120, 640, "0.125", 5);
             SetBkMode(dc, OPAQUE);
         }},
        {"blits",
         [other](HDC dc)
         {
             BitBlt(dc, 10, 10, 64, 48, other, 0, 0, SRCCOPY);
             StretchBlt(dc, 800, 500, 150, 120, other, 0, 0, 64, 48, SRCCOPY);
             PatBlt(dc, 300, 600, 50, 50, DSTINVERT);
         }},
    };
    auto leftOver = [&](HBITMAP bitmap)
    {
        std::vector<uint32_t> pixels(size_t(kW) * kH);
        GetBitmapBits(bitmap, kW * kH * 4, pixels.data());
        return std::count_if(pixels.begin(), pixels.end(), [](uint32_t p) { return (p & 0xFFFFFF) != 0xFFFFFF; });
    };
    HDC dc = CreateCompatibleDC(nullptr);
    const RECT whole{0, 0, kW, kH};
    const HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        HBITMAP bitmap = CreateBitmap(kW, kH, 1, 32, nullptr);
        HGDIOBJ old = SelectObject(dc, bitmap);
        FillRect(dc, &whole, white);
        for (int round = 0; round < 2; ++round)
        {
            c.draw(dc);
            ASSERT_GT(leftOver(bitmap), 0) << "nothing was drawn";
            FillRect(dc, &whole, white);
            EXPECT_EQ(leftOver(bitmap), 0) << "round " << round;
        }
        SelectObject(dc, old);
        DeleteObject(bitmap);
    }
    // A DIB section, written through its pointer between the fills.
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), kW, -kH, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(bits, nullptr);
    HGDIOBJ old = SelectObject(dc, section);
    for (int round = 0; round < 2; ++round)
    {
        FillRect(dc, &whole, white);
        static_cast<uint32_t*>(bits)[size_t(kW) * 350 + 500] = 0xFF000000u;
        ASSERT_EQ(leftOver(section), 1);
    }
    FillRect(dc, &whole, white);
    EXPECT_EQ(leftOver(section), 0);
    SelectObject(dc, old);
    DeleteObject(section);
    DeleteDC(dc);
    DeleteDC(other);
    DeleteObject(black);
}

// ---- What it looks like

TEST(RasterShapes, Screenshot)
{
    Canvas canvas(200, 120);
    HDC dc = canvas.Dc();
    HBRUSH hatch = CreateHatchBrush(HS_CROSS, RGB(0, 0, 160));
    SelectObject(dc, hatch);
    Ellipse(dc, 4, 4, 60, 40);
    RoundRect(dc, 70, 4, 130, 40, 20, 16);
    Pie(dc, 140, 4, 196, 40, 196, 4, 140, 22);
    Chord(dc, 4, 50, 60, 90, 60, 50, 4, 90);
    for (int r = 3; r < 12; r += 2)
        Ellipse(dc, 70 + r * 5, 60 - r / 2, 70 + r * 6, 60 + r / 2 + 1);
    HPEN wide = CreatePen(PS_SOLID, 5, RGB(160, 0, 0));
    SelectObject(dc, wide);
    const POINT zigzag[] = {{140, 110}, {155, 60}, {170, 110}, {190, 70}};
    Polyline(dc, zigzag, 4);
    SelectObject(dc, GetStockObject(BLACK_PEN));
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(wide);
    DeleteObject(hatch);
    // Four times as large, to see the pixels.
    const kel::testkit::Image shot = canvas.Pixels();
    kel::testkit::Image large{shot.width * 4, shot.height * 4, {}};
    for (int y = 0; y < large.height; ++y)
        for (int x = 0; x < large.width; ++x)
            large.pixels.push_back(shot.pixels[static_cast<size_t>(y / 4 * shot.width + x / 4)]);
    const std::string path = (std::filesystem::temp_directory_path() / "kel_raster_shapes.png").string();
    EXPECT_TRUE(kel::testkit::SavePng(large, path));
}

} // namespace
