#include "engine/audio/audio_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/audio_math.h"
#include "engine/audio/audio_player.h"
#include "engine/audio/audio_player_2d.h"
#include "engine/audio/null_audio_backend.h"

using namespace qrv;

namespace {

// A mono stream of `seconds` at 1000 frames per second.
std::shared_ptr<AudioStream> tone(double seconds) {
    return AudioStream::create(1, 1000, std::vector<int16_t>(size_t(seconds * 1000.0), 100));
}

struct AudioFixture : ::testing::Test {
    NullAudioBackend* output = nullptr;
    std::unique_ptr<AudioServer> server;

    void SetUp() override {
        auto backend = std::make_unique<NullAudioBackend>();
        output = backend.get();
        server = std::make_unique<AudioServer>(std::move(backend));
    }
    VoiceId play(float db, int* finished = nullptr, double seconds = 1.0) {
        VoiceParams p;
        p.volume_db = db;
        return server->play(tone(seconds), p, [finished] {
            if (finished) ++*finished;
        });
    }
    // The gain the output got for the newest voice it holds.
    float output_gain_of_newest() const {
        float gain = -1.0f;
        for (AudioBackend::Handle h = 1; h < 1000; ++h)
            if (output->is_voice_playing(h)) gain = output->get_voice_mix(h).gain;
        return gain;
    }
};

}  // namespace

TEST_F(AudioFixture, VolumeAndMasterBusMakeTheOutputGain) {
    VoiceId v = play(-6.0206f);
    EXPECT_NEAR(server->get_voice_gain(v), 0.5f, 1e-4f);
    EXPECT_NEAR(output_gain_of_newest(), 0.5f, 1e-4f);

    // The master bus scales voices already playing, in linear terms.
    EXPECT_TRUE(server->set_bus_volume_linear(AudioServer::MASTER_BUS, 0.5f));
    EXPECT_NEAR(server->get_voice_gain(v), 0.25f, 1e-4f);
    EXPECT_NEAR(output_gain_of_newest(), 0.25f, 1e-4f);
    EXPECT_NEAR(server->get_bus_volume_db(0), -6.0206f, 1e-3f);

    EXPECT_TRUE(server->set_bus_volume_db(0, -20.0f));
    EXPECT_NEAR(server->get_bus_volume_linear(0), 0.1f, 1e-5f);
    EXPECT_NEAR(server->get_voice_gain(v), 0.05f, 1e-5f);

    EXPECT_TRUE(server->set_bus_mute(0, true));
    EXPECT_EQ(output_gain_of_newest(), 0.0f);
    EXPECT_TRUE(server->set_bus_mute(0, false));

    // The settings slider's 0 is silence, and its level reads back as −∞ dB.
    EXPECT_TRUE(server->set_bus_volume_linear(0, 0.0f));
    EXPECT_EQ(server->get_voice_gain(v), 0.0f);
    EXPECT_TRUE(std::isinf(server->get_bus_volume_db(0)));

    // Only bus 0 exists; bad levels leave the bus as it was, negative ones clamp to silence.
    EXPECT_TRUE(server->set_bus_volume_linear(0, 1.0f));
    EXPECT_FALSE(server->set_bus_volume_linear(1, 0.5f));
    EXPECT_FALSE(server->set_bus_volume_linear(-1, 0.5f));
    EXPECT_FALSE(server->set_bus_volume_linear(0, std::nanf("")));
    EXPECT_FALSE(server->set_bus_volume_linear(0, INFINITY));
    EXPECT_FALSE(server->set_bus_volume_db(0, std::nanf("")));
    EXPECT_EQ(server->get_bus_volume_linear(0), 1.0f);
    EXPECT_TRUE(server->set_bus_volume_linear(0, -3.0f));
    EXPECT_EQ(server->get_bus_volume_linear(0), 0.0f);
    EXPECT_EQ(server->get_bus_index("Master"), 0);
    EXPECT_EQ(server->get_bus_index("Music"), -1);
}

