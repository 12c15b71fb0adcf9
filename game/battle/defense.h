#pragma once
// A crewed static weapon: a machine-gun nest whose firing its MachineGun runs, or a mortar team
// that lobs a shell every 4.8 s at the nearest enemy in range. The crew is one target protected by
// nearby sandbags like infantry, with a health bar and cover badge, a fall and, for a machine gun,
// a gun wreck left on the ground.
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/object_db.h"
#include "engine/core/rect2.h"
#include "engine/core/signal.h"
#include "engine/physics/static_body2d.h"
#include "game/combat/health.h"
#include "game/combat/hit_receiver.h"

namespace qrv {
class Area2D;
class SceneRegistry;
class Sprite2D;
}  // namespace qrv

namespace qrv::combat {
class GunEffects;
class InfantryCover;
}  // namespace qrv::combat

namespace qrv::battle {

class BritishMortarArt;
class MachineGun;

class Defense : public StaticBody2D, public combat::HitReceiver {
  public:
    enum class Weapon : int { MG08 = 0, MORTAR = 1 };

    static constexpr const char* SCENE_ID = "scenes/emplacement";
    static constexpr const char* GER_MG_SHOOT = "assets/qrv/crews/ger_stat_mg_shoot.png";
    static constexpr const char* UK_MG_SHOOT = "assets/qrv/crews/uk_stat_mg_shoot.png";
    static constexpr const char* GER_MG_BODY = "assets/qrv/crews/ger_stat_mg_body.png";
    static constexpr const char* UK_MG_BODY = "assets/qrv/crews/uk_stat_mg_body.png";
    static constexpr const char* GER_MG_FALL = "assets/qrv/ger/death_up_1.png";
    static constexpr const char* UK_MG_FALL = "assets/qrv/uk/death_up_1.png";
    static constexpr const char* GER_MORTAR_SHOOT = "assets/qrv/crews/ger_mortar_shoot.png";
    static constexpr const char* UK_MORTAR_SHOOT = "assets/qrv/crews/uk_mortar_shoot.png";
    static constexpr const char* GER_MORTAR_DEATH = "assets/qrv/crews/ger_mortar_death.png";
    static constexpr const char* UK_MORTAR_DEATH = "assets/qrv/crews/uk_mortar_death.png";
    static constexpr const char* VICKERS = "assets/qrv/sfx/vickers_01.wav";
    static constexpr const char* SHADOW_PICTURE = "assets/qrv/crews/crew_shadow.png";
    // Crew sheets: 128 × 128 frames, the crew's floor point on the soldier sheets' feet point.
    static constexpr int FRAME_SIZE = 128;
    static constexpr Vector2 FRAME_FLOOR{56.0f, 93.0f};
    static constexpr int SHOOT_FRAMES = 4;
    static constexpr int MG_FALL_FRAMES = 4;
    static constexpr int MORTAR_FALL_FRAMES = 3;

    static constexpr float MAX_HEALTH = 7.5f;
    static constexpr float ART_SCALE = 1.42f;
    static constexpr Rect2 BAR{-26.0f, -70.0f, 52.0f, 6.0f};
    static constexpr float MORTAR_MIN_RANGE = 100.0f;
    static constexpr float MORTAR_RANGE = 465.0f;
    static constexpr float MORTAR_SPEED_FACTOR = 1.5f;
    static constexpr float MORTAR_AIM_TIME = 0.6f / MORTAR_SPEED_FACTOR;
    static constexpr float MORTAR_ACTION_TIME = 0.53f / MORTAR_SPEED_FACTOR;
    static constexpr float MORTAR_SHOT_INTERVAL = 4.8f;
    static constexpr float MG_ACTION_TIME = 0.14f;
    static constexpr float HIT_GLOW = 0.16f;
    static constexpr float SEARCH_INTERVAL = 0.22f;

    Defense();
    ~Defense() override;
    std::string_view get_class() const override { return "Defense"; }

    static std::unique_ptr<Defense> make(Weapon weapon = Weapon::MG08);
    static void register_scenes(SceneRegistry& registry);

    // Settings.
    Weapon weapon = Weapon::MG08;
    float first_shot_delay = 1.1f;

    Node2D* art = nullptr;
    Sprite2D* sprite = nullptr;
    Sprite2D* wreck = nullptr;
    Area2D* aim_target = nullptr;
    MachineGun* machine_gun = nullptr;
    combat::GunEffects* effects = nullptr;
    int team = -1;
    float mortar_range = MORTAR_RANGE;
    combat::Health vitals{MAX_HEALTH, 1.0f};
    float facing = -1.0f;
    float fire_delay = 0.0f;
    float action_left = 0.0f;
    float hit_glow = 0.0f;
    float down_age = 0.0f;
    combat::InfantryCover* cover_status = nullptr;
    ObjectId mortar_target;
    float mortar_aim_left = 0.0f;
    BritishMortarArt* mortar_art = nullptr;

    Signal<> defeated;

    void configure(combat::GunEffects* gun_effects, int defense_team = -1);
    // One physics step (the level switches it off while the battle is held and after its end).
    void step(float delta);
    // The sheet now shown and its frame.
    const std::string& get_sheet() const { return sheet_; }
    int get_frame_count() const { return frame_count_; }
    int get_frame() const { return frame_; }
    // A peer's frame, kept within the frames the sheet holds.
    void show_frame(int frame);
    // Shows the sprite's tint, frame and fallen state on the British mortar's rig art, when it has one.
    void sync_mortar_art();

    float default_damage() const override { return vitals.default_hit(); }
    bool is_downed() const override { return vitals.downed(); }
    float get_health() const override { return vitals.health(); }
    float get_max_health() const override { return vitals.max_health(); }
    int get_team() const override { return team; }

  protected:
    void _enter_tree() override;
    void _physics_process(double delta) override;
    void _draw() override;
    void take_hit(float damage, bool use_cover) override;

  private:
    void set_sheet(const char* path, int frames, int frame);
    void face(float side);
    Node2D* search_mortar_target();
    void fire_mortar(Vector2 at);
    void fall();
    bool british() const { return team == 0; }

    std::string sheet_;
    int frame_count_ = 1;
    int frame_ = 0;
    bool entered_ = false;
};

}  // namespace qrv::battle
