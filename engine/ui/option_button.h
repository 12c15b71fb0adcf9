#pragma once
// A picker: a button showing the chosen item of a list, which drops down below it when pressed.
// Items carry ids, tooltips and a disabled state; choosing one emits item_selected (not when the
// chosen item is chosen again, unless reselection is allowed). select() changes the choice
// without a signal. The list is a PopupMenu (get_popup()) that can be watched and closed.
#include <cstdint>
#include <optional>
#include <string>

#include "engine/core/signal.h"
#include "engine/ui/button.h"

namespace qrv {

class PopupMenu;

class OptionButton : public Button {
  public:
    explicit OptionButton(std::string name = {});
    std::string_view get_class() const override { return "OptionButton"; }
    std::span<const std::string_view> get_theme_type_chain() const override;

    // Without an id the item takes its index; an id given is kept, whatever its value (-1 too).
    // The first item added becomes the choice.
    void add_item(std::string text, std::optional<int64_t> id = std::nullopt);
    void add_icon_item(TextureRef icon, std::string text, std::optional<int64_t> id = std::nullopt);
    void add_separator(std::string label = {});
    void remove_item(int32_t index);
    void clear();
    int32_t get_item_count() const;
    std::string get_item_text(int32_t index) const;
    void set_item_text(int32_t index, std::string text);
    int64_t get_item_id(int32_t index) const;
    int32_t get_item_index(int64_t id) const;
    void set_item_tooltip(int32_t index, std::string tooltip);
    std::string get_item_tooltip(int32_t index) const;
    void set_item_disabled(int32_t index, bool disabled);
    bool is_item_disabled(int32_t index) const;

    // -1 clears the choice; out-of-range indices are ignored. Emits nothing.
    void select(int32_t index);
    int32_t get_selected() const { return selected_; }
    // The chosen item's id, -1 without a choice.
    int64_t get_selected_id() const;
    // Chooses by id (as select); false when no item has it.
    bool select_id(int64_t id);

    // With this on (the default) the button is as wide as its longest item; off, it keeps to the
    // chosen item's width (and with clip_text, to no text width at all).
    void set_fit_to_longest_item(bool fit);
    bool is_fit_to_longest_item() const { return fit_longest_; }
    void set_allow_reselect(bool allow) { allow_reselect_ = allow; }

    PopupMenu* get_popup() const { return popup_; }
    // Opens the list below the button (as a press does).
    void show_popup();

    Vector2 get_minimum_size() const override;

    Signal<int32_t> item_selected;
    Signal<int32_t> item_focused;

  protected:
    void _pressed() override;
    void _draw() override;
    float extra_right() const override;

  private:
    void on_item_chosen(int32_t index);

    PopupMenu* popup_ = nullptr;
    int32_t selected_ = -1;
    bool fit_longest_ = true;
    bool allow_reselect_ = false;
};

}  // namespace qrv
