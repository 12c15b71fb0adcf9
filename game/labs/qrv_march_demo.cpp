/*
 * Marches one formation twice, as sheet sprites above and as posed rigs below, both driven by the
 * same position and frame number. _ready builds the nodes and one clip shared by the rigs, then
 * _process calls place_formation with the elapsed time. That call moves both rows, records the
 * frame each marcher shows and queues the guide layer, whose draw handler later reads the recorded
 * frames and the bones as posed. Nothing can be placed before _ready has run.
 */
#include "game/labs/qrv_march_demo.h"

#include <cmath>

#include "engine/render/font.h"
#include "engine/render/viewport.h"
#include "engine/scene/scene_registry.h"
#include "game/labs/direction_guides.h"
#include "game/rig/clips.h"
#include "game/rig/manual.h"
#include "game/rig/march.h"
#include "game/rig/rifle.h"
#include "game/rig/rig.h"
#include "game/rig/rig_pictures.h"
#include "game/rig/stances.h"
#include "game/shell/project_theme.h"

namespace qrv::labs {

namespace {

constexpr float DEG = 3.14159265358979323846f / 180.0f;
const Color WHITE(1, 1, 1, 1);

}  // namespace

qrv_march_demo::qrv_march_demo() : Node2D("QrvMarchDemo") {}
qrv_march_demo::~qrv_march_demo() = default;

void qrv_march_demo::register_scene(SceneRegistry& registry) {
    registry.set_scene(SCENE_ID, [](Game&) { return std::make_unique<qrv_march_demo>(); });
}

// The marchers share a loop of 8 * 145 = 1160 pixels, so whoever leaves at the right comes back at
// ENTRY_X with the spacing intact. Marcher 7 starts at 1015; after 200 pixels of travel it is at
// 1215 - 1160 = 55, drawn at -45.
float qrv_march_demo::marcher_x(int i, double t) {
    double x = std::fmod(SPACING * i + t * rig::March::SPEED * ART_SCALE, double(LOOP));
    // fmod keeps the sign of its first operand, so a time before the start needs one loop added.
    if (x < 0) x += LOOP;
    return float(x) + ENTRY_X;
}

int qrv_march_demo::marcher_frame(int i, double t) {
    // A time a hair short of a frame boundary already shows the next frame.
    const double steps = std::floor(t / rig::March::FRAME_SECONDS + 0.00001);
    const int count = rig::March::FRAME_COUNT;
    // Adding i puts neighbours one frame apart. With three frames, marcher 2 after two whole steps
    // shows (2 + 2) mod 3 = 1.
    int frame = int(std::fmod(steps + i, double(count)));
    return frame < 0 ? frame + count : frame;
}

// The frame indexes the leg and toe tables directly, so it must lie in the range marcher_frame
// returns. Subtracting the ankle leaves the offset from the boot bone's origin, still along the
// sheet's axes.
std::array<Vector2, 2> qrv_march_demo::toe_offsets(int frame) {
    const auto& near_leg = rig::March::NEAR_LEG[size_t(frame)];
    const auto& far_leg = rig::March::FAR_LEG[size_t(frame)];
    const ToeTips& tips = TOE_TIPS[size_t(frame)];
    // From sheet space into each boot bone's own: undo the boot's turn.
    return {(tips.near_tip - near_leg.ankle).rotated(-near_leg.boot * DEG),
            (tips.far_tip - far_leg.ankle).rotated(-far_leg.boot * DEG)};
}

Sprite2D* qrv_march_demo::sheet_sprite(int i) const {
    return i >= 0 && i < COUNT ? sprites_[size_t(i)] : nullptr;
}

rig::Rig* qrv_march_demo::marcher_rig(int i) const {
    return i >= 0 && i < COUNT ? rigs_[size_t(i)] : nullptr;
}

void qrv_march_demo::_ready() {
    // A second call would add another set of children and connect the handlers again.
    if (built_) return;
    built_ = true;
    set_texture_filter(TextureFilterMode::NEAREST);
    rig::RigPictures& pictures = *rig::RigPictures::of(*this);

    background_ = make_child<Node2D>("Background");
    background_->draw.connect(background_, [this] { draw_background(); });
    // The view may change its size after the start; the new area gets the background too.
    if (Viewport* view = get_viewport())
        view->size_changed.connect(background_, [this] { background_->queue_redraw(); });

    const int cell = rig::Rifle::FRAME_SIZE;
    for (int f = 0; f < rig::March::FRAME_COUNT; ++f)
        frames_[size_t(f)] = pictures.cut(rig::March::SHEET, Rect2i(cell * f, 0, cell, cell));
    std::shared_ptr<const Image> source = pictures.image(rig::March::SHEET);

    std::vector<rig::ClipKey> keys;
    for (int i = 0; i < COUNT; ++i) {
        Sprite2D* sprite = make_child<Sprite2D>("Sheet" + std::to_string(i));
        sprite->set_centered(false);
        // With centering off, this offset puts the art's origin on the node's position, so a
        // sprite and its rig can be given the same x and line up.
        sprite->set_offset(-rig::Rifle::ART_ORIGIN);
        sprite->set_scale({ART_SCALE, ART_SCALE});
        sprite->set_texture(frames_[0]);
        sprites_[size_t(i)] = sprite;

        rig::Rig* rig = make_child<rig::Rig>("Rig" + std::to_string(i));
        rig->set_scale({ART_SCALE, ART_SCALE});
        rig->set_modulate(Color(1, 1, 1, RIG_OPACITY));
        // The rig must be assembled before the keys and the leg parts below are made from it.
        rig->assemble(rig::Rig::MANUAL_ENFIELD);
        rigs_[size_t(i)] = rig;
        // The keys are taken once, from the first rig, and serve all eight, as does the clip built
        // from them after the loop.
        if (i == 0) keys = rig::March::keys(*rig);
        rig_legs_[size_t(i)] = rig::March::attach_leg_parts(*rig, keys, *source);
    }
    motion_ = rig::Clips::clip(*rigs_[0], rig::March::DURATION, true, keys);
    // Step from key to key, so a sampled pose is always exactly one drawn frame.
    for (rig::RigClip::Track& track : motion_.tracks) track.interpolation = rig::RigClip::Interpolation::NEAREST;

    guide_ = make_child<Node2D>("Guide");
    guide_->set_z_index(GUIDE_DEPTH);
    guide_->draw.connect(guide_, [this] { draw_guides(); });
    // Poses the formation at time 0 straight away, so the rigs are not left in their assembled
    // pose until the first _process.
    place_formation(0.0);
    set_process(true);
}

void qrv_march_demo::_process(double delta) {
    // Placing before adding delta makes the first processed frame show time 0 rather than skip
    // ahead by one delta.
    place_formation(elapsed_);
    elapsed_ += delta;
}

void qrv_march_demo::place_formation(double t) {
    // The sprites, rigs and guide are null until _ready has filled them.
    if (!built_) return;
    for (int i = 0; i < COUNT; ++i) {
        const float x = marcher_x(i, t);
        const int frame = marcher_frame(i, t);
        // Kept for draw_guides, which runs later from the redraw and needs the toe offsets of the
        // same frame.
        frames_shown_[size_t(i)] = frame;
        sprites_[size_t(i)]->set_position({x, UPPER_ROW});
        sprites_[size_t(i)]->set_texture(frames_[size_t(frame)]);
        rig::Rig& rig = *rigs_[size_t(i)];
        rig.set_position({x, LOWER_ROW});
        // The time is rebuilt from the whole frame number, not taken from t, so the pose, the leg
        // parts and the sheet picture agree on the frame.
        rig::Clips::sample_pose(rig, motion_, frame * rig::March::FRAME_SECONDS);
        rig::March::show_leg_frame(rig_legs_[size_t(i)], frame);
    }
    guide_->queue_redraw();
}

void qrv_march_demo::draw_background() {
    const Rect2 area = background_->get_viewport_rect();
    const float w = area.size.x;
    background_->draw_rect(area, WHITE);
    background_->draw_line({0, DIVIDER_Y}, {w, DIVIDER_Y}, DIVIDER, 2.0f);
    for (float row : {UPPER_ROW, LOWER_ROW}) {
        // The drop is in art pixels and grows with the art: 3 * 3.6 = 10.8, so the lines lie at
        // 220.8 and 470.8.
        const float y = row + GROUND_DROP * ART_SCALE;
        background_->draw_line({0, y}, {w, y}, GROUND, 2.0f);
    }
    // Without a font the captions are left out and the rest of the background still stands.
    if (FontRef font = shell::ProjectTheme::font_of(*this)) {
        background_->draw_string(font, UPPER_CAPTION, UPPER_TITLE, HorizontalAlignment::LEFT, -1, CAPTION_SIZE, INK);
        background_->draw_string(font, LOWER_CAPTION, LOWER_TITLE, HorizontalAlignment::LEFT, -1, CAPTION_SIZE, INK);
    }
}

void qrv_march_demo::draw_guides() {
    for (int i = 0; i < COUNT; ++i) draw_rig_guides(*rigs_[size_t(i)], frames_shown_[size_t(i)]);
}

void qrv_march_demo::draw_rig_guides(const rig::Rig& rig, int frame) {
    Node2D& layer = *guide_;
    // Bones are read in canvas space and brought into the guide layer's space, so the strokes
    // follow the rigs wherever the layer itself is placed.
    const Transform2D to_layer = DirectionGuides::canvas_to_item(layer);
    auto bone = [&](rig::Joint j) { return to_layer * rig.joint(j)->get_global_transform(); };
    rig::PerJoint<Vector2> at;
    for (rig::Joint j : rig::ALL_JOINTS)
        at[j] = bone(j).origin;
    const Vector2 near_hand = bone(rig::FOREARM).xform(rig::Stances::TRIGGER_WRIST);
    const Vector2 far_hand = bone(rig::REAR_FOREARM).xform(rig::Stances::SUPPORT_WRIST);
    auto stroke = [&](Vector2 a, Vector2 b, const Color& color) {
        layer.draw_line(a, b, WHITE, STROKE_UNDER_WIDTH, true);
        layer.draw_line(a, b, color, STROKE_WIDTH, true);
    };
    // Each stroke joins a joint to its parent, so a joint without a parent must not enter this
    // loop. The weapon is skipped because it gets a barrel line of its own.
    for (rig::Joint j : rig::joints_from(rig::SPINE)) {
        if (j == rig::WEAPON) continue;
        stroke(at[*rig::PARENTS[j]], at[j], BONE);
    }
    // The forearms have no hand joint to end at, so the wrist points of the stances close the
    // arms.
    stroke(at[rig::FOREARM], near_hand, BONE);
    stroke(at[rig::REAR_FOREARM], far_hand, BONE);

    const Transform2D weapon = bone(rig::WEAPON);
    const Vector2 grip = rig::Manual::rifle_anchor("grip");
    const Vector2 muzzle = rig::Manual::rifle_anchor("muzzle");
    // Starting at the grip's x but the muzzle's y keeps the line parallel to the weapon's own x
    // axis instead of slanting up from the grip.
    stroke(weapon.xform({grip.x, muzzle.y}), weapon.xform(muzzle), WEAPON_BONE);

    // The dots come after the strokes so that they cover the line ends.
    for (rig::Joint j : rig::joints_from(rig::PELVIS)) {
        if (j == rig::WEAPON) continue;
        layer.draw_circle(at[j], DOT_UNDER_RADIUS, WHITE, true, -1.0f, true);
        layer.draw_circle(at[j], DOT_RADIUS, BONE, true, -1.0f, true);
    }
    // Passing the frame's own toe tips replaces the skin's fixed defaults, so the strokes follow
    // the boots as drawn in each walk frame.
    const std::array<Vector2, 2> toes = toe_offsets(frame);
    DirectionGuides::draw(layer, rig, toes);
}

}  // namespace qrv::labs
