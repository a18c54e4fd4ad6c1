/*
 * Starts programs with fork and exec and collects what they print and how they end. The one-shot
 * runs pass input through a temporary file, take output from files or hand a pipe to a callback,
 * and block until the child is reaped. CChildProcess leaves the child running instead: output
 * gathers in m_strOut through ReadSome, and Wait drains the pipe, reaps the child and keeps the
 * status for later calls. Pipes are made close-on-exec, so a child keeps the ends that were moved
 * onto its standard descriptors.
 */
#include "support/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>

#include "support/files.h"

namespace {

const char* TempDirectory()
{
    const char* dir = std::getenv("TMPDIR");
    return dir != nullptr && *dir != '\0' ? dir : "/tmp";
}

// mkstemp fills in the X's inside pattern and creates the file. The file stays behind, closed,
// because Spawn opens its output paths without O_CREAT.
std::string TempFile(const char* what)
{
    std::string pattern = std::string(TempDirectory()) + "/marlu-" + what + "-XXXXXX";
    int fd = ::mkstemp(pattern.data());
    if (fd >= 0) ::close(fd);
    return pattern;
}

} // namespace

namespace {

// Runs program with its stdin the file inPath, stdout outFd (or the file
// outPath when outFd is negative) and stderr the file errPath; returns the
// child's pid.
pid_t Spawn(const std::string& program, const std::vector<std::string>& args,
            const CEnvironment& env, const std::string& inPath, int outFd,
            const std::string& outPath, const std::string& errPath)
{
    pid_t pid = ::fork();
    if (pid == 0) {
        int in = ::open(inPath.c_str(), O_RDONLY);
        int out = outFd >= 0 ? outFd : ::open(outPath.c_str(), O_WRONLY | O_TRUNC);
        int err = ::open(errPath.c_str(), O_WRONLY | O_TRUNC);
        // Exit code 126 tells of a failed redirection and 127 of a failed exec. _exit is used so
        // that the forked copy does not flush stdio buffers inherited from the parent.
        if (in < 0 || out < 0 || err < 0) ::_exit(126);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        for (const auto& [name, value] : env) {
            if (value.empty()) ::unsetenv(name.c_str());
            else ::setenv(name.c_str(), value.c_str(), 1);
        }
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    return pid;
}

int WaitForExit(pid_t pid)
{
    int status = 0;
    // The pid check keeps a failed fork (-1) away from waitpid, where -1 means any child. Death by
    // a signal also gives -1.
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) return WEXITSTATUS(status);
    return -1;
}

void WriteWhole(const std::string& path, const std::string& text)
{
    std::ofstream file(path, std::ios::binary);
    file << text;
}

} // namespace

CProcessResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                          const std::string& input, const CEnvironment& env)
{
    std::string inPath = TempFile("in"), outPath = TempFile("out"), errPath = TempFile("err");
    WriteWhole(inPath, input);
    CProcessResult result;
    // Since output goes to files, the child cannot stall on a full pipe, and its output can be
    // read after it has ended.
    result.nExitCode = WaitForExit(Spawn(program, args, env, inPath, -1, outPath, errPath));
    result.strOut = ReadFileBytes(outPath);
    result.strErr = ReadFileBytes(errPath);
    for (const std::string& path : {inPath, outPath, errPath}) std::remove(path.c_str());
    return result;
}

CProcessResult RunProgramIntoPipe(const std::string& program, const std::vector<std::string>& args,
                                  const std::string& input, const CEnvironment& env,
                                  const std::function<void(int readEnd)>& reader)
{
    std::string inPath = TempFile("in"), errPath = TempFile("err");
    WriteWhole(inPath, input);
    int pipeEnds[2];
    CProcessResult result;
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return result;
    // Closed before the fork, so that even the child's first write finds no reader.
    if (!reader) ::close(pipeEnds[0]);
    pid_t pid = Spawn(program, args, env, inPath, pipeEnds[1], {}, errPath);
    ::close(pipeEnds[1]);
    // The parent's write end is already closed here; left open, it would keep the reader from ever
    // seeing end of file.
    if (reader) reader(pipeEnds[0]);
    // Waiting comes after the reader, as a child blocked on a full pipe could not exit until
    // someone read from it.
    result.nExitCode = WaitForExit(pid);
    result.strErr = ReadFileBytes(errPath);
    for (const std::string& path : {inPath, errPath}) std::remove(path.c_str());
    return result;
}

