/*
 * Builds the plain bar page on the shared bar chart. Its page adds a mass-index data set, which
 * shows the mass being measured, and a progress marker. UpdateData feeds the bars one mass at a
 * time. It counts past the 300 held bars up to the scan's point count, then wraps to a new sweep.
 * AutoScale fits the pressure axis to the visible bars and stores the range in the settings. The
 * remaining methods drive the total-pressure, info, scan-counter and logging read-outs, the cursor
 * and the text edits.
 */
#include "displays/BarDisplay.h"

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
#include <cstdlib>
#include <cstring>
#include <memory>

IMPLEMENT_SERIAL(CBarDisplay, CPageDisplay, 1)

namespace
{

// Two significant digits, as the axis shows them.
float TwoDigits(float value)
{
    // The "%1.1e" round trip keeps two significant digits. For example, 3.47e-6 prints as 3.5e-06
    // and reads back as 3.5e-6.
    char text[32];
    std::snprintf(text, sizeof text, "%1.1e", static_cast<double>(value));
    return static_cast<float>(std::atof(text));
}
} // namespace

CBarDisplay::CBarDisplay() : CBarChartDisplay(kBarKind) {}

CBarDisplay::CBarDisplay(CAnalogData* settings, int position, IDisplayDocument* document)
    : CBarChartDisplay(kBarKind, settings, position, document)
{
    // A display made on settings builds its page at once.
    BuildPage();
}

CBarDisplay::~CBarDisplay()
{
    // Closing frees the row sets and the mass-index set.
    ClosePage();
}

// ---- Page

int CBarDisplay::BuildPage()
{
    CAnalogData* s = BeginPage("Bar", ".Bar#");
    if (s == nullptr)
        return 0;
    // A bar page's name has at most 19 characters: with the suffix it fits the 29 the set name holds.
    kel::CopyToField(m_szMassIndexSetName, std::string(m_szPageName) + ".MassInd");

    CView* view = FindDisplayView(m_pDocument);
    // Without a window to open in, the page stays unbuilt and 0 is returned.
    if (view == nullptr || view->GetSafeHwnd() == NULL)
        return 0;
    auto painter = std::make_unique<CBarGraphPainter>(s, m_rows, m_szMassIndexSetName);
    painter->SetCursorStyle(DocumentCursorStyle());
    // The builder and the painter are only needed during the build. Every object number is copied
    // out before they go at the end of this function.
    auto builder = std::make_unique<CSingleGraphBuilder>(
        painter.get(), static_cast<COLORREF>(s->m_windowBackground), s->m_painterValue);
    if (!OpenGraphPage(view, *builder, WS_CLIPCHILDREN))
        return 0;

    const BarGraphObjects& p = painter->Objects();
    TakePlot(p.m_plot, p.m_plotArea, p.m_rowSets, p.m_bars);
    m_nMassIndexSet = p.m_nMassIndexSet;
    m_massIndexText = p.m_massIndexText;
    m_infoText = p.m_infoText;
    m_pressureMessage = p.m_pressureMessage;
    m_pressureTitle = p.m_pressureTitle;
    m_cursorLine = p.m_cursorLine;
    m_cursorReadout = p.m_cursorReadout;
    m_progressMarker = p.m_progressMarker;
    m_logStatusText = p.m_logStatusText;
    m_logProgressText = p.m_logProgressText;
    m_scanCounterText = p.m_scanCounterText;

    RegisterPlotTexts(m_scanCounterText);
    // The longest texts the read-outs show keep their room on the page.
    m_readoutRooms.clear();
    KeepRoom(m_cursorReadout, "X = 000.0 Y = -0.00e-00");
    KeepRoom(m_infoText, "Mmm 00, 0000  00:00:00 PM");
    KeepRoom(m_scanCounterText, "Scan 000/000");
    KeepRoom(m_logStatusText, "<LIN> 000/000");
    KeepRoom(m_logProgressText, "Log every 00 scan 000/000");
    // The lower pane of a split page leaves the total pressure to the upper one.
    if (m_nPosition == 2)
        ShowPressure(0);
    ArrangeLabels();
    // No mass is measured yet: the read-out says 0, as after Clear.
    const float none = 0.0f;
    // The set gets a value as soon as it exists, so the mass read-out shows 0 rather than nothing.
    WRUpdateData(m_nMassIndexSet, &none, m_pGraph);
    return 1;
}

