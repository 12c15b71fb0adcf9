// The animation lab's preview drawn by the real renderer on the offscreen GL context: the grid, the
// rig with its bones and direction guides, the old sheet's cell beside it, the prone Lewis with its
// flash, the game's rig art of the in-game preview, a German skin and the question before leaving. The pictures are kept under the build folder (labs_render/).
#include <gtest/gtest.h>

#include <cmath>

#include "animation_lab_fixtures.h"
#include "engine/render/renderer.h"
#include "engine/render/sprite2d.h"
#include "engine/ui/confirmation_dialog.h"
#include "game/labs/direction_guides.h"
#include "game/rig/rifle.h"
#include "game/rig/rig_art.h"
#include "offscreen_renderer.h"
#include "gl_required.h"

using namespace qrv;
using namespace qrv::labs;
using namespace qrv::labs::fixtures;

namespace {

constexpr Vector2i SCREEN{1280, 720};

bool close_to(const Color& a, const Color& b, float tolerance = 0.06f) {
    return std::fabs(a.r - b.r) < tolerance && std::fabs(a.g - b.g) < tolerance && std::fabs(a.b - b.b) < tolerance;
}

int count_near(const Image& shot, Vector2 centre, int radius, const Color& want) {
    int n = 0;
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx)
            if (close_to(shot.get_pixel(int(centre.x) + dx, int(centre.y) + dy), want)) ++n;
    return n;
}

// Pixels of a window-space rectangle that are neither the preview's fill nor its grid.
int drawn_in(const Image& shot, Rect2 area) {
    const Color fill = Color::from_rgba8(0x12, 0x1d, 0x21), line = Color::from_rgba8(0x24, 0x34, 0x38);
    int n = 0;
    for (int y = int(area.position.y); y < int(area.end().y); ++y)
        for (int x = int(area.position.x); x < int(area.end().x); ++x) {
            Color c = shot.get_pixel(x, y);
            if (!close_to(c, fill, 0.02f) && !close_to(c, line, 0.02f)) ++n;
        }
    return n;
}

Image shoot(Renderer& renderer, LabStage& stage, const std::string& name) {
    stage.tree.process_frame(0);
    renderer.draw_frame(*stage.tree.get_root()->as_viewport());
    Image shot = renderer.capture_screen();
    shot.convert(Image::Format::RGBA8);
    testing_support::save_picture(shot, "labs_render", name);
    return shot;
}

TEST(AnimationLabRender, ThePreviewShowsTheGridTheGuidesAndTheSheetCell) {
    auto renderer = testing_support::offscreen_renderer(SCREEN);
    if (!renderer) QRV_GL_UNAVAILABLE() << "no GLES 3 context";
    LabStage stage(SCREEN);
    AnimationLab& lab = *stage.lab;
    lab.select_clip("qrv_fire_standing");
    lab.seek(0.2);  // art frame 1
    ASSERT_TRUE(lab.comparing());
    ASSERT_EQ(lab.comparison_cell, 1);
    Image shot = shoot(*renderer, stage, "animation_lab_compare");

    const Transform2D to_window = lab.preview->get_global_transform();
    const Vector2 size = lab.preview->get_size();
    // The grid's first line and the fill between lines.
    EXPECT_TRUE(close_to(shot.get_pixel(int(to_window.origin.x) + 12, int(to_window.origin.y) + 40),
                         Color::from_rgba8(0x12, 0x1d, 0x21), 0.02f));
    EXPECT_GT(count_near(shot, to_window.xform({48.5f, 40}), 1, Color::from_rgba8(0x24, 0x34, 0x38)), 0);
    // The guides of the selected spine, the nose arrow and the toes, where the shapes say.
    auto shapes = DirectionGuides::shapes(*lab.overlay, *lab.rig);
    ASSERT_TRUE(shapes.nose.has_value());
    const Transform2D overlay = lab.overlay->get_global_transform();
    EXPECT_GT(count_near(shot, overlay.xform(shapes.nose->tip.lerp(shapes.nose->base, 0.4f)), 1,
                         DirectionGuides::NOSE_COLOR),
              0);
    EXPECT_GT(count_near(shot, overlay.xform(shapes.toes[1].tip), 1, DirectionGuides::NEAR_TOE_COLOR), 0);
    EXPECT_GT(count_near(shot, overlay.xform(lab.joint_in_preview(rig::SPINE)), 2, AnimationLab::ACCENT), 0);
    // The rig stands left of the middle and the sheet's cell as large half a preview to its right.
    const Vector2 feet = to_window.xform(lab.rig->get_position());
    const float cell = rig::Rifle::FRAME_SIZE * lab.rig->get_scale().y;
    // Both within the preview, whatever the panels beside it show.
    const Rect2 shown(to_window.origin, size);
    const Rect2 rig_area =
        Rect2(feet - Vector2(cell * 0.5f, cell * 0.6f), {cell, cell * 0.6f}).intersection(shown);
    const Rect2 sheet_area =
        Rect2(rig_area.position + Vector2(std::round(size.x * 0.5f), 0), rig_area.size).intersection(shown);
    const int rig_pixels = drawn_in(shot, rig_area), sheet_pixels = drawn_in(shot, sheet_area);
    EXPECT_GT(rig_pixels, 500);
    EXPECT_GT(sheet_pixels, 500);
    // Both figures are the same size (the sheet was measured on the rig), give or take the guides.
    EXPECT_LT(std::abs(rig_pixels - sheet_pixels), rig_pixels / 2);
    // The comparison's labels in the accent colour.
    EXPECT_GT(count_near(shot, to_window.xform({size.x / 2 + 20, 14}), 8, AnimationLab::ACCENT), 0);
}

