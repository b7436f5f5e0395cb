// Message queues: posting, sending across threads, retrieval order, timers, waits, the
// user-interface thread and prompts of worker threads.
#include "kinternal.h"
#include "user_internal.h"
#include "win32/mdi.h"

#include "win32/clock.h"
#include "win32/trace.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace kel::ui
{
namespace
{
// Process-wide state behind every thread's queue: queues by thread id, the counter for thread
// timer ids, key state bytes, last input time, cursor position and registered message names. All
// of it is read and written with KernelLock() held.
struct QueueTable
{
    // One entry per thread that has called MyQueue(). ThreadEnded erases it, and QueueOf looks it
    // up.
    std::unordered_map<DWORD, std::shared_ptr<Queue>> queues;
    // Ids handed to timers that have no window count up from this start, one per timer SetTimer
    // creates.
    UINT_PTR nextTimerId = 0x8000;
    // One byte per virtual key, indexed by vk & 0xff: bit 0x80 means the key is down, and bit 0x01
    // flips on each press (see the key lambda in PostInput).
    BYTE keys[256] = {};
    DWORD lastInput = 0;
    POINT cursor{0, 0};
    // Maps the upper-cased name to its id for RegisterWindowMessage. MessageNameLocked also
    // searches it by id for tracing.
    std::map<std::string, UINT> registered;
};

// Allocated on first use and never freed, so it stays valid for code that runs at thread exit,
// such as ThreadEnded from QueueHolder's destructor.
QueueTable& Q()
{
    static auto* q = new QueueTable;
    return *q;
}

// Thread id of the user-interface thread, or 0 for none. Initialize sets it with compare-exchange,
// so only one thread can win, and Shutdown or ThreadEnded clear it.
std::atomic<DWORD> g_uiTid{0};
// Backend in use. nullptr makes GetDriver fall back to the shared NullDriver.
std::atomic<Driver*> g_driver{nullptr};

// Fallback backend shared by every caller of GetDriver while no driver is stored. It is created
// once and never freed.
Driver& NullDriverInstance()
{
    static NullDriver* d = new NullDriver;
    return *d;
}

void ThreadEnded(const std::shared_ptr<Queue>& q);

// Owns the calling thread's queue in thread-local storage. When the thread exits, the destructor
// runs ThreadEnded, which tears the queue down and releases anyone still waiting on it.
struct QueueHolder
{
    std::shared_ptr<Queue> q;
    ~QueueHolder()
    {
        if (q)
            ThreadEnded(q);
    }
};
// Stays empty until MyQueue() first runs on this thread.
thread_local QueueHolder t_queue;
// Stack of sent messages and jobs this thread is handling. ServeSent pushes one around each call,
// so sends served inside a window procedure nest here. InSendMessage, InSendMessageEx and
// ReplyMessage read the top entry.
thread_local std::vector<std::shared_ptr<SentMessage>> t_receiving;
// Character stored with the input entry Look removed last. TranslateMessage uses it when it is not
// negative and otherwise derives one with CharOfKey.
thread_local int t_lastChar = -1;

// The message's name: the system's, "WM_USER+n", "WM_APP+n" or the registered string (KernelLock()
// held).
std::string MessageNameLocked(UINT msg)
{
    // Messages below WM_USER that MessageName does not know fall to the final branch. There the
    // registered map is searched linearly by id; registered ids start at 0xC000, so such messages
    // end as "unnamed", as does any id at 0xC000 or above that was never registered.
    if (const char* name = MessageName(msg))
        return name;
    char text[32];
    if (msg >= WM_USER && msg < WM_APP)
        std::snprintf(text, sizeof text, "WM_USER+%u", msg - WM_USER);
    else if (msg >= WM_APP && msg < 0xC000)
        std::snprintf(text, sizeof text, "WM_APP+%u", msg - WM_APP);
    else
    {
        for (const auto& [name, id] : Q().registered)
            if (id == msg)
                return "\"" + name + "\"";
        return "unnamed";
    }
    return text;
}

// One line per message a window procedure gets: number, name, window and its class, parameters.
void TraceMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Returns before taking the lock, so a window procedure call only locks for tracing while
    // message tracing is on.
    if (!TraceOn(TraceArea::Messages))
        return;
    std::string name, cls;
    {
        // Name and class are copied out under the lock; formatting and output happen after it is
        // released.
        std::lock_guard<std::mutex> lk(KernelLock());
        name = MessageNameLocked(msg);
        if (Window* w = FindWindowLocked(hwnd))
            cls = w->cls->name;
    }
    TraceOut(TraceArea::Messages, "%04x %s hwnd %p class \"%s\" wParam %llx lParam %llx", msg, name.c_str(),
             static_cast<void*>(hwnd), cls.c_str(), static_cast<unsigned long long>(wParam),
             static_cast<unsigned long long>(lParam));
}

// Records the result only once. A second completion is ignored, so after ReplyMessage the
// procedure's later return value is dropped. Waiters on the sender's queue are woken if that queue
// still exists. The caller holds KernelLock().
void CompleteLocked(SentMessage& sm, LRESULT result)
{
    if (sm.done)
        return;
    sm.result = result;
    sm.done = true;
    if (auto sender = QueueOf(sm.senderTid))
        sender->NotifyWaiters();
}

// After the locked completion, the backend is woken when the sender is the user-interface thread,
// because QueueWait on that thread may be sitting inside driver.ProcessEvents rather than on the
// queue handle.
void Complete(const std::shared_ptr<SentMessage>& sm, LRESULT result)
{
    {
        std::lock_guard<std::mutex> lk(KernelLock());
        CompleteLocked(*sm, result);
    }
    WakeDriverFor(sm->senderTid);
}

// Runs from QueueHolder's destructor when a thread exits. The thread's windows go first. Then,
// only if this was the user-interface thread, the prompt router, wait service and driver are
// detached. Every message still queued for this thread is completed with 0 so its sender leaves
// AwaitReply, the timers are dropped and the queue leaves the table.
void ThreadEnded(const std::shared_ptr<Queue>& q)
{
    DestroyThreadWindows(q->tid, false);
    // A user-interface thread that ends without Shutdown leaves no user interface behind: another
    // thread may become one.
    DWORD ui = q->tid;
    // Clears only when this thread is still the recorded user-interface thread. On failure ui
    // receives the current value, which is not used afterwards.
    if (g_uiTid.compare_exchange_strong(ui, 0))
    {
        SetPromptRouter({});
        SetWaitService({});
        g_driver.store(nullptr);
    }
    std::vector<DWORD> senders;
    {
        std::lock_guard<std::mutex> lk(KernelLock());
        // Once dead is set, PostTo and Enqueue refuse this queue, even for callers that obtained
        // its shared_ptr earlier.
        q->dead = true;
        for (auto& sm : q->sent)
        {
            CompleteLocked(*sm, 0);
            senders.push_back(sm->senderTid);
        }
        q->sent.clear();
        q->timers.clear();
        Q().queues.erase(q->tid);
    }
    // The senders' backends are woken only after the lock is released, as Complete does.
    for (DWORD s : senders)
        WakeDriverFor(s);
    // The waitable handle created by AddHandle in MyQueue is closed last, after the queue has left
    // the table.
    CloseHandle(q->handle);
}

// Applies the hwnd filter of GetMessage and PeekMessage. Null matches any message, (HWND)-1
// matches only messages with no window, and any other value matches that window or a descendant,
// found by walking parents through FindWindowLocked until one equals the filter or the chain ends.
bool FilterWindow(HWND filter, HWND hwnd)
{
    if (!filter)
        return true;
    if (filter == reinterpret_cast<HWND>(-1))
        return hwnd == nullptr;
    if (hwnd == filter)
        return true;
    // Children of the filter window count (KernelLock() held).
    for (Window* w = FindWindowLocked(hwnd); w && w->parent; w = FindWindowLocked(w->parent))
        if (w->parent == filter)
            return true;
    return false;
}

// 0,0 means no filter. Otherwise the range is inclusive, so min = max = WM_TIMER selects timers
// only. With min > max, only the 0,0 case matches anything.
bool FilterRange(UINT message, UINT min, UINT max)
{
    return (min == 0 && max == 0) || (message >= min && message <= max);
}

// The QS_ bit an input message raises: the keyboard range gives QS_KEY, moves give QS_MOUSEMOVE,
// and every other message, wheel and WM_MOUSELEAVE included, counts as QS_MOUSEBUTTON.
DWORD InputBits(UINT message)
{
    if (message >= WM_KEYFIRST && message <= WM_KEYLAST)
        return QS_KEY;
    if (message == WM_MOUSEMOVE || message == WM_NCMOUSEMOVE)
        return QS_MOUSEMOVE;
    return QS_MOUSEBUTTON;
}

// A wait result distinct from WAIT_TIMEOUT. It means the wait stopped at a timer's due time rather
// than at the caller's deadline, so the caller should look at the queue again.
constexpr DWORD kRecheck = WAIT_TIMEOUT + 1;

// Waits until the calling thread's queue wakes for `mask` (or a reply or a sent message comes),
// one of `handles` is signalled, or the deadline (layer ns, < 0: none) passes. Returns the index
// of the object, n for the queue, WAIT_TIMEOUT, or kRecheck when a timer may have come due.
DWORD QueueWait(Queue& q, DWORD n, const HANDLE* handles, DWORD mask, int64_t deadline)
{
    // limit is the earlier of the caller's deadline and the next unfired timer's due time. Due
    // times are milliseconds and are multiplied by 1000000 to match the nanosecond deadline: due
    // 1500 becomes 1500000000.
    int64_t limit = deadline;
    {
        std::lock_guard<std::mutex> lk(KernelLock());
        // IsSignaled reads waitMask, and SendMessageTimeout's hung test reads waiting. Done resets
        // waiting on every return path below.
        q.waitMask = mask;
        q.waiting = true;
        if (mask & QS_TIMER)
        {
            uint64_t next = q.NextTimerDue();
            if (next != UINT64_MAX)
            {
                int64_t t = static_cast<int64_t>(next) * 1000000;
                limit = limit < 0 ? t : std::min(limit, t);
            }
        }
    }
    struct Done
    {
        Queue& q;
        ~Done()
        {
            std::lock_guard<std::mutex> lk(KernelLock());
            q.waiting = false;
        }
    } done{q};

    // Rounds up to whole milliseconds so a slice never ends before limit: 1.2 ms left gives 2. The
    // result is capped below INFINITE so a far limit is not read as endless; no limit gives
    // INFINITE.
    auto remainingMs = [&]() -> DWORD
    {
        if (limit < 0)
            return INFINITE;
        int64_t left = limit - ClockNowNs();
        return left <= 0 ? 0 : static_cast<DWORD>(std::min<int64_t>((left + 999999) / 1000000, INFINITE - 1));
    };
    // expired compares the clock with limit, which may be a timer's due time. outcome returns
    // WAIT_TIMEOUT only when the caller's own deadline has passed, and kRecheck otherwise.
    auto expired = [&]() { return limit >= 0 && ClockNowNs() >= limit; };
    auto outcome = [&]() { return (deadline >= 0 && ClockNowNs() >= deadline) ? WAIT_TIMEOUT : kRecheck; };

    Driver& driver = GetDriver();
    // The backend's events are taken only inside ProcessEvents, so the user-interface thread polls
    // instead of blocking on handles. Each round checks the queue, then the handles with a zero
    // timeout, then runs the backend for at most the remaining time.
    if (IsUiThread() && driver.HasEventLoop())
    {
        for (;;)
        {
            {
                std::lock_guard<std::mutex> lk(KernelLock());
                // The queue is checked before the handles, so a ready queue returns n even when a
                // handle is signalled too.
                if (q.IsSignaled(q.tid))
                    return n;
            }
            if (n)
            {
                // With WAIT_OBJECT_0 being 0, any r below n is the index of a signalled handle;
                // WAIT_TIMEOUT falls through.
                DWORD r = WaitForMultipleObjects(n, handles, FALSE, 0);
                if (r < WAIT_OBJECT_0 + n)
                    return r;
            }
            if (expired())
                return outcome();
            DWORD slice = remainingMs();
            if (n)
                slice = std::min<DWORD>(slice, 10); // kernel objects do not wake the backend
            driver.ProcessEvents(slice);
        }
    }
    // Other threads block on the caller's handles plus the queue's own handle, placed last, so
    // index n means the queue woke.
    std::vector<HANDLE> all(handles, handles + n);
    all.push_back(q.handle);
    // On the absolute deadline: layer time may move between reading the clock and blocking.
    DWORD r = WaitUntil(n + 1, all.data(), limit);
    if (r == WAIT_TIMEOUT)
        return outcome();
    return r;
}

// Presses and double-clicks, in the client and non-client area, for which Look asks a clicked
// child window WM_MOUSEACTIVATE.
bool IsButtonDown(UINT m)
{
    return m == WM_LBUTTONDOWN || m == WM_RBUTTONDOWN || m == WM_MBUTTONDOWN || m == WM_LBUTTONDBLCLK ||
           m == WM_RBUTTONDBLCLK || m == WM_MBUTTONDBLCLK || m == WM_NCLBUTTONDOWN || m == WM_NCRBUTTONDOWN ||
           m == WM_NCMBUTTONDOWN || m == WM_NCLBUTTONDBLCLK;
}

// Looks for the next message as GetMessage orders them. Sent messages are served first.
bool Look(Queue& q, MSG* out, HWND hwnd, UINT min, UINT max, UINT flags)
{
    // After sent messages the order is: posted, input, quit, paint, then timers. Without PM_REMOVE
    // the message is copied out and left in place, and q.last, which GetMessageTime and
    // GetMessagePos read, keeps its old value.
    const bool remove = flags & PM_REMOVE;
    for (;;)
    {
        // Sent messages run outside the lock. If more arrived meanwhile, the loop serves them too
        // before any other kind of message is considered.
        ServeSent(false);
        std::unique_lock<std::mutex> lk(KernelLock());
        if (!q.sent.empty())
            continue;
        // Clearing newBits marks the queue as looked at: from now on IsSignaled wakes only for
        // bits signalled later. lastLook feeds SendMessageTimeout's SMTO_ABORTIFHUNG test.
        q.newBits = 0;
        const uint64_t now = ClockNowMs();
        q.lastLook = now;
        auto take = [&](const MSG& m)
        {
            *out = m;
            if (remove)
                q.last = m;
            return true;
        };
        // Posted messages come in FIFO order; the first one passing both filters is taken, and the
        // rest keep their places.
        for (auto it = q.posted.begin(); it != q.posted.end(); ++it)
            if (FilterWindow(hwnd, it->hwnd) && FilterRange(it->message, min, max))
            {
                MSG m = *it;
                if (remove)
                    q.posted.erase(it);
                return take(m);
            }
        const auto in =
            std::find_if(q.input.begin(), q.input.end(),
                         [&](const InputEntry& e)
                         { return FilterWindow(hwnd, e.msg.hwnd) && FilterRange(e.msg.message, min, max); });
        if (in != q.input.end())
        {
            const MSG m = in->msg;
            // Removing an input entry records its character for TranslateMessage.
            if (remove)
            {
                t_lastChar = in->character;
                q.input.erase(in);
                const Window* w = FindWindowLocked(m.hwnd);
                if (w && (w->style & WS_CHILD) && IsButtonDown(m.message))
                {
                    // A click on a child asks it (and through it its parents) whether the
                    // click activates anything; the document window under it becomes active.
                    lk.unlock();
                    // Client-area mouse messages are at or above WM_MOUSEFIRST. For non-client
                    // ones, wParam already holds the hit-test code, which goes into the low word.
                    const bool client = m.message >= WM_MOUSEFIRST;
                    // The lock is dropped because SendMessage may run the window procedure on this
                    // thread, and that procedure takes the lock itself. The entry stays removed
                    // from input either way.
                    const LRESULT r = SendMessage(m.hwnd, WM_MOUSEACTIVATE,
                                                  reinterpret_cast<WPARAM>(GetAncestor(m.hwnd, GA_ROOT)),
                                                  MAKELPARAM(client ? HTCLIENT : m.wParam, m.message));
                    // On an "eat" answer the click is discarded and the whole lookup starts over;
                    // any other answer retakes the lock and returns the click.
                    if (r == MA_ACTIVATEANDEAT || r == MA_NOACTIVATEANDEAT)
                        continue; // the click is eaten: look again
                    lk.lock();
                }
            }
            return take(m);
        }
        // WM_QUIT comes only after posted and input messages, and only for a null or (HWND)-1
        // filter; it carries the current time and a zero point. Removing it clears the flag, so
        // one PostQuitMessage yields one WM_QUIT.
        if (q.quit && (!hwnd || hwnd == reinterpret_cast<HWND>(-1)))
        {
            MSG m{nullptr, WM_QUIT, static_cast<WPARAM>(q.quitCode), 0, static_cast<DWORD>(now), {0, 0}};
            if (remove)
                q.quit = false;
            return take(m);
        }
        // paintWindows is only a count, so the thread's windows are scanned in WindowsOfThread
        // order. The first one with an update region or an internal paint request that passes the
        // filter gets WM_PAINT.
        if (FilterRange(WM_PAINT, min, max) && q.paintWindows > 0)
            for (HWND h : WindowsOfThread(q.tid))
            {
                Window* w = FindWindowLocked(h);
                if (w && (!w->update.IsEmpty() || w->internalPaint) && FilterWindow(hwnd, h))
                {
                    // Taking the message ends an internal paint; an update region stays until validated.
                    if (remove && w->update.IsEmpty())
                        ClearUpdateLocked(*w);
                    else if (remove)
                        w->internalPaint = false;
                    return take(MSG{h, WM_PAINT, 0, 0, static_cast<DWORD>(now), {0, 0}});
                }
            }
        // Due timers are marked fired and rescheduled one period from now, even when the filter
        // excludes WM_TIMER. A late timer therefore fires once, not once per missed period: elapse
        // 100, due 1000, now 1350 gives fired, next due 1450.
        for (Timer& t : q.timers)
            if (!t.fired && t.due <= now)
            {
                t.fired = true;
                t.due = now + t.elapse;
            }
        // A fired timer stays pending until its message is removed, so PM_NOREMOVE sees the same
        // WM_TIMER again. lParam carries the TIMERPROC, which DispatchMessage checks against live
        // timers.
        if (FilterRange(WM_TIMER, min, max))
            for (Timer& t : q.timers)
                if (t.fired && FilterWindow(hwnd, t.hwnd))
                {
                    MSG m{t.hwnd, WM_TIMER, t.id, reinterpret_cast<LPARAM>(t.proc), static_cast<DWORD>(now),
                          {0, 0}};
                    if (remove)
                        t.fired = false;
                    return take(m);
                }
        // Nothing matched. newBits is already cleared, so a following QueueWait sleeps until
        // something new is signalled.
        return false;
    }
}

} // namespace

