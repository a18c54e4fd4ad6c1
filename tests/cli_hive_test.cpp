// The terminal calculator and its hive file as a user's setup has it: links
// of a dotfile manager, folders it may not write, a file others change.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <chrono>
#include <filesystem>
#include <iostream>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "support/hive.h"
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
#ifdef _WIN32
    // On Windows a folder's rights are its access list, which the user may
    // change: the files in it are made read-only instead, which every save
    // that replaces one must respect.
    CProcessResult CliWithoutWriteAccess(const std::vector<std::string>& args) const
    {
        return Cli(args);
    }
    void ReadOnlyFolder(const fs::path& folder) const
    {
        for (const auto& entry : fs::directory_iterator(folder))
            fs::permissions(entry.path(),
                            fs::perms::owner_write | fs::perms::group_write |
                                fs::perms::others_write,
                            fs::perm_options::remove);
    }
    void WritableFolder(const fs::path& folder) const
    {
        for (const auto& entry : fs::directory_iterator(folder))
            fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add);
    }
#else
    // The calculator run by a user who cannot write the folder of the hive
    // (made so by the caller with ReadOnlyFolder).
    CProcessResult CliWithoutWriteAccess(const std::vector<std::string>& args) const
    {
        if (::geteuid() != 0) return Cli(args);
        // root writes everywhere: the run is another user's, who can only read.
        std::vector<std::string> asNobody = {"--reuid=65534", "--regid=65534", "--clear-groups",
                                             MARLU_CLI};
        asNobody.insert(asNobody.end(), args.begin(), args.end());
        return RunProgram("/usr/bin/setpriv", asNobody, {}, Environment());
    }
    // Makes folder one that CliWithoutWriteAccess can read but not write.
    void ReadOnlyFolder(const fs::path& folder) const
    {
        using fs::perms;
        if (::geteuid() == 0) {
            for (fs::path p = folder; p != m_temp.Path().parent_path(); p = p.parent_path())
                fs::permissions(p, perms::owner_all | perms::group_read | perms::group_exec |
                                       perms::others_read | perms::others_exec);
            for (const auto& entry : fs::directory_iterator(folder))
                fs::permissions(entry.path(), perms::others_read, fs::perm_options::add);
        } else {
            fs::permissions(folder, perms::owner_read | perms::owner_exec);
        }
    }
    void WritableFolder(const fs::path& folder) const
    {
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);
    }
#endif

    CScratchFolder m_temp;
};

#ifndef _WIN32 // the dotfile managers of Unix; Windows lets few users make links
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
#endif

#ifndef _WIN32
// In a folder that everyone may write and whose sticky bit is set (/tmp), a
// link is followed only when it belongs to the user or to the folder's
// owner, as the kernel's rule for such folders has it: another user's link
// to the user's file, or to a place of that user's choosing, is refused,
// named, and nothing is written where it leads.  The links of another user
// are made with lchown, which takes root; the folder's owner too.
TEST_F(CliHive, AnotherUsersLinkInASharedStickyFolderIsNotFollowed)
{
    if (::geteuid() != 0) GTEST_SKIP() << "links of another user need root (lchown)";
    constexpr uid_t OTHER = 65534, THIRD = 65533; // nobody, and one more
    const fs::path shared = m_temp.Path() / "shared";
    const fs::path notes = m_temp.Path() / "notes.txt";
    const fs::path elsewhere = m_temp.Path() / "elsewhere";
    struct {
        const char* pszWhy;
        mode_t nFolderMode;
        uid_t nFolderOwner, nLinkOwner;
        const char* pszLink;    // in the shared folder
        const char* pszTarget;  // below the test's folder
        const char* pszProfile; // below the shared folder
        bool bFollowed;
    } const rows[] = {
        {"another's link to the user's file", 01777, 0, OTHER, "calc.reg", "notes.txt", "calc.reg",
         false},
        {"another's link to nothing", 01777, 0, OTHER, "calc.reg", "made.reg", "calc.reg", false},
        {"another's link as the folder", 01777, 0, OTHER, "dir", "elsewhere", "dir/calc.reg",
         false},
        {"a third's link in another's folder", 01777, OTHER, THIRD, "calc.reg", "notes.txt",
         "calc.reg", false},
        {"the user's own link", 01777, OTHER, 0, "calc.reg", "notes.txt", "calc.reg", true},
        {"the folder owner's link", 01777, OTHER, OTHER, "calc.reg", "notes.txt", "calc.reg", true},
        {"a folder without the sticky bit", 0777, 0, OTHER, "calc.reg", "notes.txt", "calc.reg",
         true},
        {"a sticky folder only its owner writes", 01755, OTHER, THIRD, "calc.reg", "notes.txt",
         "calc.reg", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.pszWhy);
        fs::remove_all(shared);
        fs::remove_all(elsewhere);
        fs::remove(m_temp.Path() / "made.reg");
        fs::create_directories(elsewhere);
        WriteFileBytes(notes, "the user's notes\n");
        fs::create_directory(shared);
        ASSERT_EQ(::chmod(shared.c_str(), row.nFolderMode), 0);
        ASSERT_EQ(::chown(shared.c_str(), row.nFolderOwner, row.nFolderOwner), 0);
        const fs::path link = shared / row.pszLink;
        fs::create_symlink(m_temp.Path() / row.pszTarget, link);
        ASSERT_EQ(::lchown(link.c_str(), row.nLinkOwner, row.nLinkOwner), 0);

        const std::string profile = (shared / row.pszProfile).string();
        auto run = Cli({"--profile", profile, "a = 1"});
        EXPECT_EQ(run.strOut, "1\n");
        EXPECT_EQ(fs::symlink_status(link).type(), fs::file_type::symlink);
        if (row.bFollowed) {
            // notes.txt is no hive: it is kept as a damaged copy and replaced.
            EXPECT_NE(ReadFileBytes(notes).find("\"name-var-0\"=\"a\""), std::string::npos)
                << run.strErr;
            continue;
        }
        EXPECT_EQ(run.nExitCode, 1);
        EXPECT_NE(run.strErr.find(link.string() + " is a symbolic link of another user"),
                  std::string::npos)
            << run.strErr;
        EXPECT_EQ(ReadFileBytes(notes), "the user's notes\n");
        EXPECT_FALSE(fs::exists(m_temp.Path() / "made.reg"));
        EXPECT_EQ(FolderNames(elsewhere), std::vector<std::string>{});
        EXPECT_EQ(FolderNames(shared), std::vector<std::string>{row.pszLink});
    }
    fs::remove_all(shared);
}
#endif

