// Grammar and evaluation: precedence, order of evaluation, assignments and
// increments, the 32-bit conversion, error recovery, the stack limit and the
// abort of an analysis.
#include "support/fixtures.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/msgbox.h"
#include "res/resource.h"

namespace {

// Messages are compared as whole strings, so these constants must match the recorded text
// character for character.
const std::string SYNTAX = "文法が違います";
const std::string STACK_OVERFLOW = "yacc stack overflow";
const std::string CONSTANT = "Cannot assign value to constant";
const std::string IN_DEFINITION = "Cannot execute assignment within expression definition";

// INF can stand in a value table because infinity equals itself. NaN equals nothing, so results
// that should be NaN need std::isnan.
constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Variables and the last value carry over from one Eval to the next within a test, and many tests
// below build on that order.
class GrammarTest : public EngineTest {
protected:
    // Clears the record first, so messages of earlier lines don't count, then wants no value and
    // exactly the expected messages. The messages stay recorded afterwards, so a later check for
    // an empty record has to clear it again.
    void ExpectFailure(const std::string& text, const std::vector<std::string>& expected)
    {
        m_messages.Clear();
        EXPECT_EQ(Eval(text), std::nullopt);
        EXPECT_EQ(m_messages.Texts(), expected);
    }
    // Reading a missing name yields 0, so a value alone can't tell a missing variable from one
    // holding 0. The null result of Lookup can.
    static bool Exists(const char* name) { return theVariables.Lookup(name) != nullptr; }

