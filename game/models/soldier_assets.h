#pragma once
// What every model soldier of one game reads once: the soldier models and their shaders, read
// through the game's content (or the packaged content folder when the game has none). A service of
// the game (of the tree, outside a game), so two games in one process share nothing.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/io/content.h"
#include "engine/render/shader.h"
#include "engine/render3d/model_scene.h"

namespace qrv {
class Game;
class Node;
class SceneTree;
}  // namespace qrv

namespace qrv::models {

class SoldierAssets {
  public:
    // The node's game's (made on first use); null for a node outside a tree.
    static SoldierAssets* of(const Node& node);
    static SoldierAssets& of(SceneTree& tree);

    // Null, with a warning the first time, when the file cannot be read.
    ModelSceneRef model(std::string_view path);
    std::shared_ptr<Shader> shader(std::string_view id);

    // A model read without any cache, for a soldier outside a tree.
    static ModelSceneRef read_model(const Content& content, std::string_view path);

  private:
    const Content* content();

    Game* game_ = nullptr;
    std::optional<Content> own_content_;
    bool mounted_ = false;
    std::map<std::string, ModelSceneRef, std::less<>> models_;
    std::map<std::string, std::shared_ptr<Shader>, std::less<>> shaders_;
};

}  // namespace qrv::models
