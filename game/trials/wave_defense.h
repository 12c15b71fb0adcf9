#pragma once
// The wave defense ("Оборона"): the players hold a British barracks of 1000 hit points against
// endless waves of German infantry on the farm of `DefenseLandscape`. A shared purse grows by a coin
// a second and by a bonus for every beaten wave; the players spend it on defenders, crewed guns,
// sandbags, wire and barrels placed on the field, and on better kits for themselves. From the fifth
// wave on each wave opens with a mortar barrage. The round ends when the barracks falls (here) or
// every player is down (the controller's check).
//
// The peer that simulates runs the wave clock and decides every purchase; clients draw what its
// "defense" record says and build the structures it lists.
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
#include "engine/core/variant.h"
#include "engine/core/vector2.h"
#include "game/trials/defense_rows.h"
#include "game/trials/trial_mode.h"

namespace qrv {
class Node;
class Node2D;
}

namespace qrv::battle {
struct Bot;
class destructible_barracks;
}  // namespace qrv::battle

namespace qrv::combat {
class Runner;
}

namespace qrv::flanders {
class Foliage;
}

namespace qrv::trials {

class FieldBattle;

class WaveDefense : public TrialMode {
  public:
    enum class Order : int {
        SOLDIER,
        MEDIC,
        SNIPER,
        GUNNER,
        MG,
        MORTAR,
        BAGS,
        WIRE,
        WIDE_WIRE,
        BARREL,
        RIFLE_UP,
        MG_UP,
        GRENADE,
    };
    static constexpr int ORDER_COUNT = 13;
    // Why an order was not carried out (BOUGHT when it was).
    enum class Purchase : uint8_t {
        BOUGHT,
        NOT_NOW,          // not ready, finished, not simulated here, or a point that is not finite
        NOT_A_PLAYER,     // no human seat, or its fighter is down
        UNKNOWN_ORDER,
        COINS,            // the purse is short
        OUTSIDE,          // the footprint leaves the build area
        STRUCTURE_LIMIT,  // 40 structures stood this round
        TOO_CLOSE,        // within 10 units of a live structure
        OCCUPIED,         // a fighter stands on the spot
        TROOP_LIMIT,
        OWNED,
        RIFLE_FIRST,
        NOT_MADE,  // the scene could not be made
    };

    static constexpr Vector2 BASE{-492.0f, 0.0f};
    static constexpr Rect2 BUILD_AREA = DefenseRecord::BUILD_AREA;
    static constexpr double PREPARATION = 30.0;
    static constexpr double BREAK = 10.0;
    static constexpr int MAX_TROOPS = 10;
    static constexpr int MAX_STRUCTURES = 40;
    static constexpr int RIFLE = 5, LEWIS = 0, PISTOL = 2;
    static constexpr std::array<int, 4> DEFENDER_ROLES = {5, 2, 1, 0};
    static constexpr std::array<const char*, ORDER_COUNT> TITLES = {
        "Стрелок", "Медик", "Снайпер", "Пулемётчик", "Станковый пулемёт", "Миномёт", "Мешки с песком",
        "Колючка 1×5", "Колючка 3×5", "Бочка", "Винтовка", "Ручной пулемёт", "Граната"};
    static constexpr std::array<int, ORDER_COUNT> COSTS = {18, 35, 40, 42, 65, 85, 12, 15, 26, 16, 26, 50, 24};
    // Layout rectangles about the placing point, by order − MG.
    static constexpr std::array<Rect2, 6> FOOTPRINTS = {{{-24.0f, -22.0f, 48.0f, 44.0f},
                                                         {-24.0f, -22.0f, 48.0f, 44.0f},
                                                         {-16.0f, -32.0f, 32.0f, 64.0f},
                                                         {-24.0f, -98.0f, 48.0f, 196.0f},
                                                         {-55.0f, -98.0f, 110.0f, 196.0f},
                                                         {-20.0f, -20.0f, 40.0f, 40.0f}}};
    static constexpr float STRUCTURE_GAP = 10.0f;
    static constexpr float FIGHTER_GAP = 8.0f;
    static constexpr float SNAP = 20.0f;

    // The purse and the clock.
    static constexpr int START_COINS = 105;
    static constexpr int WAVE_BONUS = 65;  // the price of a machine-gun nest
    static constexpr int BASE_HEALTH = 1000;
    static constexpr double WAVE_DUE = 0.001;
    static constexpr double SHELL_STEP = 0.38;
    static constexpr double BOMBARDMENT = 2.8;
    static constexpr int BARRAGE_FROM = 5;
    static constexpr Vector2 BARRAGE_ORIGIN{690.0f, -460.0f};
    static constexpr Rect2 BARRAGE_AREA{-520.0f, -340.0f, 640.0f, 680.0f};
    static constexpr double FIRST_SQUAD = 0.8;
    static constexpr double SQUAD_STEP = 1.75;
    static constexpr int ATTACKER_CAP = 108;
    static constexpr int SQUAD_SIZE = 4;
    static constexpr std::array<float, 5> LANES = {-344.0f, 0.0f, 344.0f, -172.0f, 172.0f};
    static constexpr float LANE_JITTER = 28.0f;
    static constexpr float SQUAD_SPACING = 34.0f;
    static constexpr float ENTRY_DEPTH = 685.0f;
    static constexpr float ENTRY_STAGGER = 24.0f;
    static constexpr float ATTACKER_SPEED = 128.0f;
    static constexpr float GOAL_DEPTH = -300.0f;
    static constexpr float GOAL_STAGGER = 28.0f;
    static constexpr float GOAL_LANE = 0.46f;

