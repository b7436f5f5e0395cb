/*
 * Shows a run's channel values against time on one chart page built from a CTable, which holds the
 * run window, axis ranges, fonts, colours and packed display words. BuildPage opens the page
 * through a painter and builder, copies the object ids the painter made, then lays out texts,
 * legend and time ticks. Each sample that UpdateData receives goes into two parallel lists, the
 * times in m_xValues and the values per channel in m_channelValues, and also into the chart's
 * dynamic data set unless the view holds new samples back. ReadData, GetLastData, ClearData and
 * ShowScanData run their work on the page thread. Serialize writes the samples channel by channel
 * and then their times; after a load, ShowScanData replays them into the page. The chart editors
 * open dialogs, store the choices in the table and apply them to the graph.
 */
#include "displays/PvsTDisplay.h"

#include "displays/ChartTextLayout.h"

#include "displays/ChartHost.h"
#include "displays/DisplayDocument.h"
#include "displays/DisplayRecord.h"
#include "displays/DisplaySupport.h"
#include "displays/GraphBuilder.h"
#include "displays/LayoutFile.h"
#include "res/resource.h"
#include "scans/PvsTScan.h"
#include "model/Units.h"

#include "dialogs/AxisLabelsDlg.h"
#include "dialogs/TextParametersDlg.h"
#include "dialogs/TraceColorDlg.h"
#include "dialogs/TraceLinePropertiesDlg.h"
#include "dialogs/XAxisDlg.h"
#include "dialogs/YAxisDlg.h"
#include "win32/textfield.h"

#include <afxdlgs.h>
#include <afxwin.h>
#include <plotkit.h>
#include <trendkit.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <utility>

// Registers the class with MFC's run-time class system under schema 1, so an archive can create
// the display by its class when a document is read.
IMPLEMENT_SERIAL(CPvsTDisplay, CTrendDisplay, 1)

namespace
{
// Truncates toward zero; callers add 0.5 first to round a non-negative time, e.g. 12.6 + 0.5 =
// 13.1 gives 13, while -0.7 + 0.5 = -0.2 gives 0.
int WholePart(float v)
{
    return static_cast<int>(v);
}
} // namespace

// Made by the archive when a document is read: there is no table yet and no page is built until
// one is set.
CPvsTDisplay::CPvsTDisplay() : CTrendDisplay(kPvsTKind) {}

// The pane position goes into the table's display word before BuildPage runs, because BuildPage
// reads it back from there and clamps it.
CPvsTDisplay::CPvsTDisplay(CTable* table, int position, IDisplayDocument* document)
    : CTrendDisplay(kPvsTKind, table, document, position)
{
    if (table != nullptr)
        table->m_displayWords[PvsTWords::kPanePosition] = static_cast<uint32_t>(position);
    BuildPage();
}

// Closing keeps the legend's place in its record and frees the page's dynamic data set.
CPvsTDisplay::~CPvsTDisplay()
{
    ClosePage();
}

// The table's count is clamped to 0..kChannels, so loops over m_active and the slot arrays stay
// inside them even when the stored count word is out of range; with no table the count is 0.
int CPvsTDisplay::ActiveCount() const
{
    return Table() != nullptr ? std::clamp(Table()->m_activeCount, 0, static_cast<int>(CTable::kChannels))
                              : 0;
}

bool CPvsTDisplay::ChannelEnabled(int k) const
{
    // False for any index outside 0..ActiveCount()-1 as well as for a channel whose enabled word
    // is 0.
    return Table() != nullptr && k >= 0 && k < ActiveCount() && Table()->m_active[k].m_enabled != 0;
}

bool CPvsTDisplay::TraceShown(int k) const
{
    if (!ChannelEnabled(k))
        return false;
    // The channel's slot is its number minus one, clamped to the table's arrays: number 0 maps to
    // slot 0 and any number past kChannels to the last slot; the slot's flag says whether the
    // trace is drawn.
    const int slot = std::clamp(Table()->m_active[k].m_number - 1, 0, CTable::kChannels - 1);
    return Table()->m_flags[slot] != 0;
}

float CPvsTDisplay::SampleInterval() const
{
    // A schedule faster than a second still places samples; never a zero or negative step.
    const float interval = Table() != nullptr ? Table()->m_currentPeriod : 1.0f;
    // A period of 0.25 s is kept, while 0 or a negative period becomes 1 s, so the history end
    // (count × interval) and the cursor's tolerance stay positive.
    return interval > 0.0f ? interval : 1.0f;
}

// ---- Page

int CPvsTDisplay::BuildPage()
{
    // No table, no page; a display in this state is built later by another BuildPage call.
    CTable* t = Table();
    if (t == nullptr)
        return 0;
    // The layout list is rebuilt on every build, so it names only the legend and texts of the page
    // about to open.
    delete m_pLayoutItems;
    m_pLayoutItems = new CLayoutFile(this);
    // The page starts with no samples counted; ShowScanData and UpdateData count them again.
    m_nSampleCount = 0;
    // The position kept in the table is trusted only within 0..2; anything else falls back to 0.
    m_nPosition = static_cast<int32_t>(t->m_displayWords[PvsTWords::kPanePosition]);
    if (m_nPosition < 0 || m_nPosition > 2)
        m_nPosition = 0;
    m_bHasData = 0;

    // Without a window to host the page, the counters above stay reset and no graph is made.
    CView* view = FindDisplayView(m_pDocument);
    if (view == nullptr || view->GetSafeHwnd() == NULL)
        return 0;

    MakePageName();
    kel::AppendToField(m_szPageName, "PvsT"); // the page name is made to hold its kind's word
    // The graph's name is the page name with ".PvsT#1" after it; snprintf truncates it to the
    // buffer if the page name is long.
    std::snprintf(m_szGraphName, sizeof m_szGraphName, "%s.PvsT#1", m_szPageName);
    // The step between screen points comes from the table's run window, before the painter reads
    // the table.
    UpdateXStep();
    // The painter gives the trace this many samples per screen; a new trace shows live data.
    m_nTracePoints = std::max(2, t->m_timePoints);
    // A new page is in live view: no history view shown and no held samples.
    m_nHistoryShown = 0;
    m_bHolding = false;
    // The shown window is the run window rounded to whole seconds.
    m_nShownStart = static_cast<int>(std::lround(t->m_timeStart));
    m_nShownEnd = static_cast<int>(std::lround(t->m_timeSpan));

    // The painter and builder live only for this call; everything needed later is copied out of
    // the painter's objects below before they go.
    auto painter = std::make_unique<CPvsTGraphPainter>(t, m_szGraphName);
    painter->SetCursorStyle(DocumentCursorStyle());
    // The builder paints the window with the table's colour B1 and the plot with B2.
    auto builder = std::make_unique<CSingleGraphBuilder>(painter.get(), static_cast<COLORREF>(t->m_colorB1),
                                                         t->m_colorB2, 0);
    // On failure nothing has been copied from the painter and the page stays unbuilt; the caller
    // gets 0.
    if (!OpenGraphPage(view, *builder, WS_CLIPSIBLINGS))
        return 0;

    // The object ids are kept as members because every later call (layout, editors, cursor)
    // addresses the chart's objects by them; grids 0 and 1 are the value axis's major and minor, 2
    // and 3 the time axis's.
    const PvsTGraphObjects& p = painter->Objects();
    m_graphTitle = p.m_plot.title;
    m_trace = p.m_trace;
    m_xLabels = p.m_plot.xLabels;
    m_yLabels = p.m_plot.yLabels;
    m_titleText = p.m_plot.xCaption;
    m_unitsText = p.m_plot.yCaption;
    m_xAxis = p.m_plot.xAxis;
    m_yAxis = p.m_plot.yAxis;
    m_grids[0] = p.m_plot.yGrids[0];
    m_grids[1] = p.m_plot.yGrids[1];
    m_grids[2] = p.m_plot.xGrids[0];
    m_grids[3] = p.m_plot.xGrids[1];
    m_legend = p.m_legend;
    m_infoText = p.m_infoText;
    m_alarmMessage = p.m_alarmMessage;
    m_pressureCaption = p.m_pressureCaption;
    m_dataCursor = p.m_dataCursor;
    m_nIndicatorA = p.m_leds[0];
    m_nIndicatorB = p.m_leds[1];
    // Both indicator lamps start hidden.
    HideIndicator(m_nIndicatorA);
    HideIndicator(m_nIndicatorB);
    m_nDataSet = p.m_nDataSet;
    // The plot rectangle is held as left, right, bottom, top (the order ArrangeLabels writes
    // back).
    std::memcpy(m_plotArea, p.m_plotArea, sizeof m_plotArea);

    if (m_legend != 0)
    {
        // The legend's record lives as long as the page; the program places the legend until
        // the user drags it.
        if (m_pLegendLayout == nullptr)
        {
            // The legend's record is created once, taking the legend's first look from the graph;
            // later pages reuse it.
            m_pLegendLayout = new CLegendSettings(0, m_legend);
            m_pLegendLayout->Capture(m_pGraph);
            m_pLegendLayout->ShowPlaced();
        }
        // Each page gets a new legend object id, so the record is pointed at it before putting the
        // legend back.
        m_pLegendLayout->SetObject(m_legend);
        m_pLegendLayout->ReturnToPlace(m_pGraph); // where the last page's legend stood
        // The legend's title is shown only while the data cursor is shown.
        WGShowLegendTitle(m_pGraph, m_legend, m_bCursorShown);
        WGSetLegendTitle(m_pGraph, m_legend, "Time");
        WGEnableObjActivation(m_pGraph, m_legend, TRUE);
        m_pLayoutItems->AddLegend(m_legend, m_pLegendLayout);
    }
    // The two captions and the graph title can be clicked, which routes to EditTextObject, and the
    // layout list arranges them.
    for (uint16_t object : {m_titleText, m_unitsText, m_graphTitle})
    {
        WGEnableObjActivation(m_pGraph, object, TRUE);
        m_pLayoutItems->AddText(object);
    }
    // The cursor returns to the time it last read, visible only if the cursor was on.
    WGMoveDataCursor(m_pGraph, m_dataCursor, m_fCursorTime, 0.0f, m_bCursorShown ? TRUE : FALSE);
    // Axis and grid lines the user chose replace the painter's defaults; without a choice the
    // painter's lines stay.
    ApplyChosenAxisLines();
    m_readoutRooms.clear();
    // Room for the widest date and time text is reserved, so the row of texts above the plot keeps
    // its layout as the info text changes.
    KeepRoom(m_infoText, "Mmm 00, 0000  00:00:00 PM");
    // The labels are arranged first because ApplyXRange spaces the time ticks by the plot width
    // this leaves in m_plotArea.
    ArrangeLabels();
    // The time ticks as wide as their labels need.
    ApplyXRange(static_cast<float>(t->m_timeStart), t->m_timeSpan);
    // Marks the legend lines and sets each trace's line style from the channels' shown flags.
    RefreshReadout();
    return 1;
}

