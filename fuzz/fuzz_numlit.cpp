// The number-literal readers against the C library.  The first byte chooses
// the reader and the radix; the rest is the text.  ReadDecimalLiteral must
// read exactly the prefix that strtod reads of it (with "d" as "e") and give
// the same double, and so must the inline ReadDecimalLiteralQuick;
// ReadIntegerRun must read what strtoll reads, clamped to 32 bits.  The process runs in the "C" locale, as a fuzzer starts.
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/numlit.h"
#include "fuzz_support.h"

namespace {

void CheckDecimal(const char* p, const char* end)
{
    double value = -1.0;
    const char* stop = ReadDecimalLiteral(p, end, value);
    if (stop < p || stop > end) FuzzFail("ReadDecimalLiteral stopped outside the text");
    if (stop == p) {
        if (p != end && *p >= '0' && *p <= '9') FuzzFail("a digit was not read");
        return;
    }
    std::string literal(p, stop);
    for (char& c : literal)
        if (c == 'd' || c == 'D') c = 'e';
    char* cstop = nullptr;
    errno = 0;
    double expected = std::strtod(literal.c_str(), &cstop);
    if (cstop != literal.c_str() + literal.size()) FuzzFail("strtod reads the literal differently");
    if (std::memcmp(&expected, &value, sizeof value) != 0)
        FuzzFail("the value differs from strtod");
    double quick = -1.0;
    if (ReadDecimalLiteralQuick(p, end, quick) != stop || std::memcmp(&quick, &value, sizeof value) != 0)
        FuzzFail("the inline reader differs from ReadDecimalLiteral");
}

void CheckInteger(const char* p, const char* end, int radix)
{
    std::int32_t value = 7;
    double exact = 7.0;
    const char* stop = ReadIntegerRun(p, end, radix, value, exact);
    if (stop < p || stop > end) FuzzFail("ReadIntegerRun stopped outside the text");
    std::string text(p, end);
    char* cstop = nullptr;
    errno = 0;
    long long wide = std::strtoll(text.c_str(), &cstop, radix);
    auto nRead = static_cast<std::size_t>(cstop - text.c_str());
    if (stop == p) {
        if (nRead != 0) FuzzFail("strtoll read a run that ReadIntegerRun refused");
        if (value != 0 || exact != 0.0) FuzzFail("an empty run gave a value");
        return;
    }
    if (nRead != static_cast<std::size_t>(stop - p))
        FuzzFail("strtoll reads a run of another length");
    long long clamped = wide < INT32_MIN ? INT32_MIN : wide > INT32_MAX ? INT32_MAX : wide;
    if (value != clamped) FuzzFail("the clamped value differs from strtoll");
    if (std::fabs(exact) < 0x1p53 && exact != static_cast<double>(wide))
        FuzzFail("the exact value differs from strtoll");
    if (value != INT32_MIN && value != INT32_MAX && exact != value)
        FuzzFail("an unclamped run has another exact value");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const char* p = reinterpret_cast<const char*>(data + 1);
    const char* end = p + (size - 1);
    switch (data[0] % 4) {
    case 0: CheckDecimal(p, end); break;
    case 1: CheckInteger(p, end, 2); break;
    case 2: CheckInteger(p, end, 10); break;
    default: CheckInteger(p, end, 16); break;
    }
    return 0;
}
