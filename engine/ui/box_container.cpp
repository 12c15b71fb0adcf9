/*
 * Lays children end to end along the axis picked by vertical_ and hands each one a slot that spans
 * the whole other axis. The minimum size and the sort pass read the same sortable children,
 * combined minimum sizes and separation, so a container at its minimum has just enough length for
 * its slots. Extra length goes to expanding children by ratio, or into the alignment offset when
 * nothing was shared out.
 */
#include "engine/ui/box_container.h"

#include <algorithm>
#include <cmath>

namespace qrv {

namespace {
constexpr std::string_view V_TYPES[] = {"VBoxContainer", "BoxContainer", "Container", "Control"};
constexpr std::string_view H_TYPES[] = {"HBoxContainer", "BoxContainer", "Container", "Control"};
}  // namespace

BoxContainer::BoxContainer(bool vertical, std::string name)
    : Container(std::move(name)), vertical_(vertical) {}

std::span<const std::string_view> BoxContainer::get_theme_type_chain() const {
    return vertical_ ? std::span<const std::string_view>(V_TYPES)
                     : std::span<const std::string_view>(H_TYPES);
}

void BoxContainer::set_alignment(AlignmentMode alignment) {
    if (alignment_ == alignment) return;
    alignment_ = alignment;
    queue_sort();
}

Control* BoxContainer::add_spacer(bool begin) {
    auto* c = add_child(std::make_unique<Control>());
    // An empty spacer must not catch pointer events over the gap it makes.
    c->set_mouse_filter(MouseFilter::IGNORE);
    if (vertical_)
        c->set_v_size_flags(SIZE_EXPAND_FILL);
    else
        c->set_h_size_flags(SIZE_EXPAND_FILL);
    if (begin) move_child(c, 0);
    return c;
}

Vector2 BoxContainer::get_minimum_size() const {
    const int32_t sep = get_theme_constant("separation");
    Vector2 min;
    int n = 0;
    for (Control* c : get_sortable_children()) {
        const Vector2 s = c->get_combined_minimum_size();
        if (vertical_) {
            min.y += s.y;
            min.x = std::max(min.x, s.x);
        } else {
            min.x += s.x;
            min.y = std::max(min.y, s.y);
        }
        ++n;
    }
    // Gaps lie only between children: three children with a separation of 4 add 8. The guard also
    // keeps an empty container from getting a negative length.
    if (n > 1) (vertical_ ? min.y : min.x) += float(sep * (n - 1));
    return min;
}

void BoxContainer::_sort_children() {
    const std::vector<Control*> kids = get_sortable_children();
    if (kids.empty()) return;
    const float sep = float(get_theme_constant("separation"));
    const Vector2 size = get_size();
    const float length = vertical_ ? size.y : size.x;
    struct Slot {
        float min;
        float final;
        bool stretch;
    };
    std::vector<Slot> slots(kids.size());
    float stretch_min = 0, stretch_avail = 0, ratio_total = 0;
    for (size_t i = 0; i < kids.size(); ++i) {
        const Vector2 m = kids[i]->get_combined_minimum_size();
        Slot& s = slots[i];
        s.min = vertical_ ? m.y : m.x;
        s.final = s.min;
        s.stretch =
            ((vertical_ ? kids[i]->get_v_size_flags() : kids[i]->get_h_size_flags()) & SIZE_EXPAND) != 0;
        stretch_min += s.min;
        if (s.stretch) {
            stretch_avail += s.min;
            ratio_total += kids[i]->get_stretch_ratio();
        }
    }
    // The early return on an empty list matters here too, since size() - 1 is unsigned and would
    // wrap.
    const float stretch_max = length - sep * float(kids.size() - 1);
    const float stretch_diff = std::max(0.0f, stretch_max - stretch_min);
    // The pool holds the minimums of the expanding children plus the free space, so a share is a
    // child's final length, not an addition to its minimum.
    stretch_avail += stretch_diff;
    // Share the space; a child whose share is below its minimum keeps the minimum and leaves the
    // sharing, and the rest is shared again.
    bool stretched = false;
    // With length 120, no separation, equal ratios and minimums 80 and 10, the pool is 120 and
    // each share 60. The first child falls short, keeps 80 and leaves; the next pass gives the
    // second the remaining 40. A failed pass removes one child, so the loop ends.
    while (ratio_total > 0.0f) {
        stretched = true;
        bool fits = true;
        for (size_t i = 0; i < kids.size(); ++i) {
            Slot& s = slots[i];
            if (!s.stretch) continue;
            const float share = stretch_avail * kids[i]->get_stretch_ratio() / ratio_total;
            if (share < s.min) {
                s.stretch = false;
                ratio_total -= kids[i]->get_stretch_ratio();
                stretch_avail -= s.min;
                s.final = s.min;
                fits = false;
                // Shares already set in this pass used the old totals, so the pass starts over.
                break;
            }
            s.final = share;
        }
        if (fits) break;
    }
    float ofs = 0.0f;
    if (!stretched) {
        if (alignment_ == AlignmentMode::CENTER)
            ofs = std::floor(stretch_diff / 2.0f);
        else if (alignment_ == AlignmentMode::END)
            ofs = stretch_diff;
    }
    // Edges are rounded as they add up, so no pixel is lost or doubled between children.
    for (size_t i = 0; i < kids.size(); ++i) {
        if (i > 0) ofs += sep;
        // Three equal shares of 100 without separation get edges 0, 33, 67 and 100, so the widths
        // are 33, 34 and 33.
        const float from = std::round(ofs);
        float to = std::round(ofs + slots[i].final);
        // Pins the last expanding child to the far edge despite float error; the max keeps its
        // length from going negative.
        if (slots[i].stretch && i + 1 == kids.size()) to = std::max(from, std::round(length));
        const Rect2 r = vertical_ ? Rect2(0, from, size.x, to - from) : Rect2(from, 0, to - from, size.y);
        fit_child_in_rect(kids[i], r);
        ofs += slots[i].final;
    }
}

}  // namespace qrv
