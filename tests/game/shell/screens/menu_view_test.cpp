/*
 * Checks the menu's decisions as plain data: a session or release record goes into a static
 * function and the returned struct is compared field by field, with no scene, window or renderer
 * involved. compute() takes a Session and the lobby message and yields the headings, visible rows,
 * pressed buttons and enabled controls. footer() takes a Release and yields the version line and
 * the update button. Most checks run through tables whose rows carry both the input and the
 * expected result, and SCOPED_TRACE names the failing row in most of them. Texts are compared
 * exactly, so rewording one in the menu means changing it here too.
 */
#include "game/shell/screens/menu_view.h"

#include <gtest/gtest.h>

using qrv::shell::MenuView;
using Session = MenuView::Session;
using Release = MenuView::Release;
using qrv::shell::ReleaseRecord;

TEST(MenuViewTest, ModesAndTrialsSetHeadingCardsAndFirstAction) {
    struct Case {
        const char* mode;
        int scenario;
        const char* heading;
        bool cards, companions;
        const char* first_action;
        const char* start_text;
    };
    // The coop and pvp rows carry scenario 4 on purpose: in "fields" that number hides the cards,
    // so these rows show that the scenario counts only in "fields" mode.
    const Case cases[] = {
        {"coop", 4, "Класс", true, false, "Играть с ИИ", "Начать вдвоём + ИИ"},
        {"pvp", 4, "Класс", true, false, "Тренировка с ИИ", "Начать вдвоём + ИИ"},
        {"fields", 0, "Класс", true, true, "Играть с ИИ", "Начать вдвоём + ИИ"},
        {"fields", 3, "Класс", true, true, "Играть с ИИ", "Начать вдвоём + ИИ"},
        {"fields", 4, "Случайное оружие в Death Run", false, false, "Играть с ИИ", "Начать вдвоём + 6 ботов"},
        {"fields", 5, "Топор у каждого игрока", false, false, "Играть одному", "Начать вдвоём"},
        {"fields", 6, "У каждого игрока есть лопатка", false, false, "Играть одному", "Начать вдвоём"},
        {"fields", 7, "", false, false, "Выйти на полигон", "Начать вдвоём"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.scenario));
        Session s;
        s.mode = c.mode;
        s.scenario = c.scenario;
        // Role 5 is expected to press card 1, so using the role directly as a card index would
        // fail here.
        s.role = 5;  // a rifleman
        MenuView::State v = MenuView::compute(s, "");
        EXPECT_EQ(v.class_heading, c.heading);
        EXPECT_EQ(v.cards_visible, c.cards);
        EXPECT_EQ(v.weapon_row_allowed, c.cards);
        EXPECT_EQ(v.companions_visible, c.companions);
        EXPECT_EQ(v.first_action, c.first_action);
        EXPECT_EQ(v.start_text, c.start_text);
        // Random roles press no card and lock the cards.
        EXPECT_EQ(v.pressed_card, c.cards ? 1 : -1);
        // Controls are enabled in every row, so here the cards' state depends on the trial alone;
        // the lobby test covers cards locked together with the other controls.
        EXPECT_EQ(v.cards_enabled, c.cards);
        EXPECT_TRUE(v.controls_enabled);
        EXPECT_EQ(v.side_row_visible, std::string(c.mode) == "pvp");
        EXPECT_EQ(v.map_row_visible, std::string(c.mode) == "coop");
        EXPECT_EQ(v.trial_row_visible, std::string(c.mode) == "fields");
        // The hint is expected for each trial, even scenario 7, whose heading is empty.
        EXPECT_EQ(v.trial_hint.empty(), std::string(c.mode) != "fields");
    }
    Session death_run;
    death_run.mode = "fields";
    death_run.scenario = 4;
    EXPECT_FALSE(MenuView::compute(death_run, "").weapon_picker_allowed);
}

