/*
 * Shows one row per active channel of a CTable (row texts, a value cell and an alarm cell) under a
 * title row that holds the title, the total pressure and a time stamp. BuildPage has a painter
 * define every graph object, opens the page through a builder, then copies the object handles and
 * data sets into the display; ClosePage frees the data sets again. ArrangeLabels lays the page out
 * in a fixed order: the title row first, then the table moved below it, then headings, row texts
 * and cells sized to their columns. Values arrive through UpdateData or ShowScanData and all end
 * in ShowCell. The editing methods map a clicked object to its row, open a dialog on the table's
 * settings and repaint what changed.
 */
#include "displays/TableDisplay.h"

#include "dialogs/ChartDlgSupport.h"
#include "dialogs/TextParametersDlg.h"
#include "dialogs/TraceColorDlg.h"
#include "displays/ChartHost.h"
#include "displays/ChartTextLayout.h"
#include "displays/DisplayDocument.h"
#include "displays/DisplayRecord.h"
#include "displays/DisplaySupport.h"
#include "displays/GraphBuilder.h"
#include "displays/LayoutFile.h"
#include "displays/PvsTWords.h"
#include "model/Table.h"
#include "res/resource.h"
#include "scans/ChannelScan.h"
#include "scanui/TableAlarmDlg.h"
#include "model/Units.h"
#include "win32/textfield.h"

#include <afxwin.h>
#include <plotkit.h>
#include <trendkit.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>

// Registers the class for MFC serialization with schema 1 under CPageDisplay, so a document file
// can recreate it by class name.
IMPLEMENT_SERIAL(CTableDisplay, CPageDisplay, 1)

namespace
{
// The smallest font the cells shrink to when their texts do not fit.
constexpr int kSmallestCellFont = 2;
// The widest text FormatCellValue makes (a space or minus, one digit, a point, one digit, E, a
// sign and two exponent digits), with a space after; FitCells measures it, with two more
// characters for the margins, to size the value cells.
constexpr char kValueTemplate[] = " 0.0E-00 ";

} // namespace

// No table and no page, as MFC serialization creates the display before Serialize reads it.
CTableDisplay::CTableDisplay() : CPageDisplay(kTableKind) {}

CTableDisplay::CTableDisplay(CTable* table, int position, IDisplayDocument* document)
    : CPageDisplay(kTableKind, table, document, position)
{
    // The position is written into the table's words because BuildPage takes the position from
    // there (TableWords::PanePosition), not from the constructor argument.
    if (table != nullptr)
        table->m_displayWords[TableWords::kPanePosition] = static_cast<uint32_t>(position);
    // Returns 0 without a table or without a view for the document, and the display then has no
    // page.
    BuildPage();
}

// ClosePage here frees the data sets, including those of a page whose graph was never made.
CTableDisplay::~CTableDisplay()
{
    ClosePage();
}

// The rows that may be touched: the active count clamped to 0..kChannels, and no more than
// BuildPage built. For example 12 active channels on a page built with 8 give 8; before any build,
// or after ClosePage, the result is 0, so every row loop does nothing.
int CTableDisplay::ChannelCount() const
{
    if (Table() == nullptr)
        return 0;
    const int active = std::clamp(Table()->m_activeCount, 0, static_cast<int>(kChannels));
    return std::min(active, static_cast<int>(m_nChannelsAtBuild));
}

// ---- Page

