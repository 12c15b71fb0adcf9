/*
 * Packs many baked soldier figures into a few shared page textures. A soldier obtains a Cell from
 * allocate and hands its source and material to queue; the bakes wait until the renderer is about
 * to draw a view that shows them, or until the frame ends, and flush then draws them with one pass
 * per page. The Cell owns its slot and frees it when destroyed. Slot generations link the two
 * halves: a queued bake whose cell has since been released no longer matches and is dropped.
 */
#include "game/models/soldier_atlas.h"

#include <algorithm>

#include "engine/render/renderer.h"
#include "engine/render/sub_viewport.h"
#include "engine/render/viewport.h"
#include "engine/scene/game.h"
#include "engine/scene/node.h"
#include "engine/scene/scene_tree.h"
#include "game/models/live_soldier.h"

namespace qrv::models {

// A page: its texture, and its cells in rows ("shelves") of about one height. A freed cell is
// reused by a later one of about its size.
struct SoldierAtlas::Page {
    struct Slot {
        Rect2i area;  // with the gutter
        bool used = false;
        // Raised both when the slot is taken and when it is released, so a number remembered by a
        // cell or a queued bake matches only during that one use.
        uint64_t generation = 0;
    };
    struct Shelf {
        int y = 0, height = 0, next_x = 0;
    };
    std::shared_ptr<ViewportTexture> texture = [] {
        auto t = std::make_shared<ViewportTexture>();
        t->set_buffer_size({PAGE_SIDE, PAGE_SIDE});
        return t;
    }();
    std::vector<Slot> slots;
    std::vector<Shelf> shelves;

    // Room wasted per cell is kept to about a quarter of its side.
    static bool fits(Vector2i room, Vector2i need) {
        // For a side of 100 the room may measure 100 to 129; the extra 4 gives very small cells
        // some slack.
        return room.x >= need.x && room.y >= need.y && room.x <= need.x + need.x / 4 + 4 &&
               room.y <= need.y + need.y / 4 + 4;
    }

    // Tries a freed slot, then the end of an existing shelf, then a new shelf below the last.
    // Returns an index, not a pointer, because the slot vector may move as it grows.
    std::optional<size_t> take(Vector2i need) {
        for (size_t i = 0; i < slots.size(); ++i)
            if (!slots[i].used && fits(slots[i].area.size, need)) return use(i);
        for (Shelf& shelf : shelves) {
            if (!fits({need.x, shelf.height}, need) || shelf.next_x + need.x > PAGE_SIDE) continue;
            // The slot takes the full shelf height, not just the height asked for, so a later and
            // slightly taller cell can reuse it.
            slots.push_back({{{shelf.next_x, shelf.y}, {need.x, shelf.height}}});
            shelf.next_x += need.x;
            return use(slots.size() - 1);
        }
        const int y = shelves.empty() ? 0 : shelves.back().y + shelves.back().height;
        // No height left for another shelf; allocate moves on to the next page.
        if (y + need.y > PAGE_SIDE) return std::nullopt;
        shelves.push_back({y, need.y, need.x});
        slots.push_back({{{0, y}, need}});
        return use(slots.size() - 1);
    }

