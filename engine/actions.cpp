// Operations that grammar actions call.
#include <cmath>
#include <cstdint>
#include <numbers>

#include "engine/crtmath.h"
#include "engine/expr.h"
#include "engine/hooks.h"

// The post forms compute their value from the value assigned, in double
// arithmetic: with x = 0.1, «x++» gives (0.1 + 1) - 1.
double PreIncrement(const char* name) { return AssignVariable(name, GetVariableValue(name) + 1.0); }
double PreDecrement(const char* name) { return AssignVariable(name, GetVariableValue(name) - 1.0); }
double PostIncrement(const char* name) { return AssignVariable(name, GetVariableValue(name) + 1.0) - 1.0; }
double PostDecrement(const char* name) { return AssignVariable(name, GetVariableValue(name) - 1.0) + 1.0; }

double Sign(double value)
{
    if (std::isnan(value)) return value;
    if (value > 0.0) return 1.0;
    if (value < 0.0) return -1.0;
    return 0.0;
}

// Bessel functions of integer order.
//
// The C library's jn and yn walk a three-term recurrence of up to |n| steps,
// about 2 ns each: seconds for an order near 2^31.  Below an order of
// BESSEL_QUICK_ORDER that is a fraction of a millisecond, and the C library
// is called as it is.  From that order on, the value comes from Debye's
// expansions in the order m (each term u_k(t) / m^k, with t³/m at most
// (2c)^(-3/2) for a distance c·m^(1/3) from the turning point x = m), and
// inside that distance from a short recurrence started in Debye's range:
// downwards for J, whose backward recurrence is stable, upwards for Y.  The
// phases, exponents and that recurrence are carried in double-double
// arithmetic: up to the orders where the C library's long double jnl and ynl
// can still be waited for (10^8), the result agrees with them to about 1e-15
// of the function's envelope, where the double jn and yn stray by up to about
// 1e-12.  (From 2^30 on the C library's results are wrong besides: its
// recurrence index 2i overflows an int.)
namespace {

constexpr long long BESSEL_QUICK_ORDER = 100000;
// From 2^302 on the C library uses its large-argument form, whatever n.
constexpr double BESSEL_LARGE_X = 0x1p302;
// c of the distance c·m^(1/3) within which Debye's expansions are not used.
constexpr double DEBYE_DISTANCE = 32.0;
// Terms u_1 .. u_10: at the distance above the eleventh is below 1e-20.
constexpr int DEBYE_TERMS = 10;

// A double-double: the value hi + lo, with |lo| at most half an ulp of hi.
struct DoubleDouble {
    double hi;
    double lo;
};

DoubleDouble TwoSum(double a, double b)
{
    double s = a + b;
    double bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}

DoubleDouble QuickTwoSum(double a, double b)
{
    double s = a + b;
    return {s, b - (s - a)};
}

DoubleDouble TwoProduct(double a, double b)
{
    double p = a * b;
    return {p, std::fma(a, b, -p)};
}

DoubleDouble Negate(DoubleDouble a) { return {-a.hi, -a.lo}; }

DoubleDouble Add(DoubleDouble a, DoubleDouble b)
{
    DoubleDouble s = TwoSum(a.hi, b.hi);
    DoubleDouble t = TwoSum(a.lo, b.lo);
    s = QuickTwoSum(s.hi, s.lo + t.hi);
    return QuickTwoSum(s.hi, s.lo + t.lo);
}

DoubleDouble Multiply(DoubleDouble a, DoubleDouble b)
{
    DoubleDouble p = TwoProduct(a.hi, b.hi);
    return QuickTwoSum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

DoubleDouble Divide(DoubleDouble a, DoubleDouble b)
{
    double q1 = a.hi / b.hi;
    DoubleDouble r = Add(a, Negate(Multiply(b, {q1, 0.0})));
    double q2 = r.hi / b.hi;
    r = Add(r, Negate(Multiply(b, {q2, 0.0})));
    double q3 = r.hi / b.hi;
    return Add(QuickTwoSum(q1, q2), {q3, 0.0});
}

// The square root of a positive a.
DoubleDouble SquareRoot(DoubleDouble a)
{
    double s = std::sqrt(a.hi);
    DoubleDouble square = TwoProduct(s, s);
    return QuickTwoSum(s, ((a.hi - square.hi) - square.lo + a.lo) / (2.0 * s));
}

constexpr DoubleDouble HALF_PI = {1.5707963267948966, 6.123233995736766e-17};
constexpr DoubleDouble TWO_PI = {6.283185307179586, 2.4492935982947064e-16};
constexpr DoubleDouble ONE_THIRD = {0.3333333333333333, 1.850371707708594e-17};

// sin a and cos a for 0 <= a <= pi/4, by their Taylor series.
void SinCos(double a, DoubleDouble& sine, DoubleDouble& cosine)
{
    DoubleDouble square = TwoProduct(a, a);
    DoubleDouble term = {a, 0.0};
    sine = term;
    for (int k = 2; std::fabs(term.hi) > 1e-34; k += 2) {
        term = Divide(Multiply(term, square), {static_cast<double>(k) * (k + 1), 0.0});
        term = Negate(term);
        sine = Add(sine, term);
    }
    term = {1.0, 0.0};
    cosine = term;
    for (int k = 1; std::fabs(term.hi) > 1e-34; k += 2) {
        term = Divide(Multiply(term, square), {static_cast<double>(k) * (k + 1), 0.0});
        term = Negate(term);
        cosine = Add(cosine, term);
    }
}

// atan q for q >= 0: the C library's atan, corrected by the remaining angle
// atan((q cos a - sin a) / (cos a + q sin a)), which is below 1e-15.
DoubleDouble Arctangent(DoubleDouble q)
{
    bool bInverse = q.hi > 1.0;
    if (bInverse) q = Divide({1.0, 0.0}, q);
    double a = crt::atan(q.hi);
    DoubleDouble sine, cosine;
    SinCos(a, sine, cosine);
    DoubleDouble rest = Add(Multiply(q, cosine), Negate(sine));
    DoubleDouble angle = TwoSum(a, rest.hi / (cosine.hi + q.hi * sine.hi));
    return bInverse ? Add(HALF_PI, Negate(angle)) : angle;
}

// The coefficients of Debye's polynomials: u_k(t) is the sum over j of
// U[k][j] t^(k + 2j), from u_0 = 1 and
//   u_(k+1)(t) = t²(1 - t²) u_k'(t) / 2 + (1/8) ∫_0^t (1 - 5s²) u_k(s) ds.
struct CDebyeTable {
    double U[DEBYE_TERMS + 1][DEBYE_TERMS + 1] = {};
};

constexpr CDebyeTable MakeDebyeTable()
{
    constexpr int POWERS = 3 * DEBYE_TERMS + 1;
    double poly[DEBYE_TERMS + 1][POWERS] = {};
    poly[0][0] = 1.0;
    for (int k = 0; k < DEBYE_TERMS; ++k) {
        for (int p = 0; p + 3 < POWERS; ++p) {
            double c = poly[k][p];
            poly[k + 1][p + 1] += 0.5 * p * c + c / (8.0 * (p + 1));
            poly[k + 1][p + 3] -= 0.5 * p * c + 5.0 * c / (8.0 * (p + 3));
        }
    }
    CDebyeTable table;
    for (int k = 0; k <= DEBYE_TERMS; ++k)
        for (int j = 0; j <= k; ++j) table.U[k][j] = poly[k][k + 2 * j];
    return table;
}

constexpr CDebyeTable DEBYE = MakeDebyeTable();
static_assert(DEBYE.U[1][0] == 1.0 / 8 && DEBYE.U[1][1] == -5.0 / 24);
static_assert(DEBYE.U[2][0] == 9.0 / 128 && DEBYE.U[2][2] - 385.0 / 1152 < 1e-16 &&
              385.0 / 1152 - DEBYE.U[2][2] < 1e-16);

// terms[k] = u_k(t) / m^k for k = 1 .. DEBYE_TERMS; with bImaginary, the
// polynomial at i·t divided by i^k (each t² counted as -t²).
void DebyeTerms(double t, double m, bool bImaginary, double (&terms)[DEBYE_TERMS + 1])
{
    double square = bImaginary ? -t * t : t * t;
    double power = 1.0;
    for (int k = 1; k <= DEBYE_TERMS; ++k) {
        power *= t / m;
        double sum = 0.0;
        for (int j = k; j >= 0; --j) sum = sum * square + DEBYE.U[k][j];
        terms[k] = power * sum;
    }
}

double DebyeDistance(double m) { return DEBYE_DISTANCE * std::cbrt(m); }

// w = sqrt(|x² - m²|), to about 2^-104 of its value.
DoubleDouble RootOfDifference(double m, double x)
{
    DoubleDouble difference = x > m ? TwoSum(x, -m) : TwoSum(m, -x);
    return SquareRoot(Multiply(difference, TwoSum(x, m)));
}

// Debye's form for x <= m - DebyeDistance(m), x = m sech α:
//   J_m(x) =  e^(-E) / sqrt(2π w)   (1 + Σ u_k(t) / m^k),
//   Y_m(x) = -e^(+E) / sqrt(π w / 2) (1 + Σ (-1)^k u_k(t) / m^k),
// with w = m tanh α = sqrt(m² - x²), t = coth α = m / w and
// E = m (α - tanh α) = m (atanh r - r), r = w / m.  An E past the range of
// doubles gives the limit (J 0, Y -inf) at once.
double DebyeBelowTurningPoint(double m, double x, bool bSecondKind)
{
    DoubleDouble w = RootOfDifference(m, x);
    DoubleDouble r = Divide(w, {m, 0.0});
    if (r.hi >= 0.5) // E >= m (atanh 0.5 - 0.5) > 4900
        return bSecondKind ? -HUGE_VAL : 0.0;
    // atanh r - r = r³ (1/3 + r²/5 + r⁴/7 + ...)
    double square = r.hi * r.hi;
    double tail = 0.0;
    for (int k = 40; k >= 2; --k) tail = (tail + 1.0 / (2 * k + 1)) * square;
    DoubleDouble cube = Multiply(Multiply(r, r), r);
    DoubleDouble exponent = Multiply(Multiply(cube, Add(ONE_THIRD, {tail, 0.0})), {m, 0.0});
    if (exponent.hi > 800.0) return bSecondKind ? -HUGE_VAL : 0.0;

    double terms[DEBYE_TERMS + 1];
    DebyeTerms(m / w.hi, m, false, terms);
    double sum = 0.0;
    for (int k = DEBYE_TERMS; k >= 1; --k)
        sum += (bSecondKind && (k & 1) != 0) ? -terms[k] : terms[k];
    double scale = bSecondKind ? 0.5 * std::numbers::pi : 2.0 * std::numbers::pi;
    double factor = (1.0 + sum) / std::sqrt(scale * w.hi);
    double e = bSecondKind ? exponent.hi : -exponent.hi;
    double lo = bSecondKind ? exponent.lo : -exponent.lo;
    // Near the ends of the range the factor goes into the exponent, so that
    // the result is rounded once.
    double value = std::fabs(e) < 700.0 ? crt::exp(e) * (1.0 + lo) * factor
                                        : crt::exp(e + crt::log(factor)) * (1.0 + lo);
    return bSecondKind ? -value : value;
}

// Debye's form for x >= m + DebyeDistance(m), x = m sec β:
//   J_m(x) = A (cos ξ P + sin ξ Q),   Y_m(x) = A (sin ξ P - cos ξ Q),
// with w = m tan β = sqrt(x² - m²), A = sqrt(2 / (π w)), t = cot β = m / w,
// P = 1 - v_2 + v_4 - ..., Q = v_1 - v_3 + ... where v_k is u_k at i·t over
// i^k divided by m^k, and ξ = w - m β - π/4.  ξ is taken as
// x - (m mod 4) π/2 - π/4 + R with R = m atan(m / w) - m² / (x + w), so that
// the large part x goes through the C library's exactly reduced sin and cos.
void DebyeAboveTurningPoint(double m, double x, double& first, double& second)
{
    DoubleDouble w = RootOfDifference(m, x);
    DoubleDouble ratio = Divide({m, 0.0}, w);
    DoubleDouble rest = Add(Multiply({m, 0.0}, Arctangent(ratio)),
                            Negate(Divide(TwoProduct(m, m), Add({x, 0.0}, w))));
    double turns = std::nearbyint(rest.hi / TWO_PI.hi);
    rest = Add(rest, Negate(TwoProduct(turns, TWO_PI.hi)));
    rest = Add(rest, Negate(TwoProduct(turns, TWO_PI.lo)));

    double cosR = crt::cos(rest.hi) - crt::sin(rest.hi) * rest.lo;
    double sinR = crt::sin(rest.hi) + crt::cos(rest.hi) * rest.lo;
    double cosX = crt::cos(x), sinX = crt::sin(x);
    double c = cosX * cosR - sinX * sinR; // cos(x + R)
    double s = sinX * cosR + cosX * sinR; // sin(x + R)
    double cosXi = (c + s) * (std::numbers::sqrt2 / 2.0);   // less π/4
    double sinXi = (s - c) * (std::numbers::sqrt2 / 2.0);
    for (auto quarter = static_cast<long long>(m) & 3; quarter > 0; --quarter) { // less π/2 each
        double turned = cosXi;
        cosXi = sinXi;
        sinXi = -turned;
    }

    double terms[DEBYE_TERMS + 1];
    DebyeTerms(ratio.hi, m, true, terms);
    double p = 0.0, q = 0.0;
    for (int k = DEBYE_TERMS; k >= 1; --k) {
        double term = ((k - 1) / 2) % 2 == 0 ? terms[k] : -terms[k];
        if (k % 2 == 0) p -= term;
        else q += term;
    }
    p += 1.0;
    double amplitude = std::sqrt(2.0 * std::numbers::inv_pi / w.hi);
    first = amplitude * (cosXi * p + sinXi * q);
    second = amplitude * (sinXi * p - cosXi * q);
}

double DebyeAbove(double m, double x, bool bSecondKind)
{
    double first = 0.0, second = 0.0;
    DebyeAboveTurningPoint(m, x, first, second);
    return bSecondKind ? second : first;
}

// J_m(x) for m >= BESSEL_QUICK_ORDER and 0 < x < 2^302.
double BesselJOfLargeOrder(long long m, double x)
{
    auto order = static_cast<double>(m);
    // |J_m(x)| <= |x/2|^m / m!: below half the least subnormal it rounds to 0.
    if (order * std::log2(x / 2.0) - std::lgamma(order + 1.0) / crt::log(2.0) < -1076.0) return 0.0;
    double distance = DebyeDistance(order);
    if (x <= order - distance) return DebyeBelowTurningPoint(order, x, false);
    if (x >= order + distance) return DebyeAbove(order, x, false);
    // J_(k-1) = (2k/x) J_k - J_(k+1), down from two orders past the turning
    // point by Debye's distance.
    auto start = static_cast<long long>(std::ceil(x + 1.01 * DebyeDistance(x))) + 1;
    while (static_cast<double>(start) - x < DebyeDistance(static_cast<double>(start))) ++start;
    if (start < m) start = m;
    DoubleDouble twoOverX = Divide({2.0, 0.0}, {x, 0.0});
    DoubleDouble above = {DebyeBelowTurningPoint(static_cast<double>(start + 1), x, false), 0.0};
    DoubleDouble value = {DebyeBelowTurningPoint(static_cast<double>(start), x, false), 0.0};
    for (long long k = start; k > m; --k) {
        DoubleDouble below = Add(Multiply(Multiply({static_cast<double>(k), 0.0}, twoOverX), value),
                                 Negate(above));
        above = value;
        value = below;
    }
    return value.hi + value.lo;
}

// Y_m(x) for m >= BESSEL_QUICK_ORDER and BESSEL_QUICK_ORDER / 2 <= x < 2^302.
double BesselYOfLargeOrder(long long m, double x)
{
    auto order = static_cast<double>(m);
    double distance = DebyeDistance(order);
    if (x <= order - distance) return DebyeBelowTurningPoint(order, x, true);
    if (x >= order + distance) return DebyeAbove(order, x, true);
    // Y_(k+1) = (2k/x) Y_k - Y_(k-1), up from two orders below the turning
    // point by Debye's distance.
    auto start = static_cast<long long>(std::floor(x - 1.01 * DebyeDistance(x))) - 1;
    while (x - static_cast<double>(start + 1) < DebyeDistance(static_cast<double>(start + 1)))
        --start;
    if (start + 1 > m) start = m - 1;
    DoubleDouble twoOverX = Divide({2.0, 0.0}, {x, 0.0});
    DoubleDouble below = {DebyeAbove(static_cast<double>(start), x, true), 0.0};
    DoubleDouble value = {DebyeAbove(static_cast<double>(start + 1), x, true), 0.0};
    for (long long k = start + 1; k < m; ++k) {
        DoubleDouble above = Add(Multiply(Multiply({static_cast<double>(k), 0.0}, twoOverX), value),
                                 Negate(below));
        below = value;
        value = above;
    }
    return value.hi + value.lo;
}

} // namespace

// J_(-n)(x) = J_n(-x) = (-1)^n J_n(x).  The C library is called for the
// orders below BESSEL_QUICK_ORDER and for the arguments where it answers at
// once: NaN, infinities, zero, |x| >= 2^302; that keeps its result bit for
// bit.  -2^31 is taken as the even order 2^31 (the C library's negation of
// the order overflows there).
double BesselJn(std::int32_t n, double x)
{
    if (!std::isfinite(x) || x == 0.0 || std::fabs(x) >= BESSEL_LARGE_X) return crt::jn(n, x);
    long long order = n < 0 ? -static_cast<long long>(n) : n;
    if (order < BESSEL_QUICK_ORDER) return crt::jn(n, x);
    bool bNegative = (order & 1) != 0 && (std::signbit(x) != (n < 0));
    double value = BesselJOfLargeOrder(order, std::fabs(x));
    return bNegative ? -value : value;
}

// Y_(-n)(x) = (-1)^n Y_n(x).  The C library is called for the orders below
// BESSEL_QUICK_ORDER, for x below BESSEL_QUICK_ORDER / 2, where its
// recurrence overflows to -inf within that many steps, and where it answers
// at once: NaN, x <= 0, infinity, x >= 2^302.  For -2^31, taken as the even
// order 2^31, an x below BESSEL_QUICK_ORDER / 2 gives that -inf here.
double BesselYn(std::int32_t n, double x)
{
    if (!(x > 0.0) || x >= BESSEL_LARGE_X) return crt::yn(n, x);
    long long order = n < 0 ? -static_cast<long long>(n) : n;
    if (order < BESSEL_QUICK_ORDER) return crt::yn(n, x);
    if (x < 0.5 * BESSEL_QUICK_ORDER) return n == INT32_MIN ? -HUGE_VAL : crt::yn(n, x);
    bool bNegative = (order & 1) != 0 && n < 0;
    double value = BesselYOfLargeOrder(order, x);
    return bNegative ? -value : value;
}
