// The drawing layer in pixels with the extreme values wild data or outside files can hand it:
// drawings are clipped to the device, huge blits cut, bad counts refused.
#include <gtest/gtest.h>

#include "testkit/Canvas.h"
#include "win32/gdi.h"
#include "win32/gdidevice.h"
#include "win32/kernel.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{

// The device is 16 by 16 pixels, so a case that fills all of it expects kW * kH = 256 black
// pixels.
constexpr int kW = 16;
constexpr int kH = 16;
constexpr COLORREF kBlack = RGB(0, 0, 0);

// A memory DC on a white bitmap, black brush and pen selected.
class GdiExtremeTest : public ::testing::Test
{
protected:
    // The black stock brush is selected here so that PatBlt, FillRect and the shape fills paint
    // black; the case loop selects it again because one case leaves a white brush selected.
    void SetUp() override { SelectObject(dc, GetStockObject(BLACK_BRUSH)); }
    // Only pixels exactly equal to RGB(0, 0, 0) are counted, so grey edge pixels would not add to
    // the total.
    int BlackPixels() const { return canvas.Count(kBlack); }

    kel::testkit::Canvas canvas{kW, kH};
    // Members are initialised in the order they are declared, so canvas is built before dc reads
    // its device context; swapping the two declarations would read an unbuilt canvas.
    HDC dc = canvas.Dc();
};

