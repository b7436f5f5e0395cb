// Deleting objects, graphs and pages with their use counts, values to pixels with their clamp, and
// finding the object under the mouse.
#include "Bargraphs.h"
#include "TrendkitFixture.h"
#include "res/resource.h"

#include "testkit/DialogDriver.h"
#include "win32/clock.h"

#include <cstdlib>
#include <cstring>
#include <functional>

namespace trendkit::test
{
namespace
{

using ManageTest = TrendkitTest;

TEST_F(ManageTest, DeletingAnObjectFreesItsSetAndItsPeriodicUpdate)
{
    const int slot = DefineSet(1);
    WORD lines = 0;
    GrDesc* graph = RangedGraph(
        [&](GrDesc* g) { lines = WRSetAlarmLines(g, slot, 2, 1, nullptr, nullptr, nullptr, nullptr); });
    EXPECT_TRUE(Lib().updates[0].used);
    EXPECT_EQ(WRFreeDynDataSet(slot), 0);
    WRDeleteRTObject(graph, lines);
    EXPECT_EQ(GetObjDesc(graph, lines, nullptr), nullptr);
    EXPECT_FALSE(Lib().updates[0].used);
    EXPECT_EQ(WRFreeDynDataSet(slot), 1);
    WRDeleteRTObject(graph, lines); // nothing left: nothing happens
    WRDeleteRTObject(nullptr, 1);
}

// A stand-in for a type with buffers of its own (dynamic bars): a frozen copy of its set aside.
struct BarsObject
{
    RtRangedDesc r;
    float* bars;
    DynDataSetDesc* live; // set while showing a frozen copy
};
int releases = 0;

void ReleaseBars(GrDesc*, RtObjDesc* object)
{
    auto* bars = reinterpret_cast<BarsObject*>(object);
    if (bars->bars)
        ++releases;
    std::free(bars->bars);
    bars->bars = nullptr;
}

BOOL CopyBars(GrDesc*, const RtObjDesc* source, RtObjDesc* copy)
{
    auto* c = reinterpret_cast<BarsObject*>(copy);
    c->bars = static_cast<float*>(std::malloc(4 * sizeof(float)));
    std::memcpy(c->bars, reinterpret_cast<const BarsObject*>(source)->bars, 4 * sizeof(float));
    return TRUE;
}

DynDataSetDesc* BoundBars(RtObjDesc* object)
{
    auto* bars = reinterpret_cast<BarsObject*>(object);
    return bars->live ? bars->live : object->dataSet;
}

TEST_F(ManageTest, TypeBuffersAreFreedOnceAndTheLiveSetKeepsTheCount)
{
    RtObjectType type;
    type.type = RT_TYPE_DYN_BARS;
    type.size = sizeof(BarsObject);
    type.release = ReleaseBars;
    type.copy = CopyBars;
    type.boundSet = BoundBars;
    RegisterRtType(type);
    releases = 0;
    const int live = DefineSet(1), frozen = DefineSet(1);
    auto add = [&](GrDesc* g)
    {
        auto* bars = reinterpret_cast<BarsObject*>(AllocRTObject(g, RT_TYPE_DYN_BARS, 5));
        bars->bars = static_cast<float*>(std::calloc(4, sizeof(float)));
        bars->r.rt.dataSet = GetDynDataSet(frozen);
        bars->live = GetDynDataSet(live);
        CommitRTObject(g);
        ++GetDynDataSet(live)->useCount;
    };
    GrDesc* graph = RangedGraph(add);
    // The edit copy has buffers of its own: discarding it leaves the object's alone.
    ASSERT_EQ(WGDuplicateObject(graph, 3), PK_EDIT_COPY);
    WGDeleteObject(graph, PK_EDIT_COPY);
    EXPECT_EQ(releases, 1);
    EXPECT_NE(reinterpret_cast<BarsObject*>(GetObjDesc(graph, 3, nullptr))->bars, nullptr);
    WRDeleteRTObject(graph, 3);
    EXPECT_EQ(releases, 2);
    EXPECT_EQ(GetDynDataSet(live)->useCount, 0);
    EXPECT_EQ(GetDynDataSet(frozen)->useCount, 0);
    // A graph plotkit deletes on its own still frees the buffers.
    GrDesc* other = RangedGraph(add);
    WGDeleteGraph(other);
    EXPECT_EQ(releases, 3);
}

TEST_F(ManageTest, GraphsAndPagesGoWithTheirObjects)
{
    const int slot = DefineSet(1);
    auto add = [slot](GrDesc* g) { WRSetAlarmLines(g, slot, 0, 1, nullptr, nullptr, nullptr, nullptr); };
    GrDesc* graph = RangedGraph(add);
    GrDesc* other = RangedGraph(add);
    EXPECT_EQ(GetDynDataSet(slot)->useCount, 2);
    WRDeleteRTGraph(graph);
    EXPECT_FALSE(WGIsGraphDescValid(graph));
    EXPECT_EQ(GetDynDataSet(slot)->useCount, 1);

    const int pages = top.pageCount;
    EXPECT_EQ(KillRTPage(61), 0);
    EXPECT_EQ(KillRTPage(0), 0);
    EXPECT_EQ(top.pageCount, pages);
    HWND window = other->page->window;
    EXPECT_EQ(KillRTPage(other->page->number), 1);
    EXPECT_EQ(top.pageCount, pages - 1);
    EXPECT_EQ(GetDynDataSet(slot)->useCount, 0);
    EXPECT_TRUE(IsWindow(window)); // the page window stays the host's
    DestroyWindow(window);
}

TEST_F(ManageTest, ValuesToPixelsClampAndNeverDivideByZero)
{
    GrDesc* graph = RangedGraph();
    RtRangedDesc object{};
    object.rt.head.yAxis = 2;
    object.yLow = 0;
    object.yHigh = 100;
    object.ySpan = 100;
    object.direction = 1;
    const float values[] = {0, 100, 1e30f, -1e30f, 50};
    int pixels[5];
    MapValuesToPixels(graph, &object, values, pixels, 5);
    const RECT& plot = graph->plot;
    EXPECT_EQ(pixels[0], plot.bottom);
    EXPECT_EQ(pixels[1], plot.top);
    EXPECT_EQ(pixels[2], -20000);
    EXPECT_EQ(pixels[3], 32000);
    EXPECT_EQ(pixels[4], plot.bottom - static_cast<int>(50 * ((plot.bottom - plot.top) / 100.0f)));

    // Along X on a logarithmic axis: 0 lies two pixels left of the plot, a decade in the middle.
    auto* xAxis = reinterpret_cast<AxisDesc*>(GetObjDesc(graph, 1, nullptr));
    xAxis->scale = 1;
    xAxis->xMin = 1;
    xAxis->xMax = 100;
    object.rt.head.xAxis = 1;
    object.direction = 0;
    const float logValues[] = {0, 10, 1e30f};
    MapValuesToPixels(graph, &object, logValues, pixels, 3);
    EXPECT_EQ(pixels[0], plot.left - 2 * graph->unitsPerPixelX);
    EXPECT_EQ(pixels[1], plot.left + (plot.right - plot.left) / 2);
    EXPECT_EQ(pixels[2], 32000);

    // A span of 0 puts every value at the plot's edge.
    xAxis->scale = 0;
    object.xSpan = 0;
    MapValuesToPixels(graph, &object, logValues, pixels, 3);
    EXPECT_EQ(pixels[0], plot.left);
    EXPECT_EQ(pixels[2], plot.left);
}

TEST_F(ManageTest, AClickNearAnAlarmLinePicksItBeforeWhatLiesUnder)
{
    const int slot = DefineSet(1);
    WRSetSetpoint(slot, 50);
    WORD lines = 0, box = 0, text = 0;
    GrDesc* graph = RangedGraph(
        [&](GrDesc* g)
        {
            box = static_cast<WORD>(AddObject(g, plotkit::test::kBox, g->plot));
            lines = WRSetAlarmLines(g, slot, 0, 1, nullptr, nullptr, nullptr, nullptr);
            text = WRSetAlarmText(g, slot, 0, 0.05f, 0.02f, 0.4f, 0.08f, -1, 0, -1, nullptr, nullptr, 0, 0);
        });
    auto* alarm = reinterpret_cast<AlarmLinesDesc*>(GetObjDesc(graph, lines, nullptr));
    kel::UseFakeClock();
    auto clickAt = [&](int lx, int ly)
    {
        POINT p{lx, ly};
        LPtoDP(graph->buildDc, &p, 1);
        GetDevDesc()->mouseX = p.x;
        GetDevDesc()->mouseY = p.y;
        return rtObjFind(graph->window);
    };
    const int x = (graph->plot.left + graph->plot.right) / 2;
    EXPECT_EQ(clickAt(x, alarm->lines[0].position + graph->unitsPerPixelY), lines);
    EXPECT_EQ(graph->selectedObject, lines);
    EXPECT_EQ(clickAt(x, alarm->lines[0].position + 12 * graph->unitsPerPixelY), box);
    const RECT& r = reinterpret_cast<RtObjDesc*>(GetObjDesc(graph, text, nullptr))->head.extent;
    EXPECT_EQ(clickAt((r.left + r.right) / 2, (r.top + r.bottom) / 2), text);
    kel::UseRealClock();
    EXPECT_EQ(rtObjFind(nullptr), 0);
}

// A click at a point of the graph (logical units), as the host's graph window passes it on.
WORD ClickAt(GrDesc* graph, int lx, int ly)
{
    POINT p{lx, ly};
    LPtoDP(graph->buildDc, &p, 1);
    GetDevDesc()->mouseX = p.x;
    GetDevDesc()->mouseY = p.y;
    return rtObjFind(graph->window);
}

bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

ScrollDesc* Scroll(GrDesc* graph, WORD number)
{
    return AsScroll(GetObjDesc(graph, number, nullptr));
}

TEST_F(ManageTest, AScrollBargraphIsPickedByItsBars)
{
    const int slot = DefineSet(1);
    WORD bars = 0;
    GrDesc* graph = RangedGraph(
        [&](GrDesc* g) { bars = WRSetScrollBargraph(g, slot, 0, 5, 0.5f, 1, 3, RGB(0, 0xC0, 0), -1); });
    for (int i = 0; i < 6; ++i)
    {
        const float v = 80;
        WRUpdateData(slot, &v, graph);
    }
    kel::UseFakeClock();
    ScrollDesc* s = Scroll(graph, bars);
    const int middle = s->coords[3].x + s->barWidth / 2;
    const int top = s->pixels[3];
    struct Case
    {
        const char* where;
        int x, y;
        WORD picked;
    } cases[] = {
        {"the bar's top", middle, top + graph->unitsPerPixelY, bars},
        {"the bar's body", middle, (top + s->barBase) / 2, bars},
        {"just above the bar's base", middle, s->barBase - graph->unitsPerPixelY, bars},
        {"above the bar", middle, (top + graph->plot.top) / 2, 0},
        {"between two bars", (s->coords[3].x + s->barWidth + s->coords[4].x) / 2, (top + s->barBase) / 2, 0},
        {"beyond the newest bar", s->coords[8].x, (top + s->barBase) / 2, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.where);
        EXPECT_EQ(ClickAt(graph, c.x, c.y), c.picked);
    }
    EXPECT_EQ(s->barValue, 0) << "the value shown stays";
    kel::UseRealClock();
}

// A click on a trace of a multi-trace graph makes it the trace the graph's dialog opens on.
TEST_F(ManageTest, TheTracePickedIsTheOneTheDialogOpensOn)
{
    const int slot = DefineSet(3);
    WORD scroll = 0;
    GrDesc* graph = RangedGraph(
        [&](GrDesc* g) { scroll = WRSetScrollGraph(g, slot, 2, 0.5f, 1, 0, nullptr, nullptr, nullptr); });
    for (int i = 0; i < 10; ++i)
    {
        const float v[3] = {20, 50, 80};
        WRUpdateData(slot, v, graph);
    }
    kel::UseFakeClock();
    ScrollDesc* s = Scroll(graph, scroll);
    for (int trace : {2, 0, 1})
    {
        SCOPED_TRACE(trace);
        ASSERT_EQ(ClickAt(graph, s->coords[5].x, s->pixels[5 * 3 + trace]), scroll);
        kel::testkit::ScriptedPrompts prompts;
        prompts.Expect("Scrolling Graph")
            .Drive(
                [&](kel::testkit::DialogDriver& d)
                {
                    EXPECT_EQ(SendMessage(d.Item(IDC_SG_TRACES), CB_GETCURSEL, 0, 0), trace);
                    d.Click(IDCANCEL);
                });
        EXPECT_EQ(rtDefEditObject(graph), 2);
    }
    kel::UseRealClock();
}

// A stacked or logic graph hit on one of its traces flashes that trace's band, not the whole graph;
// the graph keeps its own rectangle.
TEST_F(ManageTest, ABandGraphFlashesTheBandOfTheTraceHit)
{
    const int values = DefineSet(3), bits = DefineSet(1);
    WORD stacked = 0, logic = 0;
    GrDesc* rows =
        RangedGraph([&](GrDesc* g)
                    { stacked = WRSetStackedGraph(g, values, 2, 0.5f, 1, 0, 1, nullptr, nullptr, nullptr); });
    GrDesc* lanes = RangedGraph(
        [&](GrDesc* g) { logic = WRSetLogicGraph(g, bits, 2, 0.5f, 0, 4, 1, nullptr, nullptr, nullptr); });
    for (int i = 0; i < 10; ++i)
    {
        const float v[3] = {0.5f, 0.5f, 0.5f};
        WRUpdateData(values, v, rows);
        WRUpdateBinaryData(bits, 0x5, lanes);
    }
    kel::UseFakeClock();
    {
        SCOPED_TRACE("stacked, bands from the top");
        ScrollDesc* s = Scroll(rows, stacked);
        const RECT whole = s->r.rt.head.extent;
        ASSERT_EQ(ClickAt(rows, s->coords[5].x, s->pixels[5 * 3 + 1]), stacked);
        const RECT band = PickedRect();
        EXPECT_TRUE(SameRect(s->r.rt.head.extent, whole));
        EXPECT_EQ(band.bottom, rows->plot.bottom - s->bandSize);
        EXPECT_EQ(band.top, rows->plot.bottom - 2 * s->bandSize);
        EXPECT_EQ(band.left, whole.left);
        EXPECT_EQ(band.right, whole.right);
        EXPECT_EQ(s->barValue, 1);
    }
    {
        SCOPED_TRACE("logic, lanes from the left");
        ScrollDesc* s = Scroll(lanes, logic);
        const RECT whole = s->r.rt.head.extent;
        ASSERT_EQ(ClickAt(lanes, s->pixels[5 * 4 + 2], s->coords[5].y), logic);
        const RECT band = PickedRect();
        EXPECT_TRUE(SameRect(s->r.rt.head.extent, whole));
        EXPECT_EQ(band.left, lanes->plot.left + 2 * s->bandSize);
        EXPECT_EQ(band.right, lanes->plot.left + 3 * s->bandSize);
        EXPECT_EQ(band.top, whole.top);
        EXPECT_EQ(band.bottom, whole.bottom);
    }
    kel::UseRealClock();
}

// A bar of a bar display that is clicked is the one its dialog edits.
TEST_F(ManageTest, TheBarPickedIsTheOneTheDialogEdits)
{
    const int slot = DefineSet(4);
    WORD bars = 0;
    GrDesc* graph = RangedGraph(
        [&](GrDesc* g) { bars = WRSetBargraph(g, slot, 0, 0, 10, 90, 0, nullptr, nullptr, nullptr); });
    const float v[4] = {60, 60, 60, 60};
    WRUpdateData(slot, v, graph);
    kel::UseFakeClock();
    auto* b = reinterpret_cast<BarsDesc*>(GetObjDesc(graph, bars, nullptr));
    const int y = (b->g.base + b->values[2]) / 2;
    ASSERT_EQ(ClickAt(graph, b->edges[2] + b->g.barWidth / 2, y), bars);
    EXPECT_EQ(b->current, 2);
    EXPECT_TRUE(PointInRect(PickedRect(), POINT{b->edges[2] + b->g.barWidth / 2, y}));
    EXPECT_FALSE(PointInRect(PickedRect(), POINT{b->edges[1] + b->g.barWidth / 2, y}));
    kel::UseRealClock();
}

} // namespace
} // namespace trendkit::test

