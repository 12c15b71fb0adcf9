// The vegetation layer's builders, culling, blast clearing and the predicates its sowing passes share.
#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>

#include "engine/core/object_db.h"
#include "engine/core/random_number_generator.h"
#include "engine/core/stable_hash.h"
#include "engine/physics/collision_polygon2d.h"
#include "engine/physics/static_body2d.h"
#include "engine/render/image_texture.h"
#include "engine/render/shader_material.h"
#include "engine/render/sprite2d.h"
#include "game/flanders/artillery_plant_lod.h"
#include "game/flanders/flanders_shaders.h"
#include "game/flanders/foliage.h"
#include "game/flanders/harvest_tree.h"
#include "game/flanders/landscape.h"
#include "game/rig/rig_pictures.h"

namespace qrv::flanders {

namespace {

// Scales the colour channels only and keeps alpha: f = 0.14 turns 1.0 into 0.86.
Color darkened(const Color& c, float f) {
    return Color(c.r * (1.0f - f), c.g * (1.0f - f), c.b * (1.0f - f), c.a);
}

// Uses floor rather than truncation, so a point just left of zero falls in chunk -1 and not in
// chunk 0.
int32_t floor_key(float v) {
    const double k = std::floor(double(v) / double(Foliage::CHUNK_SIZE));
    // Far outside any map; keeps the conversion defined.
    return int32_t(std::clamp(k, -1.0e9, 1.0e9));
}

}  // namespace

// Processing is switched on because _process drives the culling. Trees are children of the layer
// and clumps are children of chunks, so chunk_for enables y-sorting on the chunks as well.
void Foliage::_enter_tree() {
    set_y_sort_enabled(true);
    set_process(true);
}

Vector2i Foliage::chunk_key(Vector2 point) {
    return {floor_key(point.x), floor_key(point.y)};
}

ChunkRect Foliage::_chunk_rect(const Rect2& bounds) {
    return {chunk_key(bounds.position), chunk_key(bounds.end())};
}

// Returns null for ground where nothing was sown; unlike chunk_for it creates nothing.
Node2D* Foliage::get_chunk(Vector2i key) const {
    auto it = chunk_index_.find({key.x, key.y});
    return it == chunk_index_.end() ? nullptr : chunks_[it->second].second;
}

Node2D* Foliage::chunk_for(Vector2i key) {
    if (Node2D* chunk = get_chunk(key)) return chunk;
    std::string name = "Chunk_";
    name += std::to_string(key.x);
    name += '_';
    name += std::to_string(key.y);
    auto* chunk = make_child<Node2D>(name);
    chunk->set_y_sort_enabled(true);
    // The index stores a position in chunks_, taken just before the push that fills it. Erasing or
    // reordering entries of chunks_ would break get_chunk unless the index is rebuilt.
    chunk_index_[{key.x, key.y}] = chunks_.size();
    chunks_.push_back({key, chunk});
    return chunk;
}

// Trees are kept as object ids, so those that no longer resolve drop out of the result. The rest
// come in planting order.
std::vector<Node2D*> Foliage::get_trees() const {
    std::vector<Node2D*> out;
    for (ObjectId id : trees_)
        if (auto* tree = ObjectDB::get_as<Node2D>(id)) out.push_back(tree);
    return out;
}

// Takes a projected point, while clearings are stored in cells, hence the conversion through
// cell_at. is_wheat_field takes a cell directly.
bool Foliage::is_cleared(Vector2 point) const {
    if (clearings.empty()) return false;
    const Vector2 cell = Landscape::cell_at(point);
    for (const Rect2& r : clearings)
        if (r.has_point(cell)) return true;
    return false;
}

bool Foliage::is_wheat_field(Vector2 cell) const {
    for (const Rect2& r : wheat_fields)
        if (r.has_point(cell)) return true;
    return false;
}

// With wheat_side 0 this is the plain distance from the trail and never negative. Otherwise it is
// signed: for side -1, a cell at -3 across gives 3 and one at 2 across gives -2, meaning the side
// away from the wheat.
double Foliage::wheat_distance(Vector2 cell) const {
    const double across = double(cell.y) - Landscape::trail_center(cell.x, campaign);
    return wheat_side == 0 ? std::fabs(across) : across * double(wheat_side);
}

// Both arguments are projected points, not cells. The limit is squared, about 14.5 units: an
// offset of (12, 8) gives 208 and counts as near, (12, 9) gives 225 and does not.
bool Foliage::_near_tree_base(Vector2 point, const std::vector<Vector2>& feet) {
    for (const Vector2& f : feet)
        if ((point - f).length_squared() < 210.0f) return true;
    return false;
}

// The wheat share of a cell for soft field edges, from 0 to 1. The two sine waves shift the edge
// by up to 0.63, so wheat can reach 1.02 + 0.63 = 1.65 outside the rectangle; _seed_field widens
// its grid by that amount. It uses no random draw, so the grass and wheat passes agree on the same
// border.
double Foliage::wheat_fringe(Vector2 cell, const Rect2& area) {
    const double u = cell.x, v = cell.y;
    const double e = std::min(
        {u - area.position.x, double(area.end().x) - u, v - area.position.y, double(area.end().y) - v});
    const double grain = 0.41 * std::sin(1.64 * u + 0.88 * v) + 0.22 * std::sin(2.52 * v);
    return Landscape::smoothstep(-1.02, 1.15, e + grain);
}

MaterialPtr Foliage::_field_material(double wind, double interaction) const {
    auto material = ShaderMaterial::create(FlandersShaders::get(*this, WIND_SHADER));
    material->set_shader_parameter("wind_strength", wind);
    material->set_shader_parameter("interaction_strength", interaction);
    return material;
}

// Paints a soft ellipse: distances are measured in coordinates running from -1 to 1 on both axes,
// so a circle there fills the 128 by 52 image. Alpha is 0.36 in the core and fades out at 0.99,
// leaving the corners untouched. Callers build it once and share it among their trees.
TextureRef Foliage::_shadow_texture() {
    constexpr int W = 128, H = 52;
    Image image(W, H, Image::Format::RGBA8);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const double px = (x + 0.5) / W * 2.0 - 1.0, py = (y + 0.5) / H * 2.0 - 1.0;
            const double d = std::sqrt(px * px + py * py);
            const double alpha = 0.36 * (1.0 - Landscape::smoothstep(0.24, 0.99, d));
            if (alpha > 0.01) image.set_pixel(x, y, Color(0.16f, 0.17f, 0.1f, float(alpha)));
        }
    return ImageTexture::create_from_image(std::move(image));
}

