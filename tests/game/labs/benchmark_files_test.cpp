/*
 * Checks how benchmark results are turned into CSV text, written to a folder and read back from
 * JSON. Small builders supply a filled record and device block, and a raw writer places hand-made
 * JSON where the loader looks for it. The tests then cover quoting, the round trip, rejected or
 * trimmed input, size limits and failed writes. Each test that touches the disk works in its own
 * temporary folder.
 */
#include "game/labs/benchmark_results.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "engine/core/log_capture.h"
#include "engine/io/files.h"
#include "temp_dir.h"

namespace qrv::labs {
namespace {

namespace files = benchmark_files;

// The setter reports whether it took the value, so a key or kind it refuses fails here with the
// key's name. Whole numbers are cast to int64_t to give the Variant its integer kind.
BenchmarkRecord full_record(int models, std::string profile = "Игровой рендер") {
    BenchmarkRecord r;
    const std::pair<std::string_view, Variant> values[] = {
        {"models", int64_t(models)}, {"model", "PS1 · Британец · 1700 тр."}, {"animated", true},
        {"model_triangles", int64_t(models * 1700)}, {"fps", 59.5}, {"frame_ms", 16.8}, {"p95_ms", 18.25},
        {"render_primitives", 1234.5}, {"draw_calls", 12.0}, {"duration_s", 5.0}, {"width", int64_t(926)},
        {"height", int64_t(720)}, {"buffer_width", int64_t(70)}, {"buffer_height", int64_t(63)},
        {"animation_fps", int64_t(16)}, {"directions", int64_t(16)}, {"body_triangles", int64_t(1700)},
        {"profile", Variant(profile)}, {"poses_per_frame", 0.5}, {"redraws_per_frame", 0.25}};
    for (const auto& [k, v] : values) EXPECT_TRUE(r.set(k, v)) << k;
    return r;
}

DeviceBlock device(std::string os = "Linux 6.1") {
    DeviceBlock d;
    EXPECT_TRUE(d.set("os", Variant(os)));
    EXPECT_TRUE(d.set("device", "PC"));
    EXPECT_TRUE(d.set("gpu", "llvmpipe"));
    EXPECT_TRUE(d.set("renderer", "gles3"));
    EXPECT_TRUE(d.set("refresh_hz", 59.9));
    EXPECT_TRUE(d.set("vsync", int64_t(0)));
    EXPECT_TRUE(d.set("build", int64_t(41)));
    return d;
}

// Bypasses save_results so that a test can store JSON which the saver would not produce.
void write(const std::filesystem::path& folder, const std::string& text) {
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "latest.json") << text;
}

TEST(BenchmarkFiles, CsvQuotesEveryFieldAndDoublesQuotes) {
    struct Case {
        std::string os;
        size_t records;
        std::string expect_in_row;
    };
    for (const Case& c : {Case{"Linux \"Bookworm\" 6.1", 1, "\"Linux \"\"Bookworm\"\" 6.1\""},
                          Case{"Linux, 6.1", 2, "\"Linux, 6.1\",\"PC\",\"llvmpipe\",\"41\",\"gles3\",\"59.9\",\"0\""},
                          Case{"Linux", 0, ""}}) {
        SCOPED_TRACE(c.os);
        std::vector<BenchmarkRecord> records;
        for (size_t i = 0; i < c.records; ++i) records.push_back(full_record(int(i) * 10));
        // The third argument is the current device. It can stay empty here because the saved
        // device block is filled.
        const std::string text = files::csv_text(device(c.os), records, DeviceBlock());
        std::vector<std::string> lines;
        size_t start = 0;
        // Splits at line feeds. After the last one, start equals the text size; an unfinished last
        // line would leave it short.
        for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            lines.push_back(text.substr(start, end - start));
        EXPECT_EQ(start, text.size()) << "every line ends with a line feed";
        ASSERT_EQ(lines.size(), c.records + 1);
        EXPECT_EQ(lines[0], files::CSV_HEADER);
        // Without records there is just the header, and lines[1] below would be out of range.
        if (c.records == 0) continue;
        EXPECT_NE(lines[1].find(c.expect_in_row), std::string::npos) << lines[1];
        EXPECT_NE(lines[1].find("\"true\",\"0\",\"59.5\""), std::string::npos) << lines[1];
        EXPECT_NE(lines[1].find(",\"Игровой рендер\",\"0.5\",\"0.25\""), std::string::npos) << lines[1];
    }
}

TEST(BenchmarkFiles, AnEmptyDeviceBlockTakesTheCurrentDeviceAndMissingFieldsStayEmpty) {
    BenchmarkRecord sparse;
    ASSERT_TRUE(sparse.set("models", int64_t(3)));
    const std::string text = files::csv_text(DeviceBlock(), {sparse}, device("Now OS"));
    // The leading line feed ties the match to the start of the data row, where the device fields
    // stand.
    EXPECT_NE(text.find("\n\"Now OS\",\"PC\""), std::string::npos);
    EXPECT_NE(text.find(",\"3\",\"\",\"\""), std::string::npos) << text;
}

TEST(BenchmarkFiles, SavedResultsLoadBack) {
    test::TempDir dir("bench_files");
    // Neither level of this folder exists yet, so saving has to create both.
    const auto folder = dir.path() / "deep" / "benchmarks";
    std::vector<BenchmarkRecord> records;
    for (int n : {0, 1, 10, 25, 50, 100, 200}) records.push_back(full_record(n));
    ASSERT_TRUE(files::save_csv(folder, files::csv_text(device(), records, DeviceBlock())));
    ASSERT_TRUE(files::save_results(folder, device(), records));
    // Saving must not leave this neighbour of latest.json behind.
    EXPECT_FALSE(std::filesystem::exists(folder / "latest.json.next"));
    const files::Loaded loaded = files::load_results(folder);
    ASSERT_EQ(loaded.records.size(), 7u);
    EXPECT_EQ(loaded.records[6].get_int("models"), 200);
    EXPECT_EQ(loaded.records[0].get_text("model"), "PS1 · Британец · 1700 тр.");
    EXPECT_EQ(loaded.records[0].get_bool("animated"), true);
    EXPECT_DOUBLE_EQ(*loaded.records[0].get_real("p95_ms"), 18.25);
    EXPECT_EQ(loaded.device.get_text("gpu"), "llvmpipe");
    EXPECT_EQ(loaded.device.get_int("build"), 41);
    const FileBytes csv = read_file(folder / "latest.csv", 1 << 20);
    ASSERT_TRUE(csv.ok());
    // One header and seven records make eight line feeds; no field in these records contains one.
    EXPECT_EQ(std::count(csv.text().begin(), csv.text().end(), '\n'), 8);
}

TEST(BenchmarkFiles, ForeignOrBrokenFilesLoadNothingAndWrongFieldsAreDropped) {
    // Left without its closing brace, so that a case can close it, add further fields to it or
    // leave the JSON cut short.
    const std::string good =
        R"({"models":10,"body_triangles":1700,"fps":60,"p95_ms":17.5,"redraws_per_frame":0.5,"profile":"p")";
    const std::string long_text(300, 'x');
    struct Case {
        std::string name;
        std::string json;
        size_t records;
        bool device_gpu;
    };
    // A wrong schema or shape gives no records at all, while a bad entry costs just itself. In
    // "wrong kinds" the first record survives without its width; those with models 1.5, a text fps
    // or a 300-character profile are dropped, as are the bare 7 and "x". In "without profile" the
    // second record goes because that field is missing.
    const std::vector<Case> cases = {
        {"schema 1", R"({"schema":1,"device":{},"records":[)" + good + "}]}", 0, false},
        {"schema as text", R"({"schema":"2","records":[)" + good + "}]}", 0, false},
        {"records not a list", R"({"schema":2,"records":{}})", 0, false},
        {"not an object", "[1,2]", 0, false},
        {"cut short", R"({"schema":2,"records":[)" + good, 0, false},
        {"without profile",
         R"({"schema":2,"device":{"gpu":"x"},"records":[)" + good + R"(},{"models":1,"body_triangles":1,"fps":1,"p95_ms":1,"redraws_per_frame":1}]})",
         1, true},
        {"wrong kinds",
         R"({"schema":2,"records":[)" + good + R"(,"width":"wide"},)" +
             R"({"models":1.5,"body_triangles":1700,"fps":60,"p95_ms":17.5,"redraws_per_frame":0.5,"profile":"p"},)" +
             R"({"models":1,"body_triangles":1700,"fps":"fast","p95_ms":17.5,"redraws_per_frame":0.5,"profile":"p"},)" +
             R"({"models":1,"body_triangles":1700,"fps":60,"p95_ms":17.5,"redraws_per_frame":0.5,"profile":")" +
             long_text + R"("}, 7, "x"]})",
         1, false},
        {"device with wrong kinds", R"({"schema":2,"device":{"gpu":5,"vsync":true,"os":"L"},"records":[]})", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir("bench_load");
        write(dir.path(), c.json);
        const files::Loaded loaded = files::load_results(dir.path());
        EXPECT_EQ(loaded.records.size(), c.records);
        // A gpu given as a number counts as absent too, so the last case expects false although
        // the key is in its JSON.
        EXPECT_EQ(loaded.device.has("gpu"), c.device_gpu);
        for (const BenchmarkRecord& r : loaded.records) {
            // A field of the wrong kind is gone; the rest of its record stays.
            EXPECT_FALSE(r.has("width"));
            EXPECT_TRUE(r.get_int("models").has_value());
        }
        if (c.name == "device with wrong kinds") {
            EXPECT_FALSE(loaded.device.has("vsync"));
            EXPECT_EQ(loaded.device.get_text("os"), "L");
        }
    }
}

