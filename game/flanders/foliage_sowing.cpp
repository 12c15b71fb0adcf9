// The Flanders sowing: fixed willows and poplars, border rows, the grass pass, the field passes
// (wheat, roadside meadow, reactive meadow), the flower patches and rear life's groves. Each pass
// draws from the generator it is given in exactly the order written, and skips a draw whose
// condition does not hold, so every peer sows the same clumps.
#include <algorithm>
#include <cmath>

#include "engine/core/noise2d.h"
#include "engine/core/random_number_generator.h"
#include "engine/core/stable_math.h"
#include "game/flanders/foliage.h"
#include "game/flanders/landscape.h"

namespace qrv::flanders {

namespace {

double smooth(double a, double b, double x) {
    return Landscape::smoothstep(a, b, x);
}

// The edge distance of a cell inside a rectangle: the smallest of its distances to the four sides
// (negative outside).
double edge_distance(Vector2 cell, const Rect2& area) {
    return std::min({double(cell.x) - area.position.x, double(area.end().x) - cell.x,
                     double(cell.y) - area.position.y, double(area.end().y) - cell.y});
}

// |(cell − centre) / half size|, the normalised radius of a cell in a rectangle.
double rect_radius(Vector2 cell, const Rect2& area) {
    const Vector2 half = area.size * 0.5f;
    const Vector2 q = (cell - area.get_center()) / half;
    return std::sqrt(double(q.x) * q.x + double(q.y) * q.y);
}

Noise2D sowing_noise(double frequency) {
    Noise2D noise(static_cast<int32_t>(Foliage::SOWING_SEED));
    (void)noise.set_frequency(frequency);
    return noise;
}

}  // namespace

// Runs in a fixed order: wheat defaults, trees, materials, grass, then fields and flowers. Trees
// must come first because the later passes keep off their feet, and one generator runs through the
// border rows and all seeding, so moving a step changes everything sown after it.
void Foliage::populate() {
    // Read before the defaults are filled in, since afterwards the list would look custom every
    // time.
    custom_wheat_ = !wheat_fields.empty();
    if (wheat_fields.empty()) {
        if (campaign)
            wheat_fields.assign(Landscape::CAMPAIGN_WHEAT.begin(), Landscape::CAMPAIGN_WHEAT.end());
        else
            wheat_fields = {Landscape::WHEAT_FIELD};
    }
    RandomNumberGenerator random(SOWING_SEED);
    const TextureRef shadow = _shadow_texture();
    std::vector<Vector2> feet;

    for (size_t i = 0; i < BANK_SITES.size(); ++i) {
        const auto& [x, v, z] = BANK_SITES[i];
        // The sign of x picks the bank and its size is the distance beyond the water: x = -1.5
        // lands 1.5 left of the left bank, x = 0 on the right bank's line. The site thus follows
        // the river's bends.
        const double side = x < 0.0f ? -1.0 : 1.0;
        const double u = Landscape::river_center(v) + side * (Landscape::half_width(v) + std::fabs(x));
        plant_tree_site(int(i % 2), shadow, {float(u), v}, z, true, feet);
    }
    for (size_t i = 0; i < POPLAR_SITES.size(); ++i) {
        const auto& [u, v, z] = POPLAR_SITES[i];
        // Only fields set by the caller push poplars out; the default fields leave them standing.
        // A skipped poplar records no foot, so wheat can fill the spot.
        if (custom_wheat_ && is_wheat_field({u, v}) && wheat_distance({u, v}) >= wheat_verge) continue;
        plant_tree_site(2 + int(i % 2), shadow, {u, v}, z, true, feet);
    }
    if (campaign)
        for (const auto& [u, v, z] : CAMPAIGN_POPLARS)
            plant_tree_site(2, shadow, {u, v}, z, true, feet);
    // Border rows draw from the shared generator, so adding a row also changes the grass and
    // fields that follow.
    if (!border_tree_rows.empty()) plant_border_trees(random, shadow, feet);

    const std::vector<PlantFrame> frames = _grass_frames();
    make_materials({{{0.85, 0.88}, {1.1, 1.23}, {0.72, 1.27}}});
    _seed_grass(random, frames, verge_material_, feet);
    // A roadside meadow replaces both the reactive meadow here and the two flower patches at the
    // end.
    if (!roadside_meadow.has_area()) {
        const float grow = float(Landscape::MEADOW_FRINGE + 2.0);
        // Moving the corner by grow and adding twice that to the size widens the rectangle equally
        // on all sides.
        const Rect2 meadow = {Landscape::REACTIVE_MEADOW.position - Vector2(grow, grow),
                              Landscape::REACTIVE_MEADOW.size + Vector2(2 * grow, 2 * grow)};
        _seed_field(meadow, random, frames, meadow_material_, FieldKind::MEADOW, feet);
    }
    for (const Rect2& field : wheat_fields)
        _seed_field(field, random, frames, wheat_material_, FieldKind::WHEAT, feet);
    if (roadside_meadow.has_area()) {
        _seed_field(roadside_meadow, random, frames, meadow_material_, FieldKind::ROADSIDE_MEADOW, feet);
    } else {
        _seed_flowers(Landscape::POPPY_FIELD, random, frames, feet, true);
        _seed_flowers(Landscape::WILDFLOWER_FIELD, random, frames, feet, false);
    }
}

// Each row tries 17 sites, 3 apart, before jitter. Row r is shifted by 1.4 * r, so the second
// starts near -22.6 instead of -24 and the rows do not line up.
void Foliage::plant_border_trees(RandomNumberGenerator& random, const TextureRef& shadow,
                                 std::vector<Vector2>& feet) {
    for (size_t r = 0; r < border_tree_rows.size(); ++r) {
        const double row_v = border_tree_rows[r];
        for (int u = -24; u <= 24; u += 3) {
            const float cu = float(u + 1.4 * double(r)) + random.randf_range(-0.56f, 0.56f);
            const float cv = float(row_v) + random.randf_range(-0.52f, 0.52f);
            // Sites in or near the river are dropped after two draws; variant and size are then
            // not drawn.
            if (Landscape::bank_distance({cu, cv}, campaign) <= 1.0) continue;
            const int variant = random.randi_range(2, 3);
            const float size = random.randf_range(0.53f, 0.78f);
            // Only trees within HALF_V of the middle line get collision.
            plant_tree_site(variant, shadow, {cu, cv}, size, std::fabs(cv) < Landscape::HALF_V, feet);
        }
    }
}

// Walks a jittered grid centred on the origin and decides per cell between nothing, reed and
// grass. Ground that belongs to wheat or to the roadside meadow is left to _seed_field.
void Foliage::_seed_grass(RandomNumberGenerator& random, const std::vector<PlantFrame>& frames,
                          const MaterialPtr& material, const std::vector<Vector2>& feet) {
    const Noise2D noise = sowing_noise(0.26);
    // At a pitch of 0.62, 28 rows reach 17.4 either way and 39 columns reach 24.2. A soft edge
    // widens this to 24.8 and 31.6, and a campaign map extends the right side alone, to 63.9.
    const int rows = soft_map_edge ? 40 : 28;
    const int columns = soft_map_edge ? 51 : 39;
    const int last = campaign ? 103 : columns;
    for (int row = -rows; row <= rows; ++row) {
        // One jitter serves the whole row, so the river centre needs computing only once per row.
        const float v = 0.62f * float(row) + random.randf_range(-0.25f, 0.25f);
        const double c = Landscape::river_center(v);
        for (int column = -columns; column <= last; ++column) {
            const float u = 0.62f * float(column) + random.randf_range(-0.26f, 0.26f);
            const Vector2 cell(u, v);
            const double b = Landscape::bank_distance(cell, campaign);
            const double t = std::fabs(double(v) - Landscape::trail_center(u, campaign));
            // Keeps the river's edge and the trail bare. These cells have used only their column
            // jitter.
            if (b < 0.17 || t < 0.79) continue;
            // Within 0.55 of the bank the wheat test does not apply, so bank plants can still grow
            // beside a field.
            if (b > 0.55 && wheat_distance(cell) > wheat_verge) {
                if (soft_map_edge) {
                    double fringe = 0.0;
                    for (const Rect2& field : wheat_fields)
                        fringe = std::max(fringe, wheat_fringe(cell, field));
                    // Grass gives way in proportion to the wheat: a fringe of 0.8 at full edge
                    // growth drops 80% of the cells, so the two cover types blend. Where the
                    // fringe is 0, nothing is drawn.
                    if (fringe > 0.0 &&
                        random.randf_range(0.0f, 1.0f) < fringe * Landscape::field_edge_growth(cell))
                        continue;
                } else if (is_wheat_field(cell)) {
                    continue;
                }
            }
            // Applies only on the side away from the wheat, more than 1.2 from the trail. With
            // wheat_side 0 the distance is never negative, so nothing is skipped here.
            if (roadside_meadow.has_point(cell) && wheat_distance(cell) < -1.2) continue;
            const double f = noise.get_noise_2d(u, v);
            const double g = soft_map_edge ? Landscape::field_edge_growth(cell) : 1.0;
            // The draw sits last in the condition, so it is made only for cells near the bank and
            // away from the trail. Those that miss the 0.86 chance go on as ordinary grass.
            const bool reed = b < 0.74 && t > 1.2 && random.randf_range(0.0f, 1.0f) < 0.86f;
            if (!reed) {
                // Thins the verge grass left of the river where the meadow pass will plant, so
                // that the two do not pile up.
                const double m = u < c && !soft_map_edge ? Landscape::meadow_density(cell) : 0.0;
                // Noise 0 gives a chance of 0.21, and 0.4 gives 0.55 cut to 0.53.
                double chance = std::clamp(0.21 + 0.85 * f, 0.025, 0.53);
                // Towards a soft map edge the patchy chance gives way to a more even one: with f =
                // 0 and g = 0.5 it moves from 0.21 to 0.18, and the test below halves that again
                // to 0.09.
                if (soft_map_edge) chance = chance + (0.15 + 0.33 * std::max(0.0, f) - chance) * (1.0 - g);
                if (random.randf_range(0.0f, 1.0f) > chance * (1.0 - m) * g) continue;
            }
            const Vector2 point = Landscape::project(cell);
            if (_near_tree_base(point, feet)) continue;
            int frame;
            if (reed) {
                frame = random.randi_range(4, 5);
            } else {
                frame = random.randi_range(0, 3);
                // About one clump in twenty on the denser patches swaps its grass frame for 6 or
                // 7, at the cost of another draw.
                if (f > 0.08 && random.randf_range(0.0f, 1.0f) < 0.049f) frame = random.randi_range(6, 7);
            }
            float size = reed ? random.randf_range(0.85f, 1.1f) : random.randf_range(0.61f, 0.92f);
            // Plants shrink as well as thin out towards the map edge, down to 0.42 of their size
            // where g is 0.
            if (soft_map_edge) size *= float(0.42 + 0.58 * g);
            _add_clump(point, frames[size_t(frame)].art, material, size, random);
        }
    }
}

// One grid walk for all three kinds: the kind sets the spacing and density, then shared tests keep
// plants off road, river and tree feet. Clearings are handled later by _add_clump.
void Foliage::_seed_field(const Rect2& area, RandomNumberGenerator& random,
                          const std::vector<PlantFrame>& frames, const MaterialPtr& material, FieldKind kind,
                          const std::vector<Vector2>& feet) {
    const bool wheat = kind == FieldKind::WHEAT;
    const float spacing = wheat                                ? 0.38f
                          : kind == FieldKind::ROADSIDE_MEADOW ? (artillery_range ? 0.29f : 0.39f)
                                                               : 0.44f;
    const bool feathered = wheat && soft_map_edge;
    Rect2 covered = area;
    // The extra 1.65 on each side is as far as wheat_fringe can push wheat beyond the field. A
    // narrower grid would cut the ragged border off straight.
    if (feathered) covered = {area.position - Vector2(1.65f, 1.65f), area.size + Vector2(3.3f, 3.3f)};
    const int columns = int(std::floor(covered.size.x / spacing)),
              rows = int(std::floor(covered.size.y / spacing));
    const Vector2 poppy_centre = Landscape::POPPY_FIELD.get_center(),
                  poppy_half = Landscape::POPPY_FIELD.size * 0.5f;
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column) {
            const float du = random.randf_range(-0.13f, 0.13f), dv = random.randf_range(-0.13f, 0.13f);
            const Vector2 cell = covered.position +
                                 Vector2(float(column) + 0.5f, float(row) + 0.5f) * spacing + Vector2(du, dv);
            const double u = cell.x, v = cell.y;
            // Measured from the real area and not the widened one, so it is negative in the added
            // margin.
            const double e = edge_distance(cell, area);
            double density = 0.0, growth = 0.0;
            if (wheat) {
                // With a hard edge, density climbs from 0.44 at the border to 0.99 at 0.55 inside.
                density = feathered ? 0.99 * wheat_fringe(cell, area) : 0.44 + 0.55 * smooth(0.0, 0.55, e);
            } else if (kind == FieldKind::ROADSIDE_MEADOW) {
                // The sign is flipped because this meadow lies across the road from the wheat. The
                // fringe starts 0.95 from the trail and is full at 3.
                const double fringe = smooth(0.95, 3.0, -wheat_distance(cell));
                // Two crossing waves give broad tall and short patches. The same value later sets
                // size and tint, so thick, large and fresh-coloured growth coincide.
                growth = std::clamp(
                    0.54 + 0.27 * std::sin(0.66 * u + 0.44 * v) + 0.2 * std::sin(1.4 * v - 0.52 * u), 0.0,
                    1.0);
                const double thinning = 0.25 + 0.75 * smooth(0.0, 1.55, e);
                // The floor of 0.12 keeps some plants close to the road. Full fringe and thinning
                // with growth 0.54 give about 0.70.
                density = std::max(0.12, fringe) * thinning * (0.45 + 0.47 * growth);
            } else {
                const Vector2 q = (cell - poppy_centre) / poppy_half;
                const double radius = std::sqrt(double(q.x) * q.x + double(q.y) * q.y);
                // Grass drops to 38% in the heart of the poppy field to leave room for the
                // poppies, and returns to full density just past its rim.
                density = Landscape::meadow_density(cell) * (0.38 + 0.62 * smooth(0.55, 1.03, radius));
            }
            // Lifts the sparse meadow on the range: a density of 0.3 with growth 0.5 becomes 0.3 *
            // 2.125 + 0.17 = 0.81.
            if (artillery_range && !wheat)
                density = std::clamp(density * (1.45 + 1.35 * growth) + 0.17, 0.19, 0.98);
            const double g = soft_map_edge ? Landscape::field_edge_growth(cell) : 1.0;
            if (random.randf_range(0.0f, 1.0f) > density * g) continue;
            // On the artillery range the road and river tests are skipped, together with the draw
            // for the verge.
            if (!artillery_range) {
                // How far the cell lies beyond the road's verge, on the side where this kind
                // grows. The random limit below, from 0 to 0.36, keeps the border from looking
                // ruled.
                const double verge =
                    wheat ? wheat_distance(cell) - wheat_verge
                    : kind == FieldKind::ROADSIDE_MEADOW
                        ? -wheat_distance(cell) - Landscape::ROAD_VERGE
                        : std::fabs(v - Landscape::trail_center(cell.x, campaign)) - Landscape::ROAD_VERGE;
                if (verge < random.randf_range(0.0f, 0.36f)) continue;
                if (Landscape::bank_distance(cell, campaign) < 0.23) continue;
                // The reactive meadow stays left of the river, even though its widened rectangle
                // may reach across.
                if (kind == FieldKind::MEADOW && u > Landscape::river_center(cell.y)) continue;
            }
            const Vector2 point = Landscape::project(cell);
            if (_near_tree_base(point, feet)) continue;
            int frame = wheat ? random.randi_range(8, 11) : random.randi_range(0, 3);
            // Size follows density and edge growth, so thin borders also stand lower: a density of
            // 0.5 multiplies it by 0.79.
            float size =
                random.randf_range(1.02f, 1.27f) * float(0.58 + 0.42 * density) * float(0.42 + 0.58 * g);
            Color tint(1, 1, 1, 1);
            if (kind == FieldKind::ROADSIDE_MEADOW) {
                size *= float(0.79 + 0.46 * growth);
                const Color pale = Color::html("#d7e4af");
                const float t = float(growth);
                // Growth 0 gives the pale colour, 1 gives white, which leaves the picture's own
                // colours unchanged.
                tint = Color(pale.r + (1.0f - pale.r) * t, pale.g + (1.0f - pale.g) * t,
                             pale.b + (1.0f - pale.b) * t, 1.0f);
                // Multiplying two waves and keeping only the high values gathers flowers into
                // drifts. The chance runs from 1.2% outside them to 17% inside.
                const double flowering =
                    smooth(0.6, 0.95, std::sin(0.35 * u - 0.98 * v) * std::sin(0.74 * v));
                if (random.randf_range(0.0f, 1.0f) < float(0.012 + 0.158 * flowering)) {
                    frame = random.randi_range(15, 17);
                    // Resets the tint so the grass colour does not stain the flower picture.
                    tint = Color(1, 1, 1, 1);
                }
            }
            _add_clump(point, frames[size_t(frame)].art, material, size, random, tint);
        }
}

