// The weapon lab drawn by the real renderer on the offscreen GL context: the picture texel-sharp in
// its box, mirrored inside the same box, and the chosen point's ring in its kind's colour. The
// pictures are kept under the build folder (labs_render/).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/render/renderer.h"
#include "engine/render/viewport.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/check_box.h"
#include "engine/ui/h_slider.h"
#include "game/labs/weapon_lab.h"
#include "game/labs/weapon_preview.h"
#include "game/rig/catalog.h"
#include "game/rig/rig_pictures.h"
#include "gl_required.h"
#include "offscreen_renderer.h"
#include "engine/scene/game.h"
#include "game/shell/project_theme.h"

using namespace qrv;
using namespace qrv::labs;

namespace {

constexpr Vector2i SCREEN{1280, 720};

bool close_to(const Color& a, const Color& b, float tolerance = 0.04f) {
    return std::fabs(a.r - b.r) < tolerance && std::fabs(a.g - b.g) < tolerance && std::fabs(a.b - b.b) < tolerance;
}

TEST(WeaponLabRender, ThePictureIsDrawnTexelSharpMirroredInItsBoxWithThePointsOverIt) {
    auto renderer = testing_support::offscreen_renderer(SCREEN);
    if (!renderer) QRV_GL_UNAVAILABLE() << "no GLES 3 context";
    Game game{GameOptions{.make_root = [] { return std::make_unique<Viewport>("root"); }}};
    shell::ProjectTheme::install(game);
    SceneTree& tree = game.tree();
    Viewport* root = tree.get_root()->as_viewport();
    root->set_size(SCREEN);
    WeaponLab* lab = root->make_child<WeaponLab>();
    tree.process_frame(1.0 / 60.0);
    int enfield = -1;
    for (size_t i = 0; i < lab->rows().size(); ++i)
        if (lab->rows()[i]->id == "enfield") enfield = int(i);
    ASSERT_GE(enfield, 0);
    lab->select_item(enfield);
    lab->zoom_slider()->set_value(12);
    tree.process_frame(1.0 / 60.0);

    const std::string_view texture = rig::Catalog::find("enfield")->views[0].texture;
    std::shared_ptr<const Image> picture = rig::RigPictures::of(tree).image(texture);
    for (bool mirrored : {false, true}) {
        SCOPED_TRACE(mirrored ? "mirrored" : "as drawn");
        lab->mirror_box()->set_pressed(mirrored);
        tree.process_frame(1.0 / 60.0);
        renderer->draw_frame(*root);
        Image shot = renderer->capture_screen();
        shot.convert(Image::Format::RGBA8);
        testing_support::save_picture(shot, "labs_render", mirrored ? "weapon_lab_mirrored" : "weapon_lab");
        const PreviewGeometry& g = lab->geometry();
        ASSERT_TRUE(g.valid);
        ASSERT_FLOAT_EQ(g.scale, 12.0f);
        const Vector2 origin = lab->preview()->get_global_rect().position;
        // Every opaque texel away from the points shows its own colour at its centre.
        int checked = 0;
        for (int y = 0; y < picture->get_size().y; ++y)
            for (int x = 0; x < picture->get_size().x; ++x) {
                const Color texel = picture->get_pixel(x, y);
                if (texel.a < 0.99f) continue;
                const Vector2 at = origin + g.to_preview(Vector2(float(x) + 0.5f, float(y) + 0.5f));
                bool near_point = false;
                for (const auto& e : lab->current_points())
                    near_point = near_point || (origin + g.to_preview(e.point)).distance_to(at) < 14.0f;
                if (near_point) continue;
                ++checked;
                EXPECT_TRUE(close_to(shot.get_pixel(int(at.x), int(at.y)), texel)) << x << "," << y;
            }
        EXPECT_GT(checked, 100);
        // The chosen point (the grip) wears a ring of its kind's colour, the muzzle one of its own.
        for (const char* kind : {"grip", "muzzle"}) {
            const Vector2 p = origin + g.to_preview(*lab->current_points().get(kind));
            const float radius = std::string(kind) == "grip" ? 6.0f : 4.0f;
            const Color want = Color::html(std::string(kind) == "grip" ? "#f2c27b" : "#f19778");
            int hits = 0;
            for (int a = 0; a < 16; ++a) {
                const float t = float(a) * 6.2831853f / 16.0f;
                hits += close_to(shot.get_pixel(int(p.x + radius * std::cos(t)), int(p.y + radius * std::sin(t))), want, 0.12f);
            }
            EXPECT_GE(hits, 8) << kind;
        }
        // The preview's corner: its background or a grid line.
        const Color corner = shot.get_pixel(int(origin.x) + 5, int(origin.y) + 5);
        EXPECT_TRUE(close_to(corner, WeaponPreview::BACKGROUND) || close_to(corner, WeaponPreview::GRID));
    }

    // A point far outside the picture is cut at the preview's edge, never drawn over the inspector.
    lab->mirror_box()->set_pressed(false);
    lab->zoom_slider()->set_value(48);
    lab->select_point(2);
    ASSERT_EQ(lab->point_id, "muzzle");
    lab->set_point({44 + 32, 3});
    tree.process_frame(1.0 / 60.0);
    renderer->draw_frame(*root);
    Image shot = renderer->capture_screen();
    shot.convert(Image::Format::RGBA8);
    testing_support::save_picture(shot, "labs_render", "weapon_lab_far_point");
    const Rect2 preview = lab->preview()->get_global_rect();
    const Vector2 far = preview.position + lab->geometry().to_preview({76, 3});
    ASSERT_GT(far.x, preview.position.x + preview.size.x + 8.0f) << "the point lies beyond the preview";
    const Color muzzle = Color::html("#f19778");
    for (int dx = -8; dx <= 8; ++dx)
        for (int dy = -8; dy <= 8; ++dy)
            EXPECT_FALSE(close_to(shot.get_pixel(int(far.x) + dx, int(far.y) + dy), muzzle, 0.12f));
}

}  // namespace
