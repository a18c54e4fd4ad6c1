// The terminal calculator and its hive file as a user's setup has it: links
// of a dotfile manager, folders it may not write, a file others change.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "hive_helpers.h"
#include "support/process.h"

namespace fs = std::filesystem;

namespace {

using Env = std::vector<std::pair<std::string, std::string>>;

class CliHive : public ::testing::Test {
protected:
    // English messages, and the default hive in the test's own folder.
    Env Environment() const
    {
        return {{"LC_ALL", "C.UTF-8"},
                {"LC_MESSAGES", ""},
                {"LANG", ""},
                {"XDG_CONFIG_HOME", (m_temp.Path() / "config").string()},
                {"HOME", m_temp.Path().string()}};
    }
    CProcessResult Cli(const std::vector<std::string>& args, const std::string& input = {}) const
    {
        return RunProgram(MARLU_CLI, args, input, Environment());
    }

    CTempFolder m_temp;
};

// GNU Stow and other dotfile managers link the file, or its folder, into a
// tree of their own: the calculator reads and saves the file where the links
// lead, and the links stay.
TEST_F(CliHive, AHiveBehindSymbolicLinksIsReadAndSavedWhereTheyLead)
{
    struct Case {
        const char* pszWhy;
        const char* pszLink;   // below the test's folder
        const char* pszTarget; // the link's text
        const char* pszFile;   // where the file lies, below the test's folder
        bool bDefault;         // the default hive; else --profile with the link's path
    } cases[] = {
        {"registry.reg a link", "config/marlu32/registry.reg", "../../dots/marlu32/registry.reg",
         "dots/marlu32/registry.reg", true},
        {"the marlu32 folder a link", "config/marlu32", "../dots/marlu32",
         "dots/marlu32/registry.reg", true},
        {"--profile DIR/FILE with DIR a link", "linked", "dots/elsewhere",
         "dots/elsewhere/hive.reg", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhy);
        fs::remove_all(m_temp.Path() / "config");
        fs::remove_all(m_temp.Path() / "dots");
        fs::remove_all(m_temp.Path() / "linked");
        const fs::path link = m_temp.Path() / c.pszLink;
        const fs::path file = m_temp.Path() / c.pszFile;
        fs::create_directories(file.parent_path());
        fs::create_directories(link.parent_path());
        fs::create_symlink(c.pszTarget, link);
        std::vector<std::string> profile;
        if (!c.bDefault) profile = {"--profile", (link / "hive.reg").string()};

        std::vector<std::string> args = profile;
        args.push_back("x = 5");
        auto first = Cli(args);
        EXPECT_EQ(first.strErr, "");
        EXPECT_EQ(first.nExitCode, 0);
        EXPECT_NE(ReadFileBytes(file).find("\"name-var-0\"=\"x\""), std::string::npos);
        args = profile;
        args.push_back("x + 1");
        auto second = Cli(args);
        EXPECT_EQ(second.strOut, "6\n");
        EXPECT_EQ(second.strErr, "");
        EXPECT_EQ(second.nExitCode, 0);
        EXPECT_EQ(fs::symlink_status(link).type(), fs::file_type::symlink);
        EXPECT_EQ(fs::read_symlink(link), c.pszTarget);
    }
}

} // namespace