// Returns null and adds nothing when the foot lies in a clearing. The canopy is a child of the
// trunk, but both shadows are children of the layer, so removing the trunk alone would leave them
// behind.
Node2D* Foliage::_add_tree(int variant, const TextureRef& shadow_texture, Vector2 foot, float size,
                           bool collidable) {
    if (is_cleared(foot)) return nullptr;
    // The variant indexes TREES and TRUNK_CORRECTION below, so it must stay within 0 to 3.
    variant = std::clamp(variant, 0, 3);
    const bool willow = variant < 2;
    std::unique_ptr<StaticBody2D> body;
    HarvestTree* choppable = nullptr;
    if (harvestable) {
        auto tree = std::make_unique<HarvestTree>();
        // The raw pointer is taken before the unique_ptr is moved. It stays valid because only
        // ownership changes hands, not the object.
        choppable = tree.get();
        body = std::move(tree);
    } else {
        body = std::make_unique<StaticBody2D>();
    }
    body->set_name(willow ? "Willow" : "Poplar");
    body->set_position(foot);
    // A tree without collision sits on no layer and gets no outline. The zero mask means a trunk
    // never looks for contacts itself.
    body->set_collision_layer(collidable ? 1u : 0u);
    body->set_collision_mask(0);
    StaticBody2D* trunk = add_child(std::move(body));
    if (collidable) {
        std::vector<Vector2> outline;
        // Eight points of an ellipse with half axes 15 and 8, scaled with the tree: size 0.8 gives
        // 12 by 6.4.
        for (int i = 0; i < 8; ++i) {
            const double a = 2.0 * 3.14159265358979323846 * i / 8.0;
            outline.push_back(Vector2(float(15.0 * std::cos(a)), float(8.0 * std::sin(a))) * size);
        }
        trunk->make_child<CollisionPolygon2D>(std::move(outline));
    }

    auto* canopy = trunk->make_child<Sprite2D>("Canopy");
    rig::RigPictures::show(*canopy, TREES[size_t(variant)]);
    canopy->set_texture_filter(CanvasItem::TextureFilterMode::NEAREST);
    canopy->set_centered(false);
    canopy->set_scale({size, size});
    // Puts the picture's TREE_FOOT on the node's origin, so the scale grows the tree from its foot
    // and the body position is where it stands.
    canopy->set_offset(-TREE_FOOT);
    auto wind = ShaderMaterial::create(FlandersShaders::get(*this, TREE_WIND));
    wind->set_shader_parameter("straightening", double(TRUNK_CORRECTION[size_t(variant)]));
    wind->set_shader_parameter("crown_sway", willow ? 2.8 : 2.1);
    canopy->set_material(wind);
    canopy->add_to_group("occluding_walls");
    canopy->add_to_group("occluding_trees");

    auto* long_shadow = make_child<Sprite2D>("TreeShadow");
    long_shadow->set_texture(shadow_texture);
    long_shadow->set_texture_filter(CanvasItem::TextureFilterMode::NEAREST);
    // The negative z index draws the shadow under trunks and clumps, outside their y-sorting.
    long_shadow->set_z_index(-1);
    long_shadow->set_rotation(0.25f);
    long_shadow->set_scale((willow ? Vector2(1.35f, 1.1f) : Vector2(0.9f, 0.64f)) * size);
    long_shadow->set_position(foot + Vector2(42.0f, 12.0f) * size);

    auto* contact = make_child<Sprite2D>("TreeContactShadow");
    contact->set_texture(shadow_texture);
    contact->set_z_index(-1);
    contact->set_scale(Vector2(0.29f, 0.35f) * size);
    contact->set_position(foot + Vector2(2.0f, 3.0f));
    contact->set_modulate(Color(1, 1, 1, 0.84f));

    // Hands the tree the ids of the parts it does not own as children along with its canopy, so
    // they can be found from the trunk.
    if (choppable) {
        choppable->variant = variant;
        choppable->tree_scale = size;
        choppable->canopy = canopy->get_instance_id();
        choppable->long_shadow = long_shadow->get_instance_id();
        choppable->contact_shadow = contact->get_instance_id();
    }
    trees_.push_back(trunk->get_instance_id());
    return trunk;
}

