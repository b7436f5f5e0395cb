// The mouse and keys on a display's charts: the chart host routes its graph windows' right button
// (it drags a zoom box; the left button moves the data cursor, IDisplayCursor) and keys here, the
// document the keys of its view. Every display implements it (CDisplay); a kind takes what it uses.
#pragma once

#include <windows.h>

class IDisplayChartInput
{
public:
    // The right button went down (the zoom box starts) and up (the range in the box is shown).
    virtual void StartZoom(HWND graphWindow, int x, int y) = 0;
    virtual void FinishZoom(HWND graphWindow, int x, int y) = 0;
    // The left button went down and up on a chart (after the data cursor and a dragged object had
    // it).
    virtual void OnChartLButtonDown(HWND graphWindow, int x, int y) = 0;
    virtual void OnChartLButtonUp(HWND graphWindow, int x, int y) = 0;
    // Arrow keys move the data cursor while it is shown; other keys track it in place.
    virtual int OnChartKeyDown(int key, int repeatAndFlags, int scanCode) = 0;

protected:
    ~IDisplayChartInput() = default;
};
