/*
 * Stores keyed values per track and samples them at a given time. insert_key keeps a track's keys
 * sorted and merges keys at nearly equal times. evaluate relies on that order: it counts the keys
 * up to the length, stopping at the first later one, then scans for the pair around the time. A
 * looping time is wrapped before the pair is picked, and the weight is eased before the values are
 * blended.
 */
#include "game/rig/rig_clip.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/interpolation.h"
#include "engine/scene/tween_easing.h"

namespace qrv::rig {

bool RigClip::same_time(double a, double b) {
    // The tolerance grows with the first time: near 0 it is 0.00001, at 100 it is 0.001.
    return std::fabs(a - b) < 0.00001 * std::max(1.0, std::fabs(a));
}

int RigClip::add_track(std::string path) {
    Track t;
    t.path = std::move(path);
    tracks.push_back(std::move(t));
    return int(tracks.size()) - 1;
}

int RigClip::insert_key(int track, double time, Variant value, double transition) {
    if (track < 0 || track >= int(tracks.size()) || !std::isfinite(time)) return -1;
    if (!std::isfinite(transition)) transition = 1.0;
    std::vector<Key>& keys = tracks[size_t(track)].keys;
    for (size_t i = 0; i < keys.size(); ++i)
        if (same_time(keys[i].time, time)) {
            keys[i].value = std::move(value);
            keys[i].transition = transition;
            return int(i);
        }
    auto it =
        std::upper_bound(keys.begin(), keys.end(), time, [](double t, const Key& k) { return t < k.time; });
    it = keys.insert(it, Key{time, std::move(value), transition});
    return int(it - keys.begin());
}

Variant RigClip::evaluate(int track, double time) const {
    if (track < 0 || track >= int(tracks.size())) return {};
    const Track& tr = tracks[size_t(track)];
    const std::vector<Key>& keys = tr.keys;
    // Keys after the length are stored but take no part.
    size_t n = 0;
    while (n < keys.size() && keys[n].time <= length)
        ++n;
    if (n == 0) return {};
    if (n == 1) return keys[0].value;
    if (!std::isfinite(time)) time = 0.0;
    const bool looping = is_looping() && length > 0.0;
    if (looping) {
        time = std::fmod(time, length);
        // fmod keeps the sign of the time: with a length of 1, -0.25 stays -0.25 and becomes 0.75
        // here.
        if (time < 0.0) time += length;
    }
    // The last counted key at or before the time, -1 before the first.
    int idx = -1;
    for (size_t i = 0; i < n && keys[i].time <= time; ++i)
        idx = int(i);
    if (idx < 0) return keys[0].value;
    const Key& from = keys[size_t(idx)];
    if (tr.interpolation == Interpolation::NEAREST) return from.value;
    const Key* to;
    double span;
    if (size_t(idx) + 1 < n) {
        to = &keys[size_t(idx) + 1];
        span = to->time - from.time;
    } else {
        if (!looping || !tr.loop_wrap) return from.value;
        to = &keys[0];
        // The first key counts as one length later: with a length of 1 and keys at 0.2 and 0.8 the
        // span is 0.4, so time 0.9 gives a weight of 0.25.
        span = keys[0].time + length - from.time;
    }
    // A last key at the length and a first key at 0 make a wrapped span of 0, which must not be
    // divided by.
    if (!(span > 0.0)) return from.value;
    double w = std::clamp((time - from.time) / span, 0.0, 1.0);
    if (from.transition != 1.0) w = ease_curve(w, from.transition);
    return lerp_value(from.value, to->value, w);
}

}  // namespace qrv::rig
