// A patch of battlefield drawn by the real renderer on the offscreen GL context: a sandbag post, a
// first-aid kit, a grenade scorch, medium and heavy craters with their bursts, and an explosion's
// first flash frame.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "battle_world.h"
#include "engine/render/polygon2d.h"
#include "engine/render/renderer.h"
#include "offscreen_renderer.h"
#include "engine/render/sub_viewport.h"
#include "game/combat/medkit.h"
#include "game/rig/rig_pictures.h"
#include "gl_required.h"

using namespace combat_test;
namespace fs = std::filesystem;

namespace {

constexpr Vector2i SIZE{480, 270};

Color at(const Image& img, Vector2 p) {
    return img.get_pixel(int(p.x), int(p.y));
}

float brightness(Color c) {
    return (c.r + c.g + c.b) / 3.0f;
}

// An offscreen battle view under a small window root, drawn by the real renderer.
struct Field {
    SceneTree tree{std::make_unique<Viewport>("root")};
    SubViewport* view = nullptr;

    explicit Field(Vector2i size) {
        Viewport* root = tree.get_root()->as_viewport();
        root->set_size({64, 48});
        view = root->make_child<SubViewport>("Battle");
        view->set_size(size);
        view->set_update_mode(SubViewport::UpdateMode::ALWAYS);
    }
    // A patch of flat ground under everything.
    void ground(const char* name, std::vector<Vector2> outline, const char* colour) {
        auto* patch = view->make_child<Polygon2D>(name);
        patch->set_polygon(std::move(outline));
        patch->set_color(Color::html(colour));
        patch->set_z_index(-2);
        patch->set_z_as_relative(false);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) tree.process_frame(1.0 / 60.0);
    }
    // Draws the frame and saves it under combat_render/ as `name`.png and, 3× larger, `name`_x3.png.
    Image shoot(Renderer& renderer, const std::string& name) {
        renderer.draw_frame(*tree.get_root()->as_viewport());
        Image shot = view->get_image();
        shot.convert(Image::Format::RGBA8);
        testing_support::save_picture(shot, "combat_render", name);
        return shot;
    }
};

}  // namespace

TEST(CombatRender, BlastMarksCratersFlashAndProps) {
    std::unique_ptr<Renderer> renderer = testing_support::offscreen_renderer();
    if (!renderer) QRV_GL_UNAVAILABLE() << "no GLES 3 context";

    Field field(SIZE);
    SubViewport* view = field.view;
    // The field: grass with a muddy track across it.
    field.ground("Grass", {{0, 0}, {480, 0}, {480, 270}, {0, 270}}, "#56682f");
    field.ground("Track", {{0, 150}, {480, 110}, {480, 170}, {0, 215}}, "#656344");

    auto* effects = view->make_child<GunEffects>();
    effects->silent = true;
    Blast* blast = effects->get_blast_effects();
    const Vector2 scorch{70, 200}, medium{200, 175}, heavy{360, 150}, flash{140, 80};
    blast->add_impact(scorch, Blast::Profile::GRENADE);
    blast->add_impact(medium, Blast::Profile::MEDIUM);
    blast->add_impact(heavy, Blast::Profile::HEAVY);
    auto post = SandbagCover::make_2x1();
    post->set_position({90, 120});
    view->add_child(std::move(post));
    // A unit kneeling at the bags shows the cover badge above where its health bar would be.
    auto* unit = view->make_child<Soldier>();
    unit->set_position(Vector2{90, 120} + Vector2{-16, 8});
    unit->cover = unit->make_child<InfantryCover>(unit, Rect2(-12.0f, -40.0f, 24.0f, 4.0f));
    auto kit = Medkit::make();
    kit->set_position({250, 230});
    view->add_child(std::move(kit));
    // Let the bursts throw and settle a little: clods in the air and on the ground, rising smoke.
    field.frames(30);
    effects->explode(flash, 144.0f);
    field.frames(1);

    Image shot = field.shoot(*renderer, "blast_marks");
    ASSERT_EQ(shot.get_size(), SIZE);

    const Color grass_colour = at(shot, {20, 20});
    EXPECT_NEAR(grass_colour.g, Color::html("#56682f").g, 0.02f);
    // The pits are darker than the ground around them; the flash is brighter than anything there.
    EXPECT_LT(brightness(at(shot, medium)), brightness(Color::html("#656344")) - 0.1f);
    EXPECT_LT(brightness(at(shot, heavy)), brightness(Color::html("#656344")) - 0.1f);
    EXPECT_LT(brightness(at(shot, scorch)), brightness(Color::html("#656344")));
    EXPECT_GT(brightness(at(shot, flash)), 0.7f);
    // The badge: its fill colour at its middle, above the unit.
    Vector2 badge = unit->get_position() + unit->cover->get_position();
    ASSERT_EQ(unit->cover->get_level(), 2);
    EXPECT_NEAR(at(shot, badge + Vector2{0, 3}).b, Color::html("#214860").b, 0.05f);
    // The bags stand on the post's origin, the kit on its own.
    EXPECT_NE(at(shot, {90, 118}), grass_colour);
    EXPECT_NE(at(shot, {250, 226}), at(shot, {250, 260}));
}

