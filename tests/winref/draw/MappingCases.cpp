// Mapping modes: logical units scaled, moved and flipped onto the device, as graphs laid out on a page
// and printed are.
#include "WinRef.h"

#include <cstdlib>

namespace
{

void FrameAndFill(HDC dc, int left, int top, int right, int bottom)
{
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(LTGRAY_BRUSH));
    Rectangle(dc, left, top, right, bottom);
    SelectObject(dc, oldBrush);
}

// 100 logical units onto 37 pixels across and 29 down: many coordinates fall on half pixels.
void Anisotropic(HDC dc, int viewportX, int viewportY)
{
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExtEx(dc, 100, 100, nullptr);
    SetViewportExtEx(dc, viewportX, viewportY, nullptr);
}

void LogPoints(winref::Log& log, HDC dc, const POINT* points, int count)
{
    for (int i = 0; i < count; ++i)
    {
        POINT p = points[i];
        LPtoDP(dc, &p, 1);
        POINT back = p;
        DPtoLP(dc, &back, 1);
        log("LP (%ld,%ld) -> DP (%ld,%ld) -> LP (%ld,%ld)", static_cast<long>(points[i].x),
            static_cast<long>(points[i].y), static_cast<long>(p.x), static_cast<long>(p.y),
            static_cast<long>(back.x), static_cast<long>(back.y));
    }
}

const POINT ties[] = {{0, 0},     {50, 50},    {-50, -50}, {150, 150}, {-150, -150}, {1, 1},
                      {2, 2},     {3, 3},      {-1, -1},   {-2, -2},   {-3, -3},     {99, 99},
                      {101, 101}, {250, -250}, {27, 31},   {-27, -31}};

} // namespace

WINREF_DRAW(MapTextOrigins, 48, 32)
{
    SetWindowOrgEx(dc, 10, 5, nullptr);
    SetViewportOrgEx(dc, 4, 6, nullptr);
    FrameAndFill(dc, 10, 5, 30, 20);
    OffsetViewportOrgEx(dc, 20, 2, nullptr);
    FrameAndFill(dc, 12, 7, 30, 28);
}

WINREF_DRAW(MapAnisotropicShapes, 48, 40)
{
    Anisotropic(dc, 37, 29);
    SetViewportOrgEx(dc, 3, 4, nullptr);
    FrameAndFill(dc, 0, 0, 50, 50);
    FrameAndFill(dc, 50, 50, 110, 110);
    Ellipse(dc, 10, 60, 45, 120);
    MoveToEx(dc, 0, 115, nullptr);
    LineTo(dc, 110, 115);
}

// The y axis up, with the window's origin at the centre: as a graph's plot area is laid out.
WINREF_DRAW(MapAnisotropicFlipped, 48, 40)
{
    Anisotropic(dc, 37, -29);
    SetWindowOrgEx(dc, -50, 50, nullptr);
    SetViewportOrgEx(dc, 5, 5, nullptr);
    FrameAndFill(dc, -50, 50, 0, 0);
    FrameAndFill(dc, 10, -10, 45, -45);
    Ellipse(dc, -45, -5, -5, -45);
}

WINREF_DRAW(MapAnisotropicMirrored, 48, 40)
{
    Anisotropic(dc, -37, 29);
    SetViewportOrgEx(dc, 44, 4, nullptr);
    FrameAndFill(dc, 0, 0, 50, 50);
    FrameAndFill(dc, 60, 60, 100, 110);
}

// Ellipses under scales that leave their sizes fractional, with each axis flipped or not: a graph's
// markers and meter faces laid out in logical units.
WINREF_DRAW(MapAnisotropicEllipses, 160, 96)
{
    const SIZE viewports[] = {{37, 29}, {37, -29}, {-37, 29}, {-37, -29}};
    const RECT boxes[] = {{0, 0, 45, 60}, {10, 5, 41, 33}, {3, 7, 60, 22}, {20, 20, 34, 31}};
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(LTGRAY_BRUSH));
    for (int v = 0; v < 4; ++v)
        for (int b = 0; b < 4; ++b)
        {
            Anisotropic(dc, viewports[v].cx, viewports[v].cy);
            // The box's first corner lands at (4 + 39 v, 4 + 23 b) whichever way the axes run.
            SetWindowOrgEx(dc, viewports[v].cx < 0 ? 60 : 0, viewports[v].cy < 0 ? 60 : 0, nullptr);
            SetViewportOrgEx(dc, 4 + 39 * v, 4 + 23 * b, nullptr);
            const RECT& r = boxes[b];
            Ellipse(dc, r.left, r.top, r.right, r.bottom);
        }
    SelectObject(dc, oldBrush);
}

