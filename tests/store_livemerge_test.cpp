// Taking another program's save into the open table while this one runs:
// the rule of the merge at save, turned round, and what this run's own save
// does afterwards.
#include "support/fixtures.h"
#include "support/script.h"

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "hive/hivefile.h"
#include "hive/profile.h"
#include "store/persist/livemerge.h"
#include "support/files.h"
#include "support/process.h"

namespace {

// The user variables of the table in the list's order: "x=1", "y:=x * 2
// (=2)", with " (left out)" for an expression whose analysis failed.
std::string Describe()
{
    std::string text;
    for (const auto& [name, variable] : theVariables.GetSortedEntries()) {
        if (variable->IsReserved()) continue;
        if (!text.empty()) text += ", ";
        text += name;
        if (variable->HasExpression())
            text += ":=" + variable->GetExpression() + " (=" + variable->Format(DF_DECIMAL) + ")";
        else
            text += "=" + variable->Format(DF_DECIMAL);
        if (variable->HasAnalysisFailed()) text += " (left out)";
    }
    return text;
}

// Another program: opens the file args[0], runs the script args[1], saves
// and flushes.
int OtherSaves(const std::vector<std::string>& args)
{
    if (args.size() != 2) return 2;
    SetResourceLanguage(ResLanguage::English);
    CProfile& profile = AfxGetProfile();
    profile.SetRegistryKey("Sorvane");
    profile.SetProfileName("Marlu\\2.0");
    OpenHiveFile(args[0]);
    return RunStoreScript(args[1]) && SaveAndFlush() ? 0 : 1;
}
const CChildRole s_otherSaves("livemerge-other", &OtherSaves);

class LiveMergeTest : public HiveFileTest {
protected:
    // The file as script leaves it, saved by a program that started without
    // one; then this program opens it.
    void Start(const std::string& script) const
    {
        std::filesystem::remove_all(m_path.parent_path());
        Other(script);
        Open();
    }
    void Other(const std::string& script) const
    {
        EXPECT_EQ(StartChild("livemerge-other", {m_path.string(), script})->Wait().Describe(),
                  "exit 0")
            << script;
    }
    // What a fresh start of another program loads.
    std::string Stored() const
    {
        Open();
        return Describe();
    }
};

TEST_F(LiveMergeTest, AnotherProgramsSaveComesInButWhatThisRunChangedStays)
{
    struct Case {
        const char* pszWhy;
        const char* pszStart;
        const char* pszMine; // before the other program saves
        const char* pszOther;
        const char* pszMerged;
        const char* pszStored; // after this program's own save
    } cases[] = {
        {"an addition", "a = 1", "", "c = 3", "a=1, c=3", "a=1, c=3"},
        {"a change", "a = 1; b = 2", "", "b = 5", "a=1, b=5", "a=1, b=5"},
        {"a deletion", "a = 1; b = 2", "", "-b", "a=1", "a=1"},
        {"a definition, computed here", "a = 3", "", "y := a * 2", "a=3, y:=a * 2 (=6)",
         "a=3, y:=a * 2 (=6)"},
        {"what reads a change is recomputed", "a = 1; y := a * 2; z := y + 1", "", "a = 4",
         "a=4, y:=a * 2 (=8), z:=y + 1 (=9)", "a=4, y:=a * 2 (=8), z:=y + 1 (=9)"},
        {"an expression made plain", "a = 1; y := a * 2", "", "y = 7", "a=1, y=7", "a=1, y=7"},
        {"this run's change stays", "a = 1", "a = 9", "a = 5", "a=9", "a=9"},
        {"this run's deletion stays", "a = 1; b = 2", "-b", "b = 5", "a=1", "a=1"},
        {"this run's addition stays when the other deletes everything", "a = 1", "x = 2", "-*",
         "x=2", "x=2"},
        {"this run's definition stays", "a = 1", "y := a + 1", "y = 4", "a=1, y:=a + 1 (=2)",
         "a=1, y:=a + 1 (=2)"},
        {"both add, apart", "", "x = 1", "c = 3", "c=3, x=1", "c=3, x=1"},
        {"this run's deletion of everything stays", "a = 1; b = 2", "-*", "c = 3", "c=3", "c=3"},
        // The other program closes a cycle through this run's definition:
        // the expression that closes it is kept, left out, no message.
        {"a cycle", "a = 1; b = 2", "a := b + 1", "b := a + 1",
         "a:=b + 1 (=3), b:=a + 1 (=2) (left out)", "a:=b + 1 (=1), b:=a + 1 (=0) (left out)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhy);
        Start(c.pszStart);
        EXPECT_TRUE(RunStoreScript(c.pszMine));
        Other(c.pszOther);
        const std::string before = ReadFileBytes(m_path);
        MergeStoredVariables(theVariables);
        EXPECT_EQ(Describe(), c.pszMerged);
        EXPECT_TRUE(m_messages.m_messages.empty()) << "a merge shows nothing";
        EXPECT_EQ(ReadFileBytes(m_path), before) << "a merge writes nothing";
        EXPECT_TRUE(SaveAndFlush());
        EXPECT_EQ(Stored(), c.pszStored);
        m_messages.Clear(); // a fresh start reports a stored cycle
    }
}

// What came in is the file's: a later save of another program replaces it
// again, and this run's own save, after a save it has not merged yet, keeps
// the newer one.
TEST_F(LiveMergeTest, WhatAMergeBroughtInIsNotThisRunsChange)
{
    Start("a = 1; b = 2");
    Other("a = 5; c = 3");
    CMergeOutcome outcome = MergeStoredVariables(theVariables);
    EXPECT_EQ(outcome.nAdded, 1u);
    EXPECT_EQ(outcome.nChanged, 1u);
    EXPECT_EQ(outcome.nRemoved, 0u);
    Other("a = 7; -c");
    outcome = MergeStoredVariables(theVariables);
    EXPECT_EQ(Describe(), "a=7, b=2");
    EXPECT_EQ(outcome.nChanged + outcome.nRemoved, 2u);
    EXPECT_FALSE(MergeStoredVariables(theVariables).Any()) << "nothing new";
    Other("a = 8; d = 4"); // not merged before this run saves
    EXPECT_TRUE(RunStoreScript("b = 6"));
    EXPECT_TRUE(SaveAndFlush());
    EXPECT_EQ(Stored(), "a=8, b=6, d=4");
    EXPECT_TRUE(m_messages.m_messages.empty());
}

// A run that only took in other programs' saves has nothing of its own to
// write: its save leaves the file as it is.
TEST_F(LiveMergeTest, ARunThatOnlyMergedWritesNothing)
{
    Start("a = 1");
    Other("a = 2; b := a * 10");
    MergeStoredVariables(theVariables);
    EXPECT_EQ(Describe(), "a=2, b:=a * 10 (=20)");
    const auto written = std::filesystem::last_write_time(m_path);
    const std::string before = ReadFileBytes(m_path);
    EXPECT_TRUE(SaveAndFlush());
    EXPECT_EQ(ReadFileBytes(m_path), before);
    EXPECT_EQ(std::filesystem::last_write_time(m_path), written);
}

// The profile read again on a thread of its own while this one calculates,
// as the window reads it: the merge gives what the merge all at once gives.
TEST_F(LiveMergeTest, TheReadRunsApartFromTheTable)
{
    Start("a = 1; b = 2; y := b * 10");
    std::optional<CStoredRead> read = CStoredRead::Prepare(theVariables);
    ASSERT_TRUE(read);
    Other("b = 5; c = 3"); // after Prepare: the read sees it
    std::optional<std::vector<CStoredVariable>> file;
    std::thread reader([&] { file = read->Run(); });
    EXPECT_TRUE(RunStoreScript("a = 9"));
    reader.join();
    ASSERT_TRUE(file);
    EXPECT_TRUE(MergeStoredVariables(theVariables, std::move(*file)).Any());
    EXPECT_EQ(Describe(), "a=9, b=5, c=3, y:=b * 10 (=50)");

    std::atomic<bool> bCancel{true};
    EXPECT_FALSE(read->Run(&bCancel)) << "a read told to stop gives nothing";
    EXPECT_TRUE(SaveAndFlush());
    EXPECT_EQ(Stored(), "a=9, b=5, c=3, y:=b * 10 (=50)");
}

// A file removed holds no variables: those this run did not change go.  A
// file that cannot be read says nothing about them: nothing is merged.  A
// damaged line is left out, as Load leaves it out, and the rest comes in.
TEST_F(LiveMergeTest, AFileThatCannotBeReadMergesNothing)
{
    enum class What { Removed, Folder, DamagedLine };
    struct Case {
        const char* pszWhy;
        What what;
        const char* pszMerged;
    } cases[] = {
        {"the file removed", What::Removed, "x=7"},
        {"a folder in the file's place", What::Folder, "a=1, b=2, x=7"},
        {"a damaged line", What::DamagedLine, "a=1, b=5, x=7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhy);
        Start("a = 1; b = 2");
        EXPECT_TRUE(RunStoreScript("x = 7"));
        if (c.what == What::DamagedLine) {
            Other("b = 5");
            WriteFileBytes(m_path, ReadFileBytes(m_path) + "no line of a hive\n");
        } else {
            std::filesystem::remove(m_path);
            if (c.what == What::Folder) std::filesystem::create_directory(m_path);
        }
        MergeStoredVariables(theVariables);
        EXPECT_EQ(Describe(), c.pszMerged);
        EXPECT_TRUE(m_messages.m_messages.empty());
        std::filesystem::remove(m_path);
    }
}

} // namespace
