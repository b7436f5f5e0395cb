/*
 * Gives every display kind its base answers and the shared work of a display: default replies for
 * operations a kind does not override, storing and loading its two panes and page size, and
 * setting read-out texts on the graph. Each read-out setter first moves itself onto the thread
 * that owns the page window, then changes the text, and relays the labels through ArrangeLabels
 * when a read-out appears, disappears or needs more room than any text it showed before. The free
 * functions format pressure values, round log axis ranges, pan ranges and move a live time window.
 */
#include "displays/Display.h"

#include "dialogs/ChartDlgSupport.h"
#include "dialogs/LineParametersDlg.h"

#include "displays/ChartHost.h"
#include "displays/DisplayDocument.h"
#include "model/KindTable.h"
#include "displays/DisplaySupport.h"
#include "displays/GraphBuilder.h"
#include "displays/LayoutFile.h"
#include "foundation/AppUiState.h"
#include "win32/textfield.h"

#include <afxdlgs.h>
#include <afxwin.h>
#include <plotkit.h>
#include <trendkit.h>
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

// Shared by every display; each constructor sets it back to 1.
int32_t CDisplay::s_bCursorShownGlobal = 1;


// Abstract: archives may refer to it as a base class but never create one.
IMPLEMENT_DYNAMIC(CDisplay, CDisplaySink)

CDisplay::CDisplay() : CDisplay(kNoKind) {}

// The default constructor delegates here with kNoKind, so both paths also store the default page
// size.
CDisplay::CDisplay(int32_t kind, CObject* settings, IDisplayDocument* document, int32_t position)
    : m_nPosition(position), m_pDocument(document), m_pSettings(settings), m_nKind(kind)
{
    s_bCursorShownGlobal = 1;
    // Only a window's first page is placed at the default size; every display stores that size
    // from the start, or one saved before its first placement would store 0 x 0.
    SetDefaultPageSize();
}

void CDisplay::FreeLoadedReferences(CArchive& ar, DWORD nMark)
{
    // A pane made by this load passes the call on to its own references; any other pane is only
    // dropped from this display, not freed here.
    for (CDisplay** pane : {&m_pTopDisplay, &m_pBottomDisplay})
    {
        if (*pane != nullptr && ar.IsLoadedSince(*pane, nMark))
            (*pane)->FreeLoadedReferences(ar, nMark);
        else
            *pane = nullptr;
    }
    FreeLoadedReference(ar, m_pSettings, nMark);
}

// Walks the block as bytes, recordSize apart: count 3 with recordSize 12 hands UpdateData the
// records at offsets 0, 12 and 24.
void CDisplay::UpdateBatch(const void* records, int count, int recordSize)
{
    const auto* record = static_cast<const unsigned char*>(records);
    for (int i = 0; i < count; ++i, record += recordSize)
        UpdateData(const_cast<unsigned char*>(record), 0);
}

// ---- The base behaviours: what a kind answers for an operation it does not override.

int CDisplay::RefreshReadout()
{
    return 0;
}

BOOL CDisplay::ClearData()
{
    return 1;
}

// The base reports auto-scaling exactly when the display has data.
BOOL CDisplay::IsAutoScale()
{
    return m_bHasData;
}

int CDisplay::HasData() const
{
    return m_bHasData;
}

BOOL CDisplay::ShowScanData(const float* /*values*/)
{
    return 1;
}

BOOL CDisplay::Redraw()
{
    return 1;
}

void CDisplay::UpdateXStep() {}

BOOL CDisplay::ShowInfoText(int /*show*/, LPCTSTR /*text*/)
{
    return 1;
}

// Forwards with no text, so a kind that overrides only UpdateAlarmMessage answers both calls.
BOOL CDisplay::ShowAlarmMessage(float* value)
{
    return UpdateAlarmMessage(value, nullptr);
}

BOOL CDisplay::UpdateAlarmMessage(float* /*value*/, LPCTSTR /*text*/)
{
    return 1;
}

void CDisplay::ShowScanCounter(int /*show*/, int /*index*/, int /*count*/) {}
void CDisplay::ShowLogStatus(int /*mode*/, int /*n*/, int /*limit*/) {}
void CDisplay::ShowLogProgress(int /*every*/, int /*n*/, int /*maximum*/, int /*on*/) {}


