// The river ribbon's vertices and texture coordinates, and the footbridge's pieces, pictures and
// refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/log_capture.h"
#include "engine/render/image_texture.h"
#include "engine/render/mesh_instance2d.h"
#include "engine/render/node2d.h"
#include "engine/render/shader_material.h"
#include "engine/render/sprite2d.h"
#include "game/flanders/bridge.h"
#include "game/flanders/landscape.h"
#include "game/flanders/river.h"

namespace {

using namespace qrv;
using qrv::flanders::Bridge;
using qrv::flanders::Landscape;
using qrv::flanders::River;

// A river centre that stays at u = 0, so a vertex's u is simply its distance from the middle.
double zero(double) {
    return 0.0;
}
// The distance from the centre to one bank, not from bank to bank: the banks lie at u = −1.45 and
// +1.45.
double ford_width(double) {
    return 1.45;
}

TEST(RiverRibbon, StraightFordOfConstantWidth) {
    Node2D parent;
    MeshInstance2D* water = River::populate(parent, zero, ford_width);
    ASSERT_NE(water, nullptr);
    EXPECT_EQ(water->get_name(), "River");
    EXPECT_EQ(water->get_z_index(), -4);
    EXPECT_NE(water->get_material(), nullptr);
    const Mesh2D& mesh = *water->get_mesh();
    // 249 rows of two vertices make 498. The 248 quads between them are two triangles apiece, 496
    // in all, with three indices for each triangle.
    ASSERT_EQ(mesh.get_points().size(), 498u);
    ASSERT_EQ(mesh.get_indices().size(), 496u * 3);
    EXPECT_EQ(mesh.get_triangle_count(), 496);
    for (size_t i = 0; i < mesh.get_points().size(); ++i) {
        // Undoes the projection, so the checks can be made in field cells and not in screen units.
        const Vector2 cell = Landscape::cell_at(mesh.get_points()[i]);
        const Vector2 uv = mesh.get_uvs()[i];
        // Vertices come in pairs along the river: even ones on the −u bank, odd ones on the +u
        // bank.
        const float side = i % 2 == 0 ? -1.0f : 1.0f;
        ASSERT_NEAR(cell.x, side * 1.45f, 1e-4f) << i;
        // i / 2 is an integer division that gives the row, and rows lie 62 / 248 = 0.25 apart.
        // Vertex 5 is in row 2, at v = −31 + 0.5 = −30.5.
        ASSERT_NEAR(cell.y, -31.0f + 62.0f * float(i / 2) / 248.0f, 1e-4f) << i;
        // uv.x is the signed distance from the centre line and uv.y the half width at that row, so
        // |uv.x| equals uv.y on both banks.
        ASSERT_FLOAT_EQ(uv.x, side * 1.45f) << i;
        ASSERT_FLOAT_EQ(uv.y, 1.45f) << i;
    }
    // Row r's quad: (2r, 2r+1, 2r+2) and (2r+1, 2r+3, 2r+2).
    const std::vector<int32_t> first(mesh.get_indices().begin(), mesh.get_indices().begin() + 12);
    EXPECT_EQ(first, (std::vector<int32_t>{0, 1, 2, 1, 3, 2, 2, 3, 4, 3, 5, 4}));
    // The last quad is row 247, whose second triangle is (495, 497, 496).
    EXPECT_EQ(mesh.get_indices().back(), 496);

    // A second ribbon under the same parent must not reuse the name River, which its sibling
    // already has.
    MeshInstance2D* again = River::populate(parent, zero, ford_width);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->get_name(), "River2");
    EXPECT_NE(again->get_material(), water->get_material()) << "each ribbon gets its own material";
}

