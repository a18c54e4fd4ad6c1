// Fixture for tests of the engine and the store: English resources, both
// bases 10, a recording message layer, and the variable table emptied of
// user variables before and after each test.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/expr.h"
#include "engine/settings.h"
#include "platform/resload.h"
#include "store/var.h"
#include "support/recorder.h"

void RemoveUserVariablesForTest();

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetResourceLanguage(ResLanguage::English);
        g_nBaseIn = 10;
        g_nBaseOut = 10;
        RemoveUserVariablesForTest();
        m_messages.Clear();
    }
    void TearDown() override
    {
        g_nBaseIn = 10;
        g_nBaseOut = 10;
        RemoveUserVariablesForTest();
    }

    // The value of a line, or nullopt when it failed.
    static std::optional<double> Eval(const std::string& text)
    {
        const double* value = EvaluateExpression(theVariables, text.c_str(), text.size());
        if (value == nullptr) return std::nullopt;
        return *value;
    }
    static double Value(const char* name) { return theVariables.Lookup(name)->GetValue(); }

    CRecordingMessageLayer m_messages;
};
