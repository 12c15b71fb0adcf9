#pragma once
// The artillery range: the standalone trial where one to three invulnerable, unarmed soldiers walk a
// Flanders field (wheat, a belt of poplars, a meadow with flowers) while a fixed barrage of shells
// falls and anyone may call a creeping fire line of more. Shells hurt nobody: they flash, thunder,
// leave craters that never fade, churn the ground into a damage mask, clear grass, strip and shatter
// trees and shake the camera.
//
// The root builds the world, plans and fires the shells, places the players and owns the HUD. Every
// peer builds the same ground, vegetation and barrage plan from fixed seeds, and a fire line from the
// seed the host chose; online the host alone advances the barrage and the lines and its sync node
// (`artillery_network`) brings the clients along by counts, never by shell positions.
//
// The scene's contract (children by name): "Runner" (the local player's fighter), "MobileControls",
// "Camera2D" (the battle camera, a `DepotCamera`) and "GunEffects".
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object_db.h"
#include "engine/core/random_number_generator.h"
#include "engine/core/rect2.h"
#include "engine/render/image.h"
#include "engine/render/node2d.h"
#include "engine/render/texture2d.h"
#include "game/battle/battle_round.h"
#include "game/battle/battlefield.h"
#include "game/flanders/artillery_rows.h"
#include "game/flanders/tree_art.h"

namespace qrv {
class Button;
class CanvasLayer;
class Game;
class ImageTexture;
class InputEvent;
class Label;
class SceneRegistry;
}  // namespace qrv

namespace qrv::models {
class zombie_player_art;
}

namespace qrv::flanders {

class Debris;
class Foliage;
class HarvestTree;
class artillery_network;

class Artillery : public Node2D, public battle::Battlefield {
  public:
    static constexpr const char* SCENE_ID = "dev/flanders/artillery_landscape";
    static constexpr const char* PLAYER = "scenes/runner";
    static constexpr const char* TITLE = "Артиллерийский полигон";
    static constexpr const char* SOUND = "assets/qrv/sfx/tank_blast.wav";

    // Cells are Landscape cells (u, v); world positions are pixels.
    static constexpr Rect2 FIELD{-25.5f, -19.0f, 51.0f, 38.0f};
    static constexpr Rect2 WHEAT{-25.5f, -19.0f, 22.35f, 38.0f};
    static constexpr Rect2 MEADOW{2.9f, -19.0f, 22.6f, 38.0f};
    static constexpr Vector2 SPAWN{-20.0f, -0.7f};
    static constexpr float SEAT_SPACING = 0.7f;  // cells in v
    static constexpr Rect2 DAMAGE_BOUNDS{-2010.0f, -1110.0f, 4020.0f, 2220.0f};
    static constexpr float MASK_SCALE = 5.0f;
    static constexpr Vector2i MASK_SIZE{804, 444};
    static constexpr int INITIAL_SHELLS = 50;
    static constexpr uint64_t SEED = 17304;
    static constexpr double FIRST_IMPACT = 2.8;
    static constexpr double FINISH_HOLD = 5.9;
    static constexpr double SHAKE_AMPLITUDE = 1.4;
    static constexpr double SHAKE_DECAY = 18.0;
    static constexpr int FIRE_LINE_COUNT = 30;
    static constexpr double FIRE_LINE_INTERVAL = 0.28;
    static constexpr Vector2 FIRE_LINE_SCATTER{2.35f, 2.4f};
    static constexpr double FIRE_LINE_RECOVERY = 1.15;
    static constexpr int MAX_SAVED_CRATERS = 512;
    static constexpr int MAX_SOUNDS = 6;
    static constexpr float HEAVY_SIZE = 210.0f;
    static constexpr float MEDIUM_SIZE = 144.0f;
    static constexpr double BELT_LENGTH = 17.86;  // 0.47 × the field's v size
    static constexpr float CAMERA_MARGIN = 170.0f;
    static constexpr float VIEW_WIDEN = 1.25f;
    static constexpr float MINIMUM_ZOOM = 0.24f;
    static constexpr float RUN_SPEED_FACTOR = 1.08f;
    static constexpr Vector2 HEADING{1.0f, 0.4f};
    static constexpr uint32_t BOUNDS_LAYER = 32;
    static constexpr int HUD_LAYER = 9;

