#pragma once
// The death run: eight runners race from a start line to a finish line along a long strip of
// Flanders ground, over two rivers and two footbridges, between sandbag lines and spectators,
// under German machine-gun nests that sweep fixed sectors and telegraphed shell strikes that fall
// ahead of the runners once they are over the first river. Nobody carries a usable weapon; the one
// action besides running is the trip, which freezes a nearby rival for two seconds. Bots fill the
// seats after the humans and steer by a small planner.
//
// The course is laid out in Flanders cells (u along the course, v across) and projected by the
// landscape. The race simulates only where the trial does (solo or the host); clients draw the
// host's record. Its draws come from a generator of its own seeded from a constant plus the round
// counter, so a solo restart repeats the loadouts, lanes and strikes.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/object_db.h"
#include "engine/core/random_number_generator.h"
#include "engine/core/rect2.h"
#include "engine/core/vector2.h"
#include "engine/core/vector3.h"
#include "engine/render/node2d.h"
#include "game/shell/core/rules.h"
#include "game/trials/trial_mode.h"

namespace qrv::combat {
class Runner;
}
namespace qrv::battle {
class MachineGun;
}

namespace qrv::trials {

class FieldBattle;
class Race;

// The race's own node, drawn under the actors: the telegraphed strikes, and the per-frame refresh of
// the trip button. It holds the course bounds.
class RaceView : public Node2D {
  public:
    RaceView();
    std::string_view get_class() const override { return "RaceView"; }
    Race* race = nullptr;  // cleared when the race goes

  protected:
    void _process(double delta) override;
    void _draw() override;
};

// The start and finish lines and the chevrons, drawn once.
class CourseMarkings : public Node2D {
  public:
    CourseMarkings();
    std::string_view get_class() const override { return "CourseMarkings"; }

  protected:
    void _draw() override;
};

class Race : public TrialMode {
  public:
    // ---- Course (cells) ----
    static constexpr double START = -16.0;
    static constexpr double FINISH = START + 2.0 * 3016.0 / 40.0;  // 134.8
    static constexpr double EDGE = 7.4;
    static constexpr double FIRST_RIVER_SCALE = 0.57;
    static constexpr double ROAD_SPEED = 1.1;
    static constexpr double ROAD_HALF_WIDTH = 0.73;
    static constexpr double LAST_U = 153.0;
    static constexpr double BRIDGE_SPAN_MARGIN = 0.93;
    static constexpr Rect2 MEADOW{-20.0f, -17.0f, 158.8f, 34.0f};
    static constexpr double SANDBAG_FROM = -18.0, SANDBAG_TO = 136.0, SANDBAG_STEP = 2.0;
    static constexpr double BANK_CLEARANCE = 0.25;
    static constexpr double SPECTATOR_OFFSET = 1.55;
    static constexpr int SPECTATOR_EVERY = 6;
    static constexpr double WIRE_SHIFT = 2.5;
    static constexpr uint32_t BOUNDS_LAYER = 32;
    static constexpr const char* SANDBAGS = "props/sandbag_cover_2x1";
    static constexpr const char* WIRE = "props/barbed_wire_1x5";
    static constexpr const char* WIDE_WIRE = "props/barbed_wire_3x5";
    static constexpr const char* CRATES = "props/crates";
    static constexpr const char* RIFLE_COVER = "rifle_cover";
    static constexpr const char* TARGETS = "death_run_targets";

