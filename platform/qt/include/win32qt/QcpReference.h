// QCustomPlot (the Debian package's Qt 6 build) drawing the charts of the plot benchmarks, so that
// plotkit and trendkit can be timed side by side with it. Benchmarks only: nothing else links it.
// Qt stays behind this header.
#pragma once

#include <memory>
#include <string>

namespace kel::qt
{

// The static plot: one one-pixel curve of n points without antialiasing over axes of the given
// ranges with tick labels and a light-grey major grid, width x height pixels. Replot() draws it
// whole into the widget's own off-screen buffer, as QCustomPlot's replot does; DrawIntoImage() draws
// it whole into a 32-bit image made beforehand (its background, layout, ticks, grid, labels and
// curve), no widget involved: the path a library drawing into a memory bitmap takes.
class QcpCurvePlot
{
public:
    QcpCurvePlot(const float* x, const float* y, int n, double xMin, double xMax, double yMin, double yMax,
                 int width, int height);
    ~QcpCurvePlot();
    QcpCurvePlot(const QcpCurvePlot&) = delete;
    QcpCurvePlot& operator=(const QcpCurvePlot&) = delete;
    void Replot();
    void DrawIntoImage();
    bool SavePng(const std::string& path);

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

} // namespace kel::qt
