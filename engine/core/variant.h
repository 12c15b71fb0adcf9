#pragma once
// The engine's dynamic value: what goes on the wire, into metadata and across the plain-data
// boundaries between parts. Value semantics throughout (copying an Array copies its elements).
// Equality and hashing are exact and type-sensitive: int 1 and real 1.0 are different values and
// different dictionary keys, so a peer cannot alias one key with another.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "engine/core/color.h"
#include "engine/core/rect2.h"
#include "engine/core/vector2.h"
#include "engine/core/vector3.h"

namespace qrv {

class Variant;

// An interned-style name; kept apart from String so both peers see the same kind.
struct StringName {
    std::string name;
    StringName() = default;
    explicit StringName(std::string n) : name(std::move(n)) {}
    bool operator==(const StringName&) const = default;
};

using PackedByteArray = std::vector<uint8_t>;
using PackedInt32Array = std::vector<int32_t>;
using PackedFloat32Array = std::vector<float>;

class Array {
public:
    Array() = default;
    Array(std::initializer_list<Variant> items);
    explicit Array(std::vector<Variant> items);

    // Defined below Variant: clang instantiates these vector members at once, and they need the
    // complete element type.
    size_t size() const;
    bool empty() const;
    void push_back(Variant v);
    void resize(size_t n);
    void clear();
    void reserve(size_t n);
    Variant& operator[](size_t i);
    const Variant& operator[](size_t i) const;
    // Out-of-range reads give nil instead of undefined behaviour: callers read peer data with it.
    const Variant& at_or_nil(size_t i) const;
    auto begin() { return items_.begin(); }
    auto end() { return items_.end(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }
    std::vector<Variant>& items() { return items_; }
    const std::vector<Variant>& items() const { return items_; }
    bool operator==(const Array& o) const;

private:
    std::vector<Variant> items_;
};

// Insertion-ordered dictionary with any Variant as a key.
class Dictionary {
public:
    Dictionary() = default;
    Dictionary(std::initializer_list<std::pair<Variant, Variant>> items);
    Dictionary(const Dictionary& o);
    Dictionary(Dictionary&& o) noexcept;
    Dictionary& operator=(const Dictionary& o);
    Dictionary& operator=(Dictionary&& o) noexcept;
    ~Dictionary();

    size_t size() const;
    bool empty() const { return size() == 0; }
    bool has(const Variant& key) const;
    // The value, or nil when missing.
    const Variant& get(const Variant& key) const;
    const Variant* find(const Variant& key) const;
    Variant* find(const Variant& key);
    // Inserts nil when missing.
    Variant& operator[](const Variant& key);
    void set(const Variant& key, Variant value);
    bool erase(const Variant& key);
    void clear();
    std::vector<Variant> keys() const;
    std::vector<Variant> values() const;
    const std::vector<std::pair<Variant, Variant>>& entries() const;
    bool operator==(const Dictionary& o) const;

private:
    int64_t index_of(const Variant& key) const;
    void rebuild_index() const;
    struct Impl;
    Impl* impl_ = nullptr;
};

enum class VariantType : uint8_t {
    NIL,
    BOOL,
    INT,
    FLOAT,
    STRING,
    STRING_NAME,
    VECTOR2,
    VECTOR2I,
    VECTOR3,
    COLOR,
    RECT2,
    PACKED_BYTE_ARRAY,
    PACKED_INT32_ARRAY,
    PACKED_FLOAT32_ARRAY,
    ARRAY,
    DICTIONARY,
};

const char* variant_type_name(VariantType t);

class Variant {
public:
    using Storage = std::variant<std::monostate, bool, int64_t, double, std::string, StringName, Vector2, Vector2i,
                                 Vector3, Color, Rect2, PackedByteArray, PackedInt32Array, PackedFloat32Array, Array,
                                 Dictionary>;

    Variant() = default;
    Variant(std::nullptr_t) {}
    Variant(bool v) : v_(v) {}
    Variant(int v) : v_(int64_t(v)) {}
    Variant(unsigned v) : v_(int64_t(v)) {}
    Variant(long v) : v_(int64_t(v)) {}
    Variant(long long v) : v_(int64_t(v)) {}
    Variant(float v) : v_(double(v)) {}
    Variant(double v) : v_(v) {}
    Variant(const char* v) : v_(std::string(v)) {}
    Variant(std::string v) : v_(std::move(v)) {}
    Variant(std::string_view v) : v_(std::string(v)) {}
    Variant(StringName v) : v_(std::move(v)) {}
    Variant(Vector2 v) : v_(v) {}
    Variant(Vector2i v) : v_(v) {}
    Variant(Vector3 v) : v_(v) {}
    Variant(Color v) : v_(v) {}
    Variant(Rect2 v) : v_(v) {}
    Variant(PackedByteArray v) : v_(std::move(v)) {}
    Variant(PackedInt32Array v) : v_(std::move(v)) {}
    Variant(PackedFloat32Array v) : v_(std::move(v)) {}
    Variant(Array v) : v_(std::move(v)) {}
    Variant(Dictionary v) : v_(std::move(v)) {}

    VariantType type() const { return VariantType(v_.index()); }
    bool is_nil() const { return v_.index() == 0; }
    template <class T>
    bool is() const {
        return std::holds_alternative<T>(v_);
    }
    template <class T>
    const T* get_if() const {
        return std::get_if<T>(&v_);
    }
    template <class T>
    T* get_if() {
        return std::get_if<T>(&v_);
    }
    // Checked by the caller with is<T>(); a wrong type throws std::bad_variant_access (a programming error).
    template <class T>
    const T& get() const {
        return std::get<T>(v_);
    }
    template <class T>
    T& get() {
        return std::get<T>(v_);
    }

    // Lenient readers: the value when the type fits, else the fallback. Numbers read across int and
    // real only where no information is lost (as_int refuses a non-integral or out-of-range real).
    bool as_bool(bool fallback = false) const;
    int64_t as_int(int64_t fallback = 0) const;
    double as_float(double fallback = 0.0) const;
    bool is_number() const { return is<int64_t>() || is<double>(); }
    std::string_view as_string(std::string_view fallback = {}) const;
    Vector2 as_vector2(Vector2 fallback = {}) const;
    Color as_color(Color fallback = {}) const;
    const Array& as_array() const;            // empty array when not an array
    const Dictionary& as_dictionary() const;  // empty dictionary when not a dictionary

    bool operator==(const Variant& o) const;
    // Stable across runs and machines (FNV-1a over a canonical encoding), so it may key shared caches.
    uint64_t hash() const;
    // Readable form for logs and test failures.
    std::string to_string() const;

    const Storage& storage() const { return v_; }

private:
    Storage v_;
};

inline size_t Array::size() const { return items_.size(); }
inline bool Array::empty() const { return items_.empty(); }
inline void Array::clear() { items_.clear(); }
inline void Array::reserve(size_t n) { items_.reserve(n); }
inline Variant& Array::operator[](size_t i) { return items_[i]; }
inline const Variant& Array::operator[](size_t i) const { return items_[i]; }

struct VariantHasher {
    size_t operator()(const Variant& v) const noexcept { return size_t(v.hash()); }
};

}  // namespace qrv
