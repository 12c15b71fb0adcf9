/*
 * Paints a second, hidden picture of a model soldier whose colours say how much each pixel belongs
 * to the arms, and hands it to the art's pixel material. set_parts is the way in: the first call
 * that asks for a contour runs build_mask, which hangs copies of the bodies and props on their own
 * render layer and makes a view and camera for that layer. Later calls just start or stop that
 * view and set the shader switches. resize_mask keeps view and camera matched to the art's. The
 * soldier, view and camera are held as object ids and looked up at each use, so the methods test
 * for null before touching them.
 */
#include "game/zombies/arm_outline.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/log.h"
#include "engine/render/shader.h"
#include "engine/render/sub_viewport.h"
#include "engine/render3d/camera3d.h"
#include "engine/render3d/mesh_instance3d.h"
#include "engine/render3d/shader_material3d.h"
#include "engine/render3d/skeleton3d.h"
#include "engine/render3d/standard_material3d.h"
#include "engine/render3d/viewport3d.h"
#include "game/models/live_soldier.h"
#include "game/models/soldier_assets.h"

namespace qrv::zombies {

namespace {

// Walks the subtree depth first, a parent before its children, and needs a non-null node. The list
// is complete before build_mask adds any copies, so the tree does not change during the walk.
void collect(Node* node, std::vector<MeshInstance3D*>& out) {
    if (auto* m = dynamic_cast<MeshInstance3D*>(node)) out.push_back(m);
    for (Node* child : node->get_children()) collect(child, out);
}

// The clamp holds the result at 0 below a and at 1 above b. The two edges must differ, since their
// distance is the divisor.
float smoothstep(float a, float b, float x) {
    const float t = std::clamp((x - a) / (b - a), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

bool contains(std::string_view name, std::string_view part) { return name.find(part) != std::string_view::npos; }

}  // namespace

ArmOutline::ArmOutline(models::live_soldier* soldier) {
    if (soldier) soldier_ = soldier->get_instance_id();
}

ArmOutline::~ArmOutline() = default;

models::live_soldier* ArmOutline::soldier() const { return ObjectDB::get_as<models::live_soldier>(soldier_); }
SubViewport* ArmOutline::viewport() const { return ObjectDB::get_as<SubViewport>(viewport_); }
Camera3D* ArmOutline::mask_camera() const { return ObjectDB::get_as<Camera3D>(mask_camera_); }

// A plain substring test: the underscore is part of the match, so "L_Hand" counts but "Hand" alone
// does not, and any prefix or suffix around it is accepted.
bool ArmOutline::is_lower_arm(std::string_view bone) {
    return contains(bone, "_Forearm") || contains(bone, "_Hand") || contains(bone, "_Finger");
}

bool ArmOutline::is_upper_arm(std::string_view bone) {
    return contains(bone, "_UpperArm") || contains(bone, "_Clavicle");
}

// Alpha is 1 within 0.13 of x = 0 and falls to 0 at 0.23; at x = 0.18 the curve is halfway, giving
// 0.5. The weights are clamped because summed influences can pass 1, while height is just halved,
// so 1.8 is stored as 0.9.
Color ArmOutline::mask_color(float arm_weight, float lower_weight, float height, float x) {
    return {std::clamp(arm_weight, 0.0f, 1.0f), height * 0.5f, std::clamp(lower_weight, 0.0f, 1.0f),
            1.0f - smoothstep(0.13f, 0.23f, std::fabs(x))};
}

ArrayMesh::Surface ArmOutline::mask_surface(const ArrayMesh::Surface& source, const Skin* skin,
                                            const Skeleton3D* skeleton) {
    ArrayMesh::Surface out = source;
    out.material = nullptr;
    const size_t vertices = source.vertices.size();
    // Influences per vertex: the bone entries over the vertices (8 keeps 8-weight skinning).
    const size_t per = vertices > 0 ? source.bones.size() / vertices : 0;
    // One flag per skin bind, in bind order, because the joint numbers stored in the vertices
    // index the skin's binds and not the skeleton's bones. Without a skin both lists stay empty
    // and every vertex gets arm weight 0.
    std::vector<uint8_t> lower, upper;
    if (skin) {
        for (const Skin::Bind& b : skin->binds()) {
            std::string name = b.name;
            // A bind without a name is identified by its bone index instead. If that index is out
            // of range the name stays empty and the bind counts as neither arm part.
            if (name.empty() && skeleton && b.bone >= 0 && b.bone < skeleton->get_bone_count())
                name = skeleton->get_bone_name(b.bone);
            lower.push_back(is_lower_arm(name));
            upper.push_back(is_upper_arm(name));
        }
    }
    out.colors.assign(vertices, Color(0, 0, 0, 0));
    for (size_t v = 0; v < vertices; ++v) {
        float arm = 0.0f, low = 0.0f;
        // The second test stops at the end of the weights, in case that array is shorter than the
        // bone array.
        for (size_t k = 0; k < per && v * per + k < source.weights.size(); ++k) {
            const uint16_t joint = source.bones[v * per + k];
            const float w = source.weights[v * per + k];
            if (joint >= lower.size()) continue;
            // Lower-arm influence goes into both sums, so arm covers the whole limb. Weights of
            // 0.6 on a forearm, 0.3 on an upper arm and 0.1 on the spine give arm 0.9 and low 0.6.
            if (lower[joint]) {
                low += w;
                arm += w;
            } else if (upper[joint]) {
                arm += w;
            }
        }
        out.colors[v] = mask_color(arm, low, source.vertices[v].y, source.vertices[v].x);
    }
    return out;
}

bool ArmOutline::build_mask() {
    models::live_soldier* art = soldier();
    // The checks here and on the bodies come before anything is made, so a false return leaves the
    // soldier's scene as it was.
    if (!art || !art->actor || !art->render_view || !art->camera) return false;
    std::vector<MeshInstance3D*> meshes;
    collect(art->actor, meshes);
    std::vector<MeshInstance3D*> bodies;
    for (MeshInstance3D* m : meshes)
        if (m->is_skinned() && m->get_name() != COPY_NAME) bodies.push_back(m);
    if (bodies.empty()) return false;

    std::shared_ptr<Shader> shader;
    if (models::SoldierAssets* assets = models::SoldierAssets::of(*art)) shader = assets->shader(MASK_SHADER);
    auto mask_material = ShaderMaterial3D::create(shader);
    // The mask's alpha is data (the collar width), not coverage.
    mask_material->parameters().set_blend_mode(BlendMode::DISABLED);
    for (MeshInstance3D* body : bodies) {
        const MeshRef& source = body->get_mesh();
        auto copy = ArrayMesh::create();
        // Shapes are declared in the source's order, so index b means the same shape in body and
        // copy when the values are carried over below.
        for (int b = 0; b < source->get_blend_shape_count(); ++b) copy->add_blend_shape(source->get_blend_shape_name(b));
        for (const ArrayMesh::Surface& s : source->surfaces()) {
            ArrayMesh::Surface surface = mask_surface(s, body->get_skin().get(), body->get_skeleton());
            surface.material = mask_material;
            (void)copy->add_surface(std::move(surface));
        }
        // As a child of the body, the copy moves with it. It also sits one level deeper, which is
        // why the relative skeleton path gains a "../".
        auto* mesh = body->make_child<MeshInstance3D>(std::string(COPY_NAME));
        mesh->set_mesh(copy);
        mesh->set_skin(body->get_skin());
        mesh->set_skeleton_path("../" + body->get_skeleton_path());
        mesh->set_layer_mask(1u << (MASK_LAYER - 1));
        // The body's shape keys as they stand (the catalogue body's fit).
        for (int b = 0; b < body->get_blend_shape_count(); ++b) mesh->set_blend_shape_value(b, body->get_blend_shape_value(b));
    }
    // Weapons cover the arms in the mask.
    auto black = StandardMaterial3D::create(Color(0, 0, 0, 1));
    // Unshaded, so scene light cannot lift the black and let a weapon read as arm.
    black->unshaded = true;
    for (const auto& [key, prop] : art->props) {
        std::vector<MeshInstance3D*> parts;
        collect(prop, parts);
        for (MeshInstance3D* part : parts) {
            if (!part->get_mesh() || part->get_name() == COPY_NAME) continue;
            auto copy = ArrayMesh::create();
            for (int b = 0; b < part->get_mesh()->get_blend_shape_count(); ++b)
                copy->add_blend_shape(part->get_mesh()->get_blend_shape_name(b));
            for (ArrayMesh::Surface s : part->get_mesh()->surfaces()) {
                s.material = black;
                (void)copy->add_surface(std::move(s));
            }
            auto* mesh = part->make_child<MeshInstance3D>(std::string(COPY_NAME));
            mesh->set_mesh(copy);
            // A rigid part needs no skeleton, because its copy follows it as a child node.
            if (part->get_skin()) {
                mesh->set_skin(part->get_skin());
                mesh->set_skeleton_path("../" + part->get_skeleton_path());
            }
            mesh->set_layer_mask(1u << (MASK_LAYER - 1));
        }
    }
    // The copies live in the same world as the soldier, so without this the art's own camera would
    // draw them too.
    art->camera->set_cull_mask_value(MASK_LAYER, false);

    auto* view = art->make_child<SubViewport>(std::string(VIEW_NAME));
    view->set_transparent_background(true);
    // The view starts idle; set_parts turns its updates on.
    view->set_update_mode(SubViewport::UpdateMode::DISABLED);
    // Sharing the art's world lets the mask camera see the copies in their current pose with no
    // second scene to animate.
    Viewport3D::of(*view).set_world_3d(Viewport3D::of(*art->render_view).find_world_3d());
    auto* camera = view->make_child<Camera3D>("MaskCamera");
    camera->set_projection(art->camera->get_projection());
    camera->set_keep_aspect_mode(art->camera->get_keep_aspect_mode());
    camera->set_orthogonal(art->camera->get_size(), art->camera->get_near(), art->camera->get_far());
    camera->set_cull_mask(1u << (MASK_LAYER - 1));
    camera->set_transform(art->camera->get_transform());
    camera->make_current();
    // Both ids must be stored before resize_mask runs below, since it looks the view and camera up
    // through them and returns early if either is missing.
    viewport_ = view->get_instance_id();
    mask_camera_ = camera->get_instance_id();
    // Kept in step with the art's view; the link ends with the mask view.
    art->render_view->size_changed.connect(view, [this] { resize_mask(); });
    resize_mask();
    if (art->pixel_material) art->pixel_material->set_shader_parameter("arm_part_mask", view->get_texture());
    return true;
}

void ArmOutline::set_parts(bool arms, bool belt, bool tunic) {
    const bool enabled = arms || belt || tunic;
    if (enabled && !built_) {
        // Set before the attempt, so a build that fails is not tried again on later calls.
        built_ = true;
        (void)build_mask();
    }
    SubViewport* view = viewport();
    // After a failed build there is no view, so active stays false and all three shader switches
    // below are set off whatever was asked for.
    active = enabled && view;
    if (view) view->set_update_mode(active ? SubViewport::UpdateMode::ALWAYS : SubViewport::UpdateMode::DISABLED);
    models::live_soldier* art = soldier();
    if (!art || !art->pixel_material) return;
    art->pixel_material->set_shader_parameter("arm_outline", active && arms);
    art->pixel_material->set_shader_parameter("belt_outline", active && belt);
    art->pixel_material->set_shader_parameter("tunic_outline", active && tunic);
    art->restyled();
}

void ArmOutline::resize_mask() {
    models::live_soldier* art = soldier();
    SubViewport* view = viewport();
    Camera3D* camera = mask_camera();
    if (!art || !view || !camera || !art->render_view || !art->camera) return;
    view->set_size(art->render_view->get_size());
    camera->set_size(art->camera->get_size());
    camera->set_transform(art->camera->get_transform());
}

}  // namespace qrv::zombies
