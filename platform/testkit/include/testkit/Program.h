// A built program run by a test in a process of its own: this process's environment with the
// changes the test names, its standard error kept in a file, its end waited for.
//
//     kel::testkit::ProgramRun run = kel::testkit::RunProgram(
//         {KELTERM_PATH}, {"DISPLAY", "QT_QPA_PLATFORM=xcb"}, dir / "stderr.txt", 240000);
//     EXPECT_EQ(run.status, 1) << run.log;
//
// A test whose thread must go on serving messages while the program runs (the program talks to
// it) starts a Program and waits on Ended() in its own loop; one that watches what the program
// prints as it runs takes its standard output through a pipe (Output::Pipe, OutputFd()).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace kel::testkit
{

// This process's environment changed by `changes`, in their order: "NAME=value" sets a variable
// (in place of one of that name), "NAME" alone removes it.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& changes);

class Program
{
public:
    // Where the program's standard output goes: this process's, or a pipe read at OutputFd().
    enum class Output
    {
        Inherit,
        Pipe
    };
    // Starts `args` (the program's path first) with this process's environment changed by
    // `environment` (see EnvironmentWith); its standard error goes to `errorsPath`, made anew.
    Program(const std::vector<std::string>& args, const std::vector<std::string>& environment,
            const std::filesystem::path& errorsPath, Output output = Output::Inherit);
    // Kills the program when it is still running.
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // False when the program could not be started.
    bool Started() const { return m_pid > 0 || m_ended; }
    // Whether the program has ended; does not wait.
    bool Ended();
    // Waits until the program ends or `timeoutMs` passes (a bound that only catches a hang); true
    // when it ended.
    bool WaitForEnd(int timeoutMs);
    // Ends the program at once; nothing when it has ended.
    void Kill();
    // Its exit code once it ended by itself; -1 before, when it was killed or died of a signal.
    int ExitCode() const { return m_exitCode; }
    // The read end of its standard output with Output::Pipe (closed with the Program); -1 otherwise.
    int OutputFd() const { return m_output; }
    // Its process id while it runs; 0 once it ended or when it did not start.
    int Pid() const { return m_pid; }

private:
    void Reaped(int status);

    int m_pid = 0; // the process id while it runs
    int m_output = -1;
    bool m_ended = false;
    int m_exitCode = -1;
};

struct ProgramRun
{
    int status = -1; // the exit code; -1 when it did not end by itself
    std::string log; // what it wrote to its standard error
};

// Runs a program to its end (see Program): one still running after `timeoutMs` (only a hang gets
// there) is killed.
ProgramRun RunProgram(const std::vector<std::string>& args, const std::vector<std::string>& environment,
                      const std::filesystem::path& errorsPath, int timeoutMs);

// What a program wrote to `errorsPath` (empty when there is no such file).
std::string ReadProgramLog(const std::filesystem::path& errorsPath);

} // namespace kel::testkit
