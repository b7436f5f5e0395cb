/*
 * Keeps one process-wide list of port entries: one for each COM port that QueryDosDevice reports,
 * plus one simulated entry when that is enabled, and refreshes the list on a background thread.
 * Each CPortEntry guards its fields with m_lock and holds an instrument descriptor that it shares
 * with whoever connects it. It also holds a Win32 mutex, the port lock, which tasks take while
 * they use the head, and m_headUse keeps connect, disconnect and the refresh's link test apart. A
 * refresh works on a copy of the entries and probes ports on one thread each, swaps in the kept
 * entries in one step, and parks the port locks of dropped entries by connector name so that a
 * port which comes back gets the same mutex. BeginRefresh runs the refresh on a Win32 thread and
 * folds requests that arrive meanwhile into one more pass, and listeners registered per owner
 * receive entry-changed and refresh-ended events.
 */
#include "ports/PortList.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <thread>
#include <utility>

#include <strings.h>

namespace
{
// Created on first use by Instance under InstanceLock, and cleared by Destroy.
CPortList* g_list = nullptr;
// Read by Build each time it runs; SetBuildWithSimulated writes it without InstanceLock, which is
// why it is atomic.
std::atomic<int> g_buildWithSimulated{1};

// A function-local static, so the mutex exists at the first call to Instance whatever the order of
// static initialization.
std::mutex& InstanceLock()
{
    static std::mutex lock;
    return lock;
}

// Takes a port lock without waiting: a task that holds it is using the head right now.
class PortLockTry
{
public:
    // A null handle counts as held but not owned, so an entry without a port lock never blocks a
    // probe and nothing is released for it.
    explicit PortLockTry(HANDLE lock) : m_lock(lock)
    {
        if (!lock)
            m_held = true;
        else
        {
            // A zero timeout returns at once, with WAIT_TIMEOUT when another thread owns the
            // mutex.
            const DWORD r = WaitForSingleObject(lock, 0);
            // An abandoned mutex, whose owner thread ended without releasing it, now belongs to
            // this thread, so it counts as held and is released like any other.
            m_held = r == WAIT_OBJECT_0 || r == WAIT_ABANDONED_0;
            m_owned = m_held;
        }
    }
    // Releases only a mutex this object acquired itself.
    ~PortLockTry()
    {
        if (m_owned)
            ReleaseMutex(m_lock);
    }
    PortLockTry(const PortLockTry&) = delete;
    PortLockTry& operator=(const PortLockTry&) = delete;
    bool Held() const { return m_held; }

private:
    HANDLE m_lock;
    bool m_held = false;
    bool m_owned = false;
};

// Exact, case-sensitive comparison of connector names.
bool Contains(const std::vector<std::string>& texts, const std::string& text)
{
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}
} // namespace

// ---- CPortEntry -------------------------------------------------------------------------------

CPortEntry::CPortEntry() = default;

// The entry closes its port lock unless ReleasePortLock has already handed the handle out and
// nulled m_hLock.
CPortEntry::~CPortEntry()
{
    if (m_hLock)
        CloseHandle(m_hLock);
}

void CPortEntry::ShowInfo()
{
    if (auto desc = GetDescriptor())
        desc->ShowInfo();
}

// Returns 1 on success and 0 when the entry is unavailable, when no descriptor can be created, or
// when the descriptor's Connect fails.
int CPortEntry::Connect(const std::string& connector)
{
    // The head is connected without the entry's lock held: identifying it takes the line's time,
    // and the list is read meanwhile (a box the head layer shows keeps the window's messages going).
    // A refresh leaves the entry's head alone meanwhile.
    std::lock_guard use(m_headUse);
    // A local shared copy keeps the descriptor alive while m_lock is released across Connect, even
    // if something resets m_pDesc meanwhile.
    std::shared_ptr<CInstrumentDesc> desc;
    bool created = false;
    {
        std::lock_guard guard(m_lock);
        desc = m_pDesc;
        if (!desc)
        {
            // Only an entry without a descriptor is refused for being unavailable; an existing
            // descriptor is connected again as it is.
            if (!m_bAvailable)
                return 0;
            // The descriptor's type is the one the last probe recorded in m_nDescType.
            desc = CreateInstrumentDesc(m_nDescType);
            if (!desc)
                return 0;
            created = true;
            m_pDesc = desc;
            m_bAvailable = 1;
        }
        // The entry's current kind is passed on at every connect, not only when the descriptor is
        // created.
        desc->SetKind(m_nKind);
    }
    const int result = desc->Connect(connector) ? 1 : 0;
    std::lock_guard guard(m_lock);
    m_bConnected = result;
    m_strStatus = result ? "connected" : "disconnected";
    // On failure only a descriptor this call created is dropped, and only if nobody installed
    // another one meanwhile; a descriptor that already existed stays for a later attempt.
    if (!result && created && m_pDesc == desc)
        m_pDesc.reset();
    return result;
}

