#pragma once
// The session's place in the tree: a node under the root that survives scene changes, runs the
// session's per-frame polling (also while the game is paused) and carries the FPS readout.
#include "engine/scene/node.h"

namespace qrv::shell {

class Coop;

class CoopNode final : public Node {
  public:
    explicit CoopNode(Coop& coop);

    std::string_view get_class() const override { return "CoopNode"; }
    // Null once the session is gone.
    Coop* get_coop() const { return coop_; }
    // The session is going away before the node: nothing is forwarded any more.
    void detach();

  protected:
    void _enter_tree() override;
    void _process(double delta) override;

  private:
    Coop* coop_;
};

}  // namespace qrv::shell
