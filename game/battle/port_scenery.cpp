/*
 * Turns a table of the port's pictures into props, each a Node2D with an optional shadow sprite
 * under an artwork sprite, both added through PropParts::add_picture. The table is indexed by
 * Kind, so picture, make and register_scenes all depend on its order. A factory registered here
 * calls make when its scene is instantiated.
 */
#include "game/battle/port_scenery.h"

#include <array>

#include "engine/render/node2d.h"
#include "engine/render/sprite2d.h"
#include "engine/scene/scene_registry.h"
#include "game/battle/prop_parts.h"

namespace qrv::battle {

namespace {

// Entry order must match the Kind enumerators: picture() indexes with the enum value and
// register_scenes casts the index back. TIMBER_SHED is 9, hence the last entry, which shares the
// plain shed's name and shadow.
constexpr std::array<PortScenery::Picture, 10> PICTURES{{
    {"props/shed", "Shed", "assets/qrv/props/port/shed.png", {120.0f, 256.0f}, "assets/qrv/props/port/shed_shadow.png",
     {128.0f, 100.0f}},
    {"props/loading_crane", "LoadingCrane", "assets/qrv/props/port/loading_crane.png", {136.0f, 222.0f},
     "assets/qrv/props/port/loading_crane_shadow.png", {56.0f, 40.0f}},
    {"props/palm", "Palm", "assets/qrv/props/port/palm.png", {60.0f, 190.0f}, "assets/qrv/props/port/palm_shadow.png",
     {24.0f, 12.0f}},
    {"props/rails", "Rails", "assets/qrv/props/port/rails.png", {76.0f, 48.0f}, nullptr, {}},
    {"props/fuel_platform", "FuelPlatform", "assets/qrv/props/port/fuel_platform.png", {160.0f, 186.0f},
     "assets/qrv/props/port/fuel_platform_shadow.png", {168.0f, 116.0f}},
    {"props/freight_wagon", "FreightWagon", "assets/qrv/props/port/freight_wagon.png", {104.0f, 128.0f},
     "assets/qrv/props/port/freight_wagon_shadow.png", {112.0f, 64.0f}},
    {"props/bollard", "Bollard", "assets/qrv/props/port/bollard.png", {8.0f, 17.0f}, nullptr, {}},
    {"props/cargo", "Cargo", "assets/qrv/props/port/cargo.png", {44.0f, 62.0f}, "assets/qrv/props/port/cargo_shadow.png",
     {48.0f, 28.0f}},
    {"props/boat", "Boat", "assets/qrv/props/port/boat.png", {48.0f, 34.0f}, "assets/qrv/props/port/boat_shadow.png",
     {48.0f, 24.0f}},
    {"props/shed_timber", "Shed", "assets/qrv/props/port/shed_timber.png", {120.0f, 256.0f},
     "assets/qrv/props/port/shed_shadow.png", {128.0f, 100.0f}},
}};

}  // namespace

const PortScenery::Picture& PortScenery::picture(Kind kind) {
    return PICTURES[size_t(kind)];
}

std::unique_ptr<Node2D> PortScenery::make(Kind kind) {
    const Picture& p = picture(kind);
    auto prop = std::make_unique<Node2D>(p.name);
    // Rails and bollards have a null shadow and get no ContactShadow child.
    if (p.shadow) {
        Sprite2D* shadow = PropParts::add_picture(*prop, "ContactShadow", p.shadow, p.shadow_origin);
        // Relative to the prop, so the shadow stays one step below it whatever z the prop is
        // given.
        shadow->set_z_index(-1);
        shadow->set_z_as_relative(true);
    }
    PropParts::add_picture(*prop, "Artwork", p.artwork, p.origin);
    return prop;
}

void PortScenery::register_scenes(SceneRegistry& registry) {
    for (size_t i = 0; i < PICTURES.size(); ++i) {
        const Kind kind = Kind(i);
        // The kind is captured by value because the factory runs after the loop has ended.
        registry.set_scene(PICTURES[i].scene, [kind](Game&) -> std::unique_ptr<Node> { return make(kind); });
    }
}

}  // namespace qrv::battle
