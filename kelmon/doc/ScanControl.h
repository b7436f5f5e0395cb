// CScanControl: the document's scan control. The Start, Stop Now and Stop At End commands and the
// acquisition frequency, the repeat timer's tick of a triggered scan, and the start, step and stop
// tasks the port monitor's workers run for the document while holding its port mutex. The document
// owns it and hands the commands, the scan's callbacks and the view's timer to it; the run-time
// state the view and the workers share (the repeat timer, the stop request, the tasks alive) stays
// the document's.
#pragma once

#include <afxwin.h>

class CKelDoc;

class CScanControl : public CCmdTarget
{
public:
    explicit CScanControl(CKelDoc& document) : m_doc(document) {}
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
    // The scan ended: the repeat timer stops, alarms go quiet, the board's outputs are reset.
    void OnScanFinished();
    void SetScanEvent();

    // ---- The tasks (on a port-monitor worker holding the port mutex)
    // The mutex of the connector entry the document's descriptor names; NULL without one.
    HANDLE GetPortMutex();
    int RunStartTask();
    int RunScanStep();
    int RunStopTask();
    // Stops the scan's steps from queueing again and waits, serving the messages the workers send,
    // until no task of the document is queued or running.
    void WaitForTasks();
    // The trigger period of a triggered scan in whole milliseconds, never 0.
    static UINT RepeatPeriodMs(float seconds);

    DECLARE_MESSAGE_MAP()

private:
    // The table's and the leak test's alarm sounds stop with the scan.
    void StopAlarmSounds();

    CKelDoc& m_doc;
};
