/*
 * Copies the matching weapon's frame rows and anchor points when constructed, then turns an anchor
 * into a world position for a given frame. An unknown id leaves the rows empty, which point checks
 * before it indexes them.
 */
#include "game/rig/sprite_mount.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"

namespace qrv::rig {

SpriteMount::SpriteMount(RigPictures& pictures, std::string_view weapon_id, const std::filesystem::path& anchors) {
    for (const Mount& m : MOUNTS) {
        if (m.weapon_id != weapon_id) continue;
        points = Catalog::points(pictures, m.weapon_id, *m.view, anchors);
        default_muzzle = Vector2(m.view->muzzle);
        frames.assign(m.frames.begin(), m.frames.end());
        return;
    }
    log_warning("No flat-sheet weapon mount for %.*s; its weapon points stay at the feet",
                int(weapon_id.size()), weapon_id.data());
}

Vector2 SpriteMount::point(std::string_view id, int frame, Vector2 origin, float facing, float art_scale) const {
    if (frames.empty()) return origin;
    const Row& row = frames[size_t(std::clamp(frame, 0, int(frames.size()) - 1))];
    // An id without an anchor falls back to the default muzzle, giving a delta of zero and so the
    // drawn muzzle itself.
    const Vector2 delta = points.get_or(id, default_muzzle) - default_muzzle;
    const Vector2 local =
        row.muzzle - ACTOR_ORIGIN + delta.rotated(row.barrel * 3.14159265358979323846f / 180.0f);
    // Facing mirrors x only. Enfield frame 0 with no delta gives (94, 64) - (56, 93) = (38, -29),
    // or (-38, -29) when facing left.
    return origin + Vector2(local.x * facing, local.y) * art_scale;
}

}  // namespace qrv::rig