namespace trendkit::test
{
namespace
{

// A pick tells which object (and which bar, band or cell of it) lies under the mouse and changes
// nothing of the object: redrawing it after a change, hiding it and repainting show the same pixels
// as on a twin graph whose object was never picked.
TEST_F(ManageTest, APickLeavesTheObjectAsItWas)
{
    enum Feed
    {
        Values,    // three values across the range
        Fractions, // three values within 0..1 (stacked bands)
        Bits,      // a bit word
    };
    auto middle = [](GrDesc* g, WORD n)
    {
        const RECT& r = GetObjDesc(g, n, nullptr)->extent;
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    };
    const int colours[2] = {0, 0};
    const char texts[2][42] = {"Message", "Other"};
    const struct
    {
        const char* what;
        Feed feed;
        std::function<WORD(GrDesc*, int slot)> make;
        std::function<POINT(GrDesc*, WORD)> where;
    } cases[] = {
        {"dynamic text, the lowest of three values", Values,
         [](GrDesc* g, int slot)
         { return WRSetDynText(g, slot, -1, 0.2f, 0.2f, 0.5f, 0.6f, 0, 1, nullptr, 15, 0, 4, 1, 0, 0); },
         [](GrDesc* g, WORD n)
         {
             const RECT& r = GetObjDesc(g, n, nullptr)->extent;
             return POINT{(r.left + r.right) / 2, r.top + (r.bottom - r.top) * 5 / 6};
         }},
        {"dynamic bars, the third bar", Values,
         [](GrDesc* g, int slot) { return WRSetBargraph(g, slot, 0, 0, 10, 90, 0, nullptr, nullptr, nullptr); },
         [](GrDesc* g, WORD n)
         {
             auto* b = reinterpret_cast<BarsDesc*>(GetObjDesc(g, n, nullptr));
             return POINT{b->edges[2] + b->g.barWidth / 2, (b->g.base + b->values[2]) / 2};
         }},
        {"stacked graph, the second band", Fractions,
         [](GrDesc* g, int slot)
         { return WRSetStackedGraph(g, slot, 2, 0.5f, 1, 0, 1, nullptr, nullptr, nullptr); },
         [](GrDesc* g, WORD n)
         {
             ScrollDesc* s = AsScroll(GetObjDesc(g, n, nullptr));
             return POINT{s->coords[5].x, s->pixels[5 * 3 + 1]};
         }},
        {"logic graph, the third lane", Bits,
         [](GrDesc* g, int slot) { return WRSetLogicGraph(g, slot, 2, 0.5f, 0, 4, 1, nullptr, nullptr, nullptr); },
         [](GrDesc* g, WORD n)
         {
             ScrollDesc* s = AsScroll(GetObjDesc(g, n, nullptr));
             return POINT{s->pixels[5 * 4 + 2], s->coords[5].y};
         }},
        {"scroll graph, the third trace", Values,
         [](GrDesc* g, int slot) { return WRSetScrollGraph(g, slot, 2, 0.5f, 1, 0, nullptr, nullptr, nullptr); },
         [](GrDesc* g, WORD n)
         {
             ScrollDesc* s = AsScroll(GetObjDesc(g, n, nullptr));
             return POINT{s->coords[5].x, s->pixels[5 * 3 + 2]};
         }},
        {"scroll bargraph", Values,
         [](GrDesc* g, int slot)
         { return WRSetScrollBargraph(g, slot, 0, 5, 0.5f, 1, 3, RGB(0, 0xC0, 0), -1); },
         [](GrDesc* g, WORD n)
         {
             ScrollDesc* s = AsScroll(GetObjDesc(g, n, nullptr));
             return POINT{s->coords[3].x + s->barWidth / 2, (s->pixels[3 * s->channels] + s->barBase) / 2};
         }},
        {"alarm lines", Values,
         [](GrDesc* g, int slot)
         {
             WRSetSetpoint(slot, 50);
             return WRSetAlarmLines(g, slot, 0, 1, nullptr, nullptr, nullptr, nullptr);
         },
         [](GrDesc* g, WORD n)
         {
             auto* a = reinterpret_cast<AlarmLinesDesc*>(GetObjDesc(g, n, nullptr));
             return POINT{(g->plot.left + g->plot.right) / 2, a->lines[0].position};
         }},
        {"meter", Values,
         [&](GrDesc* g, int slot)
         {
             return WRSetMeter(g, slot, 0, 0, 100, 0.5f, 0.5f, 0.4f, 0, 180, 2, colours, 0.06f, 20, 1, 0, 4, 0, 1,
                               1, 1, 0, 0, 0, nullptr);
         },
         middle},
        {"message", Bits,
         [&](GrDesc* g, int slot) { return WRSetMessage(g, slot, 0, 0.4f, 0.4f, 0, 2, 15, 1, texts[0], nullptr); },
         middle},
    };
    kel::UseFakeClock();
    WGEnableErrorMessages(FALSE); // not every type takes every change below
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        GrDesc* graphs[2] = {};
        WORD numbers[2] = {};
        for (int k = 0; k < 2; ++k)
        {
            const int slot = DefineSet(c.feed == Bits ? 1 : 3);
            graphs[k] = RangedGraph([&](GrDesc* g) { numbers[k] = c.make(g, slot); });
            ASSERT_NE(numbers[k], 0);
            for (int i = 0; i < 10; ++i)
            {
                const float v[3] = {20.0f + 3 * i, 50, 80.0f - 2 * i}, f[3] = {0.3f, 0.5f, 0.7f};
                if (c.feed == Bits)
                    WRUpdateBinaryData(slot, 0x5, graphs[k]);
                else
                    WRUpdateData(slot, c.feed == Values ? v : f, graphs[k]);
            }
            Repainted(graphs[k]);
        }
        const POINT p = c.where(graphs[1], numbers[1]);
        ASSERT_EQ(ClickAt(graphs[1], p.x, p.y), numbers[1]);
        const RECT picked = PickedRect();
        EXPECT_TRUE(PointInRect(picked, p));
        auto expectSame = [&](const char* stage, bool repaint)
        {
            SCOPED_TRACE(stage);
            const kel::testkit::Image without = repaint ? Repainted(graphs[0]) : Shown(graphs[0]);
            const kel::testkit::Image with = repaint ? Repainted(graphs[1]) : Shown(graphs[1]);
            EXPECT_EQ(kel::testkit::CountDifferences(without, with, 0), 0);
        };
        expectSame("repaint", true);
        for (int k = 0; k < 2; ++k)
        {
            for (int member = 0; member < 4; ++member)
            {
                WGChangeAreaColor(graphs[k], numbers[k], RGB(0xC0, 0x40, 0x80), member);
                WGChangeLineColor(graphs[k], numbers[k], 12, member);
            }
            WGRedrawObject(graphs[k], numbers[k], TRUE);
        }
        expectSame("changed and redrawn", false);
        for (int k = 0; k < 2; ++k)
            WGShowObject(graphs[k], numbers[k], FALSE);
        expectSame("hidden", false);
        expectSame("hidden, repainted", true);
    }
    WGEnableErrorMessages(TRUE);
    kel::UseRealClock();
}

} // namespace
} // namespace trendkit::test
