// The far end of the serial cases: a pseudo-terminal whose slave side is the cases' COM1, driven
// by step lines the case program prints. Runs the case program (natively, or under Wine) as its
// child and behaves the same for both, so their outputs can be compared:
//
//   winref_serial_peer [--wineprefix DIR] -- PROGRAM [ARG...]
//
// Natively COM1 is given to the program as KEL_COM_MAP=COM1=/dev/pts/N (and no other port is
// found: KEL_SERIAL_CLASS_DIR names an empty folder); under Wine as DIR/dosdevices/com1, a link
// to DIR/winref-com1, a link to the pty (the prefix's registry should name DIR/winref-com1 as
// COM1 too: a starting Wine maps its ports again).
//
// The program's stdout comes through here: a line "@peer COMMAND ..." is a step, anything else is
// passed on. Each step is answered with one line on the program's stdin, "ok" or "ok TEXT":
//   reset               a fresh line: queues emptied, raw 9600 8N1, exclusive mode off
//   line BAUD STOP FLOW the line's settings as a user would leave them for the next program:
//                       BAUD one of 9600 19200 38400, STOP 1 or 2, FLOW none, xon or rts
//   send HEX            bytes to the port, in the slave's input queue before the answer
//   sendlater MS HEX    answered at once; the bytes go MS milliseconds later
//   expect N MS         waits up to MS for N bytes from the port; answers with what came
// Bytes come back as text: printable characters as they are, others as \r, \n or \xNN.
// `send` knows its bytes arrived only when the slave's queue was empty (the kernel moves pty
// bytes on a work queue, and a poll of an empty queue waits for it): cases send on an empty queue.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;

int g_master = -1;
int g_slave = -1;

long long MsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

std::string FromHex(const std::string& hex)
{
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out += static_cast<char>(std::strtol(hex.substr(i, 2).c_str(), nullptr, 16));
    return out;
}

std::string Escaped(const std::string& bytes)
{
    std::string out;
    for (unsigned char c : bytes)
    {
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else if (c < 32 || c >= 127 || c == '\\')
        {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
        else
            out += static_cast<char>(c);
    }
    return out;
}

// Makes the bytes written to the master readable on the slave before returning.
void Send(const std::string& bytes)
{
    for (size_t done = 0; done < bytes.size();)
    {
        ssize_t n = write(g_master, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            return;
        done += static_cast<size_t>(n);
    }
    pollfd p{g_slave, POLLIN, 0};
    poll(&p, 1, 0);
}

// Up to n bytes from the port, waiting at most ms for them.
std::string Receive(size_t n, long long ms)
{
    std::string got;
    const auto start = Clock::now();
    while (got.size() < n)
    {
        const long long left = ms - MsSince(start);
        pollfd p{g_master, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left > 0 ? left : 0)) <= 0)
            break;
        char buffer[256];
        ssize_t k = read(g_master, buffer, std::min(sizeof buffer, n - got.size()));
        if (k <= 0)
            break;
        got.append(buffer, static_cast<size_t>(k));
    }
    return got;
}

void Reset()
{
    ioctl(g_slave, TIOCNXCL);
    termios t{};
    tcgetattr(g_slave, &t);
    cfmakeraw(&t);
    t.c_cflag |= CREAD | CLOCAL;
    t.c_cflag &= ~static_cast<tcflag_t>(CSTOPB | CRTSCTS);
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF);
    cfsetispeed(&t, B9600);
    cfsetospeed(&t, B9600);
    tcsetattr(g_slave, TCSANOW, &t);
    tcflush(g_slave, TCIOFLUSH);
    Receive(SIZE_MAX, 0); // what the port sent and nobody took
    tcflush(g_slave, TCIFLUSH);
}

bool MakePty(std::string& name)
{
    g_master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (g_master < 0 || grantpt(g_master) != 0 || unlockpt(g_master) != 0)
        return false;
    const char* path = ptsname(g_master);
    if (!path)
        return false;
    name = path;
    // Held open for the whole run: the line never hangs up between two cases' handles.
    g_slave = open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (g_slave < 0)
        return false;
    Reset();
    return true;
}

// Sets the line as a mode command or stty would; false for settings it does not know.
bool Line(long baud, long stop, const char* flow)
{
    termios t{};
    tcgetattr(g_slave, &t);
    const speed_t speed = baud == 9600 ? B9600 : baud == 19200 ? B19200 : baud == 38400 ? B38400 : B0;
    if (speed == B0 || (stop != 1 && stop != 2))
        return false;
    cfsetispeed(&t, speed);
    cfsetospeed(&t, speed);
    t.c_cflag &= ~static_cast<tcflag_t>(CSTOPB | CRTSCTS);
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF);
    if (stop == 2)
        t.c_cflag |= CSTOPB;
    if (std::strcmp(flow, "xon") == 0)
        t.c_iflag |= IXON | IXOFF;
    else if (std::strcmp(flow, "rts") == 0)
        t.c_cflag |= CRTSCTS;
    else if (std::strcmp(flow, "none") != 0)
        return false;
    return tcsetattr(g_slave, TCSANOW, &t) == 0;
}

struct Pending
{
    Clock::time_point at;
    std::string bytes;
};

} // namespace

