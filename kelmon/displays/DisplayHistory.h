// Which stretch of its data a display shows: zoomed and panned by the View commands and the zoom
// toolbar and back to the whole range, and, for the displays that keep a history of their values
// (leak and P-vs-T), the history held, shown and scrolled through by the History commands and the
// scan bar's history scroll bar. Every display implements it (CDisplay).
#pragma once

class IDisplayHistory
{
public:
    // ---- Zoom and pan
    // Zooms in (factor below 1) or out (above 1).
    virtual int Zoom(float factor) = 0;
    // Shifts the range shown by fraction of half its width.
    virtual int PanLeft(float fraction) = 0;
    virtual int PanRight(float fraction) = 0;
    // Shows the whole range of the settings again.
    virtual int FullScale() = 0;

    // ---- History
    // Moves through the history by `first` points along the time axis, as the scan bar's scroll
    // bar moves: negative toward older points, positive toward newer ones (the second argument is
    // not used). Called while the chart scrolls, it freezes it and starts from the newest screenful,
    // so a move of -n shows the screenful whose newest point lies n points back and 0 the newest
    // screenful. Moves stop at the oldest and the newest screenful held.
    virtual int ShowHistory(int first, int second) = 0;
    // Whether the history is shown (the chart stopped scrolling with new data).
    virtual int IsHistoryShown() = 0;
    // Scrolls with the new data again.
    virtual int ResumeScrolling() = 0;
    // Whether the history may grow (direction 1) or shrink (0); current receives the length.
    virtual int CanChangeHistoryLength(int direction, int* current) = 0;
    // Values held in the history buffer.
    virtual int GetHistoryCount() = 0;
    // While the history is shown: how many points back of the newest held the newest point shown
    // lies, as the moves left it; -1 when the display keeps no such position.
    virtual int GetHistoryPointsBack() = 0;
    // Brings the values kept and their trace up to date (the pressure unit changed).
    virtual void ResetHistory() = 0;

protected:
    ~IDisplayHistory() = default;
};
