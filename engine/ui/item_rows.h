#pragma once
// The row setters shared by the controls that keep a list of rows (pop-up menus, item lists).
#include <cstdint>
#include <utility>
#include <vector>

namespace qrv {

// Sets one field of row `index`; false (nothing changed) for an index outside the rows.
template <class Item, class T, class V>
bool set_row_field(std::vector<Item>& rows, int32_t index, T Item::*field, V&& value) {
    if (index < 0 || size_t(index) >= rows.size()) return false;
    rows[size_t(index)].*field = std::forward<V>(value);
    return true;
}

}  // namespace qrv
