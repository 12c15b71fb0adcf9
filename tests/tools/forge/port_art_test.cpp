// The port's ground tiles and scenery pictures the forge makes, against what the map and the props
// rely on: diamonds that tile without gaps, and props standing on their ground points.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/image.h"
#include "game/battle/coastal_depot.h"
#include "game/battle/port_scenery.h"
#include "tools/forge/forge.h"

using namespace qrv;
using namespace qrv::forge;
using battle::CoastalDepot;
using battle::PortScenery;

namespace {

Image picture(const ForgeOutput& out, const std::string& path) {
    Image img;
    auto it = out.files().find(path);
    if (it == out.files().end() || !img.load_png_from_buffer(it->second)) ADD_FAILURE() << path << " not made";
    img.convert(Image::Format::RGBA8);
    return img;
}

}  // namespace

TEST(ForgePortArt, TilesAreWholeDiamondsAndPropsStandOnTheirPoints) {
    const ForgeOutput out = Forge::build();
    const Image atlas = picture(out, CoastalDepot::TILES_PICTURE);
    const Vector2i tile = CoastalDepot::TILE_SIZE;
    ASSERT_EQ(atlas.get_width(), tile.x * CoastalDepot::TILE_COLUMNS);
    ASSERT_EQ(atlas.get_height(), tile.y * CoastalDepot::TILE_ROWS);
    // Every tile fills exactly its diamond: laid on the 80 × 40 grid, diamonds cover every pixel once.
    for (int row = 0; row < CoastalDepot::TILE_ROWS; ++row)
        for (int column = 0; column < CoastalDepot::TILE_COLUMNS; ++column) {
            int wrong = 0;
            for (int y = 0; y < tile.y; ++y)
                for (int x = 0; x < tile.x; ++x) {
                    float dx = float(x) + 0.5f - 40.0f, dy = float(y) + 0.5f - 20.0f;
                    bool in = std::fabs(dx) / 40.0f + std::fabs(dy) / 20.0f <= 1.0f;
                    float a = atlas.get_pixel(column * tile.x + x, row * tile.y + y).a;
                    if (a != (in ? 1.0f : 0.0f)) ++wrong;
                }
            EXPECT_EQ(wrong, 0) << "row " << row << " column " << column;
        }
    // Each prop's lowest painted row lies just below its ground point, and some of it is opaque
    // right above that point.
    for (PortScenery::Kind kind : {PortScenery::Kind::SHED, PortScenery::Kind::LOADING_CRANE, PortScenery::Kind::PALM,
                                   PortScenery::Kind::FUEL_PLATFORM, PortScenery::Kind::FREIGHT_WAGON,
                                   PortScenery::Kind::BOLLARD, PortScenery::Kind::CARGO, PortScenery::Kind::BOAT,
                                   PortScenery::Kind::TIMBER_SHED}) {
        const PortScenery::Picture& p = PortScenery::picture(kind);
        const Image art = picture(out, p.artwork);
        int lowest = -1;
        for (int y = 0; y < art.get_height(); ++y)
            for (int x = 0; x < art.get_width(); ++x)
                if (art.get_pixel(x, y).a > 0.99f) lowest = y;
        EXPECT_GE(lowest, int(p.origin.y)) << p.artwork;
        EXPECT_LE(lowest, int(p.origin.y) + 40) << p.artwork;
        EXPECT_EQ(art.get_pixel(0, 0).a, 0.0f) << p.artwork;
        if (!p.shadow) continue;
        // Shadows are soft: partial alpha only, never darker than half.
        const Image shadow = picture(out, p.shadow);
        float darkest = 0.0f;
        for (int y = 0; y < shadow.get_height(); ++y)
            for (int x = 0; x < shadow.get_width(); ++x) darkest = std::max(darkest, shadow.get_pixel(x, y).a);
        EXPECT_GT(darkest, 0.2f) << p.shadow;
        EXPECT_LT(darkest, 0.5f) << p.shadow;
    }
}
