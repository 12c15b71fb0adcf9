#pragma once
// Keyframe tracks. A value track names its target as "path/to/node:property" relative to the
// player's root node (":property" for the root itself) and holds keys of any Variant kind (float,
// Vector2 and Color blend; other kinds step). Sampling: before the first key the first value, after
// the last the last value; NEAREST holds the key at or before the time, LINEAR blends towards the
// next key through the key's transition curve. In a looping animation the stretch after the last
// key blends back to the first key (unless the track's loop wrap is off).
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/color.h"
#include "engine/core/variant.h"
#include "engine/core/vector2.h"

namespace qrv {

class Animation {
  public:
    enum class InterpolationType { NEAREST, LINEAR };
    enum class LoopMode { NONE, LINEAR, PINGPONG };

    Animation() = default;
    explicit Animation(double length) { set_length(length); }

    // Non-finite or negative lengths count as 0.
    void set_length(double seconds);
    double get_length() const { return length_; }
    void set_loop_mode(LoopMode mode) { loop_mode_ = mode; }
    LoopMode get_loop_mode() const { return loop_mode_; }
    bool is_looping() const { return loop_mode_ != LoopMode::NONE; }

    int add_track(std::string path);
    void remove_track(int track);
    int get_track_count() const { return int(tracks_.size()); }
    // -1 when no track has this path.
    int find_track(std::string_view path) const;
    const std::string& track_get_path(int track) const;
    void track_set_path(int track, std::string path);
    void track_set_enabled(int track, bool enabled);
    bool track_is_enabled(int track) const;
    void track_set_interpolation_type(int track, InterpolationType type);
    InterpolationType track_get_interpolation_type(int track) const;
    void track_set_interpolation_loop_wrap(int track, bool wrap);
    bool track_get_interpolation_loop_wrap(int track) const;

    // Keeps keys sorted by time; a key at the same time replaces the value. Returns its index, or -1
    // for a bad track or a non-finite time. `transition` is the curve towards the next key.
    int track_insert_key(int track, double time, Variant value, double transition = 1.0);
    void track_remove_key(int track, int key);
    int track_get_key_count(int track) const;
    double track_get_key_time(int track, int key) const;
    const Variant& track_get_key_value(int track, int key) const;
    void track_set_key_value(int track, int key, Variant value);
    // The key at or before `time` (-1 before the first one); with `exact`, only a key at `time`.
    int track_find_key(int track, double time, bool exact = false) const;

    // The track's value at `time` (nil for a bad track or one without keys).
    Variant value_track_interpolate(int track, double time) const;
    float sample_float(int track, double time, float fallback = 0.0f) const;
    Vector2 sample_vector2(int track, double time, Vector2 fallback = {}) const;
    Color sample_color(int track, double time, Color fallback = {}) const;

  private:
    struct Key {
        double time;
        Variant value;
        double transition;
    };
    struct Track {
        std::string path;
        std::vector<Key> keys;
        InterpolationType interpolation = InterpolationType::LINEAR;
        bool loop_wrap = true;
        bool enabled = true;
    };
    const Track* track_at(int track) const;
    Track* track_at(int track);

    std::vector<Track> tracks_;
    double length_ = 1.0;
    LoopMode loop_mode_ = LoopMode::NONE;
};

}  // namespace qrv
