#pragma once
// The running round of a battle, shared by every mode that fights: the seats' lives and respawn
// clocks, the opening hold, the end of the battle with its freeze and result screen, the restart
// (or the advance to the next map), the numbered medkit drops, the structure blasts of fallen
// barracks, the replication node online and the keys that restart or leave.
//
// A battle root owns one, built with its `Settings` (what differs between modes) and `Hooks`
// (what only the mode knows: its overlay, its own actors to stop, its stage advance). The round
// reads the squad through the root's `Battlefield` members (`fighters` by seat, `camera`,
// `gun_effects`, `medkit_drops`, `next_campaign_map`) and its crews through the `SnapshotSource`
// role when the root has it.
//
// A mode plugs in by owning one and forwarding to it: `set_seats` once its seats stand and
// `on_member_died` from each seat's `died`; `count_down` in its physics step while neither held nor
// finished; `bind_end_screen` for its result screen; `join_online` when the session is online; its
// `set_opening_hold`, `show_restart`, `restart_battle` and key handler to `hold`, `finish`,
// `restart` and `handle_key`; its drops to `drop_medkit`.
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object_db.h"
#include "engine/core/random_number_generator.h"
#include "engine/core/vector2.h"

namespace qrv {
class Button;
class CanvasLayer;
class InputEvent;
class Label;
class Node;
class Node2D;
}  // namespace qrv

namespace qrv::combat {
class Medkit;
}

namespace qrv::battle {

class Battlefield;
class CoopBattle;
class destructible_barracks;

class BattleRound {
  public:
    // Clocks that run out within this of zero have run out (a clock lowered by 1/60 each step
    // leaves a residue of either sign).
    static constexpr double EPSILON = 0.00001;
    static constexpr double RESPAWN_DELAY = 5.0;
    static constexpr double CRATE_MEDKIT_CHANCE = 0.3;
    // Thrown kits that healed nobody stay until someone is hurt; past this many the oldest goes,
    // so a long battle does not pile them up.
    static constexpr int MAX_THROWN_MEDKITS = 6;
    static constexpr const char* MEDKIT_SCENE = "props/medkit";
    static constexpr const char* CANCEL_ACTION = "ui_cancel";

    // What Escape does once the opening hold is over.
    enum class Escape {
        IGNORED,       // left to the replication node (online) or to nothing
        LEAVE_BATTLE,  // `leave_battle` of the session, solo and online alike
        FINISH,        // `finish` of the session with `escape_text`, in training only
    };

    // What differs between modes.
    struct Settings {
        // Lives per seat; 0 keeps none and every fallen seat comes back.
        int max_lives = 0;
        double respawn_delay = RESPAWN_DELAY;
        // False: a fallen seat stays down and no respawn clock starts (the trials).
        bool seats_return = true;
        // The end title when every human seat has spent its lives.
        std::string lives_spent_title;
        // The round waits from entry until the hold is released (online, the handshake).
        bool starts_held = false;
        // The solo player keeps control while held (a briefing stops the hero itself).
        bool hold_spares_solo_player = false;
        // Every seat member stays invulnerable after the hold too (a range whose shells hurt nobody).
        bool seats_invulnerable = false;
        // At the end every seat fighter becomes invulnerable and lets go of a held throw.
        bool end_guards_seats = false;
        // At the end the fallen crews stop too (their fall and fade freeze where they are).
        bool end_stops_fallen_crews = false;
        // At the end the battle's effects stop (shots, shells and smoke freeze where they are).
        bool end_stops_effects = false;
        // The end screen's button, after a defeat or a won round, and after a cleared stage.
        std::string restart_text;
        std::string next_level_text;
        Escape escape = Escape::IGNORED;
        std::string escape_text;
        double crate_medkit_chance = CRATE_MEDKIT_CHANCE;
        // The crates' loot draws: a fixed seed, or none for a different run each time.
        std::optional<uint64_t> loot_seed;
        int max_thrown_medkits = MAX_THROWN_MEDKITS;
    };

    // What only the mode knows.
    struct Hooks {
        // A seat's lives or respawn clock changed (the overlay or HUD is rebuilt).
        std::function<void()> status_changed;
        // The end: the mode's own actors stop (enemies, the tank, reserves), before the screen.
        std::function<void()> freeze;
        // Host or solo, once, before the round moves on (a cleared stage raises the stage).
        std::function<void()> before_restart;
    };

