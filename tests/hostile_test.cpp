// Hostile input to the engine and the value formats: deep nesting, long flat
// chains, long names and lines, NUL bytes and invalid UTF-8, and the numeric
// edge values through every integer operator and every display format.  Each
// gives its defined value or a clear message, and nothing else.
#include "support/fixtures.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "cli/session.h"
#include "engine/crtmath.h"
#include "platform/resload.h"
#include "res/resource.h"
#include "support/text.h"

namespace {

// Feeds extreme expression lines to the engine and checks both the value and the complete list of
// messages each leaves. HostileTest supplies the two checks used by most tests, ExpectFailure and
// ExpectValue, which evaluate a line against the shared variable table and message list. Tables of
// cases drive the nesting, chain and edge value tests, with the expected results written out or
// computed by plain C++ arithmetic. State carries over from line to line within a test, so loops
// that reuse a variable name remove the user variables or assign the name afresh first.
const std::string SYNTAX = "文法が違います";
const std::string STACK_OVERFLOW = "yacc stack overflow";
const std::string NAME_TOO_LONG = "Name is too long (at most 1023 characters)";

constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

class HostileTest : public EngineTest {
protected:
    // The line fails with exactly these messages.
    void ExpectFailure(const std::string& text, const std::vector<std::string>& expected)
    {
        // Emptying the list first lets a test call the helpers in a row: the comparison below then
        // sees only what this line reported, and a second message counts as a failure too.
        m_messages.Clear();
        EXPECT_EQ(Eval(text), std::nullopt);
        EXPECT_EQ(m_messages.Texts(), expected);
    }
    // The line gives value (NaN matches NaN) and shows nothing.
    void ExpectValue(const std::string& text, double value)
    {
        m_messages.Clear();
        std::optional<double> result = Eval(text);
        // Ends this helper before the empty optional is read below. It returns from the helper
        // only, so the calling test goes on with its next line.
        ASSERT_TRUE(result.has_value());
        // NaN compares unequal to itself, so it needs its own test. The other values must match
        // exactly, without a tolerance, but -0 passes for 0.
        if (std::isnan(value))
            EXPECT_TRUE(std::isnan(*result)) << *result;
        else
            EXPECT_EQ(*result, value);
        EXPECT_EQ(m_messages.Texts(), std::vector<std::string>{});
    }
};

TEST_F(HostileTest, NameTooLongTextIsTheResource)
{
    // The other tests compare messages with the constant, so a changed resource text shows up here
    // under its own name.
    EXPECT_EQ(LoadString(IDS_NAME_TOO_LONG), NAME_TOO_LONG);
}

// Nesting: each level holds one parser stack entry (or two), so a depth of
// 100 evaluates and from 1,000 on the stack overflows with one message and
// no side effect.
struct NestingCase {
    const char* name;
    std::string (*build)(std::size_t depth);
    // Called only for depths up to 100, so the results stay within a double: the compound
    // assignments reach 2^99 at most.
    double (*value)(std::size_t depth); // the value where the depth fits
};

// For the prefix operators the parity of the depth decides the value: an even number of signs
// cancels out. In "a += a += 1" the innermost assignment runs first and makes a 1, then each
// further level adds a to itself, so depth 10 gives 2^9 = 512. That holds only if a starts out
// unset.
const NestingCase NESTINGS[] = {
    {"parentheses", [](std::size_t n) { return Repeat("(", n) + "1" + Repeat(")", n); },
     [](std::size_t) { return 1.0; }},
    {"unary minus", [](std::size_t n) { return Repeat("- ", n) + "1"; },
     [](std::size_t n) { return n % 2 == 0 ? 1.0 : -1.0; }},
    {"unary minus and plus", [](std::size_t n) { return Repeat("-+", n) + "1"; },
     [](std::size_t n) { return n % 2 == 0 ? 1.0 : -1.0; }},
    {"not", [](std::size_t n) { return Repeat("!", n) + "0"; },
     [](std::size_t n) { return n % 2 == 0 ? 0.0 : 1.0; }},
    {"complement", [](std::size_t n) { return Repeat("~", n) + "5"; },
     [](std::size_t n) { return n % 2 == 0 ? 5.0 : -6.0; }},
    {"function calls", [](std::size_t n) { return Repeat("abs(", n) + "-2" + Repeat(")", n); },
     [](std::size_t) { return 2.0; }},
    {"two-argument calls",
     [](std::size_t n) { return Repeat("pow(1, ", n) + "3" + Repeat(")", n); },
     [](std::size_t) { return 1.0; }},
    {"right-nested assignments", [](std::size_t n) { return Repeat("a = ", n) + "7"; },
     [](std::size_t) { return 7.0; }},
    {"right-nested compound assignments", [](std::size_t n) { return Repeat("a += ", n) + "1"; },
     [](std::size_t n) { return std::ldexp(1.0, static_cast<int>(n) - 1); }},
    {"conditionals", [](std::size_t n) { return Repeat("1 ? ", n) + "4" + Repeat(" : 0", n); },
     [](std::size_t) { return 4.0; }},
};

TEST_F(HostileTest, NestingEvaluatesOrOverflowsOnce)
{
    for (const NestingCase& row : NESTINGS) {
        for (std::size_t depth : {10, 100, 1000, 10000, 100000, 1000000}) {
            SCOPED_TRACE(std::string(row.name) + " " + std::to_string(depth));
            // An a left by the row or depth before would change the result of the compound
            // assignments, and would make the lookup after an overflow find a variable that this
            // line did not create.
            RemoveUserVariablesForTest();
            std::string text = row.build(depth);
            if (depth <= 100) {
                ExpectValue(text, row.value(depth));
            } else {
                ExpectFailure(text, {STACK_OVERFLOW});
                EXPECT_EQ(theVariables.Lookup("a"), nullptr); // nothing was reduced
            }
        }
    }
}

// Flat chains of one left-grouping operator: the parser reduces as it goes,
// so a million terms take no more stack than two.
struct ChainCase {
    const char* first; // the first term
    const char* rest;  // the operator and each further term
    // Worked out for 999,999 operators after the first term. That count is odd, so results that
    // alternate end on their first step: 1<1 is 0, 0<1 is 1, 1<1 is 0 again. For "^3" a million
    // threes cancel in pairs to 0, and for "-1" the sum is 1 - 999,999 = -999,998.
    double value;      // of 1,000,000 terms
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ChainCase. It prints two repeats of the operator in place of the million-term text.
void PrintTo(const ChainCase& row, std::ostream* os)
{
    *os << row.first << row.rest << row.rest << "...";
}

class FlatChainTest : public HostileTest, public ::testing::WithParamInterface<ChainCase> {};

TEST_P(FlatChainTest, MillionTermsEvaluate)
{
    constexpr std::size_t TERMS = 1000000;
    const ChainCase& row = GetParam();
    std::string text = row.first + Repeat(row.rest, TERMS - 1);
    ExpectValue(text, row.value);
    // The pure arithmetic ones are evaluated without the parser; it takes them too.
    RemoveUserVariablesForTest();
    const double* parsed = ParseAndEvaluate(theVariables, text.data(), text.size(), g_nBaseIn);
    ASSERT_NE(parsed, nullptr);
    EXPECT_EQ(*parsed, row.value);
}

INSTANTIATE_TEST_SUITE_P(
    Operators, FlatChainTest,
    ::testing::Values(ChainCase{"1", "+1", 1000000}, ChainCase{"1", "-1", -999998},
                      ChainCase{"2", "*2", INF}, ChainCase{"1", "/2", 0}, ChainCase{"7", "%5", 2},
                      ChainCase{"-1", "&7", 7}, ChainCase{"1", "|2", 3}, ChainCase{"3", "^3", 0},
                      ChainCase{"1", "<<1", 0}, ChainCase{"-8", ">>1", -1},
                      ChainCase{"2", "**1", 2}, ChainCase{"1", "&&1", 1}, ChainCase{"0", "||0", 0},
                      ChainCase{"1", "==1", 1}, ChainCase{"1", "!=1", 0}, ChainCase{"1", "<1", 0},
                      ChainCase{"1", "<=1", 1}, ChainCase{"1", ">1", 0}, ChainCase{"1", ">=1", 1},
                      ChainCase{"1", ",2", 2}, ChainCase{"1", " + x", 1},
                      ChainCase{"x = 1", ", x += 1", 1000000}),
    [](const ::testing::TestParamInfo<ChainCase>& param) {
        std::string name;
        for (const char* p = param.param.rest; *p != '\0'; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        // Test names may hold only letters, digits and underscores and must differ. "+1" and "-1"
        // both turn into "_1", so the index in front keeps them apart as "0_1" and "1_1".
        return std::to_string(param.index) + name;
    });

// Names: 1023 characters are a name like any other, from 1024 on the line
// fails with one message and no variable is created or read.
TEST_F(HostileTest, LongIdentifiers)
{
    // The limit is tried on both sides, then with lengths far above it.
    for (std::size_t length : {1023, 1024, 1025, 65536, 1048576}) {
        SCOPED_TRACE(length);
        RemoveUserVariablesForTest();
        std::string name = "v" + std::string(length - 1, 'x');
        if (length <= 1023) {
            ExpectValue(name + " = 5", 5);
            ExpectValue(name + " * 2", 10);
            ASSERT_NE(theVariables.Lookup(name), nullptr);
            EXPECT_EQ(theVariables.Lookup(name)->GetValue(), 5);
        } else {
            ExpectFailure(name + " = 5", {NAME_TOO_LONG});
            ExpectFailure("1 + " + name, {NAME_TOO_LONG});
            // Three variables remain after the removal above; the count shows that neither the
            // refused assignment nor the refused read added one.
            EXPECT_EQ(theVariables.GetCount(), 3u);
        }
    }
}

TEST_F(HostileTest, LongIdentifierInDefinitionIsRefused)
{
    std::string name(1024, 'q');
    EXPECT_FALSE(theVariables.TryDefineExpression("d", name + " + 1"));
    EXPECT_EQ(m_messages.Texts(), std::vector<std::string>{NAME_TOO_LONG});
    EXPECT_EQ(theVariables.Lookup("d"), nullptr);
}

// Lines of 10 MB: blanks, literals of ten million digits with each prefix
// and in each input base, and grouped binary digits.  Each reads in one pass.
TEST_F(HostileTest, TenMegabyteLines)
{
    constexpr std::size_t MB10 = 10 * 1000 * 1000;
    ExpectValue(std::string(MB10, ' ') + "1 +" + std::string(MB10, '\t') + "2", 3);
    // Depends on the line before it, whose result is 3; a line put between the two would change
    // the expected value.
    ExpectValue(std::string(MB10, ' '), 3); // a blank line gives the last value
    ExpectValue(std::string(MB10, '9'), INF);
    ExpectValue(std::string(MB10, '0') + "12", 12);
    ExpectValue("0." + std::string(MB10, '0') + "1", 0);
    // The digits alone overflow and the exponent alone underflows, yet 10^10,000,000 times
    // 10^-10,000,000 is 1. The reader has to combine the two before it limits the range.
    ExpectValue("1" + std::string(MB10, '0') + "e-" + std::to_string(MB10), 1);
    // Hexadecimal digits and those after 0n stop at 2147483647, while the grouped binary digits
    // below run on to infinity.
    ExpectValue("0x" + std::string(MB10, 'F'), 2147483647);
    ExpectValue("0n" + std::string(MB10, '7'), 2147483647);
    ExpectValue("0b" + Repeat("1_", MB10 / 2), INF);
    ExpectValue("0b1" + Repeat("_0", MB10 / 2 - 1), INF);
    ExpectFailure(std::string(MB10, ' ') + "1 +", {SYNTAX});
    ExpectFailure(std::string(MB10, '#'), {SYNTAX});
}

TEST_F(HostileTest, TenMegabyteLiteralsInBases2And16)
{
    constexpr std::size_t MB10 = 10 * 1000 * 1000;
    // From here on, digits without a prefix are read in the base set here. In base 2 the last line
    // reads 101 as 5, however many zeros lead it.
    g_nBaseIn = 16;
    ExpectValue(std::string(MB10, '1'), 2147483647);
    g_nBaseIn = 2;
    ExpectValue(std::string(MB10, '1'), 2147483647);
    ExpectValue(std::string(MB10, '0') + "101", 5);
}

// NUL bytes and bytes that are not UTF-8 are stray characters: one syntax
// error, wherever they stand.
TEST_F(HostileTest, NulAndInvalidUtf8AreStrayCharacters)
{
    // The lengths are given because a plain C string would end at its first NUL. The "\0" and "1"
    // stand as two literals since "\01" would be one octal escape. The bytes include cut-off
    // sequences, a surrogate, a code point above U+10FFFF, an overlong form and a lone
    // continuation byte. "\xc3\xa9" is well-formed UTF-8 and is refused all the same.
    const std::string lines[] = {
        std::string("\0", 1),
        std::string("1\0", 2),
        std::string("\0"
                    "1",
                    2),
        std::string("1 +\0 2", 6),
        std::string("a\0b = 1", 7),
        "\xff",
        "1 + \xc3",
        "\xc3\xa9 = 1",
        "x\xe2\x82 = 1",
        "\xed\xa0\x80",
        "\xf4\x90\x80\x80",
        "\xc0\xaf",
        "2 \x80 3",
        "sin\xff(1)",
    };
    for (const std::string& text : lines) {
        SCOPED_TRACE(::testing::PrintToString(text));
        ExpectFailure(text, {SYNTAX});
    }
    // No line may take effect in part: "a\0b = 1" must not leave an a or a b behind.
    EXPECT_EQ(theVariables.GetCount(), 3u);
}

TEST_F(HostileTest, NulInTerminalLines)
{
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    CCliSession session(false, out);
    EXPECT_FALSE(session.RunLine(std::string("1 +\0 2", 6)));
    // The place of the NUL decides the message: within the name the definition is refused for its
    // name, within the expression on the next line it is a syntax error.
    EXPECT_FALSE(session.RunLine(std::string(":def a\0b 1", 10)));
    EXPECT_FALSE(session.RunLine(std::string(":def a 1\0", 9)));
    EXPECT_FALSE(session.RunLine("\xff"));
    // The same definition without the trailing NUL succeeds and adds no message, which leaves four
    // messages for the four failures.
    EXPECT_TRUE(session.RunLine(std::string(":def a 1", 8)));
    EXPECT_EQ(
        m_messages.Texts(),
        (std::vector<std::string>{SYNTAX, "Name of variable is somewhat illegal", SYNTAX, SYNTAX}));
    std::fclose(out);
}

// The numeric edge values through every integer operator: each takes the
// 32-bit conversion of the value, listed here for each.
struct EdgeValue {
    const char* name;
    double value;
    // The low half of the value cut to a 64-bit integer. 2^63-1024 is 0x7FFFFFFFFFFFFC00, whose
    // low half 0xFFFFFC00 is -1024. NaN, the infinities and values beyond 64 bits become
    // 0x8000000000000000, whose low half is 0.
    std::int32_t int32; // the 32-bit conversion
    const char* decimal;
    // The 64-bit integer in two's complement, so negative values fill all sixteen digits.
    const char* hex;
    // The same integer as a sign and a magnitude in groups of four. 2^63 gets a minus sign here
    // because its conversion is the most negative 64-bit integer.
    const char* binary;
};

const EdgeValue EDGES[] = {
    {"2^31+1", 2147483649.0, -2147483647, "2147483649", "0x80000001",
     "1000_0000_0000_0000_0000_0000_0000_0001"},
    {"2^31", 2147483648.0, INT32_MIN, "2147483648", "0x80000000",
     "1000_0000_0000_0000_0000_0000_0000_0000"},
    {"2^31-1", 2147483647.0, INT32_MAX, "2147483647", "0x7FFFFFFF",
     "111_1111_1111_1111_1111_1111_1111_1111"},
    {"-(2^31-1)", -2147483647.0, -2147483647, "-2147483647", "0xFFFFFFFF80000001",
     "-111_1111_1111_1111_1111_1111_1111_1111"},
    {"-2^31", -2147483648.0, INT32_MIN, "-2147483648", "0xFFFFFFFF80000000",
     "-1000_0000_0000_0000_0000_0000_0000_0000"},
    {"-(2^31+1)", -2147483649.0, INT32_MAX, "-2147483649", "0xFFFFFFFF7FFFFFFF",
     "-1000_0000_0000_0000_0000_0000_0000_0001"},
    {"2^63", 0x1p63, 0, "9.22337203685478e+18", "0x8000000000000000",
     "-1000_0000_0000_0000_0000_0000_0000_0000_0000_0000_0000_0000_0000_0000_0000_0000"},
    {"-2^63", -0x1p63, 0, "-9.22337203685478e+18", "0x8000000000000000",
     "-1000_0000_0000_0000_0000_0000_0000_0000_0000_0000_0000_0000_0000_0000_0000_0000"},
    {"2^63-1024", 0x1p63 - 1024, -1024, "9.22337203685477e+18", "0x7FFFFFFFFFFFFC00",
     "111_1111_1111_1111_1111_1111_1111_1111_1111_1111_1111_1111_1111_1100_0000_0000"},
    {"NaN", NaN, 0, "nan", "0x8000000000000000",
     "-1000_0000_0000_0000_0000_0000_0000_0000_0000_0000_0000_0000_0000_0000_0000_0000"},
    {"-NaN", -NaN, 0, "-nan", "0x8000000000000000",
     "-1000_0000_0000_0000_0000_0000_0000_0000_0000_0000_0000_0000_0000_0000_0000_0000"},
    {"inf", INF, 0, "inf", "0x8000000000000000",
     "-1000_0000_0000_0000_0000_0000_0000_0000_0000_0000_0000_0000_0000_0000_0000_0000"},
    {"-inf", -INF, 0, "-inf", "0x8000000000000000",
     "-1000_0000_0000_0000_0000_0000_0000_0000_0000_0000_0000_0000_0000_0000_0000_0000"},
    {"1e308", 1e308, 0, "1e+308", "0x8000000000000000",
     "-1000_0000_0000_0000_0000_0000_0000_0000_0000_0000_0000_0000_0000_0000_0000_0000"},
    {"1e-400", 0.0, 0, "0", "0x0", "0"},
    {"-0", -0.0, 0, "-0", "0x0", "0"},
    {"least subnormal", 4.9406564584124654e-324, 0, "4.94065645841247e-324", "0x0", "0"},
    {"largest subnormal", 2.2250738585072009e-308, 0, "2.2250738585072e-308", "0x0", "0"},
    {"-2.9", -2.9, -2, "-2.9", "0xFFFFFFFFFFFFFFFE", "-10"},
};

void PrintTo(const EdgeValue& row, std::ostream* os)
{
    *os << row.name;
}

class EdgeValueTest : public HostileTest, public ::testing::WithParamInterface<EdgeValue> {
protected:
    void SetUp() override
    {
        HostileTest::SetUp();
        // Stores the double itself rather than a typed literal, so NaN and -0 arrive just as the
        // table gives them.
        theVariables.Assign("v", GetParam().value);
    }
};

TEST_P(EdgeValueTest, IntegerOperatorsTakeThe32BitConversion)
{
    const std::int32_t i = GetParam().int32;
    // Shifts as unsigned and uses the low five bits of the count, which keeps the C++ expression
    // defined for every row. For 2^31+1 the count is 0x80000001 & 31 = 1, so "1 << v" expects 2.
    auto shl = [](std::int32_t a, std::int32_t b) {
        return static_cast<double>(static_cast<std::int32_t>(
            static_cast<std::uint32_t>(a) << (static_cast<std::uint32_t>(b) & 31u)));
    };
    // The signed operand copies its sign bit in from the left, so "v >> 31" expects -1 for a
    // negative conversion and 0 otherwise.
    auto shr = [](std::int32_t a, std::int32_t b) {
        return static_cast<double>(a >> (static_cast<std::uint32_t>(b) & 31u));
    };
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"v & -1", static_cast<double>(i)},
        {"-1 & v", static_cast<double>(i)},
        {"v | 0", static_cast<double>(i)},
        {"v ^ 0", static_cast<double>(i)},
        {"v ^ -1", static_cast<double>(~i)},
        {"~v", static_cast<double>(~i)},
        {"v << 0", static_cast<double>(i)},
        {"v << 1", shl(i, 1)},
        {"v >> 1", shr(i, 1)},
        {"v >> 31", shr(i, 31)},
        {"1 << v", shl(1, i)},
        {"-1 >> v", -1},
        {"0x40000000 >> v", shr(0x40000000, i)},
        {"ldexp(1, v)", std::ldexp(1.0, i)},
        {"w = v, w &= -1", static_cast<double>(i)},
        {"w = v, w |= 0", static_cast<double>(i)},
        {"w = v, w ^= -1", static_cast<double>(~i)},
        {"w = -1, w &= v", static_cast<double>(i)},
    };
    // The variable w outlives its row, so each row that uses it assigns it first.
    for (const auto& row : cases) {
        SCOPED_TRACE(row.text);
        ExpectValue(row.text, row.value);
    }
}

TEST_P(EdgeValueTest, EveryDisplayFormat)
{
    const EdgeValue& row = GetParam();
    const CVariable* v = theVariables.Lookup("v");
    EXPECT_EQ(v->Format(DF_DECIMAL), row.decimal);
    EXPECT_EQ(v->Format(DF_HEX), row.hex);
    EXPECT_EQ(v->Format(DF_BINARY), row.binary);
    EXPECT_EQ(v->Format(DF_EXPRESSION), "");
    const struct {
        int nBase;
        const char* text;
    } bases[] = {{2, row.binary}, {10, row.decimal}, {16, row.hex}, {0, ""}, {8, row.decimal}};
    // The other base is held at 10, so a format that read the wrong setting would give decimal
    // text and fail for base 16. Base 0 shows nothing, and base 8 falls back to decimal.
    for (const auto& base : bases) {
        SCOPED_TRACE(base.nBase);
        g_nBaseOut = base.nBase;
        g_nBaseIn = 10;
        EXPECT_EQ(v->Format(DF_OUTPUT_BASE), base.text);
        g_nBaseIn = base.nBase;
        g_nBaseOut = 10;
        EXPECT_EQ(v->Format(DF_INPUT_BASE), base.text);
    }
}

INSTANTIATE_TEST_SUITE_P(Values, EdgeValueTest, ::testing::ValuesIn(EDGES),
                         [](const ::testing::TestParamInfo<EdgeValue>& param) {
                             std::string name;
                             for (const char* p = param.param.name; *p != '\0'; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             // The index is needed for uniqueness: "2^31+1" and "2^31-1" both
                             // become "2_31_1".
                             return name + "_" + std::to_string(param.index);
                         });

// The edge values as the user types them.
TEST_F(HostileTest, EdgeLiterals)
{
    ExpectValue("2147483649 & -1", -2147483647);
    ExpectValue("-2147483649 | 0", 2147483647);
    ExpectValue("9223372036854775808 | 0", 0);
    ExpectValue("-9223372036854775808 ^ 0", 0);
    ExpectValue("1e308 * 10", INF);
    ExpectValue("(1e308 * 10) & -1", 0);
    ExpectValue("-(1e308 * 10) >> 1", 0);
    ExpectValue("(0/0) | 1", 1);
    ExpectValue("1e-400", 0);
    ExpectValue("1e-400 == 0", 1);
    ExpectValue("4.9406564584124654e-324", 4.9406564584124654e-324);
    ExpectValue("2.2250738585072009e-308", 2.2250738585072009e-308);
    // The tipping point between 0 and the least subnormal lies at half of it, about
    // 2.47032822920623272e-324. This literal is just above and rounds up; the next is just below
    // and rounds to 0.
    ExpectValue("2.4703282292062328e-324", 4.9406564584124654e-324);
    ExpectValue("2.4703282292062327e-324", 0);
    ExpectValue("1.7976931348623157e308", 1.7976931348623157e308);
    // Just past the midpoint above the largest double, so it rounds to infinity, while the literal
    // before it is that largest double.
    ExpectValue("1.7976931348623159e308", INF);
    ExpectValue("0/0 == 0/0", 0);
    ExpectValue("0/0 != 0/0", 1);
    ExpectValue("sign(0/0)", NaN);
}

// The C library's jn takes |n| steps; an order whose value underflows gives
// its zero at once, with the sign the library gives it.
TEST_F(HostileTest, BesselOfHugeOrder)
{
    // An odd order changes sign with a negative order and again with a negative x. The order
    // -2000001 is therefore tried with both signs of x, as the two changes cancel for -1.5.
    const struct {
        int n;
        double x;
    } cases[] = {{2000001, 1.5}, {2000000, 1.5}, {-2000001, 1.5}, {-2000001, -1.5}, {2000001, -1.5},
                 {1000, 1e-300}, {3, 1e-200},    {-3, -1e-200},   {2, 0.0},         {5, -0.0},
                 {400, 10},      {150, 100},     {2, 3},          {-7, 2.5}};
    for (const auto& row : cases) {
        SCOPED_TRACE(std::to_string(row.n) + ", " + std::to_string(row.x));
        double expected = crt::jn(row.n, row.x);
        double value = BesselJn(row.n, row.x);
        EXPECT_EQ(value, expected);
        // The comparison above treats 0 and -0 as equal, so the sign of an underflowed result
        // needs its own check.
        EXPECT_EQ(std::signbit(value), std::signbit(expected));
    }
    // These orders are checked against fixed values, since the library would need some two billion
    // steps for each. INT32_MAX is odd, so x = -1 gives -0. INT32_MIN is the order whose absolute
    // value does not fit in 32 bits.
    EXPECT_EQ(BesselJn(INT32_MAX, 1.0), 0.0);
    EXPECT_TRUE(std::signbit(BesselJn(INT32_MAX, -1.0)));
    EXPECT_EQ(BesselJn(INT32_MIN, 1.0), 0.0);
    EXPECT_TRUE(std::isnan(BesselJn(INT32_MAX, NaN)));
    ExpectValue("_jn(2147483647, 1) + _jn(-2147483648, 1e9) + _jn(2147483647, 1e-300)", 0);
}

} // namespace
