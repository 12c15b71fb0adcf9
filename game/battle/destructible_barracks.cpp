/*
 * Runs a building that loses whole points of health until it falls and is replaced by a heap of
 * boards. Direct hits, blasts and health reported by the host all pass through receive_damage,
 * which calls collapse when nothing is left. The parts made in make() are found again by name, and
 * most lookups tolerate a missing one. Drawing has two states, a health bar while the building
 * stands damaged and rubble once it is destroyed, and per-frame processing runs only while the
 * chips of the collapse are in the air.
 */
#include "game/battle/destructible_barracks.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/random_number_generator.h"
#include "engine/physics/area2d.h"
#include "engine/physics/collision_polygon2d.h"
#include "engine/render/sprite2d.h"
#include "engine/scene/scene_registry.h"
#include "engine/scene/tween.h"
#include "game/battle/barracks_spawn_marker.h"
#include "game/battle/blast_outline.h"
#include "game/battle/prop_parts.h"
#include "game/battle/wood_debris.h"

namespace qrv::battle {

namespace {

constexpr Color HIT_TINT{1.42f, 1.13f, 0.9f, 1.0f};
constexpr float FLASH_TIME = 0.16f;
// The seed is fixed for each style, so the same footprint gives the same heap at every collapse,
// while the styles differ from one another.
constexpr uint64_t RUBBLE_SEED = 62432;
constexpr uint64_t RUBBLE_SEED_STEP = 907;

// The ground outline every scene shares: a diamond of the ground's 2:1 grid, corners in order
// around it (left, top, right, bottom).
const std::vector<Vector2> FOOTPRINT = {{-100.0f, 2.0f}, {-4.0f, -46.0f}, {100.0f, 2.0f}, {4.0f, 50.0f}};

// WOOD leaves the switch and shares the final return with any value outside the enum, so the
// result is never null.
const char* picture_of(destructible_barracks::MaterialStyle style) {
    switch (style) {
        case destructible_barracks::MaterialStyle::BRICK: return destructible_barracks::BRICK_PICTURE;
        case destructible_barracks::MaterialStyle::IRON: return destructible_barracks::IRON_PICTURE;
        case destructible_barracks::MaterialStyle::WOOD: break;
    }
    return destructible_barracks::FIELD_PICTURE;
}

}  // namespace

destructible_barracks::destructible_barracks() { set_name("Barracks"); }

destructible_barracks::~destructible_barracks() = default;

// The shadow is added before the artwork so that it draws beneath it. Health and the spawn marker
// are not set up here but on entering the tree, which leaves the caller time to change max_health
// or roof_mount.
std::unique_ptr<destructible_barracks> destructible_barracks::make(MaterialStyle style) {
    auto b = std::make_unique<destructible_barracks>();
    b->material_style = style;
    b->set_collision_layer(1);
    b->set_collision_mask(0);
    b->add_to_group(GROUP);
    PropParts::add_picture(*b, "Shadow", SHADOW_PICTURE, SHADOW_ORIGIN);
    auto* footprint = b->make_child<CollisionPolygon2D>(FOOTPRINT);
    footprint->set_name("Footprint");
    // Shots are aimed at the visible walls, not at the ground outline: this box reaches from 150
    // above the origin to 10 below it, while the footprint spans only -46 to 50.
    PropParts::add_aim_target(*b, Rect2(-92.0f, -150.0f, 184.0f, 160.0f));
    PropParts::add_picture(*b, "Artwork", picture_of(style), PICTURE_ORIGIN);
    auto* door = b->make_child<Node2D>();
    door->set_name("Doorway");
    door->set_position({40.0f, 34.0f});
    auto* rally = b->make_child<Node2D>();
    rally->set_name("Rally");
    rally->set_position({-30.0f, 110.0f});
    b->set_process(false);
    return b;
}

void destructible_barracks::register_scenes(SceneRegistry& registry) {
    const std::pair<const char*, MaterialStyle> scenes[] = {
        {FIELD_SCENE, MaterialStyle::WOOD}, {BRICK_SCENE, MaterialStyle::BRICK}, {IRON_SCENE, MaterialStyle::IRON}};
    // Not a structured binding: the web build's clang 14 cannot capture one.
    for (const auto& scene : scenes) {
        // Captured by value, since the factory outlives both this loop and the array.
        const MaterialStyle style = scene.second;
        registry.set_scene(scene.first, [style](Game&) -> std::unique_ptr<Node> { return make(style); });
    }
}

void destructible_barracks::_enter_tree() {
    // A building moved to another parent keeps its damage and its one flag.
    if (entered_) return;
    entered_ = true;
    // A maximum of zero or less still gives one point, so the building stands until it is hit.
    health = std::max(max_health, 1);
    auto flag = barracks_spawn_marker::make();
    flag->set_name("SpawnMarker");
    flag->set_position(roof_mount);
    spawn_marker = add_child(std::move(flag));
    // A building that collapsed before it entered the tree had no marker to hide at the time.
    if (destroyed) spawn_marker->hide();
}

void destructible_barracks::hide_spawn_marker() {
    if (spawn_marker) spawn_marker->hide();
}

void destructible_barracks::take_hit(float damage, bool) { receive_damage(PropParts::whole_hits(damage)); }

// Damage of zero or less is ignored, so this can never heal, and health stops at zero however
// large the hit. The hit that brings it to zero goes straight to collapse without a flash.
void destructible_barracks::receive_damage(int damage) {
    if (destroyed || damage <= 0) return;
    health = std::max(0, health - damage);
    if (health == 0) {
        collapse();
        return;
    }
    if (auto* art = get_node_as<CanvasItem>("Artwork")) {
        // The picture darkens with the damage: full health gives 1.0, half gives 0.87, and the
        // value stays above 0.74 because zero health never gets here.
        float grey = 0.74f + 0.26f * float(health) / float(std::max(max_health, 1));
        PropParts::flash(*this, *art, HIT_TINT, grey, FLASH_TIME, hit_flash);
    }
    queue_redraw();
}

// Follows the host downward only. With 10 points left, a report of 7 deals 3 damage, 12 changes
// nothing, and -2 counts as 0 and brings the building down. Using receive_damage gives the same
// flash and collapse as a local hit.
void destructible_barracks::apply_health(int host_health) {
    if (host_health < health) receive_damage(health - std::max(host_health, 0));
}

// A centre inside the outline deals full damage whatever the radius, so the NaN test has to come
// first; the distance comparisons alone would not stop that case.
void destructible_barracks::receive_blast(Vector2 center, Vector2 blast_scale, float radius, float core_radius) {
    if (destroyed || std::isnan(radius) || std::isnan(core_radius)) return;
    auto* footprint = get_node_as<CollisionPolygon2D>("Footprint");
    if (!footprint) return;
    std::vector<Vector2> outline = PropParts::world_outline(*footprint);
    BlastOutline where = BlastOutline::measure(outline, center, blast_scale);
    if (where.inside) {
        receive_damage(BLAST_DAMAGE);
    } else if (where.distance <= radius) {
        // Beyond the core the damage is halved and rounded up, so 3 would become 2 and 1 would
        // stay 1.
        receive_damage(where.distance <= core_radius ? BLAST_DAMAGE : (BLAST_DAMAGE + 1) / 2);
    }
}

// Corners must come in order around the outline, since the boards are spread over the
// parallelogram spanned by the edges from corner 0 to corners 1 and 3. Halfway along both edges of
// the shared footprint gives (-100, 2) + (48, -24) + (52, 24) = (0, 2), its middle. Fewer than
// four corners give no boards.
std::vector<destructible_barracks::Board> destructible_barracks::make_rubble(std::span<const Vector2> corners,
                                                                              MaterialStyle style) {
    std::vector<Board> boards;
    if (corners.size() < 4) return boards;
    const Vector2 p0 = corners[0], p1 = corners[1], p3 = corners[3];
    RandomNumberGenerator random(RUBBLE_SEED + RUBBLE_SEED_STEP * uint64_t(style));
    boards.reserve(BOARD_COUNT);
    for (int i = 0; i < BOARD_COUNT; ++i) {
        Board b;
        // Each random call advances the one sequence, so adding, removing or reordering a draw
        // changes every board after it.
        Vector2 along = (p1 - p0) * random.randf_range(0.04f, 0.96f);
        Vector2 across = (p3 - p0) * random.randf_range(0.04f, 0.96f);
        b.center = (p0 + along + across).round();
        // Boards 1, 4, 7 and so on lean the other way. The jitter is smaller than the lean, so it
        // never turns a board to the opposite side.
        b.angle = (i % 3 == 1 ? -0.46f : 0.46f) + random.randf_range(-0.24f, 0.24f);
        b.length = float(i < LONG_BOARDS ? random.randi_range(25, 52) : random.randi_range(10, 21));
        b.width = float(random.randi_range(4, 7));
        b.color = WoodDebris::COLORS[size_t(random.randi_range(0, 3))];
        boards.push_back(b);
    }
    // Boards nearer the viewer are drawn later and cover those behind; equal rows keep the order
    // they were made in.
    std::stable_sort(boards.begin(), boards.end(), [](const Board& a, const Board& b) { return a.center.y < b.center.y; });
    return boards;
}

void destructible_barracks::collapse() {
    if (destroyed) return;
    // Set before anything else, so a hit or a second call arriving during the collapse returns at
    // once and the signal is sent a single time.
    destroyed = true;
    health = 0;
    // A flash still running would go on tinting the picture that is hidden next.
    if (hit_flash) hit_flash->kill();
    hit_flash.reset();
    if (auto* art = get_node_as<CanvasItem>("Artwork")) art->hide();
    hide_spawn_marker();
    if (auto* shadow = get_node_as<CanvasItem>("Shadow")) {
        Color c = shadow->get_modulate();
        c.a = RUBBLE_SHADOW;
        shadow->set_modulate(c);
    }
    // Damage can arrive in the middle of a physics step, so inside the tree the layers are cleared
    // after it; until then the building still blocks. Outside the tree there is no step to wait
    // for.
    auto off = [this] {
        set_collision_layer(0);
        if (auto* aim = get_node_as<Area2D>("AimTarget")) aim->set_collision_layer(0);
    };
    if (is_inside_tree())
        set_deferred_after_physics(off);
    else
        off();
    std::vector<Vector2> corners;
    if (auto* footprint = get_node_as<CollisionPolygon2D>("Footprint")) corners = footprint->get_polygon();
    // The midpoint of the left and right corners, (0, 2) for the shared footprint, in the
    // footprint's own frame.
    if (corners.size() >= 4) blast_center = (corners[0] + corners[2]) * 0.5f;
    rubble = make_rubble(corners, material_style);
    break_age = 0.0f;
    set_process(true);
    queue_redraw();
    Vector2 world_center = blast_center;
    if (auto* footprint = get_node_as<Node2D>("Footprint"))
        world_center = is_inside_tree() ? footprint->to_global(blast_center) : footprint->get_transform().xform(blast_center);
    // Sent last, so listeners find the rubble, the health and the hidden marker already settled.
    demolished.emit(world_center);
}

void destructible_barracks::_process(double delta) {
    if (!std::isfinite(delta) || delta < 0.0) return;
    break_age += float(delta);
    // The redraw below must still follow on this last frame, as it is the one that paints the heap
    // without chips.
    if (break_age >= CHIP_LIFE) set_process(false);
    queue_redraw();
}

void destructible_barracks::_draw() {
    if (destroyed) {
        // The rubble lies in the footprint's frame (the building's own unless the scene moved it).
        Vector2 shift;
        if (auto* footprint = get_node_as<Node2D>("Footprint")) shift = footprint->get_position();
        for (const Board& b : rubble) {
            // A board is drawn from one end, so its centre is moved back by half its length:
            // centre (0, 2), angle 0 and length 40 start at (-20, 2).
            Vector2 tip = (shift + b.center - Vector2::from_angle(b.angle) * (b.length * 0.5f)).round();
            WoodDebris::draw_board(*this, tip, b.angle, b.length, b.width, b.color);
        }
        if (break_age < CHIP_LIFE) {
            const float t = break_age / CHIP_LIFE;
            for (int i = 0; i < CHIP_COUNT; ++i) {
                // Successive chips are about 137.5 degrees apart, which scatters them all round
                // without repeating a direction.
                const float a = 2.39996f * float(i);
                Vector2 offset = Vector2(std::cos(a), 0.52f * std::sin(a)) * (48.0f + 3.0f * float(i));
                // Negative y is up. Each chip starts 34 above its ground point, and the sine adds
                // an arc that is zero at both ends, so the lift is back to zero when t reaches 1.
                float lift = -34.0f * (1.0f - t) - std::sin(std::numbers::pi_v<float> * t) * (16.0f + 1.4f * float(i));
                Vector2 at = (shift + blast_center + offset * t + Vector2(0.0f, lift)).round();
                draw_set_transform(at, a + 2.0f * t);
                Color c = WoodDebris::COLORS[size_t(i % 4)];
                // Fades slowly at first: at half time a chip still has three quarters of its
                // opacity.
                c.a *= 1.0f - t * t;
                draw_rect(Rect2(-4.0f, -1.0f, 7.0f + float(i % 6), 3.0f), c);
            }
        }
        draw_set_transform({}, 0.0f);
        return;
    }
    if (health >= max_health) return;
    draw_rect(health_bar, Color::html("#392921"));
    Rect2 inner = health_bar.grow(-1.0f);
    draw_rect(inner, Color::html("#654332"));
    Rect2 left = health_bar;
    left.size.x = health_bar.size.x * float(health) / float(std::max(max_health, 1));
    draw_rect(left, Color::html("#e9a362"));
}

}  // namespace qrv::battle
