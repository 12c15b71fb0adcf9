// A skirmish drawn by the real renderer on the offscreen GL context: a squad of three (the hero, a
// Lewis gunner and a medic on their bone rigs) a few seconds into a fight with four German
// riflemen, one of them a sentry behind sandbags.
#include <gtest/gtest.h>

#include <filesystem>

#include "battle_world.h"
#include "engine/render/polygon2d.h"
#include "engine/render/renderer.h"
#include "engine/render/sprite2d.h"
#include "engine/render/sub_viewport.h"
#include "game/combat/ally_rifleman.h"
#include "game/combat/rifleman.h"
#include "game/rig/rig_art.h"
#include "offscreen_renderer.h"
#include "render_checks.h"
#include "gl_required.h"

using namespace combat_test;
namespace fs = std::filesystem;

namespace {

// One size serves the battle's viewport, the check on the read-back picture and the doubled copy,
// so a pixel in the picture is a unit in the viewport.
constexpr Vector2i SIZE{640, 360};
// The same colour as the Grass patch in the test. The pixel checks hand it to drawn_in as the
// background, so the two values must change together.
const Color GRASS = Color::html("#56682f");

// The z index is absolute, not relative to the parent, which keeps the patches at -2 beneath the
// figures wherever the view itself sits.
void ground(SubViewport* view, const char* name, std::vector<Vector2> outline, const char* colour) {
    auto* patch = view->make_child<Polygon2D>(name);
    patch->set_polygon(std::move(outline));
    patch->set_color(Color::html(colour));
    patch->set_z_index(-2);
    patch->set_z_as_relative(false);
}

}  // namespace

TEST(SkirmishRender, ASquadOfThreeAgainstFourRiflemen) {
    std::unique_ptr<Renderer> renderer = testing_support::offscreen_renderer();
    if (!renderer) QRV_GL_UNAVAILABLE() << "no GLES 3 context";

    SceneTree tree(std::make_unique<Viewport>("root"));
    Viewport* root = tree.get_root()->as_viewport();
    // The root can stay tiny because the picture is read from the Battle viewport, not from the
    // root.
    root->set_size({64, 48});
    auto* view = root->make_child<SubViewport>("Battle");
    view->set_size(SIZE);
    // Nothing in this tree displays the view's texture, so it is told to update regardless.
    view->set_update_mode(SubViewport::UpdateMode::ALWAYS);
    ground(view, "Grass", {{0, 0}, {640, 0}, {640, 360}, {0, 360}}, "#56682f");
    ground(view, "Mud", {{0, 200}, {640, 150}, {640, 230}, {0, 290}}, "#665f41");
    ground(view, "Churned", {{300, 90}, {380, 70}, {410, 110}, {330, 135}}, "#4d5630");
    auto* effects = view->make_child<GunEffects>();
    effects->silent = true;

    auto post = SandbagCover::make_2x1();
    post->set_position({560, 140});
    // The tree takes ownership here. The raw pointer is kept because the fourth rifleman needs the
    // station's global position and the cover itself.
    SandbagCover* bags = view->add_child(std::move(post));

    std::unique_ptr<Runner> made = Runner::make();
    made->set_position({150, 230});
    made->set_campaign_role(5);
    made->remote.controlled = true;
    // The hero and both mates cannot be lost, so the mates can be checked at the end without
    // asking whether they are down.
    made->vitals.invulnerable = true;
    Runner* hero = view->add_child(std::move(made));
    hero->enable_rig_art();
    std::vector<AllyRifleman*> squad;
    for (int role : {0, 2}) {
        std::unique_ptr<AllyRifleman> mate = AllyRifleman::make();
        mate->set_position(role == 0 ? Vector2{70, 190} : Vector2{80, 290});
        mate->set_seed(uint64_t(role) + 3);
        AllyRifleman* m = view->add_child(std::move(mate));
        m->set_loadout(role);
        m->configure(hero, effects, {}, role == 0 ? 1.0f : -1.0f);
        m->vitals.invulnerable = true;
        squad.push_back(m);
    }
    squad[1]->vitals.set_health(58.0f);  // the medic is hurt: its bar shows

    std::vector<Rifleman*> germans;
    // The first three spots are fixed; the last is read from the sandbags, which must already be
    // placed in the view.
    const Vector2 spots[4] = {{470, 105}, {530, 215}, {570, 290}, {bags->get_station()->get_global_position()}};
    for (int i = 0; i < 4; ++i) {
        std::unique_ptr<Rifleman> soldier = Rifleman::make();
        soldier->set_position(spots[i]);
        soldier->set_seed(uint64_t(i) + 20);
        Rifleman* r = view->add_child(std::move(soldier));
        if (i == 3) r->configure_sentry(hero, effects, i, bags, {});
        else r->configure(hero, effects, i, {}, spots[i]);
        // Each rifleman gets the mates as instance ids, in addition to the hero he is configured
        // with.
        for (AllyRifleman* m : squad) r->backup_targets.push_back(m->get_instance_id());
        germans.push_back(r);
    }
    germans[1]->vitals.set_health(2.0f);  // wounded: its bar shows

    // The hero moves up a little, his squad following; then the firefight.
    for (int i = 0; i < 66; ++i) {
        // The 66 steps of 1/60 s cover 1.1 s: the hero walks for the first 40, then stands. The
        // aim follows the first rifleman, 30 pixels above his position.
        hero->remote.direction = i < 40 ? Vector2{1.0f, -0.1f} : Vector2{};
        hero->remote.aim = germans[0]->get_global_position() - Vector2{0, 30};
        hero->remote.time = 0.45f;
        tree.process_frame(1.0 / 60.0);
    }

    // The steps above only advance the tree; this single draw renders the moment they end on.
    renderer->draw_frame(*root);
    Image shot = view->get_image();
    ASSERT_EQ(shot.get_size(), SIZE);
    shot.convert(Image::Format::RGBA8);
    const fs::path out_dir = fs::path(QRV_BINARY_DIR) / "combat_render";
    fs::create_directories(out_dir);
    ASSERT_TRUE(shot.save_png((out_dir / "skirmish.png").string()));
    // The enlargement is made on a copy, so the checks below still read the 640x360 picture, where
    // node positions match pixels.
    Image closer = shot;
    ASSERT_TRUE(closer.resize(SIZE.x * 2, SIZE.y * 2, Image::Interpolation::NEAREST));
    ASSERT_TRUE(closer.save_png((out_dir / "skirmish_x2.png").string()));

    // Everyone still up is drawn standing on his feet.
    for (AllyRifleman* m : squad) {
        EXPECT_TRUE(m->rig_art->is_visible());
        Vector2 feet = m->get_position();
        // The box runs from 60 to 5 pixels above the feet. More than 150 of its 24 x 55 = 1320
        // pixels must count as drawn.
        EXPECT_GT(drawn_in(shot, Rect2(feet + Vector2{-12, -60}, {24, 55}), GRASS), 150) << m->weapon_id;
    }
    int standing = 0;
    for (Rifleman* r : germans) {
        // The riflemen are not invulnerable and one starts with 2 health, so some may be down by
        // now and are not expected to stand.
        if (r->vitals.downed()) continue;
        ++standing;
        Vector2 feet = r->get_position();
        EXPECT_GT(drawn_in(shot, Rect2(feet + Vector2{-10, -50}, {20, 45}), GRASS), 120);
    }
    // Without this the loop above would pass with every rifleman down.
    EXPECT_GE(standing, 1);
    EXPECT_GT(effects->shot_count, 4);
}
