#include "testkit/TraceCapture.h"

#include "win32/trace.h"

#include <cerrno>
#include <system_error>
#include <unistd.h>

namespace kel::testkit
{

TraceCapture::TraceCapture(const char* value) : m_file(std::tmpfile())
{
    if (!m_file)
        throw std::system_error(errno, std::generic_category(), "trace capture file");
    std::fflush(stderr);
    m_savedStderr = dup(STDERR_FILENO);
    if (m_savedStderr < 0 || dup2(fileno(m_file), STDERR_FILENO) < 0)
    {
        const int error = errno;
        if (m_savedStderr >= 0)
            close(m_savedStderr);
        std::fclose(m_file);
        throw std::system_error(error, std::generic_category(), "trace capture of stderr");
    }
    m_env.emplace("KEL_TRACE", value);
    TraceReread();
}

TraceCapture::~TraceCapture()
{
    std::fflush(stderr);
    dup2(m_savedStderr, STDERR_FILENO);
    close(m_savedStderr);
    std::fclose(m_file);
    m_env.reset();
    TraceReread();
}

std::string TraceCapture::Text() const
{
    std::fflush(stderr);
    std::string text;
    char buffer[4096];
    for (off_t at = 0;;)
    {
        const ssize_t n = pread(fileno(m_file), buffer, sizeof buffer, at);
        if (n <= 0)
            return text;
        text.append(buffer, static_cast<size_t>(n));
        at += n;
    }
}

} // namespace kel::testkit
