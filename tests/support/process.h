// Runs a program as a user would from a shell: given arguments, standard
// input and extra environment; returns what it printed and its exit status.
// On Linux through fork and exec, on Windows through CreateProcessW
// (process.cpp, process_win32.cpp).  The file descriptors given and returned
// are the C library's on both; on Windows they stand for pipe handles.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct CProcessResult {
    std::string strOut;
    std::string strErr;
    int nExitCode = -1; // -1 when it did not exit normally
};

// Extra environment: each (name, value) is set, or removed when value is
// empty.
using CEnvironment = std::vector<std::pair<std::string, std::string>>;

CProcessResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                          const std::string& input = {}, const CEnvironment& env = {});

// The same with the program's stdout the write end of a pipe: reader gets
// the read end while the program runs and must close it, when it likes
// (strOut stays empty).  Without a reader the read end is closed before the program
// starts, as for a reader that has already gone.
CProcessResult RunProgramIntoPipe(const std::string& program, const std::vector<std::string>& args,
                                  const std::string& input, const CEnvironment& env,
                                  const std::function<void(int readEnd)>& reader = {});

// A pipe whose ends no program started later inherits (a child gets only the
// ends it is given); false when it cannot be made.
bool MakePipe(int ends[2]);
void CloseFd(int fd);

// How a program ended: exited with a code, or killed (by SIGKILL on Linux,
// by TerminateProcess with KILLED_EXIT_CODE on Windows, where a program that
// kills itself uses the same code).
struct CExitStatus {
    bool bKilled = false;
    int nCode = -1; // the exit code; -1 when killed or not known
    // "exit N", "killed", or "unknown" when the wait failed.
    std::string Describe() const;
};
constexpr unsigned KILLED_EXIT_CODE = 0x4B1D; // what TerminateProcess gives a killed program

// Ends this process at once, as a kill from outside would: nothing is
// flushed or cleaned up.
[[noreturn]] void KillThisProcess();

// A program running beside the test, its standard output on a pipe that the
// test reads.  Its standard input is inFd (nothing when -1) and its standard
// error the file errPath (nothing when empty); env is added to the test's
// own environment.  One still running when the object goes is killed.
class CChildProcess {
public:
    CChildProcess(const std::string& program, const std::vector<std::string>& args,
                  const CEnvironment& env = {}, int inFd = -1, const std::string& errPath = {});
    ~CChildProcess();
    CChildProcess(const CChildProcess&) = delete;
    CChildProcess& operator=(const CChildProcess&) = delete;

    bool Started() const;
    // Reads its output until it has written the line; false when it ended
    // first.
    bool ReadUntil(const std::string& line);
    // Kills it and waits for it.
    CExitStatus Kill();
    // Reads the rest of its output and waits for it to end.
    CExitStatus Wait();
    // The lines it wrote so far.
    std::vector<std::string> Lines() const;

private:
    bool ReadSome();

    struct CSystem; // the process, as the system knows it
    CSystem* m_pSystem;
    int m_outFd = -1;
    std::string m_strOut;
    std::optional<CExitStatus> m_status;
};

// Code of a test program that runs as another program would, in a process of
// its own: a role, registered once at namespace scope, that StartChild runs
// in this same program started again.  The child runs nothing of the tests:
// it calls body with the arguments given and exits with what body returns,
// flushing stdout, and skipping every destructor, as a killed or finished
// program would.  It writes what its parent reads on stdout and reads its
// stdin (inFd).
using CChildBody = int (*)(const std::vector<std::string>& args);
class CChildRole {
public:
    CChildRole(const char* pszName, CChildBody body);
};
std::unique_ptr<CChildProcess> StartChild(const std::string& role,
                                          const std::vector<std::string>& args, int inFd = -1,
                                          const std::string& errPath = {});

// This test program's own path.
std::string ThisProgram();

// Sets a variable of this process's environment, or removes it (nullopt).
void SetEnvVar(const char* pszName, const std::optional<std::string>& value);

// True when this Windows program runs under Wine rather than Windows: for
// the few checks of Windows' own libraries that Wine's differ from.
bool RunningUnderWine();
