#pragma once
// Peer rows described once. A row travels as a plain array in a fixed order; a table of RowField
// entries says, position by position, which member of the row's struct it carries, of what kind
// and in what range. The writers (to an Array, or straight to the wire's bytes) and the checked
// reader all walk that one table, so what a host writes and what a client reads cannot drift apart.
// A new row is a struct and a table; a new entry is one line of the table, appended at the end
// where older peers must still be read.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/core/color.h"
#include "engine/core/variant.h"
#include "engine/core/vector2.h"
#include "engine/core/vector3.h"
#include "engine/io/integral_value.h"
#include "engine/net/codec.h"

namespace qrv::shell {

template <class Row>
struct RowField {
    enum class Kind : uint8_t {
        POINT,        // Vector2, finite and with |x|, |y| at most `hi`; else the row is refused
        SCALE,        // Vector2, finite and with |x|, |y| within [lo, hi]; else refused
        TINT,         // Color, finite; r, g, b clamped into [0, hi], alpha into [0, 1]; else refused
        NUMBER,       // double: an integer or a finite real; else refused
        AGE,          // double: as NUMBER, or +infinity for a thing that never happened
        REAL,         // double: a finite real (an integer is none); clamped into [lo, hi] when lo < hi
        INTEGER,      // int64: an integer (a real is none), clamped into [lo, hi] when lo < hi
        EXACT,        // int64: an integer (a real is none) within [lo, hi]; else refused
        FLAG,         // bool: true only for the boolean true; never refuses
        TEXT,         // std::string: a text; one of more than `hi` bytes reads as ""
        MAYBE_POINT,  // std::optional<Vector2>: as POINT, none instead of refusing
        MAYBE_TINT,   // std::optional<Color>: as TINT, none instead of refusing
        MAYBE_REAL,   // std::optional<double>: as REAL (clamped), none instead of refusing
        RAW,          // Variant: as sent, for a reader of its own
        BOOLEAN,      // bool: a boolean; anything else refuses the row
    };

    const char* name;
    Kind kind;
    double lo = 0.0, hi = 0.0;
    Vector2 Row::*vector = nullptr;
    Color Row::*color = nullptr;
    double Row::*real = nullptr;
    int64_t Row::*integer = nullptr;
    bool Row::*flag = nullptr;
    std::string Row::*text = nullptr;
    std::optional<Vector2> Row::*maybe_vector = nullptr;
    std::optional<Color> Row::*maybe_color = nullptr;
    std::optional<double> Row::*maybe_real = nullptr;
    Variant Row::*raw = nullptr;

