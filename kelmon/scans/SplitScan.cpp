/*
 * Runs two child scans as one, upper (index 0) and lower (index 1), and owns and deletes both.
 * Most settings, log, background and analysis calls go to both children through Both; getters read
 * only the upper child. The schedule goes to ScheduleOwner. Step drives a phase machine: phase 1
 * starts the upper child, phase 2 steps it until it stops acquiring, phase 3 starts the lower
 * child (coupling mode 0 only), phase 4 steps it or times it against the upper one, and phase 5
 * ends the run or goes back to phase 1. Serialize writes the coupling mode, both children and both
 * kinds, then the base part.
 */
#include "scans/SplitScan.h"

#include "analysis/Analyse.h"
#include "model/DisplaySink.h"
#include "model/KindTable.h"
#include "model/Table.h"
#include "res/resource.h"
#include "scans/ScanDialog.h"
#include "scans/ScanSite.h"
#include "scans/ScanUser.h"

#include <afxwin.h>

IMPLEMENT_SERIAL(CSplitScan, CScan, 1)

namespace
{
// The kind of scan offers what.
bool Offers(CScan* scan, Offer what)
{
    // A null scan offers nothing; otherwise the table of kinds answers for the scan's kind.
    return scan != nullptr && KindTable::KindOffers(scan->GetScanKind(), what);
}
// The kind of scan (a row of the table of kinds) samples at its own pace: it owns the split's
// schedule, keeps its own time, and takes no count of sweeps.
bool Samples(const KindRow* row)
{
    // A null row (a kind not in the table) never samples.
    return row != nullptr && row->schedule == KindRow::kPeriodSchedule;
}
bool Samples(CScan* scan)
{
    return scan != nullptr && Samples(KindTable::ByKind(scan->GetScanKind()));
}
} // namespace

CSplitScan::CSplitScan() = default;

// A coupling mode outside 0..3 becomes 0, the sequential mode; the kinds are kept as given.
CSplitScan::CSplitScan(CHead* head, CScan* children[2], const int32_t kinds[2], int32_t couplingMode)
    : CScan(head, nullptr), m_nCouplingMode(couplingMode >= 0 && couplingMode <= 3 ? couplingMode : 0),
      m_nFirstKind(kinds[0]), m_nSecondKind(kinds[1])
{
    for (int i = 0; i < 2; ++i)
    {
        // The maker hands a null child when it ran out of memory.
        if (children[i] == nullptr)
        {
            // The slot stays null. Step then fails the run and AttachDocument answers FALSE, so a
            // half-built split cannot run.
            User().Tell(IDS_NOT_ENOUGH_MEMORY, MB_ICONSTOP);
            continue;
        }
        Bind(children[i], i);
    }
}

CSplitScan::~CSplitScan()
{
    // The dialogs named here are the children's: they go with them.
    m_pParameterDlg = nullptr;
    m_pScheduleDlg = nullptr;
    delete m_pFirst;
    delete m_pSecond;
}

// The child must be non-null; index 0 takes the upper slot, any other index the lower.
void CSplitScan::Bind(CScan* child, int index)
{
    (index == 0 ? m_pFirst : m_pSecond) = child;
    child->m_bChild = 1;
    child->m_nChildIndex = index;
}

// Calls op on the upper child, then the lower, and skips a null slot. Callers rely on this order.
template <class Op> void CSplitScan::Both(Op op)
{
    if (m_pFirst)
        op(m_pFirst);
    if (m_pSecond)
        op(m_pSecond);
}

