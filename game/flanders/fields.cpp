#include "game/flanders/fields.h"

#include "game/flanders/bridge.h"
#include "game/flanders/foliage.h"
#include "game/flanders/landscape.h"
#include "game/flanders/river.h"

namespace qrv::flanders {

Fields::Fields() { set_name("Fields"); }

Foliage* Fields::build_environment(Node2D& parent, bool campaign, const std::vector<Rect2>& clearings,
                                   bool harvestable, std::unique_ptr<Foliage> plants, bool allow_wading) {
    const int rivers = campaign ? 2 : 1;
    for (int r = 0; r < rivers; ++r) {
        River::populate(parent, [r](double v) { return Landscape::river_center(v, r); },
                        [r](double v) { return Landscape::half_width(v, r); });
        Bridge::populate(parent, Landscape::project(Landscape::crossing(r)), Landscape::bridge_half_span(r),
                         Landscape::HALF_DECK);
    }
    Landscape::add_boundaries(parent, campaign, allow_wading);
    if (!plants) plants = std::make_unique<Foliage>();
    plants->set_name("Foliage");
    plants->clearings = clearings;
    plants->campaign = campaign;
    plants->harvestable = harvestable;
    Foliage* foliage = parent.add_child(std::move(plants));
    foliage->populate();
    return foliage;
}

}  // namespace qrv::flanders
