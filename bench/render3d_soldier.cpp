// One model soldier's offscreen view (84 × 75 texels, about 2,000 skinned triangles, an
// orthographic camera, ambient and sun) re-posed and rendered on request, as the model sprites
// do: the time of one render on the null device (posing, skinning and the frame's CPU work) and
// on llvmpipe (with the upload, the draw and the resolve), and of 100 such views each rendered
// once in one frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/sub_viewport.h"
#include "engine/render3d/camera3d.h"
#include "engine/render3d/directional_light3d.h"
#include "engine/render3d/mesh_instance3d.h"
#include "engine/render3d/skeleton3d.h"
#include "engine/render3d/standard_material3d.h"
#include "engine/render3d/viewport3d.h"
#include "engine/render3d/world_environment.h"
#include "engine/scene/scene_tree.h"
#include "render_bench.h"

using namespace qrv;

namespace {

// Times the posing, skinning and drawing of small soldier views. All views share one mesh and
// skin, built on first use, while each has its own skeleton, camera and light. The views are built
// before timing; each iteration then bends every skeleton, requests a render of every view and
// draws one frame. Mesh, skin and skeleton fit together only while they use the same bone count,
// spacing and names.
constexpr int BONES = 20;

// A column of 20 bones 8.5 cm apart, each wrapped in a 10-sided tube of 5 rings whose vertices are
// shared with the bone below: 20 × 10 × 5 × 2 = 2,000 triangles.
struct SoldierData {
    MeshRef mesh;
    SkinRef skin;
};

// The static is filled on the first call and kept for the whole program. That call comes from
// add_soldier, before the timed loop, so the build is not measured.
const SoldierData& soldier_data() {
    static const SoldierData data = [] {
        SoldierData d;
        ArrayMesh::Surface s;
        s.influences = 4;
        s.material = StandardMaterial3D::create(Color(0.52f, 0.48f, 0.28f));
        const int seg = 10, rings = 5;
        const float step = 1.7f / BONES;
        d.skin = Skin::create();
        // A bind undoes the bone's rest position: bone 4 rests at height 0.34, so its bind shifts
        // by -0.34. The names must match those given to add_bone.
        for (int b = 0; b < BONES; ++b)
            d.skin->add_named_bind("Bone" + std::to_string(b), Transform3D({}, {0, -step * float(b), 0}));
        for (int b = 0; b < BONES; ++b)
            for (int r = 0; r <= rings; ++r) {
                const float t = float(r) / float(rings);
                const float y = step * (float(b) + t);
                for (int i = 0; i < seg; ++i) {
                    const float a = float(i) / float(seg) * 6.2831853f;
                    const float radius = 0.12f + 0.04f * std::sin(float(b) * 0.7f);
                    s.vertices.push_back({std::sin(a) * radius, y, std::cos(a) * radius});
                    s.normals.push_back({std::sin(a), 0, std::cos(a)});
                    const uint16_t parent = uint16_t(b > 0 ? b - 1 : 0);
                    s.bones.insert(s.bones.end(), {uint16_t(b), parent, 0, 0});
                    // The bone's own share grows from 0.5 at the bottom ring to 1 at the top; at r
                    // = 2, t is 0.4 and the weights are 0.7 and 0.3.
                    s.weights.insert(s.weights.end(), {0.5f + 0.5f * t, 0.5f - 0.5f * t, 0, 0});
                }
            }
        const uint32_t per_bone = uint32_t((rings + 1) * seg);
        for (int b = 0; b < BONES; ++b)
            for (int r = 0; r < rings; ++r)
                for (int i = 0; i < seg; ++i) {
                    const uint32_t a = uint32_t(b) * per_bone + uint32_t(r * seg + i);
                    // The modulo closes the tube: for b = 1, r = 0, i = 9, a is 69 and n wraps
                    // round to 60.
                    const uint32_t n = uint32_t(b) * per_bone + uint32_t(r * seg + (i + 1) % seg);
                    s.indices.insert(s.indices.end(), {a, a + uint32_t(seg), n, n, a + uint32_t(seg), n + uint32_t(seg)});
                }
        d.mesh = ArrayMesh::create();
        (void)d.mesh->add_surface(std::move(s));
        return d;
    }();
    return data;
}

struct SoldierView {
    SubViewport* view = nullptr;
    Skeleton3D* skeleton = nullptr;
};

SoldierView add_soldier(Node& parent) {
    SoldierView out;
    auto* v = parent.make_child<SubViewport>();
    v->set_size({84, 75});
    v->set_transparent_background(true);
    v->set_update_mode(SubViewport::UpdateMode::DISABLED);
    // With a world of its own, a view shows only its own model and light, not the other soldiers.
    Viewport3D::of(*v).set_use_own_world_3d(true);
    auto* env = v->make_child<WorldEnvironment>();
    env->set_environment(Environment3D::create(Color(1, 1, 1), 0.45f));
    auto* sun = v->make_child<DirectionalLight3D>();
    sun->set_rotation({-0.89f, -1.34f, 0});
    auto* cam = v->make_child<Camera3D>();
    cam->set_orthogonal(2.48f, 0.05f, 50.0f);
    cam->set_keep_aspect_mode(Camera3D::KeepAspect::KEEP_WIDTH);
    const float s3 = std::sqrt(3.0f);
    // The offset from the target is (-4.33, 2.5, 0), so the camera stands 5 units away and looks
    // down at 30 degrees, at about half the column's height.
    cam->look_at_from_position({-2.5f * s3, 2.5f + 0.84f, 0.245f}, {0, 0.84f, 0.245f});
    auto* model = v->make_child<Node3D>("Model");
    auto* skeleton = model->make_child<Skeleton3D>();
    const float step = 1.7f / BONES;
    // Bone 0 gets parent -1 and is the root; each later bone sits one step above the bone added
    // just before it.
    for (int b = 0; b < BONES; ++b)
        (void)skeleton->add_bone("Bone" + std::to_string(b), b - 1, Transform3D({}, {0, b ? step : 0.0f, 0}));
    auto* body = skeleton->make_child<MeshInstance3D>("Body");
    body->set_mesh(soldier_data().mesh);
    body->set_skin(soldier_data().skin);
    out.view = v;
    out.skeleton = skeleton;
    return out;
}

void pose(Skeleton3D& s, int64_t tick) {
    // Bone 0 is left alone, so the foot stays put. Each angle is within 0.05 radians, but a bone
    // inherits the turns below it, so the bend adds up.
    for (int b = 1; b < BONES; ++b)
        s.set_bone_pose_rotation(b, Quaternion({0, 0, 1}, 0.05f * std::sin(float(tick) * 0.3f + float(b))));
}

void run(benchmark::State& state, Renderer& renderer) {
    SceneTree tree(std::make_unique<Viewport>("root"));
    Viewport* root = tree.get_root()->as_viewport();
    root->set_size({64, 64});
    std::vector<SoldierView> views;
    for (int64_t i = 0; i < state.range(0); ++i) views.push_back(add_soldier(*root));
    int64_t tick = 0;
    for (auto _ : state) {
        ++tick;
        for (SoldierView& v : views) {
            pose(*v.skeleton, tick);
            v.view->set_update_mode(SubViewport::UpdateMode::ONCE);
        }
        renderer.draw_frame(*root);
    }
    state.counters["views"] = double(state.range(0));
    state.counters["triangles_per_view"] = double(soldier_data().mesh->get_triangle_count());
    state.counters["draw_calls"] = double(renderer.get_frame_stats().draw_calls);
}

void BM_SoldierViewNull(benchmark::State& state) {
    Renderer renderer = bench::null_renderer();
    run(state, renderer);
}

void BM_SoldierViewGl(benchmark::State& state) {
    // A small window: the frame's own window pass should not outweigh the views measured.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    // Made once and reused by both rows. The driver variable is set before this, and a value
    // already in the environment is kept.
    static std::unique_ptr<Renderer> renderer = [] {
        Renderer::Options o;
        o.headless = true;
        o.window.size = {64, 64};
        return Renderer::create(o);
    }();
    if (renderer->is_null()) {
        state.SkipWithError("no GL context");
        return;
    }
    run(state, *renderer);
}

}  // namespace

// The argument is the number of views; the row of 100 gives the time of the whole frame, not of
// one view.
BENCHMARK(BM_SoldierViewNull)->Arg(1)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SoldierViewGl)->Arg(1)->Arg(100)->Unit(benchmark::kMicrosecond);