int CTableDisplay::BuildPage()
{
    CTable* t = Table();
    if (t == nullptr)
        return 0;
    // A page still open goes first, with its data sets.
    if (m_pPage != nullptr || m_nPressureSet != 0)
        ClosePage();
    // Every cell starts in state 0; ShowCell flips it on each update, and the data sets are put in
    // the same state below.
    std::fill(std::begin(m_cellStates), std::end(m_cellStates), 0);
    m_nPosition = TableWords::PanePosition(*t);
    m_bHasData = 0;
    delete m_pLayoutItems;
    // A fresh layout list each build; the old one goes with the page it described.
    m_pLayoutItems = new CLayoutFile(this);

    MakePageName();
    kel::AppendToField(m_szPageName, "Table"); // the page name is made to hold its kind's word
    const int channels = std::clamp(t->m_activeCount, 0, static_cast<int>(kChannels));
    // Names are made for all kChannels slots, not only the active ones, each the page name
    // followed by ".Table#" and the slot index.
    for (int i = 0; i < kChannels; ++i)
        std::snprintf(m_szDataSetNames[i], sizeof m_szDataSetNames[i], "%s.Table#%d", m_szPageName, i);

    CView* view = FindDisplayView(m_pDocument);
    // Without a window to open in, the page name and data set names are set but nothing is built,
    // and m_nChannelsAtBuild keeps its old value.
    if (view == nullptr || view->GetSafeHwnd() == NULL)
        return 0;

    // The painter defines the data sets and graph objects; the builder opens a single graph with
    // the table's window colour and m_colorB2.
    auto painter = std::make_unique<CTableGraphPainter>(t, m_szDataSetNames, channels);
    auto builder =
        std::make_unique<CSingleGraphBuilder>(painter.get(), TableWords::WindowColour(*t), t->m_colorB2);
    const BOOL opened = OpenGraphPage(view, *builder, WS_CLIPSIBLINGS);
    // The data sets the painter defined are the page's, even when the graph could not be made.
    m_nChannelsAtBuild = channels;
    const TableGraphObjects& p = painter->Objects();
    std::copy(std::begin(p.m_dataSets), std::end(p.m_dataSets), m_dataSets);
    m_nPressureSet = p.m_nPressureSet;
    // The data sets were taken over before this return, so a failed open still leaves them for
    // ClosePage to free.
    if (!opened)
        return 0;

    m_graphTitle = p.m_title;
    std::copy(std::begin(p.m_valueCells), std::end(p.m_valueCells), m_valueCells);
    std::memcpy(m_rowTexts, p.m_rowTexts, sizeof m_rowTexts);
    std::copy(std::begin(p.m_headings), std::end(p.m_headings), m_headings);
    std::copy(std::begin(p.m_alarmCells), std::end(p.m_alarmCells), m_alarmCells);
    m_infoText = p.m_infoText;
    m_pressureValue = p.m_pressureValue;
    m_pressureCaption = p.m_pressureCaption;
    m_frame = p.m_frame;
    // The units text is the units heading, so OnUnitsChanged changes that heading's string.
    m_unitsText = p.m_headings[TableWords::kUnitsHeading];
    m_nIndicatorA = p.m_leds[0];
    m_nIndicatorB = p.m_leds[1];
    HideIndicator(m_nIndicatorA);
    HideIndicator(m_nIndicatorB);
    // State 0 matches the cleared m_cellStates, so the data set and its value cell start in step.
    for (int i = 0; i < channels; ++i)
        if (m_dataSets[i] != 0)
            WRSetBitExclusive(m_dataSets[i], 0, m_pGraph);

    WGEnableObjActivation(m_pGraph, m_graphTitle, TRUE);
    m_pLayoutItems->AddTitle(m_graphTitle);
    // The reserved widths are rebuilt for the new objects; the time stamp keeps the room of its
    // longest sample text.
    m_readoutRooms.clear();
    KeepRoom(m_infoText, "Mmm 00, 0000  00:00:00 PM");
    ArrangeLabels();
    return 1;
}

// The base closes the page; the data sets are then freed whether or not a page was open, and every
// handle is zeroed so a second call frees nothing twice.
int CTableDisplay::ClosePage()
{
    const bool closed = CPageDisplay::ClosePage() != 0;
    // The data sets go with the page; those of a page whose graph never came are freed as well.
    for (int i = 0; i < kChannels; ++i)
    {
        if (m_dataSets[i] != 0)
            WRFreeDynDataSet(m_dataSets[i]);
        m_dataSets[i] = 0;
    }
    if (m_nPressureSet != 0)
        WRFreeDynDataSet(m_nPressureSet);
    m_nPressureSet = 0;
    m_nChannelsAtBuild = 0;
    // 1 only when the base closed a page.
    return closed ? 1 : 0;
}

// The order matters: PlaceTable puts the frame and cells at their final places before the Fit
// steps read their edges, and FitCells reads the alarm column that FitRowTexts leaves untouched.
void CTableDisplay::ArrangeLabels()
{
    if (m_pGraph == nullptr || Table() == nullptr)
        return;
    using L = CChartTextLayout;
    const CChartTextLayout layout(m_pGraph);
    // The title row: the title, the total pressure and the time stamp, above the panel; the table
    // moves down when they need more than one row.
    layout.SetSize(m_pressureValue, WGGetFontSize(m_pGraph, m_pressureCaption));
    // The size of one screen pixel in the page's normalized coordinates.
    const float px = layout.PixelX(), py = layout.PixelY();
    // The title row spans from 8 pixels in from the left to 12 pixels in from the right with 3
    // pixels between texts, and wraps into more rows when the texts do not fit; the result is the
    // bottom of the last row.
    const float bottom = layout.Rows({{{m_graphTitle}, L::kLeft},
                                      {{m_pressureCaption, m_pressureValue}, L::kLeft, kValueRoom},
                                      {{m_infoText}, L::kRight, RoomOf(m_infoText)}},
                                     8 * px, 1.0f - 12 * px, 3 * py, true);
    // The table moves down only as far as the title rows need: with a bottom of 0.10, py of 0.002
    // and a frame top of 0.09 it moves 0.016; a title row that ends above the frame moves nothing.
    PlaceTable(std::max(0.0f, bottom + 3 * py - TableWords::kFrameTop));
    FitHeadings(layout);
    FitRowTexts(layout);
    FitCells(layout);
    InvalidateRect(WGGetGraphWindow(m_pGraph), nullptr, FALSE);
}

