/*
 * Waits about `ms` milliseconds while Qt's event loop keeps dispatching events, ending when a
 * precise one-shot timer fires.
 */
#include "win32qt/ReferenceWait.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEventLoop>
#include <QtCore/QObject>

#include <utility>

namespace kel::qt
{

namespace
{

class Deadline : public QObject
{
public:
    bool Running() const { return id_ != 0; }
    void Start(int ms) { id_ = startTimer(ms, Qt::PreciseTimer); }

protected:
    // Killing the timer and zeroing id_ makes it fire once and ends the loop in WaitInBareLoop.
    void timerEvent(QTimerEvent*) override { killTimer(std::exchange(id_, 0)); }

private:
    int id_ = 0;
};

} // namespace

void WaitInBareLoop(int ms)
{
    static Deadline* deadline = new Deadline; // lives as long as the application's loop
    // When startTimer fails it returns 0, so Running is false and the wait returns at once.
    deadline->Start(ms);
    while (deadline->Running())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

} // namespace kel::qt
