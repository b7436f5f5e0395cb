// Picking by shape: a click on each object type, just beside it and where two objects overlap,
// through ObjFind on real objects; the member a pick selects and the dialog that then edits it.
#include "Legend.h"
#include "PlotkitFixture.h"
#include "ShapeScene.h"
#include "res/resource.h"

#include "testkit/DialogDriver.h"
#include "testkit/Image.h"
#include "testkit/TempDir.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace plotkit::test
{
namespace
{

using kel::testkit::DialogDriver;
using kel::testkit::ScriptedPrompts;

// A page of 640 x 480 pixels, one graph over all of it; the plot from 10 % to 90 % both ways,
// world 0..8 across and 0..4 up: one world unit is 64 pixels across and 96 pixels up.
class ObjectPickTest : public PlotkitTest
{
protected:
    // The shared points lie at x = 1, 3, 5, 7, which are pixel columns 128, 256, 384 and 512 on
    // the default page.
    std::vector<float> x{1, 3, 5, 7};
    std::vector<float> y{1, 2, 1, 2};
    // Three members for each of the four x values, stored point by point: the tests read x = 1 as
    // 1, 2 and 1.5, and x = 5 as 1, 2.5 and 2.
    std::vector<float> triples{1, 2, 1.5f, 2, 3, 2.5f, 1, 2.5f, 2, 0.5f, 1, 0.8f};
    // Data set numbers returned by SetUp; each test draws with them.
    int set = 0, groupSet = 0;

    void SetUp() override
    {
        PlotkitTest::SetUp();
        // The set is defined over the fixture's own vectors, which live as long as the test.
        set = WGDefineDataSetPtr("points", x.data(), y.data(), 4);
        // Four points of three members each, laid out point by point as in triples.
        groupSet = WGDefineGroupDataSetPtr("triples", x.data(), triples.data(), 4, 3);
    }

    // With logY, the Y axis is logarithmic from 0.1 to 10.
    GrDesc* Graph(std::function<void(GrDesc*, HDC)> build, const char* name = "pick", bool logY = false,
                  int kind = 8, int height = 480)
    {
        PgDesc* page = MakePage(name, kind, 640, height);
        GrDesc* graph = MakeGraph(page, 0, 0, 1, 1,
                                  [build, logY](GrDesc* g, HWND)
                                  {
                                      HDC dc = g->buildDc;
                                      // Plot area from 0.1 to 0.9 of the page each way, which is
                                      // 64..576 across and 48..432 down on the default 640 x 480
                                      // page, so one world unit is 64 pixels across and 96 up.
                                      WGSetPlotArea(g, dc, 0.1f, 0.1f, 0.9f, 0.9f, 15);
                                      WGSetAxesScale(g, FALSE, logY);
                                      // Across always runs 0..8; up runs 0.1..10 with logY and
                                      // 0..4 otherwise.
                                      WGScalePlotArea(g, 0, logY ? 0.1f : 0, 8, logY ? 10 : 4);
                                      // Intercepts at the origin put both axes on the plot's left
                                      // and bottom edges.
                                      WGSetXYIntercepts(g, 0, 0);
                                      WGDrawXAxis(g, dc, 1, 0, 0);
                                      WGDrawYAxis(g, dc, 1, 0, 1);
                                      // The axes are made before any test object; the ink test
                                      // relies on this when it checks that number 1 is an axis.
                                      build(g, dc);
                                  });
        // Painting now runs the build callback, so every test object exists before the graph is
        // returned and clicked.
        UpdateWindow(graph->window);
        EXPECT_TRUE(graph->finished);
        return graph;
    }

    // A click at a pixel of the graph window, or at a world point of the plot.
    static int Click(GrDesc* graph, int px, int py)
    {
        // The position goes into the device descriptor before ObjFind is called; the result is the
        // picked object's number, and 0 when nothing is hit.
        GetDevDesc()->mouseX = px;
        GetDevDesc()->mouseY = py;
        return ObjFind(graph->window);
    }
    static int ClickWorld(GrDesc* graph, double wx, double wy)
    {
        // Pixel x is 64 plus 64 per unit, and pixel y counts up from the plot's bottom row 432 at
        // 96 per unit: world (3.25, 1.875) gives (272, 252). The cast truncates rather than
        // rounds. Both constants hold only for the default 640 x 480 page.
        return Click(graph, static_cast<int>(64 + 64 * wx), static_cast<int>(432 - 96 * wy));
    }
    static int ClickNorm(GrDesc* graph, double nx, double ny)
    {
        // Fractions of the page from its top left corner: (0.3, 0.3) is pixel (192, 144). This
        // also assumes the 640 x 480 page.
        return Click(graph, static_cast<int>(640 * nx), static_cast<int>(480 * ny));
    }
    // The pixel of a logical point.
    static POINT Device(GrDesc* graph, POINT logical)
    {
        // The mapped DC carries the graph's logical-to-device mapping; it is released to the graph
        // window once the one point is converted.
        HDC dc = GetMappedDC(graph);
        LPtoDP(dc, &logical, 1);
        ReleaseDC(graph->window, dc);
        return logical;
    }

    // The ink of each object: the pixels that hiding it takes off the screen; `owners` counts the
    // objects whose ink covers each pixel.
    static std::vector<std::vector<POINT>> Ink(GrDesc* graph, const std::vector<int>& numbers,
                                               std::vector<int>& owners, int& width)
    {
        // Invalidating the whole window and then calling UpdateWindow repaints it at once, so each
        // capture shows the current show state.
        auto shown = [&]
        {
            InvalidateRect(graph->window, nullptr, TRUE);
            UpdateWindow(graph->window);
            return kel::testkit::CaptureWindow(graph->window);
        };
        // Every object picked at once, without a flash.
        for (int n = 1; n <= graph->capacity; ++n)
            if (ObjectAt(graph, n))
                WGEnableObjActivation(graph, n, TRUE);
        const kel::testkit::Image all = shown();
        width = all.width;
        // One counter per pixel, stored row by row with stride width, all starting at zero.
        owners.assign(static_cast<size_t>(all.width) * all.height, 0);
        std::vector<std::vector<POINT>> ink;
        for (int n : numbers)
        {
            // The object is hidden, the window is captured, and the object is shown again before
            // the next one. Each difference therefore holds the pixels of that one object alone.
            WGShowObject(graph, n, FALSE);
            const kel::testkit::Image without = shown();
            WGShowObject(graph, n, TRUE);
            ink.emplace_back();
            for (int y = 0; y < all.height; ++y)
                for (int x = 0; x < all.width; ++x)
                    if (all.Pixel(x, y) != without.Pixel(x, y))
                    {
                        ink.back().push_back(POINT{x, y});
                        // A pixel drawn by two objects ends with a count of 2. Callers click only
                        // on pixels counted 1, where no other object could rightly win the click.
                        ++owners[static_cast<size_t>(y) * all.width + x];
                    }
        }
        // A last repaint leaves every object showing again, as in the capture `all`, before the
        // caller starts clicking.
        shown();
        // One point list for each entry of numbers, in the same order.
        return ink;
    }

    // One click and the object it should pick. x and y are world units or page fractions,
    // depending on Expect's flag.
    struct Case
    {
        const char* what;
        double x, y; // where the click falls
        // 0 when no object should be picked.
        int found;   // the object picked
    };
    void Expect(GrDesc* graph, const std::vector<Case>& cases, bool world)
    {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.what);
            EXPECT_EQ(world ? ClickWorld(graph, c.x, c.y) : ClickNorm(graph, c.x, c.y), c.found);
        }
    }
};

