// The kelmon executable itself, run offscreen in a process of its own by a test: its stderr kept,
// its end waited for while the test's user-interface thread keeps serving messages (a second start
// talks to it), and, with RunScripted, its user played by a KEL_UI_SCRIPT script. A test program
// that uses it defines KELMON_PATH (the built program) and depends on the kelmon target.
#pragma once

#include "testkit/Program.h"
#include "testkit/TempDir.h"
#include "testkit/UiTest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace kel::kelmontest
{

using kel::testkit::ProgramRun;

// Runs the program offscreen with `args` and this process's environment, `extraEnv` replacing the
// variables it names; stderr goes to `logPath`. A program still running after `timeoutMs` (only a
// hang gets there) is killed.
inline ProgramRun RunKelmon(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv,
                            const std::filesystem::path& logPath, int timeoutMs = 240000)
{
    std::vector<std::string> argv{KELMON_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> env{"KEL_UI_SCRIPT", "QT_QPA_PLATFORM=offscreen"};
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    kel::testkit::Program program(argv, env, logPath);
    ProgramRun run;
    if (!program.Started())
        return run;
    kel::testkit::UiTest::PumpUntil([&] { return program.Ended(); }, timeoutMs);
    program.Kill(); // nothing when it ended
    run.status = program.ExitCode();
    run.log = kel::testkit::ReadProgramLog(logPath);
    return run;
}

// The program with a settings store, runtime folder, home (its documents folder is
// <dir>/home/Documents) and no serial ports of its own, its user played by `script`; checked to
// end with code 0, every step played, no sanitizer report and no unexpected prompt.
inline ProgramRun RunScripted(const kel::testkit::TempDir& dir, const std::string& script)
{
    std::filesystem::create_directories(dir / "no-ports");
    std::filesystem::create_directories(dir / "home");
    std::filesystem::create_directories(dir / "runtime");
    std::filesystem::permissions(dir / "runtime", std::filesystem::perms::owner_all);
    const std::filesystem::path session = dir / "session.txt";
    std::ofstream(session) << script;
    ProgramRun run = RunKelmon(
        {},
        {"XDG_CONFIG_HOME=" + (dir / "config").string(), "XDG_RUNTIME_DIR=" + (dir / "runtime").string(),
         "HOME=" + (dir / "home").string(), "KEL_SERIAL_CLASS_DIR=" + (dir / "no-ports").string(),
         "KEL_UI_SCRIPT=" + session.string()},
        dir / "stderr.txt", 600000);
    EXPECT_EQ(run.status, 0) << run.log;
    EXPECT_EQ(run.log.find("ui script: line"), std::string::npos) << run.log;
    EXPECT_EQ(run.log.find("Sanitizer"), std::string::npos) << run.log;
    EXPECT_EQ(run.log.find("unexpected prompt"), std::string::npos) << run.log;
    return run;
}

// One step of a script: "<verb> <id>[ <rest>]\n".
inline std::string Step(const char* verb, unsigned id, const std::string& rest = "")
{
    return std::string(verb) + " " + std::to_string(id) + (rest.empty() ? "" : " " + rest) + "\n";
}

} // namespace kel::kelmontest
