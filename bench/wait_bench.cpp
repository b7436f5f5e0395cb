// The layer's wait that times out with nothing to wake it: processor time per
// MsgWaitForMultipleObjects on a worker thread against a plain condition-variable wait of the same
// time-out, and on the user-interface thread, where the window system's loop runs under it, against
// that loop's own bare wait of the same time-out (the condition wait shown beside it), all timed in
// turns in the same run. A wait that sleeps costs what one sleep and one wake cost, however long it
// lasts; on the user-interface thread, what the loop's sleep and wake cost, and nothing more.
#include "win32qt/QtBackend.h"
#include "win32qt/ReferenceWait.h"

#include <windows.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace
{

constexpr int kRounds = 9;

double ProcessMicros()
{
    return static_cast<double>(std::clock()) * (1e6 / CLOCKS_PER_SEC);
}

double Median(std::vector<double> v)
{
    std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// Microseconds of processor time per wait, `calls` waits of `wait`.
double PerCall(const std::function<void()>& wait, int calls)
{
    const double start = ProcessMicros();
    for (int i = 0; i < calls; ++i)
        wait();
    return (ProcessMicros() - start) / calls;
}

std::mutex g_lock;
std::condition_variable g_never;

void ConditionWait(int ms)
{
    std::unique_lock lock(g_lock);
    g_never.wait_for(lock, std::chrono::milliseconds(ms), [] { return false; });
}

bool LayerWait(int ms)
{
    return MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(ms), QS_ALLINPUT) == WAIT_TIMEOUT;
}

struct Figures
{
    double layer, condition, loop; // loop: the window system's bare wait (user-interface thread only)
};

// Medians of kRounds rounds of `calls` layer waits, as many condition waits and, with `loop`, as many
// bare waits of the window system's loop, in turns.
Figures Measure(int ms, int calls, bool loop, bool* timedOut)
{
    std::vector<double> layer, condition, bare;
    for (int round = 0; round < kRounds; ++round)
    {
        layer.push_back(PerCall([&] { *timedOut = LayerWait(ms) && *timedOut; }, calls));
        condition.push_back(PerCall([&] { ConditionWait(ms); }, calls));
        if (loop)
            bare.push_back(PerCall([&] { kel::qt::WaitInBareLoop(ms); }, calls));
    }
    return {Median(layer), Median(condition), loop ? Median(bare) : 0.0};
}

// Goals on the ratio: a worker's wait costs at most twice a condition wait (one wake-up, not a poll);
// the user-interface thread's at most half as much again as the loop's own (no poll, no wake-up of its
// own, no work a wake-up beyond the loop's).
constexpr double kWorkerGoal = 2.0;
constexpr double kUiGoal = 1.5;

void Report(const char* thread, int ms, const Figures& f, bool timedOut)
{
    const char* late = timedOut ? "" : " failed(no-time-out)";
    std::printf("  %-6s thread, %4d ms: %7.1f us of processor time per wait, a condition wait %5.1f us (%.2f x)",
                thread, ms, f.layer, f.condition, f.layer / f.condition);
    if (f.loop > 0)
        std::printf(", the window system's loop waiting bare %5.1f us (%.2f x)", f.loop, f.layer / f.loop);
    std::printf("%s\n", timedOut ? "" : " (a wait did not time out)");
    if (f.loop > 0)
    {
        std::printf("BENCH wait/%s/%d %.1f us %.2f ratio<=%.2f%s\n", thread, ms, f.layer, f.layer / f.loop, kUiGoal,
                    late);
        std::printf("BENCH wait/%s/%d/condition %.1f us %.2f -\n", thread, ms, f.layer, f.layer / f.condition);
    }
    else
        std::printf("BENCH wait/%s/%d %.1f us %.2f ratio<=%.1f%s\n", thread, ms, f.layer, f.layer / f.condition,
                    kWorkerGoal, late);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (!kel::qt::StartUi(argc, argv))
    {
        std::printf("wait_bench: the window system did not start\n");
        return 1;
    }
    // Whatever the start left to do is done first.
    MSG msg;
    for (int i = 0; i < 20; ++i)
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
    std::printf(
        "wait_bench: MsgWaitForMultipleObjects with nothing to come, medians of %d rounds in turns with a "
        "condition-variable wait of the same time-out (and on the user-interface thread the window system's loop "
        "waiting bare)\n",
        kRounds);
    struct Case
    {
        int ms, calls;
    };
    constexpr Case kCases[] = {{1, 200}, {50, 20}};
    for (const Case& c : kCases)
    {
        bool timedOut = true;
        Report("ui", c.ms, Measure(c.ms, c.calls, true, &timedOut), timedOut);
    }
    for (const Case& c : kCases)
    {
        bool timedOut = true;
        Figures f{};
        std::thread([&] { f = Measure(c.ms, c.calls, false, &timedOut); }).join();
        Report("worker", c.ms, f, timedOut);
    }
    kel::qt::StopUi();
    kel::qt::EndQt();
    return 0;
}
