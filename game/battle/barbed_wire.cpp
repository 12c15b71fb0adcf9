/*
 * Builds a wire section as a static body with a footprint polygon and a picture, and ruins it when
 * a blast reaches that footprint. receive_blast() measures the blast against the outline and sets
 * `destroyed` at once; inside the tree the layer, picture and signal follow in a deferred step. A
 * section already marked destroyed gets its ruined look again in _enter_tree().
 */
#include "game/battle/barbed_wire.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/collision_polygon2d.h"
#include "engine/render/sprite2d.h"
#include "game/battle/blast_outline.h"
#include "game/battle/prop_parts.h"
#include "game/rig/rig_pictures.h"
#include "game/shell/core/arena.h"

namespace qrv::battle {

namespace {

using shell::Arena;

// Two depths exist: 3 or more gives 3, and everything else, 2 and negative numbers included, gives
// 1.
int clamp_rows(int rows) {
    return rows >= 3 ? 3 : 1;
}

Vector2 layout_offset_to_world(Vector2 d) {
    return Arena::to_world(Arena::ORIGIN + d) - Arena::ORIGIN;
}

}  // namespace

std::vector<Vector2> barbed_wire::outline(int rows) {
    // With 3 rows the half depth is 16 * 3 * 0.5 = 24 and the half length 16 * 5 * 0.5 = 40, both
    // in layout units before the conversion below.
    const float half_depth = CELL * float(clamp_rows(rows)) * 0.5f;
    const float half_length = CELL * float(LENGTH_CELLS) * 0.5f;
    std::vector<Vector2> out;
    for (Vector2 corner : {Vector2{-half_depth, -half_length}, Vector2{half_depth, -half_length},
                           Vector2{half_depth, half_length}, Vector2{-half_depth, half_length}})
        out.push_back(layout_offset_to_world(corner));
    return out;
}

Vector2i barbed_wire::picture_size(int rows) {
    return clamp_rows(rows) == 3 ? Vector2i{152, 108} : Vector2i{120, 92};
}

Vector2 barbed_wire::picture_origin(int rows) {
    Vector2i size = picture_size(rows);
    // The ground centre sits 10 pixels below the middle of the picture: a 120 by 92 picture gives
    // (60, 56).
    return {float(size.x) * 0.5f, float(size.y) * 0.5f + 10.0f};
}

barbed_wire::barbed_wire() {
    set_name("BarbedWire");
}

barbed_wire::~barbed_wire() = default;

std::unique_ptr<barbed_wire> barbed_wire::make(int rows) {
    rows = clamp_rows(rows);
    auto wire = std::make_unique<barbed_wire>();
    wire->set_collision_layer(WIRE_LAYER);
    wire->set_collision_mask(0);
    wire->add_to_group(GROUP);
    wire->ruined_texture = rows == 3 ? RUINED_3X5 : RUINED_1X5;
    auto* footprint = wire->make_child<CollisionPolygon2D>(outline(rows));
    footprint->set_name("Footprint");
    PropParts::add_picture(*wire, "Artwork", rows == 3 ? PICTURE_3X5 : PICTURE_1X5, picture_origin(rows));
    return wire;
}

void barbed_wire::_enter_tree() {
    if (destroyed) show_ruined();
}

void barbed_wire::receive_blast(Vector2 center, Vector2 blast_scale, float radius, float) {
    if (destroyed || std::isnan(radius)) return;
    auto* footprint = get_node_as<CollisionPolygon2D>("Footprint");
    if (!footprint) return;
    BlastOutline where = BlastOutline::measure(PropParts::world_outline(*footprint), center, blast_scale);
    // A centre inside the outline hits whatever the radius, and a distance equal to the radius
    // still counts. The negated comparison makes a NaN distance a miss.
    if (!where.inside && !(where.distance <= radius)) return;
    // Set before the deferred step, so a second blast in the meantime returns early and the signal
    // goes out once.
    destroyed = true;
    if (!is_inside_tree()) {
        show_ruined();
        return;
    }
    call_deferred([this] {
        // The layer is cleared before the signal, so a listener that rebuilds paths finds the
        // section already open.
        show_ruined();
        passability_changed.emit();
    });
}

void barbed_wire::show_ruined() {
    // Done before the texture check, so a section without a ruined picture still lets everyone
    // through.
    set_collision_layer(0);
    if (ruined_texture.empty()) return;
    // A long section may be drawn from several pictures: "Artwork", "Artwork2", …
    for (Node* child : get_children())
        if (auto* art = dynamic_cast<Sprite2D*>(child); art && child->get_name().starts_with("Artwork"))
            rig::RigPictures::show(*art, ruined_texture);
}

}  // namespace qrv::battle
