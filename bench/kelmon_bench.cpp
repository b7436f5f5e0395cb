// kelmon as its user meets it, offscreen:
//  - start time: the real program started again and again, timed from exec to the lines it prints
//    (KEL_ANNOUNCE_FIRST_PAINT) once its start-up picture and once its main window have painted,
//    the main window both after the picture's own 3.5 s and with the picture answered at once by a
//    scripted user, against bare_window started the same way in turns (a program of the layer
//    alone that shows one painted window), the picture in many short pairs of one start each: the
//    figures are what the user waits beyond it;
//  - live analog display: a document bound to SOFT0 with the simulated head's per-point wait at
//    zero, a real view in a frame, the analog scan running through the port monitor and the analog
//    display drawing every point; points per second against the serial line's 720 points/s;
//  - user-interface latency during that scan: another thread posts a timestamped message every few
//    milliseconds, the UI thread notes how late it handles each (worst and 95th percentile), with
//    the same measured on an idle UI thread as the reference;
//  - idle: the real program with its one new document bound to SOFT0 by a scripted user, left
//    alone: every wake-up of all its threads over 20 s and the processor time they took, against
//    bare_window --tick alongside on the same processor (an idle program of the layer whose
//    one-second timer does nothing); a wake-up's cost is the median of its single wake-ups'. Five
//    such pairs are started together and looked at one after the other, and the figures are the
//    medians of the five (the ratios: of each pair's own; the wake-ups: the most of one).
#include "LiveAnalog.h"

#include "head/Head.h"
#include "testkit/Program.h"
#include "testkit/TempDir.h"
#include "win32qt/Prompt.h"
#include "win32qt/QtBackend.h"

#include <afxwin.h>

#include <poll.h>
#include <signal.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;
constexpr double kLinePointsPerSecond = 28800.0 / 10.0 / 4.0; // 10 bits a byte, 4 bytes a point
constexpr char kBareLine[] = "bare: first paint";
constexpr char kKelmonLine[] = "kelmon: first paint";
constexpr char kSplashLine[] = "kelmon: splash painted";
constexpr char kSplashCaption[] = "KEL start-up";
// kelmon's start at most this many times the bare window's: its start-up picture no later than the
// bare window, its main window at most twice as late.
constexpr double kSplashGoal = 1.2;
constexpr double kStartGoal = 2.0;
// Starts timed only until the picture, each paired with a bare window's start, per round: a start
// to the picture is short, and a median of a few pairs moves with what a single start meets.
constexpr int kSplashPairsPerRound = 4;

double Seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

double Percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const size_t index =
        std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size())));
    return values[index];
}

// ---- Start time ----------------------------------------------------------------------------------

using kel::testkit::Program;

// What a thread's schedstat file says it has spent so far: nanoseconds on a processor, and ready to
// run but waiting for one (what the machine's other programs took from it).
struct SchedTimes
{
    double running = 0.0, queued = 0.0;
};

SchedTimes ReadSchedTimes(const std::filesystem::path& schedstat)
{
    SchedTimes times;
    std::ifstream(schedstat) >> times.running >> times.queued;
    return times;
}

// Seconds from exec of args until the child prints each of lines, less the time its main thread
// waited for a processor until then (negative for a line it did not print within timeoutMs): the
// program's own work and its own waits, whatever else the machine runs. The child is ended once
// every line came or the time is up.
std::vector<double> TimeToLines(const std::vector<std::string>& args,
                                const std::vector<std::string>& extraEnv,
                                const std::vector<const char*>& lines, int timeoutMs = 30000)
{
    std::vector<double> seconds(lines.size(), -1.0);
    const auto start = Clock::now();
    Program child(args, extraEnv, "/dev/null", Program::Output::Pipe);
    if (!child.Started())
        return seconds;
    std::string text;
    size_t seen = 0;
    while (seen < lines.size())
    {
        const int left = timeoutMs - static_cast<int>(Seconds(Clock::now() - start) * 1000.0);
        pollfd fd{child.OutputFd(), POLLIN, 0};
        if (left <= 0 || poll(&fd, 1, left) <= 0)
            break;
        char buffer[256];
        const ssize_t n = read(child.OutputFd(), buffer, sizeof buffer);
        if (n <= 0)
            break;
        text.append(buffer, static_cast<size_t>(n));
        const double now = Seconds(Clock::now() - start);
        for (size_t i = 0; i < lines.size(); ++i)
            if (seconds[i] < 0 && text.find(lines[i]) != std::string::npos)
            {
                seconds[i] = now - ReadSchedTimes("/proc/" + std::to_string(child.Pid()) + "/schedstat").queued / 1e9;
                ++seen;
            }
    }
    return seconds;
}

