/*
 * Builds the trials scene, carries one trial from entry to its result screen, and handles the
 * orders, keys and buttons in between. `make` creates the named nodes, and `_ready` then reads the
 * scenario from the session and sets up ground, HUD, mode, squad and camera, in that order. Each
 * physics step passes through the mode, the companions and the result check, gated by
 * `online_ready`, `started` and the round's finished state. An order either acts at once, on the
 * peer that simulates, or goes to the host as a network command. Actors are held as object ids and
 * looked up on each use, so a freed one turns up as null or is left out.
 */
#include "game/trials/field_battle.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "engine/audio/audio_stream_player.h"
#include "engine/core/log.h"
#include "engine/render/canvas_layer.h"
#include "engine/scene/game.h"
#include "engine/scene/input_event.h"
#include "engine/scene/scene_registry.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/box_container.h"
#include "engine/ui/button.h"
#include "engine/ui/center_container.h"
#include "engine/ui/color_rect.h"
#include "engine/ui/label.h"
#include "engine/ui/panel_container.h"
#include "engine/ui/style_box_flat.h"
#include "game/battle/bots.h"
#include "game/combat/depot_camera.h"
#include "game/combat/gun_effects.h"
#include "game/combat/runner.h"
#include "game/shell/coop.h"
#include "game/shell/core/rules.h"
#include "game/shell/placeholder_scene.h"
#include "game/shell/screens/mobile_controls.h"
#include "game/trials/arcade_march.h"
#include "game/trials/field_network.h"
#include "game/trials/ground.h"
#include "game/trials/hud.h"
#include "game/trials/race.h"
#include "game/trials/trial_mode.h"
#include "game/trials/wall_battle.h"
#include "game/trials/wave_defense.h"