int CDisplay::IsLogScale()
{
    return 1;
}

int CDisplay::SetLogScale(int /*log*/)
{
    return 1;
}

int CDisplay::AutoScale()
{
    return 1;
}

int CDisplay::OnUnitsChanged(int /*flag*/)
{
    return 0;
}

int CDisplay::Zoom(float /*factor*/)
{
    return 1;
}

int CDisplay::PanLeft(float /*fraction*/)
{
    return 1;
}

int CDisplay::PanRight(float /*fraction*/)
{
    return 1;
}

// The base answers 0 here while Zoom and the pans answer 1.
int CDisplay::FullScale()
{
    return 0;
}

int CDisplay::ShowHistory(int /*first*/, int /*second*/)
{
    return 1;
}

int CDisplay::IsHistoryShown()
{
    return 1;
}

int CDisplay::ResumeScrolling()
{
    return 1;
}

int CDisplay::CanChangeHistoryLength(int /*direction*/, int* /*current*/)
{
    return 1;
}

int CDisplay::GetHistoryCount()
{
    return 0;
}

void CDisplay::ResetHistory() {}

int CDisplay::EditTextObject(GrDesc* /*graph*/, int /*object*/)
{
    return 0;
}

int CDisplay::EditObject(GrDesc* /*graph*/)
{
    return 1;
}

int CDisplay::EditMessageObject(GrDesc* /*graph*/, int /*object*/)
{
    return 0;
}

int CDisplay::EditBarsObject(GrDesc* /*graph*/, int /*object*/)
{
    return 0;
}

int CDisplay::EditLegend(GrDesc* /*graph*/, int /*object*/)
{
    return 0;
}

int CDisplay::EditAxis(GrDesc* /*graph*/, int /*axis*/)
{
    return 0;
}

int CDisplay::EditAxisLabels(GrDesc* /*graph*/, int /*labels*/)
{
    return 0;
}

int CDisplay::EditTimeLabels(GrDesc* /*graph*/, int /*object*/)
{
    return 0;
}

int CDisplay::EditDynamicText(GrDesc* /*graph*/, int /*object*/)
{
    return 0;
}

int CDisplay::EditScrollObject(GrDesc* /*graph*/, int /*object*/)
{
    return 0;
}

int CDisplay::OnTraceEdited(int /*arg*/)
{
    return 1;
}

void CDisplay::EditXAxis() {}
void CDisplay::EditXAxisLabels() {}
void CDisplay::EditYAxis() {}
void CDisplay::EditYAxisLabels() {}
void CDisplay::EditTitleText() {}
void CDisplay::EditGraphTitle() {}
void CDisplay::EditTraces() {}
void CDisplay::EditTotalPressure() {}
void CDisplay::EditWindowBackground() {}
void CDisplay::EditGraphBackground() {}

void CDisplay::ToggleCursor() {}

// Reports this display's own flag, not s_bCursorShownGlobal.
int CDisplay::IsCursorShown()
{
    return m_bCursorShown;
}

int CDisplay::TrackMouseCursor(GrDesc* /*graph*/, int /*fromMouse*/, int /*step*/)
{
    return 0;
}

void CDisplay::SetCursorProperties() {}
void CDisplay::MoveCursor() {}

void CDisplay::StartZoom(HWND /*graphWindow*/, int /*x*/, int /*y*/) {}
void CDisplay::FinishZoom(HWND /*graphWindow*/, int /*x*/, int /*y*/) {}
void CDisplay::OnChartLButtonDown(HWND /*graphWindow*/, int /*x*/, int /*y*/) {}
void CDisplay::OnChartLButtonUp(HWND /*graphWindow*/, int /*x*/, int /*y*/) {}

int CDisplay::IsAvailable()
{
    return 1;
}

void CDisplay::StorePair(int first, int second)
{
    m_nPairFirst = first;
    m_nPairSecond = second;
}

// The base holds no buffer: it clears the out pointer when one is given and reports 0 values.
int CDisplay::GetValueBuffer(float** buffer)
{
    if (buffer != nullptr)
        *buffer = nullptr;
    return 0;
}

