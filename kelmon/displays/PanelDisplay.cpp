/*
 * Runs the annunciator panel of the table's channels. BuildPage has one CPanelGraphPainter per
 * channel define its graph's data set and cells through a CPanelGraphBuilder, then copies the
 * graphs, data-set handles and cell numbers into the display's own arrays, which every later
 * method indexes by channel. Readings from UpdateData or ShowScanData go through ShowValue, which
 * feeds the channel's data set and rewrites its value cell, while m_lastValues keeps them for
 * ReadData and storage. ReadData, ClearData, Redraw and ShowScanData call themselves again on the
 * page's thread when entered from another thread, and ClosePage frees the data sets and zeroes
 * every handle so BuildPage can run again.
 */
#include "displays/PanelDisplay.h"

#include "displays/ChartTextLayout.h"

#include "displays/DisplayDocument.h"
#include "displays/DisplayRecord.h"
#include "displays/DisplaySupport.h"
#include "displays/PanelGraphPainters.h"
#include "model/Table.h"
#include "scans/ChannelScan.h"
#include "scanui/TableAlarmDlg.h"
#include "model/Units.h"
#include "win32/textfield.h"

#include <afxwin.h>
#include <plotkit.h>
#include <trendkit.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>

IMPLEMENT_SERIAL(CPanelDisplay, CPageDisplay, 1)

namespace
{
// The value a cell is fitted on, measured in the value cells' font.
constexpr char kWidestValue[] = "0.0E 00";
// The share of a channel graph's width a value may take.
constexpr float kMostValueWidth = 0.85f;
} // namespace

// Builds no page: IMPLEMENT_SERIAL creates the display through this constructor when a document is
// loaded.
CPanelDisplay::CPanelDisplay() : CPageDisplay(kPanelKind) {}

CPanelDisplay::CPanelDisplay(CTable* table, IDisplayDocument* document)
    : CPageDisplay(kPanelKind, table, document)
{
    // The page is made at once; without a table or a usable view BuildPage returns 0 and leaves no
    // page.
    BuildPage();
}

CPanelDisplay::~CPanelDisplay()
{
    // Frees the channel data sets along with the page, so none outlives the display.
    ClosePage();
}

CTable* CPanelDisplay::GetTable() const
{
    // m_pSettings holds whatever SetTable or the constructor gave; the cast assumes it is a
    // CTable.
    return static_cast<CTable*>(m_pSettings);
}

int CPanelDisplay::ChannelCount() const
{
    const CTable* t = GetTable();
    // The table's count is clamped, e.g. 14 gives 10 and -1 gives 0, so loops up to ChannelCount
    // stay inside the arrays.
    return t != nullptr ? std::clamp(t->m_activeCount, 0, static_cast<int>(kChannels)) : 0;
}

float CPanelDisplay::GetLastValue(int channel) const
{
    // A channel out of range reads 0 rather than indexing past m_lastValues.
    return channel >= 0 && channel < kChannels ? m_lastValues[channel] : 0.0f;
}

int CPanelDisplay::ChannelOf(const GrDesc* graph) const
{
    if (graph == nullptr)
        return -1;
    for (int i = 0; i < kChannels; ++i)
        if (m_graphs[i] == graph)
            return i;
    return -1;
}

bool CPanelDisplay::GraphValid(int channel) const
{
    // No range check: every caller passes a channel already within 0 to kChannels - 1.
    return m_graphs[channel] != nullptr && WGIsDescValid(m_graphs[channel]);
}

// ---- Page

