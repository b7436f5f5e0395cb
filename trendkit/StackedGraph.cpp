// Stacked graphs (type 103, subtype 7: each value of a set in a band of its own) and logic graphs
// (subtype 4: each bit of the set's bit word as a two-level trace in a lane of its own). Both are
// scroll graphs; only the conversion of a sample to pixels differs (SampleToPixels).
#include "ScrollGraph.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace trendkit
{
namespace
{

// Shared setup of stacked and logic graphs: it checks the time settings, allocates the scroll
// object, sizes one band per lane, registers the object, then sets the bands' rectangle. It
// returns the object number, or 0 after any failure.
WORD InitBandGraph(GrDesc* graph, DynDataSetDesc* set, int subtype, float interval, float keptFraction,
                   int direction, int lineMode, int bands, float bandFraction, const int* styles,
                   const int* widths, const int* colours, const char* name)
{
    if (!LiveGraph(graph))
        return 0;
    // Any direction other than 1 counts as 0. With 1 the bands divide the plot's height and time
    // runs along x; with 0 they divide the width.
    direction = direction == 1 ? 1 : 0;
    const double range = TimeAxisRange(graph, direction);
    // The negated comparisons also reject a NaN interval or range. A range needing kMaxPoints or
    // more intervals is refused too: a range of 100 at an interval of 0.5 asks for 200.
    if (!(interval > 0) || !(range > 0) || range / interval >= kMaxPoints)
    {
        ErrHdlr(PK_MSG_ILLEGAL_PARAMETER, 2, name);
        return 0;
    }
    auto* s = reinterpret_cast<ScrollDesc*>(AllocRTObject(graph, RT_TYPE_SCROLL, static_cast<WORD>(subtype)));
    if (s == nullptr)
        return 0;
    InstallScrollCallbacks(s);
    s->r.direction = direction;
    s->interval = interval;
    // Line modes outside 0 to 2 fall back to 0.
    s->lineMode = static_cast<SHORT>(lineMode >= 0 && lineMode <= 2 ? lineMode : 0);
    // The caller's fraction is kept as given, because the member below is replaced by 1 when it is
    // out of range.
    const float given = bandFraction;
    s->bandFraction = bandFraction > 0 && bandFraction <= 1 ? bandFraction : 1.0f;
    s->bands = bands;
    const RECT& plot = graph->plot;
    const int across = direction == 1 ? plot.bottom - plot.top : plot.right - plot.left;
    // Each band's share of the plot across time. For example, a height of 1000 units, a fraction
    // of 0.8 and 4 bands give 200 units.
    s->bandSize = static_cast<int>(across * s->bandFraction / bands);
    // One position per interval plus the far edge, rounded, and at least 2: a range of 10 at an
    // interval of 1 gives int(11.5) = 11.
    s->points = std::max(static_cast<int>(range / interval + 1.5), 2);
    // The kept fraction may not exceed 1 - interval/range, so a jump always moves by at least one
    // interval: a range of 10 at an interval of 1 allows at most 0.9.
    const float cap = static_cast<float>(1 - interval / range);
    keptFraction = std::clamp(keptFraction, 0.0f, std::max(cap, 0.0f));
    // The band count is passed as the channel count. A zero result means the object was not set
    // up, so it is abandoned.
    const WORD number = InitScrollObj(graph, s, keptFraction, bands, styles, widths, colours, set);
    if (number == 0)
    {
        AbandonRTObject(graph);
        return 0;
    }
    // The bands' rectangle; a fraction outside (0, 1] covers the whole plot, as the bands do.
    const float shown = given > 0 && given <= 1 ? given : 1.0f;
    // The rectangle is inset by 2 pixels, expressed in logical units per pixel.
    const int px = graph->unitsPerPixelX, py = graph->unitsPerPixelY;
    RECT& r = s->r.rt.head.extent;
    // Vertical bands grow up from 2 pixels above the bottom, but never past 2 pixels below the
    // top. Horizontal bands start 2 pixels right of the left edge and end at the shown fraction: a
    // width of 1000 and a fraction of 0.5 put the right edge at left + 500.
    if (direction == 1)
    {
        r.bottom = plot.bottom - 2 * py;
        r.top = std::max(plot.top + 2 * py, plot.bottom - static_cast<int>((plot.bottom - plot.top) * shown));
    }
    else
    {
        r.left = plot.left + 2 * px;
        r.right = plot.left + static_cast<int>((plot.right - plot.left) * shown);
    }
    // Time positions are computed here only while the object is still at position 0.
    if (s->position == 0)
        ComputeTimePositions(graph, s, graph->buildDc);
    return number;
}

} // namespace
} // namespace trendkit

