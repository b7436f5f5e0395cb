// kelmon's memory over a long live run, compressed: the analog scan of masses 1 to 100 at ten points
// per mass on SOFT0, through the real document, view and live analog display as kelmon runs it,
// for tens of millions of points. At the fastest scan speed the simulated head takes no time per
// point, so the run goes at the display's pace (a few hundred times the serial line's): days of
// scanning pass in minutes.
// After a warm-up (the text memos, the glyph caches and the heap reach their working size) the
// process's resident memory is sampled at every million points; its growth per million points is
// the least-squares slope of those samples. The reference is what keeping the points themselves
// would cost (four bytes each): the ratio is the share of the points the process keeps. The count
// of the process's drawing objects must not grow at all.
//
//     memory_bench [--warmup MILLIONS] [--points MILLIONS]
#include "LiveAnalog.h"

#include "win32qt/Prompt.h"
#include "win32qt/QtBackend.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;

// Resident bytes of this process (the kernel's VmRSS line, in kB).
double ResidentBytes()
{
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word)
        if (word == "VmRSS:")
        {
            double kilobytes = 0;
            status >> kilobytes;
            return kilobytes * 1024.0;
        }
    return 0.0;
}

// The least-squares slope of y over x.
double Slope(const std::vector<double>& x, const std::vector<double>& y)
{
    const double n = static_cast<double>(x.size());
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (size_t i = 0; i < x.size(); ++i)
    {
        sx += x[i];
        sy += y[i];
        sxx += x[i] * x[i];
        sxy += x[i] * y[i];
    }
    const double d = n * sxx - sx * sx;
    return d != 0 ? (n * sxy - sx * sy) / d : 0.0;
}

struct Sample
{
    double millions = 0; // points so far, in millions
    double resident = 0; // bytes
    DWORD gdiObjects = 0;
};

} // namespace

int main(int argc, char** argv)
{
    double warmup = 5, measured = 20; // millions of points
    for (int i = 1; i + 1 < argc; i += 2)
    {
        if (std::strcmp(argv[i], "--warmup") == 0)
            warmup = std::max(0.0, std::atof(argv[i + 1]));
        else if (std::strcmp(argv[i], "--points") == 0)
            measured = std::max(2.0, std::atof(argv[i + 1]));
    }
    char platform[64];
    if (GetEnvironmentVariable("QT_QPA_PLATFORM", platform, sizeof platform) == 0)
        SetEnvironmentVariable("QT_QPA_PLATFORM", "offscreen");
    if (!kel::qt::StartUi(argc, argv))
    {
        std::fprintf(stderr, "memory_bench: the window system cannot be started\n");
        return 1;
    }
    kel::qt::RemovePromptService();

    std::vector<Sample> samples;
    bool ended = false;
    double seconds = 0;
    int pointsPerSweep = 0;
    {
        livebench::LiveAnalog live;
        const int sweepsGuess = 1000000; // more than the run needs: it is stopped when measured
        if (!live.Open(1, 100, 10, SCAN_MODE_NSCANS, sweepsGuess))
            return 1;
        pointsPerSweep = live.Settings()->m_pointCount;
        CAnalogScan* scan = live.Scan();
        const double total = warmup + measured;
        auto millionsDone = [&]
        { return static_cast<double>(sweepsGuess - scan->GetScansLeft()) * pointsPerSweep / 1e6; };

        live.Settings()->m_noiseFloor = 7;
        const auto start = Clock::now();
        live.Start();
        bool started = livebench::Pump([&] { return scan->IsRunning(); }, 60000);
        double next = warmup;
        ended = started &&
                livebench::Pump(
                    [&]
                    {
                        const double done = millionsDone();
                        if (done >= next)
                        {
                            samples.push_back(Sample{done, ResidentBytes(),
                                                     GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS)});
                            std::printf("  %6.2f million points: %.1f MB resident, %lu drawing objects\n",
                                        done, samples.back().resident / 1048576.0,
                                        static_cast<unsigned long>(samples.back().gdiObjects));
                            std::fflush(stdout);
                            next = std::floor(done) + 1;
                        }
                        return done >= total;
                    },
                    3600000);
        seconds = std::chrono::duration<double>(Clock::now() - start).count();
        live.Document()->OnCmdMsg(ID_SCAN_STOPNOW, CN_COMMAND, nullptr, nullptr);
        livebench::Pump([&] { return live.Ended(); }, 600000);
    }
    kel::qt::StopUi();
    kel::qt::EndQt();

    if (!ended || samples.size() < 3)
    {
        std::fprintf(stderr, "memory_bench: the run did not reach %.0f million points\n", warmup + measured);
        return 1;
    }
    std::vector<double> x, y;
    for (const Sample& s : samples)
    {
        x.push_back(s.millions);
        y.push_back(s.resident);
    }
    const double perMillion = Slope(x, y);
    const double pointBytes = 4.0 * 1e6;
    const long objects =
        static_cast<long>(samples.back().gdiObjects) - static_cast<long>(samples.front().gdiObjects);
    std::printf(
        "memory_bench: %.1f million points (%d a sweep) on SOFT0 to the live analog display in %.0f s, "
        "the last %.1f million after a warm-up of %.1f million\n",
        samples.back().millions, pointsPerSweep, seconds, samples.back().millions - samples.front().millions,
        samples.front().millions);
    std::printf(
        "  resident memory %.1f MB after the warm-up, %.1f MB at the end: %+.0f bytes per million points\n",
        samples.front().resident / 1048576.0, samples.back().resident / 1048576.0, perMillion);
    std::printf("  drawing objects %lu after the warm-up, %lu at the end\n",
                static_cast<unsigned long>(samples.front().gdiObjects),
                static_cast<unsigned long>(samples.back().gdiObjects));
    std::printf("BENCH kelmon_memory_per_million_points %.0f bytes %.6f figure<=16384\n", perMillion,
                perMillion / pointBytes);
    std::printf("BENCH kelmon_drawing_objects_growth %ld objects - figure<=0\n", objects);
    return 0;
}
