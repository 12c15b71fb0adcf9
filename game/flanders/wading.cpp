/*
 * Each frame `step` measures the depth under every unit in the friendly and hostile groups,
 * dresses those in water through `wet` and restores through `dry` those that have left it.
 * `swimmers_` carries the units and their depths from one step to the next, and `_draw` reads it
 * to place the ripples. Depth is a share from 0 for dry to 1 for deepest, from which speeds and
 * the waterline height are derived. The hooks for depth, sprites and height are optional, but
 * without `measure_depth` every unit counts as dry.
 */
#include "game/flanders/wading.h"

#include <cmath>

#include "engine/physics/character_body2d.h"
#include "engine/render/shader.h"
#include "engine/render/shader_material.h"
#include "engine/render/sprite2d.h"
#include "engine/scene/scene_tree.h"
#include "game/combat/battle_groups.h"
#include "game/combat/hit_receiver.h"
#include "game/flanders/flanders_shaders.h"
#include "game/flanders/landscape.h"
#include "game/models/campaign_infantry_art.h"

namespace qrv::flanders {

namespace {

constexpr double PI = 3.14159265358979323846;

double lerp(double a, double b, double t) { return a + (b - a) * t; }

bool is_downed(const CharacterBody2D& unit) {
    const auto* receiver = dynamic_cast<const combat::HitReceiver*>(&unit);
    return receiver && receiver->is_downed();
}

// Matching by shader name lets `wet` and `dry` leave sprites with some other material alone.
bool is_waterline(const MaterialRef& material) {
    return material && material->get_shader() && material->get_shader()->get_name() == Wading::WATERLINE;
}

void set_shadow_visible(CharacterBody2D& unit, bool visible) {
    if (auto* shadow = unit.get_node_as<CanvasItem>("Shadow")) shadow->set_visible(visible);
}

}  // namespace

Wading::Wading() {
    set_name("Wading");
    set_z_index(-1);
}

double Wading::depth(Vector2 at) {
    const Vector2 cell = Landscape::cell_at(at);
    // Only one river is measured per point; the split lies at half of `SECOND_RIVER`.
    const int river = double(cell.x) > Landscape::SECOND_RIVER * 0.5 ? 1 : 0;
    return depth_in_river(cell, river);
}

double Wading::depth_in_river(Vector2 cell, int river, double width_scale) {
    if (!std::isfinite(width_scale) || width_scale <= 0.0) return 0.0;
    const double u = cell.x, v = cell.y;
    if (!std::isfinite(u) || !std::isfinite(v)) return 0.0;
    // Units on the bridge stay dry. The deck's reach grows with `width_scale` like the water does,
    // plus 0.93 cells past each bank.
    if (std::abs(v - Landscape::BRIDGE_V) <= Landscape::HALF_DECK &&
        std::abs(u - double(Landscape::crossing(river).x)) <=
            Landscape::half_width(Landscape::BRIDGE_V, river) * width_scale + 0.93)
        return 0.0;
    const double half = Landscape::half_width(v, river) * width_scale;
    if (!(half > 0.0)) return 0.0;
    // 0 at the middle of the river and 1 at the bank. Full depth holds up to 0.12, and 0.56,
    // halfway down the slope, gives a depth of 0.5.
    const double edge = std::abs(u - Landscape::river_center(v, river)) / half;
    return 1.0 - Landscape::smoothstep(0.12, 1.0, edge);
}

// Speed drops at once from 1.0 to about 0.52 on entering the water, then falls to 0.23 at full
// depth; depth 0.5 gives 0.375.
double Wading::speed(Vector2 at) {
    const double d = depth(at);
    return d > 0.0 ? lerp(0.52, 0.23, d) : 1.0;
}

double Wading::shallows_speed(double d) { return d > 0.0 ? lerp(0.8, 0.54, d) : 1.0; }

double Wading::water_height(double d) { return lerp(9.0, 26.0, d); }

std::vector<Node*> Wading::sprites_of(CharacterBody2D& unit) const {
    if (water_sprites) return water_sprites(unit);
    if (Node* art = unit.get_node_or_null("Artwork")) return art->get_children();
    return {};
}

void Wading::wet(CharacterBody2D& unit, double d) {
    set_shadow_visible(unit, false);
    for (Node* node : sprites_of(unit)) {
        if (auto* infantry = dynamic_cast<models::campaign_infantry_art*>(node)) {
            infantry->set_water_depth(water_height(d));
            continue;
        }
        auto* sprite = dynamic_cast<Sprite2D*>(node);
        if (!sprite) continue;
        if (!sprite->get_material()) {
            std::shared_ptr<Shader> shader = FlandersShaders::get(*this, WATERLINE);
            if (!shader) continue;  // unreadable: the unit wades without a waterline
            // Each sprite gets its own material because `water_y` differs from unit to unit.
            sprite->set_material(ShaderMaterial::create(std::move(shader)));
        }
        if (!is_waterline(sprite->get_material())) continue;
        const double h = submerged_height ? submerged_height(unit, d) : water_height(d);
        if (!std::isfinite(h)) continue;
        // The line is a global y above the unit's origin, so it must be set again on every step as
        // the unit moves. A unit at y 400 and depth 0.5 gets 400 - 17.5 = 382.5.
        sprite->get_material()->set_shader_parameter("water_y", double(unit.get_global_position().y) - h);
    }
}

void Wading::dry(CharacterBody2D& unit) {
    set_shadow_visible(unit, true);
    for (Node* node : sprites_of(unit)) {
        if (auto* infantry = dynamic_cast<models::campaign_infantry_art*>(node)) {
            infantry->set_water_depth(0.0);
            continue;
        }
        auto* sprite = dynamic_cast<Sprite2D*>(node);
        if (sprite && is_waterline(sprite->get_material())) sprite->set_material(nullptr);
    }
}

void Wading::step(double delta) {
    if (std::isfinite(delta) && delta > 0.0) ripple_time_ += delta;
    std::map<ObjectId, double> wet_now;
    if (SceneTree* tree = get_tree()) {
        for (const char* group : {combat::groups::FRIENDLY, combat::groups::HOSTILE}) {
            for (Node* node : tree->get_nodes_in_group(group)) {
                auto* unit = dynamic_cast<CharacterBody2D*>(node);
                if (!unit || wet_now.count(unit->get_instance_id())) continue;
                // A downed unit is left out of the new table, so the pass below dries it unless
                // `keep_downed_submerged` is set.
                if (is_downed(*unit) && !keep_downed_submerged) continue;
                const double d = measure_depth ? measure_depth(unit->get_global_position()) : 0.0;
                if (!(d > 0.0) || !std::isfinite(d)) continue;
                wet_now.emplace(unit->get_instance_id(), d);
                wet(*unit, d);
            }
        }
    }
    // `swimmers_` still holds the previous step here, so whoever is missing from `wet_now` has
    // just left the water. Replacing the table before this loop would leave them with hidden
    // shadows and a waterline.
    for (const auto& [id, d] : swimmers_) {
        if (wet_now.count(id)) continue;
        // A unit freed while wading is gone from the table and skipped.
        if (auto* unit = ObjectDB::get_as<CharacterBody2D>(id)) dry(*unit);
    }
    // The old table counts too: one more redraw is needed after the last unit leaves, to clear its
    // ripples.
    if (!wet_now.empty() || !swimmers_.empty()) queue_redraw();
    swimmers_ = std::move(wet_now);
}

void Wading::_process(double delta) { step(delta); }

void Wading::_draw() {
    for (const auto& [id, d] : swimmers_) {
        auto* unit = ObjectDB::get_as<CharacterBody2D>(id);
        if (!unit || is_downed(*unit)) continue;
        const Vector2 centre = to_local(unit->get_global_position()) - Vector2(0.0f, float(water_height(d)));
        for (int i = 0; i < 2; ++i) {
            // Two rings run half a cycle apart, each lasting 0.5 seconds. At time 0.3 the pulses
            // are 0.6 and 0.1, so the first ring has radius 16.8 and is fainter than the second.
            double pulse = std::fmod(ripple_time_ * 2.0 + i * 0.5, 1.0);
            if (pulse < 0.0) pulse += 1.0;
            draw_set_transform(centre + Vector2(0.0f, float(2.0 + 3.0 * pulse)), 0.0f, {1.0f, 0.31f});
            draw_arc({0.0f, 0.0f}, float(9.0 + 13.0 * pulse), 0.12f, float(0.95 * PI), 14,
                     Color(0.7f, 0.9f, 0.83f, float((1.0 - pulse) * 0.62)), 1.5f, true);
        }
    }
    draw_set_transform({0.0f, 0.0f});
}

}  // namespace qrv::flanders
