#pragma once
// The game's one content: a Content in the Game's service slots, with the game packs mounted over
// the packaged folder. Every reader of pictures, sounds and shaders goes through it, so a pack
// replaces a file for all of them and no reader mounts a folder of its own. A tree with no Game (a
// test's bare tree) holds one Content of its own instead.
#include <filesystem>

namespace qrv {
class Content;
class Game;
class Node;
class SceneTree;
}  // namespace qrv

namespace qrv::shell {

class GameContent {
  public:
    GameContent() = delete;

    // The game's content, made now with `folder` (empty: Content::default_content_dir()) mounted
    // when the game has none yet; a folder that cannot be opened is logged and every read fails.
    static Content& install(Game& game, const std::filesystem::path& folder = {});
    // The content of the tree's game (made with the packaged folder on first use), or the tree's own.
    static Content& of(SceneTree& tree);
    // Null for a node in no tree.
    static Content* of(const Node& node);
};

}  // namespace qrv::shell
