#pragma once
// The rule book of the two battle throws: the grenade thrown overhand toward any point and the
// medkit thrown underhand to a point near the feet. Which clip plays, when the item leaves the hand
// and when the thrower is free again (in clip seconds, which run ANIMATION_SPEED times faster than
// real time), where on the fighter's art the item is released and at what angle, where an underhand
// throw may land, how high each flight arcs, and which picture the flying item shows.
//
// A thrower starts its clock at 0, advances it by frame time x ANIMATION_SPEED every physics step,
// releases the item in the step in which the clock first reaches release_time and ends the throw
// when it reaches recovery_time.
#include <filesystem>
#include <string>
#include <string_view>

#include "engine/core/vector2.h"
#include "game/rig/catalog.h"

namespace qrv::rig {

class BattleThrow {
  public:
    BattleThrow() = delete;

    // The ground point under the fighter's feet in sheet frame space (3 px below the feet point the
    // clips put the rig's root on); release offsets are measured from it.
    static constexpr Vector2 ART_ORIGIN{56, 93};
    static constexpr double ANIMATION_SPEED = 1.7;
    // The reach of an underhand throw, in layout units.
    static constexpr float MAX_SHORT_DISTANCE = 64.0f;
    // Apex heights of the flights, in world pixels.
    static constexpr float HIGH_ARC = 52.0f;
    static constexpr float SHORT_ARC = 10.0f;
    static constexpr double OVERHAND_RECOVERY = 0.9;
    static constexpr double UNDERHAND_RECOVERY = 0.72;

    // The picture of a flying item: its texture's path, its grip anchor in picture pixels (saved
    // overrides applied) and its picture pixels per art pixel.
    struct ProjectileArt {
        std::string texture;
        Vector2 grip;
        float density = 1.0f;
        bool operator==(const ProjectileArt&) const = default;
    };

    static std::string_view clip(bool underfoot);
    static double release_time(bool underfoot);
    static double recovery_time(bool underfoot);
    // Where the near hand holds the item at release, in frame pixels from ART_ORIGIN, facing right.
    static Vector2 release_offset(bool underfoot);
    // The item's angle at release, in radians.
    static float release_rotation(bool underfoot);
    // The release point in the world: feet + release offset with x mirrored for a fighter facing
    // left (facing < 0), scaled by the fighter's art scale.
    static Vector2 release_point(Vector2 feet, float facing, float art_scale, bool underfoot);
    // The world point where the item comes down: the target overhand; underhand the target with the
    // distance from the feet cut to MAX_SHORT_DISTANCE on the layout. A target on the feet lands on
    // the feet.
    static Vector2 landing(Vector2 feet, Vector2 target, bool underfoot);
    static float arc_height(bool underfoot);
    // Height of the flight above its straight line at progress 0..1.
    static float arc_lift(float progress, bool underfoot);
    // How far the item turns in flight from its release rotation, in radians, facing right (one
    // full turn overhand, 0.55 of a half turn underhand); mirrored by the throw side.
    static float flight_spin(bool underfoot);
    static std::string_view item_id(bool medkit);
    static ProjectileArt projectile_art(RigPictures& pictures, bool medkit,
                                        const std::filesystem::path& anchors = Catalog::storage_path());

    // The clock after one step of `delta` real seconds.
    static double advance(double clock, double delta) { return clock + delta * ANIMATION_SPEED; }
    // True in the one step whose clock moved from `before` to `after` across the release.
    static bool releases(double before, double after, bool underfoot) {
        return before < release_time(underfoot) && after >= release_time(underfoot);
    }
    static bool recovered(double clock, bool underfoot) { return clock >= recovery_time(underfoot); }
};

}  // namespace qrv::rig
