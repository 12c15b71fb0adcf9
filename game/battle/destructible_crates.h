#pragma once
// A stack of wooden crates: a solid prop that takes four hits, or one close blast, and breaks into a
// pile of boards with a burst of chips. The level that placed it hears `broken` (a medkit drop).
#include <array>
#include <memory>

#include "engine/core/signal.h"
#include "engine/physics/static_body2d.h"
#include "game/combat/hit_receiver.h"

namespace qrv {
class Tween;
}

namespace qrv::battle {

class destructible_crates : public StaticBody2D, public combat::HitReceiver {
  public:
    static constexpr const char* SCENE_ID = "props/crates";
    static constexpr const char* GROUP = "destructible_crates";
    static constexpr const char* PICTURE = "assets/qrv/props/crates.png";
    static constexpr const char* SHADOW = "assets/qrv/props/crates_shadow.png";
    static constexpr Vector2 PICTURE_ORIGIN{36.0f, 52.0f};
    static constexpr Vector2 SHADOW_ORIGIN{36.0f, 16.0f};
    static constexpr int HITS_TO_BREAK = 4;
    static constexpr float CHIP_LIFE = 0.48f;
    static constexpr float FLASH_TIME = 0.14f;
    struct Plank {
        float x, y, length, width;
    };
    static constexpr std::array<Plank, 6> PLANKS = {{{-28, -5, 24, 5},
                                                     {-11, -15, 23, 6},
                                                     {4, -9, 24, 5},
                                                     {17, -2, 15, 5},
                                                     {-8, 5, 20, 6},
                                                     {-25, 4, 11, 4}}};

    destructible_crates();
    ~destructible_crates() override;
    std::string_view get_class() const override { return "destructible_crates"; }

    // The stack as its scene places it: "Artwork", "AimTarget", "Footprint", "ContactShadow".
    static std::unique_ptr<destructible_crates> make();

    int hits_left = HITS_TO_BREAK;
    bool destroyed = false;
    float break_age = 0.0f;
    std::shared_ptr<Tween> hit_flash;

    Signal<Vector2> broken;

    void receive_blast(Vector2 center, Vector2 blast_scale, float radius,
                       float core_radius = INFINITE_CORE) override;
    void break_apart();

    float default_damage() const override { return 1.0f; }
    bool is_destroyed() const override { return destroyed; }

  protected:
    void _process(double delta) override;
    void _draw() override;
    void take_hit(float damage, bool use_cover) override;
};

}  // namespace qrv::battle
