/*
 * Keeps each kind of theme item in its own hash table, under one string joined from the type and
 * the item name. Setters overwrite, and finders return a pointer into the table, or null when that
 * exact pair was not set. Finders do not follow variations: a caller that wants the fallback steps
 * through get_type_variation_base itself.
 */
#include "engine/ui/theme.h"

#include <algorithm>

namespace qrv {

// The separator keeps pairs apart: without it, "ab" with "c" and "a" with "bc" would both give
// "abc".
std::string Theme::key(std::string_view type, std::string_view name) {
    std::string k;
    k.reserve(type.size() + name.size() + 1);
    k.append(type);
    k.push_back('\x1f');
    k.append(name);
    return k;
}

namespace {

template <class T, class M>
const T* find_in(const M& table, const std::string& k) {
    // Inserting into an unordered_map does not move its elements, so the returned pointer outlives
    // later insertions; setting the same key again changes the value it points to.
    auto it = table.find(k);
    return it == table.end() ? nullptr : &it->second;
}

}  // namespace

void Theme::set_color(std::string_view type, std::string_view name, const Color& color) {
    colors_[key(type, name)] = color;
}

const Color* Theme::find_color(std::string_view type, std::string_view name) const {
    return find_in<Color>(colors_, key(type, name));
}

void Theme::set_constant(std::string_view type, std::string_view name, int32_t value) {
    constants_[key(type, name)] = value;
}

const int32_t* Theme::find_constant(std::string_view type, std::string_view name) const {
    return find_in<int32_t>(constants_, key(type, name));
}

void Theme::set_font_size(std::string_view type, std::string_view name, int32_t size) {
    // Zero and negative sizes become 1 here, while set_default_font_size turns them into 0, its
    // unset value.
    font_sizes_[key(type, name)] = std::clamp(size, 1, Font::MAX_SIZE);
}

const int32_t* Theme::find_font_size(std::string_view type, std::string_view name) const {
    return find_in<int32_t>(font_sizes_, key(type, name));
}

void Theme::set_font(std::string_view type, std::string_view name, FontRef font) {
    fonts_[key(type, name)] = std::move(font);
}

const FontRef* Theme::find_font(std::string_view type, std::string_view name) const {
    return find_in<FontRef>(fonts_, key(type, name));
}

void Theme::set_stylebox(std::string_view type, std::string_view name, StyleBoxRef style) {
    styles_[key(type, name)] = std::move(style);
}

const StyleBoxRef* Theme::find_stylebox(std::string_view type, std::string_view name) const {
    return find_in<StyleBoxRef>(styles_, key(type, name));
}

void Theme::set_icon(std::string_view type, std::string_view name, TextureRef icon) {
    icons_[key(type, name)] = std::move(icon);
}

const TextureRef* Theme::find_icon(std::string_view type, std::string_view name) const {
    return find_in<TextureRef>(icons_, key(type, name));
}

bool Theme::set_type_variation(std::string_view variation, std::string_view base_type) {
    if (variation.empty() || base_type.empty() || variation == base_type) return false;
    // Walking up from the base must not come back to the variation.
    std::string_view at = base_type;
    // With B based on A already stored, basing A on B walks B, then A, and is refused. The guard
    // ends the walk after size + 1 steps at the latest.
    for (size_t guard = 0; !at.empty() && guard <= variations_.size(); ++guard) {
        if (at == variation) return false;
        at = get_type_variation_base(at);
    }
    variations_[std::string(variation)] = std::string(base_type);
    return true;
}

// The view points into the stored string, so setting this variation again invalidates it.
std::string_view Theme::get_type_variation_base(std::string_view type) const {
    auto it = variations_.find(std::string(type));
    return it == variations_.end() ? std::string_view{} : std::string_view(it->second);
}

void Theme::set_default_font_size(int32_t size) {
    default_font_size_ = size <= 0 ? 0 : std::min(size, Font::MAX_SIZE);
}

}  // namespace qrv
