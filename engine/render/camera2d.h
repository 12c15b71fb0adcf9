#pragma once
// The view's camera. With DRAG_CENTER (the default) its position is the centre of the screen; zoom
// above 1 magnifies. The screen rectangle is kept inside the limits (left and top win when the
// screen is larger than the limits allow), then moved by offset.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/render/node2d.h"

namespace qrv {

class Viewport;

class Camera2D : public Node2D {
  public:
    enum class AnchorMode : uint8_t { FIXED_TOP_LEFT, DRAG_CENTER };
    static constexpr int32_t NO_LIMIT = 10000000;

    Camera2D();
    explicit Camera2D(std::string name);
    ~Camera2D() override;
    std::string_view get_class() const override { return "Camera2D"; }

    void set_enabled(bool enabled);
    bool is_enabled() const { return enabled_; }
    // Makes this camera its viewport's current one (when enabled and inside a tree).
    void make_current();
    bool is_current() const;

    // Zooms with a component of 0 or less, or not finite, are ignored.
    void set_zoom(Vector2 zoom);
    Vector2 get_zoom() const { return zoom_; }
    void set_offset(Vector2 offset);
    Vector2 get_offset() const { return offset_; }
    void set_anchor_mode(AnchorMode mode) { anchor_ = mode; }
    AnchorMode get_anchor_mode() const { return anchor_; }
    void set_ignore_rotation(bool ignore) { ignore_rotation_ = ignore; }
    bool is_ignoring_rotation() const { return ignore_rotation_; }

    void set_limit_enabled(bool enabled) { limit_enabled_ = enabled; }
    bool is_limit_enabled() const { return limit_enabled_; }
    void set_limit_left(int32_t v) { limits_[0] = v; }
    void set_limit_top(int32_t v) { limits_[1] = v; }
    void set_limit_right(int32_t v) { limits_[2] = v; }
    void set_limit_bottom(int32_t v) { limits_[3] = v; }
    int32_t get_limit_left() const { return limits_[0]; }
    int32_t get_limit_top() const { return limits_[1]; }
    int32_t get_limit_right() const { return limits_[2]; }
    int32_t get_limit_bottom() const { return limits_[3]; }

    // The world point at the centre of the screen, limits and offset applied.
    Vector2 get_screen_center_position() const;
    // World -> the viewport's logical pixels, as this camera would set it.
    Transform2D get_canvas_transform_for(Vector2 screen_size) const;

    bool set_property(std::string_view name, const Variant& value) override;
    Variant get_property(std::string_view name) const override;

  private:
    Rect2 screen_rect(Vector2 screen_size) const;
    Vector2 screen_size() const;

    Vector2 zoom_{1, 1};
    Vector2 offset_;
    int32_t limits_[4] = {-NO_LIMIT, -NO_LIMIT, NO_LIMIT, NO_LIMIT};
    AnchorMode anchor_ = AnchorMode::DRAG_CENTER;
    bool enabled_ = true;
    bool ignore_rotation_ = true;
    bool limit_enabled_ = true;
    ObjectId viewport_;
};

}  // namespace qrv
