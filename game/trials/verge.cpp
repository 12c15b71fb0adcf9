/*
 * Keeps a moving window of roadside strips in step with the view. `scroll` turns the view into a
 * range of strip indices, drops the strips outside it, builds the missing ones through
 * `build_strip` and then places them all. The grass frames, shadow and material are shared by the
 * strips and must be ready before the first one is built.
 */
#include "game/trials/verge.h"

#include <algorithm>
#include <cmath>

#include "engine/core/random_number_generator.h"
#include "engine/core/stable_hash.h"
#include "game/flanders/landscape.h"

namespace qrv::trials {

using flanders::Foliage;
using flanders::Landscape;

namespace {

int64_t floor_index(double x) {
    return int64_t(std::floor(x / double(Verge::STRIP_WIDTH)));
}

// The built-in remainder keeps the sign of `value`: -1 % 3 is -1, which becomes 2 here, so the
// pattern continues unbroken left of zero.
int64_t non_negative_mod(int64_t value, int64_t by) {
    const int64_t r = value % by;
    return r < 0 ? r + by : r;
}

}  // namespace

Verge::Verge() {
    set_name("Verge");
}

void Verge::_enter_tree() {
    set_y_sort_enabled(true);
    // The strips are the culling: the layer's own per-frame chunk pass stays off.
    set_process(false);
    // `scroll` may run this before the node enters the tree, so the shared resources are made just
    // once.
    if (prepared_) return;
    prepared_ = true;
    frames_ = _grass_frames();
    tree_shadow_ = _shadow_texture();
    verge_material_ = _field_material(WIND, 0.0);
    (void)patches_.set_frequency(PATCH_FREQUENCY);
}

bool Verge::scroll(double distance, const Rect2& visible, double edge) {
    const double from = double(visible.position.x) + distance - VIEW_MARGIN;
    const double to = double(visible.position.x) + double(visible.size.x) + distance + VIEW_MARGIN;
    // The magnitude limit keeps the later conversion to a 64-bit index within range.
    if (!std::isfinite(from) || !std::isfinite(to) || !std::isfinite(edge) || !std::isfinite(double(visible.size.y)) ||
        !std::isfinite(double(visible.position.y)) || std::fabs(from) > 1e15 || std::fabs(to) > 1e15)
        return false;
    if (!prepared_) _enter_tree();
    // For a view from 0 to 1280 at distance 0 the margins give -150 to 1430, hence strips -1 to 5.
    const int64_t left = floor_index(std::min(from, to));
    const int64_t right = std::min(floor_index(std::max(from, to)), left + MAX_STRIPS - 1);
    for (auto it = strips_.begin(); it != strips_.end();) {
        if (it->first < left || it->first > right) {
            // Freeing is deferred, so the strip is hidden at once.
            it->second->hide();
            it->second->queue_free();
            it = strips_.erase(it);
        } else {
            ++it;
        }
    }
    // `edge` matters only while a strip is being built; strips already standing keep the edge they
    // were built with.
    for (int64_t k = left; k <= right; ++k)
        if (!strips_.count(k)) strips_[k] = build_strip(k, edge);
    for (auto& [k, strip] : strips_)
        strip->set_position({float(std::round(double(k) * STRIP_WIDTH - distance)), 0.0f});
    return true;
}

Foliage* Verge::build_strip(int64_t k, double edge) {
    auto* strip = add_child(std::make_unique<Foliage>());
    strip->set_name("Strip" + std::to_string(k));
    strip->set_process(false);
    RandomNumberGenerator random;
    random.set_seed(hash_ints({k, 179}));
    for (int side : {-1, 1}) {
        for (int row = 0; row < 9; ++row) {
            for (int column = 0; column < 12; ++column) {
                const double x = (column + random.randf_range(0.1f, 0.98f)) * 20.0;
                const double setback = 15.0 + 17.0 * row + random.randf_range(-8.0f, 8.0f);
                const double y = side * (edge + setback);
                const double patch = patches_.get_noise_2d(double(k) * STRIP_WIDTH + x, y);
                // Noise moves the chance of a clump between 0.26 and 0.92, and the second factor
                // thins it to nothing as the setback goes from 55 to 151.
                const double density = (0.26 + (0.92 - 0.26) * Landscape::smoothstep(-0.6, 0.48, patch)) *
                                       (1.0 - Landscape::smoothstep(55.0, 151.0, setback));
                if (random.randf() > density) continue;
                const float size = row == 0 ? random.randf_range(0.4f, 0.75f) : random.randf_range(0.63f, 1.02f);
                const int frame = random.randi_range(0, 3);
                if (size_t(frame) >= frames_.size()) continue;
                strip->_add_clump({float(x), float(y)}, frames_[size_t(frame)].art, verge_material_, size, random);
            }
        }
    }
    // Reseeding makes the trees independent of how many random numbers the grass used.
    random.set_seed(hash_ints({k, 330}));
    // Remainder 0 gives one tree on the upper side, 1 gives one on each side and 2 gives none. The
    // lower tree uses k + 1, so the two trees of a strip differ in variant.
    const int64_t third = non_negative_mod(k, 3);
    if (third != 2) {
        const int variant = 2 + int(non_negative_mod(k, 2));
        const float fx = random.randf_range(55.0f, 210.0f);
        const float fy = float(-edge) - random.randf_range(37.0f, 91.0f);
        strip->_add_tree(variant, tree_shadow_, {fx, fy}, random.randf_range(0.52f, 0.73f), false);
    }
    if (third == 1) {
        const int variant = 2 + int(non_negative_mod(k + 1, 2));
        const float fx = random.randf_range(50.0f, 205.0f);
        const float fy = float(edge) + random.randf_range(126.0f, 159.0f);
        strip->_add_tree(variant, tree_shadow_, {fx, fy}, random.randf_range(0.34f, 0.43f), false);
    }
    return strip;
}

}  // namespace qrv::trials
