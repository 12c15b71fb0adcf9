// The trials controller in the defense: it makes the wave defense, hands it the HUD's shop presses
// and the touch layer's placement taps, places structures on a green or red footprint that follows
// the aim point, and sends a client's orders to the host.
#include <algorithm>
#include <array>
#include <memory>

#include "engine/scene/input_event.h"
#include "engine/scene/scene_tree.h"
#include "game/combat/gun_effects.h"
#include "game/combat/runner.h"
#include "game/flanders/foliage.h"
#include "game/shell/coop.h"
#include "game/shell/screens/mobile_controls.h"
#include "game/trials/field_battle.h"
#include "game/trials/field_network.h"
#include "game/trials/ground.h"
#include "game/trials/hud.h"
#include "game/trials/wave_defense.h"

namespace qrv::trials {

using combat::Runner;
using Order = WaveDefense::Order;

namespace {

// The outline takes these tints at full opacity; the fill is the same colour with its alpha
// lowered to FILL_ALPHA, so the ground stays visible through it.
constexpr const char* VALID_TINT = "#b9db8f";
constexpr const char* INVALID_TINT = "#ed9079";
constexpr float FILL_ALPHA = 0.27f;
constexpr float OUTLINE_WIDTH = 2.0f;
// Where the player will be this far ahead, for the grass to part in front of it.
constexpr float WAKE_AHEAD = 0.12f;

}  // namespace

// The footprint of the structure being placed, on the ground under the actors.
class BuildFootprint : public Node2D {
  public:
    // A negative z index puts the shape beneath canvas items left at the default 0, whatever their
    // order in the tree.
    static constexpr int ORDER = -3;
    BuildFootprint() : Node2D("BuildFootprint") { set_z_index(ORDER); }
    std::string_view get_class() const override { return "BuildFootprint"; }

    // Empty means nothing is being placed and _draw paints nothing. update_placement fills it and
    // cancel_build resets it; a change shows after queue_redraw, so both call that last.
    std::optional<std::array<Vector2, 4>> diamond;
    bool valid = false;

