// kelmon and kelterm with a scripted user whose script is wrong or missing, or would leave them
// running with nobody to end them: each says what is wrong and ends at once with the script's
// failure code, instead of running on for a person who never comes, and so does a program whose last
// close was declined; a script written with CR LF line ends or a byte-order mark plays as one
// without. And kelmon started on settings a hand left hostile: a window size beyond the screens, a
// key too deep, a settings file that cannot be read or written.
#include "HeadEmulator.h"
#include "testkit/Program.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{

using kel::testkit::ProgramRun;

const struct
{
    const char* name;
    const char* path;
} kPrograms[] = {{"kelmon", KELMON_PATH}, {"kelterm", KELTERM_PATH}};

// Runs a program offscreen, its user played by `script`, with settings, home and runtime folder of
// its own and no serial ports, and the further environment changes `more`; only a hang reaches the
// bound.
ProgramRun RunWithScript(const char* program, const kel::testkit::TempDir& dir, const std::string& script,
                         const std::string& comMap = "", const std::vector<std::string>& more = {})
{
    for (const char* folder : {"config", "home", "runtime", "no-ports"})
        std::filesystem::create_directories(dir / folder);
    std::filesystem::permissions(dir / "runtime", std::filesystem::perms::owner_all);
    std::vector<std::string> environment = {"QT_QPA_PLATFORM=offscreen",
                                            "KEL_UI_SCRIPT=" + script,
                                            "XDG_CONFIG_HOME=" + (dir / "config").string(),
                                            "XDG_RUNTIME_DIR=" + (dir / "runtime").string(),
                                            "HOME=" + (dir / "home").string(),
                                            "KEL_SERIAL_CLASS_DIR=" + (dir / "no-ports").string(),
                                            comMap.empty() ? "KEL_COM_MAP" : "KEL_COM_MAP=" + comMap};
    environment.insert(environment.end(), more.begin(), more.end());
    return kel::testkit::RunProgram({program}, environment, dir / "stderr.txt", 240000);
}

TEST(ScriptedUser, AMissingFolderOrWrongScriptEndsEachProgramAtOnceWithCode3AndSaysWhy)
{
    for (const auto& program : kPrograms)
    {
        SCOPED_TRACE(program.name);
        const kel::testkit::TempDir dir("scripted-user-");
        const std::string missing = (dir / "missing.txt").string();
        ProgramRun run = RunWithScript(program.path, dir, missing);
        EXPECT_EQ(run.status, 3) << run.log;
        EXPECT_NE(run.log.find("ui script: cannot read " + missing + ": No such file or directory\n"),
                  std::string::npos)
            << run.log;

        run = RunWithScript(program.path, dir, (dir / "home").string());
        EXPECT_EQ(run.status, 3) << run.log;
        EXPECT_NE(run.log.find("ui script: " + (dir / "home").string() + " is a folder, not a script\n"),
                  std::string::npos)
            << run.log;

        const std::filesystem::path wrong = dir / "wrong.txt";
        std::ofstream(wrong) << "# both lines wrong, the close never played\nwait -1\nanswer\nclose\n";
        run = RunWithScript(program.path, dir, wrong.string());
        EXPECT_EQ(run.status, 3) << run.log;
        EXPECT_NE(
            run.log.find("ui script: line 2: wait needs the pause in milliseconds, from 0 to 120000, not "
                         "\"-1\"\nui script: line 3: answer needs the result"),
            std::string::npos)
            << run.log;
        // Nothing was played: the program ended before its window opened.
        EXPECT_EQ(run.log.find("ui script: close"), std::string::npos) << run.log;
    }
}

