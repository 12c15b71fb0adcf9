/*
 * Runs the shared train job: loading wood and coal, filling the engine with water, carrying the
 * wounded man and leaving. The public fields are the whole state of the job. On the simulating
 * peer context() picks what a seat can do from that state, interact() carries it out and tick()
 * moves the timers and the carried things on. snapshot() packs the state into a row and
 * apply_snapshot() overwrites it from one. update_art() then sets the pictures from the state,
 * whichever way it was reached, so it should follow the frame's change of state.
 */
#include "game/flanders/train.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/audio/audio_stream_player.h"
#include "engine/core/log.h"
#include "engine/core/random_number_generator.h"
#include "engine/physics/collision_shape2d.h"
#include "engine/physics/rectangle_shape2d.h"
#include "engine/physics/static_body2d.h"
#include "engine/render/font.h"
#include "engine/render/line2d.h"
#include "engine/render/sprite2d.h"
#include "engine/scene/game.h"
#include "engine/scene/scene_registry.h"
#include "engine/scene/scene_tree.h"
#include "game/combat/gun_effects.h"
#include "game/combat/runner.h"
#include "game/flanders/fields.h"
#include "game/flanders/landscape.h"
#include "game/flanders/wood_art.h"
#include "game/rig/rig_art.h"
#include "game/rig/rig_pictures.h"
#include "game/shell/project_theme.h"

namespace qrv::flanders {

using combat::Runner;

namespace {

constexpr const char* OCCLUDING = "occluding_walls";

// The track under the train: ballast, sleepers and the two rails along u = TRACK.
class TrackArt : public Node2D {
  public:
    TrackArt() : Node2D("Track") {}

  protected:
    void _draw() override {
        const Vector2 a = Train::point(Train::TRACK, Train::TRACK_FROM_V);
        const Vector2 b = Train::point(Train::TRACK, Train::TRACK_TO_V);
        // Used as an offset, not a place: sleepers reach 0.49 of a cell to each side of the centre
        // line, and the rails lie at 0.7 of that.
        const Vector2 across = Train::point(0.49f, 0.0f);
        // The wider, darker band goes first, so it shows as a 3-pixel edge on each side of the
        // lighter one.
        draw_line(a, b, Color::html("#6b6552"), 47.0f);
        draw_line(a, b, Color::html("#857d66"), 41.0f);
        for (int i = 0; i < Train::SLEEPERS; ++i) {
            // Dividing by SLEEPERS − 1 puts the first sleeper exactly on a and the last exactly on
            // b.
            const Vector2 c = a.lerp(b, float(i) / float(Train::SLEEPERS - 1));
            draw_line(c - across, c + across, Color::html("#4e3b2a"), 4.0f);
        }
        for (float side : {-0.7f, 0.7f}) draw_line(a + across * side, b + across * side, Color::html("#9aa0a2"), 2.0f);
    }
};

// A heap of coal stones on its slab (or the small load of a barrow): the same 46 stones on every
// peer, drawn from a generator of its own.
class CoalArt : public Node2D {
  public:
    CoalArt(bool slab, float size) : Node2D(slab ? "CoalHeap" : "Coal"), slab_(slab), size_(size) {}

  protected:
    void _draw() override {
        if (slab_) {
            const std::array<Vector2, 4> boards{{{-40, 0}, {0, -20}, {40, 0}, {0, 20}}};
            draw_colored_polygon(boards, Color::html("#6a5038"));
        }
        // Seeded afresh on each draw, so a redraw gives the same heap. The order of the four
        // random calls per stone is part of the picture: swapping or adding one changes every
        // later stone.
        RandomNumberGenerator stones(Train::COAL_SEED);
        for (int i = 0; i < Train::COAL_STONES; ++i) {
            const float angle = stones.randf_range(0.0f, 6.2831853f);
            // The square root spreads the stones evenly over the oval; a plain random radius would
            // crowd them at the centre.
            const float r = std::sqrt(stones.randf_range(0.0f, 1.0f));
            const float lift = stones.randf_range(0.0f, 1.0f);
            // The heap rises toward the middle: a stone at r = 0 can be lifted by up to 9 pixels,
            // one at the rim (r = 1) by none.
            const Vector2 at(std::cos(angle) * r * 28.0f, std::sin(angle) * r * 10.0f - (1.0f - r) * 9.0f * lift);
            const float shade = stones.randf_range(0.0f, 1.0f);
            const Color c = Color::html("#1c1d20").lerp(Color::html("#45464a"), shade);
            // A stone keeps a radius of at least one pixel; at the barrow's size of 0.41 it is
            // about 1.3.
            draw_circle(at * size_, std::max(1.0f, 3.2f * size_), c);
        }
    }

  private:
    bool slab_;
    float size_;
};

// A place's name above the ground.
class PlaceLabel : public Node2D {
  public:
    explicit PlaceLabel(std::string text) : Node2D("Label"), text_(std::move(text)) {}
    const std::string& text() const { return text_; }

