#pragma once
// Leaf loss of the artillery range's poplars. Each shell that bursts near a tree but outside its fall
// radius adds to the tree's accumulated loss (kept on the tree as "artillery_leaf_loss"); past two
// thresholds the tree turns thinned (bare branches with four leaf clusters left) and then bare (its
// stage kept as "artillery_leaf_stage", which the shattering reads). The thinned and bare pictures
// are painted once per tree variant from the intact picture: a branch skeleton in bark colours, the
// intact art's lower trunk blended in, and for the thinned stage a few clusters of the intact leaves
// copied back. The range owns one and every tree of a variant shares its pictures.
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/vector2.h"
#include "engine/render/image.h"
#include "engine/render/texture2d.h"

namespace qrv::flanders {

class HarvestTree;

class TreeArt {
  public:
    static constexpr const char* BARK_DARK = "#30251a";
    static constexpr const char* BARK_MID = "#503a25";
    static constexpr const char* BARK_LIT = "#876037";
    static constexpr const char* LOSS_META = "artillery_leaf_loss";
    static constexpr const char* STAGE_META = "artillery_leaf_stage";
    static constexpr int INTACT = 0;
    static constexpr int THINNED = 1;
    static constexpr int BARE = 2;
    static constexpr double THIN_LOSS = 0.19;
    static constexpr double BARE_LOSS = 0.76;
    static constexpr double SHIFT = 0.14;
    static constexpr double THRESHOLD = 0.2;
    static constexpr std::array<float, 3> SHADOW_ALPHA = {1.0f, 0.62f, 0.23f};
    static constexpr std::array<double, 3> CROWN_SWAY = {2.1, 1.35, 0.65};

    // One painted branch: points and the radius at each.
    struct Branch {
        std::vector<Vector2> points;
        std::vector<float> radii;
    };
    struct Cluster {
        Vector2 center;
        Vector2 radii;
    };

    // The intact picture of a variant (RGBA8); the range reads the vegetation's tree pictures.
    using Source = std::function<std::shared_ptr<const Image>(int variant)>;
    explicit TreeArt(Source intact = {});

    // A shell's exposure (0..1) of one tree; the salt varies the per-shell jitter.
    void damage(HarvestTree& tree, double exposure, int64_t salt);
    // The picture of a variant's stage (THINNED or BARE); null for another stage or without a source.
    TextureRef get_texture(int variant, int stage);

    // The tree's stored stage and loss (0 when absent).
    static int stage_of(const HarvestTree& tree);
    static double loss_of(const HarvestTree& tree);
    // The stage an accumulated loss gives.
    static int stage_for(double loss);
    // The loss one shell adds at this exposure to a tree at `position`.
    static double added_loss(Vector2 position, double exposure, int64_t salt);

    // Painting, public for the tests and the benchmark.
    static std::vector<Branch> skeleton(int variant);
    static std::array<Cluster, 4> clusters(int variant);
    static Image make_bare(const Image& intact, int variant);
    static void paint_branch(Image& canvas, const Branch& branch);
    static void keep_leaf_clusters(Image& painting, const Image& intact, int variant);

    // Variants painted so far.
    size_t painted_variants() const { return painted_.size(); }

  private:
    void paint_variant(int variant);

    Source intact_;
    std::map<std::pair<int, int>, TextureRef> textures_;
    std::map<int, bool> painted_;
};

}  // namespace qrv::flanders
