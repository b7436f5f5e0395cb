// DrawEdge: 3-D borders of panels, buttons and separators, with every side, border and flag.
#include "WinRef.h"

namespace
{

const UINT kEdges[] = {BDR_RAISEDOUTER, BDR_SUNKENOUTER, BDR_RAISEDINNER, BDR_SUNKENINNER,
                       EDGE_RAISED,     EDGE_SUNKEN,     EDGE_ETCHED,     EDGE_BUMP};

// A grey ground, so the white and light grey borders show.
void Ground(HDC dc, int width, int height)
{
    const RECT all{0, 0, width, height};
    HBRUSH b = CreateSolidBrush(RGB(96, 96, 128));
    FillRect(dc, &all, b);
    DeleteObject(b);
}

// The system's 3-D colours differ from one implementation to the next: each becomes a colour of
// its own here, so that the pixels show which colour went where. (Colours a system keeps equal
// take the first of them.)
void Recolour(HDC dc, int width, int height)
{
    const int system[] = {COLOR_BTNHIGHLIGHT, COLOR_3DLIGHT, COLOR_BTNFACE,    COLOR_BTNSHADOW,
                          COLOR_3DDKSHADOW,   COLOR_WINDOW,  COLOR_WINDOWFRAME};
    const COLORREF own[] = {RGB(255, 255, 160), RGB(160, 255, 160), RGB(200, 160, 255), RGB(255, 128, 0),
                            RGB(128, 0, 0),     RGB(0, 255, 255),   RGB(0, 0, 255)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const COLORREF c = GetPixel(dc, x, y);
            for (int i = 0; i < 7; ++i)
                if (c == GetSysColor(system[i]))
                {
                    SetPixel(dc, x, y, own[i]);
                    break;
                }
        }
}

// Each edge (a row per edge) with each of the sixteen combinations of sides, plus `flags`.
void EverySide(HDC dc, UINT flags, int w, int h)
{
    for (int e = 0; e < 8; ++e)
        for (UINT sides = 0; sides < 16; ++sides)
        {
            const int x = 1 + static_cast<int>(sides) * (w + 2), y = 1 + e * (h + 2);
            RECT r{x, y, x + w, y + h};
            DrawEdge(dc, &r, kEdges[e], sides | flags);
        }
}

// Each edge with every combination of sides and the row's flags, on boxes of one size.
struct EveryEdge
{
    const char* name;
    UINT flags;
    int boxWidth, boxHeight;
    int width, height;
};

const EveryEdge kEveryEdge[] = {
    {"EdgeSides", 0, 10, 10, 194, 98},
    {"EdgeSidesMiddle", BF_MIDDLE, 10, 10, 194, 98},
    {"EdgeSidesSoft", BF_SOFT, 10, 10, 194, 98},
    {"EdgeSidesFlat", BF_FLAT | BF_MIDDLE, 10, 10, 194, 98},
    {"EdgeSidesMono", BF_MONO | BF_MIDDLE, 10, 10, 194, 98},
    // Diagonals: BF_DIAGONAL with every combination of sides (the four BF_DIAGONAL_END* among them),
    // on a square, a wide and a tall box.
    {"EdgeDiagonals", BF_DIAGONAL, 10, 10, 194, 98},
    {"EdgeDiagonalsMiddle", BF_DIAGONAL | BF_MIDDLE, 10, 10, 194, 98},
    {"EdgeDiagonalsWide", BF_DIAGONAL, 14, 7, 258, 74},
    {"EdgeDiagonalsWideMiddle", BF_DIAGONAL | BF_MIDDLE, 14, 7, 258, 74},
    {"EdgeDiagonalsTall", BF_DIAGONAL, 8, 17, 162, 154},
    {"EdgeDiagonalsTallMiddle", BF_DIAGONAL | BF_MIDDLE, 8, 17, 162, 154},
};

void DrawEveryEdge(HDC dc, const EveryEdge& e)
{
    Ground(dc, e.width, e.height);
    EverySide(dc, e.flags, e.boxWidth, e.boxHeight);
    Recolour(dc, e.width, e.height);
}

} // namespace

WINREF_TABLE(kEveryEdge, DrawEveryEdge);

WINREF_DRAW(EdgeDiagonalsFlatMonoSoft, 194, 98)
{
    Ground(dc, 194, 98);
    const UINT diagonals[] = {BF_DIAGONAL_ENDTOPLEFT, BF_DIAGONAL_ENDTOPRIGHT, BF_DIAGONAL_ENDBOTTOMLEFT,
                              BF_DIAGONAL_ENDBOTTOMRIGHT};
    const UINT modifiers[] = {
        BF_FLAT, BF_MONO, BF_SOFT, BF_FLAT | BF_MIDDLE, BF_MONO | BF_MIDDLE, BF_SOFT | BF_MIDDLE};
    int x = 1;
    for (UINT diagonal : diagonals)
        for (UINT modifier : modifiers)
        {
            for (int e = 0; e < 8; ++e)
            {
                RECT r{x, 1 + e * 12, x + 6, 1 + e * 12 + 10};
                DrawEdge(dc, &r, kEdges[e], diagonal | modifier);
            }
            x += 8;
        }
    Recolour(dc, 194, 98);
}

