#include "displays/ChartTextLayout.h"

#include <plotkit.h>
#include <trendkit.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{

// A text's line is taller than its font's size (ascent and descent).
constexpr float kLineHeight = 1.2f;
// Pixels between the texts of a row, between rows, and between a group's objects.
constexpr int kGapPixels = 8;
// How far (a share of the band) a row's centre item may stand from the band's middle.
constexpr float kMostOffCentre = 0.1f;
// The length of the axes' major ticks the charts are made with.
constexpr int kTickPixels = 4;
// The smallest line of value labels a reader takes in at a glance, in pixels.
constexpr float kReadableLabelPixels = 10.0f;

struct Placed
{
    const CChartTextLayout::Item* item = nullptr;
    std::vector<TextSize> sizes; // per object
    float width = 0.0f, height = 0.0f;
};

} // namespace

CChartTextLayout::CChartTextLayout(GrDesc* graph)
    : m_pGraph(graph), m_hWnd(graph != nullptr ? WGGetGraphWindow(graph) : NULL),
      m_hDC(m_hWnd != NULL ? GetDC(m_hWnd) : NULL)
{
    RECT client{};
    if (m_hWnd != NULL && GetClientRect(m_hWnd, &client))
    {
        if (client.right > 0)
            m_pixelX = 1.0f / static_cast<float>(client.right);
        if (client.bottom > 0)
            m_pixelY = 1.0f / static_cast<float>(client.bottom);
    }
}

CChartTextLayout::~CChartTextLayout()
{
    if (m_hDC != NULL)
        ReleaseDC(m_hWnd, m_hDC);
}

TextSize CChartTextLayout::Measure(uint16_t object, const char* text) const
{
    TextSize size;
    ObjDesc* o = m_pGraph != nullptr && object != 0 ? GetObjDesc(m_pGraph, object, nullptr) : nullptr;
    if (o == nullptr || m_hDC == NULL || text == nullptr)
        return size;
    WGGetLegendTextSizeNorm(m_pGraph, m_hDC, o, TRUE, text, 0, &size.width, &size.height);
    size.height *= kLineHeight;
    return size;
}

TextSize CChartTextLayout::MeasureAt(uint16_t object, const char* text, int points) const
{
    const char* face = WGGetFontName(m_pGraph, object);
    const int flags = (WGGetFontWeight(m_pGraph, object) >= FW_BOLD ? 1 : 0) |
                      (WGGetFontItal(m_pGraph, object) ? 2 : 0) | (WGGetFontUnder(m_pGraph, object) ? 4 : 0);
    TextSize size;
    if (m_hDC == NULL || text == nullptr)
        return size;
    WGSetTextByName(0, face != nullptr && *face != 0 ? face : "Arial", points, flags);
    WGGetTextSizeNorm(m_pGraph, m_hDC, TRUE, text, 0, &size.width, &size.height);
    size.height *= kLineHeight;
    return size;
}

bool CChartTextLayout::IsShown(uint16_t object) const
{
    ObjDesc* o = m_pGraph != nullptr && object != 0 ? GetObjDesc(m_pGraph, object, nullptr) : nullptr;
    return o != nullptr && o->visible != 0;
}

TextSize CChartTextLayout::FrameOf(uint16_t message, const char* widest) const
{
    TextSize frame;
    float textHeight = 0.0f;
    if (widest != nullptr && *widest != 0)
    {
        const TextSize size = Measure(message, widest);
        frame.width = size.width;
        textHeight = size.height / kLineHeight;
    }
    for (int k = 0; k < 8; ++k)
    {
        char* text = nullptr;
        if (!WRGetMessageParams(m_pGraph, message, &text, nullptr, k) || text == nullptr || *text == 0)
            continue;
        const TextSize size = Measure(message, text);
        frame.width = std::max(frame.width, size.width);
        textHeight = std::max(textHeight, size.height / kLineHeight);
    }
    // As the read-out lays its box out: a text height of room across (the chart converts it with the
    // graph's logical proportions), a third of one up and down, and the frame's pen.
    const float logical =
        m_pGraph->logWidth > 0 ? static_cast<float>(m_pGraph->logHeight) / m_pGraph->logWidth : 1.0f;
    frame.width += textHeight * logical * m_pixelX / m_pixelY + 4 * m_pixelX;
    frame.height = textHeight * 4.0f / 3.0f + 4 * m_pixelY;
    // The read-out's own frame only grows: it may already be wider.
    float x1 = 0.0f, y1 = 0.0f, x2 = 0.0f, y2 = 0.0f;
    if (WGGetObjectCoordNorm(m_pGraph, message, &x1, &y1, &x2, &y2))
        frame.width = std::max(frame.width, std::fabs(x2 - x1));
    return frame;
}

