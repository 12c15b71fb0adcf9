// Vegetation for grounds other than the Flanders map proper: the noise-patched open meadow (mass
// assault, death run), the defense map's trees, grass, wheat and flowers, and the artillery range's
// belt of choppable poplars with its wheat, meadow and flower patches.
#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/core/noise2d.h"
#include "engine/core/random_number_generator.h"
#include "game/flanders/artillery_plant_lod.h"
#include "game/flanders/foliage.h"
#include "game/flanders/harvest_tree.h"
#include "game/flanders/landscape.h"

namespace qrv::flanders {

namespace {

double smooth(double a, double b, double x) {
    return Landscape::smoothstep(a, b, x);
}

// Seeded from the same constant on each call, so two calls with one frequency describe the same
// patches.
Noise2D noise_of(double frequency) {
    Noise2D noise(static_cast<int32_t>(Foliage::SOWING_SEED));
    (void)noise.set_frequency(frequency);
    return noise;
}

// Negative outside the rectangle. A cell 1 from the left side of a 10 by 4 rectangle, at mid
// height, gives min(1, 9, 2, 2) = 1.
double edge_distance(Vector2 cell, const Rect2& area) {
    return std::min({double(cell.x) - area.position.x, double(area.end().x) - cell.x,
                     double(cell.y) - area.position.y, double(area.end().y) - cell.y});
}

// Gives 0 at the centre, 1 on the inscribed ellipse and about 1.41 at a corner. A rectangle
// without area gives a huge radius, which drives the flower chance in populate_defense to zero
// instead of dividing by zero.
double rect_radius(Vector2 cell, const Rect2& area) {
    const Vector2 half = area.size * 0.5f;
    // Written as a negated comparison so that a NaN size takes this exit too.
    if (!(half.x > 0.0f) || !(half.y > 0.0f)) return 1.0e9;
    const Vector2 q = (cell - area.get_center()) / half;
    return std::sqrt(double(q.x) * q.x + double(q.y) * q.y);
}

// Grid points of a rectangle at a spacing; none for a rectangle that is empty or not finite.
int grid_count(float size, float spacing) {
    if (!std::isfinite(size) || !(size > 0.0f)) return 0;
    // The cap keeps the conversion to int in range for enormous rectangles. A side of 10 at a
    // spacing of 0.58 gives floor(17.24) = 17 points.
    return int(std::min(1.0e6f, std::floor(size / spacing)));
}

}  // namespace

// Sows grass over a jittered grid. A positive track_edge also turns on the track: the trail and
// river are left bare, grass inside the edge is thinner and smaller, and poplars are planted
// outside it. With zero or less the whole area is plain meadow and no tree is planted.
void Foliage::populate_open_meadow(const Rect2& area, double track_edge, double first_river_scale) {
    RandomNumberGenerator random(SOWING_SEED);
    const std::vector<PlantFrame> frames = _grass_frames();
    meadow_material_ = _field_material(1.05, 0.9);
    const bool track = track_edge > 0.0;
    const TextureRef shadow = track ? _shadow_texture() : nullptr;
    const Noise2D noise = noise_of(0.25);
    constexpr float STEP = 0.58f;
    const int columns = grid_count(area.size.x, STEP), rows = grid_count(area.size.y, STEP);
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column) {
            // Separate declarators fix the order of the two draws, which function arguments would
            // not. The jitter of 0.24 is under half the step (0.29), so a cell stays inside its
            // own grid square.
            const float du = random.randf_range(-0.24f, 0.24f), dv = random.randf_range(-0.24f, 0.24f);
            const Vector2 cell =
                area.position + Vector2(float(column) + 0.5f, float(row) + 0.5f) * STEP + Vector2(du, dv);
            bool inside = false;
            if (track) {
                if (std::fabs(double(cell.y) - Landscape::trail_center(cell.x, true)) < 1.02) continue;
                if (Landscape::bank_distance(cell, true, first_river_scale) < 0.31) continue;
                inside = std::fabs(double(cell.y)) < track_edge;
            }
            // Noise 0 gives 0.32, noise 0.5 gives 0.66 cut to 0.59, and noise -0.5 gives -0.02
            // raised to 0.09, so no patch is wholly bare or solid.
            const double density = std::clamp(0.32 + 0.68 * noise.get_noise_2d(cell.x, cell.y), 0.09, 0.59);
            if (random.randf_range(0.0f, 1.0f) >= float(inside ? density * 0.5 : density)) continue;
            const float size = inside ? random.randf_range(0.38f, 0.64f) : random.randf_range(0.67f, 1.1f);
            const int frame = random.randi_range(0, 3);
            _add_clump(Landscape::project(cell), frames[size_t(frame)].art, meadow_material_, size, random);
        }
    if (!track) return;
    for (int u = int(std::ceil(area.position.x)) + 2; u < int(std::floor(area.end().x)); u += 6)
        for (int side : {-1, 1}) {
            // The positive side is shifted by 2.5 so that the two rows do not face each other tree
            // for tree.
            const float cu = side > 0 ? float(u) + 2.5f : float(u);
            // Drawn before the river test, so a site refused there still uses this draw but not
            // the one for size.
            const float cv = float(side) * (float(track_edge) + random.randf_range(3.2f, 6.1f));
            if (Landscape::bank_distance({cu, cv}, true, first_river_scale) <= 0.95) continue;
            // Adding 2 and taking the remainder again keeps the result at 0 or 1 for negative
            // sums: u = 2 with side -1 gives -1, then 1, so variant 3. The sides differ by 2, so
            // both trees of a pair share a variant.
            const int variant = 2 + (((u / 6) + side) % 2 + 2) % 2;
            _add_tree(variant, shadow, Landscape::project({cu, cv}), random.randf_range(0.63f, 0.87f), true);
        }
}

