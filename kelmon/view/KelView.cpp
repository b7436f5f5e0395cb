/*
 * Hosts one instrument window's display pages inside an MFC view that draws nothing itself: the
 * document's current display owns child page windows, which the view resizes, shows, redraws and
 * prints through the document. Scan threads and dialogs post pointers and notices to this window,
 * so display updates, averaging resets and analysis changes run on the window's thread; each
 * handler fetches the document and does nothing when it is null. The repeat timer splits a long
 * period into equal cycles of at most kMaxTimerInterval and calls the document's scan control once
 * per full period, latching any overrun it reports. The main frame calls the public relays to
 * show, apply or activate the parameter and schedule dialogs.
 */
#include "view/KelView.h"

#include "KelMessages.h"
#include "dialogs/BaseParameterDlg.h"
#include "dialogs/BaseScheduleDlg.h"
#include "displays/Display.h"
#include "displays/DisplayDocument.h"
#include "doc/KelDoc.h"
#include "doc/KelDocCommands.h"
#include "foundation/AppUiState.h"
#include "res/resource.h"
#include "scans/Scan.h"

// Dynamic creation lets the document template build the view; GetActiveKelView depends on the
// runtime class registered here for its IsKindOf test.
IMPLEMENT_DYNCREATE(CKelView, CView)

BEGIN_MESSAGE_MAP(CKelView, CView)
ON_WM_SIZE()
ON_WM_TIMER()
ON_WM_CREATE()
ON_WM_KEYDOWN()
ON_COMMAND(ID_VIEW_CONNECT, OnConnectCommand)
ON_UPDATE_COMMAND_UI(ID_VIEW_CONNECT, OnUpdateConnectCommand)
ON_COMMAND(ID_FILE_PRINT, OnFilePrint)
ON_COMMAND(ID_FILE_PRINT_DIRECT, OnFilePrint)
ON_COMMAND(ID_FILE_PRINT_PREVIEW, CView::OnFilePrintPreview)
ON_MESSAGE(WM_KEL_VIEW_INITIALDISPLAY, OnInitialDisplay)
ON_MESSAGE(WM_KEL_VIEW_RESETAVERAGING, OnResetAveraging)
ON_MESSAGE(WM_KEL_VIEW_LEAKPARAMS, OnLeakParams)
ON_MESSAGE(WM_KEL_VIEW_ANALYSISUPDATED, OnAnalysisUpdated)
ON_MESSAGE(WM_KEL_VIEW_ANALYSISCLOSED, OnAnalysisClosed)
ON_MESSAGE(WM_KEL_VIEW_TIMERREFUSED, OnTimerRefused)
ON_MESSAGE(WM_KEL_VIEW_CLEARDISPLAY, OnClearDisplay)
ON_MESSAGE(WM_KEL_VIEW_REBIND, OnRebind)
ON_MESSAGE(WM_KEL_STARTREPEATTIMER, OnStartRepeatTimer)
ON_MESSAGE(WM_KEL_STOPREPEATTIMER, OnStopRepeatTimer)
ON_MESSAGE(WM_KEL_NEWSWEEP, OnNewSweep)
ON_MESSAGE(WM_KEL_SCANDATA, OnScanData)
ON_MESSAGE(WM_KEL_SCANBATCH, OnScanBatch)
ON_MESSAGE(WM_KEL_GROUPACTIVATE, OnGroupActivate)
ON_MESSAGE(WM_KEL_CHANNELSCHANGED, OnChannelsChanged)
END_MESSAGE_MAP()

CKelView::CKelView() = default;

CKelView::~CKelView() = default;

// Casts without a runtime check, so the attached document must be a CKelDoc; every caller below
// tests the result for null before use.
CKelDoc* CKelView::GetDocument() const
{
    return static_cast<CKelDoc*>(CView::GetDocument());
}

CKelView* GetActiveKelView()
{
    CFrameWnd* child = ActiveChildFrame();
    // With no active child frame, or a child without an active view, the result is null before any
    // type test.
    CView* view = child != nullptr ? child->GetActiveView() : nullptr;
    return view != nullptr && view->IsKindOf(RUNTIME_CLASS(CKelView)) ? static_cast<CKelView*>(view)
                                                                      : nullptr;
}

// ---- Overrides

BOOL CKelView::PreCreateWindow(CREATESTRUCT& cs)
{
    // The display's page window lies over the client area; the view must not paint over it.
    cs.style |= WS_CLIPCHILDREN;
    return CView::PreCreateWindow(cs);
}

void CKelView::OnInitialUpdate()
{
    // The display is built once the frame has its size.
    PostMessage(WM_KEL_VIEW_INITIALDISPLAY, 0, 0);
}

