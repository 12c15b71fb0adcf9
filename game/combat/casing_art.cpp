/*
 * Draws the case as flat rectangles: a shadow at the ground point, then three body layers under
 * one lifting, turning, scaling transform. Drawing is relative to the node, so each snapped world
 * point has the ground point subtracted again.
 */
#include "game/combat/casing_art.h"

namespace qrv::combat {

CasingArt::CasingArt() {
    set_name("CasingArt");
}

void CasingArt::_draw() {
    static const Color SHADOW(0.16f, 0.11f, 0.12f);
    static const Color DARK(0.23f, 0.16f, 0.1f);
    static const Color BRASS(0.93f, 0.65f, 0.24f);
    static const Color SHINE(1.0f, 0.88f, 0.53f);
    const float s = brass.visual_scale;
    // The node stands on the exact ground point; the art snaps to whole pixels of the world.
    const Vector2 ground = brass.ground;
    Color shadow = SHADOW;
    shadow.a = 0.36f * opacity;
    draw_rect(Rect2(ground.round() - ground - Vector2{2.0f * s, 1.0f * s}, {4.0f * s, 2.0f * s}), shadow);
    // With ground (10.4, 20.3) and height 5, the snapped body is (10, 15), an offset of (-0.4,
    // -5.3).
    Vector2 body = (ground - Vector2{0.0f, brass.height}).round() - ground;
    draw_set_transform(body, brass.angle, {s, s});
    auto faded = [this](Color c) {
        c.a *= opacity;
        return c;
    };
    draw_rect(Rect2(-3.0f, -1.7f, 6.0f, 3.4f), faded(DARK));
    draw_rect(Rect2(-2.2f, -1.1f, 4.4f, 2.2f), faded(BRASS));
    draw_rect(Rect2(-2.5f, -1.1f, 1.1f, 2.2f), faded(SHINE));
    draw_set_transform({});
}

}  // namespace qrv::combat
