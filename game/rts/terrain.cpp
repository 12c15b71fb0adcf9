/*
 * Builds a playable field from a few height formulas and a fixed random seed, then answers
 * questions about it. generate() samples corner heights, lays ground rows, water and bridges,
 * scatters trees and plants, and derives from all that the blocked cells, links, connected regions
 * and a small map picture. Heights feed both the drawing, through project(), and the navigation,
 * through slope. Cell ids run along u first, then v, with -1 meaning no cell. pick_pixel() undoes
 * the projection for a screen point, while can_step() and segment_clear() read the finished
 * navigation tables.
 */
#include "game/rts/terrain.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "engine/core/random_number_generator.h"
#include "engine/core/stable_hash.h"
#include "engine/render/mesh2d.h"
#include "engine/render/mesh_instance2d.h"
#include "engine/render/shader_material.h"
#include "engine/render/tile_map_layer.h"
#include "game/flanders/bridge.h"
#include "game/flanders/flanders_shaders.h"
#include "game/flanders/foliage.h"
#include "game/flanders/landscape.h"
#include "game/flanders/river.h"

namespace qrv::rts {

using flanders::Landscape;

namespace {

// Points farther out than this are off the field whatever the cast would say.
constexpr double FAR = 1.0e7;

// Peaks at 1 on the centre and has fallen to about 0.37 one su or sv away along an axis, so the
// factor in front of a call is the height of that hill in full.
double gaussian(double u, double v, double cu, double cv, double su, double sv) {
    const double du = (u - cu) / su, dv = (v - cv) / sv;
    return std::exp(-(du * du + dv * dv));
}

bool inside_bounds(int u, int v) {
    return u >= Terrain::MIN_U && u < Terrain::MIN_U + Terrain::WIDTH && v >= Terrain::MIN_V &&
           v < Terrain::MIN_V + Terrain::HEIGHT;
}

// Expects a cell that inside_bounds() accepts. A u one past the right edge would come out as the
// first cell of the next row, not as an error.
int cell_id(int u, int v) {
    return (u - Terrain::MIN_U) + Terrain::WIDTH * (v - Terrain::MIN_V);
}

double river_distance(double u, double v) {
    return std::fabs(u - Landscape::river_center(v));
}

// The cell grid, drawn when the screen shows it.
class GridLayer : public Node2D {
  public:
    // Holds a reference to the terrain, so the layer must not outlive it. build_ground() adds it
    // as the terrain's own child.
    explicit GridLayer(const Terrain& terrain) : Node2D("Grid"), terrain_(terrain) {}
    std::string_view get_class() const override { return "TerrainGrid"; }

  protected:
    void _draw() override {
        std::vector<Vector2> lines;
        // Each cell gives two segments, its edges along u and along v from the low corner, which
        // makes four points. Neighbouring cells supply the other two edges, so no shared edge is
        // drawn twice.
        lines.reserve(size_t(Terrain::COUNT) * 4);
        for (int v = Terrain::MIN_V; v < Terrain::MIN_V + Terrain::HEIGHT; ++v)
            for (int u = Terrain::MIN_U; u < Terrain::MIN_U + Terrain::WIDTH; ++u) {
                const Vector2 a = terrain_.project({float(u), float(v)});
                lines.push_back(a);
                lines.push_back(terrain_.project({float(u + 1), float(v)}));
                lines.push_back(a);
                lines.push_back(terrain_.project({float(u), float(v + 1)}));
            }
        draw_multiline(lines, Terrain::GRID_COLOR, 1.0f);
    }

  private:
    const Terrain& terrain_;
};


// One plant patch: upright quads of one frame of the shared plant picture, recorded once. Patches
// that follow each other in the depth order share the picture, so they draw in one batch, and a patch
// out of view is culled.
class PlantPatchNode : public Node2D {
  public:
    PlantPatchNode(TextureRef texture, Rect2 region, std::vector<Rect2> quads)
        : Node2D("plant_patch"), texture_(std::move(texture)), region_(region), quads_(std::move(quads)) {}
    std::string_view get_class() const override { return "plant_patch"; }

  protected:
    // Quads are relative to the node's position, which seed_environment() sets to the same anchor
    // it subtracted from them.
    void _draw() override {
        for (const Rect2& quad : quads_)
            draw_texture_rect_region(texture_, quad, region_, Terrain::PLANT_TINT);
    }