int CPanelDisplay::BuildPage()
{
    // A page built over an open one would leave the old page and its data sets behind.
    if (m_pPage != nullptr)
        ClosePage();
    // Both flags start cleared, since the new page shows no data and no cursor yet.
    m_bHasData = 0;
    m_bCursorShown = 0;
    // The panel always fills the whole view.
    m_nPosition = 0;
    MakePageName();
    kel::AppendToField(m_szPageName, "Panel"); // the page name is made to hold its kind's word
    // Each graph's name is the page name, ".Pannels#" and its index 0 to 9; snprintf cuts a name
    // longer than 47 characters.
    for (int i = 0; i < kChannels; ++i)
        std::snprintf(m_graphNames[i], sizeof m_graphNames[i], "%s.Pannels#%d", m_szPageName, i);

    CTable* table = GetTable();
    if (table == nullptr)
        return 0;
    CView* view = FindDisplayView(m_pDocument);
    if (view == nullptr || view->GetSafeHwnd() == NULL)
        return 0;

    // The painters live only for this call, so what they defined is copied into the display's
    // arrays below before they are destroyed.
    std::unique_ptr<CPanelGraphPainter> painters[kChannels];
    CPanelGraphBuilder builder;
    for (int i = 0; i < kChannels; ++i)
    {
        painters[i] = std::make_unique<CPanelGraphPainter>(table, i);
        builder.SetPainter(i, painters[i].get());
    }
    // The graphs' own grey between them where their edges round apart.
    const BOOL opened = OpenPage(view, builder, WS_CLIPSIBLINGS, CPanelGraphBuilder::kBackground);
    // Whatever the painters defined is the display's to free, even when the page failed.
    for (int i = 0; i < kChannels; ++i)
    {
        m_graphs[i] = builder.Graph(i);
        // The data set is read from the painter, since the builder keeps only the cell numbers.
        m_dataSets[i] = painters[i]->Objects().m_nDataSet;
        m_annunciators[i] = builder.Cells(i).m_annunciator;
        m_titleCells[i] = builder.Cells(i).m_titleCell;
        m_tagCells[i] = builder.Cells(i).m_tagCell;
        m_valueCells[i] = builder.Cells(i).m_valueCell;
        m_alarmCells[i] = builder.Cells(i).m_alarmCell;
    }
    // The first channel's graph serves as the display's main graph.
    m_pGraph = m_graphs[0];
    if (!opened)
        return 0;
    // The title size is stored at a text scale of 1, e.g. 12 points at scale 1.5 gives 8, so
    // FitTitles can rescale it when the page is resized.
    if (m_graphs[0] != nullptr && m_titleCells[0] != 0)
        m_fTitleBase =
            WGGetFontSize(m_graphs[0], m_titleCells[0]) / CChartTextLayout(m_graphs[0]).TextScale();
    ArrangeLabels();
    return 1;
}

int CPanelDisplay::ClosePage()
{
    // The base page is closed first; the arrays are cleared afterwards whether or not it closed.
    const int closed = CPageDisplay::ClosePage();
    // The page's objects are gone with it (also when its window went first): the sets are bound to
    // nothing any more, and a set kept here would be lost to the next build.
    for (int& set : m_dataSets)
    {
        // A handle of 0 means the painter defined no set for that channel.
        if (set != 0)
            WRFreeDynDataSet(set);
        set = 0;
    }
    for (int i = 0; i < kChannels; ++i)
    {
        m_graphs[i] = nullptr;
        m_annunciators[i] = m_titleCells[i] = m_tagCells[i] = m_valueCells[i] = m_alarmCells[i] = 0;
    }
    return closed;
}

void CPanelDisplay::FitTitles()
{
    const CTable* table = GetTable();
    if (table == nullptr || m_graphs[0] == nullptr || m_titleCells[0] == 0 || m_fTitleBase <= 0.0f)
        return;
    // Every cell has the same size, so the first graph's layout measures all titles and yields one
    // size for all of them.
    const CChartTextLayout first(m_graphs[0]);
    const int made = first.Scaled(m_fTitleBase);
    const float room = 1.0f - 12 * first.PixelX();
    // The size is the least that any title fits at, never below two thirds of the made size, e.g.
    // 8 for 12 points.
    int points = made;
    for (int i = 0; i < kChannels; ++i)
        if (m_graphs[i] != nullptr && m_titleCells[i] != 0)
            points = std::min(points, first.FitSize(m_titleCells[0], CPanelGraphPainter::TitleOf(*table, i),
                                                    room, made, std::max(1, made * 2 / 3)));
    for (int i = 0; i < kChannels; ++i)
    {
        if (m_graphs[i] == nullptr || m_titleCells[i] == 0)
            continue;
        const CChartTextLayout cell(m_graphs[i]);
        cell.SetSize(m_titleCells[i], points);
        const std::string full = CPanelGraphPainter::TitleOf(*table, i);
        std::string title = full;
        // A title too wide even at that size loses characters from its end until it fits with
        // "..", keeping at least one character.
        if (cell.Measure(m_titleCells[i], full.c_str()).width > room)
        {
            while (title.size() > 1 && cell.Measure(m_titleCells[i], (title + "..").c_str()).width > room)
                title.pop_back();
            title += "..";
        }
        WGChangeString(m_graphs[i], m_titleCells[i], title.c_str(), 0);
        WGRedrawObject(m_graphs[i], m_titleCells[i], FALSE);
    }
}

