// The terminal calculator, run as a separate process: arguments, standard
// input, the stderr message lines and the exit status.
#include <gtest/gtest.h>

#include "support/process.h"

namespace {

using Env = std::vector<std::pair<std::string, std::string>>;

// English messages whatever the machine's locale.
const Env kEnglish = {{"LC_ALL", "C.UTF-8"}, {"LC_MESSAGES", ""}, {"LANG", ""}};

CProcessResult Cli(const std::vector<std::string>& args, const std::string& input = {},
                   const Env& env = kEnglish)
{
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
    EXPECT_EQ(run.strErr, "stdin:1: 文法が違います\n"
                          "stdin:3: 16または2進数のフォーマットが変です\n"
                          "stdin:3: 文法が違います\n"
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

TEST(Cli, JapaneseLocaleShowsJapaneseStringMessages)
{
    auto run = Cli({"1", "pi = 1"}, {}, {{"LC_ALL", ""}, {"LC_MESSAGES", ""}, {"LANG", "ja_JP.UTF-8"}});
    EXPECT_EQ(run.strErr, "arg:2: 定数に代入はできません\n");
}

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
}

TEST(Cli, ResultsDoNotFollowACommaDecimalLocale)
{
    auto run = Cli({"1.5+1", "0.1+0.2", "1.5e3"}, {},
                   {{"LC_ALL", "de_DE.UTF-8"}, {"LC_MESSAGES", ""}, {"LANG", ""}});
    EXPECT_EQ(run.strOut, "2.5\n0.3\n1500\n");
    EXPECT_EQ(run.strErr, "");
    EXPECT_EQ(run.nExitCode, 0);
}

TEST(Cli, ANulByteInALineIsAStrayCharacterNotTheEnd)
{
    auto run = Cli({}, std::string("1+1\n2\0003\n", 8));
    EXPECT_EQ(run.strOut, "2\n");
    EXPECT_EQ(run.strErr, "stdin:2: 文法が違います\n");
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

} // namespace
