// One table of terminal calculator runs through the Linux program and through
// the Windows one under Wine: the same stdout, stderr and exit status byte
// for byte, and the same profile file afterwards.  Both programs are built
// from the same sources; what may differ is only what the system gives them
// (their C runtime, the console, the file layer under the hive), and this
// shows that none of it reaches the output.
//
// The mathematical functions come from each system's C runtime (under Wine,
// Wine's own math library); at the 15 digits printed the values below agree,
// which a real Windows may not do in the last digit.  The hard arguments
// (multiples of pi, huge and subnormal ones, the Bessel functions far out)
// are also checked against their true values, and the NaNs of arguments
// outside a function's domain print with glibc's sign on both.
//
// Left out, because the two systems must differ there: the reasons of file
// errors (strerror and the Win32 texts), the default profile (XDG folders on
// Linux, the registry on Windows), --help, which tells that place and what
// chooses the language, and a damaged profile's copy, whose name holds the
// time.
//
// Every run gets a UTF-8 LC_CTYPE: Wine converts the Unix arguments to
// UTF-16 in the Unix locale's character set, and would lose "→" in any other.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "support/files.h"
#include "support/process.h"
#include "support/text.h"

namespace {

std::string WinePrefix()
{
    return MARLU_WINE_PREFIX;
}

CEnvironment WineEnvironment()
{
    return {{"WINEPREFIX", WinePrefix()},
            {"WINEDEBUG", "-all"},
            {"WINEDLLOVERRIDES", "mscoree,mshtml="},
            {"DISPLAY", ""}};
}

// A Wine prefix of this test's own, made once; no wineserver is left behind.
class CWinePrefix : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (!std::filesystem::exists(WinePrefix() + "/system.reg")) {
            auto boot = RunProgram(MARLU_WINEBOOT, {"-i"}, {}, WineEnvironment());
            ASSERT_EQ(boot.nExitCode, 0) << boot.strErr;
        }
    }
    void TearDown() override { RunProgram(MARLU_WINESERVER, {"-k"}, {}, WineEnvironment()); }
};
const auto* s_pWinePrefix = ::testing::AddGlobalTestEnvironment(new CWinePrefix);

struct CRow {
    const char* pszWhat;
    std::vector<std::string> args; // "HIVE" stands for the profile file's path
    std::string strInput;
    CEnvironment env;              // over the English environment below
    const char* pszHive = nullptr; // the profile file before the run; null: none
};

const CEnvironment kEnglish = {{"LC_ALL", ""},
                               {"LC_CTYPE", "C.UTF-8"},
                               {"LC_MESSAGES", ""},
                               {"LANG", ""},
                               {"XDG_CONFIG_HOME", ScratchFolder() + "/config"},
                               {"HOME", ScratchFolder()}};
const CEnvironment kJapanese = {{"LANG", "ja_JP.UTF-8"}};

const char* const kStoredHive =
    "REGEDIT4\r\n\r\n"
    "[HKEY_CURRENT_USER\\Software\\Other\\Tool]\r\n\"Colour\"=\"blue\"\r\n\r\n"
    "[HKEY_CURRENT_USER\\Software\\Sorvane\\Marlu\\2.0\\Settings]\r\n"
    "\"Base in\"=dword:00000010\r\n\r\n"
    "[HKEY_CURRENT_USER\\Software\\Sorvane\\Marlu\\2.0\\variables-deafult]\r\n"
    "\"00-summary\"=dword:00000005\r\n"
    "\"name-var-0\"=\"my var\"\r\n\"var-0\"=hex:00,00,00,00,00,00,f0,3f\r\n"
    "\"name-var-1\"=\"tab\tname\"\r\n\"var-1\"=hex:00,00,00,00,00,00,00,40\r\n"
    "\"name-var-2\"=\"loop\"\r\n\"type-var-2\"=dword:00000001\r\n\"var-2\"=\"loop + 1\"\r\n"
    "\"name-var-3\"=\"twice\"\r\n\"type-var-3\"=dword:00000001\r\n\"var-3\"=\"my var * 2\"\r\n"
    "\"name-var-4\"=\"円\"\r\n\"var-4\"=hex:00,00,00,00,00,00,08,40\r\n";