// ---- Queue object
// ------------------------------------------------------------------------------------------

bool Queue::IsSignaled(DWORD) const
{
    // Wakes a wait in any of four cases: a reply this thread awaits is done; a sent message is
    // queued and ignoreSent (set for SMTO_BLOCK) is off; a bit in waitMask was signalled since the
    // last Look; or timers are waited for and one is due. The caller holds KernelLock().
    for (auto& a : awaiting)
        if (a->done)
            return true;
    if (!sent.empty() && !ignoreSent)
        return true;
    if (newBits & waitMask)
        return true;
    return (waitMask & QS_TIMER) && TimerDue(ClockNowMs());
}

// newBits feed waits and are cleared by Look. changedBits are reported, and cleared flag by flag,
// by GetQueueStatus.
void Queue::Signal(DWORD bits)
{
    newBits |= bits;
    changedBits |= bits;
    NotifyWaiters();
}

// Only unfired timers at or past their due time count; fired ones are already pending for Look.
bool Queue::TimerDue(uint64_t now) const
{
    for (auto& t : timers)
        if (!t.fired && t.due <= now)
            return true;
    return false;
}

// Returns UINT64_MAX when no timer is unfired, which QueueWait treats as no timer limit.
uint64_t Queue::NextTimerDue() const
{
    uint64_t next = UINT64_MAX;
    for (auto& t : timers)
        if (!t.fired)
            next = std::min(next, t.due);
    return next;
}

