#pragma once
// What a viewport shows in 2D: its canvas, and a slot for its physics space. Viewports that share
// one CanvasWorld2D show the same items (each through its own camera); by default every viewport has
// its own. The physics module's World2D (a space found through its owner node) can be kept in the
// slot, so it lives exactly as long as the view's world.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/object_db.h"

namespace qrv {

class CanvasWorld2D {
  public:
    static std::shared_ptr<CanvasWorld2D> create() { return std::make_shared<CanvasWorld2D>(); }
    CanvasWorld2D();

    uint64_t rid() const { return rid_; }
    // Whatever the physics module keeps here; the renderer never looks inside.
    void set_physics_space(std::shared_ptr<void> space) { physics_space_ = std::move(space); }
    const std::shared_ptr<void>& get_physics_space() const { return physics_space_; }
    template <class T>
    T* get_physics_space_as() const {
        return static_cast<T*>(physics_space_.get());
    }

    // Viewports inside a tree that use this world, in the order they entered.
    const std::vector<ObjectId>& get_viewports() const { return viewports_; }
    void add_viewport(ObjectId id);
    void remove_viewport(ObjectId id);

  private:
    uint64_t rid_;
    std::shared_ptr<void> physics_space_;
    std::vector<ObjectId> viewports_;
};

}  // namespace qrv
