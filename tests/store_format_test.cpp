// Display forms of values: decimal, hexadecimal, binary, expression text and
// the forms that follow the bases.
#include "support/fixtures.h"

#include <clocale>
#include <cmath>
#include <limits>

namespace {

// The value sits in a variable of its own that never enters theVariables, so the table is left
// alone. The forms that follow a base still read g_nBaseIn or g_nBaseOut, which a caller must set
// first.
std::string Formatted(double value, int nFormat)
{
    CVariable variable(false);
    variable.SetValue(value);
    return variable.Format(nFormat);
}

// One row of the suites below; expected points at a string literal, so it outlives the generators
// that copy the rows.
struct FormatCase {
    double value;
    int nFormat;
    const char* expected;
};

// Named by its fields: GoogleTest would otherwise print the raw bytes, the
// padding after nFormat included.
void PrintTo(const FormatCase& row, std::ostream* os)
{
    *os << row.value << " in format " << row.nFormat << " -> \"" << row.expected << '"';
}

// Each row runs as a test of its own with a fresh fixture, so one wrong form does not hide the
// rest.
class FormatTest : public EngineTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(FormatTest, Shows)
{
    EXPECT_EQ(Formatted(GetParam().value, GetParam().nFormat), GetParam().expected);
}

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Fifteen significant digits, trailing zeros dropped: 0.1 + 0.2 is really 0.30000000000000004 and
// rounds to 0.3. 123456789012345 just fits in fifteen digits, while 1e15 needs a sixteenth and
// turns to an exponent.
INSTANTIATE_TEST_SUITE_P(
    Decimal, FormatTest,
    ::testing::Values(FormatCase{0.1 + 0.2, DF_DECIMAL, "0.3"},
                      FormatCase{1.0 / 3.0, DF_DECIMAL, "0.333333333333333"},
                      FormatCase{1e15, DF_DECIMAL, "1e+15"},
                      FormatCase{123456789012345.0, DF_DECIMAL, "123456789012345"},
                      FormatCase{1e-5, DF_DECIMAL, "1e-05"},
                      FormatCase{-2.5, DF_DECIMAL, "-2.5"},
                      FormatCase{1e300 * 1e300, DF_DECIMAL, "inf"},
                      FormatCase{-kInf, DF_DECIMAL, "-inf"},
                      FormatCase{kNaN, DF_DECIMAL, "nan"},
                      FormatCase{0.10000000000000009, DF_DECIMAL, "0.1"}));

// The fraction is cut toward zero before the 64-bit two's complement is shown: -2.9 becomes -2,
// hence the final E. 2^63, infinity and NaN have no signed 64-bit value and share the pattern of
// the lowest one, -2^63.
INSTANTIATE_TEST_SUITE_P(
    Hex, FormatTest,
    ::testing::Values(FormatCase{255.9, DF_HEX, "0xFF"}, FormatCase{-1.0, DF_HEX, "0xFFFFFFFFFFFFFFFF"},
                      FormatCase{0.0, DF_HEX, "0x0"}, FormatCase{-2.9, DF_HEX, "0xFFFFFFFFFFFFFFFE"},
                      FormatCase{4294967296.0, DF_HEX, "0x100000000"},
                      FormatCase{0x1p63, DF_HEX, "0x8000000000000000"},
                      FormatCase{-0x1p63, DF_HEX, "0x8000000000000000"},
                      FormatCase{kInf, DF_HEX, "0x8000000000000000"},
                      FormatCase{kNaN, DF_HEX, "0x8000000000000000"}));

// Unlike hex, a negative number is a minus sign and its magnitude, with digits grouped in fours
// from the right: -16 gives -1_0000. NaN counts as -2^63, whose magnitude fits only an unsigned
// 64-bit integer.
INSTANTIATE_TEST_SUITE_P(
    Binary, FormatTest,
    ::testing::Values(FormatCase{0, DF_BINARY, "0"}, FormatCase{1, DF_BINARY, "1"},
                      FormatCase{5, DF_BINARY, "101"}, FormatCase{8, DF_BINARY, "1000"},
                      FormatCase{15.99, DF_BINARY, "1111"}, FormatCase{16, DF_BINARY, "1_0000"},
                      FormatCase{255, DF_BINARY, "1111_1111"},
                      FormatCase{256, DF_BINARY, "1_0000_0000"},
                      FormatCase{1000000, DF_BINARY, "1111_0100_0010_0100_0000"},
                      FormatCase{-5, DF_BINARY, "-101"}, FormatCase{-16, DF_BINARY, "-1_0000"},
                      FormatCase{kNaN, DF_BINARY,
                                 "-1000_0000_0000_0000_0000_0000_0000_0000_0000_0000_0000_0000_"
                                 "0000_0000_0000_0000"}));

// An unknown code gives empty text, and so does the expression form of a variable that has only a
// value.
INSTANTIATE_TEST_SUITE_P(OutOfRangeCodes, FormatTest,
                         ::testing::Values(FormatCase{5, 6, ""}, FormatCase{5, -1, ""},
                                           FormatCase{5, DF_EXPRESSION, ""}));

// Base 0 gives empty text, but base 8 falls back to decimal: 17, not octal 21.
TEST_F(EngineTest, BaseFormsFollowTheProcessWideBases)
{
    struct {
        int nBase;
        const char* expected;
    } const rows[] = {{2, "1_0001"}, {10, "17"}, {16, "0x11"}, {0, ""}, {8, "17"}};
    for (const auto& row : rows) {
        g_nBaseOut = row.nBase;
        // The other base stays at 10, so a form that read the wrong one would show 17 in the rows
        // for 2, 16 and 0.
        g_nBaseIn = 10;
        EXPECT_EQ(Formatted(17, DF_OUTPUT_BASE), row.expected) << "output base " << row.nBase;
        g_nBaseIn = row.nBase;
        g_nBaseOut = 10;
        EXPECT_EQ(Formatted(17, DF_INPUT_BASE), row.expected) << "input base " << row.nBase;
    }
}

TEST_F(EngineTest, ExpressionFormShowsTheDefiningText)
{
    CVariable variable(false);
    variable.SetExpression("a * 2");
    EXPECT_EQ(variable.Format(DF_EXPRESSION), "a * 2");
    EXPECT_EQ(theVariables.Lookup("pi")->Format(DF_EXPRESSION), "");
}

// Binary text of any value, negative ones included, reads back with input
// base 2 as the same integer.
TEST_F(EngineTest, BinaryTextReadsBackInBaseTwo)
{
    // Whole numbers only, since the binary form drops fractions; several need more than 32 bits,
    // such as 68719476735, which is 2^36 - 1.
    for (double value : {0.0, 1.0, 5.0, 255.0, 65536.0, 4294967295.0, 68719476735.0, -1.0, -255.0,
                         -4294967296.0, 1234567890123.0}) {
        std::string text = Formatted(value, DF_BINARY);
        g_nBaseIn = 2;
        EXPECT_EQ(Eval(text), value) << text;
        g_nBaseIn = 10;
    }
}

TEST_F(EngineTest, DecimalTextDoesNotFollowTheProcessLocale)
{
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // Copied because a later setlocale call may overwrite the string that the query returned.
    std::string saved = previous != nullptr ? previous : "C";
#ifdef _WIN32
    // Windows names its locales "de-DE"; the C runtime of mingw-w64 (msvcrt)
    // may know only the older "German_Germany" form.
    const char* german = std::setlocale(LC_ALL, "de-DE");
    if (german == nullptr) german = std::setlocale(LC_ALL, "German_Germany.1252");
    ASSERT_NE(german, nullptr) << "no German locale";
#else
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr)
        << "the de_DE.UTF-8 locale is missing: run scripts/install-deps";
#endif
    // With a point here the checks below would pass without proving anything.
    ASSERT_STREQ(std::localeconv()->decimal_point, ","); // the locale writes 2,5
    EXPECT_EQ(Formatted(2.5, DF_DECIMAL), "2.5");
    // A reader that followed the locale would stop at the point and take only the 1.
    EXPECT_EQ(Eval("1.5 + 1"), 2.5);
    EXPECT_EQ(Eval("1.5e3"), 1500.0);
    // The locale belongs to the whole process, so later tests would otherwise inherit the comma.
    std::setlocale(LC_ALL, saved.c_str());
}

} // namespace
