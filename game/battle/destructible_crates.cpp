/*
 * Builds the crate stack and takes it from its first hit to the boards left on the ground. Hits
 * lower `hits_left`, a blast either does the same or breaks the stack outright, and both routes
 * end in `break_apart`, whose work is done once per stack. From then on `_draw` paints the debris
 * in place of the hidden picture, and `_process` runs only while the chips fly. The children are
 * looked up by the names `make` gives them, so the two must agree.
 */
#include "game/battle/destructible_crates.h"

#include <cmath>
#include <numbers>

#include "engine/physics/area2d.h"
#include "engine/physics/collision_polygon2d.h"
#include "engine/render/sprite2d.h"
#include "engine/scene/tween.h"
#include "game/battle/blast_outline.h"
#include "game/battle/prop_parts.h"
#include "game/battle/wood_debris.h"

namespace qrv::battle {

namespace {

constexpr Color FLASH_TINT{1.62f, 1.3f, 0.95f, 1.0f};

}  // namespace

destructible_crates::destructible_crates() {
    set_name("Crates");
}

destructible_crates::~destructible_crates() = default;

std::unique_ptr<destructible_crates> destructible_crates::make() {
    auto crates = std::make_unique<destructible_crates>();
    crates->set_collision_layer(1);
    crates->set_collision_mask(0);
    crates->add_to_group(GROUP);
    PropParts::add_picture(*crates, "ContactShadow", SHADOW, SHADOW_ORIGIN);
    // The stack's ground outline: a diamond of the ground's 2:1 grid under the crates.
    auto* footprint = crates->make_child<CollisionPolygon2D>(
        std::vector<Vector2>{{-30.0f, 0.0f}, {0.0f, -15.0f}, {30.0f, 0.0f}, {0.0f, 15.0f}});
    footprint->set_name("Footprint");
    PropParts::add_aim_target(*crates, Rect2(-26.0f, -46.0f, 52.0f, 52.0f));
    PropParts::add_picture(*crates, "Artwork", PICTURE, PICTURE_ORIGIN);
    crates->set_process(false);
    return crates;
}

void destructible_crates::take_hit(float damage, bool) {
    if (destroyed) return;
    hits_left = std::max(0, hits_left - PropParts::whole_hits(damage));
    if (hits_left == 0) {
        break_apart();
        return;
    }
    auto* art = get_node_as<CanvasItem>("Artwork");
    if (!art) return;
    // The level handed to the flash drops with the damage: 0.93 with three hits left, 0.88 with
    // two, 0.83 with one.
    PropParts::flash(*this, *art, FLASH_TINT, 0.78f + 0.05f * float(hits_left), FLASH_TIME, hit_flash);
}

void destructible_crates::receive_blast(Vector2 center, Vector2 blast_scale, float radius, float core_radius) {
    // NaN fails every comparison below, so a NaN core would quietly turn a close blast into two
    // hits. An infinite core passes, and then the radius alone decides.
    if (destroyed || std::isnan(radius) || std::isnan(core_radius)) return;
    auto* footprint = get_node_as<CollisionPolygon2D>("Footprint");
    if (!footprint) return;
    // The outline where it lies in the world: a scaled or turned stack is blasted by its own outline.
    std::vector<Vector2> outline;
    const Transform2D to_world = footprint->get_global_transform();
    for (Vector2 p : footprint->get_polygon()) outline.push_back(to_world.xform(p));
    BlastOutline where = BlastOutline::measure(outline, center, blast_scale);
    // With a core of 20 and a radius of 60, an outline 15 away breaks, one 40 away takes two hits
    // and one 70 away nothing. A center inside the outline breaks the stack whatever the radius.
    if (where.inside || (where.distance <= core_radius && where.distance <= radius)) {
        break_apart();
    } else if (where.distance <= radius) {
        receive_hit(2.0f);
    }
}

void destructible_crates::break_apart() {
    if (destroyed) return;
    // Set before the signal goes out, so a listener whose own blast reaches this stack again stops
    // at the guard above.
    destroyed = true;
    hits_left = 0;
    if (hit_flash) hit_flash->kill();
    hit_flash.reset();
    if (auto* art = get_node_as<CanvasItem>("Artwork")) art->hide();
    if (auto* shadow = get_node_as<CanvasItem>("ContactShadow")) {
        Color c = shadow->get_modulate();
        c.a = 0.5f;
        shadow->set_modulate(c);
    }
    auto off = [this] {
        set_collision_layer(0);
        if (auto* aim = get_node_as<Area2D>("AimTarget")) aim->set_collision_layer(0);
    };
    // A hit may arrive while physics is still using the bodies, so inside the tree the layers are
    // cleared later. Until then the body can still be struck, and `destroyed` turns those hits
    // away.
    if (is_inside_tree()) {
        set_deferred_after_physics(off);
    } else {
        off();
    }
    break_age = 0.0f;
    set_process(true);
    queue_redraw();
    broken.emit(get_global_position());
}

void destructible_crates::_process(double delta) {
    // A NaN added to the age would never compare as past CHIP_LIFE, and processing would go on for
    // good.
    if (!std::isfinite(delta) || delta < 0.0) return;
    break_age += float(delta);
    if (break_age >= CHIP_LIFE) set_process(false);
    // Also asked for on the last step, so that the final picture is painted without chips.
    queue_redraw();
}

void destructible_crates::_draw() {
    if (!destroyed) return;
    for (size_t i = 0; i < PLANKS.size(); ++i) {
        const Plank& p = PLANKS[i];
        const float angle = i % 3 == 1 ? -0.46f : 0.46f;
        WoodDebris::draw_board(*this, {p.x, p.y}, angle, p.length, p.width, WoodDebris::COLORS[i % 4]);
    }
    if (break_age < CHIP_LIFE) {
        const float t = break_age / CHIP_LIFE;
        for (int i = 0; i < 12; ++i) {
            // Steps of the golden angle, about 137.5 degrees, scatter the chips all round without
            // lining them up.
            const float a = 2.39996f * float(i);
            Vector2 spread = Vector2(std::cos(a), 0.55f * std::sin(a)) * ((20.0f + 2.0f * float(i)) * t);
            // Up is negative: chip 0 starts at -27, is at -26 halfway (-27 - 12 + 13) and ends at
            // -1, near the ground.
            Vector2 at = spread + Vector2(0.0f, -27.0f - std::sin(std::numbers::pi_v<float> * t) * (12.0f + 2.0f * float(i)) +
                                                    26.0f * t);
            draw_set_transform(at.round(), a + 2.0f * t);
            Color c = WoodDebris::COLORS[size_t(i % 4)];
            c.a *= 1.0f - t * t;
            draw_rect(Rect2(-3.0f, -1.0f, 6.0f + float(i % 3), 3.0f), c);
        }
    }
    draw_set_transform({}, 0.0f);
}

}  // namespace qrv::battle
