/*
 * Switches the heads' filament and multiplier off after the user has been idle for a set time.
 * CUserIdleTracker runs a polling thread that reads the last-input tick from the window system, or
 * from IdleTrac when no source is set. It treats a busy port as activity, and calls the idle
 * callback once the gap passes the threshold. CIdleWatcher turns the two maintenance delays into
 * one rule on one tracker. Its callbacks walk the program's port list: each serial or simulated
 * port's lock is taken, its head is reached through the port's descriptor (or a temporary one),
 * and the head is switched off with no boxes shown.
 */
#include "app/IdleWatcher.h"

#include "head/Head.h"
#include "ports/InstrumentDesc.h"
#include "ports/PortBindingRegistry.h"
#include "ports/PortList.h"

namespace
{
// Maintenance index to minutes: index 0 gives 0 (never), index 3 gives 10 minutes.
constexpr int kDelayMinutes[] = {0, 1, 5, 10, 20, 30, 45, 60};
constexpr DWORD kMsPerMinute = 60000;
// How long the idle thread waits for a port that a task is using before it passes over it.
constexpr DWORD kPortLockWaitMs = 10000;

// The default source: GetLastInputInfo gives the last input on the same tick clock as
// GetTickCount, so Run can compare the two directly.
BOOL WindowSystemLastInput(DWORD* tick)
{
    LASTINPUTINFO info{};
    info.cbSize = sizeof info;
    if (!::GetLastInputInfo(&info))
        return FALSE;
    *tick = info.dwTime;
    return TRUE;
}

// IdleTrac's calls (C linkage, no arguments).
using IdleTracInit = BOOL (*)();
using IdleTracLastTick = DWORD (*)();
using IdleTracTerm = void (*)();

// A call of IdleTrac by name; null when it has none.
template <class Call> Call IdleTracCall(HMODULE module, LPCSTR name)
{
    // GetProcAddress's result goes through a plain function pointer first, so the cast is always
    // from one function-pointer type to another; a missing name gives null.
    return reinterpret_cast<Call>(reinterpret_cast<void (*)()>(::GetProcAddress(module, name)));
}

// The loaded IdleTrac's last-input call; the source reads it through this, 0 once it is gone.
std::atomic<IdleTracLastTick> g_idleTracLastTick{nullptr};

// Reads the atomic each time, so after Stop clears it this reports tick 0 instead of calling into
// a freed library.
BOOL IdleTracLastInput(DWORD* tick)
{
    const IdleTracLastTick lastTick = g_idleTracLastTick.load();
    *tick = lastTick ? lastTick() : 0;
    return TRUE;
}

// Switches one descriptor's head off, quietly: a box asked for here would come from the idle
// thread.
void SwitchOff(CInstrumentDesc& desc, BOOL filament)
{
    // A descriptor without a head has nothing to switch off.
    CHead* head = desc.GetHead();
    if (!head)
        return;
    // The quiet scope ends when this function returns, so the head is quiet only for this one
    // switch-off.
    CHead::QuietScope quiet(*head);
    if (filament)
        desc.FilamentOffIfOn();
    else
        desc.CemOffIfOn();
}
} // namespace

// An index outside 0..7 gives 0, which Arm treats as "rule not set".
int MaintenanceDelayMinutes(int index)
{
    if (index < 0 || index >= static_cast<int>(std::size(kDelayMinutes)))
        return 0;
    return kDelayMinutes[index];
}

// ---- CUserIdleTracker ------------------------------------------------------------------------

CUserIdleTracker::CUserIdleTracker() : m_lastInput(WindowSystemLastInput) {}

CUserIdleTracker::~CUserIdleTracker()
{
    Stop();
}

void CUserIdleTracker::SetCallbacks(int minutes, BusyTestCallback busyTest, IdleCallback idleCallback)
{
    // Negative minutes count as 0. For example, 5 minutes gives 300,000 ms; a threshold of 0 makes
    // any elapsed time since the last activity count as idle.
    m_threshold = static_cast<DWORD>(minutes < 0 ? 0 : minutes) * kMsPerMinute;
    m_busyTest = busyTest;
    m_idleCallback = idleCallback;
}

