// The message queue: posted against sent messages, peeking and filtering, WM_QUIT, timers.
#include "WindowLog.h"

namespace
{

// A window of its own thread: the other end of a cross-thread send.
struct Worker
{
    HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE handled = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    HWND hwnd = nullptr;
    BOOL inSend = -1;
    BOOL replied = -1;
    DWORD tid = 0;
    ~Worker()
    {
        CloseHandle(ready);
        CloseHandle(release);
        CloseHandle(handled);
    }
};

Worker* g_worker = nullptr;

LRESULT CALLBACK WorkerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_APP + 1: // answers early, then goes on
        g_worker->inSend = InSendMessage();
        g_worker->replied = ReplyMessage(42);
        SetEvent(g_worker->handled);
        return 7;
    case WM_APP + 2: // takes its time: until the sender has given up
        WaitForSingleObject(g_worker->release, 10000);
        SetEvent(g_worker->handled);
        return 5;
    default:
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

DWORD WINAPI WorkerThread(LPVOID)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = WorkerProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "WinRefWorker";
    RegisterClassA(&wc);
    g_worker->hwnd = CreateWindowExA(0, "WinRefWorker", "worker", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                     wc.hInstance, nullptr);
    SetEvent(g_worker->ready);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0)
        DispatchMessageA(&msg);
    DestroyWindow(g_worker->hwnd);
    UnregisterClassA("WinRefWorker", wc.hInstance);
    return 0;
}

} // namespace

WINREF_CASE(MessagePostAndSendOrder)
{
    wlog::Start(log);
    HWND w = wlog::Create("w", WS_POPUP, 0, 0, 50, 50);
    PostMessageA(w, WM_APP + 1, 1, 0);
    LRESULT r = SendMessageA(w, WM_APP + 2, 2, 0);
    PostMessageA(w, WM_APP + 3, 3, 0);
    wlog::Line("-- sent returned %d; pump", static_cast<int>(r));
    wlog::Pump();
    DestroyWindow(w);
    wlog::Stop();
}

