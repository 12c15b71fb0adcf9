// The session's offline half: the starts, reset, finish, leaving, and send's rules on one socket.
#include "game/shell/coop.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "coop_fixture.h"
#include "engine/audio/audio_server.h"
#include "engine/audio/null_audio_backend.h"
#include "engine/core/log_capture.h"
#include "engine/net/codec.h"
#include "engine/scene/input_event.h"
#include "game/shell/project_theme.h"

namespace coop_test {
namespace {

using qrv::Variant;

// One row of the start table. `start` is a callable because the starts take different arguments,
// and the remaining fields are what the session must hold once it has run. `squad` has the
// player's own weapon first, then one entry per other seat.
struct StartCase {
    const char* name;
    std::function<void(Coop&)> start;
    std::string mode;
    int role;
    std::vector<int> squad;
    std::vector<int> teams;
    bool training;
    std::string scene;
};

// The table also pins how squads are sized and sides split. A field trial's squad is the player
// plus the companions, with the count held between 1 and 2, so 0 gives two entries and 5 gives
// three. Training has four seats, the first two on the player's side: side 1 gives {1, 1, 0, 0}.
TEST_F(CoopFixture, StartsSetTheMatchAndOpenTheirScene) {
    const std::vector<StartCase> cases = {
        {"solo rifleman",
         [](Coop& c) { c.start_solo(7); },
         "coop",
         7,
         {7, 0, 2},
         {},
         false,
         "dev/pixel_camera/depot_entry"},
        {"solo gunner",
         [](Coop& c) { c.start_solo(4); },
         "coop",
         4,
         {4, 1, 2},
         {},
         false,
         "dev/pixel_camera/depot_entry"},
        {"solo medic",
         [](Coop& c) { c.start_solo(12); },
         "coop",
         12,
         {12, 0, 1},
         {},
         false,
         "dev/pixel_camera/depot_entry"},
        {"solo unarmed",
         [](Coop& c) { c.start_solo(3); },
         "coop",
         3,
         {3, 0, 1},
         {},
         false,
         "dev/pixel_camera/depot_entry"},
        {"solo in Flanders",
         [](Coop& c) { c.start_solo(1, "flanders_infantry"); },
         "coop",
         1,
         {1, 0, 2},
         {},
         false,
         "dev/pixel_camera/flanders_infantry"},
        {"solo on an unknown map",
         [](Coop& c) { c.start_solo(1, "moon"); },
         "coop",
         1,
         {1, 0, 2},
         {},
         false,
         "dev/pixel_camera/depot_entry"},
        {"training gunner on side 1",
         [](Coop& c) { c.start_pvp_training(0, 1); },
         "pvp",
         0,
         {0, 1, 0, 1},
         {1, 1, 0, 0},
         true,
         "dev/pixel_camera/pvp_arena"},
        {"training scoped mauser on side 0",
         [](Coop& c) { c.start_pvp_training(9, 0); },
         "pvp",
         9,
         {9, 0, 0, 1},
         {0, 0, 1, 1},
         true,
         "dev/pixel_camera/pvp_arena"},
        {"trial, one companion",
         [](Coop& c) { c.start_field_solo(5, 0, 1); },
         "fields",
         5,
         {5, 0},
         {},
         false,
         "dev/pixel_camera/battle"},
        {"trial, two companions",
         [](Coop& c) { c.start_field_solo(0, 2, 2); },
         "fields",
         0,
         {0, 1, 0},
         {},
         false,
         "dev/pixel_camera/battle"},
        {"zombies, companions 0 taken as 1",
         [](Coop& c) { c.start_field_solo(5, 6, 0); },
         "fields",
         5,
         {5, 0},
         {},
         false,
         "dev/pixel_camera/zombie_attack"},
        {"rear life, companions 5 taken as 2",
         [](Coop& c) { c.start_field_solo(5, 5, 5); },
         "fields",
         5,
         {5, 0, 0},
         {},
         false,
         "dev/pixel_camera/fields"},
        {"artillery without its frame",
         [](Coop& c) { c.start_field_solo(1, 7, 2, Coop::MENU, false); },
         "fields",
         1,
         {1, 0, 0},
         {},
         false,
         "dev/flanders/artillery_landscape"},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.name);
        // One session runs through every row, so these two values are spoiled by hand first. Epoch
        // 1 and an offline session afterwards can then only come from the start itself.
        coop->epoch = 9;
        coop->online = true;
        c.start(*coop);
        EXPECT_EQ(coop->mode, c.mode);
        EXPECT_EQ(coop->role, c.role);
        EXPECT_EQ(coop->squad_weapons, c.squad);
        EXPECT_EQ(coop->teams, c.teams);
        EXPECT_EQ(coop->training, c.training);
        EXPECT_FALSE(coop->online) << "every start begins with a reset";
        EXPECT_EQ(coop->epoch, 1);
        EXPECT_EQ(coop->human_count, 1);
        // A start fills in the match at once, but the scene it asks for is looked at only after a
        // frame has run.
        frame();
        EXPECT_EQ(scene(), c.scene);
        // The stand-in level read the match it was opened for.
        ASSERT_NE(level(), nullptr);
        // Compared with the table and not with the session, so a level that read the match too
        // early, before the squad was set, would fail here.
        EXPECT_EQ(level()->get_match().squad_weapons, c.squad);
        EXPECT_EQ(level()->get_match().mode, c.mode);
    }
}

TEST_F(CoopFixture, FieldStartsKeepTheirChoicesAndRefuseUnknownTrials) {
    // Companions 1 and a return scene both differ from what the next start passes, so a value left
    // over from either call would show.
    coop->start_field_solo(1, 5, 1, qrv::shell::scene_ids::TRIAL_MENU);
    EXPECT_EQ(coop->field_companions, 1);
    EXPECT_EQ(qrv::shell::Rules::index(coop->field_scenario), 5);
    EXPECT_EQ(coop->field_return, qrv::shell::scene_ids::TRIAL_MENU);
    coop->start_field_solo(1, 2, 2);
    EXPECT_EQ(coop->field_return, Coop::MENU) << "the main menu passes no return scene";

    // Capturing begins after the two accepted starts, so the count of 2 below belongs to the
    // refused calls alone, one warning each. Index 7 is accepted in the start table; 8 lies above
    // it and -1 below the range.
    qrv::LogCapture log;
    coop->start_field_solo(1, 8, 2);
    coop->load_field_round(-1);
    // Still 2 from the last accepted start: a refused index must not overwrite the running
    // scenario.
    EXPECT_EQ(qrv::shell::Rules::index(coop->field_scenario), 2);
    EXPECT_EQ(log.count(qrv::LogLevel::WARNING), 2u);

    // load_campaign_map keeps even an unknown id, and opens the port for it.
    coop->load_campaign_map("moon");
    frame();
    // The field and the opened scene disagree here on purpose: the id is stored as given, and only
    // the choice of scene falls back.
    EXPECT_EQ(coop->campaign_map, "moon");
    EXPECT_EQ(scene(), "dev/pixel_camera/depot_entry");
}

TEST_F(CoopFixture, ResetRestoresTheIdleMatchAndKeepsTheChoices) {
    // The fields are filled with values that differ from the idle match, so one that reset
    // forgets, or one that it clears by mistake, is visible. The checks after reset come in two
    // groups: first what the player chose, then what belongs to a single match.
    coop->role = 4;
    coop->british_loadouts = {4, 9, 12, 3};
    coop->mode = "pvp";
    coop->team = 1;
    coop->field_scenario = qrv::shell::Rules::ARCADE;
    coop->field_companions = 1;
    coop->field_return = "dev/field_tests/menu";
    coop->action = "join";
    coop->campaign_map = "flanders";
    coop->teams = {0, 1, 0, 1};
    coop->seat = 2;
    coop->human_count = 3;
    coop->online = coop->training = coop->authority = coop->busy = coop->can_fill_pvp = true;
    coop->waiting_count = 3;
    coop->epoch = 7;
    coop->fresh_campaign = false;
    coop->status = "Интернет · В отряде 2/3";
    // Emptied right before the reset, so an entry found afterwards could only have been sent by
    // the reset.
    statuses.clear();

    coop->reset();
    EXPECT_EQ(coop->role, 4);
    EXPECT_EQ(coop->british_loadouts, (std::array<int, 4>{4, 9, 12, 3}));
    EXPECT_EQ(coop->mode, "pvp");
    EXPECT_EQ(coop->team, 1);
    EXPECT_EQ(qrv::shell::Rules::index(coop->field_scenario), 3);
    EXPECT_EQ(coop->field_companions, 1);
    EXPECT_EQ(coop->field_return, "dev/field_tests/menu");
    EXPECT_EQ(coop->action, "join");

    // The campaign map is not among the kept choices: it returns to the port, so a start that
    // wants another map has to set it after its reset.
    EXPECT_EQ(coop->campaign_map, "port");
    EXPECT_TRUE(coop->teams.empty());
    EXPECT_EQ(coop->seat, 0);
    EXPECT_EQ(coop->human_count, 1);
    // Joined with "or", so a single flag left on is enough to fail the check.
    EXPECT_FALSE(coop->online || coop->training || coop->authority || coop->busy || coop->can_fill_pvp);
    EXPECT_EQ(coop->waiting_count, 0);
    EXPECT_EQ(coop->epoch, 1);
    EXPECT_TRUE(coop->fresh_campaign);
    EXPECT_EQ(coop->status, "");
    EXPECT_TRUE(statuses.empty()) << "reset clears the status without a signal";
    // The idle squad depends on the kept role but does not contain it: role 4 gives {0, 1, 0},
    // while start_solo(4) ends with {4, 1, 2}. A start must therefore write its squad after its
    // reset, or this one would remain.
    EXPECT_EQ(coop->squad_weapons, (std::vector<int>{0, 1, 0})) << "a gunner's squad";

    coop->role = 2;
    coop->reset();
    EXPECT_EQ(coop->squad_weapons, (std::vector<int>{1, 0, 0})) << "anyone else's squad";
    EXPECT_FALSE(coop->is_polling());
}

TEST_F(CoopFixture, FinishLeavesOnlyAPlayedMatch) {
    coop->start_solo(1);
    frame();
    coop->finish("Кампания окончена.");
    // Gives a scene change the chance to happen; without this frame, an unchanged scene would
    // prove nothing.
    frame();
    EXPECT_EQ(scene(), "dev/pixel_camera/depot_entry") << "a solo campaign only changes the status";
    EXPECT_EQ(coop->status, "Кампания окончена.");
    EXPECT_EQ(statuses.back(), "Кампания окончена.");

    coop->start_pvp_training(1, 0);
    frame();
    // The pointer is taken before finish because the tree has no current scene afterwards. It may
    // be used only until the next frame, since a level that has left the tree is freed by the end
    // of the frame.
    qrv::Node* arena = tree().get_current_scene();
    coop->finish("Вы вышли из тренировки.");
    EXPECT_EQ(tree().get_current_scene(), nullptr) << "the level left the tree at once";
    EXPECT_FALSE(arena->is_inside_tree());
    frame();
    EXPECT_EQ(scene(), Coop::MENU);
    EXPECT_EQ(coop->status, "Вы вышли из тренировки.");
    EXPECT_FALSE(coop->training);
}

// A level whose own per-frame callback ends the match, and what it saw right after.
struct QuitReport {
    // The defaults are the failing answers: not called, not alive, still inside the tree. A field
    // that the callback never wrote cannot pass for a good result.
    bool called = false;
    bool alive_after_finish = false;
    bool inside_after_finish = true;
    std::string name_after_finish;
};

// The node writes to a report owned by the test, because the node itself is gone by the time the
// results are checked.
class Quitter : public qrv::Node {
  public:
    explicit Quitter(QuitReport* report) : Node("Quitter"), report_(report) {}