// Lowers points one at a time until the height of "0" at that size fits in height, but never below
// kSmallestCellFont; a size that already fits comes back unchanged.
int CTableDisplay::RowFontLimit(const CChartTextLayout& layout, uint16_t object, float height,
                                int points) const
{
    // A row's texts are no taller than a row, so that neighbouring rows never touch.
    while (points > kSmallestCellFont && layout.MeasureAt(object, "0", points).height > height)
        --points;
    return points;
}

void CTableDisplay::FitCells(const CChartTextLayout& layout)
{
    // Row 0's cells are the sample for every row, so nothing is sized without them.
    if (ChannelCount() == 0 || m_alarmCells[0] == 0 || m_valueCells[0] == 0)
        return;
    const CTable& t = *Table();
    float fx1 = 0, fy1 = 0, fx2 = 0, fy2 = 0;
    float ax1 = 0, ay1 = 0, ax2 = 0, ay2 = 0;
    float vx1 = 0, vy1 = 0, vx2 = 0, vy2 = 0;
    WGGetObjectCoordNorm(m_pGraph, m_frame, &fx1, &fy1, &fx2, &fy2);
    WGGetObjectCoordNorm(m_pGraph, m_alarmCells[0], &ax1, &ay1, &ax2, &ay2);
    WGGetObjectCoordNorm(m_pGraph, m_valueCells[0], &vx1, &vy1, &vx2, &vy2);
    // The alarm cells stay inside the panel they stand on.
    const float right = m_frame != 0 && ax2 > fx2 - 0.01f ? fx2 - 0.01f : ax2;

    // What the cells must hold: the value template left of the alarm column, and the first
    // channel's longest message inside it; two more characters for the cells' margins.
    const CTableData& first = t.m_active[0];
    // The longest of the first channel's five alarm messages by character count; the other
    // channels are not measured.
    std::string message;
    for (const char* text : {first.m_szHighMessage, first.m_szLowMessage, first.m_szHighHighMessage,
                             first.m_szLowLowMessage, first.m_szNormalMessage})
        if (std::strlen(text) > message.size())
            message = text;
    const std::string value = std::string(kValueTemplate) + "00";
    message += "00";
    // The value text has the room from the value cell's left edge to the alarm column, the message
    // the room from there to the right limit.
    const float valueRoom = ax1 - vx1;
    const float messageRoom = right - ax1;

    // From the cells' own size at this size of the page, smaller until both fit and a row holds them.
    const uint16_t cell = m_valueCells[0];
    // The starting size is the configured cell font scaled to the page, limited so a row holds it
    // with 3 pixels to spare.
    int size = RowFontLimit(layout, cell, TableWords::kRowStep - 3 * layout.PixelY(),
                            layout.Scaled(t.m_fonts[TableWords::kFontCells].words[0]));
    while (size > kSmallestCellFont && (layout.MeasureAt(cell, value.c_str(), size).width > valueRoom ||
                                        layout.MeasureAt(cell, message.c_str(), size).width > messageRoom))
        --size;

    for (int i = 0; i < ChannelCount(); ++i)
    {
        // A font change fits an alarm cell to its texts: the cell is put back in its column.
        float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        // The alarm cell's place is read before the font change, which fits the cell to its texts
        // and can move its corners.
        if (m_alarmCells[i] != 0)
            WGGetObjectCoordNorm(m_pGraph, m_alarmCells[i], &x1, &y1, &x2, &y2);
        for (uint16_t object : {m_valueCells[i], m_alarmCells[i]})
            layout.SetSize(object, size);
        if (m_alarmCells[i] != 0)
        {
            // One row high, so the cells of neighbouring rows never cover each other.
            WGChangeObjectCoordNorm(m_pGraph, m_alarmCells[i], x1, y1, std::min(x2, right),
                                    std::min(y2, y1 + TableWords::kRowStep - 0.004f));
        }
        if (m_valueCells[i] != 0)
        {
            // The value box ends where the alarm column begins.
            float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
            WGGetObjectCoordNorm(m_pGraph, m_valueCells[i], &x1, &y1, &x2, &y2);
            // Each value box is cut at row 0's alarm column, the same edge the value size was
            // measured against.
            WGChangeObjectCoordNorm(m_pGraph, m_valueCells[i], x1, y1, std::min(x2, ax1), y2);
        }
    }
}

