// The message queue: posted against sent messages, peeking and filtering, WM_QUIT, timers.
#include "WindowLog.h"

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
