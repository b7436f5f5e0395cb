// Update regions as Windows keeps them, without a window system: what invalidating and validating
// rectangles and regions leaves, what GetUpdateRgn and GetUpdateRect report, and what WM_PAINT's
// BeginPaint gives the window (the bounding box in rcPaint, a DC clipped to the real region).
#include <windows.h>
#include "win32/gdibackend.h"
#include "win32/gdidevice.h"
#include "win32/uidriver.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace
{

// The union of the rectangles as a region object (the caller deletes it).
HRGN RegionOf(const std::vector<RECT>& rects)
{
    HRGN all = CreateRectRgn(0, 0, 0, 0);
    for (const RECT& r : rects)
    {
        HRGN one = CreateRectRgnIndirect(&r);
        CombineRgn(all, all, one, RGN_OR);
        DeleteObject(one);
    }
    return all;
}

std::string Text(const RECT& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

// What the last WM_PAINT saw.
struct PaintSeen
{
    int count = 0;
    HRGN update = nullptr; // GetUpdateRgn before BeginPaint
    int complexity = 0;
    RECT rcPaint{};
    std::vector<POINT> probes; // points asked of the paint DC with PtVisible
    std::vector<BOOL> visible;
    RECT clip{};                  // when not empty, selected into the paint DC with IntersectClipRect
    std::vector<RECT> rectProbes; // rectangles asked of the paint DC with RectVisible
    std::vector<BOOL> rectVisible;
    int after = 0; // GetUpdateRgn's answer after EndPaint
} g_paint;

LRESULT CALLBACK PaintProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (m == WM_PAINT)
    {
        ++g_paint.count;
        g_paint.complexity = GetUpdateRgn(h, g_paint.update, FALSE);
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        g_paint.rcPaint = ps.rcPaint;
        g_paint.visible.clear();
        for (const POINT& p : g_paint.probes)
            g_paint.visible.push_back(PtVisible(dc, p.x, p.y));
        if (g_paint.clip.right > g_paint.clip.left)
            IntersectClipRect(dc, g_paint.clip.left, g_paint.clip.top, g_paint.clip.right,
                              g_paint.clip.bottom);
        g_paint.rectVisible.clear();
        for (const RECT& r : g_paint.rectProbes)
            g_paint.rectVisible.push_back(RectVisible(dc, &r));
        EndPaint(h, &ps);
        HRGN left = CreateRectRgn(0, 0, 0, 0);
        g_paint.after = GetUpdateRgn(h, left, FALSE);
        DeleteObject(left);
        return 0;
    }
    if (m == WM_ERASEBKGND)
        return 1;
    return DefWindowProc(h, m, w, l);
}

class UpdateRegions : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(kel::ui::Initialize());
        // The drawing core gives the window manager its DCs and region objects.
        kel::gdi::SetDeviceFactory(nullptr);
        WNDCLASS wc{};
        wc.lpfnWndProc = PaintProc;
        wc.lpszClassName = "KelTestUpdate";
        RegisterClass(&wc);
        // Visible: a window out of sight has no update region.
        window = CreateWindowEx(0, "KelTestUpdate", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr,
                                nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        ValidateRect(window, nullptr);
        g_paint = PaintSeen{};
        g_paint.update = CreateRectRgn(0, 0, 0, 0);
    }
    void TearDown() override
    {
        DestroyWindow(window);
        DeleteObject(g_paint.update);
        kel::ui::Shutdown();
        UnregisterClass("KelTestUpdate", nullptr);
    }

    // The window's update region equals the rectangles' union, with the complexity GetUpdateRgn
    // reports for it and its bounding box from GetUpdateRect.
    void ExpectUpdate(const std::vector<RECT>& rects, int complexity, const RECT& bounds)
    {
        HRGN now = CreateRectRgn(0, 0, 0, 0);
        HRGN expected = RegionOf(rects);
        EXPECT_EQ(GetUpdateRgn(window, now, FALSE), complexity);
        EXPECT_TRUE(EqualRgn(now, expected));
        RECT box{};
        EXPECT_EQ(GetUpdateRect(window, &box, FALSE), complexity != NULLREGION);
        EXPECT_EQ(Text(box), Text(bounds));
        DeleteObject(now);
        DeleteObject(expected);
    }

    HWND window = nullptr;
};