void CPanelDisplay::ArrangeLabels()
{
    FitTitles();
    GrDesc* graph = m_graphs[0];
    const int cell = m_valueCells[0];
    if (graph == nullptr || cell == 0 || !WGIsDescValid(graph))
        return;
    const char* face = WGGetFontName(graph, cell);
    // Arial stands in when the graph reports no face name.
    char name[LF_FACESIZE] = "Arial";
    if (face != nullptr && face[0] != '\0')
        kel::CopyToField(name, face); // a face name of the same size
    const int weight = WGGetFontWeight(graph, cell);
    const int italic = WGGetFontItal(graph, cell);
    const int underline = WGGetFontUnder(graph, cell);
    const int orientation = WGGetFontOrient(graph, cell);
    // The style bits passed to WGSetTextByName: 1 bold, 2 italic, 4 underline.
    const int flags = (weight >= FW_BOLD ? 1 : 0) | (italic ? 2 : 0) | (underline ? 4 : 0);
    // Starting from the cell's current size, e.g. 22 points: measure at 22, then 21 and so on,
    // stopping at the first size whose width is under 0.85 of the graph; the least size is taken
    // without being measured.
    int points = std::max(WGGetFontSize(graph, cell), kLeastValuePoints);

    HWND window = WGGetGraphWindow(graph);
    // A device context of the graph's window is needed only for measuring and is released before
    // any font changes.
    HDC dc = ::GetDC(window);
    // Smaller until the widest value fits; a cell too small for any size keeps the least one.
    for (; points > kLeastValuePoints; --points)
    {
        float width = 0.0f, height = 0.0f;
        WGSetTextByName(0, name, points, flags);
        WGGetTextSizeNorm(graph, dc, TRUE, kWidestValue, 0, &width, &height);
        if (width < kMostValueWidth)
            break;
    }
    ::ReleaseDC(window, dc);
    // The size found on the first cell is set on every value cell, so all values show in one font.
    for (int i = 0; i < kChannels; ++i)
        if (m_graphs[i] != nullptr && m_valueCells[i] != 0)
            WGChangeFont(m_graphs[i], m_valueCells[i], name, points, orientation, weight, italic, underline);
}

// ---- Data

void CPanelDisplay::ShowValue(int channel, float value)
{
    // Updating the data set lets the chart check the channel's alarm levels and colour its cell.
    if (m_dataSets[channel] != 0)
        WRUpdateData(m_dataSets[channel], &value, m_graphs[channel]);
    m_lastValues[channel] = value;
    if (m_graphs[channel] != nullptr && m_valueCells[channel] != 0)
    {
        char text[32];
        FormatShortValue(text, sizeof text, value);
        // Where the old text stood and where the new one stands are both painted again.
        WGRedrawObject(m_graphs[channel], m_valueCells[channel], FALSE);
        WGChangeString(m_graphs[channel], m_valueCells[channel], text, 0);
        WGRedrawObject(m_graphs[channel], m_valueCells[channel], TRUE);
    }
    // Set even when the channel has no graph, since the value is kept in m_lastValues.
    m_bHasData = 1;
}

void CPanelDisplay::UpdateData(void* record, int /*arg*/)
{
    // Readings that arrive while no page is open are dropped, and m_lastValues stays as it was.
    if (record == nullptr || m_pPage == nullptr || !WGIsDescValid(m_pPage))
        return;
    const auto* reading = static_cast<const ChannelPointRecord*>(record);
    if (reading->channel < 0 || reading->channel >= kChannels || !GraphValid(reading->channel))
        return;
    ShowValue(reading->channel, reading->value);
}

int CPanelDisplay::ReadData(float* values, int capacity)
{
    // The lambda captures by reference; that holds because the calling thread waits for the page's
    // thread.
    if (!OnPageThread())
        return OnPageThreadOf(m_pPage, [&] { return ReadData(values, capacity); });
    // The stored values serve as the fallbacks for channels without a data set.
    return ReadLatestValues(m_dataSets, m_lastValues, ChannelCount(), values, capacity);
}

int CPanelDisplay::OnUnitsChanged(int flag)
{
    // A nonzero flag clears every channel in use; either way the result is 1.
    if (flag)
        ClearData();
    return 1;
}

BOOL CPanelDisplay::ClearData()
{
    if (!OnPageThread())
        return OnPageThreadOf(m_pPage, [this] { return ClearData(); });
    // Clearing through UpdateData zeroes the data sets and value cells as well.
    for (int i = 0; i < ChannelCount(); ++i)
    {
        ChannelPointRecord zero{i, 0.0f};
        UpdateData(&zero, 0);
        // Set here too, because UpdateData skips a channel whose graph is not valid.
        m_lastValues[i] = 0.0f;
    }
    // Cleared last, since ShowValue has set it to 1.
    m_bHasData = 0;
    return 1;
}

