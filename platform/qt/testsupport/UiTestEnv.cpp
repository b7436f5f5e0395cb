// Ui test start-up: Qt on the main thread for the whole run, the window manager per test, and the
// image helpers' Qt side.
#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtGui/QBackingStore>
#include <QtGui/QImage>
#include <QtWidgets/QWidget>

#include "QtDriver.h"

#include "testkit/Image.h"
#include "testkit/Screen.h"
#include "testkit/UiTest.h"
#include "win32/user.h"
#include "win32qt/Prompt.h"
#include "win32qt/QtBackend.h"

#include <gtest/gtest.h>

namespace kel::testkit
{

namespace
{

Image FromQImage(const QImage& source)
{
    const QImage argb = source.convertToFormat(QImage::Format_ARGB32);
    Image image;
    image.width = argb.width();
    image.height = argb.height();
    image.pixels.resize(static_cast<size_t>(image.width) * static_cast<size_t>(image.height));
    for (int y = 0; y < image.height; ++y)
    {
        const auto* line = reinterpret_cast<const uint32_t*>(argb.constScanLine(y));
        std::copy(line, line + image.width, image.pixels.begin() + static_cast<ptrdiff_t>(y) * image.width);
    }
    return image;
}

QImage ToQImage(const Image& image)
{
    QImage out(image.width, image.height, QImage::Format_ARGB32);
    for (int y = 0; y < image.height; ++y)
        std::copy(image.pixels.begin() + static_cast<ptrdiff_t>(y) * image.width,
                  image.pixels.begin() + static_cast<ptrdiff_t>(y + 1) * image.width,
                  reinterpret_cast<uint32_t*>(out.scanLine(y)));
    return out;
}

Image Capture(HWND hwnd)
{
    auto* widget = static_cast<QWidget*>(kel::ui::GetSurface(hwnd));
    if (!widget)
        return Image{};
    // Backing images first (so what the windows drew is what the widgets show), then the widget tree.
    return FromQImage(widget->grab().toImage());
}

// The client area as the top-level window's backing store holds it: what was last composited and
// flushed to the screen.
Image Shown(HWND hwnd)
{
    auto* widget = static_cast<kel::qt::SurfaceWidget*>(kel::ui::GetSurface(hwnd));
    QWidget* top = widget ? widget->window() : nullptr;
    QBackingStore* store = top ? top->backingStore() : nullptr;
    QPaintDevice* device = store ? store->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image || !widget->isVisible())
        return Image{};
    const auto* image = static_cast<const QImage*>(device);
    const QRect client = widget->ClientRect().translated(widget->mapTo(top, QPoint()));
    return FromQImage(image->copy(client));
}

class QtEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(kel::qt::StartUi());
        kel::qt::StopUi();
        ImageBackend backend;
        backend.capture = Capture;
        backend.save = [](const Image& image, const std::string& path)
        { return ToQImage(image).save(QString::fromStdString(path), "PNG"); };
        backend.load = [](const std::string& path)
        {
            QImage image;
            return image.load(QString::fromStdString(path), "PNG") ? FromQImage(image) : Image{};
        };
        SetImageBackend(std::move(backend));
        ScreenBackend screen;
        screen.observe = [](std::function<void(unsigned, HWND, const kel::gdi::Region&)> observer)
        { kel::qt::SetFrameObserver(std::move(observer)); };
        screen.capture = Shown;
        SetScreenBackend(std::move(screen));
    }
    void TearDown() override
    {
        SetScreenBackend(ScreenBackend{});
        SetImageBackend(ImageBackend{});
        kel::qt::EndQt();
    }
};

[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

} // namespace

void UiTest::SetUp()
{
    ASSERT_TRUE(kel::qt::StartUi()) << "the window manager is running or the driver did not start";
    // Tests answer prompts with ScriptedPrompts; a stray prompt takes the headless default answer
    // rather than a Qt dialog that would wait for a person.
    kel::qt::RemovePromptService();
}

void UiTest::TearDown()
{
    kel::qt::StopUi();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

namespace
{
// Under the thread sanitizer the user-interface thread runs several times slower (every drawing
// call is instrumented), so a wait for what the program does gives it that much longer.
#if defined(__SANITIZE_THREAD__)
constexpr qint64 kSlowdown = 5;
#else
constexpr qint64 kSlowdown = 1;
#endif
} // namespace

bool UiTest::PumpUntil(const std::function<bool()>& pred, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    // pred() is asked once per look and never again once it held: it may take what it finds (a
    // child reaped by waitpid).
    bool held = pred();
    while (!held)
    {
        if (timer.elapsed() > timeoutMs * kSlowdown)
            return pred();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // One message at a time, looking at pred() after each: messages that keep coming (a
        // scan's data, the paints they cause) would otherwise keep the loop from ever asking.
        MSG msg;
        while (!(held = pred()) && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
    return true;
}

void UiTest::Pump(int ms)
{
    // Every message queued meanwhile is served, however long that takes: a command posted before
    // the pump has been handled when it returns.
    QElapsedTimer timer;
    timer.start();
    do
    {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    } while (timer.elapsed() < ms);
}

} // namespace kel::testkit