    BattleRound(Battlefield& field, Settings settings);
    BattleRound(const BattleRound&) = delete;
    BattleRound& operator=(const BattleRound&) = delete;

    Settings settings;
    Hooks hooks;

    // ---- Seats ----
    // `seats` seats with full lives, of which the first `humans` are players.
    void set_seats(int seats, int humans);
    int seat_count() const { return int(lives_.size()); }
    int human_count() const { return humans_; }
    const std::vector<int>& lives() const { return lives_; }
    const std::vector<double>& respawn_clocks() const { return respawn_times_; }
    std::vector<float> respawn_times() const;
    // From a peer: lives clamped to 0..max_lives, times to 0..respawn_delay (not finite: 0).
    void set_lives(const std::vector<int>& lives);
    void set_respawn_times(const std::vector<float>& times);
    // A seat's member fell: this peer lets go of "fire"; with lives kept, the seat spends one and
    // the battle ends when every human seat has none; otherwise the seat's clock starts.
    void on_member_died(int seat);
    // The respawn clocks run; a clock that runs out brings its member back (the camera jumps to
    // this peer's own). True when any clock was running.
    bool count_down(double delta);
    // This peer's seat.
    int own_seat() const;

    // ---- Hold ----
    bool held() const { return held_; }
    // Every seat member is invulnerable exactly while held (always, where the settings say so) and
    // stands still while held (the solo player aside where the settings say so); so do the crews.
    void hold(bool on);
    // The flag alone: a client's round learns from the host's rows that the match went live.
    void set_held(bool on) { held_ = on; }

    // ---- End and restart ----
    bool finished() const { return finished_; }
    bool restarting() const { return restarting_; }
    // An online client asked its host for the restart (once a round).
    bool restart_asked() const { return restart_asked_; }
    // A cleared stage: the button offers the next level and the restart goes to the next map.
    bool stage_cleared = false;
    void bind_end_screen(CanvasLayer* screen, Label* title, Button* button);
    CanvasLayer* end_screen() const;
    Label* end_title() const;
    Button* end_button() const;
    // Ends the battle: the seats, the crews (and the effects) stop, the mode freezes its own, and
    // the result screen shows `title` with the button focused.
    void finish(const std::string& title);
    // After the end, once: an online client only asks the host, with one request however often it
    // is pressed; the host or a solo game advances the session's round and reloads the scene or
    // opens the next map.
    void restart();
    // R after the end restarts; Escape as the settings say. True when the key was taken.
    bool handle_key(const InputEvent& event);

    // ---- Online ----
    // The replication node, made as the root's child when the session is online; null offline.
    // `make` gives the mode's own kind of node (the base's when empty).
    CoopBattle* join_online(const std::function<std::unique_ptr<CoopBattle>()>& make = {});
    CoopBattle* sync() const;
    // Solo, or the host of an online game.
    bool simulating() const;

    // ---- Drops and structures ----
    // A pickup under the root's medkit node at a world point: named `label`, or "Medkit%d" with
    // the next drop number; a thrown one belongs to its team. Null without a medkit node.
    combat::Medkit* drop_medkit(Vector2 at, std::string_view label = {}, std::optional<int> thrown_team = {});
    int next_drop_id() const { return next_drop_id_; }
    // The loot draw of a broken crate: true when it leaves a medkit.
    bool roll_crate_medkit();
    // A fallen barracks: the host or a solo game blasts the structure, then `then` runs.
    void watch_barracks(destructible_barracks& barracks, std::function<void(Vector2)> then);

  private:
    Node2D* member(int seat) const;
    void release_fire() const;

    Battlefield& field_;
    RandomNumberGenerator loot_;
    std::vector<int> lives_;
    std::vector<double> respawn_times_;
    int humans_ = 1;
    bool held_ = false;
    bool finished_ = false;
    bool restarting_ = false;
    bool restart_asked_ = false;
    int next_drop_id_ = 0;
    std::deque<ObjectId> thrown_kits_;
    ObjectId sync_;
    ObjectId screen_;
    ObjectId title_;
    ObjectId button_;
};

}  // namespace qrv::battle
