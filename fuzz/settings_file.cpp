// Arbitrary bytes as the settings file: reading must never crash or throw, every key must read as a
// value of its own type from any scope, and a save must keep what a reload reads.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "game/shell/settings.h"

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

void check_types(const qrv::shell::Settings& store) {
    for (std::string_view scope : {std::string_view("global"), std::string_view("pvp_arena")})
        for (std::string_view key : qrv::shell::Settings::KEYS) {
            const qrv::Variant v = store.value(key, scope);
            const bool flag = key == qrv::shell::Settings::STABILIZATION || key == qrv::shell::Settings::SHOW_FPS;
            if (flag ? !v.is<bool>() : !v.is<int64_t>()) fail("a key read as another type");
        }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::filesystem::path dir = [] {
        auto d = std::filesystem::temp_directory_path() / ("qrv_fuzz_settings_" + std::to_string(getpid()));
        std::filesystem::create_directories(d);
        return d;
    }();
    const std::filesystem::path file = dir / "game_settings.cfg";
    std::error_code ec;
    std::filesystem::remove_all(dir / "game_settings.cfg.bad", ec);
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    qrv::shell::Settings store(file);
    check_types(store);
    store.set_value("global", qrv::shell::Settings::VOLUME, qrv::Variant(int64_t(37)));
    if (!store.save_error().ok()) return 0;
    qrv::shell::Settings again(file);
    check_types(again);
    for (std::string_view key : qrv::shell::Settings::KEYS)
        if (!(again.value(key, "pvp_arena") == store.value(key, "pvp_arena"))) fail("a save changed a value");
    return 0;
}
