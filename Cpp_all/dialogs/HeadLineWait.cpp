#include "dialogs/HeadLineWait.h"

#include "win32/uidriver.h"

#include <afxwin.h>

namespace
{

// Dispatches what the queue holds. False once WM_QUIT came: it is put back for the message loop.
bool DispatchPending()
{
    CWinThread* thread = AfxGetThread();
    bool moved = false;
    MSG msg;
    while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
    {
        if (msg.message == WM_QUIT)
        {
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            return false;
        }
        if (thread != nullptr && thread->IsIdleMessage(&msg))
            moved = true;
        if (thread != nullptr && thread->PreTranslateMessage(&msg))
            continue;
        ::TranslateMessage(&msg);
        ::DispatchMessage(&msg);
    }
    // The bars show what the commands offer now, as the message loop's idle time shows it.
    if (moved && thread != nullptr)
        thread->OnIdle(0);
    return true;
}

// A wait that dispatches nothing, for a program on its way out.
DWORD WaitOnly(DWORD count, const HANDLE* handles, DWORD ms)
{
    if (count > 0)
        return ::WaitForMultipleObjects(count, handles, FALSE, ms);
    static const HANDLE never = ::CreateEvent(nullptr, TRUE, FALSE, nullptr);
    ::WaitForSingleObject(never, ms);
    return WAIT_TIMEOUT;
}

} // namespace

CHeadLineWait& CHeadLineWait::Instance()
{
    static CHeadLineWait instance;
    return instance;
}

bool CHeadLineWait::Dispatches()
{
    return kel::ui::IsUiThread();
}

DWORD CHeadLineWait::Wait(DWORD count, const HANDLE* handles, DWORD ms)
{
    const DWORD start = ::GetTickCount();
    for (;;)
    {
        const DWORD spent = ::GetTickCount() - start;
        const DWORD left = ms == INFINITE ? INFINITE : spent >= ms ? 0 : ms - spent;
        // Input already queued counts too: a command posted before the wait is served in it.
        const DWORD result =
            ::MsgWaitForMultipleObjectsEx(count, handles, left, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        if (result != WAIT_OBJECT_0 + count)
            return result;
        if (!DispatchPending())
        {
            const DWORD now = ::GetTickCount() - start;
            return WaitOnly(count, handles, ms == INFINITE ? INFINITE : now >= ms ? 0 : ms - now);
        }
    }
}
