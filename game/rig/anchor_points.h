#pragma once
// The anchor points of one picture of a held item, by anchor kind ("grip", "support", "muzzle",
// "ejection"), always kept in that kind order so every list of anchors reads the same way.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/vector2.h"

namespace qrv::rig {

class AnchorPoints {
  public:
    struct Entry {
        std::string kind;
        Vector2 point;
        bool operator==(const Entry&) const = default;
    };

    bool has(std::string_view kind) const { return find(kind) != nullptr; }
    std::optional<Vector2> get(std::string_view kind) const;
    Vector2 get_or(std::string_view kind, Vector2 fallback) const;
    // Replaces the point of a kind already held; a new kind goes to its place in the kind order
    // (kinds outside it after the known ones, in the order they came).
    void set(std::string_view kind, Vector2 point);
    bool erase(std::string_view kind);

    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    const std::vector<Entry>& entries() const { return entries_; }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }
    bool operator==(const AnchorPoints&) const = default;

    // Position of a kind in the fixed kind order, -1 for any other text.
    static int kind_rank(std::string_view kind);

  private:
    const Entry* find(std::string_view kind) const;

    std::vector<Entry> entries_;
};

}  // namespace qrv::rig
