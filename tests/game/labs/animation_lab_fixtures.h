#pragma once
// The animation lab on the null render backend: a view of 1280 x 720 holding the lab, laid out, on
// the British skin; and a clip of its own to edit.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/render/viewport.h"
#include "engine/scene/scene_tree.h"
#include "game/labs/animation_lab.h"
#include "game/rig/clip_key.h"
#include "game/rig/clips.h"
#include "game/rig/rig.h"
#include "engine/scene/game.h"
#include "game/shell/project_theme.h"

namespace qrv::labs::fixtures {

struct LabStage {
    Game game{GameOptions{.make_root = [] { return std::make_unique<Viewport>("root"); }}};
    qrv::shell::ProjectTheme& look = qrv::shell::ProjectTheme::install(game);
    SceneTree& tree = game.tree();
    AnimationLab* lab = nullptr;

    // `clips`: the folder the lab keeps its clip libraries in (none of its own by default).
    explicit LabStage(Vector2i size = {1280, 720}, std::filesystem::path clips = {}) {
        tree.get_root()->as_viewport()->set_size(size);
        auto made = std::make_unique<AnimationLab>();
        // No saved anchor points of the user's own reach the tests.
        made->anchors_path = std::filesystem::path(QRV_BINARY_DIR) / "labs_no_anchors" / "anchors.json";
        // Nor clip libraries: unless a test gives a folder of its own, the lab reads none.
        made->storage_directory =
            clips.empty() ? std::filesystem::path(QRV_BINARY_DIR) / "labs_no_clips" : std::move(clips);
        lab = tree.get_root()->add_child(std::move(made));
        tree.process_frame(0);
    }

    // A clip "probe" of that length with keys at those times on every joint (the spine turned by
    // 10 degrees more at each key), selected.
    void probe(double length, bool looping, const std::vector<double>& times) {
        std::vector<rig::ClipKey> keys;
        for (size_t i = 0; i < times.size(); ++i)
            keys.push_back(rig::ClipKey::at(times[i], {}, {{rig::SPINE, 10.0f * float(i)}}));
        lab->library->set("probe", rig::Clips::clip(*lab->rig, length, looping, keys));
        lab->select_clip("probe");
        lab->dirty.clear();
    }
};

// Key times of a joint's track.
inline std::vector<double> track_times(const rig::RigClip& clip, int track) {
    std::vector<double> out;
    for (const rig::RigClip::Key& key : clip.tracks[size_t(track)].keys) out.push_back(key.time);
    return out;
}

inline ::testing::AssertionResult same_times(const std::vector<double>& got, const std::vector<double>& want) {
    bool same = got.size() == want.size();
    for (size_t i = 0; same && i < got.size(); ++i) same = std::fabs(got[i] - want[i]) < 1e-9;
    if (same) return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure() << "times";
    for (double t : got) failure << " " << t;
    failure << " are not";
    for (double t : want) failure << " " << t;
    return failure;
}

}  // namespace qrv::labs::fixtures
