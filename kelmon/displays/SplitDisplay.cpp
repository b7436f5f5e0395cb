/*
 * Shows two displays as the upper and lower panes of one display, which owns and deletes them. The
 * document builds each pane from a pane code and its settings. Most calls are forwarded in one of
 * three ways: to both panes in order (Both), to the first pane that accepts (FirstThatTakes, used
 * for edits of one object), or to the pane that offers history (PvsTPane). A few calls follow
 * their own rule. Besides the panes, the split keeps their codes, which pane the next copy takes,
 * and which pane a mouse zoom started in between StartZoom and FinishZoom.
 */
#include "displays/SplitDisplay.h"

#include "displays/DisplayDocument.h"
#include "model/KindTable.h"

#include <afxwin.h>
#include <plotkit.h>
#include <windows.h>

#include <new>

// Registered for MFC serialization with schema 1, which needs the default constructor below.
IMPLEMENT_SERIAL(CSplitDisplay, CDisplay, 1)

namespace
{
// The pane's kind offers what.
bool PaneOffers(const CDisplay* pane, Offer what)
{
    return pane != nullptr && KindTable::KindOffers(pane->GetKind(), what);
}
} // namespace

CSplitDisplay::CSplitDisplay() : CDisplay(kSplitKind) {}

// The codes are kept even without a document; the panes then stay null.
CSplitDisplay::CSplitDisplay(CObject* settings[2], const int32_t codes[2], IDisplayDocument* document)
    : CDisplay(kSplitKind, nullptr, document)
{
    m_paneCodes[0] = codes[0];
    m_paneCodes[1] = codes[1];
    // The document makes the panes from its modes.
    if (document != nullptr)
    {
        // The upper pane comes from codes[0] and settings[0], and the lower pane from codes[1] and
        // settings[1].
        m_pTopDisplay = document->MakeSplitPane(codes[0], settings[0], 1);
        m_pBottomDisplay = document->MakeSplitPane(codes[1], settings[1], 2);
    }
}

CSplitDisplay::~CSplitDisplay()
{
    // The split owns both panes, and deleting a null pane does nothing.
    delete m_pTopDisplay;
    m_pTopDisplay = nullptr;
    delete m_pBottomDisplay;
    m_pBottomDisplay = nullptr;
}

void CSplitDisplay::Serialize(CArchive& ar)
{
    CDisplay::Serialize(ar);
    // The panes themselves are not read here.
    if (ar.IsLoading())
    {
        // The document that takes the display over names its panes' codes.
        m_paneCodes[0] = m_paneCodes[1] = kNoPane;
        // After loading, the next copy takes the upper pane, and -1 marks that no zoom is in
        // progress.
        m_nCopyPane = 0;
        m_nZoomPane = -1;
    }
}

int CSplitDisplay::GetPaneCode(int pane) const
{
    // Any pane number other than 0 or 1 gives kNoPane; SetPaneCode ignores such numbers.
    return pane == 0 || pane == 1 ? m_paneCodes[pane] : kNoPane;
}

void CSplitDisplay::SetPaneCode(int pane, int32_t code)
{
    if (pane == 0 || pane == 1)
        m_paneCodes[pane] = code;
}

int CSplitDisplay::PaneCodeOf(const CDisplay* display, int pane)
{
    // A null display has no pane code.
    return display != nullptr ? display->GetPaneCode(pane) : kNoPane;
}

template <class Op> void CSplitDisplay::Both(Op op)
{
    // The upper pane always goes first, and missing panes are skipped.
    if (m_pTopDisplay != nullptr)
        op(m_pTopDisplay);
    if (m_pBottomDisplay != nullptr)
        op(m_pBottomDisplay);
}

template <class Op> int CSplitDisplay::FirstThatTakes(Op op)
{
    // The lower pane is asked only if the upper pane returned 0. The result is 1 or 0, not the
    // pane's own value.
    if (m_pTopDisplay != nullptr && op(m_pTopDisplay) != 0)
        return 1;
    if (m_pBottomDisplay != nullptr && op(m_pBottomDisplay) != 0)
        return 1;
    return 0;
}

CDisplay* CSplitDisplay::PvsTPane() const
{
    // When both panes offer history, the upper pane is used.
    if (PaneOffers(m_pTopDisplay, kOfferHistory))
        return m_pTopDisplay;
    if (PaneOffers(m_pBottomDisplay, kOfferHistory))
        return m_pBottomDisplay;
    return nullptr;
}