  protected:
    void _process(double) override {
        Coop* coop = Coop::of(this);
        // Idle until the test turns training on, so the frame that opens the scene does not
        // already end the match.
        if (!coop->training) return;
        // The id is taken while the node is certainly alive. Looking it up after finish tells
        // whether the object still exists without relying on the node's own memory.
        qrv::ObjectId self = get_instance_id();
        coop->finish("Соединение прервалось.");
        report_->called = true;
        report_->alive_after_finish = qrv::ObjectDB::get(self) == this;
        report_->inside_after_finish = is_inside_tree();
        // Still inside its own callback: its own members must still be there.
        report_->name_after_finish = get_name();
    }

  private:
    QuitReport* report_;
};

TEST_F(CoopFixture, FinishFromTheLevelsOwnCallbackFreesItAtTheEndOfTheFrame) {
    QuitReport report;
    game->registry().register_scene("test/quitter",
                                    [&report](qrv::Game&) { return std::make_unique<Quitter>(&report); });
    ASSERT_TRUE(tree().change_scene_to("test/quitter"));
    frame();
    ASSERT_NE(tree().get_current_scene(), nullptr);
    // Kept as an id because the node's pointer dangles after the next frame, whereas the id can
    // still be looked up and must then yield null.
    qrv::ObjectId id = tree().get_current_scene()->get_instance_id();
    // This scene was opened through the tree and not by a start, so the session does not count it
    // as a played match. The flag makes finish leave the level, and it also wakes the callback.
    coop->training = true;

    // A single frame covers the whole course: the callback ends the match, the node leaves the
    // tree, it is freed, and the menu opens.
    frame();
    ASSERT_TRUE(report.called);
    EXPECT_TRUE(report.alive_after_finish) << "never freed inside its own callback";
    EXPECT_FALSE(report.inside_after_finish) << "but out of the tree at once";
    EXPECT_EQ(report.name_after_finish, "Quitter");
    EXPECT_EQ(qrv::ObjectDB::get(id), nullptr) << "freed by the end of the frame";
    EXPECT_EQ(scene(), Coop::MENU);
    EXPECT_EQ(coop->status, "Соединение прервалось.");
}

TEST_F(CoopFixture, LeavingALevelGoesWhereItsModeLeads) {
    struct Case {
        const char* name;
        std::function<void(Coop&)> start;
        std::string after;
        std::string status;
    };
    // A status of "keep" means that leaving must not touch the text. Campaign and training go to
    // the main menu and replace the status, with an empty one and a message. A trial goes back to
    // the scene it was started from, except rear life (5), which ends in the trials menu even when
    // started from the main one.
    const std::vector<Case> cases = {
        {"solo campaign", [](Coop& c) { c.start_solo(1); }, "coop/menu", ""},
        {"training", [](Coop& c) { c.start_pvp_training(1, 1); }, "coop/menu", "Вы вышли из тренировки."},
        {"trial from the trials menu", [](Coop& c) { c.start_field_solo(1, 3, 2, "dev/field_tests/menu"); },
         "dev/field_tests/menu", "keep"},
        {"zombies from the main menu", [](Coop& c) { c.start_field_solo(1, 6, 2); }, "coop/menu", "keep"},
        {"rear life from the main menu", [](Coop& c) { c.start_field_solo(1, 5, 2); }, "dev/field_tests/menu",
         "keep"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        coop->update_status("keep");
        c.start(*coop);
        // Set again after the start, whose reset has just cleared the status. Only then does
        // "keep" at the end show that leaving left it alone.
        coop->update_status("keep");
        // The level has to be open before the key is queued, as it is the level that gets left.
        frame();
        auto escape = std::make_shared<qrv::InputEventKey>();
        escape->keycode = qrv::Key::ESCAPE;
        escape->pressed = true;
        tree().queue_input(escape);
        // The queued key and the scene change it leads to get two frames before the result is
        // read.
        frame();
        frame();
        EXPECT_EQ(scene(), c.after);
        EXPECT_EQ(coop->status, c.status);
    }
}

TEST_F(CoopFixture, StandInLevelsKeepTheSessionsSideOfTheirContract) {
    coop->start_solo(1);
    EXPECT_TRUE(coop->fresh_campaign);
    frame();
    ASSERT_NE(level(), nullptr);
    EXPECT_TRUE(level()->get_match().fresh_start);
    EXPECT_FALSE(coop->fresh_campaign) << "the campaign level consumed the fresh start";
    // Moving to another map goes without a reset, so the fresh start already used up is not
    // granted again and the second level sees false.
    coop->load_campaign_map("flanders");
    frame();
    EXPECT_FALSE(level()->get_match().fresh_start);

    // The arena sends a player who is neither training nor online straight back.
    coop->reset();
    // The mode is set by hand and the arena opened directly, because start_pvp_training would
    // switch training on and the arena would then let the player stay.
    coop->mode = "pvp";
    coop->open_gameplay(Coop::PVP_ARENA);
    // One frame opens the arena, and another lets its own return to the menu take effect.
    frame();
    frame();
    EXPECT_EQ(scene(), Coop::MENU);
}

// ---------------------------------------------------------------------------------------------
// send

class SendFixture : public CoopFixture {
  protected:
    SendFixture() {
        // Brings the session online as the host of a two-player match. Frames queued along the way
        // are then taken out, so each test counts only what it sends itself.
        matched("host", 0, 0, {{"weapons", {0, 1, 0}}, {"count", 2}});
        EXPECT_TRUE(coop->online);
        wire().take_frames();
    }
    // A payload whose whole frame (kind byte included) is `size` bytes.
    static Variant payload_of_frame_size(size_t size) {
        // Encoding adds its own bytes, so the content length is found by trial, counting down from
        // size - 1. For a 20-byte frame the encoded payload must be 19 bytes. Both a byte array
        // and a string are tried at each length, so a size that one cannot hit may still be met by
        // the other.
        for (size_t bytes = size; bytes-- > 0;) {
            for (Variant v : {Variant(qrv::PackedByteArray(bytes, 7)), Variant(std::string(bytes, 'a'))}) {
                if (qrv::encode(v).size() + 1 == size) return v;
            }
        }
        // A fatal assertion cannot be used in a function that returns a value, so the failure is
        // recorded and an empty value handed back.
        ADD_FAILURE() << "no payload of that size";
        return {};
    }
};

TEST_F(SendFixture, AFrameIsTheKindByteAndTheEncodedPayload) {
    Variant payload = qrv::Array{int64_t(1), qrv::Dictionary{{"x", 2.5}}, "text"};
    coop->send(qrv::shell::PacketKind::SNAPSHOT, payload);
    std::vector<std::vector<uint8_t>> frames = wire().take_frames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0][0], 2);
    // The first byte is the kind and not part of the encoding, so decoding has to begin at the
    // second.
    qrv::DecodeResult decoded = qrv::decode(std::span(frames[0]).subspan(1));
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(decoded.value, payload);
}

