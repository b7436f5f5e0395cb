// The window cases' logging procedure and names.
#include "WindowLog.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>

namespace wlog
{

namespace
{

winref::Log* g_log = nullptr;
winref::Log* g_muted = nullptr;
bool g_logPainting = false;
std::map<HWND, std::string> g_names;
std::map<HWND, WNDPROC> g_oldProcs;
std::set<HWND> g_swallow;
std::set<HWND> g_quiet;
std::set<HWND> g_controls;
std::string g_creating;
Hook g_hook = nullptr;
char g_other[32];

const char* const kClass = "WinRefLog";

// The flags a program passes or reads; the rest are the system's own bookkeeping.
UINT PosFlags(UINT flags)
{
    return flags & (SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED |
                    SWP_SHOWWINDOW | SWP_HIDEWINDOW);
}

void LogPos(HWND hwnd, const char* name, LPARAM lParam)
{
    WINDOWPOS pos = *reinterpret_cast<const WINDOWPOS*>(lParam);
    const WINDOWPOS* p = &pos;
    if (g_quiet.count(hwnd))
        pos.flags |= SWP_NOMOVE | SWP_NOSIZE; // where a dialog lands depends on its font
    std::string text;
    char part[64];
    std::snprintf(part, sizeof part, "flags=%#x", PosFlags(p->flags));
    text = part;
    if (!(p->flags & SWP_NOMOVE))
    {
        std::snprintf(part, sizeof part, " pos=%d,%d", p->x, p->y);
        text += part;
    }
    if (!(p->flags & SWP_NOSIZE))
    {
        std::snprintf(part, sizeof part, " size=%d,%d", p->cx, p->cy);
        text += part;
    }
    Line("%s: %s %s", NameOf(hwnd), name, text.c_str());
}

LRESULT CALLBACK LogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE && !g_creating.empty())
    {
        g_names[hwnd] = g_creating;
        g_creating.clear();
    }
    Message(hwnd, message, wParam, lParam);
    LRESULT result = 0;
    if (g_hook && g_hook(hwnd, message, wParam, lParam, &result))
        return result;
    if (message == WM_WINDOWPOSCHANGED && g_swallow.count(hwnd))
        return 0;
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

LRESULT CALLBACK SubclassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    Message(hwnd, message, wParam, lParam);
    auto it = g_oldProcs.find(hwnd);
    if (it == g_oldProcs.end())
        return DefWindowProcA(hwnd, message, wParam, lParam);
    WNDPROC old = it->second;
    if (message == WM_NCDESTROY)
        g_oldProcs.erase(it);
    return CallWindowProcA(old, hwnd, message, wParam, lParam);
}

} // namespace

void Start(winref::Log& log)
{
    g_log = &log;
    WNDCLASSA wc{};
    if (!GetClassInfoA(GetModuleHandleA(nullptr), kClass, &wc))
    {
        wc = WNDCLASSA{};
        wc.lpfnWndProc = LogProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        wc.lpszClassName = kClass;
        RegisterClassA(&wc);
    }
}

void Stop()
{
    Pump();
    g_log = nullptr;
    g_muted = nullptr;
    g_logPainting = false;
    g_names.clear();
    g_swallow.clear();
    g_quiet.clear();
    g_controls.clear();
    g_hook = nullptr;
}

void SetHook(Hook hook)
{
    g_hook = hook;
}

void Line(const char* format, ...)
{
    if (!g_log)
        return;
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    (*g_log)("%s", text);
}

void Name(HWND hwnd, const char* name)
{
    g_names[hwnd] = name;
}

const char* NameOf(HWND hwnd)
{
    if (!hwnd)
        return "0";
    auto it = g_names.find(hwnd);
    if (it != g_names.end())
        return it->second.c_str();
    if (IsWindow(hwnd) && (GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD))
    {
        std::snprintf(g_other, sizeof g_other, "id%d", GetDlgCtrlID(hwnd));
        return g_other;
    }
    return "?";
}

