#include "engine/ui/control.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "engine/core/log.h"
#include "engine/render/canvas_layer.h"
#include "engine/render/viewport.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/container.h"
#include "engine/ui/gui.h"

namespace qrv {

namespace {

bool horizontal(Side s) {
    return s == SIDE_LEFT || s == SIDE_RIGHT;
}

Side opposite(Side s) {
    return Side((int(s) + 2) % 4);
}

float axis(Vector2 v, Side s) {
    return horizontal(s) ? v.x : v.y;
}

constexpr std::string_view CONTROL_TYPES[] = {"Control"};

}  // namespace

Control::Control() : Control(std::string()) {}

Control::Control(std::string name) : CanvasItem(std::move(name)) {
    // A clipping control masks its children with its own drawing; an invisible rectangle makes
    // that mask the whole control whatever else it draws.
    draw.connect([this] {
        if (clip_contents_) draw_rect(Rect2({}, size_), Color(0, 0, 0, 0));
    });
    visibility_changed.connect([this] { on_visibility_changed(); });
    child_order_changed.connect([this] {
        if (has_internal_children_) keep_internal_last();
    });
}

Control::~Control() = default;

// --- tree ---

Control* Control::get_parent_control() const {
    return dynamic_cast<Control*>(get_parent());
}

Gui* Control::get_gui() const {
    // Made when the first control enters the tree; never made on the way out.
    return is_inside_tree() ? Gui::find(get_tree()) : nullptr;
}

CanvasLayer* Control::overlay_layer() {
    if (auto* layer = ObjectDB::get_as<CanvasLayer>(overlay_); layer && layer->get_parent() == this)
        return layer;
    auto layer = std::make_unique<CanvasLayer>("Overlay");
    layer->set_layer(OVERLAY_LAYER);
    CanvasLayer* raw = add_child(std::move(layer));
    overlay_ = raw->get_instance_id();
    return raw;
}

void Control::mark_internal(Control* child) {
    if (!child) return;
    child->internal_ = true;
    has_internal_children_ = true;
    keep_internal_last();
}

void Control::keep_internal_last() {
    // Ordinary children first, in their own order, then the internal ones.
    const int n = get_child_count();
    int last_ordinary = -1;
    for (int i = 0; i < n; ++i) {
        auto* c = dynamic_cast<Control*>(get_child(i));
        if (!c || !c->internal_) last_ordinary = i;
    }
    for (int i = 0; i < last_ordinary; ++i) {
        auto* c = dynamic_cast<Control*>(get_child(i));
        if (c && c->internal_) {
            if (!move_child(c, -1)) {
                // Busy now (a walk over the children is running): try again once it is over.
                call_deferred([this] { keep_internal_last(); });
                return;
            }
            --i;
            --last_ordinary;
        }
    }
}

void Control::_enter_tree() {
    connect_viewport();
    if (Gui* gui = Gui::of(get_tree())) gui->control_entered(this);
    // What the parent measured of this control before it entered, in the themes it had outside.
    const Vector2 outside = min_cache_;
    min_dirty_ = true;
    size_changed();
    // Children get their own notice when they enter, right after this.
    notification(NOTIFICATION_THEME_CHANGED);
    // Measured again in the tree's theme: a parent that entered first measured it before.
    if (get_combined_minimum_size() != outside) notify_minimum_size_changed();
}

void Control::_exit_tree() {
    disconnect_viewport();
    if (Gui* gui = get_gui()) gui->control_exited(this);
    hovered_ = false;
}

void Control::connect_viewport() {
    disconnect_viewport();
    if (get_parent_control()) return;
    Viewport* vp = get_viewport();
    if (!vp) return;
    connected_viewport_ = vp->get_instance_id();
    viewport_connection_ = vp->size_changed.connect(this, [this] { size_changed(); });
}

void Control::disconnect_viewport() {
    if (auto* vp = ObjectDB::get_as<Viewport>(connected_viewport_))
        vp->size_changed.disconnect(viewport_connection_);
    connected_viewport_ = {};
    viewport_connection_ = {};
}

void Control::_notification(int what) {
    switch (what) {
        case NOTIFICATION_RESIZED:
            queue_redraw();
            resized.emit();
            for (int i = 0; i < get_child_count(); ++i)
                if (auto* c = dynamic_cast<Control*>(get_child(i))) c->size_changed();
            break;
        case NOTIFICATION_FOCUS_ENTER:
            queue_redraw();
            focus_entered.emit();
            break;
        case NOTIFICATION_FOCUS_EXIT:
            queue_redraw();
            focus_exited.emit();
            break;
        case NOTIFICATION_MOUSE_ENTER:
            hovered_ = true;
            queue_redraw();
            mouse_entered.emit();
            break;
        case NOTIFICATION_MOUSE_EXIT:
            hovered_ = false;
            queue_redraw();
            mouse_exited.emit();
            break;
        case NOTIFICATION_THEME_CHANGED:
            queue_redraw();
            _theme_changed();
            update_minimum_size();
            theme_changed.emit();
            break;
        default:
            break;
    }
}

void Control::on_visibility_changed() {
    if (!is_visible()) {
        if (Gui* gui = get_gui()) gui->control_hidden(this);
    } else {
        // A control shown again may have missed size changes of its parent.
        size_changed();
    }
    if (Control* p = get_parent_control()) p->_child_layout_changed();
}

// --- anchors and offsets ---

Rect2 Control::get_parent_anchorable_rect() const {
    if (const Control* p = get_parent_control()) return {{}, p->size_};
    if (!is_inside_tree()) return {};
    if (const Viewport* vp = get_viewport()) return vp->get_visible_rect();
    return {};
}

void Control::set_anchor(Side side, float anchor, bool keep_offset, bool push_opposite) {
    if (!std::isfinite(anchor)) return;
    anchor = std::clamp(anchor, 0.0f, 1.0f);
    const Vector2 parent = get_parent_anchorable_rect().size;
    const float range = axis(parent, side);
    const float previous_pos = offset_[side] + anchor_[side] * range;
    const Side opp = opposite(side);
    const float previous_opposite_pos = offset_[opp] + anchor_[opp] * range;
    anchor_[side] = anchor;
    bool pushed = false;
    if (push_opposite) {
        if ((side == SIDE_LEFT || side == SIDE_TOP) && anchor_[side] > anchor_[opp]) {
            anchor_[opp] = anchor_[side];
            pushed = true;
        }
        if ((side == SIDE_RIGHT || side == SIDE_BOTTOM) && anchor_[side] < anchor_[opp]) {
            anchor_[opp] = anchor_[side];
            pushed = true;
        }
    }
    if (!keep_offset) {
        offset_[side] = previous_pos - anchor_[side] * range;
        if (pushed) offset_[opp] = previous_opposite_pos - anchor_[opp] * range;
    }
    size_changed();
}

void Control::set_offset(Side side, float offset) {
    if (!std::isfinite(offset) || offset_[side] == offset) return;
    offset_[side] = offset;
    size_changed();
}

void Control::set_anchor_and_offset(Side side, float anchor, float offset, bool push_opposite) {
    set_anchor(side, anchor, false, push_opposite);
    set_offset(side, offset);
}

namespace {

// Anchor values of the presets for one side: 0, 0.5 or 1.
float preset_anchor(Control::LayoutPreset p, Side side) {
    using C = Control;
    switch (side) {
        case SIDE_LEFT:
            switch (p) {
                case C::PRESET_CENTER_TOP:
                case C::PRESET_CENTER_BOTTOM:
                case C::PRESET_CENTER:
                case C::PRESET_VCENTER_WIDE:
                    return 0.5f;
                case C::PRESET_TOP_RIGHT:
                case C::PRESET_BOTTOM_RIGHT:
                case C::PRESET_CENTER_RIGHT:
                case C::PRESET_RIGHT_WIDE:
                    return 1.0f;
                default:
                    return 0.0f;
            }
        case SIDE_TOP:
            switch (p) {
                case C::PRESET_CENTER_LEFT:
                case C::PRESET_CENTER_RIGHT:
                case C::PRESET_CENTER:
                case C::PRESET_HCENTER_WIDE:
                    return 0.5f;
                case C::PRESET_BOTTOM_LEFT:
                case C::PRESET_BOTTOM_RIGHT:
                case C::PRESET_CENTER_BOTTOM:
                case C::PRESET_BOTTOM_WIDE:
                    return 1.0f;
                default:
                    return 0.0f;
            }
        case SIDE_RIGHT:
            switch (p) {
                case C::PRESET_TOP_LEFT:
                case C::PRESET_BOTTOM_LEFT:
                case C::PRESET_CENTER_LEFT:
                case C::PRESET_LEFT_WIDE:
                    return 0.0f;
                case C::PRESET_CENTER_TOP:
                case C::PRESET_CENTER_BOTTOM:
                case C::PRESET_CENTER:
                case C::PRESET_VCENTER_WIDE:
                    return 0.5f;
                default:
                    return 1.0f;
            }
        case SIDE_BOTTOM:
        default:
            switch (p) {
                case C::PRESET_TOP_LEFT:
                case C::PRESET_TOP_RIGHT:
                case C::PRESET_CENTER_TOP:
                case C::PRESET_TOP_WIDE:
                    return 0.0f;
                case C::PRESET_CENTER_LEFT:
                case C::PRESET_CENTER_RIGHT:
                case C::PRESET_CENTER:
                case C::PRESET_HCENTER_WIDE:
                    return 0.5f;
                default:
                    return 1.0f;
            }
    }
}

}  // namespace

void Control::set_anchors_preset(LayoutPreset preset, bool keep_offsets) {
    for (int s = 0; s < 4; ++s)
        set_anchor(Side(s), preset_anchor(preset, Side(s)), keep_offsets, false);
}

void Control::set_offsets_preset(LayoutPreset preset, LayoutPresetMode mode, int32_t margin) {
    const Vector2 min = get_combined_minimum_size();
    Vector2 size = size_;
    if (mode == PRESET_MODE_MINSIZE || mode == PRESET_MODE_KEEP_HEIGHT) size.x = min.x;
    if (mode == PRESET_MODE_MINSIZE || mode == PRESET_MODE_KEEP_WIDTH) size.y = min.y;
    const Rect2 parent = get_parent_anchorable_rect();
    const float m = float(margin);
    for (int si = 0; si < 4; ++si) {
        const Side s = Side(si);
        // The preset's reference point on this axis (0, 0.5 or 1 of the parent) and where this
        // edge sits from it: the margin inside the parent, or the size away from the other edge.
        const float a = preset_anchor(preset, s);
        const float range = axis(parent.size, s), base = axis(parent.position, s), len = axis(size, s);
        float off;
        if (s == SIDE_LEFT || s == SIDE_TOP)
            off = a == 0.0f ? m : a == 1.0f ? -len - m : -len / 2.0f;
        else
            off = a == 0.0f ? len + m : a == 1.0f ? -m : len / 2.0f;
        offset_[s] = range * (a - anchor_[s]) + off + base;
    }
    size_changed();
}

void Control::set_anchors_and_offsets_preset(LayoutPreset preset, LayoutPresetMode mode, int32_t margin) {
    set_anchors_preset(preset);
    set_offsets_preset(preset, mode, margin);
}

void Control::set_begin(Vector2 point) {
    if (!point.is_finite()) return;
    offset_[SIDE_LEFT] = point.x;
    offset_[SIDE_TOP] = point.y;
    size_changed();
}

void Control::set_end(Vector2 point) {
    if (!point.is_finite()) return;
    offset_[SIDE_RIGHT] = point.x;
    offset_[SIDE_BOTTOM] = point.y;
    size_changed();
}

void Control::set_h_grow_direction(GrowDirection d) {
    grow_h_ = d;
    size_changed();
}

void Control::set_v_grow_direction(GrowDirection d) {
    grow_v_ = d;
    size_changed();
}

void Control::compute_offsets_for(const Rect2& rect) {
    const Vector2 parent = get_parent_anchorable_rect().size;
    offset_[SIDE_LEFT] = rect.position.x - anchor_[SIDE_LEFT] * parent.x;
    offset_[SIDE_TOP] = rect.position.y - anchor_[SIDE_TOP] * parent.y;
    offset_[SIDE_RIGHT] = rect.end().x - anchor_[SIDE_RIGHT] * parent.x;
    offset_[SIDE_BOTTOM] = rect.end().y - anchor_[SIDE_BOTTOM] * parent.y;
}

void Control::size_changed() {
    if (in_size_changed_) return;  // a resize handler moving the control again is applied once
    in_size_changed_ = true;
    const Vector2 parent = get_parent_anchorable_rect().size;
    float edge[4];
    for (int s = 0; s < 4; ++s)
        edge[s] = anchor_[s] * axis(parent, Side(s)) + offset_[s];
    Vector2 pos{edge[SIDE_LEFT], edge[SIDE_TOP]};
    Vector2 size{edge[SIDE_RIGHT] - edge[SIDE_LEFT], edge[SIDE_BOTTOM] - edge[SIDE_TOP]};
    const Vector2 min = get_combined_minimum_size();
    auto grow = [](float& p, float& s, float m, GrowDirection d) {
        if (m <= s) return;
        if (d == GrowDirection::BEGIN)
            p += s - m;
        else if (d == GrowDirection::BOTH)
            p += 0.5f * (s - m);
        s = m;
    };
    grow(pos.x, size.x, min.x, grow_h_);
    grow(pos.y, size.y, min.y, grow_v_);
    // Whole pixels: a control at a half pixel would sample its text and pictures between texels.
    const Vector2 end = (pos + size).round();
    pos = pos.round();
    size = {std::max(end.x - pos.x, std::ceil(min.x)), std::max(end.y - pos.y, std::ceil(min.y))};
    const bool size_moved = size != size_;
    pos_ = pos;
    size_ = size;
    in_size_changed_ = false;
    if (size_moved) notification(NOTIFICATION_RESIZED);
}

void Control::set_rect_by_container(const Rect2& rect) {
    if (!rect.is_finite()) return;
    compute_offsets_for(rect);
    size_changed();
}

// --- rectangle ---

void Control::set_position(Vector2 position, bool keep_offsets) {
    if (!position.is_finite()) return;
    const Rect2 r{position, size_};
    if (keep_offsets) {
        const Vector2 parent = get_parent_anchorable_rect().size;
        if (parent.x != 0.0f) {
            anchor_[SIDE_LEFT] = (r.position.x - offset_[SIDE_LEFT]) / parent.x;
            anchor_[SIDE_RIGHT] = (r.end().x - offset_[SIDE_RIGHT]) / parent.x;
        }
        if (parent.y != 0.0f) {
            anchor_[SIDE_TOP] = (r.position.y - offset_[SIDE_TOP]) / parent.y;
            anchor_[SIDE_BOTTOM] = (r.end().y - offset_[SIDE_BOTTOM]) / parent.y;
        }
    } else {
        compute_offsets_for(r);
    }
    size_changed();
}

void Control::set_global_position(Vector2 position, bool keep_offsets) {
    if (!position.is_finite()) return;
    Transform2D parent_xform;
    if (CanvasItem* p = get_parent_item()) parent_xform = p->get_global_transform();
    const Transform2D own = get_transform();
    // The new origin in the parent's space; the position is that origin less what rotation and
    // scale about the pivot add.
    const Vector2 origin = parent_xform.affine_inverse().xform(position);
    set_position(pos_ + (origin - own.origin), keep_offsets);
}

Vector2 Control::get_global_position() const {
    return get_global_transform().origin;
}

void Control::set_size(Vector2 size, bool keep_offsets) {
    if (!size.is_finite()) return;
    const Vector2 min = get_combined_minimum_size();
    size = {std::max(size.x, min.x), std::max(size.y, min.y)};
    const Rect2 r{pos_, size};
    if (keep_offsets) {
        const Vector2 parent = get_parent_anchorable_rect().size;
        if (parent.x != 0.0f) anchor_[SIDE_RIGHT] = (r.end().x - offset_[SIDE_RIGHT]) / parent.x;
        if (parent.y != 0.0f) anchor_[SIDE_BOTTOM] = (r.end().y - offset_[SIDE_BOTTOM]) / parent.y;
    } else {
        compute_offsets_for(r);
    }
    size_changed();
}

Rect2 Control::get_global_rect() const {
    return get_global_transform().xform(Rect2({}, size_));
}

Rect2 Control::get_screen_rect() const {
    return get_screen_transform().xform(Rect2({}, size_));
}

Transform2D Control::get_screen_transform() const {
    const Transform2D own = get_global_transform_with_canvas();
    const Viewport* view = get_viewport();
    const SceneTree* tree = get_tree();
    Node* root_node = tree ? tree->get_root() : nullptr;
    const Viewport* root = root_node ? root_node->as_viewport() : nullptr;
    if (!view || !root || view == root) return own;
    // Both screen transforms end in the window's buffer pixels; the root's undoes that stretch.
    return root->get_screen_transform().affine_inverse() * view->get_screen_transform() * own;
}

void Control::set_scale(Vector2 scale) {
    if (!scale.is_finite()) return;
    scale_ = scale;
}

void Control::set_rotation(float radians) {
    if (std::isfinite(radians)) rotation_ = radians;
}

void Control::set_pivot_offset(Vector2 pivot) {
    if (pivot.is_finite()) pivot_ = pivot;
}

Transform2D Control::get_transform() const {
    if (rotation_ == 0.0f && scale_ == Vector2{1, 1}) return Transform2D::translation(pos_);
    return Transform2D(rotation_, scale_, 0.0f, pos_ + pivot_).translated_local(-pivot_);
}

// --- minimum size ---

void Control::set_custom_minimum_size(Vector2 size) {
    if (!size.is_finite()) return;
    size = {std::max(0.0f, size.x), std::max(0.0f, size.y)};
    if (size == custom_min_) return;
    custom_min_ = size;
    update_minimum_size();
}

Vector2 Control::get_combined_minimum_size() const {
    if (min_dirty_) {
        const Vector2 own = get_minimum_size();
        min_cache_ = {std::max(custom_min_.x, own.x), std::max(custom_min_.y, own.y)};
        if (!min_cache_.is_finite()) min_cache_ = custom_min_;
        min_dirty_ = false;
    }
    return min_cache_;
}

void Control::update_minimum_size() {
    const Vector2 before = min_cache_;
    const bool was_dirty = min_dirty_;
    min_dirty_ = true;
    const Vector2 now = get_combined_minimum_size();
    if (!was_dirty && now == before) return;
    // Grown past the size, or shrunk below the size it forced earlier: the anchors decide again.
    if (size_.x < now.x || size_.y < now.y || now.x < before.x || now.y < before.y) size_changed();
    notify_minimum_size_changed();
}

void Control::notify_minimum_size_changed() {
    minimum_size_changed.emit();
    if (Control* p = get_parent_control()) p->_child_layout_changed();
}

void Control::set_h_size_flags(uint32_t flags) {
    if (h_flags_ == flags) return;
    h_flags_ = flags;
    size_flags_changed.emit();
    if (auto* c = dynamic_cast<Container*>(get_parent())) c->queue_sort();
}

void Control::set_v_size_flags(uint32_t flags) {
    if (v_flags_ == flags) return;
    v_flags_ = flags;
    size_flags_changed.emit();
    if (auto* c = dynamic_cast<Container*>(get_parent())) c->queue_sort();
}

void Control::set_stretch_ratio(float ratio) {
    if (!std::isfinite(ratio) || ratio < 0.0f || ratio == stretch_ratio_) return;
    stretch_ratio_ = ratio;
    size_flags_changed.emit();
    if (auto* c = dynamic_cast<Container*>(get_parent())) c->queue_sort();
}

// --- drawing and hit testing ---

void Control::set_clip_contents(bool clip) {
    if (clip_contents_ == clip) return;
    clip_contents_ = clip;
    set_clip_children_mode(clip ? ClipChildrenMode::AND_DRAW : ClipChildrenMode::DISABLED);
    queue_redraw();
}

bool Control::has_point(Vector2 point) const {
    return Rect2({}, size_).has_point(point);
}

bool Control::is_point_visible(Vector2 screen_point) const {
    if (!is_visible_in_tree()) return false;
    auto local = [&](const Control* c) {
        return c->get_screen_transform().affine_inverse().xform(screen_point);
    };
    if (!has_point(local(this))) return false;
    for (const Control* c = get_parent_control(); c; c = c->get_parent_control())
        if (c->clip_contents_ && !c->has_point(local(c))) return false;
    return true;
}

// --- mouse ---

void Control::set_mouse_filter(MouseFilter filter) {
    mouse_filter_ = filter;
}

// --- focus ---

void Control::set_focus_mode(FocusMode mode) {
    focus_mode_ = mode;
    if (mode == FocusMode::NONE && has_focus()) release_focus();
}

bool Control::has_focus() const {
    const Gui* gui = get_gui();
    return gui && gui->get_focus_owner() == this;
}

void Control::grab_focus() {
    if (focus_mode_ == FocusMode::NONE) return;
    if (!is_inside_tree() || !is_visible_in_tree() || is_inert()) return;
    get_gui()->set_focus(this);
}

void Control::release_focus() {
    if (has_focus()) get_gui()->set_focus(nullptr);
}

void Control::set_focus_neighbor(Side side, Control* neighbor) {
    focus_neighbor_[side] = neighbor ? neighbor->get_instance_id() : ObjectId{};
}

Control* Control::get_focus_neighbor(Side side) const {
    return ObjectDB::get_as<Control>(focus_neighbor_[side]);
}

void Control::set_focus_next(Control* next) {
    focus_next_ = next ? next->get_instance_id() : ObjectId{};
}

Control* Control::get_focus_next() const {
    return ObjectDB::get_as<Control>(focus_next_);
}

void Control::set_focus_previous(Control* previous) {
    focus_prev_ = previous ? previous->get_instance_id() : ObjectId{};
}

Control* Control::get_focus_previous() const {
    return ObjectDB::get_as<Control>(focus_prev_);
}

bool Control::can_take_keyboard_focus() const {
    return focus_mode_ == FocusMode::ALL && is_inside_tree() && is_visible_in_tree() && !is_inert();
}

bool Control::is_inert() const {
    for (const Node* n = this; n; n = n->get_parent()) {
        const ProcessMode mode = n->get_process_mode();
        if (mode != ProcessMode::INHERIT) return mode == ProcessMode::DISABLED;
    }
    return false;
}

namespace {

// Depth-first order over the controls of one branch (parents first), wrapping at the branch's top.
Control* branch_top(const Control* c) {
    const Control* top = c;
    while (Control* p = top->get_parent_control())
        top = p;
    return const_cast<Control*>(top);
}

void collect_branch(Control* c, std::vector<Control*>& out) {
    out.push_back(c);
    if (!c->is_visible()) return;
    for (int i = 0; i < c->get_child_count(); ++i)
        if (auto* k = dynamic_cast<Control*>(c->get_child(i))) collect_branch(k, out);
}

}  // namespace

Control* Control::focus_walk(bool forward) const {
    std::vector<Control*> order;
    collect_branch(branch_top(this), order);
    const auto it = std::find(order.begin(), order.end(), this);
    if (it == order.end()) return nullptr;
    const size_t n = order.size(), at = size_t(it - order.begin());
    // k = n comes back to this control: the only focusable one keeps the focus (and shows it).
    for (size_t k = 1; k <= n; ++k) {
        Control* c = order[(forward ? at + k : at + n - k) % n];
        if (c->can_take_keyboard_focus()) return c;
    }
    return nullptr;
}

Control* Control::find_next_valid_focus() const {
    if (Control* n = get_focus_next(); n && n->can_take_keyboard_focus()) return n;
    return focus_walk(true);
}

Control* Control::find_prev_valid_focus() const {
    if (Control* p = get_focus_previous(); p && p->can_take_keyboard_focus()) return p;
    return focus_walk(false);
}

Control* Control::find_valid_focus_neighbor(Side side) const {
    if (Control* n = get_focus_neighbor(side); n && n->can_take_keyboard_focus()) return n;
    // The nearest focusable control lying in that direction: distance along the direction from
    // this control's far edge to the candidate's near edge, plus twice the sideways gap.
    std::vector<Control*> order;
    collect_branch(branch_top(this), order);
    const Rect2 me = get_screen_rect();
    const bool horiz = horizontal(side);
    const float sign = (side == SIDE_RIGHT || side == SIDE_BOTTOM) ? 1.0f : -1.0f;
    auto lo = [&](const Rect2& r) { return horiz ? r.position.x : r.position.y; };
    auto hi = [&](const Rect2& r) { return horiz ? r.end().x : r.end().y; };
    auto side_lo = [&](const Rect2& r) { return horiz ? r.position.y : r.position.x; };
    auto side_hi = [&](const Rect2& r) { return horiz ? r.end().y : r.end().x; };
    Control* best = nullptr;
    float best_score = std::numeric_limits<float>::infinity();
    for (Control* c : order) {
        if (c == this || !c->can_take_keyboard_focus()) continue;
        const Rect2 r = c->get_screen_rect();
        // Must start past this control's start in that direction and lie mostly beyond it.
        float along;
        if (sign > 0) {
            if (!(lo(r) > lo(me)) || !(r.get_center()[horiz ? 0 : 1] > me.get_center()[horiz ? 0 : 1]))
                continue;
            along = std::max(0.0f, lo(r) - hi(me));
        } else {
            if (!(hi(r) < hi(me)) || !(r.get_center()[horiz ? 0 : 1] < me.get_center()[horiz ? 0 : 1]))
                continue;
            along = std::max(0.0f, lo(me) - hi(r));
        }
        const float gap = std::max({0.0f, side_lo(r) - side_hi(me), side_lo(me) - side_hi(r)});
        const float score = along + 2.0f * gap;
        if (score < best_score) {
            best_score = score;
            best = c;
        }
    }
    return best;
}

// --- accessibility ---

std::string Control::get_accessibility_name() const {
    if (!accessibility_name_.empty()) return accessibility_name_;
    std::string own = accessible_text();
    if (!own.empty()) return own;
    return tooltip_;
}

// --- theme ---

void Control::set_theme(ThemeRef theme) {
    if (theme_ == theme) return;
    theme_ = std::move(theme);
    propagate_theme_changed();
}

void Control::set_theme_type_variation(std::string variation) {
    if (type_variation_ == variation) return;
    type_variation_ = std::move(variation);
    notification(NOTIFICATION_THEME_CHANGED);
}

void Control::propagate_theme_changed() {
    notification(NOTIFICATION_THEME_CHANGED);
    for (int i = 0; i < get_child_count(); ++i) {
        Node* c = get_child(i);
        if (auto* k = dynamic_cast<Control*>(c)) {
            k->propagate_theme_changed();
        } else if (dynamic_cast<CanvasLayer*>(c)) {
            // Pop-ups hosted in a layer of their own still take this control's theme.
            for (int j = 0; j < c->get_child_count(); ++j)
                if (auto* pk = dynamic_cast<Control*>(c->get_child(j))) pk->propagate_theme_changed();
        }
    }
}

#define QRV_OVERRIDE(kind, map, T)                                                             \
    void Control::add_theme_##kind##_override(std::string_view name, T v) {                    \
        overrides_.map[std::string(name)] = std::move(v);                                      \
        notification(NOTIFICATION_THEME_CHANGED);                                              \
    }                                                                                          \
    void Control::remove_theme_##kind##_override(std::string_view name) {                      \
        if (overrides_.map.erase(std::string(name))) notification(NOTIFICATION_THEME_CHANGED); \
    }
