/*
 * Builds a straight road from a table of weapon classes and drives one fighter along it, one
 * animation per section. The table is flattened into a list in which index times LENGTH is a
 * section's place on the road, so marks, signs, supplies, walking speed and the step all agree on
 * where it lies. Setup runs once and ends in a restart; after that each physics step finds the
 * section under the fighter, re-equips it when needed and writes its remote input. The trail has
 * to step before the fighter, or the fighter would act on the previous step's input.
 */
#include "game/labs/animation_trail.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/physics/collision_object2d.h"
#include "engine/render/camera2d.h"
#include "engine/render/canvas_layer.h"
#include "engine/render/polygon2d.h"
#include "engine/render/shader_material.h"
#include "engine/render/sprite2d.h"
#include "engine/render/viewport.h"
#include "engine/scene/game.h"
#include "engine/scene/input_event.h"
#include "engine/scene/scene_registry.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/box_container.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/panel_container.h"
#include "engine/ui/progress_bar.h"
#include "game/shell/project_theme.h"
#include "engine/ui/style_box_flat.h"
#include "game/combat/gun_effects.h"
#include "game/combat/runner.h"
#include "game/flanders/flanders_shaders.h"
#include "game/rig/attachment.h"
#include "game/rig/rig_pictures.h"
#include "game/shell/core/relay.h"
#include "game/trials/arcade_march.h"
#include "game/trials/verge.h"

namespace qrv::labs {

using combat::Runner;
using shell::Relay;

namespace {

constexpr const char* CRATES = "props/crates";

// A signpost: a post with a board above it, the class heading (when it starts one) in the accent
// colour at the top and the section's label below.
class Signpost : public Node2D {
  public:
    Signpost(std::string heading, std::string label)
        : Node2D("Sign"), heading_(std::move(heading)), label_(std::move(label)) {}

  protected:
    // The origin lies near the top of the post, which runs from y -6 down to 40; the board stands
    // on y -6 and grows upwards. Without a font nothing is drawn, the post included.
    void _draw() override {
        FontRef font = shell::ProjectTheme::font_of(*this);
        if (!font) return;
        const float heading_w = heading_.empty() ? 0.0f : font->get_string_size(heading_, 13).x;
        const float label_w = font->get_string_size(label_, 17).x;
        // The wider text sets the board: a heading 90 wide over a label 130 wide gives 152, which
        // leaves 11 on each side.
        const float width = std::max(heading_w, label_w) + 22.0f;
        // A heading adds 17 to the height, the same 17 by which y moves down after the heading is
        // drawn.
        const float height = heading_.empty() ? 35.0f : 52.0f;
        const Color wood = Color::html("#5b4431"), dark = Color::html("#33261b"), board = Color::html("#7a5d40");
        draw_rect({-2.0f, -6.0f, 4.0f, 46.0f}, wood);
        const Rect2 b{-width * 0.5f, -6.0f - height, width, height};
        draw_rect(b.grow(1.0f), dark);
        draw_rect(b, board);
        float y = b.position.y + 6.0f;
        if (!heading_.empty()) {
            draw_string(font, {b.position.x, y + 13.0f}, heading_, HorizontalAlignment::CENTER, width, 13,
                        shell::ProjectTheme::TITLE);
            y += 17.0f;
        }
        draw_string(font, {b.position.x, y + 17.0f}, label_, HorizontalAlignment::CENTER, width, 17, shell::ProjectTheme::INK);
    }

  private:
    std::string heading_, label_;
};

// The dashed marks across the road at every section's start and at the finish.
class SectionMarks : public Node2D {
  public:
    std::vector<std::pair<float, bool>> marks;  // x, lighter (a class's start or the finish)

