#pragma once
// The arcade march: an endless road scrolling to the left under marching columns, faster and
// faster. Every human leads one column, an officer with a revolver followed by up to ten riflemen in
// two files of five; the player steers it up and down, walks into recruits to fill it, shoots
// patrols, guards and barrels ahead, and dodges wire, shells and blasts. A column holding its officer
// and all ten men for 60 s has finished and nothing harms it any more; the trial ends when no column
// is left marching.
//
// The march lives in plain world pixels: x along the road (the columns face +x), y across it (the
// road lies between -188 and +188). The simulating copy runs `tick`; clients apply the "march"
// record and ease the road and the hazards between records. The road, the verge and the shell
// warnings draw on every copy through the march's own node.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/object_db.h"
#include "engine/core/rect2.h"
#include "engine/core/vector2.h"
#include "engine/render/node2d.h"
#include "game/trials/trial_mode.h"

namespace qrv {
class ShaderMaterial;
}
namespace qrv::combat {
class Runner;
}

namespace qrv::trials {

class FieldBattle;
class MarchArt;
class Verge;
class ArcadeMarch;

enum class HazardKind : uint8_t { WIRE = 0, BARREL = 1, PATROL = 2, SHELL = 3, GUARD_POST = 4, RECRUIT = 5 };

// The march's node in the scene (draw order -1): the per-frame update of every copy and the shell
// warnings. It holds no state of its own.
class MarchView : public Node2D {
  public:
    MarchView() : Node2D("ArcadeMarch") {}
    std::string_view get_class() const override { return "ArcadeMarch"; }
    ArcadeMarch* march = nullptr;

  protected:
    void _process(double delta) override;
    void _draw() override;
};

class ArcadeMarch : public TrialMode {
  public:
    // ---- The road and the columns ----
    static constexpr float LEADER_X = -128.0f;
    static constexpr float ROAD_EDGE = 188.0f;
    static constexpr float START_X = 655.0f;
    static constexpr float EXIT_X = -665.0f;
    static constexpr float STEP_LENGTH = 32.0f * 1.15f;
    static constexpr float COLUMN_WIDTH = 43.0f * 1.15f;
    static constexpr int RANK_LENGTH = 5;
    static constexpr float RECRUIT_SPACING = 1010.0f;
    static constexpr float FIRST_RECRUITS = 260.0f;
    static constexpr Vector2 RECRUIT_RADIUS{29.0f, 23.0f};
    static constexpr std::array<float, 7> RECRUIT_LANES = {0.0f, -100.0f, 93.0f, -48.0f, 57.0f, -118.0f, 27.0f};
    static constexpr int MAX_SOLDIERS = 10;
    static constexpr int SQUAD_SIZE = 11;
    static constexpr double MARCH_SECONDS = 60.0;
    static constexpr float PISTOL_RANGE = 600.0f;
    static constexpr double PISTOL_INTERVAL = 0.8;
    static constexpr double PISTOL_POSE_SECONDS = 0.16;
    static constexpr std::array<const char*, 3> SEAT_COLORS = {"#8ed6f7", "#ffd18a", "#d8b8f5"};
    static constexpr const char* OFFLINE_RECRUIT_COLOR = "#a5e69b";
    static constexpr float STEER_SPEED = 208.0f;
    static constexpr float STEER_LIMIT = 177.0f;
    static constexpr double REMOTE_INPUT_SECONDS = 0.45;
    static constexpr double FALLEN_SECONDS = 1.35;
    static constexpr float SEAT_SPACING = 74.0f;
    static constexpr float BASE_SPEED = 152.0f;
    static constexpr float SPEED_RAMP = 1.65f;
    static constexpr float SPEED_GAIN = 115.0f;
    static constexpr float PATROL_SPEED = 58.0f;
    static constexpr const char* ROAD_SHADER = "dev/field_tests/arcade_road";
    static constexpr const char* GERMAN_WALK = "assets/qrv/ger/ger_sold_walking.png";
    static constexpr Rect2 CAMERA_BOUNDS{-700.0f, -355.0f, 1490.0f, 650.0f};
    static constexpr Vector2 CAMERA_AT{45.0f, -30.0f};

    // ---- The hazards ----
    static constexpr double SHELL_WARNING = 1.65;
    static constexpr Vector2 SHELL_RADIUS{62.0f, 37.0f};
    static constexpr Vector2 BARREL_RADIUS{57.0f, 39.0f};
    static constexpr Vector2 GUARD_OFFSET{27.0f, -13.0f};
    static constexpr const char* GERMAN_GUARD = "assets/qrv/ger/ger_sold_stay_shoot.png";
    static constexpr double FIRST_WAVE = 0.9;
    static constexpr int LANE_SPACING = 42;
    static constexpr double SECOND_BARREL_FROM = 24.0;
    static constexpr size_t MAX_HAZARD_ROWS = 32;
    static constexpr float CONTACT_REACH = 81.0f;
    static constexpr float CONTACT_MARGIN = 9.0f;
    static constexpr float SHELL_SIZE = 128.0f;
    static constexpr float BARREL_SIZE = 110.0f;
    static constexpr double EASE_RATE = 22.0;
    static constexpr float ROAD_JUMP = 85.0f;

