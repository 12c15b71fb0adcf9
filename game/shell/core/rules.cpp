/*
 * Collects the leaders of a vote in one pass over the counts, for next_scenario to draw from.
 */
#include "game/shell/core/rules.h"

namespace qrv::shell {

std::vector<Rules::Scenario> Rules::vote_candidates(std::optional<Scenario> previous, const Counts& counts) {
    std::vector<Scenario> candidates;
    // Starting below zero lets a count of 0 lead, so without ballots all eligible trials tie.
    int best = -1;
    for (int i = 0; i < SCENARIO_COUNT; ++i) {
        const Scenario scenario = Scenario(i);
        if (scenario == previous || !available_in_vote(scenario)) continue;
        int count = counts[size_t(i)];
        if (count > best) {
            candidates.clear();
            best = count;
        }
        if (count == best) candidates.push_back(scenario);
    }
    return candidates;
}

}  // namespace qrv::shell
