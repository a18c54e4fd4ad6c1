// Crash safety of saving.  A process that saves the variables over and over
// (marlu_hive_saver) is killed (SIGKILL; TerminateProcess on Windows) at
// random moments and right before each system call of a flush; after every kill the hive file must
// read whole and hold one complete generation of the variables, the one from before the flush or
// the one it wrote, and the next load must clear what the killed flush left.  Then processes that
// save variables of their own into one hive at the same time must all succeed, leave one whole file
// and each find their last values in it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "hive/hivefile.h"
#include "hive/profile.h"
#include "platform/resload.h"
#include "saver_tables.h"
#include "support/fixtures.h"
#include "support/hive.h"
#include "support/process.h"
#include "support/recorder.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The random kills come in shards, one test each, so that ctest can run them
// side by side; each shard has a fixed seed of its own.
constexpr int KILL_SHARDS = 8;
constexpr int KILLS_PER_SHARD = 125;
constexpr long KILL_DELAY_MAX_US = 5000; // after the saver has loaded the file, at least
constexpr unsigned KILL_SEED = 20240611;
constexpr long SAVE_ROUNDS = 300;

const std::vector<std::string> CLEAN_FOLDER = {"registry.reg", "registry.reg.lock"};
// A line no regedit file holds, after the values of a whole generation.
const std::string DAMAGED_LINE = "this line is no value\r\n";

double Seconds(Clock::duration duration)
{
    return std::chrono::duration<double>(duration).count();
}

// One run of marlu_hive_saver, with its standard output on a pipe.  A saver
// still running when the object goes is killed.
class CSaverProcess : public CChildProcess {
public:
    // killAt becomes MARLU_SAVER_KILL_AT; inFd (when not -1) its standard
    // input; errPath (when not empty) receives its standard error.
    explicit CSaverProcess(const std::vector<std::string>& args,
                           std::optional<long> killAt = std::nullopt, int inFd = -1,
                           const std::string& errPath = {})
        : CChildProcess(MARLU_HIVE_SAVER, args,
                        {{"MARLU_SAVER_KILL_AT", killAt ? std::to_string(*killAt) : ""}}, inFd,
                        errPath)
    {
    }
};

class HiveCrashTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetResourceLanguage(ResLanguage::English);
        RemoveUserVariablesForTest();
        CProfile& profile = AfxGetProfile();
        profile.SetBackend(nullptr);
        profile.SetRegistryKey("Sorvane");
        profile.SetProfileName("Marlu\\2.0");
        m_folder = m_temp.Path() / "marlu32";
        m_path = m_folder / "registry.reg";
        fs::create_directories(m_folder);
    }
    void TearDown() override
    {
        AfxGetProfile().SetBackend(nullptr);
        RemoveUserVariablesForTest();
    }

    std::string Path() const { return m_path.string(); }

    // The bytes of the file that holds generation g, as the program writes
    // it: the store's Save over an empty hive.
    const std::string& GenerationText(long g)
    {
        auto found = m_generations.find(g);
        if (found != m_generations.end()) return found->second;
        RemoveUserVariablesForTest();
        FillGeneration(g);
        auto backend = std::make_unique<CMemoryProfileBackend>();
        CMemoryProfileBackend* memory = backend.get();
        AfxGetProfile().SetBackend(std::move(backend));
        EXPECT_TRUE(theVariables.Save());
        std::string text = memory->GetHive().ToText();
        AfxGetProfile().SetBackend(nullptr);
        RemoveUserVariablesForTest();
        return m_generations.emplace(g, std::move(text)).first->second;
    }

    // The longest delay of a kill after the saver is ready: KILL_DELAY_MAX_US,
    // or the time it takes for its first two generations where that is longer
    // (a sanitizer build), so that the kills land in flushes however fast the
    // build is.  Leaves the file at generation 0.
    long KillDelayMaxUs()
    {
        WriteFileBytes(m_path, GenerationText(0));
        long nMax = KILL_DELAY_MAX_US;
        {
            CSaverProcess saver({"generations", Path()});
            if (saver.ReadUntil("ready")) {
                Clock::time_point ready = Clock::now();
                if (saver.ReadUntil("2"))
                    nMax = std::max<long>(
                        nMax,
                        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - ready)
                            .count());
            }
        }
        WriteFileBytes(m_path, GenerationText(0));
        LoadAsTheNextStart();
        return nMax;
    }

    // Loads the file as the next start of the program would.
    void LoadAsTheNextStart() { CFileProfileBackend(Path()).Load(); }

    CScratchFolder m_temp;
    fs::path m_folder;
    fs::path m_path;
    CRecordingMessageLayer m_messages;
    std::map<long, std::string> m_generations;
};

