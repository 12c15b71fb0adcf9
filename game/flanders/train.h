#pragma once
// Rear life's job: a short train on a siding at the field's edge that the players load and send
// off. Four tasks in any order, by any player: three logs into the freight wagon, one barrow of
// coal into the tender, five seconds of water from the tower into the engine, the wounded man on
// his stretcher into the ambulance wagon. Then a signal at the engine, the whistle, and the train
// rolls away along the track.
//
// The job owns the train's pictures and footprints, the two barrows, the hose, the stretcher and
// the place labels; it keeps the job's state, offers each seat's context action, the hint and
// objective texts, and writes and reads the train row that the sync sends. The players it reads
// are its field's, by seat. Only the simulating peer calls `interact`, `load_log` and `tick`.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/object.h"
#include "engine/core/rect2.h"
#include "engine/core/variant.h"
#include "engine/render/node2d.h"
#include "game/flanders/rear_life_rows.h"

namespace qrv {
class CollisionObject2D;
}

namespace qrv::combat {
class Runner;
}

namespace qrv::flanders {

class Fields;

class Train : public Node2D {
  public:
    enum class Cargo : uint8_t { EMPTY = 0, WOOD = 1, COAL = 2 };

    // One wheelbarrow; its pictures are the job's children.
    struct Cart {
        int owner = -1;
        Vector2 position;
        Cargo kind = Cargo::EMPTY;
        int amount = 0;
        ObjectId prop;  // the barrow's node: sprite, logs and coal under it
    };

    // A seat's context action: what the context button says and does. An empty id is none.
    struct Action {
        std::string id;
        std::string caption;
        int cart = -1;  // the barrow to take, for "cart"
        bool empty() const { return id.empty(); }
    };

    // The train row and its barrow entries, as they travel.
    using Row = rear_life_rows::TrainRow;
    using CartRow = rear_life_rows::CartRow;
    static constexpr const shell::RowLayout<Row>& ROW = rear_life_rows::TRAIN_ROW;
    static constexpr const shell::RowLayout<CartRow>& CART_ROW = rear_life_rows::CART_ROW;

    // ---- Layout (cells of the Flanders landscape) ----
    static constexpr float TRACK = -11.6f;
    static constexpr Rect2 CLEARING{-13.8f, -18.0f, 7.7f, 36.0f};
    static constexpr float REACH = 62.0f;
    static constexpr int LOG_GOAL = 3;
    static constexpr double FILL_TIME = 5.0;
    static constexpr double COAL_TIME = 1.2;
    static constexpr double DEPARTURE_TIME = 9.0;
    static constexpr float RAIL_ANGLE = -0.463648f;
    static constexpr Vector2 ENGINE_CELL{-10.45f, 6.15f};
    static constexpr Vector2 TENDER_CELL{-10.45f, 2.66f};
    static constexpr Vector2 WAGON_CELL{-10.45f, -1.42f};
    static constexpr Vector2 AMBULANCE_CELL{-10.45f, -6.35f};
    static constexpr Vector2 TOWER_CELL{-7.0f, 6.9f};
    static constexpr Vector2 COAL_CELL{-7.65f, 4.15f};
    static constexpr Vector2 STRETCHER_CELL{-7.65f, -7.8f};
    static constexpr std::array<Vector2, 2> CART_CELLS = {{{-7.35f, -2.1f}, {-7.45f, 1.1f}}};
    // Cars along the track (v) and their couplers.
    static constexpr float ENGINE_V = 4.55f;
    static constexpr float WAGON_V = -1.45f;
    static constexpr float AMBULANCE_V = -6.42f;
    static constexpr std::array<float, 2> COUPLER_V = {1.3f, -4.0f};
    static constexpr float TRACK_FROM_V = -28.0f;
    static constexpr float TRACK_TO_V = 36.0f;
    static constexpr int SLEEPERS = 171;
    static constexpr Vector2 ENGINE_FOOTPRINT{300.0f, 26.0f};
    static constexpr Vector2 WAGON_FOOTPRINT{184.0f, 26.0f};
    static constexpr Vector2 TOWER_FOOTPRINT{55.0f, 24.0f};
    static constexpr uint32_t FOOTPRINT_LAYER = 32;
    static constexpr uint64_t COAL_SEED = 6042;
    static constexpr int COAL_STONES = 46;
    static constexpr double SMOKE_INTERVAL = 0.17;
    static constexpr float WHISTLE_DB = -8.0f;

