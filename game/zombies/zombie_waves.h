#pragma once
// The zombie attack's clock and spawning rules as plain functions: the wave of a time and its card,
// the wait between spawns, the spawn sites of the field, whether a reported view is plausible, and
// the choice of a site out of every player's sight, near the zombie's target, on its side of the
// river and away from the directions of the last spawns. The root of the mode owns the state and
// asks these; the chance comes from the level's own generator, passed in.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/rect2.h"
#include "engine/core/vector2.h"

namespace qrv {
class RandomNumberGenerator;
}

namespace qrv::zombies {

class ZombieWaves {
  public:
    ZombieWaves() = delete;

    static constexpr double FIRST_WAVE_SECONDS = 25.0;
    static constexpr double WAVE_SECONDS = 45.0;
    static constexpr double FIRST_SPAWN = 0.9;
    static constexpr double FAILED_SPAWN_WAIT = 0.45;
    static constexpr int MAX_LIVE_ZOMBIES = 64;
    static constexpr int MAX_REPLICA_ZOMBIES = 120;
    static constexpr float SPAWN_DISTANCE = 205.0f;
    static constexpr float SPAWN_VIEW_PADDING = 75.0f;
    static constexpr float PEER_VIEW_REACH = 180.0f;
    static constexpr double EDGE_INSET = 0.55;
    static constexpr double BANK_CLEARANCE = 1.1;
    static constexpr size_t SPAWN_ANGLES = 5;
    static constexpr double VIEW_LIMIT = 1.35;    // a reported view, against the camera's bounds
    static constexpr float ESTIMATED_VIEW = 1.24f;  // another player's view, against the local one
    static constexpr Vector2 FOLLOW_OFFSET{0.0f, -34.0f};
    static constexpr double SAME_SECTOR = 630.0;
    static constexpr double NEAR_SECTOR = 170.0;
    static constexpr double REPEATED_SECTOR = 760.0;
    static constexpr double OTHER_BANK = 85.0;
    static constexpr float SCORE_NOISE = 110.0f;
    static constexpr const char* CARD_FORMAT = "Волна %d  ·  %d:%02d";

    // 1 while time + 0.0001 < 25; then 2 + ⌊(time + 0.0001 − 25) / 45⌋.
    static int64_t wave_at_time(double time);
    // The wave card: the wave and the whole seconds left of it (0 … 45, taken up).
    static std::string wave_card(int64_t wave, double elapsed);
    // Seconds between spawns for a wave and a number of seats (down or not).
    static double spawn_interval(int64_t wave, int fighters);
    // posmod(nearest integer to angle × 8 / 2π, 8) of a screen direction: 0 right, 2 down, 4 left.
    static int spawn_sector(Vector2 direction);

    struct Sites {
        std::vector<Vector2> all;   // the interior grid, then the edge sites
        std::vector<Vector2> edge;  // the edge sites alone
    };
    // The field's spawn sites in world points: none in the river or within 1.1 cells of its banks.
    static Sites spawn_sites();

    // Whether a remote player's reported view is taken: finite, of positive area, at most 1.35 times
    // the camera bounds' size each way, at least half the host's own view each way (a tiny view
    // would let zombies come on screen), and, grown by 180 px, around the player.
    static bool plausible_view(const Rect2& view, Vector2 fighter, const Rect2& camera_bounds, Vector2 own_view);
    // The view counted for another player: its last accepted view while that still holds the
    // player, else an estimate around it 1.24 times the local view's size; grown by 75 px.
    static Rect2 peer_view(const std::optional<Rect2>& reported, Vector2 fighter, Vector2 local_view_size);

    // The crowding cost of a sector after the last spawns' sectors (oldest first).
    static double crowding(int sector, const std::vector<int>& recent);
    // The best site for a zombie after `target`, or none: no living fighter within 205 px, outside
    // every view, the lowest score (distance + noise + other bank + crowding) among the sites where
    // `free_at` finds nothing. `free_at` runs only for a site that would beat the best so far.
    static std::optional<Vector2> choose_spawn(const std::vector<Vector2>& sites, const std::vector<Vector2>& living,
                                               Vector2 target, const std::vector<Rect2>& views,
                                               const std::vector<int>& recent, RandomNumberGenerator& random,
                                               const std::function<bool(Vector2)>& free_at);
    // Which bank of the first river a world point is on: −1, 0 or 1.
    static int bank_of(Vector2 world);
};

}  // namespace qrv::zombies
