/*
 * Lays children out in rows and columns, where child i sits in row i / columns_ and column i %
 * columns_. get_minimum_size() adds up the largest minimum of each column and row, and
 * _sort_children() measures again in whole pixels before it places anything. The sort first takes
 * the separations and the fixed columns and rows off the size, then settles which expanding ones
 * can share the rest evenly, and finally walks the cells. Columns and rows go through the same two
 * helpers.
 */
#include "engine/ui/grid_container.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace qrv {

namespace {
constexpr std::string_view TYPES[] = {"GridContainer", "Container", "Control"};
}

GridContainer::GridContainer(std::string name) : Container(std::move(name)) {}

std::span<const std::string_view> GridContainer::get_theme_type_chain() const {
    return TYPES;
}

void GridContainer::set_columns(int32_t columns) {
    // The lower bound of 1 matters: columns_ is a divisor in both the measuring and the sorting.
    columns = std::clamp(columns, 1, MAX_COLUMNS);
    if (columns == columns_) return;
    columns_ = columns;
    update_minimum_size();
    queue_sort();
}

Vector2 GridContainer::get_minimum_size() const {
    const std::vector<Control*> kids = get_sortable_children();
    // A missing key starts at 0 through operator[], so the first child of a column or row needs no
    // special case.
    std::map<int, float> col_min, row_min;
    for (size_t i = 0; i < kids.size(); ++i) {
        const int row = int(i) / columns_, col = int(i) % columns_;
        const Vector2 m = kids[i]->get_combined_minimum_size();
        col_min[col] = std::max(col_min[col], m.x);
        row_min[row] = std::max(row_min[row], m.y);
    }
    Vector2 min;
    for (auto& [c, w] : col_min)
        min.x += w;
    for (auto& [r, h] : row_min)
        min.y += h;
    // Only columns in use count for separations: two children in a grid of five columns have one
    // gap. Rows round up, so five children in three columns give (5 + 2) / 3 = 2 rows.
    const int cols = std::min<int>(columns_, int(kids.size()));
    const int rows = kids.empty() ? 0 : (int(kids.size()) + columns_ - 1) / columns_;
    min.x += float(get_theme_constant("h_separation") * std::max(cols - 1, 0));
    min.y += float(get_theme_constant("v_separation") * std::max(rows - 1, 0));
    return min;
}

void GridContainer::_sort_children() {
    const std::vector<Control*> kids = get_sortable_children();
    if (kids.empty()) return;
    const int hsep = get_theme_constant("h_separation"), vsep = get_theme_constant("v_separation");
    std::map<int, int> col_min, row_min;
    std::set<int> col_expand, row_expand;
    for (size_t i = 0; i < kids.size(); ++i) {
        const int row = int(i) / columns_, col = int(i) % columns_;
        const Vector2 m = kids[i]->get_combined_minimum_size();
        // Rounded up, so that whole-pixel cells are not smaller than a fractional minimum.
        col_min[col] = std::max(col_min[col], int(std::ceil(m.x)));
        row_min[row] = std::max(row_min[row], int(std::ceil(m.y)));
        if (kids[i]->get_h_size_flags() & SIZE_EXPAND) col_expand.insert(col);
        if (kids[i]->get_v_size_flags() & SIZE_EXPAND) row_expand.insert(row);
    }
    const int cols = std::min<int>(columns_, int(kids.size()));
    const int rows = (int(kids.size()) + columns_ - 1) / columns_;

    // The space left for expanding columns and rows once the others have their minimum.
    const Vector2 size = get_size();
    int remain_w = int(std::floor(size.x)) - hsep * std::max(cols - 1, 0);
    int remain_h = int(std::floor(size.y)) - vsep * std::max(rows - 1, 0);
    for (auto& [c, w] : col_min)
        if (!col_expand.count(c)) remain_w -= w;
    for (auto& [r, h] : row_min)
        if (!row_expand.count(r)) remain_h -= h;
    // An expanding column whose minimum is above an even share gives up expanding, widest first.
    auto settle = [](std::set<int>& expand, std::map<int, int>& mins, int& remain) {
        // With 100 pixels left and minimums of 70 and 20, an even share is 50, too little for the
        // 70. That column keeps its 70, which leaves 30 for the other, and this fits. Each round
        // removes one entry, so the loop ends.
        while (!expand.empty()) {
            int widest = *expand.begin();
            bool fits = true;
            for (int e : expand) {
                if (mins[e] > mins[widest]) widest = e;
                if (remain / int(expand.size()) < mins[e]) fits = false;
            }
            if (fits) break;
            expand.erase(widest);
            remain -= mins[widest];
        }
    };
    settle(col_expand, col_min, remain_w);
    settle(row_expand, row_min, remain_h);
    int col_each = 0, col_extra = 0, row_each = 0, row_extra = 0;
    if (!col_expand.empty()) {
        // The remainder can still be negative here: -1 / 2 truncates to 0, which passes as a fit
        // for two columns with a minimum of 0.
        col_each = std::max(0, remain_w) / int(col_expand.size());
        col_extra = std::max(0, remain_w) - col_each * int(col_expand.size());
    }
    if (!row_expand.empty()) {
        row_each = std::max(0, remain_h) / int(row_expand.size());
        row_extra = std::max(0, remain_h) - row_each * int(row_expand.size());
    }
    // Leftover pixels go to the first expanding columns and rows, one each.
    auto extent = [](int index, const std::set<int>& expand, const std::map<int, int>& mins, int each,
                     int extra) {
        if (!expand.count(index)) return mins.at(index);
        // The rank is the place among the expanding indices: 11 pixels over three columns give 3
        // each with 2 extra, so 4, 4 and 3.
        const int rank = int(std::distance(expand.begin(), expand.find(index)));
        return each + (rank < extra ? 1 : 0);
    };
    int y = 0;
    for (int row = 0; row < rows; ++row) {
        const int h = extent(row, row_expand, row_min, row_each, row_extra);
        int x = 0;
        for (int col = 0; col < columns_; ++col) {
            const size_t i = size_t(row * columns_ + col);
            // The last row may be short. Leaving before extent() also matters when there are fewer
            // children than columns, because mins.at() throws for a column that was not measured.
            if (i >= kids.size()) break;
            const int w = extent(col, col_expand, col_min, col_each, col_extra);
            fit_child_in_rect(kids[i], Rect2(float(x), float(y), float(w), float(h)));
            x += w + hsep;
        }
        y += h + vsep;
    }
}

}  // namespace qrv