// Shapes of each kind on one page, clicked on, inside and just beside them. The rectangles, the
// text and the cursor show which object wins a point that two of them share.
TEST_F(ObjectPickTest, ShapesArePickedOnTheirOutlineAndNotBesideIt)
{
    int line = 0, arrow = 0, polygon = 0, first = 0, second = 0, ellipse = 0, cursor = 0, arc = 0, label = 0;
    const float px[3] = {0.6f, 0.9f, 0.6f}, py[3] = {0.15f, 0.15f, 0.45f};
    GrDesc* graph = Graph(
        [&](GrDesc* g, HDC dc)
        {
            WGSetLineStyle(g, dc, 0, 1, 0);
            // Runs from page fraction (0.15, 0.15) to (0.45, 0.45), which is pixel (96, 72) to
            // (288, 216). The click at (0.3, 0.3) is its midpoint (192, 144). The click at (0.4,
            // 0.2), pixel (256, 96), lies 96 rows above the line's point at that column, y = 192.
            line = WGLineNorm(g, dc, 0.15f, 0.15f, 0.45f, 0.45f);
            arrow = WGArrowNorm(g, dc, 0.15f, 0.55f, 0.45f, 0.55f, 6, 10, 0, 1, 1);
            // Triangle with corners (0.6, 0.15), (0.9, 0.15) and (0.6, 0.45); its slanted side
            // runs along x + y = 1.05. The click (0.65, 0.2) sums to 0.85 and is inside; the click
            // (0.85, 0.4) sums to 1.25 and is outside, though within the box.
            polygon = WGPolygonNorm(g, dc, px, py, 3, 0, 1, TRUE, RGB(0, 200, 0));
            first = WGRectangleNorm(g, dc, 0.15f, 0.65f, 0.3f, 0.85f, 0, 1, TRUE, RGB(200, 0, 0));
            // Overlaps the first rectangle over 0.25..0.3 across and 0.7..0.85 down, where the
            // click at (0.27, 0.8) falls.
            second = WGRectangleNorm(g, dc, 0.25f, 0.7f, 0.4f, 0.88f, 0, 1, TRUE, RGB(0, 0, 200));
            // A text standing on the first rectangle, made after it.
            label = WGTextNorm(g, dc, "WWW", 0.155f, 0.75f, 0, 0);
            ellipse = WGEllipseNorm(g, dc, 0.6f, 0.6f, 0.8f, 0.8f, 0, 1, FALSE, 0);
            arc = WGArcNorm(g, dc, 0.82f, 0.6f, 0.88f, 0.7f, 0.88f, 0.65f, 0.82f, 0.65f);
            // A data cursor over the second rectangle: never picked itself.
            cursor = WGSetDataCursor(g, dc, 3, 0, 0, 40, 0, 0, 1);
        });
    // The cursor's number is needed to move it; 0 would mean no cursor was made.
    ASSERT_NE(cursor, 0);
    // World (2.5, 0.7) is pixel (224, 364), page fraction (0.35, 0.76), which lies inside the
    // second rectangle's 0.25..0.4 by 0.7..0.88.
    WGMoveDataCursor(graph, cursor, 2.5f, 0.7f, TRUE);
    Expect(graph,
           {
               {"on the line", 0.3, 0.3, line},
               {"within a pixel of the line", 0.3 + 1.0 / 640, 0.3, line},
               {"in the line's box, far from it", 0.4, 0.2, 0},
               {"on the arrow", 0.3, 0.55, arrow},
               {"above the arrow", 0.3, 0.55 - 8.0 / 480, 0},
               {"inside the triangle", 0.65, 0.2, polygon},
               {"in the triangle's box, outside it", 0.85, 0.4, 0},
               {"on the first rectangle alone", 0.18, 0.68, first},
               {"on the text standing on it", 0.2, 0.77, label},
               {"where the rectangles overlap: the later", 0.27, 0.8, second},
               {"beside both rectangles", 0.43, 0.8, 0},
               {"in the ellipse's box", 0.7, 0.7, ellipse},
               {"in the arc's box", 0.85, 0.62, arc},
           },
           false);

    // An activated object wins over a later passive one, whatever the pass.
    WGEnableObjActivation(graph, first, TRUE);
    // The overlap click that returned the second rectangle now returns the activated first one,
    // and the pick also becomes the graph's selected object.
    EXPECT_EQ(ClickNorm(graph, 0.27, 0.8), first);
    EXPECT_EQ(graph->selectedObject, first);
}