QRV_OVERRIDE(color, colors, const Color&)
QRV_OVERRIDE(constant, constants, int32_t)
QRV_OVERRIDE(font, fonts, FontRef)
QRV_OVERRIDE(stylebox, styles, StyleBoxRef)
QRV_OVERRIDE(icon, icons, TextureRef)
#undef QRV_OVERRIDE

void Control::add_theme_font_size_override(std::string_view name, int32_t size) {
    overrides_.font_sizes[std::string(name)] = std::clamp(size, 1, Font::MAX_SIZE);
    notification(NOTIFICATION_THEME_CHANGED);
}

void Control::remove_theme_font_size_override(std::string_view name) {
    if (overrides_.font_sizes.erase(std::string(name))) notification(NOTIFICATION_THEME_CHANGED);
}

bool Control::has_theme_color_override(std::string_view name) const {
    return overrides_.colors.count(std::string(name)) > 0;
}

bool Control::has_theme_font_size_override(std::string_view name) const {
    return overrides_.font_sizes.count(std::string(name)) > 0;
}

bool Control::has_theme_stylebox_override(std::string_view name) const {
    return overrides_.styles.count(std::string(name)) > 0;
}

std::span<const std::string_view> Control::get_theme_type_chain() const {
    return CONTROL_TYPES;
}

