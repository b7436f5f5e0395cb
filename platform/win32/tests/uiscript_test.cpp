// The scripted user's script reader: every line that is no sound step is refused with its line and
// what is wrong, before anything runs; so is a script that would leave the program running with
// nobody to end it, or that is past the limits. A script written with CR LF line ends reads as one
// with LF.
#include "../src/uiscript_read.h"

#include "testkit/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

using kel::ui::kMaxScriptBytes;
using kel::ui::ParseScript;
using kel::ui::ReadScript;
using kel::ui::ScriptStep;

std::string Repeated(const std::string& line, size_t times)
{
    std::string text;
    for (size_t i = 0; i < times; ++i)
        text += line;
    return text;
}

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

TEST(UiScriptRead, AScriptThatWouldHangOrRunAwayIsRefusedWholeWithWhatIsWrong)
{
    using namespace std::string_literals;
    const std::string cr = "a CR in a text is written \\r";
    const std::string control = ": a text holds none (a CR, LF or tab in it is written \\r, \\n or \\t)";
    const std::string noStep =
        "the script holds no step: a script ends with close, or nobody would end the program";
    const struct
    {
        const char* what;
        std::string script;
        std::vector<std::string> faults;
    } cases[] = {
        {"lines ended by bare CRs",
         "answer 1 KEL start-up\rwait 100\rclose\r",
         {"line 1: a bare CR in \"answer 1 KEL start-up\\rwait 100\\rclose\": lines end in LF or CR LF, "
          "and " +
          cr}},
        {"a bare CR amid LF lines",
         "window kel1\nanswer 1 Save\rclose\nclose\n",
         {"line 2: a bare CR in \"answer 1 Save\\rclose\": lines end in LF or CR LF, and " + cr}},
        {"a bare CR in a comment",
         "# one\rclose\n",
         {"line 1: a bare CR in \"# one\\rclose\": lines end in LF or CR LF, and " + cr}},
        {"a CR before CR LF",
         "close\r\r\n",
         {"line 1: a bare CR in \"close\\r\": lines end in LF or CR LF, and " + cr}},
        {"an empty script", "", {noStep}},
        {"comments and blank lines alone", "# nothing to do\n\n   \n\t\n", {noStep}},
        {"no close",
         "answer 1 KEL start-up\nwindow kel1\n",
         {"line 2: the script ends with window, not close: nobody would end the program"}},
        {"a step after the close",
         "close\n# then\nwait 100\n",
         {"line 3: the script ends with wait, not close: nobody would end the program"}},
        {"a NUL in a caption",
         "window kel\0"
         "1\nclose\n"s,
         {"line 1: a control byte in \"window kel\\x001\"" + control}},
        {"an escape in an answer's text",
         "answer 6 Save\x1b[1m\nclose\n",
         {"line 1: a control byte in \"answer 6 Save\\x1B[1m\"" + control}},
        {"a DEL in a path",
         "file a\x7f.kel\nclose\n",
         {"line 1: a control byte in \"file a\\x7F.kel\"" + control}},
        {"a vertical tab between words",
         "window\vkel1\nclose\n",
         {"line 1: a control byte in \"window\\x0Bkel1\"" + control}},
        {"one step too many",
         Repeated("wait 0\n", 10000) + "close\n",
         {"the script has 10001 steps; a script has at most 10000"}},
        {"pauses past an hour",
         Repeated("wait 120000\n", 30) + "wait 1\nclose\n",
         {"the script pauses 3600001 ms in all; a script's pauses add up to at most 3600000 ms (one hour)"}},
        {"one byte too long",
         "close\n" + std::string(kMaxScriptBytes - 5, '#'),
         {"the script is longer than 1048576 bytes, the most a script may be"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<std::string> faults;
        ParseScript(c.script, faults);
        EXPECT_EQ(faults, c.faults);
    }

    // Each limit holds to its bound; a tab between or inside words is no control byte.
    for (const std::string& sound :
         {Repeated("wait 0\n", 9999) + "close\n", Repeated("wait 120000\n", 30) + "close\n",
          "close\n" + std::string(kMaxScriptBytes - 6, '#'), "window\tkel 1\tof 2\nclose\n"s})
    {
        std::vector<std::string> faults;
        EXPECT_FALSE(ParseScript(sound, faults).empty());
        EXPECT_TRUE(faults.empty()) << faults.front();
    }
}

TEST(UiScriptRead, AMessageQuotesAtMostTwoHundredBytesAndTheFirstTwentyFaultsWithTheirCount)
{
    std::vector<std::string> faults;
    ParseScript("wait " + std::string(5000, '9') + "\n" + std::string(10000, 'x') + " 1\nclose\n", faults);
    ASSERT_EQ(faults.size(), 2u);
    EXPECT_EQ(faults[0], "line 1: wait needs the pause in milliseconds, from 0 to 120000, not \"" +
                             std::string(200, '9') + "...\"");
    EXPECT_EQ(faults[1].rfind("line 2: unknown step \"" + std::string(200, 'x') + "...\": the steps are", 0),
              0u)
        << faults[1];

    faults.clear();
    ParseScript(Repeated("wait -1\n", 25) + "close\n", faults);
    ASSERT_EQ(faults.size(), 21u);
    EXPECT_EQ(faults[19].rfind("line 20: wait needs", 0), 0u) << faults[19];
    EXPECT_EQ(faults[20], "the script has 25 faults; the first 20 are listed");

    ScriptStep step;
    step.verb = "type";
    step.a = "1003";
    step.b = std::string(300, 'k');
    EXPECT_EQ(kel::ui::ShownStep(step), "type 1003 " + std::string(190, 'k') + "...");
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

TEST(UiScriptRead, AFolderAMissingFileATooLongOrAnEmptyOneIsRefusedByName)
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

    // A file past the limit is refused by name, and so is one with nothing to play.
    faults.clear();
    const std::string huge = (dir / "huge.txt").string();
    std::ofstream(huge) << std::string(5 * kMaxScriptBytes, '#') << "\nclose\n";
    EXPECT_TRUE(ReadScript(huge, faults).empty());
    EXPECT_EQ(faults,
              std::vector<std::string>{huge + " is longer than 1048576 bytes, the most a script may be"});
    faults.clear();
    const std::string empty = (dir / "empty.txt").string();
    std::ofstream{empty};
    EXPECT_TRUE(ReadScript(empty, faults).empty());
    EXPECT_EQ(faults,
              std::vector<std::string>{
                  empty + " holds no step: a script ends with close, or nobody would end the program"});

    faults.clear();
    std::ofstream(dir / "script.txt") << "window kel1\r\nclose";
    const std::vector<ScriptStep> steps = ReadScript((dir / "script.txt").string(), faults);
    EXPECT_TRUE(faults.empty());
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0].a, "kel1");
}

} // namespace
