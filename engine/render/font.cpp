/*
 * Measures, wraps and draws text from glyph atlases that are built on demand, one per pixel size
 * and outline radius. Size queries and draws go through atlas(), which clamps its arguments and
 * caches the result, so even const methods can fill the mutable atlas map. The public draw calls
 * reduce to draw_line, which places the glyphs once and then records outline sprites, fill sprites
 * or both into the draw list. When an atlas cannot be made, sizes come back as zero and nothing is
 * drawn.
 */
#include "engine/render/font.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "engine/core/utf8.h"
#include "engine/io/content.h"

namespace qrv {

namespace {

// Sizes outside 1 to 512 are pulled in, so 0 gives the 1 pixel atlas and 2000 the 512 pixel one.
int32_t clamp_size(int32_t size) {
    return std::clamp(size, 1, Font::MAX_SIZE);
}

// An outline of n pixels is a stroke n wide centred on the glyph's edge.
int32_t stroke_radius(int32_t outline_size) {
    if (outline_size <= 0) return 0;
    // Half the stroke, rounded up: an outline of 1 gives radius 1, 4 gives 2 and 5 gives 3.
    return std::clamp((outline_size + 1) / 2, 1, Font::MAX_OUTLINE);
}

bool is_space(uint32_t cp) {
    return cp == ' ' || cp == '\t';
}

}  // namespace

std::shared_ptr<Font> Font::load_from_memory(std::vector<uint8_t> bytes) {
    if (bytes.empty()) return nullptr;
    auto font = std::make_shared<Font>(std::move(bytes));
    // Open it once now, so a file that is not a font fails here rather than at the first text.
    if (!font->atlas(16, 0)) return nullptr;
    return font;
}

std::shared_ptr<Font> Font::load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return nullptr;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return load_from_memory(std::move(bytes));
}

std::shared_ptr<Font> Font::load_from_content(const Content& content, std::string_view path) {
    FileBytes file = content.read(path);
    if (!file.ok()) return nullptr;
    return load_from_memory(std::move(file.bytes));
}

// Depth-first search through the fallbacks. It ends because add_fallback refuses a font that
// already leads back to this one, so the links form no cycle.
bool Font::reaches(const Font* other) const {
    if (this == other) return true;
    for (const auto& f : fallbacks_)
        if (f->reaches(other)) return true;
    return false;
}

bool Font::add_fallback(std::shared_ptr<Font> fallback) {
    // If A falls back on B, adding A to B is refused here because A reaches B. The walks in
    // reaches() and atlas() rely on this to end.
    if (!fallback || fallback->reaches(this)) return false;
    fallbacks_.push_back(std::move(fallback));
    // Pointers handed out by atlas() die here, so none may be kept across this call.
    atlases_.clear();  // rebuilt with the new chain on next use
    return true;
}

bool Font::has_glyph(uint32_t codepoint) const {
    // load_from_memory opens this same atlas, so asking right after loading builds nothing new.
    GlyphAtlas* a = atlas(16, 0);
    return a && a->source_of(codepoint) >= 0;
}

GlyphAtlas* Font::atlas(int32_t size, int32_t outline) const {
    // The clamped values form the key, so sizes 600 and 512 share one atlas.
    auto key = std::make_pair(clamp_size(size), std::clamp(outline, 0, MAX_OUTLINE));
    auto it = atlases_.find(key);
    if (it != atlases_.end()) return it->second.get();
    // The whole chain, depth first: a fallback's own fallbacks come right after it.
    std::vector<const std::vector<uint8_t>*> chain;
    std::vector<const Font*> stack;
    // The stack gives back its last entry first, so fallbacks are pushed in reverse to come out in
    // the order they were added. With fallbacks B and C, and D under B, the chain becomes B, D, C.
    for (auto f = fallbacks_.rbegin(); f != fallbacks_.rend(); ++f)
        stack.push_back(f->get());
    while (!stack.empty()) {
        const Font* f = stack.back();
        stack.pop_back();
        chain.push_back(&f->bytes_);
        for (auto g = f->fallbacks_.rbegin(); g != f->fallbacks_.rend(); ++g)
            stack.push_back(g->get());
    }
    auto a = GlyphAtlas::create(bytes_, key.first, key.second, chain);
    GlyphAtlas* raw = a.get();
    // A failed atlas is not stored: the caller gets null and the next request tries again.
    if (a) atlases_.emplace(key, std::move(a));
    return raw;
}

