// A total pressure read-out the user shows or hides on the display (Utilities > Total Pressure):
// the bar, P-vs-T and table displays. The command's check mark asks the current display for it, by
// casting; a display without it has no read-out to check.
#pragma once

class IDisplayTotalPressure
{
public:
    // Whether the read-out is shown.
    virtual int HasTotalPressure() = 0;

protected:
    ~IDisplayTotalPressure() = default;
};
