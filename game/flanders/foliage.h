#pragma once
// The vegetation layer of a map: trees (a trunk body with a wind-swayed crown and two shadows each)
// and plant clumps (grass, reeds, wheat and flowers, one sprite each, grouped in square chunks of
// CHUNK_SIZE pixels). A map sets the options, adds the layer to the scene and calls one populate
// operation; from then on the layer hides the chunks out of view, clears clumps under blasts and
// hands the player's position and a trailing wake point to the grass wind materials so plants bend
// around the player.
//
// The plant frames are 18 small pixel-art clumps painted blade by blade from one seeded generator, so
// no plant image ships and every peer paints the same frames. They are regions of one picture, so a
// field of plants batches into a few draw calls. Everything is sown from fixed seeds in a fixed order
// of draws: every peer plants the same trees in the same order.
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/color.h"
#include "engine/core/object.h"
#include "engine/core/rect2.h"
#include "engine/core/vector2.h"
#include "engine/core/vector3.h"
#include "engine/render/image.h"
#include "engine/render/node2d.h"
#include "engine/render/texture2d.h"

namespace qrv {
class ImageTexture;
class Noise2D;
class RandomNumberGenerator;
class ShaderMaterial;
class Sprite2D;
}  // namespace qrv

namespace qrv::flanders {

class ArtilleryPlantLOD;
class HarvestTree;

// One plant frame: a region of the shared frame picture, its label and its own pixels.
struct PlantFrame {
    TextureRef texture;  // the picture every frame of one set shares
    Rect2 region;        // this frame's pixels in it
    std::string label;   // "Poppies", "Wildflowers", or empty
    Image image;         // GRASS_SIZE pixels
    TextureRef art;      // the frame as a texture of its own: a region of `texture`, batching with it
};

// An inclusive rectangle of chunk keys.
struct ChunkRect {
    Vector2i from;
    Vector2i to;
    bool operator==(const ChunkRect&) const = default;
    bool has(Vector2i key) const {
        return key.x >= from.x && key.y >= from.y && key.x <= to.x && key.y <= to.y;
    }
};

using MaterialPtr = std::shared_ptr<ShaderMaterial>;

class Foliage : public Node2D {
  public:
    static constexpr Vector2i GRASS_SIZE{24, 30};
    static constexpr int GRASS_FRAMES = 18;
    static constexpr int POPPY_FRAME = 12;
    static constexpr int WILDFLOWER_FRAME = 15;
    static constexpr uint64_t FRAME_SEED = 5811;
    static constexpr std::array<const char*, 5> GRASS_PALETTE = {"424d2e", "556139", "63753c", "738548",
                                                                 "909b54"};
    static constexpr std::array<const char*, 5> REED_PALETTE = {"394c32", "536b39", "658147", "82924c",
                                                                "a6a25b"};
    static constexpr std::array<const char*, 5> WHEAT_PALETTE = {"585333", "847641", "ab914d", "c7a960",
                                                                 "e3c880"};
    // Shadow, petal, light per row: rows 0-2 poppies, 3-5 wildflowers.
    static constexpr std::array<std::array<const char*, 3>, 6> FLOWER_PALETTES = {{
        {"77292e", "d24b44", "f77b62"},
        {"8e2b36", "e8574b", "fb8266"},
        {"8b3838", "c9453b", "ed6950"},
        {"a99264", "e7dcb5", "fff1d0"},
        {"93683d", "e0b855", "f7d985"},
        {"665081", "a68bbb", "d0b8d9"},
    }};
    // Transparent pixels between frames in the shared picture, so a scaled plant never samples its
    // neighbour.
    static constexpr int FRAME_GAP = 2;

