// Drawing objects a host never sees go with the drawing that made them: a host that paints as its
// header tells it (BeginPaint, the interpreter, EndPaint), kills real-time graphs and records
// metafiles keeps the number of drawing objects it started with.
#include "TrendkitFixture.h"

#include "testkit/TempDir.h"

#include <array>
#include <functional>
#include <string>

namespace trendkit::test
{
namespace
{

DWORD DrawingObjects()
{
    // Counts the GDI objects this process currently holds.
    return GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
}

class GdiLeaksTest : public TrendkitTest
{
protected:
    void SetUp() override
    {
        TrendkitTest::SetUp();
        // A five-point data set built from the x and y arrays, and a one-value set for the
        // real-time objects.
        points = WGDefineDataSetPtr("points", x.data(), y.data(), static_cast<int>(x.size()));
        values = DefineSet(1);
    }

    // What each kind of object adds to a graph.
    std::function<void(GrDesc*)> Builder(const std::string& kind)
    {
        // Each kind adds one object on top of the ranged graph's own axes.
        if (kind == "curve")
            return [this](GrDesc* g) { WGLinePlot(g, g->buildDc, points, FALSE, FALSE); };
        if (kind == "scroll graph")
            return [this](GrDesc* g)
            { WRSetScrollGraph(g, values, 1, 0.5f, 1, 0, nullptr, nullptr, nullptr); };
        if (kind == "meter")
            return [this](GrDesc* g)
            {
                // Two zero colour indices for the meter.
                const int colours[2] = {0, 0};
                WRSetMeter(g, values, 0, 0, 100, 0.5f, 0.5f, 0.4f, 0, 180, 2, colours, 0.06f, 20, 1, 0, 4, 0,
                           1, 1, 1, 0, 0, 0, nullptr);
            };
        return {}; // the axes alone
    }

    void Feed(GrDesc* graph, int samples)
    {
        for (int i = 0; i < samples; ++i)
        {
            // Values cycle through 20..79; the first five are 20, 33, 46, 59 and 72.
            const float v = static_cast<float>(20 + (i * 13) % 60);
            WRUpdateData(values, &v, graph);
        }
    }

    std::array<float, 5> x{0, 25, 50, 75, 100}, y{10, 80, 30, 60, 40};
    int points = 0, values = 0;
};

TEST_F(GdiLeaksTest, FullPaintsLeaveNoDrawingObjectsBehind)
{
    for (const char* kind : {"axes", "curve", "scroll graph", "meter"})
    {
        SCOPED_TRACE(kind);
        GrDesc* graph = RangedGraph(Builder(kind));
        Feed(graph, 5);
        // One paint before the baseline, so anything the first paint creates once is not counted
        // as a leak.
        Repainted(graph);
        const DWORD before = DrawingObjects();
        // Twenty more full repaints must leave the count exactly where it was.
        for (int i = 0; i < 20; ++i)
            Repainted(graph);
        EXPECT_EQ(DrawingObjects(), before);
    }
}

// The host's own pen, brush and font stay selected in its DC, and alive.
TEST_F(GdiLeaksTest, TheInterpreterGivesTheDcBackAsItCame)
{
    GrDesc* graph = RangedGraph(Builder("curve"));
    Repainted(graph);
    HDC dc = GetDC(graph->window);
    // The graph's mapping is set on the host's DC before interpreting, as a host paint would do.
    MapGraph(graph, dc);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(1, 2, 3));
    HBRUSH brush = CreateSolidBrush(RGB(4, 5, 6));
    HFONT font = CreateFont(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
    HGDIOBJ oldPen = SelectObject(dc, pen), oldBrush = SelectObject(dc, brush),
            oldFont = SelectObject(dc, font);
    // The baseline is taken after the host made its three objects, so only what the interpreter
    // adds or removes shows.
    const DWORD before = DrawingObjects();
    ObjectInterpreter(graph, dc);
    EXPECT_EQ(DrawingObjects(), before);
    // The interpreter must hand the DC back with the host's own objects still selected.
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), pen);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), brush);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), font);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldFont);
    // Each host object is restored and deleted; DeleteObject succeeding shows that it still
    // existed and was no longer selected.
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_TRUE(DeleteObject(brush));
    EXPECT_TRUE(DeleteObject(font));
    ReleaseDC(graph->window, dc);
    // A host that cleans its DC itself, as the charts' own host does, still may.
    const DWORD clean = DrawingObjects();
    HDC again = GetDC(graph->window);
    MapGraph(graph, again);
    ObjectInterpreter(graph, again);
    // CleanGDI runs after the interpreter on the same DC.
    CleanGDI(again);
    ReleaseDC(graph->window, again);
    EXPECT_EQ(DrawingObjects(), clean);
}

