// Files and folders over POSIX calls.
#include "kinternal.h"
#include "win32/files.h"
#include "win32/textfield.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kel
{

// Validates a caller path and gives its POSIX form in out. A null path fails with
// ERROR_INVALID_PARAMETER and an empty one with ERROR_PATH_NOT_FOUND. A path whose length plus
// terminator would not fit in MAX_PATH fails with ERROR_FILENAME_EXCED_RANGE. out is written only
// once all checks pass.
bool TranslatePath(const char* path, std::string& out)
{
    if (!path)
        return Fail(ERROR_INVALID_PARAMETER);
    if (!*path)
        return Fail(ERROR_PATH_NOT_FOUND);
    const size_t length = strlen(path);
    if (length >= MAX_PATH)
        return Fail(ERROR_FILENAME_EXCED_RANGE);
    out.assign(path, length);
    // Every backslash becomes a forward slash, so "dir\sub\a.txt" is opened as "dir/sub/a.txt"; no
    // drive letter or other Windows form is rewritten.
    std::replace(out.begin(), out.end(), '\\', '/');
    return true;
}

namespace
{
// Gives the folder holding path after trailing slashes are stripped: "a/b/" gives "a", "/a" gives
// "/", "a" gives ".", and "/" stays "/" because the loop keeps at least one character.
std::string Parent(const std::string& path)
{
    std::string p = path;
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    const size_t slash = p.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : p.substr(0, slash);
}

// True only when stat succeeds and finds a folder; a symbolic link is followed, and any stat
// failure counts as false.
bool IsDirectory(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
} // namespace

// Maps an errno from an operation on path to a Windows error and splits ENOENT in two. A missing
// parent folder gives ERROR_PATH_NOT_FOUND, while a missing last component in an existing folder
// falls through to ErrorFromErrno.
DWORD ErrorForPath(int err, const std::string& path)
{
    if (err == ENOENT && !IsDirectory(Parent(path)))
        return ERROR_PATH_NOT_FOUND;
    return ErrorFromErrno(err);
}

// Returns 0 for a regular file and otherwise the error used to refuse opening it as a file, so
// callers can test it with if (refusal) and fail with the value.
DWORD NotAFileError(const struct stat& st)
{
    if (S_ISREG(st.st_mode))
        return 0;
    if (S_ISDIR(st.st_mode))
        return ERROR_ACCESS_DENIED; // as Windows opens a folder
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        return ERROR_BAD_DEVICE;
    return ERROR_BAD_PIPE; // a pipe or a socket
}

// A path that cannot be stat'ed gives 0, leaving the later open to report why it is missing or
// unreachable.
DWORD NotAFileError(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? NotAFileError(st) : 0;
}

namespace
{
// Sets the last error from ErrorForPath and returns FALSE through Fail, so path-based calls can
// return its result directly.
BOOL FailPath(int err, const std::string& path)
{
    return Fail(ErrorForPath(err, path));
}

// FILETIME counts 100-nanosecond units from its own epoch, so seconds are scaled by 10,000,000,
// nanoseconds are divided by 100 and the epoch offset is added. For ts = {1, 500} the value is
// 10,000,005 plus the offset, which is then split into low and high 32-bit halves.
FILETIME ToFileTime(const timespec& ts)
{
    const uint64_t v = static_cast<uint64_t>(static_cast<int64_t>(ts.tv_sec) * 10000000 + ts.tv_nsec / 100 +
                                             116444736000000000LL);
    return FILETIME{static_cast<DWORD>(v), static_cast<DWORD>(v >> 32)};
}

// Inverse of ToFileTime. Integer division truncates toward zero, so a time before the Unix epoch
// leaves a negative remainder that must be folded back. For v = -5 this gives tv_sec 0 and tv_nsec
// -500, which becomes tv_sec -1 and tv_nsec 999999500, the normalized form futimens expects.
timespec ToTimespec(const FILETIME& ft)
{
    const int64_t v =
        static_cast<int64_t>((static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime) -
        116444736000000000LL;
    timespec ts;
    ts.tv_sec = static_cast<time_t>(v / 10000000);
    ts.tv_nsec = static_cast<long>(v % 10000000) * 100;
    if (ts.tv_nsec < 0)
    {
        ts.tv_nsec += 1000000000;
        --ts.tv_sec;
    }
    return ts;
}

// Read-only means the owner write bit is clear; group and other write bits are not looked at.
bool ReadOnly(const struct stat& st)
{
    return (st.st_mode & S_IWUSR) == 0;
}

// FILE_ATTRIBUTE_NORMAL is reported only when no other bit applies. A writable regular file gives
// NORMAL, and a read-only folder gives DIRECTORY | READONLY.
DWORD Attributes(const struct stat& st)
{
    DWORD a = 0;
    if (S_ISDIR(st.st_mode))
        a |= FILE_ATTRIBUTE_DIRECTORY;
    if (ReadOnly(st))
        a |= FILE_ATTRIBUTE_READONLY;
    return a ? a : FILE_ATTRIBUTE_NORMAL;
}

// Publishes an overlapped completion. The byte count is stored first and the status after it with
// release order, so a thread that loads the status with acquire and sees it finished also sees the
// count. The event, if there is one, is signalled last.
void Completed(LPOVERLAPPED ov, DWORD error, DWORD bytes)
{
    ov->InternalHigh = bytes;
    std::atomic_ref(ov->Internal).store(error, std::memory_order_release);
    if (ov->hEvent)
        SetEvent(ov->hEvent);
}

// Kernel object for an open regular file. It owns the descriptor and closes it when the last
// reference goes, and a non-empty deleteOnClose path is unlinked right after the close.
class FileObject : public KernelObject
{
public:
    FileObject(int fd, std::string deleteOnClose) : m_fd(fd), m_deleteOnClose(std::move(deleteOnClose)) {}
    ~FileObject() override
    {
        close(m_fd);
        if (!m_deleteOnClose.empty())
            unlink(m_deleteOnClose.c_str());
    }
    int Fd() const { return m_fd; }

    // Both directions share Transfer. The write casts away const only because Transfer takes one
    // pointer type; in write mode the buffer is only read.
    BOOL Read(void* buffer, DWORD toRead, DWORD* read, _OVERLAPPED* ov) override
    {
        return Transfer(static_cast<char*>(buffer), toRead, read, ov, false);
    }
    BOOL Write(const void* buffer, DWORD toWrite, DWORD* written, _OVERLAPPED* ov) override
    {
        return Transfer(static_cast<char*>(const_cast<void*>(buffer)), toWrite, written, ov, true);
    }

private:
    // Files move all bytes (short only at the end of a read); EINTR is retried.
    BOOL Transfer(char* buffer, DWORD count, DWORD* done, LPOVERLAPPED ov, bool write)
    {
        // With an OVERLAPPED the transfer uses its 64-bit offset through pread or pwrite and
        // leaves the descriptor's file pointer untouched. Without one it starts at the shared file
        // pointer and moves it. For OffsetHigh 1 and Offset 16 the offset is 4294967312.
        off_t offset =
            ov ? static_cast<off_t>((static_cast<uint64_t>(ov->OffsetHigh) << 32) | ov->Offset) : 0;
        DWORD total = 0;
        int err = 0;
        // The loop keeps going after short transfers until count bytes have moved, a non-EINTR
        // error occurs, or a call returns 0. A zero return ends a read at the end of the file, but
        // for a write it is turned into ENOSPC.
        while (total < count)
        {
            const size_t n = count - total;
            ssize_t r;
            if (ov)
                r = write ? pwrite(m_fd, buffer + total, n, offset + total)
                          : pread(m_fd, buffer + total, n, offset + total);
            else
                r = write ? ::write(m_fd, buffer + total, n) : ::read(m_fd, buffer + total, n);
            if (r < 0 && errno == EINTR)
                continue;
            if (r < 0)
            {
                err = errno;
                break;
            }
            if (r == 0)
            {
                if (write)
                    err = ENOSPC;
                break;
            }
            total += static_cast<DWORD>(r);
        }
        // The count already moved is reported even when an error stops the loop, so a failed call
        // still shows partial progress.
        if (done)
            *done = total;
        const DWORD error = err ? ErrorFromErrno(err) : ERROR_SUCCESS;
        // The overlapped status is set before Transfer returns, so the operation is complete by
        // the time GetOverlappedResult looks at it. A read of a non-zero count that gets no bytes
        // is stored as ERROR_HANDLE_EOF.
        if (ov)
            Completed(ov,
                      error == ERROR_SUCCESS && !write && total == 0 && count > 0 ? ERROR_HANDLE_EOF : error,
                      total);
        if (err)
            return Fail(error);
        // Without an OVERLAPPED, a read at the end of the file instead succeeds with zero bytes.
        if (ov && !write && total == 0 && count > 0)
            return Fail(ERROR_HANDLE_EOF); // overlapped reads report the end as an error
        return TRUE;
    }

    int m_fd;
    std::string m_deleteOnClose;
};

// Resolves a handle to a FileObject. Callers below treat an empty result as failure and return
// FALSE without setting an error of their own.
std::shared_ptr<FileObject> File(HANDLE h)
{
    return LookupHandleAs<FileObject>(h);
}

// Case-insensitive match of '*' and '?' against a whole name.
bool Matches(const char* pattern, const char* name)
{
    const char* starPattern = nullptr;
    const char* starName = nullptr;
    // Greedy match with one backtrack point: on '*' the positions after it are saved, and on a
    // mismatch the star swallows one more character of name. For pattern "a*c" and name "abcbc",
    // the first "c" matches, then "b" mismatches, so the star takes "bc" and the final "c"
    // matches. Only the latest star is remembered.
    while (*name)
    {
        if (*pattern == '*')
        {
            starPattern = ++pattern;
            starName = name;
        }
        else if (*pattern == '?' ||
                 tolower(static_cast<unsigned char>(*pattern)) == tolower(static_cast<unsigned char>(*name)))
        {
            ++pattern;
            ++name;
        }
        else if (starPattern)
        {
            pattern = starPattern;
            name = ++starName;
        }
        else
            return false;
    }
    // Once the name is used up, only trailing stars may remain, so "ab*" matches "ab" but "ab?"
    // does not.
    while (*pattern == '*')
        ++pattern;
    return *pattern == '\0';
}

// Windows name matching: "*.*" is every name, and "name.*" also matches "name" without extension.
bool NameMatches(const std::string& pattern, const std::string& name)
{
    if (pattern == "*.*" || Matches(pattern.c_str(), name.c_str()))
        return true;
    // For pattern "readme.*" and name "readme", Matches fails because ".*" is left over, so the
    // pattern without ".*" is tried. A name that has any dot gets no second try.
    if (pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0 &&
        name.find('.') == std::string::npos)
        return Matches(pattern.substr(0, pattern.size() - 2).c_str(), name.c_str());
    return false;
}

// Result of one FindFirstFile. Every matching entry is gathered and sorted up front, so later
// changes to the folder are not seen, and next is the index FindNextFile hands out next.
class FindObject : public KernelObject
{
public:
    std::vector<WIN32_FIND_DATA> entries;
    size_t next = 0;
};

} // namespace

// Only the event is waited on, so waiting on a pending operation needs an hEvent. After the wait
// the status is loaded again, since it was still pending before.
BOOL KernelObject::GetOverlappedResult(_OVERLAPPED* ov, DWORD* transferred, BOOL wait)
{
    if (!ov)
        return Fail(ERROR_INVALID_PARAMETER);
    // The operation may be completing on another thread: the status is read with acquire, so
    // once it shows the end, the count and the caller's buffer written before it are visible.
    std::atomic_ref status(ov->Internal);
    ULONG_PTR result = status.load(std::memory_order_acquire);
    if (result == STATUS_PENDING)
    {
        if (!wait)
            return Fail(ERROR_IO_INCOMPLETE);
        if (!ov->hEvent || WaitForSingleObject(ov->hEvent, INFINITE) == WAIT_FAILED)
            return Fail(ERROR_INVALID_PARAMETER);
        result = status.load(std::memory_order_acquire);
    }
    // The count is copied whether or not the operation succeeded, so a failed transfer still
    // reports the bytes it moved.
    if (transferred)
        *transferred = static_cast<DWORD>(ov->InternalHigh);
    if (result != ERROR_SUCCESS)
        return Fail(static_cast<DWORD>(result));
    return TRUE;
}

HANDLE OpenDevice(const std::string& name, DWORD access, DWORD share, DWORD creation, DWORD flags);

// "COM1" to "COM9" (any case, a ':' after them allowed) name the ports without the "\\.\" prefix,
// as the DOS device names do; higher numbers need the prefix.
bool IsDosComName(const char* name)
{
    // "com3:" and "COM9" pass. "COM10" fails because its fifth character is neither ':' nor the
    // end, and "COM0" fails the digit range.
    return name && std::strlen(name) >= 4 && std::strlen(name) <= 5 && strncasecmp(name, "COM", 3) == 0 &&
           name[3] >= '1' && name[3] <= '9' && (name[4] == '\0' || (name[4] == ':'));
}

HANDLE AdoptFileDescriptor(int fd)
{
    // Wraps an already open descriptor with no delete-on-close path. The FileObject closes fd when
    // its last reference goes, so the caller must not close it as well.
    return AddHandle(std::make_shared<FileObject>(fd, std::string()));
}

} // namespace kel

using kel::Fail;

// Opens or creates a regular file and returns a handle to a FileObject. A name starting with the
// device prefix, in either slash style, goes to OpenDevice with the prefix removed. A DOS COM name
// goes there with only its first four characters, which drops a trailing ':'.
HANDLE CreateFile(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode, LPSECURITY_ATTRIBUTES,
                  DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes, HANDLE)
{
    if (lpFileName && (strncmp(lpFileName, "\\\\.\\", 4) == 0 || strncmp(lpFileName, "//./", 4) == 0))
        return kel::OpenDevice(lpFileName + 4, dwDesiredAccess, dwShareMode, dwCreationDisposition,
                               dwFlagsAndAttributes);
    if (kel::IsDosComName(lpFileName))
        return kel::OpenDevice(std::string(lpFileName, 4), dwDesiredAccess, dwShareMode,
                               dwCreationDisposition, dwFlagsAndAttributes);
    std::string path;
    if (!kel::TranslatePath(lpFileName, path))
        return INVALID_HANDLE_VALUE;

    // Only a plain file is opened: a folder, a pipe or a device is refused before it is opened, as
    // opening a pipe waits for its other end. O_NONBLOCK covers one put in the path's place meanwhile.
    if (const DWORD refusal = kel::NotAFileError(path))
    {
        SetLastError(refusal);
        return INVALID_HANDLE_VALUE;
    }
    // O_NONBLOCK applies only to the open itself and is cleared once the opened object is known to
    // be a regular file. GENERIC_ALL counts as both read and write, and with no access bits at all
    // the file is opened read-only.
    int flags = O_CLOEXEC | O_NONBLOCK;
    const bool read = dwDesiredAccess & (GENERIC_READ | GENERIC_ALL);
    const bool write = dwDesiredAccess & (GENERIC_WRITE | GENERIC_ALL);
    flags |= read && write ? O_RDWR : (write ? O_WRONLY : O_RDONLY);
    // The mode applies only when open creates the file. With FILE_ATTRIBUTE_READONLY the new file
    // gets no write bits, yet this descriptor still gets the access asked for.
    const mode_t mode = (dwFlagsAndAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;

    int fd = -1;
    bool existed = false;
    switch (dwCreationDisposition)
    {
    case CREATE_NEW:
        fd = open(path.c_str(), flags | O_CREAT | O_EXCL, mode);
        break;
    case CREATE_ALWAYS:
    // Trying O_EXCL first tells whether the file was already there. On EEXIST the file is opened
    // again without O_CREAT, truncated only for CREATE_ALWAYS, and existed is recorded for the
    // ERROR_ALREADY_EXISTS set on success.
    case OPEN_ALWAYS:
        fd = open(path.c_str(), flags | O_CREAT | O_EXCL, mode);
        if (fd < 0 && errno == EEXIST)
        {
            existed = true;
            fd = open(path.c_str(), flags | (dwCreationDisposition == CREATE_ALWAYS ? O_TRUNC : 0));
        }
        break;
    case OPEN_EXISTING:
        fd = open(path.c_str(), flags);
        break;
    case TRUNCATE_EXISTING:
        // Truncation needs write access, so a TRUNCATE_EXISTING request without it is refused
        // before anything is opened.
        if (!write)
        {
            SetLastError(ERROR_INVALID_PARAMETER);
            return INVALID_HANDLE_VALUE;
        }
        fd = open(path.c_str(), flags | O_TRUNC);
        break;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    if (fd < 0)
    {
        // A pipe without a reader refuses a writer that will not wait.
        const DWORD refusal = errno == ENXIO ? kel::NotAFileError(path) : 0;
        if (refusal)
            SetLastError(refusal);
        else
            kel::FailPath(errno, path);
        return INVALID_HANDLE_VALUE;
    }
    struct stat st;
    // Checked again on the descriptor itself, as the path may name something else by now. When
    // fstat fails, the descriptor is also closed and the call fails.
    if (const DWORD refusal = fstat(fd, &st) == 0 ? kel::NotAFileError(st) : kel::ErrorFromErrno(errno))
    {
        close(fd);
        SetLastError(refusal);
        return INVALID_HANDLE_VALUE;
    }
    // Back to blocking mode, so Transfer's reads and writes wait as usual.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    auto file = std::make_shared<kel::FileObject>(
        fd, (dwFlagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE) ? path : std::string());
    HANDLE h = kel::AddHandle(std::move(file));
    // On success the last error is ERROR_ALREADY_EXISTS when CREATE_ALWAYS or OPEN_ALWAYS found an
    // existing file, and ERROR_SUCCESS otherwise.
    SetLastError(existed && dwCreationDisposition != OPEN_EXISTING ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return h;
}

BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
              LPOVERLAPPED lpOverlapped)
{
    // The count is cleared first, so it reads 0 on every failure path, including an unknown
    // handle.
    if (lpNumberOfBytesRead)
        *lpNumberOfBytesRead = 0;
    auto object = kel::LookupHandle(hFile);
    if (!object)
        return FALSE;
    // A null buffer is accepted only for a zero-byte request.
    if (!lpBuffer && nNumberOfBytesToRead)
        return Fail(ERROR_INVALID_PARAMETER);
    return object->Read(lpBuffer, nNumberOfBytesToRead, lpNumberOfBytesRead, lpOverlapped);
}

BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, LPDWORD lpNumberOfBytesWritten,
               LPOVERLAPPED lpOverlapped)
{
    if (lpNumberOfBytesWritten)
        *lpNumberOfBytesWritten = 0;
    auto object = kel::LookupHandle(hFile);
    if (!object)
        return FALSE;
    if (!lpBuffer && nNumberOfBytesToWrite)
        return Fail(ERROR_INVALID_PARAMETER);
    return object->Write(lpBuffer, nNumberOfBytesToWrite, lpNumberOfBytesWritten, lpOverlapped);
}

BOOL GetOverlappedResult(HANDLE hFile, LPOVERLAPPED lpOverlapped, LPDWORD lpNumberOfBytesTransferred,
                         BOOL bWait)
{
    auto object = kel::LookupHandle(hFile);
    if (!object)
        return FALSE;
    return object->GetOverlappedResult(lpOverlapped, lpNumberOfBytesTransferred, bWait);
}

BOOL CancelIo(HANDLE hFile)
{
    auto object = kel::LookupHandle(hFile);
    // Delegates to the object's own CancelIo; an unknown handle gives FALSE.
    return object ? object->CancelIo() : FALSE;
}

BOOL SetFilePointerEx(HANDLE hFile, LARGE_INTEGER liDistanceToMove, PLARGE_INTEGER lpNewFilePointer,
                      DWORD dwMoveMethod)
{
    auto file = kel::File(hFile);
    if (!file)
        return FALSE;
    // base is where the move starts: 0 for FILE_BEGIN, the current position for FILE_CURRENT, or
    // the size for FILE_END. A failing lseek or fstat leaves it negative, and errno is then
    // reported. For a 100-byte file, FILE_END with -30 gives 70.
    int64_t base = 0;
    if (dwMoveMethod == FILE_CURRENT)
        base = lseek(file->Fd(), 0, SEEK_CUR);
    else if (dwMoveMethod == FILE_END)
    {
        struct stat st;
        base = fstat(file->Fd(), &st) == 0 ? st.st_size : -1;
    }
    else if (dwMoveMethod != FILE_BEGIN)
        return Fail(ERROR_INVALID_PARAMETER);
    if (base < 0)
        return kel::FailErrno(errno);
    const int64_t target = base + liDistanceToMove.QuadPart;
    // A target before the start fails with ERROR_NEGATIVE_SEEK and leaves the position unchanged.
    // A target past the end is passed on to lseek.
    if (target < 0)
        return Fail(ERROR_NEGATIVE_SEEK);
    if (lseek(file->Fd(), target, SEEK_SET) < 0)
        return kel::FailErrno(errno);
    if (lpNewFilePointer)
        lpNewFilePointer->QuadPart = target;
    return TRUE;
}

DWORD SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh, DWORD dwMoveMethod)
{
    LARGE_INTEGER distance, position;
    // With a high part, the low part is taken as unsigned: Low -1 and High 0 move by 4294967295.
    // Low -1 without a high part moves back by one byte.
    if (lpDistanceToMoveHigh)
    {
        distance.LowPart = static_cast<DWORD>(lDistanceToMove);
        distance.HighPart = *lpDistanceToMoveHigh;
    }
    else
        distance.QuadPart = lDistanceToMove;
    if (!SetFilePointerEx(hFile, distance, &position, dwMoveMethod))
        return INVALID_SET_FILE_POINTER;
    if (lpDistanceToMoveHigh)
        *lpDistanceToMoveHigh = position.HighPart;
    else if (position.HighPart != 0)
    {
        // The caller cannot receive a position past 4 GB without the high part.
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    // INVALID_SET_FILE_POINTER is also a valid low part, so success sets NO_ERROR for callers that
    // tell the two apart through GetLastError.
    SetLastError(NO_ERROR);
    return position.LowPart;
}

BOOL GetFileSizeEx(HANDLE hFile, PLARGE_INTEGER lpFileSize)
{
    auto file = kel::File(hFile);
    if (!file)
        return FALSE;
    struct stat st;
    if (fstat(file->Fd(), &st) != 0)
        return kel::FailErrno(errno);
    lpFileSize->QuadPart = st.st_size;
    return TRUE;
}

DWORD GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh)
{
    LARGE_INTEGER size;
    if (!GetFileSizeEx(hFile, &size))
        return INVALID_FILE_SIZE;
    if (lpFileSizeHigh)
        *lpFileSizeHigh = static_cast<DWORD>(size.HighPart);
    // INVALID_FILE_SIZE can be a real low part when the high part is asked for, so success sets
    // NO_ERROR for callers that check GetLastError.
    SetLastError(NO_ERROR);
    return size.LowPart;
}

BOOL SetEndOfFile(HANDLE hFile)
{
    auto file = kel::File(hFile);
    if (!file)
        return FALSE;
    // The file is cut or extended to the current position, and the position itself does not move.
    const off_t position = lseek(file->Fd(), 0, SEEK_CUR);
    if (position < 0 || ftruncate(file->Fd(), position) != 0)
        return kel::FailErrno(errno);
    return TRUE;
}

BOOL FlushFileBuffers(HANDLE hFile)
{
    auto file = kel::File(hFile);
    if (!file)
    {
        auto object = kel::LookupHandle(hFile);
        return object ? object->Flush() : FALSE;
    }
    // EINVAL from fsync, which is given for descriptors that do not support syncing, counts as
    // success. Objects that are not files use their own Flush.
    if (fsync(file->Fd()) != 0 && errno != EINVAL)
        return kel::FailErrno(errno);
    return TRUE;
}

BOOL GetFileTime(HANDLE hFile, LPFILETIME lpCreationTime, LPFILETIME lpLastAccessTime,
                 LPFILETIME lpLastWriteTime)
{
    auto file = kel::File(hFile);
    if (!file)
        return FALSE;
    struct stat st;
    if (fstat(file->Fd(), &st) != 0)
        return kel::FailErrno(errno);
    // The creation time is taken from st_ctim, the last status change, because stat has no
    // separate creation time.
    if (lpCreationTime)
        *lpCreationTime = kel::ToFileTime(st.st_ctim);
    if (lpLastAccessTime)
        *lpLastAccessTime = kel::ToFileTime(st.st_atim);
    if (lpLastWriteTime)
        *lpLastWriteTime = kel::ToFileTime(st.st_mtim);
    return TRUE;
}

BOOL SetFileTime(HANDLE hFile, const FILETIME*, const FILETIME* lpLastAccessTime,
                 const FILETIME* lpLastWriteTime)
{
    auto file = kel::File(hFile);
    if (!file)
        return FALSE;
    // times[0] is the access time and times[1] the modification time, the order futimens takes.
    // UTIME_OMIT keeps the current value for a null pointer, and the creation time argument is
    // ignored.
    timespec times[2];
    times[0] = lpLastAccessTime ? kel::ToTimespec(*lpLastAccessTime) : timespec{0, UTIME_OMIT};
    times[1] = lpLastWriteTime ? kel::ToTimespec(*lpLastWriteTime) : timespec{0, UTIME_OMIT};
    if (futimens(file->Fd(), times) != 0)
        return kel::FailErrno(errno);
    return TRUE;
}

DWORD GetFileType(HANDLE hFile)
{
    auto object = kel::LookupHandle(hFile);
    if (!object)
        return FILE_TYPE_UNKNOWN;
    SetLastError(NO_ERROR);
    // Any handle that is not a FileObject is reported as a character device.
    return std::dynamic_pointer_cast<kel::FileObject>(object) ? FILE_TYPE_DISK : FILE_TYPE_CHAR;
}

BOOL DeleteFile(LPCSTR lpFileName)
{
    std::string path;
    if (!kel::TranslatePath(lpFileName, path))
        return FALSE;
    struct stat st;
    // lstat is used, so a symbolic link is examined and removed itself rather than its target.
    // Folders, and regular files without the owner write bit, are refused with
    // ERROR_ACCESS_DENIED.
    if (lstat(path.c_str(), &st) != 0)
        return kel::FailPath(errno, path);
    if (S_ISDIR(st.st_mode) || (S_ISREG(st.st_mode) && kel::ReadOnly(st)))
        return Fail(ERROR_ACCESS_DENIED);
    if (unlink(path.c_str()) != 0)
        return kel::FailPath(errno, path);
    return TRUE;
}

BOOL CopyFile(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, BOOL bFailIfExists)
{
    std::string from, to;
    if (!kel::TranslatePath(lpExistingFileName, from) || !kel::TranslatePath(lpNewFileName, to))
        return FALSE;
    // Refused before opening, so a pipe or device source is never opened; the non-blocking open
    // and the fstat recheck cover one swapped in meanwhile.
    if (const DWORD refusal = kel::NotAFileError(from))
        return Fail(refusal);
    const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (in < 0)
        return kel::FailPath(errno, from);
    // Closes its descriptor on every return below, including the early failures.
    struct Closer
    {
        int fd;
        ~Closer()
        {
            if (fd >= 0)
                close(fd);
        }
    } inCloser{in};
    struct stat source, target;
    if (fstat(in, &source) != 0)
        return kel::FailErrno(errno);
    if (const DWORD refusal = kel::NotAFileError(source))
        return Fail(refusal);
    fcntl(in, F_SETFL, fcntl(in, F_GETFL) & ~O_NONBLOCK);
    // An existing destination is checked before it is opened. bFailIfExists refuses it; a matching
    // device and inode mean it is the source itself; and a non-file or read-only destination is
    // refused.
    if (stat(to.c_str(), &target) == 0)
    {
        if (bFailIfExists)
            return Fail(ERROR_FILE_EXISTS);
        if (target.st_dev == source.st_dev && target.st_ino == source.st_ino)
            return Fail(ERROR_SHARING_VIOLATION); // copying a file onto itself would empty it
        if (const DWORD refusal = kel::NotAFileError(target))
            return Fail(refusal);
        if (kel::ReadOnly(target))
            return Fail(ERROR_ACCESS_DENIED);
    }
    // Not blocking, and checked again once open: a pipe or device put in its place meanwhile must
    // neither hold the program up nor receive the copy.
    const int out =
        open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK | (bFailIfExists ? O_EXCL : 0),
             (source.st_mode & 0777) | S_IWUSR);
    // The creation mode adds the owner write bit so the copy of a read-only file can still be
    // filled, and fchmod at the end then sets the source's bits. With bFailIfExists, O_EXCL also
    // refuses a file created after the stat check. ENXIO is looked up as a pipe with no reader.
    if (out < 0)
    {
        const DWORD refusal = errno == ENXIO ? kel::NotAFileError(to) : 0;
        return refusal ? Fail(refusal) : kel::FailPath(errno, to);
    }
    Closer outCloser{out};
    // The same recheck as for the source, this time on the opened destination.
    if (const DWORD refusal =
            fstat(out, &target) == 0 ? kel::NotAFileError(target) : kel::ErrorFromErrno(errno))
        return Fail(refusal);
    fcntl(out, F_SETFL, fcntl(out, F_GETFL) & ~O_NONBLOCK);
    // Copies in 64 KB blocks. Each block is written out in full, as write may move fewer bytes
    // than asked, and EINTR is retried on both the read and the write.
    char buffer[65536];
    for (;;)
    {
        const ssize_t n = read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return kel::FailErrno(errno);
        if (n == 0)
            break;
        for (ssize_t done = 0; done < n;)
        {
            const ssize_t w = write(out, buffer + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w < 0)
                return kel::FailErrno(errno);
            done += w;
        }
    }
    // The copy takes the source's access and modification times and its permission bits; failures
    // of these two calls are not reported.
    const timespec times[2] = {source.st_atim, source.st_mtim};
    futimens(out, times);
    fchmod(out, source.st_mode & 0777);
    return TRUE;
}