// Trees go first because their feet must be known when the grass pass asks _near_tree_base.
// Placement uses the caller's projection and road line, and if either function is empty nothing is
// sown.
void Foliage::populate_defense(const Rect2& area, const std::vector<Rect2>& fields, const Rect2& poppies,
                               const Rect2& flowers, const std::vector<Vector3>& tree_sites,
                               const std::function<Vector2(Vector2)>& project,
                               const std::function<double(double)>& road_center, double road_half) {
    if (!project || !road_center) return;
    RandomNumberGenerator random(SOWING_SEED);
    const Noise2D noise = noise_of(0.26);
    const std::vector<PlantFrame> frames = _grass_frames();
    make_materials({{{0.85, 0.88}, {1.1, 1.23}, {0.72, 1.27}}});
    const TextureRef shadow = _shadow_texture();
    std::vector<Vector2> feet;
    int placed = 0;
    for (const Vector3& site : tree_sites) {
        const Vector2 foot = project({site.x, site.y});
        // The z of a site is the tree's size. Only trees really made advance the variant cycle,
        // while the foot is recorded even for a site refused by a clearing.
        if (_add_tree(placed % 4, shadow, foot, site.z, false)) ++placed;
        feet.push_back(foot);
    }
    constexpr float STEP = 0.41f;
    const int columns = grid_count(area.size.x, STEP), rows = grid_count(area.size.y, STEP);
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column) {
            const float du = random.randf_range(-0.16f, 0.16f), dv = random.randf_range(-0.16f, 0.16f);
            const Vector2 cell =
                area.position + Vector2(float(column) + 0.5f, float(row) + 0.5f) * STEP + Vector2(du, dv);
            const double r = std::fabs(double(cell.y) - road_center(cell.x));
            const Vector2 point = project(cell);
            // The random term frays the road's edge: with road_half 1 it lies between 0.92 and
            // 1.25. It is drawn for each cell, however far from the road.
            if (r < road_half + double(random.randf_range(-0.08f, 0.25f))) continue;
            if (_near_tree_base(point, feet)) continue;
            MaterialPtr material = meadow_material_;
            int frame = random.randi_range(0, 3);
            float size = random.randf_range(0.58f, 1.03f);
            double density = std::clamp(0.24 + 0.48 * noise.get_noise_2d(cell.x, cell.y), 0.06, 0.52) *
                             smooth(road_half - 0.1, road_half + 1.4, r);
            // The first field containing the cell decides, and the break ignores overlapping ones.
            for (const Rect2& field : fields) {
                if (!field.has_point(cell)) continue;
                const double w = smooth(0.02, 0.66, edge_distance(cell, field));
                // Blends towards 0.98 with depth into the field: a density of 0.24 with w = 0.5
                // becomes 0.24 + 0.74 * 0.5 = 0.61.
                density = density + (0.98 - density) * w;
                size = size + (random.randf_range(0.94f, 1.14f) - size) * float(w);
                // The chance of wheat equals w, so grass and wheat mix along the rim.
                if (random.randf_range(0.0f, 1.0f) < float(w)) {
                    frame = random.randi_range(8, 11);
                    material = wheat_material_;
                }
                break;
            }
            // The material pointer tells whether the cell became wheat, so flowers replace grass
            // only. It relies on make_materials having created two distinct materials.
            if (material == meadow_material_) {
                const double poppy_edge = rect_radius(cell, poppies),
                             flower_edge = rect_radius(cell, flowers);
                // The poppy chance is 0.53 out to radius 0.45 and fades to none at 1. The
                // wildflower draw happens only when this one fails.
                if (random.randf_range(0.0f, 1.0f) < float(0.53 * (1.0 - smooth(0.45, 1.0, poppy_edge)))) {
                    frame = 12 + random.randi_range(0, 2);
                    density = std::max(density, 0.76);
                } else if (random.randf_range(0.0f, 1.0f) <
                           float(0.31 * (1.0 - smooth(0.48, 1.0, flower_edge)))) {
                    frame = 15 + random.randi_range(0, 2);
                    density = std::max(density, 0.61);
                }
            }
            // Tested last because the field and flower steps can raise the density. Cells left
            // bare have therefore already used their frame and size draws.
            if (random.randf_range(0.0f, 1.0f) < float(density))
                _add_clump(point, frames[size_t(frame)].art, material, size, random);
        }
}

