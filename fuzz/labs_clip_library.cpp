// Arbitrary bytes as the animation lab's clip library file, alone and as the keys of the first track
// of a valid library: reading never crashes or throws; what it accepts has the rig's thirty tracks
// keyed together with finite times and values within the limits; and writing it back reads back the
// same library.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "game/labs/clip_library_file.h"
#include "game/rig/joint.h"

namespace {

using qrv::labs::ClipLibraryFile;
using qrv::rig::ClipLibrary;
using qrv::rig::RigClip;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

// A library of one clip at rest, split around the first track's keys.
struct Template {
    std::string before, after;
    Template() {
        RigClip clip;
        for (qrv::rig::Joint j : qrv::rig::ALL_JOINTS) {
            const std::string path = qrv::rig::bone_path(j);
            clip.insert_key(clip.add_track(path + ":position"), 0.0, qrv::Variant(qrv::Vector2(0, 0)));
            clip.insert_key(clip.add_track(path + ":rotation_degrees"), 0.0, qrv::Variant(0.0));
        }
        ClipLibrary library;
        library.set("idle", clip);
        const std::string text = ClipLibraryFile::encode(library);
        const size_t keys = text.find("\"keys\":");
        if (text.empty() || keys == std::string::npos) fail("no template");
        const size_t start = keys + 7, end = text.find("]]", start);
        before = text.substr(0, start);
        after = text.substr(end + 2);
    }
};

void check(const ClipLibrary& library, size_t input_size) {
    if (library.empty() || library.size() > ClipLibraryFile::MAX_CLIPS) fail("clip count out of range");
    for (const auto& [id, clip] : library) {
        if (!ClipLibraryFile::plain_id(id)) fail("an id that is not plain");
        if (!std::isfinite(clip.length) || clip.length < 0.04 || clip.length > 30) fail("length out of range");
        if (clip.tracks.size() != 30) fail("not thirty tracks");
        for (qrv::rig::Joint j : qrv::rig::ALL_JOINTS) {
            const auto& position = clip.tracks[size_t(2 * qrv::rig::index(j))];
            const auto& turn = clip.tracks[size_t(2 * qrv::rig::index(j) + 1)];
            if (position.keys.empty() || position.keys.size() != turn.keys.size() ||
                position.keys.size() > ClipLibraryFile::MAX_KEYS)
                fail("a joint's tracks not keyed together");
            for (size_t k = 0; k < position.keys.size(); ++k) {
                const qrv::Vector2* p = position.keys[k].value.get_if<qrv::Vector2>();
                if (!p || !p->is_finite() || !std::isfinite(position.keys[k].time)) fail("a bad position key");
                if (!turn.keys[k].value.is<double>() || !std::isfinite(turn.keys[k].value.as_float()))
                    fail("a bad turn key");
                if (!RigClip::same_time(position.keys[k].time, turn.keys[k].time)) fail("keys at other times");
            }
        }
    }
    const std::string again = ClipLibraryFile::encode(library);
    // Rewritten numbers may take more room than they did; only a file near the limit may outgrow it.
    if (again.empty()) {
        if (input_size < ClipLibraryFile::MAX_BYTES / 2) fail("an accepted library could not be written");
        return;
    }
    auto back = ClipLibraryFile::decode(again);
    if (!back || !(*back == library)) fail("writing and reading changed the library");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Template shape;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto library = ClipLibraryFile::decode(text)) check(*library, size);
    const std::string spliced = shape.before + std::string(text) + shape.after;
    if (auto library = ClipLibraryFile::decode(spliced)) check(*library, spliced.size());
    return 0;
}
