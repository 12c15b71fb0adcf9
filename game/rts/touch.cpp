/*
 * Gives each finger an owner when it lands: the base class, nobody if a panel swallows it, or the
 * map. Map fingers are kept in one set, and later drags and lifts go by that set and the base's
 * menu finger, not by position, so a drag begun on the map stays the map's even over a panel.
 */
#include "game/rts/touch.h"

#include "engine/scene/scene_tree.h"
#include "engine/ui/control.h"
#include "game/shell/screens/platform_buttons.h"

namespace qrv::rts {

Touch::Touch() {
    set_name("Touch");
}

void Touch::_ready() {
    shell::MobileControls::_ready();
    // No battle controls: neither the drawn stick and buttons nor the corner toolbar.
    if (Control* drawn = get_hud()) drawn->hide();
    if (shell::PlatformButtons* toolbar = get_toolbar()) toolbar->queue_free();
}

bool Touch::over_panel(Vector2 at) const {
    SceneTree* tree = get_tree();
    if (!tree) return false;
    for (Node* n : tree->get_nodes_in_group(BARRIER)) {
        const auto* panel = dynamic_cast<Control*>(n);
        if (panel && panel->is_visible_in_tree() && panel->get_global_rect().has_point(at)) return true;
    }
    return false;
}

void Touch::touch_down(int finger, Vector2 at) {
    if (popup_open() || button_at(at) || scroll_at(at)) {
        shell::MobileControls::touch_down(finger, at);
        return;
    }
    if (over_panel(at)) return;
    map_fingers.insert(finger);
    map_down.emit(finger, at);
}

void Touch::touch_drag(int finger, Vector2 at) {
    if (finger == get_menu_touch()) {
        shell::MobileControls::touch_drag(finger, at);
    } else if (map_fingers.count(finger)) {
        map_drag.emit(finger, at);
    }
}

void Touch::touch_up(int finger, Vector2 at, bool cancelled) {
    if (finger == get_menu_touch()) {
        shell::MobileControls::touch_up(finger, at, cancelled);
    } else if (map_fingers.erase(finger)) {
        map_up.emit(finger, at, cancelled);
    }
}

// The set is copied and cleared before the signals go out, so a handler that changes it cannot
// disturb the loop. These cancelled lifts carry a zero position, not the finger's last one.
void Touch::release_actions() {
    const std::set<int> fingers = map_fingers;
    map_fingers.clear();
    for (int finger : fingers)
        map_up.emit(finger, Vector2(), true);
    shell::MobileControls::release_actions();
}

}  // namespace qrv::rts