int CPvsTDisplay::ClosePage()
{
    // The data set number is read before the base class closes the page, so the set can still be
    // freed afterwards.
    const int slot = m_nDataSet;
    // The legend's place is kept only while its graph is still valid, so the next page can put it
    // back where it stood.
    if (m_pLegendLayout != nullptr && m_pGraph != nullptr && WGIsDescValid(m_pGraph))
        m_pLegendLayout->KeepPlace(m_pGraph);
    // If the page could not be closed the data set is left as it is and 0 is returned.
    if (!CPageDisplay::ClosePage())
        return 0;
    if (slot != 0)
        WRFreeDynDataSet(slot);
    // Zeroing the number means a second close, e.g. from the destructor after an earlier close,
    // frees nothing more.
    m_nDataSet = 0;
    return 1;
}

int CPvsTDisplay::RefreshReadout()
{
    if (m_pGraph == nullptr || Table() == nullptr)
        return 0;
    // Legend lines count only enabled channels (numbered from 1), while trace lines are addressed
    // by the channel index k.
    int line = 0;
    for (int k = 0; k < ActiveCount(); ++k)
    {
        if (!ChannelEnabled(k))
            continue;
        const int slot = SlotOf(k);
        if (m_legend != 0)
            WGMarkLineLegend(m_pGraph, m_legend, line + 1, Table()->m_flags[slot] ? 1 : 0);
        // A hidden channel keeps its samples but draws no line.
        if (m_trace != 0)
            WGChangeLineStyle(m_pGraph, m_trace, Table()->m_flags[slot] ? Table()->m_channelWords2[slot] : 5,
                              k);
        ++line;
    }
    // The legend is arranged again because its marks may change its size, then the whole graph
    // repaints.
    ArrangeLegend(1);
    WGRedrawGraph(m_pGraph, TRUE);
    return 0;
}

void CPvsTDisplay::ArrangeLabels()
{
    if (m_pGraph == nullptr || Table() == nullptr)
        return;
    using L = CChartTextLayout;
    // All sizes are set through one layout helper so point sizes scale with the page.
    const CChartTextLayout layout(m_pGraph);

    // The time labels (eight characters each) grow or shrink a point at a time, within 5 to 10
    // points as large as the page makes them now, until a row of them fills the plot's width
    // without crowding it; the time caption follows them.
    if (m_xLabels != 0)
    {
        float lo = 0.0f, hi = 0.0f, intercept = 0.0f, tick = 0.0f;
        int minor = 0, style = 0;
        WGGetAxisRange(m_pGraph, m_xAxis, &lo, &hi, &intercept);
        WGGetAxisTicks(m_pGraph, m_xAxis, &tick, &minor, &style);
        // Number of tick labels in the time range: e.g. 0..60 with a 10 s tick gives 6; with no
        // tick 1 is assumed.
        const float count = tick > 0.0f ? (hi - lo) / tick : 1.0f;
        const int size = WGGetFontSize(m_pGraph, m_xLabels);
        // Ten digits at 0.8 of their width stand for an eight-character label: 6 labels of 0.1
        // digit width need 0.48 of the page.
        const float needed = count * layout.Measure(m_xLabels, "0123456789").width * 0.8f;
        const float plotWidth = m_plotArea[1] - m_plotArea[0];
        // A font the user chose keeps its size.
        int fitted = size;
        if (!PvsTWords::TimeLabelFontChosen(*Table()))
        {
            // One point per call: shrink while 85% of the need reaches the plot width, grow while
            // half of it is under the width; e.g. need 0.48 in a 0.8 plot grows the font (0.24 <
            // 0.8) until it reaches the scaled 10 points.
            if (needed * 0.85f >= plotWidth && size > layout.Scaled(5))
                fitted = size - 1;
            else if (needed * 0.5f < plotWidth && size < layout.Scaled(10))
                fitted = size + 1;
        }
        layout.SetSize(m_xLabels, fitted);
        // The time caption gets the same size as its labels.
        layout.SetSize(m_titleText, fitted);
    }

    // The texts around the plot in rows, the plot in the room they leave, the legend inside it.
    layout.SetSize(m_alarmMessage, WGGetFontSize(m_pGraph, m_pressureCaption));
    PlotTexts texts;
    texts.xLabels = m_xLabels;
    texts.yLabels = m_yLabels;
    texts.xAxis = m_xAxis;
    texts.yAxis = m_yAxis;
    texts.logY = PvsTWords::LogScale(*Table());
    texts.yTick = Table()->GetDisplayFloat(CTable::kWordPressureTick);
    texts.yMinor = PvsTWords::MinorTicks(*Table());
    // Rows above the plot: units at the left, the pressure caption with its message keeping
    // kValueRoom, the title centred, and the info text at the right keeping the room reserved for
    // it.
    texts.above = {{{m_unitsText}, L::kLeft},
                   {{m_pressureCaption, m_alarmMessage}, L::kLeft, kValueRoom},
                   {{m_graphTitle}, L::kCentre},
                   {{m_infoText}, L::kRight, RoomOf(m_infoText)}};
    texts.below = {{{m_titleText}, L::kCentre}};
    // The plot takes what the rows leave; its edges are stored in the left, right, bottom, top
    // order the rest of the display reads.
    const PlotRect plot = ArrangePlotTexts(layout, texts);
    m_plotArea[0] = plot.left;
    m_plotArea[1] = plot.right;
    m_plotArea[2] = plot.bottom;
    m_plotArea[3] = plot.top;
    if (m_legend != 0)
        layout.SetSize(m_legend, layout.Scaled(CPvsTGraphPainter::kLegendPoints));
    ArrangeLegend(1);
    // The whole graph window is invalidated without erasing its background.
    InvalidateRect(WGGetGraphWindow(m_pGraph), nullptr, FALSE);
}

void CPvsTDisplay::ApplyPressureTicks(float tick, int minor, int style)
{
    // The ticks take effect on the axis at once, even when the labels cannot be spaced yet.
    WGChangeAxisTicks(m_pGraph, m_yAxis, tick, minor, style);
    // Bottom minus top: the page's y runs downward, so a laid-out plot has a positive height.
    const float plotHeight = m_plotArea[2] - m_plotArea[3];
    if (Table() == nullptr || plotHeight <= 0.0f)
        return; // not laid out yet: the layout spaces them
    PlotTexts texts;
    texts.yLabels = m_yLabels;
    texts.yAxis = m_yAxis;
    texts.logY = PvsTWords::LogScale(*Table());
    texts.yTick = tick;
    texts.yMinor = minor;
    // Value labels are spaced over the plot's height with the same tick, minor count and scale
    // type the axis now has.
    SpaceValueLabels(CChartTextLayout(m_pGraph), texts, plotHeight);
}

