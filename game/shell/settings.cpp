/*
 * Reads the settings file once at construction, answers lookups from memory and writes the whole
 * file again after a change. Plain values sit in sections_ as they were read; normalise checks
 * them at lookup, so an unfit value reads as its default yet stays in the file until it is set or
 * removed. Values of other types wait in kept_, and save merges both stores into one document. The
 * setters save before they emit changed, so a listener finds both the new value and the outcome of
 * the save.
 */
#include "game/shell/settings.h"

#include <toml++/toml.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "engine/core/log.h"

namespace qrv::shell {

namespace {

// Far above any real settings file; a larger one is not ours.
constexpr size_t MAX_FILE_BYTES = 1 << 20;

bool in_set(int64_t v, const auto& set) {
    return std::find(set.begin(), set.end(), v) != set.end();
}

// Nil is the sign to the constructor that the node belongs in kept_ and not in sections_.
Variant from_toml(const toml::node& n) {
    if (auto b = n.as_boolean()) return Variant(b->get());
    if (auto i = n.as_integer()) return Variant(int64_t(i->get()));
    if (auto f = n.as_floating_point()) return Variant(f->get());
    if (auto s = n.as_string()) return Variant(s->get());
    return Variant();  // arrays, tables and dates: kept as they stand (see kept_)
}

}  // namespace

struct Settings::Kept {
    toml::table table;
};

Variant Settings::default_value(std::string_view key) {
    if (key == STABILIZATION) return true;
    if (key == SHARPNESS || key == VOLUME) return int64_t(100);
    if (key == SHOW_FPS) return false;
    if (key == HEADGEAR) return int64_t(CAP);
    if (key == ANIMATION_FPS) return int64_t(16);
    if (key == FACING_STEPS) return int64_t(16);
    return Variant();
}

// Percentages are clamped, everything else has to fit exactly or gives way to the default. A
// sharpness of 140 reads as 100 and 62.9 as 62, while an animation rate of 25 is not in the set
// and reads as 16. An unknown key gives nil whatever is stored.
Variant Settings::normalise(std::string_view key, const Variant& stored) {
    if (key == STABILIZATION || key == SHOW_FPS) {
        if (stored.is<bool>()) return stored;
    } else if (key == ANIMATION_FPS) {
        if (const int64_t* i = stored.get_if<int64_t>(); i && in_set(*i, ANIMATION_RATES)) return stored;
    } else if (key == FACING_STEPS) {
        if (const int64_t* i = stored.get_if<int64_t>(); i && in_set(*i, FACING_COUNTS)) return stored;
    } else if (key == HEADGEAR) {
        if (const int64_t* i = stored.get_if<int64_t>(); i && *i >= int64_t(CAP) && *i <= int64_t(HELMET)) return stored;
    } else if (key == SHARPNESS || key == VOLUME) {
        if (const int64_t* i = stored.get_if<int64_t>()) return std::clamp<int64_t>(*i, 0, 100);
        // A non-finite real has no integer to truncate to: it reads as the default.
        if (const double* d = stored.get_if<double>(); d && std::isfinite(*d))
            return int64_t(std::trunc(std::clamp(*d, 0.0, 100.0)));
    }
    return default_value(key);
}

Settings::Settings(std::filesystem::path file, std::function<void(double)> apply_volume)
    : file_(std::move(file)), apply_volume_(std::move(apply_volume)), kept_(std::make_unique<Kept>()) {
    FileBytes read = read_file(file_, MAX_FILE_BYTES);
    // A file that does not exist is the normal first start: no warning, nothing to set aside, and
    // every key reads as its default.
    if (read.status.error != FileError::NOT_FOUND) {
        std::string error = read.status.message;
        bool ok = read.ok();
        if (ok) {
            try {
                toml::table root = toml::parse(read.text());
                for (auto&& [scope, node] : root) {
                    const toml::table* section = node.as_table();
                    if (!section) {
                        kept_->table.insert_or_assign(scope.str(), node);
                        continue;
                    }
                    // One section may be split between the stores: with show_fps = true and an
                    // array under another key, the flag goes to sections_ and the array to kept_,
                    // under the same scope name.
                    Dictionary values;
                    toml::table others;
                    for (auto&& [key, value] : *section) {
                        Variant v = from_toml(value);
                        if (v.is_nil()) {
                            others.insert_or_assign(key.str(), value);
                        } else {
                            values[std::string(key.str())] = std::move(v);
                        }
                    }
                    sections_[std::string(scope.str())] = std::move(values);
                    if (!others.empty()) kept_->table.insert_or_assign(scope.str(), std::move(others));
                }
            } catch (const toml::parse_error& e) {
                error = std::string(e.description());
                ok = false;
            }
        }
        if (!ok) {
            log_warning("Could not read game settings: %s", error.c_str());
            sections_.clear();
            kept_->table.clear();
            // Keep the unreadable file for the player instead of overwriting it at the next change;
            // where it cannot be set aside, it is not written over either.
            std::filesystem::path bad = file_;
            // Appended to the full name, so game_settings.cfg becomes game_settings.cfg.bad.
            bad += ".bad";
            FileStatus moved = rename_file(file_, bad);
            if (!moved.ok()) {
                log_warning("Could not set the unreadable game settings aside: %s", moved.message.c_str());
                // From here on save refuses to write for as long as this object lives; changes
                // still take effect in memory.
                keep_file_ = std::move(moved);
            }
        }
    }
    // Runs on every path, so the default volume is applied even without a file. The "this->" is
    // needed because the constructor's parameter of the same name hides the method.
    this->apply_volume();
}

Settings::~Settings() = default;

bool Settings::has_kept(std::string_view scope, std::string_view key) const {
    const toml::table* section = kept_->table.get_as<toml::table>(scope);
    return section && section->get(key);
}

// A scope's own entry wins by being there, even when it is unfit: with a global animation rate of
// 60 and an override of 25, the scope reads 16, the default, and not 60.
Variant Settings::value(std::string_view key, std::string_view scope) const {
    // A kept value (an array, a table, a date) is of no key's type: it reads as the default.
    auto stored = [&](std::string_view in, Variant& out) {
        if (const Variant* v = sections_.get(std::string(in)).as_dictionary().find(std::string(key))) {
            out = *v;
            return true;
        }
        if (has_kept(in, key)) {
            out = Variant();
            return true;
        }
        return false;
    };
    Variant g;
    Variant global_value = normalise(key, stored(GLOBAL, g) ? g : default_value(key));
    if (scope == GLOBAL) return global_value;
    Variant v;
    return stored(scope, v) ? normalise(key, v) : global_value;
}

// Presence counts, not difference: an override equal to the global value is still an override. The
// global scope itself has none.
bool Settings::has_override(std::string_view scope, std::string_view key) const {
    if (scope == GLOBAL) return false;
    return sections_.get(std::string(scope)).as_dictionary().has(std::string(key)) || has_kept(scope, key);
}

void Settings::forget_kept(std::string_view scope, std::string_view key) {
    toml::table& kept = kept_->table;
    toml::node* node = kept.get(scope);
    if (!node) return;
    toml::table* section = node->as_table();
    // A plain value where the section goes gives way to the section.
    if (!section || key.empty()) {
        kept.erase(scope);
        return;
    }
    section->erase(key);
    // An emptied table goes as well, since save would otherwise write it out as an empty section.
    if (section->empty()) kept.erase(scope);
}

// The value is normalised before it is stored, so what a setter writes is already in range.
// Dropping the kept entry of the same key keeps a key from being in both stores at once.
void Settings::set_value(std::string_view scope, std::string_view key, const Variant& selected) {
    Variant& section = sections_[std::string(scope)];
    if (!section.is<Dictionary>()) section = Dictionary();
    section.get<Dictionary>()[std::string(key)] = normalise(key, selected);
    forget_kept(scope, key);
    if (key == VOLUME) apply_volume();
    save();
    changed.emit();
}

// Enabling copies the present global value, so the mode behaves as before until the override is
// edited, but later global changes no longer reach it. Enabling an override that exists sets it
// back to the global value.
void Settings::set_override(std::string_view scope, std::string_view key, bool enabled) {
    if (enabled) {
        set_value(scope, key, value(key, GLOBAL));
        return;
    }
    // Has to be asked before forget_kept, which erases the entry it looks for.
    bool removed = has_kept(scope, key);
    forget_kept(scope, key);
    Variant* section = sections_.find(std::string(scope));
    if (section && section->is<Dictionary>() && section->get<Dictionary>().erase(std::string(key))) removed = true;
    if (section && section->is<Dictionary>() && section->get<Dictionary>().empty())
        sections_.erase(std::string(scope));
    // With nothing removed there is no file write and no signal.
    if (!removed) return;
    save();
    changed.emit();
}

// A mode falls back to the global values, the global scope to the defaults. Unlike switching off
// an override, this saves and emits even when the scope held nothing.
void Settings::reset_scope(std::string_view scope) {
    sections_.erase(std::string(scope));
    forget_kept(scope, {});
    if (scope == GLOBAL) apply_volume();
    save();
    changed.emit();
}

// Sends the global volume whichever scope was changed, as a fraction: 35 goes out as 0.35. Without
// a callback it does nothing.
void Settings::apply_volume() const {
    if (apply_volume_) apply_volume_(double(value(VOLUME).as_int(100)) / 100.0);
}

// Each attempt replaces save_error_, so a later success clears an earlier failure.
void Settings::save() {
    if (!keep_file_.ok()) {
        save_error_ = keep_file_;
        log_warning("Could not save game settings: %s", save_error_.message.c_str());
        return;
    }
    // What the store does not understand goes back as it came; the known values over it.
    toml::table root = kept_->table;
    for (const auto& [scope, section] : sections_.entries()) {
        const std::string name(scope.as_string());
        // A scope that had only plain values has no table in the copy yet; one that exists is
        // filled further, so its kept entries stay beside the known ones.
        if (!root.get_as<toml::table>(name)) root.insert_or_assign(name, toml::table());
        toml::table& t = *root.get_as<toml::table>(name);
        for (const auto& [key, v] : section.as_dictionary().entries()) {
            std::string k(key.as_string());
            if (const bool* b = v.get_if<bool>())
                t.insert_or_assign(k, *b);
            else if (const int64_t* i = v.get_if<int64_t>())
                t.insert_or_assign(k, *i);
            else if (const double* d = v.get_if<double>())
                t.insert_or_assign(k, *d);
            else if (const std::string* text = v.get_if<std::string>())
                t.insert_or_assign(k, *text);
        }
    }
    std::ostringstream out;
    out << root << "\n";
    std::string text = out.str();
    save_error_ = write_atomically(file_, text);
    if (!save_error_.ok()) log_warning("Could not save game settings: %s", save_error_.message.c_str());
}

// The folder goes first, so that a dot in a folder name is not taken for the extension. For
// "a.b/battle.x" the base is "battle", and index 3 gives "arcade"; an index outside the list, such
// as -1 or 8, gives "wall_battle". Names other than "battle" ignore the index.
std::string Settings::scene_scope(std::string_view scene, int64_t scenario) {
    std::string_view base = scene;
    if (size_t slash = base.find_last_of('/'); slash != std::string_view::npos) base = base.substr(slash + 1);
    if (size_t dot = base.find_last_of('.'); dot != std::string_view::npos) base = base.substr(0, dot);
    if (base == "battle") {
        if (scenario >= 0 && scenario < int64_t(FIELD_SCOPES.size()))
            return std::string(FIELD_SCOPES[scenario]);
        return std::string(FIELD_SCOPES[0]);
    }
    if (base == "fields") return "rear_life";
    return std::string(base);
}

bool Settings::fits_window(const WindowState& w) {
    const bool desktop = w.os == OsKind::LINUX || w.os == OsKind::WINDOWS || w.os == OsKind::MACOS ||
                         w.os == OsKind::OTHER;
    return desktop && !w.browser && !w.headless && !w.fullscreen && !w.maximized && !w.minimized;
}

Rect2i Settings::fit_desktop_window(Rect2i usable) {
    double avail_w = std::max(1, usable.size.x - 32);
    double avail_h = std::max(1, usable.size.y - 64);
    // The smaller ratio decides and 1.0 stops any enlarging. A usable area of 832 × 1000 leaves
    // 800 × 936, so the factor is 0.5 and the window 800 × 450; 1920 × 1080 allows the full 1600 ×
    // 900, placed 160 and 90 from the corner.
    double fit = std::min({1.0, avail_w / DESKTOP_WINDOW_SIZE.x, avail_h / DESKTOP_WINDOW_SIZE.y});
    // A zero-sized window cannot be made: keep at least one pixel on each axis.
    Vector2i size{std::max(1, int32_t(DESKTOP_WINDOW_SIZE.x * fit)),
                  std::max(1, int32_t(DESKTOP_WINDOW_SIZE.y * fit))};
    Vector2i pos = usable.position + Vector2i{(usable.size.x - size.x) / 2, (usable.size.y - size.y) / 2};
    return {pos, size};
}

}  // namespace qrv::shell
