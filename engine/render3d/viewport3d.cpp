/*
 * Turns the nodes of a shared 3D world into one flat frame of vertices, indices and draws, then
 * hands it to the GL painter. Views register with their world through join, so prepare can gather
 * meshes, lights and an environment from every view registered there while using only this view's
 * camera. prepare fills frame_ and has to run before count and draw_gl, which just read it.
 */
#include "engine/render3d/viewport3d.h"

#include "engine/render/render_device.h"
#include "engine/render/sub_viewport.h"
#include "engine/render3d/camera3d.h"
#include "engine/render3d/directional_light3d.h"
#include "engine/render3d/mesh_instance3d.h"
#include "engine/render3d/scene_painter_gl.h"
#include "engine/render3d/standard_material3d.h"
#include "engine/render3d/world_environment.h"

namespace qrv {

namespace {

const Material3DRef& default_material() {
    static const Material3DRef m = StandardMaterial3D::create();
    return m;
}

// Walks depth first and keeps two answers: the camera with the highest positive order, and the
// first one met as a fallback. Orders 0, 3, 5 pick the last; all zeros pick the first. Nested
// views are skipped with everything below them.
void find_cameras(Node* node, Camera3D*& best, Camera3D*& first) {
    for (Node* c : node->get_children()) {
        if (c->as_viewport()) continue;
        if (auto* cam = dynamic_cast<Camera3D*>(c)) {
            if (!first) first = cam;
            if (cam->current_order() > 0 && (!best || cam->current_order() > best->current_order())) best = cam;
        }
        find_cameras(c, best, first);
    }
}

}  // namespace

void Viewport3D::Frame::clear() {
    vertices.clear();
    indices.clear();
    draws.clear();
    light_count = 0;
    ambient = {0, 0, 0, 1};
    unlit = false;
}

Viewport3D::Viewport3D(Viewport& view) : view_(view.get_instance_id()) {}

Viewport3D& Viewport3D::of(Viewport& view) {
    if (auto* v = dynamic_cast<Viewport3D*>(view.get_scene_pass())) return *v;
    auto made = std::make_shared<Viewport3D>(view);
    Viewport3D& ref = *made;
    view.set_scene_pass(std::move(made));
    ref.join(ref.find_world_3d());
    return ref;
}

// Keeps joined_ and the world's list of views in step, leaving the old world before entering the
// new one; a null world only leaves.
void Viewport3D::join(const World3DRef& world) {
    if (world == joined_) return;
    if (joined_) joined_->remove_view(view_);
    joined_ = world;
    if (joined_) joined_->add_view(view_);
}

void Viewport3D::set_use_own_world_3d(bool own) {
    use_own_ = own;
    join(find_world_3d());
}

void Viewport3D::set_world_3d(World3DRef world) {
    explicit_ = std::move(world);
    join(find_world_3d());
}

World3DRef Viewport3D::find_world_3d() {
    if (explicit_) return explicit_;
    if (!use_own_) {
        auto* view = ObjectDB::get_as<Viewport>(view_);
        for (Node* p = view ? view->get_parent() : nullptr; p; p = p->get_parent())
            if (Viewport* outer = p->as_viewport()) {
                // The outer view resolves its own world the same way, so nested views can end up
                // sharing one world several levels up.
                if (auto* v3 = dynamic_cast<Viewport3D*>(outer->get_scene_pass())) return v3->find_world_3d();
                break;
            }
    }
    // Made once and kept, so switching sharing on and off returns to the same world.
    if (!own_) own_ = World3D::create();
    return own_;
}

void Viewport3D::set_msaa_3d(int32_t samples) {
    // Sets the same value as the 2D setting, so the last call to either wins; views that are not a
    // SubViewport are left alone.
    if (auto* sub = ObjectDB::get_as<SubViewport>(view_)) sub->set_msaa_2d(samples);
}

Camera3D* Viewport3D::get_camera() const {
    auto* view = ObjectDB::get_as<Viewport>(view_);
    if (!view) return nullptr;
    Camera3D* best = nullptr;
    Camera3D* first = nullptr;
    find_cameras(view, best, first);
    return best ? best : first;
}

void Viewport3D::gather(Node* node, uint32_t cull_mask, Frame& frame, std::vector<MeshInstance3D*>& meshes,
                        std::vector<DirectionalLight3D*>& lights, std::shared_ptr<Environment3D>& env) const {
    for (Node* c : node->get_children()) {
        if (c->as_viewport()) continue;
        if (Node3D* n3 = c->as_node3d()) {
            // A hidden node takes its whole subtree with it, since the recursion below is skipped
            // too.
            if (!n3->is_visible()) continue;
            if (auto* m = dynamic_cast<MeshInstance3D*>(n3)) {
                if ((m->get_layer_mask() & cull_mask) && m->get_mesh()) meshes.push_back(m);
            } else if (auto* l = dynamic_cast<DirectionalLight3D*>(n3)) {
                lights.push_back(l);
            }
        } else if (auto* we = dynamic_cast<WorldEnvironment*>(c)) {
            // The first environment met wins, and env carries over between the calls for each
            // view.
            if (!env && we->get_environment()) env = we->get_environment();
        }
        gather(c, cull_mask, frame, meshes, lights, env);
    }
}

bool Viewport3D::prepare(Viewport& viewport, uint64_t) {
    frame_.clear();
    Camera3D* camera = get_camera();
    if (!camera || !camera->is_visible_in_tree()) return false;
    World3DRef world = find_world_3d();
    // The tree or the settings may have changed since the last picture, so membership is settled
    // before the views are listed.
    join(world);
    const Vector2 size = viewport.get_visible_rect().size;
    // At least one unit each way, so an empty view gives no zero aspect ratio.
    camera->get_view_projection({std::max(size.x, 1.0f), std::max(size.y, 1.0f)}, false, frame_.view_projection);
    // The camera looks along its negative z axis, and column 2 is z.
    frame_.camera_direction = -camera->get_global_transform().basis.get_column(2).normalized();

    std::vector<MeshInstance3D*> meshes;
    std::vector<DirectionalLight3D*> lights;
    std::shared_ptr<Environment3D> env;
    for (ObjectId id : world->get_views())
        if (auto* v = ObjectDB::get_as<Viewport>(id)) gather(v, camera->get_cull_mask(), frame_, meshes, lights, env);
    if (!env) env = world->get_environment();
    if (env)
        frame_.ambient = Color{env->ambient_light_color.r * env->ambient_light_energy,
                               env->ambient_light_color.g * env->ambient_light_energy,
                               env->ambient_light_color.b * env->ambient_light_energy, 1};
    // Hidden ancestors above a gathered node still hide it.
    std::vector<DirectionalLight3D*> shown;
    // Lights past the fourth visible one, in gathering order, are dropped.
    for (DirectionalLight3D* l : lights)
        if (l->is_visible_in_tree() && shown.size() < size_t(MAX_LIGHTS)) shown.push_back(l);
    for (size_t i = 0; i < shown.size(); ++i) {
        const Color c = shown[i]->get_color();
        const float e = shown[i]->get_energy();
        frame_.light_directions[i] = shown[i]->get_direction();
        frame_.light_colors[i] = Color{c.r * e, c.g * e, c.b * e, 1};
    }
    frame_.light_count = int(shown.size());
    frame_.unlit = !env && shown.empty();
    for (MeshInstance3D* m : meshes)
        if (m->is_visible_in_tree()) add_mesh(*m, shown);
    return !frame_.draws.empty();
}

void Viewport3D::add_mesh(const MeshInstance3D& mesh, const std::vector<DirectionalLight3D*>& lights) {
    const ArrayMesh& data = *mesh.get_mesh();
    const Transform3D t = mesh.get_draw_transform();
    // The inverse transpose keeps normals at right angles to a stretched surface: a scale of (2,
    // 1, 1) turns (1, 1, 0) into (0.5, 1, 0) before normalizing.
    const Basis normal_basis = t.basis.inverse().transposed();
    // Bit i stands for entry i of light_directions, as both follow the order of lights; lights 0
    // and 2 alone give 5.
    uint32_t light_mask = 0;
    for (size_t i = 0; i < lights.size(); ++i)
        if (lights[i]->get_cull_mask() & mesh.get_layer_mask()) light_mask |= 1u << i;
    for (int si = 0; si < data.get_surface_count(); ++si) {
        const ArrayMesh::Surface& s = data.get_surface(si);
        mesh.get_deformed_surface(si, positions_, normals_);
        const size_t n = positions_.size();
        if (n == 0) continue;
        Draw d;
        d.material = mesh.get_active_material(si);
        if (!d.material) d.material = default_material();
        d.light_mask = light_mask;
        d.first_index = uint32_t(frame_.indices.size());
        // Indices count from the surface's own first vertex, so base shifts them into the shared
        // array: with 100 vertices before it, index 3 becomes 103.
        const uint32_t base = uint32_t(frame_.vertices.size());
        auto vertex = [&](size_t i, Vector3 normal) {
            const Vector3 p = t.xform(positions_[i]);
            const Vector2 uv = i < s.uvs.size() ? s.uvs[i] : Vector2{};
            const Color c = i < s.colors.size() ? s.colors[i] : Color{1, 1, 1, 1};
            frame_.vertices.push_back({p.x, p.y, p.z, normal.x, normal.y, normal.z, uv.x, uv.y, c.r, c.g, c.b, c.a});
        };
        const size_t tris = s.triangle_count();
        if (!s.normals.empty()) {
            for (size_t i = 0; i < n; ++i) vertex(i, normal_basis.xform(normals_[i]).normalized());
            if (s.indices.empty())
                for (size_t i = 0; i < tris * 3; ++i) frame_.indices.push_back(base + uint32_t(i));
            else
                for (uint32_t i : s.indices) frame_.indices.push_back(base + i);
        } else {
            // Without normals each triangle is lit flat.
            for (size_t k = 0; k < tris; ++k) {
                size_t idx[3];
                for (int j = 0; j < 3; ++j) idx[j] = s.indices.empty() ? k * 3 + size_t(j) : s.indices[k * 3 + size_t(j)];
                const Vector3 a = t.xform(positions_[idx[0]]), b = t.xform(positions_[idx[1]]), c = t.xform(positions_[idx[2]]);
                const Vector3 fn = (b - a).cross(c - a).normalized();
                for (int j = 0; j < 3; ++j) {
                    // Corners are not shared here because neighbouring faces need different
                    // normals, so 12 triangles become 36 vertices.
                    frame_.indices.push_back(uint32_t(frame_.vertices.size()));
                    vertex(idx[j], fn);
                }
            }
        }
        d.index_count = uint32_t(frame_.indices.size()) - d.first_index;
        frame_.draws.push_back(std::move(d));
    }
}

// Adds to the totals, and adds nothing after a prepare that found no usable camera, because the
// frame was cleared first.
void Viewport3D::count(RenderStats& stats) const {
    stats.draw_calls += frame_.draws.size();
    stats.primitives += frame_.indices.size() / 3;
    stats.vertices += frame_.vertices.size();
}

void Viewport3D::draw_gl(GlRenderDevice& device, Vector2i size, bool flip_y) {
    ScenePainterGl::of(device).draw(device, frame_, size, flip_y);
}

}  // namespace qrv
