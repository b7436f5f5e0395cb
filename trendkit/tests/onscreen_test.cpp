// Samples fed to the graphs reach the screen by themselves: the host only runs its message loop, and
// the changed part of every graph of a page goes to the screen in one display frame.
#include "TrendkitFixture.h"
#include "testkit/Image.h"
#include "testkit/Screen.h"
#include "win32qt/QtBackend.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <vector>

namespace trendkit::test
{
namespace
{

using kel::testkit::Image;

constexpr COLORREF kRed = RGB(0xFF, 0x00, 0x00);
const int kRedIndex[] = {12}; // palette: Light Red
const int kZero[] = {0};

class OnScreenTest : public TrendkitTest
{
protected:
    // A white scroll graph of `slot` in red over part of the page, 61 positions per screen.
    GrDesc* ScrollGraph(PgDesc* page, float x, float x2, int slot)
    {
        GrDesc* graph = MakeGraph(
            page, x, 0, x2, 1,
            [slot](GrDesc* g, HWND)
            {
                WGChangePlotPos(g, 0.1f, 0.1f, 0.9f, 0.9f);
                g->worldXFrom = g->worldYFrom = 0;
                g->worldXTo = g->worldYTo = 100;
                AddAxis(g, 1);
                AddAxis(g, 0);
                EXPECT_NE(WRSetScrollGraph(g, slot, 100.0f / 60, 0.5f, 1, 0, kZero, kZero, kRedIndex), 0);
            });
        WGChangePlotBackgnd(graph, RGB(255, 255, 255));
        Repainted(graph);
        return graph;
    }

    // The screen shows what the graph drew (its backing image rendered as the widget shows it).
    static bool ScreenShowsWhatWasDrawn(GrDesc* graph)
    {
        const Image screen = kel::testkit::ScreenImage(graph->window);
        return !screen.Empty() &&
               kel::testkit::CountDifferences(screen, kel::testkit::CaptureWindow(graph->window), 0) == 0;
    }
};

bool Inside(const std::vector<RECT>& rects, int x, int y)
{
    for (const RECT& r : rects)
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom)
            return true;
    return false;
}

TEST_F(OnScreenTest, SamplesReachTheScreenWithoutTheHostFlushing)
{
    const int leftSet = DefineSet(1), rightSet = DefineSet(1);
    PgDesc* page = MakePage("onscreen", 0, 640, 240);
    GrDesc* left = ScrollGraph(page, 0, 0.5f, leftSet);
    GrDesc* right = ScrollGraph(page, 0.5f, 1, rightSet);
    // Both graphs are on the screen, empty, with nothing left to flush.
    ASSERT_TRUE(kel::testkit::UiTest::PumpUntil(
        [&] { return ScreenShowsWhatWasDrawn(left) && ScreenShowsWhatWasDrawn(right); }));
    kel::qt::PresentNow();
    for (GrDesc* graph : {left, right})
        ASSERT_EQ(kel::testkit::ScreenImage(graph->window).CountColor(kRed, 0, 0, 320, 240), 0);
    kel::testkit::FlushRecorder flushes;

    for (int i = 0; i < 20; ++i)
    {
        const float a = 50 + 35 * static_cast<float>(std::sin(i * 0.31)), b = 100 - a;
        WRUpdateData(leftSet, &a, left);
        WRUpdateData(rightSet, &b, right);
    }
    // The host does nothing but run its message loop.
    ASSERT_TRUE(kel::testkit::UiTest::PumpUntil(
        [&] { return !flushes.Of(left->window).empty() && !flushes.Of(right->window).empty(); }));
    kel::qt::PresentNow(); // whatever else were pending would go now: there is nothing

    // One flush per graph, both in the same frame.
    const std::vector<kel::testkit::Flush> seen = flushes.Flushes();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].frame, seen[1].frame);
    for (GrDesc* graph : {left, right})
    {
        SCOPED_TRACE(graph == left ? "left" : "right");
        const std::vector<RECT> flushed = flushes.Of(graph->window).at(0).rects;
        const Image screen = kel::testkit::ScreenImage(graph->window);
        EXPECT_TRUE(ScreenShowsWhatWasDrawn(graph));
        // The trace is on the screen, inside what was flushed, and that is the trace's part of the
        // graph, not the whole of it.
        int red = 0, outside = 0, area = 0;
        for (int y = 0; y < screen.height; ++y)
            for (int x = 0; x < screen.width; ++x)
                if (screen.Pixel(x, y) == kRed)
                {
                    ++red;
                    outside += !Inside(flushed, x, y);
                }
        for (const RECT& r : flushed)
            area += (r.right - r.left) * (r.bottom - r.top);
        EXPECT_GT(red, 20);
        EXPECT_EQ(outside, 0);
        EXPECT_LT(area, screen.width * screen.height / 3);
    }
}

// A host whose loop only peeks at its queue (it never waits) sees the samples too: the frame that
// is due goes out from the peek.
TEST_F(OnScreenTest, SamplesReachTheScreenWhenTheHostOnlyPeeks)
{
    const int set = DefineSet(1);
    PgDesc* page = MakePage("peeking", 0, 320, 240);
    GrDesc* graph = ScrollGraph(page, 0, 1, set);
    ASSERT_TRUE(kel::testkit::UiTest::PumpUntil([&] { return ScreenShowsWhatWasDrawn(graph); }));
    kel::qt::PresentNow();
    kel::testkit::FlushRecorder flushes;
    for (int i = 0; i < 20; ++i)
    {
        const float v = 50 + 35 * static_cast<float>(std::sin(i * 0.31));
        WRUpdateData(set, &v, graph);
    }
    // Minutes only to end a hang: a frame is due within one display frame.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (flushes.Of(graph->window).empty() && std::chrono::steady_clock::now() < giveUp)
    {
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
    ASSERT_FALSE(flushes.Of(graph->window).empty());
    EXPECT_TRUE(ScreenShowsWhatWasDrawn(graph));
    EXPECT_GT(kel::testkit::ScreenImage(graph->window).CountColor(kRed, 0, 0, 320, 240), 20);
}

} // namespace
} // namespace trendkit::test
