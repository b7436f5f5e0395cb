// Puts what windows drew on the screen at the display's frame rate: the windows whose backing
// images changed since the last frame are flushed together, each with exactly the region that
// changed, so Qt composites a top-level window once per frame however many of its windows drew.
#pragma once

#include <QtCore/QElapsedTimer>
#include <QtCore/QObject>
#include <QtCore/QTimer>

#include "win32/gdiregion.h"
#include "win32/types.h"

#include <functional>
#include <mutex>
#include <vector>

namespace kel::qt
{

class ScreenFrames : public QObject
{
public:
    // Made on the user-interface thread; frames run there.
    ScreenFrames();

    // Any thread: the window's backing image has pixels the screen does not show yet. The first
    // change after a quiet frame shows at once, later ones at the next frame.
    void Changed(HWND hwnd);
    // User-interface thread: flushes what is pending now and lets Qt composite it before returning.
    void PresentNow();
    // User-interface thread: presents the pending frame once its time has come. A host loop that
    // only peeks at its queue never lets the frame timer run; without a frame pending this is a
    // look under the lock and nothing more.
    void PresentIfDue();

    // Called for each window a frame flushed: the frame's number, the window, the region (client
    // coordinates).
    using Observer = std::function<void(unsigned frame, HWND hwnd, const kel::gdi::Region& region)>;
    void SetObserver(Observer observer) { observer_ = std::move(observer); }

private:
    void Arm();
    void Present();
    qint64 DueNs(qint64 now) const;

    std::mutex lock_;
    std::vector<HWND> pending_; // guarded by lock_
    bool armed_ = false;        // guarded by lock_: a frame is on its way
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 lastFrameNs_ = -1;
    unsigned frame_ = 0;
    Observer observer_;
};

} // namespace kel::qt
