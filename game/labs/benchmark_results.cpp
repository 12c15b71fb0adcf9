/*
 * Holds measured values as checked key and value sets and turns them into the result files and
 * back. Values enter through set(), which tests them against the key table; load_results() sends
 * file contents through the same test by way of take_checked() and then drops incomplete records.
 * On the way out plain_text() supplies the CSV cells and values() the JSON objects, and
 * write_file() stores either text.
 */
#include "game/labs/benchmark_results.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/core/log.h"
#include "engine/io/files.h"
#include "engine/io/json_util.h"

namespace qrv::labs {

const BenchmarkFields::Key* BenchmarkFields::key_of(std::string_view name) const {
    for (const Key& k : keys_)
        if (k.name == name) return &k;
    return nullptr;
}

// A refused value leaves an earlier one under the same key in place.
bool BenchmarkFields::set(std::string_view key, const Variant& value) {
    const Key* k = key_of(key);
    if (!k) return false;
    bool fits = false;
    switch (k->kind) {
        case Kind::INT: fits = value.type() == VariantType::INT; break;
        case Kind::REAL:
            // A whole number is accepted for a real field and stays an INT in the store, which is
            // why get_real() reads both types. NaN and infinity are refused because JSON has no
            // form for them.
            fits = value.type() == VariantType::INT ||
                   (value.type() == VariantType::FLOAT && std::isfinite(value.as_float()));
            break;
        case Kind::BOOL: fits = value.type() == VariantType::BOOL; break;
        case Kind::TEXT: fits = value.type() == VariantType::STRING && value.as_string().size() <= MAX_TEXT; break;
    }
    if (!fits) return false;
    values_.set(Variant(key), value);
    return true;
}

// Walks the key table, not the source, so unknown keys are never looked at. A value that set()
// refuses just leaves its key missing, which load_results() later notices for the required ones.
void BenchmarkFields::take_checked(const Dictionary& source) {
    for (const Key& k : keys_)
        if (const Variant* v = source.find(Variant(k.name))) (void)set(k.name, *v);
}

// Strict about the type: a real is not rounded, and a missing key and a value of another type both
// give nullopt.
std::optional<int64_t> BenchmarkFields::get_int(std::string_view key) const {
    const Variant* v = values_.find(Variant(key));
    if (!v || v->type() != VariantType::INT) return std::nullopt;
    return v->as_int();
}

std::optional<double> BenchmarkFields::get_real(std::string_view key) const {
    const Variant* v = values_.find(Variant(key));
    if (!v || (v->type() != VariantType::INT && v->type() != VariantType::FLOAT)) return std::nullopt;
    return v->as_float();
}

std::optional<bool> BenchmarkFields::get_bool(std::string_view key) const {
    const Variant* v = values_.find(Variant(key));
    if (!v || v->type() != VariantType::BOOL) return std::nullopt;
    return v->as_bool();
}

std::optional<std::string> BenchmarkFields::get_text(std::string_view key) const {
    const Variant* v = values_.find(Variant(key));
    if (!v || v->type() != VariantType::STRING) return std::nullopt;
    return std::string(v->as_string());
}

std::string BenchmarkFields::plain_text(std::string_view key) const {
    const Variant* v = values_.find(Variant(key));
    if (!v) return {};
    switch (v->type()) {
        case VariantType::INT: return std::to_string(v->as_int());
        case VariantType::BOOL: return v->as_bool() ? "true" : "false";
        case VariantType::STRING: return std::string(v->as_string());
        case VariantType::FLOAT: {
            // The shortest text that reads back as the same number; the web build's library has
            // no floating-point to_chars.
            const double value = v->as_float();
            char text[40];
            // Tries more digits until the text reads back as the same double: 60.25 fails as
            // 6e+01, 60 and 60.2 and stops at four digits. Seventeen significant digits are enough
            // for every double, so the last pass always holds a correct text.
            for (int digits = 1; digits <= 17; ++digits) {
                std::snprintf(text, sizeof text, "%.*g", digits, value);
                if (std::strtod(text, nullptr) == value) break;
            }
            return std::string(text);
        }
        default: return {};
    }
}

namespace benchmark_files {

namespace {

// CSV quoting: a quote inside is doubled, so a"b becomes "a""b", and commas or line breaks in a
// device name stay within their cell. A missing value becomes an empty pair of quotes.
std::string quoted(const std::string& value) {
    std::string out = "\"";
    for (char c : value) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

Variant json_object(const BenchmarkFields& fields) { return Variant(fields.values()); }

}  // namespace

std::filesystem::path default_folder() { return user_data_dir() / std::string(FOLDER); }

Loaded load_results(const std::filesystem::path& folder) {
    Loaded loaded;
    const std::filesystem::path path = folder / std::string(JSON_NAME);
    if (!file_exists(path)) return loaded;
    JsonLimits limits;
    limits.max_bytes = MAX_FILE_BYTES;
    limits.max_depth = 8;
    const JsonParseResult parsed = read_json_file(path, limits);
    if (!parsed.ok() || parsed.value.type() != VariantType::DICTIONARY) return loaded;
    const Dictionary& root = parsed.value.as_dictionary();
    const Variant* schema = root.find(Variant("schema"));
    const Variant* records = root.find(Variant("records"));
    // Just this exact schema number is read; raising SCHEMA makes older files load as empty.
    if (!schema || schema->type() != VariantType::INT || schema->as_int() != SCHEMA) return loaded;
    if (!records || records->type() != VariantType::ARRAY) return loaded;
    // The device block is optional: without a usable one the records are still read, and
    // csv_text() falls back to the current device.
    if (const Variant* device = root.find(Variant("device")); device && device->type() == VariantType::DICTIONARY)
        loaded.device.take_checked(device->as_dictionary());
    for (const Variant& item : records->as_array()) {
        // Counts the records kept so far, so rejected items do not use up the limit.
        if (loaded.records.size() >= MAX_RECORDS) break;
        if (item.type() != VariantType::DICTIONARY) continue;
        BenchmarkRecord record;
        record.take_checked(item.as_dictionary());
        bool complete = true;
        // A required value that was present but of the wrong kind was refused above, so it counts
        // as missing here and the whole record is dropped.
        for (std::string_view key : BenchmarkRecord::REQUIRED) complete = complete && record.has(key);
        if (complete) loaded.records.push_back(std::move(record));
    }
    return loaded;
}

std::string csv_text(const DeviceBlock& device, const std::vector<BenchmarkRecord>& records,
                     const DeviceBlock& current) {
    const DeviceBlock& head = device.empty() ? current : device;
    std::string text(CSV_HEADER);
    text += '\n';
    for (const BenchmarkRecord& r : records) {
        std::string line;
        // The machine's values are repeated on every line. These seven keys, followed by the
        // twenty of BenchmarkRecord::KEYS, must stay in the order of CSV_HEADER, or cells end up
        // under the wrong heading.
        for (std::string_view key : {"os", "device", "gpu", "build", "renderer", "refresh_hz", "vsync"}) {
            line += quoted(head.plain_text(key));
            line += ',';
        }
        for (size_t i = 0; i < BenchmarkRecord::KEYS.size(); ++i) {
            if (i) line += ',';
            line += quoted(r.plain_text(BenchmarkRecord::KEYS[i].name));
        }
        text += line;
        text += '\n';
    }
    return text;
}

// Holds the whole device block, including the window size and time that the CSV leaves out. A
// failed conversion gives an empty text, which write_file() takes as the sign not to write.
std::string json_text(const DeviceBlock& device, const std::vector<BenchmarkRecord>& records) {
    Dictionary root;
    root.set(Variant("schema"), Variant(SCHEMA));
    root.set(Variant("device"), json_object(device));
    Array list;
    for (const BenchmarkRecord& r : records) list.push_back(json_object(r));
    root.set(Variant("records"), Variant(std::move(list)));
    JsonStyle style;
    style.indent = 2;
    const JsonWriteResult written = write_json(Variant(std::move(root)), style);
    return written.ok() ? written.text + "\n" : std::string{};
}

namespace {

bool write_file(const std::filesystem::path& folder, std::string_view name, const std::string& text) {
    const std::filesystem::path path = folder / std::string(name);
    // Checked before anything on disk is touched, so a failed conversion leaves the previous file
    // as it was. A CSV without records still has its header line and is written.
    if (text.empty()) {
        log_warning("Benchmark: %s was not written: its contents could not be made", path.c_str());
        return false;
    }
    if (FileStatus made = make_folders(folder); !made.ok()) {
        log_warning("Benchmark: could not create the folder %s: %s", folder.c_str(), made.message.c_str());
        return false;
    }
    if (FileStatus written = write_atomically(path, std::string_view(text)); !written.ok()) {
        log_warning("Benchmark: could not write %s: %s", path.c_str(), written.message.c_str());
        return false;
    }
    return true;
}

}  // namespace

bool save_csv(const std::filesystem::path& folder, const std::string& text) {
    return write_file(folder, CSV_NAME, text);
}

bool save_results(const std::filesystem::path& folder, const DeviceBlock& device,
                  const std::vector<BenchmarkRecord>& records) {
    return write_file(folder, JSON_NAME, json_text(device, records));
}

}  // namespace benchmark_files

}  // namespace qrv::labs
