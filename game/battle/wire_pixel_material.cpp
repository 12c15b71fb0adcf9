/*
 * Hands out one material per game through the game's service store, building it on first request.
 */
#include "game/battle/wire_pixel_material.h"

#include "engine/render/shader_material.h"
#include "engine/scene/game.h"
#include "engine/scene/node.h"
#include "engine/scene/scene_tree.h"
#include "game/combat/combat_shaders.h"

namespace qrv::battle {

const std::shared_ptr<ShaderMaterial>& WirePixelMaterial::of(const Node& any) {
    // The result is a reference, so the null answer needs an object that outlives the call.
    static const std::shared_ptr<ShaderMaterial> none;
    SceneTree* tree = any.get_tree();
    Game* game = tree ? tree->game() : nullptr;
    if (!game) return none;
    WirePixelMaterial* held = game->service<WirePixelMaterial>();
    // The service is stored before the shader is loaded, so after a failed load later calls return
    // the null material without trying again.
    if (!held) {
        held = game->set_service(std::make_unique<WirePixelMaterial>());
        if (std::shared_ptr<Shader> shader = combat::load_combat_shader(any, SHADER_ID)) {
            held->material = ShaderMaterial::create(shader);
            held->material->set_shader_parameter("pixel_size", double(DEFAULT_PIXEL_SIZE));
            held->material->set_shader_parameter("pixel_strength", double(DEFAULT_STRENGTH));
        }
    }
    return held->material;
}

}  // namespace qrv::battle
