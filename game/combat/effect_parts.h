#pragma once
// The plain parts of the battle effects that the effects record carries besides rounds and arcs:
// mortar flashes, explosion flashes, smoke puffs and cartridge cases. Data only, so the record can
// be read and checked without the renderer.
#include "engine/core/vector2.h"

namespace qrv::combat {

struct MortarFlash {
    Vector2 origin;
    float age = 0.0f;
};

struct Explosion {
    static constexpr float FRAME_TIME = 0.1f;
    static constexpr float HEAVY_FRAME_TIME = 0.15f;  // the heavy blast's slower flash
    Vector2 center;
    float size = 0.0f;
    float age = 0.0f;
    float frame_time = FRAME_TIME;
};

// One smoke or dust puff; its centre is origin + drift × age.
struct Puff {
    Vector2 origin;
    Vector2 drift;  // px/s
    float life = 0.0f;
    float size = 0.0f;   // final radius
    float phase = 0.0f;  // wobbles the outline
    float age = 0.0f;
    bool dust = false;  // earth-coloured
};

// One ejected cartridge case above its ground point.
struct Casing {
    Vector2 ground;
    Vector2 drift;  // ground movement, px/s
    float height = 26.0f;
    float up_speed = 85.0f;  // px/s, up positive
    float angle = 0.0f;
    float spin = 0.0f;  // rad/s
    float age = 0.0f;
    int bounces = 0;
    float visual_scale = 1.0f;  // of its art and of its gravity
};

}  // namespace qrv::combat