void CSplitScan::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        // Loading reads these in the same order: mode, upper child, lower child, both kinds, then
        // the base part.
        ar << static_cast<LONG>(m_nCouplingMode);
        ar.WriteObject(m_pFirst);
        ar.WriteObject(m_pSecond);
        ar << static_cast<LONG>(m_nFirstKind) << static_cast<LONG>(m_nSecondKind);
        CScan::Serialize(ar);
        return;
    }
    // A load that fails after a child was read abandons it with this scan: what the child's read
    // made for the fields it does not own goes with it.
    const DWORD mark = ar.GetLoadMark();
    try
    {
        LONG mode = 0, first = 0, second = 0;
        ar >> mode;
        // The slots are nulled straight after the delete, so a throw while reading leaves no freed
        // pointer for the catch block or the destructor.
        delete m_pFirst;
        delete m_pSecond;
        m_pFirst = m_pSecond = nullptr;
        // The split scan owns its children: each one is new to the file (a reference to an object
        // read before would be owned twice) and no split scan in turn.
        for (CScan** child : {&m_pFirst, &m_pSecond})
        {
            *child = static_cast<CScan*>(ar.ReadOwnedObject(RUNTIME_CLASS(CScan)));
            // The child just read already sits in its slot, so the catch block still frees its
            // loaded references and the destructor still deletes it.
            if (dynamic_cast<CSplitScan*>(*child) != nullptr)
                AfxThrowArchiveException(CArchiveException::badClass, ar.GetFileName());
        }
        ar >> first >> second;
        // Same clamp as the constructor: a stored mode of 7 loads as 0.
        m_nCouplingMode = mode >= 0 && mode <= 3 ? mode : 0;
        m_nFirstKind = first;
        m_nSecondKind = second;
        // A child stored as null stays unbound and null.
        if (m_pFirst)
            Bind(m_pFirst, 0);
        if (m_pSecond)
            Bind(m_pSecond, 1);
        CScan::Serialize(ar);
    }
    catch (...)
    {
        // Each child's references are freed back to the mark taken before this load read anything;
        // then the exception goes on to the caller.
        Both([&](CScan* child) { child->FreeLoadedReferences(ar, mark); });
        throw;
    }
}

void CSplitScan::FreeLoadedReferences(CArchive& ar, DWORD nMark)
{
    // The children are freed first, then the split's own base part.
    Both([&](CScan* child) { child->FreeLoadedReferences(ar, nMark); });
    CScan::FreeLoadedReferences(ar, nMark);
}

// =============================================================================================
// Forwarding

void CSplitScan::SetHead(CHead* head)
{
    m_pHead = head;
    Both([&](CScan* c) { c->SetHead(head); });
}

BOOL CSplitScan::IsStepAllowed()
{
    // The children's answers are ignored: the split always allows the step.
    Both([](CScan* c) { c->IsStepAllowed(); });
    return 1;
}

BOOL CSplitScan::ExportAscii()
{
    Both([](CScan* c) { c->ExportAscii(); });
    return 1;
}

float CSplitScan::GetTriggerPeriod()
{
    // Getters read the upper child only, and setters write both. With no upper child this answers
    // 0.
    return m_pFirst ? m_pFirst->GetTriggerPeriod() : 0.0f;
}

void CSplitScan::SetTriggerPeriod(float seconds)
{
    Both([&](CScan* c) { c->SetTriggerPeriod(seconds); });
}

int CSplitScan::GetPeriodUnits()
{
    return m_pFirst ? m_pFirst->GetPeriodUnits() : 0;
}

void CSplitScan::SetPeriodUnits(int units)
{
    Both([&](CScan* c) { c->SetPeriodUnits(units); });
}

void CSplitScan::SetOptionWord(int word)
{
    Both([&](CScan* c) { c->SetOptionWord(word); });
}

int CSplitScan::GetOptionWord()
{
    return m_pFirst ? m_pFirst->GetOptionWord() : 0;
}

void CSplitScan::SetScanMode(int mode)
{
    // Only the upper child takes the scan mode, matching GetScanMode.
    if (m_pFirst)
        m_pFirst->SetScanMode(mode);
}

int CSplitScan::GetScanMode()
{
    return m_pFirst ? m_pFirst->GetScanMode() : SCAN_MODE_SINGLE;
}

BOOL CSplitScan::EstimateSweepTime(int& seconds)
{
    int t1 = 0, t2 = 0;
    if (m_pFirst)
        m_pFirst->EstimateSweepTime(t1);
    if (m_pSecond)
        m_pSecond->EstimateSweepTime(t2);
    // In mode 0 the children run one after the other: t1 = 20 and t2 = 5 give 26. In modes 1 and 2
    // only the upper time counts, plus 1 (21). Any other mode, which after the clamp can only be
    // 3, gives t1 alone (20).
    switch (m_nCouplingMode)
    {
    case 0:
        seconds = t1 + t2 + 1;
        break;
    case 1:
    case 2:
        seconds = t1 + 1;
        break;
    default:
        seconds = t1;
        break;
    }
    return 1;
}

void CSplitScan::EditLoggingSettings(CWnd* parent)
{
    if (!m_pFirst)
        return;
    // Only an upper child that offers a spectrum, or a table pair, opens the dialog; otherwise
    // nothing happens.
    if (Offers(m_pFirst, kOfferSpectrum) || SharesOneTable())
        m_pFirst->EditLoggingSettings(parent);
}

