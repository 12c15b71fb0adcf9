// The scenes the game registers at start: the shell's real screens, and a stand-in for every other
// id a menu or the session opens, so that each start leads to a scene.
#include "game/shell/screens/shell_scenes.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "game/shell/coop_fixture.h"
#include "engine/scene/scene_registry.h"
#include "engine/ui/button.h"
#include "engine/ui/option_button.h"
#include "game/shell/screens/boot.h"
#include "game/shell/screens/main_menu.h"
#include "game/shell/placeholder_card.h"
#include "game/shell/project_theme.h"

namespace coop_test {
namespace {

using qrv::shell::MainMenu;

// Every gameplay scene and the frame that hosts it.
const std::map<std::string, std::string> FRAMES = {
    {"scenes/depot_entry", "dev/pixel_camera/depot_entry"},
    {"scenes/port_infantry", "dev/pixel_camera/port_infantry"},
    {"scenes/flanders_battle", "dev/pixel_camera/flanders_battle"},
    {"scenes/flanders_infantry", "dev/pixel_camera/flanders_infantry"},
    {"scenes/pvp_arena", "dev/pixel_camera/pvp_arena"},
    {"dev/field_tests/battle", "dev/pixel_camera/battle"},
    {"dev/flanders/fields", "dev/pixel_camera/fields"},
    {"dev/flanders/artillery_landscape", "dev/pixel_camera/artillery_landscape"},
    {"dev/british_trail/zombie_attack", "dev/pixel_camera/zombie_attack"},
    {"dev/british_trail/flanders_style_lab", "dev/pixel_camera/flanders_style_lab"},
};

// Gives null both for a null node and for a node of another type, so the result of a failed build
// can be passed straight in. The pointer does not own the node.
PlaceholderScene* stand_in(qrv::Node* node) {
    return dynamic_cast<PlaceholderScene*>(node);
}

TEST(ShellScenes, EveryIdTheShellOpensHasItsRealSceneOrAStandIn) {
    qrv::Game game;
    qrv::shell::ProjectTheme::install(game);
    qrv::SceneRegistry& registry = game.registry();
    // A real scene that another subsystem registered first keeps its id.
    registry.set_scene("dev/rts/rts", [](qrv::Game&) { return std::make_unique<qrv::Node>("RealRts"); });
    qrv::shell::register_shell_scenes(registry);

    // Hands over ownership of a new scene. A result used inside a single check dies with that
    // statement, so nodes examined further are kept in named pointers.
    auto built = [&](std::string_view id) { return registry.instantiate(id, game); };
    EXPECT_NE(dynamic_cast<qrv::shell::Boot*>(built("dev/boot").get()), nullptr);
    EXPECT_NE(dynamic_cast<MainMenu*>(built("coop/menu").get()), nullptr);
    // The developer page is the labs' own; the shell alone gives it a stand-in.
    std::unique_ptr<qrv::Node> sandbox = built("dev/sandbox");
    ASSERT_NE(stand_in(sandbox.get()), nullptr);
    EXPECT_EQ(stand_in(sandbox.get())->get_scene_id(), "dev/sandbox");
    std::unique_ptr<qrv::Node> rts = built("dev/rts/rts");
    ASSERT_NE(rts, nullptr);
    EXPECT_EQ(rts->get_name(), "RealRts");

    std::unique_ptr<qrv::Node> trial_menu = built("dev/field_tests/menu");
    ASSERT_NE(stand_in(trial_menu.get()), nullptr);
    EXPECT_EQ(stand_in(trial_menu.get())->get_scene_id(), "dev/field_tests/menu");

    for (const auto& [scene, frame_id] : FRAMES) {
        SCOPED_TRACE(scene);
        std::unique_ptr<qrv::Node> bare = built(scene);
        ASSERT_NE(stand_in(bare.get()), nullptr);
        EXPECT_EQ(stand_in(bare.get())->get_scene_id(), scene);
        std::unique_ptr<qrv::Node> frame = built(frame_id);
        ASSERT_NE(frame, nullptr);
        // Asserted before the child is fetched, and exact, so a frame with an extra node fails as
        // well.
        ASSERT_EQ(frame->get_child_count(), 1);
        ASSERT_NE(stand_in(frame->get_child(0)), nullptr) << "the frame hosts the scene of its name";
        EXPECT_EQ(stand_in(frame->get_child(0))->get_scene_id(), scene);
    }

    // A real scene set afterwards replaces its stand-in.
    registry.set_scene("scenes/pvp_arena", [](qrv::Game&) { return std::make_unique<qrv::Node>("Arena"); });
    // Only the hosted scene was registered anew, not its frame, so this passes only if a frame
    // looks its scene up when it is built.
    std::unique_ptr<qrv::Node> arena_frame = built("dev/pixel_camera/pvp_arena");
    ASSERT_NE(arena_frame, nullptr);
    EXPECT_EQ(arena_frame->get_child(0)->get_name(), "Arena");
}

// The game as the app builds it: the shell's registration, the real menu, the session.
class ShellStarts : public CoopFixture {
  public:
    // The registration function and the window size are set before make_game(), so that they are
    // in place when the game is built.
    void SetUp() override {
        register_scenes = qrv::shell::register_shell_scenes;
        window = qrv::Vector2i{1600, 900};
        make_game();
    }

