#pragma once
// Glyphs of one font at one pixel size (and one outline width), rasterised by SDL2_ttf on first
// use and packed into atlas pages. Glyphs are white with coverage in alpha, so a text's colour is
// its vertex colour and the fill and the outline of a text share one texture (and one batch).
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/rect2.h"
#include "engine/core/vector2.h"
#include "engine/render/image_texture.h"

typedef struct _TTF_Font TTF_Font;

namespace qrv {

class GlyphAtlas {
  public:
    struct Sprite {
        int32_t page = -1;  // -1: nothing to draw (a space)
        Rect2i rect;        // in the page
        Vector2 offset;     // top-left corner relative to the pen on the baseline
    };
    struct Glyph {
        Sprite fill;
        Sprite outline;
        float advance = 0.0f;
    };

    static constexpr int32_t PAGE_SIZE = 1024;

    // font_bytes (and every fallback's bytes) must outlive the atlas. Null when SDL2_ttf cannot
    // open the font at that size; a fallback that cannot be opened is left out. A code point the
    // font lacks comes from the first fallback that has it, set on the font's own baseline.
    static std::unique_ptr<GlyphAtlas> create(const std::vector<uint8_t>& font_bytes, int32_t size,
                                              int32_t outline,
                                              const std::vector<const std::vector<uint8_t>*>& fallbacks = {});
    ~GlyphAtlas();
    GlyphAtlas(const GlyphAtlas&) = delete;
    GlyphAtlas& operator=(const GlyphAtlas&) = delete;

    // Rasterises on first use; a code point that neither the font nor a fallback has shows the
    // replacement glyph (from the first font that has one), else "?".
    const Glyph& glyph(uint32_t codepoint);
    // Between two glyphs of the font itself; 0 across fonts.
    float kerning(uint32_t left, uint32_t right) const;
    // Which font draws the code point: 0 the font itself, 1.. the fallbacks, -1 none.
    int32_t source_of(uint32_t codepoint) const;
    const std::shared_ptr<ImageTexture>& page_texture(int32_t page) const {
        return pages_[size_t(page)].texture;
    }
    int32_t page_count() const { return int32_t(pages_.size()); }

    float ascent() const { return ascent_; }
    float descent() const { return descent_; }  // positive, below the baseline
    float line_height() const { return line_height_; }
    int32_t outline() const { return outline_; }

    // Textures are refreshed once per drawing of a text, not once per new glyph.
    void flush();

  private:
    struct Page {
        Image image;
        std::shared_ptr<ImageTexture> texture;
        int32_t shelf_x = 0, shelf_y = 0, shelf_h = 0;
        bool dirty = false;
    };
    struct Face {
        TTF_Font* fill = nullptr;
        TTF_Font* outline = nullptr;
        float ascent = 0;
    };
    GlyphAtlas() = default;
    Sprite rasterise(const Face& face, bool outline, uint32_t codepoint, int32_t shift);
    bool place(Vector2i size, int32_t& page, Vector2i& at);

    std::vector<Face> faces_;  // the font, then its fallbacks
    int32_t outline_ = 0;
    float ascent_ = 0, descent_ = 0, line_height_ = 0;
    std::vector<Page> pages_;
    std::unordered_map<uint32_t, Glyph> glyphs_;
};

}  // namespace qrv
