/*
 * Turns hand-placed points in frame pixels into clip keys for the armed and the unarmed walk, and
 * dresses a rig to match. Each key starts as a WorldStance holding the torso points; place_leg
 * adds both legs, the weapon and forearms are set, and the finished stance is converted against
 * the rig's rest offsets. For the armed walk, attach_leg_parts pins one set of cut leg pieces per
 * key, and show_leg_frame then picks the set to display. The functions keep no state of their own,
 * so the caller holds the piece ids that link those two calls.
 */
#include "game/rig/march.h"

#include <cmath>

#include "engine/render/image_texture.h"
#include "engine/render/sprite2d.h"
#include "game/rig/parts.h"
#include "game/rig/rifle.h"
#include "game/rig/rig.h"
#include "game/rig/rig_pictures.h"
#include "game/rig/stances.h"

namespace qrv::rig {

namespace {

constexpr float DEG = 3.14159265358979323846f / 180.0f;

// Frame y grows downward, so subtracting lift raises the torso joints. Legs, weapon and angles are
// left for the caller to fill in.
WorldStance core(float lift) {
    WorldStance s;
    for (const auto& [j, p] : March::CORE)
        s.points.set(j, p - Vector2(0, lift));
    return s;
}

}  // namespace

// Letters outside the palette, '.' among them, give a fully transparent colour.
Color March::fist_color(char letter) {
    switch (letter) {
        case 'd':
            return Color::html("#121200");
        case 'm':
            return Color::html("#865d20");
        case 'L':
            return Color::html("#cb974d");
        case 'H':
            return Color::html("#f7dc7e");
        default:
            return Color(0, 0, 0, 0);
    }
}

// Turns three points into bone angles: the direction of each segment, less the direction it has at
// bone angle 0. For the armed far leg in frame 0, hip (54, 79) to knee (54, 84) points straight
// down, 90 degrees; less the axis 136 that gives a thigh angle of -46. The boot has no further
// point to aim at, so its angle is passed in.
void March::place_leg(JointMap<Vector2>& points, JointMap<float>& angles, Joint thigh, Joint shin, Joint boot,
                      Vector2 hip, Vector2 knee, Vector2 ankle, float boot_angle, float thigh_axis,
                      float shin_axis) {
    points.set(thigh, hip);
    points.set(shin, knee);
    points.set(boot, ankle);
    angles.set(thigh, (knee - hip).angle() / DEG - thigh_axis);
    angles.set(shin, (ankle - knee).angle() / DEG - shin_axis);
    angles.set(boot, boot_angle);
}

ClipKey March::make_pose(const PerJoint<Vector2>& rest, int frame, double time) {
    // Frames outside 0 to 2 take the nearest end, which keeps the table lookups below in range.
    const int f = std::clamp(frame, 0, FRAME_COUNT - 1);
    WorldStance s = core(0);
    const Leg& n = NEAR_LEG[size_t(f)];
    const Leg& r = FAR_LEG[size_t(f)];
    place_leg(s.points, s.angles, THIGH, SHIN, BOOT, n.hip, n.knee, n.ankle, n.boot, ARMED_AXES.near_thigh,
              ARMED_AXES.near_shin);
    place_leg(s.points, s.angles, REAR_THIGH, REAR_SHIN, REAR_BOOT, r.hip, r.knee, r.ankle, r.boot,
              ARMED_AXES.far_thigh, ARMED_AXES.far_shin);
    const Carry& c = CARRY[size_t(f)];
    s.angles.set(WEAPON, c.barrel);
    // The table gives the muzzle, but the bone is placed by its origin, so the muzzle anchor is
    // turned by the barrel angle and subtracted. At frame 1 the barrel angle is 0 and the origin
    // is simply (82.5, 72.5) minus the anchor.
    s.points.set(WEAPON, c.muzzle - Manual::rifle_anchor("muzzle").rotated(c.barrel * DEG));
    s.angles.set(FOREARM, c.forearms.x);
    s.angles.set(REAR_FOREARM, c.forearms.y);
    return Rifle::from_frame_space(rest, time, s, c.near_wrist, c.far_wrist);
}

ClipKey March::make_pose(const Rig& rig, int frame, double time) {
    return make_pose(rig.rest_offsets(), frame, time);
}

std::vector<ClipKey> March::keys(const PerJoint<Vector2>& rest) {
    std::vector<ClipKey> out;
    for (int f = 0; f < FRAME_COUNT; ++f)
        out.push_back(make_pose(rest, f, f * FRAME_SECONDS));
    // Repeating frame 0 closes the loop without a jump. DURATION must stay equal to FRAME_COUNT
    // times FRAME_SECONDS, or the last interval differs in length from the others.
    out.push_back(make_pose(rest, 0, DURATION));
    return out;
}

std::vector<ClipKey> March::keys(const Rig& rig) {
    return keys(rig.rest_offsets());
}

std::vector<ClipKey> March::unarmed_keys(const PerJoint<Vector2>& rest) {
    std::vector<ClipKey> out;
    for (int step = 0; step <= 4; ++step) {
        const int i = step % 4;
        // The body rises on steps 1 and 3. Step 4 wraps to index 0, so the closing key gets no
        // lift, like the first.
        const float lift = i % 2 == 1 ? UNARMED_LIFT : 0.0f;
        WorldStance s = core(lift);
        s.angles.set(WEAPON, 0);
        s.angles.set(SPINE, 4);
        s.angles.set(FOREARM, 0);
        s.angles.set(REAR_FOREARM, 0);
        s.points.set(WEAPON, UNARMED_WEAPON);
        const Step& n = UNARMED_NEAR[size_t(i)];
        const Step& r = UNARMED_FAR[size_t(i)];
        const Vector2 up(0, lift);
        // Only the hip rises with the body; knee and ankle stay as tabled, and the thigh angle
        // absorbs the difference. At step 1 the near hip is (58, 76.5) and the knee (58, 85), so
        // the thigh points at 90 degrees and its bone angle is 90 - 68 = 22.
        place_leg(s.points, s.angles, THIGH, SHIN, BOOT, UNARMED_NEAR_HIP - up, n.knee, n.ankle, n.boot,
                  UNARMED_AXES.near_thigh, UNARMED_AXES.near_shin);
        place_leg(s.points, s.angles, REAR_THIGH, REAR_SHIN, REAR_BOOT, UNARMED_FAR_HIP - up, r.knee, r.ankle,
                  r.boot, UNARMED_AXES.far_thigh, UNARMED_AXES.far_shin);
        out.push_back(Stances::frame(rest, step * UNARMED_STEP_SECONDS, Rifle::stance_to_atlas(s)));
    }
    return out;
}

std::vector<ClipKey> March::unarmed_keys(const Rig& rig) {
    return unarmed_keys(rig.rest_offsets());
}

Image March::free_hand_image(const Image& atlas) {
    Image patch(FOREARM_REGION.size.x, FOREARM_REGION.size.y, Image::Format::RGBA8);
    patch.blit_rect(atlas, FOREARM_REGION, Vector2i(0, 0));
    // The five fist columns land on x 7 to 11, the right end of the 12-pixel patch. Transparent
    // letters are written too, so they clear the atlas pixels beneath them.
    for (int y = 0; y < int(FREE_FIST.size()); ++y)
        for (int x = 0; x < int(FREE_FIST[size_t(y)].size()); ++x)
            patch.set_pixel(7 + x, y, fist_color(FREE_FIST[size_t(y)][size_t(x)]));
    return patch;
}

void March::fit_free_hand(Rig& rig, int depth, std::string_view atlas) {
    if (!rig.uses_manual_parts) return;
    Bone* bone = rig.joint(REAR_FOREARM);
    if (!bone) return;
    std::vector<Sprite2D*> sprites;
    for (int i = 0; i < bone->get_child_count(); ++i)
        if (auto* s = dynamic_cast<Sprite2D*>(bone->get_child(i))) sprites.push_back(s);
    // The first two sprites under the bone are taken as sleeve and glove, so child order matters
    // here.
    if (sprites.size() < 2) return;
    Sprite2D* sleeve = sprites[0];
    Sprite2D* glove = sprites[1];
    sleeve->hide();
    glove->set_texture(ImageTexture::create_from_image(free_hand_image(*rig.pictures().image(atlas))));
    // The glove now has a texture of its own, so a region meant for the atlas must not apply. With
    // centring off, its position is the patch's top left corner.
    glove->set_region_enabled(false);
    glove->set_centered(false);
    glove->set_flip_h(false);
    glove->set_rotation(0);
    glove->set_position(FOREARM_CORNER);
    glove->set_z_index(depth);
    glove->show();
}

std::vector<std::vector<ObjectId>> March::attach_leg_parts(Rig& rig, const std::vector<ClipKey>& keys,
                                                           const Image& sheet, bool hide_atlas_legs) {
    std::vector<std::vector<ObjectId>> lists;
    if (!rig.is_assembled()) return lists;
    // Hiding has to come before the new pieces are pinned: they are sprites under the same bones
    // and would be hidden as well.
    if (hide_atlas_legs)
        for (Joint j : LEG_JOINTS) {
            Bone* bone = rig.joint(j);
            for (int i = 0; i < bone->get_child_count(); ++i)
                if (auto* s = dynamic_cast<Sprite2D*>(bone->get_child(i))) s->hide();
        }
    // Key f must be the pose of armed frame f. The closing key that keys() appends is ignored, and
    // a shorter key list gives fewer lists.
    for (int f = 0; f < FRAME_COUNT && size_t(f) < keys.size(); ++f) {
        PerJoint<Transform2D> pose = Parts::pose_transforms(rig, keys[size_t(f)]);
        std::vector<ObjectId> list;
        for (size_t k = 0; k < LEG_JOINTS.size(); ++k) {
            const Joint j = LEG_JOINTS[k];
            const Rect2i rect = LEG_CUTS[size_t(f)][k];
            Sprite2D* piece = Parts::add_piece(rig.joint(j), Parts::cut(sheet, f, rect),
                                               Vector2(rect.position), pose[j], Parts::leg_depth(j));
            if (piece) list.push_back(piece->get_instance_id());
        }
        lists.push_back(std::move(list));
    }
    return lists;
}

// A frame past the last list also hides every piece. Ids whose sprite no longer exists are
// skipped.
void March::show_leg_frame(const std::vector<std::vector<ObjectId>>& lists, int frame) {
    for (size_t i = 0; i < lists.size(); ++i)
        for (ObjectId id : lists[i])
            if (auto* piece = ObjectDB::get_as<Sprite2D>(id)) piece->set_visible(int(i) == frame);
}

}  // namespace qrv::rig
