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

Variant from_toml(const toml::node& n) {
    if (auto b = n.as_boolean()) return Variant(b->get());
    if (auto i = n.as_integer()) return Variant(int64_t(i->get()));
    if (auto f = n.as_floating_point()) return Variant(f->get());
    if (auto s = n.as_string()) return Variant(s->get());
    return Variant();  // arrays, tables and dates are not settings: they read as defaults
}

}  // namespace

Variant Settings::default_value(std::string_view key) {
    if (key == STABILIZATION) return true;
    if (key == SHARPNESS || key == VOLUME) return int64_t(100);
    if (key == SHOW_FPS) return false;
    if (key == HEADGEAR) return int64_t(CAP);
    if (key == ANIMATION_FPS) return int64_t(16);
    if (key == FACING_STEPS) return int64_t(16);
    return Variant();
}

Variant Settings::normalise(std::string_view key, const Variant& stored) {
    if (key == STABILIZATION || key == SHOW_FPS) {
        if (stored.is<bool>()) return stored;
    } else if (key == ANIMATION_FPS) {
        if (const int64_t* i = stored.get_if<int64_t>(); i && in_set(*i, ANIMATION_RATES)) return stored;
    } else if (key == FACING_STEPS) {
        if (const int64_t* i = stored.get_if<int64_t>(); i && in_set(*i, FACING_COUNTS)) return stored;
    } else if (key == HEADGEAR) {
        if (const int64_t* i = stored.get_if<int64_t>(); i && *i >= CAP && *i <= HELMET) return stored;
    } else if (key == SHARPNESS || key == VOLUME) {
        if (const int64_t* i = stored.get_if<int64_t>()) return std::clamp<int64_t>(*i, 0, 100);
        // A non-finite real has no integer to truncate to: it reads as the default.
        if (const double* d = stored.get_if<double>(); d && std::isfinite(*d))
            return int64_t(std::trunc(std::clamp(*d, 0.0, 100.0)));
    }
    return default_value(key);
}

Settings::Settings(std::filesystem::path file, std::function<void(double)> apply_volume)
    : file_(std::move(file)), apply_volume_(std::move(apply_volume)) {
    FileBytes read = read_file(file_, MAX_FILE_BYTES);
    if (read.status.error != FileError::NOT_FOUND) {
        std::string error = read.status.message;
        bool ok = read.ok();
        if (ok) {
            try {
                toml::table root = toml::parse(read.text());
                for (auto&& [scope, node] : root) {
                    const toml::table* section = node.as_table();
                    if (!section) continue;
                    Dictionary values;
                    for (auto&& [key, value] : *section) {
                        Variant v = from_toml(value);
                        if (!v.is_nil()) values[std::string(key.str())] = std::move(v);
                    }
                    sections_[std::string(scope.str())] = std::move(values);
                }
            } catch (const toml::parse_error& e) {
                error = std::string(e.description());
                ok = false;
            }
        }
        if (!ok) {
            log_warning("Could not read game settings: %s", error.c_str());
            sections_.clear();
            // Keep the unreadable file for the player instead of overwriting it at the next change.
            std::filesystem::path bad = file_;
            bad += ".bad";
            warn_on_failure(rename_file(file_, bad));
        }
    }
    this->apply_volume();
}

Variant Settings::value(std::string_view key, std::string_view scope) const {
    const Dictionary& global = sections_.get(std::string(GLOBAL)).as_dictionary();
    const Variant* g = global.find(std::string(key));
    Variant global_value = normalise(key, g ? *g : default_value(key));
    if (scope == GLOBAL) return global_value;
    const Dictionary& section = sections_.get(std::string(scope)).as_dictionary();
    const Variant* s = section.find(std::string(key));
    return s ? normalise(key, *s) : global_value;
}

bool Settings::has_override(std::string_view scope, std::string_view key) const {
    if (scope == GLOBAL) return false;
    return sections_.get(std::string(scope)).as_dictionary().has(std::string(key));
}

void Settings::set_value(std::string_view scope, std::string_view key, const Variant& selected) {
    Variant& section = sections_[std::string(scope)];
    if (!section.is<Dictionary>()) section = Dictionary();
    section.get<Dictionary>()[std::string(key)] = normalise(key, selected);
    if (key == VOLUME) apply_volume();
    save();
    changed.emit();
}

void Settings::set_override(std::string_view scope, std::string_view key, bool enabled) {
    if (enabled) {
        set_value(scope, key, value(key, GLOBAL));
        return;
    }
    Variant* section = sections_.find(std::string(scope));
    if (!section || !section->is<Dictionary>() || !section->get<Dictionary>().erase(std::string(key))) return;
    if (section->get<Dictionary>().empty()) sections_.erase(std::string(scope));
    save();
    changed.emit();
}

void Settings::reset_scope(std::string_view scope) {
    sections_.erase(std::string(scope));
    if (scope == GLOBAL) apply_volume();
    save();
    changed.emit();
}

void Settings::apply_volume() const {
    if (apply_volume_) apply_volume_(double(value(VOLUME).as_int(100)) / 100.0);
}

void Settings::save() {
    toml::table root;
    for (const auto& [scope, section] : sections_.entries()) {
        toml::table t;
        for (const auto& [key, v] : section.as_dictionary().entries()) {
            std::string k(key.as_string());
            if (const bool* b = v.get_if<bool>())
                t.insert_or_assign(k, *b);
            else if (const int64_t* i = v.get_if<int64_t>())
                t.insert_or_assign(k, *i);
            else if (const double* d = v.get_if<double>())
                t.insert_or_assign(k, *d);
        }
        root.insert_or_assign(std::string(scope.as_string()), std::move(t));
    }
    std::ostringstream out;
    out << root << "\n";
    std::string text = out.str();
    save_error_ = write_atomically(file_, text);
    if (!save_error_.ok()) log_warning("Could not save game settings: %s", save_error_.message.c_str());
}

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

Rect2i Settings::fit_desktop_window(Rect2i usable) {
    double avail_w = std::max(1, usable.size.x - 32);
    double avail_h = std::max(1, usable.size.y - 64);
    double fit = std::min({1.0, avail_w / DESKTOP_WINDOW_SIZE.x, avail_h / DESKTOP_WINDOW_SIZE.y});
    // A zero-sized window cannot be made: keep at least one pixel on each axis.
    Vector2i size{std::max(1, int32_t(DESKTOP_WINDOW_SIZE.x * fit)),
                  std::max(1, int32_t(DESKTOP_WINDOW_SIZE.y * fit))};
    Vector2i pos = usable.position + Vector2i{(usable.size.x - size.x) / 2, (usable.size.y - size.y) / 2};
    return {pos, size};
}

}  // namespace qrv::shell
