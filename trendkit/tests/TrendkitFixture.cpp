/*
 * Sets up a trendkit test: SetUp resets plotkit's library state, attaches the library, clears the
 * recorded alarm calls, registers an axis object type if none exists, then requires InitRTDll to
 * succeed, and TearDown undoes this in reverse. RecordAlarm appends each alarm-procedure call to a
 * file-local vector, which tests read through AlarmCalls. RangedGraph builds a page and graph with
 * a 0..100 world and two axes. Shown, Repainted and ExpectLikeRepaint capture the window so that
 * incremental drawing can be compared with a full repaint.
 */
#include "TrendkitFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace trendkit::test
{
namespace
{
// Shared by all tests in the process; SetUp empties it before InitRTDll runs, so each test starts
// with an empty list.
std::vector<AlarmCall> calls;
} // namespace

std::vector<AlarmCall>& AlarmCalls()
{
    return calls;
}

// Has the alarm procedure's signature so WRSetAlarmProc accepts it; calls are kept in order for
// comparison with AlarmCall's defaulted equality.
void WINAPI RecordAlarm(int slot, int index, int kind, float value, int state)
{
    calls.push_back({slot, index, kind, value, state});
}

void TrendkitTest::SetUp()
{
    PlotkitTest::SetUp();
    // After a fatal failure in the base setup, none of the steps below run.
    if (HasFatalFailure())
        return;
    Library& lib = Lib();
    // The timer is stopped before the top block and block list are reset, so timed updates do not
    // run while the state is reset.
    StopUpdateTimer();
    lib.top = nullptr;
    lib.boxOpen = false;
    lib.blocks.clear();
    AttachLibrary();
    calls.clear();
    // Axes as plotkit makes them, for as long as plotkit's own axis type is not there.
    if (plotkit::FindObjectType(PK_TYPE_AXIS) == nullptr)
    {
        PlotObjectType axisType{};
        axisType.type = PK_TYPE_AXIS;
        axisType.size = sizeof(AxisDesc);
        plotkit::RegisterOwnObjectType(axisType);
    }
    // Binds trendkit to the fixture's top block; 1 means success, and the ASSERT ends the test on
    // any other result.
    ASSERT_EQ(InitRTDll(&top), 1);
}

void TrendkitTest::TearDown()
{
    RTCleanup(&top);
    StopUpdateTimer();
    DetachLibrary();
    PlotkitTest::TearDown();
}

WORD TrendkitTest::AddAxis(GrDesc* graph, int direction)
{
    // The record is filled between NewObjDesc and CommitObjDesc, which returns the object's
    // number.
    auto* axis = reinterpret_cast<AxisDesc*>(NewObjDesc(graph, PK_TYPE_AXIS, 0));
    axis->direction = static_cast<SHORT>(direction);
    axis->xMin = graph->worldXFrom;
    axis->xMax = graph->worldXTo;
    axis->yMin = graph->worldYFrom;
    axis->yMax = graph->worldYTo;
    // Along the plot's edge: an X axis at the bottom, a Y axis at the left.
    axis->head.extent =
        direction ? RECT{graph->plot.left, graph->plot.bottom, graph->plot.right, graph->plot.bottom}
                  : RECT{graph->plot.left, graph->plot.top, graph->plot.left, graph->plot.bottom};
    return CommitObjDesc(graph);
}

GrDesc* TrendkitTest::RangedGraph(std::function<void(GrDesc*)> build, int kind)
{
    // Counts across all tests in the process, so every call gets a new page name such as rt1 or
    // rt2.
    static int pages = 0;
    const std::string name = "rt" + std::to_string(++pages); // page names are unique
    PgDesc* page = MakePage(name.c_str(), kind);
    return MakeGraph(page, 0, 0, 1, 1,
                     [build](GrDesc* g, HWND)
                     {
                         WGChangePlotPos(g, 0.1f, 0.1f, 0.9f, 0.9f);
                         // The world ranges are set before AddAxis, which copies them into each
                         // axis.
                         g->worldXFrom = g->worldYFrom = 0;
                         g->worldXTo = g->worldYTo = 100;
                         // The axes are committed first, so they are objects 1 and 2 and objects
                         // added by build start at 3.
                         EXPECT_EQ(AddAxis(g, 1), 1);
                         EXPECT_EQ(AddAxis(g, 0), 2);
                         if (build)
                             build(g);
                     });
}

int TrendkitTest::DefineSet(int count, UINT capacity, const char* name)
{
    return WRDefineDynDataSet(name, count, nullptr, nullptr, capacity);
}

kel::testkit::Image TrendkitTest::Shown(GrDesc* graph)
{
    // UpdateWindow only runs paints already pending, so the capture shows what the updates left
    // behind.
    UpdateWindow(graph->window);
    return kel::testkit::CaptureWindow(graph->window);
}

kel::testkit::Image TrendkitTest::Repainted(GrDesc* graph)
{
    InvalidateRect(graph->window, nullptr, TRUE);
    UpdateWindow(graph->window);
    return kel::testkit::CaptureWindow(graph->window);
}

void TrendkitTest::Keep(const kel::testkit::Image& image, const std::string& name)
{
    if (const char* keep = std::getenv("KEL_KEEP_SCREENSHOTS"))
        kel::testkit::SavePng(image, std::string(keep) + "/trendkit_" + name + ".png");
}

kel::testkit::Image TrendkitTest::ExpectLikeRepaint(GrDesc* graph, const std::string& stage)
{
    SCOPED_TRACE(stage);
    // The order matters: Repainted would overwrite the incremental drawing, so that drawing is
    // captured first.
    const kel::testkit::Image incremental = Shown(graph);
    const kel::testkit::Image full = Repainted(graph);
    EXPECT_FALSE(incremental.Empty());
    // A tolerance of 0 means every pixel must match.
    EXPECT_EQ(kel::testkit::CountDifferences(incremental, full, 0), 0);
    Keep(incremental, stage);
    Keep(full, stage + "_full");
    return incremental;
}

GrDesc* TrendkitTest::WhiteGraph(std::function<void(GrDesc*)> build, int kind)
{
    GrDesc* graph = RangedGraph(std::move(build), kind);
    WGChangePlotBackgnd(graph, RGB(255, 255, 255));
    Repainted(graph);
    return graph;
}

} // namespace trendkit::test
