// What the window cases share: windows known by name, one procedure that logs every message a
// window receives with its result (the parameters that do not depend on the run), and the helpers
// to pump the queue.
#pragma once

#include "WinRef.h"

#include <string>

#ifdef _WIN32
#include <commctrl.h>
#endif

namespace wlog
{

// Logging goes to `log` until Stop; Stop also forgets the names.
void Start(winref::Log& log);
void Stop();
// Writes one line to the case's log (nothing when no case is logging).
void Line(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// Windows appear in the log by name: "0" for none, "id<N>" for an unnamed control, "?" otherwise.
void Name(HWND hwnd, const char* name);
const char* NameOf(HWND hwnd);

// "left,top right,bottom".
std::string RectText(const RECT& r);

// Logs a message a window received (unless it is one Windows sends by the machine, or painting
// not asked for) and returns its line, to which End adds the result its procedure gave.
size_t Begin(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
void End(size_t line, HWND hwnd, UINT message, LRESULT result);

// A window of the logging class: each message it gets is logged, then DefWindowProc runs. The
// name is known from WM_NCCREATE on.
HWND Create(const char* name, DWORD style, int x, int y, int cx, int cy, HWND parent = nullptr, int id = 0,
            DWORD exStyle = 0);
// A control (or any window) whose messages are logged around its own procedure.
HWND Control(const char* name, const char* className, const char* text, DWORD style, int x, int y, int cx,
             int cy, HWND parent, int id);
void Subclass(HWND hwnd, const char* name);

// What the logging procedure does besides logging (per window, by name).
void SwallowWindowPosChanged(HWND hwnd); // WM_WINDOWPOSCHANGED does not reach DefWindowProc
void QuietSizes(HWND hwnd); // WM_SIZE, WM_MOVE and WM_WINDOWPOS* are logged without position or size

// A case's own handling in the logging procedure, after the message was logged: return true and
// set *result to answer the message instead of DefWindowProc. Stop removes it.
using Hook = bool (*)(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
void SetHook(Hook hook);

// Dispatches every message in the queue; logs none of them by itself.
void Pump();

// Painting messages (WM_PAINT, WM_ERASEBKGND) are logged only where a case asks for them: when the
// system paints on its own is not what the other cases are about.
void LogPainting(bool on);

// While muted nothing is logged (how a case's fixture comes up or goes away).
void Mute(bool on);

// Destroys `hwnd` (muted) and stops logging: the end of a case whose subject is not the teardown.
void Finish(HWND hwnd);

// Dispatches every message in the queue without logging (what comes before a case's subject).
void Settle();

// Windows' layout and the common controls load on demand on Windows; nothing to do natively.
void LoadCommonControls();

// The host many cases need: a visible, active top-level window at the screen's corner.
HWND Host(int cx = 300, int cy = 200);

} // namespace wlog