TEST_F(AudioFixture, PositionalGainFollowsDistanceEveryFrame) {
    server->set_listener_2d({100.0f, 100.0f});
    AudioPlayer2D player(server.get());
    player.set_stream(tone(5.0));
    player.set_max_distance(1050.0f);
    player.set_attenuation(0.6f);
    player.set_volume_db(-14.0f);
    player.set_position({100.0f, 100.0f});
    player.play();
    struct Step {
        Vector2 position;
        float gain;
    };
    const Step steps[] = {
        {{100.0f, 100.0f}, 0.199526f},              // on the listener: the volume alone
        {{362.5f, 100.0f}, 0.199526f * 0.841466f},  // a quarter of the range
        {{100.0f, 625.0f}, 0.199526f * 0.659754f},  // half, straight down
        {{-950.0f, 100.0f}, 0.0f},                  // at the range
        {{5000.0f, 5000.0f}, 0.0f},                 // far beyond: silent but still playing
    };
    for (const Step& s : steps) {
        player.set_position(s.position);
        server->update(0.016);
        EXPECT_NEAR(output_gain_of_newest(), s.gain, 1e-5f) << s.position.x << "," << s.position.y;
    }
    EXPECT_TRUE(player.is_playing());

    // Moving the listener (the camera) changes the gain of a sound that stays put.
    player.set_position({0.0f, 0.0f});
    server->set_listener_2d({525.0f, 0.0f});
    server->update(0.016);
    EXPECT_NEAR(output_gain_of_newest(), 0.199526f * 0.659754f, 1e-5f);

    // Non-finite positions are refused; the last good one stays.
    player.set_position({NAN, 0.0f});
    EXPECT_EQ(player.get_position(), Vector2(0.0f, 0.0f));
}

TEST_F(AudioFixture, EachViewIsHeardFromItsOwnListener) {
    // The provider stands for the renderer: view 7 looks at x = 2000 until it goes away; the default
    // listener is left as set by hand; a broken answer for view 8 keeps what was known.
    bool view_alive = true;
    int asked_for_view = 0;
    server->set_listener_provider([&](uint64_t view, Vector2& position, float& half_width) {
        if (view == 7 && view_alive) {
            ++asked_for_view;
            position = {2000.0f, 0.0f};
            half_width = 100.0f;
            return true;
        }
        if (view == 8) {
            position = {NAN, 0.0f};
            half_width = INFINITY;
            return true;
        }
        return false;
    });
    auto positional = [](uint64_t view, Vector2 at) {
        VoiceParams p;
        p.positional = true;
        p.position = at;
        p.max_distance = 1050.0f;
        p.attenuation = 0.6f;
        p.listener = view;
        return p;
    };
    VoiceId in_view = server->play(tone(5.0), positional(7, {2525.0f, 0.0f}));
    VoiceId in_window = server->play(tone(5.0), positional(0, {525.0f, 0.0f}));
    VoiceId broken = server->play(tone(5.0), positional(8, {0.0f, 262.5f}));
    EXPECT_EQ(asked_for_view, 1);  // asked as soon as a voice names it
    EXPECT_NEAR(server->get_voice_gain(in_view), 0.659754f, 1e-5f);
    EXPECT_NEAR(server->get_voice_pan(in_view), 1.0f, 1e-6f);
    EXPECT_NEAR(server->get_voice_gain(in_window), 0.659754f, 1e-5f);
    EXPECT_EQ(server->get_voice_pan(in_window), 0.0f);
    EXPECT_NEAR(server->get_voice_gain(broken), 0.841466f, 1e-5f);
    EXPECT_EQ(server->get_voice_pan(broken), 0.0f);
    server->update(0.016);
    EXPECT_EQ(asked_for_view, 2);  // and again every frame
    EXPECT_NEAR(server->get_voice_gain(in_view), 0.659754f, 1e-5f);

    // The view is gone: its sounds fall back to the default listener, 2525 px away.
    view_alive = false;
    server->update(0.016);
    EXPECT_EQ(server->get_voice_gain(in_view), 0.0f);
    EXPECT_NEAR(server->get_voice_gain(in_window), 0.659754f, 1e-5f);
}

TEST_F(AudioFixture, PositionalPanFollowsTheViewWidth) {
    server->set_listener_2d({0.0f, 0.0f}, 480.0f);
    AudioPlayer2D player(server.get());
    player.set_stream(tone(1.0));
    const std::pair<float, float> cases[] = {{0.0f, 0.0f}, {240.0f, 0.5f}, {-480.0f, -1.0f}, {900.0f, 1.0f}};
    for (auto [x, pan] : cases) {
        player.set_position({x, 50.0f});
        player.play();
        server->update(0.0);
        float seen = 99.0f;
        for (AudioBackend::Handle h = 1; h < 100; ++h)
            if (output->is_voice_playing(h)) seen = output->get_voice_mix(h).pan;
        EXPECT_NEAR(seen, pan, 1e-6f) << x;
    }
    // Plain players never pan.
    AudioPlayer plain(server.get());
    plain.set_stream(tone(1.0));
    player.stop();
    plain.play();
    for (AudioBackend::Handle h = 1; h < 100; ++h) {
        if (output->is_voice_playing(h)) {
            EXPECT_EQ(output->get_voice_mix(h).pan, 0.0f);
        }
    }
}

