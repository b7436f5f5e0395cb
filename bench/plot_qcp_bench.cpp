// plotkit and trendkit side by side with QCustomPlot (its Qt 6 build, a benchmark-only dependency),
// on the same data and the same picture (SinePlot.h):
// - the static plot of 1,000 to 1,000,000 points, drawn whole into an off-screen image: plotkit's
//   time over QCustomPlot's replot;
// - real time, 10,000 points held: one sample appended and drawn into the window's off-screen image
//   by trendkit's scroll graph (the jumps included, spread over the samples) over QCustomPlot's
//   append, drop of the oldest and replot.
// Prints each pair of medians and their ratio; the goal is a ratio of at most 1 everywhere.

#include "win32qt/QcpReference.h"
#include "SinePlot.h"
#include "trendkit.h"
#include "win32qt/QtBackend.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;

void StaticPlot(TopDesc* top, int points, int rounds)
{
    sineplot::PlotkitSinePlot plot(top, points);
    if (!plot.Built())
    {
        std::printf("plot_qcp_bench: the graph was not built\n");
        return;
    }
    kel::qt::QcpCurvePlot qcp(plot.X().data(), plot.Y().data(), points, 0, points, sineplot::kYMin,
                              sineplot::kYMax, sineplot::kWidth, sineplot::kHeight);
    const auto [ours, theirs] = sineplot::MedianPair([&] { plot.Draw(); }, [&] { qcp.Replot(); }, rounds);
    if (const char* keep = std::getenv("KEL_KEEP_SCREENSHOTS"))
        qcp.SavePng(std::string(keep) + "/plot_qcp_bench_" + std::to_string(points) + ".png");
    std::printf("plot_qcp_bench %7d points: plotkit %8.3f ms, QCustomPlot %8.3f ms, ratio %.3f\n", points,
                ours * 1000, theirs * 1000, ours / theirs);
    std::printf("BENCH plot-vs-qcp/%d %.3f ms %.3f ratio<=1\n", points, ours * 1000, ours / theirs);
    std::fflush(stdout);
}

// Microseconds per call of `append`, the median of `batches` batches of `size` calls.
double MicrosPerCall(const std::function<void()>& append, int batches, int size)
{
    std::vector<double> each;
    for (int b = 0; b < batches; ++b)
    {
        const auto start = Clock::now();
        for (int i = 0; i < size; ++i)
            append();
        each.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count() / size);
    }
    return sineplot::Median(each);
}

void RealTime(TopDesc* top, int held)
{
    std::vector<float> x, y;
    sineplot::MakeData(held * 8, x, y);
    // trendkit: a scroll graph of `held` positions over the same axes, keeping half at a jump.
    const int slot = WRDefineDynDataSet("strip", 1, nullptr, nullptr, 0);
    sineplot::Host host;
    host.build = [&](GrDesc* g, HDC b)
    {
        WGSetPlotArea(g, b, 0.08f, 0.04f, 0.95f, 0.92f, 15);
        WGScalePlotArea(g, 0, sineplot::kYMin, static_cast<float>(held - 1), sineplot::kYMax);
        WGSetXYIntercepts(g, 0, sineplot::kYMin);
        const int xAxis = WGDrawXAxis(g, b, held / 10.0f, 1, 0);
        const int yAxis = WGDrawYAxis(g, b, 0.4f, 1, 1);
        WGLabelAxis(g, b, xAxis, 0, 0, -1, 0, nullptr);
        WGLabelAxis(g, b, yAxis, 1, 0, -1, 0, nullptr);
        WGSetLineStyle(g, b, 0, 1, 7);
        WGDrawGrid(g, xAxis, 0);
        WGDrawGrid(g, yAxis, 0);
        const int colours[] = {1};
        WRSetScrollGraph(g, slot, 1.0f, 0.5f, 1, 0, nullptr, nullptr, colours);
    };
    PgDesc* page = InitPage("strip", nullptr, "strip", nullptr, 15, 8, WS_POPUP | WS_VISIBLE, 2, 0, 0,
                            sineplot::kWidth, sineplot::kHeight, 0);
    GrDesc* graph = InitGraph(top, page, 0, 0, 1, 1, 15, -1, 0, reinterpret_cast<LPARAM>(&host));
    size_t next = 0;
    auto sample = [&]
    {
        const float v = y[next++ % y.size()];
        WRUpdateData(slot, &v, graph);
    };
    for (int i = 0; i < held; ++i)
        sample();
    // Batches of a whole jump period each, so each holds one jump.
    const double ours = MicrosPerCall(sample, 9, held / 2);

    kel::qt::QcpStrip qcp(held, sineplot::kYMin, sineplot::kYMax, sineplot::kWidth, sineplot::kHeight);
    qcp.Fill(y.data(), held);
    size_t fed = static_cast<size_t>(held);
    auto append = [&] { qcp.Append(y[fed++ % y.size()]); };
    const double theirs = MicrosPerCall(append, 7, 40);
    if (const char* keep = std::getenv("KEL_KEEP_SCREENSHOTS"))
        qcp.SavePng(std::string(keep) + "/plot_qcp_bench_strip.png");
    std::printf("plot_qcp_bench real time, %d points held: trendkit %.3f us, QCustomPlot %.3f us per sample, ratio %.4f\n",
                held, ours, theirs, ours / theirs);
    std::printf("BENCH plot-vs-qcp/realtime %.3f us %.4f ratio<=1\n", ours, ours / theirs);
    std::fflush(stdout);
    KillGraphPage(page->number);
}

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (!kel::qt::StartUi(argc, argv))
        return 1;
    static TopDesc top{};
    top.realType = PK_REAL_TYPE;
    if (InitTop(&top, sineplot::PageProc, sineplot::GraphProc, CS_DBLCLKS) == 0 || !InitRTDll(&top))
        return 1;
    WGEnableErrorMessages(FALSE);
    // A count on the command line measures the static plot of that many points only (and a second
    // number sets the rounds).
    const int only = argc > 1 ? std::atoi(argv[1]) : 0;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 0;
    for (const auto& [points, defaultRounds] : {std::pair{1000, 200}, {10000, 100}, {100000, 30}, {1000000, 10}})
        if (only <= 0 || only == points)
            StaticPlot(&top, points, rounds > 0 ? rounds : defaultRounds);
    if (only <= 0)
        RealTime(&top, 10000);
    RTCleanup(&top);
    Cleanup(&top, TRUE);
    kel::qt::EndQt();
    return 0;
}
