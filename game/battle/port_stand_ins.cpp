/*
 * Paints a tile atlas pixel by pixel for the ground and assembles flat props from coloured
 * polygons. ground() fills the atlas through paint_tile, then wraps it in a tile set whose tiles
 * carry their surface name. prop() picks a builder by scene id, and the builders stack shapes from
 * back to front through shape and outlined. The noise comes from a hash of the pixel's place, so
 * repeated builds give the same picture.
 */
#include "game/battle/port_stand_ins.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/color.h"
#include "engine/core/stable_hash.h"
#include "engine/render/image.h"
#include "engine/render/image_texture.h"
#include "engine/render/node2d.h"
#include "engine/render/polygon2d.h"
#include "engine/render/tile_data.h"
#include "engine/render/tile_map_layer.h"
#include "engine/render/tile_set.h"
#include "engine/render/tile_set_atlas_source.h"

namespace qrv::battle {

namespace {

constexpr int TILE_W = 80;
constexpr int TILE_H = 40;

// Ramps darkest first: timber quay, sand, sea.
const std::array<std::array<const char*, 4>, PortStandIns::ROWS> RAMPS = {{
    {"#3a2414", "#5e3a1e", "#7a4b28", "#a06a3c"},
    {"#8c7434", "#b8983f", "#c9aa52", "#d9bf63"},
    {"#2e4a4f", "#3f6468", "#4f7776", "#5f8a86"},
}};
// Indexed by atlas row like RAMPS, so both must keep the order quay, sand, water.
const std::array<const char*, PortStandIns::ROWS> SURFACES = {"quay", "sand", "water"};

// The hash is cut to 0..999 and divided by 999, so the result covers 0 to 1 with both ends
// included. The same pixel and salt give the same value again.
float grain(int x, int y, int salt) {
    return float(hash_ints({x, y, salt}) % 1000u) / 999.0f;
}

void paint_tile(Image& image, int column, int row) {
    const auto& ramp = RAMPS[size_t(row)];
    for (int y = 0; y < TILE_H; ++y) {
        for (int x = 0; x < TILE_W; ++x) {
            // A diamond one pixel wider than the grid so neighbours meet without seams.
            float d = std::fabs(float(x) + 0.5f - TILE_W * 0.5f) / (TILE_W * 0.5f) +
                      std::fabs(float(y) + 0.5f - TILE_H * 0.5f) / (TILE_H * 0.5f);
            // The limit is 1.025. In row 20 the vertical part is 0.025, so the full 80 pixels are
            // painted; in row 0 it is 0.975, which leaves x 38 to 41. Skipped pixels are not
            // written.
            if (d > 1.0f + 1.0f / TILE_H) continue;
            int shade = 2;
            // The x of the whole atlas goes into the hash, so the eight columns of a row get
            // different grain; the row is the salt.
            float g = grain(x + column * TILE_W, y, row);
            if (row == 0) {
                // Planks along the quay: a dark seam every six rows of the diamond's u axis.
                int u = (x / 2 + y) % 12;
                // A seam wins over the grain. Elsewhere 15 in 100 hash values give the lightest
                // shade, 12 in 100 the second darkest and the rest shade 2.
                shade = u == 0 ? 0 : (g > 0.85f ? 3 : (g < 0.12f ? 1 : 2));
            } else if (row == 1) {
                shade = g > 0.9f ? 3 : (g < 0.1f ? 1 : 2);
            } else {
                // The column shifts the crests, so neighbouring variants don't repeat. In column 0
                // pixel (0, 0) is on a crest; in column 1 it gives 7, and the crest at x 0 moves
                // to y 8, where 16 + 7 = 23.
                int wave = (x + 2 * y + column * 7) % 23;
                shade = wave == 0 ? 3 : (g < 0.2f ? 0 : 1);
            }
            image.set_pixel(column * TILE_W + x, row * TILE_H + y, Color::html(ramp[size_t(shade)]));
        }
    }
}

// The owner keeps the polygon and the returned pointer is borrowed. Callers add shapes from back
// to front.
Polygon2D* shape(Node2D& owner, std::vector<Vector2> points, const char* color) {
    auto* p = owner.make_child<Polygon2D>();
    p->set_polygon(std::move(points));
    p->set_color(Color::html(color));
    return p;
}

// A dark outline under a lit body, the body moved up-left by a pixel.
void outlined(Node2D& owner, const std::vector<Vector2>& points, const char* dark, const char* body) {
    // Each point moves 1.5 pixels away from the mean of the points. For a square of ±6 the corner
    // (6, 6) goes to about (7.06, 7.06). The list must not be empty, since the mean divides by its
    // size.
    std::vector<Vector2> grown;
    Vector2 mid;
    for (Vector2 p : points) mid += p;
    mid = mid / float(points.size());
    for (Vector2 p : points) {
        Vector2 out = p - mid;
        float len = out.length();
        // A point lying on the mean has no direction to move in and stays, which avoids a division
        // by zero.
        grown.push_back(len > 0.0f ? p + out / len * 1.5f : p);
    }
    // The outline goes in first so that the body covers its middle and a dark rim is left.
    shape(owner, std::move(grown), dark);
    shape(owner, points, body);
}

// Points are pixels from the prop's position with y pointing down, so the legs start at 0 and the
// tower rises to -172. The translucent ground shadow is added before everything else.
std::unique_ptr<Node2D> crane() {
    auto n = std::make_unique<Node2D>("LoadingCrane");
    shape(*n, {{-46, 4}, {46, 4}, {52, 14}, {-40, 14}}, "#1e1c1a33");
    outlined(*n, {{-40, 0}, {-30, 0}, {-8, -150}, {-16, -150}}, "#1c1f24", "#5d636b");
    outlined(*n, {{30, 0}, {40, 0}, {16, -150}, {8, -150}}, "#1c1f24", "#3b3f45");
    outlined(*n, {{-22, -150}, {22, -150}, {22, -172}, {-22, -172}}, "#3a2414", "#a06a3c");
    outlined(*n, {{-60, -176}, {120, -196}, {120, -188}, {-60, -168}}, "#1c1f24", "#8a9099");
    shape(*n, {{100, -190}, {102, -190}, {102, -110}, {100, -110}}, "#1c1f24");
    outlined(*n, {{94, -110}, {108, -110}, {108, -98}, {94, -98}}, "#3a2414", "#7a4b28");
    return n;
}

std::unique_ptr<Node2D> palm() {
    auto n = std::make_unique<Node2D>("Palm");
    shape(*n, {{-16, 2}, {18, 2}, {22, 8}, {-12, 8}}, "#1e1c1a40");
    outlined(*n, {{-4, 0}, {4, 0}, {8, -70}, {2, -70}}, "#3a2414", "#7a4b28");
    // The fronds share the point (5, -70), the middle of the trunk's top edge, so they all spread
    // from there.
    const std::array<std::array<Vector2, 3>, 5> fronds = {{{{{5, -70}, {-40, -58}, {-8, -76}}},
                                                          {{{5, -70}, {46, -56}, {12, -78}}},
                                                          {{{5, -70}, {-26, -92}, {0, -80}}},
                                                          {{{5, -70}, {34, -94}, {10, -80}}},
                                                          {{{5, -70}, {4, -100}, {8, -78}}}}};
    for (const auto& f : fronds) outlined(*n, {f[0], f[1], f[2]}, "#3c4a26", "#74873d");
    return n;
}

std::unique_ptr<Node2D> rails() {
    auto n = std::make_unique<Node2D>("Rails");
    // One piece along the quay: layout (±60, 0) is world (±60, ∓30).
    for (int s = -3; s <= 3; ++s) {
        // Sleeper centres step by (17, -8.5), the slope of the quay in world pixels, from (-51,
        // 25.5) to (51, -25.5).
        Vector2 c{float(s) * 17.0f, -float(s) * 8.5f};
        shape(*n, {c + Vector2{-12, -6}, c + Vector2{-8, -8}, c + Vector2{12, 6}, c + Vector2{8, 8}}, "#5e3a1e");
    }
    // The two rails are the same two-pixel strip, shifted by (5, 2.5) to either side of the centre
    // line, and come after the sleepers to lie on them.
    for (float side : {-5.0f, 5.0f}) {
        Vector2 o{side, side * 0.5f};
        shape(*n, {o + Vector2{-62, 30}, o + Vector2{62, -32}, o + Vector2{62, -30}, o + Vector2{-62, 32}}, "#8a9099");
    }
    return n;
}

std::unique_ptr<Node2D> fuel_platform() {
    auto n = std::make_unique<Node2D>("FuelPlatform");
    // Base, side and top go in from back to front. The side and the top share the edge from (-100,
    // -112) to (90, -62), so the tank closes without a gap.
    outlined(*n, {{-142, -67}, {-110, -106}, {124, -37}, {141, 8}, {103, 13}}, "#3a2414", "#5e3a1e");
    outlined(*n, {{-100, -70}, {90, -20}, {90, -62}, {-100, -112}}, "#1c1f24", "#68705f");
    outlined(*n, {{-100, -112}, {90, -62}, {70, -74}, {-80, -120}}, "#2f332c", "#8a9180");
    return n;
}

std::unique_ptr<Node2D> freight_wagon() {
    auto n = std::make_unique<Node2D>("FreightWagon");
    shape(*n, {{-95, 28}, {56, -48}, {94, -29}, {-56, 47}}, "#1e1c1a40");
    // The rear side, roof and front side share their long edges, and a change to one corner has to
    // be made in both faces that use it.
    outlined(*n, {{-80, 20}, {60, -50}, {60, -100}, {-80, -30}}, "#3a2414", "#6b4e2e");
    outlined(*n, {{-80, -30}, {60, -100}, {84, -88}, {-56, -18}}, "#3a2414", "#8c6a40");
    outlined(*n, {{-56, -18}, {84, -88}, {84, -38}, {-56, 32}}, "#2b1d12", "#4a3220");
    // Wheels are 12-pixel squares about these centres and are added last, so they lie over the
    // body.
    for (Vector2 w : {Vector2{-50, 30}, Vector2{30, -10}, Vector2{-10, 40}, Vector2{70, 0}})
        outlined(*n, {w + Vector2{-6, -6}, w + Vector2{6, -6}, w + Vector2{6, 6}, w + Vector2{-6, 6}}, "#1c1f24",
                 "#3b3f45");
    return n;
}

}  // namespace

std::unique_ptr<TileMapLayer> PortStandIns::ground() {
    // 640 × 120 pixels. It has to be painted in full before the texture takes it over by move
    // below.
    Image atlas(TILE_W * COLUMNS, TILE_H * ROWS, Image::Format::RGBA8);
    for (int row = 0; row < ROWS; ++row)
        for (int column = 0; column < COLUMNS; ++column) paint_tile(atlas, column, row);
    auto source = TileSetAtlasSource::create();
    source->set_texture(ImageTexture::create_from_image(std::move(atlas)));
    source->set_texture_region_size({TILE_W, TILE_H});
    auto set = TileSet::create();
    set->set_tile_shape(TileSet::TileShape::ISOMETRIC);
    set->set_tile_layout(TileSet::TileLayout::DIAMOND_RIGHT);
    set->set_tile_size({TILE_W, TILE_H});
    set->add_custom_data_layer(SURFACE, VariantType::STRING);
    for (int row = 0; row < ROWS; ++row) {
        for (int column = 0; column < COLUMNS; ++column) {
            // The tile must exist before its data can be asked for. All eight columns of a row get
            // the same surface name.
            source->create_tile({column, row});
            if (TileData* data = source->get_tile_data({column, row}))
                data->set_custom_data(SURFACE, Variant(std::string(SURFACES[size_t(row)])));
        }
    }
    // Source id 0 is what a caller passes when it sets cells; the returned layer has none yet.
    set->add_source(source, 0);
    auto layer = std::make_unique<TileMapLayer>("Ground");
    layer->set_tile_set(set);
    return layer;
}

// Ids must match exactly. They are the ones in the PortScenery table, but sheds, bollards, cargo
// and boats have no builder here and give null, so callers have to test the result.
std::unique_ptr<Node2D> PortStandIns::prop(std::string_view scene) {
    if (scene == "props/loading_crane") return crane();
    if (scene == "props/palm") return palm();
    if (scene == "props/rails") return rails();
    if (scene == "props/fuel_platform") return fuel_platform();
    if (scene == "props/freight_wagon") return freight_wagon();
    return nullptr;
}

}  // namespace qrv::battle
