/*
 * Runs the zombie-attack battle from its scene root: it builds the field and the screens, seats
 * one to three fighters, sends zombies at them in waves and ends when no fighter stands. On the
 * peer that simulates, _physics_process moves triggers, shovel blows, the clock, the wave and
 * spawning forward in that order, while _process keeps shop, preview and effects up to date.
 * Orders from shop, keys and touch meet in request_supply, which carries them out or sends them to
 * the host. Fighters, art, kits, shot counts and headshots are kept in parallel lists indexed by
 * seat, so set_up_seats must fill them before anything else uses a seat. Nodes are remembered as
 * object ids and looked up at use, which turns a freed node into null.
 */
#include "game/zombies/zombie_attack.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/log.h"
#include "engine/physics/physics_queries.h"
#include "engine/physics/physics_world2d.h"
#include "engine/render/canvas_layer.h"
#include "engine/render/viewport.h"
#include "engine/scene/input_event.h"
#include "engine/scene/scene_registry.h"
#include "engine/scene/game.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/box_container.h"
#include "engine/ui/vbox_container.h"
#include "engine/ui/hbox_container.h"
#include "engine/ui/button.h"
#include "engine/ui/center_container.h"
#include "engine/ui/color_rect.h"
#include "engine/ui/label.h"
#include "engine/ui/panel_container.h"
#include "engine/ui/style_box_flat.h"
#include "engine/render/shader_material.h"
#include "engine/render/tile_map_layer.h"
#include "engine/render/sprite2d.h"
#include "game/combat/depot_camera.h"
#include "game/combat/gun_effects.h"
#include "game/combat/runner.h"
#include "game/flanders/fields.h"
#include "game/flanders/foliage.h"
#include "game/flanders/landscape.h"
#include "game/flanders/wading.h"
#include "game/models/gear.h"
#include "game/models/zombie_player_art.h"
#include "game/shell/coop.h"
#include "game/shell/screens/mobile_controls.h"
#include "game/shell/screens/platform_buttons.h"
#include "game/zombies/report_bank.h"
#include "game/zombies/shop.h"
#include "game/zombies/zombie.h"
#include "game/zombies/zombie_network.h"
#include "game/zombies/zombie_waves.h"

namespace qrv::zombies {

using combat::Runner;
using flanders::Landscape;
using flanders::Wading;
using models::Gear;

namespace {

// The strike's five rays, drawn where the last blow landed.
class StrikeImpact : public Node2D {
  public:
    explicit StrikeImpact(zombie_attack& root) : Node2D("StrikeImpact"), root_(root.get_instance_id()) {}

  protected:
    void _draw() override {
        auto* root = ObjectDB::get_as<zombie_attack>(root_);
        // The age counts down to zero; the redraw asked for on the frame it gets there draws
        // nothing and so clears the rays.
        if (!root || root->impact_age <= 0.0) return;
        const float phase = float(1.0 - root->impact_age / zombie_attack::IMPACT_TIME);
        const Color colour(1.0f, 0.49f, 0.29f, (1.0f - phase) * 0.9f);
        for (int index = -2; index <= 2; ++index) {
            const Vector2 ray = root->impact_angle.rotated(float(index) * 0.29f);
            // The rays grow from 4 to 24 as phase goes from 0 to 1, and each step away from the
            // middle shortens them by 12%. At phase 0.5 the middle ray reaches 14 and the outer
            // two about 10.6; only the outer 38% is drawn.
            const float extent = (4.0f + (24.0f - 4.0f) * phase) * (1.0f - float(std::abs(index)) * 0.12f);
            draw_line(ray * extent * 0.62f, ray * extent, colour, 2.0f);
        }
    }

  private:
    ObjectId root_;
};

// The footprint of the building being placed, green where it may stand, red where not.
class BuildPreview : public Node2D {
  public:
    explicit BuildPreview(zombie_attack& root) : Node2D("BuildPreview"), root_(root.get_instance_id()) {}

  protected:
    void _draw() override {
        auto* root = ObjectDB::get_as<zombie_attack>(root_);
        if (!root) return;
        const auto outline = root->preview_outline();
        if (!outline) return;
        const Color colour = Color::html(outline->second ? "#85e09e" : "#e48971");
        const std::vector<Vector2> points(outline->first.begin(), outline->first.end());
        draw_colored_polygon(points, colour.with_alpha(0.26f));
        std::vector<Vector2> ring = points;
        // The polyline does not close itself, so the first corner is repeated.
        ring.push_back(points.front());
        draw_polyline(ring, colour, 2.0f);
    }

