/*
 * Holds pixels in main memory as tightly packed rows of grey bytes, RGBA bytes or single floats,
 * and edits, scales, converts, loads and saves them. get_pixel and set_pixel translate between a
 * stored pixel and a Color, and work that mixes formats goes through them, while work within one
 * format mostly copies bytes. Copying and blending both trim their rectangles with clip_copy
 * first, so their inner loops need no bounds checks of their own. Code that replaces the pixels
 * must keep the buffer length equal to width times height times bytes per pixel, since the loops
 * index it on that basis.
 */
#include "engine/render/image.h"

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

namespace qrv {

namespace {

// Rounds to the nearest step, so 0.5 becomes 127.5 and then 128. Positive infinity gives 255.
uint8_t to_byte(float v) {
    if (!(v > 0.0f)) return 0;  // also catches NaN
    if (v >= 1.0f) return 255;
    return uint8_t(std::lround(v * 255.0f));
}

// Infinity becomes 0 here, unlike in to_byte, so an infinite red is stored as 255 in an RGBA8
// pixel but counts as 0 in L8 and RF.
float finite_or_zero(float v) {
    return std::isfinite(v) ? v : 0.0f;
}

bool size_ok(int32_t w, int32_t h) {
    return w > 0 && h > 0 && w <= Image::MAX_SIDE && h <= Image::MAX_SIDE;
}

}  // namespace

// A refused size allocates nothing and leaves only the format set. Otherwise the pixels start as
// zero bytes, which is transparent black in RGBA8.
Image::Image(int32_t width, int32_t height, Format format) : format_(format) {
    if (!size_ok(width, height)) return;
    width_ = width;
    height_ = height;
    data_.assign(size_t(width) * size_t(height) * size_t(bytes_per_pixel(format)), 0);
}

std::shared_ptr<Image> Image::create(int32_t width, int32_t height, Format format) {
    return std::make_shared<Image>(width, height, format);
}

// The length must match exactly: 4x2 in RGBA8 takes 32 bytes, no more and no fewer. On false the
// image keeps its old pixels, but a buffer moved into the call is gone.
bool Image::set_data(int32_t width, int32_t height, Format format, std::vector<uint8_t> data) {
    if (!size_ok(width, height)) return false;
    if (data.size() != size_t(width) * size_t(height) * size_t(bytes_per_pixel(format))) return false;
    width_ = width;
    height_ = height;
    format_ = format;
    data_ = std::move(data);
    return true;
}

// Outside the image the answer is transparent black. L8 and RF have no alpha and read as opaque,
// so blend_rect treats each of their pixels as covering.
Color Image::get_pixel(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return {0, 0, 0, 0};
    const uint8_t* p = data_.data() + offset(x, y);
    switch (format_) {
        case Format::L8: {
            float l = p[0] / 255.0f;
            return {l, l, l, 1.0f};
        }
        case Format::RGBA8:
            return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
        case Format::RF: {
            float v;
            // memcpy, because the byte buffer may not be read directly through a float pointer.
            std::memcpy(&v, p, 4);
            return {v, 0.0f, 0.0f, 1.0f};
        }
    }
    return {0, 0, 0, 0};
}

// Returns the red of any format: the stored float for RF, a value from 0 to 1 for the byte
// formats, and 0 outside the image.
float Image::get_pixel_rf(int32_t x, int32_t y) const {
    return get_pixel(x, y).r;
}

// Writes outside the image are dropped. L8 loses hue and alpha, and RF keeps only red, without
// clamping it to 0..1.
void Image::set_pixel(int32_t x, int32_t y, const Color& c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    uint8_t* p = data_.data() + offset(x, y);
    switch (format_) {
        case Format::L8:
            // The brightest channel, so a pure red or blue stays visible in a grey mask.
            p[0] = to_byte(std::max({finite_or_zero(c.r), finite_or_zero(c.g), finite_or_zero(c.b)}));
            break;
        case Format::RGBA8:
            p[0] = to_byte(c.r);
            p[1] = to_byte(c.g);
            p[2] = to_byte(c.b);
            p[3] = to_byte(c.a);
            break;
        case Format::RF: {
            float v = finite_or_zero(c.r);
            std::memcpy(p, &v, 4);
            break;
        }
    }
}

void Image::fill(const Color& c) {
    fill_rect({0, 0, width_, height_}, c);
}

// The far edges are computed in 64 bits, so a position plus a size beyond the 32-bit range cannot
// wrap round. On an image 5 wide, x = -3 with width 10 gives x0 = 0 and x1 = min(7, 5) = 5. A
// negative size ends up with x1 at or below x0 and draws nothing.
void Image::fill_rect(Rect2i rect, const Color& c) {
    int32_t x0 = std::max(rect.position.x, 0), y0 = std::max(rect.position.y, 0);
    int64_t x1 = std::min<int64_t>(int64_t(rect.position.x) + rect.size.x, width_);
    int64_t y1 = std::min<int64_t>(int64_t(rect.position.y) + rect.size.y, height_);
    if (x0 >= x1 || y0 >= y1) return;
    // The colour is converted once, into the first pixel, and those bytes are then copied to the
    // rest. Four bytes hold a pixel of the widest format.
    set_pixel(x0, y0, c);
    const int32_t bpp = bytes_per_pixel(format_);
    uint8_t px[4];
    std::memcpy(px, data_.data() + offset(x0, y0), size_t(bpp));
    for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x < x1; ++x)
            std::memcpy(data_.data() + offset(x, y), px, size_t(bpp));
}

