/*
 * Pins the role, loadout, weapon and scenario tables to literal values, so an edit to a table
 * fails here unless the expected values change with it. The role and scenario validators get plain
 * C++ numbers, JSON values and Variants, because what counts as a whole number must be the same
 * for all three. The scenario draw is tested from two sides: a stub generator lists every outcome
 * that a set of ballots allows, then two real generators with one seed run in step to check that
 * draws repeat.
 */
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "engine/core/random_number_generator.h"
#include "game/shell/core/relay.h"
#include "game/shell/core/rules.h"

namespace {

using nlohmann::json;
using qrv::shell::Relay;
using qrv::shell::Rules;

TEST(RelayTables, EveryLoadoutBelongsToExactlyOneClassAndTheFirstOfEachIsTheClass) {
    // A multiset keeps repeats: an id listed in two rows counts 2 and fails below, where a set
    // would hide it.
    std::multiset<int> seen;
    for (size_t row = 0; row < Relay::BRITISH_LOADOUTS.size(); ++row) {
        EXPECT_EQ(Relay::BRITISH_LOADOUTS[row][0], int(row));
        for (int id : Relay::BRITISH_LOADOUTS[row])
            seen.insert(id);
    }
    for (int id = 0; id < int(Relay::BRITISH_WEAPONS.size()); ++id)
        EXPECT_EQ(seen.count(id), 1u) << id;
    // Every known id was counted once, so equal totals leave no room for an id outside the weapon
    // table.
    EXPECT_EQ(seen.size(), Relay::BRITISH_WEAPONS.size());
    EXPECT_EQ(Relay::BRITISH_WEAPONS[Relay::MEDIC_ROLE], "webley");
    EXPECT_EQ(Relay::BRITISH_WEAPONS[12], "captured_wood");
    EXPECT_EQ(Relay::FieldRules::TITLES[Rules::index(Rules::DEATH_RUN)], "Death Run");
}

TEST(WeaponIds, EveryWeaponHasOneNameThatNamesItBack) {
    std::set<std::string_view> names;
    for (size_t i = 0; i < qrv::shell::WEAPON_ID_COUNT; ++i) {
        const auto id = qrv::shell::WeaponId(i);
        const std::string_view name = qrv::shell::weapon_name(id);
        EXPECT_FALSE(name.empty()) << i;
        // insert().second is false for a name already seen, so two ids sharing a name fail here.
        EXPECT_TRUE(names.insert(name).second) << name;
        EXPECT_EQ(qrv::shell::weapon_named(name), id) << name;
    }
    EXPECT_FALSE(qrv::shell::weapon_named("Lewis")) << "names are exact";
    EXPECT_FALSE(qrv::shell::weapon_named(""));
    // The two tables are parallel: entry i of each must mean the same weapon, so reordering only
    // one of them fails.
    for (size_t i = 0; i < Relay::LOADOUT_WEAPONS.size(); ++i)
        EXPECT_EQ(Relay::BRITISH_WEAPONS[i], qrv::shell::weapon_name(Relay::LOADOUT_WEAPONS[i]));
}

TEST(RelayTables, ValidRoleAcceptsWholeNumbersFromZeroToTwelve) {
    EXPECT_TRUE(Relay::valid_role(12));
    EXPECT_TRUE(Relay::valid_role(12.0));
    EXPECT_TRUE(Relay::valid_role(0));
    EXPECT_FALSE(Relay::valid_role(13));
    EXPECT_FALSE(Relay::valid_role(-1));
    EXPECT_FALSE(Relay::valid_role(2.5));
    // false would convert to 0, a valid role, so booleans must be refused by type before any range
    // check.
    EXPECT_FALSE(Relay::valid_role(false));
    EXPECT_FALSE(Relay::valid_role(1e300));
    // NaN compares false with everything, so a check that only rejects "below 0 or above 12" would
    // let it through.
    EXPECT_FALSE(Relay::valid_role(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE(Relay::valid_role(std::numeric_limits<double>::infinity()));
    // As they arrive from JSON and from peers.
    const std::pair<json, bool> from_json[] = {
        {json(12), true},          {json(12.0), true},
        {json(5u), true},          {json(-0.0), true},
        {json(12.5), false},       {json("5"), false},
        {json(true), false},       {json(nullptr), false},
        {json::array({1}), false}, {json(uint64_t(1) << 63), false},
        {json(-9e18), false},
    };
    for (const auto& [value, valid] : from_json)
        EXPECT_EQ(Relay::valid_role(value), valid) << value.dump();
    EXPECT_TRUE(Relay::valid_role(qrv::Variant(int64_t(7))));
    EXPECT_TRUE(Relay::valid_role(qrv::Variant(7.0)));
    EXPECT_FALSE(Relay::valid_role(qrv::Variant(7.25)));
    EXPECT_FALSE(Relay::valid_role(qrv::Variant("7")));
    EXPECT_FALSE(Relay::valid_role(qrv::Variant(true)));
}

TEST(RelayTables, RoleClassIsTheRowHoldingTheId) {
    // Ids in no row (-1, 13, 99, INT64_MIN) give class 0, so a result of 0 does not prove that the
    // id is valid.
    const std::pair<int64_t, int> cases[] = {{0, 0},  {4, 0}, {1, 1},  {7, 1},  {11, 1}, {2, 2},
                                             {12, 2}, {3, 3}, {-1, 0}, {13, 0}, {99, 0}, {INT64_MIN, 0}};
    for (const auto& [id, role] : cases)
        EXPECT_EQ(Relay::role_class(id), role) << id;
}

TEST(RelayTables, FillSquadAddsGunnersToRiflemenAndRiflemenOtherwise) {
    // A squad shorter than three first gets a 1 if it lacks a gunner, then 0s up to three: {2}
    // becomes {2, 1, 0}, while {5} becomes {5, 0, 0} because 5 already counts as a gunner. Squads
    // of three or more come back unchanged and are not cut.
    const std::pair<std::vector<int>, std::vector<int>> cases[] = {
        {{5}, {5, 0, 0}},    {{0}, {0, 1, 0}},       {{2}, {2, 1, 0}},
        {{0, 2}, {0, 2, 1}}, {{1, 5}, {1, 5, 0}},    {{3, 3}, {3, 3, 1}},
        {{}, {1, 0, 0}},     {{4, 4, 4}, {4, 4, 4}}, {{9, 0, 2, 3}, {9, 0, 2, 3}},
    };
    for (const auto& [squad, filled] : cases) {
        // Passed as a copy so that it can be compared with the original afterwards: filling must
        // not write into the caller's squad.
        std::vector<int> argument = squad;
        EXPECT_EQ(Relay::fill_squad(argument), filled) << json(squad).dump();
        EXPECT_EQ(argument, squad);
    }
}

TEST(Rules, ValidScenarioAndItsKinds) {
    EXPECT_TRUE(Rules::valid_scenario(7.0));
    EXPECT_TRUE(Rules::valid_scenario(0));
    EXPECT_FALSE(Rules::valid_scenario(8));
    // Truncation would turn -0.5 into 0, a valid scenario, so the fraction has to be noticed
    // before converting.
    EXPECT_FALSE(Rules::valid_scenario(-0.5));
    EXPECT_FALSE(Rules::valid_scenario(json("3")));
    EXPECT_FALSE(Rules::valid_scenario(json(1e20)));
    EXPECT_FALSE(Rules::valid_scenario(qrv::Variant(3.5)));
    EXPECT_EQ(Rules::scenario_of(int64_t(5)), Rules::REAR_LIFE);
    EXPECT_EQ(Rules::scenario_of(7.0), Rules::ARTILLERY_LANDSCAPE);
    EXPECT_EQ(Rules::scenario_of(-1), std::nullopt);
    for (int i = 0; i < Rules::SCENARIO_COUNT; ++i) {
        const Rules::Scenario s = *Rules::scenario_of(i);
        EXPECT_EQ(Rules::index(s), i);
        EXPECT_EQ(Rules::available_in_vote(s), s != Rules::ARTILLERY_LANDSCAPE);
        EXPECT_EQ(Rules::standalone_scenario(s), i >= Rules::index(Rules::REAR_LIFE));
    }
}

// Stands in for the seeded generator: returns a fixed index and remembers the range it was asked for.
struct ChosenIndex {
    int index = 0;
    int asked_from = -1, asked_to = -1;
    int randi_range(int from, int to) {
        asked_from = from;
        asked_to = to;
        return index;
    }
};

// -1: no previous trial.
std::vector<int> every_outcome(int previous, const std::map<int, int>& ballots) {
    std::vector<int> out;
    ChosenIndex generator;
    // This call only teaches the stub the range, and its result is dropped. The loop then replays
    // the draw once for each index in that inclusive range.
    Rules::next_scenario(Rules::scenario_of(previous), ballots, generator);
    for (int i = generator.asked_from; i <= generator.asked_to; ++i) {
        ChosenIndex pick{i};
        out.push_back(Rules::index(Rules::next_scenario(Rules::scenario_of(previous), ballots, pick)));
    }
    return out;
}

TEST(Rules, NextScenarioDrawsAmongTheMostVotedOthers) {
    struct Case {
        int previous;
        std::map<int, int> ballots;
        std::vector<int> outcomes;
    };
    // Each ballot maps a voter to a scenario index. Votes for the previous trial or for 7 count
    // for nothing, so {3, {{0, 3}, {1, 7}, {2, 3}}} falls back to all votable others. A tie keeps
    // both leaders, as in {1, 2} after 6.
    const Case cases[] = {
        {0, {}, {1, 2, 3, 4, 5, 6}},
        {2, {{1, 4}, {2, 4}, {0, 2}}, {4}},
        {3, {{0, 3}, {1, 7}, {2, 3}}, {0, 1, 2, 4, 5, 6}},
        {6, {{0, 1}, {1, 2}}, {1, 2}},
        {-1, {}, {0, 1, 2, 3, 4, 5, 6}},
        {5, {{0, 6}, {1, 6}, {2, 1}}, {6}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(every_outcome(c.previous, c.ballots), c.outcomes)
            << c.previous << " " << json(c.ballots).dump();
    }
}

TEST(Rules, NextScenarioIgnoresBallotsThatNameNoScenario) {
    // Garbage counts for nothing instead of indexing past the counters.
    qrv::Dictionary ballots;
    ballots.set(int64_t(0), qrv::Variant(99));
    ballots.set(int64_t(1), qrv::Variant(-3));
    ballots.set(int64_t(2), qrv::Variant(2.5));
    ballots.set(int64_t(3), qrv::Variant("4"));
    ballots.set(int64_t(4), qrv::Variant(1e300));
    ballots.set(int64_t(5), qrv::Variant(4.0));
    ChosenIndex generator;
    EXPECT_EQ(Rules::next_scenario(Rules::MASS_ASSAULT, ballots, generator), Rules::DEATH_RUN);
    // An upper bound of 0 shows that a single candidate was left, the one named by voter 5's whole
    // real 4.0.
    EXPECT_EQ(generator.asked_to, 0);

    std::map<int, int> only_garbage = {{0, 8}, {1, -1}, {2, 1000000}};
    EXPECT_EQ(every_outcome(0, only_garbage), (std::vector<int>{1, 2, 3, 4, 5, 6}));
}

TEST(Rules, NextScenarioWithTheSeededGeneratorNeverRepeatsOrPicksTheRange) {
    qrv::RandomNumberGenerator generator(1914), same(1914);
    std::set<int> seen;
    for (int round = 0; round < 200; ++round) {
        const Rules::Scenario previous = *Rules::scenario_of(round % Rules::SCENARIO_COUNT);
        std::map<int, int> ballots = {{1, Rules::index(Rules::ARTILLERY_LANDSCAPE)}};  // counts for nothing
        const Rules::Scenario next = Rules::next_scenario(previous, ballots, generator);
        EXPECT_EQ(Rules::next_scenario(previous, ballots, same), next);  // same seed, same trials
        EXPECT_NE(next, previous);
        EXPECT_NE(next, Rules::ARTILLERY_LANDSCAPE);
        seen.insert(Rules::index(next));
    }
    // The fixed seed makes this coverage check repeatable: 200 rounds reach every votable scenario
    // on each run, not just by luck.
    EXPECT_EQ(seen, (std::set<int>{0, 1, 2, 3, 4, 5, 6}));
}

}  // namespace
