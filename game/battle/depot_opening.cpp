/*
 * Runs the captioned radio panel that opens a level and later reports on barracks and the tank. It
 * is a state machine: set_step shows a step and restarts its clock, _process ends it on time, and
 * advance picks the next one, also when Next is pressed. The port briefing goes through four
 * camera shots, a hands-on practice, a ready line and a sign-off; the Flanders one has two steps.
 * Both call bind_level first, hold the battle and freeze the hero, and their ending must undo all
 * of that. Reports that arrive while another step is showing are kept until a later step ends.
 */
#include "game/battle/depot_opening.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/render/canvas_layer.h"
#include "engine/scene/game.h"
#include "engine/scene/input_event.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/box_container.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/panel_container.h"
#include "game/shell/project_theme.h"
#include "engine/ui/style_box_flat.h"
#include "game/battle/battlefield.h"
#include "game/battle/destructible_barracks.h"
#include "game/battle/tank_boss.h"
#include "game/combat/depot_camera.h"
#include "game/combat/runner.h"
#include "game/shell/screens/platform_buttons.h"

namespace qrv::battle {

namespace {

using Step = depot_opening::Step;

// This range test and the one in is_shot depend on the order of the Step enum: a step inserted
// between MOVE and GRENADE would count as practice and also need a slot in done_.
bool is_practice(Step s) {
    return s >= Step::MOVE && s <= Step::GRENADE;
}
bool is_shot(Step s) {
    return s >= Step::TANK && s <= Step::HEROES;
}
// Turns a practice step into its slot in done_, with MOVE at 0. Check is_practice first: a step
// before MOVE would give a negative difference, which becomes a huge size_t.
size_t practice_index(Step s) {
    return size_t(int(s) - int(Step::MOVE));
}

// Eases a 0 to 1 progress so that camera moves start and stop gently: 0.25 gives 0.156, 0.5 gives
// 0.5. The clamp keeps the result at 1 once the time has run past the end of the move.
double smoothstep(double t) {
    const double p = std::clamp(t, 0.0, 1.0);
    return 3.0 * p * p - 2.0 * p * p * p;
}

// One camera shot: the offset is added to the subject's position, and both times are in seconds
// from the start of the shot. The duration includes the travel, so the TANK shot moves for 1.55 s
// and then rests for 3.45 s.
struct ShotRow {
    Step step;
    Vector2 offset;
    float zoom;
    double travel;
    double duration;
};
constexpr ShotRow SHOTS[] = {
    {Step::TANK, {-155.0f, -120.0f}, 1.05f, 1.55, 5.0},
    {Step::GUARDS, {-225.0f, -135.0f}, 1.24f, 0.85, 4.1},
    {Step::RESERVES, {12.0f, -87.0f}, 1.26f, 1.25, 5.4},
    {Step::HEROES, {55.0f, -43.0f}, 1.3f, 1.15, 3.9},
};

// A step without a row gets the first one, TANK, so the reference is valid for whatever step is
// passed.
const ShotRow& shot_row(Step s) {
    for (const ShotRow& r : SHOTS)
        if (r.step == s) return r;
    return SHOTS[0];
}

// The chevrons ahead of the start point and their strokes.
constexpr float CHEVRON_FIRST = 54.0f;
constexpr float CHEVRON_GAP = 23.0f;
constexpr float CHEVRON_SPREAD = 0.55f;
constexpr Color CHEVRON_SHADE{0.1f, 0.3f, 0.29f, 1.0f};
constexpr Color CHEVRON_LIGHT{0.59f, 0.93f, 0.79f, 1.0f};

// The radio panel's look.
constexpr float PANEL_WIDTH = 620.0f;
constexpr float PANEL_BOTTOM_GAP = 18.0f;
constexpr int32_t SPEAKER_FONT = 13;
constexpr int32_t SKIP_FONT = 12;
constexpr int32_t LINE_FONT = 16;

}  // namespace

std::string_view depot_opening::BRIEFING(Step step) {
    switch (step) {
        case Step::TANK: return "Бойцы, ваша задача — уничтожить экспериментальный танк «ЖЕЛЕЗНЫЙ КАПУТ».";
        case Step::GUARDS: return "Танк хорошо охраняется.";
        case Step::RESERVES: return "Противник подтягивает резервы из казарм. Уничтожьте их, чтобы остановить волны.";
        case Step::HEROES: return "Бойцы, выдвигайтесь. Держитесь вместе.";
        case Step::FLANDERS_FIRST:
            return "Осуществите прорыв. Захватите обе переправы и уничтожьте соединения противника в глубине обороны.";
        case Step::FLANDERS_SECOND:
            return "Уничтожьте танк за второй переправой. Разрушайте казармы, чтобы остановить подкрепления.";
        default: return {};
    }
}

namespace {

// The practice lines, each for mouse and keyboard and for touch; a variant replaces the plain line
// for a hero of its kind.
struct PracticeLine {
    // Each array holds the mouse and keyboard text at 0 and the touch text at 1. Arrays left as {}
    // hold empty views, which practice_line takes as "no variant".
    Step step;
    std::string_view plain[2];
    std::string_view rifle[2];
    std::string_view revolver[2];
    std::string_view medic[2];
};
const PracticeLine PRACTICE_LINES[] = {
    {Step::MOVE,
     {"WASD — двигайся. Идём вверх и вправо.", "Двигайся джойстиком слева. Идём вверх и вправо."},
     {},
     {},
     {}},
    {Step::ZOOM,
     {"Колесо мыши — приблизь или отдали камеру.",
      "Разведи два пальца, чтобы приблизить камеру. Сведи, чтобы отдалить."},
     {},
     {},
     {}},
    {Step::FIRE,
     {"ЛКМ — выстрел. Удерживай, чтобы дать очередь.",
      "Коснись цели, чтобы выстрелить. Удерживай палец, чтобы дать очередь."},
     {"ЛКМ — выстрел из Enfield с оптикой. После выстрела снайпер передёрнет затвор.",
      "Коснись цели, чтобы выстрелить из Enfield. Удерживай, чтобы продолжить стрельбу."},
     {"ЛКМ — одиночный выстрел из Webley.", "Коснись цели, чтобы выстрелить из Webley."},
     {}},
    {Step::GRENADE,
     {"Удерживай G для прицела. Отпусти G, чтобы бросить гранату с замаха.",
      "Потяни от кнопки «Бросок» к цели и отпусти, чтобы бросить гранату."},
     {},
     {},
     {"Удерживай G, чтобы прицелиться. Аптечка летит не дальше двух метров.",
      "Потяни от кнопки «Бросок» и отпусти. Аптечка летит не дальше двух метров."}},
};

// The first variant that fits the hero and has text wins, in the order rifle, revolver, medic. A
// medic with a rifle thus gets the rifle text for FIRE, but the medic text for GRENADE, where the
// rifle entry is empty.
std::string_view practice_line(Step step, const depot_opening::Hero& hero, int touch) {
    for (const PracticeLine& row : PRACTICE_LINES) {
        if (row.step != step) continue;
        if (hero.use_rifle && !row.rifle[touch].empty()) return row.rifle[touch];
        if (hero.use_revolver && !row.revolver[touch].empty()) return row.revolver[touch];
        if (hero.medic && !row.medic[touch].empty()) return row.medic[touch];
        return row.plain[touch];
    }
    return {};
}

}  // namespace

std::string_view depot_opening::ACTIONS(Step step, const Hero& hero) {
    return practice_line(step, hero, 0);
}

std::string_view depot_opening::TOUCH_ACTIONS(Step step, const Hero& hero) {
    return practice_line(step, hero, 1);
}

// Gives the speaker, the colour and the button text of a step. An empty button text makes set_step
// hide Next, so such a step ends by its time limit.
depot_opening::Heading depot_opening::heading(Step step) {
    switch (step) {
        case Step::TANK:
        case Step::GUARDS:
        case Step::RESERVES:
        case Step::HEROES:
        case Step::FLANDERS_FIRST: return {COMMAND, RADIO_COLOR, NEXT_TEXT};
        case Step::FLANDERS_SECOND:
        case Step::READY: return {COMMAND, RADIO_COLOR, TO_BATTLE_TEXT};
        case Step::MOVE:
        case Step::ZOOM:
        case Step::FIRE:
        case Step::GRENADE: return {PARTNER, RADIO_COLOR, NEXT_TEXT};
        case Step::BARRACKS_REPORT: return {PARTNER, RADIO_COLOR, {}};
        case Step::TANK_ALERT: return {ENEMY_COMMAND, ENEMY_RADIO_COLOR, {}};
        case Step::SIGN_OFF:
        case Step::IDLE: break;
    }
    return {COMMAND, RADIO_COLOR, {}};
}

// The flags are a service of the Game, made on first use, so a new opening node in a reloaded
// level finds what an earlier one has set.
depot_opening::RunFlags& depot_opening::run_flags(Game& game) {
    if (RunFlags* flags = game.service<RunFlags>()) return *flags;
    return *game.set_service(std::make_unique<RunFlags>());
}

depot_opening::depot_opening() {
    set_name("Opening");
}

// Builds the panel before the node enters the scene; _ready then looks the parts up again by path.
std::unique_ptr<depot_opening> depot_opening::make() {
    auto node = std::make_unique<depot_opening>();
    node->build_overlay();
    return node;
}

// Each add_child takes ownership and returns a plain pointer to the child, so the members set here
// own nothing. The node names are part of the paths used in _ready and must change together with
// them.
void depot_opening::build_overlay() {
    auto* overlay = make_child<CanvasLayer>();
    overlay->set_name("Overlay");
    overlay->set_layer(20);
    overlay->hide();

    auto radio = std::make_unique<PanelContainer>("Radio");
    radio->set_theme(shell::ProjectTheme::create());
    auto style = std::make_shared<StyleBoxFlat>(shell::ProjectTheme::PANEL, shell::ProjectTheme::PANEL_BORDER, 2, 5);
    style->set_content_margin_all(12);
    style->set_shadow_color(Color{0.0f, 0.0f, 0.0f, 0.45f});
    style->set_shadow_size(6);
    style->set_shadow_offset({0, 3});
    radio->add_theme_stylebox_override("panel", style);
    // Bottom centre of the view, growing upward with the caption.
    radio->set_anchors_preset(Control::PRESET_CENTER_BOTTOM);
    // The anchor is the bottom centre, so these offsets run from 310 left of it to 310 right of
    // it.
    radio->set_offset(SIDE_LEFT, -PANEL_WIDTH * 0.5f);
    radio->set_offset(SIDE_RIGHT, PANEL_WIDTH * 0.5f);
    radio->set_offset(SIDE_BOTTOM, -PANEL_BOTTOM_GAP);
    // Top and bottom share one offset, which gives a rectangle of no height; the content then
    // stretches it upward because of the BEGIN growth direction.
    radio->set_offset(SIDE_TOP, -PANEL_BOTTOM_GAP);
    radio->set_h_grow_direction(Control::GrowDirection::BOTH);
    radio->set_v_grow_direction(Control::GrowDirection::BEGIN);
    radio->set_mouse_filter(Control::MouseFilter::STOP);
    // Touches on the panel reach the panel, not the battlefield under it.
    radio->add_to_group("mobile_ui_barrier");
    auto* panel = overlay->add_child(std::move(radio));

    auto* stack = panel->add_child(std::make_unique<BoxContainer>(true, "Stack"));
    stack->add_theme_constant_override("separation", 6);
    auto* heading = stack->add_child(std::make_unique<BoxContainer>(false, "Heading"));
    auto* body = stack->add_child(std::make_unique<BoxContainer>(false, "Body"));
    heading->add_theme_constant_override("separation", 10);
    body->add_theme_constant_override("separation", 12);

    auto speaker = std::make_unique<Label>();
    speaker->set_name("Speaker");
    speaker->add_theme_font_size_override("font_size", SPEAKER_FONT);
    speaker->set_h_size_flags(Control::SIZE_EXPAND_FILL);
    speaker_ = heading->add_child(std::move(speaker));
    auto skip = std::make_unique<Label>(std::string(SKIP_TEXT));
    skip->set_name("Skip");
    skip->add_theme_font_size_override("font_size", SKIP_FONT);
    skip->add_theme_color_override("font_color", shell::ProjectTheme::MUTED);
    skip->set_horizontal_alignment(HorizontalAlignment::RIGHT);
    skip_ = heading->add_child(std::move(skip));

    auto line = std::make_unique<Label>();
    line->set_name("Line");
    line->add_theme_font_size_override("font_size", LINE_FONT);
    line->add_theme_color_override("font_color", shell::ProjectTheme::INK);
    line->set_autowrap_mode(AutowrapMode::WORD);
    line->set_h_size_flags(Control::SIZE_EXPAND_FILL);
    line->set_v_size_flags(Control::SIZE_SHRINK_CENTER);
    line->set_custom_minimum_size({PANEL_WIDTH - 180.0f, 0.0f});
    line_ = body->add_child(std::move(line));
    auto next = std::make_unique<Button>(std::string(NEXT_TEXT));
    next->set_name("Next");
    next->set_custom_minimum_size({96, 40});
    next->set_v_size_flags(Control::SIZE_SHRINK_END);
    next->set_default_cursor_shape(Control::CursorShape::POINTING_HAND);
    next->add_to_group("mobile_direct_button");
    next_ = body->add_child(std::move(next));
    overlay_ = overlay;
}

void depot_opening::_ready() {
    // Frames and keys stay off until a briefing or a report needs them.
    set_process(false);
    set_input(false);
    overlay_ = get_node_as<CanvasLayer>("Overlay");
    speaker_ = get_node_as<Label>("Overlay/Radio/Stack/Heading/Speaker");
    skip_ = get_node_as<Label>("Overlay/Radio/Stack/Heading/Skip");
    line_ = get_node_as<Label>("Overlay/Radio/Stack/Body/Line");
    next_ = get_node_as<Button>("Overlay/Radio/Stack/Body/Next");
    // The skip hint is of no use on touch devices, since skipping is bound to the Escape key.
    if (skip_ && shell::PlatformButtons::wants_touch(*this)) skip_->hide();
    if (next_) {
        next_->pressed.connect(this, [this] { advance(); });
        // The click that presses Next must not also fire the hero's weapon.
        next_->button_down.connect(this, [this] {
            if (combat::Runner* h = hero()) h->weapon.fire_suppressed = true;
        });
    }
}

// ---- Steps ----

void depot_opening::set_step(Step step, std::string_view line) {
    // The step changes only here, so the clock below always counts from the moment the current
    // step began.
    step_ = step;
    step_time_ = 0.0;
    const Heading h = heading(step);
    // The text is copied into a string, so a caller may pass a view of a local one, as
    // report_finished does.
    if (line_) line_->set_text(std::string(line));
    if (speaker_) {
        speaker_->set_text(std::string(h.speaker));
        speaker_->add_theme_color_override("font_color", h.color);
    }
    if (next_) {
        next_->set_visible(!h.next.empty());
        if (!h.next.empty()) next_->set_text(std::string(h.next));
    }
    // Makes the chevrons appear with MOVE and vanish on leaving it, since _draw paints nothing in
    // other steps.
    queue_redraw();
}

// The range test must come first, as it keeps other steps from indexing done_.
bool depot_opening::is_done(Step step) const {
    return is_practice(step) && done_[practice_index(step)];
}

// Called from the hero's and camera's signals, which stay connected after the practice. It only
// records the deed; practice() changes the line on a later frame.
void depot_opening::mark(Step step) {
    // Marks count only while the practice is on, in any order.
    if (is_practice(step_) && is_practice(step)) done_[practice_index(step)] = true;
}

void depot_opening::set_input(bool on) {
    input_on_ = on;
    set_process_unhandled_key_input(on);
}

// Level, hero and camera are kept as object ids and looked up at each use, so expect null from
// these three getters.
Battlefield* depot_opening::level() const {
    return Battlefield::of(ObjectDB::get_as<Node>(level_));
}
combat::Runner* depot_opening::hero() const {
    return ObjectDB::get_as<combat::Runner>(hero_);
}
combat::DepotCamera* depot_opening::camera() const {
    return ObjectDB::get_as<combat::DepotCamera>(camera_);
}

// Must run before hero(), camera() or level() is used. The hero is the first fighter, and only if
// it is a Runner; otherwise its id is left empty and the briefing goes on without one.
void depot_opening::bind_level(Battlefield& level) {
    level_ = level.battle_root().get_instance_id();
    std::vector<Node2D*> squad = level.fighters();
    combat::Runner* h = squad.empty() ? nullptr : dynamic_cast<combat::Runner*>(squad[0]);
    hero_ = h ? h->get_instance_id() : ObjectId();
    combat::DepotCamera* cam = level.camera();
    camera_ = cam ? cam->get_instance_id() : ObjectId();
}

depot_opening::Hero depot_opening::hero_kind() const {
    Hero kind;
    if (const combat::Runner* h = hero()) {
        kind.use_rifle = h->weapon.rifle();
        kind.use_revolver = h->weapon.sidearm();
        kind.medic = h->throws.medic;
    }
    return kind;
}

// ---- Port briefing ----

void depot_opening::start_opening(Battlefield& level) {
    SceneTree* tree = get_tree();
    if (!tree || !tree->game()) return;
    RunFlags& flags = run_flags(*tree->game());
    // The briefing plays once per run. The flag is set before it starts, so restarting the level
    // half-way through does not play it again.
    if (flags.seen_this_run) return;
    flags.seen_this_run = true;

    bind_level(level);
    combat::Runner* h = hero();
    combat::DepotCamera* cam = camera();
    // This point is the origin for the MOVE distance, the practice radius and the chevrons, and
    // the fallback for camera shots, so it has to be set before begin_shot.
    start_point_ = h ? h->get_global_position() : Vector2{};
    done_ = {};
    practice_time_ = 0.0;
    if (h) {
        h->weapon_fired.connect(this, [this] { mark(Step::FIRE); });
        h->grenade_thrown.connect(this, [this] { mark(Step::GRENADE); });
    }
    if (cam) cam->wheel_zoomed.connect(this, [this] { mark(Step::ZOOM); });

    // The hold outlasts the shots: the hero can move again when practice starts, but the battle is
    // held until release_into_battle.
    level.set_opening_hold(true);
    if (h) h->set_physics_process(false);
    if (cam) cam->begin_cinematic();
    // end_briefing does nothing unless this is set, and the hero would then stay frozen.
    in_shots_ = true;
    if (overlay_) overlay_->show();
    begin_shot(Step::TANK);
    set_process(true);
    set_input(true);
}

Vector2 depot_opening::tank_point() const {
    auto* l = role_of<BattleObjectives>(level());
    if (!l) return start_point_;
    if (tank_boss* t = l->tank()) return t->get_global_position();
    // A level without a tank: look at its farthest camp, else where the hero stands.
    std::vector<destructible_barracks*> camps = l->barracks();
    // Searches from the back and skips null entries, so the last camp that exists is taken.
    for (auto it = camps.rbegin(); it != camps.rend(); ++it)
        if (*it) return (*it)->get_global_position();
    return start_point_;
}

// The RESERVES shot asks for index 1. With a single camp that is out of range, so the loop below
// returns camp 0; with none, tank_point decides.
Vector2 depot_opening::barracks_point(size_t index) const {
    auto* l = role_of<BattleObjectives>(level());
    if (!l) return start_point_;
    std::vector<destructible_barracks*> camps = l->barracks();
    if (index < camps.size() && camps[index]) return camps[index]->get_global_position();
    // Fewer camps than the shot expects: the first there is, else the objective itself.
    for (destructible_barracks* b : camps)
        if (b) return b->get_global_position();
    return tank_point();
}

Vector2 depot_opening::shot_center(Step step) const {
    const Vector2 offset = shot_row(step).offset;
    switch (step) {
        case Step::TANK:
        case Step::GUARDS: return tank_point() + offset;
        case Step::RESERVES: return barracks_point(1) + offset;
        // Looks at the mean position of the fighters. Members at (0, 0), (30, 0) and (60, 30)
        // average (30, 10), and the offset makes it (85, -33). With no fighters the start point
        // stands in, which also avoids dividing by zero.
        case Step::HEROES: {
            Vector2 sum;
            int count = 0;
            if (Battlefield* l = level())
                for (Node2D* member : l->fighters())
                    if (member) {
                        sum += member->get_global_position();
                        ++count;
                    }
            return (count > 0 ? sum / float(count) : start_point_) + offset;
        }
        default: return start_point_;
    }
}

// The centre is worked out once, so the shot does not follow a subject that moves.
void depot_opening::begin_shot(Step step) {
    const ShotRow& row = shot_row(step);
    combat::DepotCamera* cam = camera();
    // Starts from where the camera is now, not from the previous shot's target, so pressing Next
    // in mid-travel causes no jump.
    shot_.origin = cam ? cam->get_position() : start_point_;
    shot_.start_zoom = cam ? cam->get_current_zoom() : row.zoom;
    shot_.center = shot_center(step);
    shot_.target_zoom = row.zoom;
    shot_.travel = row.travel;
    shot_.duration = row.duration;
    set_step(step, BRIEFING(step));
}

void depot_opening::end_briefing() {
    // Both the end of the HEROES shot and release_into_battle come here. The flag lets the first
    // call restore camera and hero and makes later ones do nothing.
    if (!in_shots_) return;
    in_shots_ = false;
    if (combat::DepotCamera* cam = camera(); cam && cam->is_cinematic()) cam->end_cinematic();
    if (combat::Runner* h = hero()) h->set_physics_process(true);
}

// Shows the first step not yet done, in this fixed order. If the player has already moved and
// fired, ZOOM comes next and then GRENADE; with all four done, READY follows.
void depot_opening::next_practice_line() {
    const bool touch = shell::PlatformButtons::wants_touch(*this);
    for (Step s : {Step::MOVE, Step::ZOOM, Step::FIRE, Step::GRENADE}) {
        if (is_done(s)) continue;
        set_step(s, touch ? TOUCH_ACTIONS(s, hero_kind()) : ACTIONS(s, hero_kind()));
        return;
    }
    set_step(Step::READY, OBJECTIVE);
}

void depot_opening::advance() {
    switch (step_) {
        case Step::TANK: begin_shot(Step::GUARDS); break;
        case Step::GUARDS: begin_shot(Step::RESERVES); break;
        case Step::RESERVES: begin_shot(Step::HEROES); break;
        case Step::HEROES:
            // The hero needs its physics back before practice, or it could not carry out the first
            // instruction.
            end_briefing();
            next_practice_line();
            break;
        case Step::MOVE:
        case Step::ZOOM:
        case Step::FIRE:
        case Step::GRENADE:
            // Next counts as having done the step; without the mark, next_practice_line would
            // choose the same line again.
            done_[practice_index(step_)] = true;
            next_practice_line();
            break;
        case Step::READY: release_into_battle(); break;
        case Step::FLANDERS_FIRST:
            // The pan starts at the camera's present place. Without a camera, origin and target
            // are equal and nothing moves.
            pan_origin_ = camera() ? camera()->get_position() : pan_target_;
            set_step(Step::FLANDERS_SECOND, BRIEFING(Step::FLANDERS_SECOND));
            break;
        case Step::FLANDERS_SECOND: end_flanders(); break;
        default: break;
    }
}

void depot_opening::practice(double delta) {
    // This clock runs over all practice lines together, unlike step_time_, which each new line
    // resets.
    practice_time_ += delta;
    combat::Runner* h = hero();
    const float away = h ? h->get_global_position().distance_to(start_point_) : 0.0f;
    if (away >= MOVE_DONE_DISTANCE) done_[practice_index(Step::MOVE)] = true;
    // Practice ends early when the total time is up or the hero strays beyond the radius, whatever
    // is still undone.
    if (practice_time_ >= PRACTICE_LIMIT || away > PRACTICE_RADIUS) {
        release_into_battle();
        return;
    }
    // A line stays up for a minimum time even if its task is done at once, so that it can be read.
    if (step_time_ >= PRACTICE_MIN_SHOWN && is_done(step_)) next_practice_line();
    queue_redraw();
}

// May be called from a shot, the practice or READY, hence end_briefing first. Processing stays on
// because SIGN_OFF has to time out into report_finished, which shows any waiting report.
void depot_opening::release_into_battle() {
    end_briefing();
    if (Battlefield* l = level()) l->set_opening_hold(false);
    if (skip_) skip_->hide();
    set_input(false);
    set_step(Step::SIGN_OFF, OBJECTIVE);
}

// ---- Flanders briefing ----

void depot_opening::start_flanders(Battlefield& level, Vector2 first, Vector2 second) {
    SceneTree* tree = get_tree();
    if (!tree || !tree->game()) return;
    RunFlags& flags = run_flags(*tree->game());
    if (flags.flanders_seen) return;
    flags.flanders_seen = true;

    bind_level(level);
    combat::Runner* h = hero();
    combat::DepotCamera* cam = camera();

    level.set_opening_hold(true);
    if (h) h->set_physics_process(false);
    if (cam) {
        cam->begin_cinematic();
        cam->show_cinematic(first, FLANDERS_ZOOM);
    }
    in_shots_ = true;
    // FLANDERS_FIRST is not a shot, so _process leaves the camera resting on the first point until
    // the second step pans away.
    pan_origin_ = first;
    pan_target_ = second;
    if (overlay_) overlay_->show();
    set_step(Step::FLANDERS_FIRST, BRIEFING(Step::FLANDERS_FIRST));
    set_process(true);
    set_input(true);
}

void depot_opening::end_flanders() {
    end_briefing();
    if (Battlefield* l = level()) l->set_opening_hold(false);
    set_step(Step::IDLE, {});
    if (overlay_) overlay_->hide();
    set_process(false);
    set_input(false);
    // Has to follow the switching off above, since show_report turns the overlay and processing on
    // again.
    if (pending_tank_alert_) {
        pending_tank_alert_ = false;
        show_report(Step::TANK_ALERT, TANK_ATTACKED);
    }
}

// ---- Reports ----

void depot_opening::announce_barracks_destroyed(int remaining) {
    const std::string_view line = remaining == 0 ? LAST_BARRACKS_DOWN : BARRACKS_DOWN;
    // A new report replaces a barracks report on screen and restarts its time. During other steps
    // it waits in a single string, so only the latest one is kept.
    if (step_ == Step::IDLE || step_ == Step::BARRACKS_REPORT)
        show_report(Step::BARRACKS_REPORT, line);
    else
        pending_barracks_report_ = std::string(line);
}

void depot_opening::announce_tank_attack() {
    // The alert may cut off a barracks report, which is not resumed. Otherwise a flag remembers
    // it, so several attacks in the meantime give one alert.
    if (step_ == Step::IDLE || step_ == Step::BARRACKS_REPORT) {
        pending_tank_alert_ = false;
        show_report(Step::TANK_ALERT, TANK_ATTACKED);
    } else {
        pending_tank_alert_ = true;
    }
}

void depot_opening::show_report(Step step, std::string_view line) {
    if (skip_) skip_->hide();
    if (overlay_) overlay_->show();
    set_step(step, line);
    // Without processing the report would never time out.
    set_process(true);
}

void depot_opening::report_finished() {
    set_step(Step::IDLE, {});
    // The tank alert goes before a waiting barracks report, which stays stored and gets its turn
    // when the alert has finished.
    if (pending_tank_alert_) {
        pending_tank_alert_ = false;
        show_report(Step::TANK_ALERT, TANK_ATTACKED);
    } else if (!pending_barracks_report_.empty()) {
        std::string line = std::move(pending_barracks_report_);
        // A moved-from string has no guaranteed content, so it is cleared to keep the empty test
        // above reliable.
        pending_barracks_report_.clear();
        show_report(Step::BARRACKS_REPORT, line);
    } else {
        if (overlay_) overlay_->hide();
        set_process(false);
    }
}

// ---- Frame ----

void depot_opening::_process(double delta) {
    // A NaN added to the clock would stay there and make every time comparison false, so no step
    // would end by itself.
    if (!std::isfinite(delta) || delta < 0.0) return;
    step_time_ += delta;
    if (is_shot(step_)) {
        // A travel of zero counts as finished, which avoids the division. Halfway through the
        // travel p is 0.5, so position and zoom are both midway.
        const float p = float(smoothstep(shot_.travel > 0.0 ? step_time_ / shot_.travel : 1.0));
        if (combat::DepotCamera* cam = camera())
            cam->show_cinematic(shot_.origin.lerp(shot_.center, p),
                                shot_.start_zoom + (shot_.target_zoom - shot_.start_zoom) * p);
        if (step_time_ >= shot_.duration) advance();
        return;
    }
    if (is_practice(step_)) {
        practice(delta);
        return;
    }
    switch (step_) {
        case Step::READY:
            if (step_time_ >= READY_TIME) release_into_battle();
            break;
        case Step::FLANDERS_FIRST:
            if (step_time_ >= FLANDERS_FIRST_TIME) advance();
            break;
        case Step::FLANDERS_SECOND: {
            const float p = float(smoothstep(step_time_ / FLANDERS_PAN_TIME));
            if (combat::DepotCamera* cam = camera()) cam->show_cinematic(pan_origin_.lerp(pan_target_, p), FLANDERS_ZOOM);
            if (step_time_ >= FLANDERS_SECOND_TIME) end_flanders();
            break;
        }
        case Step::SIGN_OFF:
            if (step_time_ >= SIGN_OFF_TIME) report_finished();
            break;
        case Step::BARRACKS_REPORT:
            if (step_time_ >= BARRACKS_REPORT_TIME) report_finished();
            break;
        case Step::TANK_ALERT:
            if (step_time_ >= TANK_ALERT_TIME) report_finished();
            break;
        default: break;
    }
}

// Paints two pulsing arrowheads ahead of the start point, 54 and 77 steps of FORWARD away. The
// points are converted with to_local because the start point is global while drawing is local.
void depot_opening::_draw() {
    if (step_ != Step::MOVE) return;
    const Vector2 f = FORWARD;
    const Vector2 a = f.orthogonal() * CHEVRON_SPREAD;
    for (int i = 0; i < 2; ++i) {
        const Vector2 c = to_local(start_point_ + f * (CHEVRON_FIRST + CHEVRON_GAP * float(i)));
        const Vector2 points[] = {c - f * 8.0f - a * 14.0f, c + f * 8.0f, c - f * 8.0f + a * 14.0f};
        // The opacity swings between 0.32 and 0.78. The second chevron trails the first by one
        // radian, 0.2 s at this speed, so the pulse seems to run forward.
        const float pulse = 0.55f + 0.23f * std::sin(5.0f * float(step_time_) - float(i));
        Color shade = CHEVRON_SHADE;
        shade.a = 0.8f * pulse;
        Color light = CHEVRON_LIGHT;
        light.a = pulse;
        // The wide dark stroke goes first so that it remains visible as an outline around the thin
        // light one.
        draw_polyline(points, shade, 5.0f, true);
        draw_polyline(points, light, 2.3f, true);
    }
}

// A fresh press of Escape ends the whole briefing, not just the current step. In Flanders it
// closes the panel at once; at the port the sign-off line still follows.
void depot_opening::_unhandled_key_input(InputEvent& event) {
    if (!input_on_) return;
    auto* key = dynamic_cast<InputEventKey*>(&event);
    if (!key || !key->is_pressed() || key->is_echo() || key->physical_keycode != Key::ESCAPE) return;
    if (step_ == Step::FLANDERS_FIRST || step_ == Step::FLANDERS_SECOND)
        end_flanders();
    else
        release_into_battle();
    if (SceneTree* tree = get_tree()) tree->set_input_as_handled();
}

}  // namespace qrv::battle
