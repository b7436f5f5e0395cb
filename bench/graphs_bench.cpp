// One sample appended to a scroll graph and to an XY graph at 2,000, 10,000 and 32,700 points per
// screen, on the user's path: samples arrive a burst at a time (kPerFrame, about 2,000 a second at
// 60 frames a second), the host's loop dispatches what they cause and the display frames it relies
// on put them on the screen. The figure is the processor time per sample over whole periods, the
// scroll graph's jumps and the XY graph's dropping of its oldest points included. The data are
// noisy (segments of about 10 pixels). The reference, timed in the same run, is the bare drawing of
// one segment on the same window (a pen made and selected, MoveToEx, LineTo).
//
// Also the scroll graph's jump when the screen fills (until on the screen) against a full repaint
// of the same graph, a full repaint of four crossing channels against one channel of the same
// length, and WRShowHist on a history ring of 256,000 values.
#include "trendkit.h"
#include "win32qt/QtBackend.h"

#include "ChartHost.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{

using namespace chartbench;

constexpr int kPerFrame = 32;
// Goals of a sample against the bare segment.
constexpr const char* kScrollGoal = "20";
constexpr const char* kXyGoal = "20";

// Channel k of four whose traces cross: a wave a quarter turn after channel k - 1 with noise
// (uniform, +-3 of the 0..100 range, from a 32-bit linear congruential generator), so that
// neighbouring samples lie about 10 pixels apart on an 800 x 600 graph.
float Channel(int i, int k)
{
    const float wave = 50 + 40 * static_cast<float>(std::sin(i * 0.01 + k * 1.5707963));
    const uint32_t u = (12345u + static_cast<uint32_t>(i * 4 + k) * 2654435761u) * 1664525u + 1013904223u;
    return wave + 6 * (u / 4294967296.0f - 0.5f);
}

// The bare segment on the graph window, per call.
double SegmentMicros(GrDesc* graph)
{
    HDC dc = graph->buildDc;
    const int n = 200000;
    const auto start = CpuClock::now();
    for (int i = 0; i < n; ++i)
    {
        LOGPEN pen{PS_SOLID, {0, 0}, RGB(255, 0, 0)};
        HPEN made = CreatePenIndirect(&pen);
        DeleteObject(SelectObject(dc, made));
        const int x = 1000 + i % 8000;
        MoveToEx(dc, x, 3000 + (i * 37) % 4000, nullptr);
        LineTo(dc, x + 1, 3000 + (i * 53) % 4000);
    }
    return Micros(CpuClock::now() - start) / n;
}

struct Costs
{
    double sample = 0; // per sample over every sample, until on the screen
    double big = 0;    // mean of the samples that jump or drop the oldest, alone until on the screen
};

// Fills the screen once, then feeds samples as the user's path does for whole periods, at least
// `least` samples: with `kept` positions kept, the screen jumps (or drops its oldest samples) at the
// first sample past a full screen and then every points - kept - 1 samples. Such a sample is also
// timed alone.
Costs Feed(int slot, GrDesc* graph, int points, float keptFraction, int least, bool xy)
{
    int kept = static_cast<int>((points - 1) * keptFraction + 0.5f);
    if (kept >= points - 1)
        kept = points - 2;
    const int every = points - kept - 1;
    const int total = (least + every - 1) / every * every;
    std::vector<float> v(2);
    auto send = [&](int i)
    {
        if (xy)
        {
            v[0] = static_cast<float>(i % points) * 100.0f / points;
            v[1] = Channel(i, 0);
        }
        else
            v[0] = Channel(i, 0);
        WRUpdateData(slot, v.data(), graph);
        Pump();
    };
    for (int i = 0; i < points; ++i)
        send(i);
    UpdateWindow(graph->window);
    UntilShown();
    double all = 0, big = 0;
    int bigCount = 0, burst = 0;
    for (int i = points; i < points + total; ++i)
    {
        const bool jumps = (i - points) % every == 0;
        if (jumps && burst > 0)
        {
            // What came before goes out first, so that this sample is timed on its own.
            const auto start = CpuClock::now();
            UntilShown();
            all += Micros(CpuClock::now() - start);
            burst = 0;
        }
        const auto start = CpuClock::now();
        send(i);
        if (jumps || ++burst == kPerFrame)
        {
            UntilShown();
            burst = 0;
        }
        const double us = Micros(CpuClock::now() - start);
        all += us;
        if (jumps)
        {
            big += us;
            ++bigCount;
        }
    }
    if (burst > 0)
    {
        const auto start = CpuClock::now();
        UntilShown();
        all += Micros(CpuClock::now() - start);
    }
    return Costs{all / total, bigCount ? big / bigCount : 0};
}