void CPvsTDisplay::ArrangeLegend(int /*how*/)
{
    if (m_pGraph == nullptr || m_legend == 0)
        return;
    CLegendSettings* s = m_pLegendLayout;
    // With the legend switched off or no record, the legend is only hidden or shown and redrawn;
    // no placement is done.
    if (!m_bLegendShown || s == nullptr)
    {
        WGShowObject(m_pGraph, m_legend, m_bLegendShown ? TRUE : FALSE);
        if (m_bLegendShown)
            WGRedrawObject(m_pGraph, m_legend, TRUE);
        return;
    }
    // Values read from a layout file are applied as they are; otherwise the legend starts from
    // what the graph shows (the user may have dragged it or changed its font). Whether it is shown
    // is the record's own (the layout hides it; the Legend toggle is handled above).
    if (!s->IsPending())
        s->Recapture(m_pGraph);
    // A record that says hidden hides the legend and drops any pending values, so a later call
    // starts again from the graph.
    if (!s->Look().m_bVisible)
    {
        WGShowObject(m_pGraph, m_legend, FALSE);
        s->DropPending();
        return;
    }
    float width = 0.0f, height = 0.0f;
    // The legend's box size comes from the chart for the record's orientation.
    WGCalculateAutomaticLegendBox(m_pGraph, m_legend, s->Look().m_nOrientation, &width, &height);
    const float left = m_plotArea[0], right = m_plotArea[1], bottom = m_plotArea[2], top = m_plotArea[3];
    const float margin = 0.01f;
    float x1 = s->Look().m_x1, y1 = s->Look().m_y1;
    // Automatic placement is recomputed on every call, so the legend follows the plot's corner
    // when the layout changes.
    if (s->Look().m_nAutoPlacement)
    {
        // Automatic: in the plot's upper right corner.
        x1 = right - margin - width;
        y1 = top + margin;
    }
    // Inside the plot area, as far as the legend fits in it.
    x1 = std::max(std::min(x1, right - width), left);
    y1 = std::max(std::min(y1, bottom - height), top);
    // Moved means any corner differs from the record's by more than 1e-4 of the page.
    const bool moved = std::fabs(x1 - s->Look().m_x1) > 1e-4f || std::fabs(y1 - s->Look().m_y1) > 1e-4f ||
                       std::fabs(x1 + width - s->Look().m_x2) > 1e-4f ||
                       std::fabs(y1 + height - s->Look().m_y2) > 1e-4f;
    // The record takes the final box and applies it to the graph, so it keeps the legend's place
    // for the next page.
    s->PlaceAt(x1, y1, x1 + width, y1 + height);
    s->Apply(m_pGraph);
    // A legend that changed its place or size leaves its old place to be painted again.
    if (moved)
        WGRedrawGraph(m_pGraph, FALSE);
    else
        WGRedrawObject(m_pGraph, m_legend, TRUE);
}

void CPvsTDisplay::ToggleLegend(int how)
{
    // Any non-zero value switches the legend on.
    m_bLegendShown = how ? 1 : 0;
    ArrangeLegend(1);
}

// ---- Data

void CPvsTDisplay::UpdateData(void* record, int /*arg*/)
{
    // The record holds n times followed by n values, one pair per active channel: 2n floats in
    // all.
    if (record == nullptr || Table() == nullptr)
        return;
    const int n = ActiveCount();
    const auto* r = static_cast<const float*>(record);
    // A counter below 1 marks a new run: the lists of the last run are dropped.
    if (m_nSampleCounter.load() < 1)
    {
        m_xValues.clear();
        m_channelValues.clear();
    }
    // The value lists are sized once per run to the active count at its start.
    if (m_channelValues.empty())
        m_channelValues.assign(static_cast<size_t>(n), {});
    // Without a live graph the sample is not recorded.
    if (m_pGraph == nullptr || !WGIsDescValid(m_pGraph))
        return;
    bool extreme = false;
    // Bounded by the list count too, since the lists were sized when the run started.
    for (int k = 0; k < n && k < static_cast<int>(m_channelValues.size()); ++k)
    {
        // Every channel's value is kept, also disabled ones, so indexes stay aligned with
        // m_xValues; only enabled channels move the extremes.
        const float v = r[n + k];
        m_channelValues[static_cast<size_t>(k)].push_back(v);
        if (!ChannelEnabled(k))
            continue;
        // One value either raises the maximum or lowers the minimum: after ClearData (min FLT_MAX,
        // max -FLT_MAX) a first sample only sets the maximum.
        if (v > m_fDataMax)
        {
            m_fDataMax = v;
            extreme = true;
        }
        else if (v < m_fDataMin)
        {
            m_fDataMin = v;
            extreme = true;
        }
    }
    // The sample's time is the record's first time.
    const float x = n > 0 ? r[0] : 0.0f;
    m_xValues.push_back(x);
    // A held history view keeps new samples off the trace; FeedHeldSamples sends them later.
    if (!HoldsNewSamples(m_xValues.size()))
        FeedTrace(r, m_xValues.size() - 1);
    // The count grows with each sample until it reaches the history's capacity, then stays there.
    if (m_nSampleCount != static_cast<int>(PvsTWords::HistoryCapacity(*Table())))
        ++m_nSampleCount;
    // The span of the history held, as a document file gives it back.
    Table()->SetDisplayFloat(PvsTWords::kHistoryStart, 0.0f);
    // E.g. 120 samples held at 0.5 s each gives a history end of 60 s.
    Table()->SetDisplayFloat(PvsTWords::kHistoryEnd, static_cast<float>(m_nSampleCount) * SampleInterval());
    m_bHasData = 1;
    // The value axis is rescaled only when a sample sets a new extreme, and not while the view is
    // held.
    if (extreme && !m_bHolding)
        AutoScale();
}

void CPvsTDisplay::FeedTrace(const float* record, size_t index)
{
    // The sample goes to the data set (when there is one), then the live window follows its index.
    if (m_nDataSet != 0)
        WRUpdateData(m_nDataSet, record, nullptr);
    MoveLiveWindow(index);
}

void CPvsTDisplay::FeedHeldSamples(size_t from)
{
    const int n = ActiveCount();
    // Records are rebuilt from the lists in the layout UpdateData receives: n times, then n
    // values.
    std::vector<float> record(static_cast<size_t>(2 * n));
    for (size_t i = from; i < m_xValues.size(); ++i)
    {
        for (int k = 0; k < n; ++k)
        {
            const std::vector<float>* values = k < static_cast<int>(m_channelValues.size())
                                                   ? &m_channelValues[static_cast<size_t>(k)]
                                                   : nullptr;
            record[static_cast<size_t>(k)] = m_xValues[i];
            // A list shorter than the times gives 0 for the samples it lacks.
            record[static_cast<size_t>(n + k)] =
                values != nullptr && i < values->size() ? (*values)[i] : 0.0f;
        }
        FeedTrace(record.data(), i);
    }
    // One rescale after all held samples are fed, rather than one per sample.
    AutoScale();
}

int CPvsTDisplay::ReadData(float* values, int capacity)
{
    // Called off the page thread, the same call runs on the page's thread and its result is
    // returned.
    if (!OnPageThread())
        return OnPageThreadOf(m_pPage, [&] { return ReadData(values, capacity); });
    const int n = ActiveCount();
    // With no buffer, no channel or no room for one sample per channel, only the count is
    // returned.
    if (values == nullptr || n == 0 || capacity < n)
        return m_nSampleCount;
    // Each channel gets an equal stretch of the buffer, channel k at k × perChannel: capacity 3000
    // with 3 channels gives 1000 slots each, filled with the newest min(1000, count) samples.
    const int perChannel = capacity / n;
    const int back = std::min(perChannel, m_nSampleCount);
    if (m_nDataSet == 0 || m_bHolding)
    {
        // No page (a loaded document not shown yet), or a held view whose newest samples have not
        // reached the trace: the samples held are the run's lists.
        for (int k = 0; k < n && k < static_cast<int>(m_channelValues.size()); ++k)
        {
            const auto& list = m_channelValues[static_cast<size_t>(k)];
            const int have = std::min(back, static_cast<int>(list.size()));
            // The newest samples of the list are copied; a list shorter than the count leaves the
            // rest of its stretch untouched.
            std::copy(list.end() - have, list.end(), values + static_cast<size_t>(k) * perChannel);
        }
        return m_nSampleCount;
    }
    // The values are read from the data set's history, value column n + k.
    for (int k = 0; k < n; ++k)
        WRGetHistData(m_nDataSet, n + k, values + static_cast<size_t>(k) * perChannel,
                      static_cast<UINT>(back), back);
    return m_nSampleCount;
}

BOOL CPvsTDisplay::GetLastData(float* values)
{
    // Runs on the page thread like ReadData.
    if (!OnPageThread())
        return OnPageThreadOf(m_pPage, [&] { return GetLastData(values); });
    // Reports success without writing anything when there is no buffer or no data set.
    if (values == nullptr || m_nDataSet == 0)
        return 1;
    if (m_bHolding && !m_xValues.empty())
    {
        // The newest sample has not reached the trace's set: it is the lists' last.
        const int n = std::min(ActiveCount(), static_cast<int>(m_channelValues.size()));
        for (int k = 0; k < n; ++k)
        {
            const auto& list = m_channelValues[static_cast<size_t>(k)];
            values[k] = m_xValues.back();
            values[n + k] = list.empty() ? 0.0f : list.back();
        }
        return 1;
    }
    // Receives the data set's previous values, sized for the largest record; they are not used.
    float previous[2 * CTable::kChannels] = {};
    WRGetLastData(m_nDataSet, values, previous);
    return 1;
}

BOOL CPvsTDisplay::ClearData()
{
    // Runs on the page thread like ReadData.
    if (!OnPageThread())
        return OnPageThreadOf(m_pPage, [this] { return ClearData(); });
    // The history view is left first, so the reset below applies to the live trace.
    LeaveHistoryView();
    if (m_pGraph != nullptr && m_trace != 0)
        WRResetScroll(m_pGraph, m_trace);
    if (m_nDataSet != 0)
        WRResetHistBuffer(m_nDataSet);
    m_nSampleCount = 0;
    m_bHasData = 0;
    if (Table() != nullptr)
    {
        // The run window returns to defaults: start 0, default points per screen at 1 s each, so
        // the span ends at the default point count in seconds.
        Table()->m_timeStart = 0;
        Table()->m_timePoints = CTable::kDefaultTimePoints;
        Table()->SetDisplayFloat(PvsTWords::kPointTime, 1.0f);
        Table()->m_timeSpan = 1.0f * CTable::kDefaultTimePoints;
        Table()->SetDisplayFloat(PvsTWords::kHistoryStart, 0.0f);
        Table()->SetDisplayFloat(PvsTWords::kHistoryEnd, 0.0f);
    }
    // Extremes are reset so the next samples count as new extremes and rescale the axis.
    m_fDataMin = FLT_MAX;
    m_fDataMax = -FLT_MAX;
    return 1;
}

