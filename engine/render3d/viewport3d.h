#pragma once
// The 3D side of a view (the window's or an offscreen one): which world it shows, and the picture
// of that world through its current camera, prepared on the CPU before each picture (meshes posed,
// skinned and placed, lights gathered) and drawn under the view's canvas. Made on first use by
// Viewport3D::of; a camera entering a view does that for its view.
//
// World: an explicit one (set_world_3d, to share another view's), else one of its own when
// use_own_world_3d is on, else the world of the nearest enclosing view that has a 3D side, else a
// world of its own.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/color.h"
#include "engine/render/scene_pass.h"
#include "engine/render/viewport.h"
#include "engine/render3d/material3d.h"
#include "engine/render3d/world3d.h"

namespace qrv {

class Camera3D;
class Node;

class Viewport3D : public ScenePass {
  public:
    static constexpr int MAX_LIGHTS = 4;

    struct Vertex {
        float px, py, pz;  // world space
        float nx, ny, nz;
        float u, v;
        float r, g, b, a;
    };
    struct Draw {
        Material3DRef material;
        uint32_t first_index = 0;
        uint32_t index_count = 0;
        uint32_t light_mask = 0;  // bit i: light i reaches it
    };
    struct Frame {
        std::vector<Vertex> vertices;
        std::vector<uint32_t> indices;
        std::vector<Draw> draws;
        float view_projection[16] = {};
        Vector3 camera_direction;
        Color ambient{0, 0, 0, 1};
        int light_count = 0;
        Vector3 light_directions[MAX_LIGHTS];
        Color light_colors[MAX_LIGHTS];
        // No light and no environment at all: surfaces show their own colours.
        bool unlit = false;
        void clear();
    };

    explicit Viewport3D(Viewport& view);
    // The view's 3D side, made (and set as its scene pass) on first use.
    static Viewport3D& of(Viewport& view);

    void set_use_own_world_3d(bool own);
    bool is_using_own_world_3d() const { return use_own_; }
    void set_world_3d(World3DRef world);
    // The world the view shows now.
    World3DRef find_world_3d();
    // Multisampling of the view's picture, 3D included (offscreen views: 0, 2, 4 or 8).
    void set_msaa_3d(int32_t samples);

    // The camera the view draws with (null without one).
    Camera3D* get_camera() const;

    bool prepare(Viewport& viewport, uint64_t frame) override;
    void count(RenderStats& stats) const override;
    void draw_gl(GlRenderDevice& device, Vector2i size, bool flip_y) override;
    const Frame& last_frame() const { return frame_; }

  private:
    void join(const World3DRef& world);
    void gather(Node* node, uint32_t cull_mask, Frame& frame, std::vector<class MeshInstance3D*>& meshes,
                std::vector<class DirectionalLight3D*>& lights, std::shared_ptr<Environment3D>& env) const;
    void add_mesh(const MeshInstance3D& mesh, const std::vector<DirectionalLight3D*>& lights);

    ObjectId view_;
    bool use_own_ = false;
    World3DRef explicit_;
    World3DRef own_;
    World3DRef joined_;
    Frame frame_;
    std::vector<Vector3> positions_, normals_;  // scratch
};

}  // namespace qrv