    struct ValueCase {
        const char* text;
        double value;
    };
    // An evaluation that fails gives nullopt, which equals no double, so it fails its row too.
    // Messages are neither cleared nor checked here; callers look at the record after the whole
    // table. A row expecting NaN could not pass.
    template <std::size_t N> static void ExpectValues(const ValueCase (&cases)[N])
    {
        for (const ValueCase& row : cases) {
            SCOPED_TRACE(row.text);
            EXPECT_EQ(Eval(row.text), row.value);
        }
    }
};

TEST_F(GrammarTest, PrecedenceEdgeCases)
{
    // Shifts bind tighter than arithmetic: "1 + 2 << 3" is 1 + 16 = 17. A unary minus binds
    // tighter than **, so "-2 ** 2" is 4. Shift counts use their low five bits: 32 becomes 0 and
    // leaves 1 unchanged, while -1 becomes 31 and reaches the sign bit.
    const ValueCase cases[] = {
        {"1 + 2 << 3", 17},
        {"2 * 3 << 1", 12},
        {"5 & 4 == 4", 1},
        {"1 | 2 == 3", 1},
        {"1 < 2 < 3", 1},
        {"3 > 2 > 1", 0},
        {"2 ** 3 ** 2", 64},
        {"-2 ** 2", 4},
        {"2 ** -1", 0.5},
        {"7 / 2", 3.5},
        {"7 % 2.5", 2},
        {"-7 % 3", -1},
        {"~0", -1},
        {"1 << 31", -2147483648.0},
        {"1 << 32", 1},
        {"1 << -1", -2147483648.0},
        {"-8 >> 1", -4},
        {"(2 ** 32 + 5) & 255", 5},
        {"2 ** 31 | 0", -2147483648.0},
        {"0.9 | 0", 0},
        {"1 ? 2 : 3, 4", 4},
        {"0 ? 1 : 0 ? 2 : 3", 3},
        {"1 ? 0 : 1 ? 2 : 3", 0},
        {"1 / 0", INF},
        {"-1 / 0", -INF},
        {"+-+3", -3},
        {"!!5", 1},
        {"~~5", 5},
    };
    ExpectValues(cases);
    EXPECT_TRUE(m_messages.Texts().empty());
}

// For each pair of adjacent levels, lines whose value tells which operator
// binds tighter; a comment gives the value the other grouping would have.
TEST_F(GrammarTest, AdjacentLevelsOfTheLadder)
{
    // From tightest to loosest the rows give: unary, **, shifts, * / %, + -, &, ^, |, comparisons,
    // &&, ||, ?:. This is not C's order: "3 == 1 | 2" is 3 == (1 | 2) = 1, and "1 << 2 % 3" is (1
    // << 2) % 3 = 4 % 3 = 1.
    const ValueCase cases[] = {
        {"1 || 0 ? 5 : 6", 5},     // 1
        {"1 ? 0 : 0 || 1", 0},     // 1
        {"1 || 0 && 0", 1},        // 0
        {"0 && 0 || 1", 1},        // 0
        {"2 && 3 == 3", 1},        // 0
        {"2 == 2 && 5", 1},        // 0
        {"3 == 1 | 2", 1},         // 2
        {"1 | 2 == 3", 1},         // also 1, kept from the examples
        {"2 < 1 | 4", 1},          // 4
        {"1 | 3 ^ 3", 1},          // 0
        {"3 ^ 3 | 1", 1},          // 0
        {"1 ^ 3 & 2", 3},          // 2
        {"2 & 3 ^ 1", 3},          // 2
        {"1 & 1 + 2", 1},          // 3
        {"2 + 1 & 1", 1},          // 3
        {"1 + 2 * 3", 7},          // 9
        {"2 * 3 + 1", 7},          // 8
        {"1 - 6 / 2", -2},         // -2.5
        {"7 % 1 << 2", 3},         // 0
        {"1 << 2 % 3", 1},         // 4
        {"8 / 2 << 1", 2},         // 8
        {"2 ** 2 << 1", 8},        // 16
        {"3 << 1 ** 2", 6},        // 36
        {"~1 ** 2", 4},            // -2
        {"-2 ** 2 + 1", 5},        // -3
        {"!0 + 1", 2},             // 0
        {"!2 ** 0", 1},            // 0
    };
    ExpectValues(cases);

    // Assignment against comma and against ?:.
    EXPECT_EQ(Eval("a = 1, 2"), 2.0);
    // The line yields 2 while a holds 1, so the comma separates a finished assignment from the
    // next operand.
    EXPECT_EQ(Value("a"), 1.0);
    EXPECT_EQ(Eval("a = 0 ? 2 : 3"), 3.0);
    // The line's value can't decide this one: (a = 0) ? 2 : 3 would also yield 3, but would leave
    // a at 0.
    EXPECT_EQ(Value("a"), 3.0);
    EXPECT_EQ(Eval("a = 1 ? 2 : 3"), 2.0);
    EXPECT_EQ(Value("a"), 2.0);
    EXPECT_EQ(Eval("b = 1 || 0"), 1.0);
    EXPECT_EQ(Value("b"), 1.0);
    EXPECT_TRUE(m_messages.Texts().empty());
}

TEST_F(GrammarTest, Associativity)
{
    // Most rows change value under the other grouping: 10 - (4 - 3) would be 9, and 2 ** (3 ** 2)
    // would be 512. ** groups from the left here, giving 8 ** 2 = 64. Only ?: groups from the
    // right: (1 ? 2 : 0) ? 3 : 4 would be 3 instead of 2.
    const ValueCase cases[] = {
        {"10 - 4 - 3", 3},
        {"64 / 4 / 2", 8},
        {"7 % 4 % 2", 1},
        {"1 << 2 << 3", 32},
        {"256 >> 2 >> 1", 32},
        {"2 ** 3 ** 2", 64},
        {"1 == 2 == 0", 1},
        {"3 > 2 > 1", 0},
        {"1 ? 2 : 0 ? 3 : 4", 2},
    };
    ExpectValues(cases);

    EXPECT_EQ(Eval("a = b = 3"), 3.0);
    EXPECT_EQ(Value("a"), 3.0);
    EXPECT_EQ(Value("b"), 3.0);
    // The inner b += 2 runs first and turns 3 into 5; its result is what a receives.
    EXPECT_EQ(Eval("a = b += 2"), 5.0);
    EXPECT_EQ(Value("a"), 5.0);
    EXPECT_EQ(Value("b"), 5.0);
    EXPECT_EQ(Eval("a = 1, a = 2, a"), 2.0);
    EXPECT_TRUE(m_messages.Texts().empty());
}

TEST_F(GrammarTest, OperandsAreEvaluatedInOrderWithTheirSideEffects)
{
    EXPECT_EQ(Eval("a = 1"), 1.0);
    // The left operand's value is taken before the right side assigns: 1 * 2 = 2. Reading a only
    // at the multiplication would give 4.
    EXPECT_EQ(Eval("a * (a = 2)"), 2.0);
    EXPECT_EQ(Value("a"), 2.0);
    EXPECT_EQ(Eval("a = 1"), 1.0);
    EXPECT_EQ(Eval("(a = 2) * a"), 4.0);

    EXPECT_EQ(Eval("x = 1"), 1.0);
    // A compound assignment reads the old value after its right side has run, so this is 5 + 5 =
    // 10. Reading x first would give 1 + 5 = 6.
    EXPECT_EQ(Eval("x += (x = 5)"), 10.0);
    EXPECT_EQ(Value("x"), 10.0);

    // && and || don't short-circuit: the right operand's assignment happens even when the left one
    // already settles the result.
    EXPECT_EQ(Eval("0 && (p = 5)"), 0.0);
    EXPECT_EQ(Value("p"), 5.0);
    EXPECT_EQ(Eval("1 || (q = 7)"), 1.0);
    EXPECT_EQ(Value("q"), 7.0);
    // c doesn't exist and counts as 0, so the third operand supplies the value, yet both branches
    // are evaluated and both assign.
    EXPECT_EQ(Eval("c ? (s = 1) : (t = 2)"), 2.0);
    EXPECT_EQ(Value("s"), 1.0);
    EXPECT_EQ(Value("t"), 2.0);
    EXPECT_EQ(Eval("1 ? (u = 3) : (v = 4)"), 3.0);
    EXPECT_EQ(Value("u"), 3.0);
    EXPECT_EQ(Value("v"), 4.0);

    EXPECT_EQ(Eval("a = 1, b = a + 1"), 2.0);
    EXPECT_EQ(Value("b"), 2.0);
    // The first parenthesis sets n to 1 and yields 1, the second sets it to 10 and yields 10,
    // hence 11.
    EXPECT_EQ(Eval("n = 0, (n = n + 1) + (n = n * 10)"), 11.0);
    EXPECT_EQ(Value("n"), 10.0);
    EXPECT_TRUE(m_messages.Texts().empty());
}

TEST_F(GrammarTest, CompoundAssignments)
{
    // Each row starts from x = 7. "x *= 1 + 1" gives 7 * 2 = 14, where (x * 1) + 1 would give 8.
    struct {
        const char* text;
        double value; // both the line's value and x afterwards
    } const cases[] = {
        {"x += 2", 9},       {"x -= 2", 5},  {"x *= 2", 14}, {"x /= 2", 3.5},
        {"x %= 4", 3},       {"x %= 2.5", 2}, {"x &= 3", 3},  {"x ^= 1", 6},
        {"x |= 8", 15},      {"x += x", 14}, {"x -= -1 - 1", 9},
        {"x *= 1 + 1", 14}, // the right side is the whole expression
        {"x &= 0x7fffffff", 7},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.text);
        // Each row changes x, so it is reset here. A failed reset ends the test, since the row's
        // expected value rests on 7.
        ASSERT_EQ(Eval("x = 7"), 7.0);
        EXPECT_EQ(Eval(row.text), row.value);
        EXPECT_EQ(Value("x"), row.value);
    }
    // The bitwise forms convert the old value too.
    ASSERT_EQ(Eval("x = 4294967295"), 4294967295.0);
    // 4294967295 converts to -1, whose low eight bits are 255. In the next pair the fraction of
    // 2.9 is dropped before the OR.
    EXPECT_EQ(Eval("x &= 255"), 255.0);
    ASSERT_EQ(Eval("x = 2.9"), 2.9);
    EXPECT_EQ(Eval("x |= 0"), 2.0);

