#pragma once
// The value codec: a Variant as MessagePack bytes, for the wire and for binary records.
//
// Layout: nil, bool, int (always a msgpack integer), real (always float64, never narrowed, so int 5
// and real 5.0 stay different values), String (msgpack str), Array (msgpack array), Dictionary
// (msgpack map in insertion order, keys of any kind). The other kinds are msgpack ext values with a
// little-endian payload of fixed shape; the type numbers below are part of the wire format and must
// never be renumbered.
//
// Decoding treats the bytes as hostile: it is a bounded recursive parser over the buffer (not
// msgpack-cxx's unpacker, which allocates by the counts a message declares). Every count is checked
// against the bytes that are left before anything is allocated, depth and sizes are capped, and any
// fault gives an error code with a message instead of a crash or a large allocation.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/core/variant.h"

namespace qrv {

// msgpack ext type numbers of the engine's value kinds (payloads little-endian).
enum class CodecExt : int8_t {
    STRING_NAME = 1,           // UTF-8 bytes
    VECTOR2 = 2,               // 2 x float32
    VECTOR2I = 3,              // 2 x int32
    VECTOR3 = 4,               // 3 x float32
    COLOR = 5,                 // 4 x float32 (r, g, b, a)
    RECT2 = 6,                 // 4 x float32 (x, y, width, height)
    PACKED_BYTE_ARRAY = 7,     // the bytes
    PACKED_INT32_ARRAY = 8,    // n x int32
    PACKED_FLOAT32_ARRAY = 9,  // n x float32
};

struct DecodeLimits {
    // Containers nested deeper than this are refused; the parser recurses once per level.
    int max_depth = 32;
    // The whole message; a larger buffer is refused before it is looked at.
    size_t max_input_bytes = 131072;
    // Bytes of one String or StringName.
    size_t max_text_bytes = 65536;
};

enum class [[nodiscard]] DecodeError : uint8_t {
    OK,
    INPUT_TOO_LARGE,
    TRUNCATED,  // the buffer ends inside a value (an empty buffer too)
    TOO_DEEP,
    COUNT_TOO_LARGE,  // a container declares more elements than the remaining bytes could hold
    TEXT_TOO_LONG,
    INVALID_UTF8,
    INT_OUT_OF_RANGE,    // a uint64 above the int64 range
    UNSUPPORTED_FORMAT,  // bin, the reserved byte 0xc1
    UNKNOWN_EXT,
    BAD_EXT_SIZE,
    DUPLICATE_KEY,
    TRAILING_BYTES,
};

const char* decode_error_name(DecodeError e);

struct [[nodiscard]] DecodeResult {
    Variant value;  // nil unless ok()
    DecodeError error = DecodeError::OK;
    std::string message;  // empty when ok(); else what went wrong and at which byte
    bool ok() const { return error == DecodeError::OK; }
};

// Every value the engine can build encodes (texts and containers are far below msgpack's 2^32 limits).
std::vector<uint8_t> encode(const Variant& value);
void encode_into(const Variant& value, std::vector<uint8_t>& out);  // appends
// The header of an Array or Dictionary of `count` entries, as encode writes it; the entries follow
// (a Dictionary's as key, value, key, value...). For writers that encode rows as they make them.
void encode_array_header(size_t count, std::vector<uint8_t>& out);
void encode_map_header(size_t count, std::vector<uint8_t>& out);

// Exactly one value must fill the buffer: bytes after it are an error.
DecodeResult decode(std::span<const uint8_t> bytes, const DecodeLimits& limits = {});

}  // namespace qrv
