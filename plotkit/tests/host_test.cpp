// plotkit as a host uses it, from its public header alone: a page of one graph that builds its
// objects on the first paint through the host's own window procedures. A print of the page into a
// device context of the host's leaves every object as the screen showed it: extents, picks and
// pixels; a print into no area is refused and changes nothing.
#include "ReferenceHost.h"

#include "testkit/Image.h"
#include "testkit/ScriptedPrompts.h"
#include "testkit/UiTest.h"

#include <functional>
#include <string>
#include <vector>

namespace
{

using kel::testkit::ScriptedPrompts;
using plotkit::test::HostGraph;

class HostTest : public kel::testkit::UiTest
{
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        top.realType = PK_REAL_TYPE;
        ASSERT_NE(
            InitTop(&top, plotkit::test::ChartPageWndProc, plotkit::test::ChartGraphWndProc, CS_DBLCLKS), 0);
    }
    void TearDown() override
    {
        plotkit::test::EndHost(&top);
        UiTest::TearDown();
    }

    // A page of 640 x 480 pixels with one graph over all of it; `build` adds the objects.
    GrDesc* Graph(std::function<void(GrDesc*, HDC)> build)
    {
        builder.build = [build = std::move(build)](GrDesc* graph, HWND) { build(graph, graph->buildDc); };
        page =
            InitPage("host", nullptr, nullptr, nullptr, 15, 0, WS_POPUP | WS_VISIBLE, 2, 0, 0, 640, 480, 0);
        EXPECT_NE(page, nullptr);
        GrDesc* graph = InitGraph(&top, page, 0, 0, 1, 1, 15, -1, 0, reinterpret_cast<LPARAM>(&builder));
        EXPECT_NE(graph, nullptr);
        UpdateWindow(page->window);
        UpdateWindow(graph->window);
        EXPECT_TRUE(graph->finished);
        return graph;
    }

    // What the user sees of a graph and can do with it: each object's extent, the object a click
    // picks on every fifth pixel, and the window's pixels (as shown, and after a full repaint).
    struct Looks
    {
        std::vector<RECT> extents;
        std::vector<int> picks;
        kel::testkit::Image shown, repainted;
    };
    static Looks Look(GrDesc* graph)
    {
        Looks looks;
        for (int n = 1;; ++n)
        {
            ObjDesc* o = GetObjDesc(graph, static_cast<WORD>(n), nullptr);
            if (o == nullptr)
                break;
            looks.extents.push_back(o->extent);
        }
        for (int y = 0; y < 480; y += 5)
            for (int x = 0; x < 640; x += 5)
            {
                GetDevDesc()->mouseX = x;
                GetDevDesc()->mouseY = y;
                looks.picks.push_back(ObjFind(graph->window));
            }
        looks.shown = kel::testkit::CaptureWindow(graph->window);
        InvalidateRect(graph->window, nullptr, TRUE);
        UpdateWindow(graph->window);
        looks.repainted = kel::testkit::CaptureWindow(graph->window);
        return looks;
    }
    static void ExpectSame(const Looks& before, const Looks& after)
    {
        ASSERT_EQ(after.extents.size(), before.extents.size());
        for (size_t i = 0; i < before.extents.size(); ++i)
        {
            SCOPED_TRACE(::testing::Message() << "object " << i + 1);
            EXPECT_EQ(after.extents[i].left, before.extents[i].left);
            EXPECT_EQ(after.extents[i].top, before.extents[i].top);
            EXPECT_EQ(after.extents[i].right, before.extents[i].right);
            EXPECT_EQ(after.extents[i].bottom, before.extents[i].bottom);
        }
        size_t picks = 0;
        for (size_t i = 0; i < before.picks.size(); ++i)
            picks += after.picks[i] != before.picks[i];
        EXPECT_EQ(picks, 0u) << "clicks that pick otherwise";
        EXPECT_EQ(kel::testkit::CountDifferences(after.shown, before.repainted, 0), 0) << "as shown";
        EXPECT_EQ(kel::testkit::CountDifferences(after.repainted, before.repainted, 0), 0) << "repainted";
    }

