// The Flanders ground atlas against what the landscape lays: whole diamonds in rows 3 and 4, edges
// every tile shares (so any two meet without a seam), the ground ramps only, and a rougher row 3.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "engine/render/image.h"
#include "game/flanders/landscape.h"
#include "tools/forge/flanders_tile_art.h"

using namespace qrv;
using qrv::flanders::Landscape;

namespace {

// Layout offsets of a picture pixel from its tile's centre (within ±20 inside the diamond).
struct Offset {
    float a, b;
};
Offset offset(int x, int y) {
    const float dx = float(x) + 0.5f - 40.0f, dy = float(y) + 0.5f - 20.0f;
    return {dx * 0.5f - dy, dx * 0.5f + dy};
}
bool inside(Offset o) {
    return std::fabs(o.a) <= 20.0f && std::fabs(o.b) <= 20.0f;
}

uint32_t rgb(const Color& c) {
    return uint32_t(std::lround(c.r * 255)) << 16 | uint32_t(std::lround(c.g * 255)) << 8 |
           uint32_t(std::lround(c.b * 255));
}

}  // namespace

TEST(ForgeFlandersTiles, WholeDiamondsSharedEdgesGroundRampsAndARougherRow) {
    const Image atlas = forge::FlandersTileArt::atlas();
    ASSERT_EQ(atlas.get_size(), Vector2i(640, 200));
    const std::set<uint32_t> ramps = {0x2e2b1e, 0x4a4630, 0x656344, 0x7d7a55, 0x3c4a26, 0x56682f, 0x74873d,
                                      0x93a650, 0x2e4a4f, 0x3f6468, 0x5f8a86, 0x86aea4, 0xe4e6cf, 0xd9bf63};
    const std::set<uint32_t> mud = {0x2e2b1e, 0x4a4630, 0x656344, 0x7d7a55};
    int mud_pixels[5] = {};
    for (int row = 0; row < 5; ++row)
        for (int column = 0; column < 8; ++column)
            for (int y = 0; y < 40; ++y)
                for (int x = 0; x < 80; ++x) {
                    const Color c = atlas.get_pixel(column * 80 + x, row * 40 + y);
                    const Offset o = offset(x, y);
                    if (row < Landscape::ROUGH_ROW || !inside(o)) {
                        ASSERT_EQ(c.a, 0.0f) << row << " " << column << " " << x << "," << y;
                        continue;
                    }
                    ASSERT_EQ(c.a, 1.0f) << row << " " << column << " " << x << "," << y;
                    ASSERT_TRUE(ramps.count(rgb(c))) << std::hex << rgb(c);
                    mud_pixels[row] += mud.count(rgb(c)) ? 1 : 0;
                    // The band along the edges is the same on every tile of both rows.
                    if (std::max(std::fabs(o.a), std::fabs(o.b)) > 17.5f) {
                        ASSERT_EQ(c, atlas.get_pixel(x, Landscape::PLAIN_ROW * 40 + y))
                            << "tile " << column << "," << row << " pixel " << x << "," << y;
                    }
                }
    EXPECT_GT(mud_pixels[Landscape::ROUGH_ROW], 4 * mud_pixels[Landscape::PLAIN_ROW])
        << "the rare row is rougher";
    EXPECT_GT(mud_pixels[Landscape::PLAIN_ROW], 0);
}