// The caller holds KernelLock(). Returns null for a thread that never made a queue or whose queue
// ThreadEnded erased.
std::shared_ptr<Queue> QueueOf(DWORD tid)
{
    auto it = Q().queues.find(tid);
    return it != Q().queues.end() ? it->second : nullptr;
}

// Creates the calling thread's queue lazily on first use; the thread-local holder makes
// ThreadEnded run at exit. Enqueue and RunOnUiThread call it first so the sender has a queue that
// wakes on the reply and receives callback jobs.
std::shared_ptr<Queue> MyQueue()
{
    if (t_queue.q)
        return t_queue.q;
    auto q = std::make_shared<Queue>(GetCurrentThreadId());
    // The waitable handle QueueWait blocks on is made before the queue is published in the table.
    q->handle = AddHandle(q);
    {
        std::lock_guard<std::mutex> lk(KernelLock());
        Q().queues[q->tid] = q;
        q->lastLook = ClockNowMs();
    }
    t_queue.q = q;
    return q;
}

// Only the user-interface thread waits inside the backend, so this does nothing for other threads
// and for tid 0; they wake through their queue.
void WakeDriverFor(DWORD tid)
{
    if (tid && tid == g_uiTid.load())
        GetDriver().Wake();
}

// The caller holds KernelLock(). Everything queued for a window that is going away is dropped: its
// timers, posted and input messages, and sent messages, which complete with 0 so their senders
// stop waiting. Focus, active window and capture of its thread let go of it too.
void ForgetWindowLocked(Window& w)
{
    ClearUpdateLocked(w);
    auto q = QueueOf(w.tid);
    if (!q)
        return;
    const HWND h = w.hwnd;
    std::erase_if(q->timers, [&](const Timer& t) { return t.hwnd == h; });
    std::erase_if(q->posted, [&](const MSG& m) { return m.hwnd == h; });
    std::erase_if(q->input, [&](const InputEntry& e) { return e.msg.hwnd == h; });
    for (auto it = q->sent.begin(); it != q->sent.end();)
        if ((*it)->hwnd == h)
        {
            CompleteLocked(**it, 0);
            it = q->sent.erase(it);
        }
        else
            ++it;
    if (q->focus == h)
        q->focus = nullptr;
    if (q->active == h)
        q->active = nullptr;
    if (q->capture == h)
        q->capture = nullptr;
}

// The procedure is read under the lock and called without it, so it may itself post, send or
// create windows. An unknown window, or one without a procedure, gives 0.
LRESULT CallProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    WNDPROC proc;
    {
        std::lock_guard<std::mutex> lk(KernelLock());
        Window* w = FindWindowLocked(hwnd);
        if (!w)
            return 0;
        proc = w->proc;
    }
    TraceMessage(hwnd, msg, wParam, lParam);
    return proc ? proc(hwnd, msg, wParam, lParam) : 0;
}

