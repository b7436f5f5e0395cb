// Tests: layer time stands still under a fake clock, so a wait on the head never ends by itself.
// Should one ever run where the test does not expect it (blocking the user-interface thread), the
// test would hang there: after two minutes of real time this moves layer time an hour on, so the
// wait gives up and the test fails instead.
#pragma once

#include "win32/clock.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace kel::testkit
{

class UnstickAfterMinutes
{
public:
    UnstickAfterMinutes()
        : m_thread(
              [this]
              {
                  std::unique_lock lock(m_mutex);
                  if (!m_done.wait_for(lock, std::chrono::minutes(2), [&] { return m_finished; }))
                      kel::AdvanceFakeClock(3600000);
              })
    {
    }
    ~UnstickAfterMinutes()
    {
        {
            std::lock_guard lock(m_mutex);
            m_finished = true;
        }
        m_done.notify_all();
        m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    std::thread m_thread;
};

} // namespace kel::testkit
