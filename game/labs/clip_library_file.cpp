/*
 * Turns a clip library into JSON text and back, as a whole or not at all. encode() builds the
 * document through clip_object() and key_row(); decode() goes down through read_clip(),
 * read_track() and read_key(), and the first bad value at any level refuses the entire text. Both
 * sides share a fixed layout of two tracks per joint, positions at even places and rotations at
 * odd ones. The order of keys, the range of clip lengths and the pairing of a joint's keys are
 * checked on reading alone.
 */
#include "game/labs/clip_library_file.h"

#include <array>
#include <cmath>

#include "engine/io/json_util.h"
#include "game/rig/clips.h"
#include "game/rig/joint.h"

namespace qrv::labs {

namespace {

using rig::RigClip;

constexpr int TRACK_COUNT = 2 * rig::JOINT_COUNT;

// Track 5, for example, belongs to ALL_JOINTS[2] and, being odd, is its rotation track.
std::string track_path(int track) {
    return rig::bone_path(rig::ALL_JOINTS[size_t(track / 2)]) +
           (track % 2 == 0 ? ":position" : ":rotation_degrees");
}

bool finite(double v) {
    return std::isfinite(v);
}

// --- writing ---

std::optional<Array> key_row(const RigClip::Key& key, bool position) {
    // JSON cannot hold NaN or infinity, so such a key fails the clip here, before any text is
    // made.
    if (!finite(key.time) || !finite(key.transition)) return std::nullopt;
    Array row{Variant(key.time)};
    if (position) {
        const Vector2* p = key.value.get_if<Vector2>();
        if (!p || !p->is_finite()) return std::nullopt;
        row.push_back(Variant(double(p->x)));
        row.push_back(Variant(double(p->y)));
    } else {
        // A turn may be stored as a whole or a real number; it is written as a real either way.
        if (!key.value.is_number() || !finite(key.value.as_float())) return std::nullopt;
        row.push_back(Variant(key.value.as_float()));
    }
    // Left out at 1.0 to keep rows short: a position key at 0.5 s is [0.5, 3, -2], with transition
    // 2 it is [0.5, 3, -2, 2]. read_key() then leaves the field as a new RigClip::Key has it, so
    // that default has to be 1.0 as well.
    if (key.transition != 1.0) row.push_back(Variant(key.transition));
    return row;
}

std::optional<Dictionary> clip_object(std::string_view id, const RigClip& clip) {
    if (!ClipLibraryFile::plain_id(id) || !finite(clip.length) || !finite(clip.step)) return std::nullopt;
    // The loop below indexes the tracks up to TRACK_COUNT and takes their kind from their place,
    // so the count must match exactly.
    if (clip.tracks.size() != size_t(TRACK_COUNT)) return std::nullopt;
    Array tracks;
    for (int t = 0; t < TRACK_COUNT; ++t) {
        const RigClip::Track& track = clip.tracks[size_t(t)];
        if (track.keys.size() > ClipLibraryFile::MAX_KEYS) return std::nullopt;
        Array keys;
        for (const RigClip::Key& key : track.keys) {
            auto row = key_row(key, t % 2 == 0);
            if (!row) return std::nullopt;
            keys.push_back(Variant(std::move(*row)));
        }
        Dictionary out;
        out.set("path", Variant(track.path));
        // These words and the ones for update and loop are the same that read_track() and
        // read_clip() pass to choice(); a change on one side alone makes written files unreadable.
        out.set("interpolation", Variant(track.interpolation == RigClip::Interpolation::NEAREST ? "nearest" : "linear"));
        out.set("update", Variant(track.update == RigClip::UpdateMode::DISCRETE ? "discrete" : "continuous"));
        out.set("enabled", Variant(track.enabled));
        out.set("loop_wrap", Variant(track.loop_wrap));
        out.set("keys", Variant(std::move(keys)));
        tracks.push_back(Variant(std::move(out)));
    }
    Dictionary out;
    out.set("id", Variant(id));
    out.set("length", Variant(clip.length));
    out.set("loop", Variant(clip.is_looping() ? "linear" : "none"));
    out.set("step", Variant(clip.step));
    out.set("tracks", Variant(std::move(tracks)));
    return out;
}

// --- reading ---

// A text value among two known ones: 0 for the first, 1 for the second, -1 otherwise.
int choice(const Dictionary& object, std::string_view key, std::string_view first, std::string_view second) {
    const Variant* v = object.find(Variant(key));
    if (!v || !v->is<std::string>()) return -1;
    const std::string_view text = v->as_string();
    // An unknown word gives the same -1 as a missing or non-text value, so callers need one test
    // for all three.
    return text == first ? 0 : text == second ? 1 : -1;
}

// A missing flag is told apart from a false one, and a number or text is not converted;
// read_track() refuses the track in these cases.
std::optional<bool> flag(const Dictionary& object, std::string_view key) {
    const Variant* v = object.find(Variant(key));
    if (!v || !v->is<bool>()) return std::nullopt;
    return v->as_bool();
}

std::optional<double> number(const Dictionary& object, std::string_view key) {
    const Variant* v = object.find(Variant(key));
    return v ? json_number(*v) : std::nullopt;
}

std::optional<RigClip::Key> read_key(const Variant& v, bool position) {
    const Array* row = v.get_if<Array>();
    const size_t values = position ? 2 : 1;
    // The row's length tells whether a transition is present: three or four numbers for a
    // position, two or three for a turn. This check also keeps the loop below within the four
    // places of n.
    if (!row || (row->size() != 1 + values && row->size() != 2 + values)) return std::nullopt;
    RigClip::Key key;
    std::array<double, 4> n{};
    for (size_t i = 0; i < row->size(); ++i) {
        auto x = json_number((*row)[i]);
        if (!x) return std::nullopt;
        n[i] = *x;
    }
    key.time = n[0];
    if (key.time < 0) return std::nullopt;
    if (position) {
        const Vector2 p{float(n[1]), float(n[2])};
        // A double within range can still overflow the float of a point.
        if (!p.is_finite()) return std::nullopt;
        key.value = Variant(p);
    } else {
        key.value = Variant(n[1]);
    }
    // The transition follows the values, at n[3] for a position and n[2] for a turn.
    if (row->size() == 2 + values) key.transition = n[1 + values];
    return key;
}

std::optional<RigClip::Track> read_track(const Variant& v, int index) {
    const Dictionary* object = v.get_if<Dictionary>();
    if (!object) return std::nullopt;
    const Variant* path = object->find(Variant("path"));
    // The path must be the one for this place in the list, so tracks in another order are refused
    // rather than sorted.
    if (!path || !path->is<std::string>() || path->as_string() != track_path(index)) return std::nullopt;
    RigClip::Track track;
    track.path = std::string(path->as_string());
    const int interpolation = choice(*object, "interpolation", "linear", "nearest");
    const int update = choice(*object, "update", "continuous", "discrete");
    const auto enabled = flag(*object, "enabled");
    const auto loop_wrap = flag(*object, "loop_wrap");
    if (interpolation < 0 || update < 0 || !enabled || !loop_wrap) return std::nullopt;
    track.interpolation = interpolation == 0 ? RigClip::Interpolation::LINEAR : RigClip::Interpolation::NEAREST;
    track.update = update == 0 ? RigClip::UpdateMode::CONTINUOUS : RigClip::UpdateMode::DISCRETE;
    track.enabled = *enabled;
    track.loop_wrap = *loop_wrap;
    const Variant* keys = object->find(Variant("keys"));
    const Array* rows = keys ? keys->get_if<Array>() : nullptr;
    // An empty key list is refused, so every track of a decoded clip has at least one key.
    if (!rows || rows->empty() || rows->size() > ClipLibraryFile::MAX_KEYS) return std::nullopt;
    track.keys.reserve(rows->size());
    for (const Variant& row : *rows) {
        auto key = read_key(row, index % 2 == 0);
        if (!key) return std::nullopt;
        // In time order, one key a time, as the clip keeps them.
        if (!track.keys.empty() &&
            (key->time <= track.keys.back().time || RigClip::same_time(track.keys.back().time, key->time)))
            return std::nullopt;
        // By now the key is later than the last one kept and does not count as the same time, so
        // appending keeps the order.
        track.keys.push_back(std::move(*key));
    }
    return track;
}

std::optional<RigClip> read_clip(const Dictionary& object) {
    RigClip clip;
    const auto length = number(object, "length");
    const auto step = number(object, "step");
    const int loop = choice(object, "loop", "none", "linear");
    // The length must lie within the limits of rig::Clips, both ends included; a step of zero is
    // allowed, a negative one is not.
    if (!length || *length < rig::Clips::MIN_LENGTH || *length > rig::Clips::MAX_LENGTH || !step || *step < 0 || loop < 0) return std::nullopt;
    clip.length = *length;
    clip.step = *step;
    clip.loop_mode = loop == 0 ? RigClip::LoopMode::NONE : RigClip::LoopMode::LINEAR;
    const Variant* tracks = object.find(Variant("tracks"));
    const Array* list = tracks ? tracks->get_if<Array>() : nullptr;
    // Checked before any track is read, since the joint loop further down indexes clip.tracks
    // directly.
    if (!list || list->size() != size_t(TRACK_COUNT)) return std::nullopt;
    for (int t = 0; t < TRACK_COUNT; ++t) {
        auto track = read_track((*list)[size_t(t)], t);
        if (!track) return std::nullopt;
        clip.tracks.push_back(std::move(*track));
    }
    // A joint's two tracks are keyed together.
    for (rig::Joint j : rig::ALL_JOINTS) {
        const auto& position = clip.tracks[size_t(rig::Clips::position_track(j))].keys;
        const auto& turn = clip.tracks[size_t(rig::Clips::rotation_track(j))].keys;
        // Sizes are compared first, so that k is valid in both lists; after that each pair of keys
        // must agree in time.
        if (position.size() != turn.size()) return std::nullopt;
        for (size_t k = 0; k < position.size(); ++k)
            if (!RigClip::same_time(position[k].time, turn[k].time)) return std::nullopt;
    }
    return clip;
}

}  // namespace

// Compares plain ASCII ranges, so the result does not depend on the locale: run_fast-2 passes,
// while run.fast, a space or any byte outside ASCII fails. Both encode() and decode() apply it to
// every clip.
bool ClipLibraryFile::plain_id(std::string_view id) {
    if (id.empty() || id.size() > MAX_ID_LENGTH) return false;
    for (char c : id) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                           c == '-';
        if (!plain) return false;
    }
    return true;
}

