/*
 * Implements the conversions, equality, hashing and printing of Variant, along with the Array and
 * Dictionary values it can hold. Hashing and printing visit the active alternative and come back
 * through hash_into and write for nested elements. Dictionary keeps its entries in a vector in
 * insertion order and finds keys by scanning it or, once it is larger, through an index derived
 * from Variant::hash. Lookups that miss and conversions that do not apply return a shared empty
 * value, a fallback or a null pointer instead of failing.
 */
#include "engine/core/variant.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>
#include <unordered_map>

#include "engine/core/stable_hash.h"

namespace qrv {

namespace {

// Dictionaries up to this size are searched linearly; above it a hash index is kept.
constexpr size_t INDEX_THRESHOLD = 12;

// Variant's own hash: FNV-1a over a tagged, canonical byte form of the value.
struct Fnv : Fnv1a64 {
    void f64(double v) {
        if (v == 0.0) v = 0.0;  // -0 and +0 are equal, so they must hash alike
        // NaNs with different signs or payloads collapse to one bit pattern, in step with
        // same_real, which holds them all equal.
        if (std::isnan(v)) v = std::numeric_limits<double>::quiet_NaN();
        uint64_t bits;
        std::memcpy(&bits, &v, 8);
        u64(bits);
    }
    // Widening a float to double is exact, so equal floats still feed equal bytes, and zero and
    // NaN are normalised in one place.
    void f32(float v) { f64(double(v)); }
};

// Treats NaN as equal to NaN, unlike the built-in comparison; otherwise a NaN key stored in a
// Dictionary could never be found again.
bool same_real(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }
bool same_real(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// The dictionary index mixes the stable hash with a per-process secret, so keys from a peer cannot be
// crafted to land in one bucket and make every lookup linear.
uint64_t index_hash(const Variant& key) {
    // Drawn once, on first use, and then fixed, because an index can only be searched with the
    // secret it was built with. Variant::hash stays free of it and so does not vary between runs.
    static const uint64_t secret = [] {
        std::random_device rd;
        return (uint64_t(rd()) << 32) ^ rd();
    }();
    return mix64(key.hash() ^ secret);
}

// These back the const references that at_or_nil, get, as_array and as_dictionary return when
// there is nothing to refer to; a reference to a local temporary would dangle.
const Variant NIL_VARIANT;
const Array EMPTY_ARRAY;
const Dictionary EMPTY_DICTIONARY;

void hash_into(Fnv& f, const Variant& v);

struct HashVisitor {
    Fnv& f;
    void operator()(std::monostate) {}
    void operator()(bool b) { f.u8(b ? 1 : 0); }
    void operator()(int64_t i) { f.u64(uint64_t(i)); }
    void operator()(double d) { f.f64(d); }
    // The size goes in ahead of the bytes so that, inside a container, the end of one string is
    // unambiguous even if the text contains a byte equal to a type tag.
    void operator()(const std::string& s) { f.u64(s.size()); f.bytes(s.data(), s.size()); }
    void operator()(const StringName& s) { f.u64(s.name.size()); f.bytes(s.name.data(), s.name.size()); }
    void operator()(Vector2 v) { f.f32(v.x); f.f32(v.y); }
    // Components are sign-extended to 64 bits before the unsigned cast, so -1 feeds eight 0xFF
    // bytes.
    void operator()(Vector2i v) { f.u64(uint64_t(int64_t(v.x))); f.u64(uint64_t(int64_t(v.y))); }
    void operator()(Vector3 v) { f.f32(v.x); f.f32(v.y); f.f32(v.z); }
    void operator()(Color c) { f.f32(c.r); f.f32(c.g); f.f32(c.b); f.f32(c.a); }
    void operator()(Rect2 r) { f.f32(r.position.x); f.f32(r.position.y); f.f32(r.size.x); f.f32(r.size.y); }
    void operator()(const PackedByteArray& a) { f.u64(a.size()); f.bytes(a.data(), a.size()); }
    void operator()(const PackedInt32Array& a) { f.u64(a.size()); for (int32_t x : a) f.u64(uint64_t(int64_t(x))); }
    void operator()(const PackedFloat32Array& a) { f.u64(a.size()); for (float x : a) f.f32(x); }
    void operator()(const Array& a) { f.u64(a.size()); for (const Variant& x : a) hash_into(f, x); }
    void operator()(const Dictionary& d) {
        f.u64(d.size());
        for (const auto& [k, v] : d.entries()) { hash_into(f, k); hash_into(f, v); }
    }
};

void hash_into(Fnv& f, const Variant& v) {
    // The tag separates types whose payload bytes coincide: int 0 and float 0.0 both feed eight
    // zero bytes after it. It also ties the hashes to the numbering of VariantType, so renumbering
    // the enum changes them.
    f.u8(uint8_t(v.type()));
    std::visit(HashVisitor{f}, v.storage());
}

}  // namespace

const char* variant_type_name(VariantType t) {
    // Indexed by the enum's numeric value, so the order here must follow VariantType; a number
    // past the end gives "?".
    static const char* names[] = {"nil",       "bool",    "int",   "float",        "String",
                                  "StringName", "Vector2", "Vector2i", "Vector3",   "Color",
                                  "Rect2",     "PackedByteArray", "PackedInt32Array", "PackedFloat32Array",
                                  "Array",     "Dictionary"};
    size_t i = size_t(t);
    return i < sizeof(names) / sizeof(names[0]) ? names[i] : "?";
}

// ---- Array

Array::Array(std::initializer_list<Variant> items) : items_(items) {}
Array::Array(std::vector<Variant> items) : items_(std::move(items)) {}
void Array::push_back(Variant v) { items_.push_back(std::move(v)); }
void Array::resize(size_t n) { items_.resize(n); }
const Variant& Array::at_or_nil(size_t i) const { return i < items_.size() ? items_[i] : NIL_VARIANT; }
bool Array::operator==(const Array& o) const { return items_ == o.items_; }

// ---- Dictionary


struct Dictionary::Impl {
    std::vector<std::pair<Variant, Variant>> entries;
    // Maps an index_hash to positions in entries; it is a multimap because different keys may
    // share a hash. Const lookups build it on demand, so even reading a Dictionary can write here,
    // and threads sharing one need their own locking.
    mutable std::unordered_multimap<uint64_t, uint32_t> index;
    mutable bool index_valid = false;
};

Dictionary::Dictionary(std::initializer_list<std::pair<Variant, Variant>> items) {
    // Going through set means a repeated key keeps its first position and takes its last value.
    for (const auto& [k, v] : items) set(k, v);
}
Dictionary::Dictionary(const Dictionary& o) {
    if (o.impl_) {
        impl_ = new Impl;
        // Only the entries are copied. The new index starts out invalid and is built by the first
        // lookup that needs it.
        impl_->entries = o.impl_->entries;
    }
}
// The null left in the source makes it a valid empty dictionary and keeps its destructor from
// freeing the storage that has moved.
Dictionary::Dictionary(Dictionary&& o) noexcept : impl_(o.impl_) { o.impl_ = nullptr; }
Dictionary& Dictionary::operator=(const Dictionary& o) {
    if (this != &o) {
        // Copying before the swap leaves this dictionary untouched if an allocation throws; the
        // old storage is then freed by the destructor of the local copy.
        Dictionary copy(o);
        std::swap(impl_, copy.impl_);
    }
    return *this;
}
Dictionary& Dictionary::operator=(Dictionary&& o) noexcept {
    if (this != &o) {
        delete impl_;
        impl_ = o.impl_;
        o.impl_ = nullptr;
    }
    return *this;
}
Dictionary::~Dictionary() { delete impl_; }

size_t Dictionary::size() const { return impl_ ? impl_->entries.size() : 0; }

// Requires a non-null impl_, which index_of checks before calling.
void Dictionary::rebuild_index() const {
    impl_->index.clear();
    impl_->index.reserve(impl_->entries.size());
    for (uint32_t i = 0; i < impl_->entries.size(); ++i) impl_->index.emplace(index_hash(impl_->entries[i].first), i);
    impl_->index_valid = true;
}

// Returns the position in entries, or -1. At 13 entries the first lookup builds the index; erasing
// one of them drops it again, and the remaining 12 are scanned.
int64_t Dictionary::index_of(const Variant& key) const {
    if (!impl_) return -1;
    auto& e = impl_->entries;
    if (e.size() <= INDEX_THRESHOLD) {
        for (size_t i = 0; i < e.size(); ++i)
            if (e[i].first == key) return int64_t(i);
        return -1;
    }
    if (!impl_->index_valid) rebuild_index();
    auto [lo, hi] = impl_->index.equal_range(index_hash(key));
    // A matching hash only nominates candidates; the key comparison decides.
    for (auto it = lo; it != hi; ++it)
        if (e[it->second].first == key) return it->second;
    return -1;
}

bool Dictionary::has(const Variant& key) const { return index_of(key) >= 0; }

const Variant& Dictionary::get(const Variant& key) const {
    const Variant* v = find(key);
    return v ? *v : NIL_VARIANT;
}

// The pointer leads into the entries vector, so inserting or erasing a key, clearing or assigning
// may invalidate it.
const Variant* Dictionary::find(const Variant& key) const {
    int64_t i = index_of(key);
    return i < 0 ? nullptr : &impl_->entries[size_t(i)].second;
}

Variant* Dictionary::find(const Variant& key) {
    int64_t i = index_of(key);
    return i < 0 ? nullptr : &impl_->entries[size_t(i)].second;
}

// Appends a nil value when the key is absent, so merely reading through this operator can grow the
// dictionary; find and get do not. The reference must not be held across a later insertion, which
// may reallocate the entries.
Variant& Dictionary::operator[](const Variant& key) {
    if (Variant* v = find(key)) return *v;
    if (!impl_) impl_ = new Impl;
    impl_->entries.emplace_back(key, Variant());
    // A valid index is extended in place, which spares a rebuild for each key added to a large
    // dictionary. An invalid one is left for the next lookup that needs it.
    if (impl_->index_valid) impl_->index.emplace(index_hash(key), uint32_t(impl_->entries.size() - 1));
    return impl_->entries.back().second;
}

void Dictionary::set(const Variant& key, Variant value) { (*this)[key] = std::move(value); }

bool Dictionary::erase(const Variant& key) {
    int64_t i = index_of(key);
    if (i < 0) return false;
    impl_->entries.erase(impl_->entries.begin() + i);
    // Erasing keeps the order by shifting later entries down one place, which makes their stored
    // positions wrong. Removing many keys from a large dictionary therefore costs a rebuild for
    // each.
    impl_->index_valid = false;
    impl_->index.clear();
    return true;
}

void Dictionary::clear() {
    delete impl_;
    impl_ = nullptr;
}

std::vector<Variant> Dictionary::keys() const {
    std::vector<Variant> out;
    if (impl_)
        for (const auto& e : impl_->entries) out.push_back(e.first);
    return out;
}

std::vector<Variant> Dictionary::values() const {
    std::vector<Variant> out;
    if (impl_)
        for (const auto& e : impl_->entries) out.push_back(e.second);
    return out;
}

const std::vector<std::pair<Variant, Variant>>& Dictionary::entries() const {
    static const std::vector<std::pair<Variant, Variant>> none;
    return impl_ ? impl_->entries : none;
}

bool Dictionary::operator==(const Dictionary& o) const {
    // The loop checks only this side's entries, so without the size test an extra key in the other
    // dictionary would go unnoticed.
    if (size() != o.size()) return false;
    for (const auto& [k, v] : entries()) {
        const Variant* other = o.find(k);
        if (!other || !(*other == v)) return false;
    }
    return true;
}

// ---- Variant

bool Variant::as_bool(bool fallback) const {
    const bool* b = get_if<bool>();
    return b ? *b : fallback;
}

// A float converts only if it is a whole number within range: 3.0 gives 3, while 3.5, NaN and
// infinity give the fallback. A bool is not converted.
int64_t Variant::as_int(int64_t fallback) const {
    if (const int64_t* i = get_if<int64_t>()) return *i;
    if (const double* d = get_if<double>()) {
        // 2^63 is exactly representable; anything at or beyond it does not fit.
        if (std::isfinite(*d) && std::floor(*d) == *d && *d >= -9223372036854775808.0 && *d < 9223372036854775808.0)
            return int64_t(*d);
    }
    return fallback;
}

double Variant::as_float(double fallback) const {
    if (const double* d = get_if<double>()) return *d;
    // Integers beyond 2^53 may round: 9007199254740993 becomes 9007199254740992.0.
    if (const int64_t* i = get_if<int64_t>()) return double(*i);
    return fallback;
}

// The view borrows the text held by this Variant, or the caller's fallback, and must not outlive
// either.
std::string_view Variant::as_string(std::string_view fallback) const {
    if (const std::string* s = get_if<std::string>()) return *s;
    if (const StringName* s = get_if<StringName>()) return s->name;
    return fallback;
}

Vector2 Variant::as_vector2(Vector2 fallback) const {
    const Vector2* v = get_if<Vector2>();
    return v ? *v : fallback;
}

Color Variant::as_color(Color fallback) const {
    const Color* c = get_if<Color>();
    return c ? *c : fallback;
}

const Array& Variant::as_array() const {
    const Array* a = get_if<Array>();
    return a ? *a : EMPTY_ARRAY;
}

const Dictionary& Variant::as_dictionary() const {
    const Dictionary* d = get_if<Dictionary>();
    return d ? *d : EMPTY_DICTIONARY;
}

// Types must match first, so int 1 differs from float 1.0, and a String from a StringName with the
// same text. Types made of floats need a case of their own here, since their plain comparison
// would make a value holding NaN unequal to itself.
bool Variant::operator==(const Variant& o) const {
    if (v_.index() != o.v_.index()) return false;
    switch (type()) {
        case VariantType::FLOAT: return same_real(get<double>(), o.get<double>());
        case VariantType::VECTOR2: {
            Vector2 a = get<Vector2>(), b = o.get<Vector2>();
            return same_real(a.x, b.x) && same_real(a.y, b.y);
        }
        case VariantType::VECTOR3: {
            Vector3 a = get<Vector3>(), b = o.get<Vector3>();
            return same_real(a.x, b.x) && same_real(a.y, b.y) && same_real(a.z, b.z);
        }
        case VariantType::COLOR: {
            Color a = get<Color>(), b = o.get<Color>();
            return same_real(a.r, b.r) && same_real(a.g, b.g) && same_real(a.b, b.b) && same_real(a.a, b.a);
        }
        case VariantType::RECT2: {
            Rect2 a = get<Rect2>(), b = o.get<Rect2>();
            return same_real(a.position.x, b.position.x) && same_real(a.position.y, b.position.y) &&
                   same_real(a.size.x, b.size.x) && same_real(a.size.y, b.size.y);
        }
        case VariantType::PACKED_FLOAT32_ARRAY: {
            const auto& a = get<PackedFloat32Array>();
            const auto& b = o.get<PackedFloat32Array>();
            if (a.size() != b.size()) return false;
            for (size_t i = 0; i < a.size(); ++i)
                if (!same_real(a[i], b[i])) return false;
            return true;
        }
        // Array and Dictionary also come here; their own operators compare elements as Variants,
        // so the NaN rule holds inside them too.
        default: return v_ == o.v_;
    }
}

uint64_t Variant::hash() const {
    Fnv f;
    hash_into(f, *this);
    return f.value();
}

namespace {
void write(std::ostream& os, const Variant& v);

struct PrintVisitor {
    std::ostream& os;
    void operator()(std::monostate) { os << "null"; }
    void operator()(bool b) { os << (b ? "true" : "false"); }
    void operator()(int64_t i) { os << i; }
    void operator()(double d) {
        os << d;
        // The stream prints a whole double without a point, so the suffix tells it from an int:
        // 2.0 would otherwise read as 2.
        if (std::isfinite(d) && std::floor(d) == d) os << ".0";
    }
    void operator()(const std::string& s) { os << '"' << s << '"'; }
    // The leading & tells a StringName from a String with the same text.
    void operator()(const StringName& s) { os << '&' << '"' << s.name << '"'; }
    void operator()(Vector2 v) { os << "(" << v.x << ", " << v.y << ")"; }
    void operator()(Vector2i v) { os << "(" << v.x << ", " << v.y << ")i"; }
    void operator()(Vector3 v) { os << "(" << v.x << ", " << v.y << ", " << v.z << ")"; }
    void operator()(Color c) { os << "Color(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")"; }
    void operator()(Rect2 r) {
        os << "Rect2(" << r.position.x << ", " << r.position.y << ", " << r.size.x << ", " << r.size.y << ")";
    }
    template <class T>
    void list(const char* name, const std::vector<T>& a) {
        os << name << "[";
        // Unary plus promotes a byte to int, so 65 prints as a number and not as the letter A.
        for (size_t i = 0; i < a.size(); ++i) os << (i ? ", " : "") << +a[i];
        os << "]";
    }
    void operator()(const PackedByteArray& a) { list("PackedByteArray", a); }
    void operator()(const PackedInt32Array& a) { list("PackedInt32Array", a); }
    void operator()(const PackedFloat32Array& a) { list("PackedFloat32Array", a); }
    void operator()(const Array& a) {
        os << "[";
        for (size_t i = 0; i < a.size(); ++i) {
            if (i) os << ", ";
            write(os, a[i]);
        }
        os << "]";
    }
    void operator()(const Dictionary& d) {
        os << "{";
        bool first = true;
        for (const auto& [k, v] : d.entries()) {
            if (!first) os << ", ";
            first = false;
            write(os, k);
            os << ": ";
            write(os, v);
        }
        os << "}";
    }
};

void write(std::ostream& os, const Variant& v) { std::visit(PrintVisitor{os}, v.storage()); }
}  // namespace

std::string Variant::to_string() const {
    // The stream's default of six significant digits applies, so 0.1234567 prints as 0.123457 and
    // the text cannot restore the exact value.
    std::ostringstream os;
    write(os, *this);
    return os.str();
}

}  // namespace qrv
