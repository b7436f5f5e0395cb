/*
 * Draws a polyline with a one-pixel, flat-capped pen onto a white RGB32 image, either set up
 * afresh on each call or set up once and drawn again, and writes packed 32-bit pixels to a PNG
 * file.
 */
#include "win32qt/ReferenceDrawing.h"

#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPolygon>

#include <vector>

namespace kel::qt
{

// Each call builds the polygon, the image and the painter anew, so its cost includes the setup
// that ReferencePolyline pays only once.
void DrawReferencePolyline(const POINT* points, int count, int width, int height, COLORREF color)
{
    QPolygon polyline;
    polyline.reserve(count);
    for (int i = 0; i < count; ++i)
        polyline << QPoint(points[i].x, points[i].y);
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QPen pen(QColor(GetRValue(color), GetGValue(color), GetBValue(color)), 1);
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    painter.drawPolyline(polyline);
}

struct ReferencePolyline::Parts
{
    QImage image;
    std::vector<QPoint> points;
    QPainter painter;
};

ReferencePolyline::ReferencePolyline(const POINT* points, int count, int width, int height, COLORREF color)
    : parts_(std::make_unique<Parts>())
{
    parts_->points.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        parts_->points.emplace_back(points[i].x, points[i].y);
    parts_->image = QImage(width, height, QImage::Format_RGB32);
    parts_->image.fill(Qt::white);
    // The painter stays open until the destructor, so Draw costs one drawPolyline; repeated draws
    // land on the same image without clearing it.
    parts_->painter.begin(&parts_->image);
    QPen pen(QColor(GetRValue(color), GetGValue(color), GetBValue(color)), 1);
    pen.setCapStyle(Qt::FlatCap);
    parts_->painter.setPen(pen);
}

ReferencePolyline::~ReferencePolyline()
{
    parts_->painter.end();
}

void ReferencePolyline::Draw()
{
    parts_->painter.drawPolyline(parts_->points.data(), static_cast<int>(parts_->points.size()));
}

bool SavePixelsAsPng(const uint32_t* pixels, int width, int height, const std::string& path)
{
    // Wraps the caller's pixels without copying, rows width * 4 bytes apart; save reads them
    // before returning.
    const QImage image(reinterpret_cast<const uchar*>(pixels), width, height, width * 4, QImage::Format_RGB32);
    return image.save(QString::fromStdString(path), "PNG");
}

} // namespace kel::qt