// Runs the messages sent to this thread in FIFO order; with jobsOnly, only entries marked jobOnly,
// such as RunOnUiThread jobs. Each is removed and marked started before it runs, so a nested
// ServeSent cannot run it twice. Returns whether anything ran.
bool ServeSent(bool jobsOnly)
{
    auto q = MyQueue();
    bool any = false;
    for (;;)
    {
        std::shared_ptr<SentMessage> sm;
        {
            std::lock_guard<std::mutex> lk(KernelLock());
            auto it = std::find_if(q->sent.begin(), q->sent.end(),
                                   [&](const auto& s) { return !jobsOnly || s->jobOnly; });
            if (it == q->sent.end())
                break;
            sm = *it;
            q->sent.erase(it);
            sm->started = true;
        }
        // While the call runs, the entry sits on t_receiving for InSendMessage, InSendMessageEx
        // and ReplyMessage.
        t_receiving.push_back(sm);
        LRESULT r = sm->job ? sm->job() : CallProc(sm->hwnd, sm->msg, sm->wParam, sm->lParam);
        t_receiving.pop_back();
        // If ReplyMessage already completed the message, this return value is ignored.
        Complete(sm, r);
        if (sm->callback)
        {
            // The result goes back to the sender's thread as a job.
            auto cb = std::make_shared<SentMessage>();
            // senderTid 0 means completing the callback job wakes no one. If the sender's queue is
            // gone by then, the callback is dropped.
            cb->notify = true;
            cb->senderTid = 0;
            SENDASYNCPROC fn = sm->callback;
            HWND h = sm->hwnd;
            UINT m = sm->msg;
            ULONG_PTR data = sm->callbackData;
            cb->job = [fn, h, m, data, r]
            {
                fn(h, m, data, r);
                return LRESULT(0);
            };
            {
                std::lock_guard<std::mutex> lk(KernelLock());
                if (auto sq = QueueOf(sm->senderTid))
                {
                    sq->sent.push_back(cb);
                    sq->Signal(QS_SENDMESSAGE);
                }
            }
            WakeDriverFor(sm->senderTid);
        }
        any = true;
    }
    return any;
}

// Returns true once sm is done, and false when the deadline (ns; negative for none) passes first.
// Registering sm in awaiting lets IsSignaled wake on its completion. With block false, messages
// sent to this thread are served while waiting, so two threads sending to each other both make
// progress. With block true (SMTO_BLOCK), sent messages neither wake nor get served.
bool AwaitReply(const std::shared_ptr<SentMessage>& sm, bool block, int64_t deadline)
{
    auto q = MyQueue();
    {
        std::lock_guard<std::mutex> lk(KernelLock());
        q->awaiting.push_back(sm);
    }
    // Removes sm from awaiting and restores the previous ignoreSent on every return. Keeping the
    // old value matters when a message served here waits for a reply of its own.
    struct Unregister
    {
        Queue& q;
        const std::shared_ptr<SentMessage>& sm;
        bool block;
        bool oldIgnore;
        ~Unregister()
        {
            std::lock_guard<std::mutex> lk(KernelLock());
            std::erase(q.awaiting, sm);
            q.ignoreSent = oldIgnore;
        }
    } unregister{*q, sm, block, q->ignoreSent};
    for (;;)
    {
        {
            std::lock_guard<std::mutex> lk(KernelLock());
            if (sm->done)
                return true;
            q->ignoreSent = block;
        }
        if (!block && ServeSent(false))
            continue;
        if (deadline >= 0 && ClockNowNs() >= deadline)
            return false;
        // Mask 0: only a done reply or, unless ignored, a sent message wakes the wait. Its result
        // is not used, because the loop checks done and the deadline again.
        QueueWait(*q, 0, nullptr, 0, deadline);
    }
}

// ---- Set-up
// -------------------------------------------------------------------------------------------------

UINT NullDriver::TrackPopupMenu(HMENU menu, UINT, POINT, HWND)
{
    // Shows nothing; it records the menu and returns the preset popupChoice.
    lastPopup = menu;
    return popupChoice;
}

// Never null: falls back to the shared NullDriver when no driver is stored.
Driver& GetDriver()
{
    Driver* d = g_driver.load();
    return d ? *d : NullDriverInstance();
}

DWORD UiThreadId()
{
    return g_uiTid.load();
}

bool IsUiThread()
{
    DWORD ui = g_uiTid.load();
    return ui && ui == GetCurrentThreadId();
}

// Runs job on the user-interface thread and returns its result. With no such thread, or when
// already on it, the job runs in place. Otherwise it is queued there as a jobOnly sent message,
// and the caller waits while serving what is sent to it. Returns 0 if the user-interface queue is
// missing.
LRESULT RunOnUiThread(std::function<LRESULT()> job)
{
    const DWORD ui = g_uiTid.load();
    if (!ui || ui == GetCurrentThreadId())
        return job();
    auto sm = std::make_shared<SentMessage>();
    sm->job = std::move(job);
    sm->jobOnly = true;
    sm->senderTid = GetCurrentThreadId();
    MyQueue();
    {
        std::lock_guard<std::mutex> lk(KernelLock());
        auto target = QueueOf(ui);
        if (!target)
            return 0;
        target->sent.push_back(sm);
        target->Signal(QS_SENDMESSAGE);
    }
    WakeThreadWaits(ui);
    WakeDriverFor(ui);
    AwaitReply(sm, false, -1);
    return sm->result;
}

// Makes the calling thread the user-interface thread if none is registered. Fails when another
// thread holds that role, or when the driver's Init fails, in which case both globals are reset. A
// null driver means the NullDriver.
bool Initialize(Driver* driver)
{
    DWORD expected = 0;
    if (!g_uiTid.compare_exchange_strong(expected, GetCurrentThreadId()))
        return false;
    Driver* d = driver ? driver : &NullDriverInstance();
    g_driver.store(d);
    if (!d->Init())
    {
        g_driver.store(nullptr);
        g_uiTid.store(0);
        return false;
    }
    MyQueue();
    RegisterMdiClientClass();
    // The wait service runs only queued jobs, through ServeSent(true), never sent window messages.
    SetWaitService([] { ServeSent(true); });
    // Prompts from a worker are shown on the user-interface thread through RunOnUiThread, with the
    // worker waiting. reply is captured by reference and stays default-constructed if the
    // user-interface queue is missing.
    SetPromptRouter(
        [](const PromptRequest& request, const std::function<PromptReply(const PromptRequest&)>& show)
        {
            if (!UiThreadId() || IsUiThread())
                return show(request);
            PromptReply reply;
            RunOnUiThread(
                [&]
                {
                    reply = show(request);
                    return LRESULT(0);
                });
            return reply;
        });
    return true;
}

// Does nothing off the user-interface thread. Router and wait service are detached before the last
// jobs are served, so no new prompt can be routed to this thread afterwards.
void Shutdown()
{
    if (!IsUiThread())
        return;
    DestroyThreadWindows(GetCurrentThreadId(), true);
    SetPromptRouter({});
    SetWaitService({});
    ServeSent(true); // release workers still waiting for a prompt
    {
        // A later Initialize on this thread starts clean: no stale timer whose procedure is gone,
        // no posted message or quit left over.
        auto q = MyQueue();
        std::lock_guard<std::mutex> lk(KernelLock());
        q->posted.clear();
        q->input.clear();
        q->timers.clear();
        q->quit = false;
        q->quitCode = 0;
        q->newBits = q->changedBits = 0;
    }
    g_driver.store(nullptr);
    g_uiTid.store(0);
}

