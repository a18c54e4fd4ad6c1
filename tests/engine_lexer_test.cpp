// The evaluation entry and the lexer: number literals in every base and with
// every prefix, function names, operators, identifiers, the lexer's errors,
// empty lines and the identifier pool.
#include "support/fixtures.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <cstddef>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// Exported by the address sanitizer's run-time library.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

#include "engine/hooks.h"
#include "engine/numlit.h"

namespace {

using namespace std::literals;

const std::string SYNTAX = "文法が違います";
const std::string BAD_FLOAT = "浮動小数点のフォーマットが変です";
const std::string BAD_INTEGER = "16または2進数のフォーマットが変です";
const std::string NAME_TOO_LONG = "Name is too long (at most 1023 characters)";

constexpr double INF = std::numeric_limits<double>::infinity();

class LexerTest : public EngineTest {
protected:
    // Evaluates a line that must fail and checks every message it showed.
    void ExpectFailure(std::string_view text, const std::vector<std::string>& expected)
    {
        m_messages.Clear();
        EXPECT_EQ(Eval(std::string(text)), std::nullopt);
        EXPECT_EQ(m_messages.Texts(), expected);
    }
};

struct LiteralCase {
    const char* text;
    int nBaseIn;
    double value;
};

// Literals in each input base, with each prefix in either case, and the
// quirks of a digit run read the strtol way.
const LiteralCase LITERALS[] = {
    {"12", 10, 12},
    {"007", 10, 7},
    {"0x1f", 10, 31},
    {"0X1F", 10, 31},
    {"0B101", 10, 5},
    {"0b101", 10, 5},
    {"0n12", 10, 12},
    {"0N12", 10, 12},
    {"1f", 16, 31},
    {"0ff", 16, 255},
    {"1e5", 16, 0x1e5},
    {"0d", 16, 13},
    {"0x1f", 16, 31},
    {"0b11", 16, 3},
    {"0B11", 16, 3},
    {"0X1F", 16, 31},
    {"0n12", 16, 12},
    {"0N99", 16, 99},
    {"101", 2, 5},
    {"0x1f", 2, 31},
    {"0X10", 2, 16},
    {"0b11", 2, 3},
    {"0B11", 2, 3},
    {"0n12", 2, 12},
    {"0N7", 2, 7},
    // strtol after the prefix: white space, a sign, a second "0x" in radix 16.
    {"0x 5", 10, 5},
    {"0x\t5", 10, 5},
    {"0x-5", 10, -5},
    {"0x+a", 10, 10},
    {"0x0x5", 10, 5},
    {"0X0Xa", 10, 10},
    {"0x0X1", 16, 1},
    {"0x0", 10, 0},
    {"0n-12", 10, -12},
    {"0n 12", 10, 12},
    {"0b-1", 10, -1},
    {"0b 11", 10, 3},
    // Each run is clamped to the 32-bit range.
    {"0x7fffffff", 10, 2147483647},
    {"0x80000000", 10, 2147483647},
    {"0xFFFFFFFF", 10, 2147483647},
    {"0x100000000", 10, 2147483647},
    {"0x123456789abcdef0123", 10, 2147483647},
    {"80000000", 16, 2147483647},
    {"-0x80000000", 10, -2147483647},
    {"0x-80000000", 10, -2147483648.0},
    {"0x-80000001", 10, -2147483648.0},
    {"0n99999999999", 10, 2147483647},
    {"0n-99999999999", 10, -2147483648.0},
    // Binary groups: value * 2^k + run, k the characters the run occupied.
    {"0b1111_0000", 10, 240},
    {"1111_0000", 2, 240},
    {"0b1111_1111_1111_1111_1111_1111_1111_1111_1111", 10, 68719476735.0},
    {"0b101_", 10, 5},
    {"0b1_1", 10, 3},
    {"0b1_ 1", 10, 5},
    {"0b1_-1", 10, 3},
    // Decimal floating reading.
    {"1.5e3", 10, 1500},
    {"1.5E3", 10, 1500},
    {"1.5d3", 10, 1500},
    {"1.5D3", 10, 1500},
    {"15e-1", 10, 1.5},
    {"15d-1", 10, 1.5},
    {"1.5e+3", 10, 1500},
    {"1.5D+3", 10, 1500},
    {"1.", 10, 1},
    {"1.e3", 10, 1000},
    {"0.1", 10, 0.1},
    {"123456789012345678901234567890", 10, 123456789012345678901234567890.0},
    {"1e309", 10, INF},
    {"1.7976931348623159e308", 10, INF},
    {"1e999999999999999999999", 10, INF},
    {"1.7976931348623157e308", 10, 1.7976931348623157e308},
    {"1e-310", 10, 1e-310},
    {"2.4703282292062328e-324", 10, std::numeric_limits<double>::denorm_min()},
    {"2.4703282292062327e-324", 10, 0},
    {"1e-400", 10, 0},
    {"0.0000001e-999999999999999999", 10, 0},
    {"0e999999999999999999", 10, 0},
};

TEST_F(LexerTest, LiteralsInEachBaseAndPrefix)
{
    for (const LiteralCase& row : LITERALS) {
        SCOPED_TRACE(std::string(row.text) + " in base " + std::to_string(row.nBaseIn));
        m_messages.Clear();
        g_nBaseIn = row.nBaseIn;
        EXPECT_EQ(Eval(row.text), row.value);
        EXPECT_TRUE(m_messages.Texts().empty());
    }
}

// The inline reader of decimal literals against the full one, which the
// lexer's tests and the fuzzer check against strtod: the same end and the same
// double for every literal, followed by text of every length (the inline
// reader takes its quick way only with eighteen bytes to look at), each in
// a buffer of its own size, so that the sanitizers see a read past its end.
TEST(DecimalLiteralReaderTest, InlineReaderAgreesWithTheFullOne)
{
    std::vector<std::string> literals = {"0", "7", "12", "1.", "1.5", "0.1", "4235.859", "1234567",
                                         "12345678", "123456789", "1.2345678", "1.23456789",
                                         "12345678.1234567", "123456789012345", "1234567890123456",
                                         "9007199254740993", "1e5", "1E-5", "1d3", "1D+3", "2e",
                                         "2e+", "0.000000000000000000001", "00000000000000001",
                                         "1.2.3", "7_", "5x", "9 "};
    std::mt19937 random(20261222);
    std::uniform_int_distribution<int> digits(0, 9), lengths(0, 18), kinds(0, 5);
    for (int i = 0; i < 100000; ++i) {
        std::string literal;
        for (int n = lengths(random) + 1; n > 0; --n) literal += static_cast<char>('0' + digits(random));
        if (kinds(random) < 3) {
            literal += '.';
            for (int n = lengths(random); n > 0; --n) literal += static_cast<char>('0' + digits(random));
        }
        if (kinds(random) == 0) literal += "e-" + std::to_string(digits(random));
        literals.push_back(literal);
    }
    const std::string tails[] = {"", " ", "+1", ") * (2.5 - 1)", " / 3 + 4096.25 - (7 * 8)", "e", ".5"};
    for (const std::string& literal : literals) {
        for (const std::string& tail : tails) {
            std::string joined = literal + tail;
            std::vector<char> text(joined.begin(), joined.end()); // no terminator to read past the end into
            const char* begin = text.data();
            const char* end = begin + text.size();
            double quick = -1.0, full = -2.0;
            const char* quickEnd = ReadDecimalLiteralQuick(begin, end, quick);
            const char* fullEnd = ReadDecimalLiteral(begin, end, full);
            ASSERT_EQ(quickEnd - begin, fullEnd - begin) << joined;
            ASSERT_EQ(std::bit_cast<std::uint64_t>(quick), std::bit_cast<std::uint64_t>(full)) << joined;
        }
    }
}

// A literal with an underflowing exponent still reads 0 rather than failing,
// and one that overflows reads as infinity of the right sign after "-".
struct ValueCase {
    std::string text;
    double value;
};

// Digit runs of 32 or more binary digits: the first is clamped like every
// strtol run, a run after "_" is taken at its exact value.
TEST_F(LexerTest, LongBinaryRuns)
{
    const std::string ones32(32, '1'), ones40(40, '1'), ones64(64, '1');
    const ValueCase cases[] = {
        {"0b" + ones32, 2147483647.0},
        {"0b" + ones32 + "_1", 4294967295.0},
        {"0b1_" + ones40, 2199023255551.0},        // 2^41 - 1
        {"0b1_" + ones64, 36893488147419103232.0}, // 2^65, rounded
        {"0b10_" + std::string(31, '0'), 4294967296.0},
        {"0b1_" + std::string(2000, '0'), INF},
    };
    for (const ValueCase& row : cases) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(Eval(row.text), row.value);
    }
    EXPECT_TRUE(m_messages.Texts().empty());
}

