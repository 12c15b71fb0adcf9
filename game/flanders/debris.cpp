/*
 * Swaps a struck tree for a stump and a set of thrown pieces, then animates the pieces until they
 * land. shatter builds the nodes, draws each piece's path from the generator and stores it in both
 * airborne_ and pieces_; the physics step moves the airborne entries and drops each one as it
 * lands. Fragments hold object ids instead of pointers, and each lookup is checked before use, so
 * a piece whose nodes are gone still ages and leaves the list.
 */
#include "game/flanders/debris.h"

#include <algorithm>
#include <cmath>

#include "engine/core/color.h"
#include "engine/core/random_number_generator.h"
#include "engine/core/stable_math.h"
#include "engine/render/line2d.h"
#include "engine/render/polygon2d.h"
#include "engine/render/sprite2d.h"
#include "game/flanders/harvest_tree.h"
#include "game/flanders/tree_art.h"
#include "game/flanders/wood_art.h"

namespace qrv::flanders {

namespace {

// Logs are stretched along x and flattened along y; the other kinds scale evenly.
constexpr Vector2 LOG_PROPORTIONS{1.35f, 0.79f};

std::vector<Vector2> scaled(std::vector<Vector2> points, float s) {
    for (Vector2& p : points) p *= s;
    return points;
}

Polygon2D* add_polygon(Node& parent, const char* name, std::vector<Vector2> points, const Color& colour) {
    auto* poly = parent.add_child(std::make_unique<Polygon2D>(name));
    poly->set_polygon(std::move(points));
    poly->set_color(colour);
    return poly;
}

Line2D* add_line(Node& parent, const char* name, std::vector<Vector2> points, float width, const Color& colour) {
    auto* line = parent.add_child(std::make_unique<Line2D>(name));
    line->set_points(std::move(points));
    line->set_width(width);
    line->set_default_color(colour);
    return line;
}

}  // namespace

Debris::Debris() : Node2D("Debris") {
    set_y_sort_enabled(true);
    set_physics_process(false);
}

Debris::Piece Debris::piece_kind(int index) {
    if (index >= FIRST_CROWN) return Piece::CROWN;
    return index < LOGS ? Piece::LOG : Piece::BRANCH;
}

// Stage 0 gives 6 pieces: two logs, two branches and two crown clumps. Crown indices come last, so
// each later stage loses a clump first, and stage 2 gives 4 pieces with no crown.
int Debris::piece_count(int stage) {
    return MAX_PIECES - std::clamp(stage, 0, 2);
}

std::unique_ptr<Node2D> Debris::make_art(Piece kind, int index, int variant) {
    const Color bark = Color::html(BARK), heart = Color::html(HEARTWOOD);
    if (kind == Piece::LOG) {
        auto log = std::make_unique<WoodArt>();
        log->set_name("Log");
        log->kind = WoodArt::Kind::LOG;
        log->variant = variant;
        return log;
    }
    auto art = std::make_unique<Node2D>(kind == Piece::CROWN ? "Crown" : "Branch");
    if (kind == Piece::BRANCH) {
        add_polygon(*art, "Wood", {{-21, 2}, {-10, -3}, {5, -5}, {21, -4}, {10, 0}, {19, 2}, {4, 4}, {-13, 6}}, bark);
        add_line(*art, "Grain", {{-20, 1}, {-5, 0}, {8, -4}, {19, -4}}, 2.0f, heart);
        if (index == 2) {
            add_line(*art, "Twig", {{-2, 0}, {11, -16}}, 4.0f, bark);
            add_line(*art, "TwigWood", {{4, -7}, {11, -16}}, 1.5f, heart);
        }
        return art;
    }
    const std::vector<Vector2> outline = {{-30, 6}, {-22, -16}, {-6, -24}, {16, -18},
                                          {28, -5}, {20, 12},   {6, 17},   {-14, 19}};
    // The landing step finds this child by the name Leaves to recolour it, so the two names must
    // stay the same.
    Polygon2D* crown = add_polygon(*art, "Leaves", outline, Color::html(CROWN_TINT));
    // Without a picture for the variant, the crown stays a plain tinted polygon.
    if (variant >= 0 && size_t(variant) < tree_pictures.size() && tree_pictures[size_t(variant)]) {
        std::vector<Vector2> uv;
        // Moves the outline onto the tree picture, 14 lower for the second clump so the two look
        // different: the corner (-30, 6) samples (111, 150) for index 4 and (111, 164) for index
        // 5.
        const Vector2 shift{141.0f, 144.0f + 14.0f * float(index - FIRST_CROWN)};
        for (Vector2 p : outline) uv.push_back(p + shift);
        crown->set_texture(tree_pictures[size_t(variant)]);
        crown->set_uv(std::move(uv));
        crown->set_texture_filter(CanvasItem::TextureFilterMode::NEAREST);
    }
    return art;
}

// The order of the draws is part of the result: a direction if the blast sits exactly on the foot,
// then for each piece spread, distance, height, start height, turn, flight and size. Adding,
// removing or moving one changes every later draw from this generator.
void Debris::shatter(HarvestTree& tree, Vector2 origin, RandomNumberGenerator& random) {
    const Vector2 foot = tree.get_global_position();
    const Vector2 local_foot = is_inside_tree() ? to_local(foot) : foot;
    Vector2 direction = foot - origin;
    // A blast exactly on the foot has no direction to normalise, so one is drawn at random.
    if (direction.length_squared() > 0.0f) {
        direction = direction.normalized();
    } else {
        const double a = double(random.randf_range(float(-STABLE_PI), float(STABLE_PI)));
        direction = Vector2(float(stable_cos(a)), float(stable_sin(a)));
    }
    const int variant = tree.variant;
    const float s = tree.tree_scale;
    const int stage = TreeArt::stage_of(tree);

    // The splintered stump.
    auto* stump = make_child<Node2D>("Stump");
    stump->set_position(local_foot);
    auto* wood = stump->add_child(std::make_unique<WoodArt>());
    wood->kind = WoodArt::Kind::STUMP;
    wood->variant = variant;
    wood->set_scale({s, s});
    add_polygon(*stump, "Splinters",
                scaled({{-9, -15}, {-6, -27}, {-3, -17}, {2, -21}, {5, -16}, {8, -18}, {7, -12}, {-5, -11}}, s),
                Color::html(HEARTWOOD));
    stumps_.push_back(stump->get_instance_id());

    const int count = piece_count(stage);
    for (int i = 0; i < count; ++i) {
        const Piece kind = piece_kind(i);
        const bool crown = kind == Piece::CROWN;
        Fragment f;
        f.kind = kind;
        // Up to about 70 degrees to either side of the line away from the blast.
        const double spread = random.randf_range(-1.23f, 1.23f);
        const double distance = double(random.randf_range(29.0f, 146.0f)) * (crown ? 1.1 : 1.0);
        const double c = stable_cos(spread), sn = stable_sin(spread);
        const Vector2 turned(float(direction.x * c - direction.y * sn), float(direction.x * sn + direction.y * c));
        f.from = local_foot;
        // The y part is shortened to 0.64 to suit the tilted view of the ground: a throw of 100
        // straight down the screen lands 64 below the foot.
        f.to = local_foot + Vector2(turned.x * float(distance), turned.y * float(distance) * 0.64f);
        f.height = double(random.randf_range(28.0f, 68.0f)) + (crown ? 38.0 : 0.0);
        // Both branches take one draw, so the sequence stays aligned whatever the kind.
        f.start_height = double(s) * double(crown ? random.randf_range(101.0f, 149.0f) : random.randf_range(12.0f, 72.0f));
        f.turn = random.randf_range(-2.5f, 2.5f);
        f.flight = random.randf_range(0.54f, 1.1f);

        auto* root = make_child<Node2D>("Piece");
        root->set_position(f.from);
        Polygon2D* shadow = add_polygon(*root, "Shadow", {{-14, 0}, {-8, -4}, {15, -3}, {21, 0}, {13, 4}, {-10, 3}},
                                        Color(0.12f, 0.11f, 0.08f, 0.25f));
        std::unique_ptr<Node2D> made = make_art(kind, i, variant);
        const float size = s * random.randf_range(0.62f, 1.13f);
        made->set_scale(kind == Piece::LOG ? LOG_PROPORTIONS * size : Vector2(size, size));
        made->set_position({0.0f, -float(f.start_height)});
        // Lifts the piece above its surroundings while it flies; landing sets the index back to 0
        // so it sorts with the rest.
        made->set_z_index(FLYING_DEPTH);
        Node2D* art = root->add_child(std::move(made));
        f.root = root->get_instance_id();
        f.art = art->get_instance_id();
        f.shadow = shadow->get_instance_id();
        airborne_.push_back(f);
        // A separate copy whose age stays 0, since the physics step advances just the airborne
        // one.
        pieces_.push_back(f);
    }

    // The tree goes; its contact shadow stays to shade the stump.
    if (Sprite2D* canopy = tree.get_canopy()) canopy->hide();
    if (auto* long_shadow = ObjectDB::get_as<Node>(tree.long_shadow)) long_shadow->queue_free();
    if (auto* contact = ObjectDB::get_as<Sprite2D>(tree.contact_shadow)) {
        Color m = contact->get_modulate();
        // Scales the present alpha instead of setting it, so a shadow that was already faint stays
        // fainter than others.
        m.a *= CONTACT_SHADOW_KEPT;
        contact->set_modulate(m);
    }
    tree.queue_free();
    set_physics_process(true);
}

void Debris::_physics_process(double delta) {
    // Runs backwards so that erasing entry i does not shift entries still to be visited. The erase
    // comes last in the body because it invalidates f.
    for (size_t i = airborne_.size(); i-- > 0;) {
        Fragment& f = airborne_[i];
        f.age += delta;
        // Share of the flight completed, capped at 1 so the last step puts the piece exactly on
        // its target. A flight of zero counts as landed at once, which avoids the division.
        const double w = f.flight > 0.0 ? std::min(1.0, f.age / f.flight) : 1.0;
        auto* root = ObjectDB::get_as<Node2D>(f.root);
        auto* art = ObjectDB::get_as<Node2D>(f.art);
        // The ground movement starts fast and slows down: halfway through the flight the piece has
        // covered about 68% of the way.
        if (root) root->set_position(f.from.lerp(f.to, float(1.0 - std::pow(1.0 - w, 1.65))));
        if (art) {
            // An arc from start_height down to exactly 0 at w = 1. With start_height 40 and height
            // 50, the piece is at (40 + 100) × 0.5 = 70 halfway.
            art->set_position({0.0f, -float((f.start_height + 4.0 * f.height * w) * (1.0 - w))});
            art->set_rotation(float(f.turn * w));
        }
        if (w < 1.0) continue;
        if (art) {
            art->set_z_index(0);
            if (f.kind == Piece::CROWN)
                if (auto* leaves = art->get_node_as<Polygon2D>("Leaves")) leaves->set_color(Color::html(LANDED_CROWN_TINT));
        }
        airborne_.erase(airborne_.begin() + ptrdiff_t(i));
    }
    if (airborne_.empty()) set_physics_process(false);
}

}  // namespace qrv::flanders
