#pragma once
// The death run's crowd: unarmed British soldiers standing along the course just outside the
// sandbag lines, idling in place. The four idle pictures come from a pose cache of its own and are
// shared by every spectator, so the crowd is a handful of textures however long the course.
#include <array>
#include <memory>
#include <vector>

#include "engine/core/object_db.h"
#include "engine/render/node2d.h"
#include "engine/render/texture2d.h"

namespace qrv {
class Sprite2D;
}

namespace qrv::rig {
class PoseBank;
}

namespace qrv::trials {

class Spectators : public Node2D {
  public:
    static constexpr int IDLE_FRAMES = 4;
    static constexpr double FRAME_SECONDS = 0.3;
    static constexpr float SCALE = 1.33f;
    static constexpr const char* TINT = "#cac5a6";
    static constexpr const char* WEAPON = "unarmed";

    Spectators();
    std::string_view get_class() const override { return "Spectators"; }

    // One more spectator at a world point, facing by side (+1 or −1).
    void place(Vector2 at, float side);
    // The frame's idle step; after a stall the crowd goes straight to the frame the clock says.
    void step(double delta);

    int idle_frame() const { return idle_frame_; }
    double frame_timer() const { return timer_; }
    size_t size() const { return sprites_.size(); }
    Sprite2D* spectator(size_t i) const;
    const TextureRef& idle_picture(int frame) const { return idle_[size_t(frame % IDLE_FRAMES)]; }

  protected:
    void _enter_tree() override;
    void _process(double delta) override;

  private:
    void load_pictures();

    rig::PoseBank* bank_ = nullptr;
    std::array<TextureRef, IDLE_FRAMES> idle_{};
    std::vector<ObjectId> sprites_;
    double timer_ = FRAME_SECONDS;
    int idle_frame_ = 0;
    bool loaded_ = false;
};

}  // namespace qrv::trials
