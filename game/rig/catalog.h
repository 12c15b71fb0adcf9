#pragma once
// The one table of the weapons and carried items that soldiers hold: id, Russian name and kind,
// and the side-view pictures with their anchor points. The weapon lab stores edited anchors in
// "anchors.json" in the per-user data folder; every anchor lookup reads that file again, so an
// edit reaches the game at the next lookup without a restart.
#include <array>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/variant.h"
#include "engine/core/vector2.h"
#include "engine/io/files.h"
#include "game/rig/anchor_points.h"
#include "game/rig/weapon_view.h"
#include "game/shell/core/weapon_ids.h"

namespace qrv::rig {

class RigPictures;

struct CatalogItem {
    shell::WeaponId weapon;
    std::string_view id;  // the weapon's name
    std::string_view name;  // Russian display name
    std::string_view kind;  // Russian category
    std::span<const WeaponView> views;
};

struct CatalogModifications {
    std::string_view base;
    std::span<const std::string_view> variants;
};

namespace catalog_tables {

using V = Vector2i;
constexpr V N = WeaponView::NONE;

// One view per item, in item order.
inline constexpr std::array<WeaponView, 18> VIEWS = {{
    {"profile", "Базовый вид", "assets/qrv/weapons/enfield_profile.png", V{15, 8}, V{25, 5}, V{41, 3}, 1.0f,
     V{16, 2}, 8},
    {"profile", "Базовый вид", "assets/qrv/weapons/lewis.png", V{13, 12}, V{25, 9}, V{53, 5}, 1.0f, V{19, 6},
     8},
    {"profile", "Базовый вид", "assets/qrv/weapons/mauser_profile.png", V{15, 8}, V{25, 5}, V{40, 3}, 1.0f,
     V{16, 2}, 8},
    {"profile", "Базовый вид", "assets/qrv/weapons/mg08.png", V{9, 8}, V{24, 6}, V{43, 5}, 1.0f, V{11, 5}, 8},
    {"profile", "Под углом", "assets/qrv/weapons/grenade.png", V{5, 6}, N, N, 1.0f, N, 6},
    {"profile", "Под углом", "assets/props/medkit_dressing_pouch_34.png", V{15, 4}, N, N, 3.0f, N, 7},
    {"profile", "Базовый вид", "assets/qrv/weapons/webley_profile.png", V{4, 8}, N, V{19, 3}, 1.0f, V{8, 3},
     8},
    {"profile", "Базовый вид", "assets/qrv/weapons/enfield_bayonet_profile.png", V{15, 8}, V{25, 5}, V{41, 3},
     1.0f, V{16, 2}, 8},
    {"profile", "Базовый вид", "assets/qrv/weapons/enfield_scoped.png", V{15, 10}, V{25, 8}, V{41, 6}, 1.0f,
     V{16, 5}, 8},
    {"profile", "Базовый вид", "assets/qrv/weapons/mauser_bayonet_profile.png", V{15, 8}, V{25, 5}, V{40, 3},
     1.0f, V{16, 2}, 8},
    {"profile", "Базовый вид", "assets/qrv/weapons/mauser_scoped.png", V{15, 10}, V{25, 8}, V{40, 5}, 1.0f,
     V{16, 4}, 8},
    {"profile", "Базовый вид", "assets/qrv/weapons/enfield_scoped_bayonet.png", V{15, 10}, V{25, 8}, V{41, 6},
     1.0f, V{16, 5}, 8},
    {"profile", "Базовый вид", "assets/qrv/weapons/mauser_scoped_bayonet.png", V{15, 10}, V{25, 8}, V{40, 5},
     1.0f, V{16, 4}, 8},
    {"profile", "Базовый вид", "assets/qrv/weapons/captured_dark_profile.png", V{4, 7}, N, V{19, 2}, 1.0f,
     V{8, 1}, 8},
    {"profile", "Базовый вид", "assets/qrv/weapons/captured_wood_profile.png", V{4, 8}, N, V{18, 3}, 1.0f,
     V{6, 2}, 8},
    {"profile", "Базовый вид", "assets/qrv/weapons/captured_stock.png", V{13, 8}, V{21, 5}, V{30, 3}, 1.0f,
     V{19, 1}, 8},
    {"upright", "Вертикально", "assets/qrv/weapons/stick_grenade_upright.png", V{4, 16}, N, N, 1.0f, N, 6},
    {"carry", "Базовый вид", "assets/props/tea_mug.png", V{4, 8}, N, N, 1.25f, N, 7},
}};

constexpr std::span<const WeaponView> view_of(size_t i) {
    return {&VIEWS[i], 1};
}

// An item of the catalog, named by its weapon; its view is the i-th of VIEWS.
constexpr CatalogItem item(shell::WeaponId weapon, std::string_view name, std::string_view kind, size_t view) {
    return {weapon, shell::weapon_name(weapon), name, kind, view_of(view)};
}

inline constexpr std::array<std::string_view, 3> ENFIELD_MODS = {"enfield_scoped", "enfield_bayonet",
                                                                 "enfield_scoped_bayonet"};
inline constexpr std::array<std::string_view, 3> MAUSER_MODS = {"mauser_scoped", "mauser_bayonet",
                                                                "mauser_scoped_bayonet"};
inline constexpr std::array<std::string_view, 1> C96_MODS = {"captured_stock"};

}  // namespace catalog_tables

class Catalog {
  public:
    Catalog() = delete;

