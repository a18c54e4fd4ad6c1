// The application profile over the memory and the file backend: where values
// land, how types are checked, the file's path, durability and damage.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "hive/hivefile.h"
#include "hive/profile.h"
#include "platform/resload.h"
#include "support/hive.h"
#include "support/process.h"
#include "support/recorder.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

// The full path of the section "Settings", root key included, as the hive's own calls take it. It
// has to spell out what SetUpApplicationKey builds, because one test stores a value under this
// path directly and then reads it back through the profile.
const char* const SETTINGS_KEY = "HKEY_CURRENT_USER\\Software\\Sorvane\\Marlu\\2.0\\Settings";
// A named constant because WriteProfileBinary takes an address. As an IEEE 754 double, 1.5 is
// 0x3FF8000000000000, so in little-endian memory it is six zero bytes, then f8 and 3f: the bytes
// the first test expects in the hive.
const double ONE_AND_A_HALF = 1.5;

// Both names are needed before a section has a key. The profile name holds a backslash, so it adds
// two levels: a section S lies at Software\Sorvane\Marlu\2.0\S. Both fixtures call this, so their
// expected texts share that prefix.
void SetUpApplicationKey(CProfile& profile)
{
    profile.SetRegistryKey("Sorvane");
    profile.SetProfileName("Marlu\\2.0");
}

// Drives the profile over a memory backend and looks at the result from below, in the hive itself,
// so that a write is checked without relying on the profile's own reads.
class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto backend = std::make_unique<CMemoryProfileBackend>();
        // The raw pointer has to be taken before the move, which leaves the unique_ptr empty. From
        // then on the profile owns the backend, and the pointer holds only as long as no test
        // gives m_profile another one.
        m_pMemory = backend.get();
        m_profile.SetBackend(std::move(backend));
        SetUpApplicationKey(m_profile);
    }

    // Goes around the profile: tests use it to store values of types the profile's write methods
    // are not asked for, and to see the names and order that reads through the profile would hide.
    CRegistryHive& Hive() { return m_pMemory->GetHive(); }

    CProfile m_profile;
    CMemoryProfileBackend* m_pMemory = nullptr;
};

TEST_F(ProfileTest, TheProgramsValuesLandWhereRegeditShowsThem)
{
    EXPECT_TRUE(m_profile.WriteProfileInt("Settings", "Base in", 16));
    // Stored as an unsigned dword, so -1 becomes ffffffff in the text. GetProfileInt gives it back
    // as unsigned too, and only the cast to int further down makes it -1 again.
    EXPECT_TRUE(m_profile.WriteProfileInt("Settings", "Radius type", -1));
    EXPECT_TRUE(m_profile.WriteProfileString("Settings", "WindowPos", "0,1,-1,-1,10,20,600,400"));
    EXPECT_TRUE(m_profile.WriteProfileString("variables-deafult", "name-var-0", "x"));
    EXPECT_TRUE(m_profile.WriteProfileBinary("variables-deafult", "var-0", &ONE_AND_A_HALF,
                                             sizeof ONE_AND_A_HALF));
    // Written last although its name would sort first: the expected text keeps the values in the
    // order they were written, not in that of their names.
    EXPECT_TRUE(m_profile.WriteProfileInt("variables-deafult", "00-summary", 1));
    // The whole text is compared, so an extra key, a changed order or another type fails as well
    // as a wrong value. Software, Sorvane, Marlu and 2.0 get no line of their own, since they hold
    // nothing but subkeys.
    EXPECT_EQ(Hive().ToText(),
              "REGEDIT4\r\n"
              "\r\n[HKEY_CURRENT_USER\\Software\\Sorvane\\Marlu\\2.0\\Settings]\r\n"
              "\"Base in\"=dword:00000010\r\n"
              "\"Radius type\"=dword:ffffffff\r\n"
              "\"WindowPos\"=\"0,1,-1,-1,10,20,600,400\"\r\n"
              "\r\n[HKEY_CURRENT_USER\\Software\\Sorvane\\Marlu\\2.0\\"
              "variables-deafult]\r\n"
              "\"name-var-0\"=\"x\"\r\n"
              "\"var-0\"=hex:00,00,00,00,00,00,f8,3f\r\n"
              "\"00-summary\"=dword:00000001\r\n"
              "\r\n");

    EXPECT_EQ(m_profile.GetProfileInt("Settings", "Base in", 10), 16u);
    EXPECT_EQ(static_cast<int>(m_profile.GetProfileInt("Settings", "Radius type", 0)), -1);
    EXPECT_EQ(m_profile.GetProfileString("Settings", "WindowPos"), "0,1,-1,-1,10,20,600,400");
    Bytes data;
    EXPECT_TRUE(m_profile.GetProfileBinary("variables-deafult", "var-0", data));
    EXPECT_EQ(data, (Bytes{0, 0, 0, 0, 0, 0, 0xf8, 0x3f}));
    EXPECT_TRUE(m_profile.Flush());
}

TEST_F(ProfileTest, MissingEntriesGiveTheirDefaults)
{
    EXPECT_EQ(m_profile.GetProfileInt("Settings", "Base in", 10), 10u);
    // The default goes through the same unsigned conversion as a stored value, so a caller that
    // passes -1 gets 0xFFFFFFFF and has to cast it back.
    EXPECT_EQ(m_profile.GetProfileInt("Settings", "Base in", -1), 0xFFFFFFFFu);
    EXPECT_EQ(m_profile.GetProfileString("Settings", "WindowPos", "none"), "none");
    EXPECT_EQ(m_profile.GetProfileString("Nowhere", "WindowPos"), "");
    // Starts out filled to show that a failed read clears the caller's buffer; if it were left
    // alone, a caller that ignores the result would go on with old bytes.
    Bytes data = {1, 2, 3};
    EXPECT_FALSE(m_profile.GetProfileBinary("variables-deafult", "var-0", data));
    EXPECT_TRUE(data.empty());
}

TEST_F(ProfileTest, AnEntryOfAnotherTypeReadsAsMissing)
{
    // One row for each stored type, with what each of the three readers must make of it. No reader
    // converts: the digits "12" stored as a string are not the number 12, and four binary bytes
    // are not a dword although the size fits. A dword also needs its full four bytes, so {5, 0}
    // gives the default 77.
    struct Case {
        const char* pszWhy;
        unsigned nType;
        Bytes data;
        unsigned nInt;       // GetProfileInt with the default 77
        std::string strText; // GetProfileString with the default "dflt"
        bool bBinary;        // GetProfileBinary succeeds
    } cases[] = {
        {"a dword", REG_DWORD, {5, 0, 0, 0}, 5, "dflt", false},
        {"a dword of 2 bytes", REG_DWORD, {5, 0}, 77, "dflt", false},
        {"a string of digits", REG_SZ, {'1', '2'}, 77, "12", false},
        {"an expandable string", REG_EXPAND_SZ, {'x', 0}, 77, "dflt", false},
        {"4 binary bytes", REG_BINARY, {5, 0, 0, 0}, 77, "dflt", true},
        {"a qword", REG_QWORD, {5, 0, 0, 0, 0, 0, 0, 0}, 77, "dflt", false},
        {"a value with no type", REG_NONE, {}, 77, "dflt", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhy);
        // Stores every row under the same entry, so each round also replaces a value of another
        // type. It goes to the hive directly because a dword of two bytes cannot be made with
        // WriteProfileInt.
        ASSERT_TRUE(Hive().SetValue(SETTINGS_KEY, "entry", c.nType, c.data));
        EXPECT_EQ(m_profile.GetProfileInt("Settings", "entry", 77), c.nInt);
        EXPECT_EQ(m_profile.GetProfileString("Settings", "entry", "dflt"), c.strText);
        // The 9 must be gone in either case: success puts the stored bytes in its place, and a
        // type mismatch leaves the buffer empty.
        Bytes data = {9};
        EXPECT_EQ(m_profile.GetProfileBinary("Settings", "entry", data), c.bBinary);
        EXPECT_EQ(data, c.bBinary ? c.data : Bytes());
    }
}

TEST_F(ProfileTest, SectionAndEntryNamesIgnoreCaseAndKeepTheirFirstCase)
{
    EXPECT_TRUE(m_profile.WriteProfileInt("Settings", "Base in", 16));
    // Finds the section and the entry under their first spelling and replaces only the data. The
    // text at the end therefore has one key and one value, still named "Settings" and "Base in",
    // but holding 2.
    EXPECT_TRUE(m_profile.WriteProfileInt("SETTINGS", "BASE IN", 2));
    EXPECT_EQ(m_profile.GetProfileInt("settings", "base in", 10), 2u);
    // Changes only how the profile spells the path. The lookup after it must still reach the key
    // made as "Sorvane", so case is ignored in every part of the path and not just in the section
    // name.
    m_profile.SetRegistryKey("SORVANE");
    EXPECT_EQ(m_profile.GetProfileInt("Settings", "Base in", 10), 2u);
    EXPECT_EQ(Hive().ToText(),
              "REGEDIT4\r\n"
              "\r\n[HKEY_CURRENT_USER\\Software\\Sorvane\\Marlu\\2.0\\Settings]\r\n"
              "\"Base in\"=dword:00000002\r\n"
              "\r\n");
}

TEST_F(ProfileTest, WritesThatNoRegistryCouldHoldFailAndChangeNothing)
{
    // Four ways to be refused: a line break in an entry name, an empty part in the middle of a key
    // path (the literal is Set, two backslashes, tings), an empty part at its end, and the byte
    // ff, which occurs in no UTF-8 text.
    EXPECT_FALSE(m_profile.WriteProfileString("Settings", "two\nlines", "x"));
    EXPECT_FALSE(m_profile.WriteProfileString("Set\\\\tings", "entry", "x"));
    EXPECT_FALSE(m_profile.WriteProfileString("Settings\\", "entry", "x"));
    EXPECT_FALSE(m_profile.WriteProfileString("Settings", "entry", "\xff"));
    // Also shows that a refused write does not leave the section's key behind: the name and data
    // are checked before anything is created, or what was created is taken back.
    EXPECT_TRUE(Hive().IsEmpty());

    // A profile without its names has no key to work in. GetSectionKey answers with an empty path,
    // writes fail and reads give their default. Setting the registry key alone, as below, is not
    // enough: the profile name has to be there too.
    CProfile unnamed;
    EXPECT_EQ(unnamed.GetSectionKey("Settings"), "");
    EXPECT_FALSE(unnamed.WriteProfileInt("Settings", "Base in", 16));
    EXPECT_EQ(unnamed.GetProfileInt("Settings", "Base in", 10), 10u);
    unnamed.SetRegistryKey("Sorvane");
    EXPECT_FALSE(unnamed.WriteProfileInt("Settings", "Base in", 16));
}

TEST_F(ProfileTest, EntryNamesListASectionInItsStoredOrder)
{
    EXPECT_TRUE(m_profile.GetProfileEntryNames("variables-deafult").empty());
    EXPECT_TRUE(m_profile.WriteProfileInt("variables-deafult", "type-var-0", 0));
    EXPECT_TRUE(m_profile.WriteProfileString("variables-deafult", "Name-Var-0", "x"));
    EXPECT_TRUE(m_profile.WriteProfileBinary("variables-deafult", "var-0", "\1", 1));
    // Replaces the value written as "Name-Var-0" two lines above. The list still shows the first
    // spelling in its first place, between "type-var-0" and "var-0", and not a fourth name at the
    // end.
    EXPECT_TRUE(m_profile.WriteProfileString("variables-deafult", "NAME-VAR-0", "y"));
    // Lies in a subkey, so it must not turn up in the list of the section above it.
    EXPECT_TRUE(m_profile.WriteProfileInt("variables-deafult\\Inner", "hidden", 1));
    EXPECT_EQ(m_profile.GetProfileEntryNames("VARIABLES-DEAFULT"),
              (std::vector<std::string>{"type-var-0", "Name-Var-0", "var-0"}));
    EXPECT_TRUE(CProfile().GetProfileEntryNames("variables-deafult").empty());
}

