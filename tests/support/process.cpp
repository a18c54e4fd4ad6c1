#include "support/process.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include "support/files.h"

namespace {

const char* TempDirectory()
{
    const char* dir = std::getenv("TMPDIR");
    return dir != nullptr && *dir != '\0' ? dir : "/tmp";
}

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
            const std::vector<std::pair<std::string, std::string>>& env, const std::string& inPath,
            int outFd, const std::string& outPath, const std::string& errPath)
{
    pid_t pid = ::fork();
    if (pid == 0) {
        int in = ::open(inPath.c_str(), O_RDONLY);
        int out = outFd >= 0 ? outFd : ::open(outPath.c_str(), O_WRONLY | O_TRUNC);
        int err = ::open(errPath.c_str(), O_WRONLY | O_TRUNC);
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
                          const std::string& input,
                          const std::vector<std::pair<std::string, std::string>>& env)
{
    std::string inPath = TempFile("in"), outPath = TempFile("out"), errPath = TempFile("err");
    WriteWhole(inPath, input);
    CProcessResult result;
    result.nExitCode = WaitForExit(Spawn(program, args, env, inPath, -1, outPath, errPath));
    result.strOut = ReadFileBytes(outPath);
    result.strErr = ReadFileBytes(errPath);
    for (const std::string& path : {inPath, outPath, errPath}) std::remove(path.c_str());
    return result;
}

CProcessResult RunProgramIntoPipe(const std::string& program, const std::vector<std::string>& args,
                                  const std::string& input,
                                  const std::vector<std::pair<std::string, std::string>>& env,
                                  const std::function<void(int readEnd)>& reader)
{
    std::string inPath = TempFile("in"), errPath = TempFile("err");
    WriteWhole(inPath, input);
    int pipeEnds[2];
    CProcessResult result;
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return result;
    if (!reader) ::close(pipeEnds[0]);
    pid_t pid = Spawn(program, args, env, inPath, pipeEnds[1], {}, errPath);
    ::close(pipeEnds[1]);
    if (reader) reader(pipeEnds[0]);
    result.nExitCode = WaitForExit(pid);
    result.strErr = ReadFileBytes(errPath);
    for (const std::string& path : {inPath, errPath}) std::remove(path.c_str());
    return result;
}
