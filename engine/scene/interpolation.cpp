/*
 * Blends and adds values whose type is known only at run time, by unpacking both Variants and
 * handing them to the typed overloads or operators.
 */
#include "engine/scene/interpolation.h"

namespace qrv {

Variant lerp_value(const Variant& a, const Variant& b, double w) {
    if (a.is_number() && b.is_number()) {
        if (a.is<int64_t>() && b.is<int64_t>()) return lerp_value(a.get<int64_t>(), b.get<int64_t>(), w);
        return lerp_value(a.as_float(), b.as_float(), w);
    }
    // Mismatched kinds, such as a Vector2 with a Vector3, skip this block and are held instead of
    // blended.
    if (a.type() == b.type()) {
        if (const auto* v = a.get_if<Vector2>()) return lerp_value(*v, b.get<Vector2>(), w);
        if (const auto* v = a.get_if<Vector3>()) return lerp_value(*v, b.get<Vector3>(), w);
        if (const auto* c = a.get_if<Color>()) return lerp_value(*c, b.get<Color>(), w);
        if (const auto* r = a.get_if<Rect2>()) {
            const Rect2& o = b.get<Rect2>();
            return Rect2(lerp_value(r->position, o.position, w), lerp_value(r->size, o.size, w));
        }
        if (const auto* v = a.get_if<Vector2i>()) {
            const Vector2i& o = b.get<Vector2i>();
            // Each component is rounded on its own: x going from 0 to 5 at weight 0.5 gives 2.5,
            // stored as 3.
            return Vector2i(lerp_value(v->x, o.x, w), lerp_value(v->y, o.y, w));
        }
    }
    return w >= 1.0 ? b : a;
}

Variant add_value(const Variant& a, const Variant& b) {
    if (a.is_number() && b.is_number()) {
        int64_t sum;
        // If two integers overflow, the sum falls through to reals: INT64_MAX plus 1 comes back as
        // about 9.22e18 rather than wrapping negative.
        if (a.is<int64_t>() && b.is<int64_t>() &&
            !__builtin_add_overflow(a.get<int64_t>(), b.get<int64_t>(), &sum))
            return sum;
        return a.as_float() + b.as_float();
    }
    if (a.type() == b.type()) {
        if (const auto* v = a.get_if<Vector2>()) return *v + b.get<Vector2>();
        if (const auto* v = a.get_if<Vector3>()) return *v + b.get<Vector3>();
        if (const auto* c = a.get_if<Color>()) return *c + b.get<Color>();
    }
    return b;
}

}  // namespace qrv
