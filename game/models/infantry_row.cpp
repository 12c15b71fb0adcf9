#include "game/models/infantry_row.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/utf8.h"

namespace qrv::models {

namespace {

// An integer entry: an integer, or a real that is a whole number (a peer may send either).
std::optional<int64_t> whole(const Variant& v) {
    if (const int64_t* i = v.get_if<int64_t>()) return *i;
    if (const double* d = v.get_if<double>()) {
        if (std::isfinite(*d) && std::floor(*d) == *d && std::abs(*d) < 9.0e15) return int64_t(*d);
    }
    return std::nullopt;
}

std::optional<double> number(const Variant& v) {
    if (const int64_t* i = v.get_if<int64_t>()) return double(*i);
    if (const double* d = v.get_if<double>()) return *d;
    return std::nullopt;
}

std::optional<double> finite(const Variant& v) {
    const std::optional<double> n = number(v);
    if (!n || !std::isfinite(*n)) return std::nullopt;
    return n;
}

std::optional<Vector2> finite_vector(const Variant& v) {
    const Vector2* p = v.get_if<Vector2>();
    if (!p || !std::isfinite(p->x) || !std::isfinite(p->y)) return std::nullopt;
    return *p;
}

}  // namespace

Variant InfantryRow::to_variant() const {
    return Array{Variant(weapon),   Variant(headgear),  Variant(aim_point),  Variant(velocity), Variant(shot_age),
                 Variant(gait_time), Variant(wanted_yaw), Variant(death_time), Variant(item)};
}

std::string InfantryRow::cut_text(std::string_view text, size_t limit) {
    // Decoded first, so a malformed sequence from a peer becomes U+FFFD and no character is split.
    std::vector<uint32_t> chars = utf8::decode(text);
    if (chars.size() > limit) chars.resize(limit);
    return utf8::encode(chars.data(), chars.data() + chars.size());
}

std::optional<InfantryRow> InfantryRow::read(const Variant& value) {
    const Array* row = value.get_if<Array>();
    if (!row || row->size() != ENTRIES) return std::nullopt;
    const Array& r = *row;
    InfantryRow out;
    const std::optional<int64_t> weapon = whole(r[0]);
    const std::optional<int64_t> headgear = whole(r[1]);
    if (!weapon || *weapon < 0 || *weapon >= WEAPONS) return std::nullopt;
    if (!headgear || *headgear < 0 || *headgear >= HEADGEARS) return std::nullopt;
    const std::optional<Vector2> aim = finite_vector(r[2]);
    const std::optional<Vector2> velocity = finite_vector(r[3]);
    if (!aim || !velocity) return std::nullopt;
    // A shot age is finite, or +inf when the unit has not fired.
    const std::optional<double> shot_age = number(r[4]);
    if (!shot_age || std::isnan(*shot_age) || *shot_age == -std::numeric_limits<double>::infinity())
        return std::nullopt;
    const std::optional<double> gait = finite(r[5]);
    const std::optional<double> yaw = finite(r[6]);
    const std::optional<double> death = finite(r[7]);
    if (!gait || !yaw || !death) return std::nullopt;
    const std::string* item = r[8].get_if<std::string>();
    if (!item) return std::nullopt;

    out.weapon = *weapon;
    out.headgear = *headgear;
    out.aim_point = *aim;
    out.velocity = *velocity;
    const double speed = std::hypot(double(velocity->x), double(velocity->y));
    if (speed > MAX_SPEED) out.velocity = *velocity * float(MAX_SPEED / speed);
    out.shot_age = *shot_age;
    out.gait_time = *gait;
    out.wanted_yaw = *yaw;
    out.death_time = std::max(0.0, *death);
    out.item = cut_text(*item, ITEM_LENGTH);
    return out;
}

}  // namespace qrv::models
