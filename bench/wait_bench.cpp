// The layer's wait that times out with nothing to wake it: processor time per
// MsgWaitForMultipleObjects on the user-interface thread (the window system's loop runs under it) and
// on a worker thread, against a plain condition-variable wait of the same time-out, the two timed in
// turns in the same run. A wait that sleeps costs what one sleep and one wake cost, however long it
// lasts.
#include "win32qt/QtBackend.h"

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

constexpr int kRounds = 5;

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
    double layer, reference;
};

// Medians of kRounds rounds of `calls` layer waits and as many condition waits, in turns.
Figures Measure(int ms, int calls, bool* timedOut)
{
    std::vector<double> layer, reference;
    for (int round = 0; round < kRounds; ++round)
    {
        layer.push_back(PerCall([&] { *timedOut = LayerWait(ms) && *timedOut; }, calls));
        reference.push_back(PerCall([&] { ConditionWait(ms); }, calls));
    }
    return {Median(layer), Median(reference)};
}

// Goal on the ratio: a wait costs at most twice a condition wait (one wake-up, not a poll).
constexpr double kGoal = 2.0;

void Report(const char* thread, int ms, const Figures& f, bool timedOut)
{
    std::printf(
        "  %-6s thread, %4d ms: %7.1f us of processor time per wait, a condition wait %5.1f us (%.2f x)%s\n",
        thread, ms, f.layer, f.reference, f.layer / f.reference,
        timedOut ? "" : " (a wait did not time out)");
    std::printf("BENCH wait/%s/%d %.1f us %.2f ratio<=%.1f%s\n", thread, ms, f.layer, f.layer / f.reference,
                kGoal, timedOut ? "" : " failed(no-time-out)");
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
        "condition-variable wait of the same time-out\n",
        kRounds);
    struct Case
    {
        int ms, calls;
    };
    constexpr Case kCases[] = {{1, 200}, {50, 10}};
    for (const Case& c : kCases)
    {
        bool timedOut = true;
        Report("ui", c.ms, Measure(c.ms, c.calls, &timedOut), timedOut);
    }
    for (const Case& c : kCases)
    {
        bool timedOut = true;
        Figures f{};
        std::thread([&] { f = Measure(c.ms, c.calls, &timedOut); }).join();
        Report("worker", c.ms, f, timedOut);
    }
    kel::qt::StopUi();
    kel::qt::EndQt();
    return 0;
}
