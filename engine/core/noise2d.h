#pragma once
// Seeded coherent 2D noise with a fractal sum, defined in plain double arithmetic (floor, +, −, ×)
// and integer hashing, so a seed gives the same field on every peer and platform.
//
// Defaults follow the engine's usual noise object: simplex noise, frequency 0.01, a 5-octave fBm
// with lacunarity 2 and gain 0.5. Values lie in [-1, 1]; most of them are well inside.
#include <cstdint>

#include "engine/core/vector2.h"

namespace qrv {

class Noise2D {
  public:
    enum class NoiseType { VALUE, PERLIN, SIMPLEX };
    enum class FractalType { NONE, FBM, RIDGED };

    static constexpr int MAX_OCTAVES = 16;

    Noise2D() = default;
    explicit Noise2D(int32_t seed) : seed_(seed) {}

    void set_seed(int32_t seed) { seed_ = seed; }
    int32_t get_seed() const { return seed_; }
    void set_noise_type(NoiseType type) { noise_type_ = type; }
    NoiseType get_noise_type() const { return noise_type_; }
    // Scales the sample point; a non-finite value is refused (false) and the old one kept.
    bool set_frequency(double frequency);
    double get_frequency() const { return frequency_; }
    void set_fractal_type(FractalType type) { fractal_type_ = type; }
    FractalType get_fractal_type() const { return fractal_type_; }
    // Clamped to 1 .. MAX_OCTAVES.
    void set_fractal_octaves(int octaves);
    int get_fractal_octaves() const { return octaves_; }
    // Frequency factor between octaves; non-finite refused.
    bool set_fractal_lacunarity(double lacunarity);
    double get_fractal_lacunarity() const { return lacunarity_; }
    // Amplitude factor between octaves; non-finite refused.
    bool set_fractal_gain(double gain);
    double get_fractal_gain() const { return gain_; }

    // The noise at a point (before frequency scaling). A non-finite point gives 0.
    float get_noise_2d(double x, double y) const;
    float get_noise_2dv(Vector2 p) const { return get_noise_2d(p.x, p.y); }

  private:
    double single(int32_t seed, double x, double y) const;

    int32_t seed_ = 0;
    NoiseType noise_type_ = NoiseType::SIMPLEX;
    FractalType fractal_type_ = FractalType::FBM;
    double frequency_ = 0.01;
    int octaves_ = 5;
    double lacunarity_ = 2.0;
    double gain_ = 0.5;
};

}  // namespace qrv
