// Files written whole (see win32/wholefile.h): links followed, the file's mode, owner and group
// kept, a temporary file renamed over the target once it is on the disk.
#include "win32/wholefile.h"

#include "kinternal.h"
#include "win32/files.h"
#include "win32/kernel.h"
#include "win32/process.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdint>
#include <string>

namespace
{

// As many links as the system itself follows before it calls it a loop.
constexpr int kMaxLinks = 40;

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The path of `name` in the folder of `path` (`path` itself when it has no folder part).
std::string Beside(const std::string& path, const std::string& name)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? name : path.substr(0, slash + 1) + name;
}

// Follows the links of `path` to the file it finally names. `exists` tells whether that file is
// there (its status in `st`); a file that is not must have its folder. 0 or a Win32 error.
DWORD Resolve(std::string path, std::string& target, struct stat& st, bool& exists)
{
    for (int hops = 0;; ++hops)
    {
        if (::lstat(path.c_str(), &st) != 0)
        {
            if (errno != ENOENT)
                return kel::ErrorForPath(errno, path);
            struct stat folder;
            if (NameOf(path).empty() || ::stat(FolderOf(path).c_str(), &folder) != 0 ||
                !S_ISDIR(folder.st_mode))
                return ERROR_PATH_NOT_FOUND;
            exists = false;
            target = path;
            return 0;
        }
        if (!S_ISLNK(st.st_mode))
        {
            exists = true;
            target = path;
            return 0;
        }
        if (hops == kMaxLinks)
            return ERROR_CANT_RESOLVE_FILENAME;
        char link[PATH_MAX];
        const ssize_t n = ::readlink(path.c_str(), link, sizeof link);
        if (n < 0 || n == static_cast<ssize_t>(sizeof link))
            return n < 0 ? kel::ErrorFromErrno(errno) : ERROR_FILENAME_EXCED_RANGE;
        const std::string to(link, static_cast<size_t>(n));
        path = to.front() == '/' ? to : Beside(path, to);
    }
}

// Why an existing file cannot be replaced; 0 when it can.
DWORD Refusal(const std::string& target, const struct stat& st)
{
    if (S_ISDIR(st.st_mode))
        return ERROR_DIRECTORY;
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        return ERROR_BAD_DEVICE;
    if (!S_ISREG(st.st_mode))
        return ERROR_BAD_PIPE; // a pipe or a socket
    // A file without its owner's write permission is read-only, for every user, as on Windows.
    if ((st.st_mode & S_IWUSR) == 0)
        return ERROR_ACCESS_DENIED;
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
        return kel::ErrorFromErrno(errno);
    return 0;
}

// The process id in the name of a temporary file of `name` (".<name>.~<process>-<n>"), or 0 when
// the file name is not of that form.
DWORD TemporaryOwner(const std::string& file, const std::string& name)
{
    const std::string prefix = "." + name + ".~";
    if (file.size() <= prefix.size() || file.compare(0, prefix.size(), prefix) != 0)
        return 0;
    const char* const end = file.data() + file.size();
    uint64_t owner = 0, serial = 0;
    const auto [dash, ownerError] = std::from_chars(file.data() + prefix.size(), end, owner);
    if (ownerError != std::errc() || dash == end || *dash != '-' || owner > UINT32_MAX)
        return 0;
    const auto [last, serialError] = std::from_chars(dash + 1, end, serial);
    return serialError == std::errc() && last == end ? static_cast<DWORD>(owner) : 0;
}

// Removes the temporary files that saves of `target` killed half-way left beside it: those of
// processes that have ended (a running one may be saving right now).
void RemoveStaleTemporaries(const std::string& target)
{
    const std::string name = NameOf(target);
    DIR* dir = ::opendir(FolderOf(target).c_str());
    if (dir == nullptr)
        return;
    while (const dirent* entry = ::readdir(dir))
    {
        const std::string file = entry->d_name;
        const DWORD owner = TemporaryOwner(file, name);
        struct stat st;
        const std::string path = Beside(target, file);
        if (owner != 0 && ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            !kel::ProcessIsRunning(owner))
            ::unlink(path.c_str());
    }
    ::closedir(dir);
}

} // namespace