// Trims the source rectangle and the destination together, so that each remaining pixel still
// lands where it would have without clipping. Copying x = -2, width 10 from a source 6 wide to x =
// 1 in an image 5 wide ends as source x 0, destination x 3, width 2. When nothing is left it
// returns false and changes neither argument. It looks only at sizes, never at pixels, and
// get_region relies on that.
bool Image::clip_copy(const Image& src, Rect2i& r, Vector2i& dst) const {
    if (r.size.x <= 0 || r.size.y <= 0) return false;
    int64_t sx = r.position.x, sy = r.position.y, w = r.size.x, h = r.size.y, dx = dst.x, dy = dst.y;
    // Clip against the source.
    if (sx < 0) {
        // sx is negative here: adding it shortens the copy, and subtracting it moves the
        // destination right by the same amount.
        w += sx;
        dx -= sx;
        sx = 0;
    }
    if (sy < 0) {
        h += sy;
        dy -= sy;
        sy = 0;
    }
    w = std::min<int64_t>(w, src.width_ - sx);
    h = std::min<int64_t>(h, src.height_ - sy);
    // Clip against this image.
    if (dx < 0) {
        // The source start moves forward by what the width loses, so the right edge already
        // clipped against the source still holds.
        w += dx;
        sx -= dx;
        dx = 0;
    }
    if (dy < 0) {
        h += dy;
        sy -= dy;
        dy = 0;
    }
    w = std::min<int64_t>(w, width_ - dx);
    h = std::min<int64_t>(h, height_ - dy);
    if (w <= 0 || h <= 0) return false;
    r = Rect2i(int32_t(sx), int32_t(sy), int32_t(w), int32_t(h));
    dst = Vector2i(int32_t(dx), int32_t(dy));
    return true;
}

// Overwrites the destination, alpha included; blend_rect is the one that mixes.
void Image::blit_rect(const Image& src, Rect2i src_rect, Vector2i dst) {
    if (!clip_copy(src, src_rect, dst)) return;
    // Within one image the two areas may overlap, and rows already written would be read again as
    // source. The region is copied out first, and the nested call then sees two different images,
    // so it goes no deeper.
    if (&src == this) {
        Image copy = src.get_region(src_rect);
        blit_rect(copy, {0, 0, copy.width_, copy.height_}, dst);
        return;
    }
    // Equal formats allow whole rows to be copied, because both rectangles now lie inside their
    // images.
    if (src.format_ == format_) {
        const size_t row = size_t(src_rect.size.x) * size_t(bytes_per_pixel(format_));
        for (int32_t y = 0; y < src_rect.size.y; ++y)
            std::memcpy(data_.data() + offset(dst.x, dst.y + y),
                        src.data_.data() + src.offset(src_rect.position.x, src_rect.position.y + y), row);
        return;
    }
    for (int32_t y = 0; y < src_rect.size.y; ++y)
        for (int32_t x = 0; x < src_rect.size.x; ++x)
            set_pixel(dst.x + x, dst.y + y, src.get_pixel(src_rect.position.x + x, src_rect.position.y + y));
}

