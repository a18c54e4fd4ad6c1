// The terminal calculator, run as a separate process: arguments, standard
// input, the stderr message lines and the exit status.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#ifdef _WIN32
#include <windows.h>

#include <io.h>
#else
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#endif
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <regex>
#include <sstream>

#include "platform/resload.h"
#include "support/files.h"
#include "support/process.h"
#ifndef _WIN32
#include "support/terminal.h"
#endif

namespace {

using Env = std::vector<std::pair<std::string, std::string>>;

// English messages whatever the machine's locale; the default hive in the
// program's scratch folder, so that no run ever touches the user's
// configuration.
const Env kEnglish = {{"LC_ALL", "C.UTF-8"}, {"LC_MESSAGES", ""}, {"LANG", ""},
                      {"XDG_CONFIG_HOME", ScratchFolder() + "/config"}, {"HOME", ScratchFolder()}};

CProcessResult Cli(std::vector<std::string> args, const std::string& input = {},
                   const Env& env = kEnglish)
{
#ifdef _WIN32
    // On Windows the default profile is the registry of the user, which the
    // tests running side by side would share: a run that names no profile
    // gets a file of the scratch folder instead (the registry round trip
    // tests the default).
    bool bNamesProfile = false;
    for (const auto& arg : args)
        bNamesProfile = bNamesProfile || arg == "--profile" || arg == "--no-profile";
    if (!bNamesProfile) args.insert(args.begin(), {"--profile", ScratchFolder() + "/registry.reg"});
#endif
    return RunProgram(MARLU_CLI, args, input, env);
}

TEST(Cli, ArgumentsAreCalculationsInOrder)
{
    auto run = Cli({"1+2", "x = 0x10, x * 2", "_result + 1", "1/3"});
    EXPECT_EQ(run.strOut, "3\n32\n33\n0.333333333333333\n");
    EXPECT_EQ(run.strErr, "");
    EXPECT_EQ(run.nExitCode, 0);
}

TEST(Cli, StandardInputLinesSkipEmptyOnesAndKeepVariables)
{
    auto run = Cli({}, "a = 5\n\na ** 2\r\n   \n");
    // The blank line is a calculation: it yields the previous line's value.
    EXPECT_EQ(run.strOut, "5\n25\n25\n");
    EXPECT_EQ(run.nExitCode, 0);
}

TEST(Cli, FailedLinesPrintNothingAndReportWithTheirPlace)
{
    auto run = Cli({}, "1+\n2*3\n0b2\npi = 4\n");
    EXPECT_EQ(run.strOut, "6\n4\n");
    EXPECT_EQ(run.strErr, "stdin:1: syntax error\n"
                          "stdin:3: bad hexadecimal or binary number\n"
                          "stdin:3: syntax error\n"
                          "stdin:4: Cannot assign value to constant\n");
    EXPECT_EQ(run.nExitCode, 1);
}

TEST(Cli, AMessageThatDoesNotFailTheLineKeepsExitStatusZero)
{
    auto run = Cli({"e = 1", "e"});
    EXPECT_EQ(run.strOut, "1\n2.71828182845905\n");
    EXPECT_EQ(run.strErr, "arg:1: Cannot assign value to constant\n");
    EXPECT_EQ(run.nExitCode, 0);
}

// The first of LC_ALL, LC_MESSAGES and LANG that is set chooses the
// language of the messages, the engine's included: Japanese for "ja...",
// with the window's texts, else English.
// On Linux the locale environment decides; on Windows the user's interface
// language does.  A Windows test cannot set that language for the program
// it starts (Wine takes it from the locale variables, Windows from the
// user's settings), so there only the rows whose variables name no Japanese
// locale run, and they must give the user's language; the Japanese messages
// of the Windows program are compared with Linux's in the table of
// tests/windows.
TEST(Cli, TheLanguageOfTheMessagesFollowsTheLocale)
{
    const std::string english = "arg:1: syntax error\n"
                                "arg:2: bad hexadecimal or binary number\n"
                                "arg:2: syntax error\n"
                                "arg:3: Cannot assign value to constant\n";
    const std::string japanese = "arg:1: 文法が違います\n"
                                 "arg:2: 16または2進数のフォーマットが変です\n"
                                 "arg:2: 文法が違います\n"
                                 "arg:3: 定数に代入はできません\n";
    struct {
        const char *pszAll, *pszMessages, *pszLang;
        const std::string& expected;
    } const rows[] = {
        {"", "", "ja_JP.UTF-8", japanese},
        {"", "ja_JP.UTF-8", "en_US.UTF-8", japanese},
        {"ja_JP.UTF-8", "", "", japanese},
        {"C.UTF-8", "", "ja_JP.UTF-8", english},
        {"", "", "de_DE.UTF-8", english},
        {"", "", "", english},
    };
    for (const auto& row : rows) {
#ifdef _WIN32
        if ((std::string(row.pszAll) + row.pszMessages + row.pszLang).find("ja") !=
            std::string::npos)
            continue;
#endif
        Env env = kEnglish;
        env[0] = {"LC_ALL", row.pszAll};
        env[1] = {"LC_MESSAGES", row.pszMessages};
        env[2] = {"LANG", row.pszLang};
        auto run = Cli({"--no-profile", "1 +", "0b2", "pi = 1"}, {}, env);
#ifdef _WIN32
        const std::string& expected =
            LanguageOfUser() == ResLanguage::Japanese ? japanese : english;
#else
        const std::string& expected = row.expected;
#endif
        EXPECT_EQ(run.strErr, expected)
            << row.pszAll << "|" << row.pszMessages << "|" << row.pszLang;
    }
}

#ifndef _WIN32 // Windows takes the language from the user's settings (above)
// The terminal's own messages (its commands, its options, its output) are in
// the chosen language too, each in full.  Each row: the arguments, the
// input, and stderr in English and in Japanese.
TEST(Cli, TheTerminalsOwnMessagesAreInTheChosenLanguage)
{
    struct {
        std::vector<std::string> args;
        const char* pszInput;
        const char *pszEnglish, *pszJapanese;
    } const rows[] = {
        {{"--no-profile"},
         ":frob\n",
         "stdin:1: unknown command :frob (try :help)\n",
         "stdin:1: 不明なコマンドです: :frob (:help でコマンドの一覧を表示します)\n"},
        {{"--no-profile"},
         ":del nothing\n:del\n",
         "stdin:1: no variable named nothing\nstdin:2: usage: :del NAME\n",
         "stdin:1: 変数 nothing はありません\nstdin:2: 使い方: :del NAME\n"},
        {{"--no-profile"},
         ":vars x\n:base in 8\n",
         "stdin:1: usage: :vars [dec|hex|bin|expr]\nstdin:2: usage: :base in|out 2|10|16\n",
         "stdin:1: 使い方: :vars [dec|hex|bin|expr]\nstdin:2: 使い方: :base in|out 2|10|16\n"},
        {{"--bogus"},
         "",
         "marlu32-cli: unknown option --bogus\n",
         "marlu32-cli: 不明なオプションです: --bogus\n"},
        {{"--one-thread"}, // the reading thread it turned off is gone, and the option with it
         "",
         "marlu32-cli: unknown option --one-thread\n",
         "marlu32-cli: 不明なオプションです: --one-thread\n"},
        {{"--base-out"},
         "",
         "marlu32-cli: option --base-out needs a value\n",
         "marlu32-cli: オプション --base-out には値が必要です\n"},
        {{"--base-in=8"},
         "",
         "marlu32-cli: bad base '8' for --base-in (use 2, 10 or 16)\n",
         "marlu32-cli: --base-in の基数 '8' は使えません (2、10、16 のいずれかです)\n"},
        {{"--echo=1"},
         "",
         "marlu32-cli: option --echo takes no value\n",
         "marlu32-cli: オプション --echo は値をとりません\n"},
        {{"--profile="},
         "",
         "marlu32-cli: option --profile needs a file name\n",
         "marlu32-cli: オプション --profile にはファイル名が必要です\n"},
        {{"--profile", "a.reg", "--no-profile"},
         "",
         "marlu32-cli: --profile and --no-profile exclude each other\n",
         "marlu32-cli: --profile と --no-profile は同時に指定できません\n"},
    };
    for (bool bJapanese : {false, true}) {
        Env env = kEnglish;
        if (bJapanese) env[0] = {"LC_ALL", "ja_JP.UTF-8"};
        const std::string usage = bJapanese ? "使い方: marlu32-cli [" : "usage: marlu32-cli [";
        for (const auto& row : rows) {
            auto run = Cli(row.args, row.pszInput, env);
            std::string expected = bJapanese ? row.pszJapanese : row.pszEnglish;
            // A usage error is followed by the usage.
            if (run.nExitCode == 2) {
                EXPECT_EQ(run.strErr.find(usage), expected.size()) << run.strErr;
                run.strErr.resize(std::min(run.strErr.size(), expected.size()));
            }
            EXPECT_EQ(run.strErr, expected) << row.args[0] << " " << row.pszInput;
        }
        // Where no folder can be had for the variables.
        env[3] = {"XDG_CONFIG_HOME", ""};
        env[4] = {"HOME", ""};
        EXPECT_EQ(Cli({"1"}, {}, env).strErr,
                  bJapanese ? "marlu32-cli:0: XDG_CONFIG_HOME も HOME も変数を保存するフォルダーを"
                              "指していないため、変数は保存されません\n"
                            : "marlu32-cli:0: neither XDG_CONFIG_HOME nor HOME names a folder for "
                              "the variables; they will not be saved\n");
        // Results that cannot be written (the reason is the system's).
        env = kEnglish;
        if (bJapanese) env[0] = {"LC_ALL", "ja_JP.UTF-8"};
        auto gone = RunProgramIntoPipe(MARLU_CLI, {"--no-profile", "1"}, {}, env);
        EXPECT_EQ(gone.strErr.rfind(bJapanese ? "marlu32-cli: 書き込みエラー: "
                                              : "marlu32-cli: write error: ",
                                    0),
                  0u)
            << gone.strErr;
        // The commands and the options explained, in the same language.
        auto help = Cli({"--no-profile", ":help"}, {}, env);
        EXPECT_NE(help.strOut.find(bJapanese ? "コマンド" : "Commands"), std::string::npos)
            << help.strOut;
        auto options = Cli({"--help"}, {}, env);
        EXPECT_EQ(options.strOut.rfind(usage, 0), 0u) << options.strOut;
        EXPECT_NE(options.strOut.find(bJapanese ? "終了ステータス:" : "Exit status:"),
                  std::string::npos);
    }
}
#endif

TEST(Cli, OutputBasesAndEcho)
{
    struct {
        std::vector<std::string> args;
        const char* out;
    } const rows[] = {
        {{"--base-out", "16", "255", "-1"}, "0xFF\n0xFFFFFFFFFFFFFFFF\n"},
        {{"--base-out=2", "255"}, "1111_1111\n"},
        {{"--base-in", "16", "1f", "0b11"}, "31\n3\n"},
        {{"--base-in", "2", "--base-out", "2", "101 + 1_0000"}, "1_0101\n"},
        {{"--echo", "1+2"}, "1+2 → 3\n"},
        {{"--echo", "--base-out", "16", "10+1"}, "10+1 → 0xB\n"},
        {{"--", "-pi"}, "-3.14159265358979\n"},
        {{"-5*3"}, "-15\n"},
    };
    for (const auto& row : rows) {
        auto run = Cli(row.args);
        EXPECT_EQ(run.strOut, row.out) << row.args.back();
        EXPECT_EQ(run.nExitCode, 0) << row.args.back();
    }
}

TEST(Cli, UsageErrorsExitWithTwo)
{
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--bogus"}, {"--base-in", "8", "1"}, {"--base-out"}, {"-x"},
          {"--echo=1"}}) {
        auto run = Cli(args);
        EXPECT_EQ(run.nExitCode, 2) << args[0];
        EXPECT_EQ(run.strOut, "") << args[0];
        EXPECT_NE(run.strErr.find("usage: marlu32-cli"), std::string::npos) << args[0];
    }
    auto help = Cli({"--help"});
    EXPECT_EQ(help.nExitCode, 0);
    EXPECT_NE(help.strOut.find("usage: marlu32-cli"), std::string::npos);
    // --help also says what the manual page says: where the variables are
    // kept on this system, the language, the exit status.
