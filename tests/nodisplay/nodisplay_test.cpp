// kelmon and kelterm started where there is no graphical display, with the window system Qt uses
// by default (xcb): each says in one line that it needs one and ends as a failure, in place of an
// abort inside Qt.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace
{

struct ProgramRun
{
    int status = -1; // exit code; -1 when the program did not exit by itself
    std::string errors;
};

// Runs program with this environment less every display and platform variable, plus extra.
ProgramRun RunWithout(const char* program, const std::vector<std::string>& extra)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
    {
        const std::string var = *e;
        bool dropped = false;
        for (const char* name : {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="})
            dropped = dropped || var.rfind(name, 0) == 0;
        if (!dropped)
            env.push_back(var);
    }
    env.insert(env.end(), extra.begin(), extra.end());
    std::vector<char*> envp;
    for (std::string& var : env)
        envp.push_back(var.data());
    envp.push_back(nullptr);

    ProgramRun run;
    int errors[2];
    if (pipe(errors) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, errors[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, errors[0]);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    std::string path = program;
    char* argv[] = {path.data(), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(errors[1]);
    if (spawned == 0)
    {
        char buffer[512];
        for (ssize_t n; (n = read(errors[0], buffer, sizeof buffer)) > 0;)
            run.errors.append(buffer, static_cast<size_t>(n));
        int status = 0;
        waitpid(pid, &status, 0);
        if (WIFEXITED(status))
            run.status = WEXITSTATUS(status);
    }
    close(errors[0]);
    return run;
}

TEST(NoDisplay, EachProgramSaysInOneLineThatItNeedsADisplayAndEndsAsAFailure)
{
    const struct
    {
        const char* name;
        const char* path;
    } programs[] = {{"kelmon", KELMON_PATH}, {"kelterm", KELTERM_PATH}};
    for (const auto& program : programs)
    {
        SCOPED_TRACE(program.name);
        ProgramRun run = RunWithout(program.path, {"QT_QPA_PLATFORM=xcb"});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.errors, std::string(program.name) +
                                  " needs a graphical display: DISPLAY and WAYLAND_DISPLAY are not set\n");

        // A display that is named but not there: the line says which.
        run = RunWithout(program.path, {"QT_QPA_PLATFORM=xcb", "DISPLAY=:4711"});
        EXPECT_EQ(run.status, 1);
        const std::string head = std::string(program.name) + " needs a graphical display: ";
        EXPECT_EQ(run.errors.rfind(head, 0), 0u) << run.errors;
        EXPECT_NE(run.errors.find(":4711"), std::string::npos) << run.errors;
        EXPECT_EQ(run.errors.find('\n'), run.errors.size() - 1) << run.errors;
    }
}

} // namespace