TEST_F(LexerTest, OverflowAndUnderflowKeepTheirSign)
{
    EXPECT_EQ(Eval("-1e400"), -INF);
    std::optional<double> tiny = Eval("-1e-400");
    ASSERT_TRUE(tiny.has_value());
    EXPECT_EQ(*tiny, 0.0);
    EXPECT_TRUE(std::signbit(*tiny));
}

struct FailureCase {
    std::string_view text;
    int nBaseIn;
    std::vector<std::string> messages;
};

// A bad literal shows its own message and then the syntax error; each empty
// run after "_" reports again.
const FailureCase LEXICAL_FAILURES[] = {
    {"0x", 10, {BAD_INTEGER, SYNTAX}},
    {"0X", 10, {BAD_INTEGER, SYNTAX}},
    {"0b", 10, {BAD_INTEGER, SYNTAX}},
    {"0n", 10, {BAD_INTEGER, SYNTAX}},
    {"0xg", 10, {BAD_INTEGER, SYNTAX}},
    {"0x g", 10, {BAD_INTEGER, SYNTAX}},
    {"0x-", 10, {BAD_INTEGER, SYNTAX}},
    {"0x- 5", 10, {BAD_INTEGER, SYNTAX}},
    {"0b2", 10, {BAD_INTEGER, SYNTAX}},
    {"0n+", 16, {BAD_INTEGER, SYNTAX}},
    {"0x + 1", 10, {BAD_INTEGER, SYNTAX}},
    {"2", 2, {BAD_INTEGER, SYNTAX}},
    {"12", 2, {BAD_INTEGER, SYNTAX}},
    {"1 + 3", 2, {BAD_INTEGER, SYNTAX}},
    {"0b_", 10, {BAD_INTEGER, SYNTAX}},
    {"0b1__1", 10, {BAD_INTEGER, SYNTAX}},
    {"0b1___1", 10, {BAD_INTEGER, BAD_INTEGER, SYNTAX}},
    {"0b__", 10, {BAD_INTEGER, BAD_INTEGER, SYNTAX}},
    {"0b1_2", 10, {BAD_INTEGER, SYNTAX}},
    {"0b1_2_3", 10, {BAD_INTEGER, SYNTAX}},
    {"0b101_ ", 10, {BAD_INTEGER, SYNTAX}},
    {"0b101_ + 1", 10, {BAD_INTEGER, SYNTAX}},
};