// What tells a file that was written again from one left alone: its
// identity (a rename over it makes another) and its time.
struct CFileStamp {
    unsigned long long nIdentity = 0, nTime = 0;
    bool operator==(const CFileStamp&) const = default;
};
std::ostream& operator<<(std::ostream& out, const CFileStamp& stamp)
{
    return out << stamp.nIdentity << "@" << stamp.nTime;
}

#ifdef _WIN32
bool UnderWine()
{
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

CFileStamp StampOf(const std::string& path)
{
    CFileStamp stamp;
    HANDLE file = CreateFileW(fs::path(path).wstring().c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    BY_HANDLE_FILE_INFORMATION info{};
    EXPECT_TRUE(file != INVALID_HANDLE_VALUE && GetFileInformationByHandle(file, &info)) << path;
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    stamp.nIdentity =
        static_cast<unsigned long long>(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
    stamp.nTime = static_cast<unsigned long long>(info.ftLastWriteTime.dwHighDateTime) << 32 |
                  info.ftLastWriteTime.dwLowDateTime;
    return stamp;
}

void SetOldTime(const std::string& path)
{
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(24 * 365 * 20));
}
#else
CFileStamp StampOf(const std::string& path)
{
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return {static_cast<unsigned long long>(status.st_ino),
            static_cast<unsigned long long>(status.st_mtim.tv_sec)};
}

void SetOldTime(const std::string& path)
{
    struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), old, 0), 0);
}
#endif

// A run that changes no variable leaves the file as it is (its inode and
// time), so it succeeds where the file cannot be written; a run that
// changes one says there why it could not save and fails.
TEST_F(CliHive, ARunThatChangesNothingWritesNothing)
{
    const fs::path folder = m_temp.Path() / "hive";
    const std::string hive = (folder / "registry.reg").string();
    // Without a file, not even the folder is made.
    EXPECT_EQ(Cli({"--profile", hive, "2 + 2", "x = 1", ":del x"}).nExitCode, 0);
    EXPECT_FALSE(fs::exists(folder));
    ASSERT_EQ(Cli({"--profile", hive, "x = 5", ":def y x * 2"}).nExitCode, 0);
    SetOldTime(hive);
    const CFileStamp before = StampOf(hive);
    const std::string text = ReadFileBytes(hive);

    auto same = [&](const CProcessResult& run, const std::string& out) {
        EXPECT_EQ(run.strOut, out);
        EXPECT_EQ(run.strErr, "");
        EXPECT_EQ(run.nExitCode, 0);
        EXPECT_EQ(StampOf(hive), before);
        EXPECT_EQ(ReadFileBytes(hive), text);
    };
    same(Cli({"--profile", hive, "2 + 2", "y", "x = 5"}), "4\n10\n5\n");
    ReadOnlyFolder(folder);
    same(CliWithoutWriteAccess({"--profile", hive, "2 + 2", "x"}), "4\n5\n");
#ifdef _WIN32
    if (UnderWine()) {
        // Wine renames over a read-only file as Unix does; Windows refuses.
        std::cout << "Wine: the refused save over a read-only file is not checked\n";
        WritableFolder(folder);
        return;
    }
#endif

    auto changed = CliWithoutWriteAccess({"--profile", hive, "x = 6"});
    EXPECT_EQ(changed.strOut, "6\n");
    EXPECT_EQ(
        changed.strErr.rfind(hive + ":0: The settings could not be saved to " + hive + ": ", 0), 0u)
        << changed.strErr;
    EXPECT_EQ(changed.nExitCode, 1);
    EXPECT_EQ(ReadFileBytes(hive), text);
    WritableFolder(folder);
}

