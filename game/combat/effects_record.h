#pragma once
// The effects record: the visible state of a battle's GunEffects as plain rows, written by the
// host and rebuilt by every client 20 times a second. Rows are fixed-layout arrays; points are
// float32 pairs in world pixels, reals 64-bit, times in seconds. What a peer sends is read entry by
// entry: an entry of the wrong kind or not finite keeps its default, and what is taken is clamped
// to what the game itself could have made, so no record can divide by zero, stall a client or grow
// its lists without bound. Never instantiated.
#include <array>
#include <initializer_list>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "engine/core/rect2.h"
#include "engine/core/variant.h"
#include "game/combat/arc_shot.h"
#include "game/combat/effect_parts.h"
#include "game/combat/round.h"

namespace qrv::combat {

class EffectsRecord {
  public:
    EffectsRecord() = delete;

    static constexpr size_t MAX_ROWS = 512;  // per list
    // How far outside the effects' world bounds a record's point may lie.
    static constexpr float POINT_MARGIN = 512.0f;
    static constexpr float MIN_TIME = 0.001f;  // travel and flight times, lives
    static constexpr float MAX_TIME = 60.0f;   // every age, life and flight
    static constexpr float MAX_SPEED = 4000.0f;  // px/s, drifts
    static constexpr float MAX_EXPLOSION_SIZE = 512.0f;
    static constexpr float MAX_PUFF_SIZE = 160.0f;
    static constexpr float MAX_CASE_HEIGHT = 256.0f;

    struct Fields {
        std::string_view key;
        std::span<const std::string_view> names;
    };
    static constexpr std::string_view ROUND_FIELDS[] = {"origin", "end",    "direction", "travel_time", "age",
                                                        "impact", "impact_spawned", "rifle", "swept", "sniper"};
    static constexpr std::string_view ARC_FIELDS[] = {"origin", "landing", "flight_time", "age"};
    static constexpr std::string_view PULSE_FIELDS[] = {"landing", "age"};
    static constexpr std::string_view FLASH_FIELDS[] = {"origin", "age"};
    static constexpr std::string_view EXPLOSION_FIELDS[] = {"center", "size", "age"};
    static constexpr std::string_view PUFF_FIELDS[] = {"origin", "drift", "life", "size", "phase", "age", "dust"};
    static constexpr std::string_view CASE_FIELDS[] = {"ground", "height", "angle", "age"};
    // The row lists in record order, with the fields of their rows.
    static constexpr std::array<Fields, 10> VISUAL_FIELDS = {{
        {"rounds", ROUND_FIELDS},
        {"shells", ARC_FIELDS},
        {"mortar_rounds", ARC_FIELDS},
        {"grenades", ARC_FIELDS},
        {"medkit_throws", ARC_FIELDS},
        {"medkit_pulses", PULSE_FIELDS},
        {"mortar_flashes", FLASH_FIELDS},
        {"explosions", EXPLOSION_FIELDS},
        {"smoke", PUFF_FIELDS},
        {"cases", CASE_FIELDS},
    }};

    // Everything a record shows but the blast marks, which their own rows carry.
    struct Lists {
        std::vector<std::shared_ptr<Round>> rounds;
        std::vector<std::shared_ptr<ArcShot>> shells;
        std::vector<std::shared_ptr<ArcShot>> mortar_rounds;
        std::vector<std::shared_ptr<ArcShot>> grenades;
        std::vector<std::shared_ptr<ArcShot>> medkit_throws;
        std::vector<std::shared_ptr<ArcShot>> medkit_pulses;
        std::vector<MortarFlash> mortar_flashes;
        std::vector<Explosion> explosions;
        std::vector<Puff> smoke;
        std::vector<Casing> cases;
    };

    // Where a record is written to, list by list in record order: a Dictionary (`write`), or the
    // wire's bytes as the rows are made (the battle snapshot's writer).
    class Sink {
      public:
        virtual ~Sink() = default;
        // The next list of the record (or of the map begun last).
        virtual void list(std::string_view key) = 0;
        // A row of the current list: an array of these entries.
        virtual void row(std::initializer_list<Variant> entries) = 0;
        // A row of the current list that is one value.
        virtual void value(const Variant& entry) = 0;
        // A map of lists within the record, up to `end_map`.
        virtual void map(std::string_view key) = 0;
        virtual void end_map() = 0;
    };

    // The record of `lists`, with the blast marks' rows as given.
    static Dictionary write(const Lists& lists, Array blast_marks);
    static void write(const Lists& lists, const Array& blast_marks, Sink& out);
    // The lists a peer's record describes; points are kept inside `bounds` grown by POINT_MARGIN.
    static Lists read(const Dictionary& record, Rect2 bounds);
};

}  // namespace qrv::combat
