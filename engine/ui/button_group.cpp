/*
 * Keeps members as object ids and looks them up in ObjectDB on each use, so a button freed while
 * still listed is skipped, not dereferenced.
 */
#include "engine/ui/button_group.h"

#include <algorithm>

#include "engine/ui/base_button.h"

namespace qrv {

BaseButton* ButtonGroup::get_pressed_button() const {
    for (ObjectId id : buttons_)
        if (auto* b = ObjectDB::get_as<BaseButton>(id); b && b->is_pressed()) return b;
    return nullptr;
}

std::vector<BaseButton*> ButtonGroup::get_buttons() const {
    std::vector<BaseButton*> out;
    for (ObjectId id : buttons_)
        if (auto* b = ObjectDB::get_as<BaseButton>(id)) out.push_back(b);
    return out;
}

void ButtonGroup::add(BaseButton* b) {
    const ObjectId id = b->get_instance_id();
    // Joining also clears out ids of freed objects; adding a member twice leaves one entry.
    std::erase_if(buttons_, [](ObjectId i) { return !ObjectDB::get(i); });
    if (std::find(buttons_.begin(), buttons_.end(), id) == buttons_.end()) buttons_.push_back(id);
}

void ButtonGroup::remove(BaseButton* b) {
    std::erase(buttons_, b->get_instance_id());
}

}  // namespace qrv
