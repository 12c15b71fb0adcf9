#pragma once
// The enemy rifleman of the campaign levels with model-rendered infantry: the base rifleman drawn
// as a three-dimensional German soldier, armed by its name (a Mauser, an MP 18 or an MG 08/15, the
// same on every peer), with automatic bursts for the two machine weapons. Targets, cover, movement,
// hit chance and the fall stay the base rifleman's.
#include <array>
#include <memory>
#include <string_view>

#include "engine/core/rect2.h"
#include "game/combat/rifleman.h"

namespace qrv::models {
class campaign_infantry_art;
}

namespace qrv::battle {

class campaign_rifleman : public combat::Rifleman {
  public:
    static constexpr int LOADOUTS = 6;
    static constexpr std::string_view MP18_REPORT = "assets/qrv/sfx/mp18_shot.wav";
    static constexpr std::string_view MG_REPORT = "assets/qrv/sfx/mg08_01.wav";
    static constexpr std::string_view MAUSER_REPORT = "assets/qrv/sfx/mauser_shot.wav";
    // The health bar above the taller model.
    static constexpr Rect2 NEW_BAR{-18.0f, -90.0f, 36.0f, 6.0f};

    struct Arms {
        int64_t weapon;     // Gear weapon
        bool automatic;
        std::string_view report;
        int follow_ups;     // shots after the opening one
        float gap;          // seconds between them
    };

    campaign_rifleman();
    ~campaign_rifleman() override;
    std::string_view get_class() const override { return "campaign_rifleman"; }

    // The soldier as the rifleman's scene places it, of this class.
    static std::unique_ptr<campaign_rifleman> make();

    // The loadout a name gives (its stable hash modulo 6) and what each loadout carries.
    static int loadout_of(std::string_view name);
    static Arms arms_of(int loadout);
    // Square soldiers, the officer and the machine gunners wear helmets; wave riflemen caps.
    static int64_t headgear_of(int loadout, std::string_view name);

    void stand_in_formation(float direction) override;
    bool shoot() override;
    void update_reload(float delta) override;

    int loadout = 0;
    models::campaign_infantry_art* presentation = nullptr;
    int automatic_burst = 0;
    float burst_delay = 0.0f;

  protected:
    void _enter_tree() override;
    void _physics_process(double delta) override;
    void _draw() override;

  private:
    bool set_up_ = false;
    bool formation_look_ = false;
    float formation_direction_ = -1.0f;
};

}  // namespace qrv::battle