  protected:
    void _draw() override {
        for (const auto& [x, light] : marks) {
            const Color c = Color::html(light ? AnimationTrail::CLASS_MARK : AnimationTrail::SECTION_MARK);
            // Nine dashes of 7 with gaps of 8 cover the road from y -57 to 70.
            for (int i = 0; i < 9; ++i) {
                const float y = -57.0f + 15.0f * float(i);
                draw_rect({x - 1.0f, y, 2.0f, 7.0f}, c);
            }
        }
    }
};

// Turns a crate into scenery: with no layer and no mask it neither blocks nor detects bodies.
// "AimTarget" is a collision object of its own, so it has to be cleared separately.
void clear_collisions(Node& node) {
    if (auto* body = dynamic_cast<CollisionObject2D*>(&node)) {
        body->set_collision_layer(0);
        body->set_collision_mask(0);
    }
    if (auto* aim = node.get_node_as<CollisionObject2D>("AimTarget")) aim->set_collision_layer(0);
}

}  // namespace

// ------------------------------------------------------------------------------------------------
// The table

const std::vector<AnimationTrail::Class>& AnimationTrail::classes() {
    // Built on the first call and shared from then on; the string views point at literals, so they
    // stay valid. An empty item means the role's own weapon. "medkit" and "tea" are compared by
    // name in build_sections and change_section, so renaming them here alone would break the role
    // or the cup.
    static const std::vector<Class> table = {
        {"Без оружия",
         Relay::UNARMED_ROLE,
         "",
         {{"", "Стойка", Action::IDLE}, {"", "Ходьба", Action::WALK}, {"", "Бег", Action::RUN}}},
        {"Винтовки",
         1,
         "enfield_scoped",
         {{"", "Стойка", Action::IDLE},
          {"", "Бег", Action::RUN},
          {"", "Выстрел на бегу", Action::FIRE_ONCE},
          {"", "Непрерывная стрельба", Action::FIRE}}},
        {"Ручные пулемёты",
         0,
         "lewis",
         {{"", "Стойка", Action::IDLE}, {"", "Бег", Action::RUN}, {"", "Очередь на бегу", Action::FIRE}}},
        {"Пистолеты и револьверы",
         Relay::MEDIC_ROLE,
         "webley",
         {{"", "Стойка", Action::IDLE}, {"", "Бег", Action::RUN}, {"", "Непрерывная стрельба", Action::FIRE}}},
        {"Метательные предметы",
         0,
         "grenade",
         {{"grenade", "Бросок гранаты на бегу", Action::THROW}, {"medkit", "Бросок аптечки на бегу", Action::THROW}}},
        {"Инструменты и предметы",
         Relay::UNARMED_ROLE,
         "tea",
         {{"tea", "Стойка с кружкой", Action::IDLE}, {"tea", "Бег с кружкой", Action::RUN}}},
    };
    return table;
}

// The order of the result is the order along the road. The throwing class, for example, yields two
// sections: the grenade with role 0, a heading on its sign and a grenade on the crate, then the
// medkit with MEDIC_ROLE, no heading and a medkit on the crate.
std::vector<AnimationTrail::Section> AnimationTrail::build_sections() {
    std::vector<Section> out;
    for (const Class& c : classes()) {
        for (size_t r = 0; r < c.rows.size(); ++r) {
            const Row& row = c.rows[r];
            Section s;
            s.heading = std::string(c.heading);
            // The medkit row overrides its class's loadout, because the step picks the throwing
            // distance by whether the thrower is a medic.
            s.role = row.item == "medkit" ? Relay::MEDIC_ROLE : c.loadout;
            s.label = std::string(row.label);
            s.action = row.action;
            s.item = std::string(row.item);
            s.starts_class = r == 0;
            // A supply stands only where the equipment changes: at a class's first section, and at
            // the medkit, which comes second in its class. The unarmed class has none.
            s.supply = row.item == "medkit" ? "medkit" : r == 0 ? std::string(c.supply) : "";
            out.push_back(std::move(s));
        }
    }
    return out;
}

// ------------------------------------------------------------------------------------------------
// The scene

AnimationTrail::AnimationTrail() : Node2D("AnimationTrail") {}
AnimationTrail::~AnimationTrail() = default;

// Only the fixed skeleton is made here; the road, signs and panel wait for _ready, since they need
// the section list and the scene tree. The accessors below look these nodes up by path, so the
// names must stay as they are.
std::unique_ptr<AnimationTrail> AnimationTrail::make() {
    auto root = std::make_unique<AnimationTrail>();
    auto* world = root->make_child<Node2D>("World");
    // Signs and crates join the fighter under this node, so they are drawn in front of or behind
    // it according to their y.
    world->set_y_sort_enabled(true);
    world->add_child(Runner::make());
    auto* fx = world->make_child<combat::GunEffects>();
    fx->set_name("GunEffects");
    fx->set_z_index(3);
    root->make_child<Camera2D>("Camera2D");
    root->make_child<CanvasLayer>("Hud");
    return root;
}

Runner* AnimationTrail::runner() const {
    return get_node_as<Runner>("World/Runner");
}

combat::GunEffects* AnimationTrail::effects() const {
    return get_node_as<combat::GunEffects>("World/GunEffects");
}

Camera2D* AnimationTrail::camera() const {
    return get_node_as<Camera2D>("Camera2D");
}

// The nodes built in _ready are kept as ids and looked up on each call, so callers test for null
// instead of holding a pointer to a node that may be gone.
Label* AnimationTrail::heading_label() const {
    return ObjectDB::get_as<Label>(heading_);
}

Label* AnimationTrail::section_label() const {
    return ObjectDB::get_as<Label>(label_);
}

ProgressBar* AnimationTrail::progress() const {
    return ObjectDB::get_as<ProgressBar>(progress_);
}

Button* AnimationTrail::auto_button() const {
    return ObjectDB::get_as<Button>(auto_);
}

trials::Verge* AnimationTrail::verge() const {
    return ObjectDB::get_as<trials::Verge>(verge_);
}

// The flag keeps a second _ready from building everything twice. The sections come first because
// end_x(), used by the road, the marks and the progress bar, is computed from their number.
void AnimationTrail::_ready() {
    if (built_) return;
    built_ = true;
    sections = build_sections();
    build_ground();
    build_marks();
    build_hud();
    setup_fighter();
    if (SceneTree* tree = get_tree())
        if (Game* game = tree->game()) {
            const std::vector<std::string>& args = game->get_args();
            exit_at_finish = std::find(args.begin(), args.end(), "--quit-at-finish") != args.end();
            // Placed after build_hud so the button shows as pressed, and before restart, which
            // leaves the automatic flag alone.
            if (std::find(args.begin(), args.end(), "--auto") != args.end()) set_automatic(true);
        }
    if (Camera2D* cam = camera()) cam->make_current();
    set_physics_process(true);
    set_process(true);
    set_process_unhandled_input(true);
    restart();
    // The operator's trace (and what the real-window check waits for).
    log_info("Animation trail started: %zu sections%s%s", sections.size(), automatic ? ", walking through" : "",
             exit_at_finish ? ", quitting at the finish" : "");
}

void AnimationTrail::build_ground() {
    auto* ground = make_child<Polygon2D>("Road");
    // With 17 sections end_x() is 3570, so the road runs from -1000 to 4570, well past both ends
    // of the walk.
    const float right = end_x() + 1000.0f;
    ground->set_polygon({{-1000.0f, -450.0f}, {right, -450.0f}, {right, 450.0f}, {-1000.0f, 450.0f}});
    ground->set_z_index(-3);
    // Without the shader the road falls back to one flat colour.
    if (std::shared_ptr<Shader> shader = flanders::FlandersShaders::get(*this, trials::ArcadeMarch::ROAD_SHADER)) {
        auto material = ShaderMaterial::create(shader);
        // The same EDGE is passed to the verge in _process, so the road's border and the verge
        // meet on one line.
        material->set_shader_parameter("road_edge", double(EDGE));
        ground->set_material(material);
    } else {
        ground->set_color(Color::html("#6f5f45"));
    }
    move_child(ground, 0);
    auto* v = add_child(std::make_unique<trials::Verge>());
    v->set_z_index(-2);
    move_child(v, 1);
    verge_ = v->get_instance_id();
}

void AnimationTrail::build_marks() {
    auto* marks = make_child<SectionMarks>();
    marks->set_name("Marks");
    marks->set_z_index(-1);
    // Goes one step past the last section to put a mark at the finish. The size test comes first
    // in the condition, so sections[k] is not read out of range on that last pass.
    for (size_t k = 0; k <= sections.size(); ++k) {
        const bool light = k == sections.size() || sections[k].starts_class;
        marks->marks.emplace_back(LENGTH * float(k), light);
    }
    marks->queue_redraw();
    Node2D* world = get_node_as<Node2D>("World");
    SceneTree* tree = get_tree();
    Game* game = tree ? tree->game() : nullptr;
    for (size_t k = 0; k < sections.size(); ++k) {
        const Section& s = sections[k];
        auto* sign = world->add_child(std::make_unique<Signpost>(s.starts_class ? s.heading : "", s.label));
        sign->set_position({LENGTH * float(k) + 55.0f, -63.0f});
        // From here on only the supply crate is built; without a supply, a game or the crate
        // scene, the section keeps just its sign.
        if (s.supply.empty() || !game || !game->registry().has_scene(CRATES)) continue;
        std::unique_ptr<Node> made = game->registry().instantiate(CRATES, *game);
        // Ownership passes to the world further down, and this plain pointer goes on referring to
        // the same node. If the scene is not a Node2D, made frees it on the way to the next
        // section.
        auto* crate = dynamic_cast<Node2D*>(made.get());
        if (!crate) continue;
        crate->set_position({LENGTH * float(k), -28.0f});
        crate->set_scale({0.79f, 0.79f});
        world->add_child(std::move(made));
        // The crate only carries the supply picture, so it loses its collisions and its place
        // among the destructible crates.
        clear_collisions(*crate);
        crate->remove_from_group("destructible_crates");
        const rig::WeaponView view = rig::Attachment::profile(s.supply);
        if (view.texture.empty()) continue;
        auto* picture = crate->make_child<Sprite2D>();
        picture->set_name("Supply");
        picture->set_texture(rig::RigPictures::of(*this)->texture(view.texture));
        picture->set_position({3.0f, -55.0f});
        const float width = picture->get_texture() ? float(picture->get_texture()->get_width()) : 0.0f;
        // Fits the picture into a width of 66 but enlarges it at most 1.9 times: one 120 wide is
        // scaled by 0.55 to 66, one 30 wide by 1.9 to 57. The crate's own 0.79 applies on top, as
        // the picture is its child. The width test avoids dividing by zero when there is no
        // texture.
        const float scale = width > 0.0f ? std::min(1.9f, 66.0f / width) : 1.0f;
        picture->set_scale({scale, scale});
        picture->set_rotation(-0.13f);
        // Keyed by section index, which change_section compares with the current section to decide
        // which pictures still show.
        supply_pictures[int(k)] = picture->get_instance_id();
    }
    auto* finish = world->add_child(std::make_unique<Signpost>("", FINISH_TEXT));
    finish->set_position({end_x() + 46.0f, -63.0f});
}

// Without "Hud" the trail still runs: the ids stay unset and the code that updates the texts, bar
// and button tests for null.
void AnimationTrail::build_hud() {
    auto* hud = get_node_as<CanvasLayer>("Hud");
    if (!hud) return;
    auto* root = hud->add_child(std::make_unique<Control>("Root"));
    root->set_anchors_and_offsets_preset(Control::PRESET_FULL_RECT);
    // The root covers the whole screen, so it must let the mouse through; the buttons inside still
    // take their clicks.
    root->set_mouse_filter(Control::MouseFilter::IGNORE);
    auto* panel = root->add_child(std::make_unique<PanelContainer>("Panel"));
    panel->set_anchor(SIDE_LEFT, 0.0f);
    panel->set_anchor(SIDE_RIGHT, 1.0f);
    panel->set_offset(SIDE_LEFT, 14.0f);
    panel->set_offset(SIDE_RIGHT, -14.0f);
    panel->set_offset(SIDE_TOP, 12.0f);
    auto style = std::make_shared<StyleBoxFlat>();
    style->set_bg_color(shell::ProjectTheme::PANEL);
    style->set_border_color(shell::ProjectTheme::PANEL_BORDER);
    style->set_border_width_all(1);
    style->set_content_margin_all(10.0f);
    panel->add_theme_stylebox_override("panel", style);
    auto* rows = panel->add_child(std::make_unique<BoxContainer>(false, "Rows"));
    rows->add_theme_constant_override("separation", 14);
    auto* texts = rows->add_child(std::make_unique<BoxContainer>(true, "Texts"));
    texts->set_h_size_flags(Control::SIZE_EXPAND_FILL);
    auto* heading = texts->add_child(std::make_unique<Label>());
    heading->set_name("Heading");
    heading->add_theme_font_size_override("font_size", 17);
    heading->add_theme_color_override("font_color", shell::ProjectTheme::TITLE);
    heading_ = heading->get_instance_id();
    auto* label = texts->add_child(std::make_unique<Label>());
    label->set_name("Label");
    label->add_theme_font_size_override("font_size", 21);
    label_ = label->get_instance_id();
    auto* bar = texts->add_child(std::make_unique<ProgressBar>("Progress"));
    bar->set_min(0.0);
    // The bar's range is the road itself, so the step can pass the fighter's x unchanged: 1785 of
    // 3570 fills half. A step of 0 keeps the value from being rounded.
    bar->set_max(double(end_x()));
    bar->set_step(0.0);
    bar->set_show_percentage(false);
    bar->set_custom_minimum_size({0.0f, 4.0f});
    progress_ = bar->get_instance_id();
    auto* automatic_button = rows->add_child(std::make_unique<Button>(AUTO_TEXT));
    automatic_button->set_name("Auto");
    automatic_button->set_toggle_mode(true);
    // set_automatic sets the button back without a signal, so this connection does not call itself
    // in a loop.
    automatic_button->toggled.connect(this, [this](bool on) { set_automatic(on); });
    auto_ = automatic_button->get_instance_id();
    auto* again = rows->add_child(std::make_unique<Button>(RESTART_TEXT));
    again->set_name("Restart");
    again->pressed.connect(this, [this] { restart(); });
    auto* back = rows->add_child(std::make_unique<Button>(LEAVE_TEXT));
    back->set_name("Leave");
    back->pressed.connect(this, [this] { leave(); });
    for (Button* b : {automatic_button, again, back}) b->set_v_size_flags(Control::SIZE_SHRINK_CENTER);

    auto* hint = root->add_child(std::make_unique<Label>());
    hint->set_name("Hint");
    hint->set_text(HINT_TEXT);
    hint->add_theme_color_override("font_color", shell::ProjectTheme::MUTED);
    // Both vertical anchors sit on the bottom edge, so the offsets give a strip from 34 to 10
    // above it at any window height.
    hint->set_anchor(SIDE_TOP, 1.0f);
    hint->set_anchor(SIDE_BOTTOM, 1.0f);
    hint->set_offset(SIDE_LEFT, 16.0f);
    hint->set_offset(SIDE_TOP, -34.0f);
    hint->set_offset(SIDE_BOTTOM, -10.0f);
}

// Hands the fighter over to the trail: it moves only sideways, cannot be hurt and follows the
// remote fields that _physics_process fills in on every step.
void AnimationTrail::setup_fighter() {
    Runner* r = runner();
    if (!r) return;
    r->enable_rig_art();
    r->remote.controlled = true;
    r->remote.auto_fire = true;
    r->movement.horizontal_only = true;
    r->vitals.invulnerable = true;
    // Halves the speed in WALK sections, finding the section from the position just as the step
    // does: x 300 gives floor(300 / 210) = 1, the unarmed walk, so 0.5. The hook holds this, so it
    // must not be called once the trail is gone.
    r->hooks.terrain_speed = [this](Vector2 at) {
        const int k = std::clamp(int(std::floor(at.x / LENGTH)), 0, int(sections.size()) - 1);
        return !sections.empty() && sections[size_t(k)].action == Action::WALK ? WALK_FACTOR : 1.0f;
    };
    r->remove_from_group("grenade_targets");
    // The fighter acts in each step on the input the trail has just set.
    set_physics_process_priority(-1);
    r->set_physics_process_priority(1);
}

// ------------------------------------------------------------------------------------------------
// Operations

void AnimationTrail::restart() {
    // Returns the fighter, the texts and the camera to the start from any point of the walk. The
    // automatic flag is left as it is, so an automatic walk simply begins again.
    Runner* r = runner();
    if (r) {
        r->set_position(START);
        r->set_velocity({});
        r->remote.direction = {};
        r->remote.fire = false;
        r->remote.grenade = false;
        r->movement.stride = 0.0f;
        r->state.relaxed_idle_time = 0.0f;
        r->movement.facing = 1.0f;
        if (r->art) {
            // The sign of the x scale mirrors the art; taking its absolute value turns the picture
            // to the right, to match facing, and keeps its size.
            const Vector2 s = r->art->get_scale();
            r->art->set_scale({std::abs(s.x), s.y});
            r->art->set_position({});
        }
        r->state.recoil = {};
    }
    if (combat::GunEffects* fx = effects()) {
        fx->apply_visual_snapshot(Dictionary{});
        fx->queue_redraw();
    }
    finished = false;
    finish_hold = 0.0;
    // Must follow the reset of finished, because the section text would otherwise still show the
    // finish label.
    change_section(0);
    // Sets the camera at once, at x 12 + 115 = 127, and also fixes its y at 0; _process later
    // follows x alone.
    if (Camera2D* cam = camera(); cam && r) cam->set_position({r->get_position().x + CAMERA_LEAD, 0.0f});
}

// Called by the step when the fighter crosses into another section, in either direction, and by
// restart with 0. An index outside the list is ignored.
void AnimationTrail::change_section(int k) {
    if (k < 0 || size_t(k) >= sections.size()) return;
    const Section& next = sections[size_t(k)];
    Runner* r = runner();
    const bool first = current < 0;
    // Equips the fighter anew only when role or item changes, so the four rifle sections share one
    // weapon and the two tea sections one cup. Section 0 always equips, which is what resets the
    // fighter on a restart. The test of first stands before the lookups because current is -1
    // until the first section is entered and must not be used as an index.
    if (r && (first || k == 0 || next.role != sections[size_t(current)].role || next.item != sections[size_t(current)].item)) {
        r->set_campaign_role(next.role);
        if (next.item == "tea") r->hold_tea(true);
    }
    // A cooldown left from the previous section would delay the action this one is meant to show.
    if (r) {
        r->weapon.cooldown = 0.0f;
        r->throws.grenade_cooldown = 0.0f;
    }
    current = k;
    // Supplies up to and including this section disappear, as if picked up, and those ahead stay:
    // in section 3 the rifle is gone while the machine gun at 7 still shows. Walking back brings
    // them into view again.
    for (const auto& [index, id] : supply_pictures)
        if (auto* picture = ObjectDB::get_as<Sprite2D>(id)) picture->set_visible(index > k);
    show_section_text();
    // Only the automatic walk uses this pause; with the keys the user may leave a standing section
    // at once.
    hold_left = next.action == Action::IDLE ? IDLE_HOLD : 0.0;
    // Armed once per entry, so a single shot or a throw happens once per visit and again when the
    // fighter comes back.
    action_pending = true;
}

void AnimationTrail::show_section_text() {
    if (current < 0) return;
    const Section& s = sections[size_t(current)];
    if (Label* h = heading_label()) h->set_text(s.heading);
    if (Label* l = section_label()) l->set_text(finished ? FINISH_TEXT : s.label);
}

// The one place where the mode changes, whether by the button, Space, the command line or reaching
// the finish. Switching it on at the finish starts over, since there is no road left to walk.
void AnimationTrail::set_automatic(bool on) {
    automatic = on;
    if (Button* b = auto_button()) b->set_pressed_no_signal(on);
    if (on && finished) restart();
}

void AnimationTrail::leave() {
    if (SceneTree* tree = get_tree()) {
        const std::string to(SANDBOX);
        // Deferred so that the trail is not torn down while one of its own handlers is still
        // running. The callback takes the tree and a copy of the scene id, not this.
        tree->call_deferred([tree, to] { tree->change_scene_to(to); });
    }
}

// ------------------------------------------------------------------------------------------------
// The step

void AnimationTrail::_physics_process(double dt) {
    Runner* r = runner();
    if (!r || sections.empty()) return;
    const float x = r->get_position().x;
    // The clamp keeps the finish in the last section: x 3570 gives 17, which becomes 16.
    const int k = std::clamp(int(std::floor(x / LENGTH)), 0, int(sections.size()) - 1);
    if (k != current) change_section(k);
    const Section& s = sections[size_t(current)];

    float direction = 0.0f;
    // Both pairs of keys count, and the clamp keeps holding D and → together from doubling the
    // input.
    if (const Input* input = Input::of(get_tree()))
        direction = std::clamp(input->get_axis("move_left", "move_right") + input->get_axis("ui_left", "ui_right"),
                               -1.0f, 1.0f);
    // The automatic walk overrides the keys: it waits out the pause of a standing section, 1.25
    // seconds, and then goes right.
    if (automatic) {
        hold_left = std::max(0.0, hold_left - dt);
        direction = hold_left > 0.0 ? 0.0f : 1.0f;
    }
    // Stops the fighter at both ends of the road but still lets it turn back: at the finish only
    // leftward input moves it, at START_X only rightward.
    const bool may_move = (direction > 0.0f && x < end_x()) || (direction < 0.0f && x > START_X);
    r->remote.direction = may_move ? Vector2{direction, 0.0f} : Vector2{};
    r->remote.time = float(REMOTE_TIME);
    // While the fighter stands, the aim keeps to the side it already faces instead of jumping to a
    // default one.
    const float side = std::abs(direction) > 0.05f ? (direction > 0.0f ? 1.0f : -1.0f) : r->movement.facing;
    r->remote.aim = r->get_position() + Vector2{650.0f * side, -36.0f};
    // Continuous fire and throws wait until the fighter is 32 into the section, past its crate,
    // and end at the finish: section 6 starts at 1260 and fires from 1292.
    const bool performing = x < end_x() && x - LENGTH * float(current) >= PERFORM_FROM;
    r->remote.fire = (performing && s.action == Action::FIRE) || (s.action == Action::FIRE_ONCE && action_pending);
    // The single shot stays requested until the weapon's cooldown has no more than this step left;
    // dropping it earlier could lose the shot.
    if (r->remote.fire && s.action == Action::FIRE_ONCE && r->weapon.cooldown <= float(dt)) action_pending = false;
    if (performing && s.action == Action::THROW && action_pending) {
        r->remote.grenade = true;
        // A medkit is aimed 70 ahead and a grenade 190: thrown to the right at x 2762, the grenade
        // is aimed at 2952. Clearing the flag below limits it to one throw per visit.
        r->remote.grenade_target = r->get_position() + Vector2{(r->throws.medic ? 70.0f : 190.0f) * side, -15.0f};
        action_pending = false;
    }
    if (ProgressBar* bar = progress()) bar->set_value(double(x));

    // Runs once per arrival, because finished then stays set while the fighter remains at the end.
    // Walking back clears it and restores the section's label, so the finish can be reached again.
    if (x >= end_x() && !finished) {
        finished = true;
        if (Label* l = section_label()) l->set_text(FINISH_TEXT);
        set_automatic(false);
        finish_hold = FINISH_HOLD;
        log_info("Animation trail: the finish reached at x %.0f", double(x));
    } else if (x < end_x() && finished) {
        finished = false;
        show_section_text();
    }
    // Holds the finish on screen for 0.65 seconds before an unattended run quits with code 0.
    if (finished && exit_at_finish) {
        finish_hold -= dt;
        if (finish_hold <= 0.0)
            if (SceneTree* tree = get_tree()) {
                log_info("Animation trail: walked through; quitting");
                tree->quit(0);
            }
    }
}

// The camera follows on drawn frames and along x only. The verge comes after it, since it is given
// the visible part of the world.
void AnimationTrail::_process(double) {
    Runner* r = runner();
    Camera2D* cam = camera();
    if (r && cam) cam->set_position({r->get_position().x + CAMERA_LEAD, cam->get_position().y});
    trials::Verge* v = verge();
    Viewport* view = get_viewport();
    if (!v || !view) return;
    (void)v->scroll(0.0, view->get_visible_world_rect(), EDGE);
}

// Releases and key repeats are dropped, otherwise holding Space would switch the automatic walk on
// and off.
void AnimationTrail::_unhandled_input(InputEvent& event) {
    const auto* key = event.as<InputEventKey>();
    if (!key || !key->pressed || key->echo) return;
    // The physical key is preferred so that R works by its place on the keyboard under a Russian
    // layout too; the plain keycode serves events that carry no physical one.
    const Key code = key->physical_keycode != Key::NONE ? key->physical_keycode : key->keycode;
    SceneTree* tree = get_tree();
    if (code == Key::ESCAPE) {
        if (tree) tree->set_input_as_handled();
        leave();
    } else if (code == Key::SPACE) {
        if (tree) tree->set_input_as_handled();
        set_automatic(!automatic);
    } else if (code == Key::R) {
        if (tree) tree->set_input_as_handled();
        restart();
    }
}

}  // namespace qrv::labs
