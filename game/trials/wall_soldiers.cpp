/*
 * Gives crowds of troopers a cheap skeletal look by posing one hidden rig per trooper and painting
 * its pieces from a shared texture. The manager attaches an art node to a trooper, then each frame
 * drops dead entries and advances the rest with a flag for being in view. An art node keeps its
 * clocks running off screen, but poses its joints only when visible and due; posing requests a
 * redraw, and drawing reads the joint transforms back. The first trooper tracked supplies the
 * march clip and the packed sheet that later ones reuse. The weapon hook runs outside this rhythm
 * and may pose at once.
 */
#include "game/trials/wall_soldiers.h"

#include <algorithm>
#include <cmath>

#include "engine/render/image_texture.h"
#include "engine/render/polygon2d.h"
#include "engine/render/shader_material.h"
#include "engine/render/sprite2d.h"
#include "engine/render/viewport.h"
#include "engine/scene/scene_tree.h"
#include "game/combat/runner.h"
#include "game/flanders/flanders_shaders.h"
#include "game/flanders/wading.h"
#include "game/rig/attachment.h"
#include "game/rig/bone.h"
#include "game/rig/clips.h"
#include "game/rig/march.h"
#include "game/rig/rig.h"
#include "game/rig/rig_pictures.h"
#include "game/rig/stances.h"

