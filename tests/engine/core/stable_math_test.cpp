/*
 * Compares the project's own logarithm, exponential and trigonometric functions with the standard
 * library within tight error bounds, then fixes some results bit for bit. The trigonometric core
 * takes angles in turns, where 1.0 is a full circle. Both kinds of check are needed: the bounds
 * show that the functions are accurate, and the frozen bits show that they have not changed.
 */
#include "engine/core/stable_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace qrv;

TEST(StableMath, LogIsAccurateOverTheWholeRange) {
    for (double x :
         {1e-300, 1e-10, 0.001, 0.1, 0.5, 0.7071, 0.99999, 1.0, 1.00001, 2.0, 10.0, 12345.678, 1e300}) {
        double want = std::log(x);
        // The relative bound is under two double epsilons. The tiny added term keeps the tolerance
        // above zero at x = 1, where the logarithm is 0.
        EXPECT_NEAR(stable_log(x), want, std::fabs(want) * 4e-16 + 1e-300) << x;
    }
    EXPECT_EQ(stable_log(1.0), 0.0);
    EXPECT_EQ(stable_log(0.0), -std::numeric_limits<double>::infinity());
    EXPECT_TRUE(std::isnan(stable_log(-1.0)));
    EXPECT_TRUE(std::isnan(stable_log(std::nan(""))));
    EXPECT_EQ(stable_log(std::numeric_limits<double>::infinity()), std::numeric_limits<double>::infinity());
    // The smallest subnormal is 2^-1074, so the result is -1074 * ln 2. Its exponent bits are all
    // zero, so the exponent cannot be read off directly as for normal numbers.
    EXPECT_NEAR(stable_log(std::numeric_limits<double>::denorm_min()), -744.44007192138126, 1e-12);
}

TEST(StableMath, TurnsTrigonometryIsAccurateAndExactAtQuarters) {
    const long double TAU_L = 6.283185307179586476925286766559005768L;
    // Covers about -2.92 to 2.92 turns, so negative angles and several full circles are included.
    for (int i = -4000; i <= 4000; ++i) {
        double t = i * 0.000731;
        long double a = TAU_L * (long double)t;
        EXPECT_NEAR(stable_sin_turns(t), double(sinl(a)), 5e-16) << t;
        EXPECT_NEAR(stable_cos_turns(t), double(cosl(a)), 5e-16) << t;
    }
    struct Quarter {
        double t, s, c;
    } quarters[] = {{0.0, 0.0, 1.0},   {0.25, 1.0, 0.0},   {0.5, 0.0, -1.0},
                    {0.75, -1.0, 0.0}, {-0.25, -1.0, 0.0}, {3.0, 0.0, 1.0}};
    for (const Quarter& q : quarters) {
        // Exact equality is possible because a quarter turn is exact in binary, whereas pi / 2 is
        // not: std::cos of the nearest double gives a tiny nonzero value.
        EXPECT_EQ(stable_sin_turns(q.t), q.s) << q.t;
        EXPECT_EQ(stable_cos_turns(q.t), q.c) << q.t;
    }
    EXPECT_NEAR(stable_sin(STABLE_PI / 6.0), 0.5, 1e-15);
    EXPECT_NEAR(stable_cos(-2.0), std::cos(-2.0), 1e-15);
    EXPECT_TRUE(std::isnan(stable_cos_turns(std::numeric_limits<double>::infinity())));
}

TEST(StableMath, FrozenBits) {
    // The generator's normal draws are built on these; their bits must not change.
    EXPECT_EQ(stable_log(0.1), -0x1.26bb1bbb55515p+1);
    EXPECT_EQ(stable_log(3.0), 0x1.193ea7aad030ap+0);
    // Slightly short of -0.5, partly because 1/3 is not exact in a double; the test fixes the
    // bits, not the ideal value.
    EXPECT_EQ(stable_cos_turns(1.0 / 3.0), -0x1.ffffffffffffdp-2);
    EXPECT_EQ(stable_sin_turns(0.1), 0x1.2cf2304755a5ep-1);
}

TEST(StableMath, ExpIsAccurateOverTheWholeRangeAndInvertsLog) {
    for (double x : {-745.0, -700.0, -20.5, -1.0, -0.25, -1e-9, 1e-9, 0.125, 0.5, 0.6931, 1.0, 3.3, 50.0, 709.7}) {
        double want = std::exp(x);
        // At -745 the result is so small that the tolerance underflows to zero, so an exact match
        // is required there.
        EXPECT_NEAR(stable_exp(x), want, want * 4e-16) << x;
    }
    EXPECT_EQ(stable_exp(0.0), 1.0);
    EXPECT_NEAR(stable_exp(stable_log(12.5)), 12.5, 12.5 * 4e-16);
    // The largest double is about e^709.78, so 709.7 above stays finite and 710 overflows.
    EXPECT_EQ(stable_exp(710.0), std::numeric_limits<double>::infinity());
    EXPECT_EQ(stable_exp(std::numeric_limits<double>::infinity()), std::numeric_limits<double>::infinity());
    EXPECT_EQ(stable_exp(-std::numeric_limits<double>::infinity()), 0.0);
    EXPECT_EQ(stable_exp(-800.0), 0.0);
    EXPECT_TRUE(std::isnan(stable_exp(std::nan(""))));
    // Deep in the subnormals the result still rounds to the nearest step of denorm_min.
    EXPECT_NEAR(stable_exp(-740.0), std::exp(-740.0), std::numeric_limits<double>::denorm_min());
}
