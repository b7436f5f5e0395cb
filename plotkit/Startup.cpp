// Library start-up: load and unload, the host's start call InitTop, the end calls, the hooks and the
// version calls.
#include "PlotkitInternal.h"

#include <cstring>

namespace plotkit
{

Library& Lib()
{
    // A function-local static, so every call shares one library state that is built on first use.
    static Library library;
    return library;
}

HINSTANCE Module()
{
    Library& lib = Lib();
    // The handle is looked up only on the first call and is copied into the device block at the
    // same time, so `dev.libraryModule` is set once any caller has gone through here.
    if (lib.module == nullptr)
    {
        lib.module = GetModuleHandle(PLOTKIT_MODULE_NAME);
        lib.dev.libraryModule = lib.module;
    }
    return lib.module;
}

std::string LoadText(UINT id)
{
    std::string_view text;
    // A missing string id gives an empty string rather than a failure.
    if (!kel::rc::FindString(Module(), id, &text))
        return {};
    return std::string(text);
}

void SetScreenMetrics(DevDesc& dev, int width, int height, int dpiX, int dpiY)
{
    dev.screenWidth = width;
    dev.screenHeight = height;
    dev.screenDpiX = dpiX;
    dev.screenDpiY = dpiY;
    // At a screen height of 600 or more, the DPI is scaled from a 640 by 480 base instead: for 800
    // by 600, X is 800*96/640 = 120 and Y is 600*96/480 = 120.
    if (height >= 600)
    {
        dev.screenDpiX = width * 96 / 640;
        dev.screenDpiY = height * 96 / 480;
    }
}

namespace
{

void DestroyPageWindows()
{
    // The loop starts at 1, so page 0 is never looked at; only pages that exist and have a window
    // are destroyed.
    for (int n = 1; n < PK_MAX_PAGES; ++n)
        if (PgDesc* page = GetPgDescPtr(n); page && page->window)
            DestroyWindow(page->window);
}

} // namespace

void AttachLibrary()
{
    Library& lib = Lib();
    ++lib.attachCount;
    RegisterSelectorClass();
    RegisterDataTableClass();
    // An exit handler already set is kept, so a second attach does not replace it.
    if (!lib.exitProcess)
        lib.exitProcess = [](int code)
        {
            // The host's page windows get their WM_DESTROY before the end.
            DestroyPageWindows();
            FatalExit(code);
        };
    HDC screen = GetDC(nullptr);
    // Without a screen DC, both DPI values fall back to 96.
    const int dpiX = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 96;
    const int dpiY = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen)
        ReleaseDC(nullptr, screen);
    SetScreenMetrics(lib.dev, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), dpiX, dpiY);
}

void DetachLibrary()
{
    Library& lib = Lib();
    // The count never drops below zero, and the face list is freed whenever it is zero after the
    // call.
    if (lib.attachCount > 0)
        --lib.attachCount;
    if (lib.attachCount == 0)
        FreeFaceList();
}

} // namespace plotkit

using namespace plotkit;

namespace
{

// The default text font of a new top block: black, swiss family (Arial), 10 points, plain, in a
// face of the installed faces.
void SetDefaultTextFont(TopDesc* top)
{
    top->defaultFont = FontDesc{};
    BuildFaceList();
    WGSetTextParams(0, 32, 10, 0);
}

} // namespace

ATOM WINAPI InitTop(TopDesc* top, WNDPROC pageProc, WNDPROC graphProc, UINT graphClassStyle)
{
    Library& lib = Lib();
    const DWORD version = GetVersion();
    // The class is set before the null check, so even a call with a null block records it: a clear
    // high bit gives 2, otherwise a low byte below 4 gives 1 and anything else gives 3.
    if ((version & 0x80000000u) == 0)
        lib.windowsClass = 2;
    else
        lib.windowsClass = (version & 0xFF) < 4 ? 1 : 3;
    if (top == nullptr)
        return 0;
    TopDesc* const current = lib.top;
    // The new block is bound before the type check so that ErrHdlr reports through it.
    lib.top = top;
    if (top->realType != PK_REAL_TYPE)
    {
        // Reported under the refused block's own box switch; the block in use stays bound.
        ErrHdlr(69, 2, "FLOAT");
        lib.top = current;
        return 0;
    }

    top->lineWidthScaling = 1;
    top->errorBoxesOn = 1;
    top->initialised = 1;
    // An existing region is kept, so repeated start-ups create it only once.
    if (top->clipRegion == nullptr)
        top->clipRegion = CreateRectRgn(0, 0, 30000, 30000);
    SetupDefPrinter();
    SetDefaultTextFont(top);
    // Aspect keeping is forced on only when all five print flags are zero.
    if (!top->printBorder && !top->printGraphBackground && !top->printPlotBackground && !top->printStyle &&
        !top->maintainAspect)
        top->maintainAspect = 1;

    WNDCLASS page{};
    page.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    page.cbWndExtra = PK_PAGE_EXTRA;
    page.hInstance = top->hostInstance;
    page.lpfnWndProc = pageProc;
    page.hCursor = LoadCursor(nullptr, IDC_ARROW);
    page.hIcon = LoadIcon(top->hostInstance, "PgWin");
    page.lpszClassName = "PgWin";
    // If the page class fails, the graph class is never registered and 0 is returned; on success
    // the result is the graph class atom.
    if (!RegisterClass(&page))
        return 0;

    WNDCLASS graph{};
    graph.style = graphClassStyle;
    graph.cbWndExtra = PK_GRAPH_EXTRA;
    graph.hInstance = top->hostInstance;
    graph.lpfnWndProc = graphProc;
    top->graphCursor = top->hostInstance ? LoadCursor(top->hostInstance, "chartcur") : nullptr;
    graph.hCursor = top->graphCursor ? top->graphCursor : LoadCursor(nullptr, IDC_ARROW);
    graph.lpszClassName = "GrWin";
    return RegisterClass(&graph);
}

TopDesc* WINAPI InitDll(TopDesc* top)
{
    Lib().top = top;
    return top;
}

void WINAPI Cleanup(TopDesc* top, BOOL freeArrays)
{
    Library& lib = Lib();
    lib.top = top;
    // The block is bound even when it is null or not started; clearing `initialised` below makes a
    // second call return here.
    if (top == nullptr || !top->initialised)
        return;
    FreeAllDataSets(freeArrays);
    if (top->graphCursor)
    {
        DestroyCursor(top->graphCursor);
        top->graphCursor = nullptr;
    }
    top->initialised = 0;
    if (top->clipRegion)
    {
        DeleteObject(top->clipRegion);
        top->clipRegion = nullptr;
    }
}

void WINAPI ExitApplication()
{
    DestroyPageWindows();
    ExitProcess(1);
}

DevDesc* WINAPI GetDevDesc()
{
    Module();
    return &Lib().dev;
}

RemoteRecalcProc WINAPI SetRemoteRecalc(RemoteRecalcProc proc)
{
    // It returns the handler just given, not the one it replaces.
    Lib().remoteRecalc = proc;
    return proc;
}

HWND WINAPI SetFormPage(HWND window)
{
    Lib().formPage = window;
    return window;
}

int WINAPI WGGetVersion(int* minor)
{
    // A null pointer skips the minor number; the major number is returned either way.
    if (minor)
        *minor = 53;
    return 2;
}

const char* WINAPI WGGetDate()
{
    return "Mar  1 2005";
}