void Image::blend_rect(const Image& src, Rect2i src_rect, Vector2i dst) {
    if (!clip_copy(src, src_rect, dst)) return;
    if (&src == this) {
        Image copy = src.get_region(src_rect);
        blend_rect(copy, {0, 0, copy.width_, copy.height_}, dst);
        return;
    }
    // The shortcuts compare and copy raw bytes, so both images must be RGBA8. Partly transparent
    // pixels still take the general path below.
    const bool fast = src.format_ == Format::RGBA8 && format_ == Format::RGBA8;
    for (int32_t y = 0; y < src_rect.size.y; ++y) {
        for (int32_t x = 0; x < src_rect.size.x; ++x) {
            const int32_t sx = src_rect.position.x + x, sy = src_rect.position.y + y;
            if (fast) {
                // Fully transparent and fully opaque source pixels are the common case in pixel art.
                const uint8_t* s = src.data_.data() + src.offset(sx, sy);
                if (s[3] == 0) continue;
                if (s[3] == 255) {
                    std::memcpy(data_.data() + offset(dst.x + x, dst.y + y), s, 4);
                    continue;
                }
            }
            Color over = src.get_pixel(sx, sy);
            if (over.a <= 0.0f) continue;
            set_pixel(dst.x + x, dst.y + y, over.blend_over(get_pixel(dst.x + x, dst.y + y)));
        }
    }
}

// Finds the smallest rectangle around pixels with non-zero alpha. A lone pixel at (3,2) gives
// position (3,2) and size (1,1); a fully transparent image gives an empty rectangle. Formats
// without alpha count as used throughout.
Rect2i Image::get_used_rect() const {
    if (is_empty()) return {};
    if (format_ != Format::RGBA8) return {{0, 0}, get_size()};
    int32_t x0 = width_, y0 = height_, x1 = -1, y1 = -1;
    for (int32_t y = 0; y < height_; ++y) {
        const uint8_t* row = data_.data() + offset(0, y);
        for (int32_t x = 0; x < width_; ++x)
            if (row[size_t(x) * 4 + 3] != 0) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = y;
            }
    }
    if (x1 < 0) return {};
    return {{x0, y0}, {x1 - x0 + 1, y1 - y0 + 1}};
}

// The result has the requested size even where the rectangle hangs over the edge; the overhang
// stays zero. On a 4x4 image, x = -1 with width 3 gives a blank first column followed by source
// columns 0 and 1. A rectangle that misses the image, or has a side above MAX_SIDE, gives an image
// without pixels.
Image Image::get_region(Rect2i rect) const {
    // The probe has a size but no pixels. It serves only to ask clip_copy whether anything
    // overlaps before the real image is allocated.
    Image probe;
    probe.width_ = std::max(rect.size.x, 0);
    probe.height_ = std::max(rect.size.y, 0);
    Rect2i inside = rect;
    Vector2i dst{0, 0};
    if (!probe.clip_copy(*this, inside, dst)) return {};
    Image out(rect.size.x, rect.size.y, format_);
    out.blit_rect(*this, rect, {0, 0});
    return out;
}