BOOL CSplitScan::CheckMassRange()
{
    return (!m_pFirst || m_pFirst->CheckMassRange()) && (!m_pSecond || m_pSecond->CheckMassRange());
}

void CSplitScan::OnCemSwitched(int flag)
{
    // Only the lower child hears of the multiplier switch.
    if (m_pSecond)
        m_pSecond->SetMessageObject(flag);
}

float CSplitScan::GetSweepTime()
{
    // The kinds are looked up by their stored mode number. The first kind that samples gives the
    // time; with neither, the answer is 1 second.
    if (m_pFirst && Samples(KindTable::ByMode(m_nFirstKind)))
        return m_pFirst->GetSweepTime();
    if (m_pSecond && Samples(KindTable::ByMode(m_nSecondKind)))
        return m_pSecond->GetSweepTime();
    return 1.0f;
}

void CSplitScan::SetSweepTime(int seconds)
{
    Both([&](CScan* c) { c->SetSweepTime(seconds); });
}

void CSplitScan::SetNumberOfScans(int count)
{
    // While either kind samples, a sweep count is ignored, and GetNumberOfScans answers 0.
    if (Samples(KindTable::ByMode(m_nFirstKind)) || Samples(KindTable::ByMode(m_nSecondKind)))
        return;
    Both([&](CScan* c) { c->SetNumberOfScans(count); });
}

int CSplitScan::GetNumberOfScans()
{
    if (Samples(KindTable::ByMode(m_nFirstKind)) || Samples(KindTable::ByMode(m_nSecondKind)))
        return 0;
    return m_pFirst ? m_pFirst->GetNumberOfScans() : 0;
}

void CSplitScan::SetKindValue(int value)
{
    Both([&](CScan* c) { c->SetKindValue(value); });
}

BOOL CSplitScan::OpenAnalysis(CLibrary* library, const int32_t* gases)
{
    // The first child whose range suits analysis opens it. Otherwise an analysis is made on the
    // library only to tell the user why: a gas problem first, else the highest mass the range
    // needs.
    if (m_pFirst && m_pFirst->CanAnalyse())
        return m_pFirst->OpenAnalysis(library, gases);
    if (m_pSecond && m_pSecond->CanAnalyse())
        return m_pSecond->OpenAnalysis(library, gases);
    const CAnalyse analysis(library);
    if (const CString why = analysis.WhyNoGas(gases); !why.IsEmpty())
    {
        User().Tell(why, MB_ICONEXCLAMATION);
        return 0;
    }
    CString text;
    text.Format(IDS_SCAN_RANGE_FOR_ANALYSIS, analysis.GetHighestMass());
    User().Tell(text, MB_ICONSTOP);
    return 0;
}

void CSplitScan::SelectAnalysisGases(CWnd* parent)
{
    // Only the first child that offers analysis gets the dialog.
    for (CScan* child : {m_pFirst, m_pSecond})
        if (Offers(child, kOfferAnalysis))
        {
            child->SelectAnalysisGases(parent);
            return;
        }
}

BOOL CSplitScan::CloseAnalysis()
{
    Both([](CScan* c) { c->CloseAnalysis(); });
    return 1;
}

BOOL CSplitScan::HasAnalysis()
{
    return (m_pFirst && m_pFirst->HasAnalysis()) || (m_pSecond && m_pSecond->HasAnalysis());
}

BOOL CSplitScan::OpenAnalysisLog()
{
    BOOL opened = 0;
    Both(
        [&](CScan* c)
        {
            if (c->HasAnalysis())
                opened = c->OpenAnalysisLog() || opened;
        });
    return opened;
}

BOOL CSplitScan::IsAnalysisVisible()
{
    return (m_pFirst && m_pFirst->IsAnalysisVisible()) || (m_pSecond && m_pSecond->IsAnalysisVisible());
}

BOOL CSplitScan::CreateBinaryLog(int maximum, int every, int everySweep)
{
    BOOL result = 0;
    // The answer is the last child called: the lower one's when both exist. The same holds for the
    // other result-carrying loops below.
    Both([&](CScan* c) { result = c->CreateBinaryLog(maximum, every, everySweep); });
    return result;
}

void CSplitScan::StopLogging()
{
    Both([](CScan* c) { c->StopLogging(); });
}

BOOL CSplitScan::AppendBinaryLog()
{
    BOOL result = 0;
    Both([&](CScan* c) { result = c->AppendBinaryLog(); });
    return result;
}

void CSplitScan::CloseBinaryLog()
{
    Both([](CScan* c) { c->CloseBinaryLog(); });
}

