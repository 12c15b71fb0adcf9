#pragma once
// The model soldiers as glTF: the soldier model with its rifle clips and props, the three
// hand-made catalogue bodies with their headgear and hair shapes, and the Lewis gun. Low-poly,
// flat-shaded, in the palette of the pictures.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace qrv::forge {

class SoldierModels {
  public:
    SoldierModels() = delete;

    static constexpr const char* SOLDIER = "assets/dev/british_trail/british_trail.glb";
    static constexpr const char* BRITISH_BODY = "assets/dev/british_trail/handmade/british_handmade.glb";
    static constexpr const char* GERMAN_BODY = "assets/dev/british_trail/handmade/german_handmade.glb";
    static constexpr const char* RUSSIAN_BODY = "assets/dev/british_trail/handmade/russian_handmade.glb";
    static constexpr const char* LEWIS = "assets/dev/infantry/campaign_lewis.glb";
    static constexpr const char* COLT = "assets/dev/british_trail/british_colt.glb";
    static constexpr const char* ARSENAL = "assets/dev/british_trail/zombie_arsenal.glb";

    enum class Nation : uint8_t { BRITISH, GERMAN, RUSSIAN };
    // The body triangle counts of the catalogue.
    static int body_triangles(Nation nation);

    // Every model file by content path.
    static std::map<std::string, std::vector<uint8_t>> all();
    static std::vector<uint8_t> soldier();
    static std::vector<uint8_t> body(Nation nation);
    static std::vector<uint8_t> lewis();
    static std::vector<uint8_t> colt();
    static std::vector<uint8_t> arsenal();
    // The clips of the soldier model with their lengths (seconds).
    static const std::vector<std::pair<std::string, double>>& clips();
    // The pistol clips (in the Colt model, and in the soldier and arsenal models too).
    static const std::vector<std::pair<std::string, double>>& colt_clips();
    // The arsenal's weapon-family clips.
    static const std::vector<std::pair<std::string, double>>& arsenal_clips_list();
};

}  // namespace qrv::forge
