/*
 * Finds or makes the Content that readers share. The lookups by node and by tree both end in the
 * tree's game, whose slot is filled on first need, or in a holder owned by the tree when it has no
 * game.
 */
#include "game/shell/game_content.h"

#include <memory>

#include "engine/core/log.h"
#include "engine/io/content.h"
#include "engine/scene/game.h"
#include "engine/scene/node.h"
#include "engine/scene/scene_tree.h"

namespace qrv::shell {

namespace {

void mount(Content& content, const std::filesystem::path& folder) {
    const std::filesystem::path where = folder.empty() ? Content::default_content_dir() : folder;
    FileStatus mounted = content.mount_folder(where);
    if (!mounted.ok())
        log_warning("Content folder %s could not be opened: %s", where.string().c_str(), mounted.message.c_str());
}

// The content of a tree that belongs to no game.
struct TreeContent {
    TreeContent() { mount(content, {}); }
    Content content;
};

}  // namespace

Content& GameContent::install(Game& game, const std::filesystem::path& folder) {
    // A content already held is returned as it is and `folder` is ignored, so a caller with its
    // own folder must come before the first of() call.
    if (Content* held = game.service<Content>()) return *held;
    Content* made = game.set_service(std::make_unique<Content>());
    mount(*made, folder);
    return *made;
}

Content& GameContent::of(SceneTree& tree) {
    if (Game* game = tree.game()) return install(*game);
    return tree.owned<TreeContent>().content;
}

Content* GameContent::of(const Node& node) {
    SceneTree* tree = node.get_tree();
    return tree ? &of(*tree) : nullptr;
}

}  // namespace qrv::shell
