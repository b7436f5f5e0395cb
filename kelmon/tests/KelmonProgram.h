// The kelmon executable itself, run offscreen in a process of its own by a test: its stderr kept,
// its end waited for while the test's user-interface thread keeps serving messages (a second start
// talks to it), and, with RunScripted, its user played by a KEL_UI_SCRIPT script. A test program
// that uses it defines KELMON_PATH (the built program) and depends on the kelmon target.
#pragma once

#include "testkit/TempDir.h"
#include "testkit/UiTest.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace kel::kelmontest
{

struct ProgramRun
{
    int status = -1; // the exit code; -1 when it did not end by itself
    std::string log; // what it wrote to stderr
};

// Runs the program offscreen with `args` and this process's environment, `extraEnv` replacing the
// variables it names; stderr goes to `logPath`. A program still running after `timeoutMs` (only a
// hang gets there) is killed.
inline ProgramRun RunKelmon(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv,
                            const std::filesystem::path& logPath, int timeoutMs = 240000)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
    {
        const std::string var = *e;
        bool replaced = false;
        for (const std::string& extra : extraEnv)
            if (var.compare(0, extra.find('=') + 1, extra, 0, extra.find('=') + 1) == 0)
                replaced = true;
        if (!replaced && var.rfind("QT_QPA_PLATFORM=", 0) != 0 && var.rfind("KEL_UI_SCRIPT=", 0) != 0)
            env.push_back(var);
    }
    env.push_back("QT_QPA_PLATFORM=offscreen");
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char*> envp;
    for (std::string& var : env)
        envp.push_back(var.data());
    envp.push_back(nullptr);
    std::vector<std::string> argStrings{KELMON_PATH};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argStrings)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    pid_t pid = 0;
    ProgramRun run;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return run;
    int status = 0;
    const bool ended =
        kel::testkit::UiTest::PumpUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, timeoutMs);
    if (!ended)
    {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    else if (WIFEXITED(status))
        run.status = WEXITSTATUS(status);
    std::ifstream in(logPath);
    std::stringstream text;
    text << in.rdbuf();
    run.log = text.str();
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
