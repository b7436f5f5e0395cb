#include "ScreenFrames.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QThread>
#include <QtGui/QGuiApplication>
#include <QtGui/QRegion>
#include <QtGui/QBackingStore>
#include <QtGui/QScreen>
#include <QtGui/QWindow>

#include "QtDriver.h"

#include "win32/gdibackend.h"

#include <algorithm>
#include <cstring>

namespace kel::qt
{

namespace
{

qint64 FrameNs()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const qreal hz = screen ? screen->refreshRate() : 0;
    return static_cast<qint64>(1e9 / (hz >= 1 ? hz : 60.0));
}

} // namespace

ScreenFrames::ScreenFrames()
{
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { Present(); });
    clock_.start();
}

void ScreenFrames::Changed(HWND hwnd)
{
    {
        std::lock_guard lock(lock_);
        if (std::find(pending_.begin(), pending_.end(), hwnd) == pending_.end())
            pending_.push_back(hwnd);
        if (armed_)
            return;
        armed_ = true;
    }
    if (QThread::currentThread() == thread())
        Arm();
    else
        QMetaObject::invokeMethod(
            this, [this] { Arm(); }, Qt::QueuedConnection);
}

// The first change after a quiet frame goes at once, later ones a whole frame after the last.
qint64 ScreenFrames::DueNs(qint64 now) const
{
    return lastFrameNs_ < 0 ? now : std::max(now, lastFrameNs_ + FrameNs());
}

void ScreenFrames::Arm()
{
    const qint64 now = clock_.nsecsElapsed();
    timer_.start(static_cast<int>((DueNs(now) - now + 999999) / 1000000));
}

void ScreenFrames::PresentIfDue()
{
    {
        std::lock_guard lock(lock_);
        if (!armed_)
            return;
    }
    const qint64 now = clock_.nsecsElapsed();
    if (DueNs(now) <= now)
        PresentNow();
}

namespace
{

// One window's share of a frame: its widget and the changed region in widget coordinates.
struct Part
{
    SurfaceWidget* widget;
    HWND hwnd;
    QRegion region;
};

// The part of a surface its pixels may be copied to directly: not covered by a sibling or a
// widget above, nor by a child (a control or scroll bar paints itself there).
QRegion Uncovered(const SurfaceWidget& widget)
{
    QRegion r = widget.visibleRegion();
    for (const QObject* o : widget.children())
        if (const auto* child = qobject_cast<const QWidget*>(o);
            child && child->isVisible() && !child->isWindow())
            r -= child->geometry();
    return r;
}

// Copies the region (client coordinates) of a backing image into the store's image at `offset`;
// returns what it copied (what lies in both images).
QRegion CopyPixels(const kel::gdi::Pixmap& pixels, const QRegion& region, QImage& store, QPoint offset)
{
    const QRect inBoth = QRect(0, 0, pixels.Width(), pixels.Height()) & store.rect().translated(-offset);
    const bool setAlpha = store.format() != QImage::Format_RGB32;
    QRegion copied;
    for (const QRect& r : region)
    {
        const QRect c = r & inBoth;
        for (int y = c.top(); y <= c.bottom(); ++y)
        {
            auto* to = reinterpret_cast<uint32_t*>(store.scanLine(y + offset.y())) + c.left() + offset.x();
            std::memcpy(to, pixels.Row(y) + c.left(), static_cast<size_t>(c.width()) * 4);
            // A store with alpha gets opaque pixels whatever raster operations left in the alpha
            // byte (one without takes them as Qt's own blit does).
            if (setAlpha)
                for (int x = 0; x < c.width(); ++x)
                    to[x] |= 0xFF000000u;
        }
        copied += c;
    }
    return copied;
}

// Copies the windows' changed pixels straight into the top-level window's backing store and flushes
// them there, once for all; what cannot go that way (a covered part, a scaled screen, a store of
// another pixel format) is left to Qt's repaint of the widgets, which gets it back in `parts`.
void CopyToScreen(QWidget& top, std::vector<Part>& parts)
{
    QBackingStore* store = top.backingStore();
    QWindow* window = top.windowHandle();
    if (!store || !window || !window->isExposed() || !top.updatesEnabled() ||
        window->devicePixelRatio() != 1.0)
        return;
    std::vector<QRegion> direct(parts.size());
    QRegion all;
    for (size_t i = 0; i < parts.size(); ++i)
    {
        direct[i] = parts[i].region & Uncovered(*parts[i].widget);
        all += direct[i].translated(parts[i].widget->mapTo(&top, QPoint()));
    }
    if (all.isEmpty())
        return;
    store->beginPaint(all);
    QPaintDevice* device = store->paintDevice();
    QImage* image = device && device->devType() == QInternal::Image ? static_cast<QImage*>(device) : nullptr;
    const bool fits =
        image && image->devicePixelRatio() == 1.0 &&
        (image->format() == QImage::Format_RGB32 || image->format() == QImage::Format_ARGB32_Premultiplied);
    if (fits)
        for (size_t i = 0; i < parts.size(); ++i)
        {
            // From client coordinates to the store's.
            const QPoint offset = parts[i].widget->mapTo(&top, parts[i].widget->ClientOffset());
            const QRegion client = direct[i].translated(-parts[i].widget->ClientOffset());
            QRegion copied;
            kel::gdi::WithBackingImage(parts[i].hwnd, [&](const kel::gdi::Pixmap& pixels)
                                       { copied = CopyPixels(pixels, client, *image, offset); });
            parts[i].region -= copied.translated(parts[i].widget->ClientOffset());
        }
    store->endPaint();
    if (fits)
        store->flush(all, window);
}

} // namespace

void ScreenFrames::Present()
{
    timer_.stop();
    std::vector<HWND> windows;
    {
        std::lock_guard lock(lock_);
        windows.swap(pending_);
        armed_ = false;
    }
    if (windows.empty())
        return;
    ++frame_;
    // The windows' changed regions, gathered by top-level window.
    std::vector<std::pair<QWidget*, std::vector<Part>>> tops;
    for (HWND hwnd : windows)
    {
        // Taken even for a window without a widget: what it drew counts as shown.
        const kel::gdi::Region region = kel::gdi::TakeUnshown(hwnd);
        SurfaceWidget* widget = QtDriver::Widget(kel::ui::GetSurface(hwnd));
        if (region.IsEmpty() || !widget)
            continue;
        if (observer_)
            observer_(frame_, hwnd, region);
        if (!widget->isVisible())
            continue;
        QRegion changed;
        for (const RECT& r : region.Rects())
            changed += QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
        QWidget* top = widget->window();
        auto it = std::find_if(tops.begin(), tops.end(), [&](const auto& t) { return t.first == top; });
        if (it == tops.end())
            it = tops.insert(tops.end(), {top, {}});
        it->second.push_back(Part{widget, hwnd, changed.translated(widget->ClientOffset()) & widget->rect()});
    }
    for (auto& [top, parts] : tops)
    {
        CopyToScreen(*top, parts);
        for (const Part& part : parts)
            if (!part.region.isEmpty())
                part.widget->update(part.region);
    }
    // The next frame is a whole frame after this one is done.
    lastFrameNs_ = clock_.nsecsElapsed();
}

void ScreenFrames::PresentNow()
{
    Present();
    // Every posted event, not only the update requests: a filtered send leaves the queue to grow.
    QCoreApplication::sendPostedEvents();
}

} // namespace kel::qt
