#pragma once
// The side-view pictures of the catalog's weapons and carried items, painted so that every default
// anchor of the catalog (grip, support, muzzle, ejection) falls on an opaque pixel of the piece it
// names: the grip on the wrist of the stock or the handle, the support under the fore-end, the
// muzzle at the end of the barrel, the ejection on top of the breech.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/render/image.h"

namespace qrv::forge {

class WeaponArt {
  public:
    WeaponArt() = delete;

    // The picture of one catalog item id; an empty image for an id the forge does not paint.
    static Image paint(std::string_view item_id);
    // Every catalog picture with its content path, in catalog order.
    static std::vector<std::pair<std::string, Image>> all();
};

}  // namespace qrv::forge
