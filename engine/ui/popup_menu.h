#pragma once
// A pop-up list of items: plain, check or radio items, separators, each with an id, an optional
// icon, a tooltip and a disabled state. Choosing an item (a click, or Up/Down and "ui_accept")
// emits id_pressed and index_pressed and closes the list (check items can keep it open). A list
// taller than the view scrolls with the wheel. Theme: `panel`, `hover`, `font`, `font_size`,
// `font_color`, `font_hover_color`, `font_disabled_color`, `font_selected_color`,
// `separator_color`, `check_color`, `v_separation` (between items), `h_separation`,
// `item_start_padding`, `item_end_padding`.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/signal.h"
#include "engine/render/texture2d.h"
#include "engine/ui/popup.h"

namespace qrv {

class PopupMenu : public Popup {
  public:
    enum class Checkable : uint8_t { NONE, CHECK, RADIO };
    struct Item {
        std::string text;
        int64_t id = 0;
        TextureRef icon;
        std::string tooltip;
        Checkable checkable = Checkable::NONE;
        bool checked = false;
        bool disabled = false;
        bool separator = false;
    };

    explicit PopupMenu(std::string name = {});
    std::string_view get_class() const override { return "PopupMenu"; }
    std::span<const std::string_view> get_theme_type_chain() const override;

    // An id of -1 takes the item's index.
    void add_item(std::string text, std::optional<int64_t> id = std::nullopt);
    void add_icon_item(TextureRef icon, std::string text, std::optional<int64_t> id = std::nullopt);
    void add_check_item(std::string text, std::optional<int64_t> id = std::nullopt);
    void add_radio_check_item(std::string text, std::optional<int64_t> id = std::nullopt);
    void add_separator(std::string label = {});
    void remove_item(int32_t index);
    void clear();
    int32_t get_item_count() const { return int32_t(items_.size()); }
    // Out-of-range indices are ignored (setters) or give empty values (getters).
    const Item* get_item(int32_t index) const;
    void set_item_text(int32_t index, std::string text);
    std::string get_item_text(int32_t index) const;
    void set_item_id(int32_t index, int64_t id);
    int64_t get_item_id(int32_t index) const;
    // The first item with this id, or -1.
    int32_t get_item_index(int64_t id) const;
    void set_item_icon(int32_t index, TextureRef icon);
    void set_item_tooltip(int32_t index, std::string tooltip);
    std::string get_item_tooltip(int32_t index) const;
    void set_item_disabled(int32_t index, bool disabled);
    bool is_item_disabled(int32_t index) const;
    void set_item_checked(int32_t index, bool checked);
    bool is_item_checked(int32_t index) const;
    void set_item_as_checkable(int32_t index, bool checkable);
    bool is_item_checkable(int32_t index) const;
    bool is_item_separator(int32_t index) const;

    void set_hide_on_item_selection(bool hide) { hide_on_item_ = hide; }
    void set_hide_on_checkable_item_selection(bool hide) { hide_on_checkable_ = hide; }
    // The item the keyboard (or the pointer) is on, -1 for none.
    void set_focused_item(int32_t index);
    int32_t get_focused_item() const { return focused_; }
    // Chooses an item as a click would (nothing for separators and disabled items).
    void activate_item(int32_t index);
    // The item under a local point, or -1; and an item's rectangle (local).
    int32_t get_item_at_position(Vector2 point) const;
    Rect2 get_item_rect(int32_t index) const;
    // Scrolls the least needed to show the item.
    void scroll_to_item(int32_t index);

    std::string get_tooltip(Vector2 point) const override;
    Vector2 get_minimum_size() const override;

    Signal<int64_t> id_pressed;
    Signal<int32_t> index_pressed;
    Signal<int64_t> id_focused;

  protected:
    void _gui_input(InputEvent& event) override;
    void _draw() override;
    void _about_to_popup() override;

  private:
    void changed();
    float item_height(int32_t index) const;
    Rect2 list_rect() const;  // inside the panel
    float content_height() const;
    bool selectable(int32_t index) const;
    void step_focus(int32_t dir);

    std::vector<Item> items_;
    int32_t focused_ = -1;
    float scroll_ = 0.0f;
    bool hide_on_item_ = true;
    bool hide_on_checkable_ = true;
    bool press_seen_ = false;
    bool moved_over_items_ = false;
};

}  // namespace qrv
