#pragma once
// The weapon points ("muzzle", "ejection", "grip", "support") of a soldier drawn from the flat sprite
// sheets, per sheet frame, for the four weapons that have such sheets. Each row fixes where the muzzle
// is drawn in that frame and the barrel's angle; the other anchors (and a saved correction of the
// muzzle) sit relative to it along the drawn barrel. The anchors are read once, when the mount is made.
#include <array>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

#include "engine/core/vector2.h"
#include "game/rig/anchor_points.h"
#include "game/rig/catalog.h"
#include "game/rig/weapon_view.h"

namespace qrv::rig {

class RigPictures;

class SpriteMount {
  public:
    // The feet in a 128 x 128 sheet frame.
    static constexpr Vector2 ACTOR_ORIGIN{56, 93};

    // The muzzle's position in one sheet frame and the barrel's angle (degrees, clockwise on screen).
    struct Row {
        Vector2 muzzle;
        float barrel;
    };
    struct Mount {
        std::string_view weapon_id;
        const WeaponView* view;
        std::span<const Row> frames;
    };
    static constexpr std::array<Row, 4> ENFIELD_ROWS = {{{{94, 64}, 0}, {{91, 51}, -24}, {{79, 58}, -38}, {{82, 69}, -17}}};
    static constexpr std::array<Row, 4> MAUSER_ROWS = {{{{93, 64}, 0}, {{90, 51}, -25}, {{78, 58}, -37}, {{82, 69}, -17}}};
    static constexpr std::array<Row, 1> LEWIS_ROWS = {{{{94, 73}, 0}}};
    static constexpr std::array<Row, 1> MG08_ROWS = {{{{99, 75}, 0}}};
    static constexpr std::array<Mount, 4> MOUNTS = {{
        {"enfield", &Catalog::ENFIELD_PROFILE, ENFIELD_ROWS},
        {"mauser", &Catalog::MAUSER_PROFILE, MAUSER_ROWS},
        {"lewis", &Catalog::LEWIS_PROFILE, LEWIS_ROWS},
        {"mg08", &Catalog::MG08_PROFILE, MG08_ROWS},
    }};

    // One of "enfield", "mauser", "lewis", "mg08"; any other id gives an empty mount (every point is
    // the origin) and a warning.
    SpriteMount(RigPictures& pictures, std::string_view weapon_id,
                const std::filesystem::path& anchors = Catalog::storage_path());

    // World position of that weapon point for a soldier standing at `origin`, facing +1 (right) or -1,
    // drawn at `art_scale`. The frame is clamped to the weapon's rows.
    Vector2 point(std::string_view id, int frame, Vector2 origin, float facing, float art_scale) const;

    bool is_empty() const { return frames.empty(); }

    AnchorPoints points;
    Vector2 default_muzzle;
    std::vector<Row> frames;
};

}  // namespace qrv::rig
