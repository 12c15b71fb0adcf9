/*
 * Samples 2D noise for combinations of base noise and fractal mode, and checks exact values,
 * range, continuity, seeding and the handling of bad input. Most tests build their generator
 * through make(), then call get_noise_2d, whose result depends on the seed and settings made
 * before the call. The exact comparisons protect results shared between peers, while the
 * statistical ones show that the noise is usable.
 */
#include "engine/core/noise2d.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace qrv;

using Type = Noise2D::NoiseType;
using Fractal = Noise2D::FractalType;

namespace {

// Octave count, gain and lacunarity keep their defaults, so the frozen fractal samples depend on
// those defaults as well as on the arguments here.
Noise2D make(Type type, Fractal fractal, int32_t seed = 1914, double frequency = 0.26) {
    Noise2D n(seed);
    n.set_noise_type(type);
    n.set_fractal_type(fractal);
    n.set_frequency(frequency);
    return n;
}

constexpr Type TYPES[] = {Type::VALUE, Type::PERLIN, Type::SIMPLEX};
constexpr Fractal FRACTALS[] = {Fractal::NONE, Fractal::FBM, Fractal::RIDGED};

}  // namespace

// Every peer sows the same plants from these fields: the values are frozen.
TEST(Noise2D, FrozenSamples) {
    // The expected values are hexadecimal float literals, which state the bits exactly, so
    // EXPECT_EQ can demand equality with no decimal rounding in between.
    struct Case {
        Type type;
        Fractal fractal;
        float want[3];
    } cases[] = {
        {Type::VALUE, Fractal::NONE, {-0x1.7e5abap-2f, -0x1.fc0ddap-3f, 0x1.3232a6p-1f}},
        {Type::VALUE, Fractal::FBM, {-0x1.972afep-2f, -0x1.c6fa82p-3f, 0x1.97958ap-5f}},
        {Type::VALUE, Fractal::RIDGED, {0x1.4fc2bep-3f, 0x1.fffa9p-2f, -0x1.25fd78p-3f}},
        {Type::PERLIN, Fractal::NONE, {0x1.1a6cdp-3f, 0x1.21cbe4p-5f, 0x1.3305cep-1f}},
        {Type::PERLIN, Fractal::FBM, {0x1.931042p-3f, 0x1.54132cp-6f, 0x1.db4aaep-2f}},
        {Type::PERLIN, Fractal::RIDGED, {0x1.2d292ap-1f, 0x1.d32e1ap-1f, 0x1.142b6cp-5f}},
        {Type::SIMPLEX, Fractal::NONE, {0x1.b8ef1ap-2f, -0x1.9d492cp-1f, -0x1.e66862p-7f}},
        {Type::SIMPLEX, Fractal::FBM, {0x1.be8ffcp-2f, -0x1.034bfep-1f, 0x1.a850cap-5f}},
        {Type::SIMPLEX, Fractal::RIDGED, {-0x1.2e5fc2p-4f, -0x1.8f329p-3f, 0x1.be32f4p-2f}},
    };
    // A negative coordinate appears on either axis, where rounding toward zero instead of down
    // would select a different noise cell.
    const double points[3][2] = {{1.5, -2.25}, {100.1, 7.7}, {-37.3, 12.9}};
    for (const Case& c : cases) {
        Noise2D n = make(c.type, c.fractal);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(n.get_noise_2d(points[i][0], points[i][1]), c.want[i])
                << int(c.type) << "/" << int(c.fractal);
    }
    // The defaults (simplex, fBm of 5 octaves, frequency 0.01, seed 0).
    EXPECT_EQ(Noise2D().get_noise_2d(1234.5, -987.25), 0x1.493f32p-3f);
}

