#pragma once
// An animation of the fifteen bones: two value tracks per joint in joint order (the bone's position,
// then its turn in degrees), each addressed by the bone's path from the rig with ":position" or
// ":rotation_degrees".
//
// Evaluation at time t: only keys at or before the length count; one such key holds at every time.
// LINEAR blends between the key at or before t and the next one (turns as plain numbers, never
// along the shorter arc); before the first key the first value holds, after the last the last,
// except that a looping clip blends from the last key toward the first placed one length later.
// NEAREST gives the key at or before t (the first before it). A looping clip wraps t into its length.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/variant.h"

namespace qrv::rig {

struct RigClip {
    enum class LoopMode : uint8_t { NONE, LINEAR };
    enum class Interpolation : uint8_t { NEAREST, LINEAR };
    enum class UpdateMode : uint8_t { CONTINUOUS, DISCRETE };
    enum class TrackKind : uint8_t { VALUE };

    // The editors' snapping step; clips leave it at this.
    static constexpr double DEFAULT_STEP = 1.0 / 30.0;

    struct Key {
        double time = 0.0;
        Variant value;
        double transition = 1.0;
        bool operator==(const Key&) const = default;
    };
    struct Track {
        TrackKind kind = TrackKind::VALUE;
        std::string path;
        bool enabled = true;
        bool loop_wrap = true;
        Interpolation interpolation = Interpolation::LINEAR;
        UpdateMode update = UpdateMode::CONTINUOUS;
        std::vector<Key> keys;  // in time order
        bool operator==(const Track&) const = default;
    };

    double length = 1.0;
    LoopMode loop_mode = LoopMode::NONE;
    double step = DEFAULT_STEP;
    std::vector<Track> tracks;

    // Two key times are one when they differ by less than 0.00001 x the larger of 1 and the first.
    static bool same_time(double a, double b);

    int add_track(std::string path);
    // Keeps keys in time order; a key at the same time (within same_time) takes the new value.
    // Returns the key's index, -1 for a bad track or a non-finite time.
    int insert_key(int track, double time, Variant value, double transition = 1.0);
    // The track's value at `time`; nil for a bad track or one with no key up to the length.
    Variant evaluate(int track, double time) const;
    bool is_looping() const { return loop_mode == LoopMode::LINEAR; }
    bool operator==(const RigClip&) const = default;
};

}  // namespace qrv::rig