BOOL MoveFileEx(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags)
{
    std::string from, to;
    if (!kel::TranslatePath(lpExistingFileName, from) || !kel::TranslatePath(lpNewFileName, to))
        return FALSE;
    // Without MOVEFILE_REPLACE_EXISTING, renameat2 with RENAME_NOREPLACE fails with EEXIST rather
    // than overwrite. With the flag, plain rename replaces the target.
    const bool replace = dwFlags & MOVEFILE_REPLACE_EXISTING;
    struct stat target;
    int rc = replace ? rename(from.c_str(), to.c_str())
                     : renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
    // EINVAL or ENOSYS means the no-replace flag is not available. The target is then checked with
    // lstat and plain rename is used, and an existing target, even a dangling link, gives
    // ERROR_ALREADY_EXISTS.
    if (rc != 0 && !replace && (errno == EINVAL || errno == ENOSYS))
    {
        // A file system without the no-replace flag.
        if (lstat(to.c_str(), &target) == 0)
            return Fail(ERROR_ALREADY_EXISTS);
        rc = rename(from.c_str(), to.c_str());
    }
    if (rc == 0)
    {
        // MOVEFILE_WRITE_THROUGH flushes every file system with sync, not only the one the move
        // was on.
        if (dwFlags & MOVEFILE_WRITE_THROUGH)
            sync();
        return TRUE;
    }
    const int err = errno;
    if (err == EEXIST)
        return Fail(ERROR_ALREADY_EXISTS);
    // A move between file systems, when copying is allowed and the source is not a folder, becomes
    // CopyFile and then DeleteFile on the original names. Without REPLACE_EXISTING the copy
    // refuses an existing target, and if the delete fails the copy stays.
    if (err == EXDEV && (dwFlags & MOVEFILE_COPY_ALLOWED) && !kel::IsDirectory(from))
        return CopyFile(lpExistingFileName, lpNewFileName, !replace) && DeleteFile(lpExistingFileName);
    // ENOENT is blamed on the source when the source is missing, and otherwise on the destination
    // path, so a missing destination folder gives ERROR_PATH_NOT_FOUND.
    if (err == ENOENT && access(from.c_str(), F_OK) != 0)
        return kel::FailPath(err, from);
    return kel::FailPath(err, to);
}