TEST(Noise2D, ValuesSpanAboutMinusOneToOneAndStayInside) {
    for (Type type : TYPES)
        for (Fractal fractal : FRACTALS) {
            Noise2D n = make(type, fractal, 7, 0.26);
            // The extremes start at the opposite ends of the range, so the first samples replace
            // them.
            double lo = 1.0, hi = -1.0, sum = 0.0;
            int count = 0;
            for (int i = -150; i < 150; ++i)
                for (int j = -150; j < 150; ++j) {
                    // At frequency 0.26 the steps are about 0.096 and 0.107 of a cell, so 300 by
                    // 300 samples cover roughly 29 by 32 cells: fine enough to come near the
                    // peaks, wide enough for a steady mean.
                    float v = n.get_noise_2d(i * 0.37, j * 0.41);
                    // A NaN fails both comparisons, so this assertion rejects it too, before it
                    // can spoil the sum.
                    ASSERT_TRUE(v >= -1.0f && v <= 1.0f) << v;
                    lo = std::min(lo, double(v));
                    hi = std::max(hi, double(v));
                    sum += v;
                    ++count;
                }
            SCOPED_TRACE(testing::Message() << int(type) << "/" << int(fractal));
            // Fractal sums average their octaves, so they reach less far than one octave.
            EXPECT_LT(lo, fractal == Fractal::NONE ? -0.85 : -0.3);
            EXPECT_GT(hi, fractal == Fractal::NONE ? 0.85 : 0.3);
            // Ridged noise folds values around zero, so a mean near zero is expected of the other
            // modes only.
            if (fractal != Fractal::RIDGED) {
                EXPECT_NEAR(sum / count, 0.0, 0.05);
            }
        }
}

TEST(Noise2D, IsCoherentAndSeeded) {
    for (Type type : TYPES) {
        Noise2D a = make(type, Fractal::FBM, 1914, 0.26);
        Noise2D same = make(type, Fractal::FBM, 1914, 0.26);
        Noise2D other = make(type, Fractal::FBM, 1915, 0.26);
        int differ = 0;
        for (int i = 0; i < 200; ++i) {
            double x = i * 1.37 - 100.0, y = i * 0.71 + 3.0;
            float v = a.get_noise_2d(x, y);
            EXPECT_EQ(v, same.get_noise_2d(x, y));
            // The comparison adds 0 or 1. More than 190 of 200 samples must differ between
            // neighbouring seeds, which leaves room for a few chance matches.
            differ += v != other.get_noise_2d(x, y);
            // A step a thousandth of a noise cell long moves the value only a little.
            EXPECT_NEAR(a.get_noise_2d(x + 0.001 / 0.26, y), v, 0.05) << int(type);
        }
        EXPECT_GT(differ, 190) << int(type);
    }
}

TEST(Noise2D, BadInputsAreHarmless) {
    Noise2D n = make(Type::SIMPLEX, Fractal::FBM);
    EXPECT_EQ(n.get_noise_2d(std::nan(""), 1.0), 0.0f);
    EXPECT_EQ(n.get_noise_2d(1.0, std::numeric_limits<double>::infinity()), 0.0f);
    // These coordinates are finite, so they need only give a value in range, not zero. 1e300 is
    // far beyond any 64-bit integer, so a plain cast of it to a cell index would be undefined
    // behaviour.
    for (double far : {1e12, -3e15, 1e300}) {
        float v = n.get_noise_2d(far, far * 0.5);
        EXPECT_TRUE(v >= -1.0f && v <= 1.0f) << far;
    }
    EXPECT_FALSE(n.set_frequency(std::nan("")));
    EXPECT_FALSE(n.set_fractal_gain(INFINITY));
    EXPECT_FALSE(n.set_fractal_lacunarity(-INFINITY));
    // The refused NaN left the earlier frequency from make() in place.
    EXPECT_EQ(n.get_frequency(), 0.26);
    // Octave counts are clamped instead of refused: 0 becomes 1, and 1000 becomes MAX_OCTAVES.
    n.set_fractal_octaves(0);
    EXPECT_EQ(n.get_fractal_octaves(), 1);
    n.set_fractal_octaves(1000);
    EXPECT_EQ(n.get_fractal_octaves(), Noise2D::MAX_OCTAVES);
    // A huge gain overflows the amplitudes; the answer is still a number in range.
    n.set_fractal_gain(1e300);
    // The octave count is still at its maximum from above, which lets the gain compound; 1e300
    // squared is already too large for a double.
    float v = n.get_noise_2d(3.0, 4.0);
    EXPECT_TRUE(v >= -1.0f && v <= 1.0f);
}

// Exact equality means that with a single octave, neither the fractal's seeding nor its amplitude
// scaling may alter the base value.
TEST(Noise2D, OneOctaveFractalIsThePlainNoise) {
    for (Type type : TYPES) {
        Noise2D plain = make(type, Fractal::NONE);
        Noise2D fbm = make(type, Fractal::FBM);
        fbm.set_fractal_octaves(1);
        for (int i = 0; i < 50; ++i)
            EXPECT_EQ(plain.get_noise_2d(i * 0.9, -i * 1.3), fbm.get_noise_2d(i * 0.9, -i * 1.3));
    }
}