    // Lines.
    static constexpr const char* WAITING_TEXT = "Ожидание отряда…";
    static constexpr const char* LINE_FORMAT = "Огненный вал · %d/%d";
    static constexpr const char* BEFORE_TEXT = "До обстрела";
    static constexpr const char* SHELLING_FORMAT = "Обстрел · %d/%d";
    static constexpr const char* LAST_TEXT = "Последние разрывы";
    static constexpr const char* PAUSE_TEXT = "Пауза";
    static constexpr const char* RESUME_TEXT = "Продолжить";
    static constexpr const char* FIRE_LINE_TEXT = "Огненный вал";
    static constexpr const char* RESTART_TEXT = "Заново";
    static constexpr const char* RESTART_ALL_TEXT = "Заново всем";
    static constexpr const char* LEAVE_TEXT = "К испытаниям";

    // One planned impact.
    struct Shell {
        Vector2 at;
        double time = 0.0;  // on the barrage clock, or on the line's clock
        bool heavy = true;
        int64_t salt = 0;
        double order = 0.0;  // the barrage's planning key
    };

    // The peer rows (artillery_rows.h).
    using PlayerRow = ArtilleryRows::PlayerRow;
    using FireLineRow = ArtilleryRows::FireLineRow;
    static constexpr double POINT_LIMIT = ArtilleryRows::POINT_LIMIT;
    static shell::RowLayout<PlayerRow> player_layout() { return ArtilleryRows::player_layout(); }
    static shell::RowLayout<FireLineRow> fire_line_layout() { return ArtilleryRows::fire_line_layout(); }
    static std::optional<FireLineRow> read_fire_line(const Variant& row) { return ArtilleryRows::read_fire_line(row); }

    // ---- The plan, the line and the mask (pure) ----
    // The 50 barrage shells sorted by time, drawn from `random` (seeded SEED by the range).
    static std::vector<Shell> make_schedule(RandomNumberGenerator& random);
    // The 30 shells of a fire line, from a generator of its own seeded `seed`.
    static std::vector<Shell> build_fire_line(uint32_t seed);
    // Churns the mask (L8, MASK_SIZE) under a shell of effect `size`; only the ellipse's box inside
    // the mask is touched. True when a pixel changed.
    static bool stamp_damage(Image& mask, Vector2 at, double size, int64_t salt);
    // The status line (empty: hidden).
    struct Status {
        bool online = false;
        bool live = true;
        bool line_active = false;
        int line_hits = 0;
        bool finished = false;
        int impact_count = 0;
    };
    static std::string status_text(const Status& s);

    static void register_scenes(SceneRegistry& registry);
    // The scene as its contract lays it out.
    static std::unique_ptr<Artillery> make(Game* game = nullptr);

    Artillery();
    ~Artillery() override;
    std::string_view get_class() const override { return "Artillery"; }
    bool set_property(std::string_view name, const Variant& value) override;
    Variant get_property(std::string_view name) const override;

    // ---- Battlefield ----
    Node2D& battle_root() override { return *this; }
    void set_opening_hold(bool hold) override;
    combat::GunEffects* gun_effects() override;
    bool battle_finished() const override { return false; }
    combat::Runner* local_fighter() override;
    std::vector<Node2D*> fighters() override;
    combat::DepotCamera* camera() override;
    void restart_battle() override { restart(); }

    // ---- Members the sync and the frame use ----
    bool smooth_camera_shake = false;
    std::vector<ObjectId> players;      // fighters by seat
    std::vector<ObjectId> appearances;  // their model art by seat
    ObjectId soldier;                   // this peer's art
    battle::BattleRound round;