TEST(ScriptedUser, AScriptOfBareCrLinesAnEmptyOneAndOneWithoutCloseEndEachProgramAtOnceWithCode3)
{
    const struct
    {
        const char* what;
        std::string script;
        std::string fault; // after "ui script: "; the file's path stands for @
    } cases[] = {
        {"bare CR line ends", "answer 1 KEL start-up\rwait 100\rclose\r",
         "line 1: a bare CR in \"answer 1 KEL start-up\\rwait 100\\rclose\": lines end in LF or CR LF"},
        {"an empty script", "", "@ holds no step: a script ends with close"},
        {"no close", "answer 1 KEL start-up\nwait 100\n",
         "line 2: the script ends with wait, not close: nobody would end the program"},
    };
    for (const auto& program : kPrograms)
        for (const auto& c : cases)
        {
            SCOPED_TRACE(std::string(program.name) + ", " + c.what);
            const kel::testkit::TempDir dir("scripted-user-hang-");
            const std::filesystem::path script = dir / "script.txt";
            std::ofstream(script, std::ios::binary) << c.script;
            std::string fault = c.fault;
            if (const size_t at = fault.find('@'); at != std::string::npos)
                fault.replace(at, 1, script.string());
            const ProgramRun run = RunWithScript(program.path, dir, script.string());
            EXPECT_EQ(run.status, 3) << run.log;
            EXPECT_NE(run.log.find("ui script: " + fault), std::string::npos) << run.log;
            // Refused before anything played.
            EXPECT_EQ(run.log.find("ui script: answer"), std::string::npos) << run.log;
        }
}