// A hundred ellipses of many sizes under one scale, at origins that leave their corners at every
// fraction of a pixel, every third with the y axis up.
WINREF_DRAW(MapAnisotropicEllipsesPlaced, 400, 400)
{
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(LTGRAY_BRUSH));
    for (int k = 0; k < 100; ++k)
    {
        const bool up = k % 3 == 0;
        Anisotropic(dc, 37, up ? -29 : 29);
        SetWindowOrgEx(dc, 0, up ? 60 : 0, nullptr);
        SetViewportOrgEx(dc, 2 + (k % 10) * 40, 2 + (k / 10) * 40, nullptr);
        const int l = (k * 7) % 13, t = (k * 11) % 17;
        const int w = 20 + (k * 13) % 71, h = 20 + (k * 17) % 73;
        Ellipse(dc, l, t, l + w, t + h);
    }
    SelectObject(dc, oldBrush);
}

// Where a coordinate falls on half a pixel, which way it rounds, there and back.
WINREF_CASE(MapAnisotropicRounding)
{
    HDC dc = CreateCompatibleDC(nullptr);
    Anisotropic(dc, 37, 29);
    LogPoints(log, dc, ties, static_cast<int>(sizeof ties / sizeof ties[0]));
    log("viewport -37 x -29, origin (7,9)");
    Anisotropic(dc, -37, -29);
    SetViewportOrgEx(dc, 7, 9, nullptr);
    LogPoints(log, dc, ties, static_cast<int>(sizeof ties / sizeof ties[0]));
    log("window 2 x 2, viewport 3 x 5");
    SetMapMode(dc, MM_ANISOTROPIC);
    SetViewportOrgEx(dc, 0, 0, nullptr);
    SetWindowExtEx(dc, 2, 2, nullptr);
    SetViewportExtEx(dc, 3, 5, nullptr);
    LogPoints(log, dc, ties, 11);
    DeleteDC(dc);
}

// An isotropic window keeps its aspect: the viewport extent shrinks on the longer side, sign kept.
WINREF_CASE(MapIsotropicExtents)
{
    HDC dc = CreateCompatibleDC(nullptr);
    const SIZE windows[] = {{100, 100}, {200, 100}, {100, 300}};
    const SIZE viewports[] = {{60, -40}, {60, 40}, {-90, 45}, {30, 120}};
    for (const SIZE& w : windows)
        for (const SIZE& v : viewports)
        {
            SetMapMode(dc, MM_ISOTROPIC);
            SetWindowExtEx(dc, w.cx, w.cy, nullptr);
            SetViewportExtEx(dc, v.cx, v.cy, nullptr);
            SIZE window{}, viewport{};
            GetWindowExtEx(dc, &window);
            GetViewportExtEx(dc, &viewport);
            log("window %ld x %ld, viewport asked %ld x %ld: window %ld x %ld, viewport %ld x %ld",
                static_cast<long>(w.cx), static_cast<long>(w.cy), static_cast<long>(v.cx),
                static_cast<long>(v.cy), static_cast<long>(window.cx), static_cast<long>(window.cy),
                static_cast<long>(viewport.cx), static_cast<long>(viewport.cy));
        }
    DeleteDC(dc);
}

