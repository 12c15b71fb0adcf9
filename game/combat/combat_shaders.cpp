#include "game/combat/combat_shaders.h"

#include "engine/core/log.h"
#include "engine/io/content.h"
#include "engine/render/shader.h"
#include "engine/scene/node.h"
#include "game/shell/game_content.h"

namespace qrv::combat {

std::shared_ptr<Shader> load_combat_shader(const Node& node, std::string_view id) {
    if (const Content* content = shell::GameContent::of(node)) return Shader::load_from_content(*content, id);
    // A node in no tree belongs to no game yet (a scene still being built): the packaged folder.
    Content packaged;
    FileStatus status = packaged.mount_folder(Content::default_content_dir());
    if (!status.ok()) {
        log_warning("Shader %.*s: content folder could not be opened: %s", int(id.size()), id.data(),
                    status.message.c_str());
        return nullptr;
    }
    return Shader::load_from_content(packaged, id);
}

}  // namespace qrv::combat
