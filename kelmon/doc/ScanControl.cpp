#include "doc/ScanControl.h"

#include "doc/KindsShown.h"
#include "doc/KelDoc.h"
#include "res/resource.h"

#include "doc/ModeTable.h"
#include "analysis/Library.h"
#include "dialogs/HeadPortLock.h"
#include "scanui/LeakTestScheduleDlg.h"
#include "displays/Display.h"
#include "displays/SplitDisplay.h"
#include "doc/KelDocCommands.h"
#include "head/Head.h"
#include "io/CbBoard.h"
#include "KelMessages.h"
#include "model/LeakData.h"
#include "model/Table.h"
#include "ports/DocTask.h"
#include "ports/PortList.h"
#include "ports/PortMonitor.h"
#include "scans/Scan.h"
#include "scanui/ScanPeriodDlg.h"
#include "scanui/ScanScheduleDlg.h"

#include <cmath>

namespace
{

// The tasks of one document: each runs one of the document's task bodies while its worker holds
// the document's port mutex.
class CKelDocTask : public CDocTask
{
public:
    enum Kind
    {
        kStart,
        kStep,
        kStop
    };
    CKelDocTask(CKelDoc* doc, Kind kind, std::string name = {})
        : CDocTask(std::move(name)), m_pDoc(doc), m_kind(kind)
    {
        ++m_pDoc->m_nLiveTasks;
    }
    ~CKelDocTask() override { --m_pDoc->m_nLiveTasks; }

    int Run() override
    {
        switch (m_kind)
        {
        case kStart:
            m_pDoc->RunStartTask();
            return 0;
        case kStep:
            return m_pDoc->RunScanStep();
        case kStop:
            m_pDoc->RunStopTask();
            return 0;
        }
        return 0;
    }
    HANDLE GetLock() override { return m_pDoc->GetPortMutex(); }
    CDocTask* Clone() override { return new CKelDocTask(*this); }
    int GetKind() override { return m_kind; }

private:
    CKelDocTask(const CKelDocTask& other) : CDocTask(other), m_pDoc(other.m_pDoc), m_kind(other.m_kind)
    {
        ++m_pDoc->m_nLiveTasks;
    }

    CKelDoc* m_pDoc;
    Kind m_kind;
};

// The window of the document's own view (its first one), or NULL.
HWND OwnViewWindow(const CKelDoc& doc)
{
    POSITION pos = doc.GetFirstViewPosition();
    CView* view = pos != nullptr ? doc.GetNextView(pos) : nullptr;
    return view != nullptr ? view->GetSafeHwnd() : NULL;
}

bool ScanBusy(CScan* scan, int repeatTimer)
{
    return (scan != nullptr && scan->IsRunning() == 1) || repeatTimer != 0;
}

} // namespace

UINT CScanControl::RepeatPeriodMs(float seconds)
{
    // Whole seconds as the schedule states them; a period below one second keeps its
    // milliseconds instead of becoming a timer of 0 ms.
    if (!(seconds > 0.0f))
        return USER_TIMER_MINIMUM;
    if (seconds >= 1.0f)
    {
        const double whole = std::floor(static_cast<double>(seconds));
        return whole * 1000.0 >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<UINT>(whole * 1000.0);
    }
    const UINT ms = static_cast<UINT>(std::lround(static_cast<double>(seconds) * 1000.0));
    return ms < USER_TIMER_MINIMUM ? USER_TIMER_MINIMUM : ms;
}

void CScanControl::WaitForTasks()
{
    if (m_doc.m_nLiveTasks == 0)
        return;
    m_doc.m_bStopRequested = 1;
    if (m_doc.GetCurrentScan())
        m_doc.GetCurrentScan()->RequestStopNow();
    while (m_doc.m_nLiveTasks > 0)
    {
        MSG msg;
        ::PeekMessage(&msg, NULL, 0, 0, PM_NOREMOVE);
        ::Sleep(1);
    }
}

HANDLE CScanControl::GetPortMutex()
{
    if (!m_doc.m_pDesc)
        return NULL;
    return CPortList::Instance().GetPortLock(m_doc.m_pDesc->GetConnector());
}

void CScanControl::OnScanStart()
{
    if (!m_doc.GetCurrentScan())
        return;
    // The filament question is asked here, on the user-interface thread: the start task on the
    // worker then finds the filament on (or the question answered) and shows nothing itself.
    if (m_doc.m_pHead != nullptr && m_doc.m_pHead->IsOnline())
    {
        CHeadPortLock lock(m_doc.m_pHead);
        if (!m_doc.m_pHead->EnsureFilamentOn())
            return;
    }
    m_doc.GetCurrentScan()->EnableParameterDialog(0);
    m_doc.GetCurrentScan()->EnableScheduleDialog(0);
    m_doc.m_hViewWnd = OwnViewWindow(m_doc);
    if (m_doc.m_hViewWnd == NULL)
        m_doc.m_hViewWnd = CKelDoc::GetActiveViewWindow();
    if (m_doc.m_hScanEvent != NULL)
        ::ResetEvent(m_doc.m_hScanEvent);
    m_doc.m_bStopRequested = 0;
    CPortMonitor& monitor = CPortMonitor::Instance();
    monitor.Enqueue(new CKelDocTask(&m_doc, CKelDocTask::kStart));
    monitor.Enqueue(new CKelDocTask(&m_doc, CKelDocTask::kStep));
}