namespace {

const Control* theme_parent(const Control* c) {
    Node* p = c->get_parent();
    // A pop-up's layer sits between it and the control that owns it.
    if (p && !dynamic_cast<Control*>(p) && dynamic_cast<CanvasLayer*>(p)) p = p->get_parent();
    return dynamic_cast<const Control*>(p);
}

}  // namespace

bool Control::walk_themes(const std::function<bool(const Theme&)>& fn) const {
    for (const Control* c = this; c; c = theme_parent(c))
        if (c->theme_ && fn(*c->theme_)) return true;
    const Gui* gui = get_gui();
    // A control in no tree has only its own themes and its parents'.
    return gui && gui->get_theme() && fn(*gui->get_theme());
}

template <class T, class Find>
const T* Control::lookup(std::string_view name, std::string_view type,
                         const std::unordered_map<std::string, T>& own, Find find) const {
    const std::span<const std::string_view> chain = get_theme_type_chain();
    const bool own_type =
        type.empty() || type == type_variation_ || std::find(chain.begin(), chain.end(), type) != chain.end();
    if (own_type) {
        auto it = own.find(std::string(name));
        if (it != own.end()) return &it->second;
    }
    const T* found = nullptr;
    walk_themes([&](const Theme& theme) {
        auto try_type = [&](std::string_view t) {
            // A variation falls back through its bases before the next type.
            for (size_t guard = 0; !t.empty() && guard < 16; ++guard) {
                if (const T* v = find(theme, t, name)) {
                    found = v;
                    return true;
                }
                t = theme.get_type_variation_base(t);
            }
            return false;
        };
        if (!type.empty()) return try_type(type);
        if (!type_variation_.empty() && try_type(type_variation_)) return true;
        for (std::string_view t : chain)
            if (try_type(t)) return true;
        return false;
    });
    return found;
}

