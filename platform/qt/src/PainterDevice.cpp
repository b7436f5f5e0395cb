// The core's drawing calls as QPainter calls. Everything is drawn in device pixels without
// antialiasing, so raster operations are exact on images.
#include "PainterDevice.h"

#include <QtGui/QGlyphRun>
#include <QtGui/QPaintEngine>
#include <QtGui/QPainterPath>
#include <QtGui/QRawFont>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <utility>

using namespace kel::gdi;

namespace kel::qt
{

namespace
{

QPainter::CompositionMode CompositionOf(int rop2)
{
    switch (rop2)
    {
    case R2_XORPEN:
        return QPainter::RasterOp_SourceXorDestination;
    case R2_NOTXORPEN:
        return QPainter::RasterOp_NotSourceXorDestination;
    case R2_NOT:
        return QPainter::RasterOp_NotDestination;
    case R2_NOTCOPYPEN:
        return QPainter::RasterOp_NotSource;
    case R2_MERGEPEN:
        return QPainter::RasterOp_SourceOrDestination;
    case R2_MASKPEN:
        return QPainter::RasterOp_SourceAndDestination;
    case R2_NOTMERGEPEN:
        return QPainter::RasterOp_NotSourceAndNotDestination;
    case R2_NOTMASKPEN:
        return QPainter::RasterOp_NotSourceOrNotDestination;
    case R2_MASKPENNOT:
        return QPainter::RasterOp_SourceAndNotDestination;
    case R2_MASKNOTPEN:
        return QPainter::RasterOp_NotSourceAndDestination;
    case R2_MERGENOTPEN:
        return QPainter::RasterOp_NotSourceOrDestination;
    case R2_MERGEPENNOT:
        return QPainter::RasterOp_SourceOrNotDestination;
    default:
        return QPainter::CompositionMode_SourceOver;
    }
}

QRect QRectOf(const RECT& r)
{
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

QRectF QRectFOf(const RectF& r)
{
    return QRectF(r.x, r.y, r.width, r.height);
}

} // namespace

QPainter* PainterDevice::Begin(const DrawContext& c, bool stroke)
{
    QPainter* p = Open(c.target);
    if (!p)
        return nullptr;
    // The painter may write any pixel of the target, unnoted.
    if (c.target)
        c.target->Forget();
    if (!clipApplied_ || appliedClip_ != c.clipSerial)
    {
        if (c.clip)
            p->setClipRegion(RegionOf(*c.clip));
        else
            p->setClipping(false);
        appliedClip_ = c.clipSerial;
        clipApplied_ = true;
    }
    p->setCompositionMode(CompositionOf(c.rop2));
    p->setBrushOrigin(c.brushOrigin.x, c.brushOrigin.y);
    p->setBackgroundMode(stroke && c.bkMode == OPAQUE ? Qt::OpaqueMode : Qt::TransparentMode);
    if (stroke)
        p->setBackground(ColorOf(c.bkColor));
    return p;
}

const QPen& PainterDevice::PenOf(const DevicePen& pen)
{
    if (penMade_ && pen == pen_)
        return qpen_;
    if (pen.style == PS_NULL)
        qpen_ = QPen(Qt::NoPen);
    else
    {
        qpen_ = QPen(ColorOf(pen.color), pen.width);
        // Styled lines are one pixel wide; wider pens draw solid.
        if (pen.width == 1 && pen.style >= PS_DASH && pen.style <= PS_DASHDOTDOT)
        {
            static const QList<qreal> dashes[] = {{18, 6}, {3, 3}, {9, 6, 3, 6}, {9, 3, 3, 3, 3, 3}};
            qpen_.setDashPattern(dashes[pen.style - PS_DASH]);
        }
        if (pen.width > 1)
        {
            qpen_.setCapStyle(pen.endCap == PS_ENDCAP_FLAT     ? Qt::FlatCap
                              : pen.endCap == PS_ENDCAP_SQUARE ? Qt::SquareCap
                                                               : Qt::RoundCap);
            qpen_.setJoinStyle(pen.join == PS_JOIN_BEVEL   ? Qt::BevelJoin
                               : pen.join == PS_JOIN_MITER ? Qt::MiterJoin
                                                           : Qt::RoundJoin);
        }
        else
        {
            qpen_.setCapStyle(Qt::FlatCap);
            qpen_.setJoinStyle(Qt::MiterJoin);
        }
    }
    pen_ = pen;
    penMade_ = true;
    return qpen_;
}

QBrush PainterDevice::BrushOf(const DeviceBrush& brush)
{
    switch (brush.kind)
    {
    case DeviceBrush::Kind::Solid:
        if (!solidMade_ || brush.color != solidColor_)
        {
            solidBrush_ = QBrush(ColorOf(brush.color));
            solidColor_ = brush.color;
            solidMade_ = true;
        }
        return solidBrush_;
    case DeviceBrush::Kind::Tile:
        if (brush.tileSerial != tileSerial_)
        {
            tileBrush_ = QBrush(ImageOf(*brush.tile));
            tileSerial_ = brush.tileSerial;
        }
        return tileBrush_;
    default:
        return QBrush(Qt::NoBrush);
    }
}

const QPolygon& PainterDevice::PolygonOf(const POINT* points, size_t count)
{
    polygon_.resize(static_cast<qsizetype>(count));
    for (size_t i = 0; i < count; ++i)
        polygon_[static_cast<qsizetype>(i)] = QPoint(points[i].x, points[i].y);
    return polygon_;
}

void PainterDevice::Polyline(const DrawContext& c, const POINT* points, size_t count)
{
    QPainter* p = Begin(c, true);
    if (!p)
        return;
    // Flat-capped lines leave out the end point, as Windows does, and draw each joint once.
    p->setPen(PenOf(c.pen));
    p->drawPolyline(PolygonOf(points, count));
}

void PainterDevice::Polygons(const DrawContext& c, const POINT* points, const int* counts, size_t polygons)
{
    QPainter* p = Begin(c, true);
    if (!p)
        return;
    QPainterPath path;
    path.setFillRule(c.polyFillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill);
    for (size_t i = 0; i < polygons; points += counts[i], ++i)
    {
        path.addPolygon(PolygonOf(points, static_cast<size_t>(counts[i])));
        path.closeSubpath();
    }
    p->setPen(PenOf(c.pen));
    p->setBrush(BrushOf(c.brush));
    p->drawPath(path);
}

void PainterDevice::DrawShape(const DrawContext& c, const Shape& shape)
{
    QPainter* p = Begin(c, true);
    if (!p)
        return;
    const QPen& pen = PenOf(c.pen);
    const QRectF outline = QRectFOf(shape.outline);
    if (shape.kind == Shape::Kind::Rectangle)
    {
        // The interior and the frame never overlap, so raster ops apply once per pixel.
        const int w = c.pen.style == PS_NULL ? 0 : (c.pen.width <= 1 ? 1 : (c.pen.width + 1) / 2);
        p->fillRect(QRectOf(shape.box).adjusted(w, w, -w, -w), BrushOf(c.brush));
        if (c.pen.style == PS_NULL)
            return;
        p->setPen(pen);
        p->setBrush(Qt::NoBrush);
        p->drawRect(outline);
        return;
    }
    p->setPen(pen);
    p->setBrush(BrushOf(c.brush));
    switch (shape.kind)
    {
    case Shape::Kind::Ellipse:
        p->drawEllipse(outline);
        break;
    case Shape::Kind::RoundRect:
        p->drawRoundedRect(outline, shape.cornerX / 2.0, shape.cornerY / 2.0);
        break;
    case Shape::Kind::Arc:
        p->drawArc(outline, shape.start, shape.span);
        break;
    case Shape::Kind::Pie:
        p->drawPie(outline, shape.start, shape.span);
        break;
    default:
        p->drawChord(outline, shape.start, shape.span);
        break;
    }
}

void PainterDevice::FillRect(const DrawContext& c, const RECT& rect, const DeviceBrush& brush)
{
    QPainter* p = Begin(c);
    if (p && brush.kind != DeviceBrush::Kind::None)
        p->fillRect(QRectOf(rect), BrushOf(brush));
}

void PainterDevice::Points(const DrawContext& c, const POINT* points, size_t count, COLORREF color)
{
    QPainter* p = Begin(c);
    if (!p)
        return;
    QPen pen(ColorOf(color), 1);
    pen.setCapStyle(Qt::SquareCap);
    p->setPen(pen);
    p->drawPoints(PolygonOf(points, count));
}

namespace
{

// The text's glyphs as laid out once, drawn where drawText draws them (`at`: the text's top-left).
void DrawGlyphs(QPainter& p, const QtFont& font, QPoint at, const TextRun& run)
{
    for (const QGlyphRun& glyphs : font.Glyphs(run.text))
        p.drawGlyphRun(QPointF(at.x(), at.y() + run.ascent), glyphs);
}

// The most the text's glyphs can reach from its top-left corner: its box, the advances' width if
// wider, and a line's height more all round (slants, overhangs, marks above and below).
QRect ReachBox(const QtFont& font, const TextRun& run)
{
    const int height = std::max({font.gdiMetrics.height, run.height, 1}), pad = height + 4;
    const int width = std::max({font.Width(run.text), run.width, 1});
    return QRect(-pad, -pad, width + 2 * pad, height + 2 * pad);
}

// Nothing drawn within `reach` (device pixels) can show on the target or through the clip.
bool OutOfSight(const DrawContext& c, const QRect& reach)
{
    if (!c.target)
        return false;
    const RECT r{reach.left(), reach.top(), reach.right() + 1, reach.bottom() + 1};
    return !QRect(0, 0, c.target->Width(), c.target->Height()).intersects(reach) ||
           (c.clip && !c.clip->Intersects(r));
}

// The text is drawn from its glyphs as laid out once (not through drawText).
bool Laid(const QtFont& font, const TextRun& run)
{
    return !run.advances && !font.font.underline() && !font.font.strikeOut() &&
           std::none_of(run.text.begin(), run.text.end(), [](char16_t ch) { return ch < 0x20; });
}

// The text may be copied from what it looked like before, as far as the call goes (upright, no
// background box or clip of its own, copying its pixels).
bool Stampable(const DrawContext& c, const TextRun& run)
{
    return c.target && !run.opaque && !run.clipTo && run.escapement == 0 && c.rop2 == R2_COPYPEN;
}

// Where a text too large to draw on a scratch image may put pixels, from its top-left corner: its
// glyphs' outline boxes as the font gives them, and two pixels more all round for smoothing. Only
// for an upright font of normal weight: a slant or weight the face lacks is made up when drawn,
// beyond the outlines' boxes.
std::optional<QRect> OutlineBox(const QtFont& font, const TextRun& run)
{
    if (font.font.italic() || font.font.style() != QFont::StyleNormal || font.font.weight() > QFont::Medium)
        return std::nullopt;
    QRectF outline;
    for (const QGlyphRun& glyphs : font.Glyphs(run.text))
    {
        const QRawFont raw = glyphs.rawFont();
        const QList<quint32> indexes = glyphs.glyphIndexes();
        const QList<QPointF> positions = glyphs.positions();
        if (!raw.isValid() || indexes.size() != positions.size())
            return std::nullopt;
        for (qsizetype i = 0; i < indexes.size(); ++i)
            outline |= raw.boundingRect(indexes[i]).translated(positions[i] + QPointF(0, run.ascent));
    }
    // Blanks, no outlines known or beyond any device: drawn as they come.
    constexpr double kLimit = 1e9;
    if (outline.isEmpty() || !QRectF(-kLimit, -kLimit, 2 * kLimit, 2 * kLimit).contains(outline))
        return std::nullopt;
    return outline.toAlignedRect().adjusted(-2, -2, 2, 2);
}

// Where the text's glyphs may put pixels, from its top-left corner, in any colours: worked out once
// per font and text from the text drawn white on black on a scratch image of the text's reach, and
// a pixel more all round; when that image would hold more than `budget` pixels, bounded by the
// glyphs' outlines instead (nothing when they cannot bound it). `known`: what the memos hold of it.
std::optional<QRect> InkBox(const QtFont& font, const TextRun& run, int64_t budget,
                            const std::optional<QRect>& known)
{
    if (known)
        return *known;
    const QRect reach = ReachBox(font, run);
    if (int64_t(reach.width()) * reach.height() > budget)
    {
        // Kept, so that the text, wherever it lies wholly out of sight, costs nothing again.
        const std::optional<QRect> box = OutlineBox(font, run);
        if (box)
            TextMemos::Get().SetInkBox(font, run.text, *box);
        return box;
    }
    QImage scratch(reach.size(), QImage::Format_RGB32);
    scratch.fill(Qt::black);
    {
        QPainter p(&scratch);
        p.setFont(font.font);
        p.setPen(Qt::white);
        DrawGlyphs(p, font, -reach.topLeft(), run);
    }
    // The first and last lit pixel of each row.
    const int width = scratch.width(), rows = scratch.height();
    int left = width, right = -1, top = -1, bottom = -1;
    for (int y = 0; y < rows; ++y)
    {
        const QRgb* row = reinterpret_cast<const QRgb*>(scratch.constScanLine(y));
        int first = 0;
        while (first < width && row[first] == 0xFF000000u)
            ++first;
        if (first == width)
            continue;
        int last = width - 1;
        while (row[last] == 0xFF000000u)
            --last;
        left = std::min(left, first);
        right = std::max(right, last);
        top = top < 0 ? y : top;
        bottom = y;
    }
    QRect box;
    if (right >= 0)
        box = QRect(QPoint(left, top), QPoint(right, bottom))
                  .adjusted(-1, -1, 1, 1)
                  .translated(reach.topLeft());
    TextMemos::Get().SetInkBox(font, run.text, box);
    return box;
}

} // namespace

bool PainterDevice::StampText(QPainter* p, const QtFont& font, QPoint at, const QRect& reach,
                              const DrawContext& c, const TextRun& run)
{
    Pixmap& target = *c.target;
    TextMemos& memos = TextMemos::Get();
    const TextMemos::Kept kept = memos.Find(font, run.text);
    if (!p && !kept.ink)
        return false;
    // Finding the ink of a text that reaches past the target costs no more than the target's pixels
    // (or a megapixel, which any label near an edge fits in); a larger one is drawn (and clipped) as
    // it comes.
    QRect open(0, 0, target.Width(), target.Height());
    const int64_t budget = open.contains(reach)
                               ? std::numeric_limits<int64_t>::max()
                               : std::max<int64_t>(int64_t(open.width()) * open.height(), int64_t(1) << 20);
    const std::optional<QRect> ink = InkBox(font, run, budget, kept.ink);
    if (!ink)
        return false;
    if (ink->isNull())
        return true; // blanks: nothing to draw
    const QRect box = ink->translated(at);
    // Wholly clipped away (a paint of part of a window): nothing of it shows.
    const RECT inkRect{box.left(), box.top(), box.right() + 1, box.bottom() + 1};
    if (!open.intersects(box) || (c.clip && !c.clip->Intersects(inkRect)))
        return true;
    if (c.clip && c.clip->RectCount() != 1)
        return false;
    if (c.clip)
        open &= QRectOf(c.clip->Rects()[0]);
    if (!open.contains(box))
        return false;
    // A plain background under the whole box (differences gathered row by row, without a branch a
    // pixel).
    const uint32_t background = target.Pixel(box.left(), box.top());
    for (int y = box.top(); y <= box.bottom(); ++y)
    {
        const uint32_t* row = std::as_const(target).Row(y) + box.left();
        uint32_t differs = 0;
        for (int x = 0; x < box.width(); ++x)
            differs |= row[x] ^ background;
        if (differs != 0)
            return false;
    }
    const size_t width = static_cast<size_t>(box.width());
    if (std::shared_ptr<const TextStamp> stamp = kept.Stamp(c.textColor, background))
    {
        uint32_t* row = target.RectToWrite(inkRect);
        for (int y = 0; y < box.height(); ++y, row += target.Stride())
            std::memcpy(row, stamp->pixels.data() + y * width, width * sizeof(uint32_t));
        return true;
    }
    if (!p)
        return false;
    // The first time over this background: drawn, and kept as it came out.
    p->setFont(font.font);
    p->setPen(ColorOf(c.textColor));
    DrawGlyphs(*p, font, at, run);
    auto stamp = std::make_shared<TextStamp>();
    stamp->box = *ink;
    stamp->pixels.resize(width * static_cast<size_t>(box.height()));
    for (int y = 0; y < box.height(); ++y)
        std::memcpy(stamp->pixels.data() + y * width, target.Row(box.top() + y) + box.left(),
                    width * sizeof(uint32_t));
    memos.Keep(font, run.text, c.textColor, background, std::move(stamp));
    return true;
}

void PainterDevice::TextLine(QPainter& p, const QtFont& font, QPoint at, const DrawContext& c,
                             const TextRun& run)
{
    if (run.opaque)
        p.fillRect(QRect(at.x(), at.y(), run.width, run.height), ColorOf(c.bkColor));
    // A text wholly out of sight costs nothing, however large its font (a huge one is laid out and
    // rasterised at the glyphs' full size).
    const QRect reach = ReachBox(font, run).translated(at);
    if (OutOfSight(c, p.transform().mapRect(reach)))
        return;
    const bool raster = p.paintEngine() && p.paintEngine()->type() == QPaintEngine::Raster;
    if (raster && Laid(font, run))
    {
        // On images the same texts come again and again (labels of charts): their glyphs are laid
        // out once and drawn where drawText would draw them; over a plain background, upright, a
        // text is copied from what it looked like the first time.
        if (Stampable(c, run) && p.transform().isIdentity() && StampText(&p, font, at, reach, c, run))
            return;
        p.setFont(font.font);
        p.setPen(ColorOf(c.textColor));
        DrawGlyphs(p, font, at, run);
        return;
    }
    p.setFont(font.font);
    p.setPen(ColorOf(c.textColor));
    const QString text = QString::fromUtf16(run.text.data(), static_cast<qsizetype>(run.text.size()));
    if (!run.advances)
    {
        p.drawText(QPoint(at.x(), at.y() + run.ascent), text);
        return;
    }
    int x = at.x();
    for (qsizetype i = 0; i < text.size(); ++i)
    {
        p.drawText(QPoint(x, at.y() + run.ascent), QString(text[i]));
        x = static_cast<int>(std::clamp<int64_t>(int64_t(x) + run.advances[i], -kDeviceLimit, kDeviceLimit));
    }
}

void PainterDevice::Text(const DrawContext& c, const TextRun& run)
{
    const QtFont& font = Realized(*run.font);
    // A text copied from a stamp kept of it needs nothing of the painter.
    if (DrawsOnTarget() && Laid(font, run) && Stampable(c, run) &&
        StampText(nullptr, font, QPoint(run.pivot.x + run.offset.x, run.pivot.y + run.offset.y), QRect(), c,
                  run))
        return;
    QPainter* p = Begin(c);
    if (!p)
        return;
    if (run.clipTo)
    {
        p->setClipRect(QRectOf(*run.clipTo), c.clip ? Qt::IntersectClip : Qt::ReplaceClip);
        clipApplied_ = false; // the next call puts the DC's own clip back
    }
    if (run.escapement == 0)
    {
        TextLine(*p, font, QPoint(run.pivot.x + run.offset.x, run.pivot.y + run.offset.y), c, run);
        return;
    }
    // Escapement turns the text counter-clockwise about the reference point.
    const QTransform saved = p->transform();
    p->translate(run.pivot.x, run.pivot.y);
    p->rotate(-run.escapement / 10.0);
    TextLine(*p, font, QPoint(run.offset.x, run.offset.y), c, run);
    p->setTransform(saved);
}

void PainterDevice::DrawPixmap(const DrawContext& c, const RECT& target, const Pixmap& image)
{
    if (QPainter* p = Begin(c))
        p->drawImage(QRectOf(target), ImageReading(image));
}

// ---- On pixmaps

QPainter* ImageDevice::Open(Pixmap* target)
{
    if (!target)
    {
        Release();
        return nullptr;
    }
    if (painter_.isActive() && target == target_ && std::as_const(*target).Bits() == bits_ &&
        image_.width() == target->Width() && image_.height() == target->Height())
        return &painter_;
    Release();
    image_ = ImageOver(*target);
    if (!painter_.begin(&image_))
        return nullptr;
    target_ = target;
    bits_ = std::as_const(*target).Bits();
    Forget();
    return &painter_;
}

// The rasterizer writes into the target's pixels; the painter kept open on them draws straight
// into the same memory, so the two never hold anything back from each other.
void ImageDevice::Polyline(const DrawContext& c, const POINT* points, size_t count)
{
    if (c.target)
        raster_.Polyline(c, points, count);
}

void ImageDevice::Polygons(const DrawContext& c, const POINT* points, const int* counts, size_t polygons)
{
    if (c.target)
        raster_.Polygons(c, points, counts, polygons);
}

void ImageDevice::DrawShape(const DrawContext& c, const Shape& shape)
{
    if (c.target)
        raster_.DrawShape(c, shape);
}

void ImageDevice::FillRect(const DrawContext& c, const RECT& rect, const DeviceBrush& brush)
{
    if (c.target)
        raster_.FillRect(c, rect, brush);
}

void ImageDevice::Points(const DrawContext& c, const POINT* points, size_t count, COLORREF color)
{
    if (c.target)
        raster_.Points(c, points, count, color);
}

void ImageDevice::Release()
{
    if (painter_.isActive())
        painter_.end();
    image_ = QImage();
    target_ = nullptr;
    bits_ = nullptr;
}

// ---- On a painter of someone else's

QPainter* LivePainterDevice::Open(Pixmap*)
{
    QPainter* live = Live();
    if (live != live_)
    {
        Release();
        live_ = live;
        if (live_)
        {
            live_->save();
            Forget();
        }
    }
    return live_ && live_->isActive() ? live_ : nullptr;
}

void LivePainterDevice::Release()
{
    if (!live_)
        return;
    if (live_->isActive())
        live_->restore();
    live_ = nullptr;
}

} // namespace kel::qt
