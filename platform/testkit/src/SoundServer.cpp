#include "testkit/SoundServer.h"

#include <csignal>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace kel::testkit
{
namespace
{

// The bound of every wait on the daemon or the recorder: only a hang gets there.
constexpr int kHangMs = 240000;

// The program `name` as the shell would find it in PATH; empty when there is none.
std::string Which(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');)
    {
        const std::filesystem::path candidate = std::filesystem::path(folder) / name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
    }
    return {};
}

// Waits until process `pid` (not necessarily a child) has ended or timeoutMs passed.
bool WaitForExit(int pid, int timeoutMs)
{
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (pidfd < 0)
        return true; // gone already
    struct pollfd ended
    {
        pidfd, POLLIN, 0
    };
    const bool done = ::poll(&ended, 1, timeoutMs) > 0;
    ::close(pidfd);
    return done;
}

} // namespace

SoundServer::SoundServer()
{
    const std::string daemon = Which("pulseaudio"), parec = Which("parec");
    if (daemon.empty() || parec.empty())
    {
        m_error = "pulseaudio and parec are not installed (tools/install-deps installs them)";
        return;
    }
    const auto runtime = m_dir / "runtime", socket = m_dir / "native", log = m_dir / "daemon.log";
    std::filesystem::create_directories(runtime);
    // The daemon's own folders, no session bus, nothing of the user's: it neither sees nor disturbs
    // another sound server. It tells its starter when it is ready, then lives on its own; with no
    // client left for half a minute (this process and its recorder gone) it ends by itself.
    const std::vector<std::string> env = {
        "HOME=" + m_dir.path().string(),
        "XDG_CONFIG_HOME=" + (m_dir / "config").string(),
        "PULSE_RUNTIME_PATH=" + runtime.string(),
        "PULSE_STATE_PATH=" + (m_dir / "state").string(),
        "DBUS_SESSION_BUS_ADDRESS=unix:path=" + (m_dir / "no-bus").string(),
        "PULSE_SERVER",
    };
    const std::string format = "format=u8 rate=" + std::to_string(kRate) + " channels=1";
    const ProgramRun start =
        RunProgram({daemon, "-n", "--daemonize=yes", "--use-pid-file=yes", "--system=no",
                    "--exit-idle-time=30", "--realtime=no", "--high-priority=no", "--log-level=warning",
                    "--log-target=file:" + log.string(), "-L", "module-null-sink sink_name=kel " + format,
                    "-L", "module-native-protocol-unix auth-anonymous=1 socket=" + socket.string()},
                   env, m_dir / "start.log", kHangMs);
    std::ifstream pidFile(runtime / "pid");
    pidFile >> m_daemon;
    if (start.status != 0 || m_daemon <= 0)
    {
        m_error = "the sound server did not start: " + start.log + ReadProgramLog(log);
        return;
    }
    m_server.emplace("PULSE_SERVER", "unix:" + socket.string());
    // Small fragments, so each sample arrives soon after the sink played it.
    m_recorder = std::make_unique<Program>(
        std::vector<std::string>{parec, "--device=kel.monitor", "--raw", "--format=u8",
                                 "--rate=" + std::to_string(kRate), "--channels=1", "--latency-msec=10"},
        std::vector<std::string>{}, m_dir / "recorder.log", Program::Output::Pipe);
    if (!m_recorder->Started())
    {
        m_error = "the recorder did not start";
        return;
    }
    m_reader = std::thread([this, fd = m_recorder->OutputFd()] { Read(fd); });
    // Recording: its first samples have come.
    if (!WaitUntilRecorded(Clock::now()))
        m_error = "nothing was recorded: " + ReadProgramLog(m_dir / "recorder.log") + ReadProgramLog(log);
}

SoundServer::~SoundServer()
{
    if (m_recorder)
        m_recorder->Kill(); // its pipe closes: the reader ends
    if (m_reader.joinable())
        m_reader.join();
    StopDaemon();
}

void SoundServer::StopDaemon()
{
    if (m_daemon <= 0)
        return;
    ::kill(m_daemon, SIGTERM);
    if (!WaitForExit(m_daemon, kHangMs))
        ::kill(m_daemon, SIGKILL);
    m_daemon = 0;
}

void SoundServer::Read(int fd)
{
    BYTE chunk[4096];
    for (;;)
    {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got <= 0)
            return;
        const Clock::time_point now = Clock::now();
        std::lock_guard<std::mutex> guard(m_lock);
        m_samples.insert(m_samples.end(), chunk, chunk + got);
        const auto played = std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(static_cast<double>(m_samples.size()) / kRate));
        if (!m_start || now - played < *m_start)
            m_start = now - played;
        m_grew.notify_all();
    }
}

std::vector<BYTE> SoundServer::Samples() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_samples;
}

size_t SoundServer::SampleCount() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_samples.size();
}

size_t SoundServer::SampleAt(Clock::time_point t) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_start || t <= *m_start)
        return 0;
    return static_cast<size_t>(std::chrono::duration<double>(t - *m_start).count() * kRate);
}

bool SoundServer::WaitUntilRecorded(Clock::time_point t) const
{
    const size_t wanted = SampleAt(t) + 1;
    std::unique_lock<std::mutex> guard(m_lock);
    return m_grew.wait_for(guard, std::chrono::milliseconds(kHangMs),
                           [&] { return m_samples.size() >= std::max<size_t>(wanted, 1); });
}

} // namespace kel::testkit
