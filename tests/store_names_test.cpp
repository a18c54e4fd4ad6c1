// Name rules: which names a user may define, and the variable list's order.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "store/names.h"

namespace {

// Passes each character to IsNameChar with its index, because a digit may follow but not start a
// name; the loop would accept an empty name, so that is refused first.
bool IsLegalName(const std::string& name)
{
    if (name.empty()) return false;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (!IsNameChar(i, name[i])) return false;
    return true;
}

TEST(Names, LettersOrUnderscoreFirstThenDigitsToo)
{
    for (const char* name : {"x1", "_tmp", "PI", "a_b_9", "_", "Z"}) EXPECT_TRUE(IsLegalName(name)) << name;
    for (const char* name : {"1x", "x-1", "a b", " a", "\xE5\xA4\x89", "x.y", "a$"})
        EXPECT_FALSE(IsLegalName(name)) << name;
}

TEST(Names, ListOrderIsCaseInsensitiveWithUnderscoreFirst)
{
    std::vector<std::string> names = {"X", "pi", "e", "B", "a", "_result", "a1", "a_", "A", "_0", "Ab", "aa"};
    std::sort(names.begin(), names.end(),
              [](const std::string& l, const std::string& r) { return CompareVariableNames(l, r) < 0; });
    // Plain ASCII order would put a1 before a_. A and a differ only in case, and std::sort is not
    // stable, so the comparison itself must rank the capital first.
    EXPECT_EQ(names, (std::vector<std::string>{"_0", "_result", "A", "a", "a_", "a1", "aa", "Ab", "B",
                                               "e", "pi", "X"}));
}

} // namespace
