#pragma once
// The zombie attack's payloads on the wire, each described once: the host's snapshot with its
// fighter and zombie rows, the client's input and its supply orders. Every reader tests the kind of
// every value exactly (an integer is no real, and a real no integer), clamps numbers into their
// ranges and gives nothing for a malformed row; the snapshot's reader drops the whole snapshot only
// where its frame is wrong and otherwise leaves out the malformed rows alone.
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/rect2.h"
#include "engine/core/variant.h"
#include "engine/core/vector2.h"
#include "engine/core/vector3.h"
#include "game/shell/core/row_fields.h"

namespace qrv::zombies {

// Far beyond any field: a point past it is no point of the battle.
inline constexpr double WORLD_LIMIT = 1.0e6;

// One fighter as the host sends it. Ten entries from an older host, thirteen with the throw.
struct ZombieFighterRow {
    static constexpr size_t ENTRIES = 13;
    static constexpr size_t SHORT_ENTRIES = 10;
    static constexpr double MAX_HIT_GLOW = 0.17;
    static constexpr double PI = 3.14159265358979323846;

    Vector2 position;
    Vector2 velocity;
    double health = 0.0;
    double down_age = 0.0;
    double hit_glow = 0.0;
    double wanted_yaw = 0.0;
    double raise_weight = 0.0;
    bool trigger_active = false;
    Vector2 aim;
    int64_t shots = 0;
    Variant throw_state;  // (elapsed, facing, stride), read by `throw_figures`
    std::optional<double> grenade_cooldown;
    std::optional<Vector2> throw_target;
    size_t entries = ENTRIES;  // how many the host sent

    // The throw's figures of a whole row whose three throw entries are all sound: elapsed clamped
    // to −1 … 0.9, facing −1 or 1, stride clamped to −1 … 1.
    struct Throw {
        double elapsed = -1.0;
        double facing = 1.0;
        double stride = -1.0;
    };
    std::optional<Throw> throw_figures() const;
    // The fall frame the time since falling shows: min(3, ⌊clamp(age, 0, 1) × 11⌋).
    int fall_frame() const;

    static const shell::RowLayout<ZombieFighterRow> LAYOUT;
    Variant to_variant() const;
    // The row when it is whole (10 or 13 entries, every required entry of its kind); the yaw wrapped
    // into −π … π, the hit glow, the raise weight and the shot count clamped.
    static std::optional<ZombieFighterRow> read(const Variant& row);
};

// One zombie body, keyed by its id in the snapshot.
struct ZombieRow {
    static constexpr size_t ENTRIES = 5;
    static constexpr int64_t HEALTH = 4;
    static constexpr int64_t FRAMES = 23 * 25;  // the atlas's cells

    Vector2 position;
    int64_t health = HEALTH;
    int64_t frame = 0;
    Color tint{1, 1, 1, 1};
    double opacity = 1.0;

    static const shell::RowLayout<ZombieRow> LAYOUT;
    Variant to_variant() const;
    // Health clamped to 0 … 4, the frame to the atlas, the tint's colour to 0 … 2 and its alpha and
    // the opacity to 0 … 1; a tint that is not four finite reals refuses the row.
    static std::optional<ZombieRow> read(const Variant& row);
};

// A client's input: the battle input's seven entries and its view of the field.
struct ZombieInput {
    static constexpr size_t ENTRIES = 8;

    int64_t epoch = 0;
    Vector2 move;  // length at most 1
    Vector2 aim;
    bool fire = false;
    bool tap = false;
    bool grenade = false;
    bool assisted = false;
    Variant view;  // a rectangle, read by `view_rect`

    // The view when it is a rectangle of finite numbers and positive size.
    std::optional<Rect2> view_rect() const;

    static const shell::RowLayout<ZombieInput> LAYOUT;
    Variant to_variant() const;
    static std::optional<ZombieInput> read(const Variant& input);
};

// A client's order to the supply: buy or equip an item, placing a building at a cell.
struct SupplyOrder {
    static constexpr const char* TAG = "zombie_supply";
    static constexpr size_t ENTRIES = 5;
    static constexpr size_t SHORT_ENTRIES = 4;
    static constexpr size_t MAX_TEXT = 16;

    std::string tag;
    std::string action;  // "purchase" or "equip"
    int64_t item = 0;
    Vector2 cell;
    bool turned = false;

    static const shell::RowLayout<SupplyOrder> LAYOUT;
    // [epoch, order] for the request packet.
    Variant to_payload(int64_t epoch) const;
    // The order of a request payload [epoch, order] of the round `epoch`, or nothing (a bare epoch
    // is a restart request, never an order).
    static std::optional<SupplyOrder> read(const Variant& payload, int64_t epoch);
};

// The host's snapshot as a client takes it.
struct ZombieSnapshot {
    static constexpr size_t MAX_ZOMBIES = 120;
    static constexpr size_t MAX_AUDIO = 48;
    static constexpr size_t MAX_REPORTS = 48;
    static constexpr double MIN_GAIN = -45.0;
    static constexpr double MAX_GAIN = 0.0;
    static constexpr double MIN_PITCH = 1.0;
    static constexpr double MAX_PITCH = 1.05;

    struct Audio {
        std::string path;
        Vector2 at;
        double gain_db = 0.0;  // clamped to −45 … 0
    };
    struct Report {
        int64_t seat = 0;
        int64_t weapon = 0;
        Vector2 at;
        double pitch = 1.0;  // clamped to 1 … 1.05
    };
    struct Headshot {
        int64_t count = 0;
        Vector2 at;
    };
    struct Impact {
        int64_t count = 0;
        Vector2 at;
        Vector2 direction;  // at most unit length
    };

    int64_t epoch = 0;
    int64_t wave = 1;
    double elapsed = 0.0;
    // By seat; none where the host's row was malformed.
    std::vector<std::optional<ZombieFighterRow>> fighters;
    // The sound rows only: a malformed id or row is left out.
    std::map<int64_t, ZombieRow> zombies;
    Variant supply;   // the supply record, read by its own reader
    Variant effects;  // the effects record, read by its own reader
    std::vector<Audio> audio;
    std::vector<Report> reports;
    // By seat; none where malformed. Empty when the entry is not one per fighter.
    std::vector<std::optional<Headshot>> headshots;
    std::optional<Impact> impact;
    bool finished = false;

    // The host's dictionary. Zombies beyond MAX_ZOMBIES and rows beyond the audio and report caps
    // are left out, so a snapshot written here is always one a client takes.
    Variant to_variant() const;
    // The snapshot of the round `epoch` for a client with `fighter_count` fighters, or nothing when
    // its frame is wrong: not a dictionary, another epoch, "fighters" not exactly one per fighter,
    // "zombies" not a dictionary of at most MAX_ZOMBIES, "wave" not an integer ≥ 1, "elapsed" not a
    // finite real ≥ 0. Report rows must name a seat below `fighter_count` and a weapon that fires.
    static std::optional<ZombieSnapshot> read(const Variant& value, int64_t epoch, size_t fighter_count);
};

}  // namespace qrv::zombies
