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

// A text as a message shows it: control characters (a NUL among them) escaped, never cut.
std::string Shown(const std::string& text)
{
    std::string out;
    for (const char c : text)
    {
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
    return out;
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

std::vector<ScriptStep> ParseScript(const std::string& text, std::vector<std::string>& faults)
{
    std::vector<ScriptStep> steps;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line))
    {
        ++number;
        // A script written where lines end in CR LF reads as one written here (a CR in a text is
        // written as the escape \r).
        while (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (size_t hash = line.find('#'); hash != std::string::npos && line.find_first_not_of(" \t") == hash)
            continue;
        std::istringstream words(line);
        ScriptStep step;
        step.line = number;
        if (!(words >> step.verb))
            continue;
        words >> step.a;
        std::getline(words >> std::ws, step.b);
        if (const std::string fault = Fault(step); !fault.empty())
            faults.push_back("line " + std::to_string(number) + ": " + fault);
        else
            steps.push_back(step);
    }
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
    std::ostringstream text;
    text << in.rdbuf();
    return ParseScript(text.str(), faults);
}

} // namespace kel::ui