float CDisplay::GetCurrentValue()
{
    return 0.0f;
}

// Returns 0 without a page, with a stale page descriptor or with no page window; otherwise it
// erases the whole window and returns whether the WM_PAINT post succeeded.
int CDisplay::InvalidatePage()
{
    if (m_pPage == nullptr || !WGIsDescValid(m_pPage))
        return 0;
    HWND window = WGGetPageWindow(m_pPage);
    if (window == NULL)
        return 0;
    InvalidateRect(window, nullptr, TRUE);
    return PostMessage(window, WM_PAINT, 0, 0) ? 1 : 0;
}

// Only the two layout helpers are deleted here; the panes and the settings are not.
CDisplay::~CDisplay()
{
    delete m_pLayoutItems;
    delete m_pLegendLayout;
}

// Stores both panes (either may be null) before the four LONGs; loading reads them back in that
// same order.
void CDisplay::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        ar.WriteObject(m_pTopDisplay);
        ar.WriteObject(m_pBottomDisplay);
        ar << static_cast<LONG>(m_nPageWidth) << static_cast<LONG>(m_nPageHeight)
           << static_cast<LONG>(m_nPosition) << static_cast<LONG>(m_bHasData);
        return;
    }
    // Only the split display has panes: two different displays, neither the split display itself
    // nor a split display in turn. Anything else is a damaged file; what the read made goes with the
    // refusal. (A pane may be a display read before, the library's: the document checks that one.)
    // A refused pane goes with the settings its own read made (nothing read before owns those).
    struct Panes
    {
        // Until the load succeeds, holds what each pane read returned and whether that read made
        // it, so an exception frees only the panes this read made.
        CArchive& ar;
        DWORD mark;
        CObject* read[2] = {nullptr, nullptr};
        bool created[2] = {false, false};
        ~Panes()
        {
            for (int i = 0; i < 2; ++i)
                if (created[i])
                    FreeLoadedReference(ar, read[i], mark);
        }
    } panes{ar, ar.GetLoadMark()};
    for (int i = 0; i < 2; ++i)
    {
        BOOL created = FALSE;
        // created tells a new object apart from one this archive read before.
        panes.read[i] = ar.ReadObject(RUNTIME_CLASS(CDisplay), &created);
        panes.created[i] = created != FALSE;
        if (panes.read[i] == nullptr)
            continue;
        // A pane is kept only in a kind with panes, when it is not this display, not the same
        // object in both slots, and not itself a kind with panes; a file naming one display twice
        // fails at slot 1.
        const bool pane = KindTable::HasPanes(m_nKind) && panes.read[i] != this &&
                          (i == 0 || panes.read[1] != panes.read[0]) &&
                          !KindTable::HasPanes(static_cast<CDisplay*>(panes.read[i])->GetKind());
        if (!pane)
        {
            // A pane read before is not this read's to free, so its pointer is dropped before
            // throwing.
            if (!created)
                panes.read[i] = nullptr;
            AfxThrowArchiveException(CArchiveException::badIndex, ar.GetFileName());
        }
    }
    // Read only once both panes passed, so a refused file leaves this display's fields as they
    // were.
    LONG width = 0, height = 0, position = 0, hasData = 0;
    ar >> width >> height >> position >> hasData;
    // The old panes go only now, after everything that can throw has been read.
    delete m_pTopDisplay;
    delete m_pBottomDisplay;
    m_pTopDisplay = static_cast<CDisplay*>(panes.read[0]);
    m_pBottomDisplay = static_cast<CDisplay*>(panes.read[1]);
    // The panes now belong to this display, so the guard must not free them on leaving.
    panes.created[0] = panes.created[1] = false;
    m_nPageWidth = width;
    m_nPageHeight = height;
    // Only positions 0 to 2 are used (see MakePageName); any other stored value loads as 0.
    m_nPosition = position >= 0 && position <= 2 ? position : 0;
    m_bHasData = hasData != 0 ? 1 : 0;
}

// Any index but 0 or 1 gives null.
CDisplay* CDisplay::GetPane(int index) const
{
    return index == 0 ? m_pTopDisplay : index == 1 ? m_pBottomDisplay : nullptr;
}