struct StartTimes
{
    double splash = -1.0;        // the start-up picture painted
    double splashBare = -1.0;    // the bare windows paired with those starts
    double throughSplash = -1.0; // the main window painted after the picture closed itself
    double kelmon = -1.0;        // the main window painted, the picture answered at once
    double bare = -1.0;
    // Medians of each round's ratio to the bare window of the same round (the picture: of each
    // pair's): the starts of a round follow each other, so a load that comes and goes weighs on
    // both sides of a ratio alike.
    double splashRatio = -1.0, kelmonRatio = -1.0, throughRatio = -1.0;
    int runs = 0, splashPairs = 0;
};

// The median of values when each of runs runs gave one; negative otherwise.
double MedianOfAll(const std::vector<double>& values, int runs)
{
    return values.size() == static_cast<size_t>(runs) ? Percentile(values, 0.5) : -1.0;
}

StartTimes MeasureStart(int runs)
{
    kel::testkit::TempDir home("kelmon-bench-");
    std::filesystem::create_directories(home.path() / "config");
    std::filesystem::create_directories(home.path() / "runtime");
    std::filesystem::permissions(home.path() / "runtime", std::filesystem::perms::owner_all);
    const std::vector<std::string> env{"QT_QPA_PLATFORM=offscreen", "KEL_ANNOUNCE_FIRST_PAINT=1",
                                       "HOME=" + home.path().string(),
                                       "XDG_CONFIG_HOME=" + (home.path() / "config").string(),
                                       "XDG_RUNTIME_DIR=" + (home.path() / "runtime").string()};
    // The start-up picture closes itself after its 3.5 s timer; a scripted user answers it at once,
    // so the rest of the start is timed on its own. (A script ends with close: this one is never
    // reached, as each start is ended once its lines came.)
    const std::filesystem::path script = home.path() / "answer-splash.txt";
    std::ofstream(script) << "answer 1 " << kSplashCaption << "\nwait 120000\nclose\n";
    std::vector<std::string> answered = env;
    answered.push_back("KEL_UI_SCRIPT=" + script.string());

    // One start of each first, not counted: the files they read come from the page cache afterwards
    // for all alike.
    TimeToLines({KELMON_PATH}, answered, {kKelmonLine});
    TimeToLines({BARE_WINDOW_PATH}, env, {kBareLine});
    auto keep = [](double t, double b, std::vector<double>& times, std::vector<double>& ratios)
    {
        if (t <= 0)
            return;
        times.push_back(t);
        if (b > 0)
            ratios.push_back(t / b);
    };
    std::vector<double> through, kelmon, bare, throughRatio, kelmonRatio;
    std::vector<double> splash, splashBare, splashRatio;
    for (int i = 0; i < runs; ++i)
    {
        const double full = TimeToLines({KELMON_PATH}, env, {kKelmonLine})[0];
        // That start spent its last 3.5 s asleep behind the picture, and a start after a quiet
        // spell reads its code and libraries from cold caches (here up to twice the processor
        // time). The bare window is timed right after kelmon, so kelmon too is timed right after a
        // start: one more, not counted.
        TimeToLines({KELMON_PATH}, answered, {kKelmonLine});
        const double k = TimeToLines({KELMON_PATH}, answered, {kKelmonLine})[0];
        const double b = TimeToLines({BARE_WINDOW_PATH}, env, {kBareLine})[0];
        keep(full, b, through, throughRatio);
        keep(k, b, kelmon, kelmonRatio);
        if (b > 0)
            bare.push_back(b);
        // The picture against a bare window started right before or right after it, each first
        // in every other pair, so both are timed right after a start of the other: what one start
        // leaves in the caches, or a load that comes and goes, weighs on both alike.
        for (int pair = 0; pair < kSplashPairsPerRound; ++pair)
        {
            const bool bareFirst = pair % 2 == 1;
            double pairBare = bareFirst ? TimeToLines({BARE_WINDOW_PATH}, env, {kBareLine})[0] : 0.0;
            const double s = TimeToLines({KELMON_PATH}, env, {kSplashLine})[0];
            if (!bareFirst)
                pairBare = TimeToLines({BARE_WINDOW_PATH}, env, {kBareLine})[0];
            keep(s, pairBare, splash, splashRatio);
            if (s > 0 && pairBare > 0)
                splashBare.push_back(pairBare);
        }
    }
    StartTimes times;
    times.runs = runs;
    times.splashPairs = runs * kSplashPairsPerRound;
    times.splash = MedianOfAll(splash, times.splashPairs);
    times.splashBare = MedianOfAll(splashBare, times.splashPairs);
    times.throughSplash = MedianOfAll(through, runs);
    times.kelmon = MedianOfAll(kelmon, runs);
    times.bare = MedianOfAll(bare, runs);
    times.splashRatio = MedianOfAll(splashRatio, times.splashPairs);
    times.throughRatio = MedianOfAll(throughRatio, runs);
    times.kelmonRatio = MedianOfAll(kelmonRatio, runs);
    return times;
}