BOOL CSplitScan::OpenLogForView()
{
    BOOL result = 0;
    Both([&](CScan* c) { result = c->OpenLogForView(); });
    return result;
}

void CSplitScan::ViewLogScan(int direction)
{
    Both([&](CScan* c) { c->ViewLogScan(direction); });
}

BOOL CSplitScan::HasBackground()
{
    return (m_pFirst && m_pFirst->HasBackground()) || (m_pSecond && m_pSecond->HasBackground());
}

void CSplitScan::DropBackground()
{
    Both([](CScan* c) { c->DropBackground(); });
}

BOOL CSplitScan::AcquireBackground()
{
    BOOL result = 0;
    Both([&](CScan* c) { result = c->AcquireBackground(); });
    return result;
}

BOOL CSplitScan::RemoveBackground()
{
    BOOL result = 0;
    Both([&](CScan* c) { result = c->RemoveBackground(); });
    return result;
}

void CSplitScan::SetBackgroundMode(int mode)
{
    Both([&](CScan* c) { c->SetBackgroundMode(mode); });
}

BOOL CSplitScan::IsDisplayAutoScale()
{
    // TRUE only when both children scale automatically; with no lower child the answer is 0.
    if (m_pFirst && !m_pFirst->IsDisplayAutoScale())
        return 0;
    return m_pSecond ? m_pSecond->IsDisplayAutoScale() : 0;
}

BOOL CSplitScan::IsLoggingOn()
{
    return (m_pFirst && m_pFirst->IsLoggingOn()) || (m_pSecond && m_pSecond->IsLoggingOn());
}

BOOL CSplitScan::IsViewingLog()
{
    return (m_pFirst && m_pFirst->IsViewingLog()) || (m_pSecond && m_pSecond->IsViewingLog());
}

void CSplitScan::SetIoBoardSignal(CCbBoard* board)
{
    m_pIoBoard = board;
    Both([&](CScan* c) { c->SetIoBoardSignal(board); });
}

void CSplitScan::ShowCaption(int show)
{
    Both([&](CScan* c) { c->ShowCaption(show); });
}

void CSplitScan::StampStartTime()
{
    // The trend pane too: its text log opens before its attach takes the time, and carries this
    // run's start, not the previous one's.
    const time_t now = CTime::GetCurrentTime().GetTime();
    // The time is read once, so both children stamp the same second.
    Both([now](CScan* c) { c->StampStartTimeAt(now); });
}

BOOL CSplitScan::DestroyParameterDialog()
{
    Both([](CScan* c) { c->DestroyParameterDialog(); });
    // The pointer named a child's dialog, which the child's destroy has already handled; it is
    // only cleared here.
    m_pParameterDlg = nullptr;
    return 1;
}

bool CSplitScan::SharesOneTable() const
{
    // Both panes show the table: its channels and its pressure-versus-time trend.
    const auto tableKind = [](CScan* scan)
    {
        const KindRow* row = scan != nullptr ? KindTable::ByKind(scan->GetScanKind()) : nullptr;
        // A kind counts as a table kind only when its row holds a table settings record.
        return row != nullptr && row->settings == KindRow::kTableRecord;
    };
    return tableKind(m_pFirst) && tableKind(m_pSecond);
}

BOOL CSplitScan::ShowParameterDialog()
{
    // The upper pane's dialog stands for the block: its placement is the block's.
    if (SharesOneTable())
    {
        // The upper child's dialog is shown alone, and the split points at it.
        const BOOL shown = m_pFirst->ShowParameterDialog();
        m_pParameterDlg = m_pFirst->m_pParameterDlg;
        return shown;
    }
    Both([](CScan* c) { c->EditParameters(); });
    // Docking needs both children's dialogs; if either could not be made, the answer is 0 and the
    // split names no dialog.
    if (!m_pFirst || !m_pSecond || !m_pFirst->m_pParameterDlg || !m_pSecond->m_pParameterDlg)
        return 0;
    m_pFirst->m_pParameterDlg->DockBelow(m_pSecond->m_pParameterDlg);
    m_pParameterDlg = m_pFirst->m_pParameterDlg;
    return 1;
}

