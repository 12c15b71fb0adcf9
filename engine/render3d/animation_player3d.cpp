/*
 * Plays clips from named libraries onto the nodes below a root node. play() selects a clip,
 * advance() moves the position by the scaled time step, and both they and seek() pose the scene
 * through apply(). apply() asks bind() which object each track drives, then samples the track and
 * writes the value to a bone, a node transform or a blend shape. Bindings are cached per clip and
 * hold object ids, so they are checked before reuse. The clip is looked up by name on each use, so
 * library changes take effect during playback.
 */
#include "engine/render3d/animation_player3d.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/render3d/mesh_instance3d.h"
#include "engine/render3d/skeleton3d.h"

namespace qrv {

namespace {

std::pair<std::string_view, std::string_view> split_name(std::string_view full) {
    // "move/walk" splits into "move" and "walk", while a bare "walk" gets an empty library name.
    // The views point into the caller's string.
    const size_t slash = full.find('/');
    if (slash == std::string_view::npos) return {std::string_view{}, full};
    return {full.substr(0, slash), full.substr(slash + 1)};
}

// Searches depth first, a node before its children, and returns the first skeleton that has the
// bone. When it returns a skeleton, index is a valid bone of it.
Skeleton3D* find_skeleton_with(Node* root, std::string_view bone, int& index) {
    if (auto* s = dynamic_cast<Skeleton3D*>(root)) {
        index = s->find_bone(bone);
        if (index >= 0) return s;
    }
    for (Node* c : root->get_children())
        if (Skeleton3D* s = find_skeleton_with(c, bone, index)) return s;
    return nullptr;
}

}  // namespace

AnimationPlayer3D::AnimationPlayer3D() {
    set_process_internal(true);
}

AnimationPlayer3D::AnimationPlayer3D(std::string name) : Node(std::move(name)) {
    set_process_internal(true);
}

void AnimationPlayer3D::_ready() {
    // Internal processing runs only in IDLE mode; in any other mode it is off and advance() has to
    // be driven another way.
    set_process_internal(process_callback_ == ProcessCallback::IDLE);
}

void AnimationPlayer3D::set_process_callback(ProcessCallback callback) {
    process_callback_ = callback;
    set_process_internal(callback == ProcessCallback::IDLE);
}

bool AnimationPlayer3D::add_animation_library(std::string_view name, AnimationLibraryRef library) {
    // Unlike a clip name, a library name may be empty: that is the library bare clip names refer
    // to.
    if (!library || name.find_first_of("/:") != std::string_view::npos) return false;
    libraries_[std::string(name)] = std::move(library);
    return true;
}

void AnimationPlayer3D::remove_animation_library(std::string_view name) {
    auto it = libraries_.find(name);
    if (it != libraries_.end()) libraries_.erase(it);
}

bool AnimationPlayer3D::has_animation_library(std::string_view name) const {
    return libraries_.find(name) != libraries_.end();
}

AnimationLibraryRef AnimationPlayer3D::get_animation_library(std::string_view name) const {
    auto it = libraries_.find(name);
    return it == libraries_.end() ? nullptr : it->second;
}

std::vector<std::string> AnimationPlayer3D::get_animation_library_list() const {
    std::vector<std::string> out;
    for (const auto& [name, lib] : libraries_) out.push_back(name);
    return out;
}

Animation3DRef AnimationPlayer3D::get_animation(std::string_view name) const {
    auto [lib, clip] = split_name(name);
    AnimationLibraryRef l = get_animation_library(lib);
    return l ? l->get_animation(clip) : nullptr;
}

std::vector<std::string> AnimationPlayer3D::get_animation_list() const {
    std::vector<std::string> out;
    // Names come out in the form get_animation() accepts: "walk" from the unnamed library,
    // "move/walk" from the library "move".
    for (const auto& [name, lib] : libraries_)
        for (const std::string& clip : lib->get_animation_list()) out.push_back(name.empty() ? clip : name + "/" + clip);
    return out;
}

bool AnimationPlayer3D::play(std::string_view name, double custom_speed) {
    // An empty name means the clip assigned last.
    const std::string wanted = name.empty() ? assigned_ : std::string(name);
    Animation3DRef a = get_animation(wanted);
    // Failing here, before any member changes, lets a clip that is already playing carry on.
    if (!a) {
        log_warning("AnimationPlayer3D '%s': no clip '%s'", get_name().c_str(), wanted.c_str());
        return false;
    }
    custom_speed_ = std::isfinite(custom_speed) ? custom_speed : 1.0;
    // Only a different name rewinds. A clip paused at 0.4 and played again by the same name goes
    // on from 0.4.
    if (wanted != assigned_) {
        assigned_ = wanted;
        position_ = 0.0;
    }
    const bool was_playing = playing_;
    playing_ = true;
    // Poses the scene at once instead of at the next advance(), so listeners of animation_started
    // already see it.
    apply(a, position_);
    if (!was_playing) animation_started.emit(assigned_);
    return true;
}

void AnimationPlayer3D::pause() {
    playing_ = false;
}

void AnimationPlayer3D::stop(bool keep_state) {
    playing_ = false;
    // Only the stored position is rewound: the scene keeps its pose and assigned_ keeps the clip
    // for a later play("").
    if (!keep_state) position_ = 0.0;
}

double AnimationPlayer3D::get_current_animation_length() const {
    Animation3DRef a = get_animation(assigned_);
    return a ? a->get_length() : 0.0;
}

void AnimationPlayer3D::seek(double seconds, bool update) {
    if (!std::isfinite(seconds)) return;
    Animation3DRef a = get_animation(assigned_);
    if (!a) return;
    // The clip's length is at least 0, so the clamp's bounds are in order.
    position_ = std::clamp(seconds, 0.0, a->get_length());
    if (update) apply(a, position_);
}

void AnimationPlayer3D::set_speed_scale(double scale) {
    if (std::isfinite(scale)) speed_scale_ = scale;
}

void AnimationPlayer3D::advance(double delta) {
    if (!playing_ || !std::isfinite(delta)) return;
    Animation3DRef a = get_animation(assigned_);
    if (!a) {
        // The clip was removed from its library during playback, so playback ends without
        // animation_finished.
        playing_ = false;
        return;
    }
    const double length = a->get_length();
    double t = position_ + delta * speed_scale_ * custom_speed_;
    bool finished = false;
    if (a->get_loop_mode() == Animation3D::LoopMode::LINEAR && length > 0.0) {
        // With length 1, going from 0.9 by 0.2 wraps to 0.1. Backwards, fmod keeps the sign, so
        // -0.1 needs the length added to become 0.9. A zero length is kept out of this branch
        // because fmod by 0 gives NaN.
        t = std::fmod(t, length);
        if (t < 0.0) t += length;
    } else if (t >= length || t <= 0.0) {
        // Reaching an end counts only in the direction of travel. A forward clip still at 0 after
        // a zero delta meets t <= 0 but has not finished.
        finished = (t >= length && speed_scale_ * custom_speed_ > 0.0) || (t <= 0.0 && speed_scale_ * custom_speed_ < 0.0);
        t = std::clamp(t, 0.0, length);
    }
    position_ = t;
    apply(a, position_);
    if (finished) {
        // Cleared before the signal, so a handler that calls play() to chain another clip is not
        // switched off again afterwards.
        playing_ = false;
        animation_finished.emit(assigned_);
    }
}

const std::vector<AnimationPlayer3D::Binding>& AnimationPlayer3D::bind(const Animation3DRef& animation, Node* root) {
    Bound& b = bindings_[animation.get()];
    // A cached set is reused only for the same clip, root and track count, and while every bound
    // object is alive. Tracks without a target are skipped in the liveness check, so they don't
    // force a rebuild on every call.
    bool valid = b.animation == animation && b.root == root->get_instance_id() &&
                 b.tracks.size() == size_t(animation->get_track_count());
    if (valid)
        for (const Binding& t : b.tracks)
            if (t.target != Target::NONE && !ObjectDB::get(t.node)) {
                valid = false;
                break;
            }
    if (valid) return b.tracks;
    b.animation = animation;
    b.root = root->get_instance_id();
    // Starts from default bindings, which tracks that match nothing below keep.
    b.tracks.assign(size_t(animation->get_track_count()), Binding{});
    for (int i = 0; i < animation->get_track_count(); ++i) {
        Binding& out = b.tracks[size_t(i)];
        const std::string_view path = animation->track_get_node_path(i);
        const std::string_view sub = animation->track_get_subname(i);
        // An empty path or "." means the root itself.
        Node* node = path.empty() || path == "." ? root : root->get_node_or_null(path);
        const Animation3D::TrackType type = animation->track_get_type(i);
        if (type == Animation3D::TrackType::BLEND_SHAPE) {
            auto* mesh = dynamic_cast<MeshInstance3D*>(node);
            const int shape = mesh ? mesh->find_blend_shape_by_name(sub) : -1;
            if (shape >= 0) out = {Target::BLEND_SHAPE, mesh->get_instance_id(), shape};
            continue;
        }
        if (!sub.empty()) {
            auto* skeleton = dynamic_cast<Skeleton3D*>(node);
            int bone = skeleton ? skeleton->find_bone(sub) : -1;
            // When the path leads to no skeleton with this bone, any skeleton below the root that
            // has a bone of that name is taken. This lets a clip made for one model drive another
            // with a different node layout.
            if (bone < 0) skeleton = find_skeleton_with(root, sub, bone);
            if (skeleton) out = {Target::BONE, skeleton->get_instance_id(), bone};
            continue;
        }
        // The Node3D check here is what permits the unchecked cast in apply().
        if (node && node->as_node3d()) out = {Target::NODE, node->get_instance_id(), -1};
    }
    return b.tracks;
}

void AnimationPlayer3D::apply(const Animation3DRef& a, double time) {
    // The root is resolved on every call. Without one nothing is posed, but the playback position
    // still moves.
    Node* root = get_node_or_null(root_node_);
    if (!root) return;
    const std::vector<Binding>& tracks = bind(a, root);
    for (int i = 0; i < int(tracks.size()); ++i) {
        const Binding& b = tracks[size_t(i)];
        if (b.target == Target::NONE) continue;
        Object* obj = ObjectDB::get(b.node);
        if (!obj) continue;
        const Animation3D::TrackType type = a->track_get_type(i);
        // The casts below are unchecked and rely on bind() having set each target kind only after
        // testing the object's type.
        switch (b.target) {
            case Target::BONE: {
                auto* s = static_cast<Skeleton3D*>(obj);
                if (type == Animation3D::TrackType::POSITION)
                    s->set_bone_pose_position(b.index, a->sample_vector(i, time));
                else if (type == Animation3D::TrackType::ROTATION)
                    s->set_bone_pose_rotation(b.index, a->sample_rotation(i, time));
                else if (type == Animation3D::TrackType::SCALE)
                    s->set_bone_pose_scale(b.index, a->sample_vector(i, time, {1, 1, 1}));
                break;
            }
            case Target::NODE: {
                auto* n = static_cast<Node3D*>(static_cast<Node*>(obj));
                // Each track changes one part of the current transform and writes it back, so
                // position, rotation and scale tracks on one node add up.
                Transform3D t = n->get_transform();
                if (type == Animation3D::TrackType::POSITION) {
                    t.origin = a->sample_vector(i, time);
                } else if (type == Animation3D::TrackType::ROTATION) {
                    // Replaces the rotation but carries over the scale, which shares the basis
                    // with it.
                    t.basis = Basis(a->sample_rotation(i, time)) * Basis::from_scale(t.basis.get_scale());
                } else if (type == Animation3D::TrackType::SCALE) {
                    // Orthonormalizing strips the old scale and keeps the rotation; without it
                    // scales would multiply up frame after frame. A track with no keys falls back
                    // to a scale of 1.
                    t.basis = t.basis.orthonormalized() * Basis::from_scale(a->sample_vector(i, time, {1, 1, 1}));
                }
                n->set_transform(t);
                break;
            }
            case Target::BLEND_SHAPE:
                static_cast<MeshInstance3D*>(static_cast<Node*>(obj))->set_blend_shape_value(b.index, a->sample_blend_shape(i, time));
                break;
            case Target::NONE:
                break;
        }
    }
}

}  // namespace qrv
