/*
 * Turns mouse and "ui_accept" input into presses and toggles, and reports them through virtual
 * hooks and signals. _gui_input filters events and passes downs and ups to action_event, which
 * tracks the press and calls fire at the moment the action mode asks for; press calls fire
 * directly. press_attempt_ and pressing_inside_ describe a press in progress, toggled_on_ the
 * lasting toggle state. Signal handlers may free the button, so fire and unpress_group return
 * false once it is gone, and callers must then return without touching members.
 */
#include "engine/ui/base_button.h"

#include "engine/core/object_db.h"
#include "engine/scene/input_event.h"

namespace qrv {

BaseButton::BaseButton(std::string name) : Control(std::move(name)) {
    set_focus_mode(FocusMode::ALL);
    // Every button of the game shows the pointing hand.
    set_default_cursor_shape(CursorShape::POINTING_HAND);
}

BaseButton::~BaseButton() {
    // The group lists its buttons by plain pointer, so a dying one has to leave it.
    if (group_) group_->remove(this);
}

void BaseButton::set_disabled(bool disabled) {
    if (disabled_ == disabled) return;
    disabled_ = disabled;
    if (disabled) {
        // A press in progress is dropped without button_up or pressed; the toggle state stays.
        press_attempt_ = false;
        pressing_inside_ = false;
    }
    queue_redraw();
}

void BaseButton::set_toggle_mode(bool on) {
    // Leaving toggle mode clears the state without emitting toggled.
    if (!on) toggled_on_ = false;
    toggle_mode_ = on;
    queue_redraw();
}

void BaseButton::set_pressed(bool p) {
    if (!toggle_mode_ || toggled_on_ == p) return;
    toggled_on_ = p;
    // Only switching on releases the other members. They are switched off through this same
    // method, with false, so the calls do not go round in circles.
    if (p && !unpress_group()) return;
    queue_redraw();
    _toggled(toggled_on_);
    toggled.emit(toggled_on_);
}

// Leaves the other members of the group as they are, even when switching on.
void BaseButton::set_pressed_no_signal(bool p) {
    if (!toggle_mode_ || toggled_on_ == p) return;
    toggled_on_ = p;
    queue_redraw();
}

bool BaseButton::is_pressed() const {
    // A plain button counts as pressed only while it is held.
    return toggle_mode_ ? toggled_on_ : press_attempt_;
}

void BaseButton::set_button_group(ButtonGroupRef group) {
    if (group_ == group) return;
    if (group_) group_->remove(this);
    group_ = std::move(group);
    if (group_) group_->add(this);
    queue_redraw();
}

bool BaseButton::unpress_group() {
    if (!group_) return true;
    // Keeps one member on: fire has just flipped a pressed button to off, and this puts it back,
    // so clicking it again leaves it on.
    if (toggle_mode_ && !group_->is_allow_unpress()) toggled_on_ = true;
    // By id, and the group held here: a handler of a member's release may free any member, this
    // one included.
    const ObjectId self = get_instance_id();
    const ButtonGroupRef group = group_;
    std::vector<ObjectId> members;
    for (BaseButton* b : group->get_buttons())
        if (b != this) members.push_back(b->get_instance_id());
    for (ObjectId id : members)
        if (auto* b = ObjectDB::get_as<BaseButton>(id)) b->set_pressed(false);
    return ObjectDB::get(self) != nullptr;
}

BaseButton::DrawMode BaseButton::get_draw_mode() const {
    if (disabled_) return DrawMode::DISABLED;
    // Hover applies only while no press is in progress.
    if (!press_attempt_ && is_hovered()) return toggled_on_ ? DrawMode::HOVER_PRESSED : DrawMode::HOVER;
    bool pressing;
    if (press_attempt_) {
        pressing = pressing_inside_ || keep_pressed_outside_;
        // Previews the result of letting go: a toggled-on button held inside draws as NORMAL, and
        // goes back to PRESSED when the pointer leaves, unless keep_pressed_outside_ is set.
        if (toggled_on_) pressing = !pressing;
    } else {
        pressing = toggled_on_;
    }
    return pressing ? DrawMode::PRESSED : DrawMode::NORMAL;
}

// A handler may free the button it is called from (a list rebuilt on a press): every step after a
// signal first checks that the button still lives.
bool BaseButton::fire() {
    const ObjectId self = get_instance_id();
    if (toggle_mode_) {
        // Flipped before the group is handled, since unpress_group may overrule it and the signals
        // below report the final state.
        toggled_on_ = !toggled_on_;
        if (!unpress_group()) return false;
        if (group_) group_->pressed.emit(this);
        if (!ObjectDB::get(self)) return false;
        _toggled(toggled_on_);
        toggled.emit(toggled_on_);
        if (!ObjectDB::get(self)) return false;
    }
    _pressed();
    if (!ObjectDB::get(self)) return false;
    pressed.emit();
    return ObjectDB::get(self) != nullptr;
}

void BaseButton::press() {
    // A press from code skips button_down, button_up and the action mode, but not the disabled
    // check.
    if (disabled_) return;
    if (fire()) queue_redraw();
}

void BaseButton::action_event(bool down) {
    const ObjectId self = get_instance_id();
    if (down) {
        press_attempt_ = true;
        pressing_inside_ = true;
        button_down.emit();
        if (!ObjectDB::get(self)) return;
    }
    if (press_attempt_ && pressing_inside_) {
        if ((down && action_mode_ == ActionMode::BUTTON_PRESS) ||
            (!down && action_mode_ == ActionMode::BUTTON_RELEASE)) {
            if (action_mode_ == ActionMode::BUTTON_PRESS) {
                // The press is over once it fires on the down, so the later release finds no
                // attempt and _gui_input ignores it.
                press_attempt_ = false;
                pressing_inside_ = false;
            }
            if (!fire()) return;
        }
    }
    if (!down) {
        // Cleared after fire, so in release mode a plain button still reads as pressed in its
        // pressed handlers, but not in those of button_up.
        press_attempt_ = false;
        pressing_inside_ = false;
        button_up.emit();
        if (!ObjectDB::get(self)) return;
    }
    queue_redraw();
}

void BaseButton::_gui_input(InputEvent& event) {
    if (disabled_) return;
    if (auto* mb = event.as<InputEventMouseButton>()) {
        if (!(button_mask_ & mouse_button_mask(mb->button_index))) return;
        if (mb->canceled) {
            // Taken over (a drag scrolls): let go without firing.
            if (press_attempt_) {
                press_attempt_ = false;
                pressing_inside_ = false;
                button_up.emit();
                queue_redraw();
            }
            accept_event();
            return;
        }
        // A release whose press did not start here is left unaccepted.
        if (!mb->pressed && !press_attempt_) return;
        // Checked again at the release position. Letting go outside emits button_up but does not
        // fire.
        if (!mb->pressed) pressing_inside_ = pressing_inside_ && has_point(mb->position);
        accept_event();
        action_event(mb->pressed);
        return;
    }
    if (auto* mm = event.as<InputEventMouseMotion>()) {
        if (press_attempt_) {
            const bool inside = has_point(mm->position);
            // Redraws only when the pointer crosses the edge; coming back inside arms the press
            // again.
            if (inside != pressing_inside_) {
                pressing_inside_ = inside;
                queue_redraw();
            }
        }
        return;
    }
    // Echoes are skipped so that a held key presses once.
    if (!event.is_echo() && (event.is_action_pressed("ui_accept") || event.is_action_released("ui_accept")) &&
        !event.as<InputEventMouse>()) {
        if (!event.is_pressed() && !press_attempt_) return;
        accept_event();
        action_event(event.is_pressed());
    }
}

void BaseButton::_notification(int what) {
    Control::_notification(what);
    // The release may no longer arrive here after losing focus or leaving the tree, so the press
    // is dropped without firing or emitting button_up.
    if ((what == NOTIFICATION_FOCUS_EXIT || what == NOTIFICATION_EXIT_TREE) && press_attempt_) {
        press_attempt_ = false;
        pressing_inside_ = false;
        queue_redraw();
    }
}

}  // namespace qrv
