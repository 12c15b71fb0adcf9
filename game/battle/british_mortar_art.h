#pragma once
// The British mortar team drawn from two soldier rigs instead of a flat sheet: a loader and a
// spotter kneeling by a tube cut out of the British mortar sheet, a shell in the loader's hand while
// he loads. A sprite showing its own small offscreen view, re-posed and rendered only when the
// crew's frame or fallen state changes.
#include <array>
#include <memory>
#include <string_view>

#include "engine/core/rect2.h"
#include "engine/render/image.h"
#include "engine/render/sprite2d.h"
#include "game/rig/rig_clip.h"

namespace qrv {
class SubViewport;
}

namespace qrv::rig {
class Parts;
class Rig;
}  // namespace qrv::rig

namespace qrv::battle {

class BritishMortarArt : public Sprite2D {
  public:
    static constexpr const char* SHEET = "assets/qrv/crews/uk_mortar_shoot.png";
    static constexpr const char* ROUND = "assets/qrv/fx/mortar_shell.png";
    static constexpr Vector2 FLOOR{80.0f, 88.0f};
    static constexpr Vector2 MUZZLE{-9.0f, -26.0f};
    static constexpr Rect2i TUBE_BOUNDS{33, 65, 32, 27};
    static constexpr std::array<Vector2, 23> TUBE_OUTLINE = {{{42, 69}, {45, 65}, {50, 66}, {53, 69}, {52, 73},
                                                              {50, 75}, {53, 75}, {57, 82}, {65, 88}, {65, 90},
                                                              {62, 91}, {51, 82}, {53, 92}, {50, 92}, {49, 79},
                                                              {47, 81}, {45, 85}, {46, 89}, {46, 92}, {34, 92},
                                                              {33, 88}, {37, 86}, {40, 80}}};
    static constexpr Vector2i VIEW_SIZE{160, 115};

    BritishMortarArt();
    ~BritishMortarArt() override;
    std::string_view get_class() const override { return "BritishMortarArt"; }

    // The tube and bipod of a sheet's first frame: its box cut out, every pixel whose centre lies
    // outside the outline cleared.
    static Image cut_tube(const Image& sheet);

    SubViewport* canvas = nullptr;
    std::array<rig::Rig*, 2> operators{};  // the loader, the spotter
    rig::RigClip crouch;
    Sprite2D* equipment = nullptr;
    Sprite2D* round_art = nullptr;
    int last_frame = -1;
    bool last_downed = false;

    // Poses both men for a firing frame (0 at rest, 1–3 firing) or a fall frame, and renders once;
    // nothing when both equal the last call. Frames beyond the poses drawn are clamped.
    void present(int frame, bool downed);
    int get_renders() const { return renders_; }

  protected:
    void _enter_tree() override;

  private:
    void pose(int frame, bool downed);

    std::array<std::unique_ptr<rig::Parts>, 2> parts_;
    bool built_ = false;
    int renders_ = 0;
};

}  // namespace qrv::battle