    // A missing name counts as 0 and is created.
    const ValueCase missing[] = {
        {"m1 += 1", 1}, {"m2 -= 3", -3}, {"m3 *= 2", 0}, {"m4 /= 2", 0},
        {"m5 %= 2", 0}, {"m6 &= 1", 0},  {"m7 ^= 6", 6}, {"m8 |= 5", 5},
    };
    for (const ValueCase& row : missing) {
        SCOPED_TRACE(row.text);
        // The name is cut from the first two characters of the text, so each row must begin with a
        // two-character name, and a fresh one, to start out missing.
        std::string name(row.text, 2);
        EXPECT_EQ(Eval(row.text), row.value);
        ASSERT_TRUE(Exists(name.c_str()));
        EXPECT_EQ(Value(name.c_str()), row.value);
    }
    EXPECT_TRUE(m_messages.Texts().empty());
}

TEST_F(GrammarTest, IncrementsOnVariables)
{
    // Side effects show within the same line: "x++ + x" is 5 + 6 = 11, and "++x * ++x" is 6 * 7 =
    // 42.
    struct {
        const char* text;
        double value;
        double after;
    } const cases[] = {
        {"++x", 6, 6},
        {"--x", 4, 4},
        {"x++", 5, 6},
        {"x--", 5, 4},
        {"-x++", -5, 6},
        {"x++ + x", 11, 6},
        {"x-- * 2", 10, 4},
        {"++x * ++x", 42, 7},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.text);
        ASSERT_EQ(Eval("x = 5"), 5.0);
        EXPECT_EQ(Eval(row.text), row.value);
        EXPECT_EQ(Value("x"), row.after);
    }

    // Missing names start at 0 and are created by the increment. The post forms still yield 0,
    // though 1 or -1 is stored.
    const struct {
        const char* text;
        const char* name;
        double value;
        double after;
    } missing[] = {
        {"++n1", "n1", 1, 1},
        {"--n2", "n2", -1, -1},
        {"n3++", "n3", 0, 1},
        {"n4--", "n4", 0, -1},
    };
    for (const auto& row : missing) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(Eval(row.text), row.value);
        ASSERT_TRUE(Exists(row.name));
        EXPECT_EQ(Value(row.name), row.after);
    }
    EXPECT_TRUE(m_messages.Texts().empty());
}

