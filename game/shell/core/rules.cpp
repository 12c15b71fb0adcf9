#include "game/shell/core/rules.h"

namespace qrv::shell {

std::vector<int> Rules::vote_candidates(int previous, const Counts& counts) {
    std::vector<int> candidates;
    int best = -1;
    for (int scenario = 0; scenario < SCENARIO_COUNT; ++scenario) {
        if (scenario == previous || !available_in_vote(scenario)) continue;
        int count = counts[size_t(scenario)];
        if (count > best) {
            candidates.clear();
            best = count;
        }
        if (count == best) candidates.push_back(scenario);
    }
    return candidates;
}

}  // namespace qrv::shell
