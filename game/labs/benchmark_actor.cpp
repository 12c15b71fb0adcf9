/*
 * Sets a soldier up for measuring, poses it on its own clock and counts the work that causes.
 * configure() builds and poses the model once and leaves per-frame processing on just for a moving
 * soldier; advance() then decides when present() runs. The variants come after configure(), and
 * share_image() takes over whatever pixel_material is current when it is called.
 */
#include "game/labs/benchmark_actor.h"

#include <cmath>
#include <vector>

#include "engine/render/shader_material.h"
#include "engine/render/sub_viewport.h"
#include "engine/render3d/array_mesh.h"
#include "engine/render3d/mesh_instance3d.h"
#include "engine/render3d/shader_material3d.h"

namespace qrv::labs {

namespace {

// A hidden mesh is skipped but its children are still visited; each is judged by its own
// visibility and layer.
void collect_layer_meshes(Node* node, std::vector<MeshInstance3D*>& out) {
    if (auto* mesh = dynamic_cast<MeshInstance3D*>(node))
        if (mesh->is_visible_in_tree() && mesh->get_layer_mask_value(1)) out.push_back(mesh);
    for (Node* child : node->get_children()) collect_layer_meshes(child, out);
}

// fmod keeps the sign of its first argument, so a negative rest is moved up: wrap(-0.1, 0.5) gives
// 0.4. The period must not be zero.
double wrap(double value, double period) {
    const double r = std::fmod(value, period);
    return r < 0 ? r + period : r;
}

}  // namespace

Actor::Actor() : live_soldier("Actor") {}

bool Actor::configure(int index, models::ModelCatalog::Model model, bool moving) {
    character_model = model;
    if (!setup(FRAME, SCREEN_SCALE, PORT_STYLE)) return false;
    set_style_controls(0.5, 0.0, 1.2, 1.0, 1.0);
    animated = moving;
    // Spreads the soldiers over the run loop: index 4 starts at 0.548 s, which wraps to about
    // 0.015 s of the clip.
    elapsed = index * PHASE_STEP;
    // Staggers the pose clocks so that neighbours do not all fall due in the same frame; index 15
    // starts at 0.0586 s and index 16 at zero again.
    clock = double(index % 16) / 256.0;
    face_screen_direction({1.0f, 0.5f});
    set_position(-ground_offset());
    if (animated)
        present(clip, wrap(elapsed, RUN_LOOP), "mauser");
    else
        present("rifle_ready", 0.0, "mauser");
    triangle_count = actor ? count_triangles(actor) : 0;
    set_process(animated);
    return true;
}

int64_t Actor::count_triangles(Node* root) {
    std::vector<MeshInstance3D*> meshes;
    collect_layer_meshes(root, meshes);
    int64_t total = 0;
    // Every surface is a triangle list: the importer keeps no other kind.
    for (MeshInstance3D* mesh : meshes) {
        const MeshRef& data = mesh->get_mesh();
        if (!data) continue;
        for (int s = 0; s < data->get_surface_count(); ++s) total += int64_t(data->get_surface(s).triangle_count());
    }
    return total;
}

void Actor::use_simple_materials() {
    if (!actor) return;
    // The sprite takes the plain shader through the same style path that showed the pixel one;
    // that path also puts the palette materials back, so the body's plain ones come after it.
    pixel_material = ShaderMaterial::create(load_shader(SIMPLE_SPRITE));
    set_style_controls(0.5, 0.0, 1.2, 1.0, 1.0);
    const std::shared_ptr<Shader> body = load_shader(SIMPLE_BODY);
    std::vector<MeshInstance3D*> meshes;
    collect_layer_meshes(actor, meshes);
    for (MeshInstance3D* mesh : meshes) {
        for (int s = 0; s < mesh->get_surface_override_material_count(); ++s) {
            // Surfaces whose active material is not a ShaderMaterial3D keep what they have.
            auto* styled = dynamic_cast<ShaderMaterial3D*>(mesh->get_active_material(s).get());
            if (!styled) continue;
            auto plain = ShaderMaterial3D::create(body);
            for (std::string_view name : {"textured", "base_texture", "base_color"})
                if (const ShaderMaterial::Parameter* p = styled->get_shader_parameter(name))
                    plain->set_shader_parameter(name, *p);
            // The override belongs to this mesh instance, so the mesh resource itself is not
            // changed.
            mesh->set_surface_override_material(s, plain);
        }
    }
}

// Does nothing unless both soldiers have a view. The follower shows the source's viewport texture,
// so its picture changes only when the source draws.
void Actor::share_image(Actor& source) {
    if (!render_view || !source.render_view) return;
    shared_follower = true;
    set_region_enabled(false);
    set_material(pixel_material);
    set_texture(source.render_view->get_texture());
    render_view->set_update_mode(SubViewport::UpdateMode::DISABLED);
}

void Actor::present(std::string_view clip_name, double time, std::string_view held, double pitch) {
    ++pose_requests;
    const uint64_t before = get_render_requests();
    live_soldier::present(clip_name, time, held, pitch);
    if (shared_follower) {
        // Switched off again after each pose, so that a redraw requested by the base class does
        // not render a picture nobody shows.
        if (render_view) render_view->set_update_mode(SubViewport::UpdateMode::DISABLED);
    } else if (get_render_requests() != before) {
        ++redraw_requests;
    }
}

void Actor::advance(double dt) {
    if (!animated) return;
    elapsed += dt;
    clock += dt;
    const double interval = animation_fps > 0 ? 1.0 / double(animation_fps) : 1.0 / 30.0;
    if (animation_fps == 0 || clock >= interval) {
        // Keeps the remainder rather than starting from zero: at 15 poses a second, a clock of
        // 0.07 goes on from about 0.003. A long frame gives one pose, not several to catch up.
        clock = wrap(clock, interval);
        present(clip, wrap(elapsed, RUN_LOOP), "mauser");
    }
}

}  // namespace qrv::labs
