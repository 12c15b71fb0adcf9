// The range's code-painted art: the four craters, the leaf loss of shelled poplars and the pieces a
// shattered tree throws.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/core/random_number_generator.h"
#include "engine/render/image_texture.h"
#include "engine/render/polygon2d.h"
#include "engine/render/region_texture.h"
#include "engine/render/shader_material.h"
#include "engine/render/sprite2d.h"
#include "engine/render/viewport.h"
#include "engine/scene/game.h"
#include "game/flanders/crater_art.h"
#include "game/flanders/debris.h"
#include "game/flanders/foliage.h"
#include "game/flanders/harvest_tree.h"
#include "game/flanders/tree_art.h"
#include "game/rig/rig_pictures.h"
#include "game/shell/project_theme.h"

namespace {

using namespace qrv;
using namespace qrv::flanders;

// ---------------------------------------------------------------- craters

TEST(CraterArt, FourOvalPitsAlikeEveryTimeClearOutsideTheRimWaterOnlyInTheThird) {
    for (int k = 0; k < CraterArt::VARIANTS; ++k) {
        // Two separate calls are compared pixel for pixel, so any state carried from one painting
        // to the next would show up.
        const Image a = CraterArt::paint(k), b = CraterArt::paint(k);
        ASSERT_EQ(a.get_size(), CraterArt::SIZE);
        EXPECT_TRUE(a == b) << "variant " << k << " is painted from noise of its own, not a generator";
        int painted = 0;
        for (int y = 0; y < CraterArt::SIZE.y; ++y)
            for (int x = 0; x < CraterArt::SIZE.x; ++x) {
                // Pixel centres are measured from (53, 32) in units of a 48 by 27 oval, so 1.0
                // lies on that oval. Pixel (0, 32) comes out near 1.09 and may be painted; pixel
                // (0, 0) comes out near 1.60, past the 1.224 limit, and must be clear.
                const double px = (x + 0.5 - 53.0) / 48.0, py = (y + 0.5 - 32.0) / 27.0;
                const float alpha = a.get_pixel(x, y).a;
                if (alpha > 0.0f) ++painted;
                // The ragged outline and the rim noise reach at most 0.034 + 0.043 + 0.047 past 1.1.
                if (std::sqrt(px * px + py * py) > 1.1 + 0.124) { ASSERT_EQ(alpha, 0.0f) << k << " at " << x << "," << y; }
            }
        // Half of the 106 x 64 picture is 3392 pixels, and a pixel counts as soon as its alpha is
        // above zero.
        EXPECT_GT(painted, 106 * 64 / 2) << "the pit fills most of its picture";
        for (Vector2i corner : {Vector2i{0, 0}, Vector2i{105, 0}, Vector2i{0, 63}, Vector2i{105, 63}})
            EXPECT_EQ(a.get_pixel(corner.x, corner.y).a, 0.0f);
        // The pool's middle: blue-grey water in the flooded crater, dry brown earth elsewhere.
        const Color middle = a.get_pixel(54, 37);
        // Comparing two booleans tests both ways at once: the flooded variant must have more blue
        // than red here, and the others must not.
        EXPECT_EQ(middle.b > middle.r, k == CraterArt::FLOODED) << "variant " << k;
        // Lit from the upper left: the rim there is bright, the far (lower right) wall catches the light.
        EXPECT_GT(a.get_pixel(26, 16).r, a.get_pixel(80, 48).r) << k;
        // The two points mirror each other through the oval's centre, each about 0.45 of the way
        // out, so they differ in the side they lie on and not in depth. The flooded variant is
        // left out.
        if (k != CraterArt::FLOODED) { EXPECT_GT(a.get_pixel(68, 40).r, a.get_pixel(37, 23).r) << k; }
    }
}

TEST(CraterArt, TheVariantsAreRegionsOfOnePicture) {
    const auto variants = CraterArt::make_variants();
    const Texture2D* atlas = nullptr;
    for (int k = 0; k < CraterArt::VARIANTS; ++k) {
        // The cast gives null for a texture that is not a region, which the next line turns into a
        // failure before it is used.
        const auto* region = dynamic_cast<const RegionTexture*>(variants[size_t(k)].get());
        ASSERT_NE(region, nullptr);
        // The first variant's atlas becomes the reference that the later ones are compared with by
        // address.
        if (!atlas) atlas = region->get_atlas().get();
        EXPECT_EQ(region->get_atlas().get(), atlas) << "one picture, so the marks batch";
        // Painting is repeatable, so a fresh painting can stand as the expected content. A region
        // placed wrongly in the atlas would differ from it.
        EXPECT_TRUE(region->get_image() == CraterArt::paint(k)) << k;
    }
}

// ---------------------------------------------------------------- leaf loss

struct Belt {
    // Members are built in the order they are declared, and that order matters: the theme is
    // installed on a finished game, and the art's loader reaches the game through the captured
    // this. On the way out the art goes before the game.
    Game game{[] {
        GameOptions o;
        o.make_root = [] { return std::make_unique<Viewport>("root"); };
        return o;
    }()};
    qrv::shell::ProjectTheme& look = qrv::shell::ProjectTheme::install(game);
    Foliage* layer = nullptr;
    // The loader turns a variant number into that tree's picture by way of Foliage::TREES, and it
    // runs only when the art asks for one.
    TreeArt art{[this](int variant) { return rig::RigPictures::of(game).image(Foliage::TREES[size_t(variant)]); }};

