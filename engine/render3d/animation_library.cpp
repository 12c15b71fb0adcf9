/*
 * Keeps clips in a map ordered by name and hands out shared references to them.
 */
#include "engine/render3d/animation_library.h"

namespace qrv {

bool AnimationLibrary::add_animation(std::string_view name, Animation3DRef animation) {
    // Slash and colon are refused because the player splits "lib/clip" at the slash. Reusing a
    // name replaces its clip.
    if (name.empty() || !animation || name.find_first_of("/:") != std::string_view::npos) return false;
    animations_[std::string(name)] = std::move(animation);
    return true;
}

void AnimationLibrary::remove_animation(std::string_view name) {
    // The map's transparent comparator lets find() take a string_view without building a string.
    auto it = animations_.find(name);
    if (it != animations_.end()) animations_.erase(it);
}

bool AnimationLibrary::has_animation(std::string_view name) const {
    return animations_.find(name) != animations_.end();
}

Animation3DRef AnimationLibrary::get_animation(std::string_view name) const {
    auto it = animations_.find(name);
    return it == animations_.end() ? nullptr : it->second;
}

std::vector<std::string> AnimationLibrary::get_animation_list() const {
    std::vector<std::string> out;
    for (const auto& [name, a] : animations_) out.push_back(name);
    return out;
}

}  // namespace qrv
