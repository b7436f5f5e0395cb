#include "mfc/MirrorFile.h"

#include "win32/files.h"
#include "win32/kernel.h"
#include "win32/process.h"

#include <charconv>
#include <cstdint>
#include <filesystem>
#include <string>

namespace
{

// The process id in the name of a save's temporary file of `name` (".<name>.~<process>-<n>"),
// or 0 when the file name is not of that form.
DWORD MirrorOwner(const std::string& file, const std::string& name)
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

// Removes the temporary files that saves of `name` killed half-way left in the folder: those of
// processes that have ended (a running one may be saving right now).
void RemoveStaleMirrors(const std::string& folder, const std::string& name)
{
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder.empty() ? "." : folder, ec))
    {
        const DWORD owner = MirrorOwner(entry.path().filename().string(), name);
        if (owner != 0 && entry.symlink_status(ec).type() == std::filesystem::file_type::regular &&
            !kel::ProcessIsRunning(owner))
            ::DeleteFile(entry.path().string().c_str());
    }
}

} // namespace

BOOL CMirrorFile::Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError)
{
    m_strTarget = lpszFileName;
    const std::filesystem::path target(lpszFileName);
    const std::string folder = target.parent_path().string();
    const std::string name = target.filename().string();
    RemoveStaleMirrors(folder, name);
    // A name nobody uses in the same folder (same file system, so the rename is atomic).
    for (int i = 0; i < 1000; ++i)
    {
        std::string temp = (folder.empty() ? std::string() : folder + "/") + "." + name + ".~" +
                           std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(i);
        std::error_code ec;
        if (std::filesystem::exists(temp, ec))
            continue;
        if (!CFile::Open(temp.c_str(), nOpenFlags, pError))
            return FALSE;
        m_strMirror = temp.c_str();
        SetFilePath(lpszFileName);
        return TRUE;
    }
    if (pError != nullptr)
    {
        pError->m_cause = CFileException::accessDenied;
        pError->m_strFileName = lpszFileName;
    }
    return FALSE;
}

void CMirrorFile::Close()
{
    if (m_strMirror.IsEmpty())
    {
        CFile::Close();
        return;
    }
    const CString mirror = m_strMirror;
    m_strMirror.Empty();
    try
    {
        Flush(); // on the disk before it takes the old file's place
        CFile::Close();
    }
    catch (...)
    {
        Abort();
        ::DeleteFile(mirror);
        throw;
    }
    if (!::MoveFileEx(mirror, m_strTarget, MOVEFILE_REPLACE_EXISTING))
    {
        const LONG err = static_cast<LONG>(::GetLastError());
        ::DeleteFile(mirror);
        CFileException::ThrowOsError(err, m_strTarget);
    }
}

void CMirrorFile::Abort()
{
    CFile::Abort();
    if (!m_strMirror.IsEmpty())
    {
        ::DeleteFile(m_strMirror);
        m_strMirror.Empty();
    }
}

CMirrorFile::~CMirrorFile()
{
    Abort();
}