int CUserIdleTracker::Start()
{
    // A second Start while the thread runs does nothing and still reports success.
    if (m_hThread)
        return 1;
    // The input source is null only when it was set so, or when Stop cleared IdleTrac's; IdleTrac
    // is then loaded again.
    if (!m_lastInput && !LoadIdleTrac())
        return 0;
    // An auto-reset event, not signalled at first; only Stop signals it.
    m_hStopEvent = ::CreateEvent(nullptr, FALSE, FALSE, nullptr);
    if (!m_hStopEvent)
        return 0;
    // Idle time is counted from the start, so input from before Start cannot make the first pass
    // fire at once.
    m_lastActivity = ::GetTickCount();
    m_hThread = ::CreateThread(nullptr, 0, ThreadProc, this, 0, nullptr);
    if (!m_hThread)
    {
        ::CloseHandle(m_hStopEvent);
        m_hStopEvent = nullptr;
        return 0;
    }
    ::SetThreadPriority(m_hThread, THREAD_PRIORITY_BELOW_NORMAL);
    return 1;
}

void CUserIdleTracker::Stop()
{
    if (m_hThread)
    {
        ::SetEvent(m_hStopEvent);
        ::WaitForSingleObject(m_hThread, INFINITE);
        ::CloseHandle(m_hThread);
        m_hThread = nullptr;
    }
    if (m_hStopEvent)
    {
        ::CloseHandle(m_hStopEvent);
        m_hStopEvent = nullptr;
    }
    if (m_bIdleTracLoaded)
    {
        // Both pointers are cleared before FreeLibrary, so neither this tracker nor
        // IdleTracLastInput can reach the unloaded code. The thread has already ended at this
        // point.
        m_lastInput = nullptr;
        g_idleTracLastTick = nullptr;
        if (const auto term = IdleTracCall<IdleTracTerm>(m_hIdleTrac, "IdleTrackerTerm"))
            term();
        ::FreeLibrary(m_hIdleTrac);
        m_hIdleTrac = nullptr;
        m_bIdleTracLoaded = FALSE;
    }
}

BOOL CUserIdleTracker::LoadIdleTrac()
{
    m_hIdleTrac = ::LoadLibrary("IdleTrac.dll");
    if (!m_hIdleTrac)
        return FALSE;
    // Set before the lookups, so that a failed load below undoes it together with the handle.
    m_bIdleTracLoaded = TRUE;
    const auto init = IdleTracCall<IdleTracInit>(m_hIdleTrac, "IdleTrackerInit");
    const auto lastTick = IdleTracCall<IdleTracLastTick>(m_hIdleTrac, "IdleTrackerGetLastTickCount");
    if (!init || !lastTick)
    {
        ::FreeLibrary(m_hIdleTrac);
        m_hIdleTrac = nullptr;
        m_bIdleTracLoaded = FALSE;
        return FALSE;
    }
    // Init runs before the last-tick call is published to the thread.
    init();
    g_idleTracLastTick = lastTick;
    m_lastInput = IdleTracLastInput;
    return TRUE;
}

DWORD WINAPI CUserIdleTracker::ThreadProc(LPVOID param)
{
    static_cast<CUserIdleTracker*>(param)->Run();
    return 0;
}

void CUserIdleTracker::Run()
{
    // Between passes the thread waits on the stop event, so Stop never waits out a whole poll.
    for (DWORD wait = 0; ::WaitForSingleObject(m_hStopEvent, wait) != WAIT_OBJECT_0; wait = kPollMs)
    {
        // A busy port counts as activity now. Otherwise the input tick is taken only when it is
        // later, in wrapping tick arithmetic: last activity 0xFFFFFF00 and input 0x00000100 differ
        // by +0x200, so the input is taken across the wrap.
        const DWORD now = ::GetTickCount();
        const BusyTestCallback busy = m_busyTest.load();
        DWORD input = 0;
        if (busy && busy())
            m_lastActivity = now;
        else if (m_lastInput(&input) && static_cast<int32_t>(input - m_lastActivity) > 0)
            m_lastActivity = input;
        const IdleCallback callback = m_idleCallback.load();
        // With a threshold of 300,000 ms, a last activity of 1,000 and now at 301,001, the gap is
        // 300,001, so the callback runs.
        if (static_cast<int32_t>(now - m_lastActivity) > static_cast<int32_t>(m_threshold.load()))
        {
            if (callback)
                callback();
            // A fresh tick after the callback means its own run time is not counted as idle. Port
            // lock waits can take up to 10 s per port. The next call comes only after another full
            // threshold.
            m_lastActivity = ::GetTickCount();
        }
    }
}

