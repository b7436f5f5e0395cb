// A pick flashes the object's frame and leaves the picture as it found it, whatever runs while the
// frame shows: a paint that was pending, a timer feeding a sample. Each picked graph is compared
// pixel by pixel with a twin built and fed the same way and never picked.
#include "ScrollGraph.h"
#include "TrendkitFixture.h"

#include "testkit/Image.h"
#include "win32/clock.h"

#include <functional>
#include <string>
#include <vector>

namespace trendkit::test
{
namespace
{

class FlashTest : public TrendkitTest
{
protected:
    void TearDown() override
    {
        // The real clock is restored even when an ASSERT left a test before its own UseRealClock
        // call.
        kel::UseRealClock();
        TrendkitTest::TearDown();
    }

    // A click at a point of the graph (logical units), as the host's graph window passes it on.
    static WORD ClickAt(GrDesc* graph, POINT at)
    {
        // The mouse position is kept in device units, so the logical point is converted first;
        // rtObjFind then reads mouseX and mouseY and returns the number of the object it picked.
        LPtoDP(graph->buildDc, &at, 1);
        GetDevDesc()->mouseX = at.x;
        GetDevDesc()->mouseY = at.y;
        return rtObjFind(graph->window);
    }

    static ScrollDesc* Scroll(GrDesc* graph, WORD number)
    {
        return AsScroll(GetObjDesc(graph, number, nullptr));
    }