namespace kel
{

WholeFile::~WholeFile()
{
    Abort();
}

bool WholeFile::Open(const char* path, unsigned newFileMode)
{
    Abort();
    m_target.clear();
    std::string name;
    if (!TranslatePath(path, name))
        return false;
    struct stat st;
    bool exists = false;
    std::string target;
    if (const DWORD error = Resolve(name, target, st, exists))
        return Fail(error);
    if (exists)
        if (const DWORD error = Refusal(target, st))
            return Fail(error);
    RemoveStaleTemporaries(target);

    // A name nobody uses in the same folder (same file system, so the rename is atomic). An
    // existing file's content is readable by its owner alone until it has the file's mode.
    const std::string stem =
        Beside(target, "." + NameOf(target) + ".~" + std::to_string(GetCurrentProcessId()) + "-");
    int fd = -1;
    std::string temp;
    for (int i = 0; fd < 0 && i < 1000; ++i)
    {
        temp = stem + std::to_string(i);
        fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, exists ? 0600 : newFileMode & 07777);
        if (fd < 0 && errno != EEXIST)
            return FailErrno(errno);
    }
    if (fd < 0)
        return Fail(ERROR_CANNOT_MAKE);
    if (exists)
    {
        // Owner and group where the process may set them (the group alone where it may set only
        // that), then the mode, which a change of owner may have cut.
        if (::fchown(fd, st.st_uid, st.st_gid) != 0)
            (void)::fchown(fd, static_cast<uid_t>(-1), st.st_gid);
        if (::fchmod(fd, st.st_mode & 07777) != 0)
        {
            const int err = errno;
            ::close(fd);
            ::unlink(temp.c_str());
            return FailErrno(err);
        }
    }
    m_handle = AdoptFileDescriptor(fd);
    m_target = target;
    m_temp = temp;
    return true;
}

bool WholeFile::Write(const void* data, size_t size)
{
    if (!IsOpen())
        return Fail(ERROR_INVALID_HANDLE);
    const char* bytes = static_cast<const char*>(data);
    while (size > 0)
    {
        const DWORD part = static_cast<DWORD>(std::min<size_t>(size, 1u << 30));
        DWORD written = 0;
        if (!WriteFile(m_handle, bytes, part, &written, nullptr))
            return false;
        if (written != part)
            return Fail(ERROR_DISK_FULL);
        bytes += part;
        size -= part;
    }
    return true;
}

bool WholeFile::Commit()
{
    if (!IsOpen())
        return Fail(ERROR_INVALID_HANDLE);
    DWORD error = FlushFileBuffers(m_handle) ? 0 : GetLastError();
    CloseHandle(m_handle);
    m_handle = INVALID_HANDLE_VALUE;
    if (error == 0 && ::rename(m_temp.c_str(), m_target.c_str()) != 0)
        error = ErrorFromErrno(errno);
    if (error != 0)
        ::unlink(m_temp.c_str());
    m_temp.clear();
    return error == 0 ? true : Fail(error);
}

void WholeFile::Abort()
{
    if (IsOpen())
    {
        CloseHandle(m_handle);
        m_handle = INVALID_HANDLE_VALUE;
    }
    if (!m_temp.empty())
    {
        ::unlink(m_temp.c_str());
        m_temp.clear();
    }
}

DWORD WholeFileRefusal(const char* path)
{
    std::string name, target;
    if (!TranslatePath(path, name))
        return GetLastError();
    struct stat st;
    bool exists = false;
    if (const DWORD error = Resolve(name, target, st, exists))
        return error;
    return exists ? Refusal(target, st) : 0;
}

bool WriteWholeFile(const char* path, const void* data, size_t size, unsigned newFileMode)
{
    WholeFile file;
    return file.Open(path, newFileMode) && file.Write(data, size) && file.Commit();
}

const char* NotAFileReason(DWORD error)
{
    switch (error)
    {
    case ERROR_DIRECTORY:
        return "it is a folder, not a file";
    case ERROR_BAD_DEVICE:
        return "it is a device, not a file";
    case ERROR_BAD_PIPE:
        return "it is a pipe or a socket, not a file";
    case ERROR_CANT_RESOLVE_FILENAME:
        return "its symbolic links go round in a loop";
    default:
        return nullptr;
    }
}

std::string SaveFailureText(DWORD error)
{
    if (const char* reason = NotAFileReason(error))
        return reason;
    char text[256] = "";
    if (FormatMessage(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text,
                      sizeof text, nullptr) == 0)
        return "error " + std::to_string(error);
    std::string shown = text;
    while (!shown.empty() && (shown.back() == '\n' || shown.back() == '\r' || shown.back() == '.'))
        shown.pop_back();
    return shown;
}

} // namespace kel
