// A soldier-sized body walking against the boundaries in a real tree: the banks stop it on the
// one-river map and leave the deck open; in the campaign it wades anywhere and the rails keep it on
// the deck.
#include <gtest/gtest.h>

#include <memory>

#include "engine/physics/character_body2d.h"
#include "engine/physics/circle_shape2d.h"
#include "engine/physics/collision_shape2d.h"
#include "engine/render/node2d.h"
#include "engine/render/viewport.h"
#include "engine/scene/game.h"
#include "game/flanders/landscape.h"
#include "game/shell/project_theme.h"

namespace {

using namespace qrv;
using qrv::flanders::Landscape;

// Walks at a fixed speed along a direction in cells, as a fighter's input does.
class Walker : public CharacterBody2D {
  public:
    Vector2 cell_direction;
    float speed = 90.0f;

  protected:
    void _physics_process(double) override {
        set_velocity((Landscape::project(cell_direction)).normalized() * speed);
        move_and_slide();
    }
};

struct Field {
    Game game{[] {
        GameOptions o;
        o.make_root = [] { return std::make_unique<Viewport>("root"); };
        return o;
    }()};
    qrv::shell::ProjectTheme& look = qrv::shell::ProjectTheme::install(game);
    Node2D* map = nullptr;

    Field(bool campaign, bool allow_wading) {
        map = game.tree().get_root()->make_child<Node2D>("Map");
        Landscape::add_boundaries(*map, campaign, allow_wading);
    }
    // Walks from a cell for some seconds and gives the cell it ends in.
    Vector2 walk(Vector2 from, Vector2 direction, double seconds) {
        auto* w = map->make_child<Walker>();
        w->cell_direction = direction;
        w->set_collision_layer(2);
        w->set_collision_mask(Landscape::BOUNDS_LAYER);
        w->make_child<CollisionShape2D>(std::make_shared<CircleShape2D>(6.0f));
        w->set_position(Landscape::project(from));
        for (int i = 0; i < int(seconds * 60.0); ++i)
            game.iterate(1.0 / 60.0);
        const Vector2 end = Landscape::cell_at(w->get_position());
        w->queue_free();
        game.iterate(1.0 / 60.0);
        return end;
    }
};

TEST(LandscapeWalk, BanksStopTheOneRiverMapExceptOverTheDeck) {
    Field field(false, false);
    const float c0 = Landscape::crossing(0).x;
    // Into the river at v = -6 from the low-u side: stopped on the bank, still dry.
    const Vector2 stopped = field.walk({c0 - 8.0f, -6.0f}, {1, 0}, 3.0);
    EXPECT_GT(Landscape::bank_distance(stopped, false), 0.0);
    EXPECT_LT(Landscape::bank_distance(stopped, false), 0.5) << "it did walk up to the bank";
    EXPECT_LT(stopped.x, Landscape::river_center(stopped.y));
    // From the other side too.
    const Vector2 far_side = field.walk({c0 + 5.0f, 8.0f}, {-1, 0}, 3.0);
    EXPECT_GT(Landscape::bank_distance(far_side, false), 0.0);
    EXPECT_LT(Landscape::bank_distance(far_side, false), 0.5);
    EXPECT_GT(far_side.x, Landscape::river_center(far_side.y));
    // Along the road over the deck: across the river and onto the far bank.
    const Vector2 crossed = field.walk({c0 - 4.0f, 0.4f}, {1, 0}, 4.0);
    EXPECT_GT(crossed.x, c0 + float(Landscape::bridge_half_span(0)));
    EXPECT_NEAR(crossed.y, 0.4f, 0.05f);
    // The field edge holds too.
    const Vector2 edge = field.walk({20.0f, 0.0f}, {1, 0}, 3.0);
    EXPECT_LT(edge.x, 25.0f);
    EXPECT_GT(edge.x, 24.0f);
}

TEST(LandscapeWalk, CampaignWadesAnywhereAndTheRailsKeepTheDeck) {
    for (bool wading : {false, true}) {
        Field field(true, wading);
        for (int river : {0, 1}) {
            const float c = Landscape::crossing(river).x;
            const Vector2 waded = field.walk({c - 5.0f, -6.0f}, {1, 0}, 3.0);
            EXPECT_GT(waded.x,
                      float(Landscape::river_center(waded.y, river) + Landscape::half_width(waded.y, river)))
                << "river " << river;
            // Sideways off the deck, either way: held by a rail.
            for (float side : {-1.0f, 1.0f}) {
                const Vector2 held = field.walk({c, 0.4f}, {0, side}, 2.0);
                EXPECT_LT(std::fabs(held.y - 0.4f), 0.92f) << "river " << river << " side " << side;
                EXPECT_GT(std::fabs(held.y - 0.4f), 0.6f) << "it reached the rail";
            }
        }
    }
}

}  // namespace
