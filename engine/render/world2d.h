#pragma once
// What a viewport shows in 2D: its canvas and its physics space. Viewports that share one World2D
// show the same items (each through its own camera); by default every viewport has its own.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/object_db.h"

namespace qrv {

class World2D {
  public:
    static std::shared_ptr<World2D> create() { return std::make_shared<World2D>(); }
    World2D();

    uint64_t rid() const { return rid_; }
    // The physics module keeps its space here; the renderer never looks inside.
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