TEST_F(SendFixture, SendDropsWhatTheRelayCouldNotTake) {
    struct Case {
        const char* name;
        // A plain int, so that rows can hold 0 and 6, which lie outside the valid kinds 1 to 5.
        int kind;
        size_t frame_size;
        size_t buffered;
        bool sent;
    };
    // Two limits are tested on both sides. Kinds 1 and 2 are dropped once more than 196608 bytes
    // (192 KiB) wait in the socket, with exactly that many still allowed; kinds 3 to 5 ignore the
    // backlog. The frame limit of 131072 bytes (128 KiB) counts the kind byte and holds for kind 5
    // as well.
    const std::vector<Case> cases = {
        {"input, small", 1, 20, 0, true},
        {"input under backlog", 1, 20, 196609, false},
        {"snapshot under backlog", 2, 20, 196609, false},
        {"snapshot at the backlog limit", 2, 20, 196608, true},
        {"ready under backlog", 3, 20, 196609, true},
        {"request under backlog", 4, 20, 300000, true},
        {"advance under backlog", 5, 20, 300000, true},
        {"snapshot of exactly the largest frame", 2, 131072, 0, true},
        {"snapshot one byte too long", 2, 131073, 0, false},
        {"advance one byte too long", 5, 131073, 0, false},
        {"kind 0", 0, 20, 0, false},
        {"kind 6", 6, 20, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wire().buffered = c.buffered;
        coop->send(qrv::shell::PacketKind(c.kind), payload_of_frame_size(c.frame_size));
        std::vector<std::vector<uint8_t>> frames = wire().take_frames();
        // Fatal, because the size check below reads the first frame and must not run on an empty
        // list.
        ASSERT_EQ(frames.size(), c.sent ? 1u : 0u);
        if (c.sent) {
            EXPECT_EQ(frames[0].size(), c.frame_size);
        }
        // A dropped frame is not a lost connection: whatever the reason for the drop, the match
        // goes on.
        EXPECT_TRUE(coop->online);
    }
}

TEST_F(SendFixture, AFullFrameQueueDropsInputButEndsTheMatchForFramesThatMustArrive) {
    // The limit equals what is already queued, so the very next frame is refused. Input and
    // snapshots never get in, which leaves ADVANCE nothing to push out.
    wire().accept_limit = wire().sent.size();
    coop->send(qrv::shell::PacketKind::INPUT, Variant(qrv::Array{int64_t(1)}));
    coop->send(qrv::shell::PacketKind::SNAPSHOT, Variant(qrv::Dictionary{{"epoch", 1}}));
    EXPECT_TRUE(coop->online) << "input and snapshots are resent anyway";
    EXPECT_EQ(scene(), "dev/pixel_camera/depot_entry");

    coop->send(qrv::shell::PacketKind::ADVANCE, Variant(int64_t(2)));
    // The session goes offline and closes the socket inside the send call itself; only the way
    // back to the menu waits for a frame.
    EXPECT_FALSE(coop->online);
    EXPECT_EQ(coop->status, "Соединение прервалось.");
    EXPECT_TRUE(wire().closed_now);
    frame();
    EXPECT_EQ(scene(), Coop::MENU);
}

TEST_F(SendFixture, AFullFrameQueueMakesRoomByTakingBackTheOldestInputOrSnapshot) {
    auto kinds = [&] {
        std::vector<int> out;
        // Looks at the queue in place, so it can be read again between sends. Text messages are
        // skipped because they carry no kind byte, though they do take up room under the limit.
        for (const qrv::PeerMessage& m : wire().sent)
            if (!m.text) out.push_back(m.bytes()[0]);
        return out;
    };
    // Room for three frames beside what is queued already.
    wire().accept_limit = wire().sent.size() + 3;
    coop->send(qrv::shell::PacketKind::INPUT, Variant(qrv::Array{int64_t(1)}));
    coop->send(qrv::shell::PacketKind::SNAPSHOT, Variant(qrv::Dictionary{{"epoch", 1}}));
    coop->send(qrv::shell::PacketKind::INPUT, Variant(qrv::Array{int64_t(2)}));
    // The queue holds kinds 1, 2, 1 and is full. The oldest, the first input, is taken back and
    // ADVANCE joins at the end, giving 2, 1, 5.
    coop->send(qrv::shell::PacketKind::ADVANCE, Variant(int64_t(2)));
    EXPECT_EQ(kinds(), (std::vector<int>{2, 1, 5}));
    // READY pushes out the snapshot, giving 1, 5, 3, and REQUEST pushes out the last input, giving
    // 5, 3, 4. ADVANCE is older than both newcomers but stays, since frames that must arrive are
    // not taken back.
    coop->send(qrv::shell::PacketKind::READY, Variant(int64_t(1)));
    coop->send(qrv::shell::PacketKind::REQUEST, Variant(int64_t(1)));
    EXPECT_EQ(kinds(), (std::vector<int>{5, 3, 4}));
    EXPECT_TRUE(coop->online);
    // Nothing that may be dropped is left: the match ends as before.
    coop->send(qrv::shell::PacketKind::READY, Variant(int64_t(1)));
    EXPECT_FALSE(coop->online);
    EXPECT_EQ(coop->status, "Соединение прервалось.");
}

TEST_F(CoopFixture, SendWithoutAnOpenSocketDoesNothing) {
    coop->send(qrv::shell::PacketKind::READY, Variant(int64_t(1)));
    // Before begin there is no socket at all, and send must not create one.
    EXPECT_TRUE(wires.empty());
    env["PELLIDOR_COOP_URL"] = "ws://relay.test:1/";
    coop->begin("host", 1);
    coop->send(qrv::shell::PacketKind::READY, Variant(int64_t(1)));
    EXPECT_TRUE(wire().sent.empty()) << "still connecting";
}

}  // namespace
}  // namespace coop_test

