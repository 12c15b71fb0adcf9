#pragma once
// The game as the app registers it for the labs: the session, the shell's stand-ins and the labs'
// own scenes, a window-sized root view, silent audio, and a per-user data folder of the test's own.
#include <stdlib.h>

#include <memory>
#include <string>

#include "engine/audio/audio_server.h"
#include "engine/audio/null_audio_backend.h"
#include "game/labs/lab_scenes.h"
#include "game/shell/coop_fixture.h"
#include "game/shell/screens/main_menu.h"
#include "temp_dir.h"

namespace labs_test {

using qrv::shell::Coop;

class LabFixture : public coop_test::CoopFixture {
  public:
    qrv::test::TempDir data{"labs_data"};
    std::string old_data;
    bool had_data = false;

    void SetUp() override {
        if (const char* v = getenv("QRV_USER_DATA_DIR")) {
            had_data = true;
            old_data = v;
        }
        setenv("QRV_USER_DATA_DIR", data.path().c_str(), 1);
        start({1280, 720});
    }
    void TearDown() override {
        game.reset();
        if (had_data) {
            setenv("QRV_USER_DATA_DIR", old_data.c_str(), 1);
        } else {
            unsetenv("QRV_USER_DATA_DIR");
        }
    }

    // A new game in a window of `size` device pixels, on the main menu.
    void start(qrv::Vector2i size) {
        window = size;
        register_scenes = [](qrv::SceneRegistry& r) {
            coop_test::PlaceholderScene::register_all(r);
            r.set_scene(Coop::MENU, [](qrv::Game&) { return std::make_unique<qrv::shell::MainMenu>(); });
            qrv::labs::register_lab_scenes(r);
        };
        make_game();
        auto* audio = game->set_service(std::make_unique<qrv::AudioServer>(std::make_unique<qrv::NullAudioBackend>()));
        audio->attach_to(tree());
        frames(2);
    }

    // Switches to a scene and lets it start.
    template <class T>
    T* open_scene(std::string_view id) {
        tree().change_scene_to(id);
        frames(2);
        return dynamic_cast<T*>(tree().get_current_scene());
    }

    qrv::Viewport* root() { return tree().get_root()->as_viewport(); }
};

}  // namespace labs_test
