/*
 * Builds the fuel barrel, dresses it when it enters the tree and turns hits or a blast into one
 * detonation. Weak hits count `hits_left` down and flash the picture; the last hit or a blast's
 * core leads to `detonate`, which hides the barrel, reports its position and removes it.
 * `destroyed` guards each of these ways in, so the signal goes out once.
 */
#include "game/battle/explosive_barrel.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/circle_shape2d.h"
#include "engine/physics/collision_shape2d.h"
#include "engine/render/polygon2d.h"
#include "engine/scene/tween.h"
#include "game/battle/blast_outline.h"
#include "game/battle/prop_parts.h"
#include "game/rig/rig_pictures.h"

namespace qrv::battle {

namespace {

constexpr Color FLASH_TINT{1.7f, 1.25f, 0.92f, 1.0f};

}  // namespace

explosive_barrel::explosive_barrel() {
    set_name("ExplosiveBarrel");
}

explosive_barrel::~explosive_barrel() = default;

std::unique_ptr<explosive_barrel> explosive_barrel::make(bool olive) {
    auto barrel = std::make_unique<explosive_barrel>();
    barrel->olive = olive;
    barrel->set_collision_layer(1);
    barrel->set_collision_mask(0);
    barrel->add_to_group(GROUP);
    PropParts::add_picture(*barrel, "ContactShadow", SHADOW, SHADOW_ORIGIN);
    auto* footprint = barrel->make_child<CollisionShape2D>(std::make_shared<CircleShape2D>(10.0f));
    footprint->set_name("Footprint");
    PropParts::add_aim_target(*barrel, Rect2(-11.0f, -38.0f, 22.0f, 40.0f));
    auto* art = barrel->make_child<Polygon2D>();
    art->set_name("Artwork");
    const Rect2 r = ARTWORK;
    art->set_polygon({r.position, {r.end().x, r.position.y}, r.end(), {r.position.x, r.end().y}});
    const Vector2 uv = ARTWORK_UV;
    // Listed in the same corner order as the polygon, since the two pair up by index: the picture
    // spans x 4 to 28 and y 1 to 47 on the sheet.
    art->set_uv({uv, uv + Vector2{r.size.x, 0.0f}, uv + r.size, uv + Vector2{0.0f, r.size.y}});
    return barrel;
}

void explosive_barrel::_enter_tree() {
    auto* art = get_node_as<Polygon2D>("Artwork");
    if (!art) return;
    if (rig::RigPictures* pictures = rig::RigPictures::of(*this)) art->set_texture(pictures->texture(SHEET));
    // Only once: a barrel moved to another parent enters the tree again.
    if (olive && !olive_shown_) {
        // The shift moves x 4 to 168 and 28 to 192. A second one would start at 332, past the
        // sheet's width of 328.
        std::vector<Vector2> uv = art->get_uv();
        for (Vector2& p : uv)
            p.x += OLIVE_SHIFT;
        art->set_uv(std::move(uv));
        olive_shown_ = true;
    }
}

void explosive_barrel::take_hit(float damage, bool) {
    if (destroyed) return;
    hits_left = std::max(0, hits_left - PropParts::whole_hits(damage));
    if (hits_left == 0) {
        detonate();
        return;
    }
    auto* art = get_node_as<CanvasItem>("Artwork");
    if (!art) return;
    // The level passed on is 0.90 with two hits left and 0.79 with one.
    PropParts::flash(*this, *art, FLASH_TINT, 0.68f + 0.11f * float(hits_left), FLASH_TIME, hit_flash);
}

void explosive_barrel::receive_blast(Vector2 center, Vector2 blast_scale, float radius, float core_radius) {
    if (destroyed || std::isnan(radius) || std::isnan(core_radius)) return;
    const float d = BlastOutline::point_distance(get_global_position(), center, blast_scale);
    // A core wider than the blast itself does not reach past the blast.
    if (d <= core_radius && d <= radius) {
        detonate();
    } else if (d <= radius) {
        receive_hit(2.0f);
    }
}

void explosive_barrel::detonate() {
    if (destroyed) return;
    // Raised before the signal, so a chain of blasts that comes back to this barrel finds it
    // already spent.
    destroyed = true;
    hits_left = 0;
    if (hit_flash) hit_flash->kill();
    hit_flash.reset();
    // `queue_free` removes the node only later, so hiding makes it vanish at once.
    hide();
    detonated.emit(get_global_position());
    // Outside the tree the barrel still belongs to whoever holds it, so it is not freed here.
    if (is_inside_tree()) queue_free();
}

}  // namespace qrv::battle
