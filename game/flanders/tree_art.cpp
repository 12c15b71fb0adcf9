/*
 * A hit from `damage` adds to a tree's stored loss, and only a change of stage touches its
 * picture, sway and shadow. The loss and the stage live on the tree, while this object holds just
 * the textures, keyed by variant and stage. Textures are painted on the first request:
 * `get_texture` calls `paint_variant`, which builds the bare picture, stores it, then adds leaves
 * to the same image for the thinned one. The painting steps are static and work in the pixel
 * coordinates of the intact picture, with y growing downward.
 */
#include "game/flanders/tree_art.h"

#include <algorithm>
#include <cmath>

#include "engine/core/color.h"
#include "engine/core/stable_math.h"
#include "engine/render/image_texture.h"
#include "engine/render/shader_material.h"
#include "engine/render/sprite2d.h"
#include "game/flanders/harvest_tree.h"

namespace qrv::flanders {

namespace {

// Equal bounds become a plain step, which avoids dividing by zero.
double smoothstep(double a, double b, double x) {
    if (a == b) return x < a ? 0.0 : 1.0;
    const double t = std::clamp((x - a) / (b - a), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

bool lean(int variant) {
    return variant == 2;
}

struct Skeleton {
    Vector2 base, fork, upper, tip;
};

// Pixel positions of the trunk from foot to top. They fit the intact picture of the variant, so
// they must change together with the ellipses in `clusters` and the trunk rows in `make_bare`.
Skeleton points_of(int variant) {
    if (lean(variant)) return {{163, 260}, {160, 203}, {149, 161}, {153, 116}};
    return {{182, 274}, {180, 220}, {189, 168}, {185, 124}};
}

}  // namespace

TreeArt::TreeArt(Source intact) : intact_(std::move(intact)) {}

int TreeArt::stage_of(const HarvestTree& tree) {
    const Variant v = tree.get_meta(STAGE_META, Variant(int64_t(0)));
    const int64_t* i = v.get_if<int64_t>();
    // The clamp keeps a stray stored number usable as an index into `SHADOW_ALPHA` and
    // `CROWN_SWAY`.
    return i ? int(std::clamp<int64_t>(*i, INTACT, BARE)) : INTACT;
}

double TreeArt::loss_of(const HarvestTree& tree) {
    const Variant v = tree.get_meta(LOSS_META, Variant(0.0));
    const double* d = v.get_if<double>();
    return d && std::isfinite(*d) ? *d : 0.0;
}

int TreeArt::stage_for(double loss) {
    if (loss >= BARE_LOSS) return BARE;
    if (loss >= THIN_LOSS) return THINNED;
    return INTACT;
}

// The shift depends on position and salt, so neighbouring trees react differently to equal
// exposure. At exposure 0.5 a shell adds between 0.16 and 0.44; below 0.06 it can't add anything,
// because even the largest shift of 0.14 doesn't reach the threshold of 0.2. The result is never
// negative, so leaves don't grow back.
double TreeArt::added_loss(Vector2 position, double exposure, int64_t salt) {
    if (!std::isfinite(exposure)) return 0.0;
    // The stable sine: every peer must agree on the stage, web and desktop alike.
    const double shift =
        SHIFT * stable_sin(double(position.x) * 0.069 + double(position.y) * 0.081 + 1.33 * double(salt));
    return std::max(0.0, exposure + shift - THRESHOLD);
}

void TreeArt::damage(HarvestTree& tree, double exposure, int64_t salt) {
    const int before = stage_of(tree);
    if (before == BARE) return;
    const double loss = loss_of(tree) + added_loss(tree.get_position(), exposure, salt);
    // Stored before the stage is compared, so that weak hits add up: two hits of 0.1 leave the
    // tree intact at 0.1 and thin it at 0.2.
    tree.set_meta(LOSS_META, Variant(loss));
    const int stage = stage_for(loss);
    if (stage == before) return;
    tree.set_meta(STAGE_META, Variant(int64_t(stage)));
    if (Sprite2D* canopy = tree.get_canopy()) {
        // With no painted picture the canopy keeps its current texture, but the sway and the
        // shadow still follow the new stage.
        if (TextureRef picture = get_texture(tree.variant, stage)) canopy->set_texture(picture);
        if (auto* wind = dynamic_cast<ShaderMaterial*>(canopy->get_material().get()))
            wind->set_shader_parameter("crown_sway", CROWN_SWAY[size_t(stage)]);
    }
    if (auto* shadow = ObjectDB::get_as<Sprite2D>(tree.long_shadow)) {
        Color c = shadow->get_modulate();
        // Only the alpha is replaced, with an absolute value per stage, so the shadow keeps its
        // tint and repeated changes don't multiply.
        c.a = SHADOW_ALPHA[size_t(stage)];
        shadow->set_modulate(c);
    }
}

TextureRef TreeArt::get_texture(int variant, int stage) {
    if (stage != THINNED && stage != BARE) return nullptr;
    if (!painted_.count(variant)) paint_variant(variant);
    auto it = textures_.find({variant, stage});
    return it == textures_.end() ? nullptr : it->second;
}

void TreeArt::paint_variant(int variant) {
    // Marked before the source is asked, so a variant without a usable picture is tried once and
    // then keeps giving null. `painted_variants` counts such a variant too.
    painted_[variant] = true;
    std::shared_ptr<const Image> source = intact_ ? intact_(variant) : nullptr;
    if (!source || source->is_empty()) return;
    const Image intact = source->converted(Image::Format::RGBA8);
    Image painting = make_bare(intact, variant);
    // The bare picture keeps the painting as it is before the clusters go in.
    textures_[{variant, BARE}] = ImageTexture::create_from_image(painting);
    keep_leaf_clusters(painting, intact, variant);
    textures_[{variant, THINNED}] = ImageTexture::create_from_image(std::move(painting));
}

// The trunk comes first and the limbs hang on its fork and upper points; each twig starts at a
// point its limb passes through or inside the trunk's width. The order matters because
// `paint_branch` lets a later core cover earlier pixels. `side` mirrors the two top limbs for the
// leaning variant.
std::vector<TreeArt::Branch> TreeArt::skeleton(int variant) {
    const Skeleton s = points_of(variant);
    const float side = lean(variant) ? -1.0f : 1.0f;
    const Vector2 left{-24, -24}, right{18, -22};
    const Vector2 f = s.fork, u = s.upper;
    return {
        {{s.base, f, u, s.tip}, {6.4f, 5.0f, 3.4f, 1.0f}},
        {{f, f + left, f + Vector2(-46, -44), f + Vector2(-51, -57)}, {4.2f, 2.6f, 1.4f, 0.8f}},
        {{f + left, f + Vector2(-26, -50), f + Vector2(-38, -67)}, {2.4f, 1.5f, 0.7f}},
        {{f + Vector2(0, -13), f + right, f + Vector2(39, -50)}, {3.7f, 2.2f, 0.8f}},
        {{f + right, f + Vector2(30, -35), f + Vector2(43, -40)}, {2.1f, 1.3f, 0.7f}},
        {{u, u + Vector2(19 * side, -13), u + Vector2(29 * side, -42)}, {3.4f, 2.0f, 0.8f}},
        {{u, u + Vector2(-17 * side, -20), u + Vector2(-27 * side, -38)}, {2.7f, 1.7f, 0.8f}},
    };
}

std::array<TreeArt::Cluster, 4> TreeArt::clusters(int variant) {
    if (lean(variant))
        return {{{{131, 111}, {27, 29}}, {{182, 136}, {20, 29}}, {{117, 181}, {24, 25}}, {{155, 201}, {22, 15}}}};
    return {{{{197, 124}, {26, 28}}, {{164, 159}, {19, 22}}, {{208, 188}, {20, 28}}, {{151, 215}, {18, 16}}}};
}

void TreeArt::paint_branch(Image& canvas, const Branch& branch) {
    const Color mid = Color::html(BARK_MID), lit = Color::html(BARK_LIT), dark = Color::html(BARK_DARK);
    // Extra points or radii are ignored. Fewer than two pairs paint nothing, since the loop tests
    // `k + 1 < n` rather than subtracting from an unsigned zero.
    const size_t n = std::min(branch.points.size(), branch.radii.size());
    for (size_t k = 0; k + 1 < n; ++k) {
        const Vector2 a = branch.points[k], b = branch.points[k + 1];
        const double ra = branch.radii[k], rb = branch.radii[k + 1];
        // The box around the segment is widened by the larger radius plus one pixel, then clipped
        // to the canvas, so a branch may run past the border.
        const double grow = std::max(ra, rb) + 1.0;
        const int x0 = std::max(0, int(std::floor(std::min(a.x, b.x) - grow)));
        const int y0 = std::max(0, int(std::floor(std::min(a.y, b.y) - grow)));
        const int x1 = std::min(canvas.get_width() - 1, int(std::ceil(std::max(a.x, b.x) + grow)));
        const int y1 = std::min(canvas.get_height() - 1, int(std::ceil(std::max(a.y, b.y) + grow)));
        const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
        const double span = dx * dx + dy * dy;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const double cx = x + 0.5, cy = y + 0.5;
                // Position of the pixel centre's nearest point along the segment. Clamping it to
                // 0..1 gives round ends that cover the joints between segments, and a segment of
                // no length becomes a disc. Halfway from radius 6.4 to 5.0 the width is 5.7.
                double t = span > 0.0 ? ((cx - a.x) * dx + (cy - a.y) * dy) / span : 0.0;
                t = std::clamp(t, 0.0, 1.0);
                const double width = ra + (rb - ra) * t;
                const double ox = cx - (a.x + dx * t), oy = cy - (a.y + dy * t);
                const double distance = std::sqrt(ox * ox + oy * oy);
                if (!(width > 0.0) || distance > width) continue;
                const double edge = distance / width;
                // Lit from the left.
                Color shade = mid.lerp(lit, float(std::clamp(-ox / width + 0.12, 0.0, 0.85)));
                // Thin twigs get no dark rim, which would otherwise take up most of their few
                // pixels.
                if (edge > 0.74 && width >= 1.8) shade = shade.lerp(dark, 0.7f);
                // A fixed grain computed from the pixel's coordinates, so repainting gives the
                // same bark.
                if ((13 * x + 7 * y) % 19 < 5) shade = shade.darkened(0.1f);
                shade.a = 1.0f;
                // A branch's core paints over an earlier branch's edge.
                if (canvas.get_pixel(x, y).a <= 0.0f || edge < 0.6) canvas.set_pixel(x, y, shade);
            }
    }
}

Image TreeArt::make_bare(const Image& intact, int variant) {
    Image canvas(intact.get_width(), intact.get_height(), Image::Format::RGBA8);
    for (const Branch& b : skeleton(variant)) paint_branch(canvas, b);

    // The intact art's lower trunk, faded in toward the foot; foliage is skipped.
    const Skeleton s = points_of(variant);
    const Rect2i used = intact.get_used_rect();
    // First row where the intact trunk may show. The blend is 0 there and 1 four pixels above the
    // foot, which hides the seam: for the leaning variant it runs from row 226 to 256 and is 0.5
    // at row 241.
    const int from = lean(variant) ? 226 : 247;
    const int bottom = used.position.y + used.size.y;
    for (int y = std::max(from, used.position.y); y < bottom; ++y) {
        const double blend = smoothstep(from, double(s.base.y) - 4.0, double(y));
        for (int x = used.position.x; x < used.position.x + used.size.x; ++x) {
            const Color p = intact.get_pixel(x, y);
            // Bark is told from leaves by red clearly exceeding green: red 0.5 with green 0.4
            // passes, equal values don't.
            if (p.a < 0.5f || !(p.r > 1.08f * p.g)) continue;
            const Color painted = canvas.get_pixel(x, y);
            if (painted.a > 0.0f) {
                canvas.set_pixel(x, y, painted.lerp(p, float(blend)));
            } else if (blend > 0.2 && std::abs(x + 0.5 - double(s.base.x)) <= 5.0 + 12.0 * blend) {
                // Outside the painted trunk, intact bark is kept only near the foot, within 11
                // pixels of the base at blend 0.5 and 17 at full blend. Its alpha fades with the
                // blend, so the flare has no hard top.
                Color c = p;
                c.a *= float(blend);
                canvas.set_pixel(x, y, c);
            }
        }
    }
    return canvas;
}

void TreeArt::keep_leaf_clusters(Image& painting, const Image& intact, int variant) {
    const std::array<Cluster, 4> ellipses = clusters(variant);
    // Limited to the area both images share, so that sizes which differ can't lead to reads or
    // writes outside either one.
    const int w = std::min(painting.get_width(), intact.get_width());
    const int h = std::min(painting.get_height(), intact.get_height());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Color p = intact.get_pixel(x, y);
            // Only solid pixels at least about as green as red count as leaves, so bark inside an
            // ellipse isn't copied over the painted branches.
            if (p.a < 0.5f || !(p.g >= 0.97f * p.r)) continue;
            for (const Cluster& c : ellipses) {
                const double dx = (x - double(c.center.x)) / c.radii.x, dy = (y - double(c.center.y)) / c.radii.y;
                // A ragged ellipse.
                if (dx * dx + dy * dy + 0.15 * std::sin(12.0 * dx + 6.0 * dy) + 0.12 * std::cos(13.0 * dy) < 1.0) {
                    // The two waves shift the limit by at most 0.27, so a leaf pixel whose squared
                    // distance is below 0.73 is always kept and one at 1.27 or more never is.
                    painting.set_pixel(x, y, p);
                    break;
                }
            }
        }
}

}  // namespace qrv::flanders
