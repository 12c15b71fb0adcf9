/*
 * Runs an artillery field: it builds the ground, plants, walls, fighters and HUD once, then drops
 * shells from a timed barrage and from fire lines started by button. Both go through strike(),
 * which sets off the explosion, clears foliage, stamps the ground's damage mask, shakes the camera
 * and breaks or strips trees. The physics step advances the clocks, and the drawn frame uploads
 * the mask. Online, the buttons ask the network node, and the apply_* methods bring this field up
 * to the host's counts. Nodes are held as object ids and looked up at each use.
 */
#include "game/flanders/artillery.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/physics/collision_shape2d.h"
#include "engine/physics/concave_polygon_shape2d.h"
#include "engine/physics/static_body2d.h"
#include "engine/platform/web_page_bridge.h"
#include "engine/render/canvas_layer.h"
#include "engine/render/image_texture.h"
#include "engine/render/renderer.h"
#include "engine/render/shader_material.h"
#include "engine/render/sprite2d.h"
#include "engine/render/tile_map_layer.h"
#include "engine/render3d/node3d.h"
#include "engine/scene/game.h"
#include "engine/scene/input_event.h"
#include "engine/scene/scene_registry.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/box_container.h"
#include "engine/ui/button.h"
#include "engine/ui/control.h"
#include "engine/ui/label.h"
#include "engine/ui/margin_container.h"
#include "engine/ui/panel_container.h"
#include "engine/ui/style_box_flat.h"
#include "game/combat/battle_occlusion.h"
#include "game/combat/blast.h"
#include "game/combat/depot_camera.h"
#include "game/combat/gun_effects.h"
#include "game/combat/runner.h"
#include "game/flanders/artillery_network.h"
#include "game/flanders/crater_art.h"
#include "game/flanders/debris.h"
#include "game/flanders/foliage.h"
#include "game/flanders/harvest_tree.h"
#include "game/flanders/landscape.h"
#include "game/models/gear.h"
#include "game/models/zombie_player_art.h"
#include "game/rig/rig_pictures.h"
#include "game/shell/coop.h"
#include "game/shell/core/relay.h"
#include "game/shell/screens/mobile_controls.h"
#include "game/shell/screens/platform_buttons.h"

