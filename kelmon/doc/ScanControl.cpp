#include "doc/ScanControl.h"

#include "displays/Display.h"
#include "displays/SplitDisplay.h"
#include "doc/ActiveView.h"
#include "doc/DocRecords.h"
#include "doc/DocRoles.h"
#include "doc/DocShown.h"
#include "doc/HeadPort.h"
#include "doc/KelDocCommands.h"
#include "doc/ModeTable.h"
#include "doc/PeakTuning.h"
#include "head/Head.h"
#include "io/CbBoard.h"
#include "KelMessages.h"
#include "model/LeakData.h"
#include "model/Table.h"
#include "ports/DocTask.h"
#include "ports/PortMonitor.h"
#include "res/resource.h"
#include "scans/Scan.h"
#include "scanui/ScanUserDialogs.h"

#include <cmath>
#include <memory>

// The tasks of one document: each runs one of the scan control's task bodies while its worker holds
// the document's port mutex. Made only as one of the three below.
class CScanControl::CTask : public CDocTask
{
public:
    enum Kind
    {
        kStart,
        kStep,
        kStop
    };
    ~CTask() override { --m_pControl->m_nLiveTasks; }

    int Run() override
    {
        switch (m_kind)
        {
        case kStart:
            m_pControl->RunStartTask();
            return 0;
        case kStep:
            return m_pControl->RunScanStep();
        case kStop:
            m_pControl->RunStopTask();
            return 0;
        }
        return 0;
    }
    HANDLE GetLock() override { return m_pControl->m_roles.HeadPort().GetPortMutex(); }
    int GetKind() override { return m_kind; }

protected:
    CTask(CScanControl* control, Kind kind, std::string name = {})
        : CDocTask(std::move(name)), m_pControl(control), m_kind(kind)
    {
        ++m_pControl->m_nLiveTasks;
    }
    CTask(const CTask& other) : CDocTask(other), m_pControl(other.m_pControl), m_kind(other.m_kind)
    {
        ++m_pControl->m_nLiveTasks;
    }

private:
    CScanControl* m_pControl;
    Kind m_kind;
};

// The three tasks by name; CTask's body runs each.
class CScanControl::CStartScanTask : public CTask
{
public:
    explicit CStartScanTask(CScanControl* control) : CTask(control, kStart) {}
    CDocTask* Clone() override { return new CStartScanTask(*this); }
};

class CScanControl::CScanStepTask : public CTask
{
public:
    explicit CScanStepTask(CScanControl* control, std::string name = {})
        : CTask(control, kStep, std::move(name))
    {
    }
    CDocTask* Clone() override { return new CScanStepTask(*this); }
};

class CScanControl::CStopScanTask : public CTask
{
public:
    explicit CStopScanTask(CScanControl* control) : CTask(control, kStop, "STOP task") {}
    CDocTask* Clone() override { return new CStopScanTask(*this); }
};

namespace
{

// The window of the document's own view (its first one), or NULL.
HWND OwnViewWindow(const IDocShown& shown)
{
    CView* view = shown.GetDisplayView();
    return view != nullptr ? view->GetSafeHwnd() : NULL;
}

bool ScanBusy(CScan* scan, int repeatTimer)
{
    return (scan != nullptr && scan->IsRunning() == 1) || repeatTimer != 0;
}

} // namespace

CScanControl::CScanControl(IDocRecords& records, IDocShown& shown, IDocRoles& roles)
    : m_hScanEvent(::CreateEvent(NULL, FALSE, TRUE, NULL)), m_records(records), m_shown(shown), m_roles(roles)
{
}

CScanControl::~CScanControl()
{
    if (m_hScanEvent != NULL)
        ::CloseHandle(m_hScanEvent);
}

BOOL CScanControl::IsScanBusy()
{
    CScan* scan = m_shown.GetCurrentScan();
    return (scan != nullptr && scan->IsRunning()) || m_bRepeatTimer ? TRUE : FALSE;
}

