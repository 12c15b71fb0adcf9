#include "engine/audio/audio_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace qrv;

namespace {
constexpr float INF = std::numeric_limits<float>::infinity();
}

TEST(AudioMath, DecibelsAndLinearFigures) {
    struct Case {
        float db;
        float linear;
    };
    // The levels the game plays its sounds at, and the usual landmarks.
    const Case cases[] = {
        {0.0f, 1.0f},          {-6.0206f, 0.5f},    {6.0206f, 2.0f},      {-20.0f, 0.1f},
        {-14.0f, 0.199526f},   {-19.0f, 0.112202f}, {-20.5f, 0.0944061f}, {-9.0f, 0.354813f},
        {-45.0f, 0.00562341f}, {-80.0f, 0.0001f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(db_to_linear(c.db), c.linear, c.linear * 1e-4f) << c.db << " dB";
        EXPECT_NEAR(linear_to_db(c.linear), c.db, 1e-3f) << c.linear;
    }
}

TEST(AudioMath, DecibelEdges) {
    EXPECT_EQ(linear_to_db(0.0f), -INF);
    EXPECT_EQ(linear_to_db(-1.0f), -INF);
    EXPECT_EQ(db_to_linear(-INF), 0.0f);
    // A NaN level silences the sound rather than reaching the mix.
    EXPECT_EQ(db_to_linear(std::nanf("")), 0.0f);
    EXPECT_TRUE(std::isnan(linear_to_db(std::nanf(""))));
}

TEST(AudioMath, AttenuationAtSeveralDistances) {
    struct Case {
        float distance, max_distance, exponent, gain;
    };
    const Case cases[] = {
        // The weapon sounds: 1050 px, exponent 0.6.
        {0.0f, 1050.0f, 0.6f, 1.0f},
        {262.5f, 1050.0f, 0.6f, 0.841466f},
        {525.0f, 1050.0f, 0.6f, 0.659754f},
        {787.5f, 1050.0f, 0.6f, 0.435275f},
        {1000.0f, 1050.0f, 0.6f, 0.160942f},
        {1050.0f, 1050.0f, 0.6f, 0.0f},
        {5000.0f, 1050.0f, 0.6f, 0.0f},
        // Exponent 1 is a straight line, 2 a steeper curve, 0 no fall-off inside the range.
        {500.0f, 2000.0f, 1.0f, 0.75f},
        {500.0f, 2000.0f, 2.0f, 0.5625f},
        {1999.0f, 2000.0f, 0.0f, 1.0f},
        {2000.0f, 2000.0f, 0.0f, 0.0f},
        // Nonsense settings are made safe: a range below 1 counts as 1, a negative exponent as 0.
        {0.5f, 0.0f, 1.0f, 0.5f},
        {0.5f, -10.0f, 1.0f, 0.5f},
        {10.0f, 100.0f, -3.0f, 1.0f},
        {std::nanf(""), 100.0f, 1.0f, 0.0f},
        {10.0f, std::nanf(""), 1.0f, 0.0f},
        {10.0f, 100.0f, std::nanf(""), 0.9f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(attenuation_2d(c.distance, c.max_distance, c.exponent), c.gain, 1e-5f)
            << c.distance << " of " << c.max_distance << " ^" << c.exponent;
}
