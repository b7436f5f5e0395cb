// One sample appended to a scroll graph and to an XY graph at 2,000, 10,000 and 32,700 points per
// screen, on the user's path: samples arrive a burst at a time (kPerFrame, about 2,000 a second at
// 60 frames a second), the host's loop dispatches what they cause and the display frames it relies
// on put them on the screen. The figure is the processor time per sample over whole periods, the
// scroll graph's jumps and the XY graph's dropping of its oldest points included, net of the loop
// and its frames: the same loop run in the same round with one segment a frame and the dispatch
// alone for the other samples is taken off, and so are the waits for the frames and the frames'
// flushes. The data are noisy (segments of about 10 pixels). The reference, timed in turns on the
// same path and net of the same loop, is as many bare segments (a pen made and selected, MoveToEx,
// LineTo) drawn by hand on a graph window; the ratio is taken round by round.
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
#include <functional>
#include <tuple>
#include <vector>

namespace
{

using namespace chartbench;

constexpr int kPerFrame = 32;
constexpr int kSamples = 4096; // at least, per round of a feed
constexpr int kRounds = 5;
// Goals: a sample against the bare segment, four channels against one, the jump against a repaint.
constexpr const char* kScrollGoal = "7.5";
constexpr const char* kXyGoal = "16";
constexpr const char* kScroll4Goal = "4.5";
constexpr const char* kJumpGoal = "1.5";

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

// What a feed cost, per sample: the processor time of its bursts (the samples and the messages they
// cause, drawn into the window's image) net of the host loop's own dispatch, apart from the loop's
// waits for the display frames and the frames themselves; and the whole path with them.
struct FeedCost
{
    double drawing = 0;
    double path = 0;
};

// Runs `total` samples through `send` (which ends with the host's Pump), kPerFrame a burst, each
// burst put on the screen by a display frame before the next. After each burst as many Pumps alone
// are timed: the loop's share of the burst, taken off.
constexpr int kMaxUnseenBursts = 4;
template <class Send> FeedCost Bursts(int total, Send send)
{
    CpuClock::duration inBursts{}, loop{};
    int unseen = 0;
    const auto start = CpuClock::now();
    auto burstStart = start;
    unsigned frames = FramesShown();
    for (int i = 0; i < total; ++i)
    {
        send(i);
        if ((i + 1) % kPerFrame == 0 || i + 1 == total)
        {
            const auto burstEnd = CpuClock::now();
            inBursts += burstEnd - burstStart;
            for (int k = 0; k <= i % kPerFrame; ++k)
                Pump();
            loop += CpuClock::now() - burstEnd;
            // A burst whose samples changed no pixel (the data come round again) brings no frame;
            // a few such are the data's, more say the frames are gone.
            if (!UntilShown(frames) && ++unseen > kMaxUnseenBursts)
            {
                std::fprintf(stderr, "graphs_bench: no display frame showed the samples (sample %d of %d)\n", i,
                             total);
                // Quits without the exit handlers: the window system is still up.
                std::fflush(nullptr);
                std::_Exit(1);
            }
            frames = FramesShown();
            burstStart = CpuClock::now();
        }
    }
    return {Micros(inBursts - loop) / total, Micros(CpuClock::now() - start) / total};
}

// Feeds taken in turns kRounds times, each round beginning with the next feed: the costs of each
// (in the feeds' order), round by round.
std::vector<std::vector<FeedCost>> FeedsInTurns(const std::vector<std::function<FeedCost()>>& feeds)
{
    std::vector<std::vector<FeedCost>> rounds;
    for (int round = 0; round < kRounds; ++round)
    {
        rounds.emplace_back(feeds.size());
        for (size_t k = 0; k < feeds.size(); ++k)
        {
            const size_t feed = (round + k) % feeds.size();
            rounds.back()[feed] = feeds[feed]();
        }
    }
    return rounds;
}

// The median over the rounds of what `of` makes of one round's costs.
template <class Of> double MedianOver(const std::vector<std::vector<FeedCost>>& rounds, Of of)
{
    std::vector<double> values;
    for (const std::vector<FeedCost>& round : rounds)
        values.push_back(of(round));
    return Median(values);
}

// The reference on the same path: `total` bare segments of noisy data (a pen made and selected,
// MoveToEx, LineTo, the host's dispatch) drawn on a graph window by hand, kPerFrame of them a frame,
// until on the screen. With `empty`, the loop's own share: one segment a frame (something must be
// drawn for a frame to come) and the dispatch alone for the other samples.
FeedCost BareFeed(GrDesc* graph, int total, bool empty = false)
{
    HDC dc = GetDC(graph->window);
    InvalidateRect(graph->window, nullptr, FALSE);
    UpdateWindow(graph->window);
    UntilShown();
    const FeedCost cost = Bursts(total,
                                 [&](int i)
                                 {
                                     if (empty && i % kPerFrame != 0)
                                     {
                                         Pump();
                                         return;
                                     }
                                     // A colour of the frame's own: the data come round again
                                     // after some frames, and a segment drawn over itself leaves
                                     // nothing for the screen to show.
                                     LOGPEN pen{PS_SOLID, {0, 0}, RGB(255, 0, (i / kPerFrame) % 256)};
                                     HPEN made = CreatePenIndirect(&pen);
                                     DeleteObject(SelectObject(dc, made));
                                     // The plot area's pixels (0.1 to 0.9 of the window), as the
                                     // graph maps the values.
                                     const int x = 80 + (i % 640);
                                     MoveToEx(dc, x, 540 - static_cast<int>(Channel(i, 0) * 4.8f), nullptr);
                                     LineTo(dc, x + 1, 540 - static_cast<int>(Channel(i + 1, 0) * 4.8f));
                                     Pump();
                                 });
    DeleteObject(SelectObject(dc, GetStockObject(BLACK_PEN)));
    ReleaseDC(graph->window, dc);
    return cost;
}

// Fills the screen once, then feeds samples as the user's path does for whole periods, at least
// `least` samples: with `kept` positions kept, the screen jumps (or drops its oldest samples) at the
// first sample past a full screen and then every points - kept - 1 samples.
FeedCost Feed(int slot, GrDesc* graph, int points, float keptFraction, int least, bool xy)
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
    return Bursts(total, [&](int i) { send(points + i); });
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
    GrDesc* graph =
        Graph([&](GrDesc* g)
              { WRSetScrollGraph(g, set, 100.0f / (points - 1), 0.5f, 1, 0, nullptr, nullptr, nullptr); });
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
    return MedianInTurns(
        rounds, [&] { return RepaintMicros(a); }, [&] { return RepaintMicros(b); });
}

