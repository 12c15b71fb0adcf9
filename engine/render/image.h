#pragma once
// Pixels on the CPU: the exchange format between the renderer (read-back, textures), the PNG codec
// and the game's own picture code. Rows run top to bottom, pixels left to right, tightly packed.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/color.h"
#include "engine/core/rect2.h"
#include "engine/core/vector2.h"

namespace qrv {

class Image {
  public:
    enum class Format : uint8_t {
        L8,     // one byte of luminance; reads back as an opaque grey
        RGBA8,  // four bytes, straight (not premultiplied) alpha
        RF,     // one 32-bit float (height fields, masks); reads back as (r, 0, 0, 1)
    };
    enum class Interpolation : uint8_t { NEAREST, BILINEAR };

    // Larger sides are refused: a decoded or requested image this big is a fault, not a picture.
    static constexpr int32_t MAX_SIDE = 16384;

    Image() = default;
    // An image of the given size with every byte zero; an out-of-range size gives an empty image.
    Image(int32_t width, int32_t height, Format format);
    static std::shared_ptr<Image> create(int32_t width, int32_t height, Format format);
    // Takes the bytes as they are; false (and the image left untouched) when their count does not fit.
    bool set_data(int32_t width, int32_t height, Format format, std::vector<uint8_t> data);

    int32_t get_width() const { return width_; }
    int32_t get_height() const { return height_; }
    Vector2i get_size() const { return {width_, height_}; }
    Format get_format() const { return format_; }
    bool is_empty() const { return width_ == 0 || height_ == 0; }
    static int32_t bytes_per_pixel(Format f) { return f == Format::L8 ? 1 : 4; }
    const std::vector<uint8_t>& get_data() const { return data_; }
    uint8_t* data() { return data_.data(); }
    const uint8_t* data() const { return data_.data(); }

    // Out-of-range reads give transparent black; out-of-range writes are ignored. Colours are
    // clamped to 0..1 on 8-bit formats; a non-finite channel counts as 0.
    Color get_pixel(int32_t x, int32_t y) const;
    Color get_pixelv(Vector2i p) const { return get_pixel(p.x, p.y); }
    void set_pixel(int32_t x, int32_t y, const Color& c);
    void set_pixelv(Vector2i p, const Color& c) { set_pixel(p.x, p.y, c); }
    float get_pixel_rf(int32_t x, int32_t y) const;
    void fill(const Color& c);
    void fill_rect(Rect2i rect, const Color& c);

    // Copies src_rect of src to dst (its top-left corner), clipped against both images. A source of
    // another format is converted pixel by pixel.
    void blit_rect(const Image& src, Rect2i src_rect, Vector2i dst);
    // Like blit_rect, but draws the source over this image with straight alpha ("alpha-over").
    void blend_rect(const Image& src, Rect2i src_rect, Vector2i dst);
    // The smallest rectangle holding every pixel that is not fully transparent; an empty rectangle
    // when all are. Formats without alpha are opaque everywhere: their whole rectangle.
    Rect2i get_used_rect() const;
    // The rectangle as a new image, transparent where it leaves this one (empty when it misses).
    Image get_region(Rect2i rect) const;

    // False (and no change) for a size outside 1..MAX_SIDE.
    bool resize(int32_t width, int32_t height, Interpolation interpolation = Interpolation::BILINEAR);
    void flip_x();
    void flip_y();
    // Multiplies the colour channels (not alpha) by factor; L8 and RGBA8 saturate at 255.
    void scale_brightness(float factor);
    Image converted(Format format) const;
    void convert(Format format) { *this = converted(format); }

    // PNG through stb. Loading accepts any PNG colour type and stores RGBA8 (or L8 for grey without
    // alpha); false leaves the image untouched.
    [[nodiscard]] bool load_png_from_buffer(std::span<const uint8_t> bytes);
    [[nodiscard]] bool load(const std::string& path);
    // RF images are written as 8-bit grey of the clamped value.
    std::vector<uint8_t> save_png_to_buffer() const;
    [[nodiscard]] bool save_png(const std::string& path) const;

    bool operator==(const Image& o) const {
        return width_ == o.width_ && height_ == o.height_ && format_ == o.format_ && data_ == o.data_;
    }

  private:
    size_t offset(int32_t x, int32_t y) const {
        return (size_t(y) * size_t(width_) + size_t(x)) * size_t(bytes_per_pixel(format_));
    }
    // Clips a copy of src_rect to dst and both bounds; false when nothing is left.
    bool clip_copy(const Image& src, Rect2i& src_rect, Vector2i& dst) const;

    int32_t width_ = 0;
    int32_t height_ = 0;
    Format format_ = Format::RGBA8;
    std::vector<uint8_t> data_;
};

}  // namespace qrv
