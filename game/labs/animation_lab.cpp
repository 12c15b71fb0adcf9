#include "game/labs/animation_lab.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/render/sprite2d.h"
#include "engine/scene/input_event.h"
#include "engine/ui/box_container.h"
#include "engine/ui/button.h"
#include "engine/ui/check_box.h"
#include "engine/ui/h_slider.h"
#include "engine/ui/label.h"
#include "engine/ui/menu_button.h"
#include "engine/ui/option_button.h"
#include "engine/ui/popup_menu.h"
#include "engine/ui/spin_box.h"
#include "game/rig/class_reload.h"
#include "game/rig/clips.h"
#include "game/rig/item_throw.h"
#include "game/rig/prone_mg.h"
#include "game/rig/rifle.h"
#include "game/rig/parts.h"
#include "game/rig/prone_mg_art.h"
#include "game/rig/rig.h"
#include "game/rig/rig_art.h"

namespace qrv::labs {

namespace {

constexpr double EDGE = 0.0001;

// Snapped to the nearest hundredth of a second.
double hundredths(double seconds) {
    return std::round(seconds / AnimationLab::TIME_STEP) * AnimationLab::TIME_STEP;
}

std::string format_key_set(std::string_view title, double seconds) {
    char tail[48];
    std::snprintf(tail, sizeof tail, " · ключ на %.2f с", seconds);
    return std::string(title) + tail;
}

std::string format_time(double time, double length) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f / %.2f с", time, length);
    return text;
}

template <class T>
T* add(Control* parent, std::unique_ptr<T> child) {
    return parent->add_child(std::move(child));
}

SpinBox* field(Control* row, std::string title, double min, double max, double step) {
    add(row, std::make_unique<Label>(std::move(title)));
    SpinBox* box = add(row, std::make_unique<SpinBox>());
    box->set_range(min, max, step, false);
    box->set_custom_minimum_size({68, 0});
    return box;
}

}  // namespace

AnimationLab::AnimationLab() : Control("AnimationLab"), weapon_entries_(build_weapon_entries()) {}
AnimationLab::~AnimationLab() = default;

const std::string& AnimationLab::message() const {
    return status->get_text();
}

void AnimationLab::_ready() {
    if (built_) return;
    built_ = true;
    build_controls();
    select_skin(rig::Rig::MANUAL_ENFIELD);
}

