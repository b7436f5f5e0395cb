// The latest sample of a display of channel samples (the pressure-versus-time display): n times,
// then n values, n the table's active channels. Its own scan takes a reference from it, and a
// table scan coupled to it shows it. The scans ask their display for it through CDisplaySink, where
// the other displays answer with none.
#pragma once

#include <afx.h>

class ILatestSample
{
public:
    virtual BOOL GetLastData(float* values) = 0;

protected:
    ~ILatestSample() = default;
};