  protected:
    void _draw() override {
        FontRef font = shell::ProjectTheme::font_of(*this);
        // Without a font the label stays blank, but the node still exists and can be found by its
        // text.
        if (!font) return;
        // The 320-pixel box starts at −160, which centres the text on the node.
        draw_string_outlined(font, {-160.0f, 7.0f}, text_, HorizontalAlignment::CENTER, 320.0f, 16,
                             Color::html("#f4ead0"), 6, Color::html("#10120e"));
    }

  private:
    std::string text_;
};

// The order is shared with `places` in build_labels() and `shown` in update_art(); change all
// three together. label() searches by these exact texts.
constexpr std::array<const char*, 6> LABELS = {"Уголь",  "Брёвна", "Тендер", "Водонапорная башня",
                                                "Заправка", "Санитарный вагон"};

// The sprite is raised by `lift` while the parent stays at the ground point, so sorting by y goes
// by where the thing stands and not by the middle of its picture.
Sprite2D* picture(Node2D& parent, std::string_view name, std::string_view path, float lift) {
    auto* sprite = parent.make_child<Sprite2D>();
    sprite->set_name(name);
    rig::RigPictures::show(*sprite, path);
    sprite->set_position({0.0f, -lift});
    return sprite;
}

// A soft oval under a picture: 0.7 of its width, the shadow's own height scaled by 0.6.
void shadow_under(Node2D& parent, const Sprite2D* art, bool along_track) {
    auto* shadow = parent.make_child<Sprite2D>();
    shadow->set_name("Shadow");
    rig::RigPictures::show(*shadow, Train::SHADOW_PICTURE);
    const TextureRef& own = shadow->get_texture();
    // Either width falls back to 64 when its texture is absent. For example, a picture 128 wide
    // over a shadow 64 wide gives a horizontal scale of 0.7 * 128 / 64 = 1.4.
    const float width = art && art->get_texture() ? float(art->get_texture()->get_width()) : 64.0f;
    const float base = own ? float(std::max(1, own->get_width())) : 64.0f;
    shadow->set_scale({0.7f * width / base, 0.6f});
    shadow->set_modulate(Color(1, 1, 1, 0.82f));
    if (along_track) shadow->set_rotation(Train::RAIL_ANGLE);
    // Drawn behind the parent and moved to the front of the child list, so the shadow stays
    // beneath the artwork added before it.
    shadow->set_show_behind_parent(true);
    parent.move_child(shadow, 0);
}

StaticBody2D* footprint_body(Node2D& parent, Vector2 size, bool turned) {
    auto* body = parent.make_child<StaticBody2D>();
    body->set_name("Footprint");
    // The body sits on the footprint layer for others to run into; its own mask is empty because
    // it looks for nothing itself.
    body->set_collision_layer(Train::FOOTPRINT_LAYER);
    body->set_collision_mask(0);
    auto* shape = body->make_child<CollisionShape2D>(std::make_shared<RectangleShape2D>(size));
    if (turned) shape->set_rotation(Train::RAIL_ANGLE);
    return body;
}

// Seats arrive as real numbers, and −1 means nobody. With last = 1, a 7 becomes 1, −5 becomes −1
// and 1.9 is cut to 1. `last` must not be below −1, or the clamp has no valid range.
int clamp_seat(double value, int last) {
    return int(std::clamp(value, -1.0, double(last)));
}

}  // namespace

// The stretcher and the barrows get their starting places here, before _ready() builds their
// pictures from these positions.
Train::Train() : Node2D("Train") {
    set_y_sort_enabled(true);
    patient_position = point(STRETCHER_CELL);
    for (size_t i = 0; i < carts.size(); ++i) carts[i].position = point(CART_CELLS[i]);
}

Train::~Train() = default;

Vector2 Train::point(float u, float v) {
    return Landscape::project({u, v});
}

// ------------------------------------------------------------------------------------------------
// Looking up

Fields* Train::fields() const {
    // The root is held by id and looked up on each use, so callers must be ready for null.
    return ObjectDB::get_as<Fields>(field);
}

// Null means nobody is there. tick() and update_art() pass owner fields straight in, −1 included,
// and rely on that null to skip things nobody holds.
combat::Runner* Train::player(int seat) const {
    const Fields* f = fields();
    return f ? f->player(seat) : nullptr;
}

int Train::player_count() const {
    const Fields* f = fields();
    return f ? f->player_count() : 0;
}

// A missing player is near nothing. The distance is measured in projected world units, so `place`
// must come from point() or a world position, not from a cell.
bool Train::near(int seat, Vector2 place) const {
    const Runner* p = player(seat);
    return p && p->get_global_position().distance_to(place) <= REACH;
}

// The seat test comes first because free barrows have owner −1: without it, asking for seat −1
// would return the first free barrow as if it were held.
Train::Cart* Train::cart_for(int seat) {
    for (Cart& c : carts)
        if (seat >= 0 && c.owner == seat) return &c;
    return nullptr;
}

// Borrows the search above, which changes nothing itself, and hands the result back as const.
const Train::Cart* Train::cart_for(int seat) const {
    return const_cast<Train*>(this)->cart_for(seat);
}

// Index 0 is the engine, 1 the freight wagon and 2 the ambulance wagon; any other index gives
// null.
Node2D* Train::car(int index) const {
    return index >= 0 && index < 3 ? ObjectDB::get_as<Node2D>(cars_[size_t(index)]) : nullptr;
}

// 0 to 2 follow the order of car(), and 3 is the water tower.
CollisionObject2D* Train::footprint(int index) const {
    return index >= 0 && index < 4 ? ObjectDB::get_as<CollisionObject2D>(footprints_[size_t(index)]) : nullptr;
}

Node2D* Train::hose() const {
    return ObjectDB::get_as<Node2D>(hose_);
}

Node2D* Train::stretcher() const {
    return ObjectDB::get_as<Node2D>(stretcher_);
}

Node2D* Train::label(std::string_view text) const {
    for (size_t i = 0; i < LABELS.size(); ++i)
        if (text == LABELS[i]) return ObjectDB::get_as<Node2D>(labels_[i]);
    return nullptr;
}

// ------------------------------------------------------------------------------------------------
// Questions

bool Train::can_chop(int seat) const {
    // Shovelling needs no test of its own: it is offered only to a seat with an empty barrow, and
    // that seat gets no action to park it until the coal is in.
    return !cart_for(seat) && hose_owner != seat && patient_owner != seat && departure < 0.0;
}

float Train::move_factor(Vector2, int seat) const {
    // The shoveller also holds an empty barrow, so this test must stay ahead of the barrow's,
    // which would answer 0.86 instead of 0.35.
    if (shoveler == seat) return 0.35f;
    if (patient_owner == seat) return 0.68f;
    if (const Cart* c = cart_for(seat)) return c->kind == Cargo::EMPTY ? 0.86f : 0.75f;
    if (hose_owner == seat) return 0.93f;
    return 1.0f;
}

bool Train::ready_to_leave() const {
    // tick() caps water_time at exactly FILL_TIME, so the comparison does come true once the tank
    // is full.
    return wood_loaded >= LOG_GOAL && coal_loaded && water_time >= FILL_TIME && patient_loaded;
}

// Answers without changing anything, so it can serve both a prompt and interact(). The order of
// the tests is the priority: what the seat holds decides first, and the things lying about are
// offered only to empty hands. An empty action means there is nothing to do.
Train::Action Train::context(int seat) const {
    if (departure >= 0.0 || shoveler == seat || !player(seat)) return {};
    if (const Cart* c = cart_for(seat)) {
        // A barrow offers its unloading place first, then coal, and otherwise parking, so a seat
        // with a barrow can always let go of it unless it is shovelling or the train is leaving.
        if (c->kind == Cargo::WOOD && near(seat, point(WAGON_CELL))) return {"timber", "Выгрузить брёвна"};
        if (c->kind == Cargo::COAL && near(seat, point(TENDER_CELL)) && !coal_loaded)
            return {"tender", "Засыпать уголь"};
        // One load of coal is all the tender takes: a second would stay in its barrow for good.
        const bool coal_out = std::any_of(carts.begin(), carts.end(), [](const Cart& k) { return k.kind == Cargo::COAL; });
        // coal_out looks at every barrow, parked ones too, and the shoveler test covers the time
        // before the barrow counts as holding coal. Together they keep a second load from being
        // started.
        if (c->kind == Cargo::EMPTY && near(seat, point(COAL_CELL)) && !coal_loaded && shoveler < 0 && !coal_out)
            return {"coal", "Набрать уголь лопатой"};
        return {"park", "Оставить тачку"};
    }
    if (hose_owner == seat)
        return near(seat, point(ENGINE_CELL)) ? Action{"connect", "Подключить шланг"} : Action{"hose_back", "Вернуть шланг"};
    if (patient_owner == seat)
        return near(seat, point(AMBULANCE_CELL)) ? Action{"ambulance", "Загрузить раненого"}
                                                 : Action{"patient_down", "Опустить носилки"};
    // The signal comes ahead of the stretcher and the barrows, so a free barrow left beside the
    // engine can't hide it.
    if (ready_to_leave() && near(seat, point(ENGINE_CELL))) return {"depart", "Дать сигнал отправления"};
    if (!hose_connected && hose_owner < 0 && near(seat, point(TOWER_CELL))) return {"hose", "Взять шланг"};
    if (!patient_loaded && patient_owner < 0 && near(seat, patient_position)) return {"patient", "Поднять носилки"};
    const Vector2 at = player(seat)->get_global_position();
    int best = -1;
    // Starting at REACH makes the search both a range test and a nearest test. The comparison is
    // strict: a barrow at exactly REACH is not offered, and of two equally near the lower index
    // wins.
    float best_distance = REACH;
    for (size_t i = 0; i < carts.size(); ++i) {
        if (carts[i].owner >= 0) continue;
        const float d = carts[i].position.distance_to(at);
        if (d < best_distance) {
            best_distance = d;
            best = int(i);
        }
    }
    if (best >= 0) return {"cart", "Взять тачку", best};
    return {};
}

std::string Train::objective() const {
    if (departure >= DEPARTURE_TIME) return LEFT_TEXT;
    if (departure >= 0.0) return LEAVING_TEXT;
    // Rounded to a whole percent: half of FILL_TIME shows as 50%.
    const std::string water = std::to_string(int(std::lround(water_time / FILL_TIME * 100.0))) + "%";
    char text[256];
    // The arguments must match OBJECTIVE_FORMAT in order and type: two ints, then three C strings.
    // snprintf cuts a longer text to fit the buffer.
    std::snprintf(text, sizeof(text), OBJECTIVE_FORMAT, wood_loaded, LOG_GOAL, coal_loaded ? "1/1" : "0/1",
                  water.c_str(), patient_loaded ? "1/1" : "0/1");
    return text;
}

// What the seat is doing comes first, except that once everything is loaded all seats are sent to
// the engine, even one still holding a barrow. `touch` changes only the wording of the chopping
// hint.
std::string Train::hint(int seat, bool touch) const {
    if (shoveler == seat) return "Погрузка угля…";
    if (departure >= 0.0) return {};
    if (ready_to_leave()) return "Дайте сигнал у паровоза";
    if (hose_owner == seat) return "Протяните шланг к паровозу";
    if (patient_owner == seat) return "Отнесите раненого к санитарному вагону";
    if (const Cart* c = cart_for(seat)) {
        if (c->kind == Cargo::COAL) return "Отвезите уголь в тендер";
        if (c->kind == Cargo::WOOD) return "Отвезите брёвна к грузовому вагону";
        return "Соберите брёвна или наберите уголь";
    }
    if (wood_loaded < LOG_GOAL) return touch ? "Топор · коснитесь земли в сторону дерева" : "ЛКМ · рубить дерево рядом";
    return {};
}

// ------------------------------------------------------------------------------------------------
// The simulating peer

void Train::interact(int seat) {
    // Takes only a seat and works the action out again from the present state, so a request that
    // has gone stale does whatever context() offers now, or nothing. A downed player, or one in
    // the middle of an axe swing, is refused.
    const Runner* p = player(seat);
    const Fields* f = fields();
    if (!p || p->vitals.downed()) return;
    // The size test comes before the indexing, as `swings` may hold fewer entries than there are
    // seats.
    if (f && size_t(seat) < f->swings.size() && f->swings[size_t(seat)].running()) return;
    const Action action = context(seat);
    if (action.empty()) return;
    Cart* own = cart_for(seat);
    const std::string& id = action.id;
    // The operator's trace of the job (and what the real-window check waits for).
    log_info("Rear life: seat %d does \"%s\"", seat, id.c_str());
    // The index is set whenever the id is "cart": context() returns that id only after finding a
    // free barrow.
    if (id == "cart") {
        carts[size_t(action.cart)].owner = seat;
    } else if (id == "park" && own) {
        // The barrow stays where the last tick() put it, since only barrows with an owner are
        // moved.
        own->owner = -1;
    } else if (id == "timber" && own) {
        // Logs beyond the goal are dropped: with one log still wanted, a barrow of two fills the
        // wagon and is emptied all the same.
        wood_loaded = std::min(LOG_GOAL, wood_loaded + own->amount);
        own->kind = Cargo::EMPTY;
        own->amount = 0;
    } else if (id == "coal") {
        // Only the timer starts here. The barrow stays empty until tick() runs the time out and
        // puts the coal in.
        shoveler = seat;
        coal_time = COAL_TIME;
    } else if (id == "tender" && own) {
        coal_loaded = true;
        own->kind = Cargo::EMPTY;
        own->amount = 0;
    } else if (id == "hose") {
        hose_owner = seat;
    } else if (id == "hose_back") {
        hose_owner = -1;
    } else if (id == "connect") {
        // The seat is freed and the hose stays joined, since nothing here clears hose_connected
        // again; from now on tick() adds water without anyone's help.
        hose_owner = -1;
        hose_connected = true;
    } else if (id == "patient") {
        patient_owner = seat;
    } else if (id == "patient_down") {
        patient_owner = -1;
    } else if (id == "ambulance") {
        patient_owner = -1;
        patient_loaded = true;
    } else if (id == "depart") {
        // Zero is what starts the departure clock; while the value is negative, tick() leaves it
        // alone.
        departure = 0.0;
    }
}

// True means the log is now in the seat's barrow. Coal and logs don't mix, and a barrow being
// filled with coal is refused because the end of shovelling would overwrite the logs. Nothing more
// is taken once the barrow or the wagon has reached LOG_GOAL.
bool Train::load_log(int seat) {
    Cart* c = cart_for(seat);
    if (!c || c->kind == Cargo::COAL || shoveler == seat || c->amount >= LOG_GOAL || wood_loaded >= LOG_GOAL)
        return false;
    c->kind = Cargo::WOOD;
    c->amount += 1;
    return true;
}

void Train::tick(double delta) {
    // A held barrow rides 25 pixels in front of its pusher: facing 1 puts it to the right, facing
    // −1 to the left.
    for (Cart& c : carts)
        if (const Runner* p = player(c.owner)) c.position = p->get_global_position() + Vector2(25.0f * p->movement.facing, 7.0f);
    if (shoveler >= 0) {
        coal_time = std::max(0.0, coal_time - delta);
        if (coal_time <= 0.0) {
            // The load goes into the barrow before the shoveller is cleared, because the barrow is
            // found through that seat. Without a barrow the seat is still freed.
            if (Cart* c = cart_for(shoveler)) {
                c->kind = Cargo::COAL;
                c->amount = 1;
            }
            shoveler = -1;
        }
    }
    if (const Runner* p = player(patient_owner)) patient_position = p->get_global_position() + Vector2(20.0f, 9.0f);
    // Both clocks stop at their limits, which ready_to_leave() and objective() compare against.
    if (hose_connected) water_time = std::min(FILL_TIME, water_time + delta);
    if (departure >= 0.0) departure = std::min(DEPARTURE_TIME, departure + delta);
}

// ------------------------------------------------------------------------------------------------
// Rows

Array Train::snapshot() const {
    // Counts and seats are widened to double because the row's fields are doubles; the ones that
    // are whole numbers are put back as integers below.
    Row row;
    row.wood_loaded = double(wood_loaded);
    row.coal_loaded = coal_loaded;
    row.shoveler = double(shoveler);
    row.coal_time = coal_time;
    row.hose_owner = double(hose_owner);
    row.hose_connected = hose_connected;
    row.water_time = water_time;
    row.patient_owner = double(patient_owner);
    row.patient_position = patient_position;
    row.patient_loaded = patient_loaded;
    row.departure = departure;
    Array cart_rows;
    for (const Cart& c : carts)
        cart_rows.push_back(Variant(CART_ROW.to_array(CartRow{c.owner, c.position, int64_t(c.kind), c.amount})));
    row.carts = Variant(std::move(cart_rows));
    Array out = ROW.to_array(row);
    // Counts and seats travel as integers.
    out[0] = Variant(int64_t(wood_loaded));
    // These indices are places in the train row: 0 wood, 2 shoveller, 4 hose owner, 7 patient
    // owner. Moving a field in the table means moving its index here.
    out[2] = Variant(int64_t(shoveler));
    out[4] = Variant(int64_t(hose_owner));
    out[7] = Variant(int64_t(patient_owner));
    return out;
}

// False means nothing was changed: the row's shape and the number of barrows are checked before
// the first assignment. Past that point values are clamped rather than refused.
bool Train::apply_snapshot(const Variant& data) {
    std::optional<Row> row = ROW.read(data);
    if (!row) return false;
    const Array* cart_rows = row->carts.get_if<Array>();
    if (!cart_rows || cart_rows->size() != carts.size()) return false;
    // The highest seat allowed, 2 with three players. It stays at 0 when no players are known,
    // which keeps the clamps below in a valid range.
    const int last = std::max(0, player_count() - 1);
    const Rect2 bounds = Fields::CAMERA_BOUNDS;
    // Positions are held within the camera's bounds, so a far-off value still leaves the thing
    // where it can be reached by the view.
    auto inside = [&bounds](Vector2 p) {
        return Vector2(std::clamp(p.x, bounds.position.x, bounds.end().x), std::clamp(p.y, bounds.position.y, bounds.end().y));
    };
    wood_loaded = int(std::clamp(row->wood_loaded, 0.0, double(LOG_GOAL)));
    coal_loaded = row->coal_loaded;
    shoveler = clamp_seat(row->shoveler, last);
    coal_time = std::clamp(row->coal_time, 0.0, COAL_TIME);
    hose_owner = clamp_seat(row->hose_owner, last);
    hose_connected = row->hose_connected;
    water_time = std::clamp(row->water_time, 0.0, FILL_TIME);
    patient_owner = clamp_seat(row->patient_owner, last);
    patient_position = inside(row->patient_position);
    patient_loaded = row->patient_loaded;
    // Any value below zero still reads as not leaving.
    departure = std::clamp(row->departure, -1.0, DEPARTURE_TIME);
    for (size_t i = 0; i < carts.size(); ++i) {
        std::optional<CartRow> c = CART_ROW.read((*cart_rows)[i]);
        // An unreadable barrow keeps its earlier state while the others are updated, and the
        // result is still true.
        if (!c) continue;
        carts[i].owner = int(std::clamp<int64_t>(c->owner, -1, last));
        carts[i].position = inside(c->position);
        // The row's table limits kind to 0..2 and amount to 0..3, so the cast and the narrowing
        // need no clamp here.
        carts[i].kind = Cargo(c->kind);
        carts[i].amount = int(c->amount);
    }
    return true;
}

// ------------------------------------------------------------------------------------------------
// Pictures

void Train::_ready() {
    // A second call would add every picture and body again and replace the stored ids.
    if (built_) return;
    built_ = true;
    build_track();
    build_cars();
    build_station();
    build_carts();
    build_labels();
    auto* whistle = add_child(std::make_unique<AudioStreamPlayer>("Whistle"));
    whistle->set_volume_db(WHISTLE_DB);
}

void Train::build_track() {
    auto* track = add_child(std::make_unique<TrackArt>());
    // Depth −2 keeps the track beneath the hose at −1 and the cars at 0.
    track->set_z_index(-2);
}

void Train::build_cars() {
    // The engine, the freight wagon and the ambulance wagon, each with its footprint on the track.
    const std::array<float, 3> along = {ENGINE_V, WAGON_V, AMBULANCE_V};
    for (int i = 0; i < 3; ++i) {
        const Vector2 at = point(TRACK, along[size_t(i)]);
        Node2D* node = nullptr;
        if (i == 1) {
            SceneTree* tree = get_tree();
            Game* game = tree ? tree->game() : nullptr;
            // The wagon comes from its own scene when the registry has one. Ownership passes to
            // this node in add_child(), after which `wagon` points into the tree; if the root is
            // no Node2D, `made` destroys it and the plain node below is used.
            if (game && game->registry().has_scene(WAGON_SCENE))
                if (std::unique_ptr<Node> made = game->registry().instantiate(WAGON_SCENE, *game))
                    if (auto* wagon = dynamic_cast<Node2D*>(made.get())) {
                        wagon->set_name("FreightWagon");
                        add_child(std::move(made));
                        if (auto* art = wagon->get_node_as<Sprite2D>("Artwork")) art->add_to_group(OCCLUDING);
                        node = wagon;
                    }
        }
        // A wagon without its scene gets no picture, but it still gets a place, a footprint and a
        // part in the departure.
        if (!node) {
            node = make_child<Node2D>(i == 0 ? "Engine" : i == 1 ? "FreightWagon" : "Ambulance");
            if (i != 1) {
                Sprite2D* art = picture(*node, "Artwork", i == 0 ? ENGINE_PICTURE : AMBULANCE_PICTURE, i == 0 ? 35.0f : 27.0f);
                art->add_to_group(OCCLUDING);
                shadow_under(*node, art, true);
            }
        }
        node->set_position(at);
        cars_[size_t(i)] = node->get_instance_id();
        // depart_art() works out each position from this resting place, not from the previous
        // frame.
        car_homes_[size_t(i)] = at;
        StaticBody2D* body = footprint_body(*node, i == 0 ? ENGINE_FOOTPRINT : WAGON_FOOTPRINT, true);
        footprints_[size_t(i)] = body->get_instance_id();
    }
    for (size_t i = 0; i < COUPLER_V.size(); ++i) {
        auto* coupler = make_child<Line2D>();
        coupler->set_name("Coupler");
        // Half the coupler's length along the track, 0.32 of a cell to each side; the line is
        // raised 12 pixels above the rails.
        const Vector2 half = point(0.0f, 0.32f);
        coupler->set_points({-half + Vector2(0, -12), half + Vector2(0, -12)});
        coupler->set_width(3.0f);
        coupler->set_default_color(Color::html("#2e2a26"));
        coupler->set_position(point(TRACK, COUPLER_V[i]));
        couplers_[i] = coupler->get_instance_id();
        coupler_homes_[i] = coupler->get_position();
    }
}

void Train::build_station() {
    auto* tower = make_child<Node2D>("Tower");
    tower->set_position(point(TOWER_CELL));
    Sprite2D* art = picture(*tower, "Artwork", TOWER_PICTURE, 48.0f);
    art->add_to_group(OCCLUDING);
    shadow_under(*tower, art, false);
    // Kept in slot 3, apart from the cars, because depart_art() switches off slots 0 to 2 only.
    footprints_[3] = footprint_body(*tower, TOWER_FOOTPRINT, false)->get_instance_id();

    auto* heap = add_child(std::make_unique<CoalArt>(true, 1.0f));
    heap->set_position(point(COAL_CELL));

    auto* stretcher = make_child<Node2D>("Stretcher");
    stretcher->set_position(patient_position);
    Sprite2D* canvas = picture(*stretcher, "Artwork", STRETCHER_PICTURE, 0.0f);
    shadow_under(*stretcher, canvas, false);
    auto* wounded = stretcher->make_child<Sprite2D>();
    wounded->set_name("Wounded");
    rig::RigPictures::show(*wounded, WOUNDED_SHEET);
    wounded->set_region_enabled(true);
    wounded->set_region_rect(WOUNDED_REGION);
    wounded->set_rotation(RAIL_ANGLE);
    wounded->set_position({1.0f, -5.0f});
    wounded->set_scale({1.21f, 1.21f});
    stretcher_ = stretcher->get_instance_id();

    auto* line = make_child<Line2D>();
    line->set_name("Hose");
    line->set_width(4.0f);
    line->set_joint_mode(Line2D::JointMode::ROUND);
    line->set_default_color(Color::html("#3a3f36"));
    line->set_z_index(-1);
    // Hidden and without points until update_art() gives it both.
    line->hide();
    hose_ = line->get_instance_id();
}

void Train::build_carts() {
    for (size_t i = 0; i < carts.size(); ++i) {
        auto* prop = make_child<Node2D>("Barrow" + std::to_string(i));
        prop->set_position(carts[i].position);
        Sprite2D* art = picture(*prop, "Artwork", BARROW_PICTURE, 8.0f);
        shadow_under(*prop, art, false);
        const std::array<Vector2, 3> spots = {{{-7.0f, -10.0f}, {2.0f, -12.0f}, {-3.0f, -16.0f}}};
        // update_art() finds the logs by the names Log0 to Log2 and the heap by Coal, so the names
        // must match there. All loads start hidden.
        for (size_t k = 0; k < spots.size(); ++k) {
            auto* log = prop->make_child<WoodArt>();
            log->set_name("Log" + std::to_string(k));
            log->kind = WoodArt::Kind::LOG;
            log->variant = int(k) % 4;
            log->set_scale({0.43f, 0.43f});
            log->set_position(spots[k]);
            log->hide();
        }
        auto* coal = prop->add_child(std::make_unique<CoalArt>(false, 0.41f));
        coal->set_position({-3.0f, -15.0f});
        coal->hide();
        carts[i].prop = prop->get_instance_id();
    }
}

void Train::build_labels() {
    const std::array<Vector2, 6> places = {point(COAL_CELL),  point(WAGON_CELL),  point(TENDER_CELL),
                                           point(TOWER_CELL), point(ENGINE_CELL), point(AMBULANCE_CELL)};
    for (size_t i = 0; i < LABELS.size(); ++i) {
        auto* label = add_child(std::make_unique<PlaceLabel>(LABELS[i]));
        label->set_position(places[i]);
        label->set_z_index(5);
        labels_[i] = label->get_instance_id();
    }
}

// Brings the players' held items, the barrows, stretcher, hose, labels and departing cars into
// line with the state. Apart from the smoke clock and the whistle, nothing is remembered between
// calls, so it also catches up after a jump in the state.
void Train::update_art(double delta) {
    const Fields* f = fields();
    for (int seat = 0; seat < player_count(); ++seat) {
        Runner* p = player(seat);
        if (!p) continue;
        const bool chops = can_chop(seat);
        const std::string item = shoveler == seat ? "shovel" : chops ? "axe" : "unarmed";
        // The item is set only when it differs, not on every frame.
        if (p->held_prop != item) p->set_held_item(item, true);
        const bool swinging = f && size_t(seat) < f->swings.size() && f->swings[size_t(seat)].running();
        if (p->rig_art) {
            // The shovel stroke is read from the time already spent: at 1.0 the phase is 1.8 mod 1
            // = 0.8. Otherwise −1 clears the phase for a seat that can't chop, while a running
            // swing is left to whoever drives it.
            if (shoveler == seat)
                p->rig_art->axe_phase = float(std::fmod((COAL_TIME - coal_time) * 1.8, 1.0));
            else if (!swinging && !chops)
                p->rig_art->axe_phase = -1.0f;
        }
    }

    for (const Cart& c : carts) {
        auto* prop = ObjectDB::get_as<Node2D>(c.prop);
        if (!prop) continue;
        prop->set_position(c.position);
        const Runner* pusher = player(c.owner);
        // Mirrored only while pushed to the right; a parked barrow goes back to the unmirrored
        // picture.
        prop->set_scale({pusher && pusher->movement.facing > 0.0f ? -1.0f : 1.0f, 1.0f});
        for (int k = 0; k < 3; ++k)
            if (auto* log = prop->get_node_as<Node2D>("Log" + std::to_string(k)))
                log->set_visible(c.kind == Cargo::WOOD && k < c.amount);
        if (auto* coal = prop->get_node_as<Node2D>("Coal")) coal->set_visible(c.kind == Cargo::COAL);
    }

    if (Node2D* s = stretcher()) {
        s->set_visible(!patient_loaded);
        s->set_position(patient_position);
    }

    if (auto* line = dynamic_cast<Line2D*>(hose())) {
        const Runner* carrier = player(hose_owner);
        // The hose shows while carried and while water flows, and disappears once the tank is
        // full.
        const bool shown = carrier || (hose_connected && water_time < FILL_TIME);
        line->set_visible(shown);
        if (shown) {
            const Vector2 tower = point(TOWER_CELL);
            const Vector2 end = carrier ? carrier->get_global_position() + Vector2(7.0f, -17.0f)
                                        : point(ENGINE_CELL) + Vector2(6.0f, -22.0f);
            // The third point lies just short of halfway and 18 pixels lower, which makes the hose
            // sag between the tower and its end.
            line->set_points({tower + Vector2(-18.0f, -19.0f), tower + Vector2(-16.0f, 4.0f),
                              tower.lerp(end, 0.48f) + Vector2(0.0f, 18.0f), end});
        }
    }

    const bool open = departure < 0.0;
    // In the order of LABELS. The engine's label shows until the hose is connected, hides while
    // the tank fills and returns when the train is ready to leave. Once it leaves, all six are
    // hidden.
    const std::array<bool, 6> shown = {!coal_loaded,     wood_loaded < LOG_GOAL, !coal_loaded,
                                       !hose_connected, !hose_connected || ready_to_leave(), !patient_loaded};
    for (size_t i = 0; i < labels_.size(); ++i)
        if (auto* label = ObjectDB::get_as<Node2D>(labels_[i])) label->set_visible(open && shown[i]);

    if (departure >= 0.0) {
        // The cars move first, so the smoke below starts from the engine's place in this frame.
        depart_art();
        const double before = steam_clock_;
        steam_clock_ += delta;
        // A puff is due when the clock crosses a multiple of the interval, as in going from 0.9 to
        // 1.1 intervals. A long frame that crosses several still gives one puff.
        if (departure < DEPARTURE_TIME && std::floor(steam_clock_ / SMOKE_INTERVAL) > std::floor(before / SMOKE_INTERVAL))
            if (auto* root = ObjectDB::get_as<Fields>(field))
                if (combat::GunEffects* fx = root->gun_effects()) {
                    const Node2D* engine = car(0);
                    const Vector2 at = engine ? engine->get_global_position() : point(TRACK, ENGINE_V);
                    fx->add_puff(at + Vector2(-103.0f, -62.0f), {-14.0f, -74.0f}, 0.95f, 12.0f, false);
                    ++smoke_puffs_;
                }
    }
}

void Train::depart_art() {
    // The flag makes the whistle and the collision change happen once, although this runs on each
    // call during the departure.
    if (!whistled_) {
        whistled_ = true;
        ++whistles_;
        play_whistle();
        // The cars leave the track's collision; the tower stays.
        std::array<ObjectId, 3> bodies = {footprints_[0], footprints_[1], footprints_[2]};
        // The change is deferred, so the call carries a copy of the ids and looks each body up
        // again, skipping one that has gone by then.
        if (SceneTree* tree = get_tree())
            tree->call_deferred([bodies] {
                for (ObjectId id : bodies)
                    if (auto* body = ObjectDB::get_as<CollisionObject2D>(id)) body->set_collision_layer(0);
            });
    }
    // Squaring the progress makes the train pull away slowly: 7.5 cells at half time and 30 at the
    // end. As the shift depends on `departure` alone, a peer that joins the departure late puts
    // the cars in the right place at once.
    const double progress = departure / DEPARTURE_TIME;
    const Vector2 shift = point(0.0f, float(30.0 * progress * progress));
    for (size_t i = 0; i < cars_.size(); ++i)
        if (Node2D* c = car(int(i))) c->set_position(car_homes_[i] + shift);
    for (size_t i = 0; i < couplers_.size(); ++i)
        if (auto* c = ObjectDB::get_as<Node2D>(couplers_[i])) c->set_position(coupler_homes_[i] + shift);
}

void Train::play_whistle() {
    auto* sound = get_node_as<AudioStreamPlayer>("Whistle");
    auto* root = fields();
    combat::GunEffects* fx = root ? root->gun_effects() : nullptr;
    std::shared_ptr<const AudioStream> stream = fx ? fx->sound(WHISTLE) : nullptr;
    // With no player node, effects or sound the train leaves silently; depart_art() has already
    // counted the whistle and won't try again.
    if (!sound || !stream) return;
    sound->set_stream(stream);
    sound->play();
}

}  // namespace qrv::flanders