TEST_F(GdiExtremeTest, PrimitivesWithExtremeInputAreClippedOrRefused)
{
    // The sides of this triangle still enclose the whole device. At row 0 the left side lies near
    // INT_MIN / 2 and the right side near INT_MAX / 2, so Polygon must fill all 256 pixels.
    static const POINT triangle[] = {{INT_MIN, INT_MIN}, {INT_MAX, INT_MIN}, {0, INT_MAX}};
    // These three points are all the memory there is, so any count above 3 claims points beyond
    // the array, and such a call is expected to fail without drawing.
    static const POINT few[] = {{0, 0}, {1, 1}, {2, 2}};
    // Two counts of INT_MAX add up to more than an int can hold.
    static const INT hugeCounts[] = {INT_MAX, INT_MAX};
    static const INT badCounts[] = {3, -5};
    // 0xFFFFFFFF fits in a DWORD but lies above INT_MAX once read as a count.
    static const DWORD hugeLines[] = {0xFFFFFFFFu};
    // Advances for the three glyphs of "abc". Adding INT_MAX twice overflows an int before INT_MIN
    // would bring the sum back.
    static const INT wideDx[] = {INT_MAX, INT_MAX, INT_MIN};
    // A black count of -1 means the case checks only the return value; the loop skips the pixel
    // count for any negative value.
    struct Case
    {
        const char* name;
        std::function<BOOL(HDC)> call;
        BOOL result;
        int black;
    };
    // Cases whose count is 0 expect nothing drawn, those whose count is kW * kH expect every pixel
    // covered, and the negative-extent PatBlt expects 25, a 5 by 5 block reaching columns and rows
    // 0 through 4.
    const std::vector<Case> cases = {
        {"FillRect over the int range",
         [](HDC h)
         {
             // The width INT_MAX - INT_MIN does not fit in an int, yet the fill must still cover
             // exactly the device.
             const RECT r{INT_MIN, INT_MIN, INT_MAX, INT_MAX};
             return static_cast<BOOL>(FillRect(h, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))));
         },
         TRUE, kW * kH},
        {"PatBlt BLACKNESS with extents past INT_MAX",
         [](HDC h) { return PatBlt(h, -5, -5, INT_MAX, INT_MAX, BLACKNESS); }, TRUE, kW * kH},
        {"PatBlt DSTINVERT with huge extents",
         [](HDC h) { return PatBlt(h, -5, -5, INT_MAX, INT_MAX, DSTINVERT); }, TRUE, kW * kH},
        {"PatBlt PATINVERT with huge extents",
         [](HDC h)
         {
             // PATINVERT with a white brush inverts every pixel it covers. The first blit spans
             // INT_MIN up to INT_MIN + INT_MAX = -1, so it ends just before column 0 and touches
             // nothing. The second starts at -1 and covers the device once, turning white into
             // black.
             SelectObject(h, GetStockObject(WHITE_BRUSH));
             return PatBlt(h, INT_MIN, INT_MIN, INT_MAX, INT_MAX, PATINVERT) &&
                    PatBlt(h, -1, -1, INT_MAX, INT_MAX, PATINVERT);
         },
         TRUE, kW * kH},
        // From the start pixel (4, 4) leftwards and upwards to the image's edge.
        {"PatBlt with negative extents", [](HDC h) { return PatBlt(h, 4, 4, INT_MIN, INT_MIN, BLACKNESS); },
         TRUE, 25},
        {"Rectangle over the int range",
         [](HDC h) { return Rectangle(h, INT_MIN, INT_MIN, INT_MAX, INT_MAX); }, TRUE, kW * kH},
        {"Ellipse over the int range", [](HDC h) { return Ellipse(h, INT_MIN, INT_MIN, INT_MAX, INT_MAX); },
         TRUE, kW * kH},
        {"RoundRect with extreme corners",
         [](HDC h) { return RoundRect(h, INT_MIN, INT_MIN, INT_MAX, INT_MAX, INT_MAX, INT_MIN); }, TRUE,
         kW * kH},
        {"Pie with extreme radials",
         [](HDC h) { return Pie(h, INT_MIN, INT_MIN, INT_MAX, INT_MAX, INT_MAX, 0, INT_MIN, 0); }, TRUE, -1},
        {"Arc and Chord with extreme boxes",
         [](HDC h)
         {
             // The Arc box is given right to left and the Chord box is one unit tall; only success
             // is required, since the pixels drawn are not checked.
             return Arc(h, INT_MAX, INT_MAX, INT_MIN, INT_MIN, 0, 0, 1, 1) &&
                    Chord(h, 0, 0, INT_MAX, 1, INT_MIN, INT_MIN, INT_MAX, INT_MAX);
         },
         TRUE, -1},
        {"Pie and Chord without a pen over the int range",
         [](HDC h)
         {
             // With the null pen only the brush fills are drawn. The old pen is restored
             // afterwards because the loop reselects the brush but not the pen, so later cases
             // would otherwise draw without an outline.
             HGDIOBJ old = SelectObject(h, GetStockObject(NULL_PEN));
             const BOOL ok = Pie(h, INT_MIN, INT_MIN, INT_MAX, INT_MAX, INT_MAX, 0, INT_MIN, 1) &&
                             Chord(h, INT_MIN, 0, INT_MAX, 40, INT_MAX, 20, INT_MIN, 21);
             SelectObject(h, old);
             return ok;
         },
         TRUE, -1},
        {"LineTo across the int range",
         [](HDC h) { return MoveToEx(h, INT_MIN, 3, nullptr) && LineTo(h, INT_MAX, 3); }, TRUE, kW},
        {"Polygon covering the device", [](HDC h) { return Polygon(h, triangle, 3); }, TRUE, kW * kH},
        {"Polyline of extreme points", [](HDC h) { return Polyline(h, triangle, 3); }, TRUE, -1},
        {"Polygon count beyond any buffer", [](HDC h) { return Polygon(h, few, INT_MAX); }, FALSE, 0},
        {"PolyPolygon counts overflowing int", [](HDC h) { return PolyPolygon(h, few, hugeCounts, 2); },
         FALSE, 0},
        {"PolyPolygon negative count", [](HDC h) { return PolyPolygon(h, few, badCounts, 2); }, FALSE, 0},
        {"PolyPolygon negative figure count", [](HDC h) { return PolyPolygon(h, few, badCounts, -1); }, FALSE,
         0},
        {"PolyPolyline count beyond int", [](HDC h) { return PolyPolyline(h, few, hugeLines, 1); }, FALSE, 0},
        {"PolylineTo count beyond int", [](HDC h) { return PolylineTo(h, few, 0xFFFFFFFFu); }, FALSE, 0},
        {"pen of INT_MAX width",
         [](HDC h)
         {
             // A pen of INT_MAX width drawn along row 8 is wide enough to cover every row, so all
             // 256 pixels are expected black.
             HPEN pen = CreatePen(PS_SOLID, INT_MAX, kBlack);
             HGDIOBJ old = SelectObject(h, pen);
             const BOOL ok = MoveToEx(h, 0, 8, nullptr) && LineTo(h, 16, 8);
             SelectObject(h, old);
             // The pen is deselected before it is deleted, since GDI does not delete an object
             // that is still selected into a DC.
             DeleteObject(pen);
             return ok;
         },
         TRUE, kW * kH},
        // The font is made at a height whose glyphs can be rasterised (a gigabyte a glyph at the
        // device's largest side).
        {"font of INT_MIN height and extreme advances",
         [](HDC h)
         {
             // A negative height requests a character height, and INT_MIN has no positive
             // counterpart in int. The check accepts any height from 1 to 4095, so the font must
             // come back limited rather than failing or wrapping to a negative value.
             HFONT font =
                 CreateFont(INT_MIN, INT_MAX, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
             HGDIOBJ old = SelectObject(h, font);
             // Transparent background mode stops TextOut and ExtTextOut from filling a background
             // box behind the glyphs.
             SetBkMode(h, TRANSPARENT);
             TEXTMETRIC tm{};
             const BOOL ok = GetTextMetrics(h, &tm) && tm.tmHeight > 0 &&
                             tm.tmHeight < 4096 && TextOut(h, INT_MAX, INT_MIN, "ab", 2) &&
                             ExtTextOut(h, INT_MIN, INT_MAX, 0, nullptr, "abc", 3, wideDx);
             SelectObject(h, old);
             DeleteObject(font);
             return ok;
         },
         TRUE, -1},
        {"clip rectangle over the int range",
         [](HDC h)
         {
             const RECT r{INT_MIN, INT_MIN, INT_MAX, INT_MAX};
             // Intersecting with the whole int range leaves the device's own rectangle, so the
             // result must be SIMPLEREGION.
             bool ok = IntersectClipRect(h, INT_MIN, INT_MIN, INT_MAX, INT_MAX) == SIMPLEREGION;
             for (int i = 0; i < 20; ++i) // offsets add up far past the int range
                 ok = ok && OffsetClipRgn(h, INT_MAX, INT_MIN) != ERROR;
             // After twenty shifts the clip may have moved off the device, so only success is
             // checked, not the pixels.
             return ok && FillRect(h, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
         },
         TRUE, -1},
        {"region over the int range",
         [](HDC h)
         {
             // The region must still be created over the full range, and filling it must blacken
             // all 256 pixels.
             HRGN rgn = CreateRectRgn(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
             const BOOL ok = rgn && FillRgn(h, rgn, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
             DeleteObject(rgn);
             return ok;
         },
         TRUE, kW * kH},
        {"FrameRgn with an INT_MAX frame",
         [](HDC h)
         {
             HRGN rgn = CreateRectRgn(0, 0, kW, kH);
             const BOOL ok =
                 FrameRgn(h, rgn, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)), INT_MAX, INT_MAX);
             DeleteObject(rgn);
             return ok;
         },
         TRUE, kW * kH},
        {"DrawEdge adjusting a rectangle at the int limits",
         [](HDC h)
         {
             // BF_ADJUST moves the edges inward by the border size. The check needs left to stay
             // at INT_MAX and right to land on -INT_MAX, one above INT_MIN, so neither edge may
             // wrap to the other end of the range.
             RECT r{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
             return DrawEdge(h, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST) && r.left == INT_MAX &&
                    r.right == -INT_MAX;
         },
         TRUE, -1},
        {"pixels at extreme points",
         [](HDC h) {
             // Both points lie off the device, so both calls return CLR_INVALID and nothing is
             // drawn.
             return SetPixel(h, INT_MAX, INT_MIN, kBlack) == CLR_INVALID &&
                    GetPixel(h, INT_MIN, 0) == CLR_INVALID;
         },
         TRUE, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The clip case leaves a narrowed and shifted clip region behind; without this reset,
        // later fills would be cut and their counts would come out wrong.
        SelectClipRgn(dc, nullptr);
        SelectObject(dc, GetStockObject(BLACK_BRUSH));
        // Each case starts from an all-white device, so its black count is measured from zero.
        PatBlt(dc, 0, 0, kW, kH, WHITENESS);
        EXPECT_EQ(c.call(dc), c.result);
        if (c.black >= 0)
        {
            EXPECT_EQ(BlackPixels(), c.black);
        }
    }
}

// Cases with a huge target expect the blit cut to the device. Cases whose source extents reach
// past the 8 by 8 source, including BitBlt, whose INT_MAX extent is also its source size, expect
// failure and no pixels.
TEST_F(GdiExtremeTest, BlitsCutHugeTargetsAndRefuseHugeSources)
{
    // The source DC keeps its bitmap selected until the cleanup after the loop.
    HDC src = CreateCompatibleDC(dc);
    HBITMAP srcBitmap = CreateCompatibleBitmap(dc, 8, 8); // black
    HGDIOBJ old = SelectObject(src, srcBitmap);
    // An 8x8 black DIB, top-down.
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 8;
    // A negative height makes the DIB top-down, with the first row of bits at the top.
    info.bmiHeader.biHeight = -8;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    // At 32 bits a pixel, 64 zero words make 8 by 8 black pixels.
    const std::vector<uint32_t> bits(64, 0);
    struct Case
    {
        const char* name;
        // The call returns int because StretchDIBits returns a count of scan lines rather than a
        // BOOL, so success is read as any nonzero value.
        std::function<int()> call;
        bool ok;
        int black;
    };
    const std::vector<Case> cases = {
        {"stretch onto a target past INT_MAX",
         [&] { return StretchBlt(dc, -5, -5, INT_MAX, INT_MAX, src, 0, 0, 8, 8, SRCCOPY); }, true, kW * kH},
        {"mirrored stretch from INT_MIN extents",
         [&] { return StretchBlt(dc, 20, 20, INT_MIN, INT_MIN, src, 0, 0, 8, 8, SRCCOPY); }, true, kW * kH},
        {"raster op through a huge target",
         [&]
         {
             // SRCAND with a black source makes each covered pixel black. As with PATINVERT, the
             // first blit ends at -1 and the second covers the device.
             return StretchBlt(dc, INT_MIN, INT_MIN, INT_MAX, INT_MAX, src, 0, 0, 8, 8, SRCAND) &&
                    StretchBlt(dc, -1, -1, INT_MAX, INT_MAX, src, 0, 0, 8, 8, SRCAND);
         },
         true, kW * kH},
        {"BitBlt with a source past any bitmap",
         [&] { return BitBlt(dc, INT_MIN / 2, INT_MIN / 2, INT_MAX, INT_MAX, src, 0, 0, SRCCOPY); }, false,
         0},
        {"StretchBlt from INT_MIN source extents",
         [&] { return StretchBlt(dc, 0, 0, 4, 4, src, INT_MAX, INT_MAX, INT_MIN, INT_MIN, SRCCOPY); }, false,
         0},
        {"StretchDIBits onto a huge target",
         [&]
         {
             return StretchDIBits(dc, -7, -7, INT_MAX, INT_MAX, 0, 0, 8, 8, bits.data(), &info,
                                  DIB_RGB_COLORS, SRCCOPY);
         },
         true, kW * kH},
        {"StretchDIBits from extreme source extents",
         [&]
         {
             // Source extents of INT_MIN stretch backwards from INT_MAX, far outside the 8 by 8
             // DIB, so the call must fail.
             return StretchDIBits(dc, 0, 0, 4, 4, INT_MAX, INT_MIN, INT_MIN, INT_MIN, bits.data(), &info,
                                  DIB_RGB_COLORS, SRCCOPY);
         },
         false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PatBlt(dc, 0, 0, kW, kH, WHITENESS);
        EXPECT_EQ(c.call() != 0, c.ok);
        // Unlike the first test, every case here also checks the pixel count.
        EXPECT_EQ(BlackPixels(), c.black);
    }
    // The source bitmap is deselected before deletion, and the memory DC is deleted last.
    SelectObject(src, old);
    DeleteObject(srcBitmap);
    DeleteDC(src);
}

// A text drawn partly off its bitmap lights there what it lights on a larger one over the same
// pixels; wholly off, in the largest font made, it lights nothing.
TEST(GdiExtremeText, ATextDrawsWhatOfItReachesTheBitmap)
{
    // A negative height asks for a character height of that many pixels. Each call selects a fresh
    // font and then restores and deletes it, so successive draws do not share state.
    auto draw = [](kel::testkit::Canvas& canvas, int pixels, int x, int y, const char* text)
    {
        HFONT font = CreateFont(-pixels, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
        HGDIOBJ old = SelectObject(canvas.Dc(), font);
        SetBkMode(canvas.Dc(), TRANSPARENT);
        EXPECT_TRUE(TextOut(canvas.Dc(), x, y, text, static_cast<int>(std::strlen(text))));
        SelectObject(canvas.Dc(), old);
        DeleteObject(font);
    };
    constexpr int kAt = 200;
    kel::testkit::Canvas small(32, 24), large(400, 400);
    // Drawing at (-40, -70) on the small bitmap and at (160, 130) on the large one places the same
    // glyph pixels at small (x, y) and large (200 + x, 200 + y).
    draw(small, 120, -40, -70, "Wg");
    draw(large, 120, kAt - 40, kAt - 70, "Wg");
    int ink = 0;
    for (int y = 0; y < small.Height(); ++y)
        for (int x = 0; x < small.Width(); ++x)
        {
            // Edges smoothed a shade apart where the bitmap cuts the glyphs.
            const COLORREF a = small.At(x, y), b = large.At(kAt + x, kAt + y);
            // A summed channel difference of at most 6 lets shaded edge pixels differ slightly
            // while still catching missing or shifted ink.
            EXPECT_LE(std::abs(GetRValue(a) - GetRValue(b)) + std::abs(GetGValue(a) - GetGValue(b)) +
                          std::abs(GetBValue(a) - GetBValue(b)),
                      6)
                << x << "," << y;
            // Any pixel that is not pure white counts as ink.
            ink += small.At(x, y) != RGB(255, 255, 255);
        }
    EXPECT_GT(ink, 0) << "part of the text lies on the bitmap";

    kel::testkit::Canvas target(32, 24);
    // Each position puts a 2400-pixel font somewhere around the 32 by 24 bitmap: below it, far
    // left, far above, and a million pixels up.
    for (POINT at : {POINT{0, 30}, POINT{-5000, 0}, POINT{40, -3000}, POINT{0, -1000000}})
        draw(target, 2400, at.x, at.y, "Wg");
    // All 32 * 24 = 768 pixels must stay white.
    EXPECT_EQ(target.Count(RGB(255, 255, 255)), 32 * 24);
}

// A text too large to be looked at on a scratch image is bounded by its glyphs' outlines: where
// its ink just reaches a small bitmap's edge, that bitmap shows what a bitmap holding the whole
// text shows there, the first time (the bound worked out) and again (the bound kept).
TEST(GdiExtremeText, ATextBoundByItsOutlinesKeepsEveryPixelOfItsInk)
{
    auto draw = [](kel::testkit::Canvas& canvas, int x, int y)
    {
        HFONT font = CreateFont(-600, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
        HGDIOBJ old = SelectObject(canvas.Dc(), font);
        SetBkMode(canvas.Dc(), TRANSPARENT);
        TEXTMETRIC metrics{};
        GetTextMetrics(canvas.Dc(), &metrics);
        // TextOut places the top of the character cell at y by default, so subtracting the ascent
        // puts the baseline on row y.
        EXPECT_TRUE(TextOut(canvas.Dc(), x, y - metrics.tmAscent, "HI", 2));
        SelectObject(canvas.Dc(), old);
        DeleteObject(font);
    };
    // An offset of 1500 in the 2400-pixel bitmap leaves room for the 600-pixel text around the
    // compared area.
    constexpr int kAt = 1500;
    for (int round = 0; round < 2; ++round)
        for (int baseline : {-3, -1, 0, 1, 3})
        {
            // The baseline near the small bitmap's top row: the foot of the H's first stem reaches
            // it or just misses.
            kel::testkit::Canvas small(48, 24);
            draw(small, -40, baseline);
            kel::testkit::Canvas whole(2400, 2400);
            draw(whole, kAt - 40, kAt + baseline);
            // With a positive baseline the stem's foot falls on rows 0 through baseline - 1, so
            // some ink must appear there. Baselines of 0 or below are only compared, not required
            // to show ink.
            if (baseline > 0)
            {
                EXPECT_GT(small.Width() * small.Height() - small.Count(RGB(255, 255, 255)), 0)
                    << "the stem's foot lies on the bitmap at baseline " << baseline;
            }
            // The comparison demands exact equality, with no tolerance, and ASSERT_EQ ends the
            // whole test at the first pixel that differs.
            for (int y = 0; y < small.Height(); ++y)
                for (int x = 0; x < small.Width(); ++x)
                    ASSERT_EQ(small.At(x, y), whole.At(kAt + x, kAt + y))
                        << "round " << round << ", baseline " << baseline << ", pixel " << x << "," << y;
        }
}

} // namespace