void CSplitScan::ShowParameterWindow(int show)
{
    if (SharesOneTable())
    {
        m_pFirst->ShowParameterWindow(show);
        return;
    }
    IScanDialog* upper = m_pFirst ? m_pFirst->m_pParameterDlg : nullptr;
    // Read before the upper window is shown or hidden, so it tells whether the upper dialog was
    // already open.
    const bool hasWindow = upper && upper->IsOpen();
    if (m_pFirst)
        m_pFirst->ShowParameterWindow(show);
    // The lower pane's dialog hangs below the upper's: it shows only while the block is expanded.
    if (m_pSecond)
        m_pSecond->ShowParameterWindow(show && hasWindow && upper->IsExpanded() ? show : SW_HIDE);
    if (show && hasWindow)
        upper->Refresh();
}

void CSplitScan::EnableParameterDialog(int enable)
{
    Both(
        [&](CScan* c)
        {
            // Each child's parameter and schedule dialogs switch together.
            c->EnableParameterDialog(enable);
            c->EnableScheduleDialog(enable);
        });
}

void CSplitScan::ApplyParameters()
{
    Both([](CScan* c) { c->ApplyParameters(); });
}

CScan* CSplitScan::ScheduleOwner() const
{
    // The lower child owns the schedule when it samples, else the upper one; this can be null when
    // there is no upper child.
    return Samples(m_pSecond) ? m_pSecond : m_pFirst;
}

BOOL CSplitScan::ShowScheduleDialog(CScan*)
{
    CScan* owner = ScheduleOwner();
    if (!owner)
        return 0;
    const BOOL shown = owner->ShowScheduleDialog(this);
    m_pScheduleDlg = owner->m_pScheduleDlg; // the owner's, never this scan's to delete
    return shown;
}

void CSplitScan::EditSchedule(CScan*)
{
    if (CScan* owner = ScheduleOwner())
    {
        owner->EditSchedule(this);
        m_pScheduleDlg = owner->m_pScheduleDlg;
    }
}

BOOL CSplitScan::DestroyScheduleDialog()
{
    CScan* owner = ScheduleOwner();
    // Cleared first: the dialog belongs to the owner, which destroys it.
    m_pScheduleDlg = nullptr;
    return owner ? owner->DestroyScheduleDialog() : 0;
}

void CSplitScan::ShowScheduleWindow(int show)
{
    if (CScan* owner = ScheduleOwner())
        owner->ShowScheduleWindow(show);
}

void CSplitScan::EnableScheduleDialog(int enable)
{
    if (CScan* owner = ScheduleOwner())
        owner->EnableScheduleDialog(enable);
}

void CSplitScan::ApplySchedule()
{
    // Re-attaching makes each child take up the new schedule. When the display rebuilds, or there
    // is none, logging stops and the background is dropped.
    Both([&](CScan* c) { c->AttachDocument(m_pDocument); });
    if (!m_pDisplay || m_pDisplay->Rebuild())
    {
        StopLogging();
        DropBackground();
    }
}

BOOL CSplitScan::OpenScanLog()
{
    // Short-circuit: if the upper child's log fails to open, the lower child's is not tried.
    return (!m_pFirst || m_pFirst->OpenScanLog()) && (!m_pSecond || m_pSecond->OpenScanLog());
}

BOOL CSplitScan::CloseScanLog()
{
    return (!m_pFirst || m_pFirst->CloseScanLog()) && (!m_pSecond || m_pSecond->CloseScanLog());
}

void CSplitScan::RequestStopNow()
{
    // The split's own flag is set in every case, so its next Step finishes the run; only running
    // children are asked to stop.
    m_bStopNow = 1;
    Both(
        [](CScan* c)
        {
            if (c->IsRunning())
                c->RequestStopNow();
        });
}

void CSplitScan::SilenceNow()
{
    Both([](CScan* c) { c->SilenceNow(); });
}

void CSplitScan::RequestStopAtEnd()
{
    m_bStopAtEnd = 1;
    Both(
        [](CScan* c)
        {
            if (c->IsRunning())
                c->RequestStopAtEnd();
        });
}

BOOL CSplitScan::AttachDocument(CScanSite* document)
{
    // A null document keeps the current one and is still passed to the children, as StartChild
    // does.
    if (document)
        m_pDocument = document;
    BOOL attached = 1;
    // The lower child attaches first. Both attaches are always tried, and the answer is FALSE if
    // either fails or a child is missing.
    if (m_pSecond)
        attached = m_pSecond->AttachDocument(document) && attached;
    if (m_pFirst)
        attached = m_pFirst->AttachDocument(document) && attached;
    return attached && m_pFirst && m_pSecond;
}

void CSplitScan::KnowDocument(CScanSite* document)
{
    CScan::KnowDocument(document);
    Both([&](CScan* c) { c->KnowDocument(document); });
}

