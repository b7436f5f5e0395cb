// Alarm lines the user edits on the display: the leak display's levels, drawn as lines with marks
// across its trend. The Graph menu's Alarm Lines command and a double click on a line or mark (the
// chart host) ask the display for it, by casting; a display without it has no alarm lines.
#pragma once

class IDisplayAlarmLines
{
public:
    // The alarm lines dialog on the levels and their enables; OK applies them and marks the
    // document modified.
    virtual void EditAlarmLines() = 0;

protected:
    ~IDisplayAlarmLines() = default;
};