// Picking by shape: every pixel an object puts on the screen picks it, its markers, frame pen,
// glyphs, ticks and arrow heads included, also where they lie beyond the object's rectangle. The
// ink of each object is what hiding it takes off the screen.
TEST_F(ObjectPickTest, EveryPixelOfInkPicksItsObject)
{
    // Temporary folder for the bitmap file that the bitmap case draws from.
    kel::testkit::TempDir folder;
    const std::string bitmap = (folder / "dots.bmp").string();
    std::vector<uint32_t> pixels(8 * 8);
    // Every third pixel is yellow and the rest dark blue, so the bitmap draws in two colours.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = i % 3 ? RGB(0, 0, 160) : RGB(220, 220, 0);
    WriteFile(bitmap, BmpBytes(8, 8, pixels));
    const float px[4] = {0.62f, 0.8f, 0.75f, 0.6f}, py[4] = {0.3f, 0.32f, 0.44f, 0.42f};
    std::vector<float> sx{1, 3, 5}, sy{0.4f, 0.4f, 0.4f}, tx{6.5f, 7.5f}, ty{0.4f, 0.4f};
    const int squares = WGDefineDataSetPtr("squares", sx.data(), sy.data(), 3);
    const int triangles = WGDefineDataSetPtr("triangles", tx.data(), ty.data(), 2);
    // GHND memory is movable and zeroed. It holds the pie values 1, 2 and 3 and is passed to both
    // pie charts as a handle, so it stays allocated until the end of the test.
    HGLOBAL shares = GlobalAlloc(GHND, 3 * sizeof(float));
    auto* share = static_cast<float*>(GlobalLock(shares));
    share[0] = 1, share[1] = 2, share[2] = 3;
    GlobalUnlock(shares);
    const COLORREF fills[3] = {RGB(200, 0, 0), RGB(0, 160, 0), RGB(0, 0, 200)};
    struct Case
    {
        const char* what;
        std::function<int(GrDesc*, HDC)> make;
        // Filled in after drawing: first the number that make returns, then the pixels that hiding
        // the object removes.
        int number = 0;
        std::vector<POINT> ink = {};
    };
    std::vector<Case> cases = {
        {"markers, half of them above and beside the points",
         [&](GrDesc* g, HDC dc) { return WGScatterPlot(g, dc, set, 4, 9, 12, 0, FALSE); }},
        {"square markers of an even size, their right column and bottom row too",
         [&](GrDesc* g, HDC dc) { return WGScatterPlot(g, dc, squares, 4, 12, 10, 0, FALSE); }},
        {"triangles", [&](GrDesc* g, HDC dc) { return WGScatterPlot(g, dc, triangles, 2, 1, 8, 0, FALSE); }},
        {"pie chart with its percentages outside",
         [&](GrDesc* g, HDC dc) {
             return WGPieChart(g, dc, shares, 3, 0, 1, 1, 0.15f, 0.25f, 0.65f, fills, nullptr, nullptr,
                               nullptr);
         }},
        {"3-D pie chart, its rim and percentages",
         [&](GrDesc* g, HDC dc) {
             return WGPieChart(g, dc, shares, 3, 11, 1, 0, 0.12f, 0.75f, 0.65f, fills, nullptr, nullptr,
                               nullptr);
         }},
        {"rectangle with a frame two pixels wide", [](GrDesc* g, HDC dc)
         { return WGRectangleNorm(g, dc, 0.15f, 0.12f, 0.25f, 0.22f, 9, 2, TRUE, RGB(0, 200, 0)); }},
        {"text", [](GrDesc* g, HDC dc) { return WGTextNorm(g, dc, "Pick me", 0.3f, 0.18f, 0, 0); }},
        {"pie shape",
         [](GrDesc* g, HDC dc)
         {
             return WGPieNorm(g, dc, 0.45f, 0.1f, 0.55f, 0.24f, 0.55f, 0.17f, 0.5f, 0.1f, 9, 2, TRUE,
                              RGB(200, 0, 200));
         }},
        {"bitmap",
         [&](GrDesc* g, HDC dc) { return WGBitmapNorm(g, dc, 0.62f, 0.12f, 0.7f, 0.2f, 1, bitmap.c_str()); }},
        {"arrow with a head at each end",
         [](GrDesc* g, HDC dc)
         {
             WGSetLineStyle(g, dc, 0, 2, 0);
             return WGArrowNorm(g, dc, 0.15f, 0.36f, 0.45f, 0.3f, 10, 14, 1, 1, 1);
         }},
        {"polygon with a frame",
         [&](GrDesc* g, HDC dc) { return WGPolygonNorm(g, dc, px, py, 4, 9, 3, TRUE, RGB(0, 200, 0)); }},
        {"axis ticks", [](GrDesc*, HDC) { return 1; }},
    };
    GrDesc* graph = Graph(
        [&](GrDesc* g, HDC dc)
        {
            // Each case's make runs inside the build callback, in the order of cases.
            for (Case& c : cases)
                c.number = c.make(g, dc);
        });
    std::vector<int> numbers;
    for (Case& c : cases)
    {
        ASSERT_NE(c.number, 0) << c.what;
        // Exactly the ticks case must name an axis, so any other case returning an axis's number
        // fails here.
        ASSERT_EQ(ObjectAt(graph, c.number)->type == PK_TYPE_AXIS, std::string(c.what) == "axis ticks");
        numbers.push_back(c.number);
    }
    std::vector<int> owners;
    int width = 0;
    const std::vector<std::vector<POINT>> ink = Ink(graph, numbers, owners, width);
    // Ink returns in the order of numbers, which is the order of cases.
    for (size_t i = 0; i < cases.size(); ++i)
        cases[i].ink = ink[i];
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // More than 20 ink pixels, so no case can pass on almost no ink.
        EXPECT_GT(c.ink.size(), 20u);
        int missed = 0;
        POINT first{-1, -1};
        for (const POINT& p : c.ink)
            if (owners[static_cast<size_t>(p.y) * width + p.x] == 1 && Click(graph, p.x, p.y) != c.number)
            {
                if (missed++ == 0)
                    first = p;
            }
        EXPECT_EQ(missed, 0) << "of " << c.ink.size() << ", the first at " << first.x << ", " << first.y;
    }
    GlobalFree(shares);
}

