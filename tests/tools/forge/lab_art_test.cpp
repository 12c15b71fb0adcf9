// The shading lab's and the zombie field's forged files: the native-pixel comparison pictures (their
// densities, sizes and art pixels) and the report bank (one file per weapon and distance, each a
// proper sound, the kinds of gun tellable apart and the distant ones duller).
#include <gtest/gtest.h>

#include <cmath>

#include "engine/audio/wav_decoder.h"
#include "engine/render/image.h"
#include "game/combat/runner.h"
#include "game/combat/soldier_parts.h"
#include "game/models/gear.h"
#include "game/zombies/native_samples.h"
#include "game/zombies/report_bank.h"
#include "tools/forge/flat_sheets.h"
#include "tools/forge/forge.h"
#include "tools/forge/native_compare_art.h"

using namespace qrv;
using namespace qrv::forge;
using models::Gear;
using zombies::NativeSamples;
using zombies::ReportBank;

namespace {

const ForgeOutput& made() {
    static const ForgeOutput out = Forge::build();
    return out;
}

const std::vector<std::pair<std::string, Image>>& sheets() {
    static const std::vector<std::pair<std::string, Image>> baked = FlatSheets::bake();
    return baked;
}

const std::map<std::string, Image>& native() {
    static const std::map<std::string, Image> pictures = NativeCompareArt::all(NativeCompareArt::in(made(), sheets()));
    return pictures;
}

bool picture(const std::string& path, Image& img) {
    auto it = native().find(path);
    if (it != native().end()) {
        img = it->second;
    } else {
        std::optional<Image> found = NativeCompareArt::in(made(), sheets())(path);
        if (!found) return false;
        img = *found;
    }
    img.convert(Image::Format::RGBA8);
    return true;
}

std::vector<int16_t> samples_of(const std::string& path) {
    auto it = made().files().find(path);
    if (it == made().files().end()) return {};
    WavDecoder::Result wav = WavDecoder::decode(it->second);
    if (!wav.ok() || wav.stream->get_channels() != 1 || wav.stream->get_sample_rate() != 44100) return {};
    return wav.stream->get_samples();
}

double peak_db(const std::vector<int16_t>& s) {
    int peak = 0;
    for (int16_t v : s) peak = std::max(peak, std::abs(int(v)));
    return 20.0 * std::log10(double(peak) / 32767.0);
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

TEST(ForgeLabArt, NativePicturesCoverTheirObjectsAtTheirDensity) {
    for (int density = 0; density < 3; ++density)
        for (int item = 0; item < NativeSamples::ITEMS; ++item) {
            const std::string path = NativeSamples::path(density, item);
            SCOPED_TRACE(path);
            Image img;
            ASSERT_TRUE(picture(path, img));
            const double step = NativeSamples::SAMPLES[size_t(density)].step;
            const Vector2 covered = NativeSamples::COVERED[size_t(item)];
            EXPECT_EQ(img.get_width(), int(std::lround(covered.x / step)));
            EXPECT_EQ(img.get_height(), int(std::lround(covered.y / step)));
            int painted = 0;
            for (int y = 0; y < img.get_height(); ++y)
                for (int x = 0; x < img.get_width(); ++x) {
                    const float a = img.get_pixel(x, y).a;
                    EXPECT_TRUE(a == 0.0f || a == 1.0f) << x << ", " << y;
                    painted += a > 0.5f;
                }
            // The object fills a good part of its box, at every density alike.
            EXPECT_GT(double(painted) / (img.get_width() * img.get_height()), 0.15);
        }
    // At the fighter's own scale a texel is a pixel of the soldier's sheet.
    Image sheet, native;
    ASSERT_TRUE(picture(combat::Runner::STAND, sheet));
    ASSERT_TRUE(picture(NativeSamples::path(1, 0), native));
    const Vector2 corner = combat::SoldierParts::SHEET_FEET + NativeSamples::SAMPLES[1].pictures[0].offset / 1.55f;
    for (int y = 0; y < native.get_height(); ++y)
        for (int x = 0; x < native.get_width(); ++x) {
            const Color want = sheet.get_pixel(int(std::lround(corner.x)) + x, int(std::lround(corner.y)) + y);
            EXPECT_EQ(native.get_pixel(x, y).a > 0.5f, want.a > 0.5f) << x << ", " << y;
        }
}

TEST(ForgeLabArt, ReportBankHoldsThreeReportsOfEveryFiringWeapon) {
    std::vector<std::vector<int16_t>> first(Gear::WEAPON_COUNT);
    for (int64_t weapon = 0; weapon < Gear::WEAPON_COUNT; ++weapon) {
        SCOPED_TRACE(std::string(Gear::IDS[size_t(weapon)]));
        if (!ReportBank::fires(weapon)) {
            EXPECT_EQ(ReportBank::path(weapon, ReportBank::Distance::FIRST_PERSON), "");
            continue;
        }
        EXPECT_EQ(ReportBank::path(weapon, ReportBank::Distance::DISTANT),
                  "assets/dev/british_trail/zombie_" + std::string(Gear::IDS[size_t(weapon)]) + "_dist.wav");
        std::vector<std::vector<int16_t>> by_distance;
        for (ReportBank::Distance d : ReportBank::DISTANCES) {
            by_distance.push_back(samples_of(ReportBank::path(weapon, d)));
            const auto& s = by_distance.back();
            ASSERT_FALSE(s.empty()) << ReportBank::path(weapon, d);
            EXPECT_NEAR(peak_db(s), -1.0, 0.05);
            EXPECT_LT(std::abs(int(s.back())), 200) << "ends without a click";
        }
        // Farther off, duller.
        EXPECT_LT(brightness(by_distance[2], 0.05), 0.6 * brightness(by_distance[0], 0.05));
        EXPECT_LE(brightness(by_distance[1], 0.05), brightness(by_distance[0], 0.05));
        first[size_t(weapon)] = by_distance[0];
    }
    // The shotguns boom longest, the machine guns and the pistol are short; the pistol is dry where
    // a rifle rolls on.
    for (int64_t shotgun : {Gear::id(Gear::AUTO5), Gear::id(Gear::DOUBLE)})
        for (int64_t other : {Gear::id(Gear::COLT), Gear::id(Gear::MP18), Gear::id(Gear::ENFIELD),
                              Gear::id(Gear::VICKERS), Gear::id(Gear::MG0815)})
            EXPECT_GT(first[size_t(shotgun)].size(), first[size_t(other)].size()) << Gear::IDS[size_t(other)];
    for (int64_t quick : {Gear::id(Gear::COLT), Gear::id(Gear::MP18), Gear::id(Gear::MG0815)})
        EXPECT_LT(first[size_t(quick)].size(), first[Gear::index(Gear::ENFIELD)].size() / 2)
            << Gear::IDS[size_t(quick)];
    EXPECT_GT(rms(first[Gear::id(Gear::ENFIELD)], 0.2, 0.35),
              3.0 * rms(first[Gear::id(Gear::COLT)], 0.2, 0.35));
    EXPECT_GT(first[Gear::id(Gear::DOUBLE)].size(), first[Gear::id(Gear::AUTO5)].size());
    // The lab's own Colt report is a pistol of its own.
    const std::vector<int16_t> colt = samples_of(ReportBank::COLT_REPORT);
    ASSERT_FALSE(colt.empty());
    EXPECT_NEAR(peak_db(colt), -1.0, 0.05);
    EXPECT_NE(colt, first[Gear::id(Gear::COLT)]);
}

TEST(ForgeLabArt, ZombieHitsAreWetThudsHeavierInTurn) {
    std::vector<size_t> lengths;
    for (const auto& [path, weight] : ReportBank::IMPACTS) {
        SCOPED_TRACE(path);
        const std::vector<int16_t> s = samples_of(path);
        ASSERT_FALSE(s.empty());
        EXPECT_NEAR(peak_db(s), -1.0, 0.05);
        EXPECT_LT(std::abs(int(s.back())), 200) << "ends without a click";
        // Dull: the body of the sound sits low, after the first crack.
        EXPECT_LT(brightness(std::vector<int16_t>(s.begin() + 441, s.end()), 0.1), 2500.0);
        lengths.push_back(s.size());
    }
    EXPECT_LT(lengths[0], lengths[1]);
    EXPECT_LT(lengths[1], lengths[2]);
}