// Queues input from the backend: it updates the global key, cursor and last-input state, redirects
// mouse input to the capture window, handles leave tracking and signals the target thread. A
// message time of 0 is replaced by the tick count.
void PostInput(const MSG& in, int character)
{
    MSG msg = in;
    if (!msg.time)
        msg.time = GetTickCount();
    DWORD tid = 0;
    {
        std::lock_guard<std::mutex> lk(KernelLock());
        auto& s = Q();
        s.lastInput = msg.time;
        const UINT m = msg.message;
        // The toggle bit flips only on a press while the key is up, so auto-repeat downs leave it
        // alone. Caps lock from 0x00 goes: down 0x81, up 0x01, down 0x80, up 0x00.
        auto key = [&](int vk, bool down)
        {
            BYTE& k = s.keys[vk & 0xff];
            if (down && !(k & 0x80))
                k ^= 0x01;
            k = static_cast<BYTE>(down ? (k | 0x80) : (k & ~0x80));
        };
        if (m == WM_KEYDOWN || m == WM_SYSKEYDOWN)
            key(static_cast<int>(msg.wParam), true);
        else if (m == WM_KEYUP || m == WM_SYSKEYUP)
            key(static_cast<int>(msg.wParam), false);
        else if (m == WM_LBUTTONDOWN || m == WM_LBUTTONUP)
            key(VK_LBUTTON, m == WM_LBUTTONDOWN);
        else if (m == WM_RBUTTONDOWN || m == WM_RBUTTONUP)
            key(VK_RBUTTON, m == WM_RBUTTONDOWN);
        else if (m == WM_MBUTTONDOWN || m == WM_MBUTTONUP)
            key(VK_MBUTTON, m == WM_MBUTTONDOWN);
        Window* w = FindWindowLocked(msg.hwnd);
        // Input for an unknown window still updates key state and last input time, but is not
        // queued.
        if (!w)
            return;
        // Wheel messages are left out: their lParam holds screen coordinates, not client ones.
        const bool mouse =
            m >= WM_MOUSEFIRST && m <= WM_MOUSELAST && m != WM_MOUSEWHEEL && m != WM_MOUSEHWHEEL;
        if (mouse)
        {
            POINT p{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
            POINT o = ClientOriginLocked(*w);
            // The cursor is kept in screen coordinates, the client point plus the client origin:
            // (10,20) in a window whose client origin is (100,200) gives (110,220). For capture,
            // that point is made relative to the capture window's client origin.
            s.cursor = POINT{p.x + o.x, p.y + o.y};
            // Mouse input goes to the capture window while there is one.
            auto q = QueueOf(w->tid);
            if (q && q->capture && q->capture != msg.hwnd)
                if (Window* c = FindWindowLocked(q->capture))
                {
                    POINT co = ClientOriginLocked(*c);
                    msg.hwnd = q->capture;
                    msg.lParam = MAKELPARAM(s.cursor.x - co.x, s.cursor.y - co.y);
                    w = c;
                }
        }
        // A point of (0,0) counts as unset and takes the cursor position.
        if (!msg.pt.x && !msg.pt.y)
            msg.pt = s.cursor;
        auto q = QueueOf(w->tid);
        if (!q)
            return;
        tid = q->tid;
        // WM_MOUSELEAVE from the backend: the pointer left the top-level msg.hwnd for no window of
        // ours. Only a tracking window inside it hears of that.
        const bool leftTopLevel = m == WM_MOUSELEAVE;
        bool trackerInside = false;
        // Walks from the tracking window up through its parents; a hit on msg.hwnd means the
        // tracker lies inside the top-level window the pointer left.
        if (leftTopLevel && q->leaveTrack)
            for (Window* t = FindWindowLocked(q->leaveTrack); t && !trackerInside;
                 t = t->parent ? FindWindowLocked(t->parent) : nullptr)
                trackerInside = t->hwnd == msg.hwnd;
        if ((m == WM_MOUSEMOVE && q->leaveTrack && q->leaveTrack != msg.hwnd) || trackerInside)
        {
            // The pointer moved off the window that asked to hear of it: one notice, ahead of
            // the move, and the tracking ends as it does on Windows.
            MSG leave{};
            leave.hwnd = q->leaveTrack;
            leave.message = WM_MOUSELEAVE;
            leave.time = msg.time;
            leave.pt = msg.pt;
            q->input.push_back({leave});
            q->leaveTrack = nullptr;
        }
        // A WM_MOUSELEAVE from the backend is never queued itself; only the notice above may be. A
        // move right after a move for the same window replaces it, keeping the newest position and
        // time, so three moves in a row leave one entry.
        if (leftTopLevel)
        {
            if (!trackerInside)
                return;
        }
        else if (m == WM_MOUSEMOVE && !q->input.empty() && q->input.back().msg.message == WM_MOUSEMOVE &&
                 q->input.back().msg.hwnd == msg.hwnd)
            q->input.back().msg = msg; // moves coalesce
        else
            q->input.push_back({msg, character});
        // A backend WM_MOUSELEAVE signals as a mouse move.
        q->Signal(InputBits(leftTopLevel ? WM_MOUSEMOVE : m));
    }
    WakeDriverFor(tid);
}

// Handles at most 1000 messages without yielding to the backend. A WM_QUIT is posted again so the
// enclosing message loop still receives it.
void ServeMessagesWhileModal()
{
    MSG m;
    for (int i = 0; i < 1000 && PeekMessage(&m, nullptr, 0, 0, PM_REMOVE | PM_NOYIELD); ++i)
    {
        if (m.message == WM_QUIT)
        {
            PostQuitMessage(static_cast<int>(m.wParam));
            break;
        }
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
}

} // namespace kel::ui

using namespace kel;
using namespace kel::ui;

// ---- Posting ----------------------------------------------------------------------------------------------

namespace
{
// Appends at the tail of the thread's posted list. Fails for a thread without a queue or whose
// queue has ended.
BOOL PostTo(DWORD tid, const MSG& m)
{
    {
        std::lock_guard<std::mutex> lk(KernelLock());
        auto q = QueueOf(tid);
        if (!q || q->dead)
        {
            SetLastError(1444L); // ERROR_INVALID_THREAD_ID
            return FALSE;
        }
        q->posted.push_back(m);
        q->Signal(QS_POSTMESSAGE | QS_ALLPOSTMESSAGE);
    }
    WakeDriverFor(tid);
    return TRUE;
}

// 0 for an unknown window, which callers treat as an invalid handle.
DWORD WindowThread(HWND hwnd)
{
    std::lock_guard<std::mutex> lk(KernelLock());
    Window* w = FindWindowLocked(hwnd);
    return w ? w->tid : 0;
}

// Time and cursor position are stamped when the message is posted, not when it is retrieved.
MSG MakeMsg(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    POINT pt{0, 0};
    GetCursorPos(&pt);
    return MSG{hwnd, msg, wParam, lParam, GetTickCount(), pt};
}

// A copy taken under the lock; callers iterate it without the lock because PostMessage and
// SendMessage take it again.
std::vector<HWND> TopLevelSnapshot()
{
    std::lock_guard<std::mutex> lk(KernelLock());
    return TopLevels();
}
} // namespace

// A null hwnd posts a thread message to the calling thread. A broadcast goes to each current
// top-level window and returns TRUE whatever the single posts return.
BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (!hwnd)
        return PostThreadMessage(GetCurrentThreadId(), msg, wParam, lParam);
    if (hwnd == HWND_BROADCAST)
    {
        for (HWND h : TopLevelSnapshot())
            PostMessage(h, msg, wParam, lParam);
        return TRUE;
    }
    DWORD tid = WindowThread(hwnd);
    if (!tid)
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return PostTo(tid, MakeMsg(hwnd, msg, wParam, lParam));
}

// Posting to the own thread creates its queue first; any other thread must already have one, or
// PostTo fails.
BOOL PostThreadMessage(DWORD tid, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (tid == GetCurrentThreadId())
        MyQueue();
    return PostTo(tid, MakeMsg(nullptr, msg, wParam, lParam));
}

// Sets a flag rather than queuing a message, so Look yields WM_QUIT only after posted and input
// messages. A second call before retrieval just replaces the code.
void PostQuitMessage(int code)
{
    auto q = MyQueue();
    std::lock_guard<std::mutex> lk(KernelLock());
    q->quit = true;
    q->quitCode = code;
    q->Signal(QS_POSTMESSAGE | QS_ALLPOSTMESSAGE);
}

// ---- Sending ----------------------------------------------------------------------------------------------