  protected:
    void _draw() override {
        if (!diamond) return;
        Color tint = Color::html(valid ? VALID_TINT : INVALID_TINT);
        Color fill = tint;
        fill.a = FILL_ALPHA;
        draw_colored_polygon(std::span<const Vector2>(*diamond), fill);
        draw_polyline_styled(std::span<const Vector2>(*diamond), tint, OUTLINE_WIDTH, true,
                             CanvasDrawList::JointMode::ROUND, CanvasDrawList::CapMode::NONE,
                             CanvasDrawList::CapMode::NONE, true);
    }
};

// Null when no mode is set or the mode is another trial, so the callers test the result before
// using it.
WaveDefense* FieldBattle::defense() const {
    return dynamic_cast<WaveDefense*>(mode.get());
}

flanders::Foliage* FieldBattle::defense_plants() const {
    WaveDefense* d = defense();
    return d ? d->plants : nullptr;
}

// Run this once, after the HUD, touch layer and gun effects exist: a missing one is skipped and
// not tried again here. A second call would add another BuildFootprint and leave footprint_ naming
// just the newer one.
void FieldBattle::connect_defense() {
    if (Hud* h = hud()) {
        h->purchase_pressed.connect(this, [this](int order) { select_defense_order(order); });
        h->placement_cancelled.connect(this, [this] { cancel_build(); });
    }
    if (auto* touch = get_node_as<shell::MobileControls>("MobileControls"))
        touch->placement_requested.connect(this, [this](Vector2 at) { place_order(at); });
    // The plants are looked up at each blast, not captured, so the handler follows the current
    // mode and does nothing when there is no defense.
    if (combat::GunEffects* fx = gun_effects())
        fx->explosion_started.connect(this, [this](Vector2 at, float size) {
            if (flanders::Foliage* plants = defense_plants()) plants->clear_blast(at, size);
        });
    // An id is kept instead of a pointer; the users of the footprint resolve it each time and skip
    // their work if the node is gone.
    footprint_ = add_child(std::make_unique<BuildFootprint>())->get_instance_id();
    set_process(true);
}

// Orders need a finished online setup, a round still running and a player on their feet. Both
// selecting and placing ask this, and defense_frame asks it again to drop a placement that has
// lost its right to go on.
bool FieldBattle::can_order() const {
    Runner* me = player();
    return online_ready && !round.finished() && me && !me->vitals.downed();
}

// A structure order just starts placement, and the purchase waits for place_order. Pressing the
// same structure again cancels it, while pressing another one switches over directly. Orders
// without a site are bought at once.
void FieldBattle::select_defense_order(int order) {
    WaveDefense* d = defense();
    std::optional<Order> o = WaveDefense::order_of(order);
    if (!d || !o || !can_order()) return;
    if (WaveDefense::is_structure(*o)) {
        if (build_order == order) {
            cancel_build();
            return;
        }
        // Must be set before update_placement, which returns early while build_order is negative;
        // the footprint then shows at once instead of a frame later.
        build_order = order;
        if (auto* touch = get_node_as<shell::MobileControls>("MobileControls")) touch->placement_mode = true;
        if (Hud* h = hud()) h->select_build(order);
        update_placement();
        return;
    }
    // An order without a site ends any placement under way, and the empty point passed on is just
    // a filler.
    cancel_build();
    request_purchase(order, {});
}

// Snaps the point just as update_placement does, so the spot that is tested and bought is the spot
// that was drawn. The local check also keeps a client from sending the host an order it can
// already see is refused.
void FieldBattle::place_order(Vector2 world) {
    WaveDefense* d = defense();
    if (!d || build_order < 0 || !can_order()) return;
    const Order order = Order(build_order);
    const Vector2 point = WaveDefense::snap(world);
    const WaveDefense::Purchase why = d->build_check(order, point);
    if (why != WaveDefense::Purchase::BOUGHT) {
        // Placement goes on; the hint says what stands in the way.
        if (Hud* h = hud()) h->show_notice(std::string(WaveDefense::title(order)) + " · " + d->refusal_text(why, order));
        return;
    }
    // Resets build_order to -1, which is why the order and the point were copied to locals first.
    cancel_build();
    request_purchase(int(order), point);
}

// Returns the controller, touch layer, HUD and footprint to the idle state together. With no
// placement under way it writes the same values again, so callers need not check first.
void FieldBattle::cancel_build() {
    build_order = -1;
    build_valid = false;
    if (auto* touch = get_node_as<shell::MobileControls>("MobileControls")) touch->placement_mode = false;
    if (Hud* h = hud()) h->select_build(-1);
    if (auto* shown = ObjectDB::get_as<BuildFootprint>(footprint_)) {
        shown->diamond.reset();
        shown->queue_redraw();
    }
}

// Where the battle is simulated the purchase is made here and may still be refused, which shows a
// notice. Elsewhere the order goes out as a command and the result is not known on return.
void FieldBattle::request_purchase(int order, Vector2 point) {
    WaveDefense* d = defense();
    std::optional<Order> o = WaveDefense::order_of(order);
    if (!d || !o) return;
    if (simulates_battle()) {
        // Without a Coop the buyer is seat 0, the same default build_squad uses for the own seat.
        const shell::Coop* coop = shell::Coop::of(this);
        const WaveDefense::Purchase why = d->purchase(coop ? coop->seat : 0, *o, point);
        if (why != WaveDefense::Purchase::BOUGHT)
            if (Hud* h = hud()) h->show_notice(std::string(WaveDefense::title(*o)) + " · " + d->refusal_text(why, *o));
        return;
    }
    if (FieldNetwork* net = network()) {
        // The values are told apart by position: name, order number, point. Whoever reads the
        // command must keep to that order.
        net->send_command(Variant(Array{Variant("defense"), Variant(int64_t(order)), Variant(point)}));
        d->order_sent(*o);
    }
}

// Runs on selection and then on each defense_frame while placing. Without a player the aim falls
// back to the world origin.
void FieldBattle::update_placement() {
    WaveDefense* d = defense();
    auto* shown = ObjectDB::get_as<BuildFootprint>(footprint_);
    if (!d || !shown || build_order < 0) return;
    Runner* me = player();
    const Vector2 aim = me ? shell::MobileControls::world_aim(*me) : Vector2{};
    const Order order = Order(build_order);
    const Vector2 point = WaveDefense::snap(aim);
    build_valid = d->can_build(order, point);
    const Rect2 spot = WaveDefense::footprint(order, point);
    // corners gets a centre and half extents, hence the halving: a footprint of 4 by 2 is passed
    // as 2 by 1.
    shown->diamond = Ground::corners(spot.get_center(), spot.size * 0.5f);
    shown->valid = build_valid;
    shown->queue_redraw();
}

void FieldBattle::defense_frame() {
    Runner* me = player();
    if (flanders::Foliage* plants = defense_plants(); plants && me) {
        const Vector2 at = me->get_global_position();
        // Passes the actor's position and a point ahead along its velocity: at 200 units a second,
        // 200 * 0.12 = 24 units ahead. Standing still, the two points coincide.
        plants->update_actor(at, at + me->get_velocity() * WAKE_AHEAD);
    }
    // Comes before the touch layer is written, so a player who has just fallen loses placement
    // mode in this same frame.
    if (build_order >= 0 && !can_order()) cancel_build();
    if (auto* touch = get_node_as<shell::MobileControls>("MobileControls")) {
        touch->throw_enabled = me && me->throws.grenade_unlocked;
        touch->placement_mode = build_order >= 0;
    }
    if (build_order >= 0) update_placement();
}

// Returns true when the event was used up here. Placement is tested before the shop, so with both
// active the first escape ends the placement and the next one closes the shop.
bool FieldBattle::defense_input(InputEvent& event) {
    SceneTree* tree = get_tree();
    Hud* h = hud();
    const auto* key = event.as<InputEventKey>();
    // The raw key is accepted besides the action, by physical or logical code. Its echoes are
    // refused, so a held key does not cancel the placement and then close the shop too.
    const bool escape = event.is_action_pressed(battle::BattleRound::CANCEL_ACTION) ||
                        (key && event.is_pressed() && !event.is_echo() &&
                         (key->physical_keycode == Key::ESCAPE || key->keycode == Key::ESCAPE));
    // is_action also matches the release of fire, so both halves of the click are swallowed; only
    // the press reaches place_order.
    if (build_order >= 0 && (escape || event.is_action("fire"))) {
        if (escape) cancel_build();
        if (event.is_action_pressed("fire")) place_order(player() ? shell::MobileControls::world_aim(*player()) : Vector2{});
        // The press never fires a weapon.
        if (Runner* me = player()) me->suppress_fire();
        // Drops a shot already queued for the network, which suppress_fire on the local runner
        // does not cover here.
        if (FieldNetwork* net = network()) net->queued_fire = false;
        if (tree) tree->set_input_as_handled();
        return true;
    }
    if (escape && h && h->shop_open()) {
        h->close_shop();
        if (tree) tree->set_input_as_handled();
        return true;
    }
    return false;
}

}  // namespace qrv::trials