namespace qrv::trials {

using combat::Runner;
using namespace rig;

namespace {

constexpr float DEG = 3.14159265358979f / 180.0f;

// Eases from 0 to 1 with flat ends and clamps outside the range, so callers may pass times long
// past the end. From 0 to 0.52, x = 0.13 gives t = 0.25 and a result of about 0.156.
float smooth_step(float from, float to, float x) {
    const float t = std::clamp((x - from) / (to - from), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

float lerp(float a, float b, float t) {
    return a + (b - a) * t;
}

// fmod keeps the sign of its argument, so a negative phase needs the added 1: -0.25 becomes 0.75.
float wrap01(float v) {
    v = std::fmod(v, 1.0f);
    return v < 0.0f ? v + 1.0f : v;
}

// Planted feet of a soldier standing: joint, art-space point, degrees.
struct Planted {
    Joint joint;
    Vector2 at;
    float degrees;
};
// Joints run from the thigh down to the boot because place_in_art measures against the parent's
// current pose. Placing a boot before its shin would let the shin carry it away again.
constexpr std::array<Planted, 6> PLANTED = {{{REAR_THIGH, {-2, -12}, -5},
                                             {REAR_SHIN, {-6, -6}, 14},
                                             {REAR_BOOT, {-7, 0}, 0},
                                             {THIGH, {4, -12}, 54},
                                             {SHIN, {7, -6}, 0},
                                             {BOOT, {7, 0}, 0}}};

}  // namespace

// ------------------------------------------------------------------------------------------------
// One trooper's art

WallSoldierArt::WallSoldierArt(Runner& soldier, DepthFunction water_depth, std::shared_ptr<const RigClip> clip)
    : movement(std::move(clip)), soldier_(soldier.get_instance_id()), water_depth_(std::move(water_depth)) {
    set_name("WallSkeleton");
    const Vector2 at = soldier.get_global_position();
    // The starting phase comes from the position, so neighbours do not march in step. At (100,
    // 200) the sum is 0.5 + 1.8 = 2.3, which wraps to 0.3.
    stride = wrap01(0.005f * at.x + 0.009f * at.y);
}

WallSoldierArt::~WallSoldierArt() = default;

// Looked up by id on each call, so it yields null once the trooper is gone; callers have to test
// it.
Runner* WallSoldierArt::soldier() const {
    return ObjectDB::get_as<Runner>(soldier_);
}

void WallSoldierArt::_enter_tree() {
    // Entering the tree a second time must not build a second rig or list the pieces twice.
    if (entered_) return;
    entered_ = true;
    set_texture_filter(TextureFilterMode::NEAREST);
    Runner* s = soldier();
    // Starting from the present place keeps the first advance from seeing a jump.
    if (s) previous_position = s->get_global_position();
    // The shadow's resting values are kept because the fall computes from them each time instead
    // of adding to the last result.
    if (auto* shadow = s ? s->get_node_as<Node2D>("Shadow") : nullptr) {
        shadow_ = shadow->get_instance_id();
        shadow_scale_ = shadow->get_scale();
        shadow_position_ = shadow->get_position();
        shadow_alpha_ = shadow->get_modulate().a;
    }
    auto made = std::make_unique<Rig>("Rig");
    // The rig stays hidden and serves only as a skeleton; _draw paints its pieces. Showing it
    // would draw them twice.
    made->hide();
    rig_ = add_child(std::move(made));
    rig_->assemble(Rig::MANUAL_ENFIELD);
    rig_->set_position(RIG_AT);
    points_ = Attachment::points_in_weapon(*rig_, "enfield");
    // The far glove over the body and rifle, as a hand on the fore-end.
    if (Bone* far = rig_->joint(REAR_FOREARM)) {
        Sprite2D* glove = nullptr;
        for (Node* child : far->get_children())
            if (auto* part = dynamic_cast<Sprite2D*>(child)) glove = part;
        if (glove) glove->set_z_index(FAR_HAND_DEPTH);
    }
    // Pieces hidden at this moment are left out for good, as the list is not rebuilt later.
    for (Bone* bone : rig_->joints)
        for (Node* child : bone->get_children())
            if (auto* part = dynamic_cast<Sprite2D*>(child); part && part->is_visible()) parts_.push_back(part);
    // _draw paints in list order, so depth is settled here once. The sort is stable to keep the
    // joint order among equal depths, and the glove's depth has to be set before it.
    std::stable_sort(parts_.begin(), parts_.end(),
                     [](const Sprite2D* a, const Sprite2D* b) { return a->get_z_index() < b->get_z_index(); });
    // Without a shared clip this trooper bakes its own, which the manager then reads back for the
    // others.
    if (!movement) {
        auto clip = std::make_shared<RigClip>(Clips::clip(*rig_, March::DURATION, true, March::unarmed_keys(*rig_)));
        movement = std::move(clip);
    }
    if (s) {
        // The sprite is hidden but still consulted: sheet_frame reads its texture and frame to
        // learn what the fighter is doing.
        if (s->sprite) s->sprite->hide();
        // The hook captures an id and not a pointer, because it sits on the trooper and may be
        // called after this node is gone. It then answers with a zero vector.
        s->hooks.shared_weapon_anchor = [id = get_instance_id()](std::string_view kind, int frame) {
            auto* art = ObjectDB::get_as<WallSoldierArt>(id);
            return art ? art->weapon_anchor(kind, frame) : Vector2();
        };
    }
    pose(false, false);
}

int WallSoldierArt::sheet_frame() const {
    // The standing sheet's frame the fighter (or its replica) shows, else -1.
    Runner* s = soldier();
    // A result of -1 also covers a fighter showing another sheet, whose frame numbers would mean
    // something else here.
    if (!s || !s->sprite || !is_inside_tree()) return -1;
    RigPictures* pictures = RigPictures::of(*this);
    if (!pictures || s->sprite->get_texture() != pictures->texture(s->stand_sheet)) return -1;
    return s->sprite->get_frame();
}

// Clocks, stride and fall time move on even out of view, so a trooper coming into view shows the
// right phase. Only the posing below is skipped.
void WallSoldierArt::advance(double delta, bool in_view) {
    Runner* s = soldier();
    if (!s || !rig_) return;
    elapsed += delta;
    shot_left = std::max(0.0, shot_left - delta);
    move_left = std::max(0.0, move_left - delta);
    const Vector2 at = s->get_global_position();
    // The previous position is replaced whether or not the move counts as a step, so a long
    // correction is swallowed in one frame. A step of 2.35 px adds 2.35 / 62, about 0.038 of a
    // walk cycle.
    const float moved = at.distance_to(previous_position);
    previous_position = at;
    const bool moving = moved > MOVE_MIN && moved < MOVE_MAX;
    const bool downed = s->vitals.downed();
    if (downed) {
        fall_time += delta;
    } else if (moving) {
        stride = wrap01(stride + moved / STRIDE_LENGTH);
        // The walking pose outlasts the last step by this hold, so single frames without movement
        // do not flick the legs to a stand.
        move_left = MOVE_HOLD;
    }
    next_pose -= delta;
    // next_pose keeps falling while out of view, so the trooper is posed on the first frame it is
    // seen again.
    if (!in_view || !s->is_visible() || next_pose > 0.0) return;
    const int frame = sheet_frame();
    const bool busy = move_left > 0.0 || downed || shot_left > 0.0 || (frame > 0);
    // The interval is set afresh and not added to, so a long wait does not cause a burst of
    // catch-up poses.
    next_pose = busy ? POSE_INTERVAL : REST_INTERVAL;
    update_waterline();
    if (downed) {
        // The easing clamps at 1, so the pose made at or after FALL_SECONDS is the finished one.
        // After it the joints are left alone and only the shadow and the fade go on.
        if (!settled) {
            pose(false, false, smooth_step(0.0f, float(FALL_SECONDS), float(fall_time)));
            if (fall_time >= FALL_SECONDS) settled = true;
        }
        const float c = smooth_step(0.0f, float(FALL_SECONDS), float(fall_time));
        // The body stays opaque until 1.7 s after the fall began and is fully transparent at 2.9
        // s.
        const float fade = 1.0f - smooth_step(1.7f, 2.9f, float(fall_time));
        if (auto* shadow = ObjectDB::get_as<Node2D>(shadow_)) {
            const float facing = s->movement.facing < 0.0f ? -1.0f : 1.0f;
            // The shadow slides to the side away from the facing, where the body comes to lie,
            // while it widens and flattens.
            shadow->set_position(shadow_position_ + Vector2{-14.0f * facing, -1.5f} * c);
            shadow->set_scale(shadow_scale_.lerp({1.2f * shadow_scale_.x, 0.69f * shadow_scale_.y}, c));
            Color m = shadow->get_modulate();
            // At full collapse and before the fade the shadow keeps 0.53 of its resting alpha.
            m.a = shadow_alpha_ * (1.0f - 0.47f * c) * fade;
            shadow->set_modulate(m);
        }
        Color own = get_modulate();
        own.a = fade;
        set_modulate(own);
        return;
    }
    // Three sources can ask for the firing pose: the timer set by the muzzle hook, the fighter's
    // own fire pose, and frame 1 of the standing sheet.
    const bool firing = shot_left > 0.0 || s->state.fire_pose > 0.0f || frame == 1;
    pose(move_left > 0.0, firing);
}

std::optional<double> WallSoldierArt::waterline() const {
    // The material is kept after the trooper leaves the water, so its last value counts only while
    // the material is actually worn.
    if (!water_material_ || get_material() != water_material_) return std::nullopt;
    const ShaderMaterial::Parameter* p = water_material_->get_shader_parameter("water_y");
    const float* y = p ? std::get_if<float>(p) : nullptr;
    if (!y) return std::nullopt;
    return double(*y);
}

void WallSoldierArt::update_waterline() {
    Runner* s = soldier();
    const double depth = s && water_depth_ ? water_depth_(s->get_global_position()) : 0.0;
    // Written as a negation so that a depth that is not a number also counts as dry.
    if (!(depth > 0.0)) {
        if (get_material()) set_material(nullptr);
        return;
    }
    if (!water_material_) {
        std::shared_ptr<Shader> shader = flanders::FlandersShaders::get(*this, flanders::Wading::WATERLINE);
        // Unreadable: the trooper wades without a waterline.
        if (!shader) return;
        water_material_ = ShaderMaterial::create(std::move(shader));
    }
    if (get_material() != water_material_) set_material(water_material_);
    // World y grows downward, so the height is subtracted to put the line above the feet. Depth is
    // capped at 1 before it is turned into a height.
    water_material_->set_shader_parameter(
        "water_y", double(s->get_global_position().y) - flanders::Wading::water_height(std::min(depth, 1.0)));
}

// Poses before measuring, so the returned anchor belongs to the shot or bolt pose even if the
// trooper is off screen or its next pose is not yet due.
Vector2 WallSoldierArt::weapon_anchor(std::string_view id, int frame) {
    if (id == "muzzle") {
        shot_left = SHOT_SECONDS;
        pose(move_left > 0.0, true);
    } else if (frame == 3) {
        pose(move_left > 0.0, false, 0.0f, true);
    }
    if (!rig_) return {};
    // An unknown id falls back to the weapon joint's own origin.
    const Vector2 local = points_.get_or(id, Vector2());
    return art_transform(WEAPON).xform(local);
}

// ------------------------------------------------------------------------------------------------
// Posing

Transform2D WallSoldierArt::art_transform(Joint joint) const {
    // The rig's own offset has to be included, since rig_transform starts at the rig and art space
    // starts at this node.
    return Transform2D::translation(RIG_AT) * rig_->rig_transform(joint);
}

// Puts a joint at an art-space point and angle by undoing its parent's transform. Parents
// therefore have to be placed before their children; a joint without a parent is measured from the
// rig's offset.
void WallSoldierArt::place_in_art(Joint joint, Vector2 at, float degrees) {
    Bone* bone = rig_->joint(joint);
    if (!bone) return;
    const std::optional<Joint> parent = Rig::PARENTS[joint];
    const Transform2D parent_art = parent ? art_transform(*parent) : Transform2D::translation(RIG_AT);
    const Transform2D wanted = Transform2D(degrees * DEG, at);
    const Transform2D local = parent_art.affine_inverse() * wanted;
    bone->set_position(local.get_origin());
    bone->set_rotation(local.get_rotation());
}

// Solves the arm backwards from the hand. The forearm angle is given, so the elbow is the wrist
// point less the turned wrist offset: with an offset of (10, 0) at 90 degrees it lies at the wrist
// point minus (0, 10). The upper arm then turns to point from the shoulder to that elbow.
void WallSoldierArt::place_hand(Joint arm, Joint forearm, Vector2 wrist_point, Vector2 wrist,
                                float forearm_degrees) {
    Bone* upper = rig_->joint(arm);
    Bone* lower = rig_->joint(forearm);
    if (!upper || !lower) return;
    const Vector2 elbow = wrist_point - wrist.rotated(forearm_degrees * DEG);
    const Vector2 shoulder = art_transform(arm).get_origin();
    const Vector2 rest = lower->rest_offset();
    // The rest offset already has an angle of its own, so only the difference is turned.
    const float turn = (elbow - shoulder).angle() - rest.angle();
    // The upper arm goes first; the forearm is then pinned to the elbow exactly, even where the
    // upper arm's length does not quite reach it.
    place_in_art(arm, shoulder, turn / DEG);
    place_in_art(forearm, elbow, forearm_degrees);
}

void WallSoldierArt::pose(bool moving, bool firing, float collapse, bool bolt) {
    if (!rig_ || !rig_->is_assembled()) return;
    ++poses;
    // The clip is sampled first because the planted feet, the arms and the fall are all laid over
    // it. A standing trooper takes the clip's start and then has its legs replaced.
    if (movement) Clips::sample_pose(*rig_, *movement, double(moving ? stride : 0.0f) * March::DURATION);
    if (!moving)
        for (const Planted& p : PLANTED) place_in_art(p.joint, p.at, p.degrees);
    // Marching swings once per stride: stride 0 gives sway 1 and a rifle angle of -11 degrees,
    // stride 0.5 gives -21. At rest a slow sine moves it by at most 1.4 degrees.
    const float sway = moving ? std::cos(2.0f * 3.14159265f * stride) : 0.28f * std::sin(3.2f * float(elapsed));
    const Vector2 shoulder = art_transform(ARM).get_origin();
    grip = shoulder + Vector2{6.0f + sway, 9.0f};
    rifle_angle = -16.0f + 5.0f * sway;
    const int frame = sheet_frame();
    Runner* s = soldier();
    if (firing) {
        grip = shoulder + Vector2{10.0f, 3.0f};
        rifle_angle = 0.0f;
        if (s) {
            // The aim is a world point and has to be brought into art space before it can be
            // compared with the grip. An aim behind the grip leaves the rifle level, and steep
            // ones are held: 100 px ahead and 50 px down is about 27 degrees, clamped to 13.
            const Vector2 aim = get_global_transform().affine_inverse().xform(s->remote.aim);
            if (aim.is_finite() && aim.x > grip.x)
                rifle_angle = std::clamp((aim - grip).angle() / DEG, -13.0f, 13.0f);
        }
    } else if (bolt || frame == 2 || frame == 3) {
        // Firing wins over the bolt pull when both apply.
        grip = shoulder + Vector2{4.0f, 7.0f};
        rifle_angle = -34.0f;
    }
    if (collapse > 0.0f) {
        grip = grip.lerp(shoulder + Vector2{4.0f, 10.0f}, collapse);
        rifle_angle = lerp(rifle_angle, 79.0f, collapse);
    }
    const Vector2 grip_anchor = points_.get_or("grip", Vector2());
    // Turning the rifle would swing its grip away from the hand, so the origin is moved back by
    // the turned anchor. That lands the anchor exactly on the chosen grip point.
    const Transform2D rifle(rifle_angle * DEG, grip - grip_anchor.rotated(rifle_angle * DEG));
    place_hand(ARM, FOREARM, grip, Stances::TRIGGER_WRIST, firing ? -37.0f : lerp(18.0f, 51.0f, collapse));
    place_hand(REAR_ARM, REAR_FOREARM, rifle.xform(points_.get_or("support", grip_anchor)), Stances::SUPPORT_WRIST,
               lerp(-30.0f, 67.0f, collapse));
    // The weapon is placed after both arms, so moving an arm cannot carry it off its mark.
    place_in_art(WEAPON, rifle.get_origin(), rifle_angle);
    // The fall comes last because it tips the root with the arms and rifle already in place.
    if (collapse > 0.0f) fall_to_ground(collapse);
    queue_redraw();
}

// Adds its turns to the pose just made, scaled by the collapse, so it expects a freshly laid pose
// beneath it.
void WallSoldierArt::fall_to_ground(float c) {
    auto turn = [&](Joint joint, float degrees) {
        if (Bone* b = rig_->joint(joint)) b->set_rotation(b->get_rotation() + degrees * c * DEG);
    };
    turn(HEAD, 23.0f);
    turn(THIGH, -28.0f);
    turn(SHIN, 52.0f);
    turn(REAR_THIGH, 19.0f);
    turn(REAR_SHIN, 22.0f);
    Bone* root = rig_->joint(ROOT);
    if (!root) return;
    // Turning the root also swings the pelvis, so the pelvis is measured before and after and the
    // root shifted by the difference. The body then tips about its hips.
    const Vector2 pelvis_before = art_transform(PELVIS).get_origin();
    root->set_rotation(root->get_rotation() - 82.0f * c * DEG);
    root->set_position(root->get_position() + (pelvis_before - art_transform(PELVIS).get_origin()));
    // The lowest edge of the torso and the head comes to rest on the ground.
    float lowest = -1e9f;
    for (Joint joint : {SPINE, HEAD}) {
        Bone* bone = rig_->joint(joint);
        if (!bone) continue;
        const Transform2D to_art = art_transform(joint);
        for (Node* child : bone->get_children()) {
            auto* part = dynamic_cast<Sprite2D*>(child);
            if (!part || !part->is_visible()) continue;
            const Rect2 r = part->get_rect();
            const Transform2D t = to_art * part->get_transform();
            // All four corners are tested, since any of them may be lowest once the piece is
            // turned.
            for (Vector2 corner : {r.position, r.position + Vector2{r.size.x, 0}, r.end(), r.position + Vector2{0, r.size.y}})
                lowest = std::max(lowest, t.xform(corner).y);
        }
    }
    // Eases the body down so that its lowest edge ends at y = 1.5. With that edge at -10.5 the
    // full shift is 12 px, and half of it at a collapse of 0.45.
    if (lowest > -1e8f) root->set_position(root->get_position() + Vector2{0.0f, lerp(0.0f, 1.5f - lowest, smooth_step(0.1f, 0.8f, c))});
}

void WallSoldierArt::_draw() {
    if (!rig_) return;
    const Transform2D to_art = get_global_transform().affine_inverse();
    for (Sprite2D* part : parts_) {
        if (!part->get_texture()) continue;
        Transform2D t = to_art * part->get_global_transform();
        // The mirror is put into the matrix because the rectangle calls below are given no flip.
        if (part->is_flipped_h()) t = t * Transform2D::scaling({-1.0f, 1.0f});
        const Rect2 r = part->get_rect();
        draw_set_transform_matrix(t);
        const Vector2* packed = nullptr;
        if (sheet)
            if (auto found = sheet->at.find(part->get_texture().get()); found != sheet->at.end()) packed = &found->second;
        if (packed) {
            // A piece cut from a region of its picture keeps that offset inside the sheet: a
            // picture packed at (40, 2) with a region starting at (8, 0) is read from (48, 2).
            const Vector2 from = *packed + (part->is_region_enabled() ? part->get_region_rect().position : Vector2());
            draw_texture_rect_region(sheet->texture, r, Rect2(from, r.size), part->get_modulate());
        } else {
            draw_texture_rect(part->get_texture(), r, false, part->get_modulate());
        }
    }
    draw_set_transform_matrix(Transform2D());
}

// ------------------------------------------------------------------------------------------------
// The shared sheet

std::shared_ptr<const WallPartSheet> WallPartSheet::pack(const std::vector<Sprite2D*>& parts) {
    std::vector<const ImageTexture*> pictures;
    for (const Sprite2D* part : parts) {
        auto* picture = dynamic_cast<const ImageTexture*>(part->get_texture().get());
        // Pieces can share a picture, so each is packed once; the sheet finds it again by its
        // address.
        if (picture && !picture->get_image().is_empty() &&
            std::find(pictures.begin(), pictures.end(), picture) == pictures.end())
            pictures.push_back(picture);
    }
    if (pictures.empty()) return nullptr;
    // Pictures 10 and 20 px wide make 2 + 12 + 22 = 36 px and start at x = 2 and 14. The gaps keep
    // neighbours from touching.
    int width = GAP, height = 0;
    for (const ImageTexture* p : pictures) {
        width += p->get_image().get_width() + GAP;
        height = std::max(height, p->get_image().get_height());
    }
    Image packed(width, height + 2 * GAP, Image::Format::RGBA8);
    if (packed.is_empty()) return nullptr;
    auto out = std::make_shared<WallPartSheet>();
    int x = GAP;
    for (const ImageTexture* p : pictures) {
        const Image& image = p->get_image();
        packed.blit_rect(image, Rect2i({0, 0}, image.get_size()), {x, GAP});
        out->at[p] = Vector2(float(x), float(GAP));
        x += image.get_width() + GAP;
    }
    out->texture = ImageTexture::create_from_image(std::move(packed));
    return out;
}

// ------------------------------------------------------------------------------------------------
// The manager

WallSoldiers::WallSoldiers() {
    set_name("WallSoldiers");
    set_process(true);
}

WallSoldierArt* WallSoldiers::track(Runner& trooper, DepthFunction water_depth) {
    if (!trooper.art) return nullptr;
    // Tracking the same trooper twice returns the art it already has.
    if (WallSoldierArt* known = art_of(trooper)) return known;
    auto made = std::make_unique<WallSoldierArt>(trooper, std::move(water_depth), movement);
    WallSoldierArt* art = trooper.art->add_child(std::move(made));
    // Adding the child runs _enter_tree when the parent is in the tree, which is where the clip
    // and pieces are made. Both can be read only after that.
    if (!movement) movement = art->movement;
    // Packed from the first trooper's pieces. Later pieces with pictures outside the sheet are
    // drawn from their own textures.
    if (!sheet) sheet = WallPartSheet::pack(art->parts());
    art->sheet = sheet;
    soldiers_[trooper.get_instance_id()] = art->get_instance_id();
    trooper.tree_exiting.connect(this, [this, id = trooper.get_instance_id()] { soldiers_.erase(id); });
    return art;
}

WallSoldierArt* WallSoldiers::art_of(const Runner& trooper) const {
    auto found = soldiers_.find(trooper.get_instance_id());
    return found == soldiers_.end() ? nullptr : ObjectDB::get_as<WallSoldierArt>(found->second);
}

void WallSoldiers::advance(double delta, const Rect2& view) {
    for (auto it = soldiers_.begin(); it != soldiers_.end();) {
        auto* trooper = ObjectDB::get_as<Runner>(it->first);
        auto* art = ObjectDB::get_as<WallSoldierArt>(it->second);
        // Either side may have gone since the last frame. The erase returns the next iterator, so
        // the walk goes on without an extra step.
        if (!trooper || !art) {
            it = soldiers_.erase(it);
            continue;
        }
        art->advance(delta, view.has_point(trooper->get_global_position()));
        ++it;
    }
}

void WallSoldiers::_process(double delta) {
    Rect2 view;
    if (is_inside_tree() && get_viewport()) {
        // Each corner is transformed on its own, so the world rectangle still covers the screen if
        // the canvas is turned. The margin keeps troopers posed just before they appear.
        const Transform2D to_world = get_canvas_transform().affine_inverse();
        const Rect2 shown = get_viewport_rect();
        view = Rect2(to_world.xform(shown.position), {});
        for (Vector2 corner : {shown.position + Vector2(shown.size.x, 0), shown.end(), shown.position + Vector2(0, shown.size.y)})
            view = view.expand(to_world.xform(corner));
        view = view.grow(VIEW_MARGIN);
    }
    advance(delta, view);
}

}  // namespace qrv::trials
