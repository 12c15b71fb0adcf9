/*
 * Renders the pistol of a soldier art through two extra views and lays the result over the art as
 * a sprite. Switching on builds proxies, cameras, views and sprite once, then steers everything
 * through render layers: the art's camera sees layer 1, the colour view the real pistol and black
 * body proxies, the mask view white pistol and black body proxies. Style values may be stored at
 * any time, but they reach materials and view sizes only while the style is active. Nodes are held
 * by id and looked up again at each use, so a freed node reads as null.
 */
#include "game/zombies/weapon_style.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/render/shader.h"
#include "engine/render/sprite2d.h"
#include "engine/render/sub_viewport.h"
#include "engine/render3d/camera3d.h"
#include "engine/render3d/mesh_instance3d.h"
#include "engine/render3d/standard_material3d.h"
#include "engine/render3d/viewport3d.h"
#include "game/models/flanders_rifle_art.h"
#include "game/models/live_soldier.h"
#include "game/models/soldier_assets.h"
#include "game/zombies/arm_outline.h"

namespace qrv::zombies {

namespace {

// Walks depth first with the parent ahead of its children, so a prop that is itself a mesh comes
// out first.
void collect(Node* node, std::vector<MeshInstance3D*>& out) {
    if (auto* m = dynamic_cast<MeshInstance3D*>(node)) out.push_back(m);
    for (Node* child : node->get_children()) collect(child, out);
}

// Copies are told apart by node name alone, so a mesh given either name is left out of the
// styling.
bool is_copy(const MeshInstance3D& mesh) {
    return mesh.get_name() == WeaponStyle::PROXY_NAME || mesh.get_name() == ArmOutline::COPY_NAME;
}

// Layers count from 1: layer 3 gives 1 << 2 = 4 and layer 4 gives 8. Layer 0 has no bit and must
// not be passed.
uint32_t layer_bit(int layer) { return 1u << uint32_t(layer - 1); }

// The pistol's meshes: the prop itself when it is one, and every mesh under it.
std::vector<MeshInstance3D*> pistol_meshes(const models::live_soldier& art) {
    std::vector<MeshInstance3D*> out;
    const auto it = art.props.find(models::flanders_rifle_art::COLT_KEY);
    if (it == art.props.end() || !it->second) return out;
    collect(it->second, out);
    // Once the views are built, proxies hang below the pistol's meshes. Without this filter a
    // later layer change would move them too, and the white pistol proxies would appear in the
    // colour view.
    std::erase_if(out, [](MeshInstance3D* m) { return is_copy(*m) || !m->get_mesh(); });
    return out;
}

}  // namespace

WeaponStyle::WeaponStyle(models::live_soldier* soldier) {
    if (soldier) soldier_ = soldier->get_instance_id();
}

WeaponStyle::~WeaponStyle() = default;

models::live_soldier* WeaponStyle::soldier() const { return ObjectDB::get_as<models::live_soldier>(soldier_); }
MeshInstance3D* WeaponStyle::gun() const { return ObjectDB::get_as<MeshInstance3D>(gun_); }
SubViewport* WeaponStyle::color_view() const { return ObjectDB::get_as<SubViewport>(color_view_); }
SubViewport* WeaponStyle::mask_view() const { return ObjectDB::get_as<SubViewport>(mask_view_); }
Sprite2D* WeaponStyle::overlay() const { return ObjectDB::get_as<Sprite2D>(overlay_); }

// Up to 1 the width runs linearly from source to stylized; beyond 1 the stylized width is divided.
// With widths 800 and 200, a pixelation of 0.5 gives 500, 1 gives 200 and 2 gives 100. The height
// follows the art view's proportions, so 400 x 300 turns 500 into 375. A non-finite pixelation
// counts as 0, and an art view without width gives a square.
Vector2i WeaponStyle::view_size(int source_width, int stylized_width, Vector2i art_view, double pixelation) {
    const double p = std::isfinite(pixelation) ? std::clamp(pixelation, 0.0, 2.0) : 0.0;
    const double w = p <= 1.0 ? source_width + (stylized_width - source_width) * p : stylized_width / p;
    const int width = std::max(int(std::lround(w)), MIN_SIZE);
    const double ratio = art_view.x > 0 ? double(art_view.y) / double(art_view.x) : 1.0;
    return {width, std::max(int(std::lround(width * ratio)), MIN_SIZE)};
}

// Returns false before adding any node when the art is incomplete or has no pistol mesh. The new
// views start disabled and the pistol stays on its layer; set_enabled does the switching.
bool WeaponStyle::build_views() {
    models::live_soldier* art = soldier();
    if (!art || !art->actor || !art->render_view || !art->camera) return false;
    const std::vector<MeshInstance3D*> pistol = pistol_meshes(*art);
    if (pistol.empty()) {
        log_warning("Pistol style of %s: the art has no pistol mesh; its own style stays off", art->get_name().c_str());
        return false;
    }
    gun_ = pistol.front()->get_instance_id();
    auto is_pistol = [&pistol](const MeshInstance3D* m) { return std::find(pistol.begin(), pistol.end(), m) != pistol.end(); };

    // Unshaded, so scene light cannot tint the mask's pure black and white.
    auto white = StandardMaterial3D::create(Color(1, 1, 1, 1));
    white->unshaded = true;
    auto black = StandardMaterial3D::create(Color(0, 0, 0, 1));
    black->unshaded = true;
    std::vector<MeshInstance3D*> meshes;
    // The list is complete before the first proxy is added, so the loop never meets its own
    // copies.
    collect(art->actor, meshes);
    for (MeshInstance3D* m : meshes) {
        if (is_copy(*m) || !m->get_mesh() || !m->get_layer_mask_value(1)) continue;
        auto* proxy = m->make_child<MeshInstance3D>(std::string(PROXY_NAME));
        proxy->set_mesh(m->get_mesh());
        const bool own = is_pistol(m);
        for (int s = 0; s < m->get_mesh()->get_surface_count(); ++s)
            proxy->set_surface_override_material(s, own ? white : black);
        if (m->get_skin()) {
            proxy->set_skin(m->get_skin());
            // The proxy sits one level below its mesh, so a relative skeleton path needs one more
            // step up: "../Rig" becomes "../../Rig".
            proxy->set_skeleton_path("../" + m->get_skeleton_path());
        }
        // Body proxies go on both layers, to hide the pistol in either view. Pistol proxies go on
        // the mask layer only, since the colour view draws the real meshes and a white copy there
        // would cover them.
        proxy->set_layer_mask(layer_bit(MASK_LAYER) | (own ? 0u : layer_bit(COLOR_LAYER)));
    }
    palette_materials.clear();
    for (const models::live_soldier::PaletteSurface& s : art->palette_surfaces)
        if (is_pistol(s.mesh)) palette_materials.push_back(s.material);
    // Keeps the proxies out of the soldier's own picture, and makes the pistol vanish from it once
    // its meshes move to the colour layer.
    art->camera->set_cull_mask_value(MASK_LAYER, false);
    art->camera->set_cull_mask_value(COLOR_LAYER, false);

    const World3DRef world = Viewport3D::of(*art->render_view).find_world_3d();
    auto make_view = [&](const char* name, int layer, ObjectId& view_id, ObjectId& camera_id) {
        auto* view = art->make_child<SubViewport>(name);
        view->set_transparent_background(true);
        view->set_update_mode(SubViewport::UpdateMode::DISABLED);
        // Sharing the art's world lets the new cameras see the same posed meshes without a second
        // scene.
        Viewport3D::of(*view).set_world_3d(world);
        auto* camera = view->make_child<Camera3D>("Camera");
        camera->set_projection(art->camera->get_projection());
        camera->set_keep_aspect_mode(art->camera->get_keep_aspect_mode());
        camera->set_orthogonal(art->camera->get_size(), art->camera->get_near(), art->camera->get_far());
        camera->set_cull_mask(layer_bit(layer));
        camera->set_transform(art->camera->get_transform());
        camera->make_current();
        view_id = view->get_instance_id();
        camera_id = camera->get_instance_id();
        return view;
    };
    SubViewport* color = make_view("PistolColor", COLOR_LAYER, color_view_, color_camera_);
    SubViewport* visibility = make_view("PistolVisibility", MASK_LAYER, mask_view_, mask_camera_);

    std::shared_ptr<Shader> shader;
    if (models::SoldierAssets* assets = models::SoldierAssets::of(*art)) shader = assets->shader(PIXEL_SHADER);
    screen_material_ = ShaderMaterial::create(shader);
    screen_material_->set_shader_parameter("style", int32_t(models::live_soldier::PORT_STYLE));
    screen_material_->set_shader_parameter("weapon_cutout", true);
    screen_material_->set_shader_parameter("weapon_visibility", visibility->get_texture());

    auto* sprite = art->make_child<Sprite2D>("IndependentPistol");
    sprite->set_centered(false);
    sprite->set_texture(color->get_texture());
    sprite->set_material(screen_material_);
    overlay_ = sprite->get_instance_id();
    // While the style is off, resize returns at once; switching on calls it again, so a size
    // change in between is caught up.
    art->render_view->size_changed.connect(color, [this] { resize(); });
    // The pistol without its palette material needs scene light.
    if (!art->preview_lighting) art->add_preview_lighting(true);
    return true;
}

void WeaponStyle::set_enabled(bool enabled) {
    // The build is tried once per object. After a failure, or after dispose, later calls find no
    // views and leave the style off.
    if (enabled && !tried_) {
        tried_ = true;
        (void)build_views();
    }
    // Must be set before resize below, which returns early while inactive.
    active = enabled;
    if (!has_views()) {
        active = false;
        return;
    }
    models::live_soldier* art = soldier();
    for (MeshInstance3D* m : art ? pistol_meshes(*art) : std::vector<MeshInstance3D*>{})
        m->set_layer_mask(active ? layer_bit(COLOR_LAYER) : layer_bit(1));
    if (Sprite2D* sprite = overlay()) sprite->set_visible(active);
    const auto mode = active ? SubViewport::UpdateMode::ALWAYS : SubViewport::UpdateMode::DISABLED;
    color_view()->set_update_mode(mode);
    mask_view()->set_update_mode(mode);
    if (active) {
        apply_materials();
        resize();
    } else if (art) {
        // Shaded with the soldier again: the body's own strengths, whatever the pistol's were.
        for (const models::live_soldier::PaletteSurface& s : art->palette_surfaces) {
            // Skips pistol surfaces until the first body surface, whose values then serve every
            // pistol material. A parameter that surface lacks leaves the pistol's value unchanged.
            if (std::find(palette_materials.begin(), palette_materials.end(), s.material) != palette_materials.end())
                continue;
            for (const auto& m : palette_materials)
                for (const char* name : {"palette_strength", "smoothing_strength"})
                    if (const ShaderMaterial::Parameter* p = s.material->get_shader_parameter(name))
                        m->set_shader_parameter(name, *p);
            break;
        }
        art->request_render();
    }
}

// One non-finite argument rejects the whole call and keeps the previous style. While inactive the
// values are only stored, and the next switch-on applies them.
void WeaponStyle::set_style(double palette, double smoothing, double pixelation, double outline, double width) {
    for (double v : {palette, smoothing, pixelation, outline, width})
        if (!std::isfinite(v)) return;
    values = {std::clamp(palette, 0.0, 1.0), std::clamp(smoothing, 0.0, 4.0), std::clamp(pixelation, 0.0, 2.0),
              std::clamp(outline, 0.0, 1.0)};
    outline_width = std::clamp(width, 0.25, 2.0);
    if (active) {
        apply_materials();
        resize();
    }
}

void WeaponStyle::apply_materials() {
    models::live_soldier* art = soldier();
    if (!art || !screen_material_) return;
    // With palette and smoothing both at zero the surface gets its own material back; palette 0
    // with smoothing 0.5 still uses the palette material. Pixelation and outline do not count
    // here, because they act on the overlay's material.
    const bool raw = std::abs(values[0]) < 1e-6 && std::abs(values[1]) < 1e-6;
    for (const models::live_soldier::PaletteSurface& s : art->palette_surfaces) {
        if (std::find(palette_materials.begin(), palette_materials.end(), s.material) == palette_materials.end())
            continue;
        s.material->set_shader_parameter("palette_strength", float(values[0]));
        s.material->set_shader_parameter("smoothing_strength", float(values[1]));
        s.mesh->set_surface_override_material(s.surface, raw ? s.own : Material3DRef(s.material));
    }
    screen_material_->set_shader_parameter("pixel_grid", values[2] > 0.0);
    screen_material_->set_shader_parameter("outline_strength", float(values[3]));
    screen_material_->set_shader_parameter("outline_width", float(outline_width));
    if (Sprite2D* sprite = overlay())
        sprite->set_texture_filter(values[2] > 0.0 ? CanvasItem::TextureFilterMode::NEAREST
                                                   : CanvasItem::TextureFilterMode::LINEAR);
}

// Brings view sizes, camera copies and overlay scale back in line with the art. The cameras copy
// size and transform only when this runs, so they do not follow the art's camera by themselves.
void WeaponStyle::resize() {
    models::live_soldier* art = soldier();
    SubViewport* color = color_view();
    SubViewport* visibility = mask_view();
    if (!art || !color || !visibility || !active || !art->render_view || !art->camera) return;
    const Vector2i size =
        view_size(art->source_frame_size.x, art->stylized_frame_width, art->render_view->get_size(), values[2]);
    color->set_size(size);
    visibility->set_size(size);
    for (ObjectId id : {color_camera_, mask_camera_})
        if (auto* camera = ObjectDB::get_as<Camera3D>(id)) {
            camera->set_size(art->camera->get_size());
            camera->set_transform(art->camera->get_transform());
        }
    if (Sprite2D* sprite = overlay()) {
        const Vector2i art_size = art->render_view->get_size();
        // Stretches the view's texels back to the art's size: a 100 x 75 view over a 400 x 300
        // picture is scaled by 4 both ways.
        sprite->set_scale({float(art_size.x) / float(size.x), float(art_size.y) / float(size.y)});
    }
}

void WeaponStyle::dispose() {
    models::live_soldier* art = soldier();
    if (has_views()) {
        if (art)
            for (MeshInstance3D* m : pistol_meshes(*art)) m->set_layer_mask(layer_bit(1));
        color_view()->queue_free();
        mask_view()->queue_free();
    }
    if (Sprite2D* sprite = overlay()) sprite->queue_free();
    // queue_free deletes later, so the ids are cleared here to make has_views false at once. A
    // second call then finds nothing to release.
    color_view_ = mask_view_ = color_camera_ = mask_camera_ = overlay_ = ObjectId();
    active = false;
}

}  // namespace qrv::zombies