BOOL MoveFile(LPCSTR lpExistingFileName, LPCSTR lpNewFileName)
{
    // No MOVEFILE_REPLACE_EXISTING is passed, so an existing destination makes the move fail.
    return MoveFileEx(lpExistingFileName, lpNewFileName, MOVEFILE_COPY_ALLOWED);
}

DWORD GetFileAttributes(LPCSTR lpFileName)
{
    std::string path;
    if (!kel::TranslatePath(lpFileName, path))
        return INVALID_FILE_ATTRIBUTES;
    struct stat st;
    // stat follows symbolic links. On failure the call returns INVALID_FILE_ATTRIBUTES, with the
    // last error set by FailPath.
    if (stat(path.c_str(), &st) != 0)
    {
        kel::FailPath(errno, path);
        return INVALID_FILE_ATTRIBUTES;
    }
    return kel::Attributes(st);
}

BOOL SetFileAttributes(LPCSTR lpFileName, DWORD dwFileAttributes)
{
    std::string path;
    if (!kel::TranslatePath(lpFileName, path))
        return FALSE;
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return kel::FailPath(errno, path);
    if (S_ISDIR(st.st_mode))
        return TRUE; // Windows ignores read-only on folders too
    // Setting read-only clears all three write bits, while clearing it adds only the owner's: 0664
    // becomes 0444 and then 0644. The & 07777 drops the file type bits before chmod.
    const mode_t mode =
        (dwFileAttributes & FILE_ATTRIBUTE_READONLY) ? (st.st_mode & ~0222) : (st.st_mode | S_IWUSR);
    if (chmod(path.c_str(), mode & 07777) != 0)
        return kel::FailPath(errno, path);
    return TRUE;
}

