// The window's save at its end: a flush that fails shows why in a Retry/Cancel
// box; Retry tries again, Cancel gives up, and the result says whether the
// variables were saved.
#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "hive/hivefile.h"
#include "hive/profile.h"
#include "platform/resload.h"
#include "support/fixtures.h"
#include "support/hive.h"
#include "support/recorder.h"
#include "ui/marluApp.h"

namespace {

namespace fs = std::filesystem;

// Each test sets this before it saves, and the hook counts it down to 0, after which flushes
// succeed again.
int g_nFailingFlushes = 0; // renames still to fail, one for each flush

// Called before the steps of a flush: 0 lets the step go on, and any other value is the error it
// fails with. ENOSPC is what gives the "No space left on device" in Reason().
int FailRenames(HiveStep step)
{
    if (step != HiveStep::Rename || g_nFailingFlushes == 0) return 0;
    --g_nFailingFlushes;
    return ENOSPC;
}

class SaveVariablesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The expected messages are in English.
        SetResourceLanguage(ResLanguage::English);
        RemoveUserVariablesForTest();
        m_path = m_temp.Path() / "marlu32" / "registry.reg";
        CProfile& profile = AfxGetProfile();
        profile.SetRegistryKey("Sorvane");
        profile.SetProfileName("Marlu\\2.0");
        // The file first gets a good state with x at 1.0, whose bytes are kept. Then x becomes 2.0
        // in memory only, so each test can tell the old file from the new one.
        Open();
        theVariables.Assign("x", 1.0);
        EXPECT_TRUE(theVariables.Save());
        EXPECT_TRUE(profile.Flush());
        m_strOld = ReadFileBytes(m_path);
        theVariables.Assign("x", 2.0);
        // Set last, so that the flush made above goes through without it.
        SetHiveFaultHook(FailRenames);
    }
    void TearDown() override
    {
        SetHiveFaultHook(nullptr);
        AfxGetProfile().SetBackend(nullptr);
        RemoveUserVariablesForTest();
        // Each box shown takes one answer, so answers left over mean that fewer boxes came up than
        // planned.
        EXPECT_TRUE(m_messages.m_answers.empty()) << "a box that was to be shown was not";
    }

    // Acts like a fresh start: the variables in memory are dropped first, so whatever is found
    // afterwards came from the file.
    void Open()
    {
        RemoveUserVariablesForTest();
        auto backend = std::make_unique<CFileProfileBackend>(m_path.string());
        backend->Load();
        // The pointer is moved away here, so the backend has to be loaded before this line.
        AfxGetProfile().SetBackend(std::move(backend));
        theVariables.Load();
    }
    std::string Reason() const
    {
        return "The settings could not be saved to " + m_path.string() + ": cannot replace " +
               m_path.string() + ": No space left on device";
    }
    void ExpectRetryBoxes(std::size_t nBoxes)
    {
        // With a count of 0 this alone checks that no box was shown.
        ASSERT_EQ(m_messages.m_messages.size(), nBoxes);
        for (const CMessage& message : m_messages.m_messages) {
            EXPECT_EQ(message.strText, Reason());
            EXPECT_EQ(message.strCaption, "Marlu32");
            EXPECT_EQ(message.nType, MB_RETRYCANCEL | MB_ICONEXCLAMATION);
        }
    }

    CScratchFolder m_temp;
    fs::path m_path;
    std::string m_strOld;
    CRecordingMessageLayer m_messages;
    CMarluApp m_app;
};

TEST_F(SaveVariablesTest, CancelAfterAFailedRetryReportsFailureAndKeepsTheOldFile)
{
    // The first flush fails and is answered with Retry; the second fails and is answered with
    // Cancel, which makes the result false.
    g_nFailingFlushes = 2;
    m_messages.m_answers = {IDRETRY, IDCANCEL};
    EXPECT_FALSE(m_app.SaveVariables());
    ExpectRetryBoxes(2);
    EXPECT_EQ(ReadFileBytes(m_path), m_strOld);
    // The failed flushes must leave no temporary file behind; the lock file stays.
    EXPECT_EQ(FolderNames(m_path.parent_path()),
              (std::vector<std::string>{"registry.reg", "registry.reg.lock"}));
}

TEST_F(SaveVariablesTest, ARetryThatSucceedsSavesTheVariables)
{
    // One failure uses up the counter, so the flush after Retry succeeds.
    g_nFailingFlushes = 1;
    m_messages.m_answers = {IDRETRY};
    EXPECT_TRUE(m_app.SaveVariables());
    ExpectRetryBoxes(1);
    m_messages.Clear();
    // Reads the file back; without this the 2.0 could simply be the value still in memory.
    Open();
    EXPECT_EQ(theVariables.Lookup("x")->GetValue(), 2.0);
}

TEST_F(SaveVariablesTest, ASaveThatSucceedsShowsNothing)
{
    g_nFailingFlushes = 0;
    EXPECT_TRUE(m_app.SaveVariables());
    ExpectRetryBoxes(0);
    // x went from 1.0 to 2.0, so unchanged bytes would mean that nothing was written.
    EXPECT_NE(ReadFileBytes(m_path), m_strOld);
}

} // namespace