class HiveRandomKillTest : public HiveCrashTest, public ::testing::WithParamInterface<int> {};

TEST_P(HiveRandomKillTest, AFlushKilledAtARandomMomentLeavesTheOldOrTheNewGenerationWhole)
{
    const long nDelayMax = KillDelayMaxUs();
    long held = 0; // the generation the file holds
    std::mt19937 random(KILL_SEED + static_cast<unsigned>(GetParam()));
    std::uniform_int_distribution<long> delay(0, nDelayMax);
    int nDamaged = 0, nNew = 0, nLeftovers = 0;
    Clock::time_point start = Clock::now();
    for (int kill = 0; kill < KILLS_PER_SHARD; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        CSaverProcess saver({"generations", Path()});
        ASSERT_TRUE(saver.Started());
        ASSERT_TRUE(saver.ReadUntil("ready"));
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        CExitStatus status = saver.Kill();
        ASSERT_TRUE(status.bKilled) << status.Describe();

        // The saver names each generation once its flush has succeeded; the
        // file may also hold the next one, renamed into place just before
        // the kill.
        long flushed = held;
        for (const std::string& line : saver.Lines())
            if (line != "ready") flushed = std::stol(line);
        std::string bytes = ReadFileBytes(m_path);
        CRegistryHive hive;
        std::string problems;
        bool bWhole = hive.ParseText(bytes, problems);
        bool bOld = bytes == GenerationText(flushed);
        bool bNew = bytes == GenerationText(flushed + 1);
        if (!bWhole || !(bOld || bNew)) {
            ++nDamaged;
            ADD_FAILURE() << "the file holds neither generation " << flushed << " nor "
                          << flushed + 1 << " whole (" << problems << "):\n"
                          << bytes;
            WriteFileBytes(m_path, GenerationText(flushed));
        }
        nNew += bNew ? 1 : 0;
        held = bNew ? flushed + 1 : flushed;

        nLeftovers += FlushTemporaries(m_path).empty() ? 0 : 1;
        LoadAsTheNextStart();
        // The lock file is there once a flush got as far as taking the lock.
        std::vector<std::string> names = FolderNames(m_folder);
        std::erase(names, "registry.reg.lock");
        EXPECT_EQ(names, std::vector<std::string>{"registry.reg"});
    }
    std::printf("shard %d: %d kills 0 to %ld us after loading, in %.2f s: %d damaged files, %d "
                "kills right after a rename, %d left a temporary file, generation %ld reached\n",
                GetParam(), KILLS_PER_SHARD, nDelayMax, Seconds(Clock::now() - start), nDamaged,
                nNew, nLeftovers, held);
    EXPECT_EQ(nDamaged, 0);
    EXPECT_GT(held, 0) << "no flush ever completed";
    EXPECT_TRUE(m_messages.m_messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Shards, HiveRandomKillTest, ::testing::Range(0, KILL_SHARDS));

// Kills the saver right before call k of its one flush, for every k, over a
// whole file and over a damaged one (whose flush first keeps a copy of it).
TEST_F(HiveCrashTest, AFlushKilledBeforeEachOfItsSystemCallsLeavesTheOldFileOrTheNewOne)
{
    const std::set<HiveStep> plainSteps = {
        HiveStep::CreateFolder, HiveStep::OpenFolder, HiveStep::Lock, HiveStep::Read,
        HiveStep::CreateTemp,   HiveStep::Write,      HiveStep::Sync, HiveStep::Close,
        HiveStep::Rename,       HiveStep::SyncFolder,
    };
    std::set<HiveStep> damagedSteps = plainSteps;
    damagedSteps.insert(HiveStep::Backup);
    struct Case {
        const char* pszWhy;
        std::string strOld;
        std::set<HiveStep> steps; // every step the flush must go through
    } cases[] = {
        {"a whole file", GenerationText(0), plainSteps},
        {"a damaged file", GenerationText(0) + DAMAGED_LINE, damagedSteps},
    };
    const std::string damageHead = "The settings file " + Path() + " could not be read whole (";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhy);
        bool bDamaged = c.strOld != GenerationText(0);
        std::vector<HiveStep> calls; // the flush's calls so far, in order
        for (long k = 0;; ++k) {
            SCOPED_TRACE("call " + std::to_string(k));
            ASSERT_LT(k, 100) << "the flush never ends";
            fs::remove_all(m_folder);
            WriteFileBytes(m_path, c.strOld);
            CSaverProcess saver({"generations", Path()}, k);
            ASSERT_TRUE(saver.Started());
            CExitStatus status = saver.Wait();
            std::vector<std::string> lines = saver.Lines();
            ASSERT_FALSE(lines.empty());
            if (!status.bKilled) {
                // k is past the flush's last call: it ran to its end.
                ASSERT_EQ(status.Describe(), "exit 0");
                EXPECT_EQ(lines.back(), "done");
                EXPECT_EQ(ReadFileBytes(m_path), GenerationText(1));
                if (bDamaged) {
                    ASSERT_EQ(DamagedCopies(m_path).size(), 1u);
                    EXPECT_EQ(ReadFileBytes(m_folder / DamagedCopies(m_path)[0]), c.strOld);
                }
                break;
            }
            ASSERT_TRUE(lines.back().starts_with("kill ")) << lines.back();
            auto step = static_cast<HiveStep>(std::stoi(lines.back().substr(5)));
            calls.push_back(step);

            bool bRenamed = step == HiveStep::SyncFolder;
            EXPECT_EQ(ReadFileBytes(m_path), bRenamed ? GenerationText(1) : c.strOld);
            auto begun = [&](HiveStep s) {
                return std::find(calls.begin(), calls.end() - 1, s) != calls.end() - 1;
            };
            // The copy of a damaged file is written as a temporary file,
            // closed, then renamed to its name: it is there, whole, once a
            // call of its own came after that close.
            auto copyClosed = std::find(calls.begin(), calls.end() - 1, HiveStep::Close);
            bool bCopyRenamed = bDamaged && std::find(copyClosed, calls.end() - 1,
                                                      HiveStep::Backup) != calls.end() - 1;
            bool bCopyTemporary = begun(HiveStep::Backup) && !bCopyRenamed;
            EXPECT_EQ(FlushTemporaries(m_path).size(),
                      (begun(HiveStep::CreateTemp) && !bRenamed ? 1u : 0u) +
                          (bCopyTemporary ? 1u : 0u));
            std::vector<std::string> copies = DamagedCopies(m_path);
            EXPECT_EQ(copies.size(), bCopyRenamed ? 1u : 0u);
            for (const std::string& copy : copies)
                EXPECT_EQ(ReadFileBytes(m_folder / copy), c.strOld);

            m_messages.Clear();
            LoadAsTheNextStart();
            EXPECT_TRUE(FlushTemporaries(m_path).empty());
            if (bDamaged && !bRenamed) {
                ASSERT_EQ(m_messages.m_messages.size(), 1u);
                EXPECT_TRUE(m_messages.m_messages[0].strText.starts_with(damageHead))
                    << m_messages.m_messages[0].strText;
            } else {
                EXPECT_TRUE(m_messages.m_messages.empty());
            }
            m_messages.Clear();
        }
        std::set<HiveStep> seen(calls.begin(), calls.end());
        EXPECT_EQ(seen, c.steps);
        std::printf("%s: a flush of %zu system calls, killed before each\n", c.pszWhy,
                    calls.size());
    }
}

