#pragma once
// The one reader of a whole number from outside data (JSON files, relay messages, peer values).
// JSON numbers and peer values may arrive as reals, so an integer is accepted as an integer or as a
// real with an integral value, both within ±2^53; a real is range-checked before it becomes an
// integer. Booleans and texts are never numbers. Beside it, the readers of a finite real.
#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <type_traits>

#include "engine/core/variant.h"

namespace qrv {

// Every real within ±2^53 that is whole is exact; nothing the tables accept is larger.
inline constexpr int64_t INTEGRAL_LIMIT = int64_t(1) << 53;

inline std::optional<int64_t> integral_value(double v) {
    if (!std::isfinite(v) || v > double(INTEGRAL_LIMIT) || v < -double(INTEGRAL_LIMIT) ||
        std::trunc(v) != v) {
        return std::nullopt;
    }
    return int64_t(v);
}

template <class T>
requires std::is_arithmetic_v<T> std::optional<int64_t> integral_value(T v) {
    if constexpr (std::is_same_v<T, bool>) {
        return std::nullopt;
    } else if constexpr (std::is_floating_point_v<T>) {
        return integral_value(double(v));
    } else if constexpr (std::is_unsigned_v<T>) {
        if (uint64_t(v) > uint64_t(INTEGRAL_LIMIT)) return std::nullopt;
        return int64_t(v);
    } else {
        if (int64_t(v) > INTEGRAL_LIMIT || int64_t(v) < -INTEGRAL_LIMIT) return std::nullopt;
        return int64_t(v);
    }
}

inline std::optional<int64_t> integral_value(const nlohmann::json& value) {
    if (value.is_number_unsigned()) return integral_value(value.get<uint64_t>());
    if (value.is_number_integer()) return integral_value(value.get<int64_t>());
    if (value.is_number_float()) return integral_value(value.get<double>());
    return std::nullopt;
}

inline std::optional<int64_t> integral_value(const Variant& value) {
    if (const int64_t* i = value.get_if<int64_t>()) return integral_value(*i);
    if (const double* d = value.get_if<double>()) return integral_value(*d);
    return std::nullopt;
}

// Within [lo, hi] as well.
template <class V>
std::optional<int64_t> integral_value(const V& value, int64_t lo, int64_t hi) {
    std::optional<int64_t> i = integral_value(value);
    if (!i || *i < lo || *i > hi) return std::nullopt;
    return i;
}

// A finite real from a peer value; an integer is no real here.
inline std::optional<double> finite_real(const Variant& value) {
    const double* d = value.get_if<double>();
    if (!d || !std::isfinite(*d)) return std::nullopt;
    return *d;
}

// An integer or a finite real, as a real.
inline std::optional<double> finite_number(const Variant& value) {
    if (const int64_t* i = value.get_if<int64_t>()) return double(*i);
    return finite_real(value);
}

// The member `key` of an object, or null when absent (or when `object` is no object).
inline const nlohmann::json& json_member(const nlohmann::json& object, const char* key) {
    static const nlohmann::json NONE;
    if (!object.is_object()) return NONE;
    auto it = object.find(key);
    return it == object.end() ? NONE : *it;
}

}  // namespace qrv