TEST_F(ProfileTest, TheEntryCountIsThatOfTheNamesAndAReserveCreatesNothing)
{
    m_profile.ReserveEntries("variables-deafult", 1000); // no such section: nothing is made
    EXPECT_TRUE(Hive().IsEmpty());
    EXPECT_EQ(m_profile.GetProfileEntryCount("variables-deafult"), 0u);
    EXPECT_TRUE(m_profile.WriteProfileInt("variables-deafult", "type-var-0", 0));
    EXPECT_TRUE(m_profile.WriteProfileString("variables-deafult", "Name-Var-0", "x"));
    EXPECT_TRUE(m_profile.WriteProfileString("variables-deafult", "NAME-VAR-0", "y"));
    EXPECT_TRUE(m_profile.WriteProfileInt("variables-deafult\\Inner", "hidden", 1));
    // Reserving room in a section that holds values must leave them as they are and findable; the
    // count, the names and the value "y" are read after it for that reason.
    m_profile.ReserveEntries("VARIABLES-DEAFULT", 1000);
    // Four writes, but two entries: "NAME-VAR-0" replaced "Name-Var-0", and "hidden" belongs to
    // the subkey Inner.
    EXPECT_EQ(m_profile.GetProfileEntryCount("VARIABLES-DEAFULT"), 2u);
    EXPECT_EQ(m_profile.GetProfileEntryCount("variables-deafult"),
              m_profile.GetProfileEntryNames("variables-deafult").size());
    EXPECT_EQ(m_profile.GetProfileString("variables-deafult", "name-var-0"), "y");
    EXPECT_EQ(CProfile().GetProfileEntryCount("variables-deafult"), 0u);
}

TEST_F(ProfileTest, SectionsNestBelowTheProfileNameAndAnEmptyEntryIsTheDefaultValue)
{
    // The path comes without HKEY_CURRENT_USER, unlike the keys in the hive's text. Merge hooks
    // and direct writes to a backend name their keys in this form as well. An empty section gives
    // the application's key itself, with no backslash at its end.
    EXPECT_EQ(m_profile.GetSectionKey("Settings"), "Software\\Sorvane\\Marlu\\2.0\\Settings");
    EXPECT_EQ(m_profile.GetSectionKey(""), "Software\\Sorvane\\Marlu\\2.0");
    // An empty entry name is the key's default value, which the text writes as @. The subkey is
    // written before its parent gets a value, yet the text gives the parent first.
    EXPECT_TRUE(m_profile.WriteProfileString("Settings\\Inner", "", "d"));
    // A null pointer is allowed with a length of 0. What is stored is a binary value of no bytes,
    // "hex:" in the text, and reading it succeeds with an empty buffer, which sets it apart from
    // an entry that is not there.
    EXPECT_TRUE(m_profile.WriteProfileBinary("Settings", "empty", nullptr, 0));
    Bytes data = {1};
    EXPECT_TRUE(m_profile.GetProfileBinary("Settings", "empty", data));
    EXPECT_TRUE(data.empty());
    EXPECT_EQ(Hive().ToText(),
              "REGEDIT4\r\n"
              "\r\n[HKEY_CURRENT_USER\\Software\\Sorvane\\Marlu\\2.0\\Settings]\r\n"
              "\"empty\"=hex:\r\n"
              "\r\n[HKEY_CURRENT_USER\\Software\\Sorvane\\Marlu\\2.0\\Settings\\Inner]\r\n"
              "@=\"d\"\r\n"
              "\r\n");
}

// AfxGetProfile hands out one object for the whole process, so what this test changes would be
// seen by code that runs after it. The backend is told by a dynamic_cast, which gives null for an
// object of another class.
TEST(AfxGetProfileTest, StartsInMemoryAndTakesAnotherBackend)
{
    CProfile& profile = AfxGetProfile();
    EXPECT_EQ(&profile, &AfxGetProfile());
    EXPECT_NE(dynamic_cast<CMemoryProfileBackend*>(&profile.GetBackend()), nullptr);
    auto backend = std::make_unique<CFileProfileBackend>("/nonexistent/registry.reg");
    CProfileBackend* file = backend.get();
    profile.SetBackend(std::move(backend));
    EXPECT_EQ(&profile.GetBackend(), file);
    // A null backend stands for a new memory backend, so GetBackend has an object to return at all
    // times. Here it also puts the shared profile back as the test found it.
    profile.SetBackend(nullptr);
    EXPECT_NE(dynamic_cast<CMemoryProfileBackend*>(&profile.GetBackend()), nullptr);
}

// A hook that records the values it is given, each as "name=first byte",
// and answers with them and "Merged" set to the number of its call.
class CRecordingMerge final : public CProfileMergeHook {
public:
    // Leaves a trace of its input and an answer that can be told apart from it. A call given A=5
    // and C=3 records "A=5 C=3" and, as the first call, returns A, C and Merged=1. Handed that
    // result again, it records "A=5 C=3 Merged=1" and returns Merged=2.
    std::vector<CRegistryValue> Merge(const std::vector<CRegistryValue>& fileValues) override
    {
        std::string given;
        for (const CRegistryValue& value : fileValues)
            given += (given.empty() ? "" : " ") + value.strName + "=" +
                     std::to_string(value.data.empty() ? -1 : value.data[0]);
        m_given.push_back(given);
        // Drops the "Merged" of an earlier call, which comes back with the file's values, so that
        // the result has the name once, at the end.
        std::vector<CRegistryValue> merged = fileValues;
        std::erase_if(merged,
                      [](const CRegistryValue& value) { return value.strName == "Merged"; });
        // The record was added above, so its size is the number of this call, counted from 1. It
        // goes into the lowest byte of a little-endian dword, which is enough for up to 255 calls.
        merged.push_back(
            {"Merged", REG_DWORD, {static_cast<unsigned char>(m_given.size()), 0, 0, 0}});
        return merged;
    }
    // Counted apart from the merges, because a flush can merge and then fail: the tests compare
    // the two numbers to show that this comes with success only.
    void Flushed() override { ++m_nFlushed; }

    std::vector<std::string> m_given;
    int m_nFlushed = 0;
};

// The file backend on POSIX systems: its path, modes, links, locks and
// processes.  (What every backend does is in profile_backend_test.cpp.)
#ifndef _WIN32
// Sets an environment variable for the life of the object.
class CEnvVar {
public:
    // An empty optional removes the variable, while an empty string sets it to nothing; the path
    // tests need both. The old value is copied into a string before the change, since the pointer
    // from getenv need not stay valid once the environment is modified.
    CEnvVar(const char* pszName, std::optional<std::string> value) : m_pszName(pszName)
    {
        if (const char* old = std::getenv(pszName)) m_old = old;
        if (value)
            ::setenv(pszName, value->c_str(), 1);
        else
            ::unsetenv(pszName);
    }
    // Puts back what the constructor found, and removes the variable if it was not set at all. As
    // a destructor it also runs when a failed ASSERT leaves the test early.
    ~CEnvVar()
    {
        if (m_old)
            ::setenv(m_pszName, m_old->c_str(), 1);
        else
            ::unsetenv(m_pszName);
    }
    // A copy would restore the variable a second time, at the end of its own life and perhaps over
    // a newer value.
    CEnvVar(const CEnvVar&) = delete;
    CEnvVar& operator=(const CEnvVar&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass string
    // literals.
    const char* m_pszName;
    std::optional<std::string> m_old;
};

TEST(HivePathTest, TheDefaultFileFollowsTheXdgRules)
{
    using Env = std::optional<std::string>;
    // XDG_CONFIG_HOME counts only if it is an absolute path. Unset, empty and relative values all
    // fall back to .config in HOME, and "~/cfg" is relative too, because no shell expands it here.
    // HOME must be absolute as well; otherwise there is no path, which is an empty string. Slashes
    // at the end are not doubled.
    struct Case {
        Env xdg;
        Env home;
        std::string strPath;
    } cases[] = {
        {"/srv/cfg", "/home/u", "/srv/cfg/marlu32/registry.reg"},
        {"/srv/cfg//", "/home/u", "/srv/cfg/marlu32/registry.reg"},
        {std::nullopt, "/home/u", "/home/u/.config/marlu32/registry.reg"},
        {"", "/home/u", "/home/u/.config/marlu32/registry.reg"},
        {"relative/cfg", "/home/u/", "/home/u/.config/marlu32/registry.reg"},
        {"~/cfg", "/home/u", "/home/u/.config/marlu32/registry.reg"},
        {std::nullopt, "/", "/.config/marlu32/registry.reg"},
        {"relative/cfg", std::nullopt, ""},
        {std::nullopt, "home/u", ""},
        {std::nullopt, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xdg.value_or("(unset)") + " " + c.home.value_or("(unset)"));
        // Both variables are set anew for each row and put back at the end of the round, so no row
        // sees the values of the one before.
        CEnvVar xdg("XDG_CONFIG_HOME", c.xdg);
        CEnvVar home("HOME", c.home);
        EXPECT_EQ(DefaultHivePath(), c.strPath);
    }
}

// Fails the chosen step of a flush, after letting a number of its calls pass.
HiveStep g_failingStep = HiveStep::Write;
// How many calls of the chosen step succeed before the failures start. Tests set it together with
// g_failingStep before they install the hook.
int g_nCallsToPass = 0;
// The hook answers with an errno value, 0 letting the step go on. With g_nCallsToPass at 1 the
// first call of the step passes and the second gets EIO. The counter then goes below zero, so
// every later call of that step fails too until a test sets it again.
int FailChosenStep(HiveStep step)
{
    if (step != g_failingStep) return 0;
    return g_nCallsToPass-- > 0 ? 0 : EIO;
}

// Runs the profile over a real file in a scratch folder. Open makes a new profile from what is on
// disk, so a second Open shows what another process would read, apart from the memory of the first
// profile. Message boxes are collected in m_messages instead of being shown.
class FileProfileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tests compare messages word for word, so the language is fixed first. The folder is
        // only named here and not created: several tests check that the flush makes it, or that
        // nothing does.
        SetResourceLanguage(ResLanguage::English);
        m_folder = m_temp.Path() / "config" / "marlu32";
        m_path = m_folder / "registry.reg";
    }
    // The fault hook is shared by the process. A test left early by a failed ASSERT would
    // otherwise hand its failures on to the next one.
    void TearDown() override { SetHiveFaultHook(nullptr); }

    // A profile of the application over the file, loaded.
    std::unique_ptr<CProfile> Open(const fs::path& path)
    {
        // The file is loaded while the backend is still at hand as its own type, before the
        // profile takes it over. A file that does not exist is no error; damage or a file that
        // cannot be read leaves its message in m_messages at this point.
        auto backend = std::make_unique<CFileProfileBackend>(path.string());
        backend->Load();
        auto profile = std::make_unique<CProfile>();
        profile->SetBackend(std::move(backend));
        SetUpApplicationKey(*profile);
        return profile;
    }
    std::unique_ptr<CProfile> Open() { return Open(m_path); }

    std::string Path() const { return m_path.string(); }
    std::string Folder() const { return m_folder.string(); }

    CScratchFolder m_temp;
    fs::path m_folder;
    fs::path m_path;
    CRecordingMessageLayer m_messages;
};

// Exactly what a flush writes for "Base in" set to 16, which is dword 00000010 in hex. Tests use
// it both as a starting file and as the expected result, so it has to keep the writer's line ends
// and blank lines.
const char* const PLAIN_FILE =
    "REGEDIT4\r\n"
    "\r\n[HKEY_CURRENT_USER\\Software\\Sorvane\\Marlu\\2.0\\Settings]\r\n"
    "\"Base in\"=dword:00000010\r\n"
    "\r\n";