TEST(RiverRibbon, SwappedProjectionAndTheFlandersCurves) {
    Node2D parent;
    // Exchanges u and v before projecting, so the river runs along the other axis of the field.
    auto swapped = [](Vector2 cell) { return Landscape::project({cell.y, cell.x}); };
    const auto curves = Landscape::curves(0);
    MeshInstance2D* turned = River::populate(parent, curves.river_center, curves.half_width, swapped);
    MeshInstance2D* plain = River::populate(parent, curves.river_center, curves.half_width);
    ASSERT_NE(turned, nullptr);
    ASSERT_NE(plain, nullptr);
    const auto& tp = turned->get_mesh()->get_points();
    const auto& pp = plain->get_mesh()->get_points();
    // The stride is odd, so the samples alternate between the banks: 0 on −u, 37 on +u, 74 on −u
    // and so on.
    for (size_t i = 0; i < pp.size(); i += 37) {
        const Vector2 c = Landscape::cell_at(pp[i]);
        const Vector2 t = Landscape::cell_at(tp[i]);
        EXPECT_NEAR(t.x, c.y, 1e-4f);
        EXPECT_NEAR(t.y, c.x, 1e-4f);
    }
    EXPECT_EQ(turned->get_mesh()->get_uvs(), plain->get_mesh()->get_uvs())
        << "coordinates stay in the curve's cells";
    // Past both field edges, banks on the curves.
    const Vector2 first = Landscape::cell_at(pp.front()), last = Landscape::cell_at(pp.back());
    // The front vertex is the −u bank of the first row and the back one the +u bank of the last,
    // hence centre minus half width for the one and centre plus half width for the other.
    EXPECT_NEAR(first.y, -31.0f, 1e-4f);
    EXPECT_NEAR(last.y, 31.0f, 1e-4f);
    EXPECT_NEAR(first.x, Landscape::river_center(-31.0) - Landscape::half_width(-31.0), 1e-4);
    EXPECT_NEAR(last.x, Landscape::river_center(31.0) + Landscape::half_width(31.0), 1e-4);
    // Row 124 lies at −31 + 124 × 0.25 = 0, and the + 1 picks its +u bank, where uv.x is positive.
    const Vector2 uv = plain->get_mesh()->get_uvs()[2 * 124 + 1];  // the row at v = 0
    EXPECT_FLOAT_EQ(uv.x, float(Landscape::half_width(0.0)));
    EXPECT_FLOAT_EQ(uv.y, float(Landscape::half_width(0.0)));
}

TEST(RiverRibbon, CurvesWithoutFiniteValuesDrawNothing) {
    Node2D parent;
    // Must exist before the calls, since it counts the warnings logged while it is alive: one for
    // the curve that is not a number, one for the empty curve.
    LogCapture log;
    EXPECT_EQ(River::populate(
                  parent, [](double) { return std::nan(""); }, ford_width),
              nullptr);
    EXPECT_EQ(River::populate(parent, {}, ford_width), nullptr);
    EXPECT_EQ(parent.get_child_count(), 0);
    EXPECT_EQ(log.count(LogLevel::WARNING), 2u);
}

// ---- footbridge ----

Image region_of(const Sprite2D& s) {
    // A sprite with no texture, or with one of another kind, gives an empty image.
    const auto* texture = dynamic_cast<const ImageTexture*>(s.get_texture().get());
    if (!texture) return {};
    // Without a region the sprite shows its whole picture; otherwise just its own part is cut out,
    // as pieces that share one picture need.
    if (!s.is_region_enabled()) return texture->get_image();
    const Rect2 r = s.get_region_rect();
    return texture->get_image().get_region(
        Rect2i(int(r.position.x), int(r.position.y), int(r.size.x), int(r.size.y)));
}

bool same_pixels(const Image& a, const Image& b) {
    // Sizes are compared first, so the loops below never read outside either picture. The pixels
    // must then match exactly, with no tolerance.
    if (a.get_size() != b.get_size()) return false;
    for (int y = 0; y < a.get_height(); ++y)
        for (int x = 0; x < a.get_width(); ++x)
            if (a.get_pixel(x, y) != b.get_pixel(x, y)) return false;
    return true;
}

// The children's names in the order they are added: shadow and deck, then the rails and posts of
// side 0, then those of side 1. Six sections give 2 + 2 × (12 + 7) = 40 names.
std::vector<std::string> expected_names(int sections) {
    std::vector<std::string> names = {"BridgeContactShadow", "PlankedDeck"};
    // One buffer serves all the names: each push_back copies the text into a string before the
    // next snprintf overwrites it.
    char label[32];
    for (int side = 0; side < 2; ++side) {
        for (int k = 0; k < 2 * sections; ++k)
            names.push_back((std::snprintf(label, 32, "Rail%d_%02d", side, k), label));
        // One post more than there are sections, since both ends of a side have one.
        for (int k = 0; k <= sections; ++k)
            names.push_back((std::snprintf(label, 32, "Post%d_%02d", side, k), label));
    }
    return names;
}

