#pragma once
// The finished pictures of a game's model soldiers, in cells of a few shared pages. A soldier's
// view draws its figure; the atlas then runs the pixel-and-outline material over that picture once,
// into the soldier's cell, and the soldier shows its cell as a plain textured quad. Soldiers standing
// still so cost one quad each, and quads of one page batch into one draw call. The bakes of a frame
// are drawn together into each page (one target switch), just before the first view that may show
// them draws. A service of the game (of the tree, outside a game); it bakes only where a renderer
// draws the game, and soldiers without it show their own views through the material as before.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/rect2.h"
#include "engine/render/shader_material.h"
#include "engine/render/viewport_texture.h"

namespace qrv {
class Node;
class Renderer;
class SceneTree;
class Viewport;
}  // namespace qrv

namespace qrv::models {

class SoldierAtlas : public Object {
  public:
    // 132 cells of a usual soldier a page. Larger pages cost llvmpipe's threads more each time a
    // page is drawn into (a walk over all of its tiles), which outweighs the fewer draw calls.
    static constexpr int PAGE_SIDE = 1024;
    // Clear texels kept around every cell, so no outline or filter reads a neighbour's picture.
    static constexpr int GUTTER = 2;

    struct Page;
    // One soldier's place on a page; freed with the handle (which may outlive the atlas).
    class Cell {
      public:
        Cell() = default;
        Cell(Cell&& other) noexcept;
        Cell& operator=(Cell&& other) noexcept;
        Cell(const Cell&) = delete;
        Cell& operator=(const Cell&) = delete;
        ~Cell();
        bool is_valid() const { return page_ != nullptr; }
        // The page's texture; the cell's rectangle in its texels.
        std::shared_ptr<ViewportTexture> texture() const;
        Rect2i rect() const { return rect_; }
        void release();

      private:
        friend class SoldierAtlas;
        std::shared_ptr<Page> page_;
        size_t slot_ = 0;
        uint64_t generation_ = 0;
        Rect2i rect_;
    };

    SoldierAtlas() = default;
    ~SoldierAtlas() override;

    // The atlas of the node's game, drawing through the game's renderer; null where no renderer
    // draws the game (or the node is outside a tree).
    static SoldierAtlas* of(const Node& node);
    // The tree's atlas, drawing through `renderer` (for a renderer that is not a game's service).
    static SoldierAtlas& attach(SceneTree& tree, Renderer& renderer);

    // A cell of that size (invalid when it is larger than a page or the size is empty).
    [[nodiscard]] Cell allocate(Vector2i size);
    // Draws `source` through `material` into the cell before the next view that is not a soldier's
    // own view draws; a later request of the same cell replaces an earlier one. The material's blend
    // mode should be DISABLED: the bake writes every texel of the cell.
    void queue(const Cell& cell, std::shared_ptr<ViewportTexture> source, MaterialRef material);
    // Does the waiting bakes now (the renderer calls it through its view hook).
    void flush();

    size_t get_page_count() const { return pages_.size(); }
    size_t get_pending_count() const { return pending_.size(); }
    uint64_t get_bake_count() const { return bakes_; }

  private:
    struct Pending {
        std::shared_ptr<Page> page;
        size_t slot = 0;
        uint64_t generation = 0;
        Rect2i rect;
        std::shared_ptr<ViewportTexture> source;
        MaterialRef material;
    };
    void bind(Renderer& renderer);
    void on_view(Viewport& view);

    Renderer* renderer_ = nullptr;
    std::vector<std::shared_ptr<Page>> pages_;
    std::vector<Pending> pending_;
    uint64_t bakes_ = 0;
};

}  // namespace qrv::models
