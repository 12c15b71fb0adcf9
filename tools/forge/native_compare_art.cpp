/*
 * Redraws three game pictures at several texel sizes for comparison. For each item it fetches the
 * forged picture through a lookup function, cuts out the first frame if the picture is a sheet,
 * and resamples it once per density into a map keyed by content path. Sizes, offsets and paths
 * come from NativeSamples.
 */
#include "tools/forge/native_compare_art.h"

#include <cmath>

#include "game/battle/destructible_crates.h"
#include "game/combat/runner.h"
#include "game/combat/sandbag_cover.h"
#include "game/combat/soldier_parts.h"
#include "game/zombies/native_samples.h"
#include "tools/forge/forge_output.h"

namespace qrv::forge {

using zombies::NativeSamples;

Image NativeCompareArt::resample(const Image& source, Vector2 origin, float scale, float step, Vector2 offset,
                                 Vector2 covered) {
    // Rounded to whole texels and never below one: 31 screen pixels at step 1.55 make 20 texels.
    const int w = std::max(1, int(std::lround(covered.x / step)));
    const int h = std::max(1, int(std::lround(covered.y / step)));
    Image out(w, h, Image::Format::RGBA8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The source pixel under the texel's centre on screen.
            const Vector2 screen = offset + Vector2(float(x) + 0.5f, float(y) + 0.5f) * step;
            // With step 2, offset -10, scale 1 and origin 20, texel 0 has its centre at screen -9
            // and reads source pixel 11.
            const Vector2 at = origin + screen / scale;
            // Floor keeps -0.3 outside the picture as -1; a plain cast would turn it into 0 and
            // repeat the edge pixel.
            const int sx = int(std::floor(at.x)), sy = int(std::floor(at.y));
            Color c(0, 0, 0, 0);
            if (sx >= 0 && sy >= 0 && sx < source.get_width() && sy < source.get_height()) c = source.get_pixel(sx, sy);
            // Texels are art pixels: fully painted or empty.
            out.set_pixel(x, y, c.a >= 0.5f ? c.with_alpha(1.0f) : Color(0, 0, 0, 0));
        }
    return out;
}

NativeCompareArt::Find NativeCompareArt::in(const ForgeOutput& made,
                                            const std::vector<std::pair<std::string, Image>>& sheets) {
    // The function holds references to both arguments, so they must outlive it. A picture that
    // won't decode counts as not found, just like a missing path.
    return [&made, &sheets](const std::string& path) -> std::optional<Image> {
        for (const auto& [p, image] : sheets)
            if (p == path) return image;
        auto it = made.files().find(path);
        Image picture;
        if (it == made.files().end() || !picture.load_png_from_buffer(it->second)) return std::nullopt;
        return picture;
    };
}

std::map<std::string, Image> NativeCompareArt::all(const Find& find) {
    struct Source {
        const char* path;
        Vector2 origin;
        float scale;
        Vector2i crop;  // the first frame of a sheet; (0, 0): the whole picture
    };
    // Rows follow the item numbers of NativeSamples, because the same index picks the path, offset
    // and covered size below. Raising ITEMS calls for a new row here, or the entry is left with a
    // null path and zero scale.
    const Source sources[NativeSamples::ITEMS] = {
        {combat::Runner::STAND, combat::SoldierParts::SHEET_FEET, combat::Runner::ART_SCALE, {128, 128}},
        {combat::SandbagCover::PICTURE, combat::SandbagCover::PICTURE_ORIGIN, 1.0f, {}},
        {battle::destructible_crates::PICTURE, battle::destructible_crates::PICTURE_ORIGIN, 1.0f, {}},
    };
    std::map<std::string, Image> out;
    for (int item = 0; item < NativeSamples::ITEMS; ++item) {
        const Source& s = sources[item];
        std::optional<Image> found = find(s.path);
        // An item without a picture is passed over, so the map may come back shorter.
        if (!found) continue;
        Image picture = std::move(*found);
        picture.convert(Image::Format::RGBA8);
        // The resampler blanks only what lies outside its source, so without the cut neighbouring
        // frames could show in the covered box. The cut starts at (0, 0), which keeps the origin
        // valid.
        if (s.crop.x > 0) {
            Image frame(s.crop.x, s.crop.y, Image::Format::RGBA8);
            frame.blit_rect(picture, Rect2i({0, 0}, s.crop), {0, 0});
            picture = frame;
        }
        for (int density = 0; density < int(NativeSamples::SAMPLES.size()); ++density) {
            const NativeSamples::Density& d = NativeSamples::SAMPLES[size_t(density)];
            out[NativeSamples::path(density, item)] =
                resample(picture, s.origin, s.scale, float(d.step), d.pictures[size_t(item)].offset,
                         NativeSamples::COVERED[size_t(item)]);
        }
    }
    return out;
}

}  // namespace qrv::forge
