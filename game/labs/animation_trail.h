#pragma once
// The animation trail, scene "dev/animation_trail": a straight road of 17 signposted sections on
// which one fighter, drawn with its bone-rig art, shows one animation of one weapon class per
// section (standing, walking and running unarmed; rifles; light machine guns; pistols; a grenade and
// a medkit thrown on the run; tea). The user walks it with the keys, or "Автопроход" walks it
// through; "--auto --quit-at-finish" walks it unattended and quits at the finish. The road and the
// verge are the arcade march's.
#include <array>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object_db.h"
#include "engine/render/node2d.h"
#include "game/labs/sandbox.h"

namespace qrv {
class Button;
class Camera2D;
class Label;
class ProgressBar;
}  // namespace qrv
namespace qrv::combat {
class GunEffects;
class Runner;
}  // namespace qrv::combat
namespace qrv::trials {
class Verge;
}

namespace qrv::labs {

class AnimationTrail : public Node2D {
  public:
    static constexpr std::string_view SCENE_ID = sandbox::ANIMATION_TRAIL;
    static constexpr std::string_view SANDBOX = sandbox::CLASSICS;
    static constexpr float EDGE = 78.0f;
    static constexpr float LENGTH = 210.0f;
    static constexpr float START_X = 12.0f;
    static constexpr Vector2 START{12.0f, 18.0f};
    static constexpr float CAMERA_LEAD = 115.0f;
    static constexpr float PERFORM_FROM = 32.0f;
    static constexpr double IDLE_HOLD = 1.25;
    static constexpr double FINISH_HOLD = 0.65;
    static constexpr double REMOTE_TIME = 0.25;
    static constexpr float WALK_FACTOR = 0.5f;
    static constexpr const char* FINISH_TEXT = "Финиш";
    static constexpr const char* AUTO_TEXT = "Автопроход";
    static constexpr const char* RESTART_TEXT = "Заново";
    static constexpr const char* LEAVE_TEXT = "К разделам";
    static constexpr const char* HINT_TEXT =
        "A / D или ← / →   Движение      Пробел   Автопроход      R   Заново";
    static constexpr const char* CLASS_MARK = "#cfac72";
    static constexpr const char* SECTION_MARK = "#ad9870";

    enum class Action : uint8_t { IDLE, WALK, RUN, FIRE_ONCE, FIRE, THROW };
    struct Row {
        std::string_view item;
        std::string_view label;
        Action action;
    };
    struct Class {
        std::string_view heading;
        int loadout;
        std::string_view supply;
        std::vector<Row> rows;
    };
    struct Section {
        std::string heading;
        int role = 0;
        std::string label;
        Action action = Action::IDLE;
        std::string item;
        bool starts_class = false;
        std::string supply;
    };
    static const std::vector<Class>& classes();
    // The 17 sections, class by class and row by row.
    static std::vector<Section> build_sections();

    // The scene with its contract: "World" holding "Runner" and "GunEffects", the camera, "Hud".
    static std::unique_ptr<AnimationTrail> make();

    AnimationTrail();
    ~AnimationTrail() override;
    std::string_view get_class() const override { return "AnimationTrail"; }

    // ---- State ----
    std::vector<Section> sections;
    int current = -1;
    bool automatic = false;
    bool finished = false;
    double hold_left = 0.0;
    bool action_pending = false;
    bool exit_at_finish = false;
    double finish_hold = 0.0;
    std::map<int, ObjectId> supply_pictures;

    float end_x() const { return LENGTH * float(sections.size()); }
    combat::Runner* runner() const;
    combat::GunEffects* effects() const;
    Camera2D* camera() const;
    trials::Verge* verge() const;
    Label* heading_label() const;
    Label* section_label() const;
    ProgressBar* progress() const;
    Button* auto_button() const;

    // ---- Operations ----
    void restart();
    void change_section(int k);
    void set_automatic(bool on);
    void leave();

  protected:
    void _ready() override;
    void _physics_process(double delta) override;
    void _process(double delta) override;
    void _unhandled_input(InputEvent& event) override;

  private:
    void build_ground();
    void build_marks();
    void build_hud();
    void setup_fighter();
    void show_section_text();

    bool built_ = false;
    ObjectId verge_, heading_, label_, progress_, auto_;
};

}  // namespace qrv::labs
