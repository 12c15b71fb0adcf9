#include "game/combat/combat_shaders.h"

#include "engine/core/log.h"
#include "engine/io/content.h"
#include "engine/render/shader.h"
#include "engine/scene/node.h"
#include "game/shell/game_content.h"

namespace qrv::combat {

std::shared_ptr<Shader> load_combat_shader(const Node& node, std::string_view id) {
    const Content* content = shell::GameContent::of(node);
    if (!content) {
        log_warning("Shader %.*s: %s is in no game to read it from", int(id.size()), id.data(),
                    node.get_name().c_str());
        return nullptr;
    }
    return Shader::load_from_content(*content, id);
}

}  // namespace qrv::combat