    // ---- Pictures ----
    static constexpr const char* ENGINE_PICTURE = "assets/dev/rear_train/engine.png";
    static constexpr const char* AMBULANCE_PICTURE = "assets/dev/rear_train/ambulance.png";
    static constexpr const char* TOWER_PICTURE = "assets/dev/rear_train/tower.png";
    static constexpr const char* STRETCHER_PICTURE = "assets/dev/rear_train/stretcher.png";
    static constexpr const char* BARROW_PICTURE = "assets/dev/rear_train/barrow.png";
    static constexpr const char* SHADOW_PICTURE = "assets/props/shadow.png";
    static constexpr const char* WOUNDED_SHEET = "assets/qrv/uk/death_up_1.png";
    static constexpr Rect2 WOUNDED_REGION{424.0f, 74.0f, 32.0f, 20.0f};
    static constexpr const char* WAGON_SCENE = "props/freight_wagon";
    static constexpr const char* WHISTLE = "dev/field_tests/whistle.wav";

    // ---- Texts ----
    static constexpr const char* OBJECTIVE_FORMAT = "Брёвна %d/%d   ·   Уголь %s\nВода %s   ·   Раненый %s";
    static constexpr const char* LEAVING_TEXT = "Поезд отправляется";
    static constexpr const char* LEFT_TEXT = "Поезд отправлен";

    Train();
    ~Train() override;
    std::string_view get_class() const override { return "Train"; }

    // The mode's root, set before the job enters the scene.
    ObjectId field;

    // ---- Job state ----
    int wood_loaded = 0;
    bool coal_loaded = false;
    int shoveler = -1;
    double coal_time = 0.0;
    int hose_owner = -1;
    bool hose_connected = false;
    double water_time = 0.0;
    int patient_owner = -1;
    Vector2 patient_position;
    bool patient_loaded = false;
    double departure = -1.0;
    std::array<Cart, 2> carts;

    // ---- Questions ----
    static Vector2 point(float u, float v);
    static Vector2 point(Vector2 cell) { return point(cell.x, cell.y); }
    // The barrow the seat pushes, or null.
    Cart* cart_for(int seat);
    const Cart* cart_for(int seat) const;
    bool can_chop(int seat) const;
    float move_factor(Vector2 at, int seat) const;
    bool ready_to_leave() const;
    Action context(int seat) const;
    std::string objective() const;
    std::string hint(int seat, bool touch) const;

    // ---- The simulating peer ----
    void interact(int seat);
    [[nodiscard]] bool load_log(int seat);
    void tick(double delta);

    // ---- Every peer ----
    void update_art(double delta);
    Array snapshot() const;
    // False when the row was refused whole (nothing changed).
    bool apply_snapshot(const Variant& data);

    // ---- Looking in ----
    // Times the departure whistle has been blown (once per departure).
    int whistles() const { return whistles_; }
    double steam_clock() const { return steam_clock_; }
    int smoke_puffs() const { return smoke_puffs_; }
    Node2D* car(int index) const;  // 0 engine, 1 freight wagon, 2 ambulance
    CollisionObject2D* footprint(int index) const;  // 0..2 the cars, 3 the tower
    Node2D* hose() const;
    Node2D* stretcher() const;
    Node2D* label(std::string_view text) const;

  protected:
    void _ready() override;

  private:
    Fields* fields() const;
    combat::Runner* player(int seat) const;
    int player_count() const;
    bool near(int seat, Vector2 place) const;
    void build_track();
    void build_cars();
    void build_station();
    void build_carts();
    void build_labels();
    void depart_art();
    void play_whistle();

    bool built_ = false;
    bool whistled_ = false;
    int whistles_ = 0;
    double steam_clock_ = 0.0;
    int smoke_puffs_ = 0;
    std::array<ObjectId, 3> cars_{};
    std::array<Vector2, 3> car_homes_{};
    std::array<ObjectId, 2> couplers_{};
    std::array<Vector2, 2> coupler_homes_{};
    std::array<ObjectId, 4> footprints_{};
    ObjectId hose_;
    ObjectId stretcher_;
    std::array<ObjectId, 6> labels_{};
};

}  // namespace qrv::flanders
