#pragma once
// The root of the two Flanders campaign maps. It keeps the campaign level's squad, lives, result
// screen, restart, waves and replication and changes the rest: the world is the Flanders model
// built in code (two rivers with footbridges, the road, fields and trees), the defences, the four
// barracks camps and the tank position are placed here, soldiers wade through the rivers, and the
// waves do not start with the first shot: two alarms, raised by crossing the rivers or by
// attacking the guards or the tank, each open a pair of barracks. An objective line at the top of
// the screen tells the current task; online it reaches the clients in the campaign record.
//
// Map layout in landscape cells (u along the road toward the tank, v across it): every placement is
// a cell turned into a world point by `Landscape::project`; a roadside cell sits on the campaign
// road's centre line moved across by an offset.
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/vector2.h"
#include "game/battle/defense.h"
#include "game/battle/depot.h"

namespace qrv {
class Label;
}  // namespace qrv

namespace qrv::combat {
class SandbagCover;
}

namespace qrv::battle {
class destructible_barracks;
}

namespace qrv::flanders {

class Foliage;
class Wading;

class flanders_battle : public battle::depot, public battle::CampaignRecord {
  public:
    static constexpr std::array<double, 2> CAMP_U = {22.0, 56.6};
    static constexpr std::array<double, 2> FRONT_U = {4.65, 34.7};
    static constexpr double TANK_U = 62.7;
    static constexpr double SPAWN_U = -18.2;
    static constexpr std::array<std::array<double, 2>, 4> WIRE_RUNS = {
        {{-18.4, -9.6}, {-7.0, -1.26}, {2.1, 8.7}, {11.4, 18.5}}};
    static constexpr double ALERT_TIME = 3.5;
    static constexpr std::array<const char*, 4> BARRACKS = {"props/barracks_field", "props/barracks_brick",
                                                            "props/barracks_iron", "props/barracks_field"};
    static constexpr const char* NARROW_WIRE = "props/barbed_wire_1x5";
    static constexpr const char* WIDE_WIRE = "props/barbed_wire_3x5";
    static constexpr const char* POST = "props/sandbag_cover_2x1";
    static constexpr const char* CRATES = "props/crates";
    static constexpr const char* BARREL = "props/explosive_barrel";

    // The v cells one wire section covers.
    static constexpr double SECTION_CELLS = 5.0;
    // How far a post's station moves along u from the post (across-road posts).
    static constexpr double STATION_STEP = 0.77;
    // A human counts as across a river this far past its far bank; the second alarm goes off this
    // far short of the second crossing.
    static constexpr double CROSSING_MARGIN = 0.35;
    static constexpr double SECOND_ALARM_LEAD = 5.25;
    static constexpr Vector2 BRIEFING_OFFSET{24.0f, -36.0f};
    static constexpr double BRIEFING_LEAD = 1.6;
    static constexpr Rect2 CAMERA_BOUNDS{-2250.0f, -1180.0f, 5950.0f, 3200.0f};
    static constexpr float PATH_INSET = 8.0f;
    static constexpr float CELL_LAYOUT = 40.0f;
    static constexpr float WALK_CLEARANCE = 9.0f;
    static constexpr float STEP_CLEARANCE = 8.0f;
    static constexpr size_t ROUTE_LOOKAHEAD = 7;
    static constexpr double WAKE_RATE = 6.5;
    static constexpr float WAKE_JUMP = 180.0f;

    static constexpr std::string_view FIRST_CROSSING = "Захватите первую переправу";
    static constexpr std::string_view SECOND_CROSSING = "Захватите вторую переправу";
    static constexpr std::string_view DESTROY_TANK = "Уничтожьте танк";
    static constexpr std::string_view ALARM_LINE = "%s%s  ·  Казармы %d/%d";
    static constexpr std::string_view ALARM_PREFIX = "Тревога!  ·  ";
    static constexpr std::string_view MAP_PREFIX = "Поля Фландрии  ·  ";
    static constexpr std::string_view TANK_DESTROYED = "Вражеский танк уничтожен";
    static constexpr std::string_view FIELDS_CLEARED = "Поля Фландрии пройдены";
    static constexpr const char* OBJECTIVE_LABEL = "Objective/Top/Panel/Text";

    flanders_battle();
    ~flanders_battle() override;
    std::string_view get_class() const override { return "flanders_battle"; }

    // A roadside cell: the campaign road's centre at u, moved across by offset cells.
    static Vector2 roadside(double u, double offset = 0.0);
    // The world point of a cell.
    static Vector2 at_cell(Vector2 cell);
    // The clearings of the wire strips and the camp areas, in cells (u, v, width, height).
    static std::vector<Rect2> clearings();

    // ---- Per-level state ----
    Foliage* plants = nullptr;
    Wading* wading = nullptr;
    Vector2 grass_wake;
    std::vector<combat::SandbagCover*> bridge_posts;
    std::vector<battle::destructible_barracks*> active_camps;
    int crossings_taken = 0;
    std::array<bool, 2> alarms{false, false};
    double alert_left = 0.0;
    Label* objective = nullptr;

    // ---- Operations it adds ----
    void raise_alarm(int index);
    void update_objective();
    Variant campaign_snapshot() override;
    void apply_campaign_snapshot(const Variant& data) override;

    // ---- Operations of the campaign level it replaces ----
    void place_sentries() override;
    combat::Rifleman* register_opponent(std::unique_ptr<combat::Rifleman> rifleman) override;
    std::vector<battle::destructible_barracks*> wave_barracks() override;
    void update_battle(double delta) override;
    void on_barracks_demolished(Vector2 center) override;
    void on_tank_attacked() override;
    void check_victory() override;
    Rect2 path_bounds() const override;
    Vector2 rear_waypoint(Vector2 from, Vector2 to, Vector2 player, bool rear = true) override;
    void add_boundaries() override {}
    void add_water_barriers() override {}
    void add_prop_footprints() override {}
    void place_emplacements() override {}
    void shuffle_emplacements() override {}
    void place_square_guards() override {}
    void start_combat() override {}

    // The grass wake's frame (called from _process; tests call it directly).
    void update_grass_wake(double delta);

  protected:
    void setup() override;
    void _process(double delta) override;
    void _exit_tree() override;

  private:
    void build_world();
    void place_defences();
    void place_camps();
    combat::SandbagCover* add_post(Vector2 cell, bool across_road);
    void add_mortar_nest(Vector2 cell);
    void add_wire_section(const char* scene, double u, double centre);
    battle::Defense* add_crew(Vector2 at, battle::Defense::Weapon weapon);
    Node2D* add_prop(const char* scene, Vector2 at, bool mirrored = false, Node* parent = nullptr);
    void configure_squad();

    Vector2 start_point_;
};

}  // namespace qrv::flanders
