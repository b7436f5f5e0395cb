// Plot area, scaling and curve plots: the rectangle inside a graph where data are drawn and its
// backgrounds, the world scaling, scale types and intercepts that new axes copy, the graph's current
// line, and the creators of line, scatter, line-and-marker and bar curves.
#include "PlotkitInternal.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace plotkit
{
namespace
{

// Drops the fraction toward zero; callers add 0.5 first, which rounds the non-negative products
// they pass: 800 × 0.1 + 0.5 = 80.5 gives 80, and 800 × 0.1008 + 0.5 = 81.14 gives 81.
int Truncated(double v)
{
    return static_cast<int>(v);
}

// Whether the DC can draw nothing outside the plot: what it may draw lies inside the plot, a pixel
// clear of its edges (a paint of what changed inside it).
bool ClipInsidePlot(GrDesc* graph, HDC dc)
{
    RECT box{};
    // An empty clip box means nothing can be drawn at all, so nothing outside the plot either; on
    // an error the answer is false, and PaintBackgrounds then fills the graph background.
    const int kind = GetClipBox(dc, &box);
    if (kind == NULLREGION)
        return true;
    if (kind == ERROR)
        return false;
    int px = 1, py = 1;
    GetAbsPix(graph, &px, &py);
    // The pixel size may come back negative under a flipped mapping; its magnitude, at least 1, is
    // the margin, so -2 gives 2.
    px = std::max(1, std::abs(px));
    py = std::max(1, std::abs(py));
    const RECT p = Ordered(graph->plot);
    return box.left >= p.left + px && box.right <= p.right - px && box.top >= p.top + py &&
           box.bottom <= p.bottom - py;
}

// The paint of the plot area: the graph background around it, then the plot background.
void PaintBackgrounds(GrDesc* graph, HDC dc)
{
    TopDesc* top = graph->page->top;
    // printCopy holds the printer DC while a graph is drawn for printing, so a non-null value
    // means this paint goes to the printer.
    const bool printing = graph->printCopy != nullptr;
    const bool printGraph = top && top->printGraphBackground;
    const bool printPlot = top && top->printPlotBackground;
    const RECT whole{0, 0, graph->logWidth, graph->logHeight};
    // A plot with zero width or height gets no background of its own.
    const bool plotShown = graph->plot.right != graph->plot.left && graph->plot.bottom != graph->plot.top;
    bool plotFilled = false;
    // Starts from the graph's whole clip, so an earlier exclusion or plot clip does not limit the
    // fills.
    ClipToGraph(graph, dc);
    if (!printing || printGraph)
    {
        HBRUSH brush = CreateSolidBrush(graph->background);
        if (!printing)
        {
            // On screen the graph background is filled only when it is switched on and the clip
            // reaches past the plot's inner margin; a paint confined inside the plot skips it.
            if (graph->backgroundOn && !ClipInsidePlot(graph, dc))
            {
                // Around the plot only, the plot painting its own background below; a plot of the
                // graph's colour is filled with it, each pixel once (a metafile keeps both fills).
                plotFilled = plotShown && !RecordsMetafile(graph) && !graph->raise &&
                             graph->plotBackground == graph->background && GetROP2(dc) == R2_COPYPEN;
                // Unless the plot takes the same fill, its rectangle is cut out of the clip so the
                // graph colour does not land where the plot background is painted next.
                if (plotShown && !plotFilled)
                {
                    const RECT p = Ordered(graph->plot);
                    ExcludeClipRect(dc, p.left, p.top, p.right, p.bottom);
                }
                FillRect(dc, &whole, brush);
                // Undoes the exclusion before the raised frame and the plot fill.
                ClipToGraph(graph, dc);
            }
            // A raised graph gets its frame over the fill on screen; when printing, the frame
            // replaces the flat fill.
            if (graph->raise)
                RaisedRect(graph, dc, &whole, graph->background, 1);
        }
        else if (graph->raise)
            RaisedRect(graph, dc, &whole, graph->background, 1);
        else
            FillRect(dc, &whole, brush);
        DeleteObject(brush);
    }
    // When plotFilled is set, the graph fill already covered the plot in the same colour, so a
    // second fill is skipped.
    if (!plotShown || plotFilled)
        return;
    // With both print background options off, the plot is left unpainted on paper.
    if (printing && !printGraph && !printPlot)
        return;
    // Printing the graph background but not the plot's gives a white plot; in every other case the
    // plot's own colour is used.
    const COLORREF color = printing && printGraph && !printPlot ? RGB(255, 255, 255) : graph->plotBackground;
    // Without a pen the rectangle stops a pixel short: one device pixel more each way.
    int px = 1, py = 1;
    GetAbsPix(graph, &px, &py);
    px = std::max(1, px);
    py = std::max(1, py);
    WGExactPixel(dc, &px, &py);
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    HBRUSH brush = CreateSolidBrush(color);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    const RECT p = Ordered(graph->plot);
    // With plot {10, 20, 110, 80} and one pixel each way this is Rectangle(10, 20, 111, 81), whose
    // fill covers columns 10 to 110 and rows 20 to 80.
    Rectangle(dc, p.left, p.top, p.right + px, p.bottom + py);
    // The old objects go back before the brush is deleted, since GDI does not delete an object
    // still selected into a DC.
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(brush);
}

// A new curve of the graph being built with the defaults every plot kind shares.
CurveDesc* NewCurve(GrDesc* graph, int subKind)
{
    // NewObjDesc makes a record of curve type with the given sub-kind; a null result makes every
    // plot creator return 0 without building.
    auto* c = reinterpret_cast<CurveDesc*>(NewObjDesc(graph, PK_TYPE_CURVE, subKind));
    if (c == nullptr)
        return nullptr;
    // Each curve keeps the world scaling current when it is created, so WGScalePlotArea must come
    // before the plot call for its range to apply to that curve.
    c->xMin = graph->worldXFrom;
    c->xMax = graph->worldXTo;
    c->yMin = graph->worldYFrom;
    c->yMax = graph->worldYTo;
    c->dataWidth = 9;
    c->dataPrecision = 6;
    c->barPosition = 3;
    // 255 is also what WGBargraph stores for a hatch outside 0 to 5.
    c->hatch = 255;
    c->markerType = 5;
    c->markerWidth = c->markerHeight = 6;
    // A negative palette index on the curve's line gives marker colour 0.
    c->markerColor = c->head.line.paletteIndex >= 0 ? c->head.line.paletteIndex : 0;
    return c;
}

// Clamps v into lo..hi, lo not above hi: Bounded(25, 0, 19) is 19 and Bounded(-3, 0, 19) is 0.
int Bounded(int v, int lo, int hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

} // namespace

// True only for a non-null graph that has a metafile DC set.
bool RecordsMetafile(const GrDesc* graph)
{
    return graph && graph->metafileDc;
}

// Selecting the top block's clip region, or removing the clip when there is none, then
// intersecting with the graph's logical rectangle keeps drawing inside the graph and the page's
// region.
void ClipToGraph(GrDesc* graph, HDC dc)
{
    TopDesc* top = graph->page ? graph->page->top : nullptr;
    SelectClipRgn(dc, top ? top->clipRegion : nullptr);
    IntersectClipRect(dc, 0, 0, graph->logWidth, graph->logHeight);
}

// The plot rectangle is widened by one pixel, at least one logical unit, to the right and bottom,
// so drawing on those edges is kept, like the one-pixel-wider fill in PaintBackgrounds.
void ClipToPlot(GrDesc* graph, HDC dc)
{
    TopDesc* top = graph->page ? graph->page->top : nullptr;
    int px = 1, py = 1;
    GetAbsPix(graph, &px, &py);
    const RECT p = Ordered(graph->plot);
    SelectClipRgn(dc, top ? top->clipRegion : nullptr);
    IntersectClipRect(dc, p.left, p.top, p.right + std::max(1, px), p.bottom + std::max(1, py));
}

} // namespace plotkit

using namespace plotkit;

int WINAPI WGSetPlotArea(GrDesc* graph, HDC dc, float left, float top, float right, float bottom,
                         int background)
{
    // Fails with 0 on an invalid graph or a null DC.
    if (!CheckGraph(graph) || dc == nullptr)
        return 0;
    // Outside building, the call only repaints the graph and plot backgrounds from the stored plot
    // area; its fractions and colour are ignored.
    if (!graph->building)
    {
        PaintBackgrounds(graph, dc);
        return 1;
    }
    // Fractions outside the graph would put the plot where nothing can be seen or clipped.
    auto fraction = [](float v) { return std::isfinite(v) ? std::fmin(1.0f, std::fmax(0.0f, v)) : 0.0f; };
    // E.g. 1.3 is stored as 1, -0.2 as 0 and NaN as 0; a left above the right is kept as given.
    graph->plotNorm[0] = fraction(left);
    graph->plotNorm[1] = fraction(top);
    graph->plotNorm[2] = fraction(right);
    graph->plotNorm[3] = fraction(bottom);
    // Only palette indices 0 to 19 change the plot colour; any other value keeps the current one.
    if (background >= 0 && background < 20)
        graph->plotBackground = WGGetRGBColor(background);
    // PS_INSIDEFRAME keeps the border's width inside the rectangle instead of centred on its edge.
    graph->border.style = PS_INSIDEFRAME;
    // A border that is switched off gets palette index 0.
    if (!graph->borderOn)
        graph->border.paletteIndex = 0;
    const float* n = graph->plotNorm;
    // The plot first gets device pixels, kept as they are when a metafile is recorded: devWidth
    // 800 and left 0.1 give 80.
    graph->plot = RECT{Truncated(graph->devWidth * n[0] + 0.5), Truncated(graph->devHeight * n[1] + 0.5),
                       Truncated(graph->devWidth * n[2] + 0.5), Truncated(graph->devHeight * n[3] + 0.5)};
    if (!RecordsMetafile(graph))
    {
        // Otherwise logical units replace them, and the graph's mapping is set on the DC before
        // the pixel size is read for the border.
        graph->plot = RECT{Truncated(graph->logWidth * n[0] + 0.5), Truncated(graph->logHeight * n[1] + 0.5),
                           Truncated(graph->logWidth * n[2] + 0.5), Truncated(graph->logHeight * n[3] + 0.5)};
        MapGraph(graph, dc);
        int px = 1, py = 1;
        GetAbsPix(graph, &px, &py);
        // Border width in logical units: pixel size 3 and pixelWidth 2 give 6.
        graph->border.widthX = px * graph->border.pixelWidth;
        graph->border.widthY = py * graph->border.pixelWidth;
    }
    return 1;
}

void WINAPI WGSetAxesScale(GrDesc* graph, SHORT xScale, SHORT yScale)
{
    if (!CheckGraph(graph))
        return;
    // Any non-zero value is stored as 1.
    graph->scaleX = xScale ? 1 : 0;
    graph->scaleY = yScale ? 1 : 0;
}

int WINAPI WGScalePlotArea(GrDesc* graph, float xMin, float yMin, float xMax, float yMax)
{
    if (!CheckGraph(graph))
        return 0;
    const bool finite =
        std::isfinite(xMin) && std::isfinite(xMax) && std::isfinite(yMin) && std::isfinite(yMax);
    // A non-finite bound or an empty range is refused with an error and leaves the scaling as it
    // was; a reversed range such as 10 to 0 is accepted.
    if (!finite || xMin == xMax || yMin == yMax)
    {
        ErrHdlr(68, 0, nullptr);
        return 0;
    }
    graph->worldXFrom = xMin;
    graph->worldXTo = xMax;
    graph->worldYFrom = yMin;
    graph->worldYTo = yMax;
    // Only the last* copies go through ScaleLog; the world* values keep the bounds as given, and
    // those are what NewCurve copies.
    graph->lastXFrom = xMin;
    graph->lastXTo = xMax;
    graph->lastYFrom = yMin;
    graph->lastYTo = yMax;
    ScaleLog(&graph->lastXFrom, &graph->lastXTo);
    ScaleLog(&graph->lastYFrom, &graph->lastYTo);
    return 1;
}

void WINAPI WGSetXYIntercepts(GrDesc* graph, float x, float y)
{
    if (!CheckGraph(graph))
        return;
    // Stored without any check.
    graph->xIntercept = x;
    graph->yIntercept = y;
}

void WINAPI WGSetLineStyle(GrDesc* graph, HDC dc, int style, int width, COLORREF color)
{
    if (!CheckGraph(graph))
        return;
    // Values under 20 are read as palette indices and anything else as an RGB colour with index
    // -2, so RGB(255, 0, 0), which is 255, is an RGB colour while 5 picks palette entry 5 rather
    // than a near-black RGB.
    SetLine(graph, dc, &graph->currentLine, style, color < 20 ? static_cast<int>(color) : -2, color, width);
}

void WINAPI WGSetDataFormat(GrDesc* graph, int number, int width, int precision)
{
    // Curves and groups keep a table format; other types are left alone.
    if (ObjDesc* o = FindObject(graph, number))
        SetDataFormat(o, width, precision);
}

int WINAPI WGLinePlot(GrDesc* graph, HDC dc, int dataSet, BOOL fill, BOOL spline)
{
    if (!CheckGraph(graph))
        return 0;
    CurveDesc* c = NewCurve(graph, 3);
    if (c == nullptr)
        return 0;
    // Sub-kind 3 draws no markers; fill and spline are stored as 0 or 1, and BuildCurve's result
    // is returned.
    c->markerStyle = 0;
    c->fillArea = fill ? 1 : 0;
    c->spline = spline ? 1 : 0;
    return BuildCurve(graph, dc, dataSet);
}

int WINAPI WGScatterPlot(GrDesc* graph, HDC dc, int dataSet, int markerType, int color, int markerSize,
                         int markerStyle, BOOL dropLines)
{
    if (!CheckGraph(graph))
        return 0;
    CurveDesc* c = NewCurve(graph, 5);
    if (c == nullptr)
        return 0;
    // The colour is clamped to a palette index, 25 becoming 19, and used for both the solid
    // one-pixel line and the markers.
    const int index = Bounded(color, 0, 19);
    SetLine(graph, dc, &c->head.line, PS_SOLID, index, WGGetRGBColor(index), 1);
    c->markerColor = static_cast<SHORT>(index);
    // Marker type is clamped to 0..11 and size to 0..200, one value for width and height.
    c->markerType = static_cast<SHORT>(Bounded(markerType, 0, 11));
    c->markerWidth = c->markerHeight = static_cast<SHORT>(Bounded(markerSize, 0, 200));
    c->markerStyle = markerStyle;
    c->dropLine = dropLines ? 1 : 0;
    return BuildCurve(graph, dc, dataSet);
}

int WINAPI WGLineMarkerPlot(GrDesc* graph, HDC dc, int dataSet, int markerType, int markerColor,
                            int markerSize, int markerStyle)
{
    if (!CheckGraph(graph))
        return 0;
    CurveDesc* c = NewCurve(graph, 4);
    if (c == nullptr)
        return 0;
    // Unlike the scatter plot, the curve's line keeps the style NewCurve gave it; only the marker
    // settings are taken.
    c->markerColor = static_cast<SHORT>(Bounded(markerColor, 0, 19));
    c->markerType = static_cast<SHORT>(Bounded(markerType, 0, 11));
    c->markerWidth = c->markerHeight = static_cast<SHORT>(Bounded(markerSize, 0, 200));
    c->markerStyle = markerStyle;
    return BuildCurve(graph, dc, dataSet);
}

int WINAPI WGBargraph(GrDesc* graph, HDC dc, int dataSet, float barWidth, int position, int subKind,
                      COLORREF color, int hatch, int border)
{
    if (!CheckGraph(graph))
        return 0;
    // Only sub-kinds 6 to 9 are bars; others are refused before any curve is created.
    if (subKind < 6 || subKind > 9)
    {
        ErrHdlr(30, 2, "WGBargraph");
        return 0;
    }
    CurveDesc* c = NewCurve(graph, subKind);
    if (c == nullptr)
        return 0;
    // A negative border means no outline, and the line takes the palette colour matched to the bar
    // colour; otherwise the outline is a solid line in the palette index clamped to 0..19.
    if (border < 0)
    {
        c->markerStyle = 0;
        c->head.line.paletteIndex = static_cast<SHORT>(WGGetPureColor(color));
        c->head.line.color = WGGetRGBColor(c->head.line.paletteIndex);
    }
    else
    {
        c->markerStyle = 2;
        SetLine(graph, dc, &c->head.line, PS_SOLID, Bounded(border, 0, 19), 0, 0);
    }
    c->markerColor = static_cast<SHORT>(WGGetPureColor(color));
    c->barColor = color;
    // Hatch values 0 to 5 are kept; any other value stores 255.
    c->hatch = hatch >= 0 && hatch <= 5 ? static_cast<BYTE>(hatch) : 255;
    c->barPosition = static_cast<BYTE>(position);
    // Sub-kinds 6 and 8 measure the bar width along x, 7 and 9 along y.
    const bool vertical = subKind == 6 || subKind == 8;
    const float span = vertical ? c->xMax - c->xMin : c->yMax - c->yMin;
    // The width is stored as a fraction of the world span: 0.5 over x from 0 to 10 gives 0.05,
    // over 10 to 0 still 0.05 through fabs; a zero span gives 0.
    c->barWidth = span != 0 ? std::fabs(barWidth / span) : 0;
    return BuildCurve(graph, dc, dataSet);
}