BOOL CreateDirectory(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES)
{
    std::string path;
    if (!kel::TranslatePath(lpPathName, path))
        return FALSE;
    if (mkdir(path.c_str(), 0777) != 0)
    {
        if (errno == EEXIST)
            return Fail(ERROR_ALREADY_EXISTS);
        // ENOENT here means a missing parent, so it is reported directly as ERROR_PATH_NOT_FOUND.
        if (errno == ENOENT)
            return Fail(ERROR_PATH_NOT_FOUND);
        return kel::FailPath(errno, path);
    }
    return TRUE;
}

BOOL RemoveDirectory(LPCSTR lpPathName)
{
    std::string path;
    if (!kel::TranslatePath(lpPathName, path))
        return FALSE;
    if (rmdir(path.c_str()) != 0)
    {
        // Removing something that is not a folder gives ERROR_DIRECTORY.
        if (errno == ENOTDIR)
            return Fail(ERROR_DIRECTORY);
        return kel::FailPath(errno, path);
    }
    return TRUE;
}

namespace
{
// Windows' rule for "copy a text into the caller's buffer": the length without terminator when it
// fits, else the size needed including the terminator.
DWORD CopyOut(const std::string& text, DWORD size, LPSTR buffer)
{
    // For "abc", size 3 copies nothing and returns 4, while size 4 copies "abc" with its
    // terminator and returns 3. A null buffer only asks for the size.
    const DWORD length = static_cast<DWORD>(text.size());
    if (!buffer || length + 1 > size)
        return length + 1;
    memcpy(buffer, text.c_str(), length + 1);
    return length;
}
} // namespace

