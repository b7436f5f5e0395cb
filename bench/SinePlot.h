// The chart the plot benchmarks draw, the same for every library measured: n points x = i,
// y = sin(0.01 i) + 0.05 u with u uniform in [-1, 1) from a 32-bit linear congruential generator
// (seed 12345, s = s * 1664525 + 1013904223); axes x 0..n and y -1.2..1.2 with tick labels and a
// light-grey major grid; one one-pixel curve without antialiasing; 1000 x 700 pixels.
//
// PlotkitSinePlot is plotkit's side: a page with one graph, drawn whole into a memory bitmap with its
// points computed afresh from the data each time.
#pragma once

#include "ChartHost.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace sineplot
{

constexpr int kWidth = 1000;
constexpr int kHeight = 700;
constexpr float kYMin = -1.2f, kYMax = 1.2f;

inline void MakeData(int n, std::vector<float>& x, std::vector<float>& y)
{
    x.resize(static_cast<size_t>(n));
    y.resize(static_cast<size_t>(n));
    uint32_t s = 12345;
    for (int i = 0; i < n; ++i)
    {
        s = s * 1664525u + 1013904223u;
        const double u = s / 2147483648.0 - 1;
        x[static_cast<size_t>(i)] = static_cast<float>(i);
        y[static_cast<size_t>(i)] = static_cast<float>(std::sin(0.01 * i) + 0.05 * u);
    }
}

// plotkit's plot of n points on a page of its own (made on the host's top block, started with
// chartbench's procedures). Draw() draws it whole into a memory bitmap of 1000 x 700.
class PlotkitSinePlot
{
public:
    PlotkitSinePlot(TopDesc* top, int n)
    {
        MakeData(n, x_, y_);
        dataSet_ = WGDefineDataSetPtr("sine", x_.data(), y_.data(), n);
        host_.drawnOnPaint = false;
        host_.build = [this, n](GrDesc* graph, HDC b)
        {
            const float count = static_cast<float>(n);
            WGSetPlotArea(graph, b, 0.08f, 0.04f, 0.95f, 0.92f, 15);
            WGScalePlotArea(graph, 0, kYMin, count, kYMax);
            WGSetXYIntercepts(graph, 0, kYMin);
            const int x = WGDrawXAxis(graph, b, count / 10, 1, 0);
            const int y = WGDrawYAxis(graph, b, 0.4f, 1, 1);
            WGLabelAxis(graph, b, x, 0, 0, -1, 0, nullptr);
            WGLabelAxis(graph, b, y, 1, 0, -1, 0, nullptr);
            WGSetLineStyle(graph, b, 0, 1, 7); // light grey
            WGDrawGrid(graph, x, 0);
            WGDrawGrid(graph, y, 0);
            WGSetLineStyle(graph, b, 0, 1, 1);
            curve_ = WGLinePlot(graph, b, dataSet_, FALSE, FALSE);
        };
        page_ = InitPage("sine", nullptr, "sine plot", nullptr, 15, 8, WS_POPUP, 2, 0, 0, kWidth, kHeight, 0);
        if (page_)
            graph_ = InitGraph(top, page_, 0, 0, 1, 1, 15, -1, 0, reinterpret_cast<LPARAM>(&host_));
        dc_ = CreateCompatibleDC(nullptr);
        bitmap_ = CreateBitmap(kWidth, kHeight, 1, 32, nullptr);
        old_ = SelectObject(dc_, bitmap_);
    }
    ~PlotkitSinePlot()
    {
        SelectObject(dc_, old_);
        DeleteDC(dc_);
        DeleteObject(bitmap_);
        if (page_)
            KillGraphPage(page_->number);
        WGFreeDataSet(dataSet_, FALSE);
    }
    PlotkitSinePlot(const PlotkitSinePlot&) = delete;
    PlotkitSinePlot& operator=(const PlotkitSinePlot&) = delete;

    bool Built() const { return graph_ != nullptr && curve_ != 0; }

    // The whole plot, its points computed again from the data.
    void Draw()
    {
        WGRedrawGraph(graph_, TRUE);
        MapGraph(graph_, dc_);
        ObjectInterpreter(graph_, dc_);
    }

    // The curve's points mapped to device pixels as a plain polyline would take them.
    std::vector<POINT> DevicePoints() const
    {
        const RECT& plot = graph_->plot;
        std::vector<POINT> device(x_.size());
        const double n = static_cast<double>(x_.size());
        for (size_t i = 0; i < x_.size(); ++i)
            device[i] = POINT{static_cast<LONG>(plot.left + x_[i] / n * (plot.right - plot.left)),
                              static_cast<LONG>(plot.bottom - (y_[i] - kYMin) / (kYMax - kYMin) *
                                                                  (plot.bottom - plot.top))};
        LPtoDP(dc_, device.data(), static_cast<int>(device.size()));
        return device;
    }

    // The bitmap's pixels as GetBitmapBits gives them.
    std::vector<uint32_t> Pixels() const
    {
        SelectObject(dc_, old_);
        std::vector<uint32_t> shot(static_cast<size_t>(kWidth) * kHeight);
        GetBitmapBits(bitmap_, kWidth * kHeight * 4, shot.data());
        SelectObject(dc_, bitmap_);
        return shot;
    }

    HDC Dc() const { return dc_; }
    const std::vector<float>& X() const { return x_; }
    const std::vector<float>& Y() const { return y_; }

private:
    std::vector<float> x_, y_;
    int dataSet_ = 0;
    int curve_ = 0;
    chartbench::Host host_;
    PgDesc* page_ = nullptr;
    GrDesc* graph_ = nullptr;
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
};

} // namespace sineplot