#ifdef _WIN32
    const char* place = "HKEY_CURRENT_USER\\Software\\Sorvane\\Marlu\\2.0\\variables-deafult";
#else
    const char* place = "$XDG_CONFIG_HOME/marlu32/registry.reg";
#endif
    for (const char* part : {place, "Language:", "Exit status:", "  2  the options were wrong"})
        EXPECT_NE(help.strOut.find(part), std::string::npos) << part;
    EXPECT_EQ(help.strErr, "");
}

TEST(Cli, ResultsDoNotFollowACommaDecimalLocale)
{
    Env german = kEnglish;
    german[0] = {"LC_ALL", "de_DE.UTF-8"};
    auto run = Cli({"1.5+1", "0.1+0.2", "1.5e3"}, {}, german);
    EXPECT_EQ(run.strOut, "2.5\n0.3\n1500\n");
    EXPECT_EQ(run.strErr, "");
    EXPECT_EQ(run.nExitCode, 0);
}

TEST(Cli, ANulByteInALineIsAStrayCharacterNotTheEnd)
{
    auto run = Cli({}, std::string("1+1\n2\0003\n", 8));
    EXPECT_EQ(run.strOut, "2\n");
    EXPECT_EQ(run.strErr, "stdin:2: syntax error\n");
    EXPECT_EQ(run.nExitCode, 1);
}

TEST(Cli, AVeryLongLineEvaluates)
{
    std::string line = "1";
    for (int i = 1; i < 200000; ++i) line += "+1";
    auto run = Cli({}, line + "\n");
    EXPECT_EQ(run.strOut, "200000\n");
    EXPECT_EQ(run.nExitCode, 0);
}

#ifdef _WIN32
// The calculator started by CreateProcessW with the three standard handles
// given (a null one: none at all), in the test's console (which it must have
// for console events) and in a process group of its own when bNewGroup.  env
// is set in the test's own environment, which the calculator inherits.
PROCESS_INFORMATION StartCliWithHandles(const std::vector<std::string>& args, HANDLE in, HANDLE out,
                                        HANDLE err, bool bNewGroup = false,
                                        const Env& env = kEnglish)
{
    for (const auto& [name, value] : env)
        SetEnvVar(name.c_str(), value.empty() ? std::nullopt : std::optional<std::string>(value));
    // Each argument quoted as the C runtime reads it back.
    std::wstring line = L"marlu32-cli";
    for (const std::string& arg : args) {
        line += L" \"";
        std::size_t nBackslashes = 0;
        for (wchar_t c : std::filesystem::path(arg).wstring()) {
            if (c == L'\\') {
                ++nBackslashes;
                continue;
            }
            line.append(c == L'"' ? nBackslashes * 2 + 1 : nBackslashes, L'\\');
            nBackslashes = 0;
            line += c;
        }
        line.append(nBackslashes * 2, L'\\');
        line += L'"';
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = err;
    for (HANDLE handle : {in, out, err})
        if (handle != nullptr)
            SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    std::wstring program = std::filesystem::path(MARLU_CLI).wstring();
    if (program.starts_with(L"/")) program = L"Z:" + program; // a build machine's path, under Wine
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE,
                        bNewGroup ? CREATE_NEW_PROCESS_GROUP : 0, nullptr, nullptr, &startup,
                        &info))
        ADD_FAILURE() << "CreateProcessW: " << GetLastError();
    for (HANDLE handle : {in, out, err})
        if (handle != nullptr) SetHandleInformation(handle, HANDLE_FLAG_INHERIT, 0);
    if (info.hThread != nullptr) CloseHandle(info.hThread);
    return info;
}

