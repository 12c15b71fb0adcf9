#include "game/combat/combat_shaders.h"

#include "engine/core/log.h"
#include "engine/io/content.h"
#include "engine/render/shader.h"

namespace qrv::combat {

std::shared_ptr<Shader> load_combat_shader(std::string_view id) {
    Content content;
    FileStatus status = content.mount_folder(Content::default_content_dir());
    if (!status.ok()) {
        log_warning("Shader %.*s: content folder could not be opened: %s", int(id.size()), id.data(),
                    status.message.c_str());
        return nullptr;
    }
    return Shader::load_from_content(content, id);
}

}  // namespace qrv::combat