Color Control::get_theme_color(std::string_view name, std::string_view type) const {
    const Color* c = lookup<Color>(
        name, type, overrides_.colors,
        [](const Theme& th, std::string_view t, std::string_view n) { return th.find_color(t, n); });
    if (c) return *c;
    // Black is drawn, which looks like a choice: say once per tree that the theme lacks the colour.
    const std::string_view asked = !type.empty() ? type : !type_variation_.empty() ? type_variation_ : get_class();
    const std::string item = std::string(asked) + "/" + std::string(name);
    if (Gui* gui = get_gui(); gui && gui->first_missing_theme_item(item))
        log_warning("No theme holds the colour \"%s\" for %s (control \"%s\"); it is drawn black", std::string(name).c_str(),
                    std::string(asked).c_str(), get_name().c_str());
    return Color(0, 0, 0, 1);
}

bool Control::has_theme_color(std::string_view name, std::string_view type) const {
    return lookup<Color>(name, type, overrides_.colors,
                         [](const Theme& th, std::string_view t, std::string_view n) {
                             return th.find_color(t, n);
                         }) != nullptr;
}

int32_t Control::get_theme_constant(std::string_view name, std::string_view type) const {
    const int32_t* c = lookup<int32_t>(
        name, type, overrides_.constants,
        [](const Theme& th, std::string_view t, std::string_view n) { return th.find_constant(t, n); });
    return c ? *c : 0;
}

