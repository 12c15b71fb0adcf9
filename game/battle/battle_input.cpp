#include "game/battle/battle_input.h"

#include "engine/io/integral_value.h"

namespace qrv::battle {

namespace {

bool exactly_true(const Variant& v) {
    const bool* b = v.get_if<bool>();
    return b && *b;
}

std::optional<Vector2> finite_vector(const Variant& v) {
    const Vector2* p = v.get_if<Vector2>();
    if (!p || !p->is_finite()) return std::nullopt;
    return *p;
}

}  // namespace

Variant BattleInput::to_variant() const {
    return Variant(Array{Variant(epoch), Variant(move), Variant(aim), Variant(fire_held), Variant(tap_shot),
                         Variant(throw_queued), Variant(assisted)});
}

std::optional<BattleInput> BattleInput::decode(const Variant& row, int64_t epoch, const Rect2& bounds) {
    const Array* items = row.get_if<Array>();
    if (!items || (items->size() != ENTRIES && items->size() != SHORT_ENTRIES)) return std::nullopt;
    if (integral_value((*items)[0]) != epoch) return std::nullopt;
    std::optional<Vector2> move = finite_vector((*items)[1]);
    std::optional<Vector2> aim = finite_vector((*items)[2]);
    if (!move || !aim) return std::nullopt;
    BattleInput out;
    out.epoch = epoch;
    out.move = move->limit_length(1.0f);
    // A bounds rectangle that is itself broken leaves nothing safe to clamp into.
    if (!bounds.is_finite()) return std::nullopt;
    Vector2 lo = bounds.position, hi = bounds.end();
    out.aim = aim->clamp({std::min(lo.x, hi.x), std::min(lo.y, hi.y)}, {std::max(lo.x, hi.x), std::max(lo.y, hi.y)});
    out.fire_held = exactly_true((*items)[3]);
    out.tap_shot = exactly_true((*items)[4]);
    out.throw_queued = exactly_true((*items)[5]);
    out.assisted = items->size() == ENTRIES && exactly_true((*items)[6]);
    return out;
}

}  // namespace qrv::battle
