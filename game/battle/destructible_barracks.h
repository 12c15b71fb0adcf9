#pragma once
// The barracks building of every battlefield: a static body with hit points that bullets and blasts
// wear down, a health bar once damaged, the spawn flag on its roof, and a collapse into a seeded
// heap of boards (the same heap on every peer) with a short burst of chips. The level hears
// `demolished` once and makes the explosion.
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "engine/core/color.h"
#include "engine/core/rect2.h"
#include "engine/core/signal.h"
#include "engine/physics/static_body2d.h"
#include "game/combat/hit_receiver.h"

namespace qrv {
class SceneRegistry;
class Tween;
}  // namespace qrv

namespace qrv::battle {

class barracks_spawn_marker;

class destructible_barracks : public StaticBody2D, public combat::HitReceiver {
  public:
    enum class MaterialStyle : int { WOOD = 0, BRICK = 1, IRON = 2 };

    static constexpr const char* GROUP = "destructible_barracks";
    static constexpr const char* FIELD_SCENE = "props/barracks_field";
    static constexpr const char* BRICK_SCENE = "props/barracks_brick";
    static constexpr const char* IRON_SCENE = "props/barracks_iron";
    static constexpr const char* FLAG_SCENE = "scenes/barracks_spawn_marker";
    static constexpr const char* FIELD_PICTURE = "assets/qrv/props/barracks_field.png";
    static constexpr const char* BRICK_PICTURE = "assets/qrv/props/barracks_brick.png";
    static constexpr const char* IRON_PICTURE = "assets/qrv/props/barracks_iron.png";
    static constexpr const char* SHADOW_PICTURE = "assets/qrv/props/barracks_shadow.png";
    // Where the building's ground point sits in each picture (the pictures are 232 × 224).
    static constexpr Vector2 PICTURE_ORIGIN{116.0f, 176.0f};
    static constexpr Vector2 SHADOW_ORIGIN{124.0f, 60.0f};
    static constexpr int MAX_HEALTH = 25;
    static constexpr int BLAST_DAMAGE = 8;
    static constexpr float CHIP_LIFE = 0.73f;
    static constexpr int BOARD_COUNT = 52;
    static constexpr int LONG_BOARDS = 30;
    static constexpr int CHIP_COUNT = 28;
    static constexpr float RUBBLE_SHADOW = 0.42f;

    struct Board {
        Vector2 center;  // whole pixels, in the footprint's frame
        float angle = 0.0f;
        float length = 0.0f;
        float width = 0.0f;
        Color color;
    };

    destructible_barracks();
    ~destructible_barracks() override;
    std::string_view get_class() const override { return "destructible_barracks"; }

    // A building as its scene makes it: "Artwork", "Footprint", "AimTarget", "Shadow", "Doorway",
    // "Rally" (the flag is added when the building enters the tree).
    static std::unique_ptr<destructible_barracks> make(MaterialStyle style);
    static void register_scenes(SceneRegistry& registry);
    // The heap a footprint's first four corners collapse into, the same on every peer.
    static std::vector<Board> make_rubble(std::span<const Vector2> corners, MaterialStyle style);

    // Settings (before the building enters the tree).
    int max_health = MAX_HEALTH;
    MaterialStyle material_style = MaterialStyle::WOOD;
    Rect2 health_bar{-75.0f, -191.0f, 92.0f, 7.0f};
    Vector2 roof_mount{-21.0f, -138.0f};

    int health = MAX_HEALTH;
    int team = -1;
    bool destroyed = false;
    barracks_spawn_marker* spawn_marker = nullptr;
    std::vector<Board> rubble;
    Vector2 blast_center;
    float break_age = 0.0f;
    std::shared_ptr<Tween> hit_flash;

    Signal<Vector2> demolished;

    void hide_spawn_marker();
    // Whole hit points; hits of zero or less and every hit after the collapse are ignored.
    void receive_damage(int damage);
    // A peer's health replayed through hits, so flash, collapse and rubble happen everywhere.
    void apply_health(int host_health);
    void receive_blast(Vector2 center, Vector2 blast_scale, float radius,
                       float core_radius = INFINITE_CORE) override;

    float default_damage() const override { return 1.0f; }
    bool is_destroyed() const override { return destroyed; }
    float get_health() const override { return float(health); }
    float get_max_health() const override { return float(max_health); }
    int get_team() const override { return team; }

  protected:
    void _enter_tree() override;
    void _process(double delta) override;
    void _draw() override;
    void take_hit(float damage, bool use_cover) override;

  private:
    void collapse();

    bool entered_ = false;
};

}  // namespace qrv::battle