// The post forms compute their value from the value assigned.
TEST_F(GrammarTest, PostIncrementRounding)
{
    ASSERT_EQ(Eval("x = 0.1"), 0.1);
    // The stored value is 0.1 + 1 = 1.1, and the result is 1.1 - 1, which carries the rounding
    // error of both steps instead of returning the old 0.1.
    EXPECT_EQ(Eval("x++"), 0.10000000000000009);
    EXPECT_EQ(Value("x"), 1.1);
    ASSERT_EQ(Eval("x = 0.1"), 0.1);
    // volatile makes the expected values be computed at run time, one double operation after the
    // other, like the value under test.
    volatile double tenth = 0.1;
    EXPECT_EQ(Eval("x--"), (tenth - 1.0) + 1.0);
    EXPECT_EQ(Value("x"), tenth - 1.0);
    // 2^53 + 1 rounds back to 2^53, so the post form yields 2^53 - 1.
    EXPECT_EQ(Eval("x = 2 ** 53, x++"), 9007199254740991.0);
    // The increment is lost to rounding, so x keeps 2^53 even though the line yielded one less.
    EXPECT_EQ(Value("x"), 9007199254740992.0);
}

TEST_F(GrammarTest, MissingNamesAndConstants)
{
    EXPECT_EQ(Eval("y"), 0.0);
    // Reading a missing name must not create it; only assignments and increments do.
    EXPECT_FALSE(Exists("y"));
    EXPECT_EQ(Eval("y + 1"), 1.0);
    // Names are case-sensitive: PI is a missing name that reads as 0, while pi is the constant.
    EXPECT_EQ(Eval("PI"), 0.0);
    EXPECT_FALSE(Exists("PI"));
    EXPECT_EQ(Eval("pi"), 3.141592653589793);
    EXPECT_EQ(Eval("_result = 7"), 7.0);
    EXPECT_EQ(Value("_result"), 7.0);
    EXPECT_TRUE(m_messages.Texts().empty());

    // A constant refuses with message 103; the line goes on with the value
    // that was assigned.
    volatile double pi = 3.141592653589793, e = 2.718281828459045;
    // nMessages counts the refusals in a line. "pi = e = 1" refuses twice and still passes 1
    // along. "x = pi = 2" refuses once, and x receives 2 although pi keeps its value.
    const struct {
        const char* text;
        double value;
        std::size_t nMessages;
    } refused[] = {
        {"pi = 3", 3, 1},
        {"pi += 1", pi + 1, 1},
        {"e *= 2", e * 2, 1},
        {"++pi", 4.141592653589793, 1},
        {"--e", e - 1, 1},
        {"pi++", (pi + 1) - 1, 1},
        {"e--", (e - 1) + 1, 1},
        {"pi = e = 1", 1, 2},
        {"x = pi = 2", 2, 1},
    };
    for (const auto& row : refused) {
        SCOPED_TRACE(row.text);
        m_messages.Clear();
        EXPECT_EQ(Eval(row.text), row.value);
        EXPECT_EQ(Value("pi"), pi);
        EXPECT_EQ(Value("e"), e);
        EXPECT_EQ(m_messages.Texts(), std::vector<std::string>(row.nMessages, CONSTANT));
        // Guards the access to element 0 below, which would be out of range if no message had been
        // recorded.
        ASSERT_FALSE(m_messages.m_messages.empty());
        EXPECT_EQ(m_messages.m_messages[0].nID, static_cast<unsigned>(IDS_CONSTANT_UNASSIGNABLE));
    }
    EXPECT_EQ(Value("x"), 2.0);
}

