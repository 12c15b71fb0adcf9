/*
 * Keeps a map from scene ids to factory functions and builds a node tree from one on request.
 * Registering and replacing both refuse an empty id or factory, so a factory found by lookup can
 * be called without a further check. Building looks up the id, runs its factory with the game
 * object and gives an unnamed root a name taken from the id.
 */
#include "engine/scene/scene_registry.h"

#include "engine/core/log.h"
#include "engine/scene/node.h"

namespace qrv {

bool SceneRegistry::register_scene(std::string_view id, SceneFactory factory) {
    if (id.empty() || !factory) return false;
    if (has_scene(id)) {
        log_warning("Scene \"%.*s\" is registered twice; keeping the first", int(id.size()), id.data());
        return false;
    }
    factories_.emplace(std::string(id), std::move(factory));
    return true;
}

void SceneRegistry::set_scene(std::string_view id, SceneFactory factory) {
    if (id.empty() || !factory) return;
    auto it = factories_.find(id);
    if (it != factories_.end())
        it->second = std::move(factory);
    else
        factories_.emplace(std::string(id), std::move(factory));
}

bool SceneRegistry::unregister_scene(std::string_view id) {
    auto it = factories_.find(id);
    if (it == factories_.end()) return false;
    factories_.erase(it);
    return true;
}

bool SceneRegistry::has_scene(std::string_view id) const {
    return factories_.find(id) != factories_.end();
}

std::vector<std::string> SceneRegistry::get_scene_ids() const {
    std::vector<std::string> out;
    // The ordered map makes this list come out sorted by id, whatever the order of registration.
    for (const auto& kv : factories_)
        out.push_back(kv.first);
    return out;
}

std::unique_ptr<Node> SceneRegistry::instantiate(std::string_view id, Game& game) const {
    auto it = factories_.find(id);
    if (it == factories_.end()) return nullptr;
    // Copied: a factory may register scenes itself.
    SceneFactory factory = it->second;
    std::unique_ptr<Node> scene = factory(game);
    if (!scene) {
        log_warning("Scene \"%.*s\" could not be built", int(id.size()), id.data());
        return nullptr;
    }
    // A root still named after its class counts as unnamed: a plain "Node" built for "coop/menu"
    // becomes "menu".
    if (scene->get_name().empty() || scene->get_name() == scene->get_class()) scene->set_name(base_name(id));
    return scene;
}

std::string_view SceneRegistry::base_name(std::string_view id) {
    // Trailing slashes go first, so "dev/boot/" still gives "boot"; an id of slashes alone gives
    // an empty view. The result points into the caller's characters.
    while (!id.empty() && id.back() == '/')
        id.remove_suffix(1);
    size_t slash = id.rfind('/');
    return slash == std::string_view::npos ? id : id.substr(slash + 1);
}

}  // namespace qrv