bool MakePipe(int ends[2])
{
    return ::pipe2(ends, O_CLOEXEC) == 0;
}

void CloseFd(int fd)
{
    if (fd >= 0) ::close(fd);
}

struct CChildProcess::CSystem {
    pid_t pid = -1;
};

CChildProcess::CChildProcess(const std::string& program, const std::vector<std::string>& args,
                             const CEnvironment& env, int inFd, const std::string& errPath)
    : m_pSystem(new CSystem)
{
    // Everything the child needs is made before the fork: between fork and
    // exec it only moves descriptors.
    std::vector<std::string> strings = {program};
    strings.insert(strings.end(), args.begin(), args.end());
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::string_view text(*entry);
        bool bReplaced = false;
        // A name must be followed directly by "=" to match: "PATH" replaces "PATH=/bin" but leaves
        // "PATHS=x" alone.
        for (const auto& [name, value] : env)
            bReplaced =
                bReplaced || (text.starts_with(name) && text.substr(name.size()).starts_with("="));
        if (!bReplaced) environment.emplace_back(text);
    }
    for (const auto& [name, value] : env)
        if (!value.empty()) environment.push_back(name + "=" + value);
    // These arrays point into the buffers of strings and environment, which must not change from
    // here until the exec.
    std::vector<char*> argv, envp;
    for (std::string& text : strings)
        argv.push_back(text.data());
    argv.push_back(nullptr);
    for (std::string& text : environment)
        envp.push_back(text.data());
    envp.push_back(nullptr);
    std::string err = errPath.empty() ? "/dev/null" : errPath;

    int out[2];
    // On failure pid and m_outFd both stay -1, so Started is false and Wait returns an unknown
    // status without blocking.
    if (!MakePipe(out)) return;
    m_pSystem->pid = ::fork();
    if (m_pSystem->pid == 0) {
        int in = inFd >= 0 ? inFd : ::open("/dev/null", O_RDONLY);
        int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || errFd < 0 || ::dup2(in, 0) < 0 || ::dup2(out[1], 1) < 0 ||
            ::dup2(errFd, 2) < 0)
            ::_exit(126);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(out[1]);
    m_outFd = out[0];
}

CChildProcess::~CChildProcess()
{
    // The kill must come before the descriptor is closed, because Wait inside it still reads from
    // m_outFd.
    if (m_pSystem->pid > 0 && !m_status) Kill();
    CloseFd(m_outFd);
    delete m_pSystem;
}

bool CChildProcess::Started() const
{
    return m_pSystem->pid > 0 && m_outFd >= 0;
}

CExitStatus CChildProcess::Kill()
{
    // Once m_status is set the child has been reaped and its pid may belong to another process, so
    // no signal is sent.
    if (m_pSystem->pid > 0 && !m_status) ::kill(m_pSystem->pid, SIGKILL);
    return Wait();
}

CExitStatus CChildProcess::Wait()
{
    if (!m_status) {
        // Draining comes first: a child blocked on a full pipe would never end, and waitpid would
        // wait for ever.
        while (ReadSome()) {
        }
        int status = 0;
        CExitStatus result;
        if (m_pSystem->pid > 0 && ::waitpid(m_pSystem->pid, &status, 0) == m_pSystem->pid) {
            if (WIFEXITED(status)) result.nCode = WEXITSTATUS(status);
            // A signal other than SIGKILL leaves bKilled false and nCode -1, which Describe calls
            // "unknown".
            result.bKilled = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
        }
        m_status = result;
    }
    return *m_status;
}

// Appends the result of one read, at most 4096 bytes, blocking until there is some. End of file,
// an error and a missing descriptor all return false.
bool CChildProcess::ReadSome()
{
    char buffer[4096];
    for (;;) {
        ssize_t n = m_outFd >= 0 ? ::read(m_outFd, buffer, sizeof buffer) : 0;
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        m_strOut.append(buffer, static_cast<std::size_t>(n));
        return true;
    }
}

void KillThisProcess()
{
    ::raise(SIGKILL);
    ::_exit(137); // not reached: SIGKILL cannot be caught
}

std::string ThisProgram()
{
    std::error_code error;
    // With the error_code overload a failure gives an empty path rather than an exception.
    return std::filesystem::read_symlink("/proc/self/exe", error).string();
}

void SetEnvVar(const char* pszName, const std::optional<std::string>& value)
{
    if (value)
        ::setenv(pszName, value->c_str(), 1);
    else
        ::unsetenv(pszName);
}

bool RunningUnderWine()
{
    return false;
}
