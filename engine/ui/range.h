#pragma once
// A value between a minimum and a maximum, snapped to a step (0: no snapping), optionally on an
// exponential scale (for zooms): the base of sliders, scroll bars, progress bars and spin boxes.
// Values that are not finite are refused; a maximum below the minimum is raised to it.
#include <string>

#include "engine/core/signal.h"
#include "engine/ui/control.h"

namespace qrv {

class Range : public Control {
  public:
    explicit Range(std::string name = {});
    std::string_view get_class() const override { return "Range"; }

    void set_min(double min);
    double get_min() const { return min_; }
    void set_max(double max);
    double get_max() const { return max_; }
    void set_step(double step);
    double get_step() const { return step_; }
    // The visible part (scroll bars): the value goes up to max − page.
    void set_page(double page);
    double get_page() const { return page_; }
    // Sets min, max and step at once (the value is kept inside, emitting value_changed when it
    // moves unless `emit` is false).
    void set_range(double min, double max, double step, bool emit = true);
    void set_value(double value);
    void set_value_no_signal(double value);
    double get_value() const { return value_; }
    // Values round to whole numbers.
    void set_rounded(bool rounded);
    bool is_rounded() const { return rounded_; }
    // The ratio follows the logarithm of the value (only for a minimum of 0 or more).
    void set_exp_ratio(bool exp);
    bool is_ratio_exp() const { return exp_; }
    void set_allow_greater(bool allow) { allow_greater_ = allow; }
    void set_allow_lesser(bool allow) { allow_lesser_ = allow; }
    // Where the value lies between min and max, 0..1, and the value at a ratio.
    double get_as_ratio() const;
    void set_as_ratio(double ratio);

    Signal<double> value_changed;
    Signal<> changed;

  protected:
    // The value changed (with or without the signal).
    virtual void _value_changed(double value) {}

  private:
    double validated(double value) const;
    void apply(double value, bool emit);
    bool use_exp() const;

    double min_ = 0.0;
    double max_ = 100.0;
    double step_ = 1.0;
    double page_ = 0.0;
    double value_ = 0.0;
    bool rounded_ = false;
    bool exp_ = false;
    bool allow_greater_ = false;
    bool allow_lesser_ = false;
};

}  // namespace qrv
