// The text panel builder: fills an empty graph with a table of one data set's values, one row per
// value (tag, live value, units, setpoint, alarm text and a caller's descriptor) under a title and a
// bold header line, its font sized so that the table fits the graph.
#include "AutoGraph.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace trendkit
{
namespace
{

// Each row's descriptor gets a 42-character slot in the fields buffer, and the slot's last byte is
// forced to zero, so a field keeps at most 41 characters.
constexpr int kField = 42; // descriptor fields

// The width of `n` characters of a text repeated (none: digits counting up from '0'; empty: one
// '0'), as a fraction of the graph's logical width.
float TextWidthNorm(GrDesc* graph, HDC dc, const char* text, int n)
{
    // The cap keeps n within the 81-byte buffer with room for a terminating zero, so asking for
    // 100 characters measures 80.
    n = std::min(n, 80);
    if (n <= 0 || graph->logWidth <= 0)
        return 0;
    char buffer[81] = {};
    // A null text measures digits counting up from '0' (past ten they run on in character order),
    // an empty text measures one '0', and any other text is repeated as often as needed: "ab" with
    // n = 5 measures "ababa".
    const size_t length = text ? std::strlen(text) : 0;
    if (text == nullptr)
        for (int i = 0; i < n; ++i)
            buffer[i] = static_cast<char>('0' + i);
    else if (length == 0)
    {
        buffer[0] = '0';
        n = 1;
    }
    else
        for (int i = 0; i < n; ++i)
            buffer[i] = text[static_cast<size_t>(i) % length];
    SIZE size{};
    GetTextExtentPoint32A(dc, buffer, n, &size);
    // The extent is in the dc's logical units, so a 150-unit string on a 1000-unit-wide graph
    // gives 0.15.
    return static_cast<float>(size.cx) / graph->logWidth;
}

// The alarm text's colours by the background: the normal state, then alarm kinds 1-7.
void AlarmColours(int background, int text, int table[8])
{
    static const int kOnRed[7] = {14, 1, 14, 9, 11, 11, 11};
    static const int kOnBlue[7] = {4, 13, 12, 13, 4, 4, 4};
    static const int kOther[7] = {4, 1, 12, 9, 4, 4, 4};
    // Background 4 or 12 takes kOnRed, 1 or 9 takes kOnBlue, and any other takes kOther; entry 0
    // is always the caller's text colour.
    const int* kinds = background == 4 || background == 12 ? kOnRed
                       : background == 1 || background == 9 ? kOnBlue
                                                              : kOther;
    table[0] = text;
    for (int i = 0; i < 7; ++i)
        table[i + 1] = kinds[i];
}

} // namespace
} // namespace trendkit

using namespace trendkit;

