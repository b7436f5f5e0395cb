// IScanRun: the run of the document's scan, as the document's other roles ask about it: whether it
// runs (or a triggered scan's repeat timer is on), whether tasks of the document are still queued
// for its port, the view the run sends to, the offer to stop it and the end of a run. CScanControl
// implements it.
#pragma once

#include <windows.h>

class IScanRun
{
public:
    virtual ~IScanRun() = default;

    // The scan runs or the repeat timer is on.
    virtual BOOL IsScanBusy() = 0;
    // The repeat timer of a triggered scan is on.
    virtual bool IsRepeating() const = 0;
    // Tasks of the document are queued or running on the port monitor.
    virtual bool HasTasks() const = 0;
    // The window of the view the scan runs in (its timer, its messages); NULL before a start.
    virtual HWND GetViewWindow() const = 0;
    // Message 237, "Stop the running scan first!": Yes stops the scan; the command that asked ends
    // either way.
    virtual void OfferStopScan() = 0;
    // The scan ended: the repeat timer stops, alarms go quiet, the board's outputs are reset.
    virtual void OnScanFinished() = 0;
};
