#include "game/flanders/flanders_shaders.h"

#include "engine/render/shader.h"
#include "engine/scene/node.h"
#include "engine/scene/scene_tree.h"
#include "game/combat/combat_shaders.h"

namespace qrv::flanders {

std::shared_ptr<Shader> FlandersShaders::get(const Node& near, std::string_view id) {
    SceneTree* tree = near.get_tree();
    if (!tree) return combat::load_combat_shader(near, id);
    FlandersShaders& store = tree->owned<FlandersShaders>();
    auto it = store.loaded_.find(id);
    if (it != store.loaded_.end()) return it->second;
    std::shared_ptr<Shader> shader = combat::load_combat_shader(near, id);
    // A failed read is kept too: the warning is logged once and the ground draws unshaded.
    store.loaded_.emplace(std::string(id), shader);
    return shader;
}

}  // namespace qrv::flanders
