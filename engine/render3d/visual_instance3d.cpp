/*
 * Maps layer numbers 1 to 32 onto bits 0 to 31 of one mask, so layer 3 is 0x4; other numbers
 * change nothing and read as false.
 */
#include "engine/render3d/visual_instance3d.h"

namespace qrv {

void VisualInstance3D::set_layer_mask_value(int layer, bool on) {
    if (layer < 1 || layer > 32) return;
    const uint32_t bit = 1u << uint32_t(layer - 1);
    layers_ = on ? (layers_ | bit) : (layers_ & ~bit);
}

bool VisualInstance3D::get_layer_mask_value(int layer) const {
    if (layer < 1 || layer > 32) return false;
    return (layers_ >> uint32_t(layer - 1)) & 1u;
}

}  // namespace qrv