// Every position comes from the TableWords constants plus down, not from where the objects stand,
// so a second call with the same down moves nothing further.
void CTableDisplay::PlaceTable(float down)
{
    using W = TableWords;
    // With a positive keepBottom the box gets a new top and that bottom; with 0 it keeps its
    // height and only moves.
    const auto moveBox = [&](uint16_t object, float top, float keepBottom)
    {
        float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        if (object != 0 && WGGetObjectCoordNorm(m_pGraph, object, &x1, &y1, &x2, &y2))
            WGChangeObjectCoordNorm(m_pGraph, object, x1, top, x2,
                                    keepBottom > 0.0f ? keepBottom : top + (y2 - y1));
    };
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    if (m_frame != 0 && WGGetObjectCoordNorm(m_pGraph, m_frame, &x1, &y1, &x2, &y2))
        moveBox(m_frame, W::kFrameTop + down, y2);
    for (int k = 0; k < W::kHeadings; ++k)
        if (m_headings[k] != 0)
            WGChangeObjectCoordNorm(m_pGraph, m_headings[k], W::kHeadingX[k], W::kHeadingY + down, 0.0f,
                                    0.0f);
    for (int i = 0; i < ChannelCount(); ++i)
    {
        // Row i stands i row steps below the first row, e.g. row 3 at three kRowStep.
        const float step = static_cast<float>(i) * W::kRowStep;
        for (int k = 0; k < 6; ++k)
            if (m_rowTexts[i][k] != 0)
                WGChangeObjectCoordNorm(m_pGraph, m_rowTexts[i][k], W::kRowTextX[k],
                                        W::kTextTop + step + down, 0.0f, 0.0f);
        moveBox(m_valueCells[i], W::kCellTop + step + down, 0.0f);
        moveBox(m_alarmCells[i], W::kCellTop + step + down, 0.0f);
    }
}

void CTableDisplay::FitRowTexts(const CChartTextLayout& layout)
{
    using W = TableWords;
    const CTable& t = *Table();
    if (ChannelCount() == 0 || m_rowTexts[0][0] == 0)
        return;
    // Fallback edges for when the frame or first value cell cannot be read.
    float frameLeft = 0.28f, valueLeft = 0.36f, unused = 0.0f;
    WGGetObjectCoordNorm(m_pGraph, m_frame, &frameLeft, &unused, nullptr, nullptr);
    WGGetObjectCoordNorm(m_pGraph, m_valueCells[0], &valueLeft, &unused, nullptr, nullptr);
    // Each column ends before the next begins: the name before the panel, the mass before the value.
    const float ends[6] = {W::kRowTextX[1], frameLeft,       valueLeft,
                           W::kRowTextX[4], W::kRowTextX[5], W::kRightEdge};
    const float gap = 6 * layout.PixelX();
    // The rows' size at this size of the page, as far as a row holds it.
    const int points = RowFontLimit(layout, m_rowTexts[0][0], W::kRowStep - 3 * layout.PixelY(),
                                    layout.Scaled(t.m_fonts[W::kFontCells].words[0]));
    // A name too long for its column shows in a smaller font, at least two thirds of the row's;
    // what still does not fit is cut, as the legend cuts it.
    const int smallest = std::max(kSmallestCellFont, points * 2 / 3);
    for (int k = 0; k < 6; ++k)
    {
        // One size serves a whole column: the smallest size that fits on any of its rows.
        const float room = ends[k] - W::kRowTextX[k] - gap;
        int size = points;
        for (int i = 0; i < ChannelCount(); ++i)
        {
            const char* text =
                k == 1 ? t.m_active[i].m_szGasName : WGGetString(m_pGraph, m_rowTexts[i][k], 0);
            size = std::min(size, layout.FitSize(m_rowTexts[i][k], text != nullptr ? text : "", room, points,
                                                 k == 1 ? smallest : kSmallestCellFont));
        }
        // A smaller text stands on the row's baseline.
        const float lower = (layout.MeasureAt(m_rowTexts[0][0], "0", points).height -
                             layout.MeasureAt(m_rowTexts[0][k], "0", size).height) *
                            0.75f;
        for (int i = 0; i < ChannelCount(); ++i)
        {
            const uint16_t text = m_rowTexts[i][k];
            if (text == 0)
                continue;
            layout.SetSize(text, size);
            if (k == 1)
            {
                const std::string full = t.m_active[i].m_szGasName;
                std::string name = full;
                // Characters drop from the end until the rest plus ".." fits, keeping at least one
                // character; "Nitrogen" could become "Nitr..".
                while (name.size() > 1 && layout.Measure(text, (name + "..").c_str()).width > room)
                    name.pop_back();
                // A name that fits whole is shown whole, with no "..".
                if (layout.Measure(text, full.c_str()).width > room)
                    name += "..";
                else
                    name = full;
                WGChangeString(m_pGraph, text, name.c_str(), 0);
            }
            const float y = W::kTextTop + static_cast<float>(i) * W::kRowStep;
            float x = 0.0f, top = y;
            // Each column takes its top from the row's first text, which PlaceTable placed; the
            // computed row top is kept only when that text cannot be read.
            WGGetObjectCoordNorm(m_pGraph, m_rowTexts[i][0], &x, &top, nullptr, nullptr);
            WGChangeObjectCoordNorm(m_pGraph, text, W::kRowTextX[k], top + (k == 0 ? 0.0f : lower), 0.0f,
                                    0.0f);
        }
    }
}