void CScanControl::OnUpdateScanStart(CCmdUI* pCmdUI)
{
    // A run's last tasks still queued for the port count as the run, as they do for a mode change.
    pCmdUI->Enable(m_doc.m_pHead != nullptr && m_doc.GetCurrentScan() && m_doc.m_pCurrentDisplay != nullptr &&
                   m_doc.m_pHead->IsOnline() && !m_doc.GetCurrentScan()->IsRunning() &&
                   !m_doc.m_bRepeatTimer && m_doc.m_nLiveTasks == 0);
}

void CScanControl::OnScanStopNow()
{
    m_doc.m_bStopRequested = 1;
    CPortMonitor& monitor = CPortMonitor::Instance();
    monitor.Enqueue(new CKelDocTask(&m_doc, CKelDocTask::kStop, "STOP task"));
    monitor.Enqueue(new CKelDocTask(&m_doc, CKelDocTask::kStep, "LAST service task"));
}

void CScanControl::OnUpdateScanStopNow(CCmdUI* pCmdUI)
{
    if (m_doc.m_pHead == nullptr)
    {
        pCmdUI->Enable(FALSE);
        return;
    }
    if (m_doc.GetCurrentScan() && m_doc.m_pCurrentDisplay != nullptr && m_doc.m_pHead->IsOnline())
    {
        if (ScanBusy(m_doc.GetCurrentScan(), m_doc.m_bRepeatTimer))
        {
            pCmdUI->Enable(TRUE);
            return;
        }
        pCmdUI->Enable(FALSE);
        if (m_doc.GetIoBoard() && m_doc.GetIoBoard()->IsEnabled())
            m_doc.GetIoBoard()->ResetOutputs(0);
        return;
    }
    pCmdUI->Enable(FALSE);
}

void CScanControl::OnScanStopAtEnd()
{
    if (m_doc.GetCurrentScan() && m_doc.GetCurrentScan()->GetScanMode() == SCAN_MODE_TRIGGERED)
    {
        // The timer is this document's view's (the active view may show another document).
        HWND view = m_doc.m_hViewWnd != NULL ? m_doc.m_hViewWnd : CKelDoc::GetActiveViewWindow();
        if (view != NULL)
        {
            ::SendMessage(view, WM_KEL_STOPREPEATTIMER, 0, 0);
            m_doc.m_bRepeatTimer = 0;
        }
    }
    if (m_doc.GetCurrentScan())
        m_doc.GetCurrentScan()->RequestStopAtEnd();
    StopAlarmSounds();
}

void CScanControl::OnUpdateScanStopAtEnd(CCmdUI* pCmdUI)
{
    if (m_doc.m_pHead == nullptr)
        return;
    if (m_doc.GetCurrentScan() && m_doc.m_pCurrentDisplay != nullptr && m_doc.m_pHead->IsOnline())
    {
        // A sweep has an end; a kind whose row says it has none (a sampled trend, the leak test)
        // runs until stopped.
        const KindRow* row = KindTable::ByKind(m_doc.m_pCurrentDisplay->GetKind());
        if (row != nullptr && !row->Offers(kOfferStopAtEnd))
        {
            pCmdUI->Enable(FALSE);
            return;
        }
        pCmdUI->Enable(ScanBusy(m_doc.GetCurrentScan(), m_doc.m_bRepeatTimer));
        return;
    }
    pCmdUI->Enable(FALSE);
}

void CScanControl::QueueScanSteps(int n)
{
    for (int i = 0; i < n; ++i)
    {
        auto* task = new CKelDocTask(&m_doc, CKelDocTask::kStep);
        if (m_doc.GetCurrentScan())
            m_doc.GetCurrentScan()->SetAcquiring(1);
        CPortMonitor::Instance().Enqueue(task);
    }
}

int CScanControl::OnRepeatTimer()
{
    if (!m_doc.GetCurrentScan() || m_doc.m_pCurrentDisplay == nullptr)
        return 0;
    if (m_doc.m_pHead == nullptr || !m_doc.m_pHead->IsOnline())
        return 0;
    if (!m_doc.m_bRepeatTimer)
        return 1;
    if (m_doc.GetCurrentScan()->IsRunning())
    {
        m_doc.m_bOverrun = 1;
        ++m_doc.m_nOverrunCount;
        return 1;
    }
    if (m_doc.GetCurrentScan()->StartSeries())
        QueueScanSteps(1);
    else
        OnScanStopNow();
    return 1;
}