// On false the image is unchanged. The scaled pixels are built in a second image that replaces
// this one at the end, since the loops read the old pixels throughout.
bool Image::resize(int32_t width, int32_t height, Interpolation interpolation) {
    if (!size_ok(width, height) || is_empty()) return false;
    if (width == width_ && height == height_) return true;
    Image out(width, height, format_);
    const int32_t bpp = bytes_per_pixel(format_);
    if (interpolation == Interpolation::NEAREST) {
        for (int32_t y = 0; y < height; ++y) {
            // Multiplying before dividing keeps the result below the old height, and 64 bits keep
            // the product from overflowing. From 2 rows to 4, the output rows read source rows 0,
            // 0, 1, 1.
            const int32_t sy = int32_t(int64_t(y) * height_ / height);
            for (int32_t x = 0; x < width; ++x) {
                const int32_t sx = int32_t(int64_t(x) * width_ / width);
                std::memcpy(out.data_.data() + out.offset(x, y), data_.data() + offset(sx, sy), size_t(bpp));
            }
        }
    } else {
        // Pixel centres line up: the output pixel's centre samples the source at the same relative spot.
        const float fx = float(width_) / float(width), fy = float(height_) / float(height);
        for (int32_t y = 0; y < height; ++y) {
            // Going from 2 rows to 4, the positions come out as -0.25, 0.25, 0.75 and 1.25, and
            // clamping makes the outer two 0 and 1. Being non-negative, they are rounded down by
            // the cast that follows.
            float syf = std::clamp((float(y) + 0.5f) * fy - 0.5f, 0.0f, float(height_ - 1));
            // On the last row y1 equals y0, so the edge is blended with itself instead of reading
            // past the buffer.
            int32_t y0 = int32_t(syf), y1 = std::min(y0 + 1, height_ - 1);
            float ty = syf - float(y0);
            for (int32_t x = 0; x < width; ++x) {
                float sxf = std::clamp((float(x) + 0.5f) * fx - 0.5f, 0.0f, float(width_ - 1));
                int32_t x0 = int32_t(sxf), x1 = std::min(x0 + 1, width_ - 1);
                float tx = sxf - float(x0);
                uint8_t* o = out.data_.data() + out.offset(x, y);
                // Floats are mixed as floats; the byte path below would treat their four bytes as
                // separate channels.
                if (format_ == Format::RF) {
                    float a = get_pixel_rf(x0, y0), b = get_pixel_rf(x1, y0);
                    float c = get_pixel_rf(x0, y1), d = get_pixel_rf(x1, y1);
                    float top = a + (b - a) * tx, bottom = c + (d - c) * tx;
                    float v = top + (bottom - top) * ty;
                    std::memcpy(o, &v, 4);
                    continue;
                }
                const uint8_t* pa = data_.data() + offset(x0, y0);
                const uint8_t* pb = data_.data() + offset(x1, y0);
                const uint8_t* pc = data_.data() + offset(x0, y1);
                const uint8_t* pd = data_.data() + offset(x1, y1);
                for (int32_t ch = 0; ch < bpp; ++ch) {
                    float top = pa[ch] + (float(pb[ch]) - pa[ch]) * tx;
                    float bottom = pc[ch] + (float(pd[ch]) - pc[ch]) * tx;
                    // Halfway between steps rounds up: 10 and 20 mixed at 0.25 give 12.5, stored
                    // as 13. The bounds are long because std::clamp needs the type that lround
                    // returns.
                    o[ch] = uint8_t(std::clamp(std::lround(top + (bottom - top) * ty), 0L, 255L));
                }
            }
        }
    }
    *this = std::move(out);
    return true;
}

// Swaps pixels from both ends towards the middle; with an odd width the centre column stays where
// it is.
void Image::flip_x() {
    const int32_t bpp = bytes_per_pixel(format_);
    uint8_t tmp[4];
    for (int32_t y = 0; y < height_; ++y)
        for (int32_t x = 0; x < width_ / 2; ++x) {
            uint8_t* a = data_.data() + offset(x, y);
            uint8_t* b = data_.data() + offset(width_ - 1 - x, y);
            std::memcpy(tmp, a, size_t(bpp));
            std::memcpy(a, b, size_t(bpp));
            std::memcpy(b, tmp, size_t(bpp));
        }
}

// Swaps whole rows through a buffer of one row, and the middle row of an odd height is left alone.
void Image::flip_y() {
    const size_t row = size_t(width_) * size_t(bytes_per_pixel(format_));
    std::vector<uint8_t> tmp(row);
    for (int32_t y = 0; y < height_ / 2; ++y) {
        uint8_t* a = data_.data() + offset(0, y);
        uint8_t* b = data_.data() + offset(0, height_ - 1 - y);
        std::memcpy(tmp.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, tmp.data(), row);
    }
}