void CTableDisplay::FitHeadings(const CChartTextLayout& layout)
{
    using W = TableWords;
    if (m_headings[0] == 0)
        return;
    // Each heading ends before the next one starts, and the headings stay above the first row.
    const float height = W::kCellTop - W::kHeadingY - 3 * layout.PixelY();
    int size = RowFontLimit(layout, m_headings[0], height,
                            layout.Scaled(Table()->m_fonts[W::kFontHeadings].words[0]));
    for (int k = 0; k < W::kHeadings; ++k)
    {
        const char* text = m_headings[k] != 0 ? WGGetString(m_pGraph, m_headings[k], 0) : nullptr;
        if (text == nullptr)
            continue;
        const float end = k + 1 < W::kHeadings ? W::kHeadingX[k + 1] : W::kRightEdge;
        // The size only shrinks from heading to heading, so one size, the smallest needed, serves
        // all; the trailing space keeps a heading clear of the next.
        size = std::min(size, layout.FitSize(m_headings[k], (std::string(text) + " ").c_str(),
                                             end - W::kHeadingX[k], size, kSmallestCellFont));
    }
    for (uint16_t heading : m_headings)
        layout.SetSize(heading, size);
}

// ---- Values

void CTableDisplay::FormatCellValue(char* out, size_t size, float value)
{
    if (size == 0)
        return;
    char raw[32];
    // The leading space or minus keeps positive and negative values the same width: 1.234e-5
    // prints as " 1.2E-05".
    std::snprintf(raw, sizeof raw, "% 1.1E", static_cast<double>(value));
    const char* e = std::strchr(raw, 'E');
    // Mantissa, "E", the exponent's sign, then its last two digits (the runtime may print three).
    if (e == nullptr || e[1] == '\0' || std::strlen(e + 2) < 2)
    {
        std::snprintf(out, size, "%.8s", raw);
        return;
    }
    // head covers the mantissa, the "E" and the exponent's sign; then come the exponent's last two
    // digits, so " 1.2E-005" becomes " 1.2E-05".
    const size_t head = static_cast<size_t>(e - raw) + 2;
    const char* digits = raw + std::strlen(raw) - 2;
    std::snprintf(out, size, "%.*s%s", static_cast<int>(head), raw, digits);
}

// The channel must be below kChannels and the table present; UpdateData and ShowScanData keep it
// under ChannelCount.
void CTableDisplay::ShowCell(int channel, float value)
{
    if (m_dataSets[channel] != 0)
        WRUpdateData(m_dataSets[channel], &value, nullptr);
    m_values[channel] = value;
    char text[16];
    FormatCellValue(text, sizeof text, value);
    m_bHasData = 1;
    // The state flips between 0 and 1 on each update and is passed to both the message and the
    // data set, so the two stay in the same state.
    m_cellStates[channel] ^= 1;
    WRChangeMessage(m_pGraph, m_valueCells[channel], text, TableWords::TraceColour(*Table(), channel),
                    m_cellStates[channel]);
    if (m_dataSets[channel] != 0)
        WRSetBitExclusive(m_dataSets[channel], m_cellStates[channel], m_pGraph);
}

