// The barracks, crew sheets, tank and Vickers report the forge makes, against the frame layouts,
// cut boxes and points the battle code relies on.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "engine/audio/wav_decoder.h"
#include "engine/render/image.h"
#include "game/battle/british_mortar_art.h"
#include "game/battle/defense.h"
#include "game/battle/destructible_barracks.h"
#include "game/battle/tank_boss.h"
#include "tools/forge/forge.h"

using namespace qrv;
using namespace qrv::forge;
using qrv::battle::BritishMortarArt;
using qrv::battle::Defense;
using qrv::battle::destructible_barracks;
using qrv::battle::tank_boss;

namespace {

const ForgeOutput& made() {
    static const ForgeOutput out = Forge::build();
    return out;
}

Image picture(const std::string& path) {
    Image img;
    auto it = made().files().find(path);
    if (it == made().files().end() || !img.load_png_from_buffer(it->second)) ADD_FAILURE() << path << " not made";
    img.convert(Image::Format::RGBA8);
    return img;
}

bool opaque_near(const Image& img, Vector2 p, int r) {
    for (int y = int(p.y) - r; y <= int(p.y) + r; ++y)
        for (int x = int(p.x) - r; x <= int(p.x) + r; ++x)
            if (x >= 0 && y >= 0 && x < img.get_width() && y < img.get_height() && img.get_pixel(x, y).a > 0.99f)
                return true;
    return false;
}

}  // namespace

TEST(ForgeBattleUnitArt, CrewSheetsHoldTheFramesTheCrewsShow) {
    struct Case {
        const char* path;
        int frames;
    };
    const Case cases[] = {{Defense::GER_MG_SHOOT, Defense::SHOOT_FRAMES},  {Defense::UK_MG_SHOOT, Defense::SHOOT_FRAMES},
                          {Defense::GER_MORTAR_SHOOT, Defense::SHOOT_FRAMES}, {Defense::UK_MORTAR_SHOOT, Defense::SHOOT_FRAMES},
                          {Defense::GER_MORTAR_DEATH, Defense::MORTAR_FALL_FRAMES},
                          {Defense::UK_MORTAR_DEATH, Defense::MORTAR_FALL_FRAMES},
                          {Defense::GER_MG_BODY, 1},                           {Defense::UK_MG_BODY, 1}};
    for (const Case& c : cases) {
        Image img = picture(c.path);
        EXPECT_EQ(img.get_width(), Defense::FRAME_SIZE * c.frames) << c.path;
        EXPECT_EQ(img.get_height(), Defense::FRAME_SIZE) << c.path;
        // Every frame shows its crew standing on the floor point.
        for (int f = 0; f < c.frames; ++f)
            EXPECT_TRUE(opaque_near(img, Defense::FRAME_FLOOR + Vector2(float(Defense::FRAME_SIZE * f), -4.0f), 12))
                << c.path << " frame " << f;
    }
}

TEST(ForgeBattleUnitArt, BritishMortarTubeLiesInsideItsCut) {
    Image sheet = picture(Defense::UK_MORTAR_SHOOT);
    Image tube = BritishMortarArt::cut_tube(sheet);
    int kept = 0;
    for (int y = 0; y < tube.get_height(); ++y)
        for (int x = 0; x < tube.get_width(); ++x) kept += tube.get_pixel(x, y).a > 0.99f;
    EXPECT_GT(kept, 80);  // the tube, plate and bipod, not a sliver
    // The tube's mouth sits on the muzzle point: FLOOR + MUZZLE in the view is (47, 66) on the sheet.
    EXPECT_TRUE(opaque_near(sheet, Vector2(47, 66) + Vector2(0, 2), 2));
}

TEST(ForgeBattleUnitArt, TankAndBarracksPictures) {
    Image tank = picture(tank_boss::PICTURE);
    EXPECT_EQ(tank.get_width(), 192);
    EXPECT_EQ(tank.get_height(), 128);
    // Steel at both muzzles and at the hull gun, the tank facing left.
    EXPECT_TRUE(opaque_near(tank, tank_boss::PICTURE_ORIGIN + tank_boss::NEAR_CANNON, 1));
    EXPECT_TRUE(opaque_near(tank, tank_boss::PICTURE_ORIGIN + tank_boss::FAR_CANNON, 1));
    EXPECT_TRUE(opaque_near(tank, tank_boss::PICTURE_ORIGIN + tank_boss::HULL_GUN + Vector2(-12, -2), 1));
    EXPECT_LT(tank.get_pixel(0, 0).a, 0.01f);
    for (const char* path : {destructible_barracks::FIELD_PICTURE, destructible_barracks::BRICK_PICTURE,
                             destructible_barracks::IRON_PICTURE}) {
        Image b = picture(path);
        EXPECT_EQ(b.get_width(), 232) << path;
        // The roof carries the flag at its mount; the walls stand on the ground point.
        EXPECT_TRUE(opaque_near(b, destructible_barracks::PICTURE_ORIGIN + Vector2(-21, -136), 3)) << path;
        EXPECT_TRUE(opaque_near(b, destructible_barracks::PICTURE_ORIGIN + Vector2(0, 40), 3)) << path;
        EXPECT_LT(b.get_pixel(0, 0).a, 0.01f) << path;
    }
}

TEST(ForgeBattleUnitArt, VickersReportIsAMonoShot) {
    auto it = made().files().find(Defense::VICKERS);
    ASSERT_NE(it, made().files().end());
    WavDecoder::Result wav = WavDecoder::decode(it->second);
    ASSERT_TRUE(wav.ok()) << wav.error;
    EXPECT_EQ(wav.stream->get_channels(), 1);
    EXPECT_EQ(wav.stream->get_sample_rate(), 44100);
    int peak = 0;
    for (int16_t s : wav.stream->get_samples()) peak = std::max(peak, std::abs(int(s)));
    EXPECT_NEAR(20.0 * std::log10(double(peak) / 32767.0), -1.0, 0.05);
    EXPECT_NE(it->second, made().files().at("assets/qrv/sfx/mg08_01.wav"));  // its own report
}
