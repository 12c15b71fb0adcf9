#pragma once
// The zombie attack: one to three fighters on the Flanders meadow with one river against an
// endless stream of zombies. Built on the shading lab's field screen (its fighter set-up, model
// art, precise aim, hit marker, wake and camera); it replaces the lab's world, art, heading,
// controls and way back. Only the peer that simulates (the solo player, the host) runs the clock,
// the waves, the spawning and the supply rules; `ZombieWaves` gives the rules it asks.
//
// Each kill adds a coin to the squad's pool; the spade strikes when it is the active weapon; the
// battle ends when every fighter is down, with the wave reached and the time survived.
#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object_db.h"
#include "engine/core/random_number_generator.h"
#include "engine/core/rect2.h"
#include "engine/core/vector2.h"
#include "game/battle/battle_round.h"
#include "game/battle/battlefield.h"
#include "game/shell/scene_ids.h"
#include "game/zombies/flanders_style_lab.h"
#include "game/zombies/supply.h"

namespace qrv {
class CanvasLayer;
class Label;
class PanelContainer;
class StyleBoxFlat;
}  // namespace qrv

namespace qrv::models {
class zombie_player_art;
}

namespace qrv::zombies {

class Shop;
class Zombie;
class zombie_network;

class zombie_attack : public flanders_style_lab, public battle::Battlefield, public SupplyField {
  public:
    static constexpr std::string_view SCENE_ID = shell::scene_ids::ZOMBIE_ATTACK;
    static constexpr Vector2 START{18.0f, -6.0f};
    static constexpr Vector2 HEADING_CELL{12.9f, -7.4f};
    static constexpr float RUN_SPEED_FACTOR = 1.08f;
    static constexpr float SEAT_SPACING = 42.0f;
    static constexpr Rect2 WHEAT_FIELDS[2] = {{{2.9f, -2.1f}, {21.5f, 18.8f}}, {{-23.5f, -2.1f}, {21.5f, 18.8f}}};
    static constexpr Rect2 ROADSIDE_MEADOW{{-31.0f, -24.0f}, {62.0f, 26.3f}};
    // The spade: its reach, the cone's least cosine, and the time from the swing to the blow.
    static constexpr float SPADE_REACH = 75.0f;
    static constexpr float SPADE_CONE = 0.56f;
    static constexpr double SPADE_CONTACT = 0.16;
    static constexpr Vector2 AIM_LIFT{0.0f, 35.0f};
    // What a spawn site must be free of, and what stops the spade's blow.
    static constexpr uint32_t SITE_BLOCKERS = 1 | 4 | 32 | 64;
    static constexpr uint32_t BLOW_BLOCKERS = 1 | 32 | 64;
    static constexpr double HIT_SOUND_GAP = 0.065;
    static constexpr float HIT_SOUND_DB = -18.5f;
    static constexpr double IMPACT_TIME = 0.23;
    static constexpr float OWN_REPORT_DB = -14.0f;
    static constexpr float OTHER_REPORT_DB = -15.5f;
    static constexpr float REPORT_NEAR = 270.0f;
    static constexpr float REPORT_FAR = 610.0f;
    static constexpr size_t MAX_WEAPON_AUDIO = 48;
    // The result card keeps clear of the downed fighter's figure (this tall above its feet, world
    // px) by this much on screen, so the fall shows beside the card rather than under it.
    static constexpr float FIGURE_HEIGHT = 80.0f;
    static constexpr float RESULT_CLEARANCE = 16.0f;
    static constexpr int HUD_LAYER = 9;
    static constexpr int RESULT_LAYER = 10;

    static constexpr const char* RESTART = "Заново";
    static constexpr const char* LEAVE = "Выйти";
    static constexpr const char* SQUAD_FELL = "Отряд погиб";
    static constexpr const char* SURROUNDED = "Вас окружили";
    static constexpr const char* RESULT_FORMAT = "Волна %d · %d:%02d";
    static constexpr const char* CARD_TIP = "До следующей волны";
    // The user argument that sets `zombie_beside` to BESIDE.
    static constexpr std::string_view BESIDE_ARG = "--zombie-beside";
    static constexpr Vector2 BESIDE{55.0f, 0.0f};

    zombie_attack();
    ~zombie_attack() override;
    std::string_view get_class() const override { return "zombie_attack"; }

    static std::unique_ptr<zombie_attack> make();
    static void register_scene(SceneRegistry& registry);

    // ---- Battlefield ----
    Node2D& battle_root() override { return *this; }
    void set_opening_hold(bool hold) override;
    combat::GunEffects* gun_effects() override { return flanders_style_lab::gun_effects(); }
    bool battle_finished() const override { return round_.finished(); }
    combat::Runner* local_fighter() override { return runner(); }
    std::vector<Node2D*> fighters() override;
    combat::DepotCamera* camera() override { return flanders_style_lab::camera(); }
    void restart_battle() override;

    // ---- SupplyField ----
    bool opening_hold() const override { return round_.held(); }
    Node2D* fighter(int seat) const override;
    double elapsed() const override { return elapsed_; }
    double water_depth(Vector2 world) const override;
    std::vector<Zombie*> zombies() const override;
    combat::GunEffects* gun_effects() const override { return flanders_style_lab::gun_effects(); }
    Node2D* scene() const override { return const_cast<zombie_attack*>(this); }
    void dress(int seat, int64_t weapon, bool grenade) override;