void WINAPI WRSetAutoText(GrDesc* graph, int slot, int digits, int decimals, const int* colours,
                          const char* descriptors, const int* columns, WORD* out)
{
    static const char kName[] = " - WRSetAutoText";
    // The four handles are zeroed first, so every early return leaves the caller all zeros.
    if (out)
        std::fill(out, out + 4, WORD{0});
    DynDataSetDesc* set = EntrySet(slot, kName);
    if (set == nullptr)
        return;
    if (!LiveGraph(graph) || graph->logWidth <= 0 || graph->logHeight <= 0)
        return;
    // At least one row, so the fields buffer is never empty and the row height (y1 - y0) / n never
    // divides by zero.
    const int n = std::max<int>(set->valueCount, 1);
    bool tag = true, units = true, setpoint = true, alarm = true, described = descriptors != nullptr;
    // The five column flags are read only when given; the descriptor column also needs descriptor
    // text, whatever its flag says.
    if (columns)
    {
        tag = columns[0] != 0;
        units = columns[1] != 0;
        setpoint = columns[2] != 0;
        alarm = columns[3] != 0;
        described = described && columns[4] != 0;
    }
    // The descriptors are cut into their fields in a copy of the caller's text.
    std::vector<char> fields(static_cast<size_t>(n) * kField + 1, '\0');
    if (described)
    {
        // The copy is cut to n slots of 42 characters; after SplitString each row reads its field
        // at offset r * 42, and the following loop puts a zero at the end of every slot so no
        // field runs into the next.
        std::memcpy(fields.data(), descriptors, std::min(std::strlen(descriptors), fields.size() - 1));
        SplitString(fields.data(), kField);
        for (size_t end = kField - 1; end < fields.size(); end += kField)
            fields[end] = '\0';
    }
    auto field = [&](int r) { return fields.data() + static_cast<size_t>(r) * kField; };

    HDC dc = graph->buildDc;
    // The style supplies the colours, the point size and the width and height units as fractions
    // of the graph.
    const AutoStyle style = AutoGraphStyle(graph, dc, false);
    const int B = style.background, T = style.text, C = style.title;
    int p = style.points;
    float cw = style.widthUnit, ch = style.heightUnit;

    // The alarm column is sized by the header text plus one, unless an alarm message is longer;
    // the loop takes the first such message and stops there.
    std::string alarmText = LoadText(51);
    int alarmLength = static_cast<int>(alarmText.size()) + 1;
    for (const AlarmDesc& a : set->alarms)
    {
        const int length = static_cast<int>(strnlen(a.message, RT_ALARM_MESSAGE_MAX));
        if (length > alarmLength)
        {
            alarmLength = length;
            alarmText.assign(a.message, length);
            break;
        }
    }
    // The descriptor column is sized the same way: the header text or the first longer field.
    std::string describedText = LoadText(52);
    int describedLength = static_cast<int>(describedText.size());
    for (int r = 0; described && r < set->valueCount; ++r)
    {
        const int length = static_cast<int>(std::strlen(field(r)));
        if (length > describedLength)
        {
            describedLength = length;
            describedText = field(r);
            break;
        }
    }

    // The text font is selected at p points first, so all the column widths are measured with it.
    WGSetTextByName(T, style.face, p, style.flags);
    FontDesc font{};
    if (Lib().top)
        font = Lib().top->defaultFont;
    font.text = nullptr;
    font.textCapacity = 0;
    // A negative height asks the font mapper for that character height in logical units.
    font.logFont.lfHeight = -PointsToLogSize(graph, dc, p);
    HFONT made = ConfigureText(graph, dc, &font, RGB(0, 0, 0));

    const DevDesc* dev = GetDevDesc();
    // A raised graph keeps a margin of 1% of the screen width, turned here into a fraction of the
    // graph's width.
    const bool raised = graph->raise != 0 && dev && graph->devWidth > 0 && graph->devHeight > 0;
    const float x0 = raised ? 0.01f * dev->screenWidth / graph->devWidth : 0.0f;
    // Column edges left to right: tag (16 characters of the first label), value (`digits` digits),
    // units, setpoint (`digits` digits) and alarm with a height unit as its gap; d is the
    // descriptor width.
    float x1 = x0 + (tag ? TextWidthNorm(graph, dc, set->labels[0], 16) : 0) + cw;
    float x2 = x1 + TextWidthNorm(graph, dc, nullptr, digits) + cw;
    const float x3 = x2 + (units ? TextWidthNorm(graph, dc, set->units, static_cast<int>(std::strlen(set->units))) + cw : 0);
    float x4 = x3 + (setpoint ? TextWidthNorm(graph, dc, nullptr, digits) + cw : 0);
    float x5 = x4 + (alarm ? TextWidthNorm(graph, dc, alarmText.c_str(), alarmLength) + ch : 0);
    const float d = described ? TextWidthNorm(graph, dc, describedText.c_str(), describedLength) : 0;
    // The measuring font is released only when the graph draws into a metafile.
    if (made && graph->metafileDc)
    {
        SelectObject(dc, GetStockObject(SYSTEM_FONT));
        DeleteObject(made);
    }

    // Fit: the font shrinks (or grows) so that the table fills the graph.
    float W = x5 + d;
    // The height is n rows of 1.15 height units, a 2.2-unit header band and the title's height at
    // 4/3 of the points.
    float H = n * ch * 1.15f + 2.2f * ch + static_cast<float>(PointsToLogSize(graph, dc, 4 * p / 3)) / graph->logHeight;
    // With a raised graph the sizes are measured against the part left inside the margins.
    if (raised)
    {
        W /= 1 - 2 * x0;
        H /= 1 - 0.02f * dev->screenHeight / graph->devHeight;
    }
    // The larger ratio scales everything: with p = 10, W = 1.25 and H = 0.8, s = 1.25 gives p = 8
    // and all the edges shrink by that factor; an s below 1 grows them, and p never drops below 1.
    const float s = std::max(W, H);
    if (s > 0)
    {
        p = std::max(static_cast<int>(p / s), 1);
        x1 /= s;
        x2 /= s;
        x4 /= s;
        x5 /= s;
        cw /= s;
        ch /= s;
    }

    WORD title = 0;
    float th = 0;
    // The title uses the title colour at 4/3 of the fitted points; th is its height, plus the top
    // margin on a raised graph.
    WGSetTextByName(C, style.face, 4 * p / 3, style.flags);
    title = static_cast<WORD>(WGTitleGraph(graph, dc, set->name));
    th = static_cast<float>(PointsToLogSize(graph, dc, 4 * p / 3)) / graph->logHeight;
    if (raised)
        th += 0.01f * dev->screenHeight / graph->devHeight;
    WGSetTextByName(T, style.face, p, style.flags);

    // The table starts below the title and the header band and runs n rows of 1.15 height units.
    const float y0 = 2.2f * ch + th;
    const float y1 = n * ch * 1.15f + y0;
    // The values go in one dynamic text object between x1 and the value column's right edge.
    const WORD value =
        WRSetDynText(graph, slot, -1, x1, y0, x2 - cw, y1, -1, 0, colours, B, 0, digits, decimals, 0, 0);
    WORD alarmObject = 0;
    if (alarm)
    {
        int table[8];
        // The colour table is built for the chosen background, so the alarm kinds stay readable on
        // it.
        AlarmColours(B, T, table);
        alarmObject = WRSetAlarmText(graph, slot, -1, x4, y0, x5, y1, -1, 1, B, nullptr, table, 0, 0);
    }
    // The setpoint is formatted once and the same text is written on every row.
    const std::string setpointText = ftoa(set->setpoint, decimals, 0);
    WORD legend = 0;
    // The legend fills the tag column and needs the value object it labels.
    if (tag && value)
        legend = WRDynLegend(graph, x0, y0, x1, y1, -1, 0, -1, B, 0, nullptr, value, 0);

    for (int r = 0; r < set->valueCount; ++r)
    {
        // Rows are (y1 - y0) / n apart, each baseline 0.83 height units below its row top: y0 =
        // 0.2, ch = 0.05 and n = 4 give rows 0.0575 apart, the first baseline at 0.2415.
        const float y = y0 + 0.83f * ch + r * (y1 - y0) / n;
        // colours is indexed by row, so when given it must hold one entry for each value.
        if (colours)
            WGSetTextByName(colours[r], style.face, p, style.flags);
        if (units)
            WGTextNorm(graph, dc, set->units, x2, y, TA_BASELINE | TA_LEFT, 0);
        if (setpoint)
            WGTextNorm(graph, dc, setpointText.c_str(), x4 - cw / 2, y, TA_BASELINE | TA_RIGHT, 0);
        if (described)
            WGTextNorm(graph, dc, field(r), x5, y, TA_BASELINE | TA_LEFT, 0);
    }

    // The header line sits 0.6 height units below the title, each heading at the x of its column's
    // text.
    const float hy = 0.6f * ch + th;
    WGSetTextByName(T, style.face, p, 1);
    if (tag)
        WGTextNorm(graph, dc, LoadText(48).c_str(), x0 + cw, hy, 0, 0);
    WGTextNorm(graph, dc, LoadText(53).c_str(), x2 - cw, hy, 2, 0);
    if (units)
        WGTextNorm(graph, dc, LoadText(49).c_str(), x2, hy, 0, 0);
    if (setpoint)
        WGTextNorm(graph, dc, LoadText(50).c_str(), x4 - cw / 2, hy, 2, 0);
    if (alarm)
        WGTextNorm(graph, dc, LoadText(51).c_str(), x4 + cw / 2, hy, 0, 0);
    if (described)
        WGTextNorm(graph, dc, LoadText(52).c_str(), x5, hy, 0, 0);
    // The style's own font flags come back for whatever is drawn next.
    WGSetTextByName(T, style.face, p, style.flags);

    // The handles come back in the order title, legend, value, alarm.
    if (out)
    {
        out[0] = title;
        out[1] = legend;
        out[2] = value;
        out[3] = alarmObject;
    }
}
