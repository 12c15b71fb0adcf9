#pragma once
// A 3D space that views show. Its content is every 3D node in the views that use it (a view may
// share another view's world and then shows that view's nodes too); its environment is set here or
// by a WorldEnvironment node inside it.
#include <memory>
#include <vector>

#include "engine/core/object_db.h"
#include "engine/render3d/environment3d.h"

namespace qrv {

class World3D {
  public:
    static std::shared_ptr<World3D> create() { return std::make_shared<World3D>(); }

    void set_environment(std::shared_ptr<Environment3D> e) { environment_ = std::move(e); }
    const std::shared_ptr<Environment3D>& get_environment() const { return environment_; }

    // The views whose nodes make up the world, in the order they joined; freed ones are dropped.
    void add_view(ObjectId view);
    void remove_view(ObjectId view);
    std::vector<ObjectId> get_views();

  private:
    std::shared_ptr<Environment3D> environment_;
    std::vector<ObjectId> views_;
};

using World3DRef = std::shared_ptr<World3D>;

}  // namespace qrv
