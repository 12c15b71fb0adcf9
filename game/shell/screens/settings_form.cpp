/*
 * Translates between the settings store and what a panel shows for the selected scope. Reads go
 * through control(), which derives value, visibility and usability anew on each call, so callers
 * must ask again after a change. Writes pass the same rules before they reach the store. The
 * selected scope name is the only state held here.
 */
#include "game/shell/screens/settings_form.h"

#include <algorithm>

namespace qrv::shell {

int SettingsForm::scope_index() const {
    for (size_t i = 0; i < SCOPES.size(); ++i)
        if (SCOPES[i].name == scope_) return int(i);
    // A name that is not in the table reads as the first entry, the global scope.
    return 0;
}

void SettingsForm::select_scope(int index) {
    if (index < 0 || index >= int(SCOPES.size())) return;
    scope_ = std::string(SCOPES[size_t(index)].name);
}

bool SettingsForm::is_scope_key(std::string_view key) {
    return std::find(SCOPE_KEYS.begin(), SCOPE_KEYS.end(), key) != SCOPE_KEYS.end();
}

SettingsForm::Control SettingsForm::control(std::string_view key) const {
    Control c;
    if (is_scope_key(key)) {
        c.value = store_.value(key, scope_);
        // In a mode without an override, the switch is visible but off and the control is
        // disabled; turning the switch on enables it. In the global scope there is no switch and
        // the control is enabled.
        c.override_visible = !is_global();
        c.override_on = !is_global() && store_.has_override(scope_, key);
        c.enabled = is_global() || c.override_on;
    } else {
        c.value = store_.value(key, Settings::GLOBAL);
        c.visible = is_global();
        c.enabled = true;
    }
    return c;
}

void SettingsForm::write(std::string_view key, const Variant& value) {
    if (is_scope_key(key)) {
        // Drops the change while the mode has no override, so a stray widget signal cannot create
        // one.
        if (!control(key).enabled) return;
        store_.set_value(scope_, key, value);
    } else {
        store_.set_value(Settings::GLOBAL, key, value);
    }
}

void SettingsForm::set_override(std::string_view key, bool on) {
    // The global scope has nothing to override, and global-only keys cannot differ per mode.
    if (is_global() || !is_scope_key(key)) return;
    store_.set_override(scope_, key, on);
}

void SettingsForm::reset() {
    store_.reset_scope(scope_);
}

std::vector<SettingsForm::Entry> SettingsForm::animation_entries() {
    std::vector<Entry> out;
    for (int64_t rate : Settings::ANIMATION_RATES) {
        // The rates -1 and 0 are special values with their own texts; a rate of 30 would read "30
        // кадров/с".
        if (rate == -1)
            out.push_back({rate, "Исходная частота"});
        else if (rate == 0)
            out.push_back({rate, "Плавно"});
        else
            out.push_back({rate, std::to_string(rate) + " кадров/с"});
    }
    return out;
}

std::vector<SettingsForm::Entry> SettingsForm::facing_entries() {
    std::vector<Entry> out;
    for (int64_t count : Settings::FACING_COUNTS)
        out.push_back(
            {count, count == 0 ? std::string("Плавный поворот") : std::to_string(count) + " направлений"});
    return out;
}

std::vector<SettingsForm::Entry> SettingsForm::headgear_entries() {
    // Each value is paired with its title by hand, so a reordering of HEADGEAR_TITLES must be
    // repeated here.
    return {{int64_t(Settings::CAP), std::string(HEADGEAR_TITLES[0])},
            {int64_t(Settings::BARE), std::string(HEADGEAR_TITLES[1])},
            {int64_t(Settings::HELMET), std::string(HEADGEAR_TITLES[2])}};
}

int SettingsForm::entry_index(const std::vector<Entry>& entries, int64_t value) {
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].value == value) return int(i);
    return -1;
}

std::string SettingsForm::percent_text(int64_t percent) {
    return std::to_string(percent) + "%";
}

}  // namespace qrv::shell