// =============================================================================================
// Runs

BOOL CSplitScan::StartSeries()
{
    // Unlike StartContinuous, a series needs a document. Either start leaves phase 1, so the next
    // Step starts the upper child.
    if (!m_pDocument)
        return 0;
    m_nPhase = 1;
    m_bStopAtEnd = m_bStopNow = 0;
    m_bReserved = 0;
    m_bEndedNormally = 0;
    m_bContinuous = 0;
    m_bAcquiring = 1;
    m_bRunning = 1;
    return 1;
}

BOOL CSplitScan::StartContinuous()
{
    m_nPhase = 1;
    m_bStopAtEnd = m_bStopNow = 0;
    m_bReserved = 0;
    m_bEndedNormally = 0;
    m_bContinuous = 1;
    m_bAcquiring = 1;
    m_bRunning = 1;
    return 1;
}

BOOL CSplitScan::Fail()
{
    // FinishScan passes the current end flag to the children first; the split's flag is then set
    // to "not ended normally", and 0 ends the stepping.
    FinishScan();
    m_bEndedNormally = 0;
    return 0;
}

BOOL CSplitScan::StartChild(CScan* child, bool attach)
{
    // Attaching with null keeps the child's document and re-reads its settings.
    if (attach && !child->AttachDocument(nullptr))
        return FALSE;
    return child->StartSeries();
}

BOOL CSplitScan::StepChild(CScan* child, int next)
{
    // A child whose Step returns FALSE after ending normally counts as done. The phase moves on at
    // a later Step, once the child no longer acquires.
    if (child->IsAcquiring())
    {
        if (child->Step())
            return 1;
        return child->m_bEndedNormally ? 1 : Fail();
    }
    m_nPhase = next;
    return 1;
}

BOOL CSplitScan::Step()
{
    // A stop-now finishes at once, not ended normally, and signals the document's scan event.
    if (m_bStopNow)
    {
        FinishScan();
        m_bEndedNormally = 0;
        if (CScanSite* site = GetDocument())
            site->SetScanEvent();
        return 0;
    }
    if (!m_bAcquiring)
        return 0;
    if (!m_pFirst || !m_pSecond)
        return Fail();
    switch (m_nPhase)
    {
    case 1:
        // In coupling mode 3 the first child is one of a table and pressure-versus-time pair: an
        // attach would start a new trend every round, so it keeps the attach of the scan's start.
        if (!StartChild(m_pFirst, m_nCouplingMode != 3))
            return Fail();
        m_nPhase = 2;
        return 1;
    case 2:
        return StepChild(m_pFirst, 3);
    case 3:
        if (m_nCouplingMode == 0 && !StartChild(m_pSecond, true))
            return Fail();
        m_nPhase = 4;
        return 1;
    case 4:
        if (m_nCouplingMode == 0)
            return StepChild(m_pSecond, 5);
        // Modes 1 and 2 pass 0 and 1. Mode 3 passes 3 when the upper kind samples, else 2. The
        // lower child gets one timed step per round, then the phase moves on.
        m_pSecond->StepTimed(m_pFirst, m_nCouplingMode == 1          ? 0
                                       : m_nCouplingMode == 2        ? 1
                                       : Samples(KindTable::ByMode(m_nFirstKind)) ? 3
                                                                                  : 2);
        m_nPhase = 5;
        return 1;
    case 5:
        // A series, or a stop asked for at the end, finishes here as a normal end; a continuous
        // run restarts the upper child in phase 1.
        if (m_bStopAtEnd || !m_bContinuous)
        {
            m_bEndedNormally = 1;
            FinishScan();
            return 0;
        }
        m_nPhase = 1;
        return 1;
    default:
        return 0;
    }
}

void CSplitScan::FinishScan()
{
    Both(
        [&](CScan* c)
        {
            // The children take the split's end flags before their own finish, so all three report
            // the same end.
            c->m_bEndedNormally = m_bEndedNormally;
            c->m_bStopAtEnd = m_bStopAtEnd.load();
            c->FinishScan();
        });
    m_nPhase = 0;
    m_bStopNow = 0;
    m_bStopAtEnd = 0;
    m_bRunning = 0;
    m_bAcquiring = 0;
    CScanSite* site = GetDocument();
    // The dialogs are enabled again unless the document repeats the run; with no document they are
    // enabled.
    if (!site || !site->IsRepeating())
        Both(
            [](CScan* c)
            {
                c->EnableParameterDialog(1);
                c->EnableScheduleDialog(1);
            });
}
