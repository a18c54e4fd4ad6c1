// Display forms of a variable's value.  Nothing here depends on the process
// locale: numbers are printed with std::to_chars.
#include <charconv>
#include <cmath>
#include <cstdint>

#include "engine/settings.h"
#include "store/variable.h"

namespace {

// Truncation toward zero; values outside the signed 64-bit range, the
// infinities and NaN give the most negative 64-bit integer.
long long ToInt64(double value)
{
    if (!(value >= -0x1p63 && value < 0x1p63)) return INT64_MIN;
    return static_cast<long long>(value);
}

// Digits of a non-negative magnitude; nPosition as for AppendBinary.
void AppendMagnitude(std::string& text, unsigned long long magnitude, int nPosition)
{
    if (magnitude >= 2) {
        AppendMagnitude(text, magnitude >> 1, nPosition + 1);
        if (nPosition % 4 == 0) text += '_';
    }
    text += (magnitude & 1) ? '1' : '0';
}

void AppendDecimal(std::string& text, double value)
{
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    text.append(buffer, static_cast<std::size_t>(result.ptr - buffer));
}

void AppendHex(std::string& text, double value)
{
    char buffer[64] = {'0', 'x'};
    auto pattern = static_cast<unsigned long long>(ToInt64(value));
    auto result = std::to_chars(buffer + 2, buffer + sizeof buffer, pattern, 16);
    for (char* p = buffer + 2; p != result.ptr; ++p)
        if (*p >= 'a' && *p <= 'f') *p = static_cast<char>(*p - 'a' + 'A');
    text.append(buffer, static_cast<std::size_t>(result.ptr - buffer));
}

// The fixed form that a base selects for DF_OUTPUT_BASE and DF_INPUT_BASE;
// -1 for base 0, which shows nothing.
int FormatForBase(int nBase)
{
    switch (nBase) {
    case 0: return -1;
    case 2: return DF_BINARY;
    case 16: return DF_HEX;
    default: return DF_DECIMAL;
    }
}

} // namespace

void AppendBinary(std::string& text, long long value, int nPosition)
{
    if (value < 0) {
        text += '-';
        AppendMagnitude(text, 0ULL - static_cast<unsigned long long>(value), nPosition);
    } else {
        AppendMagnitude(text, static_cast<unsigned long long>(value), nPosition);
    }
}

std::string CVariable::Format(int nFormat) const
{
    std::string text;
    AppendFormat(text, nFormat);
    return text;
}

void CVariable::AppendFormat(std::string& text, int nFormat) const
{
    if (nFormat == DF_OUTPUT_BASE) nFormat = FormatForBase(g_nBaseOut);
    else if (nFormat == DF_INPUT_BASE) nFormat = FormatForBase(g_nBaseIn);

    switch (nFormat) {
    case DF_DECIMAL: AppendDecimal(text, m_dValue); break;
    case DF_HEX: AppendHex(text, m_dValue); break;
    case DF_BINARY: AppendBinary(text, ToInt64(m_dValue), 1); break;
    case DF_EXPRESSION: text += GetExpression(); break;
    default: break;
    }
}