// A clump in a clearing returns before its three draws, which shifts all later draws of the same
// generator. The clearings must therefore be identical on every peer before sowing starts.
void Foliage::_add_clump(Vector2 point, const TextureRef& art, const MaterialPtr& material, float size,
                         RandomNumberGenerator& generator, const Color& tint) {
    if (is_cleared(point)) return;
    Node2D* chunk = chunk_for(chunk_key(point));
    auto sprite = std::make_unique<Sprite2D>("Clump");
    // The layer position can be used as it is because chunk_for leaves the chunk nodes at the
    // origin.
    sprite->set_position(point);
    sprite->set_texture(art);
    sprite->set_texture_filter(CanvasItem::TextureFilterMode::NEAREST);
    sprite->set_material(material);
    sprite->set_centered(false);
    // Places the picture's pixel (12, 29) on the point, so scaling and sorting work from the base
    // of the plant.
    sprite->set_offset({-12.0f, -29.0f});
    const float stretch = generator.randf_range(0.94f, 1.19f);
    sprite->set_scale({size * stretch, size});
    sprite->set_flip_h(generator.randf_range(0.0f, 1.0f) > 0.5f);
    sprite->set_modulate(darkened(tint, generator.randf_range(0.0f, 0.14f)));
    chunk->add_child(std::move(sprite));
}

// Clumps share these materials, so a few parameter writes reach all of them. A material is null
// when the chosen sowing never made it.
void Foliage::update_actor(Vector2 actor_position, Vector2 wake_position) {
    for (const MaterialPtr& m : {verge_material_, meadow_material_, wheat_material_}) {
        if (!m) continue;
        m->set_shader_parameter("actor_position", ShaderMaterial::Parameter(actor_position));
        m->set_shader_parameter("wake_position", ShaderMaterial::Parameter(wake_position));
    }
    if (artillery_lod_) artillery_lod_->actor = actor_position;
}

void Foliage::_process(double) {
    if (!is_inside_tree() || !get_viewport()) return;
    const Transform2D to_local = get_global_transform_with_canvas().affine_inverse();
    const Rect2 shown = get_viewport_rect();
    // Starts as an empty rectangle on one corner and grows over the other three, so the view still
    // covers the screen when the canvas is rotated.
    Rect2 view(to_local.xform(shown.position), {});
    for (Vector2 corner :
         {shown.position + Vector2(shown.size.x, 0), shown.end(), shown.position + Vector2(0, shown.size.y)})
        view = view.expand(to_local.xform(corner));
    cull(view, get_canvas_transform().get_scale().x);
}