WINREF_CASE(MessageSendResult)
{
    wlog::Start(log);
    wlog::SetHook(
        [](HWND, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
        {
            if (message != WM_APP)
                return false;
            *result = static_cast<LRESULT>(wParam * 10 + lParam);
            return true;
        });
    HWND w = wlog::Create("w", WS_POPUP, 0, 0, 50, 50);
    wlog::Line("-- result %d", static_cast<int>(SendMessageA(w, WM_APP, 4, 2)));
    DestroyWindow(w);
    wlog::Line("-- to a destroyed window %d", static_cast<int>(SendMessageA(w, WM_APP, 4, 2)));
    wlog::Line("-- post to a destroyed window %d", PostMessageA(w, WM_APP, 4, 2));
    wlog::Stop();
}

WINREF_CASE(MessagePeekFilters)
{
    wlog::Start(log);
    HWND a = wlog::Create("a", WS_POPUP, 0, 0, 50, 50);
    HWND b = wlog::Create("b", WS_POPUP, 0, 0, 50, 50);
    PostMessageA(a, WM_APP + 1, 1, 0);
    PostMessageA(b, WM_APP + 2, 2, 0);
    PostMessageA(a, WM_APP + 3, 3, 0);
    PostMessageA(b, WM_USER + 5, 5, 0);
    MSG msg;
    auto show = [&](const char* what, BOOL got)
    {
        if (got)
            wlog::Line("-- %s: %s %#x %d", what, wlog::NameOf(msg.hwnd), msg.message,
                       static_cast<int>(msg.wParam));
        else
            wlog::Line("-- %s: none", what);
    };
    show("peek any, keep", PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    show("peek b", PeekMessageA(&msg, b, 0, 0, PM_REMOVE));
    show("peek WM_USER range", PeekMessageA(&msg, nullptr, WM_USER, WM_USER + 10, PM_REMOVE));
    show("peek WM_APP+3 only", PeekMessageA(&msg, nullptr, WM_APP + 3, WM_APP + 3, PM_REMOVE));
    show("peek b again", PeekMessageA(&msg, b, 0, 0, PM_REMOVE));
    show("peek any", PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    show("peek any", PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    DestroyWindow(a);
    DestroyWindow(b);
    wlog::Stop();
}

WINREF_CASE(MessageQuitAfterPosted)
{
    wlog::Start(log);
    HWND w = wlog::Create("w", WS_POPUP, 0, 0, 50, 50);
    PostMessageA(w, WM_APP + 1, 1, 0);
    PostQuitMessage(7);
    PostMessageA(w, WM_APP + 2, 2, 0);
    MSG msg;
    for (int i = 0; i < 4; ++i)
    {
        BOOL got = GetMessageA(&msg, nullptr, 0, 0);
        wlog::Line("-- GetMessage %d: %#x %d", got, msg.message, static_cast<int>(msg.wParam));
        if (!got)
            break;
        DispatchMessageA(&msg);
    }
    wlog::Line("-- peek after quit: %d", PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    DestroyWindow(w);
    wlog::Stop();
}

WINREF_CASE(MessageQuitByPeek)
{
    wlog::Start(log);
    PostQuitMessage(3);
    MSG msg;
    BOOL got = PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
    wlog::Line("-- peek keep %d: %#x %d", got, msg.message, static_cast<int>(msg.wParam));
    got = PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE);
    wlog::Line("-- peek %d: %#x %d", got, msg.message, static_cast<int>(msg.wParam));
    got = PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE);
    wlog::Line("-- peek again %d", got);
    wlog::Stop();
}

WINREF_CASE(MessageThreadMessage)
{
    wlog::Start(log);
    PostThreadMessageA(GetCurrentThreadId(), WM_APP + 9, 9, 1);
    PostMessageA(nullptr, WM_APP + 8, 8, 2);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        if (msg.message >= WM_APP)
            wlog::Line("-- %s %#x %d %d", wlog::NameOf(msg.hwnd), msg.message, static_cast<int>(msg.wParam),
                       static_cast<int>(msg.lParam));
    wlog::Stop();
}

WINREF_CASE(MessageSentDuringDispatch)
{
    wlog::Start(log);
    wlog::SetHook(
        [](HWND hwnd, UINT message, WPARAM wParam, LPARAM, LRESULT*)
        {
            if (message == WM_APP + 1 && wParam == 1)
            {
                PostMessageA(hwnd, WM_APP + 3, 3, 0);
                SendMessageA(hwnd, WM_APP + 2, 2, 0);
            }
            return false;
        });
    HWND w = wlog::Create("w", WS_POPUP, 0, 0, 50, 50);
    PostMessageA(w, WM_APP + 1, 1, 0);
    PostMessageA(w, WM_APP + 4, 4, 0);
    wlog::Pump();
    DestroyWindow(w);
    wlog::Stop();
}

WINREF_CASE(TimerSetAndKill)
{
    wlog::Start(log);
    HWND w = wlog::Create("w", WS_POPUP, 0, 0, 50, 50);
    UINT_PTR id = SetTimer(w, 5, 60000, nullptr);
    wlog::Line("-- SetTimer returned %d", static_cast<int>(id));
    id = SetTimer(w, 5, 50000, nullptr);
    wlog::Line("-- again %d", static_cast<int>(id));
    wlog::Line("-- KillTimer %d", KillTimer(w, 5));
    wlog::Line("-- KillTimer again %d", KillTimer(w, 5));
    MSG msg;
    wlog::Line("-- WM_TIMER queued %d", PeekMessageA(&msg, w, WM_TIMER, WM_TIMER, PM_REMOVE));
    DestroyWindow(w);
    wlog::Stop();
}

WINREF_CASE(TimerDispatchedAfterPosted)
{
    wlog::Start(log);
    HWND w = wlog::Create("w", WS_POPUP, 0, 0, 50, 50);
    SetTimer(w, 7, 10, nullptr);
    // Wait for the timer without a clock: GetMessage blocks until it is due.
    PostMessageA(w, WM_APP + 1, 1, 0);
    MSG msg;
    for (int seen = 0; seen < 2 && GetMessageA(&msg, nullptr, 0, 0) > 0;)
    {
        if (msg.message == WM_TIMER)
        {
            KillTimer(w, 7);
            PostMessageA(w, WM_APP + 2, 2, 0);
        }
        if (msg.message == WM_TIMER || msg.message >= WM_APP)
            ++seen;
        DispatchMessageA(&msg);
    }
    wlog::Pump();
    DestroyWindow(w);
    wlog::Stop();
}

// SendMessageTimeout to a window of another thread that answers early with ReplyMessage, to one
// that takes longer than the time-out, to the sender's own window, and to a destroyed one.
WINREF_CASE(MessageSendTimeoutAndReply)
{
    wlog::Start(log);
    Worker worker;
    g_worker = &worker;
    HANDLE thread = CreateThread(nullptr, 0, WorkerThread, nullptr, 0, &worker.tid);
    WaitForSingleObject(worker.ready, INFINITE);
    DWORD_PTR result = 0xDEAD;
    LRESULT ok = SendMessageTimeoutA(worker.hwnd, WM_APP + 1, 0, 0, SMTO_NORMAL, 60000, &result);
    WaitForSingleObject(worker.handled, INFINITE);
    wlog::Line("-- other thread, early reply: %d, result %d, InSendMessage %d, ReplyMessage %d",
               static_cast<int>(ok), static_cast<int>(result), worker.inSend != 0, worker.replied != 0);
    result = 0xDEAD;
    SetLastError(0);
    ok = SendMessageTimeoutA(worker.hwnd, WM_APP + 2, 0, 0, SMTO_NORMAL, 100, &result);
    const DWORD error = GetLastError();
    SetEvent(worker.release);
    WaitForSingleObject(worker.handled, INFINITE);
    wlog::Line("-- other thread, too slow: %d, error %lu", static_cast<int>(ok),
               static_cast<unsigned long>(error));
    PostThreadMessageA(worker.tid, WM_QUIT, 0, 0);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    g_worker = nullptr;

    wlog::SetHook(
        [](HWND, UINT message, WPARAM, LPARAM, LRESULT* result)
        {
            if (message != WM_APP + 3)
                return false;
            wlog::Line("-- own thread: InSendMessage %d, ReplyMessage %d", InSendMessage() != 0,
                       ReplyMessage(11) != 0);
            *result = 12;
            return true;
        });
    HWND w = wlog::Create("w", WS_POPUP, 0, 0, 50, 50);
    result = 0xDEAD;
    ok = SendMessageTimeoutA(w, WM_APP + 3, 0, 0, SMTO_NORMAL, 1000, &result);
    wlog::Line("-- own window: %d, result %d", static_cast<int>(ok), static_cast<int>(result));
    DestroyWindow(w);
    result = 0xDEAD;
    SetLastError(0);
    ok = SendMessageTimeoutA(w, WM_APP + 3, 0, 0, SMTO_NORMAL, 1000, &result);
    wlog::Line("-- destroyed window: %d, error %lu", static_cast<int>(ok),
               static_cast<unsigned long>(GetLastError()));
    wlog::Stop();
}
