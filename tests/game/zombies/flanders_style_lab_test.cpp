// The shading lab opened as the developer page opens it: its start-up, the trigger routing, precise
// aim and its ways out, the hit marker, the keys, and the layout with panels missing.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/physics/area2d.h"
#include "engine/physics/collision_shape2d.h"
#include "engine/physics/rectangle_shape2d.h"
#include "engine/ui/button.h"
#include "engine/ui/panel_container.h"
#include "engine/ui/scroll_container.h"
#include "game/combat/depot_camera.h"
#include "game/combat/gun_effects.h"
#include "game/combat/hit_receiver.h"
#include "game/flanders/landscape.h"
#include "game/models/zombie_player_art.h"
#include "game/zombies/practice_target.h"
#include "game/zombies/style_lab_fixture.h"

namespace style_lab_test {
namespace {

using combat::Runner;
using flanders::Landscape;
using models::flanders_rifle_art;
using zombies::PracticeTarget;

TEST_F(StyleLabTest, StartsWithTheSoldierAtItsStartFacingTheBoard) {
    flanders_style_lab* l = open();
    ASSERT_NE(l, nullptr);
    Runner* r = l->runner();
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->get_position().is_equal_approx(Landscape::project(flanders_style_lab::PRACTICE_START), 0.01f));
    PracticeTarget* board = l->practice_target();
    ASSERT_NE(board, nullptr);
    EXPECT_TRUE(board->get_position().is_equal_approx(Landscape::project(flanders_style_lab::PRACTICE_TARGET), 0.01f));
    // The arsenal art in pistol mode, on the fighter, with the Colt at the lab's pace and report.
    auto* art = dynamic_cast<models::zombie_player_art*>(l->soldier());
    ASSERT_NE(art, nullptr);
    EXPECT_EQ(art->get_parent(), r);
    EXPECT_TRUE(art->is_configured());
    EXPECT_TRUE(art->sidearm);
    EXPECT_NEAR(r->weapon.sidearm_interval, 0.48f / 1.5f, 1e-5f);
    EXPECT_NEAR(l->lab_colt_interval, 0.48 / 1.5, 1e-5);
    EXPECT_EQ(r->weapon.report, flanders_style_lab::COLT_REPORT);
    EXPECT_TRUE(r->weapon.sidearm_auto_repeat);
    EXPECT_FALSE(r->throws.grenade_unlocked);
    EXPECT_FALSE(r->hooks.weapon_shot_report);
    EXPECT_TRUE(r->hooks.weapon_ready_to_fire);
    EXPECT_TRUE(r->hooks.weapon_target_override);
    // Facing the board: the model's yaw is the one that faces the board's direction.
    const Vector2 to_board = board->get_position() - r->get_position();
    EXPECT_NEAR(art->wanted_yaw, art->screen_direction_yaw(to_board), 1e-4);
    // The camera holds the lab's bounds; the clearings are free of plants around start and board.
    ASSERT_NE(l->camera(), nullptr);
    EXPECT_EQ(l->camera()->world_bounds.size, flanders_style_lab::CAMERA_BOUNDS.size);
    EXPECT_TRUE(l->comparison_clearing.has_point(flanders_style_lab::PRACTICE_START));
    EXPECT_TRUE(l->comparison_clearing.encloses(flanders_style_lab::START_CLEARING));
    // Not aiming, no marker; the settings scope is the lab's.
    EXPECT_FALSE(l->aiming);
    ASSERT_NE(l->aim_crosshair(), nullptr);
    EXPECT_FALSE(l->aim_crosshair()->is_visible());
    EXPECT_FALSE(l->hit_marker()->is_visible());
    EXPECT_EQ(art->animation_settings_scope, "flanders_style_lab");
}

TEST_F(StyleLabTest, TriggerRouting) {
    struct Case {
        const char* name;
        flanders_style_lab::Front over;  // the panel the pointer is over; NONE: the field
        bool fire;
        bool right;
        bool downed;
        bool want_suppressed;
        bool want_trigger;
    };
    using F = flanders_style_lab::Front;
    const Case cases[] = {
        {"fire over the field", F::NONE, true, false, false, false, true},
        {"fire over the main panel", F::MAIN_PANEL, true, false, false, true, false},
        {"fire over the asset-pixel menu", F::GRID_MENU, true, false, false, true, false},
        {"fire over the pistol menu", F::PISTOL_MENU, true, false, false, true, false},
        {"fire over the reopen button", F::REOPEN, true, false, false, true, false},
        {"right button without fire", F::NONE, false, true, false, false, true},
        {"downed fighter", F::NONE, true, true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        flanders_style_lab* l = open();
        ASSERT_NE(l, nullptr);
        Runner* r = l->runner();
        flanders_rifle_art* art = l->soldier();
        ASSERT_TRUE(r && art);
        int shots = 0;
        r->weapon_fired.connect([&shots] { ++shots; });
        if (c.over == F::GRID_MENU) l->toggle_grid_menu();
        if (c.over == F::PISTOL_MENU) l->toggle_pistol_menu();
        if (c.over == F::REOPEN) l->toggle_panel();
        ASSERT_EQ(l->front_panel(), c.over == F::NONE ? F::MAIN_PANEL : c.over);
        const Vector2 at = c.over == F::NONE ? Vector2{300, 400} : centre_of(*l->front_control());
        move_mouse(at);
        if (c.downed) r->receive_hit(1000.0f, false);
        if (c.right) mouse_button(MouseButton::RIGHT, true, at);
        if (c.fire) {
            input().action_press("fire");
            r->weapon.tap_pending = c.over != F::NONE;  // a press over a panel queues no shot
        }
        frames(3);
        EXPECT_EQ(r->weapon.fire_suppressed, c.want_suppressed);
        if (c.want_suppressed) {
            EXPECT_FALSE(r->weapon.tap_pending);
        }
        EXPECT_EQ(art->trigger_active, c.want_trigger);
        EXPECT_EQ(l->aiming, c.right && !c.downed);
        if (c.right && !c.fire) {
            // The weapon comes up and turns toward the pointer, but no shot leaves.
            frames(30);
            EXPECT_GT(art->raise_weight, 0.9);
            EXPECT_EQ(shots, 0);
        }
        if (c.downed) {
            EXPECT_FALSE(art->trigger_active);
        }
        input().action_release("fire");
        if (c.right) mouse_button(MouseButton::RIGHT, false, at);
        frames(1);
        EXPECT_FALSE(l->aiming);
    }
}

TEST_F(StyleLabTest, PreciseAimGivesThePointerBackOnEveryWayOut) {
    struct Case {
        const char* name;
        std::function<void(StyleLabTest&, flanders_style_lab&)> leave;
    };
    const Case cases[] = {
        {"button released", [](StyleLabTest& t, flanders_style_lab&) { t.mouse_button(MouseButton::RIGHT, false, {300, 400}); }},
        {"fighter downed", [](StyleLabTest&, flanders_style_lab& l) { l.runner()->receive_hit(1000.0f, false); }},
        {"focus lost", [](StyleLabTest& t, flanders_style_lab&) { t.input().notify_focus(false); }},
        {"scene changed", [](StyleLabTest& t, flanders_style_lab&) { t.tree().change_scene_to(shell::Coop::MENU); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        flanders_style_lab* l = open();
        ASSERT_NE(l, nullptr);
        input().set_mouse_mode(MouseMode::CONFINED);
        mouse_button(MouseButton::RIGHT, true, {300, 400});
        frames(1);
        ASSERT_TRUE(l->aiming);
        EXPECT_EQ(input().get_mouse_mode(), MouseMode::HIDDEN);
        EXPECT_TRUE(l->aim_crosshair()->is_visible());
        // While aiming every shot goes to the pointer's world point, not to the aim assist's.
        EXPECT_TRUE(l->shot_target({5, 5}).is_equal_approx(l->get_global_mouse_position(), 0.01f));
        c.leave(*this, *l);
        frames(2);
        EXPECT_EQ(input().get_mouse_mode(), MouseMode::CONFINED);
        if (flanders_style_lab* still = lab()) {
            EXPECT_FALSE(still->aiming);
        }
        input().notify_focus(true);
        input().set_mouse_mode(MouseMode::VISIBLE);
    }
}

// A target that reports every shot at it as a headshot, for the lab built on the base.
class HeadTarget : public Node2D, public combat::HitReceiver {
  public:
    int hits = 0;
    float default_damage() const override { return 1.0f; }
    bool is_headshot_trace(Vector2, Vector2, bool) override { return true; }

  protected:
    void _enter_tree() override {
        if (get_child_count() > 0) return;
        add_to_group("hostile_infantry");
        auto* area = make_child<Area2D>();
        area->set_name("AimTarget");
        area->set_position({0, -30});
        area->set_collision_layer(8);
        area->set_collision_mask(0);
        area->make_child<CollisionShape2D>(std::make_shared<RectangleShape2D>(Vector2{30, 60}));
    }
    void take_hit(float, bool) override { ++hits; }
};

class HeadshotLab : public flanders_style_lab {
  public:
    ObjectId head;
    void build_world() override {
        flanders_style_lab::build_world();
        auto* t = make_child<HeadTarget>();
        t->set_position(runner()->get_position() + Vector2{120, 0});
        head = t->get_instance_id();
    }
};

TEST_F(StyleLabTest, HitMarkerFollowsHeadshotsOfTheLocalFighterOnly) {
    lab_factory = [] {
        auto l = std::make_unique<HeadshotLab>();
        flanders_style_lab::add_contract(*l);
        return l;
    };
    make_game();
    game->set_service(std::make_unique<Input>(tree()));
    auto* l = dynamic_cast<HeadshotLab*>(open());
    ASSERT_NE(l, nullptr);
    auto* head = ObjectDB::get_as<HeadTarget>(l->head);
    ASSERT_NE(head, nullptr);
    move_mouse({640, 300});
    Runner* r = l->runner();
    const Vector2 aim = head->get_position() + Vector2{0, -30};
    r->shoot(aim);
    double shown = 0.0;
    for (int i = 0; i < 60 && !l->hit_marker()->is_visible(); ++i) frame();
    ASSERT_TRUE(l->hit_marker()->is_visible()) << "a headshot of the local fighter marks";
    EXPECT_EQ(head->hits, 1);
    EXPECT_NEAR(l->hit_age, flanders_style_lab::HIT_MARKER_TIME, 1.0 / 30.0);
    // With a mouse the marker sits at the pointer.
    EXPECT_TRUE(l->hit_marker()->get_position().is_equal_approx(l->get_viewport()->get_mouse_position(), 0.5f));
    // A second headshot 0.1 s later: full opacity again and 0.18 s from then on.
    wait(0.1);
    l->show_hit_marker(aim);
    EXPECT_EQ(l->hit_marker()->get_modulate().a, 1.0f);
    while (l->hit_marker()->is_visible() && shown < 1.0) {
        if (l->hit_age > 0.09) {
            EXPECT_EQ(l->hit_marker()->get_modulate().a, 1.0f);
        }
        frame();
        shown += coop_test::FRAME;
    }
    EXPECT_NEAR(shown, flanders_style_lab::HIT_MARKER_TIME, 1.5 * coop_test::FRAME);
    EXPECT_EQ(l->hit_age, 0.0);
    // Another shooter's headshot marks nothing.
    l->on_headshot(aim, head);
    EXPECT_FALSE(l->hit_marker()->is_visible());
    EXPECT_EQ(l->hit_age, 0.0);
}

TEST_F(StyleLabTest, KeysCollapseThePanelAndLeaveThroughTheMenus) {
    flanders_style_lab* l = open();
    ASSERT_NE(l, nullptr);
    ASSERT_TRUE(l->panel()->is_visible());
    key(Key::TAB);
    EXPECT_FALSE(l->panel()->is_visible());
    EXPECT_TRUE(l->reopen()->is_visible());
    key(Key::TAB);
    EXPECT_TRUE(l->panel()->is_visible());
    EXPECT_FALSE(l->reopen()->is_visible());
    // The wheel over the panel scrolls the panel, not the camera's zoom.
    const float zoom = l->camera()->get_target_zoom();
    const Vector2 over = centre_of(*l->panel());
    move_mouse(over);
    auto wheel = InputEventMouseButton::make(MouseButton::WHEEL_UP, true, over);
    input().parse_input_event(wheel);
    frames(1);
    EXPECT_EQ(l->camera()->get_target_zoom(), zoom);
    // With the asset-pixel menu open Escape goes back to the main panel; a second one leaves.
    l->toggle_grid_menu();
    ASSERT_TRUE(l->grid_panel()->is_visible());
    key(Key::ESCAPE);
    frames(2);
    EXPECT_EQ(scene(), "dev/pixel_camera/flanders_style_lab");
    EXPECT_FALSE(l->grid_panel()->is_visible());
    EXPECT_TRUE(l->panel()->is_visible());
    key(Key::ESCAPE);
    frames(2);
    EXPECT_EQ(scene(), "dev/sandbox");
}

// A screen on the lab that builds no panel, as the zombie mode does.
class BarePanelLab : public flanders_style_lab {
  public:
    void build_controls() override {}
};

TEST_F(StyleLabTest, LayoutAndKeysWorkWithAnyPanelMissing) {
    struct Case {
        const char* name;
        bool bare;
        bool use_colt;
    };
    for (const Case c : {Case{"no panel at all", true, true}, Case{"no pistol menu", false, false}}) {
        SCOPED_TRACE(c.name);
        lab_factory = [c]() -> std::unique_ptr<Node> {
            std::unique_ptr<flanders_style_lab> l =
                c.bare ? std::make_unique<BarePanelLab>() : std::make_unique<flanders_style_lab>();
            l->use_colt = c.use_colt;
            flanders_style_lab::add_contract(*l);
            return l;
        };
        make_game();
        game->set_service(std::make_unique<Input>(tree()));
        flanders_style_lab* l = open();
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->pistol_panel(), nullptr);
        EXPECT_EQ(l->pistol_scroll(), nullptr);
        EXPECT_EQ(l->panel() == nullptr, c.bare);
        // The touch layer calls it after every refresh; Tab and the menus' operations do nothing
        // where their panels are missing.
        l->layout_controls();
        l->toggle_pistol_menu();
        l->apply_pistol_controls();
        key(Key::TAB);
        if (c.bare) {
            EXPECT_EQ(l->front_panel(), flanders_style_lab::Front::NONE);
            EXPECT_EQ(l->main_scroll(), nullptr);
        } else {
            EXPECT_FALSE(l->panel()->is_visible());
            ASSERT_NE(l->main_scroll(), nullptr);
            EXPECT_EQ(l->main_scroll()->get_custom_minimum_size().y, 620.0f);
        }
        // A bare rifle art: no pistol mode, the Enfield's loadout.
        if (!c.use_colt) {
            EXPECT_FALSE(l->soldier()->sidearm);
            EXPECT_EQ(l->runner()->weapon.campaign_weapon, "enfield");
        }
    }
}

}  // namespace
}  // namespace style_lab_test