TextSize CChartTextLayout::SizeOf(uint16_t object, const char* widest) const
{
    TextSize size;
    if (!IsShown(object))
        return size;
    if (WGGetObjectType(m_pGraph, object) == PK_TYPE_TEXT)
    {
        const char* text = WGGetString(m_pGraph, object, 0);
        size = Measure(object, text != nullptr ? text : "");
        if (widest != nullptr && *widest != 0)
            size.width = std::max(size.width, Measure(object, widest).width);
        return size;
    }
    if (WGGetObjectType(m_pGraph, object) == RT_TYPE_MESSAGE)
        return FrameOf(object, widest);
    // Another framed read-out: its frame.
    float x1 = 0.0f, y1 = 0.0f, x2 = 0.0f, y2 = 0.0f;
    if (WGGetObjectCoordNorm(m_pGraph, object, &x1, &y1, &x2, &y2))
    {
        size.width = std::fabs(x2 - x1) + m_pixelX;
        size.height = std::fabs(y2 - y1) + m_pixelY;
    }
    return size;
}

namespace
{

// Where a text object's anchor goes for a box at left..right: by the object's own alignment, so
// that a text that changes stays in its box.
float AnchorX(GrDesc* graph, uint16_t object, float left, float right)
{
    const auto* t = reinterpret_cast<const TextDesc*>(GetObjDesc(graph, object, nullptr));
    const int flags = t != nullptr ? t->alignment : 0;
    if ((flags & 6) == 6)
        return (left + right) / 2.0f;
    if (flags & 2)
        return right;
    return left;
}

} // namespace

void CChartTextLayout::Place(uint16_t object, float x, float top, const TextSize& size) const
{
    // A text by its anchor, a read-out by its frame (to the size its text needs now).
    if (WGGetObjectType(m_pGraph, object) == PK_TYPE_TEXT)
        WGChangeObjectCoordNorm(m_pGraph, object, AnchorX(m_pGraph, object, x, x + size.width), top, 0.0f,
                                0.0f);
    else if (WGGetObjectType(m_pGraph, object) == RT_TYPE_MESSAGE)
        WGChangeObjectCoordNorm(m_pGraph, object, x, top, x + size.width, top + size.height);
    else
    {
        float x1 = 0.0f, y1 = 0.0f, x2 = 0.0f, y2 = 0.0f;
        if (WGGetObjectCoordNorm(m_pGraph, object, &x1, &y1, &x2, &y2))
            WGChangeObjectCoordNorm(m_pGraph, object, x, top, x + std::fabs(x2 - x1),
                                    top + std::fabs(y2 - y1));
    }
}

