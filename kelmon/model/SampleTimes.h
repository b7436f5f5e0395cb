// The times of the samples a trend display holds (seconds from its run's start, oldest first), one
// per sample its history gives back. A reopened trend's export writes its rows at these times, as
// the run took them. The pressure-versus-time display implements it; its scan asks its display.
#pragma once

#include <vector>

class ISampleTimes
{
public:
    virtual std::vector<float> HeldSampleTimes() = 0;

protected:
    ~ISampleTimes() = default;
};
