// The plant frames: the same pixels on every call, each kind in its palette, flowers told apart by
// their stems and heads, one shared picture, and nothing painted outside a frame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "engine/render/image_texture.h"
#include "game/flanders/foliage.h"
#include "offscreen_renderer.h"

namespace {

using namespace qrv;
using qrv::flanders::Foliage;
using qrv::flanders::PlantFrame;

// Rounds each channel to the nearest byte and writes lower-case rrggbb, the spelling the palette
// tables use, so colours compare as plain strings. Red 1, green 0.5, blue 0 gives "ff8000", since
// 127.5 rounds up. Alpha is not part of the text, so callers test it themselves.
std::string hex_of(const Color& c) {
    // Six hex digits and the terminator need seven bytes for channels from 0 to 1.
    char text[8];
    std::snprintf(text, sizeof text, "%02x%02x%02x", int(std::lround(c.r * 255.0f)),
                  int(std::lround(c.g * 255.0f)), int(std::lround(c.b * 255.0f)));
    return text;
}

// The alpha test comes first because a fully transparent pixel still holds red, green and blue
// values, which would otherwise enter the set as a painted colour.
std::set<std::string> colours(const Image& img) {
    std::set<std::string> out;
    for (int y = 0; y < img.get_height(); ++y)
        for (int x = 0; x < img.get_width(); ++x)
            if (img.get_pixel(x, y).a > 0.0f) out.insert(hex_of(img.get_pixel(x, y)));
    return out;
}

// Frames from two separate calls are compared pixel by pixel, and each frame's own image is also
// compared with the part of the shared picture that its region names.
TEST(PlantFrames, EveryCallPaintsTheSameEighteenFramesIntoOnePicture) {
    const std::vector<PlantFrame> a = Foliage::_grass_frames(), b = Foliage::_grass_frames();
    ASSERT_EQ(a.size(), 18u);
    ASSERT_EQ(b.size(), 18u);
    // The cast gives null for another texture type, and the assertion after it ends the test
    // before the pointer is used.
    const auto* sheet = dynamic_cast<const ImageTexture*>(a[0].texture.get());
    ASSERT_NE(sheet, nullptr);
    for (size_t f = 0; f < a.size(); ++f) {
        EXPECT_EQ(a[f].texture, a[0].texture) << "one picture for all frames";
        ASSERT_EQ(a[f].image.get_size(), Vector2i(24, 30));
        EXPECT_EQ(a[f].region.size, Vector2(24, 30));
        int painted = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 24; ++x) {
                ASSERT_EQ(a[f].image.get_pixel(x, y), b[f].image.get_pixel(x, y)) << "frame " << f;
                // The region's corner is the frame's origin in the shared picture, so pixel (x, y)
                // of the frame must equal the picture's pixel at that corner plus (x, y).
                const Vector2i in_sheet(int(a[f].region.position.x) + x, int(a[f].region.position.y) + y);
                ASSERT_EQ(sheet->get_image().get_pixel(in_sheet.x, in_sheet.y), a[f].image.get_pixel(x, y));
                // The comparison adds 1 for a painted pixel and 0 for an empty one; more than 20
                // of the 720 must be painted.
                painted += a[f].image.get_pixel(x, y).a > 0.0f;
            }
        EXPECT_GT(painted, 20) << "frame " << f;
    }
    // Kept for looking at: build/flanders_render/plant_frames.png (and 3× larger).
    testing_support::save_picture(sheet->get_image(), "flanders_render", "plant_frames");
    // The nested choice tests the higher range first: 15 to 17 are "Wildflowers", 12 to 14
    // "Poppies", and 0 to 11 carry an empty label.
    for (size_t f = 0; f < a.size(); ++f)
        EXPECT_EQ(a[f].label, f >= 15 ? "Wildflowers" : f >= 12 ? "Poppies" : "") << f;
    // The frames differ from each other.
    for (size_t f = 1; f < a.size(); ++f) {
        // Each frame is compared with the one before it, 1 with 0 up to 17 with 16. The flag sits
        // in both loop conditions, so the search ends at the first differing pixel.
        bool differs = false;
        for (int y = 0; y < 30 && !differs; ++y)
            for (int x = 0; x < 24 && !differs; ++x)
                differs = a[f].image.get_pixel(x, y) != a[f - 1].image.get_pixel(x, y);
        EXPECT_TRUE(differs) << f;
    }
}

