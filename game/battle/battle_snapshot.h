#pragma once
// The host's complete picture of a campaign or PvP battle, as the rows the replication node sends
// 20 times a second: pose rows of every fighter, enemy, crew and reserve, the machine guns, the
// tank, the changed props, the medkit pickups, the effects, the sounds, the end of the battle and
// the respawn clocks. This class holds the record's limits and its readers: what a client takes
// from a peer's record is read here into plain rows, every entry checked for kind, range and
// finiteness, before anything in the scene is touched. It also trims a record to a frame size.
// Never instantiated; the replication node writes and applies the rows.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/color.h"
#include "engine/core/variant.h"
#include "engine/core/vector2.h"
#include "engine/core/vector3.h"
#include "game/shell/core/row_fields.h"

namespace qrv::battle {

class BattleSnapshot {
  public:
    BattleSnapshot() = delete;

    // ---- Limits shared by the writer and the reader ----
    static constexpr size_t MAX_ENEMIES = 512;
    static constexpr size_t MAX_INFANTRY = 515;
    static constexpr size_t MAX_AUDIO = 48;
    static constexpr size_t MAX_DROPS = 128;
    static constexpr size_t MAX_PVP_DROPS = 1024;
    static constexpr size_t MAX_RESERVES = 32;
    static constexpr size_t MAX_RESERVE_LABEL = 18;
    static constexpr size_t MAX_END_TEXT = 80;  // characters
    static constexpr int MAX_SPRITE_FRAMES = 8;
    static constexpr int MAX_LIVES = 3;
    static constexpr float MAX_RESPAWN_TIME = 5.0f;
    static constexpr int TANK_HEALTH = 100;
    static constexpr float FIGHTER_THROW_TIME = 0.9f;
    static constexpr float SQUADMATE_THROW_TIME = 0.72f;
    static constexpr float MIN_GAIN_DB = -45.0f;
    static constexpr float MAX_GAIN_DB = 0.0f;
    static constexpr float SNAP_DISTANCE = 180.0f;
    // A barracks' standard full health: one at or above it sends no terrain row.
    static constexpr int BARRACKS_HEALTH = 25;
    // Names and paths a host may send: identifiers and asset paths of bounded length.
    static constexpr size_t MAX_NAME = 64;
    static constexpr size_t MAX_ASSET_PATH = 160;
    // Art scales a replica may take: a facing sign and a size that neither collapses nor explodes.
    static constexpr float MIN_ART_SCALE = 0.05f;
    static constexpr float MAX_ART_SCALE = 8.0f;
    // Offsets of art and sprite within their actor, and tints (lit tints go above 1).
    static constexpr float MAX_ART_OFFSET = 512.0f;
    static constexpr float MAX_TINT = 4.0f;
    static constexpr float MAX_WORLD = 1.0e6f;  // positions and gun zones
    static constexpr size_t POSE_ENTRIES = 12;

    // ---- Rows ----
    // Each row's entries, in wire order, are its LAYOUT (battle_snapshot.cpp): the writer and the
    // checked reader both follow it.
    struct PoseRow {
        Vector2 position;
        double health = 0.0;
        bool downed = false;
        Vector2 art_scale{1.0f, 1.0f};
        Color art_tint{1, 1, 1, 1};
        Vector2 art_offset;
        std::string texture;  // as sent; the client checks it before loading
        int64_t frame_count = 1;
        int64_t frame = 0;
        Color sprite_tint{1, 1, 1, 1};
        Vector2 sprite_offset;
        Color shadow_tint{1, 1, 1, 1};

        static const shell::RowLayout<PoseRow> LAYOUT;
        Array to_array() const;
        void encode_into(std::vector<uint8_t>& out) const;
        // Nothing unless an array of 12 of the right kinds, every number finite, the scale not
        // degenerate, tints and offsets within bounds.
        static std::optional<PoseRow> read(const Variant& value);
    };

    struct GunRow {
        int64_t burst_left = 0;
        double fire_delay = 0.0;
        double aim_angle = 0.0;
        Vector2 zone_origin;

        static const shell::RowLayout<GunRow> LAYOUT;
        Array to_array() const;
        static std::optional<GunRow> read(const Variant& value);
    };

    struct ThrowRow {
        double elapsed = -1.0;
        bool underfoot = false;
        double stride = -1.0;
        bool has_stride = false;  // a 3D row; a 2D row ends with no stride
    };

    struct TankRow {
        int64_t health = TANK_HEALTH;
        bool destroyed = false;
        std::optional<Vector2> art_offset;
        bool mirrored = false;
        std::optional<Color> art_tint;
        Variant gun;  // read by the gun's own reader
        std::optional<double> attack_progress;
        bool next_attack_is_salvo = false;
        bool under_attack = false;
        bool full = false;  // read from 9 entries: the attack state above came across

