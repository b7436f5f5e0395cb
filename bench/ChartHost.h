// The host side of the chart benchmarks: pages of one graph that build their objects on the first
// paint, as a host's graph window does, then let plotkit draw them; the host's message loop, the
// display frames it relies on, and timing.
//
// Drawing is timed in processor time of this process (CpuClock): what a drawing costs, whatever
// else the machine runs meanwhile. The waits of the host's loop cost nothing there, so a sample can
// be timed until a display frame has put it on the screen.
#pragma once

#include "trendkit.h"
#include "win32qt/QtBackend.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace chartbench
{

using Clock = std::chrono::steady_clock;

// The processor time of this process, as a std::chrono clock.
struct CpuClock
{
    using duration = std::chrono::nanoseconds;
    using rep = duration::rep;
    using period = duration::period;
    using time_point = std::chrono::time_point<CpuClock>;
    static constexpr bool is_steady = true;
    static time_point now()
    {
        return time_point(duration(static_cast<rep>(std::clock()) * (1000000000 / CLOCKS_PER_SEC)));
    }
};

template <class Duration> double Micros(Duration d)
{
    return std::chrono::duration<double, std::micro>(d).count();
}

inline double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// Microseconds of processor time of one run of `run`, one figure per round.
inline std::vector<double> Rounds(const std::function<void()>& run, int rounds)
{
    std::vector<double> micros;
    for (int round = 0; round < rounds; ++round)
    {
        const auto start = CpuClock::now();
        run();
        micros.push_back(Micros(CpuClock::now() - start));
    }
    return micros;
}

// Two measures that time themselves, taken in turns `rounds` times so that both see the machine
// alike, each first in every other round (what one leaves in the caches or the allocator the other
// finds): the median of each.
template <class First, class Second>
std::pair<double, double> MedianInTurns(int rounds, First first, Second second)
{
    std::vector<double> a, b;
    for (int round = 0; round < rounds; ++round)
    {
        if (round % 2 == 0)
        {
            a.push_back(first());
            b.push_back(second());
        }
        else
        {
            b.push_back(second());
            a.push_back(first());
        }
    }
    return {Median(a), Median(b)};
}

// Rounds of two runs taken in turns after one of each to warm up; the median microseconds of each.
inline std::pair<double, double> MedianPair(const std::function<void()>& a, const std::function<void()>& b,
                                            int rounds)
{
    a();
    b();
    return MedianInTurns(
        rounds, [&] { return Rounds(a, 1)[0]; }, [&] { return Rounds(b, 1)[0]; });
}

inline void Pump()
{
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
    {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

// Display frames that have flushed a window to the screen so far.
inline unsigned g_frames = 0;

// Frames shown so far (counted from the first UntilShown on).
inline unsigned FramesShown() { return g_frames; }

// The host's loop until a display frame has put what windows drew on the screen: it sleeps until
// the frame, as a program's loop does, and the frame wakes it with a message (something must have
// been drawn). A frame counts from `since` frames on (one that came while the caller pumped
// counts). False after two seconds without.
inline bool UntilShown(unsigned since)
{
    static const bool watching = []
    {
        const DWORD thread = GetCurrentThreadId();
        kel::qt::SetFrameObserver(
            [thread](unsigned, HWND, const kel::gdi::Region&)
            {
                ++g_frames;
                PostThreadMessage(thread, WM_NULL, 0, 0);
            });
        return true;
    }();
    (void)watching;
    const auto until = Clock::now() + std::chrono::seconds(2);
    while (g_frames == since && Clock::now() < until)
    {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
        Pump();
    }
    return g_frames != since;
}

inline bool UntilShown() { return UntilShown(g_frames); }

// Runs the window system's events for a while, so that a new window is shown (exposed) and painted.
inline void Settle(int ms = 100)
{
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < until)
    {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        Pump();
    }
}

inline LRESULT CALLBACK PageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SIZE)
    {
        ResizePage(window, LOWORD(lParam), HIWORD(lParam));
        return 0;
    }
    if (message == WM_PAINT)
    {
        PAINTSTRUCT ps;
        BeginPaint(window, &ps);
        if (PgDesc* page = WGGetPageDesc(window))
            page->built = 1;
        EndPaint(window, &ps);
        return 0;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

// What a graph window builds on its first paint (on the graph's build DC), and whether it draws the
// graph on the window at each paint.
struct Host
{
    std::function<void(GrDesc*, HDC)> build;
    bool drawnOnPaint = true;
};

// The host's graph window (its graph's user value is its Host): builds the graph on its first
// paint, then lets plotkit draw it.
inline LRESULT CALLBACK GraphProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_CREATE:
        static_cast<GrDesc*>(reinterpret_cast<CREATESTRUCT*>(lParam)->lpCreateParams)->buildDc =
            GetDC(window);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
    {
        GrDesc* graph = WGGetGraphDesc(window);
        if (graph == nullptr)
            break;
        const Host* host = reinterpret_cast<const Host*>(graph->userValue);
        MapGraph(graph, graph->buildDc);
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        MapGraph(graph, dc);
        if (!graph->finished)
        {
            graph->finished = 1;
            graph->cursor = 0;
            if (host && host->build)
                host->build(graph, graph->buildDc);
            graph->cursor = 0;
            graph->building = 0;
            ConnectAxes(graph);
        }
        if (!graph->building && (host == nullptr || host->drawnOnPaint))
        {
            ObjectInterpreter(graph, dc);
            graph->outsidePlotRepaint = 0;
        }
        EndPaint(window, &ps);
        return 0;
    }
    }
    return DefWindowProc(window, message, wParam, lParam);
}

inline TopDesc g_top{};

// A shown page of 800 x 600 with one graph: plot area 0.1..0.9 of the window, world 0..100 both
// ways, then what `build` adds; painted and on the screen when it returns.
inline GrDesc* Graph(std::function<void(GrDesc*)> build)
{
    static std::deque<Host> hosts;
    Host& host = hosts.emplace_back();
    host.build = [build = std::move(build)](GrDesc* graph, HDC)
    {
        WGChangePlotPos(graph, 0.1f, 0.1f, 0.9f, 0.9f);
        graph->worldXFrom = graph->worldYFrom = 0;
        graph->worldXTo = graph->worldYTo = 100;
        if (build)
            build(graph);
    };
    const std::string name = "bench" + std::to_string(hosts.size());
    PgDesc* page =
        InitPage(name.c_str(), nullptr, nullptr, nullptr, 15, 0, WS_POPUP | WS_VISIBLE, 2, 0, 0, 800, 600, 0);
    GrDesc* graph = InitGraph(&g_top, page, 0, 0, 1, 1, 15, -1, 0, reinterpret_cast<LPARAM>(&host));
    UpdateWindow(page->window);
    UpdateWindow(graph->window);
    Settle();
    return graph;
}

// Ends every page with its real-time graphs, then the libraries.
inline void EndGraphs()
{
    for (int p = 1; p < PK_MAX_PAGES; ++p)
        if (PgDesc* page = GetPgDescPtr(p))
        {
            HWND window = page->window;
            for (int slot = 0; slot < PK_GRAPHS_PER_PAGE; ++slot)
                if (GrDesc* graph = GetGrDescNum(page, slot))
                    WRDeleteRTGraph(graph);
            KillGraphPage(p);
            DestroyWindow(window);
        }
    RTCleanup(&g_top);
    Cleanup(&g_top, TRUE);
}

} // namespace chartbench