// Other indices are ignored, and the replaced pane is not deleted.
void CDisplay::SetPane(int index, CDisplay* pane)
{
    if (index == 0)
        m_pTopDisplay = pane;
    else if (index == 1)
        m_pBottomDisplay = pane;
}

// The pending flag is cleared whatever OnUnitsChanged returns.
int CDisplay::ApplyUnitsChange()
{
    const int changed = OnUnitsChanged(1);
    m_bUnitsPending = 0;
    return changed;
}

int CDisplay::GetPaneCode(int /*pane*/) const
{
    return kNoPane;
}

// Without a document of its own, the display answers for the active one.
IDisplayDocument* CDisplay::GetDocument() const
{
    return m_pDocument != nullptr ? m_pDocument : GetActiveDisplayDocument();
}

int CDisplay::PrinterSetup()
{
    return WGPrinterSetup(NULL);
}

int CDisplay::PrintOptions()
{
    return WGPrintOptionsDlg();
}

// The placement is saved before the page closes and restored after the new one is built, so a
// rebuild keeps the window where it was.
BOOL CDisplay::Rebuild()
{
    SavePlacement();
    ClosePage();
    const int built = BuildPage();
    RestorePlacement();
    return built;
}

BOOL CDisplay::RebuildOnPageThread()
{
    // The call is qualified, so the base Rebuild runs even in a kind that overrides it.
    if (!OnPageThread())
        return OnPageThreadOf(m_pPage, [this] { return CDisplay::Rebuild(); });
    return CDisplay::Rebuild();
}

int CDisplay::OnChartKeyDown(int key, int /*repeatAndFlags*/, int /*scanCode*/)
{
    if (!m_bCursorShown)
        return 0;
    // Right arrow steps the cursor +1, left arrow -1; any other key passes 0.
    const int step = key == VK_RIGHT ? 1 : key == VK_LEFT ? -1 : 0;
    return TrackMouseCursor(m_pGraph, 0, step);
}

void CDisplay::MakePageName()
{
    const IDisplayDocument* doc = GetDocument();
    const int n = doc != nullptr ? doc->GetDocumentNumber() : 0;
    // Position 1 gives "TpPge", 2 "BtmPge", anything else "FulPge": position 1 of document 3 is
    // named "TpPge3"; snprintf cuts the name to the buffer.
    const char* word = m_nPosition == 1 ? "TpPge" : m_nPosition == 2 ? "BtmPge" : "FulPge";
    std::snprintf(m_szPageName, sizeof m_szPageName, "%s%d", word, n);
}

int CDisplay::MeasureText(LPCTSTR text, int colorIndex, LPCTSTR face, int points, int flags, float* width,
                          float* height)
{
    // The font is selected even when nothing is measured after it.
    WGSetTextByName(colorIndex, face, points, flags);
    if (m_pGraph == nullptr || text == nullptr)
        return 0;
    // Measured on a screen DC for the graph, taken and released within the call.
    HDC dc = ::GetDC(NULL);
    WGGetTextSizeNorm(m_pGraph, dc, TRUE, text, static_cast<int>(std::strlen(text)), width, height);
    ::ReleaseDC(NULL, dc);
    return 1;
}

void CDisplay::HideIndicatorA(int /*state*/)
{
    HideIndicator(m_nIndicatorA);
}

void CDisplay::HideIndicatorB(int /*state*/)
{
    HideIndicator(m_nIndicatorB);
}

void CDisplay::HideIndicator(int object)
{
    // Object 0 stands for no lamp.
    if (m_pGraph == nullptr || object == 0)
        return;
    WGShowObject(m_pGraph, object, FALSE);
    // A lamp is a window of its own on the graph (its identifier the object's number): hidden, it
    // is not painted, so it would stay where it was made, over the texts of a graph resized since.
    if (HWND lamp = ::GetDlgItem(WGGetGraphWindow(m_pGraph), object))
        ::ShowWindow(lamp, SW_HIDE);
}

void CDisplay::MarkDocumentModified()
{
    MarkActiveDocumentModified(GetDocument());
}

CursorStyle CDisplay::DocumentCursorStyle() const
{
    CursorStyle cursor;
    GetDocumentCursorStyle(&cursor.colour, &cursor.width, &cursor.style, GetDocument());
    return cursor;
}