void AnimationLab::build_controls() {
    set_anchors_and_offsets_preset(PRESET_FULL_RECT);
    set_mouse_filter(MouseFilter::IGNORE);
    draw.connect(this, [this] { draw_rect(Rect2({}, get_size()), Color::from_rgba8(0x10, 0x1b, 0x1e)); });
    resized.connect(this, [this] { queue_redraw(); });
    auto* column = add(this, std::make_unique<BoxContainer>(true, "Column"));
    column->set_anchors_and_offsets_preset(PRESET_FULL_RECT, PRESET_MODE_MINSIZE, 12);
    column->add_theme_constant_override("separation", 6);

    auto* tools = add(column, std::make_unique<BoxContainer>(false, "Tools"));
    bones_box = add(tools, std::make_unique<CheckBox>("Кости"));
    bones_box->set_pressed_no_signal(true);
    bones_box->toggled.connect(this, [this](bool) { overlay->queue_redraw(); });
    mirror_box = add(tools, std::make_unique<CheckBox>("Отразить"));
    mirror_box->toggled.connect(this, [this](bool) { frame_preview(); });
    compare_box = add(tools, std::make_unique<CheckBox>("QRV"));
    compare_box->set_tooltip_text("Сравнить с исходным кадром игры");
    compare_box->set_pressed_no_signal(true);
    compare_box->hide();
    compare_box->toggled.connect(this, [this](bool) { frame_preview(); });

    auto* part_tools = add(column, std::make_unique<BoxContainer>(false, "PartTools"));
    weapon_box = add(part_tools, std::make_unique<CheckBox>("Оружие"));
    weapon_box->set_tooltip_text("Показать или скрыть оружие на риге");
    weapon_box->set_pressed_no_signal(true);
    weapon_box->toggled.connect(this, [this](bool on) { set_part_visible(WEAPON_PART, on); });
    ghost_button = add(part_tools, std::make_unique<Button>("45%"));
    ghost_button->set_toggle_mode(true);
    ghost_button->set_tooltip_text("Полупрозрачное оружие для проверки хвата");
    ghost_button->toggled.connect(
        this, [this](bool) { set_part_visible(WEAPON_PART, !hidden_parts.contains(WEAPON_PART)); });
    weapon_picker = add(part_tools, std::make_unique<OptionButton>("Weapons"));
    weapon_picker->set_custom_minimum_size({148, 0});
    weapon_picker->set_h_size_flags(SIZE_EXPAND_FILL);
    weapon_picker->set_clip_text(true);
    for (const WeaponEntry& entry : weapon_entries_) weapon_picker->add_item(entry.title);
    weapon_picker->select(0);
    weapon_picker->item_selected.connect(this, [this](int32_t index) { select_weapon(index); });
    parts_menu = add(part_tools, std::make_unique<MenuButton>("Части ▾"));
    parts_menu->set_tooltip_text("Показать или скрыть отдельные части рига");
    parts_menu->get_popup()->set_hide_on_checkable_item_selection(false);
    parts_menu->get_popup()->index_pressed.connect(this, [this](int32_t index) { toggle_part(index); });

    preview = add(column, std::make_unique<Control>("Preview"));
    preview->set_custom_minimum_size({325, 140});
    preview->set_v_size_flags(SIZE_EXPAND_FILL);
    preview->set_h_size_flags(SIZE_EXPAND_FILL);
    preview->set_clip_contents(true);
    preview->set_mouse_filter(MouseFilter::STOP);
    // The clipping area draws one plain rectangle, its mask; the grid child paints the picture.
    preview->draw.connect(preview, [this] {
        preview->draw_rect(Rect2({}, preview->get_size()), Color::from_rgba8(0x12, 0x1d, 0x21));
    });
    preview->gui_input.connect(preview, [this](InputEvent& event) { on_preview_input(event); });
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
    comparison_picture->set_offset(-rig::Rifle::ART_ORIGIN);
    comparison_picture->set_texture_filter(TextureFilterMode::NEAREST);
    comparison_picture->hide();
    overlay = add(preview, std::make_unique<Control>("Guides"));
    overlay->set_anchors_and_offsets_preset(PRESET_FULL_RECT);
    overlay->set_mouse_filter(MouseFilter::IGNORE);
    overlay->set_z_index(20);
    overlay->draw.connect(overlay, [this] { draw_guides(); });

    auto* zoom_row = add(column, std::make_unique<BoxContainer>(false, "ZoomRow"));
    add(zoom_row, std::make_unique<Label>("Масштаб"));
    zoom_slider = add(zoom_row, std::make_unique<HSlider>("Zoom"));
    zoom_slider->set_range(ZOOM_MIN, ZOOM_MAX, ZOOM_STEP, false);
    zoom_slider->set_value_no_signal(ZOOM_START);
    zoom_slider->set_h_size_flags(SIZE_EXPAND_FILL);
    zoom_slider->value_changed.connect(this, [this](double value) {
        zoom = float(value);
        frame_preview();
    });

    auto* inspector = add(column, std::make_unique<BoxContainer>(false, "Inspector"));
    angle_field = field(inspector, "Угол, °", -360, 360, 0.5);
    offset_x_field = field(inspector, "Сдвиг X", -128, 128, 0.25);
    offset_y_field = field(inspector, "Сдвиг Y", -128, 128, 0.25);
    for (SpinBox* box : {angle_field, offset_x_field, offset_y_field})
        box->value_changed.connect(this, [this](double value) { on_pose_changed(value); });
    add(inspector, std::make_unique<Button>("Сбросить позу"))->pressed.connect(this, [this] { reset_joint(); });
    add(inspector, std::make_unique<Button>("Поставить ключ"))->pressed.connect(this, [this] { set_key(); });
    add(inspector, std::make_unique<Button>("Удалить ключ"))->pressed.connect(this, [this] { remove_key(); });

    auto* transport = add(column, std::make_unique<BoxContainer>(false, "Transport"));
    play_button = add(transport, std::make_unique<Button>("Играть"));
    play_button->set_custom_minimum_size({82, 0});
    play_button->pressed.connect(this, [this] { toggle_play(); });
    auto* previous = add(transport, std::make_unique<Button>("‹ Ключ"));
    previous->set_tooltip_text("Предыдущий ключ выбранной кости");
    previous->pressed.connect(this, [this] { jump_key(-1); });
    auto* next = add(transport, std::make_unique<Button>("Ключ ›"));
    next->set_tooltip_text("Следующий ключ выбранной кости");
    next->pressed.connect(this, [this] { jump_key(1); });
    loop_box = add(transport, std::make_unique<CheckBox>("Цикл"));
    loop_box->toggled.connect(this, [this](bool on) { change_loop(on); });
    length_field = field(transport, "Длина, с", rig::Clips::MIN_LENGTH, rig::Clips::MAX_LENGTH, TIME_STEP);
    length_field->value_changed.connect(this, [this](double value) { resize_clip(value); });
    time_label = add(transport, std::make_unique<Label>());
    time_label->set_h_size_flags(SIZE_EXPAND_FILL);
    time_label->set_horizontal_alignment(HorizontalAlignment::RIGHT);

    timeline = add(column, std::make_unique<HSlider>("Timeline"));
    timeline->set_range(0, 1, TIME_STEP, false);
    timeline->set_custom_minimum_size({0, 19});
    timeline->value_changed.connect(this, [this](double value) { on_scrub(value); });
    key_strip = add(column, std::make_unique<Control>("KeyStrip"));
    key_strip->set_custom_minimum_size({0, 19});
    key_strip->draw.connect(key_strip, [this] { draw_markers(); });
    key_strip->gui_input.connect(key_strip, [this](InputEvent& event) { on_marker_input(event); });

    auto* status_row = add(column, std::make_unique<BoxContainer>(false, "StatusRow"));
    status = add(status_row, std::make_unique<Label>());
    status->set_custom_minimum_size({0, 18});
    status->set_h_size_flags(SIZE_EXPAND_FILL);
    status->add_theme_color_override("font_color", Color::from_rgba8(0xa9, 0xbf, 0xbc));
    clip_fit_label = add(status_row, std::make_unique<Label>());
    clip_fit_label->add_theme_color_override("font_color", ACCENT);
}

