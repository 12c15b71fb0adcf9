// The battle effects' pictures and sounds the forge makes, against the sizes, frame layouts and
// sound format the game relies on.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "engine/audio/wav_decoder.h"
#include "engine/render/image.h"
#include "game/combat/blast.h"
#include "game/combat/gun_effects.h"
#include "game/combat/medkit.h"
#include "game/combat/runner.h"
#include "game/combat/sandbag_cover.h"
#include "game/trials/field_battle.h"
#include "tools/forge/forge.h"

using namespace qrv;
using namespace qrv::forge;
using combat::Blast;
using combat::GunEffects;
using combat::Runner;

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

bool frame_drawn(const Image& img, int x0, int y0, int w, int h) {
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x)
            if (img.get_pixel(x, y).a > 0.99f) return true;
    return false;
}

}  // namespace

TEST(ForgeCombatArt, PicturesHaveTheirFrameLayouts) {
    struct Case {
        const char* path;
        int width, height, frame_w, frame_h;
    };
    const Case cases[] = {
        {GunEffects::BLAST_ATLAS, 128, 64, 64, 64},   {GunEffects::MORTAR_FLASH, 128, 32, 32, 32},
        {Blast::CLODS, 64, 64, 16, 16},               {Blast::CRATER, 54, 44, 54, 44},
        {Blast::HEAVY_CRATER, 180, 114, 180, 114},    {GunEffects::MORTAR_SHELL, 8, 8, 8, 8},
    };
    for (const Case& c : cases) {
        Image img = picture(c.path);
        ASSERT_EQ(img.get_width(), c.width) << c.path;
        ASSERT_EQ(img.get_height(), c.height) << c.path;
        for (int y = 0; y < c.height; y += c.frame_h)
            for (int x = 0; x < c.width; x += c.frame_w)
                EXPECT_TRUE(frame_drawn(img, x, y, c.frame_w, c.frame_h)) << c.path << " frame at " << x << ", " << y;
        // Nothing spills over a frame's border into the next frame's.
        EXPECT_EQ(img.get_pixel(0, 0).a, 0.0f) << c.path;
    }
    // The crater's pit sits on the mark's centre as the blast draws it.
    EXPECT_EQ(picture(Blast::CRATER).get_pixel(27, 28).a, 1.0f);
    EXPECT_EQ(picture(Blast::HEAVY_CRATER).get_pixel(90, 58).a, 1.0f);
}

TEST(ForgeCombatArt, PropsStandOnTheirGroundPoints) {
    Image bags = picture(combat::SandbagCover::PICTURE);
    Vector2 o = combat::SandbagCover::PICTURE_ORIGIN;
    EXPECT_EQ(bags.get_pixel(int(o.x), int(o.y) - 2).a, 1.0f);  // bags over the footprint's centre
    EXPECT_EQ(bags.get_pixel(0, 0).a, 0.0f);
    Image kit = picture(combat::Medkit::PICTURE);
    EXPECT_EQ(kit.get_pixel(kit.get_width() / 2, kit.get_height() / 2).a, 1.0f);
}

TEST(ForgeCombatArt, SoundsAreMonoCdRateWithATopAtMinusOneDecibel) {
    std::vector<std::string> paths = {GunEffects::RIFLE_REPORT, GunEffects::TANK_REPORT, GunEffects::GRENADE_REPORT,
                                      GunEffects::MORTAR_REPORT};
    for (const char* p : GunEffects::ROUNDS) paths.push_back(p);
    std::vector<double> lengths;
    for (const std::string& path : paths) {
        auto it = made().files().find(path);
        ASSERT_NE(it, made().files().end()) << path;
        WavDecoder::Result wav = WavDecoder::decode(it->second);
        ASSERT_TRUE(wav.ok()) << path << ": " << wav.error;
        EXPECT_EQ(wav.stream->get_channels(), 1) << path;
        EXPECT_EQ(wav.stream->get_sample_rate(), 44100) << path;
        int peak = 0;
        for (int16_t s : wav.stream->get_samples()) peak = std::max(peak, std::abs(int(s)));
        EXPECT_NEAR(20.0 * std::log10(double(peak) / 32767.0), -1.0, 0.05) << path;
        // It ends quietly, with no click.
        EXPECT_LT(std::abs(int(wav.stream->get_samples().back())), 200) << path;
        lengths.push_back(wav.stream->get_length());
    }
    // A machine-gun shot is shorter than a rifle's report; a shell's blast outlasts a grenade's.
    EXPECT_LT(lengths[4], lengths[0]);
    EXPECT_GT(lengths[1], lengths[2]);
    // The five machine-gun shots differ from each other.
    EXPECT_NE(made().files().at(GunEffects::ROUNDS[0]), made().files().at(GunEffects::ROUNDS[1]));
}

