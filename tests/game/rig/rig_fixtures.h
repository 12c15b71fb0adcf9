#pragma once
// Shared helpers of the rig tests: a scratch folder per test and point comparisons.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/vector2.h"

namespace qrv::rig::fixtures {

inline std::filesystem::path scratch_dir(const std::string& tag) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name)
        if (c == '/') c = '_';
    // A name of its own (mkdtemp), so two runs of one test at once never share the folder.
    std::string pattern =
        (std::filesystem::temp_directory_path() / ("qrv_rig_" + tag + "_" + name + "_XXXXXX")).string();
    if (!mkdtemp(pattern.data())) ADD_FAILURE() << "no temporary folder";
    return pattern;
}

inline void write_text(const std::filesystem::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

inline ::testing::AssertionResult near(Vector2 got, Vector2 want, float tolerance = 1e-3f) {
    if (std::fabs(got.x - want.x) <= tolerance && std::fabs(got.y - want.y) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << got.x << ", " << got.y << ") is not (" << want.x << ", " << want.y << ")";
}

}  // namespace qrv::rig::fixtures

#include "engine/core/transform2d.h"
#include "game/rig/clip_key.h"
#include "game/rig/manual.h"
#include "game/rig/rig.h"

namespace qrv::rig::fixtures {

// A rig assembled with a skin (the parts-atlas skin unless told), outside any tree.
inline std::unique_ptr<Rig> rig_of(int skin = Rig::MANUAL_ENFIELD) {
    auto rig = std::make_unique<Rig>();
    rig->assemble(skin);
    return rig;
}

// Rest offsets of the parts-atlas rig, straight from the atlas pivots.
inline PerJoint<Vector2> atlas_rest() {
    PerJoint<Vector2> pivots = Manual::pivots(ORIGIN), rest;
    for (Joint j : ALL_JOINTS) {
        std::optional<Joint> p = PARENTS[j];
        rest[j] = pivots[j] - (p ? pivots[*p] : ORIGIN);
    }
    return rest;
}

// World (rig-space) frames of the bones posed by a key: each bone at rest + offset, turned by its
// angle, under its parent.
inline PerJoint<Transform2D> key_frames(const PerJoint<Vector2>& rest, const ClipKey& key) {
    PerJoint<Transform2D> world;
    constexpr float deg = 3.14159265358979323846f / 180.0f;
    for (Joint j : ALL_JOINTS) {
        Vector2 place = rest[j] + key.offset(j) + (j == ROOT ? key.root_offset : Vector2());
        Transform2D local(key.angle(j) * deg, place);
        std::optional<Joint> p = PARENTS[j];
        world[j] = p ? world[*p] * local : local;
    }
    return world;
}

}  // namespace qrv::rig::fixtures