// --- skins and clips ---

std::string AnimationLab::default_clip() const {
    return rig && rig->uses_manual_parts ? std::string(rig::Rifle::FIRST_CLIP) : "idle";
}

void AnimationLab::select_skin(int index) {
    if (index < 1 || index >= rig::Rig::SKIN_COUNT) return;
    stop();
    detach_qrv_limbs();
    skin = index;
    rig->assemble(index);
    // The flash hung on the old skeleton, which went with it.
    muzzle_flash = {};
    weapon_picker->select(0);
    equipped_weapon_index = 0;
    authored_grip_pose.clear();
    weapon_hold = rig::WeaponStance::RIFLE;
    refresh_weapon_picker();
    if (!libraries.contains(index)) libraries.emplace(index, rig::Clips::defaults(*rig));
    library = &libraries.at(index);
    std::string preferred = default_clip();
    select_clip(library->has(preferred) ? preferred : (library->empty() ? "" : library->ids().front()));
    select_joint(joint);
    frame_preview();
}

void AnimationLab::detach_qrv_limbs() {
    if (auto* cloth = ObjectDB::get_as<Sprite2D>(shoulder_cloth)) rig::Parts::remove_piece(cloth);
    if (auto* forearm = ObjectDB::get_as<Sprite2D>(prone_forearm)) rig::ProneMGArt::detach_forearm(forearm);
    if (qrv_parts) qrv_parts->detach();
    shoulder_cloth = {};
    prone_forearm = {};
    qrv_parts.reset();
}