    // A setting of the level: one zombie set down at this offset from the local fighter at the
    // start, within the spade's reach on the screen's right, so a first kill needs no hunt (the
    // real-window check's); none by default.
    std::optional<Vector2> zombie_beside;

    // ---- State ----
    battle::BattleRound& round() { return round_; }
    Supply& supply() { return supply_; }
    Shop* shop() const;
    RandomNumberGenerator& random() { return *random_; }
    int64_t wave = 1;
    double spawn_left = 0.9;
    int64_t next_zombie = 0;
    std::vector<int> spawn_angles;
    std::vector<Vector2> spawn_sites, edge_sites;
    std::map<ObjectId, Rect2> peer_views;
    std::vector<int64_t> shot_counts;
    std::vector<std::pair<int64_t, Vector2>> headshots;
    double hit_audio_clock = 0.0;
    double impact_age = 0.0;
    Vector2 impact_angle{1.0f, 0.0f};
    int64_t impact_count = 0;
    struct Report {
        int seat;
        int64_t weapon;
        Vector2 at;
        float pitch;
    };
    std::vector<Report> weapon_audio;
    // The sounds of the last report, for tests: path and gain.
    std::vector<std::pair<std::string, float>> last_report;

    Zombie* zombie(int64_t id) const;
    const std::map<int64_t, ObjectId>& zombie_ids() const { return zombies_; }
    // Takes the body out of `zombies` at once and frees it: a snapshot that lists the id again
    // makes a new replica.
    void free_zombie(int64_t id);
    models::zombie_player_art* art_of(int seat) const;
    // The replication, online; null solo.
    zombie_network* network() const;
    // A client takes the host's running time.
    void set_elapsed(double seconds) { elapsed_ = std::max(0.0, seconds); }
    // The sounds a client plays by their path as the host names them: the hits on zombies.
    static bool in_audio_catalog(std::string_view path);
    Vector2 impact_position() const;
    int seat_of(const Node* fighter) const;
    Vector2 spawn_position(int seat, int seats) const;
    double terrain_speed(Vector2 at) const;

    // ---- Waves and spawning ----
    void set_wave(int64_t number);
    double spawn_interval() const;
    bool spawn_zombie();
    Zombie* add_zombie(int64_t id, Vector2 position, Node2D* target);
    void forget_zombie(int64_t id);
    Rect2 camera_view() const;
    void report_view(Node2D& fighter, const Rect2& view);
    std::vector<Rect2> spawn_views() const;

    // ---- Fights ----
    void on_fighter_down();
    void finish();
    void on_strike(Vector2 at, Vector2 direction);
    void show_strike(Vector2 at, Vector2 direction);
    void on_shot(int seat);
    void play_weapon_report(int seat, int64_t weapon, Vector2 at, float pitch);
    void on_zombie_hit(Vector2 at, bool lethal);
    bool shovel_attack(Vector2 target, bool moving, int seat);
    void shovel_contact(int seat, Vector2 direction);

    // ---- Supply input ----
    bool blocks_shooting() const;
    void update_supply_input();
    void select_offer(int64_t id);
    void change_weapon(int64_t slot);
    bool request_supply(std::string_view action, int64_t id, Vector2 at = {}, bool turned = false);
    void close_supply_panel();
    int64_t build_order = -1;
    bool build_turned = false;
    void cancel_build();
    void place_order(Vector2 at);
    void rotate_build();
    // The preview's outline at the local aim and whether the building may stand there; none
    // without a pending order.
    std::optional<std::pair<std::array<Vector2, 4>, bool>> preview_outline() const;

    // ---- HUD ----
    PanelContainer* wave_card() const;
    Label* wave_display() const;
    CanvasLayer* result_screen() const;
    Label* result_display() const;
    Label* result_details() const;
    // The card of the result screen (inside its full-screen shade).
    PanelContainer* result_card() const;
    std::shared_ptr<StyleBoxFlat> hud_style() const;

    // ---- Replaced lab operations ----
    std::unique_ptr<models::flanders_rifle_art> make_soldier_art() override;
    Vector2 initial_heading() override;
    void build_world() override;
    bool can_aim() override;
    void on_headshot(Vector2 at, Node* shooter) override;
    void build_controls() override;
    void back_to_sandbox() override;

  protected:
    void _ready() override;
    void _process(double delta) override;
    void _physics_process(double delta) override;
    void _input(InputEvent& event) override;
    void _exit_tree() override;

  private:
    void set_up_seats();
    void route_other_triggers(double delta);
    void place_wave_card();
    void redraw_preview();
    void build_results();
    void place_result_card();
    bool site_free(Vector2 at) const;
    bool ray_clear(Vector2 from, Vector2 to, uint32_t mask) const;

    battle::BattleRound round_;
    Supply supply_;
    std::shared_ptr<RandomNumberGenerator> random_;
    // The fighters by seat, shared with the zombies for their target search.
    std::shared_ptr<std::vector<ObjectId>> fighter_ids_ = std::make_shared<std::vector<ObjectId>>();
    std::vector<ObjectId> appearances_;
    std::map<int64_t, ObjectId> zombies_;
    double elapsed_ = 0.0;
    int64_t kills_ = 0;
    struct Blow {
        int seat;
        Vector2 direction;
        double left;
    };
    std::vector<Blow> blows_;
    std::string card_text_;
    ObjectId impact_, preview_, hud_, card_, card_label_, shop_, result_, result_centre_, result_card_,
        result_title_, result_details_;
};

}  // namespace qrv::zombies