// Arrow heads to the edges of their pen and a wide curve around its sharp joins pick on every pixel
// of their ink, on a page whose units are as wide as high and on one whose are not.
TEST_F(ObjectPickTest, ArrowHeadsAndWideCurvesPickToTheEdgeOfTheirInk)
{
    // Five points alternating between heights 0.4 and 2.5 within 0.8 world units, so every join is
    // a sharp turn.
    std::vector<float> zx{3.3f, 3.5f, 3.7f, 3.9f, 4.1f}, zy{0.4f, 2.5f, 0.4f, 2.5f, 0.4f};
    const int zigzag = WGDefineDataSetPtr("zigzag", zx.data(), zy.data(), 5);
    std::vector<float> wx{4.6f, 4.8f, 5.0f, 5.2f, 5.4f};
    // The same heights moved right to 4.6..5.4, so the two curves stay apart.
    const int zigzag2 = WGDefineDataSetPtr("zigzag2", wx.data(), zy.data(), 5);
    const struct
    {
        const char* what;
        std::function<int(GrDesc*, HDC)> make;
    } cases[] = {
        {"thick arrow, a large head at its start",
         [](GrDesc* g, HDC dc)
         {
             WGSetLineStyle(g, dc, 0, 3, 0);
             return WGArrowNorm(g, dc, 0.15f, 0.2f, 0.45f, 0.3f, 40, 60, 1, 0, 1);
         }},
        {"thin steep arrow, an open narrow head at each end",
         [](GrDesc* g, HDC dc)
         {
             WGSetLineStyle(g, dc, 0, 1, 0);
             return WGArrowNorm(g, dc, 0.8f, 0.15f, 0.88f, 0.8f, 8, 30, 1, 1, 0);
         }},
        {"curve three pixels wide, at its joins too",
         [&](GrDesc* g, HDC dc)
         {
             WGSetLineStyle(g, dc, 0, 3, 4);
             return WGLinePlot(g, dc, zigzag, FALSE, FALSE);
         }},
        {"curve with markers three pixels wide, at its joins too",
         [&](GrDesc* g, HDC dc)
         {
             WGSetLineStyle(g, dc, 0, 3, 2);
             return WGLineMarkerPlot(g, dc, zigzag2, 9, 2, 4, 0);
         }},
    };
    // Each kind gets its own page, at height 480 for kind 0 and 360 for kind 8. Clicks are
    // therefore made by pixel, not through ClickWorld, whose constants assume the 480 default.
    for (int kind : {0, 8})
    {
        SCOPED_TRACE(kind);
        std::vector<int> numbers;
        GrDesc* graph = Graph(
            [&](GrDesc* g, HDC dc)
            {
                for (const auto& c : cases)
                    numbers.push_back(c.make(g, dc));
            },
            kind == 0 ? "edges square" : "edges wide", false, kind, kind == 0 ? 480 : 360);
        std::vector<int> owners;
        int width = 0;
        const std::vector<std::vector<POINT>> ink = Ink(graph, numbers, owners, width);
        // ink[i] and numbers[i] both belong to cases[i], since the build pushes numbers in case
        // order.
        for (size_t i = 0; i < std::size(cases); ++i)
        {
            SCOPED_TRACE(cases[i].what);
            EXPECT_GT(ink[i].size(), 20u);
            int missed = 0;
            POINT first{-1, -1};
            for (const POINT& p : ink[i])
                if (owners[static_cast<size_t>(p.y) * width + p.x] == 1 &&
                    Click(graph, p.x, p.y) != numbers[i] && missed++ == 0)
                    first = p;
            EXPECT_EQ(missed, 0) << "of " << ink[i].size() << ", the first at " << first.x << ", " << first.y;
        }
    }
}

