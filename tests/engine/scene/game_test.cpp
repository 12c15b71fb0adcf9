/*
 * Runs Game objects from code: scene changes by registered id, services stored by type, several
 * games in one process, and the main loop fed by a headless frame source. Order is checked through
 * a log that outlives the game writing to it, and object lifetime through instance ids looked up
 * in ObjectDB. Scene changes are requested during a frame and carried out at its end, so the tests
 * look at the state both before and after that point.
 */
#include "engine/scene/game.h"

#include <gtest/gtest.h>

#include "engine/scene/headless_frame_source.h"
#include "engine/scene/main_loop.h"
#include "probe.h"

using namespace qrv;
using test::Log;
using test::Probe;

namespace {

// SeveralGamesRunSideBySide counts on one iterate() with this delta running exactly one physics
// step.
constexpr double STEP = 1.0 / 60.0;

struct GameFixture : ::testing::Test {
    // Declared before the game so that it is destroyed after it: probes still note their exit
    // while the tree goes.
    Log log;
    Game game;
    GameFixture() {
        // The probes are created without a name, so that naming after the last part of the id can
        // be checked.
        for (const char* id : {"dev/boot", "coop/menu"})
            game.registry().register_scene(
                id, [this](Game&) { return std::make_unique<Probe>("", &log, "enter exit ready process"); });
    }
};

}  // namespace

TEST_F(GameFixture, ChangeSceneFreesTheOldSceneAtTheEndOfTheFrame) {
    ASSERT_TRUE(game.start("dev/boot"));
    SceneTree& tree = game.tree();
    auto* boot = static_cast<Probe*>(tree.get_current_scene());
    ASSERT_NE(boot, nullptr);
    EXPECT_EQ(boot->get_name(), "boot") << "an unnamed scene is named after its id";
    EXPECT_EQ(tree.get_current_scene_id(), "dev/boot");
    // The id outlives the object: looking it up later tells whether the scene was freed without
    // touching a stale pointer.
    ObjectId boot_id = boot->get_instance_id();

    bool alive_after_request = false;
    // The request comes from inside the old scene's own callback, where freeing it at once would
    // destroy the object that is running.
    boot->on_process = [&](Probe& self) {
        // An unknown id is refused straight away, whereas a known one is accepted and built later.
        EXPECT_FALSE(tree.change_scene_to("no/such/scene"));
        EXPECT_TRUE(tree.change_scene_to("coop/menu"));
        log.push_back("requested");
        alive_after_request = ObjectDB::get(boot_id) == &self && tree.get_current_scene() == &self;
    };
    log.clear();
    tree.process_frame(STEP);
    EXPECT_TRUE(alive_after_request);
    // The old scene leaves before the new one enters, and the new one is not processed until the
    // next frame.
    EXPECT_EQ(log, (Log{"process boot", "requested", "exit boot", "enter menu", "ready menu"}));
    EXPECT_EQ(ObjectDB::get(boot_id), nullptr);
    ASSERT_NE(tree.get_current_scene(), nullptr);
    EXPECT_EQ(tree.get_current_scene()->get_name(), "menu");
    EXPECT_EQ(tree.get_root()->get_child_count(), 1);

    // Reload builds a fresh copy of the same scene.
    ObjectId menu_id = tree.get_current_scene()->get_instance_id();
    EXPECT_TRUE(tree.reload_current_scene());
    tree.process_frame(STEP);
    EXPECT_EQ(ObjectDB::get(menu_id), nullptr);
    EXPECT_EQ(tree.get_current_scene_id(), "coop/menu");
    EXPECT_NE(tree.get_current_scene(), nullptr);
}

TEST_F(GameFixture, AFailedBuildKeepsTheCurrentScene) {
    // The factory yields null, which stands for a scene that cannot be built.
    game.registry().register_scene("broken", [](Game&) { return std::unique_ptr<Node>(); });
    EXPECT_FALSE(game.registry().register_scene("dev/boot", [](Game&) { return std::make_unique<Node>(); }))
        << "an id is registered once";
    ASSERT_TRUE(game.start("dev/boot"));
    Node* boot = game.tree().get_current_scene();
    // The request succeeds because the id is known; the failure only appears when the scene is
    // built, and the current one then stays.
    EXPECT_TRUE(game.tree().change_scene_to("broken"));
    game.iterate(STEP);
    EXPECT_EQ(game.tree().get_current_scene(), boot);
    EXPECT_FALSE(game.start("nowhere"));
}