HANDLE HandleOf(int fd)
{
    return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

struct CCliOnPipes {
    PROCESS_INFORMATION process{};
    int nToCli = -1, nFromCli = -1;
};

CCliOnPipes StartCliOnPipes(const std::vector<std::string>& args, bool bNewGroup = false)
{
    int input[2], output[2];
    if (!MakePipe(input) || !MakePipe(output)) std::abort();
    HANDLE null = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    CCliOnPipes cli;
    cli.process =
        StartCliWithHandles(args, HandleOf(input[0]), HandleOf(output[1]), null, bNewGroup);
    CloseHandle(null);
    CloseFd(input[0]);
    CloseFd(output[1]);
    cli.nToCli = input[1];
    cli.nFromCli = output[0];
    return cli;
}

// Whether the pipe has bytes to read (or its writer went) within ms.
bool WaitReadable(int fd, int ms)
{
    for (int waited = 0; waited <= ms; waited += 5) {
        DWORD available = 0;
        if (!PeekNamedPipe(HandleOf(fd), nullptr, 0, nullptr, &available, nullptr) || available > 0)
            return true;
        Sleep(5);
    }
    return false;
}

// The exit code; -1 when it did not end within 10 s.
int WaitForCli(const PROCESS_INFORMATION& process)
{
    DWORD code = 0;
    bool bEnded = WaitForSingleObject(process.hProcess, 10000) == WAIT_OBJECT_0 &&
                  GetExitCodeProcess(process.hProcess, &code);
    if (!bEnded) TerminateProcess(process.hProcess, KILLED_EXIT_CODE);
    CloseHandle(process.hProcess);
    return bEnded ? static_cast<int>(code) : -1;
}

bool UnderWine()
{
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// A program ended by a console event exits with this code (a cmd.exe user
// sees "^C"), as the system's own handler ends it.
constexpr int CONSOLE_EVENT_EXIT_CODE = static_cast<int>(STATUS_CONTROL_C_EXIT);

#else
// The calculator on pipes, as another program drives it: its stdin and
// stdout are the ends the test holds; stderr goes to the file errPath, or
// to /dev/null.
struct CCliOnPipes {
    pid_t pid = -1;
    int nToCli = -1, nFromCli = -1;
};

CCliOnPipes StartCliOnPipes(const std::vector<std::string>& args, const std::string& errPath = {})
{
    int input[2], output[2];
    if (::pipe(input) != 0 || ::pipe(output) != 0) std::abort();
    std::vector<char*> argv{const_cast<char*>(MARLU_CLI)};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(input[0], 0);
        ::dup2(output[1], 1);
        ::close(input[1]);
        ::close(output[0]);
        int err = errPath.empty() ? ::open("/dev/null", O_WRONLY)
                                  : ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(err, 2);
        ::execv(MARLU_CLI, argv.data());
        ::_exit(127);
    }
    ::close(input[0]);
    ::close(output[1]);
    return {pid, input[1], output[0]};
}

#endif

// Piped input is split into lines as it was written: a CRLF file loses one
// "\r" a line (a second one is white space), a NUL byte is a stray character,
// a line of megabytes is one line, a last line needs no "\n", and ":base"
// applies from the next line on.
TEST(Cli, PipedInputIsCalculatedLineByLine)
{
    std::string huge = "1";
    for (int i = 1; i < 400000; ++i) huge += " + 1";
    struct CCase {
        const char* pszWhat;
        std::string strInput;
        std::vector<std::string> args;
        const char* pszOut;
        const char* pszErr;
        int nExitCode;
    };
    const std::vector<CCase> cases = {
        {"CRLF", "1 + 2\r\n3 * 4\r\r\n\r\n7 / 2\r\n", {}, "3\n12\n3.5\n", "", 0},
        {"NUL and invalid UTF-8",
         std::string("1+1\n2") + '\0' + "3\n\xff + 1\n4 - \xc3\n",
         {},
         "2\n",
         "stdin:2: syntax error\nstdin:3: syntax error\nstdin:4: syntax error\n",
         1},
        {"no last newline", "1 + 1\n(2 + 3) * 4", {}, "2\n20\n", "", 0},
        {"a line of megabytes", "2 * 3\n" + huge + "\n4 + 4\n", {}, "6\n400000\n8\n", "", 0},
        {"bases and echo",
         ":base in 2\n101 - 1\n:base out 16\n:base in 10\n255\n-1 % 3\n",
         {"--echo"},
         "101 - 1 → 4\n255 → 0xFF\n-1 % 3 → 0xFFFFFFFFFFFFFFFF\n",
         "",
         0},
        {"base in 16 from the start",
         "10 + 10\n:base in 10\n10 + 10\n",
         {"--base-in", "16"},
         "32\n20\n",
         "",
         0},
        {"parser lines",
         "sqrt(16) + 0x10\n1e3 + 1\n2 ** 10\n1 ? 2 : 3\n",
         {},
         "20\n1001\n1024\n2\n",
         "",
         0},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), "--no-profile");
        auto run = Cli(args, c.strInput);
        EXPECT_EQ(run.strOut, c.pszOut);
        EXPECT_EQ(run.strErr, c.pszErr);
        EXPECT_EQ(run.nExitCode, c.nExitCode);
    }
}

// A program that talks to the calculator over pipes gets each answer before
// it sends the next line.
#ifdef _WIN32
TEST(Cli, EachAnswerOverAPipeComesBeforeTheNextLine)
{
    CCliOnPipes cli = StartCliOnPipes({"--no-profile"});
    for (int i = 1; i <= 50; ++i) {
        std::string line =
            i % 10 == 0 ? "y = " + std::to_string(i) + "\n" : std::to_string(i) + " * 2 + 0.5\n";
        ASSERT_EQ(_write(cli.nToCli, line.data(), static_cast<unsigned>(line.size())),
                  static_cast<int>(line.size()));
        std::string expected =
            i % 10 == 0 ? std::to_string(i) + "\n" : std::to_string(i * 2) + ".5\n";
        std::string answer;
        while (answer.size() < expected.size()) {
            ASSERT_TRUE(WaitReadable(cli.nFromCli, 10000)) << "no answer to line " << i;
            char bytes[64];
            int got = _read(cli.nFromCli, bytes, sizeof bytes);
            ASSERT_GT(got, 0);
            answer.append(bytes, static_cast<std::size_t>(got));
        }
        EXPECT_EQ(answer, expected);
    }
    CloseFd(cli.nToCli);
    EXPECT_EQ(WaitForCli(cli.process), 0);
    CloseFd(cli.nFromCli);
}
#else
TEST(Cli, EachAnswerOverAPipeComesBeforeTheNextLine)
{
    CCliOnPipes cli = StartCliOnPipes({"--no-profile"});
    for (int i = 1; i <= 50; ++i) {
        std::string line = i % 10 == 0 ? "y = " + std::to_string(i) + "\n"
                                       : std::to_string(i) + " * 2 + 0.5\n";
        ASSERT_EQ(::write(cli.nToCli, line.data(), line.size()), static_cast<ssize_t>(line.size()));
        std::string expected = i % 10 == 0 ? std::to_string(i) + "\n"
                                           : std::to_string(i * 2) + ".5\n";
        std::string answer;
        while (answer.size() < expected.size()) {
            pollfd ready{cli.nFromCli, POLLIN, 0};
            ASSERT_EQ(::poll(&ready, 1, 10000), 1) << "no answer to line " << i;
            char bytes[64];
            ssize_t got = ::read(cli.nFromCli, bytes, sizeof bytes);
            ASSERT_GT(got, 0);
            answer.append(bytes, static_cast<std::size_t>(got));
        }
        EXPECT_EQ(answer, expected);
    }
    ::close(cli.nToCli);
    int status = 0;
    ::waitpid(cli.pid, &status, 0);
    ::close(cli.nFromCli);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}
