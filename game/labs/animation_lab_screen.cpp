// The animation lab's screen: its theme and the small builders every control is made with, the
// header, the joints, preview and inspector panels and the timeline, the keyboard, and leaving
// with a confirmation while edits are unsaved.
#include "engine/io/files.h"
#include "engine/platform/system_bridge.h"
#include "engine/platform/web_page_bridge.h"
#include "engine/render/sprite2d.h"
#include "engine/scene/game.h"
#include "engine/scene/input_event.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/box_container.h"
#include "engine/ui/button.h"
#include "engine/ui/check_box.h"
#include "engine/ui/check_button.h"
#include "engine/ui/color_rect.h"
#include "engine/ui/confirmation_dialog.h"
#include "engine/ui/h_slider.h"
#include "engine/ui/item_list.h"
#include "engine/ui/label.h"
#include "engine/ui/margin_container.h"
#include "engine/ui/menu_button.h"
#include "engine/ui/option_button.h"
#include "engine/ui/panel_container.h"
#include "engine/ui/popup_menu.h"
#include "game/shell/project_theme.h"
#include "engine/ui/spin_box.h"
#include "engine/ui/style_box_flat.h"
#include "engine/ui/theme.h"
#include "game/labs/animation_lab.h"
#include "game/labs/clip_library_file.h"
#include "game/rig/clips.h"
#include "game/rig/rifle.h"
#include "game/rig/rig.h"
#include "game/rig/rig_art.h"
#include "game/shell/release_info.h"

namespace qrv::labs {

namespace {

// Takes the colour as 0xRRGGBB; each cast keeps only the lowest byte of the shifted value. For
// 0x284044 the shifts give red 0x28 = 40, green 0x40 = 64 and blue 0x44 = 68. Bits above the red
// byte are dropped, so alpha can't be passed here; callers chain with_alpha instead.
Color hex(uint32_t rgb) {
    return Color::from_rgba8(uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb));
}

// Ownership moves to the parent. The raw pointer handed back, which the screen's fields keep, is
// good only while the parent still holds the child.
template <class T>
T* add(Control* parent, std::unique_ptr<T> child) {
    return parent->add_child(std::move(child));
}

// The first BoxContainer argument is the direction: false lays children out side by side here,
// while the page and the panel columns pass true to stack them.
BoxContainer* row(Control* parent, std::string name, int spacing = 6) {
    auto* box = add(parent, std::make_unique<BoxContainer>(false, std::move(name)));
    box->add_theme_constant_override("separation", spacing);
    return box;
}

// Indents of the joints list: one blank per ancestor other than the root.
std::string indented(rig::Joint joint) {
    int depth = 0;
    for (std::optional<rig::Joint> j = rig::PARENTS[joint]; j && *j != rig::ROOT; j = rig::PARENTS[*j])
        ++depth;
    return std::string(size_t(depth), ' ') + std::string(rig::JOINT_NAMES[joint]);
}

}  // namespace

// Makes a separate box on each call, so changing one control's box later can't restyle another
// that was built with the same colours.
std::shared_ptr<StyleBoxFlat> AnimationLab::style(Color fill, Color border, float margin) {
    auto box = std::make_shared<StyleBoxFlat>(fill, border, 1, 4);
    box->set_content_margin_all(margin);
    return box;
}

