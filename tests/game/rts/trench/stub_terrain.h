#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "game/rts/trench/ground.h"
#include "game/rts/trench/terrain.h"

namespace qrv::rts::trench::testing {

// A hand-made ground of the RTS terrain's shape: 144 x 96 cells, u from -48 to 95 and v from -48 to
// 47, open and flat unless a test blocks cells, weights them or gives it heights.
class StubTerrain : public Terrain {
  public:
    static constexpr int WIDTH = 144;
    static constexpr int HEIGHT = 96;
    static constexpr int COUNT = WIDTH * HEIGHT;
    static constexpr int LOW = -48;

    std::vector<std::uint8_t> blocked = std::vector<std::uint8_t>(COUNT, 0);
    std::vector<std::uint8_t> weights = std::vector<std::uint8_t>(COUNT, 0);
    std::function<double(Ground)> height = [](Ground) { return 50.0; };

    int id_at(Ground p) const override {
        if (!std::isfinite(p.u) || !std::isfinite(p.v) || std::fabs(p.u) > 1e6 || std::fabs(p.v) > 1e6)
            return -1;
        const int cu = static_cast<int>(std::floor(p.u)) - LOW;
        const int cv = static_cast<int>(std::floor(p.v)) - LOW;
        if (cu < 0 || cu >= WIDTH || cv < 0 || cv >= HEIGHT) return -1;
        return cu + WIDTH * cv;
    }
    bool walkable(int id) const override {
        return id >= 0 && id < COUNT && blocked[static_cast<std::size_t>(id)] == 0;
    }
    std::span<const std::uint8_t> weight() const override { return weights; }
    double height_at(Ground p) const override { return height(p); }

    // Id of the terrain cell (u, v) given by whole cell coordinates.
    static int id(int u, int v) { return (u - LOW) + WIDTH * (v - LOW); }
    // Blocks the cells with u0 <= u < u1 and v0 <= v < v1.
    void block(int u0, int u1, int v0, int v1, bool on = true) {
        for (int v = v0; v < v1; ++v) {
            for (int u = u0; u < u1; ++u) {
                const int i = id(u, v);
                if (i >= 0 && i < COUNT && u >= LOW && u < LOW + WIDTH)
                    blocked[static_cast<std::size_t>(i)] = on ? 1 : 0;
            }
        }
    }
};

}  // namespace qrv::rts::trench::testing