TEST(BenchmarkFiles, OversizedFilesAndRecordListsAreBounded) {
    const std::string one =
        R"({"models":10,"body_triangles":1700,"fps":60,"p95_ms":17.5,"redraws_per_frame":0.5,"profile":"p"})";
    {
        test::TempDir dir("bench_many");
        std::string json = R"({"schema":2,"records":[)";
        // 1200 valid records exceed the limit. The list is cut to MAX_RECORDS, unlike the
        // oversized file below, which loads nothing.
        for (int i = 0; i < 1200; ++i) json += (i ? "," : "") + one;
        write(dir.path(), json + "]}");
        EXPECT_EQ(files::load_results(dir.path()).records.size(), files::MAX_RECORDS);
    }
    {
        test::TempDir dir("bench_big");
        // The padding alone is as long as the file limit, so the whole text is over it. The JSON
        // is valid and holds one good record, so the empty result comes from the size and not from
        // its content.
        std::string json = R"({"schema":2,"records":[)" + one + R"(],"pad":")" + std::string(files::MAX_FILE_BYTES, ' ') +
                           "\"}";
        write(dir.path(), json);
        EXPECT_TRUE(files::load_results(dir.path()).records.empty());
    }
}

TEST(BenchmarkFiles, AFailedWriteSaysSoInTheLog) {
    test::TempDir dir("bench_fail");
    // A file where the folder should be: neither file can be written.
    std::ofstream(dir.path() / "benchmarks") << "x";
    // Has to exist before the two saves, so that their warnings are captured.
    LogCapture log;
    EXPECT_FALSE(files::save_csv(dir.path() / "benchmarks", "a\n"));
    EXPECT_FALSE(files::save_results(dir.path() / "benchmarks", DeviceBlock(), {}));
    EXPECT_TRUE(log.contains(LogLevel::WARNING, "Benchmark: could not"));
}

}  // namespace
}  // namespace qrv::labs
