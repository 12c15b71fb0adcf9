#include "game/battle/depot_scenes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/core/log.h"
#include "engine/physics/static_body2d.h"
#include "engine/render/canvas_layer.h"
#include "engine/render/image.h"
#include "engine/render/image_texture.h"
#include "engine/render/tile_data.h"
#include "engine/render/tile_map_layer.h"
#include "engine/render/tile_set.h"
#include "engine/render/tile_set_atlas_source.h"
#include "engine/scene/game.h"
#include "engine/scene/scene_registry.h"
#include "engine/ui/box_container.h"
#include "engine/ui/button.h"
#include "engine/ui/center_container.h"
#include "engine/ui/color_rect.h"
#include "engine/ui/label.h"
#include "engine/ui/margin_container.h"
#include "engine/ui/panel_container.h"
#include "engine/ui/project_theme.h"
#include "engine/ui/style_box_flat.h"
#include "game/battle/defense.h"
#include "game/battle/depot.h"
#include "game/battle/depot_opening.h"
#include "game/battle/destructible_barracks.h"
#include "game/battle/tank_boss.h"
#include "game/combat/ally_rifleman.h"
#include "game/combat/depot_camera.h"
#include "game/combat/gun_effects.h"
#include "game/combat/mobile_controls.h"
#include "game/combat/runner.h"
#include "game/combat/sandbag_cover.h"
#include "game/shell/arena.h"
#include "game/shell/core/relay.h"