void CPvsTDisplay::Replay(const float* times, const float* const* channels, int count)
{
    const int n = ActiveCount();
    // At least two floats even when no channel is active, so the record always has a buffer.
    std::vector<float> record(static_cast<size_t>(std::max(2, 2 * n)), 0.0f);
    for (int i = 0; i < count; ++i)
    {
        for (int k = 0; k < n; ++k)
        {
            record[static_cast<size_t>(k)] = times[i];
            record[static_cast<size_t>(n + k)] = channels[k][i];
        }
        // Each stored sample goes straight into the data set; the live window and scale are not
        // touched here.
        if (m_nDataSet != 0)
            WRUpdateData(m_nDataSet, record.data(), nullptr);
    }
}

void CPvsTDisplay::FreeLoadBuffers()
{
    // Drops the loaded buffers once their samples have been replayed, or when there is nothing to
    // replay.
    m_loadBuffers.clear();
}

BOOL CPvsTDisplay::ShowScanData(const float* values)
{
    // Runs on the page thread like ReadData.
    if (!OnPageThread())
        return OnPageThreadOf(m_pPage, [&] { return ShowScanData(values); });
    // A single scan replaces what is shown: the data is cleared and the one record fed.
    if (values != nullptr)
    {
        ClearData();
        if (m_nDataSet != 0)
            WRUpdateData(m_nDataSet, values, nullptr);
        m_bHasData = 1;
        return 1;
    }
    const int n = ActiveCount();
    // Loaded samples are replayed only when there is a buffer for each active channel.
    if (m_nStoredCount > 0 && static_cast<int>(m_loadBuffers.size()) >= n)
    {
        std::vector<const float*> channels;
        for (int k = 0; k < n; ++k)
            channels.push_back(m_loadBuffers[static_cast<size_t>(k)].get());
        // The stored times came back with the values (the lists hold as many of each).
        if (m_xValues.size() >= static_cast<size_t>(m_nStoredCount))
            Replay(m_xValues.data() + (m_xValues.size() - m_nStoredCount), channels.data(), m_nStoredCount);
        m_nSampleCount = m_nStoredCount;
        m_bHasData = 1;
    }
    else
    {
        // Nothing loaded: the display shows no data.
        m_bHasData = 0;
        m_nSampleCount = 0;
    }
    // The buffers are freed whether or not they were replayed.
    FreeLoadBuffers();
    return 1;
}

BOOL CPvsTDisplay::ShowInfoText(int show, LPCTSTR text)
{
    // Shows or hides the info text with the given text.
    return SetInfoText(m_infoText, show, text);
}

BOOL CPvsTDisplay::UpdateAlarmMessage(float* value, LPCTSTR text)
{
    // Sends the alarm message with the data set and the display's message state member.
    return SetPressureMessage(m_alarmMessage, m_nDataSet, m_nMessageState, value, text);
}

int CPvsTDisplay::HasTotalPressure()
{
    // Asks the table's display words whether the total pressure is shown.
    return PvsTWords::TotalShownIn(Table());
}

void CPvsTDisplay::ToggleTotalPressure()
{
    ::ToggleTotalPressure(Table(), m_pGraph, m_pressureCaption, m_alarmMessage);
    ArrangeLabels();
}

int CPvsTDisplay::EditTextObject(GrDesc* graph, int object)
{
    if (graph != m_pGraph || m_pGraph == nullptr)
        return 0;
    // A click on no object is not handled.
    if (object == 0)
        return 0;
    // The info text counts as handled but has no editor.
    if (object == m_infoText)
        return 1;
    // Each clickable text has its own action; the units caption runs the units command.
    if (object == m_graphTitle)
        EditGraphTitle();
    else if (object == m_pressureCaption)
        ToggleTotalPressure();
    else if (object == m_titleText)
        EditTitleText();
    else if (object == m_unitsText)
        RunUnitsCommand();
    else
        return 0;
    return 1;
}

int CPvsTDisplay::EditMessageObject(GrDesc* graph, int object)
{
    // Only the alarm message is handled here; a click on it toggles the total pressure like a
    // click on its caption.
    if (graph != m_pGraph || m_pGraph == nullptr || object != m_alarmMessage)
        return 0;
    ToggleTotalPressure();
    return 1;
}

void CPvsTDisplay::EditTotalPressure()
{
    // Goes through the same path as a click on the pressure caption.
    EditTextObject(m_pGraph, m_pressureCaption);
}

void CPvsTDisplay::EditWindowBackground()
{
    // Nothing changes unless a colour is picked for B1.
    if (Table() == nullptr || !PickBackground(Table()->m_colorB1, FALSE) || m_pGraph == nullptr)
        return;
    // The lamps sit on the window background.
    for (uint16_t lamp : {m_nIndicatorA, m_nIndicatorB})
        if (lamp != 0)
            WRChangeButtonColor(m_pGraph, lamp, static_cast<COLORREF>(Table()->m_colorB1), 0);
    WGRedrawGraph(m_pGraph, FALSE);
}

void CPvsTDisplay::SetCursorProperties()
{
    // Applies the document's cursor style to this display's data cursor.
    ApplyCursorStyle(m_dataCursor, true);
}

// ---- Scales

int CPvsTDisplay::IsLogScale()
{
    // 1 for a logarithmic value axis, 0 otherwise or without a table.
    return Table() != nullptr && PvsTWords::LogScale(*Table()) ? 1 : 0;
}

int CPvsTDisplay::SetLogScale(int log)
{
    if (Table() == nullptr)
        return 0;
    CTable& t = *Table();
    // The choice is stored before the range is fitted, so the table's words and range agree.
    t.m_displayWords[PvsTWords::kLogScale] = log ? 1 : 0;
    float top = t.m_axisTop, bottom = t.m_axisBottom;
    // A log axis cannot show values at or below zero, so the range is fitted for it with the
    // table's default top.
    if (log)
        FitLogRange(bottom, top, PvsTWords::DefaultTop(t));
    t.m_axisTop = top;
    t.m_axisBottom = bottom;
    if (m_pGraph == nullptr)
        return 1;
    // The range is set before and again after the scale changes, since the chart may treat the
    // same range differently on each scale.
    WGChangeAxisRange(m_pGraph, m_yAxis, bottom, top, FALSE);
    WGChangeAxisScale(m_pGraph, m_yAxis, log ? 1 : 0, FALSE);
    // The tick is recomputed for the new span, or kept when automatic ticks are off, and stored
    // back in the table.
    const float tick = ValueTickFor(top - bottom, t.GetDisplayFloat(CTable::kWordPressureTick),
                                    t.m_displayWords[PvsTWords::kTickAuto] != 0);
    t.SetDisplayFloat(CTable::kWordPressureTick, tick);
    WGChangeAxisRange(m_pGraph, m_yAxis, bottom, top, FALSE);
    float intercept = 0.0f;
    // The range the chart settled on is read back for the time axis's crossing point; the table
    // keeps the values set above.
    WGGetAxisRange(m_pGraph, m_yAxis, &bottom, &top, &intercept);
    ApplyPressureTicks(tick, PvsTWords::MinorTicks(t), PvsTWords::TickStyle(t));
    WGChangeAxisIntercept(m_pGraph, m_xAxis, bottom, TRUE);
    return 1;
}

int CPvsTDisplay::AutoScale()
{
    // Without data, a graph or a table there is nothing to scale; this still counts as success.
    if (!m_bHasData || m_pGraph == nullptr || Table() == nullptr)
        return 1;
    float xMin = 0.0f, xMax = 0.0f, intercept = 0.0f;
    WGGetAxisRange(m_pGraph, m_xAxis, &xMin, &xMax, &intercept);
    // The samples in view, found by their times (the sample interval may be below a second).
    size_t first = 0, last = 0;
    // The window's samples as an index range, the last index excluded by the loop below.
    SamplesWithin(xMin, xMax, &first, &last);
    float top = -FLT_MAX, bottom = FLT_MAX;
    bool counted = false;
    // Only drawn traces count; hidden channels keep their samples but do not steer the scale.
    for (int k = 0; k < ActiveCount() && k < static_cast<int>(m_channelValues.size()); ++k)
    {
        if (!TraceShown(k))
            continue;
        const auto& values = m_channelValues[static_cast<size_t>(k)];
        const size_t end = std::min(last, values.size());
        for (size_t i = first; i < end; ++i)
        {
            top = std::max(top, values[i]);
            bottom = std::min(bottom, values[i]);
            counted = true;
        }
    }
    // No shown sample in view: the range stays as it is.
    if (!counted)
        return 1;
    const bool log = WGGetAxisScale(m_pGraph, m_yAxis) == 1;
    if (log)
    {
        float lower = bottom, upper = top;
        // On a log axis the found extremes are rounded by RoundAxisRange; the range stays
        // unrounded when it fails.
        if (RoundAxisRange(bottom, top, &lower, &upper, -13))
        {
            bottom = lower;
            top = upper;
        }
    }
    // A zero top or a flat or reversed range leaves the axis as it is.
    if (top == 0.0f || top <= bottom)
        return 1;
    // A bottom below -1 snaps to 0.
    if (bottom < -1.0f)
        bottom = 0.0f;
    const float span = std::fabs(top - bottom);
    if (!log)
    {
        // Linear axes get 5% room above and 2% below: 10..110 (span 100) becomes 8..115.
        top += 0.05f * span;
        bottom -= 0.02f * span;
    }
    else
    {
        // A log axis with a negative top is left as it is and 0 returned; a negative bottom
        // becomes 0.
        if (top < 0.0f)
            return 0;
        if (bottom < 0.0f)
            bottom = 0.0f;
    }
    Table()->m_axisTop = top;
    Table()->m_axisBottom = bottom;
    // The tick is a tenth of the range: 8..115 gives 10.7.
    const float tick = 0.1f * std::fabs(top - bottom);
    Table()->SetDisplayFloat(CTable::kWordPressureTick, tick);
    if (!WGChangeAxisRange(m_pGraph, m_yAxis, bottom, top, FALSE))
        return 0;
    // The time axis crosses at the new bottom so it stays at the plot's foot.
    WGChangeAxisIntercept(m_pGraph, m_xAxis, bottom, TRUE);
    // Four minor ticks, style 1, for an automatic scale.
    ApplyPressureTicks(tick, 4, 1);
    WGRedrawGraph(m_pGraph, FALSE);
    // The cursor readout is refreshed for the new scale.
    MoveCursor();
    return 1;
}

