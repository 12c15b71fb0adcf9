/*
 * Draws canvas passes on the CPU: each pass chooses a destination image, and its batches' indexed
 * triangles are filled pixel by pixel with interpolated colour and nearest texels. Pictures drawn
 * to a viewport target stay in targets_ under the target's rid, where later passes can sample them
 * as textures and read_target can copy them out. A pass that samples another target therefore has
 * to run after the pass that fills it.
 */
#include "tools/forge/soft_render_device.h"

#include <algorithm>
#include <cmath>

#include "engine/render/image_texture.h"

namespace qrv::forge {

Image SoftRenderDevice::read_target(const ViewportTexture& target) {
    auto it = targets_.find(target.rid());
    return it == targets_.end() ? Image() : it->second;
}

// Null means there is no picture to sample, and the triangle is then drawn in its vertex colours
// alone. Kinds other than IMAGE are looked up by rid among the targets drawn so far.
const Image* SoftRenderDevice::image_of(const Texture2D* texture) const {
    if (!texture) return nullptr;
    if (texture->kind() == Texture2D::Kind::IMAGE) {
        const auto* image = dynamic_cast<const ImageTexture*>(texture);
        return image ? &image->get_image() : nullptr;
    }
    auto it = targets_.find(texture->rid());
    return it == targets_.end() ? nullptr : &it->second;
}

void SoftRenderDevice::execute_pass(const CanvasPass& pass) {
    Image& out = pass.target ? targets_[pass.target->rid()] : screen_;
    if (out.get_width() != pass.size.x || out.get_height() != pass.size.y || out.get_format() != Image::Format::RGBA8)
        out = Image(std::max(pass.size.x, 1), std::max(pass.size.y, 1), Image::Format::RGBA8);
    // Without a clear, the target keeps what earlier passes drew, as long as its size and format
    // still match.
    if (pass.clear) out.fill(pass.clear_color);
    for (const DrawBatch& batch : pass.batches) {
        if (batch.is_instanced() || batch.state.stencil != StencilOp::NONE || !batch.state.color_write ||
            batch.state.blend != BlendMode::MIX || batch.state.transform >= pass.transforms.size())
            continue;
        const Transform2D& to_pixels = pass.transforms[batch.state.transform];
        // A trailing one or two indices make no triangle: with 7 indices, i takes 0 and 3 and the
        // last index is dropped.
        for (uint32_t i = 0; i + 2 < batch.index_count; i += 3) {
            const CanvasVertex* v[3];
            bool ok = true;
            for (int k = 0; k < 3; ++k) {
                const uint32_t index = pass.indices[batch.first_index + i + uint32_t(k)];
                ok = ok && index < pass.vertices.size();
                v[k] = ok ? &pass.vertices[index] : nullptr;
            }
            if (ok) draw_triangle(out, v, to_pixels, batch.texture);
        }
    }
}

void SoftRenderDevice::draw_triangle(Image& out, const CanvasVertex* v[3], const Transform2D& to_pixels,
                                     const Texture2D* texture) {
    Vector2 p[3];
    for (int k = 0; k < 3; ++k)
        p[k] = to_pixels.xform(Vector2(v[k]->x, v[k]->y));
    // Twice the signed area. Dividing by it cancels its sign in the weights, so triangles of
    // either winding are filled.
    const float area = (p[1] - p[0]).cross(p[2] - p[0]);
    if (std::fabs(area) < 1e-9f) return;
    const Image* image = image_of(texture);
    const int x0 = std::max(0, int(std::floor(std::min({p[0].x, p[1].x, p[2].x}))));
    const int x1 = std::min(out.get_width() - 1, int(std::ceil(std::max({p[0].x, p[1].x, p[2].x}))));
    const int y0 = std::max(0, int(std::floor(std::min({p[0].y, p[1].y, p[2].y}))));
    const int y1 = std::min(out.get_height() - 1, int(std::ceil(std::max({p[0].y, p[1].y, p[2].y}))));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const Vector2 c(float(x) + 0.5f, float(y) + 0.5f);
            // Barycentric weights of the pixel centre; a centre on an edge counts for one side only.
            const float w0 = (p[2] - p[1]).cross(c - p[1]) / area;
            const float w1 = (p[0] - p[2]).cross(c - p[2]) / area;
            const float w2 = 1.0f - w0 - w1;
            if (w0 < 0 || w1 < 0 || w2 < 0 || (w0 == 0 && w1 == 0)) continue;
            Color col(v[0]->r * w0 + v[1]->r * w1 + v[2]->r * w2, v[0]->g * w0 + v[1]->g * w1 + v[2]->g * w2,
                      v[0]->b * w0 + v[1]->b * w1 + v[2]->b * w2, v[0]->a * w0 + v[1]->a * w1 + v[2]->a * w2);
            if (image && image->get_width() > 0) {
                const float u = v[0]->u * w0 + v[1]->u * w1 + v[2]->u * w2;
                const float t = v[0]->v * w0 + v[1]->v * w1 + v[2]->v * w2;
                // A coordinate of exactly 1 would land past the last texel: with width 16, 16 is
                // clamped to 15.
                const int tx = std::clamp(int(std::floor(u * float(image->get_width()))), 0, image->get_width() - 1);
                const int ty = std::clamp(int(std::floor(t * float(image->get_height()))), 0, image->get_height() - 1);
                const Color s = image->get_pixel(tx, ty);
                col = Color(col.r * s.r, col.g * s.g, col.b * s.b, col.a * s.a);
            }
            if (col.a <= 0.0f) continue;
            const Color d = out.get_pixel(x, y);
            // Straight alpha: the blended colour is divided by the result's alpha. Source and
            // destination both at 0.5 give 0.75, with weights 2/3 and 1/3.
            const float a = col.a + d.a * (1.0f - col.a);
            auto mix = [&](float s, float dd) { return a > 0 ? (s * col.a + dd * d.a * (1.0f - col.a)) / a : 0.0f; };
            out.set_pixel(x, y, Color(mix(col.r, d.r), mix(col.g, d.g), mix(col.b, d.b), a));
        }
}

}  // namespace qrv::forge