void CDisplay::PostAveragingReset()
{
    // Posted, not sent, so the view handles it later; without a view nothing is posted.
    if (CView* view = FindDisplayView(GetDocument()))
        view->PostMessage(WM_USER + 201, 0, 0);
}

void CDisplay::RunUnitsCommand()
{
    ApplyUnitsToActiveDocument(GetDocument());
}

// Only screen widths 640, 1024 and 1280 have their own sizes; any other, 1920 say, gives 800 x
// 517.
void CDisplay::DefaultPageSize(int screenWidth, int32_t& width, int32_t& height)
{
    switch (screenWidth)
    {
    case 640:
        width = 640;
        height = 397;
        break;
    case 1024:
        width = 1024;
        height = 685;
        break;
    case 1280:
        width = 1280;
        height = 940;
        break;
    default:
        width = 800;
        height = 517;
        break;
    }
}

void CDisplay::SetDefaultPageSize()
{
    // Uses the primary screen's width.
    DefaultPageSize(::GetSystemMetrics(SM_CXSCREEN), m_nPageWidth, m_nPageHeight);
}

int CDisplay::RoundAxisRange(float min, float max, float* lower, float* upper, int lowestExponent)
{
    // Also returns 0 for a NaN maximum, since the comparison fails.
    if (!(max > 0.0f))
        return 0;
    const int hi = static_cast<int>(std::ceil(std::log10(max)));
    // Decades round outwards: min 0.003 and max 250 give exponents -3 and 3, so 1E-3 to 1E3; a
    // minimum of 0 or less starts six decades below the top, then no lower than lowestExponent.
    int lo = min > 0.0f ? static_cast<int>(std::floor(std::log10(min))) : hi - 6;
    if (lo < lowestExponent)
        lo = lowestExponent;
    *lower = static_cast<float>(std::pow(10.0, lo));
    *upper = static_cast<float>(std::pow(10.0, hi));
    return 1;
}

void FormatAlarmValue(char* out, size_t size, float value)
{
    if (size == 0)
        return;
    char text[64];
    // Zero shows as "---"; values over 1 up to 10 get one decimal (2.5 gives "2.5"), over 10 up to
    // 1000 no decimals (250 gives " 250"), and everything else, 1.0 and negatives included, the
    // exponent form.
    if (value == 0.0f)
        std::snprintf(text, sizeof text, "---");
    else if (value > 1.0f && value <= 10.0f)
        std::snprintf(text, sizeof text, "%1.1f", static_cast<double>(value));
    else if (value > 10.0f && value <= 1000.0f)
        std::snprintf(text, sizeof text, "%4.0f", static_cast<double>(value));
    else
    {
        char raw[64];
        // 0.00034 prints as "3.4E-04" and leaves as "3.4E-4"; -2.5 becomes "-2.5E+0".
        std::snprintf(raw, sizeof raw, "%1.1E", static_cast<double>(value));
        // Mantissa, 'E', the sign, then the exponent digits without leading zeros (one kept).
        size_t n = 0;
        const char* p = raw;
        // The limits of 20 and 40 characters keep the copy inside text's 64 bytes.
        while (*p != '\0' && *p != 'E' && n < 20)
            text[n++] = *p++;
        if (*p == 'E')
        {
            text[n++] = *p++;
            if (*p == '+' || *p == '-')
                text[n++] = *p++;
            // Skips a zero only while a digit follows it, so "00" keeps one zero.
            while (*p == '0' && p[1] >= '0' && p[1] <= '9')
                ++p;
            while (*p != '\0' && n < 40)
                text[n++] = *p++;
        }
        text[n] = '\0';
    }
    size_t len = std::strlen(text);
    // Padded to eight characters (the width of kValueRoom), so a read-out keeps its width as the
    // value changes; longer texts stay as they are, and out may cut them.
    while (len < 8)
        text[len++] = ' ';
    text[len] = '\0';
    std::snprintf(out, size, "%s", text);
}