TEST_F(GdiLeaksTest, KilledRealTimeGraphsLeaveNoDrawingObjectsBehind)
{
    PgDesc* page = MakePage("graphs");
    auto cycle = [&]
    {
        // A new live graph on the shared page every cycle, made, painted, fed and then killed.
        GrDesc* graph = MakeGraph(page, 0, 0, 1, 1,
                                  [this](GrDesc* g, HWND)
                                  { WRSetScrollGraph(g, values, 1, 0.5f, 1, 0, nullptr, nullptr, nullptr); });
        // Forces the first paint before feeding.
        UpdateWindow(graph->window);
        Feed(graph, 10);
        WRDeleteRTGraph(graph);
    };
    // The first cycle runs outside the count, so one-time objects do not look like leaks.
    cycle();
    const DWORD before = DrawingObjects();
    // Ten more cycles must each free everything they made.
    for (int i = 0; i < 10; ++i)
        cycle();
    EXPECT_EQ(DrawingObjects(), before);
}

TEST_F(GdiLeaksTest, EnhancedMetafileRecordingsLeaveNoDrawingObjectsBehind)
{
    GrDesc* graph = RangedGraph(Builder("curve"));
    Repainted(graph);
    // Temporary folder for the saved metafile.
    kel::testkit::TempDir folder("gdileaks-");
    const std::string path = (folder / "page.emf").string();
    auto record = [&]
    {
        // Converts the page to an in-memory metafile and deletes it, then saves the page to a
        // file.
        MetafileDesc* picture = WGConvertPageToMeta(graph->page);
        ASSERT_NE(picture, nullptr);
        WGDeleteMetafile(picture);
        ASSERT_TRUE(WGSavePageMeta(graph->page, 2, path.c_str()));
    };
    // A warm-up recording before the baseline.
    record();
    const DWORD before = DrawingObjects();
    for (int i = 0; i < 10; ++i)
        record();
    EXPECT_EQ(DrawingObjects(), before);
}

// A host at work for a while: painting, making and killing real-time graphs, recording its pages.
TEST_F(GdiLeaksTest, AHostAtWorkKeepsItsDrawingObjectCount)
{
    GrDesc* chart = RangedGraph(
        [this](GrDesc* g)
        {
            // Both builders run on one graph, so the chart holds a curve and a meter.
            Builder("curve")(g);
            Builder("meter")(g);
        });
    PgDesc* page = MakePage("live");
    kel::testkit::TempDir folder("gdileaks-");
    const std::string path = (folder / "page.emf").string();
    // One round combines a new fed graph, repaints of both graphs, an in-memory recording, a saved
    // recording and killing the live graph.
    auto round = [&]
    {
        GrDesc* live = MakeGraph(page, 0, 0, 1, 1,
                                 [this](GrDesc* g, HWND)
                                 { WRSetScrollGraph(g, values, 1, 0.5f, 1, 0, nullptr, nullptr, nullptr); });
        UpdateWindow(live->window);
        Feed(live, 30);
        Repainted(live);
        Repainted(chart);
        WGDeleteMetafile(WGConvertPageToMeta(chart->page));
        WGSavePageMeta(chart->page, 2, path.c_str());
        WRDeleteRTGraph(live);
    };
    // A warm-up round, then 25 rounds that must leave the count unchanged.
    round();
    const DWORD before = DrawingObjects();
    for (int i = 0; i < 25; ++i)
        round();
    EXPECT_EQ(DrawingObjects(), before);
}

} // namespace
} // namespace trendkit::test