// Savers that each load the file, set their own variables and save them with
// the store's Save, as a fresh start of the program would, in every round.
class HiveConcurrencyTest : public HiveCrashTest, public ::testing::WithParamInterface<int> {
protected:
    // Runs the savers side by side, checks that every one of them succeeded
    // and that they left one whole file, and loads it; the number of their
    // last values that it lacks.
    int RunSaversAndCountLostValues(int nProcesses)
    {
        int start[2];
        EXPECT_TRUE(MakePipe(start));
        std::vector<std::unique_ptr<CSaverProcess>> savers;
        Clock::time_point begin = Clock::now();
        for (int p = 0; p < nProcesses; ++p)
            savers.push_back(std::make_unique<CSaverProcess>(
                std::vector<std::string>{"rounds", Path(), std::to_string(p),
                                         std::to_string(SAVE_ROUNDS)},
                std::nullopt, start[0], ErrorPath(p)));
        CloseFd(start[0]);
        CloseFd(start[1]); // all of them start now
        for (int p = 0; p < nProcesses; ++p) {
            EXPECT_TRUE(savers[p]->Started());
            EXPECT_EQ(savers[p]->Wait().Describe(), "exit 0")
                << "saver " << p << ": " << ReadFileBytes(ErrorPath(p));
        }
        double seconds = Seconds(Clock::now() - begin);

        CRegistryHive hive;
        std::string problems;
        EXPECT_TRUE(hive.ParseText(ReadFileBytes(m_path), problems)) << problems;
        EXPECT_EQ(FolderNames(m_folder), CLEAN_FOLDER);
        auto backend = std::make_unique<CFileProfileBackend>(Path());
        backend->Load();
        AfxGetProfile().SetBackend(std::move(backend));
        theVariables.Load();
        EXPECT_TRUE(m_messages.m_messages.empty());
        int nLost = 0;
        m_nWholeSavers = 0;
        for (int p = 0; p < nProcesses; ++p) {
            int nLostHere = 0;
            for (int j = 0; j < ROUND_VARIABLES; ++j) {
                std::string name = "p" + std::to_string(p) + "_" + std::to_string(j);
                const CVariable* variable = theVariables.Lookup(name);
                if (variable == nullptr || variable->GetValue() != RoundValue(SAVE_ROUNDS - 1, j))
                    ++nLostHere;
            }
            nLost += nLostHere;
            m_nWholeSavers += nLostHere == 0 ? 1 : 0;
        }
        std::printf("%d processes x %ld rounds in %.2f s: %d of %d last values lost\n", nProcesses,
                    SAVE_ROUNDS, seconds, nLost, nProcesses * ROUND_VARIABLES);
        return nLost;
    }
    std::string ErrorPath(int p) const
    {
        return (m_temp.Path() / ("saver-" + std::to_string(p) + ".err")).string();
    }

    int m_nWholeSavers = 0; // savers whose last values are all in the file
};

// Whatever else was lost, the last flush wrote its own saver's last values.
TEST_P(HiveConcurrencyTest, ProcessesSavingAtOnceAllSucceedAndLeaveOneWholeFile)
{
    RunSaversAndCountLostValues(GetParam());
    EXPECT_GE(m_nWholeSavers, 1);
}

// Save numbers the variables by their place in the list, so the same
// numbers name other variables in each process; the flush merges them by name
// into what the file holds at that moment.  No saver loses a value: the file
// ends with the last values of every one and nothing else, and each saver
// checked, round after round, that the others' values it loaded never went
// back.
TEST_P(HiveConcurrencyTest, ProcessesSavingTheirOwnVariablesAtOnceKeepTheirLastValues)
{
    EXPECT_EQ(RunSaversAndCountLostValues(GetParam()), 0);
    EXPECT_EQ(theVariables.GetCount(), 3u + static_cast<unsigned>(GetParam() * ROUND_VARIABLES));
}

INSTANTIATE_TEST_SUITE_P(Processes, HiveConcurrencyTest, ::testing::Values(2, 3, 4));

} // namespace