int CBarDisplay::ClosePage()
{
    const int massSet = m_nMassIndexSet;
    const int closed = CBarChartDisplay::ClosePage();
    // The mass-index set is freed only when the page really closed.
    if (closed && massSet != 0)
    {
        WRFreeDynDataSet(massSet);
        m_nMassIndexSet = 0;
    }
    return closed;
}

// ---- Data

float CBarDisplay::ProgressX() const
{
    const CAnalogData* s = Settings();
    // The marker stands on the last mass written. For example, with start mass 1 and bar 5, x = 5.
    // At bar 0, x = start - 1, left of every mass.
    return static_cast<float>((s != nullptr ? s->m_startMass : 1) - 1 +
                              std::min(m_nCurrentBar, PointCount()));
}

int CBarDisplay::SweepLength() const
{
    const CAnalogData* s = Settings();
    // Masses past the 300 held bars still count toward the sweep's end. A negative point count
    // gives 0, and UpdateData then does nothing.
    return s != nullptr ? std::max(s->m_pointCount, PointCount()) : 0;
}

void CBarDisplay::UpdateData(void* record, int /*arg*/)
{
    const CAnalogData* s = Settings();
    const int bars = PointCount();
    const int sweep = SweepLength();
    if (record == nullptr || s == nullptr || bars <= 0)
        return;
    // The sweep may have shrunk under the display (new parameters).
    if (m_nCurrentBar >= sweep)
        m_nCurrentBar = m_nCurrentRow = 0;
    // Masses beyond the bars the display holds are counted to find the sweep's end, not shown.
    if (m_nCurrentBar < bars)
    {
        // For example, bar 23 lands in row 2, and that row's set is sent values 20..29. The clamp
        // keeps the row within the page's rows.
        m_nCurrentRow = std::min(m_nCurrentBar / kBarsPerRow, std::max(m_rows.rowCount - 1, 0));
        m_values[m_nCurrentBar] = *static_cast<const float*>(record);
        if (m_pGraph != nullptr && m_nCurrentRow < m_rows.rowCount && m_rowSets[m_nCurrentRow] != 0)
            WRUpdateData(m_rowSets[m_nCurrentRow], &m_values[m_nCurrentRow * kBarsPerRow], nullptr);
    }
    // The mass-index read-out follows every mass, including those past the held bars.
    const float mass = static_cast<float>(s->m_startMass + m_nCurrentBar);
    if (m_pGraph != nullptr && m_nMassIndexSet != 0)
        WRUpdateData(m_nMassIndexSet, &mass, m_pGraph);
    ++m_nCurrentBar;
    m_bHasData = 1;
    // At the sweep's end the marker moves to position 0. This hides it, since 0 is left of the
    // shown masses.
    if (m_nCurrentBar >= sweep)
    {
        m_nCurrentBar = m_nCurrentRow = 0;
        if (m_pGraph != nullptr)
            MoveProgressMarker();
        return;
    }
    if (m_rows.rowCount > 1 && m_nCurrentBar % kBarsPerRow == 0 && m_nCurrentRow < m_rows.rowCount - 1)
        ++m_nCurrentRow;
    if (m_pGraph == nullptr)
        return;
    // The read-out is refreshed when the cursor sits on the mass just written. Masses are whole
    // numbers, so the exact comparison matches.
    if (m_bCursorShown && m_fCursorX == mass)
        TrackMouseCursor(m_pGraph, 0, 0);
    MoveProgressMarker();
}

void CBarDisplay::MoveProgressMarker()
{
    // Before the first mass (the end of a sweep) or off the masses shown, the marker is not drawn:
    // it would stand over the pressure labels.
    float from = 0.0f, to = 0.0f, intercept = 0.0f;
    WGGetAxisRange(m_pGraph, m_xAxis, &from, &to, &intercept);
    const float x = ProgressX();
    // The marker is drawn at height 1 and only while x lies within the visible masses.
    WGMoveDataCursor(m_pGraph, m_progressMarker, x, 1.0f, x >= from && x <= to ? TRUE : FALSE);
}

