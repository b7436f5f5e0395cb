// plotkit side by side with QCustomPlot (its Qt 6 build, a benchmark-only dependency), on the same
// data and the same picture (SinePlot.h): the static plot of 1,000 to 1,000,000 points, each drawn
// whole into a 32-bit image of 1000 x 700 made beforehand, no widget on either side (plotkit into a
// memory bitmap, QCustomPlot through toPainter into a QImage): plotkit's processor time over
// QCustomPlot's, the two timed in turns. Prints each pair of medians and their ratio; the goal is at
// most half of QCustomPlot's time at every size.

#include "win32qt/QcpReference.h"
#include "SinePlot.h"
#include "win32qt/QtBackend.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{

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
    const auto [ours, theirs] =
        chartbench::MedianPair([&] { plot.Draw(); }, [&] { qcp.DrawIntoImage(); }, rounds);
    if (const char* keep = std::getenv("KEL_KEEP_SCREENSHOTS"))
        qcp.SavePng(std::string(keep) + "/plot_qcp_bench_" + std::to_string(points) + ".png");
    std::printf("plot_qcp_bench %7d points, both into a 1000 x 700 image: plotkit %8.3f ms, QCustomPlot "
                "(toPainter) %8.3f ms, ratio %.3f\n",
                points, ours / 1000, theirs / 1000, ours / theirs);
    std::printf("BENCH plot-vs-qcp/%d %.3f ms %.3f ratio<=0.5\n", points, ours / 1000, ours / theirs);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (!kel::qt::StartUi(argc, argv))
        return 1;
    static TopDesc top{};
    top.realType = PK_REAL_TYPE;
    if (InitTop(&top, chartbench::PageProc, chartbench::GraphProc, CS_DBLCLKS) == 0)
        return 1;
    WGEnableErrorMessages(FALSE);
    // A count on the command line measures the static plot of that many points only (and a second
    // number sets the rounds).
    const int only = argc > 1 ? std::atoi(argv[1]) : 0;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 0;
    for (const auto& [points, defaultRounds] : {std::pair{1000, 200}, {10000, 100}, {100000, 30}, {1000000, 10}})
        if (only <= 0 || only == points)
            StaticPlot(&top, points, rounds > 0 ? rounds : defaultRounds);
    Cleanup(&top, TRUE);
    kel::qt::EndQt();
    return 0;
}
