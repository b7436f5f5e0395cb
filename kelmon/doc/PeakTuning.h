// IPeakTuning: the peak-tuning procedure, as the document's other roles ask about it. While it runs
// the scan and mode commands wait. CDocHeadCommands implements it (it opens the procedure).
#pragma once

class IPeakTuning
{
public:
    virtual ~IPeakTuning() = default;

    // While the peak-tuning procedure runs the user is told to end it first: true then.
    virtual bool RefuseWhilePeakTuning() = 0;
};
