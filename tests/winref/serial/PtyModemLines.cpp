// Modem lines for a pseudo-terminal, preloaded (LD_PRELOAD) into the reference run of the serial
// cases. A pty has no modem lines: the ioctls that read and set them fail with ENOTTY, and a
// Windows-compatible implementation that reads them while it waits for comm events then ends every
// wait at once. This library answers them on a pty's slave side as a cable to a ready device
// would: DTR and RTS as last set (both on after open), CTS, DSR and DCD on, no ring; no line errors
// counted; the transmitter empty when the output queue is. Every other call passes through.
//
//   g++ -shared -fPIC -o winref_pty_modem_lines.so PtyModemLines.cpp
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <map>
#include <mutex>

namespace
{

std::mutex g_lock;
std::map<dev_t, int> g_set; // per pty: the TIOCM_DTR and TIOCM_RTS bits last set

long RealIoctl(int fd, unsigned long request, void* arg)
{
    return syscall(SYS_ioctl, fd, request, arg);
}

// The device of a pty's slave side (Unix98 ptys: majors 136 to 143), or 0.
dev_t PtySlave(int fd)
{
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode) || major(st.st_rdev) < 136 || major(st.st_rdev) > 143)
        return 0;
    return st.st_rdev;
}

int& Lines(dev_t pty)
{
    return g_set.emplace(pty, TIOCM_DTR | TIOCM_RTS).first->second;
}

// Answers a modem-line request on a pty; false for any other request.
bool Answer(int fd, dev_t pty, unsigned long request, void* arg, long* result)
{
    std::lock_guard<std::mutex> hold(g_lock);
    *result = 0;
    switch (request)
    {
    case TIOCMGET:
        *static_cast<int*>(arg) = Lines(pty) | TIOCM_CTS | TIOCM_DSR | TIOCM_CAR;
        return true;
    case TIOCMSET:
        Lines(pty) = *static_cast<const int*>(arg) & (TIOCM_DTR | TIOCM_RTS);
        return true;
    case TIOCMBIS:
        Lines(pty) |= *static_cast<const int*>(arg) & (TIOCM_DTR | TIOCM_RTS);
        return true;
    case TIOCMBIC:
        Lines(pty) &= ~(*static_cast<const int*>(arg) & (TIOCM_DTR | TIOCM_RTS));
        return true;
    case TIOCGICOUNT:
        std::memset(arg, 0, sizeof(serial_icounter_struct));
        return true;
    case TIOCSERGETLSR:
    {
        int queued = 0;
        if (RealIoctl(fd, TIOCOUTQ, &queued) != 0)
            return false;
        *static_cast<unsigned*>(arg) = queued == 0 ? TIOCSER_TEMT : 0;
        return true;
    }
    default:
        return false;
    }
}

} // namespace

extern "C" int ioctl(int fd, unsigned long request, ...)
{
    va_list args;
    va_start(args, request);
    void* arg = va_arg(args, void*);
    va_end(args);
    long result = 0;
    if (const dev_t pty = PtySlave(fd); pty && Answer(fd, pty, request, arg, &result))
        return static_cast<int>(result);
    return static_cast<int>(RealIoctl(fd, request, arg));
}
