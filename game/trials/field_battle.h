#pragma once
// The root of the one trials scene: it lays the ground, the HUD and the running trial (its mode
// object, or the offense, which it lays out itself), puts the squad on the field, owns every trooper
// and every crew of the trial, runs the trial's loop on the peer that simulates, decides the results
// the modes leave to it and ends the trial through the shared battle round.
//
// The scene's contract (children looked up by name): "Terrain" (the `Ground`), "GunEffects",
// "Camera2D" (the battle camera), "DeathScreen" with "Shade/Center/Panel/Content" holding "Title",
// "Restart" and "Shortcut", "Emplacements" (the crews in placement order), "MedkitDrops" and
// "MobileControls". Actors are its direct children: this peer's fighter "Runner", the other seats
// "Squad<seat>", troopers "Troop<serial>".
//
// Which trials it plays is the trial table's `built` column; the scene's factory gives the others
// their stand-in card until their modes join.
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object_db.h"
#include "engine/core/random_number_generator.h"
#include "engine/render/node2d.h"
#include "game/battle/battle_round.h"
#include "game/battle/battlefield.h"
#include "game/battle/defense.h"
#include "game/shell/core/rules.h"

namespace qrv {
class BoxContainer;
class CanvasLayer;
class Game;
class SceneRegistry;
}  // namespace qrv

namespace qrv::battle {
class Bots;
struct Bot;
}  // namespace qrv::battle

namespace qrv::combat {
class Runner;
}

namespace qrv::flanders {
class Foliage;
}