// Bars pick on every pixel of their ink, the top row and the far column included, on a linear and a
// logarithmic axis, grouped and stacked; turned texts pick wherever their glyphs lie. A 3-D bar is
// the rectangle its drawing fills: the depth faces drawn beside it are not the bar, so its front
// picks (every pixel within the bar's colour) and the faces beyond it do not (deep bars' faces lie
// over the bars behind them, which pick). Each object is alone in its graph (the axes hidden), so
// that nothing else takes its clicks.
TEST_F(ObjectPickTest, BarsAndTurnedTextsPickOnEveryPixelOfTheirInk)
{
    // kBar equals members[0], so the colour test below also covers single-colour bars.
    const COLORREF kBar = RGB(200, 0, 0);
    const COLORREF members[3] = {RGB(200, 0, 0), RGB(0, 160, 0), RGB(0, 0, 200)};
    // Values whose bar ends fall between pixels.
    std::vector<float> bx{1, 3, 5, 7}, by{1.3f, 2.7f, 1.1f, 3.45f};
    const int bars = WGDefineDataSetPtr("bars", bx.data(), by.data(), 4);
    // Texts big enough that their glyphs reach well beyond the upright layout.
    auto text = [](const char* what, float x, float y, int angle)
    {
        return [=](GrDesc* g, HDC dc)
        {
            WGSetTextParams(0, 32, 24, 0);
            // Angles are given in tenths of a degree: 450 is 45 degrees, and 1800 is upside down.
            return WGTextNorm(g, dc, what, x, y, 0, angle);
        };
    };
    struct Case
    {
        const char* what;
        std::function<int(GrDesc*, HDC)> make;
        bool logY = false;
        bool threeD = false;     // the fronts pick, in the bars' own colours
        bool facesApart = false; // the depth faces lie beyond every bar and pick nothing
    };
    const Case cases[] = {
        {"vertical bars",
         [&](GrDesc* g, HDC dc) { return WGBargraph(g, dc, bars, 0.6f, 3, 6, kBar, 255, -1); }},
        {"horizontal bars",
         [&](GrDesc* g, HDC dc) { return WGBargraph(g, dc, set, 0.3f, 3, 7, kBar, 255, -1); }},
        {"bars on a logarithmic axis",
         [&](GrDesc* g, HDC dc) { return WGBargraph(g, dc, bars, 0.6f, 2, 6, kBar, 255, -1); }, true},
        {"grouped bars", [&](GrDesc* g, HDC dc)
         { return WGGroupBargraph(g, dc, groupSet, 0.4f, 3, 6, 0, members, nullptr, nullptr); }},
        {"stacked bars", [&](GrDesc* g, HDC dc)
         { return WGGroupBargraph(g, dc, groupSet, 0.6f, 3, 6, 2, members, nullptr, nullptr); }},
        {"text at 45 degrees", text("Slanted ink", 0.2f, 0.7f, 450)},
        {"text at 90 degrees", text("Rising ink", 0.5f, 0.8f, 900)},
        {"text at 180 degrees", text("Upside down", 0.8f, 0.4f, 1800)},
        {"3-D bars", [&](GrDesc* g, HDC dc) { return WGBargraph(g, dc, bars, 0.6f, 3, 8, kBar, 255, -1); },
         false, true, true},
        {"deep bars",
         [&](GrDesc* g, HDC dc)
         { return WGGroupBargraph(g, dc, groupSet, 0.5f, 3, 6, 1, members, nullptr, nullptr); },
         false, true},
    };
    int made = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        int number = 0;
        // A fresh name for each case, so each object gets its own page.
        const std::string name = "bars" + std::to_string(made++);
        GrDesc* graph = Graph([&](GrDesc* g, HDC dc) { number = c.make(g, dc); }, name.c_str(), c.logY);
        ASSERT_NE(number, 0);
        // Every object but the one under test is hidden, the axes included.
        for (int n = 1; n <= graph->capacity; ++n)
            if (n != number && ObjectAt(graph, n))
                WGShowObject(graph, n, FALSE);
        std::vector<int> owners;
        int width = 0;
        // With a single number, owners is 1 wherever the object has ink.
        const std::vector<POINT> ink = Ink(graph, {number}, owners, width)[0];
        // Taken after Ink's last repaint, when only the tested object is shown.
        const kel::testkit::Image shown = kel::testkit::CaptureWindow(graph->window);
        auto coloured = [&](int x, int y)
        {
            // Neighbours outside the window count as not coloured.
            return x >= 0 && y >= 0 && x < shown.width && y < shown.height &&
                   std::find(std::begin(members), std::end(members), shown.Pixel(x, y)) != std::end(members);
        };
        // A 3-D bar's front: within its colour (its faces are outlined in that colour too).
        auto front = [&](int x, int y)
        {
            // For a 3-D case, a pixel is front only if it and its four side neighbours all have a
            // member colour. This leaves out the coloured outline pixels of faces that border
            // other colours. For flat cases, every ink pixel counts as front.
            return !c.threeD || (coloured(x, y) && coloured(x - 1, y) && coloured(x + 1, y) &&
                                 coloured(x, y - 1) && coloured(x, y + 1));
        };
        // Two pixels from the front at most: on the rectangle's edge that a depth face covers.
        auto nearFront = [&](POINT p)
        {
            // Looks at the 5 x 5 square around the pixel. Pixels this close to the colour are
            // counted neither as front nor as face.
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx)
                    if (coloured(p.x + dx, p.y + dy))
                        return true;
            return false;
        };
        int fronts = 0, missed = 0, faces = 0, picked = 0;
        POINT firstMissed{-1, -1}, firstPicked{-1, -1};
        for (const POINT& p : ink)
        {
            // Each ink pixel is clicked once, and the result serves both counts.
            const bool hit = Click(graph, p.x, p.y) == number;
            if (front(p.x, p.y))
            {
                ++fronts;
                if (!hit && missed++ == 0)
                    firstMissed = p;
            }
            else if (!nearFront(p))
            {
                ++faces;
                if (hit && picked++ == 0)
                    firstPicked = p;
            }
        }
        // More than 300 front pixels, so the check covers a real area.
        EXPECT_GT(fronts, 300);
        EXPECT_EQ(missed, 0) << "of " << fronts << ", the first at " << firstMissed.x << ", "
                             << firstMissed.y;
        // Only bars whose faces lie apart check the faces. The faces of deep bars overlie bars
        // behind them, which pick.
        if (c.facesApart)
        {
            EXPECT_GT(faces, 100);
            EXPECT_EQ(picked, 0) << "of " << faces << ", the first at " << firstPicked.x << ", "
                                 << firstPicked.y;
        }
    }
}