std::shared_ptr<Theme> AnimationLab::editor_theme() {
    // The game's own theme (fonts, boxes, sliders, lists), dressed in the lab's colours.
    std::shared_ptr<Theme> theme = shell::ProjectTheme::create();
    theme->set_default_font_size(14);
    // These three types are styled in one loop so that a picker, a menu and a plain button
    // standing in one row look alike.
    for (std::string_view type : {"Button", "OptionButton", "MenuButton"}) {
        theme->set_stylebox(type, "normal", style(hex(0x284044), hex(0x4d6563), 6));
        theme->set_stylebox(type, "hover", style(hex(0x385653), hex(0x82aca1), 6));
        theme->set_stylebox(type, "pressed", style(hex(0x405854), ACCENT, 6));
        // Same look as "pressed", so a toggled button such as the weapon's 45% switch keeps its
        // accent border while the pointer is over it.
        theme->set_stylebox(type, "hover_pressed", style(hex(0x405854), ACCENT, 6));
        // The normal colours faded, fill to 0.45 and border to 0.4. Changing the "normal" colours
        // means changing these too, or a disabled button will look like a different control.
        theme->set_stylebox(type, "disabled", style(hex(0x284044).with_alpha(0.45f), hex(0x4d6563).with_alpha(0.4f), 6));
        theme->set_font_size(type, "font_size", 14);
    }
    theme->set_stylebox("PopupMenu", "panel", style(hex(0x1b2a2f), hex(0x4d6563), 6));
    theme->set_stylebox("PopupMenu", "hover", style(hex(0x385653), hex(0x82aca1), 3));
    theme->set_color("Label", "font_color", INK);
    theme->set_font_size("Label", "font_size", 14);
    return theme;
}

// Size and colour are overrides on the label itself, so they win over the theme. A caller can
// still replace one by setting the same key afterwards, as the status line does with its own font
// colour.
Label* AnimationLab::label(Control* parent, std::string title, int font_size) {
    auto* made = add(parent, std::make_unique<Label>(std::move(title)));
    made->add_theme_font_size_override("font_size", font_size);
    made->add_theme_color_override("font_color", INK);
    return made;
}

// The action is stored in the connection and called with no check, so it must not be empty:
// calling an empty std::function throws.
Button* AnimationLab::button(Control* parent, std::string title, std::function<void()> action) {
    auto* made = add(parent, std::make_unique<Button>(std::move(title)));
    made->set_default_cursor_shape(Control::CursorShape::POINTING_HAND);
    made->pressed.connect(this, [action = std::move(action)] { action(); });
    return made;
}

// Builds a row with a stretching caption and a number box, and returns only the box. The caption
// takes the spare width, which keeps the boxes lined up at the right edge of a panel.
SpinBox* AnimationLab::field(Control* parent, std::string title, double minimum, double maximum, double step,
                             std::function<void(double)> action) {
    BoxContainer* line = row(parent, "Field");
    label(line, std::move(title))->set_h_size_flags(SIZE_EXPAND_FILL);
    auto* box = add(line, std::make_unique<SpinBox>());
    // The range is set before the handler is connected, so any value change it causes can't reach
    // the action while the screen is still being built.
    box->set_range(minimum, maximum, step, false);
    box->set_custom_minimum_size({68, 0});
    box->value_changed.connect(this, [action = std::move(action)](double value) { action(value); });
    return box;
}

// Returns the inner column, not the frame, so callers add their controls straight into the stacked
// layout. Code that needs the whole panel, border included, has to go through
// get_parent_control(), as gameplay_controls does below.
Control* AnimationLab::panel(Control* parent, Vector2 minimum_size, bool expand) {
    auto* frame = add(parent, std::make_unique<PanelContainer>("Panel"));
    frame->add_theme_stylebox_override("panel", style(hex(0x1b2a2f), hex(0x35494c), 8));
    frame->set_custom_minimum_size(minimum_size);
    if (expand) frame->set_h_size_flags(SIZE_EXPAND_FILL);
    auto* column = add(frame, std::make_unique<BoxContainer>(true, "Column"));
    column->add_theme_constant_override("separation", 6);
    return column;
}

void AnimationLab::_ready() {
    // Entering the tree again must not build a second set of controls over the first; the fields
    // would then point at the new set while the old one stayed on screen.
    if (built_) return;
    built_ = true;
    // The game's own platform unless a test gave one.
    if (SceneTree* tree = get_tree(); tree && tree->game()) {
        // Each service is taken only if its pointer is still null, so one assigned before this
        // call is kept. With no tree, game or release info both may stay null, and code using them
        // must allow for that.
        if (auto* release = tree->game()->service<shell::ReleaseInfo>()) {
            if (!system) system = release->platform().system;
            if (!web) web = release->platform().web;
        }
    }
    if (storage_directory.empty()) storage_directory = user_data_dir() / std::string(STORAGE_FOLDER);
    // The order matters: the platform must be known first, because build_controls picks the
    // storage button by it, and the skin is selected last, when the controls exist. The skin
    // picker's own select(0) runs before its handler is connected, so it can't stand in for this
    // call.
    build_controls();
    select_skin(rig::Rig::MANUAL_ENFIELD);
}

