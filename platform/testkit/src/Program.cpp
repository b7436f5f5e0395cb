#include "testkit/Program.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>

extern char** environ;

namespace kel::testkit
{

std::vector<std::string> EnvironmentWith(const std::vector<std::string>& changes)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    for (const std::string& change : changes)
    {
        const size_t equals = change.find('=');
        const std::string prefix = change.substr(0, equals) + "=";
        std::erase_if(env, [&](const std::string& var) { return var.rfind(prefix, 0) == 0; });
        if (equals != std::string::npos)
            env.push_back(change);
    }
    return env;
}

Program::Program(const std::vector<std::string>& args, const std::vector<std::string>& environment,
                 const std::filesystem::path& errorsPath, Output output)
{
    if (args.empty())
        return;
    std::vector<std::string> env = EnvironmentWith(environment);
    std::vector<char*> envp;
    for (std::string& var : env)
        envp.push_back(var.data());
    envp.push_back(nullptr);
    std::vector<std::string> argStrings = args;
    std::vector<char*> argv;
    for (std::string& arg : argStrings)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    int pipeEnds[2] = {-1, -1};
    if (output == Output::Pipe && ::pipe2(pipeEnds, O_CLOEXEC) != 0)
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorsPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (output == Output::Pipe)
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0)
        m_pid = pid;
    posix_spawn_file_actions_destroy(&actions);
    if (output == Output::Pipe)
    {
        ::close(pipeEnds[1]);
        m_output = pipeEnds[0];
    }
}

Program::~Program()
{
    Kill();
    if (m_output >= 0)
        ::close(m_output);
}

void Program::Reaped(int status)
{
    m_pid = 0;
    m_ended = true;
    m_exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool Program::Ended()
{
    if (m_pid <= 0)
        return m_ended;
    int status = 0;
    if (::waitpid(m_pid, &status, WNOHANG) == m_pid)
        Reaped(status);
    return m_ended;
}

bool Program::WaitForEnd(int timeoutMs)
{
    if (Ended() || m_pid <= 0)
        return m_ended;
    // The process's end wakes the wait: no polling.
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, m_pid, 0));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!Ended())
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        // Without a pidfd (an old kernel) the end is looked for every few milliseconds.
        struct pollfd ended
        {
            pidfd, POLLIN, 0
        };
        const int slice = pidfd >= 0 ? static_cast<int>(left.count()) : 10;
        if (::poll(pidfd >= 0 ? &ended : nullptr, pidfd >= 0 ? 1 : 0, slice) < 0 && errno != EINTR)
            break;
    }
    if (pidfd >= 0)
        ::close(pidfd);
    return m_ended;
}

void Program::Kill()
{
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGKILL);
    int status = 0;
    ::waitpid(m_pid, &status, 0);
    Reaped(status); // a program that ended by itself just before keeps its code
}

std::string ReadProgramLog(const std::filesystem::path& errorsPath)
{
    std::ifstream in(errorsPath, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

ProgramRun RunProgram(const std::vector<std::string>& args, const std::vector<std::string>& environment,
                      const std::filesystem::path& errorsPath, int timeoutMs)
{
    ProgramRun run;
    Program program(args, environment, errorsPath);
    if (!program.Started())
        return run;
    if (!program.WaitForEnd(timeoutMs))
        program.Kill();
    run.status = program.ExitCode();
    run.log = ReadProgramLog(errorsPath);
    return run;
}

} // namespace kel::testkit