void CTableDisplay::UpdateData(void* record, int /*arg*/)
{
    // Nothing is drawn before the page exists or after its graph is gone.
    if (record == nullptr || m_pGraph == nullptr || !WGIsDescValid(m_pGraph))
        return;
    // The record is read as a ChannelPointRecord, a channel and its value.
    const auto* r = static_cast<const ChannelPointRecord*>(record);
    // A channel the page has no row for is dropped.
    if (r->channel < 0 || r->channel >= ChannelCount())
        return;
    ShowCell(r->channel, r->value);
}

int CTableDisplay::ReadData(float* values, int capacity)
{
    // Calls from other threads run on the page's thread, and their result is returned.
    if (!OnPageThread())
        return OnPageThreadOf(m_pPage, [&] { return ReadData(values, capacity); });
    // At most capacity values, one per built row, from the rows' data sets.
    return ReadLatestValues(m_dataSets, nullptr, ChannelCount(), values, capacity);
}

BOOL CTableDisplay::ShowScanData(const float* values)
{
    if (!OnPageThread())
        return OnPageThreadOf(m_pPage, [&] { return ShowScanData(values); });
    // All kChannels values are kept even when no graph can show them, so values must hold
    // kChannels floats; a null pointer redraws the values already kept.
    if (values != nullptr)
        std::copy(values, values + kChannels, m_values);
    if (m_pGraph == nullptr || !WGIsDescValid(m_pGraph))
        return 0;
    for (int i = 0; i < ChannelCount(); ++i)
        ShowCell(i, m_values[i]);
    return 1;
}

BOOL CTableDisplay::ClearData()
{
    if (!OnPageThread())
        return OnPageThreadOf(m_pPage, [this] { return ClearData(); });
    // Each row goes through UpdateData with 0, so its cell shows 0.0E+00 and its state flips as
    // for real data.
    for (int i = 0; i < ChannelCount(); ++i)
    {
        ChannelPointRecord record{i, 0.0f};
        UpdateData(&record, 0);
    }
    // ShowCell set m_bHasData for each row; it is cleared afterwards, so a cleared page counts as
    // having no data.
    m_bHasData = 0;
    return 1;
}

int CTableDisplay::OnUnitsChanged(int /*flag*/)
{
    if (m_pGraph == nullptr || Table() == nullptr)
        return 0;
    CUnits* units = Table()->m_pUnits;
    // The units object's name when there is one, else the table's own unit name.
    const char* name = units != nullptr ? units->m_szUnitName : Table()->m_szUnitName;
    WGChangeString(m_pGraph, m_unitsText, name, 0);
    WGChangeString(m_pGraph, m_pressureCaption,
                   units != nullptr && units->IsUserUnit() ? "Ref Pressure" : "Total Pressure", 0);
    WGRedrawObject(m_pGraph, m_unitsText, TRUE);
    WGRedrawObject(m_pGraph, m_pressureCaption, TRUE);
    // The cells are zeroed after the units text changes.
    ClearData();
    return 1;
}

// ---- Read-outs

BOOL CTableDisplay::ShowInfoText(int show, LPCTSTR text)
{
    // The time stamp text is the info text.
    return SetInfoText(m_infoText, show, text);
}

BOOL CTableDisplay::UpdateAlarmMessage(float* value, LPCTSTR text)
{
    // The pressure value cell, its data set and message state go to the shared pressure read-out.
    return SetPressureMessage(m_pressureValue, m_nPressureSet, m_nMessageState, value, text);
}

int CTableDisplay::HasTotalPressure()
{
    return PvsTWords::TotalShownIn(Table());
}

void CTableDisplay::ToggleTotalPressure()
{
    ::ToggleTotalPressure(Table(), m_pGraph, m_pressureCaption, m_pressureValue);
    // The title row's texts changed, so the table may need to move.
    ArrangeLabels();
}

// ---- Editing

int CTableDisplay::RowOfText(int object) const
{
    for (int i = 0; i < ChannelCount(); ++i)
        for (int k = 0; k < 6; ++k)
            if (object != 0 && m_rowTexts[i][k] == object)
                return i;
    return -1;
}

int CTableDisplay::RowOfValueCell(int object) const
{
    for (int i = 0; i < ChannelCount(); ++i)
        if (object != 0 && m_valueCells[i] == object)
            return i;
    return -1;
}

int CTableDisplay::RowOfAlarmCell(int object) const
{
    for (int i = 0; i < ChannelCount(); ++i)
        if (object != 0 && m_alarmCells[i] == object)
            return i;
    return -1;
}

