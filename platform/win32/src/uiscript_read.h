// Reading a scripted user's file (win32/uiscript.h) into steps, each line checked before anything
// runs: a script that is wrong says so, with its line, instead of hanging or guessing.
#pragma once

#include <string>
#include <vector>

namespace kel::ui
{

struct ScriptStep
{
    int line = 0;
    std::string verb;
    std::string a; // first argument
    std::string b; // the rest of the line
};

// The steps of a script's text (LF or CRLF lines). Each line that is no sound step adds a fault,
// "line <n>: <what is wrong>", to `faults`.
std::vector<ScriptStep> ParseScript(const std::string& text, std::vector<std::string>& faults);

// The script at `path`, read and parsed. A file that cannot be read, or is no plain file, is one
// fault that names it.
std::vector<ScriptStep> ReadScript(const std::string& path, std::vector<std::string>& faults);

} // namespace kel::ui
