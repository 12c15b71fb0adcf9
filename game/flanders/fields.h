#pragma once
// Rear life, the peaceful trial on the one-river Flanders field: the players fell trees with axes,
// wheel the logs, coal, the hose and a wounded man to a waiting train and send it off. There is no
// enemy and no end; the train job is `Train`, the online sync `rear_life_network`.
//
// `Fields` is the scene's root. The scene's contract (children looked up by name): "Runner" (this
// peer's fighter), "Camera2D" (the battle camera), "GunEffects", "MedkitDrops" and
// "MobileControls". The other seats' fighters are "Player<seat>", the job "Train", the sync
// "RearLifeNetwork". Only the simulating peer (solo or the host) swings, strikes, moves the job and
// picks logs up; clients draw what the sync applies, and their trees fall and drop their logs from
// the replicated rows.
//
// The class also holds the one builder that lays the Flanders world onto any level root: the
// river water, the timber footbridges, the collision of map edge, rails and banks, and the
// vegetation layer. The builder does not lay ground tiles (callers do that with
// `Landscape::build_ground` first). It is deterministic, so every peer builds the same world from
// the same arguments and nothing is stored or sent.
#include <array>
#include <limits>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/rect2.h"
#include "engine/render/node2d.h"
#include "game/battle/battle_round.h"
#include "game/battle/battlefield.h"
#include "game/flanders/rear_life_rows.h"

namespace qrv {
class Button;
class InputEvent;
class Label;
class PhysicsBody2D;
class SceneRegistry;
}  // namespace qrv

namespace qrv::flanders {

class Foliage;
class HarvestTree;
class Train;
class rear_life_network;

class Fields : public Node2D, public battle::Battlefield {
  public:
    static constexpr const char* SCENE_ID = "dev/flanders/fields";
    static constexpr const char* TRIAL_MENU = "dev/field_tests/menu";
    static constexpr const char* PLAYER_SCENE = "scenes/runner";

    // ---- Chopping ----
    static constexpr double SWING_TIME = 0.62;
    static constexpr double CONTACT_PHASE = 0.62;
    static constexpr double STRIKE_TIME = SWING_TIME * CONTACT_PHASE;
    static constexpr float CHOP_REACH = 66.0f;
    static constexpr float CHOP_CONE = 0.55f;
    static constexpr float CROWN_HEIGHT = 154.0f;  // of a tree of scale 1, above its foot
    static constexpr float CROWN_GAP = 28.0f;
    static constexpr float CONE_WEIGHT = 36.0f;
    static constexpr float SHORT_FALL = 0.28f;
    // Logs: the pickup's radius, the reach of a barrow, the inset of the map edge and the bank.
    static constexpr float LOG_RADIUS = 14.0f;
    static constexpr float LOG_REACH = 28.0f;
    static constexpr double EDGE_INSET = 0.4;
    static constexpr double BANK_MARGIN = 0.4;
    static constexpr float LOG_CLEARANCE = 8.0f;
    static constexpr std::array<float, 3> LOG_TURN = {0.13f, -0.22f, 0.27f};
    static constexpr std::array<float, 3> LOG_SCALE = {0.84f, 1.0f, 0.76f};
    static constexpr const char* LOG_GROUP = "harvest_logs";

    // ---- Layout ----
    static constexpr Rect2 CAMERA_BOUNDS{-2250.0f, -1180.0f, 4500.0f, 2360.0f};
    static constexpr std::array<Vector2, 3> SPAWN_CELLS = {{{-8.1f, -1.45f}, {-8.55f, -1.1f}, {-7.9f, -2.15f}}};
    static constexpr int MAX_SEATS = 3;
    static constexpr float WAKE_JUMP = 180.0f;

    // ---- HUD ----
    static constexpr int HUD_LAYER = 9;
    static constexpr const char* TITLE = "Тыловая жизнь";
    static constexpr const char* LEAVE_TEXT = "К испытаниям";
    static constexpr const char* KEY_PREFIX = "E   ";
    static constexpr Vector2 ACTION_SIZE{251.0f, 54.0f};
    static constexpr float ACTION_MARGIN = 24.0f;

    // One swing of the axe, per seat.
    struct Swing {
        double age = -1.0;  // −1 idle, else seconds since it began
        int target = -1;    // the tree it will strike, or −1
        bool running() const { return age >= 0.0; }
    };

    // The rows the sync carries (a struck tree, a player), described once.
    using TreeRow = rear_life_rows::TreeRow;
    using PlayerRow = rear_life_rows::PlayerRow;
    static constexpr const shell::RowLayout<TreeRow>& TREE_ROW = rear_life_rows::TREE_ROW;
    static constexpr const shell::RowLayout<PlayerRow>& PLAYER_ROW = rear_life_rows::PLAYER_ROW;