void FormatShortValue(char* out, size_t size, float value)
{
    if (size == 0)
        return;
    char raw[64];
    // The space flag gives positives a leading blank, so signs line up: 0.00034 gives " 3.4E-04".
    std::snprintf(raw, sizeof raw, "% 1.1E", static_cast<double>(value));
    const size_t len = std::strlen(raw);
    // Texts without an exponent (infinity or NaN) or shorter than eight characters are copied
    // whole.
    if (std::strchr(raw, 'E') == nullptr || len < 8)
    {
        std::snprintf(out, size, "%s", raw);
        return;
    }
    // Keeps the first six characters (sign, mantissa, 'E', exponent sign) and the last two
    // exponent digits.
    std::snprintf(out, size, "%.6s%s", raw, raw + len - 2);
}

void ApplyLineAttributes(GrDesc* graph, int object, const LineAttributes& line)
{
    WGChangeLineStyle(graph, object, line.nStyle, 0);
    WGChangeLineColor(graph, object, line.nColour, 0);
    WGChangeLineWidth(graph, object, line.nWidth, 0);
}

void KeepTraceTimeScale(GrDesc* graph, int trace)
{
    float interval = 0.0f, kept = 0.0f;
    int mode = 0;
    // Writes the trace's scroll parameters back unchanged, and only when reading them succeeded.
    if (WRGetScrollGraphParams(graph, static_cast<WORD>(trace), &interval, &kept, &mode))
        WRChangeScrollGraph(graph, static_cast<WORD>(trace), interval, kept, mode);
}

void ApplyGrid(GrDesc* graph, int axis, int which, BOOL on, const LineAttributes& line)
{
    // The grid's look is set before it is switched, and its colour index goes to the library as an
    // RGB value.
    WGChangeGrid(graph, axis, which, line.nStyle, line.nWidth, WGGetRGBColor(line.nColour));
    WGToggleGrid(graph, axis, which, on);
}

void ApplyChartFont(GrDesc* graph, int object, const ChartFont& font, int size)
{
    // An empty face name passes null; bold maps to weight 700, otherwise 400.
    WGChangeFont(graph, object, font.strFaceName.IsEmpty() ? nullptr : static_cast<LPCTSTR>(font.strFaceName),
                 size, 0, font.bBold ? 700 : 400, font.bItalic, font.bUnderline);
    WGChangeTextColor(graph, object, font.nColourIndex);
}

bool LiveWindowBack(const float (&live)[2], const float* newest, float& lo, float& hi)
{
    lo = live[0];
    hi = live[1];
    // An empty or reversed window fails, with lo and hi holding it as given.
    if (!(hi > lo))
        return false;
    if (newest != nullptr)
        for (const float t = *newest; t >= hi;)
        {
            // While the newest time is at or past the top, the window moves up half its width with
            // whole-number ends: 0..100 with newest 130 becomes 50..150, with newest 160 then
            // 100..200.
            const float newLo = static_cast<float>(static_cast<int>(lo + hi) / 2);
            // hi + 1 keeps the loop moving when half the width truncates to nothing: 0..1 becomes
            // 0..2, not 0..1 again.
            hi = std::max(hi + 1.0f, static_cast<float>(static_cast<int>(hi + (hi - lo) * 0.5f)));
            lo = newLo;
        }
    return true;
}

bool TimesOfARun(const std::vector<float>& times)
{
    constexpr float kLongestRun = 4294967.0f; // seconds of a 32-bit millisecond count
    // Non-decreasing times, each from 0 to the longest run; an empty list passes.
    return std::is_sorted(times.begin(), times.end()) &&
           std::all_of(times.begin(), times.end(), [](float t) { return t >= 0.0f && t <= kLongestRun; });
}

void PannedAxisRange(GrDesc* graph, int axis, int direction, float fraction, float lowest, float highest,
                     float* from, float* to)
{
    float intercept = 0.0f;
    WGGetAxisRange(graph, axis, from, to, &intercept);
    const float width = *to - *from;
    // Moves half the fraction of the visible width, at least 1 unit: 0..100 at 0.5 shifts 25.
    const float shift = std::max(1.0f, fraction * width / 2.0f);
    if (direction < 0)
    {
        *from -= shift;
        *to -= shift;
        // The width is kept at the limit: 0..100 panned left by 25 stops at lowest 0 and stays
        // 0..100.
        if (*from < lowest)
        {
            *from = lowest;
            *to = *from + width;
        }
    }
    else
    {
        *from += shift;
        *to += shift;
        if (*to > highest)
        {
            *to = highest;
            *from = *to - width;
        }
    }
}

