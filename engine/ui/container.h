#pragma once
// A control that places its children itself. It re-places them (once, at the end of the frame or
// before the next event) whenever its size, its theme, the set of children or a child's minimum
// size, visibility or size flags change; its own minimum size follows from its children's.
// Internal children and children that are not controls are left alone.
#include <string>
#include <vector>

#include "engine/core/signal.h"
#include "engine/ui/control.h"

namespace qrv {

class Container : public Control {
  public:
    Container();
    explicit Container(std::string name);
    ~Container() override;
    std::string_view get_class() const override { return "Container"; }
    std::span<const std::string_view> get_theme_type_chain() const override;

    // Asks for the children to be placed again.
    void queue_sort();
    // Places the children now.
    void sort_now();
    // Puts `child` in `rect`, honouring its size flags: FILL takes the whole span, otherwise the
    // child keeps its minimum size at the begin, the centre or the end.
    void fit_child_in_rect(Control* child, const Rect2& rect);
    // The visible, ordinary control children, in order.
    std::vector<Control*> get_sortable_children() const;

    Signal<> pre_sort_children;
    Signal<> sort_children;

  protected:
    virtual void _sort_children() {}
    void _notification(int what) override;

    void _child_layout_changed() override;

  private:
    friend class Control;
};

}  // namespace qrv