// The dialog edits the row's colour in the table; TRUE, with the document marked modified, only on
// OK, and the caller repaints.
BOOL CTableDisplay::EditTraceColour(int row)
{
    CTraceColorDlg dialog;
    dialog.m_pTable = Table();
    dialog.m_nTrace = row;
    if (dialog.DoModal() != IDOK)
        return FALSE;
    MarkDocumentModified();
    return TRUE;
}

void CTableDisplay::RefreshRowColours()
{
    if (m_pGraph == nullptr || Table() == nullptr)
        return;
    for (int i = 0; i < ChannelCount(); ++i)
    {
        // Row texts and the value cell take the row's trace colour.
        const int colour = TableWords::TraceColour(*Table(), i);
        for (int k = 0; k < 6; ++k)
            if (m_rowTexts[i][k] != 0)
                WGChangeTextColor(m_pGraph, m_rowTexts[i][k], colour);
        if (m_valueCells[i] == 0)
            continue;
        char* text = nullptr;
        const int state = m_cellStates[i];
        // The value cell keeps its text and current state and changes only its colour; the text is
        // copied into a string of its own first.
        if (WRGetMessageParams(m_pGraph, m_valueCells[i], &text, nullptr, state) && text != nullptr)
        {
            const std::string kept = text;
            WRChangeMessage(m_pGraph, m_valueCells[i], kept.c_str(), colour, state);
        }
    }
    Redraw();
}

// The title opens the title dialog, the time stamp is taken with nothing done, the pressure
// caption toggles the total pressure and a row text edits its row's colour; 0 for any other
// object, so a split display goes on to its other pane.
int CTableDisplay::EditTextObject(GrDesc* graph, int object)
{
    if (graph == nullptr || graph != m_pGraph || object == 0)
        return 0;
    if (object == m_graphTitle)
    {
        EditGraphTitle();
        return 1;
    }
    if (object == m_infoText)
        return 1;
    if (object == m_pressureCaption)
    {
        ToggleTotalPressure();
        return 1;
    }
    const int row = RowOfText(object);
    if (row < 0)
        return 0;
    if (EditTraceColour(row))
        RefreshRowColours();
    return 1;
}

// Only repaints the row colours from the table.
int CTableDisplay::EditObject(GrDesc* /*graph*/)
{
    RefreshRowColours();
    return 1;
}

// The pressure value toggles the total pressure and a value cell edits its row's colour; 0 for
// anything else.
int CTableDisplay::EditMessageObject(GrDesc* graph, int object)
{
    if (graph == nullptr || graph != m_pGraph || object == 0)
        return 0;
    if (object == m_pressureValue)
    {
        ToggleTotalPressure();
        return 1;
    }
    const int row = RowOfValueCell(object);
    if (row < 0)
        return 0;
    if (EditTraceColour(row))
        RefreshRowColours();
    return 1;
}

int CTableDisplay::OnTraceEdited(int /*arg*/)
{
    RefreshRowColours();
    return 1;
}

// An alarm cell opens the alarm dialog for its row's record; 1 on Cancel too, since the object was
// taken.
int CTableDisplay::EditDynamicText(GrDesc* graph, int object)
{
    if (graph == nullptr || graph != m_pGraph || Table() == nullptr)
        return 0;
    const int row = RowOfAlarmCell(object);
    if (row < 0)
        return 0;
    CTable& t = *Table();
    CTableData& record = t.m_active[row];
    CTableAlarmDlg dialog;
    dialog.m_pRecord = &record;
    dialog.m_fValueBound = t.m_valueMaximum;
    dialog.m_strUnits = t.m_pUnits != nullptr ? t.m_pUnits->m_szUnitName : t.m_szUnitName;
    for (int c = 0; c < CTableAlarmDlg::kColorSlots; ++c)
        dialog.m_colors[c] = t.m_alarmColors[c];
    // On Cancel neither the record nor the shared colours change here.
    if (dialog.DoModal() != IDOK)
        return 1;
    MarkDocumentModified();
    for (int c = 0; c < CTableAlarmDlg::kColorSlots; ++c)
        t.m_alarmColors[c] = dialog.m_colors[c];
    // The configured channel the active one was collected from keeps the edit.
    const int slot = record.m_number - 1;
    if (slot >= 0 && slot < CTable::kChannels)
        t.m_configured[slot].CopyFrom(record);

    const int set = m_dataSets[row];
    if (set != 0)
    {
        // Index 0 is the normal message, always enabled at level 0; 1 to 4 are high, low,
        // high-high and low-low with their levels and enables.
        WRChangeAlarm(set, 0, 0.0f, 1, record.m_szNormalMessage);
        WRChangeAlarm(set, 1, record.m_highLevel, record.m_highEnable, record.m_szHighMessage);
        WRChangeAlarm(set, 2, record.m_lowLevel, record.m_lowEnable, record.m_szLowMessage);
        WRChangeAlarm(set, 3, record.m_highHighLevel, record.m_highHighEnable, record.m_szHighHighMessage);
        WRChangeAlarm(set, 4, record.m_lowLowLevel, record.m_lowLowEnable, record.m_szLowLowMessage);
    }
    // The alarm colours belong to the table, so every row's alarm cell takes them, not only the
    // edited one.
    for (int i = 0; i < ChannelCount(); ++i)
        if (m_alarmCells[i] != 0)
            for (int k = 0; k < CTableAlarmDlg::kColorSlots; ++k)
                WRChangeDynTextColor(m_pGraph, m_alarmCells[i], t.m_alarmColors[k], k);
    Redraw();
    return 1;
}

