#pragma once
// A clip library: rig clips by id, in the order they were added (the editors list them so).
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/rig/rig_clip.h"

namespace qrv::rig {

class ClipLibrary {
  public:
    using Entry = std::pair<std::string, RigClip>;

    bool has(std::string_view id) const { return find(id) != nullptr; }
    const RigClip* find(std::string_view id) const;
    RigClip* find(std::string_view id);
    // Replaces the clip of that id, or adds it at the end.
    void set(std::string_view id, RigClip clip);
    bool erase(std::string_view id);
    std::vector<std::string> ids() const;

    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }
    auto begin() { return entries_.begin(); }
    auto end() { return entries_.end(); }
    bool operator==(const ClipLibrary&) const = default;

  private:
    std::vector<Entry> entries_;
};

}  // namespace qrv::rig
