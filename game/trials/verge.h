#pragma once
// The endless roadside of a straight road along x (centre line y = 0) that scrolls under fixed
// actors: grass and poplars built lazily in strips of STRIP_WIDTH pixels as they come into view, each
// strip from its own seeds, and freed once they leave, so the road can scroll forever with a bounded
// number of plants. A strip that comes back is rebuilt from the same seeds and looks the same.
//
// It needs nothing but construction, a draw order, a parent and `scroll`: a tool with a still road
// scrolls it once with distance 0 and its own road half width.
#include <cstdint>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/noise2d.h"
#include "engine/core/rect2.h"
#include "game/flanders/foliage.h"

namespace qrv::trials {

class Verge : public flanders::Foliage {
  public:
    static constexpr std::string_view SCENE_ID = "dev/field_tests/arcade_verge";
    static constexpr float STRIP_WIDTH = 240.0f;
    // The view is widened by this much each way before it is cut into strips.
    static constexpr float VIEW_MARGIN = 150.0f;
    // More strips than any sane view needs; a degenerate view is cut to this many around its left end.
    static constexpr int64_t MAX_STRIPS = 64;
    static constexpr double WIND = 0.92;
    static constexpr double PATCH_FREQUENCY = 0.018;
    static constexpr int32_t PATCH_SEED = 1914;

    Verge();
    std::string_view get_class() const override { return "Verge"; }

    // Brings the strips in line with the view: `distance` px of road scrolled, `visible` the world
    // rectangle shown, `edge` the road's half width beyond which the plants grow. False (and nothing
    // changes) when the rectangle or the numbers are not finite.
    bool scroll(double distance, const Rect2& visible, double edge);

    // The strips by index (strip k starts at road coordinate 240 k).
    const std::map<int64_t, flanders::Foliage*>& get_strips() const { return strips_; }
    const flanders::MaterialPtr& verge_meadow_material() const { return verge_material_; }

  protected:
    void _enter_tree() override;
    void _process(double) override {}

  private:
    flanders::Foliage* build_strip(int64_t index, double edge);

    std::vector<flanders::PlantFrame> frames_;
    TextureRef tree_shadow_;
    flanders::MaterialPtr verge_material_;
    Noise2D patches_{PATCH_SEED};
    std::map<int64_t, flanders::Foliage*> strips_;
    bool prepared_ = false;
};

}  // namespace qrv::trials