TEST(MenuViewTest, GermanSideHidesTheWeaponPickerAndPressesTheClassIndex) {
    Session s;
    s.mode = "pvp";
    s.team = 1;
    s.role = 2;  // on the German side the role is the class index
    MenuView::State v = MenuView::compute(s, "");
    EXPECT_TRUE(v.german);
    EXPECT_FALSE(v.weapon_picker_allowed);
    EXPECT_EQ(v.pressed_card, 2);
    EXPECT_EQ(v.pressed_mode, 1);

    // The same card 2 is now reached another way: for team 0, role 12 is first mapped to weapon
    // class 2, while team 1 used role 2 as it stood.
    s.team = 0;
    s.role = 12;  // the Luger medic
    v = MenuView::compute(s, "");
    EXPECT_TRUE(v.weapon_picker_allowed);
    EXPECT_EQ(v.weapon_class, 2);
    EXPECT_EQ(v.pressed_card, 2);
}

TEST(MenuViewTest, LobbyStatesEnableTheRightControls) {
    struct Case {
        const char* name;
        bool busy;
        const char* action;
        bool can_start, updating;
        std::string message;
        bool lobby, status, cancel, start_visible, start_enabled, controls;
    };
    // The rows follow a few rules: the lobby shows when busy or when there is a message, the
    // status only with a message, cancel only when busy, and start only when busy as "host". Start
    // is enabled once can_start is set as well, and the controls are locked by either busy or
    // updating. The second row keeps the action "join" without being busy, so a leftover action
    // must not bring back cancel or lock the menu.
    const Case cases[] = {
        {"idle", false, "", false, false, "", false, false, false, false, false, true},
        {"idle with a message", false, "join", false, false, "Свободных сессий нет.", true, true, false,
         false, false, true},
        {"joining", true, "join", false, false, "Поиск…", true, true, true, false, false, false},
        {"hosting alone", true, "host", false, false, "Ждём", true, true, true, true, false, false},
        {"hosting, partner in", true, "host", true, false, "Готово", true, true, true, true, true, false},
        {"busy without text", true, "host", false, false, "", true, false, true, true, false, false},
        {"updating", false, "", false, true, "", false, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        s.busy = c.busy;
        s.action = c.action;
        s.can_start_room = c.can_start;
        s.updating = c.updating;
        MenuView::State v = MenuView::compute(s, c.message);
        EXPECT_EQ(v.status, c.message);
        EXPECT_EQ(v.lobby_visible, c.lobby);
        EXPECT_EQ(v.status_visible, c.status);
        EXPECT_EQ(v.cancel_visible, c.cancel);
        EXPECT_EQ(v.start_visible, c.start_visible);
        EXPECT_EQ(v.start_enabled, c.start_enabled);
        EXPECT_EQ(v.controls_enabled, c.controls);
        EXPECT_EQ(v.cards_enabled, c.controls);
        // The hint is filled in for every row, including those where the start button is hidden.
        EXPECT_EQ(v.start_hint, c.start_enabled ? "Начать вдвоём + ИИ"
                                                : "Кнопка станет доступна, когда подключится второй игрок.");
    }
    // This session is never made busy or a host, so the pvp hint must follow can_start_room alone.
    Session pvp;
    pvp.mode = "pvp";
    EXPECT_EQ(MenuView::compute(pvp, "").start_hint,
              "Для старта вдвоём нужны по одному игроку с каждой стороны в актуальной версии игры.");
    pvp.can_start_room = true;
    EXPECT_EQ(MenuView::compute(pvp, "").start_hint, "По одному боту в каждую команду.");
}

TEST(MenuViewTest, FooterNamesTheVersionAndTheCheck) {
    const ReleaseRecord installed{120, "2026.12.30.1840"};
    struct Case {
        const char* name;
        Release release;
        const char* line;
        bool update_visible;
    };
    // Each row starts from a finished check in which the server's build equals the installed 120,
    // and edits its own copy, so a row states only what differs from "up to date".
    auto with = [&](auto edit) {
        Release r;
        r.local = installed;
        r.version_check_finished = true;
        r.checked_server_build = 120;
        edit(r);
        return r;
    };
    // Server build 0 means no answer, though it is also below 120: it has to be told apart from a
    // real older build such as 100, or a failed check would read as "newer than the server".
    const Case cases[] = {
        {"up to date", with([](Release&) {}), "Техдемо 2026.12.30.1840 UTC · Актуальная версия", false},
        {"checking", with([](Release& r) { r.version_check_finished = false; }),
         "Техдемо 2026.12.30.1840 UTC · Проверяем обновления…", false},
        {"server older", with([](Release& r) { r.checked_server_build = 100; }),
         "Техдемо 2026.12.30.1840 UTC · Новее версии на сервере", false},
        {"no answer", with([](Release& r) { r.checked_server_build = 0; }),
         "Техдемо 2026.12.30.1840 UTC · Не удалось проверить обновления", false},
        {"newer version", with([](Release& r) {
             r.latest = ReleaseRecord{130, "2026.12.31.0900"};
         }),
         "Техдемо 2026.12.30.1840 UTC · Доступна версия 2026.12.31.0900", true},
        {"same version, newer build", with([](Release& r) {
             // The version string equals the installed one, so naming it would tell the player
             // nothing; the line gives build 131 instead.
             r.latest = ReleaseRecord{131, "2026.12.30.1840"};
         }),
         "Техдемо 2026.12.30.1840 UTC · Доступно обновление (сборка 131)", true},
        {"download under way", with([](Release& r) {
             r.latest = ReleaseRecord{130, "2026.12.31.0900"};
             // The status text takes the place of the "version available" text although latest is
             // still set, and the button stays visible but disabled.
             r.update_status = "Скачиваем обновление… 0%";
             r.updating = true;
         }),
         "Техдемо 2026.12.30.1840 UTC · Скачиваем обновление… 0%", true},
        {"two points", with([](Release& r) {
             // Only a version with exactly three points, like 2026.12.30.1840, is shown with
             // "UTC"; with two points here and four in the next row the line leaves it out.
             r.local = ReleaseRecord{120, "1.2.3"};
         }),
         "Техдемо · Актуальная версия", false},
        {"four points", with([](Release& r) {
             r.local = ReleaseRecord{120, "1.2.3.4.5"};
         }),
         "Техдемо · Актуальная версия", false},
        // Without a packaged release record the build is 0: the check says nothing useful.
        {"no record", with([](Release& r) {
             r.local.reset();
             // The check is unfinished, as in the "checking" row, yet the expected line is the
             // failed one.
             r.version_check_finished = false;
             r.checked_server_build = 0;
         }),
         "Техдемо · Не удалось проверить обновления", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MenuView::Footer f = MenuView::footer(c.release);
        EXPECT_EQ(f.version_line, c.line);
        EXPECT_EQ(f.update_visible, c.update_visible);
        EXPECT_EQ(f.update_enabled, !c.release.updating);
        EXPECT_EQ(f.refresh_controls, !c.release.update_status.empty());
    }
}

TEST(MenuViewTest, UpdateButtonTextPerPlatform) {
    struct Case {
        MenuView::Platform platform;
        bool launcher, requires_apk;
        int64_t ready;
        const char* text;
    };
    using P = MenuView::Platform;
    // In the last two rows only the ready build differs: 0 asks for the app update, while 140,
    // equal to the latest build set below, offers to install the APK.
    const Case cases[] = {
        {P::DESKTOP, false, false, 0, "Скачать обновление"}, {P::DESKTOP, true, false, 0, "Обновить"},
        {P::WEB, false, false, 0, "Обновить страницу"},      {P::ANDROID, false, false, 0, "Обновить"},
        {P::ANDROID, false, true, 0, "Обновить приложение"}, {P::ANDROID, false, true, 140, "Установить APK"},
    };
    for (const Case& c : cases) {
        Release r;
        r.platform = c.platform;
        r.uses_launcher = c.launcher;
        r.latest = ReleaseRecord{140, "x"};
        r.latest_requires_apk = c.requires_apk;
        r.android_ready_build = c.ready;
        EXPECT_EQ(MenuView::footer(r).update_text, c.text);
    }
}
