/*
 * Keeps the points and style of a line as plain state that _draw reads in one go. The state is
 * private and the getters give read-only access, so changes go through setters that queue the
 * redraw.
 */
#pragma once
// A polyline with a width, joints and end caps.
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/node2d.h"

namespace qrv {

class Line2D : public Node2D {
  public:
    using JointMode = CanvasDrawList::JointMode;
    using CapMode = CanvasDrawList::CapMode;

    Line2D();
    explicit Line2D(std::string name);
    std::string_view get_class() const override { return "Line2D"; }

    void set_points(std::vector<Vector2> points);
    // The reference shows later edits, but add_point can reallocate the storage: do not hold
    // iterators or element pointers across a change.
    const std::vector<Vector2>& get_points() const { return points_; }
    void add_point(Vector2 p);
    void clear_points();
    void set_width(float width);
    float get_width() const { return width_; }
    void set_default_color(const Color& c);
    const Color& get_default_color() const { return color_; }
    void set_closed(bool closed);
    bool is_closed() const { return closed_; }
    void set_joint_mode(JointMode mode);
    JointMode get_joint_mode() const { return joint_; }
    void set_begin_cap_mode(CapMode mode);
    CapMode get_begin_cap_mode() const { return begin_; }
    void set_end_cap_mode(CapMode mode);
    CapMode get_end_cap_mode() const { return end_; }
    void set_antialiased(bool on);
    bool is_antialiased() const { return antialiased_; }

  protected:
    void _draw() override;

  private:
    std::vector<Vector2> points_;
    // Stays finite and at least 0, since set_width refuses other values.
    float width_ = 10.0f;
    Color color_{0.4f, 0.5f, 1.0f, 1.0f};
    JointMode joint_ = JointMode::SHARP;
    CapMode begin_ = CapMode::NONE;
    CapMode end_ = CapMode::NONE;
    bool closed_ = false;
    bool antialiased_ = false;
};

}  // namespace qrv