int main(int argc, char** argv)
{
    std::string prefix;
    int first = 1;
    if (first + 1 < argc && std::strcmp(argv[first], "--wineprefix") == 0)
    {
        prefix = argv[first + 1];
        first += 2;
    }
    if (first < argc && std::strcmp(argv[first], "--") == 0)
        ++first;
    if (first >= argc)
    {
        std::fprintf(stderr, "usage: winref_serial_peer [--wineprefix DIR] -- PROGRAM [ARG...]\n");
        return 2;
    }
    std::string slave;
    if (!MakePty(slave))
    {
        std::fprintf(stderr, "winref_serial_peer: no pseudo-terminal: %s\n", std::strerror(errno));
        return 3;
    }
    char emptyDir[] = "/tmp/winref-serial-XXXXXX";
    std::string link;
    if (prefix.empty())
    {
        if (!mkdtemp(emptyDir))
            return 3;
        setenv("KEL_COM_MAP", ("COM1=" + slave).c_str(), 1);
        setenv("KEL_SERIAL_CLASS_DIR", emptyDir, 1);
    }
    else
    {
        // DIR/winref-com1 names the pty; COM1 points at it both directly and through the
        // prefix's Ports key (which the port manager of a starting Wine applies).
        link = prefix + "/winref-com1";
        const std::string com1 = prefix + "/dosdevices/com1";
        mkdir((prefix + "/dosdevices").c_str(), 0755);
        unlink(link.c_str());
        unlink(com1.c_str());
        if (symlink(slave.c_str(), link.c_str()) != 0 || symlink(link.c_str(), com1.c_str()) != 0)
        {
            std::fprintf(stderr, "winref_serial_peer: cannot map %s: %s\n", com1.c_str(),
                         std::strerror(errno));
            return 3;
        }
    }

    int toChild[2], fromChild[2];
    if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0)
        return 3;
    const pid_t child = fork();
    if (child == 0)
    {
        dup2(toChild[0], 0);
        dup2(fromChild[1], 1);
        execvp(argv[first], argv + first);
        std::fprintf(stderr, "winref_serial_peer: cannot run %s: %s\n", argv[first], std::strerror(errno));
        _exit(127);
    }
    close(toChild[0]);
    close(fromChild[1]);
    FILE* answers = fdopen(toChild[1], "w");

    std::vector<Pending> later;
    int status = 0;
    bool exited = false;
    std::string line;
    char buffer[4096];
    for (;;)
    {
        // The child's end of its stdout may live on in processes it started (Wine's server): its
        // exit, not the pipe's end, ends the run.
        int wait = 100;
        for (const Pending& p : later)
        {
            long long left =
                std::chrono::duration_cast<std::chrono::milliseconds>(p.at - Clock::now()).count();
            wait = std::min(wait, static_cast<int>(std::max(0LL, left)));
        }
        pollfd p{fromChild[0], POLLIN, 0};
        poll(&p, 1, wait);
        for (size_t i = 0; i < later.size();)
        {
            if (Clock::now() >= later[i].at)
            {
                Send(later[i].bytes);
                later.erase(later.begin() + static_cast<std::ptrdiff_t>(i));
            }
            else
                ++i;
        }
        if (!(p.revents & (POLLIN | POLLHUP)))
        {
            if (exited)
                break; // and the poll after its exit found nothing more
            exited = waitpid(child, &status, WNOHANG) == child;
            continue;
        }
        ssize_t n = read(fromChild[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        line.append(buffer, static_cast<size_t>(n));
        for (size_t end; (end = line.find('\n')) != std::string::npos; line.erase(0, end + 1))
        {
            std::string text = line.substr(0, end);
            if (!text.empty() && text.back() == '\r')
                text.pop_back();
            if (text.compare(0, 6, "@peer ") != 0)
            {
                std::printf("%s\n", text.c_str());
                std::fflush(stdout);
                continue;
            }
            char command[32] = "";
            char hex[2048] = "";
            long a = 0, b = 0;
            const char* args = text.c_str() + 6;
            std::sscanf(args, "%31s", command);
            args += std::strlen(command);
            std::string answer = "ok";
            if (std::strcmp(command, "reset") == 0)
            {
                later.clear();
                Reset();
            }
            else if (std::strcmp(command, "send") == 0 && std::sscanf(args, "%2047s", hex) == 1)
                Send(FromHex(hex));
            else if (std::strcmp(command, "sendlater") == 0 && std::sscanf(args, "%ld %2047s", &a, hex) == 2)
                later.push_back({Clock::now() + std::chrono::milliseconds(a), FromHex(hex)});
            else if (std::strcmp(command, "line") == 0 && std::sscanf(args, "%ld %ld %31s", &a, &b, hex) == 3)
            {
                if (!Line(a, b, hex))
                    answer = "cannot set the line";
            }
            else if (std::strcmp(command, "expect") == 0 && std::sscanf(args, "%ld %ld", &a, &b) == 2)
            {
                answer += ' ';
                answer += Escaped(Receive(static_cast<size_t>(a), b));
            }
            else
                answer = "unknown step";
            std::fprintf(answers, "%s\n", answer.c_str());
            std::fflush(answers);
        }
    }
    fclose(answers);
    if (!exited)
        waitpid(child, &status, 0);
    if (prefix.empty())
        rmdir(emptyDir);
    else
        unlink(link.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