    static constexpr RowField point(const char* name, Vector2 Row::*m, double limit) {
        RowField f{name, Kind::POINT};
        f.hi = limit;
        f.vector = m;
        return f;
    }
    static constexpr RowField scale(const char* name, Vector2 Row::*m, double lo, double hi) {
        RowField f{name, Kind::SCALE, lo, hi};
        f.vector = m;
        return f;
    }
    static constexpr RowField tint(const char* name, Color Row::*m, double hi) {
        RowField f{name, Kind::TINT};
        f.hi = hi;
        f.color = m;
        return f;
    }
    static constexpr RowField number(const char* name, double Row::*m) {
        RowField f{name, Kind::NUMBER};
        f.real = m;
        return f;
    }
    static constexpr RowField age(const char* name, double Row::*m) {
        RowField f{name, Kind::AGE};
        f.real = m;
        return f;
    }
    static constexpr RowField real_field(const char* name, double Row::*m, double lo = 0.0, double hi = 0.0) {
        RowField f{name, Kind::REAL, lo, hi};
        f.real = m;
        return f;
    }
    static constexpr RowField integer_field(const char* name, int64_t Row::*m, double lo = 0.0, double hi = 0.0) {
        RowField f{name, Kind::INTEGER, lo, hi};
        f.integer = m;
        return f;
    }
    static constexpr RowField exact(const char* name, int64_t Row::*m, double lo, double hi) {
        RowField f{name, Kind::EXACT, lo, hi};
        f.integer = m;
        return f;
    }
    static constexpr RowField flag_field(const char* name, bool Row::*m) {
        RowField f{name, Kind::FLAG};
        f.flag = m;
        return f;
    }
    static constexpr RowField boolean(const char* name, bool Row::*m) {
        RowField f{name, Kind::BOOLEAN};
        f.flag = m;
        return f;
    }
    static constexpr RowField text_field(const char* name, std::string Row::*m,
                                         double max_bytes = double(std::numeric_limits<uint32_t>::max())) {
        RowField f{name, Kind::TEXT};
        f.hi = max_bytes;
        f.text = m;
        return f;
    }
    static constexpr RowField optional_point(const char* name, std::optional<Vector2> Row::*m, double limit) {
        RowField f{name, Kind::MAYBE_POINT};
        f.hi = limit;
        f.maybe_vector = m;
        return f;
    }
    static constexpr RowField optional_tint(const char* name, std::optional<Color> Row::*m, double hi) {
        RowField f{name, Kind::MAYBE_TINT};
        f.hi = hi;
        f.maybe_color = m;
        return f;
    }
    static constexpr RowField optional_real(const char* name, std::optional<double> Row::*m, double lo, double hi) {
        RowField f{name, Kind::MAYBE_REAL, lo, hi};
        f.maybe_real = m;
        return f;
    }
    static constexpr RowField raw_field(const char* name, Variant Row::*m) {
        RowField f{name, Kind::RAW};
        f.raw = m;
        return f;
    }
};

namespace row_checks {

inline std::optional<Vector2> point(const Variant& v, double limit) {
    const Vector2* p = v.get_if<Vector2>();
    if (!p || !p->is_finite() || std::abs(p->x) > limit || std::abs(p->y) > limit) return std::nullopt;
    return *p;
}

inline std::optional<Color> tint(const Variant& v, double hi) {
    const Color* c = v.get_if<Color>();
    if (!c || !c->is_finite()) return std::nullopt;
    auto clamp = [hi](float x) { return std::clamp(x, 0.0f, float(hi)); };
    return Color(clamp(c->r), clamp(c->g), clamp(c->b), std::clamp(c->a, 0.0f, 1.0f));
}

inline std::optional<double> real(const Variant& v, double lo, double hi) {
    std::optional<double> d = finite_real(v);
    if (d && lo < hi) d = std::clamp(*d, lo, hi);
    return d;
}

inline bool scale_ok(Vector2 s, double lo, double hi) {
    auto ok = [&](float x) {
        double a = std::abs(double(x));
        return std::isfinite(x) && a >= lo && a <= hi;
    };
    return ok(s.x) && ok(s.y);
}

}  // namespace row_checks

// The value of one field of `row`, as it is written.
template <class Row>
Variant field_value(const Row& row, const RowField<Row>& f) {
    using Kind = typename RowField<Row>::Kind;
    switch (f.kind) {
        case Kind::POINT:
        case Kind::SCALE:
            return Variant(row.*f.vector);
        case Kind::TINT:
            return Variant(row.*f.color);
        case Kind::NUMBER:
        case Kind::AGE:
        case Kind::REAL:
            return Variant(row.*f.real);
        case Kind::INTEGER:
        case Kind::EXACT:
            return Variant(row.*f.integer);
        case Kind::FLAG:
        case Kind::BOOLEAN:
            return Variant(row.*f.flag);
        case Kind::TEXT:
            return Variant(row.*f.text);
        case Kind::MAYBE_POINT:
            return Variant((row.*f.maybe_vector).value_or(Vector2()));
        case Kind::MAYBE_TINT:
            return Variant((row.*f.maybe_color).value_or(Color(1, 1, 1, 1)));
        case Kind::MAYBE_REAL:
            return Variant((row.*f.maybe_real).value_or(0.0));
        case Kind::RAW:
            return row.*f.raw;
    }
    return {};
}

// Reads one entry into `out`; false when the entry refuses the whole row.
template <class Row>
bool read_field(const Variant& v, const RowField<Row>& f, Row& out) {
    using Kind = typename RowField<Row>::Kind;
    switch (f.kind) {
        case Kind::POINT: {
            std::optional<Vector2> p = row_checks::point(v, f.hi);
            if (!p) return false;
            out.*f.vector = *p;
            return true;
        }
        case Kind::SCALE: {
            const Vector2* s = v.get_if<Vector2>();
            if (!s || !row_checks::scale_ok(*s, f.lo, f.hi)) return false;
            out.*f.vector = *s;
            return true;
        }
        case Kind::TINT: {
            std::optional<Color> c = row_checks::tint(v, f.hi);
            if (!c) return false;
            out.*f.color = *c;
            return true;
        }
        case Kind::NUMBER: {
            std::optional<double> d = finite_number(v);
            if (!d) return false;
            out.*f.real = *d;
            return true;
        }
        case Kind::AGE: {
            std::optional<double> d = finite_number(v);
            const double* never = v.get_if<double>();
            if (!d && never && *never == std::numeric_limits<double>::infinity()) d = *never;
            if (!d) return false;
            out.*f.real = *d;
            return true;
        }
        case Kind::REAL: {
            std::optional<double> d = row_checks::real(v, f.lo, f.hi);
            if (!d) return false;
            out.*f.real = *d;
            return true;
        }
        case Kind::INTEGER: {
            const int64_t* i = v.get_if<int64_t>();
            if (!i) return false;
            out.*f.integer = f.lo < f.hi ? std::clamp<int64_t>(*i, int64_t(f.lo), int64_t(f.hi)) : *i;
            return true;
        }
        case Kind::EXACT: {
            const int64_t* i = v.get_if<int64_t>();
            if (!i || *i < int64_t(f.lo) || *i > int64_t(f.hi)) return false;
            out.*f.integer = *i;
            return true;
        }
        case Kind::FLAG: {
            const bool* b = v.get_if<bool>();
            out.*f.flag = b && *b;
            return true;
        }
        case Kind::BOOLEAN: {
            const bool* b = v.get_if<bool>();
            if (!b) return false;
            out.*f.flag = *b;
            return true;
        }
        case Kind::TEXT: {
            const std::string* s = v.get_if<std::string>();
            if (!s) return false;
            out.*f.text = double(s->size()) <= f.hi ? *s : std::string();
            return true;
        }
        case Kind::MAYBE_POINT:
            out.*f.maybe_vector = row_checks::point(v, f.hi);
            return true;
        case Kind::MAYBE_TINT:
            out.*f.maybe_color = row_checks::tint(v, f.hi);
            return true;
        case Kind::MAYBE_REAL:
            out.*f.maybe_real = row_checks::real(v, f.lo, f.hi);
            return true;
        case Kind::RAW:
            out.*f.raw = v;
            return true;
    }
    return false;
}

// A row's table with the lengths a peer may send: every entry, or (for rows that grew) only the
// first `short_entries`, the rest then keeping the struct's defaults.
template <class Row>
struct RowLayout {
    std::span<const RowField<Row>> fields;
    size_t short_entries = 0;  // 0: only whole rows

    size_t size() const { return fields.size(); }

    Array to_array(const Row& row) const {
        Array out;
        out.reserve(fields.size());
        for (const RowField<Row>& f : fields) out.push_back(field_value(row, f));
        return out;
    }
    // The bytes `encode(Variant(to_array(row)))` would give, without the Array.
    void encode_into(const Row& row, std::vector<uint8_t>& out) const {
        encode_array_header(fields.size(), out);
        for (const RowField<Row>& f : fields) qrv::encode_into(field_value(row, f), out);
    }
    // Nothing unless an array of an accepted length whose every entry passes its field.
    std::optional<Row> read(const Variant& value) const {
        const Array* entries = value.get_if<Array>();
        if (!entries) return std::nullopt;
        const size_t n = entries->size();
        if (n != fields.size() && (short_entries == 0 || n != short_entries)) return std::nullopt;
        Row out;
        for (size_t i = 0; i < n; ++i)
            if (!read_field((*entries)[i], fields[i], out)) return std::nullopt;
        return out;
    }
};

}  // namespace qrv::shell