    // Trees.
    static constexpr std::array<const char*, 4> TREES = {
        "dev/flanders/foliage_tree_0.png", "dev/flanders/foliage_tree_1.png",
        "dev/flanders/foliage_tree_2.png", "dev/flanders/foliage_tree_3.png"};
    static constexpr Vector2 TREE_FOOT{176.0f, 308.0f};
    static constexpr std::array<float, 4> TRUNK_CORRECTION = {3.0f, 0.0f, 12.0f, -7.0f};
    static constexpr float CHUNK_SIZE = 120.0f;
    static constexpr float PLANT_MARGIN = 44.0f;
    static constexpr Vector2 BLAST_SCALE{1.0f, 0.68f};
    static constexpr const char* WIND_SHADER = "dev/flanders/foliage_2d";
    static constexpr const char* TREE_WIND = "dev/flanders/tree_wind";
    static constexpr uint64_t SOWING_SEED = 1914;
    static constexpr uint64_t WOODLAND_SEED = 4287;
    static constexpr uint64_t RANGE_SEED = 84291;
    // Bank willows: (distance beyond river 0's bank, its sign the side; v; size).
    static constexpr std::array<std::array<float, 3>, 4> BANK_SITES = {
        {{-1.8f, 6.05f, 0.82f}, {0.47f, -6.9f, 0.86f}, {-1.7f, -10.4f, 0.82f}, {0.62f, 12.6f, 0.84f}}};
    // Poplars: (u, v, size).
    static constexpr std::array<std::array<float, 3>, 14> POPLAR_SITES = {{{-9.4f, -3.9f, 0.78f},
                                                                           {-11.2f, -5.3f, 0.79f},
                                                                           {-10.7f, -6.6f, 0.65f},
                                                                           {7.8f, -12.0f, 0.76f},
                                                                           {10.9f, 2.35f, 0.68f},
                                                                           {13.5f, 2.45f, 0.71f},
                                                                           {-14.7f, 9.6f, 0.89f},
                                                                           {-16.1f, 10.2f, 0.68f},
                                                                           {-16.7f, 8.8f, 0.82f},
                                                                           {11.4f, -12.6f, 0.68f},
                                                                           {13.9f, -13.2f, 0.82f},
                                                                           {16.2f, -12.8f, 0.76f},
                                                                           {17.0f, 15.0f, 0.82f},
                                                                           {19.2f, 15.6f, 0.78f}}};
    static constexpr std::array<std::array<float, 3>, 6> CAMPAIGN_POPLARS = {{{25.4f, -5.1f, 0.77f},
                                                                              {27.0f, 7.8f, 0.72f},
                                                                              {33.3f, -9.9f, 0.88f},
                                                                              {39.9f, 8.9f, 0.71f},
                                                                              {55.2f, -9.0f, 0.71f},
                                                                              {60.0f, 7.1f, 0.83f}}};

    // Options, read only by the populate operations.
    std::vector<Rect2> clearings;
    bool campaign = false;
    bool harvestable = false;
    std::vector<Rect2> wheat_fields;
    int wheat_side = 0;
    double wheat_verge = 2.8;
    Rect2 roadside_meadow;
    bool soft_map_edge = false;
    std::vector<double> border_tree_rows;
    bool artillery_range = false;

    Foliage();
    ~Foliage() override;
    std::string_view get_class() const override { return "Foliage"; }

    // --- populating (one call per layer, once it is in the scene) ---
    void populate();
    void add_woodland();
    void populate_open_meadow(const Rect2& area, double track_edge = 0.0, double first_river_scale = 1.0);
    void populate_defense(const Rect2& area, const std::vector<Rect2>& wheat_fields, const Rect2& poppies,
                          const Rect2& flowers, const std::vector<Vector3>& tree_sites,
                          const std::function<Vector2(Vector2)>& project,
                          const std::function<double(double)>& road_center, double road_half);
    std::vector<HarvestTree*> populate_artillery_range(const Rect2& wheat, const Rect2& meadow,
                                                       double belt_length);

    // --- running ---
    void update_actor(Vector2 actor_position, Vector2 wake_position);
    void clear_blast(Vector2 center, double size);
    // The culling step the layer runs every frame, for a given view: the world rectangle shown and the
    // canvas zoom.
    void cull(const Rect2& view, float zoom);