float Font::get_ascent(int32_t size) const {
    GlyphAtlas* a = atlas(size, 0);
    return a ? a->ascent() : 0.0f;
}

float Font::get_descent(int32_t size) const {
    GlyphAtlas* a = atlas(size, 0);
    return a ? a->descent() : 0.0f;
}

float Font::get_height(int32_t size) const {
    GlyphAtlas* a = atlas(size, 0);
    return a ? a->line_height() : 0.0f;
}

float Font::advance_of(GlyphAtlas& a, const std::vector<uint32_t>& cps) const {
    float x = 0.0f;
    uint32_t prev = 0;
    for (uint32_t cp : cps) {
        // A line break adds no width and leaves prev alone, so the characters on either side of it
        // are kerned as neighbours.
        if (cp == '\n') continue;
        if (prev) x += a.kerning(prev, cp);
        x += a.glyph(cp).advance;
        prev = cp;
    }
    return x;
}

Vector2 Font::get_string_size(std::string_view text, int32_t size) const {
    GlyphAtlas* a = atlas(size, 0);
    if (!a) return {};
    return {advance_of(*a, utf8::decode(text)), a->line_height()};
}

std::vector<std::string> Font::wrap_lines(std::string_view text, float width, int32_t size) const {
    std::vector<std::string> lines;
    GlyphAtlas* a = atlas(size, 0);
    const std::vector<uint32_t> cps = utf8::decode(text);
    // Nothing can be measured without an atlas, so the whole text comes back as one line, breaks
    // included.
    if (!a) return {std::string(text)};
    size_t para = 0;
    // The <= gives a text ending in '\n' a last empty line, and an empty text one empty line. For
    // "a\n", para goes 0, 2, 3 and the result is "a" and "".
    while (para <= cps.size()) {
        size_t para_end =
            std::find(cps.begin() + std::ptrdiff_t(para), cps.end(), uint32_t('\n')) - cps.begin();
        // Written as a negation so that a NaN width also splits only at line breaks.
        if (!(width > 0)) {
            lines.push_back(utf8::encode(cps.data() + para, cps.data() + para_end));
        } else {
            // Greedy fill, measuring advances with kerning as the line is drawn.
            size_t start = para;
            while (start < para_end || (start == para && para == para_end)) {
                if (start == para_end) {  // an empty paragraph is one empty line
                    lines.emplace_back();
                    break;
                }
                float x = 0.0f;
                uint32_t prev = 0;
                size_t last_break = std::string::npos;  // index of a space we may break at
                size_t i = start;
                for (; i < para_end; ++i) {
                    const uint32_t cp = cps[i];
                    float adv = a->glyph(cp).advance + (prev ? a->kerning(prev, cp) : 0.0f);
                    if (is_space(cp)) last_break = i;
                    // Spaces may run past the width, as they are trimmed below. Requiring i >
                    // start keeps at least one character on a line, so the loop advances however
                    // narrow the width is. With advances of 10, no kerning and a width of 35, "ab
                    // cd" stops at the c, since 30 + 10 > 35.
                    if (x + adv > width && !is_space(cp) && i > start) break;
                    x += adv;
                    prev = cp;
                }
                size_t end = i, next = i;
                if (i < para_end) {
                    // In that example the space at index 2 ends the line and the next one starts
                    // at 3. With no space to go back to, "abcdef" is cut at index 3 into "abc" and
                    // "def".
                    if (last_break != std::string::npos && last_break > start) {
                        end = last_break;
                        next = last_break + 1;
                    }
                }
                // Trailing spaces do not count on a wrapped line; leading ones of the next line go.
                size_t trimmed = end;
                while (trimmed > start && is_space(cps[trimmed - 1]))
                    --trimmed;
                lines.push_back(utf8::encode(cps.data() + start, cps.data() + trimmed));
                while (next < para_end && is_space(cps[next]))
                    ++next;
                start = next;
                if (start >= para_end) break;
            }
        }
        para = para_end + 1;
    }
    return lines;
}

Vector2 Font::get_multiline_string_size(std::string_view text, float width, int32_t size) const {
    std::vector<std::string> lines = wrap_lines(text, width, size);
    float w = 0.0f;
    for (const std::string& l : lines)
        w = std::max(w, get_string_size(l, size).x);
    return {w, get_height(size) * float(lines.size())};
}

