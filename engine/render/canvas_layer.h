#pragma once
// A canvas of its own inside a viewport, drawn in the order of `layer` (then tree order) with the
// viewport's default canvas at layer 0. By default it does not follow the viewport's camera (HUDs);
// with follow_viewport_enabled it does. Its drawing can be moved to another viewport for a while
// (set_custom_viewport), keeping its layer number and transform.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/signal.h"
#include "engine/core/transform2d.h"
#include "engine/scene/node.h"

namespace qrv {

class CanvasLayer : public Node {
  public:
    CanvasLayer();
    explicit CanvasLayer(std::string name);
    ~CanvasLayer() override;
    std::string_view get_class() const override { return "CanvasLayer"; }

    void set_layer(int32_t layer) { layer_ = layer; }
    int32_t get_layer() const { return layer_; }
    void set_visible(bool visible);
    bool is_visible() const { return visible_; }
    void show() { set_visible(true); }
    void hide() { set_visible(false); }

    void set_offset(Vector2 offset) { offset_ = offset; }
    Vector2 get_offset() const { return offset_; }
    void set_rotation(float radians) { rotation_ = radians; }
    float get_rotation() const { return rotation_; }
    void set_scale(Vector2 scale) { scale_ = scale; }
    Vector2 get_scale() const { return scale_; }
    // Offset, rotation and scale together.
    Transform2D get_transform() const { return Transform2D(rotation_, scale_, 0.0f, offset_); }
    void set_transform(const Transform2D& t);

    void set_follow_viewport_enabled(bool follow) { follow_viewport_ = follow; }
    bool is_following_viewport() const { return follow_viewport_; }
    // With following on: how much of the camera's zoom the layer takes (1 = all of it).
    void set_follow_viewport_scale(float scale) { follow_scale_ = scale; }
    float get_follow_viewport_scale() const { return follow_scale_; }

    // Draws into `viewport` instead of the enclosing one; null goes back to the enclosing one.
    void set_custom_viewport(Viewport* viewport);
    Viewport* get_custom_viewport() const;
    // The viewport this layer draws into now.
    Viewport* get_drawing_viewport() const;
    // This layer's canvas -> the drawing viewport's logical pixels.
    Transform2D get_final_transform() const;

    Signal<> visibility_changed;

  private:
    int32_t layer_ = 1;
    Vector2 offset_;
    float rotation_ = 0.0f;
    Vector2 scale_{1, 1};
    float follow_scale_ = 1.0f;
    bool follow_viewport_ = false;
    bool visible_ = true;
    ObjectId custom_viewport_;
};

}  // namespace qrv
