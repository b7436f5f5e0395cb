// The scripted user's script reader: every line that is no sound step is refused with its line and
// what is wrong, before anything runs; a script written with CR LF line ends reads as one with LF.
#include "../src/uiscript_read.h"

#include "testkit/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

using kel::ui::ParseScript;
using kel::ui::ReadScript;
using kel::ui::ScriptStep;

TEST(UiScriptRead, EachWrongLineIsRefusedWithItsLineAndWhatIsWrong)
{
    using namespace std::string_literals;
    const struct
    {
        const char* what;
        std::string line;
        std::string fault;
    } cases[] = {
        {"a negative pause", "wait -1", "wait needs the pause in milliseconds, from 0 to 120000, not \"-1\""},
        {"a pause past 32 bits", "wait 4294967296",
         "wait needs the pause in milliseconds, from 0 to 120000, not \"4294967296\""},
        {"a pause longer than any wait", "wait 120001",
         "wait needs the pause in milliseconds, from 0 to 120000, not \"120001\""},
        {"a pause in words", "wait 5 s", "wait takes the pause alone, not \"s\" after it"},
        {"a bare answer", "answer",
         "answer needs the result, a number such as 1 (OK), 2 (Cancel), 6 (Yes), 7 (No)"},
        {"an answer to every prompt", "answer 6",
         "answer needs, after the result, the text of the prompts it answers"},
        {"an answer without its result", "answer Save changes?",
         "answer needs the result, a number such as 1 (OK), 2 (Cancel), 6 (Yes), 7 (No), not \"Save\""},
        {"a bare command", "command", "command needs an id, a number from 0 to 65535"},
        {"a negative command", "command -5", "command needs an id, a number from 0 to 65535, not \"-5\""},
        {"a command past 32 bits", "command 4294967296",
         "command needs an id, a number from 0 to 65535, not \"4294967296\""},
        {"a command past 16 bits", "command 65536",
         "command needs an id, a number from 0 to 65535, not \"65536\""},
        {"a command by name", "command ID_FILE_NEW",
         "command needs an id, a number from 0 to 65535, not \"ID_FILE_NEW\""},
        {"a command with more", "command 57600 now", "command takes an id alone, not \"now\" after it"},
        {"a bare window", "window", "window needs the text of the caption to wait for"},
        {"a bare show", "show", "show needs the text of the dialog's caption, or its template id"},
        {"a bare file", "file", "file needs the path to answer the file dialog with"},
        {"a bare click", "click", "click needs an id, a number from 0 to 65535"},
        {"a click with more", "click 1 2", "click takes an id alone, not \"2\" after it"},
        {"a menu in no state", "menu 57600 grey",
         "menu needs the state after the id: enabled, disabled, checked or unchecked, not \"grey\""},
        {"a select of no row", "select 1004", "select needs the row after the id: its number, or text in it"},
        {"a type of nothing", "type 1003", "type needs the text to type after the id"},
        {"an expect of anything", "expect 1002", "expect needs the text to wait for after the id"},
        {"a set of no control", "set", "set needs an id, a number from 0 to 65535"},
        {"a close with more", "close now", "close takes nothing after it, not \"now\""},
        {"an unknown step", "press 1",
         "unknown step \"press\": the steps are command, menu, show, click, select, set, type, expect, "
         "window, answer, file, wait and close"},
        {"a NUL in a step's name", "cli\0ck 1002"s,
         "unknown step \"cli\\x00ck\": the steps are command, menu, show, click, select, set, type, expect, "
         "window, answer, file, wait and close"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<std::string> faults;
        const std::vector<ScriptStep> steps = ParseScript("# first\nclose\n" + c.line + "\nclose\n", faults);
        ASSERT_EQ(faults.size(), 1u);
        EXPECT_EQ(faults[0], "line 3: " + c.fault);
        EXPECT_EQ(steps.size(), 2u);
    }
}

TEST(UiScriptRead, EverySoundStepIsTakenAsWritten)
{
    std::vector<std::string> faults;
    const std::vector<ScriptStep> steps = ParseScript(
        "  # a comment\n\ncommand 0\ncommand 65535\nmenu 57600 checked\nshow 128\nshow Scan "
        "Parameters\nclick 1\nselect 1004 SOFT0\nset 1001\nset 1001 12.5\ntype 1003 ID?\\r\n"
        "expect 1002 Disconnect\nwindow kel1\nanswer 6 Save changes to kel1?\nfile Documents/a b.kel\n"
        "wait 0\nwait 120000\nclose\n",
        faults);
    EXPECT_TRUE(faults.empty()) << faults.front();
    ASSERT_EQ(steps.size(), 17u);
    EXPECT_EQ(steps[0].line, 3);
    EXPECT_EQ(steps[12].verb, "answer");
    EXPECT_EQ(steps[12].a, "6");
    EXPECT_EQ(steps[12].b, "Save changes to kel1?");
    EXPECT_EQ(steps[13].a + " " + steps[13].b, "Documents/a b.kel");
}

TEST(UiScriptRead, EveryWrongLineIsNamedNotOnlyTheFirst)
{
    std::vector<std::string> faults;
    ParseScript("wait -1\nclose\nanswer\n", faults);
    ASSERT_EQ(faults.size(), 2u);
    EXPECT_EQ(faults[0].rfind("line 1: wait", 0), 0u) << faults[0];
    EXPECT_EQ(faults[1].rfind("line 3: answer", 0), 0u) << faults[1];
}

TEST(UiScriptRead, ACrLfScriptReadsAsOneWithLf)
{
    std::vector<std::string> faults;
    const std::vector<ScriptStep> steps =
        ParseScript("# written elsewhere\r\nanswer 6 Save changes to kel1?\r\nclose\r\n", faults);
    EXPECT_TRUE(faults.empty()) << faults.front();
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0].b, "Save changes to kel1?");
    EXPECT_EQ(steps[0].line, 2);
    EXPECT_EQ(steps[1].verb, "close");
}

TEST(UiScriptRead, AFolderOrAMissingFileIsRefusedByName)
{
    const kel::testkit::TempDir dir("uiscript-");
    std::vector<std::string> faults;
    EXPECT_TRUE(ReadScript(dir.path().string(), faults).empty());
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_EQ(faults[0], dir.path().string() + " is a folder, not a script");

    faults.clear();
    const std::string missing = (dir / "missing.txt").string();
    EXPECT_TRUE(ReadScript(missing, faults).empty());
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_EQ(faults[0], "cannot read " + missing + ": No such file or directory");

    faults.clear();
    std::ofstream(dir / "script.txt") << "window kel1\r\nclose";
    const std::vector<ScriptStep> steps = ReadScript((dir / "script.txt").string(), faults);
    EXPECT_TRUE(faults.empty());
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0].a, "kel1");
}

} // namespace