float CChartTextLayout::Rows(const std::vector<Item>& items, float left, float right, float y,
                             bool down) const
{
    const float gap = kGapPixels * m_pixelX;
    const float rowGap = (kGapPixels / 2) * m_pixelY;
    const float band = right - left;

    // Where the centre item starts: in the middle of the band, moved into the room the left and
    // right items leave.
    const auto centreLeft = [&](float l, float c, float r)
    {
        const float lowest = left + l + (l > 0.0f ? gap : 0.0f);
        const float highest = right - r - (r > 0.0f ? gap : 0.0f) - c;
        return std::max(lowest, std::min(left + (band - c) / 2.0f, highest));
    };
    std::vector<std::vector<Placed>> rows(1);
    const auto widthOf = [&](const std::vector<Placed>& row, Side side)
    {
        float w = 0.0f;
        for (const Placed& p : row)
            if (p.item->side == side)
                w += p.width + gap;
        return w > 0.0f ? w - gap : 0.0f;
    };
    const auto fits = [&](const std::vector<Placed>& row)
    {
        int centres = 0;
        for (const Placed& p : row)
            centres += p.item->side == kCentre ? 1 : 0;
        if (centres > 1)
            return false;
        const float l = widthOf(row, kLeft), c = widthOf(row, kCentre), r = widthOf(row, kRight);
        float need = l + r + c;
        need += (l > 0.0f && (c > 0.0f || r > 0.0f)) ? gap : 0.0f;
        need += (c > 0.0f && r > 0.0f) ? gap : 0.0f;
        if (need > band)
            return false;
        // A title pushed far from the middle by its neighbours looks misplaced: they go to the
        // next row instead.
        return c <= 0.0f ||
               std::fabs(centreLeft(l, c, r) - (left + (band - c) / 2.0f)) <= kMostOffCentre * band;
    };

    for (const Item& item : items)
    {
        Placed p;
        p.item = &item;
        for (uint16_t object : item.objects)
        {
            const bool last = object == item.objects.back();
            TextSize size = SizeOf(object, last ? item.widest.c_str() : nullptr);
            // A text wider than the whole band takes a smaller font.
            if (size.width > band && WGGetObjectType(m_pGraph, object) == PK_TYPE_TEXT)
            {
                const char* shown = WGGetString(m_pGraph, object, 0);
                std::string longest = shown != nullptr ? shown : "";
                if (last && item.widest.size() > longest.size())
                    longest = item.widest;
                SetSize(object, FitSize(object, longest.c_str(), band, WGGetFontSize(m_pGraph, object)));
                size = SizeOf(object, last ? item.widest.c_str() : nullptr);
            }
            p.sizes.push_back(size);
            if (size.width > 0.0f)
                p.width += size.width + gap;
            p.height = std::max(p.height, size.height);
        }
        if (p.width <= 0.0f)
            continue;
        p.width -= gap;
        rows.back().push_back(p);
        if (rows.back().size() > 1 && !fits(rows.back()))
        {
            rows.back().pop_back();
            rows.push_back({p});
        }
    }

    float at = y;
    for (const std::vector<Placed>& row : rows)
    {
        if (row.empty())
            continue;
        float height = 0.0f;
        for (const Placed& p : row)
            height = std::max(height, p.height);
        const float top = down ? at : at - height;
        const float l = widthOf(row, kLeft), c = widthOf(row, kCentre), r = widthOf(row, kRight);
        float leftX = left, rightX = right - r, centreX = centreLeft(l, c, r);
        for (const Placed& p : row)
        {
            float& x = p.item->side == kLeft ? leftX : p.item->side == kRight ? rightX : centreX;
            for (size_t k = 0; k < p.item->objects.size(); ++k)
            {
                const TextSize& size = p.sizes[k];
                if (size.width <= 0.0f)
                    continue;
                Place(p.item->objects[k], x, top + (height - size.height) / 2.0f, size);
                x += size.width + gap;
            }
        }
        at = down ? top + height + rowGap : top - rowGap;
    }
    return at == y ? y : (down ? at - rowGap : at + rowGap);
}

int CChartTextLayout::Scaled(float points) const
{
    return std::max(1, static_cast<int>(points * TextScale() + 0.5f));
}

float CChartTextLayout::TextScale() const
{
    float factor = 1.0f;
    if (m_pGraph != nullptr && m_pGraph->page != nullptr)
    {
        const PgDesc& page = *m_pGraph->page;
        const float fx = m_pGraph->createdNormWidth != 0.0f
                             ? page.scaleX * m_pGraph->normWidth / m_pGraph->createdNormWidth
                             : 1.0f;
        const float fy = m_pGraph->createdNormHeight != 0.0f
                             ? page.scaleY * m_pGraph->normHeight / m_pGraph->createdNormHeight
                             : 1.0f;
        factor = std::min(fx, fy) > 0.0f ? std::min(fx, fy) : 1.0f;
        if (page.keepTextSize)
            factor = 1.0f;
    }
    return factor;
}

int CChartTextLayout::FitSize(uint16_t object, const char* text, float width, int points, int minimum) const
{
    int size = points;
    while (size > minimum && MeasureAt(object, text, size).width > width)
        --size;
    return size;
}

void CChartTextLayout::SetSize(uint16_t object, int points) const
{
    if (m_pGraph == nullptr || object == 0 || points <= 0 || WGGetFontSize(m_pGraph, object) == points)
        return;
    const char* face = WGGetFontName(m_pGraph, object);
    const std::string name = face != nullptr ? face : "Arial";
    WGChangeFont(m_pGraph, object, name.c_str(), points, WGGetFontEsc(m_pGraph, object),
                 WGGetFontWeight(m_pGraph, object), WGGetFontItal(m_pGraph, object),
                 WGGetFontUnder(m_pGraph, object));
}

