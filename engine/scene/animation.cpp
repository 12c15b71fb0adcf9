/*
 * Stores keyframe tracks and samples them at a given time. Tracks are addressed by index, and a
 * bad index is tolerated: setters do nothing and getters return a neutral value. Inserting keeps a
 * track's keys sorted with unique times, and the binary searches rely on that order. Sampling
 * finds the key at or before the time, picks its neighbour, across the loop seam if wrapping, and
 * blends the two; the typed samplers convert that result or return their fallback.
 */
#include "engine/scene/animation.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/interpolation.h"
#include "engine/scene/tween_easing.h"

namespace qrv {

namespace {
// Returned by reference from getters given a bad index, so they must outlive the call; a temporary
// would dangle.
const std::string EMPTY;
const Variant NIL;
}  // namespace

void Animation::set_length(double seconds) {
    length_ = std::isfinite(seconds) && seconds > 0.0 ? seconds : 0.0;
}

const Animation::Track* Animation::track_at(int track) const {
    return track >= 0 && track < int(tracks_.size()) ? &tracks_[size_t(track)] : nullptr;
}

Animation::Track* Animation::track_at(int track) {
    return track >= 0 && track < int(tracks_.size()) ? &tracks_[size_t(track)] : nullptr;
}

int Animation::add_track(std::string path) {
    tracks_.push_back(Track{std::move(path), {}});
    return int(tracks_.size()) - 1;
}

void Animation::remove_track(int track) {
    // Later tracks move down by one, so indices held past this one must be looked up again.
    if (track_at(track)) tracks_.erase(tracks_.begin() + track);
}

int Animation::find_track(std::string_view path) const {
    for (size_t i = 0; i < tracks_.size(); ++i)
        if (tracks_[i].path == path) return int(i);
    return -1;
}

const std::string& Animation::track_get_path(int track) const {
    const Track* t = track_at(track);
    return t ? t->path : EMPTY;
}

void Animation::track_set_path(int track, std::string path) {
    if (Track* t = track_at(track)) t->path = std::move(path);
}

void Animation::track_set_enabled(int track, bool enabled) {
    if (Track* t = track_at(track)) t->enabled = enabled;
}

bool Animation::track_is_enabled(int track) const {
    const Track* t = track_at(track);
    return t && t->enabled;
}

void Animation::track_set_interpolation_type(int track, InterpolationType type) {
    if (Track* t = track_at(track)) t->interpolation = type;
}

Animation::InterpolationType Animation::track_get_interpolation_type(int track) const {
    const Track* t = track_at(track);
    return t ? t->interpolation : InterpolationType::LINEAR;
}

void Animation::track_set_interpolation_loop_wrap(int track, bool wrap) {
    if (Track* t = track_at(track)) t->loop_wrap = wrap;
}

bool Animation::track_get_interpolation_loop_wrap(int track) const {
    const Track* t = track_at(track);
    return t && t->loop_wrap;
}

int Animation::track_insert_key(int track, double time, Variant value, double transition) {
    Track* t = track_at(track);
    if (!t || !std::isfinite(time)) return -1;
    if (!std::isfinite(transition)) transition = 1.0;
    // Finds the first key not earlier than the time, which is where inserting keeps the order:
    // with keys at 0 and 1, a key at 0.5 goes to index 1 and the key at 1 moves to index 2.
    auto it = std::lower_bound(t->keys.begin(), t->keys.end(), time,
                               [](const Key& k, double when) { return k.time < when; });
    if (it != t->keys.end() && it->time == time) {
        it->value = std::move(value);
        it->transition = transition;
    } else {
        it = t->keys.insert(it, Key{time, std::move(value), transition});
    }
    return int(it - t->keys.begin());
}

void Animation::track_remove_key(int track, int key) {
    Track* t = track_at(track);
    if (t && key >= 0 && key < int(t->keys.size())) t->keys.erase(t->keys.begin() + key);
}

int Animation::track_get_key_count(int track) const {
    const Track* t = track_at(track);
    return t ? int(t->keys.size()) : 0;
}

double Animation::track_get_key_time(int track, int key) const {
    const Track* t = track_at(track);
    return (t && key >= 0 && key < int(t->keys.size())) ? t->keys[size_t(key)].time : 0.0;
}

const Variant& Animation::track_get_key_value(int track, int key) const {
    const Track* t = track_at(track);
    return (t && key >= 0 && key < int(t->keys.size())) ? t->keys[size_t(key)].value : NIL;
}

// Changes the value alone; moving a key in time takes a removal and a new insert, so the order
// holds.
void Animation::track_set_key_value(int track, int key, Variant value) {
    Track* t = track_at(track);
    if (t && key >= 0 && key < int(t->keys.size())) t->keys[size_t(key)].value = std::move(value);
}

int Animation::track_find_key(int track, double time, bool exact) const {
    const Track* t = track_at(track);
    if (!t || !std::isfinite(time)) return -1;
    // The first key after the time, minus one, is the key at or before it. With keys at 0, 1 and
    // 2, time 1.5 gives 2 - 1 = 1, and a time before 0 gives -1.
    auto it = std::upper_bound(t->keys.begin(), t->keys.end(), time,
                               [](double when, const Key& k) { return when < k.time; });
    int idx = int(it - t->keys.begin()) - 1;
    if (exact && (idx < 0 || t->keys[size_t(idx)].time != time)) return -1;
    return idx;
}

Variant Animation::value_track_interpolate(int track, double time) const {
    const Track* t = track_at(track);
    if (!t || t->keys.empty()) return {};
    const std::vector<Key>& keys = t->keys;
    if (!std::isfinite(time)) time = 0.0;
    // Blending over the seam needs a looping animation with some length and at least two keys;
    // otherwise the end values hold.
    const bool wrap = t->loop_wrap && is_looping() && length_ > 0.0 && keys.size() > 1;
    int idx = track_find_key(track, time);
    const Key* from;
    const Key* to;
    double span, into;
    if (idx < 0) {
        // Before the first key: looping, the last key of the previous turn still holds (or blends).
        if (t->interpolation == InterpolationType::NEAREST)
            return wrap ? keys.back().value : keys.front().value;
        if (!wrap) return keys.front().value;
        from = &keys.back();
        to = &keys.front();
        // The gap runs from the last key to the end and on to the first key. With length 4 and
        // keys at 1 and 3, time 0.5 gives span 1 + 1 = 2 and into 1 + 0.5 = 1.5, a weight of 0.75
        // before easing.
        span = (length_ - from->time) + to->time;
        into = (length_ - from->time) + time;
    } else if (idx + 1 >= int(keys.size())) {
        // At or after the last key.
        if (!wrap || t->interpolation == InterpolationType::NEAREST) return keys.back().value;
        from = &keys.back();
        to = &keys.front();
        span = (length_ - from->time) + to->time;
        // The same gap before the turn: in that example time 3.5 gives into 0.5 of 2, or 0.25.
        into = time - from->time;
    } else {
        from = &keys[size_t(idx)];
        to = &keys[size_t(idx) + 1];
        if (t->interpolation == InterpolationType::NEAREST) return from->value;
        span = to->time - from->time;
        into = time - from->time;
    }
    // Keys may lie past the length: length 2 with keys at 1 and 3 gives a wrapped span of -1 + 1 =
    // 0, which must not be divided by.
    if (!(span > 0.0)) return from->value;
    double w = ease_curve(std::clamp(into / span, 0.0, 1.0), from->transition);
    return lerp_value(from->value, to->value, w);
}

float Animation::sample_float(int track, double time, float fallback) const {
    Variant v = value_track_interpolate(track, time);
    return v.is_number() ? float(v.as_float()) : fallback;
}

Vector2 Animation::sample_vector2(int track, double time, Vector2 fallback) const {
    Variant v = value_track_interpolate(track, time);
    return v.is<Vector2>() ? v.get<Vector2>() : fallback;
}

Color Animation::sample_color(int track, double time, Color fallback) const {
    Variant v = value_track_interpolate(track, time);
    return v.is<Color>() ? v.get<Color>() : fallback;
}

}  // namespace qrv
