#pragma once
// What an explosion leaves on and above the ground: a scorch or crater mark that stays a while, a
// burst of dirt clods that fly out and land, and rising smoke and dust. Everything random-looking
// follows from the blast's id through `sample`, so no per-clod state exists and every peer draws
// the same blast for the same id. Marks travel to clients as rows [id, center, profile, age].
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/rect2.h"
#include "engine/core/signal.h"
#include "engine/core/variant.h"
#include "engine/render/node2d.h"
#include "engine/render/texture2d.h"

namespace qrv::combat {

class Blast : public Node2D {
  public:
    enum class Profile : int { GRENADE = 0, MEDIUM = 1, HEAVY = 2 };

    static constexpr std::array<int, 3> PARTICLE_COUNTS = {5, 14, 42};
    static constexpr std::array<int, 3> SMOKE_COUNTS = {5, 11, 36};
    static constexpr std::array<float, 3> CLOUD_LIVES = {1.4f, 3.8f, 5.6f};
    static constexpr std::array<float, 3> TERRAIN_EFFECT_SIZES = {94.0f, 144.0f, 210.0f};
    static constexpr std::array<float, 3> DIRT_LIVES = {1.4f, 5.0f, 7.0f};
    static constexpr std::array<float, 3> MARK_LIVES = {24.0f, 90.0f, 90.0f};
    static constexpr int MAX_MARKS = 128;
    static constexpr int MAX_DEBRIS = 250;
    static constexpr int MAX_BURSTS = 24;
    static constexpr float HEAVY_FLASH_FRAME_TIME = 0.15f;

    static constexpr const char* CLODS = "assets/qrv/fx/blast_clods.png";
    static constexpr const char* CRATER = "assets/qrv/fx/blast_crater.png";
    static constexpr const char* HEAVY_CRATER = "assets/qrv/fx/blast_crater_heavy.png";

    struct Impact {
        int64_t id = 0;
        Vector2 center;
        Profile profile = Profile::MEDIUM;
        float age = 0.0f;
        int clod_count = 0;
        float flip = 1.0f;
    };

    Blast();
    ~Blast() override;
    std::string_view get_class() const override { return "Blast"; }

    // Deterministic noise in [0, 1] from three integers.
    static float sample(int64_t id, int64_t index, int64_t salt);

    void add_impact(Vector2 center, Profile profile);
    // One [id, center, profile, age] row per mark, oldest first.
    Array snapshot() const;
    // Adds the marks of a record that are new to this peer; malformed rows are skipped one by one.
    void apply_snapshot(const Variant& rows);

    // A mark younger than 1 s arrived in a record.
    Signal<Vector2, float> remote_impact;

    // Written by the artillery range.
    bool preserve_craters = false;
    int mark_limit = MAX_MARKS;
    std::vector<TextureRef> crater_variants;

    const std::vector<std::shared_ptr<Impact>>& get_marks() const { return marks_; }
    const std::vector<std::shared_ptr<Impact>>& get_bursts() const { return bursts_; }
    int64_t get_serial() const { return serial_; }
    Node2D* get_ground_layer() const { return ground_; }
    // The generated pictures.
    const TextureRef& get_cloud_texture() const { return cloud_; }
    const TextureRef& get_scorch_texture() const { return scorch_; }
    static std::shared_ptr<Image> make_cloud_image();
    static std::shared_ptr<Image> make_scorch_image();

  protected:
    void _ready() override;
    void _physics_process(double delta) override;
    void _draw() override;

  private:
    void insert(int64_t id, Vector2 center, Profile profile, float age);
    void share_clods();
    void refresh_view(bool ground_dirty);
    Rect2 current_visible_world() const;
    bool preserved(const Impact& mark) const;
    void draw_ground();
    void draw_clods(const Impact& burst, bool landed, CanvasItem& on);
    void draw_clouds(const Impact& burst);

    std::vector<std::shared_ptr<Impact>> marks_;
    std::vector<std::shared_ptr<Impact>> bursts_;
    int64_t serial_ = 0;
    Node2D* ground_ = nullptr;
    Rect2 visible_world_;
    bool ground_dirty_ = false;
    TextureRef cloud_;
    TextureRef scorch_;
    TextureRef clods_;
    TextureRef crater_;
    TextureRef heavy_crater_;
};

}  // namespace qrv::combat
