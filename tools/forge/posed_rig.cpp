/*
 * Draws a posed and dressed figure by looking up every output pixel in every piece. `collect`
 * walks the joint tree from the root and gathers borrowed image pointers, each with a transform
 * from its texels to its bone; `draw` sorts them by depth and paints them in that order, so a
 * later piece covers an earlier one. The images named by the dress and the extras must stay alive
 * until `draw` returns.
 */
#include "tools/forge/posed_rig.h"

#include <algorithm>
#include <cmath>

#include "game/rig/manual.h"
#include "game/rig/prone_mg_art.h"
#include "game/rig/rig.h"

namespace qrv::forge {

namespace {

constexpr float DEG = 3.14159265358979323846f / 180.0f;

struct Piece {
    const Image* image;
    Rect2i region;
    rig::Joint joint;
    Transform2D local;  // texel space (from the region's top-left) to bone space
    int depth;
    int order;
};

// A centred piece as the atlas dresses it: its unturned top-left on `corner - pivot`, flipped in
// place when mirrored, turned about its centre.
Transform2D centred(Vector2 size, Vector2 place, float turn, bool mirrored) {
    // Mirrored, texel x runs backwards: in a piece 10 wide, texel 0 lands at +5 and texel 10 at -5
    // from the centre, so the piece covers the same box either way.
    Transform2D texel = mirrored ? Transform2D({-1, 0}, {0, 1}, {size.x * 0.5f, -size.y * 0.5f})
                                 : Transform2D::translation(-size * 0.5f);
    return Transform2D(turn * DEG, place) * texel;
}

void collect(rig::Joint joint, const PosedRig::Dress& d, const std::vector<PosedRig::Extra>& extras,
             std::vector<Piece>& out) {
    using namespace rig;
    // Children go in before the joint's own pieces and the sort is stable, so at equal depth a
    // parent is painted over its children.
    for (Joint child : ALL_JOINTS)
        if (PARENTS[child] == joint) collect(child, d, extras, out);
    const Vector2 pivot = Manual::PIVOTS[joint];
    auto add = [&](const Image* img, Rect2i region, Transform2D local, int depth) {
        out.push_back({img, region, joint, local, depth, int(out.size())});
    };
    if (joint == WEAPON && d.weapon)
        add(d.weapon, Rect2i(0, 0, d.weapon->get_width(), d.weapon->get_height()),
            Transform2D::translation(Manual::RIFLE_GRIP - d.weapon_grip), Manual::WEAPON_DEPTH);
    if (!d.bare[joint] && d.atlas) {
        int nth = 0;
        for (const ManualPart& p : Manual::PARTS) {
            if (p.bone != JOINT_IDS[joint]) continue;
            // `nth` advances only on the far forearm, so `glove` marks that bone's second entry in
            // PARTS; reordering the table would give the new depth to another piece.
            const bool glove = joint == REAR_FOREARM && nth++ == 1;
            Vector2 size = p.region.size;
            Rect2i region(int(p.region.position.x), int(p.region.position.y), int(size.x), int(size.y));
            int depth = p.depth;
            if (joint == SPINE) {
                if (d.prone_torso) continue;
                // Both sizes lose four rows, so the cut comes off the bottom: the centre rises by
                // two and an unturned piece keeps its top edge at `corner`.
                if (d.fitted) size.y -= 4, region.size.y -= 4;
            }
            if (glove && d.fitted) depth = 4;
            if (joint == REAR_FOREARM && d.whole_far_forearm) continue;
            add(d.atlas, region, centred(size, p.corner + size * 0.5f - pivot, p.turn, p.mirrored), depth);
        }
    }
    // This piece and the whole forearm below are added without asking `bare`, which hides only the
    // pieces of the table.
    if (joint == SPINE && d.prone_torso)
        add(d.prone_torso, Rect2i(0, 0, d.prone_torso->get_width(), d.prone_torso->get_height()),
            Transform2D(Manual::PRONE_TORSO_TURN * DEG, Manual::PRONE_TORSO_CORNER),
            Manual::PRONE_TORSO_DEPTH);
    if (joint == REAR_FOREARM && d.whole_far_forearm && d.atlas) {
        const Rect2 r = ProneMGArt::FOREARM_REGION;
        add(d.atlas, Rect2i(int(r.position.x), int(r.position.y), int(r.size.x), int(r.size.y)),
            Transform2D::translation(ProneMGArt::FOREARM_CORNER), ProneMGArt::FOREARM_DEPTH);
    }
    for (const PosedRig::Extra& e : extras)
        if (e.joint == joint && e.image)
            add(e.image, Rect2i(0, 0, e.image->get_width(), e.image->get_height()), e.local, e.depth);
}

}  // namespace

rig::PerJoint<Vector2> PosedRig::atlas_rest() {
    return rig::Rig::offsets_of(rig::Manual::pivots(rig::ORIGIN));
}

Image PosedRig::draw(const rig::PerJoint<Transform2D>& pose, const Dress& dress,
                     const std::vector<Extra>& extras, Vector2 origin, Vector2i size) {
    std::vector<Piece> pieces;
    collect(rig::ROOT, dress, extras, pieces);
    std::stable_sort(pieces.begin(), pieces.end(),
                     [](const Piece& a, const Piece& b) { return a.depth < b.depth; });
    Image out(size.x, size.y, Image::Format::RGBA8);
    for (const Piece& p : pieces) {
        // Inverted so that each output pixel finds its texel; placing texels forward would leave
        // holes in a turned piece.
        const Transform2D to_texel =
            (Transform2D::translation(origin) * pose[p.joint] * p.local).affine_inverse();
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x) {
                Vector2 t = to_texel.xform(Vector2(float(x) + 0.5f, float(y) + 0.5f));
                // Tested before the cast, since int(-0.5) is 0 and would smear the first column
                // outward.
                if (t.x < 0 || t.y < 0 || t.x >= float(p.region.size.x) || t.y >= float(p.region.size.y))
                    continue;
                Color c = p.image->get_pixel(p.region.position.x + int(t.x), p.region.position.y + int(t.y));
                if (c.a > 0.5f) out.set_pixel(x, y, c);
            }
    }
    return out;
}

}  // namespace qrv::forge