    // Every kind of text the library lays out (free texts upright and at angles, titles, labels, a
    // legend, a pie chart's labels) beside shapes and a curve; every object picks without a flash.
    GrDesc* Scene(int set, HGLOBAL shares)
    {
        static const float px[3] = {0.7f, 0.85f, 0.75f}, py[3] = {0.15f, 0.2f, 0.35f};
        static const COLORREF fills[3] = {RGB(200, 0, 0), RGB(0, 160, 0), RGB(0, 0, 200)};
        GrDesc* g = Graph(
            [=](GrDesc* g, HDC dc)
            {
                WGSetPlotArea(g, dc, 0.15f, 0.1f, 0.6f, 0.8f, 15);
                WGScalePlotArea(g, 0, 0, 10, 5);
                WGSetXYIntercepts(g, 0, 0);
                const int xAxis = WGDrawXAxis(g, dc, 1, 0, 0);
                const int yAxis = WGDrawYAxis(g, dc, 1, 0, 1);
                WGLabelAxis(g, dc, xAxis, 0, 0, -1, 0, nullptr);
                WGLabelAxis(g, dc, yAxis, 1, 1, 1, 0, nullptr);
                WGTitleAxis(g, dc, xAxis, 0, "Mass (amu)");
                WGTitleAxis(g, dc, yAxis, 0, "Current");
                WGTitleGraph(g, dc, "Spectrum");
                WGLinePlot(g, dc, set, FALSE, FALSE);
                WGTextNorm(g, dc, "Partial pressure", 0.2f, 0.2f, 0, 0);
                WGTextNorm(g, dc, "Slanted text", 0.3f, 0.6f, 0, 450);
                WGTextNorm(g, dc, "Upside down", 0.5f, 0.4f, 6, 1800);
                WGLegendPtr(g, dc, 0.65f, 0.45f, 0.3f, 0.1f, 0, 1, 0, 15, 0, "Argon");
                WGPieChart(g, dc, shares, 3, 0, 1, 1, 0.3f, 0.5f, 0.5f, fills, nullptr, nullptr, nullptr);
                WGRectangleNorm(g, dc, 0.65f, 0.6f, 0.8f, 0.7f, 0, 2, TRUE, RGB(250, 250, 0));
                WGPolygonNorm(g, dc, px, py, 3, 9, 3, TRUE, RGB(0, 200, 200));
            });
        for (int n = 1; GetObjDesc(g, static_cast<WORD>(n), nullptr); ++n)
            WGEnableObjActivation(g, n, TRUE);
        return g;
    }

    TopDesc top{};
    HostGraph builder;
    PgDesc* page = nullptr;
    std::vector<float> x{1, 3, 5, 7, 9}, y{1, 3, 2, 4, 3};
};

TEST_F(HostTest, APrintIntoAHostsDcLeavesEveryObjectAsTheScreenShowsIt)
{
    const int set = WGDefineDataSetPtr("argon", x.data(), y.data(), 5);
    HGLOBAL shares = GlobalAlloc(GHND, 3 * sizeof(float));
    auto* share = static_cast<float*>(GlobalLock(shares));
    share[0] = 1, share[1] = 2, share[2] = 3;
    GlobalUnlock(shares);
    GrDesc* graph = Scene(set, shares);
    ASSERT_NE(graph, nullptr);
    const Looks before = Look(graph);

    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP paper = CreateCompatibleBitmap(screen, 1280, 960);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, paper);
    struct Target
    {
        const char* what;
        float left, top, right, bottom; // fractions of the DC's printable area
    };
    const Target prints[] = {
        {"the whole area", 0, 0, 1, 1},
        {"its top left quarter", 0, 0, 0.5f, 0.5f},
        {"a strip at the page's aspect", 0.25f, 0.6f, 0, 0.9f},
        {"reversed ranges, put in order", 0.9f, 0.8f, 0.1f, 0.2f},
    };
    for (const auto& p : prints)
    {
        SCOPED_TRACE(p.what);
        EXPECT_TRUE(WGPrintPageDC(page, dc, p.left, p.top, p.right, p.bottom));
        ExpectSame(before, Look(graph));
    }
    // A target of no area, or beyond the printable area, is refused: nothing printed, nothing changed.
    const Target refused[] = {
        {"no height", 0, 0, 0.5f, 0},
        {"no width", 0.3f, 0, 0.3f, 1},
        {"no height at the page's aspect", 0.2f, 0.4f, 0, 0.4f},
        {"left of the area", -0.5f, 0, 0.5f, 1},
        {"below the area", 0, 0.5f, 1, 1.5f},
        {"right of the area at the page's aspect", 1, 0, 0, 1},
    };
    for (const auto& p : refused)
    {
        SCOPED_TRACE(p.what);
        ScriptedPrompts prompts;
        prompts.Expect("Illegal parameter for WGPrintPageDC").Reply(IDOK);
        EXPECT_FALSE(WGPrintPageDC(page, dc, p.left, p.top, p.right, p.bottom));
        EXPECT_EQ(WGGetLastError(), 30);
        ExpectSame(before, Look(graph));
    }
    SelectObject(dc, old);
    DeleteObject(paper);
    DeleteDC(dc);
    GlobalFree(shares);
}