// Hard arguments and their true values to 20 digits, from
// tests/windows/hard_values.py (mpmath at 256 bits).
struct CHardLine {
    const char* pszExpression;
    const char* pszValue;
};
const CHardLine kHardLines[] = {
    {"sin(pi)", "1.2246467991473531772e-16"},
    {"cos(pi)", "-1.0"},
    {"tan(pi)", "-1.2246467991473531772e-16"},
    {"sin(2 * pi)", "-2.4492935982947063545e-16"},
    {"sin(100 * pi)", "1.9643867237284719452e-15"},
    {"cos(pi / 2)", "6.1232339957367658861e-17"},
    {"sin(1e6 * pi)", "-2.2319121813608712007e-10"},
    {"sin(1e10)", "-4.8750602508751069153e-1"},
    {"cos(1e10)", "8.7311962267685600118e-1"},
    {"sin(1e15)", "8.5827279317023583552e-1"},
    {"cos(1e15)", "-5.1319373778697025223e-1"},
    {"sin(1e19)", "-9.2706316604865038523e-1"},
    {"cos(1e19)", "-3.7490516955071783015e-1"},
    {"sin(1e22)", "-8.5220084976718880177e-1"},
    {"cos(1e22)", "5.232147853951389455e-1"},
    {"tan(1e22)", "-1.6287782256068988785"},
    {"sin(710)", "6.0288706691585265933e-5"},
    {"cos(710)", "9.9999999818263592108e-1"},
    {"tan(1e300)", "1.4214488238747244124"},
    {"exp(709.78)", "1.7928227943945156209e+308"},
    {"sinh(710)", "1.1169973830808555156e+308"},
    {"cosh(-710)", "1.1169973830808555156e+308"},
    {"log(1e300)", "6.9077552789821370526e+2"},
    {"pow(10, 22)", "1.0e+22"},
    {"atan2(1, 1e22)", "1.0e-22"},
    {"exp(-745)", "2.8223507304719370764e-324"},
    {"pow(2, -1074)", "4.9406564584124654418e-324"},
    {"sin(4.9e-324)", "4.9406564584124654418e-324"},
    {"cos(1e-310)", "1.0"},
    {"tan(-1e-310)", "-9.9999999999999694493e-311"},
    {"log(4.9e-324)", "-7.4444007192138126231e+2"},
    {"log10(1e-310)", "-3.1000000000000000133e+2"},
    {"atan2(1e-310, 1)", "9.9999999999999694493e-311"},
    {"_j0(1e10)", "2.1755917502468917269e-6"},
    {"_j1(1e22)", "-7.7599517440730639037e-12"},
    {"_y0(1e15)", "2.4468665123771323387e-8"},
    {"_y1(1e19)", "2.3228731060101173011e-10"},
    {"_jn(3, 1e10)", "7.6765081748139204023e-6"},
    {"_yn(3, 1e22)", "-1.8561051065108215034e-12"},
    {"_j1(1e-310)", "4.9999999999999847247e-311"},
    {"_y0(1e-310)", "-4.5449387560035388851e+2"},
    {"_jn(5, 1e-60)", "2.6041666666666662817e-304"},
    {"_jn(100, 1)", "8.4318287896267085492e-189"},
    {"_yn(100, 1)", "-3.7752878101105284001e+185"},
    {"_j0(2.5)", "-4.8383776468197996327e-2"},
    {"_y1(2.5)", "1.4591813796678579888e-1"},
};

// The lines of a program's output, without their line ends.
std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

std::vector<std::string> HardArguments()
{
    std::vector<std::string> args = {"--no-profile"};
    for (const CHardLine& line : kHardLines)
        args.push_back(line.pszExpression);
    return args;
}

