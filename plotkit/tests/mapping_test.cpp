// Mapping between world, logical and device units, and picking objects under the mouse.
#include "PlotkitFixture.h"

#include <string>

namespace plotkit::test
{
namespace
{

// Axis handles depend on the commit order: the X axis is committed first as 1 and the Y axis
// second as 2, matching defaultXAxis and defaultYAxis.
class MappingTest : public PlotkitTest
{
protected:
    // An anisotropic graph over the whole 640 x 480 page (13000 x 9750 logical units) with the
    // plot from 1000 to 11000 across and 1000 to 9000 down, an X axis 0..10 and a Y axis.
    GrDesc* Plot(bool logY = false)
    {
        PgDesc* page = MakePage("map", 8);
        return MakeGraph(page, 0, 0, 1, 1,
                         [logY](GrDesc* g, HWND)
                         {
                             g->plot = RECT{1000, 1000, 11000, 9000};
                             auto* x = reinterpret_cast<AxisDesc*>(NewObjDesc(g, PK_TYPE_AXIS, 0));
                             x->direction = 1;
                             x->xMin = 0;
                             x->xMax = 10;
                             CommitObjDesc(g);
                             auto* y = reinterpret_cast<AxisDesc*>(NewObjDesc(g, PK_TYPE_AXIS, 0));
                             y->direction = 0;
                             y->yMin = 1;
                             y->yMax = 1000;
                             // logY switches the Y axis to logarithmic scale over 1..1000, which
                             // is three decades.
                             y->scale = logY ? 1 : 0;
                             y->logMin = 1;
                             y->logMax = 1000;
                             CommitObjDesc(g);
                             g->defaultXAxis = 1;
                             g->defaultYAxis = 2;
                         });
    }
};

TEST_F(MappingTest, WorldAndLogicalUnitsThroughTheAxes)
{
    GrDesc* graph = Plot(true);
    int lx = 0, ly = 0;
    // For x, 1000 + 2.5 / 10 * 10000 = 3500; for y, 10 is one decade of three on a logical height
    // of 8000.
    WorldToLog(graph, 1, 2, 2.5, 10, &lx, &ly);
    EXPECT_EQ(lx, 3500);
    EXPECT_EQ(ly, 6333); // one decade of three: 9000 - 2666.7, truncated
    float x = 0, y = 0;
    // Logical y 1000 is the top of the plot, which maps back to the axis maximum of 1000.
    LogToWorld(graph, 1, 2, 3500, 1000, &x, &y);
    EXPECT_FLOAT_EQ(x, 2.5f);
    EXPECT_NEAR(y, 1000.0f, 0.01f);

    struct
    {
        double x, y;
        int lx, ly;
    } clamps[] = {
        {1e9, 1e30, 32000, -32000},
        {-1e9, 1, -32000, 9000},
        {5, 0, 6000, 32000}, // zero on a log axis: below the plot
    };
    for (const auto& c : clamps)
    {
        SCOPED_TRACE(c.x);
        WorldToLog(graph, 1, 2, c.x, c.y, &lx, &ly);
        EXPECT_EQ(lx, c.lx);
        EXPECT_EQ(ly, c.ly);
    }
}

TEST_F(MappingTest, MousePositionInWorldAndNormalisedUnits)
{
    GrDesc* graph = Plot();
    // Mouse x 160 is 160 * 13000 / 640 = 3250 logical, so world x is (3250 - 1000) / 10000 * 10 =
    // 2.25; the normalised values are 160 / 640 = 0.25 and 240 / 480 = 0.5.
    GetDevDesc()->mouseX = 160; // logical 3250
    GetDevDesc()->mouseY = 240;
    float x = 0, y = 0;
    EXPECT_EQ(WGGetMousePos(graph, 1, 2, &x, &y), 1);
    EXPECT_NEAR(x, 2.25f, 0.01f);
    WGGetMousePosNorm(graph, &x, &y);
    EXPECT_NEAR(x, 0.25f, 0.001f);
    EXPECT_NEAR(y, 0.5f, 0.001f);

    kel::testkit::ScriptedPrompts prompts;
    // Handle 999 raises the "Bad object handle" prompt, answered IDYES; the call returns 0 and
    // nothing is recorded in exits.
    prompts.Expect("Bad object handle").Reply(IDYES);
    EXPECT_EQ(WGGetMousePos(graph, 999, 0, &x, &y), 0);
    EXPECT_TRUE(exits.empty());
}

TEST_F(MappingTest, PixelHelpers)
{
    GrDesc* graph = Plot();
    HDC dc = GetDC(graph->window);
    MapGraph(graph, dc);
    int ux = 0, uy = 0;
    // 13000 logical units over 640 pixels are about 20.3 units per pixel, given as 20.
    GetAbsPix(graph, &ux, &uy);
    EXPECT_EQ(ux, 20); // 13000 / 640, rounded
    int length = 80, half = 0;
    // 80 units are about 3.9 pixels, rounded to 4 and made odd to 5; half is 5 / 2 rounded down, 2
    // pixels, expressed in logical units.
    EXPECT_EQ(OddPixel(dc, &length, &half, 1), 5); // 4 pixels made odd
    EXPECT_EQ(half, LogicalX(dc, 2));
    int px = 33;
    WGExactPixel(dc, &px, nullptr);
    EXPECT_EQ(px, LogicalX(dc, 2)); // 33 units are 1.6 pixels: snapped to 2
    // 72 points are one inch, which is screenDpiY pixels on the screen.
    EXPECT_EQ(PointsToLogSize(graph, dc, 72), LogicalY(dc, GetDevDesc()->screenDpiY));
    ReleaseDC(graph->window, dc);
}

TEST_F(MappingTest, PrintPlacementOfAnExactSizeCopy)
{
    GrDesc* graph = Plot();
    DevDesc* dev = GetDevDesc();
    // The printer is 4800 x 6600 pixels at 600 dpi, 8 x 11 inches; style 2 prints 640 x 480 screen
    // pixels at 96 dpi at their exact size.
    SetScreenMetrics(*dev, 1024, 500, 96, 96);
    dev->printerWidth = 4800;
    dev->printerHeight = 6600;
    dev->printerDpiX = dev->printerDpiY = 600;
    top.printStyle = 2;
    HDC printer = CreateCompatibleDC(nullptr);
    graph->printCopy = printer;
    MapGraph(graph, printer);
    SIZE viewport{};
    GetViewportExtEx(printer, &viewport);
    EXPECT_EQ(viewport.cx, 3998); // 640 x 600 / 96 - 2
    EXPECT_EQ(viewport.cy, 2998);
    EXPECT_EQ(top.lineWidthScaling, 0);

    // 4800 less 2 gives 4798 across, and the height follows the 640:480 aspect of the graph.
    top.printStyle = 0; // fitted to the paper, keeping the graph's aspect
    MapGraph(graph, printer);
    GetViewportExtEx(printer, &viewport);
    EXPECT_EQ(viewport.cx, 4798);
    EXPECT_EQ(viewport.cy, 4798 * 480 / 640);
    EXPECT_EQ(top.lineWidthScaling, 1);
    graph->printCopy = nullptr;
    DeleteDC(printer);
}

// A print copy fitted to the paper without keeping its aspect shrinks its texts by the shape of the
// graph (style 0) or of the page (style 1) on the paper: a 4:3 graph over the whole page on 8 x 11
// inch paper keeps 3598 of 6600 rows.
TEST_F(MappingTest, PrintedTextsShrinkByTheShapeOnThePaper)
{
    int text = 0;
    GrDesc* graph = MakeGraph(MakePage("print text", 8), 0, 0, 1, 1,
                              [&](GrDesc* g, HWND) { text = WGTextNorm(g, g->buildDc, "Argon", 0.5f, 0.5f, 0, 0); });
    UpdateWindow(graph->window);
    ASSERT_NE(text, 0);
    DevDesc* dev = GetDevDesc();
    dev->printerWidth = 4800;
    dev->printerHeight = 6600;
    dev->printerDpiX = dev->printerDpiY = 600;
    top.maintainAspect = 0;
    FontDesc* font = FontBlock(GetObjDesc(graph, text, nullptr));
    // The font size is converted from points to screen pixels at screenDpiY, then to logical units
    // by logHeight / devHeight.
    const double screenHeight = font->currentSize * static_cast<double>(dev->screenDpiY) / 72 *
                                graph->logHeight / graph->devHeight;
    HDC printer = CreateCompatibleDC(nullptr);
    for (SHORT style : {0, 1})
    {
        SCOPED_TRACE(style);
        top.printStyle = style;
        graph->printCopy = printer;
        MapGraph(graph, printer);
        // The expected height keeps 4798 * 3 / 4 = 3598 of 6600 rows; lfHeight is negative.
        EXPECT_EQ(font->logFont.lfHeight, -static_cast<LONG>(screenHeight * 3598 / 6600));
        graph->printCopy = nullptr;
        // The screen size is restored so that each style starts from the same font.
        RestoreSize(graph);
    }
    DeleteDC(printer);
}

TEST_F(MappingTest, ObjectCoordinatesThroughTheDefaultAxes)
{
    // The rectangle type is the library's own; a stand-in only where it is not built.
    if (FindObjectType(PK_TYPE_RECT) == nullptr)
    {
        PlotObjectType rect{};
        rect.type = PK_TYPE_RECT;
        rect.size = sizeof(PosObjDesc);
        RegisterOwnObjectType(rect);
    }
    GrDesc* graph = nullptr;
    PgDesc* page = MakePage("coords", 8);
    graph = MakeGraph(page, 0, 0, 1, 1,
                      [](GrDesc* g, HWND)
                      {
                          g->plot = RECT{1000, 1000, 11000, 9000};
                          // X axis first (handle 1), then Y axis (handle 2), both 0..10; the
                          // rectangle becomes 3 and the box 4.
                          for (int direction : {1, 0})
                          {
                              auto* axis = reinterpret_cast<AxisDesc*>(NewObjDesc(g, PK_TYPE_AXIS, 0));
                              axis->direction = static_cast<SHORT>(direction);
                              axis->xMax = axis->yMax = 10;
                              CommitObjDesc(g);
                          }
                          g->defaultXAxis = 1;
                          g->defaultYAxis = 2;
                          ObjDesc* r = NewObjDesc(g, PK_TYPE_RECT, 0);
                          r->xAxis = 1;
                          r->yAxis = 2;
                          CommitObjDesc(g);
                          AddObject(g, kBox, RECT{});
                      });
    // x 2 gives 1000 + 2 * 1000 = 3000 and x 6 gives 7000; y 8 gives 9000 - 8 * 800 = 2600 and y 4
    // gives 5800.
    EXPECT_EQ(WGChangeObjectCoord(graph, 3, 2, 8, 6, 4, FALSE), 1);
    const RECT e = GetObjDesc(graph, 3, nullptr)->extent;
    EXPECT_EQ(e.left, 3000);
    EXPECT_EQ(e.right, 7000);
    EXPECT_EQ(e.top, 2600);    // y 8
    EXPECT_EQ(e.bottom, 5800); // y 4
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    EXPECT_EQ(WGGetObjectCoord(graph, 3, &x1, &y1, &x2, &y2), 1);
    EXPECT_FLOAT_EQ(x1, 2);
    EXPECT_FLOAT_EQ(y1, 8);
    EXPECT_FLOAT_EQ(x2, 6);
    EXPECT_FLOAT_EQ(y2, 4);

    kel::testkit::ScriptedPrompts prompts;
    // Object 4 is the box added by AddObject; changing its coordinates raises this prompt and the
    // call returns 0.
    prompts.Expect("Illegal editing function for").Reply(IDYES);
    EXPECT_EQ(WGChangeObjectCoord(graph, 4, 0, 0, 1, 1, FALSE), 0);
}

TEST_F(MappingTest, TheTitleShowsTheMouseInTheLibrarysNumberFormat)
{
    GrDesc* graph = Plot();
    HWND page = graph->page->window;
    SetWindowText(page, "Chart");
    // The call with FALSE writes the mouse position into the page title; the later call with TRUE
    // brings back "Chart".
    WGShowMouseCoord(graph->window, 2, TRUE);
    // 2 / 640 is 0.003125, which ftoa writes with an exponent.
    GetDevDesc()->mouseX = 2; // a small fraction: ftoa writes it with an exponent
    GetDevDesc()->mouseY = 240;
    WGShowMouseCoord(graph->window, 2, FALSE);
    float x = 0, y = 0;
    WGGetMousePosNorm(graph, &x, &y);
    const std::string first = ftoa(x, 4, 4);
    char title[81] = {};
    GetWindowText(page, title, sizeof title);
    EXPECT_EQ(std::string(title), first + " " + ftoa(y, 4, 4));
    EXPECT_NE(first.find("e-03"), std::string::npos) << first;
    WGShowMouseCoord(graph->window, 2, TRUE);
    GetWindowText(page, title, sizeof title);
    EXPECT_STREQ(title, "Chart");
}

class PickTest : public MappingTest
{
protected:
    // Places the mouse at a device position and returns the handle ObjFind picks there, or 0 when
    // nothing is picked.
    int Pick(GrDesc* graph, int x, int y)
    {
        GetDevDesc()->mouseX = x;
        GetDevDesc()->mouseY = y;
        return ObjFind(graph->window);
    }
};

TEST_F(PickTest, ActivatedObjectsWinAndTheLastPassiveHitIsFlashed)
{
    PgDesc* page = MakePage("pick", 8);
    GrDesc* graph =
        MakeGraph(page, 0, 0, 1, 1,
                  [](GrDesc* g, HWND)
                  {
                      AddObject(g, kMarker, RECT{0, 0, 4000, 4000});    // 1: first pass, not activated
                      AddObject(g, kFrame, RECT{0, 0, 4000, 4000});     // 2: second pass, activated below
                      AddObject(g, kBox, RECT{6000, 6000, 9000, 9000}); // 3 and 4 overlap, not activated
                      AddObject(g, kBox, RECT{7000, 7000, 10000, 10000});
                      AddObject(g, kFill, RECT{0, 0, 13000, 9750}); // never picked
                  });
    WGEnableObjActivation(graph, 2, TRUE);
    // Device 40,40 is about logical 812,812, inside both object 1 and object 2.
    EXPECT_EQ(Pick(graph, 40, 40), 2); // the activated frame beats the earlier passive marker
    EXPECT_EQ(graph->selectedObject, 2);
    // About logical 8125,7718, inside both boxes; 300,300 is about 6093,6093, inside box 3 only.
    EXPECT_EQ(Pick(graph, 400, 380), 4); // overlap: the later one
    EXPECT_EQ(Pick(graph, 300, 300), 3);
    // About logical 12593,406, covered only by the fill, so nothing is picked and the selection is
    // cleared.
    EXPECT_EQ(Pick(graph, 620, 20), 0);
    EXPECT_EQ(graph->selectedObject, 0);
    WGShowObject(graph, 2, FALSE);
    EXPECT_EQ(Pick(graph, 40, 40), 1); // hidden objects take no part
}

} // namespace
} // namespace plotkit::test