std::string RectText(const RECT& r)
{
    char text[64];
    std::snprintf(text, sizeof text, "%d,%d %d,%d", static_cast<int>(r.left), static_cast<int>(r.top),
                  static_cast<int>(r.right), static_cast<int>(r.bottom));
    return text;
}

void Message(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!g_log)
        return;
    const char* n = NameOf(hwnd);
    const bool quiet = g_quiet.count(hwnd) != 0;
    if (g_controls.count(hwnd) && message != WM_SETFOCUS && message != WM_KILLFOCUS &&
        message != WM_KEYDOWN && message != WM_CHAR && message != WM_ENABLE && message != WM_DESTROY)
        return; // a control's own painting and bookkeeping are its business
    switch (message)
    {
    case WM_NCCREATE:
        Line("%s: WM_NCCREATE", n);
        break;
    case WM_CREATE:
        Line("%s: WM_CREATE", n);
        break;
    case WM_DESTROY:
        Line("%s: WM_DESTROY", n);
        break;
    case WM_NCDESTROY:
        Line("%s: WM_NCDESTROY", n);
        break;
    case WM_CLOSE:
        Line("%s: WM_CLOSE", n);
        break;
    case WM_SHOWWINDOW:
        Line("%s: WM_SHOWWINDOW %d %d", n, static_cast<int>(wParam), static_cast<int>(lParam));
        break;
    case WM_WINDOWPOSCHANGING:
        LogPos(hwnd, "WM_WINDOWPOSCHANGING", lParam);
        break;
    case WM_WINDOWPOSCHANGED:
        LogPos(hwnd, "WM_WINDOWPOSCHANGED", lParam);
        break;
    case WM_SIZE:
        if (quiet)
            Line("%s: WM_SIZE", n);
        else
            Line("%s: WM_SIZE %d %d,%d", n, static_cast<int>(wParam), LOWORD(lParam), HIWORD(lParam));
        break;
    case WM_MOVE:
        if (quiet)
            Line("%s: WM_MOVE", n);
        else
            Line("%s: WM_MOVE %d,%d", n, static_cast<short>(LOWORD(lParam)),
                 static_cast<short>(HIWORD(lParam)));
        break;
    case WM_ACTIVATE:
        Line("%s: WM_ACTIVATE %d other=%s", n, LOWORD(wParam), NameOf(reinterpret_cast<HWND>(lParam)));
        break;
    case WM_SETFOCUS:
        Line("%s: WM_SETFOCUS from=%s", n, NameOf(reinterpret_cast<HWND>(wParam)));
        break;
    case WM_KILLFOCUS:
        Line("%s: WM_KILLFOCUS to=%s", n, NameOf(reinterpret_cast<HWND>(wParam)));
        break;
    case WM_ENABLE:
        Line("%s: WM_ENABLE %d", n, static_cast<int>(wParam));
        break;
    case WM_COMMAND:
        Line("%s: WM_COMMAND id=%d code=%d from=%s", n, LOWORD(wParam), HIWORD(wParam),
             NameOf(reinterpret_cast<HWND>(lParam)));
        break;
    case WM_NOTIFY:
    {
        const auto* h = reinterpret_cast<const NMHDR*>(lParam);
        Line("%s: WM_NOTIFY id=%d code=%d", n, static_cast<int>(h->idFrom), static_cast<int>(h->code));
        break;
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
        Line("%s: %s code=%d pos=%d from=%s", n, message == WM_HSCROLL ? "WM_HSCROLL" : "WM_VSCROLL",
             LOWORD(wParam), static_cast<short>(HIWORD(wParam)), NameOf(reinterpret_cast<HWND>(lParam)));
        break;
    case WM_PARENTNOTIFY:
        Line("%s: WM_PARENTNOTIFY %d id=%d", n, LOWORD(wParam), HIWORD(wParam));
        break;
    case WM_INITDIALOG:
        Line("%s: WM_INITDIALOG focus=%s", n, NameOf(reinterpret_cast<HWND>(wParam)));
        break;
    case WM_PAINT:
        if (g_logPainting)
            Line("%s: WM_PAINT", n);
        break;
    case WM_ERASEBKGND:
        if (g_logPainting)
            Line("%s: WM_ERASEBKGND", n);
        break;
    case WM_TIMER:
        Line("%s: WM_TIMER %d", n, static_cast<int>(wParam));
        break;
    case WM_ENTERIDLE:
        Line("%s: WM_ENTERIDLE %d from=%s", n, static_cast<int>(wParam),
             NameOf(reinterpret_cast<HWND>(lParam)));
        break;
    case WM_KEYDOWN:
        Line("%s: WM_KEYDOWN %#x", n, static_cast<unsigned>(wParam));
        break;
    case WM_KEYUP:
        Line("%s: WM_KEYUP %#x", n, static_cast<unsigned>(wParam));
        break;
    case WM_CHAR:
        Line("%s: WM_CHAR %d", n, static_cast<int>(wParam));
        break;
    default:
        if (message >= WM_APP && message < WM_APP + 0x100)
            Line("%s: WM_APP+%d %d %d", n, message - WM_APP, static_cast<int>(wParam),
                 static_cast<int>(lParam));
        break;
    }
}

