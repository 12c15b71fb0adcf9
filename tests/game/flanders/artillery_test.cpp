// The artillery range alone: the barrage plan and the fire line from their seeds, the damage mask,
// the status line and buttons through every state, and whole runs of the range as the trials menu
// opens it.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "artillery_fixture.h"
#include "engine/core/random_number_generator.h"
#include "engine/render/image_texture.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "game/combat/blast.h"
#include "game/combat/depot_camera.h"
#include "game/combat/gun_effects.h"
#include "game/combat/runner.h"
#include "game/flanders/debris.h"
#include "game/flanders/harvest_tree.h"
#include "game/flanders/landscape.h"
#include "game/flanders/tree_art.h"
#include "game/models/zombie_player_art.h"

namespace {

using namespace qrv;
using artillery_test::Range;
using flanders::Artillery;
using flanders::Landscape;

// ---------------------------------------------------------------- the plan

TEST(ArtilleryPlan, TheBarrageAndAFireLineAreRebuiltAlikeFromTheirSeeds) {
    // Two generators with one seed each build the whole plan, as two peers would. Their end states
    // must agree as well as the shells, since the range goes on drawing from the same generator
    // afterwards.
    RandomNumberGenerator a(Artillery::SEED), b(Artillery::SEED);
    const auto plan = Artillery::make_schedule(a);
    const auto again = Artillery::make_schedule(b);
    ASSERT_EQ(plan.size(), size_t(Artillery::INITIAL_SHELLS));
    EXPECT_EQ(a.get_state(), b.get_state()) << "the generator goes on alike to the tree fragments";
    std::set<int64_t> salts;
    for (size_t i = 0; i < plan.size(); ++i) {
        EXPECT_EQ(plan[i].at, again[i].at);
        EXPECT_EQ(plan[i].time, again[i].time);
        EXPECT_EQ(plan[i].heavy, again[i].heavy);
        salts.insert(plan[i].salt);
        // Landing points are stored in world coordinates, so they are turned back into ground
        // cells before the limits are checked. The extra 1e-3 allows for float rounding on the way
        // there and back.
        const Vector2 cell = Landscape::cell_at(plan[i].at);
        EXPECT_LE(std::abs(cell.x), 24.5f + 1e-3f);
        EXPECT_LE(std::abs(cell.y), 18.0f + 1e-3f);
        if (i > 0) {
            EXPECT_GT(plan[i].time, plan[i - 1].time);
            EXPECT_GE(plan[i].order, plan[i - 1].order) << "sorted by the planning key";
        }
    }
    // The salts run from 17304 to 17353, which is 50 values for 50 shells. With the set as large
    // as the plan, each shell has its own. They are gathered in a set because the plan is sorted
    // by its order key, so salts need not rise with the index.
    EXPECT_EQ(*salts.begin(), 17304);
    EXPECT_EQ(*salts.rbegin(), 17353);
    EXPECT_EQ(salts.size(), plan.size());
    EXPECT_DOUBLE_EQ(plan.front().time, Artillery::FIRST_IMPACT);
    EXPECT_GE(plan.back().time, 11.96);
    EXPECT_LE(plan.back().time, 21.27);

    // The seeds include both ends of the 32-bit range. The salt is seed plus index in 64 bits, so
    // the last shell of the highest seed gets 4294967295 + 29 = 4294967324 and does not wrap.
    for (uint32_t seed : {0u, 12345u, 4294967295u}) {
        const auto line = Artillery::build_fire_line(seed);
        const auto same = Artillery::build_fire_line(seed);
        ASSERT_EQ(line.size(), size_t(Artillery::FIRE_LINE_COUNT));
        for (size_t i = 0; i < line.size(); ++i) {
            EXPECT_EQ(line[i].at, same[i].at);
            EXPECT_EQ(line[i].time, same[i].time);
            EXPECT_EQ(line[i].salt, int64_t(seed) + int64_t(i));
            // Shell 0 is due at 0.35 s and shell 29 at 0.35 + 0.28 × 29 = 8.47 s, each up to 0.075
            // s early or late. Two neighbours are thus at least 0.28 - 0.15 = 0.13 s apart, so the
            // shells fall in index order.
            EXPECT_NEAR(line[i].time, 0.35 + 0.28 * double(i), 0.075 + 1e-9);
            // It sweeps from the wheat edge to the meadow edge, scattered about its front.
            const Vector2 cell = Landscape::cell_at(line[i].at);
            // Thirty shells make 29 steps across 45.9 cells, about 1.58 cells each, from -22.95 to
            // 22.95. The scatter of 2.35 is wider than a step, so a shell may land behind the one
            // before it although the line as a whole advances.
            EXPECT_NEAR(cell.x, -22.95 + 45.9 * double(i) / 29.0, 2.35 + 1e-3);
            EXPECT_LE(std::abs(cell.y), 16.45f + 2.4f + 1e-3f);
        }
    }
    EXPECT_NE(Artillery::build_fire_line(1)[0].at, Artillery::build_fire_line(2)[0].at);
}

// ---------------------------------------------------------------- the mask

Image blank_mask() {
    // One byte per pixel, 0 for untouched ground. The tests rely on a new image starting at zero
    // throughout.
    return Image(Artillery::MASK_SIZE.x, Artillery::MASK_SIZE.y, Image::Format::L8);
}

// Reads the raw byte row by row, which is right only for a one-byte format such as L8. There is no
// bounds check, so x and y must lie inside the mask.
int value(const Image& m, int x, int y) {
    return m.data()[size_t(y) * size_t(m.get_width()) + size_t(x)];
}

TEST(ArtilleryMask, AStampTouchesOnlyItsEllipseInsideTheMaskAndRepeatsSaturate) {
    // A stamp over the mask's corner: clipped, no pixel outside, the inside churned.
    Image corner = blank_mask();
    // The stamp is centred on the world point of mask pixel (0, 0), so most of its ellipse lies
    // off the mask. The part inside must still be drawn and the call must return true.
    const Vector2 top_left = Artillery::DAMAGE_BOUNDS.position;
    EXPECT_TRUE(Artillery::stamp_damage(corner, top_left, Artillery::HEAVY_SIZE, 1));
    EXPECT_GT(value(corner, 0, 0), 200);
    EXPECT_EQ(value(corner, 40, 0), 0) << "beyond the ellipse's box";
    EXPECT_EQ(value(corner, 0, 30), 0);
    // One wholly outside changes nothing; neither do bad sizes and points.
    Image untouched = blank_mask();
    // The result tells whether the mask was touched. A far-off point, a NaN coordinate and a
    // negative size must each give false, and the one comparison after them shows that none wrote
    // a pixel.
    EXPECT_FALSE(Artillery::stamp_damage(untouched, top_left - Vector2(400, 400), Artillery::HEAVY_SIZE, 1));
    EXPECT_FALSE(Artillery::stamp_damage(untouched, {NAN, 0}, Artillery::HEAVY_SIZE, 1));
    EXPECT_FALSE(Artillery::stamp_damage(untouched, {0, 0}, -5.0, 1));
    EXPECT_TRUE(untouched == blank_mask());

    // Repeated shells on one spot darken toward full; one never reaches it.
    Image spot = blank_mask();
    // The middle of the damage bounds in world units falls on mask pixel (402, 222), which is
    // where the bytes are read below.
    const Vector2 centre = Artillery::DAMAGE_BOUNDS.position + Artillery::DAMAGE_BOUNDS.size * 0.5f;
    const int cx = 402, cy = 222;
    int before = 0;
    // Each shot has a salt of its own, from 40 to 45, so the stamps need not be alike. Even so, a
    // pixel may never get lighter. The first shot may reach at most 0.96 × 255, rounded to 245,
    // and six together must reach 254.
    for (int shot = 0; shot < 6; ++shot) {
        (void)Artillery::stamp_damage(spot, centre, Artillery::MEDIUM_SIZE, 40 + shot);
        const int now = value(spot, cx, cy);
        if (shot == 0) { EXPECT_LE(now, int(std::lround(0.96 * 255))) << "one stamp stays below full"; }
        EXPECT_GE(now, before);
        before = now;
    }
    EXPECT_GE(before, 254);
    // The medium stamp's box: 19.872 × 1.05 mask pixels across, 0.65 of it down.
    EXPECT_EQ(value(spot, cx + 22, cy), 0);
    EXPECT_EQ(value(spot, cx, cy + 15), 0);
}

// ---------------------------------------------------------------- status

TEST(ArtilleryStatus, TheLineThroughEveryState) {
    using S = Artillery::Status;
    struct Case {
        S s;
        const char* text;
    };
    // The rows also fix which state wins. Waiting for the squad hides a line already at 3 hits,
    // and a running line shows even when the barrage has finished. With 50 shells down, the text
    // depends on the finished flag: empty once it is set, the last bursts until then.
    const std::vector<Case> cases = {
        {{true, false, true, 3, false, 10}, "Ожидание отряда…"},
        {{false, true, true, 7, true, 50}, "Огненный вал · 7/30"},
        {{false, true, false, 0, true, 50}, ""},
        {{false, true, false, 0, false, 0}, "До обстрела"},
        {{true, true, false, 0, false, 12}, "Обстрел · 12/50"},
        {{false, true, false, 0, false, 50}, "Последние разрывы"},
    };
    for (const Case& c : cases) EXPECT_EQ(Artillery::status_text(c.s), c.text);
}

// ---------------------------------------------------------------- runs

TEST(ArtilleryRange, ASoloRunFromTheFirstShellToTheEnd) {
    // One long run in which later checks build on earlier ones, so the waits add up: the barrage
    // gets its 3 s, then stands still for the line, then runs out. Changing one wait shifts what
    // all the later ones see.
    Range g;
    g.start();
    Artillery* r = g.range();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(g.game.tree().get_current_scene_id(), "dev/pixel_camera/artillery_landscape");
    EXPECT_TRUE(r->smooth_camera_shake) << "the pixel-camera frame asks for the smoothed shake";
    ASSERT_EQ(r->players.size(), 1u);
    combat::Runner* me = r->local_fighter();
    ASSERT_NE(me, nullptr);
    EXPECT_TRUE(me->vitals.invulnerable);
    EXPECT_TRUE(me->gate.input_blocked);
    EXPECT_FALSE(me->throws.grenade_unlocked);
    EXPECT_EQ(me->weapon.campaign_weapon, "webley");
    EXPECT_NEAR(me->get_global_position().distance_to(Landscape::project({-20.0f, -0.7f})), 0.0f, 0.5f);
    ASSERT_NE(r->appearance_list().front(), nullptr);
    EXPECT_EQ(r->appearance_list().front()->get_parent(), me);
    EXPECT_EQ(r->status_label()->get_text(), "До обстрела");
    EXPECT_TRUE(r->pause_button()->is_visible());
    EXPECT_EQ(r->restart_button()->get_text(), "Заново");
    ASSERT_NE(r->leave_button(), nullptr);
    const size_t trees = r->standing_count();
    EXPECT_GT(trees, 100u);

    g.seconds(3.0);
    EXPECT_GE(r->impact_count(), 1);
    EXPECT_EQ(r->status_label()->get_text(), "Обстрел · " + std::to_string(r->impact_count()) + "/50");
    const int uploads = r->mask_uploads();
    EXPECT_GE(uploads, 1);

    // A fire line holds the barrage clock and its count; pressing again changes nothing.
    const double clock = r->elapsed();
    // Clock and count are noted just before the line starts, since both must be found unchanged
    // while it runs.
    const int count = r->impact_count();
    r->fire_line_button()->pressed.emit();
    EXPECT_TRUE(r->line_active());
    EXPECT_EQ(r->line_number(), 1);
    EXPECT_TRUE(r->fire_line_button()->is_disabled());
    const uint32_t seed = r->line_seed();
    // This call goes past the disabled button, so the range itself must turn down a second line.
    // An unchanged number and seed show that the running line was not begun anew.
    r->request_fire_line();
    EXPECT_EQ(r->line_number(), 1);
    EXPECT_EQ(r->line_seed(), seed);
    g.seconds(4.0);
    EXPECT_DOUBLE_EQ(r->elapsed(), clock);
    EXPECT_EQ(r->impact_count(), count);
    EXPECT_EQ(r->status_label()->get_text(), "Огненный вал · " + std::to_string(r->line_hits()) + "/30");
    // The line has now had 10 s. Its last shell falls by about 8.55 s, and 1.15 s more makes 9.7
    // s, so it has ended shortly before this check.
    g.seconds(6.0);
    EXPECT_EQ(r->line_hits(), 30);
    EXPECT_FALSE(r->line_active()) << "the last shell's time + 1.15 s has passed";
    EXPECT_FALSE(r->fire_line_button()->is_disabled());
    g.seconds(1.0);
    EXPECT_GT(r->elapsed(), clock) << "the barrage resumes";

    // To the end: every shell fired, the craters kept, the status line and pause gone.
    g.seconds(26.0);
    EXPECT_EQ(r->impact_count(), 50);
    EXPECT_TRUE(r->is_finished());
    EXPECT_FALSE(r->status_label()->is_visible());
    EXPECT_FALSE(r->pause_button()->is_visible());
    combat::Blast* marks = r->gun_effects()->get_blast_effects();
    ASSERT_NE(marks, nullptr);
    // The 80 marks are the 50 barrage shells and the 30 of the fire line.
    EXPECT_EQ(marks->get_marks().size(), 80u) << "craters never fade on the range";
    EXPECT_LT(r->standing_count(), trees) << "the barrage and the line fell some poplars";
    EXPECT_GT(r->debris()->get_pieces().size(), 0u);
    int thinned = 0;
    // Counts the trees that still stand but have passed the first stage, so shells must damage
    // poplars as well as fell them.
    for (flanders::HarvestTree* t : r->standing()) thinned += flanders::TreeArt::stage_of(*t) > 0;
    EXPECT_GT(thinned, 0);
    EXPECT_LE(r->mask_uploads() - uploads, int(47.0 / artillery_test::STEP)) << "at most one upload a frame";
    // A line after the barrage has finished still runs, and the pause comes back with it.
    r->request_fire_line();
    EXPECT_TRUE(r->line_active());
    // The line is active as soon as it is requested, but the pause button returns only when the
    // range next updates, hence the single step before looking.
    g.steps(1);
    EXPECT_TRUE(r->pause_button()->is_visible());
    EXPECT_EQ(r->line_number(), 2);
}

TEST(ArtilleryRange, PauseRestartAndLeave) {
    Range g;
    g.start();
    Artillery* r = g.range();
    ASSERT_NE(r, nullptr);
    r->pause_button()->pressed.emit();
    EXPECT_TRUE(g.game.tree().is_paused());
    EXPECT_EQ(r->pause_button()->get_text(), "Продолжить");
    const double clock = r->elapsed();
    // The game still iterates 60 times here; the paused tree is what keeps the range's clock from
    // moving. The same button must go on answering during the pause, or there would be no way to
    // resume with it.
    g.seconds(1.0);
    EXPECT_DOUBLE_EQ(r->elapsed(), clock) << "the range stands still";
    r->pause_button()->pressed.emit();
    EXPECT_FALSE(g.game.tree().is_paused());
    EXPECT_EQ(r->pause_button()->get_text(), "Пауза");

    // "Заново" reloads the scene: a new range from the first shell.
    g.seconds(4.0);
    ASSERT_GT(r->impact_count(), 0);
    r->restart_button()->pressed.emit();
    // The reload takes effect as the game iterates. From here r belongs to the scene that was
    // replaced, so the new range is fetched with range() and r is not used again.
    g.steps(2);
    Artillery* again = g.range();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->impact_count(), 0);
    EXPECT_DOUBLE_EQ(again->damage_mask().get_pixel_rf(402, 222), 0.0);

    // Escape, even paused, leaves to the screen the trial was started from.
    again->toggle_pause();
    g.key(Key::ESCAPE);
    g.steps(2);
    EXPECT_FALSE(g.game.tree().is_paused());
    EXPECT_EQ(g.game.tree().get_current_scene_id(), shell::scene_ids::TRIAL_MENU);
}

}  // namespace
