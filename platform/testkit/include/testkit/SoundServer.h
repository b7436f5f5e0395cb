// Tests of the real sound path: a sound server of the test's own, a PulseAudio daemon in a private
// folder with one null sink, this process pointed at it (PULSE_SERVER), and a recording of what
// reaches the sink, read back from its monitor as it plays. Start it before this process first
// opens a sound output (the backend connects to a server once per process) and keep it until the
// process has opened its last one. The daemon and the recorder stop with this object, whatever the
// test's outcome, and by themselves a few seconds after this process dies.
#pragma once

#include <windows.h>

#include "testkit/Program.h"
#include "testkit/ScopedEnv.h"
#include "testkit/TempDir.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kel::testkit
{

class SoundServer
{
public:
    using Clock = std::chrono::steady_clock;
    // The sink and its recording: 8-bit unsigned mono at the leak tone's rate (silence is 128).
    static constexpr int kRate = 11025;

    SoundServer();
    ~SoundServer();
    SoundServer(const SoundServer&) = delete;
    SoundServer& operator=(const SoundServer&) = delete;

    // Empty when the server runs and records; otherwise why not, with what the daemon said.
    const std::string& Error() const { return m_error; }
    // Every sample recorded so far, and their count.
    std::vector<BYTE> Samples() const;
    size_t SampleCount() const;
    // The index in the recording of the sample the sink played at `t`. Worked out from when the
    // recorded samples arrived: no sample arrives before it was played, so the index is at most
    // the true one, and short of it by no more than the recorder's shortest delay.
    size_t SampleAt(Clock::time_point t) const;

private:
    // Waits until the recording reaches what the sink played at `t` (a bound of minutes only
    // catches a hang); false when it did not.
    bool WaitUntilRecorded(Clock::time_point t) const;
    void Read(int fd);
    void StopDaemon();

    TempDir m_dir{"kel-sound-"};
    std::string m_error;
    std::optional<ScopedEnv> m_server;
    int m_daemon = 0; // process id of the daemon, which detached itself once ready
    std::unique_ptr<Program> m_recorder;
    std::thread m_reader;

    mutable std::mutex m_lock;
    mutable std::condition_variable m_grew;
    std::vector<BYTE> m_samples;
    // The recording's start: the earliest arrival time less the play time of the samples it ended.
    std::optional<Clock::time_point> m_start;
};

} // namespace kel::testkit
