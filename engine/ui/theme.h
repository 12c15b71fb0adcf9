#pragma once
// A theme as plain data: colours, constants, font sizes, fonts, style boxes and icons, each named
// within a control type ("Button", "Label"…). A type variation ("PrimaryButton") names a base type
// it falls back to. Controls look items up through their own overrides, then the themes of their
// ancestors, then the project theme (see Control).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/color.h"
#include "engine/render/font.h"
#include "engine/render/texture2d.h"
#include "engine/ui/style_box_flat.h"

namespace qrv {

class Theme {
  public:
    void set_color(std::string_view type, std::string_view name, const Color& color);
    const Color* find_color(std::string_view type, std::string_view name) const;
    void set_constant(std::string_view type, std::string_view name, int32_t value);
    const int32_t* find_constant(std::string_view type, std::string_view name) const;
    // Sizes are clamped to 1..Font::MAX_SIZE.
    void set_font_size(std::string_view type, std::string_view name, int32_t size);
    const int32_t* find_font_size(std::string_view type, std::string_view name) const;
    void set_font(std::string_view type, std::string_view name, FontRef font);
    const FontRef* find_font(std::string_view type, std::string_view name) const;
    void set_stylebox(std::string_view type, std::string_view name, StyleBoxRef style);
    const StyleBoxRef* find_stylebox(std::string_view type, std::string_view name) const;
    void set_icon(std::string_view type, std::string_view name, TextureRef icon);
    const TextureRef* find_icon(std::string_view type, std::string_view name) const;

    // Items of a variation that are not set fall back to `base_type`'s. A variation cannot name
    // itself or build a loop (refused).
    bool set_type_variation(std::string_view variation, std::string_view base_type);
    // "" when `type` is no variation.
    std::string_view get_type_variation_base(std::string_view type) const;

    // Used when no type sets a font or a font size.
    void set_default_font(FontRef font) { default_font_ = std::move(font); }
    const FontRef& get_default_font() const { return default_font_; }
    void set_default_font_size(int32_t size);
    int32_t get_default_font_size() const { return default_font_size_; }  // 0: unset

  private:
    template <class T>
    using Table = std::unordered_map<std::string, T>;
    static std::string key(std::string_view type, std::string_view name);

    Table<Color> colors_;
    Table<int32_t> constants_;
    Table<int32_t> font_sizes_;
    Table<FontRef> fonts_;
    Table<StyleBoxRef> styles_;
    Table<TextureRef> icons_;
    std::unordered_map<std::string, std::string> variations_;
    FontRef default_font_;
    int32_t default_font_size_ = 0;
};

using ThemeRef = std::shared_ptr<Theme>;

}  // namespace qrv
