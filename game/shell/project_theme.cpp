/*
 * Keeps the project's look in the game's UiLook service and serves fonts and themes from it.
 * install() fills that service, and of() finds it again by going from a node to its tree and game,
 * which is why a node outside a tree gets null. font() loads the two weights lazily into a cache
 * that make_theme() also draws on. Pages go through create() instead, which needs no game and
 * passes no fonts.
 */
#include "game/shell/project_theme.h"

#include <string>

#include "engine/core/log.h"
#include "engine/io/content.h"
#include "engine/scene/game.h"
#include "engine/scene/node.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/color_rect.h"
#include "engine/ui/control.h"
#include "engine/ui/flat_theme.h"

namespace qrv::shell {

ProjectTheme& ProjectTheme::install(Game& game) {
    if (auto* held = dynamic_cast<ProjectTheme*>(game.service<UiLook>())) return *held;
    return *static_cast<ProjectTheme*>(game.set_service<UiLook>(std::make_unique<ProjectTheme>()));
}

const ProjectTheme* ProjectTheme::of(const Node& node) {
    SceneTree* tree = node.get_tree();
    Game* game = tree ? tree->game() : nullptr;
    return game ? dynamic_cast<const ProjectTheme*>(game->service<UiLook>()) : nullptr;
}

FontRef ProjectTheme::font_of(const Node& node, bool bold) {
    const ProjectTheme* look = of(node);
    return look ? look->font(bold) : nullptr;
}

FontRef ProjectTheme::font(bool bold) const {
    const int k = bold ? 1 : 0;
    if (tried_[k]) return fonts_[k];
    // Marked before loading, so a missing file is tried and warned about once; later calls return
    // the stored null.
    tried_[k] = true;
    const std::string path =
        (Content::default_content_dir() / (bold ? "fonts/PTS75F.ttf" : "fonts/PTS55F.ttf")).string();
    fonts_[k] = Font::load(path);
    if (!fonts_[k]) {
        log_warning("Could not load the default font %s", path.c_str());
        return nullptr;
    }
    const std::string symbols =
        (Content::default_content_dir() / (bold ? "fonts/DejaVuSans-Bold.ttf" : "fonts/DejaVuSans.ttf")).string();
    // A missing symbol font costs only the fallback glyphs: the text font is still returned.
    if (auto fallback = Font::load(symbols))
        (void)fonts_[k]->add_fallback(std::move(fallback));
    else
        log_warning("Could not load the symbol font %s", symbols.c_str());
    return fonts_[k];
}

ThemeRef ProjectTheme::make_theme() const {
    return FlatTheme::create(PALETTE, font(false), font(true), FONT_SIZE);
}

ThemeRef ProjectTheme::create() {
    return FlatTheme::create(PALETTE, nullptr, nullptr, FONT_SIZE);
}

void ProjectTheme::dress_page(Control& page) {
    page.set_theme(create());
    page.set_anchors_and_offsets_preset(Control::PRESET_FULL_RECT);
    // The page should still be empty here: the background lies behind only what is added after it.
    auto* background = page.add_child(std::make_unique<ColorRect>(BACKGROUND, "Background"));
    background->set_anchors_and_offsets_preset(Control::PRESET_FULL_RECT);
    background->set_mouse_filter(Control::MouseFilter::IGNORE);
}

}  // namespace qrv::shell