// Chunks are chosen by where a plant stands, not by what its picture covers; the margin keeps
// those visible whose plants reach into view from outside.
void Foliage::cull(const Rect2& view, float zoom) {
    const ChunkRect cells = _chunk_rect(view.grow(PLANT_MARGIN));
    if (artillery_lod_) {
        // Called each time, without the cached range below, because zoom can change while the
        // range stays the same.
        artillery_lod_->update_view(chunks_, cells, zoom);
        return;
    }
    if (previous_cells_ && *previous_cells_ == cells) return;
    for (auto& [key, chunk] : chunks_)
        chunk->set_visible(cells.has(key));
    previous_cells_ = cells;
}

// Removes clumps only; trees are not in chunks and stay. The centre is converted to local
// coordinates only when the layer is in the tree. The reach is an ellipse: size 100 gives a half
// width of 40, and BLAST_SCALE.y scales the height.
void Foliage::clear_blast(Vector2 center, double size) {
    if (!(size > 0.0) || !std::isfinite(size) || !center.is_finite()) return;
    const Vector2 c = is_inside_tree() ? to_local(center) : center;
    const double r = 0.4 * size;
    const double ry = double(BLAST_SCALE.y) * r;
    // Only existing chunks are visited, row by row, so a huge blast costs what the layer holds.
    const double lo_x = std::floor((c.x - r) / CHUNK_SIZE), hi_x = std::floor((c.x + r) / CHUNK_SIZE);
    const double lo_y = std::floor((c.y - ry) / CHUNK_SIZE), hi_y = std::floor((c.y + ry) / CHUNK_SIZE);
    std::vector<std::pair<Vector2i, Node2D*>> hit;
    for (const auto& entry : chunks_) {
        const Vector2i k = entry.first;
        if (k.x >= lo_x && k.x <= hi_x && k.y >= lo_y && k.y <= hi_y) hit.push_back(entry);
    }
    // Chunks are stored in order of creation, so sorting by row and column makes the visiting
    // order independent of it.
    std::stable_sort(hit.begin(), hit.end(), [](const auto& a, const auto& b) {
        return a.first.y != b.first.y ? a.first.y < b.first.y : a.first.x < b.first.x;
    });
    for (auto& [key, chunk] : hit) {
        bool lost = false;
        for (Node* child : chunk->get_children()) {
            auto* clump = dynamic_cast<Sprite2D*>(child);
            // Clumps already waiting for deletion are skipped, so an overlapping blast does not
            // count them as a new loss.
            if (!clump || clump->is_queued_for_deletion()) continue;
            const Vector2 p = clump->get_position();
            // Dividing by the vertical scale turns the ellipse back into a circle, so d is 1 at
            // the edge of the reach.
            const double dx = double(p.x) - c.x, dy = (double(p.y) - c.y) / double(BLAST_SCALE.y);
            const double d = std::sqrt(dx * dx + dy * dy) / r;
            // Hashing the exact bits of the position gives each clump a fixed threshold without
            // touching any generator.
            const uint64_t h =
                hash_ints({int64_t(std::bit_cast<int32_t>(p.x)), int64_t(std::bit_cast<int32_t>(p.y))});
            // Remainder 0 gives 0.74, 50 gives about 0.87 and 99 gives 1.0, which makes the rim
            // ragged. It never exceeds 1, so no clump beyond the chunk range above can be hit.
            const double edge = 0.74 + 0.26 * double(h % 100) / 99.0;
            if (d < edge) {
                // Hidden at once because queue_free only deletes later.
                clump->hide();
                clump->queue_free();
                lost = true;
            }
        }
        if (lost && artillery_lod_) artillery_lod_->invalidate(key);
    }
}

// The pairs are wind and interaction strength, in the order verge, meadow, wheat. Call it before
// sowing: it replaces the members, and update_actor would no longer reach clumps planted with the
// earlier materials.
void Foliage::make_materials(std::array<std::pair<double, double>, 3> strengths) {
    verge_material_ = _field_material(strengths[0].first, strengths[0].second);
    meadow_material_ = _field_material(strengths[1].first, strengths[1].second);
    wheat_material_ = _field_material(strengths[2].first, strengths[2].second);
}

// The foot is recorded even when a clearing refuses the tree, so the seeding passes keep clear of
// it in both cases.
void Foliage::plant_tree_site(int variant, const TextureRef& shadow, Vector2 cell, float size,
                              bool collidable, std::vector<Vector2>& feet) {
    const Vector2 foot = Landscape::project(cell);
    _add_tree(variant, shadow, foot, size, collidable);
    feet.push_back(foot);
}

}  // namespace qrv::flanders
