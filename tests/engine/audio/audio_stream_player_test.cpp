/*
 * Drives AudioStreamPlayer nodes through a whole Game whose AudioServer sits on a
 * NullAudioBackend, so that sounds advance by the frame deltas the tests pass in. The GameAudio
 * fixture ties the server to the game's tree; its tests start players, step frames, then read back
 * the playing state, the voice count and the finished signal. The last test builds a Game without
 * the audio service and expects silence.
 */
#include "engine/audio/audio_stream_player.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/audio/null_audio_backend.h"
#include "engine/scene/game.h"

using namespace qrv;

namespace {

std::shared_ptr<AudioStream> tone(double seconds) {
    // With one channel and 1000 samples a second, a sample lasts one millisecond: tone(0.05) holds
    // 50 samples.
    return AudioStream::create(1, 1000, std::vector<int16_t>(size_t(seconds * 1000.0), 100));
}

struct GameAudio : ::testing::Test {
    Game game;
    AudioServer* server = nullptr;
    NullAudioBackend* output = nullptr;

    void SetUp() override {
        auto backend = std::make_unique<NullAudioBackend>();
        // Taken before the move on the next line, which leaves backend empty. This pointer does
        // not own the object.
        output = backend.get();
        server = game.set_service(std::make_unique<AudioServer>(std::move(backend)));
        server->attach_to(game.tree());
    }
    void frames(int n, double delta = 0.1) {
        for (int i = 0; i < n; ++i)
            game.iterate(delta);
    }
};

}  // namespace

TEST_F(GameAudio, PlayerNodePlaysToItsEndOnTheTreesFrames) {
    EXPECT_EQ(AudioServer::of(&game.tree()), server);
    auto* player = game.tree().get_root()->make_child<AudioStreamPlayer>();
    int finished = 0;
    player->finished.connect([&] { ++finished; });
    player->set_stream(tone(0.35));
    player->set_volume_db(-12.0f);
    player->play();
    // -12 dB is a gain of 10^(-12/20), about 0.251189. The first voice started is expected to have
    // the id 1.
    EXPECT_NEAR(server->get_voice_gain(1), 0.251189f, 1e-5f);
    // Three frames of 0.1 s reach 0.3 s of the 0.35 s tone. The fourth, below, passes its end; at
    // half speed it would only have reached 0.35 s.
    frames(3);
    EXPECT_TRUE(player->is_playing());
    // Slow motion does not stretch a sound: the device plays in real time.
    game.tree().set_time_scale(0.5);
    frames(1);
    EXPECT_FALSE(player->is_playing());
    EXPECT_EQ(finished, 1);
    game.tree().set_time_scale(1.0);

    // Pausing the tree holds a pausable player's sound; one that always runs goes on.
    auto* menu_sound = game.tree().get_root()->make_child<AudioStreamPlayer>();
    menu_sound->set_process_mode(ProcessMode::ALWAYS);
    menu_sound->set_stream(tone(0.35));
    player->play();
    menu_sound->play();
    game.tree().set_pause(true);
    frames(10);
    EXPECT_TRUE(player->is_playing());
    EXPECT_FALSE(menu_sound->is_playing());
    game.tree().set_pause(false);
    frames(4);
    EXPECT_EQ(finished, 2);

    // Leaving the tree stops the sound without a notice.
    player->play();
    // The returned owner has to be kept, since the node now lives through it and outside points to
    // that same node.
    auto detached = game.tree().get_root()->remove_child(player);
    EXPECT_EQ(server->get_voice_count(), 0);
    frames(5);
    EXPECT_EQ(finished, 2);
    auto* outside = static_cast<AudioStreamPlayer*>(detached.get());
    outside->play();  // outside a tree: silent
    EXPECT_FALSE(outside->is_playing());
}

TEST_F(GameAudio, AutoplayAndFreeingFromTheFinishedSignal) {
    auto node = std::make_unique<AudioStreamPlayer>("Whistle");
    node->set_stream(tone(0.05));
    // Set before add_child, because entering the tree is what starts the sound; no frame is
    // needed.
    node->set_autoplay(true);
    AudioStreamPlayer* whistle = node.get();
    // A one-off sound frees its player when it ends.
    whistle->finished.connect([whistle] { whistle->queue_free(); });
    game.tree().get_root()->add_child(std::move(node));
    EXPECT_TRUE(whistle->is_playing());
    // The tone ends within the first 0.1 s frame. After these frames the node is gone, so whistle
    // must not be used again.
    frames(2);
    EXPECT_EQ(game.tree().get_root()->get_child_count(), 0);
    EXPECT_EQ(server->get_voice_count(), 0);
}

TEST(GameAudioless, PlayersInAGameWithoutAudioStaySilent) {
    Game game;
    auto* player = game.tree().get_root()->make_child<AudioStreamPlayer>();
    player->set_stream(tone(1.0));
    player->play();
    EXPECT_FALSE(player->is_playing());
    game.iterate(0.1);
}
