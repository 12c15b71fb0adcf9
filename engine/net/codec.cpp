/*
 * Turns a Variant into MessagePack bytes and back, using ext types for the kinds the format has no
 * form for. Encoding visits the value and appends to the caller's vector, the packer writing
 * headers and the visitor writing payloads straight behind them. Decoding moves one cursor through
 * the input by recursive descent: parse() reads a format byte and passes containers, texts and ext
 * payloads to their own methods, and the container methods call parse() again. The first failure
 * records its code and message and travels back as false through the callers, and decode() then
 * returns the error in place of a value.
 */
#include "engine/net/codec.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <msgpack/pack.hpp>

#include "engine/core/utf8.h"

namespace qrv {

static_assert(std::endian::native == std::endian::little, "the ext payloads are copied as little-endian");

namespace {

// Vectors are reserved up to this many elements from a declared count; beyond it they grow as
// elements actually arrive, so nested headers that each declare a large count cannot multiply memory.
constexpr size_t RESERVE_CAP = 256;

// msgpack-cxx's packer writes into any stream with write(const char*, size_t).
struct VectorStream {
    // The same vector that PackVisitor appends to directly, so headers and payloads land in call
    // order. It may reallocate on any write, so no pointer into it may be kept across one.
    std::vector<uint8_t>& out;
    void write(const char* p, size_t n) { out.insert(out.end(), p, p + n); }
};

using Packer = msgpack::packer<VectorStream>;

// Declared ahead because the visitor's container cases and this function call each other.
void pack_value(Packer& pk, std::vector<uint8_t>& out, const Variant& v);

// Ext payloads are appended straight after their header, with no buffer of their own.
struct PackVisitor {
    Packer& pk;
    std::vector<uint8_t>& out;

    // Writes the header only; exactly `size` payload bytes must follow through raw(). Sizes 1, 2,
    // 4, 8 and 16 get the fixed forms without a length field, others a form with one: Vector2 (8
    // bytes) starts with 0xd7, Vector3 (12 bytes) with 0xc7. The parser therefore reads both
    // families.
    void ext(CodecExt type, size_t size) { pk.pack_ext(size, int8_t(type)); }
    void raw(const void* p, size_t n) {
        auto* b = static_cast<const uint8_t*>(p);
        out.insert(out.end(), b, b + n);
    }
    template <class... T>
    void floats(CodecExt type, T... values) {
        // Four bytes are copied from each value, so every argument must be a 4-byte type; a double
        // would lose half its bytes. The comma fold writes them left to right, the order in which
        // parse_ext reads them.
        ext(type, sizeof...(T) * 4);
        (raw(&values, 4), ...);
    }