using namespace trendkit;

// Stacked graph: one band per value of the data set in the slot. An unknown slot returns 0 without
// a message.
WORD WINAPI WRSetStackedGraph(GrDesc* graph, UINT slot, float interval, float keptFraction, int direction,
                              WORD lineMode, float bandFraction, const int* styles, const int* widths,
                              const int* colours)
{
    DynDataSetDesc* set = GetDynDataSet(static_cast<int>(slot));
    if (set == nullptr)
        return 0;
    return InitBandGraph(graph, set, SCROLL_STACKED, interval, keptFraction, direction, lineMode,
                         set->valueCount, bandFraction, styles, widths, colours, " - WRSetStackedGraph");
}

// Logic graph: line mode is fixed at 2, and there is one lane per bit, clamped to 1..16, so 20
// gives 16 and 0 gives 1.
WORD WINAPI WRSetLogicGraph(GrDesc* graph, UINT slot, float interval, float keptFraction, int direction,
                            int bits, float bandFraction, const int* styles, const int* widths,
                            const int* colours)
{
    DynDataSetDesc* set = GetDynDataSet(static_cast<int>(slot));
    if (set == nullptr)
        return 0;
    return InitBandGraph(graph, set, SCROLL_LOGIC, interval, keptFraction, direction, 2,
                         std::clamp(bits, 1, 16), bandFraction, styles, widths, colours,
                         " - WRSetLogicGraph");
}