// The jump of a scroll graph of `points` samples (half kept), alone until on the screen, against a
// full repaint of the same graph, in turns: medians of `rounds`. Between two jumps the samples go in
// without waiting for frames.
std::pair<double, double> JumpAndRepaint(int points, int rounds)
{
    const int set = WRDefineDynDataSet("jump", 1, nullptr, nullptr, 0);
    GrDesc* graph =
        Graph([&](GrDesc* g)
              { WRSetScrollGraph(g, set, 100.0f / (points - 1), 0.5f, 1, 0, nullptr, nullptr, nullptr); });
    const int kept = static_cast<int>((points - 1) * 0.5f + 0.5f);
    int i = 0;
    auto send = [&]
    {
        const float v = Channel(i++, 0);
        WRUpdateData(set, &v, graph);
        Pump();
    };
    while (i < points)
        send();
    std::vector<double> jumps, repaints;
    for (int round = 0; round < rounds; ++round)
    {
        UpdateWindow(graph->window);
        UntilShown();
        const auto start = CpuClock::now();
        send(); // the screen is full: this one jumps
        UpdateWindow(graph->window);
        UntilShown();
        jumps.push_back(Micros(CpuClock::now() - start));
        repaints.push_back(RepaintMicros(graph));
        for (int k = 1; k < points - kept - 1; ++k)
            send();
    }
    return {Median(jumps), Median(repaints)};
}

} // namespace