std::vector<CRow> Rows()
{
    std::string sum = "1";
    for (int i = 1; i < 200000; ++i)
        sum += " + 1";
    return {
        {"arguments in order", {"--no-profile", "1+2", "x = 4", "x * x", "_result / 2"}, {}, {}},
        {"piped lines", {"--no-profile"}, "1 + 2\n\n3 * 4\n(2 + 3) * 4", {}},
        {"CRLF, NUL and invalid UTF-8",
         {"--no-profile"},
         std::string("1 + 2\r\n3 * 4\r\r\n2") + '\0' + "3\n\xff + 1\n4 - \xc3\n7 / 2\r\n",
         {}},
        {"messages and exit status",
         {"--no-profile", "1 +", "0b2", "pi = 1", "e = 1", "e", "nosuch(1)", "1 / 0", "sqrt(-1)"},
         {},
         {}},
        {"messages in Japanese",
         {"--no-profile", "1 +", "0b2", "pi = 1", ":del pi", ":def 1x 2"},
         {},
         kJapanese},
        {"output bases",
         {"--no-profile", "--base-out", "16", "255", "-1", "0.5", "1e30", ":base out 2", "5", "-5"},
         {},
         {}},
        {"input bases",
         {"--no-profile", "--base-in=16", "1f", "0b11", ":base in 2", "101", "12"},
         {},
         {}},
        {"echo", {"--no-profile", "--echo", "--base-out=16", "10+1", "2 ** 10", "x = 3"}, {}, {}},
        {"expressions that look like options", {"--no-profile", "--", "-pi", "--x"}, {}, {}},
        {"a negative first number", {"--no-profile", "-5*3", "--echo"}, {}, {}},
        {"numbers printed",
         {"--no-profile", "0.1 + 0.2", "1 / 3", "-0", "2 ** 53 + 1", "1e308 * 10", "-1e308 * 10",
          "1e-320", "123456789012345678", "0x7FFFFFFFFFFFFFFF", "1e15", "1e16", "-2.5e-7",
          "0.000001", "12345.678"},
         {},
         {}},
        {"functions",
         {"--no-profile", "sin(1)",      "cos(2)",  "tan(0.5)",    "asin(0.5)",   "acos(0.5)",
          "atan(2)",      "atan2(1, 2)", "sinh(1)", "cosh(1)",     "tanh(0.5)",   "exp(1)",
          "log(10)",      "log10(2)",    "sqrt(2)", "pow(2, 0.5)", "hypot(3, 4)", "ldexp(1, 10)",
          "floor(-2.5)",  "ceil(-2.5)",  "abs(-3)", "sign(-2)",    "mod(7, 3)",   "rad(180)",
          "deg(pi)",      "exp(710)",    "log(0)"},
         {},
         {}},
        {"Bessel functions",
         {"--no-profile", "_j0(1)", "_j1(2.5)", "_jn(3, 2.5)", "_y0(1)", "_y1(2)", "_yn(2, 1.5)",
          "_j0(100)", "_y0(0)"},
         {},
         {}},
        {"hard arguments", HardArguments(), {}, {}},
        // A NaN made from numbers, and a NaN argument passed on with its sign.
        {"NaN signs",
         {"--no-profile",
          "--",
          "sqrt(-1)",
          "log(-1)",
          "log10(-1)",
          "acos(2)",
          "asin(-2)",
          "sin(1 / 0)",
          "cos(-1 / 0)",
          "tan(1 / 0)",
          "pow(-8, 1 / 3)",
          "mod(1, 0)",
          "1 % 0",
          "(-8) ** 0.5",
          "_y0(-1)",
          "_y1(-1)",
          "_yn(2, -1)",
          "_yn(3, -1)",
          "_yn(2, -1 / 0)",
          "-sqrt(-1)",
          "sin(-sqrt(-1))",
          "hypot(-sqrt(-1), 1)",
          "pow(-sqrt(-1), 1)",
          "atan2(sqrt(-1), 1)",
          "_j0(sqrt(-1))",
          "_jn(2, -sqrt(-1))",
          "exp(-sqrt(-1))",
          "pow(sqrt(-1), 3)",
          "pow(sqrt(-1), 2)",
          "floor(sqrt(-1))",
          "x = -sqrt(-1)",
          "x **= 1",
          "x %= 2"},
         {},
         {}},
        {"commands",
         {"--no-profile"},
         "x = 2\n:def y x * 10\ny\nx = 3\ny\n:def z\n:vars\n:vars expr\n:vars hex\n:vars bin\n"
         ":vars oct\n:del y\n:del nothing\n:del pi\n:base in 3\n:base\n:delall\n:vars\n:help\n"
         ":nosuch\n:quit now\n:quit\n4\n",
         {}},
        {"definition checks",
         {"--no-profile"},
         ":def\n:def 1x 2\n:def pi 3\n:def _result 1\n:def a a + 1\n:def b c = 1\n:def d (1\n:vars "
         "expr\n",
         {}},
        // --help itself says where each system keeps the variables and what
        // chooses the language; its usage part is the usage errors' below.
        {"version", {"--version"}, {}, {}},
        {"usage errors: a bad base", {"--base-in", "3", "1"}, {}, {}},
        {"usage errors: an unknown option", {"--bogus"}, {}, {}},
        {"usage errors: a missing value", {"--profile"}, {}, {}},
        {"usage errors: an empty file name", {"--profile="}, {}, {}},
        {"usage errors: a value where none is taken", {"--echo=1"}, {}, {}},
        {"usage errors: two profiles", {"--no-profile", "--profile", "HIVE"}, {}, {}},
        {"a long line", {"--no-profile"}, sum + "\n", {}},
        {"hostile lines",
         {"--no-profile"},
         Repeat("(", 100000) + "1" + Repeat(")", 100000) + "\n" + std::string(2000, 'n') +
             " = 1\n" + std::string(1000000, ' ') + "2 * 3\n" + Repeat("- ", 100000) + "1\n",
         {}},
        {"a new profile",
         {"--profile", "HIVE"},
         "x = 1.5\n:def y x * 2\n:base in 16\n:def h 1f\n",
         {}},
        {"a stored profile",
         {"--profile", "HIVE", ":vars", ":vars expr", "twice", "my var = 5", "twice", "円 + 1",
          ":del tab\\tname"},
         {},
         {},
         kStoredHive},
        {"a stored profile in Japanese",
         {"--profile", "HIVE", "twice"},
         {},
         kJapanese,
         kStoredHive},
        {"a run that changes nothing", {"--profile", "HIVE", "1 + 1"}, {}, {}, kStoredHive},
    };
}