void CScanControl::OfferStopScan()
{
    if (AfxMessageBox(IDS_STOP_SCAN_FIRST, MB_YESNO | MB_ICONEXCLAMATION) == IDYES)
        OnScanStopNow();
}

bool CScanControl::TakeOverrun()
{
    const bool overrun = m_bOverrun != 0;
    m_bOverrun = 0;
    return overrun;
}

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
    if (m_nLiveTasks == 0)
        return;
    RequestStop();
    if (m_shown.GetCurrentScan())
        m_shown.GetCurrentScan()->RequestStopNow();
    while (m_nLiveTasks > 0)
    {
        MSG msg;
        ::PeekMessage(&msg, NULL, 0, 0, PM_NOREMOVE);
        ::Sleep(1);
    }
}

void CScanControl::OnScanStart()
{
    if (!m_shown.GetCurrentScan())
        return;
    // Nothing here waits on the head: the start task asks it, on the port's worker.
    m_bStartPending = 1;
    m_shown.GetCurrentScan()->EnableParameterDialog(0);
    m_shown.GetCurrentScan()->EnableScheduleDialog(0);
    m_hViewWnd = OwnViewWindow(m_shown);
    if (m_hViewWnd == NULL)
        m_hViewWnd = ActiveKelViewWindow();
    if (m_hScanEvent != NULL)
        ::ResetEvent(m_hScanEvent);
    m_bStopRequested = 0;
    CPortMonitor& monitor = CPortMonitor::Instance();
    monitor.Enqueue(new CStartScanTask(this));
    monitor.Enqueue(new CScanStepTask(this));
}

void CScanControl::OnUpdateScanStart(CCmdUI* pCmdUI)
{
    // A run's last tasks still queued for the port count as the run, as they do for a mode change.
    pCmdUI->Enable(m_records.GetHead() != nullptr && m_shown.GetCurrentScan() &&
                   m_shown.GetCurrentDisplay() != nullptr && m_records.GetHead()->IsOnline() &&
                   !m_shown.GetCurrentScan()->IsRunning() && !m_bRepeatTimer && m_nLiveTasks == 0);
}

void CScanControl::RequestStop()
{
    // A start waiting on the head ends at once: its wait is given up without a word.
    std::lock_guard lock(m_startLock);
    m_bStopRequested = 1;
    // So does a sample being started on this thread, and a step waiting for its reading.
    if ((m_bStartTaskBusy || m_bSeriesStarting || m_bStepInProgress) && m_records.GetHead() != nullptr)
        m_records.GetHead()->Interrupt();
}

void CScanControl::OnScanStopNow()
{
    RequestStop();
    if (m_shown.GetCurrentScan())
        m_shown.GetCurrentScan()->SilenceNow();
    CPortMonitor& monitor = CPortMonitor::Instance();
    monitor.Enqueue(new CStopScanTask(this));
    monitor.Enqueue(new CScanStepTask(this, "LAST service task"));
}

void CScanControl::OnUpdateScanStopNow(CCmdUI* pCmdUI)
{
    if (m_records.GetHead() == nullptr)
    {
        pCmdUI->Enable(FALSE);
        return;
    }
    // A start still waiting on the head can be stopped too.
    if (m_bStartPending)
    {
        pCmdUI->Enable(TRUE);
        return;
    }
    if (m_shown.GetCurrentScan() && m_shown.GetCurrentDisplay() != nullptr && m_records.GetHead()->IsOnline())
    {
        if (ScanBusy(m_shown.GetCurrentScan(), m_bRepeatTimer))
        {
            pCmdUI->Enable(TRUE);
            return;
        }
        pCmdUI->Enable(FALSE);
        if (m_records.GetIoBoard() && m_records.GetIoBoard()->IsEnabled())
            m_records.GetIoBoard()->ResetOutputs(0);
        return;
    }
    pCmdUI->Enable(FALSE);
}

