// Files written whole. Every file the programs write from start to end in one go (a document, the
// settings store, a graph layout, an export, a metafile, a printed PDF) is saved through
// kel::WholeFile, so that every such save behaves the same:
//
// - it writes the file the path finally names: symbolic links are followed (chains of them, and
//   relative ones from their own folder); the links stay as they are. A dangling link names the
//   file it points to, which the save creates;
// - the new content goes to a temporary file beside that file (".<name>.~<process>-<n>") and takes
//   the file's place by a rename only once it is whole on the disk, so a full disk or a process
//   killed half-way leaves the old file as it was. Temporary files that ended processes left for
//   that name are removed when the next save of it starts;
// - the file keeps its permission bits, and its owner and group where the process may set them;
//   a new file gets the mode it is asked for, less the umask;
// - a path that names a folder, a device, a pipe or a socket, a read-only file, or a loop of links
//   is refused before anything is written: nothing on the disk changes.
#pragma once

#include "win32/types.h"

#include <cstddef>
#include <string>

namespace kel
{

class WholeFile
{
public:
    WholeFile() = default;
    // Drops a temporary file that was not committed.
    ~WholeFile();
    WholeFile(const WholeFile&) = delete;
    WholeFile& operator=(const WholeFile&) = delete;

    // Starts the save of `path` ('\\' or '/' separated, shorter than MAX_PATH): finds the file it
    // names and makes the temporary file. `newFileMode` is the mode of a file that does not exist
    // yet (less the umask). FALSE with the last error set (ERROR_DIRECTORY, ERROR_BAD_DEVICE,
    // ERROR_BAD_PIPE, ERROR_ACCESS_DENIED for a read-only file or folder, ERROR_PATH_NOT_FOUND,
    // ERROR_CANT_RESOLVE_FILENAME, ...); nothing on the disk has changed then.
    bool Open(const char* path, unsigned newFileMode = 0666);
    bool IsOpen() const { return m_handle != INVALID_HANDLE_VALUE; }
    // The temporary file, open for reading and writing with the file calls (WriteFile, ...);
    // INVALID_HANDLE_VALUE when not open.
    HANDLE Handle() const { return m_handle; }
    // Writes all `size` bytes at the current position; FALSE with the last error set
    // (ERROR_DISK_FULL, ...).
    bool Write(const void* data, size_t size);
    // Puts the temporary file on the disk and renames it over the target. FALSE with the last error
    // set; the temporary file is gone then and the target as it was.
    bool Commit();
    // Drops the temporary file; the target stays as it was. Nothing happens when not open.
    void Abort();

    // The file the save replaces: the path with its links followed (empty before Open).
    const std::string& Target() const { return m_target; }
    // The temporary file's path, for a writer that opens the file by name itself (a printer).
    const std::string& TemporaryPath() const { return m_temp; }

private:
    HANDLE m_handle = INVALID_HANDLE_VALUE;
    std::string m_target;
    std::string m_temp;
};

// Why a save of `path` would be refused: the last error WholeFile::Open would give before it makes
// anything, or 0 when it would go ahead. Nothing is made.
DWORD WholeFileRefusal(const char* path);

// Writes `size` bytes as the whole new content of `path` through a WholeFile. FALSE with the last
// error set; nothing on the disk has changed then.
bool WriteWholeFile(const char* path, const void* data, size_t size, unsigned newFileMode = 0666);

// Why a save refused its path, as the end of a sentence ("it is a folder, not a file"), for the
// codes of a path that names no file to write; nullptr for every other code.
const char* NotAFileReason(DWORD error);

// Why a save failed, as the end of a sentence without its full stop: NotAFileReason's words for a
// path that names no file to write, else the system's message for `error` ("error <code>" when it
// has none).
std::string SaveFailureText(DWORD error);

} // namespace kel
