// The four Flanders tree pictures: each stands its trunk on the foot pixel; the poplars' trunks run
// through the skeleton points the leaf-loss art paints its bare branches on, their leaf clusters and
// the crown debris window are leaves; bark is reddish and leaves green, as the leaf-loss art tells them.
#include <gtest/gtest.h>

#include "tools/forge/flanders_tree_art.h"

namespace {

using namespace qrv;
using forge::FlandersTreeArt;

bool opaque(const Color& c) {
    return c.a > 0.99f;
}
bool reddish(const Color& c) {
    return opaque(c) && c.r > 1.08f * c.g;
}
bool greenish(const Color& c) {
    return opaque(c) && c.g >= 0.97f * c.r;
}

TEST(FlandersTreeArt, TrunksOnTheFootBarkAlongTheSkeletonLeavesInTheClusters) {
    for (int variant = 0; variant < 4; ++variant) {
        const Image tree = FlandersTreeArt::tree(variant);
        ASSERT_EQ(tree.get_size(), FlandersTreeArt::TREE_SIZE);
        const Vector2i foot = FlandersTreeArt::FOOT;
        EXPECT_TRUE(reddish(tree.get_pixel(foot.x, foot.y - 2))) << "trunk on the foot, variant " << variant;
        EXPECT_FALSE(opaque(tree.get_pixel(0, 0)));
        EXPECT_FALSE(opaque(tree.get_pixel(foot.x, foot.y + 10))) << "nothing below the foot";
        // Everything is opaque or clear: no soft edges.
        for (int y = 0; y < tree.get_height(); ++y)
            for (int x = 0; x < tree.get_width(); ++x) {
                const float a = tree.get_pixel(x, y).a;
                ASSERT_TRUE(a == 0.0f || a == 1.0f) << x << ", " << y;
            }
        if (variant < 2) {
            EXPECT_TRUE(greenish(tree.get_pixel(foot.x, foot.y - 160))) << "a willow's head";
            continue;
        }
        const bool lean = variant == 2;
        const Vector2i skeleton[] = {lean ? Vector2i(163, 260) : Vector2i(182, 274),
                                     lean ? Vector2i(160, 203) : Vector2i(180, 220)};
        for (Vector2i p : skeleton)
            EXPECT_TRUE(reddish(tree.get_pixel(p.x, p.y))) << variant << " at " << p.x << ", " << p.y;
        const Vector2i clusters[4] = {
            lean ? Vector2i(131, 111) : Vector2i(197, 124), lean ? Vector2i(182, 136) : Vector2i(164, 159),
            lean ? Vector2i(117, 181) : Vector2i(208, 188), lean ? Vector2i(155, 201) : Vector2i(151, 215)};
        for (Vector2i c : clusters)
            EXPECT_TRUE(greenish(tree.get_pixel(c.x, c.y))) << variant << " cluster " << c.x << ", " << c.y;
        // The crown debris window: mostly leaves.
        int leaves = 0, total = 0;
        for (int y = 120; y < 178; ++y)
            for (int x = 111; x < 170; ++x) {
                ++total;
                leaves += greenish(tree.get_pixel(x, y));
            }
        EXPECT_GT(leaves, total / 2) << variant;
    }
}

}  // namespace
