// The desktop integration files as the source tree holds them and the build
// makes them: the desktop entry, the AppStream metainfo and the manual pages
// pass their validators without a single remark, and agree with each other,
// with the window and with the terminal calculator's own texts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <unistd.h>

#include "platform/resload.h"
#include "res/resource.h"
#include "support/files.h"
#include "support/process.h"

namespace {

using Env = std::vector<std::pair<std::string, std::string>>;

const std::string APP_ID = "com.sorvane.marlu32";
const std::string SOURCE_DIR = MARLU_SOURCE_DIR;
const std::string DATA_DIR = MARLU_DATA_DIR;
const std::string DESKTOP_FILE = SOURCE_DIR + "/packaging/" + APP_ID + ".desktop";
const std::string METAINFO_FILE = DATA_DIR + "/" + APP_ID + ".metainfo.xml";

// The tools' messages in English and in UTF-8, whatever the machine's locale;
// no pager, and a fixed page width.
const Env TOOL_ENV = {{"LC_ALL", "C.UTF-8"}, {"LC_MESSAGES", ""}, {"LANG", ""},
                      {"MANPAGER", "cat"},   {"PAGER", "cat"},    {"MANWIDTH", "80"}};

// The value of key in the desktop entry; nullopt when it has no such key.
std::optional<std::string> DesktopValue(const std::string& key)
{
    std::istringstream lines(ReadFileBytes(DESKTOP_FILE));
    std::string line;
    while (std::getline(lines, line))
        if (line.starts_with(key + "=")) return line.substr(key.size() + 1);
    return std::nullopt;
}

// The text of every element of the metainfo that starts with openTag (which
// ends in its ">"), in document order.
std::vector<std::string> MetainfoTexts(const std::string& xml, const std::string& openTag)
{
    std::vector<std::string> texts;
    for (std::size_t at = xml.find(openTag); at != std::string::npos; at = xml.find(openTag, at)) {
        at += openTag.size();
        texts.push_back(xml.substr(at, xml.find('<', at) - at));
    }
    return texts;
}

TEST(DesktopEntry, DesktopFileValidateHasNothingToSay)
{
    CProcessResult result = RunProgram(MARLU_DESKTOP_FILE_VALIDATE, {DESKTOP_FILE}, {}, TOOL_ENV);
    EXPECT_EQ(result.strOut + result.strErr, "");
    EXPECT_EQ(result.nExitCode, 0);
}

// The entry's names and the metainfo's are the title the window and its
// message boxes carry in that language.
TEST(DesktopEntry, NamesAreTheApplicationTitleInEachLanguage)
{
    const std::string metainfo = ReadFileBytes(METAINFO_FILE);
    const struct {
        ResLanguage language;
        const char* pszDesktopKey;
        const char* pszMetainfoTag;
    } cases[] = {
        {ResLanguage::English, "Name", "<name>"},
        {ResLanguage::Japanese, "Name[ja]", "<name xml:lang=\"ja\">"},
    };
    for (const auto& c : cases) {
        SetResourceLanguage(c.language);
        const std::string title = LoadString(AFX_IDS_APP_TITLE);
        EXPECT_EQ(DesktopValue(c.pszDesktopKey), title) << c.pszDesktopKey;
        EXPECT_EQ(MetainfoTexts(metainfo, c.pszMetainfoTag), std::vector<std::string>{title})
            << c.pszMetainfoTag;
    }
    SetResourceLanguage(ResLanguage::English);
}

// One id names the desktop file, its icon, the metainfo and what the window
// tells the desktop it is (Wayland finds the entry, and so the icon, by it).
TEST(DesktopEntry, OneIdForTheEntryTheIconTheMetainfoAndTheWindow)
{
    EXPECT_EQ(DesktopValue("Icon"), APP_ID);
    const std::string metainfo = ReadFileBytes(METAINFO_FILE);
    EXPECT_EQ(MetainfoTexts(metainfo, "<id>"), std::vector<std::string>{APP_ID});
    EXPECT_EQ(MetainfoTexts(metainfo, "<launchable type=\"desktop-id\">"),
              std::vector<std::string>{APP_ID + ".desktop"});
    const std::string app = ReadFileBytes(SOURCE_DIR + "/ui/marluApp.cpp");
    EXPECT_NE(app.find("setDesktopFileName(\"" + APP_ID + "\")"), std::string::npos);
}

// AppStream takes screenshots only as web addresses: the build leaves them out
// unless MARLU_SCREENSHOT_URL gives one, and both forms must validate.  The
// form with screenshots lists each picture of docs/ in both languages.
TEST(Metainfo, ValidatesWithoutARemarkWithAndWithoutScreenshots)
{
    CScratchFolder temp;
    const std::string withShots = temp.Path().string() + "/" + APP_ID + ".metainfo.xml";
    const std::string base = "https://example.org/marlu32/docs";
    CProcessResult made =
        RunProgram(MARLU_CMAKE,
                   {"-DTEMPLATE=" + SOURCE_DIR + "/packaging/" + APP_ID + ".metainfo.xml.in",
                    "-DOUTPUT=" + withShots, "-DSCREENSHOT_URL=" + base + "/", "-P",
                    SOURCE_DIR + "/packaging/metainfo.cmake"},
                   {}, TOOL_ENV);
    ASSERT_EQ(made.nExitCode, 0) << made.strErr;
    EXPECT_EQ(made.strErr, "");

    for (const std::string& file : {METAINFO_FILE, withShots}) {
        CProcessResult result =
            RunProgram(MARLU_APPSTREAMCLI, {"validate", "--no-net", "--pedantic", "--strict", file},
                       {}, TOOL_ENV);
        EXPECT_EQ(result.strOut + result.strErr, "✔ Validation was successful.\n") << file;
        EXPECT_EQ(result.nExitCode, 0) << file;
    }

    const std::string built = ReadFileBytes(METAINFO_FILE);
    EXPECT_EQ(built.find("<screenshot"), std::string::npos);
    const std::string shots = ReadFileBytes(withShots);
    std::vector<std::string> images = MetainfoTexts(shots, "<image type=\"source\">");
    std::vector<std::string> japanese =
        MetainfoTexts(shots, "<image type=\"source\" xml:lang=\"ja\">");
    EXPECT_EQ(images.size(), 4u);
    EXPECT_EQ(japanese.size(), images.size());
    images.insert(images.end(), japanese.begin(), japanese.end());
    for (const std::string& url : images) {
        ASSERT_TRUE(url.starts_with(base + "/")) << url;
        EXPECT_TRUE(
            std::filesystem::is_regular_file(SOURCE_DIR + "/docs/" + url.substr(base.size() + 1)))
            << url;
    }
}

// A new version needs its entry in <releases>, newest first.
TEST(Metainfo, NewestReleaseIsTheBuiltVersion)
{
    std::vector<std::string> releases =
        MetainfoTexts(ReadFileBytes(METAINFO_FILE), "<release version=\"");
    ASSERT_FALSE(releases.empty());
    const std::string& newest = releases.front();
    EXPECT_EQ(newest.substr(0, newest.find('"')), MARLU_PROJECT_VERSION);
}

TEST(ManualPages, ManRendersThemWithoutAWarning)
{
    for (const char* pszPage : {"marlu32", "marlu32-cli"}) {
        const std::string page = DATA_DIR + "/man/" + pszPage + ".1.gz";
        CProcessResult result =
            RunProgram(MARLU_MAN, {"--warnings=w", "-E", "UTF-8", "-l", page}, {}, TOOL_ENV);
        EXPECT_EQ(result.strErr, "") << page;
        EXPECT_EQ(result.nExitCode, 0) << page;
        EXPECT_NE(result.strOut.find("EXIT STATUS"), std::string::npos) << page;
        EXPECT_NE(result.strOut.find("FILES"), std::string::npos) << page;
        EXPECT_NE(result.strOut.find("registry.reg"), std::string::npos) << page;
    }
}

// Every option of the usage text and every command of :help is described in
// the terminal calculator's page (looked up in the roff, where "-" is "\-").
TEST(ManualPages, TheTerminalPageDescribesEveryOptionAndCommand)
{
    const std::string roff = ReadFileBytes(DATA_DIR + "/man/marlu32-cli.1");
    auto inRoff = [&](std::string word) {
        for (std::size_t at = word.find('-'); at != std::string::npos; at = word.find('-', at + 2))
            word.insert(at, "\\");
        return roff.find(word) != std::string::npos;
    };
    const Env env = {{"XDG_CONFIG_HOME", ""}, {"HOME", "/nonexistent"}, {"LC_ALL", "C.UTF-8"}};
    CProcessResult usage = RunProgram(MARLU_CLI, {"--help"}, {}, env);
    CProcessResult help = RunProgram(MARLU_CLI, {"--no-profile", ":help"}, {}, env);
    ASSERT_EQ(usage.nExitCode, 0);
    ASSERT_EQ(help.nExitCode, 0);

    std::set<std::string> options, commands;
    const std::regex option("--[a-z][a-z-]*"), command("(^|\\n) +(:[a-z]+)");
    for (std::sregex_iterator it(usage.strOut.begin(), usage.strOut.end(), option), end; it != end;
         ++it)
        options.insert(it->str());
    for (std::sregex_iterator it(help.strOut.begin(), help.strOut.end(), command), end; it != end;
         ++it)
        commands.insert((*it)[2].str());
    EXPECT_FALSE(options.empty());
    EXPECT_FALSE(commands.empty());
    for (const std::set<std::string>* words : {&options, &commands})
        for (const std::string& word : *words)
            EXPECT_TRUE(inRoff(word)) << word;
}

} // namespace
