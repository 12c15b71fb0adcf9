/*
 * Builds a plain page once, when the node becomes ready: a title and one focused button that
 * changes the scene to the menu.
 */
#include "game/shell/screens/sandbox_page.h"

#include "engine/scene/scene_tree.h"
#include "engine/ui/box_container.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/project_theme.h"
#include "game/shell/scene_ids.h"

namespace qrv::shell {

void SandboxPage::_ready() {
    // Without this, a repeated _ready would add a second box with its own title and button.
    if (built_) return;
    built_ = true;
    ProjectTheme::dress_page(*this);
    auto* box = add_child(std::make_unique<BoxContainer>(true, "Box"));
    box->set_anchors_and_offsets_preset(PRESET_FULL_RECT);
    box->set_offset(SIDE_LEFT, 24);
    box->set_offset(SIDE_TOP, 24);
    box->add_theme_constant_override("separation", 16);
    auto* title = box->add_child(std::make_unique<Label>("Редактор/Песочница"));
    title->set_theme_type_variation("TitleLabel");
    auto* back = box->add_child(std::make_unique<Button>("В меню"));
    back->set_name("Back");
    back->set_custom_minimum_size({160, 44});
    back->set_h_size_flags(SIZE_SHRINK_BEGIN);
    // The tree is looked up at the press, and without one the press does nothing.
    back->pressed.connect(this, [this] {
        if (SceneTree* tree = get_tree()) tree->change_scene(scene_ids::MENU);
    });
    back->grab_focus();
}

}  // namespace qrv::shell
