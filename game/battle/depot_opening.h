#pragma once
// The radio of a campaign level: a panel on a screen layer with the speaker, a caption, a skip
// hint and a Next button. It plays the port briefing (four camera shots of the objective with the
// command's lines, then a short practice of moving, zooming, firing and throwing, then the release
// into battle), the Flanders briefing (two lines over a pan between the river crossings), and the
// reports during the battle (a barracks down, the last barracks down, the tank under fire).
//
// The briefings play once per run of the game (flags kept by the game, not the level), so a
// restart or a return to the map goes straight into battle.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/color.h"
#include "engine/core/object_db.h"
#include "engine/core/vector2.h"
#include "engine/render/node2d.h"

namespace qrv {
class Button;
class CanvasLayer;
class Game;
class InputEvent;
class Label;
}  // namespace qrv

namespace qrv::combat {
class DepotCamera;
class Runner;
}  // namespace qrv::combat

namespace qrv::battle {

class Battlefield;

class depot_opening : public Node2D {
  public:
    // In this order: the practice steps are MOVE to GRENADE, the Next button shows for MOVE to READY.
    enum class Step {
        IDLE,
        TANK,
        GUARDS,
        RESERVES,
        HEROES,
        MOVE,
        ZOOM,
        FIRE,
        GRENADE,
        READY,
        SIGN_OFF,
        BARRACKS_REPORT,
        FLANDERS_FIRST,
        FLANDERS_SECOND,
        TANK_ALERT,
    };

    static constexpr Vector2 FORWARD{0.894427f, -0.447214f};
    static constexpr double PRACTICE_LIMIT = 18.0;
    static constexpr float PRACTICE_RADIUS = 420.0f;
    // The hero has moved once this far from where the practice began.
    static constexpr float MOVE_DONE_DISTANCE = 27.0f;
    // A practice line stays up at least this long, even when already done.
    static constexpr double PRACTICE_MIN_SHOWN = 0.52;
    static constexpr double READY_TIME = 1.32;
    static constexpr double SIGN_OFF_TIME = 2.65;
    static constexpr double BARRACKS_REPORT_TIME = 2.65;
    static constexpr double TANK_ALERT_TIME = 3.8;
    static constexpr double FLANDERS_FIRST_TIME = 6.2;
    static constexpr double FLANDERS_SECOND_TIME = 5.5;
    static constexpr double FLANDERS_PAN_TIME = 1.25;
    static constexpr float FLANDERS_ZOOM = 0.79f;

    static constexpr Color RADIO_COLOR = Color::from_rgba8(0x96, 0xed, 0xcf);
    static constexpr Color ENEMY_RADIO_COLOR = Color::from_rgba8(0xff, 0x99, 0x7f);

    static constexpr std::string_view COMMAND = "КОМАНДОВАНИЕ";
    static constexpr std::string_view PARTNER = "НАПАРНИК";
    static constexpr std::string_view ENEMY_COMMAND = "КОМАНДОВАНИЕ ПРОТИВНИКА";
    static constexpr std::string_view NEXT_TEXT = "Далее";
    static constexpr std::string_view TO_BATTLE_TEXT = "К бою";
    static constexpr std::string_view SKIP_TEXT = "Esc — пропустить";

    static constexpr std::string_view OBJECTIVE = "Уничтожьте цель любой ценой, удачи.";
    static constexpr std::string_view BARRACKS_DOWN = "Готово. Враги оттуда больше не пойдут.";
    static constexpr std::string_view LAST_BARRACKS_DOWN = "Все казармы разрушены. Волн больше не будет.";
    static constexpr std::string_view TANK_ATTACKED = "Танк под огнём! Все на защиту танка, скорее!";

    // The command's line of a briefing step (empty for the others).
    static std::string_view BRIEFING(Step step);
    // A practice line for mouse and keyboard or for touch, with the hero's variant.
    struct Hero {
        bool use_rifle = false;
        bool use_revolver = false;
        bool medic = false;
    };
    static std::string_view ACTIONS(Step step, const Hero& hero);
    static std::string_view TOUCH_ACTIONS(Step step, const Hero& hero);

    // What each step shows: the speaker, its colour and the Next button ("" hides it).
    struct Heading {
        std::string_view speaker;
        Color color;
        std::string_view next;
    };
    static Heading heading(Step step);

    // One camera shot of the port briefing: where and how near it looks, the time it takes to get
    // there and the time it stays.
    struct Shot {
        Vector2 origin;
        Vector2 center;
        float start_zoom = 1.0f;
        float target_zoom = 1.0f;
        double travel = 0.0;
        double duration = 0.0;
    };

    // Once per run of the game.
    struct RunFlags {
        bool seen_this_run = false;
        bool flanders_seen = false;
    };
    static RunFlags& run_flags(Game& game);

    depot_opening();
    std::string_view get_class() const override { return "depot_opening"; }
    // The node as its scene gives it: the hidden overlay with the radio panel.
    static std::unique_ptr<depot_opening> make();

    // ---- Plays ----
    void start_opening(Battlefield& level);
    void start_flanders(Battlefield& level, Vector2 first, Vector2 second);
    void announce_barracks_destroyed(int remaining);
    void announce_tank_attack();
    // Next, or the end of a shot.
    void advance();

    // ---- Looking in ----
    Step get_step() const { return step_; }
    double get_step_time() const { return step_time_; }
    double get_practice_time() const { return practice_time_; }
    const Shot& get_shot() const { return shot_; }
    Vector2 get_start_point() const { return start_point_; }
    bool is_done(Step step) const;
    const std::string& get_pending_barracks_report() const { return pending_barracks_report_; }
    bool is_tank_alert_pending() const { return pending_tank_alert_; }
    bool is_taking_input() const { return input_on_; }
    CanvasLayer* get_overlay() const { return overlay_; }
    Label* get_speaker() const { return speaker_; }
    Label* get_skip() const { return skip_; }
    Label* get_line() const { return line_; }
    Button* get_next() const { return next_; }

  protected:
    void _ready() override;
    void _process(double delta) override;
    void _draw() override;
    void _unhandled_key_input(InputEvent& event) override;

  private:
    void build_overlay();
    void set_step(Step step, std::string_view line);
    void begin_shot(Step step);
    Vector2 shot_center(Step step) const;
    Vector2 tank_point() const;
    Vector2 barracks_point(size_t index) const;
    void end_briefing();
    void next_practice_line();
    void mark(Step step);
    void practice(double delta);
    void release_into_battle();
    void end_flanders();
    void show_report(Step step, std::string_view line);
    void report_finished();
    void set_input(bool on);
    Hero hero_kind() const;
    // Remembers the level, its first fighter (the hero) and its camera.
    void bind_level(Battlefield& level);
    combat::Runner* hero() const;
    combat::DepotCamera* camera() const;
    Battlefield* level() const;

    ObjectId level_;
    ObjectId hero_;
    ObjectId camera_;
    Step step_ = Step::IDLE;
    double step_time_ = 0.0;
    double practice_time_ = 0.0;
    Vector2 start_point_;
    Shot shot_;
    Vector2 pan_origin_;
    Vector2 pan_target_;
    // MOVE, ZOOM, FIRE, GRENADE.
    std::array<bool, 4> done_{};
    bool in_shots_ = false;
    bool input_on_ = false;
    std::string pending_barracks_report_;
    bool pending_tank_alert_ = false;

    CanvasLayer* overlay_ = nullptr;
    Label* speaker_ = nullptr;
    Label* skip_ = nullptr;
    Label* line_ = nullptr;
    Button* next_ = nullptr;
};

}  // namespace qrv::battle