void CTableDisplay::EditWindowBackground()
{
    if (Table() == nullptr)
        return;
    int32_t colour = static_cast<int32_t>(TableWords::WindowColour(*Table()));
    if (!PickBackground(colour, FALSE))
        return;
    // The colour is kept in the table even when no graph is open to show it.
    TableWords::SetWindowColour(*Table(), static_cast<COLORREF>(colour));
    if (m_pGraph == nullptr)
        return;
    // The indicator buttons take the background colour as well.
    for (uint16_t button : {m_nIndicatorA, m_nIndicatorB})
        if (button != 0)
            WRChangeButtonColor(m_pGraph, button, static_cast<COLORREF>(colour), 0);
    WGRedrawGraph(m_pGraph, FALSE);
}

void CTableDisplay::EditGraphTitle()
{
    if (m_pGraph == nullptr || Table() == nullptr)
        return;
    CTable& t = *Table();
    // The title's font block holds its size, style word and colour index in words 0 to 2, with the
    // face alongside.
    CTable::FontBlock& f = t.m_fonts[TableWords::kFontTitle];
    CTextParametersDlg dialog;
    dialog.m_strText = t.m_szTableTitle;
    // One character of the field is left for its terminator.
    dialog.m_nMaxText = sizeof t.m_szTableTitle - 1;
    dialog.m_font.nSize = f.words[0];
    dialog.m_font.strFaceName = f.face;
    dialog.m_font.SetStyleWord(f.words[1]);
    dialog.m_font.nColourIndex = f.words[2];
    dialog.m_font.crColour = WGGetRGBColor(f.words[2]);
    if (dialog.DoModal() != IDOK)
        return;
    MarkDocumentModified();
    kel::CopyToField(t.m_szTableTitle, kel::FieldText(dialog.m_strText));
    if (!dialog.m_font.strFaceName.IsEmpty()) // the font dialog refuses longer faces
        kel::CopyToField(f.face, kel::FieldText(dialog.m_font.strFaceName));
    f.words[0] = dialog.m_font.nSize;
    f.words[1] = dialog.m_font.StyleWord();
    f.words[2] = dialog.m_font.nColourIndex;
    WGChangeString(m_pGraph, m_graphTitle, t.m_szTableTitle, 0);
    // Bold maps to weight 700, normal to 400.
    WGChangeFont(m_pGraph, m_graphTitle, f.face, f.words[0], 0, dialog.m_font.bBold ? 700 : 400,
                 dialog.m_font.bItalic, dialog.m_font.bUnderline);
    WGChangeTextColor(m_pGraph, m_graphTitle, f.words[2]);
    // The time stamp shares the title's colour.
    WGChangeTextColor(m_pGraph, m_infoText, f.words[2]);
    WGRedrawObject(m_pGraph, m_graphTitle, TRUE);
    WGRedrawObject(m_pGraph, m_infoText, TRUE);
}

void CTableDisplay::EditTraces()
{
    if (m_pGraph == nullptr || ChannelCount() == 0 || m_rowTexts[0][0] == 0)
        return;
    // Selecting the first row's first text makes the host's edit act on the rows.
    WGSelObject(m_pGraph, m_rowTexts[0][0]);
    ChartHostEditObject(WGGetGraphWindow(m_pGraph));
}

void CTableDisplay::EditTotalPressure()
{
    // The pressure caption route of EditTextObject toggles the total pressure.
    EditTextObject(m_pGraph, m_pressureCaption);
}

// ---- Document file

void CTableDisplay::Serialize(CArchive& ar)
{
    // The shared table display helper reads or writes the display together with its kept values.
    SerializeTableDisplay(ar, *this, m_values, std::size(m_values));
}
