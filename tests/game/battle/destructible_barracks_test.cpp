#include "game/battle/destructible_barracks.h"

#include <gtest/gtest.h>

#include <limits>

#include "engine/physics/area2d.h"
#include "game/battle/barracks_spawn_marker.h"
#include "game/combat/battle_world.h"

using namespace combat_test;
using qrv::battle::barracks_spawn_marker;
using qrv::battle::destructible_barracks;
using Style = destructible_barracks::MaterialStyle;

namespace {

destructible_barracks* place(BattleWorld& w, Vector2 at, Style style = Style::WOOD, Vector2 scale = {1, 1}) {
    auto made = destructible_barracks::make(style);
    made->set_position(at);
    made->set_scale(scale);
    return w.battle->add_child(std::move(made));
}

int spawn_markers(Node& building) {
    int n = 0;
    for (Node* child : building.get_children())
        if (dynamic_cast<barracks_spawn_marker*>(child)) ++n;
    return n;
}

}  // namespace

TEST(BarracksBlasts, DamageInsideAtTheEdgeAndBeyond) {
    const float INF = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        Vector2 offset;  // from the building's ground point
        float radius, core;
        int damage;
    };
    // The footprint's right corner lies 100 px right of the ground point.
    const Case cases[] = {
        {"centre inside the outline", {0, 0}, 10, 5, 8},
        {"inside near a corner", {90, 2}, 10, 5, 8},
        {"edge within the core", {120, 2}, 40, 30, 8},
        {"edge within the radius, outside the core", {120, 2}, 40, 10, 4},
        {"no core given counts as core", {120, 2}, 40, INF, 8},
        {"beyond the radius", {160, 2}, 40, 30, 0},
        {"non-finite radius ignored", {0, 0}, NAN, 5, 0},
    };
    for (const Case& c : cases) {
        BattleWorld w;
        destructible_barracks* b = place(w, {600, 400});
        b->receive_blast(Vector2{600, 400} + c.offset, {1, 1}, c.radius, c.core);
        EXPECT_EQ(b->health, 25 - c.damage) << c.what;
    }
}

TEST(BarracksBlasts, MirroredBuildingUsesItsWorldOutline) {
    BattleWorld w;
    destructible_barracks* b = place(w, {600, 400}, Style::WOOD, {-1, 1});
    // The top corner (-4, -46) lies at x +4 once mirrored: a blast just right of it is inside.
    b->receive_blast({603, 356}, {1, 1}, 1, 1);
    EXPECT_EQ(b->health, 17);
    b->receive_blast({596, 352}, {1, 1}, 1, 1);  // outside the mirrored outline
    EXPECT_EQ(b->health, 17);
    // Blast space squeezes y: a blast 60 px below the bottom corner with scale (1, 2) is 30 away.
    b->receive_blast({596, 510}, {1, 2}, 31, 31);
    EXPECT_EQ(b->health, 9);
}

TEST(BarracksHits, TintBarAndHealthRules) {
    BattleWorld w;
    auto made = destructible_barracks::make(Style::WOOD);
    made->max_health = 1000;
    destructible_barracks* big = w.battle->add_child(std::move(made));
    EXPECT_EQ(big->health, 1000);
    EXPECT_TRUE(big->get_draw_list().empty());  // no bar at full health
    destructible_barracks* b = place(w, {600, 400});
    b->receive_hit(0.0f);  // the default hit: 1
    EXPECT_EQ(b->health, 24);
    b->receive_hit(2.4f);
    EXPECT_EQ(b->health, 22);
    b->receive_hit(-3.0f);
    b->receive_damage(0);
    EXPECT_EQ(b->health, 22);
    auto* art = b->get_node_as<CanvasItem>("Artwork");
    EXPECT_GT(art->get_modulate().r, 1.0f);  // flashed warm at once
    w.frames(20);
    EXPECT_NEAR(art->get_modulate().r, 0.74f + 0.26f * 22.0f / 25.0f, 0.01f);
    b->apply_health(23);  // a client seeing more health than it has does nothing
    EXPECT_EQ(b->health, 22);
    b->apply_health(20);
    EXPECT_EQ(b->health, 20);
}