CView* FindDisplayView(IDisplayDocument* document)
{
    // A document answers with its own view; without one, the active child frame's view is used.
    if (document != nullptr)
        return document->GetDisplayView();
    CFrameWnd* child = ActiveChildFrame();
    return child != nullptr ? child->GetActiveView() : nullptr;
}

BOOL CDisplay::PickBackground(int32_t& colour, BOOL plotArea)
{
    CColorDialog dialog(static_cast<COLORREF>(colour));
    // Cancelling changes neither colour nor the document.
    if (dialog.DoModal() != IDOK)
        return FALSE;
    MarkDocumentModified();
    colour = static_cast<int32_t>(dialog.GetColor());
    // The colour is returned even when there is no graph to paint.
    if (m_pGraph != nullptr)
    {
        if (plotArea)
            WGChangePlotBackgnd(m_pGraph, dialog.GetColor());
        else
            WGChangeGraphBackgnd(m_pGraph, dialog.GetColor());
    }
    return TRUE;
}

bool CDisplay::OnPageThread() const
{
    // With no page, every thread counts as the page thread.
    return m_pPage == nullptr || GetWindowThreadProcessId(m_pPage->window, nullptr) == GetCurrentThreadId();
}

void CDisplay::SetLogStatusText(const uint16_t& object, int mode, int n, int limit)
{
    if (!OnPageThread())
        return OnPageThreadOf(m_pPage, [&] { SetLogStatusText(object, mode, n, limit); });
    char text[64];
    if (mode == 1)
        std::snprintf(text, sizeof text, "<LIN> %d/%d", n, limit);
    else if (mode == 2)
        std::snprintf(text, sizeof text, "<EXP> %d", n);
    else
        std::snprintf(text, sizeof text, "%21s", "");
    SetReadout(object, text, TRUE);
}

void CDisplay::SetLogProgressText(const uint16_t& object, int every, int n, int maximum, int on)
{
    if (!OnPageThread())
        return OnPageThreadOf(m_pPage, [&] { SetLogProgressText(object, every, n, maximum, on); });
    char text[64];
    if (every == 1)
        std::snprintf(text, sizeof text, "Log every scan %d/%d", n, maximum);
    else
        std::snprintf(text, sizeof text, "Log every %d scan %d/%d", every, n, maximum);
    // When on is 0 the read-out is hidden and its text left as it was.
    SetReadout(object, on ? text : nullptr, on ? TRUE : FALSE);
}

void CDisplay::SetScanCounterText(const uint16_t& object, int show, int index, int count)
{
    if (!OnPageThread())
        return OnPageThreadOf(m_pPage, [&] { SetScanCounterText(object, show, index, count); });
    char text[40];
    // index counts from 0, the text from 1: index 0 of 5 reads "Scan 1/5".
    std::snprintf(text, sizeof text, "Scan %d/%d", index + 1, count);
    SetReadout(object, show ? text : nullptr, show ? TRUE : FALSE);
}

BOOL CDisplay::SetInfoText(const uint16_t& object, int show, LPCTSTR text)
{
    if (!OnPageThread())
        return OnPageThreadOf(m_pPage, [&] { return SetInfoText(object, show, text); });
    // Shown only when asked to and a text is given.
    SetReadout(object, show ? text : nullptr, show && text != nullptr ? TRUE : FALSE);
    return 1;
}

BOOL CDisplay::SetPressureMessage(const uint16_t& message, const int& dataSet, int& state, const float* value,
                                  LPCTSTR suffix)
{
    if (!OnPageThread())
        return OnPageThreadOf(m_pPage,
                              [&] { return SetPressureMessage(message, dataSet, state, value, suffix); });
    // Position 2 draws no pressure message, and nothing is done without a graph or value; each
    // returns 1.
    if (m_nPosition == 2 || m_pGraph == nullptr || value == nullptr)
        return 1;
    char text[64] = {};
    FormatAlarmValue(text, sizeof text, *value);
    if (suffix != nullptr)
        kel::AppendToField(text, suffix); // an 8-character value and a unit label fit
    // state flips on every update (0 to 1, 1 to 0), and both the message and the data set's bit
    // get the new value.
    state ^= 1;
    WRChangeMessage(m_pGraph, message, text, 0, state);
    if (dataSet != 0)
        WRSetBitExclusive(dataSet, state, m_pGraph);
    return 1;
}