    static void ExpectTwins(GrDesc* picked, GrDesc* twin, const std::string& name)
    {
        // The picked graph's image is kept under the given name, and any pixel differing from the
        // twin fails the test.
        const kel::testkit::Image shown = Shown(picked), other = Shown(twin);
        Keep(shown, "flash_" + name);
        EXPECT_EQ(kel::testkit::CountDifferences(shown, other, 0), 0);
    }
};

// One kind of object to pick: values is the number of values per sample in its set, and make
// builds it on a graph from a set slot and returns its object number.
struct Kind
{
    const char* name;
    int values;
    std::function<WORD(GrDesc*, int)> make;
    // Where on the object a click picks it.
    std::function<POINT(GrDesc*, WORD)> where;
};

// Three styles, widths and colours, one per trace.
const int kStyles[] = {0, 0, 0}, kWidths[] = {0, 0, 0}, kColours[] = {12, 9, 10};

POINT OnTrace(GrDesc* graph, WORD number)
{
    // pixels holds one entry per channel for each position, so position 5 of the first channel
    // sits at index 5 * channels; 20 samples are fed first, so position 5 is filled.
    ScrollDesc* s = AsScroll(GetObjDesc(graph, number, nullptr));
    const int channels = s->channels;
    return POINT{s->coords[5].x, s->pixels[5 * channels]};
}

POINT OnXYTrace(GrDesc* graph, WORD number)
{
    ScrollDesc* s = AsScroll(GetObjDesc(graph, number, nullptr));
    // The on-screen x and y of the XY trace's sixth pair.
    return POINT{s->xPixels[5], s->pixels[5]};
}

POINT OnAlarmLine(GrDesc* graph, WORD number)
{
    auto* a = reinterpret_cast<AlarmLinesDesc*>(GetObjDesc(graph, number, nullptr));
    return POINT{(graph->plot.left + graph->plot.right) / 2, a->lines[0].position};
}

std::vector<Kind> Kinds()
{
    return {
        {"scroll", 1,
         [](GrDesc* g, int slot)
         { return WRSetScrollGraph(g, slot, 2, 0.5f, 1, 0, kStyles, kWidths, kColours); },
         OnTrace},
        {"sweep", 1,
         [](GrDesc* g, int slot) { return WRSetSweepGraph(g, slot, 2, 1, 0, 3, kStyles, kWidths, kColours); },
         OnTrace},
        {"xy", 2,
         [](GrDesc* g, int slot)
         { return WRSetXYGraph(g, static_cast<UINT>(slot), 50, kStyles, kWidths, kColours); },
         OnXYTrace},
        {"alarm lines", 1,
         [](GrDesc* g, int slot)
         {
             // The setpoint is set on the set before the lines object is made.
             WRSetSetpoint(slot, 50);
             return WRSetAlarmLines(g, slot, 0, 1, nullptr, nullptr, nullptr, nullptr);
         },
         OnAlarmLine},
    };
}

float Sample(int i, int k)
{
    // Values stay in 10..89; for example i=1, k=0 gives 10 + 17 = 27, and k=1 gives 10 + 46 = 56.
    return static_cast<float>(10 + (i * 17 + k * 29) % 80);
}

void Feed(int slot, int values, GrDesc* graph, int from, int to)
{
    for (int i = from; i < to; ++i)
    {
        float v[2] = {Sample(i, 0), Sample(i, 1)};
        // Two values are always passed, and the graph given receives each update.
        WRUpdateData(slot, v, graph);
        (void)values;
    }
}

TEST_F(FlashTest, APickWithAPaintPendingLeavesNoFrame)
{
    for (const Kind& kind : Kinds())
    {
        SCOPED_TRACE(kind.name);
        // Separate sets for the picked graph and its twin, so each graph gets its own feed.
        const int slot = DefineSet(kind.values, 100), twinSlot = DefineSet(kind.values, 100);
        WORD number = 0, twinNumber = 0;
        GrDesc* graph = WhiteGraph([&](GrDesc* g) { number = kind.make(g, slot); });
        GrDesc* twin = WhiteGraph([&](GrDesc* g) { twinNumber = kind.make(g, twinSlot); });
        ASSERT_TRUE(number && twinNumber);
        Feed(slot, kind.values, graph, 0, 20);
        Feed(twinSlot, kind.values, twin, 0, 20);
        // Both graphs are painted up to date before the pick.
        Shown(graph);
        Shown(twin);

        // The fake clock stays on only for the pick.
        kel::UseFakeClock();
        // Both windows are invalidated, so a paint is pending in each and the twin gets the same
        // repaint.
        InvalidateRect(graph->window, nullptr, TRUE);
        InvalidateRect(twin->window, nullptr, TRUE);
        // The pick must land on the object it aims at.
        EXPECT_EQ(ClickAt(graph, kind.where(graph, number)), number);
        ExpectTwins(graph, twin, std::string(kind.name) + "_paint");
        kel::UseRealClock();
    }
}

// The timer feeds both twins a sample while the picked one's frame shows.
std::vector<std::function<void()>>& TimerWork()
{
    // Kept static so that the plain timer callback can reach the test's lambdas.
    static std::vector<std::function<void()>> work;
    return work;
}

void CALLBACK RunTimerWork(HWND, UINT, UINT_PTR, DWORD)
{
    for (auto& w : TimerWork())
        w();
}

TEST_F(FlashTest, APickWhileATimerFeedsASampleLeavesNoFrame)
{
    for (const Kind& kind : Kinds())
    {
        SCOPED_TRACE(kind.name);
        const int slot = DefineSet(kind.values, 100), twinSlot = DefineSet(kind.values, 100);
        WORD number = 0, twinNumber = 0;
        GrDesc* graph = WhiteGraph([&](GrDesc* g) { number = kind.make(g, slot); });
        GrDesc* twin = WhiteGraph([&](GrDesc* g) { twinNumber = kind.make(g, twinSlot); });
        ASSERT_TRUE(number && twinNumber);
        Feed(slot, kind.values, graph, 0, 20);
        Feed(twinSlot, kind.values, twin, 0, 20);
        Shown(graph);
        Shown(twin);

        kel::UseFakeClock();
        // Shared sample index; both twins receive the same sample each tick, so they stay alike.
        int next = 20;
        TimerWork() = {[&]
                       {
                           Feed(slot, kind.values, graph, next, next + 1);
                           Feed(twinSlot, kind.values, twin, next, next + 1);
                           ++next;
                       }};
        // A thread timer with no window, firing every 50 ms while the pick runs.
        const UINT_PTR timer = SetTimer(nullptr, 0, 50, RunTimerWork);
        EXPECT_EQ(ClickAt(graph, kind.where(graph, number)), number);
        // The timer is killed and the work cleared before next, graph and twin go out of scope.
        KillTimer(nullptr, timer);
        TimerWork().clear();
        // If no tick ran, the pick was never tested against a timer feed.
        EXPECT_GT(next, 20) << "the timer ran during the flash";
        ExpectTwins(graph, twin, std::string(kind.name) + "_timer");
        kel::UseRealClock();
    }
}

} // namespace
} // namespace trendkit::test
