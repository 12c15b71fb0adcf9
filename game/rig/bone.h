#pragma once
// One bone of the soldier rig: a transform node named after its joint, with a rest transform (its
// offset from the parent bone, unturned, unit scale) it can be put back to. Its pictures and its
// child bones are its children.
#include <string>

#include "engine/core/transform2d.h"
#include "engine/render/node2d.h"
#include "game/rig/joint.h"

namespace qrv::rig {

class Bone : public Node2D {
  public:
    // A nominal length; bones never measure themselves.
    static constexpr float LENGTH = 6.0f;

    Bone(std::string name, Joint joint);
    std::string_view get_class() const override { return "Bone2D"; }

    Joint joint() const { return joint_; }
    void set_rest(const Transform2D& rest) { rest_ = rest; }
    const Transform2D& get_rest() const { return rest_; }
    Vector2 rest_offset() const { return rest_.origin; }
    float get_length() const { return LENGTH; }
    // Back to the rest: rest offset, no turn, unit scale.
    void apply_rest();

    // The parts the node keeps its transform in, so putting them back gives the very same numbers
    // (a transform set whole would be decomposed again and drift by rounding).
    struct LocalParts {
        Vector2 position;
        float rotation = 0;
        Vector2 scale{1, 1};
        float skew = 0;
    };
    LocalParts local_parts() const { return {get_position(), get_rotation(), get_scale(), get_skew()}; }
    void set_local_parts(const LocalParts& parts);

  private:
    Joint joint_;
    Transform2D rest_;
};

}  // namespace qrv::rig
