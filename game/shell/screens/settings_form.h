#pragma once
// The rules of the settings panel over the settings store, apart from its widgets: the scopes it
// offers, what each control shows and whether it is usable in the current scope, what a change
// writes, and the reset. The store stays the only state.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/variant.h"
#include "game/shell/settings.h"

namespace qrv::shell {

class SettingsForm {
  public:
    struct Scope {
        std::string_view title;
        std::string_view name;
    };
    static constexpr std::array<Scope, 13> SCOPES = {{
        {"Все режимы", "global"},
        {"Кампания · Порт", "depot_entry"},
        {"Кампания · Поля Фландрии", "flanders_battle"},
        {"PvP 2×2", "pvp_arena"},
        {"Фландрия · Стрельбище", "flanders_style_lab"},
        {"Стенка на стенку", "wall_battle"},
        {"Оборона", "defense"},
        {"Наступление", "offense"},
        {"Аркада", "arcade"},
        {"Death Run", "death_run"},
        {"Тыловая жизнь", "rear_life"},
        {"Zombie Attack", "zombie_attack"},
        {"Артиллерийский полигон", "artillery_landscape"},
    }};
    // The keys a mode may override, in the panel's order.
    static constexpr std::array<std::string_view, 4> SCOPE_KEYS = {
        Settings::STABILIZATION, Settings::SHARPNESS, Settings::ANIMATION_FPS, Settings::FACING_STEPS};
    static constexpr std::array<std::string_view, 3> GLOBAL_KEYS = {Settings::SHOW_FPS, Settings::VOLUME,
                                                                    Settings::HEADGEAR};
    static constexpr std::array<std::string_view, 3> HEADGEAR_TITLES = {"Фуражка", "Без головного убора",
                                                                        "Каска"};

    static constexpr std::string_view RESET_GLOBAL_TEXT = "Сбросить общие настройки";
    static constexpr std::string_view RESET_SCOPE_TEXT = "Вернуть общие настройки для режима";
    static constexpr std::string_view SAVE_ERROR_TEXT = "Не удалось сохранить настройки на этом устройстве.";

    explicit SettingsForm(Settings& store) : store_(store) {}

    const std::string& scope() const { return scope_; }
    int scope_index() const;
    // Out of range leaves the scope unchanged.
    void select_scope(int index);
    bool is_global() const { return scope_ == Settings::GLOBAL; }

    static bool is_scope_key(std::string_view key);

    struct Control {
        Variant value;        // what the scope uses (global-only keys: the global value)
        bool enabled = true;  // usable: global scope, or the scope's override is on
        bool visible = true;  // global-only keys show only in the global scope
        bool override_visible = false;
        bool override_on = false;
    };
    Control control(std::string_view key) const;

    // Writes a control's value; a scope-level key is written only while its control is usable.
    void write(std::string_view key, const Variant& value);
    void set_override(std::string_view key, bool on);
    void reset();

    std::string_view reset_text() const { return is_global() ? RESET_GLOBAL_TEXT : RESET_SCOPE_TEXT; }
    bool save_error_visible() const { return !store_.save_error().ok(); }

    // Picker entries: the rate or count each entry stands for and its text.
    struct Entry {
        int64_t value = 0;
        std::string text;
    };
    static std::vector<Entry> animation_entries();
    static std::vector<Entry> facing_entries();
    static std::vector<Entry> headgear_entries();
    // The entry of `entries` holding `value`, or -1.
    static int entry_index(const std::vector<Entry>& entries, int64_t value);
    // "%d%%".
    static std::string percent_text(int64_t percent);

    Settings& store() const { return store_; }

  private:
    Settings& store_;
    std::string scope_ = std::string(Settings::GLOBAL);
};

}  // namespace qrv::shell
