/*
 * Sets up each test with a fresh library, a fresh top block and four registered test object types
 * that share one draw, copy and release procedure, plus helpers for pages, graphs and objects. The
 * draw procedure appends "<type>:<cursor + 1>" to a shared log and fills the object's extent. Copy
 * gives the copy a buffer of its own, and release frees it and counts the release. SetUp clears
 * the log, the count, the page hook and the printer selection before InitTop. TearDown ends the
 * host and then restores the printer and metric settings.
 */
#include "PlotkitFixture.h"

#include "Printing.h"
#include "win32/print.h"
#include "win32/uidriver.h"

#include <cstdlib>

namespace plotkit::test
{
namespace
{

std::vector<std::string> drawLog;
int releases = 0;

void DrawTest(GrDesc* graph, HDC dc)
{
    auto* o = reinterpret_cast<TestObject*>(graph->currentObject);
    // The cursor is zero-based, so the first object drawn logs as number 1.
    drawLog.push_back(std::to_string(o->head.type) + ":" + std::to_string(graph->cursor + 1));
    HBRUSH brush = CreateSolidBrush(o->color);
    RECT r = Ordered(o->head.extent);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

BOOL CopyTest(GrDesc*, const ObjDesc* source, ObjDesc* copy)
{
    auto* s = reinterpret_cast<const TestObject*>(source);
    auto* c = reinterpret_cast<TestObject*>(copy);
    // Each copy gets its own buffer, so releasing the copy and the source never frees the same
    // memory twice.
    c->buffer = static_cast<int*>(std::malloc(sizeof(int)));
    *c->buffer = *s->buffer;
    return TRUE;
}

void ReleaseTest(GrDesc*, ObjDesc* object)
{
    auto* o = reinterpret_cast<TestObject*>(object);
    std::free(o->buffer);
    o->buffer = nullptr;
    ++releases;
}

} // namespace

std::vector<std::string>& DrawLog()
{
    return drawLog;
}

int Releases()
{
    return releases;
}

void RegisterTestTypes()
{
    // Every type gets the same size and procedures and differs only in its hit pass.
    for (auto [type, pass] :
         {std::pair{kBox, 3}, std::pair{kMarker, 1}, std::pair{kFrame, 2}, std::pair{kFill, 0}})
    {
        PlotObjectType t{};
        t.type = static_cast<SHORT>(type);
        t.size = sizeof(TestObject);
        t.draw = DrawTest;
        t.hitPass = pass;
        t.copy = CopyTest;
        t.release = ReleaseTest;
        PlotRegisterObjectType(&t);
    }
}

void PlotkitTest::SetUp()
{
    UiTest::SetUp();
    kel::ui::SetSystemMetricForTests(SM_CXSCREEN, 1024);
    kel::ui::SetSystemMetricForTests(SM_CYSCREEN, 768);
    Library& lib = Lib();
    // Assigning a default Library drops whatever an earlier test left before the library attaches
    // again.
    lib = Library{};
    AttachLibrary();
    // An exit request is only recorded, so the test process keeps running and can check the codes.
    lib.exitProcess = [this](int code) { exits.push_back(code); };
    RegisterTestTypes();
    drawLog.clear();
    releases = 0;
    FirstPagePaint() = nullptr;
    top.realType = PK_REAL_TYPE;
    // The start selects the default printer: the layer's PDF printer, never the machine's, found
    // anew by each test.
    previousPdfOnly = kel::SetPdfPrinterOnly(true);
    ResetPrinterSelection();
    ASSERT_NE(InitTop(&top, ChartPageWndProc, ChartGraphWndProc, CS_DBLCLKS), 0);
}

void PlotkitTest::TearDown()
{
    EndHost(&top);
    ResetPrinterSelection();
    kel::SetPdfPrinterOnly(previousPdfOnly);
    kel::ui::ResetSystemMetricsForTests();
    UiTest::TearDown();
}

PgDesc* PlotkitTest::MakePage(const char* name, int kind, int width, int height)
{
    return InitPage(name, nullptr, nullptr, nullptr, 15, kind, WS_POPUP | WS_VISIBLE, 2, 0, 0, width, height,
                    0);
}

GrDesc* PlotkitTest::MakeGraph(PgDesc* page, float x, float y, float x2, float y2,
                               std::function<void(GrDesc*, HWND)> build, int border, int borderWidth)
{
    // The HostGraph is owned by hosts for the whole test, so the pointer passed as the graph's
    // user value stays valid until TearDown.
    hosts.push_back(std::make_unique<HostGraph>(HostGraph{std::move(build)}));
    return InitGraph(&top, page, x, y, x2, y2, 15, border, borderWidth,
                     reinterpret_cast<LPARAM>(hosts.back().get()));
}

int PlotkitTest::AddObject(GrDesc* graph, int type, RECT extent, COLORREF color)
{
    auto* o = reinterpret_cast<TestObject*>(NewObjDesc(graph, type, 0));
    if (o == nullptr)
        return 0;
    o->head.extent = extent;
    o->color = color;
    // The buffer holds the type and belongs to the object until ReleaseTest frees it.
    o->buffer = static_cast<int*>(std::malloc(sizeof(int)));
    *o->buffer = type;
    // Returns whatever CommitObjDesc gives, or 0 when no descriptor could be made.
    return CommitObjDesc(graph);
}

} // namespace plotkit::test
