// The idle watcher: the tracker's rule on the fake clock (idle time, busy ports, input), the
// watcher's arming, and the switch-off of a head on its port's lock with no box from its thread.
#include "HeadEmulator.h"
#include "app/IdleWatcher.h"
#include "dialogs/HeadDialogs.h"
#include "head/Head.h"
#include "ports/InstrumentDesc.h"
#include "ports/PortList.h"

#include "testkit/FakeClock.h"
#include "testkit/NoRealPorts.h"
#include "testkit/ScriptedPrompts.h"
#include "testkit/UiTest.h"
#include "testkit/VirtualSerial.h"
#include "win32/kobject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <vector>
#include <thread>

namespace
{

std::atomic<bool> g_busy{false};
std::atomic<DWORD> g_lastInput{0};
std::mutex g_firedLock;
std::vector<DWORD> g_fired; // the tick of each idle callback

BOOL BusyTest()
{
    return g_busy ? TRUE : FALSE;
}
void RecordingIdle()
{
    std::lock_guard<std::mutex> lock(g_firedLock);
    g_fired.push_back(::GetTickCount());
}
BOOL TestLastInput(DWORD* tick)
{
    *tick = g_lastInput;
    return TRUE;
}

class IdleTrackerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_busy = false;
        g_lastInput = 0;
        m_otherWaits = kel::SettledWaitCount();
        g_fired.clear();
        tracker.SetLastInputFunction(TestLastInput);
    }
    void TearDown() override { tracker.Stop(); }
    // Moves fake time on poll by poll for ms, each move once the tracker's thread waits for its
    // next poll, so that it makes every pass at the time it is due.
    void Run(DWORD ms)
    {
        for (DWORD moved = 0; moved < ms; moved += CUserIdleTracker::kPollMs)
        {
            ASSERT_TRUE(kel::testkit::WaitForSettledWaits(m_otherWaits + 1)) << "the tracker waits";
            clock.Advance(CUserIdleTracker::kPollMs);
        }
        ASSERT_TRUE(kel::testkit::WaitForSettledWaits(m_otherWaits + 1)) << "the tracker waits";
    }
    std::vector<DWORD> Fired()
    {
        std::lock_guard<std::mutex> lock(g_firedLock);
        return g_fired;
    }

    kel::testkit::FakeClock clock{1000000};
    CUserIdleTracker tracker;
    size_t m_otherWaits = 0; // waits blocked before the tracker starts
    static constexpr DWORD kSlack = 3 * CUserIdleTracker::kPollMs; // the polls' granularity
};

TEST_F(IdleTrackerTest, TheCallbackRunsOnceAfterTheIdleTimeThenTheTimeStartsAgain)
{
    const DWORD start = static_cast<DWORD>(clock.Now());
    tracker.SetCallbacks(5, BusyTest, RecordingIdle); // 300,000 ms
    ASSERT_EQ(tracker.Start(), 1);
    Run(290000);
    EXPECT_TRUE(Fired().empty());
    Run(330000);
    const std::vector<DWORD> fired = Fired();
    ASSERT_EQ(fired.size(), 2u);
    EXPECT_GT(fired[0] - start, 300000u);
    EXPECT_LE(fired[0] - start, 300000u + kSlack);
    EXPECT_GT(fired[1] - fired[0], 300000u); // the idle time started again
    EXPECT_LE(fired[1] - fired[0], 300000u + kSlack);
    tracker.Stop();
    EXPECT_FALSE(tracker.IsRunning());
}

