// Saving when the system fails: every system call of a flush fails in turn
// (ENOSPC, EIO), writes come back short (a file size limit), and a real small
// file system fills up.  Each time the old hive stays byte for byte, no
// temporary file is left, the caller learns why, and the writes stay pending
// for a later flush; the terminal calculator says so and exits 1.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "hive/hivefile.h"
#include "hive/profile.h"
#include "platform/resload.h"
#include "support/fixtures.h"
#include "support/hive.h"
#include "support/process.h"
#include "support/recorder.h"

namespace {

namespace fs = std::filesystem;

const std::string DAMAGED_LINE = "this line is no value\r\n";
const std::vector<std::string> CLEAN_FOLDER = {"registry.reg", "registry.reg.lock"};

// The names of the steps, in the order of HiveStep.
const char* const STEP_NAMES[] = {"CreateFolder", "OpenFolder", "Lock",      "Read",
                                  "Backup",       "CreateTemp", "Write",     "Sync",
                                  "Close",        "Rename",     "SyncFolder"};
static_assert(std::size(STEP_NAMES) == static_cast<std::size_t>(HiveStep::SyncFolder) + 1);

// The calls of the flush under way, and the one to fail.
std::vector<HiveStep> g_calls;
long g_nFailAt = -1;
int g_nError = 0;
// A disk that is full for this process: every write fails with ENOSPC (the
// Windows form of a full file system, see CSmallTmpfs).
bool g_bDiskFull = false;

int FailOneCall(HiveStep step)
{
    long n = static_cast<long>(g_calls.size());
    g_calls.push_back(step);
    if (g_bDiskFull && (step == HiveStep::Write || step == HiveStep::Backup)) return ENOSPC;
    return n == g_nFailAt ? g_nError : 0;
}

void Watch(long nFailAt, int nError)
{
    g_calls.clear();
    g_nFailAt = nFailAt;
    g_nError = nError;
    SetHiveFaultHook(FailOneCall);
}

// The text a reason ends with for an errno, in English.
std::string ErrorName(int error)
{
#ifdef _WIN32
    // The hive file's own texts on Windows, worded as glibc words them.
    switch (error) {
    case EIO: return "Input/output error";
    case ENOSPC: return "No space left on device";
    case EFBIG: return "File too large";
    default: return "error " + std::to_string(error);
    }
#else
    return strerrordesc_np(error);
#endif
}

#ifndef _WIN32
// Limits the size of files this process writes, for as long as it lives: a
// write that crosses the limit writes what fits and returns that count, the
// next one fails with EFBIG.
class CFileSizeLimit {
public:
    explicit CFileSizeLimit(rlim_t nBytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_previous);
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_previous;
        limit.rlim_cur = nBytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~CFileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_previousHandler);
    }
    CFileSizeLimit(const CFileSizeLimit&) = delete;
    CFileSizeLimit& operator=(const CFileSizeLimit&) = delete;

private:
    rlimit m_previous{};
    void (*m_previousHandler)(int);
};
#endif

class HiveFaultTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetResourceLanguage(ResLanguage::English);
        RemoveUserVariablesForTest();
        CProfile& profile = AfxGetProfile();
        profile.SetBackend(nullptr);
        profile.SetRegistryKey("Sorvane");
        profile.SetProfileName("Marlu\\2.0");
        SetFolder(m_temp.Path() / "config" / "marlu32");
    }
    void TearDown() override
    {
        SetHiveFaultHook(nullptr);
        g_bDiskFull = false;
        AfxGetProfile().SetBackend(nullptr);
        RemoveUserVariablesForTest();
    }

    void SetFolder(const fs::path& folder)
    {
        m_folder = folder;
        m_path = folder / "registry.reg";
    }
    std::string Path() const { return m_path.string(); }
    std::string Folder() const { return m_folder.string(); }

    // Points the profile at the file and loads it and the variables, as the
    // program does at its start.
    void Open()
    {
        RemoveUserVariablesForTest();
        auto backend = std::make_unique<CFileProfileBackend>(Path());
        backend->Load();
        AfxGetProfile().SetBackend(std::move(backend));
        theVariables.Load();
    }
    // The value of a variable; NaN when there is none.
    static double ValueOf(const char* name)
    {
        const CVariable* variable = theVariables.Lookup(name);
        return variable != nullptr ? variable->GetValue() : std::nan("");
    }
    // Sets count variables name0, name1, ... to value + their number.
    static void Assign(const std::string& name, int count, double value)
    {
        for (int i = 0; i < count; ++i)
            theVariables.Assign(name + std::to_string(i), value + i);
    }
    // The old hive: a few variables and an expression, saved by the program.
    std::string WriteOldHive()
    {
        fs::remove_all(m_folder);
        Open();
        Assign("old", 3, 1.5);
        theVariables.DefineExpression("sum", "old0 + old1 + old2");
        EXPECT_TRUE(theVariables.Save());
        EXPECT_TRUE(AfxGetProfile().Flush());
        return ReadFileBytes(m_path);
    }
    // The new variables on top of what was loaded, saved but not flushed.
    static void SaveNewVariables()
    {
        Assign("old", 3, 7.0);
        Assign("new", 20, 100.0);
        EXPECT_TRUE(theVariables.Save());
    }

    // What a flush that failed in the step, after the calls before it, says:
    // the whole reason without the error text.
    std::string ExpectedReason(HiveStep step, const std::vector<HiveStep>& before) const
    {
        bool bTempCreated =
            std::find(before.begin(), before.end(), HiveStep::CreateTemp) != before.end();
        std::string detail;
        switch (step) {
        case HiveStep::CreateFolder: detail = "cannot create the folder " + Folder(); break;
        case HiveStep::OpenFolder: detail = "cannot open the folder " + Folder(); break;
        case HiveStep::Lock: detail = "cannot lock " + Path() + ".lock"; break;
        case HiveStep::Read: detail = "cannot read " + Path() + ", so it is left as it is"; break;
        case HiveStep::Backup: detail = "cannot keep a copy of the damaged file as "; break;
        case HiveStep::CreateTemp: detail = "cannot create a temporary file in " + Folder(); break;
        case HiveStep::Write:
        case HiveStep::Sync:
        case HiveStep::Close:
            detail = bTempCreated ? "cannot write a temporary file in " + Folder()
                                  : "cannot keep a copy of the damaged file as ";
            break;
        case HiveStep::Rename: detail = "cannot replace " + Path(); break;
        case HiveStep::SyncFolder:
            detail = Path() +
                     " was replaced, but the folder could not be synced, so the change may not "
                     "last";
            break;
        }
        return "The settings could not be saved to " + Path() + ": " + detail;
    }
    // Checks a reason against ExpectedReason; the name of a damaged copy
    // holds the time, so only its form is checked.
    void ExpectReason(const std::string& reason, HiveStep step, const std::vector<HiveStep>& before,
                      int error) const
    {
        std::string expected = ExpectedReason(step, before);
        if (expected.ends_with("damaged file as ")) {
            std::string head = expected + JoinPath(Folder(), "registry.reg.bad-");
            EXPECT_EQ(reason.substr(0, head.size()), head);
            EXPECT_TRUE(reason.ends_with("Z: " + ErrorName(error))) << reason;
        } else {
            EXPECT_EQ(reason, expected + ": " + ErrorName(error));
        }
    }

    CScratchFolder m_temp;
    fs::path m_folder;
    fs::path m_path;
    CRecordingMessageLayer m_messages;
};