int main(int argc, char** argv)
{
    // A count on the command line measures the samples at that many points per screen only.
    const int only = argc > 1 ? std::atoi(argv[1]) : 0;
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
    std::printf("  one bare segment (pen, MoveToEx, LineTo) alone: %.3f us\n", segment);
    std::fflush(stdout);
    std::vector<double> scrolls, xys;
    for (int points : {2000, 10000, 32700})
    {
        if (only > 0 && points != only)
            continue;
        const int set = WRDefineDynDataSet("scroll", 1, nullptr, nullptr, 0);
        GrDesc* graph = Graph(
            [&](GrDesc* g)
            { WRSetScrollGraph(g, set, 100.0f / (points - 1), 0.5f, 1, 0, nullptr, nullptr, nullptr); });
        const int pairs = WRDefineDynDataSet("xy", 2, nullptr, nullptr, 0);
        GrDesc* xyGraph =
            Graph([&](GrDesc* g) { WRSetXYGraph(g, pairs, points, nullptr, nullptr, nullptr); });
        // Whole periods of at least kSamples samples: the scroll graph's jumps (half a screen
        // kept), the XY graph dropping a thousandth at a time; in turns with as many bare segments
        // on the same path and with the loop's frames carrying one segment each, medians of kRounds.
        // Each figure is net of the loop's frames: what the samples themselves cost.
        const std::vector<std::vector<FeedCost>> rounds =
            FeedsInTurns({[&] { return BareFeed(plain, kSamples, true); }, [&] { return BareFeed(plain, kSamples); },
                          [&] { return Feed(set, graph, points, 0.5f, kSamples, false); },
                          [&] { return Feed(pairs, xyGraph, points, 0.999f, kSamples, true); }});
        // Beyond the loop's frames, and against the bare segment of the same round.
        auto beyond = [&](size_t feed)
        { return MedianOver(rounds, [feed](const std::vector<FeedCost>& c) { return c[feed].drawing - c[0].drawing; }); };
        auto ratio = [&](size_t feed)
        {
            return MedianOver(rounds, [feed](const std::vector<FeedCost>& c)
                              { return (c[feed].drawing - c[0].drawing) / (c[1].drawing - c[0].drawing); });
        };
        auto path = [&](size_t feed)
        { return MedianOver(rounds, [feed](const std::vector<FeedCost>& c) { return c[feed].path; }); };
        const double scroll = beyond(2), xy = beyond(3);
        scrolls.push_back(scroll);
        xys.push_back(xy);
        std::printf("  %5d points per screen: the loop's frames %.3f us a sample, a bare segment %.3f us beyond "
                    "them; with the frames' waits and flushes %.2f us, bare %.2f us\n",
                    points, MedianOver(rounds, [](const std::vector<FeedCost>& c) { return c[0].drawing; }), beyond(1),
                    path(0), path(1));
        for (const auto& [name, feed, goal] : {std::tuple{"scroll", size_t{2}, kScrollGoal}, {"xy", size_t{3}, kXyGoal}})
        {
            std::printf("    %-6s graph: %.3f us per sample beyond the loop's frames (%.2f x a bare segment); "
                        "with the frames' waits and flushes %.2f us\n",
                        name, beyond(feed), ratio(feed), path(feed));
            std::printf("BENCH graphs/%s/%d %.3f us %.2f ratio<=%s\n", name, points, beyond(feed), ratio(feed), goal);
        }
        std::fflush(stdout);
        if (only > 0)
            continue;
        if (points == 10000)
        {
            // Four crossing channels against one, the same length.
            const auto [four, one] = RepaintPair(Channels(4, points), graph, 15);
            std::printf("    full repaint: one channel %.0f us, four crossing channels %.0f us (%.2f x)\n",
                        one, four, four / one);
            std::printf("BENCH graphs/repaint/scroll/10000 %.0f us %.0f -\n", one, one / segment);
            std::printf("BENCH graphs/repaint/scroll4/10000 %.0f us %.2f ratio<=%s\n", four, four / one,
                        kScroll4Goal);
        }
        if (points == 32700)
        {
            // The jump redraws half the screen: against a full repaint of the same graph.
            const auto [jump, repaint] = JumpAndRepaint(points, 7);
            std::printf("    jump %.0f us against a full repaint of %.0f us (%.2f x)\n", jump, repaint,
                        jump / repaint);
            std::printf("BENCH graphs/jump/32700 %.0f us %.2f ratio<=%s\n", jump, jump / repaint, kJumpGoal);
        }
    }
    if (only > 0)
    {
        EndGraphs();
        kel::qt::EndQt();
        return 0;
    }
    // Flat over the length of the screen: 32,700 points per screen cost about what 2,000 do.
    std::printf("BENCH graphs/scroll/flat %.3f us %.2f ratio<=2\n", scrolls.back(),
                scrolls.back() / scrolls.front());
    std::printf("BENCH graphs/xy/flat %.3f us %.2f ratio<=2\n", xys.back(), xys.back() / xys.front());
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
