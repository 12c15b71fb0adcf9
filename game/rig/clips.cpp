/*
 * Converts clip keys, which hold offsets from rest and local angles, into tracks of full positions
 * and angles, and plays those tracks back onto a rig's bones. The default library is assembled
 * from the built-in tables first and then from the stance, rifle, reload, machine-gun and throw
 * builders. Track order is the shared contract: a joint's two tracks are found by index alone, so
 * building, sampling, checking and rebasing all depend on it.
 */
#include "game/rig/clips.h"

#include <cmath>

#include "engine/core/log.h"
#include "game/rig/class_reload.h"
#include "game/rig/item_throw.h"
#include "game/rig/prone_mg.h"
#include "game/rig/rifle.h"
#include "game/rig/rig.h"
#include "game/rig/stances.h"

namespace qrv::rig {

namespace {

// Reads through the key's accessors, so a joint the key leaves out counts as zero and passes.
bool finite_key(const ClipKey& key) {
    if (!std::isfinite(key.time) || !key.root_offset.is_finite()) return false;
    for (Joint j : ALL_JOINTS)
        if (!std::isfinite(key.angle(j)) || !key.offset(j).is_finite()) return false;
    return true;
}

// Without angles or offsets the key stands for the rest pose at that time.
ClipKey rest_at(double time) {
    ClipKey k;
    k.time = time;
    return k;
}

// The last key's time is taken as the clip's length, so the keys must come in time order. The
// sidearm reload, for example, gets 1.14. The empty check has to come before keys.back().
void add_from_keys(ClipLibrary& library, const Rig& rig, std::string_view id, std::vector<ClipKey> keys,
                   bool looping) {
    if (library.has(id) || keys.empty()) return;
    library.set(id, Clips::clip(rig, keys.back().time, looping, keys));
}

bool parts_atlas(const Rig& rig) {
    return rig.uses_manual_parts;
}

}  // namespace

RigClip Clips::clip(const PerJoint<Vector2>& rest, double length, bool looping,
                    const std::vector<ClipKey>& keys) {
    RigClip out;
    if (!std::isfinite(length)) {
        log_warning("Rig clip with a non-finite length: made empty instead");
        length = 0.0;
    }
    out.length = length;
    out.loop_mode = looping ? RigClip::LoopMode::LINEAR : RigClip::LoopMode::NONE;
    // Position goes before rotation for each joint, to match position_track and rotation_track: a
    // joint with index 3 owns tracks 6 and 7.
    for (Joint j : ALL_JOINTS) {
        std::string path = bone_path(j);
        out.add_track(path + ":position");
        out.add_track(path + ":rotation_degrees");
    }
    for (const ClipKey& key : keys) {
        // A bad key is dropped for all joints at once, so every track keeps the same key times, as
        // compatible later demands of each joint's pair.
        if (!finite_key(key)) {
            log_warning("Rig clip key with a non-finite time, offset or angle left out");
            continue;
        }
        for (Joint j : ALL_JOINTS) {
            Vector2 offset = key.offset(j);
            // The root offset adds to the root joint's own offset and does not replace it. In
            // "run" at 0.16 the root is keyed at its rest plus {0, -5}, while the other joints are
            // keyed at their rest places.
            if (j == ROOT) offset += key.root_offset;
            insert_pose(out, j, key.time, rest[j] + offset, key.angle(j));
        }
    }
    return out;
}

void Clips::insert_pose(RigClip& clip, Joint joint, double time, Vector2 position, float angle) {
    // All three values are checked before either track is written, so a joint cannot end up with a
    // position key that lacks its turn key.
    if (!std::isfinite(time) || !position.is_finite() || !std::isfinite(angle)) {
        log_warning("Rig clip pose with a non-finite time, place or angle left out");
        return;
    }
    // Both tracks must already exist in the clip; clip() adds them before it inserts any pose.
    clip.insert_key(position_track(joint), time, Variant(position));
    clip.insert_key(rotation_track(joint), time, Variant(double(angle)));
}

RigClip Clips::clip(const Rig& rig, double length, bool looping, const std::vector<ClipKey>& keys) {
    return clip(rig.rest_offsets(), length, looping, keys);
}

// Does nothing on a rig that is not assembled, since the loop uses each bone without a null check.
void Clips::sample_pose(Rig& rig, const RigClip& clip, double time) {
    if (!rig.is_assembled()) return;
    for (Joint j : ALL_JOINTS) {
        Bone* bone = rig.joint(j);
        // Resetting first clears what an earlier pose left on the bone, so a track that yields no
        // usable value shows the rest and not a stale place or turn.
        bone->apply_rest();
        Variant position = clip.evaluate(position_track(j), time);
        if (const Vector2* p = position.get_if<Vector2>()) bone->set_position(*p);
        Variant turn = clip.evaluate(rotation_track(j), time);
        if (turn.is_number()) bone->set_rotation_degrees(float(turn.as_float()));
    }
}

std::string_view Clips::title(std::string_view id) {
    for (const Title& t : TITLES)
        if (t.id == id) return t.title;
    return {};
}

// Each table's last key time equals that clip's length in TABLE_CLIPS; change the two together. A
// joint left out of a key is written as 0 at that time, not skipped: in "run" the ARM goes from 6
// through 0 at 0.16 to -6 at 0.32.
std::vector<ClipKey> Clips::table_keys(std::string_view id) {
    if (id == "idle")
        return {rest_at(0), ClipKey::at(0.6, {0, -0.7f}, {{SPINE, -3}, {HEAD, 3}, {WEAPON, 2}}),
                rest_at(1.2)};
    if (id == "run") {
        ClipKey first = ClipKey::at(
            0, {0, -2}, {{SPINE, 9}, {THIGH, -22}, {SHIN, 19}, {REAR_THIGH, 20}, {REAR_SHIN, -24}, {ARM, 6}});
        // The closing key copies the first, so the loop joins without a jump. Halfway, at 0.32,
        // the legs trade values: THIGH goes from -22 to 20 and REAR_THIGH from 20 to -22.
        ClipKey last = first;
        last.time = 0.64;
        return {first,
                ClipKey::at(0.16, {0, -5},
                            {{SPINE, 12}, {THIGH, -7}, {SHIN, 27}, {REAR_THIGH, 11}, {REAR_SHIN, -30}}),
                ClipKey::at(
                    0.32, {0, -2},
                    {{SPINE, 9}, {THIGH, 20}, {SHIN, -24}, {REAR_THIGH, -22}, {REAR_SHIN, 19}, {ARM, -6}}),
                ClipKey::at(0.48, {0, -5},
                            {{SPINE, 12}, {THIGH, 11}, {SHIN, -30}, {REAR_THIGH, -7}, {REAR_SHIN, 27}}),
                last};
    }
    // Ends in the raised pose and not at rest, unlike the other tables that do not loop.
    if (id == "aim")
        return {rest_at(0),
                ClipKey::at(0.42, {1, 0}, {{SPINE, 5}, {HEAD, -5}, {ARM, -9}, {FOREARM, -4}, {WEAPON, 4}})};
    if (id == "fire")
        return {rest_at(0),
                ClipKey::at(0.04, {-1.6f, 0}, {{SPINE, -5}, {HEAD, 4}, {FOREARM, -7}, {WEAPON, -6}}),
                ClipKey::at(0.12, {-0.6f, 0}, {{SPINE, -2}, {WEAPON, -2}}), rest_at(0.24)};
    if (id == "reload")
        return {rest_at(0), ClipKey::at(0.23, {-1, 0}, {{SPINE, 5}, {HEAD, 8}, {FOREARM, 18}, {WEAPON, 13}}),
                ClipKey::at(0.52, {-0.6f, 0},
                            {{HEAD, 13}, {ARM, 11}, {FOREARM, -13}, {WEAPON, 28}, {REAR_FOREARM, -21}}),
                ClipKey::at(0.79, {0, 0}, {{HEAD, 5}, {FOREARM, 15}, {WEAPON, 10}}), rest_at(1.04)};
    return {};
}

// The call order fixes the order of the clips in the library. The table clips go in through set,
// and the later builders skip ids already held.
ClipLibrary Clips::defaults(const Rig& rig) {
    ClipLibrary library;
    for (const TableClip& t : TABLE_CLIPS) {
        // On the parts-atlas skin add_enfield_stances supplies "aim_standing", so the table's
        // "aim" is left out.
        if (t.id == "aim" && parts_atlas(rig)) continue;
        library.set(t.id, clip(rig, t.length, t.loops, table_keys(t.id)));
    }
    add_enfield_stances(library, rig);
    add_qrv_rifle_clips(library, rig);
    add_class_reloads(library, rig);
    add_prone_mg(library, rig);
    add_item_throws(library, rig);
    return library;
}

void Clips::add_enfield_stances(ClipLibrary& library, const Rig& rig) {
    if (!parts_atlas(rig)) return;
    if (!library.has("aim_standing"))
        library.set("aim_standing",
                    clip(rig, 0.42, false, {rest_at(0), Stances::frame(rig, 0.42, Stances::AIM)}));
    if (!library.has("kneel"))
        library.set("kneel", clip(rig, 0.62, false, {rest_at(0), Stances::frame(rig, 0.62, Stances::KNEEL)}));
    if (!library.has("prone")) {
        // The body goes down through the kneel: rest at 0, kneel at 0.42, then three blends toward
        // prone with weights 1/3, 2/3 and 1. The last one falls at 1.0, the clip's length.
        std::vector<ClipKey> keys = {rest_at(0), Stances::frame(rig, 0.42, Stances::KNEEL)};
        for (int step = 1; step <= 3; ++step) {
            const float w = float(step) / 3.0f;
            // lerp(0.42, 1.0, w) to the nearest 0.01 s: 0.61, 0.81, 1.0.
            const double t = std::round((0.42 + (1.0 - 0.42) * double(w)) * 100.0) / 100.0;
            keys.push_back(Stances::frame(rig, t, Stances::blend(Stances::KNEEL, Stances::PRONE, w)));
        }
        library.set("prone", clip(rig, 1.0, false, keys));
    }
}

void Clips::add_qrv_rifle_clips(ClipLibrary& library, const Rig& rig) {
    if (!parts_atlas(rig)) return;
    for (const Rifle::Clip& c : Rifle::CLIPS) {
        if (library.has(c.id)) continue;
        // The length comes from Rifle::seconds and not from the last key, and the tracks are
        // altered before storing, so add_from_keys does not fit here.
        RigClip made = clip(rig, Rifle::seconds(c.id), false, Rifle::keys(rig, c.id));
        for (RigClip::Track& t : made.tracks)
            t.interpolation = RigClip::Interpolation::NEAREST;
        library.set(c.id, std::move(made));
    }
}

void Clips::add_class_reloads(ClipLibrary& library, const Rig& rig) {
    if (!parts_atlas(rig)) return;
    for (std::string_view id : ClassReload::CLIPS)
        add_from_keys(library, rig, id, ClassReload::keys(rig, id), false);
}

void Clips::add_prone_mg(ClipLibrary& library, const Rig& rig) {
    if (!parts_atlas(rig)) return;
    // Among these clips just ProneMG::FIRE loops.
    for (std::string_view id : ProneMG::CLIPS)
        add_from_keys(library, rig, id, ProneMG::keys(rig, id), id == ProneMG::FIRE);
}

void Clips::add_item_throws(ClipLibrary& library, const Rig& rig) {
    if (!parts_atlas(rig)) return;
    for (std::string_view id : ItemThrow::CLIPS)
        add_from_keys(library, rig, id, ItemThrow::keys(rig, id), false);
}

bool Clips::compatible(const ClipLibrary& library, const Rig&) {
    if (library.empty()) return false;
    for (const auto& [id, c] : library) {
        // This count must be checked first, because the track lookups below index without a bounds
        // check.
        if (c.tracks.size() != size_t(2 * JOINT_COUNT)) return false;
        // NaN would pass both range comparisons, as each is false for it, hence the separate
        // finite test.
        if (!std::isfinite(c.length) || c.length < MIN_LENGTH || c.length > MAX_LENGTH) return false;
        for (Joint j : ALL_JOINTS) {
            const RigClip::Track& position = c.tracks[size_t(position_track(j))];
            const RigClip::Track& turn = c.tracks[size_t(rotation_track(j))];
            const std::string path = bone_path(j);
            if (position.kind != RigClip::TrackKind::VALUE || turn.kind != RigClip::TrackKind::VALUE)
                return false;
            if (position.path != path + ":position" || turn.path != path + ":rotation_degrees") return false;
            // Equal key counts are established here so that the loop can index both key lists with
            // the same k.
            if (position.keys.empty() || position.keys.size() != turn.keys.size()) return false;
            for (size_t k = 0; k < position.keys.size(); ++k)
                if (!RigClip::same_time(position.keys[k].time, turn.keys[k].time)) return false;
        }
    }
    return true;
}

bool Clips::same_clip(const RigClip& a, const RigClip& b) {
    return a == b;
}

// Stored positions include the rest offset, so each key shifts by the difference between the new
// and old rest. With an old rest of {4, 10} and a new one of {5, 12}, a key at {6, 10} becomes {7,
// 12} and keeps its {2, 0} offset. A second call would add the shift again, so run it once per
// library.
void Clips::rebase_british_positions(ClipLibrary& library, const Rig& rig, bool rifle) {
    const PerJoint<Vector2> old_offsets = Rig::offsets_of(Rig::standard_pivots(rifle));
    const PerJoint<Vector2> rest = rig.rest_offsets();
    for (auto& [id, c] : library)
        for (Joint j : ALL_JOINTS) {
            // Track indexes grow with the joint order, so once one is out of range the remaining
            // joints are too.
            if (size_t(position_track(j)) >= c.tracks.size()) break;
            const Vector2 delta = rest[j] - old_offsets[j];
            for (RigClip::Key& key : c.tracks[size_t(position_track(j))].keys)
                if (const Vector2* p = key.value.get_if<Vector2>()) key.value = Variant(*p + delta);
        }
}

}  // namespace qrv::rig
