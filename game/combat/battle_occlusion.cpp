/*
 * Every frame this pairs each on-screen occluder with the units standing behind it and keeps one
 * tinted copy per pair under an overlay node for that occluder. refresh() drives it all: it
 * gathers the occluders, walks the units, and calls mask_for, copy_for and update_copy for each
 * hidden pair. Nodes are reused from the last frame through masks_ and active_, while the current
 * pairs are gathered in a separate map. Pairs absent from that map are freed, and it then replaces
 * active_. Both members hold object ids, which are resolved again at each use, so a node that has
 * gone in the meantime reads as null.
 */
#include "game/combat/battle_occlusion.h"

#include <algorithm>
#include <vector>

#include "engine/core/log.h"
#include "engine/render/polygon2d.h"
#include "engine/render/shader.h"
#include "engine/render/shader_material.h"
#include "engine/render/sprite2d.h"
#include "engine/render/viewport.h"
#include "engine/scene/scene_tree.h"
#include "game/combat/combat_shaders.h"
#include "game/combat/hit_receiver.h"
#include "game/shell/coop.h"

namespace qrv::combat {

namespace {

// Null is accepted, so callers can pass an unchecked cast. The two alphas are multiplied, so a
// sprite faded out through either colour counts as not shown.
bool shows(const Sprite2D* sprite) {
    if (!sprite || !sprite->get_texture() || !sprite->is_visible_in_tree()) return false;
    return sprite->get_modulate().a * sprite->get_self_modulate().a > 0.0f;
}

// A unit's art node: every soldier on foot names it so.
constexpr std::string_view ART_NODE = "Artwork";

// The first visible sprite with a picture among a unit's art children.
Sprite2D* first_art_sprite(const Node2D& unit) {
    const Node* art = unit.get_node_or_null(ART_NODE);
    if (!art) return nullptr;
    for (int i = 0; i < art->get_child_count(); ++i) {
        auto* sprite = dynamic_cast<Sprite2D*>(art->get_child(i));
        if (shows(sprite)) return sprite;
    }
    return nullptr;
}

// A unit with no receiver counts as standing and still gets its copy.
bool downed(Node* unit) {
    const HitReceiver* receiver = HitReceiver::of(unit);
    return receiver && receiver->is_downed();
}

// An occluder's drawn rectangle in canvas space; false when it is neither a sprite nor a polygon.
bool occluder_bounds(Node2D& node, Rect2& out) {
    // The result is only a rectangle for the overlap test; the exact outline is left to the mask
    // or to the tree parameters.
    const Transform2D xform = node.get_global_transform();
    if (auto* sprite = dynamic_cast<Sprite2D*>(&node)) {
        if (!sprite->get_texture()) return false;
        out = xform.xform(sprite->get_rect());
        return true;
    }
    if (auto* polygon = dynamic_cast<Polygon2D*>(&node)) {
        const std::vector<Vector2>& points = polygon->get_polygon();
        if (points.empty()) return false;
        // Seeding from the first point keeps the origin out of the box. Points (-30,-10),
        // (-10,-40) and (-20,0) give lo (-30,-40) and hi (-10,0), a 20 by 40 rectangle.
        Vector2 lo = points.front(), hi = points.front();
        for (Vector2 p : points) {
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
        }
        out = xform.xform(Rect2(lo, hi - lo));
        return true;
    }
    return false;
}

// A float set on the material wins over the shader's default. A parameter held as another type
// falls through to that default, and a missing material or shader gives 0.
float material_float(const Node2D& node, std::string_view name) {
    const auto* item = dynamic_cast<const CanvasItem*>(&node);
    const MaterialRef& material = item ? item->get_material() : MaterialRef{};
    if (!material) return 0.0f;
    if (const ShaderMaterial::Parameter* p = material->get_shader_parameter(name))
        if (const float* f = std::get_if<float>(p)) return *f;
    if (material->get_shader()) return float(material->get_shader()->get_default(name).as_float(0.0));
    return 0.0f;
}

}  // namespace

BattleOcclusion::BattleOcclusion() : Node2D("BattleOcclusion") {}

BattleOcclusion::~BattleOcclusion() = default;

void BattleOcclusion::_process(double) {
    refresh();
}

// Answers from the pairs of the last completed refresh(). Null covers an unknown occluder, a unit
// it does not hide, and a copy that no longer exists.
Sprite2D* BattleOcclusion::get_copy(const Node* occluder, const Node* unit) const {
    if (!occluder || !unit) return nullptr;
    auto o = active_.find(occluder->get_instance_id());
    if (o == active_.end()) return nullptr;
    auto u = o->second.find(unit->get_instance_id());
    return u == o->second.end() ? nullptr : ObjectDB::get_as<Sprite2D>(u->second);
}

Node2D* BattleOcclusion::get_mask(const Node* occluder) const {
    if (!occluder) return nullptr;
    auto found = masks_.find(occluder->get_instance_id());
    return found == masks_.end() ? nullptr : ObjectDB::get_as<Node2D>(found->second);
}

// Counts pairs, not units: three units behind a wall, one of them also behind a tree, make 4.
size_t BattleOcclusion::get_copy_count() const {
    size_t n = 0;
    for (const auto& [occluder, copies] : active_) n += copies.size();
    return n;
}

void BattleOcclusion::refresh() {
    SceneTree* tree = get_tree();
    Viewport* view = get_viewport();
    if (!tree || !view) return;
    // Kept apart from active_ until the end, because copy_for still looks up last frame's copies
    // there. Replacing active_ sooner would build every copy anew each frame.
    std::unordered_map<ObjectId, Copies> recorded;

    // Occluders on screen.
    const Rect2 screen = view->get_visible_world_rect().grow(SCREEN_MARGIN);
    std::vector<Occluder> occluders;
    for (Node* node : tree->get_nodes_in_group("occluding_walls")) {
        auto* item = dynamic_cast<Node2D*>(node);
        Rect2 bounds;
        if (!item || !item->is_visible_in_tree() || !occluder_bounds(*item, bounds)) continue;
        // An occluder that leaves the grown screen records no pairs, so its mask is freed below
        // and built again when it returns.
        if (!bounds.intersects(screen)) continue;
        const auto* parent = dynamic_cast<const Node2D*>(item->get_parent());
        // Under a parent that sorts its children by y, the occluder is ordered by its own
        // position. Under a Node2D parent that does not, it shares the parent's place in the
        // order, so the parent's position decides who is behind.
        const Vector2 sort_point = !parent || parent->is_y_sort_enabled() ? item->get_global_position()
                                                                          : parent->get_global_position();
        occluders.push_back({item, bounds, sort_point, item->is_in_group("occluding_trees")});
    }

    // Units behind them.
    if (!occluders.empty()) {
        const shell::Coop* coop = shell::Coop::of(this);
        // The seat is checked against the team list before it is used as an index. When the check
        // fails, colours fall back to the unit's group.
        const bool pvp = coop && coop->pvp() && coop->seat >= 0 && size_t(coop->seat) < coop->teams.size();
        const int own_team = pvp ? coop->teams[size_t(coop->seat)] : -1;
        for (std::string_view group : {std::string_view("friendly_units"), std::string_view("hostile_infantry")}) {
            const bool friendly_group = group == "friendly_units";
            for (Node* node : tree->get_nodes_in_group(group)) {
                auto* unit = dynamic_cast<Node2D*>(node);
                if (!unit || downed(unit)) continue;
                // What is copied: a mode's own presentation, the model infantry, else the art.
                Sprite2D* source = nullptr;
                if (auto alt = alternate_sources.find(unit->get_instance_id()); alt != alternate_sources.end())
                    source = ObjectDB::get_as<Sprite2D>(alt->second);
                // When a unit has both, this child takes the place of the alternate source.
                if (auto* infantry = unit->get_node_as<Sprite2D>("CampaignInfantry")) source = infantry;
                // A chosen sprite that is hidden, faded out or without a texture falls back to the
                // unit's art; if that does not show either, the unit gets no copy.
                if (!shows(source)) {
                    source = unit->is_in_group("zombies") ? unit->get_node_as<Sprite2D>("Body") : first_art_sprite(*unit);
                    if (!shows(source)) continue;
                }
                // Only units near the screen.
                const Vector2 at = unit->get_global_position();
                // With the feet at (500, 300) the box spans x 406 to 594 and y 197 to 313, so it
                // reaches 13 pixels below the feet.
                const Rect2 box(at + UNIT_BOX.position, UNIT_BOX.size);
                if (!box.intersects(screen)) continue;
                // Friend or foe: by side in PvP, else by group.
                const HitReceiver* receiver = HitReceiver::of(unit);
                // In PvP a unit without a receiver has no known side and is coloured as hostile.
                const bool allied = pvp ? receiver && receiver->get_team() == own_team : friendly_group;
                for (const Occluder& occluder : occluders) {
                    // Hidden when above the occluder's sort point (level with it counts as in front).
                    if (!(at.y < occluder.sort_point.y) || !box.intersects(occluder.bounds)) continue;
                    const Color tint = !allied ? HOSTILE : occluder.tree ? ALLIED_TREE : ALLIED;
                    // One copy per occluder that hides the unit.
                    Node2D* mask = mask_for(occluder);
                    const ObjectId occluder_id = occluder.node->get_instance_id();
                    Sprite2D* copy = copy_for(mask, occluder_id, unit->get_instance_id(), tint);
                    update_copy(*copy, *source, *unit, *mask, occluder);
                    // This entry is what keeps both the copy and its mask alive through the
                    // cleanup below.
                    recorded[occluder_id][unit->get_instance_id()] = copy->get_instance_id();
                }
            }
        }
    }

    // What was not seen this frame goes.
    for (auto& [occluder, copies] : active_) {
        const auto now = recorded.find(occluder);
        for (auto& [unit, copy] : copies) {
            if (now != recorded.end() && now->second.count(unit)) continue;
            if (auto* sprite = ObjectDB::get_as<Sprite2D>(copy)) {
                // The freeing is only queued, so hiding first takes the copy out of the picture at
                // once.
                sprite->hide();
                sprite->queue_free();
            }
        }
    }
    // A mask without a recorded pair has nothing left to clip. The iterator advances by hand
    // because erase already returns the next entry.
    for (auto it = masks_.begin(); it != masks_.end();) {
        if (recorded.count(it->first)) {
            ++it;
            continue;
        }
        if (Node* mask = ObjectDB::get_as<Node>(it->second)) mask->queue_free();
        it = masks_.erase(it);
    }
    active_ = std::move(recorded);
}

// Returns the occluder's overlay, built on first need or when the stored id no longer resolves,
// and places it anew on each call.
Node2D* BattleOcclusion::mask_for(const Occluder& occluder) {
    const ObjectId id = occluder.node->get_instance_id();
    Node2D* mask = nullptr;
    if (auto found = masks_.find(id); found != masks_.end()) mask = ObjectDB::get_as<Node2D>(found->second);
    if (!mask) {
        std::unique_ptr<Node2D> made;
        if (occluder.tree) {
            // A tree's copies mask themselves by the canopy's deformed picture.
            made = std::make_unique<Node2D>("TreeOverlay");
        } else if (auto* sprite = dynamic_cast<Sprite2D*>(occluder.node)) {
            // The twin repeats everything that decides which pixels the wall covers. These values
            // are read once, when the mask is built; later frames only move it.
            auto twin = std::make_unique<Sprite2D>("WallOverlay");
            twin->set_texture(sprite->get_texture());
            twin->set_centered(sprite->is_centered());
            twin->set_offset(sprite->get_offset());
            twin->set_flip_h(sprite->is_flipped_h());
            twin->set_flip_v(sprite->is_flipped_v());
            twin->set_hframes(sprite->get_hframes());
            twin->set_vframes(sprite->get_vframes());
            twin->set_frame(sprite->get_frame());
            twin->set_region_enabled(sprite->is_region_enabled());
            twin->set_region_rect(sprite->get_region_rect());
            made = std::move(twin);
        } else {
            // The cast needs no check: occluder_bounds admits only sprites and polygons, and
            // sprites were handled above.
            auto* polygon = dynamic_cast<Polygon2D*>(occluder.node);
            auto twin = std::make_unique<Polygon2D>("WallOverlay");
            twin->set_polygon(polygon->get_polygon());
            twin->set_uv(polygon->get_uv());
            twin->set_texture(polygon->get_texture());
            twin->set_color(polygon->get_color());
            made = std::move(twin);
        }
        // In this mode the twin's pixels only clip its children and are not drawn themselves, so
        // the wall is not painted twice.
        if (!occluder.tree) made->set_clip_children_mode(ClipChildrenMode::ONLY);
        made->set_texture_filter(TextureFilterMode::NEAREST);
        made->set_z_index(OVERLAY_DEPTH);
        // With an absolute depth the overlay stays on its own layer, whatever depth this node or
        // its ancestors have.
        made->set_z_as_relative(false);
        mask = add_child(std::move(made));
        masks_[id] = mask->get_instance_id();
    }
    // Cancelling this node's own transform puts the mask exactly on the occluder. With this node
    // at (100, 0) and the occluder at (340, 50), the mask's local position is (240, 50). It is
    // done on every call so that a moving occluder is followed.
    mask->set_transform(get_global_transform().affine_inverse() * occluder.node->get_global_transform());
    return mask;
}

// Last frame's copy is reused only while it still hangs under this mask. After a mask is rebuilt,
// the old copy belongs to the old node and a new one is made.
Sprite2D* BattleOcclusion::copy_for(Node2D* mask, ObjectId occluder, ObjectId unit, const Color& tint) {
    if (auto o = active_.find(occluder); o != active_.end())
        if (auto u = o->second.find(unit); u != o->second.end())
            if (auto* copy = ObjectDB::get_as<Sprite2D>(u->second); copy && copy->get_parent() == mask) return copy;
    // The shader is loaded with the first copy and shared by later ones. Each copy still needs its
    // own material, since tint and frame differ between units.
    if (!shader_) shader_ = load_combat_shader(*mask, SHADER);
    auto copy = std::make_unique<Sprite2D>("Silhouette");
    copy->set_texture_filter(TextureFilterMode::NEAREST);
    auto material = ShaderMaterial::create(shader_);
    // Set once: the copy keeps its colour while it lives.
    material->set_shader_parameter("tint", ShaderMaterial::Parameter(tint));
    copy->set_material(std::move(material));
    return mask->add_child(std::move(copy));
}

// Runs for every pair on every frame, so a reused copy follows the unit's animation, facing and
// movement.
void BattleOcclusion::update_copy(Sprite2D& copy, const Sprite2D& source, const Node2D& unit, const Node2D& mask,
                                  const Occluder& occluder) {
    if (copy.get_texture() != source.get_texture()) copy.set_texture(source.get_texture());
    // The grid is set before the frame, since a frame index counts cells of that grid.
    copy.set_hframes(source.get_hframes());
    copy.set_vframes(source.get_vframes());
    copy.set_frame(source.get_frame());
    copy.set_centered(source.is_centered());
    copy.set_offset(source.get_offset());
    copy.set_flip_h(source.is_flipped_h());
    copy.set_flip_v(source.is_flipped_v());
    copy.set_region_enabled(source.is_region_enabled());
    copy.set_region_rect(source.get_region_rect());
    Transform2D xform = source.get_global_transform();
    // Moves the copy by the gap between where the unit is drawn and where it stands. A unit at x
    // 200.4 drawn at x 200 shifts its copy by -0.4. An empty function must be skipped, because
    // calling it would throw.
    if (actor_visual_position) xform.origin += actor_visual_position(unit) - unit.get_global_position();
    copy.set_transform(mask.get_global_transform().affine_inverse() * xform);

    ShaderMaterial& material = *copy.get_material();
    // The current cell's bounds as fractions of the sheet: left, top, right, bottom. Frame 5 of a
    // 4 by 2 sheet is cell (1, 1) and gives 0.25, 0.5, 0.5, 1.0.
    const int32_t columns = source.get_hframes(), rows = source.get_vframes();
    const Vector2i cell = source.get_frame_coords();
    material.set_shader_parameter(
        "frame_uv", std::array<float, 4>{float(cell.x) / float(columns), float(cell.y) / float(rows),
                                         float(cell.x + 1) / float(columns), float(cell.y + 1) / float(rows)});
    // A wall's copy is already clipped by its parent mask; what follows serves trees, whose
    // overlay is a plain node that clips nothing.
    if (!occluder.tree) return;
    const auto* canopy = dynamic_cast<const Sprite2D*>(occluder.node);
    if (!canopy) return;
    const Transform2D canopy_xform = canopy->get_global_transform();
    const Transform2D inverse = canopy_xform.affine_inverse();
    material.set_shader_parameter("mask_tree", true);
    material.set_shader_parameter("tree_texture", ShaderMaterial::Parameter(canopy->get_texture()));
    // Position and inverse basis together take a world point into the canopy's local space, where
    // tree_rect is measured. For a canopy at (400, 200) scaled by 2, the world point (420, 180)
    // becomes (10, -10).
    material.set_shader_parameter("tree_world_position", ShaderMaterial::Parameter(canopy_xform.origin));
    material.set_shader_parameter("tree_inverse_basis",
                                  std::array<float, 4>{inverse.x.x, inverse.x.y, inverse.y.x, inverse.y.y});
    material.set_shader_parameter("tree_rect", canopy->get_rect());
    // Read from the canopy's own material each frame, so the mask is given the same values as the
    // tree itself.
    material.set_shader_parameter(
        "tree_wind", ShaderMaterial::Parameter(Vector2{material_float(*canopy, "straightening"),
                                                       material_float(*canopy, "crown_sway")}));
}

}  // namespace qrv::combat
