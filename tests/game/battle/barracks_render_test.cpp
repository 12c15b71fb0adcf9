// The barracks and the machine gun's warning cone drawn by the real renderer on the offscreen GL
// context: a timber hut with its flag, a damaged brick barracks with its bar, an iron shed just
// collapsed into boards and flying chips, and a gun winding up at a soldier.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "engine/audio/audio_server.h"
#include "engine/audio/null_audio_backend.h"
#include "engine/render/polygon2d.h"
#include "engine/render/renderer.h"
#include "engine/render/sub_viewport.h"
#include "engine/render/viewport.h"
#include "engine/scene/scene_tree.h"
#include "game/battle/defense.h"
#include "game/battle/destructible_barracks.h"
#include "game/battle/machine_gun.h"
#include "game/battle/tank_boss.h"
#include "game/combat/gun_effects.h"
#include "offscreen_renderer.h"
#include "gl_required.h"

namespace {

using namespace qrv;
using namespace qrv::battle;
namespace fs = std::filesystem;

// Renders props over a flat mud colour and checks single pixels of the picture against that
// colour. Ground owns the tree and the sub-viewport; a test adds its props to that view, sets
// their state, runs a few frames and then calls shoot, which draws and returns the image. Damage
// and poses must be set before the frames, and the frames run before the picture is taken. The
// view has this size and no camera, so a prop's position is also its pixel in the image, and props
// and probes must lie within 720 × 300.
constexpr Vector2i SIZE{720, 300};

struct Ground {
    SceneTree tree{std::make_unique<Viewport>("root")};
    SubViewport* view = nullptr;

