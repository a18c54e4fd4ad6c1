// The direct evaluator of pure arithmetic against the parser: for every line,
// the shortcut either declines or gives the parser's value to the bit, and a
// line evaluates the same (value, success, messages, last value) whichever
// path it takes.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <cstring>
#include <string>

#include "engine/arith.h"
#include "support/fixtures.h"

namespace {

class ArithmeticShortcutTest : public EngineTest {
protected:
    // What a line does through the parser alone.
    struct Outcome {
        bool bSucceeded;
        // Stays 0 on failure, which is also the pattern of +0.0, so bSucceeded has to be compared
        // as well.
        std::uint64_t bits;      // of the value when it succeeded
        std::uint64_t lastBits;  // of the last value afterwards
        std::vector<std::string> messages;
    };
    Outcome Run(const std::string& line, bool bParserOnly)
    {
        RemoveUserVariablesForTest(); // lines such as "x++" change the table
        m_messages.Clear();
        g_engine.m_dLastValue = 0.25;
        const double* value =
            bParserOnly ? ParseAndEvaluate(theVariables, line.data(), line.size(), g_nBaseIn)
                        : EvaluateExpression(theVariables, line.data(), line.size());
        return {value != nullptr, value != nullptr ? std::bit_cast<std::uint64_t>(*value) : 0,
                std::bit_cast<std::uint64_t>(g_engine.m_dLastValue), m_messages.Texts()};
    }
    void ExpectSameAsParser(const std::string& line)
    {
        Outcome parsed = Run(line, true);
        Outcome evaluated = Run(line, false);
        EXPECT_EQ(evaluated.bSucceeded, parsed.bSucceeded) << line;
        EXPECT_EQ(evaluated.bits, parsed.bits) << line;
        EXPECT_EQ(evaluated.lastBits, parsed.lastBits) << line;
        EXPECT_EQ(evaluated.messages, parsed.messages) << line;
        double shortcut = 0.0;
        if (TryEvaluateArithmetic(line.data(), line.data() + line.size(), g_nBaseIn, shortcut)) {
            EXPECT_TRUE(parsed.bSucceeded) << line;
            EXPECT_EQ(std::bit_cast<std::uint64_t>(shortcut), parsed.bits) << line;
            ++m_nTaken;
        }
    }
    int m_nTaken = 0;
};

TEST_F(ArithmeticShortcutTest, TakesPureArithmeticAndGivesTheParsersValue)
{
    // Lines where a small difference in rules shows in the result: "2 ** 3 ** 2" is 512 grouped
    // from the right but 64 from the left, and 9007199254740993 is 2^53 + 1, which a double cannot
    // hold exactly.
    const char* lines[] = {
        "1 + 2 << 3", "2 * 3 << 1", "5 & 4 == 4", "1 | 2 == 3", "1 < 2 < 3", "3 > 2 > 1",
        "2 ** 3 ** 2", "-2 ** 2", "2 ** -1", "7 / 2", "7 % 2.5", "-7 % 3", "~0", "1 << 31",
        "1 << 32", "1 << -1", "-8 >> 1", "(2 ** 32 + 5) & 255", "2 ** 31 | 0", "0.9 | 0",
        "1 / 0", "-0", "0 / 0 == 0 / 0", "!(0/0)", "(0/0) != 1", "1e308 * 10", "4.9e-324 / 2",
        "1.", "12345678901234567890 + 1", "0.1 + 0.2", "1d3 + 1D-3", "--1" /* declined */,
        " \t1\v+\f2\r", "((((1))))", "-(-(-(1)))", "!!3", "~~5 ^ 3", "1 && 0 || 1",
        "9007199254740993", "0.30000000000000004441", "1e-400", "3 >= 3 <= 1",
    };
    for (const char* line : lines) ExpectSameAsParser(line);
    // The list holds 42 lines, so at most two may be declined.
    EXPECT_GE(m_nTaken, 40);
}

// Lines the shortcut must leave to the parser, each for its own reason; the
// result is still the parser's.
TEST_F(ArithmeticShortcutTest, DeclinesWhatOnlyTheParserKnows)
{
    const char* lines[] = {
        "", "   ", "a", "1 + a", "a = 1", "1 += 2", "x++", "++1", "1 --", "sin(1)", "1, 2",
        "1 ? 2 : 3", "0x1F + 1", "0b101", "0n12", "1.2.3", ".5", "1e", "1 +", "1 + )",
        "(1", "1)", "2(3)", "1 ! 2", "1 = 2", "1 <<= 2", "1 ** = 2", "1 2", "1;", "1 _",
        "1 + \xc3\xa9",
    };
    for (const char* line : lines) {
        double value = 0.0;
        EXPECT_FALSE(TryEvaluateArithmetic(line, line + std::strlen(line), g_nBaseIn, value))
            << line;
        ExpectSameAsParser(line);
    }
    std::string withNul("1 +\0 2", 6);
    double value = 0.0;
    EXPECT_FALSE(
        TryEvaluateArithmetic(withNul.data(), withNul.data() + withNul.size(), g_nBaseIn, value));
    ExpectSameAsParser(withNul);
}

TEST_F(ArithmeticShortcutTest, DeclinesOtherInputBasesAndDeepNesting)
{
    double value = 0.0;
    g_nBaseIn = 16;
    const std::string hex = "10 + 1";
    EXPECT_FALSE(TryEvaluateArithmetic(hex.data(), hex.data() + hex.size(), g_nBaseIn, value));
    ExpectSameAsParser(hex);
    g_nBaseIn = 10;
    for (int depth : {119, 120, 121, 300, 496, 497}) {
        std::string line = std::string(depth, '(') + "1" + std::string(depth, ')');
        ExpectSameAsParser(line);
        std::string negations;
        for (int i = 0; i < depth; ++i) negations += "- ";
        ExpectSameAsParser(negations + "1");
        std::string chain = "1";
        for (int i = 0; i < depth; ++i) chain += " + (2 * (3";
        for (int i = 0; i < depth; ++i) chain += "))";
        ExpectSameAsParser(chain);
    }
}

// Random lines from the shortcut's alphabet and a little beyond it, most of
// them wrong somewhere: whatever the line, both paths agree.
TEST_F(ArithmeticShortcutTest, RandomLinesEvaluateAsThroughTheParser)
{
    const char* pieces[] = {
        "1", "0", "2.5", "0.1", "1e3", "7", "123456789012345678", "4.9e-324", "1.", "3d2",
        "+", "-", "*", "/", "%", "**", "<<", ">>", "&", "|", "^", "&&", "||", "==", "!=",
        "<", "<=", ">", ">=", "!", "~", "(", ")", " ", "  ", "=", "+=", "++", ",", "?", ":",
        "x", ".", "0x10", "\t",
    };
    // A fixed seed repeats the same lines on every run with a given standard library, so a failure
    // can be reproduced.
    std::mt19937 random(20261222);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
    std::uniform_int_distribution<int> length(1, 14);
    for (int i = 0; i < 20000; ++i) {
        std::string line;
        // Pieces are joined without separators and may fuse into new tokens: "1" and "2.5" become
        // "12.5", "<" and "<=" become "<<=".
        for (int n = length(random); n > 0; --n) line += pieces[pick(random)];
        ExpectSameAsParser(line);
    }
    // Well-formed ones too, so that the shortcut is really compared.
    const char* numbers[] = {"1", "2.5", "0.1", "1e3", "7", "3", "1e-5", "0"};
    const char* operators[] = {" + ", " - ", " * ", " / ", " % ", " ** ", " << ", " >> ", " & ",
                               " | ", " ^ ", " && ", " || ", " == ", " != ", " < ", " <= ",
                               " > ", " >= "};
    std::uniform_int_distribution<std::size_t> pickNumber(0, std::size(numbers) - 1);
    std::uniform_int_distribution<std::size_t> pickOperator(0, std::size(operators) - 1);
    std::uniform_int_distribution<int> coin(0, 5);
    // Drops the lines counted in the first loop, so the bound at the end measures only the
    // well-formed ones.
    m_nTaken = 0;
    for (int i = 0; i < 20000; ++i) {
        std::string line;
        int open = 0;
        for (int n = length(random); n > 0; --n) {
            while (coin(random) == 0) {
                // The remainder maps 0 to 5 onto 0, 1, 2, 3, 0, 1, so '-' and '!' come up twice as
                // often as '~' and '('.
                char prefix = "-!~("[coin(random) % 4];
                line += prefix;
                if (prefix == '(') ++open;
            }
            line += numbers[pickNumber(random)];
            // Closes only after an operand, so "()" cannot arise; groups still open carry over to
            // later operands.
            for (; open > 0 && coin(random) == 0; --open) line += ')';
            if (n > 1) line += operators[pickOperator(random)];
        }
        // Closes whatever is left, which keeps every line balanced.
        line += std::string(static_cast<std::size_t>(open), ')');
        ExpectSameAsParser(line);
    }
    // Leaves room for up to 1000 declined lines, such as those where two '-' prefixes meet as
    // "--".
    EXPECT_GE(m_nTaken, 19000);
}

} // namespace