// ---- Data: the scans feed their own pane, never the split display

int CSplitDisplay::RefreshReadout()
{
    Both([](CDisplay* d) { d->RefreshReadout(); });
    return 1;
}

void CSplitDisplay::UpdateData(void* /*record*/, int /*arg*/) {}

int CSplitDisplay::ReadData(float* /*values*/, int /*capacity*/)
{
    // The split holds no values of its own; its panes are read directly.
    return 1;
}

int CSplitDisplay::OnUnitsChanged(int flag)
{
    Both([&](CDisplay* d) { d->OnUnitsChanged(flag); });
    return 1;
}

// ---- Page

int CSplitDisplay::ResizePage(int width, int height)
{
    int result = 0;
    // Each pane overwrites result, so the lower pane's answer wins when both exist. With only the
    // upper pane the result is its answer, and with none it is 0.
    Both([&](CDisplay* d) { result = d->ResizePage(width, height); });
    return result;
}

int CSplitDisplay::PrintPage()
{
    int result = 0;
    if (m_pTopDisplay != nullptr)
        result = m_pTopDisplay->PrintPage();
    if (m_pBottomDisplay != nullptr)
        result = m_pBottomDisplay->PrintPage();
    return result;
}

int CSplitDisplay::CopyPage()
{
    // Copies alternate between the panes: the first copy takes the upper pane, the next the lower.
    // The toggle happens even when the chosen pane is missing, in which case the result is 0.
    CDisplay* pane = GetPane(m_nCopyPane);
    m_nCopyPane = m_nCopyPane == 0 ? 1 : 0;
    return pane != nullptr ? pane->CopyPage() : 0;
}

int CSplitDisplay::SavePageMetafile()
{
    int result = 0;
    Both([&](CDisplay* d) { result = d->SavePageMetafile(); });
    return result;
}

// ---- Scale, zoom and data

BOOL CSplitDisplay::IsAutoScale()
{
    // Auto scale is reported when either pane has it.
    if (m_pTopDisplay != nullptr && m_pTopDisplay->IsAutoScale())
        return 1;
    return m_pBottomDisplay != nullptr ? m_pBottomDisplay->IsAutoScale() : 0;
}

int CSplitDisplay::IsLogScale()
{
    // A table pane has no scale of its own: the other pane's counts.
    CDisplay* pane = m_pTopDisplay;
    // The lower pane is used when the upper pane is missing or offers no log scale. If there is no
    // lower pane, the upper pane is kept anyway. With no panes at all the answer is 1.
    if (pane == nullptr || !PaneOffers(pane, kOfferLogScale))
        pane = m_pBottomDisplay != nullptr ? m_pBottomDisplay : pane;
    return pane != nullptr ? pane->IsLogScale() : 1;
}

int CSplitDisplay::SetLogScale(int log)
{
    Both([&](CDisplay* d) { d->SetLogScale(log); });
    return 1;
}

int CSplitDisplay::AutoScale()
{
    Both([](CDisplay* d) { d->AutoScale(); });
    return 1;
}

int CSplitDisplay::FullScale()
{
    Both([](CDisplay* d) { d->FullScale(); });
    return 1;
}

BOOL CSplitDisplay::ClearData()
{
    // The library pane shows a gas of the library, not scan data: it keeps it.
    int sum = 0;
    if (m_pTopDisplay != nullptr)
        sum += m_pTopDisplay->ClearData();
    // A lower pane whose kind has no row in the kind table is still cleared.
    const KindRow* lower = m_pBottomDisplay != nullptr ? KindTable::ByKind(m_pBottomDisplay->GetKind()) : nullptr;
    if (m_pBottomDisplay != nullptr && (lower == nullptr || lower->HasScan()))
        sum += m_pBottomDisplay->ClearData();
    // This is a count of panes that reported a clear, so it can be 2.
    return sum;
}

BOOL CSplitDisplay::Redraw()
{
    Both([](CDisplay* d) { d->Redraw(); });
    return 1;
}

// ---- Editing: only the pane that owns the chosen object takes an edit of it

int CSplitDisplay::EditTextObject(GrDesc* graph, int object)
{
    return FirstThatTakes([&](CDisplay* d) { return d->EditTextObject(graph, object); });
}

int CSplitDisplay::EditObject(GrDesc* graph)
{
    // Every pane is offered the object edit, unlike the single-object edits that stop at the first
    // taker.
    Both([&](CDisplay* d) { d->EditObject(graph); });
    return 1;
}