// A click three pixels or more beside the ink of a marker or a thick line does not pick it; on the
// ink it does.
TEST_F(ObjectPickTest, AClickBesideTheInkPicksNothing)
{
    // The markers sit at world y 3, pixel row 144, well above the line at rows 374..403 and the
    // curve between rows 240 and 336.
    std::vector<float> sx{1, 3}, sy{3, 3}, tx{5, 7}, ty{3, 3};
    const int squares = WGDefineDataSetPtr("squares", sx.data(), sy.data(), 2);
    const int triangles = WGDefineDataSetPtr("triangles", tx.data(), ty.data(), 2);
    const char* what[] = {"square markers, size 10", "triangles, size 8", "a line 6 pixels wide",
                          "a curve drawn 6 pixels wide"};
    std::vector<int> numbers;
    GrDesc* graph = Graph(
        [&](GrDesc* g, HDC dc)
        {
            numbers.push_back(WGScatterPlot(g, dc, squares, 4, 12, 10, 0, FALSE));
            numbers.push_back(WGScatterPlot(g, dc, triangles, 2, 1, 8, 0, FALSE));
            // A pen 6 pixels wide for the line and for the data set's curve drawn after it.
            WGSetLineStyle(g, dc, 0, 6, 0);
            numbers.push_back(WGLineNorm(g, dc, 0.3f, 0.78f, 0.7f, 0.84f));
            numbers.push_back(WGLinePlot(g, dc, set, FALSE, FALSE));
        });
    for (int n : numbers)
        ASSERT_NE(n, 0);
    std::vector<int> owners;
    int width = 0;
    const std::vector<std::vector<POINT>> ink = Ink(graph, numbers, owners, width);
    // Rows of the capture, recovered from the size of owners and the width.
    const int height = static_cast<int>(owners.size()) / width;
    for (size_t i = 0; i < numbers.size(); ++i)
    {
        SCOPED_TRACE(what[i]);
        ASSERT_GT(ink[i].size(), 20u);
        // Chebyshev distance of each pixel from the object's ink, up to 7.
        std::vector<int> distance(owners.size(), 99);
        for (const POINT& p : ink[i])
            for (int dy = -7; dy <= 7; ++dy)
                for (int dx = -7; dx <= 7; ++dx)
                {
                    const int x = p.x + dx, y = p.y + dy;
                    if (x < 0 || y < 0 || x >= width || y >= height)
                        continue;
                    int& d = distance[static_cast<size_t>(y) * width + x];
                    // Chebyshev distance: a pixel 3 across and 1 down from an ink pixel gets
                    // max(3, 1) = 3, and the smallest value over all ink pixels is kept.
                    d = std::min(d, std::max(std::abs(dx), std::abs(dy)));
                }
        int onInk = 0, missed = 0, beside = 0, reached = 0;
        POINT firstMissed{-1, -1}, firstReached{-1, -1};
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const size_t at = static_cast<size_t>(y) * width + x;
                // On this object's ink alone, so the click must pick it.
                if (distance[at] == 0 && owners[at] == 1)
                {
                    ++onInk;
                    if (Click(graph, x, y) != numbers[i] && missed++ == 0)
                        firstMissed = POINT{x, y};
                }
                else if (distance[at] >= 3 && distance[at] <= 6 && owners[at] == 0)
                {
                    ++beside;
                    if (Click(graph, x, y) == numbers[i] && reached++ == 0)
                        firstReached = POINT{x, y};
                }
            }
        EXPECT_GT(onInk, 20);
        EXPECT_EQ(missed, 0) << "of " << onInk << " ink pixels, the first at " << firstMissed.x << ", "
                             << firstMissed.y;
        // More than 100 ring pixels, so the beside check cannot pass empty.
        EXPECT_GT(beside, 100);
        EXPECT_EQ(reached, 0) << "of " << beside << " pixels beside the ink, the first at " << firstReached.x
                              << ", " << firstReached.y;
    }
}

// Bars and a line over the same data. The expectations show which of two overlapping passive
// objects is returned, and how activation changes that.
TEST_F(ObjectPickTest, LinesAndSymbolsGoFirstButTheLastPassiveHitWins)
{
    int bars = 0, line = 0;
    GrDesc* graph = Graph(
        [&](GrDesc* g, HDC dc)
        {
            // Bars 1.0 unit wide. The bars at x = 1 and x = 5 span 0.5..1.5 and 4.5..5.5, which
            // leaves x = 2 and x = 4 uncovered.
            bars = WGBargraph(g, dc, set, 1.0f, 3, 6, RGB(250, 0, 0), 255, -1);
            WGSetLineStyle(g, dc, 0, 1, 0);
            // Made after the bars. On its segment from (3, 2) to (5, 1) it is at 2 - 0.5 x 0.25 =
            // 1.875 at x = 3.25 and at 1.5 at x = 4. At x = 2 it stands at 1.5, above the click at
            // height 0.5.
            line = WGLinePlot(g, dc, set, FALSE, FALSE);
        });
    // The line from (3, 2) to (5, 1) crosses the bar at 3 (2.5 .. 3.5 wide, 2 high).
    Expect(graph,
           {
               {"on the line over the bar: the bar comes later", 3.25, 1.875, bars},
               {"on the bar alone", 3.0, 0.5, bars},
               {"on the line alone", 4.0, 1.5, line},
               {"between the bars, under the line", 2.0, 0.5, 0},
           },
           true);
    // Activating the line puts it ahead of the bar at pixel (272, 252).
    WGEnableObjActivation(graph, line, TRUE);
    EXPECT_EQ(ClickWorld(graph, 3.25, 1.875), line) << "an activated line is found in the first pass";
}

