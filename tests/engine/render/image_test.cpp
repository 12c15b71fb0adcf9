/*
 * Checks Image on the CPU alone, with no GL context: pixel storage per format, size limits,
 * copying and blending, resizing, flipping, regions and PNG. Most tests build a tiny picture from
 * packed 0xRRGGBBAA values with rgba(), run one operation and read single pixels back through px()
 * in the same packing. Refused operations are tested as closely as successful ones, since a failed
 * call must leave the image as it was.
 */
#include "engine/render/image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include "temp_dir.h"

using namespace qrv;
using Format = Image::Format;

namespace {

// Fills row by row from the top left: in a 3 wide image the fourth value lands at x = 0, y = 1.
// Pixels without a value keep the image's initial zero.
Image rgba(int w, int h, std::initializer_list<uint32_t> pixels) {
    Image img(w, h, Format::RGBA8);
    int i = 0;
    for (uint32_t p : pixels) {
        img.set_pixel(i % w, i / w, Color::from_rgba8(p >> 24, (p >> 16) & 255, (p >> 8) & 255, p & 255));
        ++i;
    }
    return img;
}

uint32_t px(const Image& img, int x, int y) {
    return img.get_pixel(x, y).to_rgba32();
}

}  // namespace

TEST(Image, PixelsReadBackPerFormat) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        Format format;
        Color written;
        Color expected;
    };
    // 0.5 * 255 = 127.5 is stored as 128, and 0.25 gives 64. The L8 case expects 153, which is 0.6
    // * 255: the largest of the three channels, not their average.
    const Case cases[] = {
        {Format::RGBA8, {1.0f, 0.5f, 0.0f, 0.25f}, Color::from_rgba8(255, 128, 0, 64)},
        {Format::RGBA8, {2.0f, -1.0f, nan, 1.0f}, {1, 0, 0, 1}},  // clamped, NaN as 0
        {Format::L8, {0.2f, 0.6f, 0.4f, 0.0f}, Color::from_rgba8(153, 153, 153, 255)},
        {Format::RF, {-3.5f, 9, 9, 0}, {-3.5f, 0, 0, 1}},  // kept exactly, out of 0..1 too
        {Format::RF, {nan, 0, 0, 0}, {0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        Image img(3, 2, c.format);
        img.set_pixel(2, 1, c.written);
        EXPECT_EQ(img.get_pixel(2, 1), c.expected) << int(c.format);
        EXPECT_EQ(img.get_pixel(0, 0).r, 0.0f);
        // Outside the image: reads are transparent black, writes change nothing.
        Image before = img;
        // In a 3 wide image, x = 3 in row 0 would be the first pixel of row 1 if only the flat
        // index were used, and x = -1 in row 1 the last of row 0. Each coordinate must be checked
        // by itself.
        img.set_pixel(3, 0, c.written);
        img.set_pixel(-1, 1, c.written);
        EXPECT_EQ(img, before);
        EXPECT_EQ(img.get_pixel(0, 2), (Color{0, 0, 0, 0}));
    }
}

TEST(Image, RefusesSizesOutOfRange) {
    for (auto [w, h] : {std::pair{0, 4}, {4, -1}, {Image::MAX_SIDE + 1, 1}}) {
        Image img(w, h, Format::RGBA8);
        EXPECT_TRUE(img.is_empty());
        EXPECT_TRUE(img.get_data().empty());
    }
    Image img(2, 2, Format::RGBA8);
    EXPECT_FALSE(img.resize(0, 2));
    // A 2 by 2 RGBA8 image needs 16 bytes, so 15 are refused and the size stays as it was.
    EXPECT_FALSE(img.set_data(2, 2, Format::RGBA8, std::vector<uint8_t>(15)));
    EXPECT_EQ(img.get_size(), Vector2i(2, 2));
}

TEST(Image, BlitClipsAgainstBothImagesAndConverts) {
    Image src = rgba(3, 2, {0x110000ff, 0x220000ff, 0x330000ff, 0x440000ff, 0x550000ff, 0x660000ff});
    Image dst(4, 4, Format::RGBA8);
    // Source rectangle hangs off the source's left edge, destination off the target's top.
    dst.blit_rect(src, {-1, 0, 3, 2}, {0, -1});
    // Column -1 does not exist: the copy starts one pixel right; row 0 of the source lands on y = -1.
    EXPECT_EQ(px(dst, 1, 0), 0x440000ffu);
    EXPECT_EQ(px(dst, 2, 0), 0x550000ffu);
    EXPECT_EQ(px(dst, 0, 0), 0u);
    // Only source row 1 lands inside the target, at y = 0, so row 1 of the target is untouched.
    EXPECT_EQ(px(dst, 1, 1), 0u);

    Image grey(2, 1, Format::L8);
    grey.blit_rect(src, {1, 1, 2, 1}, {0, 0});
    // The source is pure red, 0x55 in one channel, and the grey keeps that full value.
    EXPECT_EQ(grey.get_pixel(0, 0), Color::from_rgba8(0x55, 0x55, 0x55));
    EXPECT_EQ(grey.get_pixel(1, 0), Color::from_rgba8(0x66, 0x66, 0x66));

    // Copying an image onto itself with overlap reads the original pixels.
    Image row = rgba(3, 1, {0x010101ff, 0x020202ff, 0x030303ff});
    row.blit_rect(row, {0, 0, 2, 1}, {1, 0});
    EXPECT_EQ(px(row, 1, 0), 0x010101ffu);
    // Copying left to right in place would first put 0x01 into pixel 1 and then copy it on to
    // pixel 2; 0x02 here shows that did not happen.
    EXPECT_EQ(px(row, 2, 0), 0x020202ffu);
}

TEST(Image, BlendRectIsAlphaOver) {
    Image dst = rgba(3, 1, {0x0000ffff, 0x0000ffff, 0x00000000});
    Image src = rgba(3, 1, {0xff000080, 0xff000000, 0xff000080});
    dst.blend_rect(src, {0, 0, 3, 1}, {0, 0});
    // Half red over opaque blue; a transparent source pixel leaves blue; half red over nothing.
    EXPECT_EQ(px(dst, 0, 0), Color::from_rgba8(255, 0, 0, 128).blend_over({0, 0, 1, 1}).to_rgba32());
    // The source alpha is 128 / 255, so red becomes 128 (0x80) and the blue beneath keeps 127
    // (0x7f).
    EXPECT_EQ(px(dst, 0, 0), 0x80007fffu);
    EXPECT_EQ(px(dst, 1, 0), 0x0000ffffu);
    // Over an empty pixel the colour stays full red and only alpha is 0x80, because colours are
    // not multiplied by their alpha.
    EXPECT_EQ(px(dst, 2, 0), 0xff000080u);
}

TEST(Image, ResizeNearestAndBilinear) {
    Image img = rgba(2, 2, {0x000000ff, 0xffffffff, 0xff0000ff, 0x00ff00ff});
    Image nearest = img;
    ASSERT_TRUE(nearest.resize(4, 4, Image::Interpolation::NEAREST));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(px(nearest, x, y), px(img, x / 2, y / 2)) << x << "," << y;

    Image ramp(2, 1, Format::L8);
    ramp.set_pixel(1, 0, {1, 1, 1});
    ASSERT_TRUE(ramp.resize(4, 1, Image::Interpolation::BILINEAR));
    // Sampling is by pixel centres. Output 1 has its centre at 1.5 * 2 / 4 - 0.5 = 0.25 between
    // the two source pixels, giving 63.75, stored as 64. The outer two fall beyond the source
    // centres and take the edge values.
    const int expected[4] = {0, 64, 191, 255};
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(ramp.data()[x], expected[x]) << x;
}

TEST(Image, FlipsAndBrightness) {
    Image img = rgba(2, 2, {0x102030ff, 0x405060ff, 0x708090ff, 0xa0b0c080});
    Image fx = img;
    fx.flip_x();
    EXPECT_EQ(px(fx, 0, 0), 0x405060ffu);
    EXPECT_EQ(px(fx, 1, 1), 0x708090ffu);
    Image fy = img;
    fy.flip_y();
    EXPECT_EQ(px(fy, 0, 0), 0x708090ffu);
    EXPECT_EQ(px(fy, 1, 0), 0xa0b0c080u);

    img.scale_brightness(2.0f);
    EXPECT_EQ(px(img, 0, 0), 0x204060ffu);
    EXPECT_EQ(px(img, 1, 1), 0xffffff80u);  // saturates, alpha untouched
    Image before = img;
    // An infinite factor is refused outright and does not saturate the image.
    img.scale_brightness(std::numeric_limits<float>::infinity());
    EXPECT_EQ(img, before);
}

TEST(Image, RegionIsClippedToTheImage) {
    Image img = rgba(3, 1, {0x010101ff, 0x020202ff, 0x030303ff});
    Image r = img.get_region({2, 0, 5, 5});
    // The result keeps the size asked for, with transparent pixels where the source ends. Only a
    // region that misses the image entirely, as the last one starting at x = 3, comes back empty.
    ASSERT_EQ(r.get_size(), Vector2i(5, 5));
    EXPECT_EQ(px(r, 0, 0), 0x030303ffu);
    EXPECT_EQ(px(r, 1, 0), 0u);
    EXPECT_TRUE(img.get_region({3, 0, 2, 2}).is_empty());
}

TEST(Image, UsedRectHoldsEveryPixelNotFullyTransparent) {
    struct Case {
        const char* name;
        Image image;
        Rect2i expected;
    };
    // The grey image is never written, so it is black throughout, yet its pixels count as opaque
    // and the whole of it is used.
    Image grey(3, 2, Format::L8);
    const Case cases[] = {
        {"one faint pixel", rgba(4, 3, {0, 0, 0, 0, 0, 0, 0x00000001, 0, 0, 0, 0, 0}), {2, 1, 1, 1}},
        {"corners", rgba(3, 3, {0xff0000ff, 0, 0, 0, 0, 0, 0, 0, 0x00ff00ff}), {0, 0, 3, 3}},
        {"a colour without alpha is unused", rgba(2, 2, {0xffffff00, 0, 0, 0x000000ff}), {1, 1, 1, 1}},
        {"all clear", Image(5, 4, Format::RGBA8), {}},
        {"no alpha channel: all of it", grey, {0, 0, 3, 2}},
        {"empty image", Image(), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.image.get_used_rect(), c.expected) << c.name;
}

TEST(Image, PngRoundTripsAndRejectsBadInput) {
    // The first pixel is red with alpha 0: its colour must survive the round trip even though it
    // cannot be seen.
    Image img = rgba(3, 2, {0xff000000, 0x00ff0080, 0x0000ffff, 0x12345678, 0x9abcdef0, 0xffffffff});
    std::vector<uint8_t> png = img.save_png_to_buffer();
    ASSERT_FALSE(png.empty());
    Image back;
    ASSERT_TRUE(back.load_png_from_buffer(png));
    EXPECT_EQ(back, img);

    Image grey(2, 2, Format::L8);
    grey.set_pixel(1, 0, {0.5f, 0.5f, 0.5f});
    Image grey_back;
    ASSERT_TRUE(grey_back.load_png_from_buffer(grey.save_png_to_buffer()));
    // Equality here also means the picture came back as L8 and was not widened to RGBA8.
    EXPECT_EQ(grey_back, grey);

    const qrv::test::TempDir temp("qrv_image_test");
    const std::string path = (temp / "picture.png").string();
    ASSERT_TRUE(img.save_png(path));
    Image from_file;
    ASSERT_TRUE(from_file.load(path));
    EXPECT_EQ(from_file, img);
    std::remove(path.c_str());

    // Truncated, garbage and a forged giant size all fail and leave the image as it was.
    Image keep = img;
    std::vector<uint8_t> cut(png.begin(), png.begin() + std::ptrdiff_t(png.size() / 2));
    std::vector<uint8_t> forged = png;
    // The width sits at byte 16, after the 8-byte signature and the chunk's 4-byte length and
    // 4-byte type, highest byte first: 0x000186a0 is 100000.
    forged[16] = 0x00, forged[17] = 0x01, forged[18] = 0x86, forged[19] = 0xa0;  // width 100000 in IHDR
    for (const auto& bytes : {cut, std::vector<uint8_t>{1, 2, 3}, forged, std::vector<uint8_t>{}}) {
        EXPECT_FALSE(keep.load_png_from_buffer(bytes));
        EXPECT_EQ(keep, img);
    }
    EXPECT_FALSE(keep.load("/nonexistent/x.png"));
}
