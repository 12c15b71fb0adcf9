#pragma once
// A tree stump or a cut log drawn in code, in the wood of one of the four tree variants (0 and 1
// willow, 2 and 3 poplar): what a felled tree leaves, what rear life's carts carry and what a shell
// throws from a shattered tree. It records its drawing once.
#include <array>

#include "engine/render/node2d.h"

namespace qrv::flanders {

class WoodArt : public Node2D {
  public:
    enum class Kind { STUMP = 0, LOG = 1 };
    static constexpr std::array<const char*, 4> BARK = {"#554730", "#66503b", "#594b37", "#736449"};
    static constexpr std::array<const char*, 4> WOOD = {"#cbb17c", "#c99a63", "#ddbe83", "#ccb58a"};
    static constexpr std::array<float, 4> STUMP_HALF_WIDTH = {13.0f, 12.0f, 9.0f, 8.0f};

    WoodArt();
    std::string_view get_class() const override { return "WoodArt"; }

    Kind kind = Kind::STUMP;
    // 0 to 3; anything else draws as variant 0.
    int variant = 0;

    // The colours used, by variant (darkening and lightening as the project's colour rules say).
    static Color bark(int variant);
    static Color wood(int variant);

  protected:
    void _draw() override;

  private:
    void draw_cut_face(Vector2 centre, Vector2 radii, const Color& wood);
};

}  // namespace qrv::flanders
