// Reading a scripted user's file (win32/uiscript.h) into steps, each line checked before anything
// runs: a script that is wrong says so, with its line, instead of hanging or guessing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kel::ui
{

// What a script may hold: more is a runaway generator or the wrong file, not a session of a test.
constexpr size_t kMaxScriptBytes = 1024 * 1024;
constexpr size_t kMaxScriptSteps = 10000;
constexpr uint64_t kMaxScriptWaitMs = 3600000; // the sum of its pauses: one hour
// The faults listed of a wrong script (then their count), and the bytes of a line a message quotes.
constexpr size_t kMaxScriptFaults = 20;
constexpr size_t kMaxQuotedBytes = 200;

struct ScriptStep
{
    int line = 0;
    std::string verb;
    std::string a; // first argument
    std::string b; // the rest of the line
};

// The steps of a script's text (LF or CRLF lines). Each line that is no sound step adds a fault,
// "line <n>: <what is wrong>", to `faults`; so does a script that does not end with close. A fault
// of the whole script (none of its lines a step, past a limit above) names it as `name`. At most
// kMaxScriptFaults faults are listed, then one that gives their count.
std::vector<ScriptStep> ParseScript(const std::string& text, std::vector<std::string>& faults,
                                    const std::string& name = "the script");

// The script at `path`, read (at most kMaxScriptBytes of it) and parsed. A file that cannot be read,
// is no plain file or is too long is one fault that names it.
std::vector<ScriptStep> ReadScript(const std::string& path, std::vector<std::string>& faults);

// A step as messages and echoes show it: its line's words, control bytes escaped, at most
// kMaxQuotedBytes of them.
std::string ShownStep(const ScriptStep& step);

} // namespace kel::ui
