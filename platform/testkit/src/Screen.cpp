#include "testkit/Screen.h"

#include <mutex>

namespace kel::testkit
{

namespace
{

std::mutex g_lock;
ScreenBackend g_backend;

ScreenBackend Backend()
{
    std::lock_guard lock(g_lock);
    return g_backend;
}

} // namespace

void SetScreenBackend(ScreenBackend backend)
{
    std::lock_guard lock(g_lock);
    g_backend = std::move(backend);
}

FlushRecorder::FlushRecorder() : flushes_(std::make_shared<std::vector<Flush>>())
{
    if (auto observe = Backend().observe)
        observe(
            [flushes = flushes_](unsigned frame, HWND hwnd, const kel::gdi::Region& region) {
                flushes->push_back(Flush{frame, hwnd, region.Rects(), std::chrono::steady_clock::now()});
            });
}

FlushRecorder::~FlushRecorder()
{
    if (auto observe = Backend().observe)
        observe({});
}

std::vector<Flush> FlushRecorder::Of(HWND hwnd) const
{
    std::vector<Flush> out;
    for (const Flush& f : *flushes_)
        if (f.hwnd == hwnd)
            out.push_back(f);
    return out;
}

Image ScreenImage(HWND hwnd)
{
    const ScreenBackend backend = Backend();
    return backend.capture ? backend.capture(hwnd) : Image{};
}

} // namespace kel::testkit
