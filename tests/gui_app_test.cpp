// The calculator window as a program: started offscreen on a hive of its
// own and ended by a signal, it saves its settings, its placement and the
// variables as a real close request does.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include "support/files.h"
#include "support/process.h"

namespace {

// Whether process pid has a handler of its own for signal (its SigCgt mask).
bool CatchesSignal(pid_t pid, int signal)
{
    std::istringstream status(ReadFileBytes("/proc/" + std::to_string(pid) + "/status"));
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("SigCgt:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1;
    return false;
}

TEST(WindowProgram, ATerminatingSignalClosesAndSavesEverything)
{
    for (int signal : {SIGTERM, SIGHUP}) {
        CScratchFolder scratch;
        std::string folder = scratch.Path().string();
        std::string hive = folder + "/marlu32/registry.reg";
        std::filesystem::create_directories(folder + "/marlu32");
        std::ofstream(hive, std::ios::binary)
            << "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Sorvane\\Marlu\\2.0\\variables-deafult]\r\n"
               "\"00-summary\"=dword:00000001\r\n\"name-var-0\"=\"kept\"\r\n\"type-var-0\"=dword:00000001\r\n"
               "\"var-0\"=\"6 * 7\"\r\n";
        pid_t pid = ::fork();
        if (pid == 0) {
            ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            ::setenv("LC_ALL", "C.UTF-8", 1);
            ::execl(MARLU_GUI, MARLU_GUI, static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ASSERT_GT(pid, 0);
        // Once the window's handler is in place the signal waits for its event loop.
        for (int i = 0; i < 1000 && !CatchesSignal(pid, signal); ++i) ::usleep(10 * 1000);
        ASSERT_TRUE(CatchesSignal(pid, signal));
        ::kill(pid, signal);
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "signal " << signal << " status " << status;
        std::string text = ReadFileBytes(hive);
        for (const char* line : {"\"Base in\"=dword:0000000a", "\"Base out\"=dword:0000000a",
                                 "\"Radius type\"=dword:00000000", "\"WindowPos\"=\"0,1,", "\"name-var-0\"=\"kept\"",
                                 "\"var-0\"=\"6 * 7\""})
            EXPECT_NE(text.find(line), std::string::npos)
                << line << " after signal " << signal << "\n"
                << text;
    }
}

// --help tells the keys and where the variables are, and ends before the
// window system is reached (here none can be).
TEST(WindowProgram, HelpDescribesTheKeysWithoutOpeningAWindow)
{
    for (const char* option : {"--help", "-h"}) {
        CProcessResult result =
            RunProgram(MARLU_GUI, {option}, {},
                       {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}});
        EXPECT_EQ(result.nExitCode, 0) << option << "\n" << result.strErr;
        for (const char* word :
             {"Usage: marlu32", "--help", "--version", "Enter, Ctrl+M", "F8, F6, F5", "Esc",
              "Alt+F4", "Alt+Space", "Shift+F10", "LC_ALL", "registry.reg"})
            EXPECT_NE(result.strOut.find(word), std::string::npos) << option << ": " << word << "\n"
                                                                   << result.strOut;
    }
}

// --version prints the version as the terminal calculator's does, without
// a window.
TEST(WindowProgram, VersionIsPrintedWithoutOpeningAWindow)
{
    CProcessResult result =
        RunProgram(MARLU_GUI, {"--version"}, {},
                   {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}});
    EXPECT_EQ(result.nExitCode, 0) << result.strErr;
    EXPECT_EQ(result.strOut, "marlu32 " MARLU_VERSION "\n");
}

} // namespace
