#pragma once
// The light every surface gets whatever its facing: a colour times an energy.
#include <memory>

#include "engine/core/color.h"

namespace qrv {

struct Environment3D {
    Color ambient_light_color{0, 0, 0, 1};
    float ambient_light_energy = 1.0f;
    static std::shared_ptr<Environment3D> create(Color color = {0, 0, 0, 1}, float energy = 1.0f) {
        auto e = std::make_shared<Environment3D>();
        e->ambient_light_color = color;
        e->ambient_light_energy = energy;
        return e;
    }
};

}  // namespace qrv