TEST(ScriptedUser, AScriptWithCrLfLineEndsOrAByteOrderMarkAnswersItsPromptAndPlaysToTheEnd)
{
    const struct
    {
        const char* what;
        const char* script;
    } cases[] = {
        {"CR LF", "# written elsewhere\r\nanswer 1 KEL start-up\r\nwindow kel1\r\nclose\r\n"},
        // A UTF-8 editor's byte-order mark before the first step.
        {"byte-order mark", "\xEF\xBB\xBF"
                            "answer 1 KEL start-up\nwindow kel1\nclose\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const kel::testkit::TempDir dir("scripted-user-ends-");
        const std::filesystem::path script = dir / "session.txt";
        std::ofstream(script, std::ios::binary) << c.script;
        const ProgramRun run = RunWithScript(KELMON_PATH, dir, script.string());
        EXPECT_EQ(run.status, 0) << run.log;
        EXPECT_NE(run.log.find("answered 1\n"), std::string::npos) << run.log;
        EXPECT_EQ(run.log.find("unexpected prompt"), std::string::npos) << run.log;
        EXPECT_EQ(run.log.find("ui script: line"), std::string::npos) << run.log;
    }
}

TEST(ScriptedUser, AProgramThatStillRunsAfterTheLastCloseEndsWithCode3AndSaysSo)
{
    kel::testkit::HeadEmulator head; // on a pseudo-terminal
    ASSERT_TRUE(head.IsRunning());
    const struct
    {
        const char* name;
        const char* path;
        std::string comMap;
        const char* script;
        int closeLine;
    } cases[] = {
        // A changed document: the save question takes its default Yes, the Save As dialog its
        // default Cancel, and the close is abandoned.
        {"kelmon", KELMON_PATH, "", "answer 1 KEL start-up\nwait 500\ncommand 32780\nwait 300\nclose\n", 5},
        // Connected to a head, the user declines to disconnect.
        {"kelterm", KELTERM_PATH, "COM3=" + head.DevicePath(),
         "answer 7 Disconnect from COM3?\nexpect 1004 ZOLKEL200\nselect 1004 0\nclick 1002\nexpect 1002 "
         "Disconnect\nclose\n",
         6},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const kel::testkit::TempDir dir("scripted-user-declined-");
        const std::filesystem::path script = dir / "session.txt";
        std::ofstream(script, std::ios::binary) << c.script;
        const ProgramRun run = RunWithScript(c.path, dir, script.string(), c.comMap);
        EXPECT_EQ(run.status, 3) << run.log;
        EXPECT_NE(run.log.find("ui script: line " + std::to_string(c.closeLine) +
                               ": close: the program still runs after the last step\n"),
                  std::string::npos)
            << run.log;
    }
}

// The settings file as a hand may have left it, in the folder RunWithScript gives the program.
void WriteSettings(const kel::testkit::TempDir& dir, const std::string& text)
{
    std::filesystem::create_directories(dir / "config" / "kel");
    std::ofstream(dir / "config" / "kel" / "registry.reg", std::ios::binary) << text;
}

size_t Count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

const char kStartAndClose[] = "answer 1 KEL start-up\nanswer 1 settings file\nwindow kel1\nclose\n";

TEST(HostileSettings, AStoredWindowSizeBeyondTheScreensStartsKelmonAtTheScreensSize)
{
    for (const char* size : {"7fffffff", "000186a0"})
    {
        SCOPED_TRACE(size);
        const kel::testkit::TempDir dir("settings-size-");
        WriteSettings(dir, std::string("Windows Registry Editor Version 5.00\n\n"
                                       "[HKEY_CURRENT_USER\\Software\\ZOL\\KEL3_0\\Window]\n"
                                       "\"x\"=dword:0000000a\n\"y\"=dword:00000014\n\"cx\"=dword:") +
                               size + "\n\"cy\"=dword:" + size + "\n");
        const std::filesystem::path script = dir / "session.txt";
        std::ofstream(script) << kStartAndClose;
        const ProgramRun run = RunWithScript(KELMON_PATH, dir, script.string());
        EXPECT_EQ(run.status, 0) << run.log;
        EXPECT_EQ(run.log.find("too large"), std::string::npos) << run.log;
        // The window's size as it closed, kept for the next start: no wider than the screens.
        std::ifstream in(dir / "config" / "kel" / "registry.reg");
        const std::string stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const size_t at = stored.find("\"cx\"=dword:");
        ASSERT_NE(at, std::string::npos) << stored;
        EXPECT_LT(std::stoul(stored.substr(at + 11, 8), nullptr, 16), 0x4000u) << stored;
    }
}

// The platform that gives the program one screen of the size given.
std::string OneScreen(const kel::testkit::TempDir& dir, int width, int height)
{
    const std::filesystem::path screens = dir / "screens.json";
    std::ofstream(screens) << R"({"screens": [{"name": "one", "x": 0, "y": 0, "width": )" << width
                           << R"(, "height": )" << height
                           << R"(, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
    return "QT_QPA_PLATFORM=offscreen:configfile=" + screens.string();
}

// The main window's first client rectangle, as its first WM_SIZE and WM_MOVE tell it (before it
// shows maximized): left, top, right, bottom.
std::vector<int> FirstClientRect(const std::string& log)
{
    const auto lParam = [&](const std::string& message)
    {
        const size_t at = log.find(message + " hwnd ");
        const size_t line = log.find("\n", at);
        const size_t value = log.rfind("lParam ", line);
        EXPECT_NE(at, std::string::npos) << message;
        const unsigned long bits =
            at == std::string::npos ? 0 : std::stoul(log.substr(value + 7), nullptr, 16);
        return std::pair<int, int>{static_cast<int16_t>(bits & 0xffff), static_cast<int16_t>(bits >> 16)};
    };
    const auto [width, height] = lParam("WM_SIZE");
    const auto [left, top] = lParam("WM_MOVE");
    return {left, top, left + width, top + height};
}

TEST(HostileSettings, AStoredPlacePastTheScreensEdgesIsMovedSoThatTheWholeWindowShows)
{
    // Far past the right edge, partly past it, partly left of the screen; each partly below it.
    for (const char* x : {"7ffffff0", "00000400", "fffffe00"})
    {
        SCOPED_TRACE(x);
        const kel::testkit::TempDir dir("settings-place-");
        WriteSettings(dir, std::string("Windows Registry Editor Version 5.00\n\n"
                                       "[HKEY_CURRENT_USER\\Software\\ZOL\\KEL3_0\\Window]\n"
                                       "\"x\"=dword:") +
                               x + "\n\"y\"=dword:00000300\n\"cx\"=dword:00000320\n\"cy\"=dword:00000258\n");
        const std::filesystem::path script = dir / "session.txt";
        std::ofstream(script) << kStartAndClose;
        const ProgramRun run = RunWithScript(KELMON_PATH, dir, script.string(), "",
                                             {OneScreen(dir, 1280, 1024), "KEL_TRACE=messages"});
        EXPECT_EQ(run.status, 0);
        std::string frame;
        for (size_t at = 0; (at = run.log.find("class \"ZolKel3_0Class\"", at)) != std::string::npos; ++at)
            frame +=
                run.log.substr(run.log.rfind('\n', at) + 1, run.log.find('\n', at) - run.log.rfind('\n', at));
        const std::vector<int> client = FirstClientRect(frame);
        EXPECT_GE(client[0], 0);
        EXPECT_GE(client[1], 0);
        EXPECT_LE(client[2], 1280);
        EXPECT_LE(client[3], 1024);
    }
}

TEST(HostileSettings, AWindowTooLargeToDrawIsToldToTheUserOnceAndKelmonRunsOn)
{
    // Screens so large that a main window cut to them still holds more pixels than a window may.
    const kel::testkit::TempDir dir("settings-undrawable-");
    WriteSettings(
        dir, "Windows Registry Editor Version 5.00\n\n"
             "[HKEY_CURRENT_USER\\Software\\ZOL\\KEL3_0\\Window]\n"
             "\"x\"=dword:00000000\n\"y\"=dword:00000000\n\"cx\"=dword:7fffffff\n\"cy\"=dword:7fffffff\n");
    const std::filesystem::path script = dir / "session.txt";
    std::ofstream(script) << "answer 1 KEL start-up\nanswer 1 not enough memory\nwindow kel1\nclose\n";
    const ProgramRun run =
        RunWithScript(KELMON_PATH, dir, script.string(), "", {OneScreen(dir, 20000, 20000)});
    EXPECT_EQ(run.status, 0) << run.log;
    EXPECT_EQ(Count(run.log, "ui script: prompt \"There is not enough memory to draw a window of "), 1u)
        << run.log;
    EXPECT_NE(run.log.find(" pixels; it stays blank. Make it smaller or close it.\" answered 1"),
              std::string::npos)
        << run.log;
}

TEST(HostileSettings, AKeyTooDeepIsSetAsideTellingTheUserOnceAndTheSettingsStaySmall)
{
    const kel::testkit::TempDir dir("settings-deep-");
    std::string deep = "[HKEY_CURRENT_USER\\Software";
    for (int i = 0; i < 5000; ++i)
        deep += "\\k";
    const std::string text = "Windows Registry Editor Version 5.00\n\n" + deep + "]\n\"v\"=dword:00000001\n";
    WriteSettings(dir, text);
    const std::filesystem::path script = dir / "session.txt";
    std::ofstream(script) << kStartAndClose;
    const ProgramRun run = RunWithScript(KELMON_PATH, dir, script.string());
    EXPECT_EQ(run.status, 0) << run.log.substr(0, 2000);
    const std::string file = (dir / "config" / "kel" / "registry.reg").string();
    const std::string told =
        "The settings file \"" + file +
        "\" cannot be read at line 3: the key lies 5001 levels deep; a key lies at most 512 "
        "levels below its root (and 1 more lines). It was kept as \"" +
        file + ".bad\"; the readable settings are used.";
    // Once on standard error, once in a message to the user.
    EXPECT_EQ(Count(run.log, "kel: " + told + "\n"), 1u) << run.log.substr(0, 2000);
    EXPECT_EQ(Count(run.log, "ui script: prompt \"" + told), 1u) << run.log.substr(0, 2000);
    EXPECT_EQ(Count(run.log, told), 2u) << run.log.substr(0, 2000);
    EXPECT_LT(std::filesystem::file_size(file), 16384u);
    EXPECT_EQ(std::filesystem::file_size(file + ".bad"), text.size());
}

TEST(HostileSettings, SettingsThatCannotBeReadOrWrittenAreToldToTheUserOnce)
{
    // A folder where the settings file belongs: every read of the settings fails, and so no write
    // is tried (one would replace what could not be read).
    const kel::testkit::TempDir dir("settings-unwritable-");
    const std::filesystem::path file = dir / "config" / "kel" / "registry.reg";
    std::filesystem::create_directories(file);
    const std::filesystem::path script = dir / "session.txt";
    std::ofstream(script) << kStartAndClose;
    const ProgramRun run = RunWithScript(KELMON_PATH, dir, script.string());
    EXPECT_EQ(run.status, 0) << run.log;
    // Each read of the settings fails again: told once on standard error, once to the user.
    const std::string told =
        "Cannot read the settings file \"" + file.string() + "\": it is a folder, not a file.";
    EXPECT_EQ(Count(run.log, "kel: " + told + "\n"), 1u) << run.log;
    EXPECT_EQ(Count(run.log, told), 2u) << run.log;
    EXPECT_EQ(Count(run.log, "Cannot write the settings file"), 0u) << run.log;
    EXPECT_EQ(Count(run.log, "ui script: prompt \"Cannot read the settings file"), 1u) << run.log;
    EXPECT_EQ(run.log.find("unexpected prompt"), std::string::npos) << run.log;
}

} // namespace