namespace coop_test {
namespace {

TEST(CoopInstall, TheSessionMakesTheSettingsStoreAppliesTheVolumeAndAddsTheReadout) {
    // The process id keeps test processes running at the same time out of each other's directory.
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("coop_install_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    {
        // The stream is a temporary, destroyed at the end of this statement, so the text is on
        // disk before install reads the file.
        std::ofstream(dir / "game_settings.cfg") << "[global]\nmaster_volume = 40\n";
    }
    qrv::Game game;
    qrv::shell::ProjectTheme::install(game);
    // The audio server has to be in place before the session is installed, because install applies
    // the stored volume to it. The game owns the server; the raw pointer is only for the checks.
    auto* audio = game.set_service(std::make_unique<qrv::AudioServer>(std::make_unique<qrv::NullAudioBackend>()));
    qrv::shell::Settings* seen_store = nullptr;
    qrv::shell::CoopOptions options;
    options.settings_file = dir / "game_settings.cfg";
    // The callback notes the address of the store it is given, which later shows that the readout
    // gets the session's own settings and not a copy.
    options.make_fps_readout = [&seen_store](qrv::shell::Settings& store) {
        seen_store = &store;
        return std::make_unique<qrv::Node>("FpsReadout");
    };
    Coop* coop = Coop::install(game, std::move(options));
    ASSERT_EQ(Coop::of(&game.tree()), coop);
    // The setting is a percentage and the bus takes a linear factor, so 40 becomes 0.4. The checks
    // follow the install directly, with no frame in between.
    EXPECT_FLOAT_EQ(audio->get_bus_volume_linear(qrv::AudioServer::MASTER_BUS), 0.4f);
    EXPECT_EQ(coop->game_settings.value(qrv::shell::Settings::VOLUME), Variant(int64_t(40)));
    // A later change must reach the bus by itself: 75 becomes 0.75 with no further call and no
    // frame.
    coop->game_settings.set_value(qrv::shell::Settings::GLOBAL, qrv::shell::Settings::VOLUME, int64_t(75));
    EXPECT_FLOAT_EQ(audio->get_bus_volume_linear(qrv::AudioServer::MASTER_BUS), 0.75f);

    // The session's node sits under the root, carries the readout, and polls only when asked to.
    qrv::Node* node = coop->get_node();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->get_parent(), game.tree().get_root());
    EXPECT_EQ(seen_store, &coop->game_settings);
    EXPECT_NE(node->get_node_or_null("FpsReadout"), nullptr);
    // The session can be found from a node deep in the tree as well as from the tree itself, as
    // was done right after install.
    EXPECT_EQ(Coop::of(node->get_node_or_null("FpsReadout")), coop);
    EXPECT_FALSE(coop->is_polling());

    // Scene changes leave the session's node in place.
    qrv::shell::PlaceholderScene::register_all(game.registry());
    ASSERT_TRUE(game.start(Coop::MENU));
    coop->start_solo(1);
    game.iterate(FRAME);
    // The same pointer as before the menu and the campaign level opened, so the session's node was
    // neither replaced nor built anew.
    EXPECT_EQ(coop->get_node(), node);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace coop_test
