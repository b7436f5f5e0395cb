// The data cursor: the line over a display's main graph with the read-out of the point under it.
// The Cursor commands switch it and restyle it; the chart host moves it with the mouse and the view
// with the arrow keys (through the chart input); the display moves it along with its new data.
// Every display implements it (CDisplay); the kinds without a cursor keep the defaults.
#pragma once

struct GrDesc;

class IDisplayCursor
{
public:
    // Shows or hides the cursor (the Cursor command's check mark follows the last display's).
    virtual void ToggleCursor() = 0;
    virtual int IsCursorShown() = 0;
    // Moves the cursor to the mouse (fromMouse 1) or by step points (-1, 0, +1) from a key.
    virtual int TrackMouseCursor(GrDesc* graph, int fromMouse, int step) = 0;
    // Gives the cursor the document's colour, width and line style.
    virtual void SetCursorProperties() = 0;
    // Puts the cursor and its read-out where the data now are.
    virtual void MoveCursor() = 0;

protected:
    ~IDisplayCursor() = default;
};
