/*
 * Paints the plant frames pixel by pixel and packs them into one shared texture. A single random
 * generator runs through the frames in order, so adding, removing or moving one draw changes what
 * is painted after it. Each painter writes through a clipped pixel call, and later strokes cover
 * earlier ones, which is why stems come before heads. Once the images are complete they are copied
 * to a sheet, and each frame then gets its region of that sheet.
 */
#include "game/flanders/foliage.h"

#include <algorithm>
#include <cmath>

#include "engine/core/color.h"
#include "engine/core/random_number_generator.h"
#include "engine/render/image_texture.h"
#include "engine/render/region_texture.h"

namespace qrv::flanders {

namespace {

Color rgb(const char* hex) {
    return Color::html(hex);
}

// Halves round away from zero, 2.5 to 3 and -2.5 to -3, so left and right leans mirror each other.
int round_away(double x) {
    return int(std::round(x));
}

enum class Kind { GRASS, REEDS, WHEAT };

// Paints each blade upward from its root; every second blade of reeds or wheat also gets a head,
// so 7 reeds carry 4 heads.
void paint_blades(Image& image, RandomNumberGenerator& random, Kind kind, int blades) {
    const auto& palette = kind == Kind::REEDS   ? Foliage::REED_PALETTE
                          : kind == Kind::WHEAT ? Foliage::WHEAT_PALETTE
                                                : Foliage::GRASS_PALETTE;
    for (int blade = 0; blade < blades; ++blade) {
        const int root = random.randi_range(7, 16);
        int lean = random.randi_range(-8, 8);
        int length = kind == Kind::REEDS ? random.randi_range(16, 27) : random.randi_range(8, 23);
        // Wheat draws its lean and length again over the general ones. The first two draws still
        // advance the generator, so skipping them for wheat would change the later frames.
        if (kind == Kind::WHEAT) {
            lean = random.randi_range(-5, 5);
            length = random.randi_range(16, 24);
        }
        const int bottom = 29 - random.randi_range(0, 3);
        const int band = random.randi_range(1, 3);
        for (int y = 0; y < length; ++y) {
            const double a = double(y) / double(length);
            // The square keeps the foot upright and bends the tip: with lean 8 and length 16, the
            // shift is 2 at y = 8 and 7 at y = 15.
            const int x = root + round_away(lean * a * a);
            const int thickness = kind == Kind::WHEAT ? 1 : std::max(1, round_away(2.7 * (1.0 - a)));
            // For length 16, rows 0 to 2 take the darkest colour, rows 3 to 9 the blade's band and
            // rows 10 to 15 the next lighter one. The band is 1 to 3, so the index stays within
            // the five colours.
            const int index = a <= 0.18 ? 0 : (a > 0.57 ? std::min(4, band + 1) : band);
            for (int t = 0; t < thickness; ++t)
                Foliage::_pixel(image, x + t, bottom - y, rgb(palette[size_t(index)]));
        }
        if (blade % 2 != 0) continue;
        const int hx = root + lean, hy = bottom - length;
        if (kind == Kind::WHEAT) {
            for (int dy = -2; dy <= 3; ++dy) {
                Foliage::_pixel(image, hx, hy + dy, rgb(Foliage::WHEAT_PALETTE[4]));
                // Grains alternate sides, even rows right and odd rows left; -1 % 2 is -1 in C++,
                // which the comparison with 0 still treats as odd.
                Foliage::_pixel(image, hx + (dy % 2 == 0 ? 1 : -1), hy + dy, rgb(Foliage::WHEAT_PALETTE[3]));
            }
        } else if (kind == Kind::REEDS) {
            for (int dy = -2; dy <= 3; ++dy) {
                Foliage::_pixel(image, hx, hy + dy, rgb("6b5239"));
                Foliage::_pixel(image, hx + 1, hy + dy, rgb("a47b4d"));
            }
        }
    }
}

void paint_flower_stalks(Image& image, RandomNumberGenerator& random, const char* flower,
                         const char* bright) {
    for (int x : {7, 15}) {
        const int top = random.randi_range(5, 11);
        for (int y = top; y <= 24; ++y)
            Foliage::_pixel(image, x, y, rgb("687740"));
        for (int dx = -2; dx <= 2; ++dx)
            Foliage::_pixel(image, x + dx, top, rgb(flower));
        for (int dx = -1; dx <= 1; ++dx)
            Foliage::_pixel(image, x + dx, top - 1, rgb(bright));
        // The centre goes last, since the petal row above covers the same pixel.
        Foliage::_pixel(image, x, top, rgb("bb914b"));
    }
}

}  // namespace

Foliage::Foliage() {
    set_name("Foliage");
}

Foliage::~Foliage() = default;

void Foliage::_pixel(Image& image, int x, int y, const Color& colour) {
    // Painters rely on this clipping: a reed of length 27 with its bottom at row 26 puts its head
    // at row -1.
    if (x < 0 || y < 0 || x >= GRASS_SIZE.x || y >= GRASS_SIZE.y) return;
    image.set_pixel(x, y, colour);
}

void Foliage::_draw_flowers(Image& image, RandomNumberGenerator& random,
                            const std::array<const char*, 3>& palette, bool poppies) {
    const Color shadow = rgb(palette[0]), petal = rgb(palette[1]), light = rgb(palette[2]);
    const int stems = poppies ? 3 : 2;
    for (int s = 0; s < stems; ++s) {
        const int root = 6 + s * (poppies ? 6 : 9) + random.randi_range(-1, 1);
        const int top = poppies ? random.randi_range(5, 13) : random.randi_range(8, 16);
        const int lean = random.randi_range(-3, 3);
        const int height = 29 - top;
        for (int row = top; row <= 28; ++row) {
            // The stem is straight and reaches the full lean at the head: with top 9 and lean 3,
            // the shift is 3 at row 9, 2 at row 19 and 0 at row 28. As top is at most 16, height
            // is at least 13 and never zero.
            const int x = root + round_away(double(lean) * double(29 - row) / double(height));
            _pixel(image, x, row, rgb(row < 21 ? "667e40" : "4a5f31"));
            // The two leaves sit three rows apart, so their parity differs and they grow on
            // opposite sides.
            if (row == top + 9 || row == top + 12) {
                const int side = row % 2 == 0 ? -1 : 1;
                for (int k = 1; k <= 3; ++k)
                    _pixel(image, x + side * k, row - k / 2, rgb("6c7e43"));
            }
        }
        // The middle row of a poppy head is 7 pixels wide and the rows above and below are 5; a
        // wildflower has 5 and 3.
        const int head = root + lean, w = poppies ? 3 : 2;
        for (int dx = -w; dx <= w; ++dx) {
            _pixel(image, head + dx, top, petal);
            if (std::abs(dx) < w) {
                _pixel(image, head + dx, top - 1, light);
                _pixel(image, head + dx, top + 1, shadow);
            }
        }
        _pixel(image, head, top, rgb(poppies ? "532c26" : "b47b41"));
        _pixel(image, head + 1, top - 1, petal);
    }
}

std::vector<PlantFrame> Foliage::_grass_frames() {
    // Seeding inside the call makes each set start from the same state, whatever was painted
    // before.
    RandomNumberGenerator random(FRAME_SEED);
    std::vector<PlantFrame> frames(GRASS_FRAMES);
    for (int f = 0; f < GRASS_FRAMES; ++f) {
        Image image(GRASS_SIZE.x, GRASS_SIZE.y, Image::Format::RGBA8);
        if (f <= 3) {
            paint_blades(image, random, Kind::GRASS, 8);
        } else if (f <= 5) {
            paint_blades(image, random, Kind::REEDS, 7);
        } else if (f <= 7) {
            paint_blades(image, random, Kind::GRASS, 8);
            if (f == 6)
                paint_flower_stalks(image, random, "af513f", "d3674e");
            else
                paint_flower_stalks(image, random, "ded1a0", "f4e6c5");
        } else if (f <= 11) {
            paint_blades(image, random, Kind::WHEAT, 8);
        } else {
            const bool poppies = f < WILDFLOWER_FRAME;
            // Frames 12 to 17 map to palette rows 0 to 5, exactly the six there are; another
            // flower frame needs another row.
            _draw_flowers(image, random, FLOWER_PALETTES[size_t(f - POPPY_FRAME)], poppies);
            frames[size_t(f)].label = poppies ? "Poppies" : "Wildflowers";
        }
        frames[size_t(f)].image = std::move(image);
    }
    // One picture for all: frame f at x = FRAME_GAP + f × (width + FRAME_GAP).
    const int stride = GRASS_SIZE.x + FRAME_GAP;
    // The stride is 26, so the sheet is 2 + 18 × 26 = 470 by 34 pixels, and frame 1 starts at x =
    // 28.
    Image sheet(FRAME_GAP + GRASS_FRAMES * stride, GRASS_SIZE.y + 2 * FRAME_GAP, Image::Format::RGBA8);
    for (int f = 0; f < GRASS_FRAMES; ++f)
        sheet.blit_rect(frames[size_t(f)].image, Rect2i({0, 0}, GRASS_SIZE),
                        {FRAME_GAP + f * stride, FRAME_GAP});
    // The sheet is moved away here, so all copying must be finished before this line.
    TextureRef texture = ImageTexture::create_from_image(std::move(sheet));
    for (int f = 0; f < GRASS_FRAMES; ++f) {
        frames[size_t(f)].texture = texture;
        frames[size_t(f)].region =
            Rect2(float(FRAME_GAP + f * stride), float(FRAME_GAP), float(GRASS_SIZE.x), float(GRASS_SIZE.y));
        frames[size_t(f)].art = RegionTexture::create(texture, frames[size_t(f)].region);
    }
    return frames;
}

}  // namespace qrv::flanders