    // ---- Lines ----
    static constexpr const char* PICK_UP_TEXT = "Подбирайте бойцов на дороге";
    static constexpr const char* LEAD_TEXT = "Ведите отделение вверх и вниз";
    static constexpr const char* MARCH_DONE_FORMAT = "Марш завершён · %.1f с";
    static constexpr const char* COLUMN_OUT_FORMAT = "Строй выбыл · до %d бойцов · %.1f с";
    static constexpr const char* STRENGTH_FORMAT = "%d/%d бойцов + командир · %d/%d с";
    static constexpr const char* OUT_FORMAT = "Строй выбыл · до %d бойцов";

    struct Hazard {
        int64_t id = 0;
        HazardKind kind = HazardKind::WIRE;
        Vector2 at;
        Vector2 destination;
        double timer = SHELL_WARNING;
        ObjectId art;
        std::vector<Vector2> outline;
        ObjectId enemy;
        int hits_left = 2;
        int seat = -1;
    };

    struct Formation {
        ObjectId leader;
        std::vector<ObjectId> members;
        float target_y = 0.0f;
        double marched = 0.0;
        int peak = 1;
        float remote_y = 0.0f;
        double remote_time = 0.0;
        Vector2 shot_aim;
        bool shot_requested = false;
        bool shot_held = false;
        double shot_cooldown = 0.0;
    };

    // A client's copy of a column row.
    struct ColumnRow {
        int level = 0;
        int peak = 1;
        double marched = 0.0;
    };

    explicit ArcadeMarch(FieldBattle& battle);
    ~ArcadeMarch() override;

    // ---- TrialMode ----
    void build() override;
    void setup() override;
    void tick(double delta, bool started) override;
    void stop() override;
    std::string objective() const override;
    std::optional<Vector2> spawn(int seat, int count) const override;
    std::optional<Rect2> camera_bounds() const override { return CAMERA_BOUNDS; }
    std::string_view snapshot_key() const override { return "march"; }
    Variant snapshot() const override;
    void apply_snapshot(const Variant& state) override;

    // ---- Operations ----
    float speed() const;
    void set_remote_input(int seat, Vector2 movement);
    void set_remote_fire(int seat, Vector2 aim, bool held, bool tapped);
    void request_local_shot();
    void update_hud(double delta);
    // Every frame on every copy: a client's easing, then the road and the verge.
    void frame(double delta);
    void draw_warnings(CanvasItem& on) const;

    // ---- State ----
    std::vector<Formation> formations;
    std::vector<std::pair<ObjectId, double>> fallen;
    std::vector<Hazard> hazards;
    double distance = 0.0;
    double next_recruit_distance = FIRST_RECRUITS;
    int recruit_wave = 0;
    double march_clock = 0.0;
    double next_wave = FIRST_WAVE;
    int wave = 0;
    int64_t hazard_serial = 0;
    double road_target = 0.0;
    std::vector<ColumnRow> remote_state;
    float client_progress = 0.0f;
    int shown_stage = -1;
    bool stopped = false;
    // Revolver shots that went off on this copy (the operator's trace when a trial is left).
    int shots_fired = 0;

    MarchArt* march_art() const;
    Verge* verge() const;
    MarchView* view() const;
    const std::shared_ptr<ShaderMaterial>& road_material() const { return road_material_; }

    // ---- The rules, open to their tests ----
    int level(const Formation& f) const;
    bool marching(const Formation& f) const;
    combat::Runner* leader(const Formation& f) const;
    std::vector<combat::Runner*> members(const Formation& f) const;
    // The seat's column, or null.
    Formation* column(int seat);
    int local_seat() const;
    static float file_offset(int file);
    void march_pose(combat::Runner& actor, int facing) const;
    combat::Runner* add_follower(Formation& f, std::optional<Vector2> at = std::nullopt);
    void lose(Formation& f, combat::Runner& soldier);
    bool hit_members(Formation& f, const std::function<bool(Vector2)>& test);
    void move_column(Formation& f, float input, double delta);
    void serve_revolver(Formation& f, int seat, double delta);
    // A revolver shot at `aim`; false when nothing went off (aimed backward or no officer).
    bool shoot(Formation& f, Vector2 aim);
    void recruit_wave_step();
    void hazard_wave();
    Hazard* add_hazard(HazardKind kind, Vector2 point, int64_t replica = -1, int seat = -1);
    void remove_hazard(size_t index);
    void step_hazards(double delta);
    bool touches(const Hazard& h, Vector2 p) const;
    bool contact(Hazard& h);
    void blast(Vector2 at, Vector2 axes, float size);
    void flash_barrel(const Hazard& h) const;
    void end_test(double delta);

  private:
    FieldBattle& battle_;
    ObjectId view_, art_, verge_, road_;
    std::shared_ptr<ShaderMaterial> road_material_;

    Node2D* make_prop(HazardKind kind, Vector2 point, std::vector<Vector2>& outline);
    Node2D* make_recruit_marker(Vector2 point, int seat);
    void ease_client(double delta);
    void set_enemy_pose(const Hazard& h) const;
};

}  // namespace qrv::trials