// ---- Idle ------------------------------------------------------------------------------------------

// What one thread of a process has used so far: its wake-ups (voluntary context switches: it slept
// and woke) and its processor time.
struct ThreadUse
{
    std::string name;
    long wakeups = 0;
    double cpuMicros = 0.0;
};

std::map<std::string, ThreadUse> ThreadUses(pid_t pid)
{
    std::map<std::string, ThreadUse> uses;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error))
    {
        ThreadUse use;
        std::getline(std::ifstream(task.path() / "comm"), use.name);
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
                use.wakeups = std::atol(line.c_str() + 24);
        use.cpuMicros = ReadSchedTimes(task.path() / "schedstat").running / 1000.0;
        uses[task.path().filename().string()] = use;
    }
    return uses;
}

// A process's use over a stretch of time: the difference of two looks, with each thread that woke.
struct IdleUse
{
    long wakeups = 0;
    double cpuMicros = 0.0;
    std::vector<std::string> threads; // "name (tid): wake-ups, processor time" of each thread that woke
};

IdleUse Difference(const std::map<std::string, ThreadUse>& before,
                   const std::map<std::string, ThreadUse>& after)
{
    IdleUse use;
    for (const auto& [tid, thread] : after)
    {
        const auto was = before.find(tid);
        const long woke = thread.wakeups - (was != before.end() ? was->second.wakeups : 0);
        const double cpu = thread.cpuMicros - (was != before.end() ? was->second.cpuMicros : 0.0);
        use.wakeups += woke;
        use.cpuMicros += cpu;
        if (woke > 0)
        {
            char text[160];
            std::snprintf(text, sizeof text, "%s (%s): %ld wake-ups, %.0f us", thread.name.c_str(),
                          tid.c_str(), woke, cpu);
            use.threads.push_back(text);
        }
    }
    return use;
}

// One launch's idle use: the program's and the bare program's over the same time, and the median
// cost of one wake-up of each.
struct IdleLaunchUse
{
    IdleUse kelmon;
    IdleUse bare;
    double wakeCost = 0.0;
    double bareWakeCost = 0.0;

    double WakeRatio() const { return wakeCost / std::max(1.0, bareWakeCost); }
};

struct IdleFigures
{
    bool ok = false;
    double seconds = 0.0;
    std::vector<IdleLaunchUse> launches;
    // Over the launches: the most wake-ups of one kelmon, the median of kelmon's processor time and
    // of its wake-up cost, and the medians of the launches' own ratios to their bare programs (a
    // pair is looked at over the same seconds: what the machine did then weighs on both).
    long wakeups = 0;
    long bareWakeups = 0;
    double cpuMicros = 0.0;
    double cpuRatio = 0.0;
    double wakeCost = 0.0;
    double wakeCostRatio = 0.0;
};

// The processor time of a process's single wake-ups, each the difference of two looks at its
// threads between which exactly one wake-up came (looks with more are left out).
class WakeCosts
{
public:
    explicit WakeCosts(std::map<std::string, ThreadUse> first) : last_(std::move(first)) {}

