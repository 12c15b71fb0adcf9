// The soldier atlas and the soldiers' shared assets: still soldiers cost one textured quad each in
// one draw call, a picture is baked once per drawing of the view (or restyling), cells are reused,
// and one game's soldiers share models that another game's never see. On llvmpipe: a soldier drawn
// from its baked cell looks as it did drawn through the material every frame.
#include "game/models/soldier_atlas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/render/gl_context.h"
#include "engine/render/sub_viewport.h"
#include "engine/ui/color_rect.h"
#include "game/models/figure_measure.h"
#include "game/models/live_soldier.h"
#include "game/models/model_fixture.h"  // IWYU pragma: keep
#include "game/models/reference_soldier_shaders.h"
#include "game/models/soldier_assets.h"
#include "gl_required.h"

namespace qrv::models {
namespace {

class SoldierAtlasTest : public test::ModelSoldierTest {
  protected:
    SoldierAtlas& atlas() { return SoldierAtlas::attach(*tree_, *renderer_); }
    live_soldier* styled() {
        live_soldier* art = make();
        art->set_style_controls(0.5, 0.0, 1.2, 1.0, 1.0);
        return art;
    }
};

TEST_F(SoldierAtlasTest, StillSoldiersAreOneDrawCallAndBakeOncePerPicture) {
    atlas();
    std::vector<live_soldier*> soldiers;
    for (int i = 0; i < 12; ++i) soldiers.push_back(styled());
    for (live_soldier* s : soldiers) {
        ASSERT_TRUE(s->is_baked());
        EXPECT_EQ(s->get_material(), nullptr) << "a baked soldier is a plain quad";
        EXPECT_EQ(s->get_texture(), soldiers[0]->get_texture()) << "one page for all";
        EXPECT_TRUE(s->is_region_enabled());
        EXPECT_EQ(s->get_region_rect().size, Vector2(s->render_view->get_size()));
        s->present("rifle_ready", 0.0, "enfield");
    }
    frame();
    EXPECT_EQ(atlas().get_bake_count(), 12u) << "every first picture baked once";
    EXPECT_EQ(atlas().get_pending_count(), 0u);
    // Nothing changes: no view draws, nothing bakes, and the twelve quads are one draw call.
    for (live_soldier* s : soldiers) s->present("rifle_ready", 0.0, "enfield");
    frame();
    EXPECT_EQ(renderer_->get_frame_stats().draw_calls, 1u);
    EXPECT_EQ(atlas().get_bake_count(), 12u);
    // One soldier takes a step: its view draws once and its cell is baked once.
    soldiers[3]->present("rifle_walk", 0.25, "enfield");
    frame();
    EXPECT_EQ(atlas().get_bake_count(), 13u);
    EXPECT_EQ(soldiers[3]->get_render_count(), 2u);
    EXPECT_EQ(soldiers[4]->get_render_count(), 1u);
    // A material changed from outside bakes again without drawing the figure again.
    soldiers[3]->pixel_material->set_shader_parameter("outline_strength", 0.5);
    soldiers[3]->restyled();
    frame();
    EXPECT_EQ(atlas().get_bake_count(), 14u);
    EXPECT_EQ(soldiers[3]->get_render_count(), 2u);
}

TEST_F(SoldierAtlasTest, LooksThatCannotBeBakedExactlyKeepTheMaterial) {
    atlas();
    live_soldier* art = make();
    // Not on the texel grid and read smoothly: every screen pixel is worked out on its own.
    art->set_style_controls(0.5, 0.0, 0.0, 1.0, 1.0);
    EXPECT_FALSE(art->is_baked());
    EXPECT_EQ(art->get_material(), art->pixel_material);
    EXPECT_EQ(art->get_texture(), art->render_view->get_texture());
    EXPECT_FALSE(art->is_region_enabled());
    art->set_style_controls(0.5, 0.0, 1.2, 1.0, 1.0);
    EXPECT_TRUE(art->is_baked());
    // The raw preview profile has no pixel look to bake.
    live_soldier* raw = make({244, 218}, 0.3096, live_soldier::RAW_VIEW);
    EXPECT_FALSE(raw->is_baked());
}

TEST_F(SoldierAtlasTest, WithoutARendererSoldiersDrawTheirOwnViews) {
    // The tree belongs to no game, so no renderer draws it and no atlas is made for it.
    live_soldier* art = styled();
    EXPECT_EQ(SoldierAtlas::of(*art), nullptr);
    EXPECT_FALSE(art->is_baked());
    EXPECT_EQ(art->get_material(), art->pixel_material);
    EXPECT_EQ(art->get_texture(), art->render_view->get_texture());
}

TEST_F(SoldierAtlasTest, CellsAreKeptApartAndReused) {
    SoldierAtlas& a = atlas();
    SoldierAtlas::Cell first = a.allocate({84, 75});
    SoldierAtlas::Cell second = a.allocate({84, 75});
    ASSERT_TRUE(first.is_valid() && second.is_valid());
    const Rect2i r1 = first.rect(), r2 = second.rect();
    // Gutters of clear texels between neighbours.
    const bool apart = r1.position.x + r1.size.x + 2 * SoldierAtlas::GUTTER <= r2.position.x ||
                       r2.position.x + r2.size.x + 2 * SoldierAtlas::GUTTER <= r1.position.x ||
                       r1.position.y + r1.size.y + 2 * SoldierAtlas::GUTTER <= r2.position.y ||
                       r2.position.y + r2.size.y + 2 * SoldierAtlas::GUTTER <= r1.position.y;
    EXPECT_TRUE(apart);
    first.release();
    SoldierAtlas::Cell again = a.allocate({80, 72});
    EXPECT_EQ(again.rect().position, r1.position) << "a freed cell of about the size is taken again";
    EXPECT_FALSE(a.allocate({0, 10}).is_valid());
    EXPECT_FALSE(a.allocate({SoldierAtlas::PAGE_SIDE, 10}).is_valid());
    // A page that fills up gives way to a second one.
    std::vector<SoldierAtlas::Cell> many;
    for (int i = 0; i < 40; ++i) many.push_back(a.allocate({500, 300}));
    EXPECT_GE(a.get_page_count(), 2u);
    for (const auto& c : many) EXPECT_TRUE(c.is_valid());
    // A bake queued for a cell that was freed since never lands in its next holder's picture.
    SoldierAtlas::Cell gone = a.allocate({84, 75});
    a.queue(gone, nullptr, ShaderMaterial::create());
    const Rect2i place = gone.rect();
    gone.release();
    SoldierAtlas::Cell holder = a.allocate({84, 75});
    EXPECT_EQ(holder.rect(), place);
    const uint64_t before = a.get_bake_count();
    a.flush();
    EXPECT_EQ(a.get_bake_count(), before);
}

TEST_F(SoldierAtlasTest, FreedSoldiersGiveTheirCellsBack) {
    atlas();
    live_soldier* a = styled();
    const Rect2 place = a->get_region_rect();
    a->get_parent()->queue_free();
    frame();
    tree_->process_frame(0.0);
    live_soldier* b = styled();
    EXPECT_EQ(b->get_region_rect(), place);
}

TEST_F(SoldierAtlasTest, OneGamesSoldiersShareAssetsAnotherGameNeverSees) {
    live_soldier* a = styled();
    live_soldier* b = styled();
    SoldierAssets* assets = SoldierAssets::of(*a);
    ASSERT_NE(assets, nullptr);
    EXPECT_EQ(assets, SoldierAssets::of(*b));
    EXPECT_EQ(a->pixel_material->get_shader(), b->pixel_material->get_shader());
    const ModelSceneRef model = assets->model(live_soldier::MODEL);
    ASSERT_NE(model, nullptr);
    SceneTree other(std::make_unique<Viewport>("root"));
    SoldierAssets& theirs = SoldierAssets::of(other);
    EXPECT_NE(&theirs, assets);
    EXPECT_NE(theirs.model(live_soldier::MODEL), model);
    EXPECT_NE(theirs.shader(live_soldier::PIXEL_SHADER), a->pixel_material->get_shader());
    EXPECT_EQ(theirs.model("assets/no/such.glb"), nullptr);
}

class SoldierAtlasGlTest : public test::ModelSoldierTest {
  protected:
    void SetUp() override {
        test::ModelSoldierTest::SetUp();
        if (!test::GlContext::get().device) QRV_GL_UNAVAILABLE() << "no GLES 3 context: " << test::GlContext::get().error;
        renderer_ = std::make_unique<Renderer>(*test::GlContext::get().device, test::GlContext::get().window.get());
    }
    // A screen of trench mud with one soldier standing at (80, 100).
    live_soldier* soldier_on_screen(SceneTree& tree, SubViewport*& screen) {
        screen = tree.get_root()->make_child<SubViewport>("Screen");
        screen->set_size({160, 120});
        screen->set_update_mode(SubViewport::UpdateMode::ALWAYS);
        auto* mud = screen->make_child<ColorRect>();
        mud->set_size({160, 120});
        mud->set_color(GROUND);
        auto* owner = screen->make_child<Node2D>("Owner");
        owner->set_position({80, 100});
        auto* art = owner->make_child<live_soldier>();
        art->settings = settings_.get();
        EXPECT_TRUE(art->setup({244, 218}, 0.3096, live_soldier::PORT_STYLE));
        art->set_style_controls(0.5, 0.0, 1.2, 1.0, 1.0);
        return art;
    }
    static inline const Color GROUND = Color::html("#6b5e45");
};

TEST_F(SoldierAtlasGlTest, ABakedSoldierLooksAsOneDrawnThroughTheMaterial) {
    // The old way: the plain first forms of both shaders, drawn through the material every frame,
    // in a tree of its own, which has no atlas.
    SceneTree plain(std::make_unique<Viewport>("root"));
    plain.get_root()->as_viewport()->set_size({64, 64});
    SubViewport *old_screen = nullptr, *new_screen = nullptr;
    live_soldier* old_way = soldier_on_screen(plain, old_screen);
    const auto material = Shader::create("reference material", test::REFERENCE_SOLDIER_MATERIAL);
    ASSERT_FALSE(old_way->palette_surfaces.empty());
    for (live_soldier::PaletteSurface& s : old_way->palette_surfaces) s.material->set_shader(material);
    old_way->pixel_material->set_shader(Shader::create("reference pixel soldier", test::REFERENCE_PIXEL_SOLDIER));
    SoldierAtlas::attach(*tree_, *renderer_);
    live_soldier* new_way = soldier_on_screen(*tree_, new_screen);
    const char* out = std::getenv("QRV_PICTURE_DIR");
    struct Pose {
        const char* clip;
        double time;
        Vector2 facing;
        float outline_width;
    };
    int index = 0;
    for (const Pose pose : {Pose{"rifle_ready", 0.0, {1, 0.5f}, 1.0f}, Pose{"rifle_walk", 0.4, {-1, 0.3f}, 1.0f},
                            Pose{"rifle_walk", 0.7, {0.2f, 1}, 2.0f}}) {
        for (live_soldier* art : {old_way, new_way}) {
            art->set_style_controls(0.5, 0.0, 1.2, 1.0, pose.outline_width);
            art->face_screen_direction(pose.facing);
            art->present(pose.clip, pose.time, "enfield");
        }
        ASSERT_FALSE(old_way->is_baked());
        ASSERT_TRUE(new_way->is_baked());
        for (int i = 0; i < 2; ++i) {
            frame();
            renderer_->draw_frame(*plain.get_root()->as_viewport());
        }
        const Image before = old_screen->get_image(), after = new_screen->get_image();
        ASSERT_EQ(before.get_size(), after.get_size());
        if (out) {
            (void)before.save_png(std::string(out) + "/soldier_material_" + std::to_string(index) + ".png");
            (void)after.save_png(std::string(out) + "/soldier_baked_" + std::to_string(index) + ".png");
        }
        const test::Figure f = test::measure_figure(after, GROUND, {0, 0, 160, 120});
        EXPECT_GT(f.opaque, 400) << index;
        EXPECT_GT(f.dark, 20) << "the outline shows " << index;
        // The same picture, but for the rounding of a baked texel to 8 bits.
        int differing = 0, worst = 0;
        for (int y = 0; y < before.get_height(); ++y)
            for (int x = 0; x < before.get_width(); ++x) {
                const Color a = before.get_pixel(x, y), b = after.get_pixel(x, y);
                const int d = int(std::lround(255 * std::max({std::abs(a.r - b.r), std::abs(a.g - b.g),
                                                              std::abs(a.b - b.b), std::abs(a.a - b.a)})));
                worst = std::max(worst, d);
                differing += d > 0;
            }
        EXPECT_LE(worst, 1) << index;
        EXPECT_LE(differing, f.opaque / 10) << index;
        ++index;
    }
}

}  // namespace
}  // namespace qrv::models