namespace qrv::trials {

using battle::BattleRound;
using combat::Runner;
using shell::Coop;
using shell::Rules;

namespace {

// Must match the chain of names that `make` gives these nodes, because the title, the buttons and
// the shortcut line are all found through this path.
constexpr const char* CONTENT = "DeathScreen/Shade/Center/Panel/Content";

BattleRound::Settings trials_round() {
    BattleRound::Settings s;
    // A fallen seat stays down: the trial ends when the humans are out.
    s.seats_return = false;
    s.end_stops_fallen_crews = true;
    s.restart_text = FieldBattle::RESTART_TEXT;
    s.next_level_text = FieldBattle::RESTART_TEXT;
    // Escape leaves to the screen that started the trial, which the controller handles itself.
    s.escape = BattleRound::Escape::IGNORED;
    return s;
}

std::shared_ptr<StyleBoxFlat> result_style() {
    auto style = std::make_shared<StyleBoxFlat>();
    style->set_bg_color(Color::html(Hud::PANEL_COLOR));
    style->set_border_color(Color::html(Hud::PANEL_EDGE));
    style->set_border_width_all(1);
    style->set_corner_radius_all(4);
    style->set_content_margin_all(18.0f);
    return style;
}

}  // namespace

// ------------------------------------------------------------------------------------------------
// The table and the scene

const FieldBattle::Trial* FieldBattle::trial(Rules::Scenario scenario) {
    // A scenario without a row yields null, which both `plays` and `_ready` test before they use
    // the row.
    for (const Trial& t : TRIALS)
        if (t.scenario == scenario) return &t;
    return nullptr;
}

// The null test comes first, so a scenario outside the table is refused in both modes. Offline the
// row's `built` flag decides alone; online the scenario must also be named in the list below. All
// five present rows are built and listed, so the two answers agree today, but a new row also needs
// its scenario added here before it is played online.
bool FieldBattle::plays(Rules::Scenario scenario, bool online) {
    const Trial* t = trial(scenario);
    // Online trials join when the trials replication does; until then they keep the stand-in's
    // common online round.
    return t && t->built &&
           (!online || t->scenario == Rules::OFFENSE || t->scenario == Rules::MASS_ASSAULT ||
            t->scenario == Rules::DEATH_RUN || t->scenario == Rules::ARCADE || t->scenario == Rules::DEFENSE);
}

// `round` keeps to the settings above, and its freeze hook leads back to `freeze_field`, because
// the mode and the trooper list belong to this class.
FieldBattle::FieldBattle() : Node2D("FieldBattle"), round(*this, trials_round()) {
    round.hooks.freeze = [this] { freeze_field(); };
}

// Defined here because the header only declares `Bots` and `TrialMode`: the `unique_ptr` members
// need the complete types to delete them.
FieldBattle::~FieldBattle() = default;

// Makes the tree only. Nothing here depends on the scenario; the HUD, the mode and the actors are
// added by `_ready`. The `Ground` gets no name here, so `ground()` relies on the node naming
// itself "Terrain".
std::unique_ptr<FieldBattle> FieldBattle::make() {
    auto root = std::make_unique<FieldBattle>();
    root->set_y_sort_enabled(true);
    root->add_child(std::make_unique<Ground>());
    auto* effects = root->make_child<combat::GunEffects>();
    effects->set_name("GunEffects");
    effects->set_z_index(3);
    auto* camera = root->make_child<combat::DepotCamera>();
    camera->set_name("Camera2D");
    auto* crews = root->make_child<Node2D>("Emplacements");
    crews->set_y_sort_enabled(true);
    root->make_child<Node2D>("MedkitDrops")->set_z_index(1);

    // The result screen, in the HUD's colours.
    auto* death = root->make_child<CanvasLayer>("DeathScreen");
    // One layer above the HUD, so the result screen and its shade cover it.
    death->set_layer(Hud::LAYER + 1);
    death->hide();
    auto* shade = death->add_child(std::make_unique<ColorRect>(Color(0.03f, 0.05f, 0.04f, 0.5f), "Shade"));
    shade->set_anchors_and_offsets_preset(Control::PRESET_FULL_RECT);
    auto* center = shade->add_child(std::make_unique<CenterContainer>("Center"));
    center->set_anchors_and_offsets_preset(Control::PRESET_FULL_RECT);
    auto* panel = center->add_child(std::make_unique<PanelContainer>("Panel"));
    panel->add_theme_stylebox_override("panel", result_style());
    panel->set_custom_minimum_size({400.0f, 0.0f});
    auto* content = panel->add_child(std::make_unique<BoxContainer>(true, "Content"));
    content->add_theme_constant_override("separation", 12);
    auto* title = content->add_child(std::make_unique<Label>());
    title->set_name("Title");
    title->add_theme_font_size_override("font_size", 26);
    title->add_theme_color_override("font_color", Color::html(Hud::TITLE_COLOR));
    title->set_horizontal_alignment(HorizontalAlignment::CENTER);
    auto* restart = content->add_child(std::make_unique<Button>(RESTART_TEXT));
    restart->set_name("Restart");
    restart->set_custom_minimum_size({220.0f, 44.0f});
    restart->set_h_size_flags(Control::SIZE_SHRINK_CENTER);
    auto* shortcut = content->add_child(std::make_unique<Label>());
    shortcut->set_name("Shortcut");
    shortcut->set_text(SHORTCUT_TEXT);
    shortcut->add_theme_color_override("font_color", Color::html(Hud::METRICS_COLOR));
    shortcut->set_horizontal_alignment(HorizontalAlignment::CENTER);

    auto controls = std::make_unique<shell::MobileControls>();
    controls->set_name("MobileControls");
    FieldBattle* self = root.get();
    // Captures the id and not the pointer, so a call after the scene is gone gives null instead of
    // reaching into a deleted battle.
    controls->local_fighter = [id = self->get_instance_id()]() -> Node2D* {
        auto* battle = ObjectDB::get_as<FieldBattle>(id);
        return battle ? battle->player() : nullptr;
    };
    root->add_child(std::move(controls));
    return root;
}

void FieldBattle::register_scenes(SceneRegistry& registry) {
    registry.set_scene(SCENE_ID, [](Game& game) -> std::unique_ptr<Node> {
        const Coop* coop = Coop::of(&game.tree());
        const Rules::Scenario scenario = coop ? coop->field_scenario : Rules::MASS_ASSAULT;
        if (plays(scenario, coop && coop->online)) return make();
        return std::make_unique<shell::PlaceholderScene>(std::string(SCENE_ID),
                                                         shell::PlaceholderScene::Kind::TRIALS);
    });
}

// ------------------------------------------------------------------------------------------------
// Looking up

Ground* FieldBattle::ground() const {
    return get_node_as<Ground>("Terrain");
}

Hud* FieldBattle::hud() const {
    // Null until `_ready` has made the HUD, which is why the callers test it.
    return ObjectDB::get_as<Hud>(hud_);
}

CanvasLayer* FieldBattle::result() const {
    return get_node_as<CanvasLayer>("DeathScreen");
}

BoxContainer* FieldBattle::result_content() const {
    return get_node_as<BoxContainer>(CONTENT);
}

Label* FieldBattle::result_title() const {
    return get_node_as<Label>(std::string(CONTENT) + "/Title");
}

Button* FieldBattle::restart() const {
    return get_node_as<Button>(std::string(CONTENT) + "/Restart");
}

combat::GunEffects* FieldBattle::gun_effects() {
    return get_node_as<combat::GunEffects>("GunEffects");
}

combat::DepotCamera* FieldBattle::camera() {
    return get_node_as<combat::DepotCamera>("Camera2D");
}

Node2D* FieldBattle::medkit_drops() {
    return get_node_as<Node2D>("MedkitDrops");
}

Node* FieldBattle::emplacements() {
    return get_node_or_null("Emplacements");
}

combat::Runner* FieldBattle::player() const {
    return ObjectDB::get_as<Runner>(player_);
}

// Freed fighters stay in the list as null so that an index remains a seat number. Callers must
// test each entry, unlike those of `troopers` and `crew_list`, which drop the freed ones and so
// have no stable index.
std::vector<combat::Runner*> FieldBattle::squad() const {
    std::vector<Runner*> out;
    for (ObjectId id : fighter_ids_) out.push_back(ObjectDB::get_as<Runner>(id));
    return out;
}

std::vector<combat::Runner*> FieldBattle::troopers() const {
    std::vector<Runner*> out;
    for (ObjectId id : force_ids_)
        if (Runner* t = ObjectDB::get_as<Runner>(id)) out.push_back(t);
    return out;
}

std::vector<Defense*> FieldBattle::crew_list() const {
    std::vector<Defense*> out;
    for (ObjectId id : crew_ids_)
        if (auto* c = ObjectDB::get_as<Defense>(id)) out.push_back(c);
    return out;
}

// Matches each companion's fighter id against the bot list. A companion without a record gives
// null and keeps its place, and on a peer that does not simulate every entry is null because
// `bots` is never made there. The pointers are borrowed from `bots`.
std::vector<battle::Bot*> FieldBattle::companion_records() const {
    std::vector<battle::Bot*> out;
    for (ObjectId id : companions_) {
        battle::Bot* found = nullptr;
        if (bots)
            for (auto& bot : bots->bots)
                if (bot->fighter == id) found = bot.get();
        out.push_back(found);
    }
    return out;
}

// Never below 1: a session that reports 0 humans still counts as one, as does having no session.
int FieldBattle::human_count() const {
    const Coop* coop = Coop::of(this);
    return coop ? std::max(1, coop->human_count) : 1;
}

// Passes on the null entries of `squad`, so positions here are seats too.
std::vector<Node2D*> FieldBattle::fighters() {
    std::vector<Node2D*> out;
    for (Runner* f : squad()) out.push_back(f);
    return out;
}

std::vector<Node2D*> FieldBattle::forces() {
    std::vector<Node2D*> out;
    if (scenario != Rules::DEFENSE) return out;
    for (Runner* t : troopers()) out.push_back(t);
    return out;
}

// True without a session, in an offline session, and online only for the peer with authority. It
// decides whether `bots` exists, whether actors run their physics, and whether an order acts here
// or is sent.
bool FieldBattle::simulates_battle() const {
    const Coop* coop = Coop::of(this);
    return !coop || !coop->online || coop->authority;
}

std::unique_ptr<Node> FieldBattle::instance(std::string_view scene) const {
    SceneTree* tree = get_tree();
    Game* game = tree ? tree->game() : nullptr;
    if (!game || !game->registry().has_scene(scene)) {
        // The length is passed along because a `string_view` need not end in a null byte.
        log_warning("Trials: no scene \"%.*s\"", int(scene.size()), scene.data());
        return nullptr;
    }
    return game->registry().instantiate(scene, *game);
}

// ------------------------------------------------------------------------------------------------
// Entering the scene

void FieldBattle::_ready() {
    if (built_) return;
    // Also lets `_physics_process` run, though `online_ready` still holds it back until the
    // opening hold ends.
    built_ = true;
    Coop* coop = Coop::of(this);
    scenario = coop ? coop->field_scenario : Rules::OFFENSE;
    const Trial* t = row();
    if (!t || !t->built) {
        log_warning("Trials: trial %d is not played by this scene; back to the menu", Rules::index(scenario));
        // Deferred so that the scene is not replaced while its own `_ready` is still running.
        // `online_ready` is still false on this path, so the physics step does nothing in the
        // meantime.
        if (SceneTree* tree = get_tree()) tree->call_deferred([tree] { tree->change_scene_to(Coop::MENU); });
        return;
    }
    const bool online = coop && coop->online;
    online_ready = !online;
    // The same epoch gives the same draws: epoch 3 seeds 924 + 3 = 927, and no session counts as
    // epoch 1, giving 925.
    random.set_seed(SEED_BASE + uint64_t(coop ? coop->epoch : 1));

    if (Ground* g = ground()) {
        switch (t->terrain) {
            case Terrain::FIELD: g->build(false, false); break;
            case Terrain::OPEN_MEADOW: g->build(false, true); break;
            case Terrain::ARCADE: g->build(true); break;
            case Terrain::MODE: break;
        }
    }

    Hud* h = add_child(std::make_unique<Hud>());
    hud_ = h->get_instance_id();
    h->setup(scenario);
    h->whistle_pressed.connect(this, [this] { request_whistle(); });
    h->recruit_pressed.connect(this, [this](int amount) { request_recruit(amount); });
    h->leave_pressed.connect(this, [this] { back(); });
    h->trip_pressed.connect(this, [this] { request_trip(); });
    round.bind_end_screen(result(), result_title(), restart());
    // The line offers R for a restart, which `restart_level` ignores online.
    if (online)
        if (Control* shortcut = get_node_as<Control>(std::string(CONTENT) + "/Shortcut")) shortcut->hide();

    if (combat::GunEffects* fx = gun_effects()) {
        fx->audio_voice_limit = AUDIO_VOICE_LIMIT;
        fx->medkit_landed.connect(this, [this](Vector2 at, int team) { on_medkit_landed(at, team); });
    }
    // Only the simulating peer has bots, so every other use of `bots` must allow for null.
    if (simulates_battle()) {
        bots = std::make_unique<battle::Bots>(*this);
        // Keeps the bots 19 units inside each edge of the ground: the corner moves in by the inset
        // and the size shrinks by twice that, 38 units along each axis.
        const Vector2 inset{WALK_INSET, WALK_INSET};
        bots->bounds = Rect2(Ground::BOUNDS.position + inset + shell::Arena::to_layout({0.0f, 0.0f}),
                             Ground::BOUNDS.size - inset * 2.0f);
    }

    // Both builds come before the camera setup, which asks for `mode` and `player()`.
    build_scenario();
    build_squad();

    if (combat::DepotCamera* cam = camera()) {
        cam->world_bounds = CAMERA_BOUNDS;
        if (scenario == Rules::MASS_ASSAULT) {
            // The whole ford in view; nobody followed.
            cam->set_runner(nullptr);
            cam->set_position(ASSAULT_VIEW);
            cam->widen_view(ASSAULT_WIDEN);
        } else if (scenario == Rules::ARCADE) {
            // A fixed camera over the road; the touch layer fires by touching the field.
            cam->world_bounds = ArcadeMarch::CAMERA_BOUNDS;
            cam->set_runner(nullptr);
            cam->set_position(ArcadeMarch::CAMERA_AT);
            if (auto* controls = get_node_as<shell::MobileControls>("MobileControls")) {
                controls->show_weapons = false;
                controls->touch_fire_only = true;
            }
        } else {
            cam->set_runner(player());
        }
        // The death run sets its start view after this snap, since snapping later could move the
        // camera off the start line again.
        cam->snap_to_runner();
        if (scenario == Rules::DEATH_RUN && mode) {
            // The start line in view; the camera takes the player at the whistle.
            cam->world_bounds = mode->camera_bounds().value_or(CAMERA_BOUNDS);
            cam->set_runner(nullptr);
            cam->set_position(spawn_point(0, 1) + Vector2{50.0f, -44.0f});
            if (auto* controls = get_node_as<shell::MobileControls>("MobileControls")) controls->show_weapons = false;
        }
    }
    // Must be set before `set_opening_hold` below, whose rule reads it: in the offense, which is
    // running from entry, a stale false would leave the squad and the crews stopped. The mass
    // assault and the death run begin with false.
    started = t->started_at_entry;
    if (Runner* p = player()) player_start_ = p->get_global_position();
    set_process_unhandled_input(true);
    if (online) {
        build_ballot();
        round.join_online([] { return std::make_unique<FieldNetwork>(); });
        set_process(true);
    } else {
        // Solo play has nobody to wait for, so the hold is lifted at once. An online peer keeps
        // `online_ready` false until `set_opening_hold(false)` is called for it.
        set_opening_hold(false);
    }
    update_hud();
    refresh_left = REFRESH_PERIOD;
    // The operator's trace of each round (and what the real-window check waits for).
    log_info("Trials round %lld started: %s, %s, seat %d of %d humans", (long long)(coop ? coop->epoch : 1),
             std::string(Rules::TITLES[size_t(scenario)]).c_str(), online ? "online" : "solo",
             coop ? coop->seat : 0, human_count());
}

WallBattle* FieldBattle::wall_battle() const {
    return dynamic_cast<WallBattle*>(mode.get());
}

void FieldBattle::build_scenario() {
    // Every other trial makes and builds its mode here as it joins.
    if (scenario == Rules::OFFENSE) layout_offense();
    // `mode` is assigned before `build` is called, so lookups such as `wall_battle` and `race`
    // already find it while it builds. The offense has no mode object, and `mode` stays null for
    // it.
    if (scenario == Rules::ARCADE) mode = std::make_unique<ArcadeMarch>(*this);
    if (scenario == Rules::MASS_ASSAULT) mode = std::make_unique<WallBattle>(*this);
    if (scenario == Rules::DEATH_RUN) mode = std::make_unique<Race>(*this);
    if (scenario == Rules::DEFENSE) mode = std::make_unique<WaveDefense>(*this);
    if (mode) mode->build();
    if (scenario == Rules::DEFENSE) connect_defense();
}

// ------------------------------------------------------------------------------------------------
// Hold and the step

void FieldBattle::set_opening_hold(bool hold) {
    // While this is false the physics step, the orders and the arcade's shots are all refused. It
    // is set before `update_hud` so that the HUD is drawn from the new state.
    online_ready = !hold;
    round.hold(hold);
    apply_hold_rule(hold);
    update_hud();
}

// Decides which actors run their own physics; on a peer that does not simulate, none do. The mass
// assault's troopers run even before the first attack order: with `started` and `hold` both false,
// the squad and the crews stand still while the troopers move. In the arcade the squad and the
// troopers are never run from here, but the crews are once it has started.
void FieldBattle::apply_hold_rule(bool hold) {
    const bool sim = simulates_battle();
    const bool arcade = scenario == Rules::ARCADE;
    const bool squad_runs = sim && started && !hold && !arcade;
    const bool troops_run = sim && (started || scenario == Rules::MASS_ASSAULT) && !hold && !arcade;
    const bool crews_run = sim && started && !hold;
    for (Runner* f : squad())
        if (f) f->set_physics_process(squad_runs);
    for (Runner* t : troopers()) t->set_physics_process(troops_run);
    for (Defense* c : crew_list()) c->set_physics_process(crews_run);
}

void FieldBattle::_physics_process(double delta) {
    // A held or finished trial stops here, so the clock, the recruit waits and the refresh timer
    // all stand still as well.
    if (!built_ || round.finished() || !online_ready) return;
    for (auto& [seat, wait] : recruit_wait_) wait = std::max(0.0, wait - delta);
    // The slower work waits for this timer to reach zero. With steps of 0.1 s it goes 0.25, 0.15,
    // 0.05, -0.05, so the third step refreshes; it then restarts from 0.25 and the overshoot is
    // dropped.
    refresh_left -= delta;
    // The two `tick` calls exclude each other through `ticks_before_start`, so a mode is ticked at
    // most once a step. If this one sets `started`, the clock begins counting within the same
    // step.
    if (mode && mode->ticks_before_start()) mode->tick(delta, started);
    // In the arcade and the death run neither the companions nor the bots are driven from here.
    const bool drives_squad = scenario != Rules::ARCADE && scenario != Rules::DEATH_RUN;
    if (started) {
        clock += delta;
        if (mode && !mode->ticks_before_start()) mode->tick(delta, true);
        if (drives_squad) {
            if (refresh_left <= 0.0) update_companions();
            if (bots) bots->tick(delta);
        }
        if (refresh_left <= 0.0 && scenario != Rules::ARCADE) check_result();
    }
    // The timer is restarted last because the companions and the result check above test the same
    // value; restarting it earlier would make them skip their turn.
    if (refresh_left <= 0.0) {
        update_hud();
        refresh_left = REFRESH_PERIOD;
    }
}

// ------------------------------------------------------------------------------------------------
// Orders

void FieldBattle::request_whistle() {
    // Not refused while the player is down: the armies fight on when the squad falls.
    if (!online_ready || round.finished() || scenario != Rules::MASS_ASSAULT) return;
    // A client changes nothing of its own here: `started` stays as it is until the host's state
    // arrives.
    if (!simulates_battle()) {
        if (FieldNetwork* net = network()) net->send_command(Variant("whistle"));
        return;
    }
    signal_assault();
}

void FieldBattle::request_recruit(int amount, int seat) {
    if (!online_ready || round.finished() || scenario != Rules::MASS_ASSAULT) return;
    // Comes before the split between client and host, so an amount outside the list is neither
    // sent nor carried out.
    if (std::find(Rules::RECRUIT_COUNTS.begin(), Rules::RECRUIT_COUNTS.end(), amount) == Rules::RECRUIT_COUNTS.end())
        return;
    if (!simulates_battle()) {
        if (FieldNetwork* net = network()) net->send_command(Variant(Array{Variant("recruit"), Variant(int64_t(amount))}));
        return;
    }
    // A negative seat, the default, stands for this peer's own.
    if (seat < 0) {
        const Coop* coop = Coop::of(this);
        seat = coop ? coop->seat : 0;
    }
    // A peer may send orders at the relay's frame rate: a seat's orders count a few times a second.
    double& wait = recruit_wait_[seat];
    // A seat seen for the first time gets an entry of 0.0, so its first order passes. An order
    // inside the wait is dropped, not queued.
    if (wait > 0.0) return;
    WallBattle* wall = wall_battle();
    if (!wall) return;
    // Set before the recruiting and whatever its outcome, so an attempt that brings no troopers
    // also uses up the seat's turn.
    wait = RECRUIT_PERIOD;
    (void)wall->recruit(amount);
    update_hud();
}

void FieldBattle::update_orders() {
    Hud* h = hud();
    if (!h || !h->orders) return;
    h->orders->set_visible(online_ready && !round.finished());
    bool full = false;
    if (WallBattle* wall = wall_battle(); wall && simulates_battle()) {
        full = wall->room() <= 0;
    } else {
        // A client counts the armies it is shown.
        std::array<int, 2> armies{0, 0};
        for (Runner* t : troopers())
            if (!t->vitals.downed() && t->team >= 0 && t->team <= 1) armies[size_t(t->team)] += 1;
        // One army at the limit is enough to disable the buttons, even if the other has room. The
        // team test in the loop above keeps the array index to 0 or 1.
        full = std::max(armies[0], armies[1]) >= WallBattle::MAX_ARMY;
    }
    for (Button* b : h->recruit_buttons)
        if (b) b->set_disabled(full);
}

void FieldBattle::signal_assault() {
    // `start_attack` runs only once the other tests have passed, and when it refuses, nothing
    // below happens: no whistle and no change of state.
    if (round.finished() || scenario != Rules::MASS_ASSAULT || !mode || !mode->start_attack()) return;
    // The operator's trace of each order (and what the real-window check waits for).
    if (WallBattle* wall = wall_battle())
        log_info("Trials: attack order %d sends %d troopers", wall->attack_orders, alive_count(BLUE) + alive_count(RED));
    // Goes before `set_opening_hold`, because the rule applied there starts the squad and the
    // crews only if the trial has started. Later attack orders pass through here again with the
    // flag already set.
    started = true;
    set_opening_hold(false);
    play_whistle();
    update_hud();
}

void FieldBattle::play_whistle() {
    // Brings the camera from the death run's start line to the player. It comes before the sound
    // is looked up, so it happens even when there is no stream to play.
    if (scenario != Rules::MASS_ASSAULT)
        if (combat::DepotCamera* cam = camera()) cam->set_runner(player());
    combat::GunEffects* fx = gun_effects();
    std::shared_ptr<const AudioStream> stream = fx ? fx->sound(WHISTLE) : nullptr;
    if (!stream) return;
    auto* sound = add_child(std::make_unique<AudioStreamPlayer>("Whistle"));
    sound->set_stream(stream);
    sound->set_volume_db(WHISTLE_DB);
    sound->play();
    if (!sound->is_playing()) {
        // No audio output (a headless run): nothing will report an end, so nothing is kept.
        sound->queue_free();
        return;
    }
    whistle_ = sound->get_instance_id();
    // The callback finds the player again by id, so nothing is freed twice if the node has already
    // gone by the time the sound ends.
    sound->finished.connect(this, [id = sound->get_instance_id()] {
        if (Node* done = ObjectDB::get_as<Node>(id)) done->queue_free();
    });
}

Race* FieldBattle::race() const {
    return scenario == Rules::DEATH_RUN ? dynamic_cast<Race*>(mode.get()) : nullptr;
}

void FieldBattle::request_trip() {
    Race* r = race();
    Runner* me = player();
    const Coop* coop = Coop::of(this);
    const int seat = coop ? coop->seat : 0;
    // The same conditions hold for a client and for the simulating peer, so a client sends nothing
    // that these already rule out.
    if (!r || !online_ready || !started || round.finished() || !me || me->vitals.downed()) return;
    // The range test must come first because the seat indexes `trips`: 0 to 7 are valid. A value
    // still above zero blocks another trip for that seat.
    if (seat < 0 || seat >= Race::RACER_COUNT || r->trips[size_t(seat)] > 0.0f) return;
    if (simulates_battle()) {
        r->trip(seat);
    } else if (FieldNetwork* net = network()) {
        net->send_command(Variant("trip"));
    }
}

// ------------------------------------------------------------------------------------------------
// Input

void FieldBattle::_unhandled_input(InputEvent& event) {
    // Runs before the test for fresh presses, so the defense also sees releases and repeats, and
    // can take Escape before it would leave the trial.
    if (scenario == Rules::DEFENSE && defense_input(event)) return;
    SceneTree* tree = get_tree();
    const auto* key = event.as<InputEventKey>();
    // Repeats of a held key are ignored, so holding one gives a single order.
    const bool fresh = event.is_pressed() && !event.is_echo();
    if (!fresh) return;
    // The physical key is preferred so that R, E and Space work by position under any keyboard
    // layout, a Cyrillic one for instance. The layout's own code serves only when no physical one
    // is reported.
    const Key code = key ? (key->physical_keycode != Key::NONE ? key->physical_keycode : key->keycode) : Key::NONE;
    if (event.is_action_pressed(BattleRound::CANCEL_ACTION) || code == Key::ESCAPE) {
        if (tree) tree->set_input_as_handled();
        back();
        return;
    }
    // Stands before the key test below because the fire action may come from a mouse button, for
    // which `key` is null.
    if (scenario == Rules::ARCADE && event.is_action_pressed("fire") && simulates_battle() && started &&
        online_ready && !round.finished()) {
        if (ArcadeMarch* m = march()) m->request_local_shot();
        return;
    }
    if (!key) return;
    // Online the key is still marked as handled, but `restart_level` then does nothing.
    if (code == Key::R && round.finished()) {
        if (tree) tree->set_input_as_handled();
        restart_level();
    } else if (code == Key::SPACE && scenario == Rules::MASS_ASSAULT) {
        if (tree) tree->set_input_as_handled();
        request_whistle();
    } else if (code == Key::E && scenario == Rules::DEATH_RUN) {
        if (tree) tree->set_input_as_handled();
        request_trip();
    }
}

// ------------------------------------------------------------------------------------------------
// End, restart, leave

void FieldBattle::finish(const std::string& message) {
    if (round.finished()) return;  // the first result line stands
    // The round is marked finished before the HUD and the ballot are refreshed, since code such as
    // `update_orders` reads that state to hide its row.
    round.finish(message);
    update_hud();
    const Coop* coop = Coop::of(this);
    if (!coop || !coop->online) {
        if (scenario == Rules::ARCADE) add_next_trial_button();
        return;
    }
    // Seconds are turned into the milliseconds of the tree's clock. Until this line `vote_end` is
    // 0, which stands for a vote that has not begun.
    if (SceneTree* tree = get_tree()) vote_end = tree->get_ticks_msec() + uint64_t(Rules::VOTE_SECONDS) * 1000;
    if (BoxContainer* panel = vote_panel()) panel->show();
    update_ballot();
}

void FieldBattle::add_next_trial_button() {
    BoxContainer* content = result_content();
    // The lookup by name keeps a second call from adding a second button.
    if (!content || content->get_node_or_null("NextTrial")) return;
    char caption[128];
    // `snprintf` cuts the caption at 127 bytes. In UTF-8 the fixed part takes 41 of them, as each
    // Cyrillic letter needs two, which leaves 86 for the title.
    std::snprintf(caption, sizeof caption, NEXT_TRIAL_FORMAT, std::string(Rules::TITLES[size_t(Rules::index(Rules::DEATH_RUN))]).c_str());
    auto* next = content->add_child(std::make_unique<Button>(caption));
    next->set_name("NextTrial");
    next->set_custom_minimum_size({220.0f, 44.0f});
    next->set_h_size_flags(Control::SIZE_SHRINK_CENTER);
    next->pressed.connect(this, [this] { open_next_trial(); });
    // Gives the keyboard focus to the restart button rather than to the new one.
    if (Button* r = restart()) r->grab_focus();
}

void FieldBattle::open_next_trial() {
    Coop* coop = Coop::of(this);
    // The flag makes a second press harmless while the deferred load is still pending.
    if (next_trial_opened_ || !coop || coop->online) return;
    next_trial_opened_ = true;
    // Deferred so that the button's signal has returned before the round is replaced.
    call_deferred([coop] { coop->load_field_round(Rules::index(Rules::DEATH_RUN)); });
}

ArcadeMarch* FieldBattle::march() const {
    return dynamic_cast<ArcadeMarch*>(mode.get());
}

// Troopers already down are left as they are; only those still standing are stopped here. The mode
// is stopped first.
void FieldBattle::freeze_field() {
    if (mode) mode->stop();
    for (Runner* t : troopers())
        if (!t->vitals.downed()) t->set_physics_process(false);
}

void FieldBattle::restart_level() {
    const Coop* coop = Coop::of(this);
    // One peer cannot restart a shared match; there the vote picks the next trial.
    if (coop && coop->online) return;
    // The session is unchanged, so the scene comes back with the same trial and the same seeds.
    round.restart();
}

void FieldBattle::back() {
    Coop* coop = Coop::of(this);
    if (Runner* p = player())
        log_info("Trials: leaving; the fighter stood %.0f px from its start",
                 double(p->get_global_position().distance_to(player_start_)));
    if (ArcadeMarch* m = march()) log_info("Trials: the march fired %d revolver shots", m->shots_fired);
    // Without a session there is no screen on record to return to, so the call ends here.
    if (!coop) return;
    if (coop->online) {
        coop->leave_battle();
        return;
    }
    SceneTree* tree = get_tree();
    if (!tree) return;
    // The name is copied into a string that the deferred call owns, and the call captures no
    // `this`, so it does not depend on the battle still being alive. An empty `field_return` leads
    // to the menu.
    std::string to = coop->field_return.empty() ? std::string(Coop::MENU) : coop->field_return;
    tree->call_deferred([tree, to] { tree->change_scene_to(to); });
}

}  // namespace qrv::trials