// Tags beside the lanes of a stacked or logic graph: a dynamic legend of one row per lane, on the
// side where time starts.
WORD WINAPI WRLogicTagsPtr(GrDesc* graph, int frameColour, int frameWidth, int textColour, int areaColour,
                           const char* tags, WORD number)
{
    if (!LiveGraph(graph))
        return 0;
    // The lookup reports its own errors under the WRLogicTags name. Only scroll objects take tags.
    ObjDesc* o = EntryObject(graph, number, " - WRLogicTags");
    if (o == nullptr)
        return 0;
    if (o->type != RT_TYPE_SCROLL)
        return 0;
    auto* s = reinterpret_cast<ScrollDesc*>(o);
    DynDataSetDesc* set = GetObjDataSet(&s->r.rt);
    if (set == nullptr)
        return 0;
    // There is at least one lane, even for an object with no channels.
    const int lanes = std::max<int>(s->channels, 1);
    constexpr int kRow = 42;
    // The rows: the caller's text cut into 42-character fields, or the set's value labels.
    std::vector<char> rows(static_cast<size_t>(lanes) * kRow + 1, '\0');
    if (tags && tags[0])
    {
        // The copy is cut to fit the buffer, so the buffer's final byte stays zero.
        std::memcpy(rows.data(), tags, std::min(std::strlen(tags), rows.size() - 1));
        SplitString(rows.data(), kRow);
    }
    else
        for (int i = 0; i < lanes && i < set->valueCount; ++i)
            std::memcpy(rows.data() + static_cast<size_t>(i) * kRow, set->labels[i],
                        strnlen(set->labels[i], RT_LABEL_MAX));
    // Each row's last byte is forced to zero, so a row holds at most 41 characters. With 3 lanes
    // the buffer has 127 bytes, the ends fall at 41, 83 and 125, and byte 126 closes the block.
    for (size_t end = kRow - 1; end < rows.size(); end += kRow)
        rows[end] = '\0';

    // The tag font: the default text size, measured on the graph.
    HDC dc = graph->buildDc;
    FontDesc font{};
    if (Lib().top)
        font = Lib().top->defaultFont;
    // The copy takes the default font's settings but none of its text.
    font.text = nullptr;
    font.textCapacity = 0;
    // A size that is not positive is taken as 10 points.
    font.logFont.lfHeight = -PointsToLogSize(graph, dc, font.currentSize > 0 ? font.currentSize : 10);
    HFONT made = ConfigureText(graph, dc, &font, RGB(0, 0, 0));
    const int fh = std::abs(static_cast<int>(font.logFont.lfHeight));
    // The font height is converted into x logical units by the ratio of logical to device extents.
    // For example, fh 20, logWidth 1000, devHeight 600, devWidth 800 and logHeight 1000 give
    // 20·600000/800000 = 15. The 64-bit product keeps this from overflowing, and zero extents fall
    // back to fh.
    const int fx = graph->devWidth > 0 && graph->logHeight > 0
                       ? static_cast<int>(static_cast<long long>(fh) * graph->logWidth * graph->devHeight /
                                          (static_cast<long long>(graph->devWidth) * graph->logHeight))
                       : fh;
    int longest = 0;
    for (int i = 0; i < lanes; ++i)
    {
        const char* row = rows.data() + static_cast<size_t>(i) * kRow;
        SIZE size{};
        GetTextExtentPoint32A(dc, row, static_cast<int>(strnlen(row, kRow)), &size);
        longest = std::max<int>(longest, size.cx);
    }
    // On a metafile the made font is deselected before it is deleted.
    if (graph->metafileDc && made)
    {
        SelectObject(dc, GetStockObject(SYSTEM_FONT));
        DeleteObject(made);
    }
    // Coordinates become fractions of the logical extents, with at least 1 as the divisor.
    const float lw = static_cast<float>(std::max(graph->logWidth, 1));
    const float lh = static_cast<float>(std::max(graph->logHeight, 1));
    // h is one font height as a fraction of the width; half of it separates the tags from the
    // plot.
    const float h = fx / lw, half = h / 2;
    const float plotLeft = graph->plot.left / lw, plotRight = graph->plot.right / lw;
    const float plotTop = graph->plot.top / lh, plotBottom = graph->plot.bottom / lh;
    const float band = s->bandFraction;
    float left = 0, top = 0, right = 0, bottom = 0;
    int orientation = 0;
    // For horizontal time the tags form a column beside the plot, on the side where time starts.
    // The column is as wide as the longest row plus one font height, and as tall as the bands.
    if (s->r.direction == 1)
    {
        const float width = longest / lw + h;
        if (s->r.xHigh > s->r.xLow)
        {
            right = plotLeft - half;
            left = right - width;
        }
        else
        {
            left = plotRight + half;
            right = left + width;
        }
        bottom = plotBottom;
        top = plotBottom - band * (plotBottom - plotTop);
    }
    else
    {
        // For vertical time the tags form a row as wide as the bands, 1.5 font heights tall, half
        // a font height from the plot.
        orientation = 1;
        left = plotLeft;
        right = plotLeft + band * (plotRight - plotLeft);
        const float tall = 1.5f * fh / lh, gap = 0.5f * fh / lh;
        if (s->r.yHigh > s->r.yLow) // time runs upwards: the tags stand below the plot
        {
            top = plotBottom + gap;
            bottom = top + tall;
        }
        else
        {
            bottom = plotTop - gap;
            top = bottom - tall;
        }
    }
    return DynLegendOfRows(graph, left, top, right, bottom, frameColour, frameWidth, textColour, areaColour,
                           orientation, rows.data(), rows.size(), number, 1);
}

WORD WINAPI WRLogicTags(GrDesc* graph, int frameColour, int frameWidth, int textColour, int areaColour,
                        HGLOBAL tags, WORD number)
{
    // A nonzero number that names no object is reported under this entry's name before anything is
    // locked.
    if (graph && number && GetObjDesc(graph, number, nullptr) == nullptr)
    {
        ErrHdlr(PK_MSG_BAD_OBJECT, 2, " - WRLogicTags");
        return 0;
    }
    const char* text = tags ? static_cast<const char*>(GlobalLock(tags)) : nullptr;
    // The block need not end in a zero: a copy that does.
    std::string copy = text ? std::string(text, strnlen(text, GlobalSize(tags))) : std::string();
    // The handle is unlocked before the legend is built, since only the copy is used after this
    // point.
    if (text)
        GlobalUnlock(tags);
    return WRLogicTagsPtr(graph, frameColour, frameWidth, textColour, areaColour, copy.c_str(), number);
}