// For each old file and error, fails call k of the flush for k = 0, 1, ...
// until the flush has fewer calls than k.
TEST_F(HiveFaultTest, EverySystemCallOfAFlushFailingInTurnKeepsTheOldFileAndSaysWhy)
{
    struct Case {
        const char* pszWhy;
        bool bDamaged;
        int nError;
    } cases[] = {
        {"a whole file, disk full", false, ENOSPC},
        {"a whole file, I/O error", false, EIO},
        {"a damaged file, disk full", true, ENOSPC},
        {"a damaged file, I/O error", true, EIO},
    };
    const std::string damageHead = "The settings file " + Path() + " could not be read whole (";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhy);
        std::string old = WriteOldHive();
        if (c.bDamaged) old += DAMAGED_LINE;
        // What the flush writes when nothing fails.
        fs::remove_all(m_folder);
        WriteFileBytes(m_path, old);
        Open();
        SaveNewVariables();
        ASSERT_TRUE(AfxGetProfile().Flush());
        const std::string newText = ReadFileBytes(m_path);
        std::vector<int> perStep(static_cast<int>(HiveStep::SyncFolder) + 1, 0);
        for (long k = 0;; ++k) {
            SCOPED_TRACE("call " + std::to_string(k));
            ASSERT_LT(k, 100) << "the flush never ends";
            fs::remove_all(m_folder);
            WriteFileBytes(m_path, old);
            m_messages.Clear();
            Open();
            SaveNewVariables();
            Watch(k, c.nError);
            std::string reason;
            bool bFlushed = AfxGetProfile().Flush(reason);
            SetHiveFaultHook(nullptr);
            if (bFlushed) {
                EXPECT_EQ(ReadFileBytes(m_path), newText);
                break;
            }
            ASSERT_EQ(g_calls.size(), static_cast<std::size_t>(k + 1));
            HiveStep step = g_calls.back();
            ++perStep[static_cast<int>(step)];
            std::vector<HiveStep> before(g_calls.begin(), g_calls.end() - 1);
            ExpectReason(reason, step, before, c.nError);

            // Only a failed sync of the folder comes after the new file is in place.
            EXPECT_EQ(ReadFileBytes(m_path), step == HiveStep::SyncFolder ? newText : old);
            EXPECT_TRUE(FlushTemporaries(m_path).empty());
            // A copy of a damaged file that failed is removed; one that was
            // made stays, whole.
            bool bCopied = c.bDamaged && (step == HiveStep::CreateTemp ||
                                          std::find(before.begin(), before.end(),
                                                    HiveStep::CreateTemp) != before.end());
            std::vector<std::string> copies = DamagedCopies(m_path);
            EXPECT_EQ(copies.size(), bCopied ? 1u : 0u);
            for (const std::string& copy : copies)
                EXPECT_EQ(ReadFileBytes(m_folder / copy), old);
            // Load told of the damage; the flush adds nothing.
            ASSERT_EQ(m_messages.m_messages.size(), c.bDamaged ? 1u : 0u);
            if (c.bDamaged) {
                EXPECT_TRUE(m_messages.m_messages[0].strText.starts_with(damageHead));
            }

            // The writes are still pending: the next flush makes them lasting.
            std::string retry;
            EXPECT_TRUE(AfxGetProfile().Flush(retry)) << retry;
            EXPECT_EQ(ReadFileBytes(m_path), newText);
            Open();
            EXPECT_EQ(ValueOf("new19"), 119.0);
            EXPECT_EQ(ValueOf("old2"), 9.0);
            EXPECT_EQ(ValueOf("sum"), 24.0);
            if (!c.bDamaged) {
                EXPECT_EQ(FolderNames(m_folder), CLEAN_FOLDER);
            }
            // A retry over the damaged file that was copied makes no second copy.
            EXPECT_EQ(DamagedCopies(m_path).size(), c.bDamaged ? 1u : 0u);
        }
        CRegistryHive hive;
        std::string problems;
        EXPECT_TRUE(hive.ParseText(newText, problems)) << problems;
        std::string counts;
        for (std::size_t s = 0; s < perStep.size(); ++s)
            counts += std::string(s ? ", " : "") + STEP_NAMES[s] + " " + std::to_string(perStep[s]);
        std::printf("%s: %zu calls failed one at a time (%s)\n", c.pszWhy, g_calls.size(),
                    counts.c_str());
        EXPECT_EQ(perStep[static_cast<int>(HiveStep::Backup)] > 0, c.bDamaged);
        for (HiveStep step : {HiveStep::Write, HiveStep::Sync, HiveStep::Close, HiveStep::Rename,
                              HiveStep::SyncFolder})
            EXPECT_GT(perStep[static_cast<int>(step)], 0) << static_cast<int>(step);
    }
}

#ifndef _WIN32
// Windows has no file size limit of a process, and its WriteFile to a disk
// writes all or fails: there the full disk below is the case.
// A write that crosses a file size limit comes back short; the one after it
// fails.  The flush must not take the short count for the whole file.
TEST_F(HiveFaultTest, AShortWriteFailsTheFlushAndKeepsTheOldFile)
{
    struct Case {
        const char* pszWhy;
        bool bDamaged;
        HiveStep writeStep; // the step of the write that comes back short
        std::size_t nWriteCalls;
    } cases[] = {
        {"the new file", false, HiveStep::Write, 2},
        {"the copy of a damaged file", true, HiveStep::Backup, 3}, // its open, then two writes
        {"the new file after the copy of a damaged file", true, HiveStep::Write, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhy);
        std::string old = WriteOldHive();
        if (c.bDamaged) old += DAMAGED_LINE;
        fs::remove_all(m_folder);
        WriteFileBytes(m_path, old);
        m_messages.Clear();
        Open();
        SaveNewVariables();
        // The new file is about four times the size of the old one.
        rlim_t nLimit = c.writeStep == HiveStep::Backup ? old.size() / 2 : old.size() + 100;
        Watch(-1, 0);
        std::string reason;
        bool bFlushed;
        {
            CFileSizeLimit limit(nLimit);
            bFlushed = AfxGetProfile().Flush(reason);
        }
        SetHiveFaultHook(nullptr);
        EXPECT_FALSE(bFlushed);
        std::vector<HiveStep> before(g_calls.begin(), g_calls.end() - 1);
        ExpectReason(reason, c.writeStep, before, EFBIG);
        EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), c.writeStep),
                  static_cast<long>(c.nWriteCalls));
        EXPECT_EQ(ReadFileBytes(m_path), old);
        EXPECT_TRUE(FlushTemporaries(m_path).empty());
        for (const std::string& copy : DamagedCopies(m_path))
            EXPECT_EQ(ReadFileBytes(m_folder / copy), old);

        EXPECT_TRUE(AfxGetProfile().Flush());
        Open();
        EXPECT_EQ(ValueOf("new19"), 119.0);
    }
}