#endif

} // namespace

namespace {

CProcessResult Script(const std::string& input, std::vector<std::string> args = {})
{
    args.insert(args.begin(), "--no-profile");
    return Cli(args, input);
}

TEST(CliCommands, DefinedExpressionsAreRecomputedAfterEveryCalculation)
{
    auto run = Script("x = 2\n:def y x * 10\ny\nx = 3\ny\n:def z\n:vars expr\n");
    EXPECT_EQ(run.strOut, "2\n20\n3\n30\n"
                          "_result\t0\t\ne\t2\t\npi\t2\t\nx\t1\t\ny\t3\tx * 10\nz\t3\t\n");
    EXPECT_EQ(run.strErr, "");
    EXPECT_EQ(run.nExitCode, 0);
}

TEST(CliCommands, DefinitionChecksShowTheDialogsMessages)
{
    const std::string longest(1023, 'n'); // the lexer's limit
    auto run = Script(":def\n:def pi 1\n:def _result 1\n:def 1x 2\n:def a-b 2\n:def c c + 1\n"
                      ":def d d = 1\n:def f 1 +\n:def PI 2\n:def " + longest + "n 1\n:def " + longest +
                      " 3\n" + longest + " + 1\n:def t 1\t+ 2\n:vars expr\n");
    EXPECT_EQ(run.strOut, "4\n_result\t0\t\ne\t2\t\n" + longest + "\t3\t3\nPI\t3\t2\npi\t2\t\nt\t3\t1\\t+ 2\n");
    EXPECT_EQ(run.strErr, "stdin:1: Name of variable must be specified\n"
                          "stdin:2: Cannot define expression to reserved variable\n"
                          "stdin:3: Cannot define expression to reserved variable\n"
                          "stdin:4: Name of variable is somewhat illegal\n"
                          "stdin:5: Name of variable is somewhat illegal\n"
                          "stdin:6: c: Expression is cyclic\n"
                          "stdin:7: d: Cannot execute assignment within expression definition\n"
                          "stdin:8: f: syntax error\n"
                          "stdin:10: Name is too long (at most 1023 characters)\n");
    EXPECT_EQ(run.nExitCode, 1);
}

TEST(CliCommands, VariablesAreListedInTheListOrderInEachForm)
{
    const std::string setup = "B = 2\nX = 255\na = -1\n";
    struct {
        const char* command;
        const char* rows;
    } const rows[] = {
        {":vars", "_result\t0\t-1\na\t1\t-1\nB\t1\t2\ne\t2\t2.71828182845905\npi\t2\t3.14159265358979\n"
                  "X\t1\t255\n"},
        {":vars hex", "_result\t0\t0xFFFFFFFFFFFFFFFF\na\t1\t0xFFFFFFFFFFFFFFFF\nB\t1\t0x2\ne\t2\t0x2\n"
                      "pi\t2\t0x3\nX\t1\t0xFF\n"},
        {":vars bin", "_result\t0\t-1\na\t1\t-1\nB\t1\t10\ne\t2\t10\npi\t2\t11\nX\t1\t1111_1111\n"},
    };
    for (const auto& row : rows) {
        auto run = Script(setup + row.command + "\n");
        EXPECT_EQ(run.strOut, std::string("2\n255\n-1\n") + row.rows) << row.command;
        EXPECT_EQ(run.nExitCode, 0) << row.command;
    }
}

TEST(CliCommands, DeletingKeepsValuesUntilTheNextCalculation)
{
    auto run = Script("x = 4\n:def d x + 1\n:del x\n:vars\n0\n:vars\n:del pi\n:del nothing\n:delall\n:vars\n");
    EXPECT_EQ(run.strOut, "4\n"
                          "_result\t0\t4\nd\t3\t5\ne\t2\t2.71828182845905\npi\t2\t3.14159265358979\n"
                          "0\n"
                          "_result\t0\t0\nd\t3\t1\ne\t2\t2.71828182845905\npi\t2\t3.14159265358979\n"
                          "_result\t0\t0\ne\t2\t2.71828182845905\npi\t2\t3.14159265358979\n");
    EXPECT_EQ(run.strErr, "stdin:7: Reserved variables cannot be deleted\n"
                          "stdin:8: no variable named nothing\n");
    EXPECT_EQ(run.nExitCode, 1);
}

TEST(CliCommands, BasesChangeBetweenLines)
{
    auto run = Script(":base in 16\nff + 0x0\n1f\n:base out 2\n1f\n:base out 16\n-1\n:base in 8\n:base\n");
    EXPECT_EQ(run.strOut, "0\n31\n1_1111\n0xFFFFFFFFFFFFFFFF\n");
    EXPECT_EQ(run.strErr, "stdin:8: usage: :base in|out 2|10|16\nstdin:9: usage: :base in|out 2|10|16\n");
}

TEST(CliCommands, UnknownCommandsAndHelp)
{
    auto run = Script(":help\n:frobnicate\n: \n");
    EXPECT_NE(run.strOut.find(":def NAME EXPR"), std::string::npos);
    EXPECT_EQ(run.strErr, "stdin:2: unknown command :frobnicate (try :help)\n"
                          "stdin:3: unknown command : (try :help)\n");
    EXPECT_EQ(run.nExitCode, 1);
}

} // namespace

namespace {

// A hive file of its own for one test.
class CliProfile : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_strFolder = ScratchFolder() + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(m_strFolder);
        std::filesystem::create_directories(m_strFolder);
        m_strHive = m_strFolder + "/hive.reg";
    }
    CProcessResult Run(const std::string& input, std::vector<std::string> args = {})
    {
        args.insert(args.begin(), {"--profile", m_strHive});
        return Cli(args, input);
    }

    std::string m_strFolder, m_strHive;
};

TEST_F(CliProfile, VariablesAndDefinitionsSurviveFromOneRunToTheNext)
{
    auto first = Run("x = 1.5\n:def y x * 2\n");
    EXPECT_EQ(first.nExitCode, 0);
    EXPECT_EQ(first.strErr, "");
    std::string hive = ReadFileBytes(m_strHive);
    EXPECT_EQ(hive.rfind("REGEDIT4\r\n", 0), 0u);
    EXPECT_NE(hive.find("[HKEY_CURRENT_USER\\Software\\Sorvane\\Marlu\\2.0\\variables-deafult]"),
              std::string::npos);
    EXPECT_NE(hive.find("\"var-0\"=hex:00,00,00,00,00,00,f8,3f"), std::string::npos);
    EXPECT_NE(hive.find("\"var-1\"=\"x * 2\""), std::string::npos);

    auto second = Run("y\nx = 4\n:vars\n");
    EXPECT_EQ(second.strOut, "3\n4\n_result\t0\t4\ne\t2\t2.71828182845905\npi\t2\t3.14159265358979\n"
                             "x\t1\t4\ny\t3\t8\n");
    auto third = Run(":delall\n");
    auto fourth = Run(":vars\n");
    EXPECT_EQ(fourth.strOut, "_result\t0\t0\ne\t2\t2.71828182845905\npi\t2\t3.14159265358979\n");
}