void Font::draw_string(CanvasDrawList& list, Vector2 position, std::string_view text,
                       HorizontalAlignment alignment, float width, int32_t size, const Color& color,
                       int32_t outline_size, const Color& outline_color) const {
    // An invisible outline gets radius 0, so the text uses the atlas without outlines.
    const int32_t radius = outline_color.a > 0.0f ? stroke_radius(outline_size) : 0;
    draw_line(list, position, text, alignment, width, size, radius, color, outline_color, radius > 0, true);
}

void Font::draw_string_outline(CanvasDrawList& list, Vector2 position, std::string_view text,
                               HorizontalAlignment alignment, float width, int32_t size, int32_t outline_size,
                               const Color& color) const {
    const int32_t radius = stroke_radius(outline_size);
    if (radius == 0 || color.a <= 0.0f) return;
    draw_line(list, position, text, alignment, width, size, radius, color, color, true, false);
}

void Font::draw_line(CanvasDrawList& list, Vector2 position, std::string_view text,
                     HorizontalAlignment alignment, float width, int32_t size, int32_t radius,
                     const Color& color, const Color& outline_color, bool draw_outline,
                     bool draw_fill) const {
    if (!position.is_finite()) return;
    GlyphAtlas* a = atlas(size, radius);
    if (!a) return;
    const std::vector<uint32_t> cps = utf8::decode(text);
    if (width > 0 && alignment != HorizontalAlignment::LEFT) {
        const float w = advance_of(*a, cps);
        // Only the starting point moves: a text 60 wide in a width of 101 shifts by 20 when
        // centred (20.5 floored) and by 41 when right-aligned.
        position.x += alignment == HorizontalAlignment::CENTER ? std::floor((width - w) * 0.5f) : width - w;
    }
    struct Placed {
        const GlyphAtlas::Glyph* glyph;
        Vector2 pen;
    };
    std::vector<Placed> placed;
    placed.reserve(cps.size());
    float x = 0.0f;
    uint32_t prev = 0;
    for (uint32_t cp : cps) {
        if (cp == '\n') continue;
        if (prev) x += a->kerning(prev, cp);
        const GlyphAtlas::Glyph& g = a->glyph(cp);
        // The glyph pointers are kept across later glyph() calls, so this relies on the atlas not
        // moving glyphs it has already returned.
        placed.push_back({&g, position + Vector2{x, 0.0f}});
        x += g.advance;
        prev = cp;
    }
    // Runs once, after the last glyph lookup and before any page texture is asked for.
    a->flush();
    auto emit = [&](bool outline, const Color& c) {
        for (const Placed& p : placed) {
            const GlyphAtlas::Sprite& s = outline ? p.glyph->outline : p.glyph->fill;
            // A glyph without a sprite draws nothing, though its advance has already moved the
            // pen.
            if (s.page < 0) continue;
            const Rect2 src(Vector2(s.rect.position), Vector2(s.rect.size));
            list.add_texture_rect_region(a->page_texture(s.page), {(p.pen + s.offset).round(), src.size}, src,
                                         c);
        }
    };
    if (draw_outline && radius > 0) emit(true, outline_color);
    if (draw_fill) emit(false, color);
}

void Font::draw_multiline_string(CanvasDrawList& list, Vector2 position, std::string_view text,
                                 HorizontalAlignment alignment, float width, int32_t size, int32_t max_lines,
                                 const Color& color, int32_t outline_size, const Color& outline_color) const {
    std::vector<std::string> lines = wrap_lines(text, width, size);
    const float step = get_height(size);
    const int32_t radius = outline_color.a > 0.0f ? stroke_radius(outline_size) : 0;
    // A max_lines of 0 draws nothing; only negative values lift the limit.
    const int32_t count = max_lines < 0 ? int32_t(lines.size()) : std::min(max_lines, int32_t(lines.size()));
    // Outlines of every line first, so a line's outline never covers the fill of the line above.
    if (radius > 0)
        for (int32_t i = 0; i < count; ++i)
            draw_line(list, position + Vector2{0, step * float(i)}, lines[size_t(i)], alignment, width, size,
                      radius, color, outline_color, true, false);
    // The radius is passed again although no outline is drawn, so both rounds take their glyphs
    // from the same atlas.
    for (int32_t i = 0; i < count; ++i)
        draw_line(list, position + Vector2{0, step * float(i)}, lines[size_t(i)], alignment, width, size,
                  radius, color, outline_color, false, true);
}

}  // namespace qrv