    using Pair = std::pair<std::string_view, std::string_view>;

    // Anchor kinds in their fixed order, with the slot of the view record that holds each default.
    static constexpr std::array<std::string_view, 4> ANCHOR_KINDS = {"grip", "support", "muzzle", "ejection"};
    static constexpr std::array<int, 4> ANCHOR_SLOTS = {3, 4, 5, 7};
    static constexpr std::array<Pair, 4> POINT_LABELS = {{{"grip", "Основной хват"},
                                                          {"support", "Вторая рука"},
                                                          {"muzzle", "Дульный срез"},
                                                          {"ejection", "Выброс гильзы"}}};
    static constexpr std::array<Pair, 4> POINT_COLORS = {
        {{"grip", "#f2c27b"}, {"support", "#84cec4"}, {"muzzle", "#f19778"}, {"ejection", "#c2a7eb"}}};
    static constexpr Vector2i NONE = WeaponView::NONE;

    static constexpr WeaponView ENFIELD_PROFILE = catalog_tables::VIEWS[0];
    static constexpr WeaponView LEWIS_PROFILE = catalog_tables::VIEWS[1];
    static constexpr WeaponView MAUSER_PROFILE = catalog_tables::VIEWS[2];
    static constexpr WeaponView MG08_PROFILE = catalog_tables::VIEWS[3];

    static constexpr std::array<CatalogItem, 18> ITEMS = {{
        catalog_tables::item(shell::WeaponId::ENFIELD, "Винтовка Enfield", "Винтовка", 0),
        catalog_tables::item(shell::WeaponId::LEWIS, "Lewis", "Ручной пулемёт", 1),
        catalog_tables::item(shell::WeaponId::MAUSER, "Винтовка Mauser", "Винтовка", 2),
        catalog_tables::item(shell::WeaponId::MG08, "MG 08/15", "Ручной пулемёт", 3),
        catalog_tables::item(shell::WeaponId::GRENADE, "Ручная граната", "Метательное", 4),
        catalog_tables::item(shell::WeaponId::MEDKIT, "Аптечка", "Метательное", 5),
        catalog_tables::item(shell::WeaponId::WEBLEY, "Webley Mk VI", "Револьвер", 6),
        catalog_tables::item(shell::WeaponId::ENFIELD_BAYONET, "Enfield со штыком", "Винтовка", 7),
        catalog_tables::item(shell::WeaponId::ENFIELD_SCOPED, "Enfield с оптикой", "Винтовка", 8),
        catalog_tables::item(shell::WeaponId::MAUSER_BAYONET, "Mauser со штыком", "Винтовка", 9),
        catalog_tables::item(shell::WeaponId::MAUSER_SCOPED, "Mauser с оптикой", "Винтовка", 10),
        catalog_tables::item(shell::WeaponId::ENFIELD_SCOPED_BAYONET, "Enfield с оптикой и штыком", "Винтовка", 11),
        catalog_tables::item(shell::WeaponId::MAUSER_SCOPED_BAYONET, "Mauser с оптикой и штыком", "Винтовка", 12),
        catalog_tables::item(shell::WeaponId::CAPTURED_DARK, "Mauser C96", "Пистолет", 13),
        catalog_tables::item(shell::WeaponId::CAPTURED_WOOD, "Luger", "Пистолет", 14),
        catalog_tables::item(shell::WeaponId::CAPTURED_STOCK, "Mauser C96 с прикладом", "Пистолет с прикладом", 15),
        catalog_tables::item(shell::WeaponId::STICK_GRENADE, "Граната с рукояткой", "Метательное", 16),
        catalog_tables::item(shell::WeaponId::TEA, "Кружка с чаем", "Предмет", 17),
    }};

