/*
 * Makes a toggle button that presents one role as an insignia, a name, a weapon picture and a
 * loadout line, and also builds the row of four such cards and the weapon picker that goes with
 * them. The child controls are created in the constructor, so a card can be filled before it joins
 * a tree. Filling stores the loadout, then refreshes pictures and colours; pictures come from the
 * tree and are therefore fetched again on entry. Colours follow the pressed, disabled and insignia
 * state and are reapplied on each toggle.
 */
#include "game/shell/screens/role_card.h"

#include <array>

#include "engine/core/log.h"
#include "engine/render/image.h"
#include "engine/render/image_texture.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/box_container.h"
#include "engine/ui/grid_container.h"
#include "engine/ui/label.h"
#include "engine/ui/margin_container.h"
#include "engine/ui/option_button.h"
#include "engine/ui/panel_container.h"
#include "engine/ui/style_box_flat.h"
#include "engine/ui/texture_rect.h"
#include "game/rig/rig_pictures.h"
#include "game/rig/weapon_view.h"
#include "game/shell/core/relay.h"

namespace qrv::shell {

namespace {

constexpr float PICTURE_SCALE = 1.65f;
constexpr float UNARMED_PICTURE = 30.0f;

// The insignia pictures, drawn once per tree from the insignia masks.
struct RoleSymbols {
    std::array<TextureRef, RoleLoadout::INSIGNIA_COUNT> textures;
    RoleSymbols() {
        for (int s = 0; s < RoleLoadout::INSIGNIA_COUNT; ++s) {
            // Lit pixels are opaque white and the rest transparent, so one picture can take any
            // colour through self-modulation in sync_state.
            Image image(RoleLoadout::MASK_SIZE, RoleLoadout::MASK_SIZE, Image::Format::RGBA8);
            for (int y = 0; y < RoleLoadout::MASK_SIZE; ++y)
                for (int x = 0; x < RoleLoadout::MASK_SIZE; ++x)
                    image.set_pixel(
                        x, y, RoleLoadout::lit(RoleLoadout::Insignia(s), x, y) ? Color(1, 1, 1, 1) : Color(1, 1, 1, 0));
            textures[size_t(s)] = ImageTexture::create_from_image(std::move(image));
        }
    }
};

// A content picture from the game's store; null (no picture) outside a game's tree or when the
// picture cannot be read.
TextureRef content_picture(const Node& card, std::string_view path) {
    rig::RigPictures* pictures = rig::RigPictures::of(card);
    if (!pictures || pictures->is_placeholder(path)) return nullptr;
    return pictures->texture(path);
}

StyleBoxRef card_style(const Color& fill, const Color& border, int width, bool draw_center = true) {
    auto s = std::make_shared<StyleBoxFlat>(fill, border, width, 3);
    s->set_draw_center(draw_center);
    return s;
}

}  // namespace

RoleCard::RoleCard() : Button() {
    // set_loadout and set_compact use the child pointers without a null test, so the parts have to
    // exist from construction on.
    build();
}

void RoleCard::build() {
    set_name("RoleCard");
    // The pressed state stays after the click and marks the chosen card; accent reads it.
    set_toggle_mode(true);
    set_focus_mode(FocusMode::ALL);
    set_custom_minimum_size(MIN_SIZE);
    set_h_size_flags(SIZE_EXPAND_FILL);
    set_clip_text(true);
    set_default_cursor_shape(CursorShape::POINTING_HAND);
    // The caption is kept for accessibility and search but never drawn: the parts below show it.
    for (std::string_view c : {"font_color", "font_hover_color", "font_pressed_color",
                               "font_hover_pressed_color", "font_focus_color", "font_disabled_color"})
        add_theme_color_override(c, Color(0, 0, 0, 0));
    const Color fill = Color::from_rgba8(0x1d, 0x2d, 0x27);
    const Color hover = Color::from_rgba8(0x26, 0x3a, 0x32);
    const Color edge = Color::from_rgba8(0x7c, 0x8d, 0x67);
    add_theme_stylebox_override("normal", card_style(fill, edge, 1));
    add_theme_stylebox_override("hover", card_style(hover, edge, 1));
    add_theme_stylebox_override("pressed", card_style(Color::from_rgba8(0x2e, 0x3b, 0x2a), GOLD, 2));
    add_theme_stylebox_override("hover_pressed", card_style(Color::from_rgba8(0x36, 0x44, 0x30), GOLD, 2));
    add_theme_stylebox_override("disabled", card_style(fill, edge, 1));
    // Drawn without a centre, so the focus outline leaves the fill of the current state visible.
    add_theme_stylebox_override("focus",
                                card_style(Color(0, 0, 0, 0), Color(0.95f, 0.95f, 0.9f, 0.9f), 2, false));

    margin_ = add_internal_child(std::make_unique<MarginContainer>("Margin"));
    margin_->set_anchors_and_offsets_preset(PRESET_FULL_RECT);
    // The parts cover the whole card. Each of them ignores the mouse so that hover and clicks
    // reach the button beneath; a new part needs the same setting.
    margin_->set_mouse_filter(MouseFilter::IGNORE);
    margin_->add_theme_constant_override("margin_left", 10);
    margin_->add_theme_constant_override("margin_right", 10);
    margin_->add_theme_constant_override("margin_top", 8);
    margin_->add_theme_constant_override("margin_bottom", 8);

    auto* column = margin_->add_child(std::make_unique<BoxContainer>(true, "Column"));
    column->set_mouse_filter(MouseFilter::IGNORE);
    column->add_theme_constant_override("separation", 4);

    auto* heading = column->add_child(std::make_unique<BoxContainer>(false, "Heading"));
    heading->set_mouse_filter(MouseFilter::IGNORE);
    heading->add_theme_constant_override("separation", 7);
    icon_ = heading->add_child(std::make_unique<TextureRect>("Insignia"));
    icon_->set_custom_minimum_size({16, 16});
    icon_->set_expand_mode(TextureRect::ExpandMode::IGNORE_SIZE);
    icon_->set_stretch_mode(TextureRect::StretchMode::KEEP_ASPECT_CENTERED);
    // Nearest filtering keeps the hard pixel edges of the mask when it is scaled to the 16 pixel
    // box.
    icon_->set_texture_filter(TextureFilterMode::NEAREST);
    icon_->set_mouse_filter(MouseFilter::IGNORE);
    icon_->set_v_size_flags(SIZE_SHRINK_CENTER);
    name_ = heading->add_child(std::make_unique<Label>());
    name_->set_name("ClassName");
    name_->add_theme_font_size_override("font_size", 16);
    name_->set_h_size_flags(SIZE_EXPAND_FILL);
    name_->set_clip_text(true);
    name_->set_mouse_filter(MouseFilter::IGNORE);

    plate_ = column->add_child(std::make_unique<PanelContainer>("Plate"));
    plate_->set_mouse_filter(MouseFilter::IGNORE);
    plate_->set_custom_minimum_size({0, 36});
    plate_->set_v_size_flags(SIZE_EXPAND_FILL);
    plate_->add_theme_stylebox_override(
        "panel", card_style(Color::from_rgba8(0x10, 0x1b, 0x18, 0xc0), Color(0, 0, 0, 0), 0));
    auto* pictures = plate_->add_child(std::make_unique<BoxContainer>(false, "Pictures"));
    pictures->set_mouse_filter(MouseFilter::IGNORE);
    pictures->set_alignment(BoxContainer::AlignmentMode::CENTER);
    pictures->add_theme_constant_override("separation", 8);
    weapon_ = pictures->add_child(std::make_unique<TextureRect>("Weapon"));
    // The texture's own size is ignored here; show_pictures sets the box through the custom
    // minimum size. The medkit below gets no such size and is shown unscaled.
    weapon_->set_expand_mode(TextureRect::ExpandMode::IGNORE_SIZE);
    weapon_->set_stretch_mode(TextureRect::StretchMode::KEEP_ASPECT_CENTERED);
    weapon_->set_texture_filter(TextureFilterMode::NEAREST);
    weapon_->set_mouse_filter(MouseFilter::IGNORE);
    weapon_->set_v_size_flags(SIZE_SHRINK_CENTER);
    medkit_ = pictures->add_child(std::make_unique<TextureRect>("Medkit"));
    medkit_->set_texture_filter(TextureFilterMode::NEAREST);
    medkit_->set_stretch_mode(TextureRect::StretchMode::KEEP_CENTERED);
    medkit_->set_mouse_filter(MouseFilter::IGNORE);
    medkit_->set_v_size_flags(SIZE_SHRINK_CENTER);
    medkit_->set_visible(false);

    line_ = column->add_child(std::make_unique<Label>());
    line_->set_name("Loadout");
    line_->add_theme_font_size_override("font_size", 12);
    line_->set_clip_text(true);
    line_->set_text_overrun_behavior(TextOverrunBehavior::TRIM_ELLIPSIS);
    line_->set_mouse_filter(MouseFilter::IGNORE);
    line_->add_theme_color_override("font_color", Color::from_rgba8(0xc9, 0xd1, 0xc3));
}

// The position of a card in the returned array is the number passed to on_pick, 0 to 3. The
// toggles are not linked to one another here, so a pick does not release the other cards.
std::array<RoleCard*, 4> RoleCard::add_row(Container& parent, std::function<void(int)> on_pick) {
    auto* grid = parent.add_child(std::make_unique<GridContainer>("Cards"));
    grid->set_columns(4);
    grid->add_theme_constant_override("h_separation", 8);
    grid->add_theme_constant_override("v_separation", 8);
    grid->set_h_size_flags(SIZE_EXPAND_FILL);
    std::array<RoleCard*, 4> cards{};
    // The four handlers share one callable, so any state it carries is common to all cards. An
    // empty one is accepted and picks are then ignored.
    auto pick = std::make_shared<std::function<void(int)>>(std::move(on_pick));
    for (int i = 0; i < 4; ++i) {
        cards[size_t(i)] = grid->add_child(std::make_unique<RoleCard>());
        cards[size_t(i)]->set_name("Card" + std::to_string(i));
        cards[size_t(i)]->pressed.connect([pick, i] {
            if (*pick) (*pick)(i);
        });
    }
    return cards;
}

void RoleCard::set_roles(const std::array<RoleCard*, 4>& cards, const std::array<int, 4>& loadouts,
                         bool german) {
    // The four loadouts are resolved together in one call, and result i belongs to card i. A null
    // card is skipped without shifting the others.
    const auto fills = RoleLoadout::fills(loadouts, german);
    for (size_t i = 0; i < 4; ++i)
        if (cards[i]) cards[i]->set_loadout(fills[i].class_name, fills[i].weapon_id, fills[i].insignia);
}

OptionButton* RoleCard::add_weapon_picker(Container& parent, std::function<void(int)> on_loadout) {
    auto* picker = parent.add_child(std::make_unique<OptionButton>("WeaponPicker"));
    picker->set_custom_minimum_size({0, 44});
    picker->set_tooltip_text(std::string(PICKER_HINT));
    picker->set_accessibility_name(std::string(PICKER_HINT));
    picker->set_h_size_flags(SIZE_EXPAND_FILL);
    picker->set_clip_text(true);
    // The signal carries a row index, while the caller wants a loadout, which set_weapon_options
    // stored as the item's id. The captured picker owns this signal, so the pointer is valid
    // whenever the handler runs.
    picker->item_selected.connect([picker, on_loadout](int32_t index) {
        if (on_loadout) on_loadout(int(picker->get_item_id(index)));
    });
    return picker;
}

void RoleCard::set_weapon_options(OptionButton& picker, int role_class, int selected_loadout, bool may_show) {
    const auto choices = RoleLoadout::weapon_choices(role_class);
    // With fewer than two choices there is nothing to pick, so the picker is hidden. Its old items
    // stay in place until the next call that shows it.
    if (!may_show || choices.size() < 2) {
        picker.set_visible(false);
        return;
    }
    // Items are appended below, so without clearing, each refresh would repeat the list.
    picker.clear();
    for (const auto& c : choices)
        picker.add_item(c.text, c.loadout);
    // Turns a loadout into its row. If the choices had loadouts 4 and 7, selecting 7 would give
    // row 1, while 5 is not offered and falls back to row 0.
    const int32_t index = picker.get_item_index(selected_loadout);
    picker.select(index >= 0 ? index : 0);
    picker.set_visible(true);
}

TextureRef RoleCard::role_symbol(SceneTree& tree, Insignia insignia) {
    int i = int(insignia);
    // A value outside the enumeration would index past the array, so it is shown as the first
    // insignia.
    if (i < 0 || i >= RoleLoadout::INSIGNIA_COUNT) i = 0;
    return tree.owned<RoleSymbols>().textures[size_t(i)];
}

// Replaces the whole content of the card and may be called again at any time, in or out of a tree.
// Outside a tree the texts are complete, but the insignia stays empty until _enter_tree.
void RoleCard::set_loadout(std::string class_name, std::string weapon_id, Insignia insignia) {
    class_name_ = std::move(class_name);
    insignia_ = insignia;
    const std::string line = RoleLoadout::loadout_line(weapon_id, insignia);
    line_->set_text(line);
    name_->set_text(class_name_);
    // This caption is the invisible one; the visible name and line are the labels set above.
    set_text(class_name_ + "\n" + line);
    set_tooltip_text(RoleLoadout::hint(weapon_id, insignia));
    set_accessibility_name(class_name_ + ", " + line);

    // Moved only now because the line and the hint above still read the argument. show_pictures
    // works from the stored id and insignia, so both must be in place before it runs.
    weapon_id_ = std::move(weapon_id);
    show_pictures();
    sync_state();
}

void RoleCard::_enter_tree() {
    Button::_enter_tree();
    // Repeats the picture step for a card that was filled before it had a tree to take textures
    // from.
    show_pictures();
}

// The plate has three cases: an unarmed role repeats its insignia there, a weapon with a known
// view shows that view's picture, and anything else leaves the plate without a weapon picture.
void RoleCard::show_pictures() {
    SceneTree* tree = get_tree();
    icon_->set_texture(tree ? role_symbol(*tree, insignia_) : nullptr);
    if (insignia_ == RoleLoadout::UNARMED) {
        weapon_->set_texture(tree ? role_symbol(*tree, insignia_) : nullptr);
        weapon_->set_custom_minimum_size({UNARMED_PICTURE, UNARMED_PICTURE});
    } else if (const rig::WeaponView* view = RoleLoadout::profile_view(weapon_id_)) {
        TextureRef texture = content_picture(*this, view->texture);
        weapon_->set_texture(texture);
        // A missing or non-positive value counts as 1, which also rules out a division by zero
        // below.
        const float texels =
            view->has_slot(rig::WeaponView::TEXELS_SLOT) && view->texels > 0.0f ? view->texels : 1.0f;
        // A 120 x 30 picture with texels 2 is scaled by 1.65 / 2 = 0.825 to 99 x 24.75. Without a
        // texture the size is zero, so no earlier size lingers.
        weapon_->set_custom_minimum_size(texture ? texture->get_sizev() * (PICTURE_SCALE / texels)
                                                 : Vector2());
    } else {
        weapon_->set_texture(nullptr);
        weapon_->set_custom_minimum_size({});
    }
    const bool medic = insignia_ == RoleLoadout::MEDIC;
    medkit_->set_visible(medic);
    // Loaded the first time a medic is shown and then kept. If loading gave nothing, the next call
    // tries again.
    if (medic && !medkit_->get_texture()) medkit_->set_texture(content_picture(*this, MEDKIT_PICTURE));
}

std::string RoleCard::loadout_text() const {
    return line_->get_text();
}

Color RoleCard::accent() const {
    return is_pressed() ? GOLD : PAPER;
}

// Reads the current state and does not watch it, so it has to run after a change to the pressed,
// disabled or insignia state.
void RoleCard::sync_state() {
    const Color a = accent();
    name_->add_theme_color_override("font_color", a);
    icon_->set_self_modulate(a);
    // A weapon picture keeps its own colours under plain white. The unarmed picture is a white
    // mask and takes the accent like the heading icon.
    weapon_->set_self_modulate(insignia_ == RoleLoadout::UNARMED ? a : Color(1, 1, 1, 1));
    // Applied to the margin, so it fades all the parts inside together and leaves the button's own
    // box to its disabled style.
    margin_->set_modulate(Color(1, 1, 1, is_disabled() ? DISABLED_OPACITY : 1.0f));
}

// Switches between the two heights in either direction. The loadout line is only hidden, so
// loadout_text still returns it in compact form.
void RoleCard::set_compact(bool compact) {
    compact_ = compact;
    compact_set_ = true;
    set_custom_minimum_size({MIN_SIZE.x, compact ? COMPACT_HEIGHT : MIN_SIZE.y});
    line_->set_visible(!compact);
    // Both values replace the 36 set in build, so a card that never gets this call keeps the
    // taller plate.
    plate_->set_custom_minimum_size({0, compact ? 29.0f : 31.0f});
    margin_->add_theme_constant_override("margin_top", compact ? 4 : 8);
    margin_->add_theme_constant_override("margin_bottom", compact ? 4 : 8);
}

void RoleCard::_toggled(bool) {
    // The style boxes already differ by state; this carries the change over to the name and icon
    // colours.
    sync_state();
}

}  // namespace qrv::shell
