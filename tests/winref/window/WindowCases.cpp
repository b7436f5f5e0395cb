// Top-level windows: what a window is sent from its creation to its end.
#include "WinRef.h"

namespace
{

winref::Log* g_log = nullptr;

const char* Name(UINT message)
{
    switch (message)
    {
    case WM_NCCREATE: return "WM_NCCREATE";
    case WM_CREATE: return "WM_CREATE";
    case WM_DESTROY: return "WM_DESTROY";
    case WM_NCDESTROY: return "WM_NCDESTROY";
    case WM_SIZE: return "WM_SIZE";
    case WM_MOVE: return "WM_MOVE";
    case WM_SHOWWINDOW: return "WM_SHOWWINDOW";
    default: return nullptr;
    }
}

LRESULT CALLBACK Logging(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (const char* name = Name(message); name && g_log)
        (*g_log)("%s", name);
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

} // namespace

WINREF_CASE(WindowCreateAndDestroy)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = Logging;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "WinRefLogging";
    RegisterClassA(&wc);
    g_log = &log;
    HWND hwnd = CreateWindowA("WinRefLogging", "case", WS_OVERLAPPEDWINDOW, 10, 10, 200, 100, nullptr, nullptr,
                              wc.hInstance, nullptr);
    log("-- created");
    DestroyWindow(hwnd);
    g_log = nullptr;
    UnregisterClassA("WinRefLogging", wc.hInstance);
}
