#pragma once
// The camera of every battle scene: follows one fighter smoothly, zooms with the wheel or a pinch
// while the world point under the pointer stays put, keeps the view inside a world rectangle, and
// can be taken over for cinematic shots. Zoom is a magnification: a higher zoom shows less.
#include <functional>
#include <string>

#include "engine/core/object_db.h"
#include "engine/core/rect2.h"
#include "engine/core/signal.h"
#include "engine/render/camera2d.h"
#include "game/shell/core/arena.h"

namespace qrv::combat {

class DepotCamera : public Camera2D {
  public:
    static constexpr Rect2 WORLD_BOUNDS = shell::Arena::CAMERA_BOUNDS;
    static constexpr Vector2 FOLLOW_OFFSET{0.0f, -34.0f};
    static constexpr float FOLLOW_SPEED = 11.0f;
    static constexpr float DEFAULT_ZOOM = 0.85f;
    static constexpr float ZOOM_MIN = 0.82f;
    static constexpr float ZOOM_MAX = 1.55f;
    static constexpr float ZOOM_STEP = 1.12f;
    static constexpr float ZOOM_SPEED = 18.0f;
    static constexpr float ZOOM_SNAP = 0.0004f;

    DepotCamera();
    std::string_view get_class() const override { return "DepotCamera"; }

    // The followed object at start, as a path from the camera (set by the scene).
    std::string runner_path;
    // The followed object (a fighter) or none for a free view.
    void set_runner(Node2D* runner);
    Node2D* get_runner() const;

    float minimum_zoom = ZOOM_MIN;
    Rect2 world_bounds = WORLD_BOUNDS;
    // Where the followed object is drawn this frame (set by the pixel-camera frame).
    std::function<Vector2(Node2D&)> follow_visual_position;

    float get_current_zoom() const { return zoom_; }
    float get_target_zoom() const { return target_zoom_; }
    Vector2 get_wheel_anchor() const { return wheel_anchor_; }
    bool is_cinematic() const { return cinematic_; }

    void snap_to_runner();
    void widen_view(float factor);
    void zoom_by(float factor, Vector2 anchor);
    void begin_cinematic();
    void show_cinematic(Vector2 center, float zoom);
    void end_cinematic();

    // The centre brought inside the bounds for the current zoom.
    Vector2 bounded(Vector2 center) const;
    // The world point shown at a point of the view (view coordinates).
    Vector2 world_at(Vector2 view_point) const;

    // The player changed the zoom target by wheel or pinch.
    Signal<> wheel_zoomed;

  protected:
    void _ready() override;
    void _process(double delta) override;
    void _unhandled_input(InputEvent& event) override;

  private:
    Vector2 view_size() const;
    void apply_zoom(float zoom);

    ObjectId runner_;
    float zoom_ = DEFAULT_ZOOM;
    float target_zoom_ = DEFAULT_ZOOM;
    float gameplay_zoom_ = DEFAULT_ZOOM;
    Vector2 wheel_anchor_;
    bool cinematic_ = false;
};

}  // namespace qrv::combat