    void Look(std::map<std::string, ThreadUse> now)
    {
        const IdleUse use = Difference(last_, now);
        if (use.wakeups == 1)
            costs_.push_back(use.cpuMicros);
        if (use.wakeups > 0 || use.cpuMicros > 0)
            last_ = std::move(now);
    }
    double Median() const { return costs_.empty() ? 0.0 : Percentile(costs_, 0.5); }
    size_t Count() const { return costs_.size(); }
    const std::map<std::string, ThreadUse>& Last() const { return last_; }

private:
    std::map<std::string, ThreadUse> last_;
    std::vector<double> costs_;
};

// The highest-numbered processor this benchmark may run on.
int LastProcessor()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return 0;
    int last = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &set))
            last = cpu;
    return last;
}

// Every thread of the process on the one processor (threads it makes later inherit it).
void PinToProcessor(pid_t pid, int processor)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(processor, &set);
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error))
        sched_setaffinity(static_cast<pid_t>(std::atoi(task.path().filename().c_str())), sizeof set, &set);
}

// How long each launch's idle time is looked at: this many times the seconds asked for.
constexpr int kIdleStretches = 2;
// Idle kelmons started side by side, each with its bare program. What one wake-up costs is set at
// each program's launch (where its code and data land) and moves by a third from one launch to the
// next; the median over several launches is the program's, not one launch's luck.
constexpr int kIdleLaunches = 5;
// Milliseconds between two looks at the idle programs: far less than a second, so that most looks
// hold one wake-up at most.
constexpr int kIdleLookMs = 10;

constexpr int kIdleSettleSeconds = 75;
// Wake-ups per 10 s the program may have when idle: the charting library's one-second update timer,
// which its live chart's periodic objects ask for, and nothing else.
constexpr int kIdleWakeupsGoal = 10;
// A wake-up costs at most this many of the bare program's timer ticks.
constexpr double kWakeCostGoal = 1.5;

// The user's steps that bind the new document to SOFT0 in the connector list, then leave the
// program idle for as long as a script may pause (an hour; the measurement ends it long before)
// and close it. Pauses in a row sleep as one: they wake the idle program for nothing.
std::string ConnectSoft0Script()
{
    auto step = [](const char* verb, unsigned id, const std::string& rest = "")
    { return std::string(verb) + " " + std::to_string(id) + (rest.empty() ? "" : " " + rest) + "\n"; };
    std::string script = std::string("answer 1 ") + kSplashCaption + "\n" + step("show", IDD_CONNECTOR_LIST) +
                         step("command", ID_HEAD_CONNECTOR_LIST) +
                         step("select", IDC_CONNECTOR_LIST, "SOFT0") + step("click", IDC_CONNECTOR_CONNECT) +
                         step("expect", IDC_CONNECTOR_CONNECT, "Disconnect") + step("click", IDOK);
    for (int i = 0; i < 30; ++i)
        script += "wait 120000\n";
    return script + "close\n";
}

// One idle kelmon, started as its user starts it (one new document) and bound to SOFT0 by a
// scripted user, and a bare_window --tick started with it; each launch has a home of its own.
struct IdleLaunch
{
    kel::testkit::TempDir home{"kelmon-bench-idle-"};
    std::unique_ptr<Program> kelmon;
    std::unique_ptr<Program> bare;
    std::string out; // what kelmon printed
    bool painted = false;

    IdleLaunch()
    {
        for (const char* dir : {"config", "runtime", "no-ports"})
            std::filesystem::create_directories(home.path() / dir);
        std::filesystem::permissions(home.path() / "runtime", std::filesystem::perms::owner_all);
        const std::filesystem::path script = home.path() / "connect.txt";
        std::ofstream(script) << ConnectSoft0Script();
        const std::vector<std::string> env{"QT_QPA_PLATFORM=offscreen",
                                           "KEL_ANNOUNCE_FIRST_PAINT=1",
                                           "KEL_UI_SCRIPT=" + script.string(),
                                           "KEL_SERIAL_CLASS_DIR=" + (home.path() / "no-ports").string(),
                                           "HOME=" + home.path().string(),
                                           "XDG_CONFIG_HOME=" + (home.path() / "config").string(),
                                           "XDG_RUNTIME_DIR=" + (home.path() / "runtime").string()};
        kelmon = std::make_unique<Program>(std::vector<std::string>{KELMON_PATH}, env, Log(), Program::Output::Pipe);
        bare = std::make_unique<Program>(std::vector<std::string>{BARE_WINDOW_PATH, "--tick"}, env, "/dev/null",
                                         Program::Output::Pipe);
    }
    std::filesystem::path Log() const { return home.path() / "stderr.txt"; }
    bool Started() const { return kelmon->Started() && bare->Started(); }
    // Whether the scripted user bound the document to SOFT0; says why not when it did not.
    bool Connected() const
    {
        const std::string played = kel::testkit::ReadProgramLog(Log());
        if (played.find("ui script: line") == std::string::npos &&
            played.find("ui script: click " + std::to_string(IDOK) + " \n") != std::string::npos)
            return true;
        std::fprintf(stderr, "kelmon_bench: SOFT0 was not connected:\n%s\n", played.c_str());
        return false;
    }
};

