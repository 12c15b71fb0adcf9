#pragma once
// Box2D works in metres and is tuned for bodies of 0.1 to 10 m; the game speaks pixels (a soldier is about
// 48 px tall). Every value crossing the module's boundary is converted here, so callers never see metres.
// 32 px per metre is a power of two: the conversions are exact in float and cannot disturb determinism.
#include <box2d/b2_math.h>

#include "engine/core/vector2.h"

namespace qrv {

inline constexpr float PIXELS_PER_METRE = 32.0f;
inline constexpr float METRES_PER_PIXEL = 1.0f / PIXELS_PER_METRE;

inline b2Vec2 to_b2(Vector2 v) {
    return {v.x * METRES_PER_PIXEL, v.y * METRES_PER_PIXEL};
}
inline Vector2 from_b2(const b2Vec2& v) {
    return {v.x * PIXELS_PER_METRE, v.y * PIXELS_PER_METRE};
}
inline constexpr float px_to_m(float px) {
    return px * METRES_PER_PIXEL;
}
inline constexpr float m_to_px(float m) {
    return m * PIXELS_PER_METRE;
}

}  // namespace qrv
