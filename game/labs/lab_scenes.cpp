#include "game/labs/lab_scenes.h"

#include <array>
#include <memory>
#include <string>
#include <utility>

#include "engine/scene/scene_registry.h"
#include "game/labs/animation_lab.h"
#include "game/labs/benchmark.h"
#include "game/labs/qrv_march_demo.h"
#include "game/labs/sandbox.h"
#include "game/labs/weapon_lab.h"
#include "game/shell/placeholder_scene.h"
#include "game/zombies/flanders_style_lab.h"

namespace qrv::labs {

namespace {

// The labs still to come, each with the page its way back leads to (empty: the main menu).
constexpr std::array<std::pair<std::string_view, std::string_view>, 1> STAND_INS = {{
    {sandbox::ANIMATION_TRAIL, sandbox::CLASSICS},
}};

}  // namespace

void register_lab_scenes(SceneRegistry& registry) {
    registry.set_scene(sandbox::SCENE_ID, [](Game&) -> std::unique_ptr<Node> { return sandbox::make_scene(false); });
    registry.set_scene(sandbox::CLASSICS, [](Game&) -> std::unique_ptr<Node> { return sandbox::make_scene(true); });
    registry.set_scene(WeaponLab::SCENE_ID, [](Game&) -> std::unique_ptr<Node> { return std::make_unique<WeaponLab>(); });
    registry.set_scene(AnimationLab::SCENE_ID,
                       [](Game&) -> std::unique_ptr<Node> { return std::make_unique<AnimationLab>(); });
    registry.set_scene(Benchmark::SCENE_ID, [](Game&) -> std::unique_ptr<Node> { return std::make_unique<Benchmark>(); });
    qrv_march_demo::register_scene(registry);
    zombies::flanders_style_lab::register_scenes(registry);
    for (const auto& [id, back] : STAND_INS) {
        // A lab built meanwhile keeps its own scene.
        if (registry.has_scene(id)) continue;
        std::string scene(id), way_back(back);
        registry.register_scene(id, [scene, way_back](Game&) -> std::unique_ptr<Node> {
            auto stand_in = std::make_unique<shell::PlaceholderScene>(scene, shell::PlaceholderScene::Kind::SCREEN);
            stand_in->back_scene = way_back;
            return stand_in;
        });
    }
}

}  // namespace qrv::labs
