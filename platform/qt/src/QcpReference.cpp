#include "win32qt/QcpReference.h"

#include <qcustomplot.h>

#include <QtCore/QVector>

#include <algorithm>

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
};

QcpCurvePlot::QcpCurvePlot(const float* x, const float* y, int n, double xMin, double xMax, double yMin,
                           double yMax, int width, int height)
    : parts_(std::make_unique<Parts>())
{
    QCPGraph* graph = Prepare(parts_->plot, width, height);
    QVector<double> keys(n), values(n);
    for (int i = 0; i < n; ++i)
    {
        keys[i] = x[i];
        values[i] = y[i];
    }
    graph->setData(keys, values, true);
    parts_->plot.xAxis->setRange(xMin, xMax);
    parts_->plot.yAxis->setRange(yMin, yMax);
}

QcpCurvePlot::~QcpCurvePlot() = default;

void QcpCurvePlot::Replot()
{
    parts_->plot.replot();
}

bool QcpCurvePlot::SavePng(const std::string& path)
{
    return parts_->plot.savePng(QString::fromStdString(path));
}

struct QcpStrip::Parts
{
    QCustomPlot plot;
    QCPGraph* graph = nullptr;
    int held = 0;
    double next = 0;
};

QcpStrip::QcpStrip(int held, double yMin, double yMax, int width, int height) : parts_(std::make_unique<Parts>())
{
    parts_->graph = Prepare(parts_->plot, width, height);
    parts_->held = held;
    parts_->plot.yAxis->setRange(yMin, yMax);
    parts_->plot.xAxis->setRange(0, held - 1);
}

QcpStrip::~QcpStrip() = default;

void QcpStrip::Fill(const float* values, int n)
{
    Parts& p = *parts_;
    for (int i = 0; i < n; ++i)
        p.graph->addData(p.next++, values[i]);
    p.graph->data()->removeBefore(p.next - p.held);
    p.plot.xAxis->setRange(std::max(0.0, p.next - p.held), std::max(p.next - 1, p.held - 1.0));
    p.plot.replot();
}

void QcpStrip::Append(double value)
{
    Parts& p = *parts_;
    p.graph->addData(p.next, value);
    p.graph->data()->removeBefore(p.next - (p.held - 1));
    p.plot.xAxis->setRange(std::max(0.0, p.next - (p.held - 1)), std::max(p.next, p.held - 1.0));
    p.next += 1;
    p.plot.replot();
}

bool QcpStrip::SavePng(const std::string& path)
{
    return parts_->plot.savePng(QString::fromStdString(path));
}

} // namespace kel::qt