TEST_F(IdleTrackerTest, InputAndBusyPortsKeepResettingTheIdleTime)
{
    tracker.SetCallbacks(1, BusyTest, RecordingIdle); // 60,000 ms
    ASSERT_EQ(tracker.Start(), 1);
    Run(40000);
    const DWORD input = static_cast<DWORD>(clock.Now());
    g_lastInput = input; // the user did something
    Run(70000);
    std::vector<DWORD> fired = Fired();
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_GT(fired[0] - input, 60000u);
    EXPECT_LE(fired[0] - input, 60000u + kSlack);

    g_busy = true; // a logging job runs on some port
    Run(200000);
    EXPECT_EQ(Fired().size(), 1u);
    const DWORD free = static_cast<DWORD>(clock.Now());
    g_busy = false;
    Run(70000);
    fired = Fired();
    ASSERT_EQ(fired.size(), 2u);
    EXPECT_GT(fired[1] - free, 60000u - kSlack);

    // A new rule takes effect without a restart.
    tracker.SetCallbacks(10, BusyTest, RecordingIdle);
    Run(400000);
    EXPECT_EQ(Fired().size(), 2u);
}

// A call of the loaded library by name.
template <class Call> Call LibraryCall(HMODULE module, LPCSTR name)
{
    return reinterpret_cast<Call>(reinterpret_cast<void (*)()>(::GetProcAddress(module, name)));
}

// Without the window system's input times the tracker takes IdleTrac's: started at Start, read at
// each poll, ended and freed at Stop.
TEST_F(IdleTrackerTest, WithoutTheWindowSystemsInputTimesIdleTracGivesThem)
{
    const HMODULE idleTrac = ::LoadLibrary("IdleTrac"); // held here too, to be read after Stop
    ASSERT_NE(idleTrac, nullptr);
    const auto setLastTick = LibraryCall<void (*)(uint32_t)>(idleTrac, "IdleTracSetLastTick");
    const auto inits = LibraryCall<int (*)()>(idleTrac, "IdleTracInits");
    const auto terms = LibraryCall<int (*)()>(idleTrac, "IdleTracTerms");
    ASSERT_TRUE(setLastTick && inits && terms);
    setLastTick(0);

    tracker.SetLastInputFunction(nullptr);
    tracker.SetCallbacks(1, BusyTest, RecordingIdle); // 60,000 ms
    ASSERT_EQ(tracker.Start(), 1);
    EXPECT_EQ(inits(), 1);
    Run(40000);
    const DWORD input = static_cast<DWORD>(clock.Now());
    setLastTick(input); // the user did something, as IdleTrac saw it
    Run(70000);
    const std::vector<DWORD> fired = Fired();
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_GT(fired[0] - input, 60000u);
    EXPECT_LE(fired[0] - input, 60000u + kSlack);

    tracker.Stop();
    EXPECT_EQ(terms(), 1);
    ::FreeLibrary(idleTrac);
}

TEST(IdleWatcher, DelaysAndArming)
{
    const int minutes[] = {0, 1, 5, 10, 20, 30, 45, 60};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(MaintenanceDelayMinutes(i), minutes[i]);
    EXPECT_EQ(MaintenanceDelayMinutes(-1), 0);
    EXPECT_EQ(MaintenanceDelayMinutes(8), 0);

    CIdleWatcher* watcher = CIdleWatcher::GetInstance();
    watcher->Arm(); // both 0: no thread
    EXPECT_EQ(watcher->GetTracker(), nullptr);
    watcher->m_nFilamentDelay = 5;
    watcher->m_nCemDelay = 10;
    watcher->Arm(); // the filament rule wins
    ASSERT_NE(watcher->GetTracker(), nullptr);
    EXPECT_TRUE(watcher->GetTracker()->IsRunning());
    EXPECT_EQ(watcher->GetTracker()->GetThreshold(), 300000u);
    EXPECT_EQ(watcher->GetTracker()->GetIdleCallback(), &CIdleWatcher::FilamentAndCemOff);
    watcher->m_nFilamentDelay = 0;
    watcher->Arm();
    EXPECT_EQ(watcher->GetTracker()->GetThreshold(), 600000u);
    EXPECT_EQ(watcher->GetTracker()->GetIdleCallback(), &CIdleWatcher::CemOff);
    watcher->m_nCemDelay = 0;
    watcher->Arm();
    EXPECT_EQ(watcher->GetTracker(), nullptr);
    CIdleWatcher::DestroyInstance();
}