void CScanControl::OnScanStopAtEnd()
{
    if (m_shown.GetCurrentScan() && m_shown.GetCurrentScan()->GetScanMode() == SCAN_MODE_TRIGGERED)
    {
        // The timer is this document's view's (the active view may show another document).
        HWND view = m_hViewWnd != NULL ? m_hViewWnd : ActiveKelViewWindow();
        if (view != NULL)
        {
            ::SendMessage(view, WM_KEL_STOPREPEATTIMER, 0, 0);
            m_bRepeatTimer = 0;
        }
    }
    if (m_shown.GetCurrentScan())
        m_shown.GetCurrentScan()->RequestStopAtEnd();
    StopAlarmSounds();
}

void CScanControl::OnUpdateScanStopAtEnd(CCmdUI* pCmdUI)
{
    if (m_records.GetHead() == nullptr)
        return;
    if (m_shown.GetCurrentScan() && m_shown.GetCurrentDisplay() != nullptr && m_records.GetHead()->IsOnline())
    {
        // A sweep has an end; a kind whose row says it has none (a sampled trend, the leak test)
        // runs until stopped.
        const KindRow* row = KindTable::ByKind(m_shown.GetCurrentDisplay()->GetKind());
        if (row != nullptr && !row->Offers(kOfferStopAtEnd))
        {
            pCmdUI->Enable(FALSE);
            return;
        }
        pCmdUI->Enable(ScanBusy(m_shown.GetCurrentScan(), m_bRepeatTimer));
        return;
    }
    pCmdUI->Enable(FALSE);
}

void CScanControl::QueueScanSteps(int n)
{
    for (int i = 0; i < n; ++i)
    {
        auto* task = new CScanStepTask(this);
        if (m_shown.GetCurrentScan())
            m_shown.GetCurrentScan()->SetAcquiring(1);
        CPortMonitor::Instance().Enqueue(task);
    }
}

int CScanControl::OnRepeatTimer()
{
    if (!m_shown.GetCurrentScan() || m_shown.GetCurrentDisplay() == nullptr)
        return 0;
    if (m_records.GetHead() == nullptr || !m_records.GetHead()->IsOnline())
        return 0;
    if (!m_bRepeatTimer)
        return 1;
    // A sample still being started (its questions wait on the head below this tick) is a sample
    // still running.
    if (m_shown.GetCurrentScan()->IsRunning() || m_bSeriesStarting || m_bStartTaskBusy || m_bStepInProgress)
    {
        m_bOverrun = 1;
        ++m_nOverrunCount;
        return 1;
    }
    CHead* head = m_records.GetHead();
    m_bSeriesStarting = 1;
    const BOOL started = m_shown.GetCurrentScan()->StartSeries();
    {
        // Stop Now may have given up the start's wait on the head.
        std::lock_guard lock(m_startLock);
        m_bSeriesStarting = 0;
        head->Resume();
    }
    // A sample Stop Now came for meanwhile ends in its step, which asks the head nothing more.
    if (started)
        QueueScanSteps(1);
    else if (!m_bStopRequested)
        OnScanStopNow();
    return 1;
}

void CScanControl::SetScanEvent()
{
    if (m_hScanEvent != NULL)
        ::SetEvent(m_hScanEvent);
}

void CScanControl::OnScanFinished()
{
    if (m_shown.GetCurrentScan() && m_shown.GetCurrentScan()->GetScanMode() == SCAN_MODE_TRIGGERED)
    {
        HWND view = m_hViewWnd != NULL ? m_hViewWnd : ActiveKelViewWindow();
        if (view != NULL)
            ::SendMessage(view, WM_KEL_STOPREPEATTIMER, 0, 0);
        m_bRepeatTimer = 0;
    }
    StopAlarmSounds();
    if (m_records.GetIoBoard() && m_records.GetIoBoard()->IsEnabled())
        m_records.GetIoBoard()->ResetOutputs(0);
}

