#pragma once
// The root of a campaign level. It assembles the three-seat British squad, owns the level's
// enemies, crews, barracks, tank and medkit pickups, runs the battle step (respawns, the tank's
// target, the square guard's alert, the waves out of the barracks), decides victory and defeat,
// shows the result screen and restarts the level or moves on to the next campaign map, alone or
// online. Online it makes the replication node and offers what that node reads and writes.
//
// A subclass (a map with its own ground) replaces the virtual operations and builds its world
// before the base set-up runs. The stage number and the crew order outlive the level: they are
// the session's campaign progress, kept by the game and started again with every new campaign.
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object_db.h"
#include "engine/core/random_number_generator.h"
#include "engine/core/rect2.h"
#include "engine/core/vector2.h"
#include "engine/render/node2d.h"
#include "game/battle/battle_round.h"
#include "game/battle/battlefield.h"
#include "game/battle/depot_paths.h"

namespace qrv {
class Button;
class CanvasLayer;
class Game;
class InputEvent;
class Label;
class StaticBody2D;
class ShaderMaterial;
}  // namespace qrv

namespace qrv::combat {
class AllyRifleman;
class BattleOcclusion;
class Rifleman;
class SandbagCover;
}  // namespace qrv::combat

namespace qrv::battle {

class CoopBattle;
class Defense;
class destructible_barracks;
class tank_boss;

class depot : public Node2D,
              public Battlefield,
              public SnapshotSource,
              public BattleObjectives,
              public CampaignFront,
              public SquadLives {
  public:
    // ---- Squad, lives, loot ----
    static constexpr int MAX_LIVES = 3;
    static constexpr double RESPAWN_DELAY = 5.0;
    static constexpr double CRATE_MEDKIT_CHANCE = 0.3;
    static constexpr std::array<float, 3> WIRE_PIXEL_SIZES = {0.7f, 1.05f, 1.5f};
    static constexpr int SEATS = 3;
    static constexpr uint32_t TEAMMATE_LAYER = 128;
    static constexpr Vector2 SUPPORT_OFFSET{-48.0f, -38.0f};

    // ---- Waves ----
    static constexpr int WAVE_SIZE = 11;
    static constexpr double WAVE_PERIOD = 15.0;
    static constexpr double REINFORCEMENT_INTERVAL = 0.55;
    static constexpr double EPSILON = 0.00001;

    // ---- Square guard ----
    static constexpr Vector2 FRONT_RANK_OFFSET{-394.0f, -236.5f};
    static constexpr Vector2 SQUAD_STEP{169.0f, 84.5f};
    static constexpr Vector2 FILE_STEP{50.0f, 25.0f};
    static constexpr Vector2 RANK_STEP{54.0f, -27.0f};
    static constexpr Vector2 OFFICER_OFFSET{65.0f, 122.5f};
    static constexpr const char* OFFICER_NAME = "SquareOfficer";

    // ---- Scenes, texts ----
    static constexpr const char* DEPOT_ENTRY = "scenes/depot_entry";
    static constexpr const char* PORT_INFANTRY = "scenes/port_infantry";
    static constexpr const char* WIRE_PIXEL_MATERIAL = "props/wire_pixel_material";
    static constexpr const char* RUNNER_SCENE = "scenes/runner";
    static constexpr const char* ALLY_SCENE = "scenes/ally_rifleman";
    static constexpr const char* RIFLEMAN_SCENE = "scenes/rifleman";
    static constexpr const char* MEDKIT_SCENE = "props/medkit";
    static constexpr std::string_view LIVES_SPENT_TEXT = "Жизни закончились";
    static constexpr std::string_view STAGE_CLEARED_TEXT = "Уровень %d пройден";
    static constexpr std::string_view NEXT_LEVEL_TEXT = "Следующий уровень";
    static constexpr std::string_view RESTART_TEXT = "Начать бой заново";
    static constexpr std::string_view RESPAWN_LINE = "%s через %d с  ·  Жизни: %d";
    static constexpr std::string_view OWN_RESPAWN_LABEL = "Возрождение";
    static constexpr std::string_view MATE_RESPAWN_LABEL = "Боец %d вернётся";

    // The campaign progress of one game: it survives reloads and map changes and starts again
    // when the session starts a new campaign.
    struct Progress {
        int stage_number = 1;
        std::vector<int> emplacement_order;
        RandomNumberGenerator generator;
        Progress();
    };
    static Progress& progress(Game& game);

    depot();
    ~depot() override;
    std::string_view get_class() const override { return "depot"; }

    // ---- Settings the level scene gives ----
    bool play_opening = false;
    bool experimental_sniper_art = false;
    void set_infantry_3d(bool on) { infantry_3d_ = on; }
    void set_next_campaign_map(std::string map) { next_campaign_map_ = std::move(map); }

    // ---- Per-level state ----
    // Lives, respawns, the hold, the end and the restart, the medkit drops.
    BattleRound round;
    bool combat_started = false;
    int open_barracks = 0;
    CoopBattle* coop_battle = nullptr;

    // Waves and guards.
    double wave_delay = 0.0;
    double reinforcement_delay = 0.0;
    int wave_slots_used = WAVE_SIZE;
    std::vector<ObjectId> square_guards;
    bool square_guards_alerted = false;
    // The walk grids, routes, cover posts and blockers.
    DepotPaths paths;

    // The nodes of the scene contract (null when the scene lacks one).
    combat::Runner* runner = nullptr;
    Node2D* ally = nullptr;
    combat::GunEffects* effects = nullptr;
    combat::DepotCamera* battle_camera = nullptr;
    Node* opening = nullptr;
    CanvasLayer* death_screen = nullptr;
    CanvasLayer* respawn_status = nullptr;
    Label* respawn_message = nullptr;

    // The squad member at a seat (a fighter or an AI squadmate), or null.
    Node2D* squad_member(int seat) const;
    const std::vector<int>& emplacement_order() const;
    // The seats' lives and respawn clocks as the level keeps them.
    std::array<int, SEATS> seat_lives() const;
    std::array<double, SEATS> seat_respawn_times() const;
    // Whether the opening hold (the briefing, or online the wait for every seat) holds the battle.
    bool opening_holds_battle() const { return round.held(); }

    // ---- Battlefield and its roles ----
    Node2D& battle_root() override { return *this; }
    void set_opening_hold(bool hold) override;
    combat::GunEffects* gun_effects() override { return effects; }
    bool battle_finished() const override { return round.finished(); }
    combat::Runner* local_fighter() override;
    std::vector<Node2D*> fighters() override;
    combat::DepotCamera* camera() override { return battle_camera; }
    void restart_battle() override;
    std::string next_campaign_map() const override { return next_campaign_map_; }
    Node2D* medkit_drops() override { return medkit_drops_; }
    Node2D* emplacements() override { return emplacements_; }
    Node2D* opponents() override { return opponents_; }
    tank_boss* tank() override { return tank_; }
    std::vector<destructible_barracks*> barracks() override { return barracks_; }
    int stage_number() const override;
    void set_stage_number(int stage) override;
    int wave_index() const override { return wave_index_; }
    void set_wave_index(int wave) override { wave_index_ = std::max(0, wave); }
    bool stage_cleared() const override { return round.stage_cleared; }
    void set_stage_cleared(bool cleared) override { round.stage_cleared = cleared; }
    std::vector<int> lives() const override { return round.lives(); }
    void set_lives(const std::vector<int>& lives) override;
    std::vector<float> respawn_times() const override;
    void set_respawn_times(const std::vector<float>& times) override;
    void update_respawn_status() override;
    Label* death_title() override { return round.end_title(); }
    Button* restart_button() override { return round.end_button(); }
    void show_restart(const std::string& title) override;
    void on_tank_attacked() override;
    bool infantry_3d() const override { return infantry_3d_; }
    // A new enemy rifleman, not yet in the scene (with model infantry, the campaign variant).
    std::unique_ptr<Node2D> create_rifleman() override;

    // ---- Operations others call ----
    combat::Rifleman* add_square_guard(const std::string& guard_name, Vector2 ground_position, float facing);
    void alert_square_guards();
    void check_square_guard_range();
    void tick_waves(double delta);
    void invalidate_paths() { paths.invalidate_paths(); }
    // The Gear weapon a squad member's item is drawn with.
    static int gear_weapon_for(std::string_view item);

    // ---- Overridable operations ----
    virtual void on_barracks_demolished(Vector2 center);
    virtual void check_victory();
    virtual void update_battle(double delta);
    virtual void place_emplacements();
    virtual void shuffle_emplacements();
    virtual void place_sentries();
    virtual void place_square_guards();
    virtual combat::Rifleman* register_opponent(std::unique_ptr<combat::Rifleman> rifleman);
    virtual void start_combat();
    virtual std::vector<destructible_barracks*> wave_barracks();
    virtual Rect2 path_bounds() const;
    virtual Vector2 rear_waypoint(Vector2 from, Vector2 to, Vector2 player, bool rear = true);
    virtual void add_boundaries();
    virtual void add_water_barriers();
    virtual void add_prop_footprints();
    virtual bool handle_key(const InputEvent& event);

    // ---- Routes ----
    Vector2 chase_direction(Vector2 from, Vector2 to) { return paths.chase_direction(from, to); }
    combat::SandbagCover* find_cover(Vector2 from, Vector2 target) { return paths.find_cover(from, target); }
    bool clear_walk_segment(Vector2 from, Vector2 to, float clearance) const {
        return paths.clear_walk_segment(from, to, clearance);
    }
    Vector2i nearest_path_cell(Vector2 point) { return paths.nearest_path_cell(point); }
    Vector2 path_point(Vector2i cell) const { return paths.path_point(cell); }

  protected:
    void _ready() override;
    void _physics_process(double delta) override;
    void _unhandled_key_input(InputEvent& event) override;
    // The set-up on entering the scene (a subclass builds its world first, then calls this).
    virtual void setup();

  private:
    void find_contract_nodes();
    void assemble_squad();
    Node2D* make_member(int seat, Vector2 at);
    void equip_member(int seat);
    void add_infantry_art(int seat);
    void on_tank_defeated();
    void on_barrel_detonated(Vector2 center);
    void on_crates_broken(Vector2 center);
    void release_wave_tick();
    bool simulating() const { return round.simulating(); }
    void freeze_opponents();
    void advance_stage();
    Node2D* nearest_living_member(Vector2 to) const;
    std::vector<Node2D*> living_members() const;
    // A made enemy as the rifleman the waves and guards configure (null for anything else).
    std::unique_ptr<combat::Rifleman> new_rifleman();

    bool set_up_ = false;
    std::string next_campaign_map_ = "flanders";
    std::array<ObjectId, SEATS> members_;
    bool infantry_3d_ = false;
    int wave_index_ = 0;
    std::vector<destructible_barracks*> barracks_;
    Node2D* opponents_ = nullptr;
    Node2D* medkit_drops_ = nullptr;
    Node2D* emplacements_ = nullptr;
    tank_boss* tank_ = nullptr;
};

}  // namespace qrv::battle
