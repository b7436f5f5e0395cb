// Lines and pens.
#include "WinRef.h"

WINREF_DRAW(LineThinSolid, 32, 24)
{
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, 2, 3, nullptr);
    LineTo(dc, 29, 17);
    LineTo(dc, 5, 20);
    SelectObject(dc, old);
    DeleteObject(pen);
}

WINREF_DRAW(LineDashed, 48, 16)
{
    HPEN pen = CreatePen(PS_DASH, 1, RGB(0, 0, 255));
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, 1, 5, nullptr);
    LineTo(dc, 47, 5);
    MoveToEx(dc, 1, 10, nullptr);
    LineTo(dc, 46, 14);
    SelectObject(dc, old);
    DeleteObject(pen);
}

WINREF_DRAW(RectangleWidePen, 40, 32)
{
    HPEN pen = CreatePen(PS_SOLID, 5, RGB(200, 0, 0));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(LTGRAY_BRUSH));
    Rectangle(dc, 6, 5, 33, 26);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
}