    void operator()(std::monostate) { pk.pack_nil(); }
    void operator()(bool b) { b ? pk.pack_true() : pk.pack_false(); }
    // Picks the shortest form that holds the value: 5 takes one byte and 200 two (cc c8), so
    // non-negative ints may arrive under the parser's unsigned tags.
    void operator()(int64_t i) { pk.pack_int64(i); }
    void operator()(double d) {
        // Written by hand: msgpack-cxx's pack_double stores an integral double as an integer, which
        // would turn real 5.0 into int 5 on the other side.
        uint64_t bits = std::bit_cast<uint64_t>(d);
        // The 64-bit float tag, then the bits with the highest byte first: 1.0 becomes cb 3f f0
        // and six zero bytes.
        uint8_t b[9] = {0xcb};
        for (int i = 0; i < 8; ++i)
            b[1 + i] = uint8_t(bits >> (56 - 8 * i));
        raw(b, 9);
    }
    void operator()(const std::string& s) {
        pk.pack_str(uint32_t(s.size()));
        pk.pack_str_body(s.data(), uint32_t(s.size()));
    }
    void operator()(const StringName& s) {
        ext(CodecExt::STRING_NAME, s.name.size());
        raw(s.name.data(), s.name.size());
    }
    void operator()(Vector2 v) { floats(CodecExt::VECTOR2, v.x, v.y); }
    void operator()(Vector2i v) {
        ext(CodecExt::VECTOR2I, 8);
        raw(&v.x, 4);
        raw(&v.y, 4);
    }
    void operator()(Vector3 v) { floats(CodecExt::VECTOR3, v.x, v.y, v.z); }
    void operator()(Color c) { floats(CodecExt::COLOR, c.r, c.g, c.b, c.a); }
    // The order position, then size must match the braces that rebuild the Rect2 in parse_ext.
    void operator()(Rect2 r) { floats(CodecExt::RECT2, r.position.x, r.position.y, r.size.x, r.size.y); }
    void operator()(const PackedByteArray& a) {
        ext(CodecExt::PACKED_BYTE_ARRAY, a.size());
        raw(a.data(), a.size());
    }
    // Elements are copied as one block, so memory order is wire order, which the little-endian
    // assertion above guarantees. The header holds bytes, not elements: three ints make 12, and
    // the parser divides by 4 again. An empty array is a header with length 0.
    void operator()(const PackedInt32Array& a) {
        ext(CodecExt::PACKED_INT32_ARRAY, a.size() * 4);
        raw(a.data(), a.size() * 4);
    }
    void operator()(const PackedFloat32Array& a) {
        ext(CodecExt::PACKED_FLOAT32_ARRAY, a.size() * 4);
        raw(a.data(), a.size() * 4);
    }
    void operator()(const Array& a) {
        pk.pack_array(uint32_t(a.size()));
        for (const Variant& x : a)
            pack_value(pk, out, x);
    }
    void operator()(const Dictionary& d) {
        // The header counts pairs, so two entries are followed by four values, each key directly
        // before its value.
        pk.pack_map(uint32_t(d.size()));
        for (const auto& [k, v] : d.entries()) {
            pack_value(pk, out, k);
            pack_value(pk, out, v);
        }
    }
};

void pack_value(Packer& pk, std::vector<uint8_t>& out, const Variant& v) {
    std::visit(PackVisitor{pk, out}, v.storage());
}

// Reads values from a borrowed buffer. The buffer and the limits must outlive the parser, which
// copies neither. begin_ <= p_ <= end_ holds throughout because each advance follows a check of
// the bytes left.
class Parser {
  public:
    Parser(std::span<const uint8_t> bytes, const DecodeLimits& limits)
        : begin_(bytes.data()), p_(bytes.data()), end_(bytes.data() + bytes.size()), limits_(limits) {}

    // `depth` is the number of containers around the value, 0 at the top. `out` is meaningful only
    // when this returns true.
    bool parse(Variant& out, int depth);
    bool at_end() const { return p_ == end_; }
    size_t offset() const { return size_t(p_ - begin_); }
    // Returns false so that callers can fail and return in one statement. The message takes the
    // cursor's position at this moment, which is why some callers step p_ back first.
    bool fail(DecodeError e, std::string msg) {
        error_ = e;
        message_ = std::move(msg) + " at byte " + std::to_string(offset());
        return false;
    }
    DecodeError error() const { return error_; }
    std::string& message() { return message_; }

  private:
    size_t left() const { return size_t(end_ - p_); }
    // Compares counts instead of forming p_ + n, which for a declared length near 4 GiB could
    // point far outside the buffer.
    bool need(size_t n) {
        if (left() < n) return fail(DecodeError::TRUNCATED, "buffer ends inside a value");
        return true;
    }
    template <class T>
    bool read_be(T& v) {
        if (!need(sizeof(T))) return false;
        v = 0;
        // Highest byte first: for 01 2c, v is 1 and then 0x012c, which is 300. Working in 64 bits
        // lets one loop serve each width.
        for (size_t i = 0; i < sizeof(T); ++i)
            v = T((uint64_t(v) << 8) | p_[i]);
        p_ += sizeof(T);
        return true;
    }
    // The width is that of the length field in bytes: 1, 2, and anything else is read as 4.
    bool read_length(int width, uint32_t& n) {
        if (width == 1) {
            uint8_t v;
            if (!read_be(v)) return false;
            n = v;
        } else if (width == 2) {
            uint16_t v;
            if (!read_be(v)) return false;
            n = v;
        } else {
            if (!read_be(n)) return false;
        }
        return true;
    }
    bool parse_text(uint32_t n, std::string& out);
    bool parse_array(uint32_t n, Variant& out, int depth);
    bool parse_map(uint32_t n, Variant& out, int depth);
    bool parse_ext(uint32_t n, Variant& out);

