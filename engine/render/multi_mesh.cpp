/*
 * Keeps per-instance transform, colour and custom data in one flat array of QuadInstance, with
 * setters and getters that translate to and from its fields. The visible count limits how many
 * instances are drawn and measured without removing the rest.
 */
#include "engine/render/multi_mesh.h"

#include <algorithm>

namespace qrv {

void MultiMesh::set_instance_count(int32_t count) {
    // Existing instances below the new count keep their values; shrinking discards the tail, so
    // growing again brings back defaults.
    instances_.resize(size_t(std::clamp(count, 0, MAX_INSTANCES)));
}

int32_t MultiMesh::drawn_instance_count() const {
    int32_t n = get_instance_count();
    // Any negative value means all; with 4 instances, a visible count of 10 gives 4 and 0 gives
    // none.
    return visible_ < 0 ? n : std::min(visible_, n);
}

void MultiMesh::set_instance_transform_2d(int32_t index, const Transform2D& t) {
    if (index < 0 || index >= get_instance_count()) return;
    QuadInstance& q = instances_[size_t(index)];
    q.xx = t.x.x;
    q.xy = t.x.y;
    q.yx = t.y.x;
    q.yy = t.y.y;
    q.ox = t.origin.x;
    q.oy = t.origin.y;
}

Transform2D MultiMesh::get_instance_transform_2d(int32_t index) const {
    if (index < 0 || index >= get_instance_count()) return {};
    const QuadInstance& q = instances_[size_t(index)];
    return {{q.xx, q.xy}, {q.yx, q.yy}, {q.ox, q.oy}};
}

void MultiMesh::set_instance_color(int32_t index, const Color& c) {
    if (index < 0 || index >= get_instance_count()) return;
    QuadInstance& q = instances_[size_t(index)];
    q.r = c.r;
    q.g = c.g;
    q.b = c.b;
    q.a = c.a;
}

Color MultiMesh::get_instance_color(int32_t index) const {
    if (index < 0 || index >= get_instance_count()) return {};
    const QuadInstance& q = instances_[size_t(index)];
    return {q.r, q.g, q.b, q.a};
}

void MultiMesh::set_instance_custom_data(int32_t index, const Color& c) {
    if (index < 0 || index >= get_instance_count()) return;
    QuadInstance& q = instances_[size_t(index)];
    q.c0 = c.r;
    q.c1 = c.g;
    q.c2 = c.b;
    q.c3 = c.a;
}

Color MultiMesh::get_instance_custom_data(int32_t index) const {
    // Zeros are spelled out to match the custom data of a new instance, unlike the colour getter's
    // default.
    if (index < 0 || index >= get_instance_count()) return {0, 0, 0, 0};
    const QuadInstance& q = instances_[size_t(index)];
    return {q.c0, q.c1, q.c2, q.c3};
}

Rect2 MultiMesh::get_aabb() const {
    const int32_t n = drawn_instance_count();
    if (n == 0) return {};
    Rect2 out;
    for (int32_t i = 0; i < n; ++i) {
        Rect2 r = get_instance_transform_2d(i).xform(quad_rect_);
        // The first rectangle is taken as it is, since merging it with the default one would pull
        // that into the result.
        out = i == 0 ? r : out.merge(r);
    }
    return out;
}

}  // namespace qrv
