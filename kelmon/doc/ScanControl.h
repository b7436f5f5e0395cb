// CScanControl: the document's scan control. The Start, Stop Now and Stop At End commands and the
// acquisition frequency, the repeat timer's tick of a triggered scan, and the start, step and stop
// tasks the port monitor's workers run for the document while holding its port mutex. It keeps the
// run's state the view and the workers share (the repeat timer, the stop request, the tasks alive)
// and tells the document's other roles about the run (IScanRun). The document owns it and routes
// the commands to it; the view's timer and the scan's callbacks reach it through the document.
#pragma once

#include "doc/ScanRun.h"

#include <afxwin.h>

#include <atomic>
#include <cstdint>
#include <mutex>

class IDocRecords;
class IDocRoles;
class IDocShown;

class CScanControl : public CCmdTarget, public IScanRun
{
public:
    CScanControl(IDocRecords& records, IDocShown& shown, IDocRoles& roles);
    ~CScanControl() override;
    CScanControl(const CScanControl&) = delete;
    CScanControl& operator=(const CScanControl&) = delete;

    // ---- The commands (on the user-interface thread)
    void OnScanStart();
    void OnUpdateScanStart(CCmdUI* pCmdUI);
    void OnScanStopNow();
    void OnUpdateScanStopNow(CCmdUI* pCmdUI);
    void OnScanStopAtEnd();
    void OnUpdateScanStopAtEnd(CCmdUI* pCmdUI);
    void OnAcquisitionFrequency();
    void OnUpdateAcquisitionFrequency(CCmdUI* pCmdUI);

    // ---- The scan's callbacks and the view's timer
    // Queues n step tasks (nothing for n <= 0).
    void QueueScanSteps(int n);
    // One full period of the view's repeat timer: starts the next series or counts an overrun.
    int OnRepeatTimer();
    // Whether a repeat found the scan still running since the last call (the view shows it once).
    bool TakeOverrun();
    void SetScanEvent();

    // ---- The tasks (on a port-monitor worker holding the port mutex)
    int RunStartTask();
    int RunScanStep();
    int RunStopTask();
    // Stops the scan's steps from queueing again and waits, serving the messages the workers send,
    // until no task of the document is queued or running.
    void WaitForTasks();
    // The trigger period of a triggered scan in whole milliseconds, never 0.
    static UINT RepeatPeriodMs(float seconds);

    // ---- The run (IScanRun)
    BOOL IsScanBusy() override;
    bool IsRepeating() const override { return m_bRepeatTimer != 0; }
    bool HasTasks() const override { return m_nLiveTasks > 0; }
    HWND GetViewWindow() const override { return m_hViewWnd; }
    void OfferStopScan() override;
    void OnScanFinished() override;
    // A scan step runs.
    bool IsStepping() const { return m_bStepInProgress != 0; }
    // Stop Now was given: the steps do not queue again.
    bool IsStopRequested() const { return m_bStopRequested != 0; }
    // The repeats that found the scan still running, since the triggered scan started.
    int GetOverrunCount() const { return m_nOverrunCount; }
    // A new or opened document starts with the repeat timer off.
    void ResetRepeatTimer() { m_bRepeatTimer = 0; }

    DECLARE_MESSAGE_MAP()

protected:
    // ---- The run's state, never stored: what the commands, the view and the port workers share
    // while the scan runs. The flags the port workers also touch are atomic. (Tests set up a run
    // through kelmon/tests/doc/OpenDoc.h.)
    std::atomic<int32_t> m_bRepeatTimer{0};    // a triggered scan's repeat timer runs
    std::atomic<int32_t> m_bStartTaskBusy{0};  // the start task runs
    std::atomic<int32_t> m_bStartPending{0};   // Start was given; its task has not ended
    std::atomic<int32_t> m_bStepInProgress{0}; // a scan step runs
    std::atomic<int32_t> m_bSeriesStarting{0}; // the repeat timer starts a sample on this thread
    std::atomic<int32_t> m_bStopRequested{0};  // Stop Now was given; steps do not queue again
    std::atomic<int> m_nLiveTasks{0};          // tasks of this document alive on the port monitor
    int32_t m_bOverrun = 0;                    // a repeat found the scan still running
    int32_t m_nOverrunCount = 0;
    HWND m_hViewWnd = NULL;     // the view the scan runs in (its timer, its messages)
    HANDLE m_hScanEvent = NULL; // signalled when a run ends or a stop was honoured

private:
    class CTask;
    class CStartScanTask;
    class CScanStepTask;
    class CStopScanTask;
    // The start task's work, with the start marked busy.
    int StartRun();
    // Stops the steps from queueing again and ends a start that waits on the head.
    void RequestStop();
    // The table's and the leak test's alarm sounds stop with the scan.
    void StopAlarmSounds();

    IDocRecords& m_records;
    IDocShown& m_shown;
    IDocRoles& m_roles;
    // Orders Stop Now's interruption of the start's wait with the start task's end.
    std::mutex m_startLock;
};
