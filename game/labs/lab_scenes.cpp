/*
 * Fills the scene registry with one factory per lab scene id. Registering builds no lab: a factory
 * makes its scene when it is called, and none of those here uses the Game it is given. The march
 * demo and the zombie style lab register themselves through their own functions.
 */
#include "game/labs/lab_scenes.h"

#include <array>
#include <memory>
#include <string>
#include <utility>

#include "engine/scene/scene_registry.h"
#include "game/labs/animation_lab.h"
#include "game/labs/animation_trail.h"
#include "game/labs/benchmark.h"
#include "game/labs/qrv_march_demo.h"
#include "game/labs/sandbox.h"
#include "game/labs/weapon_lab.h"
#include "game/zombies/flanders_style_lab.h"

namespace qrv::labs {

void register_lab_scenes(SceneRegistry& registry) {
    // One builder serves two ids, and its flag picks the page. The stated return type gives the
    // factories one signature whatever node class they make.
    registry.set_scene(sandbox::SCENE_ID, [](Game&) -> std::unique_ptr<Node> { return sandbox::make_scene(false); });
    registry.set_scene(sandbox::CLASSICS, [](Game&) -> std::unique_ptr<Node> { return sandbox::make_scene(true); });
    registry.set_scene(WeaponLab::SCENE_ID, [](Game&) -> std::unique_ptr<Node> { return std::make_unique<WeaponLab>(); });
    registry.set_scene(AnimationLab::SCENE_ID,
                       [](Game&) -> std::unique_ptr<Node> { return std::make_unique<AnimationLab>(); });
    registry.set_scene(Benchmark::SCENE_ID, [](Game&) -> std::unique_ptr<Node> { return std::make_unique<Benchmark>(); });
    registry.set_scene(AnimationTrail::SCENE_ID,
                       [](Game&) -> std::unique_ptr<Node> { return AnimationTrail::make(); });
    qrv_march_demo::register_scene(registry);
    zombies::flanders_style_lab::register_scenes(registry);
}

}  // namespace qrv::labs