// kIdleLaunches idle kelmons, each with its bare_window --tick, started side by side: once every
// kelmon's main window has painted and kIdleSettleSeconds have passed, all on one processor, one
// launch after the other, what the threads of its two programs used over kIdleStretches times
// `seconds`, and what each single wake-up cost. The seconds are one launch's.
IdleFigures MeasureIdle(double seconds)
{
    IdleFigures figures;
    std::vector<std::unique_ptr<IdleLaunch>> launches;
    for (int i = 0; i < kIdleLaunches; ++i)
    {
        launches.push_back(std::make_unique<IdleLaunch>());
        if (!launches.back()->Started())
            return figures;
    }
    auto allPainted = [&]
    { return std::all_of(launches.begin(), launches.end(), [](const auto& l) { return l->painted; }); };
    // Reads what the kelmons print until `until` (or until all their main windows have painted); a
    // kelmon whose output has closed is no longer polled (it shows as a launch without wake-ups).
    std::vector<pollfd> fds;
    for (const auto& launch : launches)
        fds.push_back({launch->kelmon->OutputFd(), POLLIN, 0});
    auto readUntil = [&](Clock::time_point until, bool untilPainted)
    {
        while (Clock::now() < until && !(untilPainted && allPainted()))
        {
            const int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count());
            if (poll(fds.data(), fds.size(), std::max(left, 1)) < 0)
                return;
            for (size_t i = 0; i < fds.size(); ++i)
            {
                IdleLaunch& launch = *launches[i];
                if (fds[i].revents & POLLIN)
                {
                    char buffer[4096];
                    const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
                    if (n > 0)
                        launch.out.append(buffer, static_cast<size_t>(n));
                    else
                        fds[i].fd = -1;
                    launch.painted = launch.out.find(kKelmonLine) != std::string::npos;
                }
                else if (fds[i].revents & (POLLHUP | POLLERR))
                    fds[i].fd = -1;
            }
        }
    };
    readUntil(Clock::now() + std::chrono::seconds(60), true);
    if (!allPainted())
        return figures;
    // What the start left to do is done by then, Qt's font cache included: after the start has
    // realized many fonts it trims itself every 10 s for a minute or so, then every 5 minutes.
    readUntil(Clock::now() + std::chrono::seconds(kIdleSettleSeconds), false);
    for (const auto& launch : launches)
        if (!launch->Connected())
            return figures;
    // All on one processor, so that each wake-up meets the same machine: placed apart, one may
    // land on a processor that sleeps deeply and the other on one that does not, which alone moves
    // a wake-up's cost by half or double.
    const int processor = LastProcessor();
    for (const auto& launch : launches)
    {
        PinToProcessor(launch->kelmon->Pid(), processor);
        PinToProcessor(launch->bare->Pid(), processor);
    }
    // One launch at a time, the others stopped: started together, the programs' timers tick at
    // nearly the same moment, and ten wake-ups at once on one processor cut into each other.
    auto stopAllBut = [&](size_t measured, int signal)
    {
        for (size_t i = 0; i < launches.size(); ++i)
            if (i != measured)
                for (const auto& program : {launches[i]->kelmon.get(), launches[i]->bare.get()})
                    kill(program->Pid(), signal);
    };
    std::vector<double> cpu, cpuRatios, costs, costRatios;
    for (size_t measured = 0; measured < launches.size(); ++measured)
    {
        const IdleLaunch& launch = *launches[measured];
        stopAllBut(measured, SIGSTOP);
        readUntil(Clock::now() + std::chrono::seconds(1), false);
        const auto start = Clock::now();
        const auto first = ThreadUses(launch.kelmon->Pid());
        const auto bareFirst = ThreadUses(launch.bare->Pid());
        // Looked at every few milliseconds: what a look after one wake-up adds is that wake-up's cost.
        WakeCosts kelmonWakes(first), bareWakes(bareFirst);
        const auto end = start + std::chrono::milliseconds(static_cast<int>(seconds * 1000 * kIdleStretches));
        while (Clock::now() < end)
        {
            readUntil(std::min(end, Clock::now() + std::chrono::milliseconds(kIdleLookMs)), false);
            kelmonWakes.Look(ThreadUses(launch.kelmon->Pid()));
            bareWakes.Look(ThreadUses(launch.bare->Pid()));
        }
        figures.seconds = Seconds(Clock::now() - start);
        stopAllBut(measured, SIGCONT);
        if (kelmonWakes.Count() == 0 || bareWakes.Count() == 0)
        {
            std::fprintf(stderr, "kelmon_bench: idle launch %zu: %s woke not once alone in %.1f s (ended?)\n",
                         measured + 1, kelmonWakes.Count() == 0 ? "kelmon" : "bare_window", figures.seconds);
            return figures;
        }
        IdleLaunchUse use{Difference(first, kelmonWakes.Last()), Difference(bareFirst, bareWakes.Last()),
                          kelmonWakes.Median(), bareWakes.Median()};
        figures.wakeups = std::max(figures.wakeups, use.kelmon.wakeups);
        figures.bareWakeups = std::max(figures.bareWakeups, use.bare.wakeups);
        cpu.push_back(use.kelmon.cpuMicros);
        cpuRatios.push_back(use.kelmon.cpuMicros / std::max(1.0, use.bare.cpuMicros));
        costs.push_back(use.wakeCost);
        costRatios.push_back(use.WakeRatio());
        figures.launches.push_back(std::move(use));
    }
    figures.cpuMicros = Percentile(cpu, 0.5);
    figures.cpuRatio = Percentile(cpuRatios, 0.5);
    figures.wakeCost = Percentile(costs, 0.5);
    figures.wakeCostRatio = Percentile(costRatios, 0.5);
    figures.ok = true;
    return figures;
}

