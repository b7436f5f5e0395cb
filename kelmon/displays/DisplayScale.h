// The value axis of a display: linear or logarithmic, fitted to the data shown, in the pressure unit
// the document uses. The Graph menu's Linear, Log and Auto Scale commands and the Units command call
// it. Every display implements it (CDisplay); the table and panel have no value axis and only take
// the new unit.
#pragma once

class IDisplayScale
{
public:
    // Whether the value axis is logarithmic (1) or linear (0); SetLogScale switches it.
    virtual int IsLogScale() = 0;
    virtual int SetLogScale(int log) = 0;
    // Fits the value axis to the data in the range shown; nothing while the display holds none.
    virtual int AutoScale() = 0;
    // The pressure unit changed (flag 1: apply now; a hidden display applies it when shown).
    virtual int OnUnitsChanged(int flag) = 0;

protected:
    ~IDisplayScale() = default;
};
