// A display that keeps a whole sweep without drawing it again at once: the analog display, which a
// scan's log viewer fills with a record it reads without showing (the next shown record, or the
// next redraw, draws it). The scans ask their display for it; other displays have nothing to keep.
#pragma once

#include <afx.h>

class ISweepStore
{
public:
    // values: one float per point of the display's settings (null: nothing).
    virtual BOOL StoreScanData(const float* values) = 0;

protected:
    ~ISweepStore() = default;
};
