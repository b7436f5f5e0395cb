// A whole curve plot through plotkit against the floor of any chart: the plot of SinePlot.h (plot
// area, two axes with tick labels and a light-grey major grid, a one-pixel curve of 1,000 to
// 1,000,000 points) drawn into a memory bitmap with its points computed afresh each time, against
// one raw Qt polyline of the same points already mapped to pixels, into an image made beforehand
// (nothing allocated or filled while it is timed). Both are timed in turns in the same run, in
// processor time; prints
// the medians and their ratio (library / raw polyline). Qt appears here only for the reference.

#include "SinePlot.h"
#include "win32qt/QtBackend.h"
#include "win32qt/ReferenceDrawing.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{

struct Goal
{
    int points;
    double ratio; // at most
    int rounds;
};

// At or below what the fastest chart libraries measure on the same plot, while drawing the exact
// picture of every point.
constexpr Goal kGoals[] = {{1000, 2.0, 400}, {10000, 0.45, 200}, {100000, 0.17, 60}, {1000000, 0.05, 15}};

void Measure(TopDesc* top, const Goal& goal)
{
    sineplot::PlotkitSinePlot plot(top, goal.points);
    if (!plot.Built())
    {
        std::printf("plot_bench: the graph was not built\n");
        return;
    }
    plot.Draw();
    // KEL_KEEP_SCREENSHOTS=<folder> keeps the library's picture for a look.
    if (const char* keep = std::getenv("KEL_KEEP_SCREENSHOTS"))
        kel::qt::SavePixelsAsPng(plot.Pixels().data(), sineplot::kWidth, sineplot::kHeight,
                                 std::string(keep) + "/plot_bench_" + std::to_string(goal.points) + ".png");
    const std::vector<POINT> device = plot.DevicePoints();
    kel::qt::ReferencePolyline raw(device.data(), static_cast<int>(device.size()), sineplot::kWidth,
                                   sineplot::kHeight, RGB(0, 0, 128));
    const auto [library, reference] = chartbench::MedianPair([&] { plot.Draw(); }, [&] { raw.Draw(); }, goal.rounds);
    std::printf("plot_bench %7d points: library %8.3f ms, raw polyline %8.3f ms, ratio %.3f (goal <= %.2f)\n",
                goal.points, library / 1000, reference / 1000, library / reference, goal.ratio);
    std::printf("BENCH plot/%d %.3f ms %.3f ratio<=%.2f\n", goal.points, library / 1000, library / reference,
                goal.ratio);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0); // unless the caller chose a platform
    if (!kel::qt::StartUi(argc, argv))
        return 1;
    static TopDesc top{};
    top.realType = PK_REAL_TYPE;
    if (InitTop(&top, chartbench::PageProc, chartbench::GraphProc, CS_DBLCLKS) == 0)
        return 1;
    WGEnableErrorMessages(FALSE);
    // A count given on the command line measures that many points only (and a second number sets
    // the rounds).
    const int only = argc > 1 ? std::atoi(argv[1]) : 0;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 0;
    bool measured = false;
    for (Goal goal : kGoals)
        if (only <= 1 || goal.points == only)
        {
            goal.rounds = rounds > 0 ? rounds : goal.rounds;
            Measure(&top, goal);
            measured = true;
        }
    if (!measured)
        Measure(&top, Goal{only, 1.0, rounds > 0 ? rounds : 20});
    Cleanup(&top, TRUE);
    kel::qt::EndQt();
    return 0;
}