DWORD GetCurrentDirectory(DWORD nBufferLength, LPSTR lpBuffer)
{
    // getcwd with a null buffer and size 0 allocates the text, which is freed once it is copied
    // into a std::string.
    char* cwd = getcwd(nullptr, 0);
    if (!cwd)
    {
        kel::FailErrno(errno);
        return 0;
    }
    const std::string text(cwd);
    free(cwd);
    return CopyOut(text, nBufferLength, lpBuffer);
}

BOOL SetCurrentDirectory(LPCSTR lpPathName)
{
    std::string path;
    if (!kel::TranslatePath(lpPathName, path))
        return FALSE;
    if (chdir(path.c_str()) != 0)
        return errno == ENOENT ? Fail(ERROR_PATH_NOT_FOUND) : kel::FailPath(errno, path);
    return TRUE;
}

DWORD GetModuleFileName(HMODULE, LPSTR lpFilename, DWORD nSize)
{
    char exe[4096];
    // readlink adds no terminator, so one byte of exe is held back for it. The name is always that
    // of the running executable, whatever module handle is passed.
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n < 0)
    {
        kel::FailErrno(errno);
        return 0;
    }
    if (!lpFilename || nSize == 0)
    {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    const DWORD length = static_cast<DWORD>(n);
    // A short buffer gets as much of the name as fits plus a terminator, and the call returns
    // nSize with ERROR_INSUFFICIENT_BUFFER. For a 10-character name and nSize 5, four characters
    // are copied and 5 is returned.
    if (length + 1 > nSize)
    {
        memcpy(lpFilename, exe, nSize - 1);
        lpFilename[nSize - 1] = '\0';
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return nSize;
    }
    memcpy(lpFilename, exe, length);
    lpFilename[length] = '\0';
    SetLastError(NO_ERROR);
    return length;
}

