// A stand-in for the idle-tracking library that lies outside the program: its three calls, and
// three more through which a test sets the last input tick and reads what was called.
#include <atomic>
#include <cstdint>

namespace
{
std::atomic<uint32_t> g_lastTick{0};
std::atomic<int> g_inits{0};
std::atomic<int> g_terms{0};
} // namespace

extern "C"
{
    int IdleTrackerInit()
    {
        ++g_inits;
        return 1;
    }
    uint32_t IdleTrackerGetLastTickCount()
    {
        return g_lastTick;
    }
    void IdleTrackerTerm()
    {
        ++g_terms;
    }

    void IdleTracSetLastTick(uint32_t tick)
    {
        g_lastTick = tick;
    }
    int IdleTracInits()
    {
        return g_inits;
    }
    int IdleTracTerms()
    {
        return g_terms;
    }
}