BOOL CPanelDisplay::Redraw()
{
    if (!OnPageThread())
        return OnPageThreadOf(m_pPage, [this] { return Redraw(); });
    // Stops at the first channel whose graph is not valid and returns 0, leaving the later graphs
    // unpainted.
    for (int i = 0; i < kChannels; ++i)
    {
        if (!GraphValid(i))
            return 0;
        WGRedrawGraph(m_graphs[i], FALSE);
    }
    return 1;
}

BOOL CPanelDisplay::ShowScanData(const float* values)
{
    if (!OnPageThread())
        return OnPageThreadOf(m_pPage, [&] { return ShowScanData(values); });
    // Exactly kChannels values are copied, so a non-null values must hold ten; null shows the
    // stored ones, e.g. after loading.
    if (values != nullptr)
        std::copy(values, values + kChannels, m_lastValues);
    // The values are kept even without a page, and the result is still 1.
    if (m_pPage == nullptr || !WGIsDescValid(m_pPage))
        return 1;
    for (int i = 0; i < ChannelCount(); ++i)
        if (GraphValid(i))
            ShowValue(i, m_lastValues[i]);
    return 1;
}

// ---- Editing

int CPanelDisplay::EditTextObject(GrDesc* graph, int object)
{
    // A graph belonging to no channel returns 0.
    const int i = ChannelOf(graph);
    if (i < 0)
        return 0;
    if (object == m_titleCells[i] || object == m_tagCells[i] || m_valueCells[i] != 0)
        EditDynamicText(graph, object);
    return 1;
}

int CPanelDisplay::EditDynamicText(GrDesc* graph, int /*object*/)
{
    const int i = ChannelOf(graph);
    CTable* t = GetTable();
    if (i < 0 || t == nullptr)
        return 0;
    // The dialog edits the channel's active record in place through m_pRecord.
    CTableData& record = t->m_active[i];
    CTableAlarmDlg dialog;
    dialog.m_pRecord = &record;
    dialog.m_fValueBound = t->m_valueMaximum;
    dialog.m_strUnits = t->m_pUnits != nullptr ? t->m_pUnits->m_szUnitName : t->m_szUnitName;
    for (int c = 0; c < CTableAlarmDlg::kColorSlots; ++c)
        dialog.m_colors[c] = t->m_alarmColors[c];
    if (dialog.DoModal() != IDOK)
        return 1;

    MarkDocumentModified();
    for (int c = 0; c < CTableAlarmDlg::kColorSlots; ++c)
        t->m_alarmColors[c] = dialog.m_colors[c];
    // The configured channel the active one was taken from; a number out of range names none.
    if (record.m_number >= 1 && record.m_number <= CTable::kChannels)
        t->m_configured[record.m_number - 1].CopyFrom(record);

    // The alarm colours belong to the table, so every channel's alarm cell is recoloured, not only
    // the edited one.
    for (int k = 0; k < ChannelCount(); ++k)
        if (m_graphs[k] != nullptr && m_alarmCells[k] != 0)
            for (int level = CTable::kNormal; level <= CTable::kLowLow; ++level)
                WRChangeDynTextColor(m_graphs[k], m_alarmCells[k], t->m_alarmColors[level], level);

    // The set's alarms are set again from the edited record; kind 0 carries the normal message.
    if (const int set = m_dataSets[i]; set != 0)
    {
        WRChangeAlarm(set, 0, 0.0f, 1, record.m_szNormalMessage);
        WRChangeAlarm(set, RT_ALARM_HIGH, record.m_highLevel, record.m_highEnable, record.m_szHighMessage);
        WRChangeAlarm(set, RT_ALARM_LOW, record.m_lowLevel, record.m_lowEnable, record.m_szLowMessage);
        WRChangeAlarm(set, RT_ALARM_HIGHHIGH, record.m_highHighLevel, record.m_highHighEnable,
                      record.m_szHighHighMessage);
        WRChangeAlarm(set, RT_ALARM_LOWLOW, record.m_lowLowLevel, record.m_lowLowEnable,
                      record.m_szLowLowMessage);
        WREnableAlarmCheck(set, 1);
    }
    Redraw();
    return 1;
}

// ---- Stored form

void CPanelDisplay::Serialize(CArchive& ar)
{
    // The last values are stored with the table display, so a loaded panel can show them again.
    SerializeTableDisplay(ar, *this, m_lastValues, std::size(m_lastValues));
}