namespace {

std::vector<int16_t> samples_of(const std::string& path) {
    auto it = made().files().find(path);
    if (it == made().files().end()) return {};
    WavDecoder::Result wav = WavDecoder::decode(it->second);
    return wav.ok() ? wav.stream->get_samples() : std::vector<int16_t>{};
}

// Root mean square of a stretch, as a fraction of full scale.
double rms(const std::vector<int16_t>& s, double from, double to) {
    size_t a = size_t(from * 44100.0), b = std::min(s.size(), size_t(to * 44100.0));
    double sum = 0.0;
    for (size_t i = a; i < b; ++i) sum += double(s[i]) * double(s[i]);
    return b > a ? std::sqrt(sum / double(b - a)) / 32767.0 : 0.0;
}

// Sign changes per second over the first stretch: how bright the attack is.
double brightness(const std::vector<int16_t>& s, double seconds) {
    size_t n = std::min(s.size(), size_t(seconds * 44100.0));
    int changes = 0;
    for (size_t i = 1; i < n; ++i) changes += (s[i - 1] < 0) != (s[i] < 0);
    return double(changes) / seconds;
}

}  // namespace

TEST(ForgeCombatArt, FighterReportsAreTellableApartByEar) {
    const char* paths[] = {Runner::RIFLE_REPORT, Runner::REVOLVER_REPORT, Runner::LUGER_REPORT, Runner::MG_REPORT,
                           Runner::BOLT, Runner::MAUSER_REPORT};
    std::vector<std::vector<int16_t>> s;
    for (const char* p : paths) {
        s.push_back(samples_of(p));
        ASSERT_FALSE(s.back().empty()) << p;
        int peak = 0;
        for (int16_t v : s.back()) peak = std::max(peak, std::abs(int(v)));
        EXPECT_NEAR(20.0 * std::log10(double(peak) / 32767.0), -1.0, 0.05) << p;
        EXPECT_LT(std::abs(int(s.back().back())), 200) << p;
    }
    const auto& rifle = s[0];
    const auto& webley = s[1];
    const auto& luger = s[2];
    const auto& mg = s[3];
    const auto& bolt = s[4];
    // A rifle rolls on; pistols and the machine gun are short.
    for (const auto* shorter : {&webley, &luger, &mg}) EXPECT_LT(shorter->size(), rifle.size() / 2);
    EXPECT_GT(rms(rifle, 0.3, 0.6), 3.0 * rms(webley, 0.3, 0.4));
    // A pistol snaps brighter than a rifle, the small Luger brighter still.
    EXPECT_GT(brightness(webley, 0.03), 1.2 * brightness(rifle, 0.03));
    EXPECT_GT(brightness(luger, 0.05), brightness(webley, 0.05));
    // The machine gun's lock clatters after the crack.
    EXPECT_GT(rms(mg, 0.07, 0.08), 1.5 * rms(mg, 0.058, 0.068));
    // The bolt is two clicks with quiet between them.
    EXPECT_GT(rms(bolt, 0.0, 0.02), 5.0 * rms(bolt, 0.11, 0.16));
    EXPECT_GT(rms(bolt, 0.17, 0.19), 5.0 * rms(bolt, 0.11, 0.16));
    // The Enfield and the Mauser are two different rifles.
    EXPECT_NE(rifle, s[5]);
}

namespace {

// Sign changes per second between two times: twice the pitch of a clean tone.
double crossings(const std::vector<int16_t>& s, double from, double to) {
    size_t a = size_t(from * 44100.0), b = std::min(s.size(), size_t(to * 44100.0));
    int changes = 0;
    for (size_t i = a + 1; i < b; ++i) changes += (s[i - 1] < 0) != (s[i] < 0);
    return b > a ? double(changes) / (to - from) : 0.0;
}

}  // namespace

TEST(ForgeCombatArt, TheTrialsWhistleIsTwoTrilledBlastsOnTwoTones) {
    const std::vector<int16_t> s = samples_of(trials::FieldBattle::WHISTLE);
    ASSERT_FALSE(s.empty());
    int peak = 0;
    for (int16_t v : s) peak = std::max(peak, std::abs(int(v)));
    EXPECT_NEAR(20.0 * std::log10(double(peak) / 32767.0), -1.0, 0.05);
    EXPECT_LT(std::abs(int(s.back())), 200);
    // A short blast, a breath, then a longer one on a higher tone.
    const double first = crossings(s, 0.05, 0.3) / 2.0, second = crossings(s, 0.5, 1.0) / 2.0;
    EXPECT_NEAR(first, 2380.0, 150.0);
    EXPECT_NEAR(second, 2830.0, 150.0);
    EXPECT_LT(rms(s, 0.36, 0.41), 0.1 * rms(s, 0.05, 0.3));
    // The pea's trill: the pitch swings from one half-period of the trill to the next.
    double low = 1e9, high = 0.0;
    for (double t = 0.5; t < 0.95; t += 1.0 / 54.0) {
        const double f = crossings(s, t, t + 1.0 / 54.0) / 2.0;
        low = std::min(low, f);
        high = std::max(high, f);
    }
    EXPECT_GT(high - low, 0.03 * second);
}