BOOL CBarDisplay::ClearData()
{
    // Runs on the page thread while a worker caller waits.
    if (!OnPageThread())
        return OnPageThreadOf(m_pPage, [this] { return ClearData(); });
    ClearBars();
    const float zero = 0.0f;
    if (m_pGraph != nullptr && m_nMassIndexSet != 0)
        WRUpdateData(m_nMassIndexSet, &zero, m_pGraph);
    m_nCurrentBar = m_nCurrentRow = 0;
    return 1;
}

void CBarDisplay::ResetHistory()
{
    const CAnalogData* s = Settings();
    if (s == nullptr)
        return;
    // Each stored value passes through the units' Convert before the rows and the mass read-out
    // are sent again.
    for (int i = 0; i < PointCount(); ++i)
        if (s->m_pUnits != nullptr)
            s->m_pUnits->Convert(m_values[i]);
    if (m_pGraph != nullptr)
    {
        UpdateRows(nullptr);
        const float mass = static_cast<float>(s->m_startMass + m_nCurrentBar);
        if (m_nMassIndexSet != 0)
            WRUpdateData(m_nMassIndexSet, &mass, m_pGraph);
    }
    AutoScale();
}

int CBarDisplay::OnUnitsChanged(int /*clear*/)
{
    // The caption, the units label and the settings' Y range must all be accepted before the
    // crossing and the values follow.
    if (!ShowPressureCaption(m_pressureTitle, true) || !ShowUnitsAndYRange())
        return 0;
    const CAnalogData* s = Settings();
    WGChangeAxisIntercept(m_pGraph, m_xAxis, XCrossing(s->m_pressureBottom, s->m_pressureTop), TRUE);
    ResetHistory();
    return 1;
}

// ---- Scale

int CBarDisplay::SetLogScale(int log)
{
    const CAnalogData* s = ApplyLogScale(log);
    if (s == nullptr)
        return 0;
    if (m_pGraph == nullptr)
        return 1;
    WGChangeAxisIntercept(m_pGraph, m_xAxis, XCrossing(s->m_pressureBottom, s->m_pressureTop), TRUE);
    return 1;
}

int CBarDisplay::AutoScale()
{
    CAnalogData* s = Settings();
    if (!m_bHasData || s == nullptr || m_pGraph == nullptr)
        return 1;
    const int count = PointCount();
    float lo = 0.0f, hi = 0.0f, intercept = 0.0f;
    WGGetAxisRange(m_pGraph, m_xAxis, &lo, &hi, &intercept);
    // Only bars within the visible masses count. For example, visible 10.5..20 with start mass 1
    // gives indices 10..19, which are masses 11..20.
    const int first = std::max(static_cast<int>(std::ceil(lo - s->m_startMass)), 0);
    const int last = std::min(static_cast<int>(std::floor(hi - s->m_startMass)), count - 1);
    if (first > last)
        return 1;
    float min = m_values[first], max = m_values[first];
    for (int i = first; i <= last; ++i)
    {
        min = std::min(min, m_values[i]);
        max = std::max(max, m_values[i]);
    }
    // A zero or flat minimum leaves the axis as it is, yet still reports success.
    if (min == 0.0f || min == max)
        return 1;
    const float span = std::fabs(max - min);
    float bottom = min, top = max;
    if (s->m_logScale == 1)
    {
        const float k =
            s->m_pUnits != nullptr && s->m_pUnits->GetFactor() > 0.0f ? s->m_pUnits->GetFactor() : 1.0f;
        // The range is rounded in the unit's scaled values. The lowest decade is -13 when the head
        // has both a mass range and a gain mass, and -11 otherwise.
        const int lowest = s->GetHeadMassRange() != 0 && s->GetHeadGainMass() != 0 ? -13 : -11;
        if (!RoundAxisRange(min * k, max * k, &bottom, &top, lowest))
            return 0;
        bottom /= k;
        top /= k;
        if (top < 0.0f)
            return 0;
        // A log axis cannot start at 0: the lowest decade stands in for it.
        if (bottom <= 0.0f)
            bottom = std::pow(10.0f, static_cast<float>(lowest));
    }
    // The top gets 5% of the span as headroom. For example, 2e-7..4.2e-6 gives a top of 4.4e-6 and
    // a tick of 4.2e-7. The settings change only after the chart accepts each value.
    const float newTop = TwoDigits(top + 0.05f * span);
    const float newBottom = TwoDigits(bottom);
    if (!WGChangeAxisRange(m_pGraph, m_yAxis, newBottom, newTop, FALSE))
        return 0;
    s->m_pressureTop = newTop;
    s->m_pressureBottom = newBottom;
    const float tick = TwoDigits(std::fabs(newTop - newBottom) * 0.1f);
    if (!WGChangeAxisTicks(m_pGraph, m_yAxis, tick, 4, 1))
        return 0;
    s->m_linearTick = tick;
    WGChangeAxisIntercept(m_pGraph, m_xAxis, XCrossing(newBottom, newTop), TRUE);
    MoveCursor();
    return 1;
}