namespace
{
// Queues a sent message for another thread; nullptr for a bad window (last error set).
// A callback is set before the message is queued: the receiver may take it at once.
std::shared_ptr<SentMessage> Enqueue(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool notify,
                                     DWORD* tidOut, SENDASYNCPROC callback = nullptr,
                                     ULONG_PTR callbackData = 0)
{
    auto sm = std::make_shared<SentMessage>();
    sm->hwnd = hwnd;
    sm->msg = msg;
    sm->wParam = wParam;
    sm->lParam = lParam;
    sm->notify = notify;
    sm->callback = callback;
    sm->callbackData = callbackData;
    sm->senderTid = GetCurrentThreadId();
    // The sender's queue exists before the message becomes visible, so completion wakeups and a
    // callback job have a queue to go to.
    MyQueue();
    DWORD tid;
    {
        std::lock_guard<std::mutex> lk(KernelLock());
        Window* w = FindWindowLocked(hwnd);
        auto q = w ? QueueOf(w->tid) : nullptr;
        if (!q || q->dead)
        {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        tid = q->tid;
        q->sent.push_back(sm);
        q->Signal(QS_SENDMESSAGE);
    }
    WakeDriverFor(tid);
    if (tidOut)
        *tidOut = tid;
    return sm;
}
} // namespace

// On the window's own thread the procedure is called directly. Otherwise the message is queued to
// the owner, and the caller waits while serving messages sent to it. A bad window or a broadcast
// returns 0.
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (hwnd == HWND_BROADCAST)
    {
        for (HWND h : TopLevelSnapshot())
            SendMessage(h, msg, wParam, lParam);
        return 0;
    }
    DWORD tid = WindowThread(hwnd);
    if (!tid)
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (tid == GetCurrentThreadId())
        return CallProc(hwnd, msg, wParam, lParam);
    auto sm = Enqueue(hwnd, msg, wParam, lParam, false, nullptr);
    if (!sm)
        return 0;
    AwaitReply(sm, false, -1);
    return sm->result;
}

LRESULT SendMessageTimeout(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeout,
                           PDWORD_PTR result)
{
    DWORD tid = WindowThread(hwnd);
    if (!tid)
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (tid == GetCurrentThreadId())
    {
        LRESULT r = CallProc(hwnd, msg, wParam, lParam);
        if (result)
            *result = static_cast<DWORD_PTR>(r);
        return TRUE;
    }
    if (flags & SMTO_ABORTIFHUNG)
    {
        // Hung: has not looked at its queue for five seconds and is not waiting for messages.
        std::lock_guard<std::mutex> lk(KernelLock());
        auto q = QueueOf(tid);
        if (q && !q->waiting && ClockNowMs() - q->lastLook > 5000)
        {
            SetLastError(ERROR_TIMEOUT);
            return 0;
        }
    }
    // timeout is in milliseconds and the deadline in nanoseconds: 200 gives now + 200000000.
    const int64_t deadline = ClockNowNs() + static_cast<int64_t>(timeout) * 1000000;
    auto sm = Enqueue(hwnd, msg, wParam, lParam, false, nullptr);
    if (!sm)
        return 0;
    // If the reply arrives just after the wait gives up, done is true under the lock and the call
    // succeeds with that result.
    if (!AwaitReply(sm, flags & SMTO_BLOCK, deadline))
    {
        std::lock_guard<std::mutex> lk(KernelLock());
        if (!sm->done)
        {
            // An unanswered message is marked abandoned and removed from the receiver's queue if
            // still there, so it is not served later.
            sm->abandoned = true;
            if (auto q = QueueOf(tid))
                std::erase(q->sent, sm);
            SetLastError(ERROR_TIMEOUT);
            return 0;
        }
    }
    if (result)
        *result = static_cast<DWORD_PTR>(sm->result);
    return TRUE;
}

// Off the owner's thread the message is queued and the caller does not wait. On the owner's thread
// it is handled synchronously.
BOOL SendNotifyMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    DWORD tid = WindowThread(hwnd);
    if (!tid)
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (tid == GetCurrentThreadId())
    {
        CallProc(hwnd, msg, wParam, lParam);
        return TRUE;
    }
    return Enqueue(hwnd, msg, wParam, lParam, true, nullptr) != nullptr;
}

// Off the owner's thread the callback later runs on this thread, as a job served when this thread
// serves its sent messages.
BOOL SendMessageCallback(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, SENDASYNCPROC callback,
                         ULONG_PTR data)
{
    DWORD tid = WindowThread(hwnd);
    if (!tid)
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (tid == GetCurrentThreadId())
    {
        LRESULT r = CallProc(hwnd, msg, wParam, lParam);
        if (callback)
            callback(hwnd, msg, data, r);
        return TRUE;
    }
    return Enqueue(hwnd, msg, wParam, lParam, true, nullptr, callback, data) != nullptr;
}

// True only while handling a message sent from another thread. Jobs have job set and do not count;
// same-thread sends call the procedure directly and push nothing.
BOOL InSendMessage()
{
    return !t_receiving.empty() && !t_receiving.back()->job;
}

// ISMEX_REPLIED shows once ReplyMessage, or another completion, has already answered the sender.
DWORD InSendMessageEx(LPVOID)
{
    if (!InSendMessage())
        return ISMEX_NOSEND;
    auto& sm = *t_receiving.back();
    std::lock_guard<std::mutex> lk(KernelLock());
    return (sm.notify ? ISMEX_NOTIFY : ISMEX_SEND) | (sm.done ? ISMEX_REPLIED : 0);
}

// Completes the innermost message being served so its sender can continue while the procedure runs
// on. FALSE when nothing is being served or it was already answered.
BOOL ReplyMessage(LRESULT result)
{
    if (t_receiving.empty())
        return FALSE;
    auto sm = t_receiving.back();
    {
        std::lock_guard<std::mutex> lk(KernelLock());
        if (sm->done)
            return FALSE;
    }
    Complete(sm, result);
    return TRUE;
}

// ---- Retrieval
// ----------------------------------------------------------------------------------------------

BOOL GetMessage(LPMSG msg, HWND hwnd, UINT min, UINT max)
{
    // Returns -1 for a null msg or a filter window that does not exist. It blocks until a message
    // matches and returns 0 only for WM_QUIT.
    if (!msg)
        return -1;
    if (hwnd && hwnd != reinterpret_cast<HWND>(-1) && !IsWindow(hwnd))
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return -1;
    }
    auto q = MyQueue();
    // QS_ALLINPUT includes QS_TIMER, so the wait also ends at the next timer's due time and Look
    // runs again.
    while (!Look(*q, msg, hwnd, min, max, PM_REMOVE))
        QueueWait(*q, 0, nullptr, QS_ALLINPUT, -1);
    return msg->message != WM_QUIT;
}

BOOL PeekMessage(LPMSG msg, HWND hwnd, UINT min, UINT max, UINT flags)
{
    // Unless PM_NOYIELD is set, the backend's pending events are taken in first. A null msg still
    // removes the message when PM_REMOVE is set.
    auto q = MyQueue();
    if (!(flags & PM_NOYIELD) && IsUiThread() && GetDriver().HasEventLoop())
        GetDriver().ProcessEvents(0); // let the backend's pending events in
    MSG m;
    if (!Look(*q, &m, hwnd, min, max, flags))
        return FALSE;
    if (msg)
        *msg = m;
    return TRUE;
}

// Loops until QueueWait reports the queue (index 0, since no handles are passed); kRecheck after a
// timer's due time just waits again.
BOOL WaitMessage()
{
    auto q = MyQueue();
    while (QueueWait(*q, 0, nullptr, QS_ALLINPUT, -1) != 0)
    {
    }
    return TRUE;
}