DWORD GetTempPath(DWORD nBufferLength, LPSTR lpBuffer)
{
    const char* tmp = getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to "/tmp", and a trailing slash is always added.
    std::string dir = tmp && *tmp ? tmp : "/tmp";
    if (dir.back() != '/')
        dir += '/';
    return CopyOut(dir, nBufferLength, lpBuffer);
}

UINT GetTempFileName(LPCSTR lpPathName, LPCSTR lpPrefixString, UINT uUnique, LPSTR lpTempFileName)
{
    std::string dir;
    if (!kel::TranslatePath(lpPathName, dir) || !lpTempFileName)
        return 0;
    // dir is never empty here, since TranslatePath refuses empty paths, so back() is valid.
    if (dir.back() != '/')
        dir += '/';
    // Only the first three prefix characters are used, and the number is written as hexadecimal of
    // its low 16 bits: prefix "abcd" with 0x1A gives dir + "abc1A.tmp".
    const std::string prefix = std::string(lpPrefixString ? lpPrefixString : "").substr(0, 3);
    auto nameFor = [&](UINT number)
    {
        char hex[8];
        snprintf(hex, sizeof hex, "%X", number & 0xFFFF);
        return dir + prefix + hex + ".tmp";
    };
    // 0xFFFF gives the longest name, so checking it once ensures every generated name fits in
    // MAX_PATH.
    if (nameFor(0xFFFF).size() >= MAX_PATH)
    {
        SetLastError(ERROR_BUFFER_OVERFLOW);
        return 0;
    }
    // With a non-zero uUnique the name is only formed and no file is created. uUnique is returned
    // as given, even though the name uses only its low 16 bits.
    if (uUnique != 0)
    {
        const std::string name = nameFor(uUnique);
        memcpy(lpTempFileName, name.c_str(), name.size() + 1);
        return uUnique;
    }
    // Numbers run through 1 to 0xFFFF once each, starting at a point taken from the tick count and
    // process ID, and 0 is never produced. With start 0xFFFE the first tries are 0xFFFF and then
    // 1. Each try creates the file with O_EXCL, so a name in use is skipped and the first one
    // created is kept.
    const UINT start = (GetTickCount() ^ static_cast<UINT>(getpid())) & 0xFFFF;
    for (UINT i = 0; i < 0xFFFF; ++i)
    {
        const UINT number = ((start + i) % 0xFFFF) + 1;
        const std::string name = nameFor(number);
        const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0)
        {
            close(fd);
            memcpy(lpTempFileName, name.c_str(), name.size() + 1);
            return number;
        }
        // Any failure other than EEXIST stops the search at once and is reported through FailPath.
        if (errno != EEXIST)
        {
            kel::FailPath(errno, name);
            return 0;
        }
    }
    // Reached only when every number from 1 to 0xFFFF was already taken.
    SetLastError(ERROR_FILE_EXISTS);
    return 0;
}