void AnimationLab::select_clip(std::string_view id) {
    stop();
    detach_qrv_limbs();
    rig::RigClip* clip = library ? library->find(id) : nullptr;
    if (!clip) return;
    clip_id = std::string(id);
    motion = clip;
    const bool manual = rig->uses_manual_parts;
    if (manual) (void)fit_weapon(weapon_entries_[size_t(equipped_weapon_index)].weapon_id, weapon_hold);

    const bool art_matched = rig::Rifle::find(id) != nullptr;
    const bool prone_mg = id == rig::ProneMG::FIRE || id == rig::ProneMG::RELOAD;
    const bool class_reload = id == rig::ClassReload::SIDEARM || id == rig::ClassReload::HIP;
    const bool throw_clip = id == rig::ItemThrow::OVERHAND || id == rig::ItemThrow::UNDERHAND;
    compare_box->set_visible((art_matched && manual) || id == rig::ProneMG::FIRE);
    rig->fit_enfield_art_to_qrv(compare_box->is_visible() || class_reload || prone_mg || throw_clip,
                                id == "qrv_fire_prone" || prone_mg);
    if (manual) {
        if (prone_mg) {
            qrv_parts = std::make_unique<rig::Parts>(*rig, rig::ProneMG::BODY_REFERENCE, false);
            if (Sprite2D* cloth = rig::ProneMGArt::attach(*rig)) shoulder_cloth = cloth->get_instance_id();
            if (Sprite2D* forearm = rig::ProneMGArt::attach_forearm(*rig))
                prone_forearm = forearm->get_instance_id();
            if (id == rig::ProneMG::FIRE) refresh_prone_weapon();
        } else if (compare_box->is_visible()) {
            comparison_sheet = std::string(rig::Rifle::find(id)->texture);
            qrv_parts = std::make_unique<rig::Parts>(*rig, id, true);
        } else if (class_reload || throw_clip) {
            qrv_parts = std::make_unique<rig::Parts>(*rig, rig::Rifle::FIRST_CLIP, false);
            if (class_reload) {
                Node* far_hand = rig->joint(rig::REAR_FOREARM);
                for (int i = far_hand->get_child_count() - 1; i >= 0; --i)
                    if (auto* glove = dynamic_cast<Sprite2D*>(far_hand->get_child(i))) {
                        glove->set_z_index(8);
                        break;
                    }
            }
        }
    }
    timeline->set_range(0, motion->length, TIME_STEP, false);
    length_field->set_value_no_signal(motion->length);
    loop_box->set_pressed_no_signal(motion->is_looping());
    seek(0);
    refresh_parts();
    refresh_clip_fit();
    frame_preview();
}

// --- editing ---

void AnimationLab::select_joint(int index) {
    if (!rig::is_joint(index)) return;
    joint = index;
    sync_pose_fields();
    overlay->queue_redraw();
    key_strip->queue_redraw();
}

void AnimationLab::seek(double seconds) {
    if (!motion || !rig->is_assembled()) return;
    time = std::isfinite(seconds) ? std::clamp(seconds, 0.0, motion->length) : 0.0;
    authored_grip_pose.clear();
    rig::Clips::sample_pose(*rig, *motion, time);
    apply_grip_pose();
    timeline->set_value_no_signal(time);
    time_label->set_text(format_time(time, motion->length));
    sync_pose_fields();
    refresh_reference_frame();
    overlay->queue_redraw();
    key_strip->queue_redraw();
}

void AnimationLab::on_scrub(double seconds) {
    stop();
    seek(seconds);
}

void AnimationLab::toggle_play() {
    if (playing) {
        stop();
        return;
    }
    if (!motion) return;
    if (time >= motion->length - EDGE) seek(0);
    play_button->set_text("Пауза");
    playing = true;
    set_process(true);
}

void AnimationLab::stop() {
    playing = false;
    if (play_button) play_button->set_text("Играть");
    set_process(false);
}

void AnimationLab::_process(double delta) {
    if (playing) advance(delta);
}

void AnimationLab::advance(double delta) {
    if (!playing || !motion) return;
    double next = time + delta;
    if (next >= motion->length) {
        if (motion->is_looping()) {
            next = std::fmod(next, motion->length);
        } else {
            stop();
            next = motion->length;
        }
    }
    seek(next);
}

rig::Bone::LocalParts AnimationLab::editable_pose(int index) const {
    if (auto it = authored_grip_pose.find(index); it != authored_grip_pose.end()) return it->second.local;
    return rig->joint(index)->local_parts();
}

float AnimationLab::editable_angle(int index) const {
    if (auto it = authored_grip_pose.find(index); it != authored_grip_pose.end()) return it->second.degrees;
    return rig->joint(index)->get_rotation_degrees();
}