// NaN is treated the IEEE way: unordered comparisons are false except "!=",
// and a NaN counts as non-zero.
TEST_F(GrammarTest, NaNOperands)
{
    theVariables.AssignVariable("n", NaN);
    const ValueCase cases[] = {
        {"n == n", 0}, {"n != n", 1}, {"n < 1", 0},  {"n <= 1", 0}, {"n > 1", 0},
        {"n >= 1", 0}, {"1 == n", 0}, {"1 != n", 1}, {"1 < n", 0},  {"1 >= n", 0},
        {"!n", 0},     {"!!n", 1},    {"n && 1", 1}, {"1 && n", 1}, {"n || 0", 1},
        {"0 || n", 1}, {"n ? 2 : 3", 2}, {"n | 0", 0}, {"~n", -1},
    };
    ExpectValues(cases);
    std::optional<double> sum = Eval("n + 1");
    ASSERT_TRUE(sum.has_value());
    EXPECT_TRUE(std::isnan(*sum));
}

// The 32-bit conversion, through every bitwise operator.
TEST_F(GrammarTest, ThirtyTwoBitConversion)
{
    const struct {
        double value;
        std::int32_t converted;
    } cases[] = {
        {2.9, 2},
        {-1.5, -1},
        {-0.5, 0},
        {4294967295.0, -1},
        {2147483648.0, INT32_MIN},
        {2147483647.9, INT32_MAX},
        {4294967301.0, 5},
        {-4294967301.0, -5},
        {9223372036854774784.0, -1024},  // the largest double below 2^63
        {-9223372036854773760.0, 2048},
        {9223372036854775808.0, 0},      // 2^63
        {-9223372036854775808.0, 0},     // -2^63
        {1e300, 0},
        {INF, 0},
        {-INF, 0},
        {NaN, 0},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(testing::Message() << "value " << row.value);
        theVariables.AssignVariable("v", row.value);
        const std::int32_t n = row.converted;
        EXPECT_EQ(Eval("v | 0"), n);
        EXPECT_EQ(Eval("0 | v"), n);
        EXPECT_EQ(Eval("v & -1"), n);
        EXPECT_EQ(Eval("v ^ 0"), n);
        EXPECT_EQ(Eval("~v"), ~n);
        EXPECT_EQ(Eval("v << 0"), n);
        EXPECT_EQ(Eval("v >> 0"), n);
        EXPECT_EQ(Eval("v >> 31"), n < 0 ? -1 : 0);
        EXPECT_EQ(Eval("1 << v"), static_cast<std::int32_t>(1u << (static_cast<std::uint32_t>(n) & 31u)));
        EXPECT_EQ(Eval("w = -1, w &= v"), n);
        EXPECT_EQ(Eval("w = 0, w |= v"), n);
        EXPECT_EQ(Eval("w = 0, w ^= v"), n);
    }
    const ValueCase shifts[] = {
        {"1 << 33", 2},
        {"1 << 4294967297", 2},
        {"1 << 2.9", 4},
        {"-1 >> 31", -1},
        {"1 >> -1", 0},
        {"2147483648 >> 31", -1},
        {"2147483647 << 1", -2},
        {"3 << (1 / 0)", 3},
        {"0x7fffffff + 1 | 0", -2147483648.0},
        {"-5 & 0xff", 251},
        {"-5 ^ -1", 4},
    };
    ExpectValues(shifts);
    EXPECT_TRUE(m_messages.Texts().empty());
}

