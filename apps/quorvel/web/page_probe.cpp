#include "apps/quorvel/web/page_probe.h"

#include <emscripten.h>

#include <string_view>

#include "engine/render/viewport.h"
#include "engine/scene/game.h"
#include "engine/ui/button.h"

namespace {

qrv::Game* probed = nullptr;

// The first visible button in tree order whose text or node name is `key`.
const qrv::Button* find_button(const qrv::Node& node, std::string_view key) {
    if (auto* b = dynamic_cast<const qrv::Button*>(&node);
        b && (b->get_text() == key || b->get_name() == key) && b->is_visible_in_tree())
        return b;
    for (int i = 0; i < node.get_child_count(); ++i)
        if (const qrv::Button* found = find_button(*node.get_child(i), key)) return found;
    return nullptr;
}

}  // namespace

extern "C" {

// Module._qrv_page_find_button(key, out): the button's rectangle in the canvas's buffer pixels as
// four floats (x, y, width, height); returns -1 when there is none, else 1 when it is pressed plus 2
// when it is disabled.
EMSCRIPTEN_KEEPALIVE int qrv_page_find_button(const char* key, float* out) {
    if (!probed || !key || !out) return -1;
    const qrv::Button* b = find_button(*probed->tree().get_root(), key);
    if (!b) return -1;
    qrv::Rect2 r = b->get_screen_rect();
    if (const qrv::Viewport* view = b->get_viewport()) r = view->get_screen_transform().xform(r);
    out[0] = r.position.x;
    out[1] = r.position.y;
    out[2] = r.size.x;
    out[3] = r.size.y;
    return (b->is_pressed() ? 1 : 0) | (b->is_disabled() ? 2 : 0);
}

// The id of the scene the game shows.
EMSCRIPTEN_KEEPALIVE const char* qrv_page_scene() {
    return probed ? probed->tree().get_current_scene_id().c_str() : "";
}

}  // extern "C"

void install_page_probe(qrv::Game& game) {
    probed = &game;
}