    struct WireSpot {
        Vector2 cell;
        bool wide;
    };
    static constexpr std::array<WireSpot, 7> WIRE_POINTS = {{{{14.0f, -2.4f}, false},
                                                            {{22.0f, 3.1f}, true},
                                                            {{47.0f, 2.0f}, false},
                                                            {{61.0f, -2.2f}, true},
                                                            {{78.0f, -2.4f}, false},
                                                            {{96.0f, 4.1f}, true},
                                                            {{110.0f, 2.0f}, false}}};
    static constexpr Vector2 BRIDGE_EXIT_WIRE{39.8f, 0.2f};
    static constexpr std::array<float, 2> ROAD_BLOCKS = {85.5f, 115.5f};
    static constexpr std::array<Vector2, 13> BOX_POINTS = {{{-10, 1.9f},
                                                           {8, -3},
                                                           {18, -0.85f},
                                                           {25, 2},
                                                           {41.1f, -3.8f},
                                                           {54, -3.5f},
                                                           {63, -1.3f},
                                                           {70, -3},
                                                           {89, 1.4f},
                                                           {93, 0},
                                                           {102, 4},
                                                           {121, 3},
                                                           {125, -1.5f}}};
    static constexpr std::array<Vector2, 18> SUPPLY_POINTS = {
        {{-7, -4},   {11, 4.4f},  {24, -4.4f},   {41, 4.4f},  {56, 2.5f},    {73, 4.4f},
         {96, -4.4f}, {117, 4.4f}, {128, -4.4f}, {-9, 4.3f},  {6.1f, -2.5f}, {17.8f, 3.4f},
         {27.1f, -3.7f}, {37, -4.5f}, {49, 4.4f}, {65.2f, -4.5f}, {88, -3.7f}, {107, -4.0f}}};
    struct GunSite {
        Vector2 gun;
        float aim_u;
        std::optional<float> aim_v;  // none: the road centre at aim_u
    };
    static constexpr std::array<GunSite, 8> GUN_SITES = {{{{17.5f, 6.6f}, 12.8f, std::nullopt},
                                                         {{50.0f, -6.65f}, 44.6f, std::nullopt},
                                                         {{66.8f, 6.6f}, 61.8f, std::nullopt},
                                                         {{81.7f, -6.65f}, 76.9f, std::nullopt},
                                                         {{113.3f, 6.6f}, 107.8f, std::nullopt},
                                                         {{40.5f, 6.6f}, 34.0f, 4.5f},
                                                         {{91.5f, -6.6f}, 83.0f, -4.3f},
                                                         {{121.2f, -6.6f}, 113.5f, -3.8f}}};
    static constexpr float GUN_REACH_MARGIN = 112.0f;
    static constexpr float GUN_HALF_ANGLE_FACTOR = 1.18f;
    static constexpr float GUN_WARNING = 0.73f;
    static constexpr float GUN_RELOAD = 1.7f;
    static constexpr int GUN_ROUND_DAMAGE = 14;

    // ---- Shell fire ----
    static constexpr double BLAST_RADIUS = 2.0 / 1.5;
    static constexpr float BLAST_EFFECT_SIZE = 164.0f / 1.5f;
    static constexpr double WARNING = 1.3;
    static constexpr double OPENING_GRACE = 7.0;
    static constexpr double CROSS_FIRE_TIME = 12.0;
    static constexpr int MAX_WARNINGS = 3;
    static constexpr float STRIKE_DAMAGE = 33.0f;
    static constexpr double WARNING_SPACING = 2.0 * BLAST_RADIUS + 0.45;
    static constexpr double RUNNING_SPEED = 20.0;
    static constexpr double RETRY = 0.24;

    // ---- Racers ----
    static constexpr int RACER_COUNT = shell::Rules::DEATH_RUN_RACERS;
    static constexpr double COUNTDOWN = 3.0;
    static constexpr float TRIP_DURATION = 2.0f;
    static constexpr double TRIP_COOLDOWN = 10.0;
    static constexpr float TRIP_RADIUS = 48.0f;  // layout units
    static constexpr float TRIP_CONE = -0.707107f;
    static constexpr double ROUND_LIMIT = 125.0;
    static constexpr double FINISH_GRACE = 10.0;
    static constexpr std::array<int32_t, 3> LOADOUTS = {0, 1, 2};
    static constexpr std::array<float, 7> LANES = {-5.65f, -3.8f, -1.9f, 0.4f, 2.1f, 4.0f, 5.85f};
    static constexpr std::array<float, 2> STEPS = {4.8f, 2.25f};
    static constexpr std::array<const char*, 8> PALETTE = {"#91d8ff", "#ffd171", "#d0b2ff", "#9de29b",
                                                            "#ff9292", "#78e0d4", "#f5a6d5", "#e4ee89"};
    static constexpr float HUMAN_SPEED = 168.0f;
    static constexpr float ODD_BOT_SPEED = 162.0f;
    static constexpr float EVEN_BOT_SPEED = 157.0f;
    static constexpr float BOT_INPUT_TIME = 0.25f;
    static constexpr int PLAN_PHASES = 5;
    static constexpr float WALK_CLEARANCE = 11.0f;
    static constexpr uint32_t WALK_MASK = 1 | 32;
    static constexpr const char* WIN_FORMAT = "%s победил · %.1f с";
    static constexpr const char* NOBODY_TEXT = "До финиша никто не добрался";
    static constexpr const char* TIME_UP_TEXT = "Время вышло · финиш не пройден";
    static constexpr const char* START_FORMAT = "Старт через %d";
    static constexpr const char* CLOSING_FORMAT = "До закрытия финиша %d с";
    static constexpr size_t RECORD_SIZE = 11;