// The host's pen, brush and font stay selected in its DC and alive, and its colours and modes
// stay as it set them.
TEST_F(HostTest, APrintIntoAHostsDcLeavesItsObjectsAndModes)
{
    const int set = WGDefineDataSetPtr("argon", x.data(), y.data(), 5);
    HGLOBAL shares = GlobalAlloc(GHND, 3 * sizeof(float));
    auto* share = static_cast<float*>(GlobalLock(shares));
    share[0] = 1, share[1] = 2, share[2] = 3;
    GlobalUnlock(shares);
    ASSERT_NE(Scene(set, shares), nullptr);

    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP paper = CreateCompatibleBitmap(screen, 1280, 960);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, paper);
    HPEN pen = CreatePen(PS_DASH, 1, RGB(1, 2, 3));
    HBRUSH brush = CreateSolidBrush(RGB(4, 5, 6));
    HFONT font = CreateFont(17, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    HGDIOBJ oldPen = SelectObject(dc, pen), oldBrush = SelectObject(dc, brush),
            oldFont = SelectObject(dc, font);
    SetTextColor(dc, RGB(7, 8, 9));
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, RGB(10, 11, 12));
    SetTextAlign(dc, TA_BASELINE);

    EXPECT_TRUE(WGPrintPageDC(page, dc, 0, 0, 1, 1));
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), pen);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), brush);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), font);
    EXPECT_EQ(GetTextColor(dc), RGB(7, 8, 9));
    EXPECT_EQ(GetBkMode(dc), OPAQUE);
    EXPECT_EQ(GetBkColor(dc), RGB(10, 11, 12));
    EXPECT_EQ(GetTextAlign(dc), static_cast<UINT>(TA_BASELINE));
    EXPECT_EQ(GetMapMode(dc), MM_TEXT);

    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldFont);
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_TRUE(DeleteObject(brush));
    EXPECT_TRUE(DeleteObject(font));
    SelectObject(dc, old);
    DeleteObject(paper);
    DeleteDC(dc);
    GlobalFree(shares);
}

// A page is made no larger than 8192 pixels either way, and resized no larger either: a larger
// size is refused with the message of a window that cannot be made, and the graphs keep their
// layout; a size within the limit is taken.
TEST_F(HostTest, APageIsResizedWithinTheLimitItIsMadeWith)
{
    {
        ScriptedPrompts prompts;
        prompts.Expect("Cannot create window").Reply(IDOK);
        EXPECT_EQ(InitPage("huge", nullptr, nullptr, nullptr, 15, 8, WS_POPUP, 2, 0, 0, 9000, 400, 0),
                  nullptr);
    }
    page = InitPage("host", nullptr, nullptr, nullptr, 15, 8, WS_POPUP | WS_VISIBLE, 2, 0, 0, 640, 480, 0);
    ASSERT_NE(page, nullptr);
    GrDesc* graph = InitGraph(&top, page, 0, 0, 0.5f, 1, 15, -1, 0, reinterpret_cast<LPARAM>(&builder));
    ASSERT_NE(graph, nullptr);
    UpdateWindow(graph->window);
    for (const SIZE size : {SIZE{20000, 20000}, SIZE{640, 8193}, SIZE{8193, 480}})
    {
        SCOPED_TRACE(::testing::Message() << size.cx << " x " << size.cy);
        ScriptedPrompts prompts;
        prompts.Expect("Cannot create window host").Reply(IDOK);
        ResizePage(page->window, size.cx, size.cy);
        EXPECT_EQ(WGGetLastError(), 50);
        EXPECT_EQ(page->clientWidth, 640);
        EXPECT_EQ(page->clientHeight, 480);
        RECT r{};
        GetClientRect(graph->window, &r);
        EXPECT_EQ(r.right, 320);
        EXPECT_EQ(r.bottom, 480);
    }
    ResizePage(page->window, 8192, 960);
    EXPECT_EQ(page->clientWidth, 8192);
    RECT r{};
    GetClientRect(graph->window, &r);
    EXPECT_EQ(r.right, 4096);
    EXPECT_EQ(r.bottom, 960);
}

} // namespace
