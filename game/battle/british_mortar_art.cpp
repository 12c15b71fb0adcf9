/*
 * Builds two soldier rigs, a cut-out tube and a shell inside an offscreen view, and shows that
 * view's texture as one sprite. The scene is assembled once, on first entering the tree. After
 * that present is the way in: it clamps the frame, skips repeats, poses the men and asks the view
 * for a single render. Each pose starts again from a shared kneeling clip, and the joint turns and
 * hand placements are laid over it.
 */
#include "game/battle/british_mortar_art.h"

#include <algorithm>
#include <cmath>

#include "engine/core/geometry2d.h"
#include "engine/render/image_texture.h"
#include "engine/render/sub_viewport.h"
#include "game/rig/attachment.h"
#include "game/rig/clips.h"
#include "game/rig/parts.h"
#include "game/rig/rifle.h"
#include "game/rig/rig.h"
#include "game/rig/rig_pictures.h"
#include "game/rig/stances.h"
#include "game/rig/weapon_stance.h"

namespace qrv::battle {

namespace {

constexpr const char* KNEELING = "qrv_fire_kneeling";
constexpr int LOADER = 0;
constexpr int SPOTTER = 1;
constexpr int FIRING_FRAMES = 4;
constexpr int FALL_FRAMES = 3;

// The near hand is placed relative to the shoulder as it is now, so the spine must be turned
// before this is called. The far hand always takes the same offset from its own shoulder.
void arms(rig::Rig& r, Vector2 near_offset, float near_angle) {
    Vector2 shoulder = r.rig_transform(rig::ARM).origin;
    rig::WeaponStance::place_hand(r, rig::ARM, rig::FOREARM, shoulder + near_offset, rig::Stances::TRIGGER_WRIST,
                                  near_angle);
    Vector2 far_shoulder = r.rig_transform(rig::REAR_ARM).origin;
    rig::WeaponStance::place_hand(r, rig::REAR_ARM, rig::REAR_FOREARM, far_shoulder + Vector2{6.0f, 9.0f},
                                  rig::Stances::SUPPORT_WRIST, 30.0f);
}

void turn(rig::Rig& r, rig::Joint joint, float degrees) {
    // Adds to the current rotation, so the joint must first be put back to the base pose or the
    // turns would pile up from frame to frame.
    if (rig::Bone* bone = r.joint(joint)) bone->set_rotation_degrees(bone->get_rotation_degrees() + degrees);
}

}  // namespace

BritishMortarArt::BritishMortarArt() : Sprite2D("MortarCrewRig") {
    set_centered(false);
    // With centring off, this puts the canvas point FLOOR on the node's origin, so the crew's
    // ground point sits at the sprite's position.
    set_offset(-FLOOR);
    set_texture_filter(TextureFilterMode::NEAREST);
}

BritishMortarArt::~BritishMortarArt() = default;

Image BritishMortarArt::cut_tube(const Image& sheet) {
    Image tube(TUBE_BOUNDS.size.x, TUBE_BOUNDS.size.y, Image::Format::RGBA8);
    std::vector<Vector2> outline(TUBE_OUTLINE.begin(), TUBE_OUTLINE.end());
    for (int y = 0; y < TUBE_BOUNDS.size.y; ++y)
        for (int x = 0; x < TUBE_BOUNDS.size.x; ++x) {
            // Output pixel (0, 0) reads sheet pixel (33, 65) and tests its centre, (33.5, 65.5),
            // against the outline. Pixels beyond a smaller sheet are skipped rather than read.
            int sx = TUBE_BOUNDS.position.x + x, sy = TUBE_BOUNDS.position.y + y;
            if (sx >= sheet.get_width() || sy >= sheet.get_height()) continue;
            Vector2 centre{float(sx) + 0.5f, float(sy) + 0.5f};
            if (!Geometry2D::is_point_in_polygon(centre, outline)) continue;
            tube.set_pixel(x, y, sheet.get_pixel(sx, sy));
        }
    return tube;
}

void BritishMortarArt::_enter_tree() {
    // Entering the tree again must not add a second crew to the same canvas.
    if (built_) return;
    built_ = true;
    auto view = std::make_unique<SubViewport>("Canvas");
    view->set_size(VIEW_SIZE);
    view->set_transparent_background(true);
    // The view draws nothing by itself; present requests each render.
    view->set_update_mode(SubViewport::UpdateMode::DISABLED);
    canvas = add_child(std::move(view));
    set_texture(canvas->get_texture());
    const Vector2 places[2] = {FLOOR + Vector2{-24.0f, 0.0f}, FLOOR + Vector2{15.0f, 0.0f}};
    for (int i = 0; i < 2; ++i) {
        auto* r = canvas->make_child<rig::Rig>();
        r->set_position(places[i]);
        // A rig that fails to assemble leaves its slot null, and the code that poses the crew
        // skips null slots.
        if (!r->assemble(rig::Rig::MANUAL_ENFIELD)) continue;
        r->fit_enfield_art_to_qrv(true, false);
        (void)rig::Attachment::equip(*r, "unarmed");
        parts_[size_t(i)] = std::make_unique<rig::Parts>(*r, KNEELING, false);
        parts_[size_t(i)]->seek(0);
        operators[size_t(i)] = r;
    }
    // The loader's kneeling keys serve both men.
    if (operators[LOADER])
        crouch = rig::Clips::clip(*operators[LOADER], 0.2, false, rig::Rifle::keys(*operators[LOADER], KNEELING));
    rig::RigPictures* pictures = rig::RigPictures::of(*this);
    equipment = canvas->make_child<Sprite2D>();
    equipment->set_name("Tube");
    equipment->set_centered(false);
    // Sheet point (56, 92) is laid on FLOOR. The cut-out begins at sheet (33, 65), so its corner
    // lands at canvas (57, 61).
    equipment->set_position(FLOOR + Vector2{33.0f - 56.0f, 65.0f - 92.0f});
    equipment->set_z_index(5);
    if (pictures)
        if (auto sheet = pictures->image(SHEET)) equipment->set_texture(ImageTexture::create_from_image(cut_tube(*sheet)));
    round_art = canvas->make_child<Sprite2D>();
    round_art->set_name("Round");
    if (pictures) round_art->set_texture(pictures->texture(ROUND));
    round_art->set_scale({0.57f, 0.57f});
    round_art->set_rotation_degrees(-68.0f);
    round_art->set_z_index(8);
    // A clamped frame is never -1, so the present call below cannot be skipped as a repeat. The
    // crew thus starts at rest whatever was presented before it entered the tree.
    last_frame = -1;
    present(0, false);
}

void BritishMortarArt::present(int frame, bool downed) {
    // Fall poses end at 2 and firing poses at 3, so frame 7 shows as 2 when downed and 3
    // otherwise. The hand table in pose relies on this range.
    frame = std::clamp(frame, 0, downed ? FALL_FRAMES - 1 : FIRING_FRAMES - 1);
    if (frame == last_frame && downed == last_downed) return;
    last_frame = frame;
    last_downed = downed;
    pose(frame, downed);
    if (canvas) {
        canvas->set_update_mode(SubViewport::UpdateMode::ONCE);
        ++renders_;
    }
}

void BritishMortarArt::pose(int frame, bool downed) {
    bool shell = !downed && (frame == 1 || frame == 2);
    if (equipment) equipment->set_visible(!downed);
    if (round_art) round_art->set_visible(shell);
    const Vector2 places[2] = {FLOOR + Vector2{-24.0f, 0.0f}, FLOOR + Vector2{15.0f, 0.0f}};
    for (int i = 0; i < 2; ++i) {
        rig::Rig* r = operators[size_t(i)];
        if (!r) continue;
        // Position and clip are reset for each pose because the turns and shifts below are
        // relative.
        r->set_position(places[i]);
        if (operators[LOADER]) rig::Clips::sample_pose(*r, crouch, 0.0);
        if (downed) {
            float sign = i == LOADER ? -1.0f : 1.0f;
            // The men topple in opposite directions: the loader's root turns by -44, -64 and -84
            // degrees over the three fall frames, the spotter's by the same amounts the other way.
            turn(*r, rig::ROOT, sign * (44.0f + 20.0f * float(frame)));
            if (rig::Bone* root = r->joint(rig::ROOT))
                root->set_position(root->get_position() + Vector2{(5.0f + 2.0f * float(frame)) * sign, -3.0f});
            continue;
        }
        if (i == LOADER) {
            static constexpr Vector2 HANDS[4] = {{12, 4}, {12, -6}, {10, -10}, {4, 4}};
            turn(*r, rig::SPINE, frame == 3 ? 21.0f : 9.0f);
            arms(*r, HANDS[frame], frame == 1 || frame == 2 ? -22.0f : 42.0f);
        } else {
            turn(*r, rig::SPINE, frame == 3 ? 17.0f : 3.0f);
            if (frame == 0)
                arms(*r, {16, 2}, -10.0f);
            else
                arms(*r, {9, 6}, 31.0f);
        }
    }
    // Done after the loop because the shell follows the loader's finished arm. The wrist point
    // goes from forearm to rig space and then through the rig's own transform to the canvas.
    if (shell && round_art && operators[LOADER]) {
        rig::Rig& loader = *operators[LOADER];
        Vector2 hand = loader.get_transform().xform(loader.rig_transform(rig::FOREARM).xform(rig::Stances::TRIGGER_WRIST));
        round_art->set_position(hand + Vector2{2.0f, -3.0f});
    }
}

}  // namespace qrv::battle