void CKelView::OnDraw(CDC* /*pDC*/)
{
    // The display pages are child windows that paint themselves.
}

// A failed base creation is passed on as -1; any other result becomes 0.
int CKelView::OnCreate(LPCREATESTRUCT lpcs)
{
    return CView::OnCreate(lpcs) == -1 ? -1 : 0;
}

void CKelView::OnSize(UINT nType, int cx, int cy)
{
    CView::OnSize(nType, cx, cy);
    // The page follows the client size; until the posted initial display has built a display there
    // is nothing to resize.
    CKelDoc* doc = GetDocument();
    if (doc != nullptr && doc->GetCurrentDisplay() != nullptr)
        doc->GetCurrentDisplay()->ResizePage(cx, cy);
}

void CKelView::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    // The document sees each key first; the base handler then runs for every key as well.
    if (CKelDoc* doc = GetDocument())
        doc->OnChartKeyDown(static_cast<int>(nChar), static_cast<int>(nRepCnt), static_cast<int>(nFlags));
    CView::OnKeyDown(nChar, nRepCnt, nFlags);
}

void CKelView::OnConnectCommand()
{
    // Posted rather than handled here, so the connector-list command runs after this command has
    // returned, through the window's normal command routing.
    PostMessage(WM_COMMAND, ID_HEAD_CONNECTOR_LIST, 0);
}

// The view draws nothing of its own: what it prints is the current display's chart page.
void CKelView::OnFilePrint()
{
    if (CKelDoc* doc = GetDocument())
        doc->OnCmdMsg(ID_FILE_PRINT_GRAPH, CN_COMMAND, nullptr, nullptr);
}

void CKelView::OnUpdateConnectCommand(CCmdUI* pCmdUI)
{
    CKelDoc* doc = GetDocument();
    // Checked exactly while the document reports its head online; with no document the item is
    // unchecked.
    pCmdUI->SetCheck(doc != nullptr && doc->IsHeadOnline() ? 1 : 0);
}

void CKelView::PostPaint()
{
    PostMessage(WM_PAINT, 0, 0);
}

// ---- Repeat timer

void CKelView::SplitPeriod(int period, int& cycles, UINT& interval)
{
    // Worked periods: 500 gives 0 cycles of 500 ms; 60000 gives 1 cycle of 60000; 150000 tries n =
    // 2 (75000, too long) then n = 3, giving 3 cycles of 50000. A negative period gives interval
    // 0, which is raised below to USER_TIMER_MINIMUM.
    if (period < kMaxTimerInterval)
    {
        cycles = 0;
        interval = static_cast<UINT>(period > 0 ? period : 0);
    }
    else if (period == kMaxTimerInterval)
    {
        cycles = 1;
        interval = kMaxTimerInterval;
    }
    else
    {
        int n = 2;
        // The smallest n whose integer quotient fits; the remainder of period / n is dropped, so
        // the full period can fall short by up to n - 1 ms.
        while (period / n > kMaxTimerInterval)
            ++n;
        cycles = n;
        interval = static_cast<UINT>(period / n);
    }
    // A timer of 0 ms would fire without pause.
    if (interval < USER_TIMER_MINIMUM)
        interval = USER_TIMER_MINIMUM;
}

int CKelView::StartRepeatTimer(int period)
{
    // Both ticks start at the same moment; OnTimer afterwards moves only m_dwLastTick.
    m_dwStartTick = m_dwLastTick = ::GetTickCount();
    int cycles = 0;
    UINT interval = 0;
    SplitPeriod(period, cycles, interval);
    // Counter and reload are set before SetTimer, so the very first tick already finds them.
    m_nCyclesCounter = m_nCyclesReload = cycles;
    m_nTimerInterval = interval;
    m_nTimerId = SetTimer(kRepeatTimerId, interval);
    // On refusal m_nTimerId stays 0, so OnTimer ignores every tick, and the overrun flag and
    // indicators keep their previous state.
    if (m_nTimerId == 0)
        return 0;
    m_bOverrunSeen = 0;
    CKelDoc* doc = GetDocument();
    if (CDisplay* display = doc != nullptr ? doc->GetCurrentDisplay() : nullptr)
    {
        display->HideIndicatorA(4);
        display->HideIndicatorA(1);
        display->HideIndicatorB(3);
        display->HideIndicatorB(1);
    }
    return 1;
}

BOOL CKelView::StopRepeatTimer()
{
    const BOOL killed = KillTimer(kRepeatTimerId);
    // Cleared whatever KillTimer returned, so a WM_TIMER already queued goes to the base class
    // instead of starting a repeat.
    m_nTimerId = 0;
    CKelDoc* doc = GetDocument();
    if (CDisplay* display = doc != nullptr ? doc->GetCurrentDisplay() : nullptr)
    {
        display->HideIndicatorA(4);
        display->HideIndicatorA(1);
        display->HideIndicatorB(3);
        display->HideIndicatorB(1);
    }
    return killed;
}

