#pragma once
// The session as the battle tests start it: installed over a settings file that never exists (every
// setting its default, nothing written), then on the menu; and the fields that make it an online peer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>

#include "engine/scene/game.h"
#include "game/shell/coop.h"

namespace battle_test {

// `tag` keeps the settings folders of different tests apart.
inline qrv::shell::Coop* open_menu(qrv::Game& game, const std::string& tag) {
    qrv::shell::CoopOptions options;
    options.settings_file = std::filesystem::temp_directory_path() / (tag + "_" + std::to_string(getpid())) /
                            "absent" / "game_settings.cfg";
    qrv::shell::Coop* coop = qrv::shell::Coop::install(game, std::move(options));
    EXPECT_TRUE(game.start(qrv::shell::Coop::MENU));
    return coop;
}

// The host plays seat 0, a client seat 1.
inline void go_online(qrv::shell::Coop& coop, bool host, int human_count, std::string mode) {
    coop.online = true;
    coop.authority = host;
    coop.seat = host ? 0 : 1;
    coop.human_count = human_count;
    coop.mode = std::move(mode);
}

}  // namespace battle_test