TEST(PlantFrames, EachKindPaintsInItsPalette) {
    const std::vector<PlantFrame> frames = Foliage::_grass_frames();
    // Turns any list of C strings into a set of std::string, so lookups compare the text and not
    // the pointers. The extras are colours a kind may use beyond its table.
    auto palette = [](auto list, std::initializer_list<const char*> extra = {}) {
        std::set<std::string> s(list.begin(), list.end());
        s.insert(extra.begin(), extra.end());
        return s;
    };
    const auto grass = palette(Foliage::GRASS_PALETTE);
    const auto reeds = palette(Foliage::REED_PALETTE, {"6b5239", "a47b4d"});
    const auto wheat = palette(Foliage::WHEAT_PALETTE);
    const auto red_flowers = palette(Foliage::GRASS_PALETTE, {"687740", "af513f", "d3674e", "bb914b"});
    const auto cream_flowers = palette(Foliage::GRASS_PALETTE, {"687740", "ded1a0", "f4e6c5", "bb914b"});
    struct Case {
        // Both ends are inclusive, so {4, 5} means two frames.
        int first, last;
        const std::set<std::string>* allowed;
        const char* must;  // a colour only this kind paints
    };
    // The rows together cover frames 0 to 11 once each; the six flower frames have their own loop
    // below.
    const Case cases[] = {{0, 3, &grass, "424d2e"},
                          {4, 5, &reeds, "6b5239"},
                          {6, 6, &red_flowers, "af513f"},
                          {7, 7, &cream_flowers, "ded1a0"},
                          {8, 11, &wheat, "e3c880"}};
    for (const Case& c : cases)
        for (int f = c.first; f <= c.last; ++f) {
            // Checked in both directions: no painted colour may fall outside the allowed set, and
            // the kind's own colour must really appear, so an empty frame would fail too.
            const auto used = colours(frames[size_t(f)].image);
            for (const std::string& colour : used)
                EXPECT_TRUE(c.allowed->count(colour)) << "frame " << f << ": " << colour;
            EXPECT_TRUE(used.count(c.must)) << "frame " << f;
        }
    for (int f = 12; f < 18; ++f) {
        const auto used = colours(frames[size_t(f)].image);
        // Flower frame f takes palette row f - 12, so frame 12 reads row 0 and frame 17 reads row
        // 5. Here every colour of the row must be present.
        const auto& row = Foliage::FLOWER_PALETTES[size_t(f - 12)];
        for (const char* c : row)
            EXPECT_TRUE(used.count(c)) << "frame " << f << " lacks " << c;
        EXPECT_TRUE(used.count(f < 15 ? "532c26" : "b47b41")) << "frame " << f;
    }
}

// Stems reach the bottom row in their dark green; a head's petal row is the widest run of petal.
int stems(const Image& img) {
    // Row 28 is the last but one of the 30. Each matching pixel counts once, so the result equals
    // the number of stems as long as each is one pixel wide there.
    int n = 0;
    for (int x = 0; x < 24; ++x)
        n += img.get_pixel(x, 28).a > 0.0f && hex_of(img.get_pixel(x, 28)) == "4a5f31";
    return n;
}
// The two dark colours count as part of the run, so a head is measured straight across: two petal
// pixels, one "532c26" and two more petal pixels give 5, not 2.
int widest_petal_run(const Image& img, const char* petal) {
    int best = 0;
    for (int y = 0; y < 30; ++y) {
        // Starting again on each row keeps a run at the right edge from joining one at the left
        // edge of the next row.
        int run = 0;
        for (int x = 0; x < 24; ++x) {
            const bool hit = img.get_pixel(x, y).a > 0.0f && (hex_of(img.get_pixel(x, y)) == petal ||
                                                              hex_of(img.get_pixel(x, y)) == "532c26" ||
                                                              hex_of(img.get_pixel(x, y)) == "b47b41");
            run = hit ? run + 1 : 0;
            best = std::max(best, run);
        }
    }
    return best;
}

TEST(PlantFrames, PoppiesAndWildflowersDifferInStemsAndHeads) {
    const std::vector<PlantFrame> frames = Foliage::_grass_frames();
    const Image& poppy = frames[Foliage::POPPY_FRAME].image;
    const Image& wild = frames[Foliage::WILDFLOWER_FRAME].image;
    EXPECT_EQ(stems(poppy), 3);
    EXPECT_EQ(stems(wild), 2);
    // Palette rows 0 and 3 are the ones the palette test pairs with frames 12 and 15; entry 1 of
    // the row is the colour measured as petal.
    EXPECT_EQ(widest_petal_run(poppy, Foliage::FLOWER_PALETTES[0][1]), 7);
    EXPECT_EQ(widest_petal_run(wild, Foliage::FLOWER_PALETTES[3][1]), 5);
}

TEST(PlantFrames, PixelsOutsideAFrameAreDroppedNeverWrapped) {
    Image img(24, 30, Image::Format::RGBA8);
    const Color c(1, 1, 1, 1);
    // Each point lies outside on one axis. With plain row-by-row indexing, (24, 0) would land on
    // (0, 1) and (-1, 5) on (23, 4), so a missing bounds check on x would show up as a painted
    // pixel inside the frame.
    for (auto [x, y] : {std::pair{-1, 5}, {24, 0}, {0, 30}, {5, -1}, {-24, 0}, {48, 29}})
        Foliage::_pixel(img, x, y, c);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 24; ++x)
            ASSERT_EQ(img.get_pixel(x, y).a, 0.0f) << x << "," << y;
    // The last valid corner must still be painted, which shows that the bounds check does not cut
    // off the edge column or row.
    Foliage::_pixel(img, 23, 29, c);
    EXPECT_EQ(img.get_pixel(23, 29), c);
}

}  // namespace
