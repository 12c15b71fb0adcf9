/*
 * Builds a soldier's child nodes and puts sheet frames on its sprite. SheetPose::show clamps the
 * request, hands it to show_sheet_frame and keeps the pose even without a sprite, so it can be
 * shown later. Remembering the last sheet given spares a picture lookup on each frame change.
 */
#include "game/combat/soldier_parts.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/physics/collision_shape2d.h"
#include "engine/physics/rectangle_shape2d.h"
#include "engine/render/node2d.h"
#include "engine/render/sprite2d.h"
#include "game/rig/rig_pictures.h"

namespace qrv::combat {

Sprite2D* SoldierParts::add_sheet_art(Node2D& body) {
    auto* artwork = body.make_child<Node2D>("Artwork");
    auto* character = artwork->make_child<Sprite2D>();
    character->set_name("Character");
    character->set_centered(false);
    character->set_offset(-SHEET_FEET);
    return character;
}

void SoldierParts::show_sheet_frame(Sprite2D& sprite, const std::string& sheet, int frames, int frame,
                                    std::string& shown) {
    if (sheet != shown && sprite.is_inside_tree()) {
        // The name is noted once a store was found, so a call made too early changes nothing in it
        // and the next call tries again.
        if (rig::RigPictures* pictures = rig::RigPictures::of(sprite)) {
            sprite.set_texture(pictures->texture(sheet));
            shown = sheet;
        }
    }
    sprite.set_hframes(frames);
    sprite.set_frame(frame);
}

void SoldierParts::SheetPose::show(Sprite2D* sprite, const std::string& new_sheet, int new_frames, int new_frame) {
    // At least one frame keeps the clamp's range valid: frame 7 of 4 becomes 3, and a count of 0
    // becomes one frame, index 0.
    new_frames = std::max(new_frames, 1);
    new_frame = std::clamp(new_frame, 0, new_frames - 1);
    if (sprite) show_sheet_frame(*sprite, new_sheet, new_frames, new_frame, shown);
    sheet = new_sheet;
    frames = new_frames;
    frame = new_frame;
}

CollisionShape2D* SoldierParts::add_footprint(Node2D& body, Vector2 size) {
    auto* footprint = body.make_child<CollisionShape2D>(std::make_shared<RectangleShape2D>(size));
    footprint->set_name("Footprint");
    return footprint;
}

std::vector<Vector2> SoldierParts::shadow_ellipse(float radius_x, float radius_y) {
    std::vector<Vector2> points;
    for (int i = 0; i < 16; ++i) {
        // Steps of 22.5 degrees: radii 10 and 4 give (10, 1) at i = 0 and (0, 5) at i = 4.
        float a = float(i) / 16.0f * 6.2831853f;
        points.push_back({std::round(std::cos(a) * radius_x), std::round(std::sin(a) * radius_y) + 1.0f});
    }
    return points;
}

}  // namespace qrv::combat