    // --- builders ---
    Node2D* _add_tree(int variant, const TextureRef& shadow_texture, Vector2 foot, float size,
                      bool collidable = true);
    void _add_clump(Vector2 point, const TextureRef& art, const MaterialPtr& material, float size,
                    RandomNumberGenerator& generator, const Color& tint = Color(1, 1, 1, 1));
    MaterialPtr _field_material(double wind, double interaction) const;
    static TextureRef _shadow_texture();
    static ChunkRect _chunk_rect(const Rect2& bounds);
    static Vector2i chunk_key(Vector2 point);

    // --- predicates of the sowing passes ---
    bool is_cleared(Vector2 point) const;
    bool is_wheat_field(Vector2 cell) const;
    double wheat_distance(Vector2 cell) const;
    static bool _near_tree_base(Vector2 point, const std::vector<Vector2>& feet);
    static double wheat_fringe(Vector2 cell, const Rect2& area);

    // --- sowing passes ---
    void plant_border_trees(RandomNumberGenerator& generator, const TextureRef& shadow,
                            std::vector<Vector2>& feet);
    void _seed_grass(RandomNumberGenerator& generator, const std::vector<PlantFrame>& frames,
                     const MaterialPtr& material, const std::vector<Vector2>& feet);
    enum class FieldKind { WHEAT, ROADSIDE_MEADOW, MEADOW };
    void _seed_field(const Rect2& area, RandomNumberGenerator& generator,
                     const std::vector<PlantFrame>& frames, const MaterialPtr& material, FieldKind kind,
                     const std::vector<Vector2>& feet);
    void _seed_flowers(const Rect2& area, RandomNumberGenerator& generator,
                       const std::vector<PlantFrame>& frames, const std::vector<Vector2>& feet, bool poppies);

    // --- state ---
    // Chunks in creation order.
    const std::vector<std::pair<Vector2i, Node2D*>>& get_chunks() const { return chunks_; }
    Node2D* get_chunk(Vector2i key) const;
    const MaterialPtr& get_verge_material() const { return verge_material_; }
    const MaterialPtr& get_meadow_material() const { return meadow_material_; }
    const MaterialPtr& get_wheat_material() const { return wheat_material_; }
    const std::optional<ChunkRect>& get_previous_cells() const { return previous_cells_; }
    ArtilleryPlantLOD* get_artillery_lod() const { return artillery_lod_; }
    // Trees in creation order (nodes the caller may have moved or freed are skipped).
    std::vector<Node2D*> get_trees() const;

    // The 18 frames in frame order, painted afresh from FRAME_SEED on every call (all sets are equal).
    static std::vector<PlantFrame> _grass_frames();
    // Painting steps: the stems, leaves and heads of one flower frame; one pixel, ignored outside
    // GRASS_SIZE.
    static void _draw_flowers(Image& image, RandomNumberGenerator& generator,
                              const std::array<const char*, 3>& palette, bool poppies);
    static void _pixel(Image& image, int x, int y, const Color& colour);

  protected:
    void _enter_tree() override;
    void _process(double delta) override;

  private:
    Node2D* chunk_for(Vector2i key);
    void make_materials(std::array<std::pair<double, double>, 3> strengths);
    void plant_tree_site(int variant, const TextureRef& shadow, Vector2 cell, float size, bool collidable,
                         std::vector<Vector2>& feet);

    std::vector<std::pair<Vector2i, Node2D*>> chunks_;
    std::map<std::pair<int32_t, int32_t>, size_t> chunk_index_;
    MaterialPtr verge_material_, meadow_material_, wheat_material_;
    std::optional<ChunkRect> previous_cells_;
    ArtilleryPlantLOD* artillery_lod_ = nullptr;
    std::vector<ObjectId> trees_;
    bool custom_wheat_ = false;
};

}  // namespace qrv::flanders