// ---- The tasks (on a port-monitor worker holding the port mutex)

int CScanControl::RunStartTask()
{
    {
        std::lock_guard lock(m_startLock);
        // Stopped before it began: nothing is asked.
        if (m_bStopRequested || m_bStartTaskBusy || !m_shown.GetCurrentScan() ||
            m_shown.GetCurrentScan()->IsRunning())
        {
            m_bStartPending = 0;
            return 0;
        }
        m_bStartTaskBusy = 1;
    }
    const int result = StartRun();
    std::lock_guard lock(m_startLock);
    if (m_records.GetHead() != nullptr)
        m_records.GetHead()->Resume();
    m_bStartTaskBusy = 0;
    m_bStartPending = 0;
    return result;
}

int CScanControl::StartRun()
{
    CHead* head = m_records.GetHead();
    if (head == nullptr)
        return RunStopTask();
    // A question the user gave up on in an earlier run is asked again.
    head->ResetNoResponse();
    head->StopScan();
    if (!head->EnsureFilamentOn() || m_bStopRequested)
        return RunStopTask();
    m_shown.GetCurrentScan()->CloseBinaryLog();
    const int mode = m_shown.GetCurrentScan()->GetScanMode();
    const DisplayMode* first = ModeTable::ByMode(m_shown.GetModeWords().mode);
    const DisplayMode* second = ModeTable::ByMode(m_shown.GetModeWords().secondMode);
    if (((first != nullptr && first->clearsDisplayAtStart) ||
         (second != nullptr && second->clearsDisplayAtStart)) &&
        m_shown.GetCurrentDisplay() != nullptr)
    {
        // The display belongs to the user-interface thread; the view clears it there.
        if (m_hViewWnd != NULL)
            ::SendMessage(m_hViewWnd, WM_KEL_VIEW_CLEARDISPLAY, 0, 0);
        else
            m_shown.GetCurrentDisplay()->ClearData();
    }
    if (!m_shown.GetCurrentScan()->CheckMassRange())
        return RunStopTask();
    m_shown.GetCurrentScan()->StampStartTime();
    m_shown.GetCurrentScan()->OpenScanLog();
    if (m_shown.GetCurrentScan()->HasAnalysis())
        m_shown.GetCurrentScan()->OpenAnalysisLog();

    switch (mode)
    {
    case SCAN_MODE_SINGLE:
    case SCAN_MODE_NSCANS:
        m_shown.GetCurrentScan()->AttachDocument(&m_shown.GetScanSite());
        m_shown.GetCurrentScan()->StartSeries();
        break;
    case SCAN_MODE_CONTINUOUS:
        m_shown.GetCurrentScan()->StartContinuous();
        break;
    case SCAN_MODE_TRIGGERED:
    {
        if (!m_shown.GetCurrentScan()->AttachDocument(&m_shown.GetScanSite()) || m_hViewWnd == NULL)
            return 0;
        // The view shows "no timer" itself, on its own thread, when it could not start one.
        const UINT period = RepeatPeriodMs(m_shown.GetCurrentScan()->GetTriggerPeriod());
        m_bRepeatTimer = ::SendMessage(m_hViewWnd, WM_KEL_STARTREPEATTIMER, period, 0) != 0 ? 1 : 0;
        m_bOverrun = 0;
        m_nOverrunCount = 0;
        if (!m_shown.GetCurrentScan()->StartSeries())
        {
            ::SendMessage(m_hViewWnd, WM_KEL_STOPREPEATTIMER, 0, 0);
            m_bRepeatTimer = 0;
        }
        break;
    }
    default:
        break;
    }
    m_shown.SetModifiedFlag(TRUE);
    return 0;
}

