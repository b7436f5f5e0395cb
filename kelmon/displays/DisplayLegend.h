// A legend the display places beside its plot itself and the user shows or hides: the P-vs-T
// display's, the one kind that implements it. The graph-layout items ask a display for it, by
// casting, to place the legend again after they moved or showed it, and so does the View Legends
// command; a display without this interface has no legend.
#pragma once

class IDisplayLegend
{
public:
    virtual int IsLegendShown() = 0;
    // Shows (how 1) or hides (0) the legend.
    virtual void ToggleLegend(int how) = 0;
    // Places the legend as its record says, or shows or hides it as the user chose (how is not used).
    virtual void ArrangeLegend(int how) = 0;

protected:
    ~IDisplayLegend() = default;
};