TEST_F(AudioFixture, FinishedNoticeComesAfterTheSoundsLength) {
    AudioPlayer player(server.get());
    int finished = 0;
    player.on_finished = [&] { ++finished; };
    player.set_stream(tone(0.5));
    player.set_pitch_scale(2.0f);  // twice as fast: 0.25 s
    player.play();
    EXPECT_EQ(server->get_voice_count(), 1);
    server->update(0.2);
    EXPECT_TRUE(player.is_playing());
    EXPECT_NEAR(player.get_playback_position(), 0.4, 1e-9);
    EXPECT_EQ(finished, 0);
    server->update(0.06);
    EXPECT_FALSE(player.is_playing());
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(server->get_voice_count(), 0);
    server->update(1.0);
    EXPECT_EQ(finished, 1);

    // Paused time does not count; stop() ends without a notice.
    player.set_pitch_scale(1.0f);
    player.play();
    player.set_stream_paused(true);
    server->update(10.0);
    EXPECT_TRUE(player.is_playing());
    player.set_stream_paused(false);
    server->update(0.49);
    EXPECT_TRUE(player.is_playing());
    player.stop();
    server->update(1.0);
    EXPECT_EQ(finished, 1);

    // Playing from an offset shortens the wait.
    player.play(0.4);
    server->update(0.11);
    EXPECT_EQ(finished, 2);
}

TEST_F(AudioFixture, VoiceLimitStealsTheQuietestThenTheOldest) {
    server->set_voice_limit(3);
    int notices[5] = {};
    VoiceId loud = play(0.0f, &notices[0]);
    VoiceId quiet = play(-30.0f, &notices[1]);
    VoiceId mid = play(-10.0f, &notices[2]);
    VoiceId fourth = play(-5.0f, &notices[3]);
    EXPECT_EQ(server->get_voice_count(), 3);
    EXPECT_FALSE(server->is_voice_playing(quiet));
    EXPECT_TRUE(server->is_voice_playing(loud) && server->is_voice_playing(mid) &&
                server->is_voice_playing(fourth));
    EXPECT_EQ(output->get_voice_count(), 3);
    // The stolen voice's notice waits for the frame, so play() never calls back.
    EXPECT_EQ(notices[1], 0);
    server->update(0.0);
    EXPECT_EQ(notices[1], 1);

    // Equal levels: the oldest goes.
    server->set_voice_limit(2);  // lowering the limit steals at once: -10 dB goes
    EXPECT_FALSE(server->is_voice_playing(mid));
    VoiceId fifth = play(-5.0f, &notices[4]);
    EXPECT_FALSE(server->is_voice_playing(fourth));
    EXPECT_TRUE(server->is_voice_playing(loud) && server->is_voice_playing(fifth));
    server->update(0.0);
    EXPECT_EQ(notices[2], 1);
    EXPECT_EQ(notices[3], 1);
    EXPECT_EQ(notices[0] + notices[4], 0);

    EXPECT_EQ(AudioServer::DEFAULT_VOICE_LIMIT, 32);
    server->set_voice_limit(0);
    EXPECT_EQ(server->get_voice_limit(), 1);
}

TEST_F(AudioFixture, PolyphonyCutsTheOldestPlayOfAPlayer) {
    AudioPlayer player(server.get());
    int finished = 0;
    player.on_finished = [&] { ++finished; };
    player.set_stream(tone(1.0));
    player.set_max_polyphony(2);
    player.play();
    server->update(0.5);
    player.play();
    player.play();  // the first play is cut short, silently
    EXPECT_EQ(player.get_playing_count(), 2);
    EXPECT_EQ(server->get_voice_count(), 2);
    server->update(0.6);
    EXPECT_EQ(player.get_playing_count(), 2);
    EXPECT_EQ(finished, 0);
    server->update(0.5);
    // Both remaining plays ended in the same frame: one notice for the player.
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(player.is_playing());

    // Default polyphony 1: a new play restarts the sound.
    AudioPlayer single(server.get());
    single.set_stream(tone(1.0));
    single.play();
    single.play();
    EXPECT_EQ(server->get_voice_count(), 1);
}