// A definition keeps the input base it was made under, in this run and the
// next: "1f" under base 16 stays 31 when the base is 10 again.
TEST_F(CliProfile, ADefinitionKeepsTheInputBaseItWasMadeUnder)
{
    auto first = Run(":base in 16\n:def h 1f + 1\n:base in 10\n2\nh\n:base in 2\n:def b 101\n"
                     ":base in 10\n3\nb\n");
    EXPECT_EQ(first.strOut, "2\n32\n3\n5\n");
    EXPECT_EQ(first.strErr, "");
    EXPECT_EQ(first.nExitCode, 0);
    std::string hive = ReadFileBytes(m_strHive);
    for (const char* entry : {"\"name-var-(\\d+)\"=\"h\"\r\n\"base-in-\\1\"=dword:00000010",
                              "\"name-var-(\\d+)\"=\"b\"\r\n\"base-in-\\1\"=dword:00000002"})
        EXPECT_TRUE(std::regex_search(hive, std::regex(entry))) << entry << "\n" << hive;
    auto second = Run("h\nb\n");
    EXPECT_EQ(second.strOut, "32\n5\n");
    EXPECT_EQ(second.strErr, "");
    EXPECT_EQ(second.nExitCode, 0);
}

// Names and texts that a profile brought in may hold blanks, TABs, line
// breaks and backslashes: :vars escapes them, so that each line is one
// variable of three TAB-separated fields, and :del takes a name as :vars
// writes it, blanks included.
TEST_F(CliProfile, AnyStoredNameIsListedOnOneLineAndCanBeDeleted)
{
    WriteFileBytes(
        m_strHive,
        "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Sorvane\\Marlu\\2.0\\variables-deafult]\r\n"
        "\"00-summary\"=dword:00000004\r\n"
        "\"name-var-0\"=\"my var\"\r\n\"var-0\"=hex:00,00,00,00,00,00,f0,3f\r\n"
        "\"name-var-1\"=\"tab\tname\"\r\n\"var-1\"=hex:00,00,00,00,00,00,00,40\r\n"
        "\"name-var-2\"=\"back\\\\slash\"\r\n\"type-var-2\"=dword:00000001\r\n"
        "\"var-2\"=hex(1):31,20,2b,0a,09,32,5c,00\r\n"                  // "1 +\n\t2\\"
        "\"name-var-3\"=hex(1):6c,69,6e,65,0a,62,72,65,61,6b,0d,00\r\n" // "line\nbreak\r"
        "\"var-3\"=hex:00,00,00,00,00,00,08,40\r\n");
    auto run = Run(":vars expr\n:vars\n:del my var\n:del tab\\tname\n:del back\\\\slash\n"
                   ":del line\\nbreak\\r\n:del nothing here\n:vars\n");
    EXPECT_EQ(run.strOut, "_result\t0\t\nback\\\\slash\t3\t1 +\\n\\t2\\\\\ne\t2\t\nline\\nbreak\\r\t1\t\n"
                          "my var\t1\t\npi\t2\t\ntab\\tname\t1\t\n"
                          "_result\t0\t0\nback\\\\slash\t3\t0\ne\t2\t2.71828182845905\nline\\nbreak\\r\t1\t3\n"
                          "my var\t1\t1\npi\t2\t3.14159265358979\ntab\\tname\t1\t2\n"
                          "_result\t0\t0\ne\t2\t2.71828182845905\npi\t2\t3.14159265358979\n");
    EXPECT_EQ(run.strErr.substr(run.strErr.find("stdin:")), "stdin:7: no variable named nothing here\n");
}

// A name is taken exactly as :vars writes it: blanks at its ends are part of
// it, so :vars writes them as \s, and :del reads a name so written back (or
// typed as it is).  Each row stores the names, lists them and deletes one.
TEST_F(CliProfile, BlanksAtTheEndsOfANameAreEscapedAndKeptByDel)
{
    struct {
        std::vector<std::string> names; // stored
        const char* listed;             // as :vars lists them, without the reserved ones
        const char* del;                // the :del line
        const char* left;               // the names left, as :vars lists them
    } const rows[] = {
        {{" lead", "lead"}, "lead \\slead", ":del \\slead", "lead"},
        {{"trail ", "trail"}, "trail trail\\s", ":del trail\\s", "trail"},
        {{"trail ", "trail"}, "trail trail\\s", ":del trail ", "trail"},
        {{"trail ", "trail"}, "trail trail\\s", ":del trail", "trail\\s"},
        {{"  two  ", "two"}, "two \\s\\stwo\\s\\s", ":del \\s\\stwo\\s\\s", "two"},
        {{"in side", " in side "}, "in side \\sin side\\s", ":del in side", "\\sin side\\s"},
        {{"\\s", " "}, "\\s \\\\s", ":del \\\\s", "\\s"},
        {{" "}, "\\s", ":del  ", ""},
    };
    for (const auto& row : rows) {
        std::string hive = "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Sorvane\\Marlu\\2.0\\"
                           "variables-deafult]\r\n\"00-summary\"=dword:0000000" +
                           std::to_string(row.names.size()) + "\r\n";
        for (std::size_t i = 0; i < row.names.size(); ++i) {
            std::string stored;
            for (char c : row.names[i])
                stored += c == '\\' ? "\\\\" : std::string(1, c);
            hive += "\"name-var-" + std::to_string(i) + "\"=\"" + stored + "\"\r\n\"var-" +
                    std::to_string(i) + "\"=hex:00,00,00,00,00,00,f0,3f\r\n";
        }
        WriteFileBytes(m_strHive, hive);
        auto names = [](const std::string& list) {
            std::string found;
            for (std::size_t at = 0; at < list.size();) {
                std::size_t end = list.find('\n', at);
                std::string name = list.substr(at, list.find('\t', at) - at);
                if (name != "_result" && name != "e" && name != "pi")
                    found += (found.empty() ? "" : " ") + name;
                at = end + 1;
            }
            return found;
        };
        auto run = Run(std::string(":vars\n") + row.del + "\n:vars\n");
        std::size_t half = run.strOut.find("_result", 1);
        EXPECT_EQ(names(run.strOut.substr(0, half)), row.listed) << row.del;
        EXPECT_EQ(names(run.strOut.substr(half)), row.left) << row.del;
        EXPECT_EQ(run.strErr, "") << row.del;
        EXPECT_EQ(run.nExitCode, 0) << row.del;
    }
    // A name that is not there is named as :vars would write it.
    auto missing = Run(":del  nothing \n");
    EXPECT_EQ(missing.strErr, "stdin:1: no variable named \\snothing\\s\n");
}

#ifndef _WIN32 // Windows keeps the variables in the registry unless --profile names a file
TEST_F(CliProfile, TheDefaultHiveFollowsXdgConfigHomeThenHome)
{
    Env env = kEnglish;
    env[3] = {"XDG_CONFIG_HOME", m_strFolder + "/xdg"};
    env[4] = {"HOME", m_strFolder + "/home"};
    EXPECT_EQ(Cli({"a = 1"}, {}, env).nExitCode, 0);
    EXPECT_TRUE(std::filesystem::exists(m_strFolder + "/xdg/marlu32/registry.reg"));
    env[3] = {"XDG_CONFIG_HOME", ""};
    EXPECT_EQ(Cli({"b = 2"}, {}, env).nExitCode, 0);
    EXPECT_TRUE(std::filesystem::exists(m_strFolder + "/home/.config/marlu32/registry.reg"));
    env[3] = {"XDG_CONFIG_HOME", "relative/dir"}; // not absolute: ignored
    EXPECT_EQ(Cli({"b"}, {}, env).strOut, "2\n");
}
#endif

