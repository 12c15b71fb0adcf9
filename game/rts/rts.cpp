/*
 * Runs the strategy screen: builds the world, steps the soldiers and turns input into selections
 * and orders. _ready prepares the view and the HUD, and _process calls build_world on its second
 * frame, after which ready_world opens the simulation and the input handlers. An order goes from a
 * screen point through pick_ground to issue_order, which splits the selection into buckets and
 * sends each to its own goal. Squads, formations and motors are tied together by plain pointers,
 * so clean_up takes them apart in a fixed order.
 */
#include "game/rts/rts.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/platform/web_page_bridge.h"
#include "engine/input/input.h"
#include "engine/render/camera2d.h"
#include "engine/render/canvas_layer.h"
#include "engine/render/image_texture.h"
#include "engine/render/renderer.h"
#include "engine/render/viewport.h"
#include "engine/render/window.h"
#include "engine/scene/game.h"
#include "engine/scene/input_event.h"
#include "engine/scene/scene_registry.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/box_container.h"
#include "engine/ui/button.h"
#include "engine/ui/content_scale.h"
#include "engine/ui/h_flow_container.h"
#include "engine/ui/label.h"
#include "engine/ui/margin_container.h"
#include "engine/ui/panel_container.h"
#include "game/shell/project_theme.h"
#include "engine/ui/scroll_container.h"
#include "game/flanders/landscape.h"
#include "game/rts/barracks.h"
#include "game/rts/overlay.h"
#include "game/rts/terrain.h"
#include "game/rts/touch.h"
#include "game/rts/unit.h"
#include "game/shell/screens/platform_buttons.h"
#include "game/shell/screens/touch_gui.h"

namespace qrv::rts {

using flanders::Landscape;

namespace {

constexpr const char* BARRIER = Touch::BARRIER;

// Draws one of the screen's world layers through a function of the screen.
class Painter : public Node2D {
  public:
    Painter(std::string name, std::function<void(Painter&)> paint) : Node2D(std::move(name)), paint_(std::move(paint)) {}
    std::string_view get_class() const override { return "RtsPainter"; }

  protected:
    void _draw() override {
        if (paint_) paint_(*this);
    }

