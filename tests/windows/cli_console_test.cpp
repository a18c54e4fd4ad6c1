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
// that Windows sends, so that event is not tried here.  Ctrl+C typed into
// the terminal reaches the program as Wine's console's CTRL_C_EVENT.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/process.h"
#include "support/terminal.h"

namespace {

class CWindowsCliOnTerminal {
public:
    explicit CWindowsCliOnTerminal(const std::vector<std::string>& args)
        : m_program(Arguments(args), [] {
              ::unsetenv("DISPLAY");
              ::unsetenv("LC_ALL");
              ::unsetenv("LANG");
              ::unsetenv("LC_MESSAGES");
              ::setenv("LC_CTYPE", "C.UTF-8", 1);
              ::setenv("WINEPREFIX", MARLU_WINE_PREFIX, 1);
              ::setenv("WINEDEBUG", "-all", 1);
              ::setenv("WINEDLLOVERRIDES", "mscoree,mshtml=", 1);
              ::setenv("TERM", "xterm", 1);
          })
    {
    }
    // Types keys once Wine's console reads keys one by one: before that the
    // terminal's line mode would make a carriage return a line feed.
    void Type(const std::string& keys) { m_program.Type(keys, 20000); }
    // Reads the screen until it shows text after what was read before; false
    // after 20 s without it (the first start of a console is slow).
    bool WaitFor(const std::string& text) { return m_program.WaitFor(text, 20000, Shown); }
    // The exit status; -1 when it did not end within 20 s.
    int Wait()
    {
        int status = m_program.Wait(20000);
        return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string Screen() const { return Shown(m_program.Bytes()); }

private:
    static std::vector<std::string> Arguments(const std::vector<std::string>& args)
    {
        std::vector<std::string> argv{MARLU_WINE, MARLU_CLI_WINDOWS};
        argv.insert(argv.end(), args.begin(), args.end());
        return argv;
    }
    // The bytes shown, without the escape sequences and carriage returns of
    // Wine's console.
    static std::string Shown(const std::string& bytes)
    {
        std::string shown;
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            char c = bytes[i];
            if (c == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
                i += 2;
                while (i < bytes.size() && !(bytes[i] >= '@' && bytes[i] <= '~'))
                    ++i;
                continue;
            }
            if (c != '\r') shown += c;
        }
        return shown;
    }

    CTerminalProgram m_program;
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

// Ctrl+C discards the line being typed and shows a new prompt, at an empty
// prompt and in mid-line; the next line is calculated as typed.  Wine's
// console, unlike Windows', does not end the pending read by itself.
TEST(CliWindowsConsole, CtrlCDiscardsTheLine)
{
    const std::string hive = ScratchFolder() + "/console-ctrl-c/hive.reg";
    std::filesystem::remove_all(ScratchFolder() + "/console-ctrl-c");
    std::filesystem::create_directories(ScratchFolder() + "/console-ctrl-c");
    CWindowsCliOnTerminal terminal({"--echo", "--profile", hive});
    ASSERT_TRUE(terminal.WaitFor("marlu>")) << terminal.Screen();
    terminal.Type("\x03");
    ASSERT_TRUE(terminal.WaitFor("^C\nmarlu>")) << terminal.Screen();
    terminal.Type("a = 1\r");
    ASSERT_TRUE(terminal.WaitFor("a = 1 → 1\nmarlu>")) << terminal.Screen();
    terminal.Type("b = 2");
    ASSERT_TRUE(terminal.WaitFor("b = 2")) << terminal.Screen();
    terminal.Type("\x03");
    ASSERT_TRUE(terminal.WaitFor("^C\nmarlu>")) << terminal.Screen();
    terminal.Type("c = 3\r");
    ASSERT_TRUE(terminal.WaitFor("c = 3 → 3\nmarlu>")) << terminal.Screen();
    terminal.Type(":quit\r");
    EXPECT_EQ(terminal.Wait(), 0) << terminal.Screen();
    auto linux = RunProgram(MARLU_CLI, {"--profile", hive, ":vars"});
    EXPECT_NE(linux.strOut.find("\na\t1\t1\n"), std::string::npos) << linux.strOut;
    EXPECT_NE(linux.strOut.find("\nc\t1\t3\n"), std::string::npos) << linux.strOut;
    EXPECT_EQ(linux.strOut.find("\nb\t"), std::string::npos) << linux.strOut;
}

} // namespace