int CSplitDisplay::EditMessageObject(GrDesc* graph, int object)
{
    return FirstThatTakes([&](CDisplay* d) { return d->EditMessageObject(graph, object); });
}

int CSplitDisplay::EditBarsObject(GrDesc* graph, int object)
{
    return FirstThatTakes([&](CDisplay* d) { return d->EditBarsObject(graph, object); });
}

int CSplitDisplay::EditLegend(GrDesc* graph, int object)
{
    return FirstThatTakes([&](CDisplay* d) { return d->EditLegend(graph, object); });
}

int CSplitDisplay::OnTraceEdited(int arg)
{
    Both([&](CDisplay* d) { d->OnTraceEdited(arg); });
    return 1;
}

int CSplitDisplay::EditAxis(GrDesc* graph, int axis)
{
    return FirstThatTakes([&](CDisplay* d) { return d->EditAxis(graph, axis); });
}

int CSplitDisplay::EditAxisLabels(GrDesc* graph, int labels)
{
    return FirstThatTakes([&](CDisplay* d) { return d->EditAxisLabels(graph, labels); });
}

void CSplitDisplay::EditTitleText()
{
    // The title and total-pressure edits go only to the upper pane.
    if (m_pTopDisplay != nullptr)
        m_pTopDisplay->EditTitleText();
}

int CSplitDisplay::EditTimeLabels(GrDesc* graph, int object)
{
    return FirstThatTakes([&](CDisplay* d) { return d->EditTimeLabels(graph, object); });
}

int CSplitDisplay::EditDynamicText(GrDesc* graph, int object)
{
    return FirstThatTakes([&](CDisplay* d) { return d->EditDynamicText(graph, object); });
}

int CSplitDisplay::EditScrollObject(GrDesc* graph, int object)
{
    return FirstThatTakes([&](CDisplay* d) { return d->EditScrollObject(graph, object); });
}

void CSplitDisplay::EditWindowBackground()
{
    Both([](CDisplay* d) { d->EditWindowBackground(); });
}

void CSplitDisplay::EditGraphBackground()
{
    Both([](CDisplay* d) { d->EditGraphBackground(); });
}

void CSplitDisplay::EditTotalPressure()
{
    if (m_pTopDisplay != nullptr)
        m_pTopDisplay->EditTotalPressure();
}

// ---- Sweeps, building, showing

BOOL CSplitDisplay::ShowScanData(const float* values)
{
    Both([&](CDisplay* d) { d->ShowScanData(values); });
    return 1;
}

int CSplitDisplay::BuildPage()
{
    Both(
        [&](CDisplay* d)
        {
            // Panes read back from a document file belong to the split display's document.
            d->AdoptDocument(m_pDocument);
            d->BuildPage();
        });
    return 1;
}

BOOL CSplitDisplay::Rebuild()
{
    // Each pane goes through the plain rebuild (placement saved, page closed and built again,
    // placement restored), then the upper pane is redrawn.
    BOOL result = 0;
    if (m_pTopDisplay != nullptr)
        result = m_pTopDisplay->CDisplay::Rebuild();
    if (m_pBottomDisplay != nullptr)
        result = m_pBottomDisplay->CDisplay::Rebuild();
    if (m_pTopDisplay != nullptr)
        m_pTopDisplay->Redraw();
    return result;
}

int CSplitDisplay::Show(int show)
{
    int result = 0;
    Both([&](CDisplay* d) { result = d->Show(show); });
    return result;
}

int CSplitDisplay::ShowPageWindow()
{
    // The split has no page window of its own to show.
    return 0;
}

int CSplitDisplay::SavePlacement()
{
    int result = 0;
    Both([&](CDisplay* d) { result = d->SavePlacement(); });
    return result;
}

int CSplitDisplay::RestorePlacement()
{
    int result = 0;
    Both([&](CDisplay* d) { result = d->RestorePlacement(); });
    return result;
}

int CSplitDisplay::ClosePage()
{
    // Each pane closes its own page when it goes.
    return 1;
}

// ---- Cursor, history, zoom

void CSplitDisplay::ToggleCursor()
{
    Both([](CDisplay* d) { d->ToggleCursor(); });
}

int CSplitDisplay::IsCursorShown()
{
    // Without an upper pane, the answer is the split's own cursor flag.
    return m_pTopDisplay != nullptr ? m_pTopDisplay->IsCursorShown() : m_bCursorShown;
}