    // Ends the running session before the scene change, so one case's match does not carry over
    // into the next. Two frames let the change happen. The result is null if something other than
    // the menu is showing, and it is good only until the next scene change.
    MainMenu* back_to_menu() {
        coop->cancel();
        tree().change_scene_to(Coop::MENU);
        frames(2);
        return dynamic_cast<MainMenu*>(tree().get_current_scene());
    }
};

// One way to start from the menu and where it must lead. The press also receives the fixture,
// because an online start needs its environment and its relay messages.
struct MenuStart {
    std::string name;
    std::function<void(ShellStarts&, MainMenu&)> press;
    std::string scene;   // the scene that opens
    std::string hosted;  // the gameplay scene in its frame; empty for a screen
};

TEST_F(ShellStarts, EveryStartOfTheMenuOpensARegisteredScene) {
    // Keyed by the trial's id, not its place in the picker; trials 0 to 4 share one battle scene.
    const std::map<int, std::string> TRIAL_SCENES = {
        {0, "dev/field_tests/battle"},          {1, "dev/field_tests/battle"},
        {2, "dev/field_tests/battle"},          {3, "dev/field_tests/battle"},
        {4, "dev/field_tests/battle"},          {5, "dev/flanders/fields"},
        {6, "dev/british_trail/zombie_attack"}, {7, "dev/flanders/artillery_landscape"},
    };
    std::vector<MenuStart> cases = {
        {"campaign alone",
         [](ShellStarts&, MainMenu& m) {
             m.choose_mode(0);
             m.press_first_action();
         },
         "dev/pixel_camera/depot_entry", "scenes/depot_entry"},
        {"PvP training",
         [](ShellStarts&, MainMenu& m) {
             m.choose_mode(1);
             m.press_first_action();
         },
         "dev/pixel_camera/pvp_arena", "scenes/pvp_arena"},
        {"RTS", [](ShellStarts&, MainMenu& m) { m.open_scene(qrv::shell::scene_ids::RTS); }, "dev/rts/rts",
         ""},
    };
    // Online: the host's room is matched on the relay.
    auto hosted_online = [](std::string mode, int trial, json fields) {
        // Captures by copy, because the returned function runs in the loop further down, when the
        // arguments of this call are gone.
        return [mode, trial, fields](ShellStarts& t, MainMenu& m) {
            t.env["PELLIDOR_COOP_URL"] = "ws://relay.test:9040/pellidor-coop/";
            m.choose_mode(mode == "coop" ? 0 : mode == "pvp" ? 1 : 2);
            // -1 means the mode has no trial to pick. choose_trial takes a position in the list,
            // so the id is converted first.
            if (trial >= 0) m.choose_trial(m.trial_picker()->get_item_index(trial));
            m.press_create();
            t.open();
            // Starts from a match with the player in seat 0 and lets the case's own fields add to
            // it or replace parts of it.
            json message = relay_message("matched", {{"role", t.coop->role}, {"seat", 0}, {"mode", mode}});
            for (auto& [key, value] : fields.items())
                message[key] = value;
            // Has to follow the merge, which replaces the whole weapons array. Seat 0 then carries
            // the role the session really has: with role 1, {0, 1, 2} becomes {1, 1, 2}.
            message["weapons"][0] = t.coop->role;
            t.say(message);
        };
    };
    cases.push_back({"online campaign", hosted_online("coop", -1, {{"weapons", {0, 1, 2}}, {"count", 2}}),
                     "dev/pixel_camera/depot_entry", "scenes/depot_entry"});
    cases.push_back(
        {"online PvP",
         hosted_online("pvp", -1, {{"weapons", {0, 1, 1, 0}}, {"count", 2}, {"teams", {0, 1, 0, 1}}}),
         "dev/pixel_camera/pvp_arena", "scenes/pvp_arena"});
    // Any mode other than "coop" and "pvp" selects the menu's third mode; trial 5 is picked there
    // and also sent as the field, which leads to the same scene as trial 5 in the table above.
    cases.push_back({"online rear life",
                     hosted_online("fields", 5, {{"weapons", {0, 1, 2}}, {"count", 2}, {"field", 5}}),
                     "dev/pixel_camera/fields", "dev/flanders/fields"});

    MainMenu* menu = dynamic_cast<MainMenu*>(tree().get_current_scene());
    ASSERT_NE(menu, nullptr);
    // Every trial of the menu's picker, alone.
    menu->choose_mode(2);
    // An empty picker would add no cases and let the test pass without trying a trial.
    ASSERT_GT(menu->trial_picker()->get_item_count(), 0);
    for (int32_t i = 0; i < menu->trial_picker()->get_item_count(); ++i) {
        int trial = int(menu->trial_picker()->get_item_id(i));
        // A trial without an entry fails here with its number, before at() could throw. A trial
        // added to the menu therefore needs a line in TRIAL_SCENES.
        ASSERT_TRUE(TRIAL_SCENES.count(trial)) << trial;
        const std::string& scene = TRIAL_SCENES.at(trial);
        // The name shows the trial's id, while the press captures the position i, which is what
        // choose_trial takes.
        cases.push_back({"trial " + std::to_string(trial),
                         [i](ShellStarts&, MainMenu& m) {
                             m.choose_mode(2);
                             m.choose_trial(i);
                             m.press_first_action();
                         },
                         FRAMES.at(scene), scene});
    }

    for (const MenuStart& c : cases) {
        SCOPED_TRACE(c.name);
        // The menu is fetched anew for each case, since the previous start replaced the scene the
        // old pointer belonged to.
        menu = back_to_menu();
        ASSERT_NE(menu, nullptr);
        c.press(*this, *menu);
        frames(2);
        EXPECT_EQ(scene(), c.scene);
        qrv::Node* current = tree().get_current_scene();
        ASSERT_NE(current, nullptr) << "the start opened nothing";
        // Of these cases only the RTS start has no hosted scene. It opens a screen without a
        // level, so the level checks below are skipped by the continue.
        if (c.hosted.empty()) {
            ASSERT_NE(stand_in(current), nullptr);
            // A screen's way out, its card's button, leads back to the menu.
            auto* card = current->get_node_as<qrv::shell::PlaceholderCard>("PlaceholderCard");
            ASSERT_NE(card, nullptr);
            auto* leave = card->find_child("Leave");
            ASSERT_NE(dynamic_cast<qrv::Button*>(leave), nullptr);
            // Emits the button's signal directly, so the check does not depend on layout or on
            // where the button lies.
            dynamic_cast<qrv::Button*>(leave)->pressed.emit();
            frames(2);
            EXPECT_NE(dynamic_cast<MainMenu*>(tree().get_current_scene()), nullptr);
            continue;
        }
        ASSERT_NE(level(), nullptr);
        EXPECT_EQ(level()->get_scene_id(), c.hosted);
        // The level is compared with the session and not with fixed values, so one check serves
        // solo, training and online starts.
        EXPECT_EQ(level()->get_match().mode, coop->mode);
        EXPECT_EQ(level()->get_match().online, coop->online);
        // Checks both directions: an online level must have a sync object and an offline one must
        // not.
        EXPECT_EQ(level()->get_sync() != nullptr, coop->online) << "an online level plays by the round rules";
        // The player sees which scene stands in and the match the menu gave it.
        auto* card = level()->get_node_as<qrv::shell::PlaceholderCard>("PlaceholderCard");
        ASSERT_NE(card, nullptr);
        ASSERT_FALSE(card->lines().empty());
        // Online is tested before training, so an online match expects "по сети" whatever the
        // training flag says; "с ИИ" is left for a match that is neither.
        EXPECT_NE(card->lines()[0].find(coop->online     ? "по сети"
                                        : coop->training ? "тренировка"
                                                         : "с ИИ"),
                  std::string::npos)
            << card->lines()[0];
    }
}

// Skips the menu and calls the session directly, which also reaches scenes the menu cases do not,
// such as "scenes/port_infantry". An unknown place, "nowhere", must open the same scene as "port".
// In start_field_solo the second argument picks the trial: 3 gives the battle and 5 the fields, as
// from the menu.
TEST_F(ShellStarts, EverySessionStartOpensARegisteredScene) {
    const std::vector<std::pair<std::function<void(Coop&)>, std::string>> starts = {
        {[](Coop& c) { c.start_solo(0, "port"); }, "scenes/depot_entry"},
        {[](Coop& c) { c.start_solo(0, "port_infantry"); }, "scenes/port_infantry"},
        {[](Coop& c) { c.start_solo(0, "flanders"); }, "scenes/flanders_battle"},
        {[](Coop& c) { c.start_solo(0, "flanders_infantry"); }, "scenes/flanders_infantry"},
        {[](Coop& c) { c.start_solo(0, "nowhere"); }, "scenes/depot_entry"},
        {[](Coop& c) { c.start_pvp_training(1, 1); }, "scenes/pvp_arena"},
        {[](Coop& c) { c.start_field_solo(1, 3, 2); }, "dev/field_tests/battle"},
        {[](Coop& c) { c.start_field_solo(1, 5, 2); }, "dev/flanders/fields"},
        {[](Coop& c) { c.start_field_solo(1, 6, 2); }, "dev/british_trail/zombie_attack"},
        {[](Coop& c) { c.start_field_solo(1, 7, 2); }, "dev/flanders/artillery_landscape"},
        {[](Coop& c) { c.open_gameplay("dev/british_trail/flanders_style_lab"); },
         "dev/british_trail/flanders_style_lab"},
    };
    for (const auto& [start, hosted] : starts) {
        SCOPED_TRACE(hosted);
        // The framed pass checks what the start opens by itself. The other pass asks for the bare
        // scene right after the start, before a frame has run, and that later request must win.
        // Either way level() has to find the gameplay scene, inside a frame or as the current
        // scene.
        for (bool framed : {true, false}) {
            // There is no return to the menu in between, so each start must also work from the
            // scene and session the previous one left.
            start(*coop);
            if (!framed) coop->open_gameplay(hosted, false);
            frames(2);
            EXPECT_EQ(scene(), framed ? FRAMES.at(hosted) : hosted);
            ASSERT_NE(level(), nullptr) << "framed " << framed;
            EXPECT_EQ(level()->get_scene_id(), hosted);
        }
    }
}

}  // namespace
}  // namespace coop_test