// ---- Switching the heads off -------------------------------------------------------------------

class IdleSwitchOffTest : public kel::testkit::UiTest
{
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        CHeadDialogs::Install(); // the program's boxes: none may come from the idle thread
        CPortList::Destroy();
        CPortList::Instance().Refresh(); // the simulated instrument answers
        ASSERT_EQ(CPortList::Instance().ConnectByName("SOFT0"), 1);
        CPortList::Instance().CreatePortLocks();
        entry = CPortList::Instance().HoldByName("SOFT0");
        ASSERT_TRUE(entry && entry->GetDescriptor());
        head = entry->GetDescriptor()->GetHead();
        ASSERT_NE(head, nullptr);
    }
    void TearDown() override
    {
        entry.reset();
        CPortList::Destroy();
        CHead::SetDialogs(nullptr);
        CHead::SetAskPolicy(nullptr);
        UiTest::TearDown();
    }
    int FilamentOn()
    {
        int on = 0;
        head->IsFilamentOn(on);
        return on;
    }

    kel::testkit::ScriptedPrompts prompts; // any box fails the test
    std::shared_ptr<CPortEntry> entry;
    CHead* head = nullptr;
};

TEST_F(IdleSwitchOffTest, TheFilamentGoesOffQuietlyOnceThePortIsFree)
{
    ASSERT_TRUE(head->FilamentOn());
    ASSERT_EQ(FilamentOn(), 1);

    // A task holds the port: the idle thread waits for it before it touches the head. The task
    // lets the port go once both wait: it for its release, the idle thread for the port.
    const size_t otherWaits = kel::SettledWaitCount();
    HANDLE release = ::CreateEvent(nullptr, TRUE, FALSE, nullptr);
    std::atomic<bool> locked{false}, onWhileLocked{false};
    std::thread task(
        [&]
        {
            ::WaitForSingleObject(entry->GetPortLock(), INFINITE);
            locked = true;
            ::WaitForSingleObject(release, INFINITE);
            onWhileLocked = FilamentOn() == 1;
            ::ReleaseMutex(entry->GetPortLock());
        });
    while (!locked)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The user-interface thread waits as the layer's waits do: a box the idle thread asked for
    // would be shown (and fail the test) meanwhile.
    HANDLE idle = ::CreateThread(
        nullptr, 0,
        [](LPVOID) -> DWORD
        {
            CIdleWatcher::FilamentAndCemOff();
            return 0;
        },
        nullptr, 0, nullptr);
    ASSERT_NE(idle, nullptr);
    EXPECT_TRUE(kel::testkit::WaitForSettledWaits(otherWaits + 2)) << "the idle thread waits for the port";
    ::SetEvent(release);
    EXPECT_EQ(::WaitForSingleObject(idle, 20000), WAIT_OBJECT_0);
    ::CloseHandle(idle);
    task.join();
    ::CloseHandle(release);
    EXPECT_TRUE(onWhileLocked);
    EXPECT_EQ(FilamentOn(), 0);
    EXPECT_EQ(head->IsQuiet(), 0); // the head speaks again afterwards
}
TEST_F(IdleSwitchOffTest, AHeadOnAPortThatCameAfterTheLastRefreshIsSwitchedOffToo)
{
    // The list was refreshed before this port came: the idle callback refreshes it first.
    kel::testkit::VirtualNullModem modem;
    modem.RegisterAs(58);
    kel::testkit::HeadEmulator emu(modem);
    emu.SetSetting("FL", "1.00");
    ASSERT_EQ(CPortList::Instance().FindByName("COM58"), nullptr);
    std::thread idle([] { CIdleWatcher::FilamentAndCemOff(); });
    idle.join();
    EXPECT_NE(CPortList::Instance().FindByName("COM58"), nullptr);
    const auto sent = emu.Commands();
    EXPECT_NE(std::find(sent.begin(), sent.end(), "FL0.0"), sent.end());
}
} // namespace
