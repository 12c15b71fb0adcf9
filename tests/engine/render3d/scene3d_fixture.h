#pragma once
// Views with a 3D world of their own, drawn on the shared offscreen GL context or on the null
// device, and a flat-shaded box to look at.
#include <memory>

#include "engine/render/null_render_device.h"
#include "engine/render/renderer.h"
#include "engine/render/sub_viewport.h"
#include "engine/render/viewport.h"
#include "engine/render3d/array_mesh.h"
#include "engine/render3d/camera3d.h"
#include "engine/render3d/viewport3d.h"
#include "engine/scene/scene_tree.h"
#include "engine/render/gl_context.h"
#include "gl_required.h"

namespace qrv::test {

// A box of the given size centred on the origin, one flat normal per face.
inline MeshRef box_mesh(Vector3 size, Material3DRef material = nullptr) {
    ArrayMesh::Surface s;
    s.material = std::move(material);
    const Vector3 h = size * 0.5f;
    const Vector3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const Vector3& n : normals) {
        // Two axes across the face, in the order that makes the face counter-clockwise from outside.
        const Vector3 u = std::abs(n.y) > 0.5f ? Vector3{1, 0, 0} : Vector3{0, 1, 0};
        const Vector3 v = n.cross(u);
        const uint32_t base = uint32_t(s.vertices.size());
        for (auto [a, b] : {std::pair{-1.f, -1.f}, {1.f, -1.f}, {1.f, 1.f}, {-1.f, 1.f}}) {
            const Vector3 p = n + u * a + v * b;
            s.vertices.push_back(p * h);
            s.normals.push_back(n);
        }
        s.indices.insert(s.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    auto mesh = ArrayMesh::create();
    (void)mesh->add_surface(std::move(s));
    return mesh;
}

class Scene3DTest : public ::testing::Test {
  protected:
    void start(bool gl) {
        tree_ = std::make_unique<SceneTree>(std::make_unique<Viewport>("root"));
        if (gl)
            renderer_ = std::make_unique<Renderer>(*GlContext::get().device, GlContext::get().window.get());
        else
            renderer_ = std::make_unique<Renderer>(null_, nullptr);
    }
    void TearDown() override {
        tree_.reset();
        renderer_.reset();
    }
    Viewport* root() { return tree_->get_root()->as_viewport(); }
    // An offscreen view with its own world, a transparent background, drawn on request, and an
    // orthographic camera `width` metres wide looking along −z from z = 10.
    SubViewport* view(Vector2i size, float width = 4.0f, Camera3D** camera = nullptr) {
        auto* v = root()->make_child<SubViewport>();
        v->set_size(size);
        v->set_transparent_background(true);
        v->set_update_mode(SubViewport::UpdateMode::ONCE);
        Viewport3D::of(*v).set_use_own_world_3d(true);
        auto* cam = v->make_child<Camera3D>("Camera");
        cam->set_orthogonal(width, 0.1f, 100.0f);
        cam->set_keep_aspect_mode(Camera3D::KeepAspect::KEEP_WIDTH);
        cam->set_position({0, 0, 10});
        if (camera) *camera = cam;
        return v;
    }
    void frame() { renderer_->draw_frame(*root()); }

    NullRenderDevice null_;
    std::unique_ptr<SceneTree> tree_;
    std::unique_ptr<Renderer> renderer_;
};

class GlScene3DTest : public Scene3DTest {
  protected:
    void SetUp() override {
        if (!GlContext::get().device) QRV_GL_UNAVAILABLE() << "no GLES 3 context: " << GlContext::get().error;
        start(true);
    }
};

class NullScene3DTest : public Scene3DTest {
  protected:
    void SetUp() override { start(false); }
};

}  // namespace qrv::test
