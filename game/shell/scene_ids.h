#pragma once
// The ids of the screens and gameplay scenes that the session and the menus open, kept as text
// (the registry maps each to the code that builds it). A gameplay scene is opened inside a
// pixel-camera frame: the frame of the same base name under FRAME_FOLDER, which hosts it.
#include <array>
#include <optional>
#include <string_view>

namespace qrv::shell::scene_ids {

// Screens.
inline constexpr std::string_view BOOT = "dev/boot";
inline constexpr std::string_view MENU = "coop/menu";
inline constexpr std::string_view SANDBOX = "dev/sandbox";
inline constexpr std::string_view TRIAL_MENU = "dev/field_tests/menu";
inline constexpr std::string_view RTS = "dev/rts/rts";

// Campaign and PvP levels.
inline constexpr std::string_view DEPOT_ENTRY = "scenes/depot_entry";
inline constexpr std::string_view PORT_INFANTRY = "scenes/port_infantry";
inline constexpr std::string_view FLANDERS_BATTLE = "scenes/flanders_battle";
inline constexpr std::string_view FLANDERS_INFANTRY = "scenes/flanders_infantry";
inline constexpr std::string_view PVP_ARENA = "scenes/pvp_arena";

// Trials, the Flanders modes, the zombie attack and the shading lab.
inline constexpr std::string_view FIELD_BATTLE = "dev/field_tests/battle";
inline constexpr std::string_view REAR_LIFE = "dev/flanders/fields";
inline constexpr std::string_view ARTILLERY_LANDSCAPE = "dev/flanders/artillery_landscape";
inline constexpr std::string_view ZOMBIE_ATTACK = "dev/british_trail/zombie_attack";
inline constexpr std::string_view FLANDERS_STYLE_LAB = "dev/british_trail/flanders_style_lab";

// Pixel-camera frames live here, one per gameplay scene, under the hosted scene's base name.
inline constexpr std::string_view FRAME_FOLDER = "dev/pixel_camera";

// Every scene a frame can host, in the order of the frames' table.
inline constexpr std::array<std::string_view, 10> GAMEPLAY = {
    DEPOT_ENTRY, FLANDERS_BATTLE, PORT_INFANTRY,       FLANDERS_INFANTRY, FIELD_BATTLE,
    REAR_LIFE,   ZOMBIE_ATTACK,   ARTILLERY_LANDSCAPE, PVP_ARENA,         FLANDERS_STYLE_LAB,
};

// Screens that are opened by a plain scene change.
inline constexpr std::array<std::string_view, 4> SCREENS = {MENU, SANDBOX, TRIAL_MENU, RTS};

// The last part of an id ("dev/pixel_camera/battle" -> "battle").
constexpr std::string_view base_name(std::string_view id) {
    size_t slash = id.rfind('/');
    return slash == std::string_view::npos ? id : id.substr(slash + 1);
}

// The gameplay scene whose base name is `name` (a frame's name), if any.
constexpr std::optional<std::string_view> hosted_by_frame(std::string_view name) {
    for (std::string_view id : GAMEPLAY) {
        if (base_name(id) == name) return id;
    }
    return std::nullopt;
}

}  // namespace qrv::shell::scene_ids
