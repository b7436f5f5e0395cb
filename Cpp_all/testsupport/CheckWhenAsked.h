// Tests: runs a check on the user-interface thread, from its message queue, once the head has
// received a command. While the program waits on the head there, only a wait that dispatches the
// thread's messages runs it.
#pragma once

#include "HeadEmulator.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace kel::testkit
{

// Runs check once on the thread that constructed it, as a message to a message-only window; a
// watcher thread posts that message after command appears.
class CheckWhenAsked
{
public:
    CheckWhenAsked(HeadEmulator& emulator, std::string command, std::function<void()> check)
        : m_check(std::move(check)), m_window(Window())
    {
        ::SetWindowLongPtr(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        // Only commands logged after construction count.
        const size_t before = emulator.Commands().size();
        m_watch = std::thread(
            [this, &emulator, command, before]
            {
                size_t seen = before;
                while (!m_stop && !AskedSince(emulator, before, command))
                {
                    // Waits at most 50 ms per round, so the destructor's stop is seen soon.
                    emulator.WaitForCommands(seen + 1, 50);
                    seen = emulator.Commands().size();
                }
                if (!m_stop)
                    ::PostMessage(m_window, WM_APP, 0, 0);
            });
    }
    ~CheckWhenAsked()
    {
        m_stop = true;
        // Joined before the window is destroyed, so nothing is posted to the window afterwards.
        m_watch.join();
        ::DestroyWindow(m_window);
    }
    CheckWhenAsked(const CheckWhenAsked&) = delete;
    CheckWhenAsked& operator=(const CheckWhenAsked&) = delete;

    bool Ran() const { return m_ran; }

private:
    static bool AskedSince(const HeadEmulator& emulator, size_t before, const std::string& command)
    {
        const std::vector<std::string> all = emulator.Commands();
        // Clamping the start keeps the search in range if the log was cleared and is now shorter
        // than before.
        return std::find(all.begin() + static_cast<std::ptrdiff_t>(std::min(before, all.size())), all.end(),
                         command) != all.end();
    }
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        auto* self = reinterpret_cast<CheckWhenAsked*>(::GetWindowLongPtr(hwnd, GWLP_USERDATA));
        // m_ran limits the check to a single run.
        if (message != WM_APP || self == nullptr || self->m_ran)
            return ::DefWindowProc(hwnd, message, wParam, lParam);
        self->m_ran = true;
        self->m_check();
        return 0;
    }
    static HWND Window()
    {
        // The window class is registered once per process, by the first call.
        static const ATOM atom = []
        {
            WNDCLASS wc{};
            wc.lpfnWndProc = &Proc;
            wc.lpszClassName = "KelTestCheckWhenAsked";
            return ::RegisterClass(&wc);
        }();
        return ::CreateWindowEx(0, MAKEINTATOM(atom), "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr,
                                nullptr);
    }

    std::function<void()> m_check;
    HWND m_window;
    std::atomic<bool> m_stop{false};
    bool m_ran = false;
    std::thread m_watch;
};

} // namespace kel::testkit
