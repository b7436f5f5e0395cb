// Scan control of the document: its CScanControl carries out the Start, Stop Now and Stop At End
// commands, the repeat timer's tick and the tasks the port monitor's workers run for it.
#include "doc/KelDoc.h"
#include "res/resource.h"

HWND CKelDoc::GetActiveViewWindow()
{
    CFrameWnd* child = ActiveChildFrame();
    CView* view = child != nullptr ? child->GetActiveView() : nullptr;
    if (view == nullptr || view->GetDocument() == nullptr ||
        !view->GetDocument()->IsKindOf(RUNTIME_CLASS(CKelDoc)))
        return NULL;
    return view->GetSafeHwnd();
}

void CKelDoc::OfferStopScan()
{
    if (AfxMessageBox(IDS_STOP_SCAN_FIRST, MB_YESNO | MB_ICONEXCLAMATION) == IDYES)
        m_scanControl.OnScanStopNow();
}

bool CKelDoc::RefuseWhilePeakTuning()
{
    if (!m_bPeakTuning)
        return false;
    AfxMessageBox("You must exit the Peak Tuning \nprocedure before proceeding", MB_ICONINFORMATION);
    return true;
}

// clang-format off
void CKelDoc::QueueScanSteps(int n) { m_scanControl.QueueScanSteps(n); }
int CKelDoc::OnRepeatTimer() { return m_scanControl.OnRepeatTimer(); }
void CKelDoc::OnScanFinished() { m_scanControl.OnScanFinished(); }
void CKelDoc::SetScanEvent() { m_scanControl.SetScanEvent(); }
HANDLE CKelDoc::GetPortMutex() { return m_scanControl.GetPortMutex(); }
int CKelDoc::RunStartTask() { return m_scanControl.RunStartTask(); }
int CKelDoc::RunScanStep() { return m_scanControl.RunScanStep(); }
int CKelDoc::RunStopTask() { return m_scanControl.RunStopTask(); }
void CKelDoc::WaitForTasks() { m_scanControl.WaitForTasks(); }
UINT CKelDoc::RepeatPeriodMs(float seconds) { return CScanControl::RepeatPeriodMs(seconds); }
// clang-format on