TEST_F(GrammarTest, SyntaxErrorsShowOneMessage)
{
    // Lines with several errors, such as "1 + ) + )", still give one message. Only a bare name can
    // be assigned or incremented, so "(a) = 1" and "++(a)" fail, and there are no compound forms
    // for shifts or **.
    const char* const cases[] = {
        "1 +",    "1 + )",  "1 + ) + )", "()",      "(1",      "1)",       "* 2",
        "1 ? 2",  "1 ? 2 :", "1 : 2",    "a b",     "2 3",     ";",        "1;2",
        "1, ",    ", 1",    "a =",       "= 1",     "1 = 2",   "(a) = 1",  "a + b = 1 = ",
        "a(1)",   "++a++",  "a++ ++",    "++(a)",   "++1",     "1++",      "--(a)",
        "(a)++",  "a <<= 1", "a **= 2",  "a >>= 1", "pow(2)",  "sin()",    "sin 1",
        "!",      "~",      "-",         "1 ! 2",   "1 ~ 2",   "?",        "a = = 1",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        ExpectFailure(text, {SYNTAX});
    }
}

TEST_F(GrammarTest, ErrorRecoveryKeepsEarlierSideEffects)
{
    // Sets the last value that the empty line further down must still return after the failures.
    ASSERT_EQ(Eval("3"), 3.0);
    // The assignment before the comma is complete when the error turns up, so a keeps 5. The
    // missing b is only read and isn't created.
    ExpectFailure("a = 5, b +", {SYNTAX});
    EXPECT_EQ(Value("a"), 5.0);
    EXPECT_FALSE(Exists("b"));
    // Here the error comes inside the right side, before the assignment has run, so c never comes
    // into being.
    ExpectFailure("c = 5 +", {SYNTAX});
    EXPECT_FALSE(Exists("c"));
    ExpectFailure("d = 1, d++, d + )", {SYNTAX});
    EXPECT_EQ(Value("d"), 2.0);
    // The failed lines leave the last value alone, and the next line works.
    m_messages.Clear();
    EXPECT_EQ(Eval(""), 3.0);
    EXPECT_EQ(Eval("2 * 2"), 4.0);
    EXPECT_EQ(Eval(""), 4.0);
    EXPECT_TRUE(m_messages.Texts().empty());
}

// pairs must not be negative: the conversion to size_t would turn it into a huge length.
std::string Nested(int pairs, const std::string& inside)
{
    return std::string(static_cast<std::size_t>(pairs), '(') + inside +
           std::string(static_cast<std::size_t>(pairs), ')');
}

std::string Repeated(const std::string& part, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i) text += part;
    return text;
}

TEST_F(GrammarTest, StackLimit)
{
    // 496 pairs are the deepest that fit and 497 the first that don't. Far longer input has to end
    // in the same single message.
    EXPECT_EQ(Eval(Nested(496, "1")), 1.0);
    EXPECT_TRUE(m_messages.Texts().empty());
    ExpectFailure(Nested(497, "1"), {STACK_OVERFLOW});
    ExpectFailure(Nested(100000, "1"), {STACK_OVERFLOW});
    ExpectFailure(std::string(100000, '('), {STACK_OVERFLOW});

    // Deep prefix operators and right-nested assignments and conditions.
    EXPECT_EQ(Eval(Repeated("- ", 497) + "1"), -1.0);
    // The blank keeps two minus signs from being read as the decrement "--". 497 signs still fit,
    // and being an odd number they give -1.
    ExpectFailure(Repeated("- ", 498) + "1", {STACK_OVERFLOW});
    ExpectFailure(Repeated("- ", 100000) + "1", {STACK_OVERFLOW});
    ExpectFailure(std::string(100000, '!') + "1", {STACK_OVERFLOW});
    ExpectFailure(std::string(100000, '~') + "1", {STACK_OVERFLOW});
    ExpectFailure(Repeated("a = ", 100000) + "1", {STACK_OVERFLOW});
    // Nested assignments run from the innermost outwards. The overflow comes while the names are
    // still being stacked, so none has been carried out.
    EXPECT_FALSE(Exists("a"));
    ExpectFailure(Repeated("b += ", 100000) + "1", {STACK_OVERFLOW});
    ExpectFailure(Repeated("1 ? 1 : ", 100000) + "1", {STACK_OVERFLOW});
    ExpectFailure(Repeated("2 ** (", 100000) + "1", {STACK_OVERFLOW});
    ExpectFailure(Repeated("sin(", 100000) + "1", {STACK_OVERFLOW});

    // Nothing is left over for the next line.
    m_messages.Clear();
    EXPECT_EQ(Eval("1 + 1"), 2.0);
    // Going to full depth again shows that the failed lines left no entries on the stack.
    EXPECT_EQ(Eval(Nested(496, "3")), 3.0);
    EXPECT_TRUE(m_messages.Texts().empty());
}