#ifndef _WIN32
// Another program holds the lock of the file (a long save, or flock(1) in a
// script): a run that only reads the variables neither waits nor fails.
TEST_F(CliHive, ARunThatChangesNothingIgnoresALockHeldByAnother)
{
    const std::string hive = (m_temp.Path() / "registry.reg").string();
    ASSERT_EQ(Cli({"--profile", hive, "a = 5"}).nExitCode, 0);
    int lock = ::open((hive + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);
    auto run = Cli({"--profile", hive, "a", "a * 2"});
    EXPECT_EQ(run.strOut, "5\n10\n");
    EXPECT_EQ(run.strErr, "");
    EXPECT_EQ(run.nExitCode, 0);
    ::close(lock);
}
#endif

// A profile that names a folder or a FIFO: the run says once that it cannot
// be read and starts empty; with nothing to save it succeeds (and the FIFO
// is not waited on), a change it cannot save fails it, and the folder or the
// FIFO stays as it was.
TEST_F(CliHive, AProfileThatIsNoFileIsReportedOnceAndFailsOnlyAChange)
{
    struct Case {
        const char* pszWhat;
        void (*make)(const fs::path& path);
    } const cases[] = {
        {"a folder", [](const fs::path& path) { fs::create_directory(path); }},
#ifndef _WIN32
        {"a FIFO", [](const fs::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        const fs::path path = m_temp.Path() / "odd.reg";
        fs::remove_all(path);
        c.make(path);
        const fs::file_type type = fs::symlink_status(path).type();
        auto countUnreadable = [&](const std::string& err) {
            std::size_t count = 0;
            for (std::size_t at = 0; (at = err.find("cannot be read", at)) != err.npos; ++at)
                ++count;
            return count;
        };
        auto reading = Cli({"--profile", path.string(), "1 + 1", "x"});
        EXPECT_EQ(reading.strOut, "2\n0\n");
        EXPECT_EQ(countUnreadable(reading.strErr), 1u) << reading.strErr;
        EXPECT_EQ(reading.strErr.find('\n'), reading.strErr.size() - 1) << reading.strErr;
        EXPECT_EQ(reading.nExitCode, 0);

        auto changing = Cli({"--profile", path.string(), "x = 1"});
        EXPECT_EQ(changing.strOut, "1\n");
        EXPECT_EQ(countUnreadable(changing.strErr), 1u) << changing.strErr;
        EXPECT_NE(changing.strErr.find("could not be saved"), std::string::npos) << changing.strErr;
        EXPECT_EQ(changing.nExitCode, 1);
        EXPECT_EQ(fs::symlink_status(path).type(), type);
        fs::remove_all(path);
    }
}

// Entries edited by hand into another type are named on stderr, a line
// each with the file as the place, and the rest loads.
TEST_F(CliHive, HandEditedEntriesOfTheWrongTypeAreNamedOnStderr)
{
    const std::string hive = (m_temp.Path() / "hand.reg").string();
    WriteFileBytes(hive,
                   "REGEDIT4\r\n\r\n"
                   "[HKEY_CURRENT_USER\\Software\\Sorvane\\Marlu\\2.0\\variables-deafult]\r\n"
                   "\"00-summary\"=dword:00000003\r\n"
                   "\"name-var-0\"=\"a\"\r\n\"var-0\"=\"1.5\"\r\n"
                   "\"name-var-1\"=dword:00000001\r\n\"var-1\"=hex:00,00,00,00,00,00,f8,3f\r\n"
                   "\"name-var-2\"=\"ok\"\r\n\"var-2\"=hex:00,00,00,00,00,00,00,40\r\n");
    auto run = Cli({"--profile", hive, "ok + a"});
    EXPECT_EQ(run.strOut, "2\n");
    EXPECT_EQ(run.strErr, hive +
                              ":0: Stored variable \"a\" (number 0): \"var-0\" is text, not "
                              "binary (the 8 bytes of a value), so the variable is skipped.\n" +
                              hive +
                              ":0: Stored variable number 1: \"name-var-1\" is a dword, not "
                              "text, so the variable is skipped.\n");
    EXPECT_EQ(run.nExitCode, 0);
}

#ifndef _WIN32 // Windows picks the language from the user's interface, not the locale
// Under a Japanese locale the notes of a load are Japanese throughout, the
// reasons and the types they name included.
TEST_F(CliHive, LoadNotesFollowTheJapaneseLanguage)
{
    const std::string hive = (m_temp.Path() / "hand.reg").string();
    WriteFileBytes(hive, "REGEDIT4\r\n\r\n"
                         "[HKEY_CURRENT_USER\\Software\\Sorvane\\Marlu\\2.0\\variables-deafult]\r\n"
                         "\"00-summary\"=dword:00000002\r\n"
                         "\"name-var-0\"=\"t\"\r\n\"var-0\"=\"1.5\"\r\n"
                         "junk\r\n");
    Env japanese = Environment();
    japanese[0].second = "ja_JP.UTF-8";
    auto run = RunProgram(MARLU_CLI, {"--profile", hive, "1"}, {}, japanese);
    EXPECT_EQ(run.strOut, "1\n");
    EXPECT_EQ(run.strErr,
              hive + ":0: 設定ファイル " + hive +
                  " の一部が読み込めませんでした (7 行目: 行がキーでも値でもコメントでもありませ"
                  "ん)。読み込めた設定を使います。ファイルを書き直す前に、そのコピーを同じフォル"
                  "ダーに残します。\n" +
                  hive +
                  ":0: 保存された変数 \"t\" (番号 0): \"var-0\" はバイナリ (値の 8 バイト) ではなく"
                  "文字列のため、変数を読み飛ばします。\n" +
                  hive +
                  ":0: 保存された 2 個の変数のうち 1 個がファイルにありません (番号 1)。ほかの変数"
                  "は読み込みました。\n");
    EXPECT_EQ(run.nExitCode, 0);

    const std::string folder = (m_temp.Path() / "folder.reg").string();
    fs::create_directory(folder);
    run = RunProgram(MARLU_CLI, {"--profile", folder, "x = 1"}, {}, japanese);
    EXPECT_EQ(run.strErr, folder + ":0: 設定ファイル " + folder +
                              " を読み込めません (通常のファイルではありません)。設定は空の状態で"
                              "始まり、ファイルは置き換えません。\n" +
                              folder + ":0: 設定を " + folder +
                              " に保存できませんでした: " + folder +
                              " を読み込めないため、そのままにします: 通常のファイルでは"
                              "ありません\n");
    EXPECT_EQ(run.nExitCode, 1);

    // The file layer's reasons and the system's errors are Japanese too.
    const std::string plain = (m_temp.Path() / "plain").string();
    WriteFileBytes(plain, "");
    const std::string below = plain + "/x.reg";
    run = RunProgram(MARLU_CLI, {"--profile", below, "x = 1"}, {}, japanese);
    EXPECT_EQ(run.strErr, below + ":0: 設定ファイル " + below +
                              " を読み込めません (ディレクトリではありません)。設定は空の状態で"
                              "始まり、ファイルは置き換えません。\n" +
                              below + ":0: 設定を " + below +
                              " に保存できませんでした: フォルダー " + plain +
                              " を開けません: ディレクトリではありません\n");
    EXPECT_EQ(run.nExitCode, 1);
}
#endif

// A hive file as the build before this one wrote it (count last, another
// program's settings before it): the calculator of today lists the same
// variables, leaves the file as it is when nothing changes, and a change
// keeps every other variable.
TEST_F(CliHive, AFileWrittenByTheEarlierBuildLoadsTheSame)
{
    const std::string hive = (m_temp.Path() / "earlier.reg").string();
    const std::string earlier =
        "REGEDIT4\r\n"
        "\r\n"
        "[HKEY_CURRENT_USER\\Software\\Sorvane\\Marlu\\2.0\\Settings]\r\n"
        "\"Base in\"=dword:00000010\r\n"
        "\"WindowPos\"=\"0,1,-1,-1,-1,-1,10,20,300,400\"\r\n"
        "\r\n"
        "[HKEY_CURRENT_USER\\Software\\Sorvane\\Marlu\\2.0\\variables-deafult]\r\n"
        "\"type-var-0\"=dword:00000000\r\n"
        "\"name-var-0\"=\"_a9\"\r\n"
        "\"base-in-0\"=dword:0000000a\r\n"
        "\"base-out-0\"=dword:0000000a\r\n"
        "\"var-0\"=hex:00,00,c0,ff,ff,ff,df,41\r\n"
        "\"type-var-1\"=dword:00000001\r\n"
        "\"name-var-1\"=\"area\"\r\n"
        "\"base-in-1\"=dword:0000000a\r\n"
        "\"base-out-1\"=dword:0000000a\r\n"
        "\"var-1\"=\"pi * x ** 2\"\r\n"
        "\"type-var-2\"=dword:00000000\r\n"
        "\"name-var-2\"=\"big\"\r\n"
        "\"base-in-2\"=dword:0000000a\r\n"
        "\"base-out-2\"=dword:0000000a\r\n"
        "\"var-2\"=hex:00,00,00,00,00,00,50,44\r\n"
        "\"type-var-3\"=dword:00000001\r\n"
        "\"name-var-3\"=\"both\"\r\n"
        "\"base-in-3\"=dword:0000000a\r\n"
        "\"base-out-3\"=dword:0000000a\r\n"
        "\"var-3\"=\"area + big\"\r\n"
        "\"type-var-4\"=dword:00000000\r\n"
        "\"name-var-4\"=\"neg\"\r\n"
        "\"base-in-4\"=dword:0000000a\r\n"
        "\"base-out-4\"=dword:0000000a\r\n"
        "\"var-4\"=hex:9a,99,99,99,99,99,b9,bf\r\n"
        "\"type-var-5\"=dword:00000000\r\n"
        "\"name-var-5\"=\"tiny\"\r\n"
        "\"base-in-5\"=dword:0000000a\r\n"
        "\"base-out-5\"=dword:0000000a\r\n"
        "\"var-5\"=hex:01,00,00,00,00,00,00,00\r\n"
        "\"type-var-6\"=dword:00000000\r\n"
        "\"name-var-6\"=\"x\"\r\n"
        "\"base-in-6\"=dword:0000000a\r\n"
        "\"base-out-6\"=dword:0000000a\r\n"
        "\"var-6\"=hex:00,00,00,00,00,00,f8,3f\r\n"
        "\"type-var-7\"=dword:00000000\r\n"
        "\"name-var-7\"=\"Z\"\r\n"
        "\"base-in-7\"=dword:0000000a\r\n"
        "\"base-out-7\"=dword:0000000a\r\n"
        "\"var-7\"=hex:00,00,00,00,00,00,f0,7f\r\n"
        "\"00-summary\"=dword:00000008\r\n"
        "\r\n";
    WriteFileBytes(hive, earlier);
    const std::string vars = "_a9\t1\t2147483647\n_result\t0\t0\narea\t3\t7.06858347057703\n"
                             "big\t1\t1.18059162071741e+21\nboth\t3\t1.18059162071741e+21\n"
                             "e\t2\t2.71828182845905\nneg\t1\t-0.1\npi\t2\t3.14159265358979\n"
                             "tiny\t1\t4.94065645841247e-324\nx\t1\t1.5\nZ\t1\tinf\n";
    auto run = Cli({"--profile", hive, ":vars", ":vars expr"});
    EXPECT_EQ(run.strOut, vars +
                              "_a9\t1\t\n_result\t0\t\narea\t3\tpi * x ** 2\nbig\t1\t\n"
                              "both\t3\tarea + big\ne\t2\t\nneg\t1\t\npi\t2\t\ntiny\t1\t\nx\t1\t\n"
                              "Z\t1\t\n");
    EXPECT_EQ(run.strErr, "");
    EXPECT_EQ(run.nExitCode, 0);
    EXPECT_EQ(ReadFileBytes(hive), earlier);

    EXPECT_EQ(Cli({"--profile", hive, "x = 2"}).nExitCode, 0);
    auto after = Cli({"--profile", hive, ":vars"});
    std::string changed = vars;
    changed.replace(changed.find("area\t3\t7.06858347057703"), 23, "area\t3\t12.5663706143592");
    changed.replace(changed.find("x\t1\t1.5"), 7, "x\t1\t2");
    EXPECT_EQ(after.strOut, changed);
    EXPECT_EQ(after.strErr, "");
    EXPECT_NE(ReadFileBytes(hive).find("\"WindowPos\"=\"0,1,-1,-1,-1,-1,10,20,300,400\""),
              std::string::npos);
}

} // namespace
