#pragma once
// A small battle for the model rifle art: a screen of trench mud with the battle effects and
// fighters as the levels place them, each one drawn by a model art of the test's choosing.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "engine/render/sub_viewport.h"
#include "engine/render/viewport.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/color_rect.h"
#include "game/combat/gun_effects.h"
#include "game/combat/runner.h"
#include "game/shell/settings.h"

namespace qrv::test {

// An art that counts the re-poses its per-frame update asks for.
template <class Base>
class CountingArt : public Base {
  public:
    int refreshes = 0;
    void refresh_pose(bool moving, double speed) override {
        ++refreshes;
        Base::refresh_pose(moving, speed);
    }
};

struct RifleArtWorld {
    static inline const Color MUD = Color::html("#6b5e45");

    std::filesystem::path file;
    std::unique_ptr<shell::Settings> settings;
    SceneTree tree{std::make_unique<Viewport>("root")};
    SubViewport* screen = nullptr;
    combat::GunEffects* effects = nullptr;

    explicit RifleArtWorld(Vector2i size = {240, 160}) {
        file = std::filesystem::temp_directory_path() /
               ("qrv_rifle_art_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".cfg");
        std::filesystem::remove(file);
        settings = std::make_unique<shell::Settings>(file);
        tree.get_root()->as_viewport()->set_size({64, 48});
        screen = tree.get_root()->make_child<SubViewport>("Battle");
        screen->set_size(size);
        screen->set_update_mode(SubViewport::UpdateMode::ALWAYS);
        auto* mud = screen->make_child<ColorRect>();
        mud->set_size({float(size.x), float(size.y)});
        mud->set_color(MUD);
        effects = screen->make_child<combat::GunEffects>();
        effects->silent = true;
    }
    ~RifleArtWorld() { std::filesystem::remove(file); }

    // A fighter with a loadout id (1 scoped Enfield, 5 Enfield, 8 Mauser, 9 scoped Mauser), its
    // rig art on, driven like a peer so the test moves it.
    combat::Runner* fighter(Vector2 at, int loadout = 5) {
        std::unique_ptr<combat::Runner> made = combat::Runner::make();
        made->set_position(at);
        made->set_campaign_role(loadout);
        made->remote.controlled = true;
        combat::Runner* r = screen->add_child(std::move(made));
        r->enable_rig_art();
        return r;
    }

    // The art added where the levels add it (under the art node when mirrored, else under the
    // fighter) and bound to it.
    template <class Art>
    Art* dress(combat::Runner* r, bool directional, bool sidearm = false) {
        Node2D* parent = directional || !r->art ? static_cast<Node2D*>(r) : r->art;
        auto* art = parent->make_child<Art>();
        art->set_name("PortSniper3D");
        art->settings = settings.get();
        if constexpr (requires { art->sidearm; }) art->sidearm = sidearm;
        art->configure(r, directional);
        return art;
    }

    void frames(int n, double delta = 1.0 / 60.0) {
        for (int i = 0; i < n; ++i) tree.process_frame(delta);
    }
};

}  // namespace qrv::test