struct CRun {
    CProcessResult result;
    std::string strHive; // the profile file afterwards; "(none)" when there is none
};

CRun RunRow(const CRow& row, bool bWindows)
{
    const std::string hive = ScratchFolder() + "/table/hive.reg";
    std::filesystem::remove_all(ScratchFolder() + "/table");
    std::filesystem::create_directories(ScratchFolder() + "/table");
    if (row.pszHive != nullptr) WriteFileBytes(hive, row.pszHive);
    std::vector<std::string> args;
    if (bWindows) args.push_back(MARLU_CLI_WINDOWS);
    for (const std::string& arg : row.args)
        args.push_back(arg == "HIVE" ? hive : arg);
    CEnvironment env = kEnglish;
    env.insert(env.end(), row.env.begin(), row.env.end());
    if (bWindows) {
        CEnvironment wine = WineEnvironment();
        env.insert(env.end(), wine.begin(), wine.end());
    }
    CRun run;
    run.result = RunProgram(bWindows ? MARLU_WINE : MARLU_CLI, args, row.strInput, env);
    run.strHive = std::filesystem::exists(hive) ? ReadFileBytes(hive) : "(none)";
    return run;
}

TEST(CliLinuxAndWindows, TheSameRunsGiveTheSameBytes)
{
    for (const CRow& row : Rows()) {
        SCOPED_TRACE(row.pszWhat);
        CRun linux = RunRow(row, false);
        CRun windows = RunRow(row, true);
        EXPECT_EQ(windows.result.strOut, linux.result.strOut);
        EXPECT_EQ(windows.result.strErr, linux.result.strErr);
        EXPECT_EQ(windows.result.nExitCode, linux.result.nExitCode);
        EXPECT_EQ(windows.strHive, linux.strHive);
        // A row that shows nothing would compare nothing.
        EXPECT_FALSE(linux.result.strOut.empty() && linux.result.strErr.empty() &&
                     linux.strHive == "(none)");
    }
}

// Each line of the hard arguments, on each system, is its true value to the
// 15 digits printed: off by at most one unit of the 15th digit (a value
// near a half unit may round either way), or by one subnormal step.
TEST(CliLinuxAndWindows, HardArgumentsGiveTheirTrueValues)
{
    CRow row = {"hard arguments", HardArguments(), {}, {}};
    for (bool bWindows : {false, true}) {
        SCOPED_TRACE(bWindows ? "Windows" : "Linux");
        std::vector<std::string> lines = SplitLines(RunRow(row, bWindows).result.strOut);
        ASSERT_EQ(lines.size(), std::size(kHardLines));
        for (std::size_t i = 0; i < lines.size(); ++i) {
            SCOPED_TRACE(kHardLines[i].pszExpression);
            double printed = 0.0, value = 0.0;
            std::string_view text = lines[i], expected = kHardLines[i].pszValue;
            ASSERT_EQ(std::from_chars(text.data(), text.data() + text.size(), printed).ec,
                      std::errc());
            ASSERT_EQ(std::from_chars(expected.data(), expected.data() + expected.size(), value).ec,
                      std::errc());
            double unit = std::pow(10.0, std::floor(std::log10(std::fabs(value))) - 14.0);
            EXPECT_LE(std::fabs(printed - value), std::max(unit, 0x1p-1074)) << lines[i];
        }
    }
}

} // namespace
