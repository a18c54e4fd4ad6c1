// Grammar and evaluation: precedence, order of evaluation, error recovery.
#include "support/fixtures.h"

namespace {

using GrammarTest = EngineTest;

TEST_F(GrammarTest, ShiftsBindTighterThanAddition)
{
    EXPECT_EQ(Eval("1 + 2 << 3"), 17.0);
}

} // namespace
