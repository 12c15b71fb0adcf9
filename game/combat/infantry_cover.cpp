/*
 * Keeps a cover level for one unit and draws it as a badge. The physics step refreshes the level
 * when the unit has moved or its downed state has changed, and reduce_damage refreshes it before
 * cutting a hit. The unit is held by id and looked up again on each use.
 */
#include "game/combat/infantry_cover.h"

#include <algorithm>

#include "engine/core/color.h"
#include "engine/scene/scene_tree.h"
#include "game/combat/hit_receiver.h"
#include "game/combat/sandbag_cover.h"

namespace qrv::combat {

InfantryCover::InfantryCover(Node2D* unit, Rect2 health_bar) {
    set_name("InfantryCover");
    if (unit) actor_ = unit->get_instance_id();
    // The shield's tip lies 7 below its origin, so at scale 1.2 with a gap of 3 the origin sits
    // 11.4 above the bar.
    set_position({health_bar.get_center().x, health_bar.position.y - 7.0f * SHIELD_SCALE - SHIELD_GAP});
    set_scale({SHIELD_SCALE, SHIELD_SCALE});
}

Node2D* InfantryCover::get_actor() const {
    return ObjectDB::get_as<Node2D>(actor_);
}

void InfantryCover::raise_with_bar() {
    set_position(get_position() - Vector2{0.0f, RAISED_BAR_LIFT});
}

bool InfantryCover::actor_downed() const {
    HitReceiver* receiver = HitReceiver::of(get_actor());
    return receiver != nullptr && receiver->is_downed();
}

void InfantryCover::_physics_process(double) {
    Node2D* actor = get_actor();
    if (!actor) return;
    // The distance runs from the last search, so slow steps add up. The infinite starting position
    // forces a search on the first step.
    bool downed = actor_downed();
    // Standing still keeps the level without searching again.
    if (downed != was_downed_ || actor->get_global_position().distance_to(last_position_) >= 1.0f) refresh();
}

void InfantryCover::refresh() {
    Node2D* actor = get_actor();
    if (!actor) return;
    last_position_ = actor->get_global_position();
    was_downed_ = actor_downed();
    int level = was_downed_ ? 0 : search_level(last_position_);
    if (level == level_) return;
    level_ = level;
    queue_redraw();
    // The unit shows its health bar while the level is above 0.
    actor->queue_redraw();
}

int InfantryCover::search_level(Vector2 at) const {
    SceneTree* tree = get_tree();
    if (!tree) return 0;
    int best = 0;
    for (Node* node : tree->get_nodes_in_group(SandbagCover::GROUP)) {
        auto* cover = dynamic_cast<SandbagCover*>(node);
        // Only a higher level can replace the best, so the group's order does not affect the
        // result.
        if (!cover || cover->get_cover_level() <= best) continue;
        if (cover->get_global_position().distance_to(at) >= PROP_SEARCH_RADIUS) continue;
        if (cover->near_cover_edge(at, NEAR_DISTANCE)) best = cover->get_cover_level();
    }
    return best;
}

float InfantryCover::reduce_damage(float amount) {
    refresh();
    // At level 2, 20 damage becomes 20 * (1 - 0.5) = 10. The clamp keeps the index inside the
    // table.
    return amount * (1.0f - DAMAGE_REDUCTION[size_t(std::clamp(level_, 0, 3))]);
}

void InfantryCover::_draw() {
    if (level_ <= 0) return;
    static const Color FILL = Color::html("#214860");
    static const Color EDGE = Color::html("#93d9ff");
    static const Color LIT = Color::html("#b1edff");
    static const Color DIM = Color::html("#496b80");
    // The eighth point repeats the first and is needed only to close the outline.
    draw_colored_polygon(std::span<const Vector2>(SHIELD.data(), 7), FILL);
    draw_polyline(SHIELD, EDGE, 1.15f, true);
    constexpr float PIP_X[3] = {-5.5f, -1.5f, 2.5f};
    for (int i = 0; i < 3; ++i) draw_rect(Rect2(PIP_X[i], -2.0f, 2.5f, 4.0f), i < level_ ? LIT : DIM);
}

}  // namespace qrv::combat