  private:
    std::function<void(Painter&)> paint_;
};

Vector2 ground_of(trench::Ground g) {
    return {float(g.u), float(g.v)};
}

trench::Ground ground(Vector2 g) {
    return {double(g.x), double(g.y)};
}

// Gives null outside a tree or without a game. The window is looked up as a service of its own
// first and then through the renderer.
Window* window_of(const Node& node) {
    const SceneTree* tree = node.get_tree();
    Game* game = tree ? tree->game() : nullptr;
    if (!game) return nullptr;
    if (Window* window = game->service<Window>()) return window;
    Renderer* renderer = game->service<Renderer>();
    return renderer ? renderer->get_window() : nullptr;
}

// The pattern must hold exactly one %lld. The result is cut at 159 bytes, and a Cyrillic letter
// takes two of them in UTF-8.
std::string format(const char* pattern, long long n) {
    char text[160];
    std::snprintf(text, sizeof text, pattern, n);
    return text;
}

}  // namespace

rts::rts() : Node2D("Rts") {}

rts::~rts() {
    // The soldiers are children and go after the navigation; their motors let go of it first.
    clean_up();
}

void rts::register_scenes(SceneRegistry& registry) {
    registry.set_scene(SCENE_ID, [](Game&) -> std::unique_ptr<Node> { return std::make_unique<rts>(); });
}

// Wider than touch_layout: an Android device counts as mobile even while the touch layer is
// missing or disabled.
bool rts::mobile() const {
    const SceneTree* tree = get_tree();
    const OsKind os = shell::PlatformButtons::device_of(tree ? tree->game() : nullptr).os;
    return force_touch || os == OsKind::ANDROID || (touch && touch->is_enabled());
}

bool rts::touch_layout() const {
    return force_touch || (touch && touch->is_enabled());
}

Vector2 rts::view_size() const {
    const Viewport* v = get_viewport();
    return v ? v->get_visible_rect().size : Vector2(960.0f, 540.0f);
}

Transform2D rts::screen_transform() const {
    // Until build_world has made the camera, screen and world points are the same.
    if (camera) return camera->get_canvas_transform_for(view_size());
    return Transform2D();
}

// ---- life --------------------------------------------------------------------------------------

void rts::_ready() {
    // A second call would save the already changed title and view settings as the ones to restore.
    if (started_) return;
    started_ = true;
    if (Window* window = window_of(*this)) {
        saved_title_ = window->get_title();
        window->set_title(std::string(TITLE));
    }
    if (Viewport* view = get_viewport()) {
        saved_override_ = view->get_size_2d_override();
        saved_stretch_ = view->is_size_2d_override_stretch_enabled();
        saved_canvas_ = view->get_canvas_transform();
        // Tells clean_up that there are view settings to put back and a resize connection to cut.
        saved_view_ = true;
        view_resized_ = view->size_changed.connect(this, [this] {
            layout_window();
            layout_ui();
        });
    }
    const SceneTree* tree = get_tree();
    // The touch layer is created only in build_world, so the starting zoom and focus depend on
    // force_touch and the device alone.
    if (force_touch || shell::PlatformButtons::device_of(tree ? tree->game() : nullptr).os == OsKind::ANDROID) {
        zoom_level = TOUCH_ZOOM;
        focus = TOUCH_FOCUS;
    }
    layout_window();
    build_ui();
    if (status) status->set_text("Подготовка карты…");
    // Finger-sized controls on a touch screen.
    if (force_touch || shell::PlatformButtons::wants_touch(*this))
        shell::TouchGui::prepare_branch(*hud_root, get_viewport());
    set_process(true);
    set_process_input(true);
    set_process_unhandled_input(true);
}

// The order matters. The barracks marks its footprint as blocked on the generated terrain, and the
// navigation is configured from the terrain after that, so paths go round the building. Soldiers
// need both the terrain and the navigation, and therefore come later.
void rts::build_world() {
    world = make_child<Node2D>("World");
    world->set_y_sort_enabled(true);
    // The HUD was built earlier, in _ready; index 0 puts the world ahead of the children that
    // already exist.
    move_child(world, 0);
    terrain = world->make_child<Terrain>();
    terrain->generate();
    barracks = world->make_child<Barracks>();
    barracks->configure(*terrain);
    navigation.configure(*terrain);

    camera = make_child<Camera2D>("Camera");
    camera->set_position(terrain->project(focus));
    camera->set_zoom({float(zoom_level), float(zoom_level)});
    camera->make_current();

    routes = world->add_child(std::make_unique<Painter>("Routes", [this](Painter&) { draw_routes(); }));
    routes->set_z_index(3);
    routes->set_visible(show_paths);
    marker = world->add_child(std::make_unique<Painter>("OrderMarker", [](Painter& p) {
        const std::vector<Vector2> diamond = {{-16, 0}, {0, -8}, {16, 0}, {0, 8}, {-16, 0}};
        p.draw_polyline(diamond, GOLD, 2.0f, true);
    }));
    marker->set_z_index(4);
    marker->hide();

    // Rows of six, 0.72 ground units apart: soldier 7 stands in column 1, row 1, at (-10.28,
    // -1.28). All of them start selected.
    for (int i = 0; i < START_UNITS; ++i)
        spawn_unit({-11.0f + float(i % 6) * 0.72f, -2.0f + float(i / 6) * 0.72f}, true);

    if (overlay) overlay->map_texture = ImageTexture::create_from_image(terrain->map_image);
    ready_world = true;
    log_info("RTS ground ready: %d soldiers, %d trees", int(units.size()), int(terrain->tree_sites.size()));

    auto layer = std::make_unique<Touch>();
    // Set before add_child, so the layer already has the flag when it enters the tree.
    layer->force_enabled = force_touch;
    touch = add_child(std::move(layer));
    touch->map_down.connect(this, [this](int i, Vector2 p) { touch_down(i, p); });
    touch->map_drag.connect(this, [this](int i, Vector2 p) { touch_drag(i, p); });
    touch->map_up.connect(this, [this](int i, Vector2 p, bool c) { touch_up(i, p, c); });
    layout_ui();
    update_camera();
}

void rts::layout_window() {
    Viewport* view = get_viewport();
    if (!view) return;
    Vector2i window = view->get_size();
    const SceneTree* tree = get_tree();
    const auto& device = shell::PlatformButtons::device_of(tree ? tree->game() : nullptr);
    ContentScale::Platform platform = ContentScale::Platform::DESKTOP;
    double css_width = 0.0;
    // Forced touch is scaled like Android even in a browser. The page's CSS width is read only on
    // the web and otherwise stays 0.
    if (device.os == OsKind::ANDROID || force_touch) {
        platform = ContentScale::Platform::ANDROID;
    } else if (device.os == OsKind::WEB) {
        platform = ContentScale::Platform::WEB;
        if (device.web) css_width = device.web->inner_width();
    }
    ContentScale::apply(*view, window, platform, css_width);
}

void rts::_exit_tree() {
    clean_up();
}

// Reached from both _exit_tree and the destructor; the flag lets only the first call work. Squads
// let go of the soldiers first, then the formations and the motors are disposed. The formations
// are freed only after that, because a motor holds a plain pointer to its group.
void rts::clean_up() {
    if (cleaned_) return;
    cleaned_ = true;
    army.dispose();
    for (auto& g : groups)
        g->dispose();
    for (Unit* u : units)
        u->dispose();
    groups.clear();
    navigation.finder.queue.clear();
    navigation.finder.group_queue.clear();
    navigation.grid.cell_units.clear();
    if (!saved_title_.empty())
        if (Window* window = window_of(*this)) window->set_title(saved_title_);
    if (Viewport* view = get_viewport(); view && saved_view_) {
        // The connected function captures this screen, so it must not outlive it.
        view->size_changed.disconnect(view_resized_);
        view->set_size_2d_override_stretch(saved_stretch_);
        view->set_size_2d_override(saved_override_);
        // The camera goes with the screen; the view would keep showing through its last transform.
        if (camera) camera->set_enabled(false);
        view->set_canvas_transform(saved_canvas_);
        saved_view_ = false;
    }
}

void rts::back_to_menu() {
    if (SceneTree* tree = get_tree()) tree->change_scene_to(MENU);
}

void rts::_process(double delta) {
    if (!ready_world) {
        // The HUD shows for one whole frame before the world is generated.
        if (++wait_frames_ >= 2) build_world();
        return;
    }
    advance_simulation(delta);
    update_hud(delta);
}

// ---- the simulation ----------------------------------------------------------------------------

void rts::advance_simulation(double frame_time) {
    // A frame time that is negative or not finite counts as zero; a NaN added to the accumulator
    // would stay there and stop the simulation for good.
    if (!std::isfinite(frame_time) || frame_time < 0.0) frame_time = 0.0;
    sim_accumulator += frame_time;
    last_steps = 0;
    // Time is spent in whole steps of SIM_STEP and the rest waits for the next frame, so a short
    // frame may run no step at all. The tiny allowance keeps a sum that rounding left just under a
    // full step from being put off by a frame.
    while (sim_accumulator + 0.00000001 >= SIM_STEP) {
        if (last_steps == MAX_STEPS) {
            if (!overflow_logged_) {
                log_warning("RTS: a frame of %.3f s is more than %d steps; the rest of it is dropped", frame_time,
                            MAX_STEPS);
                overflow_logged_ = true;
            }
            // The backlog is thrown away, so after a long frame the game runs late instead of
            // working through more and more steps in the frames that follow. The warning is logged
            // once per screen.
            sim_accumulator = 0.0;
            break;
        }
        sim_accumulator -= SIM_STEP;
        ++sim_ticks;
        ++last_steps;
        // At most one recruit comes out every third tick, however many are waiting.
        if (recruit_pending > 0 && sim_ticks % 3 == 0) spawn_recruit();
        navigation.finder.begin_tick();
        for (auto& g : groups)
            g->tick();
        for (Unit* u : units)
            u->motor.tick();
        // Dead formations are freed after both loops, so none disappears while this tick is still
        // walking the groups or the motors.
        std::erase_if(groups, [](const std::unique_ptr<trench::Formation>& g) { return g->dead; });
    }
    // The unspent part of a step tells how far to draw between two ticks: half a step left gives
    // 0.5. The clamp is needed because the allowance above can leave the accumulator slightly
    // below zero.
    const double alpha = std::clamp(sim_accumulator / SIM_STEP, 0.0, 1.0);
    for (Unit* u : units)
        u->present(alpha, frame_time);
}

std::vector<Unit*> rts::chosen_units() const {
    std::vector<Unit*> out;
    for (Unit* u : units)
        if (u->selected) out.push_back(u);
    return out;
}

// Splits the selection into one bucket for each squad that has selected members, in the army's
// order, and a last one for soldiers without a squad. Squads with nobody selected add no bucket,
// so the goals stay evenly spaced.
std::vector<rts::Bucket> rts::order_buckets(Vector2 g) const {
    std::vector<Bucket> buckets;
    for (const Army::Squad& squad : army.squads) {
        Bucket bucket;
        for (Unit* u : squad.members)
            if (u && u->selected) bucket.soldiers.push_back(u);
        if (!bucket.soldiers.empty()) buckets.push_back(std::move(bucket));
    }
    Bucket loose;
    for (Unit* u : units)
        if (u->selected && u->squad_id == 0) loose.soldiers.push_back(u);
    if (!loose.soldiers.empty()) buckets.push_back(std::move(loose));
    // Side by side across the screen, centred on the point, as far apart as the largest needs.
    double spread = 0.0;
    // The distance follows the largest bucket: 14 soldiers make 3 rows of six, so 3 * 25 + 180 =
    // 255. Three buckets then stand at -255, 0 and 255 from the ordered point, and a single one
    // stands exactly on it.
    for (const Bucket& b : buckets)
        spread = std::max(spread, std::ceil(double(b.soldiers.size()) / 6.0) * 25.0 + 180.0);
    const trench::Vec2 centre = navigation.grid.to_world(ground(g));
    const double n = double(buckets.size());
    for (size_t i = 0; i < buckets.size(); ++i) {
        const auto shift = float((double(i) - (n - 1.0) / 2.0) * spread);
        // The shift is made in world coordinates and converted back, because a step along a ground
        // axis would not run straight across the screen.
        buckets[i].goal = ground_of(navigation.grid.to_ground(centre + trench::Vec2{shift, 0.0f}));
    }
    return buckets;
}

void rts::issue_order(Vector2 g) {
    // Without a selection only the message changes; the marker and last_order keep the previous
    // order.
    if (chosen_units().empty()) {
        mode_message = "Сначала выберите бойцов";
        return;
    }
    for (const Bucket& b : order_buckets(g))
        order_units(b.soldiers, b.goal);
    last_order = g;
    if (marker && terrain) {
        marker->set_position(terrain->project(g));
        marker->show();
    }
    mode_message = "Приказ принят";
    if (routes) routes->queue_redraw();
}

// A formation is kept and simply sent on when the bucket is exactly its living membership: every
// soldier belongs to it and the counts agree. If 4 of a group of 10 are ordered, the counts
// differ, so the four leave it and the other six carry on with their old order.
void rts::order_units(const std::vector<Unit*>& bucket, Vector2 g) {
    if (bucket.empty()) return;
    trench::Group* f = bucket.front()->motor.group;
    bool reuse = f != nullptr && f->live == int(bucket.size());
    for (Unit* u : bucket)
        reuse = reuse && u->motor.group == f;
    const trench::Vec2 goal = navigation.grid.to_world(ground(g));
    if (reuse) {
        f->order_to(goal);
        return;
    }
    // Done before the new order, so that no soldier ends up following two formations.
    detach(bucket);
    // One soldier walks on an order of its own and needs no formation.
    if (bucket.size() == 1) {
        bucket.front()->order_to(g);
        return;
    }
    ++group_serial;
    std::vector<trench::Infantry*> motors;
    for (Unit* u : bucket)
        motors.push_back(&u->motor);
    // Never fewer than six columns, and roughly a square for larger groups: 20 soldiers give 6,
    // and 50 give 8.
    const int columns = std::max(6, int(std::ceil(std::sqrt(double(bucket.size())))));
    auto formation = std::make_unique<trench::Formation>();
    formation->configure(navigation.finder, motors, goal, columns, Unit::SEED + group_serial, true);
    groups.push_back(std::move(formation));
}

// The soldiers may come from several formations, so the whole list is offered to each of them.
void rts::detach(const std::vector<Unit*>& soldiers) {
    std::vector<trench::Infantry*> motors;
    for (Unit* u : soldiers)
        motors.push_back(&u->motor);
    for (auto& g : groups)
        g->remove_members(motors);
}

void rts::stop_selected() {
    const std::vector<Unit*> chosen = chosen_units();
    for (Unit* u : chosen)
        u->stop();
    // Taken out of their formations as well, so that a group still on the move no longer counts
    // them as members.
    detach(chosen);
    mode_message = "Остановлено";
    if (routes) routes->queue_redraw();
}

void rts::queue_recruits(int amount) {
    // Only orders for 1, 5, 10 or 100 are accepted, and none before the world is built.
    if (!ready_world || (amount != 1 && amount != 5 && amount != 10 && amount != 100)) return;
    // Recruits never outgrow the screen's soldier limit.
    const int room = MAX_UNITS - int(units.size()) - recruit_pending;
    // Recruits already waiting count against the room, so repeated orders cannot pass the limit.
    // With room for 3, an order for 5 takes 3 and the message says that no more will fit; with no
    // room it takes 0.
    const int taken = std::clamp(amount, 0, std::max(room, 0));
    recruit_pending += taken;
    if (taken > 0) log_info("RTS: %d recruits ordered", taken);
    if (taken < amount) {
        mode_message = format("Казарма полна: больше %lld бойцов не поместится", MAX_UNITS);
        if (taken > 0) mode_message = format("Заказано бойцов: %lld", taken) + " · больше не поместится";
        return;
    }
    mode_message = format("Заказано бойцов: %lld", amount);
}

// Places one waiting recruit on the first acceptable cell near the doorway. If no cell within four
// of the door will do, nothing is created and the recruit stays in the queue for a later attempt.
void rts::spawn_recruit() {
    if (!barracks || recruit_pending <= 0) return;
    if (int(units.size()) >= MAX_UNITS) {
        recruit_pending = 0;
        return;
    }
    const trench::Grid& grid = navigation.grid;
    const trench::Vec2 door = grid.to_world(ground(barracks->doorway()));
    const trench::Cell base = trench::Grid::world_cell(door);
    // Searches in square rings outward from the door cell, so the recruit appears as close to it
    // as possible.
    for (int r = 0; r <= 4; ++r)
        for (int y = -r; y <= r; ++y)
            for (int x = -r; x <= r; ++x) {
                // Keeps only the edge of the square, since its inside was tested by smaller rings:
                // radius 2 tests 16 cells instead of 25.
                if (std::max(std::abs(x), std::abs(y)) != r) continue;
                const trench::Cell c{base.x + x, base.y + y};
                const trench::Vec2 centre = trench::Grid::point(c);
                if (centre.y < door.y - 4.0f) continue;
                if (!grid.acceptable(c, nullptr)) continue;
                // The site is the world point that was tested, taken to the ground.
                const Vector2 site = ground_of(grid.to_ground(centre - trench::Vec2{20.0f, 0.0f}));
                Unit* recruit = spawn_unit(site, false);
                // The running count gives each recruit the next gathering place, even when earlier
                // ones have moved away.
                recruit->order_to(barracks->assembly(recruited));
                ++recruited;
                --recruit_pending;
                return;
            }
}

// The world node must exist already, since it owns the soldier; units only lists it. The number
// passed to configure is the soldier's index in units, so the soldier must be appended after that
// call.
Unit* rts::spawn_unit(Vector2 g, bool selected) {
    auto* u = world->make_child<Unit>();
    (void)u->configure(*terrain, navigation, g, int(units.size()));
    u->select(selected);
    units.push_back(u);
    return u;
}

// ---- picking and the camera --------------------------------------------------------------------

Vector2 rts::screen_at(Vector2 world_pixel) const {
    return screen_transform().xform(world_pixel);
}

// Undoes the camera's transform to get a world pixel and lets the terrain find the ground there.
// The result is empty before the terrain exists.
std::optional<Vector2> rts::pick_ground(Vector2 screen_point) const {
    if (!terrain) return std::nullopt;
    return terrain->pick_pixel(screen_transform().affine_inverse().xform(screen_point));
}

Vector2 rts::screen_foot(const Unit& soldier) const {
    return screen_at(soldier.screen_foot());
}

Vector2 rts::screen_anchor(const Unit& soldier) const {
    // A point 24 world pixels above the feet, about which clicks and boxes are tested. The height
    // grows with the zoom: 48 screen pixels at zoom 2.
    return screen_foot(soldier) - Vector2(0.0f, float(24.0 * zoom_level));
}

void rts::update_camera() {
    // The camera methods below only set the focus or the zoom and then finish here, so these
    // bounds hold for panning, minimap jumps and centring alike.
    focus.x = std::clamp(focus.x, -45.0f, 93.0f);
    focus.y = std::clamp(focus.y, -45.0f, 45.0f);
    if (!camera || !terrain) return;
    float shift = 0.0f;
    if (command_panel && command_panel->is_visible())
        shift = float(command_panel->get_size().y * 0.5 / zoom_level);
    camera->set_zoom({float(zoom_level), float(zoom_level)});
    camera->set_position(terrain->project(focus) - Vector2(0.0f, shift));
}

void rts::move_camera(Vector2 d) {
    if (!d.is_finite()) return;
    // The step is given in world pixels, so it is added to the projected focus and the sum is
    // turned back into a ground point.
    focus += Landscape::cell_at(Landscape::project(focus) + d) - focus;
    update_camera();
}

void rts::zoom(double factor) {
    if (!std::isfinite(factor) || factor <= 0.0) return;
    // The factor divides, so values above 1 show more of the map: one wheel step down takes zoom 2
    // to about 1.79, unless MIN_ZOOM stops it.
    zoom_level = std::clamp(zoom_level / factor, MIN_ZOOM, MAX_ZOOM);
    update_camera();
}

void rts::minimap_at(Vector2 p) {
    if (!overlay || overlay->mini_rect.size.x <= 0.0f) return;
    const Rect2 r = overlay->mini_rect;
    // The reverse of Overlay::map_point: the middle of the picture gives the middle of the map.
    focus = Vector2(float(Terrain::MIN_U), float(Terrain::MIN_V)) +
            (p - r.position) / r.size * Vector2(float(Terrain::WIDTH), float(Terrain::HEIGHT));
    update_camera();
}

void rts::center_selection() {
    const std::vector<Unit*> chosen = chosen_units();
    if (chosen.empty()) return;
    Vector2 sum;
    for (Unit* u : chosen)
        sum += u->ground();
    // The mean of the ground positions; an empty selection has returned above, so the division is
    // never by zero.
    focus = sum / float(chosen.size());
    update_camera();
}

void rts::center_barracks() {
    focus = Barracks::SITE;
    if (army_panel) army_panel->hide();
    update_camera();
}

// ---- selection and commands ------------------------------------------------------------------------

void rts::select_screen(Vector2 a, Vector2 b, bool additive) {
    if (!additive)
        for (Unit* u : units)
            u->select(false);
    // A press and release less than 9 pixels apart is a click and takes the one soldier whose
    // anchor is nearest, if it is closer than 32 pixels. A click on empty ground therefore clears
    // the selection unless it is additive.
    if (a.distance_to(b) < 9.0f) {
        Unit* best = nullptr;
        float best_distance = 32.0f;
        for (Unit* u : units) {
            const float d = screen_anchor(*u).distance_to(b);
            if (d < best_distance) {
                best = u;
                best_distance = d;
            }
        }
        if (best) best->select(true);
    } else {
        // The corners are sorted, so a box may be dragged in any direction. Its right and bottom
        // edges do not count as inside.
        const Vector2 low(std::min(a.x, b.x), std::min(a.y, b.y)), high(std::max(a.x, b.x), std::max(a.y, b.y));
        for (Unit* u : units) {
            const Vector2 p = screen_anchor(*u);
            if (p.x >= low.x && p.y >= low.y && p.x < high.x && p.y < high.y) u->select(true);
        }
    }
    // A soldier of a squad brings the whole squad.
    std::vector<int> squads;
    // The squad ids are collected once each before any member is selected, so a squad with many
    // soldiers in the box is looked up a single time.
    for (Unit* u : units)
        if (u->selected && u->squad_id != 0 && std::find(squads.begin(), squads.end(), u->squad_id) == squads.end())
            squads.push_back(u->squad_id);
    for (int id : squads)
        if (const Army::Squad* s = army.get_squad(id))
            for (Unit* m : s->members)
                if (m) m->select(true);
}

void rts::select_all() {
    for (Unit* u : units)
        u->select(true);
}

void rts::order_at_screen(Vector2 p) {
    // A point where no ground is found gives no order.
    if (const std::optional<Vector2> g = pick_ground(p)) issue_order(*g);
}

void rts::toggle_paths() {
    show_paths = !show_paths;
    if (routes) {
        routes->set_visible(show_paths);
        routes->queue_redraw();
    }
}

void rts::toggle_grid() {
    if (!terrain || !terrain->grid_node) return;
    terrain->grid_node->set_visible(!terrain->grid_node->is_visible());
    terrain->grid_node->queue_redraw();
}

void rts::toggle_army() {
    if (!army_panel) return;
    army_panel->set_visible(!army_panel->is_visible());
    layout_army_ui();
}

void rts::create_squad() {
    const std::vector<Unit*> chosen = chosen_units();
    if (chosen.empty()) return;
    // The soldiers drop their orders and leave their formations before the squad is made, so a new
    // squad starts out standing still.
    for (Unit* u : chosen)
        u->stop();
    detach(chosen);
    if (const std::optional<Army::Squad> s = army.create(chosen))
        mode_message = s->title + " создан · " + std::to_string(s->members.size()) + " бойцов";
}

void rts::dissolve_squads() {
    std::vector<int> ids;
    for (Unit* u : units)
        if (u->selected && u->squad_id != 0 && std::find(ids.begin(), ids.end(), u->squad_id) == ids.end())
            ids.push_back(u->squad_id);
    std::vector<Unit*> members;
    // Members are gathered before army.dissolve empties the lists. The whole squad is stopped,
    // including any member that is not selected.
    for (int id : ids)
        if (const Army::Squad* s = army.get_squad(id))
            for (Unit* m : s->members)
                if (m) members.push_back(m);
    for (Unit* m : members)
        m->stop();
    detach(members);
    (void)army.dissolve(ids);
    mode_message = "Отряды расформированы · бойцы сохранены";
}

void rts::select_squad(int id, bool additive) {
    const Army::Squad* s = army.get_squad(id);
    if (!s) return;
    if (!additive)
        for (Unit* u : units)
            u->select(false);
    for (Unit* m : s->members)
        if (m) m->select(true);
    mode_message = s->title + " · " + std::to_string(s->members.size()) + " бойцов";
}

// ---- input ---------------------------------------------------------------------------------------

void rts::_input(InputEvent& event) {
    if (!ready_world) return;
    // Releases are taken here and presses in _unhandled_input, so a drag that began on the world
    // also ends when the pointer is over a control by then.
    if (handle_release(event))
        if (SceneTree* tree = get_tree()) tree->set_input_as_handled();
}

bool rts::handle_release(const InputEvent& event) {
    const auto* mb = event.as<InputEventMouseButton>();
    if (!mb || mb->pressed) return false;
    if (mb->button_index == MouseButton::MIDDLE) {
        pan = false;
        // Reported as not used, so that other handlers still see the middle button's release.
        return false;
    }
    if (mb->button_index != MouseButton::LEFT || !left_drag) return false;
    // Only a press that began on the world selects when it ends, wherever the release falls.
    left_drag = false;
    if (overlay) {
        overlay->dragging = false;
        overlay->queue_redraw();
    }
    select_screen(drag_origin, mb->position, mb->shift_pressed);
    return true;
}

void rts::_unhandled_input(InputEvent& event) {
    if (!ready_world) return;
    bool used = false;
    if (event.as<InputEventKey>()) {
        used = handle_key(event);
    } else {
        used = handle_mouse(event);
    }
    if (used)
        if (SceneTree* tree = get_tree()) tree->set_input_as_handled();
}

bool rts::handle_key(const InputEvent& event) {
    const auto* key = event.as<InputEventKey>();
    // Key releases and repeats are ignored; holding G switches the grid once.
    if (!key || !key->pressed || key->echo) return false;
    // The physical key comes first, so the shortcuts keep their places under a Russian layout; the
    // layout's own code is used only when no physical one is known.
    const Key k = key->physical_keycode != Key::NONE ? key->physical_keycode : key->keycode;
    if (k == Key::ESCAPE) {
        back_to_menu();
    } else if (k == Key::A && key->ctrl_pressed) {
        select_all();
    } else if (k == Key::S && key->ctrl_pressed) {
        stop_selected();
    } else if (k == Key::SPACE) {
        center_selection();
    } else if (k == Key::G && key->ctrl_pressed) {
        create_squad();
    } else if (k == Key::G && key->alt_pressed) {
        dissolve_squads();
    } else if (k == Key::G) {
        toggle_grid();
    } else if (k == Key::B) {
        center_barracks();
    } else if (int(k) >= int(Key::KEY_1) && int(k) <= int(Key::KEY_9)) {
        // Digits go by place in the list, not by squad id: once squad 1 is dissolved, key 1
        // selects squad 2. A digit without a squad is still taken.
        const size_t place = size_t(int(k) - int(Key::KEY_1));
        if (place < army.squads.size()) select_squad(army.squads[place].id, key->shift_pressed);
    } else {
        // Not the screen's: other handlers may still take it.
        return false;
    }
    return true;
}

bool rts::handle_mouse(const InputEvent& event) {
    if (const auto* mb = event.as<InputEventMouseButton>()) {
        if (!mb->pressed) return false;
        switch (mb->button_index) {
            case MouseButton::LEFT:
                // The minimap is tested first, so a press on it moves the camera and never starts
                // a selection box.
                if (overlay && overlay->mini_rect.has_point(mb->position)) {
                    minimap_at(mb->position);
                    return true;
                }
                drag_origin = mb->position;
                left_drag = true;
                return true;
            case MouseButton::RIGHT:
                order_at_screen(mb->position);
                return true;
            case MouseButton::MIDDLE:
                pan = true;
                return true;
            case MouseButton::WHEEL_UP:
                zoom(1.0 / 1.12);
                return true;
            case MouseButton::WHEEL_DOWN:
                zoom(1.12);
                return true;
            default:
                return false;
        }
    }
    if (const auto* motion = event.as<InputEventMouseMotion>()) {
        // Negated so that the ground follows the pointer, and divided by the zoom because
        // move_camera expects world pixels: 20 screen pixels at zoom 2 are 10.
        if (pan) move_camera(-motion->relative / float(zoom_level));
        if (left_drag && overlay) {
            overlay->start = drag_origin;
            overlay->end = motion->position;
            // The box is shown only once the pointer is more than 8 pixels from the press, so a
            // slightly shaky click draws nothing.
            overlay->dragging = motion->position.distance_to(drag_origin) > 8.0f;
            overlay->queue_redraw();
        }
        return pan || left_drag;
    }
    return false;
}

// ---- touch ---------------------------------------------------------------------------------------------

void rts::touch_down(int i, Vector2 p) {
    // Every finger has its own entry in three maps: where it landed, where it is now and whether
    // it has moved.
    touch_origins[i] = p;
    touch_points[i] = p;
    touch_moved[i] = false;
    if (touch_points.size() == 2) {
        // The distance at the second touch is the measure for the first pinch step. Both fingers
        // are marked as moved, so lifting them after a pinch gives no order and selects nobody.
        pinch = double(touch_points.begin()->second.distance_to(std::next(touch_points.begin())->second));
        for (auto& [finger, moved] : touch_moved)
            moved = true;
    }
}

void rts::touch_drag(int i, Vector2 p) {
    const auto it = touch_points.find(i);
    // A drag of a finger that never went down, or has already been lifted, is ignored.
    if (it == touch_points.end()) return;
    const Vector2 previous = it->second;
    it->second = p;
    // Measured from where the finger landed, and never reset during the touch: a finger that
    // strays past 10 pixels and comes back is no longer a tap.
    if (p.distance_to(touch_origins[i]) > 10.0f) touch_moved[i] = true;
    if (touch_points.size() == 2) {
        const double d = double(touch_points.begin()->second.distance_to(std::next(touch_points.begin())->second));
        if (pinch > 20.0 && d > 20.0) zoom(d / pinch);
        pinch = d;
    } else if (touch_points.size() == 1 && touch_moved[i]) {
        move_camera((previous - p) / float(zoom_level));
    }
}

void rts::touch_up(int i, Vector2 p, bool cancelled) {
    const auto moved = touch_moved.find(i);
    // A tap needs a known finger that was neither cancelled nor moved.
    const bool tap = !cancelled && moved != touch_moved.end() && !moved->second;
    if (tap) {
        bool near_soldier = false;
        for (Unit* u : units)
            near_soldier = near_soldier || screen_anchor(*u).distance_to(p) <= 28.0f;
        // The minimap wins over soldiers, and a soldier within 28 pixels wins over the ground, so
        // an order is given only by a tap clear of both.
        if (overlay && overlay->mini_rect.has_point(p)) {
            minimap_at(p);
        } else if (near_soldier) {
            // The same point twice makes this a click. Its reach of 32 pixels is wider than the 28
            // tested above, so a soldier is always found.
            select_screen(p, p);
        } else {
            order_at_screen(p);
        }
    }
    // The finger is forgotten after a cancelled touch too. With the pinch distance back at 0, the
    // next drag with two fingers only measures and does not zoom.
    touch_origins.erase(i);
    touch_points.erase(i);
    touch_moved.erase(i);
    pinch = 0.0;
}

}  // namespace qrv::rts
