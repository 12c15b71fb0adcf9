/*
 * Assembles the atlas pieces and the weapon in atlas space, without joint transforms, and enlarges
 * the result. `collect` gathers the pieces in tree order; `rest_pose` sorts them by depth and
 * looks up each output pixel in each piece. `sheet` needs neither and enlarges finished pictures
 * in one column. In both results only opaque pixels replace the flat ground colour.
 */
#include "tools/forge/rig_preview.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "game/rig/manual.h"

namespace qrv::forge {

namespace {

struct Piece {
    const Image* image;
    Rect2i region;
    Vector2 corner;
    int depth;
    bool mirrored;
    float turn;
    int order;
};

// Tree order of the pieces: a bone's child bones first, then its own pieces.
void collect(rig::Joint joint, const Image& atlas, const Image& weapon, std::vector<Piece>& out) {
    for (rig::Joint child : rig::ALL_JOINTS)
        if (rig::PARENTS[child] == joint) collect(child, atlas, weapon, out);
    if (joint == rig::WEAPON)
        out.push_back({&weapon, Rect2i(0, 0, weapon.get_width(), weapon.get_height()),
                       rig::Manual::WEAPON_CORNER, rig::Manual::WEAPON_DEPTH, false, 0, int(out.size())});
    for (const rig::ManualPart& p : rig::Manual::PARTS)
        if (p.bone == rig::JOINT_IDS[joint])
            out.push_back({&atlas,
                           Rect2i(int(p.region.position.x), int(p.region.position.y), int(p.region.size.x),
                                  int(p.region.size.y)),
                           p.corner, p.depth, p.mirrored, p.turn, int(out.size())});
}

}  // namespace

Image RigPreview::rest_pose(const Image& atlas, const Image& weapon, int scale) {
    std::vector<Piece> pieces;
    collect(rig::ROOT, atlas, weapon, pieces);
    // The sort has to be stable: pieces of equal depth keep the order in which `collect` met them.
    std::stable_sort(pieces.begin(), pieces.end(),
                     [](const Piece& a, const Piece& b) { return a.depth < b.depth; });
    // Atlas space x 0..64, y 136..188 covers the standing figure.
    const Vector2 view_origin{0, 136};
    const int w = 64, h = 52;
    Image out(w * scale, h * scale, Image::Format::RGBA8);
    out.fill(Color(0.55f, 0.6f, 0.5f, 1));
    for (const Piece& p : pieces) {
        Vector2 size(float(p.region.size.x), float(p.region.size.y));
        Vector2 centre = p.corner + size * 0.5f;
        // Negated because the pixel is carried back into the unturned piece, not the piece out
        // into the picture.
        float a = -p.turn * float(M_PI) / 180.0f;
        for (int y = 0; y < h * scale; ++y)
            for (int x = 0; x < w * scale; ++x) {
                // Sampling runs at the output's resolution: at scale 4, output column 0 reads
                // atlas x 0.125, so turned edges come out finer than one atlas pixel.
                Vector2 world =
                    view_origin + Vector2((float(x) + 0.5f) / float(scale), (float(y) + 0.5f) / float(scale));
                Vector2 q = (world - centre).rotated(a);
                // In a mirrored piece 10 wide, an offset of -4.5 from the centre reads texel 9
                // instead of texel 0.
                float u = p.mirrored ? size.x * 0.5f - q.x : q.x + size.x * 0.5f;
                float v = q.y + size.y * 0.5f;
                if (u < 0 || v < 0 || u >= size.x || v >= size.y) continue;
                Color c = p.image->get_pixel(p.region.position.x + int(u), p.region.position.y + int(v));
                if (c.a > 0.5f) out.set_pixel(x, y, c);
            }
    }
    return out;
}

Image RigPreview::sheet(const std::vector<Image>& pictures, int scale) {
    int w = 0, h = 0;
    for (const Image& p : pictures) {
        w = std::max(w, p.get_width());
        // Two empty rows follow every picture, the last included: two pictures 10 high need 24
        // rows, and the second starts at row 12.
        h += p.get_height() + 2;
    }
    Image out(w * scale, h * scale, Image::Format::RGBA8);
    out.fill(Color(0.55f, 0.6f, 0.5f, 1));
    int top = 0;
    for (const Image& p : pictures) {
        for (int y = 0; y < p.get_height() * scale; ++y)
            for (int x = 0; x < p.get_width() * scale; ++x) {
                // Integer division repeats each source pixel as a block of `scale` by `scale`.
                Color c = p.get_pixel(x / scale, y / scale);
                if (c.a > 0.5f) out.set_pixel(x, top * scale + y, c);
            }
        top += p.get_height() + 2;
    }
    return out;
}

}  // namespace qrv::forge
