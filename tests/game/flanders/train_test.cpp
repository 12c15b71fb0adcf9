// Rear life's train job, headless and solo: each place's context action in its order, the barrows
// of logs and coal, the hose, the stretcher, the departure with its whistle and footprints, the HUD
// texts, and the train row a client reads.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/physics/physics_world2d.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "game/flanders/landscape.h"
#include "game/shell/arena_walk.h"
#include "game/shell/screens/platform_buttons.h"
#include "rear_life_fixture.h"

namespace {

using namespace qrv;
using flanders::Fields;
using flanders::Landscape;
using flanders::Train;
using rear_test::Rear;
using Cargo = Train::Cargo;

// The job as it stands when the scene opens.
void reset(Train& t) {
    t.wood_loaded = 0;
    t.coal_loaded = false;
    // In the seat fields (shoveler, hose_owner, patient_owner and a barrow's owner) -1 means
    // nobody; the solo player is seat 0.
    t.shoveler = -1;
    t.coal_time = 0.0;
    t.hose_owner = -1;
    t.hose_connected = false;
    t.water_time = 0.0;
    t.patient_owner = -1;
    t.patient_position = Train::point(Train::STRETCHER_CELL);
    t.patient_loaded = false;
    // Departure is a clock as well as a flag: -1 before the signal, 0.0 at the moment it is given,
    // then rising to DEPARTURE_TIME.
    t.departure = -1.0;
    // Each barrow is rebuilt whole as owner, position, kind, amount and prop. The prop is read
    // from the old entry, because leaving it out of the list would reset it along with the rest.
    for (size_t i = 0; i < t.carts.size(); ++i) t.carts[i] = {-1, Train::point(Train::CART_CELLS[i]), Cargo::EMPTY, 0, t.carts[i].prop};
}

// Sets every task to its goal without playing it. The departure is left alone, so a caller can
// still choose between a train ready to go and one already signalled.
void all_done(Train& t) {
    t.wood_loaded = 3;
    t.coal_loaded = true;
    t.water_time = Train::FILL_TIME;
    t.hose_connected = true;
    t.patient_loaded = true;
}

// A cell out of reach of every place and barrow: context(0) offers nothing here, which later also
// isolates the general hint from any action button.
const Vector2 NOWHERE_NEAR = Landscape::project({-8.0f, -14.0f});

// Runs a table against Train::context, which turns the player's position and the job's state into
// one action. An empty id with an empty caption means that nothing is offered.
TEST(Train, EachPlaceOffersItsActionInOrder) {
    struct Case {
        const char* what;
        // Applied right after reset(), so a row states only what differs from the opening scene.
        std::function<void(Train&)> state;
        Vector2 at;
        const char* id;
        const char* caption;
    };
    // The idle barrow is number 1 while pushing() uses number 0, so the row beside it proves that
    // the action carries the right index and not just a zero.
    const Vector2 engine = Train::point(Train::ENGINE_CELL), tender = Train::point(Train::TENDER_CELL),
                  wagon = Train::point(Train::WAGON_CELL), ambulance = Train::point(Train::AMBULANCE_CELL),
                  tower = Train::point(Train::TOWER_CELL), coal = Train::point(Train::COAL_CELL),
                  stretcher = Train::point(Train::STRETCHER_CELL), barrow = Train::point(Train::CART_CELLS[1]);
    // Builds a state in which seat 0 pushes barrow 0 with the given load. The inner lambda copies
    // kind and amount, since it outlives the call that made it.
    auto pushing = [](Cargo kind, int amount) {
        return [kind, amount](Train& t) {
            t.carts[0].owner = 0;
            t.carts[0].kind = kind;
            t.carts[0].amount = amount;
        };
    };
    // The same place offers different actions depending on what the player holds. The engine gives
    // "connect" with the hose, "patient_down" with the stretcher, "depart" with every task done,
    // and nothing once departure is 0.5. A pushed barrow falls back to "park" wherever its load
    // has no use.
    const Case cases[] = {
        {"after the signal nothing", [](Train& t) { all_done(t), t.departure = 0.5; }, engine, "", ""},
        {"while shovelling nothing", [](Train& t) { t.carts[0].owner = 0, t.shoveler = 0; }, coal, "", ""},
        {"logs at the wagon", pushing(Cargo::WOOD, 2), wagon, "timber", "Выгрузить брёвна"},
        {"coal at the tender", pushing(Cargo::COAL, 1), tender, "tender", "Засыпать уголь"},
        {"coal already in the tender", [&](Train& t) { pushing(Cargo::COAL, 1)(t), t.coal_loaded = true; }, tender,
         "park", "Оставить тачку"},
        {"an empty barrow at the heap", pushing(Cargo::EMPTY, 0), coal, "coal", "Набрать уголь лопатой"},
        {"no second load while a barrow holds coal",
         [&](Train& t) { pushing(Cargo::EMPTY, 0)(t), t.carts[1].kind = Cargo::COAL, t.carts[1].amount = 1; }, coal,
         "park", "Оставить тачку"},
        {"a barrow anywhere else", pushing(Cargo::WOOD, 1), coal, "park", "Оставить тачку"},
        {"the hose at the engine", [](Train& t) { t.hose_owner = 0; }, engine, "connect", "Подключить шланг"},
        {"the hose elsewhere", [](Train& t) { t.hose_owner = 0; }, tower, "hose_back", "Вернуть шланг"},
        {"the stretcher at the ambulance", [](Train& t) { t.patient_owner = 0; }, ambulance, "ambulance",
         "Загрузить раненого"},
        {"the stretcher elsewhere", [](Train& t) { t.patient_owner = 0; }, engine, "patient_down", "Опустить носилки"},
        {"ready at the engine", all_done, engine, "depart", "Дать сигнал отправления"},
        {"ready but away from the engine", all_done, wagon, "", ""},
        {"at the tower", [](Train&) {}, tower, "hose", "Взять шланг"},
        {"the tower's hose already connected", [](Train& t) { t.hose_connected = true; }, tower, "", ""},
        {"at the stretcher", [](Train&) {}, stretcher, "patient", "Поднять носилки"},
        {"beside an idle barrow", [](Train&) {}, barrow + Vector2(20, 0), "cart", "Взять тачку"},
        {"nowhere near anything", [](Train&) {}, NOWHERE_NEAR, "", ""},
    };
    // One scene serves all the rows, so each must start from reset() or it would inherit the
    // barrows, seats and flags of the row before.
    Rear r;
    r.start_solo();
    Train* t = r.train();
    ASSERT_NE(t, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset(*t);
        c.state(*t);
        r.place(0, c.at);
        const Train::Action action = t->context(0);
        EXPECT_EQ(action.id, c.id);
        EXPECT_EQ(action.caption, c.caption);
        // Only the "cart" action is checked for its barrow index; the row that expects it stands
        // beside CART_CELLS[1].
        if (action.id == "cart") { EXPECT_EQ(action.cart, 1); }
    }
}

// Plays the loading jobs through interact(0), which performs whatever the current place and load
// call for, so the sequence of place and interact calls is the script.
TEST(Train, TwoBarrowsOfLogsFillTheWagonAndTheCoalGoesByShovel) {
    Rear r;
    r.start_solo();
    Train* t = r.train();
    Fields* f = r.field();
    ASSERT_NE(t, nullptr);
    const Vector2 wagon = Train::point(Train::WAGON_CELL);
    // Two barrows of two logs: the wagon takes three, the fourth is lost.
    for (int barrow = 0; barrow < 2; ++barrow) {
        // The loop index picks the barrow too, so the second round takes a fresh one from its own
        // cell and not the one just parked.
        r.place(0, Train::point(Train::CART_CELLS[size_t(barrow)]) + Vector2(10, 0));
        t->interact(0);
        // Compares addresses: cart_for returns the entry inside carts itself, so a change made
        // through the pointer changes the train's state.
        ASSERT_EQ(t->cart_for(0), &t->carts[size_t(barrow)]);
        // Logs are put in directly, with no tree chopped; the return value tells whether the
        // barrow took the log.
        EXPECT_TRUE(t->load_log(0));
        EXPECT_TRUE(t->load_log(0));
        // The pace depends on the load: 0.75 with logs and 0.86 with the barrow empty, against
        // 0.35 while shovelling and 0.68 with the stretcher.
        EXPECT_EQ(t->move_factor({}, 0), 0.75f);
        r.place(0, wagon);
        // One action unloads both logs at once, but the player keeps the barrow. Only because it
        // is now empty does the next interact at the same spot park it.
        t->interact(0);
        EXPECT_EQ(t->carts[size_t(barrow)].kind, Cargo::EMPTY);
        EXPECT_EQ(t->move_factor({}, 0), 0.86f);
        t->interact(0);  // parks it
        EXPECT_EQ(t->cart_for(0), nullptr);
    }
    // The count is capped: the first barrow brings it to 2, the second would make 4, and it stops
    // at 3.
    EXPECT_EQ(t->wood_loaded, 3);
    r.place(0, Train::point(Train::CART_CELLS[0]));
    t->interact(0);
    EXPECT_FALSE(t->load_log(0)) << "the wagon has its logs";

    // The shovel: 1.2 s at the heap, then the barrow holds coal and takes no log.
    r.place(0, Train::point(Train::COAL_CELL));
    // Only starts the shovelling. The coal appears in the barrow after COAL_TIME of stepped time,
    // and until then context(0) stays empty, so a second press cannot interrupt or repeat it.
    t->interact(0);
    EXPECT_EQ(t->shoveler, 0);
    EXPECT_EQ(t->move_factor({}, 0), 0.35f);
    // The interaction changes the job's state at once; the held prop and the hint label are read
    // after the scene has stepped.
    r.steps(2);
    EXPECT_EQ(r.me()->held_prop, "shovel");
    EXPECT_EQ(f->hint()->get_text(), "Погрузка угля…");
    EXPECT_TRUE(t->context(0).empty());
    // The extra 0.1 s carries the clock clearly past the end, so the result does not hang on
    // rounding in the frame steps.
    r.seconds(Train::COAL_TIME + 0.1);
    EXPECT_EQ(t->shoveler, -1);
    EXPECT_EQ(t->cart_for(0)->kind, Cargo::COAL);
    EXPECT_EQ(r.me()->held_prop, "unarmed") << "a barrow leaves no hand for the axe";
    EXPECT_FALSE(t->load_log(0));
    EXPECT_EQ(f->hint()->get_text(), "Отвезите уголь в тендер");
    r.place(0, Train::point(Train::TENDER_CELL));
    r.steps(1);
    EXPECT_EQ(f->action_button()->get_text(), "E   Засыпать уголь");
    EXPECT_TRUE(f->action_button()->is_visible());
    // Goes through the key and not interact(), so the binding behind the button's caption is
    // exercised as well.
    r.key(Key::E);
    EXPECT_TRUE(t->coal_loaded);
    EXPECT_EQ(t->cart_for(0)->kind, Cargo::EMPTY);
}

// Follows one player from the hose to the departure. The parts depend on each other, since the
// signal at the end needs the water and the wounded man already dealt with earlier in the same
// scene.
TEST(Train, TheHoseTheStretcherAndTheDeparture) {
    Rear r;
    r.start_solo();
    Train* t = r.train();
    Fields* f = r.field();
    ASSERT_NE(t, nullptr);
    const Vector2 engine = Train::point(Train::ENGINE_CELL);

    // The hose put back before it reaches the engine returns to the tower.
    r.place(0, Train::point(Train::TOWER_CELL) + Vector2(0, 30));
    t->interact(0);
    EXPECT_EQ(t->hose_owner, 0);
    r.steps(1);
    EXPECT_TRUE(t->hose()->is_visible());
    EXPECT_EQ(f->hint()->get_text(), "Протяните шланг к паровозу");
    // Still at the tower with the hose in hand, so the action is "hose_back": ownership returns to
    // -1 and nothing is connected.
    t->interact(0);
    EXPECT_EQ(t->hose_owner, -1);
    EXPECT_FALSE(t->hose_connected);
    r.steps(1);
    EXPECT_FALSE(t->hose()->is_visible());
    // Connected, it stays until the water is full.
    t->interact(0);
    r.place(0, engine);
    t->interact(0);
    EXPECT_TRUE(t->hose_connected);
    // After 2 s the text reads 40 %, which makes a full tank 5 s. The further 3.2 s overshoot to
    // 5.2 s, and water_time must stop exactly at FILL_TIME.
    r.seconds(2.0);
    EXPECT_TRUE(t->hose()->is_visible());
    EXPECT_EQ(f->objectives()->get_text().find("Вода 40%") != std::string::npos, true) << f->objectives()->get_text();
    r.seconds(3.2);
    EXPECT_EQ(t->water_time, Train::FILL_TIME);
    EXPECT_FALSE(t->hose()->is_visible());
    EXPECT_FALSE(t->label("Водонапорная башня")->is_visible());

    // The stretcher follows its carrier, stays where it is set down, and goes into the ambulance.
    r.place(0, Train::point(Train::STRETCHER_CELL));
    t->interact(0);
    EXPECT_EQ(t->move_factor({}, 0), 0.68f);
    // Moving 40 units away from the pick-up point separates a stretcher that follows its carrier
    // from one that never moved.
    const Vector2 carried = Train::point(Train::STRETCHER_CELL) + Vector2(40, 0);
    r.place(0, carried);
    r.steps(1);
    // While carried, the position is renewed on a step as the carrier's place plus (20, 9). Once
    // set down it keeps that value, which is near enough for the same player to lift it again
    // without moving.
    EXPECT_EQ(t->patient_position, carried + Vector2(20, 9));
    t->interact(0);
    EXPECT_EQ(t->patient_owner, -1);
    EXPECT_EQ(t->patient_position, carried + Vector2(20, 9));
    t->interact(0);
    r.place(0, Train::point(Train::AMBULANCE_CELL));
    t->interact(0);
    EXPECT_TRUE(t->patient_loaded);
    r.steps(1);
    EXPECT_FALSE(t->stretcher()->is_visible());

    // The last tasks, then the signal at the engine: one whistle, the cars leave the collision.
    t->wood_loaded = 3;
    t->coal_loaded = true;
    // Standing far from everything shows that the hint and the engine's label still lead to the
    // signal although no action button is offered.
    r.place(0, NOWHERE_NEAR);
    r.steps(1);
    EXPECT_EQ(f->hint()->get_text(), "Дайте сигнал у паровоза");
    EXPECT_TRUE(t->label("Заправка")->is_visible()) << "the filler shows where to signal";
    EXPECT_FALSE(f->action_button()->is_visible());
    PhysicsWorld2D* space = PhysicsWorld2D::of(*f);
    ASSERT_NE(space, nullptr);
    // The same segment, 1.2 cells to either side of the engine car's centre, is tried before the
    // signal, when it must be blocked, and after the run, when it must be clear.
    const Vector2 across = Train::point(1.2f, 0.0f);
    const Vector2 car = Train::point(Train::TRACK, Train::ENGINE_V);
    EXPECT_FALSE(shell::ArenaWalk::walk_segment_clear(*space, car - across, car + across, 8.0f, Landscape::BOUNDS_LAYER));
    r.place(0, engine);
    t->interact(0);
    // No step has run since the signal, so the clock is exactly 0.0 and no longer -1.
    EXPECT_EQ(t->departure, 0.0);
    r.steps(3);
    EXPECT_EQ(t->whistles(), 1);
    // The car's footprint drops to layer 0 within three steps of the signal, while the train is
    // still in sight. Footprint 3 belongs to the tower and keeps its layer.
    EXPECT_EQ(t->footprint(0)->get_collision_layer(), 0u);
    EXPECT_EQ(t->footprint(3)->get_collision_layer(), Train::FOOTPRINT_LAYER) << "the tower stays";
    EXPECT_EQ(f->objectives()->get_text(), Train::LEAVING_TEXT);
    EXPECT_EQ(f->hint()->get_text(), "");
    EXPECT_FALSE(f->hint()->is_visible());
    EXPECT_TRUE(t->context(0).empty());
    EXPECT_FALSE(t->can_chop(0));
    EXPECT_EQ(r.me()->held_prop, "unarmed");
    for (const char* place : {"Уголь", "Брёвна", "Тендер", "Заправка", "Санитарный вагон"})
        EXPECT_FALSE(t->label(place)->is_visible()) << place;
    // Together with the three steps above this passes the end of the run, so the text has changed
    // from leaving to left and the car has reached its last position.
    r.seconds(Train::DEPARTURE_TIME);
    EXPECT_EQ(t->whistles(), 1) << "the whistle blows once";
    EXPECT_EQ(f->objectives()->get_text(), Train::LEFT_TEXT);
    EXPECT_GT(t->smoke_puffs(), 40);
    EXPECT_LT(t->smoke_puffs(), 56);
    // The car ends as far from its standing place as 30 cells along v measure on the ground, to
    // within half a unit.
    EXPECT_NEAR(t->car(0)->get_position().distance_to(car), Train::point(0.0f, 30.0f).length(), 0.5f);
    EXPECT_TRUE(shell::ArenaWalk::walk_segment_clear(*space, car - across, car + across, 8.0f, Landscape::BOUNDS_LAYER));
}

// Reads objective() and hint() straight from hand-set fields, with no step between. The second
// argument of hint() selects the touch wording.
TEST(Train, TheObjectiveAndTheHintWithAndWithoutTouch) {
    Rear r;
    r.start_solo();
    Train* t = r.train();
    ASSERT_NE(t, nullptr);
    t->wood_loaded = 2;
    t->coal_loaded = true;
    // With a full tank of 5 s, 2.49 is 49.8 %, which must be shown as 50: the percentage is
    // rounded, not cut off.
    t->water_time = 2.49;
    EXPECT_EQ(t->objective(), "Брёвна 2/3   ·   Уголь 1/1\nВода 50%   ·   Раненый 0/1");
    EXPECT_EQ(t->hint(0, true), "Топор · коснитесь земли в сторону дерева");
    EXPECT_EQ(t->hint(0, false), "ЛКМ · рубить дерево рядом");
    t->carts[0].owner = 0;
    EXPECT_EQ(t->hint(0, true), "Соберите брёвна или наберите уголь");
    t->carts[0].kind = Cargo::WOOD;
    EXPECT_EQ(t->hint(0, false), "Отвезите брёвна к грузовому вагону");
    // Barrow 0 still holds the kind WOOD but has no owner, so the hint must follow what seat 0 is
    // pushing and not what lies in an idle barrow.
    t->carts[0].owner = -1;
    t->wood_loaded = 3;
    EXPECT_EQ(t->hint(0, false), "") << "nothing left to chop for";
    t->patient_owner = 0;
    EXPECT_EQ(t->hint(0, true), "Отнесите раненого к санитарному вагону");
}

TEST(Train, OnATouchDeviceTheButtonAndTheHintSpeakToTheFinger) {
    // The device is registered as a service through the fixture's hook, ahead of start_solo(), so
    // the scene opens already knowing that it runs on Android.
    Rear r([](Game& game) {
        shell::PlatformButtons::Device device;
        device.os = OsKind::ANDROID;
        game.set_service(std::make_unique<shell::PlatformButtons::Device>(device));
    });
    r.start_solo();
    Fields* f = r.field();
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(f->touch_controls());
    EXPECT_EQ(f->leave_button(), nullptr) << "the device's own corner button leads back";
    EXPECT_EQ(f->hint()->get_text(), "Топор · коснитесь земли в сторону дерева");
    // The fighter spawns beside a barrow: the context button names it without the key, and a press acts.
    Button* action = f->action_button();
    EXPECT_TRUE(action->is_visible());
    EXPECT_EQ(action->get_text(), "Взять тачку");
    EXPECT_TRUE(action->is_in_group("mobile_direct_button"));
    // Emitting the signal stands in for a finger's tap; the step after it lets the caption and the
    // hint catch up with the barrow now in hand.
    action->pressed.emit();
    EXPECT_NE(r.train()->cart_for(0), nullptr);
    r.steps(1);
    EXPECT_EQ(action->get_text(), "Оставить тачку");
    EXPECT_EQ(f->hint()->get_text(), "Соберите брёвна или наберите уголь");
}

// Separates three treatments of a received row: a wrong shape or type refuses it whole, an
// out-of-range value is clamped, and a malformed barrow entry is skipped while the rest is
// applied.
TEST(Train, AClientTakesOnlyAWholeRowAndClampsItsSeats) {
    Rear r;
    r.start_solo();
    Train* t = r.train();
    ASSERT_NE(t, nullptr);
    const Variant good = Variant(t->snapshot());
    // Edits a copy of the good row, so each such case has a single wrong slot and the refusal can
    // come only from that slot.
    auto edited = [&](size_t at, Variant v) {
        Array row = good.get<Array>();
        row[at] = std::move(v);
        return Variant(row);
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Refused {
        const char* what;
        Variant row;
    };
    const Refused refused[] = {
        {"not an array", Variant(int64_t(3))},
        {"short", Variant(Array{Variant(int64_t(1))})},
        {"a non-finite time", edited(3, Variant(nan))},
        {"a text for a count", edited(0, Variant(std::string("3")))},
        {"a missing boolean", edited(1, Variant(int64_t(1)))},
        {"a non-finite stretcher", edited(8, Variant(Vector2(float(nan), 0.0f)))},
        {"one barrow", edited(11, Variant(Array{good.get<Array>()[11].get<Array>()[0]}))},
    };
    for (const Refused& c : refused) {
        SCOPED_TRACE(c.what);
        // The value 1 differs from the row's own count, so a row that was partly applied before
        // being refused would show here.
        t->wood_loaded = 1;
        EXPECT_FALSE(t->apply_snapshot(c.row));
        EXPECT_EQ(t->wood_loaded, 1) << "nothing changes";
    }
    // In range after clamping: seats beyond the players, counts past the goal, far positions.
    Array row = good.get<Array>();
    // The count 9 comes down to the goal of 3, and seat 7 to 0, the only seat in a solo game. The
    // hose owner -4 rises to -1, which means nobody.
    row[0] = Variant(int64_t(9));
    row[2] = Variant(int64_t(7));
    row[3] = Variant(50.0);
    row[4] = Variant(-4.0);
    row[8] = Variant(Vector2(1.0e5f, -1.0e5f));
    row[10] = Variant(99.0);
    Array carts = row[11].get<Array>();
    // Owner 5 becomes 0, the far x stops at the left bound, kind 8 drops to COAL and the amount -2
    // rises to 0.
    carts[0] = Variant(Array{Variant(int64_t(5)), Variant(Vector2(-9.0e5f, 0.0f)), Variant(int64_t(8)), Variant(int64_t(-2))});
    // Differs in shape from the entry above only by the fractional owner, and that is enough to
    // have it skipped.
    carts[1] = Variant(Array{Variant(2.5), Variant(Vector2()), Variant(int64_t(2)), Variant(int64_t(1))});
    // Set beforehand so that a skipped entry can be told from an applied one: the barrow must
    // still hold WOOD afterwards.
    t->carts[1].kind = Cargo::WOOD;
    row[11] = Variant(carts);
    EXPECT_TRUE(t->apply_snapshot(Variant(row)));
    EXPECT_EQ(t->wood_loaded, 3);
    EXPECT_EQ(t->shoveler, 0) << "a seat out of range is clamped, not refused";
    EXPECT_EQ(t->coal_time, Train::COAL_TIME);
    EXPECT_EQ(t->hose_owner, -1);
    EXPECT_EQ(t->departure, Train::DEPARTURE_TIME);
    // A point far to the right and far above lands on the top right corner of the camera bounds,
    // since x and y are clamped separately.
    EXPECT_EQ(t->patient_position, Fields::CAMERA_BOUNDS.position + Vector2(Fields::CAMERA_BOUNDS.size.x, 0.0f));
    EXPECT_EQ(t->carts[0].owner, 0);
    EXPECT_EQ(t->carts[0].position.x, Fields::CAMERA_BOUNDS.position.x);
    EXPECT_EQ(t->carts[0].kind, Cargo::COAL);
    EXPECT_EQ(t->carts[0].amount, 0);
    EXPECT_EQ(t->carts[1].kind, Cargo::WOOD) << "a barrow entry of the wrong shape is skipped alone";
}

}  // namespace
