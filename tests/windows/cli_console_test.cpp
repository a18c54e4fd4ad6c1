// marlu32-cli.exe at a console: Wine gives a program whose standard input is
// a Unix terminal a console of that terminal, so keys typed into a
// pseudo-terminal reach ReadConsoleW and what the program writes to the
// console comes back as the terminal's bytes.  The lines typed are read as
// UTF-16 and given on in UTF-8, the results and messages written through
// WriteConsoleW, and :quit ends the run, the variables saved.  The file the Windows program saved
// is then read by the Linux program.
//
// Wine draws its console with terminal escapes of its own and ends each line
// with "\r\r\n"; the screen is compared without them.  Closing the terminal
// or SIGHUP ends Wine itself, without the console event (CTRL_CLOSE_EVENT)
// that Windows sends, so that event is not tried here.  Nor is Ctrl+C: typed
// into a terminal made here, Wine's console passes on no event, although it
// does so in a terminal of a shell's.
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/process.h"

namespace {

class CWindowsCliOnTerminal {
public:
    explicit CWindowsCliOnTerminal(const std::vector<std::string>& args)
    {
        std::vector<std::string> words = {MARLU_WINE, MARLU_CLI_WINDOWS};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        m_pid = ::forkpty(&m_nMaster, nullptr, nullptr, nullptr);
        if (m_pid == 0) {
            ::unsetenv("DISPLAY");
            ::unsetenv("LC_ALL");
            ::unsetenv("LANG");
            ::unsetenv("LC_MESSAGES");
            ::setenv("LC_CTYPE", "C.UTF-8", 1);
            ::setenv("WINEPREFIX", MARLU_WINE_PREFIX, 1);
            ::setenv("WINEDEBUG", "-all", 1);
            ::setenv("WINEDLLOVERRIDES", "mscoree,mshtml=", 1);
            ::setenv("TERM", "xterm", 1);
            ::execv(MARLU_WINE, argv.data());
            ::_exit(127);
        }
    }
    ~CWindowsCliOnTerminal()
    {
        if (m_pid > 0 && !m_bWaited) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_nMaster >= 0) ::close(m_nMaster);
    }
    // Types keys once Wine's console reads keys one by one: before that the
    // terminal's line mode would make a carriage return a line feed.
    void Type(const std::string& keys)
    {
        for (int i = 0; i < 2000; ++i) {
            termios modes{};
            if (::tcgetattr(m_nMaster, &modes) == 0 && (modes.c_lflag & ICANON) == 0) break;
            pollfd none{-1, 0, 0};
            ::poll(&none, 0, 10);
        }
        ASSERT_EQ(::write(m_nMaster, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }
    // Reads the screen until it shows text after what was read before; false
    // after 20 s without it (the first start of a console is slow).
    bool WaitFor(const std::string& text)
    {
        for (;;) {
            std::string screen = Screen();
            std::size_t at = screen.find(text, m_nSeen);
            if (at != std::string::npos) {
                m_nSeen = at + text.size();
                return true;
            }
            pollfd ready{m_nMaster, POLLIN, 0};
            if (::poll(&ready, 1, 20000) != 1) return false;
            char bytes[256];
            ssize_t got = ::read(m_nMaster, bytes, sizeof bytes);
            if (got <= 0) return false; // the calculator has ended
            m_strBytes.append(bytes, static_cast<std::size_t>(got));
        }
    }
    // The exit status; -1 when it did not end within 20 s.
    int Wait()
    {
        for (int i = 0; i < 2000; ++i) {
            int status = 0;
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_bWaited = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            char bytes[256];
            pollfd ready{m_nMaster, POLLIN, 0};
            if (::poll(&ready, 1, 10) == 1 && ::read(m_nMaster, bytes, sizeof bytes) > 0) {
            }
        }
        return -1;
    }
    // The bytes shown, without the escape sequences and carriage returns of
    // Wine's console.
    std::string Screen() const
    {
        std::string shown;
        for (std::size_t i = 0; i < m_strBytes.size(); ++i) {
            char c = m_strBytes[i];
            if (c == '\x1b' && i + 1 < m_strBytes.size() && m_strBytes[i + 1] == '[') {
                i += 2;
                while (i < m_strBytes.size() && !(m_strBytes[i] >= '@' && m_strBytes[i] <= '~'))
                    ++i;
                continue;
            }
            if (c != '\r') shown += c;
        }
        return shown;
    }

private:
    pid_t m_pid = -1;
    int m_nMaster = -1;
    bool m_bWaited = false;
    std::string m_strBytes;
    std::size_t m_nSeen = 0;
};

TEST(CliWindowsConsole, LinesTypedAndQuit)
{
    const std::string hive = ScratchFolder() + "/console/hive.reg";
    std::filesystem::remove_all(ScratchFolder() + "/console");
    std::filesystem::create_directories(ScratchFolder() + "/console");
    CWindowsCliOnTerminal terminal({"--echo", "--profile", hive});
    ASSERT_TRUE(terminal.WaitFor("marlu>")) << terminal.Screen();
    terminal.Type("x = 1\r");
    ASSERT_TRUE(terminal.WaitFor("x = 1 → 1\nmarlu>")) << terminal.Screen();
    terminal.Type(":del 円\r"); // typed in UTF-8, read in UTF-16, shown in UTF-8 again
    ASSERT_TRUE(terminal.WaitFor("stdin:2: no variable named 円\nmarlu>")) << terminal.Screen();
    terminal.Type("y = x + 1\r");
    ASSERT_TRUE(terminal.WaitFor("y = x + 1 → 2\nmarlu>")) << terminal.Screen();
    terminal.Type(":quit\r");
    EXPECT_EQ(terminal.Wait(), 1) << terminal.Screen(); // a line (:del) failed
    auto linux = RunProgram(MARLU_CLI, {"--profile", hive, "x", "y"});
    EXPECT_EQ(linux.strOut, "1\n2\n");
    EXPECT_EQ(linux.strErr, "");
}

} // namespace
