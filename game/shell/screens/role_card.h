#pragma once
// The class card: one toggle button showing a class's insignia and name, its weapon's picture and
// name, and the medkit for the medic. The class-level operations build the row of four cards and
// the weapon picker of the chosen class and fill them from the session's loadouts.
#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "engine/render/texture2d.h"
#include "engine/ui/button.h"
#include "game/shell/screens/role_loadout.h"

namespace qrv {
class Container;
class SceneTree;
class GridContainer;
class Label;
class MarginContainer;
class OptionButton;
class PanelContainer;
class TextureRect;
}  // namespace qrv

namespace qrv::shell {

class RoleCard : public Button {
  public:
    using Insignia = RoleLoadout::Insignia;
    static constexpr Color PAPER = Color::from_rgba8(0xe4, 0xec, 0xe0);
    static constexpr Color GOLD = Color::from_rgba8(0xef, 0xcf, 0x8f);
    static constexpr float DISABLED_OPACITY = 0.52f;
    static constexpr Vector2 MIN_SIZE{132.0f, 92.0f};
    static constexpr float COMPACT_HEIGHT = 62.0f;
    static constexpr std::string_view MEDKIT_PICTURE = "assets/props/medkit_dressing_pouch_34.png";
    static constexpr std::string_view PICKER_HINT = "Оружие выбранного класса";

    RoleCard();
    std::string_view get_class() const override { return "RoleCard"; }

    // ---- Class-level ----
    // A grid of four columns with four empty cards; pressing card i calls on_pick(i).
    static std::array<RoleCard*, 4> add_row(Container& parent, std::function<void(int)> on_pick);
    static void set_roles(const std::array<RoleCard*, 4>& cards, const std::array<int, 4>& british_loadouts,
                          bool german = false);
    static OptionButton* add_weapon_picker(Container& parent, std::function<void(int)> on_loadout);
    // Lists the class's weapons, selecting `selected_loadout`; hides the picker when it may not
    // show or the class has a single choice (then its entries stay as they were).
    static void set_weapon_options(OptionButton& picker, int role_class, int selected_loadout, bool may_show);
    static std::string weapon_name(std::string_view weapon_id) { return RoleLoadout::weapon_name(weapon_id); }
    // The tree's insignia texture, made on first use.
    static TextureRef role_symbol(SceneTree& tree, Insignia insignia);

    // ---- Per card ----
    void set_loadout(std::string class_name, std::string weapon_id, Insignia insignia);
    void sync_state();
    void set_compact(bool compact);

    // Looking in (tests, screenshots).
    const std::string& class_name() const { return class_name_; }
    std::string loadout_text() const;
    Insignia insignia() const { return insignia_; }
    Color accent() const;
    bool is_compact() const { return compact_; }
    Label* name_label() const { return name_; }
    TextureRect* weapon_picture() const { return weapon_; }
    TextureRect* medkit_picture() const { return medkit_; }

  protected:
    void _toggled(bool pressed) override;
    // The weapon and medkit pictures come from the game's picture store, so they show once the
    // card is in a game's tree.
    void _enter_tree() override;

  private:
    void build();
    void show_pictures();

    MarginContainer* margin_ = nullptr;
    TextureRect* icon_ = nullptr;
    Label* name_ = nullptr;
    PanelContainer* plate_ = nullptr;
    TextureRect* weapon_ = nullptr;
    TextureRect* medkit_ = nullptr;
    Label* line_ = nullptr;
    std::string class_name_;
    std::string weapon_id_;
    Insignia insignia_ = RoleLoadout::GUNNER;
    bool compact_ = false;
    bool compact_set_ = false;
};

}  // namespace qrv::shell
