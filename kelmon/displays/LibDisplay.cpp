/*
 * Shows one library gas's spectrum as bars over the scan's mass range, with the gas name and a
 * data cursor on the page. BuildPage takes the settings from BeginPage, opens the page through a
 * library painter and a single-graph builder, then copies the painter's object numbers into the
 * display's own state. UpdateData copies a gas's bars into m_values and writes its name to the
 * page and the settings. The scale, zoom, cursor and editing methods then act on that graph
 * through helpers of CBarChartDisplay.
 */
#include "displays/LibDisplay.h"

#include "analysis/Library.h"
#include "displays/ChartTextLayout.h"
#include "displays/DisplayDocument.h"
#include "displays/DisplaySupport.h"
#include "displays/GraphBuilder.h"
#include "displays/LayoutFile.h"
#include "model/AnalogData.h"
#include "res/resource.h"
#include "model/Units.h"
#include "win32/textfield.h"

#include <afxwin.h>
#include <plotkit.h>
#include <trendkit.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

IMPLEMENT_SERIAL(CLibDisplay, CPageDisplay, 1)

CLibDisplay::CLibDisplay() : CBarChartDisplay(kLibraryKind) {}

// Builds the page at once; the default constructor does not, since it serves the serialization
// macro.
CLibDisplay::CLibDisplay(CAnalogData* settings, int position, IDisplayDocument* document)
    : CBarChartDisplay(kLibraryKind, settings, position, document)
{
    BuildPage();
}

CLibDisplay::~CLibDisplay()
{
    ClosePage();
}

int CLibDisplay::BuildPage()
{
    CAnalogData* s = BeginPage("Lib", ".Lib#");
    if (s == nullptr)
        return 0;

    CView* view = FindDisplayView(m_pDocument);
    if (view == nullptr || view->GetSafeHwnd() == NULL)
        return 0;
    // Painter and builder are freed when BuildPage returns, so the object numbers are copied out
    // before that.
    auto painter = std::make_unique<CLibGraphPainter>(s, m_rows, m_szPageName);
    painter->SetCursorStyle(DocumentCursorStyle());
    auto builder = std::make_unique<CSingleGraphBuilder>(
        painter.get(), static_cast<COLORREF>(s->m_windowBackground), s->m_painterValue);
    if (!OpenGraphPage(view, *builder, WS_CLIPSIBLINGS))
        return 0;

    const LibGraphObjects& p = painter->Objects();
    TakePlot(p.m_plot, p.m_plotArea, p.m_rowSets, p.m_bars);
    m_gasNameText = p.m_gasNameText;
    m_cursorLine = p.m_cursorLine;
    m_cursorReadout = p.m_cursorReadout;

    RegisterPlotTexts();
    m_readoutRooms.clear();
    // Reserves room for a read-out of this width, so its changing length does not move the other
    // texts.
    KeepRoom(m_cursorReadout, "X= 000.00 Y = -0.00e-00");
    // Flags in grid slot order: Y major, Y minor, X major, X minor; only grids that are both
    // enabled and made are refreshed.
    const int32_t enables[4] = {s->m_yMajorGrid, s->m_yGrid[0].on, s->m_xMajorGrid, s->m_xGrid[0].on};
    for (int i = 0; i < 4; ++i)
        if (enables[i] && m_grids[i] != 0)
            WRUpdateObj(m_pGraph, m_grids[i]);
    // Any position but 0 hides the mass axis title.
    if (m_nPosition != 0)
        WGShowObject(m_pGraph, m_xTitle, FALSE);
    ArrangeLabels();
    return 1;
}

void CLibDisplay::ChooseTexts(const CChartTextLayout& /*layout*/, PlotTexts& texts)
{
    using L = CChartTextLayout;
    // Above the plot: units, gas name, title, then the read-out at the right in its reserved room;
    // the mass title goes below.
    texts.above = {{{m_unitsLabel}, L::kLeft},
                   {{m_gasNameText}, L::kLeft},
                   {{m_graphTitle}, L::kCentre},
                   {{m_cursorReadout}, L::kRight, RoomOf(m_cursorReadout)}};
    texts.below = {{{m_xTitle}, L::kCentre}};
}

// ---- Data

void CLibDisplay::UpdateData(void* record, int /*arg*/)
{
    const auto* gas = static_cast<const LibraryBarRecord*>(record);
    if (gas == nullptr)
        return;
    // Copies PointCount floats, so bars must hold at least that many; a null bars keeps the
    // previous values.
    if (gas->bars != nullptr)
        std::memcpy(m_values, gas->bars, sizeof(float) * PointCount());
    // The values are kept even when no graph is open.
    if (m_pGraph == nullptr || !WGIsDescValid(m_pGraph))
        return;
    UpdateRows(nullptr);
    // One byte longer than the name and zeroed, so a name that fills its field still ends in a
    // terminator.
    char name[sizeof gas->name + 1] = {};
    std::memcpy(name, gas->name, sizeof gas->name); // a full record may lack its terminator
    WGChangeString(m_pGraph, m_gasNameText, name, 0);
    WGRedrawObject(m_pGraph, m_gasNameText, FALSE);
    if (CAnalogData* s = Settings())
        kel::CopyToField(s->m_comment, name); // a gas name of at most 32 characters
    m_bHasData = 1;
}