  private:
    TextureRef texture_;
    Rect2 region_;
    std::vector<Rect2> quads_;
};

}  // namespace

Terrain::Terrain() : Node2D("Terrain") {}
Terrain::~Terrain() = default;

// Null when there is no parent or the parent is not a Node2D. Callers then skip what belongs on
// the world layer, so the terrain should be added to its parent before generate().
Node2D* Terrain::world() const {
    return dynamic_cast<Node2D*>(get_parent());
}

// The order matters. corner() reports BASE_HEIGHT until the heights exist, the navigation blocks
// the cells of tree_sites, and the map colours read the blocked flags.
void Terrain::generate() {
    build_heights();
    build_ground();
    build_river();
    seed_environment();
    build_navigation();
    build_map();
}

// Three hills and one shallow hollow are summed first, then scaled by river and road, so those two
// cut through a hill instead of adding to it. BASE_HEIGHT is added last and is not scaled.
double Terrain::raw_height(Vector2 p) {
    const double u = p.x, v = p.y;
    double h = 122.0 * gaussian(u, v, -19.0, -12.0, 5.5, 5.2) + 218.0 * gaussian(u, v, 30.0, 17.0, 5.0, 4.2) +
               91.0 * gaussian(u, v, 65.0, -17.0, 8.0, 7.0) - 24.0 * gaussian(u, v, -22.0, 17.0, 8.0, 7.0);
    // A flat band about the river, and the road lowered to a quarter.
    h *= Landscape::smoothstep(4.3, 9.0, river_distance(u, v));
    // On the road's centre line the factor is 0.25 and from 3.4 outwards it is 1, so a rise of 100
    // is cut to 25 on the road and blends back to 100 beside it.
    const double road = Landscape::smoothstep(1.0, 3.4, std::fabs(v - Landscape::trail_center(u)));
    h *= 0.25 + (1.0 - 0.25) * road;
    return BASE_HEIGHT + h;
}

// Samples the formula at whole cell corners only. Everything later reads this table through
// corner(), so drawing, picking and navigation agree on one surface even where the formula bends
// inside a cell.
void Terrain::build_heights() {
    heights.assign(size_t(CORNERS_X) * CORNERS_Y, float(BASE_HEIGHT));
    for (int y = 0; y < CORNERS_Y; ++y)
        for (int x = 0; x < CORNERS_X; ++x)
            heights[size_t(x + CORNERS_X * y)] = float(raw_height({float(MIN_U + x), float(MIN_V + y)}));
}

// Indices count from the table's first corner, not from MIN_U and MIN_V. Out-of-range ones repeat
// the nearest edge height.
float Terrain::corner(int x, int y) const {
    if (heights.empty()) return float(BASE_HEIGHT);
    x = std::clamp(x, 0, CORNERS_X - 1);
    y = std::clamp(y, 0, CORNERS_Y - 1);
    return heights[size_t(x + CORNERS_X * y)];
}

double Terrain::height_at(Vector2 p) const {
    return height_at(trench::Ground{double(p.x), double(p.y)});
}

double Terrain::height_at(trench::Ground p) const {
    double qx = p.u - MIN_U, qy = p.v - MIN_V;
    // clamp() would let a NaN through, and converting that to an int is undefined, so such a
    // coordinate falls back to the field's low edge.
    if (!std::isfinite(qx)) qx = 0.0;
    if (!std::isfinite(qy)) qy = 0.0;
    // Stopping just short of the far edge keeps x at WIDTH - 1 at most, so x + 1 is still the
    // cell's own far corner and the fraction stays below 1.
    qx = std::clamp(qx, 0.0, double(WIDTH) - 0.00001);
    qy = std::clamp(qy, 0.0, double(HEIGHT) - 0.00001);
    const int x = int(std::floor(qx)), y = int(std::floor(qy));
    const double fx = qx - x, fy = qy - y;
    // With corners a = 0, b = 10, c = 20, d = 40 and fx = 0.75, fy = 0.25 the first triangle gives
    // 7.5 + 7.5 = 15. On the diagonal, at 0.5 and 0.5, both formulas give 20, so the surface has
    // no seam.
    const double a = corner(x, y), b = corner(x + 1, y), c = corner(x, y + 1), d = corner(x + 1, y + 1);
    // Two flat triangles a cell, split along the (x, y)-(x + 1, y + 1) diagonal.
    if (fx >= fy) return a + (b - a) * fx + (d - b) * fy;
    return a + (c - a) * fy + (d - c) * fx;
}

// Height above BASE_HEIGHT moves the point up the screen, where y decreases. Ground at exactly
// BASE_HEIGHT lands where the flat projection puts it.
Vector2 Terrain::project(Vector2 p) const {
    return Landscape::project(p) - Vector2(0.0f, float(height_at(p) - BASE_HEIGHT));
}

// Returns -1 for anything off the grid, which walkable() and can_step() accept as a blocked cell.
// The range test comes before the casts because converting a huge or non-finite double to int is
// undefined.
int Terrain::id_at(trench::Ground p) const {
    if (!std::isfinite(p.u) || !std::isfinite(p.v) || std::fabs(p.u) > FAR || std::fabs(p.v) > FAR) return -1;
    // floor, not truncation, so that -0.5 belongs to cell -1 and not to cell 0.
    const int cu = int(std::floor(p.u)) - MIN_U, cv = int(std::floor(p.v)) - MIN_V;
    if (cu < 0 || cu >= WIDTH || cv < 0 || cv >= HEIGHT) return -1;
    return cu + WIDTH * cv;
}

int Terrain::id_at(Vector2 p) const {
    return id_at(trench::Ground{double(p.x), double(p.y)});
}

// The inverse of cell_id(), moved half a cell to the middle. It does not check the id, so -1 must
// be filtered out first.
Vector2 Terrain::center(int id) {
    return {float(MIN_U + id % WIDTH) + 0.5f, float(MIN_V + id / WIDTH) + 0.5f};
}

// Also false for every id while the blocked table is still empty, so nothing can be walked before
// build_navigation().
bool Terrain::walkable(int id) const {
    return id >= 0 && id < COUNT && size_t(id) < blocked.size() && blocked[size_t(id)] == 0;
}

// The deck counts as reaching 1.0 past the half width on either side of the river, so cells at the
// banks join the crossing to dry land.
bool Terrain::on_bridge(Vector2 p) {
    for (double b : BRIDGES)
        if (std::fabs(p.y - b) < Landscape::HALF_DECK &&
            std::fabs(p.x - Landscape::river_center(b)) < Landscape::half_width(b) + 1.0)
            return true;
    return false;
}

// The low edges belong to a field and the high edges do not.
bool Terrain::is_wheat(Vector2 p) {
    for (const Rect2& r : WHEAT)
        if (p.x >= r.position.x && p.x < r.end().x && p.y >= r.position.y && p.y < r.end().y) return true;
    return false;
}

void Terrain::build_ground() {
    Node2D* layer = world();
    if (!layer) return;
    // The ground material of the Flanders field, taken from a layer built only to be dropped.
    auto* scratch = make_child<Node2D>("GroundSource");
    TileMapLayer* source = Landscape::build_ground(*scratch, true);
    // Copied so that the parameters set below stay out of the source material, and copied before
    // scratch is removed because the source layer hangs under it. Without a source the rows are
    // still built, with a null material.
    MaterialRef material =
        source && source->get_material() ? std::make_shared<ShaderMaterial>(*source->get_material()) : nullptr;
    remove_child(scratch);
    if (material) {
        material->set_shader_parameter("campaign", false);
        material->set_shader_parameter("extra_wheat", true);
        material->set_shader_parameter("wheat_field", Landscape::shader_rect(WHEAT[0]));
        material->set_shader_parameter("second_wheat_field", Landscape::shader_rect(WHEAT[1]));
        material->set_shader_parameter("terrain_mesh_uv", true);
        // The rows lie above the water and the bridge decks: leave holes where those show.
        for (size_t i = 0; i < BRIDGES.size(); ++i) {
            const double b = BRIDGES[i];
            // The same reach that build_river() passes to the bridge. Changing one without the
            // other leaves the hole and the deck out of step.
            const double reach = Landscape::half_width(b) + 0.93;
            const float c = float(Landscape::river_center(b));
            const Rect2 deck({c - float(reach), float(b - Landscape::HALF_DECK)},
                             {float(2.0 * reach), float(2.0 * Landscape::HALF_DECK)});
            // The shader names two holes, so every bridge after the first writes to mesh_hole_b.
            material->set_shader_parameter(i == 0 ? "mesh_hole_a" : "mesh_hole_b", Landscape::shader_rect(deck));
        }
    }

    // One mesh per diagonal, holding the cells with u + v = d. Separate nodes give each row a
    // depth position of its own, so other things on the world layer can be ordered between rows.
    for (int d = FIRST_ROW; d <= LAST_ROW; ++d) {
        auto* row = layer->make_child<MeshInstance2D>("SurfaceRow" + std::to_string(d));
        // The anchor is subtracted from each point again below, so it moves only the row's node
        // and not what is drawn.
        const Vector2 anchor(0.0f, 20.0f * float(d + 1) - 0.5f);
        row->set_position(anchor);
        std::vector<Vector2> points, uvs;
        std::vector<Color> colors;
        std::vector<int32_t> indices;
        // Both limits come from v = d - u having to stay on the grid. On a 4 by 3 grid starting at
        // 0, d = 4 gives u from 2 to 3, the cells (2, 2) and (3, 1).
        const int first_u = std::max(MIN_U, d - (MIN_V + HEIGHT - 1));
        const int last_u = std::min(MIN_U + WIDTH - 1, d - MIN_V);
        for (int u = first_u; u <= last_u; ++u) {
            const int v = d - u;
            // Hashing the cell instead of drawing a random number gives the same speckle on each
            // run and leaves the seeded sequence in seed_environment() alone.
            const float k = float(hash_ints({u, v}) % 13);
            // Compares the cell's two side corners, so slopes facing opposite ways get lighter or
            // darker. A rise of 50 adds 0.11 to the shade, and the clamp keeps steep hills from
            // washing out or going black.
            const double rise = height_at(Vector2(float(u + 1), float(v))) - height_at(Vector2(float(u), float(v + 1)));
            const float shade = std::clamp(0.44f + k * 0.009f + float(rise * 0.0022), 0.3f, 0.68f);
            const auto base = int32_t(points.size());
            for (Vector2i c : {Vector2i{u, v}, Vector2i{u + 1, v}, Vector2i{u + 1, v + 1}, Vector2i{u, v + 1}}) {
                const Vector2 g(float(c.x), float(c.y));
                points.push_back(project(g) - anchor);
                // Texture coordinates use the flat projection while the points use the lifted one,
                // so the ground pattern stays tied to field positions whatever the height.
                uvs.push_back(Landscape::project(g));
                colors.push_back(Color(shade, shade, shade, 1.0f));
            }
            // Splits the quad from (u, v) to (u + 1, v + 1), the same diagonal as height_at().
            // With the other diagonal, things placed by height would float or sink on uneven
            // cells.
            for (int32_t i : {0, 1, 2, 0, 2, 3})
                indices.push_back(base + i);
        }
        auto mesh = Mesh2D::create();
        (void)mesh->set_arrays(std::move(points), std::move(uvs), std::move(colors), std::move(indices));
        row->set_mesh(std::move(mesh));
        row->set_material(material);
    }

    // Starts hidden. The terrain owns it through add_child(), and grid_node is just a handle for
    // showing it later.
    auto grid = std::make_unique<GridLayer>(*this);
    grid->set_z_index(GROUND_DEPTH);
    grid->hide();
    grid_node = add_child(std::move(grid));
}

void Terrain::build_river() {
    // One strip a cell row: five cross-sections, flat, under the ground rows' holes. The strips share
    // one material so they draw in one call.
    auto water = ShaderMaterial::create(flanders::FlandersShaders::get(*this, flanders::River::WATER));
    for (int r = MIN_V; r < MIN_V + HEIGHT; ++r) {
        std::vector<Vector2> points, uvs;
        for (int s = 0; s <= 4; ++s) {
            // The last section of a strip has the same v as the first of the next strip, so the
            // strips meet without a gap.
            const double v = r + 0.25 * s;
            const double c = Landscape::river_center(v), w = Landscape::half_width(v);
            for (double side : {-1.0, 1.0}) {
                // Uses the flat projection, which fits because raw_height() levels the ground near
                // the river to BASE_HEIGHT.
                points.push_back(Landscape::project({float(c + side * w), float(v)}));
                // Carries the signed distance from the centre line and the half width there, so
                // the two together tell how near a point is to the bank.
                uvs.push_back({float(side * w), float(w)});
            }
        }
        std::vector<int32_t> indices;
        // Section s holds points 2s (low side) and 2s + 1 (high side). For a = 0 the triangles are
        // 0, 1, 2 and 1, 3, 2, and a = 6 closes the fourth and last quad.
        for (int32_t a = 0; a <= 6; a += 2)
            for (int32_t i : {a, a + 1, a + 2, a + 1, a + 3, a + 2})
                indices.push_back(i);
        auto mesh = Mesh2D::create();
        (void)mesh->set_arrays(std::move(points), std::move(uvs), {}, std::move(indices));
        auto* strip = make_child<MeshInstance2D>("Water" + std::to_string(r));
        strip->set_mesh(std::move(mesh));
        strip->set_material(water);
        strip->set_z_index(WATER_DEPTH);
    }
    // The water hangs on the terrain itself and is built regardless. The bridges go on the world
    // layer, so they are left out without one.
    Node2D* layer = world();
    if (!layer) return;
    for (double b : BRIDGES) {
        auto* anchor = layer->make_child<Node2D>("BridgeAnchor");
        anchor->set_position(Landscape::project({float(Landscape::river_center(b)), float(b)}));
        anchor->set_z_index(BRIDGE_DEPTH);
        anchor->set_y_sort_enabled(true);
        (void)flanders::Bridge::populate(*anchor, {0.0f, 0.0f}, Landscape::half_width(b) + 0.93,
                                         Landscape::HALF_DECK);
    }
}

void Terrain::seed_environment() {
    Node2D* layer = world();
    tree_sites.clear();
    plant_patches.clear();
    // Trees and plants draw from this one sequence, so an extra or missing draw, or another
    // TREE_CANDIDATES, changes everything placed after it.
    RandomNumberGenerator random(SEED);

    // Trees, made by a vegetation layer of the Flanders field that is never shown and then handed
    // out, node by node, to anchors of their own on the world layer.
    auto* foliage = make_child<flanders::Foliage>();
    foliage->hide();
    foliage->set_process(false);
    const TextureRef shadow = flanders::Foliage::_shadow_texture();
    for (int i = 0; i < TREE_CANDIDATES; ++i) {
        const float u = random.randf_range(-44.0f, 91.0f);
        const float v = random.randf_range(-44.0f, 44.0f);
        const Vector2 p(u, v);
        // Forest grows beyond v = 27, beyond u = 76 and in two round groves. Candidates near the
        // river or road, or in wheat, are dropped before a size is drawn for them.
        const bool forest = v > 27.0f || u > 76.0f || p.distance_to({-30.0f, 7.0f}) < 9.0f ||
                            p.distance_to({32.0f, -25.0f}) < 7.0f;
        if (!forest || river_distance(u, v) < 5.0 || std::fabs(v - Landscape::trail_center(u)) < 2.3 ||
            is_wheat(p))
            continue;
        const float size = random.randf_range(0.53f, 0.84f);
        // Just the trees that were really made are recorded, since build_navigation() blocks a
        // cell for each site.
        if (foliage->_add_tree(i % 4, shadow, Landscape::project(p), size, false)) tree_sites.push_back(p);
    }
    // Collected first because reparent() takes nodes out of the child list that would otherwise be
    // walked at the same time.
    std::vector<Node2D*> made;
    for (Node* child : foliage->get_children())
        if (auto* n = dynamic_cast<Node2D*>(child)) made.push_back(n);
    for (Node2D* node : made) {
        const Vector2 at = node->get_position();
        // The tree was placed with the flat projection, so cell_at() recovers its field position.
        // The anchor stays at the flat spot and the tree is raised inside it, which keeps height
        // out of the depth position.
        const double lift = height_at(Landscape::cell_at(at)) - BASE_HEIGHT;
        // Without a world layer the trees go away with the foliage node, but tree_sites stays
        // filled and still blocks cells.
        if (!layer) break;
        auto* anchor = layer->make_child<Node2D>(std::string(node->get_name()) + "Anchor");
        anchor->set_position(at);
        (void)node->reparent(anchor);
        node->set_position({0.0f, -float(lift)});
        // A z index takes precedence over y order, so tree and canopy are both reset to let the
        // anchor's position decide.
        node->set_z_index(0);
        if (auto* canopy = dynamic_cast<CanvasItem*>(node->get_node_or_null("Canopy"))) canopy->set_z_index(0);
    }
    remove_child(foliage);

    // Plants: candidates over the field, thinned by a density, grouped by diagonal, column block and
    // frame into instanced patches.
    const std::vector<flanders::PlantFrame> frames = flanders::Foliage::_grass_frames();
    // Maps a group to its index in plant_patches. An index stays valid when the vector grows,
    // where a pointer would not.
    std::map<std::tuple<int, int, int>, size_t> patch_of;
    for (int i = 0; i < PLANT_CANDIDATES; ++i) {
        const float u = random.randf_range(-46.0f, 94.0f);
        const float v = random.randf_range(-46.0f, 46.0f);
        const Vector2 p(u, v);
        if (river_distance(u, v) < Landscape::half_width(v) + 0.3 ||
            std::fabs(v - Landscape::trail_center(u)) < 1.0 || on_bridge(p))
            continue;
        const bool wheat = is_wheat(p);
        // Outside wheat the density runs from 0.18 to 0.51 in soft clumps. Where the product of
        // sines is negative it is held at 0.18.
        const double density =
            wheat ? 0.85 : 0.18 + 0.33 * std::max(0.0, std::sin(0.37 * u) * std::sin(0.41 * v));
        if (double(random.randf()) > density) continue;
        int frame = 0;
        if (wheat) {
            frame = random.randi_range(8, 11);
        } else {
            // Plain frames are 0 to 3. Within 11 of (-15, 7) about 36 in 100 become frames 12 to
            // 14, and of the rest 3.5 in 100 become 15 to 17.
            frame = random.randi_range(0, 3);
            bool poppy = false;
            if (p.distance_to({-15.0f, 7.0f}) < 11.0f && random.randf() < 0.36f) {
                frame = random.randi_range(12, 14);
                poppy = true;
            }
            if (!poppy && random.randf() < 0.035f) frame = random.randi_range(15, 17);
        }
        const float scale = wheat ? random.randf_range(0.8f, 1.2f) : random.randf_range(0.56f, 0.95f);
        // floor keeps groups even across zero: u = -5, v = 8 gives row 3 and block -1. Blocks 12
        // wide keep a patch short enough to be culled on its own.
        const int row = int(std::floor(u + v));
        const int block = int(std::floor(u / 12.0f));
        auto [it, added] = patch_of.try_emplace({row, block, frame}, plant_patches.size());
        if (added) plant_patches.push_back({row, block, frame, {}, {}});
        PlantPatch& patch = plant_patches[it->second];
        patch.points.push_back(p);
        patch.scales.push_back(scale);
    }
    // The patches stay recorded even when they cannot be drawn. The size test guards the lookup by
    // patch.frame, which goes up to 17.
    if (!layer || frames.size() < size_t(flanders::Foliage::GRASS_FRAMES)) return;
    for (const PlantPatch& patch : plant_patches) {
        const flanders::PlantFrame& frame = frames[size_t(patch.frame)];
        const Vector2 anchor(0.0f, (float(patch.row) + 0.9f) * 20.0f);
        std::vector<Rect2> quads;
        quads.reserve(patch.points.size());
        const Vector2 size(float(flanders::Foliage::GRASS_SIZE.x), float(flanders::Foliage::GRASS_SIZE.y));
        for (size_t k = 0; k < patch.points.size(); ++k) {
            const float s = patch.scales[k];
            // The quad's centre sits 14 scaled units above the plant's ground point, so larger
            // plants rise further and stay rooted. Subtracting the anchor makes it local to the
            // node.
            const Vector2 centre = project(patch.points[k]) - anchor - Vector2(0.0f, 14.0f * s);
            quads.push_back(Rect2(centre - size * (0.5f * s), size * s));
        }
        auto* node = layer->add_child(std::make_unique<PlantPatchNode>(frame.texture, frame.region, std::move(quads)));
        node->set_position(anchor);
        node->set_texture_filter(CanvasItem::TextureFilterMode::NEAREST);
    }
}

// Runs in three passes, each needing the one before: blocked flags, then links between walkable
// cells, then regions found by following links.
void Terrain::build_navigation() {
    blocked.assign(size_t(COUNT), 0);
    cell_weight.assign(size_t(COUNT), 0);
    for (int id = 0; id < COUNT; ++id) {
        const int x = id % WIDTH, y = id / WIDTH;
        const float a = corner(x, y), b = corner(x + 1, y), c = corner(x, y + 1), d = corner(x + 1, y + 1);
        // The height difference across the cell's four corners stands for its steepness. It
        // decides both blocking and weight.
        const double span = double(std::max({a, b, c, d})) - double(std::min({a, b, c, d}));
        const Vector2 mid = center(id);
        // Judged at the cell's middle. A bridge lifts the water rule alone, and a cell that is too
        // steep stays blocked there.
        const bool wet = river_distance(mid.x, mid.y) < Landscape::half_width(mid.y) + 0.1 && !on_bridge(mid);
        blocked[size_t(id)] = (span > STEEPEST || wet) ? 1 : 0;
        // One step of weight for each 3 of height span, rounded down, so a span of 10 weighs 3.
        // The cap keeps the value within a byte.
        cell_weight[size_t(id)] = uint8_t(std::clamp(int(span / 3.0), 0, 255));
    }
    for (Vector2 site : tree_sites) {
        // A tree may stand outside the grid, where id_at() gives -1 and there is no cell to block.
        const int id = id_at(site);
        if (id >= 0) blocked[size_t(id)] = 1;
    }

    // Neighbour k of a cell sits at id * DIRS.size() + k, and -1 marks a direction that is off the
    // grid or blocked. Changing a blocked flag later leaves these links and the regions stale
    // until they are rebuilt.
    links.assign(size_t(COUNT) * DIRS.size(), -1);
    for (int id = 0; id < COUNT; ++id) {
        if (!walkable(id)) continue;
        const int u = MIN_U + id % WIDTH, v = MIN_V + id / WIDTH;
        for (size_t k = 0; k < DIRS.size(); ++k) {
            const int nu = u + DIRS[k].x, nv = v + DIRS[k].y;
            if (!inside_bounds(nu, nv)) continue;
            const int n = cell_id(nu, nv);
            if (walkable(n)) links[size_t(id) * DIRS.size() + k] = n;
        }
    }

    // Flood fill: cells reached from the same start share a label, and blocked cells keep -1.
    // Comparing two labels can rule out a route without a search.
    component.assign(size_t(COUNT), -1);
    int label = 0;
    std::deque<int> open;
    for (int id = 0; id < COUNT; ++id) {
        if (!walkable(id) || component[size_t(id)] >= 0) continue;
        component[size_t(id)] = label;
        open.push_back(id);
        while (!open.empty()) {
            const int at = open.front();
            open.pop_front();
            for (size_t k = 0; k < DIRS.size(); ++k) {
                const int n = links[size_t(at) * DIRS.size() + k];
                if (n >= 0 && component[size_t(n)] < 0) {
                    // Labelled when queued, not when taken out, so a cell with several open
                    // neighbours enters the queue once.
                    component[size_t(n)] = label;
                    open.push_back(n);
                }
            }
        }
        ++label;
    }
}

// One pixel per cell. The order of the tests is the precedence: blocked, then wheat, then road,
// then plain ground coloured by height.
void Terrain::build_map() {
    map_image = Image(WIDTH, HEIGHT, Image::Format::RGBA8);
    const Color low = Color::html("#87944d"), high = Color::html("#c1b57a");
    for (int id = 0; id < COUNT; ++id) {
        const Vector2 c = center(id);
        // A rise of 95 gives the middle colour, and 190 or more the full high one. Hollows below
        // BASE_HEIGHT stay at the low colour.
        const float t = std::clamp(float((height_at(c) - BASE_HEIGHT) / 190.0), 0.0f, 1.0f);
        Color colour = low.lerp(high, t);
        if (size_t(id) < blocked.size() && blocked[size_t(id)] != 0) {
            // Blocked cells within 3.0 of the river's centre line are painted as water, and
            // others, such as trees and steep slopes, in dark green.
            colour = river_distance(c.x, c.y) < 3.0 ? Color::html("#365b5c") : Color::html("#414b2e");
        } else if (is_wheat(c)) {
            colour = Color::html("#d3b46c");
        } else if (std::fabs(c.y - Landscape::trail_center(c.x)) < 1.0) {
            colour = Color::html("#b49b72");
        }
        map_image.set_pixel(id % WIDTH, id / WIDTH, colour);
    }
}

// Finds the field position drawn under a pixel, or nothing when no cell covers it. Height makes a
// direct inverse impossible, so nearby cells are projected and tested triangle by triangle.
std::optional<Vector2> Terrain::pick_pixel(Vector2 pixel) const {
    if (!pixel.is_finite()) return std::nullopt;
    const Vector2 flat = Landscape::cell_at(pixel);
    if (std::fabs(flat.x) > FAR || std::fabs(flat.y) > FAR) return std::nullopt;
    const int fu = int(std::floor(flat.x)), fv = int(std::floor(flat.y));
    std::optional<Vector2> best;
    double best_depth = 0.0;
    auto cross = [](Vector2 a, Vector2 b) { return double(a.x) * b.y - double(a.y) * b.x; };
    // Raised ground is drawn further up the screen than its flat position, so the cell sought
    // mostly lies at higher u and v than the flat guess. Hence the lopsided window. Ground lifted
    // by more than it spans would be missed, so taller hills need a larger one.
    for (int v = fv - 2; v <= fv + 7; ++v)
        for (int u = fu - 2; u <= fu + 7; ++u) {
            if (!inside_bounds(u, v)) continue;
            const std::array<Vector2, 4> ground = {
                Vector2(float(u), float(v)), Vector2(float(u + 1), float(v)), Vector2(float(u + 1), float(v + 1)),
                Vector2(float(u), float(v + 1))};
            std::array<Vector2, 4> lifted;
            for (size_t i = 0; i < 4; ++i)
                lifted[i] = project(ground[i]);
            for (const std::array<size_t, 3>& t : {std::array<size_t, 3>{0, 1, 2}, std::array<size_t, 3>{0, 2, 3}}) {
                const Vector2 a = lifted[t[0]], b = lifted[t[1]], c = lifted[t[2]];
                const double area = cross(b - a, c - a);
                // Skips triangles seen edge-on, whose tiny area would blow up the divisions below.
                if (std::fabs(area) < 0.01) continue;
                const double wb = cross(pixel - a, c - a) / area;
                const double wc = cross(b - a, pixel - a) / area;
                // The small tolerance keeps a pixel on a shared edge from falling between two
                // triangles.
                if (wb < -0.0001 || wc < -0.0001 || wb + wc > 1.0001) continue;
                const double depth = double(u + v + 1);
                // A hill can cover ground behind it, so several cells may contain the pixel. The
                // one with the largest u + v wins: a hit in cell (5, 5), depth 11, replaces one in
                // (3, 4), depth 8.
                if (best && depth <= best_depth) continue;
                const Vector2 g0 = ground[t[0]], g1 = ground[t[1]], g2 = ground[t[2]];
                // The weights found on screen are applied to the flat corners. In cell (4, 6),
                // first triangle, wb = 0.5 and wc = 0.25 give (4.75, 6.25).
                best = Vector2(float(g0.x + (g1.x - g0.x) * wb + (g2.x - g0.x) * wc),
                               float(g0.y + (g1.y - g0.y) * wb + (g2.y - g0.y) * wc));
                best_depth = depth;
            }
        }
    return best;
}

// Staying in a walkable cell counts as a step. The walkable tests come before the lookup so that
// an id of -1 never indexes links.
bool Terrain::can_step(int a, int b) const {
    if (a == b) return walkable(a);
    if (!walkable(a) || !walkable(b)) return false;
    for (size_t k = 0; k < DIRS.size(); ++k)
        if (links[size_t(a) * DIRS.size() + k] == b) return true;
    return false;
}

bool Terrain::segment_clear(Vector2 a, Vector2 b) const {
    int previous = id_at(a);
    if (!walkable(previous)) return false;
    const double length = double(a.distance_to(b));
    if (!std::isfinite(length)) return false;
    // At least five samples per unit: a length of 2.3 gives 12 steps of about 0.19. The cap at FAR
    // keeps the count within an int, and the minimum of 1 avoids dividing by zero when both ends
    // coincide.
    const int n = std::max(1, int(std::ceil(5.0 * std::min(length, FAR))));
    for (int i = 1; i <= n; ++i) {
        const float t = float(i) / float(n);
        const int id = id_at(a + (b - a) * t);
        // Each sample must lie in the previous cell or one linked to it, so the line fails on
        // blocked cells, on leaving the field and on moves the links do not allow.
        if (!can_step(previous, id)) return false;
        previous = id;
    }
    return true;
}

}  // namespace qrv::rts