HWND Create(const char* name, DWORD style, int x, int y, int cx, int cy, HWND parent, int id, DWORD exStyle)
{
    g_creating = name;
    HWND hwnd = CreateWindowExA(exStyle, kClass, name, style, x, y, cx, cy, parent,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleA(nullptr),
                                nullptr);
    g_creating.clear();
    if (hwnd)
        g_names[hwnd] = name;
    return hwnd;
}

HWND Control(const char* name, const char* className, const char* text, DWORD style, int x, int y, int cx,
             int cy, HWND parent, int id)
{
    HWND hwnd = CreateWindowExA(0, className, text, style, x, y, cx, cy, parent,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleA(nullptr),
                                nullptr);
    if (hwnd)
        Subclass(hwnd, name);
    return hwnd;
}

void Subclass(HWND hwnd, const char* name)
{
    g_names[hwnd] = name;
    g_controls.insert(hwnd);
    g_oldProcs[hwnd] = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SubclassProc)));
}

void SwallowWindowPosChanged(HWND hwnd)
{
    g_swallow.insert(hwnd);
}

void QuietSizes(HWND hwnd)
{
    g_quiet.insert(hwnd);
}

void Pump()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
    {
        if (msg.message == WM_QUIT)
        {
            Line("(WM_QUIT %d)", static_cast<int>(msg.wParam));
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

void Settle()
{
    const bool muted = g_muted != nullptr;
    Mute(true);
    Pump();
    if (!muted)
        Mute(false);
}

void LogPainting(bool on)
{
    g_logPainting = on;
}

void Mute(bool on)
{
    if (on && g_log)
    {
        g_muted = g_log;
        g_log = nullptr;
    }
    else if (!on && g_muted)
    {
        g_log = g_muted;
        g_muted = nullptr;
    }
}

void Finish(HWND hwnd)
{
    Mute(true);
    DestroyWindow(hwnd);
    Pump();
    Mute(false);
    Stop();
}

void LoadCommonControls()
{
#ifdef _WIN32
    INITCOMMONCONTROLSEX icc{};
    icc.dwSize = sizeof icc;
    icc.dwICC = ICC_BAR_CLASSES | ICC_UPDOWN_CLASS | ICC_STANDARD_CLASSES;
    InitCommonControlsEx(&icc);
#endif
}

HWND Host(int cx, int cy)
{
    Mute(true);
    HWND host = Create("host", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, cx, cy);
    SetForegroundWindow(host);
    SetActiveWindow(host);
    Pump();
    Mute(false);
    return host;
}

} // namespace wlog
