#pragma once
// The world the battle benchmarks run in: a game with a 1280 x 720 view, silent audio, and a
// battle root holding the battle effects.
#include <memory>

#include "engine/audio/audio_server.h"
#include "engine/audio/null_audio_backend.h"
#include "engine/render/viewport.h"
#include "engine/scene/game.h"
#include "engine/scene/scene_tree.h"
#include "game/combat/gun_effects.h"
#include "game/shell/project_theme.h"

namespace qrv::bench {

struct BattleWorld {
    Game game{options()};
    qrv::shell::ProjectTheme& look = qrv::shell::ProjectTheme::install(game);
    Node2D* battle = nullptr;
    combat::GunEffects* effects = nullptr;

    static GameOptions options() {
        GameOptions o;
        o.make_root = [] { return std::make_unique<Viewport>("root"); };
        return o;
    }

    BattleWorld() {
        Viewport* view = game.tree().get_root()->as_viewport();
        view->set_size({1280, 720});
        AudioServer* audio = game.set_service(std::make_unique<AudioServer>(std::make_unique<NullAudioBackend>()));
        audio->attach_to(game.tree());
        battle = view->make_child<Node2D>("Battle");
        effects = battle->make_child<combat::GunEffects>();
        effects->silent = true;
    }
};

}  // namespace qrv::bench
