#pragma once
// Shared helpers of the rig's render tests: an enlarged copy for people to look at, an opaque-pixel
// probe, and the loose comparison with a kept reference picture (QRV_UPDATE_RIG_REFERENCE=1 replaces
// the reference after a deliberate change of the art).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/render/image.h"
#include "engine/render/renderer.h"
#include "engine/render/sub_viewport.h"
#include "engine/render/viewport.h"
#include "engine/scene/scene_tree.h"
#include "game/rig/rig.h"

namespace qrv::rig::fixtures {

// A tree whose offscreen view holds one parts-atlas rig at `place`, drawn once on request.
struct RigStage {
    SceneTree tree{std::make_unique<Viewport>("root")};
    SubViewport* view = nullptr;
    Rig* rig = nullptr;

    RigStage(Vector2i size, Vector2 place) {
        Viewport* root = tree.get_root()->as_viewport();
        root->set_size({64, 48});
        view = root->make_child<SubViewport>("RigView");
        view->set_size(size);
        view->set_transparent_background(true);
        view->set_update_mode(SubViewport::UpdateMode::ONCE);
        rig = view->make_child<Rig>("Soldier");
        rig->set_position(place);
        rig->assemble(Rig::MANUAL_ENFIELD);
    }
    // The view drawn by the renderer and read back as 8-bit RGBA.
    Image shoot(Renderer& renderer) {
        renderer.draw_frame(*tree.get_root()->as_viewport());
        Image shot = view->get_image();
        shot.convert(Image::Format::RGBA8);
        return shot;
    }
};

inline Image enlarged(const Image& src, int scale) {
    Image out(src.get_width() * scale, src.get_height() * scale, Image::Format::RGBA8);
    out.fill(Color(0.45f, 0.5f, 0.4f, 1));
    for (int y = 0; y < out.get_height(); ++y)
        for (int x = 0; x < out.get_width(); ++x) {
            Color c = src.get_pixel(x / scale, y / scale);
            if (c.a > 0.5f) out.set_pixel(x, y, c);
        }
    return out;
}

inline bool opaque_near(const Image& img, Vector2 p, int radius) {
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx)
            if (img.get_pixel(int(std::floor(p.x)) + dx, int(std::floor(p.y)) + dy).a > 0.99f) return true;
    return false;
}

// The same silhouette almost everywhere (under 2 % of the pixels differ in coverage) and close
// colours where both are opaque.
inline void expect_like_reference(const Image& shot, const std::string& name) {
    const std::filesystem::path path =
        std::filesystem::path(QRV_SOURCE_DIR) / "tests/game/rig/data" / (name + ".png");
    if (const char* update = std::getenv("QRV_UPDATE_RIG_REFERENCE"); update && std::string(update) == "1") {
        ASSERT_TRUE(shot.save_png(path.string()));
    }
    Image reference;
    ASSERT_TRUE(reference.load(path.string())) << path;
    reference.convert(Image::Format::RGBA8);
    ASSERT_EQ(reference.get_size(), shot.get_size()) << name;
    int mismatched = 0, opaque = 0;
    double colour_error = 0;
    for (int y = 0; y < shot.get_height(); ++y)
        for (int x = 0; x < shot.get_width(); ++x) {
            Color a = shot.get_pixel(x, y), b = reference.get_pixel(x, y);
            if ((a.a > 0.5f) != (b.a > 0.5f)) ++mismatched;
            if (a.a > 0.5f && b.a > 0.5f) {
                ++opaque;
                colour_error += std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b);
            }
        }
    EXPECT_LT(mismatched, shot.get_width() * shot.get_height() / 50) << name;
    ASSERT_GT(opaque, 0) << name;
    EXPECT_LT(colour_error / opaque, 0.1) << name;
}

}  // namespace qrv::rig::fixtures
