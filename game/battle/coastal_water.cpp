/*
 * Turns the tile map's water and sand cells into a drawable sea, and lets keys 1 to 3 switch its
 * surf at run time. _ready runs build, which sorts the sibling ground's cells by surface, reduces
 * the water to one bank value per tile column in profile_, and makes the mesh from that. The same
 * profile then feeds the shader as a texture and places the mirrored props. add_reflections reads
 * profile_ and writes to material_, so build calls it after both exist.
 */
#include "game/battle/coastal_water.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

#include "engine/core/log.h"
#include "engine/render/image.h"
#include "engine/render/image_texture.h"
#include "engine/render/mesh2d.h"
#include "engine/render/shader_material.h"
#include "engine/render/sprite2d.h"
#include "engine/render/sub_viewport.h"
#include "engine/render/tile_map_layer.h"
#include "engine/scene/input_event.h"
#include "engine/scene/scene_tree.h"
#include "game/combat/combat_shaders.h"
#include "game/shell/core/arena.h"

namespace qrv::battle {

namespace {

using shell::Arena;

constexpr float COLUMN = 2.0f * coastal_water::TILE_HALF;
// A tile's diamond around its centre.
constexpr Vector2 CORNERS[4] = {{0.0f, -20.0f}, {40.0f, 0.0f}, {0.0f, 20.0f}, {-40.0f, 0.0f}};

// Matches the names the depot gives its waterfront props, such as LoadingCrane_1 and Palm_Quay2.
// Palm_Beach1 does not match and gets no reflection.
bool mirrored_prop(std::string_view name) {
    return name.starts_with("LoadingCrane_") || name.starts_with("Palm_Quay");
}

}  // namespace

coastal_water::coastal_water() {
    set_name("CoastalWater");
}

coastal_water::~coastal_water() = default;

void coastal_water::set_surf_profile(int profile) {
    surf_profile_ = std::clamp(profile, 0, 2);
    if (material_) material_->set_shader_parameter("surf_profile", surf_profile_);
}

bool coastal_water::set_property(std::string_view name, const Variant& value) {
    if (name == "surf_profile" && value.is<int64_t>()) {
        // Clamped while still 64 bits wide: 4294967297 cut down to an int first would typically
        // become 1 instead of 2.
        set_surf_profile(int(std::clamp<int64_t>(value.get<int64_t>(), 0, 2)));
        return true;
    }
    return MeshInstance2D::set_property(name, value);
}

Variant coastal_water::get_property(std::string_view name) const {
    if (name == "surf_profile") return Variant(surf_profile_);
    return MeshInstance2D::get_property(name);
}

// An empty profile also gives 0, so a caller must check for that before indexing. With the first
// column centred at 14, x = 100 gives 86 / 40 = 2.15, column 2.
int coastal_water::column_of(float layout_x) const {
    if (profile_.empty() || !std::isfinite(layout_x)) return 0;
    int i = int(std::lround((layout_x - first_column_) / COLUMN));
    return std::clamp(i, 0, int(profile_.size()) - 1);
}

// A crane at y = -400 on a bank of -435 stands 35 inland, so its anchor is -435 - 8.75 - 3 =
// -446.75. A foot seaward of the bank counts as 0 inland.
Vector2 coastal_water::reflection_anchor(Vector2 foot) const {
    if (profile_.empty()) return foot;
    float bank = profile_[size_t(column_of(foot.x))];
    float inland = std::max(0.0f, foot.y - bank);
    return {foot.x, bank - 0.25f * inland - 3.0f};
}

void coastal_water::_ready() {
    if (!built_) build();
}

void coastal_water::build() {
    // Set before the early returns, so a build that finds no ground or water is not tried again.
    built_ = true;
    auto* ground = get_node_as<TileMapLayer>("../Ground");
    if (!ground) return;
    struct Cell {
        Vector2 world;
        Vector2 layout;
    };
    std::vector<Cell> water, sand, backdrop_water, backdrop_sand;
    auto collect = [](const TileMapLayer& layer, std::vector<Cell>& wet, std::vector<Cell>& dry) {
        for (Vector2i cell : layer.get_used_cells()) {
            TileData* data = layer.get_cell_tile_data(cell);
            if (!data) continue;
            std::string_view surface = data->get_custom_data("surface").as_string();
            // Quay and plank cells drop out here, which keeps the wash off the timber deck.
            if (surface != "Water" && surface != "Sand") continue;
            Vector2 world = layer.to_global(layer.map_to_local(cell));
            Cell c{world, Arena::to_layout(world)};
            // A non-finite position could not be rounded to a column key below.
            if (!std::isfinite(c.layout.x) || !std::isfinite(c.layout.y)) continue;
            (surface == "Water" ? wet : dry).push_back(c);
        }
    };
    collect(*ground, water, sand);
    if (water.empty()) return;
    if (auto* backdrop = get_node_as<TileMapLayer>("../" + std::string(BACKDROP)))
        collect(*backdrop, backdrop_water, backdrop_sand);

    // Bank of every column: the far edge of its deepest-inland water tile.
    std::map<long, float> banks;
    long first = 0, last = 0;
    for (size_t i = 0; i < water.size(); ++i) {
        // Rounding gives tiles of one column the same key despite small float differences from the
        // coordinate conversion.
        long key = std::lround(water[i].layout.x);
        float edge = water[i].layout.y + TILE_HALF;
        auto [it, fresh] = banks.emplace(key, edge);
        if (!fresh) it->second = std::max(it->second, edge);
        // The first cell seeds both ends; otherwise the initial 0 would count as a column even
        // where no water lies there.
        if (i == 0 || key < first) first = key;
        if (i == 0 || key > last) last = key;
    }
    first_column_ = float(first);
    shore_left_ = float(first) - TILE_HALF;
    // Keys 14 and 94 give 80 / 40 + 1 = 3 columns. The limit is checked before anything is sized
    // by this number.
    const long span = std::lround(float(last - first) / COLUMN) + 1;
    if (span > Image::MAX_SIDE) {
        // Wider than a profile picture can be: a ground this size is a broken map, not a sea.
        log_warning("Coastal water: %ld tile columns of water is more than %d; no sea drawn", span, Image::MAX_SIDE);
        return;
    }
    const int columns = int(span);
    // An empty optional marks a column without water, which a plain 0 could not, since 0 is a
    // possible bank.
    std::vector<std::optional<float>> recorded(static_cast<size_t>(columns));
    for (const auto& [key, bank] : banks) {
        int i = int(std::lround(float(key - first) / COLUMN));
        if (i < 0 || i >= columns) continue;
        // Keys a unit or so apart can land in one column; the bank furthest inland wins.
        recorded[size_t(i)] = std::max(recorded[size_t(i)].value_or(bank), bank);
    }
    profile_.assign(size_t(columns), 0.0f);
    // A column without water takes the bank to its left: -435, none, -455 becomes -435, -435,
    // -455. Column 0 has its own value because first is itself a key.
    for (int i = 0; i < columns; ++i)
        profile_[size_t(i)] = recorded[size_t(i)] ? *recorded[size_t(i)] : (i > 0 ? profile_[size_t(i - 1)] : 0.0f);

    // The mesh: water quads, then the wash over the sand within reach of its column's bank.
    std::vector<Vector2> points, uvs;
    std::vector<int32_t> indices;
    // The kind travels in the x texture coordinate, 0 for sea and 1 for wash. Tiles share no
    // vertices, so neighbours of different kinds do not blend.
    auto add_quad = [&](Vector2 world, float kind) {
        int32_t base = int32_t(points.size());
        for (Vector2 corner : CORNERS) {
            points.push_back(to_local(world + corner));
            uvs.push_back({kind, 0.0f});
        }
        for (int32_t k : {0, 1, 2, 0, 2, 3})
            indices.push_back(base + k);
    };
    for (const Cell& c : water)
        add_quad(c.world, 0.0f);
    for (const Cell& c : backdrop_water)
        add_quad(c.world, 0.0f);
    water_quads_ = int(water.size() + backdrop_water.size());
    // Past the ground's ends the shader holds the end column's bank, and so does the wash here.
    auto add_wash = [&](const std::vector<Cell>& cells, bool hold_ends) {
        for (const Cell& c : cells) {
            int i = int(std::lround((c.layout.x - first_column_) / COLUMN));
            // Ground sand beyond the outermost water columns is skipped, while backdrop sand there
            // is measured against the nearest end column.
            if (hold_ends) i = std::clamp(i, 0, columns - 1);
            if (i < 0 || i >= columns) continue;
            float bank = profile_[size_t(i)];
            // Tested at the tile's centre: with a bank of -435, sand at -415 and -375 is washed
            // and sand at -335 is not.
            if (c.layout.y < bank || c.layout.y > bank + WASH_REACH) continue;
            add_quad(c.world, 1.0f);
            ++wash_quads_;
        }
    };
    add_wash(sand, false);
    add_wash(backdrop_sand, true);
    auto mesh = Mesh2D::create();
    if (!mesh->set_arrays(std::move(points), std::move(uvs), {}, std::move(indices))) return;
    set_mesh(mesh);

    // A float format, because banks are raw layout units, often negative, and would not fit a 0 to
    // 1 colour channel.
    Image profile(columns, 1, Image::Format::RF);
    for (int i = 0; i < columns; ++i)
        profile.set_pixel(i, 0, Color(profile_[size_t(i)], 0.0f, 0.0f, 1.0f));
    profile_texture_ = ImageTexture::create_from_image(std::move(profile));

    material_ = ShaderMaterial::create(combat::load_combat_shader(*this, SHADER));
    // Hands over a profile chosen before the material existed.
    material_->set_shader_parameter("surf_profile", surf_profile_);
    material_->set_shader_parameter("layout_origin", ShaderMaterial::Parameter(Arena::ORIGIN));
    material_->set_shader_parameter("shore_profile", profile_texture_);
    // Linear filtering would mix the banks of neighbouring columns.
    material_->set_sampler_filter("shore_profile", TextureFilter::NEAREST);
    material_->set_shader_parameter("shore_left", double(shore_left_));
    material_->set_shader_parameter("shore_columns", double(columns));
    add_reflections(get_node_or_null("../Scenery"));
    set_material(material_);
}

// Works in two passes: the first finds the mirrored transforms and their common rectangle, which
// must be known before the second can size the viewport and place sprites in it.
void coastal_water::add_reflections(Node* scenery) {
    if (!scenery) return;
    struct Copy {
        TextureRef texture;
        bool centered;
        Vector2 offset;
        Transform2D transform;
    };
    std::vector<Copy> copies;
    Rect2 rect;
    for (Node* child : scenery->get_children()) {
        if (!mirrored_prop(child->get_name())) continue;
        auto* prop = dynamic_cast<Node2D*>(child);
        auto* art = child->get_node_as<Sprite2D>("Artwork");
        if (!prop || !art || !art->get_texture()) continue;
        Vector2 foot = Arena::to_layout(prop->get_global_position());
        Vector2 anchor = Arena::to_world(reflection_anchor(foot));
        Transform2D mirror(MIRROR_X, MIRROR_Y, anchor);
        // Applied right to left: the artwork's own transform, the prop's scale, then the mirror.
        // An artwork point 100 above the foot lands at (-53, -42) from the anchor. The prop's
        // rotation is not carried over.
        Transform2D t = mirror * Transform2D::scaling(prop->get_scale()) * art->get_transform();
        Copy copy{art->get_texture(), art->is_centered(), art->get_offset(), t};
        Rect2 bounds = t.xform(art->get_rect());
        // The first bounds replace the default rectangle, so that one never enters the union.
        rect = copies.empty() ? bounds : rect.merge(bounds);
        copies.push_back(std::move(copy));
    }
    if (copies.empty()) return;
    rect = rect.grow(REFLECTION_MARGIN);
    reflection_rect_ = rect;
    auto* view = make_child<SubViewport>(REFLECTIONS);
    // Rounded up so that no partial pixel is cut off: 101 world units need 51 pixels.
    view->set_size({int(std::ceil(rect.size.x * REFLECTION_SCALE)), int(std::ceil(rect.size.y * REFLECTION_SCALE))});
    view->set_transparent_background(true);
    view->set_update_mode(SubViewport::UpdateMode::ONCE);
    // Shifts the rectangle's corner to the viewport's origin and halves the scale: with the corner
    // at (100, 40), world (140, 60) goes to (20, 10).
    const Transform2D to_view{{REFLECTION_SCALE, 0.0f}, {0.0f, REFLECTION_SCALE}, rect.position * -REFLECTION_SCALE};
    for (const Copy& c : copies) {
        auto* sprite = view->make_child<Sprite2D>();
        sprite->set_texture(c.texture);
        sprite->set_centered(c.centered);
        sprite->set_offset(c.offset);
        sprite->set_texture_filter(TextureFilterMode::NEAREST);
        sprite->set_transform(to_view * c.transform);
    }
    material_->set_shader_parameter("reflection_texture", view->get_texture());
    material_->set_shader_parameter("reflection_origin", ShaderMaterial::Parameter(rect.position));
    // Taken back from the rounded pixel size, so 51 pixels report 102 units, not 101, and the
    // picture is not stretched.
    material_->set_shader_parameter(
        "reflection_size", ShaderMaterial::Parameter(Vector2(view->get_size()) * (1.0f / REFLECTION_SCALE)));
}

void coastal_water::_unhandled_key_input(InputEvent& event) {
    auto* key = dynamic_cast<InputEventKey*>(&event);
    if (!key || !key->pressed || key->echo) return;
    int profile = -1;
    // Physical codes go by key position, so the number row works on keyboard layouts where it
    // types other characters. Other keys return without being marked handled.
    switch (key->physical_keycode) {
        case Key::KEY_1: profile = 0; break;
        case Key::KEY_2: profile = 1; break;
        case Key::KEY_3: profile = 2; break;
        default: return;
    }
    set_surf_profile(profile);
    if (SceneTree* tree = get_tree()) tree->set_input_as_handled();
}

}  // namespace qrv::battle