    Ground() {
        Viewport* root = tree.get_root()->as_viewport();
        // The root can stay small: the picture is read from the sub-viewport, which has a size of
        // its own.
        root->set_size({64, 48});
        view = root->make_child<SubViewport>("Battle");
        view->set_size(SIZE);
        // Nothing in the tree displays this view, so its redraw must not depend on being shown.
        view->set_update_mode(SubViewport::UpdateMode::ALWAYS);
        auto* mud = view->make_child<Polygon2D>("Mud");
        mud->set_polygon({{0, 0}, {720, 0}, {720, 300}, {0, 300}});
        mud->set_color(Color::html("#656344"));
        // Keeps the mud beneath the props, which are left at their own z indices.
        mud->set_z_index(-2);
    }
    // Draws the tree, reads the view back as RGBA8 and also saves it as a PNG under battle_render
    // in the build folder, for looking at by eye. A failed save fails the test but still returns
    // the image, so the pixel checks go on.
    Image shoot(Renderer& renderer, const std::string& name) {
        renderer.draw_frame(*tree.get_root()->as_viewport());
        Image shot = view->get_image();
        shot.convert(Image::Format::RGBA8);
        const fs::path out_dir = fs::path(QRV_BINARY_DIR) / "battle_render";
        fs::create_directories(out_dir);
        EXPECT_TRUE(shot.save_png((out_dir / (name + ".png")).string()));
        return shot;
    }
};

TEST(BarracksRender, StandingDamagedCollapsedAndAGunCone) {
    std::unique_ptr<Renderer> renderer = testing_support::offscreen_renderer();
    if (!renderer) QRV_GL_UNAVAILABLE() << "no GLES 3 context";
    Ground g;
    // Sets the position before the barracks enters the tree. The view owns it from then on, and
    // the returned pointer stays valid only as long as the node does.
    auto put = [&](destructible_barracks::MaterialStyle style, Vector2 at) {
        auto b = destructible_barracks::make(style);
        b->set_position(at);
        return g.view->add_child(std::move(b));
    };
    destructible_barracks* hut = put(destructible_barracks::MaterialStyle::WOOD, {120, 200});
    destructible_barracks* brick = put(destructible_barracks::MaterialStyle::BRICK, {350, 220});
    destructible_barracks* iron = put(destructible_barracks::MaterialStyle::IRON, {590, 200});
    // 11 damage must leave the brick barracks standing with its bar shown, while 25 must bring the
    // iron one down.
    brick->receive_damage(11);
    iron->receive_damage(25);
    auto* effects = g.view->make_child<combat::GunEffects>();
    effects->silent = true;
    auto* gun = g.view->make_child<MachineGun>();
    gun->set_position({470, 280});
    gun->effects = effects;
    gun->set_zone_angle(-2.2f);
    gun->burst_left = gun->burst_size;
    gun->fire_delay = 0.3f;
    // The burst and the delay were written straight into the fields, so the redraw is asked for
    // here.
    gun->queue_redraw();
    // Twelve frames make 0.2 s, less than the gun's fire_delay of 0.3, so the picture falls within
    // that delay.
    for (int i = 0; i < 12; ++i) g.tree.process_frame(1.0 / 60.0);
    Image shot = g.shoot(*renderer, "barracks");
    auto px = [&](Vector2 p) { return shot.get_pixel(int(p.x), int(p.y)); };
    // The hut's front wall is timber, not mud.
    EXPECT_NE(px(hut->get_position() + Vector2(-40, -30)), Color::html("#656344"));
    // The brick barracks' bar: its filled part is the bar's light colour.
    Color bar = px(brick->get_position() + Vector2(-70, -188));
    // Red alone tells the two apart: the bar's is 233 / 255 = 0.91 and the mud's 101 / 255 = 0.40,
    // far more than the tolerance of 0.05.
    EXPECT_NEAR(bar.r, Color::html("#e9a362").r, 0.05f);
    // The iron shed is gone: where its roof stood, the mud shows again.
    EXPECT_NEAR(px(iron->get_position() + Vector2(-20, -110)).g, Color::html("#656344").g, 0.05f);
    (void)hut;
}

TEST(BarracksRender, CrewsOfBothSidesAndTheTank) {
    std::unique_ptr<Renderer> renderer = testing_support::offscreen_renderer();
    if (!renderer) QRV_GL_UNAVAILABLE() << "no GLES 3 context";
    Ground g;
    auto* effects = g.view->make_child<combat::GunEffects>();
    effects->silent = true;
    struct Placed {
        Defense::Weapon weapon;
        int team;
        Vector2 at;
        bool fallen;
    };
    // The standing crews come first and the fallen ones last, because the check at the end looks
    // at indices 0 to 3 only.
    const Placed crews[] = {{Defense::Weapon::MG08, -1, {90, 130}, false},
                            {Defense::Weapon::MG08, 0, {90, 250}, false},
                            {Defense::Weapon::MORTAR, -1, {230, 130}, false},
                            {Defense::Weapon::MORTAR, 0, {230, 250}, false},
                            {Defense::Weapon::MG08, 1, {360, 130}, true},
                            {Defense::Weapon::MORTAR, 1, {360, 250}, true}};
    std::vector<Defense*> placed;
    for (const Placed& p : crews) {
        auto made = Defense::make(p.weapon);
        made->set_position(p.at);
        Defense* d = g.view->add_child(std::move(made));
        d->configure(effects, p.team);
        // Without physics steps the crew keeps the pose given here through the frames below.
        d->set_physics_process(false);
        if (p.fallen) d->receive_hit(10.0f);
        placed.push_back(d);
    }
    placed[1]->show_frame(1);
    auto made = tank_boss::make();
    made->set_position({590, 230});
    tank_boss* tank = g.view->add_child(std::move(made));
    tank->configure(nullptr, effects);
    tank->set_physics_process(false);
    tank->receive_damage(30);
    // Sets the attack partway by hand; physics is off for the tank too, so the value is not left
    // to its own steps.
    tank->attack_progress = 0.6f;
    tank->queue_redraw();
    for (int i = 0; i < 3; ++i) g.tree.process_frame(1.0 / 60.0);
    Image shot = g.shoot(*renderer, "crews_and_tank");
    const Color mud = Color::html("#656344");
    // Adds up the differences of red, green and blue, without alpha. The limit of 0.05 is about 13
    // steps of 255 in total: a colour 5 steps off in each channel counts as different (15), one 4
    // steps off does not (12).
    auto differs = [&](Vector2 p) {
        Color c = shot.get_pixel(int(p.x), int(p.y));
        return std::fabs(c.r - mud.r) + std::fabs(c.g - mud.g) + std::fabs(c.b - mud.b) > 0.05f;
    };
    // The tank's hull stands above its ground point; its health bar is drawn above it.
    EXPECT_TRUE(differs(tank->get_position() + Vector2(0, -40)));
    EXPECT_TRUE(differs(tank->get_position() + Vector2(-30, -127)));
    // Every standing crew shows its men a little above its floor point.
    for (int i = 0; i < 4; ++i) {
        // Searches for one pixel that is not mud and stops at the first. For the crew at (90, 130)
        // that covers x 60 to 120 and y 91 to 126, a window that reaches none of the other crews'
        // floor points.
        bool any = false;
        for (int dy = 4; dy < 40 && !any; ++dy)
            for (int dx = -30; dx <= 30 && !any; ++dx) any = differs(placed[size_t(i)]->get_position() + Vector2(float(dx), float(-dy)));
        EXPECT_TRUE(any) << i;
    }
}

}  // namespace