// Alpha is left untouched. A factor of NaN or infinity changes nothing, and a negative one acts as
// 0. Bytes stop at 255, so 200 times 1.5 is stored as 255, while RF values may grow past 1.
void Image::scale_brightness(float factor) {
    if (!std::isfinite(factor)) return;
    factor = std::max(factor, 0.0f);
    for (int32_t y = 0; y < height_; ++y)
        for (int32_t x = 0; x < width_; ++x) {
            uint8_t* p = data_.data() + offset(x, y);
            if (format_ == Format::RF) {
                float v;
                std::memcpy(&v, p, 4);
                v *= factor;
                std::memcpy(p, &v, 4);
                continue;
            }
            const int channels = format_ == Format::L8 ? 1 : 3;
            for (int ch = 0; ch < channels; ++ch)
                p[ch] = uint8_t(std::min(std::lround(float(p[ch]) * factor), 255L));
        }
}

// Goes through Color, so it loses what the target cannot hold: RGBA8 to L8 keeps the brightest
// channel and drops alpha, and RF to a byte format clamps to 0..1. From L8 to RF, byte 51 becomes
// 0.2.
Image Image::converted(Format format) const {
    if (format == format_) return *this;
    Image out(width_, height_, format);
    for (int32_t y = 0; y < height_; ++y)
        for (int32_t x = 0; x < width_; ++x)
            out.set_pixel(x, y, get_pixel(x, y));
    return out;
}

bool Image::load_png_from_buffer(std::span<const uint8_t> bytes) {
    if (bytes.empty() || bytes.size() > size_t(INT32_MAX)) return false;
    int w = 0, h = 0, comp = 0;
    // Check the header first, so a forged size never reaches the allocator.
    if (!stbi_info_from_memory(bytes.data(), int(bytes.size()), &w, &h, &comp)) return false;
    if (!size_ok(w, h)) return false;
    // Single-channel files become L8. All others, grey with alpha included, are expanded to four
    // channels.
    const bool grey = comp == 1;
    const int want = grey ? 1 : 4;
    stbi_uc* pixels = stbi_load_from_memory(bytes.data(), int(bytes.size()), &w, &h, &comp, want);
    if (!pixels) return false;
    // The pixels are copied because the decoder's buffer has to be released with stbi_image_free
    // and cannot be handed to a vector.
    std::vector<uint8_t> data(pixels, pixels + size_t(w) * size_t(h) * size_t(want));
    stbi_image_free(pixels);
    return set_data(w, h, grey ? Format::L8 : Format::RGBA8, std::move(data));
}

// An unreadable or empty file gives false and leaves the current pixels in place.
bool Image::load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return load_png_from_buffer(bytes);
}

std::vector<uint8_t> Image::save_png_to_buffer() const {
    if (is_empty()) return {};
    const Image* src = this;
    Image grey;
    // Floats are written as 8-bit grey, so 0.5 is saved as 128 and values outside 0..1 are
    // clamped. Loading the file again yields L8, not RF.
    if (format_ == Format::RF) {
        grey = converted(Format::L8);
        src = &grey;
    }
    const int comp = bytes_per_pixel(src->format_);
    std::vector<uint8_t> out;
    // The writer accepts a plain function pointer, so the lambda captures nothing and receives the
    // output vector through the context argument. It appends, so the data may arrive in several
    // pieces.
    auto sink = [](void* context, void* data, int size) {
        auto* bytes = static_cast<std::vector<uint8_t>*>(context);
        auto* p = static_cast<const uint8_t*>(data);
        bytes->insert(bytes->end(), p, p + size);
    };
    if (!stbi_write_png_to_func(sink, &out, src->width_, src->height_, comp, src->data_.data(),
                                src->width_ * comp))
        return {};
    return out;
}

// Encoding comes before opening, because opening truncates: an image that cannot be encoded leaves
// an existing file as it was.
bool Image::save_png(const std::string& path) const {
    std::vector<uint8_t> bytes = save_png_to_buffer();
    if (bytes.empty()) return false;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

}  // namespace qrv
