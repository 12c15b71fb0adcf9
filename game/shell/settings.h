#pragma once
// The player's preferences: one global value per key and optional per-mode overrides ("scopes"),
// kept in one TOML file in the per-user data folder.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/rect2.h"
#include "engine/core/signal.h"
#include "engine/core/variant.h"
#include "engine/io/files.h"
#include "engine/platform/os_kind.h"

namespace qrv::shell {

class Settings {
  public:
    enum class Headgear : int64_t { CAP = 0, BARE = 1, HELMET = 2 };
    using enum Headgear;

    static constexpr std::string_view STABILIZATION = "camera_stabilization";
    static constexpr std::string_view SHARPNESS = "camera_sharpness";
    static constexpr std::string_view VOLUME = "master_volume";
    static constexpr std::string_view SHOW_FPS = "show_fps";
    static constexpr std::string_view HEADGEAR = "british_headgear";
    static constexpr std::string_view ANIMATION_FPS = "model_animation_fps";
    static constexpr std::string_view FACING_STEPS = "model_facing_steps";
    static constexpr std::array<std::string_view, 7> KEYS = {
        STABILIZATION, SHARPNESS, VOLUME, SHOW_FPS, HEADGEAR, ANIMATION_FPS, FACING_STEPS};
    static constexpr std::array<int64_t, 7> ANIMATION_RATES = {-1, 0, 12, 16, 24, 30, 60};
    static constexpr std::array<int64_t, 4> FACING_COUNTS = {0, 8, 16, 32};

    static constexpr std::string_view GLOBAL = "global";
    static constexpr std::array<std::string_view, 8> FIELD_SCOPES = {
        "wall_battle", "defense",   "offense",       "arcade",
        "death_run",   "rear_life", "zombie_attack", "artillery_landscape"};
    static constexpr std::string_view FILE_NAME = "game_settings.cfg";
    static constexpr Vector2i DESKTOP_WINDOW_SIZE{1600, 900};

    // The default of a key; nil for an unknown key.
    static Variant default_value(std::string_view key);

    // Reads `file` once. `apply_volume` receives the master bus's linear volume (0..1).
    explicit Settings(std::filesystem::path file, std::function<void(double)> apply_volume = {});
    ~Settings();

    Signal<> changed;

    Variant value(std::string_view key, std::string_view scope = GLOBAL) const;
    bool has_override(std::string_view scope, std::string_view key) const;
    void set_value(std::string_view scope, std::string_view key, const Variant& selected);
    void set_override(std::string_view scope, std::string_view key, bool enabled);
    void reset_scope(std::string_view scope);

    // The result of the last save (ok until a save fails).
    const FileStatus& save_error() const { return save_error_; }
    const std::filesystem::path& file() const { return file_; }

    // The settings scope of a hosted gameplay scene (its id or file path) and the trial's index.
    static std::string scene_scope(std::string_view scene, int64_t scenario);
    // Where the desktop window goes in the usable screen rectangle: the largest 16:9 size up to
    // 1600 × 900 that leaves a margin, centred.
    static Rect2i fit_desktop_window(Rect2i usable);
    // What decides whether the window is fitted at all.
    struct WindowState {
        OsKind os = build_os_kind();
        bool browser = false;   // the page sizes the canvas
        bool headless = false;  // no display
        bool fullscreen = false;
        bool maximized = false;
        bool minimized = false;
    };
    // Only a plain window on a desktop system with a display is fitted; the player's own choice
    // (maximised, minimised, full screen) stands.
    static bool fits_window(const WindowState& state);

  private:
    static Variant normalise(std::string_view key, const Variant& stored);
    void apply_volume() const;
    void save();
    // Whether the scope holds a value of no type a key can take (an array, a table, a date).
    bool has_kept(std::string_view scope, std::string_view key) const;
    // Lets go of kept values: one key of a scope, or the whole scope when `key` is empty.
    void forget_kept(std::string_view scope, std::string_view key);

    std::filesystem::path file_;
    std::function<void(double)> apply_volume_;
    Dictionary sections_;  // scope → Dictionary(key → stored value)
    // What the file holds that is no value at all to the store, written back untouched by every save:
    // per scope, a table of such values; a top-level entry that is no section stands as it is.
    struct Kept;
    std::unique_ptr<Kept> kept_;
    // Not ok when an unreadable file could not be set aside: it is then never written over.
    FileStatus keep_file_;
    FileStatus save_error_;
};

}  // namespace qrv::shell