// Small boxes: diagonals from one pixel across, and borders on boxes just large enough for them.
WINREF_DRAW(EdgeSmallBoxes, 96, 52)
{
    Ground(dc, 96, 52);
    const SIZE sizes[] = {{1, 1}, {2, 2}, {3, 3}, {1, 6}, {6, 1}, {2, 6}, {6, 2}, {4, 9}, {9, 4}};
    int x = 1;
    for (const SIZE& s : sizes)
    {
        RECT d{x, 1, x + s.cx, 1 + s.cy};
        DrawEdge(dc, &d, EDGE_SUNKEN, BF_DIAGONAL_ENDBOTTOMRIGHT | BF_MIDDLE);
        RECT e{x, 12, x + s.cx, 12 + s.cy};
        DrawEdge(dc, &e, EDGE_BUMP, BF_DIAGONAL_ENDTOPRIGHT | BF_MIDDLE);
        RECT f{x, 23, x + s.cx, 23 + s.cy};
        DrawEdge(dc, &f, EDGE_RAISED, BF_DIAGONAL_ENDTOPLEFT | BF_MIDDLE);
        RECT g{x, 34, x + s.cx, 34 + s.cy};
        DrawEdge(dc, &g, EDGE_ETCHED, BF_DIAGONAL_ENDBOTTOMLEFT | BF_MIDDLE);
        x += 10;
    }
    const SIZE framed[] = {{4, 4}, {5, 5}, {4, 7}, {7, 4}};
    x = 1;
    for (const SIZE& s : framed)
    {
        RECT r{x, 44, x + s.cx, 44 + s.cy};
        DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_MIDDLE);
        x += 10;
    }
    Recolour(dc, 96, 52);
}

// Boxes smaller than their borders, and empty ones.
WINREF_DRAW(EdgeDegenerateBoxes, 96, 30)
{
    Ground(dc, 96, 30);
    const SIZE sizes[] = {{1, 1}, {2, 2}, {3, 3}, {1, 6}, {6, 1}, {2, 6}, {6, 2}, {0, 4}, {4, 0}};
    int x = 1;
    for (const SIZE& s : sizes)
    {
        RECT r{x, 2, x + s.cx, 2 + s.cy};
        DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_MIDDLE);
        x += 10;
    }
    RECT d{42, 20, 42, 24};
    DrawEdge(dc, &d, EDGE_SUNKEN, BF_DIAGONAL_ENDBOTTOMRIGHT | BF_MIDDLE);
    RECT e{52, 20, 56, 20};
    DrawEdge(dc, &e, EDGE_BUMP, BF_DIAGONAL_ENDTOPRIGHT | BF_MIDDLE);
    Recolour(dc, 96, 30);
}

// What BF_ADJUST leaves in the rectangle, and what DrawEdge returns.
WINREF_CASE(EdgeAdjust)
{
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    unsigned* bits = nullptr;
    HBITMAP bitmap = winref::CreateDib32(dc, 32, 32, &bits);
    HGDIOBJ old = SelectObject(dc, bitmap);
    const UINT flags[] = {BF_RECT,
                          BF_TOPLEFT,
                          BF_BOTTOMRIGHT,
                          BF_LEFT,
                          BF_TOP,
                          BF_RIGHT,
                          BF_BOTTOM,
                          BF_RECT | BF_FLAT,
                          BF_RECT | BF_MONO,
                          BF_RECT | BF_SOFT,
                          BF_RECT | BF_MIDDLE,
                          BF_DIAGONAL_ENDTOPLEFT,
                          BF_DIAGONAL_ENDTOPRIGHT,
                          BF_DIAGONAL_ENDBOTTOMLEFT,
                          BF_DIAGONAL_ENDBOTTOMRIGHT,
                          BF_DIAGONAL,
                          BF_DIAGONAL | BF_MIDDLE};
    for (UINT edge : kEdges)
        for (UINT f : flags)
        {
            RECT r{4, 5, 24, 21};
            const BOOL ok = DrawEdge(dc, &r, edge, f | BF_ADJUST);
            log("edge %u flags %04X: %d (%ld,%ld,%ld,%ld)", edge, f, ok, static_cast<long>(r.left),
                static_cast<long>(r.top), static_cast<long>(r.right), static_cast<long>(r.bottom));
        }
    RECT none{4, 5, 24, 21};
    log("edge 0 rect: %d (%ld,%ld,%ld,%ld)", DrawEdge(dc, &none, 0, BF_RECT | BF_ADJUST),
        static_cast<long>(none.left), static_cast<long>(none.top), static_cast<long>(none.right),
        static_cast<long>(none.bottom));
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
}
