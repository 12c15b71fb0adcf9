/*
 * Derives what the main menu shows from plain values, without touching a control. One path turns
 * the session and a status message into visibility, enabled flags and texts; the other turns
 * release data into the version line and update button. Nothing is kept between calls, so the same
 * input gives the same result.
 */
#include "game/shell/screens/menu_view.h"

#include <algorithm>
#include <optional>
#include <cstdio>

#include "game/shell/core/relay.h"
#include "game/shell/core/rules.h"

namespace qrv::shell {

namespace {


// The pattern must hold exactly one %lld, matching the cast below. Output beyond 159 bytes is cut,
// and Cyrillic letters take two bytes each in UTF-8.
std::string format_int(const char* pattern, int64_t value) {
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, pattern, static_cast<long long>(value));
    return buffer;
}

}  // namespace

MenuView::State MenuView::compute(const Session& s, const std::string& message) {
    State v;
    v.pvp = s.mode == Relay::PVP_MODE;
    v.trials = s.mode == Relay::FIELD_MODE;
    // Campaign is the fallback, so an unrecognised mode still gets a usable page.
    v.campaign = !v.pvp && !v.trials;
    v.german = v.pvp && s.team == 1;
    v.pressed_mode = v.pvp ? 1 : (v.trials ? 2 : 0);
    v.side_row_visible = v.pvp;
    v.map_row_visible = v.campaign;
    v.trial_row_visible = v.trials;

    // Outside trials this stays empty, and an empty optional equals no scenario, so the four flags
    // below are all false. The clamp keeps a stored index within the known scenarios.
    const std::optional<Rules::Scenario> scenario =
        v.trials ? Rules::scenario_of(std::clamp(s.scenario, 0, Rules::SCENARIO_COUNT - 1)) : std::nullopt;
    const bool death_run = scenario == Rules::DEATH_RUN;
    const bool rear_life = scenario == Rules::REAR_LIFE;
    const bool zombies = scenario == Rules::ZOMBIE_ATTACK;
    const bool artillery = scenario == Rules::ARTILLERY_LANDSCAPE;
    v.random_roles = death_run || rear_life || zombies || artillery;
    v.waiting = s.busy || s.updating;

    v.class_heading = "Класс";
    v.first_action = v.pvp ? "Тренировка с ИИ" : "Играть с ИИ";
    if (death_run) {
        v.class_heading = "Случайное оружие в Death Run";
    } else if (rear_life) {
        v.class_heading = "Топор у каждого игрока";
        v.first_action = "Играть одному";
    } else if (zombies) {
        v.class_heading = "У каждого игрока есть лопатка";
        v.first_action = "Играть одному";
    } else if (artillery) {
        v.class_heading = "";
        v.first_action = "Выйти на полигон";
    }
    v.cards_visible = !v.random_roles;
    v.companions_visible = v.trials && !v.random_roles;
    if (scenario) v.trial_hint = std::string(Rules::DESCRIPTIONS[size_t(Rules::index(*scenario))]);

    v.weapon_class = Relay::role_class(s.role);
    v.weapon_picker_allowed = !v.german && !death_run;
    v.weapon_row_allowed = v.cards_visible;
    // -1 matches no card, so none looks pressed when the scenario rules out a class choice.
    v.pressed_card = v.random_roles ? -1 : v.weapon_class;

    v.status = message;
    v.status_visible = !message.empty();
    // A message keeps the panel open after the session stops being busy, so the player can still
    // read why it ended.
    v.lobby_visible = s.busy || !message.empty();

    v.controls_enabled = !v.waiting;
    v.cards_enabled = !v.waiting && !v.random_roles;
    // Not tied to waiting: a host is busy while the room is open, and the start button has to work
    // then.
    v.start_enabled = s.can_start_room;
    v.cancel_visible = s.busy;
    v.start_visible = s.busy && s.action == "host";

    if (rear_life || zombies || artillery) {
        v.start_text = "Начать вдвоём";
    } else if (death_run) {
        // The two players fill two of the racer places, and bots take the rest.
        v.start_text = format_int("Начать вдвоём + %lld ботов", Rules::DEATH_RUN_RACERS - 2);
    } else {
        v.start_text = "Начать вдвоём + ИИ";
    }
    if (v.pvp) {
        v.start_hint =
            v.start_enabled
                ? "По одному боту в каждую команду."
                : "Для старта вдвоём нужны по одному игроку с каждой стороны в актуальной версии игры.";
    } else {
        // Reuses start_text, so that text must be chosen before this point.
        v.start_hint =
            v.start_enabled ? v.start_text : "Кнопка станет доступна, когда подключится второй игрок.";
    }
    return v;
}

std::string MenuView::version_label(const std::optional<ReleaseRecord>& local) {
    const std::string version = local && !local->version.empty() ? local->version : "—";
    if (std::count(version.begin(), version.end(), '.') == 3) return "Техдемо " + version + " UTC";
    return "Техдемо";
}

std::string MenuView::update_button_text(Platform platform, bool uses_launcher) {
    if (platform == Platform::WEB) return "Обновить страницу";
    if (platform == Platform::ANDROID || uses_launcher) return "Обновить";
    return "Скачать обновление";
}

MenuView::Footer MenuView::footer(const Release& r) {
    Footer f;
    f.update_visible = r.latest.has_value();
    f.update_enabled = !r.updating;
    f.update_text = update_button_text(r.platform, r.uses_launcher);
    if (r.platform == Platform::ANDROID) {
        f.update_text = r.latest && r.latest_requires_apk ? "Обновить приложение" : "Обновить";
        // Comes last so that a ready build overrides both texts above.
        if (r.android_ready_build > 0) f.update_text = "Установить APK";
    }

    const int64_t installed = r.local ? r.local->build : 0;
    std::string status;
    if (!r.update_status.empty()) {
        // A running update's own status outranks every check result, and only this branch asks for
        // the controls to be refreshed.
        status = r.update_status;
        f.refresh_controls = true;
    } else if (r.latest) {
        const std::string installed_version = r.local ? r.local->version : std::string();
        // The same version can carry a different build; naming the version would then tell the
        // player nothing new, so the build number is shown.
        status = r.latest->version == installed_version
                     ? format_int("Доступно обновление (сборка %lld)", r.latest->build)
                     : "Доступна версия " + r.latest->version;
    } else if (!r.version_check_finished && installed > 0) {
        status = "Проверяем обновления…";
    } else if (r.checked_server_build == 0) {
        // Tested before the equality below, since with no local release both numbers are 0 and
        // would read as up to date.
        status = "Не удалось проверить обновления";
    } else if (r.checked_server_build == installed) {
        status = "Актуальная версия";
    } else {
        status = "Новее версии на сервере";
    }
    f.version_line = version_label(r.local) + " · " + status;
    return f;
}

}  // namespace qrv::shell