void AnimationLab::sync_pose_fields() {
    if (!rig->is_assembled()) return;
    const Vector2 offset = editable_pose(joint).position - rig->joint(joint)->rest_offset();
    angle_field->set_value_no_signal(editable_angle(joint));
    offset_x_field->set_value_no_signal(offset.x);
    offset_y_field->set_value_no_signal(offset.y);
}

void AnimationLab::on_pose_changed(double) {
    if (!rig->is_assembled()) return;
    stop();
    restore_grip_pose();
    rig::Bone& bone = *rig->joint(joint);
    bone.set_rotation_degrees(float(angle_field->get_value()));
    bone.set_position(bone.rest_offset() +
                      Vector2(float(offset_x_field->get_value()), float(offset_y_field->get_value())));
    apply_grip_pose();
    status->set_text(std::string(HINT_SET_KEY));
    overlay->queue_redraw();
}

void AnimationLab::reset_joint() {
    if (!rig->is_assembled()) return;
    stop();
    restore_grip_pose();
    rig->joint(joint)->apply_rest();
    apply_grip_pose();
    sync_pose_fields();
    status->set_text(std::string(HINT_SET_KEY));
    overlay->queue_redraw();
}

std::vector<double> AnimationLab::keys() const {
    std::vector<double> out;
    if (!motion) return out;
    const int track = rig::Clips::position_track(joint);
    if (track >= int(motion->tracks.size())) return out;
    for (const rig::RigClip::Key& key : motion->tracks[size_t(track)].keys) out.push_back(key.time);
    std::sort(out.begin(), out.end());
    return out;
}

void AnimationLab::set_key() {
    if (!motion || !rig->is_assembled()) return;
    stop();
    const Vector2 position = editable_pose(joint).position;
    const float angle = editable_angle(joint);
    double at = std::min(motion->length, hundredths(time));
    // A key beside the cursor takes the new pose, rather than a second key next to it.
    for (double t : keys())
        if (std::fabs(t - time) < KEY_REACH) {
            at = t;
            break;
        }
    rig::Clips::insert_pose(*motion, joint, at, position, angle);
    dirty[skin] = true;
    seek(at);
    status->set_text(format_key_set(rig::JOINT_NAMES[size_t(joint)], at));
}

void AnimationLab::remove_key() {
    if (!motion) return;
    stop();
    const int position_track = rig::Clips::position_track(joint);
    const int rotation_track = rig::Clips::rotation_track(joint);
    if (rotation_track >= int(motion->tracks.size())) return;
    auto& position_keys = motion->tracks[size_t(position_track)].keys;
    auto& rotation_keys = motion->tracks[size_t(rotation_track)].keys;
    if (position_keys.size() < 2) {
        status->set_text(std::string(KEEP_ONE_KEY));
        return;
    }
    for (size_t i = 0; i < position_keys.size(); ++i) {
        if (std::fabs(position_keys[i].time - time) >= KEY_REACH) continue;
        position_keys.erase(position_keys.begin() + long(i));
        if (i < rotation_keys.size()) rotation_keys.erase(rotation_keys.begin() + long(i));
        dirty[skin] = true;
        seek(time);
        status->set_text(std::string(KEY_REMOVED));
        return;
    }
    status->set_text(std::string(NO_KEY_HERE));
}

void AnimationLab::jump_key(int direction) {
    stop();
    std::vector<double> times = keys();
    if (direction < 0) std::reverse(times.begin(), times.end());
    for (double t : times)
        if ((t - time) * direction > EDGE) {
            seek(t);
            return;
        }
}

void AnimationLab::change_loop(bool enabled) {
    if (!motion) return;
    stop();
    motion->loop_mode = enabled ? rig::RigClip::LoopMode::LINEAR : rig::RigClip::LoopMode::NONE;
    dirty[skin] = true;
}