TEST_F(CliProfile, NoProfileReadsAndWritesNothing)
{
    Run("kept = 7\n");
    auto run = Cli({"--no-profile", "kept", "other = 1"});
    EXPECT_EQ(run.strOut, "0\n1\n");
    EXPECT_EQ(Run("other\nkept\n").strOut, "0\n7\n");
    EXPECT_EQ(Cli({"--no-profile", "--profile", m_strHive, "1"}).nExitCode, 2);
}

TEST_F(CliProfile, SettingsAndOtherProgramsKeysAreLeftAlone)
{
    const std::string before =
        "REGEDIT4\r\n\r\n"
        "[HKEY_CURRENT_USER\\Software\\Other\\Tool]\r\n\"Colour\"=\"blue\"\r\n\r\n"
        "[HKEY_CURRENT_USER\\Software\\Sorvane\\Marlu\\2.0\\Settings]\r\n"
        "\"Base in\"=dword:00000010\r\n\"Base out\"=dword:00000002\r\n"
        "\"WindowPos\"=\"0,1,-1,-1,-1,-1,10,20,300,400\"\r\n";
    WriteFileBytes(m_strHive, before);
    auto run = Run("10\n");
    EXPECT_EQ(run.strOut, "10\n"); // the window's bases are not the terminal's
    std::string after = ReadFileBytes(m_strHive);
    for (const char* line : {"\"Colour\"=\"blue\"", "\"Base in\"=dword:00000010", "\"Base out\"=dword:00000002",
                             "\"WindowPos\"=\"0,1,-1,-1,-1,-1,10,20,300,400\""})
        EXPECT_NE(after.find(line), std::string::npos) << line;
}

// Each message names the stored expression it is about (escaped as :vars
// writes names), so that it can be found among a thousand.
TEST_F(CliProfile, StoredExpressionsThatFailAreReportedAtTheirFileByNameAndKept)
{
    WriteFileBytes(
        m_strHive,
        "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Sorvane\\Marlu\\2.0\\variables-deafult]\r\n"
        "\"00-summary\"=dword:00000004\r\n"
        "\"name-var-0\"=\"loop\"\r\n\"type-var-0\"=dword:00000001\r\n\"var-0\"=\"loop + 1\"\r\n"
        "\"name-var-1\"=\"ok\"\r\n\"type-var-1\"=dword:00000001\r\n\"var-1\"=\"6 * 7\"\r\n"
        "\"name-var-2\"=\"bad\ttab\"\r\n\"type-var-2\"=dword:00000001\r\n\"var-2\"=\"0b2\"\r\n"
        "\"name-var-3\"=\"sets\"\r\n\"type-var-3\"=dword:00000001\r\n\"var-3\"=\"ok = 1\"\r\n");
    auto run = Run("ok\n1 +\n");
    EXPECT_EQ(run.strOut, "42\n");
    EXPECT_EQ(run.strErr, m_strHive + ":0: loop: Expression is cyclic\n" +
                              m_strHive + ":0: bad\\ttab: bad hexadecimal or binary number\n" +
                              m_strHive + ":0: bad\\ttab: syntax error\n" +
                              m_strHive + ":0: sets: Cannot execute assignment within expression definition\n"
                              "stdin:2: syntax error\n");
    EXPECT_EQ(run.nExitCode, 1);
    std::string hive = ReadFileBytes(m_strHive);
    for (const char* text : {"\"loop + 1\"", "\"0b2\"", "\"ok = 1\""})
        EXPECT_NE(hive.find(text), std::string::npos) << text;
}

TEST_F(CliProfile, AHiveThatCannotBeWrittenFailsTheRun)
{
    auto run = Cli({"--profile", "/dev/null/hive.reg", "x = 1 + 1"});
    EXPECT_EQ(run.strOut, "2\n");
    EXPECT_NE(run.strErr.find("/dev/null/hive.reg:0: The settings could not be saved to /dev/null/hive.reg: "),
              std::string::npos)
        << run.strErr;
    EXPECT_EQ(run.nExitCode, 1);
}

// Results that cannot be written: the run says so on stderr, as standard
// tools do, exits 1 and still saves the variables of the lines it ran.
#ifdef _WIN32
TEST_F(CliProfile, AWriteErrorOfTheResultsIsReportedAndTheVariablesSaved)
{
    const std::string outPath = m_strFolder + "/out.txt", errPath = m_strFolder + "/err.txt";
    WriteFileBytes(outPath, "");
    auto open = [](const std::string& path, DWORD access) {
        return CreateFileW(std::filesystem::path(path).wstring().c_str(), access,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           access == GENERIC_READ ? OPEN_EXISTING : CREATE_ALWAYS, 0, nullptr);
    };
    struct {
        const char* pszWhat;
        bool bReadOnlyOut; // else no stdout at all
        bool bInput;       // else no stdin either
        const char* pszError;
    } const rows[] = {
        {"stdout opened for reading only", true, true, "Bad file descriptor"},
        {"no stdout", false, true, "Bad file descriptor"},
        {"no stdin and no stdout", false, false, "Bad file descriptor"},
    };
    int n = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.pszWhat);
        std::string value = std::to_string(++n);
        HANDLE in = row.bInput ? open(outPath, GENERIC_READ) : nullptr;
        HANDLE out = row.bReadOnlyOut ? open(outPath, GENERIC_READ) : nullptr;
        HANDLE err = open(errPath, GENERIC_WRITE);
        auto cli =
            StartCliWithHandles({"--profile", m_strHive, "x = " + value, ":help"}, in, out, err);
        for (HANDLE handle : {in, out, err})
            if (handle != nullptr) CloseHandle(handle);
        EXPECT_EQ(WaitForCli(cli), 1);
        EXPECT_EQ(ReadFileBytes(errPath),
                  std::string("marlu32-cli: write error: ") + row.pszError + "\n");
        EXPECT_EQ(Run("x\n").strOut, value + "\n");
    }
    for (const char* option : {"--help", "--version"}) {
        HANDLE out = open(outPath, GENERIC_READ), err = open(errPath, GENERIC_WRITE);
        auto cli = StartCliWithHandles({option}, nullptr, out, err);
        CloseHandle(out);
        CloseHandle(err);
        EXPECT_EQ(WaitForCli(cli), 1) << option;
        EXPECT_EQ(ReadFileBytes(errPath), "marlu32-cli: write error: Bad file descriptor\n")
            << option;
    }
}
#else
TEST_F(CliProfile, AWriteErrorOfTheResultsIsReportedAndTheVariablesSaved)
{
    struct {
        const char* pszRedirection;
        const char* pszError;
    } const rows[] = {
        {"> /dev/full", "No space left on device"},
        {">&-", "Bad file descriptor"}, // stdout closed
        {">&- <&- 2>/dev/null", nullptr}, // every standard descriptor but an empty stderr
    };
    int n = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.pszRedirection);
        std::string value = std::to_string(++n);
        auto run = RunProgram("/bin/sh",
                              {"-c", std::string("exec \"$0\" \"$@\" ") + row.pszRedirection, MARLU_CLI,
                               "--profile", m_strHive, "x = " + value, ":help"},
                              {}, kEnglish);
        EXPECT_EQ(run.nExitCode, 1);
        if (row.pszError != nullptr) {
            EXPECT_EQ(run.strErr, std::string("marlu32-cli: write error: ") + row.pszError + "\n");
        }
        EXPECT_EQ(Run("x\n").strOut, value + "\n");
    }
    for (const char* option : {"--help", "--version"}) {
        auto run = RunProgram("/bin/sh", {"-c", "exec \"$0\" \"$@\" > /dev/full", MARLU_CLI, option},
                              {}, kEnglish);
        EXPECT_EQ(run.nExitCode, 1) << option;
        EXPECT_EQ(run.strErr, "marlu32-cli: write error: No space left on device\n") << option;
    }
}
#endif