int CPvsTDisplay::ApplyXRange(float from, float to)
{
    // Both ends are rounded to whole seconds; an empty or reversed window is refused with 0.
    const float lo = static_cast<float>(WholePart(from + 0.5f));
    const float hi = static_cast<float>(WholePart(to + 0.5f));
    if (hi <= lo || m_pGraph == nullptr)
        return 0;
    const float span = hi - lo;
    // The P-vs-T display's rule: the tick that divides the range best among those whose labels
    // still fit half the plot width, a label eight characters wide; the room left keeps them apart.
    const float labelWidth = TimeDigitsWidth() * 0.8f;
    const float plotWidth = m_plotArea[1] - m_plotArea[0];
    float tick = span, best = -FLT_MAX;
    // Each divisor d gives a whole-second tick; the search stops at a tick under 1 s or when d + 1
    // labels outgrow half the plot. Score d − 2 × remainder, ties to the larger d: span 60 with
    // room for 8 labels scores d = 6 (tick 10) at 6 and d = 7 (tick 8, 4 s left over) at −1, so
    // the tick is 10.
    for (int d = 1; d <= 50; ++d)
    {
        const float candidate = static_cast<float>(WholePart(span / static_cast<float>(d)));
        if (candidate < 1.0f || labelWidth * static_cast<float>(d + 1) > 0.5f * plotWidth)
            break;
        const float leftOver = static_cast<float>(d) - 2.0f * (span - candidate * static_cast<float>(d));
        if (leftOver >= best)
        {
            best = leftOver;
            tick = candidate;
        }
    }
    // A window so small that no divisor fits still gets a 1 s tick.
    tick = std::max(1.0f, tick);
    if (!WGChangeAxisRange(m_pGraph, m_xAxis, lo, hi, FALSE))
        return 0;
    // Whole-second ticks without minor ticks, in tick style 3.
    WGChangeAxisTicks(m_pGraph, m_xAxis, tick, 0, 3);
    // The value axis crosses at the window's start so it stays at the plot's left edge.
    WGChangeAxisIntercept(m_pGraph, m_yAxis, lo, TRUE);
    // The shown window is recorded, and the value axis fitted to the samples now in view.
    KeepShownRange(lo, hi);
    AutoScale();
    WGRedrawGraph(m_pGraph, FALSE);
    return 1;
}

void CPvsTDisplay::StartZoom(HWND graphWindow, int /*x*/, int /*y*/)
{
    // Zoom works on both axes of this graph.
    WGStartZoom(graphWindow, m_xAxis, m_yAxis, 0x204, TRUE);
}

void CPvsTDisplay::UpdateXStep()
{
    if (Table() == nullptr)
        return;
    const int points = Table()->m_timePoints;
    // One point per screen has no step; take the whole span for it.
    const float span = Table()->m_timeSpan - static_cast<float>(Table()->m_timeStart);
    // Step from start to end over points − 1 gaps: 0..100 s at 101 points gives 1 s.
    m_fXStep = points > 1 ? span / static_cast<float>(points - 1) : span;
}

int CPvsTDisplay::OnUnitsChanged(int /*flag*/)
{
    if (m_pGraph == nullptr || Table() == nullptr)
        return 0;
    // A user unit retitles the caption "Ref Pressure"; otherwise it reads "Total Pressure".
    CUnits* units = Table()->m_pUnits;
    WGChangeString(m_pGraph, m_pressureCaption,
                   units != nullptr && units->IsUserUnit() ? "Ref Pressure" : "Total Pressure", 0);
    if (units != nullptr)
        WGChangeString(m_pGraph, m_unitsText, units->m_szLabel, 0);
    // The table's range, already in the new unit, goes back to the axis, with its ticks and
    // crossing point.
    if (!WGChangeAxisRange(m_pGraph, m_yAxis, Table()->m_axisBottom, Table()->m_axisTop, FALSE))
        return 0;
    ApplyPressureTicks(Table()->GetDisplayFloat(CTable::kWordPressureTick), PvsTWords::MinorTicks(*Table()),
                       PvsTWords::TickStyle(*Table()));
    WGChangeAxisIntercept(m_pGraph, m_xAxis, Table()->m_axisBottom, TRUE);
    // The held samples are converted and replayed in the new unit.
    ResetHistory();
    return 1;
}

// ---- The trend's hooks

void CPvsTDisplay::SelectTimeLabelFont()
{
    if (Table() == nullptr)
        return;
    // The block chosen by the table's words supplies face, size, style and colour; words 2, 0 and
    // 1 are colour, size and style.
    const CTable::FontBlock& f = Table()->m_fonts[PvsTWords::TimeLabelFont(*Table())];
    WGSetTextByName(f.words[2], f.face, f.words[0], f.words[1]);
}

float CPvsTDisplay::RunStart() const
{
    // The run window starts at the table's time start.
    return Table() != nullptr ? static_cast<float>(Table()->m_timeStart) : 0.0f;
}

float CPvsTDisplay::RunEnd() const
{
    // The table's time span holds the run window's end time, not its length.
    return Table() != nullptr ? Table()->m_timeSpan : 0.0f;
}

void CPvsTDisplay::SetRunEnd(float end)
{
    if (Table() != nullptr)
        Table()->m_timeSpan = end;
}

void CPvsTDisplay::CrossValueAxes(float start, float /*end*/)
{
    // The value axis crosses the time axis at the window's start; the end is not needed.
    WGChangeAxisIntercept(m_pGraph, m_yAxis, start, TRUE);
}

int CPvsTDisplay::ScreenLength() const
{
    // Points per screen, as kept in the table.
    return Table() != nullptr ? Table()->m_timePoints : 0;
}

std::vector<float> CPvsTDisplay::HistoryTimes()
{
    // The newest m_nSampleCount times, a negative count read as 0 and the count capped at the
    // times held.
    const size_t held = std::min(static_cast<size_t>(std::max(m_nSampleCount, 0)), m_xValues.size());
    return std::vector<float>(m_xValues.end() - static_cast<long>(held), m_xValues.end());
}

void CPvsTDisplay::ResetHistory()
{
    if (m_pGraph == nullptr || Table() == nullptr)
        return;
    // The history view is left and the trace and data set emptied before the samples are fed
    // again.
    LeaveHistoryView();
    WRResetScroll(m_pGraph, m_trace);
    if (m_nDataSet != 0)
        WRResetHistBuffer(m_nDataSet);
    const int n = std::min(ActiveCount(), static_cast<int>(m_channelValues.size()));
    size_t count = m_xValues.size();
    std::vector<const float*> channels;
    for (int k = 0; k < n; ++k)
    {
        auto& values = m_channelValues[static_cast<size_t>(k)];
        // Converts every held value in place, so each call converts once more; it belongs right
        // after a change of units.
        if (Table()->m_pUnits != nullptr)
            for (float& v : values)
                Table()->m_pUnits->Convert(v);
        // Only as many samples as the shortest list and the times all hold are replayed.
        count = std::min(count, values.size());
        channels.push_back(values.data());
    }
    if (n > 0)
        Replay(m_xValues.data(), channels.data(), static_cast<int>(count));
}

// ---- Cursor

void CPvsTDisplay::ToggleCursor()
{
    if (m_pGraph == nullptr)
        return;
    // The flip is mirrored in the class-wide flag.
    m_bCursorShown = m_bCursorShown ? 0 : 1;
    WGMoveDataCursor(m_pGraph, m_dataCursor, 0.0f, 0.0f, m_bCursorShown ? TRUE : FALSE);
    if (m_legend != 0)
        WGShowLegendTitle(m_pGraph, m_legend, m_bCursorShown);
    s_bCursorShownGlobal = m_bCursorShown;
    if (!m_bCursorShown)
    {
        // With the cursor off, the legend lines return to the enabled channels' gas names.
        int line = 0;
        for (int k = 0; k < ActiveCount(); ++k)
            if (ChannelEnabled(k) && m_legend != 0)
                WGChangeString(m_pGraph, m_legend, Table()->m_active[k].m_szGasName, line++);
        if (m_legend != 0)
            WGRedrawObject(m_pGraph, m_legend, TRUE);
        return;
    }
    // With the cursor on, the legend's title reads "Time" until the first reading replaces it.
    if (m_legend != 0)
        WGSetLegendTitle(m_pGraph, m_legend, "Time");
    // The cursor is placed at the mouse; when the mouse is outside the time window the legend is
    // still arranged.
    if (!TrackMouseCursor(m_pGraph, 1, 0))
        ArrangeLegend(1);
}

