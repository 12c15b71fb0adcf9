#pragma once
// The shading lab as the developer page opens it: a game with its session, the combat and battle
// scenes and the lab's own, a 1280 × 720 window, silent audio and the tree's input, the lab found in
// its pixel-camera frame. Input helpers press what a player presses.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/audio/audio_server.h"
#include "engine/audio/null_audio_backend.h"
#include "engine/input/input.h"
#include "engine/scene/input_event.h"
#include "engine/ui/control.h"
#include "game/battle/battle_scenes.h"
#include "game/combat/combat_scenes.h"
#include "game/combat/pixel_battle.h"
#include "game/combat/runner.h"
#include "game/models/flanders_rifle_art.h"
#include "game/shell/coop_fixture.h"
#include "game/zombies/flanders_style_lab.h"

namespace style_lab_test {

using namespace qrv;
using zombies::flanders_style_lab;

class StyleLabTest : public coop_test::CoopFixture {
  public:
    // Replaces the lab's scene (a test's own subclass); none: the lab itself.
    std::function<std::unique_ptr<Node>()> lab_factory;

    void SetUp() override {
        window = Vector2i{1280, 720};
        register_scenes = [this](SceneRegistry& r) {
            shell::PlaceholderScene::register_all(r);
            combat::register_combat_scenes(r);
            battle::register_battle_scenes(r);
            flanders_style_lab::register_scenes(r);
            if (lab_factory) {
                auto factory = lab_factory;
                r.set_scene(flanders_style_lab::SCENE_ID, [factory](Game&) { return factory(); });
            }
        };
        make_game();
        game->set_service(std::make_unique<Input>(tree()));
        auto* audio = game->set_service(std::make_unique<AudioServer>(std::make_unique<NullAudioBackend>()));
        audio->attach_to(tree());
    }

    // Opens the lab the way the developer page does and lets it start.
    flanders_style_lab* open() {
        coop->open_gameplay(flanders_style_lab::SCENE_ID);
        frames(3);
        return lab();
    }
    flanders_style_lab* lab() {
        auto* frame = dynamic_cast<combat::pixel_battle*>(tree().get_current_scene());
        return frame ? dynamic_cast<flanders_style_lab*>(frame->get_level()) : nullptr;
    }
    Input& input() { return *Input::of(&tree()); }

    void move_mouse(Vector2 to) { input().parse_input_event(InputEventMouseMotion::make(to)); }
    void mouse_button(MouseButton button, bool pressed, Vector2 at) {
        move_mouse(at);
        input().parse_input_event(InputEventMouseButton::make(button, pressed, at));
    }
    void key(Key k) {
        auto press = InputEventKey::make(k, true);
        press->physical_keycode = k;
        input().parse_input_event(press);
        auto release = InputEventKey::make(k, false);
        release->physical_keycode = k;
        input().parse_input_event(release);
        frames(1);
    }
    // The centre of a control on screen.
    static Vector2 centre_of(const Control& c) { return c.get_global_rect().get_center(); }
};

}  // namespace style_lab_test
