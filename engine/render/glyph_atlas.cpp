/*
 * Draws each code point once into a shared page image and answers later requests from a cache. A
 * lookup that misses picks the first face that has the code point, renders it, crops the result to
 * its covered pixels and packs that into the last page. New pixels reach only the CPU image and
 * mark the page dirty; flush() then carries dirty pages to their textures. So fetch all the glyphs
 * of a text first, then flush, then use the page textures, which are null until a page's first
 * flush.
 */
#include "engine/render/glyph_atlas.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <algorithm>

namespace qrv {

namespace {

constexpr uint32_t REPLACEMENT = 0xFFFD;
constexpr int32_t PADDING = 1;  // keeps neighbours apart under linear filtering

// SDL_RWFromConstMem refers to the bytes without copying them, and the font goes on reading
// through that stream while it is open. The 1 passed to TTF_OpenFontRW hands the stream over, so
// it is closed even when opening fails.
TTF_Font* open(const std::vector<uint8_t>& bytes, int32_t size) {
    if (!TTF_WasInit() && TTF_Init() != 0) return nullptr;
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
    if (!rw) return nullptr;
    return TTF_OpenFontRW(rw, 1, size);
}

}  // namespace

std::unique_ptr<GlyphAtlas> GlyphAtlas::create(const std::vector<uint8_t>& bytes, int32_t size, int32_t outline,
                                               const std::vector<const std::vector<uint8_t>*>& fallbacks) {
    std::unique_ptr<GlyphAtlas> a(new GlyphAtlas());
    a->outline_ = outline;
    // Adds a face whole or not at all. The outline width is a setting of the font handle, so the
    // outline gets a second handle and the two styles can be drawn without switching it back and
    // forth. The size limit guards the cast to int in open().
    auto add_face = [&](const std::vector<uint8_t>& b) {
        if (b.empty() || b.size() > size_t(INT32_MAX)) return false;
        Face f;
        f.fill = open(b, size);
        if (!f.fill) return false;
        if (outline > 0) {
            f.outline = open(b, size);
            if (!f.outline) {
                TTF_CloseFont(f.fill);
                return false;
            }
            TTF_SetFontOutline(f.outline, outline);
        }
        TTF_SetFontHinting(f.fill, TTF_HINTING_NORMAL);
        f.ascent = float(TTF_FontAscent(f.fill));
        a->faces_.push_back(f);
        return true;
    };
    if (!add_face(bytes)) return nullptr;
    // A fallback that is null or fails to open takes no slot, so indexes in faces_ can differ from
    // those in the list: if the first fallback fails, the second becomes face 1.
    for (const std::vector<uint8_t>* b : fallbacks)
        if (b) (void)add_face(*b);
    TTF_Font* main = a->faces_.front().fill;
    a->ascent_ = float(TTF_FontAscent(main));
    // SDL2_ttf reports the descent as a negative number; the sign is turned here.
    a->descent_ = float(-TTF_FontDescent(main));
    a->line_height_ = float(TTF_FontLineSkip(main));
    return a;
}

GlyphAtlas::~GlyphAtlas() {
    for (Face& f : faces_) {
        if (f.fill) TTF_CloseFont(f.fill);
        if (f.outline) TTF_CloseFont(f.outline);
    }
}

// Shelf packing: sprites go left to right, and a shelf is as tall as its tallest sprite. After
// 20x30 at (0,0), a 10x40 sprite lands at (21,0) and the shelf height grows from 31 to 41. Only
// the last page is tried, so space left on earlier pages stays empty. A side over 1023 pixels
// cannot fit with its padding and gives false.
bool GlyphAtlas::place(Vector2i size, int32_t& page, Vector2i& at) {
    const Vector2i need{size.x + PADDING, size.y + PADDING};
    if (need.x > PAGE_SIZE || need.y > PAGE_SIZE) return false;
    if (pages_.empty()) pages_.emplace_back();
    Page* p = &pages_.back();
    if (p->image.is_empty()) p->image = Image(PAGE_SIZE, PAGE_SIZE, Image::Format::RGBA8);
    if (p->shelf_x + need.x > PAGE_SIZE) {  // next shelf
        p->shelf_y += p->shelf_h;
        p->shelf_x = 0;
        p->shelf_h = 0;
    }
    if (p->shelf_y + need.y > PAGE_SIZE) {  // next page
        pages_.emplace_back();
        p = &pages_.back();
        p->image = Image(PAGE_SIZE, PAGE_SIZE, Image::Format::RGBA8);
    }
    at = {p->shelf_x, p->shelf_y};
    p->shelf_x += need.x;
    p->shelf_h = std::max(p->shelf_h, need.y);
    page = int32_t(pages_.size()) - 1;
    return true;
}

// A glyph that fails to render, has no covered pixel or does not fit a page comes back with page
// -1, which means there is nothing to draw.
GlyphAtlas::Sprite GlyphAtlas::rasterise(const Face& face, bool outline, uint32_t cp, int32_t shift) {
    Sprite s;
    SDL_Surface* raw =
        TTF_RenderGlyph32_Blended(outline ? face.outline : face.fill, cp, SDL_Color{255, 255, 255, 255});
    if (!raw) return s;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
    if (!rgba) return s;
    // Crop to the covered pixels; the surface is a whole line tall.
    int x0 = rgba->w, y0 = rgba->h, x1 = -1, y1 = -1;
    auto alpha = [&](int x, int y) {
        return static_cast<const uint8_t*>(rgba->pixels)[y * rgba->pitch + x * 4 + 3];
    };
    for (int y = 0; y < rgba->h; ++y)
        for (int x = 0; x < rgba->w; ++x)
            if (alpha(x, y)) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
    // x1 keeps its starting value of -1 when no pixel had any alpha.
    if (x1 >= 0) {
        Vector2i size{x1 - x0 + 1, y1 - y0 + 1};
        int32_t page = 0;
        Vector2i at;
        if (place(size, page, at)) {
            Page& p = pages_[size_t(page)];
            for (int y = 0; y < size.y; ++y)
                for (int x = 0; x < size.x; ++x) {
                    uint8_t* d = p.image.data() + (size_t(at.y + y) * PAGE_SIZE + size_t(at.x + x)) * 4;
                    d[0] = d[1] = d[2] = 255;
                    d[3] = alpha(x0 + x, y0 + y);
                }
            p.dirty = true;
            // The glyph's pen sits right of any overhang to its left; an outlined glyph is drawn
            // `shift` pixels further right and down than the plain one.
            int minx = 0, maxx = 0, miny = 0, maxy = 0, adv = 0;
            // The plain font is measured for the outline too, so both sprites of a glyph are
            // placed from the same pen position.
            TTF_GlyphMetrics32(face.fill, cp, &minx, &maxx, &miny, &maxy, &adv);
            const int pen_x = std::max(0, -minx);
            s.page = page;
            // With ascent 20 and outline 2, a glyph whose plain and outlined surfaces both start
            // at row 8 gets offsets 8 - 20 = -12 and 8 - 22 = -14: the outline begins two pixels
            // higher, as it should.
            s.rect = Rect2i(at, size);
            // The surface's baseline sits at its own font's ascent; the pen is on the main font's.
            s.offset = Vector2(float(x0 - pen_x - shift), float(y0) - (face.ascent + float(shift)));
        }
    }
    SDL_FreeSurface(rgba);
    return s;
}

int32_t GlyphAtlas::source_of(uint32_t cp) const {
    for (size_t i = 0; i < faces_.size(); ++i)
        if (TTF_GlyphIsProvided32(faces_[i].fill, cp)) return int32_t(i);
    return -1;
}

// The result is cached under the requested code point, not the one drawn. The reference stays
// valid while further glyphs are added, since unordered_map does not move its elements when it
// grows.
const GlyphAtlas::Glyph& GlyphAtlas::glyph(uint32_t cp) {
    auto it = glyphs_.find(cp);
    if (it != glyphs_.end()) return it->second;
    uint32_t drawn = cp;
    int32_t source = source_of(cp);
    if (source < 0) {
        drawn = REPLACEMENT;
        source = source_of(REPLACEMENT);
    }
    // Face 0 exists in every atlas, because create() gives up when the main font fails.
    if (source < 0) {
        drawn = '?';
        source = 0;
    }
    const Face& face = faces_[size_t(source)];
    Glyph g;
    int minx = 0, maxx = 0, miny = 0, maxy = 0, adv = 0;
    if (TTF_GlyphMetrics32(face.fill, drawn, &minx, &maxx, &miny, &maxy, &adv) == 0) g.advance = float(adv);
    // Space and tab keep their advance but take no room on a page.
    if (cp != ' ' && cp != '\t') {
        g.fill = rasterise(face, false, drawn, 0);
        if (face.outline) g.outline = rasterise(face, true, drawn, outline_);
    }
    return glyphs_.emplace(cp, g).first->second;
}

float GlyphAtlas::kerning(uint32_t left, uint32_t right) const {
    TTF_Font* main = faces_.front().fill;
    if (!TTF_GlyphIsProvided32(main, left) || !TTF_GlyphIsProvided32(main, right)) return 0.0f;
    return float(TTF_GetFontKerningSizeGlyphs32(main, left, right));
}

void GlyphAtlas::flush() {
    for (Page& p : pages_) {
        if (!p.dirty) continue;
        // Later flushes update the same texture object, so holders of the page's pointer see the
        // new glyphs.
        if (!p.texture)
            p.texture = ImageTexture::create_from_image(p.image);
        else
            p.texture->update(p.image);
        p.dirty = false;
    }
}

}  // namespace qrv