int CPvsTDisplay::TrackMouseCursor(GrDesc* graph, int fromMouse, int step)
{
    if (graph != m_pGraph || m_pGraph == nullptr || Table() == nullptr)
        return 0;
    float time = m_fCursorTime;
    // Without the mouse, the stored time and pending step move the cursor.
    int moveBy = m_nCursorStep;
    if (fromMouse)
    {
        float y = 0.0f;
        WGGetMousePos(m_pGraph, m_xAxis, m_yAxis, &time, &y);
        moveBy = step;
    }
    float lo = 0.0f, hi = 0.0f, intercept = 0.0f;
    WGGetAxisRange(m_pGraph, m_xAxis, &lo, &hi, &intercept);
    // A time more than half a second outside the window is ignored.
    if (time < lo - 0.5f || time > hi + 0.5f)
        return 0;
    // The nearest held sample, then the step.
    const auto it = std::lower_bound(m_xValues.begin(), m_xValues.end(), time);
    long index = static_cast<long>(it - m_xValues.begin());
    if (index > 0 && (index == static_cast<long>(m_xValues.size()) ||
                      std::fabs(m_xValues[static_cast<size_t>(index - 1)] - time) <=
                          std::fabs(m_xValues[static_cast<size_t>(index)] - time)))
        --index;
    // The step moves whole samples from the nearest one.
    index += moveBy;
    bool held = index >= 0 && index < static_cast<long>(m_xValues.size());
    // Past either end of the samples held, the cursor reads nothing there.
    if (held && moveBy == 0 &&
        std::fabs(m_xValues[static_cast<size_t>(index)] - time) > SampleInterval() * 0.5f + 0.5f)
        held = false;
    // An unheld cursor stays at the pointer's time and reads 0 for each channel.
    const float at = held ? m_xValues[static_cast<size_t>(index)] : time;
    m_fCursorTime = at;
    // A pending step is used only once.
    m_nCursorStep = 0;
    WGMoveDataCursor(m_pGraph, m_dataCursor, at, 0.0f, TRUE);
    if (m_legend != 0)
    {
        // The title gets the cursor's time, formatted into 40 characters at most.
        char title[40];
        FormatCursorTime(title, sizeof title, at);
        WGSetLegendTitle(m_pGraph, m_legend, title);
        int line = 0;
        for (int k = 0; k < ActiveCount(); ++k)
        {
            if (!ChannelEnabled(k))
                continue;
            float value = 0.0f;
            if (held && k < static_cast<int>(m_channelValues.size()) &&
                index < static_cast<long>(m_channelValues[static_cast<size_t>(k)].size()))
                value = m_channelValues[static_cast<size_t>(k)][static_cast<size_t>(index)];
            char text[64];
            // Each enabled channel's line reads its value in two-decimal exponent form followed by
            // its gas name.
            std::snprintf(text, sizeof text, "%1.2e %s", static_cast<double>(value),
                          Table()->m_active[k].m_szGasName);
            WGChangeString(m_pGraph, m_legend, text, line++);
        }
    }
    ArrangeLegend(1);
    return 1;
}

// ---- Document file

float* CPvsTDisplay::NewBuffer(size_t count)
{
    // A zeroed buffer, or null when memory runs out; both callers check for null.
    return new (std::nothrow) float[count]();
}

void CPvsTDisplay::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        const int n = ActiveCount();
        // Only samples whose times are held are stored; without a table none are.
        m_nStoredCount =
            Table() != nullptr ? std::min(m_nSampleCount, static_cast<int>(m_xValues.size())) : 0;
        // Layout: the table object, the count, count values per channel in channel order, then
        // count times, then the base display's data.
        ar.WriteObject(Table());
        ar << static_cast<LONG>(m_nStoredCount);
        if (m_nStoredCount > 0)
        {
            const unsigned capacity = PvsTWords::HistoryCapacity(*Table());
            // The buffer gives each channel the whole capacity, so ReadData places channel k at k
            // × capacity.
            std::unique_ptr<float[]> history(NewBuffer(static_cast<size_t>(capacity) * n));
            if (!history)
            {
                // The save stops with an exception rather than writing a file without the samples.
                AfxMessageBox("Problem allocating PvsT buffers", MB_ICONSTOP);
                // A file without the display's samples is no saved document.
                AfxThrowMemoryException();
            }
            ReadData(history.get(), static_cast<int>(capacity) * n);
            for (int k = 0; k < n; ++k)
                for (int i = 0; i < m_nStoredCount; ++i)
                    ar << history[static_cast<size_t>(k) * capacity + i];
            // The history holds the newest samples of the run: their times are the lists' last ones.
            const size_t first = m_xValues.size() - static_cast<size_t>(m_nStoredCount);
            for (int i = 0; i < m_nStoredCount; ++i)
                ar << m_xValues[first + static_cast<size_t>(i)];
        }
        CDisplay::Serialize(ar);
        return;
    }
    CTable* table = nullptr;
    CArchiveFieldReads fields(ar);
    // The table is read through the field reader, which is committed only after every read.
    ReadSettingsReference(ar, fields, table, RUNTIME_CLASS(CTable));
    LONG stored = 0;
    ar >> stored;
    // Clamped like ActiveCount, since the table is not yet the display's.
    const int n = std::clamp(table->m_activeCount, 0, static_cast<int>(CTable::kChannels));
    // More samples than the history holds were never written by a store.
    if (stored < 0 || stored > static_cast<LONG>(PvsTWords::HistoryCapacity(*table)) ||
        (stored > 0 && n == 0))
        AfxThrowArchiveException(CArchiveException::badIndex, ar.GetFileName());
    std::vector<std::unique_ptr<float[]>> buffers;
    std::vector<std::vector<float>> channels(static_cast<size_t>(n));
    std::vector<float> xs;
    if (stored > 0)
    {
        for (int k = 0; k < n; ++k)
        {
            // Each channel's values go both into a buffer kept for ShowScanData's replay and into
            // its run list.
            buffers.emplace_back(NewBuffer(static_cast<size_t>(stored)));
            if (!buffers.back())
            {
                AfxMessageBox("Problem allocating PvsT buffers", MB_ICONSTOP);
                AfxThrowMemoryException();
            }
            auto& list = channels[static_cast<size_t>(k)];
            list.resize(static_cast<size_t>(stored));
            for (LONG i = 0; i < stored; ++i)
            {
                ar >> buffers.back()[i];
                list[static_cast<size_t>(i)] = buffers.back()[i];
            }
        }
        xs.resize(static_cast<size_t>(stored));
        for (float& x : xs)
            ar >> x;
    }
    // The table becomes the display's only after all reads succeed; an exception before this
    // leaves m_pSettings as it was.
    CDisplay::Serialize(ar);
    fields.Commit();
    m_pSettings = table;
    m_nStoredCount = static_cast<int>(stored);
    m_nSampleCount = m_nStoredCount;
    if (stored > 0)
    {
        const float interval = SampleInterval();
        // The screen grows to hold every stored sample: 800 samples at 0.5 s in a 500-point screen
        // give 800 points and a 400 s window.
        if (table->m_timePoints < stored)
            table->m_timePoints = static_cast<int32_t>(stored);
        table->m_timeStart = 0;
        table->m_timeSpan = static_cast<float>(table->m_timePoints) * interval;
        table->SetDisplayFloat(PvsTWords::kHistoryStart, 0.0f);
        table->SetDisplayFloat(PvsTWords::kHistoryEnd, static_cast<float>(stored) * interval);
        // The samples keep the times they were taken at (a split pane's whole seconds, a run that
        // went on after a stop). Times out of order or outside the span the tick count can measure
        // (a damaged file) are counted by the interval.
        if (!TimesOfARun(xs))
            for (LONG i = 0; i < stored; ++i)
                xs[static_cast<size_t>(i)] = static_cast<float>(i) * interval;
        // Kept times can reach past the screen's seconds (a run longer than its history, samples
        // slower than the schedule): the window reaches the newest of them.
        table->m_timeSpan = std::max(table->m_timeSpan, std::ceil(xs.back()));
    }
    // The loaded lists replace the run's, and the buffers wait for ShowScanData.
    m_loadBuffers = std::move(buffers);
    m_channelValues = std::move(channels);
    m_xValues = std::move(xs);
}

// ---- Chart editors