void AnimationLab::resize_clip(double seconds) {
    if (!motion || !std::isfinite(seconds)) return;
    stop();
    // Stored libraries must keep their lengths in range; the field does too.
    seconds = std::clamp(seconds, rig::Clips::MIN_LENGTH, rig::Clips::MAX_LENGTH);
    const double ratio = seconds / motion->length;
    motion->length = seconds;
    for (rig::RigClip::Track& track : motion->tracks) {
        // Growing moves the last key first, shrinking the first: no key passes one not yet moved.
        if (ratio > 1)
            for (auto key = track.keys.rbegin(); key != track.keys.rend(); ++key) key->time *= ratio;
        else
            for (auto& key : track.keys) key.time *= ratio;
    }
    timeline->set_range(0, seconds, TIME_STEP, false);
    dirty[skin] = true;
    seek(time * ratio);
}

float AnimationLab::strip_width() const {
    return std::max(key_strip->get_size().x - 2 * STRIP_MARGIN, 1.0f);
}

float AnimationLab::strip_x(double seconds) const {
    return STRIP_MARGIN + strip_width() * float(seconds / motion->length);
}

void AnimationLab::draw_markers() {
    if (!motion) return;
    const float w = strip_width();
    key_strip->draw_line({STRIP_MARGIN, STRIP_LINE_Y}, {STRIP_MARGIN + w, STRIP_LINE_Y},
                         Color::from_rgba8(0x57, 0x70, 0x75), 2.0f);
    for (double t : keys()) {
        const Vector2 c(strip_x(t), STRIP_LINE_Y);
        const std::array<Vector2, 4> diamond = {c + Vector2(0, -DIAMOND), c + Vector2(DIAMOND, 0),
                                                c + Vector2(0, DIAMOND), c + Vector2(-DIAMOND, 0)};
        const bool current = std::fabs(time - t) < KEY_REACH;
        key_strip->draw_colored_polygon(diamond, current ? ACCENT : Color::from_rgba8(0x91, 0xcb, 0xc4));
    }
    const float x = strip_x(time);
    key_strip->draw_line({x, 0}, {x, STRIP_HEIGHT}, ACCENT, 1.0f);
}

void AnimationLab::on_marker_input(InputEvent& event) {
    if (ragdoll_running || !motion) return;
    auto* press = event.as<InputEventMouseButton>();
    if (!press || !press->pressed || press->button_index != MouseButton::LEFT) return;
    const float w = strip_width();
    const double s = motion->length * std::clamp(double((press->position.x - STRIP_MARGIN) / w), 0.0, 1.0);
    for (double t : keys())
        if (std::fabs(t - s) * w / motion->length < STRIP_REACH) {
            on_scrub(t);
            return;
        }
    on_scrub(hundredths(s));
}

Vector2 AnimationLab::joint_in_preview(int index) const {
    return preview->get_global_transform().affine_inverse().xform(rig->joint(index)->get_global_position());
}

void AnimationLab::on_preview_input(InputEvent& event) {
    if (in_game || ragdoll_running || !rig->is_assembled()) return;
    if (auto* button = event.as<InputEventMouseButton>()) {
        if (button->button_index != MouseButton::LEFT) return;
        dragging_ = false;
        if (!button->pressed || !bones_box->is_pressed()) return;
        int chosen = -1;
        float best = PICK_RADIUS;
        for (int j = 0; j < rig::JOINT_COUNT; ++j) {
            const float d = joint_in_preview(j).distance_to(button->position);
            if (d < best) {
                best = d;
                chosen = j;
            }
        }
        if (chosen < 0) return;
        stop();
        select_joint(chosen);
        dragging_ = true;
        press_point_ = preview->get_global_transform().xform(button->position);
        drag_origin_ = editable_pose(chosen).position;
        preview->accept_event();
        return;
    }
    auto* motion_event = event.as<InputEventMouseMotion>();
    if (!motion_event || !dragging_) return;
    restore_grip_pose();
    rig::Bone& bone = *rig->joint(joint);
    auto* parent = dynamic_cast<Node2D*>(bone.get_parent());
    const Vector2 pointer = preview->get_global_transform().xform(motion_event->position);
    const Vector2 shift = parent ? parent->to_local(pointer) - parent->to_local(press_point_) : pointer - press_point_;
    bone.set_position(drag_origin_ + shift);
    apply_grip_pose();
    sync_pose_fields();
    status->set_text(std::string(HINT_SET_KEY));
    overlay->queue_redraw();
}

}  // namespace qrv::labs