int CBarDisplay::FullScale()
{
    const CAnalogData* s = Settings();
    if (s == nullptr)
        return 0;
    // Shows the scan's whole mass range, then autoscales to it.
    SetMassRange(static_cast<float>(s->m_startMass), static_cast<float>(s->m_stopMass));
    Redraw();
    return 1;
}

int CBarDisplay::SetMassRange(float low, float high)
{
    if (!ApplyMassRange(low, high))
        return 0;
    // The pressure axis is refitted to the bars now visible, and the cursor and marker are moved
    // onto the new axis.
    AutoScale();
    MoveCursor();
    return 1;
}

int CBarDisplay::SetZoomBox(float x1, float x2, float y1, float y2)
{
    return ApplyZoomBox(x1, x2, y1, y2);
}

// ---- Read-outs

void CBarDisplay::ShowPressure(int show)
{
    if (m_pGraph == nullptr)
        return;
    WGShowObject(m_pGraph, m_pressureMessage, show ? TRUE : FALSE);
    WGShowObject(m_pGraph, m_pressureTitle, show ? TRUE : FALSE);
    // The bands are laid out again, since the pressure texts take or give up their room.
    ArrangeLabels();
}

void CBarDisplay::ChooseTexts(const CChartTextLayout& layout, PlotTexts& texts)
{
    using L = CChartTextLayout;
    // The total pressure in the size of its caption.
    layout.SetSize(m_pressureMessage, WGGetFontSize(m_pGraph, m_pressureTitle));
    // The right-aligned read-outs keep the room that BuildPage reserved with KeepRoom, so that a
    // changing text does not move its neighbours.
    texts.above = {{{m_unitsLabel}, L::kLeft},
                   {{m_pressureTitle, m_pressureMessage}, L::kLeft, kValueRoom},
                   {{m_graphTitle}, L::kCentre},
                   {{m_cursorReadout}, L::kRight, RoomOf(m_cursorReadout)},
                   {{m_infoText}, L::kRight, RoomOf(m_infoText)},
                   {{m_scanCounterText}, L::kRight, RoomOf(m_scanCounterText)}};
    texts.below = {{{m_massIndexText}, L::kLeft},
                   {{m_logStatusText}, L::kLeft, RoomOf(m_logStatusText)},
                   {{m_xTitle}, L::kCentre},
                   {{m_logProgressText}, L::kRight, RoomOf(m_logProgressText)}};
}

BOOL CBarDisplay::ShowInfoText(int show, LPCTSTR text)
{
    return SetInfoText(m_infoText, show, text);
}

BOOL CBarDisplay::UpdateAlarmMessage(float* value, LPCTSTR text)
{
    // The status bit goes with the first row's data set (none while the page has no rows).
    return SetPressureMessage(m_pressureMessage, m_rowSets[0], m_nMessageSlot, value, text);
}

int CBarDisplay::HasTotalPressure()
{
    const CAnalogData* s = Settings();
    return s != nullptr ? s->m_alarmMessageShown : 0;
}

void CBarDisplay::ShowScanCounter(int show, int index, int total)
{
    SetScanCounterText(m_scanCounterText, show, index, total);
}