// Creates the controls from top to bottom, since the order of adding is the order on screen.
// Handlers capture only this and read the fields when they run, so they may name controls made
// further down, provided no signal fires before those exist. That is why starting values are set
// silently or before connecting.
void AnimationLab::build_controls() {
    set_theme(editor_theme());
    set_anchors_and_offsets_preset(PRESET_FULL_RECT);
    set_mouse_filter(MouseFilter::IGNORE);
    set_process(false);
    auto* background = add(this, std::make_unique<ColorRect>(hex(0x101b1e), "Background"));
    background->set_anchors_and_offsets_preset(PRESET_FULL_RECT);
    background->set_mouse_filter(MouseFilter::IGNORE);
    auto* margin = add(this, std::make_unique<MarginContainer>("Margin"));
    margin->set_anchors_and_offsets_preset(PRESET_FULL_RECT);
    margin->set_margin_all(12);
    auto* page = add(margin, std::make_unique<BoxContainer>(true, "Page"));
    page->add_theme_constant_override("separation", 9);

    // Header.
    BoxContainer* header = row(page, "Header", 8);
    Label* title = label(header, "Редактор анимаций", 24);
    title->set_h_size_flags(SIZE_EXPAND_FILL);
    in_game_switch = add(header, std::make_unique<CheckButton>("В игре"));
    in_game_switch->set_tooltip_text("Посмотреть позы и эффекты игрового скелета");
    in_game_switch->toggled.connect(this, [this](bool on) { set_gameplay_preview(on); });
    save_button = button(header, "Сохранить", [this] { (void)save_library(); });
    load_button = button(header, "Загрузить", [this] { request_load(); });
    // A null web bridge counts as not being in a browser, which gives the folder button.
    const bool browser = web && web->in_browser();
    if (browser)
        storage_button = button(header, "Скачать " + std::string(ClipLibraryFile::EXTENSION), [this] { download_library(); });
    else
        storage_button = button(header, "Папка клипов", [this] { open_folder(); });
    exit_button = button(header, "К разделам", [this] { request_exit(); });

    // Body: joints, preview, inspector.
    BoxContainer* body = row(page, "Body", 8);
    body->set_v_size_flags(SIZE_EXPAND_FILL);

    Control* joints = panel(body, {200, 0});
    label(joints, "Кости", 17);
    joints_list = add(joints, std::make_unique<ItemList>("Joints"));
    joints_list->set_v_size_flags(SIZE_EXPAND_FILL);
    joints_list->add_theme_constant_override("v_separation", 4);
    // The tooltip is set by joint index while rows are appended in loop order, so ALL_JOINTS must
    // run in index order from zero. The tooltip shows the joint's name without the indent.
    for (rig::Joint j : rig::ALL_JOINTS) {
        joints_list->add_item(indented(j));
        joints_list->set_item_tooltip(rig::index(j), std::string(rig::JOINT_NAMES[j]));
    }
    // The list's rows are the joints in order; any other row number is no joint.
    joints_list->item_selected.connect(this, [this](int32_t index) {
        if (std::optional<rig::Joint> j = rig::joint_at(index)) select_joint(*j);
    });

    Control* view = panel(body, {325, 0}, true);
    BoxContainer* tools = row(view, "Tools");
    skin_picker = add(tools, std::make_unique<OptionButton>("Skins"));
    // Skin 0 is not offered, so rows and skins differ by one: row 0 carries id 1 and row 2 carries
    // id 3. The handler therefore has to translate the row through get_item_id before selecting.
    for (int s = 1; s < rig::Rig::SKIN_COUNT; ++s) skin_picker->add_item(std::string(rig::Rig::SKIN_NAMES[size_t(s)]), s);
    skin_picker->select(0);
    skin_picker->set_h_size_flags(SIZE_EXPAND_FILL);
    skin_picker->set_tooltip_text("Модель персонажа");
    skin_picker->item_selected.connect(this, [this](int32_t index) { select_skin(int(skin_picker->get_item_id(index))); });
    bones_box = add(tools, std::make_unique<CheckBox>("Кости"));
    bones_box->set_pressed_no_signal(true);
    // The overlay is created further down; this works because the field is read when the box is
    // toggled, not when the handler is connected.
    bones_box->toggled.connect(this, [this](bool) { overlay->queue_redraw(); });
    mirror_box = add(tools, std::make_unique<CheckBox>("Отразить"));
    mirror_box->toggled.connect(this, [this](bool) { frame_preview(); });
    ragdoll_box = add(tools, std::make_unique<CheckBox>("Ragdoll"));
    ragdoll_box->set_tooltip_text("Свободная физика тела в предпросмотре");
    ragdoll_box->toggled.connect(this, [this](bool on) { set_ragdoll(on); });
    compare_box = add(tools, std::make_unique<CheckBox>("QRV"));
    compare_box->set_tooltip_text("Сравнить с исходным кадром игры");
    // Starts ticked but hidden, so the comparison is already switched on when the box is first
    // shown.
    compare_box->set_pressed_no_signal(true);
    compare_box->hide();
    compare_box->toggled.connect(this, [this](bool) { frame_preview(); });

    BoxContainer* part_tools = row(view, "PartTools");
    weapon_box = add(part_tools, std::make_unique<CheckBox>("Оружие"));
    weapon_box->set_tooltip_text("Показать или скрыть оружие на риге");
    weapon_box->set_pressed_no_signal(true);
    weapon_box->toggled.connect(this, [this](bool on) { set_part_visible(WEAPON_PART, on); });
    ghost_button = add(part_tools, std::make_unique<Button>("45%"));
    ghost_button->set_toggle_mode(true);
    ghost_button->set_tooltip_text("Полупрозрачное оружие для проверки хвата");
    // Ignores its own new state and passes the visibility the weapon already has, so toggling the
    // button runs set_part_visible again without showing a hidden weapon: if hidden_parts contains
    // it, false is passed and it stays hidden.
    ghost_button->toggled.connect(
        this, [this](bool) { set_part_visible(WEAPON_PART, !hidden_parts.contains(WEAPON_PART)); });
    weapon_picker = add(part_tools, std::make_unique<OptionButton>("Weapons"));
    weapon_picker->set_custom_minimum_size({148, 0});
    weapon_picker->set_h_size_flags(SIZE_EXPAND_FILL);
    weapon_picker->set_clip_text(true);
    weapon_picker->set_fit_to_longest_item(false);
    // Row numbers equal positions in weapon_entries_, and select_weapon receives the row number.
    // Sorting or filtering the picker alone would break that match.
    for (const WeaponEntry& entry : weapon_entries_) weapon_picker->add_item(entry.title);
    weapon_picker->select(0);
    weapon_picker->item_selected.connect(this, [this](int32_t index) { select_weapon(index); });
    parts_menu = add(part_tools, std::make_unique<MenuButton>("Части ▾"));
    parts_menu->set_tooltip_text("Показать или скрыть отдельные части рига");
    // The menu stays open after a tick, so several parts can be switched in one visit.
    parts_menu->get_popup()->set_hide_on_checkable_item_selection(false);
    parts_menu->get_popup()->index_pressed.connect(this, [this](int32_t index) { toggle_part(index); });

    BoxContainer* game_tools = row(view, "GameTools");
    in_game_row = game_tools;
    loadout_picker = add(game_tools, std::make_unique<OptionButton>("Loadouts"));
    for (std::string_view title : GAMEPLAY_LOADOUTS) loadout_picker->add_item(std::string(title));
    loadout_picker->select(0);
    loadout_picker->set_h_size_flags(SIZE_EXPAND_FILL);
    loadout_picker->item_selected.connect(this, [this](int32_t index) { refresh_gameplay_poses(index); });
    // No poses are added here; the list starts empty, unlike the loadouts, which are fixed. The
    // whole row is hidden until the game preview needs it.
    pose_picker = add(game_tools, std::make_unique<OptionButton>("Poses"));
    pose_picker->set_h_size_flags(SIZE_EXPAND_FILL);
    pose_picker->item_selected.connect(this, [this](int32_t) { restart_gameplay_pose(); });
    gameplay_play_button = button(game_tools, "Пауза", [this] { toggle_gameplay_playback(); });
    button(game_tools, "Сначала", [this] { restart_gameplay_pose(); });
    game_tools->hide();

    preview = add(view, std::make_unique<Control>("Preview"));
    preview->set_custom_minimum_size({0, 140});
    preview->set_v_size_flags(SIZE_EXPAND_FILL);
    preview->set_h_size_flags(SIZE_EXPAND_FILL);
    // The rig and pictures are placed freely and grow with the zoom; without clipping they would
    // draw over the neighbouring panels.
    preview->set_clip_contents(true);
    // The preview takes the mouse itself, while the grid and guides covering it ignore it. If
    // either of them stopped the mouse, on_preview_input would no longer get events.
    preview->set_mouse_filter(MouseFilter::STOP);
    // The clipping area draws one plain rectangle, its mask; the grid child paints the picture.
    preview->draw.connect(preview, [this] { preview->draw_rect(Rect2({}, preview->get_size()), hex(0x121d21)); });
    preview->gui_input.connect(preview, [this](InputEvent& event) { on_preview_input(event); });
    // The preview's size comes from the surrounding containers and changes with the window, so the
    // framing has to be worked out again each time.
    preview->resized.connect(preview, [this] { frame_preview(); });
    grid = add(preview, std::make_unique<Control>("Grid"));
    grid->set_anchors_and_offsets_preset(PRESET_FULL_RECT);
    grid->set_mouse_filter(MouseFilter::IGNORE);
    grid->draw.connect(grid, [this] { draw_grid(); });
    rig = preview->make_child<rig::Rig>("CharacterRig");
    game_art = preview->make_child<rig::RigArt>("GameplayRig");
    game_art->hide();
    comparison_picture = preview->make_child<Sprite2D>("Comparison");
    comparison_picture->set_centered(false);
    // With centring off, this shift puts the picture's ART_ORIGIN pixel exactly on the sprite's
    // position. With an origin of (10, 20), that pixel is drawn at 10 - 10 = 0 and 20 - 20 = 0.
    comparison_picture->set_offset(-rig::Rifle::ART_ORIGIN);
    comparison_picture->set_texture_filter(TextureFilterMode::NEAREST);
    comparison_picture->hide();
    overlay = add(preview, std::make_unique<Control>("Guides"));
    overlay->set_anchors_and_offsets_preset(PRESET_FULL_RECT);
    overlay->set_mouse_filter(MouseFilter::IGNORE);
    // Keeps the guides above rig parts that have a lower z index; being the last child would not
    // be enough against parts that raise theirs.
    overlay->set_z_index(20);
    overlay->draw.connect(overlay, [this] { draw_guides(); });

    BoxContainer* zoom_row = row(view, "ZoomRow");
    label(zoom_row, "Масштаб");
    zoom_slider = add(zoom_row, std::make_unique<HSlider>("Zoom"));
    zoom_slider->set_range(ZOOM_MIN, ZOOM_MAX, ZOOM_STEP, false);
    // Set silently and before connecting, so frame_preview does not run here. The zoom field isn't
    // written either, so it must start out equal to ZOOM_START.
    zoom_slider->set_value_no_signal(ZOOM_START);
    zoom_slider->set_h_size_flags(SIZE_EXPAND_FILL);
    zoom_slider->set_v_size_flags(SIZE_SHRINK_CENTER);
    zoom_slider->value_changed.connect(this, [this](double value) {
        zoom = float(value);
        frame_preview();
    });

    Control* inspector = panel(body, {186, 0});
    label(inspector, "Поза кости", 17);
    // One handler serves all three fields and gets only the number, so it can't tell from its
    // argument which field changed.
    const auto pose_changed = [this](double value) { on_pose_changed(value); };
    angle_field = field(inspector, "Угол, °", -360, 360, 0.5, pose_changed);
    offset_x_field = field(inspector, "Сдвиг X", -128, 128, 0.25, pose_changed);
    offset_y_field = field(inspector, "Сдвиг Y", -128, 128, 0.25, pose_changed);
    Button* reset = button(inspector, "Сбросить позу", [this] { reset_joint(); });
    // The stretching spacer pushes the two key buttons to the bottom of the panel, away from the
    // pose reset.
    add(inspector, std::make_unique<Control>("Spacer"))->set_v_size_flags(SIZE_EXPAND_FILL);
    Button* set = button(inspector, "Поставить ключ", [this] { set_key(); });
    Button* remove = button(inspector, "Удалить ключ", [this] { remove_key(); });

    // Timeline.
    Control* timeline_panel = panel(page, {0, 0});
    BoxContainer* transport = row(timeline_panel, "Transport");
    clip_picker = add(transport, std::make_unique<OptionButton>("Clips"));
    clip_picker->set_custom_minimum_size({145, 0});
    clip_picker->set_h_size_flags(SIZE_EXPAND_FILL);
    clip_picker->set_clip_text(true);
    clip_picker->set_fit_to_longest_item(false);
    clip_picker->set_tooltip_text("Клипы модели");
    clip_picker->item_selected.connect(this, [this](int32_t index) { select_clip(int(index)); });
    Button* new_clip = button(transport, "+ Клип", [this] { add_clip(); });
    play_button = button(transport, "Играть", [this] { toggle_play(); });
    play_button->set_custom_minimum_size({82, 0});
    Button* previous = button(transport, "‹ Ключ", [this] { jump_key(-1); });
    previous->set_tooltip_text("Предыдущий ключ выбранной кости");
    Button* next = button(transport, "Ключ ›", [this] { jump_key(1); });
    next->set_tooltip_text("Следующий ключ выбранной кости");
    loop_box = add(transport, std::make_unique<CheckBox>("Цикл"));
    loop_box->toggled.connect(this, [this](bool on) { change_loop(on); });
    // Uses the same TIME_STEP as the timeline slider, so clip lengths and scrubbed times move in
    // equal steps.
    length_field = field(transport, "Длина, с", rig::Clips::MIN_LENGTH, rig::Clips::MAX_LENGTH, TIME_STEP,
                         [this](double value) { resize_clip(value); });
    time_label = label(transport, "");
    time_label->set_h_size_flags(SIZE_EXPAND_FILL);
    time_label->set_horizontal_alignment(HorizontalAlignment::RIGHT);

    timeline = add(timeline_panel, std::make_unique<HSlider>("Timeline"));
    timeline->set_range(0, 1, TIME_STEP, false);
    timeline->set_custom_minimum_size({0, 19});
    timeline->value_changed.connect(this, [this](double value) { on_scrub(value); });
    key_strip = add(timeline_panel, std::make_unique<Control>("KeyStrip"));
    key_strip->set_custom_minimum_size({0, 19});
    key_strip->draw.connect(key_strip, [this] { draw_markers(); });
    key_strip->gui_input.connect(key_strip, [this](InputEvent& event) { on_marker_input(event); });

    BoxContainer* status_row = row(timeline_panel, "StatusRow");
    status = label(status_row, "");
    status->set_custom_minimum_size({0, 18});
    status->set_h_size_flags(SIZE_EXPAND_FILL);
    status->add_theme_color_override("font_color", hex(0xa9bfbc));
    clip_fit_label = label(status_row, "");
    clip_fit_label->add_theme_color_override("font_color", ACCENT);

    confirm_dialog = add_overlay_child(std::make_unique<ConfirmationDialog>("Confirm"));
    confirm_dialog->set_autowrap(true);
    confirm_dialog->set_ok_button_text("Да");
    confirm_dialog->set_cancel_button_text("Отмена");
    confirm_dialog->confirmed.connect(this, [this] {
        // The action is moved out and the field cleared before the call. An action that stores a
        // new one is then not wiped afterwards, and the running function isn't destroyed if the
        // field is reassigned.
        std::function<void()> action = std::move(confirm_action_);
        confirm_action_ = nullptr;
        if (action) action();
    });
    // Dropping the action also frees what it captured and leaves nothing for a later confirmation
    // to run by mistake.
    confirm_dialog->canceled.connect(this, [this] { confirm_action_ = nullptr; });

    // Both lists hold plain pointers and are filled last, when every control in them exists. A new
    // control that should follow one of these groups must be added here by hand; load_button
    // belongs to both.
    animation_controls = {load_button, skin_picker, mirror_box,     zoom_slider, compare_box,    weapon_box,
                          ghost_button, weapon_picker, parts_menu,   angle_field, offset_x_field, offset_y_field,
                          reset,        set,           remove,       clip_picker, new_clip,       play_button,
                          previous,     next,          loop_box,     length_field, timeline};
    gameplay_controls = {save_button,      load_button,
                         storage_button,   joints->get_parent_control(),
                         skin_picker,      bones_box,
                         ragdoll_box,      compare_box,
                         part_tools,       inspector->get_parent_control(),
                         timeline_panel->get_parent_control()};
}

