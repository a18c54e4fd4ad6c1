// The Bessel functions of integer order against the C library.  The input is
// an order (4 bytes) and an argument (8 bytes).  For orders between 100000
// and 200000, where the program uses its own forms but the C library's
// recurrence is still affordable, they agree with the C library's long double
// jnl and ynl to 1e-12 of the larger of the value and the envelope (the
// double jn and yn themselves stray by about that much near the turning
// point); at any order J is within [-1, 1], Y is not NaN for x > 0, and
// neither takes the C library's seconds (the fuzzer's time-out).
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/expr.h"
#include "fuzz_support.h"

double BesselYn(std::int32_t n, double x);

namespace {

// |ours - theirs| within 1e-12 of max(|theirs|, envelope), or both past the
// range of doubles together.
bool Agrees(double ours, long double wide, double envelope)
{
    double theirs = static_cast<double>(wide);
    if (std::isinf(theirs) || std::isinf(ours))
        return ours == theirs || std::fabs(ours) > DBL_MAX / 4;
    return std::fabs(ours - theirs) <= 1e-12 * std::fmax(std::fabs(theirs), envelope) + 1e-300;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 12) return 0;
    std::int32_t n = 0;
    double x = 0.0;
    std::memcpy(&n, data, sizeof n);
    std::memcpy(&x, data + 4, sizeof x);

    double j = BesselJn(n, x), y = BesselYn(n, x);
    if (std::isnan(j) != std::isnan(x)) FuzzFail("J is NaN exactly when x is");
    if (std::fabs(j) > 1.0) FuzzFail("J outside [-1, 1]");
    if (x > 0.0 && std::isnan(y)) FuzzFail("Y is NaN for a positive x");

    auto offset = static_cast<std::int32_t>(static_cast<std::uint32_t>(n) % 100000u);
    std::int32_t order = (n < 0 ? -1 : 1) * (100000 + offset);
    if (!std::isfinite(x) || std::fabs(x) >= 0x1p302) return 0;
    double m = std::fabs(static_cast<double>(order));
    double unit = std::cbrt(m);
    double distance = std::sqrt(std::fabs(x * x - m * m));
    double envelope = std::fabs(x) > m - 5 * unit
                          ? std::sqrt(2 / (3.141592653589793 * std::fmax(distance, unit)))
                          : 0.0;
    if (!Agrees(BesselJn(order, x), jnl(order, x), envelope))
        FuzzFail("J differs from the C library's");
    if (x > 0.0 && !Agrees(BesselYn(order, x), ynl(order, x), envelope))
        FuzzFail("Y differs from the C library's");
    return 0;
}
