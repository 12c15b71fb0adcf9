#pragma once
// The hand-made soldier bodies a model soldier can wear, with their titles and triangle counts.
#include <array>
#include <cstdint>
#include <string_view>

namespace qrv::models {

class ModelCatalog {
  public:
    enum class Model : int64_t { BRITISH = 0, GERMAN = 1, RUSSIAN = 2 };
    using enum Model;
    static constexpr int64_t COUNT = 3;

    static constexpr std::array<std::string_view, COUNT> TITLES = {"PS1 · Британец", "PS1 · Немец",
                                                                   "PS1 · Русский"};
    static constexpr std::array<std::string_view, COUNT> BODIES = {
        "assets/dev/british_trail/handmade/british_handmade.glb",
        "assets/dev/british_trail/handmade/german_handmade.glb",
        "assets/dev/british_trail/handmade/russian_handmade.glb"};
    static constexpr std::array<int64_t, COUNT> BODY_TRIANGLES = {1700, 2020, 2014};

    // Names every body asset carries.
    static constexpr std::string_view BODY_MESH = "Body";
    static constexpr std::string_view CAP_HAIR = "CapHair";
    static constexpr std::string_view HELMET_HAIR = "HelmetHair";
    static constexpr std::string_view CAP_MESH = "ServiceCap";
    static constexpr std::string_view HELMET_MESH = "Helmet";
    static constexpr std::string_view PICKELHAUBE_MESH = "Pickelhaube";

    ModelCatalog() = delete;

    static bool is_model(int64_t value) { return value >= 0 && value < COUNT; }
    // The caption of a headgear choice (the settings' `Headgear`) on a body.
    static std::string_view headgear_title(Model body, int64_t choice);
    // The body's helmet mesh name.
    static std::string_view helmet_mesh(Model body);
};

}  // namespace qrv::models
