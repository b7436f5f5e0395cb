// Wide geometric pens, one line or one corner per cell: their pixels, drawn each way along the
// path, at widths of a few pixels.
#include "WinRef.h"

#include <utility>

namespace
{

using winref::Selected;

HPEN Geometric(DWORD style, DWORD width)
{
    LOGBRUSH brush{BS_SOLID, RGB(0, 0, 0), 0};
    return ExtCreatePen(PS_GEOMETRIC | style, width, &brush, 0, nullptr);
}

// Sixteen directions round the compass, from level to the right, turning down.
const POINT kDirections[] = {{12, 0},   {12, 5},  {12, 12},  {5, 12},   {0, 12},    {-5, 12},
                             {-12, 12}, {-12, 5}, {-12, 0},  {-12, -5}, {-12, -12}, {-5, -12},
                             {0, -12},  {5, -12}, {12, -12}, {12, -5}};

} // namespace

// One flat-ended line per cell, level, upright and slanted, each drawn from either end, at widths
// 2 to 8 (a row each).
WINREF_DRAW(PenWideLineEitherWay, 384, 168)
{
    const POINT v[] = {{12, 0}, {0, 12}, {12, 12}, {12, -12}, {12, 4}, {4, 12}, {12, -4}, {4, -12}};
    for (int w = 2; w <= 8; ++w)
    {
        Selected pen(dc, Geometric(PS_SOLID | PS_ENDCAP_FLAT | PS_JOIN_BEVEL, w));
        for (int k = 0; k < 16; ++k)
        {
            const POINT d = v[k / 2];
            const int s = k % 2 ? -1 : 1;
            const int cx = 24 * k + 12, cy = 24 * (w - 2) + 12;
            MoveToEx(dc, cx - s * d.x / 2, cy - s * d.y / 2, nullptr);
            LineTo(dc, cx + s * d.x / 2, cy + s * d.y / 2);
        }
    }
}

// Bevelled right-angled corners, the four ways round, each drawn from either end (the bevel's
// pixels depend on the way the path runs), at widths 2 to 8.
static void DrawRightAngles(HDC dc)
{
    const POINT arms[] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    for (int w = 2; w <= 8; ++w)
    {
        Selected pen(dc, Geometric(PS_SOLID | PS_ENDCAP_FLAT | PS_JOIN_BEVEL, w));
        for (int k = 0; k < 8; ++k)
        {
            const POINT a = arms[k / 2];
            const int cx = 24 * k + 12, cy = 24 * (w - 2) + 12;
            POINT p[] = {{cx + 8 * a.x, cy}, {cx, cy}, {cx, cy + 8 * a.y}};
            if (k % 2)
                std::swap(p[0], p[2]);
            Polyline(dc, p, 3);
        }
    }
}

WINREF_DRAW(PenBevelRightAngles, 192, 168)
{
    DrawRightAngles(dc);
}

// The same corners with R2_NOT: a wide line's pieces overlap at the corner, yet each pixel is
// painted once.
WINREF_DRAW(PenBevelPaintsOnce, 192, 168)
{
    SetROP2(dc, R2_NOT);
    DrawRightAngles(dc);
}

// Bevels after a slanted line, turning either way by about 45, 90 and 135 degrees.
WINREF_DRAW(PenBevelFromSlanted, 384, 432)
{
    const int turns[] = {2, 4, 6, -2, -4, -6};
    const int widths[] = {3, 5, 6};
    for (int wi = 0; wi < 3; ++wi)
    {
        Selected pen(dc, Geometric(PS_SOLID | PS_ENDCAP_FLAT | PS_JOIN_BEVEL, widths[wi]));
        for (int u = 0; u < 8; ++u)
            for (int t = 0; t < 6; ++t)
            {
                const int cell = (wi * 8 + u) * 6 + t;
                const int cx = 32 * (cell % 12) + 16, cy = 32 * (cell / 12) + 16;
                const POINT a = kDirections[(2 * u + 1) % 16],
                            b = kDirections[(2 * u + 1 + turns[t] + 16) % 16];
                const POINT p[] = {{cx - a.x, cy - a.y}, {cx, cy}, {cx + b.x, cy + b.y}};
                Polyline(dc, p, 3);
            }
    }
}

// Bevels after a level or upright line, turning onto slanted lines either way.
WINREF_DRAW(PenBevelFromLevelOrUpright, 384, 320)
{
    const int turns[] = {1, 3, 5, 7, -1, -3, -5, -7, 2, -2};
    const int widths[] = {3, 5, 6, 8};
    int cell = 0;
    for (int wi = 0; wi < 4; ++wi)
    {
        Selected pen(dc, Geometric(PS_SOLID | PS_ENDCAP_FLAT | PS_JOIN_BEVEL, widths[wi]));
        for (int u = 0; u < 4; ++u)
            for (int t = 0; t < 10; ++t, ++cell)
            {
                const int cx = 32 * (cell % 12) + 16, cy = 32 * (cell / 12) + 16;
                const POINT a = kDirections[4 * u], b = kDirections[(4 * u + turns[t] + 16) % 16];
                const POINT p[] = {{cx - a.x, cy - a.y}, {cx, cy}, {cx + b.x, cy + b.y}};
                Polyline(dc, p, 3);
            }
    }
}

// Mitred pens turning almost straight back: the miter would be too long, so the corner is
// bevelled.
WINREF_DRAW(PenMiterTooLong, 256, 96)
{
    const POINT kDirections[] = {{12, 0}, {0, 12}, {-12, 0}, {0, -12}};
    int cell = 0;
    for (int w : {3, 6})
    {
        Selected pen(dc, Geometric(PS_SOLID | PS_ENDCAP_FLAT | PS_JOIN_MITER, w));
        for (int u = 0; u < 4; ++u)
            for (int s : {1, -1})
            {
                const int cx = 32 * (cell % 8) + 16, cy = 48 * (cell / 8) + 24;
                ++cell;
                const POINT a = kDirections[u];
                // Back almost the way it came: a miter far longer than the limit.
                const POINT b = {-a.x + (a.y != 0 ? s : 0), -a.y + (a.x != 0 ? s : 0)};
                const POINT p[] = {{cx - a.x, cy - a.y}, {cx, cy}, {cx + b.x, cy + b.y}};
                Polyline(dc, p, 3);
            }
    }
}
