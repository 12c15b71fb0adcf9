// The breakable props in a small battle world: crates and barrels counting hits and answering
// blasts, barrels setting each other off through the effects, wire ruined only by blasts and
// slowing and hurting a fighter, and the barrel's olive paint.
#include <gtest/gtest.h>

#include <limits>

#include "engine/physics/area2d.h"
#include "engine/render/polygon2d.h"
#include "engine/render/sprite2d.h"
#include "game/battle/barbed_wire.h"
#include "game/battle/destructible_crates.h"
#include "game/battle/explosive_barrel.h"
#include "game/combat/battle_world.h"
#include "game/rig/rig_pictures.h"

namespace {

using namespace combat_test;
using qrv::battle::barbed_wire;
using qrv::battle::destructible_crates;
using qrv::battle::explosive_barrel;

constexpr float INF = std::numeric_limits<float>::infinity();
// Offsets are divided by this pair to get blast space, so height counts for more than width: 33 px
// down becomes 33 / 0.75 = 44.
const Vector2 BLAST{1.0f, 0.75f};

// Sets the position before the prop joins the tree, so whatever it does on entry sees its final
// place. The battle node takes ownership; the returned pointer dangles once the prop is freed.
template <class T>
T* place(BattleWorld& w, std::unique_ptr<T> prop, Vector2 at) {
    prop->set_position(at);
    return w.battle->add_child(std::move(prop));
}

// Reads the red channel alone, which is enough for a grey tint; above 1 the hit's flash is still
// showing. The cast is unchecked, so art has to be a CanvasItem.
float grey_of(Node* art) {
    return static_cast<CanvasItem*>(art)->get_modulate().r;
}

TEST(Crates, FourHitsBreakTheStackWhichFadesGreyBetweenHits) {
    BattleWorld w;
    destructible_crates* crates = place(w, destructible_crates::make(), {400, 300});
    std::vector<Vector2> broken;
    crates->broken.connect([&](Vector2 at) { broken.push_back(at); });
    Node* art = crates->get_node("Artwork");
    // The first three of the stack's four hits, 0.05 darker each time. The flash is read before a
    // frame has run, the settled grey 15 frames later.
    for (float expected : {0.93f, 0.88f, 0.83f}) {
        crates->receive_hit();
        EXPECT_GT(grey_of(art), 1.2f) << "the hit flashes warm at once";
        w.frames(15);
        EXPECT_NEAR(grey_of(art), expected, 0.01f);
    }
    crates->receive_hit(0.0f);  // a hit of nothing is its default single hit
    EXPECT_TRUE(crates->destroyed);
    EXPECT_EQ(crates->hits_left, 0);
    EXPECT_FALSE(static_cast<CanvasItem*>(art)->is_visible());
    crates->receive_hit(5.0f);
    ASSERT_EQ(broken.size(), 1u) << "breaks once";
    EXPECT_EQ(broken[0], (Vector2{400, 300}));
    w.frames(2);
    EXPECT_EQ(crates->get_collision_layer(), 0u);
    EXPECT_EQ(crates->get_node_as<Area2D>("AimTarget")->get_collision_layer(), 0u);
    EXPECT_NEAR(static_cast<CanvasItem*>(crates->get_node("ContactShadow"))->get_modulate().a, 0.5f, 1e-6f);
    w.frames(40);
    EXPECT_FALSE(crates->is_processing()) << "the chips have settled";
}

TEST(Crates, BlastsBreakInsideAndWithinTheCoreAndTakeTwoHitsBetween) {
    // The footprint's right corner lies 30 px right of the stack (0 in blast space height), 60 px
    // for a stack scaled twice.
    const Vector2 TWICE{2.0f, 2.0f};
    // Distance runs from the blast centre to the outline. From 60 px it is 30 to the corner,
    // within the core of 40, so all four hits go; from 90 px it is 60, past the core but inside
    // the radius of 80, so two go. The rows with radii of 1 test whether the centre lies inside
    // the outline.
    struct Case {
        const char* what;
        Vector2 center;
        float radius, core;
        int hits_left;
        Vector2 scale = {1.0f, 1.0f};
        float rotation = 0.0f;
    };
    const Case cases[] = {
        {"centre inside, tiny radii", {5, 0}, 1, 1, 0},
        {"edge within the core", {60, 0}, 80, 40, 0},
        {"edge between core and radius", {90, 0}, 80, 40, 2},
        {"no core: anywhere within the radius", {90, 0}, 80, INF, 0},
        {"beyond the radius", {200, 0}, 80, 80, 4},
        {"a core wider than the blast reaches no farther", {120, 0}, 80, 200, 4},
        {"scaled twice: inside the larger outline", {45, 0}, 1, 1, 0, TWICE},
        {"scaled twice: its edge within the core", {90, 0}, 80, 40, 0, TWICE},
        {"scaled twice: beyond the radius of its edge", {150, 0}, 80, 80, 4, TWICE},
        {"turned a quarter: the corner now below the stack", {0, 25}, 1, 1, 0, {1, 1}, 1.5707964f},
        {"turned a quarter: no corner to the right any more", {25, 0}, 1, 1, 4, {1, 1}, 1.5707964f},
    };
    for (const Case& c : cases) {
        BattleWorld w;
        destructible_crates* crates = place(w, destructible_crates::make(), {400, 300});
        // Scale and turn are set after the stack has entered the tree, so an outline measured once
        // on entry would be wrong. At twice the size a blast 90 px away is 30 px from the corner,
        // not 60.
        crates->set_scale(c.scale);
        crates->set_rotation(c.rotation);
        crates->receive_blast(Vector2{400, 300} + c.center, BLAST, c.radius, c.core);
        EXPECT_EQ(crates->hits_left, c.hits_left) << c.what;
        EXPECT_EQ(crates->destroyed, c.hits_left == 0) << c.what;
    }
}

TEST(Barrel, HitsAndBlastsSetItOffOnceAndItFreesItself) {
    BattleWorld w;
    explosive_barrel* barrel = place(w, explosive_barrel::make(), {300, 300});
    // The id outlives the barrel, so looking it up can prove the barrel is gone. The pointer must
    // not be used after the frame that frees it.
    ObjectId id = barrel->get_instance_id();
    int detonations = 0;
    barrel->detonated.connect([&](Vector2) { ++detonations; });
    barrel->receive_hit();
    w.frames(15);
    EXPECT_NEAR(grey_of(barrel->get_node("Artwork")), 0.90f, 0.01f);
    barrel->receive_hit();
    barrel->receive_hit();
    EXPECT_EQ(detonations, 1);
    EXPECT_FALSE(barrel->is_visible());
    // The barrel has gone off but is not freed until the frame ends, so a late hit or blast can
    // still reach it and must not detonate it twice.
    barrel->receive_hit();
    barrel->receive_blast({300, 300}, BLAST, 80, 80);
    EXPECT_EQ(detonations, 1);
    w.frames(1);
    EXPECT_EQ(ObjectDB::get(id), nullptr) << "freed at the end of the frame";

    // A hit of three detonates a fresh barrel at once.
    explosive_barrel* fresh = place(w, explosive_barrel::make(), {500, 300});
    fresh->receive_hit(3.0f);
    EXPECT_TRUE(fresh->destroyed);

    // Here the distance counts from the barrel's position: 60 px lies between the core of 40 and
    // the radius of 80 and costs two of the three hits. At 100 px the wide core of 200 changes
    // nothing, because the radius is the outer limit.
    struct Case {
        Vector2 offset;
        float radius, core;
        int hits_left;
    };
    const Case cases[] = {{{30, 0}, 80, 40, 0},  {{60, 0}, 80, 40, 1},  {{60, 0}, 80, INF, 0},
                          {{0, 33}, 80, 40, 1},  // 33 px, but 44 in blast space: past the core
                          {{100, 0}, 80, 200, 3}};
    for (const Case& c : cases) {
        explosive_barrel* b = place(w, explosive_barrel::make(), {300, 500});
        b->receive_blast(Vector2{300, 500} + c.offset, BLAST, c.radius, c.core);
        EXPECT_EQ(b->hits_left, c.hits_left) << c.offset.x << "," << c.offset.y;
        // A detonated barrel frees itself. A survivor has to be removed here, or it would still
        // stand on the spot where the next case puts its barrel.
        if (!b->destroyed) b->queue_free();
        w.frames(1);
    }
}

TEST(Barrel, ABlastSetsOffTheBarrelsWithinItsCore) {
    BattleWorld w;
    std::vector<explosive_barrel*> barrels;
    std::vector<ObjectId> ids;
    // The second barrel is 60 px from the first. The third is about 120 px from the first but only
    // some 61 px from the second, so it goes off through the chain. The fourth stands 280 px past
    // the third.
    for (Vector2 at : {Vector2{300, 300}, Vector2{360, 300}, Vector2{420, 310}, Vector2{700, 300}}) {
        explosive_barrel* b = place(w, explosive_barrel::make(), at);
        // This connection passes a detonation on: the centre goes to the effects, which queue a
        // blast there. The test therefore runs a few frames before it looks at the ids.
        b->detonated.connect([&w](Vector2 center) { w.effects->queue_barrel_blast(center); });
        barrels.push_back(b);
        ids.push_back(b->get_instance_id());
    }
    barrels[0]->receive_hit(3.0f);
    w.frames(3);
    EXPECT_EQ(ObjectDB::get(ids[1]), nullptr) << "60 px from the first";
    EXPECT_EQ(ObjectDB::get(ids[2]), nullptr) << "in turn, from the second";
    ASSERT_NE(ObjectDB::get(ids[3]), nullptr);
    EXPECT_FALSE(barrels[3]->destroyed);
}

TEST(Barrel, TheOliveBarrelShowsItsPaintOnceWhereverItIsMoved) {
    BattleWorld w;
    explosive_barrel* barrel = place(w, explosive_barrel::make(true), {300, 300});
    auto* art = barrel->get_node_as<Polygon2D>("Artwork");
    const float first = art->get_uv()[0].x;
    EXPECT_FLOAT_EQ(first, explosive_barrel::ARTWORK_UV.x + explosive_barrel::OLIVE_SHIFT);
    auto* other = w.battle->make_child<Node2D>("Other");
    // Moving the barrel to another parent must not shift the paint again: a second shift would put
    // this coordinate at ARTWORK_UV.x + 2 * OLIVE_SHIFT.
    ASSERT_TRUE(barrel->reparent(other));
    EXPECT_FLOAT_EQ(art->get_uv()[0].x, first);
    EXPECT_NE(art->get_texture(), nullptr);

    explosive_barrel* red = place(w, explosive_barrel::make(false), {340, 300});
    EXPECT_FLOAT_EQ(red->get_node_as<Polygon2D>("Artwork")->get_uv()[0].x, explosive_barrel::ARTWORK_UV.x);
}

TEST(Wire, OnlyABlastRuinsItAndThePathsHearOneFrameLater) {
    BattleWorld w;
    barbed_wire* wire = place(w, barbed_wire::make(1), {400, 300});
    int changes = 0;
    wire->passability_changed.connect([&] { ++changes; });
    wire->receive_hit(50.0f);
    EXPECT_FALSE(wire->destroyed) << "bullets pass";
    // The section's right corner lies 48 px right of it: a blast 40 px past it only grazes.
    wire->receive_blast({400 + 48 + 40, 300}, BLAST, 30);
    EXPECT_FALSE(wire->destroyed);
    wire->receive_blast({400 + 48 + 20, 300}, BLAST, 30);
    EXPECT_TRUE(wire->destroyed);
    // The wire is marked destroyed at once, but its layer and the signal follow a frame later. For
    // that frame the flag and the collision layer disagree.
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(wire->get_collision_layer(), barbed_wire::WIRE_LAYER);
    w.frames(1);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(wire->get_collision_layer(), 0u);
    auto* art = wire->get_node_as<Sprite2D>("Artwork");
    EXPECT_EQ(art->get_texture(), qrv::rig::RigPictures::of(*wire)->texture(barbed_wire::RUINED_1X5));
    wire->receive_blast({400, 300}, BLAST, 80);
    w.frames(2);
    EXPECT_EQ(changes, 1);

    // Placed already ruined, or ruined by a replayed row: no event.
    auto placed = barbed_wire::make(3);
    // The flag is set before the wire enters the tree, so its layer is already 0 with no frame run
    // in between.
    placed->destroyed = true;
    barbed_wire* ruined = place(w, std::move(placed), {600, 300});
    ruined->passability_changed.connect([&] { ++changes; });
    EXPECT_EQ(ruined->get_collision_layer(), 0u);
    barbed_wire* replayed = place(w, barbed_wire::make(1), {800, 300});
    replayed->passability_changed.connect([&] { ++changes; });
    replayed->destroyed = true;
    replayed->show_ruined();
    w.frames(2);
    EXPECT_EQ(changes, 1);
}

TEST(Wire, AFighterWadingThroughIsSlowedAndHurt) {
    // Runs the same 40 frames with or without wire, so the open run is the yardstick for the
    // other. Direction and time are written again before each frame to keep the input steady. The
    // results are copied out because the runner goes when the world does.
    auto walk = [](bool with_wire) {
        BattleWorld w;
        if (with_wire) place(w, barbed_wire::make(3), {400, 300});
        Runner* r = w.runner({340, 300});
        r->remote.controlled = true;
        w.frames(1);
        const float start = r->get_global_position().x;
        for (int i = 0; i < 40; ++i) {
            r->remote.direction = {1, 0};
            r->remote.time = 0.45f;
            w.frames(1);
        }
        return std::pair{r->get_global_position().x - start, r->vitals.health()};
    };
    auto [open_distance, open_health] = walk(false);
    auto [wire_distance, wire_health] = walk(true);
    EXPECT_LT(wire_distance, open_distance * 0.6f);
    EXPECT_LT(wire_health, open_health);
}

}  // namespace