#endif

#ifdef _WIN32
// Windows form of the small file system: none can be mounted, so the disk
// is full through the fault hook; once filled, every write of a flush fails
// with ENOSPC, as WriteFile fails with ERROR_DISK_FULL.  It holds for this
// process only.
class CSmallTmpfs {
public:
    explicit CSmallTmpfs(const fs::path& folder) { fs::create_directories(folder); }
    ~CSmallTmpfs() { g_bDiskFull = false; }
    CSmallTmpfs(const CSmallTmpfs&) = delete;
    CSmallTmpfs& operator=(const CSmallTmpfs&) = delete;

    const std::string& Problem() const { return m_strProblem; }
    void Fill(long)
    {
        g_bDiskFull = true;
        g_nFailAt = -1;
        SetHiveFaultHook(FailOneCall);
    }
    void Empty() { g_bDiskFull = false; }

private:
    std::string m_strProblem;
};
// Writes of the new file before one fails: all of it goes in one write.
constexpr long FULL_DISK_WRITES = 1;
#else
// A tmpfs of 64 KiB, mounted on a folder for the test's life; needs root.
class CSmallTmpfs {
public:
    explicit CSmallTmpfs(const fs::path& folder) : m_folder(folder)
    {
        fs::create_directories(folder);
        if (::geteuid() != 0) {
            m_strProblem = "mounting a tmpfs needs root";
        } else if (::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                           "size=64k,mode=0700") != 0) {
            m_strProblem = std::string("mount -t tmpfs failed: ") + ErrorName(errno);
        } else {
            m_bMounted = true;
        }
    }
    ~CSmallTmpfs()
    {
        if (m_bMounted) ::umount2(m_folder.c_str(), MNT_DETACH);
    }
    CSmallTmpfs(const CSmallTmpfs&) = delete;
    CSmallTmpfs& operator=(const CSmallTmpfs&) = delete;

    // Empty when mounted, else why not.
    const std::string& Problem() const { return m_strProblem; }

    // Fills the file system up to nFree bytes with a file of its own.
    void Fill(off_t nFree)
    {
        fs::path filler = m_folder / "filler";
        int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        std::vector<char> block(4096, 'x');
        off_t nSize = 0;
        for (ssize_t n; (n = ::write(fd, block.data(), block.size())) > 0;)
            nSize += n;
        EXPECT_EQ(errno, ENOSPC);
        EXPECT_EQ(::ftruncate(fd, nSize > nFree ? nSize - nFree : 0), 0);
        ::close(fd);
    }
    void Empty() { fs::remove(m_folder / "filler"); }

private:
    fs::path m_folder;
    bool m_bMounted = false;
    std::string m_strProblem;
};
// Writes of the new file before one fails: one comes back short first.
constexpr long FULL_DISK_WRITES = 2;
#endif

// One free page on the file system, and a new file of several: the first
// write comes back short, the next fails with ENOSPC.
TEST_F(HiveFaultTest, AFullFileSystemFailsTheFlushAndKeepsTheOldFile)
{
    CSmallTmpfs tmpfs(m_temp.Path() / "small");
    if (!tmpfs.Problem().empty()) GTEST_SKIP() << tmpfs.Problem();
    SetFolder(m_temp.Path() / "small" / "marlu32");
    std::string old = WriteOldHive();
    tmpfs.Fill(4096);
    Open();
    Assign("new", 200, 0.0);
    EXPECT_TRUE(theVariables.Save());
    Watch(-1, 0);
    std::string reason;
    EXPECT_FALSE(AfxGetProfile().Flush(reason));
    SetHiveFaultHook(nullptr);
    EXPECT_EQ(reason, "The settings could not be saved to " + Path() +
                          ": cannot write a temporary file in " + Folder() +
                          ": No space left on device");
    EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), HiveStep::Write), FULL_DISK_WRITES);
    EXPECT_EQ(ReadFileBytes(m_path), old);
    EXPECT_TRUE(FlushTemporaries(m_path).empty());
    EXPECT_TRUE(m_messages.m_messages.empty());

    tmpfs.Empty();
    EXPECT_TRUE(AfxGetProfile().Flush(reason)) << reason;
    Open();
    EXPECT_EQ(ValueOf("new199"), 199.0);
}

