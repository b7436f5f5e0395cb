// Plot area, scaling and curve plots: lines, filled lines, markers and bars drawn offscreen and
// probed by pixel, the caller's errors, and the per-column thinning of dense curves on the screen.
#include "PlotkitFixture.h"

#include "testkit/Image.h"
#include "testkit/RecordingDevice.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <sstream>
#include <vector>

namespace plotkit::test
{
namespace
{

using kel::testkit::Image;

constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);      // palette 9
constexpr COLORREF kRed = RGB(255, 0, 0);       // palette 12
constexpr COLORREF kCream = RGB(255, 251, 240); // palette 19, the plot background

struct Series
{
    std::vector<float> x, y;
    int number = 0;
};

class PlotsTest : public PlotkitTest
{
protected:
    // A graph over the whole 640 x 480 anisotropic page whose plot runs from pixel 64 to 576 across
    // and 48 to 432 down, x 0..8 and y 0..4 unless given, with both axes (linear unless asked);
    // `plots` adds the curves.
    GrDesc* Graph(std::function<void(GrDesc*, HDC)> plots, float y0 = 0, float y1 = 4,
                  const char* name = "plots", float x0 = 0, float x1 = 8, bool logX = false, bool logY = false)
    {
        PgDesc* page = MakePage(name, 8);
        return MakeGraph(page, 0, 0, 1, 1,
                         [=](GrDesc* g, HWND)
                         {
                             HDC dc = g->buildDc;
                             WGSetPlotArea(g, dc, 0.1f, 0.1f, 0.9f, 0.9f, 19);
                             WGSetAxesScale(g, logX, logY);
                             WGScalePlotArea(g, x0, y0, x1, y1);
                             WGSetXYIntercepts(g, x0, y0);
                             WGDrawXAxis(g, dc, 1, 0, 0);
                             WGDrawYAxis(g, dc, 1, 0, 1);
                             plots(g, dc);
                         });
    }

    int Define(Series& s)
    {
        s.number = WGDefineDataSetPtr(nullptr, s.x.data(), s.y.data(), static_cast<int>(s.x.size()));
        return s.number;
    }