// Lines the lexer reads without complaint that the parser refuses.
const FailureCase SYNTAX_FAILURES[] = {
    {".5", 10, {SYNTAX}},
    {"2e", 10, {SYNTAX}},
    {"2E", 10, {SYNTAX}},
    {"2d", 10, {SYNTAX}},
    {"2e+", 10, {SYNTAX}},
    {"1.5.5", 10, {SYNTAX}},
    {"0n1.5", 10, {SYNTAX}},
    {"1.5", 16, {SYNTAX}},
    {"00x5", 16, {SYNTAX}},
    {"0x1.5", 10, {SYNTAX}},
    {"2 3", 10, {SYNTAX}},
    {"sinx", 10, {SYNTAX}},
    {"absx = 1", 10, {SYNTAX}},
    {"absolute", 10, {SYNTAX}},
    {"log1(0)", 10, {SYNTAX}},
    {"pow2", 10, {SYNTAX}},
    {"sin", 10, {SYNTAX}},
    {"2sin(0)", 10, {SYNTAX}},
    {"_j0x", 10, {SYNTAX}},
    {"SIN(0)", 10, {SYNTAX}},
    {"sin h(1)", 10, {SYNTAX}},
    {"a**=2", 10, {SYNTAX}},
    {"a<<=1", 10, {SYNTAX}},
    {"a>>=1", 10, {SYNTAX}},
    {"a===1", 10, {SYNTAX}},
    {"a!==1", 10, {SYNTAX}},
    {"a&&=1", 10, {SYNTAX}},
    {"a||=1", 10, {SYNTAX}},
    {"a++=1", 10, {SYNTAX}},
    {"a++b", 10, {SYNTAX}},
    {"1--1", 10, {SYNTAX}},
    {"2* *3", 10, {SYNTAX}},
    {"1< <2", 10, {SYNTAX}},
    {"1 $ 2", 10, {SYNTAX}},
    {"1;2", 10, {SYNTAX}},
    {"#", 10, {SYNTAX}},
    {"1 @", 10, {SYNTAX}},
    {"\x80", 10, {SYNTAX}},
    {"a\xff", 10, {SYNTAX}},
    {"1 + \xe6\x96\x87", 10, {SYNTAX}},
    // A NUL before the end of the text is a stray character, not the end.
    {"\0"sv, 10, {SYNTAX}},
    {" \0 "sv, 10, {SYNTAX}},
    {"1\0"sv, 10, {SYNTAX}},
    {"1\0+2"sv, 10, {SYNTAX}},
    {"a\0b"sv, 10, {SYNTAX}},
    {"0x\0"sv, 10, {BAD_INTEGER, SYNTAX}},
};