namespace
{

// A label's number as the labels object writes it, for measuring: fixed decimals, or the mantissa
// and the exponent of the power-of-ten format.
void NumberTexts(float value, int format, int precision, std::string* mantissa, std::string* exponent)
{
    char text[64];
    precision = std::clamp(precision, 0, 10);
    if (format == 1)
    {
        const int e = value != 0.0f ? static_cast<int>(std::floor(std::log10(std::fabs(value)))) : 0;
        std::snprintf(text, sizeof text, "%s%.*fx10", value < 0.0f ? "-" : "", precision, 8.8888888);
        *mantissa = text;
        std::snprintf(text, sizeof text, "%d", e);
        *exponent = text;
        return;
    }
    if (format == 2)
    {
        *mantissa = value < 0.0f ? "-888.8M" : "888.8M";
        exponent->clear();
        return;
    }
    if (format == 5)
    {
        *mantissa = "88:88:88";
        exponent->clear();
        return;
    }
    std::snprintf(text, sizeof text, "%.*f", precision, static_cast<double>(value));
    // Every digit as wide as the widest.
    for (char* c = text; *c != 0; ++c)
        if (*c >= '0' && *c <= '9')
            *c = '8';
    *mantissa = text;
    exponent->clear();
}

} // namespace

float CChartTextLayout::YLabelWidth(uint16_t labels, float bottom, float top, bool log) const
{
    if (m_pGraph == nullptr || labels == 0)
        return 0.0f;
    const int format = WGGetLabelsFormat(m_pGraph, labels);
    int precision = WGGetLabelsPrec(m_pGraph, labels);
    if (precision < 0)
        precision = log ? 0 : 2;
    const int points = WGGetFontSize(m_pGraph, labels);
    float widest = 0.0f;
    for (float value : {bottom, top})
    {
        std::string mantissa, exponent;
        NumberTexts(value, format, precision, &mantissa, &exponent);
        float width = Measure(labels, mantissa.c_str()).width;
        if (!exponent.empty())
            width += MeasureAt(labels, exponent.c_str(), std::max(1, points * 2 / 3)).width;
        widest = std::max(widest, width);
    }
    return widest;
}

float CChartTextLayout::XLabelWidth(uint16_t labels, float from, float to) const
{
    return YLabelWidth(labels, from, to, false);
}

namespace
{

// How many value labels the Y axis shows with the given tick step: decades on a log axis.
float ValueLabelCount(const PlotTexts& texts, float from, float to, float step)
{
    if (texts.logY)
        return from > 0.0f && to > from ? std::log10(to / from) : 0.0f;
    return step > 0.0f ? (to - from) / step : 0.0f;
}

// The smallest size a reader takes in. Labels that may skip ticks (texts.yTick) get text
// kReadableLabelPixels high, their line taller by the gap; the others a line that high, which
// leaves the room they need on a small window.
int ReadableLabelPoints(const CChartTextLayout& layout, const PlotTexts& texts)
{
    const float line = kReadableLabelPixels * (texts.yTick > 0.0f ? kLineHeight : 1.0f) * layout.PixelY();
    int points = 2;
    while (points < 72 && layout.MeasureAt(texts.yLabels, "0", points).height < line)
        ++points;
    return points;
}

// Whether labels of that size keep a line's gap between them with room from one to the next.
bool LabelFits(const CChartTextLayout& layout, uint16_t labels, int points, float room)
{
    return layout.MeasureAt(labels, "0", points).height * kLineHeight <= room;
}

} // namespace

float SpaceValueLabels(const CChartTextLayout& layout, const PlotTexts& texts, float plotHeight)
{
    GrDesc* graph = layout.Graph();
    float step = 0.0f;
    int minor = 0, style = 0;
    if (graph == nullptr || !WGGetAxisTicks(graph, texts.yAxis, &step, &minor, &style))
        return step;
    if (texts.yTick <= 0.0f || texts.logY)
        return step;
    float from = 0.0f, to = 0.0f, intercept = 0.0f;
    WGGetAxisRange(graph, texts.yAxis, &from, &to, &intercept);
    const int readable = ReadableLabelPoints(layout, texts);
    int every = 1;
    for (int k : {1, 2, 5, 10})
    {
        every = k;
        const float labels = ValueLabelCount(texts, from, to, texts.yTick * k);
        if (labels < 1.0f ||
            LabelFits(layout, texts.yLabels, readable, plotHeight / labels - layout.PixelY()))
            break;
    }
    const int minorTicks = (std::max(0, texts.yMinor) + 1) * every - 1;
    if (step != texts.yTick * every || (every > 1 && minor != minorTicks))
    {
        step = texts.yTick * every;
        WGChangeAxisTicks(graph, texts.yAxis, step, minorTicks, style);
    }
    return step;
}

