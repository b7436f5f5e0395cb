// How the displays keep their texts apart. Every text is measured in its own font on the graph it is
// drawn on, as it is drawn now (after a resize the chart library has scaled the fonts already); the
// read-outs, titles and labels around a plot go in rows of the bands above and below it, the plot
// gives way to them and to its axis labels, and a text with no more room gets a smaller font. All in
// normalised units of the graph: 0..1 from its top left corner.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <windows.h>

struct GrDesc;

// The widest total pressure a read-out shows (FormatAlarmValue's eight characters).
constexpr char kValueRoom[] = "-0.0E-00";

struct TextSize
{
    float width = 0.0f;
    float height = 0.0f; // the line: what a text of this font takes from top to bottom
};

struct PlotRect
{
    float left = 0.0f, top = 0.0f, right = 1.0f, bottom = 1.0f;
};

class CChartTextLayout
{
public:
    enum Side
    {
        kLeft,
        kCentre,
        kRight
    };
    // One entry of a band: objects kept side by side (a caption and its value), at one side of the
    // band. A text takes the width of its string, a framed read-out its frame; the last object
    // takes the room of `widest` when that is wider (the longest text it will show, so that it
    // keeps its room when it changes). Hidden objects take no room.
    struct Item
    {
        std::vector<uint16_t> objects;
        Side side = kLeft;
        std::string widest{};
    };

    explicit CChartTextLayout(GrDesc* graph);
    ~CChartTextLayout();
    CChartTextLayout(const CChartTextLayout&) = delete;
    CChartTextLayout& operator=(const CChartTextLayout&) = delete;

    // Text in the object's font (face, size, style), and the same at another size.
    TextSize Measure(uint16_t object, const char* text) const;
    TextSize MeasureAt(uint16_t object, const char* text, int points) const;
    // What the object takes now (see Item); nothing for a hidden or missing object.
    TextSize SizeOf(uint16_t object, const char* widest = nullptr) const;
    bool IsShown(uint16_t object) const;
    // The frame a message read-out needs for its longest text in its font now (the chart keeps the
    // frame it was made with, whatever the size of the graph).
    TextSize FrameOf(uint16_t message, const char* widest = nullptr) const;

    // Lays items out in rows between left and right, from y downwards (down) or upwards: each row
    // holds its left items from the left, its right items from the right and its centre item in
    // the middle of the room between; an item that does not fit beside the others opens the next
    // row. A text wider than the band gets a smaller font. Returns the y past the last row (y when
    // nothing is shown).
    float Rows(const std::vector<Item>& items, float left, float right, float y, bool down) const;

    // The size (at most points, at least minimum) at which text in the object's font is at most
    // width wide.
    int FitSize(uint16_t object, const char* text, float width, int points, int minimum = 4) const;
    // The object's font at points, keeping its face and style; nothing when it has that size.
    void SetSize(uint16_t object, int points) const;

    // The widest Y-axis label the labels object draws for the range bottom..top (exponents of the
    // power-of-ten format in their smaller font).
    float YLabelWidth(uint16_t labels, float bottom, float top, bool log) const;
    // The widest X-axis label for the range from..to.
    float XLabelWidth(uint16_t labels, float from, float to) const;

    // A font size as the chart shows it now: the charts scale every font with the graph, from its
    // size when the graph was made (points) by the smaller of the graph's width and height factors.
    int Scaled(float points) const;
    float TextScale() const;

    // One device pixel of the graph.
    float PixelX() const { return m_pixelX; }
    float PixelY() const { return m_pixelY; }

    GrDesc* Graph() const { return m_pGraph; }

private:
    // Puts the object's box (size, as SizeOf gave it) with its top left corner at x, top.
    void Place(uint16_t object, float x, float top, const TextSize& size) const;

    GrDesc* m_pGraph;
    HWND m_hWnd;
    HDC m_hDC;
    float m_pixelX = 0.001f, m_pixelY = 0.001f;
};

// The texts around a plot: the band above it (the units' name, read-outs, the title), the axis
// labels beside and below it and the band under the labels (the axis title, logging labels).
struct PlotTexts
{
    uint16_t xLabels = 0, yLabels = 0, xAxis = 0, yAxis = 0;
    bool logY = false;
    std::vector<CChartTextLayout::Item> above; // first row at the top
    std::vector<CChartTextLayout::Item> below; // first row at the bottom
    float right = 1.0f; // where the graph's texts end (a narrower graph may stand beside the plot)
    // The linear value axis's own tick step and minor ticks (0: the axis's ticks stay as they are).
    // Where a readable label does not fit at every tick, labels go to every 2nd, 5th or 10th tick
    // and the ticks between become minor ones.
    float yTick = 0.0f;
    int yMinor = 0;
};

// With texts.yTick set on a linear axis: labels the Y axis's every tick while a readable label fits
// between two on a plot plotHeight high, else every 2nd, 5th or 10th (WGChangeAxisTicks); returns
// the axis's tick step.
float SpaceValueLabels(const CChartTextLayout& layout, const PlotTexts& texts, float plotHeight);

// Places the texts and gives the plot the room left between them (WGChangePlotPos); returns the
// plot's rectangle.
PlotRect ArrangePlotTexts(const CChartTextLayout& layout, const PlotTexts& texts);

// The mass-axis tick step over whole masses low..high for labels whose "0123456789" is labelWidth
// wide on a plot plotWidth wide: the step that divides the range best while a row of labels takes
// at most half the plot. At least 1.
float MassTickStep(int low, int high, float labelWidth, float plotWidth);
