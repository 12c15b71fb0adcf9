/*
 * Samples a seeded 2D noise field by hashing lattice corners on demand into values or gradients
 * and blending them. get_noise_2d() scales the point by the frequency, calls single() once or once
 * per octave, and divides a fractal sum by its total amplitude. single() clamps the coordinates
 * before choosing a noise function, and cell_of() relies on that clamp. Changing a hash constant
 * or the order of arithmetic changes the field a seed gives.
 */
#include "engine/core/noise2d.h"

#include <algorithm>
#include <cmath>

namespace qrv {

namespace {

// Beyond this the double grid has no fractional bits left worth sampling; clamping keeps the
// float-to-integer conversion defined.
constexpr double COORD_LIMIT = 1099511627776.0;  // 2^40

// Sixteen unit gradients at (k + 1/2)·22.5°, written out so no libm call decides their bits.
constexpr double GRADIENTS[16][2] = {
    {0.9807852804032304, 0.19509032201612825},   {0.8314696123025452, 0.5555702330196022},
    {0.5555702330196023, 0.8314696123025452},    {0.19509032201612833, 0.9807852804032304},
    {-0.1950903220161282, 0.9807852804032304},   {-0.555570233019602, 0.8314696123025455},
    {-0.8314696123025453, 0.5555702330196022},   {-0.9807852804032304, 0.1950903220161286},
    {-0.9807852804032304, -0.19509032201612836}, {-0.8314696123025455, -0.555570233019602},
    {-0.5555702330196022, -0.8314696123025452},  {-0.19509032201612866, -0.9807852804032303},
    {0.1950903220161283, -0.9807852804032304},   {0.5555702330196018, -0.8314696123025455},
    {0.8314696123025452, -0.5555702330196022},   {0.9807852804032303, -0.19509032201612872},
};

// Simplex skew factors (√3 − 1)/2 and (3 − √3)/6.
constexpr double F2 = 0.3660254037844386;
constexpr double G2 = 0.21132486540518713;
// 1 / the largest possible sum of the three corner terms, so the output stays within [-1, 1].
constexpr double SIMPLEX_SCALE = 99.2;
// 2D gradient noise with unit gradients peaks at √2 / 2.
constexpr double PERLIN_SCALE = 1.4142135623730951;

uint32_t mix32(uint32_t h) {
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    return h;
}

// Nesting the mixes makes the order of ix and iy matter, and unsigned sums wrap instead of
// overflowing.
uint32_t lattice_hash(int32_t seed, int32_t ix, int32_t iy) {
    return mix32(uint32_t(seed) + mix32(uint32_t(ix) + mix32(uint32_t(iy) ^ 0x5bd1e995u)));
}

// The integer cell of a coordinate, wrapped into 32 bits (the lattice repeats every 2^32 cells).
int32_t cell_of(double v) {
    // Going through int64_t and then unsigned drops the high bits: 4294967298.5 gives cell 2, and
    // -0.25 gives cell -1.
    return int32_t(uint32_t(uint64_t(int64_t(std::floor(v)))));
}

double fade(double t) {
    return t * t * t * (t * (t * 6.0 - 15.0) + 10.0);
}

double lerp(double a, double b, double t) {
    return a + (b - a) * t;
}

// dx and dy run from the lattice point to the sample, so the result is 0 on the lattice point
// itself.
double gradient_dot(int32_t seed, int32_t ix, int32_t iy, double dx, double dy) {
    const double* g = GRADIENTS[lattice_hash(seed, ix, iy) & 15u];
    return g[0] * dx + g[1] * dy;
}

// Spreads the top 24 hash bits, 0 to 16777215, over -1 to 1.
double value_at(int32_t seed, int32_t ix, int32_t iy) {
    return double(lattice_hash(seed, ix, iy) >> 8) * (2.0 / 16777215.0) - 1.0;
}

double value_noise(int32_t seed, double x, double y) {
    double fx = std::floor(x), fy = std::floor(y);
    int32_t ix = cell_of(x), iy = cell_of(y);
    double u = fade(x - fx), v = fade(y - fy);
    double a = value_at(seed, ix, iy), b = value_at(seed, ix + 1, iy);
    double c = value_at(seed, ix, iy + 1), d = value_at(seed, ix + 1, iy + 1);
    return lerp(lerp(a, b, u), lerp(c, d, u), v);
}

double perlin_noise(int32_t seed, double x, double y) {
    double fx = std::floor(x), fy = std::floor(y);
    int32_t ix = cell_of(x), iy = cell_of(y);
    double dx = x - fx, dy = y - fy;
    double u = fade(dx), v = fade(dy);
    double a = gradient_dot(seed, ix, iy, dx, dy);
    double b = gradient_dot(seed, ix + 1, iy, dx - 1.0, dy);
    double c = gradient_dot(seed, ix, iy + 1, dx, dy - 1.0);
    double d = gradient_dot(seed, ix + 1, iy + 1, dx - 1.0, dy - 1.0);
    return lerp(lerp(a, b, u), lerp(c, d, u), v) * PERLIN_SCALE;
}

// The corner's influence ends where the squared distance reaches 0.5; the fourth power of t fades
// it out smoothly before that.
double simplex_corner(int32_t seed, int32_t ix, int32_t iy, double dx, double dy) {
    double t = 0.5 - dx * dx - dy * dy;
    if (t <= 0.0) return 0.0;
    t *= t;
    return t * t * gradient_dot(seed, ix, iy, dx, dy);
}

// Skewing turns the triangle grid into squares, so floor() finds the cell, and t takes its corner
// back to unskewed space. For (0.5, 0.1) the skewed point is about (0.72, 0.32), which gives cell
// (0, 0), x0 = 0.5 and y0 = 0.1.
double simplex_noise(int32_t seed, double x, double y) {
    double s = (x + y) * F2;
    double fi = std::floor(x + s), fj = std::floor(y + s);
    int32_t i = cell_of(x + s), j = cell_of(y + s);
    double t = (fi + fj) * G2;
    double x0 = x - (fi - t), y0 = y - (fj - t);
    // Picks the triangle within the cell: (0.5, 0.1) has x0 > y0, so its corners are (0, 0), (1,
    // 0) and (1, 1).
    int32_t i1 = x0 > y0 ? 1 : 0;
    int32_t j1 = 1 - i1;
    double x1 = x0 - double(i1) + G2, y1 = y0 - double(j1) + G2;
    double x2 = x0 - 1.0 + 2.0 * G2, y2 = y0 - 1.0 + 2.0 * G2;
    double n = simplex_corner(seed, i, j, x0, y0) + simplex_corner(seed, i + i1, j + j1, x1, y1) +
               simplex_corner(seed, i + 1, j + 1, x2, y2);
    return n * SIMPLEX_SCALE;
}

}  // namespace

bool Noise2D::set_frequency(double frequency) {
    if (!std::isfinite(frequency)) return false;
    frequency_ = frequency;
    return true;
}

void Noise2D::set_fractal_octaves(int octaves) {
    octaves_ = std::clamp(octaves, 1, MAX_OCTAVES);
}

bool Noise2D::set_fractal_lacunarity(double lacunarity) {
    if (!std::isfinite(lacunarity)) return false;
    lacunarity_ = lacunarity;
    return true;
}

bool Noise2D::set_fractal_gain(double gain) {
    if (!std::isfinite(gain)) return false;
    gain_ = gain;
    return true;
}

double Noise2D::single(int32_t seed, double x, double y) const {
    // Checked again for each octave, because scaling by frequency or lacunarity can overflow a
    // finite point to infinity.
    if (!std::isfinite(x) || !std::isfinite(y)) return 0.0;
    x = std::clamp(x, -COORD_LIMIT, COORD_LIMIT);
    y = std::clamp(y, -COORD_LIMIT, COORD_LIMIT);
    switch (noise_type_) {
        case NoiseType::VALUE:
            return value_noise(seed, x, y);
        case NoiseType::PERLIN:
            return perlin_noise(seed, x, y);
        case NoiseType::SIMPLEX:
            break;
    }
    return simplex_noise(seed, x, y);
}

float Noise2D::get_noise_2d(double x, double y) const {
    if (!std::isfinite(x) || !std::isfinite(y)) return 0.0f;
    x *= frequency_;
    y *= frequency_;
    double out;
    if (fractal_type_ == FractalType::NONE) {
        out = single(seed_, x, y);
    } else {
        // Each octave has its own seed so that octaves do not line up at the origin.
        double sum = 0.0, amplitude = 1.0, bound = 0.0;
        for (int octave = 0; octave < octaves_; ++octave) {
            int32_t seed = int32_t(uint32_t(seed_) + uint32_t(octave));
            double n = single(seed, x, y);
            // Folds the noise so that its zero crossings become ridges: 0 gives 1, 0.25 gives 0.5,
            // and 1 or -1 gives -1.
            if (fractal_type_ == FractalType::RIDGED) n = 1.0 - 2.0 * std::fabs(n);
            sum += n * amplitude;
            // The absolute value keeps the bound valid for a negative gain; five octaves at gain
            // 0.5 add up to 1.9375.
            bound += std::fabs(amplitude);
            amplitude *= gain_;
            x *= lacunarity_;
            y *= lacunarity_;
        }
        out = bound > 0.0 ? sum / bound : 0.0;
    }
    // An extreme gain can make both sum and bound infinite, and their quotient NaN.
    if (!std::isfinite(out)) return 0.0f;
    return float(std::clamp(out, -1.0, 1.0));
}

}  // namespace qrv