// A refused ask drops its own action, and the one already waiting stays. Otherwise the action is
// stored before the dialog opens and runs only from the confirmed handler.
void AnimationLab::confirm(std::string prompt, std::function<void()> action) {
    // Dialogs never stack: while one asks, another ask changes nothing.
    if (!confirm_dialog || confirm_dialog->is_open()) return;
    confirm_action_ = std::move(action);
    confirm_dialog->set_text(std::move(prompt));
    confirm_dialog->popup_centered({420, 0});
}

void AnimationLab::request_exit() {
    // Needed besides the check in confirm(): with no unsaved edits the code below would leave at
    // once, pulling the screen away from under a question about something else.
    if (confirm_dialog && confirm_dialog->is_open()) return;
    if (any_dirty()) {
        confirm(std::string(CONFIRM_EXIT), [this] { leave(); });
        return;
    }
    leave();
}

// Saves nothing and asks nothing, so callers must settle unsaved edits first, as request_exit
// does. Outside a tree it does nothing.
void AnimationLab::leave() {
    if (SceneTree* tree = get_tree()) tree->change_scene_to(SANDBOX);
}

void AnimationLab::_unhandled_key_input(InputEvent& event) {
    auto* key = event.as<InputEventKey>();
    // Releases and auto-repeat are skipped, so holding Space toggles playback once rather than
    // flickering.
    if (!key || !key->pressed || key->echo) return;
    // The physical key comes first so that K works by its place on the keyboard under any layout,
    // Cyrillic included; the layout's keycode is used only when no physical one is reported.
    const Key code = key->physical_keycode != Key::NONE ? key->physical_keycode : key->keycode;
    // Must mirror the branches of handle_key, so that only keys acted on are swallowed. K during
    // the game preview, for example, is not taken and passes on to other handlers.
    const bool taken = code == Key::ESCAPE || (!ragdoll_running && code == Key::SPACE) ||
                       (!ragdoll_running && !in_game && code == Key::K);
    if (taken)
        if (SceneTree* tree = get_tree()) tree->set_input_as_handled();
    handle_key(code);
}

// The order of checks sets the priority. Escape works in every mode; a running ragdoll then blocks
// the rest; the game preview accepts only Space, for its own playback; and only the editor itself
// reaches clip playback and key setting.
void AnimationLab::handle_key(Key code) {
    if (code == Key::ESCAPE) {
        request_exit();
        return;
    }
    if (ragdoll_running) return;
    if (in_game) {
        if (code == Key::SPACE) toggle_gameplay_playback();
        return;
    }
    if (code == Key::SPACE) toggle_play();
    if (code == Key::K) set_key();
}

}  // namespace qrv::labs
