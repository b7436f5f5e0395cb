// A legend the display places beside its plot itself and the user shows or hides: the P-vs-T
// display's, the one kind that implements it. The graph-layout items ask a display for it, by
// casting, to place the legend again after they moved or showed it. The View Legends command asks
// the current display, whatever its kind, through CDisplay, which answers no legend for the others.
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