HANDLE FindFirstFile(LPCSTR lpFileName, LPWIN32_FIND_DATA lpFindFileData)
{
    std::string path;
    if (!kel::TranslatePath(lpFileName, path) || !lpFindFileData)
    {
        if (lpFileName && !lpFindFileData)
            SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    // The pattern is the part after the last slash and is matched in the folder before it, so a
    // path ending in a slash has an empty pattern and finds nothing.
    const size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const std::string pattern = slash == std::string::npos ? path : path.substr(slash + 1);
    if (pattern.empty())
    {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    DIR* d = opendir(dir.c_str());
    if (!d)
    {
        SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : kel::ErrorFromErrno(errno));
        return INVALID_HANDLE_VALUE;
    }
    auto find = std::make_shared<kel::FindObject>();
    // Each matching entry is stat'ed through its full path. stat follows links, and lstat is the
    // fallback so a dangling link is still listed. Entries that fail both, or whose names do not
    // fit cFileName, are left out, and "." and ".." are listed when the pattern matches them.
    while (dirent* e = readdir(d))
    {
        if (!kel::NameMatches(pattern, e->d_name))
            continue;
        struct stat st;
        const std::string full = (dir == "/" ? "" : dir) + "/" + e->d_name;
        if (stat(full.c_str(), &st) != 0 && lstat(full.c_str(), &st) != 0)
            continue;
        WIN32_FIND_DATA data{};
        if (!kel::CopyToField(data.cFileName, e->d_name))
            continue; // cannot be reported in cFileName
        data.dwFileAttributes = kel::Attributes(st);
        data.ftCreationTime = kel::ToFileTime(st.st_ctim);
        data.ftLastAccessTime = kel::ToFileTime(st.st_atim);
        data.ftLastWriteTime = kel::ToFileTime(st.st_mtim);
        // Folders report size 0, and the size is split into high and low 32-bit halves.
        const uint64_t size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
        data.nFileSizeHigh = static_cast<DWORD>(size >> 32);
        data.nFileSizeLow = static_cast<DWORD>(size);
        find->entries.push_back(data);
    }
    closedir(d);
    if (find->entries.empty())
    {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // Sorted case-insensitively, with a case-sensitive tie-break so that names differing only in
    // case keep a fixed order.
    std::sort(find->entries.begin(), find->entries.end(),
              [](const WIN32_FIND_DATA& a, const WIN32_FIND_DATA& b)
              {
                  const int c = strcasecmp(a.cFileName, b.cFileName);
                  return c != 0 ? c < 0 : strcmp(a.cFileName, b.cFileName) < 0;
              });
    *lpFindFileData = find->entries[0];
    // The first entry is returned here, so FindNextFile starts at index 1.
    find->next = 1;
    SetLastError(NO_ERROR);
    return kel::AddHandle(std::move(find));
}

BOOL FindNextFile(HANDLE hFindFile, LPWIN32_FIND_DATA lpFindFileData)
{
    auto find = kel::LookupHandleAs<kel::FindObject>(hFindFile);
    if (!find)
        return FALSE;
    if (!lpFindFileData)
        return Fail(ERROR_INVALID_PARAMETER);
    // Once all entries are handed out, each further call fails with ERROR_NO_MORE_FILES.
    if (find->next >= find->entries.size())
        return Fail(ERROR_NO_MORE_FILES);
    *lpFindFileData = find->entries[find->next++];
    return TRUE;
}

BOOL FindClose(HANDLE hFindFile)
{
    // Only a find handle is closed here; any other handle fails without being closed.
    if (!kel::LookupHandleAs<kel::FindObject>(hFindFile))
        return FALSE;
    return CloseHandle(hFindFile);
}
