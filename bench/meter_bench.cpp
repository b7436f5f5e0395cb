// A meter on an 800 x 600 graph fed new values: the update of a needle (and its read-out) against a
// full repaint of the same graph in the same state, measured in the same run. The meter keeps its
// face as a bitmap, so an update puts back what the needle covered and draws the needle anew; a
// repaint draws the face, the scale and its labels as well. Needle, arc and pie meters.
#include "trendkit.h"
#include "win32qt/QtBackend.h"

#include "ChartHost.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{

using namespace chartbench;

struct Meter
{
    const char* name;
    GrDesc* graph = nullptr;
    int slot = 0;
    int updates = 0;
};

void Make(Meter& meter, int kind)
{
    meter.slot = WRDefineDynDataSet("meter", 1, "bar", nullptr, 0);
    static const int kColours[5] = {12, 9, 10, 11, 13};
    meter.graph = Graph(
        [&](GrDesc* g)
        {
            switch (kind)
            {
            case 0:
                WRSetMeter(g, meter.slot, 0, 0, 100, 0.5f, 0.5f, 0.6f, 0, 180, 2, kColours, 0.05f, 10, 4, 0, 4,
                           0, 1, 2, 1, 1, 1, 0.03f, nullptr);
                break;
            case 1:
                WRSetArcMeter(g, meter.slot, 0, 0, 100, 0, 0.5f, 0.5f, 0.6f, 0, 180, 12, 7, 0.08f, 0.05f, 10, 4,
                              0, 0, 1, 2, 1, 1, 1, 0.03f, nullptr);
                break;
            default:
                WRSetPieMeter(g, meter.slot, 0, 0, 100, 0, 0.5f, 0.5f, 0.6f, 0, 180, 12, 7, 0.05f, 10, 4, 0, 0,
                              1, 1, 0.03f, nullptr);
                break;
            }
        });
}

// The next value: the needle moves every time.
void Update(Meter& meter)
{
    const float value = 50 + 45 * static_cast<float>(std::sin(0.37 * ++meter.updates));
    WRUpdateData(meter.slot, &value, meter.graph);
    UpdateWindow(meter.graph->window);
    Pump();
}

double UpdateMicros(Meter& meter, int n)
{
    const auto start = CpuClock::now();
    for (int i = 0; i < n; ++i)
        Update(meter);
    return Micros(CpuClock::now() - start) / n;
}

double FullRepaintMicros(Meter& meter, int n)
{
    const auto start = CpuClock::now();
    for (int i = 0; i < n; ++i)
    {
        InvalidateRect(meter.graph->window, nullptr, TRUE);
        UpdateWindow(meter.graph->window);
        Pump();
    }
    return Micros(CpuClock::now() - start) / n;
}

} // namespace

int main()
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (!kel::qt::StartUi())
    {
        std::printf("meter_bench: the window system did not start\n");
        return 1;
    }
    g_top.realType = PK_REAL_TYPE;
    if (!InitTop(&g_top, PageProc, GraphProc, CS_DBLCLKS) || !InitRTDll(&g_top))
    {
        std::printf("meter_bench: the libraries did not start\n");
        return 1;
    }
    Meter meters[] = {{"needle"}, {"arc"}, {"pie"}};
    for (int k = 0; k < 3; ++k)
    {
        Make(meters[k], k);
        Update(meters[k]);
    }
    std::printf("meter_bench: a meter of 0.6 x the width on an 800 x 600 graph, with scale labels and a read-out\n");
    const int n = 400;
    for (int k = 0; k < 3; ++k)
    {
        Meter& m = meters[k];
        // The median of five rounds of each, interleaved, so a busy moment weighs on both alike.
        std::vector<double> full, update;
        for (int round = 0; round < 5; ++round)
        {
            full.push_back(FullRepaintMicros(m, n / 5));
            update.push_back(UpdateMicros(m, n / 5));
        }
        std::sort(full.begin(), full.end());
        std::sort(update.begin(), update.end());
        const double f = full[2], u = update[2];
        std::printf("  %s meter: update %.1f us, full repaint %.1f us (%.3f x)\n", m.name, u, f, u / f);
        // Summary lines: a needle update costs a small fraction of a repaint.
        std::printf("BENCH meter/%s %.1f us %.3f %s\n", m.name, u, u / f, k == 0 ? "ratio<=0.2" : "-");
    }
    std::fflush(stdout);
    EndGraphs();
    kel::qt::StopUi();
    // Leave without the static destructors: the loader detaches the libraries.
    std::_Exit(0);
}
