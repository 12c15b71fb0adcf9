#pragma once
// The frame-rate overlay: one outlined line at the top centre of the screen, shown while the
// player's "show_fps" setting is on. It keeps running while the game is paused.
#include <string>

#include "engine/core/signal.h"
#include "engine/render/canvas_layer.h"

namespace qrv {
class CanvasItem;
}

namespace qrv::shell {

class Settings;

class FpsReadout : public CanvasLayer {
  public:
    static constexpr int32_t LAYER = 120;
    static constexpr Vector2 BOX_SIZE{180.0f, 22.0f};
    static constexpr float TOP_MARGIN = 5.0f;
    static constexpr int32_t FONT_SIZE = 14;
    static constexpr int32_t OUTLINE_SIZE = 4;
    static constexpr double UPDATE_PERIOD = 0.25;

    FpsReadout();

    // Must be set before the readout enters the tree.
    Settings* store = nullptr;

    static std::string format(double frames_per_second);
    const std::string& get_text() const { return text_; }
    bool is_shown() const { return shown_; }

  protected:
    void _enter_tree() override;
    void _process(double delta) override;

  private:
    void sync_visibility();
    void update_text();

    CanvasItem* line_ = nullptr;
    std::string text_;
    double clock_ = 0.0;
    bool listening_ = false;
    bool shown_ = false;
};

}  // namespace qrv::shell
