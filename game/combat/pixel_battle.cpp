#include "game/combat/pixel_battle.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/physics/character_body2d.h"
#include "engine/render/canvas_layer.h"
#include "engine/render/canvas_world2d.h"
#include "engine/render/renderer.h"
#include "engine/render/shader.h"
#include "engine/render/shader_material.h"
#include "engine/render/sprite2d.h"
#include "engine/render/sub_viewport.h"
#include "engine/render/sub_viewport_container.h"
#include "engine/scene/game.h"
#include "engine/scene/scene_registry.h"
#include "engine/scene/scene_tree.h"
#include "game/combat/battle_occlusion.h"
#include "game/combat/combat_shaders.h"
#include "game/combat/depot_camera.h"
#include "game/shell/coop.h"
#include "game/shell/scene_ids.h"
#include "game/shell/settings.h"

namespace qrv::combat {

namespace {

Vector2 abs_scale(const Transform2D& t) {
    const Vector2 s = t.get_scale();
    return {std::fabs(s.x), std::fabs(s.y)};
}

}  // namespace

std::unique_ptr<pixel_battle> pixel_battle::make(std::string_view battle_scene, int32_t scenario_override) {
    auto frame = std::make_unique<pixel_battle>();
    frame->set_name(shell::scene_ids::base_name(battle_scene));
    frame->battle_scene = std::string(battle_scene);
    frame->scenario_override = scenario_override;
    auto* display = frame->make_child<SubViewportContainer>("Display");
    display->make_child<SubViewport>("World");
    return frame;
}

void pixel_battle::register_frames(SceneRegistry& registry) {
    for (std::string_view id : shell::scene_ids::GAMEPLAY) {
        std::string scene(id);
        std::string frame = std::string(shell::scene_ids::FRAME_FOLDER) + "/" +
                            std::string(shell::scene_ids::base_name(id));
        registry.set_scene(frame, [scene](Game&) -> std::unique_ptr<Node> { return make(scene); });
    }
}

pixel_battle::pixel_battle() : Node2D("pixel_battle") {}

pixel_battle::~pixel_battle() = default;

SubViewport* pixel_battle::get_world() const {
    return ObjectDB::get_as<SubViewport>(world_);
}
SubViewport* pixel_battle::get_screen_hud() const {
    return ObjectDB::get_as<SubViewport>(screen_hud_);
}
SubViewportContainer* pixel_battle::get_display() const {
    return ObjectDB::get_as<SubViewportContainer>(display_);
}
Sprite2D* pixel_battle::get_hud_display() const {
    return ObjectDB::get_as<Sprite2D>(hud_display_);
}
Node* pixel_battle::get_level() const {
    return ObjectDB::get_as<Node>(level_);
}

bool pixel_battle::is_tracked(const Node* node) const {
    return node && tracked_index_.count(node->get_instance_id().id) != 0;
}

void pixel_battle::_ready() {
    SceneTree* tree = get_tree();
    auto* display = get_node_as<SubViewportContainer>("Display");
    auto* world = get_node_as<SubViewport>("Display/World");
    if (!tree || !display || !world) {
        log_warning("Frame \"%s\" lacks its Display/World views; nothing is hosted", get_name().c_str());
        return;
    }
    display_ = display->get_instance_id();
    world_ = world->get_instance_id();

    // The HUD's own view and what shows it, above the world's picture.
    auto* hud = make_child<SubViewport>("ScreenHud");
    hud->set_world_2d(CanvasWorld2D::create());
    hud->set_transparent_background(true);
    hud->set_size_2d_override_stretch(true);
    hud->set_update_mode(SubViewport::UpdateMode::ALWAYS);
    hud->set_track_drawn_rect(true);
    screen_hud_ = hud->get_instance_id();
    auto* hud_display = make_child<Sprite2D>("HudDisplay");
    hud_display->set_texture(hud->get_texture());
    hud_display->set_centered(false);
    hud_display->set_texture_filter(TextureFilterMode::NEAREST);
    hud_display->set_z_index(1);
    // The HUD's picture holds colours already multiplied by their coverage.
    auto hud_material = ShaderMaterial::create();
    hud_material->set_blend_mode(BlendMode::PREMULT_ALPHA);
    hud_display->set_material(hud_material);
    hud_display_ = hud_display->get_instance_id();
    // The HUD's picture is clear but for a few panels: only the part it drew on is laid over the
    // world, not a whole screen of clear pixels.
    hud->post_draw.connect(this, [this] {
        SubViewport* view = get_screen_hud();
        Sprite2D* shown = get_hud_display();
        if (!view || !shown) return;
        const Rect2i r = view->get_drawn_rect();
        shown->set_visible(r.has_area());
        const Rect2 part(float(r.position.x), float(r.position.y), float(r.size.x), float(r.size.y));
        shown->set_region_rect(part);
        shown->set_region_enabled(true);
        shown->set_offset(part.position);
    });

    // The world view: its own 2D world, drawn every frame, shown through the compensation shader.
    world->set_world_2d(CanvasWorld2D::create());
    world->set_update_mode(SubViewport::UpdateMode::ALWAYS);
    world->set_size_2d_override_stretch(true);
    display->set_stretch(false);
    display->set_texture_filter(TextureFilterMode::NEAREST);
    compensation_ = ShaderMaterial::create(load_combat_shader(*this, COMPENSATE_SHADER));
    display->set_material(compensation_);

    // Lay out now and whenever the window changes.
    layout_view();
    if (Viewport* root = get_viewport()) root->size_changed.connect(this, [this] { layout_view(); });

    // The trial a frame forces, the scope, and the scope's camera settings.
    shell::Coop* coop = shell::Coop::of(this);
    if (coop)
        if (auto forced = shell::Rules::scenario_of(int64_t(scenario_override))) coop->field_scenario = *forced;
    scope_ = shell::Settings::scene_scope(battle_scene, coop ? shell::Rules::index(coop->field_scenario) : 0);
    if (coop) {
        stabilize_camera_ = coop->game_settings.value(shell::Settings::STABILIZATION, scope_).as_bool();
        const Variant sharpness = coop->game_settings.value(shell::Settings::SHARPNESS, scope_);
        compensation_->set_shader_parameter("sharpness", double(sharpness.as_int()) / 100.0);
    }

    // Bind what enters the world view from now on.
    tree->node_added.connect(this, [this](Node* node) { bind(node); });
    tree->node_removed.connect(this, [this](Node* node) { unbind(node); });

    // The level, in the world view.
    Game* game = tree->game();
    std::unique_ptr<Node> level = game ? game->registry().instantiate(battle_scene, *game) : nullptr;
    if (!level) {
        log_warning("Frame \"%s\" could not build its scene \"%s\"", get_name().c_str(), battle_scene.c_str());
    } else {
        level->set_meta(SCOPE_META, scope_);
        if (level->get_process_mode() == ProcessMode::INHERIT) level->set_process_mode(ProcessMode::PAUSABLE);
        if (level->get_class() == "Artillery") (void)level->set_property("smooth_camera_shake", true);
        level_ = level->get_instance_id();
        world->add_child(std::move(level));
    }

    // Positions now and before every physics step; the two drawing moments.
    record_positions();
    tree->physics_frame.connect(this, [this] { record_positions(); });
    if (Renderer* renderer = Renderer::of(this)) {
        renderer->frame_pre_draw.connect(this, [this] { snap_for_draw(); });
        renderer->frame_post_draw.connect(this, [this] { restore_after_draw(); });
    }
}

void pixel_battle::_exit_tree() {
    if (snapped_) restore_after_draw();
    if (SceneTree* tree = get_tree()) {
        tree->node_added.disconnect_all(this);
        tree->node_removed.disconnect_all(this);
        tree->physics_frame.disconnect_all(this);
    }
    if (Renderer* renderer = Renderer::of(this)) {
        renderer->frame_pre_draw.disconnect_all(this);
        renderer->frame_post_draw.disconnect_all(this);
    }
    if (Viewport* root = get_viewport()) root->size_changed.disconnect_all(this);
}

bool pixel_battle::in_world(const Node* node) const {
    const SubViewport* world = get_world();
    return world && node && world->is_ancestor_of(node);
}

void pixel_battle::bind(Node* node) {
    if (!in_world(node)) return;
    if (auto* layer = dynamic_cast<CanvasLayer*>(node)) {
        if (!layer->is_following_viewport() &&
            std::find(hud_layers_.begin(), hud_layers_.end(), layer->get_instance_id()) == hud_layers_.end())
            hud_layers_.push_back(layer->get_instance_id());
        return;
    }
    if (auto* body = dynamic_cast<CharacterBody2D*>(node)) {
        const uint64_t key = body->get_instance_id().id;
        if (tracked_index_.count(key)) return;
        tracked_index_[key] = tracked_.size();
        tracked_.push_back({body->get_instance_id(), body->get_global_position()});
        return;
    }
    if (auto* camera = dynamic_cast<DepotCamera*>(node)) {
        camera->follow_visual_position = [id = get_instance_id()](Node2D& followed) {
            const auto* frame = ObjectDB::get_as<pixel_battle>(id);
            return frame ? frame->actor_visual_position(followed) : followed.get_global_position();
        };
        return;
    }
    if (auto* occlusion = dynamic_cast<BattleOcclusion*>(node)) {
        occlusion->actor_visual_position = [id = get_instance_id()](const Node2D& unit) {
            const auto* frame = ObjectDB::get_as<pixel_battle>(id);
            return frame ? frame->actor_visual_position(unit) : unit.get_global_position();
        };
        return;
    }
    // The model-rendered rifle art (and every art built on it) re-poses twice as often in here.
    if (dynamic_cast<Sprite2D*>(node)) (void)node->set_property(MODEL_POSE_PROPERTY, MODEL_POSE_INTERVAL);
}

void pixel_battle::unbind(Node* node) {
    if (!node) return;
    const ObjectId id = node->get_instance_id();
    if (auto it = std::find(hud_layers_.begin(), hud_layers_.end(), id); it != hud_layers_.end()) {
        // A layer leaving in the middle of a picture draws where it belongs again.
        if (auto* layer = dynamic_cast<CanvasLayer*>(node); layer && snapped_) layer->set_custom_viewport(nullptr);
        hud_layers_.erase(it);
        return;
    }
    auto found = tracked_index_.find(id.id);
    if (found == tracked_index_.end()) return;
    if (auto* item = dynamic_cast<CanvasItem*>(node)) item->clear_draw_transform_override();
    const size_t at = found->second;
    tracked_index_.erase(found);
    if (at + 1 != tracked_.size()) {
        tracked_[at] = tracked_.back();
        tracked_index_[tracked_[at].id.id] = at;
    }
    tracked_.pop_back();
}

void pixel_battle::record_positions() {
    // Only live bodies are read; one freed without leaving the tree first is dropped here.
    for (size_t i = 0; i < tracked_.size();) {
        auto* body = ObjectDB::get_as<CharacterBody2D>(tracked_[i].id);
        if (!body) {
            tracked_index_.erase(tracked_[i].id.id);
            if (i + 1 != tracked_.size()) {
                tracked_[i] = tracked_.back();
                tracked_index_[tracked_[i].id.id] = i;
            }
            tracked_.pop_back();
            continue;
        }
        tracked_[i].previous = body->get_global_position();
        ++i;
    }
}

Vector2 pixel_battle::actor_visual_position(const Node2D& object) const {
    const Vector2 current = object.get_global_position();
    auto found = tracked_index_.find(object.get_instance_id().id);
    if (found == tracked_index_.end()) return current;
    const Vector2 previous = tracked_[found->second].previous;
    if (current.distance_to(previous) > JUMP_DISTANCE) return current;
    const SceneTree* tree = get_tree();
    const float f = tree ? std::clamp(float(tree->get_physics_interpolation_fraction()), 0.0f, 1.0f) : 1.0f;
    return previous + (current - previous) * f;
}

void pixel_battle::layout_view() {
    Viewport* root = get_viewport();
    SubViewport* world = get_world();
    SubViewportContainer* display = get_display();
    SubViewport* hud = get_screen_hud();
    Sprite2D* hud_display = get_hud_display();
    if (!root || !world || !display) return;
    // Physical pixels per logical unit: the frame's own scale on the window's canvas times the
    // window's content stretch.
    const Vector2 own = abs_scale(get_global_transform_with_canvas());
    const Vector2 stretch = abs_scale(root->get_final_transform());
    const Vector2 ratio{own.x * stretch.x, own.y * stretch.y};
    // The window's visible size in physical pixels.
    const Vector2 logical = root->get_visible_rect().size;
    Vector2i physical{int32_t(std::lround(logical.x * ratio.x)), int32_t(std::lround(logical.y * ratio.y))};
    if (!(ratio.x > 0.0f && ratio.y > 0.0f && std::isfinite(ratio.x) && std::isfinite(ratio.y))) return;
    if (physical.x < MIN_PHYSICAL || physical.y < MIN_PHYSICAL) {
        if (laid_out_) return;
        // A window that starts this small still gets views of the least size, never empty ones.
        physical = {std::max(physical.x, MIN_PHYSICAL), std::max(physical.y, MIN_PHYSICAL)};
    }
    laid_out_ = true;
    size_ = logical;
    // The world buffer: the window's pixels with a border on every side, and the logical size
    // that fills it at the same ratio.
    screen_scale_ = ratio;
    const Vector2i buffer{physical.x + 2 * BORDER, physical.y + 2 * BORDER};
    const Vector2i world_logical{std::max(1, int32_t(std::lround(float(buffer.x) / ratio.x))),
                                 std::max(1, int32_t(std::lround(float(buffer.y) / ratio.y)))};
    logical_to_buffer_ = {float(buffer.x) / float(world_logical.x), float(buffer.y) / float(world_logical.y)};
    world->set_size(buffer);
    world->set_size_2d_override(world_logical);
    // One buffer pixel on one physical pixel, the border outside the window.
    const Vector2 inverse{1.0f / ratio.x, 1.0f / ratio.y};
    const Vector2 offset{-float(BORDER) * inverse.x, -float(BORDER) * inverse.y};
    display->set_size(Vector2(buffer));
    display->set_scale(inverse);
    display->set_position(offset);
    // The HUD's view has the world's sizes, and its picture lies where the world's does.
    if (hud) {
        hud->set_size(buffer);
        hud->set_size_2d_override(world_logical);
    }
    if (hud_display) {
        hud_display->set_scale(inverse);
        hud_display->set_position(offset);
    }
}

void pixel_battle::snap_for_draw() {
    SubViewport* world = get_world();
    if (!world || snapped_) return;
    snapped_ = true;
    // HUD layers draw into the unsnapped view, in the order they came.
    if (SubViewport* hud = get_screen_hud()) {
        for (ObjectId id : hud_layers_)
            if (auto* layer = ObjectDB::get_as<CanvasLayer>(id)) layer->set_custom_viewport(hud);
    }
    // The camera on whole buffer pixels; the shader shows the rest.
    saved_canvas_ = world->get_canvas_transform();
    bool shifted = false;
    if (stabilize_camera_) {
        Transform2D snapped = saved_canvas_;
        const Vector2 exact{saved_canvas_.origin.x * logical_to_buffer_.x, saved_canvas_.origin.y * logical_to_buffer_.y};
        const Vector2 grid{std::round(exact.x), std::round(exact.y)};
        snapped.origin = {grid.x / logical_to_buffer_.x, grid.y / logical_to_buffer_.y};
        world->set_canvas_transform(snapped);
        if (compensation_) compensation_->set_shader_parameter("displacement", Vector2(exact - grid));
        shifted = exact != grid;
    }
    // A camera on the grid shows the world's picture texel for texel: a plain copy, without the
    // shader's four reads a pixel.
    if (SubViewportContainer* display = get_display()) {
        display->set_material(shifted ? compensation_ : nullptr);
        display->set_texture_filter(shifted ? TextureFilterMode::LINEAR : TextureFilterMode::NEAREST);
    }
    // Bodies where they are drawn this frame.
    for (const Tracked& t : tracked_) {
        auto* body = ObjectDB::get_as<CharacterBody2D>(t.id);
        if (!body || !body->is_inside_tree()) continue;
        const Vector2 drawn = actor_visual_position(*body);
        Transform2D local = body->get_transform();
        const CanvasItem* parent = body->get_parent_item();
        local.origin = parent ? parent->get_global_transform().affine_inverse().xform(drawn) : drawn;
        body->set_draw_transform_override(local);
    }
}

void pixel_battle::restore_after_draw() {
    if (!snapped_) return;
    snapped_ = false;
    for (ObjectId id : hud_layers_)
        if (auto* layer = ObjectDB::get_as<CanvasLayer>(id)) layer->set_custom_viewport(nullptr);
    if (SubViewport* world = get_world(); world && stabilize_camera_) world->set_canvas_transform(saved_canvas_);
    for (const Tracked& t : tracked_)
        if (auto* body = ObjectDB::get_as<CharacterBody2D>(t.id)) body->clear_draw_transform_override();
}

}  // namespace qrv::combat