TEST_F(LexerTest, LexicalErrorsShowTheirMessageThenTheSyntaxError)
{
    for (const FailureCase& row : LEXICAL_FAILURES) {
        SCOPED_TRACE(std::string(row.text) + " in base " + std::to_string(row.nBaseIn));
        g_nBaseIn = row.nBaseIn;
        ExpectFailure(row.text, row.messages);
    }
}

TEST_F(LexerTest, SyntaxErrorsShowOneMessage)
{
    for (const FailureCase& row : SYNTAX_FAILURES) {
        SCOPED_TRACE(std::string(row.text) + " in base " + std::to_string(row.nBaseIn));
        g_nBaseIn = row.nBaseIn;
        ExpectFailure(row.text, row.messages);
    }
}

// Engine errors go out as a text box with the information icon, after the
// information beep, whatever the resource language.
TEST_F(LexerTest, EngineErrorsUseTheInformationBox)
{
    SetResourceLanguage(ResLanguage::Japanese);
    ExpectFailure("0x", {BAD_INTEGER, SYNTAX});
    ASSERT_EQ(m_messages.m_messages.size(), 2u);
    for (const CMessage& shown : m_messages.m_messages) {
        EXPECT_EQ(shown.nID, 0u);
        EXPECT_EQ(shown.nType, MB_OK | MB_ICONINFORMATION);
    }
    EXPECT_EQ(m_messages.m_beeps, (std::vector<unsigned>{MB_ICONINFORMATION, MB_ICONINFORMATION}));
}

// Function names count only where a token starts, also after white space.
TEST_F(LexerTest, FunctionNamesAreRecognisedAtTheStartOfATokenOnly)
{
    const ValueCase cases[] = {
        {"sinh(0)", 0},
        {"sinh(1)", std::sinh(1.0)},
        {"cosh(1)", std::cosh(1.0)},
        {"tanh(1)", std::tanh(1.0)},
        {"log10(100)", 2},
        {"atan2(1, 1)", std::atan2(1.0, 1.0)},
        {" sin(0)", 0},
        {"1 +\tcos(0)", 2},
        {"1+\ncos(0)", 2},
        {"sin (0)", 0},
        {"-abs(-2)", -2},
    };
    for (const ValueCase& row : cases) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(Eval(row.text), row.value);
    }
    EXPECT_TRUE(m_messages.Texts().empty());

    EXPECT_EQ(Eval("xsin = 1"), 1.0);
    EXPECT_EQ(Value("xsin"), 1.0);
    EXPECT_EQ(Eval("a_log = 2"), 2.0);
    EXPECT_EQ(Value("a_log"), 2.0);
    EXPECT_EQ(Eval("ex = 3"), 3.0);
    EXPECT_EQ(Value("ex"), 3.0);
    EXPECT_EQ(Eval("_j = 4"), 4.0);
    EXPECT_EQ(Value("_j"), 4.0);
    EXPECT_EQ(Eval("ff"), 0.0); // a missing name in any base
    EXPECT_EQ(Eval("e"), 2.718281828459045);
    EXPECT_TRUE(m_messages.Texts().empty());
}

