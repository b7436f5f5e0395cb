// The reference program of kelmon_bench: a program of the layer and nothing else. It shows one
// window as kelmon shows its frame (maximized, painted) and prints a line once it has painted; with
// --tick it then stays, running a one-second timer that does nothing, until it is ended: the least
// an idle program of the layer that wakes on a timer costs.
#include "win32qt/QtBackend.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

namespace
{

LRESULT CALLBACK BareProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_PAINT)
    {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        FillRect(dc, &ps.rcPaint, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        EndPaint(hwnd, &ps);
        return 0;
    }
    if (msg == WM_TIMER)
        return 0;
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

} // namespace

int main(int argc, char** argv)
{
    const bool tick = argc > 1 && std::strcmp(argv[1], "--tick") == 0;
    if (!kel::qt::StartUi(argc, argv))
        return 1;
    WNDCLASS wc{};
    wc.lpfnWndProc = BareProc;
    wc.hInstance = GetModuleHandle(nullptr);
    wc.lpszClassName = "KelBenchBare";
    RegisterClass(&wc);
    HWND hwnd = CreateWindowEx(0, "KelBenchBare", "Bare", WS_OVERLAPPEDWINDOW, 0, 0, 800, 600, nullptr,
                               nullptr, wc.hInstance, nullptr);
    ShowWindow(hwnd, SW_SHOWMAXIMIZED);
    UpdateWindow(hwnd);
    std::printf("bare: first paint\n");
    std::fflush(stdout);
    if (tick)
    {
        SetTimer(hwnd, 1, 1000, nullptr);
        MSG msg;
        while (GetMessage(&msg, nullptr, 0, 0) > 0)
            DispatchMessage(&msg);
    }
    DestroyWindow(hwnd);
    kel::qt::StopUi();
    kel::qt::EndQt();
    return 0;
}