// Left-associative chains reduce as they go: the stack stays flat however
// long the line.
TEST_F(GrammarTest, LongLines)
{
    // The string starts with one term and the loop adds 199999 more, so the sum is 200000.
    std::string ones = "1";
    for (int i = 1; i < 200000; ++i) ones += "+1";
    EXPECT_EQ(Eval(ones), 200000.0);

    std::string names = "a = 1, a";
    for (int i = 1; i < 200000; ++i) names += " + a";
    EXPECT_EQ(Eval(names), 200000.0);

    std::string commas = "0";
    for (int i = 1; i <= 100000; ++i) commas += ", i = " + std::to_string(i);
    EXPECT_EQ(Eval(commas), 100000.0);
    EXPECT_EQ(Value("i"), 100000.0);
    EXPECT_TRUE(m_messages.Texts().empty());
}

// A host in definition mode, as the analysis of a defined expression makes
// the table: every name read is noted, and an assignment is refused with
// message 109 and the analysis's abort.
class CDefiningHost final : public CEngineHost {
public:
    double GetVariableValue(const char* name) override
    {
        m_read.Add(name);
        return theVariables.GetValue(name);
    }
    double AssignVariable(const char*, double) override
    {
        AfxMessageBox(IDS_ASSIGN_IN_DEFINITION, MB_OK);
        throw CAnalysisAbort(CAnalysisAbort::Cause::Refused);
    }
    void ReportError(const char* text) override { theVariables.ReportError(text); }

    CNameSet m_read;
};

TEST_F(GrammarTest, AbortPassesThroughTheEvaluation)
{
    ASSERT_EQ(Eval("d = 0"), 0.0);
    ASSERT_EQ(Eval("x = 3"), 3.0);
    ASSERT_EQ(Eval("42"), 42.0);
    const char* const assigning[] = {
        "x = 1",  "x += 1", "x -= 1", "x *= 1", "x /= 1", "x %= 1", "x &= 1",
        "x ^= 1", "x |= 1", "++x",    "--x",    "x++",    "x--",    "1 + (x = 1)",
        "y = 1",  "pi = 1", "0 && (x = 1)",
    };
    for (const char* text : assigning) {
        SCOPED_TRACE(text);
        m_messages.Clear();
        try {
            CDefiningHost defining;
            EvaluateExpression(defining, text);
            ADD_FAILURE() << "no abort";
        } catch (const CAnalysisAbort& abort) {
            EXPECT_EQ(abort.GetCause(), CAnalysisAbort::Cause::Refused);
        }
        EXPECT_EQ(m_messages.Texts(), std::vector<std::string>{IN_DEFINITION});
        EXPECT_EQ(Value("x"), 3.0);
        EXPECT_FALSE(Exists("y"));

        // The next evaluations start clean.
        m_messages.Clear();
        EXPECT_EQ(Eval(""), 42.0);
        EXPECT_EQ(Eval("x + 1"), 4.0);
        ExpectFailure("1 +", {SYNTAX});
        EXPECT_EQ(Eval("42"), 42.0);
    }
}

// In definition mode every name that a line reads is noted, whatever the
// values: all operands of &&, || and ?: are evaluated.
TEST_F(GrammarTest, EveryNameReadIsNotedInDefinitionMode)
{
    CDefiningHost defining;
    auto eval = [&](const char* text) {
        const double* value = EvaluateExpression(defining, text);
        return value != nullptr ? *value : -1.0;
    };
    EXPECT_EQ(eval("c ? a : b + 0 && f || g"), 0.0);
    EXPECT_EQ(eval("sin(h) + pow(i, j) + (k, l)"), 1.0);
    EXPECT_EQ(defining.m_read, (CNameSet{"a", "b", "c", "f", "g", "h", "i", "j", "k", "l"}));
    EXPECT_TRUE(m_messages.Texts().empty());
}

} // namespace