// Sows an oval patch inside the rectangle, densest in the middle. It uses meadow_material_
// directly, so make_materials must have run before.
void Foliage::_seed_flowers(const Rect2& area, RandomNumberGenerator& random,
                            const std::vector<PlantFrame>& frames, const std::vector<Vector2>& feet,
                            bool poppies) {
    const float spacing = poppies ? 0.44f : 0.68f;
    const int first = poppies ? POPPY_FRAME : WILDFLOWER_FRAME;
    const int columns = int(std::floor(area.size.x / spacing)), rows = int(std::floor(area.size.y / spacing));
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column) {
            const float du = random.randf_range(-0.2f, 0.2f), dv = random.randf_range(-0.2f, 0.2f);
            const Vector2 cell =
                area.position + Vector2(float(column) + 0.5f, float(row) + 0.5f) * spacing + Vector2(du, dv);
            // The small wave shifts the radius by up to 0.07, so the outline is not a perfect
            // ellipse.
            const double radius = rect_radius(cell, area) + 0.07 * std::sin(2.5 * cell.x + 1.4 * cell.y);
            // Out to radius 0.55 poppies fill 93% of the cells and wildflowers 24%; both fade to
            // nothing at 1.
            const double density = (1.0 - smooth(0.55, 1.0, radius)) * (poppies ? 0.93 : 0.24);
            if (random.randf_range(0.0f, 1.0f) > density) continue;
            // Keeps flowers 0.2 beyond the road's verge. The artillery range skips this test.
            if (!artillery_range && std::fabs(double(cell.y) - Landscape::trail_center(cell.x, campaign)) <
                                        Landscape::ROAD_VERGE + 0.2)
                continue;
            const Vector2 point = Landscape::project(cell);
            if (_near_tree_base(point, feet)) continue;
            // Size is drawn before frame. Swapping the two lines would change the whole patch.
            const float size = random.randf_range(0.87f, 1.18f);
            const int frame = first + random.randi_range(0, 2);
            _add_clump(point, frames[size_t(frame)].art, meadow_material_, size, random);
        }
}

