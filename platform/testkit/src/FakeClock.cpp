#include "testkit/FakeClock.h"

#include "win32/clock.h"
#include "win32/kobject.h"

#include <chrono>
#include <thread>

namespace kel::testkit
{

FakeClock::FakeClock()
{
    UseFakeClock();
}

FakeClock::FakeClock(uint64_t startMs)
{
    UseFakeClock();
    SetFakeClock(startMs);
}

FakeClock::~FakeClock()
{
    UseRealClock();
}

uint64_t FakeClock::Now() const
{
    return ClockNowMs();
}

void FakeClock::Advance(uint64_t ms)
{
    AdvanceFakeClock(ms);
}

void FakeClock::Set(uint64_t ms)
{
    SetFakeClock(ms);
}

void FakeClock::SetWall(int64_t unixSeconds)
{
    SetFakeWallClock(unixSeconds);
}

bool WaitForSettledWaits(size_t count, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (SettledWaitCount() < count)
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

TimeoutScale::TimeoutScale(double scale)
{
    UseScaledClock(scale);
}

TimeoutScale::~TimeoutScale()
{
    UseRealClock();
}

} // namespace kel::testkit