TEST(AnimationLabRender, TheProneLewisFlashesAtTheMuzzle) {
    auto renderer = testing_support::offscreen_renderer(SCREEN);
    if (!renderer) QRV_GL_UNAVAILABLE() << "no GLES 3 context";
    LabStage stage(SCREEN);
    AnimationLab& lab = *stage.lab;
    lab.select_clip("fire_hip_prone");
    for (size_t i = 0; i < lab.weapon_entries().size(); ++i)
        if (lab.weapon_entries()[i].weapon_id == "lewis") lab.select_weapon(int(i));
    lab.seek(0.05);
    Sprite2D* flash = lab.flash_sprite();
    ASSERT_NE(flash, nullptr);
    ASSERT_TRUE(flash->is_visible());
    Image lit = shoot(*renderer, stage, "animation_lab_prone_flash");
    lab.seek(0.12);
    ASSERT_FALSE(flash->is_visible());
    Image dark = shoot(*renderer, stage, "animation_lab_prone");
    // Around the muzzle the flash changes the picture.
    const Vector2 muzzle = lab.rig->joint(rig::WEAPON)->to_global(flash->get_position());
    int changed = 0;
    for (int dy = -20; dy <= 20; ++dy)
        for (int dx = -5; dx <= 40; ++dx) {
            const int x = int(muzzle.x) + dx * (lab.rig->get_scale().x < 0 ? -1 : 1), y = int(muzzle.y) + dy;
            if (!close_to(lit.get_pixel(x, y), dark.get_pixel(x, y), 0.1f)) ++changed;
        }
    EXPECT_GT(changed, 40);
}

TEST(AnimationLabRender, TheGameArtTheGermanSkinAndTheQuestionShow) {
    auto renderer = testing_support::offscreen_renderer(SCREEN);
    if (!renderer) QRV_GL_UNAVAILABLE() << "no GLES 3 context";
    LabStage stage(SCREEN);
    AnimationLab& lab = *stage.lab;
    lab.set_gameplay_preview(true);
    for (int i = 0; i < 3; ++i) stage.tree.process_frame(1.0 / 60.0);
    Image in_game = shoot(*renderer, stage, "animation_lab_in_game");
    const Vector2 art_feet = lab.preview->get_global_transform().xform(lab.game_art->get_position());
    const float zoom = lab.game_art->get_scale().y;
    EXPECT_GT(drawn_in(in_game, Rect2(art_feet - Vector2(20, 60) * zoom, Vector2(40, 58) * zoom)), 400);
    lab.set_gameplay_preview(false);

    lab.select_skin(3);
    Image german = shoot(*renderer, stage, "animation_lab_mauser");
    const Vector2 rig_feet = lab.preview->get_global_transform().xform(lab.rig->get_position());
    const float scale = lab.rig->get_scale().y;
    EXPECT_GT(drawn_in(german, Rect2(rig_feet - Vector2(20, 60) * scale, Vector2(40, 58) * scale)), 400);

    lab.set_key();
    lab.request_exit();
    ASSERT_TRUE(lab.confirm_dialog->is_open());
    Image asked = shoot(*renderer, stage, "animation_lab_question");
    const Rect2 box = lab.confirm_dialog->get_global_rect();
    int changed = 0;
    for (int y = int(box.position.y); y < int(box.end().y); y += 2)
        for (int x = int(box.position.x); x < int(box.end().x); x += 2)
            if (!close_to(asked.get_pixel(x, y), german.get_pixel(x, y), 0.05f)) ++changed;
    // The dialog is drawn over what was there (its fill lies close to the dark page behind it).
    EXPECT_GT(changed, int(box.get_area() / 4 * 0.25f));
}

}  // namespace