    static constexpr std::array<CatalogModifications, 3> MODIFICATIONS = {{
        {"enfield", catalog_tables::ENFIELD_MODS},
        {"mauser", catalog_tables::MAUSER_MODS},
        {"captured_dark", catalog_tables::C96_MODS},
    }};
    static constexpr std::array<Pair, 7> MOD_LABELS = {{
        {"enfield_scoped", "Оптика"},
        {"mauser_scoped", "Оптика"},
        {"enfield_bayonet", "Штык"},
        {"mauser_bayonet", "Штык"},
        {"enfield_scoped_bayonet", "Оптика и штык"},
        {"mauser_scoped_bayonet", "Оптика и штык"},
        {"captured_stock", "Приклад"},
    }};

    // The anchor file lives in this folder of the per-user data folder.
    static constexpr std::string_view STORAGE_DIRECTORY = "weapon_lab";
    static constexpr std::string_view STORAGE_FILE = "anchors.json";
    // The anchor file relative to the per-user data folder.
    static constexpr std::string_view STORAGE_PATH = "weapon_lab/anchors.json";
    // Stored anchors may lie at most this far outside their picture.
    static constexpr int ANCHOR_LIMIT = 32;
    // A longer anchor file is not one the weapon lab wrote; it is refused like a malformed one.
    static constexpr size_t MAX_FILE_BYTES = size_t(256) << 10;
    static constexpr int FILE_VERSION = 1;

    // The weapon lab's folder and the anchor file, inside the per-user data folder.
    static std::filesystem::path storage_directory();
    static std::filesystem::path storage_path();

    // Null for an id outside ITEMS.
    static const CatalogItem* find(std::string_view id);
    static int index_of(std::string_view id);
    static bool is_modification(std::string_view id);
    // The label of a modification id, empty for others.
    static std::string_view mod_label(std::string_view id);

    // The base item followed by its modifications in their listed order; only the base item when it
    // has none; empty for an unknown id.
    static std::vector<const CatalogItem*> configurations(std::string_view base_id);
    // Indices of ITEMS (modifications only when asked) by category rank, ties by index.
    static std::vector<int> sorted_indices(bool include_modifications = false);
    static int category_order(std::string_view kind);

    // The key of an item view in the anchor file: "id/view".
    static std::string variant_key(std::string_view item_id, std::string_view view_key);
    static std::string variant_key(const CatalogItem& item, const WeaponView& view) {
        return variant_key(item.id, view.key);
    }
    static float texels_per_pixel(const WeaponView& view);
    static AnchorPoints default_points(const WeaponView& view);
    // The defaults of the view with the saved overrides of that item view laid over them; the file
    // is read again on every call.
    // Saved points are kept within reach of the view's picture, as `pictures` reads it.
    static AnchorPoints points(RigPictures& pictures, std::string_view item_id, const WeaponView& view,
                               const std::filesystem::path& path = storage_path());

    // The "anchors" object of the file: an empty Dictionary when there is no file, nil when the file
    // exists but is not a valid anchor file (unreadable, too long, malformed, wrong version).
    static Variant load_saved_anchors(const std::filesystem::path& path);
    // The valid stored overrides of one entry, as integer points within reach of the picture.
    static AnchorPoints saved_points(const Variant& anchors, std::string_view key, const WeaponView& view,
                                     Vector2i picture_size);
    // Each axis clamped to [-ANCHOR_LIMIT, size + ANCHOR_LIMIT], then rounded half away from zero.
    static Vector2i bounded_point(double x, double y, Vector2i size);
    static Vector2i bounded_point(Vector2 point, Vector2i size) {
        return bounded_point(point.x, point.y, size);
    }
    // A finite integer or real; never a boolean, a text or anything else.
    static bool is_number(const Variant& value);

    // The anchor file's text for a set of edits: "version" 1 and, per edited item view ("id/view"),
    // only its edited kinds as integer pairs; tab indentation, keys sorted. Non-finite points are left
    // out.
    using Edits = std::vector<std::pair<std::string, AnchorPoints>>;
    static std::string anchors_text(const Edits& edits);
    // Writes anchors_text to `path` through "<path>.next" renamed over it, making the folder first;
    // on failure the temporary is gone and the old file stands.
    static FileStatus save_anchors(const Edits& edits, const std::filesystem::path& path = storage_path());
};

}  // namespace qrv::rig
