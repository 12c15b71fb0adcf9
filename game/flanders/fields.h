#pragma once
// The root of the Flanders rear-life scene, and the one builder that lays the Flanders world onto
// any level root: the river water, the timber footbridges, the collision of map edge, rails and
// banks, and the vegetation layer. The builder does not lay ground tiles (callers do that with
// `Landscape::build_ground` first). It is deterministic, so every peer builds the same world from
// the same arguments and nothing is stored or sent.
#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/rect2.h"
#include "engine/render/node2d.h"

namespace qrv::flanders {

class Foliage;

class Fields : public Node2D {
  public:
    Fields();
    std::string_view get_class() const override { return "Fields"; }

    // Adds to parent, in this order: the water ribbon and footbridge of river 0 (and of river 1 with
    // campaign), the boundary body, then the vegetation node "Foliage". `plants`, when given, keeps
    // the options its caller set except clearings, campaign and harvestable, which the arguments
    // set. `allow_wading` matters only off the campaign (no bank walls). Returns the vegetation.
    static Foliage* build_environment(Node2D& parent, bool campaign = false,
                                      const std::vector<Rect2>& clearings = {}, bool harvestable = false,
                                      std::unique_ptr<Foliage> plants = nullptr, bool allow_wading = false);
};

}  // namespace qrv::flanders