    std::vector<combat::Runner*> player_list() const;
    std::vector<models::zombie_player_art*> appearance_list() const;
    artillery_network* network() const;
    Array player_snapshot() const;
    Variant fire_line_snapshot() const;
    void apply_barrage(double time, int64_t count);
    // Ignored unless a valid row of this line or a newer one; the current line is finished first
    // when the row's line is newer or has ended, so every peer fires in the host's order.
    void apply_fire_line(const Variant& row);
    // The whole snapshot's shell part in the host's order: the current line up to what the row
    // says, then the barrage, then a newer line.
    void apply_shells(double time, int64_t count, const Variant& line_row);
    void start_fire_line();
    void reload();
    void request_fire_line();
    void restart();
    void leave();
    void toggle_pause();

    // ---- State ----
    const std::vector<Shell>& get_schedule() const { return schedule_; }
    const std::vector<Shell>& get_fire_line() const { return fire_line_; }
    double elapsed() const { return elapsed_; }
    int impact_count() const { return impact_count_; }
    bool is_finished() const { return finished_; }
    int64_t line_number() const { return line_number_; }
    uint32_t line_seed() const { return line_seed_; }
    int line_hits() const { return line_hits_; }
    double line_elapsed() const { return line_elapsed_; }
    bool line_active() const { return line_active_; }
    double shake() const { return shake_; }
    Vector2 shake_offset() const { return shake_offset_; }
    Vector2 previous_shake_offset() const { return previous_shake_offset_; }
    const RandomNumberGenerator& generator() const { return seed_; }
    const Image& damage_mask() const { return mask_; }
    ImageTexture* damage_texture() const { return mask_texture_.get(); }
    // Times the mask was sent to its texture.
    int mask_uploads() const { return mask_uploads_; }
    std::vector<HarvestTree*> standing() const;
    size_t standing_count() const { return standing_.size(); }
    Foliage* foliage() const;
    Debris* debris() const;
    TreeArt& tree_art() { return tree_art_; }
    Vector2 wake() const { return wake_; }
    Label* status_label() const;
    Button* pause_button() const;
    Button* fire_line_button() const;
    Button* restart_button() const;
    Button* leave_button() const;
    CanvasLayer* hud() const;
    bool simulating() const;
    bool live() const;

    // Fires one shell: flash, sound, crater, cleared grass, churned ground, shake, trees.
    void strike(const Shell& shell);

  protected:
    void _ready() override;
    void _process(double delta) override;
    void _physics_process(double delta) override;
    void _unhandled_input(InputEvent& event) override;

  private:
    void build_world();
    void configure_players();
    void configure_player(combat::Runner& fighter, int seat, bool online, bool own);
    void build_hud();
    void fire_barrage_to(int count);
    void fire_line_to(int count);
    void adopt_line(int64_t number, uint32_t seed);
    void update_shake(double delta);
    void refresh_hud();
    void upload_mask();
    Vector2 shake_origin();

    bool built_ = false;
    ObjectId foliage_;
    ObjectId debris_;
    ObjectId ground_;
    std::vector<ObjectId> standing_;
    TreeArt tree_art_;
    std::vector<Shell> schedule_;
    RandomNumberGenerator seed_{SEED};
    RandomNumberGenerator line_source_;
    double elapsed_ = 0.0;
    int impact_count_ = 0;
    bool finished_ = false;
    std::vector<Shell> fire_line_;
    int64_t line_number_ = 0;
    uint32_t line_seed_ = 0;
    int line_hits_ = 0;
    double line_elapsed_ = 0.0;
    bool line_active_ = false;
    double shake_ = 0.0;
    double shake_clock_ = 0.0;
    Vector2 shake_offset_;
    Vector2 previous_shake_offset_;
    Vector2 wake_;
    Image mask_;
    std::shared_ptr<ImageTexture> mask_texture_;
    bool mask_dirty_ = false;
    int mask_uploads_ = 0;
    int reveal_frames_ = 0;
    ObjectId hud_;
    ObjectId status_;
    ObjectId pause_;
    ObjectId fire_;
    ObjectId restart_;
    ObjectId leave_;
    ObjectId network_;
};

}  // namespace qrv::flanders
