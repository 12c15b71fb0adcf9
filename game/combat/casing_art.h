#pragma once
// The drawable of one ejected cartridge case: a soft shadow on its ground point and the turned
// brass body above it. GunEffects keeps a pool of them and only ever grows it.
#include "engine/render/node2d.h"
#include "game/combat/gun_effects.h"

namespace qrv::combat {

class CasingArt : public Node2D {
  public:
    CasingArt();
    std::string_view get_class() const override { return "CasingArt"; }

    // The casing shown, placed at its ground point; `opacity` fades it out.
    GunEffects::Casing brass;
    float opacity = 1.0f;

  protected:
    void _draw() override;
};

}  // namespace qrv::combat
