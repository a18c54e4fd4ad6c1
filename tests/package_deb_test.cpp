// The Debian package that CPack made (the fixture test package_deb_build):
// its control fields, the files it installs, and its terminal calculator
// run straight from the unpacked tree, away from the build.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <unistd.h>

#include "support/files.h"
#include "support/process.h"

namespace {

namespace fs = std::filesystem;
using Env = std::vector<std::pair<std::string, std::string>>;

const std::string APP_ID = "com.sorvane.marlu32";
const int ICON_SIZES[] = {16, 22, 24, 32, 48, 64, 128, 256};

// The one .deb in the fixture's folder; empty when there is none or more.
std::string FindPackage()
{
    std::vector<std::string> debs;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(MARLU_DEB_DIR, error))
        if (entry.path().extension() == ".deb") debs.push_back(entry.path().string());
    return debs.size() == 1 ? debs.front() : std::string();
}

// Width and height from the IHDR chunk of a PNG file; {0, 0} when it is none.
std::pair<unsigned, unsigned> PngSize(const std::string& path)
{
    const std::string bytes = ReadFileBytes(path);
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 ||
        bytes.compare(12, 4, "IHDR") != 0)
        return {0, 0};
    auto be32 = [&](std::size_t at) {
        unsigned value = 0;
        for (std::size_t i = 0; i < 4; ++i)
            value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
        return value;
    };
    return {be32(16), be32(20)};
}

// The package, unpacked once with dpkg -x into the program's scratch folder
// for all tests of the suite.
class DebPackage : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_strDeb = FindPackage();
        s_strFolder = ScratchFolder();
        s_strRoot = s_strFolder + "/root";
        if (!s_strDeb.empty()) s_unpack = RunProgram(MARLU_DPKG, {"-x", s_strDeb, s_strRoot});
    }

    void SetUp() override
    {
        ASSERT_FALSE(s_strDeb.empty()) << "no single .deb in " << MARLU_DEB_DIR;
        ASSERT_EQ(s_unpack.nExitCode, 0) << s_unpack.strErr;
    }

    static std::string Field(const char* pszName)
    {
        CProcessResult result = RunProgram(MARLU_DPKG_DEB, {"-f", s_strDeb, pszName});
        EXPECT_EQ(result.nExitCode, 0) << pszName << ": " << result.strErr;
        std::string value = result.strOut;
        while (!value.empty() && value.back() == '\n')
            value.pop_back();
        return value;
    }

    // The unpacked terminal calculator on input, with its hive in the suite's
    // folder and English messages.
    static CProcessResult Cli(const std::vector<std::string>& args, const std::string& input)
    {
        const Env env = {{"LC_ALL", "C.UTF-8"},
                         {"LC_MESSAGES", ""},
                         {"LANG", ""},
                         {"XDG_CONFIG_HOME", s_strFolder + "/config"},
                         {"HOME", s_strFolder}};
        return RunProgram(s_strRoot + "/usr/bin/marlu32-cli", args, input, env);
    }

    static inline std::string s_strDeb, s_strFolder, s_strRoot;
    static inline CProcessResult s_unpack;
};

TEST_F(DebPackage, ControlFieldsNameTheVersionAndTheComputedDependencies)
{
    EXPECT_EQ(Field("Package"), "marlu32");
    EXPECT_EQ(Field("Version"), std::string(MARLU_PROJECT_VERSION) + "-1");
    EXPECT_EQ(Field("Recommends"),
              "fonts-ipafont-gothic, fonts-liberation2, qt6-translations-l10n");

    // dpkg-shlibdeps writes each library package with the least version the
    // programs need; a hand-written list would lack the versions.
    std::map<std::string, std::string> depends;
    std::istringstream list(Field("Depends"));
    std::string item;
    while (std::getline(list, item, ',')) {
        item.erase(0, item.find_first_not_of(' '));
        std::size_t space = item.find(' ');
        depends[item.substr(0, space)] = space == std::string::npos ? "" : item.substr(space + 1);
    }
    for (const char* pszLibrary :
         {"libc6", "libstdc++6", "libedit2", "libqt6core6", "libqt6gui6", "libqt6widgets6"}) {
        ASSERT_TRUE(depends.contains(pszLibrary))
            << pszLibrary << " missing from " << Field("Depends");
        EXPECT_TRUE(depends[pszLibrary].starts_with("(>= "))
            << pszLibrary << " " << depends[pszLibrary];
    }
}