// ---- Live analog display and UI latency ---------------------------------------------------------

constexpr UINT WM_BENCH_PROBE = WM_APP + 0x3F0;

std::mutex g_latencyLock;
std::vector<double> g_latencies; // ms

LRESULT CALLBACK ProbeProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_BENCH_PROBE)
    {
        const auto sent = Clock::time_point(Clock::duration(static_cast<Clock::rep>(lParam)));
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - sent).count();
        std::lock_guard<std::mutex> guard(g_latencyLock);
        g_latencies.push_back(ms);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Posts a timestamped probe to the window every periodMs until stopped.
class Prober
{
public:
    Prober(HWND target, int periodMs)
        : m_thread(
              [this, target, periodMs]
              {
                  while (!m_stop.load())
                  {
                      PostMessage(target, WM_BENCH_PROBE, 0,
                                  static_cast<LPARAM>(Clock::now().time_since_epoch().count()));
                      std::this_thread::sleep_for(std::chrono::milliseconds(periodMs));
                  }
              })
    {
    }
    ~Prober()
    {
        m_stop = true;
        m_thread.join();
    }

private:
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

using livebench::Pump;

// Reaches the simulated head's per-point wait table.
struct PointTimeAccess : CHead
{
    static constexpr auto kTable = &PointTimeAccess::m_nPointTime;
};

struct DisplayFigures
{
    bool ok = false;
    int sweeps = 0;
    int points = 0;
    double seconds = 0.0;
    double processorSeconds = 0.0; // the processor time of every thread of the process
    double p95 = 0.0, worst = 0.0;
    double idleP95 = 0.0, idleWorst = 0.0;
    size_t probes = 0;
};

std::vector<double> TakeLatencies()
{
    std::lock_guard<std::mutex> guard(g_latencyLock);
    std::vector<double> out;
    out.swap(g_latencies);
    return out;
}

DisplayFigures MeasureDisplay(int sweeps)
{
    DisplayFigures figures;
    livebench::LiveAnalog live;
    WNDCLASS wc{};
    wc.lpfnWndProc = ProbeProc;
    wc.hInstance = GetModuleHandle(nullptr);
    wc.lpszClassName = "KelBenchProbe";
    RegisterClass(&wc);
    HWND probe =
        CreateWindowEx(0, "KelBenchProbe", "", 0, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance, nullptr);
    if (!live.Open(1, 100, 10, SCAN_MODE_NSCANS, sweeps))
        return figures;
    CKelDoc* doc = live.Document();
    std::fill(std::begin(doc->GetHead()->*PointTimeAccess::kTable),
              std::end(doc->GetHead()->*PointTimeAccess::kTable), 0);

    // The idle UI thread's latency first: the reference.
    {
        TakeLatencies();
        Prober prober(probe, 2);
        Pump([] { return false; }, 1000);
    }
    Pump([] { return false; }, 20);
    const std::vector<double> idle = TakeLatencies();

    const auto start = Clock::now();
    const std::clock_t processorStart = std::clock();
    bool done = false;
    {
        Prober prober(probe, 2);
        live.Start();
        done = Pump([&] { return live.Ended(); }, 600000);
        figures.seconds = Seconds(Clock::now() - start);
        figures.processorSeconds = static_cast<double>(std::clock() - processorStart) / CLOCKS_PER_SEC;
    }
    Pump([] { return false; }, 20);
    const std::vector<double> busy = TakeLatencies();

    figures.ok = done && live.Scan()->EndedNormally();
    figures.sweeps = sweeps;
    figures.points = sweeps * live.Settings()->m_pointCount;
    figures.p95 = Percentile(busy, 0.95);
    figures.worst = busy.empty() ? 0.0 : *std::max_element(busy.begin(), busy.end());
    figures.idleP95 = Percentile(idle, 0.95);
    figures.idleWorst = idle.empty() ? 0.0 : *std::max_element(idle.begin(), idle.end());
    figures.probes = busy.size();

    DestroyWindow(probe);
    live.Close();
    return figures;
}

} // namespace

