// One sample appended to a scroll graph and to an XY graph at 2,000, 10,000 and 32,700 points per
// screen, timed from WRUpdateData until its pixels are on the screen (the flush of the changed
// region and Qt's composite included): the cost of a sample must not grow with the length of the
// screen. Also the scroll graph's jump when the screen fills, a full repaint of a graph of 10,000
// points, and WRShowHist on a history ring of 256,000 values. The reference, timed in the same run,
// is the bare drawing of one segment on the same window (a pen made and selected, MoveToEx, LineTo).
#include "trendkit.h"
#include "win32qt/QtBackend.h"

#include "ChartHost.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace
{

using namespace chartbench;

float Wave(int i)
{
    return 50 + 40 * static_cast<float>(std::sin(i * 0.01));
}

// Channel k of four whose traces cross: the wave a quarter turn after channel k - 1, and with noise
// (uniform, +-3, from a 32-bit linear congruential generator) traces that overlap wherever they meet.
float Channel(int i, int k, bool noisy)
{
    const float wave = 50 + 40 * static_cast<float>(std::sin(i * 0.01 + k * 1.5707963));
    if (!noisy)
        return wave;
    const uint32_t u = (12345u + static_cast<uint32_t>(i * 4 + k) * 2654435761u) * 1664525u + 1013904223u;
    return wave + 6 * (u / 4294967296.0f - 0.5f);
}

// The bare segment on the graph window, per call.
double SegmentMicros(GrDesc* graph)
{
    HDC dc = graph->buildDc;
    const int n = 200000;
    const auto start = Clock::now();
    for (int i = 0; i < n; ++i)
    {
        LOGPEN pen{PS_SOLID, {0, 0}, RGB(255, 0, 0)};
        HPEN made = CreatePenIndirect(&pen);
        DeleteObject(SelectObject(dc, made));
        const int x = 1000 + i % 8000;
        MoveToEx(dc, x, 3000 + (i * 37) % 4000, nullptr);
        LineTo(dc, x + 1, 3000 + (i * 53) % 4000);
    }
    return Micros(Clock::now() - start) / n;
}

// What a host's message loop does after a sample: paints what was invalidated, and the screen
// takes what changed (here at once rather than at the next display frame).
void ToScreen(GrDesc* graph)
{
    UpdateWindow(graph->window);
    kel::qt::PresentNow();
}

// Runs the window system's events for a while, so a new page is shown (exposed) and painted before
// anything is timed on it.
GrDesc* Shown(GrDesc* graph)
{
    const auto until = Clock::now() + std::chrono::milliseconds(100);
    while (Clock::now() < until)
    {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        Pump();
    }
    ToScreen(graph);
    return graph;
}

double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

struct Costs
{
    double sample = 0;    // mean of the samples that only add a segment, until on the screen
    double median = 0;    // their median (the figure)
    double drawn = 0;     // mean of those samples into the backing image only (nothing flushed)
    double big = 0;       // mean of the samples that jump or drop the oldest, until on the screen
    double amortised = 0; // over every sample
};

// Feeds `total` samples after the screen was filled once; times each call. With `kept` positions kept,
// the screen jumps (or drops its oldest samples) at the first sample past a full screen and then
// every points - kept - 1 samples.
Costs Feed(int slot, GrDesc* graph, int points, float keptFraction, int total, bool xy)
{
    int kept = static_cast<int>((points - 1) * keptFraction + 0.5f);
    if (kept >= points - 1)
        kept = points - 2;
    const int every = points - kept - 1;
    std::vector<float> v(2);
    auto value = [&](int i)
    {
        if (xy)
        {
            v[0] = static_cast<float>(i % points) * 100.0f / points;
            v[1] = Wave(i);
        }
        else
            v[0] = Wave(i);
    };
    for (int i = 0; i < points; ++i)
    {
        value(i);
        WRUpdateData(slot, v.data(), graph);
    }
    ToScreen(graph);
    // Into the backing image only: what the sample costs before anything reaches the screen.
    double drawn = 0;
    int drawnCount = 0;
    for (int i = points; i < points + total; ++i)
    {
        value(i);
        const auto start = Clock::now();
        WRUpdateData(slot, v.data(), graph);
        const double us = Micros(Clock::now() - start);
        if ((i - points) % every != 0)
        {
            drawn += us;
            ++drawnCount;
        }
    }
    ToScreen(graph);
    double big = 0, all = 0;
    std::vector<double> small;
    int bigCount = 0;
    for (int i = points + total; i < points + 2 * total; ++i)
    {
        value(i);
        const auto start = Clock::now();
        WRUpdateData(slot, v.data(), graph);
        ToScreen(graph);
        const double us = Micros(Clock::now() - start);
        all += us;
        if ((i - points) % every == 0)
        {
            big += us;
            ++bigCount;
        }
        else
            small.push_back(us);
    }
    double smallSum = 0;
    for (double us : small)
        smallSum += us;
    Costs c;
    c.sample = small.empty() ? 0 : smallSum / small.size();
    c.median = Median(small);
    c.drawn = drawnCount ? drawn / drawnCount : 0;
    c.big = bigCount ? big / bigCount : 0;
    c.amortised = all / total;
    return c;
}

// A whole repaint of the graph (invalidated, painted, on the screen), median of `n`.
double RepaintMicros(GrDesc* graph, int n)
{
    std::vector<double> times;
    for (int i = 0; i < n; ++i)
    {
        const auto start = Clock::now();
        InvalidateRect(graph->window, nullptr, FALSE);
        ToScreen(graph);
        times.push_back(Micros(Clock::now() - start));
    }
    return Median(times);
}

// A full repaint of a scroll graph of four channels (Channel) holding `points` samples each.
double ChannelsRepaintMicros(int points, bool noisy)
{
    const int four = WRDefineDynDataSet("channels", 4, nullptr, nullptr, 0);
    GrDesc* graph = Shown(
        Graph([&](GrDesc* g)
              { WRSetScrollGraph(g, four, 100.0f / (points - 1), 0.5f, 1, 0, nullptr, nullptr, nullptr); }));
    float v[4];
    for (int i = 0; i < points; ++i)
    {
        for (int k = 0; k < 4; ++k)
            v[k] = Channel(i, k, noisy);
        WRUpdateData(four, v, graph);
    }
    ToScreen(graph);
    return RepaintMicros(graph, 30);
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
    GrDesc* plain = Shown(Graph({}));
    const double segment = SegmentMicros(plain);
    std::printf("graphs_bench: one sample from WRUpdateData until on the screen (800 x 600)\n");
    std::printf("  reference: one bare segment (pen, MoveToEx, LineTo): %.3f us\n", segment);
    std::fflush(stdout);
    bool met = true;
    for (int points : {2000, 10000, 32700})
    {
        const int set = WRDefineDynDataSet("scroll", 1, nullptr, nullptr, 0);
        WORD number = 0;
        GrDesc* graph = Shown(Graph(
            [&](GrDesc* g) {
                number =
                    WRSetScrollGraph(g, set, 100.0f / (points - 1), 0.5f, 1, 0, nullptr, nullptr, nullptr);
            }));
        const Costs scroll = Feed(set, graph, points, 0.5f, 3 * points, false);
        const double repaint = RepaintMicros(graph, 30);
        const int pairs = WRDefineDynDataSet("xy", 2, nullptr, nullptr, 0);
        GrDesc* xyGraph =
            Shown(Graph([&](GrDesc* g) { WRSetXYGraph(g, pairs, points, nullptr, nullptr, nullptr); }));
        const Costs xy = Feed(pairs, xyGraph, points, 0.999f, 3 * points, true);
        const double xyRepaint = RepaintMicros(xyGraph, 30);
        // The figures are medians: on a busy machine the mean also counts the other programs.
        met = met && scroll.median <= 5 && xy.median <= 5;
        std::printf("  %5d points per screen:\n", points);
        std::printf(
            "    scroll graph: %.3f us per sample on the screen (mean %.3f; %.3f into the image only; "
            "%.1f x a segment); jump %.0f us; %.3f us over all; full repaint %.0f us\n",
            scroll.median, scroll.sample, scroll.drawn, scroll.median / segment, scroll.big, scroll.amortised,
            repaint);
        std::printf(
            "    XY graph:     %.3f us per sample on the screen (mean %.3f; %.3f into the image only; "
            "%.1f x a segment); drop-off %.0f us; %.3f us over all; full repaint %.0f us\n",
            xy.median, xy.sample, xy.drawn, xy.median / segment, xy.big, xy.amortised, xyRepaint);
        std::printf("BENCH graphs/scroll/%d %.3f us %.2f figure<=5\n", points, scroll.median,
                    scroll.median / segment);
        std::printf("BENCH graphs/xy/%d %.3f us %.2f figure<=5\n", points, xy.median, xy.median / segment);
        if (points == 10000)
        {
            // The same repaint with four channels whose traces cross, and with noisy traces: the goal
            // is the one-channel repaint's per channel.
            const double channels = ChannelsRepaintMicros(points, false);
            const double noisy = ChannelsRepaintMicros(points, true);
            std::printf("    scroll graph of four crossing channels: full repaint %.0f us (noisy: %.0f us)\n",
                        channels, noisy);
            std::printf("BENCH graphs/repaint/scroll/10000 %.0f us %.0f figure<=1000\n", repaint,
                        repaint / segment);
            std::printf("BENCH graphs/repaint/scroll4/10000 %.0f us %.0f figure<=4000\n", channels,
                        channels / segment);
            std::printf("BENCH graphs/repaint/scroll4noisy/10000 %.0f us %.0f -\n", noisy, noisy / segment);
            std::printf("BENCH graphs/repaint/xy/10000 %.0f us %.0f figure<=1000\n", xyRepaint,
                        xyRepaint / segment);
        }
        if (points == 32700)
            std::printf("BENCH graphs/jump/32700 %.0f us %.0f figure<=1000\n", scroll.big,
                        scroll.big / segment);
        (void)number;
    }
    // The history view of a ring of 256,000 values.
    {
        const int set = WRDefineDynDataSet("history", 1, nullptr, nullptr, 256000);
        WORD number = 0;
        GrDesc* graph =
            Graph([&](GrDesc* g)
                  { number = WRSetScrollGraph(g, set, 0.1f, 0.5f, 1, 0, nullptr, nullptr, nullptr); });
        std::vector<float> block(256000);
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = Wave(static_cast<int>(i));
        WRUpdateBlockData(set, block.data(), static_cast<int>(block.size()), graph);
        const int n = 50;
        double show = 0;
        for (int i = 0; i < n; ++i)
        {
            float used = 0;
            const auto start = Clock::now();
            WRShowHist(graph, number, -static_cast<float>(i * 100), 0, &used);
            show += Micros(Clock::now() - start);
            WRResumeScroll(graph, number);
            Pump();
        }
        std::printf("  WRShowHist on 256,000 values: %.0f us per call (%.0f x a segment)\n", show / n,
                    show / n / segment);
        std::printf("BENCH graphs/showhist %.0f us %.0f -\n", show / n, show / n / segment);
    }
    std::printf("  goal of 5 us per sample %s\n", met ? "met" : "NOT met");
    std::fflush(stdout);
    for (int n = 1; n < PK_MAX_PAGES; ++n)
        if (PgDesc* page = GetPgDescPtr(n))
        {
            HWND window = page->window;
            for (int slot = 0; slot < PK_GRAPHS_PER_PAGE; ++slot)
                if (GrDesc* graph = GetGrDescNum(page, slot))
                    WRDeleteRTGraph(graph);
            KillGraphPage(n);
            DestroyWindow(window);
        }
    RTCleanup(&g_top);
    Cleanup(&g_top, TRUE);
    kel::qt::EndQt();
    return 0;
}
