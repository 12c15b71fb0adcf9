/*
 * Runs one animation at a time: advance moves the position by the scaled delta, handles the loop
 * mode, has apply write the track values, and then finishes or moves on to the queue. play resumes
 * in place or hands over to start, which resets the run. playing_ and the process callback
 * together decide which internal process step calls advance, so code that changes either calls
 * update_processing afterwards. Bound setters and signal handlers run outside code in the middle
 * of this, so the new position and playing state are stored first.
 */
#include "engine/scene/animation_player.h"

#include <cmath>

#include "engine/core/log.h"

namespace qrv {

AnimationPlayer::AnimationPlayer() : AnimationPlayer("AnimationPlayer") {}

AnimationPlayer::AnimationPlayer(std::string name) : Node(std::move(name)) {
    // Frames arrive through the internal process steps instead, which update_processing switches
    // on while playing.
    set_process(false);
    set_physics_process(false);
}

bool AnimationPlayer::add_animation(std::string_view name, std::shared_ptr<Animation> animation) {
    if (name.empty() || !animation) return false;
    animations_[std::string(name)] = std::move(animation);
    return true;
}

void AnimationPlayer::remove_animation(std::string_view name) {
    auto it = animations_.find(name);
    if (it == animations_.end()) return;
    if (assigned_ == name) {
        playing_ = false;
        assigned_.clear();
        position_ = 0.0;
        update_processing();
    }
    animations_.erase(it);
}

bool AnimationPlayer::has_animation(std::string_view name) const {
    return animations_.find(name) != animations_.end();
}

std::shared_ptr<Animation> AnimationPlayer::get_animation(std::string_view name) const {
    auto it = animations_.find(name);
    return it == animations_.end() ? nullptr : it->second;
}

std::vector<std::string> AnimationPlayer::get_animation_list() const {
    std::vector<std::string> out;
    for (const auto& kv : animations_)
        out.push_back(kv.first);
    return out;
}

double AnimationPlayer::get_current_animation_length() const {
    auto a = get_animation(assigned_);
    return a ? a->get_length() : 0.0;
}

void AnimationPlayer::set_speed_scale(double scale) {
    if (std::isfinite(scale)) speed_scale_ = scale;
}

void AnimationPlayer::set_process_callback(ProcessCallback callback) {
    process_callback_ = callback;
    update_processing();
}

void AnimationPlayer::bind_track_setter(std::string path, std::function<void(const Variant&)> setter) {
    if (setter)
        setters_[std::move(path)] = std::move(setter);
    else
        setters_.erase(path);
}

void AnimationPlayer::update_processing() {
    // At most one of the two is on, so a frame isn't advanced twice; with MANUAL both stay off and
    // the caller must call advance.
    set_process_internal(playing_ && process_callback_ == ProcessCallback::IDLE);
    set_physics_process_internal(playing_ && process_callback_ == ProcessCallback::PHYSICS);
}

void AnimationPlayer::play(std::string_view name, double custom_speed, bool from_end) {
    // A copy, because the name may be a view of assigned_, which start overwrites.
    std::string n(name.empty() ? std::string_view(assigned_) : name);
    if (!has_animation(n)) {
        log_warning("AnimationPlayer '%s': no animation \"%s\"", get_name().c_str(), n.c_str());
        return;
    }
    if (!std::isfinite(custom_speed)) custom_speed = 1.0;
    // Resuming the assigned animation keeps its position unless it ran to its end.
    auto anim = get_animation(n);
    // Judged by the direction of the last run, since custom_speed_ isn't replaced yet: a forward
    // run of length 2 left at 2 is over, while a backward run at 2 has yet to play.
    bool at_end =
        !anim->is_looping() && (custom_speed_ >= 0 ? position_ >= anim->get_length() : position_ <= 0.0);
    // A stopped animation rewound to 0 fails this test and goes through start, so its first values
    // are written and animation_started fires. Resuming does neither and ignores from_end.
    if (n == assigned_ && !at_end && (playing_ || position_ != 0.0)) {
        custom_speed_ = custom_speed;
        if (!playing_) {
            playing_ = true;
            update_processing();
        }
        return;
    }
    start(n, custom_speed, from_end);
}

void AnimationPlayer::start(const std::string& name, double custom_speed, bool from_end) {
    auto anim = get_animation(name);
    assigned_ = name;
    custom_speed_ = custom_speed;
    position_ = from_end ? anim->get_length() : 0.0;
    pingpong_backwards_ = false;
    playing_ = true;
    update_processing();
    apply(*anim, position_);
    animation_started.emit(name);
}

void AnimationPlayer::queue(std::string_view name) {
    if (!has_animation(name)) {
        log_warning("AnimationPlayer '%s': cannot queue unknown animation \"%.*s\"", get_name().c_str(),
                    int(name.size()), name.data());
        return;
    }
    if (!playing_)
        play(name);
    else
        queue_.emplace_back(name);
}

void AnimationPlayer::stop(bool keep_state) {
    playing_ = false;
    queue_.clear();
    if (!keep_state) position_ = 0.0;
    update_processing();
}

void AnimationPlayer::pause() {
    playing_ = false;
    update_processing();
}

void AnimationPlayer::seek(double seconds, bool update) {
    auto anim = get_animation(assigned_);
    if (!anim || !std::isfinite(seconds)) return;
    position_ = std::clamp(seconds, 0.0, anim->get_length());
    if (update) apply(*anim, position_);
}

void AnimationPlayer::advance(double delta) {
    if (!playing_ || !std::isfinite(delta)) return;
    auto anim = get_animation(assigned_);
    if (!anim) {
        stop();
        return;
    }
    const double length = anim->get_length();
    double speed = speed_scale_ * custom_speed_ * (pingpong_backwards_ ? -1.0 : 1.0);
    double pos = position_ + delta * speed;
    bool ended = false;
    switch (anim->get_loop_mode()) {
        case Animation::LoopMode::NONE:
            if (pos >= length || pos <= 0.0) {
                // The speed must point at the end that was reached, so a forward run at 0 given a
                // delta of 0 goes on.
                ended = (speed > 0.0 && pos >= length) || (speed < 0.0 && pos <= 0.0);
                pos = std::clamp(pos, 0.0, length);
            }
            break;
        case Animation::LoopMode::LINEAR:
            if (length <= 0.0) {
                pos = 0.0;
            } else {
                pos = std::fmod(pos, length);
                // fmod keeps the sign: with length 2, 2.5 becomes 0.5, while -0.5 stays and needs
                // the length added to reach 1.5.
                if (pos < 0.0) pos += length;
            }
            break;
        case Animation::LoopMode::PINGPONG:
            if (length <= 0.0) {
                pos = 0.0;
                break;
            }
            // Whole there-and-back turns change nothing; then reflect at the ends.
            if (std::fabs(pos) > 2.0 * length) pos = std::fmod(pos, 2.0 * length);
            // Each reflection flips the direction used by the next advance. With length 2, 2.5
            // becomes 4 - 2.5 = 1.5, and -0.5 becomes 0.5.
            while (pos > length || pos < 0.0) {
                pos = pos > length ? 2.0 * length - pos : -pos;
                pingpong_backwards_ = !pingpong_backwards_;
            }
            break;
    }
    position_ = pos;
    // Taken before apply, since the id can't be read from a freed player afterwards.
    ObjectId self = get_instance_id();
    apply(*anim, pos);
    if (!ObjectDB::get(self) || !ended) return;  // a setter may have freed us
    if (!queue_.empty()) {
        // Copies, because start overwrites assigned_ and pop_front destroys the front entry. The
        // queued animation runs at speed 1 from its start, and animation_started fires before
        // animation_changed.
        std::string old = assigned_;
        std::string next = queue_.front();
        queue_.pop_front();
        start(next, 1.0, false);
        animation_changed.emit(old, next);
        return;
    }
    // Playing is off before the signal, so a handler can call play without its new state being
    // undone.
    playing_ = false;
    update_processing();
    animation_finished.emit(assigned_);
}

void AnimationPlayer::apply(const Animation& animation, double time) {
    Node* root = get_node_or_null(root_node_);
    for (int i = 0; i < animation.get_track_count(); ++i) {
        if (!animation.track_is_enabled(i) || animation.track_get_key_count(i) == 0) continue;
        const std::string& path = animation.track_get_path(i);
        Variant value = animation.value_track_interpolate(i, time);
        if (auto it = setters_.find(path); it != setters_.end()) {
            it->second(value);
            continue;
        }
        // Splits at the last colon: "Arm/Hand:position" gives node "Arm/Hand" and property
        // "position"; an empty node part means the root.
        size_t colon = path.rfind(':');
        if (colon == std::string::npos || !root) continue;
        std::string_view node_path = std::string_view(path).substr(0, colon);
        std::string_view property = std::string_view(path).substr(colon + 1);
        Node* target = node_path.empty() ? root : root->get_node_or_null(node_path);
        // insert reports whether the path is new, so a bad path is logged once per player rather
        // than on each advance.
        if ((!target || !target->set_property(property, value)) && warned_.insert(path).second)
            log_warning("AnimationPlayer '%s': cannot set \"%s\"", get_name().c_str(), path.c_str());
    }
}

void AnimationPlayer::_ready() {
    // Leaves alone an animation that was started before the player got ready.
    if (!autoplay_.empty() && !playing_) play(autoplay_);
}

void AnimationPlayer::_internal_process(double delta) {
    advance(delta);
}

void AnimationPlayer::_internal_physics_process(double delta) {
    advance(delta);
}

}  // namespace qrv