int CScanControl::RunScanStep()
{
    int result = 0;
    // A head that went off line mid-run still gets the step: the scan finds the head gone and ends
    // its run there, instead of staying marked as running with nothing left to step it.
    CHead* head = m_records.GetHead();
    if (head != nullptr && m_shown.GetCurrentScan() &&
        (head->IsOnline() || m_shown.GetCurrentScan()->IsRunning()))
    {
        {
            std::lock_guard lock(m_startLock);
            // Stopped already: the step ends the run at once, without waiting on the head.
            if (m_bStopRequested)
                m_shown.GetCurrentScan()->RequestStopNow();
            m_bStepInProgress = 1;
        }
        result = m_shown.GetCurrentScan()->Step();
        // A step that found the line gone let the head go (the window's thread deleted it while
        // the step waited on it): nothing more is said to that head.
        const bool sameHead = m_records.GetHead() == head;
        bool stopped = false;
        {
            std::lock_guard lock(m_startLock);
            m_bStepInProgress = 0;
            if (sameHead)
                head->Resume();
            stopped = m_bStopRequested != 0;
        }
        // A step whose wait Stop Now gave up could not stop the head: what it sends is abandoned.
        if (stopped && sameHead)
            head->StopScan();
    }
    return m_bStopRequested ? 0 : result;
}

int CScanControl::RunStopTask()
{
    if (m_shown.GetCurrentScan() && m_shown.GetCurrentScan()->GetScanMode() == SCAN_MODE_TRIGGERED)
    {
        if (m_hViewWnd != NULL)
            ::SendMessage(m_hViewWnd, WM_KEL_STOPREPEATTIMER, 0, 0);
        m_bRepeatTimer = 0;
    }
    if (m_shown.GetCurrentScan())
        m_shown.GetCurrentScan()->RequestStopNow();
    StopAlarmSounds();
    if (m_records.GetIoBoard() && m_records.GetIoBoard()->IsEnabled())
        m_records.GetIoBoard()->ResetOutputs(0);
    return 0;
}

// ---- Acquisition frequency

void CScanControl::OnAcquisitionFrequency()
{
    if (m_roles.PeakTuning().RefuseWhilePeakTuning())
        return;
    if (!m_shown.GetCurrentScan() || m_shown.GetCurrentDisplay() == nullptr)
        return;
    CDisplay* display = m_shown.GetCurrentDisplay();
    const DisplayMode* row = ModeTable::ByKind(display->GetKind());
    // A split layout with a P-vs-T pane runs on that pane's period.
    DisplayMode::Schedule schedule = row != nullptr ? row->schedule : DisplayMode::kScanSchedule;
    for (int i = 0; i < 2 && row != nullptr && row->Offers(kOfferPanes); ++i)
        if (const DisplayMode* pane = ModeTable::ByMode(CSplitDisplay::PaneCodeOf(display, i));
            pane != nullptr && pane->schedule == DisplayMode::kPeriodSchedule)
            schedule = DisplayMode::kPeriodSchedule;
    // The dialog's kind word from the mode (a split layout's has no n-scans choice).
    const std::unique_ptr<CScanScheduleDlgBase> dlg(PrepareScheduleDialogOf(
        schedule, nullptr, m_shown.GetCurrentScan(), row != nullptr ? row->scheduleWord : 0));
    if (!dlg)
        return;
    const INT_PTR result = dlg->DoModal();
    if (result != IDOK)
        return;
    m_shown.GetCurrentScan()->AttachDocument(&m_shown.GetScanSite());
    display->Rebuild();
    m_shown.GetCurrentScan()->DropBackground();
    m_shown.SetModifiedFlag(TRUE);
}

void CScanControl::OnUpdateAcquisitionFrequency(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_shown.GetCurrentScan() && m_shown.GetCurrentDisplay() != nullptr &&
                   !m_shown.GetCurrentScan()->IsRunning() && !m_bRepeatTimer);
}

void CScanControl::StopAlarmSounds()
{
    if (m_records.GetTable())
        m_records.GetTable()->StopAlarmSound();
    if (m_records.GetLeakData())
        m_records.GetLeakData()->StopAlarmSound();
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