        // Hosts of old sent only the first 6 entries.
        static const shell::RowLayout<TankRow> LAYOUT;
        Array to_array() const;
        // Nothing unless an array of 6 or 9 whose first entry is an integer.
        static std::optional<TankRow> read(const Variant& value);
    };

    struct AudioRow {
        std::string path;
        Vector2 at;
        double gain_db = 0.0;  // clamped into [MIN_GAIN_DB, MAX_GAIN_DB] as read

        static const shell::RowLayout<AudioRow> LAYOUT;
    };

    struct TerrainRow {
        int64_t index = 0;
        int64_t value = 0;

        static const shell::RowLayout<TerrainRow> LAYOUT;
    };

    struct ResultRow {
        bool stage_cleared = false;
        std::string title;   // cut to MAX_END_TEXT characters
        std::string button;  // likewise
    };

    struct RespawnEntry {
        size_t seat = 0;
        int lives = 0;
        float time = 0.0f;
    };

    struct ReserveRow {
        std::string label;
        int team = 0;
        Variant pose;  // an array of 12 whose first entry is a finite point
        Vector2 position;
    };

    // What a client's scene must match for a record to apply at all.
    struct Shape {
        size_t fighters = 0;
        size_t crews = 0;
        bool pvp = false;
        // A campaign root without a tank takes a record without a tank row.
        bool has_tank = true;
    };

    // False when the whole record must be dropped: fighters or crews that do not match the scene,
    // or (outside PvP) enemies or a tank row malformed or too many.
    static bool matches(const Dictionary& state, const Shape& shape);

    // The throw row of each seat: when the list is not as long as the seats, every seat's is
    // (-1, 0), which ends a shown throw; an entry that is not a finite 2D or 3D vector gives none.
    static std::vector<std::optional<ThrowRow>> throw_rows(const Variant& value, size_t seats);
    // The stride of an unarmed fighter: a finite real with 0 ≤ stride < 3.
    static std::optional<double> unarmed_stride(const Variant& value);
    static std::optional<Vector2> tracking(const Variant& value);

    static std::vector<AudioRow> audio_rows(const Variant& value);
    // Nothing when not an array or longer than the props; otherwise the well-formed rows.
    static std::optional<std::vector<TerrainRow>> terrain_rows(const Variant& value, size_t props);
    // Nothing when not a dictionary or over the limit; otherwise every pickup by valid name, with
    // its position when that is a finite point.
    static std::optional<std::vector<std::pair<std::string, std::optional<Vector2>>>> drop_rows(const Variant& value,
                                                                                               bool pvp);
    static std::optional<ResultRow> result_row(const Variant& value);
    static std::optional<std::vector<RespawnEntry>> respawn_rows(const Variant& value, size_t seats);
    static std::optional<std::vector<ReserveRow>> reserve_rows(const Variant& value);
    // The enemy rows by valid name (not yet read); nothing when not a dictionary of at most 512.
    static std::optional<std::vector<std::pair<std::string, const Variant*>>> enemy_rows(const Dictionary& rows);
    // Nothing when not a dictionary of at most 515 entries.
    static const Dictionary* infantry_rows(const Variant& value);

    // A text or a name, as text.
    static std::optional<std::string> key_text(const Variant& key);
    // A name a host may give a replica: an identifier of at most MAX_NAME characters.
    static bool valid_name(std::string_view name);
    // A text cut to `limit` characters (never inside a character; malformed bytes dropped).
    static std::string cut_text(std::string_view text, size_t limit);
    // The asset path in the only form accepted: '/'-separated plain segments, no scheme but the
    // asset store's own optional "res://", no empty segment nor one of dots alone, no backslash, under
    // "assets/qrv/<folder>/" and ending in `suffix`. Nothing for any other path.
    static std::optional<std::string> canonical_asset(std::string_view path, std::string_view folder,
                                                      std::string_view suffix);

    // ---- Fitting a record into a frame ----
    struct Cut {
        std::string list;  // "enemies", "effects/cases", ...
        size_t rows = 0;   // rows dropped
    };
    struct TrimReport {
        size_t bytes_before = 0;
        size_t bytes_after = 0;
        std::vector<Cut> cuts;
        bool fits = true;
    };
    // The lists that may lose rows, lowest priority first: the effects' casings and smoke go long
    // before the enemies.
    static const std::vector<std::string>& trim_order();
    // Keeps the newest `max_rows` rows of every effects list (and of the lists beside them).
    static void cap_effects(Dictionary& effects, size_t max_rows);
    // Drops rows (oldest first; for enemies, fallen ones first) from the lists of `trim_order` until
    // the encoded record is at most `budget` bytes. `fits` is false when it still is not. The host
    // trims its SnapshotRecord by this rule from the sizes it wrote; this form works on any record.
    static TrimReport trim(Dictionary& state, size_t budget);
};

}  // namespace qrv::battle