TEST_F(FileProfileTest, AFlushWritesTheWholeFileWithPrivateModesAndLeavesNoTemporary)
{
    CEnvVar xdg("XDG_CONFIG_HOME", (m_temp.Path() / "config").string());
    ASSERT_EQ(DefaultHivePath(), Path());
    // With a mask of 0 the system takes no permission away, so folders at 0700 and files at 0600
    // show the modes the flush itself asked for. The old mask is put back before the first check
    // that could end the test.
    mode_t oldMask = ::umask(0); // the modes must not depend on the umask
    auto profile = Open(DefaultHivePath());
    EXPECT_TRUE(profile->WriteProfileInt("Settings", "Base in", 16));
    EXPECT_FALSE(fs::exists(m_path)); // writes stay in memory until the flush
    // Filled beforehand to show that a successful flush clears the reason, so that a caller never
    // shows the text of an earlier failure.
    std::string reason = "stale";
    EXPECT_TRUE(profile->Flush(reason));
    ::umask(oldMask);
    EXPECT_EQ(reason, "");

    EXPECT_EQ(ReadFileBytes(m_path), PLAIN_FILE);
    // The bits under 07777 are the permissions along with setuid, setgid and the sticky bit. Both
    // folders are checked, because the flush had to create "config" as well as "marlu32".
    struct stat st {};
    ASSERT_EQ(::stat(m_folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    ASSERT_EQ(::stat((m_temp.Path() / "config").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    ASSERT_EQ(::stat(m_path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    ASSERT_EQ(::stat((m_folder / "registry.reg.lock").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    // The lock file stays after the flush and is meant to. A temporary file left behind would show
    // up as a third name.
    EXPECT_EQ(FolderNames(m_folder),
              (std::vector<std::string>{"registry.reg", "registry.reg.lock"}));

    EXPECT_EQ(Open()->GetProfileInt("Settings", "Base in", 10), 16u);
    EXPECT_TRUE(m_messages.m_messages.empty());
}

TEST_F(FileProfileTest, AFlushWithNothingWrittenTouchesNothing)
{
    auto profile = Open();
    EXPECT_TRUE(profile->Flush());
    EXPECT_FALSE(fs::exists(m_temp.Path() / "config"));
}

// A flush whose writes leave the file holding what it holds does not write
// it: the file keeps its inode, time and layout, and a folder or file
// system that cannot be written does not fail it.  Only a change fails
// there, with the reason.
TEST_F(FileProfileTest, AFlushThatChangesNothingWritesNothingEvenWhereNothingCanBeWritten)
{
    // Three texts for the same single value: the writer's own layout, one with line feeds, a
    // comment, spaces and a short "dword:10", and a UTF-16 export. The last two would look
    // different if the flush wrote them again, which is how the test can see that it did not.
    const std::string layouts[] = {
        PLAIN_FILE,
        "REGEDIT4\n; kept as it is\n[HKEY_CURRENT_USER\\Software\\Sorvane\\Marlu\\2.0\\Settings]\n"
        "\"Base in\" = dword:10\n",
        Utf16FileOf("Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\"
                    "Sorvane\\Marlu\\2.0\\Settings]\r\n\"Base in\"=dword:00000010\r\n\r\n"),
    };
    // Each layout is tried without a fault and with the errors a read-only file system and a
    // folder without write permission give when the lock is taken.
    const int errors[] = {0, EROFS, EACCES};
    // Static so that the hook's lambda can read it without capturing anything.
    static int s_nError = 0;
    for (const std::string& layout : layouts) {
        for (int error : errors) {
            SCOPED_TRACE("layout " + std::to_string(&layout - layouts) + ", error " +
                         std::to_string(error));
            fs::remove_all(m_folder);
            WriteFileBytes(m_path, layout);
            // Sets the file's times to a moment long past, before the profile reads it. A rewrite
            // would then show as a recent time, even if it happened within the same second as the
            // test's own write.
            struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
            ASSERT_EQ(::utimensat(AT_FDCWD, m_path.c_str(), old, 0), 0);
            struct stat before {};
            ASSERT_EQ(::stat(m_path.c_str(), &before), 0);
            auto profile = Open();
            s_nError = error;
            // The hook is installed after Open, so only the flush meets it. The write that follows
            // stores the 16 the file already has: the flush is asked to save something but finds
            // nothing to change, and so it succeeds although the lock cannot be had.
            SetHiveFaultHook([](HiveStep step) { return step == HiveStep::Lock ? s_nError : 0; });
            EXPECT_TRUE(profile->WriteProfileInt("Settings", "Base in", 16));
            std::string reason;
            EXPECT_TRUE(profile->Flush(reason)) << reason;
            struct stat after {};
            ASSERT_EQ(::stat(m_path.c_str(), &after), 0);
            // A file put in place by a rename has another inode, so the same number means that the
            // file was not replaced, not even by one with equal bytes.
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
            EXPECT_EQ(ReadFileBytes(m_path), layout);
            for (const std::string& name : FolderNames(m_folder))
                EXPECT_TRUE(name == "registry.reg" || name == "registry.reg.lock") << name;

            // The counterpart: a value the file does not have must be written. Now the lock is
            // needed, so the flush succeeds in the round without a fault and gives the system's
            // reason in the other two.
            EXPECT_TRUE(profile->WriteProfileInt("Settings", "Base out", 2));
            EXPECT_EQ(profile->Flush(reason), error == 0);
            if (error != 0) {
                EXPECT_EQ(reason, "The settings could not be saved to " + Path() +
                                      ": cannot lock " + Path() + ".lock: " +
                                      std::strerror(error));
            }
            SetHiveFaultHook(nullptr);
            // Checks both directions at once: without a fault the file must have changed, and with
            // one it must still be the old layout byte for byte.
            EXPECT_EQ(ReadFileBytes(m_path) == layout, error != 0);
        }
    }
    // Nor is a file made for nothing but empty keys.
    fs::remove_all(m_folder);
    auto profile = Open();
    EXPECT_TRUE(profile->WriteProfileValues("Empty", {}));
    EXPECT_TRUE(profile->Flush());
    EXPECT_FALSE(fs::exists(m_folder)); // nor its folder or lock
    EXPECT_TRUE(m_messages.m_messages.empty());
}

// A flush keeps the permissions of the file it replaces (a new one gets
// 0600, above), whatever the umask.
TEST_F(FileProfileTest, AFlushKeepsTheFilesPermissions)
{
    // 0444 is among the modes because the file is replaced by a rename, which needs write
    // permission on the folder and not on the old file.
    for (mode_t nMode : {0600, 0640, 0644, 0444, 0660}) {
        SCOPED_TRACE(nMode);
        fs::remove_all(m_folder);
        WriteFileBytes(m_path, PLAIN_FILE);
        ASSERT_EQ(::chmod(m_path.c_str(), nMode), 0);
        auto profile = Open();
        EXPECT_TRUE(profile->WriteProfileInt("Settings", "Base out", 2));
        // This mask takes away everything for group and others: a file created with 0644 would end
        // up with 0600. The flush therefore has to set the mode on its new file explicitly, not
        // just ask for it on creation.
        mode_t oldMask = ::umask(077);
        std::string reason;
        EXPECT_TRUE(profile->Flush(reason)) << reason;
        ::umask(oldMask);
        struct stat st {};
        ASSERT_EQ(::stat(m_path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, nMode);
        EXPECT_EQ(Open()->GetProfileInt("Settings", "Base out", 10), 2u);
    }
}

TEST_F(FileProfileTest, LoadRemovesTheTemporariesOfAKilledFlushOnly)
{
    WriteFileBytes(m_path, PLAIN_FILE);
    // The names a flush gives its temporaries end in exactly six characters. The names to keep
    // each differ in one point: another file's name in front, a copy of a damaged file, seven
    // characters at the end, or none.
    const char* stale[] = {"registry.reg.tmp-Ab12Cd", "registry.reg.tmp-zzzzzz"};
    const char* kept[] = {"notes.tmp-abcdef", "registry.reg.bad-20240101T000000Z",
                          "registry.reg.tmp-toolong", "registry.reg.tmp-"};
    for (const char* name : stale)
        WriteFileBytes(m_folder / name, "REGEDIT4\r\n[HKEY_CURR");
    for (const char* name : kept)
        WriteFileBytes(m_folder / name, "x");

    auto profile = Open();
    // The lock file is new: Load took the lock before it removed anything, so that it does not
    // delete the temporary of a flush that is still at work.
    std::vector<std::string> expected = {
        "notes.tmp-abcdef",  "registry.reg",      "registry.reg.bad-20240101T000000Z",
        "registry.reg.lock", "registry.reg.tmp-", "registry.reg.tmp-toolong"};
    EXPECT_EQ(FolderNames(m_folder), expected);
    EXPECT_EQ(profile->GetProfileInt("Settings", "Base in", 10), 16u);
    EXPECT_TRUE(m_messages.m_messages.empty());
}

TEST_F(FileProfileTest, ATemporaryOfAFlushThatIsStillRunningIsLeftAlone)
{
    WriteFileBytes(m_path, PLAIN_FILE);
    WriteFileBytes(m_folder / "registry.reg.tmp-Ab12Cd", "REGEDIT4\r\n");
    // flock belongs to the open file and not to the process, so a lock held through this
    // descriptor shuts out the one that Load opens itself, just as one of another process would.
    int lock = ::open((m_folder / "registry.reg.lock").c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX), 0); // as another process's flush would hold it
    // The lock is released only after this returns. Load must therefore try for it without waiting
    // and skip the cleanup if it is taken; if it waited, the test would hang here.
    Open();
    ::close(lock);
    EXPECT_TRUE(fs::exists(m_folder / "registry.reg.tmp-Ab12Cd"));
}

TEST_F(FileProfileTest, KeysOfOtherProgramsInAWindowsExportSurviveAFlush)
{
    WriteFileBytes(m_path,
                   Utf16FileOf("Windows Registry Editor Version 5.00\r\n"
                               "\r\n"
                               "[HKEY_CURRENT_USER\\Software\\Other\\Tool]\r\n"
                               "; kept as it is\r\n"
                               "\"Path\"=hex(2):43,00,3a,00,5c,00,e4,00,00,00\r\n"
                               "\"Blob\"=hex:01,02,\\\r\n"
                               "  03\r\n"
                               "\r\n"
                               "[HKEY_CURRENT_USER\\Software\\Sorvane\\Marlu\\2.0\\Settings]\r\n"
                               "\"Base in\"=dword:00000010\r\n"
                               "\"WindowPos\"=\"1,2\"\r\n"
                               "\r\n"));
    auto profile = Open();
    EXPECT_TRUE(m_messages.m_messages.empty());
    EXPECT_EQ(profile->GetProfileString("Settings", "WindowPos"), "1,2");
    EXPECT_TRUE(profile->WriteProfileInt("Settings", "Base out", 2));
    EXPECT_TRUE(profile->Flush());
    // The flush writes its own format: the comment is gone and the continued hex line is joined.
    // The expandable string goes from UTF-16 to UTF-8: 43,00,3a,00,5c,00 become 43,3a,5c, the
    // letter e4,00 becomes c3,a4, and the two-byte terminator becomes one 00. "Blob" has no text
    // in it and keeps its bytes.
    EXPECT_EQ(ReadFileBytes(m_path),
              "REGEDIT4\r\n"
              "\r\n[HKEY_CURRENT_USER\\Software\\Other\\Tool]\r\n"
              "\"Path\"=hex(2):43,3a,5c,c3,a4,00\r\n"
              "\"Blob\"=hex:01,02,03\r\n"
              "\r\n[HKEY_CURRENT_USER\\Software\\Sorvane\\Marlu\\2.0\\Settings]\r\n"
              "\"Base in\"=dword:00000010\r\n"
              "\"WindowPos\"=\"1,2\"\r\n"
              "\"Base out\"=dword:00000002\r\n"
              "\r\n");
}

const char* const DAMAGED_FILE =
    "REGEDIT4\r\n"
    "\r\n[HKEY_CURRENT_USER\\Software\\Sorvane\\Marlu\\2.0\\Settings]\r\n"
    "\"Base in\"=dword:00000010\r\n"
    "\"Base out\"=dword:xyz\r\n"
    "\r\n[HKEY_CURRENT_USER\\Software\\Other]\r\n"
    "\"Kept\"=\"yes\"\r\n"
    "\"Cut\"=hex:01,\\\r\n";

std::string DamageText(const std::string& path)
{
    return "The settings file " + path +
           " could not be read whole (line 5: the dword data is not 1 to 8 hex digits; line 9: "
           "the hex data goes on past the end of the file). The settings that could be read are "
           "used; before the file is written again, a copy of it is kept beside it.";
}

TEST_F(FileProfileTest, ADamagedFileIsReportedOnceAndCopiedBeforeTheFirstFlushOverIt)
{
    WriteFileBytes(m_path, DAMAGED_FILE);
    auto profile = Open();
    ASSERT_EQ(m_messages.m_messages.size(), 1u);
    EXPECT_EQ(m_messages.m_messages[0].strText, DamageText(Path()));
    EXPECT_EQ(m_messages.m_messages[0].strCaption, "Marlu32");
    EXPECT_EQ(m_messages.m_messages[0].nType, MB_OK | MB_ICONEXCLAMATION);
    EXPECT_EQ(profile->GetProfileInt("Settings", "Base in", 10), 16u);
    EXPECT_EQ(profile->GetProfileInt("Settings", "Base out", 10), 10u);
    // Loading reports the damage but makes no copy, nor a lock file, since there are no
    // temporaries to remove. The copy waits until a flush is about to replace the file.
    EXPECT_EQ(FolderNames(m_folder), (std::vector<std::string>{"registry.reg"}));

    EXPECT_TRUE(profile->WriteProfileInt("Settings", "Base out", 2));
    EXPECT_TRUE(profile->Flush());
    // The names come sorted, so the copy is the second of the three, between the file and its
    // lock. Its name ends in the UTC time at which it was made.
    std::vector<std::string> names = FolderNames(m_folder);
    ASSERT_EQ(names.size(), 3u);
    EXPECT_TRUE(std::regex_match(names[1], std::regex(R"(registry\.reg\.bad-\d{8}T\d{6}Z)")))
        << names[1];
    EXPECT_EQ(ReadFileBytes(m_folder / names[1]), DAMAGED_FILE);
    // What could be read is kept, including the other program's key. "Cut" is lost, as it had no
    // complete data, which is why the copy is needed. "Base out" was unreadable too and is there
    // only because this process wrote it.
    EXPECT_EQ(ReadFileBytes(m_path),
              "REGEDIT4\r\n"
              "\r\n[HKEY_CURRENT_USER\\Software\\Sorvane\\Marlu\\2.0\\Settings]\r\n"
              "\"Base in\"=dword:00000010\r\n"
              "\"Base out\"=dword:00000002\r\n"
              "\r\n[HKEY_CURRENT_USER\\Software\\Other]\r\n"
              "\"Kept\"=\"yes\"\r\n"
              "\r\n");

    EXPECT_TRUE(profile->WriteProfileInt("Settings", "Radius type", 1));
    EXPECT_TRUE(profile->Flush());
    EXPECT_EQ(FolderNames(m_folder).size(), 3u); // the file was whole this time
    EXPECT_EQ(m_messages.m_messages.size(), 1u);
}

TEST_F(FileProfileTest, DamageFoundOnlyByTheFlushIsReportedAndCopiedToo)
{
    auto profile = Open();
    // Put there after Open found no file, so only the reading that the flush does under its lock
    // can notice the damage.
    WriteFileBytes(m_path, DAMAGED_FILE); // another program wrote it meanwhile
    EXPECT_TRUE(profile->WriteProfileInt("Settings", "Base out", 2));
    EXPECT_TRUE(profile->Flush());
    ASSERT_EQ(m_messages.Texts(), (std::vector<std::string>{DamageText(Path())}));
    EXPECT_EQ(FolderNames(m_folder).size(), 3u);
    // The 16 comes from the damaged file: the flush put this process's write on top of what it
    // could read, instead of replacing the file with its own memory.
    EXPECT_EQ(Open()->GetProfileInt("Settings", "Base in", 10), 16u);
}

TEST_F(FileProfileTest, TheDamageReportIsInTheResourceLanguage)
{
    SetResourceLanguage(ResLanguage::Japanese);
    WriteFileBytes(m_path, "REGEDIT4\r\njunk\r\n");
    Open();
    SetResourceLanguage(ResLanguage::English);
    ASSERT_EQ(m_messages.m_messages.size(), 1u);
    EXPECT_EQ(m_messages.m_messages[0].strText,
              "設定ファイル " + Path() +
                  " の一部が読み込めませんでした (2 行目: 行がキーでも値でもコメントでもありませ"
                  "ん)。読み込めた設定を使います。ファイルを書き直す前に、そのコピーを同じフォル"
                  "ダーに残します。");
    EXPECT_EQ(m_messages.m_messages[0].strCaption, "Marlu参拾弐号");
}

TEST_F(FileProfileTest, AFileThatCannotBeReadIsReportedAndNeverReplaced)
{
    // Each row puts something at the file's path that is no file. Such a path is treated unlike
    // one with nothing there: the load reports it, and the flush refuses to put a file in its
    // place. The folder row works because writing a file "inside" turns registry.reg into a
    // folder.
    struct Case {
        const char* pszWhy;
        void (*make)(const fs::path& path);
        std::string strError;
    } cases[] = {
        {"a folder in its place",
         [](const fs::path& path) { WriteFileBytes(path / "inside", "x"); },
         "it is not a regular file"},
        {"a loop of symbolic links in its place",
         [](const fs::path& path) {
             fs::create_directories(path.parent_path());
             fs::create_symlink("loop", path);
             fs::create_symlink(path.filename(), path.parent_path() / "loop");
         },
         "it is a loop of symbolic links"},
        {"a symbolic link to a folder in its place",
         [](const fs::path& path) {
             fs::create_directories(path.parent_path() / "sub");
             fs::create_symlink("sub/", path);
         },
         "it is a symbolic link to the folder sub/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhy);
        fs::remove_all(m_folder);
        c.make(m_path);
        m_messages.Clear();
        auto profile = Open();
        EXPECT_EQ(m_messages.Texts(),
                  (std::vector<std::string>{"The settings file " + Path() + " cannot be read (" +
                                            c.strError +
                                            "). The settings start empty, and the file is not "
                                            "replaced."}));
        EXPECT_EQ(profile->GetProfileInt("Settings", "Base in", 10), 10u);
        // The write itself succeeds, since it only changes memory; the refusal comes with the
        // flush, through its reason and not through a second message box.
        EXPECT_TRUE(profile->WriteProfileInt("Settings", "Base in", 2));
        std::string reason;
        EXPECT_FALSE(profile->Flush(reason));
        EXPECT_EQ(reason, "The settings could not be saved to " + Path() + ": cannot read " +
                              Path() + ", so it is left as it is: " + c.strError);
        EXPECT_EQ(m_messages.m_messages.size(), 1u);
        // symlink_status looks at the path itself and does not follow a link, so this fails if a
        // regular file has taken the place of the folder or the link.
        EXPECT_NE(fs::symlink_status(m_path).type(), fs::file_type::regular);
    }
}

// An empty file holds nothing to keep: Load says it is empty, and the flush
// writes the file anew without a copy of it, whether it was empty when
// loaded or became empty since.
TEST_F(FileProfileTest, AnEmptyFileIsReportedAsEmptyAndNotCopied)
{
    for (bool bEmptiedLater : {false, true}) {
        SCOPED_TRACE(bEmptiedLater ? "emptied after the load" : "empty when loaded");
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
        WriteFileBytes(m_path, bEmptiedLater ? PLAIN_FILE : "");
        m_messages.Clear();
        auto profile = Open();
        if (bEmptiedLater) {
            EXPECT_TRUE(m_messages.m_messages.empty());
            WriteFileBytes(m_path, "");
        } else {
            EXPECT_EQ(m_messages.Texts(),
                      (std::vector<std::string>{"The settings file " + Path() +
                                                " is empty. The settings start empty; the file "
                                                "holds nothing, so no copy of it is kept."}));
        }
        m_messages.Clear();
        EXPECT_TRUE(profile->WriteProfileInt("Settings", "Base in", 2));
        std::string reason;
        EXPECT_TRUE(profile->Flush(reason)) << reason;
        EXPECT_TRUE(m_messages.m_messages.empty());
        std::string expected = PLAIN_FILE;
        expected.replace(expected.find("00000010"), 8, "00000002");
        EXPECT_EQ(ReadFileBytes(m_path), expected);
        EXPECT_EQ(FolderNames(m_folder),
                  (std::vector<std::string>{"registry.reg", "registry.reg.lock"}));
    }
}

// Whatever a flush writes, a later Load reads: a value larger than any limit
// an earlier reader had (64 MiB) comes back whole.  Past the file limit the
// flush refuses to write, says why and leaves the old file, and the reader
// refuses a larger file by the same limit.
TEST_F(FileProfileTest, WhatAFlushWritesIsReadAgainAndALargerFileIsNeverWritten)
{
    const std::string big(70 * 1000 * 1000, '1');
    {
        auto profile = Open();
        ASSERT_TRUE(profile->WriteProfileString("Settings", "big", big));
        std::string reason;
        ASSERT_TRUE(profile->Flush(reason)) << reason;
    }
    EXPECT_GT(fs::file_size(m_path), 64u * 1024 * 1024);
    EXPECT_EQ(Open()->GetProfileString("Settings", "big"), big);
    EXPECT_TRUE(m_messages.m_messages.empty());
    fs::remove(m_path);

    struct Restore {
        ~Restore() { SetHiveFileLimitForTest(0); }
    } restore;
    SetHiveFileLimitForTest(64 * 1024);
    {
        auto profile = Open();
        ASSERT_TRUE(profile->WriteProfileString("Settings", "small", "x"));
        ASSERT_TRUE(profile->Flush());
    }
    const std::string old = ReadFileBytes(m_path);
    auto profile = Open();
    ASSERT_TRUE(profile->WriteProfileString("Settings", "big", std::string(64 * 1024, 'b')));
    std::string reason;
    EXPECT_FALSE(profile->Flush(reason));
    EXPECT_EQ(reason.rfind(
                  "The settings could not be saved to " + Path() + ": the settings would take ", 0),
              0u)
        << reason;
    EXPECT_NE(reason.find(" bytes, more than a settings file can hold (64 KiB), so " + Path() +
                          " is left as it is"),
              std::string::npos)
        << reason;
    EXPECT_EQ(ReadFileBytes(m_path), old);
    EXPECT_EQ(FolderNames(m_folder),
              (std::vector<std::string>{"registry.reg", "registry.reg.lock"}));

    WriteFileBytes(m_path, old + std::string(64 * 1024, ';'));
    m_messages.Clear();
    Open();
    EXPECT_EQ(m_messages.Texts(),
              (std::vector<std::string>{"The settings file " + Path() +
                                        " cannot be read (it is larger than 64 KiB). The settings "
                                        "start empty, and the file is not replaced."}));
}

// A hive set up by a dotfile manager: the file, its folder or a folder above
// it is a symbolic link into another tree.  The links are followed to read
// the file, and the flush writes the new file where they lead, with its lock
// and temporaries there, while the links stay links.
TEST_F(FileProfileTest, SymbolicLinksOnThePathAreFollowedAndStayLinks)
{
    struct Case {
        const char* pszWhy;
        const char* pszLink;   // the link made, below the test's folder
        const char* pszTarget; // what it points to
        const char* pszFile;   // where the file then really lies
    } cases[] = {
        {"the file, relative", "config/marlu32/registry.reg", "../../dots/marlu32/registry.reg",
         "dots/marlu32/registry.reg"},
        {"the file, absolute", "config/marlu32/registry.reg", "@/dots/hive.reg", "dots/hive.reg"},
        {"the folder", "config/marlu32", "../dots/marlu32", "dots/marlu32/registry.reg"},
        {"a folder above", "config", "dots", "dots/marlu32/registry.reg"},
        {"the file through two links", "config/marlu32/registry.reg", "second",
         "config/marlu32/second"},
    };
    // Each round lays out the real file, puts the link on the way to it, and then loads, writes
    // and flushes through the usual path. The checks afterwards look at both ends: the link must
    // still be one and point where it did, and the new file must lie at its target.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhy);
        // If "config" itself is the link of the last round, this removes the link and not the tree
        // it leads to; that tree is removed by the next line.
        fs::remove_all(m_temp.Path() / "config");
        fs::remove_all(m_temp.Path() / "dots");
        const fs::path link = m_temp.Path() / c.pszLink;
        const fs::path file = m_temp.Path() / c.pszFile;
        std::string target = c.pszTarget;
        // An @ stands for the scratch folder, whose absolute path is known only at run time. The
        // other targets are relative to the folder that holds the link: from config/marlu32,
        // ../../dots is the "dots" beside "config".
        if (target[0] == '@') target = m_temp.Path().string() + target.substr(1);
        WriteFileBytes(file, PLAIN_FILE);
        fs::create_directories(link.parent_path());
        // Here the table's file is itself a link. The file just written is replaced, so that
        // registry.reg leads to "second" and that to dots/hive.reg, where the file really lies.
        // Stopping after one link would write over "second".
        if (std::string(c.pszWhy) == "the file through two links") {
            fs::remove(file);
            WriteFileBytes(m_temp.Path() / "dots/hive.reg", PLAIN_FILE);
            fs::create_symlink("../../dots/hive.reg", file);
        }
        fs::create_symlink(target, link);
        // Resolved before the flush, and compared again after it. A flush that replaced a link on
        // the way would make the path lead somewhere else.
        const fs::path real = fs::canonical(file);

        auto profile = Open();
        EXPECT_EQ(profile->GetProfileInt("Settings", "Base in", 10), 16u);
        EXPECT_TRUE(profile->WriteProfileInt("Settings", "Base out", 2));
        std::string reason;
        EXPECT_TRUE(profile->Flush(reason)) << reason;

        EXPECT_EQ(fs::symlink_status(link).type(), fs::file_type::symlink);
        EXPECT_EQ(fs::read_symlink(link).string(), target);
        EXPECT_EQ(fs::canonical(m_path), real);
        // The lock lies beside the real file and takes its name from it, such as hive.reg.lock.
        // Processes that reach one file by different links therefore meet at the same lock.
        EXPECT_EQ(FolderNames(real.parent_path()),
                  (std::vector<std::string>{real.filename().string(),
                                            real.filename().string() + ".lock"}));
        EXPECT_EQ(Open()->GetProfileInt("Settings", "Base out", 10), 2u);
        EXPECT_EQ(Open()->GetProfileInt("Settings", "Base in", 10), 16u);
    }
    EXPECT_TRUE(m_messages.m_messages.empty());
}

// A link to a file that does not exist yet is where the first flush creates
// it, as a shell's redirection would; a link that leads nowhere the file
// could be made is reported when read and fails the flush, and nothing is
// created on its way.
TEST_F(FileProfileTest, SymbolicLinksToNothingAreCreatedWhereTheyCanBeAndReportedElse)
{
    fs::create_directories(m_folder);
    fs::create_directories(m_temp.Path() / "dots");
    // The target's folder exists and the target does not, so the load has nothing to report and
    // the flush can create the file there.
    fs::create_symlink("../../dots/registry.reg", m_path);
    auto profile = Open();
    EXPECT_TRUE(profile->WriteProfileInt("Settings", "Base in", 16));
    EXPECT_TRUE(profile->Flush());
    EXPECT_EQ(fs::symlink_status(m_path).type(), fs::file_type::symlink);
    EXPECT_EQ(ReadFileBytes(m_temp.Path() / "dots/registry.reg"), PLAIN_FILE);
    EXPECT_TRUE(m_messages.m_messages.empty());

    const std::string gone = (m_temp.Path() / "gone").string();
    // Three links that lead nowhere a file could be made: to a folder that does not exist, to a
    // file in such a folder, and from the folder to itself. The load and the flush must give the
    // same reason for each.
    struct Case {
        const char* pszWhy;
        fs::path link;
        std::string strTarget;
        std::string strReason;
    } cases[] = {
        {"the folder", m_folder, gone + "/marlu32",
         Folder() + " is a symbolic link to " + gone + "/marlu32, which does not exist"},
        {"the file, into a missing folder", m_path, gone + "/registry.reg",
         Path() + " is a symbolic link to " + gone + "/registry.reg, whose folder " + gone +
             " does not exist"},
        {"a folder in a loop", m_folder, "marlu32",
         "the folder " + Folder() + " is a loop of symbolic links"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhy);
        fs::remove_all(m_folder);
        fs::create_directories(m_folder.parent_path());
        // A link in the file's place needs its folder around it. In the other two rows the link
        // takes the place of the folder, which must then not be there.
        if (c.link == m_path) fs::create_directories(m_folder);
        fs::create_symlink(c.strTarget, c.link);
        m_messages.Clear();
        auto broken = Open();
        EXPECT_EQ(m_messages.Texts(), (std::vector<std::string>{
                                          "The settings file " + Path() + " cannot be read (" +
                                          c.strReason +
                                          "). The settings start empty, and the file is not "
                                          "replaced."}));
        EXPECT_TRUE(broken->WriteProfileInt("Settings", "Base in", 2));
        std::string reason;
        EXPECT_FALSE(broken->Flush(reason));
        EXPECT_EQ(reason, "The settings could not be saved to " + Path() + ": " + c.strReason);
        // The flush creates missing folders on a plain path, as other tests show, but not behind a
        // link.
        EXPECT_FALSE(fs::exists(gone));
        EXPECT_EQ(fs::symlink_status(c.link).type(), fs::file_type::symlink);
    }
}

TEST_F(FileProfileTest, AFlushThatFailsLeavesTheOldFileByteForByteAndSaysWhy)
{
    // The rows follow a flush from its first step to the rename that replaces the file. Writing,
    // syncing and closing the temporary file share one text, as the difference means nothing to
    // the user.
    struct Case {
        HiveStep step;
        std::string strDetail;
    } cases[] = {
        {HiveStep::CreateFolder, "cannot create the folder " + Folder()},
        {HiveStep::OpenFolder, "cannot open the folder " + Folder()},
        {HiveStep::Lock, "cannot lock " + Path() + ".lock"},
        {HiveStep::Read, "cannot read " + Path() + ", so it is left as it is"},
        {HiveStep::CreateTemp, "cannot create a temporary file in " + Folder()},
        {HiveStep::Write, "cannot write a temporary file in " + Folder()},
        {HiveStep::Sync, "cannot write a temporary file in " + Folder()},
        {HiveStep::Close, "cannot write a temporary file in " + Folder()},
        {HiveStep::Rename, "cannot replace " + Path()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strDetail);
        // Starts each round from the same file, because the retry at the end of the round before
        // added "Base out" to it.
        WriteFileBytes(m_path, PLAIN_FILE);
        auto profile = Open();
        EXPECT_TRUE(profile->WriteProfileInt("Settings", "Base out", 2));
        // The hook is installed only after the load and the write, so that a step the load uses as
        // well, such as Read, fails in the flush alone.
        g_failingStep = c.step;
        g_nCallsToPass = 0;
        SetHiveFaultHook(FailChosenStep);
        std::string reason;
        EXPECT_FALSE(profile->Flush(reason));
        EXPECT_EQ(reason, "The settings could not be saved to " + Path() + ": " + c.strDetail +
                              ": Input/output error");
        EXPECT_EQ(ReadFileBytes(m_path), PLAIN_FILE);
        // Whether the lock file is there depends on how far a flush has come so far, so both lists
        // are accepted. A temporary file is in neither and would fail the check.
        std::vector<std::string> names = FolderNames(m_folder);
        EXPECT_TRUE(names == std::vector<std::string>{"registry.reg"} ||
                    names == (std::vector<std::string>{"registry.reg", "registry.reg.lock"}));

        SetHiveFaultHook(nullptr); // the write is still pending
        // No value is written again before this second try: a failed flush has to keep its pending
        // writes, or the user's change would be lost along with the error.
        EXPECT_TRUE(profile->Flush());
        EXPECT_EQ(Open()->GetProfileInt("Settings", "Base out", 10), 2u);
    }
    EXPECT_TRUE(m_messages.m_messages.empty());
}

// A key past the names it can index (three here, through the test's limit):
// reading such a file reports the lines left out as damage, a write of one
// name more fails, and a flush whose writes do not fit into the file as
// another process left it fails with the reason and leaves the file.
TEST_F(FileProfileTest, AFullKeyIsReportedAndNeverEndsTheProgram)
{
    // The limit is shared by the whole process, so a destructor takes it off again however the
    // test ends.
    struct CLimit {
        CLimit() { SetKeyNameLimitForTest(3); }
        ~CLimit() { SetKeyNameLimitForTest(0); }
    } limit;
    const std::string key = "[HKEY_CURRENT_USER\\Software\\Sorvane\\Marlu\\2.0\\Settings]\r\n";
    const std::string three = "REGEDIT4\r\n\r\n" + key +
                              "\"a\"=dword:00000001\r\n\"b\"=dword:00000002\r\n"
                              "\"c\"=dword:00000003\r\n";
    WriteFileBytes(m_path, three + "\"d\"=dword:00000004\r\n\r\n");
    auto profile = Open();
    EXPECT_EQ(m_messages.Texts(),
              (std::vector<std::string>{
                  "The settings file " + Path() +
                  " could not be read whole (line 7: too many names in one registry key). The "
                  "settings that could be read are used; before the file is written again, a "
                  "copy of it is kept beside it."}));
    EXPECT_EQ(profile->GetProfileInt("Settings", "c", 0), 3u);
    EXPECT_EQ(profile->GetProfileInt("Settings", "d", 0), 0u);
    // The key already holds three names, so a new one is refused at once. The write to "a" after
    // it succeeds, because it replaces data and adds no name.
    EXPECT_FALSE(profile->WriteProfileInt("Settings", "e", 5));
    EXPECT_TRUE(profile->WriteProfileInt("Settings", "a", 9)); // a name it holds
    m_messages.Clear();

    // Another process leaves the file with three other names in the key.
    const std::string other = "REGEDIT4\r\n\r\n" + key +
                              "\"x\"=dword:00000001\r\n\"y\"=dword:00000002\r\n"
                              "\"z\"=dword:00000003\r\n\r\n";
    WriteFileBytes(m_path, other);
    std::string reason;
    // The file now has x, y and z, and the pending write to "a" would be a fourth name. The
    // conflict shows only when the flush puts its writes on top of the file as it is now, so it
    // fails then and leaves the other process's file alone.
    EXPECT_FALSE(profile->Flush(reason));
    EXPECT_EQ(reason, "The settings could not be saved to " + Path() + ": cannot write " + Path() +
                          ", so it is left as it is: too many names in one registry key");
    EXPECT_EQ(ReadFileBytes(m_path), other);
    EXPECT_TRUE(m_messages.Texts().empty());
}

TEST_F(FileProfileTest, AFolderThatCannotBeSyncedFailsTheFlushThoughTheFileIsWhole)
{
    WriteFileBytes(m_path, PLAIN_FILE);
    auto profile = Open();
    EXPECT_TRUE(profile->WriteProfileInt("Settings", "Base out", 2));
    // This step comes after the rename. The new file is already in place when the error arrives,
    // so the flush reports failure although a fresh Open reads the new value.
    g_failingStep = HiveStep::SyncFolder;
    g_nCallsToPass = 0;
    SetHiveFaultHook(FailChosenStep);
    std::string reason;
    EXPECT_FALSE(profile->Flush(reason));
    EXPECT_EQ(reason, "The settings could not be saved to " + Path() + ": " + Path() +
                          " was replaced, but the folder could not be synced, so the change may "
                          "not last: Input/output error");
    EXPECT_EQ(Open()->GetProfileInt("Settings", "Base out", 10), 2u);
    SetHiveFaultHook(nullptr);
    EXPECT_TRUE(profile->Flush());
}

// The copy is written as a temporary file and renamed to its name: whatever
// call of it fails, neither a copy nor a temporary file is left.
TEST_F(FileProfileTest, ACopyOfADamagedFileThatFailsStopsTheFlush)
{
    // The step Backup covers four calls of the copy, in the order open, write, rename and sync of
    // the folder, so the count chooses among them: 2 lets the open and the write pass and fails
    // the rename. The sync and the close of the copy use the general steps, and there the copy's
    // call is the first.
    struct Case {
        const char* pszCall;
        HiveStep step;
        int nCallsToPass; // of that step
    } cases[] = {
        {"the open of the temporary copy", HiveStep::Backup, 0},
        {"its write", HiveStep::Backup, 1},
        {"its sync", HiveStep::Sync, 0},
        {"its close", HiveStep::Close, 0},
        {"its rename to the copy's name", HiveStep::Backup, 2},
        {"the sync of the folder", HiveStep::Backup, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszCall);
        fs::remove_all(m_folder);
        WriteFileBytes(m_path, DAMAGED_FILE);
        auto profile = Open();
        EXPECT_TRUE(profile->WriteProfileInt("Settings", "Base out", 2));
        g_failingStep = c.step;
        g_nCallsToPass = c.nCallsToPass;
        SetHiveFaultHook(FailChosenStep);
        std::string reason;
        EXPECT_FALSE(profile->Flush(reason));
        SetHiveFaultHook(nullptr);
        std::string head = "The settings could not be saved to " + Path() +
                           ": cannot keep a copy of the damaged file as " + Folder() +
                           "/registry.reg.bad-";
        EXPECT_EQ(reason.substr(0, head.size()), head);
        EXPECT_TRUE(reason.ends_with("Z: Input/output error")) << reason;
        EXPECT_EQ(ReadFileBytes(m_path), DAMAGED_FILE);
        // In the last row the copy already had its name when the folder's sync failed, so the
        // flush has to remove it again. The lock file is the only addition.
        EXPECT_EQ(FolderNames(m_folder),
                  (std::vector<std::string>{"registry.reg", "registry.reg.lock"}));
    }
}

// A flush that fails after it kept its copy of a damaged file is tried again
// over the same file: that has its copy.  Another damaged file gets its own.
TEST_F(FileProfileTest, ADamagedFileIsCopiedOnceHoweverOftenItsFlushIsTried)
{
    // Lists the folder again on each call, so the same name can be used before and after every
    // flush.
    auto copies = [&] { return DamagedCopies(m_path); };
    WriteFileBytes(m_path, DAMAGED_FILE);
    auto profile = Open();
    EXPECT_TRUE(profile->WriteProfileInt("Settings", "Base out", 2));
    // Both steps come after the copy is made. The first failure leaves one copy, and the second
    // flush must recognise that the file it finds is the one already copied.
    for (HiveStep step : {HiveStep::CreateTemp, HiveStep::Rename}) {
        g_failingStep = step;
        g_nCallsToPass = 0;
        SetHiveFaultHook(FailChosenStep);
        EXPECT_FALSE(profile->Flush());
        SetHiveFaultHook(nullptr);
        EXPECT_EQ(ReadFileBytes(m_path), DAMAGED_FILE);
        ASSERT_EQ(copies().size(), 1u);
    }
    EXPECT_TRUE(profile->Flush());
    ASSERT_EQ(copies().size(), 1u);
    EXPECT_EQ(ReadFileBytes(m_folder / copies()[0]), DAMAGED_FILE);

    // One more bad line makes this a different damaged file, and the write after it gives the
    // flush a reason to replace it. It needs its own copy, since the first one does not have that
    // line.
    const std::string again = std::string(DAMAGED_FILE) + "more damage\r\n";
    WriteFileBytes(m_path, again); // by another program
    EXPECT_TRUE(profile->WriteProfileInt("Settings", "Base out", 16));
    EXPECT_TRUE(profile->Flush());
    std::vector<std::string> names = copies();
    ASSERT_EQ(names.size(), 2u);
    std::vector<std::string> held = {ReadFileBytes(m_folder / names[0]),
                                     ReadFileBytes(m_folder / names[1])};
    // The names do not say which copy holds which text, so the contents are sorted. The first text
    // is the beginning of the second and therefore sorts before it.
    std::sort(held.begin(), held.end());
    EXPECT_EQ(held, (std::vector<std::string>{DAMAGED_FILE, again}));
    EXPECT_EQ(m_messages.m_messages.size(), 1u); // the damage is told once
}

// Copies of this second and the next few exist already: the new copy takes
// the first free name after them and replaces none.
TEST_F(FileProfileTest, ACopyOfADamagedFileNeverReplacesAnotherCopy)
{
    std::vector<std::string> taken;
    std::time_t now = std::time(nullptr);
    // Takes the names of seven seconds, from one before now to five after, so the flush still runs
    // into one of them if the test is slow or a second passes in between.
    for (std::time_t t = now - 1; t <= now + 5; ++t) {
        struct tm utc {};
        ASSERT_NE(::gmtime_r(&t, &utc), nullptr);
        // The stamp has 16 characters, such as 20240101T000000Z, and fits with its terminator.
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
        taken.push_back(std::string("registry.reg.bad-") + stamp);
        WriteFileBytes(m_folder / taken.back(), "taken");
    }
    WriteFileBytes(m_path, DAMAGED_FILE);
    auto profile = Open();
    EXPECT_TRUE(profile->WriteProfileInt("Settings", "Base out", 2));
    EXPECT_TRUE(profile->Flush());
    std::vector<std::string> added;
    for (const std::string& name : FolderNames(m_folder)) {
        if (!name.starts_with("registry.reg.bad-")) continue;
        if (std::find(taken.begin(), taken.end(), name) != taken.end())
            EXPECT_EQ(ReadFileBytes(m_folder / name), "taken") << name;
        else
            added.push_back(name);
    }
    ASSERT_EQ(added.size(), 1u);
    // The copy keeps the stamp of its second and adds a number, starting at 2, instead of moving
    // to another time.
    EXPECT_TRUE(added[0].ends_with("Z-2")) << added[0];
    EXPECT_EQ(ReadFileBytes(m_folder / added[0]), DAMAGED_FILE);
}

// A message box waits for the user; the flush that found the damage shows it
// only once it has released the lock, so that other processes can save.
TEST_F(FileProfileTest, DamageFoundByAFlushIsReportedAfterItReleasedTheLock)
{
    // Stands in front of the fixture's message layer and tries the lock at the very moment a
    // message is shown. It passes the message on, so m_messages still records it.
    class CLockProbe final : public CMessageLayer {
    public:
        explicit CLockProbe(std::string strLock) : m_strLock(std::move(strLock))
        {
            // Keeps the layer it replaces, for passing messages on and for the destructor, which
            // puts it back. The probe must therefore be destroyed before that layer, as it is
            // here: one is a local and the other a member of the fixture.
            m_pPrevious = SetMessageLayer(this);
        }
        ~CLockProbe() override { SetMessageLayer(m_pPrevious); }
        int Show(const CMessage& message) override
        {
            // Opens the lock file on its own, as another process would, because flock also sets
            // two opens within one process against each other. There is no O_CREAT, so a lock file
            // that does not exist counts as not free. LOCK_NB makes a held lock an answer and not
            // a wait without end.
            int fd = ::open(m_strLock.c_str(), O_RDWR | O_CLOEXEC);
            m_free.push_back(fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0);
            if (fd >= 0) ::close(fd);
            return m_pPrevious->Show(message);
        }
        void Beep(unsigned) override {}

        std::vector<bool> m_free; // for each message, whether the lock was free
    private:
        std::string m_strLock;
        CMessageLayer* m_pPrevious;
    };

    WriteFileBytes(m_path, PLAIN_FILE);
    auto profile = Open();
    WriteFileBytes(m_path, DAMAGED_FILE); // another program wrote it meanwhile
    EXPECT_TRUE(profile->WriteProfileInt("Settings", "Base out", 2));
    // Installed after the load, so it sees only what the flush shows: one message, with the lock
    // free.
    CLockProbe probe(Path() + ".lock");
    EXPECT_TRUE(profile->Flush());
    EXPECT_EQ(probe.m_free, std::vector<bool>{true});
    EXPECT_EQ(m_messages.Texts(), (std::vector<std::string>{DamageText(Path())}));
}

TEST_F(FileProfileTest, AFolderThatCannotExistFailsTheFlush)
{
    // /dev/null is a device, so nothing can be created below it, not even by root. The load
    // reports this because "Not a directory" is another error than a file that does not exist yet;
    // the flush then fails at its first step, the folder.
    auto profile = Open("/dev/null/x/registry.reg");
    EXPECT_EQ(m_messages.Texts(),
              (std::vector<std::string>{"The settings file /dev/null/x/registry.reg cannot be read "
                                        "(Not a directory). The settings start empty, and the "
                                        "file is not replaced."}));
    EXPECT_TRUE(profile->WriteProfileInt("Settings", "Base in", 2));
    std::string reason;
    EXPECT_FALSE(profile->Flush(reason));
    EXPECT_EQ(reason, "The settings could not be saved to /dev/null/x/registry.reg: cannot "
                      "create the folder /dev/null/x: Not a directory");
}

// A flush that finds the file as this process left it writes what it has in
// memory; it must write what a flush that reads the file again would.
TEST_F(FileProfileTest, AFlushOverTheFileAsItWasLeftWritesWhatReadingItAgainWould)
{
    // A key of another program that a deletion left empty, and a value of
    // ours in another case.
    const std::string start = "REGEDIT4\r\n"
                              "\r\n[HKEY_CURRENT_USER\\Software\\Other\\Gone]\r\n"
                              "[-HKEY_CURRENT_USER\\Software\\Other\\Gone]\r\n"
                              "\r\n[HKEY_CURRENT_USER\\Software\\Sorvane\\Marlu\\2.0\\Settings]\r\n"
                              "\"Base In\"=dword:00000010\r\n";
    // Deleting Gone leaves Other with neither values nor subkeys, and such a key is written as a
    // line of its own. "Base In" keeps the spelling of the file although this process wrote "BASE
    // IN".
    const std::string first = "REGEDIT4\r\n"
                              "\r\n[HKEY_CURRENT_USER\\Software\\Other]\r\n"
                              "\r\n[HKEY_CURRENT_USER\\Software\\Sorvane\\Marlu\\2.0\\Settings]\r\n"
                              "\"Base In\"=dword:00000002\r\n"
                              "\"WindowPos\"=\"1,2\"\r\n"
                              "\r\n";
    // Other keeps its line, since the file already listed it, even though it now has a subkey.
    // Gone gets none: it is back only as a step on the way to New.
    const std::string second =
        "REGEDIT4\r\n"
        "\r\n[HKEY_CURRENT_USER\\Software\\Other]\r\n"
        "\r\n[HKEY_CURRENT_USER\\Software\\Other\\Gone\\New]\r\n"
        "\"x\"=\"1\"\r\n"
        "\r\n[HKEY_CURRENT_USER\\Software\\Sorvane\\Marlu\\2.0\\Settings]\r\n"
        "\"Base In\"=dword:00000003\r\n"
        "\"WindowPos\"=\"1,2\"\r\n"
        "\r\n";
    // The same writes run twice with the same expected texts. In one round the flush finds the
    // file as it was left; in the other the file has changed and must be read again.
    for (bool bTouched : {false, true}) {
        SCOPED_TRACE(bTouched ? "the file written again before each flush" : "the file left");
        fs::path path = m_temp.Path() / (bTouched ? "touched" : "left") / "registry.reg";
        WriteFileBytes(path, start);
        // Adds a comment, which changes the bytes of the file but none of its values, so a flush
        // has to read it again and still arrive at the same text.
        auto touch = [&] {
            if (bTouched) WriteFileBytes(path, ReadFileBytes(path) + "; read me again\r\n");
        };
        auto profile = Open(path);
        EXPECT_TRUE(profile->WriteProfileInt("Settings", "BASE IN", 2));
        EXPECT_TRUE(profile->WriteProfileString("Settings", "WindowPos", "1,2"));
        touch();
        EXPECT_TRUE(profile->Flush());
        EXPECT_EQ(ReadFileBytes(path), first);

        // Goes to the backend directly because the key lies outside the application's own, where
        // the profile cannot write. The path has no root key in front.
        EXPECT_TRUE(
            profile->GetBackend().WriteValue("Software\\Other\\Gone\\New", "x", REG_SZ, {'1'}));
        EXPECT_TRUE(profile->WriteProfileInt("Settings", "base in", 3));
        touch();
        EXPECT_TRUE(profile->Flush());
        EXPECT_EQ(ReadFileBytes(path), second);
    }
    EXPECT_TRUE(m_messages.m_messages.empty());
}

TEST_F(FileProfileTest, WritesNotFlushedStayOnTopOfASecondLoadWithTheNamesWritten)
{
    WriteFileBytes(m_path, PLAIN_FILE);
    auto profile = Open();
    EXPECT_TRUE(profile->WriteProfileInt("Settings", "BASE IN", 2)); // the file has "Base in"
    EXPECT_TRUE(profile->WriteProfileInt("Settings", "Base out", 8));
    // Another process writes the file without them, and this one reads it again.
    const std::string other = "REGEDIT4\r\n"
                              "\r\n[HKEY_CURRENT_USER\\Software\\Other]\r\n"
                              "\"Kept\"=\"yes\"\r\n"
                              "\r\n";
    WriteFileBytes(m_path, other);
    // The second load replaces what was read before, but the two pending writes are put on top of
    // it again. Without that, reading the file would throw away settings the user has changed.
    static_cast<CFileProfileBackend&>(profile->GetBackend()).Load();
    EXPECT_EQ(profile->GetProfileInt("Settings", "base in", 10), 2u);
    // The first file spelled it "Base in", but the new one has no such value, so nothing is left
    // to take that name from. The write brings its own spelling, "BASE IN".
    EXPECT_EQ(profile->GetProfileEntryNames("Settings"),
              (std::vector<std::string>{"BASE IN", "Base out"}));
    EXPECT_TRUE(profile->Flush());
    EXPECT_EQ(ReadFileBytes(m_path),
              "REGEDIT4\r\n"
              "\r\n[HKEY_CURRENT_USER\\Software\\Other]\r\n"
              "\"Kept\"=\"yes\"\r\n"
              "\r\n[HKEY_CURRENT_USER\\Software\\Sorvane\\Marlu\\2.0\\Settings]\r\n"
              "\"BASE IN\"=dword:00000002\r\n"
              "\"Base out\"=dword:00000008\r\n"
              "\r\n");
}

TEST_F(FileProfileTest, ManyWritesOfAFewValuesKeepTheFirstNameAndPlaceOfEach)
{
    auto profile = Open();
    // Far more writes than values, under names that differ in case.
    const char* names[] = {"Second", "first", "FIRST", "second", "Third"};
    // The index i % 5 picks the name. "Second" is written at 0 and 3, last with i = 19998; "first"
    // at 1 and 2, last with 19997; "Third" at 4, last with 19999. Three values remain, each in the
    // place and spelling of its first write.
    for (int i = 0; i < 20000; ++i)
        ASSERT_TRUE(profile->WriteProfileInt("Settings", names[i % 5], i));
    // Another process creates the file meanwhile, so the flush does the writes again.
    WriteFileBytes(m_path, "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Other]\r\n");
    EXPECT_TRUE(profile->Flush());
    EXPECT_EQ(ReadFileBytes(m_path),
              "REGEDIT4\r\n"
              "\r\n[HKEY_CURRENT_USER\\Software\\Other]\r\n"
              "\r\n[HKEY_CURRENT_USER\\Software\\Sorvane\\Marlu\\2.0\\Settings]\r\n"
              "\"Second\"=dword:00004e1e\r\n" // 19998
              "\"first\"=dword:00004e1d\r\n"  // 19997
              "\"Third\"=dword:00004e1f\r\n"  // 19999
              "\r\n");
}

TEST_F(FileProfileTest, TwoProcessesFlushingAtOnceKeepEachOthersValues)
{
    constexpr int CHILDREN = 2;
    constexpr int FLUSHES = 40;
    // The pipe is a starting gate. No byte is ever written to it: each child waits in read until
    // every copy of the write end is closed, which the parent does only after both children exist.
    int start[2];
    ASSERT_EQ(::pipe(start), 0);
    // Output still in the buffers would be copied by fork and could be printed twice.
    std::fflush(nullptr);
    pid_t pids[CHILDREN];
    for (int child = 0; child < CHILDREN; ++child) {
        pids[child] = ::fork();
        ASSERT_GE(pids[child], 0);
        if (pids[child] != 0) continue;
        ::close(start[1]);
        char go = 0;
        // End of file gives 0 and lets the child go on; anything else is an error. The child has
        // closed its own copy of the write end first, or it would wait for itself.
        if (::read(start[0], &go, 1) != 0) ::_exit(3); // runs when the parent closes the pipe
        auto profile = Open();
        for (int i = 0; i < FLUSHES; ++i) {
            std::string entry = "child-" + std::to_string(child) + "-" + std::to_string(i);
            // A child reports through its exit code, as a failed expectation in it would not reach
            // the parent. _exit also skips destructors and exit handlers, so the child neither
            // removes the scratch folder nor goes on with the test program.
            if (!profile->WriteProfileInt("Settings", entry, i)) ::_exit(1);
            if (!profile->Flush()) ::_exit(2);
        }
        ::_exit(0);
    }
    ::close(start[0]);
    ::close(start[1]);
    for (pid_t pid : pids) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }

    // Each child loaded the file once and then flushed 40 times, so its memory lacks what the
    // other wrote in between. All 80 values are there only if every flush reads the file under the
    // lock and puts its own writes on top.
    auto profile = Open();
    EXPECT_TRUE(m_messages.m_messages.empty());
    for (int child = 0; child < CHILDREN; ++child)
        for (int i = 0; i < FLUSHES; ++i) {
            std::string entry = "child-" + std::to_string(child) + "-" + std::to_string(i);
            // A lost entry would read as 0xFFFFFFFF, which is none of the numbers written.
            EXPECT_EQ(profile->GetProfileInt("Settings", entry, -1), static_cast<unsigned>(i))
                << entry;
        }
    EXPECT_EQ(FolderNames(m_folder),
              (std::vector<std::string>{"registry.reg", "registry.reg.lock"}));
}

// Adds a hook on one key to the file tests. The hook's record shows what it was given and how
// often, the file shows what it returned, and m_nFlushed shows which flushes counted as done.
class MergeHookTest : public FileProfileTest {
protected:
    // The file with the key "Merged" in: A and B.
    void SetUp() override
    {
        // The base comes first, since it sets the paths and the language. The hook is set only
        // after the load, so the record is empty when a test begins.
        FileProfileTest::SetUp();
        WriteFileBytes(m_path, FileWith("\"A\"=dword:00000001\r\n\"B\"=dword:00000002\r\n"));
        m_profile = Open();
        EXPECT_TRUE(m_profile->GetBackend().SetMergeHook(KEY, m_merge));
    }
    // Text in the writer's layout, ending with the blank line that comes before a next key, so a
    // test can append another key's lines to it directly.
    static std::string FileWith(const std::string& values)
    {
        return "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\" + std::string(KEY) + "]\r\n" + values +
               "\r\n";
    }

    // Without the root key, as the backend takes it; FileWith adds the root for the text. It has
    // to match the section "Merged" of the application's profile.
    static constexpr const char* KEY = "Software\\Sorvane\\Marlu\\2.0\\Merged";
    // Shared with the backend, so the test can read the record after the hook has been handed
    // over.
    std::shared_ptr<CRecordingMerge> m_merge = std::make_shared<CRecordingMerge>();
    std::unique_ptr<CProfile> m_profile;
};

// The hook gets the key's values as the file holds them at the flush, not
// this process's writes, whether the file changed since this process read
// it or not; the file gets what the hook returns, and this process reads it.
TEST_F(MergeHookTest, AFlushWritesTheKeyAsTheHookMergesTheFilesValuesOfThatMoment)
{
    CProfileBackend& backend = m_profile->GetBackend();
    EXPECT_EQ(backend.GetMergeHook(KEY), m_merge);
    EXPECT_EQ(backend.GetMergeHook("software\\sorvane\\marlu\\2.0\\MERGED"), m_merge);
    EXPECT_EQ(backend.GetMergeHook("Software\\Sorvane\\Marlu\\2.0\\Settings"), nullptr);
    EXPECT_TRUE(m_profile->WriteProfileInt("Merged", "B", 7));
    EXPECT_EQ(m_profile->GetProfileInt("Merged", "B", 0), 7u); // reads see the write
    EXPECT_TRUE(m_profile->WriteProfileInt("Settings", "Base in", 16));
    WriteFileBytes(m_path, FileWith("\"A\"=dword:00000005\r\n\"C\"=dword:00000003\r\n"));
    EXPECT_TRUE(m_profile->Flush());
    // The write of B=7 does not show up: the hook was given the file's A and C, and its answer is
    // the whole key. A hook that wants to keep this process's values has to add them itself.
    // "Settings" has no hook and is written as usual.
    EXPECT_EQ(
        ReadFileBytes(m_path),
        FileWith("\"A\"=dword:00000005\r\n\"C\"=dword:00000003\r\n\"Merged\"=dword:00000001\r\n") +
            "[HKEY_CURRENT_USER\\Software\\Sorvane\\Marlu\\2.0\\Settings]\r\n"
            "\"Base in\"=dword:00000010\r\n\r\n");
    EXPECT_EQ(m_profile->GetProfileInt("Merged", "C", 0), 3u);
    // After the flush memory follows the file, so the B that read as 7 before is gone here as
    // well.
    EXPECT_EQ(m_profile->GetProfileInt("Merged", "B", 0), 0u);

    EXPECT_TRUE(m_profile->Flush()); // nothing written: no merge
    EXPECT_TRUE(m_profile->WriteProfileInt("Settings", "Base in", 2));
    EXPECT_TRUE(m_profile->Flush()); // the key not written: no merge
    EXPECT_TRUE(m_profile->WriteProfileInt("merged", "c", 9));
    EXPECT_TRUE(m_profile->Flush()); // over the file as this process left it
    // Four flushes, two merges. The second was given C=3 and not the 9 just written, although the
    // flush could use its memory of the file, so the file's values are kept apart from this
    // process's writes.
    EXPECT_EQ(m_merge->m_given, (std::vector<std::string>{"A=5 C=3", "A=5 C=3 Merged=1"}));
    EXPECT_EQ(m_merge->m_nFlushed, 2);
    EXPECT_EQ(Open()->GetProfileInt("Merged", "Merged", 0), 2u);
}

// A flush that fails leaves the file as it was, and the next one merges
// again from the file as it is then; Flushed comes only with success.
TEST_F(MergeHookTest, AFailedFlushLeavesTheFileAndItsRetryMergesAgain)
{
    const std::string old = ReadFileBytes(m_path);
    EXPECT_TRUE(m_profile->WriteProfileInt("Merged", "B", 7));
    // Both steps come after the merge, so each failed flush has already called the hook: its
    // record grows by two while the file stays the same.
    for (HiveStep step : {HiveStep::Rename, HiveStep::Write}) {
        g_failingStep = step;
        g_nCallsToPass = 0;
        SetHiveFaultHook(FailChosenStep);
        EXPECT_FALSE(m_profile->Flush());
        SetHiveFaultHook(nullptr);
        EXPECT_EQ(ReadFileBytes(m_path), old);
    }
    EXPECT_EQ(m_merge->m_nFlushed, 0);
    WriteFileBytes(m_path, FileWith("\"D\"=dword:00000004\r\n"));
    // The counter is not set again here. The failures before left it below zero, and from there
    // this step fails on its first call too.
    g_failingStep = HiveStep::SyncFolder; // the file is replaced, but the flush fails
    SetHiveFaultHook(FailChosenStep);
    EXPECT_FALSE(m_profile->Flush());
    SetHiveFaultHook(nullptr);
    EXPECT_EQ(ReadFileBytes(m_path),
              FileWith("\"D\"=dword:00000004\r\n\"Merged\"=dword:00000003\r\n"));
    EXPECT_EQ(m_merge->m_nFlushed, 0);
    // The file was replaced with Merged=3 before the folder's sync failed, and the writes count as
    // pending, so the retry merges over that file: the fourth call gets "D=4 Merged=3". Only now
    // does Flushed come, once for all the tries.
    EXPECT_TRUE(m_profile->Flush());
    EXPECT_EQ(m_merge->m_given,
              (std::vector<std::string>{"A=1 B=2", "A=1 B=2", "D=4", "D=4 Merged=3"}));
    EXPECT_EQ(m_merge->m_nFlushed, 1);
}

// Writes to the key from before its hook came are merged too, and a Load
// that reads the file again shows this process's writes as merged into it.
TEST_F(MergeHookTest, EarlierWritesAndASecondLoadAreMerged)
{
    CProfileBackend& backend = m_profile->GetBackend();
    // A null hook takes the one from SetUp away, so the next write is made while the key has none.
    EXPECT_TRUE(backend.SetMergeHook(KEY, nullptr));
    EXPECT_EQ(backend.GetMergeHook(KEY), nullptr);
    EXPECT_TRUE(m_profile->WriteProfileInt("Merged", "B", 7));
    EXPECT_TRUE(backend.SetMergeHook(KEY, m_merge));
    WriteFileBytes(m_path, FileWith("\"A\"=dword:00000005\r\n"));
    // Here the load calls the hook itself, its first call, so that reads show the merged key: A
    // from the file, Merged=1, and no B, since the hook did not add it.
    static_cast<CFileProfileBackend&>(backend).Load();
    EXPECT_EQ(m_profile->GetProfileInt("Merged", "A", 0), 5u);
    EXPECT_EQ(m_profile->GetProfileInt("Merged", "Merged", 0), 1u);
    EXPECT_EQ(m_profile->GetProfileInt("Merged", "B", 0), 0u);
    EXPECT_TRUE(m_profile->Flush());
    // Merged is 2 because the flush called the hook again. That call was given "A=5" and not the
    // result of the load, which had existed in memory only.
    EXPECT_EQ(ReadFileBytes(m_path),
              FileWith("\"A\"=dword:00000005\r\n\"Merged\"=dword:00000002\r\n"));
    EXPECT_EQ(m_merge->m_given, (std::vector<std::string>{"A=5", "A=5"}));

    // The key in memory held the write before the hook came, so a flush over
    // the file as it was read takes the key's values from the file's text.
    WriteFileBytes(m_path, FileWith("\"A\"=dword:00000001\r\n\"B\"=dword:00000002\r\n"));
    auto profile = Open();
    EXPECT_TRUE(profile->WriteProfileInt("Merged", "B", 8));
    auto merge = std::make_shared<CRecordingMerge>();
    EXPECT_TRUE(profile->GetBackend().SetMergeHook(KEY, merge));
    EXPECT_TRUE(profile->Flush());
    // B is 2, the file's value, and not the 8 written just before the hook was set. Passing on the
    // key as memory held it would tell the hook that the file already had this process's write.
    EXPECT_EQ(merge->m_given, std::vector<std::string>{"A=1 B=2"});
    EXPECT_EQ(
        ReadFileBytes(m_path),
        FileWith("\"A\"=dword:00000001\r\n\"B\"=dword:00000002\r\n\"Merged\"=dword:00000001\r\n"));
}

// Without its hook the key's values go on top of the file again, as those
// of every other key.
TEST_F(MergeHookTest, AKeyWhoseHookIsRemovedIsPutOnTopOfTheFile)
{
    EXPECT_TRUE(m_profile->WriteProfileInt("Merged", "B", 7));
    EXPECT_TRUE(m_profile->GetBackend().SetMergeHook(KEY, nullptr));
    WriteFileBytes(m_path, FileWith("\"C\"=dword:00000003\r\n"));
    EXPECT_TRUE(m_profile->Flush());
    // The file's C comes first, then the whole key as this process held it: B=7, which it wrote,
    // and also A=1, which it had only read. Had the hook stayed, A would have been gone with the
    // other process's change.
    EXPECT_EQ(ReadFileBytes(m_path),
              FileWith("\"C\"=dword:00000003\r\n\"A\"=dword:00000001\r\n\"B\"=dword:00000007\r\n"));
    EXPECT_TRUE(m_merge->m_given.empty());
}

#endif

TEST(MemoryProfileBackendTest, NeedsNoMerge)
{
    CMemoryProfileBackend backend;
    // Refused with false, and nothing is stored, as the next line shows: no other process can
    // change a hive in memory, so there is nothing to merge with. A caller can tell from the
    // result that its hook will not be called.
    EXPECT_FALSE(backend.SetMergeHook("Software\\x", std::make_shared<CRecordingMerge>()));
    EXPECT_EQ(backend.GetMergeHook("Software\\x"), nullptr);
}

// The values of a key as text: "name=first byte", in their order.
std::string ValuesOf(const CRegistryHive& hive, const std::string& path)
{
    const CRegistryKey* key = hive.FindKey(path);
    if (key == nullptr) return "(none)";
    std::string text;
    for (const CRegistryValue& value : key->GetValues())
        text += (text.empty() ? "" : " ") + value.strName + "=" + std::to_string(value.data[0]);
    return text;
}

TEST(SetKeyValuesTest, TheKeyHoldsTheValuesInTheirOrderAndNoOthers)
{
    const std::string path = "HKEY_CURRENT_USER\\Software\\K";
    // Makes a little-endian dword out of one byte, so ValuesOf shows the number itself.
    auto dword = [](const char* name, unsigned char n) {
        return CRegistryValue{name, REG_DWORD, {n, 0, 0, 0}};
    };
    // The result has the order of the values given, but a name already held keeps its spelling: B
    // and a, given a and b, become "a=1 B=2". With no values given the key stays, empty. In the
    // last row "bad" is lost, since its new bytes C0 80 are not valid UTF-8, and the name with a
    // line break is skipped; the call still succeeds.
    struct Case {
        const char* pszWhy;
        std::vector<CRegistryValue> held; // empty: no key
        std::vector<CRegistryValue> values;
        std::string strHeld;
    } cases[] = {
        {"a new key", {}, {dword("a", 1), dword("b", 2)}, "a=1 b=2"},
        {"set in place, one added",
         {dword("A", 1), dword("b", 2)},
         {dword("a", 3), dword("b", 4), dword("c", 5)},
         "A=3 b=4 c=5"},
        {"one removed",
         {dword("a", 1), dword("b", 2), dword("c", 3)},
         {dword("a", 1), dword("c", 3)},
         "a=1 c=3"},
        {"another order",
         {dword("B", 2), dword("a", 1)},
         {dword("a", 1), dword("b", 2)},
         "a=1 B=2"},
        {"an added one before those held",
         {dword("b", 2)},
         {dword("a", 1), dword("b", 2)},
         "a=1 b=2"},
        {"all removed", {dword("a", 1)}, {}, ""},
        {"what no file could hold is left out",
         {dword("a", 1), dword("bad", 2)},
         {dword("a", 1), CRegistryValue{"bad", REG_SZ, {0xC0, 0x80}}, dword("line\nbreak", 3)},
         "a=1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhy);
        CRegistryHive hive;
        // A key made before the tested one and another after it, to show that removing values or
        // building the key again leaves its neighbours alone. For a row that holds nothing, the
        // loop below stores nothing and the key does not exist yet.
        ASSERT_TRUE(
            hive.SetValue("HKEY_CURRENT_USER\\Software\\Before", "x", REG_DWORD, {0, 0, 0, 0}));
        for (const CRegistryValue& value : c.held)
            ASSERT_TRUE(hive.SetValue(path, value.strName, value.nType, value.data));
        ASSERT_TRUE(
            hive.SetValue("HKEY_CURRENT_USER\\Software\\After", "x", REG_DWORD, {0, 0, 0, 0}));
        std::string reason;
        EXPECT_TRUE(SetKeyValues(hive, path, c.values, reason));
        EXPECT_EQ(ValuesOf(hive, path), c.strHeld);
        EXPECT_EQ(ValuesOf(hive, "HKEY_CURRENT_USER\\Software\\Before"), "x=0");
        EXPECT_EQ(ValuesOf(hive, "HKEY_CURRENT_USER\\Software\\After"), "x=0");
    }

    // A key built again keeps its subkeys.
    CRegistryHive hive;
    // "a" has to come before the "b" already held, which is the case where the key's values cannot
    // simply be set in place. Its subkey has to survive the change.
    ASSERT_TRUE(hive.SetValue(path, "b", REG_DWORD, {2, 0, 0, 0}));
    ASSERT_TRUE(hive.SetValue(path + "\\Sub", "s", REG_DWORD, {9, 0, 0, 0}));
    std::string reason;
    EXPECT_TRUE(SetKeyValues(hive, path, {dword("a", 1), dword("b", 2)}, reason));
    EXPECT_EQ(ValuesOf(hive, path), "a=1 b=2");
    EXPECT_EQ(ValuesOf(hive, path + "\\Sub"), "s=9");
}

#ifdef _WIN32
// Where a file is wanted and none is named: the user's application data.
TEST(HivePathTest, TheDefaultFileIsInTheApplicationData)
{
    // The folder must be absolute, with a drive or as a network path; a backslash at its end is
    // not doubled. A relative, empty or unset APPDATA gives no path at all, which is an empty
    // string.
    struct {
        std::optional<std::string> appData;
        std::string strPath;
    } const cases[] = {
        {"C:\\Users\\u\\AppData\\Roaming",
         "C:\\Users\\u\\AppData\\Roaming\\Sorvane\\Marlu32\\registry.reg"},
        {"C:\\Users\\u\\AppData\\Roaming\\",
         "C:\\Users\\u\\AppData\\Roaming\\Sorvane\\Marlu32\\registry.reg"},
        {"\\\\server\\home\\u", "\\\\server\\home\\u\\Sorvane\\Marlu32\\registry.reg"},
        {"relative\\folder", ""},
        {"", ""},
        {std::nullopt, ""},
    };
    const char* old = std::getenv("APPDATA");
    // A copy, since the loop changes the variable that the pointer from getenv refers to. An unset
    // variable is kept as an empty optional, so that the last call removes it again and does not
    // leave it set to nothing.
    const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.appData.value_or("(unset)"));
        SetEnvVar("APPDATA", c.appData);
        EXPECT_EQ(DefaultHivePath(), c.strPath);
    }
    SetEnvVar("APPDATA", saved);
}
#endif

} // namespace
