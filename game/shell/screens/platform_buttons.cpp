/*
 * Builds a corner row of icon buttons, keeps it placed as the view changes, and decides whether
 * touch layouts are wanted. What the row holds depends on the device: the full-screen button needs
 * the browser system and the leave button needs a menu action at build time. Building happens
 * once, on the first ready; listening to the page starts on each entry to a tree and ends on each
 * exit. Page events only refresh the full-screen flag and hint and ask for a redraw, and the
 * icon's strokes are worked out again while drawing.
 */
#include "game/shell/screens/platform_buttons.h"

#include <algorithm>

#include "engine/platform/web_page_bridge.h"
#include "engine/render/viewport.h"
#include "engine/scene/game.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/box_container.h"
#include "engine/ui/button.h"
#include "engine/ui/style_box_flat.h"

namespace qrv::shell {

namespace {

StyleBoxRef button_style(const Color& fill, bool draw_center = true) {
    auto s = std::make_shared<StyleBoxFlat>(fill, PlatformButtons::EDGE, 1,
                                            int32_t(PlatformButtons::CORNER_RADIUS));
    s->set_draw_center(draw_center);
    return s;
}

// A design-box point (44 units, centred, y down) in the pixels of a button of `side`.
Vector2 at(float side, float x, float y) {
    // Icons scale with the button: at side 64, k is 64 / 44 = 1.45, so the design point (-9, -6)
    // lands near (18.9, 23.3).
    const float k = side / PlatformButtons::BUTTON_SIZE;
    return {side * 0.5f + x * k, side * 0.5f + y * k};
}

}  // namespace

PlatformButtons::PlatformButtons() : CanvasLayer("PlatformButtons") {
    set_layer(LAYER);
}

// Covers a row destroyed while still listening. After _exit_tree the page pointer is already empty
// and nothing happens here.
PlatformButtons::~PlatformButtons() {
    if (listened_ && listener_.is_valid()) listened_->fullscreen_changed.disconnect(listener_);
}

// ---- Class-level ----

const PlatformButtons::Device& PlatformButtons::device_of(const Game* game) {
    // Handed out by reference, so the fallback has to outlive the call.
    static const Device NONE;
    if (game)
        if (const Device* d = game->service<Device>()) return *d;
    return NONE;
}

bool PlatformButtons::wants_touch(const Device& device) {
    if (device.os == OsKind::ANDROID) return true;
    if (device.os != OsKind::WEB || !device.web) return false;
    // The page is dereferenced only after the null test above.
    if (device.web->mobile_browser()) return true;
    return device.web->landscape_mobile();
}

bool PlatformButtons::wants_touch(const Node& node) {
    const SceneTree* tree = node.get_tree();
    return wants_touch(device_of(tree ? tree->game() : nullptr));
}

// Strokes come back in pixels, with widths scaled like the points. An unknown button name gives an
// empty list, so that button shows no icon.
std::vector<PlatformButtons::Stroke> PlatformButtons::icon_strokes(std::string_view button, bool fullscreen,
                                                                   float side) {
    const float k = side / BUTTON_SIZE;
    std::vector<Stroke> out;
    if (button == MENU_NAME) {
        for (float y : {-6.0f, 0.0f, 6.0f})
            out.push_back({{at(side, -9, y), at(side, 9, y)}, 2.0f * k});
    } else if (button == FULLSCREEN_NAME) {
        const float w = 1.8f * k;
        // The frame is left open at its top right corner, where the arrow passes through.
        out.push_back(
            {{at(side, 0, -7), at(side, -10, -7), at(side, -10, 8), at(side, 10, 8), at(side, 10, 2)}, w});
        // Both states share one diagonal. Entering puts the arrow head at the outer end (10, -9),
        // leaving puts it at the inner end (0, 2).
        if (!fullscreen) {
            out.push_back({{at(side, 0, 2), at(side, 10, -9)}, w});
            out.push_back({{at(side, 5, -9), at(side, 10, -9), at(side, 10, -4)}, w});
        } else {
            out.push_back({{at(side, 10, -9), at(side, 0, 2)}, w});
            out.push_back({{at(side, 5, 2), at(side, 0, 2), at(side, 0, -3)}, w});
        }
    }
    return out;
}

Rect2 PlatformButtons::window_to_view(const Viewport& view, const Rect2& window_rect) {
    // The final transform leads from view to window, so its inverse is applied. With a plain scale
    // of 2, a window rectangle at (100, 40) sized 600 x 300 becomes (50, 20) sized 300 x 150.
    return view.get_final_transform().affine_inverse().xform(window_rect);
}

// ---- The row ----

const PlatformButtons::Device& PlatformButtons::device() const {
    if (device_) return *device_;
    const SceneTree* tree = get_tree();
    return device_of(tree ? tree->game() : nullptr);
}

float PlatformButtons::button_side() const {
    return wants_touch(device()) ? TOUCH_BUTTON_SIZE : BUTTON_SIZE;
}

void PlatformButtons::_ready() {
    if (!built_) {
        built_ = true;
        build();
    }
    listen();
    layout_row();
}

void PlatformButtons::_enter_tree() {
    // Back on a screen after leaving one: listen again (the first entry listens once built).
    if (built_) {
        listen();
        layout_row();
    }
}

// The page's full-screen events, followed while the row is on a screen.
void PlatformButtons::listen() {
    const Device& d = device();
    // Needs the button, so build must have run. The empty listened_ test prevents a second
    // connection when both _enter_tree and _ready come here.
    if (fullscreen_button_ && d.web && !listened_) {
        listened_ = d.web;
        listener_ = d.web->fullscreen_changed.connect(this, [this] { fullscreen_update(); });
    }
    // Runs even without a new connection, because the page may have changed mode while the row was
    // off screen.
    fullscreen_update();
}

void PlatformButtons::build() {
    row_ = add_child(std::make_unique<BoxContainer>(false, "Row"));
    row_->set_mouse_filter(Control::MouseFilter::IGNORE);
    row_->add_theme_constant_override("separation", GAP);

    const Device& d = device();
    if (d.os == OsKind::WEB) {
        fullscreen_button_ = add_button(FULLSCREEN_NAME, ENTER_FULLSCREEN_HINT, [this] {
            // Looked up again on each press instead of capturing the reference taken during build.
            const Device& dev = device();
            if (dev.os == OsKind::WEB && dev.web) dev.web->toggle_fullscreen();
        });
        if (keyboard_fullscreen) {
            // Must follow add_button, which turns focus off. The focus box has no centre, so it
            // adds only an outline.
            fullscreen_button_->set_focus_mode(Control::FocusMode::ALL);
            fullscreen_button_->add_theme_stylebox_override("focus", button_style(Color(0, 0, 0, 0), false));
        }
    }
    // Tested once, during build: an action set later adds no button. The handler reads the member
    // again, so a replaced action takes effect and a cleared one does nothing.
    if (menu_action) {
        menu_button_ = add_button(MENU_NAME, MENU_HINT, [this] {
            if (menu_action) menu_action();
        });
    }

    // The row is anchored by its right edge, so a change in its width means a new position.
    row_->minimum_size_changed.connect(this, [this] { layout_row(); });
    if (Viewport* view = get_drawing_viewport()) view->size_changed.connect(this, [this] { layout_row(); });
}

Button* PlatformButtons::add_button(std::string_view name, std::string_view hint,
                                    std::function<void()> action) {
    auto* b = row_->add_child(std::make_unique<Button>());
    b->set_name(std::string(name));
    const float side = button_side();
    b->set_custom_minimum_size({side, side});
    b->set_tooltip_text(std::string(hint));
    b->set_accessibility_name(std::string(hint));
    b->set_default_cursor_shape(Control::CursorShape::POINTING_HAND);
    b->set_focus_mode(Control::FocusMode::NONE);
    b->add_theme_stylebox_override("normal", button_style(Color::from_rgba8(0x14, 0x1f, 0x1c, 0xc8)));
    b->add_theme_stylebox_override("hover", button_style(Color::from_rgba8(0x24, 0x33, 0x2d, 0xdc)));
    b->add_theme_stylebox_override("pressed", button_style(Color::from_rgba8(0x0b, 0x12, 0x10, 0xeb)));
    b->add_theme_stylebox_override("hover_pressed", button_style(Color::from_rgba8(0x0b, 0x12, 0x10, 0xeb)));
    b->add_theme_stylebox_override("disabled", button_style(Color::from_rgba8(0x14, 0x1f, 0x1c, 0x80)));
    // Tied to the button going down, ahead of the action on pressed.
    b->button_down.connect(this, [this] {
        if (suppress_fire) suppress_fire();
    });
    b->pressed.connect(this, std::move(action));
    // The draw handler outlives this call, so it keeps its own copy of the name.
    const std::string key(name);
    b->draw.connect(b, [this, b, key] {
        for (const Stroke& s : icon_strokes(key, fullscreen_, b->get_size().x))
            b->draw_polyline(s.points, INK, s.width, true);
    });
    return b;
}

void PlatformButtons::fullscreen_update() {
    const Device& d = device();
    fullscreen_ = d.os == OsKind::WEB && d.web && d.web->is_fullscreen();
    // A row with only the leave button still updates the flag but has no hint to change.
    if (!fullscreen_button_) return;
    const std::string_view hint = fullscreen_ ? LEAVE_FULLSCREEN_HINT : ENTER_FULLSCREEN_HINT;
    fullscreen_button_->set_tooltip_text(std::string(hint));
    fullscreen_button_->set_accessibility_name(std::string(hint));
    fullscreen_button_->queue_redraw();
}

void PlatformButtons::layout_row() {
    if (!row_ || !is_inside_tree()) return;
    Viewport* view = get_drawing_viewport();
    if (!view) return;
    Rect2 area = view->get_visible_rect();
    const Device& d = device();
    if (d.os == OsKind::ANDROID && d.safe_area) {
        if (std::optional<Rect2> safe = d.safe_area()) {
            const Rect2 mapped = window_to_view(*view, *safe);
            // A reported area that misses the view altogether is ignored, and the row stays in the
            // corner of the full view.
            if (mapped.intersects(area)) area = area.intersection(mapped);
        }
    }
    const Vector2 size = row_->get_combined_minimum_size();
    row_->set_size(size);
    // In a 1280 wide view at the origin, two 64 pixel buttons with the gap make 136, so x is 1280
    // - 14 - 136 = 1130 and y is 14.
    row_->set_position({area.end().x - MARGIN - size.x, area.position.y + MARGIN});
}

void PlatformButtons::_exit_tree() {
    // The page keeps its listeners; ours must not call into a screen that has gone.
    if (listened_ && listener_.is_valid()) listened_->fullscreen_changed.disconnect(listener_);
    // Emptying this lets listen connect again when the row returns to a tree.
    listened_.reset();
    listener_ = {};
}

}  // namespace qrv::shell
