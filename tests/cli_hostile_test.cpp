// Hostile input to the built terminal calculator, run with the usual 8 MB
// stack and with a 1 MB one: deep nesting, a million-term line, a 10 MB line,
// a name of a million characters, NUL and invalid UTF-8, and a profile that
// holds a chain of 20,000 definitions.  Nothing in the calculator recurses as
// deep as its input, so the small stack changes nothing.  On Windows the
// stack is the one the program's header reserves.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "support/files.h"
#include "support/process.h"
#include "support/text.h"

namespace {

using Env = std::vector<std::pair<std::string, std::string>>;

const std::string SYNTAX = "syntax error"; // in English: the environment below

const Env kEnglish = {{"LC_ALL", "C.UTF-8"},
                      {"LC_MESSAGES", ""},
                      {"LANG", ""},
                      {"XDG_CONFIG_HOME", ScratchFolder() + "/config"},
                      {"HOME", ScratchFolder()}};

class CliHostileTest : public ::testing::TestWithParam<int> {
protected:
    // The calculator under a stack limit of GetParam() kilobytes.
    static CProcessResult Cli(const std::vector<std::string>& args, const std::string& input = {})
    {
#ifdef _WIN32
        return RunProgram(CliWithStackReserve(GetParam()), args, input, kEnglish);
#else
        std::vector<std::string> shellArgs = {
            "-c", "ulimit -s " + std::to_string(GetParam()) + " && exec \"$0\" \"$@\"", MARLU_CLI};
        shellArgs.insert(shellArgs.end(), args.begin(), args.end());
        return RunProgram("/bin/sh", shellArgs, input, kEnglish);
#endif
    }

#ifdef _WIN32
    // A Windows program's stack is as large as its header says (the
    // calculator's: 8 MB, as on Linux): a copy of the calculator whose header
    // reserves kilobytes KB instead.
    static std::string CliWithStackReserve(int kilobytes)
    {
        std::string path = ScratchFolder() + "\\marlu32-cli-" + std::to_string(kilobytes) + "k.exe";
        if (std::filesystem::exists(path)) return path;
        std::string image = ReadFileBytes(MARLU_CLI);
        auto number = [&](std::size_t at, int bytes) {
            std::uint64_t value = 0;
            for (int i = bytes - 1; i >= 0; --i)
                value = value << 8 | static_cast<unsigned char>(image.at(at + i));
            return value;
        };
        std::size_t header = number(0x3C, 4);
        EXPECT_EQ(image.substr(header, 4), std::string("PE\0\0", 4));
        std::size_t optional = header + 24;     // after the signature and the file header
        EXPECT_EQ(number(optional, 2), 0x20Bu); // PE32+
        constexpr std::size_t STACK_RESERVE = 72;
        EXPECT_EQ(number(optional + STACK_RESERVE, 8), 8u << 20); // cli/CMakeLists.txt
        std::uint64_t reserve = static_cast<std::uint64_t>(kilobytes) << 10;
        for (int i = 0; i < 8; ++i)
            image.at(optional + STACK_RESERVE + i) = static_cast<char>(reserve >> (8 * i));
        WriteFileBytes(path, image);
        return path;
    }
#endif
};

TEST_P(CliHostileTest, HostileLinesGiveValuesOrMessages)
{
    std::string input;
    input += Repeat("(", 1000000) + "1" + Repeat(")", 1000000) + "\n";
    input += "1" + Repeat(" + 1", 999999) + "\n";
    input += std::string(10 * 1000 * 1000, ' ') + "2 * 3\n";
    input += std::string(1048576, 'n') + " = 1\n";
    input += Repeat("- ", 1000000) + "1\n";
    input += std::string("1\0", 2) + "\n";
    input += "\xff\xfe\n";
    input += Repeat("a = ", 1000000) + "1\n";
    input += "0b" + Repeat("1_", 5 * 1000 * 1000) + "\n";
    input += "a\n";
    auto run = Cli({"--no-profile"}, input);
    EXPECT_EQ(run.strOut, "1000000\n6\ninf\n0\n");
    EXPECT_EQ(run.strErr, "stdin:1: yacc stack overflow\n"
                          "stdin:4: Name is too long (at most 1023 characters)\n"
                          "stdin:5: yacc stack overflow\n"
                          "stdin:6: " +
                              SYNTAX +
                              "\n"
                              "stdin:7: " +
                              SYNTAX +
                              "\n"
                              "stdin:8: yacc stack overflow\n");
    EXPECT_EQ(run.nExitCode, 1);
}

TEST_P(CliHostileTest, HostileDefinitionsAreRefused)
{
    std::string input;
    input += ":def d " + Repeat("(", 1000000) + "1" + Repeat(")", 1000000) + "\n";
    input += ":def d " + std::string(70000, 'x') + "\n";
    input += ":def d " + Repeat("abs(", 100) + "2" + Repeat(")", 100) + "\n";
    input += ":vars\n";
    auto run = Cli({"--no-profile"}, input);
    EXPECT_EQ(run.strOut,
              "_result\t0\t0\nd\t3\t2\ne\t2\t2.71828182845905\npi\t2\t3.14159265358979\n");
    EXPECT_EQ(run.strErr, "stdin:1: d: yacc stack overflow\n"
                          "stdin:2: d: Name is too long (at most 1023 characters)\n");
    EXPECT_EQ(run.nExitCode, 1);
}

// A profile whose definitions read one another in a chain of 20,000: loading
// analyses and recomputes it, and the last one is 20,000.
TEST_P(CliHostileTest, LongChainOfDefinitionsInTheProfile)
{
    constexpr int CHAIN = 20000;
    std::string path = ScratchFolder() + "/chain-" + std::to_string(GetParam()) + ".reg";
    {
        std::ofstream file(path, std::ios::binary);
        file << "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Sorvane\\Marlu\\2.0\\variables-"
                "deafult]\r\n";
        file << "\"00-summary\"=dword:" << std::hex << CHAIN << std::dec << "\r\n";
        // Written from the end of the chain, so that no walk order is helped.
        for (int i = CHAIN - 1; i >= 0; --i) {
            file << "\"type-var-" << i << "\"=dword:0000000" << (i == 0 ? 0 : 1) << "\r\n";
            file << "\"name-var-" << i << "\"=\"c" << i << "\"\r\n";
            if (i == 0)
                file << "\"var-0\"=hex:00,00,00,00,00,00,f0,3f\r\n";
            else
                file << "\"var-" << i << "\"=\"c" << i - 1 << " + 1\"\r\n";
        }
    }
    auto run = Cli({"--profile", path, "c" + std::to_string(CHAIN - 1), "c0 = 5",
                    "c" + std::to_string(CHAIN - 1)});
    EXPECT_EQ(run.strOut, "20000\n5\n20004\n");
    EXPECT_EQ(run.strErr, "");
    EXPECT_EQ(run.nExitCode, 0);
    std::filesystem::remove(path);
}

INSTANTIATE_TEST_SUITE_P(Stacks, CliHostileTest, ::testing::Values(8192, 1024),
                         [](const ::testing::TestParamInfo<int>& param) {
                             return std::to_string(param.param / 1024) + "MB";
                         });

} // namespace