    // Posts of the defenders.
    static constexpr Vector2 COVER_POST{-27.0f, 0.0f};
    static constexpr std::array<Vector2, 2> GUN_POSTS = {{{-26.0f, -51.0f}, {-26.0f, 51.0f}}};
    static constexpr float COVER_TOLERANCE = 2.5f;
    static constexpr float POST_TOLERANCE = 12.0f;
    static constexpr Vector2 LINE_FRONT{174.0f, 0.0f};
    static constexpr float LINE_ROW = 38.0f;
    static constexpr float LINE_SPACING = 61.0f;

    static constexpr uint64_t SEED_BASE = 1516;
    static constexpr Vector2 FLAG_OFFSET{125.0f, 0.0f};
    static constexpr const char* FLAG_COLOR = "#a8d1b2";
    static constexpr const char* BARRACKS_SCENE = "props/barracks_field";
    static constexpr const char* BARREL_SCENE = "props/explosive_barrel";

    // Lines.
    static constexpr const char* KEY = "defense";
    static constexpr const char* BASE_LOST_CAUSE = "Казарма уничтожена";
    static constexpr const char* RESULT_FORMAT = "%s · волна %d · %d:%02d";
    static constexpr const char* METRICS_FORMAT = "%s%s  ·  %d монет\nКазарма %d/1000  ·  Бойцы %d/%d";
    static constexpr const char* PREPARATION_TEXT = "Подготовка";
    static constexpr const char* WAVE_FORMAT = "Волна %d";
    static constexpr const char* BREAK_TEXT = "Передышка";
    static constexpr const char* SECONDS_FORMAT = " · %d с";

    // One structure bought this round, in purchase order.
    struct Structure {
        ObjectId node;
        Order order = Order::BAGS;
        Vector2 point;
    };
    // A living defender and the fighter its bot drives.
    struct Defender {
        ObjectId fighter;
        Order order = Order::SOLDIER;
    };

    explicit WaveDefense(FieldBattle& battle);
    ~WaveDefense() override;

    // ---- TrialMode ----
    void build() override;
    void setup() override;
    void tick(double delta, bool started) override;
    void stop() override;
    std::string objective() const override;
    std::string result_text(std::string_view cause) const override;
    std::optional<std::string> metrics() const override;
    std::string_view snapshot_key() const override { return KEY; }
    Variant snapshot() const override;
    void apply_snapshot(const Variant& state) override;

    // ---- Orders ----
    static std::optional<Order> order_of(int64_t value);
    static bool is_structure(Order order) { return order >= Order::MG && order <= Order::BARREL; }
    static bool is_defender(Order order) { return order <= Order::GUNNER; }
    static int cost(Order order) { return COSTS[size_t(order)]; }
    static const char* title(Order order) { return TITLES[size_t(order)]; }
    static Rect2 footprint(Order order, Vector2 point);
    // A world point's ground layout offset, on the grid of SNAP.
    static Vector2 snap(Vector2 world);
    // What stands against a structure at a layout point (BOUGHT: nothing).
    Purchase build_check(Order order, Vector2 point) const;
    bool can_build(Order order, Vector2 point) const { return build_check(order, point) == Purchase::BOUGHT; }
    [[nodiscard]] Purchase purchase(int seat, Order order, Vector2 point = {});
    // The shop's words for a refusal ("" for BOUGHT).
    std::string refusal_text(Purchase why, Order order) const;

    // ---- Seats, defenders, structures ----
    void apply_kit(int seat, combat::Runner* fighter = nullptr);
    int live_defender_count() const;
    bool live(const Structure& s) const;
    void reassign_defenders();
    // The wave begins now (also the clock's own start of a wave).
    void start_wave();

    FieldBattle& battle;
    ObjectId base;
    flanders::Foliage* plants = nullptr;
    int coins = START_COINS;
    double coin_time = 0.0;
    int wave = 0;
    double phase_left = PREPARATION;
    bool wave_active = false;
    bool spawning = false;
    int squads_left = 0;
    int squad_total = 0;
    double squad_time = 0.0;
    int shells_left = 0;
    double shell_time = 0.0;
    double bombardment_left = 0.0;
    std::vector<Defender> defenders;
    std::vector<Structure> structures;
    std::vector<int> kits;
    std::vector<uint8_t> grenades;
    RandomNumberGenerator rng;

    battle::destructible_barracks* barracks() const;
    // The living defenders as this peer knows them (a client: the host's count).
    int defenders_known() const;
    // The shop of this peer's seat from the purse, its kit and what stands.
    void update_shop();

    // A client's order on its way: refused when two snapshots show neither a charge nor its result.
    static constexpr const char* REFUSED_TEXT = "Заказ не принят";
    static constexpr int ANSWER_SNAPSHOTS = 2;
    struct PendingOrder {
        Order order = Order::SOLDIER;
        size_t structures = 0;
        int defenders = 0;
        int kit = PISTOL;
        uint8_t grenade = 0;
        int snapshots = 0;
    };
    std::optional<PendingOrder> pending;
    void order_sent(Order order);

  private:
    Node2D* add_structure(Order order, Vector2 point);
    void recruit(Order order);
    void send_squad();
    battle::Bot* bot_of(ObjectId fighter) const;
    std::unique_ptr<Node> make_scene(std::string_view id) const;
    void answer_pending(int previous_coins);

    // A client's count of living defenders, from the host's record.
    int defenders_shown_ = 0;
    bool stopped_ = false;
};

}  // namespace qrv::trials
