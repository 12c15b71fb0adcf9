/*
 * Draws the frame rate as one line of text and renews it on a timer while the setting is on. The
 * readout owns the text and the child line only paints it, so a new text is always followed by a
 * redraw request. A change in the settings store leads to sync_visibility(), which also switches
 * per-frame processing, so a hidden readout has no timer to run.
 */
#include "game/shell/fps_readout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/render/canvas_item.h"
#include "engine/render/font.h"
#include "engine/render/viewport.h"
#include "engine/scene/scene_tree.h"
#include "game/shell/settings.h"
#include "game/shell/project_theme.h"

namespace qrv::shell {

namespace {

// The line itself: a centred, outlined text inside the readout's box.
class FpsLine : public CanvasItem {
  public:
    explicit FpsLine(const std::string& text) : text_(text) { set_name("Line"); }

  protected:
    void _draw() override {
        FontRef font = ProjectTheme::font_of(*this);
        if (!font) return;
        float width = FpsReadout::BOX_SIZE.x;
        Rect2 view = get_viewport() ? get_viewport()->get_visible_rect() : Rect2{};
        // Whole pixels only: a view 1281 wide gives (1281 - 180) / 2 = 550.5, drawn from 550.
        float left = std::floor((view.size.x - width) * 0.5f);
        // The baseline sits so the line's height is centred in the box.
        float baseline = FpsReadout::TOP_MARGIN +
                         std::round((FpsReadout::BOX_SIZE.y + font->get_ascent(FpsReadout::FONT_SIZE) -
                                     font->get_descent(FpsReadout::FONT_SIZE)) *
                                    0.5f);
        draw_string_outlined(font, {left, baseline}, text_, HorizontalAlignment::CENTER, width,
                             FpsReadout::FONT_SIZE, Color::html("#f4ead0"), FpsReadout::OUTLINE_SIZE,
                             Color::html("#10120e"));
    }

  private:
    // Refers to the readout's own string, which is rewritten in place; the next draw picks up the
    // new text without a copy.
    const std::string& text_;
};

}  // namespace

FpsReadout::FpsReadout() {
    set_name("FpsReadout");
    set_layer(LAYER);
    set_process_mode(ProcessMode::ALWAYS);
    line_ = add_child(std::make_unique<FpsLine>(text_));
}

std::string FpsReadout::format(double frames_per_second) {
    char buf[64];
    // A measured 59.999999… is a 60 Hz frame rate, not 59.
    double fps = std::max(0.0, frames_per_second) + 1e-6;
    // The upper bound keeps the conversion to int in range and the lower one keeps the division
    // sane: 60 gives "60 FPS · 16.7 ms", 0 gives "0 FPS · 1000.0 ms".
    std::snprintf(buf, sizeof buf, "%d FPS · %.1f ms", int(std::min(fps, 1e9)), 1000.0 / std::max(fps, 1.0));
    return buf;
}

void FpsReadout::_enter_tree() {
    // The connection ends by itself when the readout is freed; connect once however often it enters.
    if (store && !listening_) {
        store->changed.connect(this, [this] { sync_visibility(); });
        listening_ = true;
    }
    sync_visibility();
}

void FpsReadout::sync_visibility() {
    bool show = store && store->value(Settings::SHOW_FPS).as_bool();
    bool was = shown_;
    shown_ = show;
    set_visible(show);
    set_process(show);
    // Only the step from hidden to shown writes the text at once and starts a new period; a call
    // while already shown leaves the clock running.
    if (show && !was) {
        clock_ = 0.0;
        update_text();
    }
}

void FpsReadout::_process(double delta) {
    clock_ += delta;
    if (clock_ >= UPDATE_PERIOD) {
        // Dropping the remainder means a long frame causes one update, not several in a row.
        clock_ = 0.0;
        update_text();
    }
}

void FpsReadout::update_text() {
    SceneTree* tree = get_tree();
    text_ = format(tree ? tree->get_frames_per_second() : 0.0);
    line_->queue_redraw();
}

}  // namespace qrv::shell