// A click on grouped bars picks the group object and selects the member under the mouse.
TEST_F(ObjectPickTest, GroupedBarsArePickedByTheBarUnderTheMouse)
{
    int group = 0;
    GrDesc* graph = Graph(
        [&](GrDesc* g, HDC dc)
        {
            // Three bars 0.5 wide side by side round each point: 1-1.5w .. 1+1.5w at x = 1.
            group = WGGroupBargraph(g, dc, groupSet, 0.5f, 3, 6, 0, nullptr, nullptr, nullptr);
        });
    ASSERT_NE(group, 0);
    // Sentinels until WGGetSelObject writes the data set and the member index.
    int dataSet = 0, member = -1;
    struct
    {
        const char* what;
        double x, y;
        int found, member;
    } cases[] = {
        {"series 1 at x = 1", 0.5, 0.5, group, 0},
        {"series 3 at x = 1", 1.5, 1.2, group, 2},
        {"series 2 at x = 5 (2.5 high)", 5.0, 2.3, group, 1},
        {"above series 3 (1.5 high)", 1.5, 1.7, 0, -1},
        {"between the groups", 2.0, 0.5, 0, -1},
    };
    // At x = 1 the members span 0.25..0.75, 0.75..1.25 and 1.25..1.75, with heights 1, 2 and 1.5.
    // So x = 0.5 is member 0 and x = 1.5 is member 2. At x = 5, member 1 spans 4.75..5.25 and
    // stands 2.5 high.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ClickWorld(graph, c.x, c.y), c.found);
        // A miss gives no selection to compare, so only hits check it.
        if (c.found == 0)
            continue;
        // Returns the selected object and writes its data set and its zero-based member.
        EXPECT_EQ(WGGetSelObject(graph, &dataSet, &member), group);
        EXPECT_EQ(dataSet, groupSet);
        EXPECT_EQ(member, c.member);
    }
}

// Stacked lines report the series clicked, and each high-low-close tick picks only on its own ink.
TEST_F(ObjectPickTest, StackedLinesAndHighLowClosePickTheirSeries)
{
    int lines = 0, hiLo = 0;
    // At each point the first two values are 0.5 and 1.0, and the third lies between them.
    std::vector<float> bars{0.5f, 1.0f, 0.8f, 0.5f, 1.0f, 0.6f, 0.5f, 1.0f, 0.7f, 0.5f, 1.0f, 0.6f};
    // Its own group set over the fixture's x, with three values per point.
    const int three = WGDefineGroupDataSetPtr("hilo", x.data(), bars.data(), 4, 3);
    GrDesc* graph = Graph(
        [&](GrDesc* g, HDC dc)
        {
            lines = WGStackedLines(g, dc, groupSet, FALSE, nullptr, nullptr, nullptr);
            hiLo = WGHighLowClose(g, dc, three, 4, 12, 6, 0);
        });
    ASSERT_NE(lines, 0);
    ASSERT_NE(hiLo, 0);
    int member = -1;
    // Stacked at x = 1: 1, then 1 + 2 = 3, then 3 + 1.5 = 4.5 (off the plot); at x = 3: 2, 5, ...
    EXPECT_EQ(ClickWorld(graph, 2.0, 1.5), lines) << "the first series, halfway from 1 to 2";
    WGGetSelObject(graph, nullptr, &member);
    EXPECT_EQ(member, 0);
    // The second series is 3 at x = 1, which is pixel (128, 144).
    EXPECT_EQ(ClickWorld(graph, 1.0, 3.0), lines);
    WGGetSelObject(graph, nullptr, &member);
    EXPECT_EQ(member, 1);
    // At x = 2 the first series is at 1.5 and the second at (3 + 5) / 2 = 4, so height 2.5 lies
    // between them.
    EXPECT_EQ(ClickWorld(graph, 2.0, 2.5), 0) << "between the first and second series";
    // High-low-close from 0.5 to 1 at each point.
    EXPECT_EQ(ClickWorld(graph, 7.0, 0.75), hiLo);
    // x = 6.6 is 0.4 units, or 25.6 pixels, left of the tick at x = 7.
    EXPECT_EQ(ClickWorld(graph, 6.6, 0.75), 0) << "beside the tick";
}

// A click on a legend sample returns the curve or group that the entry stands for, while a click
// elsewhere on the legend returns the legend.
TEST_F(ObjectPickTest, ALegendEntryPicksTheCurveOrSeriesItStandsFor)
{
    int line = 0, group = 0, legend = 0, groupLegend = 0, boxed = 0;
    GrDesc* graph = Graph(
        [&](GrDesc* g, HDC dc)
        {
            WGSetLineStyle(g, dc, 0, 1, 12);
            line = WGLinePlot(g, dc, set, FALSE, FALSE);
            group = WGGroupBargraph(g, dc, groupSet, 0.5f, 3, 6, 0, nullptr, nullptr, nullptr);
            legend = WGLegendPtr(g, dc, 0.12f, 0.12f, 0.3f, 0.1f, -1, 0, 0, -1, 0, "Curve");
            // The three member names come in one string, each name but the last followed by
            // padding spaces. The group's number is the last argument.
            groupLegend = WGLegendGroupPtr(g, dc, 0.55f, 0.12f, 0.3f, 0.2f, -1, 0, 0, -1, 0,
                                           "One                                      "
                                           "Two                                      "
                                           "Three",
                                           group);
            boxed = WGLegendPtr(g, dc, 0.12f, 0.3f, 0.3f, 0.1f, 0, 1, 0, 15, 0, "Curve");
        });
    ASSERT_NE(boxed, 0);
    // Each entry's sample lies from its position three font heights (along x) to the right.
    auto sample = [&](int number, int shown)
    {
        int lx = 0, ly = 0;
        // LegItemCoords writes the logical position of the entry with index shown.
        LegItemCoords(graph, ObjectAt(graph, number), shown, 0, &lx, &ly);
        const int fx = reinterpret_cast<LegendDesc*>(ObjectAt(graph, number))->fx;
        // Converted to window pixels, which is what Click takes.
        return Device(graph, POINT{lx + fx, ly});
    };
    const POINT curveSample = sample(legend, 0);
    EXPECT_EQ(Click(graph, curveSample.x, curveSample.y), line);
    // The extent is treated as logical units, like the legend coordinates, so it goes through
    // Device as well.
    const RECT e = ObjectAt(graph, legend)->extent;
    // 50 logical units inside the right edge, halfway down: on the legend, but away from its
    // sample.
    const POINT right = Device(graph, POINT{e.right - 50, (e.top + e.bottom) / 2});
    EXPECT_EQ(Click(graph, right.x, right.y), legend) << "beside the samples: the legend itself";

    int member = -1;
    const POINT third = sample(groupLegend, 2);
    EXPECT_EQ(Click(graph, third.x, third.y), group);
    // Through the legend, the selection records the third entry's member, index 2.
    EXPECT_EQ(WGGetSelObject(graph, nullptr, &member), group);
    EXPECT_EQ(member, 2);

    const POINT boxedSample = sample(boxed, 0);
    // The boxed legend differs from the first in its frame arguments, and its sample returns the
    // legend rather than the line.
    EXPECT_EQ(Click(graph, boxedSample.x, boxedSample.y), boxed) << "a boxed legend is picked whole";
}