TEST(Footbridge, FlandersBridgePiecesInOrderAndTheSameOnEveryCall) {
    Node2D parent;
    const Vector2 center = Landscape::project(Landscape::crossing(0));
    // Two bridges with the same arguments, to be compared piece by piece below.
    Node2D* a = Bridge::populate(parent, center, Landscape::bridge_half_span(0), Landscape::HALF_DECK);
    Node2D* b = Bridge::populate(parent, center, Landscape::bridge_half_span(0), Landscape::HALF_DECK);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->get_name(), "TimberFootbridge");
    EXPECT_EQ(b->get_name(), "TimberFootbridge2");
    EXPECT_EQ(a->get_position(), center);
    EXPECT_TRUE(a->is_y_sort_enabled());
    const std::vector<std::string> names = expected_names(6);
    ASSERT_EQ(a->get_child_count(), int(names.size()));
    ASSERT_EQ(names.size(), 40u) << "shadow, deck and 38 rail and post pieces";
    const Texture2D* pieces = nullptr;
    for (int i = 0; i < a->get_child_count(); ++i) {
        auto* sa = dynamic_cast<Sprite2D*>(a->get_child(i));
        auto* sb = dynamic_cast<Sprite2D*>(b->get_child(i));
        ASSERT_NE(sa, nullptr);
        ASSERT_NE(sb, nullptr);
        EXPECT_EQ(sa->get_name(), names[size_t(i)]);
        // The shadow shares the river's level, −4, and the deck lies one above it. Rails and posts
        // stay at 0, where y-sorting orders them by their feet.
        EXPECT_EQ(sa->get_z_index(), i == 0 ? -4 : i == 1 ? -3 : 0) << names[size_t(i)];
        EXPECT_FALSE(sa->is_centered());
        EXPECT_EQ(sa->get_position(), sb->get_position());
        EXPECT_EQ(sa->get_offset(), sb->get_offset());
        EXPECT_TRUE(same_pixels(region_of(*sa), region_of(*sb))) << names[size_t(i)];
        // Compares texture addresses, not pixels: equal pictures in separate textures would not
        // batch.
        if (i >= 2) {
            // Rails and posts share one picture, so they batch.
            if (!pieces) pieces = sa->get_texture().get();
            EXPECT_EQ(sa->get_texture().get(), pieces) << names[size_t(i)];
        }
    }
    auto* deck = a->get_node_as<Sprite2D>("PlankedDeck");
    auto* shadow = a->get_node_as<Sprite2D>("BridgeContactShadow");
    EXPECT_EQ(region_of(*deck).get_size(), Vector2i(358, 220));
    EXPECT_EQ(region_of(*shadow).get_size(), Vector2i(358, 220));
    EXPECT_EQ(deck->get_position(), Vector2(0, 0));
    // Half of 358 × 220 with the sign turned, which puts the picture's middle on the bridge's
    // centre although the sprite is not centred.
    EXPECT_EQ(deck->get_offset(), Vector2(-179, -110)) << "the picture covers -m to +m";
    // A rail's foot is its segment's middle on the deck: Rail1_05 ends at u = 0 on the +v side.
    auto* rail = a->get_node_as<Sprite2D>("Rail1_05");
    const double r = Landscape::bridge_half_span(0) - 0.11, v = 0.92 - 0.048;
    // A side has 12 rail segments, each r / 6 long. Segment 5 runs from −r + 10r / 12 = −r / 6 to
    // 0, so its middle is −r / 12.
    const double mid = (-r + 2.0 * r * 5.0 / 12.0 + 0.0) / 2.0;
    // The projection gives x = 40 (u − v) and y = 20 (u + v).
    EXPECT_NEAR(rail->get_position().x, 40.0 * (mid - v), 1e-3);
    EXPECT_NEAR(rail->get_position().y, 20.0 * (mid + v), 1e-3);
    // The first post stands at u = -r on the -v side.
    auto* post = a->get_node_as<Sprite2D>("Post0_00");
    // On this side v is negative, so u − v becomes −r + v with the positive v from above.
    EXPECT_NEAR(post->get_position().x, 40.0 * (-r + v), 1e-3);
}

// Where the pixels of a colour lie in a picture (their mean x), and how many there are.
struct Spot {
    // Holds the sum of the x values while find() scans and becomes the mean at its end; stays 0
    // when nothing matched.
    double x = 0;
    int count = 0;
};
// Matches opaque pixels whose squared colour distance is below 1e-5. That forgives float rounding
// but not one step of an 8-bit channel, since (1/255)² is about 1.5e-5.
Spot find(const Image& img, const Color& c) {
    Spot s;
    for (int y = 0; y < img.get_height(); ++y)
        for (int x = 0; x < img.get_width(); ++x)
            if (img.get_pixel(x, y).a > 0.5f &&
                (img.get_pixel(x, y) - c).r * (img.get_pixel(x, y) - c).r +
                        (img.get_pixel(x, y) - c).g * (img.get_pixel(x, y) - c).g +
                        (img.get_pixel(x, y) - c).b * (img.get_pixel(x, y) - c).b <
                    1e-5f) {
                s.x += x;
                ++s.count;
            }
    if (s.count) s.x /= s.count;
    return s;
}

