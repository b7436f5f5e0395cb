// The layer's trace output of one scope, for tests of what a trace area prints.
#pragma once

#include "testkit/ScopedEnv.h"

#include <cstdio>
#include <optional>
#include <string>

namespace kel::testkit
{

// Sets KEL_TRACE to value (null: unset), makes the layer read it again and sends stderr to a
// temporary file; on destruction stderr and KEL_TRACE are put back and read again. Throws
// std::system_error when stderr cannot be redirected.
class TraceCapture
{
public:
    explicit TraceCapture(const char* value);
    ~TraceCapture();
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;

    // Everything written to stderr since the capture began.
    std::string Text() const;

private:
    std::optional<ScopedEnv> m_env;
    std::FILE* m_file;
    int m_savedStderr;
};

} // namespace kel::testkit