// A reader of the results that goes away (a pipe into "true", "head -c0" or
// "head -1") ends the run like the end of the input: the calculator stops
// reading, saves what the lines it ran assigned, says why and exits 1,
// instead of dying of SIGPIPE.
TEST_F(CliProfile, AReaderThatGoesAwayEndsTheRunLikeTheEndOfInput)
{
    const std::string brokenPipe = "marlu32-cli: write error: Broken pipe\n";
    auto gone = RunProgramIntoPipe(MARLU_CLI, {"--profile", m_strHive, "x = 5", ":vars"}, {}, kEnglish);
    EXPECT_EQ(gone.nExitCode, 1);
    EXPECT_EQ(gone.strErr, brokenPipe);
    EXPECT_EQ(Run("x\n").strOut, "5\n");

    std::string input;
    for (int i = 1; i <= 20000; ++i) input += "v" + std::to_string(i) + " = " + std::to_string(i) + "\n";
    auto headOne = [](int readEnd) { // reads the first line, then goes away
        char c = 0;
        while (::read(readEnd, &c, 1) == 1 && c != '\n') {
        }
        ::close(readEnd);
    };
    std::filesystem::remove(m_strHive);
    auto run = RunProgramIntoPipe(MARLU_CLI, {"--profile", m_strHive}, input, kEnglish, headOne);
    EXPECT_EQ(run.nExitCode, 1);
    EXPECT_EQ(run.strErr, brokenPipe);
    EXPECT_EQ(Run("v1\n").strOut, "1\n");
}

#ifndef _WIN32 // a Windows console of the test's own would be a pseudo console
// The calculator on a terminal of its own (a pseudo-terminal): keys typed
// and the screen's bytes, as a user at a terminal sees them.
class CCliOnTerminal {
public:
    explicit CCliOnTerminal(const std::vector<std::string>& args)
        : m_program(Arguments(args), [] {
              for (const auto& [name, value] : kEnglish) {
                  if (value.empty())
                      ::unsetenv(name.c_str());
                  else
                      ::setenv(name.c_str(), value.c_str(), 1);
              }
              ::setenv("TERM", "dumb", 1);
          })
    {
    }
    // Types keys once the line editor reads keys one by one: a key typed
    // while the terminal is still in line mode, between the prompt and the
    // editor's first read, is the terminal's (Ctrl-D would be its end of
    // line), as for any program that uses libedit.
    void Type(const std::string& keys) { m_program.Type(keys, 10000); }
    // Reads the screen until it shows text after what was read before; false
    // after 10 s without it.
    bool WaitFor(const std::string& text) { return m_program.WaitFor(text, 10000, {}); }
    // The wait status; -1 when it did not end within 10 s.
    int Wait() { return m_program.Wait(10000); }
    void Signal(int signal) { m_program.Signal(signal); }
    // The bytes shown so far, control characters written as \xNN.
    std::string Screen() const
    {
        std::string shown;
        for (char c : m_program.Bytes()) {
            if (static_cast<unsigned char>(c) >= 0x20 || c == '\n') {
                shown += c;
            } else {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned char>(c));
                shown += escape;
            }
        }
        return shown;
    }

private:
    static std::vector<std::string> Arguments(const std::vector<std::string>& args)
    {
        std::vector<std::string> argv{MARLU_CLI};
        argv.insert(argv.end(), args.begin(), args.end());
        return argv;
    }

    CTerminalProgram m_program;
};

// At the prompt, Ctrl-C discards the line being typed and shows a new
// prompt, as bash, python and bc do; it does not end the session.  Ctrl-D
// or :quit ends it, and the variables are saved.
TEST_F(CliProfile, CtrlCAtThePromptDiscardsTheLineAndCtrlDOrQuitEnds)
{
    for (const char* ending : {"\x04", ":quit\r"}) {
        SCOPED_TRACE(ending[0] == ':' ? ":quit" : "Ctrl-D");
        std::filesystem::remove(m_strHive);
        CCliOnTerminal terminal({"--profile", m_strHive});
        ASSERT_TRUE(terminal.WaitFor("marlu> ")) << terminal.Screen();
        terminal.Type("x = 1\r");
        ASSERT_TRUE(terminal.WaitFor("1\r\nmarlu> ")) << terminal.Screen();
        terminal.Type("12 + 3");
        ASSERT_TRUE(terminal.WaitFor("12 + 3")) << terminal.Screen();
        terminal.Type("\x03"); // Ctrl-C
        ASSERT_TRUE(terminal.WaitFor("^C\r\nmarlu> ")) << terminal.Screen();
        terminal.Type("\x03"); // on an empty line too
        ASSERT_TRUE(terminal.WaitFor("^C\r\nmarlu> ")) << terminal.Screen();
        terminal.Type("y = x + 1\r");
        ASSERT_TRUE(terminal.WaitFor("2\r\nmarlu> ")) << terminal.Screen();
        terminal.Type(ending);
        int status = terminal.Wait();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << terminal.Screen();
        EXPECT_EQ(terminal.Screen().find("15"), std::string::npos) << terminal.Screen();
        EXPECT_EQ(Run("x\ny\n").strOut, "1\n2\n");
    }
}

// SIGTERM and SIGHUP at the prompt end the session as they end piped input:
// the variables are saved and the calculator dies of the signal.
TEST_F(CliProfile, ATerminatingSignalAtThePromptSavesAndEnds)
{
    for (int signal : {SIGTERM, SIGHUP}) {
        std::filesystem::remove(m_strHive);
        CCliOnTerminal terminal({"--profile", m_strHive});
        ASSERT_TRUE(terminal.WaitFor("marlu> ")) << terminal.Screen();
        terminal.Type("z = 3\r");
        ASSERT_TRUE(terminal.WaitFor("3\r\nmarlu> ")) << terminal.Screen();
        terminal.Signal(signal);
        int status = terminal.Wait();
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << signal << " " << status;
        EXPECT_EQ(Run("z\n").strOut, "3\n") << signal;
    }
}

// A script that runs the calculator at its terminal, without job control,
// shares its process group: a signal sent to the calculator alone ends the
// calculator alone (the script goes on), and the line being typed, which
// Enter did not end, is not calculated.
TEST_F(CliProfile, ASignalAtThePromptEndsTheCalculatorAloneAndNotTheLineBeingTyped)
{
    for (int signal : {SIGTERM, SIGHUP}) {
        std::filesystem::remove(m_strHive);
        const std::string script =
            "echo \"shell=$$\"; '" MARLU_CLI "' --profile '" + m_strHive + "'; echo \"after=$?\"";
        CTerminalProgram shell({"/bin/sh", "-c", script}, [] {
            for (const auto& [name, value] : kEnglish)
                value.empty() ? ::unsetenv(name.c_str()) : ::setenv(name.c_str(), value.c_str(), 1);
            ::setenv("TERM", "dumb", 1);
        });
        ASSERT_TRUE(shell.WaitFor("marlu> ", 10000, {})) << shell.Bytes();
        std::size_t at = shell.Bytes().find("shell=");
        ASSERT_NE(at, std::string::npos) << shell.Bytes();
        const std::string shellPid = std::to_string(std::atoi(shell.Bytes().c_str() + at + 6));
        std::istringstream children(
            ReadFileBytes("/proc/" + shellPid + "/task/" + shellPid + "/children"));
        pid_t cli = 0;
        ASSERT_TRUE(children >> cli) << shellPid;
        shell.Type("x = 5\r", 10000);
        ASSERT_TRUE(shell.WaitFor("5\r\nmarlu> ", 10000, {})) << shell.Bytes();
        shell.Type("x = 12", 10000);
        ASSERT_TRUE(shell.WaitFor("x = 12", 10000, {})) << shell.Bytes();
        ::kill(cli, signal);
        EXPECT_TRUE(shell.WaitFor("after=" + std::to_string(128 + signal), 10000, {}))
            << signal << " " << shell.Bytes();
        int status = shell.Wait(10000);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << signal << " " << status;
        EXPECT_EQ(Run("x\n").strOut, "5\n") << signal;
    }
}
#endif