    const uint8_t* begin_;
    const uint8_t* p_;
    const uint8_t* end_;
    const DecodeLimits& limits_;
    DecodeError error_ = DecodeError::OK;
    std::string message_;
};

// The length limit is tested before the remaining bytes, so a huge declared length is reported as
// too long even when the buffer is also short. StringName payloads come through here and obey the
// same limit and UTF-8 rule.
bool Parser::parse_text(uint32_t n, std::string& out) {
    if (n > limits_.max_text_bytes)
        return fail(DecodeError::TEXT_TOO_LONG, "text of " + std::to_string(n) + " bytes");
    if (!need(n)) return false;
    // Well-formed UTF-8 only: texts from a peer end up in JSON files and on screen, where a broken
    // sequence would fail later and farther away.
    if (!utf8::is_valid(std::string_view(reinterpret_cast<const char*>(p_), n)))
        return fail(DecodeError::INVALID_UTF8, "text is not valid UTF-8");
    out.assign(reinterpret_cast<const char*>(p_), n);
    p_ += n;
    return true;
}

bool Parser::parse_array(uint32_t n, Variant& out, int depth) {
    // `depth` already counts this container, 1 for the outermost. With max_depth 1 a flat array
    // passes and an array inside it, at depth 2, is refused.
    if (depth > limits_.max_depth) return fail(DecodeError::TOO_DEEP, "containers nested too deep");
    // Every element takes at least one byte.
    if (n > left())
        return fail(DecodeError::COUNT_TOO_LARGE, "array declares " + std::to_string(n) + " elements");
    Array a;
    a.reserve(std::min<size_t>(n, RESERVE_CAP));
    std::vector<Variant>& items = a.items();
    // The element is parsed straight into its slot. The reference stays valid because nested calls
    // build their own containers and do not grow this one. On failure the partly filled array is
    // dropped and `out` stays untouched.
    for (uint32_t i = 0; i < n; ++i)
        if (!parse(items.emplace_back(), depth)) return false;
    out = std::move(a);
    return true;
}

bool Parser::parse_map(uint32_t n, Variant& out, int depth) {
    if (depth > limits_.max_depth) return fail(DecodeError::TOO_DEEP, "containers nested too deep");
    // Every entry takes at least two bytes (a key and a value).
    if (n > left() / 2)
        return fail(DecodeError::COUNT_TOO_LARGE, "map declares " + std::to_string(n) + " entries");
    Dictionary d;
    for (uint32_t i = 0; i < n; ++i) {
        // Remembered so that a repeated key can be reported at its own first byte; by the time it
        // is recognised the cursor is past it.
        size_t key_at = offset();
        Variant key, value;
        if (!parse(key, depth)) return false;
        // Refused rather than last-wins: readers that keep the first or the last copy would see
        // different messages in the same bytes, and one value must have one encoding.
        if (d.has(key)) {
            p_ = begin_ + key_at;
            // The key is cut to 64 bytes because it may be as long as the text limit allows.
            return fail(DecodeError::DUPLICATE_KEY, "map repeats the key " + key.to_string().substr(0, 64));
        }
        if (!parse(value, depth)) return false;
        d.set(key, std::move(value));
    }
    out = std::move(d);
    return true;
}

// n counts the payload alone. The type byte sits between the length and the payload, hence the two
// separate checks.
bool Parser::parse_ext(uint32_t n, Variant& out) {
    if (!need(1)) return false;
    int8_t type = int8_t(*p_++);
    if (!need(n)) return false;
    const uint8_t* body = p_;
    // Copied with memcpy because the payload can start at any address, while reading through a
    // float pointer would need alignment.
    auto f32 = [&](size_t i) {
        float v;
        std::memcpy(&v, body + i * 4, 4);
        return v;
    };
    auto i32 = [&](size_t i) {
        int32_t v;
        std::memcpy(&v, body + i * 4, 4);
        return v;
    };
    // On a mismatch the cursor is still at the payload, so the reported offset is that of its
    // first byte.
    auto sized = [&](uint32_t want) {
        if (n == want) return true;
        return fail(DecodeError::BAD_EXT_SIZE, "ext type " + std::to_string(type) + " with " +
                                                   std::to_string(n) + " bytes, not " + std::to_string(want));
    };
    auto multiple_of_4 = [&]() {
        if (n % 4 == 0) return true;
        return fail(DecodeError::BAD_EXT_SIZE,
                    "ext type " + std::to_string(type) + " with " + std::to_string(n) + " bytes");
    };
    switch (CodecExt(type)) {
        // parse_text moves the cursor itself, so this case returns; a break would reach the shared
        // p_ += n below and skip the payload twice.
        case CodecExt::STRING_NAME: {
            std::string s;
            if (!parse_text(n, s)) return false;
            out = StringName(std::move(s));
            return true;
        }
        case CodecExt::VECTOR2:
            if (!sized(8)) return false;
            out = Vector2{f32(0), f32(1)};
            break;
        case CodecExt::VECTOR2I:
            if (!sized(8)) return false;
            out = Vector2i{i32(0), i32(1)};
            break;
        case CodecExt::VECTOR3:
            if (!sized(12)) return false;
            out = Vector3{f32(0), f32(1), f32(2)};
            break;
        case CodecExt::COLOR:
            if (!sized(16)) return false;
            out = Color{f32(0), f32(1), f32(2), f32(3)};
            break;
        case CodecExt::RECT2:
            if (!sized(16)) return false;
            out = Rect2{f32(0), f32(1), f32(2), f32(3)};
            break;
        case CodecExt::PACKED_BYTE_ARRAY:
            out = PackedByteArray(body, body + n);
            break;
        case CodecExt::PACKED_INT32_ARRAY: {
            if (!multiple_of_4()) return false;
            PackedInt32Array a(n / 4);
            // An empty vector may give a null data(), which memcpy must not receive even for zero
            // bytes.
            if (n) std::memcpy(a.data(), body, n);
            out = std::move(a);
            break;
        }
        case CodecExt::PACKED_FLOAT32_ARRAY: {
            if (!multiple_of_4()) return false;
            PackedFloat32Array a(n / 4);
            if (n) std::memcpy(a.data(), body, n);
            out = std::move(a);
            break;
        }
        default:
            // Back over the type byte alone, so the offset in the message names that byte and not
            // the ext header.
            p_ -= 1;
            return fail(DecodeError::UNKNOWN_EXT, "unknown ext type " + std::to_string(type));
    }
    p_ += n;
    return true;
}

// Reads one value of any kind. The tests ahead of the switch take the tags that carry a value or
// length in their own bits, 0x00 to 0xbf and 0xe0 to 0xff, which leaves 0xc0 to 0xdf for the
// switch.
bool Parser::parse(Variant& out, int depth) {
    if (!need(1)) return false;
    uint8_t tag = *p_++;
    if (tag <= 0x7f) {
        out = int64_t(tag);
        return true;
    }
    // The byte is its own value in two's complement: 0xff is -1 and 0xe0 is -32.
    if (tag >= 0xe0) {
        out = int64_t(int8_t(tag));
        return true;
    }
    // The low four bits are the count, so 0x82 is a map of two entries. The depth grows here, on
    // entering a container, and the elements then share the new depth.
    if ((tag & 0xf0) == 0x80) return parse_map(tag & 0x0f, out, depth + 1);
    if ((tag & 0xf0) == 0x90) return parse_array(tag & 0x0f, out, depth + 1);
    if ((tag & 0xe0) == 0xa0) {
        std::string s;
        if (!parse_text(tag & 0x1f, s)) return false;
        out = std::move(s);
        return true;
    }
    uint32_t n = 0;
    switch (tag) {
        case 0xc0:
            out = Variant();
            return true;
        case 0xc2:
            out = false;
            return true;
        case 0xc3:
            out = true;
            return true;
        // The encoder above writes reals in the 64-bit form only; this shorter one is accepted
        // from other encoders.
        case 0xca: {
            uint32_t bits;
            if (!read_be(bits)) return false;
            out = double(std::bit_cast<float>(bits));  // widening is exact
            return true;
        }
        case 0xcb: {
            uint64_t bits;
            if (!read_be(bits)) return false;
            out = std::bit_cast<double>(bits);
            return true;
        }
        case 0xcc: {
            uint8_t v;
            if (!read_be(v)) return false;
            out = int64_t(v);
            return true;
        }
        case 0xcd: {
            uint16_t v;
            if (!read_be(v)) return false;
            out = int64_t(v);
            return true;
        }
        case 0xce: {
            uint32_t v;
            if (!read_be(v)) return false;
            out = int64_t(v);
            return true;
        }
        case 0xcf: {
            uint64_t v;
            if (!read_be(v)) return false;
            // A Variant int is signed: 2^63 - 1 passes and 2^63 is refused, since the cast would
            // turn it negative.
            if (v > uint64_t(std::numeric_limits<int64_t>::max())) {
                // Nine bytes are the tag and its eight-byte value, so the offset points at the
                // tag.
                p_ -= 9;
                return fail(DecodeError::INT_OUT_OF_RANGE, "unsigned integer above the int64 range");
            }
            out = int64_t(v);
            return true;
        }
        case 0xd0: {
            uint8_t v;
            if (!read_be(v)) return false;
            // The narrow signed cast restores the sign: 0x80 becomes -128, where widening the
            // unsigned byte directly would give 128. The 16-bit and 32-bit cases below do the
            // same.
            out = int64_t(int8_t(v));
            return true;
        }
        case 0xd1: {
            uint16_t v;
            if (!read_be(v)) return false;
            out = int64_t(int16_t(v));
            return true;
        }
        case 0xd2: {
            uint32_t v;
            if (!read_be(v)) return false;
            out = int64_t(int32_t(v));
            return true;
        }
        case 0xd3: {
            uint64_t v;
            if (!read_be(v)) return false;
            out = int64_t(v);
            return true;
        }
        case 0xd9:
        case 0xda:
        case 0xdb: {
            if (!read_length(tag == 0xd9 ? 1 : tag == 0xda ? 2 : 4, n)) return false;
            std::string s;
            if (!parse_text(n, s)) return false;
            out = std::move(s);
            return true;
        }
        case 0xdc:
        case 0xdd:
            if (!read_length(tag == 0xdc ? 2 : 4, n)) return false;
            return parse_array(n, out, depth + 1);
        case 0xde:
        case 0xdf:
            if (!read_length(tag == 0xde ? 2 : 4, n)) return false;
            return parse_map(n, out, depth + 1);
        // These five tags fix the payload size themselves, with no length field. Sizes 1 and 2 can
        // only be a StringName or a byte array, as every other kind needs a multiple of four.
        case 0xd4:
            return parse_ext(1, out);
        case 0xd5:
            return parse_ext(2, out);
        case 0xd6:
            return parse_ext(4, out);
        case 0xd7:
            return parse_ext(8, out);
        case 0xd8:
            return parse_ext(16, out);
        case 0xc7:
        case 0xc8:
        case 0xc9:
            // A length of 0 is valid here and is how empty packed arrays and empty StringNames
            // arrive.
            if (!read_length(tag == 0xc7 ? 1 : tag == 0xc8 ? 2 : 4, n)) return false;
            return parse_ext(n, out);
        default:
            // bin 8/16/32 (byte arrays travel as their ext kind) and the never-used 0xc1.
            p_ -= 1;
            // The cursor is on the format byte again, so the offset names it.
            return fail(DecodeError::UNSUPPORTED_FORMAT,
                        "unsupported msgpack format byte " + std::to_string(tag));
    }
}

}  // namespace

const char* decode_error_name(DecodeError e) {
    // Without a default case a compiler can warn about an enumerator that has no name here. The
    // "?" answers values outside the enumeration.
    switch (e) {
        case DecodeError::OK:
            return "ok";
        case DecodeError::INPUT_TOO_LARGE:
            return "input too large";
        case DecodeError::TRUNCATED:
            return "truncated";
        case DecodeError::TOO_DEEP:
            return "too deep";
        case DecodeError::COUNT_TOO_LARGE:
            return "count too large";
        case DecodeError::TEXT_TOO_LONG:
            return "text too long";
        case DecodeError::INVALID_UTF8:
            return "invalid UTF-8";
        case DecodeError::INT_OUT_OF_RANGE:
            return "integer out of range";
        case DecodeError::UNSUPPORTED_FORMAT:
            return "unsupported format";
        case DecodeError::UNKNOWN_EXT:
            return "unknown ext type";
        case DecodeError::BAD_EXT_SIZE:
            return "bad ext size";
        case DecodeError::DUPLICATE_KEY:
            return "duplicate key";
        case DecodeError::TRAILING_BYTES:
            return "trailing bytes";
    }
    return "?";
}

// Appends without clearing `out`, so a caller can build a message piece by piece behind one of the
// headers below.
void encode_into(const Variant& value, std::vector<uint8_t>& out) {
    VectorStream stream{out};
    Packer pk(stream);
    pack_value(pk, out, value);
}

// Writes the header alone: 3 gives the byte 0x93, 20 gives dc 00 14. The caller must then append
// exactly `count` values, or the decoder takes whatever follows as elements or finds the buffer
// short.
void encode_array_header(size_t count, std::vector<uint8_t>& out) {
    VectorStream stream{out};
    Packer(stream).pack_array(uint32_t(count));
}

// `count` is in pairs, so twice as many values must follow, key before value. The keys must
// differ, or decode() refuses the map.
void encode_map_header(size_t count, std::vector<uint8_t>& out) {
    VectorStream stream{out};
    Packer(stream).pack_map(uint32_t(count));
}

std::vector<uint8_t> encode(const Variant& value) {
    std::vector<uint8_t> out;
    encode_into(value, out);
    return out;
}

DecodeResult decode(std::span<const uint8_t> bytes, const DecodeLimits& limits) {
    DecodeResult r;
    // Checked before a single byte is parsed. Empty input passes here and fails in parse() as
    // truncated.
    if (bytes.size() > limits.max_input_bytes) {
        r.error = DecodeError::INPUT_TOO_LARGE;
        r.message = "message of " + std::to_string(bytes.size()) + " bytes is above the limit of " +
                    std::to_string(limits.max_input_bytes);
        return r;
    }
    Parser parser(bytes, limits);
    // Parsed into a local, so r.value keeps its initial state on every error path.
    Variant value;
    if (!parser.parse(value, 0)) {
        r.error = parser.error();
        r.message = std::move(parser.message());
        return r;
    }
    if (!parser.at_end()) {
        // Called for its code and message; the result is not needed. The offset is that of the
        // first leftover byte: c0 c0 reports byte 1.
        parser.fail(DecodeError::TRAILING_BYTES, "bytes after the value");
        r.error = parser.error();
        r.message = std::move(parser.message());
        return r;
    }
    r.value = std::move(value);
    return r;
}

}  // namespace qrv
