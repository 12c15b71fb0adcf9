/*
 * Keeps a small list of named 2D points, at most one per kind as long as entries come in through
 * `set`. Known kinds stay in the fixed order of the table below, and other names follow them in
 * the order they were added. Lookups are linear and report a missing kind as empty, or as the
 * caller's fallback.
 */
#include "game/rig/anchor_points.h"

#include <array>

namespace qrv::rig {

namespace {
constexpr std::array<std::string_view, 4> KIND_ORDER = {"grip", "support", "muzzle", "ejection"};
}

int AnchorPoints::kind_rank(std::string_view kind) {
    for (size_t i = 0; i < KIND_ORDER.size(); ++i)
        if (KIND_ORDER[i] == kind) return int(i);
    return -1;
}

const AnchorPoints::Entry* AnchorPoints::find(std::string_view kind) const {
    for (const Entry& e : entries_)
        if (e.kind == kind) return &e;
    return nullptr;
}

std::optional<Vector2> AnchorPoints::get(std::string_view kind) const {
    const Entry* e = find(kind);
    if (!e) return std::nullopt;
    return e->point;
}

Vector2 AnchorPoints::get_or(std::string_view kind, Vector2 fallback) const {
    const Entry* e = find(kind);
    return e ? e->point : fallback;
}

void AnchorPoints::set(std::string_view kind, Vector2 point) {
    for (Entry& e : entries_)
        if (e.kind == kind) {
            // Replacing a point keeps its place in the order.
            e.point = point;
            return;
        }
    // Known kinds sort by rank; unknown ones (rank -1) stay behind every known kind.
    int rank = kind_rank(kind);
    auto it = entries_.begin();
    if (rank >= 0) {
        // Stops at the first entry that is unknown or ranks higher: adding "support" (1) to "grip"
        // (0) and "muzzle" (2) puts it between them.
        while (it != entries_.end()) {
            int r = kind_rank(it->kind);
            if (r < 0 || r > rank) break;
            ++it;
        }
    } else {
        it = entries_.end();
    }
    entries_.insert(it, Entry{std::string(kind), point});
}

bool AnchorPoints::erase(std::string_view kind) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it)
        if (it->kind == kind) {
            entries_.erase(it);
            return true;
        }
    return false;
}

}  // namespace qrv::rig
