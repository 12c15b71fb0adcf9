#pragma once
// A section of barbed wire on its stakes: it blocks walking and routing on the wire layer, slows and
// hurts a fighter wading through it, and only a blast ruins it (bullets pass). A ruined section
// lies flat and lets everyone through; the level hears `passability_changed` and rebuilds its paths.
#include <memory>
#include <string>

#include "engine/core/signal.h"
#include "engine/physics/static_body2d.h"
#include "game/combat/hit_receiver.h"

namespace qrv::battle {

class barbed_wire : public StaticBody2D, public combat::HitReceiver {
  public:
    static constexpr const char* SCENE_1X5 = "props/barbed_wire_1x5";
    static constexpr const char* SCENE_3X5 = "props/barbed_wire_3x5";
    static constexpr const char* GROUP = "wire_barriers";
    static constexpr uint32_t WIRE_LAYER = 64;
    static constexpr const char* PICTURE_1X5 = "assets/qrv/props/barbed_wire_1x5.png";
    static constexpr const char* PICTURE_3X5 = "assets/qrv/props/barbed_wire_3x5.png";
    static constexpr const char* RUINED_1X5 = "assets/qrv/props/barbed_wire_1x5_ruined.png";
    static constexpr const char* RUINED_3X5 = "assets/qrv/props/barbed_wire_3x5_ruined.png";
    // Layout units of one grid cell; a section is `rows` cells deep and 5 long (across the field).
    static constexpr float CELL = 16.0f;
    static constexpr int LENGTH_CELLS = 5;

    // The picture of a section `rows` deep (1 or 3) and where its ground centre sits in it.
    static Vector2i picture_size(int rows);
    static Vector2 picture_origin(int rows);
    // The section's ground outline in world offsets from its position.
    static std::vector<Vector2> outline(int rows);

    barbed_wire();
    ~barbed_wire() override;
    std::string_view get_class() const override { return "barbed_wire"; }

    // A section as its scene places it: "Artwork" and "Footprint"; `rows` 1 or 3.
    static std::unique_ptr<barbed_wire> make(int rows);

    std::string ruined_texture;
    bool destroyed = false;

    Signal<> passability_changed;

    // Blasts take no core radius: any blast reaching the outline ruins the section.
    void receive_blast(Vector2 center, Vector2 blast_scale, float radius,
                       float core_radius = INFINITE_CORE) override;
    // Lies flat and lets everyone through; no event (clients and restored states call it).
    void show_ruined();

    float default_damage() const override { return 0.0f; }
    bool is_destroyed() const override { return destroyed; }

  protected:
    void _enter_tree() override;
    // Bullets do not harm wire.
    void take_hit(float, bool) override {}
};

}  // namespace qrv::battle
