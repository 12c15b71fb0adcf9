#pragma once
// What the soldier rendering benchmark keeps: one BenchmarkRecord per measured case and one device
// block for the run, in "latest.json" and "latest.csv" of the per-user folder "benchmarks". Both
// hold the latest run only and are written whole through a temporary. Reading checks every value:
// a record or device field of the wrong kind is dropped, so nothing shown or exported is ever a
// value the benchmark could not have written.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/variant.h"

namespace qrv::labs {

// A set of named values, each of one kind; a missing value is allowed, a wrong one never kept.
class BenchmarkFields {
  public:
    enum class Kind : uint8_t { INT, REAL, BOOL, TEXT };
    struct Key {
        std::string_view name;
        Kind kind;
    };
    static constexpr size_t MAX_TEXT = 256;

    explicit BenchmarkFields(std::span<const Key> keys) : keys_(keys) {}

    // Keeps the value when the key is known and the value is of the key's kind (finite reals, texts of
    // at most MAX_TEXT bytes); false and nothing kept otherwise.
    bool set(std::string_view key, const Variant& value);
    bool has(std::string_view key) const { return values_.has(Variant(key)); }
    std::optional<int64_t> get_int(std::string_view key) const;
    // An int or a real field, as a real.
    std::optional<double> get_real(std::string_view key) const;
    std::optional<bool> get_bool(std::string_view key) const;
    std::optional<std::string> get_text(std::string_view key) const;
    // The value's plain form: whole numbers without a point, truth as true/false; empty when missing.
    std::string plain_text(std::string_view key) const;
    bool empty() const { return values_.empty(); }
    const Dictionary& values() const { return values_; }
    // Takes every key of `source` that passes set(); the others are dropped.
    void take_checked(const Dictionary& source);

  private:
    const Key* key_of(std::string_view name) const;
    std::span<const Key> keys_;
    Dictionary values_;
};

class BenchmarkRecord : public BenchmarkFields {
  public:
    using K = Kind;
    // In this order also the record's CSV columns.
    static constexpr std::array<Key, 20> KEYS = {{
        {"models", K::INT},           {"model", K::TEXT},          {"animated", K::BOOL},
        {"model_triangles", K::INT},  {"fps", K::REAL},            {"frame_ms", K::REAL},
        {"p95_ms", K::REAL},          {"render_primitives", K::REAL}, {"draw_calls", K::REAL},
        {"duration_s", K::REAL},      {"width", K::INT},           {"height", K::INT},
        {"buffer_width", K::INT},     {"buffer_height", K::INT},   {"animation_fps", K::INT},
        {"directions", K::INT},       {"body_triangles", K::INT},  {"profile", K::TEXT},
        {"poses_per_frame", K::REAL}, {"redraws_per_frame", K::REAL},
    }};
    // A loaded record is kept only with these.
    static constexpr std::array<std::string_view, 6> REQUIRED = {"models",  "body_triangles",   "fps",
                                                                 "p95_ms",  "redraws_per_frame", "profile"};
    BenchmarkRecord() : BenchmarkFields(KEYS) {}
    BenchmarkRecord(const BenchmarkRecord& o) : BenchmarkFields(o) {}
    BenchmarkRecord& operator=(const BenchmarkRecord& o) {
        BenchmarkFields::operator=(o);
        return *this;
    }
};

class DeviceBlock : public BenchmarkFields {
  public:
    using K = Kind;
    static constexpr std::array<Key, 10> KEYS = {{
        {"os", K::TEXT},
        {"device", K::TEXT},
        {"gpu", K::TEXT},
        {"renderer", K::TEXT},
        {"refresh_hz", K::REAL},
        {"vsync", K::INT},
        {"window_width", K::INT},
        {"window_height", K::INT},
        {"build", K::INT},
        {"time", K::TEXT},
    }};
    DeviceBlock() : BenchmarkFields(KEYS) {}
    DeviceBlock(const DeviceBlock& o) : BenchmarkFields(o) {}
    DeviceBlock& operator=(const DeviceBlock& o) {
        BenchmarkFields::operator=(o);
        return *this;
    }
};

namespace benchmark_files {

inline constexpr std::string_view FOLDER = "benchmarks";
inline constexpr std::string_view JSON_NAME = "latest.json";
inline constexpr std::string_view CSV_NAME = "latest.csv";
inline constexpr std::string_view DOWNLOAD_NAME = "qrv-soldier-benchmark.csv";
inline constexpr int64_t SCHEMA = 2;
inline constexpr size_t MAX_RECORDS = 1000;
inline constexpr size_t MAX_FILE_BYTES = 1 << 20;
inline constexpr std::string_view CSV_HEADER =
    "os,device,gpu,build,renderer,refresh_hz,vsync,models,model,animated,model_triangles,fps,frame_ms,p95_ms,"
    "render_primitives,draw_calls,duration_s,width,height,buffer_width,buffer_height,animation_fps,directions,"
    "body_triangles,profile,poses_per_frame,redraws_per_frame";

struct Loaded {
    DeviceBlock device;
    std::vector<BenchmarkRecord> records;
};

// The folder "benchmarks" under the per-user data folder.
std::filesystem::path default_folder();
// The records and device block of `folder`/latest.json; nothing from a missing, oversized, malformed
// or foreign file.
Loaded load_results(const std::filesystem::path& folder);
// `device` is the run's block; `current` stands in for an empty one.
std::string csv_text(const DeviceBlock& device, const std::vector<BenchmarkRecord>& records,
                     const DeviceBlock& current);
std::string json_text(const DeviceBlock& device, const std::vector<BenchmarkRecord>& records);
// Make the folder and write the file through a temporary; a failure is logged and reported.
[[nodiscard]] bool save_csv(const std::filesystem::path& folder, const std::string& text);
[[nodiscard]] bool save_results(const std::filesystem::path& folder, const DeviceBlock& device,
                                const std::vector<BenchmarkRecord>& records);

}  // namespace benchmark_files

}  // namespace qrv::labs
