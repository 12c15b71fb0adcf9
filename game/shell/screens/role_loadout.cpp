/*
 * Turns a side and the four chosen loadout ids into the texts, weapon ids and insignia of the
 * class cards. It keeps no state: results come from constant tables, namely Relay's loadout rows
 * and weapon ids, the rig catalogue and the bit masks below. A weapon id picked by fills is what
 * the name, line, hint and view lookups take as their key. The insignia decides the rest, such as
 * the medkit texts and the drawn symbol.
 */
#include "game/shell/screens/role_loadout.h"

#include "game/rig/catalog.h"
#include "game/shell/core/relay.h"

namespace qrv::shell {

namespace {


// Lit columns of a row as a bit set: single columns and inclusive spans.
constexpr uint16_t cols(std::initializer_list<std::pair<int, int>> spans) {
    // Spans are OR-ed together, so overlaps do no harm: {{1, 2}, {8, 9}} sets bits 1, 2, 8 and 9
    // and gives 0x306.
    uint16_t bits = 0;
    for (auto [from, to] : spans)
        for (int c = from; c <= to; ++c)
            bits = uint16_t(bits | (1u << c));
    return bits;
}

// Three blocks of three columns with gaps at columns 3 and 7, which is 0x777.
constexpr uint16_t BELT = cols({{0, 2}, {4, 6}, {8, 10}});

// The order must follow the Insignia values, because mask() uses the enum value as the index.
constexpr std::array<RoleLoadout::Mask, RoleLoadout::INSIGNIA_COUNT> MASKS = {{
    // Three cartridges over a belt.
    {0, cols({{1, 1}, {5, 5}, {9, 9}}), BELT, BELT, BELT, BELT, BELT, BELT, 0, BELT, 0},
    // A sight.
    {cols({{5, 5}}), cols({{3, 7}}), cols({{2, 2}, {5, 5}, {8, 8}}), cols({{1, 1}, {9, 9}}),
     cols({{1, 1}, {9, 9}}), cols({{0, 2}, {5, 5}, {8, 10}}), cols({{1, 1}, {9, 9}}), cols({{1, 1}, {9, 9}}),
     cols({{2, 2}, {5, 5}, {8, 8}}), cols({{3, 7}}), cols({{5, 5}})},
    // Three points over a bar.
    {0, 0, cols({{5, 5}}), cols({{5, 5}}), cols({{2, 2}, {5, 5}, {8, 8}}), cols({{2, 2}, {5, 5}, {8, 8}}),
     cols({{1, 2}, {8, 9}}), cols({{0, 2}, {8, 10}}), cols({{0, 10}}), 0, 0},
    // A cross.
    {0, cols({{4, 6}}), cols({{4, 6}}), cols({{4, 6}}), cols({{1, 9}}), cols({{1, 9}}), cols({{1, 9}}),
     cols({{4, 6}}), cols({{4, 6}}), cols({{4, 6}}), 0},
    // An open hand.
    {cols({{4, 4}, {6, 6}}), cols({{2, 2}, {4, 4}, {6, 6}, {8, 8}}), cols({{2, 2}, {4, 4}, {6, 6}, {8, 8}}),
     cols({{2, 2}, {4, 8}}), cols({{2, 8}}), cols({{0, 0}, {2, 8}}), cols({{0, 8}}), cols({{1, 7}}),
     cols({{2, 7}}), cols({{3, 7}}), cols({{4, 7}})},
}};

// The id is checked against this class's own row, so an id that belongs only to another class also
// falls back to the row's first entry. The role class itself is not checked and must be a valid
// index.
std::string weapon_of(const std::array<int, 4>& loadouts, int role_class) {
    int id = loadouts[size_t(role_class)];
    const auto& row = Relay::BRITISH_LOADOUTS[size_t(role_class)];
    bool in_row = false;
    for (int l : row)
        in_row = in_row || l == id;
    if (!in_row) id = row[0];
    return std::string(Relay::BRITISH_WEAPONS[size_t(id)]);
}

// The catalogue's tables are read directly (they are constant data in its header), so the shell
// needs no link to the rig library, which itself builds on the shell.
const rig::CatalogItem* catalog_item(std::string_view id) {
    // The result points into the constant table, so callers hold it without owning it; null means
    // no item has this id.
    for (const rig::CatalogItem& item : rig::Catalog::ITEMS)
        if (item.id == id) return &item;
    return nullptr;
}

}  // namespace

const rig::WeaponView* RoleLoadout::profile_view(std::string_view weapon_id) {
    const rig::CatalogItem* item = catalog_item(weapon_id);
    if (!item) return nullptr;
    // Two items are drawn from a view other than their profile. The key alone is not enough: the
    // view must also have a grip and slot 3, and the first such view wins.
    const std::string_view key =
        weapon_id == "stick_grenade" ? "upright" : (weapon_id == "tea" ? "carry" : "profile");
    for (const rig::WeaponView& view : item->views)
        if (view.key == key && view.grip != rig::WeaponView::NONE && view.has_slot(3)) return &view;
    return nullptr;
}

std::array<RoleLoadout::Fill, 4> RoleLoadout::fills(const std::array<int, 4>& loadouts, bool german) {
    // The German side ignores the loadouts. Its rifle id has no "_scoped" in it, so its second
    // card always shows the rifleman, while a British scoped rifle turns that card into the
    // sniper.
    const std::string gun = german ? "mg08" : weapon_of(loadouts, 0);
    const std::string rifle = german ? "mauser" : weapon_of(loadouts, 1);
    const std::string medic = german ? "mauser" : weapon_of(loadouts, 2);
    const bool scoped = rifle.find("_scoped") != std::string::npos;
    return {{
        {"Пулемётчик", gun, GUNNER},
        {scoped ? "Снайпер" : "Стрелок", rifle, scoped ? SNIPER : RIFLEMAN},
        {"Медик", medic, MEDIC},
        {"Без оружия", "", UNARMED},
    }};
}

std::string RoleLoadout::loadout_line(std::string_view weapon_id, Insignia insignia) {
    // The insignia decides here, so a weapon id passed along with UNARMED is ignored.
    if (insignia == UNARMED) return std::string(EMPTY_HANDS);
    std::string line = weapon_name(weapon_id);
    if (insignia == MEDIC) line += MEDKIT_SUFFIX;
    return line;
}

std::string RoleLoadout::hint(std::string_view weapon_id, Insignia insignia) {
    std::string text = loadout_line(weapon_id, insignia);
    if (insignia == MEDIC) text += "\n" + std::string(MEDKIT_HINT);
    return text;
}

std::string RoleLoadout::weapon_name(std::string_view weapon_id) {
    if (weapon_id == "enfield") return "Enfield";
    if (weapon_id == "mauser") return "Mauser";
    if (weapon_id == "webley") return "Webley Mk VI";
    if (const rig::CatalogItem* item = catalog_item(weapon_id)) return std::string(item->name);
    return std::string(weapon_id);
}

std::vector<RoleLoadout::Choice> RoleLoadout::weapon_choices(int role_class) {
    std::vector<Choice> out;
    // The range check comes before the table is indexed. Each choice carries the loadout id, which
    // need not equal its position in the list.
    if (role_class < 0 || role_class >= int(Relay::BRITISH_LOADOUTS.size())) return out;
    for (int id : Relay::BRITISH_LOADOUTS[size_t(role_class)])
        out.push_back({id, weapon_name(Relay::BRITISH_WEAPONS[size_t(id)])});
    return out;
}

const RoleLoadout::Mask& RoleLoadout::mask(Insignia insignia) {
    int i = int(insignia);
    // A value cast from outside the enum reads as the first mask instead of indexing past the
    // table.
    if (i < 0 || i >= INSIGNIA_COUNT) i = 0;
    return MASKS[size_t(i)];
}

bool RoleLoadout::lit(Insignia insignia, int column, int row) {
    // Checked before the shift and the row lookup. For MEDIC, row 1 lights columns 4 to 6, so
    // column 4 gives true and column 3 false.
    if (column < 0 || row < 0 || column >= MASK_SIZE || row >= MASK_SIZE) return false;
    return (mask(insignia)[size_t(row)] >> column) & 1u;
}

}  // namespace qrv::shell