    Image Show(GrDesc* graph, const char* suffix = "")
    {
        InvalidateRect(graph->window, nullptr, TRUE);
        UpdateWindow(graph->window);
        Image image = kel::testkit::CaptureWindow(graph->page->window);
        if (const char* keep = std::getenv("KEL_KEEP_SCREENSHOTS"))
            kel::testkit::SavePng(image, std::string(keep) + "/plotkit_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                                             suffix + ".png");
        return image;
    }
};

// x 0..8 in steps of 1, y rising to 4 and falling back: a tent over the plot.
Series Tent()
{
    Series s;
    for (int i = 0; i <= 8; ++i)
    {
        s.x.push_back(static_cast<float>(i));
        s.y.push_back(static_cast<float>(4 - std::abs(4 - i)));
    }
    return s;
}

TEST_F(PlotsTest, LineCurveJoinsGoodPointsUnderTheAxes)
{
    Series tent = Tent();
    ASSERT_NE(Define(tent), 0);
    WGMarkDataPoint(tent.number, 6, TRUE); // the segments 5-6 and 6-7 are left out
    int curve = 0;
    GrDesc* graph = Graph(
        [&](GrDesc* g, HDC dc)
        {
            WGSetLineStyle(g, dc, 0, 1, 12);
            curve = WGLinePlot(g, dc, tent.number, FALSE, FALSE);
        });
    ASSERT_EQ(curve, 3);
    EXPECT_EQ(WGGetPlotType(graph, curve), 3);
    EXPECT_EQ(WGGetDataSet(graph, curve), tent.number);
    const Image image = Show(graph);
    // Rising from (64, 432) to the top at (320, 48), one pixel down 96 for every 64 across.
    EXPECT_EQ(image.Pixel(96, 384), kRed);
    EXPECT_EQ(image.Pixel(288, 96), kRed);
    EXPECT_EQ(image.Pixel(352, 96), kRed); // 4 to 5
    // No line across the bad point 6; point 7 starts afresh.
    EXPECT_EQ(image.Pixel(416, 192), kCream);
    EXPECT_EQ(image.Pixel(480, 288), kCream);
    EXPECT_EQ(image.Pixel(512, 336), kRed);
    EXPECT_EQ(image.Pixel(544, 384), kRed);
    // The axes lie on top of the data where they meet it.
    EXPECT_EQ(image.Pixel(64, 432), kBlack);
    EXPECT_EQ(image.Pixel(70, 423), kRed);
}

// With the axes on top, a curve or bar group draws them over its data; hidden or deleted, it leaves
// the axes drawing themselves, as on a graph that never had it.
TEST_F(PlotsTest, AxesUnderHiddenOrDeletedDataStillDraw)
{
    Series tent = Tent();
    Define(tent);
    std::vector<float> x{1, 3, 5, 7}, triples{1, 2, 1.5f, 2, 3, 2.5f, 1, 2.5f, 2, 0.5f, 1, 0.8f};
    const int groupSet = WGDefineGroupDataSetPtr("triples", x.data(), triples.data(), 4, 3);
    const Image bare = Show(Graph([](GrDesc*, HDC) {}, 0, 4, "bare"));
    int curve = 0, bars = 0;
    GrDesc* graph = Graph(
        [&](GrDesc* g, HDC dc)
        {
            WGSetLineStyle(g, dc, 0, 1, 12);
            curve = WGLinePlot(g, dc, tent.number, FALSE, FALSE);
            bars = WGGroupBargraph(g, dc, groupSet, 0.5f, 3, 6, 0, nullptr, nullptr, nullptr);
        },
        0, 4, "data");
    ASSERT_NE(curve, 0);
    ASSERT_NE(bars, 0);
    Show(graph);
    Show(graph);
    WGShowObject(graph, curve, FALSE);
    WGShowObject(graph, bars, FALSE);
    EXPECT_EQ(kel::testkit::CountDifferences(Show(graph, "_hidden"), bare, 0), 0) << "both hidden";
    WGShowObject(graph, bars, TRUE);
    Show(graph);
    WGDeleteObject(graph, bars);
    EXPECT_EQ(kel::testkit::CountDifferences(Show(graph, "_deleted"), bare, 0), 0) << "bars deleted, line hidden";
}

TEST_F(PlotsTest, SplineCurvesAndTheGridsOrder)
{
    Series tent = Tent();
    Define(tent);
    WGToggleGridsOrder(1); // axes in object order: the data lie on top of them
    int curve = 0;
    GrDesc* graph = Graph(
        [&](GrDesc* g, HDC dc)
        {
            WGSetLineStyle(g, dc, 0, 1, 12);
            curve = WGLinePlot(g, dc, tent.number, FALSE, TRUE);
        });
    ASSERT_NE(curve, 0);
    const Image image = Show(graph);
    auto* c = reinterpret_cast<CurveDesc*>(ObjectAt(graph, curve));
    EXPECT_GT(c->splineCount, 9);
    EXPECT_EQ(WGGetSplineFlag(graph, curve), 1);
    // The spline runs through the points: the start on the X axis is red now, not the axis's black.
    EXPECT_EQ(image.Pixel(65, 431), kRed);
    EXPECT_GT(image.CountColor(kRed, 318, 46, 323, 52), 0); // through the top point
    WGToggleGridsOrder(0);
}

TEST_F(PlotsTest, ThePickerFindsALineCurveNearItsSegments)
{
    Series tent = Tent();
    Define(tent);
    int curve = 0;
    GrDesc* graph = Graph([&](GrDesc* g, HDC dc) { curve = WGLinePlot(g, dc, tent.number, FALSE, FALSE); });
    ASSERT_NE(curve, 0);
    (void)Show(graph);
    WGEnableObjActivation(graph, curve, TRUE);
    struct
    {
        int x, y, found;
    } cases[] = {
        {96, 384, curve}, // on the rising line
        {97, 386, curve}, // within its tolerance
        {96, 360, 0},     // above it
        {352, 96, curve}, // on the falling line
        {300, 300, 0},    // inside the tent
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        GetDevDesc()->mouseX = c.x;
        GetDevDesc()->mouseY = c.y;
        EXPECT_EQ(ObjFind(graph->window), c.found);
    }
    EXPECT_EQ(reinterpret_cast<CurveDesc*>(ObjectAt(graph, curve))->hitPoint, 4); // the segment 4-5
}

TEST_F(PlotsTest, FilledLinesKeepTheirKindWhateverTheirSize)
{
    Series tent = Tent();
    Series dense;
    for (int i = 0; i < 20000; ++i)
    {
        dense.x.push_back(8.0f * i / 19999);
        dense.y.push_back(1);
    }
    Define(tent);
    Define(dense);
    int small = 0, big = 0;
    GrDesc* graph = Graph(
        [&](GrDesc* g, HDC dc)
        {
            WGSetLineStyle(g, dc, 0, 1, 9);
            big = WGLinePlot(g, dc, dense.number, TRUE, FALSE);
            WGSetLineStyle(g, dc, 0, 1, 12);
            small = WGLinePlot(g, dc, tent.number, TRUE, FALSE);
        });
    ASSERT_NE(small, 0);
    ASSERT_NE(big, 0);
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        const Image image = Show(graph);
        // The tent is one red polygon down to the X axis; the dense line a blue band below 1.
        EXPECT_EQ(image.Pixel(320, 100), kRed);
        EXPECT_EQ(image.Pixel(200, 350), kRed);
        EXPECT_EQ(image.Pixel(80, 420), kRed);
        EXPECT_EQ(image.Pixel(72, 400), kBlue);
        EXPECT_EQ(image.Pixel(560, 400), kBlue);
        EXPECT_EQ(image.Pixel(560, 300), kCream);
        EXPECT_EQ(image.Pixel(100, 200), kCream);
        // Drawn as bars this time, it is still a filled line.
        EXPECT_EQ(WGGetPlotType(graph, big), 3);
        EXPECT_EQ(WGGetFillFlag(graph, big), 1);
    }
}

TEST_F(PlotsTest, ScatterMarkersAndBars)
{
    Series tent = Tent();
    Series bars{{1, 3, 5, 7}, {5, -5, 10, -10}};
    Define(tent);
    Define(bars);
    int scatter = 0;
    GrDesc* markers =
        Graph([&](GrDesc* g, HDC dc) { scatter = WGScatterPlot(g, dc, tent.number, 4, 9, 6, 0, FALSE); });
    ASSERT_NE(scatter, 0);
    Image image = Show(markers, "_markers");
    // Filled boxes about 12 pixels wide around each point (6 points on a 153 dpi screen).
    for (auto [x, y] : {std::pair{128, 336}, std::pair{256, 144}, std::pair{448, 240}})
    {
        SCOPED_TRACE(testing::Message() << x << "," << y);
        EXPECT_EQ(image.Pixel(x, y), kBlue);
        EXPECT_EQ(image.Pixel(x - 4, y + 4), kBlue);
        EXPECT_EQ(image.Pixel(x + 4, y - 4), kBlue);
        EXPECT_EQ(image.Pixel(x + 10, y), kCream);
    }
    EXPECT_EQ(image.Pixel(96, 384), kCream); // no line between markers
    int type = 0, fill = -1, size = 0;
    EXPECT_EQ(WGGetMarkerType(markers, scatter, &type, &fill, &size), 1);
    EXPECT_EQ(type, 4);
    EXPECT_EQ(size, 6);

    // Vertical bars on Y -10..10 stand on the middle of the plot (y 240), half a unit wide.
    int barPlot = 0;
    GrDesc* graph = Graph([&](GrDesc* g, HDC dc)
                          { barPlot = WGBargraph(g, dc, bars.number, 0.5f, 3, 6, RGB(255, 0, 0), 9, -1); },
                          -10, 10, "bars");
    ASSERT_NE(barPlot, 0);
    float width = 0;
    EXPECT_EQ(WGGetBarWidth(graph, barPlot, &width), 1);
    EXPECT_FLOAT_EQ(width, 0.5f);
    EXPECT_EQ(WGGetHatchStyle(graph, barPlot, 0), 255); // a hatch above 5 is solid
    image = Show(graph, "_bars");
    EXPECT_EQ(image.Pixel(128, 200), kRed); // 5 above the middle at x 1
    EXPECT_EQ(image.Pixel(128, 250), kCream);
    EXPECT_EQ(image.Pixel(140, 200), kRed); // 16 pixels either side of x 1
    EXPECT_EQ(image.Pixel(150, 200), kCream);
    EXPECT_EQ(image.Pixel(256, 280), kRed); // -5 below it at x 3
    EXPECT_EQ(image.Pixel(256, 200), kCream);
    EXPECT_EQ(image.Pixel(512, 430), kRed); // -10 reaches the bottom at x 7
}

TEST_F(PlotsTest, CallerErrorsReportAndFail)
{
    WGEnableErrorMessages(FALSE);
    float x[3] = {0, 1, 2}, y[6] = {0, 0, 1, 1, 2, 2};
    const int group = WGDefineGroupDataSetPtr("group", x, y, 3, 2);
    struct
    {
        int onGroup = -1, onFree = -1, badKind = -1, lastError[3] = {};
    } r;
    GrDesc* graph = Graph(
        [&](GrDesc* g, HDC dc)
        {
            r.onGroup = WGLinePlot(g, dc, group, FALSE, FALSE);
            r.lastError[0] = WGGetLastError();
            r.onFree = WGScatterPlot(g, dc, 1234, 1, 0, 5, 0, FALSE);
            r.lastError[1] = WGGetLastError();
            r.badKind = WGBargraph(g, dc, group, 1, 3, 2, RGB(0, 0, 0), 0, -1);
            r.lastError[2] = WGGetLastError();
        });
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(r.onGroup, 0);
    EXPECT_EQ(r.lastError[0], 27);
    EXPECT_EQ(r.onFree, 0);
    EXPECT_EQ(r.lastError[1], 55);
    EXPECT_EQ(r.badKind, 0);
    EXPECT_EQ(r.lastError[2], 30);
    // Only the two axes are in the table; nothing half-made is drawn.
    for (int n = 3; n <= graph->capacity; ++n)
        EXPECT_EQ(ObjectAt(graph, n), nullptr) << n;
    (void)Show(graph);
    EXPECT_TRUE(exits.empty());
    EXPECT_EQ(top.abortFlag, 0);
}

TEST_F(PlotsTest, NonPositiveValuesTurnALogarithmicAxisLinear)
{
    WGEnableErrorMessages(FALSE);
    Series s{{1, 2, 3}, {10, 0, 100}};
    Define(s);
    int curve = 0;
    PgDesc* page = MakePage("log", 8);
    GrDesc* graph = MakeGraph(page, 0, 0, 1, 1,
                              [&](GrDesc* g, HWND)
                              {
                                  HDC dc = g->buildDc;
                                  WGSetPlotArea(g, dc, 0.1f, 0.1f, 0.9f, 0.9f, 19);
                                  WGSetAxesScale(g, 0, 1);
                                  WGScalePlotArea(g, 0, 1, 4, 1000);
                                  WGDrawXAxis(g, dc, 1, 0, 0);
                                  WGDrawYAxis(g, dc, 0, 0, 1);
                                  curve = WGLinePlot(g, dc, s.number, FALSE, FALSE);
                              });
    ASSERT_NE(curve, 0);
    // The zero at point 1 was reported; the Y axis went linear and the points were made on it.
    EXPECT_EQ(WGGetLastError(), 8);
    EXPECT_EQ(WGGetAxisScale(graph, 2), 0);
    auto* c = reinterpret_cast<CurveDesc*>(ObjectAt(graph, curve));
    EXPECT_EQ(c->pointsValid, 3);
    (void)Show(graph);
    EXPECT_TRUE(exits.empty());
}

TEST_F(PlotsTest, AFlashingThreeDimensionalBarShadesEachChannelOnItsOwn)
{
    Series s{{4}, {2}};
    Define(s);
    int bars = 0;
    const COLORREF color = RGB(0x20, 0x80, 0xFF);
    GrDesc* graph =
        Graph([&](GrDesc* g, HDC dc) { bars = WGBargraph(g, dc, s.number, 2, 3, 8, color, 255, -1); });
    ASSERT_NE(bars, 0);
    // The bar spans x 256..384 up to y 240; its side face, a quarter of its width deep, lies right.
    Image image = Show(graph, "_still");
    EXPECT_EQ(image.Pixel(320, 300), color);
    EXPECT_EQ(image.Pixel(400, 300), RGB(0x10, 0x40, 0x7F));
    ObjectAt(graph, bars)->flash = 1;
    image = Show(graph, "_flashing");
    // 0x40 darker per channel, red stopping at 0 (drawn inverted while flashing, or not).
    const COLORREF shade = RGB(0x00, 0x40, 0xBF);
    const COLORREF side = image.Pixel(400, 300);
    EXPECT_TRUE(side == shade || side == (~shade & 0xFFFFFF)) << std::hex << side;
}

// A noisy random walk of `n` points across the plot: many points in every pixel column.
Series Walk(int n)
{
    Series s;
    std::mt19937 random(7);
    std::normal_distribution<float> step(0, 0.05f);
    float y = 2;
    for (int i = 0; i < n; ++i)
    {
        y = std::fmin(3.9f, std::fmax(0.1f, y + step(random)));
        s.x.push_back(8.0f * i / (n - 1));
        s.y.push_back(y);
    }
    return s;
}

// A sine with noise that jumps up and down from point to point, between 0.2 and 3.8.
Series NoisySine(int n)
{
    Series s;
    uint32_t state = 12345;
    for (int i = 0; i < n; ++i)
    {
        state = state * 1664525u + 1013904223u;
        const double u = state / 2147483648.0 - 1;
        s.x.push_back(8.0f * i / (n - 1));
        s.y.push_back(static_cast<float>(2 + 1.6 * std::sin(i * 6.0 / n * 3.14159) + 0.2 * u));
    }
    return s;
}

TEST_F(PlotsTest, DenseCurvesDrawTheSamePixelsThinnedPerColumn)
{
    // On the screen a plain line is mapped and thinned per pixel column in one pass from the data;
    // it must light exactly the pixels of a polyline through every one of its points.
    struct Case
    {
        const char* name;
        Series data;
        bool logX, logY;
        int width; // pen width in pixels
    };
    // The last column ends on the row its highest point reached before: the end of a polyline is
    // not drawn, so there only every point in its order gives the picture.
    Series endsHigh;
    for (float x : {0.0f, 2.0f, 4.0f, 6.0f, 7.99f})
        endsHigh.x.push_back(x), endsHigh.y.push_back(1);
    for (float y : {1.0f, 3.0f, 2.0f, 3.0f})
        endsHigh.x.push_back(8), endsHigh.y.push_back(y);
    // Points far beyond the axes either way (clamped where they are mapped) and not-a-numbers
    // among a noisy sine, a count that leaves a few over after every four.
    Series wild = NoisySine(1003);
    for (size_t i = 5; i < wild.y.size(); i += 97)
        wild.y[i] = i % 3 == 0 ? 1e30f : i % 3 == 1 ? -3e6f : std::numeric_limits<float>::quiet_NaN();
    wild.y.back() = std::numeric_limits<float>::infinity();
    auto shifted = [](Series s, float dx, float dy)
    {
        for (float& x : s.x)
            x += dx;
        for (float& y : s.y)
            y += dy;
        return s;
    };
    // One or two points a column on the left half, many on the right: thinned as a whole, with
    // its sparse columns among them.
    Series halfDense = NoisySine(400);
    for (float& x : halfDense.x)
        x /= 2;
    const Series right = NoisySine(20000);
    for (size_t i = 0; i < right.x.size(); ++i)
        halfDense.x.push_back(4 + right.x[i] / 2), halfDense.y.push_back(right.y[i]);
    const Case cases[] = {
        {"dense walk", Walk(100000), false, false, 1},
        {"sparse on the left, dense on the right", halfDense, false, false, 1},
        {"dense noisy sine", NoisySine(60000), false, false, 1},
        {"sparse noisy sine", NoisySine(300), false, false, 1},
        {"a few points a column", NoisySine(1500), false, false, 1},
        {"logarithmic y", NoisySine(40000), false, true, 1},
        {"logarithmic x", shifted(NoisySine(40000), 0.5f, 0), true, false, 1},
        {"wide pen", NoisySine(20000), false, false, 3},
        {"last column ends on its highest row", endsHigh, false, false, 1},
        {"far off the plot and not a number", wild, false, false, 1},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        Series data = test.data;
        Define(data);
        int curve = 0;
        GrDesc* graph = Graph(
            [&](GrDesc* g, HDC dc)
            {
                WGSetLineStyle(g, dc, 0, test.width, 12);
                curve = WGLinePlot(g, dc, data.number, FALSE, FALSE);
            },
            test.logY ? 0.1f : 0, test.logY ? 10 : 4, test.name, test.logX ? 0.4f : 0, test.logX ? 9 : 8,
            test.logX, test.logY);
        ASSERT_NE(curve, 0);
        auto* c = reinterpret_cast<CurveDesc*>(ObjectAt(graph, curve));
        WGRedrawGraph(graph, TRUE);
        const Image thinned = Show(graph, "_thinned");
        EXPECT_EQ(c->points, nullptr) << "no array of every point";

        // What a pick does: the curve computes its points. Then every point as one polyline.
        FindObjectType(PK_TYPE_CURVE)->hitTest(graph, &c->head, POINT{0, 0});
        ASSERT_EQ(c->pointsValid, static_cast<int>(data.x.size()));
        HDC dc = GetMappedDC(graph);
        HBRUSH background = CreateSolidBrush(kCream);
        const RECT plot = graph->plot;
        FillRect(dc, &plot, background);
        DeleteObject(background);
        ClipToPlot(graph, dc);
        const LOGPEN line{PS_SOLID, {c->head.line.widthX, 0}, c->head.line.color};
        HPEN pen = CreatePenIndirect(&line);
        HGDIOBJ old = SelectObject(dc, pen);
        Polyline(dc, static_cast<POINT*>(GlobalLock(c->points)), c->pointsValid);
        SelectObject(dc, old);
        DeleteObject(pen);
        ClipToGraph(graph, dc);
        DrawAxesOver(graph, dc);
        ReleaseDC(graph->window, dc);
        const Image full = kel::testkit::CaptureWindow(graph->page->window);
        EXPECT_GT(full.CountColor(kRed, 0, 0, full.width, full.height), 500);
        EXPECT_EQ(kel::testkit::CountDifferences(thinned, full, 0), 0);
        // Drawn again from the points it now keeps, thinned the same way.
        EXPECT_EQ(kel::testkit::CountDifferences(Show(graph, "_kept"), full, 0), 0);
        HWND page = graph->page->window;
        KillGraphPage(graph->page->number);
        DestroyWindow(page);
        WGFreeDataSet(data.number, FALSE);
    }
}

TEST_F(PlotsTest, APlotOfTheGraphsOwnColourLooksAsTwoFillsPaintIt)
{
    // A plot whose background is the graph's is filled with the graph, once. Its picture is the
    // one two fills give: the same graph with the plot one step of blue away (two fills) may differ
    // from it by that step only, across the plot, its edge and a raised frame under it.
    struct Case
    {
        const char* name;
        float plotLeft, plotTop, plotRight, plotBottom;
        bool raised;
    };
    const Case cases[] = {
        {"plot inside the graph", 0.1f, 0.1f, 0.9f, 0.9f, false},
        {"raised graph", 0.1f, 0.1f, 0.9f, 0.9f, true},
        {"raised graph wholly plot", 0, 0, 1, 1, true},
    };
    constexpr COLORREF kCreamish = RGB(255, 251, 241);
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        Series tent = Tent();
        Define(tent);
        PgDesc* page = MakePage(test.name, 8);
        GrDesc* graph = MakeGraph(page, 0, 0, 1, 1,
                                  [&](GrDesc* g, HWND)
                                  {
                                      HDC dc = g->buildDc;
                                      WGSetPlotArea(g, dc, test.plotLeft, test.plotTop, test.plotRight,
                                                    test.plotBottom, 19);
                                      WGScalePlotArea(g, 0, 0, 8, 4);
                                      WGDrawXAxis(g, dc, 1, 0, 0);
                                      WGDrawYAxis(g, dc, 1, 0, 1);
                                      WGSetLineStyle(g, dc, 0, 1, 12);
                                      WGLinePlot(g, dc, tent.number, FALSE, FALSE);
                                  });
        Show(graph);
        graph->raise = test.raised;
        graph->background = kCream;
        graph->plotBackground = kCreamish;
        const Image twoFills = Show(graph, "_two");
        graph->plotBackground = kCream;
        const Image oneFill = Show(graph, "_one");
        EXPECT_GT(twoFills.CountColor(kCreamish, 0, 0, twoFills.width, twoFills.height), 100000);
        EXPECT_EQ(oneFill.CountColor(kCreamish, 0, 0, oneFill.width, oneFill.height), 0);
        EXPECT_GT(oneFill.CountColor(kRed, 0, 0, oneFill.width, oneFill.height), 500);
        EXPECT_EQ(kel::testkit::CountDifferences(oneFill, twoFills, 1), 0);
        HWND window = page->window;
        KillGraphPage(page->number);
        DestroyWindow(window);
        WGFreeDataSet(tent.number, FALSE);
    }
}