    Fields();
    ~Fields() override;
    std::string_view get_class() const override { return "Fields"; }

    // The scene with every child of the contract.
    static std::unique_ptr<Fields> make();
    static void register_scenes(SceneRegistry& registry);

    // Adds to parent, in this order: the water ribbon and footbridge of river 0 (and of river 1 with
    // campaign), the boundary body, then the vegetation node "Foliage". `plants`, when given, keeps
    // the options its caller set except clearings, campaign and harvestable, which the arguments
    // set. `allow_wading` matters only off the campaign (no bank walls). Returns the vegetation.
    static Foliage* build_environment(Node2D& parent, bool campaign = false,
                                      const std::vector<Rect2>& clearings = {}, bool harvestable = false,
                                      std::unique_ptr<Foliage> plants = nullptr, bool allow_wading = false);

    // ---- State ----
    std::vector<Swing> swings;
    // Tree id → its row, for every tree struck at least once; the ids in the order of first strike.
    std::map<int, TreeRow> changed_trees;
    std::vector<int> strike_order;
    // Log id (tree id × 3 + log index) → the pickup.
    std::map<int, ObjectId> logs;
    Vector2 grass_wake;
    // Seats stand still and take no harm until an online match goes live; no end, no restart.
    battle::BattleRound round;

    // ---- Looking up ----
    combat::Runner* player(int seat) const;
    std::vector<combat::Runner*> players() const;  // by seat; null where freed
    int seat_of(const Node* body) const;           // −1 for anybody else
    int player_count() const { return int(player_ids_.size()); }
    int local_seat() const;
    HarvestTree* tree(int id) const;
    int tree_count() const { return int(tree_ids_.size()); }
    Train* station() const;
    rear_life_network* network() const;
    Foliage* foliage() const;
    Node2D* log_pickup(int log_id) const;
    Label* objectives() const;
    Label* hint() const;
    Button* action_button() const;
    Button* leave_button() const;
    bool simulates() const;
    bool touch_controls() const;

    // ---- Battlefield ----
    Node2D& battle_root() override { return *this; }
    void set_opening_hold(bool hold) override;
    combat::GunEffects* gun_effects() override;
    bool battle_finished() const override { return false; }
    combat::Runner* local_fighter() override { return player(local_seat()); }
    std::vector<Node2D*> fighters() override;
    combat::DepotCamera* camera() override;

    // ---- Chopping and logs (the simulating peer) ----
    void start_chop(Vector2 aim, int seat = 0);
    // One strike of a tree from a point; nothing when out of reach or already felled.
    void strike(int tree_id, Vector2 from);
    // Where a tree at `foot` struck from `from` falls, away from the chopper where its logs can lie.
    Vector2 fall_direction(Vector2 foot, Vector2 from) const;
    static Vector2 log_position(Vector2 foot, Vector2 direction, int index);
    bool log_path_clear(Vector2 foot, Vector2 direction) const;
    void collect_log(PhysicsBody2D* body, int tree_id, int index);
    void remove_log(int log_id);

    // ---- Rows (the sync) ----
    Array player_snapshot() const;
    // The row's position (clamped to the camera's bounds), or an infinite point when refused.
    Vector2 apply_player_snapshot(int seat, const Variant& row);
    void apply_tree_snapshot(const Variant& rows);
    Array tree_snapshot() const;

    // ---- The way back and the context action ----
    void back_to_trials();
    void request_station_action();
    void request_chop(Vector2 aim);

    static constexpr Vector2 NOWHERE{std::numeric_limits<float>::infinity(),
                                     std::numeric_limits<float>::infinity()};

  protected:
    void _ready() override;
    void _physics_process(double delta) override;
    void _process(double delta) override;
    void _unhandled_input(InputEvent& event) override;

  private:
    void build_field();
    void place_supplies();
    void place_players();
    void build_hud();
    void update_hud();
    void on_felled(int tree_id, Vector2 foot, int variant, Vector2 direction);
    void lay_log(int tree_id, int index, Vector2 foot, Vector2 direction, int variant);
    void chop_puff(Vector2 foot);
    std::unique_ptr<Node> instance(std::string_view scene) const;

    bool built_ = false;
    std::vector<ObjectId> player_ids_;
    std::vector<ObjectId> tree_ids_;
    ObjectId station_;
    ObjectId network_;
    ObjectId foliage_;
    ObjectId objectives_;
    ObjectId hint_;
    ObjectId action_;
    ObjectId leave_;
};

}  // namespace qrv::flanders
