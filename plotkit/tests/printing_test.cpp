// Printing: pages and graphs printed to PDF files (checked with poppler's pdfinfo and pdftotext),
// the stop dialog's Cancel, a page drawn into a caller's DC, graphs with real-time objects printed
// through a copy, and the print options with their dialog.
#include "Printing.h"
#include "ShapeScene.h"
#include "res/resource.h"

#include "testkit/Canvas.h"
#include "win32/print.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

namespace plotkit::test
{
namespace
{

namespace fs = std::filesystem;

// The text that DrawText writes and that pdftotext must find again in every printed PDF.
constexpr const char* kPrintedText = "Printed by plotkit";

// A test object type that writes a text at its extent's corner.
enum
{
    kText = 160,
    kLive = 107, // a real-time type: printed through a copy
};

// One record per call of DrawLive: the graph it was handed and the first value of the object's
// buffer at that moment.
struct LiveDraw
{
    const GrDesc* graph;
    int value;
};
// Function-local static, because the draw procedures are plain function pointers that cannot
// capture test state; SetUp clears it before each test.
std::vector<LiveDraw>& LiveDraws()
{
    static std::vector<LiveDraw> draws;
    return draws;
}
// Optional hook that DrawText runs after writing its text, so a test can act in the middle of a
// print job; SetUp resets it to empty.
std::function<void()>& WhileDrawing()
{
    static std::function<void()> hook;
    return hook;
}

// Draw procedure for kText objects: writes kPrintedText at the extent's top-left corner with a
// transparent background, so only the glyphs mark the page.
void DrawText(GrDesc* graph, HDC dc)
{
    // The object being drawn comes from the graph, not from a parameter, so the cast relies on
    // this procedure being registered only for the kText type.
    auto* o = reinterpret_cast<TestObject*>(graph->currentObject);
    SetBkMode(dc, TRANSPARENT);
    TextOut(dc, o->head.extent.left, o->head.extent.top, kPrintedText,
            static_cast<int>(strlen(kPrintedText)));
    if (WhileDrawing())
        WhileDrawing()();
}

// Draw procedure for kLive objects: records which graph drew it and the buffer's value, then fills
// the ordered extent with the object's colour.
void DrawLive(GrDesc* graph, HDC dc)
{
    auto* o = reinterpret_cast<TestObject*>(graph->currentObject);
    LiveDraws().push_back(LiveDraw{graph, *o->buffer});
    HBRUSH brush = CreateSolidBrush(o->color);
    // Ordered is applied so that a brush fill still covers the box when the stored extent has its
    // corners reversed.
    RECT r = Ordered(o->head.extent);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

// Runs a shell command and returns all it printed on standard output. If popen fails it returns an
// empty string, which is also what a missing tool gives under `command -v`.
std::string Output(const std::string& command)
{
    std::string out;
    // pclose is the deleter, so the pipe is closed and the child is waited for on every return
    // path.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe)
        return out;
    std::array<char, 512> buffer{};
    // fgets stops at a newline or after 511 characters; the pieces are appended in order, so long
    // lines still arrive whole.
    while (fgets(buffer.data(), buffer.size(), pipe.get()))
        out += buffer.data();
    return out;
}

// Fixture that limits printing to the PDF printer, clears the printer choice around each test, and
// registers the two test object types.
class PrintingTest : public ShapePageTest
{
protected:
    void SetUp() override
    {
        ShapePageTest::SetUp();
        // The earlier setting is kept so TearDown can restore it for later fixtures.
        previousPdfOnly = kel::SetPdfPrinterOnly(true); // never the machine's printers
        ResetPrinterSelection();
        LiveDraws().clear();
        WhileDrawing() = nullptr;
        // Each test type is a copy of kBox's type record with only its number and draw procedure
        // changed, so it inherits the other behaviour of a box.
        for (auto [type, draw] :
             {std::pair<int, ObjDrawProc>{kText, DrawText}, std::pair<int, ObjDrawProc>{kLive, DrawLive}})
        {
            PlotObjectType t = *FindObjectType(kBox);
            t.type = static_cast<SHORT>(type);
            t.draw = draw;
            PlotRegisterObjectType(&t);
        }
    }
    void TearDown() override
    {
        // The printer choice is cleared again so a selection made by one test cannot carry over
        // into the next.
        ResetPrinterSelection();
        kel::SetPdfPrinterOnly(previousPdfOnly);
        ShapePageTest::TearDown();
    }
    // The scene with the text on it.
    GrDesc* PrintableScene()
    {
        return PaintedGraph(
            [](GrDesc* g, HWND)
            {
                BuildShapeScene(g, g->buildDc);
                // Anchored at 5% across and 52% down; the zero right and bottom leave the text's
                // size to its draw procedure.
                AddObject(g, kText, RECT{g->logWidth / 20, g->logHeight * 52 / 100, 0, 0});
            },
            "printed");
    }

    bool previousPdfOnly = false;
};

TEST_F(PrintingTest, PagesAndGraphsPrintToPdf)
{
    // `command -v` prints nothing when the tool is absent, so an empty result skips the test
    // rather than failing it.
    if (Output("command -v pdfinfo").empty())
        GTEST_SKIP() << "pdfinfo (poppler-utils, installed by tools/install-deps) is missing";
    GrDesc* graph = PrintableScene();
    const std::string pagePdf = (folder / "page.pdf").string(), graphPdf = (folder / "graph.pdf").string();
    {
        kel::testkit::ScriptedPrompts prompts;
        // Each Expect answers the next save dialog; the page is printed first and the graph
        // second, matching this order.
        prompts.Expect("Save Print Output As", kel::PromptKind::FileSave).ReplyPath(pagePdf);
        EXPECT_TRUE(WGPrintPage(page));
        prompts.Expect("Save Print Output As", kel::PromptKind::FileSave).ReplyPath(graphPdf);
        EXPECT_TRUE(WGPrintGraph(graph));
    }
    EXPECT_EQ(WGGetLastError(), 0);
    EXPECT_TRUE(IsWindowEnabled(page->window));
    EXPECT_TRUE(IsWindowEnabled(graph->window));
    EXPECT_EQ(FindWindow(nullptr, "Printing"), nullptr) << "the stop dialog is gone";
    // The graph is printed with a temporary style; this checks that the page's value is restored
    // afterwards.
    EXPECT_EQ(top.printStyle, 0) << "the page's printing style is put back";
    EXPECT_GT(GetDevDesc()->printerDpiX, 0);
    for (const std::string& pdf : {pagePdf, graphPdf})
    {
        SCOPED_TRACE(pdf);
        ASSERT_TRUE(fs::exists(pdf));
        // pdfinfo pads the field with spaces, so this matches exactly one page, not a count that
        // only starts with 1.
        EXPECT_NE(Output("pdfinfo '" + pdf + "'").find("Pages:           1"), std::string::npos);
        EXPECT_NE(Output("pdftotext '" + pdf + "' -").find(kPrintedText), std::string::npos);
    }
    // When the variable is set, the page PDF is also rendered to a PNG at 40 dpi in that folder
    // for inspection.
    if (const char* keep = std::getenv("KEL_KEEP_SCREENSHOTS"))
        Output("pdftoppm -png -r 40 -singlefile '" + pagePdf + "' '" + std::string(keep) +
               "/plotkit_printed'");
}

// A curve plot goes to the printer as drawing, not as a picture: its axis labels are text in the PDF
// and the file holds no image.
TEST_F(PrintingTest, ACurvePlotPrintsAsVectorsWithItsLabelsAsText)
{
    if (Output("command -v pdfimages").empty())
        GTEST_SKIP() << "pdfimages (poppler-utils, installed by tools/install-deps) is missing";
    constexpr int kPoints = 2000;
    // Static storage keeps the points alive for the whole process, beyond this test's scope.
    static float xs[kPoints], ys[kPoints];
    for (int i = 0; i < kPoints; ++i)
    {
        // x runs evenly from 0 to 100, so the automatic axes are expected to label values such as
        // 40 and 60.
        xs[i] = 100.0f * i / (kPoints - 1);
        ys[i] = static_cast<float>(std::sin(i * 0.02));
    }
    const int set = WGDefineDataSetPtr("wave", xs, ys, kPoints);
    ASSERT_NE(set, 0);
    int curve = 0;
    GrDesc* graph = PaintedGraph(
        [&](GrDesc* g, HWND)
        {
            SHORT xAxis = 0, yAxis = 0, xLabels = 0, yLabels = 0;
            WGAutoAxes(g, g->buildDc, set, 1, 0, &xAxis, &yAxis, &xLabels, &yLabels);
            curve = WGLinePlot(g, g->buildDc, set, FALSE, FALSE);
        },
        "printed_curve");
    ASSERT_NE(curve, 0);
    const std::string pdf = (folder / "curve.pdf").string();
    {
        kel::testkit::ScriptedPrompts prompts;
        prompts.Expect("Save Print Output As", kel::PromptKind::FileSave).ReplyPath(pdf);
        EXPECT_TRUE(WGPrintGraph(graph));
    }
    ASSERT_TRUE(fs::exists(pdf));
    EXPECT_NE(Output("pdfinfo '" + pdf + "'").find("Pages:           1"), std::string::npos);
    const std::string text = Output("pdftotext '" + pdf + "' -");
    EXPECT_NE(text.find("40"), std::string::npos) << text;
    EXPECT_NE(text.find("60"), std::string::npos) << text;
    // `pdfimages -list` prints two header lines and one line per image.
    const std::string images = Output("pdfimages -list '" + pdf + "'");
    // Two newlines mean only the header was printed and the PDF contains no image.
    EXPECT_EQ(std::count(images.begin(), images.end(), '\n'), 2) << images;
    if (const char* keep = std::getenv("KEL_KEEP_SCREENSHOTS"))
        Output("pdftoppm -png -r 40 -singlefile '" + pdf + "' '" + std::string(keep) + "/plotkit_printed_curve'");
}

TEST_F(PrintingTest, TheStopDialogsCancelEndsTheJob)
{
    GrDesc* graph = PrintableScene();
    const std::string pdf = (folder / "cancelled.pdf").string();
    bool found = false;
    // The hook runs inside DrawText while the job is being drawn; by then the stop dialog titled
    // "Printing" exists and is sent Cancel.
    WhileDrawing() = [&]
    {
        if (HWND stop = FindWindow(nullptr, "Printing"))
        {
            found = true;
            // Posted, so Cancel waits in the queue and is not handled inside the draw call.
            PostMessage(stop, WM_COMMAND, IDCANCEL, 0);
        }
    };
    kel::testkit::ScriptedPrompts prompts;
    prompts.Expect("Save Print Output As", kel::PromptKind::FileSave).ReplyPath(pdf);
    // A cancelled job returns false, yet both windows must be enabled again and the stop dialog
    // closed.
    EXPECT_FALSE(WGPrintGraph(graph));
    EXPECT_TRUE(found);
    EXPECT_TRUE(IsWindowEnabled(page->window));
    EXPECT_TRUE(IsWindowEnabled(graph->window));
    EXPECT_EQ(FindWindow(nullptr, "Printing"), nullptr);
    // The next job runs.
    WhileDrawing() = nullptr;
    // The hook is cleared above, so this second job runs to completion and writes the same path.
    prompts.Expect("Save Print Output As", kel::PromptKind::FileSave).ReplyPath(pdf);
    EXPECT_TRUE(WGPrintGraph(graph));
    EXPECT_TRUE(fs::exists(pdf));
}

TEST_F(PrintingTest, APageDrawsIntoACallersDc)
{
    PrintableScene();
    const COLORREF gray = RGB(128, 128, 128);
    struct Case
    {
        float left, top, right, bottom;
        float x, y, width, height; // expected, in fractions of the DC's printable area
    };
    // Right 0: the height given, the width from the page's 4:3 proportions. A memory DC's printable
    // area is the screen's (1024 x 768 here).
    const Case cases[] = {
        {0.1f, 0.1f, 0.0f, 0.5f, 0.1f, 0.1f, 0.4f * 768 * 4 / 3 / 1024, 0.4f},
        {0.5f, 0.5f, 0.0f, 0.0f, 0.5f, 0.0f, 0.5f * 768 * 4 / 3 / 1024, 0.5f}, // top and bottom put in order
        {0.75f, 0.25f, 0.25f, 0.75f, 0.25f, 0.25f, 0.5f, 0.5f},                // left and right put in order
    };
    // Worked example for the first case: the height is 0.5 − 0.1 = 0.4 of 768, about 307 pixels;
    // at 4:3 the width is 409.6 pixels, which is 0.4 of 1024.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.left);
        // The canvas is larger than the DC's 1024 x 768 printable area; gray is the background
        // that InkBounds treats as empty.
        kel::testkit::Canvas canvas(1100, 800, gray);
        const int horz = GetDeviceCaps(canvas.Dc(), HORZRES), vert = GetDeviceCaps(canvas.Dc(), VERTRES);
        ASSERT_EQ(horz, 1024);
        ASSERT_EQ(vert, 768);
        ASSERT_TRUE(WGPrintPageDC(page, canvas.Dc(), c.left, c.top, c.right, c.bottom));
        const RECT ink = canvas.InkBounds(gray);
        const RECT expected{static_cast<LONG>(c.x * horz), static_cast<LONG>(c.y * vert),
                            static_cast<LONG>((c.x + c.width) * horz),
                            static_cast<LONG>((c.y + c.height) * vert)};
        EXPECT_NEAR(ink.left, expected.left, 1);
        EXPECT_NEAR(ink.top, expected.top, 1);
        // Right and bottom allow 2 pixels of slack, because the fractions are truncated to whole
        // pixels at both ends.
        EXPECT_NEAR(ink.right, expected.right, 2);
        EXPECT_NEAR(ink.bottom, expected.bottom, 2);
        // Printing into a caller's DC changes its mapping mode and origin for the drawing; these
        // checks confirm both are restored.
        EXPECT_EQ(GetMapMode(canvas.Dc()), MM_TEXT) << "the DC's mapping is put back";
        POINT origin{};
        GetViewportOrgEx(canvas.Dc(), &origin);
        EXPECT_EQ(origin.x, 0);
        // The scene is in it: the rectangle's red at its place.
        const int w = expected.right - expected.left, h = expected.bottom - expected.top;
        // 15% into the printed area falls inside the scene's filled rectangle, which shows the
        // scene itself was drawn and not only a frame.
        EXPECT_EQ(canvas.At(expected.left + w * 15 / 100, expected.top + h * 15 / 100), kRectFill);
        if (c.left == 0.75f)
            Keep(canvas.Pixels(), "plotkit_page_dc");
    }
    EXPECT_TRUE(IsWindowEnabled(page->window));
    // A null page makes the call return false.
    EXPECT_FALSE(WGPrintPageDC(nullptr, nullptr, 0, 0, 1, 1));
}

// A 3-D border printed 1.6 times the screen's size draws its lines as wide as a pixel of the
// screen: its light edges take about 1.6 x 1.6 times the pixels they take on the screen, not 1.6.
TEST_F(PrintingTest, AThreeDBorderPrintsItsLinesAsWideAsAScreenPixel)
{
    GrDesc* graph = PaintedGraph(
        [](GrDesc* g, HWND)
        {
            WGChangeGraphBackgnd(g, kSceneBackground);
            WGRectangleNormEx(g, g->buildDc, 0.2f, 0.2f, 0.6f, 0.6f, kFrameBlue, 1, FALSE, 0, 5);
        },
        "border");
    // The light edge colour is derived from the frame colour, so its pixels can be counted on the
    // screen and on paper.
    const COLORREF light = CreateLighterColor(WGGetRGBColor(kFrameBlue));
    const int onScreen = Shot("plotkit_border_screen").CountColor(light, 0, 0, 640, 480);
    ASSERT_GT(onScreen, 100);
    kel::testkit::Canvas canvas(1024, 768, RGB(128, 128, 128));
    ASSERT_TRUE(WGPrintPageDC(graph->page, canvas.Dc(), 0, 0, 1, 1));
    // The page grows by 1.6 each way. Lines a screen pixel wide scale in both directions, 1.6 ×
    // 1.6 ≈ 2.56, so the count exceeds twice the screen's; lines one printer pixel wide would give
    // about 1.6 and fail.
    EXPECT_GT(canvas.Count(light), onScreen * 2);
}

// A hollow marker's centre dot is a pixel on the screen and on paper, where a smaller ellipse would
// leave nothing.
TEST_F(PrintingTest, AHollowMarkersCentreDotPrints)
{
    float x[1] = {1}, y[1] = {1};
    const int set = WGDefineDataSetPtr("centre", x, y, 1);
    GrDesc* graph = PaintedGraph(
        [set](GrDesc* g, HWND)
        {
            HDC dc = g->buildDc;
            WGSetPlotArea(g, dc, 0.1f, 0.1f, 0.9f, 0.9f, 15);
            WGScalePlotArea(g, 0, 0, 2, 2);
            WGSetLineStyle(g, dc, 0, 3, 0);
            WGScatterPlot(g, dc, set, 4, 9, 20, 2, FALSE);
        },
        "centre dot");
    const COLORREF blue = WGGetRGBColor(9);
    // The point (1,1) on a 0..2 scale sits at the centre of the plot area, about (320, 240) on the
    // 640 x 480 window; exactly one blue pixel, the dot, lies in this small square.
    EXPECT_EQ(Shot("plotkit_centre_dot").CountColor(blue, 316, 236, 325, 245), 1) << "on the screen";
    kel::testkit::Canvas canvas(1024, 768, RGB(128, 128, 128));
    ASSERT_TRUE(WGPrintPageDC(graph->page, canvas.Dc(), 0, 0, 1, 1));
    // On the 1024 x 768 canvas the same centre lies near (512, 384).
    EXPECT_EQ(canvas.Pixels().CountColor(blue, 506, 378, 519, 391), 1) << "on paper";
}

// A 3-pixel line printed into a DC (a memory DC prints over 1024 x 768, the 640 x 480 page grows by
// 1.6): each of its pixels is one pixel of the DC, or, where the print options scale lines, as
// many as the printer is wider than the screen (2048 / 1024); never the page's growth (5 pixels).
// The screen's pen width comes back after each print.
TEST_F(PrintingTest, ALinePrintsAsManyPixelsWideAsThePrintOptionsSay)
{
    // The device metrics are replaced so the printer is twice as wide as the screen; the saved
    // copy is written back at the end.
    DevDesc* dev = GetDevDesc();
    const DevDesc screen = *dev;
    dev->screenWidth = 1024;
    dev->printerWidth = 2048;
    int number = 0;
    GrDesc* graph = PaintedGraph(
        [&](GrDesc* g, HWND)
        {
            WGSetLineStyle(g, g->buildDc, PS_SOLID, 3, RGB(0, 0, 0));
            number = WGLineNorm(g, g->buildDc, 0.1f, 0.5f, 0.9f, 0.5f);
        },
        "print_line");
    ObjDesc* line = FindObject(graph, number);
    ASSERT_NE(line, nullptr);
    // The pen width stored on the line before printing; after each print it must be the same.
    const INT screenWidth = line->line.widthX;
    ASSERT_GT(screenWidth, 0);
    struct Case
    {
        INT scaling;
        int pixels;
    };
    // With scaling off the 3-pixel line prints 3 pixels thick; with it on, 3 × (2048 / 1024) = 6.
    for (const Case c : {Case{0, 3}, Case{1, 6}})
    {
        SCOPED_TRACE(c.scaling);
        top.lineWidthScaling = c.scaling;
        kel::testkit::Canvas canvas(1024, 768);
        ASSERT_TRUE(WGPrintPageDC(page, canvas.Dc(), 0, 0, 1, 1));
        int ink = 0;
        // A vertical scan at x = 512 across the line's height (0.5 of 768 = 384) counts black
        // pixels, giving the line's printed thickness.
        for (int y = 300; y < 470; ++y)
            ink += canvas.At(512, y) == RGB(0, 0, 0);
        EXPECT_EQ(ink, c.pixels);
        EXPECT_EQ(FindObject(graph, number)->line.widthX, screenWidth);
    }
    *dev = screen;
}

TEST_F(PrintingTest, GraphsWithRealTimeObjectsPrintThroughACopy)
{
    int live = 0, box = 0;
    GrDesc* graph = PaintedGraph(
        [&](GrDesc* g, HWND)
        {
            box = AddObject(g, kBox, RECT{0, 0, g->logWidth / 2, g->logHeight / 2}, RGB(0, 0, 255));
            live =
                AddObject(g, kLive, RECT{g->logWidth / 2, 0, g->logWidth, g->logHeight / 2}, RGB(255, 0, 0));
        });
    // The live object's buffer is given a value that should survive both copying and printing.
    auto* original = reinterpret_cast<TestObject*>(ObjectAt(graph, live));
    *original->buffer = 42;
    // Baseline of released records, so the checks below count only the releases this test causes.
    const int releases = Releases();

    HGLOBAL pairs = nullptr;
    // The copy comes back as a global memory handle; `pairs` receives the bookkeeping that
    // HXDestroyTempGraph needs later.
    HGLOBAL temp = HXCopyGraph(graph, &pairs);
    ASSERT_NE(temp, nullptr);
    ASSERT_NE(pairs, nullptr);
    auto* copy = static_cast<GrDesc*>(GlobalLock(temp));
    EXPECT_TRUE(WGIsGraphDescValid(copy)) << "a copy is a graph the library draws";
    // Object numbers start at 1, so object n sits at index n − 1; ordinary objects share the same
    // record in both graphs.
    EXPECT_EQ(copy->objects[box - 1], graph->objects[box - 1]) << "other objects are shared";
    auto* copied = reinterpret_cast<TestObject*>(ObjectAt(copy, live));
    ASSERT_NE(copied, nullptr);
    // The real-time object is duplicated together with its buffer, and the copy starts from the
    // same value, 42.
    EXPECT_NE(copied, original);
    EXPECT_NE(copied->buffer, original->buffer);
    EXPECT_EQ(*copied->buffer, 42);
    *copied->buffer = 7;
    HXDestroyTempGraph(temp, pairs);
    EXPECT_FALSE(WGIsGraphDescValid(copy));
    // Destroying the copy releases one record, the duplicated live object, and not the shared
    // ones.
    EXPECT_EQ(Releases(), releases + 1) << "only the copy's own record is released";
    // The 7 written through the copy did not reach the original, so the two buffers are
    // independent.
    EXPECT_EQ(*original->buffer, 42) << "the live object keeps its data";

    // Printed: the copy draws, the live object is untouched and its graph is repainted.
    LiveDraws().clear();
    kel::testkit::ScriptedPrompts prompts;
    prompts.Expect("Save Print Output As", kel::PromptKind::FileSave)
        .ReplyPath((folder / "live.pdf").string());
    EXPECT_TRUE(WGPrintGraph(graph));
    // Exactly one draw of the live type, made through a graph that is not the original (the print
    // copy) and with the value 42; the second release is that copy being destroyed.
    ASSERT_EQ(LiveDraws().size(), 1u);
    EXPECT_NE(LiveDraws()[0].graph, graph);
    EXPECT_EQ(LiveDraws()[0].value, 42);
    EXPECT_EQ(Releases(), releases + 2);
    EXPECT_EQ(*original->buffer, 42);
    // The original graph still holds the same live object record.
    EXPECT_EQ(ObjectAt(graph, live), &original->head);
}

TEST_F(PrintingTest, PrintOptionsAndTheirDialog)
{
    // The arguments fill, in order: graph background, plot background, border, aspect, style, left
    // offset and top offset, as the checks below show.
    WGSetPrintOptions(TRUE, FALSE, TRUE, TRUE, 1, 0.25f, 0.5f);
    EXPECT_EQ(top.printGraphBackground, 1);
    EXPECT_EQ(top.printPlotBackground, 0);
    EXPECT_EQ(top.printBorder, 1);
    EXPECT_EQ(top.maintainAspect, 1);
    EXPECT_EQ(top.printStyle, 1);
    EXPECT_FLOAT_EQ(top.printLeftOffset, 0.25f);
    EXPECT_FLOAT_EQ(top.printTopOffset, 0.5f);

    {
        kel::testkit::ScriptedPrompts prompts;
        prompts.Expect("", kel::PromptKind::Dialog)
            .Drive(
                [](kel::testkit::DialogDriver& d)
                {
                    EXPECT_TRUE(d.IsChecked(IDC_PRINT_PROPORTIONATE));
                    EXPECT_TRUE(d.IsChecked(IDC_PRINT_BORDER));
                    EXPECT_EQ(d.GetText(IDC_PRINT_LEFT), "") << "offsets show for exact size only";
                    d.Click(IDC_PRINT_BORDER); // off
                    d.Click(IDC_PRINT_PLOTBG); // on
                    d.Click(IDC_PRINT_EXACT);  // shows the offsets
                    // The dialog shows the offsets as percentages: 0.25 becomes "25.0". Going
                    // back, "12.5" entered below is stored as 0.125.
                    EXPECT_EQ(d.GetText(IDC_PRINT_LEFT), "25.0");
                    EXPECT_EQ(d.GetText(IDC_PRINT_TOP), "50.0");
                    d.SetText(IDC_PRINT_LEFT, "12.5");
                    d.Click(IDOK);
                });
        EXPECT_EQ(WGPrintOptionsDlg(), 1);
    }
    EXPECT_EQ(top.printBorder, 0);
    EXPECT_EQ(top.printPlotBackground, 1);
    // Choosing exact size in the dialog stores style 2.
    EXPECT_EQ(top.printStyle, 2);
    EXPECT_FLOAT_EQ(top.printLeftOffset, 0.125f);
    EXPECT_FLOAT_EQ(top.printTopOffset, 0.5f);
    {
        kel::testkit::ScriptedPrompts prompts;
        prompts.Expect("", kel::PromptKind::Dialog)
            .Drive(
                [](kel::testkit::DialogDriver& d)
                {
                    d.Click(IDC_PRINT_ASPECT);
                    d.Click(IDCANCEL);
                });
        EXPECT_EQ(WGPrintOptionsDlg(), 0);
    }
    EXPECT_EQ(top.maintainAspect, 1) << "Cancel changes nothing";

    // Without a started library: the message, code 6, nothing stored.
    Lib().top = nullptr;
    {
        kel::testkit::ScriptedPrompts prompts;
        // The message comes twice, once for each call, because neither call can reach the top
        // block.
        prompts.Expect("DLL is not initialized").Reply(IDOK).Times(2);
        WGSetPrintOptions(FALSE, FALSE, FALSE, FALSE, 0, 0, 0);
        EXPECT_EQ(WGPrintOptionsDlg(), 0);
    }
    Lib().top = &top;
    EXPECT_EQ(WGGetLastError(), 6);
    // The all-zero options above were not stored; the style is still the 2 set by the dialog.
    EXPECT_EQ(top.printStyle, 2);
}

TEST_F(PrintingTest, TheDialogShowsTheLargestOffsetsWhole)
{
    // Extreme offsets check that the percentage text shows every digit; -FLT_MAX × 100 is beyond
    // float's range, yet the text is finite.
    WGSetPrintOptions(FALSE, FALSE, FALSE, FALSE, 2, -FLT_MAX, 1e30f);
    kel::testkit::ScriptedPrompts prompts;
    prompts.Expect("", kel::PromptKind::Dialog)
        .Drive(
            [](kel::testkit::DialogDriver& d)
            {
                EXPECT_EQ(d.GetText(IDC_PRINT_LEFT), "-34028234663852885981170418348451692544000.0");
                // 1e30f is 1000000015047466219876688855040.
                EXPECT_EQ(d.GetText(IDC_PRINT_TOP), "100000001504746621987668885504000.0");
                d.Click(IDCANCEL);
            });
    EXPECT_EQ(WGPrintOptionsDlg(), 0);
}

TEST_F(PrintingTest, TheOptionsDialogIsOwnedByTheHostsWindowWhileItLives)
{
    PgDesc* owner = MakePage("Owner");
    ASSERT_NE(owner, nullptr);
    auto ownerOfDialog = []
    {
        // Set to -1 so that "no dialog appeared" cannot be mistaken for a dialog without an owner,
        // which is NULL.
        HWND found = reinterpret_cast<HWND>(-1);
        kel::testkit::ScriptedPrompts prompts;
        prompts.Expect("", kel::PromptKind::Dialog)
            .Drive(
                [&](kel::testkit::DialogDriver& d)
                {
                    found = GetWindow(d.Dialog(), GW_OWNER);
                    d.Click(IDCANCEL);
                });
        EXPECT_EQ(WGPrintOptionsDlg(), 0);
        return found;
    };
    // While this window exists, the options dialog must take it as owner.
    top.pageOwner = owner->window;
    EXPECT_EQ(ownerOfDialog(), owner->window);
    // A closed owner leaves the dialog without one rather than failing it (the first view may close).
    HWND closed = owner->window;
    WGClosePage(owner);
    ASSERT_FALSE(IsWindow(closed));
    // After the owner window is destroyed the dialog still opens, now with no owner.
    EXPECT_EQ(ownerOfDialog(), HWND(NULL));
}

} // namespace
} // namespace plotkit::test
