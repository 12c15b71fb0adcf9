#pragma once
// The zombie trial's economy: one coin pool for the squad, one kit per seat (the weapons owned, the
// one in hand, whether grenades are bought) and the field buildings placed on the ground. Every
// purchase and weapon change is a request to the simulating peer's supply, which applies or refuses
// it; clients only apply the host's record and use the placement test for their preview.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/object_db.h"
#include "engine/core/rect2.h"
#include "engine/core/variant.h"
#include "engine/core/vector2.h"

namespace qrv {
class Node2D;
}

namespace qrv::combat {
class GunEffects;
}

namespace qrv::zombies {

class Zombie;

// What the supply sees of the mode's battle; the mode implements it.
class SupplyField {
  public:
    virtual ~SupplyField() = default;
    virtual bool battle_finished() const = 0;
    virtual bool opening_hold() const = 0;
    // The seat's fighter, or null; a downed fighter answers is_downed through its receiver.
    virtual Node2D* fighter(int seat) const = 0;
    virtual double elapsed() const = 0;
    // Water depth 0 … 1 at a world point.
    virtual double water_depth(Vector2 world) const = 0;
    virtual std::vector<Zombie*> zombies() const = 0;
    virtual combat::GunEffects* gun_effects() const = 0;
    // The scene placed props join; its physics space answers the placement query.
    virtual Node2D* scene() const = 0;
    // Hands a kit to the seat's soldier art (its weapon) and fighter (its grenades).
    virtual void dress(int seat, int64_t weapon, bool grenade) = 0;
};

class Supply {
  public:
    static constexpr float BUILD_RANGE = 325.0f;
    static constexpr size_t MAX_STRUCTURES = 36;
    static constexpr std::array<Vector2, 4> BUILD_SIZE = {Vector2{2, 1}, Vector2{5, 1}, Vector2{5, 3},
                                                          Vector2{0.75f, 0.75f}};
    static constexpr Rect2 FIELD_CELLS{-24.5f, -17.5f, 49.0f, 35.0f};

    struct Kit {
        int64_t owned;
        int64_t active;
        bool grenade = false;
        bool operator==(const Kit&) const = default;
    };
    struct Structure {
        ObjectId node;
        int64_t id = 0;
        Vector2 cell;
        bool turned = false;
    };

    // `field` outlives the supply; `host` for the solo game and the host, false on clients.
    Supply(SupplyField& field, bool host);
    ~Supply();
    Supply(const Supply&) = delete;
    Supply& operator=(const Supply&) = delete;

    int64_t coins = 0;
    std::vector<Kit> loadouts;
    std::map<int64_t, Structure> structures;
    int64_t next_structure = 0;

    // Solo and the host simulate; a client only applies the host's records.
    void set_host(bool host) { host_ = host; }
    void add_seat();
    // "purchase" or "equip" of item `id` (0-13) for `seat`; `at` the building's cell. True when applied.
    [[nodiscard]] bool request(int seat, std::string_view action, int64_t id, Vector2 at = {}, bool turned = false);
    void apply_kit(int seat);

    static Vector2 snap(Vector2 world);
    static Rect2 footprint(int64_t id, Vector2 cell, bool turned = false);
    [[nodiscard]] bool can_build(int seat, int64_t id, Vector2 cell, bool turned = false) const;
    static std::array<Vector2, 4> polygon(const Rect2& area, Vector2 origin = {});
    void add_structure(int64_t key, int64_t id, Vector2 cell, bool turned = false);
    bool structure_live(const Structure& record) const;

    // The host's record; applying one on a client refuses a malformed record whole.
    Variant snapshot() const;
    [[nodiscard]] bool apply_snapshot(const Variant& state);

  private:
    bool seat_active(int seat) const;
    void forget(int64_t key);

    SupplyField& field_;
    bool host_;
    // Shared with the barrels' exit handlers, which may outlive this supply in a freed scene.
    std::shared_ptr<Supply*> self_;
};

}  // namespace qrv::zombies
