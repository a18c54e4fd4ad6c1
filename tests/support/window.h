// Fixture for tests of the windows: the engine fixture's state, the profile
// in memory, and no message box left unchecked at the end.
#pragma once

#include <string>
#include <vector>

#include "hive/profile.h"
#include "support/fixtures.h"

class WindowTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        AfxGetProfile().SetBackend(nullptr);
    }
    void TearDown() override
    {
        // Every message box a test expects, it checks and clears.
        EXPECT_TRUE(m_messages.m_messages.empty())
            << "unexpected message: " << m_messages.m_messages.front().strText;
        AfxGetProfile().SetBackend(nullptr);
        EngineTest::TearDown();
    }

    // The texts of the messages shown so far, which are then forgotten.
    std::vector<std::string> TakeMessages()
    {
        auto texts = m_messages.Texts();
        m_messages.Clear();
        return texts;
    }
};
