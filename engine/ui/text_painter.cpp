/*
 * Lets the font lay a line out into a scratch draw list, then rebuilds its glyph quads, cut to the
 * clip rectangle if there is one. Both public functions go through shape and cut and differ only
 * in where the triangles end up. Runs are passed on in the order the font recorded them, which
 * keeps their layering.
 */
#include "engine/ui/text_painter.h"

#include <vector>

#include "engine/render/canvas_item.h"

namespace qrv {

namespace {

// Indices count from this run's own first point, so each entry can be submitted by itself.
struct Quads {
    TextureRef texture;
    std::vector<Vector2> points, uvs;
    std::vector<Color> colors;
    std::vector<int32_t> indices;
};

// Glyph quads of `scratch`, cut to `clip`; one entry per texture run.
std::vector<Quads> cut(const CanvasDrawList& scratch, const Rect2* clip) {
    std::vector<Quads> out;
    const auto& verts = scratch.vertices();
    for (const CanvasDrawList::Command& cmd : scratch.commands()) {
        if (cmd.multimesh || cmd.vertex_count < 4) continue;
        Quads q;
        q.texture = cmd.texture;
        // Relies on the font writing four vertices per glyph in sequence; the bound stops before a
        // group that is not complete.
        for (uint32_t v = cmd.first_vertex; v + 3 < cmd.first_vertex + cmd.vertex_count; v += 4) {
            // Glyph quads are axis-aligned: top-left, top-right, bottom-right, bottom-left.
            const CanvasVertex& a = verts[v];
            // Opposite corners are enough to recover both the rectangle and its texture area.
            const CanvasVertex& c = verts[v + 2];
            Rect2 r{{a.x, a.y}, {c.x - a.x, c.y - a.y}};
            Vector2 uv0{a.u, a.v}, uv1{c.u, c.v};
            if (clip) {
                const Rect2 k = r.intersection(*clip);
                // A glyph wholly outside the clip adds no vertices.
                if (!k.has_area()) continue;
                if (r.size.x > 0 && r.size.y > 0) {
                    // t0 and t1 say where the kept part begins and ends as fractions of the glyph.
                    // A glyph spanning x 10 to 20 with u from 0 to 0.5, clipped at x = 15, has
                    // t0.x = 0.5, so its u now starts at 0.25 and the picture is cut, not
                    // squeezed.
                    const Vector2 t0 = (k.position - r.position) / r.size,
                                  t1 = (k.end() - r.position) / r.size;
                    const Vector2 d = uv1 - uv0;
                    const Vector2 n0 = uv0 + d * t0, n1 = uv0 + d * t1;
                    uv0 = n0;
                    uv1 = n1;
                }
                r = k;
            }
            const int32_t base = int32_t(q.points.size());
            q.points.insert(q.points.end(),
                            {r.position, {r.end().x, r.position.y}, r.end(), {r.position.x, r.end().y}});
            q.uvs.insert(q.uvs.end(), {uv0, {uv1.x, uv0.y}, uv1, {uv0.x, uv1.y}});
            // The first vertex's color is used for the whole quad.
            const Color col{a.r, a.g, a.b, a.a};
            q.colors.insert(q.colors.end(), {col, col, col, col});
            q.indices.insert(q.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
        }
        // A run whose glyphs were all clipped away produces no draw call.
        if (!q.indices.empty()) out.push_back(std::move(q));
    }
    return out;
}

CanvasDrawList shape(const Font& font, Vector2 baseline, std::string_view text, int32_t size,
                     const Color& color, int32_t outline_size, const Color& outline_color) {
    CanvasDrawList scratch;
    font.draw_string(scratch, baseline, text, HorizontalAlignment::LEFT, -1.0f, size, color, outline_size,
                     outline_color);
    return scratch;
}

}  // namespace

void TextPainter::draw_line(CanvasItem& item, const Font& font, Vector2 baseline, std::string_view text,
                            int32_t size, const Color& color, int32_t outline_size,
                            const Color& outline_color, const Rect2* clip) {
    // With a non-finite baseline no glyph would have a usable position, so nothing is recorded.
    if (text.empty() || !baseline.is_finite()) return;
    const CanvasDrawList scratch = shape(font, baseline, text, size, color, outline_size, outline_color);
    for (const Quads& q : cut(scratch, clip))
        item.draw_triangles(q.points, q.uvs, q.colors, q.indices, q.texture);
}

void TextPainter::record_line(CanvasDrawList& list, const Font& font, Vector2 baseline, std::string_view text,
                              int32_t size, const Color& color, int32_t outline_size,
                              const Color& outline_color, const Rect2* clip) {
    if (text.empty() || !baseline.is_finite()) return;
    const CanvasDrawList scratch = shape(font, baseline, text, size, color, outline_size, outline_color);
    for (const Quads& q : cut(scratch, clip))
        list.add_triangles(q.texture, q.points, q.uvs, q.colors, q.indices);
}

}  // namespace qrv