// The metric modes: tenths of a millimetre with y up, at the device's own size; extents can't be set.
WINREF_CASE(MapLometric)
{
    HDC dc = CreateCompatibleDC(nullptr);
    const int mmWide = GetDeviceCaps(dc, HORZSIZE), mmHigh = GetDeviceCaps(dc, VERTSIZE);
    const int pxWide = GetDeviceCaps(dc, HORZRES), pxHigh = GetDeviceCaps(dc, VERTRES);
    log("previous mode %d", SetMapMode(dc, MM_LOMETRIC));
    log("mode %d", GetMapMode(dc));
    SIZE window{}, viewport{};
    GetWindowExtEx(dc, &window);
    GetViewportExtEx(dc, &viewport);
    log("window extent is the device in 0.1 mm: %d %d", window.cx == mmWide * 10, window.cy == mmHigh * 10);
    log("viewport extent is the device in pixels, y up: %d %d", viewport.cx == pxWide,
        viewport.cy == -pxHigh);
    log("SetWindowExtEx ignored: %d",
        SetWindowExtEx(dc, 5, 5, nullptr) != 0 && (GetWindowExtEx(dc, &window), window.cx == mmWide * 10));
    POINT p[2] = {{0, 0}, {0, 100}};
    LPtoDP(dc, p, 2);
    log("y up: %d", p[1].y < p[0].y);
    log("back to MM_TEXT: previous %d", SetMapMode(dc, MM_TEXT));
    GetWindowExtEx(dc, &window);
    GetViewportExtEx(dc, &viewport);
    log("window %ld x %ld, viewport %ld x %ld", static_cast<long>(window.cx), static_cast<long>(window.cy),
        static_cast<long>(viewport.cx), static_cast<long>(viewport.cy));
    DeleteDC(dc);
}

// Leaving anisotropic for isotropic keeps the extents; the previous values are returned.
WINREF_CASE(MapModeSwitches)
{
    HDC dc = CreateCompatibleDC(nullptr);
    SIZE size{};
    POINT origin{};
    log("MM_TEXT SetWindowExtEx: %d", SetWindowExtEx(dc, 10, 10, &size) != 0);
    log("  previous %ld x %ld", static_cast<long>(size.cx), static_cast<long>(size.cy));
    GetWindowExtEx(dc, &size);
    log("  now %ld x %ld", static_cast<long>(size.cx), static_cast<long>(size.cy));
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExtEx(dc, 300, 200, nullptr);
    SetViewportExtEx(dc, 150, -100, nullptr);
    SetWindowOrgEx(dc, 7, 8, nullptr);
    log("SetWindowOrgEx previous: %d", SetWindowOrgEx(dc, 9, 10, &origin) != 0);
    log("  %ld %ld", static_cast<long>(origin.x), static_cast<long>(origin.y));
    // The device's size differs from machine to machine: the extents are logged against the
    // metric mode's, or as ratios.
    SIZE metricWindow{}, metricViewport{};
    SetMapMode(dc, MM_LOMETRIC);
    GetWindowExtEx(dc, &metricWindow);
    GetViewportExtEx(dc, &metricViewport);
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExtEx(dc, 300, 200, nullptr);
    SetViewportExtEx(dc, 150, -100, nullptr);
    SetMapMode(dc, MM_ANISOTROPIC);
    GetWindowExtEx(dc, &size);
    log("anisotropic again keeps window %ld x %ld", static_cast<long>(size.cx), static_cast<long>(size.cy));
    SetMapMode(dc, MM_ISOTROPIC);
    SIZE window{}, viewport{};
    GetWindowExtEx(dc, &window);
    GetViewportExtEx(dc, &viewport);
    log("isotropic starts from the metric window: %d",
        window.cx == metricWindow.cx && window.cy == metricWindow.cy);
    log("  viewport at the window's aspect, y up: %d %d",
        viewport.cy < 0 && (viewport.cx == metricViewport.cx || viewport.cy == metricViewport.cy),
        std::abs(double(viewport.cx) / viewport.cy * window.cy / window.cx) > 0.99 &&
            std::abs(double(viewport.cx) / viewport.cy * window.cy / window.cx) < 1.01);
    log("zero extent refused: %d", SetWindowExtEx(dc, 0, 5, nullptr) != 0);
    SetWindowExtEx(dc, 300, 200, nullptr);
    SetViewportExtEx(dc, 150, -100, nullptr);
    ScaleViewportExtEx(dc, 2, 1, 3, 1, &size);
    log("scaled from %ld x %ld", static_cast<long>(size.cx), static_cast<long>(size.cy));
    GetViewportExtEx(dc, &size);
    log("  to viewport %ld x %ld", static_cast<long>(size.cx), static_cast<long>(size.cy));
    DeleteDC(dc);
}
