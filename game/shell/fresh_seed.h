#pragma once
// Where a generator whose every play is meant to be fresh takes its seed: unpredictable, unless the
// game holds a `FreshSeed`, which a test installs so that such a play (and its restart) repeats.
#include <cstdint>

#include "engine/core/random_number_generator.h"
#include "engine/scene/game.h"
#include "engine/scene/node.h"
#include "engine/scene/scene_tree.h"

namespace qrv::shell {

struct FreshSeed {
    uint64_t seed = 0;

    // Seeds the generator from the service of the node's game, or unpredictably without one.
    static void apply(RandomNumberGenerator& generator, const Node& node) {
        const SceneTree* tree = node.get_tree();
        const Game* game = tree ? tree->game() : nullptr;
        if (const FreshSeed* fixed = game ? game->service<FreshSeed>() : nullptr)
            generator.set_seed(fixed->seed);
        else
            generator.randomize();
    }
};

}  // namespace qrv::shell