TEST_F(UpdateRegions, InvalidatingAndValidatingKeepTheExactRegion)
{
    // Each case starts from an empty update region; the window is 200 x 100.
    struct Case
    {
        const char* what;
        std::function<void(HWND)> act;
        std::vector<RECT> expected; // the region as rectangles
        int complexity;
        RECT bounds;
    };
    const Case cases[] = {
        {"two separate rectangles stay two",
         [](HWND h)
         {
             const RECT a{10, 10, 30, 20}, b{50, 40, 70, 60};
             InvalidateRect(h, &a, FALSE);
             InvalidateRect(h, &b, FALSE);
         },
         {{10, 10, 30, 20}, {50, 40, 70, 60}},
         COMPLEXREGION,
         {10, 10, 70, 60}},
        {"more than a few small pieces stay pieces",
         [](HWND h)
         {
             for (int i = 0; i < 40; ++i)
             {
                 const RECT r{i * 5, 0, i * 5 + 2, 2};
                 InvalidateRect(h, &r, FALSE);
             }
         },
         []
         {
             std::vector<RECT> v;
             for (int i = 0; i < 40; ++i)
                 v.push_back(RECT{i * 5, 0, i * 5 + 2, 2});
             return v;
         }(),
         COMPLEXREGION,
         {0, 0, 197, 2}},
        {"validating a part leaves the rest",
         [](HWND h)
         {
             const RECT a{10, 10, 50, 30}, v{10, 10, 30, 30};
             InvalidateRect(h, &a, FALSE);
             ValidateRect(h, &v);
         },
         {{30, 10, 50, 30}},
         SIMPLEREGION,
         {30, 10, 50, 30}},
        {"validating the middle leaves a frame",
         [](HWND h)
         {
             const RECT a{0, 0, 40, 40}, v{10, 10, 30, 30};
             InvalidateRect(h, &a, FALSE);
             ValidateRect(h, &v);
         },
         {{0, 0, 40, 10}, {0, 10, 10, 30}, {30, 10, 40, 30}, {0, 30, 40, 40}},
         COMPLEXREGION,
         {0, 0, 40, 40}},
        {"what lies outside the client area is dropped",
         [](HWND h)
         {
             const RECT a{-10, -10, 20, 20}, b{190, 90, 250, 150};
             InvalidateRect(h, &a, FALSE);
             InvalidateRect(h, &b, FALSE);
         },
         {{0, 0, 20, 20}, {190, 90, 200, 100}},
         COMPLEXREGION,
         {0, 0, 200, 100}},
        {"a region is invalidated as it is",
         [](HWND h)
         {
             HRGN l = RegionOf({{0, 0, 20, 10}, {0, 10, 10, 20}});
             InvalidateRgn(h, l, FALSE);
             DeleteObject(l);
         },
         {{0, 0, 20, 10}, {0, 10, 10, 20}},
         COMPLEXREGION,
         {0, 0, 20, 20}},
        {"RedrawWindow takes the region over the rectangle",
         [](HWND h)
         {
             const RECT all{0, 0, 200, 100};
             HRGN part = CreateRectRgn(5, 5, 15, 15);
             RedrawWindow(h, &all, part, RDW_INVALIDATE);
             DeleteObject(part);
         },
         {{5, 5, 15, 15}},
         SIMPLEREGION,
         {5, 5, 15, 15}},
        {"ValidateRgn takes a region out",
         [](HWND h)
         {
             InvalidateRect(h, nullptr, FALSE);
             HRGN top = RegionOf({{0, 0, 200, 50}, {0, 50, 100, 60}});
             ValidateRgn(h, top);
             DeleteObject(top);
         },
         {{100, 50, 200, 60}, {0, 60, 200, 100}},
         COMPLEXREGION,
         {0, 50, 200, 100}},
        {"validating everything leaves nothing",
         [](HWND h)
         {
             const RECT a{10, 10, 30, 20}, b{50, 40, 70, 60};
             InvalidateRect(h, &a, FALSE);
             InvalidateRect(h, &b, FALSE);
             ValidateRect(h, nullptr);
         },
         {},
         NULLREGION,
         {0, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ValidateRect(window, nullptr);
        c.act(window);
        ExpectUpdate(c.expected, c.complexity, c.bounds);
    }
}

TEST_F(UpdateRegions, PaintGetsTheRegionAndItsBoundingBoxAndDrawsOnlyInside)
{
    const RECT a{10, 10, 30, 20}, b{50, 40, 70, 60};
    InvalidateRect(window, &a, FALSE);
    InvalidateRect(window, &b, FALSE);
    // Inside each piece, in the gap between them (inside the bounding box), and outside it.
    g_paint.probes = {{10, 10}, {69, 59}, {40, 30}, {29, 59}, {100, 80}};
    UpdateWindow(window);

    ASSERT_EQ(g_paint.count, 1);
    HRGN expected = RegionOf({a, b});
    EXPECT_EQ(g_paint.complexity, COMPLEXREGION);
    EXPECT_TRUE(EqualRgn(g_paint.update, expected));
    DeleteObject(expected);
    EXPECT_EQ(Text(g_paint.rcPaint), "10,10,70,60");
    EXPECT_EQ(g_paint.visible, (std::vector<BOOL>{TRUE, TRUE, FALSE, FALSE, FALSE}));
    EXPECT_EQ(g_paint.after, NULLREGION);
}

TEST_F(UpdateRegions, AWindowTooLargeToBackGetsNoDcSaysSoOnceAndIsBackedAgainWhenSmaller)
{
    // A size a hand-edited setting may give: its backing image would take gigabytes.
    ASSERT_TRUE(MoveWindow(window, 0, 0, 100000, 100000, FALSE));
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(GetDC(window), nullptr);
    EXPECT_EQ(GetDC(window), nullptr);
    UpdateWindow(window);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(said,
              "kel: a window of class \"KelTestUpdate\" of 100000 x 100000 pixels is too large to draw; it "
              "stays blank\n");
    // The user is told once a process, by the program when it is idle.
    EXPECT_EQ(kel::gdi::TakeBackingNotice(), "There is not enough memory to draw a window of 100000 x 100000 "
                                             "pixels; it stays blank. Make it smaller or close it.");
    EXPECT_EQ(kel::gdi::TakeBackingNotice(), "");
    ASSERT_TRUE(MoveWindow(window, 0, 0, 100001, 100000, FALSE));
    EXPECT_EQ(GetDC(window), nullptr);
    EXPECT_EQ(kel::gdi::TakeBackingNotice(), "");
    ASSERT_TRUE(MoveWindow(window, 0, 0, 200, 100, FALSE));
    HDC dc = GetDC(window);
    EXPECT_NE(dc, nullptr);
    ReleaseDC(window, dc);
}

TEST_F(UpdateRegions, PaintOfManyStripsTellsExactlyWhichRectanglesMeetThem)
{
    // Eight strips 4 wide at staggered heights, as a sweep over a bar chart leaves them: 20 apart
    // from x = 10, the k-th over rows 10 + 5k to 40 + 5k.
    for (int k = 0; k < 8; ++k)
    {
        const RECT strip{10 + 20 * k, 10 + 5 * k, 14 + 20 * k, 40 + 5 * k};
        InvalidateRect(window, &strip, FALSE);
    }
    struct Probe
    {
        const char* what;
        RECT rect;
        BOOL visible;
    };
    const Probe probes[] = {
        {"a column between two strips, all rows", {16, 0, 28, 100}, FALSE},
        {"touching the strips on either side", {14, 0, 30, 100}, FALSE},
        {"in a strip's column above it", {30, 0, 34, 15}, FALSE},
        {"in its column below it", {30, 45, 34, 100}, FALSE},
        {"on its first pixel", {29, 14, 31, 16}, TRUE},
        {"on its last pixel", {33, 44, 40, 50}, TRUE},
        {"a row across the strips", {0, 30, 200, 31}, TRUE},
        {"below them all, across their columns", {0, 80, 200, 100}, FALSE},
        {"empty, inside a strip", {31, 20, 31, 30}, FALSE},
        {"past the clip selected inside the paint", {110, 0, 200, 100}, FALSE},
    };
    for (const Probe& p : probes)
        g_paint.rectProbes.push_back(p.rect);
    g_paint.clip = RECT{0, 0, 100, 100};
    UpdateWindow(window);

    ASSERT_EQ(g_paint.count, 1);
    ASSERT_EQ(g_paint.rectVisible.size(), std::size(probes));
    for (size_t i = 0; i < std::size(probes); ++i)
        EXPECT_EQ(g_paint.rectVisible[i], probes[i].visible) << probes[i].what;
}

TEST_F(UpdateRegions, BadHandlesAreRefused)
{
    HRGN gone = CreateRectRgn(0, 0, 10, 10);
    DeleteObject(gone);
    EXPECT_FALSE(InvalidateRgn(window, gone, FALSE));
    EXPECT_FALSE(ValidateRgn(window, gone));
    EXPECT_EQ(GetUpdateRgn(window, gone, FALSE), ERROR);
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetUpdateRgn(reinterpret_cast<HWND>(0x1234), region, FALSE), ERROR);
    DeleteObject(region);
    ExpectUpdate({}, NULLREGION, {0, 0, 0, 0});
}

} // namespace