int CSplitDisplay::TrackMouseCursor(GrDesc* graph, int fromMouse, int step)
{
    int result = 0;
    // The lower pane tracks first and the upper pane last, so the upper pane's result is returned
    // when it exists.
    if (m_pBottomDisplay != nullptr)
        result = m_pBottomDisplay->TrackMouseCursor(graph, fromMouse, step);
    if (m_pTopDisplay != nullptr)
        result = m_pTopDisplay->TrackMouseCursor(graph, fromMouse, step);
    return result;
}

void CSplitDisplay::SetCursorProperties()
{
    Both([](CDisplay* d) { d->SetCursorProperties(); });
}

int CSplitDisplay::IsAvailable()
{
    CDisplay* top = GetPane(0);
    CDisplay* bottom = GetPane(1);
    // The upper pane is asked too, but only the lower pane's answer, or the base class's, is
    // returned.
    if (top != nullptr)
        top->IsAvailable();
    return bottom != nullptr ? bottom->IsAvailable() : CDisplay::IsAvailable();
}

int CSplitDisplay::GetHistoryCount()
{
    CDisplay* pane = PvsTPane();
    return pane != nullptr ? pane->GetHistoryCount() : 0;
}

int CSplitDisplay::GetHistoryPointsBack()
{
    CDisplay* pane = PvsTPane();
    // With no history pane, the points-back answer is -1, while the other history queries give 0.
    return pane != nullptr ? pane->GetHistoryPointsBack() : -1;
}

int CSplitDisplay::ShowHistory(int first, int second)
{
    CDisplay* pane = PvsTPane();
    return pane != nullptr ? pane->ShowHistory(first, second) : 0;
}

int CSplitDisplay::IsHistoryShown()
{
    CDisplay* pane = PvsTPane();
    return pane != nullptr ? pane->IsHistoryShown() : 0;
}

int CSplitDisplay::ResumeScrolling()
{
    CDisplay* pane = PvsTPane();
    return pane != nullptr ? pane->ResumeScrolling() : 0;
}

int CSplitDisplay::CanChangeHistoryLength(int direction, int* current)
{
    CDisplay* pane = PvsTPane();
    return pane != nullptr ? pane->CanChangeHistoryLength(direction, current) : 0;
}

int CSplitDisplay::Zoom(float factor)
{
    Both([&](CDisplay* d) { d->Zoom(factor); });
    return 1;
}

int CSplitDisplay::PanLeft(float fraction)
{
    Both([&](CDisplay* d) { d->PanLeft(fraction); });
    return 1;
}

int CSplitDisplay::PanRight(float fraction)
{
    Both([&](CDisplay* d) { d->PanRight(fraction); });
    return 1;
}

void CSplitDisplay::StartZoom(HWND graphWindow, int x, int y)
{
    GrDesc* graph = WGGetGraphDesc(graphWindow);
    // The zoom pane is cleared first, so a drag that starts on a graph belonging to neither pane
    // leaves FinishZoom with no pane to forward to.
    m_nZoomPane = -1;
    if (graph == nullptr)
        return;
    for (int i = 0; i < 2; ++i)
    {
        CDisplay* pane = GetPane(i);
        // The pane is matched by the graph behind the window the mouse pressed in.
        if (pane != nullptr && pane->GetGraph() == graph)
        {
            m_nZoomPane = i;
            pane->StartZoom(graphWindow, x, y);
            return;
        }
    }
}

void CSplitDisplay::FinishZoom(HWND graphWindow, int x, int y)
{
    if (CDisplay* pane = GetPane(m_nZoomPane))
        pane->FinishZoom(graphWindow, x, y);
}

int CSplitDisplay::OnChartKeyDown(int key, int repeatAndFlags, int scanCode)
{
    // Shift or Caps Lock (not both) sends the keys to the lower pane.
    const bool shift = (::GetKeyState(VK_SHIFT) & 0x8000) != 0;
    // GetKeyState's high bit means Shift is held down, and its low bit means Caps Lock is toggled
    // on. For example, Shift held while Caps Lock is on sends the keys to the upper pane.
    const bool caps = (::GetKeyState(VK_CAPITAL) & 0x0001) != 0;
    CDisplay* pane = shift != caps ? m_pBottomDisplay : m_pTopDisplay;
    return pane != nullptr ? pane->OnChartKeyDown(key, repeatAndFlags, scanCode) : 0;
}

void CSplitDisplay::UpdateXStep()
{
    Both([](CDisplay* d) { d->UpdateXStep(); });
}