namespace qrv::trials {

class Ground;
class Hud;
class Race;
class TrialMode;
class WallBattle;
class WaveDefense;
using battle::Defense;

class FieldBattle : public Node2D,
                    public battle::Battlefield,
                    public battle::SnapshotSource,
                    public battle::Forces {
  public:
    static constexpr const char* SCENE_ID = "dev/field_tests/battle";
    static constexpr const char* PLAYER = "scenes/runner";
    static constexpr const char* CREW = "scenes/emplacement";
    static constexpr const char* WHISTLE = "dev/field_tests/whistle.wav";
    static constexpr int BLUE = 0;
    static constexpr int RED = 1;

    // ---- The trial table ----
    enum class Seats : uint8_t { SESSION, HUMANS, RACERS };
    enum class Terrain : uint8_t { FIELD, OPEN_MEADOW, ARCADE, MODE };
    struct Trial {
        shell::Rules::Scenario scenario;
        // Played here; otherwise the scene shows the trial's stand-in card.
        bool built;
        // The clock runs from entry (else from the first attack order or the end of a countdown).
        bool started_at_entry;
        Terrain terrain;
        Seats seats;
        // Depth of the squad's line in ground layout; the modes that place their squad use 0.
        float spawn_depth;
    };
    static constexpr int RACER_COUNT = 8;
    static constexpr std::array<Trial, 5> TRIALS = {{
        {shell::Rules::MASS_ASSAULT, true, false, Terrain::OPEN_MEADOW, Seats::SESSION, -503.0f},
        {shell::Rules::DEFENSE, true, true, Terrain::MODE, Seats::HUMANS, -313.0f},
        {shell::Rules::OFFENSE, true, true, Terrain::FIELD, Seats::SESSION, -528.0f},
        {shell::Rules::ARCADE, true, true, Terrain::ARCADE, Seats::HUMANS, 0.0f},
        {shell::Rules::DEATH_RUN, true, false, Terrain::MODE, Seats::RACERS, 0.0f},
    }};
    // The row of a trial of this scene, or null.
    static const Trial* trial(shell::Rules::Scenario scenario);
    // Whether this controller plays a trial of the session: solo, a trial whose row is built (online
    // play joins with the trials replication).
    static bool plays(shell::Rules::Scenario scenario, bool online);

    // ---- Layout and rules ----
    static constexpr Vector2 ASSAULT_EXIT{566.0f, 0.0f};
    static constexpr Vector2 EXIT_ZONE{40.0f, 125.0f};  // depth, across
    static constexpr float SEAT_SPACING = 54.0f;
    static constexpr float SQUAD_HEALTH = 100.0f;
    static constexpr float TROOPER_HEALTH = 38.0f;
    static constexpr uint32_t ACTOR_MASK = 1 | 32;
    static constexpr int MUSTER_ROW = 24;
    static constexpr float MUSTER_SPACING = 42.0f;
    static constexpr float MUSTER_ROW_DEPTH = 22.0f;
    static constexpr std::array<Vector2, 2> COMPANION_OFFSETS = {{{-52.0f, -49.0f}, {-52.0f, 49.0f}}};
    static constexpr double REFRESH_PERIOD = 0.25;
    static constexpr float DOWN_CLEAR = 3.0f;
    static constexpr float MEDKIT_RADIUS = 48.0f;  // layout units
    static constexpr int AUDIO_VOICE_LIMIT = 24;
    static constexpr float WHISTLE_DB = -12.0f;
    static constexpr float WALK_INSET = 19.0f;
    static constexpr Rect2 CAMERA_BOUNDS{-1540.0f, -770.0f, 3080.0f, 1540.0f};
    static constexpr uint64_t SEED_BASE = 924;
    // The mass assault: the camera's place and view, and how often a seat's recruit orders are taken.
    static constexpr Vector2 ASSAULT_VIEW{0.0f, -33.0f};
    static constexpr float ASSAULT_WIDEN = 1.4f;
    static constexpr double RECRUIT_PERIOD = 0.25;

    // The offense.
    struct StrongPoint {
        Vector2 at;
        Defense::Weapon weapon;
    };
    static constexpr std::array<float, 2> OFFENSE_TRENCH_DEPTHS = {-515.0f, 265.0f};
    static constexpr std::array<float, 2> OFFENSE_TRENCH_WIDTHS = {460.0f, 590.0f};
    static constexpr float OFFENSE_WIRE_DEPTH = 145.0f;
    static constexpr std::array<float, 3> OFFENSE_WIRE_ACROSS = {-425.0f, -100.0f, 410.0f};
    static constexpr std::array<StrongPoint, 4> OFFENSE_POINTS = {{{{228.0f, -230.0f}, Defense::Weapon::MG08},
                                                                  {{228.0f, 206.0f}, Defense::Weapon::MG08},
                                                                  {{406.0f, -300.0f}, Defense::Weapon::MORTAR},
                                                                  {{406.0f, 305.0f}, Defense::Weapon::MORTAR}}};
    static constexpr Vector2 SANDBAG_OFFSET{-36.0f, -18.0f};
    static constexpr int OFFENSE_TROOPERS = 18;
    static constexpr float OFFENSE_TROOP_DEPTH = 271.0f;

    // ---- Lines ----
    static constexpr const char* LOADING_TEXT = "Загружаем отряд…";
    static constexpr const char* OFFENSE_LOST_TEXT = "Штурм сорван";
    static constexpr const char* OFFENSE_WON_TEXT = "Оборонительный рубеж прорван";
    static constexpr const char* OFFENSE_TEXT = "Продвигайтесь вправо-вверх и подавите расчёты";
    static constexpr const char* OFFENSE_EXIT_TEXT = "Займите отметку за рубежом";
    static constexpr const char* MASS_ASSAULT_TEXT = "Помогите своей армии уничтожить казарму противника";
    static constexpr const char* DEFENSE_TEXT = "Защищайте казарму и продержитесь как можно дольше";
    static constexpr const char* DEATH_RUN_TEXT = "Цель — добежать до финиша\nпервым и живым";
    static constexpr const char* STRONG_POINTS_FORMAT = "Огневые точки %d/%d";
    static constexpr const char* BOTH_BASES_TEXT = "Ничья · обе казармы уничтожены";
    static constexpr const char* ENEMY_BASE_TEXT = "Казарма противника уничтожена";
    static constexpr const char* OWN_BASE_TEXT = "Ваша казарма уничтожена";
    static constexpr const char* CASUALTIES_FORMAT = "%s · потери %d / %d";
    static constexpr const char* SQUAD_OUT_CAUSE = "Отряд выбыл";
    static constexpr const char* ARMIES_FORMAT = "Британцы %d   Немцы %d   FPS%s %d";
    static constexpr const char* FPS_FLOOR_FORMAT = "   Мин. %d";
    static constexpr const char* HOST_FPS = " хоста";
    // The lowest frame rate is held from this much trial time on.
    static constexpr double FPS_FLOOR_FROM = 1.0;
    static constexpr const char* RESTART_TEXT = "Начать заново";
    static constexpr const char* SHORTCUT_TEXT = "R — заново · Esc — выйти";

    FieldBattle();
    ~FieldBattle() override;
    std::string_view get_class() const override { return "FieldBattle"; }

    // The scene with every child of the contract.
    static std::unique_ptr<FieldBattle> make();
    // The trials scene: this controller for the trials it plays, the stand-in card for the others.
    static void register_scenes(SceneRegistry& registry);

    // ---- State ----
    shell::Rules::Scenario scenario = shell::Rules::MASS_ASSAULT;
    bool started = false;
    bool online_ready = false;
    double clock = 0.0;
    double refresh_left = 0.0;
    int fps_floor = 0;
    std::array<int, 2> casualties = {0, 0};
    int force_serial = 0;
    // Seeded with 924 + the round counter at entry; drawn only where the trial is simulated.
    RandomNumberGenerator random;
    std::unique_ptr<battle::Bots> bots;
    std::unique_ptr<TrialMode> mode;
    // The running mass assault, or null.
    WallBattle* wall_battle() const;
    // The end, the result screen, the restart and the online join: the one battle round.
    battle::BattleRound round;

    // ---- The contract's nodes ----
    Ground* ground() const;
    Hud* hud() const;
    CanvasLayer* result() const;
    BoxContainer* result_content() const;
    Label* result_title() const;
    Button* restart() const;

    // ---- Actors (weak handles: any may be freed while listed) ----
    combat::Runner* player() const;
    std::vector<combat::Runner*> squad() const;  // by seat; null where freed
    std::vector<combat::Runner*> troopers() const;
    std::vector<Defense*> crew_list() const;
    // The bot records of the AI companions, in seat order (null where dropped).
    std::vector<battle::Bot*> companion_records() const;
    int human_count() const;

    // ---- Battlefield and its roles ----
    Node2D& battle_root() override { return *this; }
    void set_opening_hold(bool hold) override;
    combat::GunEffects* gun_effects() override;
    combat::GunEffects* effects() { return gun_effects(); }
    bool battle_finished() const override { return round.finished(); }
    combat::Runner* local_fighter() override { return player(); }
    std::vector<Node2D*> fighters() override;
    combat::DepotCamera* camera() override;
    void restart_battle() override { restart_level(); }
    Node2D* medkit_drops() override;
    Node* emplacements() override;
    Label* death_title() override { return result_title(); }
    Button* restart_button() override { return restart(); }
    void show_restart(const std::string& title) override { finish(title); }
    // Bot medics heal the defense's troopers beside the seats; no other trial's.
    std::vector<Node2D*> forces() override;

    // ---- Operations ----
    bool simulates_battle() const;
    Vector2 spawn_point(int seat, int count) const;
    void build_scenario();
    void build_squad();
    combat::Runner* add_fighter(int team, Vector2 at, const std::string& name, bool squad_member);
    combat::Runner* add_force(int team, Vector2 at, std::string name = {});
    void remove_force(combat::Runner& trooper);
    void muster(int team, int amount, float depth);
    Defense* place_crew(int team, Defense::Weapon weapon, Vector2 point, bool in_world = false);
    void request_whistle();
    // A recruit order of the mass assault from a seat (this peer's by default): a client sends it
    // on; the simulating peer takes an amount of RECRUIT_COUNTS, one a RECRUIT_PERIOD per seat.
    void request_recruit(int amount, int seat = -1);
    void signal_assault();
    // The mass assault's order row: shown while the squad may act and the trial runs, the recruit
    // buttons off while the armies are full.
    void update_orders();
    // The death run's trip for this peer's seat (the E key and the HUD's button).
    void request_trip();
    // The running death run, or null.
    Race* race() const;
    void play_whistle();
    void update_companions();
    combat::Runner* nearest_human(Vector2 to) const;
    static bool inside_zone(const Node2D& fighter, Vector2 point, float depth, float across);
    void check_result();
    int alive_count(int team) const;
    int crews_alive() const;
    void on_medkit_landed(Vector2 at, int source_team);
    void update_hud();
    std::string objective_text() const;
    void spectate_after_loss();
    // Ends the trial once: the field freezes and the result screen shows `message`.
    void finish(const std::string& message);
    // Solo: the same trial again, the same draws. Online: nothing.
    void restart_level();
    // Solo: the screen that started the trial. Online: out of the match.
    void back();

    // A scene of the game's registry, or null (logged) when it has none of that name.
    std::unique_ptr<Node> instance(std::string_view scene) const;
    // The running arcade march, or null.
    class ArcadeMarch* march() const;
    static constexpr const char* NEXT_TRIAL_FORMAT = "Следующее испытание · %s";
    // Solo, after the arcade march: opens the death run, once.
    void open_next_trial();
    void add_next_trial_button();

    // ---- Online: the round state and the next-trial vote ----
    static constexpr const char* VOTE_CLOCK_FORMAT = "Следующее испытание · %d с";
    static constexpr const char* VOTE_BUTTON_FORMAT = "%s   %d";
    static constexpr const char* VOTE_LEAVE_TEXT = "Выйти в меню";
    static constexpr size_t MAX_OBJECTIVE = 100;
    static constexpr size_t MAX_METRICS = 130;
    static constexpr size_t MAX_RESULT = 120;
    static constexpr size_t MAX_BALLOTS = 3;
    // Seat → trial; on a client the host's copy.
    std::map<int, int> ballots;
    RandomNumberGenerator vote_random;
    uint64_t vote_end = 0;  // milliseconds of the tree's clock; 0 before the end
    bool vote_closed = false;
    int own_vote = -1;
    std::array<Button*, 7> vote_buttons{};
    // The replication node of an online trial, or null.
    class FieldNetwork* network() const;
    bool is_trooper(const combat::Runner& unit) const;
    // The world bounds of a camera the running trial fixes, if it does.
    std::optional<Rect2> fixed_camera_bounds() const;
    Array round_snapshot() const;
    void apply_round_snapshot(const Variant& value);
    void build_ballot();
    void request_vote(int trial);
    // The host's count of a seat's vote: false when refused.
    bool cast_vote(int seat, int trial);
    void update_ballot();
    BoxContainer* vote_panel() const;
    Label* vote_clock() const;
    // Milliseconds until the vote closes, at least 0.
    uint64_t vote_left() const;

    // ---- The defense: its mode, its vegetation and the placing of structures ----
    WaveDefense* defense() const;
    flanders::Foliage* defense_plants() const;
    // The structure order being placed (−1: none) and whether the aimed spot takes it.
    int build_order = -1;
    bool build_valid = false;
    // The HUD's order: a structure starts (or, again, ends) placement; anything else is bought.
    void select_defense_order(int order);
    // A click or a placement tap at a world point while placing.
    void place_order(Vector2 world);
    void cancel_build();
    // The simulating peer buys for its own seat; a client sends the order to the host.
    void request_purchase(int order, Vector2 point);

    // The whistle now playing, or null (a whistle that cannot play is freed at once).
    Node* whistle() const { return ObjectDB::get_as<Node>(whistle_); }

  protected:
    void _ready() override;
    void _physics_process(double delta) override;
    void _process(double delta) override;
    void _unhandled_input(InputEvent& event) override;


  private:
    const Trial* row() const { return trial(scenario); }
    void apply_hold_rule(bool hold);
    void on_squad_died(int seat);
    void freeze_field();
    void layout_offense();
    void connect_defense();
    bool can_order() const;
    void update_placement();
    void defense_frame();
    // Placement and the shop take Escape and fire first; true when the event was theirs.
    bool defense_input(InputEvent& event);

    bool built_ = false;
    // Seconds until each seat's next recruit order is taken.
    std::map<int, double> recruit_wait_;
    std::vector<ObjectId> fighter_ids_;
    std::vector<ObjectId> force_ids_;
    std::vector<ObjectId> crew_ids_;
    std::vector<ObjectId> companions_;  // the fighters the companion records drive
    ObjectId player_;
    ObjectId hud_;
    ObjectId vote_panel_;
    bool next_trial_opened_ = false;
    ObjectId vote_clock_;
    ObjectId whistle_;
    ObjectId camera_target_;
    ObjectId footprint_;
    Vector2 player_start_;
};

}  // namespace qrv::trials
