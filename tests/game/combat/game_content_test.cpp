// The readers of pictures, battle sounds and shaders read through the game's one content: what the
// game's content holds is found, and what only the packaged folder holds is not.
#include "game/shell/game_content.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/log_capture.h"
#include "engine/io/content.h"
#include "engine/render/image.h"
#include "engine/render/node2d.h"
#include "engine/render/shader.h"
#include "engine/scene/game.h"
#include "engine/scene/scene_tree.h"
#include "game/combat/battle_occlusion.h"
#include "game/combat/combat_shaders.h"
#include "game/combat/gun_effects.h"
#include "game/rig/rig_pictures.h"
#include "temp_dir.h"
#include "game/shell/project_theme.h"

namespace {

using namespace qrv;
namespace fs = std::filesystem;

constexpr const char* PACKAGED_PICTURE = "assets/qrv/uk/rifle/enfield_manual_parts.png";
constexpr const char* PACKAGED_SOUND = "assets/qrv/sfx/rifle_bolt.wav";

TEST(GameContent, EveryReaderGoesThroughTheGamesContent) {
    test::TempDir dir("game_content");
    const fs::path packaged = Content::default_content_dir();
    ASSERT_TRUE(fs::exists(packaged / PACKAGED_PICTURE));
    // The game's content: a picture the packaged folder holds in another size, a sound and a
    // shader only it holds.
    fs::create_directories(dir / "assets/qrv/uk/rifle");
    ASSERT_TRUE(Image(3, 5, Image::Format::RGBA8).save_png((dir / PACKAGED_PICTURE).string()));
    fs::create_directories(dir / "own");
    fs::copy_file(packaged / PACKAGED_SOUND, dir / "own/bolt.wav");
    std::ofstream(dir / "own/flat.frag") << "void fragment() { COLOR = vec4(1.0); }\n";

    LogCapture log;  // the effects' packaged pictures are missing here
    Game game;
    qrv::shell::ProjectTheme::install(game);
    shell::GameContent::install(game, dir.path());
    EXPECT_EQ(&shell::GameContent::install(game, packaged), &shell::GameContent::of(game.tree()))
        << "installed once";
    auto* level = game.tree().get_root()->make_child<Node2D>("Level");
    auto* effects = level->make_child<combat::GunEffects>();

    EXPECT_EQ(rig::RigPictures::of(game).size(PACKAGED_PICTURE), (Vector2i{3, 5}));
    EXPECT_NE(effects->sound("own/bolt.wav"), nullptr);
    EXPECT_EQ(effects->sound(PACKAGED_SOUND), nullptr) << "no folder of its own";
    EXPECT_NE(combat::load_combat_shader(*level, "own/flat"), nullptr);
    EXPECT_EQ(combat::load_combat_shader(*level, combat::BattleOcclusion::SHADER), nullptr);

    // Out of a tree no sound is read (nor remembered); a shader comes from the packaged folder.
    combat::GunEffects loose;
    EXPECT_EQ(loose.sound("own/bolt.wav"), nullptr);
    EXPECT_NE(combat::load_combat_shader(loose, combat::BattleOcclusion::SHADER), nullptr);
}

TEST(GameContent, ATreeWithoutAGameHoldsThePackagedContent) {
    SceneTree tree;
    Content& content = shell::GameContent::of(tree);
    EXPECT_EQ(&content, &shell::GameContent::of(tree));
    EXPECT_TRUE(content.exists(PACKAGED_PICTURE));
}

}  // namespace