TEST_F(LexerTest, LookupFunctionNameMatchesTheFirstRowAndAdvances)
{
    struct {
        const char* rest; // the text after the first character
        char first;
        int token;
        std::size_t advance;
    } const cases[] = {
        {"inh(0)", 's', 282, 3},
        {"in(0)", 's', 281, 2},
        {"inx", 's', 281, 2},
        {"og10", 'l', 280, 4},
        {"og1", 'l', 279, 2},
        {"j0", '_', 290, 2},
        {"tan2", 'a', 273, 4},
        {"tan", 'a', 272, 3},
        {"i", 's', 0, 0},
        {"", 'p', 0, 0},
        {"xp", 'x', 0, 0},
        {"IN", 's', 0, 0},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(std::string(1, row.first) + row.rest);
        std::string text = row.rest; // exactly as long as the rest: no reading past it
        g_engine.m_pszInput = text.data();
        g_engine.m_pszInputEnd = text.data() + text.size();
        EXPECT_EQ(LookupFunctionName(row.first), row.token);
        EXPECT_EQ(static_cast<std::size_t>(g_engine.m_pszInput - text.data()), row.advance);
    }
}

// The token codes of yylex, read one by one until the lexer stops.
TEST_F(LexerTest, TokenCodes)
{
    struct {
        const char* text;
        std::vector<int> tokens;
    } const cases[] = {
        {"a+=1", {257, 260, 258, 259}},
        {"a -= 1", {257, 261, 258, 259}},
        {"*= /= %=", {262, 263, 264, 259}},
        {"++ -- ** << >>", {265, 266, 267, 268, 269, 259}},
        {"&= ^= |= || &&", {301, 302, 303, 304, 305, 259}},
        {"== != <= >=", {306, 307, 308, 309, 259}},
        {"+ - * / % & | ^ < > = ! ~ ? : , ( )", {'+', '-', '*', '/', '%', '&', '|', '^', '<', '>', '=', '!',
                                '~', '?', ':', ',', '(', ')', 259}},
        {"**=", {267, '=', 259}},
        {"<<=", {268, '=', 259}},
        {">>=", {269, '=', 259}},
        {"===", {306, '=', 259}},
        {"a+++b", {257, 265, '+', 257, 259}},
        {"!!", {'!', '!', 259}},
        {"//", {'/', '/', 259}},
        {"ldexp atan2 log10 floor hypot", {293, 273, 280, 287, 289, 259}},
        {"acos asin atan cosh sinh tanh sqrt ceil sign", {270, 271, 272, 275, 282, 284, 285, 286, 298, 259}},
        {"_j0 _j1 _jn _y0 _y1 _yn", {290, 291, 292, 294, 295, 296, 259}},
        {"cos exp abs mod log sin tan rad deg pow", {274, 276, 277, 278, 279, 281, 283, 299, 300, 297, 259}},
        {"$\x80\xff", {'$', 0x80, 0xff, 259}},
        {"", {259}},
        {" \t\n\v\f\r", {259}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.text);
        std::string text = row.text;
        g_engine.m_pszInput = text.data();
        g_engine.m_pszInputEnd = text.data() + text.size();
        g_engine.m_bStopLexing = false;
        g_engine.m_pHost = &theVariables;
        g_engine.m_nBaseIn = 10;
        std::vector<int> tokens;
        for (int token = 0; token != -1 && tokens.size() < 40;) {
            token = yylex();
            if (token != -1) tokens.push_back(token);
        }
        ReleaseIdentifiers();
        EXPECT_EQ(tokens, row.tokens);
        EXPECT_EQ(yylex(), -1); // stopped after EOL
    }
    EXPECT_TRUE(m_messages.Texts().empty());
}

TEST_F(LexerTest, TwoCharacterOperatorsWithoutThreeCharacterOnes)
{
    EXPECT_EQ(Eval("a = 1, b = 10, a+++b"), 11.0);
    EXPECT_EQ(Value("a"), 2.0);
    EXPECT_EQ(Eval("a = 1, b = 10, a---b"), -9.0);
    EXPECT_EQ(Value("a"), 0.0);
    EXPECT_EQ(Eval("1- -1"), 2.0);
    EXPECT_EQ(Eval("1+ +1"), 2.0);
    EXPECT_EQ(Eval("2**3"), 8.0);
    EXPECT_EQ(Eval("1<<2"), 4.0);
    EXPECT_EQ(Eval("3==3"), 1.0);
    EXPECT_EQ(Eval("a=3==3"), 1.0);
    EXPECT_EQ(Value("a"), 1.0);
    EXPECT_EQ(Eval("1!=2"), 1.0);
    EXPECT_EQ(Eval("! 0"), 1.0);
    EXPECT_EQ(Eval("1 <= 1"), 1.0);
    EXPECT_EQ(Eval("1 >= 2"), 0.0);
    EXPECT_TRUE(m_messages.Texts().empty());
}