namespace qrv::battle {

using shell::Arena;

namespace {

constexpr int32_t TILE_W = 80;
constexpr int32_t TILE_H = 40;
constexpr float TILE_LAYOUT = 40.0f;  // one cell step in layout units
constexpr int32_t VARIANTS = 3;
constexpr int32_t DEATH_LAYER = 20;
constexpr int32_t RESPAWN_LAYER = 19;

enum class Ground : int32_t { GRASS = 0, MUD = 1, SAND = 2, WATER = 3, PLANKS = 4, COBBLES = 5, COUNT = 6 };

uint32_t mix_hash(int32_t a, int32_t b, int32_t c) {
    uint32_t h = 2166136261u;
    for (int32_t v : {a, b, c}) {
        h ^= uint32_t(v) * 0x9e3779b1u;
        h *= 16777619u;
        h ^= h >> 15;
    }
    return h;
}

float noise01(int32_t a, int32_t b, int32_t c) {
    return float(mix_hash(a, b, c) & 0xffffu) / 65535.0f;
}

// Smooth value noise over layout cells, for patches larger than a tile.
float patch_noise(float x, float y, float scale, int32_t salt) {
    const float fx = x / scale, fy = y / scale;
    const int32_t ix = int32_t(std::floor(fx)), iy = int32_t(std::floor(fy));
    const float tx = fx - float(ix), ty = fy - float(iy);
    auto at = [&](int32_t dx, int32_t dy) { return noise01(ix + dx, iy + dy, salt); };
    const float sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
    const float top = at(0, 0) + (at(1, 0) - at(0, 0)) * sx;
    const float bottom = at(0, 1) + (at(1, 1) - at(0, 1)) * sx;
    return top + (bottom - top) * sy;
}

struct Ramp {
    Color c[4];
};

Ramp ramp_of(Ground kind) {
    switch (kind) {
        case Ground::GRASS:
            return {{Color::html("#3c4a26"), Color::html("#56682f"), Color::html("#74873d"), Color::html("#93a650")}};
        case Ground::MUD:
            return {{Color::html("#4a4630"), Color::html("#5b583c"), Color::html("#656344"), Color::html("#7d7a55")}};
        case Ground::SAND:
            return {{Color::html("#8c7a4e"), Color::html("#a8925c"), Color::html("#bea66c"), Color::html("#d2bc82")}};
        case Ground::WATER:
            return {{Color::html("#2e4a4f"), Color::html("#35565a"), Color::html("#3f6468"), Color::html("#5f8a86")}};
        case Ground::PLANKS:
            return {{Color::html("#3a2414"), Color::html("#5e3a1e"), Color::html("#7a4b28"), Color::html("#a06a3c")}};
        default:
            return {{Color::html("#4b4c47"), Color::html("#5f605a"), Color::html("#73736b"), Color::html("#8a897f")}};
    }
}

// One 80 × 40 diamond: the material's ramp in a seeded dither, lit along its upper-left edges.
void paint_tile(Image& image, int32_t ox, int32_t oy, Ground kind, int32_t variant) {
    const Ramp ramp = ramp_of(kind);
    for (int32_t y = 0; y < TILE_H; ++y)
        for (int32_t x = 0; x < TILE_W; ++x) {
            const float dx = (float(x) + 0.5f - TILE_W * 0.5f) / (TILE_W * 0.5f);
            const float dy = (float(y) + 0.5f - TILE_H * 0.5f) / (TILE_H * 0.5f);
            const float edge = std::fabs(dx) + std::fabs(dy);
            if (edge > 1.0f) continue;
            const float n = noise01(x / 2 + variant * 131, y + variant * 71, int32_t(kind) * 17);
            int32_t step = n < 0.18f ? 0 : n < 0.62f ? 1 : n < 0.92f ? 2 : 3;
            switch (kind) {
                case Ground::PLANKS: {
                    // Boards along the quay with dark seams, light on their upper edge.
                    const int32_t band = ((x / 2 + y) % 10 + 10) % 10;
                    step = band == 0 ? 0 : band == 1 ? 3 : (n < 0.3f ? 1 : 2);
                    break;
                }
                case Ground::COBBLES: {
                    const int32_t cx = (x + (y / 5) * 3) % 8, cy = y % 5;
                    step = (cx == 0 || cy == 0) ? 0 : (cx == 1 || cy == 1) ? 3 : (n < 0.5f ? 1 : 2);
                    break;
                }
                case Ground::WATER: {
                    const float wave = std::sin(float(x) * 0.35f + float(y) * 0.9f + float(variant) * 2.1f);
                    step = wave > 0.93f ? 3 : wave > 0.55f ? 2 : n < 0.25f ? 0 : 1;
                    break;
                }
                case Ground::GRASS:
                    if (n > 0.97f) step = 3;
                    break;
                default:
                    break;
            }
            // Built surfaces catch the upper-left light on their edges; soft ground runs on unbroken.
            if (edge > 0.92f && (kind == Ground::PLANKS || kind == Ground::COBBLES)) {
                if (dx < 0.0f && dy < 0.0f) step = std::min(3, step + 1);
                if (dx > 0.0f && dy > 0.0f) step = std::max(0, step - 1);
            }
            image.set_pixel(ox + x, oy + y, ramp.c[step]);
        }
}

std::shared_ptr<TileSet> make_ground_tiles() {
    auto image = Image::create(TILE_W * VARIANTS, TILE_H * int32_t(Ground::COUNT), Image::Format::RGBA8);
    image->fill(Color{0, 0, 0, 0});
    for (int32_t k = 0; k < int32_t(Ground::COUNT); ++k)
        for (int32_t v = 0; v < VARIANTS; ++v) paint_tile(*image, v * TILE_W, k * TILE_H, Ground(k), v);
    auto source = TileSetAtlasSource::create();
    source->set_texture(ImageTexture::create_from_image(*image));
    source->set_texture_region_size({TILE_W, TILE_H});
    auto set = TileSet::create();
    set->set_tile_shape(TileSet::TileShape::ISOMETRIC);
    set->set_tile_layout(TileSet::TileLayout::DIAMOND_RIGHT);
    set->set_tile_size({TILE_W, TILE_H});
    set->add_custom_data_layer("walkable_surface", VariantType::BOOL);
    set->add_custom_data_layer("surface", VariantType::STRING);
    for (int32_t k = 0; k < int32_t(Ground::COUNT); ++k)
        for (int32_t v = 0; v < VARIANTS; ++v) {
            source->create_tile({v, k});
            TileData* data = source->get_tile_data({v, k});
            const bool water = Ground(k) == Ground::WATER;
            data->set_custom_data("walkable_surface", Variant(!water));
            data->set_custom_data("surface", Variant(water                    ? "Water"
                                                     : Ground(k) == Ground::SAND ? "Sand"
                                                                                 : "Ground"));
        }
    set->add_source(source, 0);
    return set;
}

// The port's ground by layout point: the sea beyond the north edge with a dock basin cut into the
// quay, a sand strip, timber quays and cobbled yards, then churned mud and grass inland.
Ground ground_at(Vector2 p) {
    const float shore = -420.0f + 40.0f * patch_noise(p.x, 0.0f, 260.0f, 7);
    const bool basin = p.x > 880.0f && p.x < 1240.0f && p.y < -300.0f;
    if (p.y < shore || basin) return Ground::WATER;
    if (p.y < shore + 60.0f) return Ground::SAND;
    if (p.y < -220.0f) return p.x > 1500.0f && p.x < 2300.0f ? Ground::COBBLES : Ground::PLANKS;
    const float yard = patch_noise(p.x, p.y, 320.0f, 11);
    if (p.y < 60.0f && yard > 0.55f) return Ground::COBBLES;
    const float mud = patch_noise(p.x, p.y, 180.0f, 23);
    if (mud > 0.58f) return Ground::MUD;
    if (p.x > 2250.0f && mud > 0.45f) return Ground::MUD;
    return Ground::GRASS;
}

Vector2 world(Vector2 layout) {
    return Arena::to_world(layout);
}

template <class T>
T* place(Node& parent, std::unique_ptr<T> node, const char* name, Vector2 layout) {
    if (!node) return nullptr;
    if (name) node->set_name(name);
    node->set_position(world(layout));
    return parent.add_child(std::move(node));
}

Node2D* sorted_holder(Node& root, const char* name) {
    auto* holder = root.make_child<Node2D>(name);
    holder->set_y_sort_enabled(true);
    return holder;
}

}  // namespace

const DepotScenes::Layout& DepotScenes::port_layout() {
    static const Layout layout = [] {
        Layout l;
        l.runner = {220, 300};
        l.ally = {160, 370};
        l.tank = {2860, 430};
        l.barracks = {{destructible_barracks::BRICK_SCENE, {2330, -150}},
                      {destructible_barracks::FIELD_SCENE, {2600, 110}},
                      {destructible_barracks::IRON_SCENE, {2470, 610}},
                      {destructible_barracks::FIELD_SCENE, {2690, 830}}};
        l.crews = {{"mg08", {1860, 120}}, {"mortar", {2170, 430}}, {"mg08", {1900, 730}}, {"mortar", {2180, -60}}};
        l.sectors = {{"Quay", {{"Post1", {1500, -170}, true}, {"Post2", {1560, 30}, false}}},
                     {"Yard", {{"Post1", {1440, 270}, true}, {"Post2", {1520, 450}, true}}},
                     {"Rails", {{"Post1", {1470, 650}, false}, {"Post2", {1560, 850}, true}}}};
        l.props = {{"props/barbed_wire_3x5", {1060, -90}},  {"props/barbed_wire_3x5", {1090, 210}},
                   {"props/barbed_wire_3x5", {1030, 530}},  {"props/barbed_wire_1x5", {1110, 820}},
                   {"props/barbed_wire_1x5", {1260, 380}},  {"props/explosive_barrel", {1310, -40}},
                   {"props/explosive_barrel", {1700, 560}}, {"props/explosive_barrel", {2060, 900}},
                   {"props/crates", {880, 110}},            {"props/crates", {1350, 720}},
                   {"props/crates", {2010, 280}},           {"props/crates", {700, 620}}};
        return l;
    }();
    return layout;
}

void DepotScenes::register_scenes(SceneRegistry& registry) {
    registry.set_scene(depot::DEPOT_ENTRY, [](Game& game) -> std::unique_ptr<Node> { return make_port(game, false); });
    registry.set_scene(depot::PORT_INFANTRY, [](Game& game) -> std::unique_ptr<Node> { return make_port(game, true); });
}

std::unique_ptr<depot> DepotScenes::make_port(Game& game, bool infantry_3d) {
    auto level = std::make_unique<depot>();
    level->set_name(infantry_3d ? "PortInfantry" : "DepotEntry");
    level->set_infantry_3d(infantry_3d);
    level->set_next_campaign_map(std::string(infantry_3d ? shell::Relay::FLANDERS_INFANTRY_MAP : shell::Relay::FLANDERS_MAP));
    level->set_y_sort_enabled(true);
    const Layout& l = port_layout();
    auto instance = [&game](const char* id) { return game.registry().instantiate(id, game); };

    add_coastal_ground(*level);
    auto* blockers = level->make_child<StaticBody2D>();
    blockers->set_name("Blockers");
    blockers->set_collision_layer(1);
    blockers->set_collision_mask(0);
    auto* gate = level->make_child<StaticBody2D>();
    gate->set_name("WaveGate");
    gate->set_collision_layer(1);
    gate->set_collision_mask(0);

    auto* effects = level->make_child<combat::GunEffects>();
    effects->set_name("GunEffects");

    std::unique_ptr<Node> made_runner = instance(combat::Runner::SCENE_ID);
    if (!dynamic_cast<combat::Runner*>(made_runner.get())) made_runner = combat::Runner::make();
    auto* runner = static_cast<combat::Runner*>(level->add_child(std::move(made_runner)));
    runner->set_name("Runner");
    runner->set_position(world(l.runner));
    runner->set_z_index(2);
    runner->set_collision_layer(depot::TEAMMATE_LAYER);

    std::unique_ptr<Node> made_ally = instance(combat::AllyRifleman::SCENE_ID);
    if (!dynamic_cast<combat::AllyRifleman*>(made_ally.get())) made_ally = combat::AllyRifleman::make();
    auto* ally = static_cast<combat::AllyRifleman*>(level->add_child(std::move(made_ally)));
    ally->set_name("Ally");
    ally->set_position(world(l.ally));

    sorted_holder(*level, "Opponents");
    sorted_holder(*level, "MedkitDrops");

    Node2D* crews = sorted_holder(*level, "Emplacements");
    for (size_t i = 0; i < l.crews.size(); ++i) {
        const Placed& c = l.crews[i];
        const bool mortar = std::string_view(c.scene) == "mortar";
        auto crew = Defense::make(mortar ? Defense::Weapon::MORTAR : Defense::Weapon::MG08);
        place(*crews, std::move(crew), (std::string(mortar ? "Mortar" : "MachineGun") + std::to_string(i + 1)).c_str(),
              c.at);
    }

    Node2D* barracks = sorted_holder(*level, "Barracks");
    for (size_t i = 0; i < l.barracks.size(); ++i) {
        std::unique_ptr<Node> b = instance(l.barracks[i].scene);
        auto* node = dynamic_cast<Node2D*>(b.get());
        if (!node) continue;
        node->set_name("Barracks" + std::to_string(i + 1));
        node->set_position(world(l.barracks[i].at));
        barracks->add_child(std::move(b));
    }

    Node2D* line = sorted_holder(*level, "DefenseLine");
    for (const Sector& s : l.sectors) {
        Node2D* sector = sorted_holder(*line, s.name);
        for (const Post& p : s.posts) {
            std::unique_ptr<Node> made = instance(combat::SandbagCover::SCENE_ID);
            if (!dynamic_cast<combat::SandbagCover*>(made.get())) made = combat::SandbagCover::make_2x1();
            auto* post = static_cast<combat::SandbagCover*>(made.get());
            post->starts_occupied = p.occupied;
            place(*sector, std::unique_ptr<combat::SandbagCover>(static_cast<combat::SandbagCover*>(made.release())),
                  p.name, p.at);
        }
    }

    Node2D* props = sorted_holder(*level, "Props");
    int serial = 0;
    for (const Placed& p : l.props) {
        std::unique_ptr<Node> made = instance(p.scene);
        auto* node = dynamic_cast<Node2D*>(made.get());
        if (!node) continue;
        node->set_name(std::string(SceneRegistry::base_name(p.scene)) + std::to_string(++serial));
        node->set_position(world(p.at));
        props->add_child(std::move(made));
    }

    std::unique_ptr<Node> made_tank = instance(tank_boss::SCENE_ID);
    if (!dynamic_cast<tank_boss*>(made_tank.get())) made_tank = tank_boss::make();
    auto* tank = static_cast<tank_boss*>(level->add_child(std::move(made_tank)));
    tank->set_name("Tank");
    tank->set_position(world(l.tank));

    auto* camera = level->make_child<combat::DepotCamera>();
    camera->set_name("DepotCamera");
    camera->set_position(runner->get_position());

    // The radio: the briefing when the campaign starts here, and the reports during the battle.
    level->add_child(depot_opening::make());
    level->play_opening = true;
    level->make_child<combat::MobileControls>();
    add_overlays(*level);
    return level;
}

Node2D* DepotScenes::add_coastal_ground(Node& root) {
    auto* coast = root.make_child<Node2D>("CoastalDepot");
    coast->set_y_sort_enabled(true);
    auto* ground = coast->make_child<TileMapLayer>("Ground");
    ground->set_tile_set(make_ground_tiles());
    ground->set_z_index(-5);
    ground->set_z_as_relative(false);
    // Cell (i, j) stands at layout (40 i, 40 j).
    ground->set_position(Arena::to_world({0, 0}) - Vector2{float(TILE_W) * 0.5f, float(TILE_H) * 0.5f});
    const Rect2 view = Arena::CAMERA_BOUNDS.grow(float(TILE_W));
    for (int32_t i = -26; i <= 104; ++i)
        for (int32_t j = -56; j <= 74; ++j) {
            const Vector2 layout{float(i) * TILE_LAYOUT, float(j) * TILE_LAYOUT};
            if (!view.has_point(Arena::to_world(layout))) continue;
            const Ground kind = ground_at(layout);
            const int32_t variant = int32_t(mix_hash(i, j, 5) % uint32_t(VARIANTS));
            ground->set_cell({i, j}, 0, {variant, int32_t(kind)});
        }
    auto* scenery = coast->make_child<Node2D>("Scenery");
    scenery->set_y_sort_enabled(true);
    return coast;
}

void DepotScenes::add_overlays(Node& root) {
    // The result screen: a shade over the battle and one panel in the game's look.
    auto* death = root.make_child<CanvasLayer>("DeathScreen");
    death->set_layer(DEATH_LAYER);
    auto* shade = death->add_child(std::make_unique<ColorRect>(Color{0.03f, 0.05f, 0.04f, 0.55f}, "Shade"));
    shade->set_theme(ProjectTheme::create());
    shade->set_anchors_and_offsets_preset(Control::PRESET_FULL_RECT);
    auto* center = shade->add_child(std::make_unique<CenterContainer>("Center"));
    center->set_anchors_and_offsets_preset(Control::PRESET_FULL_RECT);
    auto* panel = center->add_child(std::make_unique<PanelContainer>("Panel"));
    panel->set_custom_minimum_size({360, 0});
    auto* content = panel->add_child(std::make_unique<BoxContainer>(true, "Content"));
    content->add_theme_constant_override("separation", 14);
    auto* title = content->add_child(std::make_unique<Label>());
    title->set_name("Title");
    title->set_theme_type_variation("TitleLabel");
    title->set_horizontal_alignment(HorizontalAlignment::CENTER);
    auto* restart = content->add_child(std::make_unique<Button>());
    restart->set_name("Restart");
    restart->set_theme_type_variation("PrimaryButton");
    restart->set_custom_minimum_size({240, 46});
    restart->set_h_size_flags(Control::SIZE_SHRINK_CENTER);
    restart->set_default_cursor_shape(Control::CursorShape::POINTING_HAND);
    restart->add_to_group("mobile_direct_button");
    shade->add_to_group("mobile_ui_barrier");
    death->hide();

    // The respawn line at the top of the view.
    auto* respawn = root.make_child<CanvasLayer>("RespawnStatus");
    respawn->set_layer(RESPAWN_LAYER);
    auto* top = respawn->add_child(std::make_unique<MarginContainer>("Top"));
    top->set_theme(ProjectTheme::create());
    top->set_anchors_and_offsets_preset(Control::PRESET_TOP_WIDE);
    top->add_theme_constant_override("margin_top", 18);
    top->set_mouse_filter(Control::MouseFilter::IGNORE);
    auto* line = top->add_child(std::make_unique<PanelContainer>("Panel"));
    line->set_h_size_flags(Control::SIZE_SHRINK_CENTER);
    line->set_mouse_filter(Control::MouseFilter::IGNORE);
    auto* message = line->add_child(std::make_unique<Label>());
    message->set_name("Message");
    message->set_horizontal_alignment(HorizontalAlignment::CENTER);
    message->add_theme_color_override("font_color", ProjectTheme::GOLD);
    message->add_theme_font_size_override("font_size", 18);
    respawn->hide();
}

}  // namespace qrv::battle