TEST(BarracksCollapse, SeededRubbleOnceAndTheSameOnEveryPeer) {
    BattleWorld host, client;
    destructible_barracks* a = place(host, {300, 300});
    destructible_barracks* b = place(client, {300, 300});
    destructible_barracks* brick = place(host, {800, 300}, Style::BRICK);
    destructible_barracks* iron = place(host, {800, 600}, Style::IRON);
    std::vector<Vector2> demolished;
    a->demolished.connect([&](Vector2 at) { demolished.push_back(at); });
    a->receive_hit(30.0f);
    a->receive_hit(5.0f);
    a->receive_blast({300, 300}, {1, 1}, 50, 50);
    ASSERT_EQ(demolished.size(), 1u);
    EXPECT_EQ(demolished[0], Vector2(300, 302));  // the centre of the outline's first and third corner
    b->apply_health(10);
    b->apply_health(0);  // the client replays the host's health
    brick->receive_damage(25);
    iron->receive_damage(25);
    ASSERT_EQ(a->rubble.size(), 52u);
    ASSERT_EQ(b->rubble.size(), 52u);
    bool brick_differs = false, iron_differs = false;
    for (size_t i = 0; i < 52; ++i) {
        EXPECT_EQ(a->rubble[i].center, b->rubble[i].center);
        EXPECT_EQ(a->rubble[i].angle, b->rubble[i].angle);
        EXPECT_EQ(a->rubble[i].length, b->rubble[i].length);
        if (i > 0) { EXPECT_LE(a->rubble[i - 1].center.y, a->rubble[i].center.y); }
        EXPECT_EQ(a->rubble[i].center, a->rubble[i].center.round());
        EXPECT_GE(a->rubble[i].width, 4.0f);
        EXPECT_LE(a->rubble[i].width, 7.0f);
        brick_differs |= brick->rubble[i].center != a->rubble[i].center;
        iron_differs |= iron->rubble[i].center != brick->rubble[i].center;
    }
    EXPECT_TRUE(brick_differs);
    EXPECT_TRUE(iron_differs);
    // Long boards first, then short ones, before the sort mixes them: 30 of 25–52, 22 of 10–21.
    int long_boards = 0;
    for (const auto& board : a->rubble) long_boards += board.length >= 25.0f;
    EXPECT_EQ(long_boards, 30);
    EXPECT_FALSE(a->get_node_as<CanvasItem>("Artwork")->is_visible());
    EXPECT_FALSE(a->spawn_marker->is_visible());
    EXPECT_NEAR(a->get_node_as<CanvasItem>("Shadow")->get_modulate().a, 0.42f, 1e-6);
    EXPECT_NE(a->get_collision_layer(), 0u);  // dropped only after the physics step
    host.frames(2);
    EXPECT_EQ(a->get_collision_layer(), 0u);
    EXPECT_EQ(a->get_node_as<Area2D>("AimTarget")->get_collision_layer(), 0u);
    // The chips fly for 0.73 s, then the update switches off.
    EXPECT_TRUE(a->is_processing());
    host.frames(50);
    EXPECT_FALSE(a->is_processing());
}

TEST(BarracksCollapse, MirroredBuildingFallsIntoTheMirroredHeap) {
    BattleWorld w;
    destructible_barracks* plain = place(w, {300, 300});
    destructible_barracks* mirrored = place(w, {900, 300}, Style::WOOD, {-1, 1});
    plain->receive_damage(25);
    mirrored->receive_damage(25);
    ASSERT_EQ(plain->rubble.size(), mirrored->rubble.size());
    // The heap lies in the building's own frame, so the mirroring shows it as the mirror image.
    for (size_t i = 0; i < plain->rubble.size(); ++i) { EXPECT_EQ(plain->rubble[i].center, mirrored->rubble[i].center); }
    EXPECT_EQ(mirrored->to_global(mirrored->rubble[0].center).x, 900.0f - plain->rubble[0].center.x);
}

TEST(BarracksTree, ReenteringKeepsDamageAndOneFlag) {
    BattleWorld w;
    destructible_barracks* b = place(w, {300, 300});
    ASSERT_NE(b->spawn_marker, nullptr);
    EXPECT_EQ(spawn_markers(*b), 1);
    EXPECT_EQ(b->spawn_marker->get_position(), Vector2(-21, -138));
    b->receive_damage(5);
    auto* other = w.battle->make_child<Node2D>();
    std::unique_ptr<Node> taken = w.battle->remove_child(b);
    other->add_child(std::move(taken));
    EXPECT_EQ(b->health, 20);
    EXPECT_EQ(spawn_markers(*b), 1);
    b->hide_spawn_marker();
    EXPECT_FALSE(b->spawn_marker->is_visible());
    EXPECT_TRUE(b->is_in_group("destructible_barracks"));
    for (const char* child : {"Artwork", "Footprint", "AimTarget", "Shadow", "Doorway", "Rally"})
        EXPECT_NE(b->get_node_or_null(child), nullptr) << child;
}