  private:
    ObjectId root_;
};

// Needs from and to to differ. Outside the two edges the result stays at 0 or 1.
double smoothstep(double from, double to, double x) {
    const double t = std::clamp((x - from) / (to - from), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

}  // namespace

// The one generator is shared by spawning, sound choice and every zombie's headshot draws, so it
// is seeded once here.
zombie_attack::zombie_attack()
    : round_(*this, [] {
          battle::BattleRound::Settings s;
          s.seats_return = false;
          s.restart_text = RESTART;
          return s;
      }()),
      supply_(*this, true),
      random_(std::make_shared<RandomNumberGenerator>()) {
    set_name("zombie_attack");
    random_->randomize();
}

zombie_attack::~zombie_attack() = default;

std::unique_ptr<zombie_attack> zombie_attack::make() {
    auto root = std::make_unique<zombie_attack>();
    add_contract(*root);
    return root;
}

void zombie_attack::register_scene(SceneRegistry& registry) {
    registry.set_scene(SCENE_ID, [](Game& game) -> std::unique_ptr<Node> {
        std::unique_ptr<zombie_attack> root = make();
        // The argument is only noted here; _ready places the zombie once there is a fighter to
        // stand beside.
        if (game.has_arg(BESIDE_ARG)) root->zombie_beside = BESIDE;
        return root;
    });
}

// ---- Looking up ---------------------------------------------------------------------------------

std::vector<Node2D*> zombie_attack::fighters() {
    // A freed fighter stays in the result as null, so that the index remains the seat. Callers
    // must check each entry.
    std::vector<Node2D*> out;
    for (ObjectId id : *fighter_ids_) out.push_back(ObjectDB::get_as<Node2D>(id));
    return out;
}

Node2D* zombie_attack::fighter(int seat) const {
    if (seat < 0 || size_t(seat) >= fighter_ids_->size()) return nullptr;
    return ObjectDB::get_as<Node2D>((*fighter_ids_)[size_t(seat)]);
}

// Gives -1 for null and for any node that holds no seat. Callers that need an index raise it to 0
// or return early.
int zombie_attack::seat_of(const Node* node) const {
    if (!node) return -1;
    for (size_t seat = 0; seat < fighter_ids_->size(); ++seat)
        if ((*fighter_ids_)[seat] == node->get_instance_id()) return int(seat);
    return -1;
}

models::zombie_player_art* zombie_attack::art_of(int seat) const {
    if (seat < 0 || size_t(seat) >= appearances_.size()) return nullptr;
    return ObjectDB::get_as<models::zombie_player_art>(appearances_[size_t(seat)]);
}

// Skips bodies that are already freed, but includes downed ones, so callers that want the living
// must check downed.
std::vector<Zombie*> zombie_attack::zombies() const {
    std::vector<Zombie*> out;
    for (const auto& [id, handle] : zombies_)
        if (auto* z = ObjectDB::get_as<Zombie>(handle)) out.push_back(z);
    return out;
}

Zombie* zombie_attack::zombie(int64_t id) const {
    const auto it = zombies_.find(id);
    return it == zombies_.end() ? nullptr : ObjectDB::get_as<Zombie>(it->second);
}

// The entry goes first and the body later, at the end of the frame. When the body then leaves the
// tree, its handler finds no entry with its handle and changes nothing.
void zombie_attack::free_zombie(int64_t id) {
    const auto it = zombies_.find(id);
    if (it == zombies_.end()) return;
    auto* z = ObjectDB::get_as<Zombie>(it->second);
    zombies_.erase(it);
    if (z) z->queue_free();
}

zombie_network* zombie_attack::network() const { return dynamic_cast<zombie_network*>(round_.sync()); }

// Exact matches with the impact sounds only; weapon reports are not looked up here.
bool zombie_attack::in_audio_catalog(std::string_view path) {
    return std::any_of(ReportBank::IMPACTS.begin(), ReportBank::IMPACTS.end(),
                       [path](const auto& impact) { return path == impact.first; });
}

Vector2 zombie_attack::impact_position() const {
    const auto* impact = ObjectDB::get_as<Node2D>(impact_);
    return impact ? impact->get_position() : Vector2{};
}

Shop* zombie_attack::shop() const { return ObjectDB::get_as<Shop>(shop_); }
PanelContainer* zombie_attack::wave_card() const { return ObjectDB::get_as<PanelContainer>(card_); }
Label* zombie_attack::wave_display() const { return ObjectDB::get_as<Label>(card_label_); }
CanvasLayer* zombie_attack::result_screen() const { return ObjectDB::get_as<CanvasLayer>(result_); }
Label* zombie_attack::result_display() const { return ObjectDB::get_as<Label>(result_title_); }
Label* zombie_attack::result_details() const { return ObjectDB::get_as<Label>(result_details_); }
PanelContainer* zombie_attack::result_card() const { return ObjectDB::get_as<PanelContainer>(result_card_); }

double zombie_attack::water_depth(Vector2 world) const {
    return Wading::depth_in_river(Landscape::cell_at(world), 0);
}

double zombie_attack::terrain_speed(Vector2 at) const { return Wading::shallows_speed(water_depth(at)); }

// Spreads the seats in a row centred on START: three seats stand at -1, 0 and +1 spacings, two at
// -0.5 and +0.5.
Vector2 zombie_attack::spawn_position(int seat, int seats) const {
    return Landscape::project(START) + Vector2((float(seat) - float(seats - 1) / 2.0f) * SEAT_SPACING, 0.0f);
}

// ---- The lab's operations, replaced ---------------------------------------------------------------

std::unique_ptr<models::flanders_rifle_art> zombie_attack::make_soldier_art() {
    // set_up_seats casts the local soldier to this type and equips weapons through it, so another
    // art class would leave the local seat without art.
    return std::make_unique<models::zombie_player_art>();
}

Vector2 zombie_attack::initial_heading() {
    const Runner* own = runner();
    if (!own) return {1.0f, 0.0f};
    // Measured from the fighter's current position, so the result depends on when it is asked.
    return Landscape::project(HEADING_CELL) - own->get_position();
}

void zombie_attack::build_world() {
    TileMapLayer* ground = Landscape::build_ground(*this);
    if (ground)
        if (auto material = std::dynamic_pointer_cast<ShaderMaterial>(ground->get_material())) {
            material->set_shader_parameter("wheat_field", Landscape::shader_rect(WHEAT_FIELDS[0]));
            material->set_shader_parameter("second_wheat_field", Landscape::shader_rect(WHEAT_FIELDS[1]));
            material->set_shader_parameter("extra_wheat", true);
            material->set_shader_parameter("wheat_side", 1.0f);
            material->set_shader_parameter("wheat_verge", 1.08f);
            material->set_shader_parameter("soft_map_edge", true);
        }
    // The plants get the same field rectangles, side and verge as the ground material above.
    // Change both together, or the plants no longer match the painted field.
    auto plants = std::make_unique<flanders::Foliage>();
    plants->wheat_fields = {WHEAT_FIELDS[0], WHEAT_FIELDS[1]};
    plants->wheat_side = 1;
    plants->wheat_verge = 1.08;
    plants->roadside_meadow = ROADSIDE_MEADOW;
    plants->soft_map_edge = true;
    plants->border_tree_rows = {-16.5, -18.8};
    flanders::Fields::build_environment(*this, false, {}, false, std::move(plants), true);
    const int seats = 1;
    // Placed as if alone; set_up_seats moves the fighter once the real number of seats is known.
    if (Runner* own = runner()) own->set_position(spawn_position(0, seats));

    auto* wading = make_child<Wading>();
    // The callbacks below hold the id and not this, and fall back to zero depth or no sprites when
    // the root is gone.
    const ObjectId self = get_instance_id();
    wading->measure_depth = [self](Vector2 at) {
        auto* root = ObjectDB::get_as<zombie_attack>(self);
        return root ? root->water_depth(at) : 0.0;
    };
    // Names the pictures that water may cover: a zombie's body but not its shadow, or a fighter's
    // seat art together with the children of its own art. A unit of neither kind gets none.
    wading->water_sprites = [self](CharacterBody2D& unit) {
        std::vector<Node*> out;
        auto* root = ObjectDB::get_as<zombie_attack>(self);
        if (!root) return out;
        if (auto* z = dynamic_cast<Zombie*>(&unit)) {
            if (z->body) out.push_back(z->body);
            return out;
        }
        const int seat = root->seat_of(&unit);
        if (seat < 0) return out;
        if (auto* art = root->art_of(seat)) out.push_back(art);
        if (auto* fighter = dynamic_cast<Runner*>(&unit); fighter && fighter->art)
            for (Node* child : fighter->art->get_children()) out.push_back(child);
        return out;
    };
    wading->submerged_height = [](CharacterBody2D& unit, double depth) {
        double height = Wading::water_height(depth);
        if (auto* z = dynamic_cast<Zombie*>(&unit); z && z->downed()) {
            // Negative while the body shows a pose from before the fall, in which case the plain
            // water height stands. Counting modulo 16 treats each death variant alike.
            const int pose = (z->frame() % 70) - 22;
            // A lying body is lower, so the water covers more of it as the fall goes on. Frame 5
            // of 15 adds nothing yet, and the last frame adds the full 80.
            if (pose >= 0) height += 80.0 * smoothstep(0.37, 1.0, double(pose % 16) / 15.0);
        }
        return height;
    };
    wading->keep_downed_submerged = true;

    const ZombieWaves::Sites sites = ZombieWaves::spawn_sites();
    // All sites are tried first when spawning; the edge sites are the second choice when none of
    // those will do.
    spawn_sites = sites.all;
    edge_sites = sites.edge;
    auto* impact = make_child<StrikeImpact>(*this);
    impact->set_z_index(12);
    impact_ = impact->get_instance_id();
    auto* preview = make_child<BuildPreview>(*this);
    preview->set_z_index(12);
    preview_ = preview->get_instance_id();
}

bool zombie_attack::can_aim() {
    // Aiming needs the base scene's consent as well as a running round and no open shop or
    // placement.
    return flanders_style_lab::can_aim() && !round_.held() && !round_.finished() && !blocks_shooting();
}

void zombie_attack::on_headshot(Vector2 at, Node* shooter) {
    const int seat = seat_of(shooter);
    if (seat < 0) return;
    // Keeps a running count beside the place, so two headshots at the same spot still change the
    // entry.
    if (size_t(seat) < headshots.size()) headshots[size_t(seat)] = {headshots[size_t(seat)].first + 1, at};
    flanders_style_lab::on_headshot(at, shooter);
}

std::shared_ptr<StyleBoxFlat> zombie_attack::hud_style() const {
    auto style = std::make_shared<StyleBoxFlat>();
    style->set_bg_color(Color::html("#172621eb"));
    style->set_border_color(Color::html("#7c8d67"));
    style->set_border_width_all(1);
    style->set_content_margin(SIDE_LEFT, 12.0f);
    style->set_content_margin(SIDE_RIGHT, 12.0f);
    style->set_content_margin(SIDE_TOP, 7.0f);
    style->set_content_margin(SIDE_BOTTOM, 8.0f);
    return style;
}

void zombie_attack::build_controls() {
    if (auto* art = dynamic_cast<models::flanders_rifle_art*>(soldier())) art->set_style_controls(0, 0, 0, 0, 1.0);
    auto* layer = make_child<CanvasLayer>("ZombieHud");
    layer->set_layer(HUD_LAYER);
    hud_ = layer->get_instance_id();
    auto* root = layer->add_child(std::make_unique<Control>("HudRoot"));
    root->set_anchors_and_offsets_preset(Control::PRESET_FULL_RECT);
    // The root covers the whole screen; if it took the mouse, no click would get through to the
    // battle.
    root->set_mouse_filter(Control::MouseFilter::IGNORE);

    auto* card = root->add_child(std::make_unique<PanelContainer>("WaveCard"));
    card->add_theme_stylebox_override("panel", hud_style());
    card->set_mouse_filter(Control::MouseFilter::IGNORE);
    auto* label = card->add_child(std::make_unique<Label>("WaveDisplay"));
    label->add_theme_color_override("font_color", Color::html("#efce85"));
    label->add_theme_font_size_override("font_size", 21);
    label->set_tooltip_text(CARD_TIP);
    card_ = card->get_instance_id();
    card_label_ = label->get_instance_id();

    auto* shop = root->add_child(std::make_unique<Shop>());
    // The mode is set before setup builds the shop.
    shop->touch_mode = touch_play();
    shop->setup(hud_style());
    shop->purchase.connect(this, [this](int64_t id) { select_offer(id); });
    shop->equip.connect(this, [this](int64_t slot) { change_weapon(slot); });
    shop->cancel_build.connect(this, [this] { cancel_build(); });
    shop->rotate_build.connect(this, [this] { rotate_build(); });
    shop_ = shop->get_instance_id();

    // The text must be there before the card is placed, because the card takes its size from it.
    // Both calls need card_ and card_label_ set above.
    set_wave(wave);
    place_wave_card();
    // The card hangs from its right edge, so a longer wave text has to move it as well as widen
    // it.
    card->minimum_size_changed.connect(this, [this] { place_wave_card(); });
    if (Viewport* view = get_viewport())
        view->size_changed.connect(this, [this] {
            place_wave_card();
            place_result_card();
        });
    build_results();
}

void zombie_attack::place_wave_card() {
    PanelContainer* card = wave_card();
    if (!card) return;
    const Vector2 size = card->get_combined_minimum_size();
    card->set_size(size);
    // Beside the touch toolbar where there is one (touch screens, the web build), so neither hides
    // the other.
    const shell::MobileControls* m = mobile();
    const shell::PlatformButtons* toolbar = m ? m->get_toolbar() : nullptr;
    if (const BoxContainer* row = toolbar ? toolbar->row() : nullptr) {
        const Vector2 at = row->get_global_position();
        // Keeps a gap of 10 to the left of the toolbar and lines up with its top.
        card->set_position({at.x - 10.0f - size.x, at.y});
        return;
    }
    // Without a toolbar the card sits 14 in from the top right corner: on a screen 1280 wide, a
    // card of 150 starts at 1116.
    card->set_position({view_size().x - 14.0f - size.x, 14.0f});
}

void zombie_attack::build_results() {
    auto* layer = make_child<CanvasLayer>("ZombieResult");
    layer->set_layer(RESULT_LAYER);
    result_ = layer->get_instance_id();
    auto* shade = layer->add_child(std::make_unique<ColorRect>(Color::html("#11201c9c"), "Shade"));
    shade->set_anchors_and_offsets_preset(Control::PRESET_FULL_RECT);
    shade->add_to_group(Shop::BARRIER_GROUP);
    auto* centre = shade->add_child(std::make_unique<CenterContainer>("Centre"));
    centre->set_anchors_and_offsets_preset(Control::PRESET_FULL_RECT);
    result_centre_ = centre->get_instance_id();
    auto* card = centre->add_child(std::make_unique<PanelContainer>("ResultCard"));
    result_card_ = card->get_instance_id();
    card->add_theme_stylebox_override("panel", hud_style());
    auto* column = card->add_child(std::make_unique<VBoxContainer>("Column"));
    column->add_theme_constant_override("separation", 12);
    auto* title = column->add_child(std::make_unique<Label>("Title"));
    title->set_horizontal_alignment(HorizontalAlignment::CENTER);
    title->add_theme_font_size_override("font_size", 25);
    auto* details = column->add_child(std::make_unique<Label>("Details"));
    details->set_horizontal_alignment(HorizontalAlignment::CENTER);
    // Made without a handler of its own, because bind_end_screen below is given the button.
    Button* again = column->add_child(make_button(RESTART, nullptr));
    again->set_name("Restart");
    column->add_child(make_button(LEAVE, [this] { back_to_sandbox(); }))->set_name("Leave");
    result_title_ = title->get_instance_id();
    result_details_ = details->get_instance_id();
    // The round's restart button: pressed, it asks the root for the restart once.
    round_.bind_end_screen(layer, title, again);
}

void zombie_attack::place_result_card() {
    auto* centre = ObjectDB::get_as<Control>(result_centre_);
    const Runner* own = runner();
    if (!centre || !own) return;
    // The camera keeps the local fighter near the middle, where a centred card would hide its fall:
    // the card is centred in the larger band of the screen above or below the figure instead.
    const Vector2 screen = view_size();
    const Transform2D to_screen = get_canvas_transform();
    const Vector2 feet = own->get_global_position();
    // The band of the screen kept free for the figure: from its head to its feet, with
    // RESULT_CLEARANCE added at both ends.
    const float top = to_screen.xform(feet - Vector2(0.0f, FIGURE_HEIGHT)).y - RESULT_CLEARANCE;
    const float bottom = to_screen.xform(feet).y + RESULT_CLEARANCE;
    // Clamped so that a figure beyond the screen's edge yields a band of at most the full height
    // and not a negative one.
    const float above = std::clamp(top, 0.0f, screen.y), below = std::clamp(screen.y - bottom, 0.0f, screen.y);
    centre->set_anchors_and_offsets_preset(Control::PRESET_TOP_LEFT);
    // The container fills the larger band and centres the card in it. On a screen 720 high with
    // the figure's band from 200 to 420, above is 200 and below is 300, so it starts at 420. A tie
    // goes to the upper band.
    centre->set_position({0.0f, above >= below ? 0.0f : screen.y - below});
    centre->set_size({screen.x, std::max(above, below)});
}

void zombie_attack::back_to_sandbox() {
    shell::Coop* coop = shell::Coop::of(this);
    // Online play leaves through the session, whatever scene the battle was started from.
    if (coop && coop->online) {
        coop->leave_battle();
        return;
    }
    if (coop && coop->field_scenario == shell::Rules::ZOMBIE_ATTACK) {
        if (SceneTree* tree = get_tree()) {
            // Copied out, and the change is deferred, because changing scenes frees this root
            // while its button is still being handled. The callback therefore holds nothing of
            // this object.
            const std::string scene = coop->field_return;
            tree->call_deferred([tree, scene] { (void)tree->change_scene_to(scene); });
        }
        return;
    }
    flanders_style_lab::back_to_sandbox();
}

// ---- Start-up and seats -------------------------------------------------------------------------

void zombie_attack::_ready() {
    flanders_style_lab::_ready();
    // Seats, shop and network all build on the local fighter, so without one nothing more is set
    // up.
    if (!runner()) return;
    // Must come first: the code below reads the first kit and the number of fighters.
    set_up_seats();
    // Only the simulating peer adds zombies of its own accord. The id is used up here so that the
    // first spawned zombie gets the next one.
    if (zombie_beside && round_.simulating()) {
        Runner* own = runner();
        add_zombie(next_zombie, own->get_position() + *zombie_beside, own);
        next_zombie += 1;
    }
    if (Shop* s = shop()) {
        // The first kit is enough to fill the shop for now; _process shows the local seat's own
        // kit from the next frame on.
        const Supply::Kit& kit = supply_.loadouts.front();
        s->update_state(supply_.coins, kit.owned, kit.active, kit.grenade, true, elapsed_);
    }
    if (shell::MobileControls* m = mobile()) {
        m->throw_enabled = true;
        m->fields_back = true;
        m->reserve_throw_button = true;
        m->throw_caption = "Граната";
        m->default_throw_aim = true;
        m->placement_requested.connect(this, [this](Vector2 at) { place_order(at); });
    }
    // Online the replication comes last: it holds the battle until every peer has loaded it.
    supply_.set_host(round_.simulating());
    const zombie_network* net = round_.join_online([] { return std::make_unique<zombie_network>(); })
                                    ? network()
                                    : nullptr;
    log_info("Zombie attack started: %d seat(s), %zu spawn sites%s%s", int(fighter_ids_->size()), spawn_sites.size(),
             !net ? "" : round_.simulating() ? ", hosting" : ", joined",
             zombie_beside ? ", a zombie beside the fighter" : "");
}

void zombie_attack::_exit_tree() {
    set_aiming(false);
    log_info("Zombie attack: leaving in wave %lld after %.0f s with %lld kill(s)", (long long)wave, elapsed_,
             (long long)kills_);
}

void zombie_attack::set_up_seats() {
    shell::Coop* coop = shell::Coop::of(this);
    const bool online = coop && coop->online;
    const int seats = online ? std::clamp(coop->human_count, 1, 3) : 1;
    // Kept within the seat count, so the loop below meets the local fighter exactly once.
    const int own = online ? std::clamp(coop->seat, 0, seats - 1) : 0;
    Runner* local = runner();
    fighter_ids_->clear();
    appearances_.clear();
    const Vector2 heading = initial_heading();
    for (int seat = 0; seat < seats; ++seat) {
        Runner* fighter = local;
        models::zombie_player_art* art = dynamic_cast<models::zombie_player_art*>(soldier());
        // The local fighter already exists and is just moved to its seat, its spawn position
        // included. The other seats get a new fighter marked as remotely controlled, with art of
        // its own.
        if (seat == own) {
            local->set_position(spawn_position(seat, seats));
            local->spawn_position = local->get_position();
        } else {
            std::unique_ptr<Runner> made = Runner::make();
            made->set_name("Fighter" + std::to_string(seat));
            made->state.health_bar_lift = local->state.health_bar_lift;
            made->set_position(spawn_position(seat, seats));
            made->remote.controlled = true;
            fighter = add_child(std::move(made));
            art = fighter->add_child(std::make_unique<models::zombie_player_art>());
            configure_soldier(*fighter, *art, heading);
            art->set_style_controls(0, 0, 0, 0, 1.0);
        }
        // The lists grow together, once per pass, which is what makes one seat number valid in
        // each. A seat without art still gets an empty id to keep them aligned.
        fighter_ids_->push_back(fighter->get_instance_id());
        appearances_.push_back(art ? art->get_instance_id() : ObjectId());
        supply_.add_seat();
        fighter->throws.medic = false;
        // The seat is captured by value, as the loop variable is gone by the time the fighter
        // swings.
        fighter->hooks.weapon_alternate_action = [this, seat](Vector2 target, bool moving) {
            return shovel_attack(target, moving, seat);
        };
        // Multiplies the value already there, so it must be applied once to each fighter; a second
        // pass would compound it.
        fighter->movement.run_speed *= RUN_SPEED_FACTOR;
        fighter->hooks.terrain_speed = [this](Vector2 at) { return float(terrain_speed(at)); };
        shot_counts.push_back(0);
        headshots.push_back({0, Vector2{}});
        fighter->died.connect(this, [this] { on_fighter_down(); });
        fighter->weapon_fired.connect(this, [this, seat] { on_shot(seat); });
    }
    // A second pass, so that every seat has its fighter, art and supply entry before the first kit
    // is put on.
    for (int seat = 0; seat < seats; ++seat) supply_.apply_kit(seat);
    round_.set_seats(seats, seats);
}

// Puts a kit's visible side on a fighter: the weapon in its art and the right to throw grenades. A
// seat whose fighter is gone is passed over.
void zombie_attack::dress(int seat, int64_t weapon, bool grenade) {
    auto* fighter = dynamic_cast<Runner*>(this->fighter(seat));
    if (!fighter) return;
    if (models::zombie_player_art* art = art_of(seat)) art->equip(weapon);
    fighter->throws.grenade_unlocked = grenade;
}

// ---- Hold, end, restart -------------------------------------------------------------------------

void zombie_attack::set_opening_hold(bool hold) {
    round_.hold(hold);
    // Fighters step when not held and this peer simulates: a client's fighters show the host's rows.
    const bool steps = !hold && round_.simulating();
    for (Node2D* node : fighters())
        if (node) node->set_physics_process(steps);
}

void zombie_attack::on_fighter_down() {
    if (round_.finished()) return;
    // One fighter still standing keeps the battle going; downed and freed ones both count as lost.
    // Called at every death, so the last one brings the end.
    for (Node2D* node : fighters()) {
        auto* fighter = dynamic_cast<Runner*>(node);
        if (fighter && !fighter->is_downed()) return;
    }
    finish();
}

void zombie_attack::finish() {
    // Ends the battle once; later calls must not rewrite the time or the title.
    if (round_.finished()) return;
    for (Node2D* node : fighters())
        if (auto* fighter = dynamic_cast<Runner*>(node)) fighter->gate.weapons_enabled = false;
    // Placement and shop are closed before the result appears, as both would otherwise stay open
    // and keep blocking input.
    cancel_build();
    if (Shop* s = shop(); s && s->panel) s->panel->hide();
    const std::string title = fighter_ids_->size() > 1 ? SQUAD_FELL : SURROUNDED;
    // Whole seconds, rounded down and not below zero: 125.7 becomes 125 and is shown as 2 minutes
    // and 5 seconds.
    const int64_t seconds = int64_t(std::floor(std::max(0.0, elapsed_)));
    char details[64];
    std::snprintf(details, sizeof details, RESULT_FORMAT, int(wave), int(seconds / 60), int(seconds % 60));
    if (Label* label = result_details()) label->set_text(details);
    log_info("Zombie attack: every fighter is down in wave %lld after %lld s", (long long)wave, (long long)seconds);
    round_.finish(title);
    // Placed now and not when built, because the free band depends on where the fighter fell.
    place_result_card();
}

void zombie_attack::restart_battle() {
    // Takes effect after the end and once; a second press while the restart is under way does
    // nothing.
    if (!round_.finished() || round_.restarting()) return;
    round_.restart();
}

// ---- Steps --------------------------------------------------------------------------------------

void zombie_attack::_physics_process(double delta) {
    // A client does none of this, and a held or finished round stops the clock, the blows and the
    // spawning together.
    if (round_.held() || round_.finished() || !round_.simulating()) return;
    // The shop's block on input is refreshed before the triggers, so a shot is judged by this
    // step's state.
    update_supply_input();
    route_trigger(delta);
    route_other_triggers(delta);
    for (auto it = blows_.begin(); it != blows_.end();) {
        it->left -= delta;
        // The small margin takes a rounding remainder for zero, which would otherwise delay the
        // blow by a whole step.
        if (it->left > 1e-9) {
            ++it;
            continue;
        }
        // Copied and removed before it lands, so nothing the contact sets off can meet the same
        // blow again.
        const Blow blow = *it;
        it = blows_.erase(it);
        shovel_contact(blow.seat, blow.direction);
        if (round_.finished()) return;
    }
    elapsed_ += delta;
    // The wave follows from the elapsed time alone, and is set before the spawn below reads its
    // interval.
    set_wave(ZombieWaves::wave_at_time(elapsed_));
    spawn_left -= delta;
    // A failed attempt is tried again after a short fixed wait and not after the wave's interval.
    // The time by which the clock overran is dropped, so at most one zombie comes per step.
    if (spawn_left <= 0.0) spawn_left = spawn_zombie() ? spawn_interval() : ZombieWaves::FAILED_SPAWN_WAIT;
}

void zombie_attack::route_other_triggers(double delta) {
    const Runner* own = runner();
    for (size_t seat = 0; seat < fighter_ids_->size(); ++seat) {
        auto* fighter = ObjectDB::get_as<Runner>((*fighter_ids_)[seat]);
        // The local fighter is left out because route_trigger has already served it in this step.
        if (!fighter || fighter == own || fighter->is_downed()) continue;
        models::zombie_player_art* art = art_of(int(seat));
        if (!art) continue;
        const bool tap = fighter->weapon.tap_pending;
        // A pending tap counts as a pull even when fire is not held, and its own target takes the
        // place of the aim. Either needs remote time left, so a seat whose input has run out stops
        // firing.
        art->set_trigger(delta, fighter->remote.time > 0.0f && (fighter->remote.fire || tap),
                         tap ? fighter->weapon.tap_target : fighter->remote.aim);
    }
}

void zombie_attack::_process(double delta) {
    lab_process(delta);
    hit_audio_clock = std::max(0.0, hit_audio_clock - delta);
    update_supply_input();
    Runner* own = runner();
    const bool live = own && !own->is_downed() && !round_.finished() && !round_.held();
    if (Shop* s = shop(); s && !supply_.loadouts.empty()) {
        // A fighter without a seat falls back to seat 0, and the index is held within the list
        // below, so the lookup stays in range.
        const int seat = std::max(0, seat_of(own));
        const Supply::Kit& kit = supply_.loadouts[size_t(std::min<size_t>(size_t(seat), supply_.loadouts.size() - 1))];
        s->update_state(supply_.coins, kit.owned, kit.active, kit.grenade, live, elapsed_);
    }
    // A hold only greys the shop; the fighter's fall or the finish ends a placement.
    if (build_order >= 0 && (!own || own->is_downed() || round_.finished())) cancel_build();
    // The footprint follows the aim, so it has to be drawn anew each frame while a building is
    // being placed.
    if (build_order >= 0) redraw_preview();
    if (shell::MobileControls* m = mobile(); m && !supply_.loadouts.empty())
        m->throw_enabled = supply_.loadouts[size_t(std::clamp(seat_of(own), 0, int(supply_.loadouts.size()) - 1))].grenade;
    if (impact_age > 0.0) {
        impact_age = std::max(0.0, impact_age - delta);
        if (auto* impact = ObjectDB::get_as<Node2D>(impact_)) impact->queue_redraw();
    }
    for (size_t seat = 0; seat < fighter_ids_->size(); ++seat) {
        auto* fighter = ObjectDB::get_as<Runner>((*fighter_ids_)[seat]);
        if (!fighter || fighter == own) continue;
        if (auto* art = art_of(int(seat))) {
            const Color tint = Runner::body_tint(fighter->state.hit_glow, 0.0f);
            // Only the colour comes from the hit glow; the art's opacity is kept, so that a fade
            // set elsewhere survives.
            art->set_modulate(tint.with_alpha(art->get_modulate().a));
        }
    }
}

// ---- Waves and spawning -------------------------------------------------------------------------

void zombie_attack::set_wave(int64_t number) {
    wave = std::max<int64_t>(1, number);
    const std::string text = ZombieWaves::wave_card(wave, elapsed_);
    // This runs on every step, but the label is touched only when its text really changes.
    if (text == card_text_) return;
    card_text_ = text;
    if (Label* label = wave_display()) label->set_text(text);
}

double zombie_attack::spawn_interval() const {
    // Counts the seats and not the fighters still standing, so losing a fighter does not slow the
    // spawning.
    return ZombieWaves::spawn_interval(wave, int(std::max<size_t>(1, fighter_ids_->size())));
}

bool zombie_attack::spawn_zombie() {
    std::vector<Node2D*> living;
    for (Node2D* node : fighters()) {
        auto* fighter = dynamic_cast<Runner*>(node);
        if (fighter && !fighter->is_downed()) living.push_back(fighter);
    }
    // Two limits apply: this one counts every body still in the map, corpses included, and the one
    // below counts the living. Corpses can thus hold back a spawn until they are freed.
    if (living.empty() || zombies_.size() >= size_t(ZombieWaves::MAX_REPLICA_ZOMBIES)) return false;
    int alive = 0;
    for (Zombie* z : zombies())
        if (!z->downed()) ++alive;
    if (alive >= ZombieWaves::MAX_LIVE_ZOMBIES) return false;
    // Goes round the standing fighters in turn: zombie 7 with three of them takes index 1. It is a
    // first target; the zombie later picks the nearest by itself.
    Node2D* target = living[size_t(next_zombie % int64_t(living.size()))];
    std::vector<Vector2> living_at;
    for (Node2D* f : living) living_at.push_back(f->get_global_position());
    const Vector2 target_at = target->get_global_position();
    auto free_at = [this](Vector2 at) { return site_free(at); };
    // First choice: any site, with the padded views of all players passed along.
    std::optional<Vector2> at =
        ZombieWaves::choose_spawn(spawn_sites, living_at, target_at, spawn_views(), spawn_angles, *random_, free_at);
    // Second choice: an edge site, with no views to respect, so a spawn is still possible when the
    // views rule out the rest.
    if (!at) at = ZombieWaves::choose_spawn(edge_sites, living_at, target_at, {}, spawn_angles, *random_, free_at);
    if (!at) return false;
    add_zombie(next_zombie, *at, target);
    // Remembers the direction, seen from the target, of the latest spawns for choose_spawn. The
    // oldest drops out once the list is over its length.
    spawn_angles.push_back(ZombieWaves::spawn_sector(*at - target_at));
    if (spawn_angles.size() > ZombieWaves::SPAWN_ANGLES) spawn_angles.erase(spawn_angles.begin());
    // Moves on only after a success, so a failed attempt uses up neither an id nor a turn.
    next_zombie += 1;
    return true;
}

// Tests a single point against the blocking layers. Without a physics world every site counts as
// free.
bool zombie_attack::site_free(Vector2 at) const {
    PhysicsWorld2D* space = PhysicsWorld2D::of(const_cast<zombie_attack&>(*this));
    if (!space) return true;
    PhysicsPointQueryParameters2D query;
    query.position = at;
    query.collision_mask = SITE_BLOCKERS;
    return space->intersect_point(query, 1).empty();
}

Zombie* zombie_attack::add_zombie(int64_t id, Vector2 position, Node2D* target) {
    auto made = std::make_unique<Zombie>();
    Zombie* z = made.get();
    z->set_name("Zombie" + std::to_string(id));
    z->target = target ? target->get_instance_id() : ObjectId();
    z->fighters = fighter_ids_;
    // Speed and fall variant follow from the id, so every peer that makes zombie 5 gets the same
    // one: 57 + 55 % 19 = 74, and variant 2. Speeds run from 57 to 75.
    z->speed = float(57 + (id * 11) % 19);
    z->death_variant = int(id % 3);
    z->terrain_speed = [this](Vector2 at) { return float(terrain_speed(at)); };
    z->random = random_;
    // Position and target have to be set before the node is added, because on entering the tree
    // the zombie turns towards its target.
    z->set_position(position);
    z->struck_player.connect(this, [this](Vector2 at, Vector2 direction) { on_strike(at, direction); });
    z->wounded.connect(this, [this](Vector2 at, bool lethal) { on_zombie_hit(at, lethal); });
    add_child(std::move(made));
    const ObjectId handle = z->get_instance_id();
    // Only while the entry is still this body's: a client may have made a new replica of the id.
    z->tree_exiting.connect(this, [this, id, handle] {
        if (const auto it = zombies_.find(id); it != zombies_.end() && it->second == handle) forget_zombie(id);
    });
    zombies_[id] = handle;
    // No target marks a replica: it neither steps nor collides, and shows what apply_replica gives
    // it. This must come after add_child, as entering the tree sets the collision layer and mask.
    if (!target) {
        z->set_physics_process(false);
        z->set_collision_layer(0);
        z->set_collision_mask(0);
    }
    return z;
}

void zombie_attack::forget_zombie(int64_t id) { zombies_.erase(id); }

Rect2 zombie_attack::camera_view() const {
    const Viewport* view = get_viewport();
    if (!view) return {};
    // The inverse of the canvas transform carries the screen's rectangle into world coordinates.
    return get_canvas_transform().affine_inverse().xform(view->get_visible_rect());
}

void zombie_attack::report_view(Node2D& fighter, const Rect2& view) {
    const combat::DepotCamera* cam = flanders_style_lab::camera();
    const Rect2 bounds = cam ? cam->world_bounds : CAMERA_BOUNDS;
    // A reported view replaces the stored one only if it passes the test against the fighter's
    // place, the bounds and the local view's size. Otherwise the last accepted one stays in use.
    if (ZombieWaves::plausible_view(view, fighter.get_global_position(), bounds, camera_view().size))
        peer_views[fighter.get_instance_id()] = view;
}

std::vector<Rect2> zombie_attack::spawn_views() const {
    std::vector<Rect2> views;
    const Runner* own = runner();
    // The local view's size also stands in when a peer's view has to be worked out.
    const Rect2 local = camera_view();
    for (ObjectId id : *fighter_ids_) {
        const auto* node = ObjectDB::get_as<Node2D>(id);
        if (!node) continue;
        if (node == own) {
            views.push_back(local.grow(ZombieWaves::SPAWN_VIEW_PADDING));
            continue;
        }
        const auto it = peer_views.find(id);
        // A peer that has reported nothing yet passes an empty value, and peer_view gets the
        // fighter's position to work from.
        views.push_back(ZombieWaves::peer_view(it == peer_views.end() ? std::nullopt : std::optional<Rect2>(it->second),
                                               node->get_global_position(), local.size));
    }
    return views;
}

// ---- Fights -------------------------------------------------------------------------------------

void zombie_attack::on_strike(Vector2 at, Vector2 direction) {
    impact_count += 1;
    show_strike(at, direction);
    if (combat::GunEffects* effects = flanders_style_lab::gun_effects())
        effects->add_puff(at + AIM_LIFT, {2.0f, -19.0f}, 0.32f, 9.0f, true);
}

void zombie_attack::show_strike(Vector2 at, Vector2 direction) {
    impact_angle = direction;
    // A new blow restarts the effect and moves it, so just the latest strike is visible.
    impact_age = IMPACT_TIME;
    if (auto* impact = ObjectDB::get_as<Node2D>(impact_)) {
        impact->set_position(at);
        impact->queue_redraw();
    }
}

void zombie_attack::on_shot(int seat) {
    if (seat < 0 || size_t(seat) >= shot_counts.size() || size_t(seat) >= supply_.loadouts.size()) return;
    shot_counts[size_t(seat)] += 1;
    const int64_t weapon = supply_.loadouts[size_t(seat)].active;
    // The shot is already counted at this point; a weapon without a report simply makes no sound.
    if (!ReportBank::fires(weapon)) return;
    auto* fighter = dynamic_cast<Runner*>(this->fighter(seat));
    if (!fighter) return;
    const Vector2 at = fighter->effect_weapon_point("muzzle", fighter->facing_side());
    // Drawn once and used twice, so the entry queued for the other peers has the pitch that was
    // heard here.
    const float pitch = random_->randf_range(1.0f, 1.05f);
    play_weapon_report(seat, weapon, at, pitch);
    shell::Coop* coop = shell::Coop::of(this);
    // A full queue drops further reports and does not grow; they have already been played locally.
    if (coop && coop->online && weapon_audio.size() < MAX_WEAPON_AUDIO) weapon_audio.push_back({seat, weapon, at, pitch});
}

void zombie_attack::play_weapon_report(int seat, int64_t weapon, Vector2 at, float pitch) {
    last_report.clear();
    if (!ReportBank::fires(weapon) || !std::isfinite(at.x) || !std::isfinite(at.y)) return;
    const int own = std::max(0, seat_of(runner()));
    if (seat == own) {
        last_report.emplace_back(ReportBank::path(weapon, ReportBank::Distance::FIRST_PERSON), OWN_REPORT_DB);
    } else {
        const Runner* listener = runner();
        // Blends from the near recording to the distant one between REPORT_NEAR and REPORT_FAR.
        // Halfway, d is 0.5 and each is lowered by about 6 dB.
        const double d = smoothstep(REPORT_NEAR, REPORT_FAR,
                                    listener ? double((at - listener->get_global_position()).length()) : 0.0);
        // Leaves out the recording that would be all but silent; the logarithm of zero would give
        // an infinite gain. The test on d below does the same for the other one.
        if (d < 0.99)
            last_report.emplace_back(ReportBank::path(weapon, ReportBank::Distance::THIRD_PERSON),
                                     OTHER_REPORT_DB + float(20.0 * std::log10(1.0 - d)));
        if (d > 0.01)
            last_report.emplace_back(ReportBank::path(weapon, ReportBank::Distance::DISTANT),
                                     OTHER_REPORT_DB + float(20.0 * std::log10(d)));
    }
    if (combat::GunEffects* effects = flanders_style_lab::gun_effects())
        for (const auto& [path, gain] : last_report) effects->play_sound(path, at, gain, pitch, false);
}

void zombie_attack::on_zombie_hit(Vector2 at, bool lethal) {
    // The kill is booked before the sound gap is checked, or two zombies falling close together
    // would pay for one.
    if (lethal) {
        supply_.coins += 1;
        kills_ += 1;
        log_info("Zombie attack: a zombie fell; %lld kill(s), %lld coin(s)", (long long)kills_, (long long)supply_.coins);
    }
    if (hit_audio_clock > 0.0) return;
    hit_audio_clock = HIT_SOUND_GAP;
    const auto& bank = ReportBank::IMPACTS;
    // The range includes both ends, hence the -1.
    const size_t pick = size_t(random_->randi_range(0, int32_t(bank.size()) - 1));
    if (combat::GunEffects* effects = flanders_style_lab::gun_effects())
        effects->play_sound(bank[pick].first, at, HIT_SOUND_DB, 1.0f, true);
}

// Returns false when the seat does not hold the spade, which tells the caller that this swing was
// not handled here.
bool zombie_attack::shovel_attack(Vector2 target, bool moving, int seat) {
    if (seat < 0 || size_t(seat) >= supply_.loadouts.size() ||
        supply_.loadouts[size_t(seat)].active != Gear::id(Gear::SPADE))
        return false;
    auto* fighter = dynamic_cast<Runner*>(this->fighter(seat));
    if (!fighter) return false;
    if (models::zombie_player_art* art = art_of(seat)) art->begin_shot(target, moving);
    const Vector2 direction = (target + AIM_LIFT - fighter->get_global_position()).normalized();
    // The swing hurts nothing yet: _physics_process counts the delay down and then calls
    // shovel_contact. The direction is fixed now, so turning in the meantime does not steer the
    // blow.
    blows_.push_back({seat, direction, SPADE_CONTACT});
    on_shot(seat);
    return true;
}

// A missing physics world counts as a clear line.
bool zombie_attack::ray_clear(Vector2 from, Vector2 to, uint32_t mask) const {
    PhysicsWorld2D* space = PhysicsWorld2D::of(const_cast<zombie_attack&>(*this));
    if (!space) return true;
    PhysicsRayQueryParameters2D ray;
    ray.from = from;
    ray.to = to;
    ray.collision_mask = mask;
    return !space->intersect_ray(ray).has_value();
}

void zombie_attack::shovel_contact(int seat, Vector2 direction) {
    auto* fighter = dynamic_cast<Runner*>(this->fighter(seat));
    if (!fighter || fighter->is_downed() || round_.finished()) return;
    // Checked again because time has passed since the swing began: the fighter may have fallen or
    // changed weapon.
    if (size_t(seat) >= supply_.loadouts.size() ||
        supply_.loadouts[size_t(seat)].active != Gear::id(Gear::SPADE))
        return;
    const Vector2 from = fighter->get_global_position();
    // Shrinks to the distance of each zombie accepted, so the nearest one in the cone wins and a
    // single zombie is hit.
    float reach = SPADE_REACH;
    Zombie* choice = nullptr;
    for (Zombie* z : zombies()) {
        if (z->downed()) continue;
        const Vector2 offset = z->get_global_position() - from;
        const float distance = offset.length();
        if (distance > reach) continue;
        // A zombie on the very same spot has no direction; it skips the cone test, which also
        // avoids dividing by zero.
        if (distance > 0.0f && direction.dot(offset / distance) < SPADE_CONE) continue;
        if (!ray_clear(from, z->get_global_position(), BLOW_BLOCKERS)) continue;
        choice = z;
        reach = distance;
    }
    if (choice) choice->receive_hit(float(Gear::DAMAGE[Gear::index(Gear::SPADE)]), false);
}

// ---- Supply input -------------------------------------------------------------------------------

bool zombie_attack::blocks_shooting() const {
    // A placement blocks shooting even with the panel hidden, because the same click sets the
    // building down.
    if (build_order >= 0) return true;
    const Shop* s = shop();
    return s && s->panel && s->panel->is_visible();
}

void zombie_attack::update_supply_input() {
    Runner* own = runner();
    if (!own) return;
    const bool blocked = blocks_shooting();
    // Lifts the suppression at the moment the block ends, and only if fire is not held, so the
    // press that closed the shop does not become a shot. It compares with the previous state, so
    // it must come before the assignment below.
    if (own->gate.input_blocked && !blocked && !fire_held()) own->weapon.fire_suppressed = false;
    own->gate.input_blocked = blocked;
}

void zombie_attack::select_offer(int64_t id) {
    // A building is not bought yet: this starts a placement, and place_order sends the purchase
    // with its spot. Anything else is requested at once.
    if (Gear::is_building(id)) {
        build_order = id;
        build_turned = false;
        if (shell::MobileControls* m = mobile()) m->placement_mode = true;
        if (Shop* s = shop()) s->set_placement(id);
        redraw_preview();
        return;
    }
    (void)request_supply("purchase", id);
}

void zombie_attack::change_weapon(int64_t slot) {
    // Checked before the shift below, which is only valid for a small, non-negative slot.
    if (slot < 0 || slot >= Gear::WEAPON_COUNT) return;
    const int seat = std::max(0, seat_of(runner()));
    if (size_t(seat) >= supply_.loadouts.size()) return;
    // Owned weapons are bits: slot 3 is tested with the mask 8.
    if ((supply_.loadouts[size_t(seat)].owned & (int64_t{1} << slot)) == 0) return;
    (void)request_supply("equip", slot);
    close_supply_panel();
}

bool zombie_attack::request_supply(std::string_view action, int64_t id, Vector2 at, bool turned) {
    if (!round_.simulating()) {
        // The host decides; what it did comes back in its snapshots.
        if (zombie_network* net = network()) net->send_order({SupplyOrder::TAG, std::string(action), id, at, turned});
        // On a client, false means not carried out here; it says nothing about the host's
        // decision.
        return false;
    }
    const int seat = std::max(0, seat_of(runner()));
    const bool done = supply_.request(seat, action, id, at, turned);
    // After a weapon or the grenade the shop closes so the fight can go on. Other purchases leave
    // the panel as it is.
    if (done && action == "purchase" && (id < Gear::WEAPON_COUNT || id == Gear::id(Gear::GRENADE)))
        close_supply_panel();
    return done;
}

void zombie_attack::close_supply_panel() {
    if (Shop* s = shop(); s && s->panel) s->panel->hide();
    if (Runner* own = runner()) {
        // Drops a tap still waiting, so touching the panel is not turned into a shot once input is
        // open again.
        own->weapon.tap_pending = false;
        if (!fire_held()) own->weapon.fire_suppressed = false;
    }
    update_supply_input();
}

// Also used as a plain reset after a successful order and at the finish, so it must be harmless
// when nothing is being placed. An order of -1 means none.
void zombie_attack::cancel_build() {
    build_order = -1;
    build_turned = false;
    if (shell::MobileControls* m = mobile()) m->placement_mode = false;
    if (Shop* s = shop()) s->set_placement(-1);
    redraw_preview();
}

void zombie_attack::place_order(Vector2 at) {
    if (build_order < 0 || !std::isfinite(at.x) || !std::isfinite(at.y)) return;
    const int seat = std::max(0, seat_of(runner()));
    const Vector2 cell = Supply::snap(at);
    // An unsuitable spot leaves the placement open for another try. On a client this spares the
    // host an order that would fail by local knowledge.
    if (!supply_.can_build(seat, build_order, cell, build_turned)) return;
    (void)request_supply("purchase", build_order, cell, build_turned);
    cancel_build();
}

void zombie_attack::rotate_build() {
    const Runner* own = runner();
    // Does nothing without a placement of a kind that can turn; the order of -1 is put to
    // can_rotate as well.
    if (!own || own->is_downed() || round_.finished() || !Gear::can_rotate(build_order)) return;
    build_turned = !build_turned;
    redraw_preview();
}

void zombie_attack::redraw_preview() {
    if (auto* preview = ObjectDB::get_as<Node2D>(preview_)) preview->queue_redraw();
}

std::optional<std::pair<std::array<Vector2, 4>, bool>> zombie_attack::preview_outline() const {
    const Runner* own = runner();
    if (build_order < 0 || !own) return std::nullopt;
    const int seat = std::max(0, seat_of(own));
    const Vector2 cell = Supply::snap(shell::MobileControls::world_aim(*own));
    // Snaps and tests with the same Supply calls as place_order, so the colour agrees with what an
    // order at that aim would get.
    return std::pair{Supply::polygon(Supply::footprint(build_order, cell, build_turned)),
                     supply_.can_build(seat, build_order, cell, build_turned)};
}

// ---- Keys ---------------------------------------------------------------------------------------

void zombie_attack::_input(InputEvent& event) {
    Shop* s = shop();
    const Runner* own = runner();
    if (!s || !own || own->is_downed() || round_.finished()) return;
    SceneTree* tree = get_tree();
    // Comes before the keys because during a placement the fire action means set down. Touch play
    // is left out, as its spot arrives through placement_requested.
    if (build_order >= 0 && !touch_play() && event.is_action_pressed("fire")) {
        const Viewport* view = get_viewport();
        const Vector2 mouse = view ? view->get_mouse_position() : Vector2{};
        const auto over = [mouse](const Control* c) { return c && c->is_visible_in_tree() && c->get_global_rect().has_point(mouse); };
        // A click on the placement buttons or the shop's toggle is left unhandled, so the control
        // gets it and nothing is built beneath it.
        if (over(s->placement_controls) || over(s->toggle)) return;
        place_order(get_global_mouse_position());
        // Marked as handled even if the spot was refused, so the click is not passed on as a shot.
        if (tree) tree->set_input_as_handled();
        return;
    }
    const auto* key = event.as<InputEventKey>();
    // Key releases and auto-repeat are ignored; holding B would otherwise open and shut the shop
    // over and over.
    if (!key || !key->pressed || key->echo) return;
    // The physical key is preferred, so the number row works on layouts where those keys type
    // something else.
    const Key code = key->physical_keycode != Key::NONE ? key->physical_keycode : key->keycode;
    bool handled = false;
    if (code >= Key::KEY_1 && code <= Key::KEY_9) {
        // Digits follow the order of PROGRESSION: key 3 picks entry 2. change_weapon ignores a
        // weapon that is not owned, yet the key still counts as handled.
        change_weapon(Gear::id(Gear::PROGRESSION[size_t(int32_t(code) - int32_t(Key::KEY_1))]));
        handled = true;
    } else if (code == Key::B) {
        s->toggle_shop();
        log_info("Zombie attack: the shop is %s", s->panel && s->panel->is_visible() ? "open" : "shut");
        handled = true;
    } else if (code == Key::R && Gear::can_rotate(build_order)) {
        rotate_build();
        // R is taken only while a building that can turn is being placed; otherwise the key passes
        // on.
        handled = true;
    } else if (code == Key::ESCAPE && blocks_shooting()) {
        // Escape ends placement and shop together. With neither open the branch is not entered,
        // and the key stays free for others.
        cancel_build();
        if (s->panel) s->panel->hide();
        handled = true;
    }
    if (handled && tree) tree->set_input_as_handled();
}

}  // namespace qrv::zombies
