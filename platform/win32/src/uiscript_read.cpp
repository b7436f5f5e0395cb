// Reading and checking a scripted user's file (see uiscript_read.h).
#include "uiscript_read.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace kel::ui
{
namespace
{

// Ids travel in the low word of WM_COMMAND; a pause longer than any waiting step is a mistake.
constexpr unsigned long kMaxId = 65535;
constexpr unsigned long kMaxWaitMs = 120000;

// A text as a message shows it: control characters (a NUL among them) escaped, and no more than
// its first kMaxQuotedBytes bytes, "..." marking the cut.
std::string Shown(const std::string& text)
{
    std::string out;
    const size_t shown = std::min(text.size(), kMaxQuotedBytes);
    for (size_t i = 0; i < shown; ++i)
    {
        const char c = text[i];
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u != 0x7F)
            out += c;
        else if (c == '\r' || c == '\n' || c == '\t')
            out += c == '\r' ? "\\r" : c == '\n' ? "\\n" : "\\t";
        else
        {
            char code[8];
            std::snprintf(code, sizeof code, "\\x%02X", u);
            out += code;
        }
    }
    if (shown < text.size())
        out += "...";
    return out;
}

// A byte no text of a step may hold: the texts are typed, matched and printed, and a tab is the
// only control character a line may carry as it stands (the others are written as escapes).
bool IsControlByte(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return (u < 0x20 && c != '\t') || u == 0x7F;
}

// A decimal number no larger than `max`.
bool IsNumberUpTo(const std::string& text, unsigned long max)
{
    if (text.empty() || text.size() > 9 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    return std::stoul(text) <= max;
}

std::string NotGiven(const std::string& given)
{
    return given.empty() ? "" : ", not \"" + Shown(given) + "\"";
}

// What is wrong with a step; empty when it is sound.
std::string Fault(const ScriptStep& s)
{
    const std::string& v = s.verb;
    const std::string rest = s.a + (s.b.empty() ? "" : " " + s.b);
    const bool takesId = v == "command" || v == "menu" || v == "click" || v == "select" || v == "set" ||
                         v == "type" || v == "expect";
    if (takesId && !IsNumberUpTo(s.a, kMaxId))
        return v + " needs an id, a number from 0 to " + std::to_string(kMaxId) + NotGiven(s.a);
    if ((v == "command" || v == "click") && !s.b.empty())
        return v + " takes an id alone" + NotGiven(s.b) + " after it";
    if (v == "menu" && s.b != "enabled" && s.b != "disabled" && s.b != "checked" && s.b != "unchecked")
        return "menu needs the state after the id: enabled, disabled, checked or unchecked" + NotGiven(s.b);
    if (v == "select" && s.b.empty())
        return "select needs the row after the id: its number, or text in it";
    if (v == "type" && s.b.empty())
        return "type needs the text to type after the id";
    if (v == "expect" && s.b.empty())
        return "expect needs the text to wait for after the id";
    if (v == "window" && rest.empty())
        return "window needs the text of the caption to wait for";
    if (v == "show" && rest.empty())
        return "show needs the text of the dialog's caption, or its template id";
    if (v == "file" && rest.empty())
        return "file needs the path to answer the file dialog with";
    if (v == "answer" && !IsNumberUpTo(s.a, kMaxId))
        return "answer needs the result, a number such as 1 (OK), 2 (Cancel), 6 (Yes), 7 (No)" +
               NotGiven(s.a);
    if (v == "answer" && s.b.empty())
        return "answer needs, after the result, the text of the prompts it answers";
    if (v == "wait" && !IsNumberUpTo(s.a, kMaxWaitMs))
        return "wait needs the pause in milliseconds, from 0 to " + std::to_string(kMaxWaitMs) +
               NotGiven(s.a);
    if (v == "wait" && !s.b.empty())
        return "wait takes the pause alone" + NotGiven(s.b) + " after it";
    if (v == "close" && !rest.empty())
        return "close takes nothing after it" + NotGiven(rest);
    if (!takesId && v != "window" && v != "show" && v != "file" && v != "answer" && v != "wait" &&
        v != "close")
        return "unknown step \"" + Shown(v) +
               "\": the steps are command, menu, show, click, select, set, type, expect, window, answer, "
               "file, wait and close";
    return "";
}

} // namespace

std::vector<ScriptStep> ParseScript(const std::string& text, std::vector<std::string>& faults,
                                    const std::string& name)
{
    if (text.size() > kMaxScriptBytes)
    {
        faults.push_back(name + " is longer than " + std::to_string(kMaxScriptBytes) +
                         " bytes, the most a script may be");
        return {};
    }
    size_t count = 0;
    const auto fault = [&](const std::string& what)
    {
        if (++count <= kMaxScriptFaults)
            faults.push_back(what);
    };
    std::vector<ScriptStep> steps;
    size_t stepLines = 0;
    uint64_t waitMs = 0;
    int number = 0;
    // An editor that saves UTF-8 may put a byte-order mark in front: it is no part of the first line.
    const size_t start = text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
    for (size_t at = start; at < text.size();)
    {
        const size_t end = std::min(text.find('\n', at), text.size());
        std::string line = text.substr(at, end - at);
        at = end + 1;
        const std::string where = "line " + std::to_string(++number) + ": ";
        // A script written where lines end in CR LF reads as one written here; any other CR would
        // run lines together (a CR in a text is written as the escape \r).
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.find('\r') != std::string::npos)
        {
            fault(where + "a bare CR in \"" + Shown(line) +
                  "\": lines end in LF or CR LF, and a CR in a text is written \\r");
            ++stepLines;
            continue;
        }
        if (size_t hash = line.find('#'); hash != std::string::npos && line.find_first_not_of(" \t") == hash)
            continue;
        std::istringstream words(line);
        ScriptStep step;
        step.line = number;
        if (!(words >> step.verb))
            continue;
        ++stepLines;
        words >> step.a;
        std::getline(words >> std::ws, step.b);
        if (std::string what = Fault(step); !what.empty())
            fault(where + what);
        else if (std::any_of(line.begin(), line.end(), IsControlByte))
            fault(where + "a control byte in \"" + Shown(line) +
                  "\": a text holds none (a CR, LF or tab in it is written \\r, \\n or \\t)");
        else
        {
            if (step.verb == "wait")
                waitMs += std::stoul(step.a);
            steps.push_back(step);
        }
    }
    if (stepLines == 0)
        fault(name + " holds no step: a script ends with close, or nobody would end the program");
    else if (!steps.empty() && steps.back().verb != "close")
        fault("line " + std::to_string(steps.back().line) + ": the script ends with " + steps.back().verb +
              ", not close: nobody would end the program");
    if (stepLines > kMaxScriptSteps)
        fault(name + " has " + std::to_string(stepLines) + " steps; a script has at most " +
              std::to_string(kMaxScriptSteps));
    if (waitMs > kMaxScriptWaitMs)
        fault(name + " pauses " + std::to_string(waitMs) +
              " ms in all; a script's pauses add up to at most " + std::to_string(kMaxScriptWaitMs) +
              " ms (one hour)");
    if (count > kMaxScriptFaults)
        faults.push_back(name + " has " + std::to_string(count) + " faults; the first " +
                         std::to_string(kMaxScriptFaults) + " are listed");
    return steps;
}

std::vector<ScriptStep> ReadScript(const std::string& path, std::vector<std::string>& faults)
{
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (std::filesystem::is_directory(status))
    {
        faults.push_back(path + " is a folder, not a script");
        return {};
    }
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
    {
        faults.push_back(path + " is no plain file, not a script");
        return {};
    }
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        faults.push_back("cannot read " + path + ": " + std::strerror(errno));
        return {};
    }
    // No more than one byte past the limit is read: a longer file is refused, not held in memory.
    std::string text(kMaxScriptBytes + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    if (in.bad())
    {
        faults.push_back("cannot read " + path + ": " + std::strerror(errno));
        return {};
    }
    text.resize(static_cast<size_t>(in.gcount()));
    return ParseScript(text, faults, path);
}

std::string ShownStep(const ScriptStep& step)
{
    return Shown(step.verb + " " + step.a + " " + step.b);
}

} // namespace kel::ui
