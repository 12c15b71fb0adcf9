#pragma once
// Shattered trees of the artillery range. A shell inside a tree's fall radius replaces the tree
// with a splintered stump and throws four to six pieces of it (logs, branches and, while it still
// has leaves, clumps of crown) in arcs away from the blast; they tumble, land and stay on the ground
// for the life of the scene. One depth-sorted node holds them all; its physics step runs only while
// pieces are in the air. Every draw comes from the range's generator in a fixed order, so peers that
// strike the same trees in the same order stay in step.
#include <memory>
#include <vector>

#include "engine/core/object_db.h"
#include "engine/render/node2d.h"
#include "engine/render/texture2d.h"

namespace qrv {
class RandomNumberGenerator;
}

namespace qrv::flanders {

class HarvestTree;

class Debris : public Node2D {
  public:
    static constexpr const char* BARK = "#4c3a27";
    static constexpr const char* HEARTWOOD = "#b58352";
    static constexpr const char* CROWN_TINT = "#9f9d69";
    static constexpr const char* LANDED_CROWN_TINT = "#aa9474";
    static constexpr int MAX_PIECES = 6;
    static constexpr int LOGS = 2;
    static constexpr int FIRST_CROWN = 4;
    static constexpr int FLYING_DEPTH = 3;
    static constexpr float CONTACT_SHADOW_KEPT = 0.6f;

    enum class Piece { LOG, BRANCH, CROWN };

    // One flying piece.
    struct Fragment {
        ObjectId root;    // at the piece's ground position, holding its shadow and art
        ObjectId art;     // the drawn piece, raised above the root
        ObjectId shadow;  // a flat polygon on the root
        Piece kind = Piece::LOG;
        Vector2 from, to;
        double flight = 1.0;
        double height = 0.0;
        double start_height = 0.0;
        double turn = 0.0;
        double age = 0.0;
    };

    Debris();
    std::string_view get_class() const override { return "Debris"; }

    // Replaces `tree` (which is freed) with its stump and pieces thrown from a blast at `origin`.
    void shatter(HarvestTree& tree, Vector2 origin, RandomNumberGenerator& random);

    // The kind of piece i of a tree at leaf stage `stage` (pieces: 6 − stage).
    static Piece piece_kind(int index);
    static int piece_count(int stage);

    const std::vector<Fragment>& get_airborne() const { return airborne_; }
    // Every piece thrown so far, landed or flying, in throw order.
    const std::vector<Fragment>& get_pieces() const { return pieces_; }
    // The stumps left, in shatter order.
    const std::vector<ObjectId>& get_stumps() const { return stumps_; }

    // The vegetation's tree pictures, by variant, for the crown pieces (set by the range).
    std::vector<TextureRef> tree_pictures;

  protected:
    void _physics_process(double delta) override;

  private:
    std::unique_ptr<Node2D> make_art(Piece kind, int index, int variant);

    std::vector<Fragment> airborne_;
    std::vector<Fragment> pieces_;
    std::vector<ObjectId> stumps_;
};

}  // namespace qrv::flanders
