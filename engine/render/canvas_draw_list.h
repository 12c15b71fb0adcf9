#pragma once
// What one canvas item draws, recorded once (when the item is marked for redraw) as triangles in
// the item's own space. Every shape becomes triangles here, so the per-frame work is only a
// transform of the vertices into canvas space. Consecutive shapes with one texture share one
// command.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/core/color.h"
#include "engine/core/rect2.h"
#include "engine/core/transform2d.h"
#include "engine/render/multi_mesh.h"
#include "engine/render/render_device.h"
#include "engine/render/texture2d.h"

namespace qrv {

class CanvasDrawList {
  public:
    enum class JointMode : uint8_t { SHARP, BEVEL, ROUND };
    enum class CapMode : uint8_t { NONE, BOX, ROUND };

    struct Command {
        TextureRef texture;
        Vector2i texture_size;  // at recording; a different size later means "record again"
        uint32_t first_vertex = 0;
        uint32_t vertex_count = 0;
        uint32_t first_index = 0;  // indices count from first_vertex
        uint32_t index_count = 0;
        std::shared_ptr<MultiMesh> multimesh;  // an instanced command has no vertices
        Transform2D multimesh_transform;       // the drawing transform when it was added
    };

    // Width of the soft edge that antialiased shapes get, in the item's units.
    static constexpr float FEATHER = 1.0f;
    // A sharp joint longer than this many widths is cut off like a bevel.
    static constexpr float MITER_LIMIT = 2.0f;

    // A run of commands culled on its own: a large item (a tile layer) split into pieces, so the
    // renderer batches only the pieces in view. Chunks follow each other in drawing order.
    struct Chunk {
        uint32_t first_command = 0;
        uint32_t command_count = 0;
        Rect2 bounds;  // in the item's space
    };

    void clear();
    bool empty() const { return commands_.empty(); }

    // What is recorded from here on goes into a new chunk (and a new command). Commands recorded
    // before the first call belong to no chunk; a list without chunks is culled as one.
    void begin_chunk();
    // Closes the open chunk; the item calls it when its recording ends.
    void end_chunks();
    const std::vector<Chunk>& chunks() const { return chunks_; }

    // Applies to everything recorded after it (local space of the item), until changed again.
    void set_transform(const Transform2D& t) { transform_ = t; }
    const Transform2D& get_transform() const { return transform_; }

    // Raw triangles. uvs and colors may be empty, hold one entry for all, or one per point;
    // indices may be empty (points taken three by three). Bad indices drop the whole call.
    void add_triangles(const TextureRef& texture, std::span<const Vector2> points,
                       std::span<const Vector2> uvs, std::span<const Color> colors,
                       std::span<const int32_t> indices);
    // A simple polygon (either winding, concave allowed), triangulated by ear clipping.
    // Fewer than 3 points or a self-crossing outline that cannot be cut draws nothing.
    void add_polygon(std::span<const Vector2> points, std::span<const Color> colors,
                     std::span<const Vector2> uvs = {}, const TextureRef& texture = nullptr);
    void add_rect(const Rect2& rect, const Color& color, bool filled = true, float width = -1.0f,
                  bool antialiased = false);
    // A negative dst size mirrors the picture inside the same rectangle; src is in texture pixels.
    // transpose swaps the texture's axes.
    void add_texture_rect_region(const TextureRef& texture, const Rect2& dst, const Rect2& src,
                                 const Color& modulate = {}, bool transpose = false);
    void add_texture(const TextureRef& texture, Vector2 position, const Color& modulate = {});
    // Widths of 0 or less draw one unit wide.
    void add_line(Vector2 from, Vector2 to, const Color& color, float width = -1.0f,
                  bool antialiased = false);
    void add_polyline(std::span<const Vector2> points, const Color& color, float width = -1.0f,
                      bool antialiased = false, JointMode joint = JointMode::SHARP,
                      CapMode begin = CapMode::NONE, CapMode end = CapMode::NONE, bool closed = false);
    void add_circle(Vector2 center, float radius, const Color& color, bool filled = true, float width = -1.0f,
                    bool antialiased = false);
    // From start_angle to end_angle (radians, clockwise on screen), point_count points.
    void add_arc(Vector2 center, float radius, float start_angle, float end_angle, int32_t point_count,
                 const Color& color, float width = -1.0f, bool antialiased = false);
    void add_multimesh(const std::shared_ptr<MultiMesh>& multimesh, const TextureRef& texture);

    const std::vector<Command>& commands() const { return commands_; }
    const std::vector<CanvasVertex>& vertices() const { return vertices_; }
    const std::vector<uint32_t>& indices() const { return indices_; }
    // Bounding box of everything drawn, in the item's space; empty when nothing is drawn.
    Rect2 get_bounds() const;

    // Points on a circle, for callers that build their own outlines.
    static int32_t circle_segments(float radius);
    // Ear clipping of a simple polygon; indices into points, empty when it cannot be cut.
    static std::vector<int32_t> triangulate(std::span<const Vector2> points);

  private:
    // Starts or continues a command on texture; returns the vertex index where new vertices go.
    uint32_t begin_shape(const TextureRef& texture);
    void push_vertex(Vector2 p, Vector2 uv, const Color& c);
    void push_triangle(uint32_t a, uint32_t b, uint32_t c);  // indices relative to the command
    void push_quad(Vector2 a, Vector2 b, Vector2 c, Vector2 d, const Color& ca, const Color& cb,
                   const Color& cc, const Color& cd);
    void push_segment(Vector2 a, Vector2 b, float half_width, const Color& color, bool antialiased);
    void push_fan(Vector2 center, float radius, float from, float to, int32_t steps, const Color& color);
    Rect2 bounds_of(size_t first_command, size_t command_count, bool& any) const;

    std::vector<Command> commands_;
    std::vector<Chunk> chunks_;
    bool chunk_open_ = false;
    bool split_ = false;  // the next shape starts a new command
    std::vector<CanvasVertex> vertices_;
    std::vector<uint32_t> indices_;
    Transform2D transform_;
};

}  // namespace qrv