BOOL CLibDisplay::ClearData()
{
    ClearBars();
    return 1;
}

int CLibDisplay::OnUnitsChanged(int clear)
{
    // Fails when the units or range cannot be shown or the mass axis cannot cross at 0; the bars
    // are cleared only on success.
    if (!ShowUnitsAndYRange() || !WGChangeAxisIntercept(m_pGraph, m_xAxis, 0.0f, TRUE))
        return 0;
    if (clear)
        ClearData();
    return 1;
}

// ---- Scale

int CLibDisplay::SetLogScale(int log)
{
    const CAnalogData* s = ApplyLogScale(log);
    if (s == nullptr)
        return 0;
    if (m_pGraph == nullptr)
        return 1;
    // The mass axis crosses the value axis at the bottom that ApplyLogScale left in the settings.
    WGChangeAxisIntercept(m_pGraph, m_xAxis, s->m_pressureBottom, FALSE);
    Redraw();
    return 1;
}

int CLibDisplay::AutoScale()
{
    CAnalogData* s = Settings();
    if (!m_bHasData || s == nullptr || m_pGraph == nullptr)
        return 1;
    float top = 0.0f;
    for (int i = 0; i < PointCount(); ++i)
        top = std::max(top, m_values[i]);
    // 5% headroom over the largest bar; negative bars are ignored since top starts at 0. For
    // example, a largest bar of 2 gives top 2.1 and a tick of 0.21.
    top *= 1.05f;
    if (top == 0.0f)
        return 1;
    // A log axis cannot show 0: its bottom stays where the axis allows.
    float bottom = 0.0f;
    // A saved bottom is kept only if it lies between 0 and top; otherwise top times 1e-6, as in
    // 2.1e-6 for top 2.1.
    if (s->m_logScale == 1)
        bottom = s->m_pressureBottom > 0.0f && s->m_pressureBottom < top ? s->m_pressureBottom : top * 1e-6f;
    WGChangeAxisRange(m_pGraph, m_yAxis, bottom, top, TRUE);
    s->m_pressureTop = top;
    s->m_pressureBottom = bottom;
    const float tick = std::fabs(top) * 0.1f;
    const int result = WGChangeAxisTicks(m_pGraph, m_yAxis, tick, 4, 1);
    s->m_linearTick = tick;
    MoveCursor();
    return result;
}

int CLibDisplay::FullScale()
{
    const CAnalogData* s = Settings();
    if (s == nullptr)
        return 0;
    // Full scale is the scan's start mass to its stop mass.
    SetMassRange(static_cast<float>(s->m_startMass), static_cast<float>(s->m_stopMass));
    return 1;
}

int CLibDisplay::SetMassRange(float low, float high)
{
    if (!ApplyMassRange(low, high))
        return 0;
    MoveCursor();
    return 1;
}

int CLibDisplay::SetZoomBox(float x1, float x2, float y1, float y2)
{
    // A box below the mass axis shows nothing of a spectrum; one reaching below it is cut there.
    if (y2 < 0.0f)
        return 0;
    return ApplyZoomBox(x1, x2, std::max(y1, 0.0f), y2);
}

// ---- Cursor

void CLibDisplay::ToggleCursor()
{
    m_bCursorShown = m_bCursorShown ? 0 : 1;
    // The new state is also copied to the class-wide s_bCursorShownGlobal.
    s_bCursorShownGlobal = m_bCursorShown;
    if (m_pGraph == nullptr)
        return;
    WGMoveDataCursor(m_pGraph, m_cursorLine, 0.0f, 0.0f, m_bCursorShown ? TRUE : FALSE);
    SetReadout(m_cursorReadout, nullptr, m_bCursorShown ? TRUE : FALSE);
    if (m_bCursorShown)
        TrackMouseCursor(m_pGraph, 1, 0);
}

void CLibDisplay::MoveCursor()
{
    if (m_pGraph != nullptr && m_bCursorShown)
        TrackMouseCursor(m_pGraph, 0, 0);
}

// ---- Editing

int CLibDisplay::EditTextObject(GrDesc* graph, int object)
{
    // Only objects of this display's own graph are edited.
    if (graph == nullptr || graph != m_pGraph || object == 0)
        return 0;
    UINT command = 0;
    // Titles are edited here; the units label and gas name send a menu command to the main window
    // instead. Any of these four objects returns 1, even with no main window.
    if (object == m_graphTitle)
        EditGraphTitle();
    else if (object == m_xTitle)
        EditTitleText();
    else if (object == m_unitsLabel)
        command = ID_GRAPH_UNITS;
    else if (object == m_gasNameText)
        command = ID_UTIL_LIBRARY_SEARCH;
    else
        return 0;
    if (command != 0)
        if (CWnd* main = AfxGetMainWnd())
            main->SendMessage(WM_COMMAND, command, 0);
    return 1;
}