// The returned pointers do not own the trees, which belong to the layer as its children.
std::vector<HarvestTree*> Foliage::populate_artillery_range(const Rect2& wheat, const Rect2& meadow,
                                                            double belt_length) {
    // These flags must be set before planting: harvestable makes _add_tree build HarvestTree
    // bodies, without which the cast below yields null, and artillery_range changes the spacing,
    // density and road tests of the seeding passes.
    artillery_range = true;
    harvestable = true;
    wheat_fields = {wheat};
    RandomNumberGenerator random(RANGE_SEED);
    const TextureRef shadow = _shadow_texture();
    std::vector<HarvestTree*> trees;
    std::vector<Vector2> feet;
    const double length = std::isfinite(belt_length) ? std::clamp(belt_length, 0.0, 1000.0) : 0.0;
    // At least two trees per row keeps the division by n - 1 valid. A length of 20 gives
    // round(29.6) = 30 trees a row, 40 / 29 = 1.38 apart, the same as the gap between rows.
    const int n = std::max(2, int(std::lround(1.48 * length)));
    for (int k = 0; k < 5; ++k)
        for (int j = 0; j < n; ++j) {
            const float u = float(-2.75 + 1.38 * k) + random.randf_range(-0.25f, 0.25f);
            float v = float(-length + 2.0 * length * j / (n - 1)) + random.randf_range(-0.36f, 0.36f);
            // Odd rows slide along the belt so that neighbouring rows are staggered.
            if (k % 2 == 1) v += 0.48f;
            const float size = random.randf_range(0.57f, 0.86f);
            const Vector2 foot = Landscape::project({u, v});
            if (auto* tree = dynamic_cast<HarvestTree*>(_add_tree(2 + j % 2, shadow, foot, size, true)))
                trees.push_back(tree);
            feet.push_back(foot);
        }
    const std::vector<PlantFrame> frames = _grass_frames();
    // Has to precede the seeding calls, which take these materials as arguments or read
    // meadow_material_.
    make_materials({{{0.85, 0.88}, {1.05, 1.18}, {0.76, 1.26}}});
    // All passes here share one generator, so reordering them changes the layout of every later
    // pass.
    _seed_field(wheat, random, frames, wheat_material_, FieldKind::WHEAT, feet);
    _seed_field(meadow, random, frames, meadow_material_, FieldKind::ROADSIDE_MEADOW, feet);
    for (const Rect2& patch :
         {Rect2(5, -15, 5.5f, 6), Rect2(11, -5, 7, 5), Rect2(7, 8, 6, 6), Rect2(17, 10, 6.5f, 5)})
        _seed_flowers(patch, random, frames, feet, false);
    for (const Rect2& patch : {Rect2(6, -7.5f, 4, 4.5f), Rect2(15, 4, 5.5f, 5)})
        _seed_flowers(patch, random, frames, feet, true);
    auto lod = std::make_unique<ArtilleryPlantLOD>();
    lod->chunk_size = int(CHUNK_SIZE);
    // Once this pointer is set, cull hands visibility to the plant LOD instead of toggling chunks
    // itself.
    artillery_lod_ = add_child(std::move(lod));
    return trees;
}

}  // namespace qrv::flanders