// Exactly the two programs and their data: no test program, benchmark or
// screenshot renderer, and every program has its manual page.
TEST_F(DebPackage, InstallsTheProgramsWithTheirDataAndNothingElse)
{
    std::set<std::string> expected = {
        "usr/bin/marlu32",
        "usr/bin/marlu32-cli",
        "usr/share/applications/" + APP_ID + ".desktop",
        "usr/share/metainfo/" + APP_ID + ".metainfo.xml",
        "usr/share/icons/hicolor/scalable/apps/" + APP_ID + ".svg",
        "usr/share/man/man1/marlu32.1.gz",
        "usr/share/man/man1/marlu32-cli.1.gz",
        "usr/share/doc/marlu32/copyright",
    };
    for (int size : ICON_SIZES) {
        std::string folder = std::to_string(size) + "x" + std::to_string(size);
        expected.insert("usr/share/icons/hicolor/" + folder + "/apps/" + APP_ID + ".png");
    }
    std::set<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(s_strRoot)) {
        if (entry.is_directory()) continue;
        EXPECT_TRUE(entry.is_regular_file()) << entry.path();
        found.insert(fs::relative(entry.path(), s_strRoot).string());
    }
    EXPECT_EQ(found, expected);
    for (const char* pszProgram : {"usr/bin/marlu32", "usr/bin/marlu32-cli"})
        EXPECT_EQ(::access((s_strRoot + "/" + pszProgram).c_str(), X_OK), 0) << pszProgram;
}

TEST_F(DebPackage, EachIconHasThePixelSizeOfItsFolder)
{
    for (int size : ICON_SIZES) {
        std::string folder = std::to_string(size) + "x" + std::to_string(size);
        std::string path =
            s_strRoot + "/usr/share/icons/hicolor/" + folder + "/apps/" + APP_ID + ".png";
        auto [width, height] = PngSize(path);
        EXPECT_EQ(width, static_cast<unsigned>(size)) << path;
        EXPECT_EQ(height, static_cast<unsigned>(size)) << path;
    }
}

// The desktop entry starts, and the metainfo names, programs of the package.
TEST_F(DebPackage, TheEntryAndTheMetainfoNameProgramsOfThePackage)
{
    std::vector<std::string> programs;
    std::istringstream desktop(
        ReadFileBytes(s_strRoot + "/usr/share/applications/" + APP_ID + ".desktop"));
    std::string line;
    while (std::getline(desktop, line))
        if (line.starts_with("Exec=")) programs.push_back(line.substr(5, line.find(' ') - 5));
    EXPECT_EQ(programs, std::vector<std::string>{"marlu32"});

    const std::string metainfo =
        ReadFileBytes(s_strRoot + "/usr/share/metainfo/" + APP_ID + ".metainfo.xml");
    std::vector<std::string> binaries;
    for (std::size_t at = metainfo.find("<binary>"); at != std::string::npos;
         at = metainfo.find("<binary>", at)) {
        at += 8;
        binaries.push_back(metainfo.substr(at, metainfo.find('<', at) - at));
    }
    EXPECT_EQ(binaries, (std::vector<std::string>{"marlu32", "marlu32-cli"}));
    programs.insert(programs.end(), binaries.begin(), binaries.end());
    for (const std::string& program : programs)
        EXPECT_TRUE(fs::is_regular_file(s_strRoot + "/usr/bin/" + program)) << program;
}

// AppStream's view of the installed tree: the metainfo finds its desktop
// entry there, and nothing else is amiss.
TEST_F(DebPackage, TheUnpackedTreeValidatesAsAWhole)
{
    CProcessResult result = RunProgram(
        MARLU_APPSTREAMCLI, {"validate-tree", "--no-net", "--pedantic", "--strict", s_strRoot}, {},
        {{"LC_ALL", "C.UTF-8"}, {"LC_MESSAGES", ""}, {"LANG", ""}});
    EXPECT_EQ(result.strOut + result.strErr, "✔ Validation was successful.\n");
    EXPECT_EQ(result.nExitCode, 0);
}

// The installed program works on its own: lines, commands, a failure with its
// message, and variables kept in the hive from one run to the next.
TEST_F(DebPackage, TheUnpackedTerminalCalculatorCalculatesAndKeepsItsVariables)
{
    CProcessResult version = Cli({"--version"}, {});
    EXPECT_EQ(version.strOut, std::string("marlu32-cli ") + MARLU_PROJECT_VERSION + "\n");
    EXPECT_EQ(version.nExitCode, 0);

    CProcessResult first =
        Cli({}, "1 + 2 << 3\nx = 0x10, x * 2\n:del nothing\n:base out 16\nx - 17\n");
    EXPECT_EQ(first.strOut, "17\n32\n0xFFFFFFFFFFFFFFFF\n");
    EXPECT_EQ(first.strErr, "stdin:3: no variable named nothing\n");
    EXPECT_EQ(first.nExitCode, 1);
    EXPECT_TRUE(fs::is_regular_file(s_strFolder + "/config/marlu32/registry.reg"));

    CProcessResult second = Cli({"--echo", "x * 3"}, {});
    EXPECT_EQ(second.strOut, "x * 3 → 48\n");
    EXPECT_EQ(second.strErr, "");
    EXPECT_EQ(second.nExitCode, 0);
}

} // namespace
