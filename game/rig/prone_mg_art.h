#pragma once
// Two art patches for the lying machine gunner: a shoulder cloth cut from the British prone Lewis
// sheet, and a replacement far forearm (the whole atlas forearm with its glove).
#include <array>
#include <string_view>

#include "engine/core/rect2.h"
#include "engine/render/image.h"

namespace qrv {
class Sprite2D;
}

namespace qrv::rig {

class Rig;

class ProneMGArt {
  public:
    ProneMGArt() = delete;

    static constexpr Rect2i SHOULDER_REGION{55, 81, 18, 11};
    static constexpr std::array<Vector2, 9> SHOULDER_OUTLINE = {
        {{55, 82}, {60, 81}, {64, 83}, {70, 84}, {73, 85}, {71, 89}, {69, 92}, {58, 92}, {55, 90}}};
    static constexpr int CLOTH_DEPTH = 4;
    static constexpr std::string_view FOREARM_NAME = "ProneSupportForearm";
    static constexpr Rect2 FOREARM_REGION{78, 124, 12, 8};
    static constexpr Vector2 FOREARM_CORNER{-4, -3};
    static constexpr int FOREARM_DEPTH = 4;
    // The far forearm's sprites the replacement hid, kept on the replacement.
    static constexpr std::string_view HIDDEN_META = "prone_mg_hidden_sprites";

    // The cloth of the prone Lewis sheet's first frame inside the shoulder outline.
    static Image shoulder_cloth(const Image& sheet);
    // Pins the cloth to the spine at the first prone fire pose; removed with Parts::remove_piece.
    static Sprite2D* attach(Rig& rig);
    // Hides the far forearm's visible sprites and adds the replacement; null without a rig.
    static Sprite2D* attach_forearm(Rig& rig);
    // Frees the replacement and shows again exactly the sprites it hid.
    static void detach_forearm(Sprite2D* sprite);
};

}  // namespace qrv::rig