// A click on a pie selects a slice and returns the pie chart. The edit dialog then opens on that
// slice, and clicks off the disc leave the selection alone.
TEST_F(ObjectPickTest, AClickOnAPieSelectsItsSlice)
{
    HGLOBAL values = GlobalAlloc(GHND, 2 * sizeof(float));
    auto* v = static_cast<float*>(GlobalLock(values));
    // Equal values split the disc into two halves.
    v[0] = v[1] = 5;
    GlobalUnlock(values);
    const COLORREF fills[2] = {RGB(200, 0, 0), RGB(0, 0, 200)};
    int pie = 0;
    GrDesc* graph = Graph(
        [&](GrDesc* g, HDC dc)
        { pie = WGPieChart(g, dc, values, 2, 0, 0, 0, 0.8f, 0.5f, 0.5f, fills, nullptr, nullptr, nullptr); });
    ASSERT_NE(pie, 0);
    int slice = -1;
    // Two equal halves split at the centre (320, 240), the first on the left; radius 0.4 x 384.
    EXPECT_EQ(Click(graph, 250, 240), pie);
    WGGetSelObject(graph, &slice, nullptr);
    EXPECT_EQ(slice, 0);
    // 70 pixels right of the centre and 20 down, in the second half.
    EXPECT_EQ(Click(graph, 390, 260), pie);
    WGGetSelObject(graph, &slice, nullptr);
    EXPECT_EQ(slice, 1);
    {
        // The pie chart dialog opens on the slice picked.
        ScriptedPrompts prompts;
        // Scoped to these braces, so it ends before the clicks below.
        prompts.Expect("Pie Chart")
            .Drive(
                [](DialogDriver& d)
                {
                    // The slice list's selection is index 1, the slice picked last.
                    EXPECT_EQ(SendMessage(d.Item(IDC_PIE_SLICES), LB_GETCURSEL, 0, 0), 1);
                    d.Click(IDCANCEL);
                });
        EXPECT_EQ(DefEditObject(graph), 2);
    }
    // The pie's rectangle holds what it draws: well beside the disc nothing is picked.
    EXPECT_EQ(Click(graph, 120, 240), 0);
    WGGetSelObject(graph, &slice, nullptr);
    EXPECT_EQ(slice, 1) << "the slice stays as it was";
    // 280 pixels left of the centre.
    EXPECT_EQ(Click(graph, 40, 240), 0) << "beside the pie's rectangle";
    GlobalFree(values);
}

// After a member of grouped bars is picked, the bar dialog shows that member and edits only it.
TEST_F(ObjectPickTest, TheBarsDialogEditsThePickedSeries)
{
    int group = 0;
    const COLORREF colors[3] = {RGB(200, 0, 0), RGB(0, 200, 0), RGB(0, 0, 200)};
    GrDesc* graph =
        Graph([&](GrDesc* g, HDC dc)
              { group = WGGroupBargraph(g, dc, groupSet, 0.5f, 3, 6, 0, colors, nullptr, nullptr); });
    // World (1.5, 1.2) falls in member 2, which is drawn in colors[2].
    ASSERT_EQ(ClickWorld(graph, 1.5, 1.2), group); // series 3
    ScriptedPrompts prompts;
    prompts.Expect("Bar Graph Parameters")
        .Drive(
            [](DialogDriver& d)
            {
                // 200 is the blue part of colors[2], RGB(0, 0, 200).
                EXPECT_EQ(GetDlgItemInt(d.Dialog(), IDC_BAR_BLUE_VALUE, nullptr, FALSE), 200u)
                    << "the dialog shows series 3's colour";
                d.Select(IDC_BAR_HATCH, "XXXX");
                d.Click(IDOK);
            });
    EXPECT_EQ(DefEditObject(graph), 3);
    // The hatch chosen as XXXX reads back as 5 for member 2. Member 0 keeps 255, and OK leaves
    // member 2's colour as it was.
    EXPECT_EQ(WGGetHatchStyle(graph, group, 2), 5);
    EXPECT_EQ(WGGetHatchStyle(graph, group, 0), 255) << "series 1 is left as it was";
    EXPECT_EQ(WGGetAreaColor(graph, group, 2), colors[2]);
}

} // namespace
} // namespace plotkit::test
