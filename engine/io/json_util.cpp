/*
 * Turns JSON text into Variant trees and back, using nlohmann's parser and writer at the two ends.
 * Reading checks the size, in lenient mode first replaces overflowing numbers, then feeds parser
 * events to Builder, which assembles the tree on a stack of open containers. Writing copies the
 * Variant into a JSON tree with to_json and then prints it; the tree's type decides the key order.
 * Failures come back as an error text in the result, and a failed parse or write hands over no
 * partial value or text.
 */
#include "engine/io/json_util.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <nlohmann/json.hpp>
#include <vector>

#include "engine/io/files.h"

namespace qrv {

namespace {

// Builds the Variant straight from the parser's events, which keeps the file's key order and
// checks depth and duplicates as the text is read. The parser itself is iterative, so depth only
// matters for the value built.
class Builder : public nlohmann::json_sax<nlohmann::json> {
  public:
    // Serves one parse only: the stack, the root and the first error stay in the object
    // afterwards.
    Builder(int max_depth, bool lenient) : max_depth_(max_depth), lenient_(lenient) {}

    bool null() override { return put(Variant()); }
    bool boolean(bool v) override { return put(v); }
    bool number_integer(number_integer_t v) override { return put(int64_t(v)); }
    bool number_unsigned(number_unsigned_t v) override {
        // The parser reports non-negative integers as unsigned. Up to 9223372036854775807 they
        // stay integers; 9223372036854775808 becomes a real, as a cast to int64_t would make it
        // negative.
        if (v > uint64_t(std::numeric_limits<int64_t>::max())) return put(double(v));
        return put(int64_t(v));
    }
    bool number_float(number_float_t v, const string_t& text) override {
        if (!std::isfinite(v)) return fail("number out of range: " + text.substr(0, 40));
        return put(double(v));
    }
    bool string(string_t& v) override { return put(std::move(v)); }
    bool binary(binary_t&) override { return fail("binary values are not JSON"); }
    bool start_object(std::size_t) override { return open(Dictionary()); }
    bool key(string_t& k) override {
        // A key event comes only inside an object, so the stack is not empty and its top frame
        // holds a Dictionary.
        Frame& f = stack_.back();
        if (!lenient_ && f.container.get<Dictionary>().has(Variant(k)))
            return fail("repeated key \"" + k.substr(0, 40) + "\"");
        // The key waits in the frame until its value is complete, which for a nested container is
        // only after all of its contents.
        f.key = std::move(k);
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(Array()); }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) override {
        return fail(ex.what());
    }

    Variant& root() { return root_; }
    const std::string& error() const { return error_; }

  private:
    // An array or object still being read. The key is the one whose value is awaited, and stays
    // empty for an array.
    struct Frame {
        Variant container;
        std::string key;
    };

    bool fail(std::string message) {
        // The first message wins, as it is the closest to the cause. Returning false makes the
        // parser stop.
        if (error_.empty()) error_ = std::move(message);
        return false;
    }
    // Places a finished value: as the root when nothing is open, else in the innermost open
    // container. For {"a":[1]}, 1 goes into the array, close then puts the array under "a", and
    // the object last becomes the root.
    bool put(Variant v) {
        if (stack_.empty()) {
            root_ = std::move(v);
            return true;
        }
        Frame& f = stack_.back();
        if (Array* a = f.container.get_if<Array>()) {
            a->push_back(std::move(v));
        } else {
            f.container.get<Dictionary>().set(Variant(std::move(f.key)), std::move(v));
            // A moved-from string has no specified content, so the key is emptied explicitly.
            f.key.clear();
        }
        return true;
    }
    bool open(Variant container) {
        // With max_depth 2, [[1]] passes, as the second bracket finds one frame open; the third
        // bracket of [[[1]]] finds two and fails. Plain values do not count as a level.
        if (int(stack_.size()) >= max_depth_)
            return fail("nested deeper than " + std::to_string(max_depth_) + " levels");
        stack_.push_back({std::move(container), {}});
        return true;
    }
    bool close() {
        // The container is taken out and its frame popped first, so that put sees the parent on
        // top, with the key that was waiting for this value.
        Variant done = std::move(stack_.back().container);
        stack_.pop_back();
        return put(std::move(done));
    }

