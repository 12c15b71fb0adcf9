/*
 * Stores the line's points and style and queues a redraw after each accepted change; _draw then
 * passes everything to one styled polyline call.
 */
#include "engine/render/line2d.h"

#include <cmath>

namespace qrv {

Line2D::Line2D() = default;
Line2D::Line2D(std::string name) : Node2D(std::move(name)) {}

void Line2D::set_points(std::vector<Vector2> points) {
    points_ = std::move(points);
    queue_redraw();
}

void Line2D::add_point(Vector2 p) {
    if (!p.is_finite()) return;
    points_.push_back(p);
    queue_redraw();
}

void Line2D::clear_points() {
    points_.clear();
    queue_redraw();
}

// Zero is accepted and hides the line, because _draw skips it; a negative, infinite or NaN width
// leaves the old one in place.
void Line2D::set_width(float width) {
    if (!std::isfinite(width) || width < 0) return;
    width_ = width;
    queue_redraw();
}

void Line2D::set_default_color(const Color& c) {
    color_ = c;
    queue_redraw();
}

void Line2D::set_closed(bool closed) {
    closed_ = closed;
    queue_redraw();
}

void Line2D::set_joint_mode(JointMode mode) {
    joint_ = mode;
    queue_redraw();
}

void Line2D::set_begin_cap_mode(CapMode mode) {
    begin_ = mode;
    queue_redraw();
}

void Line2D::set_end_cap_mode(CapMode mode) {
    end_ = mode;
    queue_redraw();
}

void Line2D::set_antialiased(bool on) {
    antialiased_ = on;
    queue_redraw();
}

void Line2D::_draw() {
    // A segment needs two points, so clear_points or a single add_point leaves nothing to record.
    if (points_.size() < 2 || width_ <= 0) return;
    draw_polyline_styled(points_, color_, width_, antialiased_, joint_, begin_, end_, closed_);
}

}  // namespace qrv
