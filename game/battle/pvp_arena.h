#pragma once
// The root of the PvP scene: two British against two Germans on a port quay built in code and
// mirrored between the sides, around a tank in the middle that both sides try to capture. Standing
// barracks send reinforcements, each base keeps a medkit, fallen fighters come back after a few
// seconds, and the round ends when one side holds the tank long enough. Online the host alone
// simulates; offline (training) the one player's game does, with bots in every other seat.
//
// Anchors are offsets in layout space from the centre of the play area, given for the British side;
// the German side negates their first component. Everything is built once on entry, the same on
// every peer (it depends only on the session's teams and weapons), so the props, the crews and
// their order agree between peers without being sent.
#include <array>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object_db.h"
#include "engine/core/random_number_generator.h"
#include "engine/core/variant.h"
#include "engine/render/node2d.h"
#include "game/battle/battle_reserves.h"
#include "game/battle/battle_round.h"
#include "game/battle/battlefield.h"
#include "game/battle/bots.h"
#include "game/battle/defense.h"
#include "game/shell/core/arena.h"

namespace qrv {
class Button;
class CollisionPolygon2D;
class ColorRect;
class Control;
class Label;
class SceneRegistry;
class StaticBody2D;
class TileMapLayer;
}  // namespace qrv

namespace qrv::shell {
class Coop;
}

namespace qrv::combat {
class Medkit;
}