DWORD MsgWaitForMultipleObjectsEx(DWORD n, const HANDLE* handles, DWORD timeout, DWORD mask, DWORD flags)
{
    auto q = MyQueue();
    const int64_t deadline =
        timeout == INFINITE ? -1 : ClockNowNs() + static_cast<int64_t>(timeout) * 1000000;
    // MWMO_INPUTAVAILABLE returns at once if matching messages are already queued, including ones
    // looked at before; a plain wait wakes only for bits signalled after the last Look. Timers are
    // not counted in this check.
    if (flags & MWMO_INPUTAVAILABLE)
    {
        std::lock_guard<std::mutex> lk(KernelLock());
        DWORD have = (q->posted.empty() ? 0 : QS_POSTMESSAGE | QS_ALLPOSTMESSAGE) |
                     (q->input.empty() ? 0 : QS_INPUT) | (q->sent.empty() ? 0 : QS_SENDMESSAGE) |
                     (q->paintWindows ? QS_PAINT : 0);
        if (have & mask)
            return WAIT_OBJECT_0 + n;
    }
    for (;;)
    {
        // kRecheck means a timer's due time passed. Return for the queue when a timer is in fact
        // due and wanted; otherwise wait again toward the same deadline.
        DWORD r = QueueWait(*q, n, handles, mask, deadline);
        if (r != kRecheck)
            return r;
        std::lock_guard<std::mutex> lk(KernelLock());
        if ((mask & QS_TIMER) && q->TimerDue(ClockNowMs()))
            return WAIT_OBJECT_0 + n;
    }
}

DWORD MsgWaitForMultipleObjects(DWORD n, const HANDLE* handles, BOOL waitAll, DWORD timeout, DWORD mask)
{
    return MsgWaitForMultipleObjectsEx(n, handles, timeout, mask, waitAll ? MWMO_WAITALL : 0);
}

// q->last changes only when Look removes a message, so this is the time of the last message
// retrieved with PM_REMOVE.
LONG GetMessageTime()
{
    auto q = MyQueue();
    std::lock_guard<std::mutex> lk(KernelLock());
    return static_cast<LONG>(q->last.time);
}

// Each coordinate is truncated to 16 bits, x in the low word: (-1, 5) gives 0x0005FFFF.
DWORD GetMessagePos()
{
    auto q = MyQueue();
    std::lock_guard<std::mutex> lk(KernelLock());
    return MAKELONG(static_cast<WORD>(q->last.pt.x), static_cast<WORD>(q->last.pt.y));
}

// The high word is the current state and the low word is what changed since the last call, for
// these flags only; the reported changed bits are cleared. With one key message signalled and
// queued, GetQueueStatus(QS_KEY) gives QS_KEY in both words, and a repeat gives 0 in the low word.
DWORD GetQueueStatus(UINT flags)
{
    auto q = MyQueue();
    std::lock_guard<std::mutex> lk(KernelLock());
    DWORD now = (q->posted.empty() && !q->quit ? 0 : QS_POSTMESSAGE | QS_ALLPOSTMESSAGE) |
                (q->sent.empty() ? 0 : QS_SENDMESSAGE) | (q->paintWindows ? QS_PAINT : 0);
    for (auto& e : q->input)
        now |= InputBits(e.msg.message);
    for (auto& t : q->timers)
        if (t.fired || t.due <= ClockNowMs())
            now |= QS_TIMER;
    DWORD changed = q->changedBits & flags;
    q->changedBits &= ~flags;
    return MAKELONG(changed, now & flags);
}

BOOL GetInputState()
{
    return (HIWORD(GetQueueStatus(QS_INPUT)) & QS_INPUT) != 0;
}

UINT RegisterWindowMessage(LPCSTR name)
{
    if (!name || !*name)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::lock_guard<std::mutex> lk(KernelLock());
    auto& reg = Q().registered;
    auto key = UpperKey(name);
    auto it = reg.find(key);
    if (it != reg.end())
        return it->second;
    // Ids follow registration order from 0xC000, and the same name in any case gets the same id. 0
    // is returned once the next id would exceed 0xFFFF.
    UINT id = 0xC000 + static_cast<UINT>(reg.size());
    if (id > 0xFFFF)
        return 0;
    reg[key] = id;
    return id;
}

// ---- Translation and dispatch
// ----------------------------------------------------------------------------------

namespace
{
// The character a key makes with a US layout; 0 for none.
int CharOfKey(int vk, bool shift, bool caps, bool ctrl)
{
    // Ctrl with a letter gives control codes, so Ctrl+C is 3. A letter is upper case when exactly
    // one of shift and caps lock is on. Shifted digits come from the table, so shift+2 is '@'.
    // Numpad digits ignore shift.
    if (vk >= 'A' && vk <= 'Z')
    {
        if (ctrl)
            return vk - 'A' + 1;
        return (shift != caps) ? vk : vk - 'A' + 'a';
    }
    static const char digitsShifted[] = ")!@#$%^&*(";
    if (vk >= '0' && vk <= '9')
        return shift ? digitsShifted[vk - '0'] : vk;
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9)
        return '0' + (vk - VK_NUMPAD0);
    switch (vk)
    {
    case VK_SPACE:
        return ' ';
    case VK_RETURN:
        return '\r';
    case VK_BACK:
        return '\b';
    case VK_TAB:
        return '\t';
    case VK_ESCAPE:
        return 27;
    case VK_MULTIPLY:
        return '*';
    case VK_ADD:
        return '+';
    case VK_SUBTRACT:
        return '-';
    case VK_DECIMAL:
        return '.';
    case VK_DIVIDE:
        return '/';
    case VK_OEM_1:
        return shift ? ':' : ';';
    case VK_OEM_PLUS:
        return shift ? '+' : '=';
    case VK_OEM_COMMA:
        return shift ? '<' : ',';
    case VK_OEM_MINUS:
        return shift ? '_' : '-';
    case VK_OEM_PERIOD:
        return shift ? '>' : '.';
    case VK_OEM_2:
        return shift ? '?' : '/';
    case VK_OEM_3:
        return shift ? '~' : '`';
    case VK_OEM_4:
        return shift ? '{' : '[';
    case VK_OEM_5:
        return shift ? '|' : '\\';
    case VK_OEM_6:
        return shift ? '}' : ']';
    case VK_OEM_7:
        return shift ? '"' : '\'';
    }
    return 0;
}
} // namespace

BOOL TranslateMessage(const MSG* msg)
{
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN))
        return FALSE;
    // t_lastChar belongs to the input entry this thread removed last, which need not be msg.
    int ch = t_lastChar;
    if (ch < 0)
        ch = CharOfKey(static_cast<int>(msg->wParam), GetKeyState(VK_SHIFT) < 0, GetKeyState(VK_CAPITAL) & 1,
                       GetKeyState(VK_CONTROL) < 0);
    if (ch <= 0)
        return FALSE;
    std::shared_ptr<Queue> q = MyQueue();
    {
        std::lock_guard<std::mutex> lk(KernelLock());
        MSG c = *msg;
        c.message = msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
        c.wParam = static_cast<WPARAM>(static_cast<unsigned char>(ch));
        // The character comes next, before other input.
        q->input.push_front({c});
        q->Signal(QS_KEY);
    }
    return TRUE;
}

// WM_TIMER with a procedure calls it only if a matching timer exists. Thread messages are not
// dispatched, and windows of other threads are refused.
LRESULT DispatchMessage(const MSG* msg)
{
    if (!msg)
        return 0;
    if (msg->message == WM_TIMER && msg->lParam)
    {
        // Only a procedure of a timer that still exists is called: the message may have been
        // retrieved before KillTimer, and lParam is not to be trusted as a code pointer.
        const auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
        bool live = false;
        {
            auto q = MyQueue();
            std::lock_guard<std::mutex> lk(KernelLock());
            live = std::any_of(q->timers.begin(), q->timers.end(),
                               [&](const Timer& t)
                               { return t.hwnd == msg->hwnd && t.id == msg->wParam && t.proc == proc; });
        }
        if (live)
        {
            TraceMessage(msg->hwnd, WM_TIMER, msg->wParam, msg->lParam);
            proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
        }
        return 0;
    }
    if (!msg->hwnd)
        return 0;
    if (WindowThread(msg->hwnd) != GetCurrentThreadId())
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // If beginPaints is unchanged across the call, the update region is cleared after it.
    unsigned paints = 0;
    if (msg->message == WM_PAINT)
    {
        std::lock_guard<std::mutex> lk(KernelLock());
        if (Window* w = FindWindowLocked(msg->hwnd))
            paints = w->beginPaints;
    }
    LRESULT r = CallProc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
    if (msg->message == WM_PAINT)
    {
        // A window that ignored WM_PAINT would otherwise get it for ever; one that painted keeps
        // what was invalidated meanwhile, and paints again.
        std::lock_guard<std::mutex> lk(KernelLock());
        if (Window* w = FindWindowLocked(msg->hwnd); w && w->beginPaints == paints)
            ClearUpdateLocked(*w);
    }
    return r;
}