    explicit Race(FieldBattle& battle);
    ~Race() override;

    // ---- The contract of a trial mode ----
    void build() override;
    void tick(double delta, bool started) override;
    bool ticks_before_start() const override { return true; }
    void stop() override;
    std::string objective() const override;
    std::optional<std::string> metrics() const override;
    std::optional<Vector2> spawn(int seat, int count) const override;
    std::optional<Rect2> camera_bounds() const override;
    std::string_view snapshot_key() const override { return "race"; }
    Variant snapshot() const override;
    void apply_snapshot(const Variant& state) override;

    // ---- Course hooks (cells unless named world) ----
    static Vector2 project(Vector2 cell);
    static Vector2 cell_at(Vector2 world);
    static double river_width(double v, int river);
    static double depth_at(Vector2 cell);
    static double water_depth(Vector2 world);
    static double road_weight(Vector2 cell);
    static double speed_at(Vector2 cell);
    static float terrain_speed(Vector2 world);
    // The first river's far bank at v, and whether a cell lies beyond it.
    static double first_river_far_bank(double v);
    // A sandbag spot (and its spectator) is kept off a river bank.
    static bool sandbag_spot(double u, int side);
    static double progress_at(double u);

    // ---- Racers ----
    void prepare(combat::Runner& fighter, int seat);
    void trip(int seat);
    double finish_time_left() const;
    std::string racer_name(int seat) const;
    int loadout(int seat) const { return seat >= 0 && seat < RACER_COUNT ? loadouts[size_t(seat)] : 0; }
    bool stumbling(int seat) const;

    // ---- Steps, exposed for tests and benchmarks ----
    void race_step(double delta);
    void shell_fire(double delta);
    bool schedule_strike();
    void strike(Vector2 cell);
    void record_death(int seat);
    void steer_bot(int seat);
    double path_cost(int seat, Vector2 from, Vector2 to, double travel_speed) const;
    void redraw();

    // ---- State ----
    // Fresh for every race (a restart too); drawn only where the race is simulated.
    RandomNumberGenerator rng;
    std::vector<Vector3> warnings;  // (u, v, seconds until impact)
    double next_strike = OPENING_GRACE;
    int strike_seat = 0;
    std::vector<ObjectId> machine_guns;  // by GUN_SITES row
    std::vector<Vector2> wire_centers;
    std::map<ObjectId, Vector2> pickup_positions;
    std::array<int32_t, RACER_COUNT> loadouts{};
    std::array<float, RACER_COUNT> progress{};
    std::array<uint8_t, RACER_COUNT> active{};
    std::array<uint8_t, RACER_COUNT> finished{};
    std::array<float, RACER_COUNT> trips{};
    std::array<float, RACER_COUNT> lane_bias{};
    std::array<float, RACER_COUNT> random_branches{};
    double countdown = COUNTDOWN;
    int winner = -1;
    double winner_time = 0.0;
    int64_t bot_scan = 0;

    FieldBattle& battle() const { return battle_; }
    RaceView* view() const { return ObjectDB::get_as<RaceView>(view_); }
    std::vector<battle::MachineGun*> guns() const;
    int local_seat() const;

  private:
    Node2D* place_prop(const char* scene, Vector2 cell, bool mirrored = false);
    void add_wire(Vector2 center, bool wide);
    void build_course();
    void place_nests();
    void draw_tables();
    void finish_racer(int seat);
    void show_progress();
    void end_if_over(int remaining);
    std::vector<combat::Runner*> racers() const;

    FieldBattle& battle_;
    ObjectId view_;
    bool built_ = false;
    bool stopped_ = false;
};

}  // namespace qrv::trials
