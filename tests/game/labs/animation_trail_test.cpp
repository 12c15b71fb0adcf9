// The animation trail headless: the unattended walk-through to a quit at the finish (its holds, the
// half-speed walk, the one shot, continuous fire, the two throws), the loadouts and the tea between
// sections, the keys, and walking back before the quit.
#include "game/labs/animation_trail.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/audio/audio_server.h"
#include "engine/audio/null_audio_backend.h"
#include "engine/input/input.h"
#include "engine/render/sprite2d.h"
#include "engine/render/viewport.h"
#include "engine/scene/game.h"
#include "engine/scene/input_event.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "game/battle/battle_scenes.h"
#include "game/combat/combat_scenes.h"
#include "game/combat/runner.h"
#include "game/labs/lab_scenes.h"
#include "game/shell/core/relay.h"
#include "game/shell/placeholder_scene.h"
#include "game/shell/project_theme.h"

namespace {

using namespace qrv;
using labs::AnimationTrail;
using Action = AnimationTrail::Action;

// Simulated time moves in fixed frames, so step counts convert directly: 60 steps are one second,
// however long the test itself takes.
constexpr double STEP = 1.0 / 60.0;

// Boots a game with the trail as its start scene. Theme, viewport size, scene registrations and
// services are all in place before start, which looks the scene up by its id. The args carry
// switches such as --auto, and the game owned here keeps the scene alive for the test.
struct Trail {
    std::unique_ptr<Game> game;
    explicit Trail(std::vector<std::string> args = {}) {
        GameOptions o;
        o.args = std::move(args);
        o.make_root = [] { return std::make_unique<Viewport>("root"); };
        game = std::make_unique<Game>(std::move(o));
        qrv::shell::ProjectTheme::install(*game);
        game->tree().get_root()->as_viewport()->set_size({1280, 720});
        shell::PlaceholderScene::register_all(game->registry());
        combat::register_combat_scenes(game->registry());
        battle::register_battle_scenes(game->registry());
        labs::register_lab_scenes(game->registry());
        game->set_service(std::make_unique<Input>(game->tree()));
        auto* audio = game->set_service(std::make_unique<AudioServer>(std::make_unique<NullAudioBackend>()));
        audio->attach_to(game->tree());
        // A fatal ASSERT cannot be used in a constructor, so a failed start is only recorded here
        // and the tests check trail() for null.
        EXPECT_TRUE(game->start(std::string(AnimationTrail::SCENE_ID)));
        // One frame has already run when a test gets the object, so a clock kept by the test
        // starts one STEP late; the 0.05 s tolerances, three steps wide, absorb that.
        game->iterate(STEP);
    }
    // Looked up anew on each call; the cast gives null once a scene of another type is current.
    AnimationTrail* trail() const { return dynamic_cast<AnimationTrail*>(game->tree().get_current_scene()); }
    combat::Runner* runner() const { return trail() ? trail()->runner() : nullptr; }
    void step() { game->iterate(STEP); }
    // Sends the press without a release, then runs one frame, so a check that follows sees the
    // state after that frame.
    void key(Key k) {
        game->tree().push_input(InputEventKey::make(k, true));
        step();
    }
};

TEST(AnimationTrail, SeventeenSectionsWithTheirRolesAndSupplies) {
    const std::vector<AnimationTrail::Section> s = AnimationTrail::build_sections();
    ASSERT_EQ(s.size(), 17u);
    EXPECT_EQ(s[0].heading, "Без оружия");
    EXPECT_TRUE(s[0].starts_class);
    EXPECT_FALSE(s[1].starts_class);
    EXPECT_EQ(s[1].action, Action::WALK);
    std::vector<int> supplied;
    for (size_t k = 0; k < s.size(); ++k)
        if (!s[k].supply.empty()) supplied.push_back(int(k));
    EXPECT_EQ(supplied, (std::vector<int>{3, 7, 10, 13, 14, 15}));
    EXPECT_EQ(s[14].item, "medkit");
    EXPECT_EQ(s[14].role, shell::Relay::MEDIC_ROLE);
    EXPECT_EQ(s[13].role, 0);
    EXPECT_EQ(s[16].label, "Бег с кружкой");
}

TEST(AnimationTrail, WalksItselfThroughAndQuitsAtTheFinish) {
    Trail t({"--auto", "--quit-at-finish"});
    AnimationTrail* trail = t.trail();
    ASSERT_NE(trail, nullptr);
    combat::Runner* r = t.runner();
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(trail->automatic);
    EXPECT_TRUE(trail->auto_button()->is_pressed());
    EXPECT_TRUE(r->vitals.invulnerable);

    std::map<int, int> shots;  // by section
    // Files each shot under the section current when it is fired. A section without shots reads as
    // 0 below, because operator[] creates missing counts at zero.
    r->weapon_fired.connect([&] { shots[trail->current] += 1; });
    std::vector<std::pair<int, Vector2>> throws;  // section, target relative to the fighter
    double at_start = 0.0, finish_at = -1.0, time = 0.0;
    std::map<int, float> section_speed;
    float last_x = r->get_position().x;
    // Caps the walk at 7200 steps, 120 simulated seconds, so a trail that never quits fails at the
    // ASSERT after the loop and does not hang.
    for (int i = 0; i < 60 * 120 && !t.game->is_quit_requested(); ++i) {
        // The trail asks for a throw before the fighter moves in that step.
        const Vector2 before = r->get_position(), target = r->remote.grenade_target;
        t.step();
        time += STEP;
        // A throw shows as a changed grenade_target, for the medkit as for the grenade. The offset
        // is taken from the position before the step, or the fighter's own movement would shift
        // it.
        if (r->remote.grenade_target != target) throws.emplace_back(trail->current, r->remote.grenade_target - before);
        const float x = r->get_position().x;
        // Overwritten on each step still at START, so it ends as the last moment the fighter stood
        // there. The exact comparison relies on a standing fighter keeping the same x.
        if (x == AnimationTrail::START.x) at_start = time;
        // Keeps the peak speed of a section in px/s, so pauses and slow starts do not count: 2 px
        // in one step gives 120 px/s.
        section_speed[trail->current] = std::max(section_speed[trail->current], float((x - last_x) / STEP));
        last_x = x;
        if (trail->finished && finish_at < 0.0) finish_at = time;
    }
    ASSERT_TRUE(t.game->is_quit_requested());
    EXPECT_EQ(t.game->tree().get_exit_code(), 0);
    EXPECT_NEAR(at_start, AnimationTrail::IDLE_HOLD, 0.05) << "stands 1.25 s at the start of \"Стойка\"";
    ASSERT_GT(finish_at, 0.0);
    EXPECT_NEAR(time - finish_at, AnimationTrail::FINISH_HOLD, 0.05);
    EXPECT_GE(r->get_position().x, trail->end_x());
    EXPECT_EQ(trail->section_label()->get_text(), AnimationTrail::FINISH_TEXT);
    EXPECT_FALSE(trail->automatic) << "the finish releases the toggle";
    EXPECT_FALSE(trail->auto_button()->is_pressed());

    // Half speed in "Ходьба"; one shot in "Выстрел на бегу"; continuous fire in the FIRE sections.
    EXPECT_NEAR(section_speed[1], section_speed[2] * AnimationTrail::WALK_FACTOR, section_speed[2] * 0.1f);
    EXPECT_EQ(shots[5], 1);
    for (int k : {6, 9, 12}) EXPECT_GT(shots[k], 2) << k;
    EXPECT_EQ(shots[3], 0);
    // One grenade toward 190 px ahead and one medkit toward 70 px ahead.
    ASSERT_EQ(throws.size(), 2u);
    EXPECT_EQ(throws[0].first, 13);
    EXPECT_NEAR(throws[0].second.x, 190.0f, 0.5f);
    EXPECT_NEAR(throws[0].second.y, -15.0f, 0.5f);
    EXPECT_EQ(throws[1].first, 14);
    EXPECT_NEAR(throws[1].second.x, 70.0f, 0.5f);
}

TEST(AnimationTrail, LoadoutsAndTeaBetweenSections) {
    Trail t;
    AnimationTrail* trail = t.trail();
    ASSERT_NE(trail, nullptr);
    combat::Runner* r = t.runner();
    trail->change_section(14);
    EXPECT_TRUE(r->throws.medic);
    trail->change_section(15);
    EXPECT_EQ(r->held_prop, "tea");
    EXPECT_FALSE(r->throws.medic);
    trail->change_section(16);
    EXPECT_EQ(r->held_prop, "tea") << "the tea stays in hand";
    trail->change_section(14);
    EXPECT_TRUE(r->throws.medic);
    EXPECT_TRUE(r->held_prop.empty()) << "the medic's loadout drops the tea";
    // The crates of the sections passed and of the current one show empty.
    ASSERT_EQ(trail->supply_pictures.size(), 6u);
    // The last jump went back to section 14, so of the pictures at 3, 7, 10, 13, 14 and 15 just
    // the last is visible, although section 15 was entered earlier.
    for (const auto& [k, id] : trail->supply_pictures)
        EXPECT_EQ(ObjectDB::get_as<Sprite2D>(id)->is_visible(), k > 14) << k;
}

TEST(AnimationTrail, KeysAndWalkingBackBeforeTheQuit) {
    Trail t({"--quit-at-finish"});
    AnimationTrail* trail = t.trail();
    ASSERT_NE(trail, nullptr);
    combat::Runner* r = t.runner();
    EXPECT_FALSE(trail->automatic);
    // The walker reaches the finish; walking back within 0.65 s cancels the end.
    r->set_position({trail->end_x() + 1.0f, AnimationTrail::START.y});
    t.step();
    ASSERT_TRUE(trail->finished);
    // 20 steps are a third of a second, so the fighter turns back while the finish hold is still
    // running.
    for (int i = 0; i < 20; ++i) t.step();
    r->set_position({trail->end_x() - 40.0f, AnimationTrail::START.y});
    // A full second outlasts the hold, so a quit that was still pending would have come by now.
    for (int i = 0; i < 60; ++i) t.step();
    EXPECT_FALSE(trail->finished);
    EXPECT_FALSE(t.game->is_quit_requested());
    EXPECT_EQ(trail->section_label()->get_text(), trail->sections.back().label);

    // Space at the finish restarts and walks through; R restarts; Escape goes back.
    r->set_position({trail->end_x() + 1.0f, AnimationTrail::START.y});
    t.step();
    t.key(Key::SPACE);
    EXPECT_TRUE(trail->automatic);
    EXPECT_FALSE(trail->finished);
    // The key helper also runs a frame in which the walker may already move, so x is held to a
    // small bound and not to START itself.
    EXPECT_LT(r->get_position().x, 40.0f);
    r->set_position({500.0f, AnimationTrail::START.y});
    t.key(Key::R);
    EXPECT_LT(r->get_position().x, 40.0f);
    EXPECT_EQ(trail->current, 0);
    t.key(Key::ESCAPE);
    t.step();
    EXPECT_EQ(t.game->tree().get_current_scene_id(), AnimationTrail::SANDBOX);
}

}  // namespace
