/*
 * Looks clips up by a linear search over one vector, which keeps insertion order and relies on set
 * to hold a single entry per id.
 */
#include "game/rig/clip_library.h"

#include <algorithm>

namespace qrv::rig {

const RigClip* ClipLibrary::find(std::string_view id) const {
    for (const Entry& e : entries_)
        if (e.first == id) return &e.second;
    return nullptr;
}

RigClip* ClipLibrary::find(std::string_view id) {
    for (Entry& e : entries_)
        if (e.first == id) return &e.second;
    return nullptr;
}

// Replacing keeps the entry's place in the order. Adding may reallocate the vector, which
// invalidates pointers got from find.
void ClipLibrary::set(std::string_view id, RigClip clip) {
    if (RigClip* held = find(id)) {
        *held = std::move(clip);
        return;
    }
    entries_.emplace_back(std::string(id), std::move(clip));
}

// Returns false when the id is absent. Later entries move down one place.
bool ClipLibrary::erase(std::string_view id) {
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.first == id; });
    if (it == entries_.end()) return false;
    entries_.erase(it);
    return true;
}

std::vector<std::string> ClipLibrary::ids() const {
    std::vector<std::string> out;
    for (const Entry& e : entries_)
        out.push_back(e.first);
    return out;
}

}  // namespace qrv::rig