// A short firefight across a muddy field: machine-gun and rifle tracers in flight, muzzle flashes,
// smoke and dust, brass lying and tumbling, a grenade on its arc and a throw being aimed.
TEST(CombatRender, FirefightTracersFlashesPuffsAndCasings) {
    std::unique_ptr<Renderer> renderer = testing_support::offscreen_renderer();
    if (!renderer) QRV_GL_UNAVAILABLE() << "no GLES 3 context";

    Field field(SIZE);
    field.ground("Mud", {{0, 0}, {480, 0}, {480, 270}, {0, 270}}, "#4a4630");
    field.ground("Grass", {{0, 0}, {480, 0}, {480, 70}, {0, 110}}, "#3c4a26");

    auto* effects = field.view->make_child<GunEffects>();
    effects->silent = true;
    // A Lewis gun on the left fires a burst; riflemen on the right answer.
    const Vector2 lewis{60, 190}, rifle_a{420, 120}, rifle_b{440, 170};
    for (int i = 0; i < 8; ++i) {
        Vector2 end = Vector2{400.0f + 9.0f * float(i % 3), 115.0f + 9.0f * float(i)};
        effects->emit_round(lewis, end, lewis.direction_to(end), lewis + Vector2{-4, 10}, false);
        field.frames(4);
    }
    RoundOptions rifle;
    rifle.rifle = true;
    effects->emit_round(rifle_a, {90, 200}, rifle_a.direction_to({90, 200}), rifle_a + Vector2{3, 20}, false, rifle);
    field.frames(1);
    effects->emit_round(rifle_b, {70, 175}, rifle_b.direction_to({70, 175}), rifle_b + Vector2{3, 20}, true, rifle);
    effects->throw_grenade({300, 200}, {190, 150}, -1, false, -1.0f);
    field.frames(8);
    effects->show_throw_preview({130, 160}, {230, 200}, false, 1.23f);
    // The newest burst round has just left the muzzle.
    effects->emit_round(lewis, {410, 150}, lewis.direction_to({410, 150}), lewis + Vector2{-4, 10}, false);
    // A pistol fired point-blank: no tracer, but its flash.
    const Vector2 point_blank{250, 235};
    RoundOptions pistol;
    pistol.sidearm = true;
    effects->emit_round(point_blank, point_blank + Vector2{2, 0}, {1, 0}, point_blank + Vector2{0, 8}, false, pistol);
    field.frames(1);

    Image shot = field.shoot(*renderer, "firefight");
    ASSERT_EQ(shot.get_size(), SIZE);

    const float mud_light = brightness(Color::html("#4a4630"));
    // The newest round's muzzle flash is hot and bright at the muzzle.
    EXPECT_GT(brightness(at(shot, lewis)), 0.8f);
    // The point-blank round flashes too.
    EXPECT_GT(brightness(at(shot, point_blank + Vector2{3, 0})), 0.6f);
    // Somewhere along the burst's path a tracer glows orange.
    int tracer_pixels = 0;
    for (int x = 100; x < 400; ++x)
        for (int y = 100; y < 220; ++y) {
            Color c = shot.get_pixel(x, y);
            if (c.r > 0.85f && c.g > 0.4f && c.b < 0.5f) ++tracer_pixels;
        }
    EXPECT_GT(tracer_pixels, 20);
    // Brass lies near the gun: a bright yellow pixel below the muzzle.
    int brass = 0;
    for (int x = 0; x < 120; ++x)
        for (int y = 180; y < 260; ++y) {
            Color c = shot.get_pixel(x, y);
            if (c.r > 0.85f && c.g > 0.55f && c.b < 0.35f) ++brass;
        }
    EXPECT_GT(brass, 0);
    // Smoke hangs lighter than the mud in front of the gun.
    EXPECT_GT(brightness(at(shot, lewis + Vector2{12, -14})), mud_light);
}