namespace
{
LineAttributes LineOf(const LineDesc* line)
{
    // A null line gives the default attributes.
    LineAttributes attributes;
    if (line != nullptr)
    {
        // Grids take their colour as RGB: the dialog shows the palette entry that draws it.
        int colour = line->paletteIndex;
        // A negative palette index means the line's colour is RGB; the first of 20 palette entries
        // drawing it is taken, or entry 0 when none does.
        for (int i = 0; i < 20 && colour < 0; ++i)
            if (WGGetRGBColor(i) == line->color)
                colour = i;
        attributes.nColour = std::max(0, colour);
        attributes.nStyle = line->style;
        attributes.nWidth = line->pixelWidth;
    }
    return attributes;
}

ChartFont FontOf(const CTable::FontBlock& block)
{
    ChartFont font;
    // Word 0 is the size, word 1 the style, word 2 the palette colour index.
    font.nSize = block.words[0];
    font.strFaceName = block.face;
    font.SetStyleWord(block.words[1]);
    font.nColourIndex = block.words[2];
    font.crColour = WGGetRGBColor(block.words[2]);
    return font;
}

void StoreFont(CTable::FontBlock& block, const ChartFont& font)
{
    kel::CopyToField(block.face, kel::FieldText(font.strFaceName)); // the font dialog refuses longer faces
    // The same three words FontOf reads.
    block.words[0] = font.nSize;
    block.words[1] = font.StyleWord();
    block.words[2] = font.nColourIndex;
}

// The font a chart text object has now, for a dialog to start from.
ChartFont FontOfObject(GrDesc* graph, int object)
{
    ChartFont font;
    font.nSize = WGGetFontSize(graph, object);
    const char* face = WGGetFontName(graph, object);
    font.strFaceName = face != nullptr ? face : "";
    // Weights from 700 up count as bold; the weight becomes exactly 700 or 400.
    font.bBold = WGGetFontWeight(graph, object) >= 700 ? 1 : 0;
    font.nWeight = font.bBold ? 700 : 400;
    font.bItalic = WGGetFontItal(graph, object) ? 1 : 0;
    font.bUnderline = WGGetFontUnder(graph, object) ? 1 : 0;
    font.nColourIndex = WGGetTextColor(graph, object);
    font.crColour = WGGetRGBColor(font.nColourIndex);
    return font;
}

// Grid 0 (major) and 1 (minor) of an axis as the two axis dialogs show them.
void ReadGrids(GrDesc* graph, int axis, int on[2], LineAttributes lines[2])
{
    LineDesc* major = nullptr;
    LineDesc* minor = nullptr;
    // The grid's shown flags and both line descriptions are read together.
    WGGetGrid(graph, axis, &on[0], &on[1], &major, &minor);
    lines[0] = LineOf(major);
    lines[1] = LineOf(minor);
}

// A line (and whether it is shown) in a half word of the table's display words (PvsTWords).
constexpr uint32_t kLineChosen = 0x8000u, kLineShown = 0x4000u;

uint32_t PackLine(const LineAttributes& line, int shown)
{
    // Bit 15 marks a choice, bit 14 shown, bits 8–12 colour (0..31), bits 4–7 style, bits 0–3
    // width; colour 3, style 1, width 2, shown gives 0xC312.
    return kLineChosen | (shown ? kLineShown : 0u) |
           static_cast<uint32_t>(std::clamp(line.nColour, 0, 31)) << 8 |
           static_cast<uint32_t>(std::clamp(line.nStyle, 0, 15)) << 4 |
           static_cast<uint32_t>(std::clamp(line.nWidth, 0, 15));
}

LineAttributes UnpackLine(uint32_t half)
{
    // The reverse of PackLine; the two flag bits are not part of the line.
    return LineAttributes{static_cast<int>(half >> 8 & 31u), static_cast<int>(half >> 4 & 15u),
                          static_cast<int>(half & 15u)};
}

// The axis dialog's line and grids into the two words from first on.
template <class Dialog> void StoreAxisLines(CTable& t, int first, const Dialog& dialog)
{
    // The axis line is always packed as shown; the grid word holds the major grid in its low half
    // and the minor in its high half.
    t.m_displayWords[first] = PackLine(dialog.m_axisLine, 1);
    t.m_displayWords[first + 1] = PackLine(dialog.m_majorGridLine, dialog.m_bMajorGrid) |
                                  PackLine(dialog.m_minorGridLine, dialog.m_bMinorGrid) << 16;
}

// The choice kept in the two words from first on; false when the user has made none.
bool ReadAxisLines(const CTable& t, int first, CAxisLines& choice)
{
    // A choice counts only when all three halves carry the chosen bit.
    const uint32_t line = t.m_displayWords[first], grids = t.m_displayWords[first + 1];
    if ((line & kLineChosen) == 0 || (grids & kLineChosen) == 0 || (grids >> 16 & kLineChosen) == 0)
        return false;
    choice.m_axisLine = UnpackLine(line);
    choice.m_majorGridLine = UnpackLine(grids & 0xFFFFu);
    choice.m_minorGridLine = UnpackLine(grids >> 16);
    choice.m_bMajorGrid = (grids & kLineShown) != 0 ? 1 : 0;
    choice.m_bMinorGrid = (grids >> 16 & kLineShown) != 0 ? 1 : 0;
    return true;
}

// The axis line and grids of an axis to the X or Y axis dialog.
template <class Dialog> void LoadAxisLines(GrDesc* graph, int axis, Dialog& dialog)
{
    // The axis's line description 0 is its axis line.
    dialog.m_axisLine = LineOf(GetLineDesc(graph, axis, 0));
    int on[2] = {};
    LineAttributes lines[2];
    ReadGrids(graph, axis, on, lines);
    dialog.m_bMajorGrid = on[0];
    dialog.m_bMinorGrid = on[1];
    dialog.m_majorGridLine = lines[0];
    dialog.m_minorGridLine = lines[1];
}
} // namespace

int CPvsTDisplay::SlotOf(int k) const
{
    // Same slot rule as TraceShown; the caller must have a table.
    return std::clamp(Table()->m_active[k].m_number - 1, 0, CTable::kChannels - 1);
}

void CPvsTDisplay::ApplyTraceLine(int k)
{
    const CTable& t = *Table();
    const int slot = SlotOf(k);
    // Colour, width (word 1) and style (word 2, or 5 when the slot's channel is hidden) for trace
    // line k.
    WGChangeLineColor(m_pGraph, m_trace, t.m_channelColors[slot], k);
    WGChangeLineWidth(m_pGraph, m_trace, t.m_channelWords1[slot], k);
    WGChangeLineStyle(m_pGraph, m_trace, t.m_flags[slot] ? t.m_channelWords2[slot] : 5, k);
}

int CPvsTDisplay::EditObject(GrDesc* graph)
{
    // Recolours every trace line from the table; the result is 1 whatever the graph.
    if (graph == m_pGraph && m_pGraph != nullptr && Table() != nullptr && m_trace != 0)
    {
        for (int k = 0; k < ActiveCount(); ++k)
            WGChangeLineColor(m_pGraph, m_trace, Table()->m_channelColors[SlotOf(k)], k);
        Redraw();
    }
    return 1;
}

int CPvsTDisplay::EditLegend(GrDesc* graph, int object)
{
    if (graph != m_pGraph || m_pGraph == nullptr || object == 0 || object != m_legend || Table() == nullptr)
        return 0;
    CTraceColorDlg dialog;
    dialog.m_pTable = Table();
    // The dialog works on the table directly; an accepted dialog marks the document modified.
    if (dialog.DoModal() == IDOK)
        MarkDocumentModified();
    return 1;
}

int CPvsTDisplay::EditScrollObject(GrDesc* graph, int object)
{
    if (graph != m_pGraph || m_pGraph == nullptr || object == 0 || object != m_trace || Table() == nullptr)
        return 0;
    CTable& t = *Table();
    const int n = ActiveCount();
    // Without active channels there is nothing to edit.
    if (n == 0)
        return 0;
    CTraceLinePropertiesDlg dialog;
    dialog.m_nChannels = n;
    for (int k = 0; k < n; ++k)
    {
        const int slot = SlotOf(k);
        dialog.m_colour[k] = t.m_channelColors[slot];
        dialog.m_style[k] = t.m_channelWords2[slot];
        dialog.m_width[k] = t.m_channelWords1[slot];
    }
    // A cancelled dialog still counts as handled.
    if (dialog.DoModal() != IDOK)
        return 1;
    for (int k = 0; k < n; ++k)
    {
        const int slot = SlotOf(k);
        t.m_channelColors[slot] = dialog.m_colour[k];
        t.m_channelWords2[slot] = dialog.m_style[k];
        t.m_channelWords1[slot] = dialog.m_width[k];
        // Each channel's choice goes to its slot and then to its trace line.
        ApplyTraceLine(k);
    }
    // The trace keeps its time scale; the new lines are drawn from its history.
    KeepTraceTimeScale(m_pGraph, m_trace);
    Redraw();
    MarkDocumentModified();
    return 1;
}

void CPvsTDisplay::ApplyChosenAxisLines()
{
    const CTable& t = *Table();
    // Each axis is paired with the first of its two display words; an axis without an id is
    // skipped.
    for (const auto& [axis, first] :
         {std::pair{m_xAxis, PvsTWords::kTimeAxisLines}, std::pair{m_yAxis, PvsTWords::kPressureAxisLines}})
        if (CAxisLines choice; axis != 0 && ReadAxisLines(t, first, choice))
            ApplyAxisLines(m_pGraph, axis, choice);
}