TEST(Footbridge, FacesTurnTowardTheViewerAndTheDeckIsPlanked) {
    Node2D parent;
    Node2D* bridge = Bridge::populate(parent, {}, Landscape::bridge_half_span(0), Landscape::HALF_DECK);
    ASSERT_NE(bridge, nullptr);
    // A post's end face (+u, shade) lies right of its side face (+v, rail colour).
    const Image post = region_of(*bridge->get_node_as<Sprite2D>("Post1_03"));
    // Screen x grows with u and shrinks with v, so the +u face must come out on the right of the
    // +v face.
    const Spot end = find(post, Color::html(Bridge::RAIL_SHADE)),
               side = find(post, Color::html(Bridge::RAIL));
    // A colour that is not found has a mean of 0, which would make the comparison below
    // meaningless.
    ASSERT_GT(end.count, 0);
    ASSERT_GT(side.count, 0);
    EXPECT_GT(end.x, side.x);
    // The deck shows plank colours and iron pegs, the shadow is translucent only.
    const Image deck = region_of(*bridge->get_node_as<Sprite2D>("PlankedDeck"));
    int planks = 0;
    for (const char* p : Bridge::PLANKS)
        planks += find(deck, Color::html(p)).count;
    EXPECT_GT(planks, 8000);
    EXPECT_GT(find(deck, Color::html(Bridge::IRON)).count, 40);
    const Image shadow = region_of(*bridge->get_node_as<Sprite2D>("BridgeContactShadow"));
    float darkest = 0.0f;
    for (int y = 0; y < shadow.get_height(); ++y)
        for (int x = 0; x < shadow.get_width(); ++x)
            darkest = std::max(darkest, shadow.get_pixel(x, y).a);
    // The highest alpha found is about 0.37, so no pixel of the shadow hides what lies beneath it.
    EXPECT_NEAR(darkest, 0.37f, 0.01f) << "the pier shadows are the darkest step";
}

TEST(Footbridge, ShortSpansKeepThreeSectionsAndBadSpansDrawNothing) {
    Node2D parent;
    // A half span this small would not fill three sections of ordinary length, yet three are still
    // built: 2 + 2 × (6 + 4) = 22 children.
    Node2D* tiny = Bridge::populate(parent, {}, 0.05, 0.3);
    ASSERT_NE(tiny, nullptr);
    const std::vector<std::string> names = expected_names(3);
    ASSERT_EQ(tiny->get_child_count(), int(names.size())) << "6 rail segments and 4 posts per side";
    for (int i = 0; i < tiny->get_child_count(); ++i)
        EXPECT_EQ(tiny->get_child(i)->get_name(), names[size_t(i)]);
    int planks = 0;
    const Image deck = region_of(*tiny->get_node_as<Sprite2D>("PlankedDeck"));
    for (const char* p : Bridge::PLANKS)
        planks += find(deck, Color::html(p)).count;
    EXPECT_GT(planks, 0) << "at least one plank";

    const int before = parent.get_child_count();
    LogCapture log;
    // Pairs of half span and half deck width: zero, negative, not a number and infinite, and last
    // 1e7, which is finite and positive but refused for its size. Each gives null, one warning and
    // no new child.
    const double bad[][2] = {{0.0, 0.92},          {-1.0, 0.92},    {2.9, 0.0},
                             {std::nan(""), 0.92}, {2.9, INFINITY}, {1e7, 0.92}};
    for (const auto& b : bad)
        EXPECT_EQ(Bridge::populate(parent, {}, b[0], b[1]), nullptr) << b[0] << " " << b[1];
    EXPECT_EQ(parent.get_child_count(), before);
    EXPECT_EQ(log.count(LogLevel::WARNING), 6u);
}

TEST(Footbridge, PixelsClipSilently) {
    // Covers pixels 10 to 13 both ways, and the image's own (0, 0) stands for (10, 10). Points are
    // given in the outer coordinates and pixels are read back in the image's.
    Bridge::Pixels p(Rect2i(10, 10, 4, 4));
    const Color red(1, 0, 0, 1);
    p.dot({9.4f, 12.0f}, red);   // rounds to 9: outside
    p.dot({13.5f, 11.0f}, red);  // halves away from zero: 14, outside
    p.dot({13.4f, 13.4f}, red);  // 13: the last pixel
    // Comparisons with NaN are false and converting it to an integer is undefined in C++, so it
    // needs a check of its own to be dropped.
    p.dot({NAN, 11.0f}, red);
    EXPECT_EQ(p.image.get_pixel(3, 3), red);
    int set = 0;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            set += p.image.get_pixel(x, y).a > 0.0f;
    EXPECT_EQ(set, 1);
    // Reaches far beyond the picture on all sides, so the fill must colour all 16 pixels and write
    // nothing outside them.
    const std::vector<Vector2> big = {{-100, -100}, {100, -100}, {100, 100}, {-100, 100}};
    p.fill(big, red);
    // Drawn after the fill and so over it: y = 11 is row 1 of the image, blue from edge to edge.
    p.line({-50, 11}, {50, 11}, Color(0, 0, 1, 1));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(p.image.get_pixel(x, y), y == 1 ? Color(0, 0, 1, 1) : red);
    EXPECT_EQ(p.image.get_size(), Vector2i(4, 4));
}

}  // namespace
