// The flat sheets baked from the rig art: what the game reads from them holds, the German ones are in
// field grey, and a baked frame shows the same pixels as the rig art drawn by the real renderer.
#include "tools/forge/flat_sheets.h"

#include <gtest/gtest.h>

#include "engine/render/sub_viewport.h"
#include "game/rig/rig_art.h"
#include "game/rig/rig_art_fixtures.h"
#include "offscreen_renderer.h"
#include "tools/forge/palette.h"
#include "gl_required.h"

using namespace qrv;
using namespace qrv::forge;

namespace {

const std::vector<std::pair<std::string, Image>>& baked() {
    static const std::vector<std::pair<std::string, Image>> sheets = FlatSheets::bake();
    return sheets;
}

const Image& sheet(std::string_view path) {
    for (const auto& [p, image] : baked())
        if (p == path) return image;
    static const Image none;
    return none;
}

// How many opaque pixels of a sheet show a colour of the material's ramp.
int count_of(const Image& image, Mat m) {
    int n = 0;
    const Ramp r = ramp_of(m);
    for (int y = 0; y < image.get_height(); ++y)
        for (int x = 0; x < image.get_width(); ++x) {
            const Color c = image.get_pixel(x, y);
            if (c.a < 0.5f) continue;
            for (int i = 0; i < r.count; ++i)
                if (to_color(r.steps[size_t(i)]).to_rgba32() == Color(c.r, c.g, c.b, 1).to_rgba32()) ++n;
        }
    return n;
}

}  // namespace

TEST(FlatSheets, WhatTheGameReadsHoldsAndTheSidesShowTheirCloth) {
    EXPECT_EQ(FlatSheets::check(baked()), std::vector<std::string>());
    EXPECT_EQ(sheet("assets/qrv/uk/uk_sold_stay_shoot.png").get_width(), 4 * 128);
    EXPECT_EQ(sheet("assets/qrv/uk/uk_sold_running_shoot.png").get_width(), 128);
    EXPECT_EQ(sheet("assets/qrv/ger/death_up_18.png").get_width(), 4 * 128);
    const Image& british = sheet("assets/qrv/uk/rifle/uk_sold_running.png");
    const Image& german = sheet("assets/qrv/ger/ger_sold_running.png");
    EXPECT_GT(count_of(british, Mat::KHAKI), 200);
    EXPECT_EQ(count_of(british, Mat::FIELD_GREY), 0);
    EXPECT_GT(count_of(german, Mat::FIELD_GREY), 200);
    EXPECT_EQ(count_of(german, Mat::KHAKI), 0);
    EXPECT_GT(count_of(german, Mat::PICKEL_LEATHER), 10);  // the spiked helmet
    EXPECT_GT(count_of(british, Mat::BRODIE), 10);         // the flat steel helmet
    // A sheet the check reads wrongly is reported.
    std::vector<std::pair<std::string, Image>> broken = baked();
    for (auto& [p, image] : broken)
        if (p == "assets/qrv/uk/death_up_1.png") image = Image(4 * 128, 128, Image::Format::RGBA8);
    EXPECT_EQ(FlatSheets::check(broken).size(), 1u);
}

TEST(FlatSheets, ABakedFrameIsTheRigArtsOwnPicture) {
    auto renderer = testing_support::offscreen_renderer();
    if (!renderer) QRV_GL_UNAVAILABLE() << "no GLES 3 context";
    rig::fixtures::ArtStage stage(std::move(renderer));
    const Image& flat = sheet("assets/qrv/uk/uk_sold_running.png");
    for (int frame = 0; frame < 3; ++frame) {
        // A fresh art per frame, as the forge bakes them.
        rig::RigArt* art = stage.add_art(("Frame" + std::to_string(frame)).c_str());
        art->present(false, rig::RigArt::Pose::RUN, frame, frame, "lewis", float(frame) / 3.0f);
        stage.frame();
        Image canvas = art->get_canvas()->get_image();
        canvas.convert(Image::Format::RGBA8);
        int differing = 0, opaque = 0;
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x) {
                const Color a = canvas.get_pixel(x + 72, y + 19), b = flat.get_pixel(frame * 128 + x, y);
                opaque += a.a > 0.5f;
                if ((a.a > 0.5f) != (b.a > 0.5f) ||
                    (a.a > 0.5f && Color(a.r, a.g, a.b, 1).to_rgba32() != Color(b.r, b.g, b.b, 1).to_rgba32()))
                    ++differing;
            }
        EXPECT_GT(opaque, 500) << frame;
        // Nearest sampling on the CPU and on the GPU may split a pixel centre on a piece's edge.
        EXPECT_LT(differing, opaque / 100) << frame;
    }
}
