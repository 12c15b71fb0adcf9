// The zombie atlas on llvmpipe: the bake fills every cell it uses with a figure whose feet stand on
// the layout's ground anchor, stops at the first figure that leaves its cell without touching the
// old file, and a zombie drawn from the build's atlas stands on its origin in every direction.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <unistd.h>

#include "engine/io/content.h"
#include "engine/io/files.h"
#include "engine/render/gl_context.h"
#include "engine/render/renderer.h"
#include "engine/render/sprite2d.h"
#include "engine/render/sub_viewport.h"
#include "engine/render/viewport.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/color_rect.h"
#include "game/models/figure_measure.h"
#include "game/zombies/atlas_bake.h"
#include "game/zombies/zombie.h"
#include "gl_required.h"

namespace qrv::zombies {
namespace {

class ZombieGlTest : public test::GlTest {
  protected:
    void SetUp() override {
        test::GlTest::SetUp();
        if (IsSkipped()) return;
        tree_ = std::make_unique<SceneTree>(std::make_unique<Viewport>("root"));
        tree_->get_root()->as_viewport()->set_size({64, 48});
        renderer_ = std::make_unique<Renderer>(device(), &window());
    }
    void TearDown() override {
        tree_.reset();
        renderer_.reset();
    }
    std::unique_ptr<SceneTree> tree_;
    std::unique_ptr<Renderer> renderer_;
};

bool cell_empty(const Image& atlas, int cell) {
    const Vector2i o = Frames::cell_origin(cell);
    return atlas.get_region({o.x, o.y, Frames::CELL.x, Frames::CELL.y}).get_used_rect().size.x == 0;
}

TEST_F(ZombieGlTest, BakedCellsHoldFiguresOnTheGroundAnchor) {
    AtlasBake bake;
    bake.directions = 1;
    Image atlas;
    const AtlasBake::Result result = bake.bake(*tree_, *renderer_, atlas);
    ASSERT_EQ(result.outcome, AtlasBake::Outcome::SAVED) << result.line() << " " << result.message;
    EXPECT_EQ(result.exit_code(), 0);
    EXPECT_NEAR(result.anchor.x, Frames::GROUND_ANCHOR.x, 0.005f);
    EXPECT_NEAR(result.anchor.y, Frames::GROUND_ANCHOR.y, 0.005f);
    EXPECT_NE(result.line().find("ground anchor (88.00, 101.12) save 0"), std::string::npos) << result.line();
    ASSERT_EQ(atlas.get_size(), Vector2i(4048, 3850));
    for (int pose = 0; pose < Frames::PER_DIRECTION; ++pose) {
        const Vector2i o = Frames::cell_origin(Frames::index(0, pose));
        const Rect2i used = atlas.get_region({o.x, o.y, Frames::CELL.x, Frames::CELL.y}).get_used_rect();
        ASSERT_GT(used.size.x, 0) << pose;
        // A standing pose has its feet on the anchor row; the near sole reaches a few pixels below it.
        if (pose < Frames::DEATH_START) { EXPECT_NEAR(used.end().y, Frames::GROUND_ANCHOR.y + 4.0f, 4.0f) << pose; }
    }
    EXPECT_TRUE(cell_empty(atlas, Frames::index(1, 0)));
}

TEST_F(ZombieGlTest, AFigureLeavingItsCellStopsTheBakeAndKeepsTheOldFile) {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("qrv_zombie_atlas_" + std::to_string(::getpid()) + ".png");
    ASSERT_TRUE(write_atomically(path, std::string_view("old atlas")).ok());
    AtlasBake bake;
    // Narrow enough for a standing figure, too narrow for one lying along the view.
    bake.crop = {AtlasBake::RENDER_CROP.position.x + 50, AtlasBake::RENDER_CROP.position.y, 214,
                 AtlasBake::RENDER_CROP.size.y};
    const AtlasBake::Result result = bake.bake_to(*tree_, *renderer_, path);
    EXPECT_EQ(result.outcome, AtlasBake::Outcome::BLANK_OR_CLIPPED);
    EXPECT_EQ(result.exit_code(), 1);
    EXPECT_EQ(result.direction, 0);
    EXPECT_GE(result.pose, Frames::DEATH_START);
    EXPECT_EQ(result.line(), "Zombie frame is blank or clipped: frame " + std::to_string(result.pose) +
                                 ", direction 0");
    const FileBytes kept = read_file(path, 1 << 10);
    EXPECT_EQ(kept.text(), "old atlas");
    std::filesystem::remove(path);
}

TEST(ZombieAtlas, TheBuildsAtlasFillsEveryUsedCellAndLeavesTheRestEmpty) {
    Image atlas;
    const FileBytes bytes = read_file(Content::default_content_dir() / Frames::ATLAS, size_t(64) << 20);
    ASSERT_TRUE(bytes.ok()) << bytes.status.message;
    ASSERT_TRUE(atlas.load_png_from_buffer(bytes.bytes));
    ASSERT_EQ(atlas.get_size(), Vector2i(Frames::COLUMNS * Frames::CELL.x, Frames::ROWS * Frames::CELL.y));
    for (int cell = 0; cell < Frames::CELLS; ++cell)
        EXPECT_EQ(cell_empty(atlas, cell), cell >= Frames::USED_CELLS) << cell;
}

TEST_F(ZombieGlTest, AZombieOfEachDirectionStandsOnItsOrigin) {
    const Color ground = Color::html("#6b5e45");
    auto* screen = tree_->get_root()->make_child<SubViewport>("Screen");
    screen->set_size({200, 160});
    screen->set_update_mode(SubViewport::UpdateMode::ALWAYS);
    auto* mud = screen->make_child<ColorRect>();
    mud->set_size({200, 160});
    mud->set_color(ground);
    auto* zombie = screen->make_child<Zombie>();
    zombie->set_position({100, 120});
    zombie->set_physics_process(false);
    auto draw = [&] {
        renderer_->draw_frame(*tree_->get_root()->as_viewport());
        return screen->get_image();
    };
    zombie->shadow->set_visible(false);
    for (int direction = 0; direction < Frames::DIRECTIONS; ++direction) {
        zombie->facing = direction;
        zombie->set_frame(0);
        const Image image = draw();
        test::save_picture(image, "zombie_direction_" + std::to_string(direction));
        const test::Figure figure = test::measure_figure(image, ground, {0, 0, 200, 160});
        EXPECT_GT(figure.opaque, 300) << direction;
        // The soles reach a few pixels below the origin, as in the atlas cells.
        EXPECT_NEAR(figure.box.end().y, 123, 3) << direction;
        EXPECT_NEAR(figure.box.get_center().x, 100, 12) << direction;
    }
    // The soft shadow lies centred under the feet.
    zombie->shadow->set_visible(true);
    zombie->body->set_visible(false);
    const test::Figure shadow = test::measure_figure(draw(), ground, {0, 0, 200, 160}, 0.01f);
    EXPECT_GT(shadow.opaque, 100);
    EXPECT_NEAR(shadow.box.get_center().x, 100, 1.5f);
    EXPECT_NEAR(shadow.box.get_center().y, 119, 1.5f);
}

}  // namespace
}  // namespace qrv::zombies
