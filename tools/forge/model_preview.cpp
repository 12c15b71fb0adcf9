/*
 * Renders forged models offscreen and lays the pictures out on contact sheets. Each picture builds
 * a scene tree of its own, poses a fresh instance of the model, hangs the chosen prop on the hand
 * socket, draws one frame and reads it back. The picture and the ground point share one camera
 * setup, so a point computed without rendering matches what is drawn. The sheets are made from
 * models loaded out of bytes in memory, and a model that fails to load costs only its own
 * pictures, except the soldier, whose failure ends the run with no sheets.
 */
#include "tools/forge/model_preview.h"

#include <cmath>

#include "engine/render/renderer.h"
#include "engine/render/sub_viewport.h"
#include "engine/render3d/animation_player3d.h"
#include "engine/render3d/camera3d.h"
#include "engine/render3d/directional_light3d.h"
#include "engine/render3d/gltf_loader.h"
#include "engine/render3d/mesh_instance3d.h"
#include "engine/render3d/model_scene.h"
#include "engine/render3d/skeleton3d.h"
#include "engine/render3d/viewport3d.h"
#include "engine/render3d/world_environment.h"
#include "engine/scene/scene_tree.h"
#include "tools/forge/soldier_models.h"

namespace qrv::forge {

namespace {

const Vector3 TARGET{0, 0.84f, 0};

// Pictures in rows of `columns` on a ground-coloured sheet, each scaled by whole pixels.
Image grid(const std::vector<Image>& pictures, int columns, int scale) {
    // The first picture sets the cell size for all, so the pictures should be equally large; an
    // empty list has no size to take and gives an empty image.
    if (pictures.empty()) return {};
    const int w = pictures[0].get_width(), h = pictures[0].get_height();
    // Rounds up so that a part-filled last row still gets its space: 7 pictures in 6 columns need
    // (7 + 5) / 6 = 2 rows.
    const int rows = (int(pictures.size()) + columns - 1) / columns;
    Image out(columns * w * scale, rows * h * scale, Image::Format::RGBA8);
    out.fill(Color::html("#7d7a55"));
    for (size_t i = 0; i < pictures.size(); ++i) {
        // With 84 by 75 pictures, 6 columns and scale 3, picture 7 lands in column 1 of row 1, at
        // (252, 225).
        const int ox = int(i) % columns * w * scale, oy = int(i) / columns * h * scale;
        for (int y = 0; y < h * scale; ++y)
            for (int x = 0; x < w * scale; ++x) {
                const Color c = pictures[i].get_pixel(x / scale, y / scale);
                // Pixels at half alpha or less leave the ground colour showing.
                if (c.a > 0.5f) out.set_pixel(ox + x, oy + y, c);
            }
    }
    return out;
}

void place_camera(Camera3D& cam, float width) {
    cam.set_orthogonal(width, 0.05f, 50.0f);
    cam.set_keep_aspect_mode(Camera3D::KeepAspect::KEEP_WIDTH);
    const float s3 = std::sqrt(3.0f);
    // The offset is 5 long, since 2.5² · 3 + 2.5² = 25, and rises 2.5 of that, which makes the 30°
    // angle. The view is orthogonal, so the distance doesn't change the size of the model; it only
    // has to keep it between the near and far planes.
    cam.look_at_from_position(TARGET + Vector3{-2.5f * s3, 2.5f, 0}, TARGET);
}

}  // namespace

// The camera belongs to no viewport here, so the picture size is passed in. At 84 by 75 and the
// default width the origin lies 0.84 · cos 30° ≈ 0.73 below the centre, about 25 pixels, so the
// result is near (42, 62).
Vector2 ModelPreview::ground_point(Vector2i size, float camera_width) {
    Camera3D cam;
    place_camera(cam, camera_width);
    return cam.unproject_position_in({0, 0, 0}, Vector2(float(size.x), float(size.y)));
}

Image ModelPreview::render(Renderer& renderer, const ModelScene& model, const Shot& shot, Vector2i size,
                           float camera_width) {
    SceneTree tree(std::make_unique<Viewport>("root"));
    auto* v = tree.get_root()->make_child<SubViewport>();
    v->set_size(size);
    v->set_transparent_background(true);
    v->set_update_mode(SubViewport::UpdateMode::ONCE);
    Viewport3D::of(*v).set_use_own_world_3d(true);
    auto* env = v->make_child<WorldEnvironment>();
    env->set_environment(Environment3D::create(Color::html("#fff7ed"), 0.5f));
    auto* sun = v->make_child<DirectionalLight3D>();
    // From the upper left of the picture, as every picture is lit.
    sun->set_rotation({-0.89f, -1.34f, 0});
    sun->set_energy(0.6f);
    auto* cam = v->make_child<Camera3D>();
    place_camera(*cam, camera_width);
    Node3D* m = v->add_child(model.instantiate());
    m->set_rotation({0, shot.yaw, 0});
    auto* player = dynamic_cast<AnimationPlayer3D*>(m->find_child("AnimationPlayer"));
    // An empty clip name, or one that play refuses, leaves the model in the pose it was
    // instantiated with. The seek must come before the prop is placed below, because that reads
    // the posed socket bone.
    if (player && !shot.clip.empty() && player->play(shot.clip)) {
        player->seek(shot.time, true);
        player->pause();
    }
    auto* skeleton = dynamic_cast<Skeleton3D*>(m->find_child("Skeleton3D"));
    const int socket = skeleton ? skeleton->find_bone("WeaponSocket") : -1;
    // Props stand at the model's root; only the shot's one shows, at the hand socket.
    for (Node* child : m->get_children()) {
        auto* p = dynamic_cast<MeshInstance3D*>(child);
        // Skinned meshes are the body and stay as they are; only unskinned ones count as props.
        if (!p || p->get_skin()) continue;
        // The socket test also guards the skeleton pointer: a socket of 0 or more is found only
        // when there is a skeleton, so a visible prop can use it.
        p->set_visible(shot.prop == p->get_name() && socket >= 0);
        // Undoing the socket's rest rotation leaves the prop turned only by how far the clip moves
        // the hand from rest. In the rest pose it sits at the socket, aligned with the skeleton's
        // own axes.
        if (p->is_visible())
            p->set_global_transform(skeleton->get_global_transform() * skeleton->get_bone_global_pose(socket) *
                                    Transform3D(skeleton->get_bone_global_rest(socket).basis.inverse(), {}));
    }
    // The image is read only after this frame, which is what fills the sub-viewport.
    renderer.draw_frame(*tree.get_root()->as_viewport());
    return v->get_image();
}

std::vector<std::pair<std::string, Image>> ModelPreview::previews(Renderer& renderer) {
    std::vector<std::pair<std::string, Image>> out;
    GltfLoader::Result soldier = GltfLoader::load_bytes(SoldierModels::soldier(), SoldierModels::SOLDIER);
    if (!soldier.ok()) return out;
    // The styled render size of a model sprite, enlarged.
    const Vector2i size{84, 75};
    std::vector<Image> poses;
    for (const auto& [clip, length] : SoldierModels::clips())
        for (float yaw : {0.0f, -0.785f, 3.14159f}) {
            // The middle of moving clips, the start of still ones.
            const double t = length > 0.9 && clip.find("walk") == std::string::npos ? 0.0 : length * 0.3;
            // A 0.5 s clip is caught at 0.15 s and a 2 s one at its start, unless its name
            // contains "walk", which gives 0.6 s.
            poses.push_back(render(renderer, *soldier.scene, {clip, t, yaw, clip == "unarmed_walk" ? "" : "PortEnfield"}, size));
        }
    // Three facings a clip in six columns put two clips on each row.
    out.emplace_back("soldier_clips.png", grid(poses, 6, 3));
    // The pistol and the arsenal's families, facing right.
    GltfLoader::Result arsenal = GltfLoader::load_bytes(SoldierModels::arsenal(), SoldierModels::ARSENAL);
    if (arsenal.ok()) {
        std::vector<Image> shots;
        const std::pair<const char*, const char*> families[] = {
            {"rifle", "ZombieEnfield"}, {"mp18", "ZombieMP18"}, {"vickers", "ZombieVickers"}, {"spade", "ZombieSpade"}};
        // Four parts a family fill one row of the four-column sheet, so the Colt clips start on a
        // fresh row. Clip names are joined from both lists, as in "rifle_idle".
        for (auto [family, prop] : families)
            for (const char* part : {"_idle", "_aim", "_run", "_fire"})
                shots.push_back(render(renderer, *arsenal.scene, {std::string(family) + part, 0.1, 0.0f, prop}, size));
        for (const auto& [clip, length] : SoldierModels::colt_clips())
            shots.push_back(render(renderer, *arsenal.scene, {clip, length * 0.3, 0.0f, "TrailColt"}, size));
        out.emplace_back("arsenal_clips.png", grid(shots, 4, 3));
    }
    std::vector<Image> bodies;
    for (auto nation : {SoldierModels::Nation::BRITISH, SoldierModels::Nation::GERMAN, SoldierModels::Nation::RUSSIAN}) {
        GltfLoader::Result b = GltfLoader::load_bytes(SoldierModels::body(nation), "body.glb");
        if (b.ok()) bodies.push_back(render(renderer, *b.scene, {"", 0.0, -0.5f, ""}, size));
    }
    out.emplace_back("bodies.png", grid(bodies, 3, 4));
    GltfLoader::Result lewis = GltfLoader::load_bytes(SoldierModels::lewis(), SoldierModels::LEWIS);
    if (lewis.ok()) out.emplace_back("lewis.png", grid({render(renderer, *lewis.scene, {}, size, 1.6f)}, 1, 4));
    return out;
}

}  // namespace qrv::forge
