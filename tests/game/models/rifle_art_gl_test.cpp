// The model rifle art drawn on llvmpipe in the game's look: a fighter firing at two facings, the
// figure standing on the fighter's feet with the muzzle where the flash starts.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/render/gl_context.h"
#include "engine/render/renderer.h"
#include "game/models/figure_measure.h"
#include "game/models/flanders_rifle_art.h"
#include "game/models/port_sniper_art.h"
#include "game/models/rifle_art_world.h"
#include "gl_required.h"

namespace qrv::models {
namespace {

using test::Figure;

// The pixels that differ from the mud inside a window around the fighter.
Figure figure(const Image& image, Rect2 window) {
    return test::measure_figure(image, test::RifleArtWorld::MUD, window, 0.03f);
}

class RifleArtGlTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!test::GlContext::get().device) QRV_GL_UNAVAILABLE() << "no GLES 3 context: " << test::GlContext::get().error;
        renderer_ = std::make_unique<Renderer>(*test::GlContext::get().device, test::GlContext::get().window.get());
    }
    Image draw(test::RifleArtWorld& world, const std::string& name) {
        renderer_->draw_frame(*world.tree.get_root()->as_viewport());
        renderer_->draw_frame(*world.tree.get_root()->as_viewport());
        Image shot = world.screen->get_image();
        shot.convert(Image::Format::RGBA8);
        const std::filesystem::path dir = std::filesystem::path(QRV_BINARY_DIR) / "model_art";
        std::filesystem::create_directories(dir);
        Image big = shot;
        (void)big.resize(shot.get_width() * 3, shot.get_height() * 3, Image::Interpolation::NEAREST);
        EXPECT_TRUE(big.save_png((dir / (name + ".png")).string()));
        return shot;
    }
    // Fires one real shot at `target` and stops just after it. The directional art's owner holds
    // its trigger every frame and lets the fighter fire once the weapon is up and facing the aim.
    static void fire(test::RifleArtWorld& world, combat::Runner* r, port_sniper_art* art, Vector2 target,
                     double after = 0.05) {
        auto* directional = dynamic_cast<flanders_rifle_art*>(art);
        if (directional) r->hooks.weapon_ready_to_fire = [directional] { return directional->ready_to_fire(); };
        auto step = [&] {
            r->remote.aim = target;
            r->remote.time = 0.45f;
            if (directional) directional->set_trigger(1.0 / 60.0, true, target);
            world.frames(1);
        };
        for (int i = 0; i < 3; ++i) step();
        r->weapon.tap_pending = true;
        r->weapon.tap_target = target;
        for (int i = 0; i < 60 && r->weapon.tap_pending; ++i) step();
        ASSERT_FALSE(r->weapon.tap_pending) << "the fighter fired";
        while (art->shot_age < after) step();
        ASSERT_LT(art->shot_age, after + 0.05) << "the shot reached the art";
    }
    std::unique_ptr<Renderer> renderer_;
};

TEST_F(RifleArtGlTest, RifleArtFiresAtTwoFacings) {
    struct Case {
        const char* name;
        bool directional;
        Vector2 target;
        int loadout;
    };
    for (const Case c : {Case{"port_sniper_right", false, {230, 70}, 1}, Case{"port_sniper_left", false, {10, 90}, 8},
                         Case{"port_sniper_directional_down", true, {40, 150}, 5},
                         Case{"port_sniper_directional_up", true, {200, 10}, 9}}) {
        SCOPED_TRACE(c.name);
        test::RifleArtWorld world;
        combat::Runner* r = world.fighter({120, 120}, c.loadout);
        auto* art = world.dress<port_sniper_art>(r, c.directional);
        ASSERT_TRUE(art->is_ready());
        fire(world, r, art, c.target);
        const Image shot = draw(world, c.name);
        const Figure f = figure(shot, Rect2(40, 20, 160, 110));
        EXPECT_GT(f.opaque, 300);
        // Feet on the fighter's origin (give or take the outline and the shadow), the figure upright.
        EXPECT_NEAR(f.box.end().y, 124.0f, 7.0f);
        EXPECT_GT(f.box.size.y, 35.0f);
        // The flash starts on the drawn rifle: figure pixels right around the muzzle point.
        const Vector2 muzzle = *art->effect_anchor("muzzle");
        const Figure tip = figure(shot, Rect2(muzzle - Vector2{3, 3}, {7, 7}));
        EXPECT_GT(tip.opaque, 4) << muzzle.x << "," << muzzle.y;
        EXPECT_EQ(c.target.x > 120 ? 1 : -1, muzzle.x > 120 ? 1 : -1) << "the rifle points at the target's side";
    }
}

TEST_F(RifleArtGlTest, DirectionalRifleAndPistolFireAtTwoFacings) {
    struct Case {
        const char* name;
        bool pistol;
        Vector2 target;
        int loadout;
        double after;  // seconds after the shot the picture is taken
    };
    for (const Case c : {Case{"flanders_rifle_right", false, {230, 100}, 5, 0.05},
                         Case{"flanders_rifle_up_left", false, {20, 20}, 1, 0.05},
                         Case{"flanders_pistol_down_right", true, {220, 150}, 2, 0.03},
                         Case{"flanders_pistol_left", true, {10, 95}, 2, 0.03},
                         Case{"flanders_pistol_up_left_recoil", true, {30, 10}, 2, 0.06}}) {
        SCOPED_TRACE(c.name);
        test::RifleArtWorld world;
        combat::Runner* r = world.fighter({120, 120}, c.loadout);
        auto* art = world.dress<flanders_rifle_art>(r, true, c.pistol);
        ASSERT_TRUE(art->is_configured());
        fire(world, r, art, c.target, c.after);
        EXPECT_EQ(art->raise_weight, 1.0);
        const Image shot = draw(world, c.name);
        const Figure f = figure(shot, Rect2(40, 20, 160, 110));
        EXPECT_GT(f.opaque, 250);
        EXPECT_NEAR(f.box.end().y, 124.0f, 7.0f);
        const Vector2 muzzle = *art->effect_anchor("muzzle");
        const Figure tip = figure(shot, Rect2(muzzle - Vector2{3, 3}, {7, 7}));
        EXPECT_GT(tip.opaque, 4) << muzzle.x << "," << muzzle.y;
        EXPECT_EQ(c.target.x > 120 ? 1 : -1, muzzle.x > 120 ? 1 : -1) << "the weapon points at the target's side";
    }
}

}  // namespace
}  // namespace qrv::models