    int max_depth_;
    bool lenient_;
    std::vector<Frame> stack_;
    Variant root_;
    std::string error_;
};

// Whether a number token of the text is too large for a double (not merely too small).
bool overflows(std::string_view token) {
    double value = 0.0;
    const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
    (void)end;
    // from_chars gives this same code for too large and too small and leaves value untouched, so
    // the form of the token has to decide between them.
    if (ec != std::errc::result_out_of_range) return false;
    const size_t e = token.find_first_of("eE");
    const std::string_view mantissa = token.substr(0, e);
    const std::string_view whole = mantissa.substr(0, mantissa.find('.'));
    const bool at_least_one = whole.find_first_of("123456789") != std::string_view::npos;
    if (e == std::string_view::npos) return at_least_one;
    const std::string_view exponent = token.substr(e + 1);
    const bool negative = !exponent.empty() && exponent[0] == '-';
    // 1e400 has a non-zero whole part and no minus in its exponent, so it is too large; 1e-400 is
    // too small and is left for the parser.
    return !negative && (at_least_one || exponent.find_first_of("123456789") != std::string_view::npos);
}

// The text with every number too large for a double written as null: the parser refuses such a
// number outright, where a browser reads an infinity that a careful reader skips.
std::string without_overflowing_numbers(std::string_view text) {
    // Walks the text once, copying everything but overflowing numbers. Strings must be tracked, or
    // the digits in a text such as "1e400" would be replaced as well.
    std::string out;
    bool in_string = false, escaped = false;
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (in_string) {
            out += c;
            ++i;
            // The character after a backslash is copied without being looked at, so an escaped
            // quote does not end the string and the second of two backslashes does not escape what
            // follows.
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                in_string = false;
            }
            continue;
        }
        if (c == '"') {
            in_string = true;
            out += c;
            ++i;
            continue;
        }
        if (c == '-' || (c >= '0' && c <= '9')) {
            size_t j = i + 1;
            while (j < text.size() && (std::isdigit(static_cast<unsigned char>(text[j])) || text[j] == '.' ||
                                       text[j] == 'e' || text[j] == 'E' || text[j] == '+' || text[j] == '-'))
                ++j;
            const std::string_view token = text.substr(i, j - i);
            // The sign is left out only for the test. In -1e400 the whole token, minus included,
            // gives way to null.
            const std::string_view digits = token[0] == '-' ? token.substr(1) : token;
            out += overflows(digits) ? std::string_view("null") : token;
            i = j;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

template <class Json>
bool to_json(const Variant& v, Json& out, std::string& error);

template <class Json, class T>
Json numbers(const std::vector<T>& items) {
    Json a = Json::array();
    for (T x : items)
        a.push_back(x);
    return a;
}

// Each float is widened to a double before it is stored, so 0.1f is written as 0.10000000149011612
// and reads back as the same float.
template <class Json>
bool finite_floats(std::initializer_list<float> values, Json& out, std::string& error) {
    out = Json::array();
    for (float f : values) {
        if (!std::isfinite(f)) {
            error = "a non-finite number has no JSON form";
            return false;
        }
        out.push_back(double(f));
    }
    return true;
}

// Fills out from v, calling itself for the items of arrays and dictionaries. Vectors, colours,
// rectangles and packed arrays become plain arrays, so parse_json gives them back as Array and not
// as their own type. When it returns false, out may be half filled and must be dropped.
template <class Json>
bool to_json(const Variant& v, Json& out, std::string& error) {
    switch (v.type()) {
        case VariantType::NIL:
            out = nullptr;
            return true;
        case VariantType::BOOL:
            out = v.get<bool>();
            return true;
        case VariantType::INT:
            out = v.get<int64_t>();
            return true;
        case VariantType::FLOAT: {
            double d = v.get<double>();
            // The library would write an infinity or NaN as null without complaint, so it is
            // refused before it gets there.
            if (!std::isfinite(d)) {
                error = "a non-finite number has no JSON form";
                return false;
            }
            out = d;
            return true;
        }
        case VariantType::STRING:
            out = v.get<std::string>();
            return true;
        case VariantType::STRING_NAME:
            out = v.get<StringName>().name;
            return true;
        case VariantType::VECTOR2: {
            Vector2 p = v.get<Vector2>();
            return finite_floats({p.x, p.y}, out, error);
        }
        case VariantType::VECTOR2I: {
            Vector2i p = v.get<Vector2i>();
            out = Json::array({p.x, p.y});
            return true;
        }
        case VariantType::VECTOR3: {
            Vector3 p = v.get<Vector3>();
            return finite_floats({p.x, p.y, p.z}, out, error);
        }
        case VariantType::COLOR: {
            Color c = v.get<Color>();
            return finite_floats({c.r, c.g, c.b, c.a}, out, error);
        }
        case VariantType::RECT2: {
            Rect2 r = v.get<Rect2>();
            // The order is position, then size: a rectangle at 1, 2 that is 30 wide and 40 high
            // gives [1.0,2.0,30.0,40.0].
            return finite_floats({r.position.x, r.position.y, r.size.x, r.size.y}, out, error);
        }
        case VariantType::PACKED_BYTE_ARRAY:
            out = numbers<Json>(v.get<PackedByteArray>());
            return true;
        case VariantType::PACKED_INT32_ARRAY:
            out = numbers<Json>(v.get<PackedInt32Array>());
            return true;
        case VariantType::PACKED_FLOAT32_ARRAY: {
            out = Json::array();
            for (float f : v.get<PackedFloat32Array>()) {
                if (!std::isfinite(f)) {
                    error = "a non-finite number has no JSON form";
                    return false;
                }
                out.push_back(double(f));
            }
            return true;
        }
        case VariantType::ARRAY: {
            out = Json::array();
            for (const Variant& item : v.get<Array>()) {
                Json j;
                if (!to_json(item, j, error)) return false;
                out.push_back(std::move(j));
            }
            return true;
        }
        case VariantType::DICTIONARY: {
            out = Json::object();
            for (const auto& [k, item] : v.get<Dictionary>().entries()) {
                // Keys of other kinds are refused and not converted; otherwise the number 1 and
                // the text "1" could meet under one name.
                if (k.type() != VariantType::STRING && k.type() != VariantType::STRING_NAME) {
                    error = std::string("a JSON key must be text, not ") + variant_type_name(k.type());
                    return false;
                }
                std::string name(k.as_string());
                // A String and a StringName with the same text would become one key.
                if (out.contains(name)) {
                    error = "two keys are the same text \"" + name.substr(0, 40) + "\"";
                    return false;
                }
                Json j;
                if (!to_json(item, j, error)) return false;
                out[name] = std::move(j);
            }
            return true;
        }
    }
    // The switch has no default, so a Variant kind without a case ends up here as an error.
    error = "unknown value kind";
    return false;
}

// Json is the tree type: nlohmann::json sorts its keys, ordered_json keeps them as inserted. On
// failure the text stays empty and error is set.
template <class Json>
JsonWriteResult dump(const Variant& value, const JsonStyle& style) {
    JsonWriteResult r;
    Json j;
    if (!to_json(value, j, r.error)) return r;
    try {
        r.text = j.dump(style.indent, style.indent_char, false, nlohmann::json::error_handler_t::strict);
    } catch (const nlohmann::json::exception& ex) {
        // Texts that are not valid UTF-8 cannot be written as JSON.
        r.error = ex.what();
    }
    return r;
}

}  // namespace

JsonParseResult parse_json(std::string_view text, const JsonLimits& limits) {
    JsonParseResult r;
    // Checked before the lenient pass, which makes a copy of the text.
    if (text.size() > limits.max_bytes) {
        r.error = "JSON text of " + std::to_string(text.size()) + " bytes is above the limit of " +
                  std::to_string(limits.max_bytes);
        return r;
    }
    Builder builder(limits.max_depth, limits.lenient);
    // Declared outside the if because text becomes a view of it and is read until parsing ends.
    std::string patched;
    if (limits.lenient) {
        patched = without_overflowing_numbers(text);
        text = patched;
    }
    bool ok = false;
    try {
        // The parser also insists that nothing but white space follows the value, so "1 2" fails.
        ok = nlohmann::json::sax_parse(text.begin(), text.end(), &builder);
    } catch (const std::exception& ex) {
        r.error = std::string("cannot parse JSON: ") + ex.what();
        return r;
    }
    if (!ok) {
        r.error = builder.error().empty() ? "malformed JSON" : builder.error();
        return r;
    }
    // The root is taken only after the parser accepted the whole text.
    r.value = std::move(builder.root());
    return r;
}

JsonParseResult read_json_file(const std::filesystem::path& path, const JsonLimits& limits) {
    FileBytes file = read_file(path, limits.max_bytes);
    if (!file.ok()) return {Variant(), file.status.message};
    JsonParseResult r = parse_json(file.text(), limits);
    // Only parse errors need the path in front; read_file's messages already contain it.
    if (!r.ok()) r.error = path.string() + ": " + r.error;
    return r;
}

JsonWriteResult write_json(const Variant& value, const JsonStyle& style) {
    // std::map orders keys by bytes; ordered_json keeps the dictionary's order.
    if (style.sort_keys) return dump<nlohmann::json>(value, style);
    return dump<nlohmann::ordered_json>(value, style);
}

// Booleans, texts and non-finite reals give nullopt. An integer beyond 2^53 may be rounded:
// 9007199254740993 becomes 9007199254740992.
std::optional<double> json_number(const Variant& v) {
    if (const int64_t* p = v.get_if<int64_t>()) return double(*p);
    if (const double* d = v.get_if<double>(); d && std::isfinite(*d)) return *d;
    return std::nullopt;
}

}  // namespace qrv