// Always returns 1. The fields read as disconnected under m_lock before the descriptor's
// Disconnect runs outside the lock.
int CPortEntry::Disconnect()
{
    std::lock_guard use(m_headUse);
    std::shared_ptr<CInstrumentDesc> desc;
    {
        std::lock_guard guard(m_lock);
        desc = std::move(m_pDesc);
        m_pDesc.reset();
        // Only an entry that had a descriptor is marked available again.
        if (desc)
            m_bAvailable = 1;
        m_bConnected = 0;
        m_strStatus = "disconnected";
    }
    if (desc)
        desc->Disconnect();
    return 1;
}

// A simulated entry is always available, and any kind other than serial never is.
int CPortEntry::IsAvailable()
{
    const int kind = GetKind();
    if (kind == KIND_SIMULATED)
        return 1;
    if (kind != KIND_SERIAL)
        return 0;
    // The device-namespace form of the name also reaches ports numbered 10 and up. Because it
    // opens with share mode 0, a port held open elsewhere reads as unavailable.
    const std::string path = "\\\\.\\" + GetConnector();
    HANDLE h = CreateFile(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return 0;
    CloseHandle(h);
    return 1;
}

// Copies the live descriptor's kind into m_nDescType, so the value outlives the descriptor. A 0
// means no instrument, which is the value ResetToNoInstrument writes and refresh step 2 drops.
int CPortEntry::GetInstrumentState()
{
    std::lock_guard guard(m_lock);
    if (m_pDesc)
        m_nDescType = m_pDesc->GetKind();
    return m_nDescType;
}

// 0 when the entry has no descriptor.
int CPortEntry::IsInstrumentConnected()
{
    auto desc = GetDescriptor();
    return desc ? desc->IsConnected() : 0;
}

// Needs the DSR test enabled through SetDsrTest with a device handle and a descriptor present; any
// failure, including a failing GetCommModemStatus, reads as 0.
int CPortEntry::IsDsrOn()
{
    std::lock_guard guard(m_lock);
    if (!m_pDesc || !m_bDsrTest || !m_hDevice)
        return 0;
    DWORD status = 0;
    if (!GetCommModemStatus(m_hDevice, &status))
        return 0;
    return (status & MS_DSR_ON) ? 1 : 0;
}

// Probes with a fresh descriptor of the given type that is never stored in m_pDesc. On success it
// records the name, the id string and the descriptor's kind, then disconnects either way, and
// returns 1 only when an id string was read.
int CPortEntry::Probe(int type)
{
    std::shared_ptr<CInstrumentDesc> desc = CreateInstrumentDesc(type);
    if (!desc)
        return 0;
    // A probe asks the user nothing: it may run on the idle tracker's thread.
    CHead* head = desc->CreateHead();
    head->SetQuiet(1);
    std::string connector;
    {
        std::lock_guard guard(m_lock);
        // A cancel that comes before the head is published is caught here, and one that comes
        // after reaches the head through m_pProbeHead.
        if (m_bProbeCancelled)
            return 0;
        // Published under m_lock so CancelProbe can call Cancel on the head while Connect blocks.
        m_pProbeHead = head;
        connector = m_strConnector;
    }
    int result = 0;
    if (desc->Connect(connector))
    {
        std::string text;
        if (desc->GetIdString(text))
        {
            std::lock_guard guard(m_lock);
            m_strName = "KEL";
            m_strInstrument = text;
            m_nDescType = desc->GetKind();
            result = 1;
        }
    }
    // Disconnected whether or not the probe found a head.
    desc->Disconnect();
    std::lock_guard guard(m_lock);
    // Cleared under m_lock while the descriptor is still held, so CancelProbe touches the head
    // only while the probe holds the descriptor.
    m_pProbeHead = nullptr;
    m_bConnected = 0;
    return result;
}

// Sets the cancel flag, which nothing shown clears, and interrupts a probe that is under way
// through its head.
void CPortEntry::CancelProbe()
{
    std::lock_guard guard(m_lock);
    m_bProbeCancelled = 1;
    if (m_pProbeHead)
        m_pProbeHead->Cancel();
}

int CPortEntry::ProbeSerialHead()
{
    return Probe(KIND_SERIAL);
}

int CPortEntry::ProbeSoftInstrument()
{
    return Probe(KIND_SIMULATED);
}

// m_bProbing is written by the list's refresh (ProbeThreads, RefreshWith, BeginRefresh), not by
// Probe.
int CPortEntry::IsProbing() const
{
    return m_bProbing;
}

// Leaves the descriptor, availability and port lock alone. m_nDescType 0 makes GetInstrumentState
// report no instrument once the descriptor is gone.
void CPortEntry::ResetToNoInstrument()
{
    std::lock_guard guard(m_lock);
    m_nKind = KIND_SERIAL;
    m_nDescType = 0;
    m_strName = "NoInstrument";
    m_strInstrument = "None";
    m_strStatus = "Unknown";
}

// Each generated getter and setter takes m_lock, so a field read from another thread is never
// torn; the int variant takes its value by copy.
#define KEL_ENTRY_FIELD(Type, Get, Set, field)                                                               \
    Type CPortEntry::Get() const                                                                             \
    {                                                                                                        \
        std::lock_guard guard(m_lock);                                                                       \
        return field;                                                                                        \
    }                                                                                                        \
    void CPortEntry::Set(const Type& value)                                                                  \
    {                                                                                                        \
        std::lock_guard guard(m_lock);                                                                       \
        field = value;                                                                                       \
    }
#define KEL_ENTRY_WORD(Get, Set, field)                                                                      \
    int CPortEntry::Get() const                                                                              \
    {                                                                                                        \
        std::lock_guard guard(m_lock);                                                                       \
        return field;                                                                                        \
    }                                                                                                        \
    void CPortEntry::Set(int value)                                                                          \
    {                                                                                                        \
        std::lock_guard guard(m_lock);                                                                       \
        field = value;                                                                                       \
    }

KEL_ENTRY_FIELD(std::string, GetName, SetName, m_strName)
KEL_ENTRY_FIELD(std::string, GetInstrument, SetInstrument, m_strInstrument)
KEL_ENTRY_FIELD(std::string, GetConnector, SetConnector, m_strConnector)
KEL_ENTRY_FIELD(std::string, GetStatus, SetStatus, m_strStatus)
KEL_ENTRY_WORD(GetKind, SetKind, m_nKind)
KEL_ENTRY_WORD(GetAvailable, SetAvailable, m_bAvailable)
KEL_ENTRY_WORD(GetDescType, SetDescType, m_nDescType)
#undef KEL_ENTRY_FIELD
#undef KEL_ENTRY_WORD

int CPortEntry::GetConnected() const
{
    std::lock_guard guard(m_lock);
    return m_bConnected;
}

// The returned copy keeps the descriptor alive after m_lock is released, even if the entry drops
// it.
std::shared_ptr<CInstrumentDesc> CPortEntry::GetDescriptor() const
{
    std::lock_guard guard(m_lock);
    return m_pDesc;
}

// The handle stays owned by the entry; the caller must not close it.
HANDLE CPortEntry::GetPortLock() const
{
    std::lock_guard guard(m_lock);
    return m_hLock;
}

// Setting a different handle closes the old one, while setting the same handle again keeps it
// open.
void CPortEntry::SetPortLock(HANDLE lock)
{
    std::lock_guard guard(m_lock);
    if (m_hLock && m_hLock != lock)
        CloseHandle(m_hLock);
    m_hLock = lock;
}

// Hands ownership to the caller; the destructor no longer closes this handle.
HANDLE CPortEntry::ReleasePortLock()
{
    std::lock_guard guard(m_lock);
    HANDLE lock = m_hLock;
    m_hLock = nullptr;
    return lock;
}

// The device handle is only read by IsDsrOn; the entry neither opens nor closes it.
void CPortEntry::SetDsrTest(int flag, HANDLE device)
{
    std::lock_guard guard(m_lock);
    m_bDsrTest = flag;
    m_hDevice = device;
}

// ---- CPortList --------------------------------------------------------------------------------

// Probes on threads of their own, one a port; the owner waits for them all. While a probe runs
// the list can cancel it. Once a probe has returned its entry is no longer being probed, and
// then done is called.
class CPortList::ProbeThreads
{
public:
    ProbeThreads(CPortList& list, std::function<void()> done) : m_list(list), m_done(std::move(done)) {}
    ~ProbeThreads() { Wait(); }
    ProbeThreads(const ProbeThreads&) = delete;
    ProbeThreads& operator=(const ProbeThreads&) = delete;

    // The flag is set and the entry registered before the thread exists, so CancelProbes reaches a
    // probe that has not begun yet.
    void Start(const std::shared_ptr<CPortEntry>& entry, std::atomic<int>& probing,
               std::function<void()> probe)
    {
        probing = 1;
        m_list.TrackProbe(entry);
        m_threads.emplace_back(
            [this, entry, &probing, probe = std::move(probe)]
            {
                // Runs on the new thread; the captured shared_ptr keeps the entry alive even after
                // the list drops it.
                probe();
                m_list.UntrackProbe(entry);
                probing = 0;
                // Called after the flag clears, so a listener already sees the entry as no longer
                // probing.
                m_done();
            });
    }
    // Joins every thread started since the last Wait, after which Start can be used again. The
    // destructor calls it too, so no joinable std::thread is ever destroyed, which would call
    // std::terminate.
    void Wait()
    {
        for (std::thread& t : m_threads)
            t.join();
        m_threads.clear();
    }

private:
    CPortList& m_list;
    std::function<void()> m_done;
    std::vector<std::thread> m_threads;
};

// Holds the list's critical section for a scope; Win32 critical sections are re-entrant on one
// thread. Where both are held, the list's section is taken before an entry's m_lock.
class CPortList::Guard
{
public:
    explicit Guard(CPortList& list) : m_cs(&list.m_cs) { EnterCriticalSection(m_cs); }
    ~Guard() { LeaveCriticalSection(m_cs); }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

private:
    CRITICAL_SECTION* m_cs;
};

// The list is created on first call, and the reference stays valid until Destroy.
CPortList& CPortList::Instance()
{
    std::lock_guard guard(InstanceLock());
    if (!g_list)
        g_list = new CPortList();
    return *g_list;
}

// The pointer is taken out under InstanceLock and deleted outside it, so the destructor's waits
// for the refresh thread never hold InstanceLock; a later Instance builds a new list.
void CPortList::Destroy()
{
    CPortList* list = nullptr;
    {
        std::lock_guard guard(InstanceLock());
        list = g_list;
        g_list = nullptr;
    }
    delete list;
}

// Cancels the live list's probes without destroying it, and a refresh thread whose pass ends after
// this does not start another.
void CPortList::BeginShutdown()
{
    std::lock_guard guard(InstanceLock());
    if (g_list)
        g_list->CancelProbes();
}

// The idle event is manual-reset and starts signalled, meaning no refresh runs. Build fills the
// entries without probing them or creating port locks.
CPortList::CPortList()
{
    InitializeCriticalSection(&m_cs);
    m_hRefreshIdle = CreateEvent(nullptr, TRUE, TRUE, nullptr);
    Build();
}

CPortList::~CPortList()
{
    // A refresh under way ends first; its probes are not waited out.
    CancelProbes();
    // The idle event is set by the refresh thread once it stops looping; the thread handle is
    // joined afterwards.
    WaitForRefresh(INFINITE);
    if (m_hRefreshThread)
    {
        WaitForSingleObject(m_hRefreshThread, INFINITE);
        CloseHandle(m_hRefreshThread);
    }
    if (m_hRefreshIdle)
        CloseHandle(m_hRefreshIdle);
    // Parking first moves every port lock into m_parkedLocks, so each handle is closed once below,
    // and entries still held elsewhere no longer own one.
    for (auto& entry : m_entries)
        ParkLock(*entry);
    m_entries.clear();
    for (auto& [connector, lock] : m_parkedLocks)
        CloseHandle(lock);
    DeleteCriticalSection(&m_cs);
}

// Reads a list of null-terminated names that ends at an empty name or at length, as QueryDosDevice
// returns it. It keeps names that begin with COM in any case and have more after it, with atoi of
// the rest at least 1. For example COM3, LPT1, com12 gives 3 and 12, and COMx gives 0 and is
// dropped; order and duplicates are kept.
std::vector<int> CPortList::ParsePortNames(const char* names, size_t length)
{
    std::vector<int> numbers;
    size_t pos = 0;
    while (pos < length && names[pos] != '\0')
    {
        // strnlen bounds each name by what remains of length, so a last name without its null is
        // never read past the buffer.
        const std::string name(names + pos, strnlen(names + pos, length - pos));
        pos += name.size() + 1;
        if (name.size() <= 3 || strncasecmp(name.c_str(), "COM", 3) != 0)
            continue;
        const int n = std::atoi(name.c_str() + 3);
        if (n >= 1)
            numbers.push_back(n);
    }
    return numbers;
}

std::vector<int> CPortList::EnumeratePorts()
{
    // A failing QueryDosDevice, for example with a buffer too small for the names, yields an empty
    // port list.
    std::vector<char> buffer(65535);
    const DWORD length = QueryDosDevice(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0)
    {
        std::printf("Failed in call to QueryDosDevice, GetLastError:%d\n", static_cast<int>(GetLastError()));
        return {};
    }
    return ParsePortNames(buffer.data(), length);
}

// Rebuilds without probing: one serial entry for each enumerated port without a port lock, and the
// simulated entry at the end when enabled.
void CPortList::Build()
{
    Guard guard(*this);
    m_entries.clear();
    m_bSimulatedAdded = 0;
    for (int n : EnumeratePorts())
    {
        auto entry = std::make_shared<CPortEntry>();
        entry->m_strConnector = "COM" + std::to_string(n);
        m_entries.push_back(entry);
    }
    if (!g_buildWithSimulated)
        return;
    m_bSimulatedAdded = 1;
    auto soft = std::make_shared<CPortEntry>();
    soft->m_nKind = CPortEntry::KIND_SIMULATED;
    soft->m_nDescType = 2;
    soft->m_strName = "KEL";
    soft->m_strInstrument = "ZOLKEL100_DUMMY";
    soft->m_strConnector = "SOFT0";
    m_entries.push_back(soft);
}

// The walk's position lives in the list, so one First/Next walk runs at a time, and a refresh's
// swap resets it to 0.
CPortEntry* CPortList::First()
{
    Guard guard(*this);
    m_cursor = 0;
    return m_entries.empty() ? nullptr : m_entries[m_cursor++].get();
}

CPortEntry* CPortList::Next()
{
    Guard guard(*this);
    return m_cursor < m_entries.size() ? m_entries[m_cursor++].get() : nullptr;
}

// The raw pointer stays valid only while something still holds the entry; HoldAt returns a
// shared_ptr that does.
CPortEntry* CPortList::GetAt(int index)
{
    return HoldAt(index).get();
}

std::shared_ptr<CPortEntry> CPortList::HoldAt(int index)
{
    Guard guard(*this);
    if (index < 0 || static_cast<size_t>(index) >= m_entries.size())
        return nullptr;
    return m_entries[static_cast<size_t>(index)];
}

int CPortList::GetCount()
{
    Guard guard(*this);
    return static_cast<int>(m_entries.size());
}

// The caller holds the list Guard; each entry's m_lock is taken in turn through GetConnector, and
// the first match wins.
std::shared_ptr<CPortEntry> CPortList::FindLocked(const std::string& connector)
{
    for (auto& entry : m_entries)
        if (entry->GetConnector() == connector)
            return entry;
    return nullptr;
}

CPortEntry* CPortList::FindByName(const std::string& connector)
{
    return HoldByName(connector).get();
}

std::shared_ptr<CPortEntry> CPortList::HoldByName(const std::string& connector)
{
    Guard guard(*this);
    return FindLocked(connector);
}

// The entry still owns the returned handle.
HANDLE CPortList::GetPortLock(const std::string& connector)
{
    Guard guard(*this);
    auto entry = FindLocked(connector);
    return entry ? entry->GetPortLock() : nullptr;
}

int CPortList::IsConnected(const std::string& connector)
{
    auto entry = HoldByName(connector);
    return entry ? entry->GetConnected() : 0;
}

// Writes the connector of the first serial entry that is available and not connected; on 0 the
// argument is left unchanged.
int CPortList::FindFreeSerial(std::string& connector)
{
    Guard guard(*this);
    for (auto& entry : m_entries)
    {
        std::lock_guard fields(entry->m_lock);
        if (entry->m_nKind == CPortEntry::KIND_SERIAL && entry->m_bAvailable && !entry->m_bConnected)
        {
            connector = entry->m_strConnector;
            return 1;
        }
    }
    return 0;
}

// Installs a descriptor that was connected elsewhere; an unknown connector is ignored.
void CPortList::MarkConnected(std::shared_ptr<CInstrumentDesc> desc, const std::string& connector)
{
    auto entry = HoldByName(connector);
    if (!entry)
        return;
    std::lock_guard fields(entry->m_lock);
    entry->m_pDesc = std::move(desc);
    entry->m_bConnected = 1;
    entry->m_bAvailable = 1;
}

void CPortList::MarkDisconnected(const std::string& connector)
{
    auto entry = HoldByName(connector);
    if (!entry)
        return;
    std::lock_guard fields(entry->m_lock);
    entry->m_pDesc.reset();
    entry->m_bConnected = 0;
    entry->m_bAvailable = 1;
}

// 0 for an unknown or unavailable connector, and 1 for one already connected, without connecting
// it again.
int CPortList::ConnectByName(const std::string& connector)
{
    auto entry = HoldByName(connector);
    if (!entry || !entry->GetAvailable())
        return 0;
    if (entry->GetConnected())
        return 1;
    return entry->Connect(connector);
}

// Returns 1 when there is nothing to do: the connector is unknown, unavailable or not connected.
int CPortList::DisconnectByName(const std::string& connector)
{
    auto entry = HoldByName(connector);
    if (!entry || !entry->GetAvailable() || !entry->GetConnected())
        return 1;
    return entry->Disconnect();
}

// 0 also for an unknown connector or one that is not serial.
int CPortList::IsSerialFree(const std::string& connector)
{
    Guard guard(*this);
    for (auto& entry : m_entries)
    {
        std::lock_guard fields(entry->m_lock);
        if (entry->m_nKind == CPortEntry::KIND_SERIAL && entry->m_strConnector == connector)
            return entry->m_bAvailable && !entry->m_bConnected ? 1 : 0;
    }
    return 0;
}

// Takes effect at the next Build, and the constructor is the only caller shown.
void CPortList::SetBuildWithSimulated(int flag)
{
    g_buildWithSimulated = flag ? 1 : 0;
}

// This flag decides whether probes fall back to the simulated instrument.
int CPortList::HasSimulatedEntries()
{
    Guard guard(*this);
    return m_bSimulatedAdded;
}

void CPortList::SetSimulatedEntries(int flag)
{
    Guard guard(*this);
    m_bSimulatedAdded = flag;
}

int CPortList::ProbeEntry(CPortEntry& entry)
{
    return Reprobe(entry, HasSimulatedEntries());
}

// A connected entry is left alone and counts as found. Otherwise the serial probe runs first and
// the simulated one only when allowed, and the result is 1 when either finds a head.
int CPortList::Reprobe(CPortEntry& entry, int simulated)
{
    {
        std::lock_guard fields(entry.m_lock);
        if (entry.m_pDesc)
        {
            if (entry.m_bConnected)
                return 1;
            // Whoever still holds the descriptor keeps it; the entry lets go.
            entry.m_pDesc.reset();
        }
    }
    int result = entry.ProbeSerialHead();
    if (!result && simulated)
        result = entry.ProbeSoftInstrument();
    return result;
}

// The flag stays set, so TrackProbe cancels any probe registered afterwards at once.
void CPortList::CancelProbes()
{
    std::lock_guard guard(m_probesLock);
    m_bProbesCancelled = 1;
    for (const std::shared_ptr<CPortEntry>& entry : m_probed)
        entry->CancelProbe();
}

void CPortList::TrackProbe(const std::shared_ptr<CPortEntry>& entry)
{
    std::lock_guard guard(m_probesLock);
    m_probed.push_back(entry);
    if (m_bProbesCancelled)
        entry->CancelProbe();
}

void CPortList::UntrackProbe(const std::shared_ptr<CPortEntry>& entry)
{
    std::lock_guard guard(m_probesLock);
    const auto at = std::find(m_probed.begin(), m_probed.end(), entry);
    if (at != m_probed.end())
        m_probed.erase(at);
}

// Unlike Reprobe it does not look at the descriptor, and on failure it resets the entry to no
// instrument so that step 2 drops it.
void CPortList::ProbeNew(CPortEntry& entry, int simulated)
{
    int found = entry.ProbeSerialHead();
    if (!found && simulated)
        found = entry.ProbeSoftInstrument();
    if (!found)
        entry.ResetToNoInstrument();
}

// The port lock goes into m_parkedLocks under the entry's connector, so a later entry for the same
// port is given the same mutex that tasks may still wait on.
void CPortList::ParkLock(CPortEntry& entry)
{
    HANDLE lock = entry.ReleasePortLock();
    if (!lock)
        return;
    const std::string connector = entry.GetConnector();
    Guard guard(*this);
    m_parkedLocks.emplace_back(connector, lock);
}

// Builds an entry outside the list; nothing is added to m_entries here.
std::shared_ptr<CPortEntry> CPortList::NewSerialEntry(int number)
{
    auto entry = std::make_shared<CPortEntry>();
    entry->m_strConnector = "COM" + std::to_string(number);
    Guard guard(*this);
    auto parked = std::find_if(m_parkedLocks.begin(), m_parkedLocks.end(),
                               [&](const auto& p) { return p.first == entry->m_strConnector; });
    if (parked != m_parkedLocks.end())
    {
        // A port that comes back waits on the lock its earlier entry had.
        entry->m_hLock = parked->second;
        m_parkedLocks.erase(parked);
    }
    else
        entry->m_hLock = CreateMutex(nullptr, FALSE, nullptr);
    return entry;
}

// Runs synchronously on the caller's thread with no listener.
void CPortList::Refresh()
{
    RefreshWith(nullptr);
}

void CPortList::RefreshWith(const RefreshListener& notify)
{
    // Probe threads copy this lambda but it refers to notify by reference, which holds because
    // every probe is joined before RefreshWith returns.
    auto changed = [&notify](RefreshEvent event)
    {
        if (notify)
            notify(event);
    };
    // Whole refreshes never overlap, whether they come from Refresh or from the background thread.
    std::lock_guard run(m_refreshRun);
    // The walk runs on a copy, so the list's critical section is not held across probes and link
    // tests.
    std::vector<std::shared_ptr<CPortEntry>> entries;
    int simulated = 0;
    {
        Guard guard(*this);
        entries = m_entries;
        simulated = m_bSimulatedAdded;
    }

    // Step 1: examine the entries in list order. A port without a connected head is examined and
    // probed on a thread of its own (under its port lock); the walk goes on at once.
    ProbeThreads probes(*this, [&changed] { changed(kEntryChanged); });
    // Connectors examined here are not probed again in step 3.
    std::vector<std::string> examined;
    for (const std::shared_ptr<CPortEntry>& held : entries)
    {
        CPortEntry& entry = *held;
        examined.push_back(entry.GetConnector());
        if (!entry.GetDescriptor())
        {
            probes.Start(held, entry.m_bProbing,
                         [this, held, simulated, changed]
                         {
                             // The port lock is held for the whole probe so no task starts using
                             // the port midway.
                             PortLockTry port(held->GetPortLock());
                             // A task that holds the port, or a head connected meanwhile, is
                             // left alone.
                             if (!port.Held() || held->GetDescriptor())
                                 return;
                             // Opens and closes the port to see whether it is there.
                             const int available = held->IsAvailable();
                             {
                                 std::lock_guard fields(held->m_lock);
                                 held->m_bAvailable = available;
                                 held->m_bConnected = 0;
                                 held->m_strStatus = "disconnected";
                             }
                             changed(kEntryChanged);
                             // A failed ProbeNew leaves m_nDescType 0, and step 2 then drops the
                             // entry.
                             if (available)
                                 ProbeNew(*held, simulated);
                         });
            continue;
        }

        bool reprobe = false;
        {
            // Not while the head is being connected or disconnected, nor while a task uses it.
            std::unique_lock use(entry.m_headUse, std::try_to_lock);
            PortLockTry port(entry.GetPortLock());
            if (!use || !port.Held())
                continue; // in use: connected, and it stays as it is
            // Read again once the locks are held.
            std::shared_ptr<CInstrumentDesc> desc = entry.GetDescriptor();
            if (!desc)
                continue; // disconnected meanwhile: the next refresh looks at it
            int linked = 0;
            int dsrTest = 0;
            {
                std::lock_guard fields(entry.m_lock);
                dsrTest = entry.m_bDsrTest;
            }
            // The DSR line is tested when configured; otherwise the descriptor's own link test
            // runs.
            if (dsrTest)
                linked = entry.IsDsrOn();
            else if (CHead* head = desc->GetHead())
            {
                // The link test asks no questions from here: it runs off the window's thread.
                CHead::QuietScope quiet(*head);
                linked = desc->IsConnected();
            }
            if (linked)
            {
                // Read before m_lock is taken and stored under it.
                const std::string state = desc->GetStateText();
                std::lock_guard fields(entry.m_lock);
                entry.m_bAvailable = 1;
                entry.m_bConnected = 1;
                entry.m_strStatus = state;
            }
            else
            {
                // Busy from here: the entry is probed again or let go.
                entry.m_bProbing = 1;
                {
                    std::lock_guard fields(entry.m_lock);
                    entry.m_bConnected = 0;
                }
                // A port that still opens is probed again; one that does not is disconnected and
                // reset so that step 2 drops it.
                reprobe = entry.IsAvailable() != 0;
                if (!reprobe)
                {
                    entry.Disconnect();
                    entry.ResetToNoInstrument();
                    entry.m_bProbing = 0;
                    changed(kEntryChanged);
                    // The entries behind this one wait for the next refresh.
                    break;
                }
            }
        }
        // Reached for a linked entry and for one about to be probed again.
        changed(kEntryChanged);
        if (reprobe)
            probes.Start(held, entry.m_bProbing,
                         [this, held, simulated]
                         {
                             // If a task took the port meanwhile, the entry keeps its descriptor,
                             // marked not connected.
                             PortLockTry port(held->GetPortLock());
                             if (!port.Held())
                                 return;
                             // Reprobe lets go of the descriptor before probing, so a failure
                             // leaves the entry without one.
                             if (!Reprobe(*held, simulated))
                             {
                                 std::lock_guard fields(held->m_lock);
                                 held->m_pDesc.reset();
                                 held->ResetToNoInstrument();
                             }
                         });
    }
    // Every step-1 thread is joined before step 2 reads the states.
    probes.Wait();

    // Step 2 decides which entries stay; step 3 probes the ports that have appeared since: ports
    // neither in the list after step 2 nor examined by this refresh (a port that has just failed
    // its probe is not asked again).
    {
        // Copied again so step 2 judges the list as it stands now.
        Guard guard(*this);
        entries = m_entries;
    }
    std::vector<bool> keep;
    std::vector<std::string> staying;
    for (const std::shared_ptr<CPortEntry>& entry : entries)
    {
        // An entry stays only if it is available and has an instrument type recorded.
        keep.push_back(entry->GetAvailable() && entry->GetInstrumentState());
        if (keep.back())
            staying.push_back(entry->GetConnector());
    }
    std::vector<std::shared_ptr<CPortEntry>> appearing;
    std::vector<std::string> named;
    for (int n : EnumeratePorts())
    {
        const std::string connector = "COM" + std::to_string(n);
        // named skips a port number the enumeration reports twice.
        if (Contains(staying, connector) || Contains(examined, connector) || Contains(named, connector))
            continue;
        named.push_back(connector);
        std::shared_ptr<CPortEntry> entry = NewSerialEntry(n);
        appearing.push_back(entry);
        probes.Start(entry, entry->m_bProbing,
                     [this, entry, simulated]
                     {
                         // A new entry checks availability before taking its port lock, so its
                         // status is set even when a task holds the port.
                         const int available = entry->IsAvailable();
                         {
                             std::lock_guard fields(entry->m_lock);
                             entry->m_bAvailable = available;
                             entry->m_strStatus = "disconnected";
                         }
                         PortLockTry port(entry->GetPortLock());
                         if (available && port.Held())
                             ProbeNew(*entry, simulated);
                     });
    }
    probes.Wait();

    // The list changes once, after every probe: entries dropped, the new ports with a head appended
    // at the end.
    std::vector<std::shared_ptr<CPortEntry>> kept;
    std::vector<std::shared_ptr<CPortEntry>> dropped;
    // keep was filled in the same order as entries, so index i matches.
    for (size_t i = 0; i < entries.size(); ++i)
        (keep[i] ? kept : dropped).push_back(entries[i]);
    for (const std::shared_ptr<CPortEntry>& entry : appearing)
        (entry->GetInstrumentState() ? kept : dropped).push_back(entry);
    {
        Guard guard(*this);
        // One swap under the Guard; dropped entries live on for whoever holds them.
        m_entries.swap(kept);
        m_cursor = 0;
    }
    for (const std::shared_ptr<CPortEntry>& entry : dropped)
        ParkLock(*entry);
    // Entries behind a walk that ended early were marked by BeginRefresh and not looked at.
    for (const std::shared_ptr<CPortEntry>& entry : kept)
        entry->m_bProbing = 0;
    // Sent after the swap, so listeners read the new list.
    changed(kRefreshEnded);
}

// Starts a background refresh, or asks the running one for another pass. A non-null owner
// registers its listener, replacing any earlier one for that owner.
void CPortList::BeginRefresh(const void* owner, RefreshListener listener)
{
    {
        // From now on the ports to be probed are busy: nobody connects them under the probe.
        Guard guard(*this);
        for (const std::shared_ptr<CPortEntry>& entry : m_entries)
            if (!entry->GetDescriptor())
                entry->m_bProbing = 1;
    }
    std::lock_guard lock(m_background);
    if (owner)
        m_listeners[owner] = std::move(listener);
    if (m_bRefreshRunning)
    {
        m_bRefreshAgain = 1;
        return;
    }
    if (m_hRefreshThread)
    {
        // The last refresh's thread has ended its work and is only returning.
        WaitForSingleObject(m_hRefreshThread, INFINITE);
        CloseHandle(m_hRefreshThread);
        m_hRefreshThread = nullptr;
    }
    m_bRefreshRunning = 1;
    m_bRefreshAgain = 0;
    // Reset before the thread starts, so WaitForRefresh blocks until this refresh is done.
    ResetEvent(m_hRefreshIdle);
    m_hRefreshThread = CreateThread(nullptr, 0, RefreshThreadProc, this, 0, nullptr);
    if (!m_hRefreshThread)
    {
        // No refresh: the entries are as free as they were.
        m_bRefreshRunning = 0;
        Guard guard(*this);
        for (const std::shared_ptr<CPortEntry>& entry : m_entries)
            entry->m_bProbing = 0;
        SetEvent(m_hRefreshIdle);
    }
}

// Repeats RefreshWith while requests came in during a pass and probes are not cancelled. The
// running flag and the idle event change under m_background, so BeginRefresh sees both together.
DWORD WINAPI CPortList::RefreshThreadProc(LPVOID param)
{
    auto* list = static_cast<CPortList*>(param);
    for (;;)
    {
        list->RefreshWith([list](RefreshEvent event) { list->Notify(event); });
        std::lock_guard lock(list->m_background);
        if (list->m_bRefreshAgain && !list->m_bProbesCancelled)
        {
            list->m_bRefreshAgain = 0;
            continue;
        }
        list->m_bRefreshRunning = 0;
        SetEvent(list->m_hRefreshIdle);
        return 0;
    }
}

// Listeners run with m_background held, on the refresh thread or on probe threads.
void CPortList::Notify(RefreshEvent event)
{
    std::lock_guard lock(m_background);
    for (auto& [owner, listener] : m_listeners)
        if (listener)
            listener(event);
}

// After this returns the owner's listener is not called again, since Notify holds the same lock
// for its whole loop.
void CPortList::ForgetRefreshListener(const void* owner)
{
    std::lock_guard lock(m_background);
    m_listeners.erase(owner);
}

int CPortList::IsRefreshing()
{
    std::lock_guard lock(m_background);
    return m_bRefreshRunning;
}

// TRUE once idle within ms, at once when no refresh runs.
BOOL CPortList::WaitForRefresh(DWORD ms)
{
    return WaitForSingleObject(m_hRefreshIdle, ms) == WAIT_OBJECT_0;
}

void CPortList::Dump(std::ostream& out)
{
    Guard guard(*this);
    for (auto& entry : m_entries)
    {
        std::lock_guard fields(entry->m_lock);
        out << "Name= " << entry->m_strName << (entry->m_bConnected == 1 ? " Connected " : " Disconnected ")
            << " deviceName=" << entry->m_strConnector
            << (entry->m_bAvailable == 1 ? " Available " : " Unavailable ") << '\n';
    }
}

// Gives each entry without a port lock a new mutex and keeps existing ones; entries made by Build
// have none until this runs.
void CPortList::CreatePortLocks()
{
    Guard guard(*this);
    for (auto& entry : m_entries)
    {
        std::lock_guard fields(entry->m_lock);
        if (!entry->m_hLock)
            entry->m_hLock = CreateMutex(nullptr, FALSE, nullptr);
    }
}
