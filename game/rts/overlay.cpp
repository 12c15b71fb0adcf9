/*
 * Draws the selection box and the minimap from state that the rts screen sets on it. Each draw
 * works out mini_rect from the current size first, because map_point scales every dot and corner
 * into it. The screen reads the same rectangle to tell minimap clicks from clicks on the world.
 */
#include "game/rts/overlay.h"

#include <algorithm>
#include <array>
#include <vector>

#include "engine/render/viewport.h"
#include "game/flanders/landscape.h"
#include "game/rts/rts.h"
#include "game/rts/terrain.h"
#include "game/rts/unit.h"

namespace qrv::rts {

Overlay::Overlay() : Control("Overlay") {
    set_mouse_filter(MouseFilter::IGNORE);
}

// A 960 by 540 view gets a map of about 144 by 96 at (800, 428).
Rect2 Overlay::minimap_rect(Vector2 size) {
    const float side = size.x >= 800.0f ? 144.0f : 108.0f;
    const float tall = side * 0.6667f;
    return Rect2(size.x - side - 16.0f, size.y - tall - 16.0f, side, tall);
}

Vector2 Overlay::map_point(Vector2 ground) const {
    const Vector2 t = (ground - Vector2(float(Terrain::MIN_U), float(Terrain::MIN_V))) /
                      Vector2(float(Terrain::WIDTH), float(Terrain::HEIGHT));
    return mini_rect.position + t * mini_rect.size;
}

void Overlay::_draw() {
    if (dragging) {
        const Rect2 box = Rect2(start, {}).expand(end);
        draw_rect(box, BOX_FILL, true);
        draw_rect(box, BOX_LINE, false, 1.5f);
    }
    // Until the map picture is set, mini_rect stays empty, which rts::minimap_at checks before it
    // moves the camera.
    if (!map_texture) return;
    mini_rect = minimap_rect(get_size());
    draw_rect(mini_rect.grow(3.0f), BACKING, true);
    draw_texture_rect(map_texture, mini_rect);
    if (!scene) return;
    for (const Unit* u : scene->units) {
        const bool coloured = u->selected || u->squad_id != 0;
        draw_circle(map_point(u->rendered_ground), 2.0f, coloured ? u->squad_color : rts::DOT_COLOR);
    }
    // The view's corners, flat on the ground, clamped into the map.
    const Vector2 size = scene->view_size();
    const Transform2D to_world = scene->screen_transform().affine_inverse();
    std::vector<Vector2> outline;
    // The first corner is repeated at the end to close the line.
    for (Vector2 corner : {Vector2(0, 0), Vector2(size.x, 0), size, Vector2(0, size.y), Vector2(0, 0)}) {
        const Vector2 g = flanders::Landscape::cell_at(to_world.xform(corner));
        const Vector2 p = map_point(g);
        outline.push_back({std::clamp(p.x, mini_rect.position.x, mini_rect.end().x),
                           std::clamp(p.y, mini_rect.position.y, mini_rect.end().y)});
    }
    draw_polyline(outline, VIEW_LINE, 1.0f, true);
}

}  // namespace qrv::rts