    size_t use(size_t i) {
        slots[i].used = true;
        ++slots[i].generation;
        return i;
    }
};

SoldierAtlas::Cell::Cell(Cell&& other) noexcept { *this = std::move(other); }

// Gives up the slot held so far before taking over the other one. The source must end up without a
// page, or both cells would free the same slot.
SoldierAtlas::Cell& SoldierAtlas::Cell::operator=(Cell&& other) noexcept {
    if (this == &other) return *this;
    release();
    page_ = std::move(other.page_);
    slot_ = other.slot_;
    generation_ = other.generation_;
    rect_ = other.rect_;
    other.page_.reset();
    return *this;
}

SoldierAtlas::Cell::~Cell() { release(); }

std::shared_ptr<ViewportTexture> SoldierAtlas::Cell::texture() const { return page_ ? page_->texture : nullptr; }

void SoldierAtlas::Cell::release() {
    if (!page_) return;
    Page::Slot& slot = page_->slots[slot_];
    // Raising the generation here also cancels a bake still waiting for this slot.
    if (slot.generation == generation_) {
        slot.used = false;
        ++slot.generation;
    }
    page_.reset();
}

SoldierAtlas::~SoldierAtlas() = default;

SoldierAtlas* SoldierAtlas::of(const Node& node) {
    SceneTree* tree = node.get_tree();
    if (!tree) return nullptr;
    if (SoldierAtlas* atlas = tree->find_owned<SoldierAtlas>(); atlas && atlas->renderer_) return atlas;
    Renderer* renderer = Renderer::of(&node);
    if (!renderer) return nullptr;
    return &attach(*tree, *renderer);
}

SoldierAtlas& SoldierAtlas::attach(SceneTree& tree, Renderer& renderer) {
    SoldierAtlas& atlas = tree.owned<SoldierAtlas>();
    // Binding again to the same renderer would connect the handlers twice and flush twice.
    if (atlas.renderer_ != &renderer) atlas.bind(renderer);
    return atlas;
}

void SoldierAtlas::bind(Renderer& renderer) {
    renderer_ = &renderer;
    // Handlers end with this atlas; a renderer freed first takes its signals with it.
    renderer.view_pre_draw.connect(this, [this](Viewport& view) { on_view(view); });
    renderer.frame_post_draw.connect(this, [this] { flush(); });
}

SoldierAtlas::Cell SoldierAtlas::allocate(Vector2i size) {
    Cell cell;
    if (size.x <= 0 || size.y <= 0) return cell;
    const Vector2i need{size.x + 2 * GUTTER, size.y + 2 * GUTTER};
    // Such a cell could never be placed. Rejecting it here also guarantees that the loop below
    // ends, since an empty page takes whatever passes this test.
    if (need.x > PAGE_SIDE || need.y > PAGE_SIDE) return cell;
    for (size_t p = 0;; ++p) {
        if (p == pages_.size()) pages_.push_back(std::make_shared<Page>());
        if (const std::optional<size_t> slot = pages_[p]->take(need)) {
            cell.page_ = pages_[p];
            cell.slot_ = *slot;
            cell.generation_ = pages_[p]->slots[*slot].generation;
            // The cell shows only the requested size inside the gutter, even when a reused slot is
            // somewhat larger.
            cell.rect_ = {pages_[p]->slots[*slot].area.position + Vector2i{GUTTER, GUTTER}, size};
            return cell;
        }
    }
}

void SoldierAtlas::queue(const Cell& cell, std::shared_ptr<ViewportTexture> source, MaterialRef material) {
    if (!cell.is_valid() || !material) return;
    // The newest request for a slot replaces the waiting one, so a soldier posed twice before a
    // flush is baked once, with its last picture.
    for (Pending& p : pending_)
        if (p.page == cell.page_ && p.slot == cell.slot_) {
            p = {cell.page_, cell.slot_, cell.generation_, cell.rect_, std::move(source), std::move(material)};
            return;
        }
    pending_.push_back({cell.page_, cell.slot_, cell.generation_, cell.rect_, std::move(source), std::move(material)});
}

void SoldierAtlas::on_view(Viewport& view) {
    if (pending_.empty()) return;
    // A soldier's own view only draws its figure: bakes wait for the views that show them.
    if (auto* soldier = dynamic_cast<live_soldier*>(view.get_parent()); soldier && static_cast<Viewport*>(soldier->render_view) == &view)
        return;
    flush();
}

void SoldierAtlas::flush() {
    if (pending_.empty() || !renderer_) return;
    // Taken out of the member first; this local list also keeps the sources and materials alive
    // while the pass uses raw pointers to them.
    std::vector<Pending> work = std::move(pending_);
    pending_.clear();
    CanvasPass pass;
    for (const std::shared_ptr<Page>& page : pages_) {
        pass.reset();
        auto add_quad = [&pass](Rect2i r, Color c) {
            const auto base = uint32_t(pass.vertices.size());
            const float x0 = float(r.position.x), y0 = float(r.position.y);
            const float x1 = float(r.position.x + r.size.x), y1 = float(r.position.y + r.size.y);
            pass.vertices.push_back({x0, y0, 0, 0, c.r, c.g, c.b, c.a});
            pass.vertices.push_back({x1, y0, 1, 0, c.r, c.g, c.b, c.a});
            pass.vertices.push_back({x1, y1, 1, 1, c.r, c.g, c.b, c.a});
            pass.vertices.push_back({x0, y1, 0, 1, c.r, c.g, c.b, c.a});
            // Two triangles per quad, offset by the vertices already present: the second quad uses
            // 4, 5, 6 and 4, 6, 7.
            pass.indices.insert(pass.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
        };
        // First the cells and their gutters go clear (one draw), then each figure is baked in.
        DrawBatch clear;
        // With blending on, transparent black would leave the old pixels standing; disabled, it
        // overwrites them.
        clear.state.blend = BlendMode::DISABLED;
        for (const Pending& p : work) {
            // The same test guards the bake loop below, so a released or reused slot is neither
            // cleared nor drawn for its former cell.
            if (p.page != page || page->slots[p.slot].generation != p.generation) continue;
            add_quad(page->slots[p.slot].area, Color(0, 0, 0, 0));
        }
        // A page with nothing to bake costs no render pass.
        if (pass.indices.empty()) continue;
        clear.index_count = uint32_t(pass.indices.size());
        pass.batches.push_back(clear);
        for (const Pending& p : work) {
            if (p.page != page || page->slots[p.slot].generation != p.generation) continue;
            DrawBatch bake;
            bake.texture = p.source.get();
            bake.state.material = p.material.get();
            bake.state.filter = TextureFilter::NEAREST;
            bake.first_index = uint32_t(pass.indices.size());
            add_quad(p.rect, Color(1, 1, 1, 1));
            bake.index_count = 6;
            pass.batches.push_back(bake);
            ++bakes_;
        }
        pass.target = page->texture;
        pass.size = {PAGE_SIDE, PAGE_SIDE};
        // The other cells of the page must survive, so only the quads above erase anything.
        pass.clear = false;
        pass.time = renderer_->get_time();
        pass.transforms.push_back(Transform2D());
        renderer_->get_device().render_pass(pass);
    }
    // The views that show these cells may otherwise look unchanged to the renderer.
    renderer_->force_redraw();
}

}  // namespace qrv::models