int main(int argc, char** argv)
{
    // --sweeps N, --starts N and --idle S shorten a run by hand (0 starts: no start times; S is each
    // idle stretch's seconds, 0 s: no idle count).
    // A hundred sweeps take about half a second at the goal's rate: long enough to be timed well.
    int sweeps = 100;
    int starts = 10;
    double idleSeconds = 10.0;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        if (std::strcmp(argv[i], "--sweeps") == 0)
            sweeps = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--starts") == 0)
            starts = std::max(0, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--idle") == 0)
            idleSeconds = std::max(0.0, std::atof(argv[i + 1]));
    }
    const IdleFigures idle = idleSeconds > 0 ? MeasureIdle(idleSeconds) : IdleFigures{};
    if (idleSeconds > 0)
    {
        std::printf("kelmon_bench: %d idle kelmons, each with one document on SOFT0 and a bare_window --tick "
                    "started with it, all on one processor, each pair looked at %.1f s offscreen with the others stopped\n",
                    kIdleLaunches, idle.seconds);
        for (size_t i = 0; i < idle.launches.size(); ++i)
        {
            const IdleLaunchUse& use = idle.launches[i];
            std::printf("  launch %zu: kelmon %ld wake-ups, %.0f us (median %.0f us a wake-up); bare_window %ld "
                        "wake-ups, %.0f us (median %.0f us); wake-up ratio %.2f\n",
                        i + 1, use.kelmon.wakeups, use.kelmon.cpuMicros, use.wakeCost, use.bare.wakeups,
                        use.bare.cpuMicros, use.bareWakeCost, use.WakeRatio());
            for (const std::string& thread : use.kelmon.threads)
                std::printf("    kelmon %s\n", thread.c_str());
        }
    }
    const StartTimes start = starts > 0 ? MeasureStart(starts) : StartTimes{};
    if (starts > 0)
    {
        std::printf("kelmon_bench: start times, median of %d starts offscreen, each less the time its main thread "
                    "waited for a processor (each ratio to the bare window: the median of the rounds' own)\n",
                    starts);
        std::printf(
            "  to the painted start-up picture %.3f s (median of %d starts; their bare windows %.3f s)\n",
            start.splash, start.splashPairs, start.splashBare);
        std::printf("  to the painted main window with the picture answered at once %.3f s\n", start.kelmon);
        std::printf("  to the painted main window after the picture's own 3.5 s %.3f s\n",
                    start.throughSplash);
        std::printf("  bare_window, a program of the layer that shows one painted window, %.3f s\n",
                    start.bare);
    }

    char platform[64];
    if (GetEnvironmentVariable("QT_QPA_PLATFORM", platform, sizeof platform) == 0)
        SetEnvironmentVariable("QT_QPA_PLATFORM", "offscreen");
    if (!kel::qt::StartUi(argc, argv))
    {
        std::fprintf(stderr, "kelmon_bench: the window system cannot be started\n");
        return 1;
    }
    kel::qt::RemovePromptService();
    const DisplayFigures display = MeasureDisplay(sweeps);
    kel::qt::StopUi();
    kel::qt::EndQt();

    const double rate = display.ok ? display.points / display.seconds : 0.0;
    // Points per second of the processor time they took: what the machine's other programs leave
    // the process does not change it.
    const double processorRate = display.ok ? display.points / std::max(display.processorSeconds, 1e-3) : 0.0;
    std::printf(
        "kelmon_bench: %d sweeps of %d points on SOFT0 (no per-point wait) to the live analog display\n",
        display.sweeps, display.sweeps > 0 ? display.points / display.sweeps : 0);
    std::printf("  %s in %.2f s: %.0f points/s = %.1f x the line's %.0f points/s; %.2f s of processor time: "
                "%.0f points a processor second = %.1f x the line\n",
                display.ok ? "ended normally" : "FAILED", display.seconds, rate, rate / kLinePointsPerSecond,
                kLinePointsPerSecond, display.processorSeconds, processorRate, processorRate / kLinePointsPerSecond);
    std::printf(
        "  UI thread latency of a message posted every 2 ms (%zu probes): 95th percentile %.2f ms, worst "
        "%.2f ms; idle: %.2f ms, %.2f ms\n",
        display.probes, display.p95, display.worst, display.idleP95, display.idleWorst);

    // Summary lines.
    const bool startsOk =
        start.splashRatio > 0 && start.splashBare > 0 && start.kelmonRatio > 0 && start.throughRatio > 0;
    if (startsOk)
    {
        // What the user waits beyond a bare window of the layer (the figure; negative: sooner).
        std::printf("BENCH kelmon_start_to_splash %.3f s_beyond %.2f ratio<=%.1f\n",
                    start.splash - start.splashBare, start.splashRatio, kSplashGoal);
        std::printf("BENCH kelmon_start_splash_answered %.3f s_beyond %.2f ratio<=%.1f\n",
                    start.kelmon - start.bare, start.kelmonRatio, kStartGoal);
        // The picture stays its 3.5 s by design: no goal on this one.
        std::printf("BENCH kelmon_start_through_splash %.3f s_beyond %.2f -\n",
                    start.throughSplash - start.bare, start.throughRatio);
    }
    if (idle.ok)
    {
        // Every wake-up of every thread, against the bare program's tick; and what one costs,
        // against what the bare program's tick costs.
        const double perTen = 10.0 / idle.seconds;
        std::printf("BENCH kelmon_idle_wakeups %.0f per_10s %.2f figure<=%d\n", idle.wakeups * perTen,
                    static_cast<double>(idle.wakeups) / std::max(1L, idle.bareWakeups), kIdleWakeupsGoal);
        std::printf("BENCH kelmon_idle_cpu %.0f us/s %.2f -\n", idle.cpuMicros / idle.seconds,
                    idle.cpuRatio);
        std::printf("BENCH kelmon_idle_wake_cost %.0f us %.2f ratio<=%.1f\n", idle.wakeCost, idle.wakeCostRatio,
                    kWakeCostGoal);
    }
    if (display.ok)
    {
        std::printf("BENCH kelmon_live_analog %.0f points/cpu_s %.1f ratio>=200\n", processorRate,
                    processorRate / kLinePointsPerSecond);
        std::printf("BENCH kelmon_live_analog_wall %.0f points/s %.1f -\n", rate, rate / kLinePointsPerSecond);
        const double idle = std::max(display.idleP95, 1e-3);
        std::printf("BENCH kelmon_ui_latency_p95 %.2f ms %.1f figure<50\n", display.p95, display.p95 / idle);
        std::printf("BENCH kelmon_ui_latency_worst %.2f ms %.1f -\n", display.worst,
                    display.worst / std::max(display.idleWorst, 1e-3));
    }
    return (starts == 0 || startsOk) && (idleSeconds == 0 || idle.ok) && display.ok ? 0 : 1;
}
