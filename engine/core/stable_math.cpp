#include "engine/core/stable_math.h"

#include <cmath>
#include <limits>

namespace qrv {

namespace {

constexpr double LN2 = 0.693147180559945309417232121458176568;
constexpr double SQRT_HALF = 0.707106781186547524400844362104849039;

// Taylor series around 0; |x| <= π/4 after reduction, where the first omitted term is below 1e-17.
double sin_poly(double x) {
    double z = x * x;
    double p = 1.0 / 355687428096000.0;  // 1/17!
    p = p * z - 1.0 / 1307674368000.0;   // 1/15!
    p = p * z + 1.0 / 6227020800.0;      // 1/13!
    p = p * z - 1.0 / 39916800.0;        // 1/11!
    p = p * z + 1.0 / 362880.0;          // 1/9!
    p = p * z - 1.0 / 5040.0;            // 1/7!
    p = p * z + 1.0 / 120.0;             // 1/5!
    p = p * z - 1.0 / 6.0;               // 1/3!
    return x + x * (z * p);
}

double cos_poly(double x) {
    double z = x * x;
    double p = 1.0 / 20922789888000.0;  // 1/16!
    p = p * z - 1.0 / 87178291200.0;    // 1/14!
    p = p * z + 1.0 / 479001600.0;      // 1/12!
    p = p * z - 1.0 / 3628800.0;        // 1/10!
    p = p * z + 1.0 / 40320.0;          // 1/8!
    p = p * z - 1.0 / 720.0;            // 1/6!
    p = p * z + 1.0 / 24.0;             // 1/4!
    p = p * z - 0.5;                    // 1/2!
    return 1.0 + z * p;
}

// Splits an angle in turns into a quarter-turn count (0..3) and a rest in radians within ±π/4.
bool reduce_turns(double t, int& quadrant, double& x) {
    if (!std::isfinite(t)) return false;
    t -= std::floor(t);                    // [0, 1]
    double q = std::floor(t * 4.0 + 0.5);  // 0..4
    double r = t - q * 0.25;               // exact: t and q/4 are within a factor of two
    quadrant = int(q) & 3;
    x = r * STABLE_TAU;
    return true;
}

}  // namespace

double stable_log(double x) {
    if (std::isnan(x) || x < 0.0) return std::numeric_limits<double>::quiet_NaN();
    if (x == 0.0) return -std::numeric_limits<double>::infinity();
    if (std::isinf(x)) return x;
    int e = 0;
    double m = std::frexp(x, &e);  // x = m·2^e, m in [0.5, 1)
    if (m < SQRT_HALF) {
        m *= 2.0;
        e -= 1;
    }
    // log(m) = 2·atanh(s) with s = (m − 1)/(m + 1), |s| <= 0.1716.
    double s = (m - 1.0) / (m + 1.0);
    double z = s * s;
    double p = 1.0 / 23.0;
    p = p * z + 1.0 / 21.0;
    p = p * z + 1.0 / 19.0;
    p = p * z + 1.0 / 17.0;
    p = p * z + 1.0 / 15.0;
    p = p * z + 1.0 / 13.0;
    p = p * z + 1.0 / 11.0;
    p = p * z + 1.0 / 9.0;
    p = p * z + 1.0 / 7.0;
    p = p * z + 1.0 / 5.0;
    p = p * z + 1.0 / 3.0;
    double log_m = 2.0 * s + 2.0 * s * (z * p);
    return double(e) * LN2 + log_m;
}

double stable_exp(double x) {
    if (std::isnan(x)) return x;
    if (x > 709.782712893384) return std::numeric_limits<double>::infinity();
    if (x < -745.2) return 0.0;
    // x = k·ln2 + r with |r| <= ln2/2; ln2 split in two so k·LN2_HI is exact for every k in range.
    constexpr double LN2_HI = 6.93147180369123816490e-01;
    constexpr double LN2_LO = 1.90821492927058770002e-10;
    const double k = std::floor(x / LN2 + 0.5);
    const double r = (x - k * LN2_HI) - k * LN2_LO;
    // Taylor series of e^r; the first omitted term (r^15/15!) is below 1e-19.
    double p = 1.0 / 87178291200.0;  // 1/14!
    p = p * r + 1.0 / 6227020800.0;  // 1/13!
    p = p * r + 1.0 / 479001600.0;   // 1/12!
    p = p * r + 1.0 / 39916800.0;    // 1/11!
    p = p * r + 1.0 / 3628800.0;     // 1/10!
    p = p * r + 1.0 / 362880.0;      // 1/9!
    p = p * r + 1.0 / 40320.0;       // 1/8!
    p = p * r + 1.0 / 5040.0;        // 1/7!
    p = p * r + 1.0 / 720.0;         // 1/6!
    p = p * r + 1.0 / 120.0;         // 1/5!
    p = p * r + 1.0 / 24.0;          // 1/4!
    p = p * r + 1.0 / 6.0;           // 1/3!
    p = p * r + 0.5;                 // 1/2!
    const double e_r = 1.0 + r + r * (r * p);
    // Scaling by a power of two is exact (one rounding only in the subnormal range); done in two
    // steps so 2^k itself never overflows or underflows before the product does.
    const int ki = int(k);
    const int half = ki / 2;
    return std::ldexp(std::ldexp(e_r, half), ki - half);
}

double stable_sin_turns(double t) {
    int q;
    double x;
    if (!reduce_turns(t, q, x)) return std::numeric_limits<double>::quiet_NaN();
    switch (q) {
        case 0:
            return sin_poly(x);
        case 1:
            return cos_poly(x);
        case 2:
            return -sin_poly(x);
        default:
            return -cos_poly(x);
    }
}

double stable_cos_turns(double t) {
    int q;
    double x;
    if (!reduce_turns(t, q, x)) return std::numeric_limits<double>::quiet_NaN();
    switch (q) {
        case 0:
            return cos_poly(x);
        case 1:
            return -sin_poly(x);
        case 2:
            return -cos_poly(x);
        default:
            return sin_poly(x);
    }
}

double stable_sin(double radians) {
    return stable_sin_turns(radians / STABLE_TAU);
}
double stable_cos(double radians) {
    return stable_cos_turns(radians / STABLE_TAU);
}

}  // namespace qrv
