/*
 * Turns a skinned 3D model into the picture of a 2D sprite. setup builds an offscreen view with
 * model, camera and materials, and most later calls do nothing until it has succeeded. From then
 * on, face_screen_direction sets the yaw and present poses the skeleton, hangs the held prop on
 * the socket bone and asks the view for a single picture. When the view has drawn, the picture is
 * either shown live through the pixel material or baked into a shared atlas cell, as show_picture
 * decides. Changes of look go through set_style_controls, which resizes the view, swaps materials
 * and makes that decision again.
 */
#include "game/models/live_soldier.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/log.h"
#include "engine/io/content.h"
#include "engine/render/shader.h"
#include "engine/render/sub_viewport.h"
#include "engine/render3d/animation_player3d.h"
#include "engine/render3d/camera3d.h"
#include "engine/render3d/cylinder_mesh.h"
#include "engine/render3d/directional_light3d.h"
#include "engine/render3d/environment3d.h"
#include "engine/render3d/gltf_loader.h"
#include "engine/render3d/mesh_instance3d.h"
#include "engine/render3d/skeleton3d.h"
#include "engine/render3d/standard_material3d.h"
#include "engine/render3d/viewport3d.h"
#include "engine/render3d/world_environment.h"
#include "engine/scene/scene_tree.h"
#include "game/models/soldier_assets.h"
#include "game/shell/coop.h"

