// The battle props drawn by the real renderer on the offscreen GL context: crate stacks (one broken
// into its board pile), the red and the olive barrel, standing and ruined wire of both sizes, and
// the spawn flag on a barracks roof.
#include <gtest/gtest.h>


#include "engine/render/polygon2d.h"
#include "engine/render/renderer.h"
#include "engine/render/sub_viewport.h"
#include "engine/render/viewport.h"
#include "engine/scene/scene_tree.h"
#include "game/battle/barbed_wire.h"
#include "game/battle/barracks_spawn_marker.h"
#include "game/battle/destructible_crates.h"
#include "game/battle/explosive_barrel.h"
#include "offscreen_renderer.h"
#include "gl_required.h"

namespace {

using namespace qrv;
using namespace qrv::battle;

constexpr Vector2i SIZE{480, 270};

Color at(const Image& img, Vector2 p) {
    return img.get_pixel(int(p.x), int(p.y));
}

struct Field {
    SceneTree tree{std::make_unique<Viewport>("root")};
    SubViewport* view = nullptr;

    Field() {
        Viewport* root = tree.get_root()->as_viewport();
        root->set_size({64, 48});
        view = root->make_child<SubViewport>("Battle");
        view->set_size(SIZE);
        view->set_update_mode(SubViewport::UpdateMode::ALWAYS);
    }
    Polygon2D* shape(const char* name, std::vector<Vector2> outline, const char* colour, int z = -2) {
        auto* patch = view->make_child<Polygon2D>(name);
        patch->set_polygon(std::move(outline));
        patch->set_color(Color::html(colour));
        patch->set_z_index(z);
        return patch;
    }
    template <class T>
    T* place(std::unique_ptr<T> prop, Vector2 at) {
        prop->set_position(at);
        return view->add_child(std::move(prop));
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            tree.process_frame(1.0 / 60.0);
    }
    Image shoot(Renderer& renderer, const std::string& name) {
        renderer.draw_frame(*tree.get_root()->as_viewport());
        Image shot = view->get_image();
        shot.convert(Image::Format::RGBA8);
        testing_support::save_picture(shot, "battle_render", name);
        return shot;
    }
};

TEST(BattlePropsRender, CratesBarrelsWireAndAFlaggedRoof) {
    std::unique_ptr<Renderer> renderer = testing_support::offscreen_renderer();
    if (!renderer) QRV_GL_UNAVAILABLE() << "no GLES 3 context";

    Field field;
    field.shape("Mud", {{0, 0}, {480, 0}, {480, 270}, {0, 270}}, "#656344");
    field.shape("Grass", {{0, 0}, {480, 0}, {480, 60}, {0, 95}}, "#56682f");

    const Vector2 crates_at{70, 130}, broken_at{70, 220}, red_at{170, 120}, olive_at{205, 135};
    const Vector2 wire_at{300, 215}, wide_at{410, 195}, ruined_at{190, 225}, roof_at{382, 58};
    field.place(destructible_crates::make(), crates_at);
    destructible_crates* broken = field.place(destructible_crates::make(), broken_at);
    field.place(explosive_barrel::make(false), red_at);
    field.place(explosive_barrel::make(true), olive_at);
    field.place(barbed_wire::make(1), wire_at);
    field.place(barbed_wire::make(3), wide_at);
    auto ruined = barbed_wire::make(1);
    ruined->destroyed = true;
    field.place(std::move(ruined), ruined_at);

    // A barracks of boards under a gable roof, the flag on the ridge.
    field.shape("Wall", {{330, 92}, {380, 117}, {380, 142}, {330, 117}}, "#7a4b28", 0);
    field.shape("WallShade", {{380, 117}, {440, 87}, {440, 112}, {380, 142}}, "#5e3a1e", 0);
    field.shape("Gable", {{330, 92}, {350, 70}, {380, 117}}, "#6b4e2e", 0);
    field.shape("RoofLit", {{350, 70}, {410, 40}, {440, 87}, {380, 117}}, "#a06a3c", 0);
    field.shape("RoofEdge", {{350, 70}, {410, 40}, {411, 42}, {351, 72}}, "#c69754", 0);
    auto flag = barracks_spawn_marker::make();
    flag->set_z_index(1);
    barracks_spawn_marker* marker = field.place(std::move(flag), roof_at);

    // A flag of the old design in a side's colour over the open field.
    auto team = barracks_spawn_marker::make();
    team->set_design(barracks_spawn_marker::Design::CURRENT);
    team->team_cloth = Color::html("#78c9ed");
    const Vector2 team_at{250, 70};
    field.place(std::move(team), team_at);

    field.frames(2);
    broken->receive_hit(4.0f);
    field.frames(40);  // the chips have flown: the board pile stays

    Image shot = field.shoot(*renderer, "props");
    ASSERT_EQ(shot.get_size(), SIZE);
    const Color mud = Color::html("#656344");

    // Wood stands above the crates' ground point; a broken stack leaves boards, not crates.
    Color crate_face = at(shot, crates_at + Vector2{-8, -12});
    EXPECT_GT(crate_face.r, crate_face.b + 0.1f) << "wood, warm";
    EXPECT_EQ(at(shot, broken_at + Vector2{0, -40}), at(shot, broken_at + Vector2{60, -40})) << "no stack left";
    EXPECT_NE(at(shot, broken_at + Vector2{-16, -1}), mud) << "boards on the ground";
    // The red barrel is red, the olive one green, each on the same sheet.
    Color red = at(shot, red_at + Vector2{-6, -18});
    Color olive = at(shot, olive_at + Vector2{-6, -18});
    EXPECT_GT(red.r, red.g + 0.2f);
    EXPECT_GT(olive.g, olive.r);
    EXPECT_GT(olive.g, olive.b + 0.1f);
    // Standing wire rises well above its ground line; ruined wire lies flat on it.
    auto highest_steel = [&](Vector2 center) {
        float top = -100.0f;
        for (int y = int(center.y) - 50; y < int(center.y) + 30; ++y)
            for (int x = int(center.x) - 40; x < int(center.x) + 40; ++x) {
                Color c = shot.get_pixel(x, y);
                if (std::abs(c.r - c.b) < 0.06f && c.b > 0.3f)
                    top = std::max(top, center.y + (float(x) - center.x) * 0.5f - float(y));
            }
        return top;
    };
    EXPECT_GT(highest_steel(wire_at), 18.0f);
    EXPECT_GT(highest_steel(wide_at), 18.0f);
    EXPECT_LT(highest_steel(ruined_at), 8.0f);
    // The flag's cloth flies right of its pole, above the roof.
    ASSERT_EQ(marker->get_design(), barracks_spawn_marker::Design::TALL_SHIELD);
    int cloth = 0;
    for (int y = int(roof_at.y) - 50; y < int(roof_at.y) - 20; ++y)
        for (int x = int(roof_at.x) + 2; x < int(roof_at.x) + 36; ++x) {
            Color c = shot.get_pixel(x, y);
            if (c.r > c.g + 0.15f && c.r > c.b + 0.1f) ++cloth;
        }
    EXPECT_GT(cloth, 120);
    int blue = 0, helmet = 0;
    for (int y = int(team_at.y) - 40; y < int(team_at.y) - 15; ++y)
        for (int x = int(team_at.x) + 2; x < int(team_at.x) + 36; ++x) {
            Color c = shot.get_pixel(x, y);
            if (c.b > c.r + 0.2f) ++blue;
            if (c.r > 0.9f && c.g > 0.75f && c.b < 0.65f) ++helmet;
        }
    EXPECT_GT(blue, 150) << "the side's colour replaces the cloth";
    EXPECT_GT(helmet, 15) << "the helmet emblem of the old design";
}

}  // namespace
