/*
 * Keeps the shared coins, each seat's weapons and grenade, and the buildings placed on the field,
 * and applies the rules for changing them. A request is checked in full before anything is
 * altered, then paid for and passed to the field, which dresses the fighter. Buildings are placed
 * in ground cells on a half-cell grid, remembered by key, and hold their scene node by id, because
 * the node may disappear first. `snapshot` packs all this into plain values and `apply_snapshot`
 * brings another instance with the same number of seats to that state, adding and removing
 * buildings by key.
 */
#include "game/zombies/supply.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/physics/collision_polygon2d.h"
#include "engine/physics/convex_polygon_shape2d.h"
#include "engine/physics/physics_world2d.h"
#include "engine/render/node2d.h"
#include "engine/render/sprite2d.h"
#include "game/battle/barbed_wire.h"
#include "game/battle/explosive_barrel.h"
#include "game/combat/gun_effects.h"
#include "game/combat/hit_receiver.h"
#include "game/combat/sandbag_cover.h"
#include "game/flanders/landscape.h"
#include "game/models/gear.h"
#include "game/rig/rig_pictures.h"
#include "game/zombies/zombie.h"

namespace qrv::zombies {

namespace {

using models::Gear;
constexpr float WATER_LIMIT = 0.02f;
// Both gaps are in cells, like the footprints they widen: the first keeps buildings apart, the
// second keeps them off fighters and zombies.
constexpr float STRUCTURE_GAP = 0.25f;
constexpr float BODY_GAP = 0.38f;
// The point in the wire prop's own frame that has to land on the chosen cell.
constexpr Vector2 WIRE_ANCHOR{100.0f, 50.0f};
constexpr uint32_t BLOCKING_LAYERS = 1 | 32 | 64;
// A mask with one bit per weapon: nine weapons give 511, bits 0 to 8.
constexpr int64_t WEAPON_BITS = (int64_t{1} << Gear::WEAPON_COUNT) - 1;

bool finite(Vector2 v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}

bool on_half_grid(float c) {
    // Doubling a half-cell value gives a whole number: 1.5 passes as 3, 1.25 fails as 2.5.
    // Infinity equals its own floor, so it needs the separate test.
    return std::isfinite(c) && c * 2.0f == std::floor(c * 2.0f);
}

Rect2 grown(const Rect2& r, float by) {
    return {r.position - Vector2{by, by}, r.size + Vector2{2 * by, 2 * by}};
}

// Overlap with area: sharing only an edge does not count.
bool overlaps(const Rect2& a, const Rect2& b) {
    return a.position.x < b.end().x && b.position.x < a.end().x && a.position.y < b.end().y &&
           b.position.y < a.end().y;
}

bool holds(const Rect2& r, Vector2 p) {
    // Edges count here, unlike in `overlaps`: a body exactly on the border is inside.
    return p.x >= r.position.x && p.x <= r.end().x && p.y >= r.position.y && p.y <= r.end().y;
}

// A node that receives no hits counts as standing.
bool is_down(Node* node) {
    combat::HitReceiver* receiver = combat::HitReceiver::of(node);
    return receiver && receiver->is_downed();
}

Node* live_node(ObjectId id) {
    Node* node = ObjectDB::get_as<Node>(id);
    // A node queued for deletion can still be looked up for a while, so it is treated as gone
    // already.
    return node && !node->is_queued_for_deletion() ? node : nullptr;
}

bool valid_kit(const Variant& entry) {
    if (!entry.is<Array>()) return false;
    const Array& kit = entry.get<Array>();
    // Size and types are tested before any value is read; the conditions below rely on that.
    if (kit.size() != 3 || !kit[0].is<int64_t>() || !kit[1].is<int64_t>() || !kit[2].is<bool>()) return false;
    const int64_t owned = kit[0].get<int64_t>(), active = kit[1].get<int64_t>();
    // Only the nine weapon bits, never without the spade, and the weapon in hand among them.
    return (owned & ~WEAPON_BITS) == 0 && (owned & Gear::OPENING_WEAPONS) != 0 && Gear::is_weapon(active) &&
           (owned >> active & 1) != 0;
}

// The picture a building is tiled from: the prop's art child, its file, its size and its ground point.
struct Piece {
    const char* node = nullptr;
    const char* picture = nullptr;
    Vector2 size;
    Vector2 origin;
};

// Width in picture pixels of the columns a piece is cut into for depth.
constexpr float DEPTH_COLUMN = 16.0f;

// Needs at least one point, as the box starts from the first.
Rect2 cell_bounds(const std::vector<Vector2>& world) {
    Rect2 r{flanders::Landscape::cell_at(world.front()), {}};
    for (Vector2 p : world) r = r.expand(flanders::Landscape::cell_at(p));
    return r;
}

// The columns a picture is cut into, as [left, right) in its pixels: one edge on the ground point
// and the rest every DEPTH_COLUMN from it, none narrower than half a column at the picture's sides.
std::vector<std::pair<float, float>> depth_columns(float width, float origin_x) {
    // For a picture 100 wide with its ground point at 50, the edges would fall at 2, 18, 34, 50,
    // 66, 82 and 98. The first and last lie within 8 of a side and are dropped, which leaves six
    // columns, the outer two 18 wide.
    std::vector<float> cuts{0.0f};
    const float first = origin_x - DEPTH_COLUMN * std::floor(origin_x / DEPTH_COLUMN);
    for (float x = first; x < width; x += DEPTH_COLUMN)
        if (x >= DEPTH_COLUMN * 0.5f && x <= width - DEPTH_COLUMN * 0.5f) cuts.push_back(x);
    cuts.push_back(width);
    std::vector<std::pair<float, float>> out;
    for (size_t k = 1; k < cuts.size(); ++k) out.emplace_back(cuts[k - 1], cuts[k]);
    return out;
}

// The campaign's props are drawn to its own grid (16 layout units a cell against the meadow's 40), so
// a building is built to its footprint from as many of the prop's pieces as cover it, the outer ones
// meeting its edges; its body becomes the footprint itself. A piece lies along the ground's u, two
// cells long for a wire: sorted by one point, a body near its ends would be drawn on the wrong side
// of it, so each piece is cut into narrow columns and each column sorts, among the scene's bodies, by
// the point of the piece's ground line under it.
// Built unturned about `centre`, the anchor in the prop's frame: mirroring the prop turns it all.
void build_to_footprint(Node2D& prop, int64_t id, Vector2 centre, const Piece& piece) {
    const Rect2 area = Supply::footprint(id, {});
    // Subtracting `-centre` adds the anchor, so the corners come out in the prop's frame, around
    // its anchor.
    const std::array<Vector2, 4> corners = Supply::polygon(area, -centre);
    std::vector<Vector2> outline(corners.begin(), corners.end());
    Vector2 piece_cells = area.size;
    if (auto* polygon = prop.get_node_as<CollisionPolygon2D>("Footprint")) {
        // The prop's own size has to be measured before its polygon is replaced by the new
        // outline.
        piece_cells = cell_bounds(polygon->get_polygon()).size;
        polygon->set_polygon(outline);
    }
    const Vector2 spare{std::max(0.0f, area.size.x - piece_cells.x),
                        std::max(0.0f, area.size.y - piece_cells.y)};
    for (Node* child : prop.get_children()) {
        auto* part = dynamic_cast<Node2D*>(child);
        if (!part || child->get_name() == "Footprint") continue;
        // Markers by the bags' edge move out with it.
        const Vector2 at = flanders::Landscape::cell_at(part->get_position());
        // Parts move outward by half the spare length on the side they are on, and those on the
        // middle line stay: if the footprint is 3 cells long and the piece 2, a part at 0.8 goes
        // to 1.3.
        const Vector2 out{at.x > 0.0f ? spare.x * 0.5f : at.x < 0.0f ? -spare.x * 0.5f : 0.0f,
                          at.y > 0.0f ? spare.y * 0.5f : at.y < 0.0f ? -spare.y * 0.5f : 0.0f};
        part->set_position(centre + flanders::Landscape::project(at + out));
    }
    auto* first = piece.node ? prop.get_node_as<Sprite2D>(piece.node) : nullptr;
    if (!first) return;
    prop.set_y_sort_enabled(true);
    std::vector<Vector2> spots;
    // Centres of the fewest pieces of length `one` that cover `room`, the outer ones flush with
    // its ends. A room of 5 and a piece of 2 need three, at -1.5, 0 and 1.5, overlapping by half a
    // cell. The small subtraction keeps a rounding error in the ratio from adding a piece.
    const auto spread = [](float room, float one) {
        const int n = std::max(1, int(std::ceil(room / one - 1e-4f)));
        std::vector<float> at;
        for (int k = 0; k < n; ++k)
            at.push_back(n == 1 ? 0.0f : (room - one) * (float(k) / float(n - 1) - 0.5f));
        return at;
    };
    for (float u : spread(area.size.x, piece_cells.x))
        for (float v : spread(area.size.y, piece_cells.y)) spots.push_back(flanders::Landscape::project({u, v}));
    // Ties in the sort keep tree order: the farther piece first.
    std::stable_sort(spots.begin(), spots.end(), [](Vector2 a, Vector2 b) { return a.y < b.y; });
    int count = 0;
    for (Vector2 spot : spots)
        for (const auto& [left, right] : depth_columns(piece.size.x, piece.origin.x)) {
            // The prop's own sprite becomes the first column and the rest are new sprites, named
            // with numbers from 2 up.
            Sprite2D* column = first;
            if (count > 0) {
                column = prop.make_child<Sprite2D>();
                column->set_name(std::string(piece.node) + std::to_string(count + 1));
                rig::RigPictures::show(*column, piece.picture);
                column->set_centered(false);
            }
            ++count;
            // Where the column sorts: the point of the piece's ground line (x along it, half of x
            // down) under the column's middle.
            const float along = (left + right) * 0.5f - piece.origin.x;
            const Vector2 ground{along, along * 0.5f};
            column->set_region_enabled(true);
            column->set_region_rect({{left, 0.0f}, {right - left, piece.size.y}});
            // The offset takes back the `ground` that the position adds, so cutting moves no pixel
            // and only the sorting point changes. With the ground point at x = 50, the column from
            // 18 to 34 has `along` = -24 and sorts 12 pixels higher up than the ground point.
            column->set_offset(Vector2{left, 0.0f} - piece.origin - ground);
            column->set_position(centre + spot + ground);
        }
}

}  // namespace

// `self_` is a shared cell holding this object's address; barrel handlers keep weak references to
// it instead of a bare `this`.
Supply::Supply(SupplyField& field, bool host) : field_(field), host_(host), self_(std::make_shared<Supply*>(this)) {}

// Barrels in the scene may outlive this object, and their handlers do nothing once the cell is
// empty or gone.
Supply::~Supply() {
    *self_ = nullptr;
}

// Seats are numbered by the order of these calls. Both ends of a snapshot need the same number, or
// `apply_snapshot` refuses it.
void Supply::add_seat() {
    loadouts.push_back({Gear::OPENING_WEAPONS, Gear::id(Gear::SPADE), false});
}

// Nobody may buy or change weapons during the opening hold, after the battle, or while down or
// without a fighter.
bool Supply::seat_active(int seat) const {
    if (field_.battle_finished() || field_.opening_hold()) return false;
    if (seat < 0 || size_t(seat) >= loadouts.size()) return false;
    Node2D* fighter = field_.fighter(seat);
    return fighter && !is_down(fighter);
}

// Either the whole request takes effect or it returns false with nothing changed. `at` is a ground
// cell, as `snap` returns it, not a world point, and matters only for buildings.
bool Supply::request(int seat, std::string_view action, int64_t id, Vector2 at, bool turned) {
    if (!seat_active(seat)) return false;
    Kit& kit = loadouts[size_t(seat)];
    if (action == "equip") {
        if (!Gear::is_weapon(id) || (kit.owned >> id & 1) == 0) return false;
        kit.active = id;
        apply_kit(seat);
        return true;
    }
    // The id's range is tested before it indexes the costs. Having enough coins is settled here
    // for all kinds of goods, so the subtraction at the end cannot go below zero.
    if (action != "purchase" || id < 0 || id >= Gear::ITEM_COUNT || coins < Gear::COSTS[size_t(id)]) return false;
    if (Gear::is_weapon(id)) {
        // The same conditions the shop's card shows; they are tested again because the card's
        // state may be older than the request.
        if ((kit.owned >> id & 1) != 0 || Gear::missing_previous(id, kit.owned) >= 0 ||
            field_.elapsed() < double(Gear::unlock_time(id)))
            return false;
        kit.owned |= int64_t{1} << id;
        // A new weapon goes straight into the hand.
        kit.active = id;
    } else if (id == Gear::id(Gear::GRENADE)) {
        if (kit.grenade) return false;
        kit.grenade = true;
    } else {
        if (!can_build(seat, id, at, turned)) return false;
        add_structure(next_structure, id, at, turned);
        // Keys move on with each building, so a new one does not take over the key of one that is
        // gone; snapshots match buildings by key.
        ++next_structure;
    }
    coins -= Gear::COSTS[size_t(id)];
    apply_kit(seat);
    return true;
}

// Passes the seat's stored kit to the field. Call it after every change to a loadout, as the
// fighter does not follow the record by itself.
void Supply::apply_kit(int seat) {
    if (seat < 0 || size_t(seat) >= loadouts.size()) return;
    const Kit& kit = loadouts[size_t(seat)];
    field_.dress(seat, kit.active, kit.grenade);
}

// Rounds a world point to the nearest half cell, halves going up: 1.2 becomes 1.0 and 1.3 becomes
// 1.5. Finite results pass the grid test in `can_build`.
Vector2 Supply::snap(Vector2 world) {
    const Vector2 cell = flanders::Landscape::cell_at(world);
    return {std::floor(cell.x * 2.0f + 0.5f) * 0.5f, std::floor(cell.y * 2.0f + 0.5f) * 0.5f};
}

// `cell` is the middle of the area, not its corner. A size of 4 by 1 at (10, 6) would span 8 to 12
// by 5.5 to 6.5, and turned, 9.5 to 10.5 by 4 to 8. An id that is no building gives an empty area.
Rect2 Supply::footprint(int64_t id, Vector2 cell, bool turned) {
    if (!Gear::is_building(id)) return {cell, {}};
    Vector2 size = BUILD_SIZE[size_t(id - Gear::id(Gear::BAGS))];
    if (turned && Gear::can_rotate(id)) size = {size.y, size.x};
    return {cell - size * 0.5f, size};
}

// The corners go round the outline in order, so they can serve directly as a polygon, given
// relative to `origin`.
std::array<Vector2, 4> Supply::polygon(const Rect2& area, Vector2 origin) {
    const Vector2 a = area.position, b = area.end();
    return {flanders::Landscape::project(a) - origin, flanders::Landscape::project({b.x, a.y}) - origin,
            flanders::Landscape::project(b) - origin, flanders::Landscape::project({a.x, b.y}) - origin};
}

// Runs from plain value checks to the physics query, so the costliest test comes last and only for
// places that pass the others.
bool Supply::can_build(int seat, int64_t id, Vector2 cell, bool turned) const {
    if (!Gear::is_building(id) || !finite(cell) || !on_half_grid(cell.x) || !on_half_grid(cell.y)) return false;
    if (seat < 0 || size_t(seat) >= loadouts.size()) return false;
    Node2D* buyer = field_.fighter(seat);
    const Vector2 world = flanders::Landscape::project(cell);
    if (!buyer || buyer->get_global_position().distance_to(world) > BUILD_RANGE) return false;
    // Ruined wire stays in the map and so counts towards the limit, though it no longer blocks its
    // ground below.
    if (structures.size() >= MAX_STRUCTURES) return false;

    const Rect2 area = footprint(id, cell, turned);
    if (area.position.x < FIELD_CELLS.position.x || area.position.y < FIELD_CELLS.position.y ||
        area.end().x > FIELD_CELLS.end().x || area.end().y > FIELD_CELLS.end().y)
        return false;

    const std::array<Vector2, 4> corners = polygon(area);
    for (Vector2 corner : corners)
        if (field_.water_depth(corner) > WATER_LIMIT) return false;
    // The middle is tested as well, since water can lie inside a footprint whose corners are all
    // dry.
    if (field_.water_depth(world) > WATER_LIMIT) return false;

    // Only the new area is widened, so the gap applies once between two buildings, and one exactly
    // 0.25 cells away is allowed.
    const Rect2 spaced = grown(area, STRUCTURE_GAP);
    for (const auto& [key, record] : structures)
        if (structure_live(record) && overlaps(spaced, footprint(record.id, record.cell, record.turned)))
            return false;

    // Downed fighters and zombies do not block. A standing body exactly at the gap does, as
    // `holds` includes the edge.
    const Rect2 clear = grown(area, BODY_GAP);
    for (size_t s = 0; s < loadouts.size(); ++s) {
        Node2D* fighter = field_.fighter(int(s));
        if (fighter && !is_down(fighter) && holds(clear, flanders::Landscape::cell_at(fighter->get_global_position())))
            return false;
    }
    for (Zombie* zombie : field_.zombies())
        if (zombie && !zombie->downed() && holds(clear, flanders::Landscape::cell_at(zombie->get_global_position())))
            return false;

    Node2D* scene = field_.scene();
    PhysicsWorld2D* space = scene ? PhysicsWorld2D::of(*scene) : nullptr;
    if (space) {
        // The outline is taken relative to the building's middle because the query's transform
        // moves it to that point.
        const std::array<Vector2, 4> outline = polygon(area, world);
        PhysicsShapeQueryParameters2D query;
        query.shape = std::make_shared<ConvexPolygonShape2D>(std::vector<Vector2>(outline.begin(), outline.end()));
        query.transform = Transform2D(0.0f, world);
        query.collision_mask = BLOCKING_LAYERS;
        // One hit is enough to refuse the place, so the query is limited to one result.
        if (!space->intersect_shape(query, 1).empty()) return false;
    }
    return true;
}

// Builds without checking the place or taking payment: `request` has done both, and a snapshot
// reports what already stands elsewhere.
void Supply::add_structure(int64_t key, int64_t id, Vector2 cell, bool turned) {
    Node2D* scene = field_.scene();
    if (!scene || !Gear::is_building(id) || !finite(cell)) return;
    // Cleared before it is stored, so the record and the snapshots made from it do not call a
    // fixed building turned.
    if (!Gear::can_rotate(id)) turned = false;
    std::unique_ptr<Node2D> prop;
    battle::explosive_barrel* barrel = nullptr;
    Piece piece;
    switch (id) {
        case Gear::id(Gear::BAGS):
            prop = combat::SandbagCover::make_2x1();
            piece = {"Art", combat::SandbagCover::PICTURE, combat::SandbagCover::PICTURE_SIZE,
                     combat::SandbagCover::PICTURE_ORIGIN};
            break;
        case Gear::id(Gear::WIRE):
        case Gear::id(Gear::WIDE_WIRE): {
            const int rows = id == Gear::id(Gear::WIRE) ? 1 : 3;
            prop = battle::barbed_wire::make(rows);
            const Vector2i size = battle::barbed_wire::picture_size(rows);
            piece = {"Artwork", rows == 1 ? battle::barbed_wire::PICTURE_1X5 : battle::barbed_wire::PICTURE_3X5,
                     Vector2(float(size.x), float(size.y)), battle::barbed_wire::picture_origin(rows)};
            break;
        }
        default: {
            auto made = battle::explosive_barrel::make();
            // The typed pointer is taken before ownership moves into `prop`; later it also tells a
            // barrel from the tiled buildings.
            barrel = made.get();
            prop = std::move(made);
        }
    }
    // The prop's origin is the cell's point less the anchor, so it is built about the anchor. The
    // barrel is one small round picture at its ground point: it keeps its scene's body and art.
    Vector2 anchor = id == Gear::id(Gear::WIRE) || id == Gear::id(Gear::WIDE_WIRE) ? WIRE_ANCHOR : Vector2{};
    if (!barrel) build_to_footprint(*prop, id, anchor, piece);
    if (turned) {
        prop->set_scale({-1.0f, 1.0f});
        // Mirroring sends the anchor to the other side of the prop's origin, so the shift below
        // has to change sign with it or the building would land off its cell.
        anchor.x = -anchor.x;
    }
    prop->set_position(flanders::Landscape::project(cell) - anchor);
    Node2D* placed = scene->add_child(std::move(prop));
    // Only the host turns a detonation into a blast and drops the record when the barrel leaves
    // the tree; elsewhere the record goes once a snapshot no longer lists its key.
    if (barrel && host_) {
        std::weak_ptr<Supply*> self = self_;
        barrel->detonated.connect([self](Vector2 at) {
            if (std::shared_ptr<Supply*> s = self.lock(); s && *s)
                if (combat::GunEffects* effects = (*s)->field_.gun_effects()) effects->queue_barrel_blast(at);
        });
        barrel->tree_exiting.connect([self, key] {
            if (std::shared_ptr<Supply*> s = self.lock(); s && *s) (*s)->forget(key);
        });
    }
    // The id is read after the node has joined the scene; the scene owns the node and this record
    // only refers to it.
    structures[key] = {placed->get_instance_id(), id, cell, turned};
}

void Supply::forget(int64_t key) {
    structures.erase(key);
}

// Bags count as live for as long as their node exists. Wire and barrels must also not be
// destroyed, which is how ruined wire stops blocking new buildings.
bool Supply::structure_live(const Structure& record) const {
    Node* node = live_node(record.node);
    if (!node) return false;
    if (record.id == Gear::id(Gear::BAGS)) return true;
    combat::HitReceiver* receiver = combat::HitReceiver::of(node);
    return !receiver || !receiver->is_destroyed();
}

// The layout is coins, then one `[owned, active, grenade]` per seat, then a dictionary from key to
// `[id, cell, live]`. A fourth value is added only for turned buildings. `apply_snapshot` reads by
// position, so change the two together.
Variant Supply::snapshot() const {
    Array kits;
    for (const Kit& kit : loadouts) kits.push_back(Array{kit.owned, kit.active, kit.grenade});
    Dictionary rows;
    for (const auto& [key, record] : structures) {
        if (!ObjectDB::get(record.node)) continue;
        Array row{record.id, record.cell, structure_live(record)};
        if (record.turned) row.push_back(true);
        rows.set(key, std::move(row));
    }
    return Array{coins, std::move(kits), std::move(rows)};
}

// A wrong overall shape, seat count or kit refuses the snapshot before anything changes. A
// malformed building row is only skipped, and the others still apply.
bool Supply::apply_snapshot(const Variant& state) {
    if (!state.is<Array>()) return false;
    const Array& record = state.get<Array>();
    if (record.size() != 3 || !record[0].is<int64_t>() || !record[1].is<Array>() || !record[2].is<Dictionary>())
        return false;
    const Array& kits = record[1].get<Array>();
    const Dictionary& rows = record[2].get<Dictionary>();
    if (kits.size() != loadouts.size() || rows.size() > MAX_STRUCTURES) return false;
    for (const Variant& kit : kits)
        if (!valid_kit(kit)) return false;

    coins = std::max<int64_t>(0, record[0].get<int64_t>());
    for (size_t s = 0; s < kits.size(); ++s) {
        const Array& kit = kits[s].get<Array>();
        loadouts[s] = {kit[0].get<int64_t>(), kit[1].get<int64_t>(), kit[2].get<bool>()};
        apply_kit(int(s));
    }
    // Buildings the snapshot no longer lists go first. `erase` hands back the next iterator, as
    // the erased one may not be used again.
    for (auto it = structures.begin(); it != structures.end();) {
        if (rows.has(it->first)) {
            ++it;
            continue;
        }
        if (Node* node = live_node(it->second.node)) node->queue_free();
        it = structures.erase(it);
    }
    for (const auto& [key, value] : rows.entries()) {
        if (!key.is<int64_t>() || !value.is<Array>()) continue;
        const Array& row = value.get<Array>();
        if (row.size() < 3 || row.size() > 4 || !row[0].is<int64_t>() || !Gear::is_building(row[0].get<int64_t>()) ||
            !row[1].is<Vector2>() || !finite(row[1].get<Vector2>()))
            continue;
        const int64_t k = key.get<int64_t>();
        // A known key keeps its node and place; only the change to ruin is taken over for it.
        auto known = structures.find(k);
        if (known == structures.end()) {
            add_structure(k, row[0].get<int64_t>(), row[1].get<Vector2>(), row.size() == 4 && row[3].as_bool());
            continue;
        }
        // A live flag of the wrong type is read as live, so a faulty row does not ruin a wire.
        const bool live = row[2].is<bool>() ? row[2].get<bool>() : true;
        if (live ||
            (known->second.id != Gear::id(Gear::WIRE) && known->second.id != Gear::id(Gear::WIDE_WIRE)))
            continue;
        // Snapshots repeat the ruined state, so the flag makes sure the picture is changed only
        // once.
        if (auto* wire = dynamic_cast<battle::barbed_wire*>(live_node(known->second.node)); wire && !wire->destroyed) {
            wire->destroyed = true;
            wire->show_ruined();
        }
    }
    return true;
}

}  // namespace qrv::zombies
