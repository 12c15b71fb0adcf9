#pragma once
// The mass assault: two armies face each other across a shallow ford, each before its barracks, the
// British on the negative-depth side and the Germans mirrored on the positive one. Every batch of
// recruits adds as many to both armies; they walk out of their barracks doors to posts behind the
// sandbags. Each attack order sends everyone standing across the ford along the flow fields,
// firing at the nearest enemy in sight and then at the enemy barracks. The round ends when a
// barracks falls (the controller's result check).
//
// The mode runs where the trial is simulated; clients build the same scenery and see the troopers
// through the trials sync.
#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/core/object_db.h"
#include "engine/core/random_number_generator.h"
#include "engine/core/vector2.h"
#include "game/trials/routes.h"
#include "game/trials/trial_mode.h"

namespace qrv::battle {
class destructible_barracks;
}

namespace qrv::combat {
class Runner;
}

namespace qrv::trials {

class FieldBattle;

class WallBattle : public TrialMode {
  public:
    static constexpr float FRONT = 338.0f;
    static constexpr int COLUMNS = 27;
    static constexpr float COLUMN_STEP = 38.0f;
    static constexpr float TILE = 40.0f;
    static constexpr float GRID = 185.0f;
    static constexpr float SPACING_GRID = 36.0f;
    static constexpr float FOLLOW_DISTANCE = 25.0f;
    static constexpr float REACH = 365.0f;
    static constexpr double SCAN_INTERVAL = 0.12;
    // Rows of the walk grid sampled per step before the first attack order, so the order itself
    // only samples what is left and builds the fields (the scenery cannot change before it).
    static constexpr int GRID_ROWS_PER_STEP = 6;
    static constexpr uint64_t SEED = 90423;
    static constexpr int STARTING_ARMY = 10;
    // Each army, alive and queued, holds at most this many soldiers. Beyond about the 19th rank
    // posts would fall inside the barracks' footprint.
    static constexpr int MAX_ARMY = 300;

    // Posts and doors.
    static constexpr float REAR_FIRST = 37.0f;
    static constexpr float REAR_SPAN = 251.0f;
    static constexpr float REAR_RATE = 0.14f;
    static constexpr float DOOR_DEPTH = 615.0f;
    static constexpr float DOOR_MARGIN = 9.0f;
    static constexpr double RELEASE_STEP = 0.038;
    static constexpr float POST_REACHED = 4.0f;
    static constexpr float DEPLOY_EASE = 11.0f;
    static constexpr float ADVANCE_EASE = 12.0f;
    static constexpr float RUN_SPEED = 141.0f;
    static constexpr uint32_t TROOP_MASK = 32;
    static constexpr float INPUT_HOLD = 0.25f;
    static constexpr double FIRST_AIM = 0.35;
    static constexpr double AIM_PERIOD = 0.26;
    static constexpr double AIM_JITTER = 0.17;
    // Closing on a soldier: slowing from, halting at (px).
    static constexpr float CLOSE_FROM = 56.0f;
    static constexpr float CLOSE_STOP = 23.0f;
    static constexpr float AHEAD_WIDTH = 9.0f;

    // Scenery.
    static constexpr float BASE_DEPTH = 653.0f;
    static constexpr float BASE_ACROSS = 10.0f;
    static constexpr std::array<float, 8> SANDBAG_ACROSS = {-432.0f, -307.0f, -154.0f, -69.0f,
                                                            69.0f,   154.0f,  307.0f,  432.0f};
    static constexpr float FORD_WIRE_DEPTH = 99.0f;
    static constexpr std::array<float, 5> FORD_WIRE_ACROSS = {-560.0f, -280.0f, 0.0f, 280.0f, 560.0f};
    static constexpr float WIDE_WIRE_DEPTH = 259.0f;
    static constexpr float WIDE_WIRE_ACROSS = -140.0f;
    static constexpr float INNER_WIRE_DEPTH = 219.0f;
    static constexpr std::array<float, 3> INNER_WIRE_ACROSS = {-420.0f, 140.0f, 420.0f};
    static constexpr float FORD_HALF = 1.45f;  // ground cells
    static constexpr float WATER_FULL = 33.0f;
    static constexpr float WATER_DRY = 58.0f;
    static constexpr float WATER_SLOWEST = 0.48f;

    // One trooper's orders.
    struct Soldier {
        ObjectId fighter;
        int team = 0;
        Vector2 post;  // layout offsets
        Vector2 door;
        bool at_door = false;
        bool ready = false;
        bool committed = false;
        double wait_left = 0.0;
        double aim_left = 0.0;
        ObjectId target;
    };

    explicit WallBattle(FieldBattle& battle);
    ~WallBattle() override;

    // ---- The trial contract ----
    void build() override;
    void tick(double delta, bool attacking) override;
    bool ticks_before_start() const override { return true; }
    bool start_attack() override;
    std::string objective() const override;
    std::array<bool, 2> bases_destroyed() const override;
    std::string_view snapshot_key() const override { return "wall_orders"; }
    Variant snapshot() const override;
    // A client: a higher count of attack orders plays the whistle.
    void apply_snapshot(const Variant& state) override;

    // A batch of `amount` for each army, cut to what the fuller army has room for; none once a
    // barracks is down. `deployed` puts them at their posts at once. The number added per army.
    int recruit(int amount, bool deployed = false);
    // Soldiers of a team alive or still waiting to show.
    int army_size(int team) const;
    // Soldiers each army can still take.
    int room() const;

    // Hooks: the ford's depth (0..1) and the speed factor it gives, at a world point.
    static double water_depth(Vector2 world);
    static double water_speed(Vector2 world);
    // A layout offset's world point, and back.
    static Vector2 layout(Vector2 world);

    // ---- State ----
    FieldBattle& battle;
    std::array<ObjectId, 2> bases{};
    std::vector<Soldier> troops;
    int army_count = 0;
    double release_queue = 0.0;
    int attack_orders = 0;
    double grid_left = 0.0;
    Routes routes;
    RandomNumberGenerator random;

    battle::destructible_barracks* base(int team) const;
    const Soldier* record_of(const combat::Runner& fighter) const;

  private:
    using Bucket = std::vector<combat::Runner*>;
    using Buckets = std::unordered_map<int64_t, Bucket>;
    static int64_t key(Vector2 at, float cell);
    void rebuild_targets();
    void deploy(Soldier& s, combat::Runner& f);
    void advance(Soldier& s, combat::Runner& f);
    void fire(Soldier& s, combat::Runner& f, double delta);
    Node2D* target_for(const combat::Runner& f) const;
    bool can_see(const combat::Runner& f, Node2D& target) const;
    float follow_speed(const combat::Runner& f, Vector2 offset) const;
    bool firing_at_base(const Soldier& s) const;
    void show(combat::Runner& f);

    std::array<Buckets, 2> enemy_grid_;
    std::array<Buckets, 2> formation_grid_;
};

}  // namespace qrv::trials