#ifdef MARLU_CLI
TEST_F(HiveFaultTest, TheTerminalCalculatorOnAFullFileSystemSaysSoAndExitsOne)
{
#ifdef _WIN32
    GTEST_SKIP() << "another program's disk cannot be filled: Windows mounts no small file system";
#endif
    CSmallTmpfs tmpfs(m_temp.Path() / "small");
    if (!tmpfs.Problem().empty()) GTEST_SKIP() << tmpfs.Problem();
    SetFolder(m_temp.Path() / "small" / "marlu32");
    std::string old = WriteOldHive();
    AfxGetProfile().SetBackend(nullptr);
    tmpfs.Fill(4096);
    std::string longSum = "1";
    for (int i = 0; i < 3000; ++i)
        longSum += " + 1";
    const std::vector<std::pair<std::string, std::string>> english = {
        {"LC_ALL", "C.UTF-8"}, {"LC_MESSAGES", ""}, {"LANG", ""}};
    CProcessResult run = RunProgram(
        MARLU_CLI, {"--profile", Path(), "old0 + 1", ":def big " + longSum, "big"}, {}, english);
    EXPECT_EQ(run.strOut, "2.5\n3001\n");
    EXPECT_EQ(run.strErr, Path() + ":0: The settings could not be saved to " + Path() +
                              ": cannot write a temporary file in " + Folder() +
                              ": No space left on device\n");
    EXPECT_EQ(run.nExitCode, 1);
    EXPECT_EQ(ReadFileBytes(m_path), old);
    EXPECT_TRUE(FlushTemporaries(m_path).empty());

    tmpfs.Empty();
    run = RunProgram(MARLU_CLI, {"--profile", Path(), ":def big " + longSum}, {}, english);
    EXPECT_EQ(run.strErr, "");
    EXPECT_EQ(run.nExitCode, 0);
    EXPECT_NE(ReadFileBytes(m_path).find(longSum), std::string::npos);
}
#endif

#if defined(MARLU_CLI) && !defined(_WIN32) && !defined(__SANITIZE_ADDRESS__)
// The terminal calculator with too little memory (its address space limited,
// as ulimit -v does), while it loads a file larger than that or reads a line
// larger than that: it says so and exits 1, without saving, so the file
// stays byte for byte and no temporary is left.  (A sanitizer's run-time
// reserves far more address space than any limit here.)
TEST_F(HiveFaultTest, TheTerminalCalculatorOutOfMemorySaysSoAndLeavesTheFile)
{
    constexpr std::size_t LIMIT = 24 << 20; // far more than the program needs to start
    const std::string big(32 << 20, '7');
    struct Case {
        const char* pszWhat;
        bool bBigFile;      // another program's value larger than the limit
        std::string strIn;  // the standard input
        const char* pszOut; // what the run printed before it ran out
    } const cases[] = {
        {"loading", true, "x = 2\n", ""},
        {"reading a line", false, "x = 2\n" + big + "\n", "2\n"},
    };
    const std::vector<std::pair<std::string, std::string>> english = {
        {"LC_ALL", "C.UTF-8"}, {"LC_MESSAGES", ""}, {"LANG", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        std::string old = WriteOldHive();
        if (c.bBigFile) {
            old += "[HKEY_CURRENT_USER\\Software\\Other]\r\n\"big\"=\"" + big + "\"\r\n\r\n";
            WriteFileBytes(m_path, old);
        }
        CProcessResult run = RunProgram(
            "/bin/sh",
            {"-c", "ulimit -v " + std::to_string(LIMIT / 1024) + " && exec \"$0\" \"$@\"",
             MARLU_CLI, "--profile", Path()},
            c.strIn, english);
        EXPECT_EQ(run.strOut, c.pszOut);
        EXPECT_EQ(run.strErr, "marlu32-cli: There is not enough memory to go on. Nothing is saved: "
                              "the settings file is left as it is.\n");
        EXPECT_EQ(run.nExitCode, 1);
        EXPECT_EQ(ReadFileBytes(m_path), old);
        EXPECT_TRUE(FlushTemporaries(m_path).empty());
    }
}
#endif

} // namespace
