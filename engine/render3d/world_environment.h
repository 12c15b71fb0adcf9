#pragma once
// Gives the 3D world it stands in its environment (the first one found wins).
#include <memory>
#include <string>
#include <string_view>

#include "engine/render3d/environment3d.h"
#include "engine/scene/node.h"

namespace qrv {

class WorldEnvironment : public Node {
  public:
    WorldEnvironment() = default;
    explicit WorldEnvironment(std::string name) : Node(std::move(name)) {}
    std::string_view get_class() const override { return "WorldEnvironment"; }

    void set_environment(std::shared_ptr<Environment3D> e) { environment_ = std::move(e); }
    const std::shared_ptr<Environment3D>& get_environment() const { return environment_; }

  private:
    std::shared_ptr<Environment3D> environment_;
};

}  // namespace qrv
