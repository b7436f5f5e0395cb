// The user's special folders over the XDG user directories.
#include "win32/shellfolder.h"

#include "kinternal.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// The file's text; "" when it cannot be read or is not a plain file. Opened without waiting and
// checked once open: a pipe in its place would hold the program up.
std::string ReadPlainFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return "";
    std::string text;
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
    {
        char buf[4096];
        for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) != 0;)
        {
            if (n > 0)
                text.append(buf, static_cast<size_t>(n));
            else if (errno != EINTR)
            {
                text.clear();
                break;
            }
        }
    }
    ::close(fd);
    return text;
}

// The value of XDG_DOCUMENTS_DIR in user-dirs.dirs ("" when it is not set there or is neither
// "$HOME/..." nor absolute). The file is shell text: the last assignment holds.
std::string DocumentsFromUserDirs()
{
    std::istringstream in(ReadPlainFile(kel::ConfigHome() + "/user-dirs.dirs"));
    const std::string key = "XDG_DOCUMENTS_DIR=";
    std::string found, line;
    while (std::getline(in, line))
    {
        const size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, key.size(), key) != 0)
            continue;
        std::string value;
        bool quoted = false;
        for (size_t i = start + key.size(); i < line.size(); ++i)
        {
            const char c = line[i];
            if (c == '"')
                quoted = !quoted;
            else if (c == '\\' && i + 1 < line.size())
                value += line[++i];
            else if (!quoted && (c == ' ' || c == '\t' || c == '#'))
                break;
            else
                value += c;
        }
        if (value.compare(0, 5, "$HOME") == 0 && (value.size() == 5 || value[5] == '/'))
            found = kel::HomeFolder() + value.substr(5);
        else if (!value.empty() && value[0] == '/')
            found = value;
    }
    while (found.size() > 1 && found.back() == '/')
        found.pop_back();
    return found;
}

} // namespace

HRESULT SHGetFolderPath(HWND, int csidl, HANDLE, DWORD, LPSTR pszPath)
{
    if (pszPath == nullptr || (csidl & ~CSIDL_FLAG_CREATE) != CSIDL_PERSONAL)
        return E_FAIL;
    std::string folder = DocumentsFromUserDirs();
    if (folder.empty())
        folder = kel::HomeFolder() + "/Documents";
    if (folder.size() >= MAX_PATH)
        return E_FAIL;
    std::error_code error;
    if (csidl & CSIDL_FLAG_CREATE)
        std::filesystem::create_directories(folder, error);
    std::memcpy(pszPath, folder.c_str(), folder.size() + 1);
    if (error)
        return E_FAIL;
    return std::filesystem::is_directory(folder, error) ? S_OK : S_FALSE;
}