// :quit ends a run of arguments or piped input there, as its end does.
TEST(CliCommands, QuitEndsTheRunThere)
{
    auto arguments = Cli({"--no-profile", "1", ":quit", "2"});
    EXPECT_EQ(arguments.strOut, "1\n");
    EXPECT_EQ(arguments.nExitCode, 0);
    for (bool bEcho : {false, true}) {
        std::vector<std::string> args{"--no-profile"};
        if (bEcho) args.emplace_back("--echo");
        auto piped = Cli(args, "3\n:quit\n4\n");
        EXPECT_EQ(piped.strOut, bEcho ? "3 → 3\n" : "3\n") << bEcho;
        EXPECT_EQ(piped.nExitCode, 0) << bEcho;
    }
    EXPECT_EQ(Cli({"--no-profile", ":quit now"}).nExitCode, 1); // takes no argument
}

#ifdef _WIN32
// A console handler that keeps the test itself running through the events it
// sends to the calculator.
BOOL WINAPI KeepRunning(DWORD)
{
    return TRUE;
}

// Starts the calculator on pipes in the test's console, feeds it a line, and
// ends it with a console event once it has answered and waits for the next
// one: Ctrl+C to every program of the console, Ctrl+Break to the
// calculator's own process group, as Windows lets each be sent.
TEST_F(CliProfile, AConsoleEventStillSavesTheVariables)
{
    // A console of the test's own, whose events reach no other program.
    FreeConsole();
    ASSERT_TRUE(AllocConsole()) << GetLastError();
    SetConsoleCtrlHandler(KeepRunning, TRUE);
    struct {
        const char* pszName;
        DWORD nEvent;
        bool bNewGroup;
    } const rows[] = {{"ctrlc", CTRL_C_EVENT, false}, {"ctrlbreak", CTRL_BREAK_EVENT, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.pszName);
        CCliOnPipes cli = StartCliOnPipes({"--profile", m_strHive}, row.bNewGroup);
        std::string line = std::string(row.pszName) + " = 7\n";
        ASSERT_EQ(_write(cli.nToCli, line.data(), static_cast<unsigned>(line.size())),
                  static_cast<int>(line.size()));
        char answer[64] = {};
        int got = _read(cli.nFromCli, answer, sizeof answer - 1); // answered before it waits again
        EXPECT_EQ(std::string(answer, got > 0 ? static_cast<std::size_t>(got) : 0), "7\n");
        bool bSent =
            GenerateConsoleCtrlEvent(row.nEvent, row.bNewGroup ? cli.process.dwProcessId : 0);
        if (!bSent && UnderWine() && row.nEvent == CTRL_BREAK_EVENT) {
            // Wine 8 sends no Ctrl+Break (ERROR_INVALID_HANDLE), nor any event
            // to one process group; on Windows this row must pass.
            std::cout << "Wine cannot send Ctrl+Break: error " << GetLastError() << "\n";
            TerminateProcess(cli.process.hProcess, KILLED_EXIT_CODE);
            WaitForCli(cli.process);
            CloseFd(cli.nToCli);
            CloseFd(cli.nFromCli);
            continue;
        }
        EXPECT_TRUE(bSent) << GetLastError();
        EXPECT_EQ(WaitForCli(cli.process), CONSOLE_EVENT_EXIT_CODE);
        CloseFd(cli.nToCli);
        CloseFd(cli.nFromCli);
        EXPECT_EQ(Run(std::string(row.pszName) + "\n").strOut, "7\n");
    }
    SetConsoleCtrlHandler(KeepRunning, FALSE);
}
#else
// Starts the calculator on pipes, feeds it a line, and ends it with a signal
// once it has answered and waits for the next one.
TEST_F(CliProfile, ATerminatingSignalStillSavesTheVariables)
{
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        CCliOnPipes cli = StartCliOnPipes({"--profile", m_strHive});
        std::string line = "s" + std::to_string(signal) + " = " + std::to_string(signal) + "\n";
        ASSERT_EQ(::write(cli.nToCli, line.data(), line.size()), static_cast<ssize_t>(line.size()));
        char answer[64] = {};
        ssize_t got = ::read(cli.nFromCli, answer, sizeof answer - 1); // answered before it waits again
        ::kill(cli.pid, signal);
        int status = 0;
        ::waitpid(cli.pid, &status, 0);
        ::close(cli.nToCli);
        ::close(cli.nFromCli);
        EXPECT_EQ(std::string(answer, got > 0 ? static_cast<std::size_t>(got) : 0), std::to_string(signal) + "\n");
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << signal;
        auto check = Run("s" + std::to_string(signal) + "\n");
        EXPECT_EQ(check.strOut, std::to_string(signal) + "\n") << signal;
    }
}

// A line is a line once its line break (or the end of the input) has come:
// a signal while the writer is in the middle of one drops what came of it,
// says so, and saves what the lines before it did.  Each fragment comes in
// the same write as the line before it, so the calculator has read it when
// it answers that line.
TEST_F(CliProfile, ASignalDropsTheUnfinishedLastLine)
{
    const std::string errPath = m_strFolder + "/stderr";
    struct {
        int nSignal;
        const char* pszFragment;
    } const rows[] = {
        {SIGTERM, "x = 12"},  {SIGINT, "x = 12"}, {SIGHUP, "x = 12"},
        {SIGTERM, ":delall"}, {SIGHUP, ":del x"},
    };
    for (const auto& row : rows) {
        std::filesystem::remove(m_strHive);
        CCliOnPipes cli = StartCliOnPipes({"--profile", m_strHive}, errPath);
        std::string input = std::string("y = 1\nx = 5\n") + row.pszFragment;
        ASSERT_EQ(::write(cli.nToCli, input.data(), input.size()),
                  static_cast<ssize_t>(input.size()));
        std::string answers;
        while (answers != "1\n5\n") {
            char buffer[64];
            ssize_t got = ::read(cli.nFromCli, buffer, sizeof buffer);
            if (got <= 0) break;
            answers.append(buffer, static_cast<std::size_t>(got));
        }
        ::kill(cli.pid, row.nSignal);
        int status = 0;
        ::waitpid(cli.pid, &status, 0);
        char rest[64];
        ssize_t more = ::read(cli.nFromCli, rest, sizeof rest);
        ::close(cli.nToCli);
        ::close(cli.nFromCli);
        EXPECT_EQ(answers, "1\n5\n") << row.pszFragment;
        EXPECT_EQ(more, 0) << row.pszFragment;
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == row.nSignal) << row.pszFragment;
        EXPECT_EQ(ReadFileBytes(errPath), "stdin:3: the unfinished last line was not calculated "
                                          "(its line break had not come)\n")
            << row.pszFragment;
        EXPECT_EQ(Run("x\ny\n").strOut, "5\n1\n") << row.pszFragment;
    }
}

#endif

} // namespace