namespace qrv::models {

namespace {

constexpr double TAU = 2.0 * std::numbers::pi;

// The tolerance serves both style controls and the aiming pitch, so a pitch under a millionth of a
// radian does not bend the spine.
bool near_zero(double v) { return std::abs(v) < 1e-6; }

// Gives null for a null root, a missing name and a node that is not a mesh alike, so callers need
// a single check.
MeshInstance3D* find_mesh(Node* root, std::string_view name) {
    if (!root) return nullptr;
    return dynamic_cast<MeshInstance3D*>(root->find_child(name, true));
}

// Parents come before their children in the list. The node must not be null.
void collect_meshes(Node* node, std::vector<MeshInstance3D*>& out) {
    if (auto* m = dynamic_cast<MeshInstance3D*>(node)) out.push_back(m);
    for (Node* child : node->get_children()) collect_meshes(child, out);
}

}  // namespace

live_soldier::live_soldier() : live_soldier("live_soldier") {}
live_soldier::live_soldier(std::string name) : Sprite2D(std::move(name)) {}
live_soldier::~live_soldier() = default;

ModelSceneRef live_soldier::load_model(std::string_view path) const {
    if (SoldierAssets* assets = SoldierAssets::of(*this)) return assets->model(path);
    // Outside a tree there is no game to keep a cache: read it afresh.
    Content content;
    const FileStatus mounted = content.mount_folder(Content::default_content_dir());
    if (!mounted.ok()) {
        log_warning("Model soldier: the content folder could not be opened: %s", mounted.message.c_str());
        return nullptr;
    }
    return SoldierAssets::read_model(content, path);
}

// The result can be null. Without a tree the content folder is mounted afresh on each call, as in
// load_model.
std::shared_ptr<Shader> live_soldier::load_shader(std::string_view id) const {
    if (SoldierAssets* assets = SoldierAssets::of(*this)) return assets->shader(id);
    Content content;
    std::shared_ptr<Shader> shader;
    if (content.mount_folder(Content::default_content_dir()).ok()) shader = Shader::load_from_content(content, id);
    if (!shader) log_warning("Model soldier: the shader %.*s could not be read", int(id.size()), id.data());
    return shader;
}

ModelSceneRef live_soldier::model_scene() { return load_model(MODEL); }

// A null result is normal: callers then keep their defaults, which are 16 poses a second, 16
// facings and the cap.
const shell::Settings* live_soldier::find_settings() const {
    if (settings) return settings;
    if (shell::Coop* coop = shell::Coop::of(this)) return &coop->game_settings;
    return nullptr;
}

// Gives false so that callers can write "return fail(...)". With ready_ cleared, request_render,
// present and the style calls return early, and nodes already built stay in place unused.
bool live_soldier::fail(const char* what) {
    log_warning("Model soldier %s: %s; the art stays hidden", get_name().c_str(), what);
    ready_ = false;
    hide();
    return false;
}

// The order of the steps matters: shaders come before restyle, the body and the props are in place
// before their materials are swapped, and the camera exists before ground_offset is asked for.
// ready_ is set near the end, so render requests made on the way are dropped.
bool live_soldier::setup(Vector2i frame_size, double screen_scale, int profile, int side_margin) {
    ready_ = false;
    if (frame_size.x <= 0 || frame_size.y <= 0 || side_margin < 0 || !std::isfinite(screen_scale) || screen_scale <= 0)
        return fail("the frame size or screen scale is out of range");
    // The level's settings scope: the nearest ancestor that names one.
    animation_settings_scope = std::string(shell::Settings::GLOBAL);
    for (const Node* n = get_parent(); n; n = n->get_parent()) {
        if (n->has_meta(SCOPE_META)) {
            const Variant scope = n->get_meta(SCOPE_META);
            animation_settings_scope = std::string(scope.as_string(scope.to_string()));
            break;
        }
    }
    if (const shell::Settings* s = find_settings()) {
        animation_fps = s->value(shell::Settings::ANIMATION_FPS, animation_settings_scope).as_int(16);
        // Zero means free turning, see snapped_yaw. The rate above needs no clamp, because
        // quantized_time leaves time alone for rates of 0 or less.
        facing_steps = std::max<int64_t>(0, s->value(shell::Settings::FACING_STEPS, animation_settings_scope).as_int(16));
    }

    // Negative profiles are the plain views, BASE_VIEW and RAW_VIEW. Profiles from 0 up are handed
    // to the pixel shader as its "style".
    stylized = profile >= 0;
    source_frame_size = {frame_size.x + 2 * side_margin, frame_size.y};
    // The margin widens the picture without changing the soldier's size in it, because texels and
    // camera width grow by the same ratio. A frame 100 wide with a margin of 25 gives 150, ratio
    // 1.5, so 126 texels instead of 84 and a camera width of 3.72 instead of 2.48.
    const double width_ratio = double(source_frame_size.x) / double(frame_size.x);
    stylized_frame_width = int(std::lround(STYLE_WIDTH * width_ratio));
    display_scale = screen_scale;

    if (stylized) {
        pixel_material = ShaderMaterial::create(load_shader(PIXEL_SHADER));
        pixel_material->set_shader_parameter("style", int32_t(profile));
        material_shader_ = load_shader(QRV_MATERIAL);
    }

    render_view = make_child<SubViewport>(std::string(VIEW_NAME));
    render_view->set_transparent_background(true);
    // The view stays idle until request_render sets it to ONCE.
    render_view->set_update_mode(SubViewport::UpdateMode::DISABLED);
    // Keeps this soldier's model and lights out of other 3D views, and theirs out of this one.
    Viewport3D::of(*render_view).set_use_own_world_3d(true);
    apply_render_size(stylized ? stylized_frame_width : source_frame_size.x);

    const ModelSceneRef scene = model_scene();
    if (!scene) return fail("the soldier model could not be loaded");
    actor = render_view->add_child(scene->instantiate());
    animator = find_type<AnimationPlayer3D>(actor);
    skeleton = find_type<Skeleton3D>(actor);
    if (!animator || !skeleton) return fail("the model has no clip player or skeleton");
    // The clip moves only when sample_pose seeks it, so game time and the pose rate decide the
    // pose, not the frame rate.
    animator->set_process_callback(AnimationPlayer3D::ProcessCallback::MANUAL);
    if (!fit_body()) return false;
    socket = skeleton->find_bone(SOCKET_BONE);
    if (socket < 0) return fail("the model has no \"WeaponSocket\" bone");
    // A prop the model lacks is just left out of the map, and one found prop is enough. Code that
    // looks up a key must therefore expect a miss.
    for (const auto& [node, key] : PROPS) {
        if (auto* prop = dynamic_cast<Node3D*>(actor->find_child(node, true))) props[std::string(key)] = prop;
    }
    if (props.empty()) return fail("the model has none of its props");

    // Runs after fit_body and after props is filled: it walks the fitted body and headgear too,
    // and it tells props apart by looking them up in that map.
    if (stylized) restyle(actor, profile == PORT_STYLE);
    // Undoes the socket bone's rest rotation. In the rest pose the bone's basis times this inverse
    // is the identity, so a prop has the skeleton's own axes there and afterwards turns only by
    // what the clip adds.
    socket_axes = Transform3D(skeleton->get_bone_global_rest(socket).basis.inverse(), {});

    camera = render_view->make_child<Camera3D>("Camera");
    camera->set_projection(Camera3D::Projection::ORTHOGONAL);
    camera->set_keep_aspect_mode(Camera3D::KeepAspect::KEEP_WIDTH);
    base_camera_size = 2.48 * width_ratio;
    camera->set_orthogonal(float(base_camera_size), 0.05f, 50.0f);
    // World z runs to the right on screen, so without a margin the aim point at z 0.245 puts the
    // model about a tenth of the picture width (0.245 / 2.48) left of the middle. With a margin
    // the model is centred.
    const Vector3 target{0, 0.84f, side_margin > 0 ? 0.0f : 0.245f};
    // The offset is 5 units long (4.33 back, 2.5 up), which looks down at 30 degrees. The
    // projection is orthogonal, so the distance does not affect the size.
    const Vector3 eye = target + Vector3{-2.5f * std::sqrt(3.0f), 2.5f, 0};
    camera->look_at_from_position(eye, target);
    camera->make_current();

    if (!stylized) add_preview_lighting(profile == RAW_VIEW);

    set_texture_filter(profile == RAW_VIEW ? TextureFilterMode::LINEAR : TextureFilterMode::NEAREST);
    // The atlas holds a copy, so each fresh picture of the view has to be baked again before the
    // sprite can show it.
    render_view->post_draw.connect(this, [this] {
        if (baked_) queue_bake();
    });
    // ready_ is still false, so bakes_exactly refuses and the sprite starts on the live view. A
    // later set_style_controls or restyled call can move it to the atlas.
    show_picture(stylized ? pixel_material : MaterialRef());
    // With the picture's top left corner as local origin, view pixels times the scale are sprite
    // offsets, which ground_offset relies on.
    set_centered(false);
    set_self_modulate(profile == BASE_VIEW ? Color(0.89f, 0.91f, 0.95f) : Color(1, 1, 1));
    set_z_index(2);
    ready_ = true;
    presented_ = false;
    set_position(-ground_offset());
    return true;
}

// Swaps the catalogue body's mesh and skin into the model's own body node, so the model's skeleton
// and clips drive it. The catalogue scene is temporary and is destroyed on return, so nothing may
// keep a pointer to its nodes. Meshes and skins are taken over by reference, and the headgear gets
// new nodes.
bool live_soldier::fit_body() {
    fitted_body = find_mesh(actor, BODY_MESH);
    if (!fitted_body) return fail("the model has no \"BritishBody\" mesh");
    const ModelSceneRef body_scene = load_model(ModelCatalog::BODIES[size_t(character_model)]);
    if (!body_scene) return fail("the catalogue body could not be loaded");
    const std::unique_ptr<Node3D> body = body_scene->instantiate();
    MeshInstance3D* source = find_mesh(body.get(), ModelCatalog::BODY_MESH);
    if (!source || !source->get_mesh()) return fail("the catalogue body has no \"Body\" mesh");
    fitted_body->set_mesh(source->get_mesh());
    fitted_body->set_skin(source->get_skin());
    cap_hair = fitted_body->find_blend_shape_by_name(ModelCatalog::CAP_HAIR);
    helmet_hair = fitted_body->find_blend_shape_by_name(ModelCatalog::HELMET_HAIR);
    if (cap_hair < 0 || helmet_hair < 0) return fail("the catalogue body lacks a hair blend shape");
    // The headgear rides under the body, skinned to the model's skeleton.
    const std::string skeleton_path = "../" + fitted_body->get_skeleton_path();
    auto adopt = [&](std::string_view name) -> MeshInstance3D* {
        MeshInstance3D* mesh = find_mesh(body.get(), name);
        if (!mesh || !mesh->get_mesh()) return nullptr;
        auto* made = fitted_body->make_child<MeshInstance3D>(std::string(name));
        made->set_mesh(mesh->get_mesh());
        made->set_transform(mesh->get_transform());
        // A headgear mesh without a skin of its own borrows the body's, so that it still follows
        // the bones.
        made->set_skin(mesh->get_skin() ? mesh->get_skin() : fitted_body->get_skin());
        made->set_skeleton_path(skeleton_path);
        return made;
    };
    cap = adopt(ModelCatalog::CAP_MESH);
    helmet = adopt(ModelCatalog::helmet_mesh(character_model));
    // Missing headgear is no failure: set_headgear then returns early and the soldier goes without
    // either piece.
    if (!cap || !helmet) log_warning("Model soldier %s: the catalogue body lacks a headgear mesh", get_name().c_str());
    int64_t headgear = int64_t(shell::Settings::CAP);
    if (const shell::Settings* s = find_settings()) headgear = s->value(shell::Settings::HEADGEAR).as_int(0);
    set_headgear(headgear);
    return true;
}

// Gives each standard-material surface a palette material that copies its texture and colour.
// Surfaces with no material or another kind are skipped. Both materials are recorded in
// palette_surfaces, so set_style_controls can switch between them without walking the tree again.
void live_soldier::restyle(Node* root, bool stable_shading) {
    std::vector<MeshInstance3D*> meshes;
    collect_meshes(root, meshes);
    for (MeshInstance3D* mesh : meshes) {
        bool is_prop = false;
        // Only a mesh that is itself a prop node counts as a prop, not one further down inside it.
        for (const auto& [key, node] : props) is_prop = is_prop || node == mesh;
        for (int s = 0; s < mesh->get_surface_override_material_count(); ++s) {
            const Material3DRef active = mesh->get_active_material(s);
            auto* plain = dynamic_cast<StandardMaterial3D*>(active.get());
            if (!plain) continue;
            auto material = ShaderMaterial3D::create(material_shader_);
            const bool textured = plain->albedo_texture != nullptr;
            material->set_shader_parameter("textured", textured);
            if (textured) material->set_shader_parameter("base_texture", plain->albedo_texture);
            material->set_shader_parameter("base_color", plain->albedo_color);
            material->set_shader_parameter("prop", is_prop);
            material->set_shader_parameter("stable_shading", stable_shading && !is_prop);
            mesh->set_surface_override_material(s, material);
            palette_surfaces.push_back({mesh, s, material, active});
        }
    }
}

uint64_t live_soldier::get_render_count() const { return render_view ? render_view->get_render_count() : 0; }

// Several calls before the view draws still lead to one picture, though each is counted in
// render_requests_.
void live_soldier::request_render() {
    if (!ready_ || !render_view) return;
    ++render_requests_;
    render_view->set_update_mode(SubViewport::UpdateMode::ONCE);
}

// A value that is neither CAP nor HELMET leaves the head bare. Each piece is paired with the hair
// shape made for it, so both must change together.
void live_soldier::set_headgear(int64_t selected) {
    if (!cap || !helmet || !fitted_body) return;
    const bool cap_on = selected == int64_t(shell::Settings::CAP);
    const bool helmet_on = selected == int64_t(shell::Settings::HELMET);
    cap->set_visible(cap_on);
    helmet->set_visible(helmet_on);
    fitted_body->set_blend_shape_value(cap_hair, cap_on ? 1.0f : 0.0f);
    fitted_body->set_blend_shape_value(helmet_hair, helmet_on ? 1.0f : 0.0f);
    request_render();
}

// Each call adds another light and environment, which is why set_style_controls checks
// preview_lighting first.
void live_soldier::add_preview_lighting(bool neutral) {
    if (!render_view) return;
    preview_lighting = true;
    auto* env = render_view->make_child<WorldEnvironment>("PreviewAmbient");
    env->set_environment(
        Environment3D::create(neutral ? Color(1, 1, 1) : Color::html("#fff7ed"), neutral ? 0.45f : 0.28f));
    auto* sun = render_view->make_child<DirectionalLight3D>("PreviewSun");
    sun->set_color(neutral ? Color(1, 1, 1) : Color::html("#fff6e9"));
    sun->set_energy(neutral ? 0.55f : 0.23f);
    const float deg = float(std::numbers::pi / 180.0);
    sun->set_rotation({-51.0f * deg, -77.0f * deg, 0});
}

// A value that is negative or not finite becomes 0, which turns native stepping off. The step only
// takes effect at the next set_style_controls.
void live_soldier::set_native_pixel_step(double value) {
    native_pixel_step = std::isfinite(value) ? std::max(0.0, value) : 0.0;
}

// Changes how many texels the picture has but not how large it appears. A source of 100 by 70
// drawn 84 wide is 59 high (58.8 rounded), so the scales are 100/84 and 70/59. Each axis has its
// own, which absorbs the rounding.
void live_soldier::apply_render_size(int width) {
    width = std::max(1, width);
    const int height = std::max(1, int(std::lround(double(source_frame_size.y) * width / source_frame_size.x)));
    render_view->set_size({width, height});
    set_scale({float(source_frame_size.x / double(width) * display_scale),
               float(source_frame_size.y / double(height) * display_scale)});
}

void live_soldier::set_style_controls(double palette, double smoothing, double pixelation, double outline,
                                      double outline_width) {
    if (!ready_ || !stylized || !pixel_material) return;
    // All values are checked before one is applied, so a bad one leaves the present look
    // untouched.
    for (double v : {palette, smoothing, pixelation, outline, outline_width}) {
        if (!std::isfinite(v)) {
            log_warning("Model soldier %s: a style control is not a finite number", get_name().c_str());
            return;
        }
    }
    palette = std::clamp(palette, 0.0, 1.0);
    smoothing = std::clamp(smoothing, 0.0, 4.0);
    pixelation = std::clamp(pixelation, 0.0, 2.0);
    outline = std::clamp(outline, 0.0, 1.0);
    outline_width = std::clamp(outline_width, 0.25, 2.0);
    // With no palette and no smoothing the model's own materials come back. Those need light, and
    // a stylized view starts without it, so neutral lights are added once.
    const bool own = near_zero(palette) && near_zero(smoothing);
    own_materials_ = own;
    if (own && !preview_lighting) add_preview_lighting(true);
    // The sight is built on demand, after restyle has run, so it is not among palette_surfaces and
    // is switched here.
    if (scope && scope_palette_) {
        scope_palette_->set_shader_parameter("palette_strength", float(palette));
        for (Node* part : scope->get_children())
            if (auto* mesh = dynamic_cast<MeshInstance3D*>(part))
                mesh->set_surface_override_material(0, own ? scope_plain_ : Material3DRef(scope_palette_));
    }
    for (PaletteSurface& s : palette_surfaces) {
        s.material->set_shader_parameter("palette_strength", float(palette));
        s.material->set_shader_parameter("smoothing_strength", float(smoothing));
        s.mesh->set_surface_override_material(s.surface, own ? s.own : Material3DRef(s.material));
    }
    const bool native = native_pixel_step > 0;
    const bool pixelated = native || !near_zero(pixelation);
    int width = 0;
    const int source_width = source_frame_size.x;
    // From 0 to 1, pixelation blends from the source width to the stylized width, and above 1 it
    // divides the latter: with 200 and 84, a control of 0.5 gives 142 and 2 gives 42. A native
    // step overrides this and rounds up, so the whole frame stays covered.
    if (native)
        width = int(std::ceil(source_width * display_scale / native_pixel_step));
    else if (pixelation <= 1.0)
        width = int(std::lround(source_width + (stylized_frame_width - source_width) * pixelation));
    else
        width = int(std::lround(stylized_frame_width / pixelation));
    apply_render_size(width);
    camera->set_size(float(base_camera_size));
    // Rounding up makes the picture slightly wider than the frame, so the camera widens by the
    // same ratio and the soldier keeps his size. A source width of 101 at scale 0.5 with step 2
    // needs 26 texels, covering 52 instead of 50.5.
    if (native) {
        set_scale({float(native_pixel_step), float(native_pixel_step)});
        camera->set_size(float(base_camera_size * width * native_pixel_step / (source_width * display_scale)));
    }
    // Comes after view size, scale and camera size, since ground_offset depends on all three.
    // Without it the feet would shift whenever the resolution changed.
    set_position(-ground_offset());
    pixel_material->set_shader_parameter("pixel_grid", pixelated);
    pixel_material->set_shader_parameter("outline_strength", float(outline));
    pixel_material->set_shader_parameter("outline_width", float(outline_width));
    set_texture_filter(pixelated ? TextureFilterMode::NEAREST : TextureFilterMode::LINEAR);
    // show_picture has to follow the size, filter and parameter changes above, because it reads
    // them to choose between baking and the live view. With no grid and no outline the picture
    // needs no material.
    show_picture(pixelated || outline > 0 ? pixel_material : MaterialRef());
    request_render();
}

// Only the pixel material can qualify; a plain picture gains nothing from baking. A flag that is
// unset or not a bool reads as false, and a number that is unset or not a float reads as its
// fallback.
bool live_soldier::bakes_exactly(const MaterialRef& material) const {
    if (!material || material != pixel_material || !ready_) return false;
    auto flag = [&](const char* name) {
        const ShaderMaterial::Parameter* p = material->get_shader_parameter(name);
        return p && std::holds_alternative<bool>(*p) && std::get<bool>(*p);
    };
    auto number = [&](const char* name, float fallback) {
        const ShaderMaterial::Parameter* p = material->get_shader_parameter(name);
        return p && std::holds_alternative<float>(*p) ? std::get<float>(*p) : fallback;
    };
    // Inner contours read a second picture that draws every frame: never baked.
    if (flag("arm_outline") || flag("belt_outline") || flag("tunic_outline")) return false;
    // On the texel grid every screen pixel of a texel shows the same result, so it can be worked
    // out once per texel. Read nearest, off the grid, that holds while every read lands a whole
    // number of texels away: outlines one texel wide and no water line inside a texel.
    if (flag("pixel_grid")) return true;
    if (get_texture_filter() != TextureFilterMode::NEAREST || flag("submerged")) return false;
    return number("outline_strength", 0.0f) <= 0.0f || number("outline_width", 1.0f) == 1.0f;
}

void live_soldier::show_picture(MaterialRef material) {
    shown_material_ = std::move(material);
    SoldierAtlas* atlas = bakes_exactly(shown_material_) ? SoldierAtlas::of(*this) : nullptr;
    const Vector2i size = render_view ? render_view->get_size() : Vector2i{};
    // A cell of the right size is kept. Otherwise the old one is released before the new one is
    // requested, so its space is free again by then.
    if (atlas && (!cell_.is_valid() || cell_.rect().size != size)) {
        cell_.release();
        cell_ = atlas->allocate(size);
    }
    // When the atlas has no cell to give, the sprite falls back to the live view, which looks the
    // same but runs the material every frame.
    baked_ = atlas && cell_.is_valid();
    if (!baked_) {
        cell_.release();
        set_region_enabled(false);
        set_texture(render_view ? render_view->get_texture() : nullptr);
        set_material(shown_material_);
        return;
    }
    // The baked pixels already contain the pixel and outline work, and the material would apply it
    // a second time.
    set_material(nullptr);
    set_texture(cell_.texture());
    const Rect2i r = cell_.rect();
    set_region_rect(Rect2(float(r.position.x), float(r.position.y), float(r.size.x), float(r.size.y)));
    set_region_enabled(true);
    bake_source_version_ = 0;
    // The view keeps its last picture: bake that now, and again whenever it draws.
    if (get_render_count() > 0) queue_bake();
}

void live_soldier::queue_bake() {
    SoldierAtlas* atlas = SoldierAtlas::of(*this);
    if (!atlas || !cell_.is_valid() || !pixel_material) return;
    // Baking needs a material of its own because blending is off in it: the result must replace
    // the cell's old content, transparent pixels included, not mix with it.
    if (!bake_material_) {
        bake_material_ = ShaderMaterial::create(pixel_material->get_shader());
        bake_material_->set_blend_mode(BlendMode::DISABLED);
    }
    // Parameters are copied only when the pixel material has changed since the last bake, so a run
    // of new poses does not repeat the work.
    if (bake_source_version_ != pixel_material->version()) {
        bake_source_version_ = pixel_material->version();
        if (bake_material_->get_shader() != pixel_material->get_shader())
            bake_material_->set_shader(pixel_material->get_shader());
        for (const auto& [name, value] : pixel_material->get_parameters()) bake_material_->set_shader_parameter(name, value);
    }
    atlas->queue(cell_, render_view->get_texture(), bake_material_);
}

// The baking decision is taken again because a changed value can tip it, such as "submerged"
// without the pixel grid. The model itself has not changed, so the view need not draw again.
void live_soldier::restyled() {
    if (!ready_) return;
    show_picture(shown_material_);
    if (baked_) queue_bake();
}

// One sight is shared by all props and moves to the prop named last. As that prop's child it
// follows its motion and is hidden along with it.
void live_soldier::set_scope(std::string_view item, bool enabled) {
    if (!ready_) return;
    if (!enabled) {
        if (scope && scope->is_visible()) {
            scope->hide();
            request_render();
        }
        return;
    }
    const auto it = props.find(item);
    if (it == props.end()) {
        log_warning("Model soldier %s: no prop \"%.*s\" to carry the sight", get_name().c_str(), int(item.size()),
                    item.data());
        return;
    }
    Node3D* prop = it->second;
    if (!scope) {
        scope_plain_ = StandardMaterial3D::create(Color::html("#776a57"));
        if (stylized) {
            scope_palette_ = ShaderMaterial3D::create(material_shader_);
            scope_palette_->set_shader_parameter("textured", false);
            scope_palette_->set_shader_parameter("prop", true);
            scope_palette_->set_shader_parameter("stable_shading", false);
            scope_palette_->set_shader_parameter("base_color", Color::html("#776a57"));
        }
        scope = prop->make_child<Node3D>(std::string(SCOPE_NAME));
        struct Part {
            float radius, length, z;
        };
        // A long thin tube with a wider piece at each end. The tube reaches 0.133 either way along
        // z, and the end pieces, centred at 0.131 and -0.127, overlap its tips.
        for (const Part part : {Part{0.03f, 0.266f, 0.0f}, {0.045f, 0.063f, 0.131f}, {0.04f, 0.052f, -0.127f}}) {
            auto mesh = CylinderMesh::create();
            mesh->set_top_radius(part.radius);
            mesh->set_bottom_radius(part.radius);
            mesh->set_height(part.length);
            mesh->set_radial_segments(10);
            mesh->set_rings(1);
            auto* tube = scope->make_child<MeshInstance3D>();
            tube->set_mesh(mesh);
            // The tube's axis along the prop's z.
            tube->set_transform(Transform3D(Basis({1, 0, 0}, float(std::numbers::pi / 2)), {0, 0, part.z}));
            // A sight built while the model's own materials are showing must start plain, to match
            // what set_style_controls last chose.
            const bool palette = scope_palette_ && !own_materials_;
            tube->set_surface_override_material(0, palette ? Material3DRef(scope_palette_) : scope_plain_);
        }
    } else if (scope->get_parent() != prop) {
        const Transform3D local = scope->get_transform();
        // remove_child hands over ownership, so the node survives the move and scope stays a valid
        // pointer. Dropping the result would destroy the sight.
        std::unique_ptr<Node> moved = scope->get_parent()->remove_child(scope);
        if (!moved) return;
        prop->add_child(std::move(moved));
        scope->set_transform(local);
    }
    scope->set_position(SCOPE_POSITION);
    scope->show();
    request_render();
}

// Where the view's world origin, the ground point under the model, falls in the scaled picture.
// Moving the sprite by its negative puts that point on the parent's origin.
Vector2 live_soldier::ground_offset() const {
    if (!camera || !render_view) return {};
    const Vector2 size(float(render_view->get_size().x), float(render_view->get_size().y));
    const Vector2 p = camera->unproject_position_in(Vector3{}, size);
    return {p.x * get_scale().x, p.y * get_scale().y};
}

// With 16 steps the yaw lands on multiples of 22.5 degrees, so -63.4 becomes -67.5. A yaw that is
// not finite passes through unchanged.
double live_soldier::snapped_yaw(double yaw) const {
    if (facing_steps <= 0 || !std::isfinite(yaw)) return yaw;
    const double step = TAU / double(facing_steps);
    return std::round(yaw / step) * step;
}

// Only turns the model and requests no picture. The next present sees the new yaw in its key and
// draws, so call this before present.
void live_soldier::face_screen_direction(Vector2 direction) {
    if (!actor) return;
    if (!std::isfinite(direction.x) || !std::isfinite(direction.y) || (direction.x == 0 && direction.y == 0)) {
        log_warning("Model soldier %s: a facing direction must be finite and not zero", get_name().c_str());
        return;
    }
    actor->set_rotation({0, float(snapped_yaw(screen_direction_yaw(direction))), 0});
}

// Snaps the yaw already in use, not the direction once asked for: going from 8 to 16 steps keeps a
// multiple of 45 degrees until the next face_screen_direction.
void live_soldier::set_facing_steps(int64_t steps) {
    facing_steps = std::max<int64_t>(0, steps);
    if (actor) actor->set_rotation({0, float(snapped_yaw(actor->get_rotation().y)), 0});
    presented_ = false;
    request_render();
}

void live_soldier::set_animation_fps(int64_t rate) {
    animation_fps = rate;
    presented_ = false;
    request_render();
}

// Finds the ground direction that looks like the given screen direction. t is the ground direction
// towards the camera, which is down on screen, and k is how much of it the tilt leaves visible,
// 0.5 at 30 degrees. Dividing by k undoes that: (1, 0) gives yaw 0, while (1, 1) gives atan2(-2,
// 1), about -63.4 degrees. A camera looking straight down or level has no usable answer and gives
// 0.
double live_soldier::screen_direction_yaw(Vector2 direction) const {
    if (!camera) return 0.0;
    const Basis b = camera->get_global_transform().basis;
    Vector3 t = b.get_column(2);
    t.y = 0;
    if (t.length() < 1e-6f) return 0.0;
    t = t.normalized();
    const double k = -double(b.get_column(1).dot(t));
    if (std::abs(k) < 1e-6) return 0.0;
    const Vector3 h = b.get_column(0) * direction.x + t * float(direction.y / k);
    return std::atan2(double(h.x), double(h.z));
}

// Uses the prop's place from the last pose, so call it after present. Without such a prop, or
// before setup, it gives the sprite's own position.
Vector2 live_soldier::project_weapon_point(std::string_view item, Vector3 point) const {
    const auto it = props.find(item);
    if (it == props.end() || !camera || !render_view) return get_global_position();
    const Vector3 world = it->second->to_global(point);
    const Vector2 size(float(render_view->get_size().x), float(render_view->get_size().y));
    return get_global_transform().xform(camera->unproject_position_in(world, size));
}

// At rate 16, 0.2 s is step 3.2 and becomes 0.1875. The small addend catches products that fall
// just short of a whole step: 0.29 * 100 comes out slightly below 29 and would otherwise drop to
// step 28.
double live_soldier::quantized_time(double time, int64_t rate) {
    if (rate <= 0) return time;
    return std::floor(time * double(rate) + 0.00001) / double(rate);
}

void live_soldier::sample_pose(std::string_view clip, double time) {
    if (!animator || !skeleton) return;
    // A pose set outside `present` (a death fall bends it next) makes the next present draw again.
    if (!presenting_) presented_ = false;
    if (!std::isfinite(time)) {
        log_warning("Model soldier %s: a pose time must be finite", get_name().c_str());
        return;
    }
    time = quantized_time(time, animation_fps);
    // Lifts the last aiming bend before the new pose is read. Otherwise present would add its
    // pitch to an already bent spine and the bend would grow with each call.
    if (spine_overridden && aim_spine >= 0) {
        skeleton->set_bone_global_pose_override(aim_spine, Transform3D(), 0.0f, true);
        spine_overridden = false;
    }
    if (animator->get_assigned_animation() != clip || !animator->is_playing()) {
        if (!animator->play(clip)) return;
    }
    animator->seek(time, true);
    // The player is paused again, so only the next seek changes the pose. The forced update makes
    // the bone poses current for the code that reads them right afterwards.
    animator->pause();
    skeleton->force_update_all_bone_transforms();
}

void live_soldier::present(std::string_view clip, double time, std::string_view held, double pitch) {
    if (!ready_) return;
    if (!std::isfinite(time) || !std::isfinite(pitch)) {
        log_warning("Model soldier %s: a pose time or pitch must be finite", get_name().c_str());
        return;
    }
    const double yaw = actor ? double(actor->get_rotation().y) : 0.0;
    // Time is compared after flooring, so at rate 16 the times 0.19 and 0.24 both count as 0.1875
    // and the second call returns early. Pitch and yaw are compared exactly, so the smallest
    // change in them draws again.
    auto key = std::tuple{std::string(clip), quantized_time(time, animation_fps), std::string(held), pitch, yaw};
    // The same pose again (or one within the same pose step) changes no pixel.
    if (presented_ && key == last_present_) return;
    last_present_ = std::move(key);
    // Tells sample_pose and present_prop that they run as part of present. Called from elsewhere,
    // they clear presented_ so that the next present is not skipped.
    presenting_ = true;
    sample_pose(clip, time);
    if (aim_spine >= 0 && !near_zero(pitch)) {
        Transform3D pose = skeleton->get_bone_global_pose(aim_spine);
        // Multiplying on the left turns the spine about the skeleton's x axis, whatever the clip
        // did to the bone, and leaves the joint in place. The update that follows carries the bend
        // to the bones above, including those that lead to the hand.
        pose.basis = Basis({1, 0, 0}, float(pitch)) * pose.basis;
        skeleton->set_bone_global_pose_override(aim_spine, pose, 1.0f, true);
        skeleton->force_update_all_bone_transforms();
        spine_overridden = true;
    }
    // Comes last because the prop is placed from the socket bone, which must already have the
    // clip's pose and the bend.
    present_prop(held);
    presenting_ = false;
    presented_ = true;
}

// A key that matches no prop, such as an empty one, hides them all. The transform is worked out
// only for the prop shown, so hidden ones keep an old place.
void live_soldier::present_prop(std::string_view held) {
    if (!skeleton) return;
    if (!presenting_) presented_ = false;
    for (auto& [key, prop] : props) {
        const bool shown = key == held;
        prop->set_visible(shown);
        if (shown)
            prop->set_global_transform(skeleton->get_global_transform() * skeleton->get_bone_global_pose(socket) *
                                       socket_axes);
    }
    request_render();
}

}  // namespace qrv::models