void CKelView::OnTimer(UINT_PTR nIDEvent)
{
    // Only the running repeat timer is handled here; after StopRepeatTimer, or for any other id,
    // the base class gets the tick.
    if (m_nTimerId == 0 || nIDEvent != m_nTimerId)
    {
        CView::OnTimer(nIDEvent);
        return;
    }
    m_dwLastTick = ::GetTickCount();
    // With cycles 0 or 1 the counter drops below 1 on every tick, so each tick is a repeat; with 3
    // it goes 3 to 2 to 1 to 0, so every third tick repeats and the counter reloads to 3.
    if (--m_nCyclesCounter >= 1)
        return;
    CKelDoc* doc = GetDocument();
    if (doc != nullptr)
        doc->GetScanControl().OnRepeatTimer();
    m_nCyclesCounter = m_nCyclesReload;
    CDisplay* display = doc != nullptr ? doc->GetCurrentDisplay() : nullptr;
    // TakeOverrun is asked once per repeat, after OnRepeatTimer; an overrun latches m_bOverrunSeen
    // until the next successful StartRepeatTimer and hides two indicators instead of one.
    if (doc != nullptr && !doc->GetScanControl().TakeOverrun())
    {
        if (display != nullptr)
            display->HideIndicatorA(1);
    }
    else if (doc != nullptr)
    {
        m_bOverrunSeen = 1;
        if (display != nullptr)
        {
            display->HideIndicatorB(1);
            display->HideIndicatorA(1);
        }
    }
}

LRESULT CKelView::OnStartRepeatTimer(WPARAM wParam, LPARAM /*lParam*/)
{
    // WPARAM values above INT_MAX are clamped to 0x7FFFFFFF so the period stays a positive int;
    // SplitPeriod then turns it into many cycles of at most kMaxTimerInterval.
    const int period = wParam > static_cast<WPARAM>(0x7FFFFFFF) ? 0x7FFFFFFF : static_cast<int>(wParam);
    const int started = StartRepeatTimer(period);
    // The sender is a worker thread: the message is shown from here, once it has gone on.
    if (!started)
        PostMessage(WM_KEL_VIEW_TIMERREFUSED, 0, 0);
    return started;
}

LRESULT CKelView::OnStopRepeatTimer(WPARAM /*wParam*/, LPARAM /*lParam*/)
{
    return StopRepeatTimer();
}

LRESULT CKelView::OnTimerRefused(WPARAM /*wParam*/, LPARAM /*lParam*/)
{
    AfxMessageBox(IDS_NO_SYSTEM_TIMER, MB_ICONEXCLAMATION);
    return 0;
}

LRESULT CKelView::OnRebind(WPARAM /*wParam*/, LPARAM /*lParam*/)
{
    CKelDoc* doc = GetDocument();
    return doc != nullptr ? doc->GetHeadBinding().UnbindGoneHead() : 0;
}

LRESULT CKelView::OnClearDisplay(WPARAM /*wParam*/, LPARAM /*lParam*/)
{
    CKelDoc* doc = GetDocument();
    if (doc == nullptr || doc->GetCurrentDisplay() == nullptr)
        return 0;
    return doc->GetCurrentDisplay()->ClearData();
}

// ---- Scan data and notices

LRESULT CKelView::OnScanData(WPARAM wParam, LPARAM lParam)
{
    // The display the scan names: in a split layout a pane, not the document's current display.
    if (auto* display = reinterpret_cast<CDisplaySink*>(lParam))
        display->UpdateData(reinterpret_cast<void*>(wParam), 0);
    // Neither pointer is freed here: wParam goes to UpdateData unchanged with a second argument of
    // 0, and a null display in lParam drops the message.
    return 0;
}

LRESULT CKelView::OnScanBatch(WPARAM wParam, LPARAM lParam)
{
    auto* display = reinterpret_cast<CDisplaySink*>(lParam);
    const auto* batch = reinterpret_cast<const ScanPointBatch*>(wParam);
    // A null display, batch or record array drops the whole batch; count and recordSize pass
    // through unchecked.
    if (display == nullptr || batch == nullptr || batch->records == nullptr)
        return 0;
    display->UpdateBatch(batch->records, batch->count, batch->recordSize);
    return 0;
}

LRESULT CKelView::OnNewSweep(WPARAM /*wParam*/, LPARAM /*lParam*/)
{
    // The first invalidation is painted at once by UpdateWindow with the background erased; the
    // second leaves the client area invalid again, so another WM_PAINT follows after the display's
    // Redraw.
    InvalidateRect(nullptr, TRUE);
    UpdateWindow();
    InvalidateRect(nullptr, TRUE);
    CKelDoc* doc = GetDocument();
    if (doc != nullptr && doc->GetCurrentDisplay() != nullptr)
        doc->GetCurrentDisplay()->Redraw();
    return 0;
}

