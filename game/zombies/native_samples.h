#pragma once
// The shading lab's native-pixel samples: three densities (screen pixels per texel), each with three
// prepared pictures of the compared objects (the flat-art soldier, the sandbags, the crates) and
// where each is drawn from its object. The forge paints the pictures from the same table.
#include <array>
#include <string>
#include <string_view>

#include "engine/core/vector2.h"

namespace qrv::zombies {

class NativeSamples {
  public:
    NativeSamples() = delete;

    static constexpr std::string_view FOLDER = "assets/dev/native_compare/";
    static constexpr int ITEMS = 3;  // soldier, sandbags, crates

    struct Picture {
        std::string_view file;
        Vector2 offset;  // top left corner from the compared object's position, screen pixels
    };
    struct Density {
        double step;
        std::array<Picture, ITEMS> pictures;
    };
    static constexpr std::array<Density, 3> SAMPLES = {{
        {1.0,
         {{{"native_soldier_0.png", {-24.0f, -60.0f}},
           {"native_sandbags_0.png", {-40.0f, -46.0f}},
           {"native_crates_0.png", {-38.0f, -72.0f}}}}},
        {1.55,
         {{{"native_soldier_1.png", {-23.25f, -60.45f}},
           {"native_sandbags_1.png", {-40.3f, -46.5f}},
           {"native_crates_1.png", {-37.2f, -72.85f}}}}},
        {2.0,
         {{{"native_soldier_2.png", {-24.0f, -60.0f}},
           {"native_sandbags_2.png", {-40.0f, -46.0f}},
           {"native_crates_2.png", {-38.0f, -72.0f}}}}},
    }};
    // The screen box each picture covers from its offset, by item: it holds the object's picture.
    static constexpr std::array<Vector2, ITEMS> COVERED = {{{48.0f, 66.0f}, {80.0f, 56.0f}, {76.0f, 82.0f}}};

    // The content path of a picture.
    static std::string path(int density, int item) {
        return std::string(FOLDER) + std::string(SAMPLES[size_t(density)].pictures[size_t(item)].file);
    }
};

}  // namespace qrv::zombies
