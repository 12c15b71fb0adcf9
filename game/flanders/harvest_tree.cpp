/*
 * Carries a tree from its first hit to its stump. chop() lowers the health and jerks the crown
 * sideways; the hit that reaches zero moves the crown's pivot, adds the stump and switches on
 * physics steps, in which _physics_process tilts the crown, fades the long shadow and finally
 * reports the fall. Crown, shadows and stump are held as object ids, looked up and null-checked
 * when needed.
 */
#include "game/flanders/harvest_tree.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/object_db.h"
#include "engine/render/shader_material.h"
#include "engine/render/sprite2d.h"
#include "engine/scene/tween.h"
#include "game/flanders/wood_art.h"

namespace qrv::flanders {

namespace {

// The bar over a hit tree, in the tree's space: frame, background and the health left.
class HealthBar : public Node2D {
  public:
    explicit HealthBar(const HarvestTree& tree) : Node2D("HealthBar"), tree_(tree) {}

  protected:
    void _draw() override {
        const int health = tree_.get_health();
        if (health <= 0 || health >= HarvestTree::MAX_HEALTH) return;
        const Vector2 a(-22.0f, -43.0f * tree_.tree_scale);
        draw_rect(Rect2(a - Vector2(1, 1), Vector2(46, 8)), Color::html("#192324"));
        draw_rect(Rect2(a, Vector2(44, 6)), Color::html("#4b3e31"));
        // With a health of 3 out of 5 the fill is 44 * 3 / 5 = 26.4 units wide.
        draw_rect(Rect2(a, Vector2(44.0f * float(health) / float(HarvestTree::MAX_HEALTH), 6)),
                  Color::html("#e4b770"));
    }

  private:
    const HarvestTree& tree_;
};

float sign_of(float x) {
    return x > 0.0f ? 1.0f : x < 0.0f ? -1.0f : 0.0f;
}

}  // namespace

HarvestTree::HarvestTree() {
    set_name("HarvestTree");
}

Sprite2D* HarvestTree::get_canopy() const {
    return ObjectDB::get_as<Sprite2D>(canopy);
}
WoodArt* HarvestTree::get_stump() const {
    return ObjectDB::get_as<WoodArt>(stump_);
}

void HarvestTree::_enter_tree() {
    add_to_group(GROUP);
    // A tree that enters the scene tree again keeps the bar it already has.
    if (!indicator_) {
        indicator_ = add_child(std::make_unique<HealthBar>(*this));
        indicator_->set_z_index(2);
    }
    if (!is_falling()) set_physics_process(false);
}

void HarvestTree::chop(Vector2 from, Vector2 landing) {
    // Health stops at exactly zero, the value is_falling() compares it with.
    if (health_ <= 0) return;
    --health_;
    if (indicator_) indicator_->queue_redraw();
    // A hit can land in mid-shake, so the old tween is stopped and the crown put back to x 0
    // before another one starts.
    if (shake_) {
        shake_->kill();
        shake_.reset();
    }
    Sprite2D* crown = get_canopy();
    if (crown) crown->set_position({0.0f, crown->get_position().y});
    if (health_ > 0) {
        if (!crown || !is_inside_tree()) return;
        // Points from the chopper towards the tree, so the crown jerks away from the hit; with
        // both at the same x it is 0 and the crown stays still.
        const float side = sign_of(get_global_position().x - from.x);
        shake_ = create_tween();
        auto get_x = [crown] { return crown->get_position().x; };
        auto set_x = [crown](const float& x) { crown->set_position({x, crown->get_position().y}); };
        shake_->tween_property<float>(crown, get_x, set_x, 3.0f * side, 0.06);
        shake_->tween_property<float>(crown, get_x, set_x, 0.0f, 0.14);
        return;
    }
    fall_direction_ = landing;
    if (crown) {
        // The crown turns about the cut, 13 image pixels up the trunk, without moving its picture.
        crown->set_position({0.0f, -13.0f * tree_scale});
        // For a crown at y 0 with vertical scale tree_scale the two shifts cancel: at scale 2 the
        // node rises 26 units and the offset lowers the picture by 13 * 2.
        crown->set_offset(crown->get_offset() + Vector2(0.0f, 13.0f));
        if (auto* material = dynamic_cast<ShaderMaterial*>(crown->get_material().get()))
            material->set_shader_parameter("crown_sway", 0.0);
    }
    // The stump stands where the trunk did and sorts by its foot, drawn before the crown.
    auto stump = std::make_unique<WoodArt>();
    stump->kind = WoodArt::Kind::STUMP;
    stump->variant = variant;
    stump->set_scale({tree_scale, tree_scale});
    WoodArt* placed = add_child(std::move(stump));
    move_child(placed, 0);
    stump_ = placed->get_instance_id();
    set_physics_process(true);
}

void HarvestTree::_physics_process(double delta) {
    if (!is_falling()) {
        set_physics_process(false);
        return;
    }
    fall_age_ += delta;
    const double phase = std::min(1.0, fall_age_ / FALL_TIME);
    // Squaring makes the fall start slowly: half of FALL_TIME gives a tilt of 0.25, about 24 of
    // the final 95 degrees.
    const float tilt = float(phase * phase);
    if (Sprite2D* crown = get_canopy()) {
        crown->set_rotation(sign_of(fall_direction_.x) * 0.53f * std::numbers::pi_v<float> * tilt);
        crown->set_scale({crown->get_scale().x, tree_scale * (1.0f - 0.17f * tilt)});
    }
    auto* shadow = ObjectDB::get_as<Sprite2D>(long_shadow);
    if (shadow) shadow->set_modulate(shadow->get_modulate().with_alpha(1.0f - tilt));
    if (phase < 1.0) return;
    if (Sprite2D* crown = get_canopy()) crown->queue_free();
    if (shadow) shadow->queue_free();
    if (auto* contact = ObjectDB::get_as<Sprite2D>(contact_shadow))
        contact->set_modulate(contact->get_modulate().with_alpha(0.5f));
    set_deferred_after_physics([this] { set_collision_layer(0); });
    // Set before the signal goes out, so a listener already finds is_felled() true.
    felled_ = true;
    set_physics_process(false);
    felled.emit(get_global_position(), variant, fall_direction_);
}

}  // namespace qrv::flanders
