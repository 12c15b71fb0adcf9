#pragma once
// A headless game for UI tests: a 960 × 540 view as the root of its tree, one canvas layer holding
// a full-screen control, the default input bindings and a clock the test moves by hand. Its Gui
// starts from the theme of the look `install` gives the game (the game's tests install the game's),
// or else from the engine's neutral theme in PT Sans, so the engine's controls measure real text.
#include <functional>
#include <memory>

#include "engine/io/content.h"
#include "engine/render/canvas_layer.h"
#include "engine/render/font.h"
#include "engine/render/viewport.h"
#include "engine/scene/game.h"
#include "engine/scene/input_event.h"
#include "engine/scene/input_map.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/control.h"
#include "engine/ui/flat_theme.h"
#include "engine/ui/gui.h"
#include "engine/ui/ui_look.h"

namespace qrv::test {

// PT Sans from the packaged content folder; null when it is missing.
inline FontRef pt_sans(bool bold = false) {
    return Font::load((Content::default_content_dir() / (bold ? "fonts/PTS75F.ttf" : "fonts/PTS55F.ttf")).string());
}

// The engine tests' look: the neutral theme in PT Sans.
struct PlainLook : UiLook {
    FontRef font = pt_sans(), bold = pt_sans(true);
    ThemeRef make_theme() const override { return FlatTheme::create(FlatTheme::NEUTRAL, font, bold); }
};

struct UiTree {
    double clock = 0.0;
    Game game{GameOptions{.make_root = [] { return std::make_unique<Viewport>("root"); }}};
    SceneTree& tree = game.tree();
    Viewport* view = tree.get_root()->as_viewport();
    CanvasLayer* layer = nullptr;
    Control* screen = nullptr;

    explicit UiTree(Vector2i size = {960, 540}, const std::function<void(Game&)>& install = {}) {
        if (install)
            install(game);
        else
            game.set_service<UiLook>(std::make_unique<PlainLook>());
        tree.set_clock([this] { return clock; });
        tree.input_map().load_defaults();
        view->set_size(size);
        layer = view->add_child(std::make_unique<CanvasLayer>("Layer"));
        screen = layer->add_child(std::make_unique<Control>("Screen"));
        screen->set_anchors_and_offsets_preset(Control::PRESET_FULL_RECT);
        screen->set_mouse_filter(Control::MouseFilter::IGNORE);
    }

    Gui& gui() { return *Gui::of(&tree); }
    // Places every container now.
    void layout() { gui().flush_layout(); }

    template <class T, class... A>
    T* add(A&&... args) {
        return screen->add_child(std::make_unique<T>(std::forward<A>(args)...));
    }

    // Events as the device layer sends them; each returns whether the tree used it.
    bool move(Vector2 p) { return tree.push_input(InputEventMouseMotion::make(p)); }
    bool press(Vector2 p, MouseButton b = MouseButton::LEFT) {
        return tree.push_input(InputEventMouseButton::make(b, true, p));
    }
    bool release(Vector2 p, MouseButton b = MouseButton::LEFT) {
        return tree.push_input(InputEventMouseButton::make(b, false, p));
    }
    bool click(Vector2 p) {
        move(p);
        const bool a = press(p);
        const bool b = release(p);
        return a || b;
    }
    bool wheel(Vector2 p, MouseButton b = MouseButton::WHEEL_DOWN) {
        move(p);
        const bool a = press(p, b);
        release(p, b);
        return a;
    }
    bool key(Key k, uint32_t modifiers = 0, uint32_t unicode = 0) {
        auto down = InputEventKey::make(k, true, false, modifiers);
        down->physical_keycode = k;
        down->unicode = unicode;
        const bool used = tree.push_input(down);
        auto up = InputEventKey::make(k, false, false, modifiers);
        up->physical_keycode = k;
        tree.push_input(up);
        return used;
    }
    bool type(uint32_t unicode) { return key(Key::NONE, 0, unicode); }
    // A frame of `seconds` (the clock moves with it), so deferred work and timers run.
    void frame(double seconds = 1.0 / 60.0) {
        clock += seconds;
        tree.process_frame(seconds);
    }
};

}  // namespace qrv::test
