// The stored points of a leak test's display, read back by the leak scan's export: how many, value
// i and its elapsed seconds. The leak display implements it; the scan asks its display for it.
#pragma once

class ILeakPoints
{
public:
    virtual int GetValueCount() = 0;
    virtual float GetValueAt(int index) = 0;
    virtual float GetSecondValueAt(int index) = 0;

protected:
    ~ILeakPoints() = default;
};