void CBarDisplay::ShowLogStatus(int mode, int a, int b)
{
    SetLogStatusText(m_logStatusText, mode, a, b);
}

void CBarDisplay::ShowLogProgress(int every, int a, int b, int show)
{
    SetLogProgressText(m_logProgressText, every, a, b, show);
}

// ---- Cursor

void CBarDisplay::ToggleCursor()
{
    const CAnalogData* s = Settings();
    // The shared static takes the new state as well as this display.
    m_bCursorShown = m_bCursorShown ? 0 : 1;
    s_bCursorShownGlobal = m_bCursorShown;
    if (s == nullptr || m_pGraph == nullptr)
        return;
    // The cursor starts at the first mass and the range's bottom. When shown, it jumps straight to
    // the mouse.
    m_fCursorX = static_cast<float>(s->m_startMass);
    WGMoveDataCursor(m_pGraph, m_cursorLine, m_fCursorX, s->m_pressureBottom, m_bCursorShown ? TRUE : FALSE);
    SetReadout(m_cursorReadout, nullptr, m_bCursorShown ? TRUE : FALSE);
    if (m_bCursorShown)
        TrackMouseCursor(m_pGraph, 1, 0);
}

void CBarDisplay::MoveCursor()
{
    if (m_pGraph == nullptr)
        return;
    if (m_bCursorShown)
        TrackMouseCursor(m_pGraph, 0, 0);
    // The progress marker follows even while the cursor is hidden.
    MoveProgressMarker();
}

// ---- Editing

int CBarDisplay::EditTextObject(GrDesc* graph, int object)
{
    if (graph == nullptr || graph != m_pGraph || object == 0)
        return 0;
    if (object == m_graphTitle)
        EditGraphTitle();
    else if (object == m_pressureTitle)
        EditTotalPressure();
    else if (object == m_xTitle)
        EditTitleText();
    else if (object == m_unitsLabel)
    {
        if (CWnd* main = AfxGetMainWnd())
            main->SendMessage(WM_COMMAND, ID_GRAPH_UNITS, 0);
    }
    else if (object != m_infoText)
        return 0;
    return 1;
}

int CBarDisplay::EditMessageObject(GrDesc* graph, int object)
{
    if (graph == nullptr || graph != m_pGraph)
        return 0;
    if (object == m_pressureMessage)
        EditTotalPressure();
    // Any object of this graph counts as handled; only the pressure message opens an edit.
    return 1;
}

void CBarDisplay::EditTotalPressure()
{
    CAnalogData* s = Settings();
    if (s == nullptr)
        return;
    // The question defaults to No.
    if (AfxMessageBox(IDS_TOGGLE_TOTAL_PRESSURE, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
        return;
    s->m_alarmMessageShown = s->m_alarmMessageShown ? 0 : 1;
    ShowPressure(s->m_alarmMessageShown);
}

int CBarDisplay::EditDynamicText(GrDesc* graph, int object)
{
    // Only the mass-index text is answered, with a note that it cannot be edited.
    if (graph == nullptr || graph != m_pGraph || object == 0 || object != m_massIndexText)
        return 0;
    AfxMessageBox(IDS_MASS_INDEX_FIXED, MB_ICONINFORMATION);
    return 1;
}

void CBarDisplay::ShareTextColour(int edited, int colourIndex)
{
    if (m_pGraph == nullptr)
        return;
    // The averaging and logging labels share the bottom line with the X title; the info text
    // stands beside the graph title.
    switch (edited)
    {
    // edited 0 also colours the X title and the log status. edited 1 colours both log texts. Any
    // other value colours the info text.
    case 0:
        WGChangeTextColor(m_pGraph, m_logStatusText, colourIndex);
        WGChangeTextColor(m_pGraph, m_xTitle, colourIndex);
        break;
    case 1:
        WGChangeTextColor(m_pGraph, m_logStatusText, colourIndex);
        WGChangeTextColor(m_pGraph, m_logProgressText, colourIndex);
        break;
    default:
        WGChangeTextColor(m_pGraph, m_infoText, colourIndex);
        break;
    }
}