int32_t Control::get_theme_font_size(std::string_view name, std::string_view type) const {
    const int32_t* c = lookup<int32_t>(
        name, type, overrides_.font_sizes,
        [](const Theme& th, std::string_view t, std::string_view n) { return th.find_font_size(t, n); });
    return c ? *c : get_theme_default_font_size();
}

FontRef Control::get_theme_font(std::string_view name, std::string_view type) const {
    const FontRef* f = lookup<FontRef>(
        name, type, overrides_.fonts,
        [](const Theme& th, std::string_view t, std::string_view n) { return th.find_font(t, n); });
    if (f && *f) return *f;
    return get_theme_default_font();
}

StyleBoxRef Control::get_theme_stylebox(std::string_view name, std::string_view type) const {
    const StyleBoxRef* s = lookup<StyleBoxRef>(
        name, type, overrides_.styles,
        [](const Theme& th, std::string_view t, std::string_view n) { return th.find_stylebox(t, n); });
    return s ? *s : nullptr;
}

bool Control::has_theme_stylebox(std::string_view name, std::string_view type) const {
    return get_theme_stylebox(name, type) != nullptr;
}

TextureRef Control::get_theme_icon(std::string_view name, std::string_view type) const {
    const TextureRef* s = lookup<TextureRef>(
        name, type, overrides_.icons,
        [](const Theme& th, std::string_view t, std::string_view n) { return th.find_icon(t, n); });
    return s ? *s : nullptr;
}

FontRef Control::get_theme_default_font() const {
    FontRef font;
    walk_themes([&](const Theme& th) {
        if (th.get_default_font()) font = th.get_default_font();
        return font != nullptr;
    });
    return font;
}

int32_t Control::get_theme_default_font_size() const {
    int32_t size = 0;
    walk_themes([&](const Theme& th) {
        size = th.get_default_font_size();
        return size > 0;
    });
    return size > 0 ? size : 16;
}

// --- input ---

void Control::accept_event() {
    if (Gui* gui = get_gui()) gui->accept_event();
}

}  // namespace qrv