namespace qrv::flanders {

using combat::Runner;
using models::zombie_player_art;
using shell::Coop;

namespace {

constexpr const char* DIRECT_BUTTONS = "mobile_direct_button";

// Eases from 0 at a to 1 at b, flat at both ends and clamped outside them; a and b must differ.
// Between 75 and 610, x = 342.5 gives t = 0.5 and a result of 0.5.
double smoothstep(double a, double b, double x) {
    const double t = std::clamp((x - a) / (b - a), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

battle::BattleRound::Settings range_round() {
    battle::BattleRound::Settings s;
    // Shells hurt nobody, and nothing else is there to.
    s.seats_invulnerable = true;
    s.seats_return = false;
    // Escape leaves the range, offline to the screen the trial was started from: the root's own.
    s.escape = battle::BattleRound::Escape::IGNORED;
    return s;
}

// Takes the cancel action for the range, paused or not.
class RangeKeys : public Node {
  public:
    // It keeps running while the tree is paused, so the cancel key still leaves a paused range.
    // The range is held by id, so a key that arrives after it is gone does nothing.
    explicit RangeKeys(ObjectId range) : Node("RangeKeys"), range_(range) { set_process_mode(ProcessMode::ALWAYS); }
    std::string_view get_class() const override { return "RangeKeys"; }

  protected:
    void _ready() override { set_process_unhandled_input(true); }
    void _unhandled_input(InputEvent& event) override {
        // Releases and key repeats are dropped, so holding the key down leaves once.
        if (event.is_echo() || !event.is_pressed()) return;
        const auto* key = event.as<InputEventKey>();
        // Escape is also matched by its key code, so it works even where the cancel action is
        // bound to something else.
        if (!event.is_action_pressed("ui_cancel") && !(key && key->keycode == Key::ESCAPE)) return;
        if (SceneTree* tree = get_tree()) tree->set_input_as_handled();
        if (auto* range = ObjectDB::get_as<Artillery>(range_)) range->leave();
    }

  private:
    ObjectId range_;
};

std::shared_ptr<StyleBoxFlat> panel_style() {
    auto style = std::make_shared<StyleBoxFlat>();
    Color c = Color::html("#192725");
    // 0xe6 is 230 of 255, so the panel is about 90% opaque and the field shows faintly through it.
    c.a = float(0xe6) / 255.0f;
    style->set_bg_color(c);
    style->set_content_margin_all(9.0f);
    return style;
}

}  // namespace

// ------------------------------------------------------------------------------------------------
// The scene

void Artillery::register_scenes(SceneRegistry& registry) {
    registry.set_scene(SCENE_ID, [](Game& game) -> std::unique_ptr<Node> { return make(&game); });
}

// Assembles the node tree without building the field; that waits for _ready(), when the scene
// tree, co-op state and picture store can be reached. The names given here are the ones the lookup
// methods search for, so they have to change together.
std::unique_ptr<Artillery> Artillery::make(Game* game) {
    auto root = std::make_unique<Artillery>();
    root->set_y_sort_enabled(true);
    auto* effects = root->make_child<combat::GunEffects>();
    effects->set_name("GunEffects");
    effects->set_z_index(3);
    auto* camera = root->make_child<combat::DepotCamera>();
    camera->set_name("Camera2D");
    // The path is relative to the camera, so it finds the fighter as a sibling named "Runner".
    camera->runner_path = "../Runner";
    std::unique_ptr<Node> made;
    if (game && game->registry().has_scene(PLAYER)) made = game->registry().instantiate(PLAYER, *game);
    // A null result and a scene whose root is no Runner both fail the cast, so either way the
    // plain Runner takes its place and the later casts hold.
    if (!dynamic_cast<Runner*>(made.get())) made = Runner::make();
    made->set_name("Runner");
    root->add_child(std::move(made));
    auto controls = std::make_unique<shell::MobileControls>();
    controls->set_name("MobileControls");
    controls->show_weapons = false;
    // The controls ask for the fighter through the range's id at each call, so they get null, not
    // a dangling pointer, once the range is gone.
    controls->local_fighter = [id = root->get_instance_id()]() -> Node2D* {
        auto* range = ObjectDB::get_as<Artillery>(id);
        return range ? range->local_fighter() : nullptr;
    };
    root->add_child(std::move(controls));
    return root;
}

Artillery::Artillery() : Node2D("Artillery"), round(*this, range_round()) {
    // The intact tree pictures the leaf loss paints from: the vegetation's own, through the tree's store.
    tree_art_ = TreeArt([id = get_instance_id()](int variant) -> std::shared_ptr<const Image> {
        // The store is looked up when a picture is wanted, since the range is in no tree yet while
        // it is being constructed. An index outside the tree list gives no picture.
        auto* self = ObjectDB::get_as<Artillery>(id);
        rig::RigPictures* pictures = self ? rig::RigPictures::of(*self) : nullptr;
        if (!pictures || variant < 0 || variant >= int(Foliage::TREES.size())) return nullptr;
        return pictures->image(Foliage::TREES[size_t(variant)]);
    });
    mask_ = Image(MASK_SIZE.x, MASK_SIZE.y, Image::Format::L8);
}

Artillery::~Artillery() = default;

bool Artillery::set_property(std::string_view name, const Variant& value) {
    // A value of another type is not converted: it falls through to Node2D like an unknown name.
    if (name == "smooth_camera_shake" && value.is<bool>()) {
        smooth_camera_shake = value.get<bool>();
        return true;
    }
    return Node2D::set_property(name, value);
}

Variant Artillery::get_property(std::string_view name) const {
    if (name == "smooth_camera_shake") return Variant(smooth_camera_shake);
    return Node2D::get_property(name);
}

// ------------------------------------------------------------------------------------------------
// Looking up

combat::GunEffects* Artillery::gun_effects() {
    return get_node_as<combat::GunEffects>("GunEffects");
}

combat::DepotCamera* Artillery::camera() {
    return get_node_as<combat::DepotCamera>("Camera2D");
}

combat::Runner* Artillery::local_fighter() {
    return get_node_as<Runner>("Runner");
}

std::vector<Node2D*> Artillery::fighters() {
    std::vector<Node2D*> out;
    for (Runner* r : player_list()) out.push_back(r);
    return out;
}

// One entry per seat, in seat order. A fighter that is gone stays in the list as null, so the
// index still names the seat and callers must check each pointer.
std::vector<combat::Runner*> Artillery::player_list() const {
    std::vector<Runner*> out;
    for (ObjectId id : players) out.push_back(ObjectDB::get_as<Runner>(id));
    return out;
}

// Runs parallel to player_list(): entry i is the art of seat i, or null where that seat has none.
std::vector<models::zombie_player_art*> Artillery::appearance_list() const {
    std::vector<zombie_player_art*> out;
    for (ObjectId id : appearances) out.push_back(ObjectDB::get_as<zombie_player_art>(id));
    return out;
}

artillery_network* Artillery::network() const {
    return ObjectDB::get_as<artillery_network>(network_);
}

// Trees that are gone are left out here, but their ids stay in standing_ until the next strike()
// drops them.
std::vector<HarvestTree*> Artillery::standing() const {
    std::vector<HarvestTree*> out;
    for (ObjectId id : standing_)
        if (auto* t = ObjectDB::get_as<HarvestTree>(id)) out.push_back(t);
    return out;
}

Foliage* Artillery::foliage() const {
    return ObjectDB::get_as<Foliage>(foliage_);
}

Debris* Artillery::debris() const {
    return ObjectDB::get_as<Debris>(debris_);
}

CanvasLayer* Artillery::hud() const {
    return ObjectDB::get_as<CanvasLayer>(hud_);
}
Label* Artillery::status_label() const {
    return ObjectDB::get_as<Label>(status_);
}
Button* Artillery::pause_button() const {
    return ObjectDB::get_as<Button>(pause_);
}
Button* Artillery::fire_line_button() const {
    return ObjectDB::get_as<Button>(fire_);
}
Button* Artillery::restart_button() const {
    return ObjectDB::get_as<Button>(restart_);
}
Button* Artillery::leave_button() const {
    return ObjectDB::get_as<Button>(leave_);
}

bool Artillery::simulating() const {
    return round.simulating();
}

// Offline the range is live from the start. Online it waits for the network node to exist and to
// say so; until then the shell clocks stand still and the HUD's fire-line and restart buttons are
// disabled.
bool Artillery::live() const {
    const Coop* coop = Coop::of(this);
    if (!coop || !coop->online) return true;
    const artillery_network* net = network();
    return net && net->live;
}

// ------------------------------------------------------------------------------------------------
// Set-up

void Artillery::_ready() {
    // A second _ready() would add another set of plants, walls and HUD, and multiply the run speed
    // again.
    if (built_) return;
    built_ = true;
    Coop* coop = Coop::of(this);
    const bool online = coop && coop->online;
    // Seeding comes before build_world(), which draws the barrage from this generator. With the
    // same seed on each machine, a shell count is enough to tell another peer which shells have
    // fallen.
    seed_.set_seed(SEED);
    build_world();
    configure_players();
    if (online) {
        auto node = std::make_unique<artillery_network>();
        // The node gets its field before it enters the tree, and it is added after the players, so
        // the seats are already filled when it starts.
        node->field = get_instance_id();
        network_ = add_child(std::move(node))->get_instance_id();
    }
    // An online round begins held, an offline one runs at once.
    round.set_held(online);
    build_hud();
    add_child(std::make_unique<RangeKeys>(get_instance_id()));
    set_physics_process(true);
    set_process(true);
    // The first text and button states are set here, so the HUD is right before the first physics
    // step.
    refresh_hud();
    // The operator's trace of each range (and what the real-window check waits for).
    log_info("Artillery range %lld started: %s, seat %d of %d", (long long)(coop ? coop->epoch : 1),
             online ? "online" : "solo", coop ? coop->seat : 0, int(players.size()));
}

void Artillery::build_world() {
    // The default one-river ground, with churned earth from the mask and neither road nor river bed.
    TileMapLayer* ground = Landscape::build_ground(*this);
    if (ground) {
        ground_ = ground->get_instance_id();
        // The texture is made from the still unstamped mask; later stamps go into the image and
        // reach the shader through upload_mask().
        mask_texture_ = ImageTexture::create_from_image(mask_);
        if (auto material = ground->get_material()) {
            material->set_shader_parameter("artillery_ground", true);
            material->set_shader_parameter("artillery_damage", TextureRef(mask_texture_));
            // A Color serves as a four-number vector here: x, y, width and height travel in its r,
            // g, b and a. The wheat rectangle below is packed the same way.
            material->set_shader_parameter("artillery_bounds",
                                           Color(DAMAGE_BOUNDS.position.x, DAMAGE_BOUNDS.position.y,
                                                 DAMAGE_BOUNDS.size.x, DAMAGE_BOUNDS.size.y));
            const std::array<float, 4> wheat = Landscape::shader_rect(WHEAT);
            material->set_shader_parameter("wheat_field", Color(wheat[0], wheat[1], wheat[2], wheat[3]));
        }
    }

    auto* plants = add_child(std::make_unique<Foliage>());
    plants->set_name("Foliage");
    foliage_ = plants->get_instance_id();
    for (HarvestTree* tree : plants->populate_artillery_range(WHEAT, MEADOW, BELT_LENGTH))
        if (tree) standing_.push_back(tree->get_instance_id());

    auto* pieces = add_child(std::make_unique<Debris>());
    debris_ = pieces->get_instance_id();
    // The pictures are pushed in the order of Foliage::TREES, so a tree variant indexes both lists
    // alike.
    if (rig::RigPictures* pictures = rig::RigPictures::of(*this))
        for (const char* path : Foliage::TREES) pieces->tree_pictures.push_back(pictures->texture(path));

    if (combat::GunEffects* fx = gun_effects()) {
        fx->audio_voice_limit = MAX_SOUNDS;
        fx->world_bounds = DAMAGE_BOUNDS.grow(CAMERA_MARGIN);
        if (combat::Blast* marks = fx->get_blast_effects()) {
            // Craters are kept, up to the mark limit set further down, so the ground still shows
            // the earlier shells.
            marks->preserve_craters = true;
            const auto variants = CraterArt::make_variants();
            marks->crater_variants.assign(variants.begin(), variants.end());
        }
    }
    // The schedule has to be drawn before any strike: shattering trees takes numbers from the same
    // generator, and a draw made earlier would change every shell.
    schedule_ = make_schedule(seed_);
    if (combat::GunEffects* fx = gun_effects())
        if (combat::Blast* marks = fx->get_blast_effects()) marks->mark_limit = MAX_SAVED_CRATERS;

    // The walls around the field.
    auto* walls = make_child<StaticBody2D>();
    walls->set_name("RangeBoundaries");
    walls->set_collision_layer(BOUNDS_LAYER);
    walls->set_collision_mask(0);
    // The field's corners are projected one by one, because the walls live in world pixels while
    // FIELD is in layout units.
    const Vector2 a = Landscape::project(FIELD.position);
    const Vector2 b = Landscape::project({FIELD.position.x + FIELD.size.x, FIELD.position.y});
    const Vector2 c = Landscape::project(FIELD.position + FIELD.size);
    const Vector2 d = Landscape::project({FIELD.position.x, FIELD.position.y + FIELD.size.y});
    // Each pair of points is one wall segment: a-b, b-c, c-d and d-a. A segment shape has no
    // inside, so it can enclose the fighters without pushing them out as a solid rectangle would.
    walls->make_child<CollisionShape2D>(std::make_shared<ConcavePolygonShape2D>(std::vector<Vector2>{a, b, b, c, c, d, d, a}));
}

void Artillery::configure_players() {
    Coop* coop = Coop::of(this);
    const bool online = coop && coop->online;
    auto* occlusion = add_child(std::make_unique<combat::BattleOcclusion>());
    // At least one seat exists even if the co-op state counts no humans, and the own seat is
    // clamped into range: with 3 humans, a seat of 5 becomes 2.
    const int seats = online ? std::max(1, coop->human_count) : 1;
    const int own = online ? std::clamp(coop->seat, 0, seats - 1) : 0;
    SceneTree* tree = get_tree();
    Game* game = tree ? tree->game() : nullptr;
    for (int seat = 0; seat < seats; ++seat) {
        Runner* fighter = nullptr;
        // The own seat takes the fighter the scene already has, which the camera and controls
        // refer to; every other seat gets a new one named after its number.
        if (seat == own) {
            fighter = local_fighter();
        } else {
            std::unique_ptr<Node> made;
            if (game && game->registry().has_scene(PLAYER)) made = game->registry().instantiate(PLAYER, *game);
            if (!dynamic_cast<Runner*>(made.get())) made = Runner::make();
            made->set_name("Player" + std::to_string(seat));
            fighter = static_cast<Runner*>(add_child(std::move(made)));
        }
        players.push_back(fighter ? fighter->get_instance_id() : ObjectId());
        // The empty entry is pushed before configure_player(), which writes the art's id into
        // appearances.back(). A seat without a fighter keeps its empty entries, so both lists stay
        // aligned.
        appearances.push_back(ObjectId());
        if (!fighter) continue;
        configure_player(*fighter, seat, online, seat == own);
        // The occlusion is pointed at the model's art in place of the fighter that carries it, by
        // id on both sides.
        if (auto* art = ObjectDB::get_as<zombie_player_art>(appearances.back()))
            occlusion->alternate_sources[fighter->get_instance_id()] = art->get_instance_id();
    }
    round.set_seats(int(players.size()), int(players.size()));
    if (seats > 0 && size_t(own) < appearances.size()) soldier = appearances[size_t(own)];

    if (auto* controls = get_node_as<shell::MobileControls>("MobileControls")) controls->show_weapons = false;
    if (combat::DepotCamera* cam = camera()) {
        cam->world_bounds = DAMAGE_BOUNDS.grow(CAMERA_MARGIN);
        cam->widen_view(VIEW_WIDEN);
        cam->minimum_zoom = MINIMUM_ZOOM;
        // The runner is set first, since the snap goes to whichever runner the camera has.
        cam->set_runner(local_fighter());
        cam->snap_to_runner();
    }
    // The wake starts at the fighter, so the first frames don't drag it across the plants from the
    // world's origin.
    if (Runner* me = local_fighter()) wake_ = me->get_global_position();
}

void Artillery::configure_player(Runner& fighter, int seat, bool online, bool own) {
    // Seats line up along the layout's y: seat 0 stands at SPAWN, seat 2 two SEAT_SPACING further
    // on. The sum is made before projecting, so the spacing is even on the ground.
    const Vector2 start = Landscape::project(SPAWN + Vector2(0.0f, SEAT_SPACING * float(seat)));
    fighter.set_global_position(start);
    fighter.spawn_position = start;
    // The walls sit on BOUNDS_LAYER alone, so without that bit a fighter would walk through them.
    fighter.set_collision_mask(1u | BOUNDS_LAYER);
    const auto& weapons = shell::Relay::BRITISH_WEAPONS;
    const auto webley = std::find(weapons.begin(), weapons.end(), std::string_view("webley"));
    // The role is the weapon's index in the list; if the list lacks it, the fighter keeps the role
    // it had.
    if (webley != weapons.end()) fighter.set_campaign_role(int(webley - weapons.begin()));
    fighter.throws.medic = false;
    fighter.vitals.invulnerable = true;
    fighter.gate.input_blocked = true;
    fighter.throws.grenade_unlocked = false;
    // This multiplies the present speed, so it must run once per fighter.
    fighter.movement.run_speed *= RUN_SPEED_FACTOR;
    fighter.hooks.movement_projection = [](Vector2 d) { return Landscape::project_movement(d); };
    fighter.enable_rig_art();

    auto made = std::make_unique<zombie_player_art>();
    made->sidearm = true;
    zombie_player_art* art = fighter.add_child(std::move(made));
    art->configure(&fighter, true);
    art->equip(models::Gear::id(models::Gear::SPADE));
    (void)art->update_heading(HEADING);
    // The actor is turned straight to the yaw that update_heading() has just worked out, so the
    // pose refresh below already sees it facing the right way.
    if (art->actor) art->actor->set_rotation({0.0f, float(art->visual_yaw()), 0.0f});
    art->refresh_pose(false);
    // Drawn: the model shows only once it has been posed on screen.
    if (Renderer::of(this)) {
        // Only the alpha is cleared, so the art's tint survives. _process() counts the two frames
        // down and brings the alpha back; without a renderer the art is left visible.
        Color m = art->get_modulate();
        m.a = 0.0f;
        art->set_modulate(m);
        reveal_frames_ = 2;
    }
    appearances.back() = art->get_instance_id();

    if (online) {
        fighter.remote.controlled = !own;
        // Online, neither the own fighter nor a remote one runs its own physics step.
        fighter.set_physics_process(false);
    }
}

void Artillery::build_hud() {
    Coop* coop = Coop::of(this);
    const bool online = coop && coop->online;
    SceneTree* tree = get_tree();
    const auto& device = shell::PlatformButtons::device_of(tree ? tree->game() : nullptr);
    const bool browser = device.web && device.web->in_browser();
    auto* controls = get_node_as<shell::MobileControls>("MobileControls");
    const bool touch = (controls && controls->is_enabled()) || shell::PlatformButtons::wants_touch(*this);

    auto* layer = add_child(std::make_unique<CanvasLayer>("Hud"));
    layer->set_layer(HUD_LAYER);
    // The layer keeps working while the tree is paused; otherwise the button that resumes the
    // range could not be pressed.
    layer->set_process_mode(ProcessMode::ALWAYS);
    hud_ = layer->get_instance_id();
    auto* margin = layer->add_child(std::make_unique<MarginContainer>("Margin"));
    margin->set_anchors_and_offsets_preset(Control::PRESET_TOP_WIDE);
    margin->add_theme_constant_override("margin_left", 16);
    margin->add_theme_constant_override("margin_top", 16);
    // The right margin leaves 109 pixels in a browser, 62 on a touch device and 16 elsewhere. The
    // browser is tested first, so a touch device in a browser gets 109.
    margin->add_theme_constant_override("margin_right", browser ? 109 : touch ? 62 : 16);
    auto* row = margin->add_child(std::make_unique<BoxContainer>(false, "Row"));
    row->add_theme_constant_override("separation", 8);

    auto* panel = row->add_child(std::make_unique<PanelContainer>("Panel"));
    panel->add_theme_stylebox_override("panel", panel_style());
    panel->set_v_size_flags(Control::SIZE_SHRINK_BEGIN);
    auto* column = panel->add_child(std::make_unique<BoxContainer>(true, "Lines"));
    auto* title = column->add_child(std::make_unique<Label>(TITLE));
    title->set_name("Title");
    title->add_theme_color_override("font_color", Color::html("#f1d197"));
    title->add_theme_font_size_override("font_size", 21);
    auto* status = column->add_child(std::make_unique<Label>());
    status->set_name("Status");
    status->add_theme_color_override("font_color", Color::html("#d4dfc8"));
    status_ = status->get_instance_id();

    auto* spacer = row->add_child(std::make_unique<Control>("Spacer"));
    // The empty control takes up the spare width and pushes the buttons to the right end of the
    // row.
    spacer->set_h_size_flags(Control::SIZE_EXPAND_FILL);

    // Each call appends to the row, so the order of the calls below is the order of the buttons on
    // screen.
    auto button = [row](const char* name, const char* text) {
        auto* b = row->add_child(std::make_unique<Button>(text));
        b->set_name(name);
        b->set_custom_minimum_size({94.0f, 42.0f});
        b->set_v_size_flags(Control::SIZE_SHRINK_BEGIN);
        b->add_to_group(DIRECT_BUTTONS);
        return b;
    };
    // Online there is no pause button, and pause_ stays empty; refresh_hud() allows for the null
    // lookup.
    if (!online) {
        Button* pause = button("Pause", PAUSE_TEXT);
        pause->pressed.connect(this, [this] { toggle_pause(); });
        pause_ = pause->get_instance_id();
    }
    Button* fire = button("FireLine", FIRE_LINE_TEXT);
    fire->pressed.connect(this, [this] { request_fire_line(); });
    fire_ = fire->get_instance_id();
    Button* again = button("Restart", online ? RESTART_ALL_TEXT : RESTART_TEXT);
    again->pressed.connect(this, [this] { restart(); });
    restart_ = again->get_instance_id();
    // Touch and browser players get no leave button here, but the cancel action still reaches
    // leave() through RangeKeys.
    if (!touch && !browser) {
        Button* back = button("Leave", LEAVE_TEXT);
        back->pressed.connect(this, [this] { leave(); });
        leave_ = back->get_instance_id();
    }
}

// ------------------------------------------------------------------------------------------------
// Hold, the steps and the HUD

void Artillery::set_opening_hold(bool hold) {
    if (simulating())
        round.hold(hold);
    else
        round.set_held(hold);
}

// A fire line suspends the barrage: while one is active, elapsed_ stands still, and the barrage
// picks up at the same point afterwards. With a barrage shell due in 2 seconds, a line that lasts
// 10 makes it fall 12 seconds from now. Shake and HUD are updated even while the range is held.
void Artillery::_physics_process(double delta) {
    if (simulating() && live()) {
        if (line_active_) {
            line_elapsed_ += delta;
            // Counting starts from the shells already fired, so none that came in through the
            // apply_* methods falls twice. A long step can pass several times at once, and then
            // all of those shells fall in it.
            int due = line_hits_;
            while (due < int(fire_line_.size()) && fire_line_[size_t(due)].time <= line_elapsed_) ++due;
            fire_line_to(due);
            // The line stays active for FIRE_LINE_RECOVERY after its last shell, which keeps the
            // barrage and the next line waiting.
            if (fire_line_.empty() || line_elapsed_ >= fire_line_.back().time + FIRE_LINE_RECOVERY) line_active_ = false;
        } else if (!finished_) {
            elapsed_ += delta;
            int due = impact_count_;
            while (due < int(schedule_.size()) && schedule_[size_t(due)].time <= elapsed_) ++due;
            fire_barrage_to(due);
        }
    }
    // Tested outside the branch above, so a time taken over by apply_barrage() also finishes the
    // range, even while it is held.
    if (!schedule_.empty() && elapsed_ >= schedule_.back().time + FINISH_HOLD) finished_ = true;
    update_shake(delta);
    refresh_hud();
}

void Artillery::_process(double delta) {
    Runner* me = local_fighter();
    if (me) {
        const Vector2 here = me->get_global_position();
        // The exponential makes the lag independent of the frame rate: at 60 frames a second the
        // wake closes about 10% of the gap each frame, at 30 about 19%, the same as two of the
        // shorter frames.
        wake_ = wake_.lerp(here, float(1.0 - std::exp(-6.5 * delta)));
        if (Foliage* plants = foliage()) plants->update_actor(here, wake_);
    }
    if (smooth_camera_shake)
        if (combat::DepotCamera* cam = camera()) {
            SceneTree* tree = get_tree();
            const double f = tree ? std::clamp(tree->get_physics_interpolation_fraction(), 0.0, 1.0) : 1.0;
            // The shake changes once per physics step; blending the last two offsets by the step's
            // fraction hides those jumps on faster displays. Without a tree the fraction is 1, the
            // newest offset.
            cam->set_offset(previous_shake_offset_.lerp(shake_offset_, float(f)));
        }
    // However many shells fell since the last frame, the mask goes up once.
    if (mask_dirty_) upload_mask();
    if (reveal_frames_ > 0) {
        // The first drawn frame poses the art again, the next one shows it.
        --reveal_frames_;
        for (zombie_player_art* art : appearance_list()) {
            if (!art || !art->is_inside_tree()) continue;
            // The counter goes from 2 to 1 on the first frame, which poses the art, and to 0 on
            // the second, which shows it.
            if (reveal_frames_ == 1) {
                art->refresh_pose(false);
            } else {
                Color m = art->get_modulate();
                m.a = 1.0f;
                art->set_modulate(m);
            }
        }
    }
    if (Button* again = restart_button()) again->set_disabled(!live());
}

// Takes no input itself: the cancel action goes through RangeKeys, which also hears it while the
// tree is paused.
void Artillery::_unhandled_input(InputEvent&) {}

void Artillery::upload_mask() {
    // The flag is cleared before the texture is looked at, so a range without ground doesn't come
    // back here every frame.
    mask_dirty_ = false;
    if (!mask_texture_) return;
    (void)mask_texture_->update(mask_);
    mask_uploads_ += 1;
}

void Artillery::update_shake(double delta) {
    shake_ = std::max(0.0, shake_ - SHAKE_DECAY * delta);
    shake_clock_ += delta;
    // The old offset is saved before the new one is written, as _process() blends between the two.
    previous_shake_offset_ = shake_offset_;
    const double t = shake_clock_;
    // Sine and cosine run at different rates, so the camera wanders instead of swinging along one
    // line. Each axis stays within shake_ × SHAKE_AMPLITUDE, and at zero shake the offset is zero.
    shake_offset_ = Vector2(float(std::sin(48.0 * t) * shake_ * SHAKE_AMPLITUDE),
                            float(std::cos(61.0 * t) * shake_ * SHAKE_AMPLITUDE));
    // Without smoothing the camera is set here, once per step; with it, _process() does the
    // writing.
    if (!smooth_camera_shake)
        if (combat::DepotCamera* cam = camera()) cam->set_offset(shake_offset_);
}

void Artillery::refresh_hud() {
    const Coop* coop = Coop::of(this);
    const bool online = coop && coop->online;
    Status s;
    s.online = online;
    s.live = live();
    s.line_active = line_active_;
    s.line_hits = line_hits_;
    s.finished = finished_;
    s.impact_count = impact_count_;
    if (Label* label = status_label()) {
        const std::string text = status_text(s);
        // Called every physics step, so the label is touched just when its text has changed.
        if (label->get_text() != text) label->set_text(text);
        label->set_visible(!text.empty());
    }
    // After the barrage has finished there is nothing left to pause, unless a fire line is still
    // running.
    if (Button* pause = pause_button()) pause->set_visible(!online && (!finished_ || line_active_));
    if (Button* fire = fire_line_button()) fire->set_disabled(line_active_ || (online && !s.live));
}

// ------------------------------------------------------------------------------------------------
// Shells

Vector2 Artillery::shake_origin() {
    combat::DepotCamera* cam = camera();
    // During a cinematic the shake is judged from where the camera looks, otherwise from the own
    // fighter; the camera stands in again if there is no fighter.
    if (cam && cam->is_cinematic()) return cam->get_global_position();
    if (Runner* me = local_fighter()) return me->get_global_position();
    return cam ? cam->get_global_position() : Vector2();
}

// Applies one shell in full and keeps no count; the fire_* methods see to it that each shell comes
// here once.
void Artillery::strike(const Shell& shell) {
    const float size = shell.heavy ? HEAVY_SIZE : MEDIUM_SIZE;
    if (combat::GunEffects* fx = gun_effects())
        fx->explode(shell.at, size, SOUND, shell.heavy ? combat::Blast::Profile::HEAVY : combat::Blast::Profile::MEDIUM,
                    shell.heavy ? 24.0f : 10.0f);
    if (Foliage* plants = foliage()) plants->clear_blast(shell.at, double(size) * 1.43);
    // The stamp reports whether it changed the mask, so a shell that leaves no trace costs no
    // upload.
    if (stamp_damage(mask_, shell.at, size, shell.salt)) mask_dirty_ = true;

    // Full strength within 75 pixels and nothing from 610 on. Halfway, at 342.5, a heavy shell
    // gives 3.7 × 0.5 = 1.85 and a medium one 0.8.
    const double impulse = (shell.heavy ? 3.7 : 1.6) * (1.0 - smoothstep(75.0, 610.0, shake_origin().distance_to(shell.at)));
    // The stronger shake wins and they are not added, so a salvo shakes no harder than its
    // strongest shell.
    shake_ = std::max(shake_, impulse);

    // The trees, last to first: a shattered tree leaves the list and is never touched again.
    const double fall = shell.heavy ? 131.0 : 75.0, reach = shell.heavy ? 115.0 : 78.0;
    // Going backwards lets an entry be erased without moving those still to be visited.
    for (size_t i = standing_.size(); i-- > 0;) {
        auto* tree = ObjectDB::get_as<HarvestTree>(standing_[i]);
        if (!tree) {
            standing_.erase(standing_.begin() + ptrdiff_t(i));
            continue;
        }
        const Vector2 off = tree->get_global_position() - shell.at;
        // Dividing y by the blast's scale turns the round test into an ellipse on screen, matching
        // the foreshortened ground.
        const double dx = off.x, dy = double(off.y) / double(Foliage::BLAST_SCALE.y);
        const double distance = std::sqrt(dx * dx + dy * dy);
        // A heavy shell fells trees up to 131 away and strips leaves up to 246; a medium one 75
        // and 153. Between the two the damage falls evenly from 1 to 0: 188.5 from a heavy shell
        // gives 1 - 57.5 / 115 = 0.5.
        if (distance <= fall) {
            standing_.erase(standing_.begin() + ptrdiff_t(i));
            if (Debris* pieces = debris()) pieces->shatter(*tree, shell.at, seed_);
        } else if (distance < fall + reach) {
            tree_art_.damage(*tree, 1.0 - (distance - fall) / reach, shell.salt);
        }
    }
}

void Artillery::fire_barrage_to(int count) {
    // The count is a total, not a number to add: with 3 fired, a count of 5 drops shells 3 and 4,
    // and a count of 2 drops none. Repeated or late reports are therefore harmless.
    count = std::min(count, int(schedule_.size()));
    // The operator's trace of the barrage's start (and what the real-window check waits for).
    if (impact_count_ == 0 && count > 0) log_info("Artillery range: the first shell fell");
    while (impact_count_ < count) strike(schedule_[size_t(impact_count_++)]);
}

void Artillery::fire_line_to(int count) {
    // Works with totals like fire_barrage_to(), on the line's own list and counter.
    count = std::min(count, int(fire_line_.size()));
    while (line_hits_ < count) strike(fire_line_[size_t(line_hits_++)]);
}

void Artillery::adopt_line(int64_t number, uint32_t seed) {
    line_number_ = number;
    line_seed_ = seed;
    line_hits_ = 0;
    line_elapsed_ = 0.0;
    // The whole line follows from its seed, so number, seed and hits are all that has to be sent.
    // Whether it runs is left to the caller, which sets line_active_.
    fire_line_ = build_fire_line(seed);
}

void Artillery::start_fire_line() {
    if (line_active_) return;
    // Line seeds come from their own generator, so starting a line takes no draw from seed_, which
    // the barrage and debris use.
    adopt_line(line_number_ + 1, line_source_.randi());
    line_active_ = true;
    log_info("Artillery fire line %lld started after %d barrage shells", (long long)line_number_, impact_count_);
    refresh_hud();
}

void Artillery::apply_barrage(double time, int64_t count) {
    if (schedule_.empty()) return;
    // The ceiling lies one second past the finish, so a reported time can still end the range but
    // cannot run far beyond it.
    const double top = schedule_.back().time + FINISH_HOLD + 1.0;
    // Time moves forward alone: an older report leaves the clock as it is. One that isn't finite
    // is skipped, while its shell count still applies.
    if (std::isfinite(time)) elapsed_ = std::max(elapsed_, std::clamp(time, 0.0, top));
    // Clamped as 64 bits before narrowing, so a huge count cannot wrap into a small or negative
    // one.
    fire_barrage_to(int(std::clamp<int64_t>(count, 0, INITIAL_SHELLS)));
}

void Artillery::apply_fire_line(const Variant& row) {
    const std::optional<FireLineRow> r = read_fire_line(row);
    // Number 0 stands for no line so far, and a lower number than the current one is an outdated
    // report; both leave the line as it is, as does an unreadable row.
    if (!r || r->number == 0 || r->number < line_number_) return;
    if (r->number > line_number_) {
        // The current line's shells the host fired before it are fired first.
        if (line_number_ > 0) fire_line_to(FIRE_LINE_COUNT);
        // adopt_line() resets the hits to zero, so the call below fires the new line from its
        // first shell up to the reported total.
        adopt_line(r->number, uint32_t(r->seed));
    }
    fire_line_to(int(std::clamp<int64_t>(r->hits, 0, FIRE_LINE_COUNT)));
    line_active_ = r->active;
}

void Artillery::apply_shells(double time, int64_t count, const Variant& line_row) {
    const std::optional<FireLineRow> r = read_fire_line(line_row);
    if (r && line_number_ > 0 && r->number >= line_number_) {
        // The host finished the current line before anything that follows it.
        const bool whole = r->number > line_number_ || !r->active;
        // A line the host still has active is brought up to its reported hits; one it has ended or
        // replaced is fired to its end.
        fire_line_to(whole ? FIRE_LINE_COUNT : int(std::clamp<int64_t>(r->hits, 0, FIRE_LINE_COUNT)));
    }
    apply_barrage(time, count);
    apply_fire_line(line_row);
}

// ------------------------------------------------------------------------------------------------
// Rows

Array Artillery::player_snapshot() const {
    Array out;
    const Rect2 view = DAMAGE_BOUNDS.grow(CAMERA_MARGIN);
    const auto layout = player_layout();
    for (Runner* r : player_list()) {
        // A seat whose fighter is gone still sends a default row, so the row's index remains the
        // seat number.
        PlayerRow row;
        if (r) {
            // Clamped to the camera's world, where every peer's view can follow it.
            const Vector2 p = r->get_global_position();
            row.position = Vector2(std::clamp(p.x, view.position.x, view.position.x + view.size.x),
                                   std::clamp(p.y, view.position.y, view.position.y + view.size.y));
            const Vector2 v = r->get_real_velocity();
            // A velocity that isn't finite is sent as zero, and a large one is shortened to
            // POINT_LIMIT with its direction kept.
            row.velocity = v.is_finite() ? v.limit_length(float(POINT_LIMIT)) : Vector2();
        }
        out.push_back(Variant(layout.to_array(row)));
    }
    return out;
}

Variant Artillery::fire_line_snapshot() const {
    // The same four values apply_fire_line() reads. The seed is widened to 64 bits, so it stays
    // non-negative, and is narrowed back on arrival.
    FireLineRow row{line_number_, int64_t(line_seed_), int64_t(line_hits_), line_active_};
    return Variant(fire_line_layout().to_array(row));
}

// ------------------------------------------------------------------------------------------------
// The HUD's actions

void Artillery::reload() {
    SceneTree* tree = get_tree();
    if (!tree) return;
    // The pause belongs to the tree and would outlive the scene, so the new range would start
    // frozen.
    tree->set_pause(false);
    // Deferred, because this runs inside a button's signal and the reload removes that very
    // button. The call captures the tree and not this range.
    tree->call_deferred([tree] { tree->reload_current_scene(); });
}

void Artillery::request_fire_line() {
    Coop* coop = Coop::of(this);
    if (coop && coop->online) {
        // Nothing starts locally: the line arrives through the apply_* methods. Without a network
        // node the press has no effect.
        if (artillery_network* net = network()) net->request_fire_line();
        return;
    }
    start_fire_line();
}

void Artillery::restart() {
    Coop* coop = Coop::of(this);
    if (coop && coop->online) {
        // Online the restart is asked for as well, so one player's press doesn't reload that
        // player's scene alone.
        if (artillery_network* net = network()) net->request_restart();
        return;
    }
    reload();
}

void Artillery::leave() {
    SceneTree* tree = get_tree();
    Coop* coop = Coop::of(this);
    if (!tree) return;
    // Lifted for both ways out, since the next screen runs in the same tree.
    tree->set_pause(false);
    if (coop && coop->online) {
        coop->leave_battle();
        return;
    }
    const std::string back = coop ? coop->field_return : std::string(Coop::MENU);
    // The destination is copied into the call, which runs after this method has returned and may
    // run when the range is going away.
    tree->call_deferred([tree, back] { tree->change_scene_to(back); });
}

void Artillery::toggle_pause() {
    Coop* coop = Coop::of(this);
    SceneTree* tree = get_tree();
    // The online check repeats what build_hud() does by leaving the button out, so other callers
    // can't pause a shared range either.
    if (!tree || (coop && coop->online)) return;
    tree->set_pause(!tree->is_paused());
    // Read back after the change: a paused tree offers to resume, a running one to pause.
    if (Button* pause = pause_button()) pause->set_text(tree->is_paused() ? RESUME_TEXT : PAUSE_TEXT);
}

}  // namespace qrv::flanders