namespace qrv::battle {

class CoopBattle;
class destructible_barracks;
class tank_boss;

class pvp_arena : public Node2D,
                  public Battlefield,
                  public SnapshotSource,
                  public BattleObjectives,
                  public CaptureRound,
                  public Reserves {
  public:
    static constexpr const char* SCENE_ID = "scenes/pvp_arena";

    // ---- Layout ----
    static constexpr Rect2 PLAY_AREA = shell::Arena::PLAY_AREA;
    static constexpr Vector2 LAYOUT_CENTER = PLAY_AREA.position + PLAY_AREA.size * 0.5f;  // (1534, 305)
    static constexpr float BOUNDS_MARGIN = 256.0f;
    // Bounds and fixtures block walking (solid scenery) and routing (bounds).
    static constexpr uint32_t BOUNDS_LAYER = 1 | 32;
    static constexpr float TILE_STEP = 40.0f;
    static constexpr Vector2 GROUND_ALONG{-2120.0f, 2120.0f};
    static constexpr Vector2 GROUND_ACROSS{-1360.0f, 1320.0f};
    static constexpr Vector2 QUAY_HALF{1508.0f, 657.0f};
    static constexpr float SEA_ACROSS = -760.0f;
    // The backdrop under the ground fills what the camera can show past it, one tile beyond.
    static constexpr float BACKDROP_MARGIN = 80.0f;
    static constexpr std::array<float, 2> RAIL_TRACKS = {548.0f, 675.0f};
    static constexpr float RAIL_REACH = 1900.0f;
    static constexpr float RAIL_STEP = 100.0f;
    static constexpr Vector2 RAIL_SCALE{0.83f, 0.66f};

    static constexpr std::array<Vector2, 3> BARRACKS_ANCHORS = {{{-1080, 0}, {-1030, -390}, {-1030, 390}}};
    static constexpr std::array<Vector2, 2> SPAWN_ANCHORS = {{{-1330, -120}, {-1330, 120}}};
    static constexpr std::array<Vector2, 5> FUEL_FOOTPRINT = {{{-142, -67}, {-110, -106}, {124, -37}, {141, 8}, {103, 13}}};
    static constexpr std::array<Vector2, 4> WAGON_FOOTPRINT = {{{-95, 28}, {56, -48}, {94, -29}, {-56, 47}}};
    static constexpr std::array<const char*, 3> BARRACKS_SCENES = {"props/barracks_brick", "props/barracks_field",
                                                                   "props/barracks_iron"};
    static constexpr Vector2 BOT_GOAL{-125, 80};
    static constexpr Vector2 RESERVE_FALLBACK{-190, -70};
    static constexpr Vector2 RESERVE_EXIT{82, 95};
    static constexpr Vector2 BASE_MEDKIT_OFFSET{-100, 106};

    // ---- Scenes ----
    static constexpr const char* RUNNER_SCENE = "scenes/runner";
    static constexpr const char* MEDKIT_SCENE = "props/medkit";
    static constexpr const char* CRATES_SCENE = "props/crates";
    static constexpr const char* BARREL_SCENE = "props/explosive_barrel";
    static constexpr const char* SANDBAG_SCENE = "props/sandbag_cover_2x1";
    static constexpr const char* WIRE_SCENE = "props/barbed_wire_1x5";
    static constexpr const char* PORT_MAP_SCENE = "maps/coastal_depot";
    static constexpr const char* RAILS_SCENE = "props/rails";
    static constexpr const char* CRANE_SCENE = "props/loading_crane";
    static constexpr const char* PALM_SCENE = "props/palm";
    static constexpr const char* FUEL_SCENE = "props/fuel_platform";
    static constexpr const char* WAGON_SCENE = "props/freight_wagon";
    static constexpr const char* TANK_SCENE = "units/tank";
    static constexpr const char* EMPLACEMENT_SCENE = "scenes/emplacement";

    // ---- Round ----
    static constexpr float CAPTURE_RADIUS = 174.0f;  // layout units
    static constexpr double CAPTURE_RATE = 0.5 / 36.0;
    static constexpr float RESPAWN_DELAY = 5.0f;
    static constexpr float BASE_MEDKIT_DELAY = 30.0f;
    static constexpr float REINFORCEMENT_PERIOD = 20.0f;
    static constexpr float FIRST_REINFORCEMENT_DELAY = 8.0f;
    static constexpr int REINFORCEMENTS_PER_TEAM = 6;
    static constexpr float RESERVE_CLEAR_TIME = 2.2f;
    static constexpr float CRATE_MEDKIT_CHANCE = 0.3f;
    static constexpr int RING_STEPS = 64;
    static constexpr std::array<const char*, 2> TEAM_NAMES = {"Британцы", "Немцы"};
    static constexpr const char* SAND_COLOR = "#ffdb91";
    static constexpr const char* BRITISH_WIN_TEXT = "Британцы захватили танк";
    static constexpr const char* GERMAN_WIN_TEXT = "Немцы захватили танк";
    static constexpr const char* RESTART_TEXT = "Новый раунд";
    static constexpr const char* TRAINING_LEFT_TEXT = "Вы вышли из тренировки.";
    static constexpr const char* WAITING_TEXT = "Ожидание игроков…";
    static constexpr const char* CONTESTED_TEXT = "Танк оспаривается";
    static constexpr const char* ZONE_FREE_TEXT = "Танк · зона захвата свободна";

    pvp_arena();
    ~pvp_arena() override;
    std::string_view get_class() const override { return "pvp_arena"; }

    // The scene with its fixed nodes: "GunEffects", "MedkitDrops", "Emplacements", "Bounds",
    // "Camera", "DeathScreen" and the score panel "Score".
    static std::unique_ptr<pvp_arena> make();
    static void register_scenes(SceneRegistry& registry);

    // ---- Fields (layout) ----
    std::vector<ObjectId> fighter_ids;   // by seat
    std::vector<ObjectId> barracks_ids;  // index = team × 3 + lane
    ObjectId local_fighter_id;
    ObjectId coop_battle;
    ObjectId tank_id;
    Vector2 center;
    // Only where this peer simulates.
    std::unique_ptr<Bots> bot_controller;
    ObjectId british_poses;

    // ---- Fields (round) ----
    // Respawns, the hold, the end and the restart, the medkit drops (and the crates' loot draws).
    BattleRound round;
    double capture_progress = 0.5;  // 1: captured by the British, 0: by the Germans
    std::array<int, 2> occupying = {0, 0};
    std::array<ObjectId, 2> base_medkits;
    std::array<float, 2> base_medkit_clocks = {0.0f, 0.0f};
    BattleReserves reserves;  // the living and fallen reinforcements, in creation order
    float reinforcement_delay = FIRST_REINFORCEMENT_DELAY;

    // ---- Battlefield and its roles ----
    Node2D& battle_root() override { return *this; }
    void set_opening_hold(bool hold) override;
    combat::GunEffects* gun_effects() override;
    bool battle_finished() const override { return round.finished(); }
    combat::Runner* local_fighter() override;
    std::vector<Node2D*> fighters() override;
    combat::DepotCamera* camera() override;
    void restart_battle() override;
    Node2D* medkit_drops() override;
    Node* emplacements() override;
    tank_boss* tank() override;
    std::vector<destructible_barracks*> barracks() override;
    Label* death_title() override;
    Button* restart_button() override;
    void show_restart(const std::string& title) override;
    Variant capture_snapshot() override;
    void apply_capture_snapshot(const Variant& value) override;
    std::vector<std::pair<std::string, combat::Runner*>> reinforcements() override;
    // A replica of the host's reinforcement (no objective: a client runs no bots).
    combat::Runner* add_reinforcement(const std::string& label, int team, Vector2 at) override;
    void remove_reinforcement(const std::string& label) override;
    Vector2 polygon_center(std::span<const Vector2> points) const override;

    // The seat fighters themselves (null where a seat has none).
    std::vector<combat::Runner*> seat_fighters() const;

    // ---- Layout operations ----
    bool simulates() const;
    void build_bounds();
    void add_boundary(const Rect2& layout_rect);
    void build_port();
    // Sea and sand on every cell the camera can reach that the ground leaves empty.
    static std::unique_ptr<TileMapLayer> build_backdrop(const TileMapLayer& ground);
    // The ground's atlas cell at a layout offset from the centre: varied columns, and the quay
    // inside the play area, the sea beyond the water line and sand elsewhere.
    static Vector2i ground_tile(float along, float across);
    Node2D* place_port_art(Node& scenery, std::string_view scene, std::string_view label, Vector2 anchor, int team);
    void build_cover();
    static Vector2 mirrored_point(Vector2 anchor, int team);
    Node2D* add_prop(std::string_view scene, Vector2 anchor, int team);
    Node2D* add_fixture(std::string_view scene, Vector2 anchor, int team, std::span<const Vector2> footprint);
    // The British points unchanged; the German ones mirrored about `base` (the world image of
    // negating layout x), their order reversed so the winding stays the British one.
    static std::vector<Vector2> oriented_polygon(std::span<const Vector2> points, Vector2 base, int team);
    Defense* add_defense(Vector2 anchor, int team, Defense::Weapon weapon);
    Node2D* add_wire(Vector2 anchor, int team);
    void on_bot_route_changed();
    void place_capture_tank();
    // False when the session's seats cannot be placed (a side with more seats than spawn places).
    bool build_teams();
    combat::Runner* create_fighter(std::string_view label, int team, Vector2 position, float full_health);

    // ---- Round operations ----
    combat::Runner* add_reinforcement(const std::string& label, int team, Vector2 position,
                                      destructible_barracks* objective);
    void update_reinforcements(float dt);
    void on_crate_broken(Vector2 position);
    void drop_thrown_medkit(Vector2 position, int team);
    combat::Medkit* drop_medkit(Vector2 position, std::string_view label, bool thrown, int team);
    void update_base_medkits(float dt);
    void on_barracks_demolished(Vector2 position);
    std::array<int, 2> living_members() const;
    void refresh_hud();
    void on_fighter_died(int seat);
    void update_capture(float dt);

    // ---- Looking in ----
    destructible_barracks* barracks_at(int index) const;
    combat::Runner* reinforcement(std::string_view label) const;
    int living_reinforcements(int team) const;
    StaticBody2D* bounds() const;
    Control* death_screen() const;
    Label* hud_label(std::string_view path) const;
    ColorRect* hud_fill(bool home) const;
    // The capture ring's colour as drawn (from the pressure in the zone).
    Color ring_color() const;
    int get_ring_redraws() const { return ring_redraws_; }

  protected:
    void _ready() override;
    void _physics_process(double delta) override;
    void _draw() override;
    void _unhandled_input(InputEvent& event) override;

  private:
    shell::Coop* coop() const;
    std::unique_ptr<Node> instance(std::string_view scene) const;
    void redraw_ring();

    bool built_ = false;
    int ring_redraws_ = 0;
};

}  // namespace qrv::battle