// A whole repaint of the graph (invalidated, painted, on the screen), one round.
double RepaintMicros(GrDesc* graph)
{
    const auto start = CpuClock::now();
    InvalidateRect(graph->window, nullptr, FALSE);
    UpdateWindow(graph->window);
    UntilShown();
    return Micros(CpuClock::now() - start);
}

// A scroll graph of `channels` channels (Channel) holding `points` samples each.
GrDesc* Channels(int channels, int points)
{
    const int set = WRDefineDynDataSet("channels", channels, nullptr, nullptr, 0);
    GrDesc* graph = Graph(
        [&](GrDesc* g) { WRSetScrollGraph(g, set, 100.0f / (points - 1), 0.5f, 1, 0, nullptr, nullptr, nullptr); });
    std::vector<float> v(static_cast<size_t>(channels));
    for (int i = 0; i < points; ++i)
    {
        for (int k = 0; k < channels; ++k)
            v[static_cast<size_t>(k)] = Channel(i, k);
        WRUpdateData(set, v.data(), graph);
    }
    UpdateWindow(graph->window);
    UntilShown();
    return graph;
}

// Full repaints of two graphs in turns, medians of `rounds`.
std::pair<double, double> RepaintPair(GrDesc* a, GrDesc* b, int rounds)
{
    std::vector<double> first, second;
    for (int i = 0; i < rounds; ++i)
    {
        first.push_back(RepaintMicros(a));
        second.push_back(RepaintMicros(b));
    }
    return {Median(first), Median(second)};
}

} // namespace

