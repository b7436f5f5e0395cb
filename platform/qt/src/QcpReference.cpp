/*
 * Builds an off-screen QCustomPlot with one navy curve from paired float arrays, with fixed axis
 * ranges and a grey grid, kept behind a pointer to Parts. Replot redraws the plot, DrawIntoImage
 * paints it into an RGB32 image of the plot's size, and SavePng writes it out as PNG.
 */
#include "win32qt/QcpReference.h"

#include <qcustomplot.h>

#include <QtCore/QVector>
#include <QtGui/QImage>

namespace kel::qt
{

namespace
{

// Axes with tick labels, a solid light-grey major grid, nothing antialiased, one curve.
QCPGraph* Prepare(QCustomPlot& plot, int width, int height)
{
    plot.resize(width, height);
    plot.setNotAntialiasedElements(QCP::aeAll);
    for (QCPAxis* axis : {plot.xAxis, plot.yAxis})
        axis->grid()->setPen(QPen(QColor(192, 192, 192), 0, Qt::SolidLine));
    QCPGraph* graph = plot.addGraph();
    graph->setPen(QPen(QColor(0, 0, 128), 1));
    return graph;
}

} // namespace

struct QcpCurvePlot::Parts
{
    QCustomPlot plot;
    QImage image;
};

QcpCurvePlot::QcpCurvePlot(const float* x, const float* y, int n, double xMin, double xMax, double yMin,
                           double yMax, int width, int height)
    : parts_(std::make_unique<Parts>())
{
    QCPGraph* graph = Prepare(parts_->plot, width, height);
    // n must not be negative, and x and y must each hold n values.
    QVector<double> keys(n), values(n);
    for (int i = 0; i < n; ++i)
    {
        keys[i] = x[i];
        values[i] = y[i];
    }
    // The true flag tells QCustomPlot the keys are already sorted, so x must be ascending or the
    // curve may draw wrongly.
    graph->setData(keys, values, true);
    parts_->plot.xAxis->setRange(xMin, xMax);
    parts_->plot.yAxis->setRange(yMin, yMax);
    // The image's contents are undefined until DrawIntoImage paints over it.
    parts_->image = QImage(width, height, QImage::Format_RGB32);
}

QcpCurvePlot::~QcpCurvePlot() = default;

void QcpCurvePlot::Replot()
{
    parts_->plot.replot();
}

void QcpCurvePlot::DrawIntoImage()
{
    QCPPainter painter(&parts_->image);
    parts_->plot.toPainter(&painter, parts_->image.width(), parts_->image.height());
}

bool QcpCurvePlot::SavePng(const std::string& path)
{
    return parts_->plot.savePng(QString::fromStdString(path));
}

} // namespace kel::qt
