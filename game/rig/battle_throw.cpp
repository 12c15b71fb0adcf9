/*
 * Answers every question about a throw from its arguments, holding no state of its own. clip()
 * picks the animation, and release time, offset and angle are all read from that same clip, so the
 * flying item can start where the hand leaves it.
 */
#include "game/rig/battle_throw.h"

#include <cmath>

#include "game/rig/attachment.h"
#include "game/rig/item_throw.h"
#include "game/rig/rifle.h"
#include "game/shell/core/arena.h"

namespace qrv::rig {

namespace {

constexpr float DEG = 3.14159265358979323846f / 180.0f;
constexpr float PI = 3.14159265358979323846f;

}  // namespace

std::string_view BattleThrow::clip(bool underfoot) {
    return underfoot ? ItemThrow::UNDERHAND : ItemThrow::OVERHAND;
}

double BattleThrow::release_time(bool underfoot) {
    return ItemThrow::release(clip(underfoot));
}

double BattleThrow::recovery_time(bool underfoot) {
    return underfoot ? UNDERHAND_RECOVERY : OVERHAND_RECOVERY;
}

Vector2 BattleThrow::release_offset(bool underfoot) {
    const HandSample& s = ItemThrow::release_sample(clip(underfoot));
    // The hand sample is relative to the arm point of the standing pose, so that point is added
    // before measuring from ART_ORIGIN.
    return Rifle::STANDING.points.value_or(ARM, Vector2()) + s.near_hand - ART_ORIGIN;
}

float BattleThrow::release_rotation(bool underfoot) {
    return ItemThrow::release_sample(clip(underfoot)).item_angle * DEG;
}

Vector2 BattleThrow::release_point(Vector2 feet, float facing, float art_scale, bool underfoot) {
    Vector2 offset = release_offset(underfoot);
    // Only x flips, and before scaling; a facing of 0 counts as right.
    if (facing < 0.0f) offset.x = -offset.x;
    return feet + offset * art_scale;
}

Vector2 BattleThrow::landing(Vector2 feet, Vector2 target, bool underfoot) {
    // A target that is not finite drops the item at the thrower's feet, for both throws.
    if (!target.is_finite()) return feet;
    if (!underfoot) return target;
    // The reach is measured on the layout, not in world pixels, so the cut point has to be
    // converted back.
    const Vector2 from = shell::Arena::to_layout(feet);
    const Vector2 to = shell::Arena::to_layout(target);
    const Vector2 line = to - from;
    const float distance = line.length();
    // Within reach (a target on the feet too, which has no direction to keep) it lands where aimed.
    if (!(distance > MAX_SHORT_DISTANCE)) return target;
    // A target 128 layout units away gives a factor of 0.5 and lands 64 units out in the same
    // direction.
    return shell::Arena::to_world(from + line * (MAX_SHORT_DISTANCE / distance));
}

float BattleThrow::arc_height(bool underfoot) {
    return underfoot ? SHORT_ARC : HIGH_ARC;
}

float BattleThrow::arc_lift(float progress, bool underfoot) {
    // Zero at both ends and highest halfway: an overhand flight lifts about 36.8 at progress 0.25
    // and 52 at 0.5.
    return std::sin(progress * PI) * arc_height(underfoot);
}

float BattleThrow::flight_spin(bool underfoot) {
    return underfoot ? 0.55f * PI : 2.0f * PI;
}

std::string_view BattleThrow::item_id(bool medkit) {
    return medkit ? "medkit" : "grenade";
}

BattleThrow::ProjectileArt BattleThrow::projectile_art(RigPictures& pictures, bool medkit,
                                                      const std::filesystem::path& anchors) {
    ProjectileArt art;
    const std::string_view id = item_id(medkit);
    WeaponView view = Attachment::profile(id);
    // Without a picture record the texture path stays empty and the density 1.
    if (view.empty()) return art;
    art.texture = std::string(view.texture);
    // The same saved grip that Attachment::fit() places in the hand.
    art.grip = Catalog::points(pictures, id, view, anchors).get_or("grip", Vector2(view.grip));
    art.density = Catalog::texels_per_pixel(view);
    return art;
}

}  // namespace qrv::rig
