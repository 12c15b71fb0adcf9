#include "engine/render/audio_stream_player2d.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/audio/null_audio_backend.h"
#include "engine/render/camera2d.h"
#include "engine/render/sub_viewport.h"
#include "engine/render/viewport.h"
#include "engine/scene/game.h"
#include "engine/scene/scene_tree.h"

using namespace qrv;

namespace {

constexpr float MINUS_14_DB = 0.199526f;

std::shared_ptr<AudioStream> tone(double seconds) {
    return AudioStream::create(1, 1000, std::vector<int16_t>(size_t(seconds * 1000.0), 100));
}

GameOptions viewport_root() {
    GameOptions o;
    o.make_root = [] { return std::make_unique<Viewport>("root"); };
    return o;
}

struct PositionalAudio : ::testing::Test {
    Game game{viewport_root()};
    Viewport* root = game.tree().get_root()->as_viewport();
    AudioServer* server = nullptr;

    void SetUp() override {
        root->set_size({800, 600});
        server = game.set_service(std::make_unique<AudioServer>(std::make_unique<NullAudioBackend>()));
        server->attach_to(game.tree());
    }
    void frames(int n, double delta = 0.1) {
        for (int i = 0; i < n; ++i)
            game.iterate(delta);
    }
    // A gun report as the battle effects play one: -14 dB, heard up to 1050 px, exponent 0.6.
    static AudioStreamPlayer2D* report(Node* parent, double seconds = 10.0) {
        auto* p = parent->make_child<AudioStreamPlayer2D>();
        p->set_stream(tone(seconds));
        p->set_volume_db(-14.0f);
        p->set_max_distance(1050.0f);
        p->set_attenuation(0.6f);
        return p;
    }
};

}  // namespace

TEST_F(PositionalAudio, GainAndPanFollowTheNodeAndItsViewsCameraEveryFrame) {
    auto* camera = root->make_child<Camera2D>();
    camera->set_position({1000.0f, 0.0f});
    auto* holder = root->make_child<Node2D>();
    holder->set_position({1262.5f, 0.0f});
    AudioStreamPlayer2D* gun = report(holder);
    gun->play();
    // Heard at once from where the node is: a quarter of the range to the right of the camera, whose
    // view is 800 wide (full pan at 400).
    EXPECT_NEAR(server->get_voice_gain(1), MINUS_14_DB * 0.841466f, 1e-5f);
    EXPECT_NEAR(server->get_voice_pan(1), 0.65625f, 1e-5f);

    // The game stopping the node's own processing must not freeze the sound where it was.
    gun->set_process(false);
    struct Step {
        Vector2 holder;
        Vector2 camera;
        float zoom;
        float gain;
        float pan;
    };
    const Step steps[] = {
        {{1000.0f, 525.0f}, {1000.0f, 0.0f}, 1.0f, MINUS_14_DB * 0.659754f, 0.0f},    // half the range, below
        {{1000.0f, 525.0f}, {1000.0f, 525.0f}, 1.0f, MINUS_14_DB, 0.0f},              // the camera came to it
        {{1300.0f, 525.0f}, {1000.0f, 525.0f}, 2.0f, MINUS_14_DB * 0.817198f, 1.0f},  // zoomed in: 200 wide
        {{1000.0f, 1575.0f}, {1000.0f, 525.0f}, 1.0f, 0.0f, 0.0f},                    // at the range: silent
    };
    for (const Step& s : steps) {
        holder->set_position(s.holder);
        camera->set_position(s.camera);
        camera->set_zoom({s.zoom, s.zoom});
        frames(1);
        EXPECT_NEAR(server->get_voice_gain(1), s.gain, 1e-5f) << s.holder.x << "," << s.holder.y;
        EXPECT_NEAR(server->get_voice_pan(1), s.pan, 1e-5f) << s.holder.x << "," << s.holder.y;
    }
    EXPECT_TRUE(gun->is_playing());

    // A sound inside an offscreen world is heard from that world's camera, not the window's, which is
    // thousands of pixels away.
    auto* view = root->make_child<SubViewport>();
    view->set_size({400, 300});
    view->make_child<Camera2D>()->set_position({-5000.0f, 0.0f});
    auto* inside = view->make_child<Node2D>();
    inside->set_position({-5000.0f, 525.0f});
    report(inside)->play();
    EXPECT_NEAR(server->get_voice_gain(2), MINUS_14_DB * 0.659754f, 1e-5f);
    frames(1);
    EXPECT_NEAR(server->get_voice_gain(2), MINUS_14_DB * 0.659754f, 1e-5f);
    EXPECT_NEAR(server->get_listener_2d(view->get_instance_id().id).x, -5000.0f, 1e-3f);
}

TEST_F(PositionalAudio, FinishedNoticeDiscardsThePlayerAndTheVoiceCountFollows) {
    auto* gun = report(root, 0.35);
    const ObjectId id = gun->get_instance_id();
    int finished = 0;
    gun->finished.connect([&] {
        ++finished;
        gun->queue_free();
    });
    EXPECT_EQ(server->get_voice_count(), 0);
    gun->play();
    gun->play();  // one voice at a time by default: the second play restarts it
    EXPECT_EQ(server->get_voice_count(), 1);
    // Pausing the tree holds a pausable sound without ending it.
    game.tree().set_pause(true);
    frames(10);
    EXPECT_TRUE(gun->is_playing());
    game.tree().set_pause(false);
    frames(3);
    EXPECT_EQ(finished, 0);
    frames(1);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(server->get_voice_count(), 0);
    EXPECT_EQ(ObjectDB::get(id), nullptr);

    // Leaving the tree ends the sound at once, without a notice.
    auto* other = report(root);
    int other_finished = 0;
    other->finished.connect([&] { ++other_finished; });
    other->set_max_polyphony(3);
    other->play();
    other->play();
    EXPECT_EQ(server->get_voice_count(), 2);
    auto detached = root->remove_child(other);
    EXPECT_EQ(server->get_voice_count(), 0);
    frames(2);
    EXPECT_EQ(other_finished, 0);
}
