/*
 * Turns the bones of an assembled rig into two toe strokes and a nose arrow, then paints them on a
 * canvas item. shapes does the geometry and draw the painting, with segment and marker as its
 * brushes. Bone transforms pass through canvas_to_item first, so arrow lengths and line widths are
 * in the item's own units.
 */
#include "game/labs/direction_guides.h"

#include <algorithm>
#include <cmath>

#include "engine/render/canvas_item.h"
#include "game/rig/rig.h"

namespace qrv::labs {

namespace {

const Color WHITE(1, 1, 1, 1);

}  // namespace

const std::array<Vector2, 2>& DirectionGuides::default_toes(bool manual_parts) {
    return manual_parts ? MANUAL_TOES : CUT_TOES;
}

Transform2D DirectionGuides::canvas_to_item(const CanvasItem& canvas) {
    Transform2D global = canvas.get_global_transform();
    // An item scaled to nothing has no inverse. The identity returned then leaves points in canvas
    // space instead of filling them with infinities.
    if (global.determinant() == 0.0f || !global.is_finite()) return {};
    return global.affine_inverse();
}

DirectionGuides::Shapes DirectionGuides::shapes(const CanvasItem& canvas, const rig::Rig& rig,
                                                std::span<const Vector2> toes) {
    Shapes out;
    if (!rig.is_assembled()) return out;
    const std::array<Vector2, 2>& defaults = default_toes(rig.uses_manual_parts);
    const Vector2 near_toe = toes.size() == 2 ? toes[0] : defaults[0];
    const Vector2 far_toe = toes.size() == 2 ? toes[1] : defaults[1];
    const Transform2D to_item = canvas_to_item(canvas);
    auto bone = [&](rig::Joint joint) { return to_item * rig.joint(joint)->get_global_transform(); };

    const Transform2D far_boot = bone(rig::REAR_BOOT), near_boot = bone(rig::BOOT);
    out.toes[0] = {far_boot.origin, far_boot.xform(far_toe), FAR_TOE_COLOR};
    out.toes[1] = {near_boot.origin, near_boot.xform(near_toe), NEAR_TOE_COLOR};

    const Transform2D head = bone(rig::HEAD);
    const Vector2 axis = head.x;
    const float length = axis.length();
    // The negated comparison also stops a NaN length, which would spread through the arrow's
    // points. The toes are already filled in and still get drawn.
    if (!(length > 1e-6f) || !std::isfinite(length)) return out;
    const Vector2 forward = axis / length;
    Arrow arrow;
    arrow.nose = head.xform(rig.uses_manual_parts ? MANUAL_NOSE : CUT_NOSE);
    // A head at scale 3.6 gives 3.6 * 2.8 = 10.08; at scale 1 the 2.8 is raised to 8. That minimum
    // exceeds HEAD_LENGTH, so the base stays ahead of the nose.
    arrow.tip = arrow.nose + forward * std::clamp(length * ARROW_GAIN, ARROW_MIN, ARROW_MAX);
    arrow.base = arrow.tip - forward * HEAD_LENGTH;
    const Vector2 half = forward.orthogonal() * HEAD_HALF_WIDTH;
    arrow.left = arrow.base + half;
    arrow.right = arrow.base - half;
    out.nose = arrow;
    return out;
}

void DirectionGuides::segment(CanvasItem& canvas, Vector2 from, Vector2 to, const Color& color) {
    canvas.draw_line(from, to, WHITE, SEGMENT_UNDER_WIDTH, true);
    canvas.draw_line(from, to, color, SEGMENT_WIDTH, true);
}

void DirectionGuides::marker(CanvasItem& canvas, Vector2 at, const Color& color) {
    canvas.draw_circle(at, MARKER_UNDER_RADIUS, WHITE, true, -1.0f, true);
    canvas.draw_circle(at, MARKER_RADIUS, color, true, -1.0f, true);
}

void DirectionGuides::draw(CanvasItem& canvas, const rig::Rig& rig, std::span<const Vector2> toes) {
    // shapes returns unfilled toes for such a rig, and the loop below would draw them.
    if (!rig.is_assembled()) return;
    const Shapes s = shapes(canvas, rig, toes);
    for (const Toe& toe : s.toes) {
        segment(canvas, toe.ankle, toe.tip, toe.color);
        marker(canvas, toe.tip, toe.color);
    }
    if (!s.nose) return;
    const Arrow& a = *s.nose;
    // The shaft ends at the base, so its white underline does not run out past the arrowhead's
    // tip.
    segment(canvas, a.nose, a.base, NOSE_COLOR);
    const std::array<Vector2, 3> head = {a.tip, a.left, a.right};
    canvas.draw_colored_polygon(head, NOSE_COLOR);
    marker(canvas, a.nose, NOSE_COLOR);
}

}  // namespace qrv::labs
