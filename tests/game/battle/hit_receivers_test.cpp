// The five receivers that share the health part: each takes its own default hit for a damage of 0,
// goes down once however hard it is hit, and a downed one takes no more hits and no heals.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "game/battle/defense.h"
#include "game/battle/tank_boss.h"
#include "game/combat/ally_rifleman.h"
#include "game/combat/battle_world.h"
#include "game/combat/rifleman.h"

using namespace combat_test;
using qrv::battle::Defense;
using qrv::battle::tank_boss;

namespace {

struct Made {
    Node* node = nullptr;
    const Health* vitals = nullptr;
};

struct ReceiverCase {
    const char* name;
    // Builds the receiver in the world and counts its falls (its died or defeated signal).
    std::function<Made(BattleWorld&, int& falls)> make;
    float full;
    float default_hit;
    bool healable;
};

}  // namespace

TEST(HitReceiversHealth, DefaultHitOneFallAndNothingForTheFallen) {
    const std::vector<ReceiverCase> cases = {
        {"fighter",
         [](BattleWorld& w, int& falls) {
             Runner* r = w.runner({300, 300});
             r->died.connect([&falls] { ++falls; });
             return Made{r, &r->vitals};
         },
         Runner::MAX_HEALTH, 5, true},
        {"squadmate",
         [](BattleWorld& w, int& falls) {
             auto* m = w.battle->add_child(AllyRifleman::make());
             m->set_position({300, 300});
             m->died.connect([&falls] { ++falls; });
             return Made{m, &m->vitals};
         },
         AllyRifleman::MAX_HEALTH, 5, true},
        {"enemy rifleman",
         [](BattleWorld& w, int& falls) {
             auto* r = w.battle->add_child(Rifleman::make());
             r->set_position({300, 300});
             r->defeated.connect([&falls] { ++falls; });
             return Made{r, &r->vitals};
         },
         Rifleman::MAX_HEALTH, 1, false},
        {"emplacement crew",
         [](BattleWorld& w, int& falls) {
             auto* d = w.battle->add_child(Defense::make(Defense::Weapon::MG08));
             d->set_position({300, 300});
             d->configure(w.effects);
             d->defeated.connect([&falls] { ++falls; });
             return Made{d, &d->vitals};
         },
         Defense::MAX_HEALTH, 1, false},
        {"tank",
         [](BattleWorld& w, int& falls) {
             auto* t = w.battle->add_child(tank_boss::make());
             t->set_position({600, 300});
             t->defeated.connect([&falls] { ++falls; });
             return Made{t, &t->vitals};
         },
         float(tank_boss::MAX_HEALTH), 1, false},
    };
    for (const ReceiverCase& c : cases) {
        SCOPED_TRACE(c.name);
        BattleWorld w;
        int falls = 0;
        Made made = c.make(w, falls);
        w.frames(1);
        HitReceiver* receiver = HitReceiver::of(made.node);
        ASSERT_TRUE(receiver);
        EXPECT_FLOAT_EQ(receiver->default_damage(), c.default_hit);
        EXPECT_FLOAT_EQ(receiver->get_max_health(), c.full);

        receiver->receive_hit(0.0f);
        EXPECT_FLOAT_EQ(receiver->get_health(), c.full - c.default_hit);
        EXPECT_EQ(receiver->restore_health(c.default_hit), c.healable);
        EXPECT_FLOAT_EQ(receiver->get_health(), c.healable ? c.full : c.full - c.default_hit);

        // Overkill, then more hits in the same step: health stops at 0 and the fall is told once.
        receiver->receive_hit(c.full * 10.0f);
        receiver->receive_hit(c.full);
        receiver->receive_hit(0.0f);
        EXPECT_FLOAT_EQ(receiver->get_health(), 0.0f);
        EXPECT_TRUE(receiver->is_downed() || receiver->is_destroyed());
        EXPECT_TRUE(made.vitals->downed());
        EXPECT_EQ(falls, 1);
        EXPECT_FALSE(receiver->restore_health(50.0f));
        EXPECT_FLOAT_EQ(receiver->get_health(), 0.0f);
        w.frames(2);
        EXPECT_EQ(falls, 1);
    }
}
