// What the scans and the gas library hand to the display they feed: points and whole sweeps, the
// read-outs and status texts of a run, and the stored points they read back. The displays implement
// it; a scan calls it from the worker thread that steps it, except UpdateData, which the view calls
// on the user-interface thread while the worker waits in its SendMessage.
#pragma once

#include <afx.h>

#include <atomic>
#include <cstdint>

class CDisplaySink : public CObject
{
    DECLARE_DYNAMIC(CDisplaySink)
public:
    // ---- Points
    // Takes one record (a point of a scan, or a LibraryBarRecord from the gas library with arg 0).
    virtual void UpdateData(void* record, int arg) = 0;
    // Takes the records of points that came together (count records of recordSize bytes, back to
    // back, in order), as UpdateData would one by one.
    virtual void UpdateBatch(const void* records, int count, int recordSize) = 0;
    // Copies the values of the current sweep (one float per point received so far; one per channel
    // for the channel kinds) into values, at most capacity of them; returns how many it holds.
    virtual int ReadData(float* values, int capacity) = 0;
    // The latest sample of a display of channel samples (n times, then n values, n the table's
    // active channels), which its own scan takes a reference from and a coupled table scan shows;
    // the other displays have none and leave values as they are.
    virtual BOOL GetLastData(float* /*values*/) { return 1; }
    // Clears plotted data and history; FALSE when it could not.
    virtual BOOL ClearData() = 0;
    // Whether the display holds scan data (it scales to them).
    virtual BOOL IsAutoScale() = 0;
    virtual int HasData() const = 0;

    // ---- Whole sweeps
    // Shows one whole sweep (one float per point of the display's settings; null shows the stored
    // sweep again). A display that keeps one without drawing it is an ISweepStore.
    virtual BOOL ShowScanData(const float* values) = 0;

    // ---- The page
    // Rebuilds the page after new parameters; FALSE when it could not be built.
    virtual BOOL Rebuild() = 0;
    virtual BOOL Redraw() = 0;
    // Re-derives the time axis step after a schedule change.
    virtual void UpdateXStep() = 0;

    // ---- Read-outs and status texts
    // Refreshes the read-out texts.
    virtual int RefreshReadout() = 0;
    // Shows text (the run's start time, a logged sweep's time) in the info object, or hides it.
    virtual BOOL ShowInfoText(int show, LPCTSTR text) = 0;
    // The total pressure read-out: the value alone, or a user unit's factor with the unit's name.
    virtual BOOL ShowAlarmMessage(float* value) = 0;
    virtual BOOL UpdateAlarmMessage(float* value, LPCTSTR text) = 0;
    // "Scan %d/%d" while a log is viewed.
    virtual void ShowScanCounter(int show, int index, int count) = 0;
    // The averaging label (mode 1 linear, 2 exponential, else blank; sweep n of limit) and the
    // logging label (every N, record n of maximum, on), set at the start of each sweep.
    virtual void ShowLogStatus(int mode, int n, int limit) = 0;
    virtual void ShowLogProgress(int every, int n, int maximum, int on) = 0;

    // The pane of a split display this display stands in (0 upper, 1 lower), -1 for none.
    virtual int PaneIndex() const { return -1; }

    // Readings taken so far, set by the scans that stamp their points with elapsed time before
    // each new point (from the stepping thread; the display reads it on its own).
    std::atomic<int32_t> m_nSampleCounter{0};

protected:
    CDisplaySink() = default;
};