// Uses its own generator and seed, so calling it does not disturb the draws of populate. The
// trees' feet are not recorded, and clumps already sown around them stay.
void Foliage::add_woodland() {
    RandomNumberGenerator random(WOODLAND_SEED);
    const TextureRef shadow = _shadow_texture();
    // Five columns by three rows make 15 sites. With jitter up to 0.65 each way, neighbours on the
    // 3-unit grid keep at least 1.7 between them along an axis.
    for (int u = -22; u <= -10; u += 3)
        for (int v = -16; v <= -10; v += 3) {
            const float cu = float(u) + random.randf_range(-0.65f, 0.65f);
            const float cv = float(v) + random.randf_range(-0.65f, 0.65f);
            const int variant = random.randi_range(0, 3);
            const float size = random.randf_range(0.6f, 0.83f);
            _add_tree(variant, shadow, Landscape::project({cu, cv}), size, true);
        }
    // The second grove has 3 by 4 = 12 sites. It continues with the same generator, so changes to
    // the first grove alter this one too.
    for (int u = -23; u <= -17; u += 3)
        for (int v = 7; v <= 16; v += 3) {
            const float cu = float(u) + random.randf_range(-0.55f, 0.55f);
            const float cv = float(v) + random.randf_range(-0.55f, 0.55f);
            const int variant = random.randi_range(0, 3);
            const float size = random.randf_range(0.67f, 0.91f);
            _add_tree(variant, shadow, Landscape::project({cu, cv}), size, true);
        }
}

}  // namespace qrv::flanders