void CScanControl::SetScanEvent()
{
    if (m_doc.m_hScanEvent != NULL)
        ::SetEvent(m_doc.m_hScanEvent);
}

void CScanControl::OnScanFinished()
{
    if (m_doc.GetCurrentScan() && m_doc.GetCurrentScan()->GetScanMode() == SCAN_MODE_TRIGGERED)
    {
        HWND view = m_doc.m_hViewWnd != NULL ? m_doc.m_hViewWnd : CKelDoc::GetActiveViewWindow();
        if (view == NULL)
            return;
        ::SendMessage(view, WM_KEL_STOPREPEATTIMER, 0, 0);
        m_doc.m_bRepeatTimer = 0;
    }
    StopAlarmSounds();
    if (m_doc.GetIoBoard() && m_doc.GetIoBoard()->IsEnabled())
        m_doc.GetIoBoard()->ResetOutputs(0);
}

// ---- The tasks (on a port-monitor worker holding the port mutex)

int CScanControl::RunStartTask()
{
    if (m_doc.m_bStartTaskBusy || !m_doc.GetCurrentScan() || m_doc.GetCurrentScan()->IsRunning())
        return 0;
    m_doc.m_bStartTaskBusy = 1;
    if (m_doc.m_pHead == nullptr)
    {
        m_doc.m_bStartTaskBusy = 0;
        return RunStopTask();
    }
    m_doc.m_pHead->StopScan();
    if (!m_doc.m_pHead->EnsureFilamentOn())
    {
        m_doc.m_bStartTaskBusy = 0;
        return RunStopTask();
    }
    m_doc.GetCurrentScan()->CloseBinaryLog();
    const int mode = m_doc.GetCurrentScan()->GetScanMode();
    const DisplayMode* first = ModeTable::ByMode(m_doc.m_nMode);
    const DisplayMode* second = ModeTable::ByMode(m_doc.m_nSecondMode);
    if (((first != nullptr && first->clearsDisplayAtStart) ||
         (second != nullptr && second->clearsDisplayAtStart)) &&
        m_doc.m_pCurrentDisplay != nullptr)
    {
        // The display belongs to the user-interface thread; the view clears it there.
        if (m_doc.m_hViewWnd != NULL)
            ::SendMessage(m_doc.m_hViewWnd, WM_KEL_VIEW_CLEARDISPLAY, 0, 0);
        else
            m_doc.m_pCurrentDisplay->ClearData();
    }
    m_doc.GetCurrentScan()->StampStartTime();
    if (!m_doc.GetCurrentScan()->CheckMassRange())
    {
        m_doc.m_bStartTaskBusy = 0;
        return RunStopTask();
    }
    m_doc.GetCurrentScan()->OpenScanLog();
    if (m_doc.GetCurrentScan()->HasAnalysis())
        m_doc.GetCurrentScan()->OpenAnalysisLog();

    switch (mode)
    {
    case SCAN_MODE_SINGLE:
    case SCAN_MODE_NSCANS:
        m_doc.GetCurrentScan()->AttachDocument(&m_doc);
        m_doc.GetCurrentScan()->StartSeries();
        break;
    case SCAN_MODE_CONTINUOUS:
        m_doc.GetCurrentScan()->StartContinuous();
        break;
    case SCAN_MODE_TRIGGERED:
    {
        if (!m_doc.GetCurrentScan()->AttachDocument(&m_doc) || m_doc.m_hViewWnd == NULL)
        {
            m_doc.m_bStartTaskBusy = 0;
            return 0;
        }
        // The view shows "no timer" itself, on its own thread, when it could not start one.
        const UINT period = RepeatPeriodMs(m_doc.GetCurrentScan()->GetTriggerPeriod());
        m_doc.m_bRepeatTimer =
            ::SendMessage(m_doc.m_hViewWnd, WM_KEL_STARTREPEATTIMER, period, 0) != 0 ? 1 : 0;
        m_doc.m_bOverrun = 0;
        m_doc.m_nOverrunCount = 0;
        if (!m_doc.GetCurrentScan()->StartSeries())
        {
            ::SendMessage(m_doc.m_hViewWnd, WM_KEL_STOPREPEATTIMER, 0, 0);
            m_doc.m_bRepeatTimer = 0;
        }
        break;
    }
    default:
        break;
    }
    m_doc.SetModifiedFlag(TRUE);
    m_doc.m_bStartTaskBusy = 0;
    return 0;
}

