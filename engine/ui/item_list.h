#pragma once
// A list of rows to choose one from (a lab's list of weapons or joints): each row has a text, an
// optional icon drawn inside a fixed box, a tooltip and a disabled state. A click or Up/Down picks a
// row and emits item_selected; select() picks one from code without a signal. Rows taller than the
// list scroll (wheel, bar), and the chosen row can be brought into view. Texts too long for the row
// end in "…". Theme: `panel`, `selected`, `hovered`, `focus`, `font`, `font_size`, `font_color`,
// `font_selected_color`, `font_disabled_color`, `v_separation` (between rows), `h_separation`
// (between icon and text).
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/signal.h"
#include "engine/render/texture2d.h"
#include "engine/ui/control.h"

namespace qrv {

class ScrollBar;

class ItemList : public Control {
  public:
    struct Item {
        std::string text;
        TextureRef icon;
        std::string tooltip;
        bool disabled = false;
    };

    explicit ItemList(std::string name = {});
    ~ItemList() override;
    std::string_view get_class() const override { return "ItemList"; }
    std::span<const std::string_view> get_theme_type_chain() const override;

    // Returns the new row's index.
    int32_t add_item(std::string text, TextureRef icon = nullptr);
    void remove_item(int32_t index);
    void clear();
    int32_t get_item_count() const { return int32_t(items_.size()); }
    // Out-of-range indices are ignored (setters) or give empty values (getters).
    void set_item_text(int32_t index, std::string text);
    std::string get_item_text(int32_t index) const;
    void set_item_icon(int32_t index, TextureRef icon);
    void set_item_tooltip(int32_t index, std::string tooltip);
    std::string get_item_tooltip(int32_t index) const;
    void set_item_disabled(int32_t index, bool disabled);
    bool is_item_disabled(int32_t index) const;

    // Icons are fitted into this box, keeping their shape (0 × 0: their own size).
    void set_fixed_icon_size(Vector2i size);
    Vector2i get_fixed_icon_size() const { return icon_box_; }

    // -1 clears the choice; out-of-range indices are ignored. Emits nothing.
    void select(int32_t index);
    int32_t get_selected() const { return selected_; }
    // Scrolls the least needed to show the chosen row.
    void ensure_current_is_visible();
    // The row under a local point, or -1; a row's rectangle (local, scrolled).
    int32_t get_item_at_position(Vector2 point) const;
    Rect2 get_item_rect(int32_t index) const;
    ScrollBar* get_v_scroll_bar() const { return bar_; }

    std::string get_tooltip(Vector2 point) const override;
    Vector2 get_minimum_size() const override;

    Signal<int32_t> item_selected;

  protected:
    void _gui_input(InputEvent& event) override;
    void _draw() override;
    void _notification(int what) override;

  private:
    void changed();
    void update_bar();
    // Picks a row as the user does: selects it and emits item_selected (the last thing done, as a
    // handler may free the list).
    void choose(int32_t index);
    void step(int32_t dir);
    float row_height() const;
    Vector2 icon_size(const Item& item) const;
    Rect2 list_rect() const;  // inside the panel, less the bar
    float content_height() const;

    std::vector<Item> items_;
    ScrollBar* bar_ = nullptr;
    Vector2i icon_box_;
    int32_t selected_ = -1;
};

}  // namespace qrv
