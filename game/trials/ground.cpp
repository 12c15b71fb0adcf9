/*
 * Lays out a trial's terrain in flat layout coordinates and projects it into world pixels. The
 * build step comes first: it makes the tiles, the art node, the rim walls and the scattered
 * patches, and polygons and trenches are ignored until the art node exists. Those two append world
 * points to the art node and ask for a redraw, and its _draw paints the stored lists. Flags are
 * children of the terrain that draw themselves, while sandbags and wire are scenes made by the
 * game's registry and added beside the terrain, so they need it to be in the tree.
 */
#include "game/trials/ground.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/physics/collision_shape2d.h"
#include "engine/physics/segment_shape2d.h"
#include "engine/physics/static_body2d.h"
#include "engine/scene/game.h"
#include "engine/scene/scene_registry.h"
#include "engine/scene/scene_tree.h"
#include "game/flanders/landscape.h"

namespace qrv::trials {

namespace {

// Dug earth: the churned spoil beside the cut, the dark floor, the lit upper lip and the sandbags
// of the parapet (mud and khaki ramps of the ground).
const Color SPOIL = Color::html("#656344");
const Color SPOIL_DARK = Color::html("#4a4630");
const Color FLOOR = Color::html("#2b1d12");
const Color FLOOR_SHADE = Color::html("#4a3220");
const Color LIP_LIGHT = Color::html("#a89c63");
const Color BAG = Color::html("#857a48");
const Color BAG_LIGHT = Color::html("#a89c63");
const Color BAG_SHADE = Color::html("#4f4a30");
const Color WOOD_DARK = Color::html("#3a2414");
const Color WOOD_LIGHT = Color::html("#7a4b28");

// Rounding to whole pixels keeps the small marks and the stacked strokes aligned with one another.
Vector2 shifted(Vector2 p, float dx, float dy) {
    return {std::round(p.x + dx), std::round(p.y + dy)};
}

// The shift is straight down the screen, not at right angles to the line, so a sloping trench
// keeps its lit and shaded sides.
std::vector<Vector2> offset_line(const std::vector<Vector2>& line, float dy) {
    std::vector<Vector2> out;
    out.reserve(line.size());
    for (Vector2 p : line) out.push_back(shifted(p, 0.0f, dy));
    return out;
}

}  // namespace

// ---------------------------------------------------------------- art layer

GroundArt::GroundArt() : Node2D("Art") {}

// Diamonds go first, so a patch or zone mark added after a trench still lies beneath it.
void GroundArt::_draw() {
    for (const Diamond& d : diamonds) draw_colored_polygon(std::span<const Vector2>(d.points), d.tint);
    for (const auto& line : trenches) draw_trench(line);
}

// Paints one trench from back to front: each stroke covers the middle of the ones before it and
// leaves their edges showing. Reordering the strokes would bury the floor under the spoil.
void GroundArt::draw_trench(const std::vector<Vector2>& line) {
    if (line.size() < 2) return;
    using Joint = CanvasDrawList::JointMode;
    using Cap = CanvasDrawList::CapMode;
    // Bevel joints keep the zigzag's corners from growing spikes at the wide strokes.
    auto stroke = [this](const std::vector<Vector2>& points, Color c, float width) {
        draw_polyline_styled(points, c, width, false, Joint::BEVEL, Cap::NONE, Cap::NONE, false);
    };
    // Spoil thrown up on both sides, heavier on the parapet (the upper, enemy-facing side).
    stroke(offset_line(line, -6.0f), SPOIL, 22.0f);
    stroke(offset_line(line, 5.0f), SPOIL, 14.0f);
    stroke(offset_line(line, -9.0f), SPOIL_DARK, 5.0f);
    // The cut itself, its shaded wall and its dark floor (light from the upper left).
    stroke(line, Color::html(Ground::TRENCH_COLOR), Ground::TRENCH_WIDTH);
    stroke(offset_line(line, 1.0f), FLOOR_SHADE, 9.0f);
    stroke(offset_line(line, 2.0f), FLOOR, 5.0f);
    // The lit lip of the far wall, and the rear lip's clods.
    stroke(offset_line(line, 7.0f), LIP_LIGHT, 1.0f);
    for (size_t i = 0; i + 1 < line.size(); ++i) {
        const Vector2 a = line[i], b = line[i + 1];
        // At least one clod per segment, which also keeps the division below from being by zero. A
        // plain 56-unit trench step projects to (56, 28), about 62.6 pixels long, and gets 4 clods
        // here and 7 bags further down.
        const int clods = std::max(1, int(a.distance_to(b) / 13.0f));
        for (int k = 0; k < clods; ++k) {
            // The scatter comes from the indices, not from a random generator, so every redraw
            // puts the clods in the same places. It runs from -3 to 3 sideways: for k = 1 in the
            // first segment, 5 % 7 - 3 = 2.
            const Vector2 at = shifted(a.lerp(b, (float(k) + 0.3f) / float(clods)), float((k * 5 + int(i) * 3) % 7) - 3.0f,
                                       9.0f + float((k + int(i)) % 3));
            draw_rect(Rect2(at, {2.0f, 1.0f}), SPOIL_DARK);
        }
    }
    // Sandbags along the parapet: two rows of small lumps with a lit top and a shaded foot.
    for (size_t i = 0; i + 1 < line.size(); ++i) {
        const Vector2 a = line[i], b = line[i + 1];
        const int bags = std::max(1, int(a.distance_to(b) / 8.0f));
        for (int k = 0; k < bags; ++k) {
            for (int tier = 0; tier < 2; ++tier) {
                // The lower row comes first and is shifted by half a bag, like brickwork. Each bag
                // is 3 pixels tall with its foot, so the tops at -10 and -13 set the upper row
                // directly on the lower one.
                const float stagger = tier == 0 ? 0.5f : 0.0f;
                const Vector2 at = a.lerp(b, (float(k) + stagger) / float(bags));
                const Vector2 top = shifted(at, -3.0f, tier == 0 ? -10.0f : -13.0f);
                draw_rect(Rect2(top + Vector2{0.0f, 2.0f}, {7.0f, 1.0f}), BAG_SHADE);
                draw_rect(Rect2(top, {7.0f, 2.0f}), BAG);
                draw_rect(Rect2(top, {3.0f, 1.0f}), BAG_LIGHT);
            }
        }
    }
}

// ---------------------------------------------------------------- flag

MarkerFlag::MarkerFlag(Vector2 foot, Color tint) : Node2D("Flag"), tint_(tint) {
    const Vector2 top = foot - Vector2{0.0f, POLE};
    points_ = {foot + Vector2{0.0f, 1.0f}, top, top + PENNANT};
    // With an absolute z index the flag's order does not depend on that of its parent.
    set_z_as_relative(false);
    set_z_index(Ground::FLAG_ORDER);
}

void MarkerFlag::_draw() {
    const Vector2 foot = points_[0], top = points_[1], tip = points_[2];
    // The contact shadow, the pole (lit on its left), the pennant with its shaded lower half and
    // a dark outline, so that it reads as cloth on a stick rather than a line.
    draw_rect(Rect2(foot + Vector2{-5.0f, -2.0f}, {11.0f, 3.0f}), Color(0.1f, 0.09f, 0.05f, 0.35f));
    draw_rect(Rect2(Vector2{top.x - 1.0f, top.y}, {3.0f, foot.y - top.y}), WOOD_DARK);
    draw_rect(Rect2(Vector2{top.x - 1.0f, top.y}, {1.0f, foot.y - top.y}), WOOD_LIGHT);
    const Vector2 low = top + Vector2{1.0f, 15.0f};
    const std::array<Vector2, 3> cloth = {top + Vector2{1.0f, 0.0f}, tip, low};
    // The shaded part starts 55% of the way down the hoist, 8.25 of its 15 pixels, and shares the
    // tip and the lower corner with the cloth it is painted over.
    const std::array<Vector2, 3> shade = {top.lerp(low, 0.55f) + Vector2{1.0f, 0.0f}, tip, low};
    draw_colored_polygon(std::span<const Vector2>(cloth), tint_);
    draw_colored_polygon(std::span<const Vector2>(shade), tint_.darkened(0.22f));
    // The first point is repeated at the end because a polyline does not close itself.
    const std::array<Vector2, 4> outline = {top + Vector2{1.0f, 0.0f}, tip, low, top + Vector2{1.0f, 0.0f}};
    draw_polyline(outline, tint_.darkened(0.6f), 1.0f);
    draw_rect(Rect2(top + Vector2{-2.0f, -2.0f}, {5.0f, 2.0f}), WOOD_LIGHT);
}

// ---------------------------------------------------------------- ground

Ground::Ground() : Node2D("Terrain") {}

// The order runs around the rectangle, and the rim relies on this when it joins neighbouring
// corners. Around the origin with half size (10, 10) the result is (-20, 0), (0, -10), (20, 0),
// (0, 10): twice as wide as it is high.
std::array<Vector2, 4> Ground::corners(Vector2 c, Vector2 h) {
    return {project(c + Vector2{-h.x, -h.y}), project(c + Vector2{h.x, -h.y}), project(c + Vector2{h.x, h.y}),
            project(c + Vector2{-h.x, h.y})};
}

// The width is a half width, measured to both sides of the center. For width 100 about 0 the
// points lie at -100, -44, 12 and 68 with depth offsets 0, 7, 7 and -6, and then at 100 on the
// plain depth. A width of 0 leaves just the end point, which is too short to be drawn.
std::vector<Vector2> Ground::trench_points(float depth, float width, float center) {
    std::vector<Vector2> points;
    const float from = std::round(center - width), to = std::round(center + width);
    int k = 0;
    // The strict comparison avoids a doubled point when a step lands exactly on the end, since the
    // end is added separately.
    for (float across = from; across < to; across += TRENCH_STEP, ++k)
        points.push_back({depth + TRENCH_ZIGZAG[size_t(k % 6)], across});
    points.push_back({depth, center + width});
    return points;
}

void Ground::build(bool arcade, bool open_meadow) {
    const bool short_field = arcade || open_meadow;
    (void)flanders::Landscape::build_ground(*this, false, short_field ? SHORT_FIELD_END : -1.0, short_field, true);
    art = add_child(std::make_unique<GroundArt>());
    art->set_z_index(ART_ORDER);
    walls = add_child(std::make_unique<StaticBody2D>());
    walls->set_name("Walls");
    walls->set_collision_layer(RIM_LAYER);
    // The walls look for nothing themselves; other bodies run into them through the layer set
    // above.
    walls->set_collision_mask(0);
    // A fixed seed gives the same patches on every build. The generator is public, so a draw
    // inserted before the patch loop, or a changed order of draws within it, would move them all.
    random.set_seed(PATCH_SEED);
    // The arcade ground still has its art node and an empty wall body, so trenches and marks work
    // there too.
    if (arcade) return;

    const Rect2 area = open_meadow ? OPEN_MEADOW_AREA : BOUNDS;
    const std::array<Vector2, 4> rim = corners(area.get_center(), area.size * 0.5f);
    for (size_t i = 0; i < rim.size(); ++i) {
        auto segment = std::make_shared<SegmentShape2D>();
        segment->set_a(rim[i]);
        // The modulo joins the last corner to the first and closes the ring.
        segment->set_b(rim[(i + 1) % rim.size()]);
        auto* shape = walls->add_child(std::make_unique<CollisionShape2D>());
        shape->set_shape(std::move(segment));
    }
    for (int i = 0; i < PATCH_COUNT; ++i) {
        const float x = random.randf_range(-PATCH_REACH, PATCH_REACH);
        const float y = random.randf_range(-PATCH_REACH, PATCH_REACH);
        const float radius = random.randf_range(PATCH_RADIUS_MIN, PATCH_RADIUS_MAX);
        // Patches are longer in depth than across. The largest reaches 690 + 1.5 * 28 = 732, just
        // inside the 735 of BOUNDS.
        polygon({x, y}, {1.5f * radius, radius}, PATCH_TINT);
    }
}

void Ground::polygon(Vector2 center, Vector2 half, Color tint) {
    // Before the build there is no art node, and the shape is dropped rather than kept for later.
    if (!art) return;
    art->diamonds.push_back({corners(center, half), tint});
    art->queue_redraw();
}

void Ground::trench(float depth, float width, float center) {
    if (!art) return;
    std::vector<Vector2> line;
    for (Vector2 p : trench_points(depth, width, center)) line.push_back(project(p));
    art->trenches.push_back(std::move(line));
    art->queue_redraw();
}

// The flag does not depend on the art node, so without a build the exit would get its flag but no
// ground mark.
void Ground::mark_exit(Vector2 at) {
    polygon(at, EXIT_HALF, Color::html(EXIT_COLOR));
    mark_flag(at, Color::html(EXIT_FLAG));
}

MarkerFlag* Ground::mark_flag(Vector2 at, Color tint) {
    return add_child(std::make_unique<MarkerFlag>(project(at), tint));
}

// The returned pointer does not own the prop; the terrain's parent does. A missing parent, game or
// scene is logged, while a scene whose root is not a Node2D is destroyed on return without a
// message.
Node2D* Ground::place_prop(const char* scene, Vector2 layout_point, bool mirrored) {
    Node* parent = get_parent();
    SceneTree* tree = get_tree();
    Game* game = tree ? tree->game() : nullptr;
    if (!parent || !game || !game->registry().has_scene(scene)) {
        log_warning("Trials ground: no scene \"%s\" to place", scene);
        return nullptr;
    }
    std::unique_ptr<Node> made = game->registry().instantiate(scene, *game);
    auto* prop = dynamic_cast<Node2D*>(made.get());
    if (!prop) return nullptr;
    // Position and scale are set before the prop joins the parent, so it never appears there at
    // the origin.
    prop->set_position(project(layout_point));
    // Flipping x swaps the two layout directions on the screen: depth runs along (1, -0.5) and
    // across along (1, 0.5), so a prop aligned with one becomes aligned with the other.
    if (mirrored) prop->set_scale({-1.0f, 1.0f});
    parent->add_child(std::move(made));
    return prop;
}

Node2D* Ground::sandbags(Vector2 at, bool along_front) {
    return place_prop(SANDBAGS, at, !along_front);
}

Node2D* Ground::wire(float depth, float across, bool wide, bool along_front) {
    // The shift changes sign together with the mirroring. For depth 200 and across 50 the default
    // places a mirrored prop at (200, 150), and along the front a plain one at (200, -50).
    const Vector2 at{depth, along_front ? across - WIRE_SHIFT : across + WIRE_SHIFT};
    return place_prop(wide ? WIDE_WIRE : WIRE, at, !along_front);
}

}  // namespace qrv::trials