int main()
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (!kel::qt::StartUi())
    {
        std::printf("graphs_bench: the window system did not start\n");
        return 1;
    }
    g_top.realType = PK_REAL_TYPE;
    if (!InitTop(&g_top, PageProc, GraphProc, CS_DBLCLKS) || !InitRTDll(&g_top))
    {
        std::printf("graphs_bench: the libraries did not start\n");
        return 1;
    }
    GrDesc* plain = Graph({});
    const double segment = SegmentMicros(plain);
    std::printf("graphs_bench: one sample until on the screen through the display frames (800 x 600, %d "
                "samples a frame, noisy data)\n",
                kPerFrame);
    std::printf("  reference: one bare segment (pen, MoveToEx, LineTo): %.3f us\n", segment);
    std::fflush(stdout);
    std::vector<double> scrolls, xys;
    for (int points : {2000, 10000, 32700})
    {
        const int set = WRDefineDynDataSet("scroll", 1, nullptr, nullptr, 0);
        GrDesc* graph = Graph([&](GrDesc* g)
                              { WRSetScrollGraph(g, set, 100.0f / (points - 1), 0.5f, 1, 0, nullptr, nullptr, nullptr); });
        // One period of jumps (half a screen kept).
        const Costs scroll = Feed(set, graph, points, 0.5f, 1, false);
        const int pairs = WRDefineDynDataSet("xy", 2, nullptr, nullptr, 0);
        GrDesc* xyGraph = Graph([&](GrDesc* g) { WRSetXYGraph(g, pairs, points, nullptr, nullptr, nullptr); });
        // A thousandth dropped at a time: many periods.
        const Costs xy = Feed(pairs, xyGraph, points, 0.999f, 4096, true);
        scrolls.push_back(scroll.sample);
        xys.push_back(xy.sample);
        std::printf("  %5d points per screen:\n", points);
        std::printf("    scroll graph: %.3f us per sample (%.1f x a segment); a jump alone %.0f us\n", scroll.sample,
                    scroll.sample / segment, scroll.big);
        std::printf("    XY graph:     %.3f us per sample (%.1f x a segment); a drop of the oldest alone %.0f us\n",
                    xy.sample, xy.sample / segment, xy.big);
        std::printf("BENCH graphs/scroll/%d %.3f us %.2f ratio<=%s\n", points, scroll.sample, scroll.sample / segment,
                    kScrollGoal);
        std::printf("BENCH graphs/xy/%d %.3f us %.2f ratio<=%s\n", points, xy.sample, xy.sample / segment, kXyGoal);
        if (points == 10000)
        {
            // Four crossing channels against one, the same length: at most the one channel's cost
            // per channel.
            const auto [four, one] = RepaintPair(Channels(4, points), graph, 15);
            std::printf("    full repaint: one channel %.0f us, four crossing channels %.0f us (%.2f x)\n", one,
                        four, four / one);
            std::printf("BENCH graphs/repaint/scroll/10000 %.0f us %.0f -\n", one, one / segment);
            std::printf("BENCH graphs/repaint/scroll4/10000 %.0f us %.2f ratio<=4\n", four, four / one);
        }
        if (points == 32700)
        {
            // The jump against a full repaint of the same graph: it redraws half the screen.
            std::vector<double> repaints;
            for (int i = 0; i < 15; ++i)
                repaints.push_back(RepaintMicros(graph));
            const double repaint = Median(repaints);
            std::printf("    jump %.0f us against a full repaint of %.0f us (%.2f x)\n", scroll.big, repaint,
                        scroll.big / repaint);
            std::printf("BENCH graphs/jump/32700 %.0f us %.2f ratio<=1\n", scroll.big, scroll.big / repaint);
        }
    }
    // Flat over the length of the screen: 32,700 points per screen cost about what 2,000 do.
    std::printf("BENCH graphs/scroll/flat %.3f us %.2f ratio<=1.5\n", scrolls.back(), scrolls.back() / scrolls.front());
    std::printf("BENCH graphs/xy/flat %.3f us %.2f ratio<=1.5\n", xys.back(), xys.back() / xys.front());
    // The history view of a ring of 256,000 values.
    {
        const int set = WRDefineDynDataSet("history", 1, nullptr, nullptr, 256000);
        WORD number = 0;
        GrDesc* graph =
            Graph([&](GrDesc* g)
                  { number = WRSetScrollGraph(g, set, 0.1f, 0.5f, 1, 0, nullptr, nullptr, nullptr); });
        std::vector<float> block(256000);
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = Channel(static_cast<int>(i), 0);
        WRUpdateBlockData(set, block.data(), static_cast<int>(block.size()), graph);
        const int n = 50;
        double show = 0;
        for (int i = 0; i < n; ++i)
        {
            float used = 0;
            const auto start = CpuClock::now();
            WRShowHist(graph, number, -static_cast<float>(i * 100), 0, &used);
            show += Micros(CpuClock::now() - start);
            WRResumeScroll(graph, number);
            Pump();
        }
        std::printf("  WRShowHist on 256,000 values: %.0f us per call (%.0f x a segment)\n", show / n,
                    show / n / segment);
        std::printf("BENCH graphs/showhist %.0f us %.0f -\n", show / n, show / n / segment);
    }
    std::fflush(stdout);
    EndGraphs();
    kel::qt::EndQt();
    return 0;
}