TEST_F(LexerTest, IdentifiersUpTo1023Characters)
{
    const std::string longest(1023, 'q');
    EXPECT_EQ(Eval(longest + " = 5"), 5.0);
    ASSERT_NE(theVariables.Lookup(longest), nullptr);
    EXPECT_EQ(Value(longest.c_str()), 5.0);
    EXPECT_EQ(Eval(longest + " * 2"), 10.0);
    EXPECT_TRUE(m_messages.Texts().empty());

    for (std::size_t length : {1024u, 1025u, 5000u}) {
        const std::string tooLong(length, 'q');
        SCOPED_TRACE(length);
        ExpectFailure(tooLong + " = 5", {NAME_TOO_LONG});
        EXPECT_EQ(theVariables.Lookup(tooLong), nullptr);
        ExpectFailure("1 + " + tooLong, {NAME_TOO_LONG});
        ExpectFailure("_" + tooLong, {NAME_TOO_LONG});
    }
    // A function name at the start is read first; the rest is the identifier.
    ExpectFailure("sin" + std::string(1024, 'q'), {NAME_TOO_LONG});
    ExpectFailure("sin" + std::string(1023, 'q'), {SYNTAX});
}

TEST_F(LexerTest, EmptyAndBlankLinesYieldThePreviousValue)
{
    EXPECT_EQ(Eval("7"), 7.0);
    EXPECT_EQ(Eval(""), 7.0);
    EXPECT_EQ(Eval(" \t\r\n\v\f"), 7.0);
    ExpectFailure("8 +", {SYNTAX});
    EXPECT_EQ(Eval(""), 7.0);
    ExpectFailure("0x", {BAD_INTEGER, SYNTAX});
    EXPECT_EQ(Eval("  "), 7.0);

    g_engine.m_dLastValue = 42.0; // any caller's last line counts
    EXPECT_EQ(Eval(""), 42.0);
    EXPECT_EQ(Eval(" "), 42.0);
    EXPECT_EQ(m_messages.Texts(), (std::vector<std::string>{BAD_INTEGER, SYNTAX}));

    EXPECT_EQ(EvaluateExpression(theVariables, nullptr), nullptr);
    EXPECT_EQ(EvaluateExpression(theVariables, nullptr, 5), nullptr);
    const char* text = "1 + 2";
    const double* result = EvaluateExpression(theVariables, text);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(*result, 3.0);
    EXPECT_EQ(result, &g_engine.m_dResult);
    EXPECT_EQ(EvaluateExpression(theVariables, text, 1), &g_engine.m_dResult); // only the "1"
    EXPECT_EQ(g_engine.m_dResult, 1.0);
}

// The heap in use, for watching the identifier pool: the engine offers no
// count of the copies it holds.
std::size_t HeapInUse()
{
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#elif defined(_WIN32)
    // The C runtime's heap, block by block.
    std::size_t used = 0;
    _HEAPINFO entry{};
    while (_heapwalk(&entry) == _HEAPOK)
        if (entry._useflag == _USEDENTRY) used += entry._size;
    return used;
#else
    struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

TEST_F(LexerTest, IdentifierPoolIsEmptyAfterEveryEvaluation)
{
    std::string line = "identifier_longer_than_a_small_string = 1, identifier_longer_than_a_small_string";
    for (int i = 0; i < 2000; ++i) line += " + identifier_longer_than_a_small_string";
    const std::string failing = line + " +";

    ASSERT_EQ(Eval(line), 2001.0);
    const std::size_t before = HeapInUse();
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(Eval(line), 2001.0);
        EXPECT_EQ(Eval(failing), std::nullopt);
    }
    // Twenty lines of 2001 kept copies would hold megabytes.
    EXPECT_LT(HeapInUse(), before + 256 * 1024);
    EXPECT_EQ(m_messages.m_messages.size(), 10u);
}

} // namespace