int CPvsTDisplay::EditAxis(GrDesc* graph, int axis)
{
    if (graph != m_pGraph || m_pGraph == nullptr || axis == 0 || Table() == nullptr)
        return 0;
    CTable& t = *Table();
    if (axis == m_yAxis)
    {
        CYAxisDlg dialog;
        dialog.m_fFrom = t.m_axisBottom;
        dialog.m_fTo = t.m_axisTop;
        dialog.m_fHighest = t.m_valueMaximum;
        dialog.m_fLowest = t.m_valueMinimum;
        const float tick = t.GetDisplayFloat(CTable::kWordPressureTick);
        // With no stored tick the dialog starts from a tenth of the range; minor ticks are shown
        // within 0..10.
        dialog.m_fStep = tick > 0.0f ? tick : 0.1f * std::fabs(t.m_axisTop - t.m_axisBottom);
        dialog.m_nMinorTicks = std::clamp(PvsTWords::MinorTicks(t), 0, 10);
        dialog.m_bAutomatic = t.m_displayWords[PvsTWords::kTickAuto] ? 1 : 0;
        dialog.m_bLogarithmic = PvsTWords::LogScale(t) ? 1 : 0;
        LoadAxisLines(m_pGraph, m_yAxis, dialog);
        if (dialog.DoModal() != IDOK)
            return 1;
        MarkDocumentModified();
        ApplyAxisLines(m_pGraph, m_yAxis, dialog);
        // The chosen lines go to the graph and to the table's words, so later pages apply them
        // again.
        StoreAxisLines(t, PvsTWords::kPressureAxisLines, dialog);
        t.m_displayWords[PvsTWords::kTickAuto] = dialog.m_bAutomatic ? 1 : 0;
        t.m_displayWords[PvsTWords::kMinorTicks] = static_cast<uint32_t>(dialog.m_nMinorTicks);
        t.m_axisBottom = dialog.m_fFrom;
        t.m_axisTop = dialog.m_fTo;
        t.SetDisplayFloat(CTable::kWordPressureTick, dialog.m_fStep);
        // The scale switch goes through SetLogScale only when it changes, refitting the range and
        // tick for the new scale.
        if ((dialog.m_bLogarithmic != 0) != PvsTWords::LogScale(t))
            SetLogScale(dialog.m_bLogarithmic);
        // The range is applied again from the table, since SetLogScale may have changed it.
        WGChangeAxisRange(m_pGraph, m_yAxis, t.m_axisBottom, t.m_axisTop, FALSE);
        ApplyPressureTicks(t.GetDisplayFloat(CTable::kWordPressureTick), PvsTWords::MinorTicks(t),
                           PvsTWords::TickStyle(t));
        WGChangeAxisIntercept(m_pGraph, m_xAxis, t.m_axisBottom, TRUE);
        MoveCursor();
        Redraw();
        return 1;
    }
    if (axis != m_xAxis)
        return 0;
    CXAxisDlg dialog;
    dialog.m_bTimeAxis = 1;
    float lo = 0.0f, hi = 0.0f, intercept = 0.0f;
    WGGetAxisRange(m_pGraph, m_xAxis, &lo, &hi, &intercept);
    // The window is shown in whole seconds within the dialog's limits, the end at least one second
    // past the start.
    dialog.m_nTimeFrom = std::clamp(WholePart(lo + 0.5f), 0, CXAxisDlg::kMaxTimeSeconds - 1);
    dialog.m_nTimeTo = std::clamp(WholePart(hi + 0.5f), dialog.m_nTimeFrom + 1, CXAxisDlg::kMaxTimeSeconds);
    dialog.m_fLowest = static_cast<float>(t.m_timeStart);
    dialog.m_fHighest = t.m_timeSpan;
    dialog.m_nStep = 1;
    dialog.m_nPosition = WGGetLabelsPos(m_pGraph, m_xLabels);
    LoadAxisLines(m_pGraph, m_xAxis, dialog);
    if (dialog.DoModal() != IDOK)
        return 1;
    MarkDocumentModified();
    ApplyAxisLines(m_pGraph, m_xAxis, dialog);
    StoreAxisLines(t, PvsTWords::kTimeAxisLines, dialog);
    // The window may reach past the samples held: the time axis ends where the user asks.
    if (static_cast<float>(dialog.m_nTimeTo) > t.m_timeSpan)
        t.m_timeSpan = static_cast<float>(dialog.m_nTimeTo);
    // The new time range respaces its ticks and refits the values in view, then the value axis is
    // applied again.
    ApplyXRange(static_cast<float>(dialog.m_nTimeFrom), static_cast<float>(dialog.m_nTimeTo));
    WGChangeAxisRange(m_pGraph, m_yAxis, t.m_axisBottom, t.m_axisTop, FALSE);
    ApplyPressureTicks(t.GetDisplayFloat(CTable::kWordPressureTick), PvsTWords::MinorTicks(t),
                       PvsTWords::TickStyle(t));
    WGChangeAxisIntercept(m_pGraph, m_xAxis, t.m_axisBottom, TRUE);
    MoveCursor();
    Redraw();
    return 1;
}

int CPvsTDisplay::EditAxisLabels(GrDesc* graph, int labels)
{
    if (graph != m_pGraph || m_pGraph == nullptr || labels == 0 || Table() == nullptr)
        return 0;
    if (labels == m_xLabels)
        return EditTimeLabels(graph, labels);
    if (labels != m_yLabels)
        return 0;
    CTable& t = *Table();
    // The value labels' font block in the table supplies the dialog's starting font and style.
    CTable::FontBlock& block = t.m_fonts[PvsTWords::kFontYLabels];
    CAxisLabelsDlg dialog;
    dialog.m_font = FontOf(block);
    dialog.m_nStyle = block.words[1];
    dialog.m_nDecimalPlaces = PvsTWords::YLabelPrecision(t);
    dialog.m_nFormat = PvsTWords::YLabelFormat(t);
    if (dialog.DoModal() != IDOK)
        return 1;
    MarkDocumentModified();
    ChartFont font = dialog.m_font;
    font.SetStyleWord(dialog.m_nStyle);
    // Format and precision go to the table and the graph alike.
    PvsTWords::SetYLabelFormat(t, dialog.m_nDecimalPlaces, dialog.m_nFormat);
    StoreFont(block, font);
    WGChangeLabelsPrec(m_pGraph, m_yLabels, dialog.m_nDecimalPlaces);
    WGChangeLabelsFormat(m_pGraph, m_yLabels, dialog.m_nFormat);
    ApplyChartFont(m_pGraph, m_yLabels, font, font.nSize);
    Redraw();
    return 1;
}

int CPvsTDisplay::EditTimeLabels(GrDesc* graph, int object)
{
    if (graph != m_pGraph || m_pGraph == nullptr || object == 0 || object != m_xLabels)
        return 0;
    CAxisLabelsDlg dialog;
    // The dialog starts from the font the labels show now; the format controls are hidden.
    dialog.m_font = FontOfObject(m_pGraph, m_xLabels);
    dialog.m_nStyle = dialog.m_font.StyleWord();
    dialog.m_bFormatHidden = 1;
    if (dialog.DoModal() != IDOK)
        return 1;
    ChartFont font = dialog.m_font;
    font.SetStyleWord(dialog.m_nStyle);
    ApplyChartFont(m_pGraph, m_xLabels, font, font.nSize);
    if (CTable* t = Table())
    {
        // The chosen font goes into its own block and bit 0 of the chosen-fonts word is set.
        StoreFont(t->m_fonts[PvsTWords::kFontTimeLabelsChosen], font);
        t->m_displayWords[PvsTWords::kChosenFonts] |= 1u;
    }
    Redraw();
    MarkDocumentModified();
    return 1;
}

void CPvsTDisplay::EditTableText(int object, char* text, size_t size, int fontBlock, bool graphTitle)
{
    if (m_pGraph == nullptr || Table() == nullptr || object == 0)
        return;
    CTable::FontBlock& block = Table()->m_fonts[fontBlock];
    CTextParametersDlg dialog;
    dialog.m_strText = text;
    // One character less than the field, to leave room for its terminator.
    dialog.m_nMaxText = static_cast<int>(size) - 1;
    dialog.m_font = FontOf(block);
    // The graph title starts from its stored size; the captions from the size the layout gave
    // them.
    if (!graphTitle)
        dialog.m_font.nSize = WGGetFontSize(m_pGraph, object);
    if (dialog.DoModal() != IDOK)
        return;
    MarkDocumentModified();
    kel::CopyToField(text, size, kel::FieldText(dialog.m_strText));
    StoreFont(block, dialog.m_font);
    ApplyChartFont(m_pGraph, object, dialog.m_font, dialog.m_font.nSize);
    WGChangeString(m_pGraph, object, text, 0);
    // The title's change redraws the whole graph; a caption redraws only itself.
    if (graphTitle)
        Redraw();
    else
        WGRedrawObject(m_pGraph, object, TRUE);
}

void CPvsTDisplay::EditTitleText()
{
    // The time caption's text and font block.
    if (Table() != nullptr)
        EditTableText(m_titleText, Table()->m_szTimeTitle, sizeof Table()->m_szTimeTitle,
                      PvsTWords::kFontTimeCaption, false);
}

void CPvsTDisplay::EditGraphTitle()
{
    // The graph title's text and font block.
    if (Table() != nullptr)
        EditTableText(m_graphTitle, Table()->m_szPvsTTitle, sizeof Table()->m_szPvsTTitle,
                      PvsTWords::kFontTitle, true);
}

void CPvsTDisplay::EditGraphBackground()
{
    if (Table() == nullptr)
        return;
    // The table starts with a palette index; a chosen colour is kept as its RGB value.
    int32_t colour = static_cast<int32_t>(PvsTWords::PlotColour(*Table()));
    if (PickBackground(colour, TRUE))
    {
        // The picked colour becomes B2, the plot colour the builder paints with.
        Table()->m_colorB2 = colour;
        if (m_pGraph != nullptr)
            WGRedrawGraph(m_pGraph, FALSE);
    }
}