// ---- Timers
// -------------------------------------------------------------------------------------------------

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc)
{
    // Elapse is clamped to the allowed range. Window timers may only be set for windows of the
    // calling thread. The same window and id reset the existing timer. With no window, an id of 0
    // always creates a new timer with a fresh id, while a nonzero id resets that thread timer if
    // it exists.
    elapse = std::clamp<UINT>(elapse, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
    std::shared_ptr<Queue> mine = MyQueue();
    std::lock_guard<std::mutex> lk(KernelLock());
    std::shared_ptr<Queue> q = mine;
    if (hwnd)
    {
        Window* w = FindWindowLocked(hwnd);
        if (!w)
        {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        if (w->tid != mine->tid)
        {
            SetLastError(ERROR_ACCESS_DENIED);
            return 0;
        }
    }
    auto it = std::find_if(q->timers.begin(), q->timers.end(),
                           [&](const Timer& t) { return t.hwnd == hwnd && t.id == id && (hwnd || id); });
    if (it == q->timers.end())
    {
        if (!hwnd)
            id = Q().nextTimerId++;
        q->timers.push_back(Timer{hwnd, id, elapse, proc, 0, false});
        it = q->timers.end() - 1;
    }
    it->elapse = elapse;
    it->proc = proc;
    it->due = ClockNowMs() + elapse;
    it->fired = false;
    // Wakes a waiting QueueWait so it recomputes its limit from the new due time.
    q->NotifyWaiters();
    return hwnd ? (id ? id : 1) : id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id)
{
    std::shared_ptr<Queue> q = MyQueue();
    std::lock_guard<std::mutex> lk(KernelLock());
    // Only a timer of the calling thread with this exact window and id is removed; pending
    // WM_TIMER messages for it stop calling its procedure in DispatchMessage.
    auto n = std::erase_if(q->timers, [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
    if (!n)
        SetLastError(1402L); // ERROR_INVALID_TIMER... as "not found"
    return n ? TRUE : FALSE;
}

// ---- Keyboard and input state
// -------------------------------------------------------------------------------------

SHORT GetKeyState(int vk)
{
    // The high bit gives 0x8000, so a pressed key reads negative; the low bit is the toggle, as
    // CharOfKey's caps lock test uses it.
    std::lock_guard<std::mutex> lk(KernelLock());
    BYTE k = Q().keys[vk & 0xff];
    return static_cast<SHORT>(((k & 0x80) ? 0x8000 : 0) | (k & 0x01));
}

// Reports only the down bit, with no toggle.
SHORT GetAsyncKeyState(int vk)
{
    std::lock_guard<std::mutex> lk(KernelLock());
    return static_cast<SHORT>((Q().keys[vk & 0xff] & 0x80) ? 0x8000 : 0);
}

BOOL GetKeyboardState(PBYTE state)
{
    if (!state)
        return FALSE;
    std::lock_guard<std::mutex> lk(KernelLock());
    std::copy(std::begin(Q().keys), std::end(Q().keys), state);
    return TRUE;
}

BOOL GetLastInputInfo(PLASTINPUTINFO info)
{
    if (!info)
        return FALSE;
    std::lock_guard<std::mutex> lk(KernelLock());
    info->dwTime = Q().lastInput;
    return TRUE;
}

// On the user-interface thread the backend is asked first; otherwise, or if it fails, the last
// position stored by PostInput or SetCursorPos is returned.
BOOL GetCursorPos(LPPOINT pt)
{
    if (!pt)
        return FALSE;
    if (IsUiThread() && GetDriver().GetCursorPos(pt))
        return TRUE;
    std::lock_guard<std::mutex> lk(KernelLock());
    *pt = Q().cursor;
    return TRUE;
}

void mouse_event(DWORD flags, DWORD dx, DWORD dy, DWORD, ULONG_PTR)
{
    POINT p{};
    GetCursorPos(&p);
    if (flags & MOUSEEVENTF_ABSOLUTE)
    {
        // The normalised range covers the whole screen: 65536 steps per screen width.
        const int64_t w = std::max(1, GetSystemMetrics(SM_CXSCREEN));
        const int64_t h = std::max(1, GetSystemMetrics(SM_CYSCREEN));
        // Only the low 16 bits are used: dx 32768 on a screen 1920 wide gives 960. Relative moves
        // treat dx and dy as signed.
        p.x = static_cast<LONG>(static_cast<int64_t>(dx & 0xffff) * w / 65536);
        p.y = static_cast<LONG>(static_cast<int64_t>(dy & 0xffff) * h / 65536);
    }
    else
    {
        p.x += static_cast<LONG>(static_cast<INT>(dx));
        p.y += static_cast<LONG>(static_cast<INT>(dy));
    }
    SetCursorPos(p.x, p.y);

    static const std::pair<DWORD, UINT> buttons[] = {
        {MOUSEEVENTF_LEFTDOWN, WM_LBUTTONDOWN},   {MOUSEEVENTF_LEFTUP, WM_LBUTTONUP},
        {MOUSEEVENTF_RIGHTDOWN, WM_RBUTTONDOWN},  {MOUSEEVENTF_RIGHTUP, WM_RBUTTONUP},
        {MOUSEEVENTF_MIDDLEDOWN, WM_MBUTTONDOWN}, {MOUSEEVENTF_MIDDLEUP, WM_MBUTTONUP},
    };
    std::vector<UINT> messages;
    if (flags & MOUSEEVENTF_MOVE)
        messages.push_back(WM_MOUSEMOVE);
    for (const auto& [bit, message] : buttons)
        if (flags & bit)
            messages.push_back(message);
    // One message per flag: the move first, then buttons in table order. Each is aimed anew at the
    // capture window or the window under the point, and the call stops when there is none.
    for (UINT message : messages)
    {
        // The capture window takes mouse input wherever the pointer is (PostInput redirects).
        HWND target = GetCapture();
        if (target == nullptr)
            target = WindowFromPoint(p);
        if (target == nullptr)
            return;
        POINT c = p;
        ScreenToClient(target, &c);
        // Button state after this message, for the MK_* flags.
        auto held = [&](int vk, UINT downMessage, UINT upMessage)
        {
            if (message == downMessage)
                return true;
            if (message == upMessage)
                return false;
            return (GetKeyState(vk) & 0x8000) != 0;
        };
        WPARAM keys = 0;
        if (held(VK_LBUTTON, WM_LBUTTONDOWN, WM_LBUTTONUP))
            keys |= MK_LBUTTON;
        if (held(VK_RBUTTON, WM_RBUTTONDOWN, WM_RBUTTONUP))
            keys |= MK_RBUTTON;
        if (held(VK_MBUTTON, WM_MBUTTONDOWN, WM_MBUTTONUP))
            keys |= MK_MBUTTON;
        if (GetKeyState(VK_SHIFT) & 0x8000)
            keys |= MK_SHIFT;
        if (GetKeyState(VK_CONTROL) & 0x8000)
            keys |= MK_CONTROL;
        kel::ui::PostInput(MSG{target, message, keys, MAKELPARAM(c.x, c.y), 0, p});
    }
}

// The stored position changes on any thread; the backend's cursor moves only when called on the
// user-interface thread.
BOOL SetCursorPos(int x, int y)
{
    {
        std::lock_guard<std::mutex> lk(KernelLock());
        Q().cursor = POINT{x, y};
    }
    if (IsUiThread())
        GetDriver().SetCursorPos(x, y);
    return TRUE;
}
