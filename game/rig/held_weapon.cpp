/*
 * Keeps a held weapon on the hand and turns it away from the floor and walls. The constructor
 * records the weapon's pose relative to the hand and reduces its picture to an outline around the
 * grip. On each follow call that pose is rebuilt from the hand's current transform, find_angle
 * tries turns about the grip and has penetration measure each one, and the weapon bone is placed
 * at the chosen turn. Bones are kept by id and looked up on every follow, which does nothing when
 * either lookup gives null.
 */
#include "game/rig/held_weapon.h"

#include <algorithm>
#include <cmath>

#include "engine/core/geometry2d.h"
#include "engine/render/image_texture.h"
#include "engine/render/sprite2d.h"
#include "game/rig/bone.h"

namespace qrv::rig {

namespace {

// Corners of each pixel row's opaque span of the weapon picture, in the picture node's local space.
std::vector<Vector2> picture_corners(const Sprite2D& picture) {
    std::vector<Vector2> out;
    const auto* texture = dynamic_cast<const ImageTexture*>(picture.get_texture().get());
    if (!texture) return out;
    const Image& image = texture->get_image();
    Rect2i used(0, 0, image.get_width(), image.get_height());
    if (picture.is_region_enabled()) {
        const Rect2 r = picture.get_region_rect();
        used = Rect2i(int(r.position.x), int(r.position.y), int(r.size.x), int(r.size.y));
    }
    const Rect2 rect = picture.get_rect();
    const Vector2 texel = used.size.x > 0 && used.size.y > 0
                              ? Vector2(rect.size.x / float(used.size.x), rect.size.y / float(used.size.y))
                              : Vector2(1, 1);
    // Only the leftmost and rightmost opaque pixels of a row matter: gaps between them lie inside
    // the convex hull anyway.
    for (int y = 0; y < used.size.y; ++y) {
        int left = -1, right = -1;
        for (int x = 0; x < used.size.x; ++x) {
            const int px = used.position.x + x, py = used.position.y + y;
            if (px < 0 || py < 0 || px >= image.get_width() || py >= image.get_height()) continue;
            if (image.get_pixel(px, py).a <= 0.0f) continue;
            if (left < 0) left = x;
            right = x;
        }
        if (left < 0) continue;
        // A pixel covers a cell, so the far edges are one further: opaque columns 3 to 5 in row 2
        // give x 3 and 6, y 2 and 3.
        for (float row : {float(y), float(y + 1)})
            for (float col : {float(left), float(right + 1)}) {
                // Flipping mirrors the edge, not the pixel index: in a region 10 wide, edge 3
                // moves to 7.
                float u = picture.is_flipped_h() ? float(used.size.x) - col : col;
                out.push_back(rect.position + Vector2(u * texel.x, row * texel.y));
            }
    }
    return out;
}

}  // namespace

HeldWeapon::HeldWeapon(Bone& weapon, Bone& hand, Vector2 weapon_grip_point, Vector2 hand_grip_point)
    : weapon_grip(weapon_grip_point), hand_grip(hand_grip_point) {
    weapon_ = weapon.get_instance_id();
    hand_ = hand.get_instance_id();
    // The hand's inverse times the weapon's transform, so that multiplying by any later hand
    // transform carries the weapon along in the same hold.
    held_pose = hand.get_global_transform().affine_inverse() * weapon.get_global_transform();
    Sprite2D* picture = weapon.get_child_count() > 0 ? dynamic_cast<Sprite2D*>(weapon.get_child(0)) : nullptr;
    if (!picture) return;
    std::vector<Vector2> corners;
    for (Vector2 c : picture_corners(*picture))
        corners.push_back(picture->get_transform().xform(c) - weapon_grip);
    outline = corners.size() < 3 ? corners : Geometry2D::convex_hull(corners);
}

HeldWeapon::Penetration HeldWeapon::penetration(const Transform2D& pose, Vector2 pivot, float angle,
                                                const Rect2& bounds) const {
    // Starting far below zero lets the result stay negative as a margin when nothing touches; an
    // empty outline therefore counts as clear.
    Penetration p{-1e9f, -1e9f};
    const float left = bounds.position.x, right = bounds.position.x + bounds.size.x;
    const float bottom = bounds.position.y + bounds.size.y;
    for (Vector2 q : outline) {
        // Outline points are relative to the grip, so only the basis is applied and the grip
        // itself stays on the pivot at every angle.
        const Vector2 w = pivot + pose.basis_xform(q).rotated(angle);
        p.floor = std::max(p.floor, w.y - bottom);
        p.wall = std::max({p.wall, left - w.x, w.x - right});
    }
    return p;
}

float HeldWeapon::find_angle(const Transform2D& pose, Vector2 pivot, const Rect2& bounds) const {
    if (outline.empty() || penetration(pose, pivot, 0.0f, bounds).clear()) return 0.0f;
    Penetration best = penetration(pose, pivot, 0.0f, bounds);
    float best_angle = 0.0f;
    // Steps of 5 degrees fan out to 180 on both sides, so the first clear one is the smallest on
    // this grid; at equal size the negative turn wins.
    for (int step = 1; step <= 36; ++step)
        for (float sign : {-1.0f, 1.0f}) {
            const float angle = sign * float(step) * ANGLE_STEP;
            const Penetration p = penetration(pose, pivot, angle, bounds);
            if (p.clear()) {
                // Between the previous (blocked) step and this clear one, keeping the clear end.
                float blocked = sign * float(step - 1) * ANGLE_STEP, clear = angle;
                // Six halvings shrink the 5 degree gap to about 0.08 degrees.
                for (int i = 0; i < REFINE_HALVINGS; ++i) {
                    const float mid = (blocked + clear) * 0.5f;
                    if (penetration(pose, pivot, mid, bounds).clear())
                        clear = mid;
                    else
                        blocked = mid;
                }
                return clear;
            }
            // With no clear angle at all, the least floor depth wins and wall depth only breaks
            // ties.
            if (p.floor < best.floor || (p.floor == best.floor && p.wall < best.wall)) {
                best = p;
                best_angle = angle;
            }
        }
    return best_angle;
}

void HeldWeapon::follow(const Rect2& bounds) {
    Bone* weapon = ObjectDB::get_as<Bone>(weapon_);
    Bone* hand = ObjectDB::get_as<Bone>(hand_);
    if (!weapon || !hand) return;
    const Transform2D hand_pose = hand->get_global_transform();
    const Transform2D pose = hand_pose * held_pose;
    const Vector2 pivot = hand_pose.xform(hand_grip);
    extra_ = find_angle(pose, pivot, bounds);
    Transform2D turned = pose.rotated(extra_);
    // The origin is replaced so that the weapon's grip lands exactly on the hand's grip point,
    // matching the pivot used in the search.
    turned.origin = pivot - turned.basis_xform(weapon_grip);
    weapon->set_global_transform(turned);
}

}  // namespace qrv::rig
