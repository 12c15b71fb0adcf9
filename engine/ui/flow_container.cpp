/*
 * Places children in lines in two steps, both within _sort_children(): it first cuts the children
 * into lines by their minimum sizes, then gives each child its rectangle, line by line. The total
 * size across the lines is known only after such a pass, so the sort stores it in cached_extent_
 * and get_minimum_size() reports that stored value. When the value changes, the sort calls
 * update_minimum_size() so that the new extent is taken up. One code path serves both directions,
 * with "main" and "cross" standing for x and y or the reverse.
 */
#include "engine/ui/flow_container.h"

#include <algorithm>
#include <cmath>

namespace qrv {

namespace {
constexpr std::string_view H_TYPES[] = {"HFlowContainer", "FlowContainer", "Container", "Control"};
constexpr std::string_view V_TYPES[] = {"VFlowContainer", "FlowContainer", "Container", "Control"};
}  // namespace

FlowContainer::FlowContainer(bool vertical, std::string name)
    : Container(std::move(name)), vertical_(vertical) {}

std::span<const std::string_view> FlowContainer::get_theme_type_chain() const {
    return vertical_ ? std::span<const std::string_view>(V_TYPES)
                     : std::span<const std::string_view>(H_TYPES);
}

void FlowContainer::set_alignment(AlignmentMode alignment) {
    if (alignment_ == alignment) return;
    alignment_ = alignment;
    queue_sort();
}

// Until the first sort has run, cached_extent_ is 0, so the size along the wrapping starts at 0
// and is corrected afterwards.
Vector2 FlowContainer::get_minimum_size() const {
    // Across the lines: the largest child; along the wrapping: what the last placement needed.
    float across = 0.0f;
    for (Control* c : get_sortable_children()) {
        const Vector2 m = c->get_combined_minimum_size();
        across = std::max(across, vertical_ ? m.y : m.x);
    }
    return vertical_ ? Vector2{cached_extent_, across} : Vector2{across, cached_extent_};
}

void FlowContainer::_sort_children() {
    const std::vector<Control*> kids = get_sortable_children();
    const float hsep = float(get_theme_constant("h_separation")),
                vsep = float(get_theme_constant("v_separation"));
    // "Main" runs along a line, "cross" from line to line.
    const float main_sep = vertical_ ? vsep : hsep, cross_sep = vertical_ ? hsep : vsep;
    const Vector2 size = get_size();
    const float main_len = vertical_ ? size.y : size.x;
    auto main_of = [&](Vector2 v) { return vertical_ ? v.y : v.x; };
    auto cross_of = [&](Vector2 v) { return vertical_ ? v.x : v.y; };

    struct Line {
        size_t first = 0, count = 0;
        float length = 0.0f;  // children and separations
        float thickness = 0.0f;
        float ratio = 0.0f;
    };
    std::vector<Line> lines;
    Line line;
    // Greedy filling: with a length of 100, a separation of 4 and children of 40, 40 and 30, the
    // first two make 84, and the third would make 118, so it opens a second line.
    for (size_t i = 0; i < kids.size(); ++i) {
        const Vector2 m = kids[i]->get_combined_minimum_size();
        const float need = main_of(m) + (line.count > 0 ? main_sep : 0.0f);
        // The count test keeps a child that is longer than the whole line on a line of its own;
        // without it an empty line would be pushed first.
        if (line.count > 0 && line.length + need > main_len) {
            lines.push_back(line);
            line = Line{i, 0, 0.0f, 0.0f, 0.0f};
        }
        line.length += main_of(m) + (line.count > 0 ? main_sep : 0.0f);
        line.thickness = std::max(line.thickness, cross_of(m));
        const uint32_t flags = vertical_ ? kids[i]->get_v_size_flags() : kids[i]->get_h_size_flags();
        if (flags & SIZE_EXPAND) line.ratio += kids[i]->get_stretch_ratio();
        ++line.count;
    }
    if (line.count > 0) lines.push_back(line);

    float cross = 0.0f;
    for (size_t li = 0; li < lines.size(); ++li) {
        const Line& l = lines[li];
        if (li > 0) cross += cross_sep;
        const float free = std::max(0.0f, main_len - l.length);
        float ofs = 0.0f;
        // Alignment matters only in a line without expanding children, since these use up the free
        // space themselves.
        if (l.ratio <= 0.0f) {
            if (alignment_ == AlignmentMode::CENTER)
                ofs = std::floor(free / 2.0f);
            else if (alignment_ == AlignmentMode::END)
                ofs = free;
        }
        for (size_t k = 0; k < l.count; ++k) {
            Control* c = kids[l.first + k];
            const Vector2 m = c->get_combined_minimum_size();
            float along = main_of(m);
            const uint32_t flags = vertical_ ? c->get_v_size_flags() : c->get_h_size_flags();
            // Free space is shared by stretch ratio: 30 free pixels between ratios 1 and 2 give 10
            // and 20. The test for a positive sum prevents a division by zero.
            if ((flags & SIZE_EXPAND) && l.ratio > 0.0f) along += free * c->get_stretch_ratio() / l.ratio;
            // Both edges are rounded, not the width, while ofs keeps its fraction, so rounding
            // errors do not add up along the line.
            const float from = std::round(ofs), to = std::round(ofs + along);
            const Rect2 r = vertical_ ? Rect2(cross, from, l.thickness, to - from)
                                      : Rect2(from, cross, to - from, l.thickness);
            fit_child_in_rect(c, r);
            ofs += along + main_sep;
        }
        cross += l.thickness;
    }
    line_count_ = int32_t(lines.size());
    // Only a real change is reported; reporting each time could queue this container again and
    // again.
    if (cross != cached_extent_) {
        cached_extent_ = cross;
        update_minimum_size();
    }
}

}  // namespace qrv
