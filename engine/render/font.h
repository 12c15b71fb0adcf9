#pragma once
// A TrueType font at any pixel size, with outlines. Texts are UTF-8 (malformed bytes show the
// replacement glyph). Positions are the left end of the baseline, as for every text the canvas draws.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/color.h"
#include "engine/core/vector2.h"
#include "engine/render/canvas_draw_list.h"
#include "engine/render/glyph_atlas.h"

namespace qrv {

class Content;

enum class HorizontalAlignment : uint8_t { LEFT, CENTER, RIGHT };

class Font {
  public:
    static constexpr int32_t MAX_SIZE = 512;
    static constexpr int32_t MAX_OUTLINE = 64;

    static std::shared_ptr<Font> load_from_memory(std::vector<uint8_t> bytes);
    static std::shared_ptr<Font> load(const std::string& path);
    // Through the game's content (packs mounted over the packaged folder), e.g. "fonts/PTS55F.ttf".
    static std::shared_ptr<Font> load_from_content(const Content& content, std::string_view path);

    // Glyphs this font lacks come from the fallbacks, in the order they were added. A font that
    // is this one, or that falls back on this one, is refused.
    bool add_fallback(std::shared_ptr<Font> fallback);
    const std::vector<std::shared_ptr<Font>>& get_fallbacks() const { return fallbacks_; }
    // Whether the font or one of its fallbacks draws the code point.
    bool has_glyph(uint32_t codepoint) const;

    float get_ascent(int32_t size) const;
    float get_descent(int32_t size) const;
    float get_height(int32_t size) const;  // distance between two lines' baselines
    // Width of the text's advance, and the line height.
    Vector2 get_string_size(std::string_view text, int32_t size) const;
    // Greedy word wrap to width (whole words; a word longer than the width is cut between
    // characters); '\n' always breaks. Width of 0 or less only splits at '\n'.
    std::vector<std::string> wrap_lines(std::string_view text, float width, int32_t size) const;
    Vector2 get_multiline_string_size(std::string_view text, float width, int32_t size) const;

    // Records the text into list. With width > 0 the alignment places it inside [x, x + width].
    // An outline of outline_size pixels (a stroke centred on the glyph edge, so about half of it
    // shows outside) is drawn under the fill when outline_size > 0 and outline_color is visible.
    void draw_string(CanvasDrawList& list, Vector2 position, std::string_view text,
                     HorizontalAlignment alignment, float width, int32_t size, const Color& color,
                     int32_t outline_size = 0, const Color& outline_color = {0, 0, 0, 1}) const;
    // Only the outline, in color.
    void draw_string_outline(CanvasDrawList& list, Vector2 position, std::string_view text,
                             HorizontalAlignment alignment, float width, int32_t size, int32_t outline_size,
                             const Color& color) const;
    // Wrapped to width; max_lines < 0 draws every line.
    void draw_multiline_string(CanvasDrawList& list, Vector2 position, std::string_view text,
                               HorizontalAlignment alignment, float width, int32_t size, int32_t max_lines,
                               const Color& color, int32_t outline_size = 0,
                               const Color& outline_color = {0, 0, 0, 1}) const;

    explicit Font(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}

  private:
    GlyphAtlas* atlas(int32_t size, int32_t outline) const;
    float advance_of(GlyphAtlas& a, const std::vector<uint32_t>& cps) const;
    void draw_line(CanvasDrawList& list, Vector2 position, std::string_view text,
                   HorizontalAlignment alignment, float width, int32_t size, int32_t radius,
                   const Color& color, const Color& outline_color, bool draw_outline, bool draw_fill) const;

    bool reaches(const Font* other) const;

    std::vector<uint8_t> bytes_;
    std::vector<std::shared_ptr<Font>> fallbacks_;
    mutable std::map<std::pair<int32_t, int32_t>, std::unique_ptr<GlyphAtlas>> atlases_;
};

using FontRef = std::shared_ptr<Font>;

}  // namespace qrv