// An empty text means failure; it cannot be mistaken for a result, because a written document has
// at least its format, version and clips.
std::string ClipLibraryFile::encode(const rig::ClipLibrary& library) {
    if (library.empty() || library.size() > MAX_CLIPS) return {};
    Array clips;
    for (const auto& [id, clip] : library) {
        auto object = clip_object(id, clip);
        if (!object) return {};
        clips.push_back(Variant(std::move(*object)));
    }
    Dictionary document;
    document.set("format", Variant(FORMAT));
    document.set("version", Variant(VERSION));
    document.set("clips", Variant(std::move(clips)));
    JsonWriteResult written = write_json(Variant(std::move(document)));
    // The same limit that decode() applies first, so a text too large to be read back is never
    // handed out.
    if (!written.ok() || written.text.size() > MAX_BYTES) return {};
    return written.text;
}

std::optional<rig::ClipLibrary> ClipLibraryFile::decode(std::string_view text) {
    // Tested before parsing, so an oversized text costs no parsing work.
    if (text.size() > MAX_BYTES) return std::nullopt;
    JsonLimits limits;
    limits.max_bytes = MAX_BYTES;
    // Document, clip list, clip, track list, track, key list, key.
    limits.max_depth = 8;
    JsonParseResult parsed = parse_json(text, limits);
    if (!parsed.ok()) return std::nullopt;
    const Dictionary* document = parsed.value.get_if<Dictionary>();
    if (!document) return std::nullopt;
    const Variant* format = document->find(Variant("format"));
    const Variant* version = document->find(Variant("version"));
    if (!format || !format->is<std::string>() || format->as_string() != FORMAT) return std::nullopt;
    // One version is accepted, with no conversion from others.
    if (!version || !version->is<int64_t>() || version->as_int() != VERSION) return std::nullopt;
    const Variant* clips = document->find(Variant("clips"));
    const Array* list = clips ? clips->get_if<Array>() : nullptr;
    if (!list || list->empty() || list->size() > MAX_CLIPS) return std::nullopt;
    rig::ClipLibrary library;
    for (const Variant& entry : *list) {
        const Dictionary* object = entry.get_if<Dictionary>();
        if (!object) return std::nullopt;
        const Variant* id = object->find(Variant("id"));
        // A repeated id refuses the text; otherwise the second clip would silently take the place
        // of the first.
        if (!id || !id->is<std::string>() || !plain_id(id->as_string()) || library.has(id->as_string()))
            return std::nullopt;
        auto clip = read_clip(*object);
        if (!clip) return std::nullopt;
        // Clips gather in a local library that is returned only after every entry has passed, so a
        // caller never receives part of one.
        library.set(id->as_string(), std::move(*clip));
    }
    return library;
}

}  // namespace qrv::labs