TEST(Game, ServicesAreTypedSlotsFreedAfterTheTree) {
    struct Session {
        Log* log = nullptr;
        ~Session() { log->push_back("session freed"); }
    };
    struct Release {
        int build = 7;
    };
    struct UsesSession : Node {
        Log* log;
        explicit UsesSession(Log* l) : Node("User"), log(l) {}
        void _exit_tree() override {
            auto* s = get_tree()->game()->service<Session>();
            log->push_back(s ? "exit with session" : "exit without session");
        }
    };
    // Lives outside the block because the session's destructor writes to it while the game is
    // being destroyed.
    Log log;
    {
        Game game;
        EXPECT_EQ(game.service<Session>(), nullptr);
        // set_service returns the stored object, so the log pointer is set before the destructor
        // can need it.
        game.set_service(std::make_unique<Session>())->log = &log;
        game.set_service(std::make_unique<Release>());
        EXPECT_EQ(game.service<Release>()->build, 7);
        game.set_service(std::make_unique<Release>(Release{9}));
        EXPECT_EQ(game.service<Release>()->build, 9) << "setting again replaces";
        game.tree().get_root()->add_child(std::make_unique<UsesSession>(&log));
    }
    // The node still finds the service in _exit_tree, which proves the tree is taken down before
    // the services.
    EXPECT_EQ(log, (Log{"exit with session", "session freed"}));
}

TEST(Game, SeveralGamesRunSideBySide) {
    struct Counter : Node {
        int* frames;
        explicit Counter(int* f) : Node("Counter"), frames(f) {}
        void _physics_process(double) override { ++*frames; }
    };
    int host_frames = 0, client_frames = 0;
    Game host, client;
    // Both games store the same type with different values, so a slot shared between them would
    // show as a wrong seat.
    struct Session {
        int seat;
    };
    host.set_service(std::make_unique<Session>(Session{0}));
    client.set_service(std::make_unique<Session>(Session{1}));
    Node* h = host.tree().get_root()->add_child(std::make_unique<Counter>(&host_frames));
    Node* c = client.tree().get_root()->add_child(std::make_unique<Counter>(&client_frames));
    h->add_to_group("fighters");
    // Pause and groups belong to one tree: the client keeps counting and has no fighters.
    host.tree().set_pause(true);
    for (int i = 0; i < 3; ++i) {
        host.iterate(STEP);
        client.iterate(STEP);
    }
    EXPECT_EQ(host_frames, 0);
    EXPECT_EQ(client_frames, 3);
    EXPECT_EQ(client.tree().get_node_count_in_group("fighters"), 0);
    EXPECT_EQ(h->get_tree()->game()->service<Session>()->seat, 0);
    EXPECT_EQ(c->get_tree()->game()->service<Session>()->seat, 1);
}

TEST(MainLoop, RunsTheSourcesFramesOrStopsWhenTheGameQuits) {
    struct Quitter : Node {
        int frames = 0;
        void _process(double delta) override {
            EXPECT_DOUBLE_EQ(delta, 1.0 / 60.0);
            if (++frames == 5) get_tree()->quit(3);
        }
    };
    // A source of -1 frames has no limit, so that row ends only through quit. With 2 frames the
    // source runs dry before the fifth frame and the exit code stays 0.
    struct Case {
        int64_t frames;
        int64_t run;
        int exit_code;
    };
    for (const Case& c : {Case{2, 2, 0}, Case{100, 5, 3}, Case{-1, 5, 3}}) {
        Game game;
        game.tree().get_root()->add_child(std::make_unique<Quitter>());
        HeadlessFrameSource source(c.frames);
        EXPECT_EQ(run_main_loop(game, source), c.exit_code) << c.frames;
        EXPECT_EQ(source.get_frames_run(), c.run) << c.frames;
        EXPECT_EQ(game.tree().get_process_frames(), uint64_t(c.run));
    }
}