TEST_F(PlotsTest, PrintersAndMetafilesGetEveryPoint)
{
    Series walk = Walk(3000);
    Define(walk);
    int curve = 0;
    GrDesc* graph = Graph(
        [&](GrDesc* g, HDC dc)
        {
            WGSetLineStyle(g, dc, 0, 1, 12);
            curve = WGLinePlot(g, dc, walk.number, FALSE, FALSE);
        });
    ASSERT_NE(curve, 0);
    auto polylinePoints = [](const std::vector<std::string>& lines)
    {
        std::vector<int> counts;
        for (const std::string& line : lines)
            if (line.rfind("polyline pen solid 1 #ff0000", 0) == 0)
            {
                std::istringstream words(line);
                std::string word;
                int points = 0;
                while (words >> word)
                    points += word.find(',') != std::string::npos && word.find('/') == std::string::npos;
                counts.push_back(points);
            }
        return counts;
    };
    kel::testkit::RecordingDevices recording;
    HDC dc = CreateCompatibleDC(nullptr);
    graph->metafileDc = dc; // as while the graph records a metafile
    MapGraph(graph, dc);
    ObjectInterpreter(graph, dc);
    graph->metafileDc = nullptr;
    DeleteDC(dc);
    // Runs of at most 1025 points, each starting where the one before ended.
    EXPECT_EQ(polylinePoints(recording.Lines()), (std::vector<int>{1025, 1025, 952}));
}

} // namespace
} // namespace plotkit::test