void CDisplay::SetReadout(int object, const char* text, BOOL show)
{
    if (m_pGraph == nullptr || object == 0)
        return;
    ObjDesc* o = GetObjDesc(m_pGraph, object, nullptr);
    if (o == nullptr)
        return;
    // The labels must be relaid when the read-out appears or disappears.
    bool rearrange = (o->visible != 0) != (show != FALSE);
    if (text != nullptr)
    {
        const char* room = RoomOf(object);
        // A text longer than any this read-out showed before needs more room: with "Scan 9/10"
        // kept, "Scan 10/10" grows the room and, if shown, relays the labels; the first text
        // always grows the empty room.
        if (std::strlen(text) > std::strlen(room))
        {
            KeepRoom(object, text);
            rearrange = rearrange || show;
        }
        WGChangeString(m_pGraph, object, text, 0);
    }
    if (rearrange)
    {
        WGShowObject(m_pGraph, object, show);
        ArrangeLabels();
        return;
    }
    // A shown read-out is redrawn in place before WGShowObject; a hidden one is not drawn.
    if (show)
        WGRedrawObject(m_pGraph, object, FALSE);
    WGShowObject(m_pGraph, object, show);
}

void CDisplay::KeepRoom(int object, const char* longest)
{
    // One entry per object, and its room only grows: a shorter text never shrinks it.
    for (auto& [number, room] : m_readoutRooms)
        if (number == object)
        {
            if (std::strlen(longest) > room.size())
                room = longest;
            return;
        }
    m_readoutRooms.emplace_back(static_cast<uint16_t>(object), longest);
}

const char* CDisplay::RoomOf(int object) const
{
    for (const auto& [number, room] : m_readoutRooms)
        if (number == object)
            return room.c_str();
    // An object with no entry has no room kept yet.
    return "";
}

void CDisplay::ApplyCursorStyle(int cursor, bool redraw)
{
    if (m_pGraph == nullptr)
        return;
    // The cursor takes the document's style, and the redraw is optional.
    const CursorStyle look = DocumentCursorStyle();
    WGChangeLineStyle(m_pGraph, cursor, look.style, 0);
    WGChangeLineColor(m_pGraph, cursor, look.colour, 0);
    WGChangeLineWidth(m_pGraph, cursor, look.width, 0);
    if (redraw)
        WGRedrawObject(m_pGraph, cursor, FALSE);
}

void CDisplay::BeginZoomBox(HWND graphWindow, int x, int y, int xAxis, int yAxis)
{
    // The starting point is kept even without a graph.
    m_nZoomX = x;
    m_nZoomY = y;
    if (m_pGraph == nullptr)
        return;
    WGStartZoom(graphWindow, xAxis, yAxis, 0x204, FALSE);
    // The previous cursor is kept for EndZoomBox to put back.
    m_hSavedCursor = SetCursor(ZoomCursor());
}

HCURSOR CDisplay::ZoomCursor()
{
    HCURSOR zoom = CAppUiState::GetInstance()->m_hChartCursor;
    // Falls back to the system cross when the application has no chart cursor.
    return zoom != nullptr ? zoom : LoadCursor(NULL, IDC_CROSS);
}

BOOL CDisplay::EndZoomBox(float* x1, float* y1, float* x2, float* y2)
{
    // The cursor goes back first, even when the zoom yields nothing.
    if (m_hSavedCursor != NULL)
        SetCursor(m_hSavedCursor);
    if (m_pGraph == nullptr || !WGGetZoom(x1, y1, x2, y2))
        return FALSE;
    // The corners come back ordered, x1 at most x2 and y1 at most y2, whichever way the box was
    // dragged.
    if (*x1 > *x2)
        std::swap(*x1, *x2);
    if (*y1 > *y2)
        std::swap(*y1, *y2);
    return TRUE;
}

