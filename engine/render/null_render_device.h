#pragma once
// The device for machines with no display and no GL: it draws nothing, but counts exactly what the
// GL device would draw and keeps the last frame's batches for inspection.
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/render/render_device.h"

namespace qrv {

class NullRenderDevice : public RenderDevice {
  public:
    // A pass as recorded: the batches (with their instance pointers cleared, as those die with the
    // frame) and, unless vertex recording is off, the vertex and index arrays.
    struct RecordedPass {
        std::shared_ptr<ViewportTexture> target;
        Vector2i size;
        Color clear_color;
        bool clear = true;
        std::vector<Transform2D> transforms;
        std::vector<DrawBatch> batches;
        std::vector<CanvasVertex> vertices;
        std::vector<uint32_t> indices;
    };

    ~NullRenderDevice() override;
    bool is_null() const override { return true; }
    // Offscreen targets read back as their clear colour.
    Image read_target(const ViewportTexture& target) override;
    Image read_screen() override;

    // Passes drawn since the last begin_frame.
    const std::vector<RecordedPass>& recorded() const { return recorded_; }
    // Copying vertices costs time in big scenes; benchmarks switch it off.
    void set_record_vertices(bool on) { record_vertices_ = on; }

  protected:
    void on_begin_frame() override { recorded_.clear(); }
    void execute_pass(const CanvasPass& pass) override;

  private:
    struct TargetInfo {
        std::weak_ptr<ViewportTexture> target;
        Vector2i size;
        Color clear_color;
    };
    std::vector<RecordedPass> recorded_;
    bool record_vertices_ = true;
    std::unordered_map<uint64_t, TargetInfo> targets_;
    TargetInfo screen_;
};

}  // namespace qrv