TEST_F(AudioFixture, NoticesMayFreePlayers) {
    // The effects keep one player per sound and drop it when it finishes; a notice may also drop another
    // player whose own notice is due in the same frame.
    std::vector<std::unique_ptr<AudioPlayer2D>> players;
    int active = 0;
    for (int i = 0; i < 3; ++i) {
        auto p = std::make_unique<AudioPlayer2D>(server.get());
        p->set_stream(tone(0.1));
        AudioPlayer2D* raw = p.get();
        p->on_finished = [&, raw] {
            --active;
            for (auto& q : players)
                if (q && q.get() != raw) q.reset();  // frees the others too
            for (auto& q : players)
                if (q.get() == raw) q.reset();
        };
        p->play();
        ++active;
        players.push_back(std::move(p));
    }
    server->update(1.0);
    EXPECT_EQ(active, 2);  // the first notice freed the other two players, whose notices were dropped
    EXPECT_EQ(server->get_voice_count(), 0);

    // A notice that starts a new sound.
    AudioPlayer again(server.get());
    again.set_stream(tone(0.1));
    int replays = 0;
    again.on_finished = [&] {
        if (++replays < 3) again.play();
    };
    again.play();
    for (int i = 0; i < 5; ++i)
        server->update(0.2);
    EXPECT_EQ(replays, 3);
}

TEST_F(AudioFixture, BuffersAreSharedPerStreamAndReleasedWithIt) {
    auto stream = tone(0.1);
    VoiceParams p;
    server->play(stream, p);
    server->play(stream, p);
    EXPECT_EQ(output->get_buffer_count(), 1);
    server->play(tone(0.1), p);
    EXPECT_EQ(output->get_buffer_count(), 2);
    stream.reset();
    server->update(0.05);  // still playing: the buffers stay
    EXPECT_EQ(output->get_buffer_count(), 2);
    server->update(0.1);
    EXPECT_EQ(output->get_buffer_count(), 0);
    EXPECT_EQ(server->play(nullptr, p), VoiceId(0));
}

TEST(AudioServer, PlayersOutliveTheirServerSafely) {
    auto server = std::make_unique<AudioServer>(std::make_unique<NullAudioBackend>());
    AudioPlayer player(server.get());
    player.set_stream(tone(1.0));
    player.play();
    server.reset();
    EXPECT_EQ(player.get_server(), nullptr);
    player.play();
    player.set_volume_db(-3.0f);
    player.stop();
    // Without any server a player is just silent.
    AudioPlayer2D lone;
    lone.set_stream(tone(1.0));
    lone.play();
    EXPECT_FALSE(lone.is_playing());
}

TEST(AudioServer, CreateNeverFails) {
    // With ALSOFT_DRIVERS=null (as in CI) OpenAL opens its null device; on a machine without any device the
    // silent output takes over. Either way sounds start, take their levels and report their end.
    auto server = AudioServer::create();
    ASSERT_NE(server, nullptr);
    const char* drivers = std::getenv("ALSOFT_DRIVERS");
    if (drivers && std::string(drivers) == "null") {
        EXPECT_STREQ(server->get_backend().get_name(), "openal");
    }
    AudioPlayer2D player(server.get());
    int finished = 0;
    player.on_finished = [&] { ++finished; };
    player.set_stream(tone(0.05));
    player.set_volume_db(-6.0f);
    player.set_pitch_scale(2.0f);
    player.play();
    EXPECT_TRUE(player.is_playing());
    EXPECT_NEAR(server->get_voice_gain(1), db_to_linear(-6.0f), 1e-6f);
    // The device plays in real time: wait for the end, with a bound far above the sound's 25 ms.
    for (int i = 0; i < 500 && finished == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        server->update(0.01);
    }
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(server->get_voice_count(), 0);
    // Stopping mid-way leaves no voice behind and no notice.
    player.set_stream(tone(10.0));
    player.play();
    server->update(0.01);
    player.stop();
    server->update(0.01);
    EXPECT_EQ(server->get_voice_count(), 0);
    EXPECT_EQ(finished, 1);
}

TEST(AudioServer, NoDeviceFallsBackToSilence) {
    // OpenAL reads its driver list once per process, so this runs in a fresh one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("ALSOFT_DRIVERS", "no-such-driver", 1);
            auto server = AudioServer::create();
            bool ok =
                server && server->is_silent() && std::string(server->get_backend().get_name()) == "null";
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