LRESULT CKelView::OnInitialDisplay(WPARAM /*wParam*/, LPARAM /*lParam*/)
{
    // Beyond CKelDoc::kMaxDocuments open documents, no initial display is built for this view.
    if (CKelDoc::GetOpenDocumentCount() > CKelDoc::kMaxDocuments)
        return 0;
    if (CKelDoc* doc = GetDocument())
        doc->ShowInitialDisplay();
    return 0;
}

LRESULT CKelView::OnResetAveraging(WPARAM /*wParam*/, LPARAM /*lParam*/)
{
    if (CKelDoc* doc = GetDocument())
        doc->RequestAveragingReset();
    return 0;
}

LRESULT CKelView::OnLeakParams(WPARAM /*wParam*/, LPARAM /*lParam*/)
{
    if (CKelDoc* doc = GetDocument())
        doc->OnCmdMsg(ID_SCAN_LEAK_PARAMS, CN_COMMAND, nullptr, nullptr);
    return 0;
}

LRESULT CKelView::OnAnalysisUpdated(WPARAM /*wParam*/, LPARAM /*lParam*/)
{
    if (CKelDoc* doc = GetDocument())
        doc->UpdateAnalysis();
    return 0;
}

LRESULT CKelView::OnAnalysisClosed(WPARAM /*wParam*/, LPARAM /*lParam*/)
{
    if (CKelDoc* doc = GetDocument())
        doc->CloseAnalysis();
    return 0;
}

LRESULT CKelView::OnGroupActivate(WPARAM wParam, LPARAM /*lParam*/)
{
    CKelDoc* doc = GetDocument();
    if (doc == nullptr)
        return 0;
    // A nonzero wParam activates the group, passing whether the shared UI state shows the
    // parameter and schedule dialogs; zero deactivates it.
    if (wParam != 0)
    {
        CAppUiState* ui = CAppUiState::GetInstance();
        doc->OnGroupActivate(ui->m_bParamDlgShown, ui->m_bScheduleDlgShown);
    }
    else
    {
        doc->OnGroupDeactivate();
    }
    return 0;
}

LRESULT CKelView::OnChannelsChanged(WPARAM /*wParam*/, LPARAM /*lParam*/)
{
    CKelDoc* doc = GetDocument();
    if (doc != nullptr && doc->GetCurrentDisplay() != nullptr)
        doc->GetCurrentDisplay()->RefreshReadout();
    return 0;
}

// ---- Relays of the main frame

void CKelView::ShowParameterDialog(int show)
{
    if (CKelDoc* doc = GetDocument())
        doc->ShowParameterWindow(show);
}

void CKelView::OnParamsChanged()
{
    if (CKelDoc* doc = GetDocument())
        doc->ApplyParameters();
}

void CKelView::ShowScheduleDialog(int show)
{
    if (CKelDoc* doc = GetDocument())
        doc->ShowScheduleWindow(show);
}

void CKelView::OnScheduleChanged()
{
    if (CKelDoc* doc = GetDocument())
        doc->ApplySchedule();
}

void CKelView::OnParamsApplied()
{
    CKelDoc* doc = GetDocument();
    // Only an existing schedule dialog reloads; with none, nothing happens.
    if (CBaseScheduleDlg* dlg = doc != nullptr ? doc->GetScheduleDialog() : nullptr)
        dlg->ReloadSchedule();
}

void CKelView::ShowMaximized()
{
    // Maximizing sends WM_SIZE, so OnSize has resized the page before it is shown.
    ShowWindow(SW_MAXIMIZE);
    CKelDoc* doc = GetDocument();
    if (doc != nullptr && doc->GetCurrentDisplay() != nullptr)
        doc->GetCurrentDisplay()->ShowPageWindow();
}

void CKelView::NcActivateDialogs(BOOL active)
{
    CKelDoc* doc = GetDocument();
    if (doc == nullptr)
        return;
    // Only dialogs whose windows exist get the message; an lParam of -1 tells DefWindowProc not to
    // repaint the non-client area for the state change.
    if (CBaseParameterDlg* dlg = doc->GetParameterDialog(); dlg != nullptr && dlg->GetSafeHwnd() != NULL)
        dlg->SendMessage(WM_NCACTIVATE, active, -1);
    if (CBaseScheduleDlg* dlg = doc->GetScheduleDialog(); dlg != nullptr && dlg->GetSafeHwnd() != NULL)
        dlg->SendMessage(WM_NCACTIVATE, active, -1);
}