    Belt() {
        layer = game.tree().get_root()->make_child<Foliage>();
        // This is set before any tree is added, as tree() casts what the layer returns to
        // HarvestTree and would give null for another type.
        layer->harvestable = true;
    }
    HarvestTree* tree(int variant, Vector2 at) {
        return dynamic_cast<HarvestTree*>(layer->_add_tree(variant, Foliage::_shadow_texture(), at, 0.7f));
    }
};

// A missing parameter, or one that is not a float, reads as -1. The comparison then fails with a
// visible value, for example -1 against the 2.1 expected of an intact tree.
double sway(const HarvestTree& t) {
    auto* m = dynamic_cast<ShaderMaterial*>(t.get_canopy()->get_material().get());
    const ShaderMaterial::Parameter* p = m->get_shader_parameter("crown_sway");
    const float* value = p ? std::get_if<float>(p) : nullptr;
    return value ? *value : -1.0;
}

float shadow_alpha(const HarvestTree& t) {
    // The tree holds its shadow as an object id, so it is looked up before its alpha can be read.
    return ObjectDB::get_as<Sprite2D>(t.long_shadow)->get_modulate().a;
}

TEST(TreeArt, ExposuresMoveATreeThroughItsStages) {
    Belt b;
    const Vector2 at{300.0f, 40.0f};
    // Salts whose jitter lifts and lowers this tree's exposure.
    int64_t lifting = 0, lowering = 0;
    // The jitter depends on both position and salt, so the search uses the very spot where the
    // trees will stand. It keeps the first salt whose loss at exposure 0.5 is above 0.4 and the
    // first whose loss is below 0.2: a loss of 0.42 shifts by 0.12 and counts as lifting. Zero
    // means not found, which is why the salts start at 1.
    for (int64_t s = 1; s < 100 && (!lifting || !lowering); ++s) {
        const double shift = TreeArt::added_loss(at, 0.5, s) - 0.3;
        if (shift > 0.1 && !lifting) lifting = s;
        if (shift < -0.1 && !lowering) lowering = s;
    }
    ASSERT_TRUE(lifting && lowering);
    struct Case {
        const char* what;
        std::vector<std::pair<double, int64_t>> shells;
        int stage;
    };
    // By the search above, a lifting shell at 0.5 is worth more than 0.4 of loss, so three of them
    // come to more than 1.2. The graze case tries both salts, to show that jitter cannot push a
    // graze over the threshold.
    const std::vector<Case> cases = {
        {"a graze at or below 0.06 never adds loss", {{0.06, lifting}, {0.05, lifting}, {0.06, lowering}}, 0},
        {"a middling shell thins the crown", {{0.5, lifting}}, 1},
        {"thinned shells add up to bare", {{0.5, lifting}, {0.5, lifting}, {0.5, lifting}}, 2},
        {"one full shell can go straight to bare", {{1.0, lifting}}, 2},
    };
    for (const Case& c : cases) {
        // Each case gets a new tree at the same spot, so loss starts from zero while the salts
        // keep their effect.
        HarvestTree* t = b.tree(2, at);
        double loss = 0.0;
        for (auto [exposure, salt] : c.shells) {
            b.art.damage(*t, exposure, salt);
            EXPECT_GE(TreeArt::loss_of(*t), loss) << c.what << ": loss never decreases";
            loss = TreeArt::loss_of(*t);
        }
        EXPECT_EQ(TreeArt::stage_of(*t), c.stage) << c.what;
        EXPECT_FLOAT_EQ(float(sway(*t)), float(TreeArt::CROWN_SWAY[size_t(c.stage)])) << c.what;
        EXPECT_FLOAT_EQ(shadow_alpha(*t), TreeArt::SHADOW_ALPHA[size_t(c.stage)]) << c.what;
        // Stage 0 is left out because the art has no picture of its own for an intact tree and
        // returns null.
        if (c.stage > 0) { EXPECT_EQ(t->get_canopy()->get_texture(), b.art.get_texture(2, c.stage)) << c.what; }
    }

    // A bare tree ignores further shells; a tree whose stage holds keeps its picture untouched.
    HarvestTree* bare = b.tree(3, at);
    // One full shell was already enough in the cases above, so the second lands on a bare tree,
    // and the third must leave the loss exactly as it was.
    b.art.damage(*bare, 1.0, lifting);
    b.art.damage(*bare, 1.0, lifting);
    ASSERT_EQ(TreeArt::stage_of(*bare), 2);
    const double bare_loss = TreeArt::loss_of(*bare);
    b.art.damage(*bare, 1.0, lifting);
    EXPECT_EQ(TreeArt::loss_of(*bare), bare_loss);
    HarvestTree* calm = b.tree(3, at);
    const TextureRef intact = calm->get_canopy()->get_texture();
    // This shell is above the graze limit but weak and jittered downwards, so the tree stays at
    // stage 0. Texture, shadow and sway must then all be as they were; the texture is compared as
    // the same object, not as equal pixels.
    b.art.damage(*calm, 0.3, lowering);
    EXPECT_EQ(TreeArt::stage_of(*calm), 0);
    EXPECT_EQ(calm->get_canopy()->get_texture(), intact);
    EXPECT_FLOAT_EQ(shadow_alpha(*calm), 1.0f);
    EXPECT_FLOAT_EQ(float(sway(*calm)), 2.1f);
    // The cases used variant 2 and the bare tree variant 3, so repeated shells must not raise the
    // count beyond two.
    EXPECT_EQ(b.art.painted_variants(), 2u) << "each variant's pictures are painted once";
}

TEST(TreeArt, TheBarePictureHoldsNoLeavesAndTheThinnedOneItsClusters) {
    Belt b;
    for (int variant : {2, 3}) {
        // The pictures are asked for directly, with no tree planted or damaged first.
        const auto bare = std::dynamic_pointer_cast<ImageTexture>(b.art.get_texture(variant, TreeArt::BARE));
        const auto thin = std::dynamic_pointer_cast<ImageTexture>(b.art.get_texture(variant, TreeArt::THINNED));
        ASSERT_TRUE(bare && thin) << variant;
        auto leaves = [](const Image& img) {
            int n = 0;
            for (int y = 0; y < img.get_height(); ++y)
                for (int x = 0; x < img.get_width(); ++x) {
                    const Color c = img.get_pixel(x, y);
                    // A pixel counts as leaf when it is at least half opaque and its green is no
                    // less than 0.97 of its red. Red 0.40 with green 0.39 passes, since the limit
                    // is 0.388; a brown with green 0.30 does not.
                    if (c.a >= 0.5f && c.g >= 0.97f * c.r) ++n;
                }
            return n;
        };
        EXPECT_EQ(leaves(bare->get_image()), 0) << "the bare picture is the copy from before the clusters";
        EXPECT_GT(leaves(thin->get_image()), 400) << variant;
        // The trunk's foot and the fork are bark in both.
        const TreeArt::Branch trunk = TreeArt::skeleton(variant).front();
        for (const Image* img : {&bare->get_image(), &thin->get_image()}) {
            // The skeleton's points are used directly as picture pixels, cut down to whole
            // numbers.
            const Vector2 fork = trunk.points[1];
            EXPECT_GT(img->get_pixel(int(fork.x), int(fork.y)).a, 0.5f) << variant;
        }
        EXPECT_EQ(b.art.get_texture(variant, TreeArt::INTACT), nullptr);
    }
}

// ---------------------------------------------------------------- shattered trees

// A generator `draws` draws further on from `seed`.
uint64_t advanced(uint64_t seed, int draws) {
    // The tests compare generator states, not drawn values, so one draw too many or too few is
    // noticed even if the pieces look right. Each expected draw is taken to advance the state as
    // one randi() does.
    RandomNumberGenerator r(seed);
    for (int i = 0; i < draws; ++i) (void)r.randi();
    return r.get_state();
}

TEST(Debris, PiecesByLeafStageAndTheGeneratorTreeAfterTree) {
    struct Case {
        int stage;
        int pieces;
        int crowns;
    };
    // Only the crowns go as the leaves do: 6 - 2, 5 - 1 and 4 - 0 all leave four other pieces.
    for (const Case& c : {Case{0, 6, 2}, Case{1, 5, 1}, Case{2, 4, 0}}) {
        // Each case needs a fresh world, because the piece and stump counts below are totals for
        // the whole Debris node.
        Belt b;
        auto* debris = b.game.tree().get_root()->make_child<Debris>();
        HarvestTree* first = b.tree(2, {0.0f, 0.0f});
        HarvestTree* second = b.tree(3, {60.0f, 20.0f});
        // Writing the stage straight into the tree's metadata skips the shelling. The second tree
        // has none set and breaks into the six pieces of an intact one.
        first->set_meta(TreeArt::STAGE_META, Variant(int64_t(c.stage)));
        // The id is taken while the tree is alive; once the tree is freed the pointer can no
        // longer be used to ask about it.
        const ObjectId gone = first->get_instance_id();
        RandomNumberGenerator random(77);
        // The blast lies to the left of both trees, which is why each piece checked below must
        // land to the right of where it started.
        debris->shatter(*first, {-90.0f, 10.0f}, random);
        debris->shatter(*second, {-90.0f, 10.0f}, random);
        // Seven draws a piece, one tree after the other.
        EXPECT_EQ(random.get_state(), advanced(77, 7 * (c.pieces + 6))) << c.stage;
        // The second tree adds its six pieces to the first tree's. At stage 1 that makes 11
        // pieces, and 7 x 11 = 77 draws.
        ASSERT_EQ(debris->get_pieces().size(), size_t(c.pieces + 6));
        int crowns = 0;
        // Pieces are stored in the order the trees were shattered, so the first c.pieces entries
        // belong to the first tree.
        for (int i = 0; i < c.pieces; ++i) {
            const Debris::Fragment& f = debris->get_pieces()[size_t(i)];
            crowns += f.kind == Debris::Piece::CROWN;
            EXPECT_GT(f.to.x, f.from.x) << "thrown away from the blast";
            EXPECT_GE(f.flight, 0.54);
            EXPECT_LE(f.flight, 1.1);
        }
        EXPECT_EQ(crowns, c.crowns) << c.stage;
        EXPECT_EQ(debris->get_stumps().size(), 2u);
        // The canopy is hidden at once, but the tree itself lives until the game's next step, so
        // reading it here is still valid.
        EXPECT_FALSE(first->get_canopy()->is_visible());
        b.game.iterate(1.0 / 60.0);
        EXPECT_EQ(ObjectDB::get_as<HarvestTree>(gone), nullptr) << "the tree itself is freed";

        // With the step above this makes 71 steps, about 1.18 s, just longer than the longest
        // allowed flight of 1.1 s.
        for (int i = 0; i < 70; ++i) b.game.iterate(1.0 / 60.0);
        EXPECT_TRUE(debris->get_airborne().empty());
        EXPECT_FALSE(debris->is_physics_processing()) << "nothing flies, nothing runs";
        for (const Debris::Fragment& f : debris->get_pieces()) {
            auto* root = ObjectDB::get_as<Node2D>(f.root);
            auto* art = ObjectDB::get_as<Node2D>(f.art);
            ASSERT_TRUE(root && art);
            // A piece is two nodes: the root must end at the target, and the art inside it must be
            // back at height 0 and z index 0.
            EXPECT_NEAR(root->get_position().distance_to(f.to), 0.0f, 0.01f) << "landed where aimed";
            EXPECT_NEAR(art->get_position().y, 0.0f, 0.01f);
            EXPECT_EQ(art->get_z_index(), 0);
            if (f.kind == Debris::Piece::CROWN) {
                EXPECT_EQ(art->get_node_as<Polygon2D>("Leaves")->get_color(), Color::html(Debris::LANDED_CROWN_TINT));
            }
        }
    }
}

TEST(Debris, ABlastAtTheFootThrowsInADrawnDirection) {
    Belt b;
    auto* debris = b.game.tree().get_root()->make_child<Debris>();
    HarvestTree* t = b.tree(2, {40.0f, 40.0f});
    RandomNumberGenerator random(5);
    // The blast is exactly at the tree's position, so the line between them has no length and
    // gives no direction.
    debris->shatter(*t, {40.0f, 40.0f}, random);
    EXPECT_EQ(random.get_state(), advanced(5, 1 + 7 * 6)) << "one draw for the direction first";
    for (const Debris::Fragment& f : debris->get_pieces()) {
        // Normalising that zero offset by division would yield values that are not finite, and
        // they would show here.
        ASSERT_TRUE(f.to.is_finite());
        // The direction is random, so only the distance can be checked: at least 29 x 0.64 =
        // 18.56, less 0.01 for rounding.
        EXPECT_GT(f.to.distance_to(f.from), 29.0f * 0.64f - 0.01f);
    }
}

}  // namespace
