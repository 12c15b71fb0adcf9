/*
 * Stores keyframe tracks and samples them at a given time. Each track keeps its key times sorted
 * beside a value array of the same length, and its type decides which of the three arrays is
 * filled. The insert methods check their input and use slot() to find the index, which keeps both
 * arrays in step. The sample methods use bracket() to get two key indices and a weight, then blend
 * in the way their value type needs.
 */
#include "engine/render3d/animation3d.h"

#include <algorithm>
#include <cmath>

namespace qrv {

void Animation3D::set_length(double seconds) {
    length_ = std::isfinite(seconds) && seconds > 0.0 ? seconds : 0.0;
}

int Animation3D::add_track(TrackType type, std::string path, Interpolation interpolation) {
    // The returned index is the track's handle in the other methods. Tracks are only ever
    // appended, so it stays valid.
    tracks_.push_back(Track{type, std::move(path), interpolation, {}, {}, {}, {}});
    return int(tracks_.size()) - 1;
}

std::string_view Animation3D::track_get_node_path(int track) const {
    // at() throws for a bad index, including a negative one, which turns into a huge size_t. The
    // returned view points into the track's path, so adding a track can invalidate it.
    std::string_view p = tracks_.at(size_t(track)).path;
    const size_t c = p.find(':');
    return c == std::string_view::npos ? p : p.substr(0, c);
}

std::string_view Animation3D::track_get_subname(int track) const {
    std::string_view p = tracks_.at(size_t(track)).path;
    // The first colon splits the path: "Rig/Body:Arm" gives "Arm", and any later colon stays in
    // the subname.
    const size_t c = p.find(':');
    return c == std::string_view::npos ? std::string_view{} : p.substr(c + 1);
}

int Animation3D::find_track(TrackType type, std::string_view path) const {
    for (size_t i = 0; i < tracks_.size(); ++i)
        if (tracks_[i].type == type && tracks_[i].path == path) return int(i);
    return -1;
}

size_t Animation3D::slot(Track& t, double time, bool& replace) const {
    // With keys at 0, 1 and 2, time 1 gives index 1 and replaces, while 1.5 gives index 2 and
    // inserts. Times must match exactly to count as the same key.
    auto it = std::lower_bound(t.times.begin(), t.times.end(), time);
    replace = it != t.times.end() && *it == time;
    return size_t(it - t.times.begin());
}

bool Animation3D::insert_vector(int track, TrackType type, double time, Vector3 v) {
    // A NaN time must not get in, because it compares false with everything and would break the
    // sorted order the searches need.
    if (track < 0 || size_t(track) >= tracks_.size() || !std::isfinite(time) || !v.is_finite()) return false;
    Track& t = tracks_[size_t(track)];
    if (t.type != type) return false;
    bool replace = false;
    const size_t i = slot(t, time, replace);
    if (replace) {
        t.vectors[i] = v;
    } else {
        // Time and value go in at the same index, or every later key would be paired with the
        // wrong value.
        t.times.insert(t.times.begin() + std::ptrdiff_t(i), time);
        t.vectors.insert(t.vectors.begin() + std::ptrdiff_t(i), v);
    }
    return true;
}

bool Animation3D::position_track_insert_key(int track, double time, Vector3 position) {
    return insert_vector(track, TrackType::POSITION, time, position);
}

bool Animation3D::scale_track_insert_key(int track, double time, Vector3 scale) {
    return insert_vector(track, TrackType::SCALE, time, scale);
}

bool Animation3D::rotation_track_insert_key(int track, double time, const Quaternion& rotation) {
    // A zero quaternion has no direction and cannot be normalized, so it is refused along with
    // non-finite input.
    if (track < 0 || size_t(track) >= tracks_.size() || !std::isfinite(time) || !rotation.is_finite() ||
        rotation.length_squared() == 0.0f)
        return false;
    Track& t = tracks_[size_t(track)];
    if (t.type != TrackType::ROTATION) return false;
    bool replace = false;
    const size_t i = slot(t, time, replace);
    // Keys are stored at unit length, as slerp expects, so sampling need not normalize them.
    const Quaternion q = rotation.normalized();
    if (replace) {
        t.rotations[i] = q;
    } else {
        t.times.insert(t.times.begin() + std::ptrdiff_t(i), time);
        t.rotations.insert(t.rotations.begin() + std::ptrdiff_t(i), q);
    }
    return true;
}

bool Animation3D::blend_shape_track_insert_key(int track, double time, float value) {
    if (track < 0 || size_t(track) >= tracks_.size() || !std::isfinite(time) || !std::isfinite(value)) return false;
    Track& t = tracks_[size_t(track)];
    if (t.type != TrackType::BLEND_SHAPE) return false;
    bool replace = false;
    const size_t i = slot(t, time, replace);
    if (replace) {
        t.values[i] = value;
    } else {
        t.times.insert(t.times.begin() + std::ptrdiff_t(i), time);
        t.values.insert(t.values.begin() + std::ptrdiff_t(i), value);
    }
    return true;
}

bool Animation3D::bracket(const Track& t, double time, size_t& a, size_t& b, float& w) const {
    const size_t n = t.times.size();
    if (n == 0) return false;
    if (!(time > t.times.front())) {  // also NaN
        a = b = 0;
        w = 0.0f;
        return true;
    }
    if (time >= t.times.back()) {
        a = b = n - 1;
        w = 0.0f;
        return true;
    }
    // The time now lies strictly between the first and last key, so hi is within 1..n-1 and hi - 1
    // is valid. With keys at 0, 1 and 3, time 2 gives a = 1, b = 2 and a weight of 0.5.
    const size_t hi = size_t(std::upper_bound(t.times.begin(), t.times.end(), time) - t.times.begin());
    a = hi - 1;
    b = hi;
    if (t.interpolation == Interpolation::STEP) {
        // Weight 0 makes the samplers return key a, even though b already points at the next one.
        w = 0.0f;
        return true;
    }
    const double span = t.times[b] - t.times[a];
    w = span > 0.0 ? float((time - t.times[a]) / span) : 0.0f;
    return true;
}

Vector3 Animation3D::sample_vector(int track, double time, Vector3 fallback) const {
    if (track < 0 || size_t(track) >= tracks_.size()) return fallback;
    const Track& t = tracks_[size_t(track)];
    size_t a, b;
    float w;
    // A track of another type has times but no vectors, so this test also keeps the indices from
    // bracket() off an empty array.
    if (t.vectors.empty() || !bracket(t, time, a, b, w)) return fallback;
    return t.vectors[a].lerp(t.vectors[b], w);
}

Quaternion Animation3D::sample_rotation(int track, double time, const Quaternion& fallback) const {
    if (track < 0 || size_t(track) >= tracks_.size()) return fallback;
    const Track& t = tracks_[size_t(track)];
    size_t a, b;
    float w;
    if (t.rotations.empty() || !bracket(t, time, a, b, w)) return fallback;
    // Weight 0 covers both ends, STEP tracks and exact key hits, and returns the stored key
    // untouched by slerp.
    return w == 0.0f ? t.rotations[a] : t.rotations[a].slerp(t.rotations[b], w);
}

float Animation3D::sample_blend_shape(int track, double time, float fallback) const {
    if (track < 0 || size_t(track) >= tracks_.size()) return fallback;
    const Track& t = tracks_[size_t(track)];
    size_t a, b;
    float w;
    if (t.values.empty() || !bracket(t, time, a, b, w)) return fallback;
    return t.values[a] + (t.values[b] - t.values[a]) * w;
}

}  // namespace qrv
