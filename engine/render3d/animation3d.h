#pragma once
// A clip of 3D tracks: bone or node positions, rotations and scales, and blend shape values. A
// track names its target as "path/to/node:subname" relative to the player's root: the subname is a
// bone of a skeleton node, or a blend shape of a mesh node; a node's own transform tracks have no
// subname. Keys are kept sorted by time. Sampling: before the first key the first value, after the
// last the last; LINEAR blends (rotations along the shorter arc), STEP holds the key at or before.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/quaternion.h"
#include "engine/core/vector3.h"

namespace qrv {

class Animation3D {
  public:
    enum class TrackType : uint8_t { POSITION, ROTATION, SCALE, BLEND_SHAPE };
    enum class Interpolation : uint8_t { LINEAR, STEP };
    enum class LoopMode : uint8_t { NONE, LINEAR };

    Animation3D() = default;
    explicit Animation3D(double length) { set_length(length); }
    static std::shared_ptr<Animation3D> create(double length = 1.0) { return std::make_shared<Animation3D>(length); }

    // Non-finite or negative lengths count as 0.
    void set_length(double seconds);
    double get_length() const { return length_; }
    void set_loop_mode(LoopMode mode) { loop_mode_ = mode; }
    LoopMode get_loop_mode() const { return loop_mode_; }

    int add_track(TrackType type, std::string path, Interpolation interpolation = Interpolation::LINEAR);
    int get_track_count() const { return int(tracks_.size()); }
    TrackType track_get_type(int track) const { return tracks_.at(size_t(track)).type; }
    const std::string& track_get_path(int track) const { return tracks_.at(size_t(track)).path; }
    // The part before ':' and the part after it (empty when there is no ':').
    std::string_view track_get_node_path(int track) const;
    std::string_view track_get_subname(int track) const;
    Interpolation track_get_interpolation(int track) const { return tracks_.at(size_t(track)).interpolation; }
    void track_set_interpolation(int track, Interpolation i) { tracks_.at(size_t(track)).interpolation = i; }
    int track_get_key_count(int track) const { return int(tracks_.at(size_t(track)).times.size()); }
    double track_get_key_time(int track, int key) const { return tracks_.at(size_t(track)).times.at(size_t(key)); }
    // -1 when no track has this type and path.
    int find_track(TrackType type, std::string_view path) const;

    // False for a bad track, a wrong track type or a non-finite time or value; a key at the time
    // of another replaces it.
    bool position_track_insert_key(int track, double time, Vector3 position);
    bool rotation_track_insert_key(int track, double time, const Quaternion& rotation);
    bool scale_track_insert_key(int track, double time, Vector3 scale);
    bool blend_shape_track_insert_key(int track, double time, float value);

    // Values at `time` (the fallback for a bad track or one without keys).
    Vector3 sample_vector(int track, double time, Vector3 fallback = {}) const;
    Quaternion sample_rotation(int track, double time, const Quaternion& fallback = {}) const;
    float sample_blend_shape(int track, double time, float fallback = 0.0f) const;

  private:
    struct Track {
        TrackType type;
        std::string path;
        Interpolation interpolation;
        std::vector<double> times;
        std::vector<Vector3> vectors;       // position and scale
        std::vector<Quaternion> rotations;  // rotation
        std::vector<float> values;          // blend shape
    };
    // Where a key at `time` goes (and whether it replaces one).
    size_t slot(Track& t, double time, bool& replace) const;
    bool insert_vector(int track, TrackType type, double time, Vector3 v);
    // The key pair around `time` and the blend between them.
    bool bracket(const Track& t, double time, size_t& a, size_t& b, float& w) const;

    std::vector<Track> tracks_;
    double length_ = 1.0;
    LoopMode loop_mode_ = LoopMode::NONE;
};

using Animation3DRef = std::shared_ptr<Animation3D>;

}  // namespace qrv
