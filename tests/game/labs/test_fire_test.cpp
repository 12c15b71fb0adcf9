// The weapon lab's test fire on the silent audio output: fire profiles, the cooldown each keeps,
// reports in turn, the rifle's bolt-thrown casing, the revolver's unloading and the casing switch.
#include "game/labs/test_fire.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/audio/audio_server.h"
#include "engine/audio/audio_stream_player.h"
#include "engine/audio/null_audio_backend.h"
#include "engine/scene/game.h"
#include "game/combat/gun_effects.h"
#include "game/combat/runner.h"
#include "game/shell/project_theme.h"

namespace {

using qrv::Vector2;
using qrv::combat::GunEffects;
using qrv::combat::Runner;
using qrv::labs::TestFire;

constexpr double FRAME = 1.0 / 60.0;

class TestFireTest : public ::testing::Test {
  public:
    qrv::Game game;
    qrv::shell::ProjectTheme& look = qrv::shell::ProjectTheme::install(game);
    TestFire* fire = nullptr;
    qrv::AudioServer* audio = nullptr;

    void SetUp() override {
        audio = game.set_service(std::make_unique<qrv::AudioServer>(std::make_unique<qrv::NullAudioBackend>()));
        audio->attach_to(game.tree());
        fire = game.tree().get_root()->add_child(std::make_unique<TestFire>());
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            game.iterate(FRAME);
    }
    const std::vector<GunEffects::Casing>& cases() { return fire->effects()->get_cases(); }
    size_t count(const std::string& sample) { return size_t(std::count(fire->played().begin(), fire->played().end(), sample)); }
    void shoot(const std::string& weapon, Vector2 eject = {40, 50}, Vector2 direction = {1, 0}, float bottom = 80) {
        fire->shoot(weapon, {100, 50}, eject, direction, bottom, 1.0f);
    }
};

struct ProfileCase {
    std::string id;
    bool fires;
    float interval;
    std::vector<std::string> sounds;
    bool rifle, pistol;
};

TEST(TestFireProfile, EveryWeaponFiresAtItsOwnRateWithItsOwnReports) {
    const std::vector<std::string> lewis(std::begin(GunEffects::ROUNDS), std::end(GunEffects::ROUNDS));
    const std::vector<ProfileCase> cases = {
        {"grenade", false, 0, {}, false, false},
        {"stick_grenade", false, 0, {}, false, false},
        {"medkit", false, 0, {}, false, false},
        {"tea", false, 0, {}, false, false},
        {"lewis", true, 0.108f, lewis, false, false},
        {"mg08", true, 0.108f, {Runner::MG_REPORT}, false, false},
        {"webley", true, 0.48f, {Runner::REVOLVER_REPORT}, false, true},
        {"captured_dark", true, 0.48f, {Runner::LUGER_REPORT}, false, true},
        {"captured_wood", true, 0.48f, {Runner::LUGER_REPORT}, false, true},
        {"captured_stock", true, 0.48f, {Runner::LUGER_REPORT}, false, true},
        {"enfield", true, 0.44f, {"assets/qrv/sfx/enfield_02.wav"}, true, false},
        {"enfield_scoped_bayonet", true, 0.44f, {Runner::RIFLE_REPORT}, true, false},
        {"mauser", true, 0.44f, {"assets/qrv/sfx/mauser_shot.wav"}, true, false},
        {"mauser_bayonet", true, 0.44f, {Runner::MAUSER_REPORT}, true, false},
    };
    for (const ProfileCase& c : cases) {
        SCOPED_TRACE(c.id);
        const TestFire::Profile p = TestFire::profile(c.id);
        EXPECT_EQ(p.fires, c.fires);
        EXPECT_FLOAT_EQ(p.interval, c.interval);
        EXPECT_EQ(p.sounds, c.sounds);
        EXPECT_EQ(p.rifle, c.rifle);
        EXPECT_EQ(p.pistol, c.pistol);
    }
}

TEST_F(TestFireTest, HeldFireShootsOncePerIntervalLengthenedToWholeFrames) {
    // Held fire as the lab's burst does it: a shot asked for every frame.
    const std::vector<std::pair<std::string, int>> spacing = {
        {"lewis", 7}, {"mg08", 7}, {"enfield", 27}, {"webley", 29}, {"captured_wood", 29}};
    for (const auto& [weapon, frames_apart] : spacing) {
        SCOPED_TRACE(weapon);
        fire->reset();
        std::vector<int> shot_frames;
        for (int f = 0; f < 90; ++f) {
            const size_t before = fire->played().size();
            const int rounds = int(fire->effects()->get_rounds().size());
            shoot(weapon);
            if (int(fire->effects()->get_rounds().size()) > rounds) shot_frames.push_back(f);
            // A refused shot is not heard either.
            if (int(fire->effects()->get_rounds().size()) == rounds) {
                EXPECT_EQ(fire->played().size() - before, 0u);
            }
            frames(1);
        }
        ASSERT_GE(shot_frames.size(), 3u);
        for (size_t i = 1; i < shot_frames.size(); ++i)
            EXPECT_EQ(shot_frames[i] - shot_frames[i - 1], frames_apart);
    }
    // Items that cannot fire neither fire nor sound.
    fire->reset();
    const size_t heard = fire->played().size();
    for (const char* item : {"grenade", "stick_grenade", "medkit", "tea"}) {
        shoot(item);
        fire->play_report(item);
    }
    EXPECT_EQ(fire->played().size(), heard);
    EXPECT_EQ(fire->cooldown, 0.0f);
}

TEST_F(TestFireTest, TheLewisReportsGoInTurnAcrossShotsAndListeningAndRestartAfterReset) {
    shoot("lewis");
    fire->play_report("lewis");
    frames(7);
    shoot("lewis");
    fire->play_report("lewis");
    fire->play_report("lewis");  // listening ignores the cooldown and does not set it
    frames(7);
    shoot("lewis");
    std::vector<std::string> expected = {GunEffects::ROUNDS[0], GunEffects::ROUNDS[1], GunEffects::ROUNDS[2],
                                         GunEffects::ROUNDS[3], GunEffects::ROUNDS[4], GunEffects::ROUNDS[0]};
    EXPECT_EQ(fire->played(), expected);
    fire->reset();
    fire->play_report("lewis");
    EXPECT_EQ(fire->played().back(), GunEffects::ROUNDS[0]);
    EXPECT_EQ(fire->report_index, 1);
    EXPECT_EQ(fire->cooldown, 0.0f);

    // One player per sample at −11 dB with room for six plays; the silent output still plays them.
    int players = 0;
    for (int i = 0; i < fire->get_child_count(); ++i)
        if (auto* p = dynamic_cast<qrv::AudioStreamPlayer*>(fire->get_child(i))) {
            players += 1;
            ASSERT_NE(p->get_stream(), nullptr);
            EXPECT_EQ(p->get_max_polyphony(), 6);
            EXPECT_FLOAT_EQ(p->get_volume_db(), -11.0f);
        }
    EXPECT_EQ(players, 5);
    EXPECT_GT(audio->get_voice_count(), 0);
}

TEST_F(TestFireTest, TheRifleThrowsItsCasingWithTheBoltAfterTheBoltDelay) {
    shoot("enfield", {40, 50});
    ASSERT_EQ(fire->delayed_casings.size(), 1u);
    EXPECT_NEAR(fire->delayed_casings[0].left, 0.155f, 1e-6);
    EXPECT_EQ(fire->delayed_casings[0].velocity, (Vector2{31, -88}));
    EXPECT_TRUE(cases().empty()) << "no casing with the report";
    frames(9);  // 0.15 s
    EXPECT_TRUE(cases().empty());
    EXPECT_EQ(count(Runner::BOLT), 0u);
    frames(1);  // 0.167 s
    ASSERT_EQ(cases().size(), 1u);
    EXPECT_EQ(count(Runner::BOLT), 1u);
    // It starts exactly at the port, above its floor line.
    EXPECT_FLOAT_EQ(cases()[0].ground.y, 80.0f);
    EXPECT_GT(cases()[0].drift.x, 0.0f);

    // The bolt is heard with casings hidden, but throws nothing; a reset in between cancels both.
    fire->reset();
    fire->set_casings_visible(false);
    shoot("mauser");
    frames(10);
    EXPECT_TRUE(cases().empty());
    EXPECT_EQ(count(Runner::BOLT), 2u);
    fire->set_casings_visible(true);
    frames(30);
    shoot("enfield");
    frames(5);
    fire->reset();
    frames(20);
    EXPECT_TRUE(cases().empty());
    EXPECT_EQ(count(Runner::BOLT), 2u);

    // A port below the floor line (a tall picture at high zoom): the casing lands 3 × scale under it.
    fire->shoot("enfield", {100, 50}, {40, 120}, {-1, 0}, 80.0f, 2.0f);
    frames(10);
    ASSERT_EQ(cases().size(), 1u);
    EXPECT_FLOAT_EQ(cases()[0].ground.y, 126.0f);
    EXPECT_LT(cases()[0].drift.x, 0.0f) << "mirrored: thrown the other way";
}

TEST_F(TestFireTest, PistolsAndMachineGunsThrowAtOnceAndTheRevolverUnloadsSix) {
    shoot("captured_dark");
    ASSERT_EQ(cases().size(), 1u);
    EXPECT_FLOAT_EQ(cases()[0].drift.x, -40.0f);
    fire->reset();
    shoot("lewis");
    ASSERT_EQ(cases().size(), 1u);
    EXPECT_FLOAT_EQ(cases()[0].drift.x, -35.0f);
    EXPECT_EQ(fire->effects()->shot_count, 1);
    fire->reset();
    EXPECT_EQ(fire->effects()->shot_count, 0);
    EXPECT_TRUE(fire->effects()->get_rounds().empty());
    EXPECT_TRUE(fire->effects()->get_smoke().empty());

    // The revolver keeps its casings until it is unloaded.
    shoot("webley");
    frames(3);
    EXPECT_TRUE(cases().empty());
    // Unloading while a shot cools down does nothing.
    fire->unload_revolver({40, 50}, 80, 1);
    EXPECT_TRUE(fire->delayed_casings.empty());
    frames(30);
    fire->unload_revolver({40, 50}, 80, 1);
    ASSERT_EQ(fire->delayed_casings.size(), 6u);
    EXPECT_FLOAT_EQ(fire->cooldown, 0.48f);
    const size_t heard = fire->played().size();
    frames(1);
    EXPECT_EQ(cases().size(), 1u) << "the first leaves on the next frame";
    frames(7);  // 0.133 s: the last has left
    ASSERT_EQ(cases().size(), 6u);
    EXPECT_EQ(fire->played().size(), heard) << "unloading is silent";
    std::vector<float> drift;
    for (const auto& c : cases())
        drift.push_back(c.drift.x);
    std::sort(drift.begin(), drift.end());
    EXPECT_EQ(drift, (std::vector<float>{-35, -25, -15, -5, 5, 15}));
    // Shots are refused for 0.48 s after unloading.
    shoot("webley");
    EXPECT_TRUE(fire->effects()->get_rounds().empty());
    frames(22);
    shoot("webley");
    EXPECT_EQ(fire->effects()->get_rounds().size(), 1u);

    // Turning casings off takes away those already lying on the floor.
    frames(120);
    ASSERT_FALSE(cases().empty());
    fire->set_casings_visible(false);
    EXPECT_TRUE(cases().empty());
    shoot("lewis");
    EXPECT_TRUE(cases().empty());
}

}  // namespace
