/*
 * A modal settings panel built in code as a canvas layer over the current screen. Widget signals
 * go to the form, which applies the scope rules and writes to the store; refresh() then reads the
 * whole form back into the widgets, so they hold no settings of their own. _ready builds the tree
 * before the first refresh, since refresh uses the widget pointers without checks. While open, the
 * panel pulls keyboard focus back to itself, and close() ends it for good by hiding it, emitting
 * closed and queueing its deletion.
 */
#include "game/shell/screens/settings_panel.h"

#include <algorithm>
#include <cmath>

#include "engine/render/viewport.h"
#include "engine/scene/input_event.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/box_container.h"
#include "engine/ui/button.h"
#include "engine/ui/center_container.h"
#include "engine/ui/check_box.h"
#include "engine/ui/check_button.h"
#include "engine/ui/color_rect.h"
#include "engine/ui/gui.h"
#include "engine/ui/h_separator.h"
#include "engine/ui/h_slider.h"
#include "engine/ui/label.h"
#include "engine/ui/margin_container.h"
#include "engine/ui/option_button.h"
#include "engine/ui/panel_container.h"
#include "engine/ui/popup_menu.h"
#include "game/shell/project_theme.h"
#include "engine/ui/scroll_container.h"

namespace qrv::shell {

namespace {

// Parallel to SettingsForm::SCOPE_KEYS: caption i belongs to key i, so both must change together.
constexpr std::array<std::string_view, 4> OVERRIDE_CAPTIONS = {
    "Своя настройка камеры", "Своя настройка резкости", "Своя частота для режима",
    "Свои направления для режима"};

Label* add_label(Control& parent, std::string text, std::string_view variation = {}) {
    auto* l = parent.add_child(std::make_unique<Label>(std::move(text)));
    if (!variation.empty()) l->set_theme_type_variation(std::string(variation));
    l->set_autowrap_mode(AutowrapMode::WORD);
    l->set_h_size_flags(Control::SIZE_EXPAND_FILL);
    return l;
}

OptionButton* add_picker(Control& parent, std::string name, float height) {
    auto* p = parent.add_child(std::make_unique<OptionButton>(std::move(name)));
    p->set_custom_minimum_size({0, height});
    p->set_h_size_flags(Control::SIZE_EXPAND_FILL);
    p->set_clip_text(true);
    return p;
}

// Gives back two widgets: the slider as the result and its percent label through the pointer,
// which must not be null. The label does not follow the slider by itself; refresh() sets its text.
HSlider* add_slider(Control& parent, std::string_view caption, Label** percent) {
    auto* row = parent.add_child(std::make_unique<BoxContainer>(false, std::string(caption)));
    row->add_theme_constant_override("separation", 10);
    auto* s = row->add_child(std::make_unique<HSlider>());
    s->set_range(0, 100, 5);
    s->set_custom_minimum_size({0, 34});
    s->set_h_size_flags(Control::SIZE_EXPAND_FILL);
    s->set_accessibility_name(std::string(caption));
    *percent = row->add_child(std::make_unique<Label>("100%"));
    (*percent)->set_custom_minimum_size({52, 0});
    (*percent)->set_horizontal_alignment(HorizontalAlignment::RIGHT);
    return s;
}

// The setting's value is stored as the item id, so a handler can turn a picked index straight into
// the value to write, without knowing the order of the entries.
void fill(OptionButton& picker, const std::vector<SettingsForm::Entry>& entries) {
    picker.clear();
    for (const auto& e : entries)
        picker.add_item(e.text, e.value);
}

}  // namespace

SettingsPanel::SettingsPanel(Settings& store) : CanvasLayer("SettingsPanel"), form_(store) {
    set_layer(LAYER);
}

SettingsPanel::~SettingsPanel() = default;

void SettingsPanel::_ready() {
    // Building twice would add a second set of widgets and connect the signals again. The flag
    // also has to be set before refresh(), which returns early without it.
    if (built_) return;
    built_ = true;
    build();
    set_process_input(true);
    refresh();
    // The panel is modal: the keyboard focus must not wander to the screen below while it is open.
    if (Gui* gui = Gui::of(get_tree()))
        gui->focus_changed.connect(this, [this](Control* control) { keep_focus(control); });
    // Comes after the focus hook is connected, so a focus change reported from here can already be
    // remembered as the last one inside the panel.
    done_->grab_focus();
}

// Remembers the last focused control inside the panel and returns focus to it when focus lands
// outside. Null, meaning nothing has focus, is left alone, and after closing the method does
// nothing, so the screen below can take focus again.
void SettingsPanel::keep_focus(Control* control) {
    if (closed_ || !control) return;
    if (is_ancestor_of(control)) {
        last_focus_ = control->get_instance_id();
        return;
    }
    // The control is kept by id rather than by pointer, so one deleted in the meantime can be
    // detected. One that has since been hidden or disabled may not be able to take focus either;
    // the Done button is then the fallback.
    Control* back = ObjectDB::get_as<Control>(last_focus_);
    if (!back || !is_ancestor_of(back) || !back->can_take_keyboard_focus()) back = done_;
    back->grab_focus();
}

void SettingsPanel::build() {
    auto* shade = add_child(std::make_unique<ColorRect>(SHADE, "Shade"));
    shade_ = shade;
    shade->set_theme(ProjectTheme::create());
    shade->set_anchors_and_offsets_preset(Control::PRESET_FULL_RECT);
    // The shade covers the whole view and stops the mouse, so clicks beside the panel do not reach
    // the screen below. The centering container over it ignores the mouse and leaves those clicks
    // to the shade.
    shade->set_mouse_filter(Control::MouseFilter::STOP);
    auto* center = shade->add_child(std::make_unique<CenterContainer>("Center"));
    center->set_anchors_and_offsets_preset(Control::PRESET_FULL_RECT);
    center->set_mouse_filter(Control::MouseFilter::IGNORE);
    panel_ = center->add_child(std::make_unique<PanelContainer>("Panel"));
    auto* margin = panel_->add_child(std::make_unique<MarginContainer>("Margin"));
    margin->set_margin_all(16);
    auto* outer = margin->add_child(std::make_unique<BoxContainer>(true, "Outer"));
    outer->add_theme_constant_override("separation", 10);

    auto* title_row = outer->add_child(std::make_unique<BoxContainer>(false, "TitleRow"));
    add_label(*title_row, "Настройки", "TitleLabel")->set_v_size_flags(Control::SIZE_SHRINK_CENTER);
    done_ = title_row->add_child(std::make_unique<Button>("Готово"));
    done_->set_name("Done");
    done_->set_custom_minimum_size({88, 40});
    done_->set_default_cursor_shape(Control::CursorShape::POINTING_HAND);
    done_->pressed.connect(this, [this] { close(); });

    auto* scroll = outer->add_child(std::make_unique<ScrollContainer>("Scroll"));
    scroll->set_horizontal_scroll_mode(ScrollContainer::ScrollMode::DISABLED);
    scroll->set_v_size_flags(Control::SIZE_EXPAND_FILL);
    // Keyboard movement can reach controls outside the visible part, so the scroll position has to
    // follow the focus.
    scroll->set_follow_focus(true);
    auto* body = scroll->add_child(std::make_unique<BoxContainer>(true, "Body"));
    body->set_h_size_flags(Control::SIZE_EXPAND_FILL);
    body->add_theme_constant_override("separation", 8);

    add_label(*body, "Применить к", "MutedLabel");
    scope_ = add_picker(*body, "Scope", 42);
    // Items are added in SCOPES order, which lets the handler pass the picked index to
    // select_scope and refresh() select by scope_index().
    for (const auto& s : SettingsForm::SCOPES)
        scope_->add_item(std::string(s.title));
    scope_->set_accessibility_name("Применить к");
    scope_->item_selected.connect(this, [this](int32_t i) {
        form_.select_scope(i);
        refresh();
    });
    body->add_child(std::make_unique<HSeparator>());

    // Adds the override switch for key i at the current end of the body, so each call must
    // directly follow the control it belongs to. The inner handler copies i because it outlives
    // this call.
    auto make_override = [&](int i) {
        auto* box = body->add_child(std::make_unique<CheckBox>(std::string(OVERRIDE_CAPTIONS[size_t(i)])));
        box->set_custom_minimum_size({0, 34});
        box->toggled.connect(this, [this, i](bool on) {
            // Ignores toggles that arise while refresh() is setting the widgets; otherwise showing
            // a state could write it back and start another refresh.
            if (refreshing_) return;
            form_.set_override(SettingsForm::SCOPE_KEYS[size_t(i)], on);
            refresh();
        });
        overrides_[size_t(i)] = box;
    };

    camera_ = body->add_child(std::make_unique<CheckButton>("Привязка + сдвиг"));
    camera_->set_accessibility_name("Привязка + сдвиг");
    camera_->set_custom_minimum_size({0, 40});
    camera_->toggled.connect(this, [this](bool on) {
        if (refreshing_) return;
        form_.write(Settings::STABILIZATION, on);
        refresh();
    });
    make_override(0);

    add_label(*body, "Резкость при сдвиге", "MutedLabel");
    sharpness_ = add_slider(*body, "Резкость при сдвиге", &sharpness_text_);
    sharpness_->value_changed.connect(this, [this](double v) {
        if (refreshing_) return;
        // The slider works in doubles while the setting is a whole percent, so the value is
        // rounded rather than cut off: 34.9999 becomes 35, not 34.
        form_.write(Settings::SHARPNESS, int64_t(std::lround(v)));
        refresh();
    });
    make_override(1);
    body->add_child(std::make_unique<HSeparator>());

    add_label(*body, "Анимация 3D-персонажей", "TitleLabel")->add_theme_font_size_override("font_size", 18);
    add_label(*body, "Частота анимации", "MutedLabel");
    animation_ = add_picker(*body, "Animation", 40);
    animation_->set_accessibility_name("Частота анимации");
    fill(*animation_, SettingsForm::animation_entries());
    animation_->item_selected.connect(this, [this](int32_t i) {
        // The item id is the rate itself, as stored by fill().
        form_.write(Settings::ANIMATION_FPS, animation_->get_item_id(i));
        refresh();
    });
    make_override(2);
    add_label(*body, "Направления модели", "MutedLabel");
    facing_ = add_picker(*body, "Facing", 40);
    facing_->set_accessibility_name("Направления модели");
    fill(*facing_, SettingsForm::facing_entries());
    facing_->item_selected.connect(this, [this](int32_t i) {
        form_.write(Settings::FACING_STEPS, facing_->get_item_id(i));
        refresh();
    });
    make_override(3);

    auto* global = body->add_child(std::make_unique<BoxContainer>(true, "GlobalOnly"));
    global->add_theme_constant_override("separation", 8);
    // Holds the controls for the global-only keys, so refresh() can hide them together with one
    // call when a mode is selected.
    global_group_ = global;
    global->add_child(std::make_unique<HSeparator>());
    fps_ = global->add_child(std::make_unique<CheckButton>("Показывать FPS"));
    fps_->set_custom_minimum_size({0, 40});
    fps_->toggled.connect(this, [this](bool on) {
        if (refreshing_) return;
        form_.write(Settings::SHOW_FPS, on);
        refresh();
    });
    add_label(*global, "Общая громкость", "MutedLabel");
    volume_ = add_slider(*global, "Общая громкость", &volume_text_);
    volume_->value_changed.connect(this, [this](double v) {
        if (refreshing_) return;
        form_.write(Settings::VOLUME, int64_t(std::lround(v)));
        refresh();
    });
    add_label(*global, "Головной убор британца", "MutedLabel");
    headgear_ = add_picker(*global, "Headgear", 40);
    headgear_->set_accessibility_name("Головной убор британца");
    fill(*headgear_, SettingsForm::headgear_entries());
    headgear_->item_selected.connect(this, [this](int32_t i) {
        form_.write(Settings::HEADGEAR, headgear_->get_item_id(i));
        refresh();
    });

    body->add_child(std::make_unique<HSeparator>());
    reset_ = body->add_child(std::make_unique<Button>(std::string(SettingsForm::RESET_GLOBAL_TEXT)));
    reset_->set_name("Reset");
    reset_->set_custom_minimum_size({0, 40});
    reset_->set_default_cursor_shape(Control::CursorShape::POINTING_HAND);
    reset_->pressed.connect(this, [this] {
        // Resets only the selected scope. The refresh then shows the resulting values, and for a
        // mode the override switches too.
        form_.reset();
        refresh();
    });
    error_ = add_label(*body, std::string(SettingsForm::SAVE_ERROR_TEXT));
    error_->add_theme_color_override("font_color", Color::from_rgba8(0xe0, 0x8a, 0x6a));

    // Needs panel_, so it runs after the tree is built; the connection below repeats it whenever
    // the view changes size.
    fit_to_view();
    if (Viewport* view = get_viewport()) view->size_changed.connect(this, [this] { fit_to_view(); });
}

// Leaves 24 units of the view free in each direction, up to the maximum size. The fallback view of
// 960 by 540 gives at most 936 by 516. The lower bound of zero keeps a view smaller than 24 from
// producing a negative size.
void SettingsPanel::fit_to_view() {
    Vector2 view(960, 540);
    if (Viewport* v = get_viewport()) view = v->get_visible_rect().size;
    panel_->set_custom_minimum_size({std::max(0.0f, std::min(MAX_WIDTH, view.x - 24.0f)),
                                     std::max(0.0f, std::min(MAX_HEIGHT, view.y - 24.0f))});
}

// Copies the form's state for the current scope into the widgets. It is called after each change
// because one change can affect several widgets: a new scope alters values, enabled states, the
// override switches, the global group and the reset text.
void SettingsPanel::refresh() {
    if (!built_) return;
    // Stays set until the last widget is updated, and the toggle and slider handlers return early
    // while it is set. The setters without signals avoid most of the echoes already.
    refreshing_ = true;
    const bool global = form_.is_global();
    scope_->select(form_.scope_index());
    for (size_t i = 0; i < overrides_.size(); ++i) {
        SettingsForm::Control c = form_.control(SettingsForm::SCOPE_KEYS[i]);
        overrides_[i]->set_visible(c.override_visible);
        overrides_[i]->set_pressed_no_signal(c.override_on);
    }
    global_group_->set_visible(global);

    SettingsForm::Control cam = form_.control(Settings::STABILIZATION);
    camera_->set_pressed_no_signal(cam.value.as_bool());
    camera_->set_disabled(!cam.enabled);
    SettingsForm::Control sharp = form_.control(Settings::SHARPNESS);
    sharpness_->set_value_no_signal(double(sharp.value.as_int()));
    sharpness_->set_editable(sharp.enabled);
    sharpness_text_->set_text(SettingsForm::percent_text(sharp.value.as_int()));
    SettingsForm::Control anim = form_.control(Settings::ANIMATION_FPS);
    // The stored rate is mapped back to its position in the same entry list that filled the
    // picker. A rate not in the list gives -1, so no entry is claimed for it.
    animation_->select(SettingsForm::entry_index(SettingsForm::animation_entries(), anim.value.as_int()));
    animation_->set_disabled(!anim.enabled);
    SettingsForm::Control face = form_.control(Settings::FACING_STEPS);
    facing_->select(SettingsForm::entry_index(SettingsForm::facing_entries(), face.value.as_int()));
    facing_->set_disabled(!face.enabled);

    fps_->set_pressed_no_signal(form_.control(Settings::SHOW_FPS).value.as_bool());
    const int64_t volume = form_.control(Settings::VOLUME).value.as_int();
    volume_->set_value_no_signal(double(volume));
    volume_text_->set_text(SettingsForm::percent_text(volume));
    headgear_->select(SettingsForm::entry_index(SettingsForm::headgear_entries(),
                                                form_.control(Settings::HEADGEAR).value.as_int()));

    reset_->set_text(std::string(form_.reset_text()));
    // Read after each write, so a failed save shows up as soon as the change that caused it has
    // been handled.
    error_->set_visible(form_.save_error_visible());
    refreshing_ = false;
}

bool SettingsPanel::any_list_open() const {
    // The pickers are checked for null as well as their popups, so a call before the build simply
    // finds no open list.
    for (OptionButton* p : {scope_, animation_, facing_, headgear_})
        if (p && p->get_popup() && p->get_popup()->is_open()) return true;
    return false;
}

void SettingsPanel::_input(InputEvent& event) {
    if (closed_ || !is_visible() || !event.is_action_pressed("ui_cancel")) return;
    // Returns without marking the event as handled, so cancel still reaches the open list; the
    // next press closes the panel.
    if (any_list_open()) return;  // the list closes first
    // Marked before closing, so the same key press does not also trigger a cancel action on the
    // screen below.
    if (SceneTree* tree = get_tree()) tree->set_input_as_handled();
    close();
}

void SettingsPanel::close() {
    if (closed_) return;
    // Set before anything else, so closed is emitted once even if a listener calls close() again,
    // and keep_focus no longer pulls focus back while the panel hides.
    closed_ = true;
    set_visible(false);
    // Listeners run while the panel still exists; its deletion is only queued afterwards.
    closed.emit();
    queue_free();
}

}  // namespace qrv::shell
