/*
 * Caches soldier models by path and shaders by id, so repeated requests share one object. The of
 * lookups find the cache for a node or tree, creating it on first use; model and shader then read
 * misses through content(), which settles where files come from.
 */
#include "game/models/soldier_assets.h"

#include "engine/core/log.h"
#include "engine/render3d/gltf_loader.h"
#include "engine/scene/game.h"
#include "engine/scene/node.h"
#include "engine/scene/scene_tree.h"
#include "game/shell/game_content.h"

namespace qrv::models {

SoldierAssets* SoldierAssets::of(const Node& node) {
    SceneTree* tree = node.get_tree();
    return tree ? &of(*tree) : nullptr;
}

SoldierAssets& SoldierAssets::of(SceneTree& tree) {
    Game* game = tree.game();
    // Without a game the tree owns the cache and game_ stays null, which later sends content() to
    // its own folder.
    if (!game) return tree.owned<SoldierAssets>();
    SoldierAssets* assets = game->service<SoldierAssets>();
    if (!assets) {
        assets = game->set_service(std::make_unique<SoldierAssets>());
        assets->game_ = game;
    }
    return *assets;
}

const Content* SoldierAssets::content() {
    // The game's one content (made with the packaged folder if the game has none yet).
    if (game_) return &shell::GameContent::install(*game_);
    if (!mounted_) {
        // Set before the attempt, so a folder that fails to open is not tried again. The Content
        // object exists either way, and callers can dereference the result.
        mounted_ = true;
        own_content_.emplace();
        const FileStatus status = own_content_->mount_folder(Content::default_content_dir());
        if (!status.ok()) log_warning("Model soldier: the content folder could not be opened: %s", status.message.c_str());
    }
    return &*own_content_;
}

ModelSceneRef SoldierAssets::read_model(const Content& content, std::string_view path) {
    GltfLoader::Result r = GltfLoader::load_from_content(content, path);
    if (r.ok()) return r.scene;
    log_warning("Model soldier: %.*s could not be read: %s", int(path.size()), path.data(), r.error.c_str());
    return nullptr;
}

ModelSceneRef SoldierAssets::model(std::string_view path) {
    if (auto it = models_.find(path); it != models_.end()) return it->second;
    ModelSceneRef scene = read_model(*content(), path);
    // A failed read is stored as null too, so later requests return null without touching the file
    // or repeating the warning.
    models_.emplace(std::string(path), scene);
    return scene;
}

std::shared_ptr<Shader> SoldierAssets::shader(std::string_view id) {
    if (auto it = shaders_.find(id); it != shaders_.end()) return it->second;
    std::shared_ptr<Shader> shader = Shader::load_from_content(*content(), id);
    if (!shader) log_warning("Model soldier: the shader %.*s could not be read", int(id.size()), id.data());
    shaders_.emplace(std::string(id), shader);
    return shader;
}

}  // namespace qrv::models
