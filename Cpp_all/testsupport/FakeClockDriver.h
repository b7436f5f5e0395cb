// Tests: runs what waits on the head while the layer's clock is fake. Time moves only once the head
// emulator has sent what was due and every thread that waits has taken in the last move, so a reply
// the emulator holds back until a set time comes exactly then: before or after each of the
// program's own waits ends, never by the machine's load. Times given to LandOn are stepped onto
// alone, so nothing else ends in the same move.
//
//     kel::testkit::FakeClockDriver clock(emulator, kel::SettledWaitCount());
//     emulator.Delay("MI?", 25000);
//     clock.LandOn(clock.Now() + 25000);
//     const BOOL ok = clock.Run([&] { return head.SetInitialMass(5); });
#pragma once

#include "HeadEmulator.h"

#include "testkit/FakeClock.h"
#include "win32/kobject.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <set>
#include <thread>

namespace kel::testkit
{

class FakeClockDriver
{
public:
    // otherWaits: the layer waits blocked while nothing happens, besides the operation's own (a
    // connected head's status thread); count them before the fake clock starts.
    FakeClockDriver(HeadEmulator& emulator, size_t otherWaits)
        : m_emulator(emulator), m_otherWaits(otherWaits)
    {
    }

    uint64_t Now() const { return m_clock.Now(); }
    void LandOn(uint64_t ms) { m_landmarks.insert(ms); }
    // The threads that wait besides the operation (a head connected or let go meanwhile).
    void SetOtherWaits(size_t n) { m_otherWaits = n; }

    // Runs op on a thread of its own, moving time until it returns; its result.
    template <class F> auto Run(F op)
    {
        std::atomic<bool> done{false};
        decltype(op()) result{};
        std::thread worker(
            [&]
            {
                result = op();
                done = true;
            });
        while (!done && !m_hung)
            Step(done);
        worker.join();
        return result;
    }
    // Moves time on to ms, everything due on the way answered.
    void RunUntil(uint64_t ms)
    {
        LandOn(ms);
        std::atomic<bool> done{false};
        while (Now() < ms && !m_hung)
            Step(done, 0);
        Step(done, 0, false);
    }

    static constexpr uint64_t kStepMs = 1000;

private:
    // Waits until what is due was sent and taken in, then (unless told not to) moves time one step.
    void Step(const std::atomic<bool>& done, size_t ownWaits = 1, bool move = true)
    {
        for (;;)
        {
            const size_t commands = m_emulator.Commands().size();
            if (!m_emulator.WaitUntilQuiet())
                return Hung("the head emulator never went quiet");
            const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(2);
            while (!done && SettledWaitCount() < m_otherWaits + ownWaits)
            {
                if (std::chrono::steady_clock::now() > end)
                    return Hung("the operation never waited");
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            if (done)
                return;
            if (m_emulator.Commands().size() == commands)
                break;
        }
        if (!move)
            return;
        const uint64_t now = Now();
        uint64_t next = now + kStepMs;
        for (uint64_t landmark : m_landmarks)
        {
            if (landmark <= now)
                continue;
            // One step ends just short of it, the next on it alone.
            next = now + 1 == landmark ? landmark : std::min(next, landmark - 1);
            break;
        }
        m_clock.Advance(next - now);
    }
    void Hung(const char* what)
    {
        ADD_FAILURE() << what;
        m_hung = true;
    }

    HeadEmulator& m_emulator;
    size_t m_otherWaits;
    FakeClock m_clock;
    std::set<uint64_t> m_landmarks;
    bool m_hung = false;
};

} // namespace kel::testkit
