/*
 * Keeps a number within limits and converts it to and from a ratio of 0 to 1, evenly or on a log2
 * scale. Setters that move the limits or page emit changed, then pass the current value through
 * apply(), which corrects it and reports a difference. Non-finite input is ignored throughout.
 */
#include "engine/ui/range.h"

#include <algorithm>
#include <cmath>

namespace qrv {

Range::Range(std::string name) : Control(std::move(name)) {}

void Range::set_min(double min) {
    if (!std::isfinite(min)) return;
    min_ = min;
    // Raising the minimum past the maximum pushes the maximum up, so the range never turns
    // negative.
    max_ = std::max(max_, min_);
    changed.emit();
    apply(value_, true);
}

void Range::set_max(double max) {
    if (!std::isfinite(max)) return;
    max_ = std::max(max, min_);
    changed.emit();
    apply(value_, true);
}

void Range::set_step(double step) {
    if (!std::isfinite(step)) return;
    step_ = std::max(0.0, step);
    changed.emit();
}

void Range::set_page(double page) {
    if (!std::isfinite(page)) return;
    page_ = std::clamp(page, 0.0, max_ - min_);
    changed.emit();
    apply(value_, true);
}

void Range::set_range(double min, double max, double step, bool emit) {
    if (!std::isfinite(min) || !std::isfinite(max) || !std::isfinite(step)) return;
    min_ = min;
    max_ = std::max(max, min);
    step_ = std::max(0.0, step);
    page_ = std::min(page_, max_ - min_);
    changed.emit();
    apply(value_, emit);
}

void Range::set_rounded(bool rounded) {
    rounded_ = rounded;
    apply(value_, true);
}

void Range::set_exp_ratio(bool exp) {
    exp_ = exp;
    queue_redraw();
}

double Range::validated(double v) const {
    // Steps count from min_, not from zero: with minimum 2 and step 5, 10 becomes 12. The limits
    // come afterwards, since snapping can overshoot them.
    if (step_ > 0.0) v = std::round((v - min_) / step_) * step_ + min_;
    if (rounded_) v = std::round(v);
    if (!allow_greater_) v = std::min(v, max_ - page_);
    if (!allow_lesser_) v = std::max(v, min_);
    return v;
}

void Range::apply(double v, bool emit) {
    if (!std::isfinite(v)) return;
    v = validated(v);
    // An unchanged value stops here, so a handler that sets the same value again doesn't loop.
    if (v == value_) return;
    value_ = v;
    queue_redraw();
    _value_changed(value_);
    if (emit) value_changed.emit(value_);
}

void Range::set_value(double value) {
    apply(value, true);
}

void Range::set_value_no_signal(double value) {
    apply(value, false);
}

bool Range::use_exp() const {
    // The last test rejects an empty log span: 0 to 1 gives 0 for both ends and stays linear.
    return exp_ && min_ >= 0.0 && max_ > 0.0 && max_ > std::max(min_, 1e-300) &&
           std::log2(max_) > (min_ > 0.0 ? std::log2(min_) : 0.0);
}

double Range::get_as_ratio() const {
    if (max_ <= min_) return 0.0;
    if (use_exp()) {
        const double lo = min_ > 0.0 ? std::log2(min_) : 0.0, hi = std::log2(max_);
        const double v = std::clamp(value_, std::max(min_, 1e-300), max_);
        // From 1 to 16, the value 4 gives 2 / 4 = 0.5; set_as_ratio() reverses this with 2 to the
        // power of 2.
        return std::clamp((std::log2(v) - lo) / (hi - lo), 0.0, 1.0);
    }
    return std::clamp((value_ - min_) / (max_ - min_), 0.0, 1.0);
}

void Range::set_as_ratio(double ratio) {
    if (!std::isfinite(ratio)) return;
    ratio = std::clamp(ratio, 0.0, 1.0);
    double v;
    if (use_exp()) {
        const double lo = min_ > 0.0 ? std::log2(min_) : 0.0, hi = std::log2(max_);
        v = std::pow(2.0, lo + (hi - lo) * ratio);
    } else {
        v = min_ + (max_ - min_) * ratio;
    }
    set_value(v);
}

}  // namespace qrv
