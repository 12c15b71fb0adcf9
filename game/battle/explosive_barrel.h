#pragma once
// A painted fuel barrel: three hits or a blast reaching its core set it off. It makes no explosion
// itself: the level hears `detonated` and queues the blast, which can set off its neighbours.
#include <memory>

#include "engine/core/signal.h"
#include "engine/physics/static_body2d.h"
#include "game/combat/hit_receiver.h"

namespace qrv {
class Tween;
}

namespace qrv::battle {

class explosive_barrel : public StaticBody2D, public combat::HitReceiver {
  public:
    static constexpr const char* SCENE_ID = "props/explosive_barrel";
    static constexpr const char* GROUP = "explosive_barrels";
    // The sheet holds the red barrel at the left and the olive one OLIVE_SHIFT pixels to its right.
    static constexpr const char* SHEET = "assets/qrv/props/explosive_barrel.png";
    static constexpr const char* SHADOW = "assets/qrv/props/explosive_barrel_shadow.png";
    static constexpr Vector2 SHEET_SIZE{328.0f, 48.0f};
    static constexpr Rect2 ARTWORK{-12.0f, -40.0f, 24.0f, 46.0f};  // barrel pixels, the base at y 0
    static constexpr Vector2 ARTWORK_UV{4.0f, 1.0f};                // the artwork's corner on the sheet
    static constexpr Vector2 SHADOW_ORIGIN{16.0f, 8.0f};
    static constexpr float OLIVE_SHIFT = 164.0f;
    static constexpr int HITS_TO_DETONATE = 3;
    static constexpr float FLASH_TIME = 0.14f;

    explosive_barrel();
    ~explosive_barrel() override;
    std::string_view get_class() const override { return "explosive_barrel"; }

    // The barrel as its scene places it: "Artwork" (a textured polygon), "AimTarget", "Footprint",
    // "ContactShadow".
    static std::unique_ptr<explosive_barrel> make(bool olive = false);

    int hits_left = HITS_TO_DETONATE;
    bool destroyed = false;
    bool olive = false;
    std::shared_ptr<Tween> hit_flash;

    Signal<Vector2> detonated;

    void receive_blast(Vector2 center, Vector2 blast_scale, float radius,
                       float core_radius = INFINITE_CORE) override;
    void detonate();

    float default_damage() const override { return 1.0f; }
    bool is_destroyed() const override { return destroyed; }

  protected:
    void _enter_tree() override;
    void take_hit(float damage, bool use_cover) override;

  private:
    bool olive_shown_ = false;
};

}  // namespace qrv::battle
