#pragma once
// Toggle buttons that act as one choice: pressing one releases the others. With allow_unpress off
// (the default) pressing the pressed button keeps it pressed.
#include <memory>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/signal.h"

namespace qrv {

class BaseButton;

class ButtonGroup {
  public:
    void set_allow_unpress(bool allow) { allow_unpress_ = allow; }
    bool is_allow_unpress() const { return allow_unpress_; }
    // The pressed member, or null.
    BaseButton* get_pressed_button() const;
    // Members in the order they joined (freed ones are dropped).
    std::vector<BaseButton*> get_buttons() const;

    // A member was pressed by the user.
    Signal<BaseButton*> pressed;

  private:
    friend class BaseButton;
    void add(BaseButton* b);
    void remove(BaseButton* b);
    std::vector<ObjectId> buttons_;
    bool allow_unpress_ = false;
};

using ButtonGroupRef = std::shared_ptr<ButtonGroup>;

}  // namespace qrv