int CScanControl::RunScanStep()
{
    int result = 0;
    // A head that went off line mid-run still gets the step: the scan finds the head gone and ends
    // its run there, instead of staying marked as running with nothing left to step it.
    if (m_doc.m_pHead != nullptr && m_doc.GetCurrentScan() &&
        (m_doc.m_pHead->IsOnline() || m_doc.GetCurrentScan()->IsRunning()))
    {
        m_doc.m_bStepInProgress = 1;
        result = m_doc.GetCurrentScan()->Step();
        m_doc.m_bStepInProgress = 0;
    }
    return m_doc.m_bStopRequested ? 0 : result;
}

int CScanControl::RunStopTask()
{
    if (m_doc.GetCurrentScan() && m_doc.GetCurrentScan()->GetScanMode() == SCAN_MODE_TRIGGERED)
    {
        if (m_doc.m_hViewWnd != NULL)
            ::SendMessage(m_doc.m_hViewWnd, WM_KEL_STOPREPEATTIMER, 0, 0);
        m_doc.m_bRepeatTimer = 0;
    }
    if (m_doc.GetCurrentScan())
        m_doc.GetCurrentScan()->RequestStopNow();
    StopAlarmSounds();
    if (m_doc.GetIoBoard() && m_doc.GetIoBoard()->IsEnabled())
        m_doc.GetIoBoard()->ResetOutputs(0);
    return 0;
}

// ---- Acquisition frequency

void CScanControl::OnAcquisitionFrequency()
{
    if (m_doc.RefuseWhilePeakTuning())
        return;
    if (!m_doc.GetCurrentScan() || m_doc.m_pCurrentDisplay == nullptr)
        return;
    CDisplay* display = m_doc.m_pCurrentDisplay;
    const DisplayMode* row = ModeTable::ByKind(display->GetKind());
    // A split layout with a P-vs-T pane runs on that pane's period.
    DisplayMode::Schedule schedule = row != nullptr ? row->schedule : DisplayMode::kScanSchedule;
    for (int i = 0; i < 2 && row != nullptr && row->Offers(kOfferPanes); ++i)
        if (const DisplayMode* pane = ModeTable::ByMode(CSplitDisplay::PaneCodeOf(display, i));
            pane != nullptr && pane->schedule == DisplayMode::kPeriodSchedule)
            schedule = DisplayMode::kPeriodSchedule;
    INT_PTR result = IDCANCEL;
    if (schedule == DisplayMode::kNoSchedule)
        return;
    if (schedule == DisplayMode::kPeriodSchedule)
    {
        CScanPeriodDlg dlg;
        dlg.m_pScan = m_doc.GetCurrentScan();
        result = dlg.DoModal();
    }
    else if (schedule == DisplayMode::kLeakSchedule)
    {
        CLeakTestScheduleDlg dlg;
        dlg.m_pScan = m_doc.GetCurrentScan();
        result = dlg.DoModal();
    }
    else
    {
        CScanScheduleDlg dlg;
        dlg.m_pScan = m_doc.GetCurrentScan();
        // The dialog's kind word from the mode (a split layout's has no n-scans choice).
        dlg.m_nKindValue = row != nullptr ? row->scheduleWord : 0;
        result = dlg.DoModal();
    }
    if (result != IDOK)
        return;
    m_doc.GetCurrentScan()->AttachDocument(&m_doc);
    display->Rebuild();
    m_doc.GetCurrentScan()->DropBackground();
    m_doc.SetModifiedFlag(TRUE);
}

void CScanControl::OnUpdateAcquisitionFrequency(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_doc.GetCurrentScan() && m_doc.m_pCurrentDisplay != nullptr &&
                   !m_doc.GetCurrentScan()->IsRunning() && !m_doc.m_bRepeatTimer);
}

void CScanControl::StopAlarmSounds()
{
    if (m_doc.GetTable())
        m_doc.GetTable()->StopAlarmSound();
    if (m_doc.GetLeakData())
        m_doc.GetLeakData()->StopAlarmSound();
}

// The commands it takes, with their menu states; the document routes them here.
BEGIN_MESSAGE_MAP(CScanControl, CCmdTarget)
ON_COMMAND(ID_SCAN_START, OnScanStart)
ON_UPDATE_COMMAND_UI(ID_SCAN_START, OnUpdateScanStart)
ON_COMMAND(ID_SCAN_STOPNOW, OnScanStopNow)
ON_UPDATE_COMMAND_UI(ID_SCAN_STOPNOW, OnUpdateScanStopNow)
ON_COMMAND(ID_SCAN_STOPATEND, OnScanStopAtEnd)
ON_UPDATE_COMMAND_UI(ID_SCAN_STOPATEND, OnUpdateScanStopAtEnd)
ON_COMMAND(ID_SCAN_FREQUENCY, OnAcquisitionFrequency)
ON_UPDATE_COMMAND_UI(ID_SCAN_FREQUENCY, OnUpdateAcquisitionFrequency)
END_MESSAGE_MAP()