PlotRect ArrangePlotTexts(const CChartTextLayout& layout, const PlotTexts& texts)
{
    GrDesc* graph = layout.Graph();
    PlotRect plot;
    if (graph == nullptr)
        return plot;
    const float px = layout.PixelX(), py = layout.PixelY();
    // Texts keep clear of the graph's edges.
    const float left = 8 * px, right = texts.right - 12 * px;

    float yFrom = 0.0f, yTo = 0.0f, xFrom = 0.0f, xTo = 0.0f, unused = 0.0f;
    WGGetAxisRange(graph, texts.yAxis, &yFrom, &yTo, &unused);
    WGGetAxisRange(graph, texts.xAxis, &xFrom, &xTo, &unused);
    const float xLabelWidth = layout.XLabelWidth(texts.xLabels, xFrom, xTo);
    // The first axis label at the plot's corner reaches under the lowest value label when it is
    // wider than the gap between them (a time of day): the ticks then grow long enough to keep the
    // axis labels' row below that label.
    int tick = kTickPixels;
    if (layout.XLabelWidth(texts.xLabels, xFrom, xFrom) / 2.0f > (kTickPixels + 6) * px)
        tick = std::max(
            tick, static_cast<int>(std::ceil(layout.Measure(texts.yLabels, "0").height / 2.0f / py)) + 3);
    if (graph->page != nullptr && graph->page->majorTick != tick)
        WGSetTickSize(graph->page, static_cast<SHORT>(tick), static_cast<SHORT>(std::max(2, tick / 2)));

    // Above: the band's rows, then half a pressure label (and its raised exponent) over the top tick.
    const float yLabelHeight = layout.Measure(texts.yLabels, "0").height;
    const float above = layout.Rows(texts.above, left, right, 3 * py, true);
    plot.top = above + 0.8f * yLabelHeight + 4 * py;

    // Below: the band's rows from the bottom edge, then the row of axis labels under the ticks.
    const float xLabelHeight = layout.Measure(texts.xLabels, "0").height;
    const float below = layout.Rows(texts.below, left, right, 1.0f - 3 * py, false);
    plot.bottom = below - xLabelHeight - (tick + 4) * py;

    // The value labels no taller than the room between two of them (a raised exponent included),
    // but not below a size a reader takes in while that size still fits: labels a shorter plot
    // made smaller before grow back to it.
    const float labels =
        ValueLabelCount(texts, yFrom, yTo, SpaceValueLabels(layout, texts, plot.bottom - plot.top));
    if (labels >= 1.0f)
    {
        const float room = (plot.bottom - plot.top) / labels - py;
        const auto fits = [&](int points) { return LabelFits(layout, texts.yLabels, points, room); };
        const int readable = ReadableLabelPoints(layout, texts);
        int points = WGGetFontSize(graph, texts.yLabels);
        if (points < readable && fits(readable))
            points = readable;
        while (points > 2 && !fits(points))
            --points;
        layout.SetSize(texts.yLabels, points);
    }

    // Beside: the widest pressure label left of the ticks, half of the last mass label at the right.
    plot.left = left + layout.YLabelWidth(texts.yLabels, yFrom, yTo, texts.logY) + (tick + 6) * px;
    plot.left = std::max(plot.left, left + xLabelWidth / 2.0f);
    plot.right = right - xLabelWidth / 2.0f - 2 * px;

    // A plot squeezed to nothing keeps a little of itself; the texts then crowd it.
    plot.right = std::max(plot.right, plot.left + 0.2f);
    plot.bottom = std::max(plot.bottom, plot.top + 0.2f);
    WGChangePlotPos(graph, plot.left, plot.top, plot.right, plot.bottom);
    return plot;
}

float MassTickStep(int low, int high, float labelWidth, float plotWidth)
{
    const int range = high - low;
    // Digits of the range and of the largest label, whichever is more.
    int digits = 1;
    for (int d = static_cast<int>(range * 0.1); d > 1; d /= 10)
        ++digits;
    int largest = 0;
    for (int v = std::max(std::abs(high), std::abs(low)); v > 0; v /= 10)
        ++largest;
    digits = std::max(digits, largest);
    int best = -100;
    float chosen = 1.0f;
    for (int n = 1;; ++n)
    {
        const int step = range / n;
        const int score = n - 2 * (range - step * n);
        if (score > best)
        {
            best = score;
            chosen = static_cast<float>(step);
        }
        if (step < 1 || n >= 51 || plotWidth * 0.5f < n * digits * labelWidth * 0.1f)
            break;
    }
    return std::max(chosen, 1.0f);
}