// ---- CIdleWatcher ----------------------------------------------------------------------------

CIdleWatcher* CIdleWatcher::s_instance = nullptr;

// Made on first use. After DestroyInstance, the next call makes a new watcher with both delays at
// 0.
CIdleWatcher* CIdleWatcher::GetInstance()
{
    if (!s_instance)
        s_instance = new CIdleWatcher;
    return s_instance;
}

void CIdleWatcher::DestroyInstance()
{
    delete s_instance;
    s_instance = nullptr;
}

CIdleWatcher::~CIdleWatcher()
{
    // Destroying the tracker runs Stop, which joins the thread before the watcher goes.
    m_pTracker.reset();
}

void CIdleWatcher::Arm()
{
    // Both delays at 0: the tracker is destroyed, which stops its thread.
    if (m_nCemDelay == 0 && m_nFilamentDelay == 0)
    {
        m_pTracker.reset();
        return;
    }
    // An existing tracker is only given the new rule; Start runs just when it is first made.
    const bool create = !m_pTracker;
    if (create)
        m_pTracker = std::make_unique<CUserIdleTracker>();
    // The filament rule wins when both delays are set. With multiplier 5 and filament 20, the
    // tracker fires at 20 minutes and switches both off; the 5 goes unused.
    if (m_nFilamentDelay != 0)
        m_pTracker->SetCallbacks(m_nFilamentDelay, IsAnyPortBusy, FilamentAndCemOff);
    else
        m_pTracker->SetCallbacks(m_nCemDelay, IsAnyPortBusy, CemOff);
    if (create)
        m_pTracker->Start();
}

BOOL CIdleWatcher::IsAnyPortBusy()
{
    CPortList& ports = CPortList::Instance();
    CPortBindingRegistry& bindings = CPortBindingRegistry::GetInstance();
    const int count = ports.GetCount();
    for (int i = 0; i < count; ++i)
    {
        // The entry is held for the test, so a refresh on another thread cannot free it meanwhile.
        const std::shared_ptr<CPortEntry> entry = ports.HoldAt(i);
        if (entry && bindings.IsRunning(entry.get()))
            return TRUE;
    }
    return FALSE;
}

void CIdleWatcher::FilamentAndCemOff()
{
    SwitchOffHeads(CPortList::Instance(), TRUE);
}

void CIdleWatcher::CemOff()
{
    SwitchOffHeads(CPortList::Instance(), FALSE);
}

void CIdleWatcher::SwitchOffHeads(CPortList& ports, BOOL filament)
{
    // Ports that came or went since the last look are found first.
    ports.Refresh();
    // By index and held: the list may be refreshed meanwhile.
    const int count = ports.GetCount();
    for (int i = 0; i < count; ++i)
    {
        const std::shared_ptr<CPortEntry> entry = ports.HoldAt(i);
        if (!entry)
            continue;
        // Only serial and simulated ports are visited; every other kind is passed over.
        const int state = entry->GetInstrumentState();
        if (state != CPortEntry::KIND_SERIAL && state != CPortEntry::KIND_SIMULATED)
            continue;
        // The port's lock first, so no task of the port monitor talks to this head meanwhile.
        const HANDLE lock = entry->GetPortLock();
        if (lock)
        {
            // WAIT_ABANDONED also leaves the mutex owned, so it is released below. On a timeout or
            // failure the port is skipped and its lock is not released.
            const DWORD got = ::WaitForSingleObject(lock, kPortLockWaitMs);
            if (got != WAIT_OBJECT_0 && got != WAIT_ABANDONED)
                continue;
        }
        const std::string connector = entry->GetConnector();
        if (std::shared_ptr<CInstrumentDesc> desc = entry->GetDescriptor())
        {
            // A connected descriptor is used as it is. An unconnected one is connected only for
            // the switch-off and disconnected again, so its state ends as it was found.
            if (desc->IsConnected())
                SwitchOff(*desc, filament);
            else if (desc->Connect(connector))
            {
                SwitchOff(*desc, filament);
                desc->Disconnect();
            }
        }
        else if (std::shared_ptr<CInstrumentDesc> temporary = CreateInstrumentDesc(state))
        {
            if (temporary->Connect(connector))
                SwitchOff(*temporary, filament);
            temporary->Disconnect();
        }
        if (lock)
            ::ReleaseMutex(lock);
    }
}
